// Transfer of a form's data file for a submission: mail addresses go to the host's mail
// operation, other addresses (after the web-access rules) to the document view's submission
// transport, which brings back a server's form-data answer. Also the hand-off of a message to
// the desktop's mail program.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <functional>

class IPDE_App;

namespace qx::host {

// Sends a payload file: (address, payload file, out reply, out service number) -> result. The
// document view installs its transport.
using FileSendRoutine = std::function<int(
    const QString& address, const QString& payloadPath, QByteArray& reply, int* service)>;
void SetFileSendRoutine(FileSendRoutine routine);

// Hands a message to the mail program: (recipients, cc, bcc, subject, body, attachment, show
// dialog) -> 1 when the program took it. Empty: xdg-email.
using MailHandOffRoutine =
    std::function<int(const QString& to, const QString& cc, const QString& bcc,
        const QString& subject, const QString& body, const QString& attachment, BOOL showDialog)>;
void SetMailHandOffRoutine(MailHandOffRoutine routine);

// Sends the file at `path` to `address`; a server's form-data answer lands in `reply`, the kind
// of address ("FTP", "HTTP", "File", "Mailto", "HTTPS") in `service`. Nonzero on success.
int SendFileToURL(IPDE_App* app, const QString& path, const QString& address, QByteArray& reply,
    QByteArray& service);

}  // namespace qx::host
