#include "pdfcore/textpage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;

namespace {

// One 300 x 200 page with Helvetica as /F1 (objects 1-5, `more` from 6).
Document onePage(const std::string& content, const std::string& pageExtra = {},
    const std::vector<std::string>& more = {})
{
    test::MiniPdf pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
            " /Resources << /Font << /F1 5 0 R >> >> " +
        pageExtra + " >>");
    pdf.addStream(content);
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const std::string& body : more)
        pdf.add(body);
    OpenResult r = Document::openMemory(pdf.bytes());
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

// One 300 x 200 page showing `content` with the fonts /F1, /F2... given (objects 5 on), then
// `streams` (the objects after the fonts).
Document pageWithFonts(const std::string& content, const std::vector<std::string>& fonts,
    const std::vector<std::string>& streams = {})
{
    test::MiniPdf pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string names;
    for (std::size_t i = 0; i < fonts.size(); ++i)
        names += " /F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R";
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
            " /Resources << /Font <<" +
        names + " >> >> >>");
    pdf.addStream(content);
    for (const std::string& font : fonts)
        pdf.add(font);
    for (const std::string& stream : streams)
        pdf.addStream(stream);
    OpenResult r = Document::openMemory(pdf.bytes());
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.document;
}

// Two lines of 20-unit Helvetica: baselines at y 150 and 100, starting at x 72.
const std::string kTwoLines = "BT /F1 20 Tf 72 150 Td (Hello World hello) Tj ET\n"
                              "BT /F1 20 Tf 72 100 Td (Othello says hello) Tj ET";
// Character indices: line 1 is 0-16, line 2 starts at 17 ("Othello" 17-23,
// "says" 25-28, "hello" 30-34).

std::vector<int> starts(const std::vector<TextMatch>& matches)
{
    std::vector<int> out;
    for (const TextMatch& m : matches)
        out.push_back(m.range.first);
    return out;
}

// Lines 14 units apart (one paragraph), then two lines far below, each a paragraph of its own.
const std::string kHyphenLines =
    "BT /F1 12 Tf 20 190 Td 14 TL (a word hyphen-) Tj (ation here, hyphen-) ' (ation again 12-) ' "
    "(34 end space -) ' (tail well-) ' (known e-mail x) ' (-) ' (lone\255) ' (soft) ' "
    "0 -40 Td (end hyphen-) Tj 0 -40 Td (ation start) Tj ET";

// The number of hits of each needle in MuPDF's own page search (mutool run), or -1 per needle
// when mutool cannot run.
std::vector<int> mutoolSearchCounts(const QByteArray& pdf, const std::vector<QString>& needles)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.pdf")));
    QFile script(dir.filePath(QStringLiteral("search.js")));
    if (!file.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly))
        return std::vector<int>(needles.size(), -1);
    file.write(pdf);
    file.close();
    script.write("var page = new Document(scriptArgs[0]).loadPage(0);\n"
                 "for (var i = 1; i < scriptArgs.length; ++i)\n"
                 "  print(page.search(scriptArgs[i]).length);\n");
    script.close();
    QProcess p;
    QStringList args {QStringLiteral("run"), script.fileName(), file.fileName()};
    for (const QString& n : needles)
        args << n;
    p.start(QStringLiteral("mutool"), args);
    p.waitForFinished(60000);
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    std::vector<int> out;
    for (const QByteArray& line : lines)
        out.push_back(line.toInt());
    if (out.size() != needles.size())
        return std::vector<int>(needles.size(), -1);
    return out;
}

}  // namespace

TEST(TextPage, CharactersLinesAndWords)
{
    const TextPage page = TextPage::load(onePage(kTwoLines), 0);
    EXPECT_EQ(page.text(), QStringLiteral("Hello World hello\nOthello says hello"));
    ASSERT_EQ(page.charCount(), 35);
    ASSERT_EQ(page.lines().size(), 2u);
    EXPECT_EQ(page.lines()[1], (TextRange {17, 18}));

    std::vector<QString> words;
    for (const TextRange& w : page.words())
        words.push_back(page.text(w));
    EXPECT_EQ(
        words, (std::vector<QString> {"Hello", "World", "hello", "Othello", "says", "hello"}));

    const TextChar& h = page.chars()[0];
    EXPECT_EQ(h.unicode, U'H');
    EXPECT_EQ(h.fontName(), "Helvetica");
    EXPECT_FLOAT_EQ(h.fontSize, 20);
    EXPECT_EQ(h.line, 0);
    // User space, y up: the glyph box holds the baseline origin.
    EXPECT_NEAR(h.box.x0, 72, 0.5);
    EXPECT_NEAR(h.origin.x, 72, 0.01);
    EXPECT_NEAR(h.origin.y, 150, 0.01);
    EXPECT_LT(h.box.y0, 150);
    EXPECT_GT(h.box.y1, 150 + 10);
    EXPECT_LT(h.box.y1, 150 + 25);
    // 'H' is 0.722 em wide in Helvetica.
    EXPECT_NEAR(h.box.width(), 14.44, 0.1);

    const TextChar& o = page.chars()[17];
    EXPECT_EQ(o.unicode, U'O');
    EXPECT_EQ(o.line, 1);
    EXPECT_NEAR(o.origin.y, 100, 0.01);
    // Characters advance left to right along a line.
    for (int i = 1; i < 17; ++i)
        EXPECT_GT(page.chars()[size_t(i)].box.x0, page.chars()[size_t(i - 1)].box.x0);
}

