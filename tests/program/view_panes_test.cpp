// Rulers and guides, automatic scrolling, the page-number badge and the split view on the real
// child frame, views and page windows.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/auto_scroll.h"
#include "view/doc_view_impl.h"
#include "view/hand_tool.h"
#include "view/page_container.h"
#include "view/page_num_view.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/ruler.h"
#include "view/splitter.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {

using qx::test::ProgramFixture;
using namespace qx::view;

// Sends the command by way of the main frame and then works off the pending events, so the layout
// changes it causes are done before the caller checks them.
void command(ProgramFixture& program, int id)
{
    program.MainFrame()->OnCommand(id);
    ProgramFixture::ProcessEvents();
}

// Gives the implementation object of the current page, which has the guide lists. The result is
// null when the page has no view of that type.
CPE_PageViewImpl* currentPageView(CPE_Preview* preview)
{
    return dynamic_cast<CPE_PageViewImpl*>(preview->GetPageView(preview->GetCurrentPage()));
}

// Presses in the ruler, moves in steps to `to` (ruler coordinates) and releases there.
void pullFromRuler(CPE_RulerView* ruler, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        // Multiplying before dividing keeps the steps even, and the fourth lands exactly on the
        // target. From row 5 to row 85 the moves go to 25, 45, 65 and 85.
        const QPoint pt = from + (to - from) * i / 4;
        // No button changes during a move, so the button is NoButton, while the buttons field says
        // that the left one is still held.
        QMouseEvent move(QEvent::MouseMove, pt, ruler->mapToGlobal(pt), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ruler, &move);
    }
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, to);
    ProgramFixture::ProcessEvents();
}

// Turns page 0 of a two-page document by 90 degrees and stores it in the test's folder. An empty
// path comes back if the bytes cannot be opened, and the caller's assertion on Open then has no
// file to open.
QString rotatedPdf(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    qx::pdfcore::setPageRotation(opened.document, 0, 90);
    const QString path = program.Folder() + QStringLiteral("/rotated.pdf");
    qx::pdfcore::saveToFile(opened.document, path, {});
    return path;
}

// Follows one guide through its life: pulled out, caught, dragged, selected and deleted. Client
// positions are turned into page positions and back, so the checks cover the conversion too.
TEST(ProgramRulers, PullingFromTheTopRulerLeavesAGuideThatDragsAndDeletes)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    command(program, kCmdRulers);
    CPE_Preview* preview = program.PageWindow();
    CPE_ShowView* container = program.ActiveView()->GetContainer();
    ASSERT_TRUE(container->GetRulerVisible());
    CPE_RulerView* top = container->GetHorzRuler();
    ASSERT_TRUE(top->isVisible());
    // The page rectangle below is the base of the later positions, so it is read after the rulers
    // have taken their room and the page is rendered.
    ASSERT_TRUE(program.WaitForRendering());
    const QRect page = preview->CurrentPageClientRect();
    ASSERT_FALSE(page.isEmpty());

    // Drag from the ruler onto the page: a horizontal guide at the release point.
    const int y = page.top() + 80;
    pullFromRuler(top, QPoint(page.center().x(), 5), QPoint(page.center().x(), top->height() + y));
    CPE_PageViewImpl* pv = currentPageView(preview);
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    EXPECT_TRUE(pv->GuidesX().empty());
    EXPECT_TRUE(container->AreGuidesShown());
    EXPECT_EQ(preview->PageToClientPoint(preview->GetCurrentPage(), 0, pv->GuidesY()[0]).y(), y);
    EXPECT_FALSE(top->IsTracking());
    // The line drawn while pulling has to be gone once the guide itself exists.
    EXPECT_TRUE(preview->GetXorLine(1).isNull());

    // Caught within 3 pixels, not 4 (the guide lies half a pixel below row y).
    float px = 0, py = 0, qx = 0, qy = 0;
    // The page positions of rows y and y + 1 are averaged to put the guide between them. The old
    // guide is removed first, so the list still holds one entry and its index stays 0.
    preview->ClientToPagePoint(preview->GetCurrentPage(), &px, &py, page.center().x(), y);
    preview->ClientToPagePoint(preview->GetCurrentPage(), &qx, &qy, page.center().x(), y + 1);
    pv->RemoveGuideY(0);
    pv->AddGuideY((py + qy) / 2);
    const int x = page.center().x();
    for (int d : {0, 1, 2, 3})
        EXPECT_EQ(preview->HitTestGuide(x, y + d), CPE_Preview::kGuideHorizontal) << d;
    EXPECT_EQ(preview->HitTestGuide(x, y + 4), 0);
    // This is row y - 3. The guide lies at y + 0.5, so the distance is 3.5 pixels and misses, just
    // as y + 4 does below it. Row y + 3 is 2.5 away and hits.
    EXPECT_EQ(preview->HitTestGuide(x, y - 4 + 1), 0);

    // The hand tool drags it down by 40 pixels; Delete removes it.
    program.Drag(QPoint(x, y), QPoint(x, y + 40));
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    EXPECT_EQ(
        preview->PageToClientPoint(preview->GetCurrentPage(), 0, pv->GuidesY()[0]).y(), y + 40);
    // The dropped guide stays selected although the drag is over. The Delete key below depends on
    // that selection, and removing the guide clears it.
    EXPECT_EQ(preview->GetGuideSelection().kind, CPE_Preview::kGuideHorizontal);
    EXPECT_EQ(preview->GetGuideSelection().index, 0);
    EXPECT_FALSE(preview->IsGuideDragging());
    program.Key(Qt::Key_Delete);
    EXPECT_TRUE(pv->GuidesY().empty());
    EXPECT_EQ(preview->GetGuideSelection().kind, 0);

    // A double click on the top ruler adds a vertical guide; outside the page nothing.
    QTest::mouseDClick(top, Qt::LeftButton, Qt::NoModifier, QPoint(page.left() + 30, 5));
    // The ruler and the page window share their columns, so the click's x needs no correction,
    // unlike the rows above. The 5 is just a row inside the ruler.
    ASSERT_EQ(pv->GuidesX().size(), 1u);
    EXPECT_EQ(preview->PageToClientPoint(preview->GetCurrentPage(), pv->GuidesX()[0], 0).x(),
        page.left() + 30);
    // A position outside the page is refused with -1 and adds nothing, so the total stays at the
    // one vertical guide.
    EXPECT_EQ(preview->AddGuideAtX(page.left() - 5), -1);
    EXPECT_EQ(preview->AddGuideAtY(page.bottom() + 5), -1);
    EXPECT_EQ(pv->GuidesX().size() + pv->GuidesY().size(), 1u);

    // The ruler context menu's clear command empties the page.
    EXPECT_TRUE(container->OnCommand(kCmdClearPageGuides));
    EXPECT_TRUE(pv->GuidesX().empty());
}

