// What the kernel tells of the running process.
#pragma once

#include <QByteArray>

namespace qx::platform {

// The resident-memory line of the process's status ("VmRSS: 55408 kB"), or nothing where the
// system has none.
QByteArray residentMemoryLine();

}  // namespace qx::platform