TEST(TextPage, RightToLeftLinesReadInLogicalOrderWithTheirSpaces)
{
    // Letters A-E stand for the Arabic letters of "مرحبا" (meem, reh, hah, beh, alef); a line holds
    // them as they stand on the page, left to right, the way a PDF writer shapes them.
    const QString word = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
    struct Case {
        const char* shown;  // the string shown, left to right
        QString read;       // the page text in reading order
    };
    const Case cases[] = {
        {"EDCBA", word},
        {"EDCBA EDCBA", word + QLatin1Char(' ') + word},
        {"12 EDCBA", word + QStringLiteral(" 12")},
        {"Hello EDCBA world", QStringLiteral("Hello ") + word + QStringLiteral(" world")},
        {"(EDCBA)", QLatin1Char('(') + word + QLatin1Char(')')},
        {"Plain text", QStringLiteral("Plain text")},
        // As many right-to-left letters as left-to-right ones: a right-to-left line; one more
        // left-to-right letter: a left-to-right line.
        {"EDCBA Hello", QStringLiteral("Hello ") + word},
        {"EDCBA Hellos", word + QStringLiteral(" Hellos")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        test::MiniPdf pdf;
        pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
                " /Resources << /Font << /F1 5 0 R >> >> >>");
        // Letters A-E become the codes 1-5; brackets are escaped.
        std::string shown;
        for (const char* p = c.shown; *p; ++p) {
            if (*p >= 'A' && *p <= 'E')
                shown += "\\00" + std::to_string(*p - 'A' + 1);
            else if (*p == '(' || *p == ')')
                shown += std::string("\\") + *p;
            else
                shown += *p;
        }
        pdf.addStream("BT /F1 20 Tf 20 150 Td (" + shown + ") Tj ET");
        pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences"
                " [1 /uni0645 /uni0631 /uni062D /uni0628 /uni0627] >> >>");
        OpenResult r = Document::openMemory(pdf.bytes());
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        const TextPage page = TextPage::load(r.document, 0);
        EXPECT_EQ(page.text(), c.read) << page.text().toStdString();
        ASSERT_EQ(page.lines().size(), 1u);
        // As typed, the word is found.
        SearchOptions options;
        const bool arabic = c.read.contains(word);
        EXPECT_EQ(page.findAll(word, options).size(), std::size_t(arabic ? c.read.count(word) : 0));
    }
}

// Spacing and layout a producer draws with read as the page shows them: letters set apart by
// character spacing are words, a line widened by word spacing is one line, columns written row
// by row read column by column; spaces typed between letters and a table's cells stay.
TEST(TextPage, SpacingAndColumnsReadAsThePageShowsThem)
{
    const struct {
        const char* content;
        QString read;
    } cases[] = {
        {"BT /F1 14 Tf 3 Tc 20 150 Td (Spaced letters here) Tj ET", "Spaced letters here"},
        {"BT /F1 14 Tf 1.5 Tc 20 150 Td (Spaced) Tj ET", "Spaced"},
        {"BT /F1 14 Tf 20 150 Td (S p a c e d) Tj ET", "S p a c e d"},
        {"BT /F1 14 Tf 20 150 Td (x) Tj 12 0 Td (y) Tj 12 0 Td (z) Tj ET", "x y z"},
        {"BT /F1 14 Tf 12 Tw 20 150 Td (Wide word gaps) Tj ET", "Wide word gaps"},
        {"BT /F1 10 Tf 20 150 Td (Left column one) Tj 140 0 Td (Right column one) Tj "
         "-140 -12 Td (Left column two) Tj 140 0 Td (Right column two) Tj ET",
            "Left column one\nLeft column two\nRight column one\nRight column two"},
        {"BT /F1 10 Tf 20 150 Td (Name) Tj 140 0 Td (Price) Tj -140 -12 Td (Tea) Tj 140 0 Td "
         "(12) Tj ET",
            "Name\nPrice\nTea\n12"},
    };
    for (const auto& [content, read] : cases) {
        SCOPED_TRACE(content);
        const TextPage page = TextPage::load(onePage(content), 0);
        EXPECT_EQ(page.text(), read) << page.text().toStdString();
        const QStringList words = read.split(QRegularExpression(QStringLiteral("[ \n]")));
        SearchOptions whole;
        whole.wholeWord = true;
        for (const QString& word : words)
            EXPECT_EQ(page.findAll(word, whole).size(), std::size_t(words.count(word)))
                << word.toStdString();
    }
}

// A space set in another font, drawn after the line, between two words that touch: it reads
// where it stands, not at the line's end.
TEST(TextPage, ASpaceInAnotherFontStandsBetweenItsWords)
{
    // "Hello" is 45.56 units wide at 20.
    const TextPage page =
        TextPage::load(pageWithFonts("BT /F1 20 Tf 20 150 Td [(Hello) -100 (World)] TJ ET "
                                     "BT /F2 20 Tf 65.56 150 Td ( ) Tj ET",
                           {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                               "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"}),
            0);
    EXPECT_EQ(page.text().toStdString(), "Hello World");
    SearchOptions whole;
    whole.wholeWord = true;
    EXPECT_EQ(page.findAll(QStringLiteral("World"), whole).size(), 1u);
}

// A glyph whose font gives it no Unicode value (a name no one knows), drawn by another font
// over the end of a word, reads as U+FFFD where it stands, its line one line.
TEST(TextPage, AGlyphWithoutUnicodeStaysWhereItIsDrawn)
{
    const TextPage page = TextPage::load(
        pageWithFonts("BT /F1 20 Tf 20 150 Td (ab) Tj ET BT /F2 20 Tf 38 150 Td (\\001) Tj ET "
                      "BT /F1 20 Tf 42 150 Td ( cd) Tj ET",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences "
                "[1 /g1234] >> >>"}),
        0);
    EXPECT_EQ(page.text().toStdString(), "ab\uFFFD cd");
    EXPECT_EQ(page.lines().size(), 1u);
    SearchOptions whole;
    whole.wholeWord = true;
    EXPECT_EQ(page.findAll(QStringLiteral("cd"), whole).size(), 1u);
}

