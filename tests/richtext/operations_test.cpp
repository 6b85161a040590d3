// Editing the variable text: insertion, deletion, section breaks, limits, places, iterator.
#include "table_fontmap.h"

#include <gtest/gtest.h>

using namespace qx::richtext::test;

namespace {

// The getters answer before Initialize, but there is no section yet. A place is written as
// section, line and word, and (-1, -1, -1) names no place at all.
TEST(NewText, DefaultsAndBeginPlaceBeforeInitialize)
{
    CFX_VariableText vt;
    EXPECT_EQ(vt.GetHorzScale(), 100.0f);
    EXPECT_EQ(vt.GetFontSize(), 0);
    EXPECT_EQ(vt.GetCharArray(), 0);
    EXPECT_EQ(vt.GetLimitChar(), 0);
    EXPECT_EQ(vt.IsMultiLine(), 0);
    EXPECT_EQ(vt.IsValid(), 0);
    EXPECT_EQ(vt.GetBeginWordPlace(), CFVT_WordPlace(-1, -1, -1));
    EXPECT_EQ(vt.GetEndWordPlace(), CFVT_WordPlace(-1, -1, -1));
    // Edits do nothing before Initialize.
    EXPECT_EQ(
        vt.InsertWord(CFVT_WordPlace(0, 0, -1), u'a', 1, nullptr, 1, 0), CFVT_WordPlace(0, 0, -1));
    // InsertWord handed back the place it was given, which is how a refused edit shows itself, and
    // it created no section on the way.
    EXPECT_EQ(vt.GetSectionCount(), 0);
    vt.Initialize();
    EXPECT_EQ(vt.GetBeginWordPlace(), CFVT_WordPlace(0, 0, -1));
    EXPECT_EQ(vt.GetTotalWords(), 0);
}

TEST(Records, WordPropsDefaultsAndPlaceOrder)
{
    const CFVT_WordProps p;
    EXPECT_EQ(p.nFontIndex, -1);
    EXPECT_EQ(p.fHorzScale, 100.0f);
    EXPECT_EQ(p.wAlpha, 255);
    EXPECT_EQ(p.nCharCode, -1);
    EXPECT_EQ(p.nCarriedIndex, -1);
    EXPECT_EQ(p.fFontSize, 0);
    const CFVT_SectionData sec;
    EXPECT_EQ(sec.SecProps.bSoftReturn, 1);
    EXPECT_EQ(sec.SecPlace, CFVT_WordPlace());
    const CFVT_WordData word;
    EXPECT_EQ(word.nCharset, 1);
    EXPECT_EQ(word.WordProps.wAlpha, 255);

    EXPECT_EQ(CFVT_WordPlace(1, 0, 5).WordCmp(CFVT_WordPlace(2, 0, -1)), -1);
    EXPECT_EQ(CFVT_WordPlace(1, 2, -1).WordCmp(CFVT_WordPlace(1, 1, 9)), 1);
    EXPECT_EQ(CFVT_WordPlace(1, 1, 3).WordCmp(CFVT_WordPlace(1, 1, 3)), 0);

    CFVT_WordData a;
    a.Word = u'x';
    a.ptWord = {3, 4};
    a.WordProps.dwWordColor = 0x112233;
    CFVT_WordData b;
    // The destination comes first; with the arguments swapped, the filled record would be
    // overwritten by the default one.
    CopyTextFormatRecord(b, a);
    EXPECT_EQ(b.Word, u'x');
    EXPECT_EQ(b.ptWord, a.ptWord);
    EXPECT_EQ(b.WordProps.dwWordColor, 0x112233);
}

// Assignment writes into the properties object the target already owns, so a pointer taken from it
// earlier stays good. A target without properties gets an object of its own with the source's
// values.
TEST(Records, CopyingAWordInfoOverwritesPropertiesInPlace)
{
    CFVT_WordProps props;
    props.fFontSize = 12;
    const CFVT_WordInfo source(u'q', 0, 0, &props);
    CFVT_WordInfo withProps(u'z', 0, 0, &props);
    CFVT_WordProps* kept = withProps.pWordProps.get();
    withProps = source;
    EXPECT_EQ(withProps.pWordProps.get(), kept);
    CFVT_WordInfo without;
    without = source;
    ASSERT_TRUE(without.pWordProps);
    EXPECT_EQ(without.pWordProps->fFontSize, 12);
    EXPECT_EQ(without.Word, u'q');
}

// In single-line mode the two ways in treat a break differently: InsertText ends there and drops
// "cd", while SetText skips the break and reads on. In the strings of text() a slash separates
// sections.
TEST(SetText, SingleLineInsertTextStopsAtTheBreakButSetTextJoins)
{
    VtSetup setup;
    setup.multiLine = false;
    TestText t(setup);
    t.vt.InsertText(t.vt.GetBeginWordPlace(), u"ab\ncd"_qs, 1, nullptr, nullptr, 0);
    EXPECT_EQ(t.text(), u"ab"_qs);

    t.set(u"ab\ncd"_qs);
    EXPECT_EQ(t.text(), u"abcd"_qs);
    EXPECT_EQ(t.lines(), u"abcd"_qs);
}

TEST(SetText, StopsAfterTheLimitOfCharactersRead)
{
    VtSetup setup;
    TestText t(setup);
    t.vt.SetLimitChar(4);
    // Four characters read: a, b, the break, c.
    t.set(u"ab\ncdef"_qs);
    EXPECT_EQ(t.text(), u"ab/c"_qs);
    // The comb cell count limits the same way.
    t.vt.SetLimitChar(0);
    // The character limit is put back to 0, which means no limit, so that the three cells alone
    // cut "abcdef" to "abc".
    t.vt.SetCharArray(3);
    t.set(u"abcdef"_qs);
    EXPECT_EQ(t.text(), u"abc"_qs);
}

TEST(SetText, TabsBecomeSpacesAndBreakPairsMakeOneSection)
{
    TestText t;
    // The breaks are read as \r\n, then \n\r, then a lone \r. Either order of the pair counts
    // once, which gives four sections and no empty one between them.
    t.set(u"a\tb\r\nc\n\rd\re"_qs);
    EXPECT_EQ(t.text(), u"a b/c/d/e"_qs);
}

TEST(InsertWord, StopsOnceTheTotalReachesTheLimit)
{
    TestText t;
    t.set(u"ab\nc"_qs);
    EXPECT_EQ(t.vt.GetTotalWords(), 4);  // the section break counts as a word
    t.vt.SetLimitChar(4);
    const CFVT_WordPlace end = t.vt.GetEndWordPlace();
    // A refusal is seen by the returned place being the one passed in. The total is already 4 (a,
    // b, the break, c), so neither a word nor a section gets in; raising the limit to 5 leaves
    // room for exactly one word.
    EXPECT_EQ(t.vt.InsertWord(end, u'x', 1, nullptr, 1, 0), end);
    EXPECT_EQ(t.vt.InsertSection(end, nullptr, nullptr), end);
    t.vt.SetLimitChar(5);
    // On success the place of the new word comes back: x is word 1 of section 1.
    EXPECT_EQ(t.vt.InsertWord(end, u'x', 1, nullptr, 1, 0), CFVT_WordPlace(1, 0, 1));
    EXPECT_EQ(t.text(), u"ab/cx"_qs);
}

// Character 13 has two meanings. Without a character code it is not stored as a word but
// remembered as the return marker of the section's word array; with nCharCode set in its
// properties it is an ordinary word.
TEST(InsertWord, ALineBreakBecomesTheReturnMarkerUnlessCharCoded)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    t.vt.InsertWord(t.vt.GetBeginWordPlace(), 13, 1, nullptr, 1, 0);
    EXPECT_EQ(t.section(0).m_WordArray.GetSize(), 0);
    EXPECT_EQ(t.section(0).m_WordArray.nReturnMarker, 13);

