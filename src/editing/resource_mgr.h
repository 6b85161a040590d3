// Resource providers: CFX_ResourceMgr, the interface through which dialogs, localisation and
// toolbars read resources, and CPDE_ResourceMgrEx, which serves them from an in-memory pack.
//
// A pack is a table of 16-byte little-endian entries {id, type, offset, stored size} over one
// data block. The entries of one type are contiguous and sorted by id. Bitmaps (type 2) are
// stored run-length encoded (the PDF RunLengthDecode form), everything else as a zlib stream;
// decoded, they are the standard Windows binary resource formats.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QWidget;
class QDialog;

// Resource types.
inline constexpr std::uint32_t kResTypeCursor = 1;
inline constexpr std::uint32_t kResTypeBitmap = 2;
inline constexpr std::uint32_t kResTypeIcon = 3;
inline constexpr std::uint32_t kResTypeMenu = 4;
inline constexpr std::uint32_t kResTypeDialog = 5;
inline constexpr std::uint32_t kResTypeString = 6;
inline constexpr std::uint32_t kResTypeAccelerator = 9;
inline constexpr std::uint32_t kResTypeGroupCursor = 12;
inline constexpr std::uint32_t kResTypeGroupIcon = 14;
inline constexpr std::uint32_t kResTypeToolbar = 241;

// The caller's description of a resource set. Its memory must outlive the manager, which
// copies nothing.
class IPDE_ResourcePack {
public:
    virtual ~IPDE_ResourcePack() = default;
    // The entry records.
    virtual const void* GetEntryTable() = 0;
    // Length of the table in 32-bit words, four per entry.
    virtual std::uint32_t GetEntryTableLength() = 0;
    // Base of the stored bytes.
    virtual const void* GetDataBlock() = 0;
    // Kept by the manager, never used.
    virtual std::uintptr_t GetReserved() = 0;
};

// One record of an accelerator table (flags 0x80 marks the last record).
struct CFX_AcceleratorEntry {
    std::uint16_t flags = 0;
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};

// A resource handle is the entry's position plus one; 0 means none.
using CFX_ResourceHandle = std::uintptr_t;

class CFX_ResourceMgr {
public:
    using EnumLanguageProc = void (*)(
        std::uint32_t type, std::uint32_t id, std::uint16_t language, void* user);
    using EnumIdProc = void (*)(std::uint32_t type, std::uint32_t id, void* user);
    using EnumTypeProc = void (*)(std::uint32_t type, void* user);

    virtual ~CFX_ResourceMgr() = default;
    // Deletes the manager.
    virtual void Release() { delete this; }
    virtual BOOL EnumEntryLanguages(
        std::uint32_t type, std::uint32_t id, EnumLanguageProc callback, void* user)
    {
        (void)type;
        (void)id;
        (void)callback;
        (void)user;
        return 0;
    }
    virtual BOOL EnumEntryIds(std::uint32_t type, EnumIdProc callback, void* user)
    {
        (void)type;
        (void)callback;
        (void)user;
        return 0;
    }
    virtual BOOL EnumEntryTypes(EnumTypeProc callback, void* user)
    {
        (void)callback;
        (void)user;
        return 0;
    }
    virtual CFX_ResourceHandle FindEntry(std::uint32_t id, std::uint32_t type)
    {
        (void)id;
        (void)type;
        return 0;
    }
    virtual CFX_ResourceHandle FindEntryForLanguage(
        std::uint32_t id, std::uint32_t type, std::uint16_t language)
    {
        (void)id;
        (void)type;
        (void)language;
        return 0;
    }
    // The decoded bytes of the entry, or null; freed with FreeEntry.
    virtual void* LoadEntry(CFX_ResourceHandle handle)
    {
        (void)handle;
        return nullptr;
    }
    virtual void* LockEntry(void* data)
    {
        (void)data;
        return nullptr;
    }
    virtual BOOL UnlockEntry(void* data)
    {
        (void)data;
        return 0;
    }
    virtual BOOL FreeEntry(void* data)
    {
        (void)data;
        return 0;
    }
    // Size of the decoded entry in bytes.
    virtual std::uint32_t GetEntrySize(CFX_ResourceHandle handle)
    {
        (void)handle;
        return 0;
    }
    virtual QImage GetBitmap(std::uint32_t id)
    {
        (void)id;
        return {};
    }
    // The string of that id from its string-table block; empty when absent.
    virtual QString& GetString(QString& out, std::uint32_t id)
    {
        (void)id;
        out.clear();
        return out;
    }
    // Gives the dialog its template and parent; returns the template memory, which the dialog
    // owns (freed with FreeEntry), or null when the template is missing.
    virtual void* InitModalDialog(QDialog* dialog, std::uint32_t id, QWidget* parent)
    {
        (void)dialog;
        (void)id;
        (void)parent;
        return nullptr;
    }
    // Makes the page a modeless child of the parent at once; 0 when the template is missing.
    virtual BOOL CreateDialogPage(QDialog* dialog, std::uint32_t id, QWidget* parent)
    {
        (void)dialog;
        (void)id;
        (void)parent;
        return 0;
    }
    // The accelerator records up to and including the last one; empty when missing.
    virtual std::vector<CFX_AcceleratorEntry> GetAccelerators(std::uint32_t id)
    {
        (void)id;
        return {};
    }
};

