// The page preview of scroll-box drags in the single-page layout of a real page window.
#include "view/thumb_popup.h"

#include "real_view_fixture.h"

#include <QScrollBar>

namespace {

// Drags the scroll box of a real page window and follows the page preview that pops up beside it.
// The fixture opens twelve pages in layout 0, where a drag shows the preview and leaves the
// content alone until the box is released. dragBoxTo() stands in for the mouse, and positionOf()
// finds a scroll position that belongs to the wanted page. Continuous layouts scroll at once and
// get no preview.
class ThumbPopupTest : public qx::view::test::RealViewTest {
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        open(qx::viewer::test::letterPages(12));
        docView()->SetLayoutMode(0);
        render();
    }
    // The first scroll position of the page in the viewer's layout.
    int positionOf(int page)
    {
        for (int y = 0; y < viewer()->GetDocHeight(); ++y)
            if (viewer()->GetPageAtPosition(y) == page)
                return y;
        return -1;
    }
    void dragBoxTo(int y)
    {
        QScrollBar* bar = preview()->GetScrollBarCtrl(qx::view::SB_VERT);
        ASSERT_NE(bar, nullptr);
        // The box counts as held from here until a test calls setSliderDown(false), so several
        // calls in a row make one drag.
        bar->setSliderDown(true);
        bar->setSliderPosition(y);
        preview()->OnVScroll(qx::view::SB_THUMBTRACK);
    }
};

TEST_F(ThumbPopupTest, DraggingTheBoxShowsThePageAndReleasingHidesIt)
{
    ASSERT_EQ(viewer()->GetLayoutMode(), 0);
    const int scrollBefore = viewer()->GetScrollY();
    const int y = positionOf(4);
    ASSERT_GE(y, 0);
    dragBoxTo(y);
    CPE_PageThumbPopup* popup = preview()->GetThumbPopup();
    ASSERT_NE(popup, nullptr);
    CPE_ThumbViewer* window = popup->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), preview());
    EXPECT_EQ(window->GetShownPage(), 4);
    // Page indexes start at 0 but the label counts from 1, so page 4 reads as 5 of 12.
    EXPECT_EQ(window->LabelText(), QStringLiteral("5/12"));
    const QRect client = preview()->rect();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the true edge.
    const int middle = (client.top() + client.bottom() + 1) / 2;
    // The window is 143 wide and starts 153 before the right edge, which leaves a gap of 10. Its
    // top is half of 215, rounded down to 107, and another 5 above the middle.
    EXPECT_EQ(window->geometry(), QRect(client.right() + 1 - 153, middle - 107 - 5, 143, 215));
    // The content stays while the box is dragged.
    EXPECT_EQ(viewer()->GetScrollY(), scrollBefore);

    // The same place again moves nothing; another page keeps the place.
    dragBoxTo(y + 1);
    dragBoxTo(positionOf(6));
    EXPECT_EQ(popup->PlaceCount(), 1);
    EXPECT_EQ(window->LabelText(), QStringLiteral("7/12"));

    // Releasing the box hides the window and clears its page. The view itself goes to the last
    // page dragged to, here 6.
    preview()->GetScrollBarCtrl(qx::view::SB_VERT)->setSliderDown(false);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetShownPage(), -1);
    render();
    EXPECT_EQ(viewer()->GetCurrentPage(), 6);
    // The next drag places it again, in the same window.
    dragBoxTo(positionOf(2));
    EXPECT_EQ(popup->PlaceCount(), 2);
    EXPECT_EQ(preview()->GetThumbPopup()->Window(), window);
    EXPECT_EQ(window->LabelText(), QStringLiteral("3/12"));
}

TEST_F(ThumbPopupTest, RendersUnderItsOwnKeyAndKeepsItsViewState)
{
    dragBoxTo(positionOf(1));
    CPE_PageThumbPopup* popup = preview()->GetThumbPopup();
    ASSERT_NE(popup, nullptr);
    CPE_ThumbViewer* window = popup->Window();
    IPDE_PEDocument* doc = source->GetFacade();
    render();
    // The handler is built and called by hand, so the order of the events does not depend on a
    // real rendering.
    CPE_ThumbViewerEventHandler handler(window, doc);
    handler.OnPagesQueued();
    EXPECT_TRUE(window->IsTimerActive(CPE_ThumbViewer::kTimerRender));
    EXPECT_TRUE(window->IsTimerActive(CPE_ThumbViewer::kTimerHistory));
    EXPECT_FALSE(doc->IsPageStateClearBelow(4));
    handler.OnRenderingFinished();
    EXPECT_FALSE(window->IsTimerActive(CPE_ThumbViewer::kTimerRender));
    // The answer for 4 is compared with the one for 3, not with true: states of lower keys may
    // still be set, but the popup's own must add nothing.
    EXPECT_EQ(doc->IsPageStateClearBelow(4), doc->IsPageStateClearBelow(3));
    // The history timer is stopped by its own first tick, not by the end of the rendering.
    window->OnTimer(CPE_ThumbViewer::kTimerHistory);
    EXPECT_FALSE(window->IsTimerActive(CPE_ThumbViewer::kTimerHistory));
    QImage bitmap(4, 4, QImage::Format_RGB32);
    handler.OnBitmapCreated(&bitmap);
    // A new QImage has undefined pixels, so this grey can only come from the handler.
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(215, 215, 215));
}

TEST_F(ThumbPopupTest, ContinuousLayoutsScrollInstead)
{
    docView()->SetLayoutMode(1);
    render();
    const int y = preview()->GetScrollBarCtrl(qx::view::SB_VERT)->maximum() / 2;
    ASSERT_GT(y, 0);
    dragBoxTo(y);
    // SetUp() never drags, so no popup is left over from layout 0, and this drag must not create
    // one.
    EXPECT_EQ(preview()->GetThumbPopup(), nullptr);
    EXPECT_EQ(viewer()->GetScrollY(), y);
}

}  // namespace
