/*
 * Turns key presses into command ids and posts them to a frame. The event filter builds a key
 * stroke from the Qt event and the manager looks it up in its effective table; a hit is posted as
 * WM_COMMAND, a miss leaves the key to the widget. The effective table is derived: it is rebuilt
 * from the defaults with the customised records laid over them, so LoadDefaults has to run before
 * LoadCustomAccelerators. Tables are keyed by command id, which gives a command at most one
 * shortcut. Stored shortcuts are found by command name, so names have to be added before loading.
 */
#include "ui/accelerator.h"

#include "platform/messages.h"
#include "platform/settings_store.h"
#include "ui/bar_frame.h"
#include "ui/ui_types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QWidget>
#include <QtEndian>

#include <algorithm>

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

namespace {

constexpr int VK_CLEAR = 0x0C;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_F1 = 0x70;
constexpr int VK_F24 = 0x87;
constexpr int VK_OEM_PLUS = 0xBB;
constexpr int VK_OEM_MINUS = 0xBD;

// The defaults carry QX_FVIRTKEY because LookupKey sets it too and FindCommand compares it. C is
// 0x01 | 0x08 = 0x09, CS is 0x0D and A is 0x11.
constexpr std::uint8_t V = QX_FVIRTKEY;
constexpr std::uint8_t C = QX_FVIRTKEY | QX_FCONTROL;
constexpr std::uint8_t CS = QX_FVIRTKEY | QX_FCONTROL | QX_FSHIFT;
constexpr std::uint8_t A = QX_FVIRTKEY | QX_FALT;

const QString kSection = QStringLiteral("Accelerator");

// The ids named Copy, Cut, Paste and SelectAll in the name table. TranslateKey asks its callback
// before taking them, as the answer depends on the widget the key is aimed at.
bool isClipboardCommand(int command)
{
    return command == 57634 || command == 57635 || command == 57637 || command == 57642;
}

}  // namespace

const std::vector<PDE_AccelEntry>& DefaultAcceleratorResource()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Order would matter only for a command listed twice, where LoadDefaults keeps the
    // first entry.
    static const std::vector<PDE_AccelEntry> entries = {
        {C, 'Q', 57665},
        {V, VK_HOME, 3252},
        {V, VK_END, 3255},
        {C, VK_NEXT, 3254},
        {C, VK_PRIOR, 3253},
        {C, 'C', 57634},
        {C, 'X', 57635},
        {CS, 'A', 3187},
        {C, 'V', 57637},
        {C, 'K', 3186},
        {C, 'A', 57642},
        {C, 'W', 57602},
        {C, 'O', 57601},
        {CS, 'S', 3160},
        {C, 'P', 57607},
        {C, 'D', 3185},
        {C, 'S', 57603},
        {V, 0x73, 3179},
        {CS, 'W', 3288},
        {V, 0x77, 3204},
        {A, 0x77, 3203},
        {A, VK_LEFT, 3257},
        {CS, VK_ADD, 3239},
        {CS, VK_SUBTRACT, 3251},
        {A, VK_RIGHT, 3258},
        {V, 0x7A, 3236},
        {V, 0x78, 3211},
        {C, 'H', 3235},
        {C, 'R', 3177},
        {C, VK_ADD, 3237},
        {C, VK_SUBTRACT, 3238},
        {C, 'M', 3233},
    };
    return entries;
}

// ---------------------------------------------------------------------------------------------
// CPE_CommandNameTable

CPE_CommandNameTable::CPE_CommandNameTable()
{
    static const std::pair<int, const char*> builtIn[] = {
        {57665, "Quit"},
        {57602, "Close"},
        {57601, "Open"},
        {57603, "Save"},
        {3160, "SaveAs"},
        {57607, "Print"},
        {3272, "Email"},
        {3185, "Properties"},
        {57634, "Copy"},
        {57635, "Cut"},
        {57637, "Paste"},
        {57642, "SelectAll"},
        {3187, "DeselectAll"},
        {3252, "FirstPage"},
        {3253, "PrevPage"},
        {3254, "NextPage"},
        {3255, "LastPage"},
        {3364, "GoToPage"},
        {3257, "GoBack"},
        {3258, "GoForward"},
        {3266, "Hand"},
        {3229, "ActualSize"},
        {3230, "FitPage"},
        {3231, "FitWidth"},
        {3232, "FitVisible"},
        {3237, "ScaleOut"},
        {3238, "ScaleIn"},
        {3233, "ZoomTo"},
        {3239, "RotateCW"},
        {3251, "RotateCCW"},
        {3179, "ShowHideNavPanels"},
        {3288, "CloseAllTabs"},
        {3204, "ShowHideAllToolbars"},
        {3203, "DefaultToolbars"},
        {3236, "FullScreen"},
        {3211, "MenuBar"},
        {3235, "ReadMode"},
        {3177, "Rulers"},
    };
    for (const auto& [id, name] : builtIn)
        Add(id, QByteArray(name));
}

