// The hand tool over a page window, and the pointer handlers that decide what lies under the
// pointer.
#include "view/hand_tool.h"

#include "view/page_wnd.h"
#include "view/view.h"
#include "view_input_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qx::view;
using namespace qx::view::test;

// Each test sets the answer through the field, and the hand tool's click behaviour follows it.
class FullScreenFrame : public IPE_ViewFrame {
public:
    BOOL IsFullScreen() override { return fullScreen; }
    BOOL fullScreen = 0;
};

class HandToolTest : public ::testing::Test {
protected:
    // The fixture's members include widgets, so the application must exist before they do.
    static void SetUpTestSuite() { qx::viewer::test::ensureApp(); }
    void SetUp() override
    {
        // The frame is installed by address and is a member of this fixture, so TearDown has to
        // take it out again before the fixture is destroyed.
        qx::view::SetMainFrame(&frame);
        docView.doc = &doc;
        wnd.doc = &doc;
        wnd.docView = &docView;
        // Gives the tool its application, through which GetMousePtHandler later finds the combined
        // handler registered there.
        hand.OnRegister(&app);
    }
    void TearDown() override { qx::view::SetMainFrame(nullptr); }

    // Members are built in this order: the window refers to the log, and the page view to the
    // document view and the window, so each must come after what it uses.
    Log log;
    CPE_AppImpl app;
    FullScreenFrame frame;
    FakeDocument doc;
    FakeDocView docView;
    FakeWnd wnd {log};
    FakePageView page {{0, 0, 800, 600}, &docView, &wnd};
    CPE_HandTool hand;
};

TEST_F(HandToolTest, DraggingMovesThePagesWithThePointer)
{
    EXPECT_EQ(hand.OnLButtonDown(&page, MK_LBUTTON, {100, 100}), 1);
    EXPECT_TRUE(hand.IsDragging());
    EXPECT_TRUE(hand.IsTracking());
    EXPECT_TRUE(wnd.captured);
    EXPECT_EQ(wnd.cursor, kCursorClosedHand);
    EXPECT_EQ(wnd.stopped, (std::vector<int> {kTimerHover}));
    // Two moves show that each is measured from the previous point: 15 and 15 make 30. Measuring
    // both from the press would scroll 15 and then 30, 45 in all.
    hand.OnMouseMove(&page, MK_LBUTTON, {115, 100});
    hand.OnMouseMove(&page, MK_LBUTTON, {130, 95});
    // 30 pixels to the right lowers the horizontal scroll position by 30.
    EXPECT_EQ(docView.scrollX, 70);
    // The pointer went up by 5, so the vertical position grew from 100 to 105.
    EXPECT_EQ(docView.scrollY, 105);
    // The press stopped the hover timer, and moving starts it again.
    EXPECT_EQ(wnd.timers.back(), std::make_pair(kTimerHover, 200));
    EXPECT_EQ(hand.OnLButtonUp(&page, 0, {130, 95}), 1);
    EXPECT_FALSE(hand.IsDragging());
    EXPECT_FALSE(wnd.captured);
    EXPECT_EQ(wnd.cursor, kCursorOpenHand);
    EXPECT_EQ(doc.clearSelections, 0);  // not a click

    // Nothing moves when all pages fit in the window.
    docView.pagesFit = true;
    // The button press is still accepted as a drag here; only the scrolling is held back, so the
    // position stays at 70 from the first drag.
    hand.OnLButtonDown(&page, MK_LBUTTON, {100, 100});
    hand.OnMouseMove(&page, MK_LBUTTON, {130, 100});
    EXPECT_EQ(docView.scrollX, 70);
    hand.OnLButtonUp(&page, 0, {130, 100});
}

