// The page placement in screen pixels for the print preview: the preview's scales, the pages'
// rectangles on the preview area, the poster origin and the tiles of the poster grid.
#include "print/base_printer.h"

#include "host/registry_manager_globals.h"
#include "host/shell_routines.h"
#include "print/print_settings.h"

#include <algorithm>
#include <cmath>

namespace {

using qx::print::PrintPageEntry;
using qx::print::PrintSettings;

// The screen's resolution and the preview's zoom, with the conversions of printer lengths.
struct PreviewUnits {
    // Fallbacks and lower limits keep the divisions defined when the settings hold no resolution
    // or page counts yet.
    explicit PreviewUnits(const PrintSettings& s)
        : sx(s.ScreenDpiX > 0 ? s.ScreenDpiX : 96)
        , sy(s.ScreenDpiY > 0 ? s.ScreenDpiY : 96)
        , dpiX(std::max(1, s.PrinterDpiX))
        , dpiY(std::max(1, s.PrinterDpiY))
        , zoom(s.PreviewZoom)
        , across(std::max(1, s.PagesPerSheet(0)))
        , down(std::max(1, s.PagesPerSheet(1)))
    {
        // The paper stays unzoomed, while the lengths below carry the zoom: 5100 pixels at 600 dpi
        // are 816 on a 96 dpi screen at any zoom.
        paperW = int(s.PaperWidth / double(dpiX) * sx);
        paperH = int(s.PaperHeight / double(dpiY) * sy);
        // Truncated before the zoom, so the result can be fractional.
        offsetX = int(s.PrinterOffsetX / double(dpiX) * sx) * zoom;
        offsetY = int(s.PrinterOffsetY / double(dpiY) * sy) * zoom;
        gapX = int(float(sx) * s.SheetGapX) * zoom;
        gapY = int(float(sy) * s.SheetGapY) * zoom;
        marginX = int(float(sx) * s.Margins) * zoom;
        marginY = int(float(sy) * s.Margins) * zoom;
        const double overlap = ConvertUnit(float(s.PosterOverlap), GetUnitType(), 0);
        overlapX = int(overlap * sx / 72) * zoom;
        overlapY = int(overlap * sy / 72) * zoom;
        // Here the zoom comes before the truncation. An overlap of 10 points at 96 dpi and zoom
        // 0.5 gives 6, while overlapX is 13 * 0.5 = 6.5.
        tileOverlapX = int(overlap * zoom * sx / 72);
        tileOverlapY = int(overlap * zoom * sy / 72);
        const bool marks = s.CutMarks || s.TileLabels;
        bandX = marks ? int(0.2 * sx) * zoom : 0;
        bandY = marks ? int(0.2 * sy) * zoom : 0;
    }
    // Points to screen pixels, truncated.
    int px(double points) const { return int(float(sx) * float(points) / 72.0f); }
    int py(double points) const { return int(float(sy) * float(points) / 72.0f); }

    int sx;
    int sy;
    int dpiX;
    int dpiY;
    double zoom;
    int across;
    int down;
    int paperW = 0;
    int paperH = 0;
    double offsetX = 0;
    double offsetY = 0;
    double gapX = 0;
    double gapY = 0;
    double marginX = 0;
    double marginY = 0;
    double overlapX = 0;
    double overlapY = 0;
    int tileOverlapX = 0;  // the overlap of the grid's tiles
    int tileOverlapY = 0;
    double bandX = 0;
    double bandY = 0;
};

// Tests the settings pointer first, so callers may dereference both settings and entry afterwards.
bool validEntry(const PrintSettings* s, int entry)
{
    return s && entry >= 0 && entry < int(s->PageEntries.size());
}

// The factor that fits the paper into the area (the paper turned with `turned`).
double paperFit(const PreviewUnits& u, QSize area, bool turned)
{
    // An empty paper gives 0 instead of a division by zero. The tighter side decides: an area of
    // 408 x 600 for paper of 816 x 1056 gives 0.5.
    const int pw = turned ? u.paperH : u.paperW;
    const int ph = turned ? u.paperW : u.paperH;
    if (pw <= 0 || ph <= 0)
        return 0;
    return std::min(double(area.width()) / pw, double(area.height()) / ph);
}

// The scale that fits a page of `w` x `h` pixels into one cell of the area.
double previewCellFit(const PreviewUnits& u, QSize area, int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0;
    // The margins between cells and the gap and offset on both sides come off before the rest is
    // shared out. A width of 1000 with margin 20, two cells, gap 10 and offset 15 leaves 930, so
    // 465 a cell; a page 930 wide gets 0.5.
    const double availX = area.width() - u.marginX * (u.across - 1) - 2 * (u.gapX + u.offsetX);
    const double availY = area.height() - u.marginY * (u.down - 1) - 2 * (u.gapY + u.offsetY);
    const double sx = availX / u.across / w;
    // Borders wider than the area make this negative, which would mirror the page; 0 shows
    // nothing.
    if (sx < 0)
        return 0;
    const double sy = availY / u.down / h;
    if (sy < 0)
        return 0;
    return std::min(sx, sy);
}

}  // namespace

