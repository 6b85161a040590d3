// Document tabs as a person uses them: in a 1000-pixel-wide window the row of nine documents
// keeps the active tab whole and clear of the caption buttons, a click on a tab shows its
// document, and Ctrl+Tab and Ctrl+Shift+Tab step through every document.
#include "journey.h"

#include "shell/main_frame.h"

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::OnScreen;
using qx::test::ProgramFixture;

class TabsJourney : public ::testing::Test {
protected:
    // Nine documents named doc1.pdf to doc9.pdf of 1 to 9 pages; the last one is shown.
    bool StartWithNine()
    {
        QStringList files;
        for (int i = 1; i <= 9; ++i)
            files << person.WriteFile(
                QStringLiteral("doc%1.pdf").arg(i), ProgramFixture::PdfBytes(i));
        if (!person.Start(files))
            return false;
        person.MainWindow()->resize(1000, person.MainWindow()->height());
        person.Settle();
        return program.MainFrame()->CountTabs() == 9;
    }
    QString Shown() const { return person.MainWindow()->windowTitle().section(u' ', 0, 0); }
    // The tab of that document is on screen whole: as wide as the tabs of the row and left of
    // the caption buttons.
    void ExpectWhole(const QString& title)
    {
        const OnScreen tab = person.Find(title);
        ASSERT_TRUE(tab) << title.toStdString();
        EXPECT_GE(tab.rect.width(), 90) << title.toStdString();
        const QPoint right = tab.widget->mapTo(person.MainWindow(), tab.rect.topRight());
        EXPECT_LT(right.x(), program.MainFrame()->CaptionButtonRect(0).left());
        EXPECT_EQ(tab.rect.width(), person.Find(Shown()).rect.width());
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(TabsJourney, TheActiveTabIsWholeInANarrowWindowAndAClickSwitches)
{
    ASSERT_TRUE(StartWithNine());
    EXPECT_EQ(person.TabTitles().size(), 9);
    EXPECT_EQ(Shown(), QStringLiteral("doc9.pdf"));
    ExpectWhole(QStringLiteral("doc9.pdf"));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 9"));
    // A tab still on screen takes a click and shows its document, whole.
    ASSERT_TRUE(person.Click(QStringLiteral("doc6.pdf")));
    person.Settle();
    EXPECT_EQ(Shown(), QStringLiteral("doc6.pdf"));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 6"));
    ExpectWhole(QStringLiteral("doc6.pdf"));
}

TEST_F(TabsJourney, CtrlTabStepsThroughEveryDocumentAndBack)
{
    ASSERT_TRUE(StartWithNine());
    QStringList seen;
    for (int i = 0; i < 9; ++i) {
        person.Key(Qt::Key_Tab, Qt::ControlModifier);
        person.Settle();
        seen << Shown();
        ExpectWhole(Shown());
    }
    EXPECT_EQ(seen,
        (QStringList {QStringLiteral("doc1.pdf"), QStringLiteral("doc2.pdf"),
            QStringLiteral("doc3.pdf"), QStringLiteral("doc4.pdf"), QStringLiteral("doc5.pdf"),
            QStringLiteral("doc6.pdf"), QStringLiteral("doc7.pdf"), QStringLiteral("doc8.pdf"),
            QStringLiteral("doc9.pdf")}));
    person.Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    person.Settle();
    EXPECT_EQ(Shown(), QStringLiteral("doc8.pdf"));
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 8"));
}

}  // namespace
