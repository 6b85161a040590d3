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
#include <QTest>

namespace {

using qx::test::ProgramFixture;
using namespace qx::view;

void command(ProgramFixture& program, int id)
{
    program.MainFrame()->OnCommand(id);
    ProgramFixture::ProcessEvents();
}

CPE_PageViewImpl* currentPageView(CPE_Preview* preview)
{
    return dynamic_cast<CPE_PageViewImpl*>(preview->GetPageView(preview->GetCurrentPage()));
}

// Presses in the ruler, moves in steps to `to` (ruler coordinates) and releases there.
void pullFromRuler(CPE_RulerView* ruler, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint pt = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, pt, ruler->mapToGlobal(pt), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ruler, &move);
    }
    QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, to);
    ProgramFixture::ProcessEvents();
}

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
    EXPECT_TRUE(preview->GetXorLine(1).isNull());

    // Caught within 3 pixels, not 4 (the guide lies half a pixel below row y).
    float px = 0, py = 0, qx = 0, qy = 0;
    preview->ClientToPagePoint(preview->GetCurrentPage(), &px, &py, page.center().x(), y);
    preview->ClientToPagePoint(preview->GetCurrentPage(), &qx, &qy, page.center().x(), y + 1);
    pv->RemoveGuideY(0);
    pv->AddGuideY((py + qy) / 2);
    const int x = page.center().x();
    for (int d : {0, 1, 2, 3})
        EXPECT_EQ(preview->HitTestGuide(x, y + d), CPE_Preview::kGuideHorizontal) << d;
    EXPECT_EQ(preview->HitTestGuide(x, y + 4), 0);
    EXPECT_EQ(preview->HitTestGuide(x, y - 4 + 1), 0);

    // The hand tool drags it down by 40 pixels; Delete removes it.
    program.Drag(QPoint(x, y), QPoint(x, y + 40));
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    EXPECT_EQ(
        preview->PageToClientPoint(preview->GetCurrentPage(), 0, pv->GuidesY()[0]).y(), y + 40);
    EXPECT_EQ(preview->GetGuideSelection().kind, CPE_Preview::kGuideHorizontal);
    EXPECT_EQ(preview->GetGuideSelection().index, 0);
    EXPECT_FALSE(preview->IsGuideDragging());
    program.Key(Qt::Key_Delete);
    EXPECT_TRUE(pv->GuidesY().empty());
    EXPECT_EQ(preview->GetGuideSelection().kind, 0);

    // A double click on the top ruler adds a vertical guide; outside the page nothing.
    QTest::mouseDClick(top, Qt::LeftButton, Qt::NoModifier, QPoint(page.left() + 30, 5));
    ASSERT_EQ(pv->GuidesX().size(), 1u);
    EXPECT_EQ(preview->PageToClientPoint(preview->GetCurrentPage(), pv->GuidesX()[0], 0).x(),
        page.left() + 30);
    EXPECT_EQ(preview->AddGuideAtX(page.left() - 5), -1);
    EXPECT_EQ(preview->AddGuideAtY(page.bottom() + 5), -1);
    EXPECT_EQ(pv->GuidesX().size() + pv->GuidesY().size(), 1u);

    // The ruler context menu's clear command empties the page.
    EXPECT_TRUE(container->OnCommand(kCmdClearPageGuides));
    EXPECT_TRUE(pv->GuidesX().empty());
}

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
    EXPECT_EQ(preview->BeginGuideDrag(x, page.top() + 100), CPE_Preview::kGuideHorizontal);
    EXPECT_EQ(preview->GetWindowCursorId(), kCursorGuideAcross);
    preview->DragGuide(x + 20, page.top() + 100);
    EXPECT_TRUE(pv->GuidesY().empty());
    EXPECT_EQ(preview->GetXorLine(2).x1(), x + 20);
    preview->DropGuide(x + 20, page.top() + 100);
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    EXPECT_EQ(preview->PageToClientPoint(0, 0, pv->GuidesY()[0]).x(), x + 20);
}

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
    program.Host()->RegisterDocEventHandler(&events);
    CPE_Preview* preview = program.PageWindow();
    IPDE_PDViewer* viewer = preview->GetViewer();
    preview->SetLayoutMode(0);
    preview->ShowPage(0, 1);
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
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_EQ(viewer->GetLayoutMode(), 1);  // single page became continuous
    EXPECT_EQ(viewer->GetScrollY(), y + 2);

    // Up twice at speed 2: slower, then upwards; "-" turns it around again.
    program.Key(Qt::Key_Up);
    program.Key(Qt::Key_Up);
    EXPECT_EQ(scroll->stepY, -1);
    EXPECT_EQ(scroll->dirY, 3);
    program.Key(Qt::Key_Minus);
    EXPECT_EQ(scroll->dirY, 2);
    EXPECT_EQ(scroll->stepY, 1);

    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(preview->IsAutoScrolling());
    EXPECT_EQ(events.stops, 1);

    // From the very bottom it goes up, and at the top it stops by itself.
    preview->SetScrollY(viewer->GetDocHeight(), 0);
    preview->StartAutoScroll();
    EXPECT_EQ(scroll->dirY, 3);
    EXPECT_LT(scroll->stepY, 0);
    preview->SetScrollY(1, 0);
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_EQ(viewer->GetScrollY(), 0);
    preview->OnTimerTick(kTimerAutoScroll);
    EXPECT_FALSE(preview->IsAutoScrolling());
    EXPECT_EQ(events.stops, 2);

    // A left press pauses, the release resumes.
    preview->StartAutoScroll();
    const QPoint inside = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(preview->IsAutoScrollPaused());
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(preview->IsAutoScrolling());
    preview->StopAutoScroll();
    program.Host()->UnregisterDocEventHandler(&events);
}

