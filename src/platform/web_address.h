// Web addresses: which addresses the program hands to the desktop, the one routine that hands
// them on (replaceable by tests), and the forms of addresses shown in messages.
//
// Only http, https and ftp addresses with a host and mailto addresses with a recipient part are
// handed to the desktop's URL handler; anything else (file:, javascript:, program paths,
// addresses without a scheme) is never run.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

namespace qx::platform {

// The address as an openable URL: http, https or ftp with a host, or mailto with a recipient
// part; an invalid QUrl for anything else. Surrounding blanks are ignored.
QUrl openableUrl(const QString& address);

// True when the text begins with a scheme of two or more characters and a ":" ("http:",
// "mailto:", "file:"); "C:\x" and plain paths are not addresses.
bool isUrl(const QString& text);

// The local file a "file:" address names when it is an existing PDF file (its first bytes hold
// "%PDF-"); empty otherwise.
QString localPdfOfUrl(const QString& address);

// The address with any password of its user part removed ("ftp://user:secret@host/x" shows as
// "ftp://user@host/x"), for messages and logs.
QString addressForDisplay(const QString& address);

// The text shown when an address is refused.
QString refusedAddressMessage(const QString& address);

// Hands an address to the desktop; true when it took it. The default is
// QDesktopServices::openUrl. Tests install their own so that nothing is launched.
using UrlOpener = std::function<bool(const QUrl&)>;
// Installs `opener` (an empty one restores the default); returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);
// Hands `url` to the current opener.
bool openUrl(const QUrl& url);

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

}  // namespace qx::platform
