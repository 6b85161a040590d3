// The add-on log: "log/Kavro_LogFile.log" in the program's application-data folder, one line per
// entry. The writer never creates the "log" folder, so nothing is logged until it exists.
#pragma once

#include <QDateTime>
#include <QString>

namespace qx::host {

// A file at or above this size is emptied before the next entry.
inline constexpr qint64 kLogFileLimit = 4 * 1024 * 1024;

// "%4d-%2d-%2d %2d:%2d:%2d" of the local time followed by seven blanks.
QByteArray formatLogTime(const QDateTime& time);

// Appends one entry (time, text in the system code page, CR LF) to the log file under
// `appDataFolder`. False when nothing was written.
bool appendLogLine(const QString& appDataFolder, const QString& text, const QDateTime& time);

}  // namespace qx::host
