// The rulers' tick arithmetic and the automatic scroll controller's speed and direction rules.
#include "view/auto_scroll.h"
#include "view/ruler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Checks the tick arithmetic of the rulers, the direction and speed rules of automatic scrolling,
// and the drawing and hit test of its indicator, without a document or a view. The ruler tests go
// from the zoom to a tick spacing, from the page origin to the first visible tick, and then to the
// finished list of positions, kinds and labels. The scroll controller is built without an owner,
// so its rules are called directly and nothing moves.
constexpr unsigned kPoints = 3277, kPicas = 3278, kMillimeters = 3279, kCentimeters = 3280,
                   kInches = 3281;

TEST(RulerTicks, SpacingAndLabelStepAdaptToTheZoom)
{
    struct Case {
        unsigned unit;
        double zoom;
        // Distance between neighbouring ticks after the zoom. It equals step times the unit's
        // length in points times the zoom: 0.0625 inch is 4.5 points, which at zoom 4 gives 18.
        double spacing;  // points
        // The same distance as a value in the ruler's own unit, before the zoom.
        double step;
        // Two labels are twice this many ticks apart: with 4, eight steps of 0.125 make one inch;
        // with 5, ten steps of 0.2 make the major of 2 cm.
        int subdivisions;
    };
    const Case cases[] = {
        {kInches, 1.0, 9, 0.125, 4},                             // 12 px, a label per inch
        {kInches, 4.0, 18, 0.0625, 4},                           // 36 halved to 18
        {kInches, 0.25, 4.5, 0.25, 4},                           // 2.25 doubled
        {kCentimeters, 0.5, 2.8346456692913384, 0.2, 5},         // 1.417 doubled, major 2 cm
        {kCentimeters, 1.0, 2.8346456692913384, 0.1, 5},         // as it is
        {kCentimeters, 8.0, 11.338582677165354, 0.05, 5},        // 22.7 halved
        {kPoints, 3.0, 9, 3, 6},                                 // 18: major 72 halved to 36
        {kPoints, 1.0, 6, 6, 6}, {kPoints, 0.5, 6, 12, 6},       // 3 doubled
        {kPicas, 1.0, 6, 0.5, 6}, {kPicas, 3.0, 6, 1.0 / 6, 6},  // 18: major 6 divided by 3
        {kMillimeters, 1.0, 2.834645669291339, 1, 5},            // never adapted at 1
        {kMillimeters, 8.0, 11.338582677165356, 0.5, 5},         // 22.7 halved (major 10 to 5)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " zoom " << c.zoom);
        int n = 0;
        double step = 0;
        EXPECT_NEAR(CPE_RulerView::GetTickSpacing(c.unit, c.zoom, &n, &step), c.spacing, 1e-6);
        EXPECT_NEAR(step, c.step, 1e-9);
        EXPECT_EQ(n, c.subdivisions);
    }
    // An unknown unit gives -1, and both output pointers may be null.
    EXPECT_EQ(CPE_RulerView::GetTickSpacing(3282, 1.0, nullptr, nullptr), -1);
}

TEST(RulerTicks, FirstTickCountsFromThePageOrigin)
{
    struct Case {
        int origin;
        double spacing;
        int position;
        int index;
    };
    // A tick lies at origin + index * spacing, and the first one at or after 0 is wanted. For
    // origin 100, index -8 gives 100 - 96 = 4, while -9 would give -8, off the ruler. For -24,
    // index 2 falls exactly on 0 and counts.
    const Case cases[] = {
        {100, 12, 4, -8},  // page starts right of the ruler: labels to its left are negative
        {0, 12, 0, 0},
        {5, 12, 5, 0},
        {-30, 12, 6, 3},  // page starts left of the ruler
        {-24, 12, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin);
        int position = -1, index = 99;
        ASSERT_TRUE(CPE_RulerView::FindFirstTick(c.origin, c.spacing, &position, &index));
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(index, c.index);
    }
    int position = 0, index = 0;
    // Ticks half a pixel apart cannot be told from each other, so the search refuses such a
    // spacing.
    EXPECT_FALSE(CPE_RulerView::FindFirstTick(100, 0.5, &position, &index));
}

TEST(RulerTicks, InchesAtActualSizeLabelEveryInchWithHalfTicks)
{
    const auto ticks = CPE_RulerView::ComputeTicks(kInches, 1.0, 0, 200);
    // The 9 points of the inch ruler are 12 pixels here. The last tick is number 16 at 192, since
    // the next would be at 204, past the length of 200.
    ASSERT_EQ(ticks.size(), 17u);  // 0, 12, ... 192
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].pos, int(i) * 12);
        // Kind 0 is the tick at a whole inch, 1 the one at the half inch and 2 the rest.
        EXPECT_EQ(ticks[i].kind, i % 8 == 0 ? 0 : i % 8 == 4 ? 1 : 2);
    }
    EXPECT_EQ(ticks[0].label, QStringLiteral("0"));
    EXPECT_EQ(ticks[8].label, QStringLiteral("1"));
    EXPECT_EQ(ticks[16].label, QStringLiteral("2"));

    // With the page starting at 100, the first tick has index -8. That is a whole inch before the
    // origin, so it is a labelled tick, and the page's own 0 follows eight ticks later at 4 + 96 =
    // 100.
    const auto shifted = CPE_RulerView::ComputeTicks(kInches, 1.0, 100, 200);
    ASSERT_FALSE(shifted.empty());
    EXPECT_EQ(shifted[0].pos, 4);
    EXPECT_EQ(shifted[0].kind, 0);
    EXPECT_EQ(shifted[0].label, QStringLiteral("-1"));
    EXPECT_EQ(shifted[8].pos, 100);
    EXPECT_EQ(shifted[8].label, QStringLiteral("0"));
}

