/*
 * Supplies the elliptical parts of the framed handler: creating the annotation, testing hits
 * against the curve, placing the handles and outlining drags. A handle number from HandleAt picks
 * the cursor and, once doubled, the side that the rectangle handler's resize code moves, so both
 * shapes share one resize rule. Drag outlines begin as thirteen Bezier points and are flattened
 * into short lines. The geometry works from bounding boxes, and the class adds no fields of its
 * own.
 */
#include "annot/drawing/ellipse_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/circle_annot.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/rectangle_handler.h"
#include "view/page_view.h"

#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

namespace {

// Distance of a control point from the end of a quarter arc, as a share of the half axis, at which
// a cubic Bezier closely follows an ellipse.
constexpr float kKappa = 0.5522848f;

QPointF bezier(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, float t)
{
    const float u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

}  // namespace

CPDE_Annot* CPDE_DrawingAnnotEllipseAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_DrawingAnnotCircle(pdfAnnot, page);
}

BOOL CPDE_DrawingAnnotEllipseAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* oval = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!oval || !pageView)
        return 0;
    qx::pdfcore::Point p;
    const Rect box = hitArea(pageView, oval, point, &p);
    const float px = p.x, py = p.y;
    if (!PointInEllipse(px, py, box.x0, box.x1, box.y0, box.y1))
        return 0;
    int width = 1;
    if (!oval->GetBorderWidth(&width))
        width = 1;
    width = std::max(width, 1);
    float outer = 0, inner = 0;
    // The clickable band reaches 5 pixels outside the drawn ellipse and the border width plus 5
    // inside it, so a border of 2 gives 5 out and 7 in. This keeps thin outlines easy to hit.
    PixelsToPagePoints(5, &outer, 1.0f / 72);
    PixelsToPagePoints(width + 5, &inner, 1.0f / 72);
    const Rect drawn = oval->GetDrawnRect();
    const Rect grown = InsetFloatRect(drawn, -outer, -outer);
    if (!PointInEllipse(px, py, grown.x0, grown.x1, grown.y0, grown.y1))
        return 0;
    BOOL noFill = 1;
    oval->GetInteriorColor(nullptr, &noFill);
    // A filled oval is hit anywhere within the grown ellipse; only an unfilled one goes on to have
    // its hollow middle excluded.
    if (!noFill)
        return 1;
    const Rect hollow = InsetFloatRect(drawn, inner, inner);
    return PointInEllipse(px, py, hollow.x0, hollow.x1, hollow.y0, hollow.y1) ? 0 : 1;
}

QString* CPDE_DrawingAnnotEllipseAnnotHandler::GetPropertiesTitle(
    QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("Oval Properties");
    return out;
}

void CPDE_DrawingAnnotEllipseAnnotHandler::DrawSelectionEllipse(
    QPainter* dc, COLORREF color, int left, int top, int right, int bottom, BOOL filled)
{
    DrawEllipseWithHandles(dc, color, left, top, right, bottom, filled);
}

int CPDE_DrawingAnnotEllipseAnnotHandler::HandleAt(const IntRect& r, const QPoint& p)
{
    const int xm = (r.x0 + r.x1) / 2, ym = (r.y0 + r.y1) / 2;
    const QPoint handles[4] = {{r.x0, ym}, {xm, r.y1}, {r.x1, ym}, {xm, r.y0}};
    int hit = 0;
    // There is no break, so a later handle overwrites an earlier one on small ovals. For {0, 0,
    // 100, 60} the point (55, 52) is 5 and 8 pixels from (50, 60) and gives handle 2.
    for (int i = 0; i < 4; ++i)
        if (std::abs(p.x() - handles[i].x()) <= 9 && std::abs(p.y() - handles[i].y()) <= 9)
            hit = i + 1;
    return hit;
}

int CPDE_DrawingAnnotEllipseAnnotHandler::handleCursorKind(int handle) const
{
    // Indexed by handle: opposite handles share a cursor, and numbers out of range get the same
    // kind as no handle.
    static const int kKinds[5] = {1, 8, 6, 8, 6};
    return handle >= 0 && handle <= 4 ? kKinds[handle] : 1;
}

IntRect CPDE_DrawingAnnotEllipseAnnotHandler::resizedRect(
    const IntRect& start, int handle, const QPoint& point, const IntRect& page, bool square) const
{
    if (handle < 1 || handle > 4)
        return start;
    return CPDE_DrawingAnnotRectangleAnnotHandler::ResizedRect(
        start, 2 * handle, point, page, square);
}

std::vector<QPoint> CPDE_DrawingAnnotEllipseAnnotHandler::OutlineBezierPoints(const IntRect& r)
{
    const int l = r.x0, t = r.y0, rt = r.x1, b = r.y1;
    // With an odd width the centre is rounded towards the left, so the left arcs use hx and the
    // right ones rt - c to end exactly on the sides. For {0, 0, 100, 50} the first arc is (0, 25),
    // (0, 11), (22, 0), (50, 0).
    const int m = b + (t - b) / 2, c = l + (rt - l) / 2, hx = (rt - l) / 2;
    auto pt = [](double x, double y) { return QPoint(int(x), int(y)); };
    return {pt(l, m), pt(l, m + (t - m) * kKappa), pt(c - hx * kKappa, t), pt(c, t),
        pt(c + (rt - c) * kKappa, t), pt(rt, m + (t - m) * kKappa), pt(rt, m),
        pt(rt, m + (b - m) * kKappa), pt(c + (rt - c) * kKappa, b), pt(c, b),
        pt(c - hx * kKappa, b), pt(l, m + (b - m) * kKappa), pt(l, m)};
}

void CPDE_DrawingAnnotEllipseAnnotHandler::addOutlineMarks(
    IPDE_PageView* pageView, const IntRect& rect)
{
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (!base)
        return;
    // The drag marks take straight segments: each curve goes in as eight of them.
    const std::vector<QPoint> p = OutlineBezierPoints(rect);
    base->AddDragMarkPoint(pageView, p[0], kDragMarkMoveTo, 2);
    // Thirteen points make four curves, each starting on the last point of the one before; i
    // therefore starts at 1 and no point is added twice.
    for (size_t k = 0; k + 3 < p.size(); k += 3)
        for (int i = 1; i <= 8; ++i) {
            const QPointF q = bezier(p[k], p[k + 1], p[k + 2], p[k + 3], float(i) / 8);
            base->AddDragMarkPoint(pageView, q.toPoint(), kDragMarkLineTo, 2);
        }
}

QString CPDE_DrawingAnnotEllipseAnnotHandler::undoName(Step step, CPDE_DrawingAnnotFramed* shape)
{
    (void)shape;
    return step == Step::Resize ? QStringLiteral("Change Circle") : QStringLiteral("Move Circle");
}
