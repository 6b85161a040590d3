// The navigation panels' places as a person arranges them: the Bookmarks panel floated out of
// the panel bar in a frame of its own by the bar's menu, docked at the right side, and found
// there again after the program was closed and started anew; the bar of all the panels docked at
// the right by its menu, found there with every panel after a new start.
#include "journey.h"

#include "shell/main_frame.h"
#include "ui/panel_bar.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

class PanelsJourney : public ::testing::Test {
protected:
    // Right-clicks the thing and chooses the entry of the menu that opens.
    bool ChooseFromMenuOf(const OnScreen& target, const QString& entry)
    {
        bool chosen = false;
        person.WhenMenuShown(
            [&](QMenu* menu) { chosen = person.ClickOn(person.FindIn(menu, entry)); });
        if (!person.ClickOn(target, Qt::RightButton))
            return false;
        person.Settle();
        return chosen;
    }
    // The centre of what is found, in screen coordinates.
    static QPoint ScreenCentre(const OnScreen& found)
    {
        return found.widget ? found.widget->mapToGlobal(found.Centre()) : QPoint();
    }
    // The panel bar that shows the thing (its frame while it floats).
    static CPE_TabControlBar* BarOf(const OnScreen& found)
    {
        for (QWidget* w = found.widget; w; w = w->parentWidget())
            if (auto* bar = dynamic_cast<CPE_TabControlBar*>(w))
                return bar;
        return nullptr;
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(PanelsJourney, BookmarksFloatDockRightAndStayThereAfterARestart)
{
    const QString path =
        person.WriteFile(QStringLiteral("panels.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({path}));
    const int middle = person.MainWindow()->mapToGlobal(person.MainWindow()->rect().center()).x();
    ASSERT_TRUE(person.Click(QStringLiteral("Bookmark")));
    person.Settle();

    // Float: the panel leaves the main window for a frame of its own.
    ASSERT_TRUE(ChooseFromMenuOf(person.Find(QStringLiteral("Bookmark")), QStringLiteral("Float")));
    QWidget* floating = person.WindowWith(QStringLiteral("Bookmark"));
    ASSERT_NE(floating, nullptr);
    ASSERT_NE(floating, person.MainWindow());
    EXPECT_TRUE(floating->isWindow());
    // The other panels stay docked at the left.
    EXPECT_LT(ScreenCentre(person.Find(QStringLiteral("Pages"))).x(), middle);

    // Dock Right: the panel's tab is back in the main window, at its right side.
    ASSERT_TRUE(ChooseFromMenuOf(
        person.FindIn(floating, QStringLiteral("Bookmark")), QStringLiteral("Dock Right")));
    person.Settle();
    OnScreen bookmarks = person.Find(QStringLiteral("Bookmark"));
    ASSERT_TRUE(bookmarks);
    EXPECT_GT(ScreenCentre(bookmarks).x(), middle);
    ASSERT_NE(BarOf(bookmarks), nullptr);
    EXPECT_FALSE(BarOf(bookmarks)->isFloating());

    // A new start of the program shows the same arrangement.
    program.Stop();
    ASSERT_TRUE(person.Start({path}));
    person.Settle();
    bookmarks = person.Find(QStringLiteral("Bookmark"));
    ASSERT_TRUE(bookmarks);
    EXPECT_GT(ScreenCentre(bookmarks).x(),
        person.MainWindow()->mapToGlobal(person.MainWindow()->rect().center()).x());
    ASSERT_NE(BarOf(bookmarks), nullptr);
    EXPECT_FALSE(BarOf(bookmarks)->isFloating());
    const OnScreen pages = person.Find(QStringLiteral("Pages"));
    ASSERT_TRUE(pages);
    EXPECT_LT(ScreenCentre(pages).x(),
        person.MainWindow()->mapToGlobal(person.MainWindow()->rect().center()).x());
    EXPECT_NE(BarOf(pages), BarOf(bookmarks));

    // Dock Left puts the panel back among the others, in their bar.
    ASSERT_TRUE(ChooseFromMenuOf(bookmarks, QStringLiteral("Dock Left")));
    bookmarks = person.Find(QStringLiteral("Bookmark"));
    ASSERT_TRUE(bookmarks);
    EXPECT_LT(ScreenCentre(bookmarks).x(),
        person.MainWindow()->mapToGlobal(person.MainWindow()->rect().center()).x());
    EXPECT_EQ(BarOf(bookmarks), BarOf(person.Find(QStringLiteral("Pages"))));
}

TEST_F(PanelsJourney, TheBarOfSeveralPanelsDockedRightStaysThereAfterARestart)
{
    const QString path = person.WriteFile(QStringLiteral("bar.pdf"), ProgramFixture::PdfBytes(3));
    const QString other =
        person.WriteFile(QStringLiteral("other.pdf"), ProgramFixture::PdfBytes(2));
    ASSERT_TRUE(person.Start({other}));
    program.Prompter().answerOpenFile({path});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 3; }));
    person.Settle();
    auto middle = [this] {
        return person.MainWindow()->mapToGlobal(person.MainWindow()->rect().center()).x();
    };
    const OnScreen pages = person.Find(QStringLiteral("Pages"));
    ASSERT_TRUE(pages);
    CPE_TabControlBar* bar = BarOf(pages);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(BarOf(person.Find(QStringLiteral("Bookmark"))), bar) << "one bar of several tabs";
    ASSERT_LT(ScreenCentre(pages).x(), middle());

    ASSERT_TRUE(ChooseFromMenuOf(pages, QStringLiteral("Dock Right")));
    person.Settle();
    for (const QString& tab : {QStringLiteral("Pages"), QStringLiteral("Bookmark")}) {
        const OnScreen found = person.Find(tab);
        ASSERT_TRUE(found) << tab.toStdString();
        EXPECT_GT(ScreenCentre(found).x(), middle()) << tab.toStdString();
    }
    // The other document's tab shows its panels there too.
    ASSERT_TRUE(person.Click(QStringLiteral("other.pdf")));
    person.Settle();
    for (const QString& tab : {QStringLiteral("Pages"), QStringLiteral("Bookmark")}) {
        const OnScreen found = person.Find(tab);
        ASSERT_TRUE(found) << tab.toStdString();
        EXPECT_GT(ScreenCentre(found).x(), middle()) << tab.toStdString() << " in other.pdf";
    }

    program.Stop();
    ASSERT_TRUE(person.Start({path}));
    person.Settle();
    CPE_TabControlBar* again = nullptr;
    for (const QString& tab : {QStringLiteral("Pages"), QStringLiteral("Bookmark")}) {
        const OnScreen found = person.Find(tab);
        ASSERT_TRUE(found) << tab.toStdString();
        EXPECT_GT(ScreenCentre(found).x(), middle()) << tab.toStdString() << " after the restart";
        if (!again)
            again = BarOf(found);
        EXPECT_EQ(BarOf(found), again) << tab.toStdString() << " in the one bar";
    }
}

}  // namespace