// Fills both directions of the lookup. Ids of 0 or below and empty names are dropped because 0 and
// the empty array are the answers for "unknown". Giving an id a second name changes what NameOf
// returns, while the earlier name still leads to the id, so settings stored under it remain
// readable.
void CPE_CommandNameTable::Add(int commandId, const QByteArray& name)
{
    if (commandId <= 0 || name.isEmpty())
        return;
    m_names.insert(commandId, name);
    m_ids.insert(name, commandId);
}

QByteArray CPE_CommandNameTable::NameOf(int commandId) const
{
    return m_names.value(commandId);
}

int CPE_CommandNameTable::CommandOf(const QByteArray& name) const
{
    return m_ids.value(name, 0);
}

// Command 3186 has a default shortcut but no built-in name, so unless Add names it, it is stored
// as "#3186".
QByteArray CPE_CommandNameTable::StorageNameOf(int commandId) const
{
    QByteArray name = NameOf(commandId);
    return name.isEmpty() ? "#" + QByteArray::number(commandId) : name;
}

int CPE_CommandNameTable::CommandOfStorageName(const QByteArray& name) const
{
    if (int id = CommandOf(name))
        return id;
    // Real names are tried first, so a name that itself begins with "#" wins over the number form.
    // The upper limit matches the 16-bit ids of the tables: "#3186" gives 3186, while "#0",
    // "#70000" and "#12x" give 0.
    if (name.startsWith('#')) {
        bool ok = false;
        int id = name.mid(1).toInt(&ok);
        if (ok && id > 0 && id <= 0xFFFF)
            return id;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CPE_AccelTable

BOOL CPE_AccelTable::SetEntry(std::uint32_t packed, int commandId)
{
    // The id is cut to 16 bits and the flags to 8. A packed value of 0x0053000D becomes flags 0x0D
    // and key 0x53, which is Ctrl+Shift+S. An existing record is replaced.
    m_records[static_cast<std::uint16_t>(commandId)] =
        Record {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint16_t>(packed >> 16)};
    return 1;
}

// Returns 1 only when a record was there to change. A new command is still added, but with result
// 0, so 0 does not mean that nothing was stored; only command 0 is refused.
BOOL CPE_AccelTable::UpdateEntry(std::uint32_t packed, int commandId)
{
    if (commandId == 0)
        return 0;
    auto it = m_records.find(static_cast<std::uint16_t>(commandId));
    if (it != m_records.end()) {
        it->second.flags = static_cast<std::uint8_t>(packed & 0xFF);
        it->second.key = static_cast<std::uint16_t>(packed >> 16);
        return 1;
    }
    SetEntry(packed, commandId);
    return 0;
}

void CPE_AccelTable::RemoveEntry(int commandId)
{
    m_records.erase(static_cast<std::uint16_t>(commandId));
}

// The pointer leads into the table: it is good until that record is removed or the table is
// cleared or copied over.
const CPE_AccelTable::Record* CPE_AccelTable::Lookup(int commandId) const
{
    auto it = m_records.find(static_cast<std::uint16_t>(commandId));
    return it == m_records.end() ? nullptr : &it->second;
}

// Searches by shortcut in a table keyed by command, so it walks the records in ascending id order
// and the lowest id wins when two share a shortcut. If Ctrl+S is also given to 57601, that id is
// returned before 57603.
int CPE_AccelTable::FindCommand(std::uint32_t packed) const
{
    const int flags = static_cast<int>(packed & 0xFFFF);
    const int key = static_cast<int>(packed >> 16);
    // An all-zero shortcut marks a removed default, so it must not match any command.
    if (flags == 0 && key == 0)
        return 0;
    // The mask 0x1D covers the virtual-key, Shift, Ctrl and Alt bits; other flag bits are ignored.
    // Modifiers must agree exactly: Ctrl+Shift+S (0x0D) does not match a record for Ctrl+S (0x09).
    for (const auto& [command, record] : m_records)
        if ((record.flags & 0x1D) == (flags & 0x1D) && record.key == key)
            return command;
    return 0;
}

void CPE_AccelTable::CopyFrom(const CPE_AccelTable& other)
{
    if (&other == this)
        return;
    m_records = other.m_records;
}

// Rebuilds this table as base with overrides on top. With removal set, an override of flags 0 and
// key 0 deletes the command's shortcut: {0, 0} for 57603 leaves Ctrl+S unbound. The overrides must
// be another table than this one, because the loop walks them while records here are erased.
void CPE_AccelTable::MergeFrom(
    const CPE_AccelTable& base, const CPE_AccelTable& overrides, BOOL removal)
{
    CopyFrom(base);
    for (const auto& [command, record] : overrides.m_records) {
        if (removal && record.flags == 0 && record.key == 0)
            RemoveEntry(command);
        else
            UpdateEntry(PackAccel(record.flags, record.key), command);
    }
}

// Adds the stored records to those already in the table, replacing the ones with the same command.
// Values whose name leads to no command are read but not kept.
void CPE_AccelTable::LoadFromRegistry(const CPE_CommandNameTable* names)
{
    SettingsStore& store = SettingsStore::instance();
    const QString key = qx::ui::settingsKey(kSection);
    const QStringList values = store.valueNames(HKEY_CURRENT_USER, key);
    for (const QString& name : values) {
        int command = names ? names->CommandOfStorageName(name.toUtf8()) : 0;
        QByteArray data;
        if (store.getBinary(HKEY_CURRENT_USER, key, name, &data) != qx::platform::Status::Ok)
            continue;
        // The value is brought to exactly 4 bytes before the two words are read: longer data is
        // cut and shorter data filled with zeros. Bytes 09 00 alone give flags 0x09 and key 0, and
        // an empty value gives 0 and 0, which the merge takes as a removal.
        data = data.left(4);
        if (data.size() < 4)
            data.append(QByteArray(4 - data.size(), '\0'));
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        int flags = qFromLittleEndian<quint16>(p);
        int vk = qFromLittleEndian<quint16>(p + 2);
        if (command)
            UpdateEntry(PackAccel(flags, vk), command);
    }
}

// ---------------------------------------------------------------------------------------------
// CPE_AccelMgr

CPE_AccelMgr::CPE_AccelMgr(const CPE_CommandNameTable* names)
    : m_disabled {3252, 3253, 3254, 3255, 3257, 3258}
    , m_names(names)
{}

// Replaces the default table; the first entry of a command wins. The effective table is not
// touched here, so lookups see the new defaults only after the next merge, by
// LoadCustomAccelerators or SetCustomAccelerator.
void CPE_AccelMgr::LoadDefaults(const std::vector<PDE_AccelEntry>& entries)
{
    m_default.Clear();
    for (const PDE_AccelEntry& e : entries)
        if (!m_default.Lookup(e.command))
            m_default.SetEntry(PackAccel(e.flags, e.key), e.command);
}

void CPE_AccelMgr::LoadCustomAccelerators()
{
    m_custom.LoadFromRegistry(m_names);
    m_effective.MergeFrom(m_default, m_custom, 1);
}

// The constructor lists the page and back/forward commands here. LookupKey still finds them, for
// example 3254 for Ctrl+Page Down, but TranslateKey gives 0, so the focused widget receives the
// key.
BOOL CPE_AccelMgr::IsCommandDisabled(int commandId) const
{
    return std::find(m_disabled.begin(), m_disabled.end(), commandId) != m_disabled.end();
}

// Writes the customised table only; defaults are never stored. A failed write does not stop the
// loop: the remaining records are still written and the result becomes 0.
BOOL CPE_AccelMgr::SaveAccelerators()
{
    SettingsStore& store = SettingsStore::instance();
    const QString key = qx::ui::settingsKey(kSection);
    // The whole section goes first, so that values of commands no longer customised do not come
    // back at the next load.
    store.deleteTree(HKEY_CURRENT_USER, key);
    BOOL ok = 1;
    for (const auto& [command, record] : m_custom.Records()) {
        // Every customised command has a storage name, so nothing is lost at the next start.
        QByteArray name =
            m_names ? m_names->StorageNameOf(command) : "#" + QByteArray::number(command);
        // Same layout as LoadFromRegistry reads, with the byte order fixed on each platform.
        // Ctrl+Shift+S becomes 0D 00 53 00.
        QByteArray value(4, '\0');
        auto* p = reinterpret_cast<uchar*>(value.data());
        qToLittleEndian<quint16>(record.flags, p);
        qToLittleEndian<quint16>(record.key, p + 2);
        if (store.setBinary(HKEY_CURRENT_USER, key, QString::fromUtf8(name), value) !=
            qx::platform::Status::Ok)
            ok = 0;
    }
    return ok;
}

// Takes effect for lookups at once, but reaches the settings only through SaveAccelerators.
// Another command that already has the same shortcut keeps it; FindCommand then decides by the
// lower id.
void CPE_AccelMgr::SetCustomAccelerator(int commandId, std::uint32_t packed)
{
    if (commandId <= 0)
        return;
    m_custom.SetEntry(packed, commandId);
    m_effective.MergeFrom(m_default, m_custom, 1);
}

int CPE_AccelMgr::LookupKey(const PDE_KeyStroke& stroke) const
{
    // AltGr combinations type characters on many layouts, so they are never taken as shortcuts.
    if (stroke.altGr)
        return 0;
    int flags = QX_FVIRTKEY;
    if (stroke.ctrl)
        flags |= QX_FCONTROL;
    if (stroke.shift)
        flags |= QX_FSHIFT;
    if (stroke.alt)
        flags |= QX_FALT;
    // Keypad keys are folded onto the main keyboard, so one record serves both: keypad 1 (0x61)
    // becomes 0x30 + 1 = 0x31. Keypad 5 sends VK_CLEAR with Num Lock off and therefore counts as
    // 5.
    int key = stroke.key;
    if (key >= 0x60 && key <= 0x69)
        key = 0x30 + (key - 0x60);
    else if (key == VK_CLEAR)
        key = 0x35;
    else if (key == VK_ADD)
        key = VK_OEM_PLUS;
    else if (key == VK_SUBTRACT)
        key = VK_OEM_MINUS;
    int command = m_effective.FindCommand(PackAccel(flags, key));
    // The defaults bind plus and minus under their keypad codes, so a miss on the main-keyboard
    // code is tried again with those. Ctrl+keypad plus: 0x6B becomes 0xBB, no default has it, and
    // the second search with 0x6B finds 3237. A record made for the main-keyboard code is found
    // first and wins.
    if (!command && (stroke.ctrl || stroke.shift)) {
        if (key == VK_OEM_PLUS)
            command = m_effective.FindCommand(PackAccel(flags, VK_ADD));
        else if (key == VK_OEM_MINUS)
            command = m_effective.FindCommand(PackAccel(flags, VK_SUBTRACT));
    }
    return command;
}

// Narrows the result of LookupKey to commands that may be taken from the focused widget. Each
// refusal returns 0, which lets the key go on.
int CPE_AccelMgr::TranslateKey(
    const PDE_KeyStroke& stroke, const std::function<bool(int)>& clipboardAllowed) const
{
    int command = LookupKey(stroke);
    if (!command)
        return 0;
    // An empty callback counts as a refusal, so a caller that passes none leaves the clipboard
    // keys to the widget.
    if (isClipboardCommand(command) && !(clipboardAllowed && clipboardAllowed(command)))
        return 0;
    if (IsCommandDisabled(command))
        return 0;
    // Without Ctrl or Alt only F1 to F24 are taken. Shift alone is not enough: Home or Shift+A
    // stays with the widget, even when the table binds it, so typing and cursor movement go on
    // working.
    const int key = stroke.key;
    if (!stroke.ctrl && !stroke.alt && !(key >= VK_F1 && key <= VK_F24))
        return 0;
    return command;
}

// ---------------------------------------------------------------------------------------------
// Key codes and texts

int qx::ui::VirtualKeyFromQt(int qtKey, bool keypad)
{
    // The offsets work because Qt and the virtual-key codes both number letters, digits and
    // function keys without gaps. Digit 7 gives 0x37, or 0x67 on the keypad.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? 0x60 : 0x30) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    // "=" and the main "+" are taken as one key, so Ctrl+= and Ctrl++ reach the same shortcut.
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Asterisk:
        return keypad ? 0x6A : 0;
    case Qt::Key_Slash:
        return keypad ? 0x6F : 0xBF;
    case Qt::Key_Period:
        return keypad ? 0x6E : 0xBE;
    case Qt::Key_Comma:
        return 0xBC;
    default:
        return 0;
    }
}

// Main-keyboard Ctrl++ arrives with Shift held; dropping it gives flags 0x09 instead of 0x0D, so
// LookupKey ends at 3237 and not at 3239.
PDE_KeyStroke qx::ui::KeyStrokeOf(int qtKey, Qt::KeyboardModifiers mods)
{
    PDE_KeyStroke stroke;
    const bool keypad = mods & Qt::KeypadModifier;
    stroke.key = VirtualKeyFromQt(qtKey, keypad);
    stroke.ctrl = mods & Qt::ControlModifier;
    // "+" of the main keyboard's "=/+" key is typed with Shift: it is still that key's plus,
    // which zooms in with Ctrl as the keypad's does (Ctrl+Shift+keypad plus keeps its command).
    stroke.shift = (mods & Qt::ShiftModifier) && !(qtKey == Qt::Key_Plus && !keypad);
    stroke.alt = mods & Qt::AltModifier;
    stroke.altGr = mods & Qt::GroupSwitchModifier;
    return stroke;
}

// Modifiers come in the fixed order Ctrl, Shift, Alt, whatever way they were pressed; the
// virtual-key bit has no text. Flags 0x11 with key 0x77 give "Alt+F8", since 0x77 - 0x70 + 1 = 8.
QString qx::ui::AcceleratorText(int flags, int key)
{
    QString text;
    if (flags & QX_FCONTROL)
        text += QStringLiteral("Ctrl+");
    if (flags & QX_FSHIFT)
        text += QStringLiteral("Shift+");
    if (flags & QX_FALT)
        text += QStringLiteral("Alt+");
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return text + QChar(key);
    if (key >= VK_F1 && key <= VK_F24)
        return text + QStringLiteral("F%1").arg(key - VK_F1 + 1);
    if (key >= 0x60 && key <= 0x69)
        return text + QStringLiteral("Num %1").arg(key - 0x60);
    switch (key) {
    case VK_PRIOR:
        return text + QStringLiteral("Page Up");
    case VK_NEXT:
        return text + QStringLiteral("Page Down");
    case VK_END:
        return text + QStringLiteral("End");
    case VK_HOME:
        return text + QStringLiteral("Home");
    case VK_LEFT:
        return text + QStringLiteral("Left");
    case VK_UP:
        return text + QStringLiteral("Up");
    case VK_RIGHT:
        return text + QStringLiteral("Right");
    case VK_DOWN:
        return text + QStringLiteral("Down");
    case VK_ADD:
        return text + QStringLiteral("Num +");
    case VK_SUBTRACT:
        return text + QStringLiteral("Num -");
    case VK_OEM_PLUS:
        return text + QStringLiteral("+");
    case VK_OEM_MINUS:
        return text + QStringLiteral("-");
    case 0x2D:
        return text + QStringLiteral("Ins");
    case 0x2E:
        return text + QStringLiteral("Del");
    case 0x1B:
        return text + QStringLiteral("Esc");
    case 0x0D:
        return text + QStringLiteral("Enter");
    case 0x20:
        return text + QStringLiteral("Space");
    default:
        // Keys without a text of their own appear as at least two hex digits, for example
        // "Ctrl+0xbf" for Ctrl with key 0xBF.
        return text + QStringLiteral("0x%1").arg(key, 2, 16, QLatin1Char('0'));
    }
}

// ---------------------------------------------------------------------------------------------
// CPE_AccelKeyFilter

CPE_AccelKeyFilter::CPE_AccelKeyFilter(IReader_BarFrame* frame, QObject* parent)
    : QObject(parent)
    , m_frame(frame)
{}

CPE_AccelKeyFilter::~CPE_AccelKeyFilter()
{
    // qApp is null once the application object is gone, in which case there is nothing to unhook.
    if (qApp)
        qApp->removeEventFilter(this);
}

void CPE_AccelKeyFilter::Install()
{
    if (qApp)
        qApp->installEventFilter(this);
}

// Sees the events of the whole application, so it first narrows them to key presses in this
// frame's window. The frame pointer is used on each key press, which means the frame has to
// outlive the filter. Returning true consumes the key.
bool CPE_AccelKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_frame)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QMainWindow* window = m_frame->GetFrameWindow();
    // isAncestorOf stops at window borders, so dialogs and floating bars owned by the frame keep
    // their keys.
    if (!widget || !window || (widget != window && !window->isAncestorOf(widget)))
        return false;
    CPE_AccelMgr* accel = m_frame->GetAccelMgr();
    qx::platform::MessageTarget* target = m_frame->GetCommandTarget();
    if (!accel || !target)
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const PDE_KeyStroke stroke = qx::ui::KeyStrokeOf(key->key(), key->modifiers());
    // Keys without a virtual-key code, such as a modifier pressed alone, can match no shortcut.
    if (!stroke.key)
        return false;
    IReader_BarFrame* frame = m_frame;
    // The callback runs only inside this call, so holding the plain pointers is enough. The
    // watched widget is passed on so that the frame can judge clipboard keys by their target.
    int command = accel->TranslateKey(stroke,
        [frame, watched](int cmd) { return frame->AllowClipboardShortcut(cmd, watched) != 0; });
    if (!command)
        return false;
    // Posting lets the key event finish before the command is handled.
    target->postMessage(WM_COMMAND, static_cast<qx::platform::WParam>(command & 0xFFFF), 0);
    return true;
}
