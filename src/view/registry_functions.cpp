/*
 * Wraps the settings store in calls that answer with 0 or 1, a number or a string instead of a
 * status. The deletes look for the key first and return 0 when it is missing, while the write
 * creates its key before it sets the value.
 */
#include "view/registry_functions.h"

using qx::platform::Root;
using qx::platform::SettingsStore;
using qx::platform::Status;

namespace {

// The buffer the string is read into, in UTF-16 units with the terminator.
constexpr qsizetype kStringBufferUnits = 260 / 2;

}  // namespace

BOOL DeleteRegKeyTree(Root root, const QString& subKey)
{
    SettingsStore& store = SettingsStore::instance();
    // An empty sub-key is refused before the store is asked, so no tree delete goes out that names
    // no key below the root.
    if (subKey.isEmpty() || !store.keyExists(root, subKey))
        return 0;
    return store.deleteTree(root, subKey) == Status::Ok ? 1 : 0;
}

BOOL DeleteRegValue(Root root, QString subKey, QString valueName)
{
    SettingsStore& store = SettingsStore::instance();
    if (!store.keyExists(root, subKey))
        return 0;
    return store.deleteValue(root, subKey, valueName) == Status::Ok ? 1 : 0;
}

std::uint32_t ReadRegDword(Root root, const QString& subKey, const QString& valueName)
{
    std::uint32_t value = 0;
    if (SettingsStore::instance().getDword(root, subKey, valueName, &value) != Status::Ok)
        return 0;
    return value;
}

QString ReadRegString(Root root, QString subKey, QString valueName)
{
    QString value;
    // The terminator counts too: 129 characters make 130 units and pass, 130 make 131 and give an
    // empty string.
    if (SettingsStore::instance().getString(root, subKey, valueName, &value) != Status::Ok ||
        value.size() + 1 > kStringBufferUnits)
        return {};
    return value;
}

BOOL WriteRegString(Root root, const QString& subKey, const QString& valueName, const QString& text)
{
    SettingsStore& store = SettingsStore::instance();
    if (store.createKey(root, subKey) != Status::Ok)
        return 0;
    store.setString(root, subKey, valueName, text);
    return 1;
}
