/*
 * Drives the real Qt widgets behind module toolbars: the bar window, the split button with its
 * arrow, and the floating frame. An arrow press either opens the menu attached to the module
 * button or goes through the split button's notification, which tries the bar's handler before the
 * button's own drop-down callback. The tests send mouse events or call the notification directly
 * and record what arrives in a probe passed as the button's user data. Events are delivered
 * synchronously, so results can be read straight after the call.
 */
#include "ui_test_env.h"

#include "ui/mini_frame.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_wnd.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace qx::ui::test {
namespace {

// What a module's drop-down callback saw; the first call clicks the arrow again, as a click
// that arrives while the callback pumps events would.
struct DropDownProbe {
    CPE_TBMenuBtn* button = nullptr;
    int calls = 0;
    bool clickAgain = false;
    // Starts at -1, which is neither answer of OnClick, so a later 0 proves that the nested click
    // ran and was turned away.
    BOOL nestedResult = -1;
    QRect rect;
};

int probeDropDown(void* data, int left, int top, int right, int bottom)
{
    auto* probe = static_cast<DropDownProbe*>(data);
    ++probe->calls;
    // The callback gets exclusive right and bottom edges, while QRect built from two points
    // includes its bottom right one. Left 10 and right 34 become the columns 10 to 33, a width of
    // 24.
    probe->rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Only the first call clicks again, so a missing guard shows up as a count of 2 instead of
    // endless recursion.
    if (probe->clickAgain && probe->calls == 1)
        probe->nestedResult = probe->button->OnClick(probe->button->parentWidget(), 0);
    return 1;
}

// Aims at the centre of the arrow part, because a press on the image part runs the command
// instead. The event goes straight to the button and is handled before the function returns.
void pressArrow(CPE_TBMenuBtn* button)
{
    const QPointF at = button->ArrowRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
}

class ToolbarWindowTest : public UiFixture {
protected:
    CPE_ToolBarImpl* bar(const char* name, CReader_ToolbarHandler* handler = nullptr)
    {
        return static_cast<CPE_ToolBarImpl*>(
            mgr->CreateToolBarWithHandler(name, "Title", frame.get(), handler, 1));
    }
    CPE_ToolBarBtnImpl* add(CPE_ToolBarImpl* toolbar, const char* name, PDE_DropDownProc dropDown)
    {
        PDE_ToolbarButtonInfo info;
        info.name = name;
        info.label = QString::fromLatin1(name);
        info.largeBitmap = &large;
        info.onDropDown = dropDown;
        return static_cast<CPE_ToolBarBtnImpl*>(toolbar->AddButton(info, -1));
    }
    // The dynamic cast gives null when the bar holds another kind of widget for the action, so
    // asserting the result also checks that the button became a split button.
    static CPE_TBMenuBtn* splitOf(CPE_ToolBarImpl* toolbar, CPE_ToolBarBtnImpl* button)
    {
        return dynamic_cast<CPE_TBMenuBtn*>(
            toolbar->GetToolBarWnd()->widgetForAction(button->BarButton()));
    }
    // The lambda runs at once as the member's initializer and fills the pixels before first use.
    QImage large = [] {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return image;
    }();
};

TEST_F(ToolbarWindowTest, ModuleToolbarsGetTheProgramsBarWindow)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    add(toolbar, "Plain", nullptr);
    EXPECT_NE(dynamic_cast<CPE_ToolBar*>(toolbar->GetToolBarWnd()), nullptr);
}

TEST_F(ToolbarWindowTest, ArrowWithoutMenuCallsTheDropDownWithTheScreenRectangle)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    CPE_ToolBarBtnImpl* button = add(toolbar, "Stamp", &probeDropDown);
    DropDownProbe probe;
    // The callback receives this pointer as its first argument. No release function is given
    // because the probe lives on the stack.
    button->SetUserData(&probe, nullptr);
    frame->show();
    CPE_TBMenuBtn* split = splitOf(toolbar, button);
    ASSERT_NE(split, nullptr);
    probe.button = split;
    EXPECT_EQ(split->CommandId(), button->GetCommandId());

    pressArrow(split);
    QRect expected;
    button->GetScreenRect(&expected);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.rect, expected);
    // Without this check, two empty rectangles would count as a match.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_FALSE(split->IsBusy());
    EXPECT_FALSE(split->IsDropDownPressed());
    // The image part runs the command, not the drop-down.
    split->click();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(frame->commands, std::vector<int>({button->GetCommandId()}));
}

// The outer click calls the probe, which clicks the same button again while it is still busy. The
// inner call answers 0 without reaching the callback, and the outer one still answers 1. The busy
// state must end with the outer call, or the later click would be dropped too.
TEST_F(ToolbarWindowTest, SecondClickWhileTheFirstIsHandledIsIgnored)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    CPE_ToolBarBtnImpl* button = add(toolbar, "Stamp", &probeDropDown);
    DropDownProbe probe;
    probe.clickAgain = true;
    button->SetUserData(&probe, nullptr);
    probe.button = splitOf(toolbar, button);
    ASSERT_NE(probe.button, nullptr);

    EXPECT_EQ(probe.button->OnClick(toolbar->GetToolBarWnd(), 0), 1);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.nestedResult, 0);
    // Once handled, the next click is taken again.
    probe.clickAgain = false;
    EXPECT_EQ(probe.button->OnClick(toolbar->GetToolBarWnd(), 0), 1);
    EXPECT_EQ(probe.calls, 2);
}

