// The main frame's own command table in the running program: closing tabs, the toolbar
// commands and their texts, the language commands, the task pane and its tool groups.
#include "probe_bar.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/shell_document.h"
#include "shell/tool_groups.h"
#include "ui/caption_tabs.h"
#include "ui/menu_impl.h"
#include "ui/task_pane.h"
#include "ui/toolbar.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "ui/ui_manager_services.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <map>
#include <vector>

namespace {

using qx::test::ProgramFixture;

// Calls the frame's handler directly and then runs the pending events, so that work the command
// has posted is done before the caller checks the result.
void command(ProgramFixture& program, int id)
{
    program.MainFrame()->OnCommand(id);
    ProgramFixture::ProcessEvents();
}

// Asks the frame for the text, check mark and enabled state of a command. An id that the frame
// doesn't handle fails the test, with the id in the message.
qx::view::PDE_CmdUI frameState(ProgramFixture& program, int id)
{
    qx::view::PDE_CmdUI ui;
    EXPECT_TRUE(program.MainFrame()->UpdateFrameCommand(id, ui)) << id;
    return ui;
}

// Takes the names from the documents' paths, in tab order, not from the text drawn on the tabs.
// Every tab must hold a document when this is called.
QStringList tabTitles(CMainFrame* frame)
{
    QStringList titles;
    for (int i = 0; i < frame->CountTabs(); ++i)
        titles << QFileInfo(frame->TabFrame(i)->GetDocument()->GetPathName()).fileName();
    return titles;
}

// A bar with the single button "ProbeOne", so the toolbar tests have a bar of their own to show
// and hide.
CPE_ToolBarImpl* makeModuleBar(ProgramFixture& program)
{
    return qx::test::MakeProbeBar(program, {"ProbeOne"});
}

// Counts the toolbar resets the host reports.
class ResetCount : public IReader_AppEventHandler {
public:
    void OnResetToolbars() override { ++resets; }
    int resets = 0;
};

// The documents in the order they were asked to close.
class CloseOrder : public IReader_DocEventHandler {
public:
    // This runs before the document is gone, so its path can still be read. The name is copied and
    // stays usable after the close.
    void OnDocumentWillClose(IPDE_PEDocument* doc) override
    {
        names << QFileInfo(doc->GetFilePath(1, 1)).fileName();
    }
    QStringList names;
};

// Opens a.pdf, b.pdf and c.pdf and activates tab `active`.
void openThree(ProgramFixture& program, int active)
{
    ASSERT_TRUE(program.Start());
    // The tabs stand in the order of opening, so index 0 is a.pdf, 1 is b.pdf and 2 is c.pdf. The
    // tables below rely on this.
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        ASSERT_TRUE(program.Open(program.MakePdf(1, QString::fromLatin1(name))));
    CMainFrame* frame = program.MainFrame();
    frame->ActivateChildFrame(frame->TabFrame(active));
    ProgramFixture::ProcessEvents();
}

TEST(ProgramFrameCommands, TabCommandsCloseFromTheFarEnd)
{
    struct Case {
        int id;
        int active;
        bool enabled;
        QStringList closed;  // in order
        QStringList left;
        QString activeAfter;
    };
    const QString a = QStringLiteral("a.pdf"), b = QStringLiteral("b.pdf"),
                  c = QStringLiteral("c.pdf");
    // In each "closed" list the tab index falls, so a close never shifts a tab that is still to be
    // closed. With tab 2 active, 3290 closes index 1 (b) and then index 0 (a). With tab 1 active,
    // 3289 closes index 2 (c) and then index 0 (a).
    const std::vector<Case> cases = {
        {3290, 0, false, {}, {a, b, c}, a},       // Close Left from the first tab
        {3290, 2, true, {b, a}, {c}, c},          // nearest first
        {3291, 2, false, {}, {a, b, c}, c},       // Close Right from the last tab
        {3291, 0, true, {c, b}, {a}, a},          // last first
        {3291, 1, true, {c}, {a, b}, b},          // the active index again
        {3289, 1, true, {c, a}, {b}, b},          // Close Others: last, then first
        {3287, 1, true, {b}, {a, c}, QString()},  // Close Tab
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "command " << test.id << " active " << test.active);
        // A new program for each case, because the command changes the tabs that the next case
        // starts from.
        ProgramFixture program;
        openThree(program, test.active);
        CMainFrame* frame = program.MainFrame();
        EXPECT_EQ(frame->IsCommandEnabled(test.id), test.enabled);
        CloseOrder order;
        // Registered after the files are open and removed before "order" leaves scope, since the
        // host is given a pointer to this local object.
        program.Host()->RegisterDocEventHandler(&order);
        // The command is sent even when it is disabled. In those cases it must close nothing by
        // itself, without relying on a greyed menu entry.
        command(program, test.id);
        program.Host()->UnregisterDocEventHandler(&order);
        EXPECT_EQ(order.names, test.closed);
        EXPECT_EQ(tabTitles(frame), test.left);
        // An empty name means that the case doesn't say which tab becomes active. That is so when
        // the active tab itself is closed.
        if (!test.activeAfter.isEmpty()) {
            // value() returns an empty string for an index out of range, so a current index of -1
            // fails the comparison instead of reading past the list.
            EXPECT_EQ(tabTitles(frame).value(frame->TabWidget()->currentIndex()), test.activeAfter);
        }
    }
}

