#include "view/form_submit.h"

#include "host/app.h"
#include "host/form_transfer.h"
#include "host/host_services.h"
#include "host/lang.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace qx::view {

namespace {

constexpr int kTextMailSubject = 5216;
constexpr long kConnectTimeoutSeconds = 30;

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

CurlHandle newCurl()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return CurlHandle(ready ? curl_easy_init() : nullptr);
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file)
{
    const qint64 got = static_cast<QFile*>(file)->read(buffer, static_cast<qint64>(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// Collects an answer up to kMaxSubmitResponse bytes; more ends the transfer.
size_t appendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    auto* out = static_cast<QByteArray*>(buffer);
    const size_t n = size * count;
    if (static_cast<qint64>(out->size()) + static_cast<qint64>(n) > kMaxSubmitResponse)
        return 0;
    out->append(data, static_cast<qsizetype>(n));
    return n;
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void setCommonOptions(CURL* curl, const QByteArray& agent, const QString& user,
    const QString& password, QByteArray& userBytes, QByteArray& passwordBytes)
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    userBytes = user.toUtf8();
    passwordBytes = password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, userBytes.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, passwordBytes.constData());
    }
}

QString hostForUrl(const QString& server)
{
    return server.contains(QLatin1Char(':')) ? QLatin1Char('[') + server + QLatin1Char(']')
                                             : server;
}

// The address's file name: the object path after its last "/" or "\".
QString addressFileName(const QString& objectPath)
{
    const qsizetype cut = std::max(
        objectPath.lastIndexOf(QLatin1Char('/')), objectPath.lastIndexOf(QLatin1Char('\\')));
    return objectPath.mid(cut + 1);
}

// One HTTP POST of the file; the status code and the answer's type and length as announced.
struct HttpAnswer {
    bool sent = false;
    long status = 0;
    QByteArray contentType;
    curl_off_t announcedLength = -1;
};

HttpAnswer postOnce(QFile& file, const QByteArray& url, const QByteArray& agent,
    const QString& user, const QString& password, QByteArray& body, const QByteArray& mediaType)
{
    HttpAnswer answer;
    CurlHandle curl = newCurl();
    if (!curl || !file.seek(0))
        return answer;
    QByteArray userBytes, passwordBytes;
    setCommonOptions(curl.get(), agent, user, password, userBytes, passwordBytes);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // The body is the file alone: its length is what the request announces.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file.size()));
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendToBuffer);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    CurlList headers(curl_slist_append(nullptr, ("Content-Type: " + mediaType).constData()));
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        return answer;
    answer.sent = true;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    char* type = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        answer.contentType = QByteArray(type);
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &answer.announcedLength);
    return answer;
}

// Whether the server accepts `folder` as the current directory.
enum class UploadResult { Done, FolderRefused, Failed };

