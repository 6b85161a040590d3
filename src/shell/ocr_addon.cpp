/*
 * Fetches the add-on archive over HTTP, checks its detached signature and unpacks it in place of
 * the engine folder. Both download entry points run transfer(), where libcurl calls onHeader,
 * onBody and onProgress with one shared Transfer; the first body byte makes decide() choose
 * between appending and starting over. Archive downloads record their progress in the user's
 * settings, from which a resumed one takes up its bar position. gUnzipOCRFiles expects the
 * signature beside the archive under the same name plus ".sig", so both files must be there before
 * it is called. It unpacks into a sibling folder and swaps that in by renaming, so a failed
 * unpacking leaves the installed engine as it was.
 */
#include "shell/ocr_addon.h"

#include "host/app_impl.h"
#include "host/log_file.h"
#include "platform/files/native_names.h"
#include "platform/paths.h"
#include "platform/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::shell {

namespace {

using qx::platform::SettingsStore;

// The maker's archive-signing key of this build.
constexpr char kBuiltInPublicKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAnJuVke9ykcvbM03qjLV3mEKe6+A2iQD81ud7/yTes6E=\n"
    "-----END PUBLIC KEY-----\n";

struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistCleanup {
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
};

// One transfer into a file: what the response said and what was written.
struct Transfer {
    QFile* file = nullptr;
    bool resume = false;
    bool trackState = false;
    qint64 have = 0;  // bytes in the file before the transfer
    // Counts bytes of the whole file, not of this transfer: a resumed download starts it at
    // `have`, so it can be compared with `expected` at the end.
    qint64 counter = 0;
    // Length of the whole file, -1 while unknown. A download counts as finished when `counter`
    // reaches exactly this value.
    qint64 expected = -1;
    // Set as soon as decide() runs, whatever it answers. Still false after the transfer means that
    // no body byte arrived, and transfer() then judges by the status and headers alone.
    bool decided = false;
    bool restartFromZero = false;
    bool fileError = false;
    bool alreadyComplete = false;
    long status = 0;
    qint64 rangeTotal = -1;  // total of "Content-Range: bytes a-b/total" or "bytes */total"
    qint64 rangeStart = -1;  // a of "bytes a-b/total"
    // Progress bar position, counted in writes of at most kOcrChunkSize bytes rather than in
    // bytes.
    int position = 0;
    OcrProgress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    CURL* curl = nullptr;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    // With redirects followed, the headers of each response in the chain pass through here. A new
    // status line drops the range values of the one before, so decide() sees those of the final
    // response.
    if (line.startsWith("HTTP/")) {
        t->rangeTotal = -1;
        t->rangeStart = -1;
    }
    if (line.toLower().startsWith("content-range:")) {
        const int slash = line.lastIndexOf('/');
        bool ok = false;
        const qint64 total = slash >= 0 ? line.mid(slash + 1).trimmed().toLongLong(&ok) : -1;
        if (ok)
            t->rangeTotal = total;
        const int bytes = line.toLower().indexOf("bytes");
        const int dash = line.indexOf('-', bytes);
        if (bytes >= 0 && dash > bytes)
            t->rangeStart = line.mid(bytes + 5, dash - bytes - 5).trimmed().toLongLong(&ok);
        if (!ok)
            t->rangeStart = -1;
    }
    // libcurl takes any other count as an error and ends the transfer, so lines of no interest are
    // acknowledged too.
    return size * count;
}

// Called before the first body byte: decides whether the bytes append or start the file anew.
bool decide(Transfer* t)
{
    t->decided = true;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
    curl_off_t length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Appending is right only if the server's part begins exactly where the file ends; a 206 with
    // another start falls through to the refusal below. With 1000 bytes on disk, a content length
    // of 4000 and an unknown total, the expected size is 1000 + 4000 = 5000.
    if (t->status == 206 && t->have > 0 && t->rangeStart == t->have) {
        t->expected = t->rangeTotal >= 0 ? t->rangeTotal : t->have + length;
        t->counter = t->have;
    } else if (t->status == 200 && t->have > 0 && length == t->have) {
        // The server ignored the range and announces exactly the file's length.
        t->alreadyComplete = true;
        return false;
    } else if (t->status == 200) {
        // The server sent the whole file: start over.
        t->restartFromZero = t->have > 0;
        t->expected = length;
        t->counter = 0;
        t->position = 0;
        // The old bytes must go before the first write, or the new file would be added behind
        // them. For a fresh download the file is empty already and this changes nothing.
        if (!t->file->resize(0) || !t->file->seek(0)) {
            t->fileError = true;
            return false;
        }
    } else {
        return false;
    }
    if (t->progress) {
        // The range is in chunks to match `position`. An unknown length of -1 is raised to 0
        // first.
        t->progress->SetRange(static_cast<int>(std::max<qint64>(t->expected, 0) / kOcrChunkSize));
        t->progress->SetPos(t->position);
        t->progress->SetStatusText(QStringLiteral("Downloading: "));
    }
    return true;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t total = size * count;
    // decide() runs once, before anything is written. Its refusal ends curl_easy_perform with a
    // write error, and transfer() reads the reason from the flags in Transfer.
    if (!t->decided && !decide(t))
        return CURL_WRITEFUNC_ERROR;
    // libcurl may hand over more or less than a chunk at a time, so the data is cut here and
    // progress is stored after each piece.
    for (size_t done = 0; done < total;) {
        const qint64 chunk = std::min<qint64>(kOcrChunkSize, static_cast<qint64>(total - done));
        if (t->file->write(data + done, chunk) != chunk) {
            t->fileError = true;
            return CURL_WRITEFUNC_ERROR;
        }
        done += static_cast<size_t>(chunk);
        t->counter += chunk;
        ++t->position;
        if (t->progress && t->expected > 0) {
            // The last percent is shown only once the whole file is there.
            const double p = static_cast<double>(t->counter) / t->expected * 100.0;
            t->progress->SetPos(t->position);
            // Rounded up and held at 99: 500 of 1000 bytes shows 51, and 1000 of 1000 would give
            // 101 but shows 99. transfer() sets 100 after its final check.
            t->progress->SetPercentText(std::min(99, static_cast<int>(p + 1)));
        }
        if (t->trackState) {
            // Flushed before the count is stored, so that the settings don't claim bytes that are
            // still in QFile's buffer.
            if (!t->file->flush()) {
                t->fileError = true;
                return CURL_WRITEFUNC_ERROR;
            }
            SettingsStore& store = SettingsStore::instance();
            qx::platform::SettingsBatch batch(qx::platform::HKEY_CURRENT_USER, store);
            store.setDword(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrCurDownloadSize,
                static_cast<std::uint32_t>(t->counter));
            store.setDword(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrCurPos,
                static_cast<std::uint32_t>(t->position));
        }
    }
    return total;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A nonzero answer makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The flag is atomic
    // because another thread may set it during the transfer; without a flag the transfer can't be
    // stopped from outside.
    return t->stop && t->stop->load() ? 1 : 0;
}

void status(OcrProgress* progress, const char* text)
{
    if (progress)
        progress->SetStatusText(QString::fromUtf8(text));
}

// Does the work of both download functions and answers one of the kOcr result codes. `progress`
// and `stop` may be null. `trackState` decides whether the byte count, the position and the
// finished flag go to the settings.
int transfer(const QString& url, const QString& path, OcrProgress* progress, bool resume,
    const std::atomic<bool>* stop, bool trackState)
{
    if (url.isEmpty())
        return kOcrEmptyUrl;
    if (path.isEmpty())
        return kOcrEmptyPath;
    {
        // The address is checked before the target is touched, so a refused one leaves an existing
        // file as it is. Without a scheme curl_url_set fails, and a scheme other than http or
        // https, such as ftp, is turned down as well.
        CURLU* parsed = curl_url();
        const bool ok =
            curl_url_set(parsed, CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK;
        char* scheme = nullptr;
        const bool web = ok && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            (qstrcmp(scheme, "http") == 0 || qstrcmp(scheme, "https") == 0);
        curl_free(scheme);
        curl_url_cleanup(parsed);
        if (!web)
            return kOcrBadUrl;
    }
    // libcurl's global set-up must come before the first handle. The static runs it once even when
    // two threads arrive together, and its result is kept: after a failure, later calls also end
    // with kOcrNoConnection.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlCleanup> curl(initialised ? curl_easy_init() : nullptr);
    if (!curl) {
        OcrLog(QStringLiteral("gDownloadFile [(pHtCon == NULL]"));
        status(progress, "Can not connect to qel server, error code:-2.");
        return kOcrNoConnection;
    }
    QFile file(path);
    Transfer t;
    t.file = &file;
    t.resume = resume;
    t.trackState = trackState;
    t.progress = progress;
    t.stop = stop;
    t.curl = curl.get();
    // The length on disk, not the stored byte count, sets where a download continues. A missing
    // file has size 0 and so becomes a fresh download.
    if (resume)
        t.have = QFileInfo(path).size();
    const QIODevice::OpenMode mode = t.have > 0 ? (QIODevice::ReadWrite | QIODevice::Append)
                                                : (QIODevice::WriteOnly | QIODevice::Truncate);
    // A download continued is appended to; a new one is a new file of the user's alone. Neither
    // is written through a link put at its name.
    const QByteArray native = qx::platform::nativePath(path);
    // Removes the old file, or a link itself rather than its target. O_EXCL below would otherwise
    // refuse the name.
    if (t.have <= 0)
        ::unlink(native.constData());
    const int fd = ::open(native.constData(),
        (t.have > 0 ? O_RDWR | O_APPEND : O_WRONLY | O_CREAT | O_EXCL) | O_NOFOLLOW | O_CLOEXEC,
        0600);
    // Once opened, the QFile owns the descriptor and closes it. If it can't take it over, the
    // descriptor is still ours to close.
    if (fd >= 0 && !file.open(fd, mode, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!file.isOpen()) {
        status(progress, "Some exception occurred when download files, error code:-7.");
        return kOcrFileError;
    }
    // A transfer that brought nothing leaves no empty file behind.
    struct DropEmpty {
        QFile& file;
        const QByteArray& name;
        bool keep = false;
        // Runs on every return from here on. The file is closed first so that buffered bytes count
        // in its size, and lstat with the regular-file test keeps it from judging a link by its
        // target. `keep` spares a finished download whose proper length is zero.
        ~DropEmpty()
        {
            file.close();
            struct stat st {};
            if (!keep && ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size == 0)
                ::unlink(name.constData());
        }
    } dropEmpty {file, native};
    // Lets the bar go on from where the earlier run left it; decide() resets it to 0 if the server
    // sends the whole file again.
    if (t.have > 0)
        t.position = static_cast<int>(ReadOcrValue(kOcrCurPos));
    // Just the language part of the locale name: "de_DE" becomes "de".
    const QString language = QLocale::system().name().section(u'_', 0, 0).left(20);
    // libcurl keeps a pointer to this list instead of a copy, so it has to live until
    // curl_easy_perform has returned.
    std::unique_ptr<curl_slist, SlistCleanup> headers(curl_slist_append(
        nullptr, QByteArray("Accept-Language:" + language.toLatin1()).constData()));
    const QByteArray urlBytes = url.toUtf8();
    // An open-ended range: "1000-" asks for everything from byte 1000 to the end.
    const QByteArray range = QByteArray::number(t.have) + '-';
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check above saw the first address only; this applies the same limit to the
    // redirects that are followed.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kOcrChunkSize));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // libcurl doesn't call the progress function unless NOPROGRESS is switched off, and `stop`
    // would then go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Keeps libcurl from using signals for its timeouts, which doesn't go well with downloads on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QuorixPDF");
    if (t.have > 0)
        curl_easy_setopt(c, CURLOPT_RANGE, range.constData());
    const CURLcode code = curl_easy_perform(c);
    // decide() normally fetches the status, but it hasn't run if no body byte came.
    if (!t.decided)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.status);
    // The flags are looked at before `code`: a failed write and an already complete file both end
    // the transfer with the same libcurl write error.
    if (t.fileError) {
        status(progress, "Some exception occurred when download files, error code:-7.");
        return kOcrFileError;
    }
    if (t.alreadyComplete)
        return kOcrAlreadyComplete;
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        OcrLog(QStringLiteral("gDownloadFile [Exit]"));
        // The bytes received so far stay on disk, so a later call with `resume` can continue from
        // them.
        return kOcrIncomplete;
    }
    // Status 0 means that no HTTP response arrived, for example because the name was not found or
    // the connection was refused.
    if (t.status == 0) {
        OcrLog(QStringLiteral("gDownloadFile [(pHtCon == NULL]"));
        status(progress, "Can not connect to qel server, error code:-2.");
        return kOcrNoConnection;
    }
    if (!t.decided) {
        // A file that is already whole: the server has nothing past its end, or (ignoring the
        // range) announces exactly its length.
        curl_off_t length = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const bool whole = t.have > 0 &&
            ((t.status == 416 && t.rangeTotal == t.have) || (t.status == 200 && length == t.have));
        if (whole)
            return kOcrAlreadyComplete;
        // An empty file sends no body, so decide() never ran. Setting `expected` to 0 here lets
        // the comparison below, 0 with 0, count it as downloaded.
        if (t.status == 200 && length == 0 && t.have == 0 && code == CURLE_OK) {
            t.decided = true;
            t.expected = 0;
        } else {
            OcrLog(QStringLiteral("gDownloadFile [dwRet != HTTP_STATUS_OK]"));
            status(progress, "Can not connect to QuorixSoft server, error code:-4.");
            return kOcrBadStatus;
        }
    }
    // Closed before the finished flag is stored, so the flag isn't set while the file is still
    // open here.
    file.close();
    int result = kOcrIncomplete;
    // A clean end of the transfer isn't enough: the length must have been announced and fully
    // reached. 3000 of 5000 bytes stays kOcrIncomplete.
    if (code == CURLE_OK && t.expected >= 0 && t.counter == t.expected) {
        if (trackState) {
            SettingsStore& store = SettingsStore::instance();
            qx::platform::SettingsBatch batch(qx::platform::HKEY_CURRENT_USER, store);
            store.setDword(
                qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrIsDownloadFinished, 1);
            // The count describes a download under way, so it goes back to 0 once the file is
            // whole.
            store.setDword(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrCurDownloadSize, 0);
        }
        if (progress) {
            progress->FillBar();
            progress->SetPercentText(100);
        }
        result = kOcrDownloaded;
        dropEmpty.keep = true;
    }
    OcrLog(QStringLiteral("gDownloadFile [Exit]"));
    return result;
}

struct ArchiveReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// A relative path of plain components, or empty when the item may not be written.
QString safeItemPath(const char* raw)
{
    // An entry without a name still needs one on disk and gets this fixed one.
    if (!raw || !*raw)
        return QStringLiteral("[Content]");
    const QString path = QString::fromUtf8(raw);
    // Refuses absolute paths, backslashes and drive prefixes such as "C:x". With these gone, '/'
    // is the one separator to split at.
    if (path.startsWith(u'/') || path.startsWith(u'\\') || path.contains(u'\\') ||
        (path.size() > 1 && path[1] == u':'))
        return {};
    // Empty parts are dropped, so "a//b/" becomes "a/b"; a path that has nothing else is refused.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // A ".." could lead out of the target folder. The whole item is refused instead of being
    // resolved, so "a/../b" is skipped although it would stay inside, and so is "./a".
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return {};
    return parts.join(u'/');
}

// Unpacks into `target`, which the caller has created. After a failure the entries already written
// stay there, and gUnzipOCRFiles removes the folder.
int extractInto(const QString& archivePath, const QString& target, OcrProgress* progress)
{
    std::unique_ptr<archive, ArchiveReadFree> a(archive_read_new());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(
            a.get(), qx::platform::nativePath(archivePath).constData(), 16384) != ARCHIVE_OK) {
        OcrLog(QStringLiteral("gUnzipOCRFiles : archive->Open(file, 0, openCallback) != S_OK"));
        if (progress)
            progress->SetStatusText(
                QStringLiteral("Can not extract files, please re-download and try again."));
        return kOcrCannotOpenArchive;
    }
    // At least 1, because the percentage below divides by it.
    const qint64 total = std::max<qint64>(1, QFileInfo(archivePath).size());
    if (progress)
        progress->SetRange(static_cast<int>(total));
    const QDir root(target);
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const QString item = safeItemPath(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        // Links, devices and entries with a refused path are passed over. They don't make the
        // unpacking fail.
        if (item.isEmpty() || (type != AE_IFREG && type != AE_IFDIR)) {
            OcrLog(QStringLiteral("gUnzipOCRFiles : item skipped"));
            archive_read_data_skip(a.get());
            continue;
        }
        const QString out = root.filePath(item);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(out))
                return kOcrExtractFailed;
            continue;
        }
        // An archive may hold a file without an entry for its folder, or list the folder later, so
        // the parents are made here.
        if (!QDir().mkpath(QFileInfo(out).absolutePath()))
            return kOcrExtractFailed;
        // Each entry whole under its name, a link found there replaced rather than followed.
        const auto fill = [&a](int fd, QString*) {
            char buffer[16384];
            la_ssize_t n = 0;
            while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0)
                if (!qx::platform::writeAllTo(fd, buffer, n))
                    return false;
            // 0 is the end of the entry's data; a negative count is a read error, for instance
            // from damaged data, and must not pass for a complete file.
            return n == 0;
        };
        if (!qx::platform::writeFileWhole(
                out, fill, qx::platform::FileWriteOptions {.followLink = false, .flush = false}))
            return kOcrExtractFailed;
        // Done after the contents are written, since writing would set the time anew. If the file
        // can't be reopened, just its time is lost and the unpacking goes on.
        if (archive_entry_mtime_is_set(entry)) {
            QFile file(out);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)),
                    QFileDevice::FileModificationTime);
        }
        if (progress) {
            // Filter -1 counts the bytes read from the archive file itself, the same measure as
            // `total`, not the unpacked size. 2,000,000 of 8,000,000 bytes read shows 25 percent.
            const qint64 done = archive_filter_bytes(a.get(), -1);
            progress->SwitchToExtracting();
            progress->SetPercentText(static_cast<int>(std::min<qint64>(100, done * 100 / total)));
            progress->SetPos(static_cast<int>(done));
        }
    }
    // The loop ends at the first status other than ARCHIVE_OK, and of these the end of the archive
    // is the one that means success.
    return status == ARCHIVE_EOF ? kOcrUnzipped : kOcrExtractFailed;
}

}  // namespace