// The third tab is active and the second is clicked, which tells the two apart: b.pdf stays, and
// the active c.pdf is closed with the rest.
TEST(ProgramFrameCommands, TabMenuClosesOthersButTheClickedTab)
{
    ProgramFixture program;
    openThree(program, 2);
    CMainFrame* frame = program.MainFrame();
    CPE_CaptionTabStrip* strip = frame->TabStrip();
    const QPoint middle = strip->Tabs().At(1)->rect.center();
    CloseOrder order;
    program.Host()->RegisterDocEventHandler(&order);
    // The text passed last picks the entry to run and must match the menu's text with its "&". The
    // call returns the texts of the menu, which are checked below.
    const QStringList texts =
        program.CaptureMenu([&] { QTest::mouseClick(strip, Qt::RightButton, {}, middle); },
            QStringLiteral("Close &Others but This"));
    program.Host()->UnregisterDocEventHandler(&order);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(texts.contains(QStringLiteral("Print All &Tabs")))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(order.names, (QStringList {QStringLiteral("c.pdf"), QStringLiteral("a.pdf")}));
    EXPECT_EQ(tabTitles(frame), QStringList {QStringLiteral("b.pdf")});
}

TEST(ProgramFrameCommands, TabCommandStatesFollowTheTabs)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* frame = program.MainFrame();
    EXPECT_FALSE(frame->IsCommandEnabled(3289));  // Close Others with one tab
    // The two states are compared with each other, so the test holds whether printing is possible
    // or not.
    EXPECT_EQ(frame->IsCommandEnabled(3292), frame->IsCommandEnabled(57607));
    EXPECT_TRUE(frame->IsCommandEnabled(3303));

    // A tab without a document does not count for Print All Tabs.
    auto* other = new QWidget;
    frame->TabWidget()->addTab(other, QStringLiteral("other"));
    // There are two tabs now but still one document, so a test of the tab count alone would enable
    // the command.
    EXPECT_FALSE(frame->IsCommandEnabled(3293));
    // Deleting the page also takes its tab out of the QTabWidget, so the next file opened makes
    // the second tab.
    delete other;
    ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("second.pdf"))));
    EXPECT_TRUE(frame->IsCommandEnabled(3293));
    EXPECT_TRUE(frame->IsCommandEnabled(3289));
}

