/*
 * Drives caption bars through the UI manager: each test puts bars on a parent widget, adds named
 * buttons and checks what the manager, the bar and its Qt widget then report. A button is set up
 * by name, but its command arrives by id, either straight at the bar or routed by the manager, and
 * ends in a callback that gets a user data pointer. Calls serves as that data, so its counts show
 * which callback ran. Bars of one manager share a single range of ids, so each test destroys its
 * bars through the manager.
 */
#include "ui/caption_bar.h"
#include "ui/ui_manager_services.h"

#include "ui_test_env.h"

#include <QToolButton>

#include <functional>

using namespace qx::ui::test;

namespace {

// A document frame that records the messages posted to it.
class DocFrameWindow : public qx::platform::MessageWindowOf<QWidget>, public IReader_DocFrame {
public:
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override
    {
        messages.push_back({msg, w, l});
        return 0;
    }
    struct Message {
        qx::platform::MessageId msg;
        qx::platform::WParam w;
        qx::platform::LParam l;
    };
    std::vector<Message> messages;
};

struct Calls {
    int clicks = 0;
    int dropDowns = 0;
    void* lastData = nullptr;
};

void onClick(void* data)
{
    // Null data would be dereferenced here, so a test must set the button's user data before its
    // command runs.
    auto* calls = static_cast<Calls*>(data);
    ++calls->clicks;
    calls->lastData = data;
}

// The four numbers are ignored and lastData stays untouched; only the run itself is counted.
void onDropDown(void* data, int, int, int, int)
{
    ++static_cast<Calls*>(data)->dropDowns;
}

class CaptionBarTest : public UiFixture {
protected:
    // Without a parent the bar goes on the fixture's frame. The downcast is unchecked, so it holds
    // only as long as the manager really creates a CPE_CaptionBarImpl.
    CPE_CaptionBarImpl* makeBar(QWidget* parent = nullptr)
    {
        return static_cast<CPE_CaptionBarImpl*>(
            mgr->CreateCaptionBar(parent ? parent : frame.get(), 1, 0));
    }
};

}  // namespace

TEST_F(CaptionBarTest, NameAddedTwiceKeepsTheFirstButtonButRaisesTheCounter)
{
    CPE_CaptionBarImpl* bar = makeBar();
    bar->AddButton("Act", "First", nullptr, 0, 0);
    bar->AddButton("Act", "Second", nullptr, 0, 0);
    // Only one bar was made, yet 2 is expected: the value is no count of living bars, and the
    // duplicate add moves it although no button comes of it.
    EXPECT_EQ(mgr->CaptionBarsCreated(), 2);
    ASSERT_EQ(bar->FindButtonIndex("Act"), 0);
    QToolButton* button = bar->Bar()->FindCommandButton(bar->FindButton("Act")->commandId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "First");
    // The next id has no button in the widget, so the duplicate was dropped and not given an id of
    // its own.
    EXPECT_EQ(bar->Bar()->IndexOfCommand(bar->FindButton("Act")->commandId + 1), -1);
    mgr->DestroyCaptionBar(bar);
}

TEST_F(CaptionBarTest, CommandIdsAreReusedOnceTheirBarGoes)
{
    // 100 buttons hold every routed id; the next bar gets no button until the first goes.
    CPE_CaptionBarImpl* full = makeBar();
    for (int i = 0; i < 100; ++i)
        full->AddButton(QByteArray::number(i), "b", nullptr, 0, 0);
    EXPECT_EQ(full->FindButton("0")->commandId, 50001);
    EXPECT_EQ(full->FindButton("99")->commandId, 50100);

    CPE_CaptionBarImpl* late = makeBar();
    late->AddButton("Late", "late", nullptr, 0, 0);
    // With the range used up the button is not registered at all, so its name behaves like an
    // unknown one.
    EXPECT_EQ(late->FindButtonIndex("Late"), -1);
    EXPECT_EQ(late->SetButtonCallback("Late", onClick), 0);

    mgr->DestroyCaptionBar(full);
    late->AddButton("Again", "again", nullptr, 0, 0);
    ASSERT_NE(late->FindButton("Again"), nullptr);
    EXPECT_EQ(late->FindButton("Again")->commandId, 50001);
    Calls calls;
    late->SetButtonCallback("Again", onClick);
    late->SetButtonUserData("Again", &calls);
    // The id alone picks the target: the manager must reach the bar that holds 50001 now, not the
    // destroyed one that held it before.
    EXPECT_EQ(mgr->RouteCaptionButtonCommand(50001), 1);
    EXPECT_EQ(calls.clicks, 1);
    EXPECT_EQ(calls.lastData, &calls);
    mgr->DestroyCaptionBar(late);
    EXPECT_TRUE(mgr->CaptionBars().empty());
}

