// The input chain of the page window: order of the receivers, capture, the page-size tip, the
// wheel, navigation keys and the space-bar hand tool.
#include "view/page_wnd_input.h"

#include "view_input_fixture.h"
#include "viewer/platform_handler.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace qx::view;
using namespace qx::view::test;

class PageWndInputTest : public ::testing::Test {
protected:
    // The fixture's members include widgets, so the application must exist before they do.
    static void SetUpTestSuite() { qx::viewer::test::ensureApp(); }
    void SetUp() override
    {
        // The space-bar state is static and shared by all inputs. It is reset here and again in
        // TearDown, so a key left down in one test cannot reach the next.
        CPE_PageWndInput::ResetSpaceState();
        CPE_PageWndInput::SetClock([this] { return clock; });
        // Supplies the "Hand" tool that the space-bar test looks up by name.
        app.RegisterBuiltinTools();
        app.RegisterDocViewEventHandler(&docViewHandler);
        app.RegisterTool(&tool);
        tool.pointer = &pointer;
        app.SwitchTool(&tool, 1);
        wnd.app = &app;
        wnd.doc = &doc;
        wnd.docView = &docView;
        wnd.pages = {&pageA, &pageB};
        docView.doc = &doc;
        // Drops whatever registering and switching wrote, so each test starts with an empty log.
        log.clear();
    }
    void TearDown() override
    {
        // The clock function captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        CPE_PageWndInput::SetClock({});
        CPE_PageWndInput::ResetSpaceState();
        app.UnregisterDocViewEventHandler(&docViewHandler);
        app.ReleaseBuiltinTools();
    }
    // Sends a key the way Qt does, through HandleEvent. Space carries its text and other keys have
    // none, so they produce no character message here.
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(type, k, mods, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        input.HandleEvent(&e);
    }

    Log log;
    // Milliseconds, moved by the tests themselves, so hold times are exact and need no waiting.
    std::int64_t clock = 0;
    CPE_AppImpl app;
    LoggingDocViewHandler docViewHandler {log};
    LoggingPointerHandler pointer {log};
    LoggingTool tool {log, "Select Text"};
    FakeDocument doc;
    FakeDocView docView;
    FakeWnd wnd {log};
    // The pages are stacked: A covers y 0 to 300 and B 300 to 600, both 400 wide. A point with x
    // of 500 is therefore outside both.
    FakePageView pageA {{0, 0, 400, 300}, &docView, &wnd};
    FakePageView pageB {{0, 300, 400, 600}, &docView, &wnd};
    CPE_PageWndInput input {&wnd};
};