UploadResult ftpUpload(QFile& file, const QString& server, int port, const QByteArray& agent,
    const QString& user, const QString& password, const QString& folder, const QString& remote)
{
    CurlHandle curl = newCurl();
    if (!curl || !file.seek(0))
        return UploadResult::Failed;
    QByteArray userBytes, passwordBytes;
    setCommonOptions(curl.get(), agent, user, password, userBytes, passwordBytes);
    // The remote name goes to the server as it stands: the URL's path after its first "/".
    QString url = QStringLiteral("ftp://") + hostForUrl(server);
    if (port > 0)
        url += QLatin1Char(':') + QString::number(port);
    const QByteArray urlBytes = url.toUtf8() + '/' + QUrl::toPercentEncoding(remote, "/");
    curl_easy_setopt(curl.get(), CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl.get(), CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl.get(), CURLOPT_FTP_USE_EPRT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(curl.get(), CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
    const QByteArray cwd = "CWD " + folder.toUtf8();
    CurlList quote(curl_slist_append(nullptr, cwd.constData()));
    curl_easy_setopt(curl.get(), CURLOPT_QUOTE, quote.get());
    const CURLcode code = curl_easy_perform(curl.get());
    if (code == CURLE_OK)
        return UploadResult::Done;
    return code == CURLE_QUOTE_ERROR ? UploadResult::FolderRefused : UploadResult::Failed;
}

// A file target overwrites whatever the address names: the user confirms it first.
QString confirmFileTarget(const QString& target, const QString& payloadName)
{
    const QFileInfo info(target);
    qx::platform::FileDialogRequest request;
    if (info.isDir()) {
        request.folder = info.absoluteFilePath();
        request.fileName = payloadName;
    } else {
        request.folder = info.absolutePath();
        request.fileName = info.fileName().isEmpty() ? payloadName : info.fileName();
    }
    const qx::platform::FileDialogResult chosen = qx::platform::saveFileDialog(request);
    return chosen.accepted ? chosen.file() : QString();
}

}  // namespace

QByteArray SubmitContentType(const QString& payloadPath)
{
    const QString suffix = QFileInfo(payloadPath).suffix().toLower();
    if (suffix == u"fdf")
        return "application/vnd.fdf";
    if (suffix == u"xfdf")
        return "application/vnd.adobe.xfdf";
    if (suffix == u"pdf")
        return "application/pdf";
    if (suffix == u"xml")
        return "application/xml";
    if (suffix == u"xdp")
        return "application/vnd.adobe.xdp+xml";
    if (suffix == u"txt")
        return "text/plain";
    return "application/x-www-form-urlencoded";
}

QString PercentDecode(const QString& text)
{
    auto hex = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = i + 1 < text.size() && text[i] == u'%' ? hex(text[i + 1]) : -1;
        if (high < 0) {
            out += text[i];
            continue;
        }
        const int low = i + 2 < text.size() ? hex(text[i + 2]) : -1;
        if (low < 0) {
            out += QChar(char16_t(high));
            i += 1;
        } else {
            out += QChar(char16_t(high * 16 + low));
            i += 2;
        }
    }
    return out;
}

BOOL CopyFileToPath(const QString& source, const QString& destination, const QString& fileName)
{
    QString target = destination.isEmpty() ? QString() : QFileInfo(destination).absoluteFilePath();
    if (target.isEmpty())
        target = QDir::rootPath() + fileName;
    else if (destination.endsWith(QLatin1Char('/')) || destination.endsWith(QLatin1Char('\\')))
        target = QDir(target).filePath(fileName);
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(fileName);
    const QString from = QFileInfo(source).absoluteFilePath();
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(from).canonicalFilePath() &&
        QFileInfo::exists(target))
        return 1;
    if (!QFileInfo(from).isFile())
        return 0;
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(from, partial))
        return 0;
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return 0;
    }
    return 1;
}

