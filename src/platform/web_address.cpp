/*
 * Decides which addresses may be opened, recognizes local PDF files, prepares addresses for
 * messages and opens URLs. Opening goes through a replaceable function held in a static, with
 * QDesktopServices used while it is empty.
 */
#include "platform/web_address.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

namespace qx::platform {

namespace {

UrlOpener& currentOpener()
{
    static UrlOpener opener;
    return opener;
}

}  // namespace

QUrl openableUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https" || scheme == u"ftp") && !url.host().isEmpty())
        return url;
    if (scheme == u"mailto" && !url.path().isEmpty())
        return url;
    return {};
}

bool isUrl(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    // A scheme needs two characters or more, so a drive path such as "C:\a.pdf" is not taken for a
    // URL.
    if (colon < 2)
        return false;
    if (!t.at(0).isLetter() || t.at(0).unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = t.at(i);
        if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

QString localPdfOfUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    // A file URL that names a host is turned down.
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return {};
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The marker may stand anywhere in the first 1024 bytes, not just at the start.
    return file.read(1024).contains("%PDF-") ? info.absoluteFilePath() : QString();
}

QString addressForDisplay(const QString& address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return address;
    const qsizetype start = scheme + 3;
    qsizetype end = address.size();
    // The search stops at the end of the host part, so an "@" in a path or query is not mistaken
    // for the user separator.
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start)
        return address;
    const qsizetype colon = address.indexOf(QLatin1Char(':'), start);
    // A colon after the "@" belongs to a port, so there is no password to drop.
    if (colon < 0 || colon > at)
        return address;
    return address.left(colon) + address.mid(at);
}

QString refusedAddressMessage(const QString& address)
{
    return QStringLiteral(
        "The address \"%1\" was not opened: only web addresses (http, https, ftp) and e-mail "
        "addresses (mailto) can be opened.")
        .arg(addressForDisplay(address));
}

// Returns the previous opener so that the caller can put it back.
UrlOpener setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

bool openUrl(const QUrl& url)
{
    const UrlOpener& opener = currentOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

}  // namespace qx::platform
