// Drawing geometry: hit tests, pixel conversions at a fixed 96 dpi, and the painters of XOR
// figures and selection handles.
#include "annot/drawing/drawing_geometry.h"

#include "qx_test_app.h"
#include "view/xor_figures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Checks the geometry helpers against values worked out by hand, and the painters pixel by pixel
// on small images in memory. The conversions take the screen resolution from a provider installed
// through a global setter, so the fixture pins it to 96 x 96 dpi and TearDown puts an empty
// provider back, which keeps the pinned value from reaching later tests. The painting tests keep
// each QPainter in an inner scope, so that painting has ended before the image is read.
class DrawingGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    }
    void TearDown() override { SetDrawingScreenDpiProvider({}); }
};

TEST_F(DrawingGeometryTest, PixelsBecomePagePointsAtTheScreensResolution)
{
    float out = 0;
    // 11 px at 96 dpi are 11 x 72 / 96 = 8.25 points, and the expected result is half of that.
    // With 144 as the larger resolution, 12 px are 6 points and give 3.
    PixelsToPagePoints(11, &out, 1.0f / 72);
    EXPECT_FLOAT_EQ(out, 4.125f);
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 144}; });
    PixelsToPagePoints(12, &out, 1.0f / 72);
    EXPECT_FLOAT_EQ(out, 3.0f) << "the larger of the two resolutions";
    float x = 0, y = 0;
    // Here each axis uses its own resolution and nothing is halved: 96 px at 96 dpi and 144 px at
    // 144 dpi are both one inch, or 72 points.
    PixelsToPageXY(96, 144, &x, &y, 1.0f / 72);
    EXPECT_FLOAT_EQ(x, 72);
    EXPECT_FLOAT_EQ(y, 72);
}

TEST_F(DrawingGeometryTest, DistancesToLines)
{
    EXPECT_FLOAT_EQ(DistancePointToLine(3, 4, 0, 0, 0, 0), 5) << "equal points: the distance";
    EXPECT_FLOAT_EQ(DistancePointToLine(5, 1, 2, 0, 2, 10), 3) << "vertical line";
    EXPECT_NEAR(DistancePointToLine(0, 1, 0, 0, 10, 10), std::sqrt(0.5), 1e-6);
    // The foot of the perpendicular, (50, 0), lies beyond x = 10, where the second point is. A
    // distance to the segment would be about 40.6.
    EXPECT_NEAR(DistancePointToLine(50, 7, 0, 0, 10, 0), 7, 1e-6) << "the infinite line";
}

TEST_F(DrawingGeometryTest, RectanglesAndEllipsesIncludeTheirEdges)
{
    // The bounds are passed as both x values and then both y values, so this box spans x 10 to 30
    // and y 20 to 40.
    EXPECT_TRUE(PointInFloatRect(10, 20, 10, 30, 20, 40));
    EXPECT_TRUE(PointInFloatRect(30, 40, 10, 30, 20, 40));
    EXPECT_FALSE(PointInFloatRect(30.01f, 40, 10, 30, 20, 40));
    EXPECT_TRUE(PointInEllipse(100, 25, 0, 100, 0, 50));
    EXPECT_TRUE(PointInEllipse(50, 50, 0, 100, 0, 50));
    EXPECT_TRUE(PointInEllipse(50, 25, 0, 100, 0, 50));
    // With centre (50, 25) and radii 50 and 25 the sum is 0.96² + 0.92², about 1.77, which is
    // above 1 and so outside.
    EXPECT_FALSE(PointInEllipse(2, 2, 0, 100, 0, 50)) << "a corner of the box";
    EXPECT_FALSE(PointInEllipse(150, 25, 0, 100, 0, 50));
}

TEST_F(DrawingGeometryTest, PolygonTestUsesHalfOpenEdges)
{
    const std::vector<Point> triangle {{0, 0}, {10, 0}, {5, 10}};
    EXPECT_FALSE(PointInPolygon(5, 10, triangle)) << "the apex row counts no edge";
    EXPECT_FALSE(PointInPolygon(2, 10, triangle));
    EXPECT_TRUE(PointInPolygon(5, 9.9f, triangle));
    // An edge owns its lower end but not its upper one. At y = 0 both slanted edges count, one on
    // either side of the point, so a ray to one side crosses a single edge.
    EXPECT_TRUE(PointInPolygon(5, 0, triangle)) << "the bottom row counts one edge";
    EXPECT_FALSE(PointInPolygon(11, 5, triangle));
    // The vertex (10, 5) tops one edge and starts the next: counted once, so inside.
    const std::vector<Point> arrow {{0, 0}, {10, 5}, {0, 10}};
    EXPECT_TRUE(PointInPolygon(5, 5, arrow));
    EXPECT_FALSE(PointInPolygon(1, 1, {{0, 0}, {10, 10}}));
}

