// Line breaking, line heights, comb cells and the automatic font size.
#include "table_fontmap.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>

using namespace qx::richtext::test;

namespace {

struct BreakCase {
    const char16_t* text;
    float plateWidth;
    const char16_t* lines;
};

class Breaking : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Breaking, BreaksAtTheAllowedPlaces)
{
    const BreakCase& c = GetParam();
    VtSetup setup;
    setup.plateWidth = c.plateWidth;
    TestText t(setup);
    t.set(QString::fromUtf16(c.text));
    EXPECT_EQ(t.lines(), QString::fromUtf16(c.lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, Breaking,
    ::testing::Values(
        // A hyphenated word moves to the next line whole.
        BreakCase {u"aaaa well-known", 60, u"aaaa |well-known"},
        // An opening bracket stays with the word after it.
        BreakCase {u"aaaa (bbb)", 33, u"aaaa |(bbb)"},
        // Ideographs break anywhere, but never before U+3002.
        BreakCase {u"一二三四。五", 25, u"一二|三|四。|五"},
        BreakCase {u"一二三四。五", 45, u"一二三|四。五"},
        // Spaces hang past the limit.
        BreakCase {u"aaaa     bbbb", 26, u"aaaa     |bbbb"},
        // A character wider than the line stands alone; a Latin run without a break
        // opportunity is cut at the limit.
        BreakCase {u"iWi", 7, u"i|W|i"}, BreakCase {u"aaaaaa", 13, u"aa|aa|aa"}));

TEST(Breaking, WithoutAutoReturnASectionIsOneLine)
{
    VtSetup setup;
    setup.plateWidth = 20;
    setup.autoReturn = false;
    TestText t(setup);
    t.set(u"aaaa bbbb cccc dddd"_qs);
    EXPECT_EQ(t.lines(), u"aaaa bbbb cccc dddd"_qs);
    EXPECT_GT(t.section(0).m_LineArray.GetAt(0)->m_LineInfo.fLineWidth, 20.0f);
}

// Every word of a paragraph has its place however many words it holds: each stands on its
// line's baseline, left of the next on that line, and the iterator gives its display order.
TEST(Breaking, EveryWordOfAParagraphOfAnyLengthStandsOnItsLine)
{
    for (int count : {65535, 65536, 65537, 140000}) {
        VtSetup setup;
        setup.plateWidth = 300;
        TestText t(setup);
        QString text;
        while (text.size() < count)
            text += QStringLiteral("ab cd ");
        text.truncate(count);
        t.set(text);
        const CFX_Section& sec = t.section(0);
        ASSERT_EQ(sec.m_WordArray.GetSize(), count);
        int misplaced = 0, covered = 0;
        for (int l = 0; l < sec.m_LineArray.GetTotal(); ++l) {
            const CFVT_LineInfo& line = sec.m_LineArray.GetAt(l)->m_LineInfo;
            float x = -1;
            for (int v = line.nBeginWordIndex; v <= line.nEndWordIndex; ++v, ++covered) {
                const CFVT_WordInfo& w = *sec.m_WordArray.GetAt(v);
                misplaced += w.fWordY != line.fLineY || !(w.fWordX > x);
                x = w.fWordX;
            }
        }
        EXPECT_EQ(covered, count);
        EXPECT_EQ(misplaced, 0) << count << " words";
        IFX_VariableText_Iterator* it = t.vt.GetIterator();
        it->SetAt(t.vt.GetEndWordPlace());
        CFVT_WordData last;
        ASSERT_TRUE(it->GetWord(last));
        EXPECT_EQ(last.nDisplayOrder, count - 1);
    }
}

TEST(Breaking, HangingSpacesWidenTheLine)
{
    VtSetup setup;
    setup.plateWidth = 26;
    TestText t(setup);
    t.set(u"aaaa     bbbb"_qs);
    EXPECT_NEAR(t.section(0).m_LineArray.GetAt(0)->m_LineInfo.fLineWidth,
        dejaVuWidth(u"aaaa     "_qs, 10), 1e-3);
}

constexpr float kAscent10 = 9.28f;
constexpr float kDescent10 = -2.36f;

float sectionHeight(TestText& t, int s)
{
    const CFX_FloatRect& rc = t.section(s).SecInfo.rcSection;
    return rc.y0 - rc.y1;
}

TEST(Heights, ALineIsLeadingPlusAscentPlusDepth)
{
    VtSetup setup;
    setup.leading = 2;
    setup.plateWidth = 40;
    TestText t(setup);
    t.set(u"aaaa bbbb cccc\n"_qs);
    ASSERT_EQ(t.lines(), u"aaaa |bbbb |cccc/"_qs);
    const float line = 2 + kAscent10 - kDescent10;
    EXPECT_NEAR(sectionHeight(t, 0), 3 * line, 1e-3);
    // The baseline of each line lies leading + ascent below the bottom of the line before.
    for (int l = 0; l < 3; ++l)
        EXPECT_NEAR(t.section(0).m_LineArray.GetAt(l)->m_LineInfo.fLineY,
            float(l) * line + 2 + kAscent10, 1e-3);
    // The empty section after the break: leading + ascent - descent.
    EXPECT_NEAR(sectionHeight(t, 1), line, 1e-3);
    // Sections touch.
    EXPECT_NEAR(t.section(1).SecInfo.rcSection.y1, 3 * line, 1e-3);
    const CFX_FloatRect content = t.vt.GetContentRect();
    EXPECT_NEAR(content.y1 - content.y0, 4 * line, 1e-3);
    EXPECT_NEAR(content.y1, 400, 1e-3);
}

TEST(Heights, TheDeepestOffsetWordAndTheHighestAscentSetTheLine)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    CFVT_SectionData data;
    t.vt.GetIterator()->SetAt(CFVT_WordPlace(0, 0, -1));
    t.vt.GetIterator()->GetSection(data);
    data.SecProps.fLineLeading = 1;
    t.vt.GetIterator()->SetSection(data);
    CFVT_WordProps small = dejaVuProps();
    CFVT_WordProps big = small;
    big.fFontSize = 20;
    big.fVertOffset = 3;
    CFVT_WordPlace p = t.vt.InsertText(t.vt.GetBeginWordPlace(), u"ab"_qs, 1, nullptr, &small, 0);
    t.vt.InsertText(p, u"CD"_qs, 1, nullptr, &big, 0);
    t.vt.RearrangeAll();
    // leading + ascent at 20 + (offset 3 - descent at 20)
    EXPECT_NEAR(sectionHeight(t, 0), 1 + 2 * kAscent10 + 3 - 2 * kDescent10, 1e-3);
    // The offset word sits 3 points lower than the baseline; the line's baseline follows it.
    const CFX_Line& line = *t.section(0).m_LineArray.GetAt(0);
    EXPECT_NEAR(line.m_LineInfo.fLineY, 1 + 2 * kAscent10 + 3, 1e-3);
    EXPECT_NEAR(t.section(0).m_WordArray.GetAt(2)->fWordY, 1 + 2 * kAscent10 + 3, 1e-3);
    EXPECT_NEAR(t.section(0).m_WordArray.GetAt(0)->fWordY, 1 + 2 * kAscent10, 1e-3);
}

TEST(Heights, StandInsCountOnlyOnALineWithoutWordsOfTheirOwnMetrics)
{
    CFVT_WordProps own = dejaVuProps();
    CFVT_WordProps standIn = dejaVuProps(20);
    standIn.nWordStyle |= kVT_StyleFallbackMetrics;
    for (const bool alone : {false, true}) {
        VtSetup setup;
        setup.rich = true;
        TestText t(setup);
        CFVT_WordPlace p = t.vt.GetBeginWordPlace();
        if (!alone)
            p = t.vt.InsertText(p, u"ab"_qs, 1, nullptr, &own, 0);
        t.vt.InsertText(p, u"CD"_qs, 1, nullptr, &standIn, 0);
        t.vt.RearrangeAll();
        const float scale = alone ? 2 : 1;
        EXPECT_NEAR(sectionHeight(t, 0), scale * (kAscent10 - kDescent10), 1e-3) << alone;
        EXPECT_NEAR(t.section(0).m_WordArray.GetAt(alone ? 0 : 2)->fWordY, scale * kAscent10, 1e-3)
            << alone;
    }
}

TEST(Heights, AnEmptyRichSectionCountsItsOffset)
{
    VtSetup setup;
    setup.rich = true;
    setup.leading = 2;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps(20);
    props.fVertOffset = 1.5f;
    CFVT_SectionProps sec;
    sec.fLineLeading = 2;
    t.vt.SetText(QString(), 1, &sec, &props, 0);
    t.vt.RearrangeAll();
    EXPECT_NEAR(sectionHeight(t, 0), 2 + 2 * kAscent10 - 2 * kDescent10 + 1.5f, 1e-3);
}

TEST(Heights, ScriptsMeasureAtTwoThirds)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps normal = dejaVuProps();
    CFVT_WordProps super = normal;
    super.nScriptType = 1;
    CFVT_WordProps sub = normal;
    sub.nScriptType = 2;
    CFVT_WordPlace p = t.vt.InsertWord(t.vt.GetBeginWordPlace(), u'a', 1, &normal, 1, 0);
    p = t.vt.InsertWord(p, u'a', 1, &super, 1, 0);
    t.vt.InsertWord(p, u'a', 1, &sub, 1, 0);
    t.vt.RearrangeAll();

