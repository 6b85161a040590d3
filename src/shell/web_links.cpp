#include "shell/web_links.h"

#include "platform/prompts.h"

#include <QDesktopServices>

namespace qx::shell {

namespace {

UrlOpener& currentOpener()
{
    static UrlOpener opener;
    return opener;
}

}  // namespace

UrlOpener setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

QUrl openableUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return url;
    if (scheme == u"mailto" && !url.path().isEmpty())
        return url;
    return {};
}

bool StartMailProgram()
{
    const QUrl target(QStringLiteral("mailto:"));
    const UrlOpener& opener = currentOpener();
    return opener ? opener(target) : QDesktopServices::openUrl(target);
}

QString refusedAddressMessage(const QString& address)
{
    return QStringLiteral(
        "The address \"%1\" was not opened: only web addresses (http, https) and e-mail "
        "addresses (mailto) can be opened.")
        .arg(address);
}

}  // namespace qx::shell

int OpenURLInBrowser(QWidget* owner, const QString& url, int showCommand, bool skipShell)
{
    (void)showCommand;
    QString address = url;
    if (!skipShell)
        address.replace(QChar(0x00AD), QChar(u'-'));
    const QUrl target = qx::shell::openableUrl(address);
    if (!target.isValid()) {
        qx::platform::messageBox(qx::shell::refusedAddressMessage(address), {},
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING, owner);
        return 0;
    }
    const qx::shell::UrlOpener& opener = qx::shell::currentOpener();
    const bool opened = opener ? opener(target) : QDesktopServices::openUrl(target);
    return opened ? qx::shell::kOpenUrlDone : 0;
}