// Guides are stored by the axes of the page, not of the screen. After a quarter turn a line
// upright on the screen has a constant page y, so it belongs in GuidesY, and a level one in
// GuidesX.
TEST(ProgramRulers, OnAQuarterTurnedPageTheGuideKindsExchange)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(rotatedPdf(program)));
    command(program, kCmdRulers);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_Preview* preview = program.PageWindow();
    CPE_RulerView* top = program.ActiveView()->GetContainer()->GetHorzRuler();
    const QRect page = preview->CurrentPageClientRect();
    QTest::mouseDClick(top, Qt::LeftButton, Qt::NoModifier, QPoint(page.left() + 30, 5));
    CPE_PageViewImpl* pv = currentPageView(preview);
    EXPECT_TRUE(pv->GuidesX().empty());
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    pullFromRuler(top, QPoint(page.left() + 10, 5),
        QPoint(page.left() + 10, top->height() + page.top() + 50));
    EXPECT_EQ(pv->GuidesX().size(), 1u);
    // The screen-vertical guide is dragged sideways.
    const int x = page.left() + 30;
    // The returned kind names the page axis and so says horizontal for a line that stands upright
    // here. The cursor follows the screen direction instead.
    EXPECT_EQ(preview->BeginGuideDrag(x, page.top() + 100), CPE_Preview::kGuideHorizontal);
    EXPECT_EQ(preview->GetWindowCursorId(), kCursorGuideAcross);
    preview->DragGuide(x + 20, page.top() + 100);
    // During the drag the guide is out of the list and shown as a moving line. DropGuide puts it
    // back at the new place, so a drag must end with a drop for the guide to return.
    EXPECT_TRUE(pv->GuidesY().empty());
    EXPECT_EQ(preview->GetXorLine(2).x1(), x + 20);
    preview->DropGuide(x + 20, page.top() + 100);
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    // The page y of the guide shows up as client x, because the page is turned. The x passed in
    // does not matter for that column.
    EXPECT_EQ(preview->PageToClientPoint(0, 0, pv->GuidesY()[0]).x(), x + 20);
}

// Counts the notices, so a test can tell a second start or stop from a repeated one for the same
// scroll.
class ScrollEvents : public IReader_DocEventHandler {
public:
    void OnAutoScrollStart(IPDE_DocView*) override { ++starts; }
    void OnAutoScrollStop(IPDE_DocView*) override { ++stops; }
    int starts = 0;
    int stops = 0;
};