std::uint32_t ReadOcrValue(const char* name)
{
    return SettingsStore::instance().readDword(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, name);
}

void WriteOcrValue(const char* name, std::uint32_t value)
{
    SettingsStore::instance().setDword(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, name, value);
}

QString OcrAddonFolder()
{
    return qx::platform::appDataFolder() + QStringLiteral("/Addons");
}

QString OcrArchivePath()
{
    return OcrAddonFolder() + QStringLiteral("/qelocr.zip");
}

// Must stay the archive's path plus ".sig": gUnzipOCRFiles builds the same name itself to find the
// signature.
QString OcrSignaturePath()
{
    return OcrArchivePath() + QStringLiteral(".sig");
}

QString OcrEngineFolder()
{
    return qx::platform::appDataFolder() + QStringLiteral("/Component/TextRecognizer/FX_Abbyy_OCR");
}

QString OcrAddonUrl()
{
    // The server comes from the settings, with the built-in one as the default. Trailing slashes
    // are cut so that the object path is joined the same way whether the entry has none, one or
    // several.
    QString server = SettingsStore::instance().readString(qx::platform::HKEY_CURRENT_USER,
        kOcrAddonKey, kOcrServer, QString::fromLatin1(kOcrDefaultServer));
    while (server.endsWith(u'/'))
        server.chop(1);
    return server + QString::fromLatin1(kOcrObjectPath);
}

