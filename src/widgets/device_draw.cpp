/*
 * Turns rectangles, lines, polygons, grey ramps and borders into paths and hands them to a render
 * device. Each helper builds its path in user space and ends in DrawPathOnDevice, which carries
 * the matrix along, so no helper transforms points itself. Fills pass no graph state and a stroke
 * colour of 0; strokes pass a state with the line width and a fill colour of 0. Nothing is kept
 * between calls, so the order of calls matters only for what is painted over what.
 */
#include "widgets/device_draw.h"

#include "widgets/appearance_stream.h"

using qx::platform::FillRule;
using qx::platform::GraphState;
using qx::platform::PathData;
using qx::platform::RenderDevice;

QTransform ToDeviceTransform(const PWL_Matrix& m)
{
    // The six values keep their order: x' = a*x + c*y + e and y' = b*x + d*y + f.
    return QTransform(m.a, m.b, m.c, m.d, m.e, m.f);
}

void DrawPathOnDevice(RenderDevice* device, const PWL_Matrix* user2Device, const PathData& path,
    const GraphState* state, std::uint32_t fill, std::uint32_t stroke, FillRule rule)
{
    // A null device is a quiet no-op here, so the helpers that end in this call need no check of
    // their own.
    if (!device)
        return;
    if (user2Device) {
        // The transform is a local whose address goes to the device, so it is valid only until
        // drawPath returns.
        const QTransform t = ToDeviceTransform(*user2Device);
        device->drawPath(path, &t, state, fill, stroke, rule);
    } else {
        device->drawPath(path, nullptr, state, fill, stroke, rule);
    }
}

namespace {

void appendRect(PathData& path, const PWL_FloatRect& r)
{
    path.appendRect(r.x0, r.y0, r.x1, r.y1);
}

}  // namespace

void DrawFillRect(RenderDevice* device, const PWL_Matrix* user2Device, const PWL_FloatRect& rect,
    std::uint32_t color)
{
    PathData path;
    appendRect(path, rect);
    DrawPathOnDevice(device, user2Device, path, nullptr, color, 0, FillRule::Winding);
}

void DrawFillRectColor(RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, const CPWL_WidgetColor& color, int alpha)
{
    DrawFillRect(device, user2Device, rect, ColorToARGB(color, alpha));
}

// The stroke is centred on the rectangle's edge, so half of it falls outside: with width 2, a
// rectangle from 0 to 10 is covered from -1 to 11. A caller that wants the line inside must shrink
// the rectangle first.
void StrokeRectOnDevice(RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, std::uint32_t color, float lineWidth)
{
    PathData path;
    appendRect(path, rect);
    GraphState state;
    state.lineWidth = lineWidth;
    DrawPathOnDevice(device, user2Device, path, &state, 0, color, FillRule::Winding);
}

void StrokeLineOnDevice(RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatPoint& p1, const PWL_FloatPoint& p2, std::uint32_t color, float lineWidth)
{
    PathData path;
    path.moveTo(p1.x, p1.y);
    path.lineTo(p2.x, p2.y);
    GraphState state;
    state.lineWidth = lineWidth;
    DrawPathOnDevice(device, user2Device, path, &state, 0, color, FillRule::Winding);
}

void FillPolygonOnDevice(RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatPoint* points, int count, std::uint32_t color)
{
    // With a null array or no points there is no first point to move to.
    if (!points || count <= 0)
        return;
    PathData path;
    path.moveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i].x, points[i].y);
    DrawPathOnDevice(device, user2Device, path, nullptr, color, 0, FillRule::EvenOdd);
}

void DrawGrayGradient(RenderDevice* device, const PWL_Matrix* user2Device, bool vertical,
    bool horizontal, const PWL_FloatRect& rect, int alpha, int startGray, int endGray)
{
    // Packs one grey into all three colour channels. Nothing is clamped: alpha and grey must lie
    // in 0 to 255, or their bits run into the neighbouring channel.
    auto grayColor = [alpha](int g) {
        return std::uint32_t(alpha) << 24 | std::uint32_t(g) << 16 | std::uint32_t(g) << 8 |
            std::uint32_t(g);
    };
    if (vertical) {
        // Grey levels per unit of height. For a height of 10 and greys 0 to 100 the step is 10, so
        // the first row, at 0.5, gets 5 and the last, at 9.5, gets 95. A rectangle of zero height
        // gets no rows, as the loop's start already lies past its end.
        const float step = float(endGray - startGray) / (rect.y1 - rect.y0);
        for (float y = rect.y0 + 0.5f; y <= rect.y1 - 0.5f; y += 1.0f) {
            const int g = startGray + int((y - rect.y0) * step);
            // At 1.5 wide and 1 apart, neighbouring lines overlap by half a unit and leave no gaps
            // between them.
            StrokeLineOnDevice(device, user2Device, {rect.x0, y}, {rect.x1, y}, grayColor(g), 1.5f);
        }
    }
    // When both directions are asked for, the columns are painted over the rows.
    if (horizontal) {
        const float step = float(endGray - startGray) / (rect.x1 - rect.x0);
        for (float x = rect.x0 + 0.5f; x <= rect.x1 - 0.5f; x += 1.0f) {
            const int g = startGray + int((x - rect.x0) * step);
            StrokeLineOnDevice(device, user2Device, {x, rect.y0}, {x, rect.y1}, grayColor(g), 1.5f);
        }
    }
}

