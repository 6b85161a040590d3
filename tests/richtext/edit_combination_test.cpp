// The chain of linked edits on the font map of a document open in the program: typing past a
// full box, blanks that let a box take text back, Enter, Backspace across boxes with undo,
// pulling words back without splitting them, caret moves across boxes, a property change over
// two boxes and a chain of one box.
#include "document_fonts.h"

#include "richtext/edit_combination.h"
#include "richtext/factories.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using qx::richtext::test::DocumentFontsTest;
using qx::richtext::test::MakeTestEdit;

// Chains come from the factory CreateEditCombination and have to go back through its counterpart,
// so the smart pointer must not use plain delete.
struct ChainDeleter {
    void operator()(IFX_EditCombiation* c) const { DeleteEditCombination(c); }
};
using ChainPtr = std::unique_ptr<IFX_EditCombiation, ChainDeleter>;

// The chain calls this through a raw pointer. The counter is a member of the fixture, so it
// outlives the chains, which are locals of the test bodies.
struct UndoCounter : IFX_EditCombiation_OprNotify {
    void OnAddUndo() override { ++steps; }
    int steps = 0;
};

class EditChainTest : public DocumentFontsTest {
protected:
    void SetUp() override
    {
        font = fontIndex("DejaVu Sans");
        ASSERT_GE(font, 0);
        // The font and size must be set before the first measure(), because the measuring edits
        // are filled with these same properties.
        props.nFontIndex = font;
        props.fFontSize = 12;
        // A line of a box holds "nnn nnn nnn " and nothing more.
        width = measure("nnn nnn nnn") + measure("n n") - measure("nn") + 0.5f;
        lineHeight = measureHeight();
    }
    // The plate is 1000 wide, so a short text stays on one line and its content width is its full
    // length. SetUp gets the width of a blank as the difference between "n n" and "nn", so it need
    // not rely on how a blank at the end of a line is measured.
    float measure(const char* text)
    {
        auto e = MakeTestEdit(map, font, VT_Rect(0, 1000, 0, 200), 12, true, {{text, props}});
        return e->GetContentRect().width();
    }
    float measureHeight()
    {
        auto e = MakeTestEdit(map, font, VT_Rect(0, 1000, 0, 200), 12, true, {{"n", props}});
        return e->GetContentRect().height();
    }
    // Boxes one under the other holding the texts; with flows the paragraph of each box runs on
    // into the next one.
    ChainPtr makeChain(const std::vector<const char*>& texts, bool flows, int lines = 1)
    {
        ChainPtr chain(CreateEditCombination());
        // The extra unit is slack for rounding: the box takes the given number of lines but has no
        // room for another one.
        const float h = lines * lineHeight + 1;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            // The plates start at 700, 640, 580 and so on. Page space has y pointing up, so later
            // boxes lie lower.
            const float top = 700 - float(k) * 60;
            auto e = MakeTestEdit(
                map, font, VT_Rect(20, 20 + width, top - h, top), 12, true, {{texts[k], props}});
            // Without its return, section 0 no longer ends its paragraph in this box, and the text
            // of the next box counts as its continuation. The last box has no successor and keeps
            // its return.
            if (flows && k + 1 < texts.size())
                e->GetVariableText()->DetachSectionReturn(0);
            // release() hands the edit over. Otherwise EditPtr would delete it at the end of this
            // turn while the chain still refers to it.
            chain->AddEdit(e.release());
        }
        chain->SetOprNotify(&undo);
        // Counting starts from zero for each chain made, so a test that makes a second chain loses
        // the count of the first.
        undo.steps = 0;
        return chain;
    }
    static std::vector<QString> texts(const IFX_EditCombiation& chain)
    {
        std::vector<QString> out;
        for (int k = 0; k < chain.CountEdits(); ++k)
            out.push_back(chain.GetEdit(unsigned(k))->GetText());
        return out;
    }
    static std::vector<QString> Q(const std::vector<const char*>& list)
    {
        std::vector<QString> out;
        for (const char* s : list)
            out.push_back(QString::fromUtf8(s));
        return out;
    }

    int font = -1;
    CFVT_WordProps props;
    float width = 0;
    float lineHeight = 0;
    UndoCounter undo;
};