TEST(ProgramFrameCommands, HideToolbarsHidesShowsAndResets)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    CPE_ToolsUIMgr* set = frame->GetToolBarSet();
    ASSERT_TRUE(set);
    CPE_ToolBarImpl* probe = makeModuleBar(program);
    ASSERT_TRUE(probe);
    // The command hides when some bar is visible and shows otherwise, so the first call below
    // hides only if this holds.
    ASSERT_TRUE(set->AnyToolbarVisible());
    ResetCount reset;
    program.Host()->RegisterAppEventHandler(&reset);
    EXPECT_EQ(frameState(program, 3204).text, QStringLiteral("&2 Hide Toolbars\tF8"));

    command(program, 3204);
    EXPECT_FALSE(set->AnyToolbarVisible());
    EXPECT_TRUE(frame->AreAllToolBarsHidden());
    EXPECT_EQ(frameState(program, 3204).text, QStringLiteral("&2 Show Toolbars\tF8"));
    command(program, 3204);
    EXPECT_TRUE(set->AnyToolbarVisible());
    EXPECT_FALSE(frame->AreAllToolBarsHidden());
    // The second call brought back the bars that the first one had hidden, so there was no need
    // for the default arrangement.
    EXPECT_EQ(reset.resets, 0);

    // Hidden by other means, nothing remembered: the default arrangement comes back.
    set->ShowToolBars(nullptr, 0);
    ASSERT_FALSE(set->AnyToolbarVisible());
    command(program, 3204);
    EXPECT_EQ(reset.resets, 1);
    program.Host()->UnregisterAppEventHandler(&reset);

    // In the page menu the entry has its own texts.
    for (const bool shown : {false, true}) {
        // The pass with the bar shown comes last, and the check after the loop expects the "Hide"
        // text because of it.
        probe->Show(shown ? 1 : 0, 0);
        const QString text =
            shown ? QStringLiteral("&Hide Toolbars\tF8") : QStringLiteral("S&how Toolbars\tF8");
        const QStringList texts =
            program.CaptureMenu([&] { frame->ShowPageContextMenu(QPoint(100, 100)); });
        EXPECT_TRUE(texts.contains(text)) << texts.join(u'|').toStdString();
    }
    // The texts of the page menu must not carry over to the command's usual text, even though both
    // belong to the same id.
    EXPECT_EQ(frameState(program, 3204).text, QStringLiteral("&2 Hide Toolbars\tF8"));
}

TEST(ProgramFrameCommands, ToolbarCommandLeavesReadModeAndKeepsTheBar)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(makeModuleBar(program));
    int id = 0;
    // Finds the first id whose bar is showing instead of assuming one. The loop ends at the first
    // hit, and an id left at 0 fails the assertion after it.
    for (int candidate = QX_TOOLBAR_FIRST_ID; candidate <= QX_TOOLBAR_LAST_ID && !id; ++candidate)
        if (frame->IsToolbarShown(candidate))
            id = candidate;
    ASSERT_GE(id, QX_TOOLBAR_FIRST_ID);
    EXPECT_TRUE(frameState(program, id).checked);

    frame->EnterReadMode();
    // In read mode the bar counts as not shown. The command then has to leave the mode and show
    // the bar, not merely flip a stored state.
    ASSERT_FALSE(frame->IsToolbarShown(id));
    command(program, id);
    EXPECT_FALSE(frame->IsReadMode());
    EXPECT_TRUE(frame->IsToolbarShown(id));

    command(program, id);  // out of read mode the command hides the bar
    EXPECT_FALSE(frame->IsToolbarShown(id));
    EXPECT_FALSE(frameState(program, id).checked);
    command(program, id);
    EXPECT_TRUE(frame->IsToolbarShown(id));

    // An id without a toolbar is off and does nothing.
    const qx::view::PDE_CmdUI none = frameState(program, QX_TOOLBAR_LAST_ID);
    // The last id of the range is taken to have no bar. It is still a frame command, since
    // frameState expects the frame to answer for it.
    EXPECT_FALSE(none.enabled);
    EXPECT_FALSE(none.checked);
}