TEST_F(DrawingGeometryTest, TurnedRectangleBox)
{
    Rect box;
    // The turn is about the centre (5, 10): the half sizes 5 and 10 swap, giving x from -5 to 15
    // and y from 5 to 15.
    EXPECT_EQ(RotatedRectBBox(&box, 0, 10, 0, 20, 1.5707964f), &box);
    EXPECT_NEAR(box.x0, -5, 1e-4);
    EXPECT_NEAR(box.x1, 15, 1e-4);
    EXPECT_NEAR(box.y0, 5, 1e-4);
    EXPECT_NEAR(box.y1, 15, 1e-4);
    QString key;
    EXPECT_EQ(*GetDrawingToolSubjectKey(&key, nullptr, 7), "DrawingTool_GetSubjectString");
}

QImage patterned()
{
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    // Neighbouring pixels differ, so a pixel that is not restored shows up. Red and green stay
    // below 256 (at most 236 and 234), while the product for blue needs the mask.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 6, (x * y) & 0xFF));
    return image;
}

TEST_F(DrawingGeometryTest, XorFiguresPaintedTwiceRestoreThePixels)
{
    using qx::view::XorFigure;
    using qx::view::XorFigureKind;
    const std::vector<XorFigure> figures {
        {XorFigureKind::Rectangle, QRect(5, 5, 30, 20), {}, 0xAAAA55},
        {XorFigureKind::Ellipse, QRect(10, 8, 40, 25), {}, 0x123456},
        {XorFigureKind::Segment, {}, QLine(0, 39, 59, 0), 0xFFFFFF},
    };
    const QImage original = patterned();
    QImage image = original;
    {
        QPainter dc(&image);
        qx::view::PaintXorFigures(dc, figures);
    }
    EXPECT_NE(image, original);
    // NOT(source XOR destination) with the pen colour on a corner of the rectangle.
    const QRgb before = original.pixel(5, 5);
    // The figure's colour is a COLORREF with red in the low byte, so 0xAAAA55 becomes 0x55AAAA in
    // QRgb order. The pixel 0x141E19 turns into 0xBE4B4C. The mask drops the alpha byte, which the
    // NOT also flips.
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, ~(before ^ 0x55AAAA) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(20, 15), original.pixel(20, 15)) << "the inside stays";
    {
        QPainter dc(&image);
        qx::view::PaintXorFigures(dc, figures);
    }
    EXPECT_EQ(image, original);
}

TEST_F(DrawingGeometryTest, RectangleWithEightHandlesInTheFeedbackColour)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter dc(&image);
        DrawRectWithHandles(&dc, 0x0000FF, 20, 20, 80, 60, 0);
    }
    const QRgb feedback = qRgb(0x55, 0xAA, 0xAA);  // red XOR 0xAAAAAA
    EXPECT_EQ(image.pixel(35, 20), feedback) << "outline";
    EXPECT_EQ(image.pixel(20, 30), feedback);
    // Handles: 7 x 7 px around each corner and middle, white inside when not filled.
    for (const QPoint h : {QPoint(20, 20), QPoint(20, 40), QPoint(20, 60), QPoint(50, 60),
             QPoint(80, 60), QPoint(80, 40), QPoint(80, 20), QPoint(50, 20)}) {
        EXPECT_EQ(image.pixel(h + QPoint(-3, -3)), feedback) << h.x() << "," << h.y();
        EXPECT_EQ(image.pixel(h + QPoint(3, 3)), feedback);
        EXPECT_EQ(image.pixel(h + QPoint(2, -2)), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(h + QPoint(4, 4)), qRgb(0, 0, 0)) << "7 pixels wide";
    }
    EXPECT_EQ(image.pixel(50, 40), qRgb(0, 0, 0)) << "the inside is not painted";
    {
        QPainter dc(&image);
        DrawRectWithHandles(&dc, 0x0000FF, 20, 20, 80, 60, 1);
    }
    // The same pixel, two right and two up from the corner handle's centre, was white after the
    // unfilled pass.
    EXPECT_EQ(image.pixel(22, 18), feedback) << "filled handles";
    DrawRectWithHandles(nullptr, 0, 0, 0, 1, 1, 0);  // no painter: nothing
}

}  // namespace
