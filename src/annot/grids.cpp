/*
 * Works out where the lines of a layout grid fall on a page view, paints them, and maps device
 * points lying on a line back to exact page positions. Drawing, line listing and snapping share
 * the cached record from CurrentRecord, so what is painted and what is snapped to come from the
 * same numbers. Positions are computed in grid coordinates, which are page points turned as
 * displayed, and turned back before the page view converts them to pixels. Painting through
 * OnEndDraw follows the enabled state by registering and unregistering for document events, while
 * snapping has a switch of its own.
 */
#include "annot/grids.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QString kSection = QStringLiteral("Grid");

// A point in page units after the display rotation: x grows to the right and y upwards as the page
// is seen.
struct GridPoint {
    double x;
    double y;
};

GridPoint toGrid(int rotation, double x, double y)
{
    const auto [gx, gy] = TurnPagePoint(rotation, x, y);
    return {gx, gy};
}

// The inverse of toGrid, so the two must change together. At 90 degrees toGrid turns (10, 20) into
// (20, -10), and this gives (10, 20) back.
GridPoint fromGrid(int rotation, double x, double y)
{
    switch (rotation) {
    case 90:
        return {-y, x};
    case 180:
        return {-x, -y};
    case 270:
        return {y, -x};
    default:
        return {x, y};
    }
}

// The distance of the first line from the page edge, within one cell.
double edgeOffset(double edge, double cell)
{
    // Lines repeat every cell, so whole cells drop out: an edge of 100 with a cell of 72 leaves
    // 28. Truncation keeps the sign, so -100 leaves -28.
    return edge - std::trunc(edge / cell) * cell;
}

}  // namespace

CPDE_AnnotGrids::CPDE_AnnotGrids(IPDE_App* app)
    : m_app(app)
{
    IReader_RegistryManager* settings = app ? app->GetRegistryManager() : nullptr;
    if (settings) {
        m_enabled = settings->GetProfileInt(kSection, QStringLiteral("Enabled"), 0) ? 1 : 0;
        m_snapEnabled = settings->GetProfileInt(kSection, QStringLiteral("SnapEnabled"), 0) ? 1 : 0;
    }
    LoadSettings();
    // A grid that starts disabled is left unregistered; SetEnabled registers it when it is
    // switched on.
    if (m_enabled && app) {
        app->RegisterDocEventHandler(this);
        m_registered = true;
    }
}

CPDE_AnnotGrids::~CPDE_AnnotGrids()
{
    if (m_registered && m_app)
        m_app->UnregisterDocEventHandler(this);
}

// Without a registry manager the defaults apply. The two switches are not reread and nothing is
// repainted here. The cache goes because its lines were computed from the old cell size, so
// references from CurrentRecord do not survive this call.
void CPDE_AnnotGrids::LoadSettings()
{
    m_cache.clear();
    IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr;
    const auto read = [&](const char* name, int def) {
        return settings ? settings->GetProfileInt(kSection, QString::fromLatin1(name), def) : def;
    };
    // A stored 720000 becomes 72 points. The minimum cell of 2 points and a subdivision count of
    // at least 1 keep the line step finite and above zero, which the open-ended loops in
    // CurrentRecord need to finish.
    m_width = std::max(2.0f, float(read("Width", 720000)) / 10000.0f);
    m_height = std::max(2.0f, float(read("Height", 720000)) / 10000.0f);
    m_leftEdge = float(read("LeftEdge", 0)) / 10000.0f;
    m_topEdge = float(read("TopEdge", 0)) / 10000.0f;
    m_subdivisions = std::clamp(read("Subdiv", 3), 1, 10000);
    m_lineColor = COLORREF(read("LineColor", 16744319));
}

