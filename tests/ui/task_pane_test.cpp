/*
 * Checks the task pane's pages from creation to removal. Tool objects are registered with the
 * manager, makePane() docks a hidden pane, and ShowPage() has the handlers create their windows
 * and brings one to the front. Each Tool records what the pane asks of it, so the tests can
 * compare the handlers' calls with what is visible.
 */
#include "ui/menu_impl.h"
#include "ui/mini_frame.h"
#include "ui/task_pane.h"
#include "ui/ui_manager_services.h"

#include "ui_test_env.h"

#include <QMenu>

#include <memory>

using namespace qx::ui::test;

namespace {

// Title, menu text and tooltip are the name with different endings, so a test can tell which of
// them the pane used.
class Tool : public IReader_TaskPaneToolHandler {
public:
    Tool(QByteArray n, BOOL listed = 1)
        : name(std::move(n))
        , listed(listed)
    {}
    QByteArray GetName() override { return name; }
    QString GetTitle() override { return QString::fromUtf8(name) + " title"; }
    QString GetMenuText() override { return QString::fromUtf8(name) + " menu"; }
    QString GetMenuTooltip() override { return QString::fromUtf8(name) + " tip"; }
    PDE_HWND CreatePage(PDE_HWND pane) override
    {
        ++created;
        // As a child of the pane's window, a page that its handler leaves behind is still deleted
        // by Qt along with its parent.
        page = new QWidget(pane);
        return page;
    }
    void DestroyPage(PDE_HWND) override
    {
        ++destroyed;
        if (!keepsPage)
            delete page.data();
    }
    BOOL IsListedInMenu() override { return listed; }
    void OnShow(PDE_HWND, BOOL show) override { shows.push_back(show); }

    QByteArray name;
    BOOL listed;
    // Becomes null as soon as the widget is deleted, by whomever, so isNull() tells whether the
    // window is gone.
    QPointer<QWidget> page;
    bool keepsPage = false;  // a handler that leaves its window when told to destroy it
    int created = 0;
    int destroyed = 0;
    // The values passed to OnShow, oldest first; back() is the latest.
    std::vector<BOOL> shows;
};

class TaskPaneTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A widget counts as visible only when its parents are shown, so the pane's visibility
        // checks need the frame on screen.
        frame->show();
    }
    void TearDown() override
    {
        // Deleted before the base fixture is torn down, as it was built on mgr and frame. The
        // tools are members and go later still.
        delete pane;
        UiFixture::TearDown();
    }
    CTaskPane* makePane()
    {
        pane = new CTaskPane(mgr.get(), frame.get(), frame.get());
        frame->addDockWidget(Qt::RightDockWidgetArea, pane);
        // Starts hidden, so a visible pane later on is the work of ShowPage.
        pane->hide();
        return pane;
    }
    // The tools outlive the pane, which tells them when it is hidden.
    Tool& tool(const char* name, BOOL listed = 1)
    {
        tools.push_back(std::make_unique<Tool>(name, listed));
        mgr->RegisterTaskPaneTool(tools.back().get());
        return *tools.back();
    }
    std::vector<std::unique_ptr<Tool>> tools;
    CTaskPane* pane = nullptr;
};

}  // namespace

TEST_F(TaskPaneTest, MenuButtonOnlyWithTwoOrMoreTools)
{
    tool("Search");
    makePane();
    EXPECT_EQ(pane->MenuButton(), nullptr);
    ASSERT_NE(pane->CloseButton(), nullptr);
    tool("Find");
    // The second tool came after the pane was built, so the caption buttons are worked out again
    // here.
    pane->UpdateCaptionButtons();
    ASSERT_NE(pane->MenuButton(), nullptr);
    EXPECT_EQ(pane->MenuButton()->Kind(), 25);
}

