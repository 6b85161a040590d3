/*
 * Keeps the program's list of module toolbars in creation order and runs the operations that span
 * several bars: lookup, show and hide, docking, locking, saved button visibility and the menu
 * entries that toggle bars. Bars enter the list through the create methods, and a bar's place in
 * it gives its command id, which the lookups and menus then use. The two built-in bars are made
 * from the tables below by CreateBuiltInBars; ApplyBuiltInNames has to run before
 * ApplyDefaultLayout, which picks buttons by name. Many walks skip empty bars, bars with own
 * images or the Favorite bar, and in-place activation narrows them further and switches the
 * settings branch.
 */
#include "ui/toolbar_set.h"

#include "host/app.h"
#include "platform/settings_store.h"
#include "ui/bar_frame.h"
#include "ui/menu_impl.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager_impl.h"

#include <QMainWindow>
#include <QMenu>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

namespace {

// One row of a built-in bar. The same table yields the toolbar resource, the image ids, the names
// and the labels, and these are matched to the buttons by order, so a row has to be added, moved
// or removed as a whole.
struct BuiltInButton {
    int commandId;  // 0: separator
    const char* name;
    // String id of the label; 0 gives no text, as for GoToPage.
    int labelId;
    int largeImage;
    int smallImage;
};

// Ten rows, eight of them commands. GoToPage repeats the image ids of NextPage instead of leaving
// them out, since the images are handed over as one pair for each command.
const std::vector<BuiltInButton>& basicButtons()
{
    static const std::vector<BuiltInButton> buttons = {
        {57601, "Open", 6142, 346, 367},
        {57603, "Save", 6143, 347, 370},
        {57607, "Print", 6056, 348, 369},
        {3272, "Email", 6140, 349, 368},
        {0, "", 0, 0, 0},
        {3253, "PrevPage", 6134, 351, 372},
        {3254, "NextPage", 6135, 352, 373},
        {3364, "GoToPage", 0, 352, 373},
        {0, "", 0, 0, 0},
        {3266, "Hand", 6064, 365, 383},
    };
    return buttons;
}

// Twelve rows, nine of them commands. Of their names only ActualSize, FitPage and FitWidth are
// also in listB, so those three decide whether the default layout docks this bar.
const std::vector<BuiltInButton>& viewButtons()
{
    static const std::vector<BuiltInButton> buttons = {
        {3257, "GoBack", 6137, 354, 388},
        {3258, "GoForward", 6138, 355, 389},
        {0, "", 0, 0, 0},
        {3229, "ActualSize", 6141, 357, 380},
        {3230, "FitPage", 6058, 358, 379},
        {3231, "FitWidth", 6061, 359, 378},
        {3232, "FitVisible", 4257, 436, 435},
        {0, "", 0, 0, 0},
        {3238, "ScaleIn", 6059, 360, 382},   // Zoom Out
        {3237, "ScaleOut", 6062, 361, 381},  // Zoom In
        {0, "", 0, 0, 0},
        {3239, "RotateCW", 6060, 362, 376},
    };
    return buttons;
}

// A toolbar resource: WORD version, width, height, count, then the command ids.
QByteArray toolbarResource(const std::vector<BuiltInButton>& buttons)
{
    // An 8-byte header plus 2 bytes a button: the ten rows of the basic table give 28 bytes, the
    // twelve of the view table 32.
    QByteArray data(8 + 2 * static_cast<int>(buttons.size()), '\0');
    auto* p = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<quint16>(1, p);
    qToLittleEndian<quint16>(24, p + 2);
    qToLittleEndian<quint16>(24, p + 4);
    // The count includes the separators, which are written as command id 0 and so keep their
    // places among the buttons.
    qToLittleEndian<quint16>(static_cast<quint16>(buttons.size()), p + 6);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        qToLittleEndian<quint16>(static_cast<quint16>(buttons[i].commandId), p + 8 + 2 * i);
    return data;
}

// Button names that the default layout leaves visible on the find bar; a button there with another
// name is hidden.
const QList<QByteArray>& listA()
{
    static const QList<QByteArray> names = {"Open", "Save", "Email", "Print", "PrevPage",
        "NextPage", "GoToPage", "Hand", "Select Text", "Annot", "Full Search", "Find Edit",
        "Find Prev", "Find Next", "Filter", "ActualSize", "FitPage", "FitWidth", "ZoomViewOut",
        "ZoomViewIn", "FromFile", "From Multiple Files", "Create From Blank Page",
        "Create From Clipboard", "CreateFromScanner", "Highlight", "Note Tool"};
    return names;
}

// Names that count when the default layout decides whether to dock the view bar. The set is listA
// plus SaveAs, in another order; only membership is tested, so the order has no effect.
const QList<QByteArray>& listB()
{
    static const QList<QByteArray> names = {"Open", "Save", "SaveAs", "Email", "PrevPage",
        "NextPage", "GoToPage", "Print", "Hand", "Select Text", "Annot", "Full Search", "Find Edit",
        "Find Prev", "Find Next", "Filter", "ActualSize", "FitPage", "FitWidth", "ZoomViewOut",
        "ZoomViewIn", "FromFile", "From Multiple Files", "Create From Blank Page",
        "Create From Clipboard", "CreateFromScanner", "Highlight", "Note Tool"};
    return names;
}

// The Favorite bar is recognised by name alone, so the exceptions made for it apply to whichever
// bar carries that name.
bool isFavorite(CPE_ToolBarImpl* bar)
{
    return bar->GetName() == "Favorite";
}

// The program string with that id, or an empty text when there is no app or the id is 0; callers
// can therefore pass a 0 id from the tables straight through.
QString loadText(IPDE_App* app, int id)
{
    QString text;
    if (app && id)
        app->LoadString(text, nullptr, QByteArrayLiteral("QelPDF"), id);
    return text;
}

}  // namespace

