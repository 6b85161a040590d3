/*
 * Builds small PDF documents in memory and runs the text finders over form field values,
 * annotation comments, outline titles and the text drawn by annotation appearances. Objects that
 * refer to each other are reserved with an empty add and filled by setObject once the numbers are
 * known; those numbers are also the ids some finders report. The flags passed to a search are 0
 * for plain, 1 for matching case and 2 for whole words. The appearance tests share one page, and
 * there StartFind must come before FindNext or FindPrev. Where a search runs on a
 * CPDE_FinderThread, its results are read after Wait.
 */
#include <gtest/gtest.h>

#include "pdfcore/page.h"
#include "text_page_fixture.h"
#include "viewer/finder.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// One search in one field. The number of snippets is also the count CollectFieldMatches must
// return, so an empty list means that nothing is found.
struct FieldCase {
    const char* field;
    const char* text;
    int flags;
    const char* tag;
    std::vector<QString> snippets;
};

// A match is reported as a snippet with some of the words around it, not as the bare search text:
// "big" in "Hello big world again and more" gives "hello big world".
TEST(FinderTest, FieldMatchesFollowCaseWholeWordAndStampRules)
{
    // Without the case flag the snippets come back in lower case. With the tag "Stamp" the field
    // text counts as upper case: "Approved" is found by "APPROVED" even when case matters, while
    // "Approved" as typed is not. A line break counts as one blank, so "one line" matches across
    // "one\r\nline". With flag 2, "bigger" is passed over and the snippet is the word "big" alone.
    const std::vector<FieldCase> cases = {
        {"Hello big world again and more", "big", 0, "", {QStringLiteral("hello big world")}},
        {"bigger big", "big", 2, "", {QStringLiteral("big")}},
        {"bigger big", "big", 0, "", {QStringLiteral("bigger big")}},  // goes on after the snippet
        {"Approved", "APPROVED", 1, "Stamp", {QStringLiteral("APPROVED")}},
        {"Approved", "Approved", 1, "Stamp", {}},
        {"Approved", "approved", 0, "Stamp", {QStringLiteral("APPROVED")}},
        {"line one\r\nline two", "one line", 0, "", {QStringLiteral("line one line two")}},
        {"", "x", 0, "", {}},
    };
    for (const FieldCase& c : cases) {
        QStringList texts;
        std::vector<int> ids;
        const int n = CollectFieldMatches({QString::fromUtf8(c.text), c.flags},
            QString::fromUtf8(c.field), 7, texts, ids, QString::fromUtf8(c.tag));
        EXPECT_EQ(n, int(c.snippets.size())) << c.field << " / " << c.text;
        EXPECT_EQ(texts, QStringList(c.snippets.begin(), c.snippets.end()))
            << c.field << " / " << c.text;
        // The 7 is the id handed in for the field. It is added once for each snippet, which keeps
        // the texts and ids parallel.
        EXPECT_EQ(ids, std::vector<int>(c.snippets.size(), 7));
    }
}

// The 70000 letters and a blank put "needle" at offset 70001. A word start kept in 16 bits would
// wrap to 4465 there and the match would be lost or cut from the wrong place.
TEST(FinderTest, WordStartsBeyond65535AreFound)
{
    QString field(70000, QLatin1Char('x'));
    field += QStringLiteral(" needle tail");
    QStringList texts;
    std::vector<int> ids;
    EXPECT_EQ(
        CollectFieldMatches({QStringLiteral("needle"), 2}, field, 1, texts, ids, QString()), 1);
    ASSERT_EQ(texts.size(), 1);
    // The snippet takes in the word before the match, here 70000 letters long, so its end is
    // compared instead of the whole text. The following word "tail" is not part of it.
    EXPECT_TRUE(texts[0].endsWith(QLatin1String("x needle")));
}