TEST(ProgramAutoScroll, ScrollsDownFromTheTopUpFromTheBottomAndStopsOnEsc)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(4));
    ScrollEvents events;
    // The host is given the address of a local object, so it has to be unregistered before the
    // test ends.
    program.Host()->RegisterDocEventHandler(&events);
    CPE_Preview* preview = program.PageWindow();
    IPDE_PDViewer* viewer = preview->GetViewer();
    preview->SetLayoutMode(0);
    preview->ShowPage(0, 1);
    // Another tool is chosen first, so that the change to Hand made by starting the scroll can be
    // seen.
    program.Host()->SetCurrentToolByName("Select Text", -1);
    ProgramFixture::ProcessEvents();

    command(program, kCmdAutoScroll);
    EXPECT_TRUE(preview->IsAutoScrolling());
    EXPECT_TRUE(program.ActiveView()->GetDocView()->IsAutoScrolling());
    EXPECT_EQ(program.Host()->GetCurrentTool()->GetName(), QByteArrayLiteral("Hand"));
    EXPECT_EQ(events.starts, 1);
    AutoScrollController* scroll = preview->GetAutoScroll();
    EXPECT_EQ(scroll->dirY, 2);
    const int y = viewer->GetScrollY();
    // The tick is called directly instead of waiting for the timer. No events are processed
    // between reading y and checking it, so exactly one step of 2 pixels is counted.
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_EQ(viewer->GetLayoutMode(), 1);  // single page became continuous
    EXPECT_EQ(viewer->GetScrollY(), y + 2);

    // Up twice at speed 2: slower, then upwards; "-" turns it around again.
    program.Key(Qt::Key_Up);
    // Zero is passed over: the step goes from 2 to 1 and then to -1, and dirY changes from 2 for
    // down to 3 for up.
    program.Key(Qt::Key_Up);
    EXPECT_EQ(scroll->stepY, -1);
    EXPECT_EQ(scroll->dirY, 3);
    // Minus turns the sign and keeps the speed, so -1 becomes 1 and dirY is 2 again.
    program.Key(Qt::Key_Minus);
    EXPECT_EQ(scroll->dirY, 2);
    EXPECT_EQ(scroll->stepY, 1);

    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(preview->IsAutoScrolling());
    EXPECT_EQ(events.stops, 1);

    // From the very bottom it goes up, and at the top it stops by itself.
    preview->SetScrollY(viewer->GetDocHeight(), 0);
    // The direction is chosen from the position at the start. There is nothing left below, so the
    // scroll starts with dirY 3 and a negative step. The controller fetched earlier is used again
    // for the new scroll.
    preview->StartAutoScroll();
    EXPECT_EQ(scroll->dirY, 3);
    EXPECT_LT(scroll->stepY, 0);
    // From position 1 a negative step reaches or passes the top, and the view rests at 0. That
    // tick still counts as scrolling. The next one cannot move any further and ends it, which
    // brings the second stop notice.
    preview->SetScrollY(1, 0);
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_EQ(viewer->GetScrollY(), 0);
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_FALSE(preview->IsAutoScrolling());
    EXPECT_EQ(events.stops, 2);

    // A left press pauses, the release resumes.
    preview->StartAutoScroll();
    // The pause is tied to the held button, so the press and the release are sent apart and the
    // state is read between them.
    const QPoint inside = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(preview->IsAutoScrollPaused());
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(preview->IsAutoScrolling());
    preview->StopAutoScroll();
    program.Host()->UnregisterDocEventHandler(&events);
}

// With a single page there is nothing to continue to, so the layout must stay 0, in contrast to
// the four-page document above. The indicator adds the sideways movement.
TEST(ProgramAutoScroll, OnePageKeepsItsLayoutAndTheIndicatorAddsSidewaysSteps)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_Preview* preview = program.PageWindow();
    IPDE_PDViewer* viewer = preview->GetViewer();
    preview->SetLayoutMode(0);
    // The large zoom makes the page exceed the window, and the scroll begins at the left, so there
    // is room for a step of 2 to the right and 2 down.
    preview->ApplyZoom(1, 4.0, 0);
    ProgramFixture::ProcessEvents();
    preview->ShowPage(0, 1);
    preview->SetScrollX(0);

    const QPoint at = preview->rect().center();
    QTest::mousePress(preview, Qt::MiddleButton, Qt::NoModifier, at);
    QTest::mouseRelease(preview, Qt::MiddleButton, Qt::NoModifier, at);
    ASSERT_TRUE(preview->IsAutoScrollIndicatorShown());
    // The point clicked is the upper left corner of the indicator, not its centre.
    EXPECT_EQ(preview->GetAutoScrollIndicator()->GetRect(), QRect(at, QSize(30, 30)));
    preview->StartAutoScroll();
    const int x = viewer->GetScrollX(), y = viewer->GetScrollY();
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_EQ(viewer->GetLayoutMode(), 0);
    EXPECT_EQ(viewer->GetScrollX(), x + 2);
    EXPECT_EQ(viewer->GetScrollY(), y + 2);

    // A left click only hides the indicator and stops; the tool never sees it.
    const int clickY = viewer->GetScrollY();
    program.Click(QPoint(20, 20));
    EXPECT_FALSE(preview->IsAutoScrollIndicatorShown());
    EXPECT_FALSE(preview->IsAutoScrolling());
    EXPECT_EQ(viewer->GetScrollY(), clickY);
}

// The badge is anchored at the right, so a wider number has to grow to the left.
TEST(ProgramBadge, WidthFollowsTheDigitsAndTheRightEdgeStays)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(120));
    CPE_Preview* preview = program.PageWindow();
    CPE_PageNumView* badge = preview->GetPageNumberBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    int widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // Pages are counted from 0, so the two rounds show pages 9 and 10 and the number gains a
        // digit between them.
        preview->ShowPage(8 + i, 1);
        ProgramFixture::ProcessEvents();
        // Placing and measuring are called directly, so the geometry can be checked although the
        // badge has not been made visible.
        preview->PlacePageNumberBadge();
        int w = 0, h = 0;
        preview->MeasurePageNumberBadge(&w, &h);
        widths[i] = w;
        EXPECT_EQ(badge->geometry(), QRect(preview->width() - w - 10, 30, w, h));
        // QRect::right() is the last column inside the rectangle, hence the extra 1. In a window
        // 800 wide with a badge of 40, the left is 750, right() is 789, and 10 columns remain.
        EXPECT_EQ(preview->width() - badge->geometry().right() - 1, 10);
    }
    EXPECT_LT(widths[0], widths[1]);
}

