#include "host/log_file.h"

#include "platform/strings.h"

#include <QDir>
#include <QFile>

#include <cstdio>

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
    QFile file(logFolder + QStringLiteral("/Kavro_LogFile.log"));
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (!file.exists() || file.size() >= kLogFileLimit)
        mode |= QIODevice::Truncate;
    if (!file.open(mode))
        return false;
    if (!file.seek(file.size()))
        return false;
    QByteArray line = formatLogTime(time);
    line += qx::platform::toByteArray(qx::platform::toMultiByte(text));
    line += "\r\n";
    return file.write(line) == line.size();
}

}  // namespace qx::host
