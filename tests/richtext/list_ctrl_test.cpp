// The factories and the list model on the font map of a document open in the program: hits,
// single and multiple selection by mouse and keys, typed first characters, refills and the
// vertical scroll range.
#include "document_fonts.h"

#include "richtext/factories.h"
#include "richtext/list_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using qx::richtext::test::DocumentFontsTest;

TEST(EngineFactories, ToUpperASCIIChangesOnlyLatinLowerCase)
{
    // The backtick (0x60) and the brace (0x7B) border a to z on either side, so a range check off
    // by one would change them. 0xE9 and 0xC9 lie 0x20 apart just as 'a' and 'A' do, yet both must
    // come back as they are, as must the Cyrillic and Greek letters.
    const struct {
        char16_t in, out;
    } cases[] = {{u'a', u'A'}, {u'm', u'M'}, {u'z', u'Z'}, {u'A', u'A'}, {u'`', u'`'}, {u'{', u'{'},
        {u'0', u'0'}, {0xE9, 0xE9}, {0xC9, 0xC9}, {0x431, 0x431}, {0x411, 0x411}, {0x3B1, 0x3B1}};
    for (const auto& c : cases)
        EXPECT_EQ(int(ToUpperASCII(c.in)), int(c.out)) << int(c.in);
}

struct ListRecorder : IFX_List_Notify {
    void OnSetScrollInfoX(float, float, float, float, float, float) override { ++xCalls; }
    void OnSetScrollInfoY(float pb, float pt, float cb, float ct, float s, float b) override
    {
        info = {pb, pt, cb, ct, s, b};
    }
    void OnSetScrollPosX(float) override { ++xCalls; }
    void OnSetScrollPosY(float y) override { positions.push_back(y); }
    void OnInvalidateRect(const CFX_FloatRect*) override { ++invalidated; }

    // Arguments of the latest vertical range call, empty until one arrives. Indexes 2 and 3 hold
    // the content's bottom and top, 4 the small step and 5 the big one.
    std::vector<float> info;
    // Unlike info, this keeps every reported position in order, so back() is the latest.
    std::vector<float> positions;
    int invalidated = 0;
    int xCalls = 0;
};

// Lets unique_ptr release a list through DeleteListCtrl, the counterpart of CreateListCtrl,
// instead of a plain delete on the interface.
struct ListDeleter {
    void operator()(IFX_List* list) const { DeleteListCtrl(list); }
};
using ListPtr = std::unique_ptr<IFX_List, ListDeleter>;

class ListModelTest : public DocumentFontsTest {
protected:
    // Builds a filled list whose plate is 120 wide and 200 high by default. The y axis points up,
    // so the plate top is y1 = 200.
    ListPtr makeList(const std::vector<const char*>& items, bool multiple,
        const CFX_FloatRect& plate = VT_Rect(0, 120, 0, 200))
    {
        ListPtr list(CreateListCtrl());
        list->SetFontMap(map, fontIndex("DejaVu Sans"));
        list->SetFontSize(12);
        list->SetMultipleSel(multiple);
        // Attached before the plate and the items are set, so the recorder also sees the range
        // calls made while the list is filled.
        list->SetNotify(&recorder);
        list->SetPlateRect(plate);
        for (const char* item : items)
            list->AddString(QString::fromUtf8(item));
        return list;
    }
    // Reads the item's present rectangle, so the point must be taken again after anything that
    // scrolls the list.
    static CFX_FloatPoint centre(const IFX_List& list, int index)
    {
        const CFX_FloatRect r = list.GetItemRect(index);
        return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    }
    // Asks every item for its own flag instead of trusting GetSelect, so an item left selected by
    // mistake shows up in single selection too.
    static std::set<int> selected(const IFX_List& list)
    {
        std::set<int> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.IsItemSelected(i))
                out.insert(i);
        }
        return out;
    }

    // As a fixture member it outlives the lists local to a test body, which hold a pointer to it.
    // Lists made in the same test share it.
    ListRecorder recorder;
};

TEST_F(ListModelTest, DeletingThroughTheInterfaceFreesTheWholeControl)
{
    IFX_List* list = CreateListCtrl();
    ASSERT_NE(list, nullptr);
    list->SetFontMap(map, fontIndex("DejaVu Sans"));
    list->SetFontSize(12);
    list->SetPlateRect(VT_Rect(0, 100, 0, 100));
    list->AddString(QStringLiteral("one"));
    list->AddString(QStringLiteral("two"));
    list->Select(1);
    EXPECT_NE(list->GetItemEdit(1), nullptr);
    DeleteListCtrl(list);
    // Null must be accepted and do nothing.
    DeleteListCtrl(nullptr);
}

