// The icon list: its bar follows whether the rows fit, the wheel and the keys stop at the
// ends, presses pick the row under them, and only new selections reach the owner.
#include "widget_fixture.h"

#include "widgets/icon.h"
#include "widgets/icon_list.h"
#include "widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::widgets::test::RecordingDevice;
using qx::widgets::test::WidgetEnv;

class SelectionLog : public IPWL_IconList_Notify {
public:
    void OnSelectionChanged(std::int32_t index) override { selected.push_back(index); }
    std::vector<std::int32_t> selected;
};

class IconListTest : public ::testing::Test {
protected:
    CPWL_IconList* make(float height, int rows = 15)
    {
        list = std::make_unique<CPWL_IconList>(rows);
        list->Create(env.params({0, 0, 200, height}, PWL_STYLE_VISIBLE | PWL_STYLE_VSCROLL));
        list->SetNotify(&log);
        return list.get();
    }
    void TearDown() override
    {
        if (list)
            list->Destroy();
    }
    WidgetEnv env;
    SelectionLog log;
    std::unique_ptr<CPWL_IconList> list;
};

TEST_F(IconListTest, TheBarShowsOnlyWhenTheRowsDoNotFit)
{
    for (const auto& [height, shown] : {std::pair {100.0f, true}, std::pair {400.0f, false}}) {
        SCOPED_TRACE(height);
        CPWL_IconList* l = make(height);
        ASSERT_NE(l->GetVScrollBar(), nullptr);
        EXPECT_EQ(l->GetVScrollBar()->IsVisible(), shown);
        EXPECT_FLOAT_EQ(l->GetContentHeight(), 15 * 20.0f + 14 * 4.0f);
        EXPECT_EQ(l->GetContent()->GetScrollPos(), (PWL_FloatPoint {0, 0}));
        // The rows stand one below the other, 20 high and 4 apart.
        const CPWL_IconList_Item* second = l->GetContent()->GetItem(1);
        ASSERT_NE(second, nullptr);
        EXPECT_FLOAT_EQ(second->GetWindowRect().y1, -24.0f);
        EXPECT_FLOAT_EQ(second->GetWindowRect().height(), 20.0f);
        list->Destroy();
        list.reset();
    }
}

TEST_F(IconListTest, TheWheelStopsAtTheTopAndScrollsDownInSteps)
{
    CPWL_IconList* l = make(100);
    EXPECT_FALSE(l->OnMouseWheel(120, {10, 10}));
    EXPECT_TRUE(l->OnMouseWheel(-120, {10, 10}));
    EXPECT_FLOAT_EQ(l->GetScrollPos(), 30.0f);
    l->ScrollContentTo(1000);
    EXPECT_FLOAT_EQ(l->GetContent()->GetScrollPos().y, -356.0f);
    EXPECT_TRUE(l->OnMouseWheel(120, {10, 10}));
    EXPECT_FLOAT_EQ(l->GetContent()->GetScrollPos().y, -256.0f);  // bottom + client height
    EXPECT_FLOAT_EQ(GetIconListScrollStep(), 20.0f);
}

TEST_F(IconListTest, KeysStopAtTheEndsAndPressesPickTheRowUnderThem)
{
    CPWL_IconList* l = make(100);
    CPWL_IconList_Content* content = l->GetContent();
    l->SetSelect(0);
    EXPECT_TRUE(content->OnKeyDown(0x26));  // Up on row 0
    EXPECT_EQ(content->GetSelect(), 0);
    EXPECT_TRUE(content->OnKeyDown(0x28));
    EXPECT_EQ(content->GetSelect(), 1);
    EXPECT_FALSE(content->OnKeyDown(0x41));

    // Below every row: the last row, scrolled into view; above every row: row 0.
    EXPECT_TRUE(content->OnLButtonDown({50, -1000}));
    EXPECT_TRUE(content->OnLButtonUp({50, -1000}));
    EXPECT_EQ(content->GetSelect(), 14);
    EXPECT_TRUE(content->GetItem(14)->IsSelected());
    EXPECT_FALSE(content->GetItem(1)->IsSelected());
    const PWL_FloatRect last =
        content->GetItem(14)->ChildToParent(content->GetItem(14)->GetWindowRect());
    EXPECT_GE(last.y0, content->GetClientRect().y0 - 0.01f);
    EXPECT_TRUE(content->OnKeyDown(0x28));  // Down on the last row
    EXPECT_EQ(content->GetSelect(), 14);
    content->OnLButtonDown({50, 1000});
    content->OnLButtonUp({50, 1000});
    EXPECT_EQ(content->GetSelect(), 0);
    EXPECT_EQ(log.selected, (std::vector<std::int32_t> {0, 1, 14, 0}));
}

TEST_F(IconListTest, OnlyNewSelectionsWithNotificationsOnReachTheOwner)
{
    CPWL_IconList* l = make(100);
    l->SetSelect(3);
    l->SetSelect(3);
    l->EnableNotify(false);
    l->SetSelect(5);
    EXPECT_EQ(l->GetContent()->GetSelect(), 5);
    l->EnableNotify(true);
    l->SetSelect(-1);
    EXPECT_EQ(log.selected, (std::vector<std::int32_t> {3}));
}

TEST_F(IconListTest, ARowDrawsItsSelectionAndItsIconInTheIconColour)
{
    CPWL_IconList* l = make(100);
    l->SetListIcon(0, PWL_ICONTYPE_TEXTNOTE);
    l->SetIconFillColor(CPWL_WidgetColor(COLORTYPE_RGB, 1, 1, 0));
    l->SetSelect(0);
    CPWL_IconList_Item* row = l->GetContent()->GetItem(0);
    EXPECT_EQ(row->GetIconRect().x0, row->GetClientRect().x0 + 10);
    RecordingDevice device;
    const PWL_Matrix identity;
    row->DrawAppearance(&device, &identity);
    ASSERT_GE(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].fill, 0xFFBFBFBFu);  // gray 0.75: the list is not focused
    EXPECT_EQ(device.calls[1].fill, 0xFFFFFF00u);
    EXPECT_EQ(device.calls[1].stroke, 0xFFFFFFFFu);  // the selected label's white

    // On a mirrored device the icon box is flush with the right edge.
    row->SetDeviceLayout(1);
    EXPECT_EQ(row->GetIconRect().x1, row->GetClientRect().x1);
}

}  // namespace
