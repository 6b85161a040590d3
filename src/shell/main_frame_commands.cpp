// The main frame's own command table: the document-tab commands, the tool-group and task-pane
// commands, the toolbar commands, the language commands and the maker's web pages. A command
// reaches these handlers only when no module and no view took it first.
#include "shell/main_frame.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/pdf_creator.h"
#include "shell/pdf_document.h"
#include "shell/recent_file_list.h"
#include "shell/tool_groups.h"
#include "shell/tool_rebar.h"
#include "shell/web_links.h"
#include "ui/accelerator.h"
#include "ui/task_pane.h"
#include "ui/tool_pane.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <utility>

namespace {

// Runs the commands that the frame itself handles and sets the state their items show.
// RunFrameCommand and UpdateFrameCommand are a pair: both take a command id, go through fixed ids
// first and then through id ranges and small tables, and return true when the frame has dealt with
// the id, even if there was nothing to do. buildMainMenu and ShowTabMenu put command ids on menu
// entries and send the choice to OnCommand. The toolbar methods share flags for read mode, full
// screen and hidden bars, so a change to one must keep the others in step.
enum : int {
    kCmdCloseTab = 3287,
    kCmdCloseAllTabs = 3288,
    kCmdCloseOthers = 3289,
    kCmdCloseLeft = 3290,
    kCmdCloseRight = 3291,
    kCmdPrintCurrentTab = 3292,
    kCmdPrintAllTabs = 3293,
    kCmdCloseAllDocuments = 3303,
    kCmdStartOpen = 6713,
    kCmdStartEditContent = 6714,
    kCmdStartCombine = 6715,
    kCmdFromFileLabel = 4035,
    kCmdEditTextAndImages = 33353,
    kCmdAddImage = 33354,
    kCmdAddText = 33355,
    kCmdContentEditing = 3261,
    kCmdPagesGroup = 3262,
    kCmdProtectionGroup = 3263,
    kCmdAnnotationsGroup = 3264,
    kCmdMarkupGroup = 3265,
    kCmdSignTools = 6682,
    kCmdSignGroup = 33361,
    kCmdCommentPane = 3267,
    kCmdToggleTaskPane = 3181,
    kCmdTaskPaneToolFirst = 45701,
    kCmdTaskPaneToolLast = 45900,
    kCmdBasicToolbar = 5007,
    kCmdViewToolbar = 5009,
    kCmdEditToolbar = 6110,
    kCmdHideToolbars = 3204,
    kCmdResetToolbars = 3203,
    kCmdLockToolbars = 3205,
    kCmdDockToolbars = 3206,
    kCmdPreferences = 3186,
    kCmdMenuBar = 3211,
    kCmdUserGuide = 33375,
    kCmdFeedback = 3269,
    kCmdSetDefaultViewer = 3241,
    kCmdSupport = 33374,
    kCmdHomePage = 3245,
    kCmdPrintSetup = 57606,
    kCmdDynamicFirst = 46000,
    kCmdDynamicLast = 49000,
    kCmdDynamicExtraFirst = 60001,
    kCmdDynamicExtraLast = 60002,
};

constexpr int kTabMenuId = 3286;

// Ids whose frame handler does nothing and leaves the item enabled.
constexpr std::array<int, 7> kInertCommands = {3151, 3152, 3153, 3184, 5011, 63782, 4035};
// The view's zoom, fit, hand, marquee and reload commands: no check mark without a view.
constexpr std::array<int, 8> kViewOnlyCommands = {3229, 3230, 3231, 3232, 5095, 3266, 3362, 6112};

// Links a menu command to the language id that OnLanguageCommand and GetUILanguageId work with.
// The two numbers are unrelated: command 21585 stands for language 15.
struct LanguageCommand {
    int id;
    int language;
    const char* text;
};
constexpr std::array<LanguageCommand, 11> kLanguageCommands = {{
    {21583, 0, "English"},
    {21584, 13, "Fran\u00e7ais"},
    {21585, 15, "Deutsch"},
    {21586, 17, "Italiano"},
    {21587, 28, "Espa\u00f1ol"},
    {21588, 23, "Portugu\u00eas"},
    {21589, 9, "Nederlands"},
    {33383, 6, "\u4e2d\u6587\u7b80\u4f53"},
    {33384, 7, "\u4e2d\u6587\u7e41\u9ad4"},
    {33385, 32, "\u65e5\u672c\u8a9e"},
    {33392, 1, "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
}};

// The tool groups of the group commands, with whether the tool band is repainted.
struct GroupCommand {
    int id;
    // Must match a name that a task-pane page accepts in HasToolGroup; with an unknown name
    // ShowToolGroup still shows the pane but expands no group.
    const char* group;
    bool repaintBand;
};
// kCmdSignTools also selects the Hand tool, as all rows here do, while kCmdSignGroup opens the
// same group and leaves the current tool alone.
constexpr std::array<GroupCommand, 5> kGroupCommands = {{
    {kCmdPagesGroup, "Pages", true},
    {kCmdProtectionGroup, "Protection", true},
    {kCmdAnnotationsGroup, "Annotations", true},
    {kCmdMarkupGroup, "MarkupAnnots", true},
    {kCmdSignTools, "Sign", false},
}};

template <std::size_t N> bool contains(const std::array<int, N>& ids, int id)
{
    for (int value : ids)
        if (value == id)
            return true;
    return false;
}

CPE_AppImpl* host()
{
    return CPE_AppImpl::Get();
}

void setTool(const char* name, int parameter)
{
    if (CPE_AppImpl* h = host())
        h->SetCurrentToolByName(QByteArray(name), parameter);
}

CPE_View* documentView(CPE_ChildFrame* frame)
{
    return frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
}

CPE_ToolBarImpl* namedBar(CPE_ToolsUIMgr* set, const char* name)
{
    return set ? set->FindToolBarByName(QByteArray(name)) : nullptr;
}

// The named toolbar window of the set; null when the set has no such bar or it has no window.
QToolBar* namedBarWindow(CPE_ToolsUIMgr* set, const char* name)
{
    CPE_ToolBarImpl* bar = namedBar(set, name);
    return bar ? bar->GetToolBarWnd() : nullptr;
}

bool anyShownBarFloating(CPE_ToolsUIMgr* set)
{
    // A null set ends the loop at once and gives false. isHidden is used instead of isVisible, so
    // a bar still counts while the main window itself is not shown.
    for (int i = 0; set && i < set->GetCount(); ++i) {
        QToolBar* window = set->GetToolBar(i)->GetToolBarWnd();
        if (window && !window->isHidden() && window->isFloating())
            return true;
    }
    return false;
}

}  // namespace

namespace qx::shell {

// 0 is a real language id (English), so an id that is no language command gives -1, and callers
// must test for >= 0.
int LanguageIdOfCommand(int command)
{
    for (const LanguageCommand& entry : kLanguageCommands)
        if (entry.id == command)
            return entry.language;
    return -1;
}

QString MakerSiteHost()
{
    QString site;
    if (CPE_AppImpl* h = CPE_AppImpl::Get())
        if (IReader_RegistryManager* registry = h->GetRegistryManager())
            site = registry->GetProfileString(
                QStringLiteral("Settings\\Web"), QStringLiteral("SiteHost"), QString());
    site = site.trimmed();
    if (site.isEmpty())
        site = QStringLiteral("https://www.quorixpdf.com");
    // The paths added by openMakerPage start with a slash, so trailing ones are cut here: host//
    // becomes host.
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

}  // namespace qx::shell

// ---- Tabs ----

void CMainFrame::closeTabs(int from, int to)
{
    // Taken first so that a tab that closes never moves one still to be visited; each close
    // runs the document's own close handling (the save question) before the next.
    QList<QPointer<CPE_ChildFrame>> frames;
    // Both ends are inclusive and the walk goes down, so from < to closes nothing. With the first
    // tab active, close-left passes (-1, 0) and the loop does not run.
    for (int i = from; i >= to; --i)
        frames.append(TabFrame(i));
    // A QPointer turns null when its frame is destroyed, so a frame that went away during an
    // earlier close is skipped. A tab that stays open does not stop the loop.
    for (const QPointer<CPE_ChildFrame>& frame : frames)
        if (frame)
            frame->CloseFrame();
}

// ---- Task pane and tool groups ----

void CMainFrame::rememberTaskPane()
{
    // Empty when there is no pane. Called after a command has shown a page, so the member follows
    // the page last chosen that way.
    m_lastTaskPanePage = m_taskPane ? m_taskPane->GetActivePageName() : QByteArray();
}

// Finds the first task-pane page that holds the group, shows that page and leaves the group
// expanded. Returns 0 only when there is no pane to use; if no page holds the group,
// ShowTaskPane(1) still runs and the result is 1.
BOOL CMainFrame::ShowToolGroup(const QByteArray& groupName)
{
    if (!GetTaskPane(1) || !m_taskPane)
        return 0;
    IPE_ToolGroupPage* holder = nullptr;
    QByteArray pageName;
    const int tools = m_uiMgr ? m_uiMgr->CountTaskPaneTools() : 0;
    for (int i = 0; i < tools && !holder; ++i) {
        IReader_TaskPaneToolHandler* tool = m_uiMgr->GetTaskPaneTool(i);
        // A tool need not be a group page. The cast gives null for such a tool and for a null
        // pointer, and the test below covers both.
        auto* page = dynamic_cast<IPE_ToolGroupPage*>(tool);
        if (page && page->HasToolGroup(groupName)) {
            holder = page;
            pageName = tool->GetName();
            m_taskPane->ShowPage(pageName);
        }
    }
    if (holder) {
        IPE_ToolGroupPage* expandedIn = nullptr;
        QByteArray expanded;
        for (int i = 0; i < tools && !expandedIn; ++i) {
            IReader_TaskPaneToolHandler* tool = m_uiMgr->GetTaskPaneTool(i);
            auto* page = dynamic_cast<IPE_ToolGroupPage*>(tool);
            if (!page || tool->GetName() != pageName)
                continue;
            expanded = page->ExpandedToolGroup();
            if (!expanded.isEmpty())
                expandedIn = page;
        }
        // Nothing changes when the group is already open. Otherwise the old one is collapsed
        // first: with Pages open on the same page, asking for Protection closes Pages, expands
        // Protection and lays the groups out again.
        if (expandedIn != holder || expanded != groupName) {
            if (expandedIn)
                expandedIn->ExpandToolGroup(expanded, false);
            holder->ExpandToolGroup(groupName, true);
            holder->LayoutToolGroups();
        }
    }
    ShowTaskPane(1);
    rememberTaskPane();
    return 1;
}

// Hiding always returns 1. Showing returns 0 when there is no pane, or when no page can be added
// or activated, so this method does not bring up an empty pane.
BOOL CMainFrame::ShowTaskPane(BOOL show)
{
    if (!show) {
        if (m_taskPane)
            m_taskPane->ShowPane(0);
        // The pane may hold the keyboard focus; giving it to the frame passes it on to the active
        // view through focusInEvent.
        setFocus();
        if (centralWidget())
            centralWidget()->updateGeometry();
        return 1;
    }
    if (!GetTaskPane(1) || !m_taskPane)
        return 0;
    if (m_taskPane->CountPages() == 0 && !m_taskPane->AddAllPages())
        return 0;
    // A negative index means no active page. A page chosen by the caller just before, as in
    // ShowToolGroup, is kept.
    if (m_taskPane->ActivePageIndex() < 0 && !m_taskPane->ActivatePage(0))
        return 0;
    m_taskPane->ShowPane(1);
    return 1;
}

// ---- Toolbars ----

void CMainFrame::toggleToolbar(CPE_ToolBarImpl* bar, bool commandRange, bool floatMarked)
{
    // A null bar from a failed lookup ends here, so callers pass the lookup result straight in. It
    // also means that m_toolBarSet is set further down, since the bar was found in it.
    QToolBar* window = bar ? bar->GetToolBarWnd() : nullptr;
    if (!window)
        return;
    // Read mode ends first; a bar it brings back stays.
    if (m_readMode && !m_fullScreen) {
        RestoreToolbars();
        // Without this return the toggle would at once hide the bar that leaving read mode has
        // just shown.
        if (!window->isHidden())
            return;
    }
    if (!window->isHidden()) {
        window->hide();
    } else {
        // Showing a bar by its own id ends the hide-all state. The saved list is dropped, so the
        // next ToggleAllToolbars works from the bars then visible instead of bringing the old ones
        // back.
        if (commandRange) {
            if (m_toolbarsHidden) {
                m_toolBarSet->ForgetVisibleToolBars();
                m_toolbarsHidden = false;
            }
            m_keepToolbarsHidden = 0;
        }
        if (floatMarked && m_uiMgr)
            m_uiMgr->ShowToolBar(bar, 1);  // floats a bar marked for it near the view
        else
            window->show();
    }
    if (commandRange && centralWidget())
        centralWidget()->updateGeometry();
}

// Hides all bars when one is visible, otherwise restores the set that was saved. In read mode
// outside full screen it just calls RestoreToolbars.
void CMainFrame::ToggleAllToolbars()
{
    if (m_readMode && !m_fullScreen) {
        RestoreToolbars();
        return;
    }
    if (!m_toolBarSet)
        return;
    if (m_toolBarSet->AnyToolbarVisible()) {
        // Saved before hiding, since afterwards there would be no visible bar left to save.
        m_toolBarSet->SaveVisibleToolBars();
        m_toolBarSet->ShowToolBars(nullptr, 0);
        m_toolbarsHidden = true;
    } else {
        // When no saved set can be restored, the default layout is applied instead.
        if (!m_toolBarSet->RestoreVisibleToolBars())
            ResetToolbars();
        m_toolbarsHidden = false;
        // The tool pane that a document's viewer preferences hid comes back with the bars.
        if (std::exchange(m_keepToolbarsHidden, 0) && m_toolPane && m_toolPaneHiddenByMode &&
            !m_fullScreen) {
            // The exchange in the test clears m_keepToolbarsHidden even when a later condition
            // fails, so this restore is tried once. In full screen the pane stays hidden.
            m_toolPane->show();
            if (m_toolReBar)
                m_toolReBar->show();
            m_toolPaneHiddenByMode = false;
        }
    }
    if (centralWidget())
        centralWidget()->updateGeometry();
}

// Puts buttons, bars and layout back to their defaults; does nothing in read mode. The lock is
// lifted for the work and put back at the end, without the registry write that kCmdLockToolbars
// makes.
void CMainFrame::ResetToolbars()
{
    if (m_readMode || !m_toolBarSet)
        return;
    const bool relock = m_toolBarSet->IsLocked() != 0;
    if (relock)
        m_toolBarSet->LockToolBars(0, 0);
    m_toolbarsHidden = false;
    // Updates stay off until the layout is complete, so half-moved bars are not painted. A return
    // added in between would leave the frame without repaints.
    setUpdatesEnabled(false);
    m_toolBarSet->ResetButtonVisibility();
    if (CPE_AppImpl* h = host())
        h->FireResetToolbars();
    for (int i = 0; i < m_toolBarSet->GetCount(); ++i) {
        CPE_ToolBarImpl* bar = m_toolBarSet->GetToolBar(i);
        bar->UpdateLayout(0);
        if (QToolBar* window = bar->GetToolBarWnd())
            window->updateGeometry();
    }
    m_toolBarSet->ApplyDefaultLayout(this, 1);
    if (centralWidget())
        centralWidget()->updateGeometry();
    setUpdatesEnabled(true);
    if (relock)
        m_toolBarSet->LockToolBars(1, 0);
}

// ---- The main menu ----

namespace {

// The main menu 3249, one row per entry: depth 0 opens a menu of the bar, a deeper row belongs to
// the last shallower submenu row above it. A row without id and text is a separator; kSubMenu
// opens a submenu; kRecentList is the recent-file submenu, kLanguageList the language commands.
enum : int { kSubMenu = 0, kRecentList = -1, kLanguageList = -2 };
// One row of kMainMenu. A row with a positive id becomes an action through the add lambda in
// buildMainMenu. The defaults let plain rows stop after the text.
struct MainMenuEntry {
    // A row belongs to the menu one level up, open[depth - 1]. Menus may go down to depth 3, the
    // last slot of that array in buildMainMenu.
    int depth;
    int id;
    const char* text;
    const char* name = nullptr;  // object name of a menu
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    int key = 0;  // a key combination, when there is no standard key
};

constexpr int ctrl(Qt::Key key)
{
    return QKeyCombination(Qt::ControlModifier, key).toCombined();
}
constexpr int ctrlShift(Qt::Key key)
{
    return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key).toCombined();
}

using namespace qx::view;
// Order is structure here: moving a row can put it in another menu. Clockwise at depth 2 falls
// under Rotate View at depth 1, which falls under View at depth 0.
const MainMenuEntry kMainMenu[] = {
    {0, kSubMenu, "&File", "File"},
    {1, kCmdFileOpen, "Ope&n", nullptr, QKeySequence::Open},
    {1, kRecentList, "&Recent Documents", "RecentFile"},
    {1, kCmdFileClose, "&Close", nullptr, QKeySequence::Close},
    {1, kCmdFileSave, "&Save", nullptr, QKeySequence::Save},
    {1, kCmdFileSaveAsAlt, "Save &As", nullptr, QKeySequence::SaveAs},
    {1, kCmdSaveCopy, "Save As a Cop&y..."},
    {1, kCmdReload, "&Reload"},
    {1, kCmdEmail, "&Email..."},
    {1, 0, nullptr},
    {1, kCmdFilePrint, "&Print", nullptr, QKeySequence::Print},
    {1, kCmdPrintSetup, "Print Set&up..."},
    {1, kCmdProperties, "Proper&ties"},
    {1, 0, nullptr},
    {1, kCmdAppExit, "E&xit", nullptr, QKeySequence::Quit},
    {0, kSubMenu, "&Edit", "Edit"},
    {1, kCmdEditUndo, "&Undo", nullptr, QKeySequence::Undo},
    {1, kCmdEditRedo, "&Redo", nullptr, QKeySequence::Redo},
    {1, 0, nullptr},
    {1, kCmdCut, "Cu&t"},
    {1, kCmdCopy, "Cop&y"},
    {1, kCmdPaste, "P&aste"},
    {1, kCmdSelectAll, "&Select All"},
    {1, 0, nullptr},
    {1, kCmdEditTextAndImages, "&Edit Text and Images"},
    {1, kCmdAddText, "Add Te&xt"},
    {1, kCmdAddImage, "Add &Image"},
    {0, kSubMenu, "&View", "View"},
    {1, kSubMenu, "Rotate &View", "RotateView"},
    {2, kCmdRotateRight, "&Clockwise"},
    {2, kCmdRotateLeft, "Counterclock&wise"},
    {1, kSubMenu, "Page &Navigation", "PageNavigation"},
    {2, kCmdFirstPage, "&First Page", nullptr, QKeySequence::UnknownKey, ctrlShift(Qt::Key_Home)},
    {2, kCmdPreviousPage, "Pr&evious Page", nullptr, QKeySequence::UnknownKey,
        ctrlShift(Qt::Key_PageUp)},
    {2, kCmdNextPage, "&Next Page", nullptr, QKeySequence::UnknownKey, ctrlShift(Qt::Key_PageDown)},
    {2, kCmdLastPage, "&Last Page", nullptr, QKeySequence::UnknownKey, ctrlShift(Qt::Key_End)},
    {2, kCmdGoToPage, "&Page..."},
    {2, kCmdPreviousView, "Previous &View"},
    {2, kCmdNextView, "N&ext View"},
    {1, kSubMenu, "&Page Display", "PageDisplay"},
    {2, kCmdSinglePage, "&Single Page View"},
    {2, kCmdEnableScrolling, "Enable S&crolling"},
    {2, kCmdTwoPageView, "Two &Page View"},
    {2, kCmdTwoPageScrolling, "&Two Page Scrolling"},
    {2, kCmdCoverPage, "Show Co&ver Page in Two Page View"},
    {2, kCmdAutoScroll, "&Automatically Scroll"},
    {2, kCmdReverseView, "Reverse View"},
    {2, kCmdLineWeights, "Line &Weights"},
    {1, kSubMenu, "&Zoom", "Zoom"},
    {2, kCmdZoomTo, "&Zoom To..."},
    {2, kCmdMarqueeZoom, "&Marquee Zoom"},
    {2, kCmdActualSize, "Act&ual Size", nullptr, QKeySequence::UnknownKey, ctrl(Qt::Key_1)},
    {2, kCmdFitPage, "Zoom to &Page Level", nullptr, QKeySequence::UnknownKey, ctrl(Qt::Key_0)},
    {2, kCmdFitWidth, "Fit &Width", nullptr, QKeySequence::UnknownKey, ctrl(Qt::Key_2)},
    {2, 3260, "Fit &Height"},
    {2, kCmdFitVisible, "Fit &Visible"},
    {2, kCmdZoomIn, "Zoom &In", nullptr, QKeySequence::ZoomIn},
    {2, kCmdZoomOut, "Zoom &Out", nullptr, QKeySequence::ZoomOut},
    {1, kSubMenu, "&Edit Tools", "EditTools"},
    {2, kCmdContentEditing, "Co&ntent Editing"},
    {2, kCmdPagesGroup, "&Pages"},
    {2, kCmdProtectionGroup, "P&rotection"},
    {2, kCmdOcrAddon, "OCR"},
    {1, kSubMenu, "Co&mment", "Comment"},
    {2, kCmdAnnotationsGroup, "&Annotations"},
    {2, kCmdMarkupGroup, "D&rawing Markups"},
    {1, kCmdSignGroup, "Si&gn"},
    {1, kCmdSplitView, "Spl&it"},
    {1, kCmdFourViews, "Sp&readsheet Split"},
    {1, kSubMenu, "&Show/Hide", "ShowHide"},
    {2, kSubMenu, "&Navigation Panels", "NavigationPanels"},
    {3, kCmdNavPanels, "S&how Navigation Panel Buttons"},
    {3, kCmdResetPanels, "&Reset All Panels"},
    {2, kSubMenu, "&Toolbars", "Toolbars"},
    {3, kCmdResetToolbars, "Reset T&oolbars"},
    {3, kCmdHideToolbars, "Hide Toolbars"},
    {3, kCmdDockToolbars, "Dock A&ll Toolbars"},
    {2, kCmdMenuBar, "&Menu Bar"},
    {2, kCmdRulers, "&Rulers"},
    {2, kCmdGuides, "Guide&s"},
    {1, kCmdReadMode, "Rea&d Mode"},
    {1, kCmdFullScreen, "&Full Screen Mode"},
    {1, kLanguageList, "Language", "Language"},
    {0, kSubMenu, "&Help", "Help"},
    {1, 3241, "&Set to Default PDF Reader"},
    {1, kCmdFeedback, "Feedback"},
    {1, kCmdHomePage, "&Home Page"},
    {1, 33374, "S&upport"},
    {1, kCmdAppAbout, "&About"},
};

constexpr int kMainMenuId = 3249;

}  // namespace

// Builds the popups from kMainMenu, localizes them, then hooks up their state updates. It returns
// the top-level ones for the caller to place; they are children of menuBar() but are not added to
// it here.
QList<QMenu*> CMainFrame::buildMainMenu()
{
    // Shortcuts of the accelerator table show in the entry's text (the frame's key filter runs
    // them); a command without one there keeps its own Qt shortcut.
    auto add = [this](QMenu* menu, const QString& text, int id, const QKeySequence& key) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        qx::host::SetMenuCommandId(action, static_cast<unsigned>(id));
        action->setProperty("qx_menu_text", text);
        // A command in the accelerator table gets no Qt shortcut, otherwise one key press would
        // have two handlers.
        if (!key.isEmpty() && !m_accelMgr->m_effective.Lookup(id)) {
            QList<QKeySequence> keys {key};
            // Redo also answers Ctrl+Y, as on the other desktops.
            const QKeySequence ctrlY(ctrl(Qt::Key_Y));
            if (id == kCmdEditRedo && !keys.contains(ctrlY))
                keys.append(ctrlY);
            action->setShortcuts(keys);
        }
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    QList<QMenu*> popups;
    std::array<QMenu*, 4> open {};  // the open menu of each depth
    for (const MainMenuEntry& entry : kMainMenu) {
        // A null owner marks a top-level menu. Command and separator rows use the owner without a
        // test, so they must have a depth of at least 1.
        QMenu* owner = entry.depth > 0 ? open[entry.depth - 1] : nullptr;
        const QString text = QString::fromUtf8(entry.text ? entry.text : "");
        if (entry.id <= 0 && entry.text) {
            QMenu* menu = owner ? owner->addMenu(text) : new QMenu(text, menuBar());
            menu->setObjectName(QString::fromLatin1(entry.name));
            // Replaces the last menu of this depth; rows that follow one level deeper go into the
            // new one.
            open[entry.depth] = menu;
            if (!owner)
                popups.append(menu);
            if (entry.id == kRecentList)
                m_recentMenu = menu;
            if (entry.id == kLanguageList)
                for (const LanguageCommand& language : kLanguageCommands)
                    add(menu, QString::fromUtf8(language.text), language.id, {});
        } else if (!entry.id) {
            owner->addSeparator();
        } else {
            // A row with neither key gives QKeySequence(0), which is empty, and add then sets no
            // shortcut.
            const QKeySequence key = entry.standardKey != QKeySequence::UnknownKey
                ? QKeySequence(entry.standardKey)
                : QKeySequence(entry.key);
            add(owner, text, entry.id, key);
        }
    }
    // The texts of the language file, by the resource's item ids and submenu places.
    QMenu root;
    // The temporary root lets LocalizeMenu see all popups as one tree. QMenu::addMenu(QMenu*)
    // takes no ownership, so the popups outlive root.
    for (QMenu* popup : popups)
        root.addMenu(popup);
    if (CPE_AppImpl* h = host())
        h->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &root, kMainMenuId);
    // The shortcut texts are added to the texts as they are now.
    for (QMenu* popup : popups)
        for (QAction* action : popup->findChildren<QAction*>())
            if (action->property("qx_menu_text").isValid())
                action->setProperty("qx_menu_text", action->text());
    for (QMenu* popup : popups) {
        // findChildren goes through all levels, so submenus of submenus are included; the popup is
        // not its own child and is added by hand.
        QList<QMenu*> menus = popup->findChildren<QMenu*>();
        menus.prepend(popup);
        for (QMenu* menu : menus) {
            if (menu == m_recentMenu)
                continue;
            // The states are set while a menu shows; shortcuts stay available otherwise.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuStates(menu); });
            // Qt does not run the shortcut of a disabled action. An entry that was off while the
            // menu showed is therefore enabled again on hiding, and its key reaches OnCommand.
            connect(menu, &QMenu::aboutToHide, this, [menu] {
                for (QAction* action : menu->actions())
                    if (!action->menu())
                        action->setEnabled(true);
            });
        }
    }
    return popups;
}

