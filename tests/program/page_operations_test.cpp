// The views of the running program after page operations of their document.
#include "program_fixture.h"

#include "host/pe_document.h"
#include "shell/main_frame.h"
#include "ui/goto_page_box.h"
#include "ui/tool_pane.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using qx::test::ProgramFixture;

// Changes the pages of an open document through its document interface and checks that the view
// follows in page count, current index, page views and page rectangles. The operations take
// zero-based page indexes, and each one is followed by WaitForRendering before the view is read.
// The interface is null without an active view, so the tests assert it before the first call.
IPDE_PEDocument* documentOf(ProgramFixture& program)
{
    return program.ActiveView() ? program.ActiveView()->GetDocFacade() : nullptr;
}

QString countText(ProgramFixture& program)
{
    return program.MainFrame()->ToolPane()->GotoPageBox()->CountLabel()->text();
}

TEST(ProgramPageOperations, DeletingPageTwoOfFiveLeavesAViewOfFourPages)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    program.Key(Qt::Key_End);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 4; }));
    IPDE_PEDocument* doc = documentOf(program);
    ASSERT_NE(doc, nullptr);

    // Index 1 is page 2. The view stands on index 4, which no longer exists with four pages left,
    // so the current index has to move to 3.
    ASSERT_TRUE(doc->DeletePages(1, 1));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 4);
    EXPECT_EQ(program.PageWindow()->GetPageRecordCount(), 4);
    EXPECT_TRUE(countText(program).contains(QLatin1String("4")))
        << countText(program).toStdString();
    // The view stays at the end: the last page, now index 3.
    EXPECT_EQ(program.PageIndex(), 3);
    // Every page still has its page view, and the keys work on the new pages.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(program.PageWindow()->GetPageView(i), nullptr) << i;
    // Home comes first because the view is already on the last page, where End alone would prove
    // nothing.
    program.Key(Qt::Key_Home);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
    program.Key(Qt::Key_End);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 3; }));
}

TEST(ProgramPageOperations, RotatingAPageReLaysItOut)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = documentOf(program);
    ASSERT_NE(doc, nullptr);
    IPDE_PDViewer* viewer = program.PageWindow()->GetViewer();
    qx::pdfcore::IntRect before;
    viewer->GetPage(0)->GetPageRect(before, 1);
    // Only a page that starts out taller than wide can show the quarter turn by becoming wider
    // than tall.
    ASSERT_GT(before.height(), before.width());

    ASSERT_TRUE(doc->RotatePage(0, 1));
    ASSERT_TRUE(program.WaitForRendering());
    qx::pdfcore::IntRect after;
    // Viewer and page are fetched again, so the check does not rely on pointers taken before the
    // new layout.
    program.PageWindow()->GetViewer()->GetPage(0)->GetPageRect(after, 1);
    EXPECT_GT(after.width(), after.height());
    EXPECT_EQ(program.PageCount(), 3);
}

TEST(ProgramPageOperations, MovingPagesKeepsTheCountAndEveryPageView)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(4));
    IPDE_PEDocument* doc = documentOf(program);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->MovePages(0, PDE_PageList {3}));
    ASSERT_TRUE(program.WaitForRendering());
    // Checks the count and the page views, not the resulting page order.
    EXPECT_EQ(program.PageCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(program.PageWindow()->GetPageView(i), nullptr) << i;
}

}  // namespace
