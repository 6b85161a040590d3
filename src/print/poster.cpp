// Poster printing: the tile grid of a page, where the page lies on each tile, the tiles' clip
// rectangles, the cut and joining marks and the tile labels.
#include "print/base_printer.h"

#include "host/registry_manager_globals.h"
#include "host/shell_routines.h"
#include "platform/printer_devmode.h"
#include "print/print_settings.h"
#include "print/printer_store.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

using qx::print::PrintPageEntry;
using qx::print::PrintSettings;

// Points to pixels at the given resolution, truncated: 595 points at 600 dpi are 4958.33, so 4958.
int posterPx(double points, int dpi)
{
    return int(float(dpi) * float(points) / 72.0f);
}

// The overlap of neighbouring tiles in points.
double overlapPoints(const PrintSettings& s)
{
    return ConvertUnit(float(s.PosterOverlap), GetUnitType(), 0);
}

// Labels alone reserve the band too, although TileMarks draws nothing without CutMarks.
bool marksOn(const PrintSettings& s)
{
    return s.CutMarks || s.TileLabels;
}

// The mark band of one side in device pixels; 0 without marks.
int bandX(const PrintSettings& s)
{
    return marksOn(s) ? int(0.2 * s.PrinterDpiX) : 0;
}

int bandY(const PrintSettings& s)
{
    return marksOn(s) ? int(0.2 * s.PrinterDpiY) : 0;
}

// The sum of the margins between the cells of a row: three pages across with margins of 0.5 inch
// at 300 dpi give 150 * 2 = 300.
int gapBetweenCellsX(const PrintSettings& s)
{
    return s.Arrange ? int(float(s.PrinterDpiX) * s.Margins) * (std::max(1, s.PagesPerSheet(0)) - 1)
                     : 0;
}

int gapBetweenCellsY(const PrintSettings& s)
{
    return s.Arrange ? int(float(s.PrinterDpiY) * s.Margins) * (std::max(1, s.PagesPerSheet(1)) - 1)
                     : 0;
}

// Tiles needed for `length` pixels of page on tiles of `usable` pixels that repeat `overlap`.
int tilesAlong(int length, double usable, int overlap, bool withOverlap)
{
    // The first tile shows `usable` pixels and each further one adds only `usable - overlap`, so
    // the shared strip is taken off the length once. A length of 2000 on tiles of 800 with overlap
    // 100 gives 1900 / 700 = 2.71, so 3 tiles.
    const double step = withOverlap ? usable - overlap : usable;
    // Overlap and marks can use up a small paper; without this the division would be by zero or
    // give a negative count.
    if (step <= 0)
        return 1;
    return int(std::ceil((withOverlap ? length - overlap : length) / step));
}

// The tiles one page needs. `scaled` is 0 when the page keeps its own size instead of taking
// LayoutScale; it ends up in the entry's TileScaled, which PreviewEntryScale reads.
struct TileGrid {
    int columns = 1;
    int rows = 1;
    int scaled = 1;
};

// The grid of a page of `pw` x `ph` screen pixels (`spw` x `sph` scaled) on a paper of
// `paperW` x `paperH` screen pixels with margins `mx`, `my` on both sides together.
TileGrid gridFor(const PrintSettings& s, int pw, int ph, int spw, int sph, int paperW, int paperH,
    int mx, int my, int sx, int sy)
{
    TileGrid grid;
    int w = spw;
    int h = sph;
    // The unscaled page is held against the whole paper; margins and mark bands come off only in
    // the tile counts below.
    if (s.TileLargePagesOnly && paperW >= pw && paperH >= ph) {
        w = pw;
        h = ph;
        grid.scaled = 0;
    }
    const double p = overlapPoints(s);
    const int ovx = posterPx(p, sx);
    const int ovy = posterPx(p, sy);
    const int band = marksOn(s) ? 1 : 0;
    // One flag serves both directions: an overlap as long as the page in either one drops it from
    // both counts.
    const bool overlap = ovx < w && ovy < h;
    grid.columns = tilesAlong(w, paperW - mx - 0.4 * sx * band, ovx, overlap);
    grid.rows = tilesAlong(h, paperH - my - 0.4 * sy * band, ovy, overlap);
    return grid;
}

}  // namespace

