// Reading as a person does: selecting and copying text, the thumbnails panel, full screen and
// read mode.
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "view/page_wnd.h"
#include "viewer/page_viewer.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class ModesJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(person.Start(
            {person.WriteFile(QStringLiteral("modes.pdf"), ProgramFixture::PdfBytes(5))}));
    }
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ModesJourney, SelectTextAndCopyIt)
{
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    // Over "alpha beta" of "alpha beta gamma delta" (Helvetica 20 at 40, 300).
    ASSERT_TRUE(person.DragPage(0, 38, 307, 138, 307));
    person.Key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text().simplified();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("alpha beta"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("delta"))) << copied.toStdString();
    // Select All and Copy take the whole page's text.
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(
        QGuiApplication::clipboard()->text().contains(QStringLiteral("alpha beta gamma delta")));
}

TEST_F(ModesJourney, AThumbnailClickShowsItsPage)
{
    ASSERT_TRUE(person.Click(QStringLiteral("Pages")));
    ASSERT_TRUE(person.WaitUntil([this] { return person.IsShown(QStringLiteral("3")); }));
    ASSERT_TRUE(person.Click(QStringLiteral("3")));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageIndex() == 2; }));
    EXPECT_EQ(person.PageBox(), QStringLiteral("3 / 5"));
}

TEST_F(ModesJourney, FullScreenShowsOnlyThePagesAndEscapeLeaves)
{
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("View"), QStringLiteral("Full Screen Mode")}));
    person.Settle();
    EXPECT_TRUE(person.MainWindow()->isFullScreen());
    EXPECT_FALSE(person.IsShown(QStringLiteral("File")));
    EXPECT_FALSE(person.IsShown(QStringLiteral("Hand tool")));
    // The page window fills the screen's width.
    EXPECT_GE(person.PageWindow()->width(), person.MainWindow()->width() - 40);
    person.Key(Qt::Key_Escape);
    person.Settle();
    EXPECT_FALSE(person.MainWindow()->isFullScreen());
    EXPECT_TRUE(person.IsShown(QStringLiteral("File")));
    EXPECT_TRUE(person.IsShown(QStringLiteral("Hand tool")));
}

// A seven-page file whose first page is turned to landscape by /Rotate 90.
QByteArray turnedFirstPage()
{
    auto opened = qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(7));
    qx::pdfcore::pageDictionary(opened.document, 0).set("Rotate", qx::pdfcore::Object::integer(90));
    return qx::pdfcore::saveToMemory(opened.document);
}

TEST(ModesPlaceJourney, FullScreenAndReadModeComeBackToThePageShownBefore)
{
    ProgramFixture program;
    Journey person {program};
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("turned.pdf"), turnedFirstPage())}));
    struct Mode {
        const char* what;
        QStringList menu;
        int leave;  // the key that leaves it; 0: the menu again
    } modes[] = {
        {"full screen by the menu", {QStringLiteral("View"), QStringLiteral("Full Screen Mode")},
            Qt::Key_Escape},
        {"full screen by the key", {}, Qt::Key_Escape},
        {"read mode", {QStringLiteral("View"), QStringLiteral("Read Mode")}, 0},
    };
    // Pages taller than the window, so that a place inside a page can be kept.
    for (int i = 0; i < 3; ++i)
        person.Key(Qt::Key_Plus, Qt::ControlModifier);
    person.Settle();
    // In the continuous layout, then one page at a time.
    const QStringList layouts[] = {{},
        {QStringLiteral("View"), QStringLiteral("Page Display"),
            QStringLiteral("Single Page View")}};
    for (const QStringList& layout : layouts) {
        SCOPED_TRACE(layout.isEmpty() ? "continuous" : "single page");
        if (!layout.isEmpty())
            ASSERT_TRUE(person.ChooseMenu(layout));
        person.Settle();
        // Page 4, scrolled down into it.
        for (int i = 0; i < 7 && person.PageBox() != QStringLiteral("4 / 7"); ++i) {
            person.Key(
                person.PageBox() < QStringLiteral("4 / 7") ? Qt::Key_PageDown : Qt::Key_PageUp,
                Qt::ControlModifier);
            person.Settle();
        }
        ASSERT_TRUE(person.WaitUntil([&] { return person.PageBox() == QStringLiteral("4 / 7"); }));
        ASSERT_TRUE(person.WheelPage(-1));
        person.Settle();
        ASSERT_EQ(program.PageIndex(), 3);
        // The point of page 4 at the window's top-left, in page units.
        float x = 0, y = 0;
        program.PageWindow()->ClientToPagePoint(3, &x, &y, 0, 0);
        const int scrollY = program.ScrollY(), scrollX = program.ScrollX();
        for (const Mode& m : modes) {
            SCOPED_TRACE(m.what);
            if (m.menu.isEmpty())
                person.Key(Qt::Key_F11);
            else
                ASSERT_TRUE(person.ChooseMenu(m.menu));
            person.Settle();
            EXPECT_EQ(program.PageIndex(), 3);
            if (m.leave)
                person.Key(m.leave);
            else
                ASSERT_TRUE(person.ChooseMenu(m.menu));
            person.Settle();
            EXPECT_FALSE(person.MainWindow()->isFullScreen());
            EXPECT_EQ(person.PageBox(), QStringLiteral("4 / 7"));
            EXPECT_EQ(program.PageIndex(), 3);
            // The same point of page 4 is at the top-left again, the scroll bars where they were.
            const QPoint there = program.PageWindow()->PageToClientPoint(3, x, y);
            EXPECT_NEAR(there.x(), 0, 3);
            EXPECT_NEAR(there.y(), 0, 3);
            EXPECT_NEAR(program.ScrollY(), scrollY, 3);
            EXPECT_NEAR(program.ScrollX(), scrollX, 3);
            EXPECT_EQ(program.PageWindow()->PageIndexAtPoint(
                          program.PageWindow()->width() / 2, program.PageWindow()->height() / 2),
                3);
        }
    }
}

TEST_F(ModesJourney, ReadModeHidesTheToolsUntilLeft)
{
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("View"), QStringLiteral("Read Mode")}));
    person.Settle();
    EXPECT_FALSE(person.IsShown(QStringLiteral("Hand tool")));
    EXPECT_FALSE(person.IsShown(QStringLiteral("Bookmark")));
    EXPECT_TRUE(person.IsShown(QStringLiteral("File")));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("View"), QStringLiteral("Read Mode")}));
    person.Settle();
    EXPECT_TRUE(person.IsShown(QStringLiteral("Hand tool")));
}

}  // namespace
