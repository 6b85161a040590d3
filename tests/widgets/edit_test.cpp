// The edit widget on its real engine: typing and keys, the filler's vetting, the clipboard, the
// context menu, rich text, alignment, comb fields, the scroll bar and the appearance stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "pdfcore/font.h"
#include "program_font_map.h"
#include "widget_fixture.h"
#include "widgets/caret.h"
#include "widgets/edit.h"
#include "widgets/scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <set>

using qx::widgets::test::MatrixProvider;
using qx::widgets::test::ProgramMap;
using qx::widgets::test::RecordingHandler;

namespace {

// Key states, the clipboard and the pop-up menu of a platform handler.
class EditHandler : public RecordingHandler {
public:
    // Modifier and toggle states come from plain fields a test sets before sending a key. The
    // shift state used by the tests is inherited from RecordingHandler, so it is not among the
    // fields below.
    BOOL IsCtrlKeyDown() override { return ctrl; }
    BOOL IsAltKeyDown() override { return 0; }
    BOOL IsInsertKeyToggled() override { return insert; }
    // Reading and writing share one string, so a test can preload it for a paste or inspect it
    // after a copy or cut, and the desktop clipboard is never touched.
    QString GetClipboardText(PDE_HWND) override { return clipboard; }
    BOOL SetClipboardText(PDE_HWND, const QString& text) override
    {
        clipboard = text;
        return 1;
    }
    // The handle is the handler's own address: it is non-null, and no method here dereferences it.
    // Opening a menu does not empty the recorded lists, so a test that opens several must clear
    // them itself.
    PDE_HMENU CreatePopupMenu() override { return reinterpret_cast<PDE_HMENU>(this); }
    BOOL AppendMenuItem(PDE_HMENU, int command, const QString&) override
    {
        items.push_back(command);
        return 1;
    }
    BOOL EnableMenuItem(PDE_HMENU, int command, BOOL enable) override
    {
        // Only disabling leaves a trace. Enabling a command later does not take it out of the set,
        // so results from an earlier menu stay until a test clears them.
        if (!enable)
            disabled.insert(command);
        return 1;
    }
    // Returns at once with the preset command, standing in for the user's pick. A test has to set
    // the choice before it triggers the menu.
    int TrackPopupMenu(PDE_HMENU, int, int, PDE_HWND) override { return choice; }
    BOOL DestroyMenu(PDE_HMENU) override { return 1; }

    bool ctrl = false;
    bool insert = false;
    QString clipboard;
    std::vector<int> items;
    std::set<int> disabled;
    int choice = 0;
};

// Records the ranges it is asked about; upper-cases typed changes.
class UpperFiller : public IPWL_Filler_Notify {
public:
    void QueryWherePopup(void*, float, float, std::int32_t&, float&) override {}
    // The key code and range are stored before the decision, so a refused key is recorded too. The
    // change is a reference: upper-casing it here alters what the edit goes on to insert, and
    // setting accept to false stops the key.
    void OnBeforeKeyStroke(bool, void*, std::int32_t keyCode, QString& change, QString&,
        std::int32_t start, std::int32_t end, bool, bool& accept, bool&) override
    {
        asked.push_back({keyCode, start, end});
        change = change.toUpper();
        accept = !refuse;
    }
    void OnAfterKeyStroke(bool, void*, bool&) override { ++after; }
    void OnPopupPreOpen(void*, bool&) override {}
    void OnPopupPostOpen(void*, bool&) override {}

