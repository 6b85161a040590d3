/*
 * Turns a source file into a PDF by a route chosen from its extension. Images are built into a PDF
 * directly, plain text goes to a virtual printer's CUPS queue, and office documents pass through
 * soffice first and then to that queue if it is installed. SetFileInfo must run before Create,
 * because it puts the output path into the settings store for the printer side; the path of the
 * written file is read back from the store after the job. Create reports success only once the
 * file on disk begins and ends like a PDF.
 */
#include "creator/creator.h"

#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/files/native_names.h"
#include "platform/printers.h"
#include "platform/settings_store.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>

namespace qx::creator {

namespace {

struct RouteRow {
    const char* extension;
    Route route;
};

// The extension table; "tif" and "tiff" join the images, as the program's Create PDF dialog
// offers them, and the OpenDocument files go to the office converter of their kind.
constexpr RouteRow kRoutes[] = {
    {"doc", Route::Word},
    {"docx", Route::Word},
    {"odt", Route::Word},
    {"rtf", Route::Rtf},
    {"xls", Route::Excel},
    {"xlsx", Route::Excel},
    {"ods", Route::Excel},
    {"ppt", Route::PowerPoint},
    {"pptx", Route::PowerPoint},
    {"odp", Route::PowerPoint},
    {"txt", Route::Text},
    {"gif", Route::Image},
    {"png", Route::Image},
    {"jpg", Route::Image},
    {"jpeg", Route::Image},
    {"bmp", Route::Image},
    {"ciff", Route::Image},
    {"tif", Route::Image},
    {"tiff", Route::Image},
};

using qx::platform::SettingsStore;

QString handOverValue(const char16_t* name)
{
    QString value;
    SettingsStore::instance().getString(qx::platform::HKEY_CURRENT_USER,
        QString::fromUtf16(kCreatorKey), QString::fromUtf16(name), &value);
    return value;
}

void removeHandOverValue(const char16_t* name)
{
    SettingsStore::instance().deleteValue(
        qx::platform::HKEY_CURRENT_USER, QString::fromUtf16(kCreatorKey), QString::fromUtf16(name));
}

// A regular file that begins as a PDF and ends with its end-of-file marker.
bool isWholePdf(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() < 16 ||
        !file.read(5).startsWith("%PDF-"))
        return false;
    // The marker is sought in the last 1024 bytes, as other bytes may follow it; a file of 5000
    // bytes is read from 3976 on. A file cut off while being written lacks it.
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    return file.seek(file.size() - tail) && file.read(tail).contains("%%EOF");
}

// Whether both paths name one existing file (links and hard links resolved).
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb {};
    // Device and inode numbers together identify a file. If either path does not exist the answer
    // is false, so an output still to be created counts as different.
    return ::stat(qx::platform::nativePath(a).constData(), &sa) == 0 &&
        ::stat(qx::platform::nativePath(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
        sa.st_ino == sb.st_ino;
}

// After a print job said done: the driver wrote a whole PDF at the output it took.
int writtenResult(const CorbelleCreator& creator, int printed)
{
    if (printed != kCreateDone)
        return printed;
    const QString written = handOverValue(kCreatorFileNameDest);
    // An empty path means that no written file was reported. With no output asked for, any
    // reported path is accepted.
    if (written.isEmpty() || (!creator.output.isEmpty() && written != creator.output))
        return kCreateFailed;
    return isWholePdf(written) ? kCreateDone : kCreateFailed;
}

bool queueInstalled(const CorbelleCreator& creator)
{
    return !qx::platform::queueOfPrinter(creator.printer).isEmpty();
}

int printRoute(const CorbelleCreator& creator, const QString& file)
{
    if (!queueInstalled(creator))
        return kCreateNoPrinter;
    // A path from an earlier job is no answer for this one.
    removeHandOverValue(kCreatorFileNameDest);
    // The job title comes from the original source, so an office document prints under its own
    // name and not under that of the intermediate PDF.
    return writtenResult(
        creator, PrintToQueue(creator.printer, file, QFileInfo(creator.source).fileName()));
}

// Whether the bytes are a four-component JPEG with Adobe's marker: its CMYK values are stored
// inverted, which a PDF image says with an inverted /Decode.
bool isInvertedCmykJpeg(const QByteArray& bytes)
{
    // Reads past the end give 0, so a truncated file ends the walk instead of reading outside the
    // array.
    const auto byte = [&](qsizetype at) { return at < bytes.size() ? std::uint8_t(bytes[at]) : 0; };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    bool adobe = false;
    // Walks the segments after the two start bytes. Each has FF, a marker and a two-byte length
    // that counts itself, so a segment at 2 with length 16 is followed by one at 20.
    for (qsizetype at = 2; at + 4 <= bytes.size() && byte(at) == 0xFF;) {
        const int marker = byte(at + 1);
        const qsizetype length = qsizetype(byte(at + 2)) << 8 | byte(at + 3);
        // The length covers its own two bytes and the five letters of "Adobe", hence at least 7.
        if (marker == 0xEE && length >= 7 && bytes.mid(at + 4, 5) == "Adobe")
            adobe = true;
        // C0 to CF are frame headers, apart from C4, C8 and CC, which have other uses.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // The component count lies after marker (2), length (2), precision (1), height (2) and
        // width (2), at offset 9. The first frame decides, so Adobe's marker must have come before
        // it.
        if (frame)
            return adobe && byte(at + 9) == 4;
        // Scan data begins at DA, so no header follows to be read; a length below 2 cannot be
        // valid.
        if (marker == 0xDA || length < 2)
            return false;
        at += 2 + length;
    }
    return false;
}

int officeRoute(const CorbelleCreator& creator, int notStarted)
{
    // The folder with the converted PDF is deleted on return, so printing must be over by then;
    // printRoute waits for its job.
    QTemporaryDir work;
    if (!work.isValid())
        return kCreateFailed;
    bool started = false;
    const bool queue = queueInstalled(creator);
    const QString pdf = ConvertWithOffice(creator.source, work.path(), started);
    // `started` separates an office program that cannot run, which has a code for each document
    // kind, from one that ran and produced nothing.
    if (!started)
        return notStarted;
    if (pdf.isEmpty())
        return kCreateFailed;
    if (queue)
        return printRoute(creator, pdf);
    // Without the queue the office program's PDF is the result, written at the output the
    // driver would have taken.
    if (creator.output.isEmpty() || !isWholePdf(pdf))
        return kCreateNoPrinter;
    try {
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(pdf);
        if (!opened.ok())
            return kCreateNoPrinter;
        qx::pdfcore::saveToFile(opened.document, creator.output);
    } catch (const qx::pdfcore::PdfError&) {
        // A failed save may leave part of a file behind, so the output is removed.
        QFile::remove(creator.output);
        return kCreateFailed;
    }
    return isWholePdf(creator.output) ? kCreateDoneWithoutPrinter : kCreateFailed;
}

int convert(const CorbelleCreator& creator)
{
    if (creator.source.isEmpty())
        return kCreateBadExtension;
    // The last dot counts: "report.v2.DOCX" gives "DOCX", which RouteOf matches without regard to
    // case.
    const qsizetype dot = creator.source.lastIndexOf(u'.');
    if (dot < 0)
        return kCreateNoExtension;
    switch (RouteOf(creator.source.mid(dot + 1))) {
    case Route::None:
        return kCreateBadExtension;
    case Route::Text:
        // Text goes to the queue as it is, with no conversion step that would notice an unreadable
        // file.
        if (!QFileInfo(creator.source).isReadable())
            return kCreateFailed;
        return printRoute(creator, creator.source);
    case Route::Rtf:
    case Route::Word:
        return officeRoute(creator, kCreateNoWord);
    case Route::Excel:
        return officeRoute(creator, kCreateNoExcel);
    case Route::PowerPoint:
        return officeRoute(creator, kCreateNoPowerPoint);
    case Route::Image:
        return CreateFromImage(creator.source, creator.output);
    }
    return kCreateBadExtension;
}

}  // namespace

Route RouteOf(const QString& extension)
{
    for (const RouteRow& row : kRoutes)
        if (extension.compare(QLatin1String(row.extension), Qt::CaseInsensitive) == 0)
            return row.route;
    return Route::None;
}

void SetFileInfo(CorbelleCreator& creator, const QString& source, const QString& output,
    std::uint8_t flag1, std::uint8_t flag2, std::uint8_t flag3)
{
    creator.source = source;
    creator.output = output;
    creator.flags[0] = flag1;
    creator.flags[1] = flag2;
    creator.flags[2] = flag3;
    SettingsStore& store = SettingsStore::instance();
    const QString key = QString::fromUtf16(kCreatorKey);
    store.createKey(qx::platform::HKEY_CURRENT_USER, key);
    // There is one value for the output path, so each call replaces the path of the one before.
    store.setString(
        qx::platform::HKEY_CURRENT_USER, key, QString::fromUtf16(kCreatorFileName), output);
}

// Runs the conversion and then tidies the settings store. The path is removed only if it still
// equals this creator's output, so a different one stored in the meantime stays. The removal has
// to follow the conversion, since the job needs the path while it runs.
int Create(const CorbelleCreator& creator)
{
    // The output never replaces the file it is made from.
    const int result = !creator.output.isEmpty() && sameFile(creator.source, creator.output)
        ? kCreateFailed
        : convert(creator);
    // No job took the output path: none may take it later.
    if (!creator.output.isEmpty() && handOverValue(kCreatorFileName) == creator.output)
        removeHandOverValue(kCreatorFileName);
    return result;
}

// Builds the PDF without printer or office program. The inverted /Decode holds one pair of 1 and 0
// for each of the four CMYK components, which turns a stored 0 into full ink.
int CreateFromImage(const QString& source, const QString& output)
{
    namespace pdf = qx::pdfcore;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return kCreateFailed;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
        return kCreateFailed;
    try {
        pdf::Document doc = pdf::Document::createBlank();
        pdf::infoDictionary(doc, true);
        pdf::InitNewDocumentInfo(doc);
        // Every image of the file a page, at its resolution and the right way up.
        for (pdf::ImageFile& image : pdf::insertImageFilePages(doc, bytes)) {
            // Its colours as the JPEG means them: a CMYK one stays DeviceCMYK, inverted where
            // Adobe's marker says its values are.
            if (isInvertedCmykJpeg(bytes) && image.xobject.get("ColorSpace").isName("DeviceCMYK") &&
                image.xobject.get("Decode").isNull())
                image.xobject.set("Decode", pdf::Object::realArray(doc, {1, 0, 1, 0, 1, 0, 1, 0}));
        }
        // Errors from building and from saving both end in the handler below; a save that returns
        // is still checked on disk.
        pdf::saveToFile(doc, output);
    } catch (const pdf::PdfError&) {
        return kCreateFailed;
    }
    return isWholePdf(output) ? kCreateDone : kCreateFailed;
}

// Submits the file and polls the job every 100 ms until it is printed, has failed or the time is
// up. The caller's thread is blocked meanwhile.
int PrintToQueue(const QString& printer, const QString& file, const QString& title, int timeoutMs)
{
    const QString queue = qx::platform::queueOfPrinter(printer);
    if (queue.isEmpty())
        return kCreateFailed;
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(),
        qx::platform::nativePath(file).constData(), title.toUtf8().constData(), 0, nullptr);
    // CUPS numbers its jobs from 1 and answers 0 when it could not take the file.
    if (job <= 0)
        return kCreateFailed;
    const QDeadlineTimer deadline(timeoutMs);
    using namespace qx::platform;
    while (!deadline.hasExpired()) {
        const int status = jobStatusOf(queue, job);
        if (status == JOB_STATUS_PRINTED)
            return kCreateDone;
        // A job that is unknown or already deleted leaves nothing to cancel, so this returns
        // without reaching the cancel call.
        if (status < 0 || (status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)))
            return kCreateFailed;
        // A job in error or stopped goes no further: it fails now and leaves the queue.
        if (status & (JOB_STATUS_ERROR | JOB_STATUS_PAUSED))
            break;
        QThread::msleep(100);
    }
    // Reached after an error, a stop or a timeout. The job is cancelled so that it does not print
    // after the caller was told it failed.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), job, 0);
    return kCreateFailed;
}

