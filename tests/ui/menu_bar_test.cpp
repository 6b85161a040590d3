/*
 * Tests menus in three parts: searches through a model made of plain structs, the menu bar with
 * its saved state, export and embedded window, and the buttons that stand for menu items. The bar
 * tests depend on the settings store and on global application names, which their fixture empties
 * before and after each test. In the button tests an item and its button point at each other;
 * copying the button moves the item's link to the copy, and deleting that copy clears the link.
 * Menus come from the manager and go back to it before the base fixture is torn down.
 */
#include "ui_test_env.h"

#include "host/registry_manager.h"
#include "ui/adv_wnd.h"
#include "ui/menu_bar.h"
#include "ui/menu_btn.h"
#include "ui/menu_impl.h"

#include <QMenu>
#include <QPainter>

#include <memory>

namespace qx::ui::test {
namespace {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

// A menu model of fixed items (command ids the UI manager never hands out).
struct ModelItem : CReader_MenuItem {
    ModelItem(int id, const char* name, CReader_Menu* sub = nullptr)
        : id(id)
        , name(name)
        , sub(sub)
    {}
    int GetCommandId() override { return id; }
    QByteArray GetName() override { return name; }
    CReader_Menu* GetSubMenu() override { return sub; }
    int id;
    QByteArray name;
    // Not owned: the submenu is a separate object that must live as long as it is searched.
    CReader_Menu* sub;
};

struct ModelMenu : CReader_Menu {
    int CountItems() override { return static_cast<int>(items.size()); }
    CReader_MenuItem* GetItem(int i) override
    {
        // The bounds are checked before the cast, which would turn -1 into a huge index; outside
        // them the answer is null.
        return i >= 0 && i < CountItems() ? items[static_cast<std::size_t>(i)].get() : nullptr;
    }
    ModelItem* add(int id, const char* name, CReader_Menu* sub = nullptr)
    {
        items.push_back(std::make_unique<ModelItem>(id, name, sub));
        return items.back().get();
    }
    // Held by pointer, so the addresses that add() returned stay valid when the vector grows.
    std::vector<std::unique_ptr<ModelItem>> items;
};

TEST(MenuModelLookupTest, SearchesByCommandAndByName)
{
    // The tree: root holds File (-1) and TopRecent (57616); File holds Open (100), an unnamed
    // entry (0) and Recent (57616), which leads to RecentEntry (9001). Submenus are declared
    // before the menus that point to them, so they are destroyed after them.
    ModelMenu recent;
    ModelItem* recentEntry = recent.add(9001, "RecentEntry");
    ModelMenu file;
    ModelItem* open = file.add(100, "Open");
    file.add(0, "");
    ModelItem* recentHost = file.add(57616, "Recent", &recent);
    ModelMenu root;
    ModelItem* fileHost = root.add(-1, "File", &file);
    ModelItem* topRecent = root.add(57616, "TopRecent");

    struct Case {
        CReader_Menu* root;
        int command;
        CReader_MenuItem* expected;
    };
    // Ids 0 and -1 both occur in the tree, on the unnamed entry and on File, and still find
    // nothing. Starting at file makes Recent a direct item, so 57616 then matches it.
    const Case cases[] = {
        {&root, 100, open},
        {&root, 0, nullptr},
        {&root, -1, nullptr},
        {nullptr, 100, nullptr},
        // 57616 below the root is neither matched nor entered.
        {&root, 9001, nullptr},
        {&root, 57616, topRecent},
        {&file, 57616, recentHost},
        {&root, 4242, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMenuModelItemByCommand(c.root, c.command), c.expected) << c.command;
    (void)recentEntry;

    // A miss leaves the output as it was, so a caller cannot recognise one by an empty name.
    QByteArray name = "unchanged";
    GetMenuModelItemName(&root, 4242, name);
    EXPECT_EQ(name, "unchanged");
    GetMenuModelItemName(&root, 100, name);
    EXPECT_EQ(name, "Open");

    EXPECT_EQ(FindMenuModelItemByName(&root, "File", 0), fileHost);
    EXPECT_EQ(FindMenuModelItemByName(&root, "Open", 0), nullptr);
    EXPECT_EQ(FindMenuModelItemByName(&root, "Open", 1), open);
    // The last argument lets the search go below the given menu. Unlike the search by command, it
    // also enters the submenu of 57616.
    EXPECT_EQ(FindMenuModelItemByName(&root, "RecentEntry", 1), recentEntry);
    // Unnamed items below the root are not compared.
    EXPECT_EQ(FindMenuModelItemByName(&root, "", 1), nullptr);
    EXPECT_EQ(FindMenuModelItemByName(nullptr, "Open", 1), nullptr);
    EXPECT_EQ(FindMenuModelCommandByName(&root, "Open", 1), 100);
    EXPECT_EQ(FindMenuModelCommandByName(&root, "Missing", 1), 0);
}

class MenuBarTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The names are global and decide where the state is stored, so a value left by another
        // test would move the section.
        qx::host::SetAppRegistryNames(QString(), QString());
        bar = new CPE_MenuBar;
        bar->SetApp(&app);
        bar->Create(frame.get(), 0, qx::ui::kMenuBarId);
        frame->show();
    }
    void TearDown() override
    {
        qx::host::SetAppRegistryNames(QString(), QString());
        UiFixture::TearDown();
    }
    CPE_MenuBar* bar = nullptr;
};

TEST_F(MenuBarTest, SectionFollowsProfileAndApplicationKey)
{
    struct Case {
        QString key, product, profile, section;
    };
    // A profile wins over key and product and is used as given, so it brings its own trailing
    // backslash. Without one, the long path needs the key; a product alone still gives the bare
    // "MenuBar".
    const Case cases[] = {
        {"", "", "", "MenuBar"},
        {"", "QuorixPDF", "", "MenuBar"},
        {"QuorixSoft", "QuorixPDF", "", "SOFTWARE\\QuorixSoft\\QuorixPDF\\MenuBar\\MenuBar"},
        {"QuorixSoft", "QuorixPDF", "Workspace\\", "Workspace\\MenuBar"},
    };
    for (const Case& c : cases) {
        qx::host::SetAppRegistryNames(c.key, c.product);
        EXPECT_EQ(CPE_MenuBar::StateSection(c.profile), c.section) << c.key.toStdString();
    }
}

TEST_F(MenuBarTest, FloatingBarStartsDockedAndStateIsWrittenFromThePresentOne)
{
    SettingsStore& store = SettingsStore::instance();
    const QString key = CPE_MenuBar::StateSection(QString());
    EXPECT_FALSE(bar->LoadState(QString(), 0, 0));  // no section yet
    store.setDword(HKEY_CURRENT_USER, key, "IsFloating", 1);
    store.setDword(HKEY_CURRENT_USER, key, "MRUWidth", 321);
    store.setDword(HKEY_CURRENT_USER, key, "IsVisible", 0);
    ASSERT_TRUE(bar->LoadState(QString(), 0, 0));
    EXPECT_TRUE(bar->IsStateRestored());
    // The stored 1 is dropped on loading, while the width and the visibility are taken over.
    EXPECT_EQ(bar->GetState().recentFloating, 0);
    EXPECT_EQ(bar->GetState().mruWidth, 321);
    EXPECT_EQ(bar->GetState().recentVisible, 0);
    EXPECT_EQ(bar->GetState().id, qx::ui::kMenuBarId);  // missing values keep theirs

    bar->ShowControlBar(0, 0, 0);
    ASSERT_TRUE(bar->SaveState(QString(), 0, 0));
    // The last argument is the answer for a missing value, so 0 and not 7 shows that the value was
    // read from the store.
    EXPECT_EQ(store.readDword(HKEY_CURRENT_USER, key, "IsFloating", 7), 0u);
    EXPECT_EQ(store.readDword(HKEY_CURRENT_USER, key, "IsVisible", 7), 0u);
    EXPECT_EQ(store.readDword(HKEY_CURRENT_USER, key, "MRUWidth"), 321u);
    EXPECT_EQ(store.readBinary(HKEY_CURRENT_USER, key, "RectRecentDocked").size(), 16);
    bar->ShowControlBar(1, 0, 0);
    ASSERT_TRUE(bar->SaveState(QString(), 0, 0));
    EXPECT_EQ(store.readDword(HKEY_CURRENT_USER, key, "IsVisible"), 1u);
    // Running in place: nothing is written.
    app.inPlace = 1;
    bar->ShowControlBar(0, 0, 0);
    // Success is reported although nothing is written. The bar is hidden by now, so the 1 that
    // stays in the store proves it was left alone.
    EXPECT_TRUE(bar->SaveState(QString(), 0, 0));
    EXPECT_EQ(store.readDword(HKEY_CURRENT_USER, key, "IsVisible"), 1u);
}

TEST_F(MenuBarTest, ExportedMenuMakesTheLastCommandTheDefault)
{
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Open"));
    QAction* first = bar->addAction(QStringLiteral("First"));
    first->setData(101);
    bar->addSeparator();
    QAction* disabled = bar->addAction(QStringLiteral("Off"));
    disabled->setData(102);
    disabled->setEnabled(false);
    QAction* broken = bar->addAction(QStringLiteral("Column"));
    broken->setData(103);
    // Two marks are exported separately: this style becomes qx_menu_break, while qx_menu_bar_break
    // and qx_item_data keep their names.
    broken->setProperty("qx_button_style", QX_TBBS_BREAK);
    broken->setProperty("qx_menu_bar_break", true);
    broken->setProperty("qx_item_data", 77);

    std::unique_ptr<QMenu> menu(bar->ExportToMenu());
    ASSERT_TRUE(menu);
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 5);
    // The entry refers to the bar's own submenu, not to a copy of it.
    EXPECT_EQ(entries[0]->menu(), file);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(entries[1]->data().toInt(), 101);
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_FALSE(entries[3]->isEnabled());
    EXPECT_TRUE(entries[4]->property("qx_menu_break").toBool());
    EXPECT_TRUE(entries[4]->property("qx_menu_bar_break").toBool());
    EXPECT_EQ(entries[4]->property("qx_item_data").toInt(), 77);
    EXPECT_FALSE(entries[1]->property("qx_menu_break").toBool());
    EXPECT_EQ(menu->defaultAction(), entries[4]);

