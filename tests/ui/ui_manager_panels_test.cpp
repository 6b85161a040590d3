// The UI manager's message box, context-menu additions, command-message handlers, task-pane
// tools and task-panel buttons, task pane, navigation panels and recent-file forwarding.
#include "ui_test_env.h"

#include "host/string_table.h"
#include "platform/prompts.h"
#include "ui/ui_manager_services.h"

#include <QMenu>

#include <vector>

using namespace qx::ui::test;
using qx::platform::PromptKind;

namespace {

// Drives the UI manager through its public calls and checks both what it answers and what small
// recording fakes saw. The prompter stands in for real message boxes, so a test scripts the user's
// answer first, makes the call, then reads the recorded prompt. Handlers, tools, panes and lists
// are local objects handed to the manager by pointer, with vectors or globals collecting the calls
// they receive. A test that installs its own main frame puts the fixture's frame back before its
// own is destroyed, because the manager lives on until TearDown.
class PanelsTest : public UiFixture {
protected:
    // The base must run first because it builds the manager. Adding the two strings afterwards is
    // early enough, since FakeApp looks a text up at each LoadString call.
    void SetUp() override
    {
        UiFixture::SetUp();
        app.texts[5238] = "QuorixPDF";
        app.texts[7001] = "Do not show again";
    }
    qx::platform::ScriptedPrompter prompter;
    // Declared after the prompter whose address it holds: members are destroyed in reverse order,
    // so the scope ends while the prompter still exists. Both outlast TearDown, where the manager
    // is destroyed.
    qx::platform::ScopedPrompter scope {&prompter};
};

// Filled by both callbacks below in the order they run. It is global because the callbacks are
// plain functions, so a test clears it before each firing it wants to check. The user data pointer
// tells which registration ran.
std::vector<std::pair<void*, QByteArray>> g_calls;
void recordAddition(void* userData, QMenu*, const QByteArray& context)
{
    g_calls.emplace_back(userData, context);
}
// A second function with the same signature, needed to show that removal compares the function as
// well as the context. The "other:" prefix keeps its calls apart even when the user data is the
// same.
void otherAddition(void* userData, QMenu*, const QByteArray& context)
{
    g_calls.emplace_back(userData, "other:" + context);
}

}  // namespace

// The first part runs a table over caption and reading direction: an empty caption falls back to
// text 5238, and a right-to-left language adds MB_RTLREADING to the caller's flags. The second
// part follows the check-box record in and out.
TEST_F(PanelsTest, MessageBoxCaptionStyleAndCheckBox)
{
    struct Case {
        QString caption;
        BOOL rtl;
        QString expectedCaption;
        unsigned expectedFlags;
    };
    const Case cases[] = {
        {"", 0, "QuorixPDF", qx::platform::MB_YESNO},
        {"Save", 0, "Save", qx::platform::MB_YESNO},
        {"", 1, "QuorixPDF", qx::platform::MB_YESNO | qx::ui::MB_RTLREADING},
    };
    for (const Case& c : cases) {
        // Drops the previous round's prompt, so the count of 1 checked below belongs to this case
        // alone.
        prompter.clear();
        prompter.answerMessageBox(qx::platform::IDNO);
        app.rtl = c.rtl;
        EXPECT_EQ(mgr->MessageBox("Text", qx::platform::MB_YESNO, c.caption, nullptr, 0, nullptr),
            qx::platform::IDNO);
        ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1);
        EXPECT_EQ(prompter.last().caption, c.expectedCaption);
        EXPECT_EQ(prompter.last().flags, c.expectedFlags);
        EXPECT_EQ(prompter.last().text, "Text");
    }
    // The last case leaves rtl at 1; the check-box part runs left to right.
    app.rtl = 0;

    // The check-box record's state goes in and the final state comes back.
    PDE_MessageBoxCheckBox record {1, 7001, 0};
    // The scripted user answers IDOK and ticks the box. The prompt must therefore have been opened
    // with state 0 and label 7001, while record.checked goes from 0 to 1 on return.
    prompter.answerMessageBox(qx::platform::IDOK, 1);
    EXPECT_EQ(
        mgr->MessageBox("Text", qx::platform::MB_OK, "", &record, 0, nullptr), qx::platform::IDOK);
    EXPECT_EQ(record.checked, 1);
    EXPECT_TRUE(prompter.last().checkBox);
    EXPECT_EQ(prompter.last().checkText, "Do not show again");
    EXPECT_EQ(prompter.last().checkState, 0);
    // A record that does not ask for the check box shows none and keeps its state.
    PDE_MessageBoxCheckBox hidden {0, 7001, 0};
    // The script offers state 1 again, so the 0 still in the record afterwards shows that the
    // state is not copied back when no box was asked for.
    prompter.answerMessageBox(qx::platform::IDOK, 1);
    mgr->MessageBox("Text", qx::platform::MB_OK, "", &hidden, 0, nullptr);
    EXPECT_FALSE(prompter.last().checkBox);
    EXPECT_EQ(hidden.checked, 0);
    EXPECT_EQ(prompter.last().caption, "QuorixPDF");
}