// Comments are counted per annotation, not per occurrence. The first one has "tea" three times and
// counts once, the second matches through its /T entry although it has no /Type, and neither the
// link nor the widget counts, which leaves 2.
TEST(FinderTest, CommentMatchesCountAnnotationsOnce)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int a =
        pdf.add("<< /Type /Annot /Subtype /Text /Contents (tea for two, tea for me, tea) >>");
    const int b = pdf.add("<< /Subtype /Highlight /T (Tea Drinker) >>");
    const int c = pdf.add("<< /Type /Annot /Subtype /Link /Contents (tea) >>");
    const int w =
        pdf.add("<< /Type /Annot /Subtype /Widget /FT /Ch /Opt [(green tea) [(e) (black tea)]] >>");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" +
        std::to_string(a) + " 0 R " + std::to_string(b) + " 0 R " + std::to_string(c) + " 0 R " +
        std::to_string(w) + " 0 R] >>");
    // Object 2 is the page tree node that the page names as its /Parent. It is written last
    // because its /Kids needs the page's number.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const Document doc = Document::openMemory(pdf.bytes()).document;
    const Object pageDict = qx::pdfcore::pageDictionary(doc, 0);

    std::unique_ptr<IReader_AnnotText> finder(CreateAnnotText());
    ASSERT_EQ(finder->CountCommentMatches(pageDict, {QStringLiteral("tea"), 0}), 2);
    // Next returns the object number of the annotation, in page order, and -1 after the last.
    // Stepping back from there gives the last match again, so running off the end does not lose
    // the place.
    EXPECT_EQ(finder->Next(), a);
    EXPECT_EQ(finder->Next(), b);
    EXPECT_EQ(finder->Next(), -1);
    EXPECT_EQ(finder->Prev(), b);

    QStringList texts;
    std::vector<int> ids;
    // The same page searched for field texts finds the widget alone. Two of its choices contain
    // the whole word, "green tea" and the shown text of the pair, "black tea", so the widget's
    // number appears twice.
    EXPECT_EQ(finder->SearchFieldTexts(pageDict, {QStringLiteral("tea"), 2}, texts, ids), 2);
    EXPECT_EQ(ids, (std::vector<int> {w, w}));
}

// Makes a one-page document whose outline is a flat chain of the titles in the given order. At
// least one title is needed, since the outline root points at the first item. The titles go into
// PDF strings as they are, so they must not hold unbalanced parentheses or backslashes.
Document pdfWithOutline(const std::vector<std::string>& titles, bool cyclic)
{
    qx::pdfcore::test::MiniPdf pdf = qx::pdfcore::test::MiniPdf::withPages(1);
    const int outlines = pdf.add("<< /Type /Outlines >>");
    // The numbers are reserved first because an item names the one after it in /Next before that
    // one has been written.
    std::vector<int> items;
    for (std::size_t i = 0; i < titles.size(); ++i)
        items.push_back(pdf.add(""));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        std::string body =
            "<< /Title (" + titles[i] + ") /Parent " + std::to_string(outlines) + " 0 R";
        if (i + 1 < titles.size())
            body += " /Next " + std::to_string(items[i + 1]) + " 0 R";
        if (cyclic && i == 0)
            body += " /First " + std::to_string(items[0]) + " 0 R";  // its own child
        pdf.setObject(items[i], body + " >>");
    }
    pdf.setObject(
        outlines, "<< /Type /Outlines /First " + std::to_string(items.front()) + " 0 R >>");
    // The catalog is written again to add /Outlines. It must go on naming object 2, the page tree
    // made by withPages.
    pdf.setObject(
        1, "<< /Type /Catalog /Pages 2 0 R /Outlines " + std::to_string(outlines) + " 0 R >>");
    return Document::openMemory(pdf.bytes()).document;
}

// Blanks at the ends are dropped and runs of blanks become one, so "  Chapter   One " matches
// "chapter one". "Chap" matches as a part of a word but not with flag 2, and an empty search text
// matches nothing.
TEST(FinderTest, BookmarkTitlesMatchAfterBlankFolding)
{
    struct Case {
        const char* title;
        const char* text;
        int flags;
        bool match;
    };
    for (const Case& c :
        {Case {"  Chapter   One ", "chapter one", 0, true}, Case {"Chapter One", "Chap", 2, false},
            Case {"Chapter One", "Chap", 0, true}, Case {"Chapter One", "chapter", 1, false},
            Case {"Chapter One", "One", 2, true}, Case {"Chapter One", "", 0, false}})
        EXPECT_EQ(CPDE_BookmarkTitleFinder::TitleMatches(
                      QString::fromUtf8(c.title), QString::fromUtf8(c.text), c.flags),
            c.match)
            << c.title << " / " << c.text;
}