BOOL HttpPostFile(const QString& payloadPath, const QString& agent, const QString& objectPath,
    const QString& server, const QString& user, const QString& password, int port,
    QByteArray& response, BOOL secure)
{
    QString path = objectPath;
    path.remove(QLatin1String("#FDF"));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QFile file(payloadPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QString base =
        (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + hostForUrl(server);
    if (port > 0)
        base += QLatin1Char(':') + QString::number(port);
    const QByteArray url = base.toUtf8() + QUrl::toPercentEncoding(path, "/?&=%:@!$'()*+,;~");
    const QByteArray agentBytes = agent.toUtf8();
    QString name = user;
    QString secret = password;
    HttpAnswer answer;
    QByteArray body;
    for (;;) {
        body.clear();
        answer =
            postOnce(file, url, agentBytes, name, secret, body, SubmitContentType(payloadPath));
        if (!answer.sent || (answer.status != 401 && answer.status != 407))
            break;
        qx::platform::CredentialsRequest request;
        request.server = server;
        request.proxy = answer.status == 407;
        request.user = name;
        const qx::platform::CredentialsResult given = qx::platform::credentialsDialog(request);
        if (!given.accepted)
            break;
        name = given.user;
        secret = given.password;
    }
    file.close();
    if (!answer.sent)
        return 0;
    if (answer.contentType == "application/vnd.fdf") {
        // The answer is exactly what the server announced, or the submission failed.
        if (answer.announcedLength >= 0 && answer.announcedLength != body.size())
            return 0;
        response = body;
        return 1;
    }
    return answer.status >= 200 && answer.status <= 299 ? 1 : 0;
}

BOOL FtpPutFile(const QString& payloadPath, const QString& agent, const QString& objectPath,
    const QString& payloadFileName, const QString& addressFileName, const QString& server,
    const QString& user, const QString& password, int port)
{
    QFile file(payloadPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray agentBytes = agent.toUtf8();
    QString intoFolder = objectPath;
    if (!intoFolder.endsWith(QLatin1Char('/')) && !intoFolder.endsWith(QLatin1Char('\\')))
        intoFolder += QLatin1Char('/');
    intoFolder += payloadFileName;
    UploadResult result =
        ftpUpload(file, server, port, agentBytes, user, password, objectPath, intoFolder);
    if (result == UploadResult::FolderRefused)
        result =
            ftpUpload(file, server, port, agentBytes, user, password, addressFileName, objectPath);
    return result == UploadResult::Done ? 1 : 0;
}

BOOL SubmitFormFile(
    const QString& payloadPath, const QString& address, QByteArray& response, int* service)
{
    IPDE_App* app = qx::host::ProcessApp();
    QByteArray product;
    if (app)
        app->GetProductName(product);
    const QString agent =
        (product.isEmpty() ? QStringLiteral("QuorixPDF") : QString::fromUtf8(product)) +
        QStringLiteral("/1.0");
    const QFileInfo payload(payloadPath);
    if (payloadPath.isEmpty() || payload.fileName().isEmpty() || payload.isDir())
        return 0;
    const QString payloadName = payload.fileName();
    const QString text = address.trimmed();
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    int found = 0;
    if (scheme == u"http")
        found = kSubmitServiceHttp;
    else if (scheme == u"https")
        found = kSubmitServiceHttps;
    else if (scheme == u"ftp")
        found = kSubmitServiceFtp;
    else if (scheme == u"file" || (scheme.isEmpty() && text.startsWith(QLatin1Char('/'))))
        found = kSubmitServiceFile;
    else if (text.left(7).toLower() == u"mailto:")
        found = kSubmitServiceMail;
    if (service)
        *service = found;
    if (found == 0)
        return 0;
    QString objectPath = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        objectPath += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    if (url.hasFragment())
        objectPath += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    const QString server = url.host();
    const QString user = url.userName();
    const QString password = url.password();
    switch (found) {
    case kSubmitServiceMail: {
        QString to, cc, bcc, subject, body;
        if (IPE_HostWeb* web = qx::host::HostWeb(app))
            web->ParseMailto(text, to, cc, bcc, subject, body);
        if (subject.isEmpty() && app) {
            app->LoadString(subject, nullptr, qx::host::kProgramSection, kTextMailSubject);
            subject.replace(QLatin1String("%s"), payload.completeBaseName());
        }
        // Handing a message to a mail client is not available here.
        return 0;
    }
    case kSubmitServiceFile: {
        const QString target = url.isLocalFile() ? url.toLocalFile() : PercentDecode(text);
        const QString confirmed = confirmFileTarget(target, payloadName);
        if (confirmed.isEmpty())
            return 0;
        return CopyFileToPath(payload.absoluteFilePath(), confirmed, payloadName);
    }
    case kSubmitServiceFtp:
        return server.isEmpty()
            ? 0
            : FtpPutFile(payload.absoluteFilePath(), agent, PercentDecode(url.path()), payloadName,
                  addressFileName(url.path()), server, user, password, url.port(0));
    default:
        return server.isEmpty()
            ? 0
            : HttpPostFile(payload.absoluteFilePath(), agent, objectPath, server, user, password,
                  url.port(0), response, found == kSubmitServiceHttps);
    }
}

void InstallFormSubmitTransport(IPDE_App* app)
{
    IPE_HostWeb* web = qx::host::HostWeb(app);
    if (!web)
        return;
    web->SetFormSubmitRoutine(
        [](const QString& address, const QString& payloadPath, int flags, int* service) {
            (void)flags;
            QByteArray response;
            return SubmitFormFile(payloadPath, address, response, service);
        });
    qx::host::SetFileSendRoutine(
        [](const QString& address, const QString& payloadPath, QByteArray& reply, int* service) {
            return SubmitFormFile(payloadPath, address, reply, service);
        });
}

}  // namespace qx::view