    // A bar without buttons gives no menu, unless its id is 0 or -1.
    QMainWindow other;
    auto* empty = new CPE_MenuBar;
    // The id 5 keeps this empty bar out of the exception for 0 and -1.
    empty->Create(&other, 0, 5);
    EXPECT_EQ(empty->ExportToMenu(), nullptr);
}

TEST_F(MenuBarTest, AdvancedWindowIsListedOnceAndHidesAgain)
{
    struct Frame : TestFrame {
        using TestFrame::TestFrame;
        // The manager gets both windows from the main frame. They start as null, so the test can
        // try the calls before and after they exist.
        CPE_MenuBar* GetMenuBarWnd() override { return menuBar; }
        CAdvWnd* GetAdvWnd() override { return adv; }
        CPE_MenuBar* menuBar = nullptr;
        CAdvWnd* adv = nullptr;
    } withAdv(mgr.get());
    mgr->SetMainFrame(&withAdv);
    EXPECT_EQ(mgr->ShowAdvWnd(5), 0);  // no menu bar
    withAdv.menuBar = new CPE_MenuBar;
    withAdv.menuBar->Create(&withAdv, 0, qx::ui::kMenuBarId);
    withAdv.adv = new CAdvWnd(withAdv.menuBar);
    withAdv.show();
    EXPECT_EQ(mgr->GetAdvWnd(1), withAdv.adv);
    // With flag 3 set, GetAdvWnd(1) gives null and GetAdvWnd(0) still gives the window, so the
    // argument decides whether the flag counts.
    mgr->SetAdvWndFlag(3);
    EXPECT_EQ(mgr->GetAdvWnd(1), nullptr);
    EXPECT_EQ(mgr->GetAdvWnd(0), withAdv.adv);

    // A negative value is refused, a positive one shows the window and becomes the bar's reserve,
    // and 0 takes the window out again. Repeating 5 succeeds without adding a second child.
    EXPECT_EQ(mgr->ShowAdvWnd(-1), 0);
    EXPECT_EQ(mgr->ShowAdvWnd(5), 1);
    EXPECT_EQ(mgr->ShowAdvWnd(5), 1);
    EXPECT_EQ(withAdv.menuBar->EmbeddedChildren().size(), 1u);
    EXPECT_EQ(withAdv.menuBar->Reserve(), 5);
    EXPECT_TRUE(withAdv.adv->isVisible());
    EXPECT_EQ(withAdv.adv->size(), QSize(160, 25));
    EXPECT_EQ(mgr->ShowAdvWnd(0), 1);
    EXPECT_TRUE(withAdv.menuBar->EmbeddedChildren().empty());
    EXPECT_FALSE(withAdv.adv->isVisible());
    // withAdv is a local, so the manager gets the fixture's frame back before it could be left
    // with a dangling pointer.
    mgr->SetMainFrame(frame.get());
}