TEST_F(ListModelTest, ItemsStackDownFromThePlateTopWithTheirEdits)
{
    ListPtr list = makeList({"apple", "Banana", "berry"}, false);
    const float h = list->GetFirstHeight();
    EXPECT_GT(h, 10.0f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CFX_FloatRect r = list->GetItemRect(i);
        // Item i starts i heights below the plate top: item 0 at 200, item 1 at 200 - h, item 2 at
        // 200 - 2h.
        EXPECT_NEAR(r.y1, 200 - i * h, 0.01);
        EXPECT_NEAR(r.height(), h, 0.01);
        EXPECT_NEAR(r.x1 - r.x0, 120, 0.01);
        EXPECT_EQ(list->GetItemIndex(centre(*list, i)), i);
    }
    EXPECT_EQ(list->GetItemEdit(1)->GetText(), QStringLiteral("Banana"));
    // Index 3 is one past the last item and gives null.
    EXPECT_EQ(list->GetItemEdit(3), nullptr);
    // Published range: the content below the plate top, steps of one item and one plate.
    ASSERT_EQ(recorder.info.size(), 6u);
    // The content bottom follows the three items, not the bottom of the plate.
    EXPECT_FLOAT_EQ(recorder.info[2], 200 - 3 * h);
    EXPECT_FLOAT_EQ(recorder.info[3], 200);
    EXPECT_FLOAT_EQ(recorder.info[4], h);
    EXPECT_FLOAT_EQ(recorder.info[5], 200);
    EXPECT_EQ(recorder.xCalls, 0);
}

TEST_F(ListModelTest, ClicksOutsideTheItemsHitTheNearestEnd)
{
    for (bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        ListPtr list = makeList({"one", "two", "three"}, multiple);
        list->OnMouseDown({10, 5}, false, false);  // below the last item
        EXPECT_EQ(selected(*list), std::set<int> {2});
        list->OnMouseDown({10, 230}, false, false);  // above the first
        EXPECT_EQ(selected(*list), std::set<int> {0});
    }
    ListPtr empty = makeList({}, true);
    // With no items the hit test still answers 0, so the index alone does not prove that an item
    // exists. The mouse handlers must leave the caret and the selection at -1.
    EXPECT_EQ(empty->GetItemIndex({10, 100}), 0);
    empty->OnMouseDown({10, 100}, false, false);
    empty->OnMouseMove({10, 50}, false, false);
    EXPECT_EQ(empty->GetCaret(), -1);
    EXPECT_EQ(empty->GetSelect(), -1);
    EXPECT_EQ(empty->GetFirstSelected(), -1);
    EXPECT_EQ(empty->GetText(), QString());
}

TEST_F(ListModelTest, MultipleSelectionFollowsFootCaretAndCtrl)
{
    ListPtr list = makeList({"a", "b", "c", "d", "e"}, true);
    // Shift+click selects exactly the span from the foot, which a Ctrl+click moved.
    list->OnMouseDown(centre(*list, 1), false, false);
    // Adds item 4 and moves the foot there from item 1.
    list->OnMouseDown(centre(*list, 4), false, true);
    EXPECT_EQ(selected(*list), (std::set<int> {1, 4}));
    // The span runs from foot 4 back to 2 and drops item 1. Had the foot stayed at 1, the result
    // would be 1 and 2.
    list->OnMouseDown(centre(*list, 2), true, false);
    EXPECT_EQ(selected(*list), (std::set<int> {2, 3, 4}));
    EXPECT_EQ(list->GetCaret(), 2);

    // Ctrl+drag after a deselecting Ctrl+click keeps deselecting.
    list->OnMouseDown(centre(*list, 0), false, false);
    list->OnMouseMove(centre(*list, 4), false, false);
    EXPECT_EQ(selected(*list), (std::set<int> {0, 1, 2, 3, 4}));
    list->OnMouseDown(centre(*list, 1), false, true);
    EXPECT_EQ(selected(*list), (std::set<int> {0, 2, 3, 4}));
    // One move jumps from item 1 to item 3, so item 2, which got no event of its own, must be
    // deselected as well.
    list->OnMouseMove(centre(*list, 3), false, true);
    EXPECT_EQ(selected(*list), (std::set<int> {0, 4}));
    EXPECT_EQ(list->GetCaret(), 3);

    // Keys: Shift extends from the foot, Ctrl only moves the caret.
    list->OnVK_Home(false, false);
    EXPECT_EQ(selected(*list), std::set<int> {0});
    list->OnVK_Down(false, true);
    EXPECT_EQ(selected(*list), std::set<int> {0});
    EXPECT_EQ(list->GetCaret(), 1);
    // The text comes from the caret item, although only item 0 is selected.
    EXPECT_EQ(list->GetText(), QStringLiteral("b"));
    // The foot is still item 0, set by Home. Extending from the caret at 1 would leave item 0 out.
    list->OnVK_End(true, false);
    EXPECT_EQ(selected(*list), (std::set<int> {0, 1, 2, 3, 4}));
    list->Cancel();
    EXPECT_EQ(selected(*list), (std::set<int> {0, 1, 2, 3, 4}));
    list->Select(2);
    EXPECT_EQ(selected(*list), std::set<int> {2});
}

