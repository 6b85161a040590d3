/*
 * Paints a scaled picture of one print sheet and lets the user pick a poster tile on it.
 * RebuildPreview works out the scales and marks the picture stale; the next paint replaces the
 * back buffer and makes new render jobs, timer ticks advance them, and each paint copies the rows
 * they have ready into the buffer. Geometry comes from the attached engine in coordinates relative
 * to PreviewArea, so drawing and mouse code shifts by that area's corner. Settings and Printer
 * stay null until Attach, which is why most entry points test them first. Tile choice and hover
 * live in the shared settings record, with -1 meaning none.
 */
#include "print/print_preview.h"

#include "host/handlers.h"
#include "host/print_mgr.h"
#include "pdfcore/appearance.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/textpage.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>

namespace {

using qx::print::PrintPageEntry;
using qx::print::PrintSettings;

// Copies `rows` rows of a job's pixels onto the back buffer at `at`, in gray with `gray`.
void copyPixels(const qx::pdfcore::Bitmap& from, int rows, QPoint at, bool gray, QImage& to)
{
    // Columns are clipped once here, rows one by one below. With at.x() = -5, x0 is 0 and the
    // source pointer starts 5 pixels into the row, so neither image is accessed outside its width.
    const int x0 = std::max(0, at.x());
    const int x1 = std::min(to.width(), at.x() + from.width());
    for (int y = 0; y < rows; ++y) {
        const int ty = at.y() + y;
        if (ty < 0 || ty >= to.height() || x1 <= x0)
            continue;
        const std::uint8_t* p = from.scanLine(y) + std::size_t(x0 - at.x()) * 4;
        QRgb* q = reinterpret_cast<QRgb*>(to.scanLine(ty)) + x0;
        for (int x = x0; x < x1; ++x, p += 4, ++q) {
            // Premultiplied B, G, R, A over white.
            const int a = 255 - p[3];
            // A premultiplied colour over white is the colour plus 255 minus alpha: black at alpha
            // 128 gives 0 + 127 = 127. The cap stops a channel larger than its alpha from
            // overflowing.
            int r = std::min(255, p[2] + a);
            int g = std::min(255, p[1] + a);
            int b = std::min(255, p[0] + a);
            // The weights add up to 256, so the shift by 8 keeps white at 255 and black at 0.
            if (gray)
                r = g = b = (r * 77 + g * 150 + b * 29) >> 8;
            *q = qRgb(r, g, b);
        }
    }
}

}  // namespace

CPDE_PrinterPreview::CPDE_PrinterPreview(QWidget* parent)
    : MessageWindowOf<QWidget>(parent)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, TextColour);
    setPalette(colours);
    setAutoFillBackground(false);
    watchParent();
}

CPDE_PrinterPreview::~CPDE_PrinterPreview()
{
    while (!RenderJobs.empty())
        RenderJobs.pop_back();
}

// The parent is looked up again because the control may have been moved to another one since
// construction. Mouse tracking delivers moves without a pressed button, which the hover tile
// depends on.
void CPDE_PrinterPreview::Attach(
    qx::print::PrintSettings* settings, CPDE_PrinterBasePrinter* dialog)
{
    Settings = settings;
    Printer = dialog;
    setMouseTracking(true);
    watchParent();
}

// The scales must be ready before the paint, since StartRendering places the pages with them.
// Setting NeedsRender also makes a timer tick that comes before the paint stop the timer instead
// of advancing outdated jobs.
void CPDE_PrinterPreview::RebuildPreview()
{
    ComputePreviewScales();
    if (Printer)
        Printer->ComputeScales();
    NeedsRender = 1;
    update();
}

void CPDE_PrinterPreview::ComputeTileGrid(qx::print::PrintPageEntry& entry)
{
    if (Printer)
        Printer->ComputeTileGrid(entry);
}