// Rotation, page order, zoom and position are all moved off their starting values first. A second
// pane that merely opened with defaults could not pass.
TEST(ProgramSplit, TheSecondPaneCopiesTheViewAndThenGoesItsOwnWay)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    CPE_View* first = program.ActiveView();
    command(program, kCmdRotateRight);
    command(program, kCmdReverseView);
    first->SetZoom(1, 1.5);
    first->GoToPage(2, nullptr);
    ProgramFixture::ProcessEvents();
    // The state is taken before the split, because splitting makes the first pane smaller.
    const CPE_Preview::ViewState before = first->GetPreview()->GetViewState();

    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    ASSERT_EQ(frame->Views().size(), 2);
    EXPECT_TRUE(frame->IsSplitChecked());
    EXPECT_EQ(frame->GetSplitFlag(), 1);
    CPE_View* second = splitter->GetPane(1, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    IPDE_PDViewer* copy = second->GetPreview()->GetViewer();
    EXPECT_EQ(copy->GetRotation(), 1);
    EXPECT_TRUE(copy->IsReverseOrder());
    EXPECT_DOUBLE_EQ(copy->GetZoom(), 1.5);
    const CPE_Preview::ViewState after = second->GetPreview()->GetViewState();
    EXPECT_EQ(after.page, before.page);
    // Scrolling works in whole pixels, so the same place can come back with a small difference in
    // page units.
    EXPECT_NEAR(after.x, before.x, 1.0);
    EXPECT_NEAR(after.y, before.y, 1.0);

    // Independent: zooming the second pane leaves the first.
    second->SetZoom(1, 3.0);
    EXPECT_DOUBLE_EQ(copy->GetZoom(), 3.0);
    EXPECT_DOUBLE_EQ(first->GetPreview()->GetViewer()->GetZoom(), 1.5);

    // The same command that opened the second pane closes it. The pointers to the second view and
    // its viewer are not used after this.
    frame->OnSplitView();
    EXPECT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(frame->Views().size(), 1);
    EXPECT_EQ(frame->GetSplitFlag(), 0);
}

// Four panes act as one group: zoom and rotation spread to all of them, scrolling only along a row
// or column. The first view lives through entering and leaving, so it can show that its layout
// comes back.
TEST(ProgramSplit, FourPanesMirrorZoomAndRotationAndLeavingRestoresTheLayout)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    CPE_View* first = program.ActiveView();
    command(program, kCmdTwoPageScrolling);
    ASSERT_EQ(first->GetPreview()->GetViewer()->GetLayoutMode(), 3);
    first->SetZoom(1, 3.0);
    ProgramFixture::ProcessEvents();
    CPE_Preview* before = first->GetPreview();
    float ax = 0, ay = 0;
    // Taken before the split, while the pane is still whole. The bar takes its share from the
    // middle, so the quarter ends half a bar before the centre: with a width of 800 and a bar of
    // 4, that is column 398.
    before->ClientToPagePoint(before->GetCurrentPage(), &ax, &ay,
        before->width() / 2 - CPE_Splitter::kBarSize / 2,
        before->height() / 2 - CPE_Splitter::kBarSize / 2);

    frame->OnFourViews();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 4);
    EXPECT_TRUE(frame->IsFourViewsChecked());
    // The panes show single pages, layout 0, so the splitter has to remember the two-page layout 3
    // for the way back.
    EXPECT_EQ(splitter->GetSavedLayout(), 3);
    for (CPE_View* pane : splitter->Panes()) {
        EXPECT_EQ(pane->GetPreview()->GetViewer()->GetLayoutMode(), 0);
        EXPECT_TRUE(pane->IsFourPaneMode());
    }

    // The lower right pane starts at the first pane's centre.
    CPE_Preview* firstPreview = first->GetPreview();
    CPE_Preview* lowerRight = splitter->GetPane(1, 1)->GetPreview();
    const CPE_Preview::ViewState origin = firstPreview->GetViewState();
    const CPE_Preview::ViewState centre = lowerRight->GetViewState();
    EXPECT_EQ(centre.page, origin.page);
    EXPECT_NEAR(centre.x, ax, 2.0);
    EXPECT_NEAR(centre.y, ay, 2.0);

    // Zoom and rotation of one pane reach all four.
    splitter->GetPane(0, 1)->SetZoom(1, 2.0);
    for (CPE_View* pane : splitter->Panes())
        EXPECT_DOUBLE_EQ(pane->GetPreview()->GetViewer()->GetZoom(), 2.0);
    splitter->GetPane(1, 0)->ExecuteDisplayCommand(kCmdRotateRight);
    for (CPE_View* pane : splitter->Panes())
        EXPECT_EQ(pane->GetPreview()->GetViewer()->GetRotation(), 1);

    // Scrolling one pane down scrolls the pane beside it, not the one below.
    CPE_Preview* upperRight = splitter->GetPane(0, 1)->GetPreview();
    CPE_Preview* lowerLeft = splitter->GetPane(1, 0)->GetPreview();
    const int belowY = lowerLeft->GetViewer()->GetScrollY();
    // The panes of a row share their vertical position. The lower pane's position was read before
    // this, so any movement there would show.
    firstPreview->SetScrollY(firstPreview->GetViewer()->GetScrollY() + 50, 0);
    EXPECT_EQ(upperRight->GetViewer()->GetScrollY(), firstPreview->GetViewer()->GetScrollY());
    EXPECT_EQ(lowerLeft->GetViewer()->GetScrollY(), belowY);

    // The panes render one after another.
    EXPECT_FALSE(splitter->IsEarlierPaneRendering(firstPreview));

    frame->OnFourViews();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(splitter->PaneCount(), 1);
    EXPECT_FALSE(frame->IsFourViewsChecked());
    EXPECT_EQ(frame->GetSplitFlag(), 0);
    EXPECT_EQ(firstPreview->GetViewer()->GetLayoutMode(), 3);
    EXPECT_FALSE(first->IsFourPaneMode());
}

