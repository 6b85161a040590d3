// Page placement of a print job: the entries' subset, order, sizes, turns and scales, booklets,
// the cells and rectangles of a sheet, the paper per page, the annotation filter and the
// number texts of the print panels.
#include "print/base_printer.h"

#include "host/print_mgr.h"
#include "pdfcore/appearance.h"
#include "pdfcore/context.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/textpage.h"
#include "platform/printer_devmode.h"
#include "platform/printers.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using qx::print::PrintPageEntry;
using qx::print::PrintSettings;

// Points to device pixels, in single precision, truncated toward zero.
int placePx(float points, int dpi)
{
    return int(float(dpi) * points / 72.0f);
}

// An inch value to device pixels.
int placeInches(float inches, int dpi)
{
    return int(float(dpi) * inches);
}

int perSheet(const PrintSettings& s)
{
    return std::max(1, s.PagesPerSheet(2));
}

int across(const PrintSettings& s)
{
    return std::max(1, s.PagesPerSheet(0));
}

int down(const PrintSettings& s)
{
    return std::max(1, s.PagesPerSheet(1));
}

int entryCount(const PrintSettings& s)
{
    return int(s.PageEntries.size());
}

int sheetsOfEntries(const PrintSettings& s)
{
    const int n = perSheet(s);
    return (entryCount(s) + n - 1) / n;
}

bool isBlank(const PrintPageEntry& e)
{
    return e.PageIndex == -1;
}

// Removes, from the last entry to the first, the odd (subset 1) or even (subset 2) pages as
// the user counts them: page indexes 1, 3, ... or 0, 2, ...
void removePageSubset(PrintSettings& s)
{
    if (s.PageSubset != 1 && s.PageSubset != 2)
        return;
    const int dropped = s.PageSubset == 1 ? 1 : 0;
    for (int i = entryCount(s) - 1; i >= 0; --i) {
        const PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        if (!isBlank(e) && std::abs(e.PageIndex % 2) == dropped)
            s.PageEntries.erase(s.PageEntries.begin() + i);
    }
}

int quarterTurnsOfDegrees(int degrees)
{
    return ((degrees / 90) % 4 + 4) % 4;
}

// The horizontal and vertical gaps between the cells of a sheet.
int cellGapX(const PrintSettings& s)
{
    return placeInches(s.Margins, s.PrinterDpiX) * (across(s) - 1);
}

int cellGapY(const PrintSettings& s)
{
    return placeInches(s.Margins, s.PrinterDpiY) * (down(s) - 1);
}

// The scale that fits the entry's page into one cell of the printable area.
double cellFit(const PrintSettings& s, const PrintPageEntry& e)
{
    const int c = across(s);
    const int r = down(s);
    const int w = placePx(e.Width, s.PrinterDpiX);
    const int h = placePx(e.Height, s.PrinterDpiY);
    const int availX = s.PaperWidth - cellGapX(s) -
        2 * (placeInches(s.SheetGapX, s.PrinterDpiX) + s.PrinterOffsetX);
    const int availY = s.PaperHeight - cellGapY(s) -
        2 * (placeInches(s.SheetGapY, s.PrinterDpiY) + s.PrinterOffsetY);
    if (w <= 0 || h <= 0)
        return 0;
    const double sx = double(availX) / c / w;
    if (sx < 0)
        return 0;
    const double sy = double(availY) / r / h;
    if (sy < 0)
        return 0;
    double scale = std::min(sx, sy);
    if (s.EffectiveZoomMode == 2 && scale > 1)
        scale = 1;
    return scale;
}

struct CellSize {
    int width = 0;
    int height = 0;
};

