// The combo box: its parts' creation parameters and layout, opening above or below as the
// filler answers, closing back to its rectangle, keys and characters with and without custom
// text, the button's triangle; and the label.
#include <gtest/gtest.h>

#include "program_font_map.h"
#include "richtext/edit.h"
#include "richtext/variable_text.h"
#include "widget_fixture.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"

#include <QImage>
#include <QPainter>

#include <memory>

using qx::widgets::test::ProgramMap;
using qx::widgets::test::RecordingDevice;
using qx::widgets::test::WidgetEnv;

namespace {

// Answers the pop-up question with a side and a height and records what it was asked.
class PopupFiller : public IPWL_Filler_Notify {
public:
    // Stands in for the form filler when the combo box asks where its list may go. It writes down
    // the offered height range, then answers with the preset `side` and `answer` without fitting
    // the answer into that range, so a test can hand back 0 to refuse the pop-up.
    void QueryWherePopup(
        void*, float minHeight, float maxHeight, std::int32_t& where, float& height) override
    {
        asked.push_back({minHeight, maxHeight});
        where = side;
        height = answer;
    }
    // The exit answer is written from `exitKeys` at each call, so once set it holds for later keys
    // until the test clears it. The call is counted even when it exits.
    void OnBeforeKeyStroke(bool, void*, std::int32_t, QString&, QString&, std::int32_t,
        std::int32_t, bool, bool&, bool& exit) override
    {
        ++keystrokes;
        exit = exitKeys;
    }
    void OnAfterKeyStroke(bool, void*, bool&) override {}
    // Counts the question before answering it, so a refused opening shows in `preOpen` too.
    // `postOpen` tells whether the opening went through.
    void OnPopupPreOpen(void*, bool& exit) override
    {
        ++preOpen;
        exit = exitPreOpen;
    }
    void OnPopupPostOpen(void*, bool&) override { ++postOpen; }

    struct Ask {
        float min, max;
    };
    // Grows over the whole test, since one filler serves each box that `make` builds. The tests
    // therefore index it by the running number of the question, not by the box.
    std::vector<Ask> asked;
    // 1 puts the list above the box and 0 below it, with y growing upwards.
    std::int32_t side = 0;
    // The list height granted. 40 takes the box from 200..220 to 200..260 above or to 160..220
    // below; 0 keeps it closed.
    float answer = 40;
    int preOpen = 0;
    int postOpen = 0;
    int keystrokes = 0;
    bool exitPreOpen = false;
    bool exitKeys = false;
};

// 120 by 20 units. The border of 1 that `make` sets leaves 101..219 by 201..219 for the edit and
// the button, which the expected rectangles below build on.
const PWL_FloatRect kCombo {100, 200, 220, 220};
const QStringList kFruit {QStringLiteral("apple"), QStringLiteral("banana"),
    QStringLiteral("blueberry"), QStringLiteral("cherry")};

class ComboBoxTest : public ::testing::Test {
protected:
    // Builds a fresh box and keeps it in `combo`, so the returned pointer is good only until the
    // next call. The edit and the list get their font map before the items go in, because the item
    // heights and the text layout come from its fonts. The filler is attached last and keeps its
    // counters and answers from earlier boxes.
    CPWL_ComboBox* make(
        std::uint32_t flags, const QStringList& items = kFruit, const PWL_FloatRect& rect = kCombo)
    {
        // The old window is taken down explicitly before the assignment below deletes its object.
        if (combo)
            combo->Destroy();
        // The scroll bar style is passed for each box, and the parts test counts on it: the combo
        // box itself must come out without the style and without a scroll bar.
        PWL_CREATEPARAM cp =
            env.params(rect, PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PWL_STYLE_VSCROLL | flags);
        cp.fFontSize = 10;
        cp.dwBorderWidth = 1;
        cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        combo = std::make_unique<CPWL_ComboBox>();
        combo->Create(cp);
        combo->GetEdit()->GetEditEngine()->SetFontMap(&map, 0);
        combo->GetEdit()->GetEditEngine()->Initialize();
        combo->GetList()->GetList()->SetFontMap(&map, 0);
        for (const QString& item : items)
            combo->AddString(item);
        combo->SetFillerNotify(&filler);
        return combo.get();
    }
    // Runs before the members are destroyed, so the window is taken down while the environment,
    // font map and filler it refers to still exist.
    void TearDown() override
    {
        if (combo)
            combo->Destroy();
    }

