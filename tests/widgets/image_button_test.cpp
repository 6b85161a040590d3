// The image and icon windows' placement and text, and the push-button face layouts.
#include <gtest/gtest.h>

#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "widgets/edit_app_stream.h"
#include "widgets/image.h"

using namespace qx::pdfcore;

namespace {

Object numbers(const Document& doc, std::initializer_list<double> values)
{
    Object a = Object::newArray(doc);
    for (double v : values)
        a.append(Object::real(v));
    return a;
}

// A form XObject with /BBox 0 0 w h and, unless empty, the /Name `name`.
Object imageStream(const Document& doc, float w, float h, const char* name = "ImgA")
{
    Object dict = Object::newDictionary(doc);
    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    dict.set("BBox", numbers(doc, {0, 0, w, h}));
    if (*name)
        dict.set("Name", Object::name(name));
    return Object::newStream(doc, QByteArray("0 0 1 1 re f"), StreamEncoding::None, dict);
}

// One fit dictionary and the scales expected for an image of boxWidth by 20 in a window of 100 by
// 100.
struct IconCase {
    const char* sw;  // "" leaves the entry out
    const char* s;
    float boxWidth;
    float x, y;
};

TEST(IconTest, ScalesByTheIconFit)
{
    const Document doc = Document::createBlank();
    // With a box 50 wide the full scales are 100 / 50 = 2 across and 100 / 20 = 5 upwards.
    // Proportional fitting uses 2 for both. The B row stays at 1 because the image is smaller than
    // the window.
    const IconCase cases[] = {
        {"", "", 50, 2, 2},        // always, proportional: the smaller of 2 and 5
        {"", "A", 50, 2, 5},       // anamorphic
        {"B", "", 50, 1, 1},       // only when bigger
        {"N", "", 50, 1, 1},       // never
        {"S", "A", 50, 2, 5},      // smaller than the rectangle
        {"A", "A", 0.5f, 100, 5},  // a width below 1 is divided by 1
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(std::string(c.sw) + "/" + c.s);
        // A new dictionary for every case, so that an entry set for one row cannot carry over to
        // the next.
        Object fit = Object::newDictionary(doc);
        // Leaving an entry out tests its default: without SW the image is always scaled, and
        // without S it is scaled proportionally.
        if (*c.sw)
            fit.set("SW", Object::name(c.sw));
        if (*c.s)
            fit.set("S", Object::name(c.s));
        CPWL_Icon icon;
        PWL_CREATEPARAM cp;
        cp.dwFlags = PWL_STYLE_VISIBLE;
        cp.rcRectWnd = {0, 0, 100, 100};
        icon.Create(cp);
        icon.SetIconFit(fit);
        icon.SetImageStream(imageStream(doc, c.boxWidth, 20));
        float x = 0, y = 0;
        icon.GetScale(x, y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        icon.Destroy();
    }
}

TEST(IconTest, PositionsAndWritesTheImage)
{
    const Document doc = Document::createBlank();
    Object fit = Object::newDictionary(doc);
    // N keeps the scale at 1, so the offsets asserted below depend only on the free space and the
    // two fractions in A.
    fit.set("SW", Object::name("N"));
    fit.set("A", numbers(doc, {0.5, 0.5}));
    CPWL_Icon icon;
    PWL_CREATEPARAM cp;
    cp.dwFlags = PWL_STYLE_VISIBLE;
    cp.rcRectWnd = {10, 20, 110, 120};
    icon.Create(cp);
    icon.SetIconFit(fit);
    icon.SetImageStream(imageStream(doc, 50, 20));
    float x = 0, y = 0;
    icon.GetImageOffset(x, y);
    // Half of the free space on each axis: (100 - 50) x 0.5 = 25 and (100 - 20) x 0.5 = 40.
    EXPECT_FLOAT_EQ(x, 25);
    EXPECT_FLOAT_EQ(y, 40);
    // The clip is the window rectangle. The image is moved by the window corner plus the offset,
    // which gives 10 + 25 = 35 and 20 + 40 = 60.
    EXPECT_EQ(icon.GetImageAppStream(),
        QByteArray("q\n10 20 100 100 re W n\n1 0 0 1 35 60 cm\n1 0 0 1 0 0 cm\n"
                   "0 g 0 G 1 w /ImgA Do\nQ\n"));

    // No record: neither proportional nor placed.
    CPWL_Icon bare;
    EXPECT_FALSE(bare.IsProportionalScale());
    EXPECT_EQ(bare.GetScaleMethod(), 0);
    // With an empty record, the second argument alone turns proportional scaling on.
    bare.SetIconFit(Object(), true);
    EXPECT_TRUE(bare.IsProportionalScale());

    CPWL_Image unnamed;
    unnamed.Create(cp);
    // The Do operator needs a resource name. An image without /Name has none to offer, so nothing
    // is written.
    unnamed.SetImageStream(imageStream(doc, 50, 20, ""));
    EXPECT_TRUE(unnamed.GetImageAppStream().isEmpty());
    unnamed.SetImageStream(Object());
    // Both start at 1, so the zeros show that the call writes its outputs even without an image.
    float w = 1, h = 1;
    unnamed.GetImageSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    unnamed.Destroy();
    icon.Destroy();
}

// The inputs of one layout call with the caption and icon rectangles it must return. An empty
// rectangle means that the part is not shown.
struct LayoutCase {
    int layout;
    bool hasIcon;
    float fontSize;  // 0: automatic
    float captionWidth, captionHeight;
    PWL_FloatRect caption, icon;
};

TEST(PushButtonLayoutTest, PlacesCaptionAndIcon)
{
    const PWL_FloatRect tall {0, 0, 30, 40};
    const PWL_FloatRect wide {0, 0, 90, 30};
    const PWL_FloatRect none {};
    // In layout 2 a caption 12 high takes 0 to 12 and the icon gets 12 to 40, while a height of 41
    // exceeds the 40 available and the caption takes the whole face. In layout 4 a caption 20 wide
    // starts at 90 - 20 = 60, and one 90 wide leaves the icon no room.
    const LayoutCase cases[] = {
        {0, true, 10, 5, 12, tall, none},
        {1, true, 10, 5, 12, none, tall},
        {2, true, 10, 5, 12, {0, 0, 30, 12}, {0, 12, 30, 40}},
        {2, true, 10, 5, 41, tall, none},   // does not fit above the icon
        {2, false, 10, 5, 12, tall, none},  // no icon: caption only
        {3, true, 10, 5, 12, {0, 28, 30, 40}, {0, 0, 30, 28}},
        {4, true, 0, 20, 10, {60, 0, 90, 30}, {0, 0, 60, 30}},
        {4, true, 0, 50, 10, {40, 0, 90, 30}, {0, 0, 40, 30}},
        {4, true, 0, 90, 10, wide, none},
        {4, true, 10, 95, 10, wide, none},
        {5, true, 10, 20, 10, {0, 0, 20, 30}, {20, 0, 90, 30}},
        {6, true, 10, 20, 10, wide, wide},
        {9, true, 10, 20, 10, none, none},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.layout);
        // The side-by-side layouts need the wide face. A new row with another layout number gets
        // the tall one, so its expected rectangles must match that choice.
        const PWL_FloatRect r =
            c.layout == 4 || c.layout == 5 || c.layout == 6 || c.layout == 9 ? wide : tall;
        const PushButtonLayout got = CalcPushButtonLayout(
            r, c.layout, c.hasIcon, c.fontSize, c.captionWidth, c.captionHeight);
        for (auto [g, e] : {std::pair(got.caption, c.caption), std::pair(got.icon, c.icon)}) {
            EXPECT_FLOAT_EQ(g.x0, e.x0);
            EXPECT_FLOAT_EQ(g.y0, e.y0);
            EXPECT_FLOAT_EQ(g.x1, e.x1);
            EXPECT_FLOAT_EQ(g.y1, e.y1);
        }
    }
}

TEST(PushButtonLayoutTest, FaceTextClipsTheIcon)
{
    const Document doc = Document::createBlank();
    const PWL_FloatRect r {0, 0, 40, 20};
    const CPWL_WidgetColor black(COLORTYPE_GRAY, 0);
    const Object image = imageStream(doc, 40, 20);
    // Two clips are nested here, the outer one for the face and the inner one for the image
    // window, and each q has its own Q. The image is as large as the face, so its scale is 1. No
    // font is needed without a caption.
    EXPECT_EQ(GetPushButtonAppStream(r, nullptr, 0, image, Object(), {}, black, 10, 1, 0, nullptr),
        QByteArray("q\n0 0 40 20 re W n\nq\n0 0 40 20 re W n\n1 0 0 1 0 0 cm\n1 0 0 1 0 0 cm\n"
                   "0 g 0 G 1 w /ImgA Do\nQ\nQ\n"));
    // Neither icon nor caption text, and an unknown layout: no face.
    EXPECT_TRUE(
        GetPushButtonAppStream(r, nullptr, 0, Object(), Object(), {}, black, 10, 1, 0, nullptr)
            .isEmpty());
    // The unknown layout places neither part, so the face is empty although both an image and a
    // caption are given.
    EXPECT_TRUE(
        GetPushButtonAppStream(r, nullptr, 0, image, Object(), "A", black, 10, 9, 0, nullptr)
            .isEmpty());
    EXPECT_EQ(CalcCombFontSize(nullptr, r, 4), 0);
}

}  // namespace

