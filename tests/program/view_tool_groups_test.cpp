// The View menu's tool-group entries in the running program: each shows the task-pane page that
// holds its group, and only that page.
#include "program_fixture.h"

#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"
#include "ui/task_pane.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

using qx::test::ProgramFixture;

// The names of the task pane's pages whose windows are shown.
QList<QByteArray> shownPages(CTaskPane* pane)
{
    QList<QByteArray> names;
    for (int i = 0; i < pane->CountPages(); ++i) {
        const CTaskPane::Page* page = pane->GetPage(i);
        if (page && page->window && page->window->isVisibleTo(pane))
            names.append(page->name);
    }
    return names;
}

TEST(ProgramViewToolGroups, EachGroupCommandShowsThePageOfItsGroupAlone)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start({}));
    CMainFrame* frame = program.MainFrame();
    struct Case {
        int command;
        const char* page;
        const char* group;
    };
    // Annotations, Drawing Markups, Sign (menu and tool band), Content Editing.
    for (const Case& c :
        {Case {3264, "Comment", "Annotations"}, Case {3265, "Comment", "MarkupAnnots"},
            Case {33361, "Sign", "Sign"}, Case {6682, "Sign", "Sign"},
            Case {3261, "EditingTools", "ContentEditing"}, Case {3264, "Comment", "Annotations"}}) {
        frame->OnCommand(c.command);
        ProgramFixture::ProcessEvents();
        CTaskPane* pane = frame->TaskPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible()) << c.command;
        EXPECT_EQ(pane->GetActivePageName(), QByteArray(c.page)) << c.command;
        EXPECT_EQ(shownPages(pane), QList<QByteArray>({QByteArray(c.page)})) << c.command;
    }
}

}  // namespace