// The selection is turned into a reading-order number with the grid it was made in, then split by
// the current grid. Tile (1,1) of a grid 3 across is number 1 + 1*3 = 4; in a grid 2 across and 3
// down it becomes (0,2). In a 2 by 2 grid number 4 no longer exists, so the last tile (1,1) is
// taken.
void CPDE_PrinterPreview::NormaliseSelectedTile()
{
    if (!Settings)
        return;
    PrintSettings& s = *Settings;
    if (s.SelectedTileColumn == -1 && s.SelectedTileRow == -1)
        return;
    // A recorded grid of 0 by 0 means none has been stored yet; the current grid then stands in
    // and the selection keeps its place.
    if (s.SelectionGridColumns == 0 && s.SelectionGridRows == 0) {
        s.SelectionGridColumns = s.TilesAcross;
        s.SelectionGridRows = s.TilesDown;
    }
    const int across = std::max(1, s.TilesAcross);
    const int down = std::max(1, s.TilesDown);
    const int n = s.SelectedTileColumn + s.SelectedTileRow * s.SelectionGridColumns;
    if (n + 1 > across * down) {
        s.SelectedTileColumn = across - 1;
        s.SelectedTileRow = down - 1;
    } else {
        s.SelectedTileColumn = n % across;
        s.SelectedTileRow = n / across;
    }
    // The new grid is stored with the new position. Otherwise the next call would number the tile
    // with the wrong column count.
    s.SelectionGridColumns = s.TilesAcross;
    s.SelectionGridRows = s.TilesDown;
}

void CPDE_PrinterPreview::SetSheetSize(double width, double height)
{
    m_sheetWidth = width;
    m_sheetHeight = height;
}

// True when the first entry's page is at least as wide as it is tall while the sheet is not wider
// than tall. A page of 842 by 595 points at 96 dpi measures 1122 by 793 pixels, so on a sheet of
// 210 by 297 the view is turned. Only the first entry decides, and only for RangeType 1 with
// AutoRotate on.
bool CPDE_PrinterPreview::ViewTurned() const
{
    if (!Settings || !Printer)
        return false;
    const PrintSettings& s = *Settings;
    if (!s.AutoRotate || s.RangeType != 1 || m_selectedGraphic || s.PageEntries.empty())
        return false;
    const PrintPageEntry& e = *s.PageEntries.front();
    if (e.PageIndex == -1)
        return false;
    const int sx = s.ScreenDpiX > 0 ? s.ScreenDpiX : 96;
    const int sy = s.ScreenDpiY > 0 ? s.ScreenDpiY : 96;
    if (int(float(sx) * e.Width / 72.0f) < int(float(sy) * e.Height / 72.0f))
        return false;
    double sheetW = m_sheetWidth;
    double sheetH = m_sheetHeight;
    // Until SetSheetSize has supplied a size, the paper's device pixels divided by the printer's
    // resolution serve instead. The units may differ, but only the proportion of the two sides
    // matters.
    if (sheetW <= 0 || sheetH <= 0) {
        sheetW = s.PaperWidth / double(std::max(1, s.PrinterDpiX));
        sheetH = s.PaperHeight / double(std::max(1, s.PrinterDpiY));
    }
    return sheetW <= sheetH;
}

// The turned view keeps the control's full width and takes the height from the swapped sheet
// sides, centred vertically. For a control of 300 by 424 and a sheet of 210 by 297 the height is
// 300 * 210 / 297 = 212 and the top is (424 - 212) / 2 = 106.
QRect CPDE_PrinterPreview::PreviewArea() const
{
    QRect area = rect();
    if (!ViewTurned())
        return area;
    double sheetW = m_sheetWidth;
    double sheetH = m_sheetHeight;
    if (sheetW <= 0 || sheetH <= 0) {
        sheetW = Settings->PaperWidth / double(std::max(1, Settings->PrinterDpiX));
        sheetH = Settings->PaperHeight / double(std::max(1, Settings->PrinterDpiY));
    }
    const int height = sheetH > 0 ? int(area.width() * sheetW / sheetH) : area.height();
    return QRect(0, (area.height() - height) / 2, area.width(), height);
}

