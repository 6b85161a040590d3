// CPDE_QuietPrinter: a job without a dialog, run on the caller's thread: the printer chosen and
// its device context made, the pages placed, the sheets printed.
#pragma once

#include "print/base_printer.h"

class CPDE_QuietPrinter : public CPDE_PrinterBasePrinter {
public:
    // The whole job after Bind: 1 when it went to the printer, 0 when it failed.
    int Print();
    // Everything of Print before the job runs: the printer and its device context, the
    // placed pages. 0 when the job cannot run.
    int Prepare();
    // The printer's id of the last job, 0 before one.
    int LastJobId() const { return JobId; }
    const QString& LastPrinter() const { return PrinterName; }
};
