// Viewing as a person does: the fit and zoom commands from the tool pane, the menus and the
// keys; page layouts; rotating the view; scrolling with keys and the wheel. What is checked is
// where the pages are on screen.
#include "journey.h"

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Each test starts its own program on a four-page file, acts through `person` and then asks
// `program` where a page's corners lie. Positions are in the page window's own coordinates, so a
// page scrolled up past the window's edge has a negative top.
class ViewJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
        // file open.
        ASSERT_TRUE(person.Start(
            {person.WriteFile(QStringLiteral("view.pdf"), ProgramFixture::PdfBytes(4))}));
    }
    // Page `page` (300 x 400 points) as it lies in the page window.
    QRect PageOnScreen(int page) const
    {
        // PDF y grows upwards and window y downwards, so (0, 400) is the upright page's top left
        // corner and (300, 0) its bottom right. With the view turned a quarter these corners
        // change sides, and normalized() keeps width and height positive for the comparisons.
        return QRect(program.ClientPoint(page, 0, 400), program.ClientPoint(page, 300, 0))
            .normalized();
    }
    QRect Window() const { return person.PageWindow()->rect(); }
    bool Menu(const char* submenu, const char* entry)
    {
        return person.ChooseMenu(
            {QStringLiteral("View"), QString::fromLatin1(submenu), QString::fromLatin1(entry)});
    }

    ProgramFixture program;
    // Built from `program`, so it must stay declared after it: members are constructed in this
    // order and destroyed in reverse.
    Journey person {program};
};

TEST_F(ViewJourney, FitPageShowsTheWholePageEvenWhenScrolledIntoIt)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Width")));
    // The tolerance is a tenth of the window: at 1000 pixels wide, 900 to 1100 passes.
    EXPECT_NEAR(PageOnScreen(0).width(), Window().width(), Window().width() / 10);
    // Scrolled a third into page 1: its top is above the window.
    ASSERT_TRUE(person.WheelPage(-6));
    person.Settle();
    // Proves that the view really moved; otherwise Fit Page could pass on a page that was never
    // scrolled.
    ASSERT_LT(PageOnScreen(0).top(), 0);
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    EXPECT_TRUE(Window().contains(PageOnScreen(0))) << "page 1 at " << PageOnScreen(0).y();
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 4"));

    // The menu entry does the same.
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Width")));
    ASSERT_TRUE(person.WheelPage(-6));
    person.Settle();
    ASSERT_LT(PageOnScreen(0).top(), 0);
    ASSERT_TRUE(Menu("Zoom", "Zoom to Page Level"));
    EXPECT_TRUE(Window().contains(PageOnScreen(0))) << "page 1 at " << PageOnScreen(0).y();
}

TEST_F(ViewJourney, ZoomInAndOutWithTheKeysAndTheMenu)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    const int actual = PageOnScreen(0).width();
    // Guards the baseline, since the later comparisons would mean little on a collapsed page.
    ASSERT_GT(actual, 100);
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_Plus, Qt::ControlModifier);
    person.Settle();
    const int in = PageOnScreen(0).width();
    EXPECT_GT(in, actual);
    person.Key(Qt::Key_Minus, Qt::ControlModifier);
    person.Settle();
    // Exact on purpose: one step out must undo one step in without drifting by a pixel.
    EXPECT_EQ(PageOnScreen(0).width(), actual);
    ASSERT_TRUE(Menu("Zoom", "Zoom In"));
    EXPECT_EQ(PageOnScreen(0).width(), in);
    ASSERT_TRUE(Menu("Zoom", "Zoom Out"));
    EXPECT_EQ(PageOnScreen(0).width(), actual);
    ASSERT_TRUE(Menu("Zoom", "Fit Width"));
    EXPECT_NEAR(PageOnScreen(0).width(), Window().width(), Window().width() / 10);
    ASSERT_TRUE(Menu("Zoom", "Fit Height"));
    EXPECT_NEAR(PageOnScreen(0).height(), Window().height(), Window().height() / 10);
    ASSERT_TRUE(Menu("Zoom", "Actual Size"));
    EXPECT_EQ(PageOnScreen(0).width(), actual);
}

TEST_F(ViewJourney, LayoutsPlaceThePagesSideBySideOrOneAtATime)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    ASSERT_TRUE(Menu("Page Display", "Two Page View"));
    const QRect first = PageOnScreen(0), second = PageOnScreen(1);
    EXPECT_GT(second.left(), first.right());
    EXPECT_EQ(second.top(), first.top());
    // Fit Page is not chosen again after the layout change, yet both pages must lie whole in the
    // window.
    EXPECT_TRUE(Window().contains(first) && Window().contains(second));

    ASSERT_TRUE(Menu("Page Display", "Single Page View"));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_PageDown);
    person.Settle();
    // One page at a time: the next page takes the place of the first.
    EXPECT_EQ(person.PageBox(), QStringLiteral("2 / 4"));
    EXPECT_TRUE(Window().contains(PageOnScreen(1)));
}

TEST_F(ViewJourney, RotateViewTurnsThePagesAndBack)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    ASSERT_LT(PageOnScreen(0).width(), PageOnScreen(0).height());
    ASSERT_TRUE(person.Click(QStringLiteral("Rotate Right")));
    EXPECT_GT(PageOnScreen(0).width(), PageOnScreen(0).height());
    ASSERT_TRUE(person.Click(QStringLiteral("Rotate Left")));
    EXPECT_LT(PageOnScreen(0).width(), PageOnScreen(0).height());
    ASSERT_TRUE(Menu("Rotate View", "Clockwise"));
    // Relies on Rotate Left having restored the upright page; from a turned one, another quarter
    // turn would make it taller than wide again.
    EXPECT_GT(PageOnScreen(0).width(), PageOnScreen(0).height());
}

TEST_F(ViewJourney, KeysAndTheWheelScrollThePages)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Width")));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    const int top = PageOnScreen(0).top();
    person.Key(Qt::Key_Down);
    person.Settle();
    const int down = PageOnScreen(0).top();
    EXPECT_LT(down, top);
    person.Key(Qt::Key_PageDown);
    person.Settle();
    // Page Down must move more than half a window beyond the arrow key's step: with a height of
    // 800 and `down` at -40, the top must be below -440.
    EXPECT_LT(PageOnScreen(0).top(), down - Window().height() / 2);
    person.Key(Qt::Key_Up);
    person.Key(Qt::Key_PageUp);
    person.Settle();
    // One Up and one Page Up must cancel the two earlier moves exactly.
    EXPECT_EQ(PageOnScreen(0).top(), top);
    ASSERT_TRUE(person.WheelPage(-3));
    person.Settle();
    const int wheeled = PageOnScreen(0).top();
    EXPECT_LT(wheeled, top);
    ASSERT_TRUE(person.WheelPage(3));
    person.Settle();
    EXPECT_EQ(PageOnScreen(0).top(), top);
    // End shows the last page; the page box follows.
    person.Key(Qt::Key_End);
    person.Settle();
    EXPECT_EQ(person.PageBox(), QStringLiteral("4 / 4"));
}

}  // namespace
