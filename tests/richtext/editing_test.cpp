// Editing in the edit: caret, selection and word moves, the text getters, refresh and scroll
// notifications, the inner undo and the editing operations. The edits run on the font map of a
// PDF opened in the whole program, with DejaVu Sans and the core's Helvetica.
#include "program_fixture.h"
#include "table_fontmap.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "widgets/font_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qx::test::ProgramFixture;

// Records everything the edit reports.
struct Recorder : IFX_Edit_Notify, IFX_Edit_OprNotify {
    void OnSetScrollInfoX(float pl, float pr, float cl, float cr, float s, float b) override
    {
        // The six values stay in argument order and are replaced by the next report; the tests
        // read the two steps at indexes 4 and 5.
        scrollX = {pl, pr, cl, cr, s, b};
    }
    void OnSetScrollInfoY(float pb, float pt, float cb, float ct, float s, float b) override
    {
        scrollY = {pb, pt, cb, ct, s, b};
    }
    void OnSetScrollPosX(float x) override { scrollPosX.push_back(x); }
    void OnSetScrollPosY(float y) override { scrollPosY.push_back(y); }
    void OnSetCaret(
        bool, const CFX_FloatPoint&, const CFX_FloatPoint&, const CFVT_WordPlace&) override
    {
        ++carets;
    }
    void OnCaretChange(const CFVT_SectionProps&, const CFVT_WordProps&) override {}
    void OnContentChange(const CFX_FloatRect& content) override { contents.push_back(content); }
    void OnInvalidateRect(const CFX_FloatRect* rect) override
    {
        // A null rectangle asks for the whole window and is stored as nullopt. Others are copied,
        // so the record does not depend on the pointer after the call.
        invalidated.push_back(rect ? std::optional<CFX_FloatRect>(*rect) : std::nullopt);
    }
    // One letter is appended per operation, so a test can check order and count together: typing a
    // word and then setting the text reads "WS".
    void OnInsertWord(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "W"; }
    void OnInsertReturn(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "R"; }
    void OnBackSpace(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "B"; }
    void OnDelete(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "D"; }
    void OnClear(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "C"; }
    void OnInsertText(const CFVT_WordPlace& place, const CFVT_WordPlace& old) override
    {
        ops += "T";
        // The new place comes first in the arguments, so they are swapped here to make a range
        // that runs from the old caret to the end of the inserted text.
        textSpan = {old, place};
    }
    void OnSetText(const CFVT_WordPlace&, const CFVT_WordPlace&) override { ops += "S"; }
    // The undo stack owns the item. The pointer kept here is usable only as long as the stack
    // holds on to it.
    void OnAddUndo(IFX_Edit_UndoItem* item) override { added.push_back(item); }

    // The scroll infos and the text span are left alone, as they hold the latest report and not a
    // growing list. Dropping the undo pointers frees nothing.
    void clear()
    {
        invalidated.clear();
        contents.clear();
        scrollPosX.clear();
        scrollPosY.clear();
        carets = 0;
        ops.clear();
        added.clear();
    }
    bool wholeWindow() const
    {
        for (const auto& r : invalidated) {
            if (!r)
                return true;
        }
        return false;
    }

    std::vector<float> scrollX, scrollY, scrollPosX, scrollPosY;
    std::vector<CFX_FloatRect> contents;
    std::vector<std::optional<CFX_FloatRect>> invalidated;
    int carets = 0;
    std::string ops;
    CFVT_WordRange textSpan;
    std::vector<IFX_Edit_UndoItem*> added;
};

// Counts its releases; undo and redo only count.
struct CountingItem : CFX_Edit_UndoItem {
    // The counter is written in the destructor, so it has to outlive the edit whose undo stack
    // holds the item.
    explicit CountingItem(int* released)
        : m_released(released)
    {}
    ~CountingItem() override { ++*m_released; }
    void Undo() override {}
    void Redo() override {}
    int* m_released;
};

// The tests fill this by position, so {false, false, false, width} means single line, no wrapping,
// plain text and that plate width. Reordering the bool members would still compile and change what
// the tests check.
struct Options {
    bool multiLine = true;
    bool autoReturn = true;
    bool rich = false;
    float width = 300;
};

class Editing : public ::testing::Test {
protected:
    // The program and its PDF are opened once for the whole suite. A failed ASSERT returns from
    // this function at once and leaves the later statics at their initial null or -1.
    static void SetUpTestSuite()
    {
        program = new ProgramFixture;
        ASSERT_TRUE(program->OpenPdf(1));
        IPDE_PEDocument* doc = program->Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        map = program->Host()->GetFontMap(doc->GetPDFDocument());
        ASSERT_NE(map, nullptr);
        dejavu = map->GetFontIndex("DejaVu Sans", 0, 0, 1, 0, 0);
        helvetica = map->GetFontIndex("Helvetica", 0, 0, 1, 0, 0);
        ASSERT_GE(dejavu, 0);
        ASSERT_GE(helvetica, 0);
    }
    static void TearDownTestSuite()
    {
        // The font map was obtained from the program's host, so it is not deleted separately and
        // must not be used after this.
        delete program;
        program = nullptr;
    }