// The first item names itself as its own child, so a walk that did not remember visited items
// would never end. The collected list must hold the four items once each.
TEST(FinderTest, BookmarkResultsWrapAndACyclicOutlineEnds)
{
    const Document doc = pdfWithOutline({"Part a", "Part b", "Other", "Part c"}, true);
    CPDE_BookmarkTitleFinder finder(doc);
    std::vector<Object> items;
    finder.CollectBookmarks(items, Object());
    ASSERT_EQ(items.size(), 4u);
    finder.Find(QStringLiteral("part"), 0);
    ASSERT_EQ(finder.GetCount(), 3);
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i)
        steps.push_back(finder.Next());
    // Past the last of the three results Next returns the count, 3, for one step and then starts
    // again at 0. A caller can thus tell that the search has wrapped.
    EXPECT_EQ(steps, (std::vector<int> {0, 1, 2, 3, 0}));
    QString title;
    int index = -1;
    // Results are numbered from 0 to the count less one, so 3 is refused.
    EXPECT_FALSE(finder.GetResult(3, title, index));
    ASSERT_TRUE(finder.GetResult(2, title, index));
    EXPECT_EQ(title, QStringLiteral("Part c"));
    // The index is the bookmark's place among the collected ones, not among the results: result 2
    // is "Part c", which stands at 3 because "Other" did not match but still takes a place.
    EXPECT_EQ(index, 3);

    // A new finder is used because the first has already moved. Going back from the start leads to
    // the last result.
    CPDE_BookmarkTitleFinder fresh(doc);
    fresh.CollectBookmarks(items, Object());
    fresh.Find(QStringLiteral("part"), 0);
    EXPECT_EQ(fresh.Prev(), 2);
}

// The finder lives outside the worker and is filled by it. Wait must come before GetCount, as it
// makes sure that the worker is done writing and that the captured reference is still good.
TEST(FinderTest, SearchRunsOnAWorkerThreadAndStops)
{
    const Document doc = pdfWithOutline({"Alpha", "Beta"}, false);
    CPDE_BookmarkTitleFinder finder(doc);
    CPDE_FinderThread thread;
    thread.Start([&finder](const std::atomic<bool>&) {
        std::vector<Object> items;
        finder.CollectBookmarks(items, Object());
        finder.Find(QStringLiteral("beta"), 0);
    });
    thread.Wait();
    EXPECT_EQ(finder.GetCount(), 1);

    // With the stop set beforehand, collecting gives up before it adds a bookmark.
    finder.SetStop(true);
    std::vector<Object> items;
    finder.CollectBookmarks(items, Object());
    EXPECT_TRUE(items.empty());
}

// Appearance texts: a FreeText, a Square and a Widget with text appearances, a FreeText
// without one, and a Square whose appearance draws itself again.
struct AppearancePage {
    Document doc;
    std::vector<int> ids;
};

// The order of the annotations matters, as the tests expect their indexes: 0 is the FreeText
// "Hello world hello", 1 the Square "hello again", 2 the Widget "field hello", 3 the FreeText
// without an appearance and 4 the Square that draws itself.
AppearancePage appearancePage()
{
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string res = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
    // Adds a form that shows one line of text from (2, 5) in a box of 100 by 20 and returns its
    // object number. The annotation rectangles that use it are also 100 by 20, so the text is
    // moved to the page without being scaled.
    auto form = [&](const std::string& text, const std::string& extra = {}) {
        return pdf.addStream("BT /F1 10 Tf 2 5 Td (" + text + ") Tj ET" + extra,
            "/Type /XObject /Subtype /Form /BBox [0 0 100 20] " + res);
    };
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    std::vector<int> ids;
    // The corners are given in the wrong order, right and top first. The rectangle still means x
    // from 50 to 150 and y from 40 to 60, and match rectangles must come out there.
    ids.push_back(pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [150 60 50 40] /AP << /N " +
        ref(form("Hello world hello")) + " >> >>"));
    ids.push_back(pdf.add("<< /Type /Annot /Subtype /Square /Rect [50 100 150 120] /AP << /N " +
        ref(form("hello again")) + " >> >>"));
    // Here /N is a dictionary of states and not a form, so the text can be reached only through
    // the state named by /AS.
    ids.push_back(pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [50 140 150 160] /AS /On "
                          "/AP << /N << /On " +
        ref(form("field hello")) + " >> >> >>"));
    // "hello" stands in /Contents alone. The finder reads drawn text, so this annotation must
    // never turn up in the results.
    ids.push_back(
        pdf.add("<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /Contents (hello) >>"));
    // The form's own number has to be known before its content can be written, because its
    // resources name it as /Me. That is why it is reserved here and its stream is put together by
    // hand, with /Length taken from the content.
    const int self = pdf.add("");
    const std::string selfContent = "BT /F1 10 Tf 2 5 Td (hello) Tj ET /Me Do";
    pdf.setObject(self,
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 " +
            std::to_string(font) + " 0 R >> /XObject << /Me " + ref(self) + " >> >> /Length " +
            std::to_string(selfContent.size()) + " >>\nstream\n" + selfContent + "\nendstream");
    ids.push_back(pdf.add("<< /Type /Annot /Subtype /Square /Rect [200 40 300 60] /AP << /N " +
        ref(self) + " >> >>"));
    std::string annots;
    for (int id : ids)
        annots += ref(id) + " ";
    const int page =
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Annots [" + annots + "] >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    return {Document::openMemory(pdf.bytes()).document, ids};
}