void DrawBorderOnDevice(RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, float width, const CPWL_WidgetColor& color,
    const CPWL_WidgetColor& leftTop, const CPWL_WidgetColor& rightBottom, int style,
    const CPWL_DashPattern& dash, int alpha)
{
    (void)dash;  // the device always dashes 3 on, 3 off
    if (width <= 0)
        return;
    const float left = rect.x0, right = rect.x1, bottom = rect.y0, top = rect.y1;
    const float h = width / 2.0f, w = width;
    switch (style) {
    case PBS_DASH: {
        PathData path;
        // The path runs half a width inside the rectangle, so the stroke stays within it: at width
        // 2 the line at 1 covers 0 to 2.
        path.moveTo(left + h, bottom + h);
        path.lineTo(left + h, top - h);
        path.lineTo(right - h, top - h);
        path.lineTo(right - h, bottom + h);
        path.lineTo(left + h, bottom + h);
        GraphState state;
        state.dashArray = {3.0f, 3.0f};
        state.dashPhase = 0;
        state.lineWidth = w;
        DrawPathOnDevice(
            device, user2Device, path, &state, 0, ColorToARGB(color, alpha), FillRule::Winding);
        break;
    }
    case PBS_BEVELED:
    case PBS_INSET: {
        // The border is split into two rings. At width 2 the outer ring, 0 to 1, takes the main
        // colour below, and the inner one, 1 to 2, is shared by these two L-shaped polygons, which
        // meet along the diagonals of two corners. Beveled and inset differ only in the colours
        // the caller passes.
        PathData leftTopPath;
        leftTopPath.moveTo(left + h, bottom + h);
        leftTopPath.lineTo(left + h, top - h);
        leftTopPath.lineTo(right - h, top - h);
        leftTopPath.lineTo(right - w, top - w);
        leftTopPath.lineTo(left + w, top - w);
        leftTopPath.lineTo(left + w, bottom + w);
        leftTopPath.lineTo(left + h, bottom + h);
        DrawPathOnDevice(device, user2Device, leftTopPath, nullptr, ColorToARGB(leftTop, alpha), 0,
            FillRule::EvenOdd);

        PathData rightBottomPath;
        rightBottomPath.moveTo(right - h, top - h);
        rightBottomPath.lineTo(right - h, bottom + h);
        rightBottomPath.lineTo(left + h, bottom + h);
        rightBottomPath.lineTo(left + w, bottom + w);
        rightBottomPath.lineTo(right - w, bottom + w);
        rightBottomPath.lineTo(right - w, top - w);
        rightBottomPath.lineTo(right - h, top - h);
        DrawPathOnDevice(device, user2Device, rightBottomPath, nullptr,
            ColorToARGB(rightBottom, alpha), 0, FillRule::EvenOdd);

        // Under the even-odd rule the second rectangle cuts a hole in the first, so only the ring
        // between them is filled.
        PathData frame;
        frame.appendRect(left, bottom, right, top);
        frame.appendRect(left + h, bottom + h, right - h, top - h);
        DrawPathOnDevice(
            device, user2Device, frame, nullptr, ColorToARGB(color, alpha), 0, FillRule::EvenOdd);
        break;
    }
    case PBS_UNDERLINED: {
        PathData path;
        // Raised by half the width so that the line does not reach below the rectangle.
        path.moveTo(left, bottom + h);
        path.lineTo(right, bottom + h);
        GraphState state;
        state.lineWidth = w;
        DrawPathOnDevice(
            device, user2Device, path, &state, 0, ColorToARGB(color, alpha), FillRule::Winding);
        break;
    }
    // Solid, shadow and any style without a case of its own: a filled ring of the full width.
    default: {
        PathData frame;
        frame.appendRect(left, bottom, right, top);
        frame.appendRect(left + w, bottom + w, right - w, top - w);
        // A shadow border has half the opacity, rounded down: 255 becomes 127.
        const int frameAlpha = style == PBS_SHADOW ? alpha / 2 : alpha;
        DrawPathOnDevice(device, user2Device, frame, nullptr, ColorToARGB(color, frameAlpha), 0,
            FillRule::EvenOdd);
        break;
    }
    }
}