// The cells of a sheet are as large as its largest scaled page.
CellSize cellSizeOf(const PrintSettings& s, int sheet)
{
    const int n = perSheet(s);
    const int first = sheet * n;
    const int last = std::min(entryCount(s), s.Arrange ? first + n : first + 1);
    double maxW = 0;
    double maxH = 0;
    for (int i = std::max(0, first); i < last; ++i) {
        const PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        maxW = std::max(maxW, double(e.Width) * e.Scale);
        maxH = std::max(maxH, double(e.Height) * e.Scale);
    }
    return {placePx(float(std::floor(maxW + 0.5)), s.PrinterDpiX),
        placePx(float(std::floor(maxH + 0.5)), s.PrinterDpiY)};
}

}  // namespace

CPDE_PrinterBasePrinter::~CPDE_PrinterBasePrinter() = default;

// ---- number texts ---------------------------------------------------------------------------

QString CPDE_PrinterFormat::FormatNumber(double value)
{
    return TrimNumber(QString::asprintf("%lf", value));
}

QString CPDE_PrinterFormat::TrimNumber(QString text)
{
    // Only a fraction has zeros to spare: "100" stays.
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString CPDE_PrinterFormat::FormatOneDecimal(double value)
{
    const long long hundredths = static_cast<long long>(value * 100);
    const long long tenths = static_cast<long long>(value * 10) + (hundredths % 10 > 4 ? 1 : 0);
    QString text = FormatNumber(double(tenths) / 10.0);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// ---- binding --------------------------------------------------------------------------------

void CPDE_PrinterBasePrinter::Bind(qx::print::PrintSettings& settings,
    CPDE_PrinterProcesser* processor, CPDE_PrinterStore* store, IReader_PrintProvider* provider)
{
    Settings = &settings;
    Processor = processor;
    Store = store;
    Provider = provider;
    CancelRequested = 0;
    ReversePending = 0;
    std::fill(std::begin(ViewRect), std::end(ViewRect), 0.0f);
    ViewPage = -1;
    if (provider) {
        ViewPage = provider->GetCurrentPage();
        const QRect view = provider->GetPageViewRect(ViewPage);
        if (!view.isNull()) {
            ViewRect[0] = float(view.x());
            ViewRect[1] = float(view.y());
            ViewRect[2] = float(view.x() + view.width());
            ViewRect[3] = float(view.y() + view.height());
        }
        if (provider->GetSnapshotWindow()) {
            std::array<float, 4> area {};  // left, right, bottom, top
            int page = ViewPage;
            if (provider->GetSelectedArea(area, page, 0)) {
                ViewRect[0] = area[0];
                ViewRect[1] = area[3];
                ViewRect[2] = area[1];
                ViewRect[3] = area[2];
                ViewPage = page;
            }
        }
    } else {
        ViewPage = 0;
    }
    qx::pdfcore::Document* doc = processor ? processor->GetDocument() : nullptr;
    if (!doc || !doc->isOpen()) {
        settings.OptionalContent.reset();
        return;
    }
    try {
        const qx::pdfcore::Object prefs = qx::pdfcore::catalog(*doc).get("ViewerPreferences");
        if (prefs.isDictionary()) {
            if (prefs.get("PrintScaling").isName("None"))
                settings.SetZoomMode(0);
            const qx::pdfcore::Object copies = prefs.get("NumCopies");
            if (copies.isInteger() && copies.toInt() >= 1 && copies.toInt() <= 5)
                settings.Copies = int(copies.toInt());
        }
    } catch (const qx::pdfcore::PdfError&) {}
    // A context of the document bound before never applies to this one.
    if (provider)
        settings.OptionalContent = std::make_shared<qx::pdfcore::OCContext>(*doc, "Print");
    else
        settings.OptionalContent.reset();
}

// ---- entries --------------------------------------------------------------------------------

void CPDE_PrinterBasePrinter::PrepareEntries()
{
    if (!Settings)
        return;
    PrintSettings& s = *Settings;
    if ((s.RangeType == 0 || s.RangeType == 3 || s.RangeType == 4) && s.EffectiveZoomMode != 6)
        removePageSubset(s);
    if (s.ReversePages && ReversePending) {
        ReverseSheets();
        ReversePending = 0;
    }
    const int n = perSheet(s);
    for (int i = 0; i < entryCount(s); ++i) {
        PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        e.OnPreviewSheet = i >= s.PreviewFirstEntry && i < s.PreviewFirstEntry + n ? 1 : 0;
        e.Included = 1;
    }
}

void CPDE_PrinterBasePrinter::ReverseSheets()
{
    if (!Settings)
        return;
    PrintSettings& s = *Settings;
    const int n = perSheet(s);
    while (entryCount(s) % n != 0)
        s.AddBlankEntry(entryCount(s));
    const int sheets = entryCount(s) / n;
    for (int i = 0; i < sheets / 2; ++i)
        std::swap_ranges(s.PageEntries.begin() + i * n, s.PageEntries.begin() + (i + 1) * n,
            s.PageEntries.begin() + (sheets - 1 - i) * n);
}

void CPDE_PrinterBasePrinter::SetSizesAndRotation()
{
    if (!Settings || !Processor)
        return;
    PrintSettings& s = *Settings;
    const int n = perSheet(s);
    const int sheets = sheetsOfEntries(s);
    auto sizeOf = [this](PrintPageEntry& e) {
        float w = Processor->GetPageWidth(e.PageIndex);
        float h = Processor->GetPageHeight(e.PageIndex);
        if (e.Rotation & 1)
            std::swap(w, h);
        e.Width = w;
        e.Height = h;
    };
    if (s.RangeType == 1) {
        if (s.PageEntries.empty())
            return;
        PrintPageEntry& e = *s.PageEntries.front();
        const int view = Provider ? Provider->GetViewRotation() : 0;
        e.Rotation = ((view + s.QuarterTurns) % 4 + 4) % 4;
        if (!isBlank(e))
            sizeOf(e);
        e.SheetIndex = 0;
        return;
    }
    for (int i = 0; i < entryCount(s); ++i) {
        PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        e.SheetIndex = std::min(i / n, sheets);
        if (isBlank(e))
            continue;
        e.Rotation = s.QuarterTurns;
        sizeOf(e);
    }
}

void CPDE_PrinterBasePrinter::AutoRotateEntries()
{
    if (!Settings || !Processor)
        return;
    PrintSettings& s = *Settings;
    if (!s.AutoRotate || s.QuarterTurns != 0 || s.EffectiveZoomMode == 5)
        return;
    const bool portrait = s.Arrange ? s.PaperWidth / std::max(1, s.HorzFacingCount) <
            s.PaperHeight / std::max(1, s.VertFacingCount)
                                    : s.PaperWidth < s.PaperHeight;
    if (s.RangeType == 1) {
        if (s.PageEntries.empty() || isBlank(*s.PageEntries.front()))
            return;
        PrintPageEntry& e = *s.PageEntries.front();
        float vw = std::abs(ViewRect[2] - ViewRect[0]);
        float vh = std::abs(ViewRect[3] - ViewRect[1]);
        if ((quarterTurnsOfDegrees(Processor->GetPageRotation(e.PageIndex)) + e.Rotation) & 1)
            std::swap(vw, vh);
        const int w = int(vw);
        const int h = int(vh);
        if ((portrait && w >= h) || (!portrait && h > w)) {
            e.Rotation = (e.Rotation + 3) % 4;
            std::swap(e.Width, e.Height);
        }
        return;
    }
    for (const auto& entry : s.PageEntries) {
        PrintPageEntry& e = *entry;
        if (isBlank(e))
            continue;
        const float w = Processor->GetPageWidth(e.PageIndex);
        const float h = Processor->GetPageHeight(e.PageIndex);
        if ((portrait && w > h) || (!portrait && h > w)) {
            e.Height = w;
            e.Width = h;
            e.Rotation = 3;
        }
    }
}

CPDE_PrinterBasePrinter::ViewBox CPDE_PrinterBasePrinter::viewDeviceBox() const
{
    return Settings ? viewBoxAt(Settings->PrinterDpiX, Settings->PrinterDpiY) : ViewBox();
}

CPDE_PrinterBasePrinter::ViewBox CPDE_PrinterBasePrinter::viewBoxAt(int dpiX, int dpiY) const
{
    ViewBox box;
    if (!Settings || !Processor || Settings->PageEntries.empty())
        return box;
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries.front();
    const int page = isBlank(e) ? ViewPage : e.PageIndex;
    // The view is in the unturned page's space, y up; the page's display turns it by the
    // page's own rotation and the entry's.
    const int own = quarterTurnsOfDegrees(Processor->GetPageRotation(page));
    float w0 = Processor->GetPageWidth(page);
    float h0 = Processor->GetPageHeight(page);
    if (own & 1)
        std::swap(w0, h0);
    const int turns = ((own + e.Rotation) % 4 + 4) % 4;
    auto map = [&](double x, double y) {
        const double yd = h0 - y;
        switch (turns) {
        case 1:
            return std::pair<double, double>(h0 - yd, x);
        case 2:
            return std::pair<double, double>(w0 - x, h0 - yd);
        case 3:
            return std::pair<double, double>(yd, w0 - x);
        default:
            return std::pair<double, double>(x, yd);
        }
    };
    const auto a = map(ViewRect[0], ViewRect[1]);
    const auto b = map(ViewRect[2], ViewRect[3]);
    const double kx = dpiX / 72.0;
    const double ky = dpiY / 72.0;
    box.x = std::min(a.first, b.first) * kx;
    box.y = std::min(a.second, b.second) * ky;
    box.width = std::abs(a.first - b.first) * kx;
    box.height = std::abs(a.second - b.second) * ky;
    return box;
}

void CPDE_PrinterBasePrinter::readPrinterMetrics()
{
    qx::platform::PrinterDC* dc = Store ? Store->DC() : nullptr;
    if (!dc || !Settings)
        return;
    PrintSettings& s = *Settings;
    s.PrinterDpiX = dc->GetDeviceCaps(qx::platform::LOGPIXELSX);
    s.PrinterDpiY = dc->GetDeviceCaps(qx::platform::LOGPIXELSY);
    s.PaperWidth = dc->GetDeviceCaps(qx::platform::PHYSICALWIDTH);
    s.PaperHeight = dc->GetDeviceCaps(qx::platform::PHYSICALHEIGHT);
    s.PrinterOffsetX = dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETX);
    s.PrinterOffsetY = dc->GetDeviceCaps(qx::platform::PHYSICALOFFSETY);
}

double CPDE_PrinterBasePrinter::ComputeEntryScale(int entry) const
{
    if (!Settings || entry < 0 || entry >= entryCount(*Settings))
        return 0;
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    switch (s.EffectiveZoomMode) {
    case 0:
        return 1.0;
    case 1:
    case 2:
        if (s.RangeType == 1) {
            const ViewBox view = viewDeviceBox();
            if (view.width <= 0 || view.height <= 0)
                return 0;
            double scale =
                std::min(std::abs(s.PaperHeight / view.height), double(s.PaperWidth) / view.width);
            if (s.EffectiveZoomMode == 2 && scale > 1)
                scale = 1;
            return scale;
        }
        return cellFit(s, e);
    case 6:
        return cellFit(s, e);
    case 5:
        return e.TileScaled == 1 ? s.LayoutScale : 1.0;
    case 3:
    case 4:
        return s.LayoutScale;
    default:
        return e.Scale;
    }
}

void CPDE_PrinterBasePrinter::ComputeScales()
{
    if (!Settings)
        return;
    for (int i = 0; i < entryCount(*Settings); ++i) {
        PrintPageEntry& e = *Settings->PageEntries[std::size_t(i)];
        if (e.Included && !isBlank(e))
            e.Scale = ComputeEntryScale(i);
    }
}

// ---- booklets -------------------------------------------------------------------------------

bool CPDE_PrinterBasePrinter::SetUpBooklet()
{
    PrinterEntry* printer = Store && Settings ? Store->Find(PrinterName) : nullptr;
    if (!printer)
        return false;
    PrintSettings& s = *Settings;
    s.PageOrder = 0;
    s.Arrange = 1;
    Store->LoadDevMode(*printer);
    const std::int16_t duplex =
        s.BookletSubset != 0 ? qx::platform::DMDUP_SIMPLEX : qx::platform::DMDUP_HORIZONTAL;
    if (qx::platform::DevMode* dm = qx::platform::devModeOf(printer->devMode)) {
        dm->dmOrientation = dm->dmPaperSize == 256 && dm->dmPaperLength < dm->dmPaperWidth
            ? qx::platform::DMORIENT_PORTRAIT
            : qx::platform::DMORIENT_LANDSCAPE;
        dm->dmDuplex = duplex;
        // For this job only: the printer's own orientation stays as it was.
        dm->dmFields |= qx::platform::DM_ORIENTATION | qx::platform::DM_DUPLEX;
    }
    s.Duplex = duplex;
    if (Store->CreatePrinterDC(PrinterName, -1, qx::platform::DMBIN_AUTO))
        readPrinterMetrics();
    s.VertFacingCount = 1;
    s.HorzFacingCount = 2;
    ImposeBooklet(entryCount(s), s.BookletSubset, s.BookletBinding);
    return true;
}

void CPDE_PrinterBasePrinter::ImposeBooklet(int count, int subset, int binding)
{
    (void)count;  // the entries themselves are imposed
    if (!Settings)
        return;
    PrintSettings& s = *Settings;
    if (s.RangeType == 0 || s.RangeType == 3)
        removePageSubset(s);
    if (entryCount(s) == 1) {
        s.AddBlankEntry(binding == 1 ? 0 : 1);
        return;
    }
    if (s.PageEntries.empty())
        return;
    while (entryCount(s) % 4 != 0)
        s.AddBlankEntry(entryCount(s));
    const int total = entryCount(s);
    std::vector<std::unique_ptr<PrintPageEntry>> padded = std::move(s.PageEntries);
    s.PageEntries.clear();
    for (int side = 0; side < total / 2; ++side) {
        // The first side of binding 1 has the last page on the left.
        const bool lastFirst = (side % 2 == 0) == (binding == 1);
        const int inner = side;
        const int outer = total - 1 - side;
        const bool kept = subset == 1 ? side % 2 == 0 : subset == 2 ? side % 2 == 1 : true;
        if (!kept)
            continue;
        s.PageEntries.push_back(std::move(padded[std::size_t(lastFirst ? outer : inner)]));
        s.PageEntries.push_back(std::move(padded[std::size_t(lastFirst ? inner : outer)]));
    }
}

// ---- sheets and cells -----------------------------------------------------------------------

int CPDE_PrinterBasePrinter::CountSheets()
{
    if (!Settings)
        return 0;
    PrintSettings& s = *Settings;
    if (s.EffectiveZoomMode == 5) {
        int tiles = 0;
        for (const auto& entry : s.PageEntries) {
            if (isBlank(*entry))
                continue;
            entry->FirstTile = tiles;
            tiles += entry->TileColumns * entry->TileRows;
        }
        return tiles;
    }
    if (s.PageEntries.empty())
        return 0;
    if (s.RangeType == 1 || s.RangeType == 2)
        return 1;
    return sheetsOfEntries(s);
}

double CPDE_PrinterBasePrinter::EntryScale(int entry) const
{
    if (!Settings || entry < 0)
        return 0;
    for (int i = entry; i < entryCount(*Settings); ++i) {
        const PrintPageEntry& e = *Settings->PageEntries[std::size_t(i)];
        if (!isBlank(e))
            return e.Scale;
    }
    return 0;
}

int CPDE_PrinterBasePrinter::SheetOf(int entry) const
{
    if (!Settings)
        return 0;
    return std::min(entry / perSheet(*Settings), sheetsOfEntries(*Settings));
}

int CPDE_PrinterBasePrinter::CellColumn(int entry) const
{
    if (!Settings)
        return 0;
    const PrintSettings& s = *Settings;
    const int c = across(s);
    const int r = down(s);
    const int m = entry % (c * r);
    switch (s.PageOrder) {
    case 0:
        return m % c;
    case 1:
        return c - 1 - m % c;
    case 2:
        return m / r;
    case 3:
        return c - 1 - m / r;
    default:
        return 0;
    }
}

int CPDE_PrinterBasePrinter::CellRow(int entry) const
{
    if (!Settings)
        return 0;
    const PrintSettings& s = *Settings;
    const int c = across(s);
    const int r = down(s);
    const int m = entry % (c * r);
    switch (s.PageOrder) {
    case 0:
    case 1:
        return m / c;
    case 2:
    case 3:
        return m % r;
    default:
        return 0;
    }
}

QPoint CPDE_PrinterBasePrinter::CentringOffsets(int sheet) const
{
    if (!Settings || !Settings->AutoCenter)
        return {0, 0};
    const PrintSettings& s = *Settings;
    int bw = 0;
    int bh = 0;
    if (s.RangeType == 1) {
        const ViewBox view = viewDeviceBox();
        const double scale = s.PageEntries.empty() ? 1.0 : s.PageEntries.front()->Scale;
        bw = int(view.width * scale);
        bh = int(view.height * scale);
    } else {
        const CellSize cell = cellSizeOf(s, sheet);
        bw = across(s) * cell.width;
        bh = down(s) * cell.height;
    }
    const int ox =
        (s.PaperWidth - 2 * (placeInches(s.SheetGapX, s.PrinterDpiX) + s.PrinterOffsetX) -
            cellGapX(s) - bw) /
        2;
    const int oy =
        (s.PaperHeight - 2 * (placeInches(s.SheetGapY, s.PrinterDpiY) + s.PrinterOffsetY) -
            cellGapY(s) - bh) /
        2;
    return {ox, oy};
}

PrintRect CPDE_PrinterBasePrinter::EntryRect(int entry, int tile) const
{
    if (!Settings || entry < 0 || entry >= entryCount(*Settings))
        return {};
    const PrintSettings& s = *Settings;
    if (s.EffectiveZoomMode == 5)
        return posterTileRect(entry, tile);
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const double w = placePx(e.Width, s.PrinterDpiX);
    const double h = placePx(e.Height, s.PrinterDpiY);
    if (s.RangeType == 1) {
        const QPoint o = CentringOffsets(0);
        const ViewBox view = viewDeviceBox();
        const double x = o.x() - view.x * e.Scale;
        const double y = o.y() - view.y * e.Scale;
        return {int(x), int(y), int(x + w * e.Scale), int(y + h * e.Scale)};
    }
    const int sheet = SheetOf(entry);
    const QPoint o = CentringOffsets(sheet);
    const CellSize cell = cellSizeOf(s, sheet);
    int x = o.x() + CellColumn(entry) * (cell.width + placeInches(s.Margins, s.PrinterDpiX)) +
        placeInches(s.SheetGapX, s.PrinterDpiX);
    int y = placeInches(s.SheetGapY, s.PrinterDpiY) +
        CellRow(entry) * (cell.height + placeInches(s.Margins, s.PrinterDpiY)) + o.y();
    const int dx = int((cell.width - w * e.Scale) * 0.5);
    const int dy = int((cell.height - h * e.Scale) * 0.5);
    if (dx > 0)
        x += dx;
    if (dy > 0)
        y += dy;
    return {x, y, int(x + w * e.Scale), int(y + h * e.Scale)};
}

PrintRect CPDE_PrinterBasePrinter::ViewClipRect() const
{
    if (!Settings)
        return {};
    const QPoint o = CentringOffsets(0);
    const ViewBox view = viewDeviceBox();
    const double scale = Settings->PageEntries.empty() ? 1.0 : Settings->PageEntries.front()->Scale;
    return {std::max(o.x(), 0), std::max(o.y(), 0), int(view.width * scale + o.x()),
        int(view.height * scale + o.y())};
}

// ---- paper per page -------------------------------------------------------------------------

int CPDE_PrinterBasePrinter::ChoosePaperFrom(
    const std::vector<PrinterPaper>& papers, float width, float height)
{
    // Tenths of a millimetre, rounded to whole millimetres.
    auto pageTenths = [](float points) {
        return double(static_cast<long long>((points / 72.0 * 2.54 + 0.05) * 10) * 10);
    };
    auto paperTenths = [](int tenths) {
        return double(static_cast<long long>(tenths / 10.0 + 0.5) * 10);
    };
    const double pageW = pageTenths(width);
    const double pageH = pageTenths(height);
    const double pageLong = std::max(pageW, pageH);
    const double pageShort = std::min(pageW, pageH);
    // The longer sides are paired.
    auto differences = [&](double paperW, double paperL) {
        return std::pair<double, double>(
            std::min(paperW, paperL) - pageShort, std::max(paperW, paperL) - pageLong);
    };
    int best = -1;
    double bestDistance = 0;
    std::vector<const PrinterPaper*> tooSmall;
    for (const PrinterPaper& paper : papers) {
        const auto [dw, dh] = differences(paperTenths(paper.width), paperTenths(paper.length));
        if (dw < 0 && dh < 0) {
            tooSmall.push_back(&paper);
            continue;
        }
        const bool candidate = (dw >= 0 && dh >= 0) || (dw < 0 && dh == 0) || (dh < 0 && dw == 0);
        if (!candidate)
            continue;
        const double distance = std::sqrt(dw * dw + dh * dh);
        if (best == -1 || distance < bestDistance) {
            best = paper.code;
            bestDistance = distance;
            if (distance == 0)
                return best;
        }
    }
    if (best != -1)
        return best;
    for (const PrinterPaper* paper : tooSmall) {
        const auto [dw, dh] = differences(paper->width, paper->length);
        const double distance = std::sqrt(dw * dw + dh * dh);
        if (best == -1 || distance < bestDistance) {
            best = paper->code;
            bestDistance = distance;
        }
    }
    return best;
}

int CPDE_PrinterBasePrinter::ChoosePaperForPage(const QString& printer, int page)
{
    if (!Processor)
        return -1;
    const int known = Processor->GetPaperSize(page);
    if (known != -1)
        return known;
    std::vector<PrinterPaper> papers;
    for (const qx::platform::PaperSize& paper : qx::platform::printerPapers(printer))
        papers.push_back({paper.code, paper.width, paper.length});
    const int code =
        ChoosePaperFrom(papers, Processor->GetPageWidth(page), Processor->GetPageHeight(page));
    if (code != -1)
        Processor->SetPaperSize(page, code);
    return code;
}

// ---- annotations and borders ----------------------------------------------------------------

bool CPDE_PrinterBasePrinter::AcceptsAnnotation(const std::string& subtype, int flags,
    bool ocVisible, int page, void* annot, int printWhat) const
{
    if ((flags & 2) || !(flags & 4) || !ocVisible)
        return false;
    if (subtype == "Text")
        return false;
    if (subtype == "Widget") {
        if (printWhat != 3 || !Provider)
            return true;
        return Provider->ReservedE(Processor ? Processor->GetDocument() : nullptr, page, annot) !=
            0;
    }
    static const char* const kAlways[] = {
        "Movie", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D", "Link"};
    static const char* const kMarkup[] = {"Text", "FreeText", "Line", "Square", "Circle", "Polygon",
        "PolyLine", "Highlight", "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink",
        "FileAttachment", "Sound", "RichMedia"};
    auto listed = [&subtype](const auto& list) {
        return std::any_of(std::begin(list), std::end(list),
            [&subtype](const char* name) { return subtype == name; });
    };
    if (printWhat != 3 && listed(kAlways))
        return true;
    switch (printWhat) {
    case 0:
        return !listed(kMarkup);
    case 1:
        return listed(kMarkup);
    case 2:
        return subtype == "Stamp";
    default:
        return false;
    }
}

qx::pdfcore::Matrix CPDE_PrinterBasePrinter::PageToRect(
    const qx::pdfcore::Document& doc, int page, const PrintRect& rect, int rotation)
{
    using qx::pdfcore::Matrix;
    // Measured at 4 pixels a unit, so that rounding the area costs little.
    constexpr float kZoom = 4.0f;
    const Matrix m = qx::pdfcore::pageToDevice(doc, page, kZoom, ((rotation % 4 + 4) % 4) * 90);
    qx::pdfcore::RenderOptions options;
    options.matrix = m;
    const qx::pdfcore::IntRect area = qx::pdfcore::renderArea(doc, page, options);
    const float sx = area.width() > 0 ? float(rect.width()) / float(area.width()) : 0.f;
    const float sy = area.height() > 0 ? float(rect.height()) / float(area.height()) : 0.f;
    return Matrix::concat(Matrix::concat(m, Matrix::translate(float(-area.x0), float(-area.y0))),
        Matrix::concat(
            Matrix::scale(sx, sy), Matrix::translate(float(rect.left), float(rect.top))));
}

std::vector<CPDE_PrinterBasePrinter::PrintedAppearance> CPDE_PrinterBasePrinter::PrintedAppearances(
    const qx::pdfcore::Document& doc, int page) const
{
    std::vector<PrintedAppearance> shown;
    std::vector<PrintedAppearance> widgets;
    const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(doc, page).get("Annots");
    if (!annots.isArray() || !Settings)
        return shown;
    // The record's context for printing, else one made for this page.
    std::shared_ptr<qx::pdfcore::OCContext> oc =
        std::static_pointer_cast<qx::pdfcore::OCContext>(Settings->OptionalContent);
    if (!oc)
        oc = std::make_shared<qx::pdfcore::OCContext>(doc, "Print");
    for (int i = 0; i < annots.size(); ++i) {
        const qx::pdfcore::Object annot = annots.at(i);
        if (!annot.isDictionary())
            continue;
        const std::string subtype = annot.get("Subtype").toName();
        if (!AcceptsAnnotation(subtype, int(annot.get("F").toInt()), oc->isVisible(annot.get("OC")),
                page, nullptr, Settings->PrintWhat))
            continue;
        const qx::pdfcore::Object form =
            qx::pdfcore::appearanceStream(annot, qx::pdfcore::AppearanceMode::Normal);
        const qx::pdfcore::Object r = annot.get("Rect");
        if (form.isNull() || !r.isArray() || r.size() < 4)
            continue;
        const float x0 = float(r.at(0).toReal()), y0 = float(r.at(1).toReal());
        const float x1 = float(r.at(2).toReal()), y1 = float(r.at(3).toReal());
        const qx::pdfcore::Rect box {
            std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        if (box.isEmpty())
            continue;
        PrintedAppearance printed {form, qx::pdfcore::appearanceToPage(form, box)};
        (subtype == "Widget" ? widgets : shown).push_back(std::move(printed));
    }
    shown.insert(shown.end(), widgets.begin(), widgets.end());
    return shown;
}

PrintRect CPDE_PrinterBasePrinter::BorderRect(const PrintRect& rect) const
{
    PrintRect r = rect;
    if (!Settings)
        return r;
    const int width = Settings->PaperWidth - 2 * Settings->PrinterOffsetX;
    const int height = Settings->PaperHeight - 2 * Settings->PrinterOffsetY;
    if (r.left <= 0)
        r.left += 1;
    if (r.top <= 0)
        r.top += 1;
    if (r.right >= width)
        r.right -= 1;
    if (r.bottom >= height)
        r.bottom -= 1;
    return r;
}
