// Keyboard accelerators. Each frame owns one CPE_AccelMgr with three tables: the default shortcuts,
// the user's customised shortcuts (stored in section "Accelerator" of the settings) and the
// effective table merged from the two. The frame's key filter looks key strokes up in the effective
// table and posts the command; menus show the shortcut texts from it.
//
// Packed accelerator: flags in the low word (FVIRTKEY 0x01, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10),
// the virtual-key code in the high word.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class IReader_BarFrame;

inline constexpr std::uint8_t QX_FVIRTKEY = 0x01;
inline constexpr std::uint8_t QX_FSHIFT = 0x04;
inline constexpr std::uint8_t QX_FCONTROL = 0x08;
inline constexpr std::uint8_t QX_FALT = 0x10;

inline constexpr std::uint32_t PackAccel(int flags, int key)
{
    return (static_cast<std::uint32_t>(flags) & 0xFFFFu) |
        (static_cast<std::uint32_t>(key & 0xFFFF) << 16);
}

// One entry of an accelerator resource.
struct PDE_AccelEntry {
    std::uint8_t flags;
    std::uint16_t key;
    std::uint16_t command;
};

// The program's default shortcuts (accelerator resource 6669), in resource order.
const std::vector<PDE_AccelEntry>& DefaultAcceleratorResource();

// Names of the frame's commands. Customised shortcuts are stored under these names; a command
// without a name is stored as "#" followed by its decimal id.
class CPE_CommandNameTable {
public:
    CPE_CommandNameTable();  // the program's built-in commands
    void Add(int commandId, const QByteArray& name);
    QByteArray NameOf(int commandId) const;       // empty when unknown
    int CommandOf(const QByteArray& name) const;  // 0 when unknown
    // NameOf, else "#<id>"; and back.
    QByteArray StorageNameOf(int commandId) const;
    int CommandOfStorageName(const QByteArray& name) const;

private:
    QHash<int, QByteArray> m_names;
    QHash<QByteArray, int> m_ids;
};

class CPE_AccelTable {
public:
    struct Record {
        std::uint8_t flags = 0;
        std::uint16_t key = 0;
    };

    virtual ~CPE_AccelTable() = default;

    BOOL SetEntry(std::uint32_t packed, int commandId);
    BOOL UpdateEntry(std::uint32_t packed, int commandId);
    void RemoveEntry(int commandId);
    const Record* Lookup(int commandId) const;
    int FindCommand(std::uint32_t packed) const;
    void Clear() { m_records.clear(); }
    void CopyFrom(const CPE_AccelTable& other);
    void MergeFrom(const CPE_AccelTable& base, const CPE_AccelTable& overrides, BOOL removal);
    // Reads section "Accelerator": one 4-byte value (flags word, key word) per command name.
    void LoadFromRegistry(const CPE_CommandNameTable* names);
    int Count() const { return static_cast<int>(m_records.size()); }
    const std::map<std::uint16_t, Record>& Records() const { return m_records; }

private:
    std::map<std::uint16_t, Record> m_records;
};

// A key stroke with a virtual-key code.
struct PDE_KeyStroke {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool altGr = false;  // a layout's AltGr (right Alt producing characters)
};

class CPE_AccelMgr {
public:
    explicit CPE_AccelMgr(const CPE_CommandNameTable* names = nullptr);
    virtual ~CPE_AccelMgr() = default;

    void SetCommandNames(const CPE_CommandNameTable* names) { m_names = names; }
    void LoadDefaults(const std::vector<PDE_AccelEntry>& entries);
    void LoadCustomAccelerators();
    BOOL IsCommandDisabled(int commandId) const;
    BOOL SaveAccelerators();
    // Customises a command's shortcut (flags and key 0 remove its default) and re-merges.
    void SetCustomAccelerator(int commandId, std::uint32_t packed);

    // The command of a key stroke in the effective table (keypad normalised), 0 when none.
    int LookupKey(const PDE_KeyStroke& stroke) const;
    // The command to post for a key stroke, 0 when the key goes on to its target.
    // clipboardAllowed decides Copy, Cut, Paste and Select All.
    int TranslateKey(const PDE_KeyStroke& stroke,
        const std::function<bool(int command)>& clipboardAllowed) const;

    CPE_AccelTable m_effective;
    CPE_AccelTable m_default;
    CPE_AccelTable m_custom;
    std::vector<int> m_disabled;

private:
    const CPE_CommandNameTable* m_names;
};

namespace qx::ui {

// The virtual-key code of a Qt key (keypad keys give the keypad codes), 0 when it has none.
int VirtualKeyFromQt(int qtKey, bool keypad);
// The key stroke of a Qt key with its modifiers (key 0 when it has no virtual-key code).
PDE_KeyStroke KeyStrokeOf(int qtKey, Qt::KeyboardModifiers modifiers);
// The key text shown in menus, for example "Ctrl+Shift+S", "F11", "Ctrl+Num +".
QString AcceleratorText(int flags, int key);

}  // namespace qx::ui

// Application event filter translating key presses aimed at one frame's windows through the
// frame's accelerator manager; the command is posted to the frame as WM_COMMAND.
class CPE_AccelKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit CPE_AccelKeyFilter(IReader_BarFrame* frame, QObject* parent = nullptr);
    ~CPE_AccelKeyFilter() override;
    // Installs the filter on the application.
    void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IReader_BarFrame* m_frame;
};
