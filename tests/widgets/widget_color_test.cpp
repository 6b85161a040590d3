/*
 * Pins down the colour arithmetic and rectangle helpers of the widgets with worked values. Colours
 * are converted between gray, RGB and CMYK, darkened, tested for darkness and turned into device
 * values or content stream operators. Many cases deal with what is left untouched: spare
 * components, results for values outside 0..1, and types that are no colour model. The rectangle
 * part covers which helpers normalise their result and which do not.
 */
#include <gtest/gtest.h>

#include "widgets/widget_color.h"

namespace {

// Compares all four components, including those the type does not use, so leftovers from a
// conversion are checked too.
void expectColor(const CPWL_WidgetColor& c, int type, float c1, float c2, float c3, float c4)
{
    EXPECT_EQ(c.nColorType, type);
    EXPECT_FLOAT_EQ(c.fColor1, c1);
    EXPECT_FLOAT_EQ(c.fColor2, c2);
    EXPECT_FLOAT_EQ(c.fColor3, c3);
    EXPECT_FLOAT_EQ(c.fColor4, c4);
}

// Takes left, right, bottom, top, while a PWL_FloatRect is initialised as left, bottom, right,
// top.
void expectRect(const PWL_FloatRect& r, float left, float right, float bottom, float top)
{
    EXPECT_FLOAT_EQ(r.x0, left);
    EXPECT_FLOAT_EQ(r.x1, right);
    EXPECT_FLOAT_EQ(r.y0, bottom);
    EXPECT_FLOAT_EQ(r.y1, top);
}

}  // namespace

TEST(WidgetColor, ConvertToTypeBetweenModels)
{
    CPWL_WidgetColor gray(COLORTYPE_GRAY, 0.25f);
    // Gray turns into black ink alone: k = 1 - 0.25 = 0.75.
    gray.ConvertToType(COLORTYPE_CMYK);
    expectColor(gray, COLORTYPE_CMYK, 0, 0, 0, 0.75f);
    gray.ConvertToType(COLORTYPE_GRAY);
    expectColor(gray, COLORTYPE_GRAY, 0.25f, 0, 0, 0.75f);  // component 4 is carried along

    CPWL_WidgetColor red(COLORTYPE_RGB, 1, 0, 0);
    // Each ink is 1 minus its colour, giving 0, 1, 1, and k is the smallest of them, 0.
    red.ConvertToType(COLORTYPE_CMYK);
    expectColor(red, COLORTYPE_CMYK, 0, 1, 1, 0);

    // c, m and y are not reduced by k.
    CPWL_WidgetColor rgb(COLORTYPE_RGB, 0.2f, 0.4f, 0.6f);
    rgb.ConvertToType(COLORTYPE_CMYK);
    expectColor(rgb, COLORTYPE_CMYK, 0.8f, 0.6f, 0.4f, 0.4f);

    // c + k above 1 gives a red of exactly 0; component 4 stays.
    CPWL_WidgetColor cmyk(COLORTYPE_CMYK, 0.7f, 0.1f, 0.2f, 0.5f);
    // Red is 1 - min(1, 0.7 + 0.5) = 0, green 1 - 0.6 = 0.4 and blue 1 - 0.7 = 0.3.
    cmyk.ConvertToType(COLORTYPE_RGB);
    EXPECT_EQ(cmyk.fColor1, 0.0f);
    expectColor(cmyk, COLORTYPE_RGB, 0, 0.4f, 0.3f, 0.5f);

    // RGB to gray writes component 1 only.
    CPWL_WidgetColor toGray(COLORTYPE_RGB, 1, 0.5f, 0);
    toGray.ConvertToType(COLORTYPE_GRAY);
    // Gray is 0.3 * 1 + 0.59 * 0.5 = 0.595; the old green of 0.5 stays behind in component 2.
    expectColor(toGray, COLORTYPE_GRAY, 0.3f + 0.295f, 0.5f, 0, 0);
}

