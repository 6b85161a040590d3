/*
 * Builds trees of menu buttons and turns them into Qt popups. A button owns its children, and
 * copying one copies its whole subtree through the virtual CreateSameClass, so the copies keep
 * their class. Children of module menu buttons are copied through linkedCopy, which also points
 * the module item at the new copy. Popups are built fresh from the tree, either as plain Qt
 * entries or as owner-drawn widgets that call back into the buttons.
 */
#include "ui/menu_btn.h"

#include "ui/menu.h"
#include "ui/menu_impl.h"
#include "ui/ui_types.h"
#include "ui/visual_manager.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// CPE_ToolbarMenuButton

CPE_ToolbarMenuButton::CPE_ToolbarMenuButton(int commandId, const QString& text)
    : m_commandId(commandId)
    , m_text(text)
{}

CPE_ToolbarMenuButton::~CPE_ToolbarMenuButton()
{
    DeleteChildren();
}

void CPE_ToolbarMenuButton::DeleteChildren()
{
    // The list is emptied before the first delete, so m_children holds no pointer to a destroyed
    // child while the destructors run.
    std::vector<CPE_ToolbarMenuButton*> children;
    children.swap(m_children);
    for (CPE_ToolbarMenuButton* child : children)
        delete child;
}

void CPE_ToolbarMenuButton::CopyFields(const CPE_ToolbarMenuButton& source)
{
    m_commandId = source.m_commandId;
    m_text = source.m_text;
    m_style = source.m_style;
    m_itemData = source.m_itemData;
    m_menuBarBreak = source.m_menuBarBreak;
    m_visible = source.m_visible;
}

void CPE_ToolbarMenuButton::CopyFrom(const CPE_ToolbarMenuButton& source)
{
    // Copying a button onto itself would delete the children before they could be copied.
    if (&source == this)
        return;
    CopyFields(source);
    DeleteChildren();
    for (const CPE_ToolbarMenuButton* child : source.m_children) {
        CPE_ToolbarMenuButton* copy = child->CreateSameClass();
        copy->CopyFrom(*child);
        m_children.push_back(copy);
    }
}

// Recurses through the children: id 0 gives a separator, -1 or a button with children a submenu,
// the rest a plain entry. Children with ids 0, -1 and 120 thus become a separator, a submenu and,
// if it has no children, an entry carrying 120.
QMenu* CPE_ToolbarMenuButton::CreatePopupMenu() const
{
    auto* menu = new QMenu(m_text);
    for (const CPE_ToolbarMenuButton* child : m_children) {
        QAction* action = nullptr;
        if (child->m_commandId == 0) {
            action = menu->addSeparator();
        } else if (child->m_commandId == -1 || !child->m_children.empty()) {
            QMenu* sub = child->CreatePopupMenu();
            // addMenu takes no ownership, so the parent is set to have the submenu deleted with
            // the popup. The window flags are passed along because setParent alone would reset
            // them.
            sub->setParent(menu, sub->windowFlags());
            action = menu->addMenu(sub);
        } else {
            action = menu->addAction(child->m_text);
        }
        qx::ui::setCommandIdOf(action, child->m_commandId);
        action->setEnabled(!(child->m_style & QX_TBBS_DISABLED));
        action->setVisible(child->m_visible);
    }
    return menu;
}

// ---------------------------------------------------------------------------------------------
// CPE_MenuBtn

CPE_MenuBtn::CPE_MenuBtn(int commandId, CPE_MenuItemImpl* item, const QString& text)
    : CPE_ToolbarMenuButton(commandId, text)
    , m_item(item)
{}

CPE_MenuBtn::~CPE_MenuBtn() = default;

namespace {

// A copy of `source` of its own class, linked to the source's module item.
CPE_ToolbarMenuButton* linkedCopy(const CPE_ToolbarMenuButton& source)
{
    CPE_ToolbarMenuButton* copy = source.CreateSameClass();
    copy->CopyFrom(source);
    auto* from = dynamic_cast<const CPE_MenuBtn*>(&source);
    auto* to = dynamic_cast<CPE_MenuBtn*>(copy);
    // Only a pair of CPE_MenuBtn is linked. The item is handed the copy, not the source, since the
    // source may be a temporary that is gone after the insertion.
    if (from && to) {
        to->SetItem(from->Item());
        if (CPE_MenuItemImpl* item = from->Item())
            item->SetMenuBtn(to);
    }
    return copy;
}

}  // namespace

// The item link of this button itself is not copied here; linkedCopy sets it after the call.
void CPE_MenuBtn::CopyFrom(const CPE_ToolbarMenuButton& source)
{
    if (&source == this)
        return;
    // The children are made again, each linked to its module item.
    CopyFields(source);
    CopySubItems(source);
}

