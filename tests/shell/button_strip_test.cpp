// The button strip: layout, hot and pressed states, the command on release, painting.
#include "platform/messages.h"
#include "shell/button_strip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <vector>

namespace {

// Drives CPE_ToolPane through its calls and simulated mouse events, then compares button
// rectangles, states, painted pixels and sent commands. CommandRecorder is the window passed to
// Create as the target; it keeps the wParam of each 0x0111 message, which is the id given to
// AddButton. A test sizes the strip and calls Create before it adds buttons, because the expected
// rectangles depend on the strip's size. Mouse positions are in the strip's own coordinates.
class CommandRecorder : public qx::platform::MessageWindow {
public:
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam) override
    {
        if (msg == 0x0111)
            commands.push_back(static_cast<int>(w));
        return 0;
    }
    std::vector<int> commands;
};

TEST(ButtonStrip, LaysButtonsOutInARowOrAColumn)
{
    // Each button starts where the last one ends plus the spacing. In the first row 10 + 150 + 2 =
    // 162. A separator is 2 wide in a row, so 128 + 2 + 2 = 132, and 1 high in a column, so 69 + 1
    // + 4 = 74. A column starts at y 5 and is not centred.
    struct Case {
        bool vertical;
        int width;
        int spacing;
        bool separatorSecond;
        std::vector<QRect> expected;
    };
    // The strip is 400 x 100: a row centres 60-pixel buttons at y 20.
    const Case cases[] = {
        {false, 150, 2, false, {QRect(10, 20, 150, 60), QRect(162, 20, 150, 60)}},
        {false, 116, 2, true,
            {QRect(10, 20, 116, 60), QRect(128, 20, 2, 60), QRect(132, 20, 116, 60)}},
        {true, 116, 2, false, {QRect(10, 5, 116, 60), QRect(10, 67, 116, 60)}},
        {true, 116, 4, true,
            {QRect(10, 5, 116, 60), QRect(10, 69, 116, 1), QRect(10, 74, 116, 60)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << ' ' << c.width << ' ' << c.spacing);
        CPE_ToolPane strip;
        strip.resize(400, 100);
        ASSERT_TRUE(strip.Create(nullptr, QRect(0, 0, 400, 100), nullptr, c.vertical));
        strip.SetButtonSize(c.width, 60);
        strip.SetSpacing(c.spacing);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const bool separator = c.separatorSecond && i == 1;
            // AddButton returns the index of the new button, and separators count as well. The
            // last argument, 1, makes a separator.
            EXPECT_EQ(strip.AddButton({}, {}, {}, 100 + int(i), "b", QStringLiteral("Label"), 0,
                          separator ? 1 : 0),
                int(i));
        }
        // Checked only after all buttons are in, so a later button that moved an earlier one would
        // be noticed.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(strip.Button(int(i))->m_rect, c.expected[i]) << i;
    }
}

TEST(ButtonStrip, DefaultsAndRemovingButtons)
{
    CPE_ToolPane strip;
    EXPECT_EQ(strip.ButtonWidth(), 116);
    EXPECT_EQ(strip.ButtonHeight(), 60);
    EXPECT_EQ(strip.Spacing(), 2);
    EXPECT_EQ(strip.FontHeight(), 18);
    EXPECT_EQ(strip.FontWeight(), 500);
    EXPECT_EQ(strip.Background(), QColor(250, 250, 250));
    EXPECT_EQ(strip.ButtonColour(), QColor(250, 250, 250));
    EXPECT_EQ(strip.HotColour(), QColor(250, 220, 190));
    EXPECT_EQ(strip.TextColour(), QColor(Qt::black));
    EXPECT_EQ(strip.Font().family(), QStringLiteral("Arial"));
    // The second colour is the text colour; a button added afterwards takes it over.
    strip.SetColours(Qt::white, Qt::blue, Qt::white, Qt::yellow);
    strip.AddButton({}, {}, {}, 7, "a", QStringLiteral("A"), 1, 0);
    EXPECT_EQ(strip.Button(0)->m_textColour, QColor(Qt::blue));
    strip.RemoveAllButtons();
    EXPECT_EQ(strip.CountButtons(), 0);
    // An index without a button gives null, not an error.
    EXPECT_EQ(strip.Button(0), nullptr);
}

