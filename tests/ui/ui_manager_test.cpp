/*
 * Checks the pool that hands out menu command ids, first by itself and then through the manager
 * that draws on it. An item takes an id when it is inserted into a menu and gives it back when the
 * menu is destroyed, and in between its name can be run as a command. The remaining tests cover
 * which toolbar set belongs to a window and how a bar is placed when it is shown. Commands are
 * observed through the fixture's frame, which records the ones it receives.
 */
#include "ui_test_env.h"

#include "ui/menu_impl.h"
#include "ui/toolbar_impl.h"

namespace qx::ui::test {
namespace {

// The lowest free id is given out first: after 46001 is released it comes back before 46003 is
// touched.
TEST(CommandIdPool, StartsAt46000AndReusesReleasedIds)
{
    CommandIdBitArray pool;
    EXPECT_EQ(pool.Allocate(), 46000);
    EXPECT_EQ(pool.Allocate(), 46001);
    EXPECT_EQ(pool.Allocate(), 46002);
    pool.Release(46001);
    EXPECT_EQ(pool.Allocate(), 46001);
    pool.Release(46000);
    // Releasing twice must not free two ids. The next two calls give 46000 and then 46003, not
    // 46000 again.
    pool.Release(46000);
    EXPECT_EQ(pool.Allocate(), 46000);
    EXPECT_EQ(pool.Allocate(), 46003);
    pool.Release(45999);  // outside the pool: nothing happens
    pool.Release(48001);
    EXPECT_EQ(pool.BitCount(), 4);
    EXPECT_EQ(pool.CapacityWords(), 2);  // grown to an even number of words
}

TEST(CommandIdPool, EndsAt48000AndFailsWhenUsedUp)
{
    CommandIdBitArray pool;
    int last = 0;
    // Both ends count, so 46000 to 48000 makes 2001 ids. After that 0 means failure, and one
    // release makes room for exactly one more.
    for (int i = 0; i < 2001; ++i)
        last = pool.Allocate();
    EXPECT_EQ(last, 48000);
    // No id of the toolbar-button range (48001 and up) is ever handed out.
    EXPECT_EQ(pool.Allocate(), 0);
    EXPECT_EQ(pool.Allocate(), 0);
    pool.Release(47000);
    EXPECT_EQ(pool.Allocate(), 47000);
    EXPECT_EQ(pool.Allocate(), 0);
}

class UiManagerTest : public UiFixture {};

// A failed insertion leaves the item outside the menu with command id 1, and the same item can be
// inserted once an id is free. As 46010 is then the only free id, it must be the one the item
// gets.
TEST_F(UiManagerTest, InsertionFailsWhenThePoolIsUsedUp)
{
    for (int i = 0; i < 2001; ++i)
        ASSERT_NE(mgr->AllocateMenuCommandId(), 0);
    CReader_Menu* menu = mgr->CreateMenu();
    PDE_MenuItemInfo info;
    info.name = "Late";
    CReader_MenuItem* item = mgr->CreateMenuItem(info, nullptr, 0);
    EXPECT_FALSE(menu->InsertItem(item, -1, 1));
    EXPECT_EQ(item->GetCommandId(), 1);
    EXPECT_EQ(menu->CountItems(), 0);
    mgr->ReleaseMenuCommandId(46010);
    EXPECT_TRUE(menu->InsertItem(item, -1, 1));
    EXPECT_EQ(item->GetCommandId(), 46010);
    mgr->DestroyMenu(menu);
    EXPECT_EQ(mgr->AllocateMenuCommandId(), 46010);  // given back with the item
}

// A result of true means the name was known, not that the command has run: "FitPage" reaches the
// frame during the call, while "Quit" waits in the queue until posted messages are delivered. A
// menu item's name is known only as long as its menu exists.
TEST_F(UiManagerTest, NamedCommandsRunOnlyForKnownNames)
{
    EXPECT_FALSE(mgr->ExecuteMenuCommandByName("NoSuchCommand"));
    EXPECT_FALSE(mgr->ExecuteMenuCommandByName(""));
    EXPECT_TRUE(frame->commands.empty());

    EXPECT_TRUE(mgr->ExecuteMenuCommandByName("FitPage"));  // sent at once
    EXPECT_EQ(frame->commands, std::vector<int> {3230});
    EXPECT_TRUE(mgr->ExecuteMenuCommandByName("Quit"));  // posted
    EXPECT_EQ(frame->commands.size(), 1u);
    platform::deliverPostedMessages(frame.get());
    EXPECT_EQ(frame->commands, (std::vector<int> {3230, 57665}));

    CReader_Menu* menu = mgr->CreateMenu();
    PDE_MenuItemInfo info;
    info.name = "ModuleCommand";
    CReader_MenuItem* item = mgr->CreateMenuItem(info, nullptr, 0);
    menu->InsertItem(item, -1, 1);
    EXPECT_TRUE(mgr->ExecuteMenuCommandByName("ModuleCommand"));
    // The item is read before DestroyMenu, which takes the item with it.
    EXPECT_EQ(frame->commands.back(), item->GetCommandId());
    mgr->DestroyMenu(menu);
    EXPECT_FALSE(mgr->ExecuteMenuCommandByName("ModuleCommand"));
}

// A null or unknown window falls back to a default set: the main frame's normally, the in-place
// frame's while the application is active in place. A known frame gets its own set.
TEST_F(UiManagerTest, FramesResolveToTheirToolbarSets)
{
    TestFrame inPlace(mgr.get());
    mgr->SetInPlaceFrame(&inPlace);
    EXPECT_EQ(mgr->GetToolBarSetOfFrame(nullptr), frame->set);
    EXPECT_EQ(mgr->GetToolBarSetOfFrame(&inPlace), inPlace.set);
    QWidget other;
    EXPECT_EQ(mgr->GetToolBarSetOfFrame(&other), frame->set);
    app.inPlace = 1;
    EXPECT_EQ(mgr->GetToolBarSetOfFrame(nullptr), inPlace.set);
    EXPECT_EQ(inPlace.set->HiddenButtonsRoot(), "EmbeddingWindows\\Toolbars\\ToolBarButtons");
    app.inPlace = 0;
    // The in-place frame is local and dies before the manager, so its set and the manager's
    // pointer to it are both cleared here.
    mgr->DestroyToolBarSet(inPlace.set);
    mgr->SetInPlaceFrame(nullptr);
}

TEST_F(UiManagerTest, ShowToolBarPlacesBarsMarkedForPlacement)
{
    struct PlacingFrame : TestFrame {
        using TestFrame::TestFrame;
        void FloatBarNearView(QToolBar* bar) override { placed.push_back(bar); }
        std::vector<QToolBar*> placed;
    };
    // The fixture's frame is a plain TestFrame, so manager and frame are rebuilt around one that
    // records placements. The manager goes first, in the same order as TearDown.
    mgr.reset();
    frame.reset();
    mgr = std::make_unique<CPE_UIMgrImpl>(&app);
    auto* placing = new PlacingFrame(mgr.get());
    frame.reset(placing);
    mgr->SetMainFrame(placing);
    auto* bar = static_cast<CPE_ToolBarImpl*>(mgr->FindToolBar("Later", nullptr, 1));
    bar->m_needsPlacement = 1;
    mgr->ShowToolBar(bar, 0);
    EXPECT_FALSE(bar->IsVisible());
    mgr->ShowToolBar(bar, 1);
    EXPECT_TRUE(bar->IsVisible());
    // The count covers the hide and the show together, so hiding a marked bar places nothing.
    EXPECT_EQ(placing->placed.size(), 1u);  // only once
}

}  // namespace
}  // namespace qx::ui::test
