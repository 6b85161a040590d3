/*
 * Checks how menus, their items and the manager mgr work together: ids on insertion, lookup,
 * removal, accelerators, visibility, popup choice and loading from a QMenu. The last argument of
 * InsertItem settles ownership: with 1 the item goes away with the menu or on removal, with 0 the
 * test must destroy it. Menus made by menu() and items pushed to loose are destroyed in TearDown.
 */
#include "ui_test_env.h"

#include "ui/menu_impl.h"

#include <QMenu>

namespace qx::ui::test {
namespace {

class MenuTest : public UiFixture {
protected:
    // Both loops need mgr, so the base fixture is torn down last. A menu that a test destroys
    // itself must be taken off the list first, or it would be destroyed twice.
    void TearDown() override
    {
        for (CReader_Menu* m : menus)
            mgr->DestroyMenu(m);
        for (CReader_MenuItem* i : loose)
            mgr->DestroyMenuItem(i);
        UiFixture::TearDown();
    }
    CPE_MenuImpl* menu()
    {
        menus.push_back(mgr->CreateMenu());
        return static_cast<CPE_MenuImpl*>(menus.back());
    }
    // The new item is recorded nowhere: the caller either inserts it as owned or pushes it to
    // loose.
    CPE_MenuItemImpl* item(
        const char* name, bool separator = false, CReader_Menu* submenu = nullptr)
    {
        PDE_MenuItemInfo info;
        info.name = name;
        info.caption = QString::fromLatin1(name);
        info.separator = separator;
        return static_cast<CPE_MenuItemImpl*>(mgr->CreateMenuItem(info, submenu, 1));
    }
    std::vector<CReader_Menu*> menus;
    std::vector<CReader_MenuItem*> loose;
};

TEST_F(MenuTest, CommandIdsOfNewItems)
{
    CPE_MenuItemImpl* plain = item("Plain");
    CPE_MenuItemImpl* separator = item("Sep", true);
    CReader_Menu* sub = mgr->CreateMenu();
    // The separator flag is set as well, yet the id is -1 and not 0: a submenu outweighs the flag.
    CPE_MenuItemImpl* host = item("Host", true, sub);
    EXPECT_EQ(plain->GetCommandId(), 1);
    EXPECT_EQ(separator->GetCommandId(), 0);
    EXPECT_EQ(host->GetCommandId(), -1);
    EXPECT_EQ(sub->GetParentItem(), host);
    CPE_MenuImpl* m = menu();
    // Until insertion a plain item carries the provisional id 1; InsertItem swaps it for an
    // allocated one, here 46000.
    ASSERT_TRUE(m->InsertItem(plain, -1, 1));
    EXPECT_EQ(plain->GetCommandId(), 46000);
    ASSERT_TRUE(m->InsertItem(separator, -1, 1));
    ASSERT_TRUE(m->InsertItem(host, -1, 1));
    EXPECT_EQ(host->GetCommandId(), -1);
    EXPECT_EQ(host->Button()->menu(), static_cast<CPE_MenuImpl*>(sub)->MenuButton());
    EXPECT_EQ(mgr->MenuItems().size(), 3u);
}

TEST_F(MenuTest, InsertingAnItemAlreadyInTheMenuIsRefused)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* a = item("A");
    ASSERT_TRUE(m->InsertItem(a, -1, 1));
    int id = a->GetCommandId();
    EXPECT_FALSE(m->InsertItem(a, 0, 1));
    EXPECT_EQ(m->CountItems(), 1);
    EXPECT_EQ(a->GetCommandId(), id);
    EXPECT_EQ(m->MenuButton()->actions().size(), 1);
}

TEST_F(MenuTest, SearchesByNameAndCommand)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* first = item("Same");
    CPE_MenuItemImpl* second = item("Same");
    m->InsertItem(first, -1, 1);
    m->InsertItem(second, 0, 1);  // now first in menu order
    CReader_Menu* sub = m->InsertSubMenu({"Sub", "Sub"}, -1);
    ASSERT_NE(sub, nullptr);
    CPE_MenuItemImpl* deep = item("Deep");
    sub->InsertItem(deep, -1, 1);
    // The menu order is second, first, Sub, so Same matches at index 0. With 0 as last argument
    // FindItem stays in this menu, with 1 it also looks inside Sub.
    EXPECT_EQ(m->FindItem("Same", 0), second);
    EXPECT_EQ(m->FindItemIndex("Same"), 0);
    EXPECT_EQ(m->FindItem("Deep", 0), nullptr);
    EXPECT_EQ(m->FindItem("Deep", 1), deep);
    EXPECT_EQ(m->FindItemByCommand(first->GetCommandId()), first);
    EXPECT_EQ(m->GetItem(5), nullptr);
    EXPECT_EQ(m->GetItemIndex(deep), -1);
}

