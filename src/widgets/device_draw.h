// Drawing widget parts straight onto a render device: the device twins of the stream builders.
// Each function makes one draw-path call per part with the caller's user-to-device matrix;
// device colours are 0xAARRGGBB and a colour of 0 draws nothing.
#pragma once

#include <cstdint>

#include "platform/render_device.h"
#include "widgets/widget_color.h"

// The core's matrix as the device's.
QTransform ToDeviceTransform(const PWL_Matrix& matrix);

// One draw-path call; the matrix may be null.
void DrawPathOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const qx::platform::PathData& path, const qx::platform::GraphState* state, std::uint32_t fill,
    std::uint32_t stroke, qx::platform::FillRule rule);
void DrawFillRect(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, std::uint32_t color);
void DrawFillRectColor(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, const CPWL_WidgetColor& color, int alpha);
void StrokeRectOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, std::uint32_t color, float lineWidth);
void StrokeLineOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatPoint& p1, const PWL_FloatPoint& p2, std::uint32_t color, float lineWidth);
void FillPolygonOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatPoint* points, int count, std::uint32_t color);
// Lines one unit apart shading from startGray to endGray: rows bottom to top (vertical), then
// columns left to right (horizontal).
void DrawGrayGradient(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    bool vertical, bool horizontal, const PWL_FloatRect& rect, int alpha, int startGray,
    int endGray);
// Border styles PBS_SOLID to PBS_SHADOW; the dashed style always dashes 3 on, 3 off.
void DrawBorderOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    const PWL_FloatRect& rect, float width, const CPWL_WidgetColor& color,
    const CPWL_WidgetColor& leftTop, const CPWL_WidgetColor& rightBottom, int style,
    const CPWL_DashPattern& dash, int alpha);