// Returns 0 for an index outside the entries. The size test on m_viewScales covers entries added
// since ComputePreviewScales last ran; those fall back to SecondFactor.
double CPDE_PrinterPreview::EntryPreviewScale(int entry) const
{
    if (!Settings || entry < 0 || entry >= int(Settings->PageEntries.size()))
        return 0;
    if (ViewTurned() && entry < int(m_viewScales.size()))
        return m_viewScales[std::size_t(entry)];
    return Settings->PageEntries[std::size_t(entry)]->SecondFactor;
}

void CPDE_PrinterPreview::ComputePreviewScales()
{
    if (!Settings || !Printer)
        return;
    PrintSettings& s = *Settings;
    // One slot per entry, including skipped ones, so that the entry index can be used directly.
    // Skipped entries keep 0.
    m_viewScales.assign(s.PageEntries.size(), 0.0);
    const bool turned = ViewTurned();
    const QSize whole = size();
    const QSize narrowed = PreviewArea().size();
    for (int i = 0; i < int(s.PageEntries.size()); ++i) {
        PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        if (!e.OnPreviewSheet || e.PageIndex == -1)
            continue;
        // SecondFactor is measured against the whole control even when the view is turned; the
        // scale for the narrowed area goes to m_viewScales, leaving the shared record independent
        // of the turning.
        e.SecondFactor = Printer->PreviewEntryScale(i, whole, false);
        const int mode = s.EffectiveZoomMode;
        double view = 0;
        if (s.RangeType == 1 && (mode == 0 || mode == 1 || mode == 2 || mode == 4)) {
            if (turned)
                view = Printer->PreviewEntryScale(i, narrowed, true);
            else if (mode == 1 || mode == 2)
                view = e.SecondFactor;
        }
        m_viewScales[std::size_t(i)] = view;
    }
}

// The result is relative to the preview area's corner, not to the control's. In poster mode this
// can rewrite the selected tile through NormaliseSelectedTile, so the method is not const.
PrintRect CPDE_PrinterPreview::EntryRect(int entry)
{
    if (!Settings || !Printer)
        return {};
    PrintSettings& s = *Settings;
    const QSize area = PreviewArea().size();
    const bool poster = s.ZoomMode == 5;
    // With one tile enlarged, the rectangle is that of the whole page placed so that the chosen
    // tile shows, and it may reach far beyond the area. No selection (-1) is treated as the first
    // column or row.
    if (poster && TileZoomed)
        return Printer->PreviewTileSourceRect(entry, std::max(0, s.SelectedTileColumn),
            std::max(0, s.SelectedTileRow), area, EntryPreviewScale(entry));
    if (poster && s.TilesAcross * s.TilesDown > 1)
        NormaliseSelectedTile();
    return Printer->PreviewEntryRect(entry, area, EntryPreviewScale(entry));
}

QRect CPDE_PrinterPreview::TileRect(int column, int row) const
{
    const QRect area = PreviewArea();
    if (!Printer)
        return {};
    const PrintRect r = Printer->PreviewTileRect(column, row, area.size());
    // QRect built from two points includes the second one, while PrintRect's right and bottom are
    // exclusive. Left 0 and right 100 must give columns 0 to 99.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))
        .translated(area.topLeft());
}

QPoint CPDE_PrinterPreview::TileAt(QPoint point) const
{
    const QRect area = PreviewArea();
    if (!Printer)
        return {-1, -1};
    return Printer->PreviewTileAt(point - area.topLeft(), area.size());
}

bool CPDE_PrinterPreview::dynamicXfa() const
{
    return Printer && Printer->Processor && Printer->Processor->IsDynamicXFA();
}

// ---- rendering ------------------------------------------------------------------------------

