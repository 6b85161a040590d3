// The edit object: its state before and after Initialize, plate and provider settings, the
// provider over the font map, the edit iterator and the line-gap table.
#include "richtext/edit.h"
#include "table_fontmap.h"

#include <gtest/gtest.h>

using namespace qx::richtext::test;

namespace {

// Counts the lookups and then forwards them to the table, so a test can tell an answer the
// provider gave by itself from one that reached the font map.
struct CountingMap : TableFontMap {
    int GetWordFontIndex(int c, const std::string& f, int s, int cs, int e, int v) override
    {
        ++wordFontCalls;
        return TableFontMap::GetWordFontIndex(c, f, s, cs, e, v);
    }
    int wordFontCalls = 0;
};

// CreateEdit hands out a raw pointer that goes back through DeleteEdit, so the unique_ptr needs
// this in place of plain delete.
struct EditDeleter {
    void operator()(IFX_Edit* e) const { IFX_Edit::DeleteEdit(e); }
};

class EditTest : public ::testing::Test {
protected:
    // The setters run with painting off, and Initialize is left to the tests because some of them
    // look at the state before it.
    void SetUp() override
    {
        edit.reset(IFX_Edit::CreateEdit());
        edit->SetFontMap(&map, 0);
        edit->SetPlateRect(VT_Rect(0, 200, 0, 400), false, 0);
        edit->SetFontSize(10, false);
        edit->SetMultiLine(true, false);
        edit->SetAutoReturn(true, false);
    }
    // An unchecked downcast: it relies on CreateEdit building a CFX_Edit.
    CFX_Edit& cfx() { return static_cast<CFX_Edit&>(*edit); }
    CFX_VariableText& vt() { return static_cast<CFX_VariableText&>(*edit->GetVariableText()); }
    int lineCount(int section = 0) { return vt().GetSection(section)->m_LineArray.GetTotal(); }
    // Word props of the words of a line, read through the variable text's iterator.
    CFVT_WordData word(const CFVT_WordPlace& place)
    {
        // This moves the variable text's own iterator, so code that was using it has to call SetAt
        // again afterwards.
        IFX_VariableText_Iterator* it = vt().GetIterator();
        it->SetAt(place);
        CFVT_WordData data;
        it->GetWord(data);
        return data;
    }
    void richText(const QString& text, float vertOffset = 0)
    {
        // The text goes straight into the variable text, past the edit, so nothing has lines until
        // RearrangeAll runs at the end.
        edit->SetRichText(true, false);
        edit->Initialize();
        // One set of properties serves the whole text, so all words start with the same vertical
        // offset; the gap and average checks depend on that.
        CFVT_WordProps props = dejaVuProps();
        props.fVertOffset = vertOffset;
        vt().SetText(text, 1, nullptr, &props, 0);
        vt().RearrangeAll();
    }

