// The main frame's menus and late-bound buttons in the running program: the main menu from its
// table with the texts of a language file, a module item chosen from the page menu, the update
// of module ids down to the tool-pane buttons, task-pane buttons given after the pane exists and
// the start page's place.
#include "probe_bar.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/arc4.h"
#include "host/lang.h"
#include "shell/main_frame.h"
#include "shell/start_page.h"
#include "shell/tool_pane_page.h"
#include "ui/menu_impl.h"
#include "ui/tool_pane.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <vector>

namespace {

using qx::test::ProgramFixture;

QList<int> ids(const QMenu* menu)
{
    QList<int> found;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && !action->menu())
            found << action->data().toInt();
    return found;
}

QAction* actionOf(const QMenu* menu, int id)
{
    for (QAction* action : menu->actions())
        if (!action->menu() && action->data().toInt() == id)
            return action;
    return nullptr;
}

// Loads a language file whose main menu texts differ from the built-in ones.
void loadMenuLanguage(const QString& folder)
{
    QByteArray xml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Language><QelPDF><Menus><m id="3249">
  <i id="|1" text="Bearbeiten"/>
  <i id="|2|3" text="Zoomen"/>
  <i id="|2|9|0" text="Navigationsfenster"/>
  <i id="57635" text="Ausschneiden"/>
  <i id="3203" text="Werkzeugleisten zur&#252;cksetzen"/>
</m></Menus></QelPDF></Language>)xml";
    qx::host::arc4Crypt(xml, qx::host::kLanguageFileKey);
    const QString path = folder + QStringLiteral("/menus.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    SetLanguageTree(LoadLanguageXml(path));
    ASSERT_TRUE(IsLanguageFileLoaded());
}

TEST(ProgramFrameMenus, TheMainMenuFollowsItsTableWithTheLanguageTexts)
{
    ProgramFixture program;
    loadMenuLanguage(program.Folder());
    ASSERT_TRUE(program.OpenPdf(1));
    qx::host::ResetLanguageState();
    QMenuBar* bar = program.MainFrame()->menuBar();
    QStringList tops;
    for (QAction* action : bar->actions())
        if (action->menu())
            tops << action->menu()->objectName();
    EXPECT_EQ(tops, (QStringList {"File", "Create", "Edit", "View", "Help"}));

    auto menu = [bar](
                    const char* name) { return bar->findChild<QMenu*>(QString::fromLatin1(name)); };
    QMenu* edit = menu("Edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->title(), QStringLiteral("Bearbeiten"));
    EXPECT_EQ(
        ids(edit), (QList<int> {57643, 57644, 57635, 57634, 57637, 57642, 33353, 33355, 33354}));
    // The language's text, followed by the shortcut of the accelerator table.
    EXPECT_EQ(actionOf(edit, 57635)->text().section(u'\t', 0, 0), QStringLiteral("Ausschneiden"));
    EXPECT_EQ(actionOf(edit, 33355)->text(), QStringLiteral("Add Te&xt"));

    // The View submenus: title and the ids the Part's resource gives them, in order.
    const std::map<QString, std::pair<QString, QList<int>>> submenus = {
        {"RotateView", {"Rotate &View", {3239, 3251}}},
        {"PageNavigation", {"Page &Navigation", {3252, 3253, 3254, 3255, 3256, 3257, 3258}}},
        {"Zoom", {"Zoomen", {3233, 3362, 3229, 3230, 3231, 3260, 3232, 3237, 3238}}},
        {"EditTools", {"&Edit Tools", {3261, 3262, 3263, 21424}}},
        {"Comment", {"Co&mment", {3264, 3265}}},
        {"NavigationPanels", {"Navigationsfenster", {3179, 3180}}},
        {"Toolbars", {"&Toolbars", {3203, 3204, 3206}}},
        {"ShowHide", {"&Show/Hide", {3211, 3177, 3178}}},
    };
    for (const auto& [name, expected] : submenus) {
        SCOPED_TRACE(name.toStdString());
        QMenu* sub = bar->findChild<QMenu*>(name);
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->title(), expected.first);
        EXPECT_EQ(ids(sub).mid(0, expected.second.size()), expected.second);
    }
    QMenu* view = menu("View");
    ASSERT_TRUE(view);
    EXPECT_EQ(ids(view), (QList<int> {33361, 3175, 3176, 3235, 3236}));
    EXPECT_EQ(menu("Language")->parent(), view);
    EXPECT_EQ(ids(menu("Help")), (QList<int> {3241, 3269, 3245, 33374, 57664}));
    EXPECT_EQ(ids(menu("File")),
        (QList<int> {57601, 57602, 57603, 3160, 3271, 6112, 3272, 57607, 57606, 3185, 57665}));
    EXPECT_EQ(menu("RecentFile"), program.MainFrame()->RecentFileMenu());

    // Show/Hide > Toolbars: Hide Toolbars reads as the bars are and runs from the menu.
    ASSERT_TRUE(qx::test::MakeProbeBar(program, {"ProbeOne"}));
    QMenu* toolbars = menu("Toolbars");
    EXPECT_EQ(actionOf(toolbars, 3203)->text().section(u'\t', 0, 0),
        QStringLiteral("Werkzeugleisten zurücksetzen"));
    program.MainFrame()->UpdateMenuStates(toolbars);
    QAction* hide = actionOf(toolbars, 3204);
    EXPECT_EQ(hide->text(), QStringLiteral("&2 Hide Toolbars\tF8"));
    hide->trigger();
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(program.MainFrame()->AreAllToolBarsHidden());
    program.MainFrame()->UpdateMenuStates(toolbars);
    EXPECT_EQ(hide->text(), QStringLiteral("&2 Show Toolbars\tF8"));
}