QSize CPDE_PrinterBasePrinter::PreviewPaperSize() const
{
    if (!Settings)
        return {};
    const PreviewUnits u(*Settings);
    return {u.paperW, u.paperH};
}

// The scale from unzoomed screen pixels to the preview, in the form PreviewEntryRect takes as
// `scale`. Turning swaps the sides of page, view and paper, but not of the area. An invalid entry
// gives 0.
double CPDE_PrinterBasePrinter::PreviewEntryScale(int entry, QSize area, bool turned) const
{
    if (!validEntry(Settings, entry))
        return 0;
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const PreviewUnits u(s);
    const double fit = paperFit(u, area, turned);
    int w = u.px(e.Width);
    int h = u.py(e.Height);
    if (turned)
        std::swap(w, h);
    const ViewBox view = viewBoxAt(u.sx, u.sy);
    const int vw = int(turned ? view.height : view.width);
    const int vh = int(turned ? view.width : view.height);
    auto viewFit = [&] {
        if (vw <= 0 || vh <= 0)
            return 0.0;
        return std::min(double(area.height()) / vh, double(area.width()) / vw);
    };
    // Mode 0 shows the page at its true proportion to the paper and mode 4 adds LayoutScale to
    // that. Modes 1 and 6 fit a page to its cell, though mode 1 fits a view to the whole area.
    // Mode 2 does so only when page or view exceeds the paper. Mode 5 ignores the area and uses
    // the zoom.
    switch (s.EffectiveZoomMode) {
    case 0:
        return fit;
    case 1:
        return s.RangeType == 1 ? viewFit() : previewCellFit(u, area, w, h);
    case 2:
        if (s.RangeType == 1)
            return vw <= u.paperW && vh <= u.paperH ? fit : previewCellFit(u, area, w, h);
        return w <= u.paperW && h <= u.paperH ? fit : previewCellFit(u, area, w, h);
    case 4:
        return fit * s.LayoutScale;
    case 5:
        // A page that gridFor left at its own size must not take LayoutScale here either, or the
        // preview would differ from its grid.
        return e.TileScaled == 1 ? u.zoom * s.LayoutScale : u.zoom;
    case 6:
        return previewCellFit(u, area, w, h);
    default:
        return e.SecondFactor;
    }
}

// The rectangle of the whole page on the preview area, unclipped. A view moves the page so that
// the view's corner takes the place of the page's; otherwise the page is centred in its cell of
// the sheet.
PrintRect CPDE_PrinterBasePrinter::PreviewEntryRect(int entry, QSize area, double scale) const
{
    if (!validEntry(Settings, entry))
        return {};
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const PreviewUnits u(s);
    const double w = u.px(e.Width);
    const double h = u.py(e.Height);
    const double freeX = area.width() - 2 * (u.gapX + u.offsetX) - u.marginX * (u.across - 1);
    const double freeY = area.height() - 2 * (u.gapY + u.offsetY) - u.marginY * (u.down - 1);
    double x = 0;
    double y = 0;
    if (s.RangeType == 1) {
        const ViewBox view = viewBoxAt(u.sx, u.sy);
        if (s.AutoCenter) {
            x = int(freeX - int(view.width * scale)) / 2;
            y = int(freeY - int(view.height * scale)) / 2;
        }
        x -= view.x * scale;
        y -= view.y * scale;
    } else {
        // The cells of the sheet are as large as its largest page at its preview scale.
        const int n = std::max(1, s.PagesPerSheet(2));
        // With four pages a sheet, sheet 2 covers entries 8 to 11; the last sheet may hold fewer.
        const int first = SheetOf(entry) * n;
        const int last = std::min(int(s.PageEntries.size()), s.Arrange ? first + n : first + 1);
        double maxW = 0;
        double maxH = 0;
        for (int i = std::max(0, first); i < last; ++i) {
            const PrintPageEntry& other = *s.PageEntries[std::size_t(i)];
            // The caller's scale applies to the asked page only; its neighbours count with their
            // stored factor.
            const double k = i == entry ? scale : other.SecondFactor;
            maxW = std::max(maxW, double(other.Width) * k);
            maxH = std::max(maxH, double(other.Height) * k);
        }
        const int cellW = u.px(std::floor(maxW + 0.5));
        const int cellH = u.py(std::floor(maxH + 0.5));
        if (s.AutoCenter) {
            x = int(freeX - u.across * cellW) / 2;
            y = int(freeY - u.down * cellH) / 2;
        }
        // One step is a cell and a margin: a cell of 400, margin 20 and gap 10 put column 1 at 430
        // before centring.
        x += CellColumn(entry) * (cellW + u.marginX) + u.gapX;
        y += CellRow(entry) * (cellH + u.marginY) + u.gapY;
        const int dx = int((cellW - w * scale) * 0.5);
        const int dy = int((cellH - h * scale) * 0.5);
        // A page larger than its cell stays at the cell's corner instead of moving into the
        // neighbour before it.
        x += std::max(dx, 0);
        y += std::max(dy, 0);
    }
    x = int(x + u.offsetX);
    y = int(y + u.offsetY);
    return {int(x), int(y), int(x + w * scale), int(y + h * scale)};
}

