/*
 * Answers geometric questions for the drawing comments and paints their feedback. The hit tests
 * work on plain page-space floats, while the pixel conversions ask GetDrawingScreenDpi, whose
 * optional provider is the one piece of state kept here. The XOR functions turn a shape into a
 * device-pixel figure and toggle it on the page view's window, so both calls of a pair must yield
 * the same pixels. The handle painters draw straight on the caller's QPainter and put its state
 * back afterwards.
 */
#include "annot/drawing/drawing_geometry.h"

#include "annot/drawing/drawing_utils.h"
#include "view/page_view.h"
#include "view/xor_figures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// A function-local static is built on first use, so a provider can be installed at any time, even
// during static initialisation. The reference lets the setter replace it in place.
std::function<DrawingScreenDpi()>& dpiProvider()
{
    static std::function<DrawingScreenDpi()> provider;
    return provider;
}

QColor feedbackColor(COLORREF color)
{
    // The parameter is a by-value copy, so the caller's colour stays as it was. A COLORREF holds
    // red in its low byte, then green, then blue.
    XorPreviewColor(&color);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The pixels GDI's Rectangle and Ellipse cover for a device rectangle (right and bottom
// exclusive): Qt's one-pixel outline of a QRect covers one more pixel each way.
QRect outlineRect(const IntRect& r)
{
    // The corners may come in either order. Corners (10, 20) and (30, 50) give QRect(10, 20, 19,
    // 29), whose outline covers 20 x 30 pixels.
    const int left = std::min(r.x0, r.x1), right = std::max(r.x0, r.x1);
    const int top = std::min(r.y0, r.y1), bottom = std::max(r.y0, r.y1);
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

void toggle(IPDE_PageView* pageView, const qx::view::XorFigure& figure)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        qx::view::ToggleXorFigure(window, figure);
}

unsigned feedbackRef(COLORREF color)
{
    XorPreviewColor(&color);
    return unsigned(color);
}

void drawHandle(QPainter* dc, int x, int y)
{
    // GDI Rectangle(x - 3, y - 3, x + 4, y + 4): a 7 x 7 square, outline included.
    dc->drawRect(QRect(x - 3, y - 3, 6, 6));
}

// Leaves the painter with a new pen and brush, so the callers wrap it in save and restore.
void setHandlePen(QPainter* dc, COLORREF color, BOOL filled)
{
    const QColor c = feedbackColor(color);
    QPen pen(c);
    pen.setWidth(1);
    dc->setPen(pen);
    dc->setBrush(filled ? QBrush(c) : QBrush(Qt::white));
}

}  // namespace

void SetDrawingScreenDpiProvider(std::function<DrawingScreenDpi()> provider)
{
    dpiProvider() = std::move(provider);
}

DrawingScreenDpi GetDrawingScreenDpi()
{
    // The provider's numbers are returned unchecked; it has to give positive ones because the
    // conversions below divide by them. The fallback to 96 applies to the screen's values alone.
    if (dpiProvider())
        return dpiProvider()();
    DrawingScreenDpi dpi;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi.x = int(screen->logicalDotsPerInchX());
        dpi.y = int(screen->logicalDotsPerInchY());
    }
    if (dpi.x <= 0)
        dpi.x = 96;
    if (dpi.y <= 0)
        dpi.y = 96;
    return dpi;
}

float DistancePointToLine(float px, float py, float x1, float y1, float x2, float y2)
{
    const float len = std::hypot(x2 - x1, y2 - y1);
    // Ends that coincide define no line, so the distance to that single point is used.
    if (len <= 0.0001f)
        return std::hypot(px - x1, py - y1);
    // A vertical line has no finite slope and would divide by zero below.
    if (std::fabs(x1 - x2) <= 0.0001f)
        return std::fabs(px - x1);
    // Writes the line as y = kx + m. For (0, 1)-(2, 3), k is 1 and m is 1, so the point (2, 0)
    // lies |2 - 0 + 1| / sqrt(2), about 2.12, away.
    const float k = (y1 - y2) / (x1 - x2);
    const float m = (y2 * x1 - y1 * x2) / (x1 - x2);
    return std::fabs(k * px - py + m) / std::sqrt(k * k + 1);
}

