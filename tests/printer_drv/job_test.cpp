// The driver's job record: the output name, the header, the cross-reference table and trailer,
// PDF/A-1b's identifier and metadata, link rectangles, the rectangle lists, and the jobs that
// fail without leaving a file.
#include "drv_fixture.h"

#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "platform/paths.h"
#include "printer_drv/fxc_job_log.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;
using qx::platform::SettingsStore;

class Jobs : public DrvFixture {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        DrvFixture::SetUp();
        qputenv("HOME", Folder().toUtf8());
    }
    void TearDown() override
    {
        DrvFixture::TearDown();
        qputenv("HOME", m_oldHome);
    }
    // Prints `pages` pages on a device of that paper; the job's result.
    BOOL print(int pages, int width = 2100, int length = 2970, bool landscape = false)
    {
        CFXC_PDevice* device = makeDevice(devMode(width, length, 300, landscape));
        if (!device)
            return 0;
        SURFOBJ* surface = surfaceOf(device);
        if (!DrvStartDoc(surface, u"doc", 1))
            return 0;
        for (int i = 0; i < pages; ++i)
            if (!DrvStartPage(surface) || !DrvSendPage(surface))
                return 0;
        last = device->job.get();
        return DrvEndDoc(surface, 0);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool qpdfCheck(const QString& path)
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        return qpdf.waitForFinished(20000) && qpdf.exitCode() == 0;
    }
    CFXC_Converter* last = nullptr;
    QByteArray m_oldHome;
};

// Every entry of the file's cross-reference table is 20 bytes and a written object's entry
// points at that object.
void expectXrefPointsAtObjects(const QByteArray& pdf)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    const qsizetype xref = pdf.lastIndexOf("xref\n0 ", startxref - 1);
    ASSERT_GT(xref, 0);
    const qsizetype first = pdf.indexOf('\n', xref + 7) + 1;
    const int count = pdf.mid(xref + 7, first - xref - 8).toInt();
    ASSERT_GT(count, 1);
    EXPECT_EQ(pdf.indexOf("trailer", first), first + qsizetype(count) * 20);
    for (int i = 1; i < count; ++i) {
        const QByteArray entry = pdf.mid(first + qsizetype(i) * 20, 20);
        SCOPED_TRACE(entry.toStdString());
        ASSERT_TRUE(entry.endsWith("\r\n"));
        const qsizetype offset = entry.left(10).toLongLong();
        if (entry.mid(17, 1) == "f") {
            EXPECT_EQ(offset, 0);
            continue;
        }
        EXPECT_EQ(entry.mid(10, 8), QByteArray(" 00000 n"));
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj")) << "object " << i;
    }
}

