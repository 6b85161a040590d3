// The pages panel in the running program: the thumbnails of the document, a click that takes the
// main view to the page, the marker that follows the main view, and its rotation.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "navigation/thumbnails/thumb_view.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using qx::test::ProgramFixture;

// The thumbnails of the active document, through the panel's current window.
CPDE_ThumbView* thumbsOf(ProgramFixture& program)
{
    IPDE_PanelHandler* handler = program.Host()->GetPanelHandlerByName("Pages");
    IPDE_PanelWnd* wnd = handler
        ? handler->GetCurrentPanelWnd(program.ActiveView()->GetDocFacade()->GetPDFDocument())
        : nullptr;
    return wnd ? static_cast<CPDE_PagesPanelWnd*>(wnd)->ThumbView() : nullptr;
}

TEST(ProgramThumbnails, TheThumbnailsFollowAndDriveTheMainView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(20));
    EXPECT_NE(program.Host()->GetModuleByName("Pages"), nullptr);
    CPE_ChildFrame* frame = program.ActiveFrame();
    frame->ShowNavPanel("ShowHideThumbnails", 1);
    ProgramFixture::ProcessEvents();
    CPDE_ThumbView* view = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        view = thumbsOf(program);
        return view && view->isVisible() && view->width() > 0;
    }));
    EXPECT_EQ(view->CountPages(), 20);

    // The view's page changes move the marker onto the current page.
    program.ActiveView()->GoToPage(3, nullptr);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 3; }));
    program.WaitForRendering();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return view->CurrentPage() == 3; }));
    EXPECT_FALSE(view->MarkerRect().isEmpty());

    // A plain click selects the page and the main view goes there.
    view->ScrollPageIntoView(1);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->PageRect(1).center());
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }));
    EXPECT_EQ(view->GetSortedSelection(), (std::vector<std::uint32_t> {1}));
    IPDE_PanelWnd* wnd = program.Host()->GetPanelHandlerByName("Pages")->GetCurrentPanelWnd(
        program.ActiveView()->GetDocFacade()->GetPDFDocument());
    ASSERT_NE(wnd, nullptr);
    std::vector<std::uint32_t> selected;
    wnd->GetSelectedPages(selected);
    EXPECT_EQ(selected, (std::vector<std::uint32_t> {1}));

    // Rotating the main view turns the thumbnails with it.
    program.PageWindow()->RotateClockwise();
    program.ActiveView()->NotifyPanelsOfRotation();
    EXPECT_EQ(view->GetRotation(), 1);
}

// The darkest grey level inside the rectangle of the view's picture.
int darkest(CPDE_ThumbView* view, const QRect& r)
{
    const QImage shot = view->grab().toImage();
    int dark = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark = std::min(dark, qGray(shot.pixel(x, y)));
    return dark;
}

TEST(ProgramThumbnails, PagesRenderWhileTheMainViewIsIdle)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(20));
    program.ActiveFrame()->ShowNavPanel("ShowHideThumbnails", 1);
    CPDE_ThumbView* view = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        view = thumbsOf(program);
        return view && view->isVisible() && view->width() > 0;
    }));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc->GetRenderContentProvider(), nullptr);
    ASSERT_NE(view->Viewer(), nullptr);
    program.WaitForRendering();

    // The pages' text shows in their framed thumbnails once the pass is through.
    view->PostRenderMessage(CPDE_ThumbView::kMsgReload);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !view->IsRendering(); }));
    const QRect page = view->PageRect(0);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_LT(darkest(view, page), 200);
    EXPECT_LT(darkest(view, QRect(page.left() - 1, page.top() + 2, 1, 4)), 250);  // the frame
    EXPECT_EQ(doc->IsPageStateClearBelow(5), 1);
    EXPECT_TRUE(view->Pages()[0].displayed);
    EXPECT_FALSE(view->Pages()[19].displayed);

    // The vertical bar spans the grid; its line step follows the zoom.
    QScrollBar* bar = view->VerticalScrollBar();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(view->LineStepY(), std::max(1, int(0.125 * (view->height() / 20))));
    bar->setValue(bar->maximum());
    EXPECT_EQ(view->ScrollY(), bar->maximum());

    // The selection the document reads is the view's, sorted, and goes with the view.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->PageRect(19).center());
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, view->PageRect(18).center());
    std::vector<std::uint32_t> selected;
    ASSERT_TRUE(doc->GetSelectedPages(selected));
    EXPECT_EQ(selected, (std::vector<std::uint32_t> {18, 19}));
    IPDE_PanelHandler* handler = program.Host()->GetPanelHandlerByName("Pages");
    IPDE_PanelWnd* wnd = handler->GetCurrentPanelWnd(doc->GetPDFDocument());
    ASSERT_NE(wnd, nullptr);
    QWidget* parent = wnd->GetHwnd()->parentWidget();
    ASSERT_EQ(handler->FindPanelWnd(doc->GetPDFDocument(), parent), wnd);
    handler->DestroyPanelWnd(doc->GetPDFDocument(), parent);
    EXPECT_FALSE(doc->GetSelectedPages(selected));
}

