// The virtual printer's job log: one line per finished or failed job, and the text of every
// message the driver could not show, in "QuorixPDF/printer-jobs.log" under the job's user's data
// folder ($XDG_DATA_HOME, else ~/.local/share). A line is the local time
// "%04d-%02d-%02d %02d:%02d:%02d", seven blanks, the text, carriage return and line feed.
#pragma once

#include <QString>

namespace qx::fxc {

QString JobLogPath();
// Appends one line (the folder is made 0700, the file 0600, never through a link); false when
// the log cannot be written.
bool WriteJobLog(const QString& text);

}  // namespace qx::fxc