TEST_F(ListModelTest, TypedCharactersFindTheNextItemIgnoringCase)
{
    ListPtr list = makeList({"apple", "Banana", "berry"}, false);
    list->Select(1);
    // From Banana, 'b' goes to berry and the next 'b' wraps round to Banana. The final 'a' finds
    // only apple, already chosen, and so reports false.
    const struct {
        char16_t c;
        bool handled;
        int select;
    } steps[] = {
        {u'b', true, 2}, {u'b', true, 1}, {u'z', false, 1}, {u'A', true, 0}, {u'a', false, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(char(s.c));
        EXPECT_EQ(list->OnChar(s.c, false, false), s.handled);
        EXPECT_EQ(list->GetSelect(), s.select);
        EXPECT_EQ(selected(*list), std::set<int> {s.select});
    }
    // A character no item starts with finds nothing, also with nothing chosen.
    EXPECT_EQ(list->FindNext(-1, u'q'), -1);
    // A failed search returns the index it was given, so callers see no change rather than an
    // error value.
    EXPECT_EQ(list->FindNext(1, u'q'), 1);
}

// Characters typed one after another make a prefix: the first item from the chosen one on that
// starts with it, in any case and script; a character that continues no item's text keeps the
// choice, or starts a prefix of its own when an item starts with it.
TEST_F(ListModelTest, TypedCharactersInARowFindTheFirstItemWithThatPrefix)
{
    // For example, "de" goes to Dänemark at 'd' and on to Deutschland at 'e', since ä does not
    // match e. In "zd" the 'z' finds nothing, and 'd' then starts afresh and finds item 0.
    const struct {
        int chosen;
        const char16_t* typed;
        int select;
    } cases[] = {{-1, u"d", 0}, {-1, u"de", 1}, {-1, u"deu", 1}, {2, u"dz", 0}, {2, u"dez", 1},
        {-1, u"z", -1}, {-1, u"zd", 0}, {0, u"fr", 2}, {1, u"р", 3}, {-1, u"РО", 3}, {-1, u"ё", 4},
        {-1, u"ёЛ", 4}, {-1, u"م", 5}, {3, u"مص", 5}, {4, u"x", 4}};
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        // A new list for each case keeps typed characters from carrying over into the next one.
        ListPtr list =
            makeList({"Dänemark", "Deutschland", "France", "Россия", "Ёлка", "مصر"}, false);
        if (c.chosen >= 0)
            list->Select(c.chosen);
        for (QChar ch : typed)
            list->OnChar(ch.unicode(), false, false);
        EXPECT_EQ(list->GetSelect(), c.select);
    }
}

TEST_F(ListModelTest, EmptyForgetsTheSelectionForTheRefill)
{
    for (bool multiple : {false, true}) {
        SCOPED_TRACE(multiple);
        ListPtr list = makeList({"one", "two", "three"}, multiple);
        list->Select(2);
        list->SetCaret(2);
        list->Empty();
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(list->GetSelect(), -1);
        EXPECT_EQ(list->GetCaret(), -1);
        for (const char* item : {"uno", "dos", "tres", "cuatro"})
            list->AddString(QString::fromUtf8(item));
        // This is the index chosen before Empty. If the list still remembered it, the call could
        // pass for no change and leave the new item unselected.
        list->Select(2);
        EXPECT_EQ(selected(*list), std::set<int> {2});
        list->OnMouseDown(centre(*list, 3), false, false);
        EXPECT_EQ(selected(*list), std::set<int> {3});
        EXPECT_EQ(list->GetText(), QStringLiteral("cuatro"));
    }
}

TEST_F(ListModelTest, ScrollingStaysWithinTheContent)
{
    std::vector<const char*> items(10, "item");
    // The item height is known only from a filled list, and the plate below is sized in whole
    // items.
    ListPtr probe = makeList({"item"}, false);
    const float h = probe->GetFirstHeight();
    // Ten items in a plate exactly three items high, with its bottom at 50 so that offsets from
    // zero would show.
    ListPtr list = makeList(items, false, VT_Rect(0, 100, 50, 50 + 3 * h));
    const CFX_FloatRect plate = list->GetPlateRect();

    list->SetTopItem(2);
    EXPECT_NEAR(list->GetItemRect(2).y1, plate.y1, 0.01);
    EXPECT_EQ(list->GetTopItem(), 2);
    // The last item cannot come to the top: the last plate's worth stays in view.
    list->SetTopItem(9);
    EXPECT_NEAR(list->GetItemRect(9).y0, plate.y0, 0.01);
    // Ten items less the three in view leave item 7 as the lowest possible top item.
    EXPECT_EQ(list->GetTopItem(), 7);
    ASSERT_FALSE(recorder.positions.empty());
    // The position is the content height shown at the plate top: the content bottom, 10h below the
    // top, plus the plate's 3h, which is plate.y1 - 7h.
    EXPECT_NEAR(recorder.positions.back(), plate.y1 - 10 * h + plate.height(), 0.01);
    // A position above the content is pulled back to its top.
    list->SetScrollPos({0, plate.y1 + 100});
    EXPECT_NEAR(list->GetItemRect(0).y1, plate.y1, 0.01);

    // Keys scroll the selection into view.
    list->OnVK_End(false, false);
    EXPECT_NEAR(list->GetItemRect(9).y0, plate.y0, 0.01);
    list->OnVK_Home(false, false);
    EXPECT_NEAR(list->GetItemRect(0).y1, plate.y1, 0.01);
}

}  // namespace