TEST_F(HandToolTest, ClicksDeselectAndTurnPagesInFullScreen)
{
    // A press and release at one point count as a click. It clears the selection in both cases,
    // and in full screen it also starts the timer for the next page.
    const struct {
        const char* what;
        BOOL fullScreen;
        int clears;
        std::vector<std::pair<int, int>> timers;
        int dragCursor;
    } cases[] = {
        {"window", 0, 1, {}, kCursorClosedHand},
        {"full screen: next page", 1, 1, {{kTimerHandNext, 0}}, kCursorFullScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.fullScreen = c.fullScreen;
        // The fakes live through the whole loop, so counts and timers of the previous case have to
        // be dropped first.
        doc.clearSelections = 0;
        wnd.timers.clear();
        hand.OnLButtonDown(&page, MK_LBUTTON, {40, 40});
        EXPECT_EQ(wnd.cursor, c.dragCursor);
        hand.OnLButtonUp(&page, 0, {40, 40});
        EXPECT_EQ(doc.clearSelections, c.clears);
        // The page turn is asked for through a timer set to 0, so the release itself does not turn
        // the page.
        EXPECT_EQ(wnd.timers, c.timers);
        // A right click turns back a page in full screen only.
        wnd.timers.clear();
        EXPECT_EQ(hand.OnRButtonDown(&page, MK_RBUTTON, {40, 40}), 1);
        EXPECT_EQ(wnd.timers.empty(), !c.fullScreen);
        // In a window the list is empty, and back() must not be called on it.
        if (c.fullScreen) {
            EXPECT_EQ(wnd.timers.back(), std::make_pair(kTimerHandPrev, 0));
        }
    }
}

TEST_F(HandToolTest, DeclinesWithoutAPageViewAndLetsTheWheelScroll)
{
    // Without a page view each handler returns 0, which leaves the message to others, and the
    // press starts no tracking.
    EXPECT_EQ(hand.OnLButtonDown(nullptr, 0, {1, 1}), 0);
    EXPECT_EQ(hand.OnMouseMove(nullptr, 0, {1, 1}), 0);
    EXPECT_EQ(hand.OnLButtonUp(nullptr, 0, {1, 1}), 0);
    EXPECT_EQ(hand.OnRButtonDown(nullptr, 0, {1, 1}), 0);
    EXPECT_EQ(hand.OnHover(nullptr, {1, 1}), 0);
    EXPECT_FALSE(hand.IsTracking());
    // Returning 0 even over a page is what lets the window do its own scrolling.
    EXPECT_EQ(hand.OnMouseWheel(&page, 0, 120, {1, 1}), 0);
    EXPECT_EQ(wnd.cursor, kCursorOpenHand);
    EXPECT_EQ(hand.GetName(), "Hand");
    EXPECT_EQ(hand.KeepOnDocumentSwitch(), 1);
    EXPECT_EQ(hand.OnQueryAction(0, 0, 0), 1);
}

TEST_F(HandToolTest, CombinedHandlerAsksAnnotationsTextLinksThenGuides)
{
    // The combined handler holds no pointers to the others; it reaches them through the
    // application. The annotation handler is registered last below and still asked first, so the
    // order of registration does not set the order of asking.
    CPE_LinkAndAnnotMousePtHandler combined(&app);
    CPE_TextLinkMousePtHandler textLinks;
    CPE_GuidesLinkMousePtHandler guides;
    LoggingPointerHandler annots(log);
    annots.name = "Annotation";
    app.RegisterMousePtHandler(&combined);
    app.RegisterMousePtHandler(&textLinks);
    app.RegisterMousePtHandler(&guides);
    EXPECT_EQ(hand.GetMousePtHandler(), &combined);

    // Without an annotation handler: a text link, else the page view itself (guides).
    int link = 0;
    wnd.textLink = &link;
    // The object found by HitTest is passed back with each message and decides who gets it: the
    // link goes to the text-link handler, the page view itself to the guides.
    EXPECT_EQ(combined.HitTest(&page, {5, 5}), &link);
    EXPECT_EQ(combined.OnLButtonDown(&page, &link, 0, {5, 5}), 1);
    EXPECT_EQ(wnd.cursor, kCursorLink);
    EXPECT_EQ(combined.OnLButtonUp(&page, &link, 0, {5, 5}), 1);
    // The link runs once, on the release; the press adds nothing to the log.
    EXPECT_EQ(log, (Log {"run link"}));
    wnd.textLink = nullptr;
    EXPECT_EQ(combined.HitTest(&page, {5, 5}), &page);

    // Guides: a press near a guide starts its drag; moves move it; the release drops it.
    log.clear();
    // With no guide near, the answer is 0 and the move stays free for the tool.
    EXPECT_EQ(combined.OnMouseMove(&page, &page, 0, {5, 5}), 0);
    wnd.guideNear = true;
    EXPECT_EQ(combined.OnMouseMove(&page, &page, 0, {5, 5}), 1);
    EXPECT_EQ(wnd.cursor, kCursorGuide);
    EXPECT_EQ(combined.OnLButtonDown(&page, &page, 0, {5, 5}), 1);
    // Set by hand because the handlers are called directly, without the window's input code. The
    // release is expected to end the capture.
    wnd.captured = true;
    EXPECT_EQ(combined.OnMouseMove(&page, &page, 0, {5, 9}), 1);
    EXPECT_EQ(combined.OnLButtonUp(&page, &page, 0, {5, 9}), 1);
    EXPECT_FALSE(wnd.captured);
    EXPECT_EQ(log, (Log {"move guide", "drop guide"}));
    // The drag ended with the first release, so a second one finds nothing to drop and is
    // declined.
    EXPECT_EQ(combined.OnLButtonUp(&page, &page, 0, {5, 9}), 0);

    // An annotation handler comes first and gets the messages for its objects.
    app.RegisterMousePtHandler(&annots);
    int annot = 0;
    annots.object = &annot;
    annots.answer = 1;
    log.clear();
    EXPECT_EQ(combined.HitTest(&page, {5, 5}), &annot);
    EXPECT_EQ(combined.OnLButtonDown(&page, &annot, 0, {5, 5}), 1);
    combined.OnMouseEnter(&page, &annot);
    EXPECT_EQ(log, (Log {"pointer Annotation", "enter"}));
    app.UnregisterMousePtHandler(&annots);
    // Its objects without the handler: nobody answers.
    EXPECT_EQ(combined.OnLButtonDown(&page, &annot, 0, {5, 5}), 0);

    // The handlers are locals while the application belongs to the fixture and outlives them, so
    // none may stay registered when the test ends.
    app.UnregisterMousePtHandler(&guides);
    app.UnregisterMousePtHandler(&textLinks);
    app.UnregisterMousePtHandler(&combined);
}

}  // namespace