TEST_F(Jobs, HeaderXrefAndTrailer)
{
    const struct {
        std::uint32_t version;
        std::uint32_t pdfa;
        int header;
        const char* start;
    } cases[] = {{15, 0, 18, "%PDF-1.5\n"}, {14, 1, 24, "%PDF-1.4\n%\x81\x82\x83\x84\n"},
        {17, 0, 18, "%PDF-1.7\n"}};
    int n = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteUserDwordSetting(u"PDFVersion", c.version));
        ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", c.pdfa));
        ASSERT_EQ(print(0), 1);
        const QString path = out + QStringLiteral("/Untitled%1.pdf").arg(++n);
        const QByteArray pdf = read(path);
        ASSERT_FALSE(pdf.isEmpty()) << path.toStdString();
        EXPECT_TRUE(pdf.startsWith(c.start));
        EXPECT_EQ(pdf.mid(c.header - 9, 9), QByteArray("\x8E\x9D\xA3\xB4\xC5\xD6\xE7\xF8\n"));
        EXPECT_EQ(pdf.mid(c.header, 8), QByteArray("2 0 obj\n"));
        EXPECT_TRUE(pdf.contains("xref\n0 "));
        EXPECT_TRUE(pdf.contains("\n0000000000 65536 f\r\n"));
        EXPECT_TRUE(pdf.endsWith("%%EOF"));
        EXPECT_EQ(pdf.contains("/ID ["), c.pdfa != 0);
        EXPECT_EQ(pdf.contains("/Metadata"), c.pdfa != 0);
        EXPECT_EQ(pdf.contains("pdfaid:conformance>B<"), c.pdfa != 0);
        EXPECT_TRUE(pdf.contains("/Producer (QuorixPDF Creator Version 3.1.4.0824)"));
        // A job without pages has one empty page.
        EXPECT_TRUE(pdf.contains("/Count 1"));
        const qsizetype startxref = pdf.lastIndexOf("startxref\n");
        const qsizetype xref = pdf.lastIndexOf("xref\n0 ", startxref - 1);
        EXPECT_EQ(pdf.mid(startxref + 10).split('\n').value(0).toLongLong(), xref);
        expectXrefPointsAtObjects(pdf);
        EXPECT_TRUE(qpdfCheck(path));
        // The other renderers draw the (empty) page as we do.
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(Jobs, PageSizesAndObjectOffsets)
{
    ASSERT_EQ(print(2, 2100, 2970, true), 1);
    const QByteArray pdf = read(out + QStringLiteral("/Untitled1.pdf"));
    EXPECT_EQ(pdf.count("/MediaBox [0 0 841.68 595.2]"), 2);
    EXPECT_TRUE(pdf.contains("/Count 2"));
    expectXrefPointsAtObjects(pdf);
    EXPECT_TRUE(last->Offsets().empty());  // emptied at the end of the job
}

TEST_F(Jobs, UntitledNames)
{
    const struct {
        std::vector<int> existing;
        const char* chosen;
    } cases[] = {{{}, "Untitled1.pdf"}, {{1, 2}, "Untitled3.pdf"}, {{2}, "Untitled1.pdf"},
        {{1, 3}, "Untitled2.pdf"}};
    for (const auto& c : cases) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        for (const int i : c.existing)
            QFile(out + QStringLiteral("/Untitled%1.pdf").arg(i)).open(QIODevice::WriteOnly);
        EXPECT_EQ(CFXC_Converter::FreeUntitledName(out), out + u'/' + QLatin1String(c.chosen));
        ASSERT_EQ(print(1), 1);
        EXPECT_EQ(last->OutputPath(), out + u'/' + QLatin1String(c.chosen));
        EXPECT_GT(read(last->OutputPath()).size(), 100);
    }
}

