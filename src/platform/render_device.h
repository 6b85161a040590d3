// The render device: vector drawing onto the QPainter that a window hands out for a paint
// (the page window's draw hooks and tools), with a state stack, an integer clip rectangle and
// one draw-path call taking a path, a user-to-device matrix, a graph state, ARGB fill and stroke
// colours and a fill rule.
//
// Device coordinates are the painter's coordinates when the device is made; the matrix of a
// draw call maps the path's user space onto them. Line widths and dash lengths are user units
// (scaled by the matrix); a line width of 0 draws the thinnest line the device can show.
#pragma once

#include <cstdint>
#include <vector>

#include <QPainterPath>
#include <QRect>
#include <QTransform>

class QPainter;

namespace qx::platform {

// 0xAARRGGBB; an alpha of 0 draws nothing.
using DeviceColor = std::uint32_t;

enum class PathPointKind : std::uint8_t { MoveTo, LineTo, BezierTo };

struct PathPoint {
    float x = 0;
    float y = 0;
    PathPointKind kind = PathPointKind::MoveTo;
    bool closeFigure = false;  // the sub-path closes after this point
    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

// A path of move-to, line-to and Bezier-to points (each Bezier segment is three BezierTo
// points: two control points and the end point).
class PathData {
public:
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void bezierTo(float x1, float y1, float x2, float y2, float x3, float y3);
    // A closed rectangle figure: move-to (left, bottom), then line-to round the corners.
    void appendRect(float left, float bottom, float right, float top);
    // Closes the current sub-path at its last point.
    void closeFigure();

    const std::vector<PathPoint>& points() const { return points_; }
    bool isEmpty() const { return points_.empty(); }
    // The path as Qt geometry; Bezier points that do not come in threes are dropped.
    QPainterPath toPainterPath() const;

private:
    std::vector<PathPoint> points_;
};

struct GraphState {
    float lineWidth = 1.0f;
    std::vector<float> dashArray;  // on, off, on, ... lengths; empty for a solid line
    float dashPhase = 0;
};

enum class FillRule : std::uint8_t { Winding, EvenOdd };

class RenderDevice {
public:
    // The painter must outlive the device; it is left in the state it was handed over in.
    explicit RenderDevice(QPainter* painter);
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    QPainter* painter() const { return painter_; }

    // Saves the clip (and the painter's other state); restoreState returns to the last saved
    // state, and does nothing when nothing was saved.
    void saveState();
    void restoreState();
    int savedStateCount() const { return saved_; }

    // Narrows the clip to the rectangle (device pixels; right and bottom exclusive).
    bool setClipRect(const QRect& rect);
    // The current clip's bounding rectangle in device pixels; the painter's whole paint device
    // while nothing is clipped.
    QRect clipBox() const;

    // Fills (fill colour with the rule) then strokes (stroke colour with the graph state, or a
    // line 1 unit wide without one) the path. A colour with alpha 0 leaves its part out. False
    // when there is nothing to draw on or the path is empty.
    virtual bool drawPath(const PathData& path, const QTransform* userToDevice,
        const GraphState* state, DeviceColor fill, DeviceColor stroke, FillRule rule);

private:
    QPainter* painter_;
    QTransform deviceTransform_;  // the painter's transform when handed over
    int saved_ = 0;
};

}  // namespace qx::platform