TEST(TextPage, PagesReadOneAfterAnotherKeepTheirOwnCharacters)
{
    // 40 lines of 60 characters, then a page of two: the second load takes the first page's
    // dropped character storage.
    std::string dense = "BT /F1 4 Tf 10 190 Td 4.5 TL\n";
    for (int l = 0; l < 40; ++l)
        dense += "(" + std::string(30, char('A' + l % 26)) + std::string(30, 'x') + ") '\n";
    dense += "ET";
    const Document longDoc = onePage(dense);
    const Document shortDoc = onePage("BT /F1 20 Tf 72 150 Td (Hi) Tj ET");
    const TextPage kept = TextPage::load(longDoc, 0);
    ASSERT_EQ(kept.charCount(), 2400);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        (void)TextPage::load(longDoc, 0);
        const TextPage small = TextPage::load(shortDoc, 0);
        EXPECT_EQ(small.text(), QStringLiteral("Hi"));
        ASSERT_EQ(small.lines().size(), 1u);
        EXPECT_NEAR(small.chars()[1].origin.y, 150, 0.01);
        EXPECT_EQ(small.chars()[1].fontName(), "Helvetica");
        const TextPage again = TextPage::load(longDoc, 0);
        ASSERT_EQ(again.charCount(), kept.charCount());
        EXPECT_EQ(again.text(), kept.text());
        EXPECT_EQ(again.rects({0, again.charCount()}), kept.rects({0, kept.charCount()}));
    }
    EXPECT_EQ(kept.text().left(31), QString(30, QLatin1Char('A')) + QLatin1Char('x'));
    EXPECT_EQ(kept.lines().size(), 40u);
}

TEST(TextPage, BoxesStayInUserSpaceOnRotatedPages)
{
    const TextPage plain = TextPage::load(onePage(kTwoLines), 0);
    for (int rotate : {90, 180, 270}) {
        SCOPED_TRACE(rotate);
        const TextPage turned =
            TextPage::load(onePage(kTwoLines, "/Rotate " + std::to_string(rotate)), 0);
        ASSERT_EQ(turned.charCount(), plain.charCount());
        for (int i : {0, 20, 34}) {
            const Rect a = plain.chars()[size_t(i)].box;
            const Rect b = turned.chars()[size_t(i)].box;
            EXPECT_NEAR(a.x0, b.x0, 0.01);
            EXPECT_NEAR(a.y0, b.y0, 0.01);
            EXPECT_NEAR(a.x1, b.x1, 0.01);
            EXPECT_NEAR(a.y1, b.y1, 0.01);
        }
    }
}

TEST(TextPage, FindAllWithCaseAndWholeWordOptions)
{
    const TextPage page = TextPage::load(onePage(kTwoLines), 0);
    struct Case {
        const char* needle;
        bool matchCase, wholeWord;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"hello", false, false, {0, 12, 19, 30}},
        {"hello", true, false, {12, 19, 30}},
        {"hello", false, true, {0, 12, 30}},
        {"Hello", true, true, {0}},
        {"WORLD", false, false, {6}},
        {"WORLD", true, false, {}},
        {"world  HELLO", false, true, {6}},    // white space runs are one space
        {"hello othello", false, true, {12}},  // across the line end
        {"lo Wo", false, false, {3}},
        {"lo Wo", false, true, {}},
        {"xyz", false, false, {}},
        {"", false, false, {}},
        {"   ", false, false, {5, 11, 24, 29}},  // spaces, not the line end
        {"hell", false, false, {0, 12, 19, 30}},
        {"hell", false, true, {}},  // a letter follows
        {"says h", false, true, {}},
        {"says", false, true, {25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needle);
        const SearchOptions o {c.matchCase, c.wholeWord, false};
        EXPECT_EQ(starts(page.findAll(QString::fromUtf8(c.needle), o)), c.starts);
    }
}