// The counterpart of PosterOffsets in preview pixels, where `area` stands for the paper of one
// tile.
QPoint CPDE_PrinterBasePrinter::PreviewPosterOffsets(int entry, QSize area, double scale) const
{
    if (!validEntry(Settings, entry))
        return {};
    const PrintSettings& s = *Settings;
    const PreviewUnits u(s);
    if (!s.AutoCenter)
        return {int(u.bandX), int(u.bandY)};
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    int sw = 0;
    int sh = 0;
    if (s.RangeType == 1) {
        const ViewBox view = viewBoxAt(u.sx, u.sy);
        sw = int(view.width * scale);
        sh = int(view.height * scale);
    } else {
        sw = int(u.px(e.Width) * scale);
        sh = int(u.py(e.Height) * scale);
    }
    const int columns = std::max(1, e.TileColumns);
    const int rows = std::max(1, e.TileRows);
    // Two areas of 400 with a page of 500 and overlap 40 leave 260; offsets of 10 on both sides of
    // both tiles leave 220, so the page starts at 110 without gaps and marks.
    const double ex = double(area.width()) * columns - sw - u.overlapX * (columns - 1);
    const double ey = double(area.height()) * rows - sh - u.overlapY * (rows - 1);
    const double x = ex - u.marginX * (s.Arrange ? u.across - 1 : 0) - 2 * u.gapX -
        2 * u.offsetX * columns - u.bandX * columns;
    const double y = ey - u.marginY * (s.Arrange ? u.down - 1 : 0) - 2 * u.gapY -
        2 * u.offsetY * rows - u.bandY * rows;
    return {int(x / 2), int(y / 2)};
}

// The whole page as seen from one tile, like TileSourceRect, but with column and row given
// directly, counted from 0.
PrintRect CPDE_PrinterBasePrinter::PreviewTileSourceRect(
    int entry, int column, int row, QSize area, double scale) const
{
    if (!validEntry(Settings, entry))
        return {};
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const PreviewUnits u(s);
    const QPoint origin = PreviewPosterOffsets(entry, area, scale);
    double x = origin.x();
    double y = origin.y();
    if (s.RangeType == 1) {
        const ViewBox view = viewBoxAt(u.sx, u.sy);
        x -= view.x * scale;
        y -= view.y * scale;
    }
    // An area of 400 with offset 10 and overlap 40 advances 340 a column, so the overlap shows on
    // both tiles.
    x -= column * (area.width() - 2 * u.offsetX - u.overlapX);
    y -= row * (area.height() - 2 * u.offsetY - u.overlapY);
    return {int(x), int(y), int(x + u.px(e.Width) * scale), int(y + u.py(e.Height) * scale)};
}

// Here `area` is the whole grid, not one tile. A width of 620 with overlap 20 and three columns
// gives 0 to 220, 200 to 420 and 400 to 620. Multiplying before dividing makes the last tile end
// exactly at the area's edge.
PrintRect CPDE_PrinterBasePrinter::PreviewTileRect(int column, int row, QSize area) const
{
    if (!Settings)
        return {};
    const PrintSettings& s = *Settings;
    const PreviewUnits u(s);
    const int across = std::max(1, s.TilesAcross);
    const int down = std::max(1, s.TilesDown);
    const int ox = u.tileOverlapX;
    const int oy = u.tileOverlapY;
    const int w = area.width();
    const int h = area.height();
    return {(w - ox) * column / across, (h - oy) * row / down,
        ox + (w - ox) * (column + 1) / across, oy + (h - oy) * (row + 1) / down};
}

// The reverse of PreviewTileRect. A point in a shared strip belongs to the earlier tile: in that
// grid of 620, x = 210 gives 190 / 600 * 3 = 0.95, so column 0. Only missing settings give -1.
QPoint CPDE_PrinterBasePrinter::PreviewTileAt(QPoint point, QSize area) const
{
    if (!Settings)
        return {-1, -1};
    const PrintSettings& s = *Settings;
    const PreviewUnits u(s);
    const int across = std::max(1, s.TilesAcross);
    const int down = std::max(1, s.TilesDown);
    auto along = [](int at, int overlap, int length, int count) {
        // Also catches negative positions, and an overlap that leaves no length to divide by.
        if (at < overlap || length <= overlap)
            return 0;
        const int k = int(double(at - overlap) / double(length - overlap) * count);
        // Points past the far edge count as the last tile.
        return std::clamp(k, 0, count - 1);
    };
    return {along(point.x(), u.tileOverlapX, area.width(), across),
        along(point.y(), u.tileOverlapY, area.height(), down)};
}