TEST_F(EditChainTest, TypingIntoAFullBoxMovesItsLastWordOn)
{
    // Box 0 keeps the eight words of "nnn nnn " when its last word moves. A caret at 10 was 2 into
    // that word and lands at 3 in box 1 after the x; a caret at 11 lands at 4. With the caret at 2
    // the focus stays in box 0 and only goes on to 3.
    const struct {
        int caret;
        std::vector<const char*> after;
        int focus, focusCaret;
    } cases[] = {
        {10, {"nnn nnn ", "nnxn", ""}, 1, 3},  // inside the last word: x goes with it
        {11, {"nnn nnn ", "nnnx", ""}, 1, 4},  // at the end
        {2, {"nnxn nnn ", "nnn", ""}, 0, 3},   // earlier: the last word makes room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        ChainPtr chain = makeChain({"nnn nnn nnn", "", ""}, false);
        chain->SetFocusEdit(0, c.caret);
        EXPECT_TRUE(chain->InsertWord(u'x', 1, &props, true, 1));
        EXPECT_EQ(texts(*chain), Q(c.after));
        EXPECT_EQ(chain->GetFocusIndex(), c.focus);
        EXPECT_EQ(chain->GetEdit(unsigned(c.focus))->GetCaret(), c.focusCaret);
        // The typed character and the word pushed into the next box form one undo step, not two.
        EXPECT_EQ(undo.steps, 1);
        // One undo brings back the full box and the focus.
        chain->Undo();
        EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn", "", ""}));
        EXPECT_EQ(chain->GetFocusIndex(), 0);
        EXPECT_EQ(chain->GetEdit(0)->GetCaret(), c.caret);
        chain->Redo();
        EXPECT_EQ(texts(*chain), Q(c.after));
    }
}

TEST_F(EditChainTest, ABlankAfterAnOverflowedWordLetsTheBoxTakeBackWhatFits)
{
    ChainPtr chain = makeChain({"nnn nnn nnn", "", ""}, false);
    chain->SetFocusEdit(0, 10);
    ASSERT_TRUE(chain->InsertWord(u'x', 1, &props, true, 1));
    ASSERT_EQ(texts(*chain), Q({"nnn nnn ", "nnxn", ""}));
    // The caret stands after the x, so the blank splits "nnxn" into "nnx " and "n". The first part
    // is now a finished word that fits as the third word of box 0; before, the four letters
    // together were too wide.
    EXPECT_TRUE(chain->InsertWord(u' ', 1, &props, true, 1));
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnx ", "n", ""}));
}

TEST_F(EditChainTest, EnterInAFullBoxCarriesTheLinePartOn)
{
    ChainPtr chain = makeChain({"nnn nnn nnn", "", ""}, false);
    // The caret is in front of the third word. The box is one line high, so the new paragraph
    // cannot start below and begins in box 1.
    chain->SetFocusEdit(0, 8);
    EXPECT_TRUE(chain->InsertReturn(nullptr, &props, true));
    EXPECT_EQ(texts(*chain), Q({"nnn nnn ", "nnn", ""}));
    EXPECT_EQ(chain->GetFocusIndex(), 1);
    EXPECT_EQ(chain->GetEdit(1)->GetCaret(), 0);
    EXPECT_EQ(chain->GetEdit(0)->GetVariableText()->HasSectionReturn(0), 1);
}

TEST_F(EditChainTest, BackspaceAtABoxStartJoinsTheParagraphsAndUndoes)
{
    ChainPtr chain = makeChain({"nnn", "mm nn", ""}, false);
    // Caret 0 of box 1 has nothing before it in its own box, so Backspace has to reach over to the
    // paragraph end in box 0.
    chain->SetFocusEdit(1, 0);
    chain->Backspace();
    EXPECT_EQ(texts(*chain), Q({"nnnmm nn", "", ""}));
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    // The caret lands at the joint, after the three letters box 0 already had.
    EXPECT_EQ(chain->GetEdit(0)->GetCaret(), 3);
    EXPECT_EQ(undo.steps, 1);
    ASSERT_TRUE(chain->CanUndo());
    chain->Undo();
    EXPECT_EQ(texts(*chain), Q({"nnn", "mm nn", ""}));
    EXPECT_EQ(chain->GetFocusIndex(), 1);
    EXPECT_EQ(chain->GetEdit(1)->GetCaret(), 0);
    // Undo must restore the return as well as the texts, or the two boxes would go on as one
    // paragraph.
    EXPECT_EQ(chain->GetEdit(0)->GetVariableText()->HasSectionReturn(0), 1);
}

