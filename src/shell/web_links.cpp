#include "shell/web_links.h"

#include "platform/prompts.h"

namespace qx::shell {

bool StartMailProgram()
{
    const QUrl target(QStringLiteral("mailto:"));
    return qx::platform::openUrl(target);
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
    return qx::platform::openUrl(target) ? qx::shell::kOpenUrlDone : 0;
}