    CFVT_WordProps coded = dejaVuProps();
    coded.nCharCode = 13;
    t.vt.InsertWord(t.vt.GetBeginWordPlace(), 13, 1, &coded, 1, 0);
    ASSERT_EQ(t.section(0).m_WordArray.GetSize(), 1);
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(0)->Word, 13);
    // The array also notes that it holds character-coded words, so the flag has to follow whenever
    // such a word is inserted.
    EXPECT_EQ(t.section(0).m_WordArray.bHasCharCodes, 1);
}

// Words without properties carry the font index themselves. The font map is asked for each
// character: the Latin letter gets font 0 and the Chinese one font 1.
TEST(InsertWord, PlainWordsTakeTheProvidersFont)
{
    TestText t;
    t.set(u"a一"_qs);
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(0)->nFontIndex, 0);
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(1)->nFontIndex, 1);
}

TEST(InsertWord, RichWordsWhoseFontLacksTheGlyphAreMoved)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps();
    CFVT_WordPlace p = t.vt.InsertWord(t.vt.GetBeginWordPlace(), u'a', 1, &props, 1, 0);
    // Both words ask for the same font through the same properties. The second character is
    // missing from font 0, so its stored copy ends up with font 1, while the first word keeps font
    // 0.
    t.vt.InsertWord(p, u'一', 1, &props, 1, 0);
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(0)->pWordProps->nFontIndex, 0);
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(1)->pWordProps->nFontIndex, 1);
}

