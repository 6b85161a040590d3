/*
 * Draws the feedback for a line being dragged: the straight segment first, then a shape at either
 * end. DrawLineToolPreview builds the pen, strokes the segment and hands the same pen to
 * BuildLineEndingPreviewPath, which strokes the paths that LineEndingPreviewPaths computes.
 * Coordinates are device pixels with y growing downward, so the zoom is multiplied into the sizes
 * here. No state is kept between calls, and the painter is saved and restored around the strokes.
 */
#include "annot/drawing/line_preview.h"

#include "annot/markup/tool_defaults.h"
#include "view/page_view.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

QColor opaque(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255);
}

QPointF u(float a)
{
    return {std::cos(a), std::sin(a)};
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// One ending at `e`; `sign` +1 puts the wings on the side the start of a downward segment has.
QPainterPath ending(int style, int borderStyle, const QPointF& e, float theta, float phi,
    float sign, bool reversedOrder, float zoom, int thickness)
{
    // Sizes grow with the line: thickness 1 at zoom 1 gives s = 12, wings of l = 24 and a half
    // diagonal h of about 15. phi is at right angles to the segment, so phi + 90 degrees runs
    // along it and, unless the segment is horizontal, points down the screen. The wings lie 30
    // degrees to either side of that, so with `e` they form an equilateral triangle. The rWing
    // points are the same wings mirrored through `e`.
    const float s = zoom * float(2 * thickness + 10);
    const float d = std::sqrt(2.0f) * s;
    const float h = d - 2 * zoom;
    const float l = 2 * s;
    const bool solid = borderStyle == 1;
    const QPointF wingA = e + sign * l * u(phi + kPi / 3);
    const QPointF wingB = e - sign * l * u(phi - kPi / 3);
    const QPointF rWingA = e - sign * l * u(phi + kPi / 3);
    const QPointF rWingB = e + sign * l * u(phi - kPi / 3);
    switch (style) {
    case 1: {
        // The corners lie 45 degrees off phi, so the sides run along and across the segment.
        const QPointF c1 = e - h * u(phi + kPi / 4), c2 = e + h * u(phi - kPi / 4);
        const QPointF c3 = e + h * u(phi + kPi / 4), c4 = e - h * u(phi - kPi / 4);
        QPainterPath path = polyline({c1, c2, c3, c4, c1});
        if (solid)
            path.lineTo(c2);
        return path;
    }
    case 2: {
        // One Bezier curve per quarter of a circle of radius s; k is the usual control-point
        // distance for a quarter circle.
        const float k = 0.5522848f * s;
        const float x = float(e.x()), y = float(e.y());
        QPainterPath path;
        path.moveTo(x - s, y);
        path.cubicTo(x - s, y - k, x - k, y - s, x, y - s);
        path.cubicTo(x + k, y - s, x + s, y - k, x + s, y);
        path.cubicTo(x + s, y + k, x + k, y + s, x, y + s);
        path.cubicTo(x - k, y + s, x - s, y + k, x - s, y);
        return path;
    }
    case 3: {
        const QPointF a = e + h * u(theta), b = e - h * u(theta);
        // Both orders give the same diamond. Only the corner where the stroke starts differs,
        // which matters to a dashed pen because its dashes are counted from there.
        const QPointF first = reversedOrder ? a : b, third = reversedOrder ? b : a;
        return polyline({first, e + h * u(phi), third, e - h * u(phi), first});
    }
    case 4:
        return polyline({wingA, e, wingB});
    case 5: {
        QPainterPath path = polyline({e, wingA, wingB, e});
        if (solid)
            path.lineTo(wingA);
        return path;
    }
    case 6:
        // Out to one side, then back across to the other: a bar of length 2 * s at right angles to
        // the segment.
        return polyline({e, e + s * u(phi), e - s * u(phi)});
    case 7: {
        QPainterPath path = polyline({e, rWingA});
        path.moveTo(e);
        path.lineTo(rWingB);
        return path;
    }
    case 8: {
        QPainterPath path = polyline({e, rWingA, rWingB, e});
        if (solid)
            path.lineTo(rWingA);
        return path;
    }
    case 9:
        return polyline({e, e + s * u(phi + kPi / 4), e - s * u(phi + kPi / 4)});
    default:
        return {};
    }
}

}  // namespace