CPE_ToolsUIMgr::CPE_ToolsUIMgr(CPE_UIMgrImpl* uiMgr, IReader_BarFrame* frame)
    : m_uiMgr(uiMgr)
    , m_frame(frame)
{
    if (m_uiMgr)
        m_uiMgr->ClearToolBarNames();
}

// Deletes the bars last to first, then the status bar buttons. A bar created with owned 0 is only
// dropped from the list, and its creator remains responsible for deleting it.
CPE_ToolsUIMgr::~CPE_ToolsUIMgr()
{
    for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it)
        if ((*it)->m_ownedBySet)
            delete *it;
    m_toolbars.clear();
    for (auto it = m_statusBarButtons.rbegin(); it != m_statusBarButtons.rend(); ++it)
        delete *it;
    m_statusBarButtons.clear();
}

BOOL CPE_ToolsUIMgr::IsInPlaceActive() const
{
    return m_uiMgr && m_uiMgr->IsInPlaceActive();
}

// In-place and normal operation keep separate settings branches, so what is saved in one mode is
// not read back in the other. The trailing backslash lets callers append the next key part
// directly.
QString CPE_ToolsUIMgr::SettingsBase() const
{
    return IsInPlaceActive() ? QStringLiteral("EmbeddingWindows\\") : QStringLiteral("Windows\\");
}

QString CPE_ToolsUIMgr::HiddenButtonsRoot() const
{
    return SettingsBase() + QStringLiteral("Toolbars\\ToolBarButtons");
}

// Makes a bar with its own images, which the layout, docking and visibility walks over all bars
// leave out. A name already in use gives null here, whereas CreateToolBarWithHandler returns the
// bar that has it.
CPE_ToolBarImpl* CPE_ToolsUIMgr::CreateToolBar(
    const QByteArray& name, const QString& title, PDE_HWND frame)
{
    if (FindToolBarByName(name))
        return nullptr;
    auto* bar = new CPE_ToolBarImpl(this, name, title, frame, 1);
    // Taken before the bar is added, so the first bar gets QX_TOOLBAR_FIRST_ID itself and the
    // third gets that plus 2. Adding the bar first would shift the ids by one.
    bar->m_commandId = static_cast<unsigned>(QX_TOOLBAR_FIRST_ID + GetCount());
    m_toolbars.push_back(bar);
    return bar;
}

CPE_ToolBarImpl* CPE_ToolsUIMgr::CreateToolBarWithHandler(const QByteArray& name,
    const QString& title, PDE_HWND frame, CReader_ToolbarHandler* handler, BOOL owned)
{
    // An existing bar comes back unchanged: the title, frame, handler and ownership passed in are
    // ignored and the handler is not called.
    if (CPE_ToolBarImpl* existing = FindToolBarByName(name))
        return existing;
    auto* bar = new CPE_ToolBarImpl(this, name, title, frame, 0);
    bar->m_commandId = static_cast<unsigned>(QX_TOOLBAR_FIRST_ID + GetCount());
    bar->m_ownedBySet = owned;
    bar->m_handler = handler;
    m_toolbars.push_back(bar);
    // Called last, when the bar has its id and handler and is already in the list, so that the
    // handler can look it up by name or id.
    if (handler)
        handler->OnToolBarCreated(bar);
    return bar;
}

