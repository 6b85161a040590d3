// The main frame's routing in the running program: shortcuts, Escape, status texts and
// tooltips, and the display modes with the preferences that shape them.
#include "probe_bar.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/preferences.h"
#include "host/tool.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/tool_rebar.h"
#include "ui/accelerator.h"
#include "ui/full_screen_bar.h"
#include "ui/tool_pane.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

using qx::test::ProgramFixture;
using namespace qx::view;

void command(ProgramFixture& program, int id)
{
    program.MainFrame()->OnCommand(id);
    ProgramFixture::ProcessEvents();
}

CPE_ToolBarImpl* makeModuleBar(ProgramFixture& program)
{
    return qx::test::MakeProbeBar(program, {"ProbeOne", "ProbeTwo"});
}

// The first plain button of `bar` (of any module bar when null) that owns its command.
CPE_ToolBarBtnImpl* firstModuleButton(
    CMainFrame* main, CPE_ToolBarBtnImpl* skip = nullptr, CPE_ToolBarImpl* only = nullptr)
{
    CPE_ToolsUIMgr* set = main->GetToolBarSet();
    for (int i = 0; set && i < set->GetCount(); ++i) {
        if (only && set->GetToolBar(i) != only)
            continue;
        for (CPE_ToolBarBtnImpl* button : set->GetToolBar(i)->Buttons())
            if (button != skip && button->BarButton() && !button->IsSeparator() &&
                set->FindButtonByCommand(button->GetCommandId()) == button)
                return button;
    }
    return nullptr;
}

TEST(ProgramFrameKeys, TheShortcutTableDecidesWhichKeysBecomeCommands)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    CMainFrame* main = program.MainFrame();
    QWidget* page = program.PageWindow();
    // A docked panel with an edit box.
    auto* dock = new QDockWidget(QStringLiteral("Panel"), main);
    auto* edit = new QLineEdit(QStringLiteral("panel text"), dock);
    dock->setWidget(edit);
    main->addDockWidget(Qt::LeftDockWidgetArea, dock);

    constexpr int kF5 = 0x74;
    main->GetAccelMgr()->SetCustomAccelerator(kCmdRulers, PackAccel(QX_FVIRTKEY, kF5));
    struct Case {
        const char* what;
        QWidget* target;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    const Case cases[] = {
        {"Ctrl+keypad plus", page, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, true},
        {"Ctrl+main plus", page, Qt::Key_Equal, Qt::ControlModifier, true},
        {"plain letter", page, Qt::Key_H, Qt::NoModifier, false},
        {"F5 bound", page, Qt::Key_F5, Qt::NoModifier, true},
        {"F6 unbound", page, Qt::Key_F6, Qt::NoModifier, false},
        {"AltGr", page, Qt::Key_H, Qt::ControlModifier | Qt::GroupSwitchModifier, false},
        {"Home is the view's", page, Qt::Key_Home, Qt::NoModifier, false},
        {"Ctrl+C in the view", page, Qt::Key_C, Qt::ControlModifier, true},
        {"Ctrl+C in a panel's edit box", edit, Qt::Key_C, Qt::ControlModifier, false},
        {"Ctrl+A in a panel's edit box", edit, Qt::Key_A, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            main->TranslateShortcut(c.target, qx::ui::KeyStrokeOf(c.key, c.modifiers)), c.taken);
        ProgramFixture::ProcessEvents();
    }
    if (main->IsReadMode())
        main->RestoreToolbars();

    // Both plus keys zoom in; Ctrl+A typed into the edit box selects its text, not the page's.
    for (Qt::KeyboardModifiers mods :
        {Qt::ControlModifier | Qt::KeypadModifier, Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        program.ActiveView()->ExecuteCommand(kCmdActualSize);
        ProgramFixture::ProcessEvents();
        const double before = program.PageWindow()->GetViewer()->GetZoom();
        program.Key(mods & Qt::KeypadModifier ? Qt::Key_Plus : Qt::Key_Equal, mods);
        EXPECT_TRUE(ProgramFixture::WaitFor(
            [&] { return program.PageWindow()->GetViewer()->GetZoom() > before; }));
    }
    edit->setFocus();
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("panel text"));
}