    const CFVT_WordArray& words = t.section(0).m_WordArray;
    const float a = 0.613f * 10;
    EXPECT_NEAR(t.vt.GetWordWidth(*words.GetAt(0)), a, 1e-3);
    EXPECT_NEAR(t.vt.GetWordWidth(*words.GetAt(1)), a * 0.665f, 1e-3);
    const float baseline = words.GetAt(0)->fWordY;
    EXPECT_NEAR(words.GetAt(1)->fWordY, baseline - (kAscent10 - kAscent10 * 0.665f), 1e-3);
    EXPECT_NEAR(words.GetAt(2)->fWordY, baseline - (kDescent10 - kDescent10 * 0.665f), 1e-3);
    // The line is measured at the actual size.
    EXPECT_NEAR(sectionHeight(t, 0), kAscent10 - kDescent10, 1e-3);

    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(CFVT_WordPlace(0, 0, 1));
    CFVT_WordData data;
    ASSERT_TRUE(it->GetWord(data));
    EXPECT_NEAR(data.fFontSize, 6.65f, 1e-4);
    EXPECT_NEAR(data.fWidth, a * 0.665f, 1e-3);
}

TEST(Alignment, CentredAndRightLinesShareTheRoom)
{
    for (int alignment : {1, 2}) {
        VtSetup setup;
        setup.alignment = alignment;
        setup.plateWidth = 100;
        TestText t(setup);
        t.set(u"ab"_qs);
        const float spare = 100 - dejaVuWidth(u"ab"_qs, 10);
        const float expected = alignment == 1 ? spare / 2 : spare;
        // The section moves; its words keep their places inside it.
        EXPECT_NEAR(t.section(0).SecInfo.rcSection.x0, expected, 1e-3) << alignment;
        IFX_VariableText_Iterator* it = t.vt.GetIterator();
        it->SetAt(CFVT_WordPlace(0, 0, 0));
        CFVT_WordData word;
        ASSERT_TRUE(it->GetWord(word));
        EXPECT_NEAR(word.ptWord.x, expected, 1e-3) << alignment;
        EXPECT_NEAR(word.ptWord.y, 400 - 9.28f, 1e-3) << alignment;
    }
}

TEST(Alignment, JustifiedLinesButTheLastReachThePlatesEdgeWithEqualGaps)
{
    VtSetup setup;
    setup.alignment = 3;
    setup.plateWidth = 100;
    TestText t(setup);
    t.set(u"aaaa bb cccc dd eeee ff gggg hh iiii jj kkkk"_qs);
    ASSERT_EQ(t.lines().toStdString(), "aaaa bb cccc dd |eeee ff gggg hh iiii |jj kkkk");
    // Per line: where each word after a space starts and where the word before it ends.
    struct Gap {
        float from, to;
    };
    std::vector<std::vector<Gap>> gaps(3);
    std::vector<float> ends(3, 0);
    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(t.vt.GetBeginWordPlace());
    int previousLine = -1;
    bool afterSpace = false;
    CFVT_WordData word;
    while (it->NextWord()) {
        if (!it->GetWord(word))
            continue;
        const int line = word.WordPlace.nLineIndex;
        if (VT_IsSpaceWord(word.Word)) {
            afterSpace = true;
            continue;
        }
        if (afterSpace && line == previousLine)
            gaps[size_t(line)].push_back({ends[size_t(line)], word.ptWord.x});
        afterSpace = false;
        previousLine = line;
        ends[size_t(line)] = word.ptWord.x + word.fWidth;
    }
    const float space = dejaVuWidth(u" "_qs, 10);
    for (size_t l = 0; l < 3; ++l) {
        ASSERT_EQ(gaps[l].size(), size_t(l == 0 ? 3 : l == 1 ? 4 : 1)) << l;
        for (const Gap& g : gaps[l]) {
            if (l < 2)
                EXPECT_NEAR(g.to - g.from, gaps[l][0].to - gaps[l][0].from, 1e-3) << l;
            else
                EXPECT_NEAR(g.to - g.from, space, 1e-3);  // the last line is not spread
        }
        if (l < 2)
            EXPECT_NEAR(ends[l], 100, 1e-3) << l;
        else
            EXPECT_LT(ends[l], 90);
    }
}

