// Appearance path builders: exact path text, bounds and the overwritten direction.
#include "annot/markup/appearance_paths.h"

#include <gtest/gtest.h>

#include <cmath>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Counts operators by looking at the last character of each line, so it relies on the builders
// ending every operator with a newline. The empty piece after the final newline matches nothing.
int countOps(const QByteArray& path, char op)
{
    int n = 0;
    for (const QByteArray& line : path.split('\n'))
        if (line.endsWith(op))
            ++n;
    return n;
}

TEST(AppearancePathsTest, EllipseStartsAtTheLeftMiddleAndFitsItsRectangle)
{
    Rect box {1, 2, 3, 4};
    // The old text must be gone afterwards: the builder replaces the path and does not append to
    // it.
    QByteArray path = "old";
    BuildEllipsePath(box, path, Rect {0, 0, 100, 50}, 0);
    // The first control point is 0.5523 of the half height above the start: 25 + 0.5523 * 25 =
    // 38.807.
    EXPECT_TRUE(path.startsWith("0.000 25.000 m\n0.000 38.807 "));
    EXPECT_TRUE(path.endsWith(" 0.000 25.000 c\n"));
    EXPECT_EQ(countOps(path, 'c'), 4);
    EXPECT_EQ(box, (Rect {0, 0, 100, 50}));
}

TEST(AppearancePathsTest, EmptyRectanglesGiveNoPathAndAZeroBox)
{
    for (auto build : {&BuildEllipsePath, &BuildRotatedRectPath}) {
        Rect box {1, 2, 3, 4};
        QByteArray path = "old";
        // The rectangle is 10 high but has no width; one missing dimension is enough to count as
        // empty, whatever the angle.
        build(box, path, Rect {10, 10, 10, 20}, 0.5f);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_EQ(box, Rect {});
    }
}

TEST(AppearancePathsTest, RotatedRectangleClosesAtItsFirstCorner)
{
    Rect box;
    QByteArray path;
    BuildRotatedRectPath(box, path, Rect {0, 0, 10, 20}, 0);
    // The outline is closed by a fifth point equal to the first, not by a close operator, so a
    // comparison of the text has to include that last line.
    EXPECT_EQ(path,
        "0.000 20.000 m\n0.000 0.000 l\n10.000 0.000 l\n10.000 20.000 l\n"
        "0.000 20.000 l\n");
    EXPECT_EQ(box, (Rect {0, 0, 10, 20}));
    // A quarter turn about the centre (5, 10) maps the box onto 10 by 20 the other way round.
    BuildRotatedRectPath(box, path, Rect {0, 0, 10, 20}, 1.5707964f);
    // The half sizes 5 and 10 change places about the centre: x runs 5 - 10 to 5 + 10 and y runs
    // 10 - 5 to 10 + 5. The angle is a rounded float, hence the tolerance.
    EXPECT_NEAR(box.x0, -5, 1e-4);
    EXPECT_NEAR(box.x1, 15, 1e-4);
    EXPECT_NEAR(box.y0, 5, 1e-4);
    EXPECT_NEAR(box.y1, 15, 1e-4);
}

TEST(AppearancePathsTest, EllipticArcsSplitIntoQuarterCurves)
{
    struct Case {
        float start, end;
        bool move;
        int curves;
    };
    // Both float constants for a half and a full turn lie slightly above the true value, yet must
    // not spill into an extra curve. A start beyond the end still gives a half turn, a sweep of
    // 0.00005 counts as nothing, and 0.8 radians fit in one curve.
    const Case cases[] = {
        {0, 3.1415927f, true, 2},
        {3.1415927f, 0, true, 2},
        {0, 0.00005f, true, 0},
        {0.2f, 1.0f, false, 1},
        {0, 6.2831855f, false, 4},
    };
    for (const Case& c : cases) {
        Rect box {1, 2, 3, 4};
        QByteArray path = "old";
        BuildEllipticArcPath(box, path, Rect {0, 0, 20, 20}, c.start, c.end, c.move);
        SCOPED_TRACE(path.constData());
        EXPECT_EQ(countOps(path, 'c'), c.curves);
        // Without the move the text begins with a curve, which needs a current point from the
        // content written before it. An empty arc must not leave a lone move behind.
        EXPECT_EQ(countOps(path, 'm'), c.curves && c.move ? 1 : 0);
        if (!c.curves) {
            EXPECT_TRUE(path.isEmpty());
            EXPECT_EQ(box, Rect {});
        }
    }
    // A half circle from the right over the top: the box reaches the top control points.
    Rect box;
    QByteArray path;
    BuildEllipticArcPath(box, path, Rect {0, 0, 20, 20}, 0, 3.1415927f, true);
    // Centre (10, 10) and radius 10 put the control points at 10 + 5.523 = 15.523. The arc stays
    // in the upper half, so the box below starts at y 10, not 0.
    EXPECT_TRUE(path.startsWith("20.000 10.000 m\n20.000 15.523 15.523 20.000 10.000 20.000 c\n"));
    EXPECT_NEAR(box.x0, 0, 1e-3);
    EXPECT_NEAR(box.x1, 20, 1e-3);
    EXPECT_NEAR(box.y0, 10, 1e-3);
    EXPECT_NEAR(box.y1, 20, 1e-3);
}