TEST(ProgramFrameKeys, EscapeLeavesOneModeOrTheCurrentTool)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* main = program.MainFrame();
    CPE_AppImpl* host = program.Host();
    auto toolName = [&] {
        return host->GetCurrentTool() ? host->GetCurrentTool()->GetName() : QByteArray();
    };
    struct Case {
        const char* what;
        bool readMode;
        bool fullScreen;
        bool marquee;
        bool readAfter;
        bool fullAfter;
        QByteArray toolAfter;
    };
    const Case cases[] = {
        {"full screen", false, true, false, false, false, "Hand"},
        {"read mode", true, false, false, false, false, "Hand"},
        {"full screen over read mode", true, true, false, true, false, "Hand"},
        {"marquee zoom", false, false, true, false, false, "Hand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readMode)
            command(program, kCmdReadMode);
        if (c.fullScreen)
            command(program, kCmdFullScreen);
        if (c.marquee)
            program.ActiveView()->ExecuteCommand(kCmdMarqueeZoom);
        ProgramFixture::ProcessEvents();
        ASSERT_EQ(bool(main->IsReadMode()), c.readMode);
        ASSERT_EQ(bool(main->IsFullScreen()), c.fullScreen);
        if (c.marquee) {
            ASSERT_EQ(toolName(), QByteArrayLiteral("Marquee Zoom"));
        }
        program.Key(Qt::Key_Escape);
        EXPECT_EQ(bool(main->IsReadMode()), c.readAfter);
        EXPECT_EQ(bool(main->IsFullScreen()), c.fullAfter);
        EXPECT_EQ(toolName(), c.toolAfter);
        if (main->IsReadMode())
            main->RestoreToolbars();
    }
}

TEST(ProgramFrameTexts, StatusTextsAndTooltipsComeFromTheLanguageTextsFirst)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* main = program.MainFrame();
    CPE_ToolBarImpl* probe = makeModuleBar(program);
    ASSERT_NE(probe, nullptr);
    CPE_ToolBarBtnImpl* first = firstModuleButton(main, nullptr, probe);
    ASSERT_NE(first, nullptr);
    CPE_ToolBarBtnImpl* second = firstModuleButton(main, first, probe);
    ASSERT_NE(second, nullptr);
    // 5218 has a language text without a line feed, 57601 one with.
    first->SetCommandId(5218);
    first->SetTooltip(QStringLiteral("Button tip"));
    second->SetTooltip(QStringLiteral("Tip line\nsecond line"));
    const int plain = second->GetCommandId();

    struct Case {
        int id;
        QString status;
        bool hasTip;
        QString tip;
    };
    const Case cases[] = {
        {5218, QStringLiteral("Exit Full Screen"), true, QString()},
        {57601, QStringLiteral("Click to open a PDF file"), true, QStringLiteral("Open")},
        {plain, QStringLiteral("Tip line"), true, QStringLiteral("Tip line\nsecond line")},
        {0, QString(), true, QString()},
        {47999, QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(main->GetMessageString(c.id), c.status);
        QString tip = QStringLiteral("unset");
        EXPECT_EQ(main->GetToolTipText(c.id, &tip), c.hasTip);
        if (c.hasTip) {
            EXPECT_EQ(tip, c.tip);
        }
    }
    // A toolbar's show-or-hide command.
    CPE_ToolsUIMgr* set = main->GetToolBarSet();
    ASSERT_GT(set->GetCount(), 0);
    CPE_ToolBarImpl* bar = set->GetToolBar(0);
    ASSERT_EQ(set->FindToolbarById(45051), bar);
    EXPECT_EQ(main->GetMessageString(45051), QStringLiteral("Show or hide ") + bar->GetTitle());

    // Hovering the button shows its status text; its tooltip is the text after the line feed.
    QToolBar* window = second->ToolBar()->GetToolBarWnd();
    ASSERT_NE(window, nullptr);
    auto* button = qobject_cast<QToolButton*>(window->widgetForAction(second->BarButton()));
    ASSERT_NE(button, nullptr);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(main->statusBar()->currentMessage(), QStringLiteral("Tip line"));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Tip line\nsecond line"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label")) {
            EXPECT_EQ(top->maximumWidth(), 300);
        }
    QToolTip::hideText();

    // A menu entry under the pointer shows its status text too.
    QMenu* file = main->menuBar()->findChild<QMenu*>(QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    QAction* open = nullptr;
    for (QAction* action : file->actions())
        if (action->data().toInt() == 57601)
            open = action;
    ASSERT_NE(open, nullptr);
    file->popup(QPoint(0, 0));
    file->setActiveAction(open);
    EXPECT_EQ(main->statusBar()->currentMessage(), QStringLiteral("Click to open a PDF file"));
    file->close();
}