TEST_F(PanelsTest, SearchBusyMessageIsAnInformationBox)
{
    EXPECT_EQ(qx::host::LoadResourceString(5213), "Is Searching Text.");
    // FakeApp gives a null string for an id it has no entry for, so the built-in text is copied
    // into its table before the manager is called.
    app.texts[5213] = qx::host::LoadResourceString(5213);
    EXPECT_EQ(mgr->ShowSearchBusyMessage(), 1);
    ASSERT_EQ(prompter.count(PromptKind::MessageBox), 1);
    EXPECT_EQ(prompter.last().text, "Is Searching Text.");
    EXPECT_EQ(prompter.last().flags, qx::platform::MB_ICONINFORMATION);
    EXPECT_EQ(prompter.last().caption, "QuorixPDF");
}

// Additions run in the order they were added, and only those whose context equals the fired one.
// Removal looks at context and function but takes no user data, so two registrations that differ
// only in user data count as equal.
TEST_F(PanelsTest, ContextMenuAdditionsRemoveTheLaterOfTwoEqual)
{
    int first = 1, second = 2, other = 3;
    mgr->AddContextMenuAddition("Page", recordAddition, &first);
    mgr->AddContextMenuAddition("Annot", recordAddition, &other);
    mgr->AddContextMenuAddition("Page", otherAddition, &other);
    mgr->AddContextMenuAddition("Page", recordAddition, &second);
    QMenu menu;
    g_calls.clear();
    mgr->FireContextMenuAdditions(&menu, "Page");
    const std::vector<std::pair<void*, QByteArray>> all = {
        {&first, "Page"}, {&other, "other:Page"}, {&second, "Page"}};
    EXPECT_EQ(g_calls, all);

    // Two entries match, one with &first and one with &second. The one added later goes, which
    // leaves &first and the otherAddition entry in their old order.
    EXPECT_EQ(mgr->RemoveContextMenuAddition("Page", recordAddition), 1);
    g_calls.clear();
    mgr->FireContextMenuAdditions(&menu, "Page");
    const std::vector<std::pair<void*, QByteArray>> remaining = {
        {&first, "Page"}, {&other, "other:Page"}};
    EXPECT_EQ(g_calls, remaining);

    // Nothing matches: still 1, nothing removed.
    EXPECT_EQ(mgr->RemoveContextMenuAddition("View", recordAddition), 1);
    g_calls.clear();
    // The "Annot" entry uses the same function as the two removals above. It would be gone if
    // either had ignored the context.
    mgr->FireContextMenuAdditions(&menu, "Annot");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, &other);
}

namespace {
// Writes its id to a log shared with the other handlers, so the log shows who was asked and in
// what order. The fixed answer decides whether the message travels further: 0 passes it on, 1
// takes it. The log is not owned and must outlive the handler.
class Handler : public IReader_CmdMsgEventHandler {
public:
    Handler(BOOL answer, std::vector<int>* log, int id)
        : answer(answer)
        , log(log)
        , id(id)
    {}
    BOOL OnCmdMsg(QByteArray name, int code, void*, void*) override
    {
        log->push_back(id);
        lastName = name;
        lastCode = code;
        return answer;
    }
    BOOL answer;
    std::vector<int>* log;
    int id;
    QByteArray lastName;
    // Starts at a value the test does not send, so a handler that was not called cannot look as if
    // it had received code 0 or -1.
    int lastCode = 99;
};
}  // namespace

