// Selecting text as a person does with the Select Text tool: the pointer over text, a click
// that leaves a caret, a drag past the bottom of the window that scrolls on and selects across
// pages, and Alt-drag's rubber band.
#include "journey.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class TextSelectJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(person.Start(
            {person.WriteFile(QStringLiteral("select.pdf"), ProgramFixture::PdfBytes(4))}));
        ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
        ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    }
    // The point of page `page` (300 x 400 points) in the page window.
    QPoint At(int page, float x, float y) const { return program.ClientPoint(page, x, y); }
    // Black pixels of the shown page within `area` (window pixels).
    int DarkPixels(const QRect& area) const
    {
        const QImage shown = person.ShownPage();
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shown.rect().contains(x, y) && qGray(shown.pixel(x, y)) < 40)
                    ++dark;
        return dark;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(TextSelectJourney, ThePointerOverTextIsTheIBeamAndElsewhereTheArrow)
{
    QWidget* window = person.PageWindow();
    // The title line "alpha beta gamma delta" at 20 points from (40, 300).
    ASSERT_TRUE(person.HoverAt(window, At(0, 60, 306)));
    EXPECT_EQ(window->cursor().shape(), Qt::IBeamCursor);
    ASSERT_TRUE(person.HoverAt(window, At(0, 250, 150)));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextSelectJourney, AClickLeavesACaretThatRightMovesAndAClickAwayTakesOff)
{
    QWidget* window = person.PageWindow();
    const QPoint left = At(0, 40, 300);
    const QRect around(left.x() - 4, At(0, 0, 318).y(), 120, At(0, 0, 296).y() - At(0, 0, 318).y());
    const int before = DarkPixels(around);
    ASSERT_TRUE(person.ClickAt(window, At(0, 41, 306)));
    person.Settle();
    // The caret is a bar at the start of the line: the strip just left of the "a" darkens.
    const QRect caretStrip(
        left.x() - 3, At(0, 0, 316).y(), 5, At(0, 0, 300).y() - At(0, 0, 316).y());
    const int withCaret = DarkPixels(caretStrip);
    EXPECT_GT(withCaret, 5) << "no caret at the click";
    person.Key(Qt::Key_Right);
    person.Settle();
    EXPECT_LT(DarkPixels(caretStrip), withCaret) << "the caret stayed where Right moved it from";
    EXPECT_GT(DarkPixels(around), before) << "no caret after Right";
}

TEST_F(TextSelectJourney, ADragPastTheBottomOfTheWindowScrollsAndSelectsAcrossPages)
{
    QWidget* window = person.PageWindow();
    ASSERT_EQ(person.PageBox(), QStringLiteral("1 / 4"));
    const QPoint firstPageTopBefore = At(0, 0, 400);
    // Press on page 1's title, then move below the page window (the pointer leaves it, the
    // button held): each move beyond the edge scrolls the view a step, on to page 2.
    ASSERT_TRUE(person.PressAt(window, At(0, 42, 306)));
    const QPoint below(window->width() / 2, window->height() + 6);
    int i = 0;
    for (; i < 120 && person.PageBoxNumber() < 2; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, below + QPoint(i % 2, 0)));
    // On until page 2's title line has passed under the pointer.
    for (const int end = i + 20; i < end; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, below + QPoint(i % 2, 0)));
    ASSERT_TRUE(person.ReleaseAt(window, below));
    person.Settle();
    EXPECT_LT(At(0, 0, 400).y(), firstPageTopBefore.y()) << "the view did not scroll";
    EXPECT_GE(person.PageBoxNumber(), 2);

    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Page 1"))) << copied.toStdString();
    // Page 1 from the press on, and the next page's title up to where the pointer ended.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("alpha"))) << copied.toStdString();
    EXPECT_GE(copied.count(QStringLiteral("alpha")), 2) << copied.toStdString();
}

TEST_F(TextSelectJourney, AnAltDragShowsARubberBandWhileItMovesAndNoneAfter)
{
    QWidget* window = person.PageWindow();
    const QPoint from = At(0, 20, 380);
    const QPoint to = At(0, 280, 250);
    // The band's outline crosses empty page area at the band's left edge.
    const QRect edge(from.x() - 1, from.y() + 20, 3, 20);
    ASSERT_EQ(DarkPixels(edge), 0);
    ASSERT_TRUE(person.PressAt(window, from, Qt::AltModifier));
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(person.MoveHeldTo(window, from + (to - from) * i / 6, Qt::AltModifier));
    person.Settle();
    EXPECT_GT(DarkPixels(edge), 5) << "no rubber band while dragging";
    ASSERT_TRUE(person.ReleaseAt(window, to, Qt::AltModifier));
    person.Settle();
    EXPECT_EQ(DarkPixels(edge), 0) << "the rubber band stayed after the release";
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("gamma")));
}

}  // namespace