void CPDE_AnnotGrids::SetEnabled(BOOL enabled)
{
    enabled = enabled ? 1 : 0;
    // An unchanged state stops here, so nothing is registered twice, repainted or written. Both
    // values must be 0 or 1 for this comparison.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_app) {
        if (enabled && !m_registered)
            m_app->RegisterDocEventHandler(this);
        else if (!enabled && m_registered)
            m_app->UnregisterDocEventHandler(this);
        m_registered = enabled != 0;
    }
    repaintActiveDocument();
    if (IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr)
        settings->WriteProfileInt(kSection, QStringLiteral("Enabled"), enabled);
}

void CPDE_AnnotGrids::SetSnapEnabled(BOOL enabled)
{
    m_snapEnabled = enabled ? 1 : 0;
    if (IReader_RegistryManager* settings = m_app ? m_app->GetRegistryManager() : nullptr)
        settings->WriteProfileInt(kSection, QStringLiteral("SnapEnabled"), m_snapEnabled);
}

void CPDE_AnnotGrids::repaintActiveDocument()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    for (int v = 0; v < doc->CountDocViews(); ++v) {
        IPDE_DocView* view = doc->GetDocView(v);
        for (int i = 0; view && i < view->CountVisiblePageViews(); ++i)
            if (IPDE_PageView* pv = view->GetVisiblePageView(i); pv && pv->GetWindow())
                pv->GetWindow()->update();
    }
}

// The page's own rotation plus the view's, which is counted in quarter turns. A page at 270 in a
// view turned once gives 360, hence 0.
int CPDE_AnnotGrids::rotationOf(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    int rotation = 0;
    // If the page rotation cannot be read, it counts as 0 and the view's rotation still applies.
    if (doc && doc->GetPDFDocument()) {
        try {
            rotation = qx::pdfcore::pageRotation(*doc->GetPDFDocument(), page->GetPageIndex());
        } catch (const qx::pdfcore::PdfError&) {}
    }
    IPDE_DocView* view = pageView->GetDocView();
    rotation += 90 * (view ? view->GetRotation() : 0);
    // The second modulo brings negative sums into range: -90 becomes 270, the form the rotation
    // switches test for.
    return ((rotation % 360) + 360) % 360;
}

// The cell in whole device pixels at the current zoom, measured as the distance between two
// converted page points.
int CPDE_AnnotGrids::GetCellSize(IPDE_PageView* pageView, int* dx, int* dy)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    pageView->PagePointToDevice(0, 0, &x0, &y0);
    pageView->PagePointToDevice(m_width, m_height, &x1, &y1);
    *dx = std::abs(x1 - x0);
    *dy = std::abs(y1 - y0);
    return 1;
}