TEST(ProgramAutoScroll, OnePageKeepsItsLayoutAndTheIndicatorAddsSidewaysSteps)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_Preview* preview = program.PageWindow();
    IPDE_PDViewer* viewer = preview->GetViewer();
    preview->SetLayoutMode(0);
    preview->ApplyZoom(1, 4.0, 0);
    ProgramFixture::ProcessEvents();
    preview->ShowPage(0, 1);
    preview->SetScrollX(0);

    const QPoint at = preview->rect().center();
    QTest::mousePress(preview, Qt::MiddleButton, Qt::NoModifier, at);
    QTest::mouseRelease(preview, Qt::MiddleButton, Qt::NoModifier, at);
    ASSERT_TRUE(preview->IsAutoScrollIndicatorShown());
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
        preview->ShowPage(8 + i, 1);
        ProgramFixture::ProcessEvents();
        preview->PlacePageNumberBadge();
        int w = 0, h = 0;
        preview->MeasurePageNumberBadge(&w, &h);
        widths[i] = w;
        EXPECT_EQ(badge->geometry(), QRect(preview->width() - w - 10, 30, w, h));
        EXPECT_EQ(preview->width() - badge->geometry().right() - 1, 10);
    }
    EXPECT_LT(widths[0], widths[1]);
}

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
    EXPECT_NEAR(after.x, before.x, 1.0);
    EXPECT_NEAR(after.y, before.y, 1.0);

    // Independent: zooming the second pane leaves the first.
    second->SetZoom(1, 3.0);
    EXPECT_DOUBLE_EQ(copy->GetZoom(), 3.0);
    EXPECT_DOUBLE_EQ(first->GetPreview()->GetViewer()->GetZoom(), 1.5);

    frame->OnSplitView();
    EXPECT_EQ(splitter->PaneCount(), 1);
    EXPECT_EQ(frame->Views().size(), 1);
    EXPECT_EQ(frame->GetSplitFlag(), 0);
}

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
    before->ClientToPagePoint(before->GetCurrentPage(), &ax, &ay,
        before->width() / 2 - CPE_Splitter::kBarSize / 2,
        before->height() / 2 - CPE_Splitter::kBarSize / 2);

    frame->OnFourViews();
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(splitter->PaneCount(), 4);
    EXPECT_TRUE(frame->IsFourViewsChecked());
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
    EXPECT_EQ(splitter->GetPane(1, 0)->y(), height - 30 + CPE_Splitter::kBarSize);

    frame->OnSplitView();
    ASSERT_EQ(splitter->PaneCount(), 1);
    frame->ShowViewScrollBars(0);
    ProgramFixture::ProcessEvents();
    CPE_Preview* preview = program.PageWindow();
    CPE_ShowView* container = program.ActiveView()->GetContainer();
    EXPECT_TRUE(splitter->AreScrollBarsSuppressed());
    EXPECT_EQ(preview->width(), container->width());
    EXPECT_EQ(preview->height(), container->height());
    frame->ShowViewScrollBars(1);
    ProgramFixture::ProcessEvents();
    EXPECT_LT(preview->width(), container->width());
}

}  // namespace