// ---- The tab menu ----

void CMainFrame::ShowTabMenu(IPE_TabDocWindow* window, const QPoint& screenPt)
{
    CPE_AppImpl* h = host();
    if (!window || !h)
        return;
    // The clicked tab becomes active first, because the commands and their enabled states below
    // work on the active frame.
    ShowTabWindow(window);
    struct Entry {
        int id;
        const char* text;
    };
    static constexpr Entry kTabMenu[] = {{kCmdCloseTab, "&Close Tab"},
        {kCmdCloseAllTabs, "Close &All"}, {kCmdCloseOthers, "Close &Others but This"},
        {kCmdCloseLeft, "Close &Left"}, {kCmdCloseRight, "Close &Right"}, {0, nullptr},
        {kCmdPrintCurrentTab, "&Print Current Tab"}, {kCmdPrintAllTabs, "Print All &Tabs"}};
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("tabbar"));
    for (const Entry& entry : kTabMenu) {
        if (!entry.id) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(entry.text));
        action->setData(entry.id);
        qx::host::SetMenuCommandId(action, static_cast<unsigned>(entry.id));
        action->setEnabled(IsCommandEnabled(entry.id));
    }
    h->LocalizeMenu(1, QByteArrayLiteral("QelPDF"), &menu, kTabMenuId);
    const int chosen = h->ShowContextMenu(&menu, screenPt.x(), screenPt.y(), 1, this, nullptr, 0);
    // 0 means that nothing was chosen. The command runs after ShowContextMenu has returned.
    if (chosen)
        OnCommand(chosen);
}

