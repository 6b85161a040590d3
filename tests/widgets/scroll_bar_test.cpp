#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "widget_fixture.h"
#include "widgets/scroll_bar.h"

using namespace qx::widgets::test;

namespace {

// A window of the given height with a visible vertical bar at its right edge (x 88 to 100).
struct BarEnv : WidgetEnv {
    explicit BarEnv(float height = 100)
    {
        root = new RecordingWnd;
        root->Create(params({0, 0, 100, height}, PWL_STYLE_VISIBLE | PWL_STYLE_VSCROLL));
        bar = root->GetVScrollBar();
        thumbShownAtCreation = bar->GetPosButton()->IsVisible();
        bar->SetVisible(true);
    }
    ~BarEnv()
    {
        root->Destroy();
        delete root;
    }
    void setInfo(float min, float max, float plate, float big = 10, float small = 1)
    {
        CPWL_ScrollInfo info {min, max, plate, big, small};
        bar->OnNotify(
            root, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    }
    void setPos(float value)
    {
        bar->OnNotify(
            root, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&value));
    }
    // The positions the bar told its parent, in content coordinates.
    std::vector<float> scrolled() const
    {
        std::vector<float> out;
        for (const auto& n : root->notes)
            if (n.msg == PWL_MSG_SCROLLWINDOW && n.child == bar && n.wParam == SBT_VSCROLL)
                out.push_back(n.value);
        return out;
    }
    RecordingWnd* root;
    CPWL_ScrollBar* bar;
    bool thumbShownAtCreation = true;
};

}  // namespace

TEST(ScrollBar, ButtonsAndArrowLengths)
{
    {
        BarEnv env(22);
        CPWL_ScrollBar* bar = env.bar;
        EXPECT_EQ(bar->GetClassName(), "CPWL_ScrollBar");
        ASSERT_EQ(bar->GetChildren().size(), 3u);
        EXPECT_EQ(bar->GetChildren()[0], bar->GetMinButton());
        EXPECT_EQ(bar->GetChildren()[2], bar->GetPosButton());
        for (CPWL_Wnd* button : bar->GetChildren()) {
            EXPECT_EQ(button->GetClassName(), "CPWL_SBButton");
            EXPECT_EQ(button->GetFlags(), 0xE4200000u);
            EXPECT_EQ(button->GetBorderStyle(), PBS_BEVELED);
            EXPECT_EQ(button->GetBorderWidth(), 2);
            EXPECT_EQ(button->GetTransparency(), 150);
        }
        EXPECT_FALSE(env.thumbShownAtCreation);
        // Exactly 22 high: the arrows share the length, 9 each.
        EXPECT_EQ(bar->GetMinButton()->GetWindowRect(), (PWL_FloatRect {88, 13, 100, 22}));
        EXPECT_EQ(bar->GetMaxButton()->GetWindowRect(), (PWL_FloatRect {88, 0, 100, 9}));
        EXPECT_EQ(bar->GetScrollBarWidth(), 12);
    }
    {
        BarEnv env(20);
        EXPECT_EQ(env.bar->GetMinButton()->GetWindowRect(), (PWL_FloatRect {88, 12, 100, 20}));
        EXPECT_EQ(env.bar->GetMaxButton()->GetWindowRect(), (PWL_FloatRect {88, 0, 100, 8}));
    }
    {
        BarEnv env(100);
        EXPECT_EQ(env.bar->GetMinButton()->GetWindowRect(), (PWL_FloatRect {88, 91, 100, 100}));
        EXPECT_EQ(env.bar->GetScrollArea(), (PWL_FloatRect {88, 10, 100, 90}));
    }
    {
        BarEnv env(4);
        EXPECT_FALSE(env.bar->IsVisible());
        EXPECT_EQ(env.bar->GetScrollBarWidth(), 0);
        EXPECT_EQ(env.bar->GetMinButton()->GetWindowRect(), PWL_FloatRect {});
        EXPECT_EQ(env.bar->GetMaxButton()->GetWindowRect(), PWL_FloatRect {});
        EXPECT_EQ(env.root->GetClientRect(), (PWL_FloatRect {0, 0, 100, 4}));
    }
}

