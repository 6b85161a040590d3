// The widgets' colour record with its colour models, the dash record of borders, and the float
// rectangle helpers the widgets lay themselves out with.
//
// Rectangles are the PDF core's float rectangles: x0 left, x1 right, y0 bottom, y1 top (y grows
// upwards); a rectangle is empty when left >= right or bottom >= top.
#pragma once

#include <cstdint>

#include <QByteArray>

#include "pdfcore/geometry.h"

using PWL_FloatRect = qx::pdfcore::Rect;
using PWL_FloatPoint = qx::pdfcore::Point;
using PWL_Matrix = qx::pdfcore::Matrix;

inline constexpr int COLORTYPE_TRANSPARENT = 0;
inline constexpr int COLORTYPE_GRAY = 1;
inline constexpr int COLORTYPE_RGB = 2;
inline constexpr int COLORTYPE_CMYK = 3;

// Components lie in 0..1 (for CMYK 0 is no ink; for gray and RGB 0 is black). Components the
// type does not use are carried along.
struct CPWL_WidgetColor {
    std::int32_t nColorType = COLORTYPE_TRANSPARENT;
    float fColor1 = 0;  // gray, red or cyan
    float fColor2 = 0;  // green or magenta
    float fColor3 = 0;  // blue or yellow
    float fColor4 = 0;  // black

    CPWL_WidgetColor() = default;
    CPWL_WidgetColor(std::int32_t type, float c1 = 0, float c2 = 0, float c3 = 0, float c4 = 0)
        : nColorType(type)
        , fColor1(c1)
        , fColor2(c2)
        , fColor3(c3)
        , fColor4(c4)
    {}

    // Converts the components in place between gray, RGB and CMYK; the type becomes newType in
    // every case, also when the conversion wrote nothing (a component out of range).
    void ConvertToType(std::int32_t newType);

    friend bool operator==(const CPWL_WidgetColor&, const CPWL_WidgetColor&) = default;
};

// Dash, gap and phase of a dashed border.
struct CPWL_DashPattern {
    std::int32_t nDash = 0;
    std::int32_t nGap = 0;
    std::int32_t nPhase = 0;
    friend bool operator==(const CPWL_DashPattern&, const CPWL_DashPattern&) = default;
};

// Colour model conversions; an input outside 0..1 makes them write nothing.
void ConvertGrayToRGB(float gray, float& r, float& g, float& b);
void ConvertGrayToCMYK(float gray, float& c, float& m, float& y, float& k);
void ConvertRGBToGray(float r, float g, float b, float& gray);
void ConvertRGBToCMYK(float r, float g, float b, float& c, float& m, float& y, float& k);
void ConvertCMYKToGray(float c, float m, float y, float k, float& gray);
void ConvertCMYKToRGB(float c, float m, float y, float k, float& r, float& g, float& b);

// The darker shade of bevelled borders (a transparent colour counts as white).
CPWL_WidgetColor DivideColor(const CPWL_WidgetColor& color, float divisor);
CPWL_WidgetColor SubtractColor(const CPWL_WidgetColor& color, float amount);
bool IsDarkColor(const CPWL_WidgetColor& color);
// Writes r, g, b for gray, RGB and CMYK colours; type only for a transparent colour (0).
void ConvertColorToRGB(const CPWL_WidgetColor& color, int& type, float& r, float& g, float& b);
// 0xAARRGGBB with components truncated; 0 for a transparent colour.
std::uint32_t ColorToARGB(const CPWL_WidgetColor& color, int alpha);
// The colour operator: "0.5 g\n", "1 0 0.5 rg\n", "0 0 0 1 k\n" (upper case for stroking);
// empty for a transparent colour, which tells every builder to leave its part out.
QByteArray GetColorAppStream(const CPWL_WidgetColor& color, bool fill = true);

// Left and right, bottom and top swapped where they cross.
PWL_FloatRect NormalizeFloatRect(const PWL_FloatRect& rect);
// Shrunk (grown) by x on every side and normalised; an empty rectangle is returned unchanged.
PWL_FloatRect DeflateFloatRect(const PWL_FloatRect& rect, float x);
PWL_FloatRect InflateFloatRect(const PWL_FloatRect& rect, float x);
PWL_FloatRect OffsetFloatRect(const PWL_FloatRect& rect, float dx, float dy);
// Scaled about its centre.
PWL_FloatRect ScaleFloatRect(const PWL_FloatRect& rect, float factor);
// The largest square centred in the rectangle.
PWL_FloatRect GetCenteredSquare(const PWL_FloatRect& rect);
bool RectContainsRect(const PWL_FloatRect& outer, const PWL_FloatRect& inner);

// Float comparison with the widgets' tolerance of 0.0001.
inline bool IsFloatZero(float f)
{
    return f < 0.0001f && f > -0.0001f;
}
inline bool IsFloatEqual(float a, float b)
{
    return IsFloatZero(a - b);
}
inline bool IsFloatBigger(float a, float b)
{
    return a > b && !IsFloatEqual(a, b);
}
inline bool IsFloatSmaller(float a, float b)
{
    return a < b && !IsFloatEqual(a, b);
}

namespace qx::widgets {

// Content-stream text: numbers in the core's float form, items appended as given.
class StreamText {
public:
    StreamText& operator<<(float value);
    StreamText& operator<<(double value) { return *this << float(value); }
    StreamText& operator<<(int value);
    StreamText& operator<<(const char* text)
    {
        bytes_ += text;
        return *this;
    }
    StreamText& operator<<(const QByteArray& text)
    {
        bytes_ += text;
        return *this;
    }
    // "x y" (two numbers and a blank between them).
    StreamText& point(float x, float y) { return *this << x << " " << y; }

    const QByteArray& bytes() const { return bytes_; }
    bool isEmpty() const { return bytes_.isEmpty(); }

private:
    QByteArray bytes_;
};

}  // namespace qx::widgets