// A whole word starts and ends where the Unicode word rules put a boundary, in every script;
// a number stays whole across its "," and ".".
TEST(TextPage, WholeWordsEndOnWordBoundariesInEveryScript)
{
    const std::u32string text =
        U"\u0141\u00f3d\u017a re\u0301sume\u0301 \u0130stanbul "
        U"\u0939\u093f\u0928\u094d\u0926\u0940 \u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22 "
        U"1,250.75 \U0001F44D\U0001F3FD \u05e9\u05dc\u05d5\u05dd";
    std::vector<TextChar> chars;
    float x = 10;
    for (char32_t c : text) {
        TextChar ch;
        ch.unicode = c;
        ch.box = {x, 100, x + 8, 112};
        ch.origin = {x, 102};
        chars.push_back(ch);
        x += 8;
    }
    const TextPage page = TextPage::fromChars(std::move(chars));
    const struct {
        const char* needle;
        std::vector<int> whole;  // starts with whole words only
        std::vector<int> any;
    } cases[] = {
        {"\u0141\u00f3d\u017a", {0}, {0}},
        {"\u00f3d", {}, {1}},
        {"r\u00e9sum\u00e9", {5}, {5}},  // composed needle, decomposed text
        {"r\u00e9sum", {}, {5}},
        {"i\u0307stanbul", {14}, {14}},  // the dotted capital I folds to i and a dot above
        {"stanbul", {}, {15}},
        {"\u0939\u093f\u0928\u094d\u0926\u0940", {23}, {23}},
        {"\u0939\u093f", {}, {23}},                // a vowel sign and a virama are inside the word
        {"\u0e20\u0e32\u0e29\u0e32", {30}, {30}},  // Thai words by the dictionary
        {"\u0e20\u0e32", {}, {30}},
        {"1,250.75", {38}, {38}},
        {"250", {}, {40}},
        {"\U0001F44D\U0001F3FD", {47}, {47}},  // the whole emoji with its modifier
        {"\U0001F44D", {}, {47}},
        {"\u05e9\u05dc\u05d5\u05dd", {50}, {50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(starts(page.findAll(QString::fromUtf8(c.needle), {false, true, false})), c.whole);
        EXPECT_EQ(starts(page.findAll(QString::fromUtf8(c.needle), {})), c.any);
    }
}

// Text and needle are compared in their compatibility forms: a ligature, Thai SARA AM written
// as NIKHAHIT and SARA AA, composed and decomposed accents and full-width letters match as typed.
TEST(TextPage, FindComparesTheCompatibilityFormsOfTextAndNeedle)
{
    const std::u32string text = U"e\uFB01ne \u0E04\u0E4D\u0E32 cafe\u0301 \uFF21BC \u00E9t\u00E9";
    std::vector<TextChar> chars;
    float x = 10;
    for (char32_t c : text) {
        TextChar ch;
        ch.unicode = c;
        ch.box = {x, 100, x + 8, 112};
        ch.origin = {x, 102};
        chars.push_back(ch);
        x += 8;
    }
    const TextPage page = TextPage::fromChars(std::move(chars));
    const struct {
        const char* needle;
        std::vector<int> starts;
    } cases[] = {{"efine", {0}}, {"fin", {1}}, {"\u0E04\u0E33", {5}}, {"caf\u00E9", {9}},
        {"abc", {15}}, {"\uFF41bc", {15}}, {"e\u0301te\u0301", {19}}, {"fine", {1}},
        {"\u0E33", {6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(starts(page.findAll(QString::fromUtf8(c.needle), {})), c.starts);
    }
}

// Marked content with /ActualText reads as that text (a Devanagari cluster whose glyphs name
// no characters, an empty one as nothing), also inside other marked content; an outer one
// stands for the inner ones it holds; other marked content leaves the text.
TEST(TextPage, ActualTextReplacesTheCharactersItSpans)
{
    const TextPage page = TextPage::load(
        onePage("BT /F1 20 Tf 40 150 Td /P << /MCID 0 >> BDC (ab) Tj "
                "/Span << /ActualText <FEFF0939093F> >> BDC (XY) Tj EMC (cd) Tj EMC ET\n"
                "BT /F1 20 Tf 40 100 Td (one ) Tj /Span << /ActualText () >> BDC (ZZ) Tj EMC "
                "/Span << /Lang (en) >> BDC (two) Tj EMC ET\n"
                "BT /F1 20 Tf 40 50 Td /Span << /ActualText (World) >> BDC (W) Tj "
                "/Span << /ActualText (q) >> BDC (z) Tj EMC (rld) Tj EMC ET"),
        0);
    EXPECT_EQ(page.text(), QStringLiteral("ab\u0939\u093Fcd\none two\nWorld"));
    EXPECT_EQ(starts(page.findAll(QStringLiteral("\u0939\u093F"), {})), std::vector<int> {2});
    // The text stands where its glyphs stood.
    const auto match = page.find(QStringLiteral("\u0939\u093F"), {});
    ASSERT_TRUE(match);
    ASSERT_EQ(match->rects.size(), 1u);
    EXPECT_GT(match->rects[0].x0, 55);
    EXPECT_LT(match->rects[0].x1, 100);
}

// The space or gap before and after a span with /ActualText is the page's as between any two
// glyphs; adjacent spans each read as their text; of spans over the same glyphs the outer one
// stands for all.
TEST(TextPage, ActualTextKeepsThePageSpacingAroundIt)
{
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"BT /F1 12 Tf 20 150 Td (Gap) Tj 27 0 Td /Span << /ActualText (SPAN) >> BDC (xy) Tj "
         "EMC ET",
            "Gap SPAN"},
        {"BT /F1 12 Tf 20 150 Td (Alpha ) Tj /Span << /ActualText (REPLACED) >> BDC (a) Tj EMC "
         "( omega.) Tj ET",
            "Alpha REPLACED omega."},
        {"BT /F1 12 Tf 20 150 Td /Span << /ActualText (IN) >> BDC (xy ) Tj EMC (next) Tj ET",
            "IN next"},
        {"BT /F1 12 Tf 20 150 Td (one) Tj 25 0 Td /Span << /ActualText () >> BDC (zz) Tj EMC "
         "17 0 Td (two) Tj ET",
            "one two"},
        {"BT /F1 12 Tf 20 150 Td /Span << /ActualText (A) >> BDC (x) Tj EMC "
         "/Span << /ActualText (B) >> BDC (y) Tj EMC ET",
            "AB"},
        {"BT /F1 12 Tf 20 150 Td /Span << /ActualText (A) >> BDC (x) Tj EMC 10 0 Td "
         "/Span << /ActualText (B) >> BDC (y) Tj EMC ET",
            "A B"},
        {"BT /F1 12 Tf 20 150 Td /Span << /ActualText (Outer) >> BDC "
         "/Span << /ActualText (inner) >> BDC (W) Tj EMC EMC ET",
            "Outer"},
        {"BT /F1 12 Tf 20 150 Td /Span << /ActualText (Outer) >> BDC "
         "/Span << /ActualText (inner) >> BDC (W) Tj EMC (v) Tj EMC ET",
            "Outer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(TextPage::load(onePage(c.content), 0).text().toStdString(), c.text);
    }
}

// Characters outside the BMP read whole, however a producer writes them: a glyph whose
// ToUnicode gives an emoji with its modifier (two surrogate pairs), a ZWJ sequence, a flag in
// /ActualText after them (its span where it stands), and a lone surrogate as U+FFFD.
TEST(TextPage, CharactersOutsideTheBmpReadWholeAndAreFound)
{
    const TextPage page = TextPage::load(
        pageWithFonts("BT /F1 12 Tf 20 150 Td (ab \\001 \\002 ) Tj "
                      "/Span << /ActualText <FEFFD83CDDEBD83CDDF7> >> BDC (\\003) Tj EMC "
                      "( fa \\004) Tj ET",
            {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>"},
            {"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             "1 begincodespacerange <00> <FF> endcodespacerange\n"
             "4 beginbfchar\n<01> <D83DDC4DD83CDFFD>\n"
             "<02> <D83DDC68200DD83DDC69200DD83DDC67>\n<03> <E000>\n<04> <D83D>\n"
             "endbfchar\n1 beginbfrange <20> <7E> <0020> endbfrange\n"
             "endcmap CMapName currentdict /CMap defineresource pop end end"}),
        0);
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    EXPECT_EQ(page.text().toStdString(),
        (QStringLiteral("ab ") + thumb + QLatin1Char(' ') + family + QLatin1Char(' ') + flag +
            QStringLiteral(" fa \uFFFD"))
            .toStdString());
    for (const QString& needle : {thumb, family, flag, thumb.left(2)}) {
        SCOPED_TRACE(needle.toStdString());
        EXPECT_EQ(page.findAll(needle, {}).size(), 1u);
    }
    EXPECT_EQ(page.findAll(thumb.left(2), {false, true, false}).size(), 0u);  // its modifier
    EXPECT_EQ(page.findAll(thumb, {false, true, false}).size(), 1u);
}

// Vertical writing set with upright glyphs one under the other (as a browser prints it) reads
// top to bottom, the columns right to left; a horizontal line of the same glyphs, spaced-out
// rows, and a list of one digit a line, read as rows. Between two lines of a paragraph of CJK
// search reads on without a space (a word broken at a column's or line's end is found), as it
// does not for other letters. Letters a-g stand for 日本語の縦書き through a ToUnicode map, h and
// i for the Hangul 가 and 나.
TEST(TextPage, UprightGlyphsInColumnsReadTopToBottomRightToLeft)
{
    const struct {
        const char* content;
        const char* read;
        const char* across;  // a needle across the first line's end
        int found;
    } cases[] = {
        {"BT /F1 20 Tf 200 160 Td (a) Tj 0 -20 Td (b) Tj 0 -20 Td (c) Tj 0 -20 Td (d) Tj ET "
         "BT /F1 20 Tf 176 160 Td (e) Tj 0 -20 Td (f) Tj 0 -20 Td (g) Tj ET",
            "\u65e5\u672c\u8a9e\u306e\n\u7e26\u66f8\u304d", "\u306e\u7e26", 1},
        // The columns written left one first, glyph by glyph across them.
        {"BT /F1 20 Tf 176 160 Td (e) Tj 24 0 Td (a) Tj -24 -20 Td (f) Tj 24 0 Td (b) Tj "
         "-24 -20 Td (g) Tj 24 0 Td (c) Tj 0 -20 Td (d) Tj ET",
            "\u65e5\u672c\u8a9e\u306e\n\u7e26\u66f8\u304d", "\u306e\u7e26", 1},
        // Three columns close enough that each row of glyphs is one line to the layout.
        {"BT /F1 20 Tf 200 160 Td (a) Tj 0 -20 Td (b) Tj 0 -20 Td (c) Tj -20 40 Td (d) Tj "
         "0 -20 Td (e) Tj 0 -20 Td (f) Tj -20 40 Td (g) Tj ET",
            "\u65e5\u672c\u8a9e\n\u306e\u7e26\u66f8\n\u304d", "\u8a9e\u306e", 1},
        // The same glyphs apart in rows further apart than side by side: rows.
        {"BT /F1 20 Tf 20 160 Td (a) Tj 20 0 Td (b) Tj 20 0 Td (c) Tj -40 -40 Td (d) Tj "
         "20 0 Td (e) Tj 20 0 Td (f) Tj -40 -40 Td (g) Tj ET",
            "\u65e5 \u672c \u8a9e\n\u306e \u7e26 \u66f8\n\u304d", "\u8a9e \u306e", 1},
        {"BT /F1 20 Tf 20 160 Td (abcd) Tj 0 -24 Td (efg) Tj ET",
            "\u65e5\u672c\u8a9e\u306e\n\u7e26\u66f8\u304d", "\u306e\u7e26", 1},
        {"BT /F1 20 Tf 20 160 Td (1) Tj 0 -20 Td (2) Tj 0 -20 Td (3) Tj ET", "1\n2\n3", "12", 0},
        {"BT /F1 20 Tf 20 160 Td (1) Tj 0 -20 Td (2) Tj 0 -20 Td (3) Tj ET", "1\n2\n3", "1 2", 1},
        // Korean puts spaces between its words: a line end is one.
        {"BT /F1 20 Tf 20 160 Td (hh) Tj 0 -24 Td (ii) Tj ET", "\uac00\uac00\n\ub098\ub098",
            "\uac00\ub098", 0},
        {"BT /F1 20 Tf 20 160 Td (hh) Tj 0 -24 Td (ii) Tj ET", "\uac00\uac00\n\ub098\ub098",
            "\uac00 \ub098", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        SCOPED_TRACE(c.across);
        const TextPage page = TextPage::load(
            pageWithFonts(c.content,
                {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>"},
                {"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 "1 begincodespacerange <00> <FF> endcodespacerange\n"
                 "9 beginbfchar\n<61> <65E5>\n<62> <672C>\n<63> <8A9E>\n<64> <306E>\n"
                 "<65> <7E26>\n<66> <66F8>\n<67> <304D>\n<68> <AC00>\n<69> <B098>\nendbfchar\n"
                 "1 beginbfrange <30> <39> <0030> endbfrange\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end"}),
            0);
        EXPECT_EQ(page.text().toStdString(), c.read);
        const QString firstColumn = QString::fromUtf8(c.read).section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(page.findAll(firstColumn, {}).size(), 1u);
        EXPECT_EQ(int(page.findAll(QString::fromUtf8(c.across), {}).size()), c.found);
    }
}

TEST(TextPage, AWordHyphenatedAtALineEndIsFoundAsMuPdfFindsIt)
{
    struct Case {
        const char* needle;
        int count;
    };
    const Case cases[] = {
        {"hyphenation", 2},    // not across the paragraph break before "ation start"
        {"hyphen", 3},         // inside the two joined words and before the break
        {"ation", 3},          //
        {"hyphen-ation", 0},   // the line-end hyphen is not searched
        {"hyphen ation", 0},   //
        {"hyphen- ation", 1},  // across the paragraph break the hyphen stays
        {"1234", 1},           // any hyphen, after a digit too
        {"12-34", 0},          //
        {"space tail", 1},     // a hyphen after a space goes, the space stays
        {"wellknown", 1},      //
        {"well-known", 0},     //
        {"e-mail", 1},         // a hyphen inside a line is text
        {"-lone", 1},          // a line of a hyphen alone keeps it and joins the next line
        {"-", 3},              // that one, e-mail's and the one before the break
        {"lonesoft", 1},       // a soft hyphen at the end of a line goes too
        {"here, hyph", 1},
    };
    std::vector<QString> needles;
    for (const Case& c : cases)
        needles.push_back(QString::fromUtf8(c.needle));
    test::MiniPdf pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
            " /Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.addStream(kHyphenLines);
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::vector<int> mutool = mutoolSearchCounts(pdf.bytes(), needles);
    const TextPage page = TextPage::load(Document::openMemory(pdf.bytes()).document, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].needle);
        EXPECT_EQ(int(page.findAll(needles[i], {}).size()), cases[i].count);
        EXPECT_EQ(mutool[i], cases[i].count) << "MuPDF's page search";
    }

    // The match covers both parts, one rectangle on each line, and its text keeps the hyphen.
    const auto match = page.find(QStringLiteral("hyphenation"), {});
    ASSERT_TRUE(match);
    ASSERT_EQ(match->rects.size(), 2u);
    EXPECT_GT(match->rects[0].y0, match->rects[1].y0 + 10);
    EXPECT_NEAR(match->rects[1].x0, 20, 0.5);
    EXPECT_EQ(page.text(match->range), QStringLiteral("hyphen-ation"));
    const int hyphen = match->range.first + 6;
    EXPECT_TRUE(page.isLineEndHyphen(hyphen));
    EXPECT_TRUE(page.joinsNextLine(page.chars()[std::size_t(hyphen)].line));
    EXPECT_FALSE(page.isLineEndHyphen(hyphen - 1));
    // Whole words: the joined word is one word, its parts are not.
    EXPECT_EQ(page.findAll(QStringLiteral("hyphenation"), {false, true}).size(), 2u);
    EXPECT_EQ(page.findAll(QStringLiteral("hyphen"), {false, true}).size(), 1u);
    // The hyphen before the paragraph break ends its line.
    const auto before = page.find(QStringLiteral("end hyphen"), {});
    ASSERT_TRUE(before);
    EXPECT_FALSE(page.isLineEndHyphen(before->range.end()));
    EXPECT_FALSE(page.joinsNextLine(page.chars()[std::size_t(before->range.end())].line));
}

TEST(TextPage, CharactersCarryTheirFontColourAndDirection)
{
    // A bold red run, an italic green one, a fixed-pitch one, a serif one turned a quarter.
    const Document doc = onePage("BT /F1 12 Tf 1 0 0 rg 10 150 Td (Bold) Tj ET\n"
                                 "BT /F2 12 Tf 0 0.5 0 rg 10 120 Td (Slanted) Tj ET\n"
                                 "BT /F3 12 Tf 0 g 10 90 Td (Fixed) Tj ET\n"
                                 "BT /F4 12 Tf 0 1 -1 0 250 20 Tm (Up) Tj ET",
        "/Resources << /Font << /F1 6 0 R /F2 7 0 R /F3 8 0 R /F4 9 0 R >> >>",
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"});
    const TextPage page = TextPage::load(doc, 0);
    ASSERT_EQ(page.text(), QStringLiteral("Bold\nSlanted\nFixed\nUp"));
    auto first = [&](int line) { return page.chars()[std::size_t(page.lines()[line].first)]; };
    struct Expect {
        bool bold, italic, fixedPitch, serif;
        uint32_t color;
    };
    const Expect expected[] = {{true, false, false, false, 0xFF0000},
        {false, true, false, false, 0x008000}, {false, false, true, false, 0},
        {false, false, false, true, 0}};
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        const TextChar c = first(line);
        ASSERT_TRUE(c.font);
        EXPECT_EQ(c.font->bold, expected[line].bold) << c.fontName();
        EXPECT_EQ(c.font->italic, expected[line].italic) << c.fontName();
        EXPECT_EQ(c.font->fixedPitch, expected[line].fixedPitch) << c.fontName();
        EXPECT_EQ(c.font->serif, expected[line].serif) << c.fontName();
        EXPECT_NEAR(int(c.color >> 16), int(expected[line].color >> 16), 1);
        EXPECT_NEAR(int(c.color >> 8 & 0xFF), int(expected[line].color >> 8 & 0xFF), 1);
        EXPECT_EQ(c.writingMode, 0);
        // The characters of one run share one font record.
        EXPECT_EQ(page.chars()[std::size_t(page.lines()[line].first + 1)].font, c.font);
    }
    EXPECT_EQ(first(0).direction, (Point {1, 0}));
    const Matrix up = first(3).matrix();
    EXPECT_NEAR(up.a, 0, 1e-5);
    EXPECT_NEAR(up.b, 1, 1e-5);
    EXPECT_NEAR(up.c, -1, 1e-5);
    EXPECT_NEAR(up.d, 0, 1e-5);
}

TEST(TextPage, ACancelledExtractionIsAborted)
{
    const Document doc = onePage(kTwoLines);
    TextCancel cancel;
    EXPECT_EQ(TextPage::load(doc, 0, cancel).charCount(), 35);
    cancel.cancel();
    try {
        TextPage::load(doc, 0, cancel);
        ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::Aborted);
    }
}

TEST(TextPage, MatchRangesAndRectangles)
{
    const TextPage page = TextPage::load(onePage(kTwoLines), 0);
    const auto one = page.find("world", {});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->range, (TextRange {6, 5}));
    ASSERT_EQ(one->rects.size(), 1u);
    EXPECT_NEAR(one->rects[0].x0, page.chars()[6].box.x0, 0.01);
    EXPECT_NEAR(one->rects[0].x1, page.chars()[10].box.x1, 0.01);

    // Across lines: one rectangle per line, the first on the upper line.
    const auto two = page.find("hello othello", {});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->range, (TextRange {12, 12}));
    ASSERT_EQ(two->rects.size(), 2u);
    EXPECT_GT(two->rects[0].y0, two->rects[1].y1 - 1);
    EXPECT_NEAR(two->rects[1].x0, 72, 0.5);
    EXPECT_EQ(page.text(two->range), QStringLiteral("helloOthello"));
}

TEST(TextPage, FindForwardAndBackward)
{
    const TextPage page = TextPage::load(onePage(kTwoLines), 0);
    auto at = [&](bool backward, int from) {
        const auto m = page.find("hello", {false, false, backward}, from);
        return m ? m->range.first : -2;
    };
    struct Case {
        bool backward;
        int from;
        int found;
    };
    const Case cases[] = {
        {false, -1, 0},
        {false, 0, 0},
        {false, 1, 12},
        {false, 13, 19},
        {false, 30, 30},
        {false, 31, -2},
        {true, -1, 30},
        {true, 30, 19},
        {true, 13, 12},
        {true, 1, 0},
        {true, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.backward) + " " + std::to_string(c.from));
        EXPECT_EQ(at(c.backward, c.from), c.found);
    }
}

