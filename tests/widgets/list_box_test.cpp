// The list box on its real list model (scroll bar, mouse, wheel, keys, reports to the filler,
// device drawing and stream) and the stacking list container.
#include <gtest/gtest.h>

#include "program_font_map.h"
#include "widget_fixture.h"
#include "widgets/edit.h"
#include "widgets/list_box.h"
#include "widgets/list_ctrl.h"
#include "widgets/scroll_bar.h"

#include <memory>

using qx::widgets::test::ProgramMap;
using qx::widgets::test::RecordingDevice;
using qx::widgets::test::RecordingHandler;
using qx::widgets::test::WidgetEnv;

namespace {

// Records the selection reports; can ask to stop before the after-keystroke call.
class SelFiller : public IPWL_Filler_Notify {
public:
    void QueryWherePopup(void*, float, float, std::int32_t&, float&) override {}
    void OnBeforeKeyStroke(bool edit, void*, std::int32_t keyCode, QString& change, QString&,
        std::int32_t start, std::int32_t end, bool keyDown, bool&, bool& exit) override
    {
        before.push_back({edit, keyCode, change, start, end, keyDown});
        // Written on each call, so a test turns the stop on by setting exitBefore before it sends
        // the key or mouse event.
        exit = exitBefore;
    }
    void OnAfterKeyStroke(bool, void*, bool&) override { ++after; }
    void OnPopupPreOpen(void*, bool&) override {}
    void OnPopupPostOpen(void*, bool&) override {}

    struct Report {
        bool edit;
        std::int32_t key;
        QString change;
        std::int32_t start, end;
        bool keyDown;
    };
    std::vector<Report> before;
    int after = 0;
    bool exitBefore = false;
};

class ListBoxTest : public ::testing::Test {
protected:
    // Builds a new box and replaces the current one, so a test may call this several times. The
    // filler's records are not reset here; a test that counts reports over several boxes clears
    // them itself. With the defaults and a border of 1 the inside runs from 1 to 99 across and 1
    // to 49 up.
    CPWL_ListBox* make(std::uint32_t flags, int items, float height = 50, float width = 100)
    {
        PWL_CREATEPARAM cp = env.params({0, 0, width, height},
            PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PWL_STYLE_VSCROLL | flags);
        cp.fFontSize = 10;
        cp.dwBorderWidth = 1;
        cp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        cp.sBorderColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0);
        box = std::make_unique<CPWL_ListBox>();
        box->Create(cp);
        // Set before any item is added, because the map's font program gives the lines their
        // height and the tests compute with item heights.
        box->GetList()->SetFontMap(&map, 0);
        for (int i = 0; i < items; ++i)
            box->AddString(QStringLiteral("item %1").arg(i));
        // Attached last, so nothing done while the box is filled can show up in a test's report
        // count.
        box->SetFillerNotify(&filler);
        return box.get();
    }
    void TearDown() override
    {
        if (box)
            box->Destroy();
    }
    // The centre of an item's rectangle.
    PWL_FloatPoint itemPoint(int index) const
    {
        // The rectangle moves as the list scrolls, so ask for the point again after a scroll
        // instead of keeping it. The shift of 10 takes it left of the middle, away from the bar at
        // the right edge.
        const PWL_FloatRect r = box->GetList()->GetItemRect(index);
        return {(r.x0 + r.x1) / 2 - 10, (r.y0 + r.y1) / 2};
    }
    bool barShown() const { return box->GetVScrollBar()->IsVisible(); }

    WidgetEnv env;
    ProgramMap map;
    SelFiller filler;
    // Declared after the map and the filler, to which the box is given plain pointers. Members are
    // destroyed in reverse order, so the box goes first.
    std::unique_ptr<CPWL_ListBox> box;
};