// ---- Menu buttons ----

class MenuButtonTest : public UiFixture {
protected:
    void TearDown() override
    {
        for (CReader_Menu* m : menus)
            mgr->DestroyMenu(m);
        UiFixture::TearDown();
    }
    // Each menu is recorded for TearDown, so it is destroyed even when an ASSERT ends the test
    // early.
    CPE_MenuImpl* menu()
    {
        menus.push_back(mgr->CreateMenu());
        return static_cast<CPE_MenuImpl*>(menus.back());
    }
    CPE_MenuItemImpl* item(const char* name)
    {
        PDE_MenuItemInfo info;
        info.name = name;
        info.caption = QString::fromLatin1(name);
        return static_cast<CPE_MenuItemImpl*>(mgr->CreateMenuItem(info, nullptr, 1));
    }
    std::vector<CReader_Menu*> menus;
};

TEST_F(MenuButtonTest, InsertAtMinusOneOrCountAppendsBeyondFails)
{
    CPE_MenuBtn host(-1, nullptr, QStringLiteral("TEMPMENU"));
    const CPE_MenuBtn a(1, nullptr, "a"), b(2, nullptr, "b"), c(3, nullptr, "c");
    struct Case {
        const CPE_MenuBtn* button;
        int index;
        BOOL result;
        std::vector<int> order;
    };
    // The rows run in turn on the same host, and order is its whole list after each. A refused
    // insert changes nothing, so button 3 appears only in the last row, where index 0 puts it
    // before 1 and 2.
    const Case cases[] = {
        {&a, -1, 1, {1}},
        {&b, 1, 1, {1, 2}},  // at the count
        {&c, 3, 0, {1, 2}},  // count + 1
        {&c, -2, 0, {1, 2}},
        {&c, 0, 1, {3, 1, 2}},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(host.InsertSubItem(*t.button, t.index), t.result) << t.index;
        std::vector<int> order;
        for (CPE_ToolbarMenuButton* child : host.Children())
            order.push_back(child->m_commandId);
        EXPECT_EQ(order, t.order);
    }
    EXPECT_EQ(host.GetSubItem(3), nullptr);
    EXPECT_EQ(host.GetSubItem(0)->m_commandId, 3);
    // The host keeps its own copy of an inserted button, so the address of a is unknown to it
    // although a child with id 1 exists.
    EXPECT_FALSE(host.RemoveSubItem(const_cast<CPE_MenuBtn*>(&a)));  // not a child
    // With three children, 3 is the count: good for an insert, but no child to remove.
    EXPECT_FALSE(host.RemoveSubItemAt(3));
    EXPECT_TRUE(host.RemoveSubItemAt(0));
    EXPECT_EQ(host.Children().size(), 2u);
}

