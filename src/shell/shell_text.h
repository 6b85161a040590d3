// The shell's texts by number.
#pragma once

#include <QString>

namespace qx::shell {
// A shell text by number (language file, then the string table), or `fallback`.
QString ShellText(unsigned id, const char* fallback);
}  // namespace qx::shell