TEST_F(EditChainTest, ABackspaceThatOverflowsItsBoxPushesTheRestOn)
{
    ChainPtr chain = makeChain({"", "", ""}, false, 2);
    IFX_Edit* first = chain->GetEdit(0);
    first->InsertText(QStringLiteral("nnn nnn nnn"), 1, nullptr, &props, true, 1, 0);
    first->InsertReturn(nullptr, &props, true);
    first->InsertText(QStringLiteral("nnn nnn nnn"), 1, nullptr, &props, true, 1, 0);
    ASSERT_EQ(first->GetVariableText()->GetEndWordPlace().nSecIndex, 1);
    // The return counts as one position: eleven words and the return make 12, the start of the
    // second paragraph.
    chain->SetFocusEdit(0, 12);
    chain->Backspace();  // the joined paragraph takes three lines
    const std::vector<QString> after = texts(*chain);
    // The joined text breaks into "nnn nnn ", "nnnnnn nnn " and "nnn". Two lines fit into box 0
    // and the third goes on to box 1.
    EXPECT_EQ(after[0] + after[1], QStringLiteral("nnn nnn nnnnnn nnn nnn"));
    EXPECT_EQ(after[1], QStringLiteral("nnn"));
    EXPECT_LE(first->GetContentRect().height(), first->GetPlateRect().height() + 0.01);
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    EXPECT_EQ(first->GetCaret(), 11);
    chain->Undo();
    EXPECT_EQ(chain->GetEdit(1)->GetText(), QString());
    // Taking the step back parts the paragraphs again and also empties box 1.
    EXPECT_EQ(first->GetVariableText()->GetEndWordPlace().nSecIndex, 1);
}

TEST_F(EditChainTest, DeletingPullsWholeWordsBack)
{
    ChainPtr chain = makeChain({"nnn nnn nnn ", "nn nnnnnnnn", ""}, true);
    chain->SetFocusEdit(0, 3);
    // After the second Backspace the line "n nnn nnn nn" has nine letters and three blanks, just
    // what SetUp measured as the width. The blank after nn comes along although it reaches past
    // that width. The three rows follow one another in the same chain, so each starts from the row
    // before.
    const std::vector<const char*> expected[] = {
        {"nn nnn nnn ", "nn nnnnnnnn", ""},  // one n of room: nn is not split
        {"n nnn nnn nn ", "nnnnnnnn", ""},   // nn comes back up to its blank
        {" nnn nnn nn ", "nnnnnnnn", ""},    // the long word is not split
    };
    for (const auto& e : expected) {
        chain->Backspace();
        EXPECT_EQ(texts(*chain), Q(e));
    }
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    EXPECT_EQ(chain->GetEdit(0)->GetCaret(), 0);
}

TEST_F(EditChainTest, CaretCrossesIntoTheNeighbouringBoxes)
{
    enum Key { Up, Down, Left, Right };
    // The first line of box 0 holds twelve words, so column 2 of its second line is caret 14.
    // Moving down from there gives caret 2 in box 1. The last row has no box after it, and the
    // caret stays where it is.
    const struct {
        int focus, caret;
        Key key;
        int toFocus, toCaret;
    } cases[] = {
        {1, 2, Up, 0, 14},                      // box 0's last line, same column
        {0, 14, Down, 1, 2},                    // from the last line to the first, same column
        {1, 0, Left, 0, 19},                    // start to the previous box's end
        {0, 19, Right, 1, 0},                   // end to the next box's start
        {2, 1, Up, 1, 1}, {2, 3, Right, 2, 3},  // the chain ends here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focus << ":" << c.caret << " key " << c.key);
        ChainPtr chain = makeChain({"nnn nnn nnn nnn nnn", "mmm mmm", "ooo"}, false, 2);
        chain->SetFocusEdit(c.focus, c.caret);
        switch (c.key) {
        case Up:
            chain->OnVK_Up(false, false);
            break;
        case Down:
            chain->OnVK_Down(false, false);
            break;
        case Left:
            chain->OnVK_Left(false, false);
            break;
        case Right:
            chain->OnVK_Right(false, false);
            break;
        }
        EXPECT_EQ(chain->GetFocusIndex(), c.toFocus);
        EXPECT_EQ(chain->GetEdit(unsigned(c.toFocus))->GetCaret(), c.toCaret);
    }
}