TEST(ScrollBar, RangeAndPosition)
{
    BarEnv env;
    CPWL_ScrollBar* bar = env.bar;
    // Content shorter than the plate: range 0 to 0 and a thumb over the whole track.
    env.setInfo(0, 50, 100);
    EXPECT_EQ(bar->GetScrollData().ScrollRange, (PWL_FLOATRANGE {0, 0}));
    EXPECT_TRUE(bar->GetPosButton()->IsVisible());
    EXPECT_EQ(bar->GetPosButton()->GetWindowRect(), bar->GetScrollArea());

    // The same information again changes nothing (the steps set since stay).
    bar->SetScrollStep(5, 5);
    env.setInfo(0, 50, 100);
    EXPECT_EQ(bar->GetScrollData().fBigStep, 5);

    env.setInfo(0, 300, 100);
    EXPECT_EQ(bar->GetScrollData().ScrollRange, (PWL_FLOATRANGE {0, 200}));
    EXPECT_EQ(bar->GetScrollData().fClientWidth, 100);
    const PWL_FloatRect thumb = bar->GetPosButton()->GetWindowRect();
    EXPECT_FLOAT_EQ(thumb.y1, 90);
    EXPECT_FLOAT_EQ(thumb.y0, 90 - 80.0f / 3);

    // Positions arrive as the top of the visible part (content maximum less the position).
    env.setPos(250);
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 50);
    env.setPos(-100);  // beyond the end: limited
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 200);
    env.setPos(400);  // before the start: refused
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 200);
    // At the very end the thumb sits at the bottom of the track.
    EXPECT_FLOAT_EQ(bar->GetPosButton()->GetWindowRect().y0, 10);
    EXPECT_TRUE(env.scrolled().empty());  // the owner's own changes are not echoed

    // A tiny thumb is drawn 2 long and kept in the track.
    env.setInfo(0, 100000, 10);
    env.setPos(10);  // the end
    const PWL_FloatRect small = bar->GetPosButton()->GetWindowRect();
    EXPECT_FLOAT_EQ(small.y0, 10);
    EXPECT_FLOAT_EQ(small.y1, 12);
}

TEST(ScrollBar, ArrowsRepeatUntilTheRelease)
{
    BarEnv env;
    CPWL_ScrollBar* bar = env.bar;
    env.setInfo(0, 300, 100);

    // The minimum arrow at the start: one notification of the unchanged position.
    env.root->OnLButtonDown({94, 95});
    EXPECT_EQ(env.scrolled(), (std::vector<float> {300}));
    EXPECT_TRUE(bar->GetMinButton()->IsPressed());
    EXPECT_NE(bar->GetTimerID(), 0u);
    EXPECT_EQ(bar->GetTransparency(), 255);  // opaque while pressed
    EXPECT_EQ(bar->GetMinButton()->GetTransparency(), 255);
    CPWL_Timer::TimerCallback(bar->GetTimerID());
    EXPECT_EQ(env.scrolled().size(), 1u);  // nothing moved, nothing said
    // Released far away: the captured arrow gets it through the bar, which stops repeating.
    env.root->OnLButtonUp({5, 5});
    EXPECT_FALSE(bar->GetMinButton()->IsPressed());
    EXPECT_EQ(bar->GetTimerID(), 0u);
    EXPECT_EQ(bar->GetTransparency(), 150);
    EXPECT_EQ(env.root->GetInputControl()->GetCapturedWindow(), nullptr);

    // The maximum arrow steps forward, and again on every tick of the 100 ms repeat.
    env.root->notes.clear();
    env.root->OnLButtonDown({94, 5});
    EXPECT_EQ(env.scrolled(), (std::vector<float> {299}));
    ASSERT_TRUE(runUntil([&] { return env.scrolled().size() >= 3; }));
    EXPECT_EQ(env.scrolled()[1], 298);
    EXPECT_EQ(env.scrolled()[2], 297);
    env.root->OnLButtonUp({94, 5});
    EXPECT_EQ(bar->GetTimerID(), 0u);

    // At the end: notified once with the unchanged position, silent repeats.
    env.setPos(100);
    env.root->notes.clear();
    env.root->OnLButtonDown({94, 5});
    EXPECT_EQ(env.scrolled(), (std::vector<float> {100}));
    CPWL_Timer::TimerCallback(bar->GetTimerID());
    CPWL_Timer::TimerCallback(bar->GetTimerID());
    EXPECT_EQ(env.scrolled().size(), 1u);
    env.root->OnLButtonUp({94, 5});
}

TEST(ScrollBar, TrackClicksAndThumbDrag)
{
    BarEnv env;
    CPWL_ScrollBar* bar = env.bar;
    env.setInfo(0, 300, 100);

    env.root->OnLButtonDown({94, 30});  // below the thumb: a big step forward
    env.root->OnLButtonUp({94, 30});
    EXPECT_EQ(env.scrolled(), (std::vector<float> {290}));
    EXPECT_FLOAT_EQ(bar->GetPosButton()->GetWindowRect().y1, 90 - 80.0f * 10 / 300);
    EXPECT_EQ(bar->GetTimerID(), 0u);  // no repeat for the track

    env.root->OnLButtonDown({94, 89});  // above it: back
    env.root->OnLButtonUp({94, 89});
    EXPECT_EQ(env.scrolled().back(), 300);

    // Drag: the thumb's top follows the mouse; moves under 1 unit do nothing.
    env.root->notes.clear();
    env.root->OnLButtonDown({94, 80});
    EXPECT_TRUE(bar->IsDragging());
    env.root->OnMouseMove({94, 79.5f});
    EXPECT_TRUE(env.scrolled().empty());
    env.root->OnMouseMove({20, 70});  // captured: the thumb gets it anywhere
    ASSERT_EQ(env.scrolled().size(), 1u);
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 37.5f);
    EXPECT_FLOAT_EQ(env.scrolled()[0], 262.5f);
    env.root->OnMouseMove({94, -500});  // pulled into the range
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 200);
    env.root->OnLButtonUp({94, -500});
    EXPECT_FALSE(bar->IsDragging());
    env.root->OnMouseMove({94, 80});
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 200);
}