// The returned reference points into the cache. It holds until the record is rebuilt, pushed out
// by newer page views or cleared by LoadSettings, so use it at once and do not store it.
const CPDE_AnnotGrids::LineCache& CPDE_AnnotGrids::CurrentRecord(IPDE_PageView* pageView)
{
    qx::pdfcore::IntRect d;
    pageView->GetPageRect(d);
    LineCache* record = nullptr;
    // Searched from the newest end.
    for (auto it = m_cache.rbegin(); it != m_cache.rend(); ++it)
        if ((*it)->pageView == pageView) {
            record = it->get();
            break;
        }
    // Scrolling or zooming that changes the page box misses here. The old record is then refilled
    // in place and keeps its position in the list.
    if (record && record->pageRect == d)
        return *record;
    if (!record) {
        m_cache.push_back(std::make_unique<LineCache>());
        record = m_cache.back().get();
        record->pageView = pageView;
        // The new record sits at the back, so dropping the front one cannot invalidate it.
        if (int(m_cache.size()) > kMaxCacheRecords)
            m_cache.pop_front();
    }
    *record = LineCache {pageView, d, {}, {}, {}, {}, {}, {}, {}, {}};

    const int rotation = rotationOf(pageView);
    double gl = 0, gr = 0, gb = 0, gt = 0;
    bool first = true;
    // The four corners are turned into grid coordinates and their extremes taken, because after a
    // rotation it is not known beforehand which corner holds the smallest or largest value.
    for (const auto& [cx, cy] :
        {std::pair {d.x0, d.y0}, {d.x1, d.y0}, {d.x0, d.y1}, {d.x1, d.y1}}) {
        float px = 0, py = 0;
        pageView->DevicePointToPage(cx, cy, &px, &py);
        const GridPoint g = toGrid(rotation, px, py);
        gl = first ? g.x : std::min(gl, g.x);
        gr = first ? g.x : std::max(gr, g.x);
        gb = first ? g.y : std::min(gb, g.y);
        gt = first ? g.y : std::max(gt, g.y);
        first = false;
    }
    const auto deviceOf = [&](double gx, double gy) {
        const GridPoint p = fromGrid(rotation, gx, gy);
        int x = 0, y = 0;
        pageView->PagePointToDevice(float(p.x), float(p.y), &x, &y);
        return std::pair {x, y};
    };
    // Each line is the start plus k steps: adding a float step stops advancing once the
    // step falls below the coordinates' precision.
    const double stepX = double(m_width) / m_subdivisions;
    // Starts up to two cells left of the page, on a major line. With gl 0, a cell of 72 and an
    // offset of 28 the start is -44, so the next major line falls at 28 as the edge setting asks.
    const double startX = gl - (m_width - edgeOffset(m_leftEdge, m_width));
    for (long long k = 0;; ++k) {
        const double x = startX + double(k) * stepX;
        if (x > gr)
            break;
        const int dx = deviceOf(x, 0).first;
        // Steps before the page edge are skipped but still counted, because k decides which lines
        // are major.
        if (dx < d.x0 || dx > d.x1)
            continue;
        // With 3 subdivisions k = 0, 3, 6 are major. The device and grid vectors are filled in
        // pairs, so equal indexes mean the same line; DeviceToPageSnapped relies on that.
        const bool major = k % m_subdivisions == 0;
        (major ? record->majorX : record->minorX).push_back(dx);
        (major ? record->majorGridX : record->minorGridX).push_back(float(x));
    }
    const double stepY = double(m_height) / m_subdivisions;
    const double startY = gt + m_height - edgeOffset(m_topEdge, m_height);
    for (long long k = 0;; ++k) {
        const double y = startY - double(k) * stepY;
        if (y < gb)
            break;
        const int dy = deviceOf(0, y).second;
        if (dy < d.y0 || dy > d.y1)
            continue;
        const bool major = k % m_subdivisions == 0;
        (major ? record->majorY : record->minorY).push_back(dy);
        (major ? record->majorGridY : record->minorGridY).push_back(float(y));
    }
    return *record;
}

void CPDE_AnnotGrids::DrawPageView(IPDE_PageView* pageView, QPainter* dc)
{
    const LineCache& record = CurrentRecord(pageView);
    const qx::pdfcore::IntRect& d = record.pageRect;
    int dx = 0, dy = 0;
    GetCellSize(pageView, &dx, &dy);
    dx /= m_subdivisions;
    dy /= m_subdivisions;
    const int r = int(m_lineColor & 0xff);
    const int g = int((m_lineColor >> 8) & 0xff);
    const int b = int((m_lineColor >> 16) & 0xff);
    // Moves a colour channel 67 percent of the way to white for the minor lines: 127 becomes 212,
    // and 255 stays.
    const auto lighter = [](int c) { return int(std::trunc((255 - c) * 0.67 + c)); };
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // The lines mask what lies below them.
    dc->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const auto lines = [&](const std::vector<int>& ys, const std::vector<int>& xs) {
        for (int y : ys)
            if (y >= d.y0 && y <= d.y1)
                dc->drawLine(d.x0, y, d.x1, y);
        for (int x : xs)
            if (x >= d.x0 && x <= d.x1)
                dc->drawLine(x, d.y0, x, d.y1);
    };
    dc->setPen(QPen(QColor(lighter(r), lighter(g), lighter(b)), 1));
    // Minor lines closer than 5 pixels are left out of the painting, each direction for itself.
    // The record still holds them, so they can still be snapped to.
    lines(dy > 4 ? record.minorY : std::vector<int>(), dx > 4 ? record.minorX : std::vector<int>());
    dc->setPen(QPen(QColor(r, g, b), 1));
    lines(record.majorY, record.majorX);
    dc->restore();
}

