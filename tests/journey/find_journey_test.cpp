// Finding text as a person does: Ctrl+F puts the caret in the tool pane's find box, Enter and
// the box's buttons walk the matches from the page shown, F3 and Shift+F3 go on from anywhere,
// the options menu changes what matches, and a long search shows its progress and can be
// cancelled. A word hyphenated at a line end is found once, its selection on both lines.
#include "journey.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>

#include <cmath>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// One page of 300 x 400 points per text, in Helvetica 20 at (40, 300).
QByteArray textPdf(const QStringList& pages)
{
    QList<QByteArray> contents;
    for (const QString& text : pages)
        contents.append("BT /F1 20 Tf 40 300 Td (" + text.toLatin1() + ") Tj ET\n");
    return ProgramFixture::PdfBytesOf(contents);
}

class FindJourney : public ::testing::Test {
protected:
    bool StartOn(const QStringList& pages)
    {
        return person.Start({person.WriteFile(QStringLiteral("find.pdf"), textPdf(pages))});
    }
    // The text the document has selected (what the page shows highlighted).
    QString Selected() const
    {
        IPDE_PEDocument* doc = program.Host() ? program.Host()->GetActiveDocument() : nullptr;
        IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
        return tool ? tool->GetSelectedText().trimmed() : QString();
    }
    // Lets a search that was started run to its end.
    bool SearchDone()
    {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        return person.WaitUntil([doc] { return !doc || !doc->IsSearchRunning(); });
    }
    int NotFoundCount() const
    {
        int n = 0;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            n += r.text == QLatin1String("Not Found");
        return n;
    }
    // Ctrl+F from the page, the text typed and Enter.
    void FindFromPage(const QString& text)
    {
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
        person.Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
        person.Type(text);
        person.Key(Qt::Key_Return);
        ASSERT_TRUE(SearchDone());
        person.Settle();
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(FindJourney, CtrlFPutsTheCaretInTheFindBoxWithItsTextSelected)
{
    ASSERT_TRUE(StartOn({QStringLiteral("a quick fox")}));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    EXPECT_FALSE(person.HasFocus(QStringLiteral("Find")));
    person.Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
    person.Type(QStringLiteral("quick"));
    EXPECT_EQ(person.TextOf(QStringLiteral("Find")), QStringLiteral("quick"));
    // A second Ctrl+F from the page selects the old text, so typing replaces it.
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_F, Qt::ControlModifier);
    person.Type(QStringLiteral("fox"));
    EXPECT_EQ(person.TextOf(QStringLiteral("Find")), QStringLiteral("fox"));
}

TEST_F(FindJourney, EnterSelectsTheFirstMatchOnThePageShownAndEnterAgainTheNext)
{
    ASSERT_TRUE(StartOn({QStringLiteral("a fox before"), QStringLiteral("Fox one and fox two"),
        QStringLiteral("nothing")}));
    // To page 2 with the page box.
    ASSERT_TRUE(person.Click(QStringLiteral("1")));
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Type(QStringLiteral("2"));
    person.Key(Qt::Key_Return);
    person.Settle();
    ASSERT_EQ(program.PageIndex(), 1);

    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(Selected(), QStringLiteral("Fox"));
    EXPECT_EQ(program.PageIndex(), 1);
    EXPECT_TRUE(person.HasFocus(QStringLiteral("Find")));
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(program.PageIndex(), 1);
    // On past the last page to the first.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(program.PageIndex(), 0);
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 3"));
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(NotFoundCount(), 0);
}

TEST_F(FindJourney, F3AndShiftF3FindTheNextAndThePreviousMatchFromThePage)
{
    ASSERT_TRUE(StartOn({QStringLiteral("Fox one fox two FOX three")}));
    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(Selected(), QStringLiteral("Fox"));
    // Focus back on the page; the keys still search.
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char* selected;
    } steps[] = {{Qt::NoModifier, "fox"}, {Qt::NoModifier, "FOX"}, {Qt::ShiftModifier, "fox"},
        {Qt::ShiftModifier, "Fox"}};
    for (const auto& step : steps) {
        person.Key(Qt::Key_F3, step.modifiers);
        ASSERT_TRUE(SearchDone());
        EXPECT_EQ(Selected(), QString::fromLatin1(step.selected));
    }
    // Shift+Enter in the box goes back too.
    person.Key(Qt::Key_F, Qt::ControlModifier);
    person.Key(Qt::Key_F3);
    ASSERT_TRUE(SearchDone());
    ASSERT_EQ(Selected(), QStringLiteral("fox"));
    person.Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("Fox"));
}