namespace {

TEST(CombFontSizeTest, FitsTheBoxOfAnOwnFontOnly)
{
    const Document doc = Document::createBlank();
    // Builds a minimal font dictionary, makes it an indirect object and loads it. The dictionary
    // holds no font file of its own.
    auto fontOf = [&](const char* subtype, const char* base) {
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Font"));
        dict.set("Subtype", Object::name(subtype));
        dict.set("BaseFont", Object::name(base));
        return PdfFont::load(doc, Object::addIndirect(doc, dict));
    };
    const PWL_FloatRect rect {0, 0, 100, 20};
    const auto standard = fontOf("Type1", "Helvetica");
    ASSERT_TRUE(standard);
    // A standard font gives 0 even though the rectangle and the cell count are usable.
    EXPECT_EQ(CalcCombFontSize(standard.get(), rect, 4), 0);
    const auto own = fontOf("TrueType", "DejaVuSans");
    ASSERT_TRUE(own && own->program());
    const Rect box = own->program()->bbox();
    ASSERT_GT(box.x1 - box.x0, 0);
    // Four cells in a width of 100 leave 25 for each, and the font box is measured in thousandths
    // of the font size. The smaller limit wins: a box 1000 wide and 1250 high would give 25 and
    // 16, hence 16. The corners are cut to whole numbers before subtracting, and the expected
    // value has to do the same.
    const float expected = std::min(25 * 1000.0f / float(int(box.x1) - int(box.x0)),
        20 * 1000.0f / float(int(box.y1) - int(box.y0)));
    EXPECT_FLOAT_EQ(CalcCombFontSize(own.get(), rect, 4), expected);
    // A cell count of zero returns 0 and does not reach a division by it.
    EXPECT_EQ(CalcCombFontSize(own.get(), rect, 0), 0);
}

}  // namespace