TEST_F(MenuButtonTest, CopiesRelinkItemsAndADeletedCopyLeavesNoDanglingButton)
{
    CPE_MenuImpl* m = menu();
    CPE_MenuItemImpl* open = item("Open");
    CPE_MenuItemImpl* save = item("Save");
    ASSERT_TRUE(m->InsertItem(open, -1, 1));
    ASSERT_TRUE(m->InsertItem(save, -1, 1));
    ASSERT_EQ(m->HostButton().Children().size(), 2u);
    // Inserting an item makes a button for it in the menu's host button and points the item at it.
    EXPECT_EQ(open->MenuBtn(), m->HostButton().GetSubItem(0));
    EXPECT_EQ(m->HostButton().m_text, QStringLiteral("TEMPMENU"));

    // The menu bar's copy: every item now points to its new copy.
    auto* copy = new CPE_MenuBtn;
    copy->CopyFrom(m->HostButton());
    ASSERT_EQ(copy->Children().size(), 2u);
    EXPECT_EQ(open->MenuBtn(), copy->GetSubItem(0));
    EXPECT_EQ(save->MenuBtn(), copy->GetSubItem(1));
    EXPECT_EQ(static_cast<CPE_MenuBtn*>(copy->GetSubItem(1))->Item(), save);
    // The title goes to the button the item is linked to, which is now the one in the copy.
    open->SetTitle(QStringLiteral("Open..."));
    EXPECT_EQ(copy->GetSubItem(0)->m_text, QStringLiteral("Open..."));

    // The copy goes (popup closed, menu rebuilt): the items write into no freed button.
    delete copy;
    // The link becomes null and does not fall back to the host's button. The item keeps its title
    // itself, so setting it still works.
    EXPECT_EQ(open->MenuBtn(), nullptr);
    open->SetTitle(QStringLiteral("Open again"));
    open->SetVisible(0, 0);
    EXPECT_EQ(open->GetTitle(), QStringLiteral("Open again"));

    // The popup is built from the current children every time.
    CPE_MenuBtn again;
    again.CopySubItems(m->HostButton());
    // Written straight to the child and past the item; a popup built from the item's title would
    // show "Save".
    again.GetSubItem(1)->m_text = QStringLiteral("Keep");
    std::unique_ptr<QMenu> popup(again.OpenPopupMenu());
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_EQ(popup->actions()[1]->text(), QStringLiteral("Keep"));
    EXPECT_TRUE(again.Image().isNull());
    // The host loses its button for the item even though a copy of that button still exists in
    // again.
    m->RemoveItem(save);
    EXPECT_EQ(m->HostButton().Children().size(), 1u);
}

