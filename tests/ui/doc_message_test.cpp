// The page window's message strip as the program's theme paints it.
#include "ui_test_env.h"

#include "platform/doc_message_ctrl.h"
#include "ui/visual_manager.h"

#include <QPainter>

namespace qx::ui::test {
namespace {

class DocMessageTest : public UiFixture {
protected:
    // The strip drawn over a marker colour; the picture.
    QImage draw(const QString& message)
    {
        CPE_DocMessageCtrl strip;
        strip.resize(120, 24);
        strip.SetMessageText(message);
        QImage image(strip.size(), QImage::Format_ARGB32);
        image.fill(kMarker);
        QPainter p(&image);
        strip.Draw(&p);
        return image;
    }
    static constexpr QRgb kMarker = 0xFF123456;
};

TEST_F(DocMessageTest, EmptyMessagePaintsTheRoundedStripWithoutText)
{
    // The UI manager made by the fixture installed the theme's drawing.
    ASSERT_TRUE(CPE_DocMessageCtrl::CurrentPainter());
    VIDI_ZovuDuzir::Options options;
    VIDI_ZovuDuzir theme(options);
    VIDI_ZovuDuzir::Install(&theme, false);
    const QImage empty = draw(QString());
    const QImage text = draw(QStringLiteral("210.00 X 297.00 mm"));
    VIDI_ZovuDuzir::Install(nullptr, false);

    const QColor fill(0xC8, 0xC8, 0xC8);
    // The top-left corner lies outside the rounded outline; the bottom-right one is within the
    // outline of the size plus 2.
    EXPECT_EQ(empty.pixel(0, 0), kMarker);
    EXPECT_EQ(empty.pixelColor(119, 23), fill);
    bool allFill = true;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 116; ++x)
            allFill = allFill && empty.pixelColor(x, y) == fill;
    EXPECT_TRUE(allFill);
    // With a message, text pixels in the middle differ from the fill.
    bool textDrawn = false;
    for (int x = 20; x < 100 && !textDrawn; ++x)
        textDrawn = text.pixelColor(x, 12) != fill;
    EXPECT_TRUE(textDrawn);
}

TEST_F(DocMessageTest, ErasingNeverPaintsAndTextChangesWaitForTheOwner)
{
    CPE_DocMessageCtrl strip;
    EXPECT_TRUE(strip.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(strip.autoFillBackground());
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(kMarker);
    {
        QPainter p(&image);
        EXPECT_TRUE(strip.OnEraseBkgnd(&p));
    }
    bool untouched = true;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            untouched = untouched && image.pixel(x, y) == kMarker;
    EXPECT_TRUE(untouched);
    strip.SetMessageText(QStringLiteral("A4"));
    EXPECT_EQ(strip.MessageText(), QStringLiteral("A4"));
}

}  // namespace
}  // namespace qx::ui::test
