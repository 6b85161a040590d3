/*
 * Converts widget colours between gray, RGB and CMYK, derives border shades from them, and renders
 * a colour as a packed ARGB value or a PDF colour operator. The free conversion functions do the
 * arithmetic; ConvertToType and ConvertColorToRGB pick one by the colour's type. The second half
 * is plain arithmetic on float rectangles, followed by the number output of StreamText, through
 * which the colour operators are written.
 */
#include "widgets/widget_color.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pdfcore/number_format.h"

namespace {

// NaN fails both comparisons and so counts as out of range.
bool inUnitRange(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return v >= 0 && v <= 1; });
}

}  // namespace

void ConvertGrayToRGB(float gray, float& r, float& g, float& b)
{
    if (!inUnitRange({gray}))
        return;
    r = g = b = gray;
}

void ConvertGrayToCMYK(float gray, float& c, float& m, float& y, float& k)
{
    if (!inUnitRange({gray}))
        return;
    c = m = y = 0;
    // Gray goes wholly to the black component: 0.25 becomes 0 0 0 0.75.
    k = 1.0f - gray;
}

void ConvertRGBToGray(float r, float g, float b, float& gray)
{
    if (!inUnitRange({r, g, b}))
        return;
    // The weights add up to 1, so white stays 1 and black 0; pure red gives 0.3.
    gray = 0.3f * r + 0.59f * g + 0.11f * b;
}

void ConvertRGBToCMYK(float r, float g, float b, float& c, float& m, float& y, float& k)
{
    if (!inUnitRange({r, g, b}))
        return;
    c = 1.0f - r;
    m = 1.0f - g;
    y = 1.0f - b;
    // Black is the ink common to all three: RGB 0.2 0.4 0.6 gives c 0.8, m 0.6, y 0.4 and k 0.4.
    k = std::min({c, m, y});
}

void ConvertCMYKToGray(float c, float m, float y, float k, float& gray)
{
    if (!inUnitRange({c, m, y, k}))
        return;
    // Inks are weighted as in ConvertRGBToGray and black is added in full. The sum is capped at 1
    // so that heavy ink ends at black and not below 0.
    gray = 1.0f - std::min(1.0f, 0.3f * c + 0.59f * m + 0.11f * y + k);
}

void ConvertCMYKToRGB(float c, float m, float y, float k, float& r, float& g, float& b)
{
    if (!inUnitRange({c, m, y, k}))
        return;
    // Black is added to each ink and capped: c 0.5 with k 0.7 makes 1.2, cut to 1, so r is 0.
    r = 1.0f - std::min(1.0f, c + k);
    g = 1.0f - std::min(1.0f, m + k);
    b = 1.0f - std::min(1.0f, y + k);
}

// The same fields serve as input and output. That works because the converters take their inputs
// by value, so writing fColor1 does not change a component still to be read. Fields the new type
// does not use keep what they held: after RGB to gray, fColor2 and fColor3 still have the old
// green and blue.
void CPWL_WidgetColor::ConvertToType(std::int32_t newType)
{
    switch (nColorType) {
    case COLORTYPE_GRAY:
        if (newType == COLORTYPE_RGB)
            ConvertGrayToRGB(fColor1, fColor1, fColor2, fColor3);
        else if (newType == COLORTYPE_CMYK)
            ConvertGrayToCMYK(fColor1, fColor1, fColor2, fColor3, fColor4);
        break;
    case COLORTYPE_RGB:
        if (newType == COLORTYPE_GRAY)
            ConvertRGBToGray(fColor1, fColor2, fColor3, fColor1);
        else if (newType == COLORTYPE_CMYK)
            ConvertRGBToCMYK(fColor1, fColor2, fColor3, fColor1, fColor2, fColor3, fColor4);
        break;
    case COLORTYPE_CMYK:
        if (newType == COLORTYPE_GRAY)
            ConvertCMYKToGray(fColor1, fColor2, fColor3, fColor4, fColor1);
        else if (newType == COLORTYPE_RGB)
            ConvertCMYKToRGB(fColor1, fColor2, fColor3, fColor4, fColor1, fColor2, fColor3);
        break;
    default:
        break;
    }
    nColorType = newType;
}