TEST(TextPage, AnnotationTextIsNotPageText)
{
    const std::string ap = "BT /F1 10 Tf 2 5 Td (note) Tj ET";
    const TextPage page = TextPage::load(
        onePage("BT /F1 20 Tf 72 150 Td (Body) Tj ET", "/Annots [6 0 R]",
            {"<< /Type /Annot /Subtype /FreeText /Rect [10 10 110 30] /DA (/F1 10 Tf) /AP << /N 7 "
             "0 R >> >>",
                "<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 5 "
                "0 R >> >>"
                " /Length " +
                    std::to_string(ap.size()) + " >>\nstream\n" + ap + "\nendstream"}),
        0);
    EXPECT_EQ(page.text(), QStringLiteral("Body"));
}

TEST(TextPage, EmptyAndBadPages)
{
    const TextPage empty = TextPage::load(onePage("0 0 1 rg 10 10 50 50 re f"), 0);
    EXPECT_EQ(empty.charCount(), 0);
    EXPECT_TRUE(empty.text().isEmpty());
    EXPECT_FALSE(empty.find("a", {}));

    Document doc = onePage(kTwoLines);
    EXPECT_THROW(TextPage::load(doc, 1), PdfError);
    doc.close();
    EXPECT_THROW(TextPage::load(doc, 0), PdfError);
}