// Finds the bar, or with create set makes one that uses the shared images, builds its window and
// allows docking at the top. The result is null only when the bar is absent and create is 0.
CPE_ToolBarImpl* CPE_ToolsUIMgr::FindOrCreateToolBar(
    const QByteArray& name, PDE_HWND frame, BOOL create)
{
    if (CPE_ToolBarImpl* bar = FindToolBarByName(name))
        return bar;
    if (!create)
        return nullptr;
    CPE_ToolBarImpl* bar = CreateToolBarWithHandler(name, QStringLiteral(" "), frame, nullptr, 1);
    // When the window can't be created the bar is still returned and stays in the list, but
    // without docking or a window title. In-place operation passes no frame.
    if (!bar->Create(IsInPlaceActive() ? nullptr : frame, 1))
        return bar;
    bar->EnableDocking(QX_CBRS_ALIGN_TOP);
    if (QToolBar* window = bar->GetToolBarWnd())
        window->setWindowTitle(bar->GetTitle());
    // The button size is one value shared through the image list class, so this reaches beyond the
    // new bar.
    CPE_ToolBarImageList::SharedButtonSize() = QSize(31, 31);
    return bar;
}

CPE_ToolBarImpl* CPE_ToolsUIMgr::FindToolBarByName(const QByteArray& name) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (bar->GetName() == name)
            return bar;
    return nullptr;
}

// Throws for an index outside 0 to GetCount() - 1, unlike GetStatusBarButton, which returns null.
CPE_ToolBarImpl* CPE_ToolsUIMgr::GetToolBar(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("toolbar index");
    return m_toolbars[static_cast<std::size_t>(index)];
}

CPE_ToolBarImpl* CPE_ToolsUIMgr::FindToolbarById(int commandId) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (static_cast<int>(bar->m_commandId) == commandId)
            return bar;
    return nullptr;
}

// First match in creation order, leaving out the Favorite bar; FindButtonByCommandAll does the
// same search with that bar included.
CPE_ToolBarBtnImpl* CPE_ToolsUIMgr::FindButtonByCommand(int commandId) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (isFavorite(bar))
            continue;
        if (CPE_ToolBarBtnImpl* b = bar->FindButtonByRoutedId(commandId))
            return b;
    }
    return nullptr;
}

CPE_ToolBarBtnImpl* CPE_ToolsUIMgr::FindButtonByCommandAll(int commandId) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (CPE_ToolBarBtnImpl* b = bar->FindButtonByRoutedId(commandId))
            return b;
    return nullptr;
}

// Returns the bar rather than the button. Both the window and the command must match, so a bar
// that has the window but not the command gives null.
CPE_ToolBarImpl* CPE_ToolsUIMgr::FindButtonInBarWindow(QToolBar* window, int commandId) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (bar->GetToolBarWnd() == window && bar->FindButtonByRoutedId(commandId))
            return bar;
    return nullptr;
}

// Without a window this searches all bars but Favorite. With one, only the bar of that window is
// searched, and that may be the Favorite bar.
CPE_ToolBarBtnImpl* CPE_ToolsUIMgr::FindButtonByCommandIn(int commandId, QToolBar* window) const
{
    if (!window)
        return FindButtonByCommand(commandId);
    CPE_ToolBarImpl* bar = FindButtonInBarWindow(window, commandId);
    return bar ? bar->FindButtonByRoutedId(commandId) : nullptr;
}

CPE_ToolBarBtnImpl* CPE_ToolsUIMgr::FindButtonByName(const QByteArray& name) const
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (auto* b = static_cast<CPE_ToolBarBtnImpl*>(bar->FindButton(name)))
            return b;
    return nullptr;
}

void CPE_ToolsUIMgr::RegisterButton(CPE_ToolBarBtnImpl* button, int flag)
{
    button->m_registered = flag;
    m_buttons.push_back(button);
}

void CPE_ToolsUIMgr::UnregisterButton(CPE_ToolBarBtnImpl* button)
{
    // The slot stays: the count of registered buttons feeds the next command id.
    std::replace(
        m_buttons.begin(), m_buttons.end(), button, static_cast<CPE_ToolBarBtnImpl*>(nullptr));
}

