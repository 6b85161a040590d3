/*
 * Supplies helpers for link annotations: pixel to point conversion, hit tests, clamping to the
 * page and line drawing. The conversions share one piece of state, a replaceable resolution source
 * that is read afresh each time; the other functions keep nothing between calls. The rectangle
 * helpers in page space expect bottom below top, with y growing upwards.
 */
#include "annot/link/link_geometry.h"

#include "annot/annot.h"
#include "annot/annot_module.h"
#include "annot/link/link_annot.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

LinkScreenResolution& resolutionSource()
{
    static LinkScreenResolution source;
    return source;
}

constexpr float kTolerance = 0.0001f;

}  // namespace

// Hands back the previous source so that a caller can restore it later. With an empty source the
// primary screen is used, or 96 dpi when there is no screen.
LinkScreenResolution SetLinkScreenResolution(LinkScreenResolution resolution)
{
    LinkScreenResolution previous = std::move(resolutionSource());
    resolutionSource() = std::move(resolution);
    return previous;
}

QPointF GetLinkScreenResolution()
{
    if (resolutionSource())
        return resolutionSource()();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
    return {96.0, 96.0};
}

// Divides by the larger of the two resolutions, then by unit, the size of one output unit in
// inches: 48 pixels at 96 dpi with unit 1/72 give 36. A resolution of zero or less gives 0.
void PixelsToPoints(int pixels, float* out, float unit)
{
    if (!out)
        return;
    const QPointF dpi = GetLinkScreenResolution();
    const double resolution = std::max(dpi.x(), dpi.y());
    *out = resolution > 0 ? float(pixels / resolution / unit) : 0.0f;
}

void PixelsToPointsXY(int px, int py, float* outX, float* outY, float unit)
{
    const QPointF dpi = GetLinkScreenResolution();
    if (outX)
        *outX = dpi.x() > 0 ? float(px / dpi.x() / unit) : 0.0f;
    if (outY)
        *outY = dpi.y() > 0 ? float(py / dpi.y() / unit) : 0.0f;
}

BOOL IsPointInFloatRect(float px, float py, float left, float right, float bottom, float top)
{
    return px >= left && px <= right && py >= bottom && py <= top ? 1 : 0;
}

void DeflatePageRect(
    qx::pdfcore::Rect* out, float left, float right, float bottom, float top, float dx, float dy)
{
    if (!out)
        return;
    *out = {left + dx, bottom + dy, right - dx, top - dy};
    // Too large a dx makes the edges cross: 0 to 10 with dx = 6 becomes 6 to 4, swapped to 4 to 6.
    // The result is ordered, not empty.
    if (out->x0 > out->x1)
        std::swap(out->x0, out->x1);
    if (out->y0 > out->y1)
        std::swap(out->y0, out->y1);
}

