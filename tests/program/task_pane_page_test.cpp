// The frame's task-pane tool page in the running program: its groups, the items made from the
// modules' button descriptions, their layout, mouse handling and idle update.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "shell/main_frame.h"
#include "shell/tool_pane_page.h"
#include "ui/task_pane.h"
#include "ui/ui_manager_impl.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>

namespace {

using qx::test::ProgramFixture;

struct Probe {
    int runs = 0;
    int drops = 0;
    int frees = 0;
    BOOL enabled = 1;
    BOOL checked = 0;
};

PDE_ToolPaneButtonInfo probeButton(Probe* probe, const char* name, bool withStates)
{
    static const QImage image = [] {
        QImage i(16, 16, QImage::Format_ARGB32);
        i.fill(Qt::darkBlue);
        return i;
    }();
    PDE_ToolPaneButtonInfo info;
    info.name = name;
    info.label = QString::fromLatin1(name);
    info.image = image;
    info.userData = probe;
    info.onExecute = [](void* data) { ++static_cast<Probe*>(data)->runs; };
    info.freeUserData = [](void* data) { ++static_cast<Probe*>(data)->frees; };
    if (withStates) {
        info.isEnabled = [](void* data) { return static_cast<Probe*>(data)->enabled; };
        info.isChecked = [](void* data) { return static_cast<Probe*>(data)->checked; };
    }
    return info;
}

TEST(ProgramTaskPanePage, ModuleButtonsBecomeItemsThatRunAndUpdate)
{
    Probe plain, stateful;
    {
        ProgramFixture program;
        ASSERT_TRUE(program.OpenPdf(1));
        auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
        uiMgr->AddTaskPanelButton(
            "EditingTools", "ContentEditing", probeButton(&plain, "Plain", false));
        uiMgr->AddTaskPanelButton(
            "EditingTools", "ContentEditing", probeButton(&stateful, "Stateful", true));
        uiMgr->AddTaskPanelButton(
            "EditingTools", "NoSuchGroup", probeButton(&plain, "Lost", false));
        CMainFrame* frame = program.MainFrame();
        ASSERT_TRUE(frame->ShowToolGroup("ContentEditing"));
        ProgramFixture::ProcessEvents();
        CPE_TaskPaneEditToolHandler* handler = frame->EditToolHandler();
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->GetName(), QByteArray("EditingTools"));
        EXPECT_EQ(handler->GetMenuTooltip(), QStringLiteral("Show/Hide Tool Pane"));
        EXPECT_EQ(frame->TaskPane()->GetActivePageName(), QByteArray("EditingTools"));
        CPDE_ToolPanePage* page = handler->CurrentPage();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->CountGroups(), 2);
        EXPECT_EQ(page->Group(0)->name, QByteArray("ContentEditing"));
        EXPECT_EQ(page->Group(1)->name, QByteArray("Link"));
        ToolPaneGroup* group = page->FindGroup("ContentEditing");
        EXPECT_TRUE(group->expanded);
        EXPECT_FALSE(page->FindGroup("Link")->expanded);
        // The modules' own buttons come first; ours follow in order, the lost one nowhere.
        ASSERT_GE(group->items.size(), 2u);
        ToolPaneItem* plainItem = group->items[group->items.size() - 2].get();
        ToolPaneItem* statefulItem = group->items.back().get();
        EXPECT_EQ(plainItem->name, QByteArray("Plain"));
        EXPECT_EQ(statefulItem->name, QByteArray("Stateful"));
        EXPECT_EQ(plainItem->kind, ToolPaneItem::kLabelled);

        // Without an enabled callback an item is off after the first idle update.
        frame->RunIdleUpdate();
        EXPECT_EQ(plainItem->state, ToolPaneItem::kDisabled);
        EXPECT_EQ(statefulItem->state, ToolPaneItem::kNormal);
        QTest::mouseClick(page, Qt::LeftButton, {}, plainItem->rect.center());
        EXPECT_EQ(plain.runs, 0);