// Works out the entry's grid in screen pixels, once for the paper as it lies and, with AutoRotate,
// once for the paper turned. The result goes to the entry, whose TileColumns and TileRows the
// other poster methods use, so this has to run before them. May change the printer's device mode
// and context.
void CPDE_PrinterBasePrinter::ComputeTileGrid(qx::print::PrintPageEntry& entry)
{
    if (!Settings)
        return;
    PrintSettings& s = *Settings;
    const int sx = s.ScreenDpiX > 0 ? s.ScreenDpiX : 96;
    const int sy = s.ScreenDpiY > 0 ? s.ScreenDpiY : 96;
    const double dpiX = std::max(1, s.PrinterDpiX);
    const double dpiY = std::max(1, s.PrinterDpiY);
    // Truncated for one side and then doubled: an offset of 150 at 600 dpi is 24 pixels on a 96
    // dpi screen, so 48.
    const int mx = 2 * int(s.PrinterOffsetX / dpiX * sx);
    const int my = 2 * int(s.PrinterOffsetY / dpiY * sy);
    const int pw = posterPx(entry.Width, sx);
    const int ph = posterPx(entry.Height, sy);
    const int spw = int(pw * s.LayoutScale);
    const int sph = int(ph * s.LayoutScale);
    const int paperW = int(s.PaperWidth / dpiX * sx);
    const int paperH = int(s.PaperHeight / dpiY * sy);
    TileGrid grid = gridFor(s, pw, ph, spw, sph, paperW, paperH, mx, my, sx, sy);
    if (s.AutoRotate) {
        const TileGrid turned = gridFor(s, pw, ph, spw, sph, paperH, paperW, mx, my, sx, sy);
        // Only a strictly smaller number of tiles turns the paper; a tie leaves it. A page of 1000
        // x 800 on paper of 816 x 1056, without margins, marks or overlap, needs 2 x 1 tiles
        // upright and 1 x 1 turned, so it turns.
        if (turned.columns * turned.rows < grid.columns * grid.rows) {
            // The paper turns: the printer's device mode and context follow.
            PrinterEntry* printer = Store ? Store->Find(PrinterName) : nullptr;
            if (printer)
                Store->LoadDevMode(*printer);
            qx::platform::DevMode* dm =
                printer ? qx::platform::devModeOf(printer->devMode) : nullptr;
            // Without a printer entry or device mode the orientation can't change, so the grid of
            // the unturned paper stays.
            if (dm) {
                dm->dmOrientation = dm->dmOrientation == qx::platform::DMORIENT_LANDSCAPE
                    ? qx::platform::DMORIENT_PORTRAIT
                    : qx::platform::DMORIENT_LANDSCAPE;
                // For this job only: the printer's own orientation stays as it was.
                dm->dmFields |= qx::platform::DM_ORIENTATION;
                // The metrics belong to the printer context, so they are read again once a new one
                // exists.
                if (Store->CreatePrinterDC(PrinterName, -1, qx::platform::DMBIN_AUTO))
                    readPrinterMetrics();
                grid = turned;
            }
        }
    }
    entry.TileScaled = grid.scaled;
    // At least 1, as these counts serve as divisors. The settings hold the grid of the entry
    // computed last, which PreviewTileRect and PreviewTileAt use; the entry keeps its own.
    s.TilesAcross = std::max(grid.columns, 1);
    s.TilesDown = std::max(grid.rows, 1);
    entry.TileColumns = s.TilesAcross;
    entry.TileRows = s.TilesDown;
}