// The list becomes no, yes, late, yes, since registering a handler twice keeps both entries. A
// message walks it from the front: `no` declines, `yes` takes it, and `late` is not reached.
TEST_F(PanelsTest, CommandMessagesStopAtTheFirstTakerAndUnregisterTheLastEqual)
{
    std::vector<int> log;
    Handler no(0, &log, 1), yes(1, &log, 2), late(1, &log, 3);
    // With no handlers registered nobody can take the message, so the answer is 0.
    EXPECT_EQ(mgr->FireCmdMsgEvent("Open", 0, nullptr, nullptr), 0);
    mgr->RegisterCmdMsgEventHandler(&no);
    mgr->RegisterCmdMsgEventHandler(&yes);
    mgr->RegisterCmdMsgEventHandler(&late);
    mgr->RegisterCmdMsgEventHandler(&yes);
    EXPECT_EQ(mgr->FireCmdMsgEvent("Open", -1, nullptr, nullptr), 1);
    EXPECT_EQ(log, (std::vector<int> {1, 2}));
    EXPECT_EQ(yes.lastName, "Open");
    EXPECT_EQ(yes.lastCode, -1);

    // Removes the fourth entry, not the second. Three remain, and the next message still meets
    // `yes` before `late`.
    EXPECT_EQ(mgr->UnregisterCmdMsgEventHandler(&yes), 1);
    EXPECT_EQ(mgr->CountCmdMsgEventHandlers(), 3);
    log.clear();
    mgr->FireCmdMsgEvent("Open", 0, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int> {1, 2}));  // the first registration of `yes` stays
    // Now the remaining `yes` goes, so the message passes from `no` to `late` and the log reads 1,
    // 3.
    mgr->UnregisterCmdMsgEventHandler(&yes);
    log.clear();
    mgr->FireCmdMsgEvent("Open", 0, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int> {1, 3}));
    // `yes` is no longer registered, yet the answer is still 1: the return value does not tell
    // whether something was removed.
    EXPECT_EQ(mgr->UnregisterCmdMsgEventHandler(&yes), 1);
}

namespace {
// Release only notes the name and does not delete the object, which lets the test keep its tools
// on the stack and still read the order of release.
class Tool : public IReader_TaskPaneToolHandler {
public:
    Tool(QByteArray name, std::vector<QByteArray>* released)
        : name(std::move(name))
        , released(released)
    {}
    void Release() override { released->push_back(name); }
    QByteArray GetName() override { return name; }
    QString GetTitle() override { return {}; }
    QString GetMenuText() override { return {}; }
    QString GetMenuTooltip() override { return {}; }
    PDE_HWND CreatePage(PDE_HWND) override { return nullptr; }
    QByteArray name;
    std::vector<QByteArray>* released;
};
}  // namespace

// Ids are given out in order of registration starting at 45701, so a gets 45701, b 45702 and c
// 45703. The ids just outside that run, 45700 and 45704, find nothing.
TEST_F(PanelsTest, TaskPaneToolsTakeCommandIdsAndAreReleasedLastFirst)
{
    std::vector<QByteArray> released;
    Tool a("A", &released), b("B", &released), c("C", &released);
    for (Tool* t : {&a, &b, &c})
        EXPECT_EQ(mgr->RegisterTaskPaneTool(t), 1);
    EXPECT_EQ(mgr->FindToolPaneByCommand(45701), &a);
    EXPECT_EQ(mgr->FindToolPaneByCommand(45703), &c);
    EXPECT_EQ(mgr->FindToolPaneByCommand(45704), nullptr);
    EXPECT_EQ(mgr->FindToolPaneByCommand(45700), nullptr);
    EXPECT_EQ(mgr->AreTaskPaneToolsReleased(), 0);
    // Called while the tools and the `released` vector are still alive, because both are destroyed
    // before the fixture's manager. Afterwards the manager has forgotten the tools: the count is 0
    // and 45701 no longer finds one.
    mgr->ReleaseTaskPaneTools();
    EXPECT_EQ(released, (std::vector<QByteArray> {"C", "B", "A"}));
    EXPECT_EQ(mgr->CountTaskPaneTools(), 0);
    EXPECT_EQ(mgr->AreTaskPaneToolsReleased(), 1);
    EXPECT_EQ(mgr->FindToolPaneByCommand(45701), nullptr);
}