BOOL CPE_MenuBtn::RemoveSubItem(CPE_ToolbarMenuButton* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return 0;
    // Erased before the delete so the list never holds a dangling pointer. A button that is not a
    // direct child never gets here.
    m_children.erase(it);
    delete child;
    return 1;
}

BOOL CPE_MenuBtn::RemoveSubItemAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return 0;
    return RemoveSubItem(m_children[static_cast<std::size_t>(index)]);
}

BOOL CPE_MenuBtn::InsertSubItem(const CPE_ToolbarMenuButton& button, int index)
{
    const int count = static_cast<int>(m_children.size());
    // With 3 children, -1 and 3 append, 1 puts the copy before the second child and 4 is refused.
    // The check precedes the copying, so a refused call leaves the item's link as it was.
    if (index < -1 || index > count)
        return 0;
    CPE_ToolbarMenuButton* copy = linkedCopy(button);
    if (index == -1 || index == count)
        m_children.push_back(copy);
    else
        m_children.insert(m_children.begin() + index, copy);
    return 1;
}

void CPE_MenuBtn::CopySubItems(const CPE_ToolbarMenuButton& source)
{
    if (&source == this)
        return;
    DeleteChildren();
    for (const CPE_ToolbarMenuButton* child : source.Children())
        m_children.push_back(linkedCopy(*child));
}

CPE_ToolbarMenuButton* CPE_MenuBtn::GetSubItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// CPE_OwnerDrawMenuBtn

CPE_OwnerDrawMenuBtn::CPE_OwnerDrawMenuBtn(
    IReader_MenuOwnerDrawHandler* handler, int commandId, const QString& text)
    : CPE_ToolbarMenuButton(commandId, text)
    , m_handler(handler)
{}

// A source of another class has no handler to give, so the present one stays.
void CPE_OwnerDrawMenuBtn::CopyFrom(const CPE_ToolbarMenuButton& source)
{
    CPE_ToolbarMenuButton::CopyFrom(source);
    if (auto* from = dynamic_cast<const CPE_OwnerDrawMenuBtn*>(&source))
        m_handler = from->m_handler;
}

QSize CPE_OwnerDrawMenuBtn::OnCalculateSize(const QSize& defaultSize) const
{
    if (!m_handler)
        return defaultSize;
    QSize size = defaultSize;
    return m_handler->MeasureItem(&size, reinterpret_cast<void*>(m_itemData));
}

void CPE_OwnerDrawMenuBtn::OnDraw(QPainter* p, const QRect& rect, bool highlighted) const
{
    if (!p)
        return;
    // Drawn before the handler runs, so that the handler paints over the highlight.
    if (highlighted) {
        const bool disabled = (m_style & QX_TBBS_DISABLED) != 0;
        if (VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current())
            theme->DrawMenuItemHighlight(p, rect, false, disabled);
        else
            p->fillRect(rect, QPalette().color(QPalette::Highlight));
    }
    if (m_handler)
        m_handler->DrawItem(reinterpret_cast<void*>(m_itemData), p, rect);
}

namespace {

// One owner-drawn entry of a popup.
class OwnerDrawEntry : public QWidget {
public:
    OwnerDrawEntry(const CPE_OwnerDrawMenuBtn* button, QAction* action, QMenu* menu)
        : m_button(button)
        , m_action(action)
        , m_menu(menu)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return m_button->OnCalculateSize(QSize(120, 22)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool highlighted =
            underMouse() || (m_menu && m_menu->activeAction() == m_action.data());
        m_button->OnDraw(&p, rect(), highlighted && isEnabled());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !isEnabled())
            return;
        // The triggered action may destroy the menu and this widget with it, so the check
        // afterwards uses a guarded pointer on the stack instead of a member.
        QPointer<QMenu> menu = m_menu;
        if (m_action)
            m_action->trigger();
        if (menu)
            menu->close();
    }

private:
    // Not owned: the button must outlive the popup, since measuring and painting go through it.
    const CPE_OwnerDrawMenuBtn* m_button;
    QPointer<QAction> m_action;
    QPointer<QMenu> m_menu;
};

}  // namespace

QMenu* qx::ui::CreateOwnerDrawPopup(
    const std::vector<CPE_OwnerDrawMenuBtn*>& buttons, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const CPE_OwnerDrawMenuBtn* button : buttons) {
        if (button->m_commandId == 0) {
            menu->addSeparator();
            continue;
        }
        auto* action = new QWidgetAction(menu);
        qx::ui::setCommandIdOf(action, button->m_commandId);
        action->setEnabled(!(button->m_style & QX_TBBS_DISABLED));
        action->setVisible(button->m_visible);
        // The action takes over the widget and is itself a child of the menu, so deleting the menu
        // frees both; the buttons stay with the caller.
        action->setDefaultWidget(new OwnerDrawEntry(button, action, menu));
        menu->addAction(action);
    }
    return menu;
}
