// Geometry and feedback painting of the drawing comments: hit tests in page space, screen pixels
// to page points, the box of a turned rectangle, the XOR figures of the page window's overlay
// and the selection painters.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"

#include <QString>

#include <cstdint>

#include <functional>
#include <vector>

using COLORREF = std::uint32_t;

class IPDE_App;
class IPDE_PageView;
class QPainter;

// The screen's logical pixels per inch (x, y). Tests install a fixed provider; an empty one
// restores the screen's.
struct DrawingScreenDpi {
    int x = 96;
    int y = 96;
};
void SetDrawingScreenDpiProvider(std::function<DrawingScreenDpi()> provider);
DrawingScreenDpi GetDrawingScreenDpi();

// Distance from the point to the infinite line through (x1, y1) and (x2, y2).
float DistancePointToLine(float px, float py, float x1, float y1, float x2, float y2);
// Edges included.
BOOL PointInFloatRect(float px, float py, float left, float right, float bottom, float top);
// Inside the ellipse inscribed in the box, boundary included.
BOOL PointInEllipse(float px, float py, float left, float right, float bottom, float top);
// Even-odd crossing test with half-open edges; under three vertices never inside.
BOOL PointInPolygon(float px, float py, const std::vector<qx::pdfcore::Point>& vertices);
// pixels / max(dpi x, dpi y) / scale * 0.5 (the handlers pass scale 1/72).
void PixelsToPagePoints(int pixels, float* out, float scale);
void PixelsToPageXY(int px, int py, float* outX, float* outY, float scale);
// The box of the rectangle turned by `angle` radians about its centre.
qx::pdfcore::Rect* RotatedRectBBox(
    qx::pdfcore::Rect* out, float left, float right, float bottom, float top, float angle);
// The group name of the line handler's flip.
QString* GetDrawingToolSubjectKey(QString* out, IPDE_App* app, int number);

// XOR figures of the page view's window, in the feedback colour of `color`: drawing the same
// figure a second time takes it away again. Nothing for a null view or an empty rectangle.
void DrawXorEllipse(IPDE_PageView* pageView, const qx::pdfcore::IntRect* rect, COLORREF color);
void DrawXorRectangle(IPDE_PageView* pageView, const qx::pdfcore::IntRect* rect, COLORREF color);
void DrawXorSegment(IPDE_PageView* pageView, const qx::pdfcore::Point& a,
    const qx::pdfcore::Point& b, COLORREF color);

// Selection painters on the caller's painter, one-pixel lines in the feedback colour of `color`;
// 7 x 7 px handles filled with it when `filled`, else white.
void DrawSegmentWithHandles(QPainter* dc, IPDE_PageView* pageView, COLORREF color,
    const qx::pdfcore::Point& a, const qx::pdfcore::Point& b, BOOL filled);
// The segment a-b with its handles at `handleA` and `handleB`.
void DrawSegmentWithHandlesAt(QPainter* dc, IPDE_PageView* pageView, COLORREF color,
    const qx::pdfcore::Point& a, const qx::pdfcore::Point& b, const qx::pdfcore::Point& handleA,
    const qx::pdfcore::Point& handleB, BOOL filled);
void DrawRectWithHandles(QPainter* dc, COLORREF color, int x1, int y1, int x2, int y2, BOOL filled);
// The ellipse inscribed in the box with handles at the middles of its left, bottom, right and
// top sides.
void DrawEllipseWithHandles(
    QPainter* dc, COLORREF color, int left, int top, int right, int bottom, BOOL filled);
