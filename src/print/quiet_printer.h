// CPDE_QuietPrinter: runs a job without a dialog on the caller's thread: one page per sheet,
// sized by the record's sizing mode (actual size, fit, shrink), centred and turned to the
// sheet when the record asks, each page rendered at the printer's resolution onto the
// printer device context of the chosen printer.
#pragma once

#include <QString>

class CPDE_PrinterProcesser;
class CPDE_PrinterStore;
class IReader_PrintProvider;

namespace qx::print {
struct PrintSettings;
}

class CPDE_QuietPrinter {
public:
    void Init(qx::print::PrintSettings* settings, CPDE_PrinterProcesser* processor,
        CPDE_PrinterStore* store, IReader_PrintProvider* provider);
    // 1 when the job went to the printer, 0 when it failed or was cancelled.
    int Run();
    // The printer's id of the last job, 0 before one.
    int LastJobId() const { return m_jobId; }
    const QString& LastPrinter() const { return m_printer; }

private:
    // One job of the processor's document on the device context made last.
    bool printDocument(CPDE_PrinterProcesser& processor);

    qx::print::PrintSettings* m_settings = nullptr;
    CPDE_PrinterProcesser* m_processor = nullptr;
    CPDE_PrinterStore* m_store = nullptr;
    IReader_PrintProvider* m_provider = nullptr;
    int m_jobId = 0;
    QString m_printer;
};
