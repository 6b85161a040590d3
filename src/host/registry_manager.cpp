/*
 * Reads and writes an application's settings through keys of the platform settings store. The
 * section-based methods resolve a section name below one cached application key, open a
 * short-lived key for it and pass that to the key-based methods, which callers can also use with a
 * key from OpenSection. Reads of integers, bytes and text go through one conversion to raw
 * registry bytes, so a value can be read as another kind than it was written. The application key
 * can only be opened once the process-wide company and product names are set; until then section
 * reads give their defaults and section writes fail.
 */
#include "host/registry_manager.h"

#include "platform/settings_store.h"
#include "platform/strings.h"

#include <cstring>

using qx::platform::RegKey;
using qx::platform::SettingsBatch;
using qx::platform::SettingsStore;
using qx::platform::SettingValue;
using qx::platform::Status;
using qx::platform::ValueType;

namespace qx::host {

namespace {
struct AppNames {
    QString company;
    QString product;
};
// One pair of names shared by every manager in the process. As a function-local static it is
// constructed on first use, so it is ready even for callers that run during static initialisation.
AppNames& appNames()
{
    static AppNames names;
    return names;
}
}  // namespace

void SetAppRegistryNames(const QString& company, const QString& product)
{
    appNames().company = company;
    appNames().product = product;
}

QString AppRegistryKey()
{
    return appNames().company;
}
QString AppProfileName()
{
    return appNames().product;
}

// For any other kind of manager the cast gives null and m_batch stays empty, so callers can create
// a batch without knowing the manager's class.
RegistryBatch::RegistryBatch(IReader_RegistryManager* manager)
{
    if (auto* store = dynamic_cast<CReader_RegistryManager*>(manager))
        m_batch = std::make_unique<SettingsBatch>(qx::platform::HKEY_CURRENT_USER, store->store());
}

// Defined here, where SettingsBatch is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
RegistryBatch::~RegistryBatch() = default;

}  // namespace qx::host

