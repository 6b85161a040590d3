#include "print/quiet_printer.h"

#include "host/print_mgr.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/context.h"
#include "pdfcore/render.h"
#include "platform/printers.h"
#include "platform/prompts.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

using qx::platform::DevMode;
using qx::platform::devModeOf;

namespace {

// The pages of the job in print order: the record's entries (all pages without any), the odd
// or even ones of the subset, reversed when asked.
std::vector<int> jobPages(const qx::print::PrintSettings& s, int pageCount, bool useEntries)
{
    std::vector<int> pages;
    if (s.PageEntries.empty() || !useEntries) {
        for (int i = 0; i < pageCount; ++i)
            pages.push_back(i);
    } else {
        for (const auto& entry : s.PageEntries)
            if (entry->PageIndex >= 0 && entry->PageIndex < pageCount)
                pages.push_back(entry->PageIndex);
    }
    if (s.PageSubset == 1 || s.PageSubset == 2) {
        std::vector<int> subset;
        for (int page : pages)
            if ((page % 2 == 0) == (s.PageSubset == 1))
                subset.push_back(page);
        pages = std::move(subset);
    }
    if (s.ReversePages)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

unsigned renderFlags(int printWhat)
{
    using namespace qx::pdfcore;
    switch (printWhat) {
    case 0:
    case 3:
        return RenderFormFields;
    default:
        return RenderAnnotations | RenderFormFields;
    }
}

}  // namespace

void CPDE_QuietPrinter::Init(qx::print::PrintSettings* settings, CPDE_PrinterProcesser* processor,
    CPDE_PrinterStore* store, IReader_PrintProvider* provider)
{
    m_settings = settings;
    m_processor = processor;
    m_store = store;
    m_provider = provider;
}

int CPDE_QuietPrinter::Run()
{
    if (!m_settings || !m_processor || !m_store || !m_processor->GetDocument())
        return 0;
    qx::print::PrintSettings& s = *m_settings;
    if (!m_store->Refresh()) {
        qx::print::ShowPrintMessage(
            QStringLiteral("The list of printers could not be read."), qx::platform::MB_ICONERROR);
        return 0;
    }
    m_printer = m_store->CurrentPrinterName();
    if (m_printer.isEmpty() && m_provider)
        m_printer = m_provider->GetAppPrinterName();
    if (m_printer.isEmpty())
        m_printer = m_store->DefaultPrinterName();
    if (m_printer.isEmpty() && !m_store->Entries().empty())
        m_printer = m_store->Entries().front()->name;
    m_printer = m_store->NormalizeName(m_printer);

    // The job's choices go into the printer's device-mode copy.
    PrinterEntry* entry = m_store->Find(m_printer);
    if (entry) {
        m_store->LoadDevMode(*entry);
        if (!s.CopiesGiven)
            s.Copies = m_store->CopiesOf(m_printer);
        if (!s.CollateGiven)
            m_store->CollateOf(m_printer, s.Collate);
        if (DevMode* dm = devModeOf(entry->devMode)) {
            dm->dmCopies = static_cast<std::int16_t>(std::max(1, s.Copies));
            dm->dmCollate =
                s.Collate ? qx::platform::DMCOLLATE_TRUE : qx::platform::DMCOLLATE_FALSE;
            dm->dmColor = s.Gray ? qx::platform::DMCOLOR_MONOCHROME : qx::platform::DMCOLOR_COLOR;
            dm->dmFields |=
                qx::platform::DM_COPIES | qx::platform::DM_COLLATE | qx::platform::DM_COLOR;
            s.AppliedMonochrome = s.Gray;
        }
    }
    if (!m_store->CreatePrinterDC(m_printer, -1, qx::platform::DMBIN_AUTO))
        return 0;
    qx::platform::PrinterDC* dc = m_store->DC();
    s.PrinterDpiX = dc->GetDeviceCaps(qx::platform::LOGPIXELSX);
    s.PrinterDpiY = dc->GetDeviceCaps(qx::platform::LOGPIXELSY);
    s.PaperWidth = dc->GetDeviceCaps(qx::platform::PHYSICALWIDTH);
    s.PaperHeight = dc->GetDeviceCaps(qx::platform::PHYSICALHEIGHT);
    s.PrinterOffsetX = dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETX);
    s.PrinterOffsetY = dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETY);

    if (!s.FileListJob)
        return printDocument(*m_processor) ? 1 : 0;
    // A file-list job: each file of the selected list (else of the whole list) is one job.
    const QHash<int, qx::print::PrintFileEntry*>& files =
        s.SelectedFiles.isEmpty() ? s.AllFiles : s.SelectedFiles;
    int printed = 0;
    for (int position = 0; position < int(files.size()); ++position) {
        qx::print::PrintFileEntry* entry = files.value(position);
        if (!entry)
            continue;
        CPDE_PrinterProcesser& processor = entry->processor;
        if (!processor.GetDocument()) {
            processor.SetPath(entry->path);
            processor.LoadFile(entry->path, entry->password);
        }
        if (!processor.GetDocument() || !processor.CanPrint())
            continue;
        processor.ResetPageCache();
        if (printDocument(processor))
            ++printed;
    }
    return printed > 0 ? 1 : 0;
}

