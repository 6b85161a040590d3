/*
 * Reads the whole of /proc/self/status and returns its VmRSS line with runs of blanks collapsed,
 * or an empty array.
 */
#include "platform/process_status.h"

#include <QFile>

namespace qx::platform {

QByteArray residentMemoryLine()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.simplified();
    return {};
}

}  // namespace qx::platform