// The place (0, 0, 1) is the gap after b. Inserting "x\r\ny" there puts x at the end of the first
// section, and y goes in front of "cd" in the new one. The place returned follows y, the last
// character inserted.
TEST(InsertText, CarriageReturnLineFeedMakesOneSection)
{
    TestText t;
    t.set(u"abcd"_qs);
    const CFVT_WordPlace p =
        t.vt.InsertText(CFVT_WordPlace(0, 0, 1), u"x\r\ny"_qs, 1, nullptr, nullptr, 0);
    EXPECT_EQ(t.text(), u"abx/ycd"_qs);
    EXPECT_EQ(p, CFVT_WordPlace(1, 0, 0));
}

// Words after the place move to a new section, whose start is returned. Section properties passed
// in go to that new section.
TEST(InsertSection, SplitsTheSectionAtThePlace)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps();
    t.vt.InsertText(t.vt.GetBeginWordPlace(), u"abcd"_qs, 1, nullptr, &props, 0);
    t.vt.RearrangeAll();
    CFVT_SectionProps sec;
    sec.nAlignment = 2;
    EXPECT_EQ(t.vt.InsertSection(CFVT_WordPlace(0, 0, 1), &sec, nullptr), CFVT_WordPlace(1, 0, -1));
    EXPECT_EQ(t.text(), u"ab/cd"_qs);
    EXPECT_EQ(t.section(1).SecInfo.pSecProps->nAlignment, 2);
    // Without section properties the new section copies the current one's.
    t.vt.RearrangeAll();
    // The place is the gap after c, so d moves to section 2. With null properties it takes
    // alignment 2 from section 1, the section being split.
    t.vt.InsertSection(CFVT_WordPlace(1, 0, 0), nullptr, nullptr);
    EXPECT_EQ(t.text(), u"ab/c/d"_qs);
    EXPECT_EQ(t.section(2).SecInfo.pSecProps->nAlignment, 2);
}