// Measures to the endless line through both points, not to the segment. Coinciding ends are tested
// first because they would also pass the vertical test. For (0,0) to (4,3) the slope is 0.75, and
// the point (0,5) gives 5 / 1.25 = 4.
float PointToLineDistance(float px, float py, float x1, float y1, float x2, float y2)
{
    if (std::hypot(x1 - x2, y1 - y2) <= kTolerance)
        return std::hypot(px - x1, py - y1);
    if (std::fabs(x1 - x2) <= kTolerance)
        return std::fabs(px - x1);
    const float slope = (y1 - y2) / (x1 - x2);
    const float intercept = (y2 * x1 - y1 * x2) / (x1 - x2);
    return std::fabs(slope * px + intercept - py) / std::sqrt(slope * slope + 1);
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. In the
// square from (0,0) to (10,10), the point (5,5) crosses just the right edge.
BOOL IsPointInPolygon(float px, float py, const std::vector<QPointF>& points)
{
    const size_t count = points.size();
    if (count < 3)
        return 0;
    int crossings = 0;
    for (size_t i = 0; i < count; ++i) {
        QPointF upper = points[i];
        QPointF lower = points[(i + 1) % count];
        if (lower.y() > upper.y())
            std::swap(upper, lower);
        const float ux = float(upper.x()), uy = float(upper.y());
        const float lx = float(lower.x()), ly = float(lower.y());
        if (std::fabs(ux - lx) < kTolerance && std::fabs(uy - ly) < kTolerance)
            continue;
        if ((py > uy && py > ly) || (py < uy && py < ly) || (px > ux && px > lx))
            continue;
        const float height =
            std::fabs(lx - ux) < kTolerance ? FLT_MAX : (px - ux) * (ly - uy) / (lx - ux) + uy;
        // Here height is the edge's y at px. Both cases mean that the edge lies left of the point,
        // where the ray does not go.
        if ((py > height && ux < lx) || (py < height && lx < ux))
            continue;
        // The upper end of an edge does not count, so a vertex joining an edge above and one below
        // is counted once, and level edges add nothing.
        if (py != uy)
            ++crossings;
    }
    return crossings % 2 ? 1 : 0;
}

float VectorAngleCosine(const QPointF& a, const QPointF& b)
{
    const double lengths = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
    return lengths > 0 ? float((a.x() * b.x() + a.y() * b.y()) / lengths) : 0.0f;
}

qx::pdfcore::IntRect* ClampRectToPageView(
    qx::pdfcore::IntRect* out, IPDE_PageView* pageView, int left, int top, int right, int bottom)
{
    if (!out)
        return out;
    *out = {left, top, right, bottom};
    // Without overlap the result is inverted: 200 to 300 against a page from 0 to 100 gives x0 =
    // 200 and x1 = 100.
    if (pageView) {
        qx::pdfcore::IntRect page;
        pageView->GetPageRect(page);
        *out = {std::max(left, page.x0), std::max(top, page.y0), std::min(right, page.x1),
            std::min(bottom, page.y1)};
    }
    return out;
}

QPoint* ClampPointToPageView(QPoint* out, IPDE_PageView* pageView, const QPoint* in)
{
    if (!out || !in)
        return out;
    *out = *in;
    if (pageView) {
        qx::pdfcore::IntRect page;
        pageView->GetPageRect(page);
        // std::clamp is undefined when its upper bound is below the lower one; max() keeps them
        // ordered.
        out->setX(std::clamp(in->x(), page.x0, std::max(page.x0, page.x1)));
        out->setY(std::clamp(in->y(), page.y0, std::max(page.y0, page.y1)));
    }
    return out;
}

void DrawLineWithPen(QPainter* dc, int x1, int y1, int x2, int y2, std::uint32_t color)
{
    if (!dc)
        return;
    dc->save();
    // Red sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    QPen pen(QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff)));
    pen.setWidth(1);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    dc->setPen(pen);
    dc->drawLine(x1, y1, x2, y2);
    dc->restore();
}

void DrawRubberBandLine(QPainter* dc, const QPoint* from, const QPoint* to)
{
    if (!dc || !from || !to)
        return;
    dc->save();
    // Inverts the pixels under the line, so drawing the same line again removes it. The pen colour
    // has no effect.
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->setPen(QPen(Qt::black, 0));
    dc->setBrush(Qt::NoBrush);
    dc->drawLine(*from, *to);
    dc->restore();
}

void DrawQuadOutlineXor(CPDE_Annot* annot, IPDE_PageView* pageView, int dx, int dy)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return;
    std::vector<QPointF> points;
    link->GetQuadPoints(points);
    IPDE_Annot* services = nullptr;
    if (IPDE_PEPage* page = link->GetPage())
        if (IPDE_PEDocument* doc = page->GetDocument())
            services = GetBaseAnnotInterface(doc->GetApp());
    if (points.empty() || !services)
        return;
    auto device = [&](const QPointF& p) {
        int x = 0, y = 0;
        link->PageToDevicePoint(pageView, float(p.x()), float(p.y()), &x, &y);
        return QPoint(x + dx, y + dy);
    };
    // The first point is passed with 6, the later ones with 2, and the first once more with 2 to
    // return to the start, so four points make five calls. The offsets dx and dy are in device
    // pixels, added after the conversion.
    services->AddDragMarkPoint(pageView, device(points[0]), 6, 0);
    for (size_t i = 1; i < points.size(); ++i)
        services->AddDragMarkPoint(pageView, device(points[i]), 2, 0);
    services->AddDragMarkPoint(pageView, device(points[0]), 2, 0);
    if (QWidget* window = pageView->GetWindow())
        window->update();
}