// The page's top left corner on the first tile, in device pixels. With AutoCenter it is half of
// what the joined tiles leave free, and negative when the page is larger than they are; otherwise
// the page starts right after the mark band.
QPoint CPDE_PrinterBasePrinter::PosterOffsets(int entry) const
{
    if (!Settings || entry < 0 || entry >= int(Settings->PageEntries.size()))
        return {0, 0};
    const PrintSettings& s = *Settings;
    if (!s.AutoCenter)
        return {bandX(s), bandY(s)};
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    int sw = 0;
    int sh = 0;
    if (s.RangeType == 1) {
        const ViewBox view = viewDeviceBox();
        sw = int(view.width * e.Scale);
        sh = int(view.height * e.Scale);
    } else {
        // The scaled size is rounded to whole points before it becomes pixels: 595 points at scale
        // 1.5 are 892.5, so 893, which at 600 dpi is 7441.
        sw = posterPx(std::floor(std::max(double(e.Width) * e.Scale, 0.0) + 0.5), s.PrinterDpiX);
        sh = posterPx(std::floor(std::max(double(e.Height) * e.Scale, 0.0) + 0.5), s.PrinterDpiY);
    }
    const double p = overlapPoints(s);
    const int ox = posterPx(p, s.PrinterDpiX);
    const int oy = posterPx(p, s.PrinterDpiY);
    const int columns = std::max(1, e.TileColumns);
    const int rows = std::max(1, e.TileRows);
    // Neighbours share the overlap, so it comes off once per joint. Two sheets of 3000 with
    // overlap 300 and a page of 4000 leave 1700; printer offsets of 100 on both sides of both
    // sheets leave 1300, so x is 650 without gaps and marks.
    const int ex = s.PaperWidth * columns - sw - ox * (columns - 1);
    const int ey = s.PaperHeight * rows - sh - oy * (rows - 1);
    double x = ex - gapBetweenCellsX(s) - 2 * int(float(s.PrinterDpiX) * s.SheetGapX) -
        2 * s.PrinterOffsetX * columns;
    double y = ey - gapBetweenCellsY(s) - 2 * int(float(s.PrinterDpiY) * s.SheetGapY) -
        2 * s.PrinterOffsetY * rows;
    if (marksOn(s)) {
        x -= 0.2 * s.PrinterDpiX * columns;
        y -= 0.2 * s.PrinterDpiY * rows;
    }
    return {int(x / 2), int(y / 2)};
}

// The clip rectangle of one tile. Settings must be set and the entry in range; neither is checked
// here. Tiles count row by row from FirstTile: with FirstTile 4 and 3 columns, tile 8 is k = 4, so
// column 1, row 1.
PrintRect CPDE_PrinterBasePrinter::posterTileRect(int entry, int tile) const
{
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const int columns = std::max(1, e.TileColumns);
    const int rows = std::max(1, e.TileRows);
    const int k = tile - e.FirstTile;
    const int col = k % columns;
    const int row = k / columns;
    const QPoint origin = PosterOffsets(entry);
    PrintRect r;
    // The page begins on the first column and row only; on later tiles it continues from the
    // neighbour, so they start at the mark band.
    r.left = col > 0 ? bandX(s) : origin.x();
    r.top = row > 0 ? bandY(s) : origin.y();
    r.right = s.PaperWidth - 2 * s.PrinterOffsetX - bandX(s);
    r.bottom = s.PaperHeight - 2 * s.PrinterOffsetY - bandY(s);
    if (s.RangeType != 1)
        return r;
    // A view prints only its own part of the page.
    const ViewBox view = viewDeviceBox();
    const double vw = view.width * e.Scale;
    const double vh = view.height * e.Scale;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (col < columns - 1) {
        r.right = int(r.left + vw);
    } else {
        r.right = s.PaperWidth - origin.x();
        // Centred, the free space right of the view equals that on its left. Otherwise the view
        // starts at the band and all the free space, the sum PosterOffsets would halve, lies at
        // the end and comes off here.
        if (!s.AutoCenter) {
            const double ox = posterPx(overlapPoints(s), s.PrinterDpiX);
            double free = s.PaperWidth * columns - (vw + ox * (columns - 1)) -
                (gapBetweenCellsX(s) + 2 * int(float(s.PrinterDpiX) * s.SheetGapX)) -
                2 * s.PrinterOffsetX * columns;
            if (marksOn(s))
                free -= 0.2 * s.PrinterDpiX * columns;
            r.right = int(r.right - free);
        }
    }
    if (row < rows - 1) {
        r.bottom = int(r.top + vh);
    } else {
        r.bottom = s.PaperHeight - origin.y();
        if (!s.AutoCenter) {
            const double oy = posterPx(overlapPoints(s), s.PrinterDpiY);
            double free = s.PaperHeight * rows - (vh + oy * (rows - 1)) -
                (gapBetweenCellsY(s) + 2 * int(float(s.PrinterDpiY) * s.SheetGapY)) -
                2 * s.PrinterOffsetY * rows;
            if (marksOn(s))
                free -= 0.2 * s.PrinterDpiY * rows;
            r.bottom = int(r.bottom - free);
        }
    }
    return r;
}