// ---- Web pages ----

void CMainFrame::openMakerPage(const char* path)
{
    OpenURLInBrowser(this, qx::shell::MakerSiteHost() + QString::fromLatin1(path), 1, false);
}

// ---- The table ----

bool CMainFrame::RunFrameCommand(int id)
{
    // Returns true once the id is recognized, also when there is no tab, view or pane to act on;
    // false leaves the id to the caller. The active frame and its index are read once, before any
    // tab closes.
    CPE_ChildFrame* active = ActiveChildFrame();
    const int activeIndex = m_tabs->currentIndex();
    switch (id) {
    case kCmdCloseTab:
        if (active)
            active->CloseFrame();
        return true;
    case kCmdCloseAllTabs:
    case kCmdCloseAllDocuments:
        CloseAllFrames();
        return true;
    case kCmdCloseOthers: {
        QList<QPointer<CPE_ChildFrame>> frames;
        for (int i = CountTabs() - 1; i >= 0; --i)
            if (i != activeIndex)
                frames.append(TabFrame(i));
        for (const QPointer<CPE_ChildFrame>& frame : frames)
            if (frame)
                frame->CloseFrame();
        return true;
    }
    case kCmdCloseLeft:
        // With tab 2 active, counted from 0, this closes tabs 1 and 0. When both close, the active
        // tab ends up at index 0, where the lines below activate it.
        closeTabs(activeIndex - 1, 0);
        if (CountTabs() > 0 && TabFrame(0))
            ActivateChildFrame(TabFrame(0));
        return true;
    case kCmdCloseRight:
        // With tab 1 of four active, counted from 0, this closes 3 and 2. Closing to the right
        // does not shift the tabs before them, so activeIndex still fits below.
        closeTabs(CountTabs() - 1, activeIndex + 1);
        if (activeIndex >= 1 && activeIndex < CountTabs() && TabFrame(activeIndex))
            ActivateChildFrame(TabFrame(activeIndex));
        return true;
    case kCmdPrintCurrentTab:
        if (CPE_View* view = documentView(active))
            view->ExecuteCommand(kCmdFilePrint);
        return true;
    case kCmdPrintAllTabs:
        PrintAllTabs();
        return true;
    case kCmdStartCombine:
        CombineFiles();
        return true;
    case kCmdStartOpen:
        OnFileOpen();
        return true;
    case kCmdStartEditContent:
        OnFileOpen();
        ShowToolGroup(QByteArrayLiteral("ContentEditing"));
        setTool("EditTextAndImages", 1);
        return true;
    case kCmdFromFileLabel:
        return true;
    case kCmdEditTextAndImages:
        setTool("EditTextAndImages", 1);
        return true;
    case kCmdAddText:
        setTool("ContentAddTextObj", 1);
        return true;
    case kCmdAddImage:
        setTool("ContentEditImageObj", 1);
        return true;
    case kCmdContentEditing:
        // Without a task pane there is no group to work from, so the Hand tool is selected
        // instead.
        if (ShowToolGroup(QByteArrayLiteral("ContentEditing")))
            setTool("EditTextAndImages", 0);
        else
            setTool("Hand", 1);
        return true;
    case kCmdSignGroup:
        ShowToolGroup(QByteArrayLiteral("Sign"));
        return true;
    case kCmdCommentPane:
        if (GetTaskPane(1) && m_taskPane) {
            m_taskPane->ShowPage(QByteArrayLiteral("Comment"));
            ShowTaskPane(1);
            rememberTaskPane();
        }
        return true;
    case kCmdToggleTaskPane:
        // A missing pane counts as hidden, so the command then tries to show one.
        ShowTaskPane(m_taskPane && m_taskPane->isVisible() ? 0 : 1);
        return true;
    case kCmdBasicToolbar:
        // Neither flag is set: this bar leaves the hide-all state alone and is simply shown, while
        // the View and Edit bars go through the UI manager when there is one.
        toggleToolbar(namedBar(m_toolBarSet, "Basic"), false, false);
        return true;
    case kCmdViewToolbar:
        toggleToolbar(namedBar(m_toolBarSet, "View"), false, true);
        return true;
    case kCmdEditToolbar:
        toggleToolbar(namedBar(m_toolBarSet, "Edit"), false, true);
        return true;
    case kCmdHideToolbars:
        ToggleAllToolbars();
        return true;
    case kCmdResetToolbars:
        ResetToolbars();
        return true;
    case kCmdLockToolbars:
        if (m_toolBarSet) {
            // The new state is read back from the set instead of being assumed, so the registry
            // value matches what the set reports.
            m_toolBarSet->LockToolBars(m_toolBarSet->IsLocked() ? 0 : 1, 1);
            if (CPE_AppImpl* h = host())
                if (IReader_RegistryManager* registry = h->GetRegistryManager())
                    registry->WriteProfileInt(QStringLiteral("Windows"), QStringLiteral("TBL"),
                        m_toolBarSet->IsLocked() ? 1 : 0);
        }
        return true;
    case kCmdDockToolbars:
        if (m_toolBarSet && !m_readMode)
            m_toolBarSet->DockVisibleBarsAtTop(this);
        return true;
    case kCmdPreferences:
    case kCmdMenuBar:
        return true;
    case kCmdUserGuide:
        openMakerPage("/pdf-editor/user-guide.html");
        return true;
    case kCmdFeedback:
        openMakerPage("/IssueTickets/index");
        return true;
    case kCmdSetDefaultViewer:
        if (CPE_App* app = CPE_App::Get())
            app->OnSetDefaultViewer();
        return true;
    case kCmdSupport:
        if (CPE_App* app = CPE_App::Get())
            app->OnSupportPage();
        return true;
    case kCmdHomePage:
        if (CPE_App* app = CPE_App::Get())
            app->OnHomePage();
        return true;
    case kCmdPrintSetup:
        if (CPE_App* app = CPE_App::Get())
            app->OnFilePrintSetup();
        return true;
    default:
        break;
    }
    for (const GroupCommand& entry : kGroupCommands) {
        if (entry.id != id)
            continue;
        ShowToolGroup(QByteArray(entry.group));
        setTool("Hand", 0);
        if (entry.repaintBand && m_toolReBar)
            m_toolReBar->update();
        return true;
    }
    if (id >= kCmdTaskPaneToolFirst && id <= kCmdTaskPaneToolLast) {
        IReader_TaskPaneToolHandler* tool = m_uiMgr ? m_uiMgr->FindToolPaneByCommand(id) : nullptr;
        if (!tool)
            return true;
        // The command of the page on show hides the pane; another command in the range switches
        // the page. With Comment showing, its command hides the pane and a second call brings it
        // back.
        if (m_taskPane && m_taskPane->isVisible() &&
            m_taskPane->GetActivePageName() == tool->GetName()) {
            ShowTaskPane(0);
        } else if (GetTaskPane(1) && m_taskPane && m_taskPane->ShowPage(tool->GetName())) {
            ShowTaskPane(1);
            rememberTaskPane();
        }
        return true;
    }
    if (id >= QX_TOOLBAR_FIRST_ID && id <= QX_TOOLBAR_LAST_ID) {
        // An id that matches no bar gives a null bar, which toggleToolbar ignores. Both flags are
        // set, so showing the bar also ends the hide-all state.
        toggleToolbar(m_toolBarSet ? m_toolBarSet->FindToolbarById(id) : nullptr, true, true);
        return true;
    }
    if (id >= kRecentFileFirstCommand && id <= kRecentFileLastCommand) {
        // A recent-file button of the start page.
        if (CPE_App* app = CPE_App::Get())
            app->OnOpenRecentFile(id);
        return true;
    }
    const int language = qx::shell::LanguageIdOfCommand(id);
    if (language >= 0) {
        // The language ids in the table run from 0 to 32, so the cast to 16 bits loses nothing.
        // The restart message is posted when OnLanguageCommand reports true.
        if (qx::host::OnLanguageCommand(static_cast<std::uint16_t>(language), this))
            postMessage(kMsgRestartProgram, 1, 0);
        return true;
    }
    if (contains(kViewOnlyCommands, id)) {
        if (CPE_View* view = documentView(active))
            view->ExecuteCommand(id);
        return true;
    }
    return contains(kInertCommands, id);
}