TEST_F(ListBoxTest, TheBarShowsOnlyForItemsTallerThanThePlateAndTakesTwelveFromTheClient)
{
    // This first box only measures an item: the height depends on the font, so the plate heights
    // below are computed from it and not written as constants.
    make(0, 1);
    const float item = box->GetFirstHeight();
    ASSERT_GT(item, 5);
    // Four items exactly as tall as the plate: no bar.
    make(0, 4, 2 + 4 * item);
    EXPECT_FALSE(barShown());
    const float fullWidth = box->GetClientRect().width();
    // 100 less a border of 1 on each side.
    EXPECT_FLOAT_EQ(fullWidth, 98);
    box->AddString(QStringLiteral("one more"));
    EXPECT_TRUE(barShown());
    EXPECT_FLOAT_EQ(box->GetClientRect().width(), fullWidth - 12);
    EXPECT_FLOAT_EQ(box->GetListRect().width(), 98);  // the list rectangle keeps the bar's area
    // A plate short by a hundredth shows the bar for the same four.
    make(0, 4, 2 + 4 * item - 0.01f);
    EXPECT_TRUE(barShown());
}

TEST_F(ListBoxTest, APressOnTheBarReachesTheBarAndSelectsNothing)
{
    make(0, 10);
    ASSERT_TRUE(barShown());
    // The bar's lower arrow: the list steps down and the arrow holds the mouse.
    const PWL_FloatPoint onBar {93, 5};
    const float top = box->GetList()->GetItemRect(0).y1;
    box->OnLButtonDown(onBar);
    EXPECT_EQ(box->GetCurSel(), -1);
    // y grows upwards, so stepping down the list raises the first item's top edge.
    EXPECT_GT(box->GetList()->GetItemRect(0).y1, top);
    CPWL_Wnd* captured = box->GetInputControl()->GetCapturedWindow();
    ASSERT_NE(captured, nullptr);
    EXPECT_NE(captured, box.get());
    // The capture belongs to a button inside the bar, neither to the bar's owner nor to the list,
    // so the test asks for containment and not for one window.
    EXPECT_TRUE(box->GetVScrollBar()->ContainsWnd(captured));
    // Without this release the arrow would still hold the mouse when the press on an item follows.
    box->OnLButtonUp(onBar);

    // A press in the client selects and captures the mouse until the release.
    box->OnLButtonDown(itemPoint(2));
    EXPECT_EQ(box->GetCurSel(), 2);
    EXPECT_EQ(box->GetInputControl()->GetCapturedWindow(), box.get());
    EXPECT_TRUE(box->IsFocused());
    box->OnMouseMove(itemPoint(3));
    EXPECT_EQ(box->GetCurSel(), 3);  // the drag follows the mouse
    box->OnLButtonUp(itemPoint(3));
    EXPECT_EQ(box->GetInputControl()->GetCapturedWindow(), nullptr);
    // The release over the bar's arrow counts as well as the one over item 3. The two presses and
    // the drag add no report of their own.
    ASSERT_EQ(filler.before.size(), 2u);  // one report per release
    EXPECT_FALSE(filler.before.back().keyDown);
    EXPECT_EQ(box->GetLastSelected(), 3);
}

TEST_F(ListBoxTest, HoverSelectsOnlyWhileNothingOnTheListHoldsTheMouse)
{
    make(PLBS_HOVERSEL, 10);
    box->OnMouseMove(itemPoint(1));
    EXPECT_EQ(box->GetCurSel(), 1);
    box->OnMouseMove(itemPoint(2));
    EXPECT_EQ(box->GetCurSel(), 2);
    // The bar holds the mouse: moving over the items selects nothing.
    box->OnLButtonDown({93, 5});
    ASSERT_NE(box->GetInputControl()->GetCapturedWindow(), nullptr);
    box->OnMouseMove(itemPoint(1));
    // Item 1 lies under the mouse, yet 2 stays selected because the arrow has the capture.
    EXPECT_EQ(box->GetCurSel(), 2);
    box->OnLButtonUp({93, 5});
    // Without the style a move selects nothing.
    make(0, 10);
    box->OnMouseMove(itemPoint(1));
    EXPECT_EQ(box->GetCurSel(), -1);
}