namespace {
// Sums the values behind the freed pointers instead of counting calls. With data at 5, a total of
// 5 means one call with the right pointer; a second call would make it 10.
int g_freed = 0;
void freeData(void* data)
{
    g_freed += *static_cast<int*>(data);
}
}  // namespace

// The manager keeps its own copy of the button description and finds it again by panel, group and
// button name. It also takes over the duty of calling freeUserData, which happens when the manager
// is destroyed.
TEST_F(PanelsTest, TaskPanelButtonsNeedAllThreeNamesAndFreeTheirDataWithTheManager)
{
    int data = 5;
    PDE_ToolPaneButtonInfo info;
    info.name = "Edit";
    info.label = "Edit Text";
    // reserved3, reserved5 and extraName get values here so that the checks below can show they
    // are not carried into the stored copy, whereas reserved4 is.
    info.reserved3 = 7;
    info.reserved5 = 8;
    info.reserved4 = 9;
    info.extraName = "extra";
    info.userData = &data;
    info.freeUserData = freeData;
    mgr->AddTaskPanelButton("Page", "Group", info);

    PDE_ToolPaneButtonInfo* found = mgr->FindTaskPanelButton("Page", "Group", "Edit");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &info);
    EXPECT_EQ(found->label, "Edit Text");
    EXPECT_EQ(found->reserved4, 9);
    EXPECT_EQ(found->reserved3, 0);
    EXPECT_EQ(found->reserved5, 0);
    EXPECT_TRUE(found->extraName.isEmpty());
    EXPECT_EQ(found->userData, &data);
    // Each triple differs from the stored names in one place: letter case, a shortened group, a
    // trailing blank. All three must miss, so names are compared exactly.
    for (auto names : {std::array<QByteArray, 3> {"page", "Group", "Edit"},
             {"Page", "Grou", "Edit"}, {"Page", "Group", "Edit "}})
        EXPECT_EQ(mgr->FindTaskPanelButton(names[0], names[1], names[2]), nullptr)
            << names[0].constData();

    g_freed = 0;
    // Destroyed here and not in TearDown, while `data` is still in scope for the callback to read.
    // The later reset in TearDown then acts on an empty pointer.
    mgr.reset();
    EXPECT_EQ(g_freed, 5);
}

namespace {
// Knows a single page, "Search". Asking for another answers 0 and leaves the active page as it
// was, and showing a page does not by itself make the pane visible. Removal is only recorded.
class FakeTaskPane : public IReader_TaskPane {
public:
    QWidget* GetPaneWindow() override { return &window; }
    BOOL ShowPage(const QByteArray& name) override
    {
        if (name != "Search")
            return 0;
        active = name;
        return 1;
    }
    QByteArray GetActivePageName() override { return active; }
    void ShowPane(BOOL show) override { visible = show; }
    BOOL RemovePage(const QByteArray& name) override
    {
        removed.push_back(name);
        return 1;
    }
    QWidget window;
    QByteArray active;
    BOOL visible = 0;
    std::vector<QByteArray> removed;
};

class PaneFrame : public TestFrame {
public:
    using TestFrame::TestFrame;
    // Answers null until someone asks with create set; from then on the same pane is returned
    // whatever the argument. This lets a test tell a mere query from a request that brings the
    // pane into being.
    IReader_TaskPane* GetTaskPane(BOOL create) override
    {
        if (create)
            created = true;
        return created ? &pane : nullptr;
    }
    IReader_DocFrame* GetActiveViewFrame() override { return viewFrame; }
    FakeTaskPane pane;
    bool created = false;
    IReader_DocFrame* viewFrame = nullptr;
};
}  // namespace