// Ids run on from the first one across toolbar and status bar buttons together: with 3 registered
// and 2 status bar buttons the next is the first id plus 5. Because an unregistered button keeps
// its slot, its id is not handed out again. 0 means the range is used up.
int CPE_ToolsUIMgr::NextButtonCommandId() const
{
    int id = QX_TOOLBAR_BUTTON_FIRST_ID + CountRegisteredButtons() + CountStatusBarButtons();
    return id <= QX_TOOLBAR_BUTTON_LAST_ID ? id : 0;
}

CReader_StatusBarBtn* CPE_ToolsUIMgr::GetStatusBarButton(int index) const
{
    if (index < 0 || index >= CountStatusBarButtons())
        return nullptr;
    return m_statusBarButtons[static_cast<std::size_t>(index)];
}

// Tells whether a bar with shared images counts as visible by its own IsVisible; the Favorite bar
// is left out while in-place active.
BOOL CPE_ToolsUIMgr::AnyToolbarVisible() const
{
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (bar->HasOwnImages() || (IsInPlaceActive() && isFavorite(bar)))
            continue;
        if (bar->IsVisible())
            return 1;
    }
    return 0;
}

// Stricter than AnyToolbarVisible: the Qt window must be visible too, which is false while a
// parent window is hidden. The Favorite bar counts here in both modes.
BOOL CPE_ToolsUIMgr::AnyToolbarWindowVisible() const
{
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (bar->HasOwnImages())
            continue;
        if (bar->IsVisible() && bar->GetToolBarWnd()->isVisible())
            return 1;
    }
    return 0;
}

BOOL CPE_ToolsUIMgr::IsFloatPositionTaken(int x, int y) const
{
    (void)x;
    (void)y;
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (!bar->HasOwnImages())
            (void)bar->IsVisible();
    return 0;
}

void CPE_ToolsUIMgr::EnableDockingAll()
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (!bar->HasOwnImages())
            bar->EnableDocking(QX_CBRS_ALIGN_TOP);
}

void CPE_ToolsUIMgr::ApplyDefaultStyleAll()
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (!bar->HasOwnImages())
            bar->ApplyDefaultStyle();
}

void CPE_ToolsUIMgr::UpdateAllLayouts()
{
    const bool inPlace = IsInPlaceActive();
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (!bar->CountButtons() || (inPlace && isFavorite(bar)))
            continue;
        // Embedded bars are hidden after the layout update, so that the update can't leave them
        // showing during in-place operation.
        bar->UpdateLayout(0);
        if (inPlace && bar->m_embedded)
            if (QToolBar* window = bar->GetToolBarWnd())
                window->hide();
    }
}

void CPE_ToolsUIMgr::SetOwnerAll(PDE_HWND owner)
{
    for (CPE_ToolBarImpl* bar : m_toolbars)
        if (bar->CountButtons() && !isFavorite(bar))
            bar->SetOwnerWnd(owner);
}

void CPE_ToolsUIMgr::MoveAllToFrame(QMainWindow* frame)
{
    for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it)
        if ((*it)->CountButtons() && !isFavorite(*it))
            (*it)->MoveToFrame(frame);
}

// Command 5 shows the bars and any other value hides them. During in-place operation the Favorite
// and embedded bars keep the state they have.
void CPE_ToolsUIMgr::ShowToolBars(PDE_HWND window, int showCommand)
{
    (void)window;
    const bool inPlace = IsInPlaceActive();
    for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it) {
        CPE_ToolBarImpl* bar = *it;
        if (inPlace && (isFavorite(bar) || bar->m_embedded))
            continue;
        if (QToolBar* w = bar->GetToolBarWnd())
            w->setVisible(showCommand == 5);
    }
}

// Remembers the bars on show for a later RestoreVisibleToolBars, replacing what an earlier call
// remembered.
void CPE_ToolsUIMgr::SaveVisibleToolBars()
{
    m_rememberedBars.clear();
    const bool inPlace = IsInPlaceActive();
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (inPlace && isFavorite(bar))
            continue;
        // isHidden() is true only for a bar that was itself hidden, so bars are remembered even
        // while their frame is not on screen; isVisible() would miss them then.
        QToolBar* w = bar->GetToolBarWnd();
        if (w && !w->isHidden())
            m_rememberedBars.append(w);
    }
}

// Shows the remembered bars once: the list is emptied, so a second call returns 0 until bars are
// saved again. Bars destroyed in the meantime have turned into null pointers and are passed over.
BOOL CPE_ToolsUIMgr::RestoreVisibleToolBars()
{
    if (m_rememberedBars.isEmpty())
        return 0;
    for (const QPointer<QToolBar>& w : m_rememberedBars)
        if (w)
            w->show();
    m_rememberedBars.clear();
    return 1;
}