using AnnotFinder = std::unique_ptr<CPDE_AnnotFinder>;

// Makes a finder for the first page and takes ownership of it. An empty subtype searches
// annotations of every kind. The cast is unchecked and relies on CreateAnnotFinder making a
// CPDE_AnnotFinder.
AnnotFinder annotFinder(const Document& doc, const std::string& subtype = {})
{
    return AnnotFinder(static_cast<CPDE_AnnotFinder*>(CreateAnnotFinder(doc, 0, subtype)));
}

// (annotation index, match start) of each FindNext / FindPrev until it fails.
std::vector<std::pair<int, int>> steps(CPDE_AnnotFinder& finder, bool forward)
{
    std::vector<std::pair<int, int>> out;
    while (forward ? finder.FindNext() : finder.FindPrev()) {
        QString text;
        out.emplace_back(finder.CurrentAnnot(), finder.GetMatchText(text));
        // Ends the loop after 21 matches, so a finder that never fails gives a failed comparison
        // and not a test that hangs.
        if (out.size() > 20)
            break;
    }
    return out;
}

using Steps = std::vector<std::pair<int, int>>;

// Matches come in annotation order and then by position in the text. "Hello world hello" gives
// starts 0 and 12, "field hello" gives 6, index 3 is missing for want of an appearance, and the
// form that draws itself is read once.
TEST(AnnotFinderTest, StepsThroughAppearanceTextsBothWays)
{
    const AppearancePage page = appearancePage();
    const AnnotFinder finder = annotFinder(page.doc);
    ASSERT_TRUE(finder);
    EXPECT_FALSE(finder->FindNext());  // no search text yet

    finder->StartFind(QStringLiteral("hello"), 0);
    EXPECT_EQ(steps(*finder, true), (Steps {{0, 0}, {0, 12}, {1, 0}, {2, 6}, {4, 0}}));
    // After a failed step there is no current match: the index and the start are both -1 and the
    // text stays empty.
    EXPECT_EQ(finder->CurrentAnnot(), -1);
    QString text;
    EXPECT_EQ(finder->GetMatchText(text), -1);
    EXPECT_TRUE(text.isEmpty());
    // Past the end the search starts over; backward it starts after the last annotation.
    EXPECT_TRUE(finder->FindNext());
    EXPECT_EQ(finder->CurrentAnnot(), 0);
    // StartFind also resets the position. Without it the backward steps would go on from the match
    // just found.
    finder->StartFind(QStringLiteral("hello"), 0);
    EXPECT_EQ(steps(*finder, false), (Steps {{4, 0}, {2, 6}, {1, 0}, {0, 12}, {0, 0}}));

    // With case counting, only the capital H at the start of the first text fits.
    finder->StartFind(QStringLiteral("Hello"), 1);
    EXPECT_EQ(steps(*finder, true), (Steps {{0, 0}}));
    // "hell" is always followed by an "o" here, so as a whole word it is not found. A search text
    // of two words is fine as long as the match begins and ends at word edges.
    finder->StartFind(QStringLiteral("hell"), 2);
    EXPECT_TRUE(steps(*finder, true).empty());
    finder->StartFind(QStringLiteral("hello world"), 2);
    EXPECT_EQ(steps(*finder, true), (Steps {{0, 0}}));
}