TEST_F(MenuTest, RemovingReturnsIdsOfOwnedItemsOnly)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* owned = item("Owned");
    CPE_MenuItemImpl* kept = item("Kept");
    m->InsertItem(owned, -1, 1);
    // Inserted with 0, kept survives its removal from the menu, so it goes to loose for TearDown
    // to destroy.
    m->InsertItem(kept, -1, 0);
    loose.push_back(kept);
    int ownedId = owned->GetCommandId();
    int keptId = kept->GetCommandId();
    m->RemoveItem(owned);  // deleted, its id goes back to the pool
    m->RemoveItem(kept);
    EXPECT_EQ(m->CountItems(), 0);
    EXPECT_EQ(kept->GetCommandId(), keptId);
    // Though still alive, kept has left the manager's item list and holds on to its id; the next
    // allocation reuses the id of owned.
    EXPECT_EQ(mgr->FindMenuItemIndex(kept), -1);
    EXPECT_EQ(mgr->AllocateMenuCommandId(), ownedId);
}

TEST_F(MenuTest, ShortcutGoesToTheDefaultTableUnlessTheCommandHasOne)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* a = item("A");
    a->SetShortcut(1, 1, 0, 'E');
    m->InsertItem(a, -1, 1);
    const CPE_AccelTable::Record* r = frame->accel.m_default.Lookup(a->GetCommandId());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->flags, QX_FVIRTKEY | QX_FCONTROL | QX_FSHIFT);
    EXPECT_EQ(r->key, 'E');

    CPE_MenuItemImpl* b = item("B");
    // Filed under 46001 in advance: A took 46000, so B gets the next id. As the command then has
    // an effective accelerator, B adds no default one and its text shows the effective Alt+B.
    frame->accel.m_effective.SetEntry(PackAccel(QX_FVIRTKEY | QX_FALT, 'B'), 46001);
    b->SetShortcut(1, 0, 0, 'B');
    m->InsertItem(b, -1, 1);
    ASSERT_EQ(b->GetCommandId(), 46001);
    EXPECT_EQ(frame->accel.m_default.Lookup(46001), nullptr);
    EXPECT_EQ(b->GetDisplayText(), "B\tAlt+B");
}

TEST_F(MenuTest, HidingKeepsOrRemovesTheAccelerator)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* a = item("A");
    m->InsertItem(a, -1, 1);
    frame->accel.m_effective.SetEntry(PackAccel(QX_FVIRTKEY | QX_FCONTROL, 'J'), a->GetCommandId());
    // With 0 as second argument the accelerator stays although the button is hidden; the same call
    // with 1 removes it.
    a->SetVisible(0, 0);
    EXPECT_FALSE(a->Button()->isVisible());
    EXPECT_NE(frame->accel.m_effective.Lookup(a->GetCommandId()), nullptr);
    a->SetVisible(0, 1);
    EXPECT_EQ(frame->accel.m_effective.Lookup(a->GetCommandId()), nullptr);
}