QString OcrSignatureUrl(const QString& addonUrl)
{
    // Adds one more query parameter, so `addonUrl` must already contain a query.
    return addonUrl + QStringLiteral("&file=sig");
}

void OcrLog(const QString& text)
{
    // The worker and the window thread both write add-on lines.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The application's log is used while the application object exists; otherwise the line goes
    // straight to the log in the data folder. With no such folder the line is dropped.
    if (CPE_AppImpl* app = CPE_AppImpl::Get()) {
        app->WriteLog(text);
        return;
    }
    const QString folder = qx::platform::appDataFolder();
    if (!folder.isEmpty() && QDir().mkpath(folder))
        qx::host::appendLogLine(folder, text, QDateTime::currentDateTime());
}

// The tracked download: its byte count, position and finished flag go to the settings.
// kOcrAlreadyComplete is an answer of its own, so callers that test for kOcrDownloaded alone would
// miss a file that was already whole.
int gDownloadFile(const QString& url, const QString& path, OcrProgress* progress, bool resume,
    const std::atomic<bool>* stop)
{
    OcrLog(QStringLiteral("gDownloadFile"));
    return transfer(url, path, progress, resume, stop, true);
}

// Starts from nothing each time and leaves the settings alone, so it doesn't disturb the stored
// state of a gDownloadFile run. All failures, a stop included, come back as false.
bool DownloadWholeFile(const QString& url, const QString& path, const std::atomic<bool>* stop)
{
    return transfer(url, path, nullptr, false, stop, false) == kOcrDownloaded;
}