TEST_F(CaptionBarTest, UnknownNamesAnswerTheirDefaults)
{
    CPE_CaptionBarImpl* bar = makeBar();
    bar->AddButton("Known", "k", nullptr, 0, 0);
    const QByteArray n = "Unknown";
    const std::vector<std::pair<const char*, std::function<int()>>> cases = {
        {"FindButtonIndex", [&] { return bar->FindButtonIndex(n); }},
        {"SetButtonCallback", [&] { return bar->SetButtonCallback(n, onClick); }},
        {"SetButtonDropDownCallback",
            [&] { return bar->SetButtonDropDownCallback(n, onDropDown); }},
        {"SetButtonUserData", [&] { return bar->SetButtonUserData(n, nullptr); }},
        {"SetButtonTooltip", [&] { return bar->SetButtonTooltip(n, "t"); }},
        {"EnableButton", [&] { return bar->EnableButton(n, 0); }},
        {"IsButtonEnabled", [&] { return bar->IsButtonEnabled(n); }},
        {"SetButtonPressed", [&] { return bar->SetButtonPressed(n, 1); }},
    };
    // Matched to cases by index. A missing button counts as enabled, so IsButtonEnabled gives 1
    // where the setters give 0.
    const std::vector<int> expected = {-1, 0, 0, 0, 0, 0, 1, 0};
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].second(), expected[i]) << cases[i].first;
    // The known button answers and changes.
    EXPECT_EQ(bar->EnableButton("Known", 0), 1);
    EXPECT_EQ(bar->IsButtonEnabled("Known"), 0);
    // 50100 is in the routed range, but no button of this bar holds it, so 0 reports the command
    // as not handled.
    EXPECT_EQ(bar->OnButtonCommand(50100), 0);
    mgr->DestroyCaptionBar(bar);
}

TEST_F(CaptionBarTest, ButtonsWithoutTheirCallbackDoNothing)
{
    CPE_CaptionBarImpl* bar = makeBar();
    // The fourth argument chooses the kind: 1 makes a drop-down button, 0 a push button.
    bar->AddButton("Drop", "d", nullptr, 1, 0);
    bar->AddButton("Push", "p", nullptr, 0, 0);
    Calls calls;
    // Each button has only the other kind's callback.
    bar->SetButtonCallback("Drop", onClick);
    bar->SetButtonUserData("Drop", &calls);
    bar->SetButtonDropDownCallback("Push", onDropDown);
    bar->SetButtonUserData("Push", &calls);
    // The 1 says that the bar owns the command, not that a callback ran.
    EXPECT_EQ(bar->OnButtonCommand(bar->FindButton("Drop")->commandId), 1);
    EXPECT_EQ(bar->OnButtonCommand(bar->FindButton("Push")->commandId), 1);
    EXPECT_EQ(calls.clicks, 0);
    EXPECT_EQ(calls.dropDowns, 0);
    // With the right callbacks both run.
    bar->SetButtonDropDownCallback("Drop", onDropDown);
    bar->SetButtonCallback("Push", onClick);
    bar->OnButtonCommand(bar->FindButton("Drop")->commandId);
    bar->OnButtonCommand(bar->FindButton("Push")->commandId);
    // "Drop" still has its click callback as well, yet clicks ends at 1 from "Push" alone: the
    // kind of the button decides which callback runs.
    EXPECT_EQ(calls.dropDowns, 1);
    EXPECT_EQ(calls.clicks, 1);
    mgr->DestroyCaptionBar(bar);
}

TEST_F(CaptionBarTest, ShowWithSecondsAsksADocumentFrameToHideTheBarLater)
{
    struct Case {
        int seconds;
        bool docFrame;
        bool posted;
    };
    const Case cases[] = {{5, true, true}, {0, true, false}, {5, false, false}};
    for (const Case& c : cases) {
        DocFrameWindow docFrame;
        QWidget plain;
        // Both possible parents are locals of this pass, so the bar is destroyed at its end,
        // before they go.
        CPE_CaptionBarImpl* bar = makeBar(c.docFrame ? static_cast<QWidget*>(&docFrame) : &plain);
        EXPECT_EQ(bar->Show(1, 0, c.seconds), 1);
        EXPECT_FALSE(bar->Bar()->isHidden());
        // The message waits in a queue until this call. It also runs for the plain parent, to show
        // that nothing was queued for the document frame.
        qx::platform::deliverPostedMessages(&docFrame);
        ASSERT_EQ(docFrame.messages.size(), c.posted ? 1u : 0u) << c.seconds << c.docFrame;
        if (c.posted) {
            EXPECT_EQ(docFrame.messages[0].msg, QX_MSG_HIDE_CAPTION_BAR);
            EXPECT_EQ(docFrame.messages[0].w,
                qx::platform::toWParam(static_cast<CReader_CaptionBar*>(bar)));
            // The delay travels in milliseconds: 5 seconds become 5 * 1000.
            EXPECT_EQ(docFrame.messages[0].l, 5000);
        }
        mgr->DestroyCaptionBar(bar);
    }
}

TEST_F(CaptionBarTest, GetVisibleCaptionBarsListsOnlyShownBars)
{
    // In Qt a child of a hidden window is not visible, whatever was asked of the child itself, so
    // the frame is shown first.
    frame->show();
    CPE_CaptionBarImpl* shown = makeBar();
    CPE_CaptionBarImpl* hidden = makeBar();
    shown->Show(1, 0, 0);
    hidden->Show(0, 0, 0);
    std::vector<CReader_CaptionBar*> visible;
    mgr->GetVisibleCaptionBars(visible);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0], shown);
    EXPECT_EQ(shown->GetFrame(), frame.get());
    mgr->DestroyCaptionBar(shown);
    mgr->DestroyCaptionBar(hidden);
    frame->hide();
}
