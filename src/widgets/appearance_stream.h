// Content-stream text of widget parts: filled rectangles, rectangular and circular borders, the
// combo box's drop button, and the check-box and radio-button marks with their paths.
//
// Numbers are in the core's float form; a transparent colour leaves its part out (or, for the
// marks, leaves the colour operator out).
#pragma once

#include <QByteArray>

#include "widgets/widget_color.h"

inline constexpr int PBS_SOLID = 0;
inline constexpr int PBS_DASH = 1;
inline constexpr int PBS_BEVELED = 2;
inline constexpr int PBS_INSET = 3;
inline constexpr int PBS_UNDERLINED = 4;
inline constexpr int PBS_SHADOW = 5;  // device drawing only: solid at half the alpha

inline constexpr int PCS_CHECK = 0;
inline constexpr int PCS_CIRCLE = 1;
inline constexpr int PCS_CROSS = 2;
inline constexpr int PCS_DIAMOND = 3;
inline constexpr int PCS_SQUARE = 4;
inline constexpr int PCS_STAR = 5;

// The Bezier constant of a quarter circle.
inline constexpr float PWL_BEZIER = 0.5522848f;

QByteArray GetRectFillAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetBorderAppStream(const PWL_FloatRect& rect, float width, const CPWL_WidgetColor& color,
    const CPWL_WidgetColor& leftTop, const CPWL_WidgetColor& rightBottom, int style,
    const CPWL_DashPattern& dash);
QByteArray GetCircleBorderAppStream(const PWL_FloatRect& rect, float width,
    const CPWL_WidgetColor& color, const CPWL_WidgetColor& leftTop,
    const CPWL_WidgetColor& rightBottom, int style, const CPWL_DashPattern& dash);
QByteArray GetCircleFillAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetDropButtonAppStream(const PWL_FloatRect& rect);

// Mark paths.
QByteArray GetCheckMarkPath(const PWL_FloatRect& rect);
QByteArray GetCirclePath(const PWL_FloatRect& rect);
// The upper half of the inscribed ellipse, rotated by `angle` radians about the centre (the
// caller confines the rotation between "q" and "Q").
QByteArray GetHalfCirclePath(const PWL_FloatRect& rect, float angle);
QByteArray GetCrossPath(const PWL_FloatRect& rect);
QByteArray GetDiamondPath(const PWL_FloatRect& rect);
QByteArray GetSquarePath(const PWL_FloatRect& rect);
QByteArray GetStarPath(const PWL_FloatRect& rect);

// Mark streams.
QByteArray GetCheckMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetCircleMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetCrossMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetDiamondMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetSquareMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);
QByteArray GetStarMarkAppStream(const PWL_FloatRect& rect, const CPWL_WidgetColor& color);

// The mark of `style` (PCS_*; any other code is the check) placed in the button's rectangle.
QByteArray GetCheckBoxAppStream(
    const PWL_FloatRect& rect, int style, const CPWL_WidgetColor& color);
QByteArray GetRadioButtonAppStream(
    const PWL_FloatRect& rect, int style, const CPWL_WidgetColor& color);