TEST(ProgramFrameCommands, AHiddenModuleMenuItemGivesWayToTheButtonOfItsId)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    const auto item =
        qx::test::MakeProbeMenuItem(program, "ProbeItem", QStringLiteral("Probe Item"));
    ASSERT_TRUE(item);
    // The host hands out the id, so the test reads it and gives the same one to the button below.
    // One id can then reach two callbacks.
    const int id = item->GetCommandId();
    ASSERT_TRUE(id >= 46000 && id <= 49000) << id;
    int itemRuns = 0, buttonRuns = 0;
    // A lambda without captures converts to a plain function pointer. The counter comes in through
    // the user data, so the item and the button can share the callback.
    const PDE_ExecuteProc count = [](void* data) { ++*static_cast<int*>(data); };
    item->SetUserData(&itemRuns, nullptr);
    item->SetExecuteCallback(count);
    CPE_ToolBarImpl* bar = makeModuleBar(program);
    ASSERT_TRUE(bar);
    CPE_ToolBarBtnImpl* button = bar->Buttons().front();
    button->SetCommandId(id);
    button->SetUserData(&buttonRuns, nullptr);
    button->SetExecuteCallback(count);

    struct Case {
        BOOL visible;
        int itemRuns;
        int buttonRuns;
    };
    // The counters aren't reset between the passes. With the item visible they become 1 and 0.
    // With it hidden the item stays at 1 and the button goes from 0 to 1.
    for (const Case& test : {Case {1, 1, 0}, Case {0, 1, 1}}) {
        item->SetVisible(test.visible, 0);
        command(program, id);
        EXPECT_EQ(itemRuns, test.itemRuns);
        EXPECT_EQ(buttonRuns, test.buttonRuns);
    }
}

TEST(ProgramFrameCommands, LanguageCommandsStoreTheIdAndOfferTheRestart)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    int shown = 0;
    qx::host::LanguageServices services;
    // Stands in for running the restart dialog, which would otherwise wait for a user. It counts
    // the calls and answers as if the restart was put off.
    services.runDialog = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(qx::host::GetDlgCtrlID(&dialog), 0);
        return int(QDialog::Rejected);  // Restart Later
    };
    qx::host::SetLanguageServices(std::move(services));
    // Command id to language id. The command ids have gaps and the language ids follow no order,
    // so neither can be worked out from the other.
    const std::map<int, int> table = {{21583, 0}, {21584, 13}, {21585, 15}, {21586, 17},
        {21587, 28}, {21588, 23}, {21589, 9}, {33383, 6}, {33384, 7}, {33385, 32}, {33392, 1}};
    for (const auto& [id, language] : table) {
        SCOPED_TRACE(id);
        const int before = shown;
        command(program, id);
        EXPECT_EQ(GetUILanguageId(), language);
        EXPECT_EQ(shown, before + 1);
        EXPECT_TRUE(frameState(program, id).checked);
        // Another language must not be checked at the same time. 21583 serves as the other one,
        // except in its own turn, when 21584 does.
        EXPECT_FALSE(frameState(program, id == 21583 ? 21584 : 21583).checked);
    }
    // The stored language again still asks.
    command(program, 33392);
    // Eleven commands from the table and this repeat make 12.
    EXPECT_EQ(shown, 12);
    // View > Language > Deutsch, then the check mark on it.
    QMenu* languages =
        program.MainFrame()->menuBar()->findChild<QMenu*>(QStringLiteral("Language"));
    ASSERT_TRUE(languages);
    QAction* deutsch = nullptr;
    for (QAction* action : languages->actions())
        if (action->text() == QStringLiteral("Deutsch"))
            deutsch = action;
    ASSERT_TRUE(deutsch);
    deutsch->trigger();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(shown, 13);
    EXPECT_EQ(GetUILanguageId(), 15);
    // The menu is never opened here, so its check marks are brought up to date by hand.
    program.MainFrame()->UpdateMenuStates(languages);
    EXPECT_TRUE(deutsch->isChecked());
    // One entry for each of the eleven commands in the table.
    EXPECT_EQ(languages->actions().size(), 11);
    EXPECT_TRUE(program.MainFrame()->isVisible());
    // The stored callback refers to the local "shown", so it is taken out before the test ends.
    qx::host::SetLanguageServices({});
    // An id that isn't a language command gives -1. Zero couldn't mean "none", because it is the
    // language of 21583.
    EXPECT_EQ(qx::shell::LanguageIdOfCommand(3204), -1);
}