TEST_F(ListBoxTest, TheWheelTowardTheUserMovesDownOne)
{
    make(0, 10);
    box->Select(0);
    EXPECT_TRUE(box->OnMouseWheel(-120, itemPoint(0)));
    EXPECT_EQ(box->GetCurSel(), 1);
    EXPECT_TRUE(box->OnMouseWheel(120, itemPoint(0)));
    EXPECT_EQ(box->GetCurSel(), 0);
    // One report for each wheel step, down to 1 and back to 0.
    EXPECT_EQ(filler.before.size(), 2u);
}

TEST_F(ListBoxTest, TheSixMovementKeysReportAndOthersAreNotHandled)
{
    struct Case {
        std::uint32_t key;
        // All cases start from item 4 of 0 to 9. Left acts as Home and Right as End, while Up and
        // Down move by one, to 3 and 5.
        int expected;
    } cases[] = {{PWL_VK_END, 9}, {PWL_VK_HOME, 0}, {PWL_VK_LEFT, 0}, {PWL_VK_UP, 3},
        {PWL_VK_RIGHT, 9}, {PWL_VK_DOWN, 5}};
    for (const Case& c : cases) {
        // A fresh box for each key, so no case starts from where the last one ended.
        make(0, 10);
        box->Select(4);
        EXPECT_TRUE(box->OnKeyDown(c.key)) << c.key;
        EXPECT_EQ(box->GetCurSel(), c.expected) << c.key;
        ASSERT_EQ(filler.before.size(), 1u) << c.key;
        const SelFiller::Report& r = filler.before.front();
        EXPECT_FALSE(r.edit);
        // The report carries no key code even for a key press; keyDown is what tells it from a
        // mouse release.
        EXPECT_EQ(r.key, 0);
        EXPECT_EQ(r.change, QStringLiteral("item %1").arg(c.expected));
        EXPECT_EQ(r.start, 0);
        // Start and end span the whole text of the newly selected item: 0 to 6 for "item 9".
        EXPECT_EQ(r.end, r.change.size());
        EXPECT_TRUE(r.keyDown);
        EXPECT_EQ(filler.after, 1);
        EXPECT_EQ(box->GetLastSelected(), c.expected);
        // The filler outlives the box, and the next case again expects exactly one report.
        filler.before.clear();
        filler.after = 0;
    }
    for (std::uint32_t key : {0x41u, 0x0Du, PWL_VK_DELETE}) {
        EXPECT_FALSE(box->OnKeyDown(key)) << key;
        EXPECT_TRUE(filler.before.empty()) << key;
    }
    // A character moves to the next item starting with it.
    box->AddString(QStringLiteral("zebra"));
    // The box is the one from the last case, with 5 selected. The new item has index 10, after the
    // ten numbered ones, and the search reaches it from there.
    EXPECT_TRUE(box->OnChar('z'));
    EXPECT_EQ(box->GetCurSel(), 10);
    EXPECT_FALSE(box->OnChar('q'));
}

TEST_F(ListBoxTest, AFillerExitSkipsTheAfterCallAndKeepsTheLastReport)
{
    make(0, 5);
    box->Select(1);
    filler.exitBefore = true;
    box->OnKeyDown(PWL_VK_DOWN);
    // The selection has already moved when the filler is asked, so the stop does not undo it.
    // Afterwards the current item is 2 and the last reported one still 1.
    EXPECT_EQ(box->GetCurSel(), 2);
    EXPECT_EQ(filler.after, 0);
    EXPECT_EQ(box->GetLastSelected(), 1);
}

