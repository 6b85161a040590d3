// The journey layer itself: what it refuses to act on, menus chosen by clicking, and no key or
// button held by one journey leaking into the next.
#include "journey.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// Each test opens a generated PDF in the running program and drives its main window through a
// Journey, then checks either what the person could do or that the attempt was refused. Refusals
// are reported as nonfatal test failures, so the tests wrap such calls in EXPECT_NONFATAL_FAILURE,
// which passes only when one failure containing the given text is raised. The state at stake
// outlives single calls: open popups, and the keys and buttons Qt considers held.
class JourneyLayer : public ::testing::Test {
protected:
    bool StartOn(int pages)
    {
        return person.Start(
            {person.WriteFile(QStringLiteral("doc.pdf"), ProgramFixture::PdfBytes(pages))});
    }
    ProgramFixture program;
    // Declared after the program it refers to, so it is built later and destroyed first.
    Journey person {program};
};

TEST_F(JourneyLayer, FindsByVisibleTextAndRefusesWhatCannotBeUsed)
{
    ASSERT_TRUE(StartOn(2));
    EXPECT_TRUE(person.Find(QStringLiteral("View")));
    EXPECT_TRUE(person.IsShown(QStringLiteral("/ 2")));
    EXPECT_NONFATAL_FAILURE(person.Find(QStringLiteral("No such thing")), "No such thing");

    // A button hidden, disabled, or moved out of its parent's area is refused, with the reason.
    QWidget* frame = person.MainWindow();
    auto* button = new QPushButton(QStringLiteral("Probe &Button"), frame);
    button->setGeometry(400, 300, 120, 30);
    button->show();
    EXPECT_TRUE(person.Find(QStringLiteral("Probe Button")));
    button->setEnabled(false);
    EXPECT_NONFATAL_FAILURE(person.Find(QStringLiteral("Probe Button")), "disabled");
    // Unlike Find, FindShown accepts a disabled control, so a journey can inspect what it could
    // not click.
    EXPECT_TRUE(person.FindShown(QStringLiteral("Probe Button")));
    button->setEnabled(true);
    // Ten pixels past the frame's right edge, the button is still shown to Qt but wholly clipped
    // by its parent.
    button->move(frame->width() + 10, 300);
    EXPECT_NONFATAL_FAILURE(person.Find(QStringLiteral("Probe Button")), "no visible area");
    button->move(400, 300);
    auto* cover = new QLabel(QStringLiteral("cover"), frame);
    // Spans x 380 to 580 and y 290 to 350, enclosing the button at 400, 300 sized 120 by 30.
    cover->setGeometry(380, 290, 200, 60);
    cover->show();
    EXPECT_NONFATAL_FAILURE(person.Find(QStringLiteral("Probe Button")), "covered");
    delete cover;
    button->hide();
    EXPECT_NONFATAL_FAILURE(person.Find(QStringLiteral("Probe Button")), "not shown");
    delete button;
}

TEST_F(JourneyLayer, ChoosesMenuEntriesByOpeningTheMenus)
{
    ASSERT_TRUE(StartOn(3));
    const QStringList entries =
        person.MenuEntries({QStringLiteral("View"), QStringLiteral("Page Navigation")});
    EXPECT_TRUE(entries.contains(QStringLiteral("Next Page")))
        << entries.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Page Navigation"), QStringLiteral("Next Page")}));
    // The index counts from zero, so page index 1 is shown as "2 / 3".
    EXPECT_EQ(program.PageIndex(), 1);
    EXPECT_EQ(person.PageBox(), QStringLiteral("2 / 3"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_NONFATAL_FAILURE(
        person.ChooseMenu({QStringLiteral("View"), QStringLiteral("No Such Entry")}),
        "No Such Entry");
    // The View menu was opened before the missing entry was noticed; a popup left open would take
    // the next input.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(JourneyLayer, KeysAndButtonsHeldDoNotLeakIntoTheNextJourney)
{
    ASSERT_TRUE(StartOn(1));
    ASSERT_TRUE(person.DragAt(person.PageWindow(), QPoint(50, 50), QPoint(60, 60)));
    person.KeyDown(Qt::Key_Shift, Qt::ShiftModifier);
    // Proves Shift is really held; otherwise the checks below would pass without testing anything.
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    {
        // The first journey is still alive here, so constructing the second one must itself clear
        // the held input.
        Journey next(program);
        EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
        EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    }
}

}  // namespace