// Locking takes the gripper bit out of each bar's style and unlocking puts it back, leaving the
// other bits alone: the default 0x50402800 becomes 0x50002800 and returns. Empty bars are skipped.
void CPE_ToolsUIMgr::LockToolBars(BOOL lock, BOOL relayout)
{
    m_locked = lock;
    for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it) {
        CPE_ToolBarImpl* bar = *it;
        if (!bar->CountButtons())
            continue;
        bar->SetStyle(lock ? (bar->Style() & ~QX_CBRS_GRIPPER) : (bar->Style() | QX_CBRS_GRIPPER));
        if (!lock && relayout)
            if (QToolBar* w = bar->GetToolBarWnd())
                w->updateGeometry();
    }
    if (relayout && m_frame && m_frame->GetFrameWindow())
        m_frame->GetFrameWindow()->updateGeometry();
}

void CPE_ToolsUIMgr::DockVisibleBarsAtTop(QMainWindow* frame)
{
    if (!frame)
        return;
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        QToolBar* w = bar->GetToolBarWnd();
        // For a bar the frame already holds, addToolBar moves it to the top area, so no removal is
        // needed first.
        if (w && !w->isHidden())
            frame->addToolBar(Qt::TopToolBarArea, w);
    }
}

CPE_ToolBarImpl* CPE_ToolsUIMgr::FindMemberOrByName(CPE_ToolBarImpl* member, const char* name) const
{
    return member ? member : FindToolBarByName(QByteArray(name));
}

// Shows the bars whose bits are set. Non-zero flags are stored and 0 reuses the stored ones, so a
// later call can repeat the choice; with nothing stored it does nothing. For example, 0x12 stands
// for 0x2 and 0x10 and shows the built-in view and basic bars.
void CPE_ToolsUIMgr::ShowToolBarsByFlags(QMainWindow* frame, int flags)
{
    if (flags)
        m_layoutFlags = flags;
    if (!frame || !m_layoutFlags)
        return;
    struct Entry {
        int bit;
        CPE_ToolBarImpl* member;
        const char* name;
    };
    const Entry table[] = {
        {0x2, m_view, nullptr},
        {0x10, m_basic, nullptr},
        {0x1, nullptr, "View"},
        {0x20, nullptr, "ShowHideToolBarFind"},
        {0x40, nullptr, "ShowHideToolbarEditing"},
        {0x80, nullptr, "Commenting"},
        {0x100, nullptr, "Drawing"},
        {0x200, nullptr, "Forms"},
        {0x400, nullptr, "Format"},
        {0x800, nullptr, "Digital Signature"},
        {0x1000, nullptr, "Measure"},
        {0x2000, nullptr, "Property"},
        {0x4000, nullptr, "Security"},
        {0x8000, nullptr, "Stamp"},
        {0x10000, nullptr, "Typewriter"},
    };
    const bool inPlace = IsInPlaceActive();
    for (const Entry& e : table) {
        if (!(m_layoutFlags & e.bit))
            continue;
        // Rows for the built-in bars have no name, so before CreateBuiltInBars has set the members
        // they find no bar and are skipped.
        CPE_ToolBarImpl* bar =
            e.member ? e.member : (e.name ? FindToolBarByName(QByteArray(e.name)) : nullptr);
        if (!bar)
            continue;
        if (inPlace && bar->m_embedded)
            break;
        bar->Show(1, 1);
    }
}

void CPE_ToolsUIMgr::ResetButtonVisibility()
{
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (bar->GetName() != "Basic" && bar->GetName() != "Zoom")
            continue;
        for (CPE_ToolBarBtnImpl* b : bar->Buttons())
            if (b->BarButton())
                b->BarButton()->setVisible(true);
    }
}

// Whether a button counts when a bar is checked for something to show. Separators have command id
// 0 and never count; buttons marked m_embeddedOnly stop counting while in-place active.
bool CPE_ToolsUIMgr::IsCountedButton(CPE_ToolBarBtnImpl* button) const
{
    if (button->GetCommandId() == 0)
        return false;
    return !(IsInPlaceActive() && button->m_embeddedOnly);
}

bool CPE_ToolsUIMgr::HasVisibleCountedButton(CPE_ToolBarImpl* bar, bool viewListOnly) const
{
    for (CPE_ToolBarBtnImpl* b : bar->Buttons()) {
        // This is the action's own visible flag, which stays set while the bar window is hidden,
        // so hidden bars can be tested as well.
        if (!IsCountedButton(b) || !b->BarButton() || !b->BarButton()->isVisible())
            continue;
        if (viewListOnly && !listB().contains(b->GetName()))
            continue;
        return true;
    }
    return false;
}

