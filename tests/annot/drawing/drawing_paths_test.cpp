// Appearance path builders of the drawing comments: exact line-ending text, cloud geometry and
// degenerate input.
#include "annot/drawing/drawing_paths.h"

#include "annot/markup/appearance_paths.h"

#include <gtest/gtest.h>

#include <cmath>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Compares the path builders' output with exact text where the numbers are short, and with counts
// and distances where curves make the text long. The builders write one operator per line in
// nearly all cases, so countOps counts the lines that end in an operator, and firstMove reads the
// starting point back from the text. Most builders fill a box and a path passed by reference;
// reusing the same variables from call to call shows that old content is replaced, not extended.
int countOps(const QByteArray& path, const char* op)
{
    int n = 0;
    for (const QByteArray& line : path.split('\n'))
        if (line.endsWith(op))
            ++n;
    return n;
}

// Expects the move to open the path and to end its line, since everything before the first " m"
// and line break is split into two numbers. A part that is not there reads as 0.
Point firstMove(const QByteArray& path)
{
    const QList<QByteArray> parts = path.left(path.indexOf(" m\n")).split(' ');
    return {parts.value(0).toFloat(), parts.value(1).toFloat()};
}

TEST(DrawingPathsTest, ArrowHeadsAtTheEndOfALine)
{
    Rect box;
    QByteArray path = "old";
    const Rect r = BuildEndingOpenArrowPath(box, path, Point {100, 100}, Point {1, 0}, 10);
    // The wings trail the tip against the direction. The closed head below is plain trigonometry:
    // 100 - 10 cos 30° = 91.340 and 100 ± 10 sin 30° = 95 and 105. The open head uses slightly
    // different offsets, 8.46 and 5.2.
    EXPECT_EQ(path, "91.540 94.800 m\n100.000 100.000 l\n91.540 105.200 l\n");
    EXPECT_EQ(r, box);
    EXPECT_NEAR(box.x0, 91.54, 1e-3);
    EXPECT_NEAR(box.y0, 94.8, 1e-3);
    EXPECT_NEAR(box.x1, 100, 1e-3);
    EXPECT_NEAR(box.y1, 105.2, 1e-3);
    BuildEndingClosedArrowPath(box, path, Point {100, 100}, Point {1, 0}, 10);
    EXPECT_EQ(path, "91.340 95.000 m\n100.000 100.000 l\n91.340 105.000 l\n");
    // The reversed heads run on beyond the end; the open one is written on one line.
    BuildEndingROpenArrowPath(box, path, Point {100, 100}, Point {1, 0}, 10);
    EXPECT_EQ(path, "108.660 105.000 m 100.000 100.000 l 108.660 95.000 l\n");
    BuildEndingRClosedArrowPath(box, path, Point {100, 100}, Point {1, 0}, 10);
    EXPECT_EQ(path, "108.660 105.000 m\n100.000 100.000 l\n108.660 95.000 l\n");
}