// The handler gets the source id of the button and the rectangle, and being asked is enough to
// settle the matter. Its answer of 0 neither changes the result of 1 nor lets the callback run.
TEST_F(ToolbarWindowTest, DropDownNotificationGoesToTheHandlerFirst)
{
    struct Handler : CReader_ToolbarHandler {
        BOOL OnButtonDropDown(int id, const QRect& r) override
        {
            source = id;
            rect = r;
            return 0;
        }
        int source = 0;
        QRect rect;
    } handler;
    CPE_ToolBarImpl* toolbar = bar("Tools", &handler);
    CPE_ToolBarBtnImpl* button = add(toolbar, "Stamp", &probeDropDown);
    DropDownProbe probe;
    button->SetUserData(&probe, nullptr);
    CPE_ToolBarImpl* other = bar("Other");
    CPE_TBMenuBtn* split = splitOf(toolbar, button);
    ASSERT_NE(split, nullptr);

    struct Case {
        QToolBar* window;
        int command;
        BOOL result;
        int handlerSource;
    };
    const Case cases[] = {
        {toolbar->GetToolBarWnd(), button->GetCommandId(), 1, button->SourceCommandId()},
        // Another bar that does not carry the button: 1, nobody called.
        {other->GetToolBarWnd(), button->GetCommandId(), 1, 0},
        // No module button with the command: 0.
        {toolbar->GetToolBarWnd(), 12345, 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a row in which nobody is called cannot pass with the id left by
        // the one before.
        handler.source = 0;
        // A free-standing button that knows only a command id. The notification looks up the
        // module button through the manager, so the manager must be set, and an id without a
        // button can be tried as well.
        CPE_TBMenuBtn probeButton(c.command, -1, nullptr, QString(), 0);
        probeButton.SetUIMgr(mgr.get());
        EXPECT_EQ(probeButton.NotifyDropDown(c.window), c.result) << c.command;
        EXPECT_EQ(handler.source, c.handlerSource);
    }
    // The handler takes it even when it answers 0; the callback is not called.
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(ToolbarWindowTest, ModuleMenuOpensAsPopupFromTheArrow)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    CPE_ToolBarBtnImpl* button = add(toolbar, "Open", nullptr);
    QMenu menu;
    menu.addAction(QStringLiteral("Recent"));
    button->SetDropDownMenu(&menu);
    frame->show();
    CPE_TBMenuBtn* split = splitOf(toolbar, button);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->ModuleMenu(), &menu);
    EXPECT_EQ(split->text(), QStringLiteral("Open"));
    pressArrow(split);
    // The menu is opened without blocking, otherwise the press would not have returned while it is
    // still visible.
    EXPECT_TRUE(menu.isVisible());
    menu.close();
}

TEST_F(ToolbarWindowTest, RightClickOnTheBarShowsNoMenuOfItsOwn)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    add(toolbar, "Plain", nullptr);
    ASSERT_NE(toolbar->GetToolBarWnd(), nullptr);
    // Nothing may reach the frame either: it would open its own menu.
    frame->setContextMenuPolicy(Qt::NoContextMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2));
    // Qt events start out accepted, so the flag is cleared first; being set afterwards then means
    // that the bar took the event.
    event.ignore();
    QApplication::sendEvent(toolbar->GetToolBarWnd(), &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ToolbarWindowTest, FloatedBarLivesInTheProgramsFloatingFrame)
{
    CPE_ToolBarImpl* toolbar = bar("Tools");
    add(toolbar, "Plain", nullptr);
    auto* window = static_cast<CPE_ToolBar*>(toolbar->GetToolBarWnd());
    window->setWindowTitle(QStringLiteral("Tools"));
    frame->show();
    CPE_MiniFrame* mini = window->FloatInMiniFrame(QPoint(40, 50));
    ASSERT_NE(mini, nullptr);
    // Floating makes the frame the Qt parent of the bar. Since a parent deletes its children, the
    // bar has to be handed back before the frame is destroyed.
    EXPECT_EQ(window->parentWidget(), mini);
    EXPECT_EQ(mini->windowTitle(), QStringLiteral("Tools"));
    EXPECT_TRUE(mini->isVisible());
    // The close button hides bar and frame; showing the bar shows its frame again.
    mini->CloseButton()->click();
    EXPECT_FALSE(mini->isVisible());
    EXPECT_FALSE(toolbar->IsVisible());
    toolbar->Show(1, 0);
    EXPECT_TRUE(mini->isVisible());
    // Docked again, the floating frame goes.
    QPointer<CPE_MiniFrame> gone(mini);
    window->DockInFrame();
    // Until it goes, the frame no longer lays out the bar it gave back.
    ASSERT_FALSE(gone.isNull());
    EXPECT_EQ(gone->Content(), nullptr);
    // The frame is deleted later, not inside the docking call. No event loop runs here, so the
    // pending deletion has to be carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->parentWidget(), frame.get());
    EXPECT_TRUE(gone.isNull());
}

}  // namespace
}  // namespace qx::ui::test