void CPDE_PrinterPreview::StartRendering()
{
    // The old jobs go before any test can return, so a lost document leaves no stale images
    // behind.
    while (!RenderJobs.empty())
        RenderJobs.pop_back();
    if (!Settings || !Printer || !Printer->Processor || !Printer->Processor->GetDocument())
        return;
    const PrintSettings& s = *Settings;
    const bool turned = ViewTurned();
    for (int i = 0; i < int(s.PageEntries.size()); ++i) {
        const PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
        if (!e.OnPreviewSheet || e.PageIndex == -1)
            continue;
        const PrintRect rect = EntryRect(i);
        if (!dynamicXfa() && Printer->Provider)
            stampEntryPage(i, e.PageIndex, rect);
        // The turned view draws the page unrotated, because PreviewArea already has the turned
        // sheet's proportions. A page the processor cannot supply gets no job.
        if (Printer->Processor->GetPage(e.PageIndex))
            RenderJobs.push_back(CreateRenderJob(i, e.PageIndex, rect, turned ? 0 : e.Rotation));
        // Without Arrange only the first entry found on the sheet is drawn; the border loop in
        // paintEvent stops in the same way.
        if (!s.Arrange)
            break;
    }
}

void CPDE_PrinterPreview::stampEntryPage(int entry, int page, const PrintRect& rect)
{
    (void)entry;
    (void)page;
    (void)rect;
}

std::unique_ptr<PageRenderJob> CPDE_PrinterPreview::CreateRenderJob(
    int entry, int page, const PrintRect& rect, int rotation)
{
    auto job = std::make_unique<PageRenderJob>();
    job->Entry = entry;
    job->PageIndex = page;
    const PrintSettings& s = *Settings;
    // The options are a member reused by each job, so they are reset first; a gray setting from an
    // earlier render would otherwise remain.
    RenderOptions = qx::pdfcore::RenderOptions();
    RenderOptions.flags = qx::pdfcore::RenderPrintUsage;
    if (s.Gray) {
        RenderOptions.colorMode = qx::pdfcore::ColorMode::Gray;
        RenderOptions.foreground = 0x000000;
        RenderOptions.paper = 0xffffff;
    }
    const QSize area = PreviewArea().size();
    qx::pdfcore::IntRect visible {1, 1, area.width() - 1, area.height() - 1};
    if (s.ZoomMode == 5 && TileZoomed)
        visible = {1, 1, area.width(), area.height()};
    // The turned view has its own limits: the full remaining width and a height in the swapped
    // sheet proportion, starting at 0 instead of 1.
    if (ViewTurned() && m_sheetHeight > 0) {
        const int d = visible.width();
        visible = {0, 0, d, int(d / m_sheetHeight * m_sheetWidth)};
    }
    const qx::pdfcore::IntRect inside =
        visible.intersected({rect.left, rect.top, rect.right, rect.bottom});
    // A page wholly outside the visible part yields a finished job with a null bitmap, so callers
    // get a job object in every case.
    if (inside.isEmpty()) {
        job->Finished = true;
        return job;
    }
    const qx::pdfcore::Document& doc = *Printer->Processor->GetDocument();
    try {
        // Page space is mapped to the rectangle first, then shifted so that the visible part's
        // corner becomes bitmap pixel (0,0). With rect.left = -50 and inside.x0 = 1, the page's
        // left edge lands at x = -51, outside the bitmap.
        job->PageMatrix = qx::pdfcore::Matrix::concat(
            CPDE_PrinterBasePrinter::PageToRect(doc, page, rect, rotation),
            qx::pdfcore::Matrix::translate(-float(inside.x0), -float(inside.y0)));
    } catch (const qx::pdfcore::PdfError&) {
        job->Finished = true;
        return job;
    }
    // The bitmap covers only the visible part, so an enlarged tile does not need memory for the
    // whole magnified page.
    job->Bitmap = qx::pdfcore::Bitmap(inside.width(), inside.height());
    if (job->Bitmap.isNull()) {
        job->Finished = true;
        return job;
    }
    job->Bitmap.fill(0xffffffff);
    job->Position = QPoint(inside.x0, inside.y0);
    // For a PrintWhat outside 0 to 2 the page content is skipped; finishJob puts the annotations
    // on the white bitmap.
    if (s.PrintWhat < 0 || s.PrintWhat > 2) {
        finishJob(*job);
        return job;
    }
    RenderOptions.matrix = job->PageMatrix;
    RenderOptions.clip = qx::pdfcore::IntRect {0, 0, inside.width(), inside.height()};
    const PrintPageCacheEntry* cached = Printer->Processor->GetPage(page);
    try {
        // The renderer writes straight into the job's pixels, so the bitmap must not be replaced
        // while it lives. PageRenderJob declares Renderer after Bitmap and so destroys it first.
        job->Renderer = std::make_unique<qx::pdfcore::RenderJob>(doc, page, RenderOptions,
            cached ? cached->Drawing : qx::pdfcore::PageDrawing(),
            qx::pdfcore::RenderTarget {job->Bitmap.data(), job->Bitmap.stride()});
    } catch (const std::exception&) {
        // Without a renderer the job ends at once with the page's annotations.
    }
    // The first slice runs at once, so the paint that created the job may already have rows to
    // show.
    continueJob(*job);
    return job;
}

