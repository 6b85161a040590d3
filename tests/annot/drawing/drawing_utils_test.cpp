// Shared drawing helpers: the page-edge clamp, segment tests, the rubber-band colour, scale
// ratios and the opacity state of appearances.
#include "annot/drawing/drawing_utils.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <gtest/gtest.h>

#include <cmath>

using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;

namespace {

TEST(DrawingUtilsTest, PointLeavingThroughTheTopStopsBelowItAndNoOtherEdgeIsLookedAt)
{
    const IntRect page {100, 50, 400, 450};
    QPoint p(350, 20);
    KeepPointInsidePage(QPoint(300, 200), p, page, &p, 2.0f);
    EXPECT_EQ(p, QPoint(350, 60));  // 50 + 5 * 2 + 0.5, truncated
    // Out through the top-right corner: the segment touches the top and the right edge, but
    // after the top edge no other is looked at, so x stays beyond the right edge.
    p = QPoint(430, 20);
    KeepPointInsidePage(QPoint(380, 70), p, page, &p, 2.0f);
    EXPECT_EQ(p, QPoint(430, 60));
    // Out through the left edge: x moves to left + 5 + 0.5, truncated.
    p = QPoint(80, 30);
    KeepPointInsidePage(QPoint(150, 200), p, page, &p, 1.0f);
    EXPECT_EQ(p, QPoint(105, 30));
    // Across the bottom edge at zoom 1.5: 7.5 px inside, truncated.
    p = QPoint(200, 470);
    KeepPointInsidePage(QPoint(200, 300), p, page, &p, 1.5f);
    EXPECT_EQ(p, QPoint(200, 442));
    // A segment that crosses nothing leaves the point alone, as does an empty page.
    p = QPoint(200, 300);
    KeepPointInsidePage(QPoint(150, 200), p, page, &p, 1.0f);
    EXPECT_EQ(p, QPoint(200, 300));
    p = QPoint(-10, -10);
    KeepPointInsidePage(QPoint(0, 0), p, IntRect {}, &p, 1.0f);
    EXPECT_EQ(p, QPoint(-10, -10));
}

TEST(DrawingUtilsTest, SegmentsMeetWhenTheyCrossTouchOrShareAnEnd)
{
    EXPECT_TRUE(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_TRUE(SegmentsIntersect(0, 0, 10, 0, 10, 0, 20, 5)) << "a shared end point";
    EXPECT_TRUE(SegmentsIntersect(0, 0, 10, 0, 5, 0, 20, 0)) << "collinear overlap";
    EXPECT_FALSE(SegmentsIntersect(0, 0, 10, 0, 11, 0, 20, 0));
    EXPECT_FALSE(SegmentsIntersect(0, 0, 10, 10, 0, 1, 9, 10)) << "parallel, boxes overlap";
    // Large device coordinates do not overflow the cross products.
    EXPECT_TRUE(SegmentsIntersect(-60000, 0, 60000, 0, 0, -60000, 0, 60000));
}

TEST(DrawingUtilsTest, PreviewColourAndVectors)
{
    COLORREF red = 0x0000FF;
    XorPreviewColor(&red);
    EXPECT_EQ(red, 0xAAAA55u);
    XorPreviewColor(&red);
    EXPECT_EQ(red, 0x0000FFu);

    Point out;
    EXPECT_EQ(RotateVector(&out, Point {1, 0}, 1.5707964f), &out);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6) << "counter-clockwise in page space";
    Point v {3, 4};
    NormalizeVector(&v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(DrawingUtilsTest, MeasureRatiosGiveTheNumbersAndUnitsPerInch)
{
    const struct {
        const char* ratio;
        float first, second, factor;
    } cases[] = {
        {"1 in = 1 in", 1, 1, 1}, {"1 mm = 10 mm", 1, 10, 25.4f}, {"2 cm = 3 m", 2, 3, 2.54f},
        {"1 pt = 2 in", 1, 2, 72}, {"1 ft = 2 ft", 1, 2, 1.0f / 12},
        {"1 yd = 1 yd", 1, 1, 1.0f / 36}, {"1 m = 1 m", 1, 1, 0.0254f},
        {"1 km = 1 km", 1, 1, 0.0000254f}, {"1 mi = 1 mi", 1, 1, 1.0f / 63360},
        {"0.5 p = 12 p", 0.5f, 12, 6},
        {"1 furlong = 1 in", 1, 1, 7},  // unknown unit: the caller's factor stays
    };
    for (const auto& c : cases) {
        float first = 7, second = 7, factor = 7;
        ParseMeasureRatio(QString::fromLatin1(c.ratio), &first, &second, &factor);
        EXPECT_FLOAT_EQ(first, c.first) << c.ratio;
        EXPECT_FLOAT_EQ(second, c.second) << c.ratio;
        EXPECT_FLOAT_EQ(factor, c.factor) << c.ratio;
    }
    float first = 7, second = 7, factor = 7;
    ParseMeasureRatio(QString(), &first, &second, &factor);
    EXPECT_EQ(first + second + factor, 21) << "an empty ratio changes nothing";
}

TEST(DrawingUtilsTest, OpacityStateReplacesTheAppearancesGraphicsStates)
{
    Document doc = Document::createBlank();
    Object annot = Object::newDictionary(doc);
    Object normal = Object::newStream(doc, "/QEL gs 0 0 m\n");
    Object ap = Object::newDictionary(doc);
    ap.set("N", normal);
    annot.set("AP", ap);
    AddAppearanceOpacityState(0.5f, annot);
    Object gs = annot.getPath("AP/N/Resources/ExtGState/QEL");
    ASSERT_TRUE(gs.isDictionary());
    EXPECT_TRUE(gs.get("Type").isName("ExtGState"));
    EXPECT_FLOAT_EQ(float(gs.get("CA").toReal()), 0.5f);
    EXPECT_FLOAT_EQ(float(gs.get("ca").toReal()), 0.5f);
    EXPECT_TRUE(gs.get("AIS").isBoolean());
    EXPECT_FALSE(gs.get("AIS").toBool(true));

    Object states = annot.getPath("AP/N/Resources/ExtGState");
    states.set("Old", Object::newDictionary(doc));
    AddAppearanceOpacityState(0.25f, annot);
    states = annot.getPath("AP/N/Resources/ExtGState");
    EXPECT_FALSE(states.contains("Old")) << "a new dictionary replaces the old states";
    EXPECT_FLOAT_EQ(float(states.get("QEL").get("CA").toReal()), 0.25f);
}

}  // namespace