TEST_F(MenuButtonTest, HighlightedOwnerDrawnItemShowsTheHighlightBeneathTheHandler)
{
    struct Handler : IReader_MenuOwnerDrawHandler {
        QSize MeasureItem(QSize* out, void* data) override
        {
            measured = data;
            // A null out gives an empty size; otherwise the size is returned and out itself is not
            // written.
            return out ? QSize(90, 30) : QSize();
        }
        void DrawItem(void* data, QPainter* p, const QRect& rect) override
        {
            drawn = data;
            p->fillRect(rect.center().x() - 2, rect.center().y() - 2, 5, 5, Qt::red);
        }
        void* measured = nullptr;
        void* drawn = nullptr;
    } handler;
    CPE_OwnerDrawMenuBtn button(&handler, 46000, QStringLiteral("Item"));
    int itemData = 0;
    // The address of a local serves as a token: the handler must get exactly this pointer back.
    // The field holds it as an integer wide enough for a pointer.
    button.m_itemData = reinterpret_cast<quintptr>(&itemData);
    // The handler's 90 x 30 wins over the size passed in.
    EXPECT_EQ(button.OnCalculateSize(QSize(10, 10)), QSize(90, 30));
    EXPECT_EQ(handler.measured, &itemData);
    CPE_OwnerDrawMenuBtn copy;
    copy.CopyFrom(button);
    // The copy refers to the same handler, which therefore has to outlive both buttons.
    EXPECT_EQ(copy.Handler(), &handler);

    for (bool highlighted : {false, true}) {
        QImage image(90, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&image);
            button.OnDraw(&p, image.rect(), highlighted);
        }
        // The centre of a 90 x 30 QRect is (44, 14), so the red square covers 42 to 46 by 12 to 16
        // and includes (45, 15) even over the highlight. (4, 15) lies outside it and shows what
        // the button itself painted.
        EXPECT_EQ(image.pixelColor(45, 15), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(4, 15) != QColor(Qt::white), highlighted);
    }
    EXPECT_EQ(handler.drawn, &itemData);
}

}  // namespace
}  // namespace qx::ui::test
