// The transport of submitted form data: a file already written by the caller goes to the
// address of a submit action over HTTP or HTTPS (POST), FTP (upload), as a file copy, or the
// mail route. HTTP can bring back a form-data answer of the server.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

class IPDE_App;

namespace qx::view {

// Services an address can name.
inline constexpr int kSubmitServiceFtp = 1;
inline constexpr int kSubmitServiceHttp = 3;
inline constexpr int kSubmitServiceFile = 4097;
inline constexpr int kSubmitServiceMail = 4098;
inline constexpr int kSubmitServiceHttps = 4107;

// The largest answer read back from a server.
inline constexpr qint64 kMaxSubmitResponse = 16 * 1024 * 1024;

// Sends `payloadPath` to `address`; *service gets the service the address names. An HTTP
// answer of form data lands in `response`. 0 on any failure.
BOOL SubmitFormFile(
    const QString& payloadPath, const QString& address, QByteArray& response, int* service);

// POSTs the file as the request body to the object path of the server ("#FDF" removed). A
// request for credentials (401, 407) asks the user and sends again after OK.
BOOL HttpPostFile(const QString& payloadPath, const QString& agent, const QString& objectPath,
    const QString& server, const QString& user, const QString& password, int port,
    QByteArray& response, BOOL secure);

// Uploads the file in binary, active mode: into the object path as a folder, else (when the
// address's file name is a folder of the server) under the object path.
BOOL FtpPutFile(const QString& payloadPath, const QString& agent, const QString& objectPath,
    const QString& payloadFileName, const QString& addressFileName, const QString& server,
    const QString& user, const QString& password, int port);

// Copies `source` to `destination`; a folder destination receives it under `fileName`.
BOOL CopyFileToPath(const QString& source, const QString& destination, const QString& fileName);

// The media type a payload is posted as, by its file's extension: FDF, XFDF, PDF, XML, XDP,
// plain text, URL-encoded pairs otherwise.
QByteArray SubmitContentType(const QString& payloadPath);

// "%41" gives "A", "%4" the character of value 4; a "%" without a hexadecimal digit stays.
QString PercentDecode(const QString& text);

// Makes SubmitFormFile the routine the host's SubmitToURL hands addresses and payloads to.
void InstallFormSubmitTransport(IPDE_App* app);

}  // namespace qx::view
