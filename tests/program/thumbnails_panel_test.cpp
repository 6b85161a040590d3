// The pages panel in the running program: the thumbnails of the document, a click that takes the
// main view to the page, the marker that follows the main view, and its rotation.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "navigation/thumbnails/thumb_view.h"
#include "shell/child_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QTest>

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

}  // namespace
