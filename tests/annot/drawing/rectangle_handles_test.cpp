// The eight resize handles of a rectangle: 17 x 17 px squares, the later one winning.
#include "annot/drawing/rectangle_handler.h"
#include "annot/drawing/rectangle_tool.h"

#include <gtest/gtest.h>

namespace {

using H = CPDE_DrawingAnnotRectangleAnnotHandler;
using qx::pdfcore::IntRect;

TEST(RectangleHandlesTest, HandlesAroundTheFrameAndTheirCursors)
{
    const IntRect r {100, 100, 200, 160};
    const struct {
        QPoint point;
        int handle;
        int cursor;
    } cases[] = {
        {{100, 100}, 1, 7},
        {{92, 130}, 2, 8},
        {{108, 168}, 3, 5},
        {{150, 160}, 4, 6},
        {{200, 160}, 5, 7},
        {{205, 125}, 6, 8},
        {{200, 100}, 7, 5},
        {{150, 92}, 8, 6},
        {{150, 130}, 0, 1},
        {{91, 100}, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(H::HandleAt(r, c.point), c.handle) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(H::HandleCursorKind(c.handle), c.cursor);
    }
    // On 10 x 10 px every handle covers the centre: the highest number wins.
    EXPECT_EQ(H::HandleAt(IntRect {0, 0, 10, 10}, QPoint(5, 5)), 8);
    EXPECT_EQ(H::HandleAt(IntRect {0, 0, 10, 10}, QPoint(10, 10)), 6);
    EXPECT_EQ(H::HandleAt(IntRect {0, 0, 10, 10}, QPoint(17, 17)), 5);
}

TEST(RectangleHandlesTest, ResizeFramesFollowTheHandleAndShiftKeepsSquares)
{
    const IntRect page {0, 0, 600, 800};
    const IntRect start {100, 100, 200, 160};
    EXPECT_EQ(
        H::ResizedRect(start, 5, QPoint(250, 300), page, false), (IntRect {100, 100, 250, 300}));
    EXPECT_EQ(H::ResizedRect(start, 2, QPoint(50, 10), page, false), (IntRect {50, 100, 200, 160}));
    EXPECT_EQ(H::ResizedRect(start, 8, QPoint(0, 170), page, false), (IntRect {100, 160, 200, 170}))
        << "past the far edge: normalised";
    // Top-left with Shift beyond the bottom-right corner: a square on the far side of it.
    EXPECT_EQ(
        H::ResizedRect(start, 1, QPoint(260, 250), page, true), (IntRect {200, 160, 260, 220}));
    // Right middle with Shift: the side is the distance from the left edge, centred on the old
    // middle.
    EXPECT_EQ(H::ResizedRect(start, 6, QPoint(180, 0), page, true), (IntRect {100, 90, 180, 170}));
    // Left middle with Shift near the page top: shrunk to touch it.
    EXPECT_EQ(H::ResizedRect(IntRect {100, 20, 200, 60}, 2, QPoint(0, 40), page, true),
        (IntRect {120, 0, 200, 80}));
    // Bottom middle with Shift near the page's left edge.
    EXPECT_EQ(H::ResizedRect(IntRect {10, 100, 50, 160}, 4, QPoint(30, 400), page, true),
        (IntRect {0, 100, 60, 160}));
}

TEST(RectangleHandlesTest, ShiftDragsOfTheToolMakeSquares)
{
    using T = CPDE_DrawingAnnotRectangleToolHandler;
    EXPECT_EQ(T::SquareEnd(QPoint(10, 100), QPoint(110, 60)), QPoint(50, 60))
        << "100 right, 40 up: 40 x 40 to the upper right";
    EXPECT_EQ(T::SquareEnd(QPoint(10, 10), QPoint(-20, 60)), QPoint(-20, 40));
    EXPECT_EQ(T::SquareEnd(QPoint(10, 10), QPoint(10, 60)), QPoint(10, 10)) << "no width";
}

}  // namespace