TEST(AppearancePathsTest, CloudyBorderReportsItsCentresAndGrowsTheBox)
{
    const Rect rect {0, 0, 60, 40};
    Rect box;
    QByteArray path = "old";
    // The count goes in as a request and comes back as the number used. One is too few for a
    // border: the path is emptied, the box falls back to the rectangle and the count stays as it
    // was.
    int count = 1;
    BuildCloudyBorderPath(box, path, rect, count, 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(box, rect);
    EXPECT_EQ(count, 1);

    count = 7;
    BuildCloudyBorderPath(box, path, rect, count, 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(countOps(path, 'm'), 1);
    EXPECT_GT(countOps(path, 'c'), 6);
    EXPECT_LT(box.x0, rect.x0);
    EXPECT_LT(box.y0, rect.y0);
    EXPECT_GT(box.x1, rect.x1);
    EXPECT_GT(box.y1, rect.y1);
    // Besides limiting the operators to moves and curves, this catches numbers printed as "nan",
    // "inf" or with an exponent, which would break the content stream.
    for (char ch : path)
        EXPECT_TRUE(ch == '\n' || ch == ' ' || ch == '.' || ch == '-' || std::isdigit(ch) ||
            ch == 'm' || ch == 'c')
            << ch;
}

// The direction is both input and output: each builder reads it, then may overwrite it with an
// offset along the line. With width 6 the butt gives half the width forward, the arrows a full
// width backward and the reversed arrows a full width forward.
TEST(AppearancePathsTest, LineEndingsWriteTheirShapesAndDirection)
{
    using Build = void (*)(Rect&, QByteArray&, const Point&, Point*, float);
    struct Case {
        Build build;
        Point dir;
        const char* path;
        Point newDir;
    };
    // The arrow legs are 6 long at 30 degrees: 10 - 6 * cos 30 = 4.804 and 10 ± 6 * sin 30 = 13
    // and 7. A zero direction acts like (1, 0), and (2, 0) gives the same size as a unit vector
    // would. The slash leans 60 degrees: 10 + 3 * cos 60 = 11.5.
    const Case cases[] = {
        {&BuildLineEndingButt, {1, 0}, "10.000 13.000 m\n10.000 7.000 l\n", {3, 0}},
        {&BuildLineEndingButt, {0, 0}, "10.000 13.000 m\n10.000 7.000 l\n", {3, 0}},
        {&BuildLineEndingOpenArrow, {1, 0}, "4.804 7.000 m\n10.000 10.000 l\n4.804 13.000 l\n",
            {-6, 0}},
        {&BuildLineEndingClosedArrow, {2, 0},
            "4.804 7.000 m\n10.000 10.000 l\n4.804 13.000 l\n4.804 7.000 l\n", {-6, 0}},
        {&BuildLineEndingROpenArrow, {1, 0}, "15.196 13.000 m\n10.000 10.000 l\n15.196 7.000 l\n",
            {6, 0}},
        {&BuildLineEndingRClosedArrow, {1, 0},
            "15.196 13.000 m\n10.000 10.000 l\n15.196 7.000 l\n15.196 13.000 l\n", {6, 0}},
        {&BuildLineEndingSlash, {1, 0}, "11.500 12.598 m\n8.500 7.402 l\n", {3, 0}},
        {&BuildLineEndingSquare, {1, 0},
            "7.000 13.000 m\n7.000 7.000 l\n13.000 7.000 l\n13.000 13.000 l\n7.000 13.000 l\n",
            {1, 0}},
        {&BuildLineEndingDiamond, {1, 0}, nullptr, {1, 0}},
    };
    for (const Case& c : cases) {
        Rect box;
        QByteArray path = "old";
        Point dir = c.dir;
        c.build(box, path, Point {10, 10}, &dir, 6);
        SCOPED_TRACE(path.constData());
        // The diamond has no expected text; its geometry is checked through the box after the
        // loop.
        if (c.path)
            EXPECT_EQ(path, c.path);
        EXPECT_NEAR(dir.x, c.newDir.x, 1e-4);
        EXPECT_NEAR(dir.y, c.newDir.y, 1e-4);
        EXPECT_FALSE(path.startsWith("old"));
        EXPECT_LE(box.x0, 10);
        EXPECT_GE(box.x1, 10);
    }
    // The diamond has its corners on the direction line, 3 * sqrt(2) from the end.
    Rect box;
    QByteArray path;
    Point dir {1, 0};
    BuildLineEndingDiamond(box, path, Point {10, 10}, &dir, 6);
    EXPECT_NEAR(box.x0, 10 - 3 * std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(box.y1, 10 + 3 * std::sqrt(2.0f), 1e-3);
    // The circle takes a radius, not a width, and no direction: radius 3 about (10, 10) gives the
    // box 7 to 13.
    BuildLineEndingCircle(box, path, Point {10, 10}, 3);
    EXPECT_TRUE(path.startsWith("7.000 10.000 m\n"));
    EXPECT_EQ(box, (Rect {7, 7, 13, 13}));
}

}  // namespace