// A justified line that ends within half a point of the plate's edge keeps its word gaps (a
// producer's rounding); one a few points short is spread to the edge.
TEST(Alignment, AJustifiedLineWithinHalfAPointOfTheEdgeKeepsItsGaps)
{
    const float natural = dejaVuWidth(u"aaaa bb cccc dd"_qs, 10);
    const float space = dejaVuWidth(u" "_qs, 10);
    for (const float short_ : {0.3f, 2.0f, 4.0f}) {
        VtSetup setup;
        setup.alignment = 3;
        setup.plateWidth = natural + short_;
        TestText t(setup);
        t.set(u"aaaa bb cccc dd eeee"_qs);
        ASSERT_EQ(t.lines().toStdString(), "aaaa bb cccc dd |eeee") << short_;
        IFX_VariableText_Iterator* it = t.vt.GetIterator();
        it->SetAt(t.vt.GetBeginWordPlace());
        float end = 0, firstGap = -1, previousEnd = 0;
        CFVT_WordData word;
        while (it->NextWord()) {
            if (!it->GetWord(word) || word.WordPlace.nLineIndex != 0 || VT_IsSpaceWord(word.Word))
                continue;
            if (firstGap < 0 && previousEnd > 0 && word.ptWord.x - previousEnd > 1)
                firstGap = word.ptWord.x - previousEnd;
            previousEnd = end = word.ptWord.x + word.fWidth;
        }
        if (short_ < 0.5f) {
            EXPECT_NEAR(firstGap, space, 1e-3) << short_;
            EXPECT_NEAR(end, natural, 1e-3) << short_;
        } else {
            EXPECT_NEAR(end, setup.plateWidth, 1e-3) << short_;
            EXPECT_GT(firstGap, space + 0.5f) << short_;
        }
    }
}

// In a justified section a line ended by a kept break (where the page's own line ended early)
// keeps its word gaps; the lines the engine broke are spread to the edge.
TEST(Alignment, AJustifiedLineEndedByAKeptBreakKeepsItsGaps)
{
    VtSetup setup;
    setup.rich = true;
    setup.plateWidth = 100;
    TestText t(setup);
    CFVT_SectionData data;
    t.vt.GetIterator()->SetAt(CFVT_WordPlace(0, 0, -1));
    t.vt.GetIterator()->GetSection(data);
    data.SecProps.nAlignment = 3;
    data.SecProps.bSoftReturn = 1;
    t.vt.GetIterator()->SetSection(data);
    const CFVT_WordProps props = dejaVuProps();
    CFVT_WordPlace p =
        t.vt.InsertText(t.vt.GetBeginWordPlace(), u"aaaa bb cc"_qs, 1, nullptr, &props, 0);
    p = t.vt.InsertWord(p, kVT_MarkerWord, 1, &props, 0, 0);
    t.vt.InsertText(p, u"dd eeee ff gggg hh iiii jj"_qs, 1, nullptr, &props, 0);
    t.vt.RearrangeAll();
    ASSERT_EQ(t.lines().toStdString(),
        (u"aaaa bb cc"_qs + QChar(kVT_MarkerWord) + u"|dd eeee ff gggg hh |iiii jj"_qs)
            .toStdString());
    // Each line's words: where they start and end.
    std::vector<std::vector<std::pair<float, float>>> lines(3);
    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(t.vt.GetBeginWordPlace());
    CFVT_WordData word;
    while (it->NextWord()) {
        if (it->GetWord(word) && !VT_IsSpaceWord(word.Word) && word.Word != kVT_MarkerWord &&
            word.WordPlace.nLineIndex < 3)
            lines[size_t(word.WordPlace.nLineIndex)].push_back(
                {word.ptWord.x, word.ptWord.x + word.fWidth});
    }
    ASSERT_EQ(lines[0].size(), 8u);
    EXPECT_NEAR(lines[0][4].first, dejaVuWidth(u"aaaa "_qs, 10), 1e-3);
    EXPECT_NEAR(lines[0].back().second, dejaVuWidth(u"aaaa bb cc"_qs, 10), 1e-3);
    ASSERT_FALSE(lines[1].empty());
    EXPECT_NEAR(lines[1].back().second, 100, 1e-3);
}

// A hyphen a page ended a line with inside a word (a hyphen break after it) is a place the
// word may break, not a kept line end: where the word fits whole it is written joined, the
// hyphen unshown and taking no room; where the line must break inside it, it breaks there with
// the hyphen; nowhere else. A justified paragraph's lines ending in an ordinary or a hyphen
// break reach the margin, its last line stays ragged.
struct HyphenBreakCase {
    const char* name;
    const char16_t* before;  // the text before the hyphen
    const char16_t* after;   // the text after the hyphen break
    float plateWidth;        // 0: wide enough for the whole text
    int alignment;
    const char16_t* lines;  // the lines, '-' the hyphen, '#' the hyphen break
    const char16_t* shown;  // the text as written
};