// Each toggle of the split and of the scroll bars is followed by a check of the geometry, because
// the panes have to fill exactly what the bars leave.
TEST(ProgramSplit, TheBarDragsAndHiddenScrollBarsLeaveNoRoom)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->GetRowCount(), 2);

    auto dragBar = [&](int dy) {
        // The bar begins right where the first row ends, so 2 pixels further down is inside it.
        // The point is worked out anew on each call, as the row height changes with a drag.
        const QPoint bar(splitter->width() / 2, splitter->RowHeight(0) + 2);
        EXPECT_EQ(splitter->HitTest(bar), CPE_Splitter::kRowBar);
        QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, bar);
        QMouseEvent move(QEvent::MouseMove, bar + QPoint(0, dy), splitter->mapToGlobal(bar),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
        QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, bar + QPoint(0, dy));
    };
    const int height = splitter->RowHeight(0);
    // Without the "Text View" custom viewer the bar follows the pointer.
    EXPECT_FALSE(splitter->IsTrackingRefused());
    dragBar(-30);
    EXPECT_EQ(splitter->RowHeight(0), height - 30);
    // The upper row loses 30 pixels and the lower pane starts after the bar: with a row of 300 and
    // a bar of 4, at 274.
    EXPECT_EQ(splitter->GetPane(1, 0)->y(), height - 30 + CPE_Splitter::kBarSize);

    frame->OnSplitView();
    ASSERT_EQ(splitter->PaneCount(), 1);
    frame->ShowViewScrollBars(0);
    ProgramFixture::ProcessEvents();
    CPE_Preview* preview = program.PageWindow();
    CPE_ShowView* container = program.ActiveView()->GetContainer();
    EXPECT_TRUE(splitter->AreScrollBarsSuppressed());
    // With no scroll bars there is nothing between the page window and its container, nor between
    // the view and the splitter.
    EXPECT_EQ(preview->size(), container->size());
    EXPECT_EQ(program.ActiveView()->size(), splitter->size());
    EXPECT_TRUE(splitter->GetScrollBarById(CPE_Splitter::kVScrollFirst)->isHidden());
    // A split while they are hidden leaves no room for them either.
    frame->OnSplitView();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // bottomRight() is the last pixel inside, so the lower pane reaches the splitter's edge at
    // width - 1 and height - 1.
    EXPECT_EQ(splitter->GetPane(1, 0)->geometry().bottomRight(),
        QPoint(splitter->width() - 1, splitter->height() - 1));
    frame->OnSplitView();
    frame->ShowViewScrollBars(1);
    ProgramFixture::ProcessEvents();
    EXPECT_LT(program.ActiveView()->width(), splitter->width());
    EXPECT_FALSE(splitter->GetScrollBarById(CPE_Splitter::kVScrollFirst)->isHidden());
}

// The bar a pane's page window scrolls with, and that the bar is the splitter's.
QScrollBar* barOf(CPE_View* pane, int bar)
{
    return pane->GetPreview()->GetScrollBarCtrl(bar);
}

// Null means that no bar has this id at the moment. Ids can pass to another bar when panes close,
// so look a bar up again after such a change.
QScrollBar* barWithId(CPE_Splitter* splitter, int id)
{
    return splitter->GetScrollBarById(id);
}