    // The default font is evaluated at each call, so it reads the index found by the suite setup
    // and not the initial -1. Calling this again in a test destroys the previous edit together
    // with its undo items.
    void make(const QString& text, Options o = {}, int font = dejavu)
    {
        edit.reset(IFX_Edit::CreateEdit());
        edit->SetFontMap(map, font);
        edit->SetPlateRect(VT_Rect(0, o.width, 0, 200), false, 0);
        edit->SetFontSize(12, false);
        edit->SetMultiLine(o.multiLine, false);
        edit->SetAutoReturn(o.autoReturn, false);
        edit->SetRichText(o.rich, false);
        // The recorder is attached before the text is set, so the reports of the setup itself
        // reach it; the clear at the end removes them, and a test starts with empty lists.
        edit->SetNotify(&rec);
        edit->SetOprNotify(&rec);
        edit->EnableOprNotify(true);
        edit->Initialize();
        edit->SetText(text, 1, nullptr, o.rich ? &richProps() : nullptr, 0);
        rec.clear();
    }
    CFX_Edit& cfx() { return static_cast<CFX_Edit&>(*edit); }
    CFX_VariableText& vt() { return static_cast<CFX_VariableText&>(*edit->GetVariableText()); }
    static const CFVT_WordProps& richProps()
    {
        // Built on the first call and then kept. That call must come after the suite setup, or the
        // font index would stay at -1 for all later tests.
        static CFVT_WordProps props = [] {
            CFVT_WordProps p;
            p.nFontIndex = dejavu;
            p.fFontSize = 12;
            return p;
        }();
        return props;
    }
    // The edit-space rectangle of a laid-out line.
    CFX_FloatRect lineRect(int section, int line)
    {
        IFX_Edit_Iterator* it = edit->GetIterator();
        it->SetAt({section, line, -1});
        CFVT_LineData data;
        EXPECT_TRUE(it->GetLine(data));
        // The descent is added to the baseline because it is a signed value, negative below the
        // line.
        return VT_Rect(data.ptLine.x, data.ptLine.x + data.fLineWidth,
            data.ptLine.y + data.fLineDescent, data.ptLine.y + data.fLineAscent);
    }
    // The smallest rectangle holding everything invalidated.
    CFX_FloatRect invalidatedUnion() const
    {
        // Requests for the whole window have no rectangle and are skipped, so a test should rule
        // them out with wholeWindow first. With nothing recorded the result is a default
        // rectangle.
        std::optional<CFX_FloatRect> all;
        for (const auto& r : rec.invalidated) {
            if (r)
                all = all ? EditRectUnion(*all, *r) : *r;
        }
        return all.value_or(CFX_FloatRect {});
    }

    static ProgramFixture* program;
    static CPWL_FontMap* map;
    static int dejavu;
    static int helvetica;
    // The recorder and the release counter stand before the edit so that they are destroyed after
    // it: the edit keeps pointers to the recorder, and destroying its undo items writes to the
    // counter.
    Recorder rec;
    int released = 0;  // releases of CountingItem
    std::unique_ptr<IFX_Edit, void (*)(IFX_Edit*)> edit {nullptr, IFX_Edit::DeleteEdit};
};

ProgramFixture* Editing::program = nullptr;
CPWL_FontMap* Editing::map = nullptr;
int Editing::dejavu = -1;
int Editing::helvetica = -1;

// ---- selection and text

TEST_F(Editing, SelectionByCharacterIndex)
{
    make(u"abcdefgh"_qs);
    // A negative end stands for the end of the text, so this selects all eight characters and
    // leaves the caret behind the last one.
    edit->SetSel(0, -1);
    int start = -1, end = -1;
    EXPECT_EQ(edit->GetSel(&start, &end), 8);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(edit->GetCaret(), 8);
    EXPECT_EQ(edit->GetSelText(), u"abcdefgh"_qs);

    // The caret goes to the second argument even when that is the smaller one, while GetSel
    // reports the ends in order: 5 and 2 give caret 2 and the range 2 to 5, "cde".
    edit->SetSel(5, 2);
    EXPECT_EQ(edit->GetCaret(), 2);
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(edit->GetSelText(), u"cde"_qs);

    // A negative start drops the selection and the 4 is not used: the caret stays at 2, which
    // GetSel then returns for both ends.
    edit->SetSel(-1, 4);
    EXPECT_FALSE(edit->IsSelected());
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);

    // A selection from a position to a negative end runs to the end of the text.
    edit->SetSel(6, -1);
    EXPECT_EQ(edit->GetSelText(), u"gh"_qs);
}

TEST_F(Editing, TextGettersJoinSectionsAndSkipMarkers)
{
    make(u"a\uFFFEb\ncd"_qs);
    // Both the marker and the section break count as one: a, marker, b, break, c and d make six.
    // The text getters leave the marker out and write the break as two characters.
    EXPECT_EQ(edit->GetTotalWords(), 6);
    EXPECT_EQ(edit->GetText(), u"ab\r\ncd"_qs);
    edit->SelectAll();
    EXPECT_EQ(edit->GetSelText(), u"ab\r\ncd"_qs);
    // A range begins behind the word its first place names, so a is excluded, and it ends behind
    // the word of its last place, so c is included.
    EXPECT_EQ(edit->GetRangeText({{0, 0, 0}, {1, 0, 0}}), u"b\r\nc"_qs);
    // Empty paragraphs at the start, between and at the end each keep their break; the whole
    // text reads as the selection of all of it does.
    for (const QString& text :
        {u""_qs, u"\n"_qs, u"\n\na"_qs, u"a\n\n\nb"_qs, u"ab\n"_qs, u"x\uFFFE\n\uFFFE"_qs}) {
        make(text);
        QString want = text;
        // The expected text follows the same two rules: "x", marker, break, marker becomes "x" and
        // one CR LF pair.
        want.remove(QChar(kVT_MarkerWord)).replace(u"\n"_qs, u"\r\n"_qs);
        EXPECT_EQ(edit->GetText(), want) << text.toStdString();
        edit->SelectAll();
        EXPECT_EQ(edit->GetSelText(), want) << text.toStdString();
    }
}