TEST_F(TaskPaneTest, ShowPageAddsAllPagesAndActivatesTheNamedOne)
{
    Tool& a = tool("A");
    Tool& b = tool("B");
    makePane();
    EXPECT_EQ(pane->ShowPage("Missing"), 0);
    ASSERT_EQ(pane->ShowPage("B"), 1);
    EXPECT_EQ(pane->CountPages(), 2);
    EXPECT_EQ(pane->GetActivePageName(), "B");
    EXPECT_EQ(pane->windowTitle(), "B title");
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(b.page->isVisible());
    // Both pages have a window by now, but only the active one may show.
    EXPECT_FALSE(a.page->isVisible());
    EXPECT_EQ(pane->GetPage(1)->commandId, 45702);
    EXPECT_EQ(b.page->size(), pane->GetPageParentWindow()->size());
    EXPECT_EQ(mgr->GetTaskPaneClientWnd(pane), pane->GetPageParentWindow());
    // Shown and hidden: every page's handler is told.
    pane->ShowPane(0);
    ASSERT_FALSE(a.shows.empty());
    EXPECT_EQ(a.shows.back(), 0);
    EXPECT_EQ(b.shows.back(), 0);
}

TEST_F(TaskPaneTest, RemovingPagesDestroysTheirWindowsAndTheLastOneHidesThePane)
{
    Tool& a = tool("A");
    Tool& b = tool("B");
    makePane();
    pane->ShowPage("B");
    EXPECT_EQ(pane->RemovePage("Nope"), 0);
    ASSERT_EQ(pane->RemovePage("B"), 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_TRUE(b.page.isNull());
    // Removing the active page hands its place to the one that remains.
    EXPECT_EQ(pane->GetActivePageName(), "A");
    EXPECT_TRUE(a.page->isVisible());
    // A window its handler leaves is not left showing.
    a.keepsPage = true;
    ASSERT_EQ(pane->RemovePage("A"), 1);
    // Stops the test if the window is gone, since the next line goes through the pointer.
    ASSERT_FALSE(a.page.isNull());
    EXPECT_FALSE(a.page->isVisible());
    EXPECT_EQ(pane->ActivePageIndex(), -1);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->CountPages(), 0);
}

TEST_F(TaskPaneTest, ADestroyedPageWindowIsMadeAnew)
{
    Tool& a = tool("A");
    makePane();
    pane->ShowPage("A");
    EXPECT_EQ(a.created, 1);
    // Deleted without telling the pane, whose page entry remains; ShowPage has to notice and ask
    // the handler for a new window.
    delete a.page.data();
    ASSERT_EQ(pane->ShowPage("A"), 1);
    EXPECT_EQ(a.created, 2);
    ASSERT_FALSE(a.page.isNull());
    EXPECT_TRUE(a.page->isVisible());
    EXPECT_EQ(a.page->parentWidget(), pane->GetPageParentWindow());
}

TEST_F(TaskPaneTest, PagesMenuListsOnlyListedPagesAndRunsTheirCommand)
{
    tool("A");
    tool("Hidden", 0);
    tool("C");
    makePane();
    pane->ShowPage("A");
    // The command the menu is to return. Ids follow the page's place among all pages, unlisted
    // ones included: "Hidden" takes 45702, so "C" has 45703 although it is only the second menu
    // item.
    app.chosenCommand = 45703;
    pane->ShowPagesMenu(pane->MenuButton());
    ASSERT_NE(pane->PagesMenu(), nullptr);
    ASSERT_EQ(pane->PagesMenu()->CountItems(), 2);
    EXPECT_EQ(pane->PagesMenu()->GetItem(0)->GetTitle(), "A menu");
    EXPECT_EQ(pane->PagesMenu()->GetItem(0)->GetTooltip(), "A tip");
    EXPECT_EQ(pane->PagesMenu()->GetItem(1)->GetCommandId(), 45703);
    // The chosen page's command goes to the frame.
    ASSERT_EQ(frame->commands.size(), 1u);
    EXPECT_EQ(frame->commands[0], 45703);
    EXPECT_EQ(app.menusShown, 1);
}

TEST_F(TaskPaneTest, RemoveAllPagesHasEveryHandlerDestroyItsPage)
{
    Tool& a = tool("A");
    Tool& b = tool("B");
    makePane();
    pane->ShowPage("A");
    pane->RemoveAllPages();
    EXPECT_EQ(a.destroyed, 1);
    // B was never the active page, yet its handler must be told as well, and just once.
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(pane->CountPages(), 0);
    EXPECT_EQ(pane->GetActivePageName(), QByteArray());
}
