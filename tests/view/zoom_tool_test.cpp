// The marquee zoom tool over a real document view: clicks and marquees, the limits and Ctrl.
#include "view/zoom_tool.h"

#include "real_view_fixture.h"

#include <QCursor>

namespace {

using qx::view::kCursorNoZoom;
using qx::view::kCursorZoomIn;
using qx::view::kCursorZoomOut;

class ZoomToolTest : public qx::view::test::RealViewTest {
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        open(qx::viewer::test::letterPages(2));
        tool.OnRegister(app.get());
        tool.OnActivate(0);
        // Ctrl counts only while the pointer is over the view.
        QCursor::setPos(preview()->mapToGlobal(preview()->rect().center()));
    }
    void zoomTo(double zoom)
    {
        docView()->SetZoomNoRecentre(zoom);
        render();
    }
    IPDE_PageView* pageAt(const QPoint& pt) { return preview()->PageViewAtPoint(pt); }
    // Press, one move to each point, release at the last.
    void gesture(const std::vector<QPoint>& points)
    {
        IPDE_PageView* pv = docView()->GetPageView(0);
        ASSERT_NE(pv, nullptr);
        tool.OnLButtonDown(pv, qx::view::MK_LBUTTON, points.front());
        for (size_t i = 1; i < points.size(); ++i)
            tool.OnMouseMove(pv, qx::view::MK_LBUTTON, points[i]);
        tool.OnLButtonUp(pv, 0, points.back());
        render();
    }
    // The page point now shown at a client point.
    QPointF pagePointAt(const QPoint& pt)
    {
        float x = 0, y = 0;
        docView()->DevicePointToPage(0, &x, &y, pt.x(), pt.y());
        return {x, y};
    }

    CPE_ZoomTool tool;
};

TEST_F(ZoomToolTest, SmallDragsAreClicksThatStepAboutThePoint)
{
    zoomTo(1.0);
    const double next = preview()->NextZoomStep(1);
    // Far enough into the page that it can come to the middle.
    const QPoint release(459, 609);
    const QPointF target = pagePointAt(release);
    gesture({{450, 600}, {455, 605}, release});
    EXPECT_DOUBLE_EQ(viewer()->GetZoom(), next);
    EXPECT_FALSE(tool.IsTracking());
    // The clicked page point comes to the middle of the window.
    const QPointF centre = pagePointAt({preview()->width() / 2, preview()->height() / 2});
    EXPECT_NEAR(centre.x(), target.x(), 2);
    EXPECT_NEAR(centre.y(), target.y(), 2);
    EXPECT_EQ(preview()->GetWindowCursorId(), kCursorZoomIn);
}

TEST_F(ZoomToolTest, MarqueeFillsTheWindowAndCentres)
{
    zoomTo(1.0);
    const int w = preview()->width();
    const int h = preview()->height();
    const QPoint from(100, 150);
    const QPoint to(100 + w / 2, 150 + h / 4);
    const QPointF target = pagePointAt({(from.x() + to.x()) / 2, (from.y() + to.y()) / 2});
    IPDE_PageView* pv = pageAt(from);
    ASSERT_NE(pv, nullptr);
    tool.OnLButtonDown(pv, qx::view::MK_LBUTTON, from);
    EXPECT_TRUE(tool.IsTracking());
    tool.OnMouseMove(pv, qx::view::MK_LBUTTON, to);
    EXPECT_EQ(tool.BandRect(), QRect(from, to));
    // The release point does not count: the band as last drawn does.
    tool.OnLButtonUp(pv, 0, to + QPoint(40, 40));
    render();
    EXPECT_TRUE(tool.BandRect().isEmpty());
    EXPECT_NEAR(viewer()->GetZoom(), 2.0, 1e-4);
    const QPointF centre = pagePointAt({w / 2, h / 2});
    EXPECT_NEAR(centre.x(), target.x(), 2);
    EXPECT_NEAR(centre.y(), target.y(), 2);
}

TEST_F(ZoomToolTest, LimitsStopTheBandAndTheClick)
{
    zoomTo(64.0);
    const QPoint pt(200, 200);
    IPDE_PageView* pv = pageAt(pt);
    ASSERT_NE(pv, nullptr);
    tool.OnLButtonDown(pv, qx::view::MK_LBUTTON, pt);
    EXPECT_EQ(tool.OnMouseMove(pv, qx::view::MK_LBUTTON, {300, 300}), 0);
    EXPECT_EQ(preview()->GetWindowCursorId(), kCursorNoZoom);
    EXPECT_TRUE(tool.IsAtLimit());
    EXPECT_TRUE(tool.BandRect().isEmpty());
    tool.OnLButtonUp(pv, 0, pt);
    EXPECT_DOUBLE_EQ(viewer()->GetZoom(), 64.0);

    // Ctrl turns the tool to zooming out, and releasing it back; not with the pointer elsewhere.
    QCursor::setPos(preview()->mapToGlobal(QPoint(-50, -50)));
    EXPECT_EQ(tool.OnKeyDown(Qt::Key_Control, 0), 0);
    EXPECT_TRUE(tool.IsZoomIn());
    QCursor::setPos(preview()->mapToGlobal(pt));
    EXPECT_EQ(tool.OnKeyDown(Qt::Key_Shift, 0), 0);
    EXPECT_EQ(tool.OnKeyDown(Qt::Key_Control, 0), 1);
    EXPECT_FALSE(tool.IsZoomIn());
    EXPECT_EQ(preview()->GetWindowCursorId(), kCursorZoomOut);
    EXPECT_EQ(tool.OnKeyUp(Qt::Key_Control, 0), 1);
    EXPECT_TRUE(tool.IsZoomIn());
    EXPECT_EQ(preview()->GetWindowCursorId(), kCursorNoZoom);
    EXPECT_EQ(tool.OnKeyUp(Qt::Key_Shift, 0), 0);
}

TEST_F(ZoomToolTest, ZoomOutMarqueeDividesAndStopsAtTheMinimum)
{
    const int w = preview()->width();
    const int h = preview()->height();
    // A marquee of half the window halves the zoom, down to the minimum.
    for (double start : {4.0, 0.1}) {
        zoomTo(start);
        const double before = viewer()->GetZoom();
        tool.OnKeyDown(Qt::Key_Control, 0);
        gesture({{50, 50}, {50 + w / 2, 50 + h / 2}});
        EXPECT_NEAR(viewer()->GetZoom(), std::max(before / 2, 0.0833), 0.02 * before) << start;
        tool.OnKeyUp(Qt::Key_Control, 0);
    }
}

}  // namespace