// Adds what lies on top of the page content: annotation appearances, then whatever the print event
// handlers paint. It must run once per job, after the render has ended, or these layers would be
// drawn twice or under the content. Finished is set before the early returns, because renderAtOnce
// loops until it is true.
void CPDE_PrinterPreview::finishJob(PageRenderJob& job)
{
    job.Finished = true;
    if (job.Bitmap.isNull() || !Printer || !Printer->Processor ||
        !Printer->Processor->GetDocument())
        return;
    const qx::pdfcore::Document& doc = *Printer->Processor->GetDocument();
    const qx::pdfcore::PixelTarget target {
        job.Bitmap.data(), job.Bitmap.width(), job.Bitmap.height(), job.Bitmap.stride()};
    const qx::pdfcore::IntRect all {0, 0, job.Bitmap.width(), job.Bitmap.height()};
    try {
        for (const auto& [form, formToPage] : Printer->PrintedAppearances(doc, job.PageIndex)) {
            try {
                // A form's coordinates go to page space and from there to the bitmap. The inner
                // try lets the remaining appearances be drawn after one fails.
                qx::pdfcore::drawAppearance(doc, form,
                    qx::pdfcore::Matrix::concat(formToPage, job.PageMatrix), target, all);
            } catch (const qx::pdfcore::PdfError&) {
                // A broken appearance is left out.
            }
        }
    } catch (const qx::pdfcore::PdfError&) {
        // A page whose annotations cannot be read shows its content only.
    }
    if (!Printer->Provider)
        return;
    const std::vector<IReader_PrintEventHandler*> handlers = qx::print::PrintEventHandlers();
    if (handlers.empty())
        return;
    IReader_DocumentWrapper* wrapper = Printer->Provider->CreateDocumentWrapper();
    qx::pdfcore::Document* facade = wrapper ? wrapper->GetPDFDocument() : nullptr;
    // This image wraps the job's own pixels without copying them, so the handlers paint directly
    // into the bitmap.
    QImage image(job.Bitmap.data(), job.Bitmap.width(), job.Bitmap.height(), job.Bitmap.stride(),
        QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the wrapper is released, since handlers may have
        // been given the wrapper's document.
        QPainter painter(&image);
        const qx::pdfcore::Matrix& m = job.PageMatrix;
        const float matrix[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        for (IReader_PrintEventHandler* handler : handlers)
            handler->OnPageRendered(facade ? facade : Printer->Processor->GetDocument(), matrix,
                job.PageIndex, &painter);
    }
    if (wrapper)
        wrapper->Release();
}

void CPDE_PrinterPreview::OnRenderTimer()
{
    // A stale picture or an empty job list ends the timer; the next paint with NeedsRender set
    // starts it again.
    if (NeedsRender || RenderJobs.empty()) {
        killWindowTimer(kRenderTimer);
        return;
    }
    // Going backwards keeps the indexes still to be visited valid when a job is erased. A job that
    // finishes in this tick stays until the next one, so the repaint below can still copy its last
    // rows.
    for (int i = int(RenderJobs.size()) - 1; i >= 0; --i) {
        PageRenderJob& job = *RenderJobs[std::size_t(i)];
        if (job.Finished || !job.Renderer) {
            RenderJobs.erase(RenderJobs.begin() + i);
            continue;
        }
        continueJob(job);
    }
    // An immediate repaint is used because a merely queued one could come after the next tick had
    // erased the finished jobs.
    repaint();
}

// The loop ends because a job whose render fails, or that has no renderer, is finished by
// continueJob.
void CPDE_PrinterPreview::renderAtOnce()
{
    // No timer runs for these documents: their pages' own content is drawn whole.
    for (const auto& job : RenderJobs)
        while (!job->Finished)
            continueJob(*job);
}

// The status starts as Failed, so a missing renderer, an exception and a normal end all lead to
// finishJob. Rows drawn before a failure are kept and still get their annotations.
void CPDE_PrinterPreview::continueJob(PageRenderJob& job)
{
    qx::pdfcore::RenderStatus status = qx::pdfcore::RenderStatus::Failed;
    try {
        if (job.Renderer)
            status = job.Renderer->continueRendering(kRenderSliceMs);
    } catch (const std::exception&) {
        status = qx::pdfcore::RenderStatus::Failed;
    }
    if (status != qx::pdfcore::RenderStatus::ToBeContinued)
        finishJob(job);
}

qx::platform::LResult CPDE_PrinterPreview::onMessage(
    qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l)
{
    if (msg == qx::platform::WM_TIMER && w == kRenderTimer) {
        OnRenderTimer();
        return 0;
    }
    return MessageTarget::onMessage(msg, w, l);
}

void CPDE_PrinterPreview::composeJobs()
{
    const bool gray = Settings && Settings->Gray;
    for (const auto& job : RenderJobs) {
        if (job->Bitmap.isNull())
            break;
        // An unfinished job shows only the rows its renderer reports ready, a finished one its
        // full height.
        const int rows = job->Finished ? job->Bitmap.height()
            : job->Renderer            ? job->Renderer->rowsReady()
                                       : 0;
        // Gray is applied again while copying because finishJob draws appearances and handler
        // output without RenderOptions, possibly in colour.
        copyPixels(
            job->Bitmap, std::min(rows, job->Bitmap.height()), job->Position, gray, BackBuffer);
    }
}

// ---- painting -------------------------------------------------------------------------------

void CPDE_PrinterPreview::paintEvent(QPaintEvent* event)
{
    (void)event;
    const QRect area = PreviewArea();
    if (!Settings || !Printer || area.isEmpty())
        return;
    const PrintSettings& s = *Settings;
    QPainter painter(this);
    if (s.RangeType == 1)
        painter.fillRect(area, Qt::white);
    // NeedsRender is cleared only after a buffer of the current area's size exists. Later paints
    // reuse that buffer, and rows of jobs already erased survive only there.
    if (NeedsRender) {
        BackBuffer = QImage(area.size(), QImage::Format_RGB32);
        BackBuffer.fill(Qt::white);
        NeedsRender = 0;
        StartRendering();
        if (!dynamicXfa())
            setWindowTimer(kRenderTimer, 0);
        else
            renderAtOnce();
    }
    composeJobs();
    QRect clip(1, 1, area.width(), area.height());
    if (s.RangeType == 1 && !s.PageEntries.empty()) {
        const PrintRect page = EntryRect(0);
        // The two extra pixels leave room for the border, whose right and bottom lines fall just
        // outside the page.
        clip = QRect(page.left, page.top, page.width() + 2, page.height() + 2).intersected(clip);
    }
    painter.setClipRect(clip.translated(area.topLeft()));
    painter.drawImage(area.topLeft(), BackBuffer);
    if (s.PrintBorder) {
        painter.setPen(QPen(Qt::black, 0));
        for (int i = 0; i < int(s.PageEntries.size()); ++i) {
            const PrintPageEntry& e = *s.PageEntries[std::size_t(i)];
            if (!e.OnPreviewSheet || e.PageIndex == -1)
                continue;
            PrintRect r = EntryRect(i);
            // An edge on or beyond the area's limit is moved inwards by one pixel. With an area
            // 300 wide, right = 300 becomes 299, and drawRect then puts the line in column 299,
            // the last visible one.
            r.left += r.left <= 0 ? 1 : 0;
            r.top += r.top <= 0 ? 1 : 0;
            r.right -= r.right >= area.width() ? 1 : 0;
            r.bottom -= r.bottom >= area.height() ? 1 : 0;
            painter.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))
                                 .translated(area.topLeft()));
            if (!s.Arrange)
                break;
        }
    }
    if (s.ZoomMode == 5 && !TileZoomed && s.TilesAcross * s.TilesDown > 1)
        drawTileGrid(painter);
}