TEST_F(HandToolTest, HostMakesTheViewsHandToolAndPointerHandlers)
{
    // The factory has to be in place before the built-in tools are registered, since that call
    // makes them.
    app.SetBuiltinToolFactory(ViewToolFactory());
    app.RegisterBuiltinTools();
    // This tool is made by the host and is separate from the fixture's own hand member.
    auto* hostHand = dynamic_cast<CPE_HandTool*>(app.GetToolByName("Hand"));
    ASSERT_NE(hostHand, nullptr);
    EXPECT_EQ(app.GetCurrentTool(), hostHand);
    EXPECT_NE(dynamic_cast<CPE_TextLinkMousePtHandler*>(app.GetMousePtHandlerByName("TextLink")),
        nullptr);
    EXPECT_NE(
        dynamic_cast<CPE_GuidesLinkMousePtHandler*>(app.GetMousePtHandlerByName("GuidesLine")),
        nullptr);
    EXPECT_EQ(hostHand->GetMousePtHandler(),
        app.GetMousePtHandlerByName("Annotation&TextLink&GuidesLine"));
    EXPECT_NE(
        dynamic_cast<CPE_LinkAndAnnotMousePtHandler*>(hostHand->GetMousePtHandler()), nullptr);

    // The window's chain reaches them: a guide under the pointer shows the guide cursor, and
    // away from guides a press drags the pages.
    wnd.app = &app;
    wnd.pages = {&page};
    CPE_PageWndInput input(&wnd);
    wnd.guideNear = true;
    input.OnMouseMove(0, {50, 50});
    EXPECT_EQ(wnd.cursor, kCursorGuide);
    // With no guide near, the pointer handlers decline the press, so it travels on to the hand
    // tool.
    wnd.guideNear = false;
    input.OnLButtonDown(MK_LBUTTON, {100, 100});
    // The window's held buttons are kept apart from the flags passed in, so both have to be
    // updated for the move to look like a drag.
    wnd.buttons = MK_LBUTTON;
    input.OnMouseMove(MK_LBUTTON, {130, 100});
    EXPECT_TRUE(hostHand->IsDragging());
    // 30 pixels to the right again take the position from 100 to 70.
    EXPECT_EQ(docView.scrollX, 70);
    wnd.buttons = 0;
    input.OnLButtonUp(0, {130, 100});
    EXPECT_FALSE(hostHand->IsDragging());
}
