// CPE_Document: saving. The PDF core writes on a worker thread (with its own MuPDF context);
// the user-interface thread waits in slices of 50 ms, moves the progress indicator, processes
// its events and passes a cancel on. A target file is only ever replaced as a whole, once the
// new content is complete, so a failed or cancelled save leaves it as it was.
#include "document/document.h"

#include "document/content_provider.h"
#include "document/document_impl.h"
#include "document/file_lock.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/owner_save_filters.h"
#include "host/preferences.h"
#include "host/ui_manager.h"
#include "pdfcore/boundary.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/files/native_names.h"
#include "platform/paths.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PdfError;
using qx::pdfcore::Status;
using namespace qx::document;

namespace {

constexpr unsigned kTextFailedToSave = 61698;
constexpr unsigned kTextOpenElsewhere = 5038;
constexpr unsigned kTextCouldNotSave = 5040;
constexpr unsigned kTextMailedDocument = 5037;
constexpr unsigned kTextAttachManually = 19714;
constexpr unsigned kTextSaving = 5460;
constexpr unsigned kTextFiles = 5435;
constexpr unsigned kTextAllFiles = 5192;
constexpr unsigned kTextCannotWrite = 62401;
constexpr unsigned kTextChangedOutside = 62402;
constexpr unsigned kTextWroteInFull = 62405;
constexpr unsigned kTextOwnerNotKept = 62409;
constexpr unsigned kTextNoLongerPdfA = 62413;
constexpr unsigned kTextOwnerChanges = 62440;
constexpr unsigned kTextMetadataNotPdfA = 62414;
constexpr qsizetype kStreamBlock = 64 * 1024;

std::function<QDateTime()>& saveClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

int showText(IPDE_App* app, const QString& text, unsigned style)
{
    if (IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr)
        return ui->MessageBox(text, style, QString(), nullptr, 0, nullptr);
    return qx::platform::messageBox(text, QString(), style);
}

// Replaces each "%s" of `text` in turn with the next of `args`.
QString fillIn(QString text, const QStringList& args)
{
    qsizetype at = 0;
    for (const QString& arg : args) {
        at = text.indexOf(QLatin1String("%s"), at);
        if (at < 0)
            break;
        text.replace(at, 2, arg);
        at += arg.size();
    }
    return text;
}

// The message for a file that could not be written: the file and the system's cause.
QString cannotWriteText(const QString& path, int err, const QString& detail = {})
{
    const QString cause =
        err != 0 || detail.isEmpty() ? qx::platform::systemErrorText(err) : detail;
    return fillIn(ProgramText(kTextCannotWrite), {qx::platform::displayPath(path), cause});
}

// Why `path` could not be written (an errno value), 0 when it could, without touching it: an
// existing target must open for writing and not be a folder, and its folder must take a new
// file (the new content goes beside the target and is renamed over it).
int targetProblem(const QString& path)
{
    const QByteArray name = qx::platform::nativePath(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        // Asked, not opened: an open would follow a link or wait on a pipe.
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash > 0 ? slash : 1);
    QByteArray probe = qx::platform::nativePath(folder + QStringLiteral("/.qx-save-XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

// Writes `bytes` as the whole contents of the file open at `fd`, flushed to disk.
bool writeWholeTo(int fd, const QByteArray& bytes, QString* error)
{
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 &&
        qx::platform::writeAllTo(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0)
        return true;
    const int cause = errno;
    if (error)
        *error = qx::platform::systemErrorText(cause);
    errno = cause;
    return false;
}

// The file a save over the document's own file may write: the one opened (see
// FileWriteOptions::opened), another program's version only when the person said so.
struct OwnFile {
    qx::platform::FileIdentity opened;
    bool replaceOther = false;
};

// Copies the file open at `from` over `to` as a whole (the bytes come from that descriptor,
// never from a name); as copyOver below.
bool copyOverFrom(int from, const QString& to, int* err, bool* ownerNotKept, bool keepOwnerInPlace,
    const OwnFile& own = {}, QString* found = nullptr)
{
    *err = 0;
    if (to.isEmpty()) {
        *err = ENOENT;
        return false;
    }
    const int problem = targetProblem(to);
    if (problem != 0 && !(own.opened.known() && problem == EINVAL)) {
        *err = problem;
        return false;
    }
    qx::platform::FileWriteOptions options;
    options.ownerNotKept = ownerNotKept;
    options.keepOwnerInPlace = keepOwnerInPlace;
    options.opened = own.opened;
    options.replaceOther = own.replaceOther;
    QString error;
    if (qx::platform::writeFileFrom(from, to, options, &error))
        return true;
    *err = errno;
    if (found && *err == ESTALE)
        *found = error;
    return false;
}

// Copies `from` over `to` as a whole; `err` gets the cause of a failure; `ownerNotKept` (if
// given) is set when the replaced file's owner or group could not be kept; `keepOwnerInPlace`
// writes such a file in place instead; `own` and `found` as for copyOverFrom.
bool copyOver(const QString& from, const QString& to, int* err, bool* ownerNotKept = nullptr,
    bool keepOwnerInPlace = false, const OwnFile& own = {}, QString* found = nullptr)
{
    const int in =
        ::open(qx::platform::nativePath(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        *err = in < 0 ? errno : EINVAL;
        if (in >= 0)
            ::close(in);
        return false;
    }
    const bool ok = copyOverFrom(in, to, err, ownerNotKept, keepOwnerInPlace, own, found);
    ::close(in);
    return ok;
}

QString withPdfSuffix(const QString& path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
        ? path
        : path + QStringLiteral(".pdf");
}

QString folderWithSlash(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

void syncPermissions(CPE_DocumentImpl* facade)
{
    if (facade && facade->AllowsPermissionSync())
        facade->SyncUserPermissions();
}

QString pdfFilter(const char* pattern)
{
    // Some patterns name only the first text.
    return QString::fromLatin1(pattern)
        .replace(QLatin1String("%1"), ProgramText(kTextFiles))
        .replace(QLatin1String("%2"), ProgramText(kTextAllFiles));
}

// True when a font of the resources (or of their forms, patterns and annotations' appearances
// reached from them) is written without its program.
bool hasFontWithoutProgram(const Object& resources, std::vector<Object>& seen, int depth = 0)
{
    if (!resources.isDictionary() || depth > 8)
        return false;
    for (const Object& s : seen)
        if (s == resources)
            return false;
    seen.push_back(resources);
    const Object fonts = resources.get("Font");
    for (const std::string& key : fonts.keys()) {
        const Object font = fonts.get(key);
        if (!font.isDictionary() || font.get("Subtype").isName("Type3"))
            continue;
        const Object descendants = font.get("DescendantFonts");
        const Object descriptor = descendants.isArray() ? descendants.at(0).get("FontDescriptor")
                                                        : font.get("FontDescriptor");
        if (!descriptor.get("FontFile").isStream() && !descriptor.get("FontFile2").isStream() &&
            !descriptor.get("FontFile3").isStream())
            return true;
    }
    for (const char* kind : {"XObject", "Pattern"}) {
        const Object list = resources.get(kind);
        for (const std::string& key : list.keys())
            if (hasFontWithoutProgram(list.get(key).get("Resources"), seen, depth + 1))
                return true;
    }
    return false;
}

// The XMP packet without its PDF/A identification (element and attribute forms).
QByteArray withoutPdfAClaim(const QByteArray& xmp)
{
    QString text = QString::fromUtf8(xmp);
    static const QRegularExpression elements(
        QStringLiteral(R"(\s*<pdfaid:(part|conformance|amd|corr|rev)>[^<]*</pdfaid:\1>)"));
    static const QRegularExpression attributes(
        QStringLiteral(R"(\s+pdfaid:(part|conformance|amd|corr|rev)\s*=\s*("[^"]*"|'[^']*'))"));
    text.remove(elements);
    text.remove(attributes);
    return text.toUtf8();
}

constexpr const char* kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kPdfNamespace = "http://ns.adobe.com/pdf/1.3/";

QByteArray xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Sets prefix:name to value (XML-escaped already) in the packet: the element's or the
// attribute's value where the packet has it, else a new element in the first rdf:Description
// (declaring the namespace on it). False when the packet has no
// rdf:Description to put it in.
bool setXmpProperty(QByteArray& packet, const char* prefix, const char* uri, const char* name,
    const QByteArray& value)
{
    QString text = QString::fromUtf8(packet);
    const QString key = QString::fromLatin1(prefix) + u':' + QString::fromLatin1(name);
    const QString quoted = QRegularExpression::escape(key);
    const QString shown = QString::fromUtf8(value);
    const QRegularExpression element(QStringLiteral("(<%1>)[^<]*(</%1>)").arg(quoted));
    const QRegularExpression empty(QStringLiteral("<%1\\s*/>").arg(quoted));
    const QRegularExpression attribute(
        QStringLiteral("(\\s%1\\s*=\\s*)(\"[^\"]*\"|'[^']*')").arg(quoted));
    if (QRegularExpressionMatch m = element.match(text); m.hasMatch()) {
        text.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + shown + m.captured(2));
    } else if (QRegularExpressionMatch e = empty.match(text); e.hasMatch()) {
        text.replace(
            e.capturedStart(), e.capturedLength(), QStringLiteral("<%1>%2</%1>").arg(key, shown));
    } else if (QRegularExpressionMatch a = attribute.match(text); a.hasMatch()) {
        text.replace(a.capturedStart(), a.capturedLength(), a.captured(1) + u'"' + shown + u'"');
    } else {
        static const QRegularExpression description(
            QStringLiteral("<rdf:Description\\b[^>]*?(/?)>"));
        const QRegularExpressionMatch d = description.match(text);
        if (!d.hasMatch())
            return false;
        QString open = d.captured(0);
        const bool closed = !d.captured(1).isEmpty();
        if (closed)
            open.chop(2);
        else
            open.chop(1);
        const QString declaration = QStringLiteral("xmlns:%1=").arg(QString::fromLatin1(prefix));
        if (!open.contains(declaration))
            open += QStringLiteral(" %1\"%2\"").arg(declaration, QString::fromLatin1(uri));
        open += QStringLiteral("><%1>%2</%1>").arg(key, shown);
        if (closed)
            open += QStringLiteral("</rdf:Description>");
        text.replace(d.capturedStart(), d.capturedLength(), open);
    }
    packet = text.toUtf8();
    return true;
}

}  // namespace

std::uint32_t qx::document::CombineSaveFlags(
    std::uint32_t own, bool parsed, bool parsedWithXrefStreams)
{
    std::uint32_t flags = own | kSaveProgressive | kSaveObjectStreams;
    if ((flags & kSaveIncremental) && !(parsed && parsedWithXrefStreams))
        flags &= ~kSaveObjectStreams;
    return flags;
}

void CPE_Document::SetClock(std::function<QDateTime()> clock)
{
    saveClock() = std::move(clock);
}

namespace {

CPE_Document::SaveAsDialog& saveAsDialog()
{
    static CPE_Document::SaveAsDialog dialog;
    return dialog;
}

}  // namespace

void CPE_Document::SetSaveAsDialog(SaveAsDialog dialog)
{
    saveAsDialog() = std::move(dialog);
}

namespace {

// The folder a save dialog for the document's file starts in: the file's own folder; for a
// document without a file on disk, the folder of the file it was made from, else empty.
QString startFolderOf(const QString& documentPath, const QString& madeFrom)
{
    const QFileInfo file(documentPath);
    if (file.isAbsolute() && file.dir().exists())
        return file.absolutePath();
    return !madeFrom.isEmpty() && QFileInfo(madeFrom).isDir() ? madeFrom : QString();
}

// Where a PDF is saved: the program's dialog when one is installed, else the save prompt; both
// start in `folder` when one is given.
qx::platform::FileDialogResult askSaveAs(
    const QString& windowsFilter, const QString& fileName, const QString& folder, QWidget* parent)
{
    if (saveAsDialog())
        if (std::optional<qx::platform::FileDialogResult> chosen = saveAsDialog()(
                folder.isEmpty() ? fileName : folder + u'/' + fileName, windowsFilter, parent))
            return *chosen;
    qx::platform::FileDialogRequest request;
    request.filter = qx::platform::qtFilterFromWindows(windowsFilter);
    request.folder = folder;
    request.fileName = fileName;
    request.defaultSuffix = QStringLiteral("pdf");
    return qx::platform::saveFileDialog(request, parent);
}

}  // namespace

// ---- Names and questions ----

QString CPE_Document::TemporarySaveName(const QString& path)
{
    // "~$<name>" beside the file while that name is free (no file, no link) and fits the file
    // system; else an unpredictable name beside it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return qx::platform::freeNameBeside(
        path.left(slash + 1) + QStringLiteral("~$") + path.mid(slash + 1));
}

BOOL CPE_Document::IsOwnFile(const QString& path)
{
    const QString own = m_noLock ? m_userPath : m_path;
    return !path.isEmpty() && path.compare(own, Qt::CaseInsensitive) == 0;
}

BOOL CPE_Document::IsReadOnlyFile(const QString& path)
{
    if (path.isEmpty())
        return 1;
    struct stat st {};
    return qx::platform::statPath(path, &st) &&
            ::access(qx::platform::nativePath(path).constData(), W_OK) != 0
        ? 1
        : 0;
}

QString CPE_Document::AskPdfSavePath()
{
    const qx::platform::FileDialogResult result =
        askSaveAs(pdfFilter("PDF %1 (*.pdf)|*.pdf|%2 (*.*)|*.*|"),
            QFileInfo(m_noLock ? m_userPath : m_path).completeBaseName() + QStringLiteral(".pdf"),
            startFolderOf(m_noLock ? m_userPath : m_path, m_madeFromFolder), nullptr);
    return result.accepted ? result.file() : QString();
}

BOOL CPE_Document::RunSaveProcessor(BOOL allow)
{
    IPDE_App* app = GetApp();
    CPE_DocumentImpl* facade = GetFacade();
    IReader_SaveProcessor* processor = app ? app->GetSaveProcessor() : nullptr;
    if (!allow || !processor || (facade && facade->HasSecurityHandler()))
        return 1;
    return processor->Process(GetDocument()) == -1 ? 0 : 1;
}

// ---- Dates ----

QByteArray CPE_Document::FormatPdfDate(const QDateTime& t)
{
    const int offset = t.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return QString::asprintf("D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.date().year(),
        t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second(),
        offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60)
        .toLatin1();
}

QByteArray CPE_Document::FormatXmpDate(const QDateTime& t)
{
    QByteArray out = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", t.date().year(),
        t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second())
                         .toLatin1();
    const int offset = t.offsetFromUtc() / 60;
    if (offset == 0)
        return out + 'Z';
    const int magnitude = offset < 0 ? -offset : offset;
    return out +
        QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60)
            .toLatin1();
}

BOOL CPE_Document::UpdateXmpModifyDate(const QDateTime& localTime)
{
    Document* doc = GetDocument();
    if (!doc)
        return 0;
    Object root = qx::pdfcore::catalog(*doc);
    if (!root.get("Metadata").isStream())
        return 0;
    const QByteArray data = qx::pdfcore::xmpMetadata(*doc);
    static const QByteArray kKey = QByteArrayLiteral("xmp:ModifyDate");
    const qsizetype first = data.indexOf(kKey);
    if (first < 0)
        return 0;
    const qsizetype second = data.indexOf(kKey, first + 15);
    if (second < 0)
        return 0;
    const QByteArray packet =
        data.left(first + 15) + FormatXmpDate(localTime) + data.mid(second - 2);
    root.remove("Metadata");
    qx::pdfcore::setXmpMetadata(*doc, packet);
    return 1;
}

void CPE_Document::dropBrokenPdfAClaim()
{
    Document* doc = GetDocument();
    if (!doc)
        return;
    const QByteArray xmp = qx::pdfcore::xmpMetadata(*doc);
    if (!xmp.contains("pdfaid:part"))
        return;
    // PDF/A embeds every font's program: a font written without one ends the claim.
    std::vector<Object> seen;
    bool broken = false;
    const int pages = doc->pageCount();
    for (int i = 0; i < pages && !broken; ++i) {
        const Object page = qx::pdfcore::pageDictionary(*doc, i);
        broken = hasFontWithoutProgram(page.get("Resources"), seen);
        const Object annots = page.get("Annots");
        for (int a = 0; a < annots.size() && !broken; ++a) {
            const Object appearances = annots.at(a).get("AP");
            for (const std::string& key : appearances.keys()) {
                const Object ap = appearances.get(key);
                if (ap.isStream())
                    broken = broken || hasFontWithoutProgram(ap.get("Resources"), seen);
                else
                    for (const std::string& state : ap.keys())
                        broken =
                            broken || hasFontWithoutProgram(ap.get(state).get("Resources"), seen);
            }
        }
    }
    if (!broken)
        return;
    qx::pdfcore::setXmpMetadata(*doc, withoutPdfAClaim(xmp));
    if (!m_pdfAClaimDroppedShown) {
        m_pdfAClaimDroppedShown = 1;
        showText(GetApp(), ProgramText(kTextNoLongerPdfA), qx::platform::MB_ICONINFORMATION);
    }
}

void CPE_Document::writeDates()
{
    Document* doc = GetDocument();
    if (!doc)
        return;
    const QDateTime now = saveClock() ? saveClock()() : QDateTime::currentDateTime();
    Object info = qx::pdfcore::infoDictionary(*doc);
    if (info.isDictionary())
        info.set("ModDate", Object::string(FormatPdfDate(now)));
    const QByteArray xmp = qx::pdfcore::xmpMetadata(*doc);
    if (!xmp.contains("pdfaid:part")) {
        UpdateXmpModifyDate(now);
        return;
    }
    // PDF/A wants the XMP to agree with the Info dictionary: the dates and the producer are set
    // in both, or the claim goes.
    QByteArray packet = xmp;
    const QByteArray date = FormatXmpDate(now);
    bool ok = setXmpProperty(packet, "xmp", kXmpNamespace, "ModifyDate", date) &&
        setXmpProperty(packet, "xmp", kXmpNamespace, "MetadataDate", date);
    const QString producer =
        info.isDictionary() ? qx::pdfcore::infoText(*doc, "Producer") : QString();
    if (ok && !producer.isEmpty())
        ok = setXmpProperty(packet, "pdf", kPdfNamespace, "Producer", xmlEscaped(producer));
    if (!ok) {
        qx::pdfcore::setXmpMetadata(*doc, withoutPdfAClaim(xmp));
        if (!m_pdfAClaimDroppedShown) {
            m_pdfAClaimDroppedShown = 1;
            showText(GetApp(), ProgramText(kTextMetadataNotPdfA), qx::platform::MB_ICONINFORMATION);
        }
        return;
    }
    if (packet != xmp) {
        qx::pdfcore::catalog(*doc).remove("Metadata");
        qx::pdfcore::setXmpMetadata(*doc, packet);
    }
}

// ---- The writer ----

CPE_Document::WriteResult CPE_Document::runWriter(const QString& target, const QString& shownPath,
    BOOL toMemory, SaveProgress* progress, QByteArray* bytes)
{
    Document* doc = GetDocument();
    CPE_DocumentImpl* facade = GetFacade();
    if (!doc || !facade)
        return WriteResult::WriterError;
    const std::uint32_t flags = CombineSaveFlags(
        facade->GetSaveFlags(), !m_ownsDocument, !m_ownsDocument && doc->hasXrefStreams());
    qx::pdfcore::SaveOptions options;
    options.incremental = (flags & kSaveIncremental) != 0;
    // An incremental update is appended with the kind of cross-reference the file already has.
    options.objectStreams =
        !options.incremental && !m_plainObjects && (flags & kSaveObjectStreams) != 0;

    // Shared with the worker: a step it reports waits until this thread has answered it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        int pending = -1;
        bool cancel = false;
        bool done = false;
        Status status = Status::Failed;
        QString message;
        int fileError = 0;
        QByteArray bytes;
        bool wroteInFull = false;
        bool ownerNotKept = false;
    } shared;
    options.progress = [&shared](int percent) {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.pending = percent;
        shared.cv.notify_all();
        shared.cv.wait(lock, [&shared] { return shared.pending < 0; });
        return !shared.cancel;
    };
    const Document handle = *doc;
    // The temporary file beside the document is its owner's alone and replaces no link.
    qx::platform::FileWriteOptions writeOptions;
    if (target != shownPath) {
        writeOptions.newMode = 0600;
        writeOptions.followLink = false;
    }
    writeOptions.ownerNotKept = &shared.ownerNotKept;
    writeOptions.keepOwnerInPlace = m_keepOwnerInPlace;
    // The save's own temporary file is written through the descriptor it was made with.
    const int tempFd = target != shownPath ? m_saveTempFd : -1;
    std::thread worker([&shared, handle, options, target, toMemory, writeOptions, tempFd] {
        Status status = Status::Ok;
        QString message;
        int fileError = 0;
        QByteArray out;
        qx::pdfcore::SaveReport report;
        try {
            out = qx::pdfcore::saveToMemory(handle, options, &report);
            if (!toMemory) {
                // The last chance to stop: the target is replaced as a whole below.
                if (options.progress && !options.progress(99))
                    throw PdfError(Status::Aborted, std::string("the save was cancelled"));
                const bool written = tempFd >= 0
                    ? writeWholeTo(tempFd, out, &message)
                    : qx::platform::replaceFileAtomically(target, out, writeOptions, &message);
                if (!written) {
                    fileError = errno;
                    status = Status::FileError;
                }
                out.clear();
            }
        } catch (const PdfError& e) {
            status = e.code();
            message = e.message();
        } catch (const std::exception& e) {
            status = Status::Failed;
            message = QString::fromUtf8(e.what());
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.status = status;
        shared.message = message;
        shared.fileError = fileError;
        shared.bytes = std::move(out);
        shared.wroteInFull = report.wroteInFull;
        shared.done = true;
        shared.cv.notify_all();
    });

    double position = 1;
    if (progress)
        progress->SetPos(1);
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (!shared.done) {
            shared.cv.wait_for(lock, std::chrono::milliseconds(50),
                [&shared] { return shared.done || shared.pending >= 0; });
            if (shared.done)
                break;
            const int reported = shared.pending;
            lock.unlock();
            bool cancelled = false;
            if (progress) {
                if (position < 99)
                    position += 0.2;
                position = std::min(99.0, std::max(position, static_cast<double>(reported)));
                progress->SetPos(static_cast<int>(position));
                progress->PumpMessages();
                cancelled = progress->IsCancelled();
            }
            lock.lock();
            if (cancelled)
                shared.cancel = true;
            if (shared.pending >= 0) {
                shared.pending = -1;
                shared.cv.notify_all();
            }
        }
    }
    worker.join();
    if (shared.status == Status::Ok) {
        if (progress)
            progress->SetPos(100);
        if (bytes)
            *bytes = std::move(shared.bytes);
        // An update that could not be appended is said once per document: the file no longer
        // keeps its earlier bytes (and signatures over them).
        if (shared.wroteInFull && !m_wroteInFullShown) {
            m_wroteInFullShown = 1;
            showText(GetApp(),
                fillIn(ProgramText(kTextWroteInFull),
                    {qx::platform::displayPath(shownPath.isEmpty() ? target : shownPath)}),
                qx::platform::MB_ICONINFORMATION);
        }
        // A file written over in place (Save As onto an existing file) that now has the
        // saver's owner or group: said, not a failure.
        if (shared.ownerNotKept && !m_ownerAsked)
            showText(GetApp(),
                fillIn(ProgramText(kTextOwnerNotKept),
                    {qx::platform::displayPath(shownPath.isEmpty() ? target : shownPath)}),
                qx::platform::MB_ICONINFORMATION);
        return WriteResult::Done;
    }
    if (shared.status == Status::Aborted)
        return WriteResult::Cancelled;
    if (shared.status == Status::FileError) {
        showText(GetApp(),
            cannotWriteText(
                shownPath.isEmpty() ? target : shownPath, shared.fileError, shared.message),
            qx::platform::MB_ICONINFORMATION);
        return WriteResult::Failed;
    }
    return WriteResult::WriterError;
}

void CPE_Document::failedSave(WriteResult result)
{
    syncPermissions(GetFacade());
    if (result == WriteResult::WriterError)
        ShowProgramMessage(kTextFailedToSave, qx::platform::MB_ICONINFORMATION);
}

BOOL CPE_Document::writeDocument(const QString& target, const QString& shownPath, int willSaveFlag,
    BOOL commit, BOOL showProgress, BOOL allowProcessor, BOOL throughHandler, bool* reopenDue)
{
    CPE_DocumentImpl* facade = GetFacade();
    if (!facade || !GetDocument())
        return 0;
    IPE_HostEvents* events = qx::host::HostEvents(GetApp());
    // What the modules write before the save may meet a damaged object: the save then fails
    // as a writer error does.
    const bool prepared = qx::pdfcore::coreRun([&] {
        if (commit) {
            facade->ClearSelection(1);
            facade->PrepareSave();
        }
        writeDates();
        dropBrokenPdfAClaim();
        if (events)
            events->FireWillSave(facade, willSaveFlag);
    });
    if (!prepared) {
        failedSave(WriteResult::WriterError);
        return 0;
    }
    DocumentShell& shell = documentShell();
    std::unique_ptr<SaveProgress> progress = showProgress ? shell.CreateSaveProgress() : nullptr;
    const auto startProgress = [&progress] {
        progress->SetRange(0, 100);
        progress->SetText(ProgramText(kTextSaving));
        progress->SetPos(0);
    };
    if (progress)
        startProgress();
    if (!RunSaveProcessor(allowProcessor) && facade->GetXFAType() <= 0)
        return 0;
    if (progress && progress->IsCancelled()) {
        progress = shell.CreateSaveProgress();
        if (progress)
            startProgress();
    }

    IInner_ContentProvider* handler = throughHandler ? m_contentHandler : nullptr;
    if (!handler) {
        const WriteResult result = runWriter(target, shownPath, 0, progress.get(), nullptr);
        if (result != WriteResult::Done) {
            // The progress goes before the message says why.
            progress.reset();
            failedSave(result);
            return 0;
        }
        return 1;
    }

    if (!handler->PrepareSave(facade)) {
        progress.reset();
        failedSave(WriteResult::Failed);
        return 0;
    }
    const BOOL streamed = handler->BeginStreamedSave(facade, target);
    QByteArray bytes;
    const WriteResult result = runWriter(QString(), shownPath, 1, progress.get(), &bytes);
    BOOL ok = result == WriteResult::Done;
    if (ok && streamed) {
        // The writer's blocks go to the handler as they come; nothing stays in memory.
        for (qsizetype at = 0; ok && at < bytes.size(); at += kStreamBlock)
            ok = handler->StoreDocument(
                facade, bytes.constData() + at, std::min(kStreamBlock, bytes.size() - at), target);
        bytes.clear();
    }
    if (result == WriteResult::Done) {
        if (handler->BeginStreamedSave(facade, target))
            ok = ok && handler->EndStreamedSave(facade, target, 1);
        else
            ok = ok && handler->StoreDocument(facade, bytes.constData(), bytes.size(), target);
    } else if (streamed) {
        handler->EndStreamedSave(facade, target, 0);
    }
    if (!ok) {
        progress.reset();
        failedSave(result == WriteResult::Done ? WriteResult::Failed : result);
        return 0;
    }
    if (handler->ReopenAfterSave(facade))
        *reopenDue = true;
    return 1;
}

void CPE_Document::reopenFileLock(const QString& path)
{
    if (!m_fileLock)
        m_fileLock = std::make_unique<CPE_FileLock>();
    m_fileLock->Open(path);
}

BOOL CPE_Document::AfterSave()
{
    RefreshTitleAfterSave();
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireDocumentSaved(GetFacade());
    return 1;
}

// ---- Save operations ----

BOOL CPE_Document::SaveToPath(const QString& path, BOOL rebind, const SaveCallback& callback,
    BOOL keepBinding, BOOL showProgress, BOOL allowProcessor)
{
    CPE_DocumentImpl* facade = GetFacade();
    if (path.isEmpty() || !facade || !CheckFileAvailable())
        return 0;
    facade->ClearSelection(1);
    facade->PrepareSave();
    if (IsOwnFile(path))
        return SaveInPlace(callback, showProgress, 1);
    if (IsOpenInAnyDocument(path)) {
        ShowProgramMessage(kTextOpenElsewhere, qx::platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (const int problem = m_contentHandler ? 0 : targetProblem(path)) {
        showText(GetApp(), cannotWriteText(path, problem), qx::platform::MB_ICONINFORMATION);
        return 0;
    }
    // Saving onto the frame's own path name clears the modified state, but only once the file
    // is written: a failed save must still be asked about at close.
    const bool ontoPathName = path.compare(m_mfcPathName, Qt::CaseInsensitive) == 0;
    if (!m_contentHandler && !askOwnerChange(path))
        return 0;
    bool reopenDue = false;
    const bool written =
        writeDocument(path, path, 1, 0, showProgress, allowProcessor, 1, &reopenDue);
    m_keepOwnerInPlace = false;
    m_ownerAsked = false;
    if (!written)
        return 0;
    if (ontoPathName)
        facade->ClearModified();

    if (callback) {
        callback(facade, path);
        reopenDue = true;
    }
    RunDocumentAction(18);
    DocumentShell& shell = documentShell();
    if (shell.IsEmbeddedServer()) {
        syncPermissions(facade);
        return AfterSave();
    }
    if (!m_contentHandler && rebind && (reopenDue || !keepBinding) && m_fileLock)
        m_fileLock->Close();
    if (!rebind)
        return AfterSave();
    if (reopenDue) {
        AfterSave();
        postReopen(shell.ActiveViewWindow(), path, 0);
        return 1;
    }
    if (!keepBinding) {
        facade->ClearModified();
        m_mfcModified = 0;
        if (m_noLock) {
            // The private copy is done with: the document now works on the saved file.
            qx::platform::removePath(m_path);
            m_noLock = 0;
            m_userPath.clear();
        }
        m_path = path;
        m_needsSaveAs = 0;
        SetPathName(path, true);
        if (!m_contentHandler)
            reopenFileLock(path);
        facade->RecordFileTime();
    }
    syncPermissions(facade);
    return AfterSave();
}

CPE_Document::OutsideAnswer CPE_Document::askIfChangedOutside()
{
    if (m_contentHandler)
        return OutsideAnswer::Unchanged;
    QString file;
    bool changed = false;
    if (m_noLock) {
        file = m_userPath;
        changed = m_userStamp.IsNoted() && m_userStamp.ChangedSince(m_userPath);
    } else if (m_fileLock) {
        file = m_path;
        changed = m_fileLock->ChangedOutside();
    }
    // A file removed since holds nothing to lose: the save writes it anew.
    struct stat st {};
    if (!changed || !qx::platform::statPath(file, &st))
        return OutsideAnswer::Unchanged;
    const int answer = showText(GetApp(),
        fillIn(ProgramText(kTextChangedOutside), {qx::platform::displayPath(file)}),
        qx::platform::MB_YESNOCANCEL | qx::platform::MB_ICONWARNING | qx::platform::MB_DEFBUTTON3);
    if (answer == qx::platform::IDYES)
        return OutsideAnswer::Overwrite;
    if (answer == qx::platform::IDNO)
        return OutsideAnswer::SaveElsewhere;
    return OutsideAnswer::Cancel;
}

void CPE_Document::showCouldNotSave(const QString& path, int err, const QString& found)
{
    QString text = ProgramText(kTextCouldNotSave);
    if (!found.isEmpty())
        text += QStringLiteral("\n\n") + found;
    else if (err != 0)
        text += QStringLiteral("\n\n") + cannotWriteText(path, err);
    showText(GetApp(), text, qx::platform::MB_ICONINFORMATION);
}

BOOL CPE_Document::SaveInPlace(const SaveCallback& callback, BOOL showProgress, BOOL allowProcessor)
{
    CPE_DocumentImpl* facade = GetFacade();
    if (!facade || !CheckFileAvailable())
        return 0;
    if (m_needsSaveAs) {
        const BOOL saved = DoSaveAs(showProgress);
        if (saved)
            m_needsSaveAs = 0;
        return saved;
    }
    // What another program wrote to the file since we read it is not replaced unasked.
    const OutsideAnswer outside = askIfChangedOutside();
    if (outside == OutsideAnswer::Cancel)
        return 0;
    if (outside == OutsideAnswer::SaveElsewhere) {
        const QString chosen = AskPdfSavePath();
        if (chosen.isEmpty())
            return 0;
        if (!IsOwnFile(chosen))
            return SaveToPath(chosen, 1, callback, 0, showProgress, allowProcessor);
    }
    const QString shown = GetDisplayPath(1, 0);
    // A file of another owner (or group) is saved in place, keeping them, or becomes the
    // saver's: asked before anything is written.
    if (!m_contentHandler && !askOwnerChange(m_path))
        return 0;
    const bool keepOwner = std::exchange(m_keepOwnerInPlace, false);
    m_overwriteAnswered = outside == OutsideAnswer::Overwrite;
    const bool ownerAsked = std::exchange(m_ownerAsked, false);
    // The document's bytes stay beside it, in a file the save makes itself: a folder that
    // takes no new file is not saved in, and another name is asked for.
    QString temp = TemporarySaveName(GetDisplayPath(1, 1));
    int tempFd = -1;
    if (!temp.isEmpty() && !m_contentHandler) {
        tempFd = qx::platform::createPrivateFileBeside(temp, &temp);
        if (tempFd < 0)
            temp.clear();
    }
    if (temp.isEmpty()) {
        showCouldNotSave(shown, errno != 0 ? errno : EIO);
        const QString chosen = AskPdfSavePath();
        if (chosen.isEmpty() || IsOwnFile(chosen))
            return 0;
        return SaveToPath(chosen, 1, callback, 0, showProgress, allowProcessor);
    }
    struct TempFile {
        QString& name;
        int& fd;
        ~TempFile() { drop(); }
        void drop()
        {
            if (fd < 0)
                return;
            qx::platform::removeIfSame(name, fd);
            ::close(fd);
            fd = -1;
        }
    } tempFile {temp, tempFd};
    m_saveTempFd = tempFd;
    bool reopenDue = false;
    bool ownerNotKept = false;
    const bool written =
        writeDocument(temp, shown, 0, 1, showProgress, allowProcessor, 1, &reopenDue);
    m_saveTempFd = -1;
    if (!written)
        return 0;
    if (callback) {
        callback(facade, temp);
        reopenDue = true;
    }
    DocumentShell& shell = documentShell();
    if (!m_contentHandler) {
        // A change made from outside while the document was written is asked about as well.
        OutsideAnswer late = OutsideAnswer::Overwrite;
        if (outside == OutsideAnswer::Unchanged && !m_noLock)
            late = askIfChangedOutside();
        if (late == OutsideAnswer::Cancel) {
            tempFile.drop();
            syncPermissions(facade);
            return 0;
        }
        // The temporary file replaces the document's file as a whole: the file opened, never
        // what was put at its name since (unless the person said to overwrite a new version).
        OwnFile own;
        own.replaceOther = late == OutsideAnswer::Overwrite;
        if (m_fileLock) {
            own.opened = m_fileLock->Opened();
            m_fileLock->Close();
        }
        int err = 0;
        QString found;
        const bool toOwnFile = late != OutsideAnswer::SaveElsewhere;
        if (!toOwnFile ||
            !copyOverFrom(tempFd, m_path, &err, &ownerNotKept, keepOwner, own, &found)) {
            if (toOwnFile)
                showCouldNotSave(shown, err, found);
            const QString chosen = AskPdfSavePath();
            if (chosen.isEmpty() || !copyOverFrom(tempFd, chosen, &err, &ownerNotKept, false)) {
                if (!chosen.isEmpty())
                    showCouldNotSave(chosen, err);
                if (m_fileLock)
                    m_fileLock->Reopen(false);
                tempFile.drop();
                syncPermissions(facade);
                return 0;
            }
            if (m_noLock)
                qx::platform::removePath(m_path);
            m_noLock = 0;
            m_userPath.clear();
            m_path = chosen;
            SetPathName(chosen, true);
        }
    }
    RunDocumentAction(18);
    // Saved, but the file now has the saver's owner or group (unasked): said, not a failure.
    if (ownerNotKept && !ownerAsked)
        showText(GetApp(),
            fillIn(ProgramText(kTextOwnerNotKept), {qx::platform::displayPath(m_path)}),
            qx::platform::MB_ICONINFORMATION);
    tempFile.drop();
    if (reopenDue) {
        const BOOL finished = finishSaveInPlace(temp);
        postReopen(shell.ActiveViewWindow(), m_path, 0);
        return finished;
    }
    if (!m_contentHandler)
        reopenFileLock(m_path);
    return finishSaveInPlace(temp);
}

bool CPE_Document::askOwnerChange(const QString& path)
{
    m_keepOwnerInPlace = false;
    m_ownerAsked = qx::platform::replacingChangesOwner(path);
    if (!m_ownerAsked)
        return true;
    const int answer = showText(GetApp(),
        fillIn(ProgramText(kTextOwnerChanges), {qx::platform::displayPath(path)}),
        qx::platform::MB_YESNOCANCEL | qx::platform::MB_ICONWARNING);
    if (answer != qx::platform::IDYES && answer != qx::platform::IDNO) {
        m_ownerAsked = false;
        return false;
    }
    m_keepOwnerInPlace = answer == qx::platform::IDYES;
    return true;
}

BOOL CPE_Document::finishSaveInPlace(const QString& tempName)
{
    CPE_DocumentImpl* facade = GetFacade();
    // The save's own temporary file went with its descriptor; what has its name now is not ours.
    (void)tempName;
    syncPermissions(facade);
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireDocumentSaved(facade);
    if (m_noLock) {
        QString copiedTo = m_userPath;
        int err = 0;
        QString found;
        OwnFile own;
        own.opened = m_userStamp.Identity();
        own.replaceOther = std::exchange(m_overwriteAnswered, false);
        if (!copyOver(m_path, m_userPath, &err, nullptr, false, own, &found)) {
            showCouldNotSave(m_userPath, err, found);
            copiedTo = AskPdfSavePath();
            if (copiedTo.isEmpty() || !copyOver(m_path, copiedTo, &err)) {
                if (!copiedTo.isEmpty())
                    showCouldNotSave(copiedTo, err);
                return 0;
            }
        }
        if (copiedTo.compare(m_userPath, Qt::CaseInsensitive) == 0) {
            m_userFileTime = QFileInfo(m_userPath).lastModified().toMSecsSinceEpoch();
            m_userStamp.Note(m_userPath);
        }
    }
    // A reload compares the file's time with ours: our own write is no change on disk.
    facade->RecordFileTime();
    facade->ClearModified();
    m_mfcModified = 0;
    RefreshTitleAfterSave();
    return 1;
}

BOOL CPE_Document::SaveToFile(const QString& path, BOOL showProgress, BOOL allowProcessor)
{
    if (IsOpenInAnyDocument(path)) {
        ShowProgramMessage(kTextOpenElsewhere, qx::platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (const int problem = targetProblem(path)) {
        showText(GetApp(), cannotWriteText(path, problem), qx::platform::MB_ICONINFORMATION);
        return 0;
    }
    if (!askOwnerChange(path))
        return 0;
    bool reopenDue = false;
    const bool written =
        writeDocument(path, path, 0, 1, showProgress, allowProcessor, 0, &reopenDue);
    m_keepOwnerInPlace = false;
    m_ownerAsked = false;
    if (!written)
        return 0;
    RunDocumentAction(18);
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireDocumentSaved(GetFacade());
    m_path = path;
    return 1;
}

BOOL CPE_DocumentImpl::SaveWithCallback(
    PDE_SaveCallback callback, std::uintptr_t a, std::uintptr_t b, int c)
{
    auto* model = dynamic_cast<CPE_Document*>(GetSource());
    if (!model)
        return 0;
    CPE_Document::SaveCallback after;
    if (callback)
        after = [callback, a](
                    IPDE_PEDocument* doc, const QString& path) { callback(doc, path, a, 0); };
    return model->SaveInPlace(after, b ? 1 : 0, c ? 1 : 0);
}

BOOL CPE_Document::DoSaveAs(BOOL showProgress)
{
    DocumentShell& shell = documentShell();
    CPE_DocumentImpl* facade = GetFacade();
    if (!facade || !shell.ActiveViewWindow())
        return 0;
    thePreferences().saveType = 0;
    IPE_HostDocuments* docList = qx::host::HostDocuments(GetApp());
    const qx::platform::FileDialogResult chosen =
        askSaveAs(pdfFilter("PDF %1(*.pdf)|*.pdf|") + qx::host::OwnerSaveFilters(),
            QFileInfo(GetDisplayPath(1, 1)).completeBaseName(),
            startFolderOf(GetDisplayPath(1, 1), m_madeFromFolder), shell.ActiveViewWindow());
    if (!chosen.accepted)
        return 0;
    if (docList && docList->SaveWithFormatHandler(chosen.filterIndex + 1, chosen.file()))
        return 1;
    if (thePreferences().saveType != 0)
        return 0;
    const QString path = withPdfSuffix(chosen.file());
    if (!SaveToFile(path, showProgress, 1))
        return 0;
    thePreferences().openFolder = folderWithSlash(path);
    if (shell.IsEmbeddedServer())
        return 0;
    if (!facade->GetSavePrompt())
        return 1;
    postReopen(shell.ActiveViewWindow(), path, 1);
    return 1;
}

void CPE_Document::OnFileSaveAs(BOOL showProgress)
{
    DocumentShell& shell = documentShell();
    const QString titleSource = m_containerBase.isEmpty() ? GetDisplayPath(1, 0) : m_containerBase;
    thePreferences().saveType = 0;
    IPE_HostDocuments* docList = qx::host::HostDocuments(GetApp());
    const qx::platform::FileDialogResult chosen =
        askSaveAs(pdfFilter("PDF %1(*.pdf)|*.pdf|") + qx::host::OwnerSaveFilters(),
            QFileInfo(titleSource).completeBaseName() + QStringLiteral(".pdf"),
            startFolderOf(GetDisplayPath(1, 0), m_madeFromFolder), shell.ActiveViewWindow());
    if (!chosen.accepted)
        return;
    if (docList && docList->SaveWithFormatHandler(chosen.filterIndex + 1, chosen.file()) == 1)
        return;
    const int type = thePreferences().saveType;
    if (type != 0 && type != 11)
        return;
    const QString target = type == 11 ? chosen.file() : withPdfSuffix(chosen.file());
    SaveToPath(target, 1, nullptr, 0, showProgress, 1);
    thePreferences().openFolder = folderWithSlash(target);
}

void CPE_Document::OnFileSaveCopy(BOOL showProgress)
{
    if (!CheckFileAvailable())
        return;
    qx::platform::FileDialogRequest request;
    request.filter =
        qx::platform::qtFilterFromWindows(pdfFilter("PDF %1(*.pdf)|*.pdf|%2(*.*)|*.*|"));
    request.fileName = QFileInfo(GetDisplayPath(1, 0)).completeBaseName() + QStringLiteral(".pdf");
    request.folder = startFolderOf(GetDisplayPath(1, 0), m_madeFromFolder);
    const qx::platform::FileDialogResult chosen =
        qx::platform::saveFileDialog(request, documentShell().ActiveViewWindow());
    // The document stays bound to its own file: later edits and saves go there, not to the copy.
    if (chosen.accepted)
        SaveCopyTo(chosen.file(), 1, showProgress);
}

void CPE_Document::SaveCopyTo(const QString& path, BOOL keepBinding, BOOL showProgress)
{
    (void)showProgress;  // a copy is written in one call
    CPE_DocumentImpl* facade = GetFacade();
    IPE_HostEvents* events = qx::host::HostEvents(GetApp());
    if (!facade)
        return;
    if (events)
        events->FireWillSave(facade, 1);
    bool write = true;
    if (IsOpenInAnyDocument(path)) {
        if (!IsOwnFile(path)) {
            ShowProgramMessage(kTextOpenElsewhere, qx::platform::MB_ICONINFORMATION);
            return;
        }
        write = false;
    }
    if (write) {
        QString error;
        int err = targetProblem(path);
        bool ok = false;
        // A copy over a file someone else owns asks first, as a save does.
        if (err == 0 && !askOwnerChange(path))
            return;
        qx::platform::FileWriteOptions options;
        options.keepOwnerInPlace = std::exchange(m_keepOwnerInPlace, false);
        m_ownerAsked = false;
        if (err != 0) {
            // Nothing is written to a target that cannot take the file.
        } else if (!GetDisplayPath(1, 1).isEmpty() || m_memoryBlock.isEmpty()) {
            // An encrypted document is copied as its file is, unless it has edits the file
            // lacks: those are written through the writer, which keeps the encryption.
            if (facade->HasSecurityHandler() && !facade->IsModified()) {
                ok = copyOver(GetDisplayPath(1, 1), path, &err, nullptr, options.keepOwnerInPlace);
            } else if (Document* doc = GetDocument()) {
                RunSaveProcessor(1);
                qx::pdfcore::SaveOptions saveOptions;
                saveOptions.objectStreams = true;
                try {
                    ok = qx::platform::replaceFileAtomically(
                        path, qx::pdfcore::saveToMemory(*doc, saveOptions), options, &error);
                    if (!ok)
                        err = errno;
                } catch (const PdfError& e) {
                    error = e.message();
                }
            }
        } else {
            ok = qx::platform::replaceFileAtomically(path, m_memoryBlock, options, &error);
            if (!ok)
                err = errno;
        }
        if (!ok) {
            if (err != 0 || !error.isEmpty())
                showText(
                    GetApp(), cannotWriteText(path, err, error), qx::platform::MB_ICONINFORMATION);
            else
                ShowProgramMessage(kTextFailedToSave, qx::platform::MB_ICONINFORMATION);
            return;
        }
    }
    if (keepBinding || (m_embedded && documentShell().IsEmbeddedServer()))
        return;
    if (m_fileLock || m_contentHandler) {
        if (m_fileLock)
            m_fileLock->Close();
        if (m_noLock) {
            // The private copy is not the user's file: it goes once the document leaves it.
            qx::platform::removePath(m_path);
            m_noLock = 0;
            m_userPath.clear();
        }
        m_path = path;
        SetPathName(path, true);
        if (!m_contentHandler)
            reopenFileLock(path);
        RefreshTitleAfterSave();
    } else {
        postReopen(documentShell().ActiveViewWindow(), path, 0);
    }
    if (events)
        events->FireDocumentSaved(facade);
}

BOOL CPE_Document::SaveReadOnlyFileAs(BOOL rebind)
{
    if (!m_mfcPathName.isEmpty() &&
        ShowProgramMessage(kTextCouldNotSave,
            qx::platform::MB_OKCANCEL | qx::platform::MB_ICONINFORMATION) == qx::platform::IDCANCEL)
        return 0;
    const QString path = AskPdfSavePath();
    if (path.isEmpty())
        return 0;
    SaveToPath(path, rebind, nullptr, 0, 1, 1);
    return 1;
}

BOOL CPE_Document::SaveToTempFile(QString& path, QString& displayName, BOOL* temporary, BOOL* saved)
{
    CPE_DocumentImpl* facade = GetFacade();
    if (!facade)
        return 0;
    if (facade->GetFocusAnnot())
        facade->KillFocusAnnot();
    if (!facade->IsModified() && (!path.isEmpty() || !facade->IsOleItemOpened()))
        return 0;
    // A new file only we can read, made exclusively so that nothing else takes its name.
    QByteArray name = QDir(QDir::tempPath()).filePath(QStringLiteral("rlxXXXXXX")).toLocal8Bit();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return 1;
    ::close(fd);
    const QString copy = QString::fromLocal8Bit(name);
    // The copy is no save of the document: it stays changed.
    const BOOL written = SaveToPath(copy, 0, nullptr, 0, 1, 1);
    if (!facade->IsModified())
        facade->SetModified();
    if (!written) {
        qx::platform::removePath(copy);
        return 1;
    }
    // The writer replaces the file as a whole: it stays private all the same.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    path = copy;
    if (QFileInfo(displayName).completeBaseName().isEmpty()) {
        QString product;
        if (IPDE_App* app = GetApp()) {
            QByteArray bytes;
            product = QString::fromUtf8(app->GetProductName(bytes));
        }
        displayName =
            product + QLatin1Char(' ') + ProgramText(kTextMailedDocument) + QStringLiteral(".pdf");
    }
    if (temporary)
        *temporary = 1;
    if (saved)
        *saved = 1;
    return 1;
}

BOOL CPE_Document::OnFileSendMail(const QString& path)
{
    (void)path;
    ShowProgramMessage(kTextAttachManually, qx::platform::MB_OK);
    documentShell().StartMailProgram();
    return 1;
}
