/*
 * Runs the frame's menu bar and searches the module menu model. Create attaches the bar to the
 * frame, and LoadState and SaveState refuse to work before that; they move the placement record
 * m_state between memory and the user's settings. InsertMenuButton hangs a button whose popup is
 * rebuilt at each opening, and m_hung pairs its action with the description copy that the bar
 * owns. RemoveMenuButton, ExportToMenu and the destructor depend on that pairing. The free
 * functions at the end use no bar state: they walk a CReader_Menu tree by command id or by name.
 */
#include "ui/menu_bar.h"

#include "host/app.h"
#include "host/registry_manager.h"
#include "platform/messages.h"
#include "platform/settings_store.h"
#include "ui/menu.h"
#include "ui/menu_btn.h"
#include "ui/ui_types.h"

#include <QMainWindow>
#include <QMenu>
#include <QtEndian>

#include <algorithm>

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

namespace {

constexpr int kRecentFilesCommand = 57616;

// Stored as left, top, right, bottom with exclusive far edges: a 300x40 rectangle at (10, 20)
// becomes 10, 20, 310, 60. QRect::right() would give 309, so the edges are computed from the size,
// and rectFrom gets the size back by subtraction.
QByteArray rectBytes(const QRect& r)
{
    QByteArray data(16, '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<qint32>(r.left(), p);
    qToLittleEndian<qint32>(r.top(), p + 4);
    qToLittleEndian<qint32>(r.left() + r.width(), p + 8);
    qToLittleEndian<qint32>(r.top() + r.height(), p + 12);
    return data;
}

bool rectFrom(const QByteArray& data, QRect* out)
{
    // Data of another length leaves *out untouched, so readRect keeps the field's earlier value.
    if (data.size() != 16)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const int left = qFromLittleEndian<qint32>(p);
    const int top = qFromLittleEndian<qint32>(p + 4);
    const int right = qFromLittleEndian<qint32>(p + 8);
    const int bottom = qFromLittleEndian<qint32>(p + 12);
    *out = QRect(left, top, right - left, bottom - top);
    return true;
}

// A value that is missing leaves the field as it was.
template <typename T>
void readInt(SettingsStore& store, const QString& key, const char* name, T* field)
{
    // Values travel as unsigned 32-bit numbers: a -1 saved by SaveState is stored as 0xFFFFFFFF,
    // and the cast turns it back into -1 for an int field.
    std::uint32_t value = 0;
    if (store.getDword(HKEY_CURRENT_USER, key, QString::fromLatin1(name), &value) ==
        qx::platform::Status::Ok)
        *field = static_cast<T>(value);
}

void readRect(SettingsStore& store, const QString& key, const char* name, QRect* field)
{
    QByteArray data;
    if (store.getBinary(HKEY_CURRENT_USER, key, QString::fromLatin1(name), &data) ==
        qx::platform::Status::Ok)
        rectFrom(data, field);
}

// Gives the menu model's id convention for a bar action: 0 for a separator, -1 for one with a
// submenu, else its own command id. ExportToMenu branches on these values.
int buttonCommandOf(QAction* action)
{
    if (action->isSeparator())
        return 0;
    if (action->menu())
        return -1;
    return qx::ui::commandIdOf(action);
}

}  // namespace

CPE_MenuBar::CPE_MenuBar(QWidget* parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar"));
    setProperty("qx_window_class", QByteArrayLiteral("CBCGPMenuBar"));
}

// The copies made by InsertMenuButton are deleted here; their popups are children of the bar, and
// Qt deletes them afterwards.
CPE_MenuBar::~CPE_MenuBar()
{
    for (Hung& hung : m_hung)
        delete hung.button;
}

// Must succeed before LoadState or SaveState, which return 0 while m_frame is null. setMenuBar
// hands ownership of the bar to the frame.
BOOL CPE_MenuBar::Create(QMainWindow* frame, int, int id)
{
    if (!frame)
        return 0;
    m_style = QX_MENUBAR_STYLE;
    m_frame = frame;
    m_id = id;
    m_state.id = id;
    setProperty("qx_window_style", QX_MENUBAR_WINDOW_STYLE);
    setProperty("qx_control_id", id);
    frame->setMenuBar(this);
    return 1;
}

// A given profile is returned unchanged; otherwise the path is built from the application's key
// and profile names and ends in a backslash. It is empty when either name is.
QString CPE_MenuBar::GetRegPath(const QString& postfix, const QString& profile)
{
    if (!profile.isEmpty())
        return profile;
    const QString key = qx::host::AppRegistryKey();
    const QString product = qx::host::AppProfileName();
    if (key.isEmpty() || product.isEmpty())
        return {};
    return QStringLiteral("SOFTWARE\\") + key + QLatin1Char('\\') + product + QLatin1Char('\\') +
        postfix + QLatin1Char('\\');
}

QString CPE_MenuBar::StateSection(const QString& profile)
{
    // With key "K", product "P" and no profile this gives SOFTWARE\K\P\MenuBar\MenuBar. Nothing is
    // put between a profile and the last part, so a profile needs its own trailing backslash to
    // name a subkey.
    return GetRegPath(QStringLiteral("MenuBar"), profile) + QStringLiteral("MenuBar");
}

BOOL CPE_MenuBar::LoadState(const QString& profile, int, int)
{
    if (!m_frame)
        return 0;
    SettingsStore& store = SettingsStore::instance();
    const QString key = StateSection(profile);
    // Without a saved key the defaults stay and m_restored is not set.
    if (!store.keyExists(HKEY_CURRENT_USER, key))
        return 0;
    readInt(store, key, "IsFloating", &m_state.recentFloating);
    // The bar always starts docked with the frame's current menus.
    m_state.recentFloating = 0;
    readInt(store, key, "ID", &m_state.id);
    readRect(store, key, "RectRecentFloat", &m_state.recentFloat);
    readRect(store, key, "RectRecentDocked", &m_state.recentDocked);
    readInt(store, key, "RecentFrameAlignment", &m_state.recentAlignment);
    readInt(store, key, "RecentRowIndex", &m_state.recentRow);
    readInt(store, key, "MRUWidth", &m_state.mruWidth);
    readInt(store, key, "PinState", &m_state.pinState);
    readInt(store, key, "IsVisible", &m_state.recentVisible);
    m_restored = true;
    return 1;
}

BOOL CPE_MenuBar::SaveState(const QString& profile, int, int)
{
    // While the application is active in place nothing is written, yet the result is 1, so the
    // stored placement stays as it was.
    if (m_app && m_app->IsInPlaceActive())
        return 1;
    if (!m_frame)
        return 0;
    SettingsStore& store = SettingsStore::instance();
    const QString key = StateSection(profile);
    if (store.createKey(HKEY_CURRENT_USER, key) != qx::platform::Status::Ok)
        return 1;
    const int floating = IsFloating() ? 1 : 0;
    // The docked rectangle is taken from the live geometry at save time; the floating one is
    // written back as last loaded or set.
    m_state.recentDocked = geometry();
    m_state.recentAlignment = 0x1000;
    m_state.recentRow = 0;
    qx::platform::SettingsBatch batch(HKEY_CURRENT_USER, store);
    auto dword = [&](const char* name, std::int64_t value) {
        store.setDword(
            HKEY_CURRENT_USER, key, QString::fromLatin1(name), static_cast<std::uint32_t>(value));
    };
    auto rect = [&](const char* name, const QRect& r) {
        store.setBinary(HKEY_CURRENT_USER, key, QString::fromLatin1(name), rectBytes(r));
    };
    dword("ID", m_state.id);
    rect("RectRecentFloat", m_state.recentFloat);
    rect("RectRecentDocked", m_state.recentDocked);
    dword("RecentFrameAlignment", m_state.recentAlignment);
    dword("RecentRowIndex", m_state.recentRow);
    dword("IsFloating", floating);
    dword("MRUWidth", m_state.mruWidth);
    dword("PinState", m_state.pinState);
    // isVisibleTo ignores whether the frame itself is showing, so saving while the frame is hidden
    // does not record the bar as hidden.
    dword("IsVisible", isVisibleTo(m_frame) ? 1 : 0);
    return 1;
}

void CPE_MenuBar::ShowControlBar(BOOL show, BOOL, BOOL)
{
    // Docked: only the window's visibility changes, not the recent visible state.
    setVisible(show != 0);
}

BOOL CPE_MenuBar::IsButtonHighlighted(int index) const
{
    QAction* active = activeAction();
    return active && actions().indexOf(active) == index ? 1 : 0;
}

// Returns a new parentless menu that the caller must delete, or null when the bar has no buttons
// and its id is neither 0 nor -1. The last plain command becomes the default action.
QMenu* CPE_MenuBar::ExportToMenu() const
{
    const QList<QAction*> buttons = actions();
    if (buttons.isEmpty() && m_id != -1 && m_id != 0)
        return nullptr;
    auto* menu = new QMenu;
    QAction* lastCommand = nullptr;
    for (QAction* button : buttons) {
        const int id = buttonCommandOf(button);
        QAction* entry = nullptr;
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        if (id == -1) {
            QMenu* sub = nullptr;
            if (CPE_MenuBtn* hung = MenuButtonOf(button)) {
                // OpenPopupMenu hands over a fresh menu, so it is parented to the result and dies
                // with it. An ordinary button's menu is only referenced, because addMenu takes no
                // ownership. Passing the window flags keeps the submenu a popup.
                sub = hung->OpenPopupMenu();
                sub->setParent(menu, sub->windowFlags());
            } else {
                sub = button->menu();
            }
            entry = menu->addMenu(sub);
            entry->setText(button->text());
            qx::ui::setCommandIdOf(entry, -1);
        } else {
            entry = menu->addAction(button->text());
            qx::ui::setCommandIdOf(entry, id);
            lastCommand = entry;
        }
        const int style = button->property("qx_button_style").toInt();
        entry->setProperty("qx_menu_break", (style & QX_TBBS_BREAK) != 0);
        entry->setProperty("qx_menu_bar_break", button->property("qx_menu_bar_break").toBool());
        entry->setEnabled(button->isEnabled() && !(style & QX_TBBS_DISABLED));
        entry->setProperty("qx_item_data", button->property("qx_item_data"));
    }
    if (lastCommand)
        menu->setDefaultAction(lastCommand);
    return menu;
}

// With three buttons, index 1 inserts before the second, -1 and 3 append, and -2 or 4 return null.
// The source is copied, so later openings read the copy and not the caller's object.
QAction* CPE_MenuBar::InsertMenuButton(const CPE_MenuBtn& source, int index)
{
    const QList<QAction*> buttons = actions();
    if (index < -1 || index > buttons.size())
        return nullptr;
    auto* copy = new CPE_MenuBtn;
    copy->CopyFrom(source);
    copy->SetItem(source.Item());
    auto* popup = new QMenu(source.m_text, this);
    // Built from the button's current children every time it opens.
    connect(popup, &QMenu::aboutToShow, popup, [popup, copy] {
        popup->clear();
        QMenu* fresh = copy->OpenPopupMenu();
        // The loop runs over a list copy, so removing actions is fine. Actions and submenus must
        // move to the popup before fresh is deleted, or they would be destroyed with it as its
        // children.
        for (QAction* action : fresh->actions()) {
            fresh->removeAction(action);
            action->setParent(popup);
            if (QMenu* sub = action->menu())
                sub->setParent(popup, sub->windowFlags());
            popup->addAction(action);
        }
        delete fresh;
    });
    connect(popup, &QMenu::triggered, this, [this](QAction* action) {
        const int id = qx::ui::commandIdOf(action);
        // Triggers from nested submenus arrive here too. Ids 0 and -1 mean a separator and a
        // submenu and send nothing; others are cut to the low 16 bits for WM_COMMAND.
        if (m_target && id > 0)
            m_target->sendMessage(WM_COMMAND, static_cast<qx::platform::WParam>(id & 0xFFFF), 0);
    });
    QAction* before = index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
    insertMenu(before, popup);
    QAction* action = popup->menuAction();
    m_hung.push_back({action, copy});
    return action;
}

// Works only for buttons hung by InsertMenuButton and returns 0 for others. Deleting the menu also
// destroys its menuAction, which is the button itself, so the caller's pointer is dangling
// afterwards.
BOOL CPE_MenuBar::RemoveMenuButton(QAction* button)
{
    auto it = std::find_if(
        m_hung.begin(), m_hung.end(), [button](const Hung& h) { return h.action == button; });
    if (it == m_hung.end())
        return 0;
    // Taken before erase, which invalidates the iterator. The copy is deleted last because the
    // popup's lambda points to it.
    CPE_MenuBtn* copy = it->button;
    m_hung.erase(it);
    removeAction(button);
    delete button->menu();
    delete copy;
    return 1;
}

// Records the pointer once, ignoring null and duplicates; the child is neither reparented nor
// owned through this list.
void CPE_MenuBar::AddEmbeddedChild(QWidget* child)
{
    if (child && std::find(m_embedded.begin(), m_embedded.end(), child) == m_embedded.end())
        m_embedded.push_back(child);
}

void CPE_MenuBar::RemoveEmbeddedChild(QWidget* child)
{
    m_embedded.erase(std::remove(m_embedded.begin(), m_embedded.end(), child), m_embedded.end());
}

// Null means an ordinary button, whose menu ExportToMenu then takes from the action itself.
CPE_MenuBtn* CPE_MenuBar::MenuButtonOf(QAction* button) const
{
    for (const Hung& h : m_hung)
        if (h.action == button)
            return h.button;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Menu-model lookups

namespace {

// Below the root: separators and the recent-file list are neither matched nor entered.
CReader_MenuItem* findInSubmenu(CReader_Menu* menu, int commandId)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        CReader_MenuItem* item = menu->GetItem(i);
        if (!item)
            continue;
        const int id = item->GetCommandId();
        // An id of -1 passes this test, so submenus are still entered. Items are visited depth
        // first, and the first match in menu order wins.
        if (id == 0 || id == kRecentFilesCommand)
            continue;
        if (id == commandId)
            return item;
        if (CReader_Menu* sub = item->GetSubMenu())
            if (CReader_MenuItem* found = findInSubmenu(sub, commandId))
                return found;
    }
    return nullptr;
}

// Unlike findInSubmenu, this enters any submenu, the recent-file list included. Unnamed items
// never match, even when the name searched for is empty.
CReader_MenuItem* findNamedInSubmenu(CReader_Menu* menu, const QByteArray& name)
{
    for (int i = 0; i < menu->CountItems(); ++i) {
        CReader_MenuItem* item = menu->GetItem(i);
        if (!item)
            continue;
        const QByteArray itemName = item->GetName();
        if (!itemName.isEmpty() && itemName == name)
            return item;
        if (CReader_Menu* sub = item->GetSubMenu())
            if (CReader_MenuItem* found = findNamedInSubmenu(sub, name))
                return found;
    }
    return nullptr;
}

}  // namespace