// A module's page-menu item: what it saw of the UI manager's context-menu mark when it ran.
struct PageItemProbe {
    int runs = 0;
    BOOL marked = 0;
    QPoint point;
    CPE_UIMgrImpl* uiMgr = nullptr;
    int id = 0;
};

void addPageItem(void* data, QMenu* menu, const QByteArray& context)
{
    auto* probe = static_cast<PageItemProbe*>(data);
    if (context == "Page")
        menu->addAction(QStringLiteral("Probe Page Item"))->setData(probe->id);
}

TEST(ProgramFrameMenus, APageMenuItemOfAModuleRunsItsCallbackUnderTheMark)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    const auto item =
        qx::test::MakeProbeMenuItem(program, "ProbePageItem", QStringLiteral("Probe Page Item"));
    ASSERT_TRUE(item);
    PageItemProbe probe;
    probe.uiMgr = uiMgr;
    probe.id = item->GetCommandId();
    item->SetUserData(&probe, nullptr);
    item->SetExecuteCallback([](void* data) {
        auto* p = static_cast<PageItemProbe*>(data);
        ++p->runs;
        p->marked = p->uiMgr->GetContextMenuPoint(&p->point);
    });
    ASSERT_TRUE(uiMgr->AddContextMenuAddition(QByteArrayLiteral("Page"), &addPageItem, &probe));

    const QStringList texts =
        program.CaptureMenu([&] { program.MainFrame()->ShowPageContextMenu(QPoint(120, 90)); },
            QStringLiteral("Probe Page Item"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Probe Page Item")));
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(probe.marked);
    EXPECT_EQ(probe.point, QPoint(120, 90));
    QPoint after;
    EXPECT_FALSE(uiMgr->GetContextMenuPoint(&after));  // cleared again
    EXPECT_FALSE(program.MainFrame()->IsInPageContextMenu());
    uiMgr->RemoveContextMenuAddition(QByteArrayLiteral("Page"), &addPageItem);
}

TEST(ProgramFrameMenus, ModuleIdsFallBackToTheToolPaneButtonsCallbacks)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(frame->ToolPane());
    constexpr int kId = 48999;  // no module item or toolbar button holds it
    qx::view::PDE_CmdUI none;
    EXPECT_FALSE(frame->UpdateCommandUI(kId, none));

    CPE_ToolBtn* button = nullptr;
    for (CPE_ToolGroup* group : frame->ToolPane()->Groups())
        for (CPE_ToolBtn* candidate : group->buttons)
            if (!button && !candidate->separator && !candidate->subGroup)
                button = candidate;
    ASSERT_TRUE(button);
    const int oldId = button->commandId;
    const PDE_StateProc oldEnabled = button->isEnabled, oldChecked = button->isChecked;
    button->commandId = kId;
    struct Case {
        PDE_StateProc enabled;
        PDE_StateProc checked;
        bool enableSet, enabledAnswer, checkSet, checkedAnswer;
    };
    const PDE_StateProc no = [](void*) -> BOOL { return 0; };
    const PDE_StateProc yes = [](void*) -> BOOL { return 1; };
    for (const Case& test :
        {Case {no, yes, true, false, true, true}, Case {yes, nullptr, true, true, false, false},
            Case {nullptr, nullptr, false, true, false, false}}) {
        button->isEnabled = test.enabled;
        button->isChecked = test.checked;
        qx::view::PDE_CmdUI ui;
        EXPECT_TRUE(frame->UpdateCommandUI(kId, ui));
        EXPECT_EQ(ui.enableSet, test.enableSet);
        EXPECT_EQ(ui.enabled, test.enabledAnswer);
        EXPECT_EQ(ui.checkSet, test.checkSet);
        EXPECT_EQ(ui.checked, test.checkedAnswer);
    }
    button->commandId = oldId;
    button->isEnabled = oldEnabled;
    button->isChecked = oldChecked;

    // A module menu item gives its new title and its check mark.
    const auto item = qx::test::MakeProbeMenuItem(program, "ProbeTitled", QStringLiteral("Before"));
    ASSERT_TRUE(item);
    item->m_loadedFromMenu = 1;  // as the items of a module's menu resource
    item->SetEnabledCallback(yes);
    item->SetCheckedCallback(yes);
    item->SetTitle(QStringLiteral("After"));
    qx::view::PDE_CmdUI ui;
    ASSERT_TRUE(frame->UpdateCommandUI(item->GetCommandId(), ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked);
    EXPECT_TRUE(ui.textSet);
    EXPECT_EQ(ui.text, QStringLiteral("After"));
    qx::view::PDE_CmdUI again;
    ASSERT_TRUE(frame->UpdateCommandUI(item->GetCommandId(), again));
    EXPECT_FALSE(again.textSet);  // only once per change

    // While the page scrolls by itself the item is off whatever its callbacks say.
    CPE_Preview* preview = program.PageWindow();
    ASSERT_TRUE(preview);
    preview->StartAutoScroll();
    ASSERT_TRUE(preview->IsAutoScrolling());
    qx::view::PDE_CmdUI scrolling;
    ASSERT_TRUE(frame->UpdateCommandUI(item->GetCommandId(), scrolling));
    EXPECT_FALSE(scrolling.enabled);
    EXPECT_FALSE(scrolling.checked);
    preview->StopAutoScroll();
}

QStringList itemNames(const ToolPaneGroup* group)
{
    QStringList names;
    for (const auto& item : group->items)
        names << QString::fromLatin1(item->name);
    return names;
}

TEST(ProgramFrameMenus, TaskPaneButtonsComeOnceAlsoAfterThePaneExists)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    ASSERT_FALSE(frame->TaskPane());
    // The comment pane's first show builds the pane with the format items of content editing.
    frame->OnCommand(3267);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(frame->TaskPane());
    ASSERT_TRUE(frame->EditToolHandler());
    CPDE_ToolPanePage* page = frame->EditToolHandler()->Page();
    const QStringList editing = itemNames(page->FindGroup("ContentEditing"));
    EXPECT_EQ(editing.count(QStringLiteral("FormatBlock")), 1) << editing.join(u' ').toStdString();
    EXPECT_EQ(editing.count(QStringLiteral("FormatWnd")), 1);

    // A module that gives its button later still gets it on the page, once.
    auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    PDE_ToolPaneButtonInfo info;
    info.name = "LateLink";
    info.label = QStringLiteral("Late link");
    ASSERT_TRUE(uiMgr->AddTaskPanelButton("EditingTools", "Link", info));
    const int before = static_cast<int>(page->FindGroup("Link")->items.size());
    frame->RunIdleUpdate();
    frame->RunIdleUpdate();
    const QStringList links = itemNames(page->FindGroup("Link"));
    EXPECT_EQ(links.size(), before + 1);
    EXPECT_EQ(links.count(QStringLiteral("LateLink")), 1);
    EXPECT_EQ(itemNames(page->FindGroup("ContentEditing")), editing);
}

TEST(ProgramFrameMenus, TheStartPageKeepsItsPlaceInTheFrame)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    CPE_StartupWnd* page = frame->StartPageWnd();
    for (const QSize size : {QSize(1000, 700), QSize(1300, 900)}) {
        frame->resize(size);
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(
            page->geometry(), QRect(frame->width() / 2 - 320, frame->height() / 2 - 222, 640, 360));
    }
    EXPECT_TRUE(page->isVisible());
}

}  // namespace