// The bars are owned by the splitter and lent to the panes. The test follows which bar serves
// which pane while rows are added and removed, and checks both sides: the id in the splitter and
// the bar in the page window.
TEST(ProgramSplit, TheSplitterOwnsTheBarsAndEachSplitPaneScrollsWithItsOwn)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    CPE_View* first = program.ActiveView();
    // Scroll bars are as thick as the rulers, so this one value serves for the expected rectangles
    // below.
    const int t = qx::view::RulerThickness();
    QScrollBar* h0 = barWithId(splitter, CPE_Splitter::kHScrollFirst);
    QScrollBar* v0 = barWithId(splitter, CPE_Splitter::kVScrollFirst);
    ASSERT_NE(h0, nullptr);
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(barOf(first, qx::view::SB_HORZ), h0);
    EXPECT_EQ(barOf(first, qx::view::SB_VERT), v0);
    EXPECT_EQ(first->GetContainer()->GetScrollBar(qx::view::SB_VERT), nullptr);

    // Pages wider than the window bring the horizontal bar; the vertical one leaves the split
    // box above it.
    first->SetZoom(1, 4.0);
    ProgramFixture::ProcessEvents();
    ASSERT_FALSE(h0->isHidden());
    ASSERT_FALSE(v0->isHidden());
    // With a splitter of 800 by 600, t of 16 and a bar of 4, the pane is 784 by 584, the
    // horizontal bar starts at row 584, and the vertical one runs from row 4 for 580 pixels.
    EXPECT_EQ(first->geometry(), QRect(0, 0, splitter->width() - t, splitter->height() - t));
    EXPECT_EQ(h0->geometry(), QRect(0, splitter->height() - t, splitter->width() - t, t));
    EXPECT_EQ(v0->geometry(),
        QRect(splitter->width() - t, CPE_Splitter::kBarSize, t,
            splitter->height() - t - CPE_Splitter::kBarSize));
    EXPECT_EQ(splitter->HitTest(QPoint(splitter->width() - t / 2, 2)), CPE_Splitter::kSplitBox);
    // Narrow pages: the horizontal bar goes and the pane takes its room.
    first->SetZoom(1, 0.5);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(h0->isHidden());
    EXPECT_EQ(first->height(), splitter->height());
    // The wide zoom is restored so that both panes need a horizontal bar after the split.
    first->SetZoom(1, 4.0);
    ProgramFixture::ProcessEvents();

    // Split: the upper pane gets the bar along the bottom of its row, the lower pane the
    // bottom bar; each row its vertical bar.
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    CPE_View* lower = splitter->GetPane(1, 0);
    // The bottom bar changes hands: it served the first pane and now serves the lower one, while
    // the upper pane gets a new bar inside its own row. The first vertical bar stays with the
    // upper pane, and the lower gets a new one.
    QScrollBar* upperBar = barWithId(splitter, CPE_Splitter::kUpperHScroll);
    QScrollBar* v1 = barWithId(splitter, CPE_Splitter::kVScrollFirst + 1);
    ASSERT_NE(upperBar, nullptr);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(barOf(first, qx::view::SB_HORZ), upperBar);
    EXPECT_EQ(barOf(first, qx::view::SB_VERT), v0);
    EXPECT_EQ(barOf(lower, qx::view::SB_HORZ), h0);
    EXPECT_EQ(barOf(lower, qx::view::SB_VERT), v1);
    EXPECT_FALSE(upperBar->isHidden());
    EXPECT_EQ(upperBar->geometry(), QRect(0, splitter->RowHeight(0) - t, splitter->width() - t, t));
    EXPECT_EQ(first->geometry().bottom() + 1, upperBar->y());
    // The split box is gone while the view is split, so the first vertical bar starts at row 0 and
    // has the full height of its row. The same spot no longer hits anything.
    EXPECT_EQ(v0->geometry(), QRect(splitter->width() - t, 0, t, splitter->RowHeight(0)));
    EXPECT_EQ(v1->y(), lower->y());
    EXPECT_EQ(splitter->HitTest(QPoint(splitter->width() - t / 2, 2)), CPE_Splitter::kNoHit);

    // Each bar scrolls its own pane.
    IPDE_PDViewer* top = first->GetPreview()->GetViewer();
    IPDE_PDViewer* bottom = lower->GetPreview()->GetViewer();
    // One row for each bar: what is done to it, which pane has to move, and along which axis to
    // look.
    struct Case {
        QScrollBar* bar;
        QAbstractSlider::SliderAction action;
        bool upperMoves;
        bool horizontal;
    };
    const Case cases[] = {{upperBar, QAbstractSlider::SliderSingleStepAdd, true, true},
        {h0, QAbstractSlider::SliderPageStepAdd, false, true},
        {v0, QAbstractSlider::SliderPageStepAdd, true, false},
        {v1, QAbstractSlider::SliderSingleStepAdd, false, false}};
    for (const Case& c : cases) {
        auto pos = [&c](IPDE_PDViewer* v) {
            return c.horizontal ? v->GetScrollX() : v->GetScrollY();
        };
        const int upperBefore = pos(top), lowerBefore = pos(bottom);
        c.bar->triggerAction(c.action);
        ProgramFixture::ProcessEvents();
        // Comparing two truth values checks both directions at once: the pane served must move
        // forward, and the other must not. The printed id tells which bar failed.
        EXPECT_EQ(pos(top) > upperBefore, c.upperMoves) << c.bar->property("ctrlId").toInt();
        EXPECT_EQ(pos(bottom) > lowerBefore, !c.upperMoves) << c.bar->property("ctrlId").toInt();
        EXPECT_EQ(c.bar->value(), pos(c.upperMoves ? top : bottom));
    }
    // Dragging the upper pane's box moves that pane to the box.
    upperBar->setSliderDown(true);
    upperBar->setSliderPosition(upperBar->maximum() / 2);
    upperBar->setSliderDown(false);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(top->GetScrollX(), upperBar->maximum() / 2);

    // Closing the lower pane gives the upper one the splitter's bars back.
    splitter->DeleteRow(1);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kUpperHScroll), nullptr);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kVScrollFirst + 1), nullptr);
    EXPECT_EQ(barOf(first, qx::view::SB_HORZ), h0);
    EXPECT_EQ(barOf(first, qx::view::SB_VERT), v0);
    // The bottom bar last showed the lower pane's position, so it has to take over the position of
    // the first pane as well as its control.
    EXPECT_EQ(h0->value(), top->GetScrollX());
    EXPECT_EQ(first->geometry(), QRect(0, 0, splitter->width() - t, splitter->height() - t));

    // Closing the upper one instead: the lower pane's row bar becomes the first row's.
    frame->OnSplitView();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    lower = splitter->GetPane(1, 0);
    v1 = barWithId(splitter, CPE_Splitter::kVScrollFirst + 1);
    // This removes the first view, so only the lower pane is used from here. Its vertical bar is
    // the same object as before and merely moves to the first id, while the bottom bar was already
    // its own.
    splitter->DeleteRow(0);
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), lower);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kVScrollFirst), v1);
    EXPECT_EQ(barOf(lower, qx::view::SB_VERT), v1);
    EXPECT_EQ(barOf(lower, qx::view::SB_HORZ), h0);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kUpperHScroll), nullptr);

    // Full screen hides the bars and the split box; leaving shows them again.
    command(program, kCmdFullScreen);
    ASSERT_TRUE(program.Host()->IsFullScreen());
    EXPECT_TRUE(v1->isHidden());
    EXPECT_TRUE(h0->isHidden());
    EXPECT_EQ(lower->size(), splitter->size());
    EXPECT_EQ(splitter->HitTest(QPoint(splitter->width() - 2, 2)), CPE_Splitter::kNoHit);
    command(program, kCmdFullScreen);
    ASSERT_FALSE(program.Host()->IsFullScreen());
    EXPECT_FALSE(v1->isHidden());
    EXPECT_LT(lower->width(), splitter->width());
}