// The pane is made by the first show request, not by a query or a hide. Return values differ by
// direction: a successful show answers 0, and 1 comes back only when a hide acted on the active
// page.
TEST_F(PanelsTest, TaskPaneShowAnswersZeroAndHidesOnlyTheActivePage)
{
    auto main = std::make_unique<PaneFrame>(mgr.get());
    mgr->SetMainFrame(main.get());
    EXPECT_EQ(mgr->GetTaskPaneWnd(nullptr), nullptr);
    EXPECT_EQ(mgr->ShowTaskPaneTool("Search", 0), 0);

    // The answer is 0 although the page is shown, so success has to be read from the pane's own
    // state.
    EXPECT_EQ(mgr->ShowTaskPaneTool("Search", 1), 0);
    EXPECT_TRUE(main->pane.visible);
    EXPECT_EQ(mgr->GetTaskPaneWnd(nullptr), &main->pane.window);
    EXPECT_EQ(
        mgr->GetTaskPaneClientWnd(&main->pane.window), nullptr);  // a plain window is no task pane

    // "Search" is the active page, so hiding "Other" must leave the pane visible.
    EXPECT_EQ(mgr->ShowTaskPaneTool("Other", 0), 0);
    EXPECT_TRUE(main->pane.visible);
    EXPECT_EQ(mgr->ShowTaskPaneTool("Search", 0), 1);
    EXPECT_FALSE(main->pane.visible);

    // An unknown page is not shown.
    EXPECT_EQ(mgr->ShowTaskPaneTool("Unknown", 1), 0);
    EXPECT_FALSE(main->pane.visible);
    EXPECT_EQ(mgr->CloseTaskPaneTool("Search"), 1);
    EXPECT_EQ(main->pane.removed, (std::vector<QByteArray> {"Search"}));
    // The local frame dies at the end of this test, before TearDown destroys the manager, so the
    // manager must stop pointing to it here.
    mgr->SetMainFrame(frame.get());
}

namespace {
// Records ShowNavPanel even while locked, so a call that is absent from `shown` was held back by
// the manager and not by this fake. Being a widget too, it can be passed to the manager where a
// window is expected.
class FakeDocFrame : public QWidget, public IReader_DocFrame {
public:
    BOOL HasNavPanelMgr() override { return 1; }
    BOOL AreNavPanelsLocked() override { return locked; }
    void ShowNavPanel(const QByteArray& name, BOOL show) override
    {
        shown.emplace_back(name, show);
    }
    BOOL IsNavPanelHidden(const QByteArray& name) override { return name == "Bookmarks" ? 0 : 1; }
    void HideAndLockNavPanels() override { locked = 1; }
    void UnlockAndRestoreNavPanels() override { locked = 0; }
    BOOL locked = 0;
    std::vector<std::pair<QByteArray, BOOL>> shown;
};
}  // namespace

// Panel requests go to the document frame that the main frame reports as active. Without one, a
// panel counts as hidden and a request to show it has no effect.
TEST_F(PanelsTest, NavigationPanelsFollowTheActiveViewFrameAndItsLock)
{
    auto main = std::make_unique<PaneFrame>(mgr.get());
    mgr->SetMainFrame(main.get());
    EXPECT_EQ(mgr->IsNavPanelHidden("Bookmarks"), 1);  // no active view
    mgr->ShowNavPanel("Bookmarks", 1);

    FakeDocFrame doc;
    main->viewFrame = &doc;
    EXPECT_EQ(mgr->IsNavPanelHidden("Bookmarks"), 0);
    mgr->ShowNavPanel("Bookmarks", 1);
    mgr->SetNavPanelsHidden(1, &doc);
    EXPECT_EQ(mgr->AreNavPanelsHidden(&doc), 1);
    mgr->ShowNavPanel("Pages", 1);  // locked: ignored
    mgr->SetNavPanelsHidden(0, &doc);
    EXPECT_EQ(mgr->AreNavPanelsHidden(&doc), 0);
    EXPECT_EQ(mgr->AreNavPanelsHidden(main.get()), 0);  // not a document frame
    mgr->ShowNavPanel("Pages", 0);
    // Four show or hide requests were made but only two arrive: the first had no active view and
    // the third met the lock.
    EXPECT_EQ(
        doc.shown, (std::vector<std::pair<QByteArray, BOOL>> {{"Bookmarks", 1}, {"Pages", 0}}));
    mgr->SetMainFrame(frame.get());
}

