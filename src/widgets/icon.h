// The standard note icons: 22 icon numbers, each a point list computed from the target
// rectangle, drawn on a render device or written as content-stream text.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

#include "platform/render_device.h"
#include "widgets/widget_color.h"

inline constexpr std::int32_t PWLPT_MOVETO = 0;
inline constexpr std::int32_t PWLPT_LINETO = 1;
inline constexpr std::int32_t PWLPT_BEZIERTO = 2;  // one of three consecutive curve points

// Icon numbers.
inline constexpr int PWL_ICONTYPE_CHECKMARK = 0;
inline constexpr int PWL_ICONTYPE_CIRCLE = 1;
inline constexpr int PWL_ICONTYPE_COMMENT = 2;
inline constexpr int PWL_ICONTYPE_CROSS = 3;
inline constexpr int PWL_ICONTYPE_HELP = 4;
inline constexpr int PWL_ICONTYPE_INSERTTEXT = 5;
inline constexpr int PWL_ICONTYPE_KEY = 6;
inline constexpr int PWL_ICONTYPE_NEWPARAGRAPH = 7;
inline constexpr int PWL_ICONTYPE_TEXTNOTE = 8;
inline constexpr int PWL_ICONTYPE_PARAGRAPH = 9;
inline constexpr int PWL_ICONTYPE_RIGHTARROW = 10;
inline constexpr int PWL_ICONTYPE_RIGHTPOINTER = 11;
inline constexpr int PWL_ICONTYPE_STAR = 12;
inline constexpr int PWL_ICONTYPE_UPARROW = 13;
inline constexpr int PWL_ICONTYPE_UPLEFTARROW = 14;
inline constexpr int PWL_ICONTYPE_GRAPH = 15;
inline constexpr int PWL_ICONTYPE_PAPERCLIP = 16;
inline constexpr int PWL_ICONTYPE_ATTACHMENT = 17;
inline constexpr int PWL_ICONTYPE_TAG = 18;
inline constexpr int PWL_ICONTYPE_FOXIT = 19;
inline constexpr int PWL_ICONTYPE_CANCELLED = 20;
inline constexpr int PWL_ICONTYPE_CHECKGLYPH = 21;

struct CPWL_PathPoint {
    float x = 0;
    float y = 0;
    std::int32_t kind = PWLPT_MOVETO;
};

// The point list of an icon in the rectangle; empty for icon 19 and unknown numbers.
std::vector<CPWL_PathPoint> BuildIconPoints(int icon, const PWL_FloatRect& rect);

// "x y m\n", "x y l\n" and "x1 y1 x2 y2 x3 y3 c\n"; points of other kinds are skipped.
QByteArray GetPathTextFromPoints(const CPWL_PathPoint* points, int count);
void AddPointsToPath(qx::platform::PathData& path, const CPWL_PathPoint* points, int count);

// Filled even-odd and stroked with line width 1.
void DrawIconOnDevice(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device, int icon,
    const PWL_FloatRect& rect, const CPWL_WidgetColor& fill, const CPWL_WidgetColor& stroke,
    int alpha);
// The colours, the path and "B*" (stroked) or "f*"; no graphics-state save of its own.
QByteArray GetIconAppStream(int icon, const PWL_FloatRect& rect, const CPWL_WidgetColor& fill,
    const CPWL_WidgetColor& stroke);
