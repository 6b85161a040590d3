// The document tabs: their row, hover and active states, drawing and presses.
#include "ui/caption_tabs.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

class Window : public IPE_TabDocWindow {
public:
    explicit Window(QString title)
        : m_title(std::move(title))
    {}
    QString GetTabTitle() override { return m_title; }
    QString GetTabToolTip() override { return QStringLiteral("/docs/") + m_title; }

private:
    QString m_title;
};

class Host : public IPE_CaptionTabsHost {
public:
    void ShowTabWindow(IPE_TabDocWindow* window) override { shown.push_back(window); }
    void CloseTabWindow(IPE_TabDocWindow* window) override { closed.push_back(window); }
    void RedrawTabs() override { ++redraws; }
    std::vector<IPE_TabDocWindow*> shown, closed;
    int redraws = 0;
};

class CaptionTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        tabs.SetLayoutValues(168, 29, 14, 4, 1000, 33);
        tabs.AddTab(&a);
        tabs.AddTab(&b);
        tabs.AddTab(&c);
    }
    QImage draw() const
    {
        QImage image(700, 40, QImage::Format_ARGB32);
        image.fill(QColor(0x12, 0x34, 0x56));
        QPainter painter(&image);
        tabs.DrawAll(painter);
        return image;
    }
    std::vector<int> states() const
    {
        std::vector<int> out;
        for (int i = 0; i < tabs.Count(); ++i)
            out.push_back(tabs.At(i)->state);
        return out;
    }

    Window a {QStringLiteral("a.pdf")}, b {QStringLiteral("b.pdf")}, c {QStringLiteral("c.pdf")};
    Host host;
    CPE_TabList tabs {&host};
};

TEST_F(CaptionTabsTest, TabsLieInOneRowWithTheirCloseBoxAtTheRight)
{
    for (int i = 0; i < 3; ++i) {
        const CPE_Tab* tab = tabs.At(i);
        EXPECT_EQ(tab->rect, QRect(14 + i * 170, 4, 168, 29)) << i;
        const int right = 14 + i * 170 + 168;
        EXPECT_EQ(tab->closeRect, QRect(right - 29 / 2 - 2, 4, 29 / 2, 29)) << i;
    }
    EXPECT_EQ(tabs.At(1)->title, QStringLiteral("b.pdf"));
    // The last added is active, the others normal.
    EXPECT_EQ(states(), (std::vector<int> {0, 0, 2}));
    tabs.Activate(&a);
    EXPECT_EQ(states(), (std::vector<int> {2, 0, 0}));
}

TEST_F(CaptionTabsTest, MovingFromOneTabToAnotherChangesBothInOneRedraw)
{
    EXPECT_TRUE(tabs.OnMouseMove(tabs.At(0)->rect.center()));
    EXPECT_EQ(states(), (std::vector<int> {1, 0, 2}));
    EXPECT_EQ(host.redraws, 1);
    EXPECT_FALSE(tabs.OnMouseMove(tabs.At(0)->rect.center() + QPoint(3, 0)));  // still on it
    EXPECT_TRUE(tabs.OnMouseMove(tabs.At(1)->rect.center()));
    EXPECT_EQ(states(), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(host.redraws, 2);
    // Onto the active tab: the hover goes; its close box alone also counts as a change.
    EXPECT_TRUE(tabs.OnMouseMove(tabs.At(2)->rect.center() - QPoint(40, 0)));
    EXPECT_EQ(states(), (std::vector<int> {0, 0, 2}));
    EXPECT_FALSE(tabs.OnMouseMove(tabs.At(2)->rect.center() - QPoint(40, 0)));
    EXPECT_TRUE(tabs.OnMouseMove(tabs.At(2)->closeRect.center()));
    tabs.OnMouseMove(tabs.At(1)->rect.center());
    tabs.OnMouseLeave();
    EXPECT_EQ(states(), (std::vector<int> {0, 0, 2}));
}

TEST_F(CaptionTabsTest, OnlyTheActiveTabDrawsItsCloseMark)
{
    const QImage image = draw();
    for (int i = 0; i < 3; ++i) {
        const QRect& box = tabs.At(i)->closeRect;
        // The glyph is right-aligned 2 pixels before the box's right edge, centred in height.
        const QPoint glyph(box.x() + box.width() - 2 - 14, box.y() + (box.height() - 14) / 2);
        const QColor centre = image.pixelColor(glyph + QPoint(6, 6));
        if (i == 2)
            EXPECT_EQ(centre, QColor(0x52, 0x52, 0x52)) << i;
        else
            EXPECT_EQ(centre, QColor(0xCC, 0xCC, 0xCC)) << i;
    }
    // Fills by state and the black top edge.
    EXPECT_EQ(
        image.pixelColor(tabs.At(2)->rect.topLeft() + QPoint(3, 2)), QColor(0xF2, 0xF2, 0xF2));
    EXPECT_EQ(image.pixelColor(tabs.At(0)->rect.topLeft() + QPoint(3, 0)), QColor(0, 0, 0));
}

TEST_F(CaptionTabsTest, PressesSwitchOrAskToCloseAndATabGoesOnlyWithItsWindow)
{
    // The close box of a tab that is not active switches to it.
    tabs.OnLButtonDown(tabs.At(0)->closeRect.center());
    EXPECT_EQ(host.shown, (std::vector<IPE_TabDocWindow*> {&a}));
    EXPECT_TRUE(host.closed.empty());
    EXPECT_EQ(states(), (std::vector<int> {2, 0, 0}));
    // The active tab away from its close box: nothing.
    tabs.OnLButtonDown(tabs.At(0)->rect.topLeft() + QPoint(5, 5));
    EXPECT_EQ(host.shown.size(), 1u);
    // Its close box asks the window; the tab stays until the window is gone.
    tabs.OnLButtonDown(tabs.At(0)->closeRect.center());
    EXPECT_EQ(host.closed, (std::vector<IPE_TabDocWindow*> {&a}));
    EXPECT_EQ(tabs.Count(), 3);
    tabs.RemoveTab(&a);
    ASSERT_EQ(tabs.Count(), 2);
    EXPECT_EQ(tabs.At(0)->window, &b);
    EXPECT_EQ(tabs.At(0)->rect.x(), 14);  // laid out again
    // Between tabs: nothing.
    tabs.OnLButtonDown(QPoint(14 + 169, 10));
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(CaptionTabsTest, AnEmptyListDrawsNothing)
{
    tabs.RemoveTab(&a);
    tabs.RemoveTab(&b);
    tabs.RemoveTab(&c);
    EXPECT_EQ(tabs.Count(), 0);
    QImage blank(700, 40, QImage::Format_ARGB32);
    blank.fill(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(draw(), blank);
    EXPECT_FALSE(tabs.OnMouseMove(QPoint(20, 10)));
    tabs.OnLButtonDown(QPoint(20, 10));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(host.closed.empty());
}

}  // namespace
