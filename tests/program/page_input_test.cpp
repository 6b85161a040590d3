// Keys and clicks on the page window of the running program.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "view/page_wnd.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using qx::test::ProgramFixture;

// Sends key presses and mouse moves to the page window and reads back the page index, the
// horizontal scroll offset and the page-size tip. Each test builds its own ProgramFixture and
// opens a generated PDF first, so nothing carries over between tests. Page changes are polled with
// WaitFor, while scrolling and the tip are read right after the event that causes them.
TEST(ProgramPageInput, NavigationKeysMoveBetweenPages)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(10));
    ASSERT_EQ(program.PageIndex(), 0);
    ASSERT_EQ(program.PageCount(), 10);

    program.Key(Qt::Key_End);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 9; }))
        << "End left page " << program.PageIndex();
    // Starting on the last page makes the jump visible; from page 0 the wait would succeed even if
    // the key did nothing.
    program.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }))
        << "Ctrl+Home left page " << program.PageIndex();
    program.Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }))
        << "Ctrl+Page Down left page " << program.PageIndex();
    program.Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
    program.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 9; }));
    program.Key(Qt::Key_Home);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
}

TEST(ProgramPageInput, ShiftRightScrollsAWidePageSideways)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    // Zoom in until the page is wider than the window.
    for (int i = 0; i < 6; ++i)
        program.Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(program.WaitForRendering());
    // Read after the zoom has been rendered, so an offset change caused by zooming cannot pass for
    // a scroll.
    const int before = program.ScrollX();
    program.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_GT(program.ScrollX(), before);
    const int scrolled = program.ScrollX();
    program.Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_LT(program.ScrollX(), scrolled);
}

TEST(ProgramPageInput, ThePageSizeTipShowsTheSizeInTheChosenUnit)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CPE_Preview* window = program.PageWindow();
    CPE_AppImpl* host = program.Host();
    QString unit;
    host->GetUnitName(unit, host->GetUnitType());
    ASSERT_FALSE(unit.isEmpty());
    // The page is 300 by 400 points. asprintf writes a dot whatever the locale, so the separator
    // is localized before the comparison.
    QString expected =
        QString::asprintf("%.2f * %.2f ", double(host->ConvertUnits(300, 0, host->GetUnitType())),
            double(host->ConvertUnits(400, 0, host->GetUnitType()))) +
        unit;
    host->LocalizeDecimalSeparator(&expected, 0);

    const QRect client = window->rect();
    program.MoveMouse(QPoint(client.left() + 5, client.bottom() - 5));
    EXPECT_TRUE(window->IsPageSizeTipShown());
    EXPECT_EQ(window->PageSizeTipText(), expected);
    // Leaving the corner must hide the tip again.
    program.MoveMouse(client.center());
    EXPECT_FALSE(window->IsPageSizeTipShown());
}

}  // namespace