namespace {

// Value names longer than this do not fit the enumeration buffer.
constexpr int kMaxValueNameLength = 511;

// Several statuses share one code, so the result cannot be mapped back: a key that still has
// subkeys reports kRegAccessDenied, just like a refused access.
int toSystemStatus(Status s)
{
    switch (s) {
    case Status::Ok:
        return kRegSuccess;
    case Status::NotFound:
        return kRegFileNotFound;
    case Status::AccessDenied:
        return kRegAccessDenied;
    case Status::HasSubKeys:
        return kRegAccessDenied;
    case Status::InvalidArgument:
        return kRegInvalidParameter;
    case Status::TypeMismatch:
        return kRegInvalidParameter;
    case Status::NoMoreItems:
        return kRegNoMoreItems;
    case Status::IoError:
        return kRegWriteFault;
    }
    return kRegInvalidParameter;
}

// The value's data as the registry keeps it.
QByteArray rawData(const SettingValue& v)
{
    switch (v.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        return qx::platform::toUtf16Le(v.string, true);
    // Each string keeps its own NUL and one more NUL ends the list: "a" and "bc" give 4 + 6 + 2 =
    // 12 bytes.
    case ValueType::MultiString: {
        QByteArray out;
        for (const QString& s : v.strings)
            out += qx::platform::toUtf16Le(s, true);
        out += QByteArray(2, '\0');
        return out;
    }
    // Least significant byte first, whatever the byte order of the machine: 300 (0x12C) becomes 2C
    // 01 00 00.
    case ValueType::Dword: {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<char>((v.dword >> (8 * i)) & 0xFF);
        return out;
    }
    case ValueType::Binary:
        return v.binary;
    case ValueType::None:
        break;
    }
    return {};
}

// Leaves *data untouched on failure. A value that exists but holds no data succeeds with an empty
// array, so callers can tell it from a missing one.
bool readRaw(const RegKey* key, const QString& name, QByteArray* data)
{
    if (!key || !key->isOpen())
        return false;
    SettingValue v;
    if (key->getValue(name, &v) != Status::Ok)
        return false;
    *data = rawData(v);
    return true;
}

// For a multi-string value this yields just the first entry, since that entry's NUL ends the text.
QString textUpToNul(const QByteArray& data)
{
    QString text = qx::platform::fromUtf16Le(data);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

}  // namespace

CReader_RegistryManager::CReader_RegistryManager(SettingsStore* store)
    : m_store(store)
{}

CReader_RegistryManager::~CReader_RegistryManager() = default;

// Resolved on each call, so a manager built without a store does not touch the process-wide
// instance until it needs it.
SettingsStore& CReader_RegistryManager::store() const
{
    return m_store ? *m_store : SettingsStore::instance();
}

// Opens the application key on first need and keeps it for the manager's lifetime. Once it is
// open, later calls of SetAppRegistryNames no longer affect this manager. A failure is not
// remembered, so the next call tries again. The returned pointer stays owned by m_appKey.
RegKey* CReader_RegistryManager::AppKey()
{
    if (m_appKey)
        return m_appKey.get();
    if (m_company.isEmpty() || m_product.isEmpty()) {
        m_company = qx::host::AppRegistryKey();
        m_product = qx::host::AppProfileName();
        if (m_company.isEmpty() || m_product.isEmpty())
            return nullptr;
    }
    // Software always exists below HKEY_CURRENT_USER on the original platform; a fresh store has
    // no keys at all, so the whole path is created.
    auto key = std::make_unique<RegKey>();
    const QString path = QStringLiteral("Software\\") + m_company + u'\\' + m_product;
    if (key->create(qx::platform::HKEY_CURRENT_USER, path, store()) != Status::Ok)
        return nullptr;
    m_appKey = std::move(key);
    return m_appKey.get();
}

std::unique_ptr<RegKey> CReader_RegistryManager::Section(
    const QString& section, bool create, int* status)
{
    // Preset for the two early returns below, an empty section name and an unavailable application
    // key; otherwise the result of the open or create replaces it.
    if (status)
        *status = kRegInvalidParameter;
    if (section.isEmpty())
        return nullptr;
    RegKey* app = AppKey();
    if (!app)
        return nullptr;
    auto key = std::make_unique<RegKey>();
    // Only the section depends on the create flag. AppKey creates the application path in either
    // case, so even a read can bring that path into being.
    const Status s = create ? key->create(*app, section) : key->open(*app, section);
    if (status)
        *status = toSystemStatus(s);
    if (s != Status::Ok)
        return nullptr;
    return key;
}

BOOL CReader_RegistryManager::WriteKeyInt(PDE_HKEY key, const QString& name, int value)
{
    if (!key || !key->isOpen())
        return 0;
    // A negative number is stored as its two's complement bits: -1 becomes 0xFFFFFFFF, which
    // GetKeyInt casts back to -1.
    return key->setDword(name, static_cast<std::uint32_t>(value)) == Status::Ok;
}

BOOL CReader_RegistryManager::WriteProfileInt(
    const QString& section, const QString& name, int value)
{
    auto key = Section(section, true);
    // When the section could not be opened the key is null, which WriteKeyInt answers with 0; the
    // other profile writes rely on the same check.
    return WriteKeyInt(key.get(), name, value);
}

BOOL CReader_RegistryManager::WriteKeyBinary(
    PDE_HKEY key, const QString& name, const void* bytes, unsigned count)
{
    // A null pointer is accepted only with a zero count, and then stores an empty value.
    if (!key || !key->isOpen() || (!bytes && count))
        return 0;
    const QByteArray data(
        static_cast<const char*>(bytes), static_cast<qsizetype>(bytes ? count : 0));
    return key->setBinary(name, data) == Status::Ok;
}

BOOL CReader_RegistryManager::WriteProfileBinary(
    const QString& section, const QString& name, const void* bytes, unsigned count)
{
    auto key = Section(section, true);
    return WriteKeyBinary(key.get(), name, bytes, count);
}

BOOL CReader_RegistryManager::WriteKeyString(PDE_HKEY key, const QString& name, const QString* text)
{
    if (!key || !key->isOpen())
        return 0;
    if (!text)
        return key->deleteValue(name) == Status::Ok;
    return key->setString(name, *text) == Status::Ok;
}

BOOL CReader_RegistryManager::WriteProfileString(
    const QString& section, const QString& name, const QString* text)
{
    // The section is created even when a null text asks for the value to be deleted.
    auto key = Section(section, true);
    return WriteKeyString(key.get(), name, text);
}

int CReader_RegistryManager::GetKeyInt(PDE_HKEY key, const QString& name, int def)
{
    QByteArray data;
    // Data longer than 4 bytes gives the default, but an empty value passes and reads as 0. Two
    // bytes 2C 01 read as 0x2C + (0x01 << 8) = 300.
    if (!readRaw(key, name, &data) || data.size() > 4)
        return def;
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < data.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return static_cast<int>(value);
}

int CReader_RegistryManager::GetProfileInt(const QString& section, const QString& name, int def)
{
    auto key = Section(section, false);
    return key ? GetKeyInt(key.get(), name, def) : def;
}

BOOL CReader_RegistryManager::GetKeyBinary(
    PDE_HKEY key, const QString& name, unsigned char** bytes, unsigned* count)
{
    // Both outputs are cleared before any check, so a failed read never leaves the caller with an
    // old pointer or size.
    if (bytes)
        *bytes = nullptr;
    if (count)
        *count = 0;
    QByteArray data;
    if (!bytes || !count || !readRaw(key, name, &data))
        return 0;
    // An empty value still yields a non-null, zero-length buffer, which the caller must also free
    // with delete[].
    auto* buffer = new unsigned char[static_cast<std::size_t>(data.size())];
    if (!data.isEmpty())
        std::memcpy(buffer, data.constData(), static_cast<std::size_t>(data.size()));
    *bytes = buffer;
    *count = static_cast<unsigned>(data.size());
    return 1;
}

BOOL CReader_RegistryManager::GetProfileBinary(
    const QString& section, const QString& name, unsigned char** bytes, unsigned* count)
{
    auto key = Section(section, false);
    if (!key) {
        if (bytes)
            *bytes = nullptr;
        if (count)
            *count = 0;
        return 0;
    }
    return GetKeyBinary(key.get(), name, bytes, count);
}

QString CReader_RegistryManager::GetKeyString(PDE_HKEY key, const QString& name, const QString& def)
{
    QByteArray data;
    if (!readRaw(key, name, &data))
        return def;
    return textUpToNul(data);
}

QString CReader_RegistryManager::GetProfileString(
    const QString& section, const QString& name, const QString& def)
{
    auto key = Section(section, false);
    return key ? GetKeyString(key.get(), name, def) : def;
}

int CReader_RegistryManager::GetValueCount(const QString& section)
{
    auto key = Section(section, false);
    if (!key)
        return 0;
    int n = 0;
    QString name;
    // Counting stops at the first name that is too long, so values enumerated after it are not
    // counted either: with such a name at index 2 the result is 2.
    while (key->enumValue(n, &name) == Status::Ok && name.size() <= kMaxValueNameLength)
        ++n;
    return n;
}

QString CReader_RegistryManager::GetKeyValueName(PDE_HKEY key, int index)
{
    QString name;
    if (!key || !key->isOpen() || index < 0 || key->enumValue(index, &name) != Status::Ok)
        return {};
    return name;
}

QString CReader_RegistryManager::GetValueName(const QString& section, int index)
{
    auto key = Section(section, false);
    return key ? GetKeyValueName(key.get(), index) : QString();
}

// Deletes depth first, because a key that still has subkeys cannot be removed. The first failure
// ends the work and is returned; subkeys deleted before it stay deleted.
int CReader_RegistryManager::DeleteKeyTree(RegKey& parent, const QString& name)
{
    RegKey key;
    Status s = key.open(parent, name);
    if (s != Status::Ok)
        return toSystemStatus(s);
    for (;;) {
        QString child;
        // Index 0 every time: the child found is deleted before the next round, so the following
        // one moves to the front. An increasing index would skip keys.
        s = key.enumSubKey(0, &child);
        if (s == Status::NoMoreItems)
            break;
        if (s != Status::Ok)
            return toSystemStatus(s);
        const int status = DeleteKeyTree(key, child);
        if (status != kRegSuccess)
            return status;
    }
    key.close();
    return toSystemStatus(parent.deleteSubKey(name));
}

int CReader_RegistryManager::DeleteSection(const QString& section)
{
    // Without an application key there is nothing to delete, which counts as success.
    RegKey* app = AppKey();
    if (!app)
        return kRegSuccess;
    if (section.isEmpty())
        return kRegInvalidParameter;
    // Lives until the function returns, so the many deletions of the recursion are grouped into
    // one write of the store.
    SettingsBatch batch(qx::platform::HKEY_CURRENT_USER, store());
    return DeleteKeyTree(*app, section);
}

int CReader_RegistryManager::DeleteValue(const QString& section, const QString& name)
{
    auto key = Section(section, false);
    if (!key)
        return kRegFileNotFound;
    return toSystemStatus(key->deleteValue(name));
}

int CReader_RegistryManager::GetSubSectionCount(const QString& section)
{
    auto key = Section(section, false);
    if (!key)
        return 0;
    int n = 0;
    QString name;
    while (key->enumSubKey(n, &name) == Status::Ok)
        ++n;
    return n;
}

QString CReader_RegistryManager::GetSubSectionName(const QString& section, int index)
{
    auto key = Section(section, false);
    QString name;
    if (!key || index < 0 || key->enumSubKey(index, &name) != Status::Ok)
        return {};
    return name;
}

// Builds the path as text without opening or creating the key. It fills the same cached names as
// AppKey, so a complete pair read here is also the one AppKey will use.
QString CReader_RegistryManager::GetRootPath()
{
    if (m_company.isEmpty() || m_product.isEmpty()) {
        m_company = qx::host::AppRegistryKey();
        m_product = qx::host::AppProfileName();
    }
    if (m_company.isEmpty() || m_product.isEmpty())
        return {};
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\") + m_company + u'\\' + m_product;
}

// Ownership passes to the caller, who must give the key back to CloseKey. The result is null when
// the section name is empty or the key cannot be created.
PDE_HKEY CReader_RegistryManager::OpenSection(const QString& section)
{
    return Section(section, true).release();
}

int CReader_RegistryManager::CloseKey(PDE_HKEY key)
{
    if (!key)
        return kRegInvalidHandle;
    delete key;
    return kRegSuccess;
}