CReader_MenuItem* FindMenuModelItemByCommand(CReader_Menu* root, int commandId)
{
    // 0 and -1 are shared by separators and submenu items, so they identify no single item.
    if (!root || commandId == 0 || commandId == -1)
        return nullptr;
    for (int i = 0; i < root->CountItems(); ++i) {
        CReader_MenuItem* item = root->GetItem(i);
        if (!item)
            continue;
        // The root level has no recent-file exception: an item with id 57616 is found here but
        // skipped deeper down.
        if (item->GetCommandId() == commandId)
            return item;
        if (CReader_Menu* sub = item->GetSubMenu())
            if (CReader_MenuItem* found = findInSubmenu(sub, commandId))
                return found;
    }
    return nullptr;
}

// When no item has the command, out keeps its earlier value, so the caller should preset it.
void GetMenuModelItemName(CReader_Menu* root, int commandId, QByteArray& out)
{
    if (CReader_MenuItem* item = FindMenuModelItemByCommand(root, commandId))
        out = item->GetName();
}

CReader_MenuItem* FindMenuModelItemByName(
    CReader_Menu* root, const QByteArray& name, BOOL recursive)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->CountItems(); ++i) {
        CReader_MenuItem* item = root->GetItem(i);
        if (!item)
            continue;
        // At the root an empty name does match an unnamed item. Without recursive the search ends
        // at this level.
        if (item->GetName() == name)
            return item;
        if (recursive)
            if (CReader_Menu* sub = item->GetSubMenu())
                if (CReader_MenuItem* found = findNamedInSubmenu(sub, name))
                    return found;
    }
    return nullptr;
}

// 0 means not found, but it is also a separator's id; a submenu item that is found gives -1.
int FindMenuModelCommandByName(CReader_Menu* root, const QByteArray& name, BOOL recursive)
{
    CReader_MenuItem* item = FindMenuModelItemByName(root, name, recursive);
    return item ? item->GetCommandId() : 0;
}