TEST(Alignment, ALineEndHyphenOfThePageIsABreakPlaceWithinItsWord)
{
    const float wide = 300;
    const HyphenBreakCase cases[] = {
        {"joined when it fits", u"aa unques", u"tionably bb", wide, 0, u"aa unques-#tionably bb",
            u"aa unquestionably bb"},
        {"joined in its width and less than the hyphen", u"aa unques", u"tionably bb",
            dejaVuWidth(u"aa unquestionably bb"_qs, 10) + dejaVuWidth(u"-"_qs, 10) / 2, 0,
            u"aa unques-#tionably bb", u"aa unquestionably bb"},
        {"joined in a plate exactly the text's width", u"aa unques", u"tionably bb",
            dejaVuWidth(u"aa unquestionably bb"_qs, 10), 0, u"aa unques-#tionably bb",
            u"aa unquestionably bb"},
        {"broken at the hyphen", u"aa unques", u"tionably bb",
            dejaVuWidth(u"aa unques-"_qs, 10) + 1, 0, u"aa unques-#|tionably bb",
            u"aa unques-tionably bb"},
        {"never elsewhere", u"aa unques", u"tionably bb", dejaVuWidth(u"aa unque"_qs, 10), 0,
            u"aa |unques-#|tionably |bb", u"aa unques-tionably bb"},
        {"justified, broken", u"aaaa bb cc unques", u"tionably dd ee ff gg hh",
            dejaVuWidth(u"aaaa bb cc unques-"_qs, 10) + 6, 3,
            u"aaaa bb cc unques-#|tionably dd ee ff gg |hh",
            u"aaaa bb cc unques-tionably dd ee ff gg hh"},
        {"justified, joined", u"aa unques", u"tionably dd ee ff gg hh",
            dejaVuWidth(u"aa unquestionably dd e"_qs, 10), 3,
            u"aa unques-#tionably dd |ee ff gg hh", u"aa unquestionably dd ee ff gg hh"},
    };
    for (const HyphenBreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        VtSetup setup;
        setup.rich = true;
        setup.plateWidth = c.plateWidth;
        TestText t(setup);
        CFVT_SectionData data;
        t.vt.GetIterator()->SetAt(CFVT_WordPlace(0, 0, -1));
        t.vt.GetIterator()->GetSection(data);
        data.SecProps.nAlignment = c.alignment;
        data.SecProps.bSoftReturn = 1;
        t.vt.GetIterator()->SetSection(data);
        const CFVT_WordProps props = dejaVuProps();
        CFVT_WordProps breakProps = props;
        breakProps.nWordStyle = kVT_StyleNoMetrics | kVT_StyleHyphenBreak;
        CFVT_WordPlace p = t.vt.InsertText(
            t.vt.GetBeginWordPlace(), QString::fromUtf16(c.before) + u'-', 1, nullptr, &props, 0);
        p = t.vt.InsertWord(p, kVT_MarkerWord, 1, &breakProps, 0, 0);
        t.vt.InsertText(p, QString::fromUtf16(c.after), 1, nullptr, &props, 0);
        t.vt.RearrangeAll();
        EXPECT_EQ(t.lines().replace(QChar(kVT_MarkerWord), u'#').toStdString(),
            QString::fromUtf16(c.lines).toStdString());
        EXPECT_EQ(t.shown().remove(QChar(kVT_MarkerWord)).toStdString(),
            QString::fromUtf16(c.shown).toStdString());
        // Each line's words as placed: where the first starts and the last ends.
        const int lineCount = t.section(0).m_LineArray.GetTotal();
        std::vector<std::pair<float, float>> ends(size_t(lineCount), {1e9f, -1e9f});
        IFX_VariableText_Iterator* it = t.vt.GetIterator();
        it->SetAt(t.vt.GetBeginWordPlace());
        CFVT_WordData word;
        while (it->NextWord()) {
            if (!it->GetWord(word) || VT_IsSpaceWord(word.Word) || word.Word == kVT_MarkerWord ||
                word.WordPlace.nLineIndex >= lineCount || word.fWidth <= 0)
                continue;
            auto& e = ends[size_t(word.WordPlace.nLineIndex)];
            e.first = std::min(e.first, word.ptWord.x);
            e.second = std::max(e.second, word.ptWord.x + word.fWidth);
        }
        // A ragged first line is as wide as its letters: the hyphen counts only at its end.
        if (c.alignment == 0) {
            QString first = QString::fromUtf16(c.lines).section(u'|', 0, 0).trimmed();
            first = first.endsWith(u"-#"_qs) ? first.chopped(1) : first.remove(u"-#"_qs);
            EXPECT_NEAR(ends[0].second, dejaVuWidth(first, 10), 1e-3);
        }
        for (int l = 0; l < lineCount; ++l) {
            if (c.alignment == 3 && l + 1 < lineCount)
                EXPECT_NEAR(ends[size_t(l)].second, c.plateWidth, 0.5) << "line " << l;
            else if (c.alignment == 3)
                EXPECT_LT(ends[size_t(l)].second, c.plateWidth - 5) << "the last line is spread";
        }
    }
}

// A section held to its line count (an edit in a page's paragraph) keeps a line that has
// grown past the edge by tightening its gaps (never below 60% of a space), then by letting its
// last word run a little past the edge; beyond that it gains the line it needs, as does a
// section without a count.
TEST(Alignment, ASectionHeldToItsLinesTightensThenRunsPastTheEdgeBeforeAddingOne)
{
    const float natural = dejaVuWidth(u"aaaa bb cccc dd"_qs, 10);
    const float space = dejaVuWidth(u" "_qs, 10);
    struct Case {
        float narrower;
        bool held;
        const char* lines;
        float end;  // the last word's right edge from the natural width; 0: not checked
    };
    const Case cases[] = {
        {1, true, "aaaa bb cccc dd", -1},
        {3 * 0.4f * space - 0.2f, true, "aaaa bb cccc dd", -(3 * 0.4f * space - 0.2f)},
        {3 * 0.4f * space + 3, true, "aaaa bb cccc dd", -3 * 0.4f * space},
        {40, true, "aaaa bb |cccc dd", 0},
        {1, false, "aaaa bb cccc |dd", 0},
    };
    for (const int alignment : {0, 3}) {
        for (const Case& c : cases) {
            VtSetup setup;
            setup.alignment = alignment;
            setup.plateWidth = natural + 0.2f;
            TestText t(setup);
            t.set(u"aaaa bb cccc dd"_qs);
            ASSERT_EQ(t.lines().toStdString(), "aaaa bb cccc dd");
            if (c.held)
                t.vt.KeepLineCounts();
            t.vt.SetPlateRect(VT_Rect(0, natural - c.narrower, 0, setup.plateHeight), 0);
            t.vt.RearrangeAll();
            EXPECT_EQ(t.lines().toStdString(), c.lines) << alignment << " " << c.narrower;
            if (c.end == 0)
                continue;
            IFX_VariableText_Iterator* it = t.vt.GetIterator();
            it->SetAt(t.vt.GetBeginWordPlace());
            float end = 0, previousEnd = 0, leastGap = 1e9f;
            CFVT_WordData word;
            while (it->NextWord()) {
                if (!it->GetWord(word) || VT_IsSpaceWord(word.Word))
                    continue;
                if (previousEnd > 0 && word.ptWord.x - previousEnd > 0.01f)
                    leastGap = std::min(leastGap, word.ptWord.x - previousEnd);
                previousEnd = end = word.ptWord.x + word.fWidth;
            }
            EXPECT_NEAR(end, natural + c.end, 0.05) << alignment << " " << c.narrower;
            EXPECT_GE(leastGap, 0.6f * space - 0.01f) << alignment << " " << c.narrower;
        }
    }
}

TEST(Comb, FiveCellsTwoWordsCentredStartAtCellOne)
{
    VtSetup setup;
    setup.plateWidth = 100;
    setup.alignment = 1;
    setup.multiLine = false;
    TestText t(setup);
    t.vt.SetCharArray(5);
    t.set(u"ab"_qs);
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    EXPECT_NEAR(words.GetAt(0)->fWordX, 1.5f * 20 - 0.613f * 10 / 2, 1e-3);
    EXPECT_NEAR(words.GetAt(1)->fWordX, 2.5f * 20 - 0.635f * 10 / 2, 1e-3);
    // The first word's tail fills its cell up to the centre of the next.
    EXPECT_NEAR(words.GetAt(0)->fWordTail, 20 - (6.13f + 6.35f) / 2, 1e-3);
    EXPECT_EQ(words.GetAt(1)->fWordTail, 0);
}