TEST(Delete, BackspaceAtASectionStartDeletesOrJoins)
{
    TestText t;
    // Two breaks in a row give three sections with an empty one in the middle, which the first
    // backspace meets.
    t.set(u"ab\n\ncd"_qs);
    ASSERT_EQ(t.text(), u"ab//cd"_qs);
    // An empty section is deleted.
    EXPECT_EQ(t.vt.BackspaceWord(CFVT_WordPlace(1, 0, -1)), CFVT_WordPlace(0, 0, 1));
    EXPECT_EQ(t.text(), u"ab/cd"_qs);
    // The text is laid out again after each edit, so that the places used next, line index
    // included, fit the changed sections.
    t.vt.RearrangeAll();
    // A non-empty one joins the section before.
    EXPECT_EQ(t.vt.BackspaceWord(CFVT_WordPlace(1, 0, -1)), CFVT_WordPlace(0, 0, 1));
    EXPECT_EQ(t.text(), u"abcd"_qs);
    t.vt.RearrangeAll();
    // Inside a section the word before the place goes.
    EXPECT_EQ(t.vt.BackspaceWord(CFVT_WordPlace(0, 0, 2)), CFVT_WordPlace(0, 0, 1));
    EXPECT_EQ(t.text(), u"abd"_qs);
    t.vt.RearrangeAll();
    // At the very beginning nothing happens.
    EXPECT_EQ(t.vt.BackspaceWord(CFVT_WordPlace(0, 0, -1)), CFVT_WordPlace(0, 0, -1));
    EXPECT_EQ(t.text(), u"abd"_qs);
}

// DeleteWord removes the word after the place. At (0, 0, 1) the section has no further word, so
// the break goes and "cd" moves up; at (0, 0, -1) the next word is a.
TEST(Delete, DeleteWordJoinsAtASectionEnd)
{
    TestText t;
    t.set(u"ab\ncd"_qs);
    t.vt.DeleteWord(CFVT_WordPlace(0, 0, 1));
    EXPECT_EQ(t.text(), u"abcd"_qs);
    t.vt.RearrangeAll();
    t.vt.DeleteWord(CFVT_WordPlace(0, 0, -1));
    EXPECT_EQ(t.text(), u"bcd"_qs);
}

// One deletion on "abc/def/ghi". The begin is the gap after the word it names, so that word stays,
// and the end word is deleted: from (0, 0, 0) to (0, 0, 1) only b goes.
struct RangeCase {
    CFVT_WordPlace begin;
    CFVT_WordPlace end;
    const char16_t* result;
};

class DeleteRange : public ::testing::TestWithParam<RangeCase> {};

// The last section touched decides the join. Ending at (1, 0, 0) leaves "ef", which moves up
// behind a and gives "aef". Ending at (1, 0, 2) leaves nothing of "def", so that section is
// removed and "ghi" stays a section of its own.
TEST_P(DeleteRange, RemovesTheWordsAndJoinsOnlyInsideASection)
{
    TestText t;
    t.set(u"abc\ndef\nghi"_qs);
    const RangeCase& c = GetParam();
    // The begin place is returned in each case, since nothing in front of it is touched and it
    // stays valid after the deletion.
    EXPECT_EQ(t.vt.DeleteWords(CFVT_WordRange(c.begin, c.end)), c.begin);
    EXPECT_EQ(t.text(), QString::fromUtf16(c.result));
}

// The begin section survives even when it loses all its words, which is why the result "/ghi"
// starts with an empty section.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteRange,
    ::testing::Values(
        // Inside one section.
        RangeCase {{0, 0, 0}, {0, 0, 1}, u"ac/def/ghi"},
        // Ending inside a section: its rest joins the begin section.
        RangeCase {{0, 0, 0}, {1, 0, 0}, u"aef/ghi"}, RangeCase {{0, 0, 0}, {2, 0, 1}, u"ai"},
        // Ending exactly at a section end: emptied sections go, nothing joins.
        RangeCase {{0, 0, 0}, {1, 0, 2}, u"a/ghi"}, RangeCase {{0, 0, -1}, {1, 0, 2}, u"/ghi"},
        // The whole text leaves one empty section.
        RangeCase {{0, 0, -1}, {2, 0, 2}, u""}));

