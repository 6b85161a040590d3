// CPDE_PrinterProgressCtrl: the modal "Progress" dialog of a print job. It runs the engine's job
// on a worker thread, shows the sheets, image bands and files as the job posts them, and raises
// the engine's cancel flag on Cancel; the job's failure, when there is one, is shown once the
// worker has ended.
#pragma once

#include "platform/messages.h"
#include "print/base_printer.h"

#include <QDialog>
#include <QString>

#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

class CPDE_PrinterProgressCtrl : public qx::platform::MessageWindowOf<QDialog>,
                                 public CPDE_PrinterProgressEventHandler {
    Q_OBJECT
public:
    static constexpr qx::platform::MessageId kSheetPrinted = 1028;
    static constexpr qx::platform::MessageId kJobFinished = 1029;
    static constexpr qx::platform::MessageId kBandRendered = 1030;
    static constexpr qx::platform::MessageId kFileStarted = 1031;
    static constexpr int kBarId = 1749;
    static constexpr int kTextId = 1750;

    CPDE_PrinterProgressCtrl(CPDE_PrinterBasePrinter* engine, QWidget* parent);
    ~CPDE_PrinterProgressCtrl() override;

    // Shows the dialog and runs the job; returns once the job ended (QDialog::Rejected).
    int DoModal();
    // The job's result: nonzero on success.
    int JobResult() const { return m_result; }
    // The failure the dialog showed, empty after success.
    const QString& FailureText() const { return m_failure; }

    // Worker thread: each posts its message to the dialog.
    void OnSheetPrinted(int done, int total) override;
    void OnBandRendered(int band, int bands) override;
    void OnJobFinished() override;
    void OnFileStarted(int file, int files) override;

    QProgressBar* bar() const { return m_bar; }
    QLabel* statusText() const { return m_text; }

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void joinWorker();

    CPDE_PrinterBasePrinter* m_engine;
    std::thread m_worker;
    QString m_caption;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_started = false;
    int m_result = 0;
    QString m_error;    // posted by the worker with its result
    QString m_failure;  // shown to the user
};