bool CPDE_QuietPrinter::printDocument(CPDE_PrinterProcesser& processor)
{
    qx::print::PrintSettings& s = *m_settings;
    qx::platform::PrinterDC* dc = m_store->DC();
    qx::pdfcore::Document& doc = *processor.GetDocument();
    // A file of a list prints all its pages.
    const std::vector<int> pages = jobPages(s, processor.GetPageCount(), &processor == m_processor);
    if (pages.empty())
        return false;
    const QString title = QFileInfo(processor.GetPath()).fileName();
    if (dc->StartDoc(title.isEmpty() ? QStringLiteral("Document") : title) <= 0)
        return false;
    const int areaWidth = dc->GetDeviceCaps(qx::platform::HORZRES);
    const int areaHeight = dc->GetDeviceCaps(qx::platform::VERTRES);
    const double dpi = s.PrinterDpiX > 0 ? s.PrinterDpiX : 300;
    for (int page : pages) {
        if (!processor.GetPage(page))
            continue;
        const double pageWidth = processor.GetPageWidth(page);
        const double pageHeight = processor.GetPageHeight(page);
        if (pageWidth <= 0 || pageHeight <= 0)
            continue;
        // Turn the page when its orientation differs from the printable area's.
        int turn = 0;
        if (s.AutoRotate && (pageWidth > pageHeight) != (areaWidth > areaHeight))
            turn = 90;
        const double w = turn ? pageHeight : pageWidth;
        const double h = turn ? pageWidth : pageHeight;
        const double fit = std::min(areaWidth / (w * dpi / 72), areaHeight / (h * dpi / 72));
        double scale = 1.0;
        switch (s.EffectiveZoomMode) {
        case 0:
            scale = 1.0;
            break;
        case 2:
            scale = std::min(1.0, fit);
            break;
        case 4:
            scale = s.LayoutScale > 0 ? s.LayoutScale : 1.0;
            break;
        default:
            scale = fit;
            break;
        }
        qx::pdfcore::RenderOptions options;
        options.flags = renderFlags(s.PrintWhat);
        if (s.Gray)
            options.colorMode = qx::pdfcore::ColorMode::Gray;
        QImage image;
        try {
            // The measured size holds the page's UserUnit: the render is scaled to it.
            options.matrix = qx::pdfcore::pageToDevice(doc, page, float(dpi / 72 * scale), turn);
            const qx::pdfcore::IntRect area = qx::pdfcore::renderArea(doc, page, options);
            const double sx = (w * dpi / 72 * scale) / std::max(1, area.width());
            const double sy = (h * dpi / 72 * scale) / std::max(1, area.height());
            if (std::abs(sx - 1) > 0.01 || std::abs(sy - 1) > 0.01)
                options.matrix = qx::pdfcore::Matrix::concat(
                    options.matrix, qx::pdfcore::Matrix::scale(float(sx), float(sy)));
            image = qx::pdfcore::toQImage(qx::pdfcore::renderPage(doc, page, options));
        } catch (const qx::pdfcore::PdfError&) {
            continue;
        }
        if (image.isNull())
            continue;
        if (dc->StartPage() <= 0)
            break;
        QPainter* painter = dc->painter();
        int x = 0;
        int y = 0;
        if (s.AutoCenter || s.EffectiveZoomMode == 1) {
            x = (areaWidth - image.width()) / 2;
            y = (areaHeight - image.height()) / 2;
        }
        painter->drawImage(QPoint(x, y), image);
        dc->EndPage();
    }
    m_jobId = dc->EndDoc();
    if (m_jobId <= 0) {
        qx::print::ShowPrintMessage(dc->lastError().isEmpty()
                ? QStringLiteral("The document could not be printed.")
                : dc->lastError(),
            qx::platform::MB_ICONERROR);
        return false;
    }
    return true;
}
