// Opening web addresses in the user's browser or mail program.
//
// Only the addresses of qx::platform::openableUrl are opened, through the desktop's URL handler;
// anything else is refused with a message and never run.
#pragma once

#include "platform/web_address.h"

#include <QString>

class QWidget;

namespace qx::shell {

// Result of OpenURLInBrowser when the address was handed on; failures answer 0. Callers test
// for a value above 32.
inline constexpr int kOpenUrlDone = 33;

// The address rule and the opener are the platform's (platform/web_address.h).
using qx::platform::openableUrl;
using qx::platform::refusedAddressMessage;
using qx::platform::ScopedUrlOpener;
using qx::platform::setUrlOpener;
using qx::platform::UrlOpener;

// The message shown when the desktop has nothing to open an address with.
QString noBrowserMessage(const QString& address);

// Starts the user's mail program with an empty message ("mailto:") through the opener.
bool StartMailProgram();

}  // namespace qx::shell

// Opens `url` in the browser (mail program for mailto). Unless `skipShell` is set, every soft
// hyphen (U+00AD) becomes "-" first. `showCommand` is accepted for the callers and not used.
// Answers kOpenUrlDone when the address was handed on, 0 when it was refused (after telling the
// user, owned by `owner`) or could not be opened.
int OpenURLInBrowser(QWidget* owner, const QString& url, int showCommand, bool skipShell);