// Prepares each bar with shared images and, with arrange set, docks the default ones. The
// arranging picks the bars to place, records the choice on every bar and only then sets
// visibility, since docking a bar also marks it default visible and the last pass reads that mark.
void CPE_ToolsUIMgr::ApplyDefaultLayout(QMainWindow* frame, BOOL arrange)
{
    if (!frame)
        return;
    const bool inPlace = IsInPlaceActive();
    SettingsStore& store = SettingsStore::instance();
    // Floating bars start 30 right of and 100 below the frame's top left corner: a frame at (200,
    // 150) puts them at (230, 250).
    const QPoint floatAt = frame->geometry().topLeft() + QPoint(30, 100);

    for (CPE_ToolBarImpl* bar : m_toolbars) {
        QToolBar* w = bar->GetToolBarWnd();
        if (!bar->CountButtons() || bar->HasOwnImages() || !w)
            continue;
        QString savedKey = qx::ui::settingsKey(
            QStringLiteral("Windows\\Toolbars\\Toolbar\\") + QString::fromUtf8(bar->GetName()));
        // A bar without a saved entry has no position to return to, so it is floated near the
        // frame and hidden until something shows it.
        if (!store.keyExists(HKEY_CURRENT_USER, savedKey)) {
            bar->EnableDocking(QX_CBRS_ALIGN_TOP);
            if (m_frame)
                m_frame->FloatBarAt(w, floatAt);
            w->hide();
        }
        bool anyVisible = false;
        for (CPE_ToolBarBtnImpl* b : bar->Buttons())
            if (!b->IsSeparator() && b->BarButton() && b->BarButton()->isVisible())
                anyVisible = true;
        if (anyVisible) {
            bar->SetButtonsState(0);
        } else {
            // When all its buttons are hidden, the bar itself is hidden and its buttons are turned
            // back on; shown later, it then has buttons instead of an empty strip.
            for (CPE_ToolBarBtnImpl* b : bar->Buttons())
                if (!b->IsSeparator() && b->BarButton())
                    b->BarButton()->setVisible(true);
            w->hide();
        }
    }
    if (!arrange)
        return;

    // Painting is held back while bars move, to avoid flicker. It is turned on again at the very
    // end, so a return added in between would leave the frame frozen.
    frame->setUpdatesEnabled(false);
    CPE_ToolBarImpl* basic = FindMemberOrByName(m_basic, "Basic");
    CPE_ToolBarImpl* view = FindMemberOrByName(m_view, "View");
    CPE_ToolBarImpl* find = FindToolBarByName("ShowHideToolBarFind");
    CPE_ToolBarImpl* convert = FindToolBarByName("Convert");
    CPE_ToolBarImpl* comments = FindToolBarByName("Comments");

    std::vector<CPE_ToolBarImpl*> placed;  // docked at the top, left to right
    // Marks the bar default visible, which is what makes the last pass show it, and puts it after
    // the bars docked before. The call order basic, find, view, then the others is therefore the
    // order on screen.
    auto dock = [&](CPE_ToolBarImpl* bar) {
        bar->SetDefaultVisible(1);
        if (QToolBar* w = bar->GetToolBarWnd())
            frame->addToolBar(Qt::TopToolBarArea, w);
        placed.push_back(bar);
    };
    if (basic && basic->GetToolBarWnd() && HasVisibleCountedButton(basic, false))
        dock(basic);
    if (find && find->GetToolBarWnd()) {
        // Hiding comes before the check below, so the find bar is docked only if a button from
        // listA is left.
        for (CPE_ToolBarBtnImpl* b : find->Buttons()) {
            if (!b->BarButton() || b->GetCommandId() == 0)
                continue;
            if (!listA().contains(b->GetName()) || (inPlace && b->m_embeddedOnly))
                b->BarButton()->setVisible(false);
        }
        if (HasVisibleCountedButton(find, false))
            dock(find);
    }
    if (view && view->GetToolBarWnd() && HasVisibleCountedButton(view, true))
        dock(view);

    // The first three had their own test above and must not be docked here just because they are
    // default visible; the Convert and Comments bars are not placed by this loop either.
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (bar == basic || bar == view || bar == find || bar == convert || bar == comments)
            continue;
        if (!bar->CountButtons() || bar->HasOwnImages() || !bar->GetToolBarWnd())
            continue;
        if (bar->IsDefaultVisible())
            dock(bar);
    }
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        if (!bar->CountButtons() || bar->HasOwnImages() || !bar->GetToolBarWnd())
            continue;
        bool isPlaced = std::find(placed.begin(), placed.end(), bar) != placed.end();
        bar->m_placed = isPlaced;
        // Bars left out are still added to the top area to give them a place in the frame, and the
        // flag has them floated when first shown.
        bar->m_needsPlacement = !isPlaced;
        if (!isPlaced)
            frame->addToolBar(Qt::TopToolBarArea, bar->GetToolBarWnd());
    }
    for (CPE_ToolBarImpl* bar : m_toolbars) {
        QToolBar* w = bar->GetToolBarWnd();
        if (!w)
            continue;
        if (inPlace && bar->m_embedded)
            continue;
        bool show = bar->IsDefaultVisible() && bar->CountButtons() && !bar->HasOwnImages();
        w->setVisible(show);
    }
    frame->setUpdatesEnabled(true);
}