TEST_F(MenuTest, HiddenItemsDoNotRunTheirCommand)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* a = item("A");
    // Static, so that a lambda without captures can reach it, and set to 0 again because a static
    // outlives one run of the test.
    static int runs = 0;
    runs = 0;
    a->SetExecuteCallback([](void*) { ++runs; });
    m->InsertItem(a, -1, 1);
    EXPECT_TRUE(mgr->RunModuleCommand(a->GetCommandId()));
    a->SetVisible(0, 0);
    EXPECT_FALSE(mgr->RunModuleCommand(a->GetCommandId()));
    EXPECT_EQ(runs, 1);
}

TEST_F(MenuTest, TrackPopupReturnsTheChosenItem)
{
    CPE_MenuImpl* empty = menu();
    EXPECT_EQ(empty->TrackPopup(nullptr, 1, 2), nullptr);
    EXPECT_EQ(app.menusShown, 0);

    CPE_MenuImpl* m = menu();
    CReader_Menu* sub = m->InsertSubMenu({"Sub", "Sub"}, -1);
    CPE_MenuItemImpl* deep = item("Deep");
    sub->InsertItem(deep, -1, 1);
    // app answers the popup with this id, and TrackPopup turns it back into an item, even one
    // inside a submenu. 0 means nothing was chosen and gives null, but the menu still counts as
    // shown.
    app.chosenCommand = deep->GetCommandId();
    EXPECT_EQ(m->TrackPopup(nullptr, 1, 2), deep);
    app.chosenCommand = 0;
    EXPECT_EQ(m->TrackPopup(nullptr, 1, 2), nullptr);
    EXPECT_EQ(app.menusShown, 2);
}

TEST_F(MenuTest, LoadingAQMenuWrapsItsEntries)
{
    QMenu source;
    setCommandIdOf(source.addAction("&Open"), 57601);
    source.addSeparator();
    QMenu* child = source.addMenu("More");
    setCommandIdOf(child->addAction("Print"), 57607);
    // names mirrors source position by position, submenus included. Its second entry fills the
    // separator's place, so that MoreMenu lines up with More. Names come from here, ids from
    // source.
    QMenu names;
    names.addAction("OpenCmd");
    names.addAction("");
    names.addMenu("MoreMenu")->addAction("PrintCmd");

    CPE_MenuImpl* m = menu();
    m->LoadFromMenuWithNames(&source, &names);
    ASSERT_EQ(m->CountItems(), 3);
    EXPECT_EQ(m->GetItem(0)->GetName(), "OpenCmd");
    EXPECT_EQ(m->GetItem(0)->GetCommandId(), 57601);
    EXPECT_TRUE(m->GetItem(1)->IsSeparator());
    ASSERT_NE(m->GetItem(2)->GetSubMenu(), nullptr);
    CReader_MenuItem* print = m->FindItem("PrintCmd", 1);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->GetCommandId(), 57607);
    EXPECT_EQ(m->FindItem("MoreMenu", 0), m->GetItem(2));

    auto* open = static_cast<CPE_MenuItemImpl*>(m->GetItem(0));
    open->SetEnabledCallback([](void*) -> BOOL { return 1; });
    EXPECT_EQ(mgr->MenuItemsToUpdate().size(), 1u);
    CPE_MenuItemImpl* module = item("Module");
    module->SetEnabledCallback([](void*) -> BOOL { return 1; });
    EXPECT_EQ(mgr->MenuItemsToUpdate().size(), 1u);
    loose.push_back(module);
}

TEST_F(MenuTest, ItemsReleaseTheirUserDataWhenDestroyed)
{
    static int released = 0;
    released = 0;
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* a = item("A");
    a->SetUserData(&released, [](void* p) { ++*static_cast<int*>(p); });
    m->InsertItem(a, -1, 1);
    mgr->DestroyMenu(m);
    // The menu is already gone, taking a with it; clearing the list keeps TearDown from destroying
    // it again.
    menus.clear();
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(mgr->MenuItems().empty());
}

}  // namespace
}  // namespace qx::ui::test