TEST(WidgetColor, OutOfRangeWritesNothingButTheTypeChanges)
{
    CPWL_WidgetColor gray(COLORTYPE_GRAY, 1.5f, 0.1f, 0.2f);
    gray.ConvertToType(COLORTYPE_RGB);
    expectColor(gray, COLORTYPE_RGB, 1.5f, 0.1f, 0.2f, 0);

    CPWL_WidgetColor transparent;
    transparent.ConvertToType(COLORTYPE_GRAY);
    EXPECT_EQ(transparent.nColorType, COLORTYPE_GRAY);
    CPWL_WidgetColor odd(7, 0.5f);
    odd.ConvertToType(COLORTYPE_RGB);
    expectColor(odd, COLORTYPE_RGB, 0.5f, 0, 0, 0);

    // Preset to 9, a value no conversion yields, so an output that was not written is
    // recognisable.
    float r = 9, g = 9, b = 9;
    // One component below 0 is enough to refuse the whole conversion.
    ConvertCMYKToRGB(0, 0, -0.1f, 0, r, g, b);
    EXPECT_EQ(r, 9);
    ConvertGrayToRGB(1.0f, r, g, b);  // both ends are allowed
    EXPECT_EQ(b, 1.0f);
}

TEST(WidgetColor, DivideAndSubtract)
{
    // Transparent is treated as white here: 1 / 2 gives an RGB of 0.5 each.
    expectColor(DivideColor(CPWL_WidgetColor(), 2), COLORTYPE_RGB, 0.5f, 0.5f, 0.5f, 0);
    // The second component is divided too, although gray does not use it.
    expectColor(DivideColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0.8f, 0.4f), 2), COLORTYPE_GRAY, 0.4f,
        0.2f, 0, 0);
    // An unknown type keeps its number but loses its components.
    expectColor(DivideColor(CPWL_WidgetColor(9, 0.8f), 2), 9, 0, 0, 0, 0);

    expectColor(SubtractColor(CPWL_WidgetColor(), 0.25f), COLORTYPE_RGB, 0.75f, 0.75f, 0.75f, 0);
    // 0.2 - 0.3 would be negative and is held at 0; the others become 0.2 and 0.7.
    expectColor(SubtractColor(CPWL_WidgetColor(COLORTYPE_RGB, 0.2f, 0.5f, 1), 0.3f), COLORTYPE_RGB,
        0, 0.2f, 0.7f, 0);
    expectColor(SubtractColor(CPWL_WidgetColor(), 2), COLORTYPE_RGB, 0, 0, 0, 0);
}

