// The main window as a document asks for it and as a person leaves it: full screen left when its
// document is closed, and the catalog's viewer preferences for the toolbars and the window's place.
#include "journey.h"
#include "pdf_objects.h"
#include "platform/prompts.h"

#include <QScreen>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A one-page document whose catalog carries `catalogExtra`.
QByteArray documentWith(const std::string& catalogExtra)
{
    // The strings become objects 1 to 5 in the order listed, which the references rely on: `/Pages
    // 2 0 R` means the second string and `/Contents 4 0 R` the fourth. Adding an object anywhere
    // but the end means renumbering them.
    return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 R "
        ">> >> /Contents 4 0 R >>",
        "<< /Length 44 >>\nstream\nBT /F1 20 Tf 40 300 Td (alpha beta) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// The frame's toolbars on screen (read, not acted on); the layout shows none of them at first.
int shownToolbars(QWidget* window)
{
    // The search takes in nested children. A bar without actions is not counted even when visible,
    // and `isVisible()` is also false for a bar whose parent is hidden.
    int shown = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (bar->isVisible() && !bar->actions().isEmpty())
            ++shown;
    return shown;
}

class WindowStateJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    // Built from `program`, so it must stay declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    Journey person {program};
};

TEST_F(WindowStateJourney, ClosingTheDocumentInFullScreenLeavesFullScreen)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("a.pdf"), ProgramFixture::PdfBytes(2)),
            person.WriteFile(QStringLiteral("b.pdf"), ProgramFixture::PdfBytes(1))}));
    ASSERT_EQ(person.TabTitles().size(), 2);
    // The first round closes one of two tabs (2 to 1), the second the last one (1 to 0). Each
    // round presses F11 afresh, so the second depends on the first close having left full screen.
    for (int tabs = 2; tabs >= 1; --tabs) {
        person.Key(Qt::Key_F11);
        person.Settle();
        ASSERT_TRUE(person.MainWindow()->isFullScreen()) << tabs << " tabs";
        // The "Hand tool" button stands for the tool buttons, which full screen hides.
        EXPECT_FALSE(person.IsShown(QStringLiteral("Hand tool")));
        person.Key(Qt::Key_W, Qt::ControlModifier);
        person.Settle();
        EXPECT_EQ(person.TabTitles().size(), tabs - 1);
        EXPECT_FALSE(person.MainWindow()->isFullScreen()) << "still full screen after Ctrl+W";
        EXPECT_TRUE(person.IsShown(QStringLiteral("File")));
    }
}

TEST_F(WindowStateJourney, ClosingTheLastTabInFullScreenGivesTheWindowBackWithItsPanels)
{
    // A document that opens with its bookmarks panel shown.
    const QByteArray bytes = qx::test::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /PageMode /UseOutlines >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 "
            "R >> >> /Contents 4 0 R >>",
            "<< /Length 44 >>\nstream\nBT /F1 20 Tf 40 300 Td (alpha beta) Tj ET\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
            "<< /Title (Chapter One) /Parent 6 0 R /Dest [3 0 R /Fit] >>"});
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("marked.pdf"), bytes)}));
    // Waiting for the bookmark's title makes sure the panel is up before F11, so full screen is
    // entered from a window that has it open.
    ASSERT_TRUE(person.WaitUntil([&] { return person.IsShown(QStringLiteral("Chapter One")); }));
    person.Key(Qt::Key_F11);
    person.Settle();
    ASSERT_TRUE(person.MainWindow()->isFullScreen());
    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(person.TabTitles().isEmpty());
    EXPECT_FALSE(person.MainWindow()->isFullScreen());
    EXPECT_TRUE(person.IsShown(QStringLiteral("File")));
    EXPECT_TRUE(person.IsShown(QStringLiteral("Hand tool")));
}

TEST_F(WindowStateJourney, ViewerPreferencesHideTheToolbarsAndCentreTheWindow)
{
    // `prefs` is pasted into the catalog, and the two flags say what the window should then show.
    // The empty first case is the baseline.
    struct Case {
        const char* name;
        std::string prefs;
        bool toolbars;
        bool centred;
    } cases[] = {
        {"plain.pdf", "", true, false},
        {"hide.pdf", "/ViewerPreferences << /HideToolbar true >>", false, false},
        {"centre.pdf", "/ViewerPreferences << /CenterWindow true >>", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = person.WriteFile(QString::fromLatin1(c.name), documentWith(c.prefs));
        // Started without a file, so the tool buttons are seen shown before the document's
        // preferences can act on them.
        ASSERT_TRUE(person.Start());
        QWidget* window = person.MainWindow();
        ASSERT_TRUE(person.IsShown(QStringLiteral("Hand tool")));
        // The answer is queued first because choosing Open asks for a file at once.
        program.Prompter().answerOpenFile({path});
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
        ASSERT_TRUE(person.WaitUntil([&] { return person.TabTitles().size() == 1; }));
        person.Settle();
        EXPECT_TRUE(person.IsShown(QStringLiteral("File"))) << "the menu bar stays";
        EXPECT_EQ(person.IsShown(QStringLiteral("Hand tool")), c.toolbars);
        // Zero in every case, even where "Hand tool" is shown: that button is not on a counted
        // `QToolBar`.
        EXPECT_EQ(shownToolbars(window), 0);
        if (!c.toolbars) {
            // Show Toolbars brings them back.
            person.Key(Qt::Key_F8);
            person.Settle();
            EXPECT_TRUE(person.IsShown(QStringLiteral("Hand tool")));
        }
        if (c.centred) {
            const QPoint centre = window->frameGeometry().center();
            const QPoint screen = window->screen()->availableGeometry().center();
            // `manhattanLength()` adds the horizontal and vertical offsets, so 2 and 2 pixels pass
            // while 3 and 2 fail. The small allowance covers rounding of the centres.
            EXPECT_LE((centre - screen).manhattanLength(), 4)
                << centre.x() << "," << centre.y() << " against " << screen.x() << ","
                << screen.y();
        }
        // Each case ends its run here, so the next `Start()` begins with a new window and no tab,
        // as the wait for exactly one tab needs.
        program.Stop();
    }
}

}  // namespace