CPWL_WidgetColor DivideColor(const CPWL_WidgetColor& color, float divisor)
{
    CPWL_WidgetColor out(color.nColorType);
    switch (color.nColorType) {
    case COLORTYPE_TRANSPARENT:
        // Transparent is treated as white and the result is opaque RGB: a divisor of 2 gives 0.5
        // 0.5 0.5.
        out.nColorType = COLORTYPE_RGB;
        out.fColor1 = out.fColor2 = out.fColor3 = 1.0f / divisor;
        break;
    case COLORTYPE_GRAY:
    case COLORTYPE_RGB:
    case COLORTYPE_CMYK:
        out.fColor1 = color.fColor1 / divisor;
        out.fColor2 = color.fColor2 / divisor;
        out.fColor3 = color.fColor3 / divisor;
        out.fColor4 = color.fColor4 / divisor;
        break;
    default:
        break;
    }
    return out;
}

CPWL_WidgetColor SubtractColor(const CPWL_WidgetColor& color, float amount)
{
    CPWL_WidgetColor out(color.nColorType);
    switch (color.nColorType) {
    case COLORTYPE_TRANSPARENT:
        out.nColorType = COLORTYPE_RGB;
        // White less the amount: 0.25 gives 0.75 in each channel, and an amount above 1 stops at
        // 0.
        out.fColor1 = out.fColor2 = out.fColor3 = std::max(1.0f - amount, 0.0f);
        break;
    case COLORTYPE_GRAY:
    case COLORTYPE_RGB:
    case COLORTYPE_CMYK:
        out.fColor1 = std::max(color.fColor1 - amount, 0.0f);
        out.fColor2 = std::max(color.fColor2 - amount, 0.0f);
        out.fColor3 = std::max(color.fColor3 - amount, 0.0f);
        out.fColor4 = std::max(color.fColor4 - amount, 0.0f);
        break;
    default:
        break;
    }
    return out;
}

bool IsDarkColor(const CPWL_WidgetColor& color)
{
    switch (color.nColorType) {
    case COLORTYPE_TRANSPARENT:
        return false;
    case COLORTYPE_GRAY:
        return color.fColor1 < 0.5f;
    case COLORTYPE_RGB:
        // Equivalent to a mean below one half; exactly 1.5 is not dark.
        return color.fColor1 + color.fColor2 + color.fColor3 < 1.5f;
    case COLORTYPE_CMYK:
        return color.fColor1 + color.fColor2 + color.fColor3 + color.fColor4 > 2.0f;
    default:
        return true;
    }
}

// The outputs may stay untouched: a transparent colour sets type alone, and gray or CMYK
// components outside 0..1 write nothing. Callers therefore set r, g and b beforehand, as
// ColorToARGB does.
void ConvertColorToRGB(const CPWL_WidgetColor& color, int& type, float& r, float& g, float& b)
{
    switch (color.nColorType) {
    case COLORTYPE_TRANSPARENT:
        type = COLORTYPE_TRANSPARENT;
        break;
    case COLORTYPE_GRAY:
        ConvertGrayToRGB(color.fColor1, r, g, b);
        break;
    case COLORTYPE_RGB:
        r = color.fColor1;
        g = color.fColor2;
        b = color.fColor3;
        break;
    case COLORTYPE_CMYK:
        ConvertCMYKToRGB(color.fColor1, color.fColor2, color.fColor3, color.fColor4, r, g, b);
        break;
    default:
        break;
    }
}