    // The key code with the start and end of the text it would replace, as the edit passed them
    // in.
    struct Ask {
        std::int32_t key, start, end;
    };
    // One entry per call in call order, so a test can index the keys it sent.
    std::vector<Ask> asked;
    int after = 0;
    bool refuse = false;
};

// Treats "helo" as the sole misspelling. It offers six suggestions, one more than the menu has
// room for, which lets a test check the cut-off.
class Speller : public IPWL_SpellCheck {
public:
    // Nonzero means the word is spelled correctly.
    int CheckWord(const QByteArray& word) override { return word != "helo"; }
    void SuggestWords(const QByteArray&, std::vector<QByteArray>& out) override
    {
        out = {"hello", "halo", "help", "hero", "held", "hell"};
    }
};

// Google Test builds a new fixture for each test, so handler flags and the clipboard start clean.
// The handler, provider, speller and font map are declared before the edit and are therefore
// destroyed after it, which matters because the edit is given pointers to them.
class EditTest : public ::testing::Test {
protected:
    // Replaces the current edit with a new one, so a pointer from an earlier call dangles after
    // the next. The font map is set and the engine initialised before the text goes in, so that
    // the text is laid out with the test fonts. The default rectangle is 200 by 40 with a border,
    // and several expected numbers below derive from that size.
    CPWL_Edit* make(
        std::uint32_t flags, const QString& text = {}, const PWL_FloatRect& rect = {0, 0, 200, 40})
    {
        PWL_CREATEPARAM cp;
        cp.rcRectWnd = rect;
        cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | flags;
        cp.pSystemHandler = &handler;
        cp.pProvider = withProvider ? &provider : nullptr;
        cp.hAttachedWnd = host;
        cp.pSpellCheck = &speller;
        cp.fFontSize = 10;
        cp.sBorderColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        if (edit)
            edit->Destroy();  // its caret's timer goes with it
        edit = std::make_unique<CPWL_Edit>();
        edit->Create(cp);
        edit->GetEdit()->SetFontMap(&map, 0);
        edit->GetEdit()->Initialize();
        edit->SetText(text);
        return edit.get();
    }
    // The null check covers a test that makes no edit or has already released it. Destroying here
    // happens while the handler and the font map still exist.
    void TearDown() override
    {
        if (edit)
            edit->Destroy();
    }
    // Sends one UTF-16 unit at a time through the same entry as a real key press, so the filler,
    // the undo history and overwrite mode all take part. This differs from SetText, which puts in
    // the whole string at once. A carriage return in the string arrives as code 13, the Return
    // key.
    void type(const QString& s)
    {
        for (QChar c : s)
            edit->OnChar(c.unicode());
    }
    // Control characters carry the letter's place in the alphabet: 26 is Ctrl+Z and 25 is Ctrl+Y.
    // The modifiers are held for this one call and then released, so later typing is not taken for
    // a shortcut. The result of OnChar is kept in answer for the test to check.
    void ctrlChar(std::uint32_t ch, bool shift = false)
    {
        handler.ctrl = true;
        handler.shift = shift;
        answer = edit->OnChar(ch);
        handler.ctrl = false;
        handler.shift = false;
    }