QString OfficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Runs soffice without a window and returns the path of the PDF it wrote below `folder`, or an
// empty string. `started` becomes true as soon as the process runs, even if the conversion fails
// later.
QString ConvertWithOffice(
    const QString& source, const QString& folder, bool& started, int timeoutMs)
{
    started = false;
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return {};
    // A user profile of its own lets this run work beside an office session the user has open,
    // which would otherwise hold the shared profile.
    const QString profile = folder + QStringLiteral("/profile");
    const QString out = folder + QStringLiteral("/out");
    QDir().mkpath(out);
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(program,
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
            QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
            QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out,
            source});
    if (!office.waitForStarted(30000))
        return {};
    started = true;
    if (!office.waitForFinished(timeoutMs)) {
        // After the kill the process gets up to 5 seconds to end, so that it is reaped before its
        // QProcess object goes away.
        office.kill();
        office.waitForFinished(5000);
        return {};
    }
    // soffice names the result after the source with the last extension replaced: "a.b.docx"
    // becomes "a.b.pdf".
    const QString pdf = out + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".pdf");
    // The file itself is checked besides the exit, since soffice can end normally without having
    // written anything.
    if (office.exitStatus() != QProcess::NormalExit || !QFileInfo(pdf).isFile() ||
        QFileInfo(pdf).size() == 0)
        return {};
    return pdf;
}

}  // namespace qx::creator