TEST(DrawingPathsTest, CrossLinesSquaresAndCircles)
{
    Rect box;
    QByteArray path;
    // The direction has length 2, yet the bar reaches 5 to either side: only the direction's angle
    // counts, and the size is the full length of the bar.
    BuildEndingButtPath(box, path, Point {0, 0}, Point {2, 0}, 10);
    EXPECT_EQ(path, "0.000 5.000 m\n0.000 -5.000 l\n");
    BuildEndingSlashPath(box, path, Point {0, 0}, Point {1, 0}, 10);
    // The slash leans 60 degrees from the line: 5 cos 60° = 2.5 and 5 sin 60° = 4.33.
    EXPECT_EQ(path, "2.500 4.330 m\n-2.500 -4.330 l\n");
    BuildEndingSquarePath(box, path, Point {10, 10}, Point {0, 0}, 4);
    EXPECT_EQ(path,
        "8.000 12.000 m\n8.000 8.000 l\n12.000 8.000 l\n12.000 12.000 l\n"
        "8.000 12.000 l\n");
    // A direction too short to measure draws as along +x; the diamond is still turned.
    BuildEndingDiamondPath(box, path, Point {0, 0}, Point {0.00001f, 0}, 2);
    // A square of side 2 has its corners 1 x √2 from the centre, and the turn by 45 degrees puts
    // them on the axes.
    EXPECT_NEAR(box.x1, std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(box.y1, std::sqrt(2.0f), 1e-3);
    EXPECT_TRUE(path.startsWith("-1.414 0.000 m\n")) << path.constData();
    BuildLineEndingPath(box, path, 2, Point {0, 0}, Point {1, 0}, 6);
    EXPECT_EQ(countOps(path, " c"), 4);
    EXPECT_EQ(box, (Rect {-3, -3, 3, 3})) << "the circle gets half the size as radius";
    BuildLineEndingPath(box, path, 0, Point {0, 0}, Point {1, 0}, 6);
    // Ending 0 clears the path and the box that the circle left behind.
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(box, Rect {});
}

TEST(DrawingPathsTest, CloudyEllipseOfSixteenPoints)
{
    Rect box;
    QByteArray path;
    BuildCloudyEllipsePath(box, path, Rect {100, 100, 300, 300}, 16, 0);
    // Radius 0.625 times the chord of 22.5 degrees; the first arc starts on the circle around
    // the rightmost point.
    const float r = 0.625f * 2 * 100 * std::sin(3.1415927f / 16);
    EXPECT_NEAR(r, 24.39f, 0.01f);
    // The ellipse is centred on (200, 200) with radius 100, so its rightmost point is (300, 200).
    // The path starts one arc radius away from that point, not on it.
    const Point m = firstMove(path);
    EXPECT_NEAR(std::hypot(m.x - 300, m.y - 200), r, 0.01f);
    EXPECT_EQ(countOps(path, " m"), 1);
    EXPECT_GE(countOps(path, " c"), 32) << "a main arc and a hook per point";
    EXPECT_FALSE(path.contains("nan"));
    EXPECT_LT(box.x0, 100);
    EXPECT_GT(box.x1, 300 + r * 0.9f);
}

TEST(DrawingPathsTest, CloudyRectangleAndPolygonCounts)
{
    Rect box;
    QByteArray path;
    // The count goes in as the wish and comes back as the number of points used.
    int count = 7;
    BuildCloudyRectPath(box, path, Rect {0, 0, 100, 50}, count, 0);
    EXPECT_EQ(count, 6) << "an odd count gives one point fewer";
    EXPECT_FALSE(path.isEmpty());
    // Fewer samples than vertices: exactly that many points, corners cut.
    count = 3;
    BuildCloudyPolygonPath(box, path, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(countOps(path, " m"), 1);
}

TEST(DrawingPathsTest, DegenerateCloudsAreEmpty)
{
    // Box and path start with content, so the first checks prove that a rejected shape clears both
    // outputs and does not just return early.
    Rect box {1, 1, 2, 2};
    QByteArray path = "old";
    int count = 8;
    BuildCloudyRectPath(box, path, Rect {10, 10, 10, 30}, count, 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(box, Rect {});
    BuildCloudyEllipsePath(box, path, Rect {0, 0, 10, 10}, 1, 0);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(box, Rect {});
    count = 1;
    BuildCloudyPolygonPath(box, path, {{0, 0}, {10, 0}, {5, 5}}, count);
    EXPECT_TRUE(path.isEmpty());
    count = 6;
    // Three equal vertices pass a check on their number but leave no length along which to spread
    // the six points.
    BuildCloudyPolygonPath(box, path, {{5, 5}, {5, 5}, {5, 5}}, count);
    EXPECT_TRUE(path.isEmpty()) << "zero perimeter";
    EXPECT_EQ(box, Rect {});
}

TEST(DrawingPathsTest, RepeatedCloudPointsAreDropped)
{
    Rect box;
    QByteArray path;
    // Two repeats go: the second (0, 0) follows an equal point, and the last one equals the first
    // across the closing edge. Three of the five points remain.
    const int used = BuildCloudArcsPath(
        box, path, {{0, 0}, {0, 0}, {100, 0}, {50, 80}, {0, 0}}, Rect {0, 0, 100, 80});
    EXPECT_EQ(used, 3);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_EQ(countOps(path, " m"), 1);
    const Point m = firstMove(path);
    // The first chord runs from (0, 0) to (100, 0), so the radius is 0.625 x 100 = 62.5.
    EXPECT_NEAR(std::hypot(m.x, m.y), 62.5f, 0.01f) << "on the circle around the first point";
    // Equal points shrink to one, which is returned as the count, but one point has no chord and
    // so no arc.
    EXPECT_EQ(BuildCloudArcsPath(box, path, {{5, 5}, {5, 5}}, Rect {0, 0, 9, 9}), 1);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(box, Rect {});
}

TEST(DrawingPathsTest, InsetsAndAngles)
{
    EXPECT_EQ(InsetFloatRect(Rect {0, 0, 10, 20}, 2, 3), (Rect {2, 3, 8, 17}));
    EXPECT_EQ(InsetFloatRect(Rect {0, 0, 10, 20}, -1, -1), (Rect {-1, -1, 11, 21}));
    // Taking 6 from both sides of a width of 10 makes the edges cross at 6 and 4, and they are
    // swapped back into order.
    EXPECT_EQ(InsetFloatRect(Rect {0, 0, 10, 20}, 6, 0), (Rect {4, 0, 6, 20})) << "normalised";
    // The margins apply in the order left, bottom, right, top: 10 - 3 = 7 and 20 - 4 = 16.
    EXPECT_EQ(InsetFloatRectByMargins(Rect {0, 0, 10, 20}, 1, 2, 3, 4), (Rect {1, 2, 7, 16}));
    EXPECT_FLOAT_EQ(VectorAngleCosine(Point {1, 1}, Point {1, 0}), std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(VectorAngleCosine(Point {-2, 0}, Point {3, 0}), -1);
}

TEST(DrawingPathsTest, CloudPointsAndTheirMainArcsWithoutHooks)
{
    // The rectangle's points run along the bottom and up the right, then along the top and
    // down the left; an odd count loses one.
    EXPECT_EQ(CloudyRectPoints(Rect {0, 0, 100, 50}, 7, 0).size(), 6u);
    const std::vector<Point> r = CloudyRectPoints(Rect {0, 0, 100, 50}, 6, 0);
    // Stops the test here on a wrong size, because the lines below index into the vector.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], (Point {0, 0}));
    EXPECT_EQ(r[1], (Point {50, 0}));
    EXPECT_EQ(r[2], (Point {100, 0}));
    EXPECT_EQ(r[3], (Point {100, 50}));
    EXPECT_EQ(r[4], (Point {50, 50}));
    EXPECT_TRUE(CloudyRectPoints(Rect {0, 0, 0, 50}, 8, 0).empty());
    const std::vector<Point> e = CloudyEllipsePoints(Rect {0, 0, 200, 100}, 8, 0);
    ASSERT_EQ(e.size(), 8u);
    EXPECT_NEAR(e[0].x, 200, 1e-3) << "from the rightmost point";
    // Eight points are 45 degrees apart, so the third sits at 90 degrees, the top of the box,
    // where y is 100.
    EXPECT_NEAR(e[2].y, 100, 1e-3) << "counter-clockwise";

    // The same cloud as the appearance's, one path per point that begins on the arc circle.
    for (int count : {8, 16}) {
        const std::vector<Point> points = CloudyEllipsePoints(Rect {0, 0, 200, 200}, count, 0);
        const std::vector<QByteArray> arcs = BuildCloudMainArcPaths(points);
        ASSERT_EQ(int(arcs.size()), count);
        Rect box;
        QByteArray whole;
        BuildCloudyEllipsePath(box, whole, Rect {0, 0, 200, 200}, count, 0);
        // The box is square, so the ellipse is a circle with equal chords, and the radius from the
        // first two points holds for every arc.
        const float radius =
            0.625f * std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
        for (size_t i = 0; i < arcs.size(); ++i) {
            EXPECT_EQ(countOps(arcs[i], " m"), 1);
            const Point m = firstMove(arcs[i]);
            EXPECT_NEAR(std::hypot(m.x - points[i].x, m.y - points[i].y), radius, 0.01f);
        }
        // Each main arc's text is part of the whole path; the hooks are not in the arcs.
        const QByteArray firstArc = arcs[0].mid(arcs[0].indexOf("m\n") + 2);
        // The comparison skips the arc's own move, so only the curve text has to match.
        EXPECT_TRUE(whole.contains(firstArc));
        int curves = 0;
        for (const QByteArray& a : arcs)
            curves += countOps(a, " c");
        EXPECT_LT(curves, countOps(whole, " c"));
    }
    EXPECT_TRUE(BuildCloudMainArcPaths({{1, 1}, {1, 1}}).empty());
}

}  // namespace