TEST(Comb, WordsBeyondTheCellsAreNotPlaced)
{
    VtSetup setup;
    setup.plateWidth = 100;
    setup.multiLine = false;
    TestText t(setup);
    t.vt.SetText(u"abcdefg"_qs, 1, nullptr, nullptr, 0);
    t.vt.SetCharArray(5);
    t.vt.RearrangeAll();
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    ASSERT_EQ(words.GetSize(), 7);
    EXPECT_NEAR(words.GetAt(4)->fWordX, 4.5f * 20 - 0.615f * 10 / 2, 1e-3);
    EXPECT_EQ(words.GetAt(5)->fWordX, 0);
    EXPECT_EQ(words.GetAt(6)->fWordX, 0);
}

TEST(AutoSize, AnswersASizeStep)
{
    VtSetup setup;
    setup.plateWidth = 200;
    setup.plateHeight = 20;
    setup.multiLine = false;
    setup.autoReturn = false;
    TestText t(setup);
    t.vt.SetAutoFontSize(true);
    t.set(u"Hello world"_qs);
    const float size = t.vt.GetFontSize();
    const std::vector<float> steps = {4, 6, 8, 9, 10, 12, 14, 18, 20, 25, 30, 35, 40, 45, 50, 55,
        60, 70, 80, 90, 100, 110, 120, 130, 144};
    const auto at = std::find(steps.begin(), steps.end(), size);
    ASSERT_NE(at, steps.end()) << size;
    EXPECT_FALSE(t.vt.IsBigger(size));
    ASSERT_NE(at + 1, steps.end());
    EXPECT_TRUE(t.vt.IsBigger(*(at + 1)));
    // 20 points of height hold 1.164 em: 14 points is the largest step.
    EXPECT_EQ(size, 14);
}

TEST(AutoSize, MultiLineStopsAtFourteenUnlessAllSteps)
{
    VtSetup setup;
    setup.plateWidth = 400;
    setup.plateHeight = 400;
    TestText t(setup);
    t.vt.SetAutoFontSize(true);
    t.set(u"ab"_qs);
    // Only the first six steps are tried; the search tops out at their last, 12.
    EXPECT_LE(t.vt.GetFontSize(), 14);
    EXPECT_EQ(t.vt.GetFontSize(), 12);
    t.vt.SetAutoSizeAllSteps(true);
    t.vt.RearrangeAll();
    EXPECT_EQ(t.vt.GetFontSize(), 144);
}

TEST(AutoSize, AZeroWidePlateGivesZero)
{
    VtSetup setup;
    setup.plateWidth = 0;
    TestText t(setup);
    t.set(u"ab"_qs);
    EXPECT_EQ(t.vt.GetAutoFontSize(), 0);
}

TEST(AutoSize, AnExcessBelowTheToleranceIsAccepted)
{
    VtSetup setup;
    setup.plateWidth = 400;
    setup.multiLine = false;
    TestText t(setup);
    t.set(u"a"_qs);
    const float height = t.section(0).GetSectionSize(10).y;
    EXPECT_NEAR(height, kAscent10 - kDescent10, 1e-4);
    t.vt.SetPlateRect(VT_Rect(0, 400, 0, height - 0.00005f), 0);
    EXPECT_EQ(t.vt.GetAutoFontSize(), 10);
    t.vt.SetPlateRect(VT_Rect(0, 400, 0, height - 0.0005f), 0);
    EXPECT_EQ(t.vt.GetAutoFontSize(), 9);
}

TEST(AutoSize, TextTooBigForEveryStepGetsTheSmallest)
{
    VtSetup setup;
    setup.plateWidth = 1;
    setup.plateHeight = 1;
    setup.multiLine = false;
    TestText t(setup);
    t.set(u"abc"_qs);
    EXPECT_EQ(t.vt.GetAutoFontSize(), 4);
}

TEST(Layout, LineObjectsAreReused)
{
    VtSetup setup;
    setup.plateWidth = 40;
    TestText t(setup);
    t.set(u"aaaa bbbb cccc"_qs);
    const CFX_Line* first = t.section(0).m_LineArray.GetAt(0);
    ASSERT_EQ(t.section(0).m_LineArray.GetSize(), 3);
    t.vt.SetPlateRect(VT_Rect(0, 400, 0, 400), 0);
    t.vt.RearrangeAll();
    EXPECT_EQ(t.section(0).m_LineArray.GetSize(), 1);
    EXPECT_EQ(t.section(0).m_LineArray.GetAt(0), first);
}

TEST(Layout, PartialRearrangeMovesTheOtherSections)
{
    VtSetup setup;
    setup.plateWidth = 40;
    TestText t(setup);
    t.set(u"aa\nbb\ncc"_qs);
    const float line = kAscent10 - kDescent10;
    // Make section 1 three lines long and lay out only that section.
    t.vt.InsertText(CFVT_WordPlace(1, 0, 1), u" dddd eeee"_qs, 1, nullptr, nullptr, 0);
    t.vt.RearrangePart(CFVT_WordRange(CFVT_WordPlace(1, 0, -1), CFVT_WordPlace(1, 0, 11)));
    EXPECT_EQ(t.lines(), u"aa/bb |dddd |eeee/cc"_qs);
    EXPECT_NEAR(t.section(2).SecInfo.rcSection.y1, 4 * line, 1e-3);
    EXPECT_NEAR(t.section(2).SecInfo.rcSection.y0, 5 * line, 1e-3);
    EXPECT_EQ(t.section(2).SecPlace, CFVT_WordPlace(2, -1, -1));
}

}  // namespace

namespace {

TEST(Vertical, ColumnsRunRightToLeftAndWordsTopToBottom)
{
    VtSetup setup;
    setup.plateWidth = 400;
    setup.plateHeight = 20;
    TestText t(setup);
    t.vt.SetPlateRect(VT_Rect(0, 400, 0, 20), 1);
    t.set(u"abcdef\ngh"_qs);
    // The plate is 20 points high: each column holds three letters.
    EXPECT_EQ(t.lines(), u"abc|def/gh"_qs);
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    EXPECT_GT(words.GetAt(1)->fWordY, words.GetAt(0)->fWordY);
    EXPECT_LT(t.section(0).m_LineArray.GetAt(1)->m_LineInfo.fLineX,
        t.section(0).m_LineArray.GetAt(0)->m_LineInfo.fLineX);
    // The second section stands left of the first.
    EXPECT_LE(t.section(1).SecInfo.rcSection.x1, t.section(0).SecInfo.rcSection.x0 + 1e-3f);
}

}  // namespace

namespace {

TEST(AutoSize, AnEmptyRichSectionMeasuresAtTheTrialSize)
{
    VtSetup setup;
    setup.rich = true;
    setup.multiLine = false;
    setup.plateHeight = 20;
    TestText t(setup);
    const CFVT_WordProps big = dejaVuProps(100);
    t.vt.SetText(QString(), 1, nullptr, &big, 0);
    EXPECT_EQ(t.vt.GetAutoFontSize(), 14);
}

}  // namespace