// Creates the Basic and View bars from the tables: buttons from the resource first, then their
// images, then the description. On failure it returns 0 at once, with that bar already in the list
// but its member pointer not set.
BOOL CPE_ToolsUIMgr::CreateBuiltInBars(PDE_HWND frame)
{
    IPDE_App* app = m_uiMgr ? m_uiMgr->App() : nullptr;
    struct Bar {
        const char* name;
        int titleId;
        int descriptionId;
        const std::vector<BuiltInButton>* buttons;
        CPE_ToolBarImpl** member;
    };
    const Bar bars[] = {{"Basic", 5357, 6088, &basicButtons(), &m_basic},
        {"View", 5348, 6084, &viewButtons(), &m_view}};
    for (const Bar& b : bars) {
        CPE_ToolBarImpl* bar =
            CreateToolBarWithHandler(b.name, loadText(app, b.titleId), frame, nullptr, 1);
        if (!bar->LoadResourceToolBar(toolbarResource(*b.buttons), 1))
            return 0;
        std::vector<std::uint32_t> large;
        std::vector<std::uint32_t> small;
        // Separators take no image, so the lists hold one entry for each command: eight for Basic,
        // nine for View.
        for (const BuiltInButton& button : *b.buttons) {
            if (!button.commandId)
                continue;
            large.push_back(static_cast<std::uint32_t>(button.largeImage));
            small.push_back(static_cast<std::uint32_t>(button.smallImage));
        }
        bar->AddButtonImages(nullptr, large.data(), small.data(), static_cast<int>(large.size()));
        bar->SetDescription(loadText(app, b.descriptionId));
        *b.member = bar;
    }
    return 1;
}

void CPE_ToolsUIMgr::ApplyBuiltInNames()
{
    auto apply = [](CPE_ToolBarImpl* bar, const std::vector<BuiltInButton>& buttons) {
        if (!bar)
            return;
        // Separators are included with empty names, so the list has one entry for every resource
        // button: twelve for View.
        QList<QByteArray> names;
        for (const BuiltInButton& b : buttons)
            names.append(QByteArray(b.name));
        bar->ApplyButtonNames(names);
    };
    apply(m_basic, basicButtons());
    apply(m_view, viewButtons());
}

void CPE_ToolsUIMgr::ApplyBuiltInLabels()
{
    auto apply = [](CPE_ToolBarImpl* bar, const std::vector<BuiltInButton>& buttons) {
        if (!bar)
            return;
        // Unlike the names, the label ids leave separators out, giving nine for View. Ids of 0
        // stay in, as dropping one would shift the labels after it.
        QList<int> ids;
        for (const BuiltInButton& b : buttons)
            if (b.commandId)
                ids.append(b.labelId);
        bar->ApplyButtonLabels(ids);
    };
    apply(m_basic, basicButtons());
    apply(m_view, viewButtons());
}

void CPE_ToolsUIMgr::LoadAllHiddenButtons(PDE_HWND frame)
{
    (void)frame;
    const bool inPlace = IsInPlaceActive();
    // Walks the saved keys rather than the bars, so a bar with nothing saved is left as it is, and
    // a key whose bar doesn't exist is ignored.
    const QStringList bars = SettingsStore::instance().subKeys(
        HKEY_CURRENT_USER, qx::ui::settingsKey(HiddenButtonsRoot()));
    for (const QString& name : bars) {
        CPE_ToolBarImpl* bar = FindToolBarByName(name.toUtf8());
        if (!bar || (inPlace && bar->m_embedded))
            continue;
        bar->LoadHiddenButtons();
        if (bar->IsVisible())
            bar->GetToolBarWnd()->updateGeometry();
    }
}

