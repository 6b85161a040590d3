// The full-screen bar, the floating frame of toolbars and the read-mode button.
#include "ui_test_env.h"

#include "ui/full_screen_bar.h"
#include "ui/mini_frame.h"
#include "ui/read_mode_btn.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace qx::ui::test;

namespace {

TEST(FullScreenBarPlacement, NearTheTopRightCornerAndLowerWithTheMenuBar)
{
    struct Case {
        QRect screen;
        bool menuBar;
        int left, right, top, bottom;
    };
    // The rows fit one rule in whole-number division. The square is 40 wide and its right edge
    // lies at the screen's right edge + 10 - 5 * (width / 100): 1920 + 10 - 95 = 1835. Its top is
    // height / 100, so 10 for 1080, plus 28 with the menu bar. For 99 pixels both quotients are 0,
    // and the square reaches 10 pixels past the screen.
    for (const Case& c : {Case {{0, 0, 1920, 1080}, false, 1795, 1835, 10, 50},
             Case {{0, 0, 1920, 1080}, true, 1795, 1835, 38, 78},
             Case {{1920, 0, 1280, 1024}, false, 3110, 3150, 10, 50},
             Case {{0, 0, 99, 99}, false, 69, 109, 0, 40}}) {
        SCOPED_TRACE(c.left);
        const QRect r = qx::ui::FullScreenBarRect(c.screen, c.menuBar);
        EXPECT_EQ(r.x(), c.left);
        // Position plus size is compared because QRect::right() and bottom() lie one pixel before
        // the real edge.
        EXPECT_EQ(r.x() + r.width(), c.right);
        EXPECT_EQ(r.y(), c.top);
        EXPECT_EQ(r.y() + r.height(), c.bottom);
    }
}

class DisplayBarsTest : public UiFixture {};

TEST_F(DisplayBarsTest, TheFullScreenBarSendsExitAndCannotBeClosed)
{
    CPE_FullScreenBar bar;
    ASSERT_TRUE(bar.Create(frame.get(), frame.get()));
    EXPECT_TRUE(bar.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(bar.isMovable());
    EXPECT_NEAR(bar.windowOpacity(), 180.0 / 255.0, 0.01);
    EXPECT_EQ(bar.iconSize(), QSize(24, 24));
    ASSERT_NE(bar.ExitAction(), nullptr);
    EXPECT_EQ(bar.ExitAction()->text(), QStringLiteral("Exit Full Screen"));
    EXPECT_FALSE(bar.ExitAction()->icon().isNull());
    EXPECT_EQ(bar.widgetForAction(bar.ExitAction())->size(), QSize(30, 30));
    EXPECT_EQ(bar.LoadState(), 0);
    EXPECT_EQ(bar.SaveState(), 0);
    bar.FloatAt(QRect(100, 10, 40, 40));
    bar.show();
    // QWidget::close() returns false when the close event is ignored, and the widget then stays
    // visible.
    EXPECT_FALSE(bar.close());
    EXPECT_TRUE(bar.isVisible());
    // Triggering posts the command, so the queue has to be delivered before the frame's list is
    // read.
    bar.ExitAction()->trigger();
    qx::platform::deliverPostedMessages();
    EXPECT_EQ(frame->commands, std::vector<int>({qx::ui::kExitFullScreenCommand}));
}

TEST_F(DisplayBarsTest, TheReadModeButtonSendsOnEveryReleaseAndKeepsItsImageForMinusOne)
{
    frame->show();
    CPE_ReadModeBtn button;
    ASSERT_TRUE(button.Create(frame.get(), qx::ui::kReadModeCommand, 0, qx::ui::kReadModeImage,
        qx::ui::kReadModeExitImage));
    button.SetNotifyTarget(frame.get());
    button.show();
    ASSERT_FALSE(button.Image().isNull());
    // The widget is 4 pixels wider and higher than its image; a 20 x 20 image would give 24 x 24.
    EXPECT_EQ(button.size(), button.Image().size() + QSize(4, 4));
    const QImage first = button.Image();

    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
    // The click before this already sent one command. This press must add none, so the count is
    // still 1 while the button is down.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
    EXPECT_TRUE(button.IsPushed());
    EXPECT_TRUE(frame->commands.size() == 1u);
    // The release lies outside the button and still sends the command, which makes two entries in
    // the list.
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 200));
    EXPECT_FALSE(button.IsPushed());
    EXPECT_EQ(frame->commands, std::vector<int>(2, qx::ui::kReadModeCommand));

    button.ChangeImage(-1);
    EXPECT_EQ(button.Image(), first);
    button.ShowReadMode(true);
    EXPECT_NE(button.Image(), first);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Exit Read Mode. "));
    button.ShowReadMode(false);
    EXPECT_EQ(button.Image(), first);
    EXPECT_EQ(button.toolTip(), QStringLiteral("View file in Read Mode"));

    // With respond-on-press the command goes out on the press.
    button.SetRespondOnPress(true);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
    // Two commands came from the releases above and the third from this press alone. The button is
    // already up again although no release was sent.
    EXPECT_EQ(frame->commands.size(), 3u);
    EXPECT_FALSE(button.IsPushed());
}

TEST_F(DisplayBarsTest, TheMiniFrameElidesItsTitleBeforeTheCloseButtonAndFadesWhileDragged)
{
    CPE_MiniFrame mini;
    auto* bar = new QToolBar(QStringLiteral("Short"));
    bar->addAction(QStringLiteral("A"));
    mini.SetContent(bar);
    mini.resize(160, 60);
    mini.show();
    EXPECT_EQ(mini.ShownTitle(), QStringLiteral("Short"));
    EXPECT_EQ(mini.CloseButton()->toolTip(), QStringLiteral("Close"));
    EXPECT_LT(mini.CaptionTextRect().right(), mini.CloseButton()->geometry().left());
    EXPECT_EQ(mini.CaptionTextRect().bottom(), mini.CaptionRect().bottom() - 3);
    mini.setWindowTitle(QStringLiteral("A toolbar with a very long title that cannot fit at all"));
    // 0x2026 is the ellipsis character that ends a shortened title; the width check below includes
    // it.
    EXPECT_TRUE(mini.ShownTitle().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(mini.font()).horizontalAdvance(mini.ShownTitle()),
        mini.CaptionTextRect().width());

    EXPECT_FALSE(qx::ui::TranslucentDragOnDepth(8));
    EXPECT_TRUE(qx::ui::TranslucentDragOnDepth(32));
    // The screen of the test run may have either kind of depth, so the expected opacity is chosen
    // by the same function: 150 / 255, about 0.59, or fully opaque.
    const bool deep = qx::ui::TranslucentDragOnDepth(mini.screen()->depth());
    mini.SetDragMode(true);
    EXPECT_NEAR(mini.windowOpacity(), deep ? 150.0 / 255.0 : 1.0, 0.01);
    mini.SetDragMode(false);
    EXPECT_NEAR(mini.windowOpacity(), 1.0, 0.01);

    // A drag on the caption moves the frame.
    const QPoint before = mini.pos();
    const QPoint grip = mini.CaptionTextRect().center();
    QTest::mousePress(&mini, Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_TRUE(mini.IsDragging());
    // The event is built by hand so that it carries the held left button and an exact global
    // position. The frame must follow by the same 30 and 20 pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)),
        QPointF(mini.mapToGlobal(grip + QPoint(30, 20))), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(&mini, &move);
    QTest::mouseRelease(&mini, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, 20));
    EXPECT_FALSE(mini.IsDragging());
    EXPECT_EQ(mini.pos(), before + QPoint(30, 20));
}

}  // namespace
