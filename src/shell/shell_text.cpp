/*
 * Turns a text number into a QString, treating an empty lookup result as missing and decoding the
 * fallback as UTF-8.
 */
#include "shell/shell_text.h"

#include "host/lang.h"

namespace qx::shell {

QString ShellText(unsigned id, const char* fallback)
{
    QString text;
    LoadLangString(text, qx::host::kProgramSection, id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace qx::shell