TEST(RulerTicks, UnitPreferenceChoosesTheCommand)
{
    // A preference outside the list, such as 7, gives 0 here.
    const std::pair<int, unsigned> cases[] = {
        {0, kPoints}, {1, kInches}, {2, kCentimeters}, {3, kPicas}, {4, kMillimeters}, {7, 0}};
    for (const auto& [type, command] : cases)
        EXPECT_EQ(CPE_RulerView::UnitCommandOfPreference(type, 0), command) << type;
}

TEST(AutoScrollRules, DirectionFollowsThePosition)
{
    struct Case {
        bool horizontal;
        int p, d, c, current, expected;
    };
    // p is the position, d the whole extent and c the part in sight. The end is reached when p + c
    // gets to d, as in 1500 + 500 = 2000. In the last case both ends apply, and the end rule wins
    // over the start rule, so the answer is up.
    const Case cases[] = {
        {false, 0, 2000, 500, 3, 2},     // top: down
        {false, 1500, 2000, 500, 2, 3},  // bottom: up
        {false, 700, 2000, 500, 3, 3},   // between: kept
        {true, 0, 900, 500, 1, 0},       // left edge: right
        {true, 400, 900, 500, 0, 1},     // right edge: left
        {false, 0, 300, 500, 2, 3},      // all in sight: counts as the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            AutoScrollController::DirectionFor(c.horizontal, c.p, c.d, c.c, c.current), c.expected)
            << c.p << " of " << c.d;
}

TEST(AutoScrollRules, UpSlowsThenTurnsAndDownTurnsBack)
{
    AutoScrollController scroll(nullptr);
    ASSERT_EQ(scroll.stepY, 2);
    scroll.ChangeSpeed(1);
    EXPECT_EQ(scroll.stepY, 1);
    EXPECT_EQ(scroll.dirY, 2);
    scroll.ChangeSpeed(1);
    // The sign of the step is the direction and its size the speed. Slowing down from 1 skips 0,
    // which would stand still, and goes to -1 with dirY turned to up.
    EXPECT_EQ(scroll.stepY, -1);
    EXPECT_EQ(scroll.dirY, 3);
    scroll.ChangeSpeed(1);  // faster upwards
    EXPECT_EQ(scroll.stepY, -2);
    scroll.ChangeSpeed(0);
    // The first call slows -2 to -1 and the second turns it to 1, again without passing through 0.
    scroll.ChangeSpeed(0);  // -1 turns down at 1
    EXPECT_EQ(scroll.stepY, 1);
    EXPECT_EQ(scroll.dirY, 2);
    for (int i = 0; i < 5; ++i)
        scroll.ChangeSpeed(0);
    // One step for each call: 1 + 5 = 6.
    EXPECT_EQ(scroll.stepY, 6);

    scroll.dirX = 1;
    scroll.dirY = 3;
    // Sets the signs of the steps from the directions and keeps their sizes: left and up are
    // negative, so 6 becomes -6.
    scroll.ApplyDirections();
    EXPECT_EQ(scroll.stepX, -2);
    EXPECT_EQ(scroll.stepY, -6);
    // Keys are only taken while scrolling runs; there is no owner to start it.
    EXPECT_FALSE(scroll.HandleKey(Qt::Key_Up));
    EXPECT_FALSE(scroll.Start(0));
}

TEST(AutoScrollIndicator, WhiteStaysTransparentAndTheSquareHitTests)
{
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(QColor(10, 200, 30));
    {
        // The painter ends with this block, so the drawing is complete before the pixels are read.
        QPainter dc(&target);
        CPE_TransparentWnd::DrawTransparent(
            dc, QPoint(5, 5), CPE_TransparentWnd::Symbol(), qRgb(255, 255, 255));
    }
    // The symbol is drawn at (5, 5), so this is its pixel (1, 1), and (20, 20) below is its pixel
    // (15, 15).
    EXPECT_EQ(target.pixel(6, 6), qRgb(10, 200, 30));    // a white corner of the symbol
    EXPECT_NE(target.pixel(20, 20), qRgb(10, 200, 30));  // its centre mark
    EXPECT_EQ(CPE_TransparentWnd::Symbol().size(), QSize(30, 30));

    CPE_TransparentWnd indicator;
    EXPECT_FALSE(indicator.HitTest(5, 5));
    indicator.Init(QRect(10, 10, 30, 30), 0, 0);
    EXPECT_TRUE(indicator.HitTest(10, 10));
    EXPECT_TRUE(indicator.HitTest(39, 39));
    // A rectangle 30 wide from 10 covers 10 to 39, so 40 is the first place outside.
    EXPECT_FALSE(indicator.HitTest(40, 40));
    indicator.Hide();
    EXPECT_FALSE(indicator.IsShown());
}

}  // namespace