// Detaching returns the place at the end of the section, here after b, and restoring answers 1
// when it worked. Both queries tolerate an index outside the sections and answer 0.
TEST(SectionReturn, DetachRestoreAndOutsideIndex)
{
    TestText t;
    t.set(u"ab\ncd"_qs);
    EXPECT_EQ(t.vt.HasSectionReturn(0), 1);
    EXPECT_EQ(t.vt.DetachSectionReturn(0), CFVT_WordPlace(0, 0, 1));
    EXPECT_EQ(t.vt.HasSectionReturn(0), 0);
    EXPECT_EQ(t.vt.RestoreSectionReturn(0), 1);
    EXPECT_EQ(t.vt.HasSectionReturn(0), 1);
    EXPECT_EQ(t.vt.HasSectionReturn(5), 0);
    EXPECT_EQ(t.vt.RestoreSectionReturn(-1), 0);
    // Outside the sections: the iterator's place.
    t.vt.GetIterator()->SetAt(CFVT_WordPlace(1, 0, 0));
    EXPECT_EQ(t.vt.DetachSectionReturn(7), CFVT_WordPlace(1, 0, 0));
}

// GetIterator has not been called on this text, so there is no iterator whose place could serve as
// the fallback, and the place that names nothing comes back.
TEST(SectionReturn, OutsideIndexWithoutAnIteratorAnswersNoPlace)
{
    CFX_VariableText vt;
    vt.Initialize();
    EXPECT_EQ(vt.DetachSectionReturn(3), CFVT_WordPlace(-1, -1, -1));
}

TEST(Places, WalkThroughLinesAndSections)
{
    VtSetup setup;
    // A width of 30 makes the first section wrap after the blank, so the walk meets both a line
    // boundary and a section boundary.
    setup.plateWidth = 30;
    TestText t(setup);
    t.set(u"aaa bbb\ncc"_qs);
    ASSERT_EQ(t.lines(), u"aaa |bbb/cc"_qs);
    // Next from the start visits every gap once: a line header stands for the end of the line
    // before it, and a section start for the end of the section before.
    std::vector<CFVT_WordPlace> seen;
    CFVT_WordPlace p = t.vt.GetBeginWordPlace();
    seen.push_back(p);
    // The walk ends only on reaching the end place, so a step that stood still before it would
    // loop forever.
    while (p != t.vt.GetEndWordPlace()) {
        p = t.vt.GetNextWordPlace(p);
        seen.push_back(p);
    }
    // Word indexes run through the whole section and do not restart with a line: the second line
    // holds words 4 to 6. Only its header uses -1, which makes twelve places in all.
    const std::vector<CFVT_WordPlace> expected = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2},
        {0, 0, 3}, {0, 1, -1}, {0, 1, 4}, {0, 1, 5}, {0, 1, 6}, {1, 0, -1}, {1, 0, 0}, {1, 0, 1}};
    EXPECT_EQ(seen, expected);
    // Prev walks back the same way.
    for (std::size_t i = expected.size() - 1; i > 0; --i)
        EXPECT_EQ(t.vt.GetPrevWordPlace(expected[i]), expected[i - 1]) << i;
    // The flag picks the side of a line header: true goes back to the end of the line above, false
    // goes on to the first word of the line itself.
    EXPECT_EQ(t.vt.AdjustLineHeader(CFVT_WordPlace(0, 1, -1), true), CFVT_WordPlace(0, 0, 3));
    EXPECT_EQ(t.vt.AdjustLineHeader(CFVT_WordPlace(0, 1, -1), false), CFVT_WordPlace(0, 1, 4));
}