namespace {

// Lines, shown characters (brackets mirrored by their Arabic or right-to-left context) and word
// places of whole paragraphs, spaces runs among them; the positions are "x,y" per stored word.
struct ParagraphCase {
    const char16_t* text;
    int direction;
    float plateWidth;
    const char16_t* lines;
    const char16_t* shown;
    const char* places;
};

class Paragraphs : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(Paragraphs, KeepTheirLinesAndWordPlaces)
{
    const ParagraphCase& c = GetParam();
    VtSetup setup;
    setup.plateWidth = c.plateWidth;
    setup.direction = c.direction;
    TestText t(setup);
    t.set(QString::fromUtf16(c.text));
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    std::string places;
    for (int i = 0; i < words.GetSize(); ++i) {
        const CFVT_WordInfo& w = *words.GetAt(i);
        places += (i ? " " : "") + QString::asprintf("%.2f,%.2f", w.fWordX, w.fWordY).toStdString();
    }
    EXPECT_EQ(t.lines(), QString::fromUtf16(c.lines));
    EXPECT_EQ(t.shown(), QString::fromUtf16(c.shown));
    EXPECT_EQ(places, c.places);
}

INSTANTIATE_TEST_SUITE_P(Cases, Paragraphs,
    ::testing::Values(ParagraphCase {u"\u0628  ( \u0628 )  a", 0, 200, u"\u0628  ( \u0628 )  a",
                          u"( \uFE8F )  \uFE8F  a",
                          "25.52,9.28 22.34,9.28 19.16,9.28 15.26,9.28 12.08,9.28 7.08,9.28 "
                          "3.90,9.28 0.00,9.28 30.52,9.28 33.70,9.28 36.88,9.28"},
        ParagraphCase {u"a  (b)   \u0628 [c]", 1, 200, u"a  (b)   \u0628 [c]",
            u"]c[ \uFE8F   a  (b)",
            "31.02,9.28 37.15,9.28 40.33,9.28 43.51,9.28 47.41,9.28 53.76,9.28 27.84,9.28 "
            "24.66,9.28 21.48,9.28 16.48,9.28 13.30,9.28 9.40,9.28 3.90,9.28 0.00,9.28"},
        ParagraphCase {u"aa                    (b \u0628   \u0628 (", 0, 40,
            u"aa                    |(b \u0628   \u0628 |(",
            u"aa                    (b \uFE8F   \uFE8F )",
            "0.00,9.28 6.13,9.28 12.26,9.28 15.44,9.28 18.62,9.28 21.80,9.28 24.98,9.28 28.16,9.28 "
            "31.34,9.28 34.52,9.28 37.70,9.28 40.88,9.28 44.06,9.28 47.24,9.28 50.42,9.28 "
            "53.60,9.28 56.78,9.28 59.96,9.28 63.14,9.28 66.32,9.28 69.50,9.28 72.68,9.28 "
            "0.00,20.92 3.90,20.92 10.25,20.92 27.97,20.92 24.79,20.92 21.61,20.92 18.43,20.92 "
            "13.43,20.92 32.97,20.92 0.00,32.56"},
        ParagraphCase {u"x )    y (   z", 1, 30, u"x )    |y (   z", u"    ) xy (   z",
            "19.80,9.28 16.62,9.28 12.72,9.28 9.54,9.28 6.36,9.28 3.18,9.28 0.00,9.28 0.00,20.92 "
            "5.92,20.92 9.10,20.92 13.00,20.92 16.18,20.92 19.36,20.92 22.54,20.92"},
        ParagraphCase {u"\u0628 ( [ \u0628 ) ]  a ( \u0628", 0, 200,
            u"\u0628 ( [ \u0628 ) ]  a ( \u0628", u"( \uFE8F ] ) \uFE8F [  a ( \uFE8F",
            "29.42,9.28 26.24,9.28 22.34,9.28 19.16,9.28 15.26,9.28 12.08,9.28 7.08,9.28 3.90,9.28 "
            "0.00,9.28 34.42,9.28 37.60,9.28 41.50,9.28 44.68,9.28 47.86,9.28 53.99,9.28 "
            "57.17,9.28 61.07,9.28 64.25,9.28"},
        ParagraphCase {u"a ( ] b {  ) c \u0628 (", 1, 200, u"a ( ] b {  ) c \u0628 (",
            u"( \uFE8F a ( ] b {  ) c",
            "15.26,9.28 21.39,9.28 24.57,9.28 28.47,9.28 31.65,9.28 35.55,9.28 38.73,9.28 "
            "45.08,9.28 48.26,9.28 54.62,9.28 57.80,9.28 60.98,9.28 64.88,9.28 68.06,9.28 "
            "12.08,9.28 7.08,9.28 3.90,9.28 0.00,9.28"}));

}  // namespace

