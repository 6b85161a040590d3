// The icon browser: the preview's place in the sample frame, the open box's filter and the
// picture drawn after a file is chosen.
#include "editing/cmdlg_icon_browser.h"

#include "host/lang.h"
#include "platform/prompts.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Dlg = CPDE_CMDlg_BrowseImagDlg;

TEST(IconBrowser, PreviewKeepsTheAspectInsideTheArea)
{
    // The first row scales by 0.5 to 100 x 50 and centres it: top = 10 + (100 - 50) / 2 = 35. The
    // third scales by 0.25 to 25 x 100, and its left of 37.5 is cut to 37. Small pictures are not
    // enlarged. An empty picture gives an empty rectangle instead of a division by zero.
    const struct {
        QSize image;
        QRect area, drawn;
    } cases[] = {
        // Twice as wide as high in a square: full width, half height, centred.
        {QSize(200, 100), QRect(10, 10, 100, 100), QRect(10, 35, 100, 50)},
        // Smaller than the area: its own size.
        {QSize(20, 10), QRect(0, 0, 100, 100), QRect(40, 45, 20, 10)},
        {QSize(100, 400), QRect(0, 0, 100, 100), QRect(37, 0, 25, 100)},
        {QSize(0, 0), QRect(0, 0, 100, 100), QRect()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dlg::PreviewRect(c.image, c.area), c.drawn) << c.image.width();
    // Each line break becomes a bar, and one more bar closes the list, hence the double bar at the
    // end.
    EXPECT_EQ(Dlg::JoinFilter(QStringLiteral("PNG(*.png)\n*.png\nGIF(*.gif)\n*.gif\n")),
        QStringLiteral("PNG(*.png)|*.png|GIF(*.gif)|*.gif||"));
    // Long filters are cut so that the whole result is at most 511 characters.
    EXPECT_EQ(Dlg::JoinFilter(QString(600, u'a')).size(), 511);
}

TEST(IconBrowser, ChosenFileIsShownAndHandedBack)
{
    // Qt needs an application object before the first widget is made.
    qx::test::ensureApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scope(&prompter);
    // Queued before the click, because the open box takes its answer from here.
    prompter.answerOpenFile({path});

    Dlg dialog(nullptr, nullptr);
    dialog.resize(300, 300);
    dialog.show();
    QPushButton* ok = nullptr;
    QPushButton* browse = nullptr;
    // The buttons are found by control number, which does not depend on their captions; 1 is the
    // usual number of OK.
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (qx::host::GetDlgCtrlID(button) == 1)
            ok = button;
        if (qx::host::GetDlgCtrlID(button) == 2171)
            browse = button;
    }
    ASSERT_TRUE(ok && browse);
    EXPECT_FALSE(ok->isEnabled());
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.findChild<QLineEdit*>()->text(), path);

    QFrame* sample = nullptr;
    for (auto* frame : dialog.findChildren<QFrame*>())
        if (qx::host::GetDlgCtrlID(frame) == 2173)
            sample = frame;
    ASSERT_NE(sample, nullptr);
    // The picture is looked for in a shot of the whole dialog, so the frame's place must be in
    // dialog coordinates.
    const QRect area(sample->mapTo(&dialog, QPoint(0, 0)), sample->size());
    const QRect drawn = Dlg::PreviewRect(picture.size(), area);
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.pixelColor(drawn.center()), QColor(Qt::red));
    // The strip above the picture exists only if the picture does not fill the frame's height;
    // otherwise there is nothing to check.
    if (drawn.top() > area.top())
        EXPECT_NE(shot.pixelColor(QPoint(drawn.center().x(), area.top())), QColor(Qt::red));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.m_path, path);
}

}  // namespace