// Checks `signature` over the whole of `data` with a PEM public key. An unreadable key, an empty
// signature and an OpenSSL error all give false, just as a wrong signature does.
bool VerifyDetachedSignature(
    const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.constData(), static_cast<int>(publicKeyPem.size())), BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || signature.isEmpty())
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const int id = EVP_PKEY_get_base_id(key.get());
    // Ed25519 and Ed448 sign the message itself and OpenSSL demands a null digest for them; other
    // key types are checked with SHA-256. These two also need the one-shot EVP_DigestVerify, as
    // they have no update step.
    const EVP_MD* md = (id == EVP_PKEY_ED25519 || id == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because a wrong signature gives 0 and other errors can be negative, which
    // would count as true in a plain test.
    return EVP_DigestVerify(ctx.get(),
               reinterpret_cast<const unsigned char*>(signature.constData()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<size_t>(data.size())) == 1;
}

QByteArray OcrPublicKey()
{
    const QString key = SettingsStore::instance().readString(
        qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrPublicKey);
    return key.isEmpty() ? QByteArray(kBuiltInPublicKey) : key.toUtf8();
}

int gUnzipOCRFiles(const QString& archivePath, const QString& destination, OcrProgress* progress)
{
    OcrLog(QStringLiteral("gUnzipOCRFiles"));
    const QString dataFolder = qx::platform::appDataFolder();
    // The data folder is tested first: with an empty one, OcrAddonFolder() would be "/Addons" at
    // the root of the file system.
    if (dataFolder.isEmpty() || !QDir().mkpath(OcrAddonFolder()))
        return kOcrNoDataFolder;
    QFile archiveFile(archivePath);
    QFile signatureFile(archivePath + QStringLiteral(".sig"));
    if (!archiveFile.open(QIODevice::ReadOnly) || !signatureFile.open(QIODevice::ReadOnly)) {
        OcrLog(QStringLiteral("gUnzipOCRFiles : Can not open archive file"));
        return kOcrBadArchiveFile;
    }
    // Comes before any folder is changed, so a refused archive leaves the installed engine alone.
    // Both files are read into memory whole, as the one-shot check needs all the data at once.
    if (!VerifyDetachedSignature(archiveFile.readAll(), signatureFile.readAll(), OcrPublicKey())) {
        OcrLog(QStringLiteral("gUnzipOCRFiles : archive signature is not valid"));
        return kOcrBadArchiveFile;
    }
    archiveFile.close();
    if (progress)
        progress->SetStatusText(QStringLiteral("Extracting files..."));
    // Unpacked beside the engine folder, which is replaced only by a complete unpacking.
    const QString staging = destination + QStringLiteral(".new");
    // Files left by an interrupted run would otherwise be mixed with the new ones and moved into
    // place with them.
    DeleteFolderTree(staging);
    if (!QDir().mkpath(staging))
        return kOcrExtractFailed;
    const int result = extractInto(archivePath, staging, progress);
    if (result != kOcrUnzipped) {
        OcrLog(QStringLiteral("gUnzipOCRFiles : result != S_OK"));
        DeleteFolderTree(staging);
        return result;
    }
    const QString old = destination + QStringLiteral(".old");
    // QDir::rename doesn't replace an existing folder, so a leftover ".old" would block the next
    // step.
    DeleteFolderTree(old);
    // On a first installation there is nothing to move aside and the rename is skipped. If it
    // fails, the engine is still under its own name and just the staging folder is dropped.
    if (QFileInfo::exists(destination) && !QDir().rename(destination, old)) {
        DeleteFolderTree(staging);
        return kOcrExtractFailed;
    }
    if (!QDir().rename(staging, destination)) {
        // Puts the previous engine back under its name. After a first installation there is no
        // ".old" folder, and this rename simply fails.
        QDir().rename(old, destination);
        DeleteFolderTree(staging);
        return kOcrExtractFailed;
    }
    // The previous engine is deleted last, when the new one already stands under its name.
    DeleteFolderTree(old);
    OcrLog(QStringLiteral("gUnzipOCRFiles [Exit]"));
    return kOcrUnzipped;
}

void DeleteFolderTree(const QString& folder)
{
    // An empty path means the current directory to QDir, and without this test the working folder
    // would be deleted with all it holds.
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (dir.exists())
        dir.removeRecursively();
}

}  // namespace qx::shell