TEST(Places, WordIndexesRoundTrip)
{
    VtSetup setup;
    setup.plateWidth = 30;
    TestText t(setup);
    t.set(u"aaa bbb\ncc"_qs);
    EXPECT_EQ(t.vt.GetTotalWords(), 10);
    // The last index equals the total, because index 0 is the gap before the first word; ten
    // words, the break included, therefore give eleven indexes.
    for (int i = 0; i <= t.vt.GetTotalWords(); ++i)
        EXPECT_EQ(t.vt.WordPlaceToWordIndex(t.vt.WordIndexToWordPlace(i)), i) << i;
    // Index 5 counts "aaa", the blank and the first b. Index 8 counts seven characters and the
    // break, which lands at the start of section 1. An index past the end is held at the end
    // place.
    EXPECT_EQ(t.vt.WordIndexToWordPlace(5), CFVT_WordPlace(0, 1, 4));
    EXPECT_EQ(t.vt.WordIndexToWordPlace(8), CFVT_WordPlace(1, 0, -1));
    EXPECT_EQ(t.vt.WordIndexToWordPlace(99), t.vt.GetEndWordPlace());
    CFVT_WordPlace stale(0, 0, 5);
    t.vt.UpdateWordPlace(stale);
    EXPECT_EQ(stale, CFVT_WordPlace(0, 1, 5));
}

TEST(Places, TextRangeStartsAtTheLastSpaceBeforeAWord)
{
    TestText t;
    t.set(u"one\ntwo three"_qs);
    // The blank is word 3 of the second section. As a begin place lies after the word it names,
    // the range holds just "three".
    const CFVT_WordRange range = t.vt.GetTextRange();
    EXPECT_EQ(range.BeginPos, CFVT_WordPlace(1, 0, 3));
    EXPECT_EQ(range.EndPos, t.vt.GetEndWordPlace());
}

TEST(Search, PointsFindTheNearestGap)
{
    VtSetup setup;
    setup.plateWidth = 30;
    TestText t(setup);
    t.set(u"aaa bbb\ncc"_qs);
    // Ascent plus descent of a line at size 10, which is 11.64. Heights are measured down from the
    // plate's top at 400, so y shrinks from line to line.
    const float lineHeight = 9.28f + 2.36f;
    // Inside the second line, just right of the second b's first third.
    const float bx = 0.635f * 10;
    // This is x 9.525 and y 383.36, inside the second line, which reaches from 388.36 down to
    // 376.72.
    const CFX_FloatPoint inB {bx + bx / 2, 400 - lineHeight - 5};
    EXPECT_EQ(t.vt.SearchWordPlace(inB), CFVT_WordPlace(0, 1, 5));
    // Left of everything on the first line.
    EXPECT_EQ(t.vt.SearchWordPlace({-5, 395}), CFVT_WordPlace(0, 0, -1));
    // Above the plate and below the text.
    EXPECT_EQ(t.vt.SearchWordPlace({5, 500}), t.vt.GetBeginWordPlace());
    EXPECT_EQ(t.vt.SearchWordPlace({5, 10}), t.vt.GetEndWordPlace());
    // Up and down keep the x.
    EXPECT_EQ(t.vt.GetDownWordPlace(CFVT_WordPlace(0, 1, 5), {inB.x, 0}), CFVT_WordPlace(1, 0, 1));
    EXPECT_EQ(t.vt.GetUpWordPlace(CFVT_WordPlace(0, 1, 5), {inB.x, 0}), CFVT_WordPlace(0, 0, 1));
    // The first line has no line above it, so the place comes back unchanged.
    EXPECT_EQ(t.vt.GetUpWordPlace(CFVT_WordPlace(0, 0, 1), {inB.x, 0}), CFVT_WordPlace(0, 0, 1));
}