TEST(WidgetColor, DarknessAndDeviceColours)
{
    EXPECT_FALSE(IsDarkColor(CPWL_WidgetColor()));
    // The limit is exclusive: 0.5 itself is not dark.
    EXPECT_FALSE(IsDarkColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f)));
    EXPECT_TRUE(IsDarkColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0.49f)));
    // Red and green sit at the limit, and the slightly lower blue pulls the weighted gray below
    // it.
    EXPECT_TRUE(IsDarkColor(CPWL_WidgetColor(COLORTYPE_RGB, 0.5f, 0.5f, 0.4f)));
    EXPECT_TRUE(IsDarkColor(CPWL_WidgetColor(COLORTYPE_CMYK, 0.5f, 0.5f, 0.5f, 0.6f)));
    EXPECT_FALSE(IsDarkColor(CPWL_WidgetColor(COLORTYPE_CMYK, 0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(IsDarkColor(CPWL_WidgetColor(5)));

    // The top byte is the alpha. 0.5 * 255 = 127.5 is cut to 127, which is 7F, and not rounded up.
    EXPECT_EQ(ColorToARGB(CPWL_WidgetColor(COLORTYPE_RGB, 1, 0.5f, 0), 255), 0xFFFF7F00u);
    // A transparent colour gives 0 whatever alpha is asked for.
    EXPECT_EQ(ColorToARGB(CPWL_WidgetColor(), 255), 0u);
    EXPECT_EQ(ColorToARGB(CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f), 128), 0x807F7F7Fu);
    EXPECT_EQ(ColorToARGB(CPWL_WidgetColor(COLORTYPE_CMYK, 0, 1, 1, 0), 255), 0xFFFF0000u);
    // Out of range: black with the requested alpha.
    EXPECT_EQ(ColorToARGB(CPWL_WidgetColor(COLORTYPE_GRAY, 2), 100), 0x64000000u);

    int type = 7;
    float r = 0, g = 0, b = 0;
    ConvertColorToRGB(CPWL_WidgetColor(COLORTYPE_RGB, 1.5f, 0, 0), type, r, g, b);
    EXPECT_EQ(type, 7);  // written only for transparent colours
    EXPECT_EQ(r, 1.5f);  // RGB is copied without a range test
}

TEST(WidgetColor, ColourOperators)
{
    // True selects the lower-case fill operators, false the upper-case stroke ones.
    EXPECT_EQ(GetColorAppStream(CPWL_WidgetColor(COLORTYPE_RGB, 1, 0, 0.5f), true), "1 0 0.5 rg\n");
    EXPECT_EQ(
        GetColorAppStream(CPWL_WidgetColor(COLORTYPE_RGB, 1, 0, 0.5f), false), "1 0 0.5 RG\n");
    EXPECT_EQ(GetColorAppStream(CPWL_WidgetColor(COLORTYPE_GRAY, 0.25f), true), "0.25 g\n");
    EXPECT_EQ(
        GetColorAppStream(CPWL_WidgetColor(COLORTYPE_CMYK, 0, 0, 0, 1), false), "0 0 0 1 K\n");
    // Transparent and unknown types write nothing, so the colour already set in the stream stays
    // in force.
    EXPECT_EQ(GetColorAppStream(CPWL_WidgetColor(), true), "");
    EXPECT_EQ(GetColorAppStream(CPWL_WidgetColor(4, 1), true), "");
}

TEST(WidgetRect, DeflateInflateOffsetScale)
{
    const PWL_FloatRect r {0, 0, 10, 4};  // left 0, bottom 0, right 10, top 4
    // 3, 7, 3, 1 crosses vertically and is normalised.
    expectRect(DeflateFloatRect(r, 3), 3, 7, 1, 3);
    expectRect(InflateFloatRect(r, 1), -1, 11, -1, 5);
    // A rectangle without width is returned as it is by both functions, even though it has a
    // height.
    const PWL_FloatRect empty {5, 5, 5, 9};
    expectRect(DeflateFloatRect(empty, 1), 5, 5, 5, 9);
    expectRect(InflateFloatRect(empty, 1), 5, 5, 5, 9);
    // The offset does not normalise: left 3 stays greater than right 2.
    expectRect(OffsetFloatRect(PWL_FloatRect {2, 2, 1, 1}, 1, -1), 3, 2, 1, 0);
    // Scaling keeps the centre (5, 2) and halves the distances: 5 - 2.5 and 5 + 2.5 across, 2 - 1
    // and 2 + 1 upwards.
    expectRect(ScaleFloatRect(r, 0.5f), 2.5f, 7.5f, 1, 3);
    // The side is the shorter extent, 4, centred on x 5, hence 3..7.
    expectRect(GetCenteredSquare(r), 3, 7, 0, 4);
    expectRect(GetCenteredSquare(PWL_FloatRect {0, 0, 4, 10}), 0, 4, 3, 7);
    expectRect(NormalizeFloatRect(PWL_FloatRect {10, 4, 0, 0}), 0, 10, 0, 4);

    // Shared edges count as contained.
    EXPECT_TRUE(RectContainsRect(r, r));
    EXPECT_TRUE(RectContainsRect(r, PWL_FloatRect {1, 1, 9, 3}));
    EXPECT_FALSE(RectContainsRect(r, PWL_FloatRect {1, 1, 11, 3}));
    EXPECT_FALSE(RectContainsRect(r, PWL_FloatRect {-1, 1, 9, 3}));
}
