/*
 * Checks which status bar buttons an update reaches, how their answers are combined and what
 * deleting one does. Each button carries a State as its user data; the free callbacks take their
 * answers from it and count their calls in it. An update asks isEnabled and isChecked, a click
 * runs execute, and release runs when the button goes. A State must therefore outlive its button.
 */
#include "ui/menu.h"
#include "ui/status_bar_btn.h"

#include "ui_test_env.h"

#include <QToolButton>

#include <deque>

using namespace qx::ui::test;

namespace {

struct State {
    BOOL enabled = 1;
    BOOL checked = 0;
    int asked = 0;
    int executed = 0;
    int released = 0;
};

BOOL isEnabled(void* data)
{
    auto* s = static_cast<State*>(data);
    // Of the two state callbacks only this one counts its calls, so asked shows whether a button
    // was consulted.
    ++s->asked;
    return s->enabled;
}
BOOL isChecked(void* data)
{
    return static_cast<State*>(data)->checked;
}
void execute(void* data)
{
    ++static_cast<State*>(data)->executed;
}
void release(void* data)
{
    ++static_cast<State*>(data)->released;
}

class StatusBarBtnTest : public UiFixture {
protected:
    CPE_StatusBarBtnImpl* make(int commandId, State& state)
    {
        PDE_StatusBarBtnInfo info;
        info.name = "Btn" + QByteArray::number(commandId);
        info.tooltip = "Tip";
        info.commandId = commandId;
        info.value1 = 3;
        auto* button =
            static_cast<CPE_StatusBarBtnImpl*>(mgr->CreateStatusBarButton(nullptr, info));
        button->SetUserData(&state, release);
        button->SetEnabledCallback(isEnabled);
        button->SetCheckedCallback(isChecked);
        button->SetExecuteCallback(execute);
        return button;
    }
    // The set keeps its buttons until the manager goes, and their release callbacks run then:
    // the states live as long as the fixture.
    State& newState()
    {
        states.emplace_back();
        return states.back();
    }
    // A deque, because emplace_back leaves references to its elements valid. The buttons keep
    // pointers to the states, which a growing vector would move.
    std::deque<State> states;
};

}  // namespace

TEST_F(StatusBarBtnTest, OnlyIdsOfTheUpdateRangesAreConsulted)
{
    struct Case {
        int id;
        bool consulted;
    };
    // Two ranges are consulted, 46000 to 49000 and 60001 to 60002, ends included; the other ids
    // are their direct neighbours. Buttons and states are made in this order, so states[i] belongs
    // to cases[i].
    const Case cases[] = {{45999, false}, {46000, true}, {48500, true}, {49000, true},
        {49001, false}, {60000, false}, {60001, true}, {60002, true}, {60003, false}};
    for (const Case& c : cases)
        make(c.id, newState());
    mgr->UpdateStatusBarButtons();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Checked before UpdateStatusBarCommand below, which asks the same button and would raise
        // the count itself.
        EXPECT_EQ(states[i].asked > 0, cases[i].consulted) << cases[i].id;
        PDE_CommandState ui;
        EXPECT_EQ(mgr->UpdateStatusBarCommand(cases[i].id, ui) != 0, cases[i].consulted)
            << cases[i].id;
    }
}

TEST_F(StatusBarBtnTest, EveryMatchingButtonContributesInListOrder)
{
    State& first = newState();
    State& second = newState();
    first.enabled = 1;
    second.enabled = 0;
    second.checked = 1;
    make(47000, first);
    make(47000, second);
    PDE_CommandState ui;
    // The first button says enabled and unchecked, the second disabled and checked, so the result
    // shows whose answer was kept.
    ASSERT_EQ(mgr->UpdateStatusBarCommand(47000, ui), 1);
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 1);
    EXPECT_TRUE(ui.enableSet);
    EXPECT_FALSE(ui.enabled);  // the later button's answer stands
    EXPECT_TRUE(ui.checked);
}

TEST_F(StatusBarBtnTest, TheButtonOnTheStatusBarFollowsItsCallbacksAndRuns)
{
    State& state = newState();
    CPE_StatusBarBtnImpl* button = make(46010, state);
    ASSERT_NE(button->Button(), nullptr);
    EXPECT_EQ(button->Value1(), 3);
    EXPECT_EQ(button->GetName(), "Btn46010");
    state.enabled = 0;
    // Changing the State alone does not touch the widget; it follows at the next update.
    mgr->UpdateStatusBarButtons();
    EXPECT_FALSE(button->Button()->isEnabled());
    state.enabled = 1;
    state.checked = 1;
    mgr->UpdateStatusBarButtons();
    EXPECT_TRUE(button->Button()->isEnabled());
    EXPECT_TRUE(button->Button()->isChecked());
    button->Button()->click();
    EXPECT_EQ(state.executed, 1);
}

TEST_F(StatusBarBtnTest, DestroyingAButtonLeavesTheMenuItemPoolAlone)
{
    // A menu item holds an id from the pool; a status-bar button with the same id goes.
    const int id = mgr->AllocateMenuCommandId();
    ASSERT_EQ(id, 46000);
    State state;
    PDE_StatusBarBtnInfo info;
    info.commandId = id;
    // Made directly and not through the manager, so the test owns it and may delete it.
    auto* button = new CPE_StatusBarBtnImpl(info);
    button->SetUserData(&state, release);
    delete button;
    EXPECT_EQ(state.released, 1);
    EXPECT_TRUE(mgr->AllocateMenuCommandId() != id);
}