// Two column bars and two row bars serve four panes, so one bar moves two panes. The zoom is set
// before the split so that the pages are too large for the panes.
TEST(ProgramSplit, InFourPanesEachBarServesItsColumnOrRow)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    program.ActiveView()->SetZoom(1, 4.0);
    frame->OnFourViews();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 4);
    const int t = qx::view::RulerThickness();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            CPE_View* pane = splitter->GetPane(r, c);
            // The column picks the horizontal bar and the row the vertical one, so neighbouring
            // panes share one of them.
            QScrollBar* h = barWithId(splitter, CPE_Splitter::kHScrollFirst + c);
            QScrollBar* v = barWithId(splitter, CPE_Splitter::kVScrollFirst + r);
            ASSERT_NE(h, nullptr);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(barOf(pane, qx::view::SB_HORZ), h) << r << c;
            EXPECT_EQ(barOf(pane, qx::view::SB_VERT), v) << r << c;
            // A row counts 16 in the pane id: the lower right pane, row 1 and column 1, has the
            // first id plus 17.
            EXPECT_EQ(splitter->GetPaneId(pane), CPE_Splitter::kPaneFirst + r * 16 + c);
            // The column bars lie side by side under their columns, the row bars beside
            // their rows.
            EXPECT_EQ(h->geometry(), QRect(pane->x(), splitter->height() - t, pane->width(), t));
            EXPECT_EQ(v->geometry(), QRect(splitter->width() - t, pane->y(), t, pane->height()));
        }

    // The second column's bar moves both panes of that column to the box, not the first
    // column's.
    QScrollBar* h1 = barWithId(splitter, CPE_Splitter::kHScrollFirst + 1);
    IPDE_PDViewer* upperRight = splitter->GetPane(0, 1)->GetPreview()->GetViewer();
    IPDE_PDViewer* lowerRight = splitter->GetPane(1, 1)->GetPreview()->GetViewer();
    IPDE_PDViewer* upperLeft = splitter->GetPane(0, 0)->GetPreview()->GetViewer();
    const int leftX = upperLeft->GetScrollX();
    const int to = h1->maximum() / 3;
    // The target must differ from the present position, otherwise setting the slider would change
    // nothing and prove nothing.
    ASSERT_NE(to, upperRight->GetScrollX());
    h1->setSliderDown(true);
    h1->setSliderPosition(to);
    ProgramFixture::ProcessEvents();
    // Both panes are compared before the slider is let go, so they have to follow during the drag
    // and not just at its end.
    EXPECT_EQ(upperRight->GetScrollX(), to);
    EXPECT_EQ(lowerRight->GetScrollX(), to);
    EXPECT_EQ(upperLeft->GetScrollX(), leftX);
    h1->setSliderDown(false);
    ProgramFixture::ProcessEvents();

    // The second row's bar pages both lower panes.
    QScrollBar* v1 = barWithId(splitter, CPE_Splitter::kVScrollFirst + 1);
    IPDE_PDViewer* lowerLeft = splitter->GetPane(1, 0)->GetPreview()->GetViewer();
    const int upperY = upperLeft->GetScrollY(), lowerY = lowerLeft->GetScrollY();
    // Equal starting positions are needed for the comparison at the end to mean that both panes
    // moved by the same amount.
    ASSERT_EQ(lowerRight->GetScrollY(), lowerY);
    v1->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ProgramFixture::ProcessEvents();
    // One page each (the pane beside is not moved a second time by the mirror).
    EXPECT_EQ(
        lowerLeft->GetScrollY(), lowerY + splitter->GetPane(1, 0)->GetPreview()->height() - 40);
    EXPECT_EQ(lowerRight->GetScrollY(), lowerLeft->GetScrollY());
    EXPECT_EQ(upperLeft->GetScrollY(), upperY);

    // Keeping only the lower right pane: its bars become the first column's and row's.
    CPE_View* kept = splitter->GetPane(1, 1);
    QScrollBar* keptH = barOf(kept, qx::view::SB_HORZ);
    QScrollBar* keptV = barOf(kept, qx::view::SB_VERT);
    // The kept pane holds the second bar of both directions. The objects stay, and their ids fall
    // back to the first ones, so the pointers taken before the call can be compared after it.
    splitter->KeepOnlyPane(kept);
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kHScrollFirst), keptH);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kVScrollFirst), keptV);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kHScrollFirst + 1), nullptr);
    EXPECT_EQ(barWithId(splitter, CPE_Splitter::kVScrollFirst + 1), nullptr);
    EXPECT_EQ(barOf(kept, qx::view::SB_HORZ), keptH);
    EXPECT_EQ(keptV->value(), kept->GetPreview()->GetViewer()->GetScrollY());
}

