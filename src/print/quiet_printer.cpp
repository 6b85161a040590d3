/*
 * Picks a printer, makes its device context, lays out the pages and runs the job on the calling
 * thread. The shared Settings object is input and output at once: copies, collation and the page
 * list are filled in from the printer or the document where the caller left them open. The order
 * in Prepare matters, since the device mode is edited before the device context is created, and
 * the printer metrics are read once that context exists.
 */
#include "print/quiet_printer.h"

#include "host/print_mgr.h"
#include "platform/printer_devmode.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

int CPDE_QuietPrinter::Print()
{
    // A job that cannot be prepared ends here and skips the message below, which is for a job that
    // ran and failed.
    if (!Prepare())
        return 0;
    qx::print::PrintSettings& s = *Settings;
    const int result =
        s.FileListJob ? RunFileListJob(s.Copies, s.Collate) : RunJob(s.Copies, s.Collate);
    if (!result)
        qx::print::ShowPrintMessage(
            LastError.isEmpty() ? QStringLiteral("The document could not be printed.") : LastError,
            qx::platform::MB_ICONERROR);
    return result;
}

int CPDE_QuietPrinter::Prepare()
{
    if (!Settings || !Processor || !Store || !Processor->GetDocument())
        return 0;
    qx::print::PrintSettings& s = *Settings;
    const QScreen* screen = QGuiApplication::primaryScreen();
    s.ScreenDpiX = screen ? int(screen->logicalDotsPerInchX()) : 96;
    s.ScreenDpiY = screen ? int(screen->logicalDotsPerInchY()) : 96;
    // A failed refresh is reported but does not end the job, because a name may still come from
    // the sources below.
    if (!Store->Refresh())
        qx::print::ShowPrintMessage(
            QStringLiteral("The list of printers could not be read."), qx::platform::MB_ICONERROR);
    // The first source that gives a nonempty name wins: the store's current printer, the
    // provider's, the default, then the first entry listed.
    PrinterName = Store->CurrentPrinterName();
    if (PrinterName.isEmpty() && Provider)
        PrinterName = Provider->GetAppPrinterName();
    if (PrinterName.isEmpty())
        PrinterName = Store->DefaultPrinterName();
    if (PrinterName.isEmpty() && !Store->Entries().empty())
        PrinterName = Store->Entries().front()->name;
    PrinterName = Store->NormalizeName(PrinterName);

    // The job's copies, collation and colour go into the printer's device-mode copy; the
    // queue makes the copies.
    PrinterEntry* entry = Store->Find(PrinterName);
    if (entry) {
        Store->LoadDevMode(*entry);
        if (!s.CopiesGiven)
            s.Copies = Store->CopiesOf(PrinterName);
        if (!s.CollateGiven)
            Store->CollateOf(PrinterName, s.Collate);
        if (qx::platform::DevMode* dm = qx::platform::devModeOf(entry->devMode)) {
            // A count below one is sent as one copy; s.Copies itself stays as it is.
            dm->dmCopies = static_cast<std::int16_t>(std::max(1, s.Copies));
            dm->dmCollate =
                s.Collate ? qx::platform::DMCOLLATE_TRUE : qx::platform::DMCOLLATE_FALSE;
            dm->dmColor = s.Gray ? qx::platform::DMCOLOR_MONOCHROME : qx::platform::DMCOLOR_COLOR;
            // A driver honours only the device-mode members whose bits are set in dmFields.
            dm->dmFields |=
                qx::platform::DM_COPIES | qx::platform::DM_COLLATE | qx::platform::DM_COLOR;
            s.AppliedMonochrome = s.Gray;
        }
        Store->ComputePclFlag(*entry);
    }
    if (!Store->CreatePrinterDC(PrinterName, -1, qx::platform::DMBIN_AUTO))
        return 0;
    readPrinterMetrics();

    if (!s.FileListJob) {
        // Without a range every page prints.
        if (s.PageEntries.empty())
            for (int p = 0; p < Processor->GetPageCount(); ++p)
                s.AddPageEntry(p);
        if (s.ZoomMode == 6 && !SetUpBooklet())
            return 0;
        PrepareEntries();
        SetSizesAndRotation();
        AutoRotateEntries();
        if (s.ZoomMode == 5)
            for (auto& e : s.PageEntries)
                if (e->PageIndex != -1)
                    ComputeTileGrid(*e);
        ComputeScales();
    }
    Quiet = 1;
    return 1;
}