// A task-pane tool whose page holds named groups.
class GroupTool : public IReader_TaskPaneToolHandler, public IPE_ToolGroupPage {
public:
    // In "expanded(std::move(expanded))" the outer name is the member and the inner one the
    // parameter.
    GroupTool(QByteArray name, std::vector<QByteArray> groups, QByteArray expanded)
        : m_name(std::move(name))
        , m_groups(std::move(groups))
        , expanded(std::move(expanded))
    {}
    QByteArray GetName() override { return m_name; }
    QString GetTitle() override { return QString::fromLatin1(m_name); }
    QString GetMenuText() override { return GetTitle(); }
    QString GetMenuTooltip() override { return {}; }
    // The pane is the parent of the new widget and so deletes it.
    PDE_HWND CreatePage(PDE_HWND pane) override { return new QWidget(pane); }
    bool HasToolGroup(const QByteArray& group) override
    {
        return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
    }
    QByteArray ExpandedToolGroup() override { return expanded; }
    // One string holds the open group, so opening G2 closes G1. Closing a group that isn't the
    // open one changes nothing.
    void ExpandToolGroup(const QByteArray& group, bool expand) override
    {
        if (expand)
            expanded = group;
        else if (expanded == group)
            expanded.clear();
    }
    void LayoutToolGroups() override { ++layouts; }

    QByteArray m_name;
    std::vector<QByteArray> m_groups;
    QByteArray expanded;
    int layouts = 0;
};

TEST(ProgramFrameCommands, ToolGroupsAndTheTaskPane)
{
    // The tools are declared before the program and so outlive it, which matters because they are
    // registered by pointer.
    GroupTool first("ProbeEdit", {"G1", "G2"}, "G1");
    GroupTool second("ProbeSign", {"G3"}, "");
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    uiMgr->RegisterTaskPaneTool(&first);
    uiMgr->RegisterTaskPaneTool(&second);
    CMainFrame* frame = program.MainFrame();
    EXPECT_EQ(frameState(program, 3181).text, QStringLiteral("Show Tool &Pane"));

    // G2 is on the first tool's page, so the frame has to find the page from the group, show the
    // pane and open the group.
    ASSERT_TRUE(frame->ShowToolGroup("G2"));
    ProgramFixture::ProcessEvents();
    CTaskPane* pane = frame->TaskPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetActivePageName(), QByteArray("ProbeEdit"));
    EXPECT_EQ(first.expanded, QByteArray("G2"));  // one group of a page at a time
    EXPECT_EQ(first.layouts, 1);
    EXPECT_EQ(frame->LastTaskPanePage(), QByteArray("ProbeEdit"));
    EXPECT_EQ(frameState(program, 3181).text, QStringLiteral("Hide Tool &Pane"));

    ASSERT_TRUE(frame->ShowToolGroup("G3"));
    EXPECT_EQ(pane->GetActivePageName(), QByteArray("ProbeSign"));
    EXPECT_EQ(second.expanded, QByteArray("G3"));
    // Opening a group on one page leaves the open group of another page alone.
    EXPECT_EQ(first.expanded, QByteArray("G2"));

    // A group no page holds: the pane shows on its current page, no group changes.
    command(program, 3181);
    EXPECT_FALSE(pane->isVisible());
    // The call succeeds for an unknown group too, because the pane is shown all the same.
    ASSERT_TRUE(frame->ShowToolGroup("Nowhere"));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetActivePageName(), QByteArray("ProbeSign"));
    EXPECT_EQ(first.expanded, QByteArray("G2"));
    EXPECT_EQ(second.expanded, QByteArray("G3"));
    // One layout for G2 and one for G3; the unknown group caused none.
    EXPECT_EQ(first.layouts + second.layouts, 2);

    // A tool's own command: its page, then hidden when it is showing.
    int firstId = 0;
    // The tool is found by its pointer, since other tools may be registered before it and shift
    // its index.
    for (int i = 0; i < uiMgr->CountTaskPaneTools(); ++i)
        if (uiMgr->GetTaskPaneTool(i) == &first)
            firstId = uiMgr->TaskPaneToolCommandId(i);
    ASSERT_GE(firstId, 45701);
    // The pane is visible here but on the other tool's page, so being visible isn't enough for the
    // check mark.
    EXPECT_FALSE(frameState(program, firstId).checked);
    command(program, firstId);
    EXPECT_EQ(pane->GetActivePageName(), QByteArray("ProbeEdit"));
    EXPECT_TRUE(frameState(program, firstId).checked);
    command(program, firstId);
    EXPECT_FALSE(pane->isVisible());
    // The check mark also goes when the pane is hidden, though this tool's page was the last one
    // shown.
    EXPECT_FALSE(frameState(program, firstId).checked);
}

}  // namespace