// Shows the pages panel of a freshly opened 20-page document.
CPDE_ThumbView* showThumbnails(ProgramFixture& program)
{
    if (!program.OpenPdf(20))
        return nullptr;
    program.ActiveFrame()->ShowNavPanel("ShowHideThumbnails", 1);
    CPDE_ThumbView* view = nullptr;
    ProgramFixture::WaitFor([&] {
        view = thumbsOf(program);
        return view && view->isVisible() && view->width() > 0;
    });
    return view;
}

void clickPage(CPDE_ThumbView* view, int page, Qt::KeyboardModifiers modifiers = {})
{
    view->ScrollPageIntoView(page);
    QTest::mouseClick(view, Qt::LeftButton, modifiers, view->PageRect(page).center());
}

TEST(ProgramThumbnails, SwapTakesANeighbourOrTheNearestSelectedPage)
{
    ProgramFixture program;
    CPDE_ThumbView* view = showThumbnails(program);
    ASSERT_NE(view, nullptr);
    const struct {
        std::vector<int> clicks;  // the first plain, the rest with Ctrl; the last is the focus
        int partner;
    } cases[] = {
        {{5}, 6},          // no other selected page: the next one
        {{19}, 18},        // the last page swaps with the one before
        {{3, 7, 5}, 3},    // equally near: the earlier
        {{9, 4, 5}, 4},    // a neighbour wins
        {{6, 12, 5}, 6},   // the neighbour after
        {{1, 13, 9}, 13},  // the nearer
    };
    for (const auto& c : cases) {
        clickPage(view, c.clicks[0]);
        for (std::size_t i = 1; i < c.clicks.size(); ++i)
            clickPage(view, c.clicks[i], Qt::ControlModifier);
        ASSERT_EQ(view->Selection().Focus(), c.clicks.back());
        EXPECT_EQ(view->SwapPartner(), c.partner) << c.clicks.back();
    }
}

TEST(ProgramThumbnails, DeleteKeyRemovesTheSelectedPagesAndTheBandFollowsTheRules)
{
    ProgramFixture program;
    CPDE_ThumbView* view = showThumbnails(program);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(program.Host()->GetPOMgr(), nullptr);
    auto* band = static_cast<CPDE_PagesPanelView*>(view->parentWidget());

    // Commands that are not the view's pass on; unused ids are taken and do nothing.
    EXPECT_FALSE(view->RunCommand(10307));
    EXPECT_FALSE(view->IsCommandEnabled(CPDE_ThumbView::kCmdNone));
    EXPECT_TRUE(view->RunCommand(CPDE_ThumbView::kCmdNone));
    EXPECT_TRUE(view->IsCommandEnabled(CPDE_ThumbView::kCmdDelete));

    // The zoom buttons step the zoom.
    const double before = view->Zoom();
    band->ZoomInButton()->click();
    EXPECT_GT(view->Zoom(), before);
    band->ZoomOutButton()->click();
    EXPECT_DOUBLE_EQ(view->Zoom(), before);

    // Without a selection, Delete does nothing and asks nothing.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), 0);

    // Pages 2 and 5 go once the question is answered Yes.
    clickPage(view, 1);
    clickPage(view, 4, Qt::ControlModifier);
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(program.PageCount(), 20);
    EXPECT_EQ(view->GetSortedSelection(), (std::vector<std::uint32_t> {1, 4}));
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 18);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return view->CountPages() == 18; }));
    EXPECT_TRUE(view->Selection().IsEmpty());
    EXPECT_EQ(view->Selection().Focus(), -1);
}

TEST(ProgramThumbnails, TheViewIsFoundThroughTheDocumentViewAsAThumbnailView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(30));
    program.ActiveFrame()->ShowNavPanel("ShowHideThumbnails", 1);
    CPDE_ThumbView* view = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        view = thumbsOf(program);
        return view && view->isVisible() && view->CountVisiblePages() > 0;
    }));
    IPDE_DocView* docView = program.ActiveView()->GetDocFacade()->GetCurrentDocView();
    ASSERT_NE(docView, nullptr);
    auto* thumbs = static_cast<IReader_ThumbnailView*>(docView->GetUserData());
    ASSERT_EQ(thumbs, static_cast<IReader_ThumbnailView*>(view));
    EXPECT_EQ(thumbs->CountPages(), 30);
    // The displayed run starts at the first page; not all thirty fit.
    const int shown = thumbs->CountVisiblePages();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 30);
    int first = -5, last = -5;
    thumbs->GetVisibleRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, shown - 1);
    QRect r;
    EXPECT_EQ(thumbs->GetPageRect(r, 0), view->PageRect(0));
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(thumbs->GetPageRect(r, 30).isEmpty());
    EXPECT_TRUE(thumbs->GetPageRect(r, -1).isEmpty());
    EXPECT_NE(thumbs->GetCorePage(0), nullptr);
    EXPECT_EQ(thumbs->GetCorePage(31), nullptr);
}

}  // namespace
