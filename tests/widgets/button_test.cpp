#include <gtest/gtest.h>

#include "widget_fixture.h"
#include "widgets/button.h"
#include "widgets/caret.h"

using namespace qx::widgets::test;

namespace {

constexpr std::uint32_t kChild = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE;

}  // namespace

TEST(Buttons, CheckBoxTogglesAndGivesBackTheCapture)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 100}));
    RootGuard guard {root};
    auto* box = env.child<CPWL_CheckBox>(root, {10, 10, 30, 30});
    EXPECT_EQ(box->GetClassName(), "CPWL_CheckBox");

    root->OnLButtonDown({20, 20});
    EXPECT_TRUE(box->IsPressed());
    EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), box);
    EXPECT_EQ(env.handler.cursors.back(), PWL_CURSOR_HAND);
    EXPECT_TRUE(root->OnLButtonUp({20, 20}));
    EXPECT_TRUE(box->IsChecked());
    // The release gives the capture back: later events reach other windows again.
    EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), nullptr);
    EXPECT_FALSE(root->IsOnMousePath(box));
    EXPECT_FALSE(box->IsPressed());
    RecordingWnd* other = env.child(root, {50, 50, 60, 60});
    root->OnLButtonDown({55, 55});
    EXPECT_EQ(other->presses.size(), 1u);
    root->OnLButtonUp({55, 55});

    root->OnLButtonDown({20, 20});
    root->OnLButtonUp({20, 20});
    EXPECT_FALSE(box->IsChecked());

    // Any character toggles, through the focus path.
    box->SetFocus();
    EXPECT_TRUE(root->OnChar('x'));
    EXPECT_TRUE(box->IsChecked());
}

TEST(Buttons, ReadOnlyBoxesRefuseReleasesAndCharacters)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 100}));
    RootGuard guard {root};
    auto* box = env.child<CPWL_CheckBox>(root, {10, 10, 30, 30}, kChild | PWL_STYLE_READONLY);
    auto* radio = env.child<CPWL_RadioButton>(root, {40, 10, 60, 30}, kChild | PWL_STYLE_READONLY);

    root->OnLButtonDown({20, 20});
    EXPECT_FALSE(root->CPWL_Wnd::OnLButtonUp({20, 20}));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), nullptr);
    box->SetFocus();
    EXPECT_FALSE(root->OnChar(' '));
    EXPECT_FALSE(box->IsChecked());

    root->OnLButtonDown({50, 20});
    EXPECT_FALSE(root->CPWL_Wnd::OnLButtonUp({50, 20}));
    radio->SetFocus();
    EXPECT_FALSE(root->OnChar(' '));
    EXPECT_FALSE(radio->IsChecked());
    EXPECT_FALSE(radio->IsPressed());
}

TEST(Buttons, RadioButtonStaysCheckedAndPushButtonFocus)
{
    WidgetEnv env;
    auto* root = new RecordingWnd;
    root->Create(env.params({0, 0, 100, 100}));
    RootGuard guard {root};
    auto* radio = env.child<CPWL_RadioButton>(root, {10, 10, 30, 30});
    EXPECT_EQ(radio->GetClassName(), "CPWL_RadioButton");
    for (int i = 0; i < 2; ++i) {
        root->OnLButtonDown({20, 20});
        EXPECT_TRUE(root->OnLButtonUp({20, 20}));
        EXPECT_TRUE(radio->IsChecked());
    }
    radio->SetFocus();
    root->OnChar(' ');
    EXPECT_TRUE(radio->IsChecked());
    EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), nullptr);

    // A plain button holds the capture from press to release, wherever the mouse goes.
    auto* button = env.child<CPWL_Button>(root, {40, 40, 50, 50});
    root->OnLButtonDown({45, 45});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(root->OnLButtonUp({90, 90}));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), nullptr);

    auto* push = env.child<CPWL_PushButton>(root, {0, 0, 20, 10}, kChild | PWL_STYLE_BORDER);
    EXPECT_EQ(push->GetClassName(), "CPWL_PushButton");
    // Border width 1 from the parent's parameters.
    EXPECT_EQ(push->GetFocusRect(), (PWL_FloatRect {1, 1, 19, 9}));
    EXPECT_EQ(radio->GetFocusRect(), (PWL_FloatRect {9, 9, 31, 31}));
}

namespace {

struct CaretEnv : WidgetEnv {
    CaretEnv()
    {
        edit = new RecordingWnd;
        edit->Create(params({0, 0, 100, 20}));
        PWL_CREATEPARAM cp = edit->GetCreationParam();
        cp.rcRectWnd = {};
        cp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_NOREFRESHCLIP;
        cp.dwBorderWidth = 0;
        cp.pParentWnd = edit;
        caret = new CPWL_Caret;
        caret->Create(cp);
    }
    ~CaretEnv()
    {
        edit->Destroy();
        delete edit;
    }
    RecordingWnd* edit;
    CPWL_Caret* caret;
};

}  // namespace

