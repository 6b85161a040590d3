#include <gtest/gtest.h>

#include "text_page_fixture.h"
#include "viewer/text_link.h"

using namespace qx::viewer::test;

namespace {

struct WordCase {
    std::u32string text;
    int index;
    int start;
    int end;
};

class WordRangeTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordRangeTest, FindsTheWordAroundAnIndex)
{
    const WordCase& c = GetParam();
    auto page = handMadePage({c.text});
    int s = -1, e = -1;
    ASSERT_EQ(page->GetWordRange(c.index, s, e), 1);
    EXPECT_EQ(s, c.start);
    EXPECT_EQ(e, c.end);
}

INSTANTIATE_TEST_SUITE_P(Words, WordRangeTest,
    ::testing::Values(WordCase {U"1,000.50", 0, 0, 7},                // one word
        WordCase {U"1,000.50", 5, 0, 7}, WordCase {U"a,b", 0, 0, 0},  // three words
        WordCase {U"a,b", 1, 1, 1}, WordCase {U"a,b", 2, 2, 2},
        WordCase {U"9,1", 1, 0, 2},           // digits at the page start
        WordCase {U"\u4e2d\u6587", 0, 0, 0},  // each CJK character alone
        WordCase {U"\u4e2d\u6587", 1, 1, 1}, WordCase {U"\u03b1\u03b2\u03b3 \u0434\u0430", 1, 0, 2},
        WordCase {U"\u0434\u0430", 0, 0, 1},
        WordCase {U"ab cd", 2, 2, 2},  // a blank is its own word
        // Letters of every script make words with their marks, by the Unicode word rules.
        WordCase {U"\u0141\u00f3d\u017a x", 1, 0, 3},                   // Łódź
        WordCase {U"x Ti\u1ebfng", 3, 2, 6},                            // Tiếng
        WordCase {U"\u0130stanbul", 5, 0, 7},                           // İstanbul
        WordCase {U"re\u0301sume\u0301 x", 0, 0, 7},                    // decomposed résumé
        WordCase {U"\u0939\u093f\u0928\u094d\u0926\u0940 x", 2, 0, 5},  // हिन्दी
        WordCase {U"x \u0ba4\u0bae\u0bbf\u0bb4\u0bcd", 2, 2, 6},        // தமிழ்
        WordCase {U"\u09ac\u09be\u0982\u09b2\u09be", 1, 0, 4},          // বাংলা
        WordCase {U"\u0e20\u0e32\u0e29\u0e32 x", 1, 0, 3},              // ภาษา
        WordCase {U"can't x", 2, 0, 4},                                 // an apostrophe inside
        WordCase {U"a.b", 1, 0, 2},  // a full stop between letters joins them, as between digits
        // Outside words, a grapheme cluster stands together: an emoji with its modifier, a
        // flag's pair, a ZWJ sequence.
        WordCase {U"x \U0001F44D\U0001F3FD y", 3, 2, 3},
        WordCase {U"\U0001F1EB\U0001F1F7", 0, 0, 1},
        WordCase {U"\U0001F468\u200d\U0001F469\u200d\U0001F467 x", 2, 0, 4}));

TEST(TextPageTest, OutOfRangeIndexesGiveNoRange)
{
    auto page = handMadePage({U"abc"});
    int s = 0, e = 0;
    EXPECT_EQ(page->GetWordRange(-1, s, e), 0);
    EXPECT_EQ(page->GetWordRange(3, s, e), 0);
    EXPECT_EQ(page->GetLineRange(-1, s, e), 0);
}

TEST(TextPageTest, LinesAreJoinedByCrLfAndALineFeedBelongsToTheNextLine)
{
    const auto doc = pdfWithLines({"ab", "cd"});
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetText(0, page->CountChars()), QStringLiteral("ab\r\ncd"));
    int s = -1, e = -1;
    page->GetLineRange(0, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(0, 3));  // the line keeps its "\r\n"
    page->GetLineRange(2, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(0, 3));
    page->GetLineRange(3, s, e);  // the line feed
    EXPECT_EQ(std::pair(s, e), std::pair(4, 5));
}

