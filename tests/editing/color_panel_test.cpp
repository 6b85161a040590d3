// The drop-down colour panel: the grid's colours, the hot cell, the arrow keys, the fit on the
// desktop and the choices a click, a key or the colour dialog make.
#include "editing/cmdlg_color_panel.h"
#include "editing/color_grid.h"
#include "platform/prompts.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using Panel = CPDE_CMDlg_ColorPanel;

constexpr std::uint32_t rgb(int r, int g, int b)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

TEST(ColorPanel, GridColours)
{
    const struct {
        int cell;
        std::uint32_t color;
    } cells[] = {{0, rgb(255, 255, 255)}, {1, rgb(255, 191, 191)}, {4, rgb(255, 0, 0)},
        {7, rgb(64, 0, 0)}, {11, rgb(255, 128, 0)}, {32, rgb(0, 255, 0)}, {46, rgb(0, 255, 255)},
        {60, rgb(0, 0, 255)}, {74, rgb(255, 0, 255)}, {85, rgb(255, 255, 255)},
        {88, rgb(128, 128, 128)}, {91, rgb(0, 0, 0)}, {92, rgb(1, 2, 3)}, {-1, rgb(1, 2, 3)}};
    for (const auto& c : cells)
        EXPECT_EQ(Panel::GetCellColor(c.cell, rgb(1, 2, 3)), c.color) << c.cell;
}

TEST(ColorPanel, ArrowKeys)
{
    const struct {
        int from, key, mode, to;
    } moves[] = {
        {1, Qt::Key_Left, 0, 92},
        {1, Qt::Key_Left, 1, 0},
        {0, Qt::Key_Left, 1, 92},
        {3, Qt::Key_Left, 0, 86},
        {92, Qt::Key_Left, 0, 91},
        {20, Qt::Key_Left, 0, 13},
        {1, Qt::Key_Up, 0, 1},
        {8, Qt::Key_Up, 0, 8},
        {8, Qt::Key_Up, 1, 0},
        {9, Qt::Key_Up, 0, 8},
        {92, Qt::Key_Up, 0, 91},
        {0, Qt::Key_Up, 1, 0},
        {88, Qt::Key_Right, 0, 5},
        {85, Qt::Key_Right, 0, 2},
        {91, Qt::Key_Right, 0, 92},
        {92, Qt::Key_Right, 0, 1},
        {92, Qt::Key_Right, 1, 0},
        {0, Qt::Key_Right, 1, 1},
        {1, Qt::Key_Right, 0, 8},
        {7, Qt::Key_Down, 0, 92},
        {6, Qt::Key_Down, 0, 7},
        {92, Qt::Key_Down, 0, 92},
        {0, Qt::Key_Down, 1, 1},
    };
    for (const auto& m : moves)
        EXPECT_EQ(Panel::MoveHot(m.from, m.key, m.mode), m.to)
            << m.from << " key " << m.key << " mode " << m.mode;
}

TEST(ColorPanel, FitsAroundTheAnchorOnTheDesktop)
{
    const QRect desktop(0, 0, 1000, 800);
    const QRect size(0, 0, 244, 170);
    const struct {
        QRect anchor;
        QPoint topLeft;
    } cases[] = {
        // Room below: under the anchor, left edges aligned.
        {QRect(100, 100, 60, 20), QPoint(100, 120)},
        // Bottom right: left of the anchor, bottom one anchor height above its top.
        {QRect(900, 760, 60, 20), QPoint(900 - 244, 760 - 20 - 170)},
        // Only the bottom overflows: bottom on the anchor's top.
        {QRect(100, 700, 60, 20), QPoint(100, 700 - 170)},
        // An anchor beyond the desktop's right: only moved in to its right edge.
        {QRect(1100, 100, 60, 20), QPoint(1000 - 244, 120)},
    };
    for (const auto& c : cases) {
        QRect window = size;
        window.moveTopLeft(QPoint(c.anchor.x(), c.anchor.y() + c.anchor.height()));
        EXPECT_EQ(Panel::FitToDesktop(window, c.anchor, desktop).topLeft(), c.topLeft)
            << c.anchor.x() << "," << c.anchor.y();
    }
}