// The rectangle of the whole page as seen from one tile. It is moved left and up by the tiles
// before, so most of it can lie outside the paper.
PrintRect CPDE_PrinterBasePrinter::TileSourceRect(int entry, int tile) const
{
    if (!Settings || entry < 0 || entry >= int(Settings->PageEntries.size()))
        return {};
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    const int columns = std::max(1, e.TileColumns);
    const int k = tile - e.FirstTile;
    const int col = k % columns;
    const int row = k / columns;
    const QPoint origin = PosterOffsets(entry);
    double x = origin.x();
    double y = origin.y();
    if (s.RangeType == 1) {
        const ViewBox view = viewDeviceBox();
        // For a view, its corner and not the page's has to fall on the origin.
        x -= view.x * e.Scale;
        y -= view.y * e.Scale;
    }
    const double p = overlapPoints(s);
    // One tile's advance is its printable width without both bands, less the overlap that is
    // printed twice. Paper of 3000 with band 120, offset 100 and overlap 300 advances 2260, so
    // column 2 moves the page 4520 to the left.
    x -= col * (s.PaperWidth - 2 * (bandX(s) + s.PrinterOffsetX) - posterPx(p, s.PrinterDpiX));
    y -= row * (s.PaperHeight - 2 * (bandY(s) + s.PrinterOffsetY) - posterPx(p, s.PrinterDpiY));
    const double pw = posterPx(e.Width, s.PrinterDpiX);
    const double ph = posterPx(e.Height, s.PrinterDpiY);
    return {int(x), int(y), int(x + pw * e.Scale), int(y + ph * e.Scale)};
}

std::vector<std::vector<QPoint>> CPDE_PrinterBasePrinter::TileMarks(int entry, int tile) const
{
    std::vector<std::vector<QPoint>> marks;
    if (!Settings || !Settings->CutMarks || entry < 0 || entry >= int(Settings->PageEntries.size()))
        return marks;
    const PrintSettings& s = *Settings;
    const PrintPageEntry& e = *s.PageEntries[std::size_t(entry)];
    // One pixel short of the band, 119 against 120 at 600 dpi, which keeps the marks outside the
    // page's clip area.
    const int mx = int(std::floor(0.2 * s.PrinterDpiX)) - 1;
    const int my = int(std::floor(0.2 * s.PrinterDpiY)) - 1;
    const int W = s.PaperWidth - 2 * s.PrinterOffsetX;
    const int H = s.PaperHeight - 2 * s.PrinterOffsetY;
    marks.push_back({{0, my}, {mx, my}, {mx, 0}});
    marks.push_back({{W, my}, {W - mx, my}, {W - mx, 0}});
    marks.push_back({{W, H - my}, {W - mx, H - my}, {W - mx, H}});
    marks.push_back({{0, H - my}, {mx, H - my}, {mx, H}});
    const double p = overlapPoints(s);
    const int ox = posterPx(p, s.PrinterDpiX);
    const int oy = posterPx(p, s.PrinterDpiY);
    // Without an overlap there is nothing to join; the corner marks are enough.
    if (ox <= 0 || oy <= 0)
        return marks;
    const int columns = std::max(1, e.TileColumns);
    const int rows = std::max(1, e.TileRows);
    const int k = tile - e.FirstTile;
    const int col = k % columns;
    const int row = k / columns;
    // The joining marks of one edge in (across, along) coordinates: across from the edge,
    // along it. `am` is the margin across, `lm` the margin along, `ov` the overlap.
    auto edge = [&marks](int am, int lm, int ov, int centre, int far, auto toPoint) {
        const int h = lm / 3;
        // a1 is the middle of the overlap and a2 its inner end: a margin of 119 and an overlap of
        // 300 give 269 and 419. Both neighbours draw a1, so the lines meet when the sheets are
        // laid over each other.
        const int a1 = am + ov / 2;
        const int a2 = am + ov;
        const std::vector<std::vector<std::pair<int, int>>> lines = {
            {{a1, 2 * h}, {a1, lm}},
            {{a2, h}, {a2, lm}, {a2 + h, lm}},
            {{am + 1, centre}, {a1 + 1, centre}},
            {{a1 + 1, centre - 2 * h}, {a1 + 1, centre + 2 * h}},
            {{a1, far - 2 * h}, {a1, far - lm}},
            {{a2, far - h}, {a2, far - lm}, {a2 + h, far - lm}},
        };
        for (const auto& line : lines) {
            std::vector<QPoint> points;
            for (const auto& [a, l] : line)
                points.push_back(toPoint(a, l));
            marks.push_back(std::move(points));
        }
    };
    // Only edges with a neighbour get joining marks: of three columns, the first has them on the
    // right, the middle on both sides, the last on the left.
    if (col > 0)
        edge(mx, my, ox, s.PaperHeight / 2, H, [](int a, int l) { return QPoint(a, l); });
    if (col < columns - 1)
        edge(mx, my, ox, s.PaperHeight / 2, H, [W](int a, int l) { return QPoint(W - a, l); });
    // For the horizontal edges the two margins change places and the point functions swap across
    // and along.
    if (row > 0)
        edge(my, mx, oy, s.PaperWidth / 2, W, [](int a, int l) { return QPoint(l, a); });
    if (row < rows - 1)
        edge(my, mx, oy, s.PaperWidth / 2, W, [H](int a, int l) { return QPoint(l, H - a); });
    return marks;
}