TEST(TextPageTest, HyphenatedWordSpansTwoLinesWhileTheLineEndsAtTheHyphen)
{
    const auto doc = pdfWithLines({"exam-", "ple"}, "Helvetica", 14);
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->CountChars(), 8);
    EXPECT_EQ(page->GetText(0, 8), QStringLiteral("example"));  // the hyphen is not page text
    int s = -1, e = -1;
    page->GetWordRange(1, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(0, 7));
    page->GetWordRange(6, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(0, 7));
    page->GetLineRange(1, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(0, 4));
    page->GetLineRange(6, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(5, 7));
}

TEST(TextPageTest, PlainSearchFindsAWordHyphenatedAtALineEndOnceWithBothParts)
{
    // Lines of one paragraph.
    const auto doc =
        pdfWithLines({"a hyphen-", "ation and hyphen-", "ation, 12-", "34"}, "Helvetica", 14);
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    struct Case {
        const char* pattern;
        int options;
        std::vector<QString> found;  // the page text of each match
    };
    const Case cases[] = {
        {"hyphenation", 0, {"hyphenation", "hyphenation"}},
        {"HYPHENATION", 1, {}},
        {"hyphenation", 2, {"hyphenation", "hyphenation"}},
        {"hyphen", 2, {}},  // not a whole word
        {"ation", 0, {"ation", "ation"}},
        {"hyphen-ation", 0, {}},
        {"1234", 0, {"1234"}},
        {"and hyphenation,", 0, {"and hyphenation,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<QString> found;
        int ok = page->FindFirst(0, QString::fromUtf8(c.pattern), c.options, 0);
        for (; ok && found.size() < 10; ok = page->FindNext())
            found.push_back(page->GetText(page->GetMatchStart(), page->GetMatchLength()));
        EXPECT_EQ(found, c.found);
    }
    // The selection of the match covers both parts: one rectangle on each line.
    ASSERT_EQ(page->FindFirst(0, QStringLiteral("hyphenation"), 0, 0), 1);
    EXPECT_EQ(page->GetMatchStart(), 2);
    EXPECT_EQ(page->GetMatchLength(), 12);  // "hyphen", the hyphen, "ation"
    CFX_RectArray rects;
    page->GetMatchRects(rects);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_GT(rects[0].y0, rects[1].y0 + 10);
    EXPECT_NEAR(rects[1].x0, 10, 0.5);
    // Backward from the end: the second, then the first.
    EXPECT_EQ(page->FindFirst(0, QStringLiteral("hyphenation"), 0, page->CountChars()), 0);
    ASSERT_EQ(page->FindPrev(), 1);
    EXPECT_GT(page->GetMatchStart(), 2);
    ASSERT_EQ(page->FindPrev(), 1);
    EXPECT_EQ(page->GetMatchStart(), 2);
    EXPECT_EQ(page->FindPrev(), 0);
    int s = -1, e = -1;
    page->GetWordRange(4, s, e);
    EXPECT_EQ(std::pair(s, e), std::pair(2, 13));
}

TEST(TextPageTest, RegexSearchStepsThroughMatchesAndStartsOverAfterTheLast)
{
    auto page = handMadePage({U"banana"});
    ASSERT_EQ(page->FindFirst(1, QStringLiteral("a"), 0, 0), 1);
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(page->FindNext() ? page->GetMatchStart() : 0);
    EXPECT_EQ(starts, (std::vector<int> {1, 3, 5, 0}));
    EXPECT_EQ(page->GetMatchLength(), 0);
    ASSERT_EQ(page->FindNext(), 1);
    EXPECT_EQ(page->GetMatchStart(), 1);
    CFX_RectArray rects;
    page->GetMatchRects(rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x0, 20);
    EXPECT_EQ(page->FindPrev(), 0);  // no backward step for regular expressions
}

TEST(TextPageTest, RegexThatMatchesEmptyOrDoesNotCompileEnds)
{
    auto page = handMadePage({U"banana"});
    page->FindFirst(1, QStringLiteral("a*"), 0, 0);
    std::vector<int> starts;
    while (page->FindNext() && starts.size() < 10)
        starts.push_back(page->GetMatchStart());
    EXPECT_EQ(starts, (std::vector<int> {1, 3, 5}));  // empty matches are skipped, not repeated

    EXPECT_EQ(page->FindFirst(1, QStringLiteral("(unclosed"), 0, 0), 1);
    EXPECT_EQ(page->FindNext(), 0);
    EXPECT_EQ(page->GetMatchStart(), -1);
}

TEST(TextPageTest, RegexSearchSurvivesHostileText)
{
    // An unpaired high surrogate, as a ToUnicode map can give, before and after the match.
    auto page =
        handMadePage({std::u32string {U'x', char32_t(0xD800), U'a', U'b', char32_t(0xD800)}});
    page->FindFirst(1, QStringLiteral("ab"), 0, 0);
    ASSERT_EQ(page->FindNext(), 1);
    EXPECT_EQ(page->GetMatchStart(), 2);
    EXPECT_EQ(page->GetMatchLength(), 2);
    EXPECT_EQ(page->FindNext(), 0);

    // A long line with patterns that backtrack per character: bounded, no stack overflow.
    auto line = handMadePage({std::u32string(20000, U'a') + U"b"});
    for (const char* pattern : {".*z", "(a|b)*c", "(a*)*z"}) {
        SCOPED_TRACE(pattern);
        line->FindFirst(1, QString::fromLatin1(pattern), 0, 0);
        EXPECT_EQ(line->FindNext(), 0);
    }
    line->FindFirst(1, QStringLiteral("(a|b)+"), 0, 0);
    ASSERT_EQ(line->FindNext(), 1);
    EXPECT_EQ(line->GetMatchLength(), 20001);
}

TEST(TextPageTest, PlainSearchHonoursCaseWholeWordsAndDirection)
{
    const auto doc = pdfWithLines({"Banana band", "banana"});
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    ASSERT_TRUE(page);
    struct Case {
        const char* pattern;
        int options;
        int first;  // -1: not found
    };
    for (const Case& c : {Case {"ban", 0, 0}, Case {"ban", 1, 7}, Case {"ban", 2, -1},
             Case {"banana", 3, 13}, Case {"BANANA", 1, -1}}) {
        const int found = page->FindFirst(0, QString::fromLatin1(c.pattern), c.options, 0);
        EXPECT_EQ(found ? page->GetMatchStart() : -1, c.first) << c.pattern << " " << c.options;
    }
    ASSERT_EQ(page->FindFirst(0, QStringLiteral("ban"), 0, 0), 1);
    ASSERT_EQ(page->FindNext(), 1);
    EXPECT_EQ(page->GetMatchStart(), 7);
    ASSERT_EQ(page->FindNext(), 1);
    EXPECT_EQ(page->GetMatchStart(), 13);  // after the generated line break
    EXPECT_EQ(page->GetMatchLength(), 3);
    ASSERT_EQ(page->FindPrev(), 1);
    EXPECT_EQ(page->GetMatchStart(), 7);
    page->EndFind();
    EXPECT_EQ(page->GetMatchStart(), -1);
}

// Left and Right step over whole grapheme clusters: an emoji with its modifier, a ZWJ
// sequence, a letter with its combining mark.
TEST(TextPageTest, CaretsStepOverWholeGraphemeClusters)
{
    const struct {
        std::u32string text;
        int from;   // the caret before this character
        int after;  // Right: the caret after this character
    } cases[] = {
        {U"a\U0001F44D\U0001F3FDb", 1, 2},
        {U"a\U0001F468\u200d\U0001F469\u200d\U0001F467b", 1, 5},
        {U"ae\u0301b", 1, 2},
        {U"ab", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        auto page = handMadePage({c.text});
        CPDE_TextCaret caret;
        ASSERT_EQ(page->GetCaretAtIndex(c.from, caret, 1, -1, -1), 1);
        CPDE_TextCaret moved;
        ASSERT_EQ(page->GetNextCharCaret(caret, moved), 1);
        EXPECT_EQ(std::pair(moved.index, moved.leading), std::pair(c.after, 0));
        // And Left from after the cluster comes back before its first character.
        CPDE_TextCaret back;
        ASSERT_EQ(page->GetPrevCharCaret(moved, back), 1);
        EXPECT_EQ(std::pair(back.index, back.leading), std::pair(c.from, 1));
    }
}

TEST(TextPageTest, CaretsAtTheEdges)
{
    auto page = handMadePage({U"ab"});
    CPDE_TextCaret caret;
    ASSERT_EQ(page->GetCaretAtIndex(1, caret, 0, -1, -1), 1);
    EXPECT_EQ(caret.left, 30);
    CPDE_TextCaret moved;
    EXPECT_EQ(page->GetNextCharCaret(caret, moved), 0);
    EXPECT_EQ(moved.index, 1);
    EXPECT_EQ(moved.left, 30);

    ASSERT_EQ(page->GetPrevCharCaret(caret, moved), 1);
    EXPECT_EQ(std::pair(moved.index, moved.leading), std::pair(1, 1));
    EXPECT_EQ(moved.left, 20);

    auto empty = handMadePage({});
    EXPECT_EQ(empty->GetTextStartCaret(caret, 1), 0);
    EXPECT_EQ(caret.left, 0);
    EXPECT_EQ(caret.top, 200);
    EXPECT_EQ(caret.index, 0);

    auto hebrew = handMadePage({U"\u05d0\u05d1"});
    ASSERT_EQ(hebrew->GetCaretAtIndex(0, caret, 0, -1, -1), 1);  // geometric trailing edge
    EXPECT_EQ(caret.leading, 1);                                 // is leading in reading order
    EXPECT_EQ(caret.left, 20);
}

// A caret takes its reading direction from its letter: every strong right-to-left letter
// (Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, presentation forms, beyond the BMP) turns
// the geometric edge round; other letters, digits and marks do not.
TEST(TextPageTest, CaretsOfEveryRightToLeftScriptReadRightToLeft)
{
    const struct {
        const char* form;
        std::u32string text;
        bool rtl;
    } cases[] = {
        {"Hebrew", U"\u05d0\u05d1", true},
        {"Syriac", U"\u0710\u0712", true},
        {"Thaana", U"\u0780\u0781", true},
        {"N'Ko", U"\u07ca\u07cb", true},
        {"Samaritan", U"\u0800\u0801", true},
        {"Arabic Extended-A", U"\u08a0\u08a1", true},
        {"Hebrew presentation form", U"\ufb2e\ufb1d", true},
        {"Arabic presentation forms A", U"\ufb50\ufb51", true},
        {"Arabic presentation forms B", U"\ufe8d\ufe8f", true},
        {"Adlam", U"\U0001e900\U0001e901", true},
        {"Latin", U"ab", false},
        {"Devanagari", U"\u0915\u0916", false},
        {"Arabic-Indic digits", U"\u0661\u0662", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        auto page = handMadePage({c.text});
        CPDE_TextCaret caret;
        ASSERT_EQ(page->GetCaretAtIndex(0, caret, 0, -1, -1), 1);  // geometric trailing edge
        EXPECT_EQ(caret.leading, c.rtl ? 1 : 0);
    }
}

// In a column of upright glyphs (vertical writing as a browser prints it) a point in the upper
// half of a glyph's em square is before it and in its lower half after it, whatever the side,
// and whether the font's extents give each glyph its em or a box spanning its neighbours too. A
// horizontal line keeps its left and right halves.
TEST(TextPageTest, CaretsInColumnsOfUprightGlyphsGoByHeight)
{
    const auto font = std::make_shared<qx::pdfcore::TextFont>();
    for (const float reach : {0.f, 24.f}) {
        SCOPED_TRACE(reach);
        std::vector<qx::pdfcore::TextChar> chars;
        // Two columns of three 20-unit glyphs, from the right; then a line of three at the foot.
        const std::u32string text = U"\u65e5\u672c\u8a9e\u306e\u7e26\u66f8\u4e2d\u6587\u5b57";
        for (int i = 0; i < 9; ++i) {
            qx::pdfcore::TextChar ch;
            ch.unicode = text[std::size_t(i)];
            const float x = i < 6 ? 100 - 24 * float(i / 3) : 20 * float(i - 5);
            const float y = i < 6 ? 160 - 20 * float(i % 3) : 40;
            const float r = i < 6 ? reach : 0;
            ch.box = {x, y - r, x + 20, y + 20 + r};
            ch.origin = {x, y + 2.4f};
            ch.font = font;
            ch.fontSize = 20;
            ch.line = i < 6 ? i / 3 : 2;
            chars.push_back(ch);
        }
        CPDE_TextPageImpl page(qx::pdfcore::TextPage::fromChars(std::move(chars)), 200.0f, 0);
        const struct {
            float x, y;
            int index;  // in the page's list: each line but the last ends in CR LF
            int leading;
        } cases[] = {
            {105, 175, 0, 1},  // upper left of the first glyph
            {115, 165, 0, 0},  // lower right of it
            {115, 155, 1, 1},  // upper right of the second
            {80, 175, 5, 1},   // upper left of the next column's first glyph
            {90, 125, 7, 0},   // lower right of that column's third glyph
            {35, 55, 10, 0},   // a horizontal line: the right half, high
            {45, 45, 11, 1},   //                    the left half, low
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            CPDE_TextCaret caret;
            ASSERT_EQ(page.GetCaretAtPoint(c.x, c.y, caret), 1);
            EXPECT_EQ(std::pair(caret.index, caret.leading), std::pair(c.index, c.leading));
            CPDE_TextCaret near;
            ASSERT_EQ(page.GetCaretNearPoint(c.x, c.y, near), 1);
            EXPECT_EQ(std::pair(near.index, near.leading), std::pair(c.index, c.leading));
        }
    }
}

TEST(TextPageTest, LineAndWordCaretsMove)
{
    auto page = handMadePage({U"one two", U"three"});
    CPDE_TextCaret caret, moved;
    page->GetCaretAtIndex(1, caret, 1, -1, -1);  // before "n"
    ASSERT_EQ(page->GetNextWordCaret(caret, moved), 1);
    EXPECT_EQ(std::pair(moved.index, moved.leading), std::pair(2, 0));
    ASSERT_EQ(page->GetNextLineCaret(caret, moved), 1);
    // The trailing edge of "t" lies exactly under the caret; of equal candidates the first wins.
    EXPECT_EQ(std::pair(moved.index, moved.leading), std::pair(9, 0));
    ASSERT_EQ(page->GetPrevLineCaret(moved, caret), 1);
    EXPECT_EQ(std::pair(caret.index, caret.leading), std::pair(0, 0));
    ASSERT_EQ(page->GetLineEndCaret(moved, caret), 1);
    EXPECT_EQ(std::pair(caret.index, caret.leading), std::pair(13, 0));
}

TEST(TextPageTest, ContextTextEndsAtThePageEnd)
{
    auto page = handMadePage({U"alpha beta", U"gamma"});
    EXPECT_EQ(page->GetContextText(7, 9), QStringLiteral("beta gamma"));
    EXPECT_EQ(page->GetContextText(-1, 3), QString());
}

TEST(TextLinkTest, FindsWebAndMailAddresses)
{
    const auto doc = pdfWithLines({"see www.example.com, or", "mail bob@example.org."});
    std::unique_ptr<IReader_TextPage> page(CreateTextPage(doc, 0));
    std::unique_ptr<IPDF_TextLink> links(CreateTextLink(page.get()));
    EXPECT_EQ(links->CountLinks(), -1);
    ASSERT_EQ(links->ExtractLinks(), 1);
    ASSERT_EQ(links->CountLinks(), 2);
    EXPECT_EQ(links->GetURL(0), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(links->GetURL(1), QStringLiteral("mailto:bob@example.org"));
    CFX_RectArray rects;
    links->GetRects(1, rects);
    EXPECT_EQ(rects.size(), 1u);

    std::unique_ptr<IPDF_TextLink> none(CreateTextLink(nullptr));
    EXPECT_EQ(none->ExtractLinks(), 0);
    EXPECT_EQ(none->CountLinks(), -1);
}

}  // namespace

namespace {

// Characters 10 wide and 12 high on baselines 2 above their boxes' bottoms; each line is its
// text, left edge, box bottom and paragraph (block). Right-to-left lines are given in reading
// order and laid out from their right edge leftwards.
struct PlacedLine {
    std::u32string text;
    float x;  // left edge of a left-to-right line, right edge of a right-to-left one
    float y;
    int block;
    bool rtl = false;
};

std::unique_ptr<CPDE_TextPageImpl> placedPage(const std::vector<PlacedLine>& lines)
{
    const auto font = std::make_shared<qx::pdfcore::TextFont>();
    font->name = "Helvetica";
    std::vector<qx::pdfcore::TextChar> chars;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        float x = lines[l].rtl ? lines[l].x - 10 : lines[l].x;
        for (char32_t c : lines[l].text) {
            qx::pdfcore::TextChar ch;
            ch.unicode = c;
            ch.box = {x, lines[l].y, x + 10, lines[l].y + 12};
            ch.origin = {x, lines[l].y + 2};
            ch.font = font;
            ch.fontSize = 12;
            ch.line = int(l);
            ch.block = lines[l].block;
            chars.push_back(ch);
            x += lines[l].rtl ? -10 : 10;
        }
    }
    return std::make_unique<CPDE_TextPageImpl>(
        qx::pdfcore::TextPage::fromChars(std::move(chars)), 400.0f, 0);
}

// The index of the first character of `line` in the page's characters (two per line break).
int lineStart(const std::vector<PlacedLine>& lines, std::size_t line)
{
    int n = 0;
    for (std::size_t l = 0; l < line; ++l)
        n += int(lines[l].text.size()) + 2;
    return n;
}

}  // namespace

// Where a drag that ends away from the text ends: in the top margin at the start, under the
// short column of two at that column's end (not in the other column level with the pointer),
// between two level lines of two columns on the nearer one, and below a right-to-left
// paragraph after its last letter in reading order (its left edge).
TEST(TextPageTest, ADragEndingAwayFromTheTextEndsWhereThePersonMeant)
{
    const std::vector<PlacedLine> columns = {{U"aaaa", 10, 100, 0}, {U"bb", 10, 80, 0},
        {U"cccc", 200, 100, 1}, {U"dddd", 200, 80, 1}, {U"eeee", 200, 60, 1},
        {U"ffff", 200, 40, 1}};
    const std::vector<PlacedLine> rtl = {{U"\u05D0\u05D1\u05D2\u05D3", 300, 100, 0, true},
        {U"\u05D4\u05D5 \u05D6", 300, 80, 0, true}};
    const struct {
        const char* where;
        const std::vector<PlacedLine>* lines;
        float x, y;
        int index;    // the caret's character
        int leading;  // before it in reading order, else after it
        float edge;   // the caret's x
    } cases[] = {
        {"top margin", &columns, 30, 180, 0, 1, 10},
        {"top margin over the second column", &columns, 220, 180, lineStart(columns, 2), 1, 200},
        {"under the short column", &columns, 20, 50, lineStart(columns, 1) + 1, 0, 30},
        {"level with two lines, nearer the left", &columns, 70, 104, 3, 0, 50},
        {"level with two lines, nearer the right", &columns, 180, 104, lineStart(columns, 2), 1,
            200},
        {"below the right-to-left paragraph", &rtl, 280, 20, lineStart(rtl, 1) + 3, 0, 260},
        {"above the right-to-left paragraph", &rtl, 250, 180, 0, 1, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto page = placedPage(*c.lines);
        CPDE_TextCaret caret;
        ASSERT_TRUE(page->GetCaretNearPoint(c.x, c.y, caret));
        EXPECT_EQ(caret.index, c.index);
        EXPECT_EQ(caret.leading, c.leading);
        EXPECT_FLOAT_EQ(caret.left, c.edge);
    }
}
