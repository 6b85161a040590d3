#include "host/log_file.h"

#include "platform/files/file_writer.h"
#include "platform/files/native_names.h"
#include "platform/strings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::host {

QByteArray formatLogTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d-%2d-%2d %2d:%2d:%2d       ", d.year(), d.month(), d.day(),
        t.hour(), t.minute(), t.second());
    return QByteArray(buf);
}

bool appendLogLine(const QString& appDataFolder, const QString& text, const QDateTime& time)
{
    if (appDataFolder.isEmpty())
        return false;
    const QString logFolder = appDataFolder + QStringLiteral("/log");
    if (!QFileInfo(logFolder).isDir())
        return false;
    // Appended to, never through a link put at its name nor into a pipe; a new log is the
    // user's alone.
    const QByteArray name =
        qx::platform::nativePath(logFolder + QStringLiteral("/Kavro_LogFile.log"));
    const int fd = ::open(name.constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A log of the limit's size starts again.
    if (ok && st.st_size >= kLogFileLimit)
        ok = ::ftruncate(fd, 0) == 0;
    QByteArray line = formatLogTime(time);
    line += qx::platform::toByteArray(qx::platform::toMultiByte(text));
    line += "\r\n";
    ok = ok && qx::platform::writeAllTo(fd, line.constData(), line.size());
    ::close(fd);
    return ok;
}

}  // namespace qx::host