    WidgetEnv env;
    ProgramMap map;
    PopupFiller filler;
    // Declared last and so destroyed first: the box holds plain pointers to `map` and `filler`
    // above.
    std::unique_ptr<CPWL_ComboBox> combo;
};

// Each case gives the box's extra flags and the exact flags its edit and list must have. The edit
// is read-only unless custom text is allowed. Right to left replaces 0x4 by 0x20008 in the edit
// and adds 0x20000 to the list. Automatic font size adds 0x800000 to the edit alone.
TEST_F(ComboBoxTest, ThePartsAreMadeWithTheirOwnStyles)
{
    struct Case {
        std::uint32_t flags;
        std::uint32_t edit;
        std::uint32_t list;
    } cases[] = {
        {0, 0xC4000A80 | 0x4 | PWL_STYLE_READONLY, 0xE8000008},
        {PCBS_ALLOWCUSTOMTEXT, 0xC4000A80 | 0x4, 0xE8000008},
        {PWL_STYLE_RTL, 0xC4000A80 | 0x20008 | PWL_STYLE_READONLY, 0xE8000008 | 0x20000},
        {PWL_STYLE_AUTOFONTSIZE | PCBS_ALLOWCUSTOMTEXT, 0xC4000A80 | 0x4 | 0x800000, 0xE8000008},
    };
    for (const Case& c : cases) {
        make(c.flags);
        EXPECT_FALSE(combo->HasFlag(PWL_STYLE_VSCROLL)) << c.flags;
        EXPECT_EQ(combo->GetVScrollBar(), nullptr);
        EXPECT_EQ(combo->GetEdit()->GetFlags(), c.edit) << std::hex << c.flags;
        EXPECT_EQ(combo->GetEdit()->GetBorderWidth(), 0);
        EXPECT_EQ(combo->GetButton()->GetFlags(), 0xE4000000u);
        EXPECT_EQ(combo->GetList()->GetFlags(), c.list) << std::hex << c.flags;
        EXPECT_EQ(combo->GetList()->GetBorderWidth(), 1);
        // The list does not size its font automatically: under that style it gets a fixed 12,
        // otherwise the 10 that `make` asked for.
        EXPECT_FLOAT_EQ(
            combo->GetList()->GetFontSize(), (c.flags & PWL_STYLE_AUTOFONTSIZE) ? 12.0f : 10.0f);
    }
    // From here on the checks read the box left over from the last case.
    const CPWL_WidgetColor bg = combo->GetButton()->GetBackgroundColor();
    EXPECT_EQ(bg.nColorType, COLORTYPE_RGB);
    for (float v : {bg.fColor1, bg.fColor2, bg.fColor3})
        EXPECT_FLOAT_EQ(v, 220.0f / 255.0f);
    EXPECT_EQ(combo->GetButton()->GetBorderStyle(), PBS_BEVELED);
    EXPECT_EQ(combo->GetButton()->GetBorderWidth(), 2);
    // Transparent combo colours give the list a black border on white.
    EXPECT_EQ(combo->GetList()->GetBorderColor(), CPWL_WidgetColor(COLORTYPE_GRAY, 0));
    EXPECT_EQ(combo->GetList()->GetBackgroundColor(), CPWL_WidgetColor(COLORTYPE_GRAY, 1));
}

// Inside the border the box spans x 101 to 219. The button takes 219 - 13 = 206 onwards, and the
// edit stops one unit short of it at 205. Right to left mirrors this: button 101 to 114, edit from
// 115.
TEST_F(ComboBoxTest, TheButtonIsThirteenWideOnTheRightOrInRightToLeftOnTheLeft)
{
    make(0);
    EXPECT_EQ(combo->GetButton()->GetWindowRect(), (PWL_FloatRect {206, 201, 219, 219}));
    EXPECT_EQ(combo->GetEdit()->GetWindowRect(), (PWL_FloatRect {101, 201, 205, 219}));
    EXPECT_FALSE(combo->GetList()->IsVisible());
    make(PWL_STYLE_RTL);
    EXPECT_EQ(combo->GetButton()->GetWindowRect(), (PWL_FloatRect {101, 201, 114, 219}));
    EXPECT_EQ(combo->GetEdit()->GetWindowRect(), (PWL_FloatRect {115, 201, 219, 219}));
}

// The filler gets a minimum and a maximum list height, each with 2 units for the list's border of
// 1 at top and bottom. Two items give a minimum of 0 and a maximum of two items; the four fruits
// give three items and four items.
TEST_F(ComboBoxTest, TheFillerIsAskedForAHeightBetweenThreeItemsAndAllOfThem)
{
    make(0, {QStringLiteral("a"), QStringLiteral("b")});
    combo->SetPopup(true);
    ASSERT_EQ(filler.asked.size(), 1u);
    const float item = combo->GetList()->GetFirstHeight();
    EXPECT_FLOAT_EQ(filler.asked[0].min, 0);
    EXPECT_FLOAT_EQ(filler.asked[0].max, 2 + 2 * item);
    make(0);
    combo->SetPopup(true);
    ASSERT_EQ(filler.asked.size(), 2u);
    EXPECT_FLOAT_EQ(filler.asked[1].min, 3 * item + 2);
    EXPECT_FLOAT_EQ(filler.asked[1].max, 4 * item + 2);
    // An empty list never opens; nor does a zero height or a pre-open exit.
    make(0, {});
    combo->SetPopup(true);
    EXPECT_FALSE(combo->IsPopup());
    // Still two questions: with no items the filler is not asked for a height at all.
    EXPECT_EQ(filler.asked.size(), 2u);
    make(0);
    filler.answer = 0;
    combo->SetPopup(true);
    EXPECT_FALSE(combo->IsPopup());
    // A usable height is restored first, so that the refusal before opening is the only thing left
    // to keep the list closed.
    filler.answer = 40;
    filler.exitPreOpen = true;
    combo->SetPopup(true);
    EXPECT_FALSE(combo->IsPopup());
}

TEST_F(ComboBoxTest, OpenedAboveOrBelowAndClosedTheBoxReturnsToItsRectangle)
{
    for (std::int32_t side : {1, 0}) {
        make(0);
        filler.side = side;
        // The filler outlives the box of the previous round, so its count is reset to make the
        // check for 1 hold in both rounds.
        filler.postOpen = 0;
        // The button press opens the list through the child message.
        combo->OnLButtonDown({212, 210});
        combo->OnLButtonUp({212, 210});
        ASSERT_TRUE(combo->IsPopup()) << side;
        EXPECT_EQ(filler.postOpen, 1);
        EXPECT_EQ(combo->GetPopupPos(), side);
        // The open box's rectangle covers the list as well, so it is 20 + 40 = 60 units high,
        // while the edit keeps its place on the page on either side.
        const PWL_FloatRect open = combo->GetWindowRect();
        const PWL_FloatRect list = combo->GetList()->GetWindowRect();
        EXPECT_TRUE(combo->GetList()->IsVisible());
        if (side == 1) {
            EXPECT_EQ(open, (PWL_FloatRect {100, 200, 220, 260}));
            EXPECT_EQ(combo->GetEdit()->GetWindowRect(), (PWL_FloatRect {101, 201, 205, 219}));
            // The list fills the added 40 units less the combo's border: 220 + 1 to 260 - 1 above,
            // and 160 + 1 to 200 - 1 below.
            EXPECT_FLOAT_EQ(list.y0, 221);
            EXPECT_FLOAT_EQ(list.y1, 259);
        } else {
            EXPECT_EQ(open, (PWL_FloatRect {100, 160, 220, 220}));
            EXPECT_EQ(combo->GetEdit()->GetWindowRect(), (PWL_FloatRect {101, 201, 205, 219}));
            EXPECT_FLOAT_EQ(list.y0, 161);
            EXPECT_FLOAT_EQ(list.y1, 199);
        }
        // A click on an item copies it, closes the list and focuses the edit part.
        const PWL_FloatRect second = combo->GetList()->GetList()->GetItemRect(1);
        // The middle of the item's height, so the click does not depend on which item owns a
        // shared edge. x 150 lies well inside the list.
        const PWL_FloatPoint onItem {150, (second.y0 + second.y1) / 2};
        combo->OnLButtonDown(onItem);
        combo->OnLButtonUp(onItem);
        EXPECT_FALSE(combo->IsPopup());
        EXPECT_EQ(combo->GetWindowRect(), kCombo);
        EXPECT_EQ(combo->GetText(), QStringLiteral("banana"));
        EXPECT_EQ(combo->GetSelect(), 1);
        EXPECT_TRUE(combo->GetEdit()->IsFocused());
        EXPECT_FALSE(combo->GetList()->IsVisible());
    }
    // Losing the focus closes the list.
    combo->SetPopup(true);
    // This is the box of the last round, reopened below without the button. It must be open here,
    // or the closed state checked after the focus is lost would prove nothing.
    ASSERT_TRUE(combo->IsPopup());
    combo->KillFocus();
    EXPECT_FALSE(combo->IsPopup());
    EXPECT_EQ(combo->GetWindowRect(), kCombo);
}

// The keys move the choice and copy its text while the list stays closed. The filler's counters
// show when it is consulted: only for a key that really moves the choice.
TEST_F(ComboBoxTest, UpAndDownCopyTheNextItemAndStopAtTheEnds)
{
    make(0);
    combo->SetSelect(0);
    EXPECT_EQ(combo->GetText(), QStringLiteral("apple"));
    EXPECT_TRUE(combo->OnKeyDown(PWL_VK_UP));
    EXPECT_EQ(combo->GetListSelect(), 0);
    EXPECT_EQ(combo->GetText(), QStringLiteral("apple"));
    // Up on the first item is handled, hence true, yet it moves nothing and the filler hears
    // nothing of it.
    EXPECT_EQ(filler.preOpen, 0);
    EXPECT_TRUE(combo->OnKeyDown(PWL_VK_DOWN));
    EXPECT_EQ(combo->GetText(), QStringLiteral("banana"));
    EXPECT_EQ(combo->GetSelect(), 1);
    // One real move asks before opening, reports after opening and sends one keystroke.
    EXPECT_EQ(filler.preOpen, 1);
    EXPECT_EQ(filler.postOpen, 1);
    EXPECT_EQ(filler.keystrokes, 1);
    combo->SetSelect(3);
    EXPECT_TRUE(combo->OnKeyDown(PWL_VK_DOWN));
    EXPECT_EQ(combo->GetText(), QStringLiteral("cherry"));
    // Without custom text other keys are not handled; a filler exit answers 0.
    EXPECT_FALSE(combo->OnKeyDown(PWL_VK_HOME));
    filler.exitPreOpen = true;
    // An exit before opening comes ahead of the copy, so the text stays at the last item.
    EXPECT_FALSE(combo->OnKeyDown(PWL_VK_UP));
    EXPECT_EQ(combo->GetText(), QStringLiteral("cherry"));
    filler.exitPreOpen = false;
    filler.exitKeys = true;
    // An exit from the keystroke comes after the copy: the key answers false, yet the text has
    // already moved from item 3 to item 2.
    EXPECT_FALSE(combo->OnKeyDown(PWL_VK_UP));
    EXPECT_EQ(combo->GetText(), QStringLiteral("blueberry"));
}

TEST_F(ComboBoxTest, ALetterSelectsTheNextItemUnlessCustomTextIsAllowed)
{
    make(0);
    combo->SetSelect(0);
    // The search starts after the current choice, so the same letter steps from item 0 to 1 and
    // then to 2, not back to the first match.
    EXPECT_TRUE(combo->OnChar('b'));
    EXPECT_EQ(combo->GetText(), QStringLiteral("banana"));
    EXPECT_TRUE(combo->OnChar('b'));
    EXPECT_EQ(combo->GetText(), QStringLiteral("blueberry"));
    EXPECT_EQ(combo->GetSelect(), 2);
    // A letter no item starts with, and a key that moves nothing, keep the choice the box
    // shows: it is what the field takes.
    EXPECT_FALSE(combo->OnChar('z'));
    EXPECT_EQ(combo->GetText(), QStringLiteral("blueberry"));
    EXPECT_EQ(combo->GetSelect(), 2);
    EXPECT_FALSE(combo->OnKeyDown(PWL_VK_HOME));
    EXPECT_EQ(combo->GetSelect(), 2);

    make(PCBS_ALLOWCUSTOMTEXT);
    combo->SetSelect(0);
    combo->SetFocus();
    // After the fifth letter of "apple", so the typed letter is appended.
    combo->GetEdit()->SetCaret(5);
    EXPECT_TRUE(combo->OnChar('b'));
    EXPECT_EQ(combo->GetText(), QStringLiteral("appleb"));
    // The list part still has item 0 selected, but the typed text is no longer that item, so the
    // box as a whole reports no choice. Callers that need the field's value must tell these two
    // apart.
    EXPECT_EQ(combo->GetListSelect(), 0);
    EXPECT_EQ(combo->GetSelect(), -1);
}

TEST_F(ComboBoxTest, TheButtonsTriangleNeedsMoreThanSixUnits)
{
    // The border takes 2 units, so a box 8 wide leaves at most 6 for the button and 9 leaves at
    // most 7: one on each side of the limit. At 40 the button has its full 13.
    for (float width : {8.0f, 9.0f, 40.0f}) {
        make(0, kFruit, {0, 0, width, 20});
        const float button = combo->GetButton()->GetWindowRect().width();
        QByteArray stream;
        combo->GetButton()->GetAppearanceStream(stream);
        RecordingDevice device;
        combo->GetButton()->DrawAppearance(&device, nullptr);
        bool black = false;
        for (const RecordingDevice::Call& c : device.calls)
            black = black || (c.fill == 0xFF000000 && c.points.size() == 4);
        // Taken from the button's real width, with a small tolerance so that rounding does not
        // turn 6 into more than 6. The stream and the device drawing must agree on the answer.
        const bool shown = button > 6.0001f;
        EXPECT_EQ(stream.contains("q\n0 g\n"), shown) << width << stream.constData();
        EXPECT_EQ(black, shown) << width;
        // The triangle points down, reaching 3 units left and right and 1.5 up and down from the
        // centre: x 29.5 to 35.5, y 8.5 to 11.5.
        if (shown && width == 40) {
            // Centred in the button's client (26 to 39 less its border 2): (32.5, 10).
            EXPECT_TRUE(stream.contains("29.5 11.5 m\n35.5 11.5 l\n32.5 8.5 l\n29.5 11.5 l f\nQ\n"))
                << stream.constData();
        }
    }
}

// ---- label

class LabelTest : public ::testing::Test {
protected:
    // Works like the combo box's `make`: the old label goes first, and the text is set only after
    // the font map, which its layout needs.
    CPWL_Label* make(
        std::uint32_t flags, const QString& text, const PWL_FloatRect& rect = {0, 0, 100, 20})
    {
        if (label)
            label->Destroy();
        PWL_CREATEPARAM cp = env.params(rect, PWL_STYLE_VISIBLE | flags);
        cp.fFontSize = 10;
        cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        label = std::make_unique<CPWL_Label>();
        label->Create(cp);
        label->GetEdit()->SetFontMap(&map, 0);
        label->GetEdit()->Initialize();
        label->SetText(text);
        return label.get();
    }
    void TearDown() override
    {
        if (label)
            label->Destroy();
    }
    // Read from the layout engine, not from the flags: 0 is left, 1 middle and 2 right.
    int alignment() const { return label->GetEdit()->GetVariableText()->GetAlignment(); }