// Presses at `from` in the splitter, moves to `to` and releases there.
void dragInSplitter(CPE_Splitter* splitter, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, from);
    // One move straight to the target is enough, since the release at the same point decides the
    // result.
    QMouseEvent move(QEvent::MouseMove, to, splitter->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, to);
    ProgramFixture::ProcessEvents();
}

// Goes through the mouse ways to split and to close a row, and checks that the frame's split flag
// follows the splitter, although no frame command is used.
TEST(ProgramSplit, DraggingFromTheSplitBoxSplitsWhereTheButtonIsLetGo)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    const QPoint box(splitter->width() - qx::view::RulerThickness() / 2, 2);
    ASSERT_EQ(splitter->HitTest(box), CPE_Splitter::kSplitBox);

    // Let go too near the top: nothing is split.
    dragInSplitter(splitter, box, QPoint(box.x(), 10));
    EXPECT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(frame->GetSplitFlag(), 0);

    dragInSplitter(splitter, box, QPoint(box.x(), 150));
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // The release row becomes the height of the upper row, and the lower pane starts after the
    // bar, at 150 plus its size.
    EXPECT_EQ(splitter->RowHeight(0), 150);
    EXPECT_EQ(splitter->GetPane(1, 0)->y(), 150 + CPE_Splitter::kBarSize);
    EXPECT_EQ(frame->GetSplitFlag(), 1);
    EXPECT_TRUE(frame->IsSplitChecked());

    // The bar dragged onto the top edge closes the upper row.
    CPE_View* lower = splitter->GetPane(1, 0);
    const QPoint bar(splitter->width() / 2, 150 + 2);
    ASSERT_EQ(splitter->HitTest(bar), CPE_Splitter::kRowBar);
    dragInSplitter(splitter, bar, QPoint(bar.x(), 5));
    ASSERT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), lower);
    EXPECT_EQ(frame->GetSplitFlag(), 0);

    // A double click on the box splits the window in half; one on the bar closes the row
    // that does not hold the active pane.
    const int half = splitter->RowHeight(0) / 2;
    QTest::mouseDClick(splitter, Qt::LeftButton, Qt::NoModifier, box);
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    EXPECT_EQ(splitter->RowHeight(0), half - 1);
    // The active pane is read before the double click, since the row without it is the one to go.
    CPE_View* active = splitter->GetActivePane();
    QTest::mouseDClick(splitter, Qt::LeftButton, Qt::NoModifier,
        QPoint(splitter->width() / 2, splitter->RowHeight(0) + 2));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(splitter->GetPane(0, 0), active);
}

// The custom viewer a module shows instead of the pages.
class NamedViewer : public IReader_WndProvider {
public:
    explicit NamedViewer(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

TEST(ProgramSplit, WhileTheTextViewIsShownNoSplitTrackingStarts)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    CPE_ChildFrame* frame = program.ActiveFrame();
    CPE_Splitter* splitter = frame->GetSplitter();
    frame->OnSplitView();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // The document is given the address of this local object, so it has to be replaced or cleared
    // before the test ends.
    NamedViewer textView("Text View");
    doc->SetCustomViewer(&textView);
    // Without a stored viewer the refusal could not be seen, so the test is skipped instead of
    // failing.
    if (doc->GetCustomViewer() != &textView)
        GTEST_SKIP() << "the document keeps no custom viewer";
    const int height = splitter->RowHeight(0);
    const QPoint bar(splitter->width() / 2, height + 2);
    EXPECT_TRUE(splitter->IsTrackingRefused());
    // The full drag is played, and neither the height nor the tracking state may change.
    dragInSplitter(splitter, bar, bar + QPoint(0, -30));
    EXPECT_EQ(splitter->RowHeight(0), height);
    EXPECT_FALSE(splitter->IsTracking());
    // Another custom viewer does not stop the tracking.
    NamedViewer other("Other View");
    doc->SetCustomViewer(&other);
    EXPECT_FALSE(splitter->IsTrackingRefused());
    // The bar has not moved, so the same point and the same drag are used again. Now the row
    // shrinks by 30, which shows that the name caused the refusal and not the way the drag was
    // made.
    dragInSplitter(splitter, bar, bar + QPoint(0, -30));
    EXPECT_EQ(splitter->RowHeight(0), height - 30);
    // The viewer is cleared while it still exists, so the document does not keep a pointer to it
    // when the view closes.
    doc->SetCustomViewer(nullptr);
}

}  // namespace