BOOL PointInFloatRect(float px, float py, float left, float right, float bottom, float top)
{
    return left <= px && px <= right && bottom <= py && py <= top ? 1 : 0;
}

BOOL PointInEllipse(float px, float py, float left, float right, float bottom, float top)
{
    if (!PointInFloatRect(px, py, left, right, bottom, top))
        return 0;
    const float cx = (left + right) / 2, cy = (bottom + top) / 2;
    const float rx = (right - left) / 2, ry = (top - bottom) / 2;
    if (rx <= 0 || ry <= 0)
        return 1;  // a degenerate box: the point lies on it
    const float dx = px - cx;
    // h is half the ellipse's height at px. In a box 10 wide and 6 high, 3 to the right of the
    // centre, it is sqrt(1 - 9/25) * 3 = 2.4. The max keeps a rounding error at the rim from
    // putting a negative number under the root.
    const float h = std::sqrt(std::max(0.0f, 1 - dx * dx / (rx * rx))) * ry;
    return cy - h <= py && py <= cy + h ? 1 : 0;
}

// Counts the edges that a ray from the point towards +x meets. In the square (0, 0)-(4, 4) the
// point (1, 2) meets just the right side, and one crossing is odd, so it is inside.
BOOL PointInPolygon(float px, float py, const std::vector<Point>& vertices)
{
    const int n = int(vertices.size());
    if (n < 3)
        return 0;
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        // The modulo closes the outline, so the first vertex need not be repeated at the end; if
        // it is, the zero-length edge is skipped.
        Point u = vertices[size_t(i)], l = vertices[size_t((i + 1) % n)];
        if (u.y < l.y)
            std::swap(u, l);
        const float spanX = std::fabs(u.x - l.x), spanY = u.y - l.y;
        if (spanX < 0.0001f && spanY < 0.0001f)
            continue;
        // An edge owns its lower end but not its upper one, so a vertex between two stacked edges
        // counts once and a horizontal edge not at all.
        if (py < l.y || py > u.y || px > std::max(u.x, l.x) || py == u.y)
            continue;
        if (spanX >= 0.0001f) {
            // Compares heights at px instead of solving for x: the edge lies to the left of the
            // point when it passes below a falling edge's py or above a rising edge's.
            const float yAt = u.y + (px - u.x) * (l.y - u.y) / (l.x - u.x);
            if (u.x < l.x ? yAt < py : yAt > py)
                continue;
        }
        ++crossings;
    }
    return crossings % 2 ? 1 : 0;
}

// Used for tolerances: 3 pixels at 96 dpi and scale 1/72 give 3 / 96 * 72 * 0.5 = 1.125 points.
// With scale 0 the output keeps its old value, so the caller should set it beforehand.
void PixelsToPagePoints(int pixels, float* out, float scale)
{
    if (!out || scale == 0)
        return;
    const DrawingScreenDpi dpi = GetDrawingScreenDpi();
    *out = float(pixels) / float(std::max(dpi.x, dpi.y)) / scale * 0.5f;
}

// Converts each axis with its own dpi and without the halving: 48 pixels at 96 dpi and scale 1/72
// are 36 points. Signs are kept, so y is not flipped. Either output may be null.
void PixelsToPageXY(int px, int py, float* outX, float* outY, float scale)
{
    if (scale == 0)
        return;
    const DrawingScreenDpi dpi = GetDrawingScreenDpi();
    if (outX)
        *outX = float(px) / float(dpi.x) / scale;
    if (outY)
        *outY = float(py) / float(dpi.y) / scale;
}