namespace {

std::string formStream(const std::string& content, const std::string& dict)
{
    return "<< /Type /XObject /Subtype /Form " + dict + " /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Page of onePage() with a FreeText annotation at [50 40 150 60] (object 6) whose normal
// appearance is object 7; `more` from 8.
Document withAppearance(const std::string& content, const std::string& formDict,
    const std::vector<std::string>& more = {})
{
    std::vector<std::string> objects = {
        "<< /Type /Annot /Subtype /FreeText /Rect [150 60 50 40] /AP << /N 7 0 R >> >>",
        formStream(content, formDict)};
    objects.insert(objects.end(), more.begin(), more.end());
    return onePage("BT /F1 20 Tf 72 150 Td (Body) Tj ET", "/Annots [6 0 R]", objects);
}

const std::string kFonts = "/Resources << /Font << /F1 5 0 R >> >>";

Object formOf(const Document& doc)
{
    return objectByNumber(doc, 7);
}

}  // namespace

TEST(TextPageForm, AppearanceTextLandsOnTheAnnotationRectangle)
{
    const Document doc = withAppearance(
        "BT /F1 10 Tf 2 5 Td (note here) Tj 0 -10 Td (two) Tj ET", "/BBox [0 0 100 20] " + kFonts);
    const Object form = formOf(doc);
    const Matrix toPage = appearanceToPage(form, {150, 60, 50, 40});
    const TextPage text = TextPage::loadForm(doc, form, toPage);
    EXPECT_EQ(text.text(), QStringLiteral("note here\ntwo"));
    ASSERT_EQ(text.lines().size(), 2u);
    ASSERT_EQ(text.words().size(), 3u);
    EXPECT_EQ(text.text(text.words()[1]), QStringLiteral("here"));

    const TextChar& n = text.chars()[0];
    EXPECT_EQ(n.fontName(), "Helvetica");
    EXPECT_FLOAT_EQ(n.fontSize, 10);
    EXPECT_NEAR(n.origin.x, 52, 0.01);
    EXPECT_NEAR(n.origin.y, 45, 0.01);
    EXPECT_NEAR(n.box.x0, 52, 0.5);
    EXPECT_LT(n.box.y0, 45);
    EXPECT_GT(n.box.y1, 50);
    const TextChar& t = text.chars()[std::size_t(text.lines()[1].first)];
    EXPECT_NEAR(
        t.origin.y, 35, 0.01);  // below the rectangle: the box clips by whole characters only

    const auto match = text.find("HERE", {});
    ASSERT_TRUE(match);
    ASSERT_EQ(match->rects.size(), 1u);
    EXPECT_GT(match->rects[0].x0, 52);
}

TEST(TextPageForm, FormMatrixThenMappingOntoTheRectangle)
{
    // The matrix doubles the form: its box becomes [0 0 200 40], halved onto the 100 x 20 rectangle.
    const Document doc = withAppearance(
        "BT /F1 10 Tf 2 5 Td (x) Tj ET", "/BBox [0 0 100 20] /Matrix [2 0 0 2 0 0] " + kFonts);
    const Object form = formOf(doc);
    const TextPage own = TextPage::loadForm(doc, form, Matrix::identity());
    ASSERT_EQ(own.charCount(), 1);
    EXPECT_NEAR(own.chars()[0].origin.x, 4, 0.01);
    EXPECT_NEAR(own.chars()[0].origin.y, 10, 0.01);
    EXPECT_FLOAT_EQ(own.chars()[0].fontSize, 20);

    const TextPage placed =
        TextPage::loadForm(doc, form, appearanceToPage(form, {50, 40, 150, 60}));
    ASSERT_EQ(placed.charCount(), 1);
    EXPECT_NEAR(placed.chars()[0].origin.x, 52, 0.01);
    EXPECT_NEAR(placed.chars()[0].origin.y, 45, 0.01);
    EXPECT_NEAR(placed.chars()[0].fontSize, 10, 0.01);
}

TEST(TextPageForm, NestedFormsClippingAndCycles)
{
    // Object 8 is drawn by the appearance, and draws the appearance again.
    const std::string res =
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Me 7 0 R /In 8 0 R >> >>";
    const Document doc = withAppearance("BT /F1 10 Tf 2 5 Td (outer) Tj ET /Me Do /In Do "
                                        "BT /F1 10 Tf 2 500 Td (hidden) Tj ET",
        "/BBox [0 0 100 20] " + res,
        {formStream(
            "BT /F1 10 Tf 50 5 Td (inner) Tj ET /Me Do /In Do", "/BBox [0 0 100 20] " + res)});
    const TextPage text = TextPage::loadForm(doc, formOf(doc), Matrix::identity());
    EXPECT_EQ(text.text().count(QStringLiteral("outer")), 1);
    EXPECT_EQ(text.text().count(QStringLiteral("inner")), 1);
    EXPECT_FALSE(text.text().contains(QStringLiteral("hidden")));
    // The marks are cleared: a second read gives the same.
    EXPECT_EQ(TextPage::loadForm(doc, formOf(doc), Matrix::identity()).text(), text.text());
    // Unclipped, the text outside the box is read too.
    const TextPage all = TextPage::loadForm(doc, formOf(doc), Matrix::identity(), false);
    EXPECT_TRUE(all.text().contains(QStringLiteral("hidden")));
    EXPECT_EQ(all.text().count(QStringLiteral("outer")), 1);
}

TEST(TextPageForm, BadFormsAreErrors)
{
    Document doc = withAppearance("BT /F1 10 Tf 2 5 Td (x) Tj ET", kFonts,  // no BBox
        {"<< /BBox [0 0 10 10] >>", formStream("BT /F1 10 Tf (x) Tj ET", "/BBox [0 0 9 9]")});
    auto code = [&](const Document& d, const Object& form) {
        try {
            TextPage::loadForm(d, form, Matrix::identity());
        } catch (const PdfError& e) {
            return e.code();
        }
        return Status::Ok;
    };
    EXPECT_EQ(code(doc, formOf(doc)), Status::Damaged);
    EXPECT_EQ(code(doc, objectByNumber(doc, 8)), Status::InvalidArgument);  // a dictionary
    EXPECT_EQ(code(doc, Object()), Status::InvalidArgument);
    EXPECT_THROW(appearanceToPage(objectByNumber(doc, 8), {0, 0, 1, 1}), PdfError);

    const Document other = withAppearance("", "/BBox [0 0 1 1]");
    EXPECT_EQ(code(other, objectByNumber(doc, 9)), Status::InvalidArgument);
    EXPECT_EQ(code(doc, objectByNumber(doc, 9)), Status::Ok);

    const Object form = objectByNumber(doc, 9);
    doc.close();
    EXPECT_EQ(code(doc, form), Status::DocumentClosed);
}