void CPDE_PrinterPreview::drawTileGrid(QPainter& painter)
{
    const PrintSettings& s = *Settings;
    const QRect area = PreviewArea();
    const bool chosen = s.SelectedTileColumn >= 0 && s.SelectedTileRow >= 0;
    const bool hover = s.HoverTileColumn >= 0 && s.HoverTileRow >= 0;
    // The chosen and hovered tiles are cut out of the clip so that the dotted grid does not run
    // over them; clipping is switched off before their outlines are drawn.
    QRegion clip(rect().adjusted(0, 0, 1, 1));
    if (chosen)
        clip -= TileRect(s.SelectedTileColumn, s.SelectedTileRow);
    if (hover)
        clip -= TileRect(s.HoverTileColumn, s.HoverTileRow);
    QPen dotted(QColor(150, 150, 150), 0);
    dotted.setDashPattern({1, 1});
    painter.setClipRegion(clip);
    painter.setPen(dotted);
    // Only inner lines are drawn, hence the start at 1: a grid of 3 by 2 gets two vertical lines
    // and one horizontal.
    for (int i = 1; i < s.TilesAcross; ++i) {
        const int x = area.left() + Printer->PreviewTileRect(i, 0, area.size()).left;
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    for (int j = 1; j < s.TilesDown; ++j) {
        const int y = area.top() + Printer->PreviewTileRect(0, j, area.size()).top;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    painter.setClipping(false);
    // Draws a dotted line along the tile's outermost pixels and a solid one just outside it. The
    // hovered tile comes second, so its colour wins when both are the same tile.
    auto outline = [&](int column, int row, const QColor& colour) {
        const QRect tile = TileRect(column, row);
        painter.setPen(dotted);
        painter.drawRect(tile.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(colour, 0));
        painter.drawRect(tile.adjusted(-1, -1, 0, 0));
    };
    if (chosen)
        outline(s.SelectedTileColumn, s.SelectedTileRow, QColor(96, 96, 96));
    if (hover)
        outline(s.HoverTileColumn, s.HoverTileRow, QColor(128, 128, 128));
}

// The outer edge lies 3 pixels from the preview area and the frame is 2 thick, which leaves a gap
// of one pixel.
QRect CPDE_PrinterPreview::SheetFrameRect() const
{
    return PreviewArea().translated(pos()).adjusted(-3, -3, 3, 3);
}

// May be called repeatedly: an unchanged parent returns early, and a changed one first loses the
// filter, so only the current parent is watched.
void CPDE_PrinterPreview::watchParent()
{
    QWidget* parent = parentWidget();
    if (parent == m_watchedParent)
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parent;
    if (parent)
        parent->installEventFilter(this);
}

// Calling event() on the parent directly does not pass through its event filters, so this does not
// recurse. The cast is needed because event() is protected in QWidget but public in QObject.
// Returning true keeps the parent from painting a second time over the frame.
bool CPDE_PrinterPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watchedParent || event->type() != QEvent::Paint || !isVisible())
        return MessageWindowOf<QWidget>::eventFilter(watched, event);
    // The sheet's frame lies just outside the control, on the parent: drawn after the parent's
    // own painting.
    static_cast<QObject*>(m_watchedParent)->event(event);
    QPainter painter(m_watchedParent);
    const QRect outer = SheetFrameRect();
    QRegion frame(outer);
    frame -= outer.adjusted(2, 2, -2, -2);
    painter.setClipRegion(frame);
    painter.fillRect(outer, QColor(102, 102, 102));
    // Remembered so that a move or resize can also erase the frame at its old place.
    m_frameShown = outer;
    return true;
}

