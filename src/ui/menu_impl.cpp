/*
 * Keeps a module's menu model in step with two mirrors of it: the live QMenu with its actions, and
 * the tree of host buttons below m_hostBtn. Inserting an item registers it with the manager, gives
 * it an action and adds a host child; removing it undoes this, and the item's setters write
 * through to the mirrors. A command chosen in the live menu goes to the main frame's target as
 * WM_COMMAND, while a context menu runs on a temporary copy and the chosen id is looked up in the
 * model. Menus and items point at each other, so each destructor cuts those links before it frees
 * anything.
 */
#include "ui/menu_impl.h"

#include "host/app.h"
#include "platform/messages.h"
#include "ui/accelerator.h"
#include "ui/bar_frame.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager_impl.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include <algorithm>

namespace {

// The in-place frame replaces the main frame only when the caller asks for it and the manager is
// active in place. A missing manager or frame gives null, which the callers take as having no
// accelerators.
CPE_AccelMgr* frameAccelMgr(CPE_UIMgrImpl* mgr, bool inPlaceWhenActive)
{
    if (!mgr)
        return nullptr;
    IReader_BarFrame* frame = mgr->MainFrame();
    if (inPlaceWhenActive && mgr->IsInPlaceActive())
        frame = mgr->InPlaceFrame();
    return frame ? frame->GetAccelMgr() : nullptr;
}

void connectCommand(CPE_UIMgrImpl* mgr, QAction* action)
{
    // The action is also the context object, so the connection ends with it. The manager is
    // captured as a plain pointer and must outlive the action.
    QObject::connect(action, &QAction::triggered, action, [mgr, action]() {
        // Read at trigger time, so an id changed later through SetCommandId is the one sent.
        // Separators (0) and submenus (-1) send nothing.
        int id = qx::ui::commandIdOf(action);
        IReader_BarFrame* frame = mgr ? mgr->MainFrame() : nullptr;
        qx::platform::MessageTarget* target = frame ? frame->GetCommandTarget() : nullptr;
        if (target && id > 0)
            target->sendMessage(WM_COMMAND, static_cast<qx::platform::WParam>(id & 0xFFFF), 0);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPE_MenuImpl

CPE_MenuImpl::CPE_MenuImpl(CPE_UIMgrImpl* uiMgr)
    : m_uiMgr(uiMgr)
{}

CPE_MenuImpl::~CPE_MenuImpl()
{
    // The parent's action must let go of the QMenu before it is deleted below, and the parent item
    // must not keep a pointer to this menu.
    if (m_parentItem) {
        if (m_parentItem->m_button)
            m_parentItem->m_button->setMenu(nullptr);
        if (m_parentItem->m_submenu == this)
            m_parentItem->m_submenu = nullptr;
        m_parentItem = nullptr;
    }
    // A QMenu taken over from a wrapped entry belongs to the menu tree it was copied into and is
    // left alone here.
    if (m_ownsMenuButton)
        delete m_menuButton.data();
    std::vector<CPE_MenuItemImpl*> items;
    items.swap(m_items);
    for (CPE_MenuItemImpl* item : items) {
        // Without a parent menu the item's destructor does not reach back into this menu's list
        // and host buttons, which are being torn down.
        item->m_parentMenu = nullptr;
        if (item->m_ownedByMenu) {
            delete item;
        } else if (item->m_extraFlag == 0) {
            item->m_button = nullptr;
        }
    }
}

// The text counts only on the first call; later calls keep the existing QMenu. Linking at the end
// lets a submenu that was empty until now appear under its parent's action.
void CPE_MenuImpl::EnsureMenuButton(const QString& text)
{
    if (m_menuButton)
        return;
    m_menuButton = new QMenu(text);
    m_ownsMenuButton = true;
    if (m_parentItem)
        m_parentItem->LinkSubMenuToButton();
}

CReader_MenuItem* CPE_MenuImpl::GetParentItem()
{
    return m_parentItem;
}

// Returns 0 for an item of another class, a duplicate or a refused registration, before this menu
// is changed; the item then still belongs to the caller. The duplicate test comes before the
// registration so that an item already here is not registered again.
BOOL CPE_MenuImpl::InsertItem(CReader_MenuItem* item, int position, BOOL owned)
{
    auto* impl = dynamic_cast<CPE_MenuItemImpl*>(item);
    if (!impl)
        return 0;
    if (std::find(m_items.begin(), m_items.end(), impl) != m_items.end())
        return 0;
    // An item without a free command id cannot be routed: refuse it.
    if (m_uiMgr && !m_uiMgr->RegisterMenuItem(impl))
        return 0;

    EnsureMenuButton(m_parentItem && m_parentItem->m_button ? m_parentItem->GetTitle()
                                                            : QStringLiteral("TEMPMENU"));
    const int count = static_cast<int>(m_items.size());
    // With 3 items, positions -1 and 7 both become 3, which appends.
    if (position < 0 || position > count)
        position = count;

    // An item wrapped from a loaded menu arrives with its action already in the QMenu, so it skips
    // this whole block.
    if (!impl->m_button) {
        // An index of -1 means that no image was added to the shared lists yet, so an item taken
        // out and inserted again does not add its bitmap twice.
        if (impl->m_imageIndex == -1 && !impl->m_bitmap.isNull()) {
            impl->m_imageIndex = CPE_ToolBarImageList::SharedSmall().Add(impl->m_bitmap);
            CPE_ToolBarImageList::SharedLarge().Add(qx::ui::scaledIcon(impl->m_bitmap, 24));
        }
        // Items may lack an action, so the next one that has an action marks the place. Inserting
        // at 1 where item 1 has none and item 2 has one goes before item 2; if none follows, null
        // appends.
        QAction* before = nullptr;
        for (int i = position; i < count && !before; ++i)
            before = m_items[static_cast<std::size_t>(i)]->m_button;
        QAction* action = new QAction(impl->m_title, m_menuButton);
        if (impl->m_commandId == 0)
            action->setSeparator(true);
        qx::ui::setCommandIdOf(action, impl->m_commandId);
        action->setToolTip(impl->m_description);
        action->setStatusTip(impl->m_description);
        if (!impl->m_bitmap.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(impl->m_bitmap)));
        action->setVisible(impl->m_visible != 0);
        m_menuButton->insertAction(before, action);
        if (impl->m_commandId > 0)
            connectCommand(m_uiMgr, action);
        impl->m_button = action;

        if (impl->m_shortcut.key && impl->m_commandId > 0) {
            if (CPE_AccelMgr* accel = frameAccelMgr(m_uiMgr, false)) {
                // The item's own shortcut is only a default: a command that already has an
                // effective accelerator keeps it. Ctrl and Shift with a key give QX_FVIRTKEY,
                // QX_FSHIFT and QX_FCONTROL combined.
                if (!accel->m_effective.Lookup(impl->m_commandId)) {
                    int flags = QX_FVIRTKEY;
                    if (impl->m_shortcut.shift)
                        flags |= QX_FSHIFT;
                    if (impl->m_shortcut.alt)
                        flags |= QX_FALT;
                    if (impl->m_shortcut.ctrl)
                        flags |= QX_FCONTROL;
                    accel->m_default.SetEntry(
                        PackAccel(flags, impl->m_shortcut.key), impl->m_commandId);
                }
            }
        }
        // A submenu attached before the item had an action could not be linked then, so it is
        // linked now.
        if (impl->m_submenu)
            impl->LinkSubMenuToButton();
    }

    impl->m_parentMenu = this;
    impl->m_ownedByMenu = owned;
    m_items.insert(m_items.begin() + position, impl);
    AddHostChild(impl, position);
    return 1;
}

void CPE_MenuImpl::AddHostChild(CPE_MenuItemImpl* item, int position)
{
    const int count = static_cast<int>(m_hostBtn.Children().size());
    CPE_MenuBtn source(item->m_commandId, item, item->m_title);
    source.m_visible = item->m_visible != 0;
    // InsertSubItem stores a linked copy, so the local source may go out of scope. The position is
    // capped because InsertSubItem refuses an index beyond the child count: position 4 with 2
    // children becomes 2.
    m_hostBtn.InsertSubItem(source, std::min(position, count));
}

void CPE_MenuImpl::RemoveHostChild(CPE_MenuItemImpl* item)
{
    for (CPE_ToolbarMenuButton* child : m_hostBtn.Children()) {
        auto* button = dynamic_cast<CPE_MenuBtn*>(child);
        if (button && button->Item() == item) {
            // The match is by item, not by position. The loop must end after the removal, since it
            // changes the list being walked.
            button->SetItem(nullptr);
            m_hostBtn.RemoveSubItem(button);
            return;
        }
    }
}

// Makes a menu and an item that carries it, the item named and titled from the info. Without a
// manager, or when no item can be made, the result is null and no menu is left behind.
CReader_Menu* CPE_MenuImpl::InsertSubMenu(const PDE_SubMenuInfo& info, int position)
{
    if (!m_uiMgr)
        return nullptr;
    PDE_MenuItemInfo itemInfo;
    itemInfo.name = info.name;
    itemInfo.caption = info.title;
    CReader_Menu* menu = m_uiMgr->CreateMenu();
    CReader_MenuItem* item = m_uiMgr->CreateMenuItem(itemInfo, menu, 1);
    if (!item) {
        delete menu;
        return nullptr;
    }
    InsertItem(item, position, 1);
    return menu;
}

int CPE_MenuImpl::GetItemIndex(CReader_MenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// Looks at direct items only; with duplicate names the lowest index wins.
int CPE_MenuImpl::FindItemIndex(const QByteArray& name)
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->m_name == name)
            return static_cast<int>(i);
    return -1;
}

CReader_MenuItem* CPE_MenuImpl::GetItem(int index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

// Depth first: the submenu of an item is searched before the item's next sibling, so a nested
// match can come ahead of a later one on this level.
CReader_MenuItem* CPE_MenuImpl::FindItem(const QByteArray& name, BOOL recursive)
{
    for (CPE_MenuItemImpl* item : m_items) {
        if (item->m_name == name)
            return item;
        if (recursive && item->m_submenu)
            if (CReader_MenuItem* found = item->m_submenu->FindItem(name, 1))
                return found;
    }
    return nullptr;
}

// This level only. Ids 0 and -1 are shared by separators and submenus, so they find just the first
// of these.
CReader_MenuItem* CPE_MenuImpl::FindItemByCommand(int commandId)
{
    for (CPE_MenuItemImpl* item : m_items)
        if (item->m_commandId == commandId)
            return item;
    return nullptr;
}

CPE_MenuItemImpl* CPE_MenuImpl::FindItemByCommandDeep(int commandId)
{
    for (CPE_MenuItemImpl* item : m_items) {
        if (item->m_commandId == commandId)
            return item;
        if (item->m_submenu)
            if (CPE_MenuItemImpl* found = item->m_submenu->FindItemByCommandDeep(commandId))
                return found;
    }
    return nullptr;
}

void CPE_MenuImpl::RemoveItem(CReader_MenuItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    CPE_MenuItemImpl* impl = *it;
    // The item leaves the list, the host buttons and its parent link before it may be deleted, so
    // its destructor has nothing left to undo in this menu.
    m_items.erase(it);
    RemoveHostChild(impl);
    impl->m_parentMenu = nullptr;
    if (impl->m_button) {
        if (m_menuButton)
            m_menuButton->removeAction(impl->m_button);
        impl->m_button->setMenu(nullptr);
        delete impl->m_button.data();
    }
    // An item that is not owned survives without its action and only leaves the manager's list.
    if (impl->m_ownedByMenu) {
        delete impl;
    } else if (m_uiMgr) {
        m_uiMgr->UnlistMenuItem(impl);
    }
}

CReader_MenuItem* CPE_MenuImpl::TrackPopup(PDE_HWND owner, int x, int y)
{
    if (!m_menuButton)
        return nullptr;
    IPDE_App* app = m_uiMgr ? m_uiMgr->App() : nullptr;
    if (m_ownerDrawHandler && app)
        return TrackOwnerDrawPopup(app, owner, x, y);
    QMenu* menu = GetMenuHandle();
    if (!menu || !app) {
        delete menu;
        return nullptr;
    }
    // The copy's entries have no command connection, so the choice comes back as the returned id,
    // with 0 for none. The deep search is needed because the id may belong to a submenu.
    int id = app->ShowContextMenu(menu, x, y, 1, owner, nullptr, 0);
    delete menu;
    if (id == 0)
        return nullptr;
    return FindItemByCommandDeep(id);
}

CReader_MenuItem* CPE_MenuImpl::TrackOwnerDrawPopup(IPDE_App* app, PDE_HWND owner, int x, int y)
{
    // The open popup's items are owner-drawn copies of the items, the item as their data.
    auto* handler = static_cast<IReader_MenuOwnerDrawHandler*>(m_ownerDrawHandler);
    std::vector<CPE_OwnerDrawMenuBtn*> buttons;
    for (CPE_MenuItemImpl* item : m_items) {
        auto* button = new CPE_OwnerDrawMenuBtn(handler, item->m_commandId, item->GetTitle());
        // Cast to the interface first, so that the handler gets the address of a CReader_MenuItem
        // even if that base lies elsewhere in the object.
        button->m_itemData = reinterpret_cast<quintptr>(static_cast<CReader_MenuItem*>(item));
        button->m_visible = item->m_visible != 0;
        buttons.push_back(button);
    }
    QMenu* menu = qx::ui::CreateOwnerDrawPopup(buttons);
    const int id = app->ShowContextMenu(menu, x, y, 1, owner, nullptr, 0);
    // The popup's entries hold plain pointers to the buttons, so the menu has to go first.
    delete menu;
    for (CPE_OwnerDrawMenuBtn* button : buttons)
        delete button;
    return id == 0 ? nullptr : FindItemByCommandDeep(id);
}

// Appends to whatever the target already holds. Copied submenus are children of the target, so
// deleting the outermost menu frees the whole copy.
void CPE_MenuImpl::CopyEntries(QMenu* from, QMenu* to)
{
    for (QAction* a : from->actions()) {
        if (a->isSeparator()) {
            to->addSeparator();
            continue;
        }
        if (QMenu* sub = a->menu()) {
            auto* copy = new QMenu(a->text(), to);
            CopyEntries(sub, copy);
            QAction* entry = to->addMenu(copy);
            qx::ui::setCommandIdOf(entry, -1);
            entry->setVisible(a->isVisible());
            continue;
        }
        QAction* entry = to->addAction(a->text());
        qx::ui::setCommandIdOf(entry, qx::ui::commandIdOf(a));
        entry->setVisible(a->isVisible());
        entry->setEnabled(a->isEnabled());
        entry->setIcon(a->icon());
    }
}

// Each call returns a new copy that the caller deletes, or null as long as no QMenu has been made.
QMenu* CPE_MenuImpl::GetMenuHandle()
{
    if (!m_menuButton)
        return nullptr;
    auto* menu = new QMenu;
    CopyEntries(m_menuButton, menu);
    return menu;
}

void CPE_MenuImpl::WrapEntries(QMenu* names)
{
    const QList<QAction*> entries = m_menuButton->actions();
    const QList<QAction*> nameEntries = names ? names->actions() : QList<QAction*>();
    // Actions up to the number of items are taken as wrapped already: with 4 items and 7 actions,
    // entries 4 to 6 are new. The list is a snapshot, so deleting an action on the way does not
    // disturb the loop.
    for (int p = static_cast<int>(m_items.size()); p < entries.size(); ++p) {
        QAction* entry = entries[p];
        QAction* nameEntry = p < nameEntries.size() ? nameEntries[p] : nullptr;
        auto* item = new CPE_MenuItemImpl(m_uiMgr);
        item->m_parentMenu = this;
        item->m_loadedFromMenu = 1;
        int id = entry->isSeparator() ? 0 : (entry->menu() ? -1 : qx::ui::commandIdOf(entry));
        item->m_commandId = id;
        // The names menu runs parallel to the entries; where it is shorter or has an empty text,
        // the title serves as the name.
        QString name =
            nameEntry && !nameEntry->text().isEmpty() ? nameEntry->text() : entry->text();
        item->m_name = name.toUtf8();
        item->m_title = entry->text();
        item->m_button = entry;
        if (id == -1) {
            auto* sub = new CPE_MenuImpl(m_uiMgr);
            // The nonzero flag makes the item delete this submenu object, while the QMenu itself
            // stays with the copied tree.
            sub->m_attachFlag = 1;
            sub->m_parentItem = item;
            sub->m_menuButton = entry->menu();
            sub->m_ownsMenuButton = false;
            item->m_submenu = sub;
            sub->WrapEntries(nameEntry ? nameEntry->menu() : nullptr);
            m_items.insert(m_items.begin() + p, item);
            AddHostChild(item, p);
        } else {
            if (id > 0)
                connectCommand(m_uiMgr, entry);
            // Deleting a refused item also deletes its action, so the entry disappears from the
            // menu.
            if (!InsertItem(item, p, 1))
                delete item;
        }
    }
}

// The entries are copied into this menu's own QMenu, so the caller's menu is only read.
void CPE_MenuImpl::LoadFromMenuWithNames(QMenu* menu, QMenu* names)
{
    if (!menu)
        return;
    EnsureMenuButton(QString());
    // Entries already wrapped stay; the new ones follow them.
    CopyEntries(menu, m_menuButton);
    WrapEntries(names);
}

// Submenus are handled before the item that opens them. Hiding goes through SetVisible with its
// second argument set, so the hidden commands also lose their effective accelerators.
void CPE_MenuImpl::ShowAllItems(BOOL show)
{
    for (CPE_MenuItemImpl* item : m_items) {
        if (item->m_submenu)
            item->m_submenu->ShowAllItems(show);
        item->SetVisible(show, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// CPE_MenuItemImpl

CPE_MenuItemImpl::CPE_MenuItemImpl(CPE_UIMgrImpl* uiMgr)
    : m_uiMgr(uiMgr)
{}

CPE_MenuItemImpl::~CPE_MenuItemImpl()
{
    if (m_uiMgr) {
        // Only a listed item gives its command id back, and this must happen while m_commandId is
        // still valid.
        if (m_listed) {
            m_uiMgr->UnlistMenuItem(this);
            m_uiMgr->ReleaseMenuCommandId(m_commandId);
        }
        m_uiMgr->ForgetMenuItemUpdates(this);
    }
    // Destroyed while still in a menu: leave it.
    if (m_parentMenu) {
        auto& items = m_parentMenu->m_items;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
        m_parentMenu->RemoveHostChild(this);
        m_parentMenu = nullptr;
    }
    if (m_menuBtn)
        m_menuBtn->SetItem(nullptr);
    if (m_release)
        m_release(m_userData);
    if (m_submenu) {
        CPE_MenuImpl* sub = m_submenu;
        m_submenu = nullptr;
        // Cleared before the delete so that the submenu's destructor does not reach into this
        // half-destroyed item. A submenu with flag 0 is only unlinked.
        sub->m_parentItem = nullptr;
        if (sub->m_attachFlag)
            delete sub;
    }
    if (m_button) {
        m_button->setMenu(nullptr);
        delete m_button.data();
    }
}

// The id is kept in three places; routing reads the action's copy, so all of them have to change
// together.
void CPE_MenuItemImpl::SetCommandId(int id)
{
    m_commandId = id;
    if (m_menuBtn)
        m_menuBtn->m_commandId = id;
    if (m_button)
        qx::ui::setCommandIdOf(m_button, id);
}

// Does nothing until both the submenu and the action exist, so it can be called from either side
// and the later call makes the link.
void CPE_MenuItemImpl::LinkSubMenuToButton()
{
    if (!m_submenu || !m_button)
        return;
    m_submenu->m_parentItem = this;
    if (!m_submenu->m_menuButton) {
        m_submenu->m_menuButton = new QMenu(m_title);
        m_submenu->m_ownsMenuButton = true;
    }
    m_button->setMenu(m_submenu->m_menuButton);
}

// The submenu must not be null. Id -1 marks the item as a submenu; if it has no action yet,
// InsertItem makes the link later.
void CPE_MenuItemImpl::AttachSubMenu(CPE_MenuImpl* submenu, int attachFlag)
{
    m_submenu = submenu;
    submenu->m_attachFlag = attachFlag;
    submenu->m_parentItem = this;
    SetCommandId(-1);
    if (m_button)
        LinkSubMenuToButton();
}

// The action's text wins over the stored title, unless it is empty.
QString CPE_MenuItemImpl::GetTitle()
{
    if (m_button && !m_button->text().isEmpty())
        return m_button->text();
    return m_title;
}

void CPE_MenuItemImpl::SetTitle(QString title)
{
    m_title = title;
    if (m_button)
        m_button->setText(title);
    if (m_menuBtn)
        m_menuBtn->m_text = title;
    m_textChanged = 1;
}

void CPE_MenuItemImpl::SetTooltip(QString text)
{
    m_description = text;
    if (m_button) {
        m_button->setToolTip(text);
        m_button->setStatusTip(text);
    }
}

// The destructor calls the release function with the data stored last; a null function releases
// nothing.
void CPE_MenuItemImpl::SetUserData(void* userData, PDE_FreeUserDataProc release)
{
    m_userData = userData;
    m_release = release;
}

// Only stores the keys. InsertItem reads them when it creates the action, so the shortcut should
// be set before the item is inserted.
void CPE_MenuItemImpl::SetShortcut(int ctrl, int shift, int alt, int key)
{
    m_shortcut = PDE_MenuShortcut {ctrl, shift, alt, key};
}

PDE_MenuShortcut* CPE_MenuItemImpl::GetShortcut(PDE_MenuShortcut* out)
{
    if (out)
        *out = m_shortcut;
    return out;
}

PDE_ExecuteProc CPE_MenuItemImpl::SetExecuteCallback(PDE_ExecuteProc callback)
{
    // After the swap the parameter holds the previous callback, which is returned so that the
    // caller can restore or chain it.
    std::swap(m_execute, callback);
    return callback;
}

PDE_StateProc CPE_MenuItemImpl::SetEnabledCallback(PDE_StateProc callback)
{
    // Items wrapped from a loaded menu are reported to the manager together with the new callback;
    // other items are not tracked here.
    if (m_loadedFromMenu && m_uiMgr)
        m_uiMgr->TrackMenuItemUpdate(this, reinterpret_cast<void*>(callback));
    std::swap(m_enabled, callback);
    return callback;
}

PDE_StateProc CPE_MenuItemImpl::SetCheckedCallback(PDE_StateProc callback)
{
    if (m_loadedFromMenu && m_uiMgr)
        m_uiMgr->TrackMenuItemUpdate(this, reinterpret_cast<void*>(callback));
    std::swap(m_checked, callback);
    return callback;
}

QString CPE_MenuItemImpl::GetDisplayText()
{
    if (!m_button)
        return m_title;
    QString text = m_button->text();
    // The accelerator follows a tab, which Qt menus show as the shortcut column. An item without
    // an action returns its bare title above.
    if (CPE_AccelMgr* accel = frameAccelMgr(m_uiMgr, false))
        if (const CPE_AccelTable::Record* r = accel->m_effective.Lookup(m_commandId))
            text += QLatin1Char('\t') + qx::ui::AcceleratorText(r->flags, r->key);
    return text;
}

BOOL CPE_MenuItemImpl::SetBitmap(const QImage* bitmap)
{
    // Any size but 16 by 16 is refused before the image lists or the action are touched.
    if (!bitmap || bitmap->size() != QSize(16, 16))
        return 0;
    m_imageIndex = CPE_ToolBarImageList::SharedSmall().Add(*bitmap);
    CPE_ToolBarImageList::SharedLarge().Add(qx::ui::scaledIcon(*bitmap, 24));
    if (m_button)
        m_button->setIcon(QIcon(QPixmap::fromImage(*bitmap)));
    return 1;
}

void CPE_MenuItemImpl::SetVisible(BOOL visible, BOOL keepAccelerator)
{
    if (m_button)
        m_button->setVisible(visible != 0);
    if (m_menuBtn)
        m_menuBtn->m_visible = visible != 0;
    m_visible = visible;
    // Hiding with a nonzero second argument removes the command from the effective accelerators of
    // the active frame, the in-place one included; with zero the table stays as it is. Showing an
    // item does not touch the table.
    if (!visible && keepAccelerator && m_commandId > 0)
        if (CPE_AccelMgr* accel = frameAccelMgr(m_uiMgr, true))
            accel->m_effective.RemoveEntry(m_commandId);
}