    EditHandler handler;
    MatrixProvider provider;
    bool withProvider = false;
    QWidget* host = nullptr;  // the device window the edit asks to repaint
    Speller speller;
    ProgramMap map;
    std::unique_ptr<CPWL_Edit> edit;
    bool answer = false;
};

TEST_F(EditTest, ReadOnlyHasNoCaretSwallowsTypingAndStillSelects)
{
    make(PWL_STYLE_READONLY, QStringLiteral("abc"));
    EXPECT_EQ(edit->GetCaretWindow(), nullptr);
    // The key is reported as handled although the text stays as it was, so the caller does not
    // pass it on.
    EXPECT_TRUE(edit->OnChar('x'));
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc"));
    edit->SetCaret(0);
    handler.shift = true;
    edit->OnKeyDown(PWL_VK_RIGHT);
    std::int32_t start = 0;
    std::int32_t end = 0;
    edit->GetSel(start, end);
    // The absolute value accepts the two ends in either order; what counts is that one character
    // is selected.
    EXPECT_EQ(std::abs(end - start), 1);
    // The counterpart: an edit without the read-only flag does own a caret window, so the null
    // above comes from the flag.
    EXPECT_FALSE(make(0)->GetCaretWindow() == nullptr);
}

TEST_F(EditTest, TypingReplacesTheSelectionOnly)
{
    struct Case {
        bool insertKey;
        std::uint32_t ch;
        const char* expected;
    } cases[] = {
        {false, 8, "ad"},     // Backspace deletes the selection only
        {false, 'X', "aXd"},  // a character replaces it
        {true, 'X', "aXd"},   // overwrite mode too, without eating the next character
        {false, 9, "a\td"},   // Tab is text
    };
    // Each case rebuilds the edit, since the key before it changed the text. Selecting 1 to 3 of
    // "abcd" covers "bc", so Backspace leaves "ad" rather than also taking the "a" in front of the
    // selection.
    for (const Case& c : cases) {
        make(0, QStringLiteral("abcd"));
        edit->SetSel(1, 3);
        handler.insert = c.insertKey;
        edit->OnChar(c.ch);
        EXPECT_EQ(edit->GetText(), QString::fromUtf8(c.expected)) << c.ch << " " << c.insertKey;
    }
    // With the caret at 1 and nothing selected, overwrite mode replaces "b", giving "aXcd".
    handler.insert = true;
    make(0, QStringLiteral("abcd"));
    edit->SetCaret(1);
    type(QStringLiteral("X"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("aXcd"));  // overwrite without a selection
}

TEST_F(EditTest, CtrlShiftZRedoesAndCtrlYIsNotHandled)
{
    // Undo steps back one typed character at a time: "ab" becomes "a", and the redo brings the "b"
    // back. Ctrl+Y must return false and leave the text alone, so that the key remains available
    // to whoever called.
    make(PES_UNDO);
    type(QStringLiteral("ab"));
    ctrlChar(26);
    EXPECT_TRUE(answer);
    EXPECT_EQ(edit->GetText(), QStringLiteral("a"));
    ctrlChar(26, true);
    EXPECT_EQ(edit->GetText(), QStringLiteral("ab"));
    ctrlChar(25);
    EXPECT_FALSE(answer);
    EXPECT_EQ(edit->GetText(), QStringLiteral("ab"));
}

TEST_F(EditTest, TheFillerSeesTheRangeOfEachKeyAndItsRewrittenChangeIsTyped)
{
    UpperFiller filler;
    make(0, QStringLiteral("abcd"));
    edit->SetFillerNotify(&filler);
    // Backspace at caret 2 is announced as the range 1 to 2, the "b" about to go, and not as an
    // empty range at the caret.
    edit->SetCaret(2);
    edit->OnChar(8);
    ASSERT_EQ(filler.asked.size(), 1u);
    EXPECT_EQ(filler.asked[0].key, 8);
    EXPECT_EQ(filler.asked[0].start, 1);
    EXPECT_EQ(filler.asked[0].end, 2);
    EXPECT_EQ(edit->GetText(), QStringLiteral("acd"));
    edit->SetCaret(1);
    // Delete looks forward: at caret 1 of "acd" the range is again 1 to 2, which now holds "c". It
    // comes in as a key-down and not as a character, yet it is vetted by the same filler, with
    // code 46.
    edit->OnKeyDown(PWL_VK_DELETE);
    ASSERT_EQ(filler.asked.size(), 2u);
    EXPECT_EQ(filler.asked[1].key, 46);
    EXPECT_EQ(filler.asked[1].start, 1);
    EXPECT_EQ(filler.asked[1].end, 2);
    EXPECT_EQ(edit->GetText(), QStringLiteral("ad"));
    type(QStringLiteral("xy"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("aXYd"));
    // Backspace, Delete, "x" and "y" make four accepted keys, each followed by one
    // after-notification.
    EXPECT_EQ(filler.after, 4);
    handler.clipboard = QStringLiteral("pq");
    // Pasted text passes through the filler as typed text does: "pq" arrives as "PQ", placed at
    // the caret after "XY".
    edit->PasteText();
    EXPECT_EQ(edit->GetText(), QStringLiteral("aXYPQd"));
    // From here the filler clears accept, so the "z" is dropped and the text keeps its last value.
    filler.refuse = true;
    type(QStringLiteral("z"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("aXYPQd"));
}

TEST_F(EditTest, CopyPlainsNoBreakSpacesAndCutKeepsThem)
{
    // 0xA0 is the no-break space. Copying turns it into an ordinary space, while cutting puts the
    // original character on the clipboard, so the two results differ for the same selection.
    const QString text = QStringLiteral("a") + QChar(0xA0) + QStringLiteral("b");
    make(0, text);
    edit->SelectAll();
    edit->CopyText();
    EXPECT_EQ(handler.clipboard, QStringLiteral("a b"));
    edit->CutText();
    EXPECT_EQ(handler.clipboard, text);
    EXPECT_EQ(edit->GetText(), QString());
    make(PES_PASSWORD, QStringLiteral("secret"));
    // The clipboard still holds the text cut above. Without this clearing, the check that a
    // password field copies nothing would fail on that leftover.
    handler.clipboard.clear();
    edit->SelectAll();
    edit->CopyText();
    EXPECT_TRUE(handler.clipboard.isEmpty());
}

TEST_F(EditTest, TheMenuDisablesWhatCannotBeDoneAndActsOnTheChoice)
{
    // The sets are compared as a whole, so a command missing from a row must stay enabled: Delete
    // for the selected password, Select All for "abc" with no selection. Paste is in all three
    // rows because the clipboard is emptied before each menu.
    struct Case {
        std::uint32_t flags;
        const char* text;
        bool select;
        std::set<int> disabled;
    } cases[] = {
        // All of it selected already: Select All would do nothing.
        {PES_PASSWORD, "secret", true,
            {PWL_COMMAND_CUT, PWL_COMMAND_COPY, PWL_COMMAND_PASTE, PWL_COMMAND_SELECTALL}},
        {0, "abc", false,
            {PWL_COMMAND_CUT, PWL_COMMAND_COPY, PWL_COMMAND_PASTE, PWL_COMMAND_DELETE}},
        {0, "", false,
            {PWL_COMMAND_CUT, PWL_COMMAND_COPY, PWL_COMMAND_PASTE, PWL_COMMAND_DELETE,
                PWL_COMMAND_SELECTALL}},
    };
    for (const Case& c : cases) {
        make(c.flags, QString::fromUtf8(c.text));
        if (c.select)
            edit->SelectAll();
        handler.disabled.clear();
        handler.clipboard.clear();
        EXPECT_TRUE(edit->OnRButtonUp({10, 20}));
        EXPECT_EQ(handler.disabled, c.disabled) << c.flags;
    }
}

TEST_F(EditTest, ASuggestionReplacesTheMisspelledWord)
{
    // Picks count from zero. Pick 2 is the third suggestion, "help", and replaces the word; pick 5
    // is the sixth, past the five the menu offers, so "helo" must survive it.
    for (int pick : {2, 5}) {
        make(PES_SPELLCHECK, QStringLiteral("helo"));
        handler.items.clear();
        handler.choice = PWL_COMMAND_SUGGEST + pick;
        edit->OnRButtonUp({5, 20});
        EXPECT_EQ(handler.items.front(), PWL_COMMAND_SUGGEST);
        // Only the five the menu can act on are offered.
        EXPECT_EQ(std::count_if(handler.items.begin(), handler.items.end(),
                      [](int id) { return id >= PWL_COMMAND_SUGGEST + 5 && id < 32800; }),
            0);
        EXPECT_EQ(edit->GetText(), pick == 2 ? QStringLiteral("help") : QStringLiteral("helo"));
    }
}

TEST_F(EditTest, RichTextSetsTheTextOfEveryParagraph)
{
    make(PES_RICH | PES_MULTILINE);
    edit->SetText(QStringLiteral("<body><p>a</p><p>b</p></body>"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("a\r\nb"));  // sections read back with CR LF
    // Inline spans inside a paragraph are joined without a break; a line break comes from a
    // paragraph boundary alone.
    edit->SetText(QStringLiteral("<body><p>a<span>b</span>c</p></body>"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc"));
    // Markup that is never closed is not parsed as rich text: the string is kept literally, tag
    // included.
    edit->SetText(QStringLiteral("<p>a"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("<p>a"));
}

TEST_F(EditTest, AlignmentBitsHoldAgainstTheDirection)
{
    // The engine's alignment is 0 for left, 1 for middle and 2 for right. Right-to-left text moves
    // the default from 0 to 2, but an explicit PES_LEFT wins and gives 0, so "left" has to be a
    // bit of its own and not merely the absence of the others.
    struct Case {
        std::uint32_t flags;
        int alignment;
    } cases[] = {
        {0, 0},
        {PES_RIGHT, 2},
        {PES_MIDDLE, 1},
        {PWL_STYLE_RTL, 2},
        {PES_RIGHT | PWL_STYLE_RTL, 2},
        {PES_LEFT | PWL_STYLE_RTL, 0},
    };
    for (const Case& c : cases) {
        make(c.flags, QStringLiteral("ab"));
        EXPECT_EQ(edit->GetEdit()->GetVariableText()->GetAlignment(), c.alignment) << c.flags;
    }
}

TEST_F(EditTest, TheStreamClipsTheTextAndCombCellsGetDividers)
{
    make(0, QStringLiteral("ab"));
    QByteArray stream;
    edit->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.contains("q\n/Tx BMC\n")) << stream.constData();
    // The clip is the 200 by 40 window less a border of 1 on each side: origin 1 1, width 198,
    // height 38.
    EXPECT_TRUE(stream.contains("1 1 198 38 re W n\n")) << stream.constData();
    EXPECT_TRUE(stream.endsWith("EMC\nQ\n")) << stream.constData();
    // An empty field writes no marked text block at all, rather than an empty one.
    make(0);
    stream.clear();
    edit->GetAppearanceStream(stream);
    EXPECT_FALSE(stream.contains("/Tx BMC"));

    // Dividers stand between cells, so four cells give three strokes and a single cell gives none.
    // The line style is written only when there is a divider to draw.
    for (int cells : {4, 1}) {
        make(PES_CHARARRAY, QStringLiteral("ab"));
        edit->SetCharArray(cells);
        stream.clear();
        edit->GetAppearanceStream(stream);
        EXPECT_EQ(stream.count(" l S\n"), cells - 1) << cells;
        EXPECT_EQ(stream.contains(" 2 J 0 j\n"), cells > 1) << cells;
    }
    make(PES_CHARARRAY, QStringLiteral("ab"));
    edit->SetCharArray(4);
    stream.clear();
    edit->GetAppearanceStream(stream);
    // The 198 units inside the border split into four cells of 49.5, so the first divider stands
    // at 1 + 49.5 = 50.5 and runs from 1 to 39, the inner height.
    EXPECT_TRUE(stream.contains("50.5 1 m\n50.5 39 l S\n")) << stream.constData();
}

TEST_F(EditTest, HidingTheBarRestoresTheRectangleItWidened)
{
    make(PWL_STYLE_VSCROLL | PES_MULTILINE);
    ASSERT_NE(edit->GetVScrollBar(), nullptr);
    const PWL_FloatRect before = edit->GetWindowRect();
    // Eight lines do not fit a height of 40, so the bar appears. The window grows by the bar's 12
    // units, and the client area still ends 1 inside the old edge: 212 - 12 - 1 = 199. The text
    // thus keeps its width whether or not the bar is there.
    edit->SetText(QStringLiteral("1\r2\r3\r4\r5\r6\r7\r8"));
    EXPECT_TRUE(edit->GetVScrollBar()->IsVisible());
    EXPECT_EQ(edit->GetWindowRect().x1, before.x1 + 12);
    EXPECT_EQ(edit->GetClientRect().x1, before.x1 - 1);
    // Removing the overflow must undo the widening exactly. A rectangle that kept the 12 units
    // would grow again with each showing of the bar.
    edit->SetText(QString());
    EXPECT_FALSE(edit->GetVScrollBar()->IsVisible());
    EXPECT_EQ(edit->GetWindowRect(), before);
}

}  // namespace

namespace {

TEST_F(EditTest, TheCaretOfARightAlignedEditStandsOneUnitLeft)
{
    // The cast gives both list elements one type, which the braced list needs for its element type
    // to be deduced.
    for (std::uint32_t align : {std::uint32_t(0), PES_RIGHT}) {
        make(align, QStringLiteral("ab"));
        edit->SetFocus();
        edit->SetCaret(2);
        edit->SetEditCaret(true);
        PWL_FloatPoint head;
        PWL_FloatPoint foot;
        edit->GetCaretInfo(head, foot);
        ASSERT_NE(edit->GetCaretWindow(), nullptr);
        EXPECT_TRUE(edit->GetCaretWindow()->IsVisible()) << align;
        // The engine's foot point is the reference: the caret window starts at its x for left
        // alignment and 1 unit before it for right alignment.
        EXPECT_FLOAT_EQ(edit->GetCaretWindow()->GetCaretRect().x0, foot.x - (align ? 1 : 0))
            << align;
    }
}

// Keeps the scroll-bar decisions of the engine's scroll ranges.
class BarDecisions : public CPWL_Edit {
public:
    // Does not call the base method, so no bar is shown and the window keeps its size; the
    // decision is merely stored.
    void ShowVScrollBar(bool show) override { shown.push_back(show); }
    std::vector<bool> shown;
};

// The edit with its focus handlers open to the test.
class FocusEdit : public CPWL_Edit {
public:
    using CPWL_Edit::OnKillFocus;
    using CPWL_Edit::OnSetFocus;
};

// Counts the widths the layout asks for.
class WidthCountingMap : public ProgramMap {
public:
    // Forwards to the real widths, so the layout is the same as with ProgramMap. A high count
    // therefore means the text was measured again.
    int GetCharWidth(int index, int code, int level) override
    {
        ++widths;
        return ProgramMap::GetCharWidth(index, code, level);
    }
    int widths = 0;
};

// Leaving a field hides its bar and gives the text the bar's room back, at the width it had:
// the text is not laid out again, and the field draws as one never focused. A field whose
// bar is hidden already leaves alike.
TEST_F(EditTest, LeavingAFieldKeepsItsLayoutAndDrawsAsAFieldNeverFocused)
{
    QString longText;
    while (longText.size() < 6000)
        longText += QStringLiteral("the quick brown fox jumps ");
    const struct {
        const char* name;
        QString text;
        bool bar;
    } rows[] = {
        {"overflowing", longText, true},
        {"short", QStringLiteral("a few words"), false},
    };
    // Turns the upward y axis of the field into the downward one of the device: y becomes 80 - y,
    // with 80 the field's height.
    const PWL_Matrix flip {1, 0, 0, -1, 0, 80};
    for (const auto& row : rows) {
        WidthCountingMap counting;
        // Both fields are built by this one function, so a difference between their drawings can
        // come only from gaining and losing the focus.
        auto field = [&](FocusEdit& e) {
            PWL_CREATEPARAM cp;
            cp.rcRectWnd = {0, 0, 200, 80};
            cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PES_MULTILINE | PES_AUTORETURN |
                PES_AUTOSCROLL | PWL_STYLE_VSCROLL;
            cp.pSystemHandler = &handler;
            cp.fFontSize = 10;
            cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
            e.Create(cp);
            e.GetEdit()->SetFontMap(&counting, 0);
            e.GetEdit()->Initialize();
            e.SetText(row.text);
        };
        // Reduces a drawing to the points of its calls, in order. The comparison is of positions
        // and shapes, not of colours.
        auto drawn = [&](FocusEdit& e) {
            RecordingDevice device;
            e.DrawAppearance(&device, &flip);
            std::vector<std::vector<qx::platform::PathPoint>> out;
            for (const RecordingDevice::Call& c : device.calls)
                out.push_back(c.points);
            return out;
        };
        FocusEdit fresh;
        field(fresh);
        const auto expected = drawn(fresh);
        // The QRectF serves as a container for four numbers to compare: its last two values are
        // the far corner, not a width and height.
        const QRectF freshWindow(fresh.GetWindowRect().x0, fresh.GetWindowRect().y0,
            fresh.GetWindowRect().x1, fresh.GetWindowRect().y1);
        fresh.Destroy();

        FocusEdit left;
        field(left);
        left.OnSetFocus();
        left.SetCaret(0);
        EXPECT_EQ(left.GetVScrollBar()->IsVisible(), row.bar) << row.name;
        // Taken after the focus has arrived, so the measuring done while building and focusing the
        // field is left out. Laying out the 6006 characters again would go far beyond the 200
        // lookups allowed.
        const int before = counting.widths;
        left.OnKillFocus();
        EXPECT_LT(counting.widths - before, 200) << row.name;  // the text has thousands of letters
        EXPECT_EQ(drawn(left), expected) << row.name;
        EXPECT_EQ(QRectF(left.GetWindowRect().x0, left.GetWindowRect().y0, left.GetWindowRect().x1,
                      left.GetWindowRect().y1),
            freshWindow)
            << row.name;
        EXPECT_EQ(left.GetText(), row.text) << row.name;
        left.Destroy();
    }
}

TEST_F(EditTest, TheBarShowsOnlyForContentTallerThanThePlateByTheTolerance)
{
    BarDecisions decisions;
    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 200, 40};
    cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_VSCROLL | PES_MULTILINE;
    decisions.Create(cp);
    const struct {
        float excess;
        bool shown;
    } cases[] = {{0.0001f, true}, {0.00005f, false}, {5, true}, {0, false}, {-3, false}};
    // The scroll callback is called directly with a plate from 0 to 1 and content from 0 to 1 +
    // excess. The smallest excess that shows the bar is 0.0001, while 0.00005 counts as fitting,
    // which keeps rounding noise in the layout from making a bar appear. Comparing with a
    // one-element vector also demands exactly one decision per call.
    for (const auto& c : cases) {
        // Drops anything recorded by Create or by the previous case.
        decisions.shown.clear();
        decisions.OnSetScrollInfoY(0, 1, 0, 1 + c.excess, 1, 1);
        EXPECT_EQ(decisions.shown, std::vector<bool> {c.shown}) << c.excess;
    }
    decisions.Destroy();
}

TEST_F(EditTest, ATripleClickSelectsTheParagraphAndAFourthClickStartsAnew)
{
    // The interval is a setting of the whole application, so the old value is kept to be put back
    // at the end for the tests that follow.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(3600000);  // every click here comes quickly
    // The carriage return makes two paragraphs, so selecting a paragraph can be told apart from
    // selecting all the text.
    make(PES_MULTILINE, QStringLiteral("ab cd\ref"), {0, 0, 200, 60});
    IFX_Edit_Iterator* it = edit->GetEdit()->GetIterator();
    // Index 4 of "ab cd" is the "d" (a, b, space, c, d). Clicking at the middle of its width lands
    // inside the word "cd", away from any boundary between characters.
    it->SetAt({0, 0, 4});
    CFVT_WordData word;
    ASSERT_TRUE(it->GetWord(word));
    const PWL_FloatPoint at {word.ptWord.x + word.fWidth / 2, word.ptWord.y + 2};
    // Mimics the order in which Qt delivers a double click: press, release, double-click event,
    // release. The double-click event takes the place of the second press.
    auto click = [&](bool twice) {
        if (twice)
            edit->OnLButtonDblClk(at);
        else
            edit->OnLButtonDown(at);
        edit->OnLButtonUp(at);
    };
    click(false);
    click(true);
    EXPECT_EQ(edit->GetEdit()->GetSelText(), QStringLiteral("cd"));
    // An ordinary press that follows the double click quickly enough counts as the third click and
    // widens the selection from "cd" to its paragraph, leaving "ef" out.
    click(false);
    EXPECT_EQ(edit->GetEdit()->GetSelText(), QStringLiteral("ab cd"));
    click(false);
    EXPECT_FALSE(edit->GetEdit()->IsSelected());
    QApplication::setDoubleClickInterval(interval);
}

TEST_F(EditTest, TheStreamFillsTheSelectionAndWritesItsTextWhite)
{
    make(0, QStringLiteral("abc"));
    edit->SetSel(1, 2);
    QByteArray stream;
    edit->GetAppearanceStream(stream);
    // The fill colour is searched for first and the rectangle after it, which proves that the
    // rectangle is painted in that colour and not by an earlier operator.
    const qsizetype fill = stream.indexOf("0 0.2 0.443137 rg\n");
    ASSERT_GE(fill, 0) << stream.constData();
    EXPECT_GT(stream.indexOf(" re\nf\n", fill), fill) << stream.constData();
    EXPECT_EQ(stream.count("BT\n"), 3) << stream.constData();  // before, in and after
    // Of the three text objects for "a", "b" and "c", just the selected "b" opens with white.
    EXPECT_EQ(stream.count("BT\n1 g\n"), 1) << stream.constData();
    EXPECT_EQ(stream.count(" Tj\n"), 3) << stream.constData();
    EXPECT_TRUE(stream.endsWith("EMC\nQ\n"));

    // A selection from the start: no text before it.
    edit->SetSel(0, 3);
    stream.clear();
    edit->GetAppearanceStream(stream);
    // With all three characters selected there is nothing before or after the selection, so a
    // single text object remains, and it is the white one.
    EXPECT_EQ(stream.count("BT\n"), 1) << stream.constData();
    EXPECT_EQ(stream.count("BT\n1 g\n"), 1) << stream.constData();
}

TEST_F(EditTest, TheWindowDrawsItsTextPlainOrRich)
{
    for (std::uint32_t flags : {std::uint32_t(0), PES_RICH}) {
        for (const QString& text : {QString(), QStringLiteral("HHHH")}) {
            make(flags);
            type(text);  // rich words take the caret's properties
            QImage image(200, 40, QImage::Format_ARGB32);
            image.fill(Qt::white);
            {
                // The inner block ends the painter before the pixels are read, so painting on the
                // image is finished by then.
                QPainter painter(&image);
                qx::platform::RenderDevice device(&painter);
                const PWL_Matrix flip {1, 0, 0, -1, 0, 40};
                edit->DrawAppearance(&device, &flip);
            }
            int dark = 0;
            // Starts 3 pixels in from each edge to leave out the black border, which would
            // otherwise count as dark in the empty field.
            for (int y = 3; y < 37; ++y)
                for (int x = 3; x < 197; ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            if (text.isEmpty())
                EXPECT_EQ(dark, 0) << flags;
            else
                EXPECT_GT(dark, 20) << flags << " the text is not drawn";
        }
    }
}

}  // namespace

namespace {

// Counts the paths it draws on its painter.
class CountingDevice : public qx::platform::RenderDevice {
public:
    using RenderDevice::RenderDevice;
    // Counts and then draws for real, so one pass yields both the pixels and a measure of the work
    // spent on them.
    bool drawPath(const qx::platform::PathData& path, const QTransform* matrix,
        const qx::platform::GraphState* state, std::uint32_t fill, std::uint32_t stroke,
        qx::platform::FillRule rule) override
    {
        ++paths;
        return RenderDevice::drawPath(path, matrix, state, fill, stroke, rule);
    }
    int paths = 0;
};

}  // namespace

// An overflowing edit's text runs far below its window; a paint clipped to a band draws the
// pixels of the full paint inside the band, and fewer paths than the full paint.
TEST_F(EditTest, AnOverflowingEditDrawsWhatTheClipShowsAsTheFullDrawDoes)
{
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("Line %1 HHHH gjpq").arg(i);
    const QString text = lines.join(QChar(u'\r'));
    const PWL_Matrix flip {1, 0, 0, -1, 0, 40};
    for (std::uint32_t flags : {std::uint32_t(0), PES_RICH}) {
        make(PES_MULTILINE | PES_TEXTOVERFLOW | flags);
        type(text);
        // A null rectangle means no clip, which gives the reference image. The image is 1600 high
        // against a window of 40, to catch the text that runs on below it.
        auto draw = [&](const QRect& clip, int* paths) {
            QImage image(200, 1600, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            if (!clip.isNull())
                painter.setClipRect(clip);
            CountingDevice device(&painter);
            edit->DrawAppearance(&device, &flip);
            *paths = device.paths;
            return image;
        };
        int fullPaths = 0;
        const QImage full = draw({}, &fullPaths);
        // The first band is the window itself and the others lie wholly below it, among them one
        // just 7 pixels high that can cut through a line of text.
        for (const QRect& band : {QRect(0, 0, 200, 40), QRect(0, 517, 200, 63),
                 QRect(30, 1100, 90, 7), QRect(0, 1300, 200, 300)}) {
            int paths = 0;
            const QImage part = draw(band, &paths);
            int dark = 0, differ = 0;
            // QRect's bottom and right are the last pixels inside it (0 + 40 - 1 = 39 for the
            // first band), hence the inclusive loops.
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x) {
                    dark += qGray(part.pixel(x, y)) < 128;
                    differ += part.pixel(x, y) != full.pixel(x, y);
                }
            EXPECT_EQ(differ, 0) << flags << " band at " << band.top();
            // Guards the comparison above: two blank bands would also be equal.
            EXPECT_GT(dark, 0) << flags << " band at " << band.top();
            EXPECT_LT(paths * 2, fullPaths) << flags << " band at " << band.top();
        }
    }
}

// A paragraph far longer than the plate is drawn as one of half its length: only the lines in
// the plate are laid out on the device, and of a single line only the words the plate shows.
// The stream of a wrapped paragraph holds only its lines in the plate, spelling marks included.
TEST_F(EditTest, ALongParagraphDrawsAndStreamsOnlyWhatThePlateShows)
{
    // The text holds "helo", the word Speller rejects, so the spell-checked variant has marks to
    // draw.
    QString text;
    while (text.size() < 4000)
        text += QStringLiteral("the helo quick brown fox jumps ");
    const PWL_Matrix flip {1, 0, 0, -1, 0, 60};
    const std::uint32_t wrapped = PES_MULTILINE | PES_AUTORETURN;
    // Two wrapped layouts, without and with spelling marks, then a single line, plain and rich.
    // The wrapped ones are limited by the lines in the plate, the single ones by the words in it.
    for (std::uint32_t flags : {wrapped, wrapped | PES_SPELLCHECK, std::uint32_t(0), PES_RICH}) {
        auto output = [&](const QString& value, int* points) {
            // Rich words take their size from the caret as they are typed.
            make(flags, flags & PES_RICH ? QString() : value, {0, 0, 200, 60});
            if (flags & PES_RICH)
                type(value);
            RecordingDevice device;
            edit->DrawAppearance(&device, &flip);
            *points = 0;
            for (const RecordingDevice::Call& c : device.calls)
                *points += int(c.points.size());
            QByteArray stream;
            edit->GetAppearanceStream(stream);
            return stream;
        };
        int shortPoints = 0, longPoints = 0;
        // Both texts begin alike and both overflow the plate, so what shows is the same. Equal
        // point counts mean that the hidden remainder costs nothing to draw.
        const QByteArray shortStream = output(text.left(2000), &shortPoints);
        const QByteArray longStream = output(text, &longPoints);
        EXPECT_GT(shortPoints, 0) << flags;
        EXPECT_EQ(longPoints, shortPoints) << flags;
        EXPECT_TRUE(shortStream.contains("BT\n")) << flags;
        // Streams are compared for the wrapped variants alone; for a single line the test asks no
        // more than that text is written.
        if (flags & PES_MULTILINE)
            EXPECT_EQ(longStream, shortStream) << flags;
        if (flags & PES_SPELLCHECK)
            EXPECT_TRUE(shortStream.contains("1 0 0 RG")) << shortStream.constData();
    }
}

// Edits in a paragraph far longer than the plate rewrap every line after them; only the parts
// in the plate are asked to be painted again, as many as in a paragraph of two plates, and the
// text and its undo are as in the short paragraph.
TEST_F(EditTest, AnEditInAParagraphFarLongerThanThePlateRepaintsOnlyThePlate)
{
    // A QWidget can be created only once a QApplication exists.
    qx::test::ensureApp();
    QWidget window;
    host = &window;
    QString longText;
    while (longText.size() < 30000)
        longText += QStringLiteral("the quick brown fox jumps over a lazy dog ");
    const PWL_FloatRect plate {0, 0, 200, 60};
    const std::uint32_t flags = PES_MULTILINE | PES_AUTORETURN | PES_AUTOSCROLL | PES_UNDO;
    enum Op { Type, Backspace, Delete, Return, Undo };
    const struct {
        const char* name;
        int at;  // the caret, from the start; at the end when negative
        Op op;
    } cases[] = {
        {"a letter at the start", 0, Type},
        {"a letter within", 200, Type},
        {"a letter at the end", -1, Type},
        {"Backspace within", 200, Backspace},
        {"Delete at the start", 0, Delete},
        {"Delete within", 201, Delete},
        {"Return within", 200, Return},
        {"a letter taken back", 0, Undo},
        {"a letter within taken back", 200, Undo},
    };
    for (const auto& c : cases) {
        auto run = [&](const QString& text, std::vector<PWL_DeviceRect>* asked) {
            make(flags, text, plate);
            edit->SetCaret(c.at < 0 ? int(text.size()) : c.at);
            // Cleared after the edit is built and the caret placed, so what is recorded belongs to
            // the operation under test.
            handler.invalidated.clear();
            switch (c.op) {
            case Type:
                type(QStringLiteral("x"));
                break;
            case Backspace:
                edit->OnChar(8);
                break;
            case Delete:
                edit->OnKeyDown(PWL_VK_DELETE);
                break;
            case Return:
                edit->OnChar(13);
                break;
            case Undo:
                // The letter and its undo are both recorded, so the limits below hold for the two
                // repaints together.
                type(QStringLiteral("x"));
                ctrlChar(26);
                break;
            }
            *asked = handler.invalidated;
            return edit->GetText();
        };
        // The short paragraph ends as many characters after the caret as it has before it.
        const int at = c.at < 0 ? 600 : c.at;
        // For a caret at 200 the short text is the first 800 characters; for one at the end it is
        // the last 600. Either way the surroundings of the caret match those in the long text.
        const QString shortText = c.at < 0 ? longText.right(at) : longText.left(at + 600);
        std::vector<PWL_DeviceRect> shortAsked, longAsked;
        const QString shortAfter = run(shortText, &shortAsked);
        const QString longAfter = run(longText, &longAsked);
        // The long result must equal the short one plus the part left out, in front for an edit at
        // the end and behind otherwise. With the caret at 200 that part starts at character 800.
        if (c.at < 0)
            EXPECT_EQ(longAfter, longText.left(longText.size() - at) + shortAfter) << c.name;
        else
            EXPECT_EQ(longAfter, shortAfter + longText.mid(at + 600)) << c.name;
        if (c.op == Undo)
            EXPECT_EQ(longAfter, longText) << c.name;
        // Without this, an edit that asked for no repaint would pass the checks on the rectangles.
        EXPECT_FALSE(longAsked.empty()) << c.name;
        // Each rectangle has to overlap the 200 by 60 plate widened by a margin of 3; one for a
        // line scrolled out of view further than that fails.
        for (const PWL_DeviceRect& r : longAsked)
            EXPECT_TRUE(r.x0 < 203 && r.x1 > -3 && r.y0 < 63 && r.y1 > -3)
                << c.name << ": " << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
        EXPECT_LE(longAsked.size(), shortAsked.size()) << c.name;
    }
    // The window is a local and goes away before TearDown runs, so the edit attached to it is
    // released here first. The null pointer makes TearDown skip it.
    edit->Destroy();
    edit.reset();
    host = nullptr;
}