TEST_F(ListBoxTest, ASelectedItemWiderThanTheClientFillsUnderTheBar)
{
    for (bool wide : {false, true}) {
        make(0, 10);
        ASSERT_TRUE(barShown());
        if (wide)
            box->AddString(QStringLiteral("a very long item that is wider than the list"));
        box->Select(wide ? 10 : 0);
        // Item 10 starts below the plate, and a row outside it would not be drawn.
        box->ScrollToListItem(wide ? 10 : 0);
        RecordingDevice device;
        box->DrawAppearance(&device, nullptr);
        const RecordingDevice::Call* row = nullptr;
        for (const RecordingDevice::Call& c : device.calls)
            if (c.fill == 0xFF003371)
                row = &c;
        ASSERT_NE(row, nullptr) << wide;
        float right = 0;
        for (const auto& p : row->points)
            right = std::max(right, p.x);
        // 87 is the client's right edge, 1 + 86, where the bar begins. 99 is the edge of the list
        // rectangle, 1 + 98, which includes the bar's 12.
        EXPECT_FLOAT_EQ(right, wide ? 99 : 87) << wide;
        // The selected text is white.
        bool white = false;
        for (const RecordingDevice::Call& c : device.calls)
            white = white || c.fill == 0xFFFFFFFF;
        EXPECT_TRUE(white) << wide;
    }
}

TEST_F(ListBoxTest, TheStreamWrapsTheVisibleItemsWithTheSelectedRowInItsColours)
{
    make(0, 10);
    box->Select(1);
    QByteArray stream;
    box->GetAppearanceStream(stream);
    // The clip is the client area: 100 - 2 - 12 = 86 wide and 50 - 2 = 48 high, from the border's
    // inner corner.
    const qsizetype begin = stream.indexOf("/Tx BMC\nq\n1 1 86 48 re W n\n");
    ASSERT_GE(begin, 0) << stream.constData();
    const qsizetype fill = stream.indexOf("0 0.2 0.443137 rg");
    const qsizetype white = stream.indexOf("1 1 1 rg");
    // indexOf gives -1 for missing text, so each of these comparisons also fails when its operator
    // is absent. Together they fix the order: row fill, white text, end of the block.
    ASSERT_GT(fill, begin);
    EXPECT_GT(white, fill);
    EXPECT_GT(stream.indexOf("Q\nEMC\n"), white);  // the bar's own stream follows
    const PWL_FloatRect plate = box->GetList()->GetPlateRect();
    int inside = 0;
    for (int i = 0; i < 10; ++i) {
        const PWL_FloatRect r = box->GetList()->GetItemRect(i);
        // An item that is partly visible or just touches the plate's edge counts as inside.
        inside += r.y0 <= plate.y1 && r.y1 >= plate.y0;
    }
    // With all ten inside, the count below could not show that hidden items are left out.
    ASSERT_LT(inside, 10);
    EXPECT_EQ(stream.count("BT\n"), inside);  // the items inside the plate only
    // Only the selected row switches to white text.
    EXPECT_EQ(stream.count("1 1 1 rg"), 1);
    // No items, no text block.
    make(0, 0);
    stream.clear();
    box->GetAppearanceStream(stream);
    EXPECT_FALSE(stream.contains("/Tx BMC")) << stream.constData();
}

TEST_F(ListBoxTest, HintsNameOnlyItemsWiderThanTheClientAndMultipleSelectionFocusesTheCaret)
{
    make(0, 2);
    const QString wide = QStringLiteral("a very long item that is wider than the list");
    box->AddString(wide);
    EXPECT_EQ(box->GetHintText(itemPoint(2)), wide);
    EXPECT_TRUE(box->GetHintText(itemPoint(0)).isEmpty());
    // With single selection the focus rectangle is the whole window grown by 1, whichever item is
    // selected.
    EXPECT_EQ(box->GetFocusRect(), InflateFloatRect(box->GetWindowRect(), 1));

    make(PLBS_MULTIPLESEL, 3);
    box->SetCaret(1);
    const PWL_FloatRect item = box->GetList()->GetItemRect(1);
    // With multiple selection it is the caret item's row, cut to the client so that it cannot run
    // over the border or the bar.
    EXPECT_EQ(box->GetFocusRect(), item.intersected(box->GetClientRect()));
    EXPECT_EQ(box->GetText(), QStringLiteral("item 1"));  // the caret item's
}

