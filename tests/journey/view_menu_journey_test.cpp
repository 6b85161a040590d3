// The View menu's tool-group entries as a person uses them: each opens the task-pane page of its
// own group; Show/Hide > Menu Bar is ticked while the menu bar shows, and F9 hides and shows it.
#include "journey.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class ViewMenuJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ViewMenuJourney, AnnotationsDrawingMarkupsAndSignOpenTheirOwnPages)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("a.pdf"), ProgramFixture::PdfBytes(1))}));
    struct Case {
        QStringList menu;
        QString shown;   // a heading the page shows
        QString hidden;  // one of another page
    };
    for (const Case& c : {Case {{"View", "Comment", "Annotations"}, "Highlight", "Content Editing"},
             Case {{"View", "Comment", "Drawing Markups"}, "Drawing Markups", "Content Editing"},
             Case {{"View", "Sign"}, "Sign", "Annotations"},
             Case {{"View", "Edit Tools", "Content Editing"}, "Content Editing", "Annotations"}}) {
        ASSERT_TRUE(person.ChooseMenu(c.menu)) << c.menu.join('>').toStdString();
        person.Settle();
        EXPECT_TRUE(person.IsShown(c.shown)) << c.menu.join('>').toStdString();
        EXPECT_FALSE(person.IsShown(c.hidden)) << c.menu.join('>').toStdString();
    }
}

TEST_F(ViewMenuJourney, TheMenuBarEntryIsTickedWhileTheMenuBarShowsAndF9TogglesIt)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("a.pdf"), ProgramFixture::PdfBytes(1))}));
    auto* window = qobject_cast<QMainWindow*>(person.MainWindow());
    ASSERT_NE(window, nullptr);
    // The entry's tick as the Show/Hide menu last showed it.
    auto ticked = [&] {
        EXPECT_TRUE(person.MenuEntries({QStringLiteral("View"), QStringLiteral("Show/Hide")})
                        .contains(QStringLiteral("Menu Bar")));
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            if (Journey::Plain(menu->title()) == QLatin1String("Show/Hide"))
                for (QAction* a : menu->actions())
                    if (Journey::Plain(a->text()) == QLatin1String("Menu Bar"))
                        return a->isChecked();
        ADD_FAILURE() << "no Menu Bar entry";
        return false;
    };
    EXPECT_TRUE(window->menuBar()->isVisible());
    EXPECT_TRUE(ticked());
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_F9);
    person.Settle();
    EXPECT_FALSE(window->menuBar()->isVisible()) << "F9 left the menu bar shown";
    person.Key(Qt::Key_F9);
    person.Settle();
    EXPECT_TRUE(window->menuBar()->isVisible()) << "F9 did not bring the menu bar back";
    EXPECT_TRUE(ticked());
}

}  // namespace
