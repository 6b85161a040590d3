/*
 * Draws the temporary outlines and strokes that preview vertex shapes. The XOR functions share
 * xorOutline, which toggles segments on the page view's window, while the others stroke through a
 * QPainter and restore its state. Cloud arcs and line endings arrive as path text, which
 * devicePath parses and passes through a mapping: page to device for arcs, unchanged for line
 * endings.
 */
#include "annot/drawing/vertex_previews.h"

#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/polygon_annot.h"
#include "annot/drawing/polyline_annot.h"
#include "view/page_view.h"
#include "view/xor_figures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

using qx::pdfcore::Point;

namespace {

void xorOutline(
    CPDE_DrawingAnnotVertexShape* annot, IPDE_PageView* pageView, int dx, int dy, bool closed)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    if (!annot || !window)
        return;
    const std::vector<Point> vertices = annot->GetVertices();
    if (vertices.empty())
        return;
    COLORREF color = 0;
    annot->GetColor(&color);
    XorPreviewColor(&color);
    std::vector<QPoint> device;
    for (const Point& p : vertices) {
        int x = 0, y = 0;
        pageView->PagePointToDevice(p.x, p.y, &x, &y);
        // The offset is added after conversion, so dx and dy are device pixels whatever the zoom.
        device.emplace_back(x + dx, y + dy);
    }
    // With two points a closing segment would cover the first one again, and a second XOR would
    // cancel it.
    if (closed && device.size() > 2)
        device.push_back(device.front());
    for (size_t i = 1; i < device.size(); ++i)
        qx::view::ToggleXorFigure(window,
            {qx::view::XorFigureKind::Segment, {}, QLine(device[i - 1], device[i]),
                unsigned(color)});
}

QColor opaque(COLORREF c)
{
    // COLORREF keeps red in the lowest byte, so 0x0000FF becomes QColor(255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

void DrawXorPolylineOffset(
    CPDE_DrawingAnnotPolyLine* annot, IPDE_PageView* pageView, int dx, int dy)
{
    xorOutline(annot, pageView, dx, dy, false);
}

void DrawXorPolygonOffset(CPDE_DrawingAnnotPolygon* annot, IPDE_PageView* pageView, int dx, int dy)
{
    xorOutline(annot, pageView, dx, dy, true);
}

void DrawXorShapeOffset(
    CPDE_DrawingAnnotVertexShape* annot, IPDE_PageView* pageView, int dx, int dy)
{
    // The null check is needed here because IsClosedShape is called before xorOutline makes its
    // own check.
    if (annot)
        xorOutline(annot, pageView, dx, dy, annot->IsClosedShape());
}

namespace {

// Path operators ("m", "l", "c", "h"; numbers before each) through `map` into a painter path.
template <class Map> QPainterPath devicePath(const QByteArray& text, const Map& map)
{
    // Numbers collect until an operator uses them: "10 20 m 30 40 l" moves to the mapped (10, 20)
    // and draws to the mapped (30, 40). Any other word discards them, so operands of unrelated
    // operators do not shift the next pairs.
    QPainterPath path;
    std::vector<float> numbers;
    for (const QByteArray& token : text.simplified().split(' ')) {
        if (token != "m" && token != "l" && token != "c" && token != "h") {
            bool ok = false;
            const float v = token.toFloat(&ok);
            if (ok)
                numbers.push_back(v);
            else
                numbers.clear();  // a paint operator or another word
            continue;
        }
        std::vector<QPointF> points;
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            points.push_back(map(numbers[i], numbers[i + 1]));
        numbers.clear();
        // An operator with the wrong number of points is skipped; "h" takes none and ignores
        // leftovers.
        if (token == "m" && points.size() == 1)
            path.moveTo(points[0]);
        else if (token == "l" && points.size() == 1)
            path.lineTo(points[0]);
        else if (token == "c" && points.size() == 3)
            path.cubicTo(points[0], points[1], points[2]);
        else if (token == "h")
            path.closeSubpath();
    }
    return path;
}

}  // namespace

void StrokeCloudArcs(
    QPainter* dc, IPDE_PageView* pageView, const std::vector<QByteArray>& arcs, const QPen& pen)
{
    if (!dc || !pageView)
        return;
    // Works on a copy, so a dashed pen loses its dashes here while its colour and width remain.
    QPen solid = pen;
    solid.setStyle(Qt::SolidLine);
    dc->save();
    dc->setPen(solid);
    dc->setBrush(Qt::NoBrush);
    const auto toDevice = [pageView](float x, float y) {
        int dx = 0, dy = 0;
        pageView->PagePointToDevice(x, y, &dx, &dy);
        return QPointF(dx, dy);
    };
    for (const QByteArray& arc : arcs)
        dc->drawPath(devicePath(arc, toDevice));
    dc->restore();
}

void StrokeLineEndingPreview(QPainter* dc, int style, const QPoint& at, const QPointF& direction,
    float size, const QPen& pen)
{
    if (!dc)
        return;
    qx::pdfcore::Rect box;
    QByteArray text;
    // The position is already in device coordinates, so the path comes out in them too and is
    // drawn below with an identity mapping.
    BuildLineEndingPath(box, text, style, Point {float(at.x()), float(at.y())},
        Point {float(direction.x()), float(direction.y())}, size);
    if (text.isEmpty())
        return;
    dc->save();
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    dc->drawPath(devicePath(text, [](float x, float y) { return QPointF(x, y); }));
    dc->restore();
}

void DrawCloudPreview(QPainter* dc, const std::vector<Point>& vertices, IPDE_PageView* pageView,
    COLORREF color, int width, int intensity)
{
    const int n = int(vertices.size());
    if (!dc || !pageView || n < 2)
        return;
    // The point count scales with the vertices: four give 32 at intensity 2 and 64 otherwise.
    const int count = (intensity == 2 ? 8 : 16) * n;
    QPen pen(opaque(color));
    pen.setWidth(width);
    StrokeCloudArcs(
        dc, pageView, BuildCloudMainArcPaths(CloudyPolygonPoints(vertices, count)), pen);
}

// Strokes the open chain of points and returns the pen it used; with a null painter it only builds
// the pen.
QPen StrokeRubberBandSegments(
    QPainter* dc, const std::vector<QPoint>& device, float zoom, const PDE_DrawingToolDefaults& d)
{
    // A thickness of 2 at zoom 1.5 gives a width of about 3.33 pixels.
    const float width = zoom * 1.1111f * float(d.thickness);
    QPen pen(opaque(d.color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    // The width must be positive because the dash lengths are divided by it.
    if (d.borderType == 2 && d.dashes.m_nCount > 0 && width > 0) {
        QList<qreal> dashes;
        // At most the first two dash entries are used. A dash of 3 and a gap of 2 at zoom 1 and
        // width 1.1111 become about 4.5 and 2.7 pen widths.
        const int pairs = d.dashes.m_nCount == 1 ? 1 : 2;
        for (int i = 0; i < pairs; ++i) {
            // Qt measures dashes in pen widths.
            dashes << (d.dashes.m_pEntries[i].dash * zoom + 2) / width
                   << (d.dashes.m_pEntries[i].gap * zoom + 1) / width;
        }
        pen.setDashPattern(dashes);
    }
    if (!dc)
        return pen;
    dc->save();
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    for (size_t i = 1; i < device.size(); ++i)
        dc->drawLine(device[i - 1], device[i]);
    dc->restore();
    return pen;
}