class CPDE_ResourceMgrEx : public CFX_ResourceMgr {
public:
    explicit CPDE_ResourceMgrEx(IPDE_ResourcePack* pack);
    ~CPDE_ResourceMgrEx() override = default;
    CPDE_ResourceMgrEx(const CPDE_ResourceMgrEx&) = delete;
    CPDE_ResourceMgrEx& operator=(const CPDE_ResourceMgrEx&) = delete;

    BOOL EnumEntryIds(std::uint32_t type, EnumIdProc callback, void* user) override;
    BOOL EnumEntryTypes(EnumTypeProc callback, void* user) override;
    CFX_ResourceHandle FindEntry(std::uint32_t id, std::uint32_t type) override;
    CFX_ResourceHandle FindEntryForLanguage(
        std::uint32_t id, std::uint32_t type, std::uint16_t language) override;
    void* LoadEntry(CFX_ResourceHandle handle) override;
    void* LockEntry(void* data) override { return data; }
    BOOL UnlockEntry(void* data) override { return data ? 1 : 0; }
    BOOL FreeEntry(void* data) override;
    std::uint32_t GetEntrySize(CFX_ResourceHandle handle) override;
    QImage GetBitmap(std::uint32_t id) override;
    QString& GetString(QString& out, std::uint32_t id) override;
    void* InitModalDialog(QDialog* dialog, std::uint32_t id, QWidget* parent) override;
    BOOL CreateDialogPage(QDialog* dialog, std::uint32_t id, QWidget* parent) override;
    std::vector<CFX_AcceleratorEntry> GetAccelerators(std::uint32_t id) override;

    // Decodes the entry of that id and type (binary search within the type's run) into a new
    // block freed with FreeEntry. False when absent, stored empty or undecodable.
    BOOL LookupEntry(std::uint32_t id, std::uint32_t type, void** data, std::uint32_t* size);
    // The same for the entry at a table position.
    BOOL LoadEntryAt(std::uint32_t index, void** data, std::uint32_t* size);

    std::uint32_t CountEntries() const { return m_entryCount; }

private:
    struct Entry {
        std::uint32_t id, type, offset, size;
    };
    struct TypeRun {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    Entry entryAt(std::uint32_t index) const;
    BOOL decode(const Entry& entry, void** data, std::uint32_t* size) const;
    QByteArray lookup(std::uint32_t id, std::uint32_t type);

    const unsigned char* m_table;
    std::uint32_t m_tableLength;
    const unsigned char* m_data;
    std::uintptr_t m_reserved;
    std::uint32_t m_entryCount;
    std::unordered_map<std::uint32_t, TypeRun> m_typeIndex;
};

namespace qx::editing {

// PDF RunLengthDecode: a length byte 0..127 copies the next length+1 bytes, 129..255 repeats the
// next byte 257-length times, 128 (or the end of the input) ends. False when a run is cut short.
bool runLengthDecode(const unsigned char* data, std::size_t size, QByteArray& out);
// A zlib stream; false unless it decodes to its end.
bool zlibDecode(const unsigned char* data, std::size_t size, QByteArray& out);

}  // namespace qx::editing