TEST(ProgramFrameRouting, ModuleUpdateCallbacksAndHandlersComeFirst)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* main = program.MainFrame();
    CPE_ToolBarImpl* probe = makeModuleBar(program);
    ASSERT_NE(probe, nullptr);
    CPE_ToolBarBtnImpl* button = firstModuleButton(main, nullptr, probe);
    ASSERT_NE(button, nullptr);
    static int enabledAnswer = 0;
    // The update list holds the buttons of toolbars loaded from a module's resource.
    button->m_loadedFromResource = 1;
    button->SetEnabledCallback([](void*) -> BOOL { return enabledAnswer; });
    for (int answer : {0, 1}) {
        enabledAnswer = answer;
        PDE_CmdUI ui;
        ASSERT_TRUE(main->UpdateCommandUI(button->GetCommandId(), ui));
        EXPECT_EQ(ui.enabled, answer != 0);
        main->RunIdleUpdate();
        EXPECT_EQ(button->BarButton()->isEnabled(), answer != 0);
    }
    button->SetEnabledCallback(nullptr);
    EXPECT_EQ(main->GetCommandName(button->GetCommandId()), button->GetName());
    EXPECT_TRUE(main->GetCommandName(47999).isEmpty());
}

TEST(ProgramDisplayModes, ThePreferencesShapeFullScreenAndReadMode)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* main = program.MainFrame();
    CPE_Preferences& prefs = thePreferences();
    struct Case {
        int showExitButton;
        int keepTabs;
    };
    for (const Case& c : {Case {1, 0}, Case {0, 0}, Case {1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.showExitButton << c.keepTabs);
        prefs.fullScreenShowExitBtn = c.showExitButton;
        prefs.fullScreenDisplayTabBar = c.keepTabs;
        command(program, kCmdFullScreen);
        ASSERT_TRUE(main->IsFullScreen());
        EXPECT_EQ(main->TabStrip()->isHidden(), !c.keepTabs);
        EXPECT_TRUE(main->ToolReBar()->isHidden());
        EXPECT_EQ(main->FullScreenBar() != nullptr, c.showExitButton != 0);
        if (main->FullScreenBar()) {
            EXPECT_EQ(main->FullScreenBar()->geometry(),
                qx::ui::FullScreenBarRect(main->screen()->geometry(), c.keepTabs));
        }
        command(program, kCmdFullScreen);
        EXPECT_FALSE(main->IsFullScreen());
        EXPECT_EQ(main->FullScreenBar(), nullptr);
        EXPECT_FALSE(main->TabStrip()->isHidden());
        EXPECT_FALSE(main->ToolReBar()->isHidden());
    }
    prefs.fullScreenShowExitBtn = 1;
    prefs.fullScreenDisplayTabBar = 0;

    // On a 1920 x 1080 screen the bar spans x 1795 to 1835; kept tabs move it 28 pixels lower.
    EXPECT_EQ(qx::ui::FullScreenBarRect(QRect(0, 0, 1920, 1080), false), QRect(1795, 10, 40, 40));
    EXPECT_EQ(qx::ui::FullScreenBarRect(QRect(0, 0, 1920, 1080), true), QRect(1795, 38, 40, 40));

    // Full screen over read mode comes back to read mode.
    command(program, kCmdReadMode);
    command(program, kCmdFullScreen);
    command(program, kCmdFullScreen);
    EXPECT_TRUE(main->IsReadMode());
    EXPECT_EQ(program.ActiveFrame()->DisplayState(), 2);
    EXPECT_TRUE(main->ToolPane()->isHidden());
    EXPECT_TRUE(main->TabStrip()->isHidden());
    main->RestoreToolbars();
    EXPECT_FALSE(main->TabStrip()->isHidden());
}

TEST(ProgramDisplayModes, HiddenToolbarsStayHiddenWhenAModeEnds)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* main = program.MainFrame();
    CPE_ToolsUIMgr* set = main->GetToolBarSet();
    ASSERT_NE(makeModuleBar(program), nullptr);
    ASSERT_TRUE(set->AnyToolbarVisible());
    main->HideAllToolbars();
    EXPECT_TRUE(main->AreToolbarsKeptHidden());
    EXPECT_FALSE(set->AnyToolbarVisible());
    for (int mode : {kCmdFullScreen, kCmdReadMode}) {
        SCOPED_TRACE(mode);
        command(program, mode);
        command(program, mode);
        EXPECT_FALSE(main->IsFullScreen());
        EXPECT_FALSE(main->IsReadMode());
        EXPECT_FALSE(set->AnyToolbarVisible());
    }
}

