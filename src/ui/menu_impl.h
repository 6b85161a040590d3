// The program's module menus (CPE_MenuImpl, holding a QMenu) and menu items (CPE_MenuItemImpl,
// shown as a QAction of their menu's QMenu).
#pragma once

#include "ui/menu.h"
#include "ui/menu_btn.h"

#include <QImage>
#include <QMenu>
#include <QPointer>

#include <vector>

// Ties the program's menu model to Qt's widgets: a menu keeps its items in order beside a QMenu,
// and an item keeps its callbacks, texts and bitmap beside a QAction. The links run both ways,
// since an item knows its parent menu and its submenu, and a menu has a field for the item it
// hangs from. Commands and state queries go through the callbacks stored in the item, which get
// the item's user data. The Qt objects are held through QPointer, so they may vanish before the
// menu or item that refers to them.
class QAction;
class CPE_UIMgrImpl;
class CPE_MenuItemImpl;
class IPDE_App;

class CPE_MenuImpl final : public CReader_Menu {
public:
    explicit CPE_MenuImpl(CPE_UIMgrImpl* uiMgr);
    ~CPE_MenuImpl() override;
    // Not copyable: a copy would hold the same raw item pointers, and two menus would then list
    // the same items.
    CPE_MenuImpl(const CPE_MenuImpl&) = delete;
    CPE_MenuImpl& operator=(const CPE_MenuImpl&) = delete;

    CReader_MenuItem* GetParentItem() override;
    BOOL InsertItem(CReader_MenuItem* item, int position, BOOL owned) override;
    CReader_Menu* InsertSubMenu(const PDE_SubMenuInfo& info, int position) override;
    int GetItemIndex(CReader_MenuItem* item) override;
    int FindItemIndex(const QByteArray& name) override;
    CReader_MenuItem* GetItem(int index) override;
    int CountItems() override { return static_cast<int>(m_items.size()); }
    CReader_MenuItem* FindItem(const QByteArray& name, BOOL recursive) override;
    CReader_MenuItem* FindItemByCommand(int commandId) override;
    void RemoveItem(CReader_MenuItem* item) override;
    void SetOwnerDrawHandler(void* handler) override { m_ownerDrawHandler = handler; }
    CReader_MenuItem* TrackPopup(PDE_HWND owner, int x, int y) override;
    void LoadFromMenuWithNames(QMenu* menu, QMenu* names) override;
    // The same load as LoadFromMenuWithNames, with null for the menu of names.
    void LoadFromMenu(QMenu* menu) override { LoadFromMenuWithNames(menu, nullptr); }
    int GetAttachFlag() override { return m_attachFlag; }
    QMenu* GetMenuHandle() override;
    void ShowAllItems(BOOL show) override;
    void* GetOwnerDrawHandler() { return m_ownerDrawHandler; }

    // The QMenu that shows the items (null until the first item arrives).
    QMenu* MenuButton() const { return m_menuButton; }
    // Searches this menu and its submenus, depth first.
    CPE_MenuItemImpl* FindItemByCommandDeep(int commandId);
    // The menu's host button ("TEMPMENU", command -1): one child per item, linked to it.
    CPE_MenuBtn& HostButton() { return m_hostBtn; }

private:
    // Items may reach the menu's private list and host button helpers, and the menu is a friend of
    // the item in turn, so a change to a private field of one class can affect the other.
    friend class CPE_MenuItemImpl;
    void EnsureMenuButton(const QString& text);
    void CopyEntries(QMenu* from, QMenu* to);
    void WrapEntries(QMenu* names);
    void AddHostChild(CPE_MenuItemImpl* item, int position);
    void RemoveHostChild(CPE_MenuItemImpl* item);
    CReader_MenuItem* TrackOwnerDrawPopup(IPDE_App* app, PDE_HWND owner, int x, int y);

    CPE_UIMgrImpl* m_uiMgr;
    CPE_MenuItemImpl* m_parentItem = nullptr;
    // The position in this vector is the item's index, and its size is what CountItems reports.
    // The pointers are raw: erasing one does not destroy the item.
    std::vector<CPE_MenuItemImpl*> m_items;
    void* m_ownerDrawHandler = nullptr;
    int m_attachFlag = 1;
    // Becomes null by itself when Qt deletes the QMenu, for example along with a parent widget, so
    // callers of MenuButton() must allow for null after the first item too.
    QPointer<QMenu> m_menuButton;
    bool m_ownsMenuButton = true;
    // Held by value, so the reference from HostButton() is valid only as long as the menu lives.
    // As the last member it is destroyed first, right after the destructor's body.
    CPE_MenuBtn m_hostBtn {-1, nullptr, QStringLiteral("TEMPMENU")};
};

class CPE_MenuItemImpl final : public CReader_MenuItem {
public:
    explicit CPE_MenuItemImpl(CPE_UIMgrImpl* uiMgr);
    ~CPE_MenuItemImpl() override;
    CPE_MenuItemImpl(const CPE_MenuItemImpl&) = delete;
    CPE_MenuItemImpl& operator=(const CPE_MenuItemImpl&) = delete;

