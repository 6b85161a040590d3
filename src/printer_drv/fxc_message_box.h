// The driver's modal message box. The backend runs under cupsd without a display, so the box is
// shown by the job user's agent (the status socket); the driver waits on a thread of its own
// until the person closes it.
#pragma once

#include <QString>

#include <string>

namespace qx::fxc {

inline constexpr unsigned kMbSetForeground = 0x00010000;
inline constexpr int kMessageCaptionId = 3211;

// The button pressed (IDOK, IDCANCEL, IDYES, ...). The caption argument is not used: the caption
// is language string 3211. Without the settings core or its language: -1 and nothing shown; no
// agent listening: IDOK, so the job goes on.
int ShowMessageBoxOnThread(
    void* owner, const QString& text, const QString& caption, unsigned style);
// The message boxes' caption: language string 3211.
QString MessageBoxCaption();
// The same for text in the ANSI code page.
int ShowMessageBoxOnThreadA(
    void* owner, const std::string& text, const std::string& caption, unsigned style);

}  // namespace qx::fxc