namespace {
// Its answers are chosen so that forwarding shows: CountFiles gives 4, the setters 1, and
// AddCategory and AddFile 0, which the manager does not pass on.
class FakeRecentFiles : public IReader_RecentFileCategories {
public:
    BOOL AddCategory(
        const QByteArray& c, const QString&, const QIcon*, const QString&, int max) override
    {
        categories.push_back(c + ":" + QByteArray::number(max));
        return 0;
    }
    BOOL AddFile(const QByteArray&, const QString& path, int (*cb)(const QString&, void*),
        void* data, const QString&, const QString&) override
    {
        // Calls back at once, before AddFile returns, which proves that path and callback both
        // came through the manager unchanged.
        cb(path, data);
        return 0;
    }
    BOOL RemoveFile(const QByteArray&, const QString&) override { return 0; }
    void Clear(const QByteArray& c) override { cleared.push_back(c); }
    BOOL SetCategoryTitle(const QByteArray&, const QString&) override { return 1; }
    BOOL SetCategoryIcon(const QByteArray&, const QIcon*) override { return 1; }
    BOOL SetCategoryMaxCount(const QByteArray&, int) override { return 1; }
    BOOL SetCategoryExtension(const QByteArray&, const QString&) override { return 1; }
    int CountFiles(const QByteArray&) override { return 4; }
    BOOL SetFileText(const QByteArray&, int, const QString&) override { return 1; }
    BOOL SetFileSubText(const QByteArray&, int, const QString&) override { return 1; }
    std::vector<QByteArray> categories, cleared;
};
QString g_chosen;
int chosen(const QString& path, void*)
{
    g_chosen = path;
    return 1;
}
}  // namespace

// Each slot is tried without a list and then with one. Without a list, counting and setting answer
// 0, but adding a category answers 1 in both states.
TEST_F(PanelsTest, RecentFileSlotsForwardToTheList)
{
    EXPECT_EQ(mgr->AddRecentFileCategory("Img", "png", nullptr, "Images", 5), 1);
    EXPECT_EQ(mgr->CountRecentFiles("Img"), 0);
    EXPECT_EQ(mgr->SetRecentFileText("Img", 0, "a\nb"), 0);
    EXPECT_EQ(mgr->SetRecentFileCategoryExtension("Img", "jpg"), 0);

    FakeRecentFiles list;
    mgr->SetRecentFileList(&list);
    EXPECT_EQ(mgr->AddRecentFileCategory("Img", "png", nullptr, "Images", 5), 1);
    // A single entry: the category added before the list was set is not replayed. The 5 shows that
    // the maximum count is passed on.
    EXPECT_EQ(list.categories, (std::vector<QByteArray> {"Img:5"}));
    EXPECT_EQ(mgr->CountRecentFiles("Img"), 4);
    EXPECT_EQ(mgr->SetRecentFileText("Img", 0, "a\nb"), 1);
    EXPECT_EQ(mgr->AddRecentFile("Img", "/tmp/a.png", chosen, nullptr, "a", ""), 1);
    EXPECT_EQ(g_chosen, "/tmp/a.png");
    mgr->ClearRecentFiles("");
    EXPECT_EQ(list.cleared, (std::vector<QByteArray> {""}));
}

// Qt children inherit their parent's direction, so layoutDirection alone cannot show who was
// skipped. WA_SetLayoutDirection is set only on a widget whose own direction was assigned, and
// that is what the toolbar and the view must lack.
TEST_F(PanelsTest, RightToLeftLayoutSkipsToolbarsAndViews)
{
    QWidget top;
    auto* toolbar = new QToolBar(&top);
    auto* view = new QWidget(&top);
    // The view is a plain QWidget recognised by this property, so the property has to be in place
    // before the direction is applied.
    view->setProperty("qx_window_class", QByteArray("CPE_View"));
    auto* plain = new QWidget(&top);
    app.rtl = 1;
    mgr->ApplyLayoutDirection(&top, 0);
    EXPECT_EQ(top.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(plain->testAttribute(Qt::WA_SetLayoutDirection));
    EXPECT_FALSE(toolbar->testAttribute(Qt::WA_SetLayoutDirection));
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetLayoutDirection));

    app.rtl = 0;
    mgr->ApplyLayoutDirection(&top, 0);
    EXPECT_EQ(top.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(plain->layoutDirection(), Qt::LeftToRight);
}
