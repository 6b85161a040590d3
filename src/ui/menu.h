// Module menus and menu items, as modules see them. Both come from the UI manager
// (IReader_UIMgr::CreateMenu, CreateMenuItem). Command ids of items: 0 a separator, -1 an item
// with a submenu, 1 a placeholder replaced by a pool id when the item is inserted.
#pragma once

#include "ui/ui_types.h"

#include <QByteArray>
#include <QString>

class QMenu;
class QPainter;
class QRect;
class QSize;
class QWidget;
class CReader_MenuItem;

// What a module passes to CReader_Menu::SetOwnerDrawHandler: the size and the drawing of the
// items of its popup. The item data is the item's CReader_MenuItem.
class IReader_MenuOwnerDrawHandler {
public:
    virtual ~IReader_MenuOwnerDrawHandler() = default;
    virtual QSize MeasureItem(QSize* out, void* itemData) = 0;
    virtual void DrawItem(void* itemData, QPainter* p, const QRect& rect) = 0;
};

// A sub-menu description for CReader_Menu::InsertSubMenu.
struct PDE_SubMenuInfo {
    QByteArray name;
    QString title;
};

// The four shortcut values of an item: ctrl, shift, alt and the virtual-key code.
struct PDE_MenuShortcut {
    int ctrl = 0;
    int shift = 0;
    int alt = 0;
    int key = 0;
};

class CReader_Menu {
public:
    virtual ~CReader_Menu() = default;
    virtual CReader_MenuItem* GetParentItem() { return nullptr; }
    virtual BOOL InsertItem(CReader_MenuItem* item, int position, BOOL owned)
    {
        (void)item;
        (void)position;
        (void)owned;
        return 0;
    }
    virtual CReader_Menu* InsertSubMenu(const PDE_SubMenuInfo& info, int position)
    {
        (void)info;
        (void)position;
        return nullptr;
    }
    virtual int GetItemIndex(CReader_MenuItem* item)
    {
        (void)item;
        return -1;
    }
    virtual int FindItemIndex(const QByteArray& name)
    {
        (void)name;
        return -1;
    }
    virtual CReader_MenuItem* GetItem(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual int CountItems() { return 0; }
    virtual CReader_MenuItem* FindItem(const QByteArray& name, BOOL recursive)
    {
        (void)name;
        (void)recursive;
        return nullptr;
    }
    virtual CReader_MenuItem* FindItemByCommand(int commandId)
    {
        (void)commandId;
        return nullptr;
    }
    virtual void RemoveItem(CReader_MenuItem* item) { (void)item; }
    virtual void SetOwnerDrawHandler(void* handler) { (void)handler; }
    virtual CReader_MenuItem* TrackPopup(PDE_HWND owner, int x, int y)
    {
        (void)owner;
        (void)x;
        (void)y;
        return nullptr;
    }
    virtual void LoadFromMenuWithNames(QMenu* menu, QMenu* names)
    {
        (void)menu;
        (void)names;
    }
    virtual void LoadFromMenu(QMenu* menu) { (void)menu; }
    virtual int GetAttachFlag() { return 1; }
    // A new QMenu built from the items; the caller deletes it.
    virtual QMenu* GetMenuHandle() { return nullptr; }
    virtual void ShowAllItems(BOOL show) { (void)show; }
};

class CReader_MenuItem {
public:
    virtual ~CReader_MenuItem() = default;
    virtual void Execute() {}
    virtual BOOL IsEnabled() { return 0; }
    virtual BOOL IsChecked() { return 0; }
    virtual BOOL IsSeparator() { return 0; }
    virtual CReader_Menu* GetSubMenu() { return nullptr; }
    virtual QByteArray GetName() { return {}; }
    virtual QString GetTitle() { return {}; }
    virtual void SetTitle(QString title) { (void)title; }
    virtual int GetCommandId() { return -1; }
    virtual void SetTooltip(QString text) { (void)text; }
    virtual QString GetTooltip() { return {}; }
    virtual void* GetUserData() { return nullptr; }
    virtual void SetUserData(void* userData, PDE_FreeUserDataProc release)
    {
        (void)userData;
        (void)release;
    }
    virtual void SetShortcut(int ctrl, int shift, int alt, int key)
    {
        (void)ctrl;
        (void)shift;
        (void)alt;
        (void)key;
    }
    virtual PDE_MenuShortcut* GetShortcut(PDE_MenuShortcut* out) { return out; }
    virtual PDE_ExecuteProc SetExecuteCallback(PDE_ExecuteProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual PDE_StateProc SetEnabledCallback(PDE_StateProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual PDE_StateProc SetCheckedCallback(PDE_StateProc callback)
    {
        (void)callback;
        return nullptr;
    }
    virtual PDE_ExecuteProc GetExecuteCallback() { return nullptr; }
    virtual PDE_StateProc GetEnabledCallback() { return nullptr; }
    virtual PDE_StateProc GetCheckedCallback() { return nullptr; }
    virtual PDE_FreeUserDataProc GetFreeUserDataCallback() { return nullptr; }
    virtual QString GetDisplayText() { return {}; }
    virtual BOOL SetBitmap(const QImage* bitmap)
    {
        (void)bitmap;
        return 0;
    }
    virtual int GetExtraFlag() { return 1; }
    virtual void SetExtraFlag(int flag) { (void)flag; }
    virtual BOOL IsOwnedByMenu() { return 1; }
    virtual void Reserved28(int value) { (void)value; }
    virtual BOOL IsVisible() { return 1; }
    virtual void SetButtonValue(int value) { (void)value; }
    virtual int GetButtonValue() { return 0; }
};