std::uint32_t ColorToARGB(const CPWL_WidgetColor& color, int alpha)
{
    int a = alpha;
    float r = 0, g = 0, b = 0;
    // The alpha is passed in the type slot. A transparent colour writes COLORTYPE_TRANSPARENT,
    // which is 0, into it, and with r, g and b left at 0 the whole result is 0. Other colours
    // leave the alpha alone.
    ConvertColorToRGB(color, a, r, g, b);
    // Truncates: 0.5 * 255 = 127.5 becomes 127, so mid gray with alpha 255 is 0xFF7F7F7F. The mask
    // keeps a component outside 0..1 from spilling into its neighbours.
    auto channel = [](float v) { return std::uint32_t(int(v * 255.0f)) & 0xFF; };
    return (std::uint32_t(a) & 0xFF) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

QByteArray GetColorAppStream(const CPWL_WidgetColor& color, bool fill)
{
    qx::widgets::StreamText out;
    switch (color.nColorType) {
    case COLORTYPE_GRAY:
        out << color.fColor1 << " " << (fill ? "g" : "G") << "\n";
        break;
    case COLORTYPE_RGB:
        out << color.fColor1 << " " << color.fColor2 << " " << color.fColor3 << " "
            << (fill ? "rg" : "RG") << "\n";
        break;
    case COLORTYPE_CMYK:
        out << color.fColor1 << " " << color.fColor2 << " " << color.fColor3 << " " << color.fColor4
            << " " << (fill ? "k" : "K") << "\n";
        break;
    default:
        break;
    }
    return out.bytes();
}

PWL_FloatRect NormalizeFloatRect(const PWL_FloatRect& rect)
{
    PWL_FloatRect out = rect;
    if (out.x0 > out.x1)
        std::swap(out.x0, out.x1);
    if (out.y0 > out.y1)
        std::swap(out.y0, out.y1);
    return out;
}

PWL_FloatRect DeflateFloatRect(const PWL_FloatRect& rect, float x)
{
    if (rect.isEmpty())
        return rect;
    // Shrinking by more than half the width crosses the edges, and normalising swaps them back:
    // 0..10 shrunk by 6 is 6..4, returned as 4..6. The result is therefore not empty, and a caller
    // that cares has to check the size first.
    return NormalizeFloatRect({rect.x0 + x, rect.y0 + x, rect.x1 - x, rect.y1 - x});
}

PWL_FloatRect InflateFloatRect(const PWL_FloatRect& rect, float x)
{
    if (rect.isEmpty())
        return rect;
    return NormalizeFloatRect({rect.x0 - x, rect.y0 - x, rect.x1 + x, rect.y1 + x});
}

PWL_FloatRect OffsetFloatRect(const PWL_FloatRect& rect, float dx, float dy)
{
    return {rect.x0 + dx, rect.y0 + dy, rect.x1 + dx, rect.y1 + dy};
}

PWL_FloatRect ScaleFloatRect(const PWL_FloatRect& rect, float factor)
{
    const float cx = (rect.x0 + rect.x1) / 2;
    // Half the width times the factor, laid on both sides of the centre: 0..10 with 0.5 becomes
    // 2.5..7.5.
    const float hw = (rect.x1 - rect.x0) / 2 * factor;
    const float cy = (rect.y0 + rect.y1) / 2;
    const float hh = (rect.y1 - rect.y0) / 2 * factor;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

PWL_FloatRect GetCenteredSquare(const PWL_FloatRect& rect)
{
    const float cx = (rect.x0 + rect.x1) / 2;
    const float cy = (rect.y0 + rect.y1) / 2;
    // The shorter side decides: a rectangle 10 wide and 4 high from the origin gives the square
    // 3..7 by 0..4.
    const float s = std::min(rect.x1 - rect.x0, rect.y1 - rect.y0) / 2;
    return {cx - s, cy - s, cx + s, cy + s};
}

bool RectContainsRect(const PWL_FloatRect& outer, const PWL_FloatRect& inner)
{
    // Shared edges count as contained, so a rectangle contains itself.
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && outer.x1 >= inner.x1 &&
        outer.y1 >= inner.y1;
}

namespace qx::widgets {

StreamText& StreamText::operator<<(float value)
{
    // Uses the core's formatter so that numbers here look the same as elsewhere in the PDF output.
    bytes_ += QByteArray::fromStdString(qx::pdfcore::formatFloat(value));
    return *this;
}

StreamText& StreamText::operator<<(int value)
{
    bytes_ += QByteArray::number(value);
    return *this;
}

}  // namespace qx::widgets