    // Does nothing when no execute callback is set, as for an item that only opens a submenu.
    void Execute() override
    {
        if (m_execute)
            m_execute(m_userData);
    }
    // Without a callback the answer is 0, so an item counts as disabled until an enabled callback
    // is set.
    BOOL IsEnabled() override { return m_enabled ? m_enabled(m_userData) : 0; }
    BOOL IsChecked() override { return m_checked ? m_checked(m_userData) : 0; }
    // There is no separate flag: command id 0 means separator. A new item starts with 0 and so
    // counts as one until its id changes, while a negative id such as -1 is an ordinary item.
    BOOL IsSeparator() override { return m_commandId == 0; }
    CReader_Menu* GetSubMenu() override { return m_submenu; }
    QByteArray GetName() override { return m_name; }
    QString GetTitle() override;
    void SetTitle(QString title) override;
    int GetCommandId() override { return m_commandId; }
    void SetTooltip(QString text) override;
    // Returns the description field, so text stored with SetDescription also comes back as the
    // tooltip.
    QString GetTooltip() override { return m_description; }
    void* GetUserData() override { return m_userData; }
    void SetUserData(void* userData, PDE_FreeUserDataProc release) override;
    void SetShortcut(int ctrl, int shift, int alt, int key) override;
    PDE_MenuShortcut* GetShortcut(PDE_MenuShortcut* out) override;
    PDE_ExecuteProc SetExecuteCallback(PDE_ExecuteProc callback) override;
    PDE_StateProc SetEnabledCallback(PDE_StateProc callback) override;
    PDE_StateProc SetCheckedCallback(PDE_StateProc callback) override;
    PDE_ExecuteProc GetExecuteCallback() override { return m_execute; }
    PDE_StateProc GetEnabledCallback() override { return m_enabled; }
    PDE_StateProc GetCheckedCallback() override { return m_checked; }
    // Hands out the release callback without calling it; the user data stays as it is.
    PDE_FreeUserDataProc GetFreeUserDataCallback() override { return m_release; }
    QString GetDisplayText() override;
    BOOL SetBitmap(const QImage* bitmap) override;
    int GetExtraFlag() override { return m_extraFlag; }
    void SetExtraFlag(int flag) override { m_extraFlag = flag; }
    BOOL IsOwnedByMenu() override { return m_ownedByMenu; }
    BOOL IsVisible() override { return m_visible; }
    void SetButtonValue(int value) override { m_buttonValue = value; }
    int GetButtonValue() override { return m_buttonValue; }
    void SetVisible(BOOL visible, BOOL keepAccelerator);

    // For the program's own code.
    void SetName(const QByteArray& name) { m_name = name; }
    // Writes the field alone: neither the QAction nor the text-changed flag is touched here.
    void SetStoredTitle(const QString& title) { m_title = title; }
    void SetDescription(const QString& text) { m_description = text; }
    void SetCommandId(int id);
    // Stores the image without updating the QAction. QImage shares its pixels until one side is
    // changed, so the copy is cheap.
    void SetStoredBitmap(const QImage& image) { m_bitmap = image; }
    void AttachSubMenu(CPE_MenuImpl* submenu, int attachFlag);
    QAction* Button() const { return m_button; }
    CPE_MenuImpl* ParentMenu() const { return m_parentMenu; }
    // The newest copy of the item's menu button; null once that copy is deleted.
    CPE_MenuBtn* MenuBtn() const { return m_menuBtn; }
    // Only moves the pointer to the newer copy; the button it pointed to before is not deleted.
    void SetMenuBtn(CPE_MenuBtn* button) { m_menuBtn = button; }
    BOOL TextChanged() const { return m_textChanged; }
    // Reading the flag with TextChanged() does not reset it, so whoever has handled the new text
    // must call this.
    void ClearTextChanged() { m_textChanged = 0; }
    BOOL m_loadedFromMenu = 0;
    BOOL m_listed = 0;  // in the UI manager's menu-item list

private:
    friend class CPE_MenuImpl;
    void LinkSubMenuToButton();

    CPE_UIMgrImpl* m_uiMgr;
    void* m_ownerIndexSource = nullptr;
    CPE_MenuImpl* m_parentMenu = nullptr;
    CPE_MenuImpl* m_submenu = nullptr;
    int m_commandId = 0;
    QByteArray m_name;
    QString m_title;
    QString m_description;
    PDE_ExecuteProc m_execute = nullptr;
    PDE_StateProc m_enabled = nullptr;
    PDE_StateProc m_checked = nullptr;
    PDE_FreeUserDataProc m_release = nullptr;
    QImage m_bitmap;
    void* m_userData = nullptr;
    // Turns null when the QAction is deleted, so the result of Button() has to be checked before
    // use.
    QPointer<QAction> m_button;
    QPointer<CPE_MenuBtn> m_menuBtn;
    PDE_MenuShortcut m_shortcut;
    BOOL m_textChanged = 0;
    int m_extraFlag = 1;
    BOOL m_ownedByMenu = 1;
    int m_imageIndex = -1;
    BOOL m_visible = 1;
    int m_buttonValue = 0;
};