TEST_F(PageWndInputTest, FirstReceiverToAnswerEndsTheChain)
{
    // The usual order is document-view handler, capture handler, pointer handler, tool, and each
    // entry is logged when its receiver is asked. A nonzero answer ends the list there. A tracking
    // tool moves to the front, ahead of even a document-view handler that would answer.
    const struct {
        const char* what;
        BOOL docView;
        bool captureObject, capture;
        bool pointerObject;
        BOOL pointer;
        BOOL tracking;
        QPoint at;
        Log expected;
    } cases[] = {
        {"nobody takes it", 0, true, false, true, 0, 0, {50, 50},
            {"docview", "capture", "pointer", "tool down"}},
        {"document-view handler", 1, true, false, true, 0, 0, {50, 50}, {"docview"}},
        {"capture handler", 0, true, true, true, 0, 0, {50, 50}, {"docview", "capture"}},
        {"pointer handler", 0, true, false, true, 1, 0, {50, 50},
            {"docview", "capture", "pointer"}},
        {"no capture, nothing under the pointer", 0, false, false, false, 0, 0, {50, 50},
            {"docview", "tool down"}},
        {"a tracking tool gets it first", 1, true, true, true, 1, 1, {50, 50}, {"tool down"}},
        {"outside pages: no page view, no tool", 0, true, false, true, 0, 0, {500, 50},
            {"capture"}},
    };
    int object = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        docViewHandler.answer = c.docView;
        // Without a capture object the capture handler is not asked, and without an object under
        // the pointer the pointer handler is passed over.
        doc.capture = c.captureObject ? &object : nullptr;
        wnd.captureAnswer = c.capture;
        pointer.object = c.pointerObject ? &object : nullptr;
        pointer.answer = c.pointer;
        tool.tracking = c.tracking;
        input.OnLButtonDown(MK_LBUTTON, c.at);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(PageWndInputTest, ButtonPressesAndReleases)
{
    // While the automatic-scrolling indicator shows, a click only dismisses it.
    wnd.indicatorShown = true;
    // None of the receivers hears of this press, so dismissing the indicator cannot also start a
    // tool action.
    input.OnLButtonDown(MK_LBUTTON, {50, 50});
    EXPECT_EQ(log, (Log {"dismiss auto scroll"}));
    wnd.indicatorShown = false;

    // The capture lasts while the button is down; the release goes to the page under the press.
    log.clear();
    // The held button has to be set before the press, because the window's button state decides
    // whether the capture lasts.
    wnd.buttons = MK_LBUTTON;
    input.OnLButtonDown(MK_LBUTTON, {50, 50});
    EXPECT_TRUE(wnd.captured);
    EXPECT_EQ(input.GetPressedView(), &pageA);
    wnd.buttons = 0;
    log.clear();
    // The point is outside both pages, yet the handler and the tool still get the release, because
    // it uses the page view remembered from the press.
    input.OnLButtonUp(0, {500, 50});
    EXPECT_FALSE(wnd.captured);
    EXPECT_EQ(log, (Log {"docview", "tool up"}));
    // A tool that keeps the capture gets it back after the release.
    tool.keepsCapture = 1;
    // The tool's wish is looked at after the release has been handled, so a tool can go on
    // receiving moves with no button down.
    input.OnLButtonUp(0, {50, 50});
    EXPECT_TRUE(wnd.captured);
    tool.keepsCapture = 0;

    // Left presses while the right button is held are dropped.
    log.clear();
    wnd.buttons = MK_RBUTTON;
    input.OnLButtonDown(MK_LBUTTON | MK_RBUTTON, {50, 50});
    EXPECT_TRUE(log.empty());
    wnd.buttons = 0;

    // A dynamic XFA document keeps page views it does not know from the tool.
    doc.xfaType = 1;
    log.clear();
    // The document-view handler is still asked for an unknown page view; only the tool is left
    // out. Once the document knows the page, the same press reaches both.
    input.OnLButtonDown(MK_LBUTTON, {50, 50});
    EXPECT_EQ(log, (Log {"docview"}));
    doc.known.insert(&pageA);
    log.clear();
    input.OnLButtonDown(MK_LBUTTON, {50, 50});
    EXPECT_EQ(log, (Log {"docview", "tool down"}));
    // A page view that goes away leaves no reference behind.
    input.ForgetPageView(&pageA);
    EXPECT_EQ(input.GetPressedView(), nullptr);
}

TEST_F(PageWndInputTest, RightReleaseOpensTheContextMenuUnlessTaken)
{
    input.OnRButtonDown(MK_RBUTTON, {50, 50});
    EXPECT_TRUE(wnd.captured);
    EXPECT_EQ(input.GetRightPressedView(), &pageA);
    log.clear();
    input.OnRButtonUp(0, {50, 50});
    // The menu comes last, after both the handler and the tool have declined the release.
    EXPECT_EQ(log, (Log {"docview", "tool rup", "menu"}));
    EXPECT_FALSE(wnd.captured);

    // A right press outside pages keeps the last page view.
    input.OnRButtonDown(MK_RBUTTON, {500, 50});
    EXPECT_EQ(input.GetRightPressedView(), &pageA);

    // "TouchUp Objects" tracking and ignoring the release: no menu and no capture.
    LoggingTool touchUp(log, "TouchUp Objects");
    // Tracking puts the tool first and keeps the document-view handler out, which is why "docview"
    // is missing from the two logs below.
    touchUp.tracking = 1;
    touchUp.keepsCapture = 1;
    app.SwitchTool(&touchUp, 1);
    log.clear();
    input.OnRButtonUp(0, {50, 50});
    EXPECT_EQ(log, (Log {"tool rup"}));
    EXPECT_FALSE(wnd.captured);
    // Another tracking tool that ignores it gets the menu, and keeps its capture.
    touchUp.name = "Other";
    // Only the name has changed, so the name alone decides whether the menu and the kept capture
    // are withheld.
    log.clear();
    input.OnRButtonUp(0, {50, 50});
    EXPECT_EQ(log, (Log {"tool rup", "menu"}));
    EXPECT_TRUE(wnd.captured);
    // The second tool is a local, so it must stop being the current one before it goes out of
    // scope; TearDown still works with the application.
    app.SwitchTool(&tool, 1);
}

TEST_F(PageWndInputTest, MovesUpdateHoverAndThePageSizeTip)
{
    int object = 0;
    pointer.object = &object;
    input.OnMouseMove(0, {50, 50});
    // The pointer handler is first asked for an object and then told of entering it. Neither ends
    // the chain, so the tool sees the move too.
    EXPECT_EQ(log, (Log {"docview", "pointer", "enter", "tool move"}));
    EXPECT_EQ(input.GetHoveredPageView(), &pageA);
    // Another page: the tool is told the pointer left the first one.
    log.clear();
    pointer.object = nullptr;
    input.OnMouseMove(0, {50, 350});
    // The tool's leave comes before the new move starts down the chain, while the pointer
    // handler's leave follows once the object is found to be gone.
    EXPECT_EQ(log, (Log {"tool leave", "docview", "leave", "tool move"}));

    // The bottom-left region (a quarter of each side) shows the tip of the current page.
    input.OnMouseMove(0, {10, 590});
    EXPECT_TRUE(wnd.tipShown);
    // The expected text comes from the same function, so this check holds in any unit; the numbers
    // themselves are tested separately.
    EXPECT_EQ(wnd.tipText, CPE_PageWndInput::FormatPageSize(&app, 612, 792, "%.2f * %.2f %s"));
    EXPECT_EQ(wnd.tipRect, QRect(10, 575, 200, 24));
    input.OnMouseMove(0, {300, 590});
    EXPECT_FALSE(wnd.tipShown);
    // Brings the tip back, so that leaving the window has something to hide.
    input.OnMouseMove(0, {10, 590});
    input.OnMouseLeave();
    EXPECT_FALSE(wnd.tipShown);
    EXPECT_EQ(input.GetHoveredPageView(), nullptr);

    // A tracking tool gets the page view of the press when the pointer is outside pages.
    input.OnLButtonDown(MK_LBUTTON, {50, 50});
    // Tracking is switched on after the press, so the press goes down the normal chain and page A
    // is remembered for the move outside.
    tool.tracking = 1;
    log.clear();
    input.OnMouseMove(MK_LBUTTON, {600, 50});
    EXPECT_EQ(log, (Log {"tool move"}));
    EXPECT_EQ(tool.lastMoveView, &pageA);
}

TEST_F(PageWndInputTest, PageSizeTextInTheUnitOfThePreference)
{
    // Without an application the size stays in points and the unit is empty, which leaves the
    // format's space at the end of the text.
    EXPECT_EQ(
        CPE_PageWndInput::FormatPageSize(nullptr, 612, 792, "%.2f * %.2f %s"), "612.00 * 792.00 ");
    // The inch values, 612/72 = 8.5 and 792/72 = 11, are checked only when the preference gives
    // this unit type.
    if (app.GetUnitType() == 1) {
        EXPECT_TRUE(CPE_PageWndInput::FormatPageSize(&app, 612, 792, "%.2f X %.2f %s")
                        .startsWith("8.50 X 11.00"));
    }
}

TEST_F(PageWndInputTest, WheelScrollsZoomsOrGoesToTheChain)
{
    // One notch is a delta of 120. At 3 lines it scrolls 60, or 20 a line; -1 lines scrolls 600
    // instead. Zooming replaces the scrolling and comes only after the handler and the tool
    // declined. Outside pages the chain is skipped but the window still scrolls.
    const struct {
        const char* what;
        int lines;
        short delta;
        Qt::KeyboardModifiers mods;
        QPoint at;
        std::vector<int> wheel;
        Log log;
    } cases[] = {
        {"one notch up", 3, 120, Qt::NoModifier, {50, 50}, {60}, {"docview", "tool wheel"}},
        {"one notch down", 3, -120, Qt::NoModifier, {50, 50}, {-60}, {"docview", "tool wheel"}},
        {"by pages", -1, -120, Qt::NoModifier, {50, 50}, {-600}, {"docview", "tool wheel"}},
        {"Ctrl zooms", 3, 120, Qt::ControlModifier, {50, 50}, {},
            {"docview", "tool wheel", "zoom in"}},
        {"outside pages, no tool", 3, 120, Qt::NoModifier, {600, 50}, {60}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        wnd.wheel.clear();
        input.SetWheelLines(c.lines);
        QWheelEvent e(QPointF(c.at), QPointF(c.at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
            c.mods, Qt::NoScrollPhase, false);
        input.HandleEvent(&e);
        EXPECT_EQ(wnd.wheel, c.wheel);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(PageWndInputTest, NavigationKeys)
{
    // Modifiers are read from the window's held keys and not from the event, so each case sets
    // them there. An empty log means the key does nothing with those modifiers.
    const struct {
        const char* what;
        int key;
        std::set<int> held;
        Log log;
    } cases[] = {
        {"Ctrl+Home posts First Page", Qt::Key_Home, {Qt::Key_Control}, {"post 3252"}},
        {"Ctrl+End posts Last Page", Qt::Key_End, {Qt::Key_Control}, {"post 3255"}},
        {"plain Home", Qt::Key_Home, {}, {}},
        {"Shift+Right", Qt::Key_Right, {Qt::Key_Shift}, {"scroll 20 0"}},
        {"plain Right", Qt::Key_Right, {}, {}},
        {"Shift+Ctrl+Left", Qt::Key_Left, {Qt::Key_Shift, Qt::Key_Control}, {}},
        {"Down", Qt::Key_Down, {}, {"scroll 0 20"}},
        {"Page Down", Qt::Key_PageDown, {}, {"page down"}},
        {"Ctrl+Page Up", Qt::Key_PageUp, {Qt::Key_Control}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wnd.keys = c.held;
        log.clear();
        // Calls the navigation step alone, so no receiver of the chain appears in these logs;
        // OnKeyDown below runs the chain first.
        input.HandleKeyDown(c.key, 0);
        EXPECT_EQ(log, c.log);
    }
    // The chain comes first: document-view handlers, the selection handler, then the tool.
    wnd.keys.clear();
    int focused = 0;
    // With a selected object in the document, the selection handler joins the chain.
    doc.selection = &focused;
    log.clear();
    input.OnKeyDown(Qt::Key_Down, 0);
    EXPECT_EQ(log, (Log {"docview", "selection", "tool key", "scroll 0 20"}));
    wnd.selectionAnswer = true;
    log.clear();
    input.OnKeyDown(Qt::Key_Down, 0);
    // The selection handler took the key, so neither the tool nor the scrolling sees it.
    EXPECT_EQ(log, (Log {"docview", "selection"}));
}

TEST_F(PageWndInputTest, SpaceTapPagesDownAndHoldShowsTheHandTool)
{
    IPDE_Tool* hand = app.GetToolByName("Hand");
    // The limit is 600 ms: 599 still counts as a tap and turns a page, 600 is a hold and turns
    // none.
    const struct {
        const char* what;
        std::int64_t heldMs;
        std::set<int> held;
        Log log;
    } cases[] = {
        {"tap", 599, {}, {"page down"}},
        {"Shift tap", 100, {Qt::Key_Shift}, {"page up"}},
        {"hold", 600, {}, {}},
        {"long hold", 5000, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wnd.keys = c.held;
        clock = 1000;
        key(QEvent::KeyPress, Qt::Key_Space);
        EXPECT_EQ(app.GetCurrentTool(), hand);
        EXPECT_TRUE(input.IsSpaceHeld());
        clock += c.heldMs / 2;
        // A repeat must not restart the timing. In the 600 ms case it comes at 1300, and counting
        // from there would leave 300 ms and turn a hold into a tap.
        key(QEvent::KeyPress, Qt::Key_Space);  // auto-repeat while held
        clock = 1000 + c.heldMs;
        log.clear();
        key(QEvent::KeyRelease, Qt::Key_Space);
        // Keeps only entries that begin with "page", since the release can log other things, such
        // as the switch back to the earlier tool.
        Log pages;
        for (const std::string& entry : log) {
            if (entry.rfind("page", 0) == 0)
                pages.push_back(entry);
        }
        EXPECT_EQ(pages, c.log);
        // Tap or hold, the release brings back the tool that was current before the press and
        // forgets it as the space-bar tool.
        EXPECT_EQ(app.GetCurrentTool(), &tool);
        EXPECT_FALSE(input.IsSpaceHeld());
        EXPECT_EQ(CPE_PageWndInput::SpaceTool(), nullptr);
    }
    // With the hand tool current already, a tap pages down and nothing else changes.
    app.SwitchTool(hand, 1);
    wnd.keys.clear();
    clock = 0;
    key(QEvent::KeyPress, Qt::Key_Space);
    clock = 10;
    log.clear();
    key(QEvent::KeyRelease, Qt::Key_Space);
    // The whole log is compared here, without the filter used above.
    EXPECT_EQ(log, (Log {"page down"}));
    EXPECT_EQ(app.GetCurrentTool(), hand);
}

TEST_F(PageWndInputTest, EventsFromQtReachTheEntryPoints)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    input.HandleEvent(&press);
    EXPECT_EQ(log, (Log {"docview", "tool down"}));
    log.clear();
    // Qt reports the buttons still held after the event, so a release of the only button carries
    // none. It lies over page B and follows a press over page A.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 350), QPointF(50, 350),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    input.HandleEvent(&release);
    EXPECT_EQ(log, (Log {"docview", "tool up"}));
    log.clear();
    // One Qt key press that carries text is delivered as two messages, the key and then the
    // character.
    QKeyEvent ch(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    input.HandleEvent(&ch);
    EXPECT_EQ(log, (Log {"docview", "tool key", "tool char"}));
}

}  // namespace

namespace {

TEST_F(PageWndInputTest, InsertPressesFlipTheToggleThePlatformHandlerReports)
{
    CPDE_SystemHandler handler(&app);
    // The starting value is read and not assumed, because the toggle may have been flipped before
    // this test.
    const BOOL before = handler.IsInsertKeyToggled();
    // The key goes to the window's input and not to the handler, so the two must share the toggle
    // for the change to show.
    key(QEvent::KeyPress, Qt::Key_Insert);
    EXPECT_EQ(handler.IsInsertKeyToggled(), !before);
    EXPECT_EQ(handler.IsInsertKeyOn(), !before);
    // A second press restores the first state, which also leaves the toggle as this test found it.
    key(QEvent::KeyPress, Qt::Key_Insert);
    EXPECT_EQ(handler.IsInsertKeyToggled(), before);
    key(QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(handler.IsInsertKeyToggled(), before);
}

}  // namespace
