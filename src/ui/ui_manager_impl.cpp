/*
 * Creates and looks up the menus, menu items and toolbars that modules add to the frames, hands
 * out menu command ids from a fixed pool, and runs the command behind an id or a name. Toolbar
 * calls pick a toolbar set, by frame handle or from the main frame, and leave the work to it,
 * while menu items stand in one list on the manager. An item has to pass RegisterMenuItem before
 * its command can be found. The destructor releases tools and bookkeeping first, then the bar and
 * theme objects, and the toolbar sets last.
 */
#include "ui/ui_manager_impl.h"

#include "host/app.h"
#include "platform/doc_message_ctrl.h"
#include "platform/messages.h"
#include "ui/accelerator.h"
#include "ui/adv_wnd.h"
#include "ui/bar_frame.h"
#include "ui/menu_bar.h"
#include "ui/menu_impl.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/visual_manager.h"

#include <QMainWindow>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

QImage qx::ui::scaledIcon(const QImage& image, int size)
{
    if (image.isNull())
        return {};
    // The size is in logical pixels: an image at the screen's pixel ratio keeps that ratio.
    const qreal ratio = image.devicePixelRatio();
    // Size 16 at ratio 1.5 needs 24 device pixels, so a 24 by 24 image is returned unscaled. Any
    // other shape is stretched to the square.
    const int device = qRound(size * ratio);
    if (image.width() == device && image.height() == device)
        return image;
    QImage scaled = image.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, Qt draws the 24 device pixels as 16 logical ones.
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// The size as layouts count it: 24 by 24 pixels at ratio 1.5 give 16 by 16.
QSize qx::ui::logicalSize(const QImage& image)
{
    return image.deviceIndependentSize().toSize();
}

// ---------------------------------------------------------------------------------------------
// CommandIdBitArray

namespace {
constexpr int kPoolSize = QX_MENU_ITEM_LAST_ID - QX_MENU_ITEM_FIRST_ID + 1;  // 2001 ids
}

bool CommandIdBitArray::IsSet(int id) const
{
    int bit = id - QX_MENU_ITEM_FIRST_ID;
    // Ids past the highest bit set so far have no entry yet and count as free.
    if (bit < 0 || bit >= m_bitCount)
        return false;
    // Offset 37 from the first id is bit 5 of word 1.
    return (m_words[static_cast<std::size_t>(bit / 32)] >> (bit % 32)) & 1u;
}

void CommandIdBitArray::SetBit(int bit)
{
    if (bit >= 32 * CapacityWords()) {
        // Rounds up to whole words and then to an even count: bit 64 needs 3 words and gets 4. The
        // resize keeps the old bits and adds zeros.
        std::size_t words = static_cast<std::size_t>((bit + 1 + 31) / 32);
        if (words % 2)
            ++words;
        m_words.resize(words, 0u);
    }
    m_words[static_cast<std::size_t>(bit / 32)] |= 1u << (bit % 32);
    if (bit >= m_bitCount)
        m_bitCount = bit + 1;
}

int CommandIdBitArray::Allocate()
{
    // Without a gap the next bit after the used range is taken. With bits 0, 1 and 3 set the loop
    // finds 2, so released ids are reused lowest first.
    int bit = m_bitCount;
    for (int i = 0; i < m_bitCount; ++i) {
        if (!((m_words[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u)) {
            bit = i;
            break;
        }
    }
    // The pool ends at 48000: ids from 48001 belong to toolbar buttons.
    if (bit >= kPoolSize)
        return 0;
    SetBit(bit);
    return QX_MENU_ITEM_FIRST_ID + bit;
}

// Clears the bit but leaves m_bitCount, so Allocate finds the gap. Ids outside the pool or past
// the storage are ignored, and a second release changes nothing.
void CommandIdBitArray::Release(int id)
{
    int bit = id - QX_MENU_ITEM_FIRST_ID;
    if (id < QX_MENU_ITEM_FIRST_ID || id > QX_MENU_ITEM_LAST_ID || bit >= 32 * CapacityWords())
        return;
    m_words[static_cast<std::size_t>(bit / 32)] &= ~(1u << (bit % 32));
}

// ---------------------------------------------------------------------------------------------
// CPE_UIMgrImpl

CPE_UIMgrImpl::CPE_UIMgrImpl(IPDE_App* app)
    : m_app(app)
{
    // Message strips are drawn by the program's theme.
    CPE_DocMessageCtrl::SetPainter([](QPainter* p, const QRect& client, const QString& message) {
        // Asks for the current theme at each paint, so a changed theme shows at once. The lambda
        // captures nothing and can therefore outlive this manager.
        if (VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current())
            theme->DrawMessageStrip(p, client, message);
    });
}

// Creates nothing: a nonzero create only makes a window whose flag is set count as absent.
PDE_HWND CPE_UIMgrImpl::GetAdvWnd(BOOL create)
{
    CAdvWnd* wnd = m_mainFrame ? m_mainFrame->GetAdvWnd() : nullptr;
    if (!wnd || (create && wnd->GetFlag()))
        return nullptr;
    return wnd;
}

void CPE_UIMgrImpl::SetAdvWndFlag(int flag)
{
    if (CAdvWnd* wnd = m_mainFrame ? m_mainFrame->GetAdvWnd() : nullptr)
        wnd->SetFlag(flag);
}

// The number is both switch and amount: above 0 it is the reserve given to the menu bar and shows
// the window, 0 takes both back, and below 0 is refused.
BOOL CPE_UIMgrImpl::ShowAdvWnd(int show)
{
    CPE_MenuBar* bar = m_mainFrame ? m_mainFrame->GetMenuBarWnd() : nullptr;
    CAdvWnd* wnd = m_mainFrame ? m_mainFrame->GetAdvWnd() : nullptr;
    if (!bar || !wnd || show < 0)
        return 0;
    if (show > 0) {
        bar->SetReserve(show);
        wnd->setFixedSize(qx::ui::kAdvWndWidth, qx::ui::kAdvWndHeight);
        wnd->show();
        bar->AddEmbeddedChild(wnd);
    } else {
        bar->SetReserve(0);
        wnd->hide();
        bar->RemoveEmbeddedChild(wnd);
    }
    bar->updateGeometry();
    bar->adjustSize();
    return 1;
}

CPE_UIMgrImpl::~CPE_UIMgrImpl()
{
    // The task-pane tools registered are ours to release.
    if (!m_taskPaneToolsReleased)
        ReleaseTaskPaneTools();
    Teardown();
    DestroyBarObjects();
    // The sets were constructed with this manager, so they are deleted here, while its members
    // still exist, the newest first.
    for (auto it = m_toolBarSets.rbegin(); it != m_toolBarSets.rend(); ++it)
        delete *it;
    m_toolBarSets.clear();
}

void CPE_UIMgrImpl::Teardown()
{
    ClearContextMenuAdditions();
    // The two update lists only point at items and buttons, so clearing them deletes nothing. The
    // tool-pane infos below are copies made by AddToolPaneButton and are deleted.
    m_menuItemsToUpdate.clear();
    m_buttonsToUpdate.clear();
    ClearTaskPanelButtons();
    for (PDE_ToolPaneButtonInfo* info : m_toolPaneButtons)
        delete info;
    m_toolPaneButtons.clear();
}

// The application's state alone is not enough; an in-place frame must be set as well.
bool CPE_UIMgrImpl::IsInPlaceActive() const
{
    return m_app && m_app->IsInPlaceActive() && m_inPlaceFrame;
}

CPE_ToolsUIMgr* CPE_UIMgrImpl::CreateToolBarSet(IReader_BarFrame* frame)
{
    auto* set = new CPE_ToolsUIMgr(this, frame);
    m_toolBarSets.push_back(set);
    return set;
}

void CPE_UIMgrImpl::DestroyToolBarSet(CPE_ToolsUIMgr* set)
{
    auto it = std::find(m_toolBarSets.begin(), m_toolBarSets.end(), set);
    if (it == m_toolBarSets.end())
        return;
    // Unlisted before deletion, so searches over the sets no longer reach it while it is being
    // destroyed.
    m_toolBarSets.erase(it);
    delete set;
}

CPE_ToolsUIMgr* CPE_UIMgrImpl::GetToolBarSetOfFrame(PDE_HWND frame) const
{
    CPE_ToolsUIMgr* mainSet = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr;
    // Null means the current frame: the in-place one while the application is active in place,
    // with no fallback to the main set if that frame is missing. A handle that is not the in-place
    // frame's window gets the main set.
    if (!frame) {
        if (m_app && m_app->IsInPlaceActive())
            return m_inPlaceFrame ? m_inPlaceFrame->GetToolBarSet() : nullptr;
        return mainSet;
    }
    if (m_inPlaceFrame && frame == m_inPlaceFrame->GetFrameWindow())
        return m_inPlaceFrame->GetToolBarSet();
    return mainSet;
}

CReader_MenuItem* CPE_UIMgrImpl::CreateMenuItem(
    const PDE_MenuItemInfo& info, CReader_Menu* submenu, int attachFlag)
{
    auto* item = new CPE_MenuItemImpl(this);
    item->SetName(info.name);
    item->SetStoredTitle(info.caption);
    item->SetDescription(info.description);
    if (info.bitmap)
        item->SetStoredBitmap(*info.bitmap);
    // The id tells the kind of item: 0 is a separator, even if a submenu was passed, 1 is a
    // command that waits for RegisterMenuItem to give it an id, and -1 is a submenu holder.
    if (info.separator)
        item->SetCommandId(0);
    else if (!submenu)
        item->SetCommandId(1);
    else
        item->SetCommandId(-1);
    if (auto* menu = dynamic_cast<CPE_MenuImpl*>(submenu))
        item->AttachSubMenu(menu, attachFlag);
    return item;
}

void CPE_UIMgrImpl::DestroyMenuItem(CReader_MenuItem* item)
{
    delete item;
}

CReader_Menu* CPE_UIMgrImpl::CreateMenu()
{
    return new CPE_MenuImpl(this);
}

void CPE_UIMgrImpl::DestroyMenu(CReader_Menu* menu)
{
    delete menu;
}

void CPE_UIMgrImpl::AddToolPaneButton(const PDE_ToolPaneButtonInfo& info)
{
    auto* copy = new PDE_ToolPaneButtonInfo(info);
    copy->extraName.clear();
    m_toolPaneButtons.push_back(copy);
}

PDE_ToolPaneButtonInfo* CPE_UIMgrImpl::FindToolPaneButton(const QByteArray& name)
{
    // AddToolPaneButton accepts duplicate names; the first one added is found.
    for (PDE_ToolPaneButtonInfo* info : m_toolPaneButtons)
        if (info->name == name)
            return info;
    return nullptr;
}

CReader_Toolbar* CPE_UIMgrImpl::CreateToolBarWithHandler(const QByteArray& name,
    const QString& title, PDE_HWND frame, CReader_ToolbarHandler* handler, int owned)
{
    CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(frame);
    if (!set)
        return nullptr;
    return set->CreateToolBarWithHandler(name, title, frame, handler, owned);
}

int CPE_UIMgrImpl::CountToolBars()
{
    int count = 0;
    for (CPE_ToolsUIMgr* set : m_toolBarSets)
        count += set->GetCount();
    return count;
}

CReader_Toolbar* CPE_UIMgrImpl::GetToolBar(int index, PDE_HWND frame)
{
    CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(frame);
    // The index counts within the one set chosen by the frame, not across the total of
    // CountToolBars.
    if (!set || index < 0 || index >= set->GetCount())
        return nullptr;
    return set->GetToolBar(index);
}

BOOL CPE_UIMgrImpl::AreToolBarsLocked()
{
    CPE_ToolsUIMgr* set = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr;
    return set ? set->IsLocked() : 0;
}

void CPE_UIMgrImpl::LockToolBars(BOOL lock, BOOL relayout)
{
    if (CPE_ToolsUIMgr* set = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr)
        set->LockToolBars(lock, relayout);
}

CReader_Toolbar* CPE_UIMgrImpl::CreateToolBar(
    const QByteArray& name, const QString& title, PDE_HWND frame)
{
    // Creation needs an explicit frame; null is not read as the current frame here, unlike in
    // FindToolBar.
    if (!frame)
        return nullptr;
    CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(frame);
    if (!set)
        return nullptr;
    return set->CreateToolBar(name, title, frame);
}

CReader_Toolbar* CPE_UIMgrImpl::FindToolBar(const QByteArray& name, PDE_HWND frame, BOOL create)
{
    CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(frame);
    if (!set)
        return nullptr;
    return set->FindOrCreateToolBar(name, frame, create);
}

CReader_ToolbarHandler* CPE_UIMgrImpl::GetToolBarHandler(const QByteArray& name, PDE_HWND frame)
{
    // Passing 0 for create keeps a mere question from making a bar.
    auto* bar = static_cast<CPE_ToolBarImpl*>(FindToolBar(name, frame, 0));
    return bar ? bar->m_handler : nullptr;
}

BOOL CPE_UIMgrImpl::AreToolBarsHidden()
{
    return m_mainFrame ? m_mainFrame->AreAllToolBarsHidden() : 0;
}

void CPE_UIMgrImpl::ToggleAllToolBars()
{
    if (m_mainFrame)
        m_mainFrame->ToggleAllToolBars();
}

void CPE_UIMgrImpl::ShowToolBar(CReader_Toolbar* bar, BOOL show)
{
    auto* impl = dynamic_cast<CPE_ToolBarImpl*>(bar);
    if (!impl || !impl->m_ownedBySet)
        return;
    QToolBar* window = impl->GetToolBarWnd();
    if (!window)
        return;
    // Done once per bar, as the flag is cleared after it. While a document is active in place the
    // flag stays, so the placement waits for a later call.
    if (impl->m_needsPlacement && !IsInPlaceActive() && m_mainFrame) {
        m_mainFrame->FloatBarNearView(window);
        impl->m_needsPlacement = 0;
    }
    if (m_mainFrame && m_mainFrame->IsFirstShow()) {
        // During the first show this position replaces the one from above: a main window at (200,
        // 50) puts the bar at (230, 150).
        if (QMainWindow* main = m_mainFrame->GetFrameWindow())
            m_mainFrame->FloatBarAt(window, main->geometry().topLeft() + QPoint(30, 100));
    }
    window->setVisible(show != 0);
    if (QWidget* parent = window->parentWidget())
        parent->update();
}

void CPE_UIMgrImpl::SetButtonText(QByteArray buttonName, QString text)
{
    if (CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(nullptr))
        set->SetButtonText(buttonName, text);
}

void CPE_UIMgrImpl::SetButtonState(QByteArray buttonName, int state)
{
    if (CPE_ToolsUIMgr* set = GetToolBarSetOfFrame(nullptr))
        set->SetButtonState(buttonName, state);
}

BOOL CPE_UIMgrImpl::RegisterMenuItem(CPE_MenuItemImpl* item)
{
    // Only the waiting id 1 is exchanged for one from the pool. If the pool is used up the item is
    // neither changed nor listed.
    if (item->GetCommandId() == 1) {
        int id = AllocateMenuCommandId();
        if (!id)
            return 0;
        item->SetCommandId(id);
    }
    // The flag keeps an item that is registered twice from being listed twice.
    if (!item->m_listed) {
        m_menuItems.push_back(item);
        item->m_listed = 1;
    }
    return 1;
}

int CPE_UIMgrImpl::FindMenuItemIndex(CPE_MenuItemImpl* item) const
{
    auto it = std::find(m_menuItems.begin(), m_menuItems.end(), item);
    return it == m_menuItems.end() ? -1 : static_cast<int>(it - m_menuItems.begin());
}

void CPE_UIMgrImpl::UnlistMenuItem(CPE_MenuItemImpl* item)
{
    int index = FindMenuItemIndex(item);
    if (index >= 0)
        m_menuItems.erase(m_menuItems.begin() + index);
    // Cleared even if the item was not found, so that RegisterMenuItem can list it again. The
    // command id is left alone.
    item->m_listed = 0;
}

// A hidden item does not answer for its id, so RunModuleCommand goes on to the toolbar buttons.
CPE_MenuItemImpl* CPE_UIMgrImpl::FindVisibleMenuItem(int commandId) const
{
    for (CPE_MenuItemImpl* item : m_menuItems)
        if (item->GetCommandId() == commandId && item->IsVisible())
            return item;
    return nullptr;
}

namespace {
// A callback adds an entry without looking for an earlier one, and null removes one entry. After
// two calls with a callback and one with null, one entry is left.
template <class T> void trackUpdate(std::vector<T*>& list, T* object, void* callback)
{
    if (!callback) {
        auto it = std::find(list.begin(), list.end(), object);
        if (it != list.end())
            list.erase(it);
    } else {
        list.push_back(object);
    }
}
}  // namespace

void CPE_UIMgrImpl::TrackMenuItemUpdate(CPE_MenuItemImpl* item, void* callback)
{
    if (item && item->m_loadedFromMenu)
        trackUpdate(m_menuItemsToUpdate, item, callback);
}

void CPE_UIMgrImpl::TrackToolBarButtonUpdate(CPE_ToolBarBtnImpl* button, void* callback)
{
    if (button && button->m_loadedFromResource)
        trackUpdate(m_buttonsToUpdate, button, callback);
}

// Removes every entry of the item, however often it was added, since the list holds plain pointers
// that would dangle once the item is deleted.
void CPE_UIMgrImpl::ForgetMenuItemUpdates(CPE_MenuItemImpl* item)
{
    m_menuItemsToUpdate.erase(
        std::remove(m_menuItemsToUpdate.begin(), m_menuItemsToUpdate.end(), item),
        m_menuItemsToUpdate.end());
}

void CPE_UIMgrImpl::ForgetToolBarButtonUpdates(CPE_ToolBarBtnImpl* button)
{
    m_buttonsToUpdate.erase(std::remove(m_buttonsToUpdate.begin(), m_buttonsToUpdate.end(), button),
        m_buttonsToUpdate.end());
}

BOOL CPE_UIMgrImpl::RegisterToolBarName(const QByteArray& name)
{
    if (m_toolBarNames.contains(name))
        return 0;
    m_toolBarNames.append(name);
    return 1;
}

CPE_ToolBarImpl* CPE_UIMgrImpl::FindToolBarOfButton(QToolBar* bar, QAction* barButton) const
{
    if (!bar || !barButton)
        return nullptr;
    for (CPE_ToolsUIMgr* set : m_toolBarSets)
        if (CPE_ToolBarImpl* found =
                set->FindButtonInBarWindow(bar, qx::ui::commandIdOf(barButton)))
            return found;
    return nullptr;
}

// The first set that knows the command gives the button, even if this bar window does not carry
// it; notCarried then becomes 1. A null result with notCarried 0 means that no set has such a
// button.
CPE_ToolBarBtnImpl* CPE_UIMgrImpl::FindBarWindowButton(
    QToolBar* bar, int commandId, BOOL* notCarried) const
{
    if (notCarried)
        *notCarried = 0;
    for (CPE_ToolsUIMgr* set : m_toolBarSets) {
        CPE_ToolBarBtnImpl* found = set->FindButtonByCommandAll(commandId);
        if (!found)
            continue;
        if (notCarried && !set->FindButtonInBarWindow(bar, commandId))
            *notCarried = 1;
        return found;
    }
    return nullptr;
}

// Looks only for a button on this bar window, whereas FindBarWindowButton also returns one that
// sits elsewhere.
CPE_ToolBarBtnImpl* CPE_UIMgrImpl::FindToolBarButtonOfBarButton(
    QAction* barButton, QToolBar* bar) const
{
    if (!bar || !barButton)
        return nullptr;
    for (CPE_ToolsUIMgr* set : m_toolBarSets)
        if (CPE_ToolBarBtnImpl* found =
                set->FindButtonByCommandIn(qx::ui::commandIdOf(barButton), bar))
            return found;
    return nullptr;
}

BOOL CPE_UIMgrImpl::RunModuleCommand(int commandId)
{
    // A visible menu item takes the command before any toolbar button with the same id, and the
    // button is then not run.
    if (CPE_MenuItemImpl* item = FindVisibleMenuItem(commandId)) {
        item->Execute();
        return 1;
    }
    CPE_ToolsUIMgr* set = m_mainFrame ? m_mainFrame->GetToolBarSet() : nullptr;
    CPE_ToolBarBtnImpl* button = set ? set->FindButtonByCommandAll(commandId) : nullptr;
    if (!button)
        return 0;
    button->Execute();
    // The handler is given the button's source command id, not the id that was looked up.
    if (CReader_ToolbarHandler* handler = button->GetCommandHandler())
        handler->OnButtonClick(button->SourceCommandId());
    return 1;
}

BOOL CPE_UIMgrImpl::ExecuteMenuCommandByName(const QByteArray& name)
{
    if (!m_mainFrame || name.isEmpty())
        return 0;
    // Three sources are tried in turn, the menu model, the frame's name table and the registered
    // items; each is asked only while no positive id has been found.
    int id = 0;
    // The frame's menu model first (the main frame of this program has none).
    if (CReader_Menu* model = GetMenuBar())
        id = FindMenuModelCommandByName(model, name, 1);
    if (id <= 0)
        if (CPE_CommandNameTable* names = m_mainFrame->GetCommandNameTable())
            id = names->CommandOf(name);
    if (id <= 0) {
        for (CPE_MenuItemImpl* item : m_menuItems) {
            // Ids above 1 leave out separators (0), submenu holders (-1) and items still waiting
            // for an id (1).
            if (item->GetName() == name && item->GetCommandId() > 1 && item->IsVisible()) {
                id = item->GetCommandId();
                break;
            }
        }
    }
    if (id <= 0)
        return 0;
    qx::platform::MessageTarget* target = m_mainFrame->GetCommandTarget();
    if (!target)
        return 0;
    // These two are posted and run from the message loop after this call has returned; other
    // commands are finished before it returns. The low 16 bits of the parameter carry the id, as
    // WM_COMMAND expects.
    if (name == "Quit" || name == "Close")
        target->postMessage(WM_COMMAND, static_cast<qx::platform::WParam>(id & 0xFFFF), 0);
    else
        target->sendMessage(WM_COMMAND, static_cast<qx::platform::WParam>(id & 0xFFFF), 0);
    // Says that the command was handed over, not that it succeeded.
    return 1;
}
