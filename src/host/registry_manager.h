// The program's settings store: sections (keys below Software\<company>\<product> of
// HKEY_CURRENT_USER) holding 32-bit integers, byte blocks and wide strings, over the platform
// settings store.
//
// Reads do not check the stored kind: an integer read takes the value's data when it is at most
// 4 bytes long (little-endian, zero-extended); a string read takes the data as UTF-16 text up to
// its first NUL. Strings are stored with their terminating NUL, (characters + 1) x 2 bytes.
// Profile reads and deletes never create a section; profile writes and OpenSection do.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace qx::platform {
class RegKey;
class SettingsStore;
class SettingsBatch;
}  // namespace qx::platform

// An open section key; handed out by OpenSection, closed with CloseKey.
using PDE_HKEY = qx::platform::RegKey*;

// Status codes of DeleteSection and CloseKey.
inline constexpr int kRegSuccess = 0;
inline constexpr int kRegFileNotFound = 2;
inline constexpr int kRegAccessDenied = 5;
inline constexpr int kRegInvalidHandle = 6;
inline constexpr int kRegInvalidParameter = 87;
inline constexpr int kRegNoMoreItems = 259;
inline constexpr int kRegWriteFault = 29;

class IReader_RegistryManager {
public:
    virtual ~IReader_RegistryManager() = default;

    virtual BOOL WriteKeyInt(PDE_HKEY key, const QString& name, int value) = 0;
    virtual BOOL WriteProfileInt(const QString& section, const QString& name, int value) = 0;
    virtual BOOL WriteKeyBinary(
        PDE_HKEY key, const QString& name, const void* bytes, unsigned count) = 0;
    virtual BOOL WriteProfileBinary(
        const QString& section, const QString& name, const void* bytes, unsigned count) = 0;
    // A null text deletes the value.
    virtual BOOL WriteKeyString(PDE_HKEY key, const QString& name, const QString* text) = 0;
    virtual BOOL WriteProfileString(
        const QString& section, const QString& name, const QString* text) = 0;
    virtual int GetKeyInt(PDE_HKEY key, const QString& name, int def) = 0;
    virtual int GetProfileInt(const QString& section, const QString& name, int def) = 0;
    // TRUE with a new[] buffer (freed by the caller with delete[]) and its size; FALSE with null, 0.
    virtual BOOL GetKeyBinary(
        PDE_HKEY key, const QString& name, unsigned char** bytes, unsigned* count) = 0;
    virtual BOOL GetProfileBinary(
        const QString& section, const QString& name, unsigned char** bytes, unsigned* count) = 0;
    virtual QString GetKeyString(PDE_HKEY key, const QString& name, const QString& def) = 0;
    virtual QString GetProfileString(
        const QString& section, const QString& name, const QString& def) = 0;
    virtual int GetValueCount(const QString& section) = 0;
    virtual QString GetKeyValueName(PDE_HKEY key, int index) = 0;
    virtual QString GetValueName(const QString& section, int index) = 0;
    virtual int DeleteSection(const QString& section) = 0;
    virtual int DeleteValue(const QString& section, const QString& name) = 0;
    virtual int GetSubSectionCount(const QString& section) = 0;
    virtual QString GetSubSectionName(const QString& section, int index) = 0;
    virtual QString GetRootPath() = 0;
    virtual PDE_HKEY OpenSection(const QString& section) = 0;
    virtual int CloseKey(PDE_HKEY key) = 0;
};

namespace qx::host {

inline constexpr char16_t kRegistryCompany[] = u"QuorixSoft";
inline constexpr char16_t kRegistryProduct[] = u"QuorixPDF";

// The registry key (company) and profile name (product) of the application object; empty until
// the application shell sets them at start-up.
void SetAppRegistryNames(const QString& company, const QString& product);
QString AppRegistryKey();
QString AppProfileName();

}  // namespace qx::host

class CReader_RegistryManager : public IReader_RegistryManager {
public:
    // Over the process-wide settings store, or over `store` (not owned).
    explicit CReader_RegistryManager(qx::platform::SettingsStore* store = nullptr);
    ~CReader_RegistryManager() override;
    CReader_RegistryManager(const CReader_RegistryManager&) = delete;
    CReader_RegistryManager& operator=(const CReader_RegistryManager&) = delete;

    BOOL WriteKeyInt(PDE_HKEY key, const QString& name, int value) override;
    BOOL WriteProfileInt(const QString& section, const QString& name, int value) override;
    BOOL WriteKeyBinary(
        PDE_HKEY key, const QString& name, const void* bytes, unsigned count) override;
    BOOL WriteProfileBinary(
        const QString& section, const QString& name, const void* bytes, unsigned count) override;
    BOOL WriteKeyString(PDE_HKEY key, const QString& name, const QString* text) override;
    BOOL WriteProfileString(
        const QString& section, const QString& name, const QString* text) override;
    int GetKeyInt(PDE_HKEY key, const QString& name, int def) override;
    int GetProfileInt(const QString& section, const QString& name, int def) override;
    BOOL GetKeyBinary(
        PDE_HKEY key, const QString& name, unsigned char** bytes, unsigned* count) override;
    BOOL GetProfileBinary(const QString& section, const QString& name, unsigned char** bytes,
        unsigned* count) override;
    QString GetKeyString(PDE_HKEY key, const QString& name, const QString& def) override;
    QString GetProfileString(
        const QString& section, const QString& name, const QString& def) override;
    int GetValueCount(const QString& section) override;
    QString GetKeyValueName(PDE_HKEY key, int index) override;
    QString GetValueName(const QString& section, int index) override;
    int DeleteSection(const QString& section) override;
    int DeleteValue(const QString& section, const QString& name) override;
    int GetSubSectionCount(const QString& section) override;
    QString GetSubSectionName(const QString& section, int index) override;
    QString GetRootPath() override;
    PDE_HKEY OpenSection(const QString& section) override;
    int CloseKey(PDE_HKEY key) override;

    qx::platform::SettingsStore& store() const;
    bool HasAppKey() const { return m_appKey != nullptr; }

private:
    qx::platform::RegKey* AppKey();
    // The section key (created when `create`), or null; the caller deletes it.
    std::unique_ptr<qx::platform::RegKey> Section(
        const QString& section, bool create, int* status = nullptr);
    int DeleteKeyTree(qx::platform::RegKey& parent, const QString& name);

    // Fields in declaration order.
    qx::platform::SettingsStore* m_store;
    std::unique_ptr<qx::platform::RegKey> m_appKey;
    QString m_company;
    QString m_product;
};

namespace qx::host {

// Groups the writes of many values through a settings store into one write of the store's file
// (when the manager is a CReader_RegistryManager; otherwise it does nothing).
class RegistryBatch {
public:
    explicit RegistryBatch(IReader_RegistryManager* manager);
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

private:
    std::unique_ptr<qx::platform::SettingsBatch> m_batch;
};

}  // namespace qx::host