TEST_F(FindJourney, TheBoxButtonsShowTheirImagesAndSearch)
{
    ASSERT_TRUE(StartOn({QStringLiteral("Fox one fox two")}));
    for (const char* name : {"Find Option", "Find Previous", "Find Next"}) {
        const qx::test::OnScreen button = person.Find(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // Something darker than the white box is drawn on the button.
        const QImage image = button.widget->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 160;
        EXPECT_GT(dark, 3) << name << " shows no image";
    }
    ASSERT_TRUE(person.Click(QStringLiteral("Find")));
    person.Type(QStringLiteral("fox"));
    ASSERT_TRUE(person.Click(QStringLiteral("Find Next")));
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("Fox"));
    ASSERT_TRUE(person.Click(QStringLiteral("Find Next")));
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    ASSERT_TRUE(person.Click(QStringLiteral("Find Previous")));
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("Fox"));
}

TEST_F(FindJourney, TheOptionsMenuMakesTheSearchMatchCaseAndWholeWords)
{
    ASSERT_TRUE(StartOn({QStringLiteral("Fox foxes fox")}));
    QStringList entries;
    person.WhenMenuShown([&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << Journey::Plain(a->text());
        person.Click(QStringLiteral("Match case"));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Find Option")));
    EXPECT_EQ(
        entries, QStringList({QStringLiteral("Match case"), QStringLiteral("Whole word only")}));
    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(Selected(), QStringLiteral("fox"));  // "foxes", lower case, is the first
    person.WhenMenuShown([&](QMenu* menu) {
        EXPECT_TRUE(menu->actions().at(0)->isChecked());
        person.Click(QStringLiteral("Whole word only"));
    });
    ASSERT_TRUE(person.Click(QStringLiteral("Find Option")));
    FindFromPage(QStringLiteral("fox"));
    // Whole words: "foxes" is passed over; the lone "fox" is found.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(NotFoundCount(), 1);
}

TEST_F(FindJourney, ALongSearchShowsItsProgressAndCancelStopsIt)
{
    // Pages full of small text: reading 1,600 of them takes the search over a second.
    QList<QByteArray> contents;
    QByteArray full = "BT /F1 3 Tf 3.6 TL 20 390 Td";
    for (int line = 0; line < 100; ++line)
        full += " (words of a page that is full of small text and has no match at all) '";
    full += " ET\n";
    for (int i = 0; i < 1600; ++i)
        contents.append(i == 1599 ? QByteArray("BT /F1 20 Tf 40 300 Td (the fox) Tj ET\n") : full);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("find.pdf"), ProgramFixture::PdfBytesOf(contents))}));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_F, Qt::ControlModifier);
    person.Type(QStringLiteral("fox"));
    person.Key(Qt::Key_Return);
    QWidget* progress = nullptr;
    ASSERT_TRUE(
        person.WaitUntil([&] { return (progress = person.WindowWith(QStringLiteral("Cancel"))); }));
    bool counted = false;
    for (const QString& text : person.VisibleTexts(progress))
        counted |=
            text.startsWith(QStringLiteral("Searching ")) && text.endsWith(QStringLiteral("/1600"));
    EXPECT_TRUE(counted) << person.VisibleTexts(progress).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(person.ClickOn(person.FindIn(progress, QStringLiteral("Cancel"))));
    ASSERT_TRUE(SearchDone());
    person.Settle();
    // Stopped silently where it was: nothing selected, no message, the page shown unchanged.
    EXPECT_EQ(person.WindowWith(QStringLiteral("Cancel")), nullptr);
    EXPECT_EQ(NotFoundCount(), 0);
    EXPECT_EQ(Selected(), QString());
    EXPECT_EQ(person.PageBox(), QStringLiteral("1 / 1600"));

    // Searching again runs to the match.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(person.WaitUntil([this] { return Selected() == QStringLiteral("fox"); }, 60000));
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(person.PageBox(), QStringLiteral("1600 / 1600"));
    EXPECT_EQ(person.WindowWith(QStringLiteral("Cancel")), nullptr);
}

