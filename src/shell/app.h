// CPE_App: the application object. It owns the host, the command line, the document templates
// and the recent-file list, starts the program in its fixed order (InitInstance) and stops it in
// the reverse order (ExitInstance).
#pragma once

#include "host/app_impl.h"
#include "shell/command_line.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class CMainFrame;
class CPE_MultiDocTemplate;
class CPE_RecentFileList;
class CPE_UIMgrImpl;
class IPE_ShellDocument;
class QLockFile;

// MFC's command-line information as far as the program uses it.
struct CPE_CommandLineInfo {
    enum ShellCommand {
        FileNew = 0,
        FileOpen = 1,
        FilePrint = 2,
        FilePrintTo = 3,
        FileDDE = 4,
        AppUnregister = 7,
        FileNothing = -1
    };
    int shellCommand = FileNew;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool showSplash = true;
    bool oleUserControl = true;
};

// The host as the application makes it: the facade with the shell's recent-file list and the
// UI manager.
class CPE_AppHost : public CPE_AppImpl {
public:
    IReader_UIMgr* GetUIMgr() override;
    void GetRecentFiles(QStringList& out) override;
    BOOL RemoveRecentFile(QString path) override;
    void ResetRecentFileList(BOOL keep) override;
    void AddRecentFile(const QString& path) override;
    void RestartApp(std::uint64_t value, BOOL post) override;
    // A command of the UI manager's command table by name; 0 for an unknown name.
    BOOL ExecuteNamedCommand(const QByteArray& name) override;
};

class CPE_App {
public:
    CPE_App();
    ~CPE_App();
    CPE_App(const CPE_App&) = delete;
    CPE_App& operator=(const CPE_App&) = delete;

    // The one application object, or null.
    static CPE_App* Get();

    // Start-up with the process arguments (argument 0 the program); false ends the program.
    BOOL InitInstance(const QStringList& arguments);
    int ExitInstance();
    // Tells the user, in one message box, which settings files were found damaged since the
    // last call and where each was moved (InitInstance calls it once the main window shows).
    static void TellDamagedSettings(QWidget* owner);

    // ---- Command line ----
    int ParseCommandLine(CPE_CommandLineInfo& info);
    // Unpacks the downloaded OCR add-on into its engine folder, showing the install dialog.
    void DoUnzipOCR();
    int ProcessCommandLine(CPE_CommandLineInfo& info);
    void PrintFromCommandLine(const CPE_CommandLine& line);
    CPE_CommandLine* GetCommandLine() const { return m_commandLine.get(); }
    // Everything after the program name, as the process got it (for repairing split paths).
    void SetRawCommandLine(const QString& text) { m_rawCommandLine = text; }

    // ---- View services ----
    // The document view's hand tool and pointer handlers become the host's (before the host
    // registers its tools), the hand tool's hover selection follows the preferences, and text
    // links open through the shell's safe opener. RemoveViewServices undoes what stays global.
    void InstallDocumentOpenServices();
    void InstallViewServices();
    void RemoveViewServices();
    // Printing: the view's print provider and managers, the document facade's managers, and
    // the printing library's host. RemovePrintServices undoes them.
    void InstallPrintServices();
    void RemovePrintServices();

    // ---- Templates and documents ----
    void CreateDocTemplates();
    CPE_MultiDocTemplate* GetPdfTemplate() const { return m_pdfTemplate.get(); }
    CPE_MultiDocTemplate* GetFdfTemplate() const { return m_fdfTemplate.get(); }
    // Opens through the PDF template and reports the result to the frame's recent-file list.
    IPE_ShellDocument* OpenDocumentFile(const QString& path);
    // Records the open files when asked to, then closes every document window.
    bool CloseAllDocuments(bool endSession);

    // ---- Recent files ----
    void LoadRecentFileList(int count);
    void ResetRecentFileList(bool keepObject);
    void SetRecentFileCount(int count);
    CPE_RecentFileList* GetRecentFileList() const { return m_recentFiles.get(); }
    void AddToRecentFileList(const QString& path);
    void OnOpenRecentFile(int commandId);
    void WriteRecentFileList();

    // ---- Default viewer and the maker's pages ----
    // Already the default PDF viewer: says so (5130) and answers 1; else 0.
    int EnsureDefaultViewerRegistration();
    // Command 3241, and its check mark while the program is the default viewer.
    void OnSetDefaultViewer();
    bool IsDefaultViewer() const;
    void RegisterIfNotDefault(int answer);
    // Command 33374.
    void OnSupportPage();
    // Command 3245: the maker's home page in the browser.
    void OnHomePage();
    // Command 57606: the printer and paper set-up of the application's printer (the default
    // queue until a job chose another), kept for the next Print dialog.
    void OnFilePrintSetup();

    // ---- State ----
    CPE_AppHost* Host() const { return m_host.get(); }
    CPE_UIMgrImpl* UIMgr() const { return m_uiMgr.get(); }
    CMainFrame* MainFrame() const { return m_mainFrame; }
    void SetMainFrame(CMainFrame* frame) { m_mainFrame = frame; }
    bool RestartFlag() const { return m_restart; }
    void SetRestartFlag(bool restart) { m_restart = restart; }
    bool OpenLastFileFlag() const { return m_openLastFile; }
    bool ForcedReopen() const { return m_forcedReopen; }
    bool HoldsRestartLock() const;
    bool IsEmbedded() const { return m_embedded; }
    int PreviewPages() const { return m_previewPages; }
    // The open-failure flag: cleared while an open ended at a cancelled password prompt.
    int& OpenFailureFlag() { return m_openFailureFlag; }
    // The command line's "A" values were applied by a view (they serve the first one only).
    bool OpenParametersTaken() const { return m_openParametersTaken; }

private:
    bool acquireRestartLock();
    void releaseRestartLock();

    std::unique_ptr<CPE_CommandLine> m_commandLine;
    std::unique_ptr<CPE_AppHost> m_host;
    std::unique_ptr<CPE_UIMgrImpl> m_uiMgr;
    std::unique_ptr<CPE_MultiDocTemplate> m_pdfTemplate;
    std::unique_ptr<CPE_MultiDocTemplate> m_fdfTemplate;
    std::unique_ptr<CPE_RecentFileList> m_recentFiles;
    std::unique_ptr<QLockFile> m_restartLock;
    CMainFrame* m_mainFrame = nullptr;
    QStringList m_arguments;
    QString m_rawCommandLine;
    QString m_rawArgument;
    bool m_embedded = false;
    bool m_restart = false;
    bool m_openLastFile = false;
    bool m_forcedReopen = false;
    int m_previewPages = 0;
    int m_openFailureFlag = 1;
    bool m_openParametersTaken = false;
};

// Idle processing pauses for 100 ms after each accessibility request.
void SuspendIdleProcessing(qx::platform::MessageTarget* window);
void ResumeIdleProcessing(qx::platform::MessageTarget* window);
bool IsIdleAllowed();

namespace qx::shell {
// The path of the restart lock ("WriteRegiter") in the user's runtime folder.
QString RestartLockPath();
}  // namespace qx::shell