TEST(ProgramDisplayModes, DocumentsOpenInThePreferredMode)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* main = program.MainFrame();
    CPE_Preferences& prefs = thePreferences();
    prefs.openMode = 1;
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("first.pdf"))));
    EXPECT_TRUE(main->IsReadMode());
    EXPECT_EQ(program.ActiveFrame()->DisplayState(), 2);
    // Already in read mode: a second document changes nothing.
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("second.pdf"))));
    EXPECT_TRUE(main->IsReadMode());
    EXPECT_FALSE(main->IsFullScreen());
    main->RestoreToolbars();

    prefs.openMode = 2;
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("third.pdf"))));
    EXPECT_TRUE(main->IsFullScreen());
    EXPECT_TRUE(program.ActiveView()->IsFullScreen());
    command(program, kCmdFullScreen);
    EXPECT_FALSE(main->IsFullScreen());
    prefs.openMode = 0;
}

}  // namespace

namespace {

// A tool that says whether it tracks the mouse.
class TrackingTool : public IPDE_Tool {
public:
    QByteArray GetName() override { return QByteArrayLiteral("Probe Tracking"); }
    BOOL IsTracking() override { return tracking; }
    BOOL tracking = 0;
};

TEST(ProgramFrameEvents, ATrackingToolKeepsKeysAndPressesFromTheFrame)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* main = program.MainFrame();
    static TrackingTool tool;
    ASSERT_TRUE(program.Host()->RegisterTool(&tool));
    program.Host()->SetCurrentTool(&tool, 0, 0);
    QWidget* page = program.PageWindow();
    QWidget* pane = main->ToolPane();
    QMenu popup(main);
    popup.addAction(QStringLiteral("Entry"));

    struct Case {
        const char* what;
        bool popupOpen;
        bool tracking;
        QWidget* target;
        QEvent::Type type;
        Qt::MouseButton button;
        bool swallowed;
    };
    const Case cases[] = {
        {"left press outside", true, true, pane, QEvent::MouseButtonPress, Qt::LeftButton, true},
        {"right press outside", true, true, pane, QEvent::MouseButtonPress, Qt::RightButton, true},
        {"right release outside", true, true, pane, QEvent::MouseButtonRelease, Qt::RightButton,
            true},
        {"left release outside", true, true, pane, QEvent::MouseButtonRelease, Qt::LeftButton,
            false},
        {"press in the view", true, true, page, QEvent::MouseButtonPress, Qt::LeftButton, false},
        {"not tracking", true, false, pane, QEvent::MouseButtonPress, Qt::LeftButton, false},
        {"no pop-up", false, true, pane, QEvent::MouseButtonPress, Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tool.tracking = c.tracking;
        if (c.popupOpen)
            popup.popup(QPoint(0, 0));
        QMouseEvent mouse(c.type, QPointF(3, 3), c.target->mapToGlobal(QPointF(3, 3)), c.button,
            c.type == QEvent::MouseButtonPress ? Qt::MouseButtons(c.button) : Qt::NoButton,
            Qt::NoModifier);
        EXPECT_EQ(main->PreTranslateEvent(c.target, &mouse), c.swallowed);
        popup.close();
    }

    // While the tool tracks, the frame leaves F11 and Escape to their receiver.
    auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        const bool taken = main->PreTranslateEvent(page, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        main->PreTranslateEvent(page, &up);
        ProgramFixture::ProcessEvents();
        return taken;
    };
    tool.tracking = 1;
    EXPECT_FALSE(press(Qt::Key_F11));
    EXPECT_FALSE(main->IsFullScreen());
    EXPECT_FALSE(press(Qt::Key_Escape));
    EXPECT_EQ(program.Host()->GetCurrentTool(), &tool);
    tool.tracking = 0;
    EXPECT_TRUE(press(Qt::Key_F11));
    EXPECT_TRUE(main->IsFullScreen());
    program.Host()->SetCurrentTool(&tool, 0, 0);
    EXPECT_TRUE(press(Qt::Key_Escape));  // leaves full screen only
    EXPECT_FALSE(main->IsFullScreen());
    EXPECT_EQ(program.Host()->GetCurrentTool(), &tool);
    EXPECT_FALSE(press(Qt::Key_Escape));
    ASSERT_NE(program.Host()->GetCurrentTool(), nullptr);
    EXPECT_EQ(program.Host()->GetCurrentTool()->GetName(), QByteArrayLiteral("Hand"));
}

}  // namespace