TEST_F(FindJourney, AWordHyphenatedAtALineEndIsFoundOnceWithBothParts)
{
    // One paragraph of Helvetica 20 on 24-point lines at y 300, 276 and 252.
    const QString path = person.WriteFile(QStringLiteral("hyphen.pdf"),
        ProgramFixture::PdfBytesOf({"BT /F1 20 Tf 40 300 Td 24 TL (one hyphen-) Tj "
                                    "(ation and two hyphen-) ' (ation end) ' ET"}));
    ASSERT_TRUE(person.Start({path}));
    // The lines (0 at the top) of the selection's rectangles on the page, by their middles.
    auto selectedLines = [&] {
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
        CFX_RectArray rects;
        if (tool)
            tool->GetPageSelectionRects(0, rects);
        std::vector<int> lines;
        for (const auto& r : rects)
            lines.push_back(int(std::lround((305 - (r.y0 + r.y1) / 2) / 24)));
        return lines;
    };
    FindFromPage(QStringLiteral("hyphenation"));
    EXPECT_EQ(Selected(), QStringLiteral("hyphenation"));
    EXPECT_EQ(selectedLines(), (std::vector<int> {0, 1}));
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(Selected(), QStringLiteral("hyphenation"));
    EXPECT_EQ(selectedLines(), (std::vector<int> {1, 2}));
    EXPECT_EQ(NotFoundCount(), 0);
    // Each once: the next Enter finds no more.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    EXPECT_EQ(NotFoundCount(), 1);
}

TEST_F(FindJourney, EveryHitIsScrolledWhollyIntoViewAndAfterTheLastNotFoundRestarts)
{
    // Tall pages: a hit at the top of page 1, one near the foot of page 2.
    const QString path = person.WriteFile(QStringLiteral("tall.pdf"),
        ProgramFixture::PdfBytesOf(
            {"BT /F1 20 Tf 40 1900 Td (fox one) Tj ET", "BT /F1 20 Tf 40 60 Td (fox two) Tj ET"},
            "[0 0 300 2000]"));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
    person.Settle();
    const QRect shown = person.PageWindow()->rect();
    auto inView = [&](int page, float y) {
        return shown.contains(program.ClientPoint(page, 42, y)) &&
            shown.contains(program.ClientPoint(page, 80, y + 16));
    };
    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(program.PageIndex(), 0);
    EXPECT_TRUE(inView(0, 1898));
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(program.PageIndex(), 1);
    EXPECT_TRUE(inView(1, 58)) << "the hit near the page's foot is out of sight";
    // Past the last hit: "Not Found", the view on the page where the round ended.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(NotFoundCount(), 1);
    EXPECT_EQ(program.PageIndex(), 0);
    // The next Enter starts afresh from there: the first hit, in sight.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(program.PageIndex(), 0);
    EXPECT_TRUE(inView(0, 1898));
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(NotFoundCount(), 1);
}

TEST_F(FindJourney, AfterTheOnlyHitNotFoundShowsTheStartPageAndTheNextEnterFindsItAgain)
{
    // The search starts on page 3 of 4; the one hit is on page 4.
    ASSERT_TRUE(StartOn({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
        QStringLiteral("a fox")}));
    ASSERT_TRUE(person.Click(QStringLiteral("1")));
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Type(QStringLiteral("3"));
    person.Key(Qt::Key_Return);
    person.Settle();
    ASSERT_EQ(program.PageIndex(), 2);
    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(program.PageIndex(), 3);
    // The round ends where it began, on page 3, not on page 1.
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(NotFoundCount(), 1);
    EXPECT_EQ(program.PageIndex(), 2);
    EXPECT_EQ(person.PageBox(), QStringLiteral("3 / 4"));
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(SearchDone());
    person.Settle();
    EXPECT_EQ(Selected(), QStringLiteral("fox"));
    EXPECT_EQ(program.PageIndex(), 3);
    EXPECT_EQ(NotFoundCount(), 1);
}

TEST_F(FindJourney, NoMatchSaysNotFound)
{
    ASSERT_TRUE(StartOn({QStringLiteral("alpha"), QStringLiteral("beta")}));
    FindFromPage(QStringLiteral("fox"));
    EXPECT_EQ(NotFoundCount(), 1);
    EXPECT_EQ(Selected(), QString());
}

}  // namespace