        // A checked item runs on button-up.
        stateful.checked = 1;
        frame->RunIdleUpdate();
        EXPECT_EQ(statefulItem->state, ToolPaneItem::kChecked);
        QTest::mousePress(page, Qt::LeftButton, {}, statefulItem->rect.center());
        EXPECT_EQ(stateful.runs, 0);
        QTest::mouseRelease(page, Qt::LeftButton, {}, statefulItem->rect.center());
        EXPECT_EQ(stateful.runs, 1);
        stateful.checked = 0;
        frame->RunIdleUpdate();
        EXPECT_EQ(statefulItem->state, ToolPaneItem::kNormal);
        stateful.enabled = 0;
        frame->RunIdleUpdate();
        EXPECT_EQ(statefulItem->state, ToolPaneItem::kDisabled);

        // A header click expands that group and collapses the other.
        QTest::mouseClick(page, Qt::LeftButton, {}, page->FindGroup("Link")->header.center());
        EXPECT_TRUE(page->FindGroup("Link")->expanded);
        EXPECT_FALSE(group->expanded);
        EXPECT_EQ(plain.frees + stateful.frees, 0);
    }
    // The items free their user data with the page; the lost one is the manager's.
    EXPECT_EQ(stateful.frees, 1);
    EXPECT_GE(plain.frees, 1);
}

TEST(ProgramTaskPanePage, IconGridWrapsBeforeTheRightMargin)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPDE_ToolPanePage page;
    page.resize(200, 300);
    ToolPaneGroup* grid = page.AddGroup("Grid", QStringLiteral("Grid"), false);
    Probe probe;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        PDE_ToolPaneButtonInfo info = probeButton(&probe, name, true);
        info.freeUserData = nullptr;
        if (name[0] == 'f')
            info.onDropDown = [](void* data, int, int, int, int) {
                return ++static_cast<Probe*>(data)->drops;
            };
        grid->AddItem(info);
    }
    page.LayoutGroups();
    struct Place {
        int x;
        int rowStep;
        int width;
    };
    // 32 wide, 2 apart from x 12: the fifth item ends at 180, the sixth would end at 214 > 188.
    const Place places[] = {
        {12, 0, 32}, {46, 0, 32}, {80, 0, 32}, {114, 0, 32}, {148, 0, 32}, {12, 34, 40}};
    const int firstRow = grid->items[0]->rect.top();
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid->items[i]->rect.left(), places[i].x);
        EXPECT_EQ(grid->items[i]->rect.top(), firstRow + places[i].rowStep);
        EXPECT_EQ(grid->items[i]->rect.width(), places[i].width);
        EXPECT_EQ(grid->items[i]->rect.height(), 32);
    }
    EXPECT_EQ(grid->items[5]->kind, ToolPaneItem::kLabelledDropDown);
    EXPECT_EQ(grid->itemArea.bottom(), firstRow + 34 + 36);

    // The drop-down item calls its drop-down callback on the press, not its execute callback.
    page.ToggleGroup(grid);
    page.show();
    QTest::mouseClick(&page, Qt::LeftButton, {}, grid->items[5]->rect.center());
    EXPECT_EQ(probe.drops, 1);
    EXPECT_EQ(probe.runs, 0);
}

}  // namespace

// The pane opens wide enough for its labels: each list item's label fits whole beside its image.
TEST(ProgramTaskPanePage, ThePaneOpensWideEnoughForItsLabels)
{
    Probe probe;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    PDE_ToolPaneButtonInfo info = probeButton(&probe, "Wide", false);
    info.label = QStringLiteral("A label long enough to need a pane wider than it opened && more");
    uiMgr->AddTaskPanelButton("EditingTools", "ContentEditing", info);
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(frame->ShowToolGroup("ContentEditing"));
    ProgramFixture::ProcessEvents();
    CPDE_ToolPanePage* page = frame->EditToolHandler()->CurrentPage();
    ASSERT_TRUE(page);
    ToolPaneItem* item = page->FindGroup("ContentEditing")->items.back().get();
    ASSERT_EQ(item->name, QByteArray("Wide"));
    const int label = QFontMetrics(page->ItemFont())
                          .horizontalAdvance(QStringLiteral(
                              "A label long enough to need a pane wider than it opened & more"));
    EXPECT_GE(page->sizeHint().width(), label);
    EXPECT_GE(page->width(), page->sizeHint().width());
    // The label starts after the margin, the image and the gap, and ends inside the item.
    EXPECT_GE(item->rect.right() - (item->rect.left() + 8 + item->image.width() + 6), label);
}