TEST_F(ListBoxTest, RightToLeftItemsAreRightAligned)
{
    make(PWL_STYLE_RTL, 2);
    EXPECT_EQ(box->GetList()->GetItemsAlignment(), 2);
    make(0, 2);
    EXPECT_EQ(box->GetList()->GetItemsAlignment(), 0);
}

// A container item of a fixed height.
class FixedItem : public CPWL_Wnd {
public:
    float height = 0;
    float GetItemHeight(float) override { return height; }
};

TEST(ListCtrl, ChildrenStackWithTheirSpacesAndScrollByTheirMatrices)
{
    WidgetEnv env;
    auto list = std::make_unique<CPWL_ListCtrl>();
    list->Create(env.params({0, 0, 100, 30}));
    // The guard takes over the list here, so the unique_ptr must give it up or it would be deleted
    // twice.
    qx::widgets::test::RootGuard guard {list.release()};
    auto* ctrl = static_cast<CPWL_ListCtrl*>(guard.root);
    auto* a = env.child<FixedItem>(ctrl, {});
    auto* b = env.child<FixedItem>(ctrl, {});
    a->height = 10;
    b->height = 20;
    ctrl->SetItemSpace(2);
    ctrl->SetTopSpace(3);
    ctrl->SetBottomSpace(4);
    ctrl->ResetContent(0);
    // Content y starts at 0 and falls. The top space 3 puts the first child at -3 to -13, the item
    // space 2 puts the second at -15 to -35, and the bottom space 4 ends the content at -39.
    EXPECT_EQ(a->GetWindowRect(), (PWL_FloatRect {0, -13, 100, -3}));
    EXPECT_EQ(b->GetWindowRect(), (PWL_FloatRect {0, -35, 100, -15}));
    EXPECT_EQ(ctrl->GetContentRect(), (PWL_FloatRect {0, -39, 100, 0}));
    EXPECT_FLOAT_EQ(ctrl->GetContentsHeight(100), 3 + 10 + 2 + 20 + 4);
    EXPECT_EQ(ctrl->GetItemIndex(b), 1);
    EXPECT_EQ(ctrl->GetItemIndex(ctrl), -1);

    // Children sit below the client top; scrolling moves the matrices, clamped to the content.
    EXPECT_EQ(a->ChildToParent(PWL_FloatPoint {0, -3}), (PWL_FloatPoint {0, 27}));
    ctrl->SetScrollPos({0, -15});
    ctrl->ResetAll();
    // Scrolled to -15, content y -15 lies at the client's top: -15 + 15 + 30 = 30.
    EXPECT_EQ(b->ChildToParent(PWL_FloatPoint {0, -15}), (PWL_FloatPoint {0, 30}));
    EXPECT_EQ(ctrl->ClientToContent({0, 30}), (PWL_FloatPoint {0, -15}));
    ctrl->SetScrollPos({50, -100});
    // The y is held at the content's bottom, -39; the x of 50 is kept.
    EXPECT_EQ(ctrl->GetScrollPos(), (PWL_FloatPoint {50, -39}));

    // Only the children overlapping the client are drawn.
    a->AddFlag(PWL_STYLE_BACKGROUND);
    b->AddFlag(PWL_STYLE_BACKGROUND);
    a->SetBackgroundColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0));
    b->SetBackgroundColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0));
    ctrl->SetScrollPos({0, 0});
    ctrl->ResetAll();
    RecordingDevice device;
    ctrl->DrawAppearance(&device, nullptr);
    EXPECT_EQ(device.calls.size(), 2u);
    ctrl->SetScrollPos({0, -20});
    ctrl->ResetAll();
    device.calls.clear();
    ctrl->DrawAppearance(&device, nullptr);
    // At -20 the first child lies at 37 to 47, above the client's 30. The second lies at 15 to 35
    // and still overlaps it.
    EXPECT_EQ(device.calls.size(), 1u);  // the first child is above the client
}

}  // namespace