    WidgetEnv env;
    ProgramMap map;
    std::unique_ptr<CPWL_Label> label;
};

// The direction decides only when no alignment bit is set: right to left alone gives 2, but with
// the middle bit it stays 1.
TEST_F(LabelTest, AlignmentBitsHoldOverTheDirection)
{
    struct Case {
        std::uint32_t flags;
        int alignment;
    } cases[] = {
        {0, 0},
        {PWL_STYLE_RTL, 2},
        {PES_RIGHT, 2},  // left to right keeps its right alignment
        {PES_MIDDLE, 1},
        {PES_MIDDLE | PWL_STYLE_RTL, 1},
        {PES_RIGHT | PWL_STYLE_RTL, 2},
        {PES_LEFT | PES_RIGHT, 0},  // left is tested first
        {PES_LEFT | PWL_STYLE_RTL, 0},
    };
    for (const Case& c : cases) {
        make(c.flags, QStringLiteral("abc"));
        EXPECT_EQ(alignment(), c.alignment) << std::hex << c.flags;
    }
    // The label is the last case's, held at 0 by its left bit. Setting the direction explicitly
    // moves it to 2 all the same.
    label->SetTextDirection(true, true);
    EXPECT_EQ(alignment(), 2);
}

TEST_F(LabelTest, TextWordsAndTheStream)
{
    make(PWL_STYLE_BORDER, {});
    EXPECT_EQ(label->GetTotalWords(), 0);
    QByteArray stream;
    label->GetAppearanceStream(stream);
    EXPECT_FALSE(stream.contains("BT")) << stream.constData();
    EXPECT_FALSE(stream.isEmpty());  // the border
    EXPECT_TRUE(label->GetTextAppearanceStream({0, 0}).isEmpty());

    label->SetText(QStringLiteral("ab c"));
    EXPECT_EQ(label->GetText(), QStringLiteral("ab c"));
    // Words here are single characters, the space included.
    EXPECT_EQ(label->GetTotalWords(), 4);
    // Emptied so that the checks below see this call's output alone.
    stream.clear();
    label->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.contains("BT\n0 g\n")) << stream.constData();
    EXPECT_TRUE(stream.endsWith("ET\n")) << stream.constData();
    // Set before the text, which is then cut to its first two characters as it goes in.
    label->SetLimitChar(2);
    label->SetText(QStringLiteral("abcdef"));
    EXPECT_EQ(label->GetText(), QStringLiteral("ab"));
}

TEST_F(LabelTest, OverflowDrawsBeyondTheRectangleUnclipped)
{
    const QString text = QStringLiteral("a rather long caption for a small label");
    for (bool overflow : {false, true}) {
        make(overflow ? PES_TEXTOVERFLOW : 0, text, {0, 0, 30, 20});
        // An empty clip rectangle means no clipping, which is what lets the text run on.
        EXPECT_EQ(label->GetClipRect().isEmpty(), overflow);
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            qx::platform::RenderDevice device(&painter);
            // Turns the label's upward y into the image's downward rows: y 0 lands on 20 and y 20
            // on 0.
            const PWL_Matrix flip {1, 0, 0, -1, 0, 20};
            label->DrawAppearance(&device, &flip);
        }
        // Counts dark pixels from column 32 on, two past the label's right edge at 30, so
        // smoothing at the edge is not taken for overflow.
        int beyond = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 32; x < 200; ++x)
                beyond += qGray(image.pixel(x, y)) < 128;
        if (overflow)
            EXPECT_GT(beyond, 20) << "the text stops at the rectangle";
        else
            EXPECT_EQ(beyond, 0);
    }
}

}  // namespace
