// Module toolbars, split buttons, the menu bar and the page window's message strip in the
// running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "platform/doc_message_ctrl.h"
#include "shell/main_frame.h"
#include "ui/adv_wnd.h"
#include "ui/menu_bar.h"
#include "ui/mini_frame.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_wnd.h"
#include "ui/ui_manager_impl.h"
#include "view/page_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

using qx::test::ProgramFixture;

struct ModuleButton {
    int executed = 0;
    int dropDowns = 0;
    QRect rect;
};

// The button hands its user data back as an untyped pointer, so the cast is right only while
// SetUserData is given a ModuleButton.
void executeProc(void* data)
{
    ++static_cast<ModuleButton*>(data)->executed;
}

// The callback gets right and bottom as exclusive edges, while QRect built from two points
// includes both corners. With left 10 and right 34 the corner is 33 and the width 24.
int dropDownProc(void* data, int left, int top, int right, int bottom)
{
    auto* module = static_cast<ModuleButton*>(data);
    ++module->dropDowns;
    module->rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return 1;
}

// One button is followed from creation through both of its halves, then its bar is floated, closed
// and docked. The counters in ModuleButton tell which half reached the module.
TEST(ProgramToolbarWindows, SplitButtonOfAModuleToolbarAndItsFloatingFrame)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* main = program.MainFrame();
    auto* mgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    auto* toolbar = static_cast<CPE_ToolBarImpl*>(
        mgr->CreateToolBarWithHandler("ProbeTools", "Probe Tools", main, nullptr, 1));
    ASSERT_NE(toolbar, nullptr);
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    PDE_ToolbarButtonInfo info;
    info.name = "ProbeStamp";
    info.label = QStringLiteral("Stamp");
    // The info holds the address of the local image, which therefore has to exist until AddButton
    // has run.
    info.largeBitmap = &image;
    info.onDropDown = &dropDownProc;
    auto* button = static_cast<CPE_ToolBarBtnImpl*>(toolbar->AddButton(info, -1));
    ASSERT_NE(button, nullptr);
    ModuleButton module;
    button->SetUserData(&module, nullptr);
    button->SetExecuteCallback(&executeProc);
    toolbar->Show(1, 0);
    ProgramFixture::ProcessEvents();

    auto* window = dynamic_cast<CPE_ToolBar*>(toolbar->GetToolBarWnd());
    ASSERT_NE(window, nullptr);
    // The tool bar makes a widget for the button's action, and this lookup finds it. The cast
    // fails with null if the button was not built as a split button.
    auto* split = dynamic_cast<CPE_TBMenuBtn*>(window->widgetForAction(button->BarButton()));
    ASSERT_NE(split, nullptr);

    // The arrow: the module's drop-down with the button's screen rectangle.
    const QPointF arrow = split->ArrowRect().center();
    // A press alone has to open the drop-down, so no release is sent. sendEvent delivers at once,
    // and the counters can be read without processing events.
    QMouseEvent press(QEvent::MouseButtonPress, arrow, split->mapToGlobal(arrow), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(split, &press);
    QRect expected;
    button->GetScreenRect(&expected);
    EXPECT_EQ(module.dropDowns, 1);
    EXPECT_EQ(module.rect, expected);
    EXPECT_EQ(module.executed, 0);
    // The image part: the command goes through the frame to the module's execute callback.
    split->click();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(module.executed, 1);
    EXPECT_EQ(module.dropDowns, 1);

    // Floated, the bar sits in the program's frame with its title and a close button.
    CPE_MiniFrame* mini = window->FloatInMiniFrame(main->geometry().topLeft() + QPoint(40, 120));
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->windowTitle(), QStringLiteral("Probe Tools"));
    EXPECT_TRUE(mini->CloseButton()->isVisible());
    mini->SetDragMode(true);
    EXPECT_LT(mini->windowOpacity(), 1.0);
    mini->SetDragMode(false);
    EXPECT_EQ(mini->windowOpacity(), 1.0);
    // Closing the floating frame hides the bar but keeps it, which is why the same window can be
    // docked again and gets the main frame back as its parent.
    mini->CloseButton()->click();
    EXPECT_FALSE(toolbar->IsVisible());
    window->DockInFrame();
    EXPECT_EQ(window->parentWidget(), main);
}

// Covers the two windows in the frame, the strip over a page, and a menu bar state that must
// survive two restarts, once hidden and once shown.
TEST(ProgramToolbarWindows, MenuBarReturnsWithItsVisibilityAndStripShowsThePageSize)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    auto* bar = dynamic_cast<CPE_MenuBar*>(program.MainFrame()->menuBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(program.MainFrame()->GetMenuBarWnd(), bar);
    ASSERT_NE(program.MainFrame()->GetAdvWnd(), nullptr);
    EXPECT_FALSE(program.MainFrame()->GetAdvWnd()->isVisible());
    // The modules' window at the right end, shown on request.
    IReader_UIMgr* mgr = program.Host()->GetUIMgr();
    EXPECT_EQ(mgr->ShowAdvWnd(1), 1);
    EXPECT_TRUE(program.MainFrame()->GetAdvWnd()->isVisible());
    EXPECT_EQ(mgr->ShowAdvWnd(0), 1);

    // The strip at a page's bottom left.
    CPE_Preview* window = program.PageWindow();
    const QRect client = window->rect();
    // The strip reacts to the pointer, so the mouse goes to a point 5 pixels inside the lower left
    // corner before the strip is looked up.
    program.MoveMouse(QPoint(client.left() + 5, client.bottom() - 5));
    auto* strip = window->findChild<CPE_DocMessageCtrl*>(QStringLiteral("PageSizeTip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->MessageText(), window->PageSizeTipText());
    EXPECT_FALSE(strip->MessageText().isEmpty());

    // The state is changed before Stop so that the next Start can find it stored.
    bar->ShowControlBar(0, 0, 0);
    program.Stop();
    ASSERT_TRUE(program.Start());
    // The restart builds a new main frame, so the bar has to be fetched again. The old pointer
    // belongs to the stopped run.
    bar = dynamic_cast<CPE_MenuBar*>(program.MainFrame()->menuBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsStateRestored());
    EXPECT_TRUE(bar->isHidden());
    // The way back is tested too: a bar that merely stayed hidden after the first restart would
    // pass the checks above but not the last one.
    bar->ShowControlBar(1, 0, 0);
    program.Stop();
    ASSERT_TRUE(program.Start());
    EXPECT_FALSE(program.MainFrame()->menuBar()->isHidden());
}

}  // namespace