void CPE_ToolsUIMgr::SaveAllHiddenButtons()
{
    // The whole branch goes first, so entries of bars that are gone or no longer have hidden
    // buttons don't survive. Only the branch of the current mode is deleted.
    SettingsStore::instance().deleteTree(
        HKEY_CURRENT_USER, qx::ui::settingsKey(HiddenButtonsRoot()));
    for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it) {
        CPE_ToolBarImpl* bar = *it;
        if (!bar->CountButtons() || bar->HasOwnImages() || isFavorite(bar))
            continue;
        bar->SaveHiddenButtons();
    }
}

// Adds entries for the bars to the Qt menu, after the placeholder command, and to the module menu.
// Both match entries by the bar's command id, so repeated calls don't add a bar twice; refresh
// updates the texts of existing entries.
void CPE_ToolsUIMgr::FillToolbarsMenu(
    PDE_HWND frame, QMenu* popup, CReader_Menu* moduleMenu, int placeholderId, BOOL refresh)
{
    (void)frame;
    if (popup) {
        const QList<QAction*> actions = popup->actions();
        int placeholder = -1;
        for (int i = 0; i < actions.size(); ++i)
            if (qx::ui::commandIdOf(actions[i]) == placeholderId)
                placeholder = i;
        if (placeholder >= 0) {
            QAction* anchor = actions[placeholder];
            // Each new entry goes directly after the placeholder, so walking backwards leaves
            // creation order: for bars A, B, C, C is inserted first, then B before it, then A.
            for (auto it = m_toolbars.rbegin(); it != m_toolbars.rend(); ++it) {
                CPE_ToolBarImpl* bar = *it;
                if (bar->m_builtIn || bar->HasOwnImages())
                    continue;
                QAction* existing = nullptr;
                for (QAction* a : popup->actions())
                    if (qx::ui::commandIdOf(a) == static_cast<int>(bar->m_commandId))
                        existing = a;
                if (existing && !refresh)
                    break;
                const QString title = bar->GetDisplayTitle();
                if (title.isEmpty())
                    continue;
                if (existing) {
                    existing->setText(title);
                    continue;
                }
                const QList<QAction*> now = popup->actions();
                int at = static_cast<int>(now.indexOf(anchor));
                // Looked up again for every bar because the insertions change the list. When the
                // placeholder is last this is null, and insertAction then appends at the end.
                QAction* before = at + 1 < now.size() ? now[at + 1] : nullptr;
                auto* action = new QAction(title, popup);
                qx::ui::setCommandIdOf(action, static_cast<int>(bar->m_commandId));
                popup->insertAction(before, action);
            }
        }
    }
    // A null or foreign menu fails the cast and this part is skipped. Unlike the part above, it
    // also lists built-in bars and bars with own images.
    if (auto* menu = dynamic_cast<CPE_MenuImpl*>(moduleMenu)) {
        const bool inPlace = IsInPlaceActive();
        QString format = loadText(m_uiMgr ? m_uiMgr->App() : nullptr, 5027);
        if (format.isEmpty())
            format = QStringLiteral("Show or hide %s toolbar");
        int position = 0;
        for (CPE_ToolBarImpl* bar : m_toolbars) {
            if (inPlace && (isFavorite(bar) || bar->m_embedded))
                continue;
            QString tooltip = format;
            // The tooltip uses the bar's title, while the caption uses the description when there
            // is one.
            tooltip.replace(QStringLiteral("%s"), bar->GetTitle());
            CReader_MenuItem* existing =
                menu->FindItemByCommand(static_cast<int>(bar->m_commandId));
            if (existing) {
                if (refresh) {
                    existing->SetTitle(bar->GetDisplayTitle());
                    existing->SetTooltip(tooltip);
                }
                continue;
            }
            PDE_MenuItemInfo info;
            info.name = bar->GetName();
            info.caption = bar->GetDisplayTitle();
            info.description = tooltip;
            auto* item = static_cast<CPE_MenuItemImpl*>(m_uiMgr->CreateMenuItem(info, nullptr, 0));
            item->SetCommandId(static_cast<int>(bar->m_commandId));
            // The position advances only for new items, so these go to the front of the menu in
            // creation order, ahead of the entries already there.
            menu->InsertItem(item, position++, 1);
        }
    }
}
