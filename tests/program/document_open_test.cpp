// The host's open and activate requests in the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

namespace {

using qx::test::ProgramFixture;

// Opens and activates documents through the host interface and checks the outcome in the main
// frame's tabs, the active child frame and the page count. ProgramFixture runs the program and
// writes the PDFs; each test has its own, so no tab carries over from one to the next.
TEST(ProgramDocumentOpen, TheHostOpensAndActivatesThroughTheMainFrame)
{
    ProgramFixture program;
    const QString first = program.MakePdf(2, QStringLiteral("first.pdf"));
    const QString second = program.MakePdf(4, QStringLiteral("second.pdf"));
    ASSERT_TRUE(program.Start({first}));
    CPE_ChildFrame* firstFrame = program.ActiveFrame();
    ASSERT_NE(firstFrame, nullptr);
    IPDE_PEDocument* firstDoc = program.Host()->GetActiveDocument();
    ASSERT_NE(firstDoc, nullptr);

    IPDE_PEDocument* opened = program.Host()->OpenDocumentFile(second, 0, 0, QString(), 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(program.Host()->IsDocumentOpen(opened));
    EXPECT_EQ(program.MainFrame()->CountTabs(), 2);
    EXPECT_NE(program.ActiveFrame(), firstFrame);
    // The two files have 2 and 4 pages, so PageCount() alone tells which document is active.
    EXPECT_EQ(program.PageCount(), 4);

    // Asked again, the open document is activated and handed back, not opened twice.
    EXPECT_EQ(program.Host()->OpenDocumentFile(second, 0, 0, QString(), 0), opened);
    EXPECT_EQ(program.MainFrame()->CountTabs(), 2);

    EXPECT_EQ(program.Host()->ActivateDocument(firstDoc), 1);
    EXPECT_EQ(program.ActiveFrame(), firstFrame);
    EXPECT_EQ(program.PageCount(), 2);
}

TEST(ProgramDocumentOpen, AMissingFileOpensNothing)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    // No MakePdf call wrote none.pdf, so the open itself has to fail, with a null document and no
    // tab.
    EXPECT_EQ(program.Host()->OpenDocumentFile(
                  program.Folder() + QStringLiteral("/none.pdf"), 0, 0, QString(), 0),
        nullptr);
    EXPECT_EQ(program.MainFrame()->CountTabs(), 0);
}

}  // namespace
