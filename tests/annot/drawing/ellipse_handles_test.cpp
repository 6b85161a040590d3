// The four resize handles of an oval (19 x 19 px, the later one winning), its Shift circles,
// its drag outline and the tool's preview path.
#include "annot/drawing/ellipse_handler.h"
#include "annot/drawing/ellipse_tool.h"

#include <gtest/gtest.h>

namespace {

using H = CPDE_DrawingAnnotEllipseAnnotHandler;
using qx::pdfcore::IntRect;

// The protected operations, as the dispatcher reaches them.
class OpenEllipseHandler : public H {
public:
    OpenEllipseHandler()
        : H(nullptr)
    {}
    using H::handleCursorKind;
    using H::resizedRect;
};

TEST(EllipseHandlesTest, HandlesAtTheSidesMiddlesAndTheirCursors)
{
    const IntRect r {100, 100, 200, 160};
    const OpenEllipseHandler handler;
    const struct {
        QPoint point;
        int handle;
        int cursor;
    } cases[] = {
        {{91, 130}, 1, 8},
        {{150, 169}, 2, 6},
        {{209, 121}, 3, 8},
        {{150, 91}, 4, 6},
        {{100, 100}, 0, 1},
        {{90, 130}, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(H::HandleAt(r, c.point), c.handle) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(handler.handleCursorKind(c.handle), c.cursor);
    }
    // Under 19 px the zones overlap: the highest number wins.
    EXPECT_EQ(H::HandleAt(IntRect {0, 0, 12, 12}, QPoint(6, 6)), 4);
    EXPECT_EQ(H::HandleAt(IntRect {0, 0, 12, 12}, QPoint(12, 10)), 3);
}

TEST(EllipseHandlesTest, ResizeFramesAndShiftCircles)
{
    const OpenEllipseHandler handler;
    const IntRect page {0, 0, 600, 800};
    const IntRect start {100, 100, 200, 160};
    EXPECT_EQ(
        handler.resizedRect(start, 1, QPoint(50, 0), page, false), (IntRect {50, 100, 200, 160}));
    EXPECT_EQ(
        handler.resizedRect(start, 2, QPoint(0, 300), page, false), (IntRect {100, 100, 200, 300}));
    EXPECT_EQ(
        handler.resizedRect(start, 4, QPoint(0, 40), page, false), (IntRect {100, 40, 200, 160}));
    // The right handle with Shift: a circle as wide as the distance from the left edge,
    // vertically centred on the old oval.
    EXPECT_EQ(
        handler.resizedRect(start, 3, QPoint(180, 500), page, true), (IntRect {100, 90, 180, 170}));
}

TEST(EllipseHandlesTest, DragOutlineAndPreviewFollowTheBox)
{
    const std::vector<QPoint> p = H::OutlineBezierPoints(IntRect {0, 0, 100, 60});
    ASSERT_EQ(p.size(), 13u);
    EXPECT_EQ(p[0], QPoint(0, 30));
    EXPECT_EQ(p[3], QPoint(50, 0));
    EXPECT_EQ(p[6], QPoint(100, 30));
    EXPECT_EQ(p[9], QPoint(50, 60));
    EXPECT_EQ(p[12], QPoint(0, 30));
    EXPECT_EQ(p[1], QPoint(0, 13)) << "30 - 30 x 0.5522848, truncated";

    const QPainterPath path = CPDE_DrawingAnnotEllipseToolHandler::EllipsePreviewPath(
        QRect(QPoint(10, 20), QPoint(109, 79)));
    EXPECT_EQ(path.elementCount(), 13);
    EXPECT_EQ(path.elementAt(0).x, 10);
    EXPECT_EQ(path.elementAt(0).y, 50);
    const QRectF bounds = path.boundingRect();
    EXPECT_NEAR(bounds.left(), 10, 0.5);
    EXPECT_NEAR(bounds.right(), 110, 0.5);
    EXPECT_NEAR(bounds.top(), 20, 0.5);
    EXPECT_NEAR(bounds.bottom(), 80, 0.5);
}

}  // namespace