// Sets the state of one item and returns true when the frame has decided it. A case that returns
// true without touching ui leaves the item as the caller set it up.
bool CMainFrame::UpdateFrameCommand(int id, qx::view::PDE_CmdUI& ui) const
{
    CPE_ChildFrame* active = ActiveChildFrame();
    const int count = CountTabs();
    const int activeIndex = m_tabs->currentIndex();
    switch (id) {
    case kCmdCloseTab:
    case kCmdCloseAllTabs:
        return true;
    case kCmdCloseOthers:
        ui.Enable(count >= 2);
        return true;
    case kCmdCloseLeft:
        ui.Enable(activeIndex != 0);
        return true;
    case kCmdCloseRight:
        // Off for the last tab: with four tabs index 3 equals count - 1. With no tabs, -1 equals
        // -1 and it is off too.
        ui.Enable(activeIndex != count - 1);
        return true;
    case kCmdPrintCurrentTab: {
        CPE_View* view = documentView(active);
        // The view answers into a separate object, so just its enabled flag is used and a text or
        // check mark it sets does not reach ui. A view that leaves the print command undecided
        // counts as able to print.
        qx::view::PDE_CmdUI print;
        ui.Enable(view && view->GetDocFacade() &&
            (!view->UpdateCommand(kCmdFilePrint, print) || print.enabled));
        return true;
    }
    case kCmdPrintAllTabs: {
        // Counts document views, not tabs: two tabs with one document view give 1, and the item
        // stays off.
        int documents = 0;
        for (int i = 0; i < count; ++i)
            if (documentView(TabFrame(i)))
                ++documents;
        ui.Enable(documents > 1);
        return true;
    }
    case kCmdCloseAllDocuments:
        // The view enables it while a document is open.
        ui.Enable(documentView(active) != nullptr);
        return true;
    case kCmdEditTextAndImages:
    case kCmdAddText:
    case kCmdAddImage: {
        CPE_AppImpl* h = host();
        IPDE_PEDocument* document = h ? h->GetActiveDocument() : nullptr;
        ui.Enable(document && document->CheckPermission(8) != 0);
        return true;
    }
    case kCmdToggleTaskPane: {
        const bool shown = m_taskPane && m_taskPane->isVisible();
        ui.SetText(shown ? qx::shell::ShellText(5473, "Hide Tool &Pane")
                         : qx::shell::ShellText(5469, "Show Tool &Pane"));
        return true;
    }
    case kCmdBasicToolbar:
    case kCmdViewToolbar:
    case kCmdEditToolbar: {
        const char* name = id == kCmdBasicToolbar ? "Basic"
            : id == kCmdViewToolbar               ? "View"
                                                  : "Edit";
        if (m_fullScreen) {
            ui.Enable(false);
            return true;
        }
        QToolBar* window = namedBarWindow(m_toolBarSet, name);
        ui.Enable(true);
        // isHidden tells whether the bar itself was hidden. toggleToolbar uses the same test, so
        // the mark and the command agree; a bar without a window shows no mark.
        ui.SetCheck(window && !window->isHidden());
        return true;
    }
    case kCmdHideToolbars: {
        ui.Enable(!m_fullScreen);
        const bool visible = m_toolBarSet && m_toolBarSet->AnyToolbarVisible();
        QString text;
        if (m_inPageContextMenu)
            text = visible ? qx::shell::ShellText(5389, "&Hide Toolbars")
                           : qx::shell::ShellText(5346, "S&how Toolbars");
        else
            text = visible ? qx::shell::ShellText(5369, "&2 Hide Toolbars")
                           : qx::shell::ShellText(5373, "&2 Show Toolbars");
        // Qt menus put the text after a tab character in the shortcut column. It is added after
        // the lookup, so the looked-up texts need not hold it.
        ui.SetText(text + QStringLiteral("\tF8"));
        return true;
    }
    case kCmdDockToolbars:
        ui.Enable(anyShownBarFloating(m_toolBarSet));
        return true;
    case kCmdPreferences:
        ui.Enable(!m_fullScreen);
        return true;
    case kCmdMenuBar:
        ui.SetCheck(false);
        return true;
    case kCmdSetDefaultViewer: {
        CPE_App* app = CPE_App::Get();
        ui.SetCheck(app && app->IsDefaultViewer());
        return true;
    }
    case kCmdSupport:
    case kCmdHomePage:
    case kCmdPrintSetup:
        return true;
    case kCmdStartOpen:
    case kCmdStartEditContent:
    case kCmdCreateFromFiles:
    case kCmdStartCombine:
    case kCmdContentEditing:
    case kCmdSignGroup:
    case kCmdCommentPane:
    case kCmdResetToolbars:
    case kCmdLockToolbars:
    case kCmdUserGuide:
    case kCmdFeedback:
        return true;
    default:
        break;
    }
    for (const GroupCommand& entry : kGroupCommands)
        if (entry.id == id)
            return true;
    if (id >= kCmdTaskPaneToolFirst && id <= kCmdTaskPaneToolLast) {
        IReader_TaskPaneToolHandler* tool = m_uiMgr ? m_uiMgr->FindToolPaneByCommand(id) : nullptr;
        // The same test by which RunFrameCommand hides the pane, so a checked item is one whose
        // command hides it.
        ui.SetCheck(tool && m_taskPane && m_taskPane->isVisible() &&
            m_taskPane->GetActivePageName() == tool->GetName());
        return true;
    }
    if (id >= QX_TOOLBAR_FIRST_ID && id <= QX_TOOLBAR_LAST_ID) {
        CPE_ToolBarImpl* bar = m_toolBarSet ? m_toolBarSet->FindToolbarById(id) : nullptr;
        if (m_fullScreen || !bar) {
            ui.Enable(false);
            ui.SetCheck(false);
        } else {
            ui.Enable(true);
            ui.SetCheck(IsToolbarShown(id) != 0);
        }
        return true;
    }
    if ((id >= kCmdDynamicFirst && id <= kCmdDynamicLast) ||
        (id >= kCmdDynamicExtraFirst && id <= kCmdDynamicExtraLast)) {
        // The modules' callbacks decide (UpdateCommandUI); while the view scrolls by itself the
        // item is off.
        CPE_View* view = documentView(active);
        CPE_Preview* preview = view ? view->GetPreview() : nullptr;
        if (preview && preview->IsAutoScrolling()) {
            ui.Enable(false);
            ui.SetCheck(false);
            return true;
        }
        // False hands the decision on, so ui is left untouched while the view is not scrolling by
        // itself.
        return false;
    }
    const int language = qx::shell::LanguageIdOfCommand(id);
    if (language >= 0) {
        // At most one language item is checked, since the language ids in the table all differ.
        ui.SetCheck(GetUILanguageId() == language);
        return true;
    }
    if (contains(kViewOnlyCommands, id)) {
        ui.SetCheck(false);
        return true;
    }
    return contains(kInertCommands, id);
}