void CPDE_PrinterPreview::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_watchedParent)
        m_watchedParent->update(m_frameShown.united(SheetFrameRect()));
}

void CPDE_PrinterPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_watchedParent)
        m_watchedParent->update(m_frameShown.united(SheetFrameRect()));
}

// ---- the mouse on the poster grid -----------------------------------------------------------

bool CPDE_PrinterPreview::posterMouse() const
{
    // A grid of a single tile offers nothing to choose, so the mouse handlers ignore it.
    return Settings && Printer && Settings->ZoomMode == 5 &&
        Settings->TilesAcross * Settings->TilesDown > 1;
}

// Either position may be (-1,-1) and is then left out. The margin of 2 pixels covers the solid
// outline, which lies one pixel outside the tile.
void CPDE_PrinterPreview::invalidateTiles(QPoint before, QPoint after)
{
    QRect dirty;
    if (before.x() >= 0 && before.y() >= 0)
        dirty |= TileRect(before.x(), before.y()).adjusted(-2, -2, 2, 2);
    if (after.x() >= 0 && after.y() >= 0)
        dirty |= TileRect(after.x(), after.y()).adjusted(-2, -2, 2, 2);
    update(dirty);
}

void CPDE_PrinterPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!posterMouse() || TileZoomed)
        return;
    PrintSettings& s = *Settings;
    TrackingLeave = 1;
    const QPoint tile = TileAt(event->position().toPoint());
    const QPoint before(s.HoverTileColumn, s.HoverTileRow);
    // Moves within one tile cause no repaint. When the tile does change, only the two affected
    // areas are redrawn, from the existing back buffer.
    if (tile == before)
        return;
    s.HoverTileColumn = tile.x();
    s.HoverTileRow = tile.y();
    invalidateTiles(before, tile);
}

