/*
 * Hands addresses to the desktop's URL opener; OpenURLInBrowser also tells the user in a message
 * box when an address is refused or cannot be opened.
 */
#include "shell/web_links.h"

#include "platform/prompts.h"

namespace qx::shell {

QString noBrowserMessage(const QString& address)
{
    return QStringLiteral("QuorixPDF could not open %1. No web browser or mail program is set up "
                          "to open it on this computer.")
        .arg(address);
}

bool StartMailProgram()
{
    // This fixed address skips the openableUrl check, and a failure is only returned, without a
    // message box.
    const QUrl target(QStringLiteral("mailto:"));
    return qx::platform::openUrl(target);
}

}  // namespace qx::shell

int OpenURLInBrowser(QWidget* owner, const QString& url, int showCommand, bool skipShell)
{
    (void)showCommand;
    QString address = url;
    // Replaced before the check, so that the checked text is also the one opened or named in the
    // refusal: a soft hyphen between a and b gives a-b.
    if (!skipShell)
        address.replace(QChar(0x00AD), QChar(u'-'));
    const QUrl target = qx::shell::openableUrl(address);
    if (!target.isValid()) {
        qx::platform::messageBox(qx::shell::refusedAddressMessage(address), {},
            qx::platform::MB_OK | qx::platform::MB_ICONWARNING, owner);
        return 0;
    }
    if (qx::platform::openUrl(target))
        return qx::shell::kOpenUrlDone;
    // Without a browser (or mail program) to hand the address to, the person is told so.
    qx::platform::messageBox(qx::shell::noBrowserMessage(target.toString()), {},
        qx::platform::MB_OK | qx::platform::MB_ICONWARNING, owner);
    return 0;
}
