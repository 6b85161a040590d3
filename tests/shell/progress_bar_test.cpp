/*
 * Checks the gradient progress bar both by its computed values and by the pixels of a picture
 * grabbed from the widget. A fixture replaces the shared colour source with fixed red, blue and
 * black before each test and puts the previous source back afterwards, so expected colours do not
 * depend on the surroundings.
 */
#include "shell/progress_bar.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = qx::shell::setProgressColorSource([] {
            return qx::shell::ProgressColors {
                QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)};
        });
    }
    void TearDown() override { qx::shell::setProgressColorSource(previous_); }

    static QImage paint(CFXGradientProgressCtrl& bar)
    {
        // The same 200 pixels are passed to filledWidth, so its result can be read as a column in
        // the picture.
        bar.resize(200, 20);
        return bar.grab().toImage();
    }

    qx::shell::ProgressColorSource previous_;
};

TEST_F(ProgressBarTest, QuarterOfTheRangeFillsAQuarter)
{
    CFXGradientProgressCtrl bar;
    EXPECT_EQ(bar.startColor(), QColor(255, 0, 0));
    bar.setRange(0, 200);
    bar.setValue(50);
    bar.SetShowPercent(true);
    EXPECT_EQ(bar.filledWidth(200), 50);
    EXPECT_EQ(bar.percentText(), "25%");

    const QImage img = paint(bar);
    EXPECT_NE(img.pixelColor(2, 2), QColor(Qt::white));
    // The fill ends at column 50; columns 47 and 52 lie on either side of that edge.
    EXPECT_NE(img.pixelColor(47, 2), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(52, 2), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(190, 2), QColor(Qt::white));
    // The gradient runs from the start colour to the end colour.
    EXPECT_GT(img.pixelColor(2, 2).red(), img.pixelColor(47, 2).red());
    EXPECT_LT(img.pixelColor(2, 2).blue(), img.pixelColor(47, 2).blue());
    // The percentage is drawn in the middle, over the white part.
    bool text = false;
    // These columns are all past the 50 filled ones, so only the text can colour them.
    for (int x = 85; x < 115; ++x)
        for (int y = 0; y < 20; ++y)
            text |= img.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(text);
}

TEST_F(ProgressBarTest, NoPercentageUnlessAsked)
{
    CFXGradientProgressCtrl bar;
    bar.setRange(0, 200);
    bar.setValue(50);
    const QImage img = paint(bar);
    for (int x = 60; x < 200; ++x)
        ASSERT_EQ(img.pixelColor(x, 10), QColor(Qt::white)) << x;
}

TEST_F(ProgressBarTest, PercentageIsTruncatedAndRelativeToTheRange)
{
    // Position 2 in 0 to 3 is 66.7 percent, shown as 66%, and fills 133 of 133.3 pixels. The empty
    // range 10 to 10 must give 0, not a division by zero.
    const struct {
        int lower, upper, pos;
        const char* text;
        int filled;  // of 200 pixels
    } cases[] = {
        {0, 3, 2, "66%", 133},
        {0, 100, 100, "100%", 200},
        {0, 100, 0, "0%", 0},
        {50, 150, 100, "50%", 100},
        {10, 10, 10, "0%", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CFXGradientProgressCtrl bar;
        bar.setRange(c.lower, c.upper);
        bar.setValue(c.pos);
        EXPECT_EQ(bar.percentText(), c.text);
        EXPECT_EQ(bar.filledWidth(200), c.filled);
    }
}

TEST_F(ProgressBarTest, PositionOutsideTheRangePaintsButtonFaceOnly)
{
    CFXGradientProgressCtrl bar;
    bar.SetShowPercent(true);
    bar.setRange(0, 100);
    // The value has to be set while the range still holds it; narrowing the range afterwards
    // leaves 80 above the new maximum of 50.
    bar.setValue(80);
    bar.setRange(0, 50);  // the position falls outside
    ASSERT_FALSE(bar.positionInRange());
    const QImage img = paint(bar);
    const QColor face = bar.palette().color(QPalette::Button);
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 20; y += 3)
            ASSERT_EQ(img.pixelColor(x, y), face) << x << "," << y;
}

}  // namespace
