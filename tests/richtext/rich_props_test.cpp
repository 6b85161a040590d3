// Rich-text properties applied to the selection: which words and sections change, how bold and
// italic follow the fonts the font map finds, the undo group of a call and the refresh after it.
#include "document_fonts.h"
#include "pdfcore/font.h"
#include "richtext/edit.h"
#include "table_fontmap.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::richtext::test::TableFontMap;

using Counter = qx::richtext::test::EditReportCounter;

using EditPtr = std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)>;

// A rich edit of 12-point words in the font, its reports counted from after the text is set.
EditPtr makeRichEdit(IFX_Edit_FontMap* map, int font, const QString& text, Counter& counter)
{
    // The edit comes from a factory and must go back to DeleteEdit, so the pointer carries that
    // function as its deleter.
    EditPtr edit(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    edit->SetFontMap(map, font);
    edit->SetPlateRect(VT_Rect(0, 300, 0, 200), false, 0);
    edit->SetFontSize(12, false);
    edit->SetMultiLine(true, false);
    edit->SetAutoReturn(true, false);
    edit->SetRichText(true, false);
    // The edit keeps the address of the counter for both kinds of report, so the counter must
    // outlive the edit. Callers declare it first or hold it in the fixture.
    edit->SetNotify(&counter);
    edit->SetOprNotify(&counter);
    edit->EnableOprNotify(true);
    edit->Initialize();
    // Each word needs its font and size here, because rich words carry their own properties; the
    // later checks compare against this font and size 12.
    CFVT_WordProps props;
    props.nFontIndex = font;
    props.fFontSize = 12;
    edit->SetText(text, 1, nullptr, &props, 0);
    // Resetting by assignment keeps the counter at the same address, so the edit goes on reporting
    // to it.
    counter = {};
    return edit;
}

// Reading a word moves the text's iterator to the place, so code that relies on the iterator's
// position must set it again. A failed read is reported, and default properties come back.
CFVT_WordProps wordAt(IFX_Edit& edit, const CFVT_WordPlace& place)
{
    IFX_VariableText_Iterator* it = edit.GetVariableText()->GetIterator();
    it->SetAt(place);
    CFVT_WordData word;
    EXPECT_TRUE(it->GetWord(word));
    return word.WordProps;
}

CFVT_SectionData sectionAt(IFX_Edit& edit, int section)
{
    IFX_VariableText_Iterator* it = edit.GetVariableText()->GetIterator();
    // Word -1 is the start of the section, a place that exists whether or not the section has
    // words.
    it->SetAt({section, 0, -1});
    CFVT_SectionData data;
    EXPECT_TRUE(it->GetSection(data));
    return data;
}

class RichProps : public qx::richtext::test::DocumentFontsTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class, which therefore has to be called
        // by name, and before a font is looked up.
        DocumentFontsTest::SetUpTestSuite();
        dejavu = fontIndex("DejaVu Sans");
        ASSERT_GE(dejavu, 0);
    }

    inline static int dejavu = -1;
    // The test framework builds a new fixture object for each test, so counts do not carry over,
    // unlike the font index shared by the suite.
    Counter counter;
};

