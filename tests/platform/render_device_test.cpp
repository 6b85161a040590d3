/*
 * Draws small paths through a RenderDevice onto a white image and then reads single pixels to
 * check fill rules, matrices, line widths, dashes, clipping and blending. In the drawing tests the
 * painter and the device live in an inner block: the device goes first and hands the painter back,
 * then the painter finishes, and only then is the image read. Sample points are chosen where a
 * wrong rule or scale would change the colour.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/render_device.h"

using namespace qx::platform;

namespace {

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Grey runs from 0 to 255. The limits here and in isWhite() leave room for soft edges, and a
// middle grey is neither black nor white.
bool isBlack(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 40;
}
bool isWhite(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 215;
}

// Two rectangles of the same orientation, the second inside the first.
PathData frame()
{
    PathData path;
    path.appendRect(0, 0, 20, 20);
    path.appendRect(5, 5, 15, 15);
    return path;
}

}  // namespace

TEST(RenderDevice, PathPointsAndRectangleFigure)
{
    PathData path;
    path.moveTo(1, 2);
    path.bezierTo(3, 4, 5, 6, 7, 8);
    path.appendRect(0, 0, 2, 1);
    // One move, three points for the curve and five for the rectangle, which returns to its start
    // to close: 1 + 3 + 5 = 9.
    ASSERT_EQ(path.points().size(), 9u);
    EXPECT_EQ(path.points()[0].kind, PathPointKind::MoveTo);
    EXPECT_EQ(path.points()[3], (PathPoint {7, 8, PathPointKind::BezierTo, false}));
    EXPECT_EQ(path.points()[4], (PathPoint {0, 0, PathPointKind::MoveTo, false}));
    EXPECT_EQ(path.points()[6], (PathPoint {2, 1, PathPointKind::LineTo, false}));
    EXPECT_TRUE(path.points()[8].closeFigure);
    const QPainterPath qpath = path.toPainterPath();
    EXPECT_EQ(qpath.elementCount(), 1 + 3 + 5);
    EXPECT_EQ(qpath.elementAt(3).x, 7);
}

TEST(RenderDevice, FillRulesWindingAndEvenOdd)
{
    for (const FillRule rule : {FillRule::Winding, FillRule::EvenOdd}) {
        QImage image = whiteImage(20, 20);
        {
            QPainter painter(&image);
            RenderDevice device(&painter);
            EXPECT_TRUE(device.drawPath(frame(), nullptr, nullptr, 0xFF000000, 0, rule));
        }
        EXPECT_TRUE(isBlack(image, 2, 2));
        // The centre lies inside both rectangles, which turn the same way. The winding count is 2,
        // not zero, so it is filled; two crossings are even, so the other rule leaves a hole.
        EXPECT_EQ(isBlack(image, 10, 10), rule == FillRule::Winding);
        EXPECT_EQ(isWhite(image, 10, 10), rule == FillRule::EvenOdd);
    }
}

TEST(RenderDevice, MatrixMapsUserSpaceAndScalesLineWidth)
{
    QImage image = whiteImage(40, 40);
    {
        QPainter painter(&image);
        RenderDevice device(&painter);
        PathData path;
        path.moveTo(0, 5);
        path.lineTo(20, 5);
        GraphState state;
        state.lineWidth = 2;  // 4 pixels after scaling by 2
        const QTransform scale2 = QTransform::fromScale(2, 2);
        EXPECT_TRUE(device.drawPath(path, &scale2, &state, 0, 0xFF000000, FillRule::Winding));
    }
    // The line's centre maps from y = 5 to 10 and its width from 2 to 4, so it covers y from 8 to
    // 12, which is pixel rows 8 to 11.
    for (int y : {8, 9, 10, 11})
        EXPECT_TRUE(isBlack(image, 20, y)) << y;
    EXPECT_TRUE(isWhite(image, 20, 6));
    EXPECT_TRUE(isWhite(image, 20, 13));
}

TEST(RenderDevice, DashesAreUserUnits)
{
    QImage image = whiteImage(30, 10);
    {
        QPainter painter(&image);
        RenderDevice device(&painter);
        PathData path;
        path.moveTo(0, 5);
        path.lineTo(30, 5);
        GraphState state;
        state.lineWidth = 2;
        // Qt pens measure dashes in multiples of the pen width, so 3 units at width 2 must reach
        // the pen as 1.5.
        state.dashArray = {3, 3};
        device.drawPath(path, nullptr, &state, 0, 0xFF000000, FillRule::Winding);
    }
    // On at 0..3, off at 3..6, on at 6..9.
    EXPECT_TRUE(isBlack(image, 1, 5));
    EXPECT_TRUE(isWhite(image, 4, 5));
    EXPECT_TRUE(isBlack(image, 7, 5));
    EXPECT_TRUE(isWhite(image, 10, 5));
}

TEST(RenderDevice, ClipStateAndTransparentColours)
{
    QImage image = whiteImage(20, 20);
    {
        QPainter painter(&image);
        RenderDevice device(&painter);
        EXPECT_EQ(device.clipBox(), QRect(0, 0, 20, 20));
        device.saveState();
        EXPECT_TRUE(device.setClipRect(QRect(0, 0, 10, 10)));
        EXPECT_EQ(device.clipBox(), QRect(0, 0, 10, 10));
        PathData all;
        all.appendRect(0, 0, 20, 20);
        device.drawPath(all, nullptr, nullptr, 0xFF000000, 0, FillRule::Winding);
        device.restoreState();
        device.restoreState();  // nothing saved: no effect
        EXPECT_EQ(device.clipBox(), QRect(0, 0, 20, 20));
        // Zero alpha draws nothing; an empty path is refused.
        EXPECT_TRUE(
            device.drawPath(all, nullptr, nullptr, 0x00FF0000, 0x00FF0000, FillRule::Winding));
        EXPECT_FALSE(
            device.drawPath(PathData(), nullptr, nullptr, 0xFF000000, 0, FillRule::Winding));
        // Half alpha blends.
        PathData corner;
        corner.appendRect(15, 15, 20, 20);
        device.drawPath(corner, nullptr, nullptr, 0x80000000, 0, FillRule::Winding);
        // Left saved: the destructor hands the painter back unclipped.
        device.saveState();
        // This clip must not outlive the device.
        device.setClipRect(QRect(0, 0, 1, 1));
    }
    EXPECT_TRUE(isBlack(image, 5, 5));
    // Inside the rectangle drawn but outside the 10 by 10 clip, so it stays white.
    EXPECT_TRUE(isWhite(image, 15, 5));
    // Alpha 0x80 is 128 of 255, so black over white leaves 255 - 128 = 127; the margin allows for
    // rounding.
    EXPECT_NEAR(qGray(image.pixel(17, 17)), 127, 2);
}

TEST(RenderDevice, DeviceCoordinatesAreThePaintersWhenHandedOver)
{
    QImage image = whiteImage(20, 20);
    {
        QPainter painter(&image);
        painter.translate(10, 10);
        RenderDevice device(&painter);
        // The device's origin sits at image pixel (10, 10), so the 20 by 20 image spans -10 to 10
        // on both axes.
        EXPECT_EQ(device.clipBox(), QRect(-10, -10, 20, 20));
        PathData path;
        path.appendRect(0, 0, 5, 5);
        // The square moves to -5..0 in device coordinates, which is 5..10 in the image. If the
        // matrix were ignored, pixel (12, 12) would be black.
        const QTransform shift = QTransform::fromTranslate(-5, -5);
        device.drawPath(path, &shift, nullptr, 0xFF000000, 0, FillRule::Winding);
        // Drawing with a matrix must leave the painter's own transform as it was.
        EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(10, 10));
    }
    EXPECT_TRUE(isBlack(image, 7, 7));
    EXPECT_TRUE(isWhite(image, 12, 12));
    EXPECT_TRUE(isWhite(image, 3, 3));
}

TEST(RenderDevice, NoPainterDrawsNothing)
{
    RenderDevice device(nullptr);
    device.saveState();
    // Without a painter there is no state to save, so saveState() leaves the count at 0.
    EXPECT_EQ(device.savedStateCount(), 0);
    EXPECT_FALSE(device.setClipRect(QRect(0, 0, 1, 1)));
    EXPECT_TRUE(device.clipBox().isEmpty());
    EXPECT_FALSE(device.drawPath(frame(), nullptr, nullptr, 0xFF000000, 0, FillRule::Winding));
}