void CPDE_AnnotGrids::OnEndDraw(IPDE_DocView* view, QPainter* dc)
{
    IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
    if (!doc || !dc || (doc->GetXFAType() != 0 && doc->GetXFAType() != 2))
        return;
    for (int i = 0; i < view->CountVisiblePageViews(); ++i)
        if (IPDE_PageView* pv = view->GetVisiblePageView(i))
            DrawPageView(pv, dc);
}

BOOL CPDE_AnnotGrids::GetGridLines(
    IPDE_PageView* pageView, std::vector<int>* xs, std::vector<int>* ys)
{
    if (!m_snapEnabled || !pageView)
        return 0;
    const LineCache& record = CurrentRecord(pageView);
    if (xs) {
        *xs = record.majorX;
        xs->insert(xs->end(), record.minorX.begin(), record.minorX.end());
    }
    if (ys) {
        *ys = record.majorY;
        ys->insert(ys->end(), record.minorY.begin(), record.minorY.end());
    }
    return 1;
}

BOOL CPDE_AnnotGrids::GetMajorGridLines(
    IPDE_PageView* pageView, std::vector<int>* xs, std::vector<int>* ys)
{
    if (!m_snapEnabled || !pageView)
        return 0;
    const LineCache& record = CurrentRecord(pageView);
    if (xs)
        *xs = record.majorX;
    if (ys)
        *ys = record.majorY;
    return 1;
}

// Expects a device point already moved onto a line, such as one from GetGridLines. A coordinate
// that equals a line's pixel takes that line's stored position instead of the value converted from
// the pixel, which avoids rounding drift. Other coordinates keep the plain conversion, and each
// axis is matched for itself.
int CPDE_AnnotGrids::DeviceToPageSnapped(
    IPDE_PageView* pageView, int x, int y, float* px, float* py)
{
    if (!pageView)
        return 0;
    pageView->DevicePointToPage(x, y, px, py);
    if (!m_snapEnabled)
        return 1;
    const int rotation = rotationOf(pageView);
    GridPoint g = toGrid(rotation, *px, *py);
    const LineCache& record = CurrentRecord(pageView);
    const auto match = [](const std::vector<int>& device, const std::vector<float>& grid, int at,
                           double* out) {
        for (size_t i = 0; i < device.size(); ++i)
            if (device[i] == at) {
                *out = grid[i];
                return true;
            }
        return false;
    };
    if (!match(record.minorY, record.minorGridY, y, &g.y))
        match(record.majorY, record.majorGridY, y, &g.y);
    if (!match(record.minorX, record.minorGridX, x, &g.x))
        match(record.majorX, record.majorGridX, x, &g.x);
    const GridPoint p = fromGrid(rotation, g.x, g.y);
    *px = float(p.x);
    *py = float(p.y);
    return 1;
}

void CPDE_AnnotGrids::DeviceRectToPageSnapped(
    IPDE_PageView* pageView, int left, int top, int right, int bottom, qx::pdfcore::Rect* out)
{
    if (!out)
        return;
    // Device y grows downwards and page y upwards, so the top goes to y1. On a turned page the
    // corners may still come out reversed, which the swaps below put right.
    DeviceToPageSnapped(pageView, left, top, &out->x0, &out->y1);
    DeviceToPageSnapped(pageView, right, bottom, &out->x1, &out->y0);
    if (out->x0 > out->x1)
        std::swap(out->x0, out->x1);
    if (out->y0 > out->y1)
        std::swap(out->y0, out->y1);
}

std::pair<double, double> TurnPagePoint(int rotation, double x, double y)
{
    switch (rotation) {
    case 90:
        return {y, -x};
    case 180:
        return {-x, -y};
    case 270:
        return {-y, x};
    default:
        return {x, y};
    }
}