TEST_F(RichProps, ASizeWithinTheToleranceIsNoChange)
{
    EditPtr edit = makeRichEdit(map, dejavu, u"abc"_qs, counter);
    edit->SetSel(0, 3);
    // Cleared again after SetSel, so that only the reports of the size change are counted.
    counter = {};
    // The call's group is pushed all the same, holding no item.
    EXPECT_FALSE(edit->SetRichFontSize(12.00005f));
    EXPECT_EQ(counter.undoItems, 1);
    EXPECT_EQ(counter.lastGroupSize, 0);
    EXPECT_EQ(counter.invalidated, 0);

    EXPECT_TRUE(edit->SetRichFontSize(20));
    EXPECT_EQ(counter.undoItems, 2);
    EXPECT_EQ(counter.lastGroupSize, 4);  // the section's own properties and the three words
    EXPECT_GT(counter.invalidated, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(wordAt(*edit, {0, 0, i}).fFontSize, 20);
    // One Undo takes back the whole group of four items, so all three words return to 12 together.
    // The empty group of the first call still lies below it.
    ASSERT_TRUE(edit->Undo());
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(wordAt(*edit, {0, 0, i}).fFontSize, 12);
    ASSERT_TRUE(edit->Redo());
    EXPECT_FLOAT_EQ(wordAt(*edit, {0, 0, 2}).fFontSize, 20);
}

TEST_F(RichProps, WordPropertiesReachOnlyTheSelectedWords)
{
    // The name labels a failure, apply makes the change and has tells whether a word shows it. The
    // lambdas capture nothing and so convert to plain function pointers.
    struct Case {
        const char* name;
        bool (*apply)(IFX_Edit&);
        bool (*has)(const CFVT_WordProps&);
    };
    const Case cases[] = {
        {"colour", [](IFX_Edit& e) { return e.SetRichTextColor(0x0000FF); },
            [](const CFVT_WordProps& p) { return p.dwWordColor == 0x0000FF; }},
        {"underline", [](IFX_Edit& e) { return e.SetRichTextUnderline(true); },
            [](const CFVT_WordProps& p) { return (p.nWordStyle & kVT_StyleUnderline) != 0; }},
        {"strike-out", [](IFX_Edit& e) { return e.SetRichTextCrossout(true); },
            [](const CFVT_WordProps& p) { return (p.nWordStyle & kVT_StyleStrikeOut) != 0; }},
        {"superscript", [](IFX_Edit& e) { return e.SetRichTextScript(1); },
            [](const CFVT_WordProps& p) { return p.nScriptType == 1; }},
        {"scale", [](IFX_Edit& e) { return e.SetRichTextHorzScale(90); },
            [](const CFVT_WordProps& p) { return p.fHorzScale == 90; }},
        {"word space", [](IFX_Edit& e) { return e.SetRichTextWordSpace(2); },
            [](const CFVT_WordProps& p) { return p.fWordSpace == 2; }},
        {"second colour", [](IFX_Edit& e) { return e.SetRichTextAttrB(7); },
            [](const CFVT_WordProps& p) { return p.dwStrokeColor == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh edit per case keeps the undo steps and properties of one case out of the next.
        EditPtr edit = makeRichEdit(map, dejavu, u"ab cd"_qs, counter);
        // Positions are gaps, so 1 to 4 covers the words 1 to 3: b, the blank and c. The a before
        // and the d after must stay as they were.
        edit->SetSel(1, 4);  // "b cd" up to "d"
        EXPECT_TRUE(c.apply(*edit));
        EXPECT_FALSE(c.has(wordAt(*edit, {0, 0, 0})));
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(c.has(wordAt(*edit, {0, 0, i})));
        EXPECT_FALSE(c.has(wordAt(*edit, {0, 0, 4})));
        // Applying it again changes nothing (and pushes an empty group).
        EXPECT_FALSE(c.apply(*edit));
        // The first Undo only uses up the empty group of the repeated call, so the property is
        // still there. The second one removes it.
        ASSERT_TRUE(edit->Undo());
        EXPECT_TRUE(c.has(wordAt(*edit, {0, 0, 2})));
        ASSERT_TRUE(edit->Undo());
        EXPECT_FALSE(c.has(wordAt(*edit, {0, 0, 2})));
    }
}

TEST_F(RichProps, AnEmptySelectionChangesOnlyASectionBeginsWordProperties)
{
    EditPtr edit = makeRichEdit(map, dejavu, u"ab\ncd"_qs, counter);
    // Position 3 counts a, b and the break. The new size goes into the section's own word
    // properties, while the word c after the caret keeps 12.
    edit->SetSel(3, 3);  // the begin of the second section
    EXPECT_TRUE(edit->SetRichFontSize(30));
    EXPECT_FLOAT_EQ(sectionAt(*edit, 1).WordProps.fFontSize, 30);
    EXPECT_FLOAT_EQ(sectionAt(*edit, 0).WordProps.fFontSize, 12);
    EXPECT_FLOAT_EQ(wordAt(*edit, {1, 0, 0}).fFontSize, 12);
    // Word spacing, the second colour and property 14 never reach a section.
    EXPECT_FALSE(edit->SetRichTextWordSpace(3));
    EXPECT_FALSE(edit->SetRichTextAttrB(5));

    // Position 4 lies after c. With nothing selected and no section begin under the caret there is
    // nothing to change, so the call answers false and the earlier 30 stays.
    edit->SetSel(4, 4);  // inside the section
    EXPECT_FALSE(edit->SetRichFontSize(40));
    EXPECT_FLOAT_EQ(sectionAt(*edit, 1).WordProps.fFontSize, 30);
    EXPECT_FLOAT_EQ(wordAt(*edit, {1, 0, 0}).fFontSize, 12);
}

TEST_F(RichProps, SectionPropertiesAndTheSoftReturnFlag)
{
    EditPtr edit = makeRichEdit(map, dejavu, u"ab\ncd"_qs, counter);
    IFX_VariableText_Iterator* it = edit->GetVariableText()->GetIterator();
    it->SetAt({1, 0, -1});
    CFVT_SectionData data;
    ASSERT_TRUE(it->GetSection(data));
    // The flag is cleared straight through the iterator, so that the alignment call below has
    // something to set back to 1.
    data.SecProps.bSoftReturn = 0;
    it->SetSection(data);

    // The caret stands inside the section here, and that is enough for a section property, whereas
    // a word property would have changed nothing.
    edit->SetSel(4, 4);
    EXPECT_TRUE(edit->SetRichTextAlignment(2));
    EXPECT_EQ(sectionAt(*edit, 1).SecProps.nAlignment, 2);
    EXPECT_EQ(sectionAt(*edit, 1).SecProps.bSoftReturn, 1);  // taken over with the alignment
    EXPECT_EQ(sectionAt(*edit, 0).SecProps.nAlignment, 0);
    EXPECT_FALSE(edit->SetRichTextAlignment(2));

    // Five positions cover "ab", the break and "cd", so both sections are reached. The call forms
    // one group, and a single Undo restores both.
    edit->SetSel(0, 5);
    EXPECT_TRUE(edit->SetRichTextLineLeading(4));
    EXPECT_FLOAT_EQ(sectionAt(*edit, 0).SecProps.fLineLeading, 4);
    EXPECT_FLOAT_EQ(sectionAt(*edit, 1).SecProps.fLineLeading, 4);
    ASSERT_TRUE(edit->Undo());
    EXPECT_FLOAT_EQ(sectionAt(*edit, 0).SecProps.fLineLeading, 0);
    EXPECT_FLOAT_EQ(sectionAt(*edit, 1).SecProps.fLineLeading, 0);
}

// Bold changes two things in a word: its style bit and its font index, which moves to the bold
// font of the same family. Undo and Redo have to carry both together.
TEST_F(RichProps, BoldTakesTheFamilysBoldFontAndUndoesToTheRegularOne)
{
    EditPtr edit = makeRichEdit(map, dejavu, u"ab"_qs, counter);
    edit->SetSel(0, 1);
    ASSERT_TRUE(edit->SetRichTextBold(true, 0));
    const CFVT_WordProps bold = wordAt(*edit, {0, 0, 0});
    EXPECT_TRUE(bold.nWordStyle & kVT_StyleBold);
    EXPECT_NE(bold.nFontIndex, dejavu);
    ASSERT_NE(map->GetFontProgram(bold.nFontIndex), nullptr);
    EXPECT_TRUE(map->GetFontProgram(bold.nFontIndex)->isBold());
    EXPECT_EQ(wordAt(*edit, {0, 0, 1}).nFontIndex, dejavu);

    ASSERT_TRUE(edit->Undo());
    EXPECT_EQ(wordAt(*edit, {0, 0, 0}).nFontIndex, dejavu);
    EXPECT_FALSE(wordAt(*edit, {0, 0, 0}).nWordStyle & kVT_StyleBold);
    ASSERT_TRUE(edit->Redo());
    EXPECT_EQ(wordAt(*edit, {0, 0, 0}).nFontIndex, bold.nFontIndex);

    // Selected anew, so that turning bold off does not depend on what Undo and Redo left selected.
    edit->SetSel(0, 1);
    ASSERT_TRUE(edit->SetRichTextBold(false, 0));
    EXPECT_FALSE(wordAt(*edit, {0, 0, 0}).nWordStyle & kVT_StyleBold);
    EXPECT_FALSE(map->GetFontProgram(wordAt(*edit, {0, 0, 0}).nFontIndex)->isBold());
}

// The table map: its fonts have no programs (never bold nor italic), the first one embedded.
struct EmbeddedTableMap : TableFontMap {
    int IsFontEmbedded(int index) override { return index == 0; }
};

// The words stay in the embedded font 0 whatever the argument says. With 0 they get neither the
// bold bit nor a value in nProperty14; with 1 they get both, and nProperty14 is 11 at size 12.
TEST(RichPropsTable, BoldInAnEmbeddedFontIsSyntheticOnlyWhenAllowed)
{
    EmbeddedTableMap map;
    Counter counter;
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        EditPtr edit = makeRichEdit(&map, 0, u"ab"_qs, counter);
        edit->SetSel(0, 2);
        EXPECT_TRUE(edit->SetRichTextBold(true, allowed));  // a change either way
        const CFVT_WordProps w = wordAt(*edit, {0, 0, 0});
        EXPECT_EQ(w.nFontIndex, 0);
        EXPECT_EQ(bool(w.nWordStyle & kVT_StyleBold), bool(allowed));
        EXPECT_EQ(w.nProperty14, allowed ? 11 : 0);
        EXPECT_TRUE(edit->SetRichFontSize(35));
        // Once the size is 35, a word in synthetic bold has 1 in fCarriedValue, while a word
        // without it stays at 0.
        EXPECT_FLOAT_EQ(wordAt(*edit, {0, 0, 1}).fCarriedValue, allowed ? 1.0f : 0.0f);
    }
}

TEST(RichPropsTable, ItalicFollowsTheFontFoundNotTheRequest)
{
    TableFontMap map;
    Counter counter;
    EditPtr edit = makeRichEdit(&map, 0, u"ab"_qs, counter);
    edit->SetSel(0, 2);
    // The section's own properties take the bit as given; the words keep their font's style.
    EXPECT_TRUE(edit->SetRichTextItalic(true));
    EXPECT_TRUE(sectionAt(*edit, 0).WordProps.nWordStyle & kVT_StyleItalic);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(wordAt(*edit, {0, 0, i}).nWordStyle & kVT_StyleItalic);
}

TEST(RichPropsTable, PlainTextTakesNoProperties)
{
    TableFontMap map;
    Counter counter;
    // Built by hand because makeRichEdit would switch rich text on. Here words have no properties
    // of their own, so both a word setter and a section setter refuse with false.
    EditPtr edit(IFX_Edit::CreateEdit(), IFX_Edit::DeleteEdit);
    edit->SetFontMap(&map, 0);
    edit->SetPlateRect(VT_Rect(0, 300, 0, 200), false, 0);
    edit->Initialize();
    edit->SetText(u"ab"_qs, 1, nullptr, nullptr, 0);
    edit->SetSel(0, 2);
    EXPECT_FALSE(edit->SetRichFontSize(30));
    EXPECT_FALSE(edit->SetRichTextAlignment(1));
}

}  // namespace