std::vector<QPainterPath> LineEndingPreviewPaths(int borderStyle, int startStyle, int endStyle,
    int thickness, const QPoint& p0, const QPoint& p1, float zoom)
{
    std::vector<QPainterPath> paths(2);
    // Equal points have no direction: the slope below would be 0 / 0.
    if (p0 == p1)
        return paths;
    const float x0 = float(p0.x()), y0 = float(p0.y()), x1 = float(p1.x()), y1 = float(p1.y());
    // A vertical segment gives an infinite slope, from which atan still yields usable angles:
    // theta is plus or minus 90 degrees and phi is 0.
    float m = (y0 - y1) / (x0 - x1);
    if (m == 0)
        m = 0;  // a horizontal segment has phi = -pi/2 whichever way it is drawn

    const float theta = std::atan(m);
    const float phi = std::atan(-1 / m);
    // From (0, 0) to (10, 10), theta is 45 and phi -45 degrees, and sign is +1: the start's wings
    // spread around +45 degrees, toward p1. The end gets -sign, so its wings point back toward p0.
    const float sign = y0 < y1 ? 1.0f : -1.0f;
    const bool reversed = x1 < x0;
    paths[0] =
        ending(startStyle, borderStyle, QPointF(p0), theta, phi, sign, reversed, zoom, thickness);
    paths[1] =
        ending(endStyle, borderStyle, QPointF(p1), theta, phi, -sign, reversed, zoom, thickness);
    return paths;
}

void BuildLineEndingPreviewPath(QPainter* device, const QPen& pen, int borderStyle, int startStyle,
    int endStyle, int thickness, COLORREF color, const QPoint& p0, const QPoint& p1,
    IPDE_PageView* pageView)
{
    if (!device)
        return;
    const float zoom = pageView ? pageView->GetZoom() : 1.0f;
    // The copy keeps the caller's width and dashes, so a dashed line also gets dashed endings.
    QPen stroke = pen;
    stroke.setColor(opaque(color));
    device->save();
    device->setPen(stroke);
    device->setBrush(Qt::NoBrush);
    for (const QPainterPath& path :
        LineEndingPreviewPaths(borderStyle, startStyle, endStyle, thickness, p0, p1, zoom))
        if (!path.isEmpty())
            device->drawPath(path);
    device->restore();
}

void DrawLineToolPreview(IReader_RegistryManager* store, IPDE_App* app, QPainter* dc,
    int borderStyle, int startStyle, int endStyle, int thickness, COLORREF color, int x1, int y1,
    int x2, int y2, IPDE_PageView* pageView, const QString& section)
{
    (void)app;
    if (!dc)
        return;
    const float zoom = pageView ? pageView->GetZoom() : 1.0f;
    const float width = zoom * 1.1111f * float(thickness);
    QPen pen(opaque(color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    if (borderStyle == 2) {
        const CPDE_MarkupAnnotDashPattern dashes =
            LoadAnnotDefaultDashPattern(store, section, CPDE_MarkupAnnotDashPattern());
        // The width is a divisor below, so a zero thickness leaves the pen without dashes.
        if (dashes.m_nCount > 0 && width > 0) {
            QList<qreal> pattern;
            // At most two entries are used. With zoom 1 and thickness 2 the width is 2.2222, so a
            // dash of 3 becomes (3 + 2) / 2.2222 = 2.25 pen widths and a gap of 3 becomes 1.8.
            const int pairs = dashes.m_nCount == 1 ? 1 : 2;
            for (int i = 0; i < pairs; ++i)
                // Qt measures dashes in pen widths.
                pattern << (dashes.m_pEntries[i].dash * zoom + 2) / width
                        << (dashes.m_pEntries[i].gap * zoom + 1) / width;
            pen.setDashPattern(pattern);
        }
    }
    if (borderStyle == 1 || borderStyle == 2) {
        dc->save();
        dc->setPen(pen);
        dc->setBrush(Qt::NoBrush);
        dc->drawLine(QPoint(x1, y1), QPoint(x2, y2));
        dc->restore();
    }
    if (startStyle != 0 || endStyle != 0)
        BuildLineEndingPreviewPath(dc, pen, borderStyle, startStyle, endStyle, thickness, color,
            QPoint(x1, y1), QPoint(x2, y2), pageView);
}
