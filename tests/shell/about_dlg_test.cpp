/*
 * Checks the about box on two levels: functions for the version text and the frame zones run
 * against tables, and real dialogs are driven with simulated mouse and key events. The link tests
 * share a fixture that records each address to be opened in a list, so no browser starts. The link
 * and the close square follow the same rule, that a release of the mouse counts only after a
 * press.
 */
#include "shell/about_dlg.h"

#include "host/lang.h"
#include "shell/web_links.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutBox, VersionTextAndItsPlaceByLanguage)
{
    // The fourth part of the version is dropped, so 10.0.33.9999 gives 10.0.33. Language 1 puts
    // the number before the label, 0 and 2 put it after.
    const struct {
        qx::host::FileVersion version;
        int language;
        const char* expected;
    } cases[] = {
        {{5, 1, 2, 7}, 0, "Current version:5.1.2"},
        {{5, 1, 2, 7}, 1, "5.1.2Current version:"},
        {{10, 0, 33, 9999}, 2, "Current version:10.0.33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(
            qx::shell::AboutVersionText(QStringLiteral("Current version:"), c.version, c.language),
            QString::fromUtf8(c.expected));
    }
}

TEST(AboutBox, FrameZonesFollowTheHitTable)
{
    const QSize size(400, 300);
    const int caption = 26;
    const int frame = 3;
    // The corners reach further than the 3-pixel frame: row 5 at the right edge is still top
    // right. Row 27 is caption although the caption is only 26 high, which fits a caption that
    // starts below the frame.
    const struct {
        QPoint point;
        int zone;
    } cases[] = {
        {{0, 0}, kHtTopLeft},
        {{200, 1}, kHtTop},
        {{200, 10}, kHtCaption},
        {{200, 27}, kHtCaption},
        {{399, 5}, kHtTopRight},
        {{1, 150}, kHtLeft},
        {{200, 150}, kHtNowhere},
        {{398, 150}, kHtRight},
        {{0, 299}, kHtBottomLeft},
        {{200, 298}, kHtBottom},
        {{399, 299}, kHtBottomRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(qx::shell::AboutHitTestZone(size, c.point, caption, frame), c.zone);
    }
}

class LinkButtonTest : public ::testing::Test {
protected:
    LinkButtonTest()
        : opener_([this](const QUrl& url) {
            opened_.append(url);
            return true;
        })
    {}
    // Declared before opener_, whose callback appends here, so the list is built first and
    // destroyed last.
    QList<QUrl> opened_;
    qx::shell::ScopedUrlOpener opener_;
};

TEST_F(LinkButtonTest, PressAndReleaseOpensOnceAndReleaseAloneNothing)
{
    CAboutDlg dialog(nullptr);
    dialog.OnInitDialog();
    CPDE_LinkBtnEx* link = dialog.LinkButton();
    const QPoint inside = link->rect().center();
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(opened_.isEmpty());
    QTest::mousePress(link, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(link->GetState() & CPDE_BaseBtn::kPressed);
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0].toString(), QString::fromUtf8(qx::shell::kMakerWebAddress));
    EXPECT_FALSE(link->GetState() & CPDE_BaseBtn::kPressed);
    EXPECT_TRUE(link->GetState() & CPDE_BaseBtn::kToggled);
    // The earlier press has been used up, so another release opens nothing.
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside);
    EXPECT_EQ(opened_.size(), 1);
}

TEST_F(LinkButtonTest, EnterOnTheFocusedLinkOpens)
{
    CAboutDlg dialog(nullptr);
    dialog.show();
    dialog.activateWindow();
    CPDE_LinkBtnEx* link = dialog.LinkButton();
    link->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(opened_.size(), 1);
    // The key must stop at the link: in a QDialog an unhandled Enter can press a default button
    // and close the box.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(AboutBox, LinkIsFittedToItsTextKeepingItsBottomLeft)
{
    CAboutDlg dialog(nullptr);
    CPDE_LinkBtnEx* link = dialog.LinkButton();
    const QRect before = link->geometry();
    QRect out;
    link->SetLinkText(QStringLiteral("https://example.com/a/much/longer/address"), true, &out);
    EXPECT_EQ(out, link->geometry());
    EXPECT_EQ(out.left(), before.left());
    EXPECT_EQ(out.bottom(), before.bottom());
    const QRect text =
        QFontMetrics(link->GetFont())
            .boundingRect(QStringLiteral("https://example.com/a/much/longer/address"));
    // The link is 2 pixels larger than its text each way. As the bottom left stays put, a change
    // in size moves the top and right edges.
    EXPECT_EQ(out.width(), text.width() + 2);
    EXPECT_EQ(out.height(), text.height() + 2);
}

TEST(AboutBox, CloseSquareClosesTheBox)
{
    CAboutDlg dialog(nullptr);
    dialog.show();
    const QPoint close = dialog.CloseButtonRect().center();
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, close);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mousePress(&dialog, Qt::LeftButton, {}, close);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, close);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