TEST_F(Editing, HomeAndEndWithASelectionGoToItsEnds)
{
    make(u"hello world"_qs);
    edit->SetSel(3, 8);
    // With a selection Home goes to its start, 3, and not to the start of the line, and the
    // selection is dropped.
    edit->OnVK_Home(false, false);
    EXPECT_EQ(edit->GetCaret(), 3);
    EXPECT_FALSE(edit->IsSelected());
    edit->SetSel(3, 8);
    edit->SetCaret(5);
    // Selected backwards, so the caret stands at 3. End must still go to the larger end, 8, and
    // not start from the caret.
    edit->SetSel(8, 3);
    edit->OnVK_End(false, false);
    EXPECT_EQ(edit->GetCaret(), 8);
    // Now that nothing is selected, Home means the start of the line again.
    edit->OnVK_Home(false, false);
    EXPECT_EQ(edit->GetCaret(), 0);
    edit->OnVK_End(true, false);
    EXPECT_EQ(edit->GetSelText(), u"hello world"_qs);
}

TEST_F(Editing, UpAndDownKeepTheCaretOrigin)
{
    // Three lines of the wrapped text; the middle one is short.
    make(u"aaaaaaaaaaaaaaaaaaaa\nb\naaaaaaaaaaaaaaaaaaaa"_qs);
    edit->SetCaret(15);
    // The remembered origin, not the caret's current x, decides the column of a vertical move, so
    // it has to survive the short line in the middle.
    const float x = cfx().GetCaretOrigin().x;
    edit->OnVK_Down(false, false);
    EXPECT_EQ(edit->GetCaretWordPlace().nSecIndex, 1);
    edit->OnVK_Down(false, false);
    const CFVT_WordPlace place = edit->GetCaretWordPlace();
    EXPECT_EQ(place.nSecIndex, 2);
    // Caret index 15 stands behind the fifteenth character, whose zero-based word index is 14, so
    // the original column is back after passing the one-letter line.
    EXPECT_EQ(place.nWordIndex, 14);
    EXPECT_FLOAT_EQ(cfx().GetCaretOrigin().x, x);
    // Shift+Up on the first line goes to the text's start.
    edit->SetCaret(3);
    edit->OnVK_Up(true, false);
    EXPECT_EQ(edit->GetCaret(), 0);
    EXPECT_EQ(edit->GetSelText(), u"aaa"_qs);
}

TEST_F(Editing, ShiftRightAtAWrappedLineEndSelectsTheCharacterOnce)
{
    make(u"aaaa bbbb cccc dddd eeee ffff gggg"_qs, {true, true, false, 60});
    const CFVT_WordPlace end = vt().GetLineEndPlace({0, 0, 0});
    // The text has 34 characters, so an end below 30 proves that the plate of 60 really wrapped
    // it.
    ASSERT_LT(end.nWordIndex, 30);
    cfx().SetCaretPlace({0, 0, end.nWordIndex - 1});
    edit->OnVK_Right(true, false);
    EXPECT_EQ(edit->GetCaretWordPlace(), CFVT_WordPlace(0, 1, -1));
    EXPECT_EQ(edit->GetSelText().size(), 1);
    // Without shift Right moves one place only.
    edit->SelectNone();
    cfx().SetCaretPlace(end);
    edit->OnVK_Right(false, false);
    EXPECT_EQ(edit->GetCaretWordPlace(), CFVT_WordPlace(0, 1, -1));
}

// Caret and expected are character indexes in which a section break counts as one: in "abc\nde"
// index 3 is the end of the first section and 4 the start of the second.
struct WordMove {
    const char16_t* text;
    int caret;
    bool right;
    int expected;
};

TEST_F(Editing, CtrlMovesByWords)
{
    // For example, in "ab\n(, cd" the caret starts at 2, the end of the first section, and passes
    // the break, the parenthesis, the comma and the space, which brings it to 6, just before c.
    const WordMove cases[] = {
        {u"abc, def", 1, true, 3},   // stops before the comma
        {u"abc, def", 3, true, 5},   // over comma and space, before d
        {u"abc def", 4, false, 0},   // back over the space and the word
        {u"abc, def", 5, false, 3},  // back over the space, before the comma
        {u"abc\nde", 1, true, 3},    // the last word stops at the section's end
        {u"ab\n(, cd", 2, true, 6},  // from a section's end past the opening punctuation
        {u"ab\ncd", 2, true, 3},     // ... or to the next section's start
        {u"ab\ncd", 3, false, 0},    // from a section's start back into the previous one
        {u"ab cd", 5, true, 5},      // at the text's end
        // Letters and marks of every script are word characters.
        {u"\u0141\u00f3d\u017a, x", 0, true, 4},                  // Łódź
        {u"\u0939\u093f\u0928\u094d\u0926\u0940 x", 0, true, 7},  // हिन्दी and the space
        {u"x \u0e20\u0e32\u0e29\u0e32", 6, false, 2},             // Thai
        {u"re\u0301sume\u0301, x", 0, true, 8},                   // decomposed marks
    };
    for (const WordMove& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " @" + std::to_string(c.caret));
        make(QString::fromUtf16(c.text));
        edit->SetCaret(c.caret);
        if (c.right)
            edit->OnVK_Right(false, true);
        else
            edit->OnVK_Left(false, true);
        EXPECT_EQ(edit->GetCaret(), c.expected);
    }
}

TEST_F(Editing, LeftAndRightSwapInARightToLeftSection)
{
    make(u"\u05D0\u05D1\u05D2\u05D3"_qs);
    edit->SetDirectionRTL(1, true, true);
    edit->SetCaret(1);
    edit->OnVK_Left(false, false);
    // Text in this section runs leftwards, so Left moves on to the next index, from 1 to 2, and
    // the two Rights below go back to 0.
    EXPECT_EQ(edit->GetCaret(), 2);
    edit->OnVK_Right(false, false);
    edit->OnVK_Right(false, false);
    EXPECT_EQ(edit->GetCaret(), 0);
    // The direction change is one undo step.
    ASSERT_TRUE(edit->CanUndo());
    // Undoing restores the left-to-right direction, so Left lowers the index again, from 1 to 0.
    edit->Undo();
    edit->SetCaret(1);
    edit->OnVK_Left(false, false);
    EXPECT_EQ(edit->GetCaret(), 0);
}

