// Reading, writing and deleting keys and values of the settings store under a root the caller
// names. Failure shows only in the result (0, an empty string).
#pragma once

#include <cstdint>

#include <QString>

#include "host/host_types.h"
#include "platform/settings_store.h"

// The key, its values and every sub-key below it; 0 when it cannot be opened or a part of it
// cannot be deleted.
BOOL DeleteRegKeyTree(qx::platform::Root root, const QString& subKey);
// 1 when the value was deleted; 0 when the key or the value is missing.
BOOL DeleteRegValue(qx::platform::Root root, QString subKey, QString valueName);
// The four bytes of a DWORD value; 0 when the key or the value cannot be read.
std::uint32_t ReadRegDword(
    qx::platform::Root root, const QString& subKey, const QString& valueName);
// A string of at most 129 characters (260 bytes with its terminator); empty when the key or
// the value cannot be read or the string is longer.
QString ReadRegString(qx::platform::Root root, QString subKey, QString valueName);
// Creates the key and the keys on the way, then sets the string value; 0 only when the key
// cannot be created.
BOOL WriteRegString(
    qx::platform::Root root, const QString& subKey, const QString& valueName, const QString& text);
