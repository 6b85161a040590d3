// The D-Bus session bus of a start that names none.
#pragma once

#include <QString>

namespace qx::platform {

// Whether D-Bus can find or start a session bus when no address is given: the bus socket in
// the user's runtime folder, or dbus-launch (in one of `searchPath`'s folders, ':'-separated),
// which finds or starts the X session's bus.
bool sessionBusCanBeFound(const QString& runtimeDir, const QString& searchPath);

// Where no session bus address is set and none can be found, sets one that fails at once:
// the toolkit's accessibility bridge asks for the bus while the first window is made, and
// D-Bus would otherwise search for dbus-launch and wait for it to fail.
void skipUnreachableSessionBus();

}  // namespace qx::platform