// ---- refresh and notifications

TEST(EditRefresh, AnalyseRepaintsOnlyWhatChanged)
{
    struct Line {
        float left, right, bottom, top;
        // The word index of the line's first place. When it differs between the two states the
        // line starts with other text, and the whole line is repainted instead of the strip at its
        // end.
        int begin = -1;
    };
    struct Case {
        const char* name;
        int alignment;
        std::vector<Line> before, after;
        // These are in the order x0, y0, x1, y1, unlike the left, right, bottom, top of Line: a
        // line growing from 50 to 58 expects {50, 0, 58, 10}.
        std::vector<CFX_FloatRect> expected;
    };
    // Left-aligned growth touches just the strip between the old and new right edges. A centred
    // line moves at both ends, so 20 to 50 becoming 16 to 54 repaints all of 16 to 54. A line that
    // moved down repaints its old and new areas together.
    const Case cases[] = {
        {"unchanged", 0, {{0, 50, 0, 10}}, {{0, 50, 0, 10}}, {}},
        {"grown at the end", 0, {{0, 50, 0, 10}}, {{0, 58, 0, 10}}, {{50, 0, 58, 10}}},
        {"shrunk at the end", 0, {{0, 58, 0, 10}}, {{0, 50, 0, 10}}, {{50, 0, 58, 10}}},
        {"centred", 1, {{20, 50, 0, 10}}, {{16, 54, 0, 10}}, {{16, 0, 54, 10}}},
        {"other first word", 0, {{0, 50, 0, 10, -1}}, {{0, 58, 0, 10, 3}}, {{0, 0, 58, 10}}},
        {"taller line and the lines after it", 0,
            {{0, 50, 20, 30}, {0, 40, 10, 20}, {0, 30, 0, 10}},
            {{0, 50, 20, 30}, {0, 40, 8, 20}, {0, 30, -2, 8}}, {{0, 8, 40, 20}, {0, -2, 30, 10}}},
        {"line gone", 0, {{0, 50, 10, 20}, {0, 30, 0, 10}}, {{0, 50, 10, 20}}, {{0, 0, 30, 10}}},
        {"line added", 0, {{0, 50, 10, 20}}, {{0, 50, 10, 20}, {0, 30, 0, 10}}, {{0, 0, 30, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFX_Edit_Refresh refresh;
        auto push = [&](const std::vector<Line>& lines) {
            // Starts a new set of lines, and the set pushed before becomes the old state. Pushing
            // before and then after is therefore the order Analyse needs.
            refresh.BeginRefresh();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const Line& l = lines[i];
                // The last place is the same 9 for all lines, so apart from the rectangle just the
                // first place can make two lines differ.
                refresh.Push({{0, int(i), l.begin}, {0, int(i), 9}},
                    VT_Rect(l.left, l.right, l.bottom, l.top));
            }
        };
        push(c.before);
        push(c.after);
        refresh.Analyse(c.alignment);
        const CFX_Edit_RectArray& rects = *refresh.GetRefreshRects();
        ASSERT_EQ(rects.GetSize(), int(c.expected.size()));
        for (int i = 0; i < rects.GetSize(); ++i)
            EXPECT_EQ(*rects.GetAt(i), c.expected[std::size_t(i)]) << i;
    }
    // A rectangle inside a listed one is not added again.
    CFX_Edit_RectArray rects;
    rects.Add(VT_Rect(0, 10, 0, 10));
    rects.Add(VT_Rect(2, 8, 0, 10));
    rects.Add(VT_Rect(2, 12, 0, 10));
    // The second rectangle lies inside the first and is dropped. The third reaches from 10 to 12
    // beyond it and is added whole; overlapping rectangles are not merged.
    EXPECT_EQ(rects.GetSize(), 2);
}

TEST_F(Editing, TypingAtALineEndRepaintsTheStripOrTheLine)
{
    for (int cell = 0; cell < 4; ++cell) {
        // The four cells combine two alignments with two fonts: cells 0 and 1 use DejaVu Sans, 2
        // and 3 Helvetica, and the odd cells are centred.
        const int alignment = cell % 2;
        const int font = cell < 2 ? dejavu : helvetica;
        SCOPED_TRACE(cell);
        make(u"abc"_qs, {false, false}, font);
        edit->SetAlignmentH(alignment, true);
        edit->SetCaret(3);
        // Measured before typing, because the expected area is built from the line as it was and
        // as it became.
        const CFX_FloatRect before = lineRect(0, 0);
        rec.clear();
        ASSERT_TRUE(edit->InsertWord('d', 1, nullptr, true, 1, 0));
        const CFX_FloatRect after = lineRect(0, 0);
        ASSERT_FALSE(rec.invalidated.empty());
        // The union below ignores whole-window requests, so without this check such a request
        // would go unnoticed.
        ASSERT_FALSE(rec.wholeWindow());
        const CFX_FloatRect all = invalidatedUnion();
        // Left-aligned, the repaint runs from the old right edge to the new one. Centred, the
        // letters already there shift too, so the old and the new line are both covered.
        const CFX_FloatRect expected = alignment == 0
            ? VT_Rect(before.x1, after.x1, after.y0, after.y1)
            : EditRectUnion(before, after);
        EXPECT_NEAR(all.x0, expected.x0, 0.01);
        EXPECT_NEAR(all.x1, expected.x1, 0.01);
        EXPECT_NEAR(all.y0, expected.y0, 0.01);
        EXPECT_NEAR(all.y1, expected.y1, 0.01);
    }
}

TEST_F(Editing, WholeWindowRefreshes)
{
    make(u"abc"_qs);
    // Both ends are the same place, so the range covers no word, and the edit answers with a
    // request for the whole window.
    const CFVT_WordRange empty({0, 0, 1}, {0, 0, 1});
    cfx().Refresh(2, &empty);
    EXPECT_TRUE(rec.wholeWindow());
    // A click with shift where the caret already is.
    rec.clear();
    edit->SetCaret(1);
    IFX_Edit_Iterator* it = edit->GetIterator();
    it->SetAt({0, 0, 0});
    CFVT_WordData word;
    ASSERT_TRUE(it->GetWord(word));
    // The right edge of the first letter is the position behind it, which is caret index 1, where
    // the caret already stands. With shift held the click selects an empty range.
    edit->OnMouseDown({word.ptWord.x + word.fWidth, word.ptWord.y + 2}, true, false);
    EXPECT_EQ(edit->GetCaret(), 1);
    EXPECT_TRUE(rec.wholeWindow());
    // Typing into a reordered right-to-left section.
    make(u"\u05D0\u05D1 abc"_qs);
    edit->SetCaret(2);
    rec.clear();
    // In mixed-direction text a typed letter can shift others on either side of the caret, so a
    // strip at the line's end would not cover the change.
    ASSERT_TRUE(edit->InsertWord(0x05D2, 1, nullptr, true, 1, 0));
    EXPECT_TRUE(rec.wholeWindow());
    // A refresh that is disabled still asks for the whole window in those cases only.
    make(u"abc"_qs);
    edit->EnableRefresh(false);
    edit->SetCaret(3);
    ASSERT_TRUE(edit->InsertWord('d', 1, nullptr, true, 1, 0));
    EXPECT_TRUE(rec.invalidated.empty());
}

TEST_F(Editing, ScrollInfoStepsAndContentChanges)
{
    make(u"abc"_qs);
    edit->Paint();
    ASSERT_EQ(rec.scrollX.size(), 6u);
    // The small step is a third of the plate and the big step all of it: 300 wide gives 100 and
    // 300, and 200 high gives 66.67 and 200.
    EXPECT_FLOAT_EQ(rec.scrollX[4], 100);
    EXPECT_FLOAT_EQ(rec.scrollX[5], 300);
    EXPECT_FLOAT_EQ(rec.scrollY[4], 200.0f / 3);
    EXPECT_FLOAT_EQ(rec.scrollY[5], 200);
    EXPECT_TRUE(rec.contents.empty());  // reported by SetText's paint already
    edit->SetCaret(3);
    edit->InsertWord('d', 1, nullptr, true, 1, 0);
    EXPECT_EQ(rec.contents.size(), 1u);
    // Moved content of the same size is not reported.
    rec.clear();
    // The plate moves by 40 and 10 but stays 300 by 200, so the content changes its position and
    // not its size.
    edit->SetPlateRect(VT_Rect(40, 340, 10, 210), true, 0);
    EXPECT_TRUE(rec.contents.empty());
    edit->SetFontSize(20, true);
    EXPECT_EQ(rec.contents.size(), 1u);
}

TEST_F(Editing, AutoScrollFollowsTheCaretDownwards)
{
    QString text;
    // Forty lines at size 12 are far taller than the plate of 200, so the end of the text is out
    // of view at first.
    for (int i = 0; i < 40; ++i)
        text += u"line\n"_qs;
    make(text);
    edit->SetAutoScroll(true, true);
    rec.clear();
    edit->OnVK_End(false, true);
    ASSERT_FALSE(rec.scrollPosY.empty());
    // The position starts at the plate's top, 200, and y grows upwards, so scrolling down makes it
    // smaller.
    EXPECT_LT(edit->GetScrollPos().y, 200);
    EXPECT_TRUE(rec.scrollPosX.empty());
    // Without auto-scroll the position never moves.
    make(text);
    edit->OnVK_End(false, true);
    EXPECT_TRUE(rec.scrollPosY.empty());
    EXPECT_FLOAT_EQ(edit->GetScrollPos().y, 200);
}

TEST_F(Editing, ANotificationIsNotSentWhileAnotherIsDelivered)
{
    // A receiver that asks for the caret again while it is told what to repaint.
    struct Reentrant : Recorder {
        void OnInvalidateRect(const CFX_FloatRect* rect) override
        {
            // Recorded first, so the outer report is kept whatever the nested request does.
            Recorder::OnInvalidateRect(rect);
            const int before = carets;
            edit->SetCaretInfo();
            // Counts just the caret reports that arrive during the nested call. It stays at 0
            // because the edit holds back a notification while it is delivering another.
            nested += carets - before;
        }
        CFX_Edit* edit = nullptr;
        int nested = 0;
    } reentrant;
    make(u"abc"_qs);
    // Set before the edit learns of the receiver, since the callback dereferences this pointer.
    reentrant.edit = &cfx();
    edit->SetNotify(&reentrant);
    edit->SetCaret(3);
    ASSERT_TRUE(edit->InsertWord('d', 1, nullptr, true, 1, 0));
    EXPECT_FALSE(reentrant.invalidated.empty());
    // Shows that caret reports do arrive outside the nested call, so the zero below is not due to
    // their being absent altogether.
    EXPECT_GT(reentrant.carets, 0);
    EXPECT_EQ(reentrant.nested, 0);
    // The receiver is a local and dies before the fixture's edit, which must not keep a pointer to
    // it.
    edit->SetNotify(&rec);
}

TEST_F(Editing, EditToVTInvertsVTToEdit)
{
    for (int vertical : {0, 1}) {
        for (int alignment : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(vertical) + "/" + std::to_string(alignment));
            make(u"abc"_qs);
            // The plate's left and bottom are not zero, so a conversion that left the plate's
            // offset out in one direction would not return to the starting point.
            edit->SetPlateRect(VT_Rect(10, 310, 20, 220), false, vertical);
            edit->SetAlignmentV(alignment, true);
            const CFX_FloatPoint p {37.5f, 101.25f};
            const CFX_FloatPoint back = cfx().EditToVT(cfx().VTToEdit(p));
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
    }
}

// ---- undo

TEST_F(Editing, TheStackReleasesDiscardedAndDroppedItems)
{
    make({});
    for (int i = 0; i < 3; ++i)
        edit->AddUndoItem(new CountingItem(&released));
    edit->Undo();
    edit->Undo();
    // Two of the three items have been undone. Adding a new one makes them impossible to redo, so
    // the stack frees both and holds 3 - 2 + 1 = 2 items.
    edit->AddUndoItem(new CountingItem(&released));
    EXPECT_EQ(released, 2);
    EXPECT_EQ(cfx().GetUndo().GetItemCount(), 2);
    EXPECT_FALSE(edit->CanRedo());

    make({});
    // Making the new edit destroyed the old one, and the two items left on its stack were counted
    // too, so the counter starts over.
    released = 0;
    for (int i = 0; i < 10000; ++i)
        edit->AddUndoItem(new CountingItem(&released));
    EXPECT_EQ(released, 0);
    // The stack holds at most 10000 items. One more pushes out the oldest, which is released, and
    // the count stays the same.
    edit->AddUndoItem(new CountingItem(&released));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(cfx().GetUndo().GetItemCount(), 10000);
    while (edit->Undo()) {}
    // The dropped item can no longer be undone, so even with the stack undone to its start the
    // text is not back in its first state and still counts as modified.
    EXPECT_TRUE(edit->IsModified());
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(Editing, GroupsArePushedOnceAndReported)
{
    make({});
    edit->BeginGroupUndo(u"empty"_qs);
    // A group that received no items is still pushed and reported as one step, unlike the empty
    // sub-group further down.
    edit->EndGroupUndo();
    ASSERT_EQ(rec.added.size(), 1u);
    EXPECT_EQ(rec.added[0]->GetUndoTitle(), u"empty"_qs);
    EXPECT_EQ(cfx().GetUndo().GetItemCount(), 1);
    EXPECT_TRUE(edit->IsModified());

    rec.clear();
    edit->BeginGroupUndo(u"outer"_qs);
    // A nested group adds a level and not an item of its own: what is added inside lands in the
    // outer group, and the inner title is not used.
    edit->BeginGroupUndo(u"inner"_qs);
    edit->AddUndoItem(new CountingItem(&released));
    edit->BeginSubGroupUndo({});
    edit->AddUndoItem(new CountingItem(&released));
    edit->BeginSubGroupUndo({});
    // Closes the inner level only. Nothing is pushed or reported until the call that matches the
    // first BeginGroupUndo.
    edit->EndGroupUndo();
    EXPECT_TRUE(rec.added.empty());
    edit->EndGroupUndo();
    ASSERT_EQ(rec.added.size(), 1u);
    auto* group = dynamic_cast<CFX_Edit_GroupUndoItem*>(rec.added[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetUndoTitle(), u"outer"_qs);
    // The item and the one filled sub-group; the empty sub-group was freed.
    ASSERT_EQ(group->GetItemCount(), 2);
    // The first and last flags are given by position in the finished group, so a group of two has
    // one item with each.
    EXPECT_TRUE(group->GetItem(0)->IsFirst());
    EXPECT_FALSE(group->GetItem(0)->IsLast());
    EXPECT_TRUE(group->GetItem(1)->IsLast());

    // With undo disabled the group calls do nothing.
    rec.clear();
    edit->EnableUndo(false);
    edit->BeginGroupUndo({});
    edit->EndGroupUndo();
    EXPECT_TRUE(rec.added.empty());
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(Editing, AnEditInACombinationNeverReportsUndo)
{
    make(u"ab"_qs);
    edit->SetInCombination();
    edit->SetCaret(2);
    ASSERT_TRUE(edit->InsertWord('c', 1, nullptr, true, 1, 0));
    edit->BeginGroupUndo({});
    edit->Backspace();
    edit->EndGroupUndo();
    EXPECT_TRUE(rec.added.empty());
    // Just the report is held back: the typed word and the group are still two items on the edit's
    // own stack, and the operations are still announced.
    EXPECT_EQ(cfx().GetUndo().GetItemCount(), 2);
    EXPECT_EQ(rec.ops, "WB");
}

struct Step {
    const char* name;
    bool rich;
    const char16_t* text;
    // A break counts as one index, so a backspace at 3 in "ab\ncd" stands at the start of the
    // second section and joins the two.
    int selStart, selEnd;  // the caret when equal
    char op;               // W word, R return, T text, B backspace, D delete, C clear
    const char16_t* after;
};

TEST_F(Editing, EveryOperationUndoesAndRedoes)
{
    const Step steps[] = {
        {"insert word", false, u"ac", 1, 1, 'W', u"abc"},
        {"insert return", false, u"ac", 1, 1, 'R', u"a\r\nc"},
        {"insert text", false, u"ad", 1, 1, 'T', u"ab\r\ncd"},
        {"backspace", false, u"abc", 2, 2, 'B', u"ac"},
        {"backspace joining sections", false, u"ab\ncd", 3, 3, 'B', u"abcd"},
        {"delete", false, u"abc", 1, 1, 'D', u"ac"},
        {"delete at a section end", false, u"ab\ncd", 2, 2, 'D', u"abcd"},
        {"clear", false, u"abcdef", 1, 4, 'C', u"aef"},
        {"rich insert word", true, u"ac", 1, 1, 'W', u"abc"},
        {"rich insert text", true, u"ad", 1, 1, 'T', u"ab\r\ncd"},
        {"rich backspace", true, u"ab\ncd", 3, 3, 'B', u"abcd"},
        {"rich clear", true, u"ab\ncdef", 1, 5, 'C', u"aef"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Options o;
        o.rich = s.rich;
        make(QString::fromUtf16(s.text), o);
        const QString before = edit->GetText();
        edit->SetSel(s.selStart, s.selEnd);
        // Equal ends mean a caret and no selection, so it is placed explicitly.
        if (s.selStart == s.selEnd)
            edit->SetCaret(s.selStart);
        bool done = false;
        switch (s.op) {
        case 'W':
            done = edit->InsertWord('b', 1, s.rich ? &richProps() : nullptr, true, 1, 0);
            break;
        case 'R':
            done = edit->InsertReturn(nullptr, nullptr, true);
            break;
        case 'T':
            done = edit->InsertText(
                u"b\nc"_qs, 1, nullptr, s.rich ? &richProps() : nullptr, true, 1, 0);
            break;
        case 'B':
            done = edit->Backspace();
            break;
        case 'D':
            done = edit->Delete();
            break;
        case 'C':
            done = edit->Clear();
            break;
        }
        ASSERT_TRUE(done);
        const QString after = QString::fromUtf16(s.after);
        EXPECT_EQ(edit->GetText(), after);
        // Whatever the operation touches, it is reported as a single step; the rich clear, which
        // removes four characters, counts as one too.
        EXPECT_EQ(rec.added.size(), 1u);
        ASSERT_TRUE(edit->Undo());
        EXPECT_EQ(edit->GetText(), before);
        // Undoing the only step leads back to the state the text was set in, so the edit no longer
        // counts as modified.
        EXPECT_FALSE(edit->IsModified());
        ASSERT_TRUE(edit->Redo());
        EXPECT_EQ(edit->GetText(), after);
        // Replaying records nothing.
        EXPECT_EQ(cfx().GetUndo().GetItemCount(), 1);
    }
}

TEST_F(Editing, RedoingAGroupOfTextsKeepsEveryText)
{
    make({});
    edit->BeginGroupUndo({});
    edit->InsertText(u"ab"_qs, 1, nullptr, nullptr, true, 1, 0);
    // This goes in where the first text left the caret. Redo has to replay both in that order and
    // restore the caret between them, or the result would not read "abcd".
    edit->InsertText(u"cd"_qs, 1, nullptr, nullptr, true, 1, 0);
    edit->EndGroupUndo();
    ASSERT_EQ(edit->GetText(), u"abcd"_qs);
    edit->Undo();
    EXPECT_EQ(edit->GetText(), QString());
    edit->Redo();
    EXPECT_EQ(edit->GetText(), u"abcd"_qs);
}

TEST_F(Editing, SetTextStartsAFreshHistory)
{
    make(u"abc"_qs);
    edit->SetCaret(3);
    edit->InsertWord('d', 1, nullptr, true, 1, 0);
    ASSERT_TRUE(edit->CanUndo());
    // Setting the text throws away the recorded steps and is not a step itself, so Undo afterwards
    // returns false and leaves the new text in place.
    edit->SetText(u"new"_qs, 1, nullptr, nullptr, 0);
    EXPECT_EQ(edit->GetCaret(), 0);
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_FALSE(edit->Undo());
    EXPECT_EQ(edit->GetText(), u"new"_qs);
    EXPECT_EQ(rec.ops, "WS");
}

// ---- typing

TEST_F(Editing, AFullSingleLineFieldRefusesTheCharacter)
{
    make(u"abc"_qs, {false, false});
    // The first edit exists only to be measured. The second then gets a plate exactly as wide as
    // the three letters, which leaves no room for a fourth.
    const float width = edit->GetContentRect().width();
    make(u"abc"_qs, {false, false, false, width});
    edit->SetCaret(3);
    // A refused character leaves no trace: the text is unchanged, no undo item is stored and no
    // operation is reported.
    EXPECT_FALSE(edit->InsertWord('d', 1, nullptr, true, 1, 0));
    EXPECT_EQ(edit->GetText(), u"abc"_qs);
    EXPECT_EQ(cfx().GetUndo().GetItemCount(), 0);
    EXPECT_TRUE(rec.ops.empty());
    // A paste into the full field keeps nothing either.
    EXPECT_FALSE(edit->InsertText(u"x"_qs, 1, nullptr, nullptr, true, 1, 0));
}

TEST_F(Editing, PastingKeepsTheLongestStartThatFits)
{
    struct Paste {
        const char16_t* text;
        int room;
        const char16_t* kept;
    };
    const Paste cases[] = {{u"aaaaaa", 3, u"aaa"}, {u"aa", 1, u"a"}, {u"aaaa", 0, u""}};
    for (const Paste& c : cases) {
        SCOPED_TRACE(c.room);
        make(QString(c.room, u'a'), {false, false});
        // The plate is as wide as the letters that should fit. For a room of 0 there is nothing to
        // measure, so half a point stands in, narrower than any letter a.
        const float width = c.room ? edit->GetContentRect().width() : 0.5f;
        make({}, {false, false, false, width});
        const bool done =
            edit->InsertText(QString::fromUtf16(c.text), 1, nullptr, nullptr, true, 1, 0);
        EXPECT_EQ(done, c.room > 0);
        EXPECT_EQ(edit->GetText(), QString::fromUtf16(c.kept));
        if (!done) {
            EXPECT_EQ(cfx().GetUndo().GetItemCount(), 0);
            EXPECT_TRUE(rec.ops.empty());
            continue;
        }
        ASSERT_EQ(cfx().GetUndo().GetItemCount(), 1);
        auto* item = dynamic_cast<CFXEU_InsertText*>(cfx().GetUndo().GetItem(0));
        ASSERT_NE(item, nullptr);
        // The item stores the part that was kept and not the text that was passed, so a redo does
        // not bring back the cut-off rest: of six letters in a room of three it holds "aaa".
        EXPECT_EQ(item->m_swText, QString::fromUtf16(c.kept));
        EXPECT_EQ(rec.ops, "T");
        EXPECT_EQ(edit->WordPlaceToWordIndex(rec.textSpan.BeginPos), 0);
        // The reported range also covers just the kept part, from index 0 to the number of letters
        // that fit.
        EXPECT_EQ(edit->WordPlaceToWordIndex(rec.textSpan.EndPos), c.room);
    }
}

TEST_F(Editing, InsertedTextBreaksAndFiltersCharacters)
{
    make({});
    ASSERT_TRUE(edit->InsertText(u"a\r\nb\n\rc\rd\ne"_qs, 1, nullptr, nullptr, true, 1, 0));
    // CR LF, LF CR, a single CR and a single LF each make one break, so four breaks give five
    // sections.
    EXPECT_EQ(vt().GetSectionCount(), 5);
    EXPECT_EQ(edit->GetText(), u"a\r\nb\r\nc\r\nd\r\ne"_qs);

    make({});
    ASSERT_TRUE(edit->InsertText(u"a\tb\u0007c\uFFFE"_qs, 1, nullptr, nullptr, true, 1, 0));
    EXPECT_EQ(edit->GetText(), u"a bc"_qs);
    // The tab became a space and the control character was dropped. The marker is kept as a word
    // but left out of the text, so a, space, b, c and marker count five while the text has four
    // characters.
    EXPECT_EQ(edit->GetTotalWords(), 5);
    // A single-line edit takes no breaks.
    make({}, {false, false});
    ASSERT_TRUE(edit->InsertText(u"a\r\nb"_qs, 1, nullptr, nullptr, true, 1, 0));
    EXPECT_EQ(edit->GetText(), u"ab"_qs);
}

// ---- deleting

TEST_F(Editing, BackspaceAtASectionStartKeepsTheSectionsWordProperties)
{
    make(u"ab\ncd"_qs, {true, true, true});
    IFX_VariableText_Iterator* it = vt().GetIterator();
    it->SetAt({1, 0, -1});
    CFVT_SectionData section;
    ASSERT_TRUE(it->GetSection(section));
    // Differs from the 12 the edit was made with, so finding 20 later proves that it came from
    // this section.
    section.WordProps.fFontSize = 20;
    // GetSection filled a local copy, so the change takes effect only when it is written back.
    it->SetSection(section);
    edit->SetCaret(3);
    ASSERT_TRUE(edit->Backspace());
    EXPECT_EQ(vt().GetSectionCount(), 1);
    auto* item = dynamic_cast<CFXEU_Backspace*>(cfx().GetUndo().GetItem(0));
    ASSERT_NE(item, nullptr);
    // Joining the sections loses the second one's own properties, so the undo item has to carry
    // them to build the section again.
    EXPECT_FLOAT_EQ(item->m_WordProps.fFontSize, 20);
    edit->Undo();
    ASSERT_EQ(vt().GetSectionCount(), 2);
    // The section was removed and built again in between, so the iterator is positioned anew
    // before it is read.
    it->SetAt({1, 0, -1});
    ASSERT_TRUE(it->GetSection(section));
    EXPECT_FLOAT_EQ(section.WordProps.fFontSize, 20);
    EXPECT_EQ(edit->GetText(), u"ab\r\ncd"_qs);
}

TEST_F(Editing, DeleteAtASectionEndRecordsTheFlag)
{
    make(u"ab\ncd"_qs);
    edit->SetCaret(2);
    ASSERT_TRUE(edit->Delete());
    auto* item = dynamic_cast<CFXEU_Delete*>(cfx().GetUndo().GetItem(0));
    ASSERT_NE(item, nullptr);
    // The flag tells a removed break from a removed character, so that undo knows whether to split
    // the section or insert a word.
    EXPECT_TRUE(item->m_bSecEnd);
    edit->SetCaret(1);
    // At index 1 the character behind the caret is b, inside the section, so this time the flag
    // stays off.
    ASSERT_TRUE(edit->Delete());
    item = dynamic_cast<CFXEU_Delete*>(cfx().GetUndo().GetItem(1));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->m_bSecEnd);
    EXPECT_EQ(rec.ops, "DD");
    // At the text's end nothing is deleted.
    edit->SetCaret(edit->GetTotalWords());
    EXPECT_FALSE(edit->Delete());
}

TEST_F(Editing, ClearingRichTextIsOneGroupAndUndoesWithOneRepaint)
{
    make(u"ab\ncdef"_qs, {true, true, true});
    edit->SetSel(1, 5);  // "b", the break, "c", "d"
    ASSERT_TRUE(edit->Clear());
    ASSERT_EQ(rec.added.size(), 1u);
    auto* group = dynamic_cast<CFX_Edit_GroupUndoItem*>(rec.added[0]);
    ASSERT_NE(group, nullptr);
    // The selection from 1 to 5 holds three characters and one break, and each of these gets its
    // own item inside the single group.
    ASSERT_EQ(group->GetItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<CFXEU_ClearRich*>(group->GetItem(i)), nullptr);
    EXPECT_EQ(edit->GetText(), u"aef"_qs);

    // Leaves just the reports of the undo to be counted. The group itself stays on the stack, as
    // the recorder does not own it.
    rec.clear();
    edit->Undo();
    EXPECT_EQ(edit->GetText(), u"ab\r\ncdef"_qs);
    int start = 0, end = 0;
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 5);
    // One repaint of the range and one reselection, whatever the count of characters.
    EXPECT_EQ(rec.carets, 2);
}

}  // namespace
