// Opening web addresses in the user's browser or mail program.
//
// Only http, https and mailto addresses are opened, through the desktop's URL handler; anything
// else (file:, javascript:, program paths, addresses without a scheme) is refused with a message
// and never run.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class QWidget;

namespace qx::shell {

// Result of OpenURLInBrowser when the address was handed on; failures answer 0. Callers test
// for a value above 32.
inline constexpr int kOpenUrlDone = 33;

// Hands an address to the desktop; true when it took it. The default is
// QDesktopServices::openUrl. Tests install their own so that nothing is launched.
using UrlOpener = std::function<bool(const QUrl&)>;
// Installs `opener` (an empty one restores the default); returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);

class ScopedUrlOpener {
public:
    explicit ScopedUrlOpener(UrlOpener opener)
        : previous_(setUrlOpener(std::move(opener)))
    {}
    ~ScopedUrlOpener() { setUrlOpener(std::move(previous_)); }
    ScopedUrlOpener(const ScopedUrlOpener&) = delete;
    ScopedUrlOpener& operator=(const ScopedUrlOpener&) = delete;

private:
    UrlOpener previous_;
};

// The address as an openable URL: http or https with a host, or mailto with a recipient part;
// an invalid QUrl for anything else. Surrounding blanks are ignored.
QUrl openableUrl(const QString& address);

// Starts the user's mail program with an empty message ("mailto:") through the opener.
bool StartMailProgram();

// The text shown when an address is refused.
QString refusedAddressMessage(const QString& address);

}  // namespace qx::shell

// Opens `url` in the browser (mail program for mailto). Unless `skipShell` is set, every soft
// hyphen (U+00AD) becomes "-" first. `showCommand` is accepted for the callers and not used.
// Answers kOpenUrlDone when the address was handed on, 0 when it was refused (after telling the
// user, owned by `owner`) or could not be opened.
int OpenURLInBrowser(QWidget* owner, const QString& url, int showCommand, bool skipShell);
