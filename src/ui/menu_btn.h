// Menu buttons: the buttons of the menu bar and the items of their popups. A CPE_MenuBtn stands
// for one module menu item (CPE_MenuItemImpl) and owns the child buttons of its popup; a
// CPE_OwnerDrawMenuBtn leaves its size and drawing to the owner-draw handler of its menu.
#pragma once

#include "host/host_types.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

class QMenu;
class QPainter;
class CPE_MenuItemImpl;
class IReader_MenuOwnerDrawHandler;

// Button style bits as the bar keeps them.
inline constexpr int QX_TBBS_DISABLED = 0x40000;
inline constexpr int QX_TBBS_BREAK = 0x20000000;

// A menu button of the bar: command id (0 a separator, -1 a button with a submenu), text, style,
// item data and the child buttons of its popup (owned).
class CPE_ToolbarMenuButton : public QObject {
public:
    CPE_ToolbarMenuButton() = default;
    CPE_ToolbarMenuButton(int commandId, const QString& text);
    ~CPE_ToolbarMenuButton() override;

    // A new button of the same class, empty.
    virtual CPE_ToolbarMenuButton* CreateSameClass() const { return new CPE_ToolbarMenuButton; }
    // The bar's copy of a menu button: every field and a copy of each child.
    virtual void CopyFrom(const CPE_ToolbarMenuButton& source);

    int m_commandId = 0;
    QString m_text;
    int m_style = 0;
    quintptr m_itemData = 0;
    bool m_menuBarBreak = false;  // starts a new column when exported to a menu
    bool m_visible = true;

    const std::vector<CPE_ToolbarMenuButton*>& Children() const { return m_children; }
    // A new popup built from the current children (the caller owns it).
    QMenu* CreatePopupMenu() const;

protected:
    // Every field but the children.
    void CopyFields(const CPE_ToolbarMenuButton& source);
    void DeleteChildren();
    std::vector<CPE_ToolbarMenuButton*> m_children;
};

class CPE_MenuBtn : public CPE_ToolbarMenuButton {
public:
    CPE_MenuBtn() = default;
    CPE_MenuBtn(int commandId, CPE_MenuItemImpl* item, const QString& text);
    ~CPE_MenuBtn() override;

    CPE_ToolbarMenuButton* CreateSameClass() const override { return new CPE_MenuBtn; }
    void CopyFrom(const CPE_ToolbarMenuButton& source) override;

    virtual BOOL RemoveSubItem(CPE_ToolbarMenuButton* child);
    virtual BOOL RemoveSubItemAt(int index);
    // A linked copy of `button` before the child at index; -1 or the count appends.
    virtual BOOL InsertSubItem(const CPE_ToolbarMenuButton& button, int index);
    virtual void CopySubItems(const CPE_ToolbarMenuButton& source);
    virtual CPE_ToolbarMenuButton* GetSubItem(int index) const;

    // The popup, built from the current children every time (the caller owns it).
    QMenu* OpenPopupMenu() const { return CreatePopupMenu(); }
    // Menu buttons draw no image of their own.
    QImage Image() const { return {}; }

    CPE_MenuItemImpl* Item() const { return m_item; }
    void SetItem(CPE_MenuItemImpl* item) { m_item = item; }

private:
    CPE_MenuItemImpl* m_item = nullptr;  // not owned
};

class CPE_OwnerDrawMenuBtn : public CPE_ToolbarMenuButton {
public:
    CPE_OwnerDrawMenuBtn() = default;
    CPE_OwnerDrawMenuBtn(IReader_MenuOwnerDrawHandler* handler, int commandId, const QString& text);

    CPE_ToolbarMenuButton* CreateSameClass() const override { return new CPE_OwnerDrawMenuBtn; }
    void CopyFrom(const CPE_ToolbarMenuButton& source) override;
    // The handler's size for the button's item data.
    QSize OnCalculateSize(const QSize& defaultSize) const;
    // The highlight first when highlighted, then the handler's drawing; nothing else.
    void OnDraw(QPainter* p, const QRect& rect, bool highlighted) const;
    IReader_MenuOwnerDrawHandler* Handler() const { return m_handler; }

private:
    IReader_MenuOwnerDrawHandler* m_handler = nullptr;  // not owned
};

namespace qx::ui {
// The popup of a menu with an owner-draw handler: one owner-drawn entry per item, sized and
// painted by the handler (the caller owns the menu).
QMenu* CreateOwnerDrawPopup(
    const std::vector<CPE_OwnerDrawMenuBtn*>& buttons, QWidget* parent = nullptr);
}  // namespace qx::ui
