/*
 * Looks for a bus socket first and an executable dbus-launch second, and when both are missing
 * puts a dead address in the process environment, which has to happen before anything connects to
 * D-Bus.
 */
#include "platform/session_bus.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace qx::platform {

bool sessionBusCanBeFound(const QString& runtimeDir, const QString& searchPath)
{
    struct stat st {};
    if (!runtimeDir.isEmpty() &&
        ::stat(QFile::encodeName(runtimeDir + QStringLiteral("/bus")).constData(), &st) == 0 &&
        S_ISSOCK(st.st_mode))
        return true;
    for (const QString& dir : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QByteArray launcher = QFile::encodeName(dir + QStringLiteral("/dbus-launch"));
        // Folders usually pass the X_OK test too, so S_ISREG is what keeps out a directory named
        // dbus-launch.
        if (::stat(launcher.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(launcher.constData(), X_OK) == 0)
            return true;
    }
    return false;
}

void skipUnreachableSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // D-Bus runs the launcher from its own folder first, then searches PATH.
    const QString path = QStringLiteral("/usr/bin:") + qEnvironmentVariable("PATH");
    if (!sessionBusCanBeFound(qEnvironmentVariable("XDG_RUNTIME_DIR"), path))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace qx::platform