Rect* RotatedRectBBox(Rect* out, float left, float right, float bottom, float top, float angle)
{
    const Point c {(left + right) / 2, (bottom + top) / 2};
    // The box grows from the centre, which lies inside the turned rectangle at any angle, so the
    // start value never enlarges the result.
    Rect box {c.x, c.y, c.x, c.y};
    const Point corners[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (const Point& p : corners) {
        Point r;
        RotateVector(&r, Point {p.x - c.x, p.y - c.y}, angle);
        r = {r.x + c.x, r.y + c.y};
        box = {std::min(box.x0, r.x), std::min(box.y0, r.y), std::max(box.x1, r.x),
            std::max(box.y1, r.y)};
    }
    *out = box;
    return out;
}

QString* GetDrawingToolSubjectKey(QString* out, IPDE_App* app, int number)
{
    (void)app;
    (void)number;
    *out = QStringLiteral("DrawingTool_GetSubjectString");
    return out;
}

void DrawXorEllipse(IPDE_PageView* pageView, const IntRect* rect, COLORREF color)
{
    if (!pageView || !rect || rect->isEmpty())
        return;
    toggle(
        pageView, {qx::view::XorFigureKind::Ellipse, outlineRect(*rect), {}, feedbackRef(color)});
}

void DrawXorRectangle(IPDE_PageView* pageView, const IntRect* rect, COLORREF color)
{
    if (!pageView || !rect || rect->isEmpty())
        return;
    toggle(
        pageView, {qx::view::XorFigureKind::Rectangle, outlineRect(*rect), {}, feedbackRef(color)});
}

// The ends are mapped to pixels on each call. A second call erases the first segment only while
// the view's mapping is unchanged.
void DrawXorSegment(IPDE_PageView* pageView, const Point& a, const Point& b, COLORREF color)
{
    if (!pageView)
        return;
    int ax = 0, ay = 0, bx = 0, by = 0;
    pageView->PagePointToDevice(a.x, a.y, &ax, &ay);
    pageView->PagePointToDevice(b.x, b.y, &bx, &by);
    toggle(pageView,
        {qx::view::XorFigureKind::Segment, {}, QLine(ax, ay, bx, by), feedbackRef(color)});
}

void DrawSegmentWithHandles(QPainter* dc, IPDE_PageView* pageView, COLORREF color, const Point& a,
    const Point& b, BOOL filled)
{
    DrawSegmentWithHandlesAt(dc, pageView, color, a, b, a, b, filled);
}

void DrawSegmentWithHandlesAt(QPainter* dc, IPDE_PageView* pageView, COLORREF color, const Point& a,
    const Point& b, const Point& handleA, const Point& handleB, BOOL filled)
{
    if (!dc || !pageView)
        return;
    int ax = 0, ay = 0, bx = 0, by = 0;
    pageView->PagePointToDevice(a.x, a.y, &ax, &ay);
    pageView->PagePointToDevice(b.x, b.y, &bx, &by);
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    setHandlePen(dc, color, filled);
    dc->drawLine(ax, ay, bx, by);
    // The line is already painted, so its variables are reused for the handles, which may sit away
    // from the segment's ends.
    pageView->PagePointToDevice(handleA.x, handleA.y, &ax, &ay);
    pageView->PagePointToDevice(handleB.x, handleB.y, &bx, &by);
    drawHandle(dc, ax, ay);
    drawHandle(dc, bx, by);
    dc->restore();
}

void DrawRectWithHandles(QPainter* dc, COLORREF color, int x1, int y1, int x2, int y2, BOOL filled)
{
    if (!dc)
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    setHandlePen(dc, color, filled);
    const QPoint outline[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    // A polyline is not filled, so the brush set for the handles can stay on, unlike in
    // DrawEllipseWithHandles.
    dc->drawPolyline(outline, 5);
    const int xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
    const QPoint handles[8] = {
        {x1, y1}, {x1, ym}, {x1, y2}, {xm, y2}, {x2, y2}, {x2, ym}, {x2, y1}, {xm, y1}};
    for (const QPoint& h : handles)
        drawHandle(dc, h.x(), h.y());
    dc->restore();
}

void DrawEllipseWithHandles(
    QPainter* dc, COLORREF color, int left, int top, int right, int bottom, BOOL filled)
{
    if (!dc)
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    setHandlePen(dc, color, filled);
    const QBrush handleBrush = dc->brush();
    // drawEllipse would fill the shape with the handle brush and hide the page beneath, so the
    // brush is off for the outline and back on for the handles.
    dc->setBrush(Qt::NoBrush);
    // GDI Ellipse(left, top, right, bottom) covers right - left pixels.
    dc->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    dc->setBrush(handleBrush);
    const int xm = (left + right) / 2, ym = (top + bottom) / 2;
    for (const QPoint& h :
        {QPoint(left, ym), QPoint(xm, bottom), QPoint(right, ym), QPoint(xm, top)})
        drawHandle(dc, h.x(), h.y());
    dc->restore();
}