TEST(ScrollBar, DeviceLookAndFlatStream)
{
    BarEnv env;
    CPWL_ScrollBar* bar = env.bar;
    env.setInfo(0, 300, 100);

    RecordingDevice device;
    bar->DrawAppearance(&device, nullptr);
    ASSERT_GE(device.calls.size(), 3u);
    EXPECT_EQ(device.calls[0].fill, 0x96FFFFFFu);  // white at transparency 150
    EXPECT_EQ(device.calls[1].stroke, 0x96646464u);
    EXPECT_EQ(device.calls[1].points[0], (qx::platform::PathPoint {90, 98}));
    EXPECT_EQ(device.calls[2].points[0], (qx::platform::PathPoint {98, 98}));
    // Minimum arrow: gray outline, white inner line, a gradient from 80 (bottom) to 220.
    EXPECT_EQ(device.calls[3].stroke, 0x96646464u);
    EXPECT_EQ(device.calls[3].state.lineWidth, 0);
    EXPECT_EQ(device.calls[4].stroke, 0x96FFFFFFu);
    // The face 92..99: 7 rows from 80 + trunc(0.5 * 20) = 90.
    EXPECT_EQ(device.calls[5].stroke, 0x965A5A5Au);
    EXPECT_EQ(device.calls[5].points[0].y, 92.5f);
    int chevrons = 0, thumbLines = 0;
    for (const auto& c : device.calls) {
        chevrons += c.points.size() == 7 && c.fill == 0x96FFFFFFu;
        thumbLines += c.stroke == 0x96F0F0F0u;
    }
    EXPECT_EQ(chevrons, 2);
    EXPECT_EQ(thumbLines, 2);

    QByteArray stream;
    bar->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.startsWith("q\n0 w\n1 g\n88 0 12 100 re b Q\n")) << stream.constData();
    // The minimum arrow's triangle points up from the centre of its client area (94, 95.5).
    EXPECT_NE(stream.indexOf("q\n0 g\n92 94.5 m\n96 94.5 l\n94 96.5 l\n92 94.5 l f\nQ\n"), -1);
    EXPECT_NE(stream.indexOf("q\n0 g\n92 5.5 m\n96 5.5 l\n94 3.5 l\n92 5.5 l f\nQ\n"), -1);

    bar->SetVisible(false);
    stream.clear();
    bar->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.isEmpty());
}

TEST(ScrollBar, HorizontalBar)
{
    WidgetEnv env;
    auto* bar = new CPWL_ScrollBar(SBT_HSCROLL);
    bar->Create(env.params({0, 0, 100, 12}));
    RootGuard guard {bar};
    EXPECT_EQ(bar->GetMinButton()->GetWindowRect(), (PWL_FloatRect {0, 0, 9, 12}));
    EXPECT_EQ(bar->GetMaxButton()->GetWindowRect(), (PWL_FloatRect {91, 0, 100, 12}));

    CPWL_ScrollInfo info {20, 320, 100, 10, 1};
    bar->OnNotify(
        nullptr, PWL_MSG_SETSCROLLINFO, SBT_HSCROLL, reinterpret_cast<std::intptr_t>(&info));
    float value = 70;  // content coordinate: content minimum plus the position
    bar->OnNotify(
        nullptr, PWL_MSG_SETSCROLLPOS, SBT_HSCROLL, reinterpret_cast<std::intptr_t>(&value));
    EXPECT_FLOAT_EQ(bar->GetScrollData().fScrollPos, 50);
    // Area 10..90, factor 300: the thumb from 10 + 80 * 50 / 300 for 80 * 100 / 300.
    const PWL_FloatRect thumb = bar->GetPosButton()->GetWindowRect();
    EXPECT_FLOAT_EQ(thumb.x0, 10 + 80.0f * 50 / 300);
    EXPECT_FLOAT_EQ(thumb.x1, 10 + 80.0f * 150 / 300);

    // Arrows point left and right from the centre of their client area.
    QByteArray stream;
    bar->GetAppearanceStream(stream);
    EXPECT_NE(stream.indexOf("q\n0 g\n3.5 6 m\n5.5 8 l\n5.5 4 l\n3.5 6 l f\nQ\n"), -1);
    EXPECT_NE(stream.indexOf("q\n0 g\n96.5 6 m\n94.5 8 l\n94.5 4 l\n96.5 6 l f\nQ\n"), -1);
    RecordingDevice device;
    bar->GetMinButton()->DrawAppearance(&device, nullptr);
    ASSERT_FALSE(device.calls.empty());
    const auto& triangle = device.calls.back();
    ASSERT_EQ(triangle.points.size(), 3u);
    EXPECT_EQ(triangle.fill, 0xFF000000u);
    EXPECT_EQ(triangle.points[0], (qx::platform::PathPoint {3.5f, 6}));
}
