// The press feedback of push buttons on the page window's pixels.
#include "forms/button.h"

#include "../common/qx_test_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

TEST(PushButtonFeedback, InvertXorsTheBoxAndOutlineInvertsItsRing)
{
    qx::test::ensureApp();
    auto draw = [](int mode) {
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawPushFeedback(&painter, {10, 10, 30, 30}, mode, 2);
        painter.end();
        return image;
    };
    // Invert: white XOR the colour 0x8ECCFF (blue 0x8E, green 0xCC, red 0xFF) inside only.
    const QImage invert = draw(1);
    EXPECT_EQ(QColor(invert.pixel(20, 20)), QColor(0x00, 0x33, 0x71));
    EXPECT_EQ(QColor(invert.pixel(10, 10)), QColor(0x00, 0x33, 0x71));
    EXPECT_EQ(QColor(invert.pixel(29, 29)), QColor(0x00, 0x33, 0x71));
    EXPECT_EQ(QColor(invert.pixel(30, 30)), QColor(Qt::white));
    // Outline: the 2-pixel ring turns black, the middle stays.
    const QImage outline = draw(2);
    EXPECT_EQ(QColor(outline.pixel(10, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(outline.pixel(11, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(outline.pixel(12, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(outline.pixel(20, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(outline.pixel(9, 20)), QColor(Qt::white));
    // Push and none add nothing.
    for (int mode : {0, 3, 4})
        EXPECT_EQ(QColor(draw(mode).pixel(20, 20)), QColor(Qt::white)) << mode;
}

}  // namespace