// Column, row and entry come in counted from 0 and are printed from 1: column 1, row 0, entry 2
// starts with "(2,1) -3-". Date and time parts aren't padded, so five past nine reads 9:5. The
// factor uses whole divisions: 600 dpi gives 2 * 6 / 3 = 4, and 96 dpi gives 0, raised to 1.
// Without settings only the text is filled in.
TileLabel CPDE_PrinterBasePrinter::TileLabelFor(
    int column, int row, int entry, const QString& documentPath, const QDateTime& when) const
{
    TileLabel label;
    const QString name = documentPath.isEmpty() ? QStringLiteral("Select a file first!")
                                                : QFileInfo(documentPath).fileName();
    const QDate date = when.date();
    const QTime time = when.time();
    label.text = QString::asprintf("(%d,%d) -%d- %s %d-%d-%d %d:%d:%d", column + 1, row + 1,
        entry + 1, name.toUtf8().constData(), date.year(), date.month(), date.day(), time.hour(),
        time.minute(), time.second());
    if (!Settings)
        return label;
    const PrintSettings& s = *Settings;
    const int ox = posterPx(overlapPoints(s), s.PrinterDpiX);
    label.origin = QPoint(int(0.2 * s.PrinterDpiX + ox), int(0.02 * s.PrinterDpiY));
    // The device's font grows with the resolution, at least 1.
    label.factor = std::max(1, 2 * (s.PrinterDpiX / 96) / 3);
    return label;
}

// The entry whose run of tiles holds this number, or -1. A run starts at FirstTile and excludes
// its end: FirstTile 6 with 2 x 3 tiles owns 6 to 11.
int CPDE_PrinterBasePrinter::EntryOfTile(int tile) const
{
    if (!Settings)
        return -1;
    for (int i = 0; i < int(Settings->PageEntries.size()); ++i) {
        const PrintPageEntry& e = *Settings->PageEntries[std::size_t(i)];
        // Entries left out of the job, or without a page, own no tiles, so their numbers must not
        // be matched.
        if (!e.Included || e.PageIndex == -1)
            continue;
        if (tile >= e.FirstTile && tile < e.FirstTile + e.TileColumns * e.TileRows)
            return i;
    }
    return -1;
}
