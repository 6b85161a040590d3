// The view facades over a real document view window: page views by index and by point, zoom to a
// rectangle, visible pages in reverse order, the caret, and a hand drag on the page window.
#include "view/doc_view_facade.h"

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "view/doc_view_impl.h"
#include "view/hand_tool.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include "real_view_fixture.h"
#include "view_input_fixture.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;
using qx::viewer::test::PageSpec;

using FacadeWindowTest = qx::view::test::RealViewTest;

TEST_F(FacadeWindowTest, PageViewsByIndexAndPoint)
{
    open(qx::viewer::test::letterPages(3));
    CPE_DocViewImpl* dv = docView();
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(dv->CountPageViews(), 3);
    // An index on either side of the range gives null, not the nearest page view.
    EXPECT_EQ(dv->GetPageView(-1), nullptr);
    EXPECT_EQ(dv->GetPageView(3), nullptr);
    IPDE_PageView* first = dv->GetPageView(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dv->IsValidPageView(first));
    EXPECT_FALSE(dv->IsValidPageView(nullptr));
    EXPECT_EQ(first->GetPage()->GetPageIndex(), 0);
    EXPECT_EQ(first->GetDocView(), dv);
    EXPECT_EQ(first->GetDataType(), "GuidesLine");

    // Page space and device space agree with the display matrix.
    qx::pdfcore::Matrix m;
    ASSERT_TRUE(first->GetDisplayMatrix(m));
    int dx = 0, dy = 0;
    // Page y runs upwards, so (0, 792) is the top left corner of a letter page and has to land on
    // the top left of the page rectangle, give or take a pixel of rounding.
    first->PagePointToDevice(0, 792, &dx, &dy);
    IntRect page;
    first->GetPageRect(page);
    EXPECT_NEAR(dx, page.x0, 1);
    EXPECT_NEAR(dy, page.y0, 1);
    float px = 0, py = 0;
    // The way back starts from a rounded pixel, so the point is met only approximately.
    first->DevicePointToPage(dx, dy, &px, &py);
    EXPECT_NEAR(px, 0, 1.5);
    EXPECT_NEAR(py, 792, 1.5);

    // The cell under a point, and the nearest one for a point outside every cell.
    IntRect cell;
    first->GetPageCellRect(cell);
    EXPECT_EQ(dv->GetPageViewAtPoint((cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2), first);
    // An empty rectangle at y = -500, above the cells, so none of them holds it. The hint is the
    // third page, yet the first one's centre is nearer.
    const IntRect far {cell.x0 + 5, -500, cell.x0 + 5, -500};
    EXPECT_EQ(dv->FindPageViewByRect(&far, dv->GetPageView(2)), first);
}

TEST_F(FacadeWindowTest, ZoomToRectRefusesPastTheMaximum)
{
    open(qx::viewer::test::letterPages(2));
    CPE_DocViewImpl* dv = docView();
    const double zoom = viewer()->GetZoom();
    const int x = viewer()->GetScrollX(), y = viewer()->GetScrollY();
    // After the page come left and right, then the two vertical bounds. Filling the window with a
    // single point would take a zoom beyond the limit.
    EXPECT_EQ(dv->ZoomToRect(0, 100, 101, 100, 101), 0);  // one point square
    EXPECT_EQ(dv->ZoomToRect(0, 100, 100, 100, 300), 0);  // no width
    // A refusal must leave both the zoom and the scroll position as they were.
    EXPECT_DOUBLE_EQ(viewer()->GetZoom(), zoom);
    EXPECT_EQ(viewer()->GetScrollX(), x);
    EXPECT_EQ(viewer()->GetScrollY(), y);
    EXPECT_EQ(dv->ZoomToRect(0, 100, 300, 400, 600), 1);
    EXPECT_GT(viewer()->GetZoom(), zoom);
    EXPECT_EQ(dv->GetZoomMode(), 1);
}

TEST_F(FacadeWindowTest, VisiblePagesInReverseOrderAndTheCaret)
{
    open(qx::viewer::test::letterPages(3, {}), {1800, 900});
    CPE_DocViewImpl* dv = docView();
    dv->SetZoom(3, 1.0f, 0, 0);
    preview()->SetLayoutMode(3);
    // Lets messages posted by the layout change be handled before the order is reversed.
    qx::platform::deliverPostedMessages();
    preview()->SetReverseOrder(1);
    qx::platform::deliverPostedMessages();
    render();
    const int shown = dv->CountVisiblePageViews();
    ASSERT_GE(shown, 1);
    // Looks for the highest index among the visible pages. In reverse order that page comes first,
    // so visible index 0 must be it, and the valid indexes end at shown - 1.
    int highest = -1;
    for (int i = 0; i < 3; ++i) {
        if (dv->GetPageView(i) && dv->GetPageView(i)->IsVisible())
            highest = i;
    }
    ASSERT_EQ(viewer()->IsReverseOrder(), 1);
    EXPECT_EQ(dv->GetVisiblePageView(0), dv->GetPageView(highest));
    EXPECT_EQ(dv->GetVisiblePageView(shown), nullptr);

    dv->ShowCaret(0, 100, 102, 700, 712);
    EXPECT_EQ(dv->GetCaretInfo()->visible, 1);
    EXPECT_FALSE(dv->GetCaretRect().isEmpty());
    dv->HideCaret();
    EXPECT_EQ(dv->GetCaretInfo()->visible, 0);

    // Without pages or a window the caret still hides.
    CPE_DocViewImpl bare(nullptr);
    bare.ShowCaret(0, 1, 2, 3, 4);
    bare.HideCaret();
    EXPECT_EQ(bare.GetCaretInfo()->visible, 0);
    EXPECT_EQ(bare.GetPageView(0), nullptr);
    // Starts away from zero, so the check below proves that ScrollBy writes the distance moved
    // even when there is no window to scroll.
    QPoint moved(5, 5);
    bare.ScrollBy(moved, 10, 10);
    EXPECT_EQ(moved, QPoint(0, 0));

    // A dynamic XFA document counts the page views of the view, not its pages.
    qx::view::test::FakeDocument xfa;
    xfa.xfaType = 1;
    bare.SetOwnerDocument(&xfa);
    EXPECT_EQ(bare.CountPageViews(), 0);
    // Only the addresses of a and b matter, as identities of two page views; there is no object
    // behind them to call.
    int a = 0, b = 0;
    bare.AddPageView(reinterpret_cast<IPDE_PageView*>(&a));
    bare.AddPageView(reinterpret_cast<IPDE_PageView*>(&b));
    EXPECT_EQ(bare.CountPageViews(), 2);
    // Both views stay registered, but with the type back at 0 the count comes from the document
    // again.
    xfa.xfaType = 0;
    EXPECT_EQ(bare.CountPageViews(), xfa.GetPageCount());
    // bare outlives a and b, so their addresses are taken out before the variables end.
    bare.RemovePageView(reinterpret_cast<IPDE_PageView*>(&a));
    bare.RemovePageView(reinterpret_cast<IPDE_PageView*>(&b));
}

TEST_F(FacadeWindowTest, HandDragScrollsThePageWindow)
{
    open(qx::viewer::test::letterPages(2), {600, 800});
    docView()->SetZoom(1, 3.0f, 0, 0);
    qx::platform::deliverPostedMessages();
    // Scrolling sideways needs a page wider than the window: 612 points at zoom 3 exceed 600
    // pixels.
    ASSERT_GT(viewer()->GetDocWidth(), preview()->width());
    viewer()->SetScrollX(200);
    const int x = viewer()->GetScrollX();
    // The drag takes 30 off the scroll position; starting any lower, it would run into the left
    // end and the difference would come out smaller.
    ASSERT_GT(x, 30);
    CPE_HandTool hand;
    hand.OnRegister(app.get());
    IPDE_PageView* pv = docView()->GetCurrentPageView();
    ASSERT_NE(pv, nullptr);
    hand.OnLButtonDown(pv, qx::view::MK_LBUTTON, {200, 300});
    // Moving the pointer 30 pixels to the right pulls the page along with it, so the scroll
    // position falls by 30.
    hand.OnMouseMove(pv, qx::view::MK_LBUTTON, {230, 300});
    hand.OnLButtonUp(pv, 0, {230, 300});
    EXPECT_EQ(viewer()->GetScrollX(), x - 30);
}

}  // namespace
