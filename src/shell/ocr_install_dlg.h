// The install dialog of the OCR add-on and the download worker that feeds it.
//
// In download mode the dialog belongs to the main frame: it asks the frame to start the worker
// and, when the worker reports the end, closes and has the frame stop it. In install-only mode
// (the restarted program unpacking the archive) it only shows progress. The worker reaches the
// dialog and the frame only through queued calls on an OcrDialogRelay, which the frame detaches
// before the dialog goes away.
#pragma once

#include "editing/dialog_base.h"
#include "shell/ocr_addon.h"

#include <QColor>
#include <QFont>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CMainFrame;
class CPDE_ImageFrame;
class QLabel;
class QProgressBar;

class CPE_InstallOCRDlg : public CPDE_Dialog, public qx::shell::OcrProgress {
    Q_OBJECT
public:
    CPE_InstallOCRDlg(CMainFrame* owner, bool installOnly, QWidget* parent);
    ~CPE_InstallOCRDlg() override;

    BOOL OnInitDialog() override;

    void SetUrl(const QString& url) { m_url = url; }
    const QString& GetUrl() const { return m_url; }
    bool IsInstallOnly() const { return m_installOnly; }

    // Progress, on the dialog's thread.
    void SetRange(int upper) override;
    void SetPos(int pos) override;
    void FillBar() override;
    void SetStatusText(const QString& text) override;
    void SetPercentText(int percent) override;
    void SwitchToExtracting() override;

    // 2063: the owner starts the download.
    void OnStartDownload();
    // 2064: the download ended; closes with OK (1) or Cancel (0) and has the owner stop it.
    void OnDownloadEnd(int success);
    // 2832 "In Background": hides the dialog.
    void OnBackground();

    QProgressBar* ProgressBar() const { return m_bar; }
    QLabel* StatusText() const { return m_status; }
    QLabel* PercentText() const { return m_percent; }
    QLabel* VersionText() const { return m_version; }

private:
    QLabel* addText(int id, const QString& text, QRect dialogUnits, Qt::Alignment align,
        const QFont* font, QColor color, QColor background);

    CMainFrame* m_owner;
    bool m_installOnly;
    QString m_url;
    CPDE_ImageFrame* m_image = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_version = nullptr;
    QFont m_fonts[4];
    bool m_extracting = false;
};

namespace qx::shell {

// Progress from the worker thread, queued to the dialog while it is attached.
class OcrDialogRelay : public OcrProgress {
public:
    OcrDialogRelay(CPE_InstallOCRDlg* dialog, CMainFrame* frame);

    void SetRange(int upper) override;
    void SetPos(int pos) override;
    void FillBar() override;
    void SetStatusText(const QString& text) override;
    void SetPercentText(int percent) override;
    void SwitchToExtracting() override;
    // Message 2064 to the dialog and 2130 to the frame.
    void PostDownloadEnd(int success);
    void PostRestart();
    // A message box with OK on the window thread.
    void PostMessageBox(const QString& text);
    // The last status text set.
    QString LastStatusText();
    // From here on nothing reaches the dialog or the frame.
    void Detach();

private:
    void post(std::function<void(CPE_InstallOCRDlg*)> call);

    std::mutex m_mutex;
    CPE_InstallOCRDlg* m_dialog;
    CMainFrame* m_frame;
    QString m_lastStatus;
};

// The download on its own thread.
class OcrDownloadWorker {
public:
    OcrDownloadWorker(std::shared_ptr<OcrDialogRelay> relay, QString url);
    ~OcrDownloadWorker();

    void Start();
    // Sets the stop flag (the transfer aborts) and waits at most `ms` for the thread to end;
    // false when it was still running (it then ends on its own, detached from everything).
    bool Stop(int ms);
    bool IsFinished() const;

    // Shared by the worker and its owner.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The unpacking step with `dialog` showing it: the archive checked and unpacked into the engine
// folder, the add-on recorded as installed and the archive removed; on failure the archive
// stays. The result of gUnzipOCRFiles.
int UnzipOcrAddon(CPE_InstallOCRDlg& dialog);

// Starts the program again with `arguments`; tests replace it. Answers false when nothing
// was started.
using RestartLauncher = std::function<bool(const QStringList& arguments)>;
RestartLauncher setRestartLauncher(RestartLauncher launcher);
bool launchRestart(const QStringList& arguments);

}  // namespace qx::shell