TEST_F(Jobs, HandedOverNameAndDocumentsFolder)
{
    SettingsStore& store = SettingsStore::instance();
    const QString key = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
    const QString handed = qx::platform::privateResultName(QStringLiteral(".pdf"));
    ASSERT_FALSE(handed.isEmpty());
    ASSERT_EQ(store.createKey(qx::platform::HKEY_CURRENT_USER, key), qx::platform::Status::Ok);
    store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), handed);
    ASSERT_EQ(print(1), 1);
    EXPECT_TRUE(qpdfCheck(handed));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(handed).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    QString value;
    EXPECT_NE(
        store.getString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), &value),
        qx::platform::Status::Ok);
    ASSERT_EQ(store.getString(
                  qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileNameDest"), &value),
        qx::platform::Status::Ok);
    EXPECT_EQ(value, handed);

    // A name planted in the results folder before the job receives nothing: the job fails.
    const QString planted = qx::platform::privateResultName(QStringLiteral(".pdf"));
    {
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("planted");
    }
    store.createKey(qx::platform::HKEY_CURRENT_USER, key);
    store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), planted);
    EXPECT_EQ(print(1), 0);
    EXPECT_EQ(read(planted), QByteArray("planted"));
    // An absolute name outside the results folder is the caller's: written there, a file in
    // its place replaced, a link not followed; a relative name is not taken.
    const QString outside = Folder() + QStringLiteral("/chosen.pdf");
    const QString target = Folder() + QStringLiteral("/kept.txt");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QString linked = Folder() + QStringLiteral("/linked.pdf");
    ASSERT_TRUE(QFile::link(target, linked));
    const struct {
        const char* name;
        QString handed;
        QByteArray before;  // the file at the name before the job; none when empty
        int printed;
        QString written;  // empty: nothing
    } cases[] = {
        {"new file", outside, {}, 1, outside},
        {"file replaced", outside, "old bytes", 1, outside},
        {"link", linked, {}, 0, {}},
        {"relative", QStringLiteral("chosen.pdf"), {}, 1, out + QStringLiteral("/Untitled1.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.isEmpty()) {
            QFile file(c.handed);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        store.createKey(qx::platform::HKEY_CURRENT_USER, key);
        store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), c.handed);
        ASSERT_EQ(print(1), c.printed);
        if (!c.written.isEmpty()) {
            EXPECT_EQ(last->OutputPath(), c.written);
            EXPECT_TRUE(qpdfCheck(c.written));
            QFile::remove(c.written);
        }
        EXPECT_EQ(read(target), QByteArray("kept"));
    }

    // Without Folder: "QuorixPDF" in the documents folder.
    ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", u""));
    ASSERT_EQ(print(1), 1);
    EXPECT_EQ(last->OutputPath(), Folder() + QStringLiteral("/Documents/QuorixPDF/Untitled1.pdf"));
    EXPECT_TRUE(qpdfCheck(last->OutputPath()));
}

// A program hands over the path of an existing file: the job writes apart and the file keeps
// its bytes and mode while the job runs, when it is cancelled and when the job's process is
// killed; only the whole new file replaces it, with the old file's mode. A new file in the
// folder the printer chose (none was set) is its user's alone.
TEST_F(Jobs, AHandedFileStaysAsItWasUntilTheWholeJobReplacesIt)
{
    SettingsStore& store = SettingsStore::instance();
    const QString key = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
    const QString handed = Folder() + QStringLiteral("/caller.pdf");
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    };
    enum class End { Cancelled, Killed, Done };
    for (const End end : {End::Cancelled, End::Killed, End::Done}) {
        SCOPED_TRACE(int(end));
        {
            QFile file(handed);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("old bytes");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(handed).constData(), 0640), 0);
        store.createKey(qx::platform::HKEY_CURRENT_USER, key);
        store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), handed);
        if (end == End::Killed) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
                SURFOBJ* surface = device ? surfaceOf(device) : nullptr;
                if (surface && DrvStartDoc(surface, u"doc", 1) && DrvStartPage(surface))
                    DrvSendPage(surface);
                ::raise(SIGKILL);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            EXPECT_EQ(read(handed), QByteArray("old bytes"));
            EXPECT_EQ(modeOf(handed), 0640);
            continue;
        }
        CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
        ASSERT_NE(device, nullptr);
        SURFOBJ* surface = surfaceOf(device);
        ASSERT_TRUE(DrvStartDoc(surface, u"doc", 1));
        ASSERT_TRUE(DrvStartPage(surface) && DrvSendPage(surface));
        EXPECT_EQ(device->job->OutputPath(), handed);
        EXPECT_EQ(read(handed), QByteArray("old bytes")) << "untouched while the job runs";
        if (end == End::Cancelled) {
            DrvDisableSurface(device);
            DrvDisablePDEV(device);
            devices.pop_back();
            EXPECT_EQ(read(handed), QByteArray("old bytes"));
            EXPECT_EQ(modeOf(handed), 0640);
            continue;
        }
        ASSERT_EQ(DrvEndDoc(surface, 0), 1);
        EXPECT_TRUE(read(handed).startsWith("%PDF-"));
        EXPECT_TRUE(qpdfCheck(handed));
        EXPECT_EQ(modeOf(handed), 0640);
    }
    EXPECT_EQ(
        QDir(Folder()).entryList({QStringLiteral(".caller.pdf*")}, QDir::Files | QDir::Hidden),
        QStringList())
        << "no temporary left beside it";

    ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", u""));
    const mode_t old = ::umask(022);
    const BOOL printed = print(1);
    ::umask(old);
    ASSERT_EQ(printed, 1);
    EXPECT_EQ(modeOf(last->OutputPath()), 0600) << last->OutputPath().toStdString();
}