namespace {

// Everything a layout places, by the bits of its floats: each section's rectangle, each line's
// words and metrics, each word's character, shown character, place, room and display position.
struct PlacedItem {
    int section = 0, line = -1, word = -1;
    std::array<std::uint32_t, 7> values {};
    bool operator==(const PlacedItem&) const = default;
};

std::uint32_t bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

void PrintTo(const PlacedItem& item, std::ostream* os)
{
    *os << "section " << item.section << " line " << item.line << " word " << item.word << ":";
    for (std::uint32_t v : item.values)
        *os << ' ' << QString::asprintf("%a", std::bit_cast<float>(v)).toStdString() << " (" << v
            << ')';
}

// Lines and words bit for bit. A section the edit did not lay out is moved by the difference
// of its rectangle's edges, which rounds by an ulp of the offset: rectangles within a millionth.
bool samePlace(const PlacedItem& a, const PlacedItem& b)
{
    if (a.line >= 0 || a.word >= 0 || b.line >= 0 || b.word >= 0)
        return a == b;
    if (a.section != b.section)
        return false;
    for (std::size_t k = 0; k < a.values.size(); ++k) {
        const float x = std::bit_cast<float>(a.values[k]), y = std::bit_cast<float>(b.values[k]);
        if (std::fabs(x - y) > 1e-6f * std::max(1.0f, std::fabs(y)))
            return false;
    }
    return true;
}

std::vector<PlacedItem> placed(TestText& t)
{
    std::vector<PlacedItem> out;
    for (int s = 0; s < t.vt.GetSectionCount(); ++s) {
        const CFX_Section& sec = t.section(s);
        const CFX_FloatRect& rc = sec.SecInfo.rcSection;
        out.push_back({s, -1, -1, {bits(rc.x0), bits(rc.y0), bits(rc.x1), bits(rc.y1)}});
        for (int l = 0; l < sec.m_LineArray.GetTotal(); ++l) {
            const CFVT_LineInfo& line = sec.m_LineArray.GetAt(l)->m_LineInfo;
            out.push_back({s, l, -1,
                {std::uint32_t(line.nBeginWordIndex), std::uint32_t(line.nEndWordIndex),
                    bits(line.fLineX), bits(line.fLineY), bits(line.fLineWidth),
                    bits(line.fLineAscent), bits(line.fLineDescent)}});
        }
        const CFVT_WordArray& words = sec.m_WordArray;
        for (int i = 0; i < words.GetSize(); ++i) {
            const CFVT_WordInfo& w = *words.GetAt(i);
            out.push_back({s, -1, i,
                {w.Word, w.wDisplayWord, bits(w.fWordX), bits(w.fWordY), bits(w.fJustify),
                    std::uint32_t(words.GetDisplayOrder(i))}});
        }
    }
    const CFX_FloatRect c = t.vt.GetContentRect();
    out.push_back({-1, -1, -1, {bits(c.x0), bits(c.y0), bits(c.x1), bits(c.y1)}});
    return out;
}

// The place before character `at` of a text whose sections are joined by '\n', with its line.
CFVT_WordPlace placeOf(const CFX_VariableText& vt, const QString& text, int at)
{
    int section = 0, start = 0;
    for (int k = 0; k < at; ++k) {
        if (text[k] == u'\n') {
            ++section;
            start = k + 1;
        }
    }
    CFVT_WordPlace place(section, 0, at - start - 1);
    vt.UpdateWordPlace(place);
    return place;
}

struct ReflowParagraph {
    const char* name;
    QString text;
    int alignment;
    float plateWidth;
};

// An edit at a place found in the text as it stands: a text typed there, or characters
// taken back before it (a taken-back newline joins two paragraphs).
struct ReflowEdit {
    const char* name;
    int (*at)(const QString& text);
    const char16_t* typed;
    int backspaces;
};

void PrintTo(const ReflowParagraph& p, std::ostream* os)
{
    *os << p.name;
}

class Reflow : public ::testing::TestWithParam<ReflowParagraph> {};

// After each edit, laying out only the edited paragraphs places every line and word where a
// fresh layout of the same text places them.
TEST_P(Reflow, AnEditedParagraphIsLaidOutAsAFreshOne)
{
    const ReflowParagraph& p = GetParam();
    static const ReflowEdit edits[] = {
        {"typed at the start", [](const QString&) { return 0; }, u"x ", 0},
        {"typed in the middle", [](const QString& s) { return int(s.indexOf(u'\n')) / 2; }, u"q",
            0},
        {"typed at the paragraph's end", [](const QString& s) { return int(s.indexOf(u'\n')); },
            u" zz", 0},
        {"a long word typed into the first line pushes words down",
            [](const QString&) { return 2; }, u"wwwwwwwwww ", 0},
        {"taking it back pulls them up", [](const QString&) { return 13; }, nullptr, 11},
        {"a space typed into a word lets its end move up", [](const QString&) { return 4; }, u" ",
            0},
        {"a newline splits the paragraph", [](const QString&) { return 6; }, u"\n", 0},
        {"taking a newline back joins two paragraphs",
            [](const QString& s) { return int(s.lastIndexOf(u'\n')) + 1; }, nullptr, 1},
        {"taking back the paragraph's last character",
            [](const QString& s) { return int(s.indexOf(u'\n')); }, nullptr, 1},
    };
    VtSetup setup;
    setup.plateWidth = p.plateWidth;
    setup.alignment = p.alignment;
    TestText edited(setup);
    QString text = p.text;
    edited.set(text);
    for (const ReflowEdit& e : edits) {
        SCOPED_TRACE(e.name);
        const int at = e.at(text);
        ASSERT_GE(at, e.backspaces);
        const CFVT_WordPlace first = placeOf(edited.vt, text, at - e.backspaces);
        if (e.typed) {
            const QString typed = QString::fromUtf16(e.typed);
            edited.vt.InsertText(placeOf(edited.vt, text, at), typed, 1, nullptr, nullptr, 0);
            text.insert(at, typed);
            const CFVT_WordPlace last = placeOf(edited.vt, text, at + int(typed.size()));
            edited.vt.RearrangePart(CFVT_WordRange(first, last));
        } else {
            CFVT_WordPlace place = placeOf(edited.vt, text, at);
            for (int k = 0; k < e.backspaces; ++k)
                place = edited.vt.BackspaceWord(place);
            text.remove(at - e.backspaces, e.backspaces);
            edited.vt.RearrangePart(CFVT_WordRange(first, first));
        }
        ASSERT_EQ(edited.text().toStdString(), QString(text).replace(u'\n', u'/').toStdString());
        TestText fresh(setup);
        fresh.set(text);
        const std::vector<PlacedItem> got = placed(edited);
        const std::vector<PlacedItem> want = placed(fresh);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_PRED2(samePlace, got[k], want[k]);
    }
}

QString repeated(const QString& piece, int times)
{
    QString out;
    for (int k = 0; k < times; ++k)
        out += piece;
    return out;
}

const QString kWords = u"lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                       u"eiusmod tempor incididunt ut labore et dolore magna aliqua"_qs;
const QString kSecond = u"\nut enim ad minim veniam, quis nostrud"_qs;

INSTANTIATE_TEST_SUITE_P(Cases, Reflow,
    ::testing::Values(ReflowParagraph {"plain", kWords + kSecond, 0, 120},
        ReflowParagraph {"long words that break",
            u"supercalifragilistic expialidocious antidisestablishmentarianism a b"_qs + kSecond, 0,
            45},
        ReflowParagraph {"justified", kWords + kSecond, 3, 120},
        ReflowParagraph {"centred", kWords + kSecond, 1, 120},
        ReflowParagraph {"right", kWords + kSecond, 2, 120},
        ReflowParagraph {"seventy thousand words", repeated(u"ab cd "_qs, 35001) + kSecond, 0, 300},
        ReflowParagraph {
            "a right-to-left word", u"abcdef \u05D0\u05D1\u05D2 "_qs + kWords + kSecond, 0, 120}),
    [](const ::testing::TestParamInfo<ReflowParagraph>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A paragraph of characters each with its own properties (rich text), or plain.
struct SweepParagraph {
    const char* name;
    QString text;
    VtSetup setup;
    // Rich text: the properties of character k, and of a character typed.
    CFVT_WordProps (*props)(const QString& text, int k);
    // Its letters take their forms as they are typed, by the lines they stood on then: a text
    // typed otherwise shows other forms, so only a text edited alike and laid out whole judges.
    bool shaped = false;
};

void PrintTo(const SweepParagraph& p, std::ostream* os)
{
    *os << p.name;
}

// Builds a text character by character, as typed, then lays it out whole.
void build(TestText& t, const QString& text, const SweepParagraph& p)
{
    t.set(QString());
    for (int k = 0; k < text.size(); ++k) {
        const CFVT_WordProps props = p.props ? p.props(text, k) : CFVT_WordProps();
        t.vt.InsertText(
            placeOf(t.vt, text, k), text.mid(k, 1), 1, nullptr, p.props ? &props : nullptr, 0);
    }
    t.vt.RearrangeAll();
}

CFVT_WordProps sized(float size, int script = 0, int style = 0)
{
    CFVT_WordProps props = dejaVuProps(size);
    props.nScriptType = script;
    props.nWordStyle = style;
    return props;
}

class ReflowSweep : public ::testing::TestWithParam<SweepParagraph> {};

// At every place of a paragraph a character typed and taken back, and the character before the
// place taken back and typed again: each time the paragraph laid out after the edit alone is
// laid out as a fresh layout of its text.
TEST_P(ReflowSweep, EveryPlaceOfAnEditLaysOutAsAFreshLayout)
{
    const SweepParagraph& p = GetParam();
    const QString base = p.text;
    TestText edited(p.setup);
    build(edited, base, p);
    // Edited alike, laid out whole after each edit.
    TestText twin(p.setup);
    build(twin, base, p);
    TestText baseline(p.setup);
    build(baseline, base, p);
    const std::vector<PlacedItem> baseWant = placed(baseline);

    auto check = [&](const QString& text, const std::vector<PlacedItem>* want, const char* step,
                     int at) {
        SCOPED_TRACE(QString::asprintf("%s at %d", step, at).toStdString());
        EXPECT_EQ(edited.text(), QString(text).replace(u'\n', u'/'));
        twin.vt.RearrangeAll();
        std::vector<PlacedItem> fresh;
        if (p.shaped || !want) {
            if (p.shaped) {
                fresh = placed(twin);
            } else {
                TestText t(p.setup);
                build(t, text, p);
                fresh = placed(t);
            }
            want = &fresh;
        }
        const std::vector<PlacedItem> got = placed(edited);
        if (got.size() != want->size()) {
            ADD_FAILURE() << "items " << got.size() << " against " << want->size();
            return false;
        }
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (!samePlace(got[k], (*want)[k])) {
                ADD_FAILURE() << ::testing::PrintToString(got[k]) << "\n  fresh "
                              << ::testing::PrintToString((*want)[k]);
                return false;
            }
        }
        return true;
    };
    auto type = [&](const QString& before, int at, QChar c) {
        QString after = before;
        after.insert(at, c);
        const CFVT_WordProps props = p.props ? p.props(after, at) : CFVT_WordProps();
        for (TestText* t : {&edited, &twin}) {
            const CFVT_WordPlace first = placeOf(t->vt, before, at);
            t->vt.InsertText(first, QString(c), 1, nullptr, p.props ? &props : nullptr, 0);
            if (t == &edited)
                t->vt.RearrangePart(CFVT_WordRange(first, placeOf(t->vt, after, at + 1)));
        }
        return after;
    };
    auto takeBack = [&](const QString& before, int at) {
        for (TestText* t : {&edited, &twin}) {
            const CFVT_WordPlace first = placeOf(t->vt, before, at - 1);
            t->vt.BackspaceWord(placeOf(t->vt, before, at));
            if (t == &edited)
                t->vt.RearrangePart(CFVT_WordRange(first, first));
        }
        return QString(before).remove(at - 1, 1);
    };
    for (int at = 0; at <= base.size(); ++at) {
        const QChar typed = at % 3 == 1 ? u' ' : u'x';
        const QString with = type(base, at, typed);
        if (!check(with, nullptr, "typed", at))
            return;
        if (!check(takeBack(with, at + 1), &baseWant, "typed and taken back", at))
            return;
        if (at == 0 || base[at - 1] == u'\n')
            continue;
        const QChar gone = base[at - 1];
        const QString without = takeBack(base, at);
        if (!check(without, nullptr, "taken back", at))
            return;
        // Typed again with the properties it had.
        type(without, at - 1, gone);
        if (!check(base, &baseWant, "taken back and typed again", at))
            return;
    }
}

QString times(const QString& piece, int n)
{
    QString out;
    for (int k = 0; k < n; ++k)
        out += piece;
    return out;
}

VtSetup sweepSetup(float width, int alignment = 0, bool rich = false, int direction = 0)
{
    VtSetup s;
    s.plateWidth = width;
    s.alignment = alignment;
    s.rich = rich;
    s.direction = direction;
    return s;
}

// Larger letters, raised and lowered ones, letters set off their baseline, and typed letters
// larger than the rest, so lines change height.
CFVT_WordProps mixedSizes(const QString& text, int k)
{
    const QChar c = text[k];
    const int script = c == u'q' ? 1 : (c == u'g' ? 2 : 0);
    CFVT_WordProps props = sized(c == u'a' ? 15.0f : (c == u'x' ? 20.0f : 10.0f), script);
    props.fVertOffset = c == u'e' ? 1.5f : 0.0f;
    return props;
}

CFVT_WordProps plainProps(const QString&, int)
{
    return dejaVuProps(10);
}

// A hyphen followed by the marker of a word the page broke at a line end.
CFVT_WordProps hyphenBreaks(const QString& text, int k)
{
    return sized(10, 0, text[k] == kVT_MarkerWord ? kVT_StyleHyphenBreak : 0);
}

const QString kSweepWords = u"lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                            u"eiusmod tempor incididunt ut labore\net dolore magna aliqua"_qs;

INSTANTIATE_TEST_SUITE_P(Cases, ReflowSweep,
    ::testing::Values(SweepParagraph {"plain", kSweepWords, sweepSetup(80), nullptr},
        SweepParagraph {"centred", kSweepWords, sweepSetup(80, 1), nullptr},
        SweepParagraph {"right", kSweepWords, sweepSetup(80, 2), nullptr},
        SweepParagraph {"justified", kSweepWords, sweepSetup(80, 3), nullptr},
        SweepParagraph {"brackets that keep a break", times(u"ab (cd) [ef gh] ((ij kl "_qs, 5),
            sweepSetup(60), nullptr},
        SweepParagraph {"ideographs among words", times(u"漢字かな abc 「漢字」、def。"_qs, 5),
            sweepSetup(70), nullptr},
        SweepParagraph {"right to left", times(u"abc אבג (de) שלום "_qs, 5) + u"fgh   "_qs,
            sweepSetup(70, 0, true, 1), plainProps},
        SweepParagraph {
            "Arabic letters", times(u"سلام عليكم abc "_qs, 6), sweepSetup(70), nullptr, true},
        SweepParagraph {
            "sizes, raised and lowered words", kSweepWords, sweepSetup(90, 0, true), mixedSizes},
        SweepParagraph {"sizes centred", kSweepWords, sweepSetup(90, 1, true), mixedSizes},
        SweepParagraph {"sizes justified", kSweepWords, sweepSetup(90, 3, true), mixedSizes},
        SweepParagraph {"hyphens the page broke words at",
            times(u"trans-\uFFFEport multi-\uFFFEline "_qs, 5), sweepSetup(60, 0, true),
            hyphenBreaks}),
    [](const ::testing::TestParamInfo<SweepParagraph>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