// GetMatchText hands out the whole text of the appearance and returns where the match starts in
// it: "world" follows the six characters of "Hello ".
TEST(AnnotFinderTest, MatchTextAndRectanglesInPageSpace)
{
    const AppearancePage page = appearancePage();
    const AnnotFinder finder = annotFinder(page.doc);
    finder->StartFind(QStringLiteral("world"), 0);
    ASSERT_TRUE(finder->FindNext());
    QString text;
    EXPECT_EQ(finder->GetMatchText(text), 6);
    EXPECT_EQ(text, QStringLiteral("Hello world hello"));
    std::vector<qx::pdfcore::Rect> rects;
    finder->GetMatchRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    // Drawn at (2, 5) of a form placed on the rectangle from (50, 40).
    EXPECT_GT(rects[0].x0, 52);
    EXPECT_LT(rects[0].x1, 150);
    // The baseline lies at 40 + 5 = 45 on the page. The match rectangle reaches below it and above
    // 50, but stays under the annotation's top edge at 60.
    EXPECT_LT(rects[0].y0, 45);
    EXPECT_GT(rects[0].y1, 50);
    EXPECT_LT(rects[0].y1, 60);
}

// The filter does not renumber: the widget is still index 2, its place among all annotations of
// the page. FindAll takes a regular expression, and the text it reports is the whole appearance
// text, not the part that matched.
TEST(AnnotFinderTest, SubtypeFilter)
{
    const AppearancePage page = appearancePage();
    const AnnotFinder widgets = annotFinder(page.doc, "Widget");
    widgets->StartFind(QStringLiteral("hello"), 0);
    EXPECT_EQ(steps(*widgets, true), (Steps {{2, 6}}));
    std::vector<const PDE_AnnotTextMatch*> all;
    widgets->FindAll(QStringLiteral("h\\w+"), all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->text, QStringLiteral("field hello"));

    // The document has one page, so page index 3 gives no finder.
    EXPECT_EQ(CreateAnnotFinder(page.doc, 3, {}), nullptr);
}

// FindAll matches case, so the capital "Hello" is passed over and the first match is the later
// "hello". Its last index is inclusive: five characters from 12 end at 16.
TEST(AnnotFinderTest, FindAllKeepsCaseSensitiveRegexMatches)
{
    const AppearancePage page = appearancePage();
    const AnnotFinder finder = annotFinder(page.doc);
    std::vector<const PDE_AnnotTextMatch*> all;
    finder->FindAll(QStringLiteral("h[a-z]+o"), all);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->text, QStringLiteral("Hello world hello"));
    EXPECT_EQ(all[0]->first, 12);
    EXPECT_EQ(all[0]->last, 16);
    ASSERT_EQ(all[0]->rects.size(), 1u);
    EXPECT_GT(all[0]->rects[0].x0, 50);
    EXPECT_LT(all[0]->rects[0].y0, 45);
    EXPECT_EQ(all[1]->text, QStringLiteral("hello again"));
    EXPECT_EQ(all[3]->text, QStringLiteral("hello"));  // the self-drawing form, read once

    // Appended to the caller's list; the earlier matches stay valid.
    finder->FindAll(QStringLiteral("again"), all);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4]->first, 6);
    // Read again through the pointer from the first call, to show that a later search neither
    // moves nor changes the matches already handed out.
    EXPECT_EQ(all[0]->first, 12);

    std::vector<const PDE_AnnotTextMatch*> none;
    finder->FindAll(QStringLiteral("(("), none);  // invalid pattern
    finder->FindAll(QStringLiteral("x*"), none);  // empty matches only
    EXPECT_TRUE(none.empty());
}

// The finder is made inside the worker and watches the thread's own stop flag. Only the count is
// carried out, so no match pointer is used after that finder is gone.
TEST(AnnotFinderTest, RunsOnTheSearchThreadAndStops)
{
    const AppearancePage page = appearancePage();
    std::size_t found = 0;
    CPDE_FinderThread thread;
    thread.Start([&](const std::atomic<bool>& stop) {
        const AnnotFinder finder = annotFinder(page.doc);
        finder->SetStopFlag(&stop);
        std::vector<const PDE_AnnotTextMatch*> all;
        finder->FindAll(QStringLiteral("hello"), all);
        found = all.size();
    });
    thread.Wait();
    EXPECT_EQ(found, 4u);

    // Declared before the finder that is given its address, so it is destroyed after it. As the
    // flag is already set, both ways of searching must come back with nothing.
    std::atomic<bool> stop {true};
    const AnnotFinder finder = annotFinder(page.doc);
    finder->SetStopFlag(&stop);
    finder->StartFind(QStringLiteral("hello"), 0);
    EXPECT_FALSE(finder->FindNext());
    std::vector<const PDE_AnnotTextMatch*> all;
    finder->FindAll(QStringLiteral("hello"), all);
    EXPECT_TRUE(all.empty());
}

}  // namespace