TEST_F(EditChainTest, APropertyChangeOverTwoBoxesReflowsFromTheFocus)
{
    ChainPtr chain = makeChain({"nnn nnn nnn ", "nnn", ""}, true);
    chain->GetEdit(0)->SelectAll();
    chain->GetEdit(1)->SelectAll();
    chain->SetFocusEdit(0, 0);
    // Box 0 is selected again once the focus and caret are set, so that the change finds both
    // boxes selected whatever placing the caret did to the first selection.
    chain->GetEdit(0)->SelectAll();
    EXPECT_TRUE(chain->SetRichTextHorzScale(150));
    // At one and a half times the width, two words take about as much room as three did before.
    // The third word therefore moves on and joins the one in box 1.
    EXPECT_EQ(texts(*chain), Q({"nnn nnn ", "nnn nnn", ""}));
    for (int k = 0; k < 3; ++k) {
        const CFX_FloatRect content = chain->GetEdit(unsigned(k))->GetContentRect();
        EXPECT_LE(content.height(), chain->GetEdit(unsigned(k))->GetPlateRect().height() + 0.01);
    }
    EXPECT_EQ(undo.steps, 1);
}

TEST_F(EditChainTest, ABatchReflowsOnceAtItsEnd)
{
    ChainPtr chain = makeChain({"nnn nnn nnn ", "nnn", ""}, true);
    chain->GetEdit(1)->SelectAll();
    chain->SetFocusEdit(0, 0);
    chain->GetEdit(0)->SelectAll();
    chain->BeginBatch(3);
    EXPECT_TRUE(chain->SetRichTextHorzScale(150));
    EXPECT_TRUE(chain->SetRichTextColor(0x0000FF));
    // Both properties are already set here, but no word has moved and no undo step is reported
    // until EndBatch.
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn ", "nnn", ""}));
    EXPECT_EQ(undo.steps, 0);
    chain->EndBatch();
    EXPECT_EQ(texts(*chain), Q({"nnn nnn ", "nnn nnn", ""}));
    EXPECT_EQ(undo.steps, 1);
    chain->Undo();
    // A single Undo takes back the scale, the colour and the moved word together.
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn ", "nnn", ""}));
}