TEST(Caret, ShowMoveBlinkAndHide)
{
    CaretEnv env;
    CPWL_Caret* caret = env.caret;
    EXPECT_FALSE(caret->IsVisible());
    EXPECT_EQ(caret->GetClassName(), "CPWL_Caret");

    caret->SetCaret(true, {10, 15}, {10, 5});
    EXPECT_TRUE(caret->IsVisible());
    EXPECT_TRUE(caret->IsFlashing());
    EXPECT_EQ(caret->GetWindowRect(), (PWL_FloatRect {10, 5, 10.4f, 15}));
    const auto timer = caret->GetTimerID();
    EXPECT_NE(timer, 0u);
    const size_t repaints = env.handler.invalidated.size();
    EXPECT_GT(repaints, 0u);

    // The same points again: no repaint, the blink goes on undisturbed.
    caret->SetCaret(true, {10, 15}, {10, 5});
    EXPECT_EQ(env.handler.invalidated.size(), repaints);
    EXPECT_EQ(caret->GetTimerID(), timer);

    // Moving repaints the old and new places, grown by 0.5 and 1 more up and down.
    env.handler.invalidated.clear();
    caret->SetCaret(true, {12, 15}, {12, 5});
    EXPECT_EQ(caret->GetTimerID(), timer);
    ASSERT_EQ(env.handler.invalidated.size(), 1u);
    EXPECT_EQ(env.handler.invalidated[0], (PWL_DeviceRect {8, 2, 15, 19}));

    // Each tick flips the flash phase and repaints the caret.
    env.handler.invalidated.clear();
    CPWL_Timer::TimerCallback(timer);
    EXPECT_FALSE(caret->IsFlashing());
    EXPECT_EQ(env.handler.invalidated.size(), 1u);
    RecordingDevice device;
    env.edit->DrawAppearance(&device, nullptr);
    EXPECT_TRUE(device.calls.empty());
    QByteArray stream;
    caret->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.isEmpty());
    CPWL_Timer::TimerCallback(timer);
    env.edit->DrawAppearance(&device, nullptr);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].stroke, 0xFF000000u);
    EXPECT_EQ(device.calls[0].fill, 0u);
    EXPECT_FLOAT_EQ(device.calls[0].state.lineWidth, 0.4f);

    // Hidden: the timer stops and the points reset.
    caret->SetCaret(false, {12, 15}, {12, 5});
    EXPECT_FALSE(caret->IsVisible());
    EXPECT_FALSE(caret->IsFlashing());
    EXPECT_EQ(caret->GetTimerID(), 0u);
}

TEST(Caret, ClipRectangle)
{
    CaretEnv env;
    CPWL_Caret* caret = env.caret;
    caret->SetClipRect({0, 0, 50, 20});
    struct Case {
        float x;
        float drawnLeft;  // the caret rectangle's left
    };
    // The right edge (x + 0.4) less than 0.4 inside the clip's right edge moves 1 left.
    const Case cases[] = {{10, 10}, {49.1f, 49.1f}, {49.3f, 48.3f}, {49.7f, 48.7f}};
    for (const Case& c : cases) {
        caret->SetCaret(true, {c.x, 15}, {c.x, 5});
        EXPECT_FLOAT_EQ(caret->GetCaretRect().x0, c.drawnLeft) << c.x;
        RecordingDevice device;
        env.edit->DrawAppearance(&device, nullptr);
        ASSERT_EQ(device.calls.size(), 1u);
        EXPECT_FLOAT_EQ(device.calls[0].points[0].x, c.drawnLeft + 0.2f) << c.x;
        EXPECT_FLOAT_EQ(device.calls[0].points[0].y, 5);
        EXPECT_FLOAT_EQ(device.calls[0].points[1].y, 15);
    }

    // Wholly outside: nothing; partly above: cut at the clip's top.
    caret->SetCaret(true, {10, 40}, {10, 30});
    RecordingDevice outside;
    env.edit->DrawAppearance(&outside, nullptr);
    EXPECT_TRUE(outside.calls.empty());
    caret->SetCaret(true, {10, 25}, {10, 10});
    RecordingDevice above;
    env.edit->DrawAppearance(&above, nullptr);
    ASSERT_EQ(above.calls.size(), 1u);
    EXPECT_FLOAT_EQ(above.calls[0].points[0].y, 10);
    EXPECT_FLOAT_EQ(above.calls[0].points[1].y, 20);

    // The stream clips with its own inset rectangle and is not cut.
    QByteArray stream;
    caret->GetAppearanceStream(stream);
    EXPECT_EQ(stream, "q\n0 2.5 50 15.5 re W n\n0.4 w\n0 G\n10.2 10 m\n10.2 25 l S\nQ\n");
    caret->SetClipRect({});
    stream.clear();
    caret->GetAppearanceStream(stream);
    EXPECT_EQ(stream, "q\n0.4 w\n0 G\n10.2 10 m\n10.2 25 l S\nQ\n");
}

TEST(Caret, ParentVisibilityLeavesTheCaretAlone)
{
    CaretEnv env;
    env.caret->SetCaret(true, {10, 15}, {10, 5});
    env.edit->SetVisible(false);
    EXPECT_FALSE(env.edit->IsVisible());
    EXPECT_TRUE(env.caret->IsVisible());
    env.edit->SetVisible(true);
    env.caret->SetCaret(false, {}, {});
    env.edit->SetVisible(false);
    env.edit->SetVisible(true);
    EXPECT_FALSE(env.caret->IsVisible());
}

TEST(Caret, DestroyedCaretStopsBlinkingAtOnce)
{
    WidgetEnv env;
    auto* edit = new RecordingWnd;
    edit->Create(env.params({0, 0, 100, 20}));
    PWL_CREATEPARAM cp = edit->GetCreationParam();
    cp.rcRectWnd = {};
    cp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_NOREFRESHCLIP;
    cp.pParentWnd = edit;
    auto* caret = new CPWL_Caret;
    caret->Create(cp);
    caret->SetCaret(true, {10, 15}, {10, 5});
    const auto timer = caret->GetTimerID();
    ASSERT_TRUE(qx::platform::hasThreadTimer(timer));
    edit->Destroy();  // deletes the caret with the other children
    delete edit;
    EXPECT_FALSE(qx::platform::hasThreadTimer(timer));
    env.handler.invalidated.clear();
    CPWL_Timer::TimerCallback(timer);  // a tick already on its way finds nobody
    EXPECT_TRUE(env.handler.invalidated.empty());
}
