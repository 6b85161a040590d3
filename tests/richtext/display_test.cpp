// Display order, bracket mirroring, Arabic shaping and the Unicode property word.
#include "richtext/unicode_props.h"
#include "table_fontmap.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

using namespace qx::richtext::test;

namespace {

// Works on UTF-16 units, which is enough here because the Hebrew letters and the blank take one
// unit each. The signed qsizetype lets the loop run down past 0 and stop, also for an empty
// string, where it starts at -1.
QString reversed(const QString& s)
{
    QString out;
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        out += s[i];
    return out;
}

// Types one character after the other at the end of section 0, laying out after each.
void type(TestText& t, const QString& chars, const CFVT_WordProps* props = nullptr)
{
    for (QChar c : chars) {
        // The end place is asked for again on each turn, since the word inserted before has moved
        // it.
        t.vt.InsertWord(t.vt.GetEndWordPlace(), c.unicode(), 1, props, 1, 0);
        // Laying out after each character makes every new layout start from the result of the last
        // one. Tests that use set() instead see the whole text laid out with all its neighbours
        // present.
        t.vt.RearrangeAll();
    }
}

// The index counts in stored (logical) order, not from left to right on the line. The value read
// is whatever the last layout left in the word's record.
char16_t displayOf(TestText& t, int word)
{
    return t.section(0).m_WordArray.GetAt(word)->wDisplayWord;
}

TEST(DisplayOrder, PlainLatinIsNotReordered)
{
    TestText t;
    t.set(u"Hello (world) 42."_qs);
    EXPECT_EQ(t.section(0).m_WordArray.bReordered, 0);
    EXPECT_EQ(t.vt.IsSectionReordered(CFVT_WordPlace(0, 0, -1)), 0);
    EXPECT_EQ(t.shown(), u"Hello (world) 42."_qs);
}

TEST(DisplayOrder, HebrewInARightToLeftSectionIsShownReversed)
{
    VtSetup setup;
    setup.direction = 1;
    TestText t(setup);
    const QString hebrew = u"שלום עולם"_qs;
    // Nine words: four letters, a blank, four letters. In display order the last letter, word 8,
    // comes first, and word 0 ends up at position 8.
    t.set(hebrew);
    EXPECT_EQ(t.lines(), hebrew);
    EXPECT_EQ(t.shown(), reversed(hebrew));
    EXPECT_EQ(t.vt.IsSectionReordered(CFVT_WordPlace(0, 0, -1)), 1);
    IFX_VariableText_Iterator* it = t.vt.GetIterator();
    it->SetAt(CFVT_WordPlace(0, 0, 0));
    CFVT_WordData shownFirst;
    ASSERT_TRUE(it->GetDisplayWord(shownFirst));
    // GetDisplayWord answers for display position 0 while GetWord, at the same place, answers for
    // logical word 0, so the two give opposite ends of the text.
    EXPECT_EQ(shownFirst.Word, hebrew.back().unicode());
    CFVT_WordData first;
    ASSERT_TRUE(it->GetWord(first));
    EXPECT_EQ(first.nDisplayOrder, hebrew.size() - 1);
    // Placed in display order: the last logical word stands leftmost.
    EXPECT_LT(t.section(0).m_WordArray.GetAt(int(hebrew.size()) - 1)->fWordX,
        t.section(0).m_WordArray.GetAt(0)->fWordX);
}

TEST(DisplayOrder, EachLineIsOrderedOnItsOwn)
{
    VtSetup setup;
    setup.direction = 1;
    // Narrow enough that the line has to break at the blank. The word numbers checked below hold
    // only for this break, hence the ASSERT on lines() first.
    setup.plateWidth = 25;
    TestText t(setup);
    t.set(u"אבג דהו"_qs);
    ASSERT_EQ(t.lines(), u"אבג |דהו"_qs);
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    // Line 0 holds words 0-3, line 1 words 4-6; display positions stay inside each line.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(words.GetDisplayOrder(i), 4) << i;
    EXPECT_EQ(words.GetDisplayOrder(4), 6);
    EXPECT_EQ(words.GetDisplayOrder(6), 4);
}

TEST(DisplayOrder, ASecondLayoutOfAMixedLineKeepsTheOrder)
{
    TestText t;
    t.set(u"abc אבג def"_qs);
    // Only the Hebrew run, words 4 to 6, is turned round; the Latin parts and both blanks keep
    // their positions.
    const QString expected = u"abc גבא def"_qs;
    EXPECT_EQ(t.shown(), expected);
    // A layout that started from the order already shown would turn the run a second time and give
    // the logical order back.
    t.vt.RearrangeAll();
    EXPECT_EQ(t.shown(), expected);
    // The stored words and their records stay in logical order.
    EXPECT_EQ(t.text(), u"abc אבג def"_qs);
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    for (int i = 0; i < words.GetSize(); ++i)
        EXPECT_EQ(words.GetBidiChar(i)->wChar, words.GetAt(i)->Word);
}

TEST(DisplayOrder, ChangingTheDirectionReorders)
{
    TestText t;
    t.set(u"ab אב"_qs);
    EXPECT_EQ(t.shown(), u"ab בא"_qs);
    t.vt.SetDirection(1, nullptr);
    // The two runs change sides, but the Latin letters inside their run still read from left to
    // right. No RearrangeAll stands between, so SetDirection alone has to bring about the new
    // order.
    EXPECT_EQ(t.shown(), u"בא ab"_qs);
    EXPECT_EQ(t.section(0).m_WordArray.nDirection, 1);
}

TEST(DisplayOrder, TrailingSpacesAfterLatinStayAtTheEndInRichText)
{
    VtSetup setup;
    setup.direction = 1;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps();
    t.vt.InsertText(t.vt.GetBeginWordPlace(), u"אב cd  "_qs, 1, nullptr, &props, 0);
    t.vt.RearrangeAll();
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    // Words 5 and 6 are the two trailing blanks. The Unicode bidirectional algorithm would give
    // them the section's direction and put them at the left edge, positions 0 and 1; here they
    // keep the last two positions.
    EXPECT_EQ(words.GetDisplayOrder(5), 5);
    EXPECT_EQ(words.GetDisplayOrder(6), 6);
    EXPECT_EQ(t.shown(), u"cd בא  "_qs);
}

TEST(DisplayOrder, ACharCodedWordBreaksTheRunAndKeepsItsPlace)
{
    VtSetup setup;
    setup.direction = 1;
    setup.rich = true;
    TestText t(setup);
    CFVT_WordProps props = dejaVuProps();
    CFVT_WordProps coded = props;
    // The code is the only difference from props, so a changed order or width can come from
    // nothing else.
    coded.nCharCode = 0x41;
    CFVT_WordPlace p = t.vt.InsertText(t.vt.GetBeginWordPlace(), u"אבג"_qs, 1, nullptr, &props, 0);
    p = t.vt.InsertWord(p, u'x', 1, &coded, 1, 0);
    t.vt.InsertText(p, u"דה"_qs, 1, nullptr, &props, 0);
    t.vt.RearrangeAll();
    const CFVT_WordArray& words = t.section(0).m_WordArray;
    // Two runs, words 0 to 2 and words 4 and 5, are reversed separately around word 3. Reversing
    // the line as a whole would put word 0 at position 5 and word 3 at position 2.
    EXPECT_EQ(words.GetDisplayOrder(3), 3);
    EXPECT_EQ(words.GetDisplayOrder(0), 2);
    EXPECT_EQ(words.GetDisplayOrder(2), 0);
    EXPECT_EQ(words.GetDisplayOrder(4), 5);
    EXPECT_EQ(words.GetDisplayOrder(5), 4);
    // It is measured by its code: DejaVu's 'A', not 'x'.
    EXPECT_NEAR(t.vt.GetWordWidth(*words.GetAt(3)), 6.84f, 1e-3);
}

TEST(Mirroring, ABracketInARightToLeftSectionFollowsTheTextAroundIt)
{
    VtSetup setup;
    setup.direction = 1;
    TestText t(setup);
    type(t, u"a("_qs);
    // Nothing follows the bracket yet, so it takes the section's direction and the stored ( is
    // shown as its mirror image.
    EXPECT_EQ(displayOf(t, 1), u')');
    // A Latin letter after it, with one before it: shown unmirrored again.
    type(t, u"b"_qs);
    EXPECT_EQ(displayOf(t, 1), u'(');
    // Typing on does not flip it back.
    type(t, u"c"_qs);
    EXPECT_EQ(displayOf(t, 1), u'(');
}

TEST(Mirroring, AfterArabicTheBracketStaysMirrored)
{
    VtSetup setup;
    setup.direction = 1;
    TestText t(setup);
    type(t, u"a(ب"_qs);
    // The bracket stands between opposite directions, Latin before and Arabic after, so the
    // section's right-to-left direction decides.
    EXPECT_EQ(displayOf(t, 1), u')');
}

TEST(Mirroring, BracketsBetweenArabicLettersInALeftToRightSection)
{
    TestText t;
    type(t, u"ب(ت"_qs);
    // Here both neighbours run right to left, and their common direction wins over that of the
    // section. The Latin pair below is the opposite case, where nothing is mirrored.
    EXPECT_EQ(displayOf(t, 1), u')');
    TestText latin;
    type(latin, u"a(b"_qs);
    EXPECT_EQ(displayOf(latin, 1), u'(');
}

TEST(Shaping, ArabicLettersTakeTheirPositionalForms)
{
    TestText t;
    // Typed one at a time, so earlier letters must be shaped anew when a neighbour arrives: the
    // first is isolated while it stands alone and becomes initial only with the second.
    type(t, u"ببب"_qs);
    EXPECT_EQ(displayOf(t, 0), 0xFE91);  // initial
    EXPECT_EQ(displayOf(t, 1), 0xFE92);  // medial
    EXPECT_EQ(displayOf(t, 2), 0xFE90);  // final
    // The stored text is untouched.
    EXPECT_EQ(t.text(), u"ببب"_qs);
}

TEST(Shaping, RemovingALetterBetweenTwoArabicLettersReshapesBoth)
{
    TestText t;
    t.set(u"بءب"_qs);
    EXPECT_EQ(displayOf(t, 0), 0xFE8F);  // isolated before the non-joining hamza
    EXPECT_EQ(displayOf(t, 2), 0xFE8F);
    // The place after word 0 names the word that follows it, so this deletes word 1, the hamza.
    // The forms are then read without a RearrangeAll in between.
    t.vt.DeleteWord(CFVT_WordPlace(0, 0, 0));
    ASSERT_EQ(t.text(), u"بب"_qs);
    EXPECT_EQ(displayOf(t, 0), 0xFE91);
    EXPECT_EQ(displayOf(t, 1), 0xFE90);
}

TEST(Shaping, ALigatureHidesTheWordThatGaveNoGlyph)
{
    TestText t;
    t.set(u"لا"_qs);
    const char16_t a = displayOf(t, 0), b = displayOf(t, 1);
    // Which of the two words carries the ligature is left open; what counts is that one has it and
    // the other is marked hidden.
    EXPECT_TRUE((a == 0xFEFB && b == kVT_HiddenWord) || (b == 0xFEFB && a == kVT_HiddenWord))
        << std::hex << int(a) << " " << int(b);
    EXPECT_EQ(t.shown(), QString(QChar(0xFEFB)));
}

TEST(Shaping, LatinNeighboursEndTheRunAndNothingIsShapedWithoutAFontMap)
{
    TestText t;
    t.set(u"بaب"_qs);
    EXPECT_EQ(displayOf(t, 0), 0xFE8F);
    EXPECT_EQ(displayOf(t, 2), 0xFE8F);

    CFX_VariableText bare;
    bare.SetMultiLine(true);
    bare.Initialize();
    bare.SetText(u"ببب"_qs, 1, nullptr, nullptr, 0);
    bare.RearrangeAll();
    // The middle letter is the telling one: with shaping it would be the medial form 0xFE92, as in
    // the typed case above.
    EXPECT_EQ(bare.GetSection(0)->m_WordArray.GetAt(1)->wDisplayWord, u'ب');
}

TEST(UnicodeProperties, TypesAndBidiClassesComeFromOneTable)
{
    struct Case {
        char16_t c;
        std::uint32_t type;
        int bidi;
    };
    const Case cases[] = {
        {u'a', FX_CHARTYPE_Normal, U_LEFT_TO_RIGHT},
        {u'7', FX_CHARTYPE_Numeric, U_EUROPEAN_NUMBER},
        {u' ', FX_CHARTYPE_Space, U_WHITE_SPACE_NEUTRAL},
        {0x09, FX_CHARTYPE_Tab, U_SEGMENT_SEPARATOR},
        {0x0A, FX_CHARTYPE_Control, U_BLOCK_SEPARATOR},
        {0x200D, FX_CHARTYPE_Control, U_BOUNDARY_NEUTRAL},
        {0xFFFE, FX_CHARTYPE_Control, U_BOUNDARY_NEUTRAL},
        {0x0301, FX_CHARTYPE_Combination, U_DIR_NON_SPACING_MARK},
        {0x064B, FX_CHARTYPE_Combination, U_DIR_NON_SPACING_MARK},
        {0x05D0, FX_CHARTYPE_Normal, U_RIGHT_TO_LEFT},
        {0x0627, FX_CHARTYPE_ArabicAlef, U_RIGHT_TO_LEFT_ARABIC},
        {0x0628, FX_CHARTYPE_ArabicNormal, U_RIGHT_TO_LEFT_ARABIC},
        {0x0621, FX_CHARTYPE_ArabicSpecial, U_RIGHT_TO_LEFT_ARABIC},
        {0xFE91, FX_CHARTYPE_ArabicForm, U_RIGHT_TO_LEFT_ARABIC},
        {0x202E, FX_CHARTYPE_Control, U_RIGHT_TO_LEFT_OVERRIDE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FX_GetCharType(c.c), c.type) << std::hex << int(c.c);
        EXPECT_EQ(FX_GetBidiClass(c.c), c.bidi) << std::hex << int(c.c);
        // The type and the bidi class together account for every bit that is set in the property
        // word.
        EXPECT_EQ(FX_GetUnicodeProperties(c.c) & ~(FX_CHARTYPEBITSMASK | FX_BIDICLASSBITSMASK), 0u);
    }
    // The type keeps its position inside the property word and is not shifted down, so it can be
    // compared with the FX_CHARTYPE values directly.
    EXPECT_EQ(FX_GetCharType(0x0628) & FX_CHARTYPEBITSMASK, 0x5000u);
    EXPECT_GE(FX_GetCharType(0x0627), 0x3800u);
    EXPECT_EQ(HasZeroWidthClass(0x0301), 1);
    EXPECT_EQ(HasZeroWidthClass(u'a'), 0);
}

TEST(BreakClasses, WordBreakRules)
{
    EXPECT_EQ(IsWordBreakBetween(u'a', u'b'), 0);
    EXPECT_EQ(IsWordBreakBetween(u' ', u'b'), 1);
    // The answer depends on the order of the pair: a break is allowed after a blank but not before
    // it, which keeps the blank at the end of its line.
    EXPECT_EQ(IsWordBreakBetween(u'a', u' '), 0);
    EXPECT_EQ(IsWordBreakBetween(u'-', u'b'), 0);
    EXPECT_EQ(IsWordBreakBetween(u' ', u'/'), 1);
    EXPECT_EQ(IsWordBreakBetween(u' ', u'-'), 0);
    // A currency sign holds on to the number after it, so the break goes in front of the sign, as
    // the next check shows.
    EXPECT_EQ(IsWordBreakBetween(u'$', u'5'), 0);
    EXPECT_EQ(IsWordBreakBetween(u'a', u'$'), 1);
    EXPECT_EQ(IsWordBreakBetween(u'一', u'二'), 1);
    // Ideographs may be parted anywhere, but the ideographic full stop must not begin a line.
    EXPECT_EQ(IsWordBreakBetween(u'一', 0x3002), 0);
    EXPECT_EQ(IsWordBreakBetween(u'a', kVT_MarkerWord), 1);
}

}  // namespace