TEST_F(EditChainTest, PastedLineBreaksEachStartAParagraph)
{
    ChainPtr chain = makeChain({"", ""}, false, 4);
    chain->SetFocusEdit(0, 0);
    // "\r\n" and "\n\r" each make one break, while two equal signs make two. Each return adds one
    // to the word count: four letters and two returns give 6. A tab is an ordinary word, so it
    // gives 5 without a new section.
    const struct {
        const char* text;
        int lastSection, words;
    } cases[] = {{"nn\r\n\r\nmm", 2, 6}, {"nn\n\rmm", 1, 5}, {"nn\r\rmm", 2, 6}, {"nn\tmm", 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The box is emptied first, so that sections and words of the case before do not add to
        // the counts.
        chain->GetEdit(0)->SelectAll();
        chain->Clear(false);
        EXPECT_TRUE(chain->InsertText(QString::fromUtf8(c.text), 1, nullptr, &props, true));
        EXPECT_EQ(chain->GetEdit(0)->GetVariableText()->GetEndWordPlace().nSecIndex, c.lastSection);
        EXPECT_EQ(chain->GetEdit(0)->GetTotalWords(), c.words);
    }
}

TEST_F(EditChainTest, AFullChainKeepsTheWordsItCannotMove)
{
    // Typing: the moved word fits nowhere; both boxes and the focus stay as they were.
    ChainPtr typed = makeChain({"nnn nnn nnn", "nnn nnn nnn"}, false);
    typed->SetFocusEdit(0, 10);
    // Pushing the last word out would overfill box 1, which has no successor, so the whole
    // insertion is refused and the x is not kept either.
    EXPECT_FALSE(typed->InsertWord(u'x', 1, &props, true, 1));
    EXPECT_EQ(texts(*typed), Q({"nnn nnn nnn", "nnn nnn nnn"}));
    EXPECT_EQ(typed->GetFocusIndex(), 0);

    // Reflowing after a property change: what the last box cannot take stays where it was.
    ChainPtr wide = makeChain({"nnn nnn nnn ", "nnn nnn nnn"}, true);
    wide->GetEdit(1)->SelectAll();
    wide->SetFocusEdit(0, 0);
    wide->GetEdit(0)->SelectAll();
    wide->SetRichTextHorzScale(150);
    const std::vector<QString> after = texts(*wide);
    // Only the joined text is compared: where the words are divided between the boxes is left
    // open, but none may be lost or change its order.
    EXPECT_EQ(after[0] + after[1], QStringLiteral("nnn nnn nnn nnn nnn nnn"));
}

TEST_F(EditChainTest, ADragSelectsThroughWholeBoxesAndClearDeletesIt)
{
    ChainPtr chain = makeChain({"nnn nnn nnn", "mmm mmm", "ooo"}, false);
    const CFX_FloatRect box1 = chain->GetEdit(1)->GetContentRect();
    const CFX_FloatRect box2 = chain->GetEdit(2)->GetPlateRect();
    // Half a unit inside the left edge of the text puts the caret before the first letter, so the
    // drag takes in box 1 from its start.
    chain->OnMouseDown({box1.x0 + 0.5f, (box1.y0 + box1.y1) / 2}, false, false);
    EXPECT_EQ(chain->GetFocusIndex(), 1);
    // The plate is used here instead of the content, so the point lies to the right of "ooo" and
    // the selection runs to the end of that box.
    chain->OnMouseMove({box2.x1 - 1, (box2.y0 + box2.y1) / 2}, false, false);
    EXPECT_FALSE(chain->GetEdit(0)->IsSelected());
    EXPECT_EQ(chain->GetEdit(1)->GetSelText(), QStringLiteral("mmm mmm"));
    EXPECT_EQ(chain->GetEdit(2)->GetSelText(), QStringLiteral("ooo"));
    EXPECT_TRUE(chain->Clear(true));
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn", "", ""}));
    EXPECT_EQ(chain->GetFocusIndex(), 1);
    // Clearing two boxes is reported as one step, and the Undo below fills both again.
    EXPECT_EQ(undo.steps, 1);
    chain->Undo();
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn", "mmm mmm", "ooo"}));
}

TEST_F(EditChainTest, AChainOfOneBehavesAsItsEdit)
{
    ChainPtr chain = makeChain({"nnn nnn nnn"}, false);
    chain->SetFocusEdit(0, 11);
    // The line is full and there is no box to move a word to, so the x is refused. Enter fails for
    // the same reason, as the box has room for one line only.
    EXPECT_FALSE(chain->InsertWord(u'x', 1, &props, true, 1));
    EXPECT_FALSE(chain->InsertReturn(nullptr, &props, true));
    chain->OnVK_Right(false, false);
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    chain->SetFocusEdit(0, 0);
    // At the start of the only box there is no paragraph to join, so neither this nor Left changes
    // anything.
    chain->Backspace();
    chain->OnVK_Left(false, false);
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn"}));
    EXPECT_EQ(chain->GetFocusIndex(), 0);
    chain->SetFocusEdit(0, 4);
    chain->Backspace();
    EXPECT_EQ(texts(*chain), Q({"nnnnnn nnn"}));
    // The Backspace before removed the first blank and left the caret at 3. That made just enough
    // room for a blank to be accepted in the same place.
    EXPECT_TRUE(chain->InsertWord(u' ', 1, &props, true, 1));
    EXPECT_EQ(texts(*chain), Q({"nnn nnn nnn"}));
}

}  // namespace