void CPDE_PrinterPreview::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!Settings || Settings->ZoomMode != 5)
        return;
    TrackingLeave = 0;
    if (TileZoomed)
        return;
    Settings->HoverTileColumn = -1;
    Settings->HoverTileRow = -1;
    update();
}

void CPDE_PrinterPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !posterMouse() || TileZoomed)
        return;
    PrintSettings& s = *Settings;
    const QPoint tile = TileAt(event->position().toPoint());
    const QPoint before(s.SelectedTileColumn, s.SelectedTileRow);
    if (tile != before) {
        s.SelectedTileColumn = tile.x();
        s.SelectedTileRow = tile.y();
        invalidateTiles(before, tile);
    }
    // The first choice also records the grid it was made in, which NormaliseSelectedTile needs to
    // convert it later.
    if (s.SelectionGridColumns == 0 && s.SelectionGridRows == 0) {
        s.SelectionGridColumns = s.TilesAcross;
        s.SelectionGridRows = s.TilesDown;
    }
}

// A double click enlarges the tile under the pointer and makes it the selection; the next one
// returns to the grid and leaves the selection alone. The pages are not rendered again here, which
// is left to the receiver of the signal.
void CPDE_PrinterPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !posterMouse())
        return;
    if (TileZoomed) {
        TileZoomed = 0;
    } else {
        TileZoomed = 1;
        const QPoint tile = TileAt(event->position().toPoint());
        Settings->SelectedTileColumn = tile.x();
        Settings->SelectedTileRow = tile.y();
    }
    emit PreviewRefreshRequested();
}