    // Declared before the edit because members are destroyed in reverse order and the edit holds a
    // pointer to this map.
    CountingMap map;
    std::unique_ptr<IFX_Edit, EditDeleter> edit;
};

TEST_F(EditTest, BeforeInitializeTheEditAnswersNeutralValues)
{
    std::unique_ptr<IFX_Edit, EditDeleter> bare(IFX_Edit::CreateEdit());
    EXPECT_EQ(bare->GetFontMap(), nullptr);
    EXPECT_EQ(bare->GetCaret(), -1);
    // Starts at 0 so that the -1 read below must have been written by GetSel.
    int start = 0, end = 0;
    bare->GetSel(&start, &end);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    EXPECT_FALSE(bare->IsSelected());
    EXPECT_EQ(bare->WordIndexToWordPlace(0), CFVT_WordPlace());
    EXPECT_EQ(bare->GetWholeWordRange().BeginPos, CFVT_WordPlace());
    EXPECT_EQ(bare->Paint(), 0);

    edit->Initialize();
    EXPECT_EQ(edit->GetCaret(), 0);
    EXPECT_EQ(edit->GetCaretWordPlace(), vt().GetBeginWordPlace());
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(EditTest, SetPlateRectMovesTheScrollPositionAndLaysOutOnlyWhenPainted)
{
    edit->Initialize();
    vt().SetText(u"one two three four five six seven"_qs, 1, nullptr, nullptr, 0);
    // SetText alone does not wrap the text, so this count is the baseline that shows later whether
    // a layout has run.
    const int unlaid = lineCount();
    edit->SetPlateRect(VT_Rect(10, 60, 5, 300), false, 0);
    // The scroll position is the left and top of the new plate: left 10 and top 300.
    EXPECT_EQ(edit->GetScrollPos(), (CFX_FloatPoint {10, 300}));
    EXPECT_EQ(lineCount(), unlaid);
    EXPECT_FALSE(cfx().IsSettingPlate());
    edit->SetPlateRect(VT_Rect(10, 60, 5, 300), true, 0);
    EXPECT_GT(lineCount(), unlaid);
    // A painted setter lays out again even when the value does not change.
    vt().GetSection(0)->m_LineArray.RemoveAll();
    // The lines were just removed by hand and the size is still 10, so they can come back only if
    // the setter lays out regardless of the value.
    edit->SetFontSize(10, true);
    EXPECT_GT(lineCount(), unlaid);
    edit->SetAutoSizeAllSteps(true);
}

TEST_F(EditTest, SetVTProviderLeavesTheFontMapOfTheEdit)
{
    TableFontMap other;
    TableProvider provider(&other);
    // From here the two font maps differ: the variable text asks the new provider's map while the
    // edit keeps its own.
    IFX_VariableText_Provider* previous = edit->SetVTProvider(&provider);
    EXPECT_EQ(previous->GetFontMap(), &map);
    EXPECT_EQ(edit->GetFontMap(), &map);
    EXPECT_EQ(vt().GetFontMap(), &other);
    // The provider and its map are locals that die before the fixture's edit, so the earlier
    // provider has to go back in.
    edit->SetVTProvider(previous);
}

TEST_F(EditTest, TheProviderAsksTheFontMap)
{
    IFX_VariableText_Provider& p = *vt().GetProvider();
    edit->SetFontMap(&map, 7);
    // Fetched after SetFontMap, so the checks do not depend on that call keeping the earlier
    // provider object.
    IFX_VariableText_Provider& q = *vt().GetProvider();
    EXPECT_EQ(q.GetDefaultFontIndex(), 7);
    (void)p;
    // The marker gets the default index 7 without a lookup, which is why the call count stays at 0
    // until the next character.
    EXPECT_EQ(q.GetWordFontIndex(kVT_MarkerWord, 0, 0, 0, 1, 0), 7);
    EXPECT_EQ(map.wordFontCalls, 0);
    EXPECT_EQ(q.GetWordFontIndex(0x4E2D, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(map.wordFontCalls, 1);
    EXPECT_EQ(q.GetCharWidth(0, 'A', 0, nullptr), 684);
    // A substitute code takes the place of the word: the width is that of W, 989, and not the 684
    // of A.
    int code = 'W';
    EXPECT_EQ(q.GetCharWidth(0, 'A', 0, &code), 989);
    EXPECT_EQ(q.GetStyleWidth(0, 'A'), 0);
    // The table map has no font programs: no ascent, no descent.
    EXPECT_EQ(q.GetTypeAscent(0), 0);
    EXPECT_EQ(q.GetTypeDescent(0), 0);
    // Looping over a literal also visits its terminating zero, hence the test for 0. The
    // characters sit on the edges of the accepted ranges, such as U+00C0 and U+02AF.
    for (char16_t c : u"'-AZaz\u00C0\u02AF")
        EXPECT_TRUE(c == 0 || q.IsLatinWord(c)) << int(c);
    // The neighbours just outside those ranges: U+00BF lies one below U+00C0 and U+02B0 one above
    // U+02AF.
    for (char16_t c : u"09 \u00BF\u02B0")
        EXPECT_TRUE(c == 0 || !q.IsLatinWord(c)) << int(c);
}

TEST_F(EditTest, TheIteratorHandsOutEditSpace)
{
    edit->SetPlateRect(VT_Rect(0, 200, 0, 400), false, 0);
    edit->Initialize();
    // Taller than the plate, so that the edit may scroll.
    edit->SetLineLeading(10, false);
    // Sixty breaks make 61 sections. The map has no ascent or descent, so a line is as high as its
    // leading of 10, which gives about 610 points against a plate of 400.
    vt().SetText(u"ab"_qs + QString(60, u'\n'), 1, nullptr, nullptr, 0);
    vt().RearrangeAll();
    edit->SetAutoScroll(true, false);
    edit->SetScrollPos({0, 380});  // scrolled down 20 points
    ASSERT_EQ(edit->GetScrollPos(), (CFX_FloatPoint {0, 380}));
    IFX_Edit_Iterator* it = edit->GetIterator();
    EXPECT_EQ(it, edit->GetIterator());
    EXPECT_EQ(it->GetEdit(), edit.get());
    it->SetAt(vt().GetBeginWordPlace());
    ASSERT_TRUE(it->NextWord());
    CFVT_WordData inEdit, inText;
    ASSERT_TRUE(it->GetWord(inEdit));
    // No SetAt here: the edit's iterator moves the variable text's iterator, so both stand on the
    // same word.
    vt().GetIterator()->GetWord(inText);
    EXPECT_FLOAT_EQ(inEdit.ptWord.x, inText.ptWord.x);
    EXPECT_FLOAT_EQ(inEdit.ptWord.y, inText.ptWord.y + 20);
    CFVT_SectionData section;
    ASSERT_TRUE(it->GetSection(section));
    EXPECT_EQ(edit->SearchWordPlace({1, 399 + 20}).nSecIndex, 0);
    // With the 20 points of scroll taken off, 379 is 359 in text space, 41 below the top of 400,
    // and lines of 10 points put that in section 4.
    EXPECT_EQ(edit->SearchWordPlace({1, 399 - 20}).nSecIndex, 4);
}

TEST(LineKeys, PlacesOfOneLineShareAKeyAndOnlySixteenBitsOfTheLineCount)
{
    EXPECT_EQ(EditLineKey({0, 3, 1}), EditLineKey({0, 3, 9}));
    EXPECT_NE(EditLineKey({0, 3, 1}), EditLineKey({0, 4, 1}));
    // The line count overflows into the section's part of the key, so keys are distinct only while
    // a section has fewer than 65536 lines.
    EXPECT_EQ(EditLineKey({0, 65536, 0}), EditLineKey({1, 0, 0}));
}

TEST_F(EditTest, LineGapsAreRebuiltReadAndWritten)
{
    richText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"_qs);
    float gap = -1;
    EXPECT_EQ(edit->GetLineGap({0, 0, 0}, &gap), 0);
    EXPECT_EQ(gap, -1);  // untouched
    edit->RebuildLineGaps();
    EXPECT_TRUE(cfx().LineGapsBuilt());
    ASSERT_EQ(edit->GetLineGap({0, 0, 5}, &gap), 1);
    EXPECT_NEAR(gap, 0, 0.01);
    ASSERT_GT(lineCount(), 1);
    // The word index plays no part in the lookup, so -1 finds the line's entry as well as 5 does
    // above.
    ASSERT_EQ(edit->GetLineGap({0, 1, -1}, &gap), 1);
    EXPECT_NEAR(gap, 0, 0.01);
    // Every word carries the key of its line.
    EXPECT_EQ(word({0, 0, 0}).WordProps.nCarriedIndex, EditLineKey({0, 0, 0}));
    const float five = 5;
    edit->SetLineGap({0, 1, 3}, &five);
    ASSERT_EQ(edit->GetLineGap({0, 1, -1}, &gap), 1);
    EXPECT_EQ(gap, 5);
}

TEST_F(EditTest, AWordMovingToALineWithAnotherGapTakesTheDifferenceInItsOffset)
{
    richText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"_qs);
    edit->RebuildLineGaps();
    ASSERT_GE(lineCount(), 2);
    // A copy, because the layout below rebuilds the line array.
    const CFVT_LineInfo first = vt().GetSection(0)->m_LineArray.GetAt(0)->m_LineInfo;
    const int last = first.nEndWordIndex;
    const float two = 2, five = 5;
    edit->SetLineGap({0, 0, 0}, &two);
    edit->SetLineGap({0, 1, 0}, &five);
    const float before = word({0, 0, last}).WordProps.fVertOffset;
    // A narrower plate moves the first line's last word down to the second line.
    vt().SetPlateRect(VT_Rect(0, 170, 0, 400), 0);
    // Laid out through the variable text and not the edit, so the words still carry the keys of
    // their old lines when UpdateLineGaps is called.
    vt().RearrangeAll();
    // The new layout changed line indexes, so the place is looked up again from its index in the
    // text.
    CFVT_WordPlace moved = vt().WordIndexToWordPlace(last + 1);
    moved = vt().GetPrevWordPlace(moved);
    ASSERT_EQ(moved.nLineIndex, 1);
    EXPECT_TRUE(cfx().UpdateLineGaps(vt().GetBeginWordPlace(), vt().GetEndWordPlace()));
    const CFVT_WordData after = word(moved);
    // The line left behind has gap 2 and the new one gap 5, so the offset grows by 5 - 2 = 3.
    EXPECT_FLOAT_EQ(after.WordProps.fVertOffset, before + 3);
    EXPECT_EQ(after.WordProps.nCarriedIndex, EditLineKey(moved));
    // A word that stayed on its line keeps its offset.
    EXPECT_FLOAT_EQ(word({0, 0, 0}).WordProps.fVertOffset, before);
    // Without a built table nothing changes.
    std::unique_ptr<IFX_Edit, EditDeleter> fresh(IFX_Edit::CreateEdit());
    EXPECT_FALSE(static_cast<CFX_Edit&>(*fresh).UpdateLineGaps({}, {}));
}

TEST_F(EditTest, ANewLineWithoutEntriesGetsTheAverageOffsetNeverNegative)
{
    for (float offset : {3.0f, -4.0f}) {
        SCOPED_TRACE(offset);
        richText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"_qs, offset);
        ASSERT_GE(lineCount(), 2);
        // The estimate is clamped at zero while the average below is not: an offset of -4 gives 0
        // here and -4 there.
        EXPECT_FLOAT_EQ(cfx().EstimateLineGap({0, 1, 0}), std::max(0.0f, offset));
        const auto [average, hasWords] = cfx().GetAverageWordGap({0, 1, 0});
        EXPECT_FLOAT_EQ(average, offset);
        EXPECT_TRUE(hasWords);
    }
}

TEST_F(EditTest, EmptyRemovesEverythingAndPutsTheCaretAtTheBeginning)
{
    edit->Initialize();
    vt().SetText(u"hello world"_qs, 1, nullptr, nullptr, 0);
    cfx().SetCaretPlace(vt().GetEndWordPlace());
    const CFVT_WordPlace end = edit->GetCaretWordPlace();
    cfx().Empty();
    EXPECT_EQ(edit->GetTotalWords(), 0);
    EXPECT_EQ(edit->GetCaretWordPlace(), vt().GetBeginWordPlace());
    // The old caret keeps the place from before the text was removed, although that place no
    // longer exists.
    EXPECT_EQ(cfx().GetOldCaret(), end);
}

}  // namespace