TEST(ButtonStrip, ACommandGoesOutOnlyWhenPressAndReleaseHitTheSameButton)
{
    CommandRecorder target;
    CPE_ToolPane strip;
    strip.resize(400, 100);
    ASSERT_TRUE(strip.Create(nullptr, QRect(0, 0, 400, 100), &target));
    strip.SetButtonSize(150, 60);
    strip.AddButton({}, {}, {}, 501, "first", QStringLiteral("First"), 0, 0);
    strip.AddButton({}, {}, {}, 502, "second", QStringLiteral("Second"), 0, 0);
    strip.show();
    // With width 150 and spacing 2 the buttons cover x 10 to 159 and 162 to 311, so 50 and 200 hit
    // one each and 390 hits neither.
    const QPoint first(50, 50), second(200, 50), none(390, 50);
    struct Case {
        QPoint press;
        QPoint release;
        std::vector<int> commands;
    };
    for (const Case& c : {Case {first, first, {501}}, Case {first, second, {}},
             Case {second, second, {502}}, Case {none, first, {}}, Case {first, none, {}}}) {
        SCOPED_TRACE(testing::Message() << c.press.x() << " -> " << c.release.x());
        target.commands.clear();
        QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, c.press);
        // The press at "none" finds no button, so these checks are skipped for that case.
        if (CPE_ToolPaneBtn* pressed = strip.ButtonAt(c.press)) {
            EXPECT_EQ(strip.PressedButton(), pressed);
            EXPECT_EQ(pressed->m_state, 1);
        }
        QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, c.release);
        // The button under the press and the one under the release must be the same: first to
        // second sends nothing, and neither does a drag from or to the empty part.
        EXPECT_EQ(target.commands, c.commands);
    }
    // The right button sends nothing.
    target.commands.clear();
    QTest::mouseClick(&strip, Qt::RightButton, Qt::NoModifier, first);
    EXPECT_TRUE(target.commands.empty());
}

TEST(ButtonStrip, HoverMakesOneButtonHotAndPaintsIt)
{
    CPE_ToolPane strip;
    strip.resize(400, 100);
    ASSERT_TRUE(strip.Create(nullptr, QRect(0, 0, 400, 100), nullptr));
    strip.SetButtonSize(150, 60);
    QImage icon(24, 24, QImage::Format_RGB32);
    icon.fill(Qt::red);
    strip.AddButton({}, {}, icon, 1, "a", QString(), 0, 0);
    strip.AddButton({}, {}, {}, 2, "b", QString(), 0, 0);
    strip.show();
    CPE_ToolPaneBtn* a = strip.Button(0);
    CPE_ToolPaneBtn* b = strip.Button(1);

    QTest::mouseMove(&strip, QPoint(50, 50));
    EXPECT_EQ(a->m_state, 1);
    // While a button is hot the strip waits for the pointer to leave; the flag records that.
    EXPECT_NE(strip.Flags() & CPE_ToolPane::kTrackingLeave, 0);
    QTest::mouseMove(&strip, QPoint(200, 50));
    EXPECT_EQ(a->m_state, 0);
    EXPECT_EQ(b->m_state, 1);
    QTest::mouseMove(&strip, QPoint(390, 50));  // over no button: unchanged
    EXPECT_EQ(b->m_state, 1);

    const QImage shown = strip.grab().toImage();
    // The second button is still hot and is painted so, the first has its normal colour, and (5,
    // 5) lies outside both.
    EXPECT_EQ(QColor(shown.pixel(200, 30)), strip.HotColour());
    EXPECT_EQ(QColor(shown.pixel(140, 30)), strip.ButtonColour());
    EXPECT_EQ(QColor(shown.pixel(5, 5)), strip.Background());
    // The image sits 5 pixels from the left edge, centred vertically.
    EXPECT_EQ(QColor(shown.pixel(10 + 5, 20 + 18)), QColor(Qt::red));
    // The 24-pixel icon starts at x 10 + 5 = 15 and y 20 + (60 - 24) / 2 = 38, so one pixel
    // further left the button's own colour still shows.
    EXPECT_EQ(QColor(shown.pixel(10 + 4, 20 + 30)), strip.ButtonColour());

    // Only leaving the strip cools the last hot button; moving over its empty part did not. The
    // tracking flag goes at the same time.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&strip, &leave);
    EXPECT_EQ(b->m_state, 0);
    EXPECT_EQ(strip.Flags() & CPE_ToolPane::kTrackingLeave, 0);
}

}  // namespace
