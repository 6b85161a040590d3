// The View menu's tool-group entries as a person uses them: each opens the task-pane page of its
// own group.
#include "journey.h"

#include <gtest/gtest.h>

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

}  // namespace