TEST(Iterator, HandsOutWordsLinesAndSectionsInPlateSpace)
{
    VtSetup setup;
    setup.plateWidth = 30;
    TestText t(setup);
    // The plate moves 100 to the right but stays 30 wide, so the lines break as before and only
    // the coordinates handed out change.
    t.vt.SetPlateRect(VT_Rect(100, 130, 0, 400), 0);
    t.set(u"aaa bbb\ncc"_qs);
    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(t.vt.GetBeginWordPlace());
    // Lines and sections start at 1 because the loops count steps to a further one, while the
    // words start at 0 because the iterator stands before the first word.
    int words = 0, lines = 1, sections = 1;
    CFVT_WordData word;
    while (it->NextWord()) {
        if (it->GetWord(word))
            ++words;
    }
    EXPECT_EQ(words, 9);
    it->SetAt(t.vt.GetBeginWordPlace());
    while (it->NextLine())
        ++lines;
    EXPECT_EQ(lines, 3);
    it->SetAt(t.vt.GetBeginWordPlace());
    while (it->NextSection())
        ++sections;
    EXPECT_EQ(sections, 2);

    it->SetAt(CFVT_WordPlace(0, 1, 4));
    ASSERT_TRUE(it->GetWord(word));
    EXPECT_EQ(word.Word, u'b');
    EXPECT_NEAR(word.ptWord.x, 100, 1e-3);
    // A word's y is its baseline: one full line of 11.64 below the top, then the ascent of 9.28,
    // which gives 379.08.
    EXPECT_NEAR(word.ptWord.y, 400 - (9.28f + 2.36f) - 9.28f, 1e-3);
    EXPECT_NEAR(word.fAscent, 9.28f, 1e-3);
    CFVT_LineData line;
    ASSERT_TRUE(it->GetLine(line));
    EXPECT_EQ(line.LineEnd, CFVT_WordPlace(0, 1, 6));
    EXPECT_NEAR(line.ptLine.y, word.ptWord.y, 1e-3);
    CFVT_SectionData sec;
    it->SetAt(CFVT_WordPlace(1, 0, -1));
    ASSERT_TRUE(it->GetSection(sec));
    // The second section is the third line of the text, so two lines lie above its top edge. y1 is
    // the upper edge and y0 the lower one.
    EXPECT_NEAR(sec.rcSection.y1, 400 - 2 * (9.28f + 2.36f), 1e-3);
    EXPECT_NEAR(sec.rcSection.y0, 400 - 3 * (9.28f + 2.36f), 1e-3);
    EXPECT_NEAR(sec.rcSection.x0, 100, 1e-3);
    it->SetAtIndex(9);
    EXPECT_EQ(it->GetAt(), CFVT_WordPlace(1, 0, 0));
    EXPECT_FALSE(it->NextSection());
    // From the third line only two steps back are possible, so at the latest the third PrevLine
    // answers false.
    EXPECT_FALSE(it->PrevLine() && it->PrevLine() && it->PrevLine());
}

TEST(Iterator, SetWordAndSetSectionWriteRichProperties)
{
    VtSetup setup;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps();
    t.vt.InsertText(t.vt.GetBeginWordPlace(), u"ab"_qs, 1, nullptr, &props, 0);
    t.vt.RearrangeAll();
    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(CFVT_WordPlace(0, 0, 1));
    CFVT_WordData word;
    ASSERT_TRUE(it->GetWord(word));
    // GetWord filled a record of the test's own, so the new colour reaches the text only through
    // SetWord, which writes to the word the iterator stands on.
    word.WordProps.dwWordColor = 0xFF;
    ASSERT_TRUE(it->SetWord(word));
    EXPECT_EQ(t.section(0).m_WordArray.GetAt(1)->pWordProps->dwWordColor, 0xFF);

    CFVT_SectionData sec;
    ASSERT_TRUE(it->GetSection(sec));
    sec.SecProps.nAlignment = 1;
    sec.SecProps.nDirection = 1;
    ASSERT_TRUE(it->SetSection(sec));
    EXPECT_EQ(t.section(0).SecInfo.pSecProps->nAlignment, 1);
    EXPECT_EQ(t.section(0).SecInfo.nDirection, 1);
    // The direction is kept twice, in the section's info and in its word array, and SetSection has
    // to update both.
    EXPECT_EQ(t.section(0).m_WordArray.nDirection, 1);
}

}  // namespace