TEST_F(Jobs, FailedJobsLeaveNoFile)
{
    // A folder that cannot hold files (a file stands in its way).
    QFile(Folder() + QStringLiteral("/plain")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteUserMultiStringSetting(
        u"Folder", (Folder() + QStringLiteral("/plain/sub")).toStdU16String().c_str()));
    EXPECT_EQ(print(1), 0);
    // A handed-over name that is a link is not followed.
    ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()));
    const QString target = Folder() + QStringLiteral("/target");
    QFile(target).open(QIODevice::WriteOnly);
    const QString link = qx::platform::privateResultName(QStringLiteral(".pdf"));
    ASSERT_TRUE(QFile::link(target, link));
    SettingsStore& store = SettingsStore::instance();
    const QString key = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
    store.createKey(qx::platform::HKEY_CURRENT_USER, key);
    store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), link);
    EXPECT_EQ(print(1), 0);
    EXPECT_EQ(read(target).size(), 0);
    QString value;
    EXPECT_NE(store.getString(
                  qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileNameDest"), &value),
        qx::platform::Status::Ok);
    // Without the settings core the document does not start.
    DetachDriver();
    EXPECT_EQ(print(1), 0);
    AttachDriver();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

// A stop that comes while the job's file is finished (after the check its end begins with, before
// its cross-reference table): the job ends without a file and nothing is logged as printed.
TEST_F(Jobs, AStopWhileTheFileIsFinishedLeavesNoFile)
{
    QFile log(JobLogPath());
    log.remove();
    CFXC_PDevice* device = makeDevice(devMode(2100, 2970, 300, false));
    ASSERT_NE(device, nullptr);
    SURFOBJ* surface = surfaceOf(device);
    ASSERT_TRUE(DrvStartDoc(surface, u"doc", 1));
    ASSERT_TRUE(DrvStartPage(surface));
    ASSERT_TRUE(DrvSendPage(surface));
    int asked = 0;
    EXPECT_EQ(device->job->EndDocument([&] { return ++asked > 0; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    QFile file(log.fileName());
    if (file.open(QIODevice::ReadOnly))
        EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("printed to")));
    // Not stopped, the same job writes its file.
    ASSERT_EQ(print(1), 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

// A page that cannot be begun fails the job at once: DrvStartPage answers FALSE, the job log
// says why (once), the page and the end of the job write nothing more and no file stays.
TEST_F(Jobs, APageThatCannotBeBegunFailsTheJob)
{
    auto logLines = [] {
        QFile file(JobLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // A full disk: the file may not grow past what it holds, so the page's objects are lost.
    auto fullDisk = [](CFXC_PDevice& device) {
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = rlim_t(QFileInfo(device.job->WrittenPath()).size());
        ::setrlimit(RLIMIT_FSIZE, &small);
        SURFOBJ* surface = ddi::SurfaceObject(device.surface);
        const bool sent = DrvStartPage(surface) && DrvSendPage(surface);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(sent) << "a failed write is found at the next page";
    };
    const struct {
        const char* name;
        std::function<void(CFXC_PDevice&)> breakJob;
        const char* reason;
    } cases[] = {
        {"a page was lost on a full disk", fullDisk, "the output file cannot be written"},
        {"no page height",
            [](CFXC_PDevice& device) {
                device.pageHeight = 0;
                device.job->TakeSettings(device);
            },
            "the page size is not valid"},
        {"no page width",
            [](CFXC_PDevice& device) {
                device.pageWidth = -1;
                device.job->TakeSettings(device);
            },
            "the page size is not valid"},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
        ASSERT_NE(device, nullptr);
        SURFOBJ* surface = surfaceOf(device);
        ASSERT_TRUE(DrvStartDoc(surface, u"doc", 1));
        // The job writes apart; nothing is at the output until its end.
        const QString path = device->job->WrittenPath();
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(device->job->OutputPath()));
        c.breakJob(*device);
        const QStringList before = logLines();
        EXPECT_EQ(DrvStartPage(surface), 0);
        const QStringList after = logLines();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_TRUE(after.last().endsWith(
            QStringLiteral("\"doc\" not printed: ") + QLatin1String(c.reason)))
            << after.last().toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(DrvSendPage(surface), 0);
        EXPECT_EQ(DrvEndDoc(surface, 0), 0);
        EXPECT_EQ(logLines(), after) << "the failure is logged once";
        EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// A stamp of the test's: enabled while `on`, it sets the document's subject; it notes what the
// output path holds while the post-processing runs (the size, -1 without a file).
class SubjectStamp : public IFXC_PluginModule {
public:
    void Release() override {}       // owned by the test
    void LoadDefaults() override {}  // no settings of its own
    void SaveDefaults() override {}  // no settings of its own
    BOOL IsEnabled() override { return on ? 1 : 0; }
    BOOL ProcessDocument(void* document, int, BOOL) override
    {
        const QFileInfo output(watched);
        sizeSeen = output.exists() ? output.size() : -1;
        if (on)
            qx::pdfcore::setInfoText(*static_cast<qx::pdfcore::Document*>(document), "Subject",
                QStringLiteral("stamped"));
        return 1;
    }
    BOOL CreatePages(void*) override { return 0; }
    bool on = false;
    QString watched;
    qint64 sizeSeen = -2;
};

// A job whose file is rewritten at its end (protected, or only stamped) never shows its plain
// document at the output: while it runs the output path holds an empty file of mode 0600 and the
// document is written in the user's private folder (0600, in a 0700 folder); at the end the
// output is the rewritten file with the mode an unprotected job's file has, and nothing plain
// stays. A cancelled job leaves neither file.
TEST_F(Jobs, ARewrittenJobKeepsItsPlainDocumentPrivate)
{
    auto modeOf = [](const QString& path) -> int {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                      : -1;
    };
    auto qpdf = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("qpdf"), arguments);
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    ASSERT_EQ(print(1), 1);
    const int plainMode = modeOf(last->OutputPath());
    ASSERT_GT(plainMode, 0);
    EXPECT_TRUE(last->WrittenPath().isEmpty());
    QFile::remove(last->OutputPath());

    // Outlives the driver's settings core, which releases it at the end.
    static SubjectStamp stamp;
    GetCoreModule()->RegisterPlugin(&stamp);
    const struct {
        const char* name;
        const char16_t* password;  // null: only stamped
        bool cancelled;
    } cases[] = {{"protected", u"u1", false}, {"stamped", nullptr, false},
        {"protected, cancelled", u"u1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stamp.on = !c.password;
        CFXC_DataExchange settings;
        ASSERT_EQ(settings.CreateSettingsFile(), 1);
        if (c.password) {
            settings.WriteInt(u"Security", u"EncryptType", 1);
            settings.WriteString(u"Security", u"UserPassword", c.password);
        }
        FXC_DEVMODE dm = devMode(2100, 2970);
        std::copy_n(settings.GetFilePath(), 259, dm.filePath);
        CFXC_PDevice* device = makeDevice(dm);
        ASSERT_NE(device, nullptr);
        SURFOBJ* surface = surfaceOf(device);
        ASSERT_TRUE(DrvStartDoc(surface, u"doc", 1));
        ASSERT_TRUE(DrvStartPage(surface) && DrvSendPage(surface));
        const QString output = device->job->OutputPath();
        const QString written = device->job->WrittenPath();
        ASSERT_FALSE(written.isEmpty());
        EXPECT_TRUE(qx::platform::isInPrivateResultsFolder(written)) << written.toStdString();
        EXPECT_EQ(modeOf(written), 0600);
        EXPECT_GT(read(written).size(), 100);
        EXPECT_EQ(modeOf(output), -1) << "nothing at the output during the job";
        if (c.cancelled) {
            DrvDisableSurface(device);
            DrvDisablePDEV(device);
            devices.pop_back();
            EXPECT_FALSE(QFile::exists(output));
        } else {
            stamp.watched = output;
            ASSERT_EQ(DrvEndDoc(surface, 0), 1);
            EXPECT_EQ(stamp.sizeSeen, -1) << "nothing at the output before the result";
            EXPECT_EQ(modeOf(output), plainMode);
            const QString encryption = qpdf(
                {QStringLiteral("--show-encryption"), QStringLiteral("--password=u1"), output});
            if (c.password) {
                EXPECT_TRUE(encryption.contains(QStringLiteral("R = 3")))
                    << encryption.toStdString();
                EXPECT_TRUE(qpdf({QStringLiteral("--check"), output}).isEmpty())
                    << "no document without the password";
            } else {
                EXPECT_TRUE(encryption.contains(QStringLiteral("not encrypted")))
                    << encryption.toStdString();
                EXPECT_TRUE(qpdfCheck(output));
                qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(output);
                ASSERT_TRUE(opened.ok());
                EXPECT_EQ(
                    qx::pdfcore::infoText(opened.document, "Subject"), QStringLiteral("stamped"));
            }
            QFile::remove(output);
        }
        EXPECT_FALSE(QFile::exists(written));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).path())) << "the job's folder goes";
        char16_t left[260] = {};
        settings.ReadString(u"Security", u"UserPassword", left, u"", 260);
        EXPECT_EQ(left[0], u'\0') << "the password is erased";
        settings.DeleteSettingsFile();
        EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A protected job finds a private folder of its own wherever its user may make one: the runtime
// folder when it is the user's, else the temporary folder, else (no login session, and a print
// server's temporary folder the user may not make anything in) the user's cache folder; the folder
// goes at the end of the job. The job log's time is written with leading zeros.
TEST_F(Jobs, AProtectedJobMakesItsPrivateFolderWhereItsUserMay)
{
    const QString runtime = Folder() + QStringLiteral("/runtime");
    const QString temp = Folder() + QStringLiteral("/tmp");
    const QString cache = Folder() + QStringLiteral("/cache");
    // A folder nobody but the server may make anything in: a file there stands for it (the
    // tests may run as root, whom modes do not stop).
    const QString serverTemp = Folder() + QStringLiteral("/server-tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_TRUE(QFile(serverTemp).open(QIODevice::WriteOnly));
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    const QString shared = Folder() + QStringLiteral("/shared");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    const struct {
        const char* name;
        QString runtime, temp, cache;
        QString expected;  // the folder the job's folder is made in
    } cases[] = {
        {"the runtime folder", runtime, temp, cache, runtime},
        {"no runtime folder", QString(), temp, cache, temp},
        {"a runtime folder others may enter", shared, temp, cache, temp},
        {"no runtime folder, the server's temporary folder", QString(), serverTemp, cache, cache},
        {"no runtime folder and no cache folder named", QString(), serverTemp, QString(),
            Folder() + QStringLiteral("/.cache")},
    };
    const char* const names[] = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "TZ"};
    std::vector<std::optional<QByteArray>> old;
    for (const char* name : names)
        old.push_back(
            qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    auto set = [](const char* name, const QString& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    };
    // A local time before ten in the morning, so that the hour has a leading zero.
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    const int west = utc.tm_hour - 5;
    qputenv("TZ", QByteArray("QXT") + (west >= 0 ? "+" : "-") + QByteArray::number(std::abs(west)));
    ::tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("XDG_RUNTIME_DIR", c.runtime);
        set("TMPDIR", c.temp);
        set("XDG_CACHE_HOME", c.cache);
        CFXC_DataExchange settings;
        ASSERT_EQ(settings.CreateSettingsFile(), 1);
        settings.WriteInt(u"Security", u"EncryptType", 1);
        settings.WriteString(u"Security", u"UserPassword", u"u1");
        FXC_DEVMODE dm = devMode(2100, 2970);
        std::copy_n(settings.GetFilePath(), 259, dm.filePath);
        CFXC_PDevice* device = makeDevice(dm);
        ASSERT_NE(device, nullptr);
        SURFOBJ* surface = surfaceOf(device);
        ASSERT_TRUE(DrvStartDoc(surface, u"doc", 1));
        ASSERT_TRUE(DrvStartPage(surface) && DrvSendPage(surface));
        const QString written = device->job->WrittenPath();
        ASSERT_FALSE(written.isEmpty());
        const QString folder = QFileInfo(written).path();
        EXPECT_EQ(QFileInfo(folder).path().toStdString(), c.expected.toStdString());
        EXPECT_TRUE(qx::platform::isInPrivateResultsFolder(written)) << written.toStdString();
        ASSERT_EQ(DrvEndDoc(surface, 0), 1);
        const QString output = device->job->OutputPath();
        EXPECT_EQ(qx::pdfcore::Document::open(output).status, qx::pdfcore::Status::NeedsPassword);
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the job's folder goes with the job";
        QFile::remove(output);
        settings.DeleteSettingsFile();

        QFile log(JobLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2} 0\\d:\\d{2}:\\d{2} {7}\"doc\" printed to "));
        EXPECT_TRUE(stamp.match(lines.last()).hasMatch()) << lines.last().toStdString();
    }
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (old[i])
            qputenv(names[i], *old[i]);
        else
            qunsetenv(names[i]);
    ::tzset();
}

TEST_F(Jobs, LinkRectangleFromTheTop)
{
    ASSERT_EQ(print(0, 2159, 2794 + 1), 1);  // 792 points high
    EXPECT_EQ(last->PageHeightPoints(), 792);
    EXPECT_EQ(last->LinkRect(10, 100, 50, 120), "[10 672 50 692]");
}

TEST(RectLists, MergeTable)
{
    const struct {
        std::vector<FXC_Rect> in;
        std::vector<FXC_Rect> out;
    } cases[] = {
        {{}, {}},
        {{{0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 10, 10}, {5, 5, 15, 15}}},
        {{{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {{{0, 0, 4, 4}, {8, 0, 12, 4}, {0, 0, 4, 4}}, {{0, 0, 4, 4}, {8, 0, 12, 4}}},
    };
    for (const auto& c : cases) {
        CFXC_RectList list;
        for (const FXC_Rect& r : c.in)
            list.AppendRect(r);
        list.MergeRects();
        EXPECT_EQ(list.Rects(), c.out) << c.in.size();
    }
    CFXC_RectList many;
    for (int i = 0; i < 501; ++i)
        many.AppendRect({i * 2, i, i * 2 + 1, i + 1});
    EXPECT_GE(many.Capacity(), 512u);
    many.MergeRects();
    ASSERT_EQ(many.Count(), 1u);
    EXPECT_EQ(many.Rects()[0], (FXC_Rect {0, 0, 1001, 501}));
    CFXC_RectList grown;
    for (int i = 0; i < 257; ++i)
        grown.AppendRect({0, 0, 1, 1});
    EXPECT_EQ(grown.Capacity(), 512u);
    grown.ClearRects();
    EXPECT_EQ(grown.Count(), 0u);
    EXPECT_EQ(grown.Capacity(), 512u);
}

}  // namespace
}  // namespace qx::fxc::test
