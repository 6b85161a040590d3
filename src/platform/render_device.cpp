/*
 * Records paths as flat point lists and paints them through a borrowed QPainter. The transform the
 * painter has at construction becomes the fixed base that drawPath() combines with the caller's
 * matrix. Each draw runs inside its own save and restore, so its pen, hint and transform do not
 * reach the next one. A clip narrowed after saveState() lasts until the matching restoreState(),
 * and the destructor unwinds saves still open.
 */
#include "platform/render_device.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPainter>
#include <QPen>

namespace qx::platform {

void PathData::moveTo(float x, float y)
{
    points_.push_back({x, y, PathPointKind::MoveTo, false});
}

void PathData::lineTo(float x, float y)
{
    points_.push_back({x, y, PathPointKind::LineTo, false});
}

void PathData::bezierTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    points_.push_back({x1, y1, PathPointKind::BezierTo, false});
    points_.push_back({x2, y2, PathPointKind::BezierTo, false});
    points_.push_back({x3, y3, PathPointKind::BezierTo, false});
}

void PathData::appendRect(float left, float bottom, float right, float top)
{
    moveTo(left, bottom);
    lineTo(left, top);
    lineTo(right, top);
    lineTo(right, bottom);
    lineTo(left, bottom);
    closeFigure();
}

void PathData::closeFigure()
{
    // Closing is a flag on the last point, not a point of its own, so it adds nothing to the list
    // and has no effect on an empty path.
    if (!points_.empty())
        points_.back().closeFigure = true;
}

QPainterPath PathData::toPainterPath() const
{
    QPainterPath out;
    for (size_t i = 0; i < points_.size(); ++i) {
        const PathPoint& p = points_[i];
        switch (p.kind) {
        case PathPointKind::MoveTo:
            out.moveTo(p.x, p.y);
            break;
        case PathPointKind::LineTo:
            out.lineTo(p.x, p.y);
            break;
        case PathPointKind::BezierTo:
            // A curve needs three Bezier points in a row. A shorter run is dropped point by point,
            // and the next line starts from wherever the path stood before it.
            if (i + 2 < points_.size() && points_[i + 1].kind == PathPointKind::BezierTo &&
                points_[i + 2].kind == PathPointKind::BezierTo) {
                const PathPoint& c2 = points_[i + 1];
                const PathPoint& end = points_[i + 2];
                out.cubicTo(p.x, p.y, c2.x, c2.y, end.x, end.y);
                i += 2;
                if (end.closeFigure)
                    out.closeSubpath();
            }
            // Skips the shared close check below, which would look at the first control point; a
            // curve's close flag sits on its end point.
            continue;
        }
        if (p.closeFigure)
            out.closeSubpath();
    }
    return out;
}

RenderDevice::RenderDevice(QPainter* painter)
    : painter_(painter)
    , deviceTransform_(painter ? painter->worldTransform() : QTransform())
{}

RenderDevice::~RenderDevice()
{
    // Hand the painter back in the state it came in.
    while (saved_ > 0)
        restoreState();
}

void RenderDevice::saveState()
{
    if (!painter_)
        return;
    painter_->save();
    ++saved_;
}

void RenderDevice::restoreState()
{
    // Only saves made through this device are counted, so a surplus call cannot pop a state that
    // the painter's owner pushed.
    if (!painter_ || saved_ == 0)
        return;
    painter_->restore();
    --saved_;
}

bool RenderDevice::setClipRect(const QRect& rect)
{
    if (!painter_)
        return false;
    // Clips only shrink: 100 x 100 at (0, 0) followed by 100 x 100 at (50, 50) leaves 50 x 50 at
    // (50, 50).
    painter_->setClipRect(rect, Qt::IntersectClip);
    return true;
}

QRect RenderDevice::clipBox() const
{
    if (!painter_ || !painter_->device())
        return {};
    const QPaintDevice* target = painter_->device();
    // The target's size is in its own pixels, so it is mapped back through the base transform:
    // with a base scale of 2, a 200 x 100 target gives 100 x 50.
    QRect whole = deviceTransform_.inverted()
                      .mapRect(QRectF(0, 0, target->width(), target->height()))
                      .toAlignedRect();
    if (!painter_->hasClipping())
        return whole;
    return painter_->clipBoundingRect().toAlignedRect().intersected(whole);
}

bool RenderDevice::drawPath(const PathData& path, const QTransform* userToDevice,
    const GraphState* state, DeviceColor fill, DeviceColor stroke, FillRule rule)
{
    if (!painter_ || !painter_->isActive() || path.isEmpty())
        return false;
    const bool doFill = (fill >> 24) != 0;
    const bool doStroke = (stroke >> 24) != 0;
    // Two invisible colours count as success; false is kept for a missing or inactive painter and
    // an empty path.
    if (!doFill && !doStroke)
        return true;

    QPainterPath qpath = path.toPainterPath();
    qpath.setFillRule(rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    const QTransform toDevice = userToDevice ? *userToDevice : QTransform();

    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, true);
    // Qt applies the left factor first: user space to device, then device to the painter's base.
    painter_->setTransform(toDevice * deviceTransform_);
    // The fill goes first so that the inner half of the stroke stays visible on top of it.
    if (doFill)
        painter_->fillPath(qpath, QColor::fromRgba(fill));
    if (doStroke) {
        const float width = state ? state->lineWidth : 1.0f;
        QPen pen(QColor::fromRgba(stroke));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setWidthF(width > 0 ? width : 0);  // 0: one device pixel
        if (state && !state->dashArray.empty()) {
            // Qt measures dashes in line widths; a hairline's in device pixels.
            const double unit = width > 0 ? width : std::sqrt(std::abs(toDevice.determinant()));
            QList<qreal> pattern;
            qreal total = 0;
            for (float d : state->dashArray) {
                pattern << std::max(0.0, d / unit);
                total += pattern.back();
            }
            // If the lengths add up to 0, no pattern is set and the line stays solid.
            if (unit > 0 && total > 0) {
                // Qt expects an even number of entries: {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}.
                if (pattern.size() % 2)
                    pattern << pattern;  // an odd array repeats to an even one
                pen.setDashPattern(pattern);
                pen.setDashOffset(state->dashPhase / unit);
            }
        }
        painter_->strokePath(qpath, pen);
    }
    painter_->restore();
    return true;
}

}  // namespace qx::platform