TEST(ColorPanel, HotCellAndChoices)
{
    qx::test::ensureApp();
    const struct {
        int mode;
        std::uint32_t color;
        int none, hot;
    } hots[] = {{0, rgb(1, 2, 3), 0, 92}, {0, rgb(255, 0, 0), 0, 4}, {0, 0xFFFFFF, 0, 85},
        {1, rgb(255, 0, 0), 1, 0}};
    for (const auto& c : hots) {
        Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), c.mode, c.color, c.none);
        panel.show();
        EXPECT_EQ(panel.GetHotCell(), c.hot) << c.color;
        // Mode 1 puts the "no color" row above the grid.
        EXPECT_EQ(panel.GetCellRect(1).top(), c.mode ? 2 + panel.GetRowHeight() : 2);
        // In mode 0 the grid lies where the row would be.
        EXPECT_EQ(panel.CellAt(panel.GetCellRect(0).center()) == 0, c.mode == 1);
    }

    // Keys drive the hot cell; Enter chooses it.
    {
        Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), 1, rgb(255, 0, 0), 0);
        panel.show();
        QTest::keyClick(&panel, Qt::Key_Right);
        EXPECT_EQ(panel.GetHotCell(), 11);
        QTest::keyClick(&panel, Qt::Key_Return);
        EXPECT_EQ(panel.result(), qx::platform::IDOK);
        EXPECT_EQ(panel.GetColor(), rgb(255, 128, 0));
        EXPECT_EQ(panel.GetNone(), 0);
    }
    // "no color" gives the flag and white; Escape keeps the colour.
    {
        Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), 1, rgb(1, 2, 3), 0);
        panel.show();
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.GetCellRect(0).center());
        EXPECT_EQ(panel.result(), qx::platform::IDOK);
        EXPECT_EQ(panel.GetNone(), 1);
        EXPECT_EQ(panel.GetColor(), 0xFFFFFFu);
    }
    {
        Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), 0, rgb(1, 2, 3), 0);
        panel.show();
        QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_EQ(panel.result(), qx::platform::IDCANCEL);
        EXPECT_EQ(panel.GetColor(), rgb(1, 2, 3));
    }
    // "other colors": the colour dialog's OK chooses and clears "none", its Cancel cancels.
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope(&prompter);
    prompter.answerColor(QColor(10, 20, 30));
    prompter.answerCancel(qx::platform::PromptKind::Color);
    const struct {
        int result;
        std::uint32_t color;
        int none;
    } other[] = {
        {qx::platform::IDOK, rgb(10, 20, 30), 0}, {qx::platform::IDCANCEL, rgb(1, 2, 3), 1}};
    for (const auto& c : other) {
        Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), 1, rgb(1, 2, 3), 1);
        panel.show();
        QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.GetCellRect(92).center());
        EXPECT_EQ(panel.result(), c.result);
        EXPECT_EQ(panel.GetColor(), c.color);
        EXPECT_EQ(panel.GetNone(), c.none);
    }
}

TEST(ColorPanel, OtherColorsSwatchShowsTheCurrentColour)
{
    qx::test::ensureApp();
    Panel panel(nullptr, nullptr, QRect(10, 10, 40, 20), 0, rgb(1, 2, 3), 0);
    panel.show();
    EXPECT_EQ(panel.GetHotCell(), Panel::kOtherColorsCell);
    const QImage shot = panel.grab().toImage();
    const QRect swatch = panel.GetSwatchRect(Panel::kOtherColorsCell);
    EXPECT_EQ(shot.pixelColor(swatch.center()), QColor(1, 2, 3));
    EXPECT_EQ(shot.pixelColor(panel.GetSwatchRect(4).center()), QColor(255, 0, 0));
    // The hot row is highlighted around its text.
    EXPECT_EQ(
        shot.pixelColor(panel.GetCellRect(92).topLeft() + QPoint(1, 1)), QColor(159, 170, 242));
}

}  // namespace
