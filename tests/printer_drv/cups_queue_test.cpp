// The virtual printer as printing programs use it: a private CUPS server with the queue the
// install script makes, on the built backend and driver; `lp` of Ghostscript PostScript (A4 and
// A4 landscape) and of a PDF writes Untitled1.pdf, Untitled2.pdf... with the pages' sizes; page
// ranges, n-up, paper, orientation and copies asked of a job are applied by the system's
// pdftopdf; a damaged job is cancelled with "ERROR:" and no file while the queue goes on, and the
// user's agent shows why, while a cancelled or empty job says so; pictures print in colour, in
// grey when asked, and a black and white one stays 1 bit a pixel;
// printed fonts are described by their files; a user may not print under another user's name.
#include "cups_server.h"
#include "interop.h"
#include "pdf_objects.h"
#include "qt_gradient_page.h"
#include "shapes_job.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "fxc_printcore/fxc_printer.h"
#include "pdfcore/document.h"
#include "pdfcore/font_summary.h"
#include "pdfcore/object.h"
#include "platform/settings_store.h"
#include "printer_drv/agent/fxc_status_agent.h"
#include "printer_drv/fxc_job_log.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <map>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace qx::fxc::test {
namespace {

// What the system's imagetopdf makes of `picture` for `ppd` and the values of the `lp -o`
// pairs in `options` (name, value, name, value ...), written to `out`.
bool systemImagetopdf(const QString& ppd, int job, const QStringList& options,
    const QString& picture, const QString& out)
{
    QStringList values;
    for (int i = 1; i < options.size(); i += 2)
        values << options[i];
    QProcess imagetopdf;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PPD"), ppd);
    imagetopdf.setProcessEnvironment(environment);
    imagetopdf.setStandardOutputFile(out);
    imagetopdf.start(QStringLiteral("/usr/lib/cups/filter/imagetopdf"),
        {QString::number(job), QStringLiteral("user"), QStringLiteral("title"), QStringLiteral("1"),
            values.join(u' '), picture});
    return imagetopdf.waitForFinished(60000) && imagetopdf.exitStatus() == QProcess::NormalExit &&
        imagetopdf.exitCode() == 0;
}

using qx::test::CupsServer;

const QString kQueue = QStringLiteral("QuorixPDF_Printer");

QString runTool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// The pages' sizes in points as pdfinfo gives them.
QList<QSizeF> pageSizes(const QString& pdf)
{
    QList<QSizeF> sizes;
    const QString text = runTool(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"),
            pdf});
    const QRegularExpression line(
        QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    auto it = line.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A job whose last page takes a minute or more to draw: 1000 page-wide fills blended (Multiply), each
// followed by a line (every fill is a transparent area of its own).
QByteArray endlessPagePdf()
{
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += "q /T gs 1 0 0 rg 0 0 595 842 re f Q 0 0 1 RG " + std::to_string(10 + i % 500) +
            " 10 m " + std::to_string(500 - i % 500) + " 830 l S\n";
    const std::string first = "0 0 1 rg 72 72 200 200 re f";
    return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /ExtGState << /T << "
        "/BM /Multiply >> >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
        "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "\nendstream"});
}

// The process's CPU time in clock ticks; -1 once it is gone.
long cpuTicks(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 13 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// What the backend says (its standard error) when run on a job directly as this test's user;
// `code` its exit code. With `pendingStop`, it starts with a SIGTERM waiting for it (blocked, as
// when the server's signal comes before the backend looks), which only its waits for the signal
// take.
QString runBackend(const QString& backend, const QStringList& fileArgument, const QByteArray& input,
    bool pendingStop, int* code)
{
    QProcess process;
    if (pendingStop)
        process.setChildProcessModifier([] {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            ::raise(SIGTERM);
        });
    process.start(backend,
        QStringList {QStringLiteral("7"), QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name),
            QStringLiteral("job.pdf"), QStringLiteral("1"), QString()} +
            fileArgument);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardError());
}

class PdfPrinterQueue : public ::testing::Test {
protected:
    static CupsServer& server() { return CupsServer::shared(); }
    void SetUp() override
    {
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        // The job's user (this test's) writes into the test's folder.
        m_oldSettings = qgetenv("QX_SETTINGS_DIR");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("QX_SETTINGS_DIR", server().settingsFolder().toUtf8());
        qputenv("XDG_DATA_HOME", server().dataFolder().toUtf8());
        qx::platform::SettingsStore::resetInstance();
        ASSERT_TRUE(CreateUserSettingsKey());
        ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()));
        int code = 0;
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(ppd.contains(QStringLiteral("*NickName: \"QuorixPDF Printer Driver\"")));
        const QString filter = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
                QStringLiteral("--filter")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(server().addPdfPrinterQueue(kQueue, QStringLiteral(QX_BACKEND),
            QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
            << server().error().toStdString();
    }
    void TearDown() override
    {
        server().removeQueue(kQueue);
        qputenv("QX_SETTINGS_DIR", m_oldSettings);
        qputenv("XDG_DATA_HOME", m_oldData);
        qx::platform::SettingsStore::resetInstance();
    }
    // Prints the file; the job's id (0 when lp refused it) and lp's answer.
    int print(const QString& file, const QStringList& options = {}, QString* answer = nullptr,
        const QString& asUser = {})
    {
        QString text;
        server().runClient(QStringLiteral("lp"),
            QStringList {QStringLiteral("-d"), kQueue} + options + QStringList {file}, &text,
            asUser);
        if (answer)
            *answer = text;
        return CupsServer::jobIdOf(text);
    }
    QString outFile(int n) const { return out + QStringLiteral("/Untitled%1.pdf").arg(n); }
    // Whether the server's log comes to hold a match within `timeoutMs`.
    static bool logSays(const QRegularExpression& line, int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!server().errorLog().contains(line)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    // The "qx-devmode" option of a printing program whose device mode names `settings`.
    static QString deviceModeOption(CFXC_DataExchange& settings, int dpi = 300)
    {
        FXC_DEVMODE dm {};
        dm.pub.dmSize = 220;
        dm.pub.dmDriverExtra = 520;
        dm.pub.dmFields = qx::platform::DM_PRINTQUALITY;
        dm.pub.dmPrintQuality = std::int16_t(dpi);
        std::copy_n(settings.GetFilePath(), 259, dm.filePath);
        return QStringLiteral("qx-devmode=") +
            QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(&dm), sizeof dm).toBase64());
    }

    QTemporaryDir m_dir;
    QString out;
    QByteArray m_oldSettings;
    QByteArray m_oldData;
};

TEST_F(PdfPrinterQueue, PostScriptAndPdfJobsKeepTheirPageSizes)
{
    const QString ps = m_dir.filePath(QStringLiteral("a4.ps"));
    writeFile(ps,
        "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n"
        "%%Page: 1 1\n<< /PageSize [595 842] >> setpagedevice\n"
        "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Portrait) show showpage\n"
        "%%Page: 2 2\n<< /PageSize [842 595] >> setpagedevice\n"
        "/Helvetica findfont 24 scalefont setfont 72 500 moveto (Landscape) show showpage\n"
        "%%EOF\n");
    const int psJob = print(ps);
    ASSERT_GT(psJob, 0);
    const QString psEnd = server().waitForJobEnd(psJob);
    ASSERT_FALSE(psEnd.isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1)))
        << psEnd.toStdString() << server().errorLog().toStdString();
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), outFile(1)}, &code);
    EXPECT_EQ(code, 0);
    const QList<QSizeF> psSizes = pageSizes(outFile(1));
    ASSERT_EQ(psSizes.size(), 2);
    EXPECT_NEAR(psSizes[0].width(), 595, 0.01);
    EXPECT_NEAR(psSizes[0].height(), 842, 0.01);
    EXPECT_NEAR(psSizes[1].width(), 842, 0.01);
    EXPECT_NEAR(psSizes[1].height(), 595, 0.01);

    // A PDF goes through unchanged: its Letter page stays Letter.
    const QString pdf = m_dir.filePath(QStringLiteral("letter.pdf"));
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dDEVICEWIDTHPOINTS=612"),
            QStringLiteral("-dDEVICEHEIGHTPOINTS=792"), QStringLiteral("-dFIXEDMEDIA"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"),
            QStringLiteral("showpage showpage showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const int pdfJob = print(pdf);
    ASSERT_GT(pdfJob, 0);
    ASSERT_FALSE(server().waitForJobEnd(pdfJob).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(2)));
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), outFile(2)}, &code);
    EXPECT_EQ(code, 0);
    const QList<QSizeF> pdfSizes = pageSizes(outFile(2));
    ASSERT_EQ(pdfSizes.size(), 3);
    for (const QSizeF& size : pdfSizes) {
        EXPECT_NEAR(size.width(), 612, 0.01);
        EXPECT_NEAR(size.height(), 792, 0.01);
    }
    // The job's user's log names both files.
    QFile log(qx::fxc::JobLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral(" printed to %1, 2 page(s)\r\n").arg(outFile(1))))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" printed to %1, 3 page(s)\r\n").arg(outFile(2))));
}

// What a job asks of the pages (ranges, n-up, paper, orientation, copies) is done by the system's
// pdftopdf before the backend, as on every other queue; each case is one job of a three-page
// Letter PDF.
TEST_F(PdfPrinterQueue, LayoutOptionsAreAppliedBeforeTheBackend)
{
    const QString pdf = m_dir.filePath(QStringLiteral("three.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dDEVICEWIDTHPOINTS=612"),
            QStringLiteral("-dDEVICEHEIGHTPOINTS=792"), QStringLiteral("-dFIXEDMEDIA"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"),
            QStringLiteral("/Helvetica findfont 30 scalefont setfont "
                           "[(Alpha) (Bravo) (Charlie)] { 72 700 moveto show showpage } forall")},
        &code);
    ASSERT_EQ(code, 0);
    const struct {
        const char* name;
        QStringList options;
        int pages;
        QString words;  // pdftotext's words, in order
        QSizeF size;    // of every page as shown
        bool turned;    // the first word runs up the page
        bool right;     // ... and begins in its right half
    } cases[] = {
        {"nothing asked", {}, 3, QStringLiteral("Alpha Bravo Charlie"), QSizeF(612, 792), false,
            false},
        {"page ranges", {QStringLiteral("-o"), QStringLiteral("page-ranges=2-3")}, 2,
            QStringLiteral("Bravo Charlie"), QSizeF(595, 842), false, false},
        {"two up", {QStringLiteral("-o"), QStringLiteral("number-up=2")}, 2,
            QStringLiteral("Alpha Bravo Charlie"), QSizeF(595, 842), true, false},
        {"paper", {QStringLiteral("-o"), QStringLiteral("media=A5")}, 3,
            QStringLiteral("Alpha Bravo Charlie"), QSizeF(420, 595), false, false},
        {"landscape", {QStringLiteral("-o"), QStringLiteral("landscape")}, 3,
            QStringLiteral("Alpha Bravo Charlie"), QSizeF(595, 842), false, true},
        {"copies", {QStringLiteral("-n"), QStringLiteral("2")}, 6,
            QStringLiteral("Alpha Alpha Bravo Bravo Charlie Charlie"), QSizeF(595, 842), false,
            false},
    };
    const QRegularExpression firstWord(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
    int printed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int job = print(pdf, c.options);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString file = outFile(++printed);
        ASSERT_TRUE(QFile::exists(file)) << server().errorLog().toStdString();
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &code);
        EXPECT_EQ(code, 0);
        const QList<QSizeF> sizes = pageSizes(file);
        EXPECT_EQ(sizes.size(), c.pages);
        for (const QSizeF& size : sizes) {
            EXPECT_NEAR(size.width(), c.size.width(), 1.5);
            EXPECT_NEAR(size.height(), c.size.height(), 1.5);
        }
        EXPECT_EQ(runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified(),
            c.words);
        const QRegularExpressionMatch word = firstWord.match(runTool(
            QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
        ASSERT_TRUE(word.hasMatch());
        const double across = word.captured(3).toDouble() - word.captured(1).toDouble();
        const double down = word.captured(4).toDouble() - word.captured(2).toDouble();
        EXPECT_EQ(down > across, c.turned) << across << " x " << down;
        EXPECT_EQ(word.captured(1).toDouble() > c.size.width() / 2, c.right)
            << word.captured(1).toStdString();
    }
}

// Pages up to PDF's 14,400 points: larger than a device mode's 3276.7 mm they are scaled down
// with their aspect and orientation kept, and the job log says so; a page that fits keeps its size.
TEST_F(PdfPrinterQueue, PagesUpTo14400PointsKeepTheirShape)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QByteArray objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R >>",
        "<< /Length 30 >>\nstream\n0 0 1 rg 0 0 7200 7200 re f\n\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 10] /Contents 4 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9000 4000] /Contents 4 0 R >>"};
    for (int i = 0; i < 6; ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    const QString file = m_dir.filePath(QStringLiteral("huge.pdf"));
    writeFile(file, pdf);
    const int job = print(file);
    ASSERT_GT(job, 0);
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1))) << server().errorLog().toStdString();
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), outFile(1)}, &code);
    EXPECT_EQ(code, 0);
    const QList<QSizeF> sizes = pageSizes(outFile(1));
    ASSERT_EQ(sizes.size(), 3);
    // 3276.7 mm is 9288 points.
    EXPECT_NEAR(sizes[0].width(), 9288, 2);
    EXPECT_NEAR(sizes[0].height(), sizes[0].width(), 1.5);
    EXPECT_NEAR(sizes[1].width(), 9288, 2);
    EXPECT_LT(sizes[1].height(), 10);  // still landscape
    EXPECT_NEAR(sizes[2].width(), 9000, 1.5);
    EXPECT_NEAR(sizes[2].height(), 4000, 1.5);
    QFile log(qx::fxc::JobLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("page 1 is larger than 3276.7 mm: scaled to 64.5%")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("page 2 is larger than 3276.7 mm")));
    EXPECT_FALSE(lines.contains(QStringLiteral("page 3 is larger")));
}

// Pages keep their sizes to the hundredth of a point: an A4 page as some programs write it, A5,
// a turned page and one of 7 by 3 inches less a little.
TEST_F(PdfPrinterQueue, PagesKeepTheirSizesToTheHundredthOfAPoint)
{
    const QList<QSizeF> wanted {QSizeF(595.304, 841.89), QSizeF(419.53, 595.28),
        QSizeF(841.89, 595.304), QSizeF(503.97, 215.99)};
    std::string kids;
    std::vector<std::string> objects {"<< /Type /Catalog /Pages 2 0 R >>", {},
        "<< /Length 24 >>\nstream\n0 0 1 rg 0 0 90 90 re f\nendstream"};
    for (const QSizeF& size : wanted) {
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
            QByteArray::number(size.width(), 'f', 3).toStdString() + " " +
            QByteArray::number(size.height(), 'f', 3).toStdString() + "] /Contents 3 0 R >>");
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(wanted.size()) + " >>";
    const QByteArray pdf = qx::test::pdfFromObjects(objects);
    const QString file = m_dir.filePath(QStringLiteral("sizes.pdf"));
    writeFile(file, pdf);
    const int job = print(file);
    ASSERT_GT(job, 0);
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1))) << server().errorLog().toStdString();
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), outFile(1)}, &code);
    EXPECT_EQ(code, 0);
    const QList<QSizeF> sizes = pageSizes(outFile(1));
    ASSERT_EQ(sizes.size(), wanted.size());
    for (int i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sizes[i].width(), wanted[i].width(), 0.01);
        EXPECT_NEAR(sizes[i].height(), wanted[i].height(), 0.01);
    }
    // The square drawn at the corner stays there.
    const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), outFile(1), 0, 72);
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(qRed(page.pixel(2, page.height() - 3)), 60);
    EXPECT_GT(qRed(page.pixel(92, page.height() - 3)), 200);
}

// A page turned by /Rotate 90 is printed on turned paper; its neighbour stays upright.
TEST_F(PdfPrinterQueue, TurnedPageGetsTurnedPaper)
{
    const QString plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    const QString turned = m_dir.filePath(QStringLiteral("turned.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), plain, QStringLiteral("-c"), QStringLiteral("showpage showpage")},
        &code);
    ASSERT_EQ(code, 0);
    runTool(QStringLiteral("qpdf"), {plain, QStringLiteral("--rotate=+90:2"), turned}, &code);
    ASSERT_EQ(code, 0);
    const int job = print(turned);
    ASSERT_GT(job, 0);
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1))) << server().errorLog().toStdString();
    const QList<QSizeF> sizes = pageSizes(outFile(1));
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(sizes[0].width(), 595, 1.5);
    EXPECT_NEAR(sizes[0].height(), 842, 1.5);
    EXPECT_NEAR(sizes[1].width(), 842, 1.5);
    EXPECT_NEAR(sizes[1].height(), 595, 1.5);
}

TEST_F(PdfPrinterQueue, JobDeviceModeNamesItsSettingsFile)
{
    // The printing program's device mode travels as "qx-devmode"; its private part names the
    // settings file whose document information the driver writes.
    CFXC_DataExchange settings;
    ASSERT_EQ(settings.CreateSettingsFile(), 1);
    ASSERT_TRUE(settings.WriteInt(u"DocumentInfo", u"IsAddDocInfo", 1));
    ASSERT_TRUE(settings.WriteString(u"DocumentInfo", u"Title", u"Quarterly (report)"));
    ASSERT_TRUE(settings.WriteString(u"DocumentInfo", u"Author", u"Ann \u00c9lise"));
    const QString pdf = m_dir.filePath(QStringLiteral("a.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"), QStringLiteral("showpage")},
        &code);
    const int job = print(pdf, {QStringLiteral("-o"), deviceModeOption(settings, 600)});
    ASSERT_GT(job, 0);
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1))) << server().errorLog().toStdString();
    const QString info = runTool(QStringLiteral("pdfinfo"), {outFile(1)});
    EXPECT_TRUE(info.contains(QStringLiteral("Title:           Quarterly (report)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author:          Ann \u00c9lise")))
        << info.toStdString();
    // 600 dpi becomes 300 with the raster fallback; the page keeps its size.
    const QList<QSizeF> sizes = pageSizes(outFile(1));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 595, 1.5);
    settings.DeleteSettingsFile();
}

TEST_F(PdfPrinterQueue, DamagedJobIsCancelledAndTheQueueGoesOn)
{
    // A damaged job and one without pages: cancelled, no file, and a line in the user's log.
    const struct {
        const char* file;
        const char* content;
        const char* message;
    } cases[] = {
        {"damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\n%%EOF\n",
            "The job is damaged"},
        {"empty.pdf", nullptr, "The job has no pages"},  // made by qpdf
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString damaged = m_dir.filePath(QString::fromLatin1(c.file));
        if (c.content) {
            writeFile(damaged, c.content);
        } else {
            int code = 0;
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), damaged}, &code);
            ASSERT_EQ(code, 0);
        }
        const int bad = print(
            damaged, {QStringLiteral("-o"), QStringLiteral("document-format=application/pdf")});
        ASSERT_GT(bad, 0);
        const QString state = server().waitForJobEnd(bad);
        ASSERT_FALSE(state.isEmpty());
        EXPECT_FALSE(QFile::exists(outFile(1)));
        // The backend's "ERROR:" message is the job's status.
        QString message = QString::fromLatin1(c.message);
        EXPECT_TRUE(state.contains(message)) << state.toStdString();
        EXPECT_TRUE(server().errorLog().contains(message));
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        QFile log(qx::fxc::JobLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        message[0] = message[0].toLower();
        EXPECT_TRUE(QString::fromUtf8(log.readAll())
                        .contains(QStringLiteral("\"%1\" not printed: %2")
                                      .arg(QString::fromLatin1(c.file), message)));
    }

    // The queue takes the next job.
    const QString pdf = m_dir.filePath(QStringLiteral("a.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"), QStringLiteral("showpage")},
        &code);
    const int good = print(pdf);
    ASSERT_GT(good, 0);
    ASSERT_FALSE(server().waitForJobEnd(good).isEmpty());
    EXPECT_TRUE(QFile::exists(outFile(1)));
}

// A job the server stops is cancelled at the information level, also when gstopdf in front of
// the backend ends first; a job whose page ranges leave nothing has no pages. Neither is damaged.
TEST_F(PdfPrinterQueue, CancelledAndEmptyJobsSaySo)
{
    QFile log(qx::fxc::JobLogPath());
    log.remove();
    // PostScript that never ends: Ghostscript is still at work when the job is cancelled.
    const QString endless = m_dir.filePath(QStringLiteral("endless.ps"));
    writeFile(endless,
        "%!PS-Adobe-3.0\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (On) show\n"
        "{ } loop\n");
    const int job = print(endless);
    ASSERT_GT(job, 0);
    const QRegularExpression started(
        QStringLiteral("\\[Job %1\\] Started backend \\S+ \\(PID (\\d+)\\)").arg(job));
    ASSERT_TRUE(logSays(started)) << server().errorLog().toStdString();
    // Cancelled once the backend catches SIGTERM (bit 15 of its caught signals), as in a real
    // job whose backend waits for its filters' output.
    const QString status =
        QStringLiteral("/proc/%1/status").arg(started.match(server().errorLog()).captured(1));
    const auto catchesTerm = [&] {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QRegularExpressionMatch caught =
            QRegularExpression(QStringLiteral("SigCgt:\\s*([0-9a-f]+)"))
                .match(QString::fromLatin1(file.readAll()));
        return caught.hasMatch() && (caught.captured(1).toULongLong(nullptr, 16) & (1u << 14));
    };
    const QDeadlineTimer ready(30000);
    while (!catchesTerm() && !ready.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(catchesTerm());
    ASSERT_EQ(server().runClient(QStringLiteral("cancel"), {QString::number(job)}), 0);
    const QString cancelled = server().waitForJobEnd(job);
    ASSERT_FALSE(cancelled.isEmpty());
    // The backend's last word, once it has ended: the user's job log says the job was cancelled.
    const auto logged = [&log](const QString& line) {
        const QDeadlineTimer deadline(30000);
        do {
            QFile file(log.fileName());
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(line))
                return true;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return false;
    };
    ASSERT_TRUE(logged(QStringLiteral("\"endless.ps\" not printed: the job was cancelled")))
        << server().errorLog().toStdString();

    // Pages 5 and 6 of a 4-page file: nothing reaches the backend.
    const QString four = m_dir.filePath(QStringLiteral("four.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), four, QStringLiteral("-c"),
            QStringLiteral("showpage showpage showpage showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const int none = print(four, {QStringLiteral("-o"), QStringLiteral("page-ranges=5-6")});
    ASSERT_GT(none, 0);
    const QString empty = server().waitForJobEnd(none);
    EXPECT_TRUE(empty.contains(QStringLiteral("The job has no pages"))) << empty.toStdString();

    const QString errors = server().errorLog();
    for (const int id : {job, none}) {
        const QRegularExpression damaged(QStringLiteral("\\[Job %1\\] The job is damaged").arg(id));
        EXPECT_FALSE(errors.contains(damaged)) << errors.toStdString();
    }
    EXPECT_FALSE(cancelled.contains(QStringLiteral("damaged"))) << cancelled.toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("\"endless.ps\" not printed: the job was cancelled")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("\"four.pdf\" not printed: the job has no pages")));
    EXPECT_FALSE(lines.contains(QStringLiteral("damaged")));
}

// The backend's job runs in the runtime folder the server gives it: a damaged job's reason
// reaches the user's agent listening there as a box, and the job ends once it is closed.
TEST_F(PdfPrinterQueue, AFailedJobShowsWhyThroughTheAgent)
{
    qx::test::ensureApp();
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", server().runtimeFolder().toUtf8());
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("XDG_RUNTIME_DIR", value); }
    } restore {oldRuntime};
    CFXC_StatusAgent agent([](const QString&) {});
    ASSERT_TRUE(agent.Listen()) << "a private runtime folder";
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.pdf"));
    writeFile(damaged, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\n%%EOF\n");
    const int bad =
        print(damaged, {QStringLiteral("-o"), QStringLiteral("document-format=application/pdf")});
    ASSERT_GT(bad, 0);
    QPointer<QMessageBox> box;
    ASSERT_TRUE(qx::test::waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return box != nullptr;
        },
        60000));
    EXPECT_EQ(box->text().toStdString(),
        "\"damaged.pdf\" not printed: the job is damaged: it is no readable PDF document");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    const QString state = server().waitForJobEnd(bad);
    EXPECT_TRUE(state.contains(QStringLiteral("The job is damaged"))) << state.toStdString();
    ASSERT_TRUE(qx::test::waitUntil([&] { return agent.Connections() == 0; }, 20000));
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(PdfPrinterQueue, NoJobUnderAnotherUsersName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    const QString pdf = m_dir.filePath(QStringLiteral("a.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-o"), pdf, QStringLiteral("-c"),
            QStringLiteral("showpage")},
        &code);
    QFile::setPermissions(m_dir.path(),
        QFile::permissions(m_dir.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    QFile::setPermissions(pdf, QFile::permissions(pdf) | QFileDevice::ReadOther);
    QString answer;
    EXPECT_EQ(print(pdf, {QStringLiteral("-U"), QStringLiteral("root")}, &answer,
                  QStringLiteral("nobody")),
        0);
    EXPECT_TRUE(answer.contains(QStringLiteral("Unauthorized"), Qt::CaseInsensitive))
        << answer.toStdString();
    // Printed as itself, the job runs as that user, who cannot write here: cancelled, no file.
    const int own = print(pdf, {}, &answer, QStringLiteral("nobody"));
    ASSERT_GT(own, 0) << answer.toStdString();
    const QString end = server().waitForJobEnd(own);
    ASSERT_FALSE(end.isEmpty());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    // The driver ran as that user: it found no folder of its own to write in.
    EXPECT_TRUE(end.contains(QStringLiteral("The PDF file could not be created")))
        << end.toStdString() << server().errorLog().toStdString();
}

TEST_F(PdfPrinterQueue, ShapesImagesShadingsAndTransparencyReachTheFile)
{
    const QString ps = m_dir.filePath(QStringLiteral("shapes.ps"));
    writeFile(ps, shapesPostScript());
    const QString pdf = m_dir.filePath(QStringLiteral("shapes.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dALLOWPSTRANSPARENCY"), QStringLiteral("-sDEVICE=pdfwrite"),
            QStringLiteral("-o"), pdf, ps},
        &code);
    ASSERT_EQ(code, 0);
    const QImage input = qx::test::renderWithOther(QStringLiteral("pdftoppm"), pdf, 0, 40);
    ASSERT_FALSE(input.isNull());
    // The translucent square's middle: pink over white in the input.
    const QRgb pink = input.pixel(435 * 40 / 72, (842 - 135) * 40 / 72);
    ASSERT_GT(qGreen(pink), 100);
    ASSERT_LT(qGreen(pink), 200);

    const struct {
        const char* name;
        bool postScript;
        int gdiPunt;
        bool transparencyKept;
    } cases[] = {{"PDF with the raster fallback", false, 1, true},
        {"PDF without the raster fallback", false, 0, true}, {"PostScript", true, 1, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(c.gdiPunt)));
        const int job = print(c.postScript ? ps : pdf);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString written = outFile(++n);
        ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
        EXPECT_EQ(code, 0);
        for (const QString tool :
            {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
            const QImage printed = qx::test::renderWithOther(tool, written, 0, 40);
            ASSERT_FALSE(printed.isNull()) << tool.toStdString();
            EXPECT_LT(qx::test::pictureDifference(input, printed), c.transparencyKept ? 0.08 : 0.2)
                << tool.toStdString();
            const QRgb at = printed.pixel(435 * 40 / 72, (842 - 135) * 40 / 72);
            if (c.transparencyKept)
                EXPECT_NEAR(qGreen(at), qGreen(pink), 40) << tool.toStdString();
            else if (!c.postScript)
                EXPECT_GT(qGreen(at), 230) << tool.toStdString() << ": the square is missing";
        }
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("/Subtype /Image"));
        // Gradients stay shadings, with or without the raster fallback.
        EXPECT_TRUE(bytes.contains("/ShadingType 4"));
    }
}

TEST_F(PdfPrinterQueue, JobSettingsStampAndProtectTheFinishedFile)
{
    // The job's settings file asks for a turned text watermark and a page-number footer; the
    // second job also for a password to open.
    const QString pdf = m_dir.filePath(QStringLiteral("two.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"), QStringLiteral("showpage showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const struct {
        const char* name;
        QString userPassword;
    } cases[] = {{"stamped", {}}, {"stamped and protected", QStringLiteral("u1")}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFXC_DataExchange settings;
        ASSERT_EQ(settings.CreateSettingsFile(), 1);
        settings.WriteInt(u"WaterMark", u"AddWatermark", 1);
        settings.WriteInt(u"WaterMark", u"WatermarkType", 0);
        settings.WriteString(u"WaterMark", u"WatermarkText", u"DRAFT");
        settings.WriteString(u"WaterMark", u"WatermarkFontName", u"DejaVu Sans");
        settings.WriteInt(u"WaterMark", u"WatermarkFontSize", 60);
        settings.WriteInt(u"WaterMark", u"TextRotation", 45);
        settings.WriteInt(u"WaterMark", u"WatermarkXoffset", 500);
        settings.WriteInt(u"WaterMark", u"WatermarkYoffset", 1000);
        settings.WriteInt(u"HeadAndFoot", u"AddHeadfoot", 1);
        settings.WriteInt(u"HeadAndFoot", u"HeadfootColor", 0);
        settings.WriteString(u"HeadAndFoot", u"HeadfootFontname", u"DejaVu Sans");
        settings.WriteString(u"HeadAndFoot", u"FootCenter", u"<<page 1>>");
        if (!c.userPassword.isEmpty()) {
            settings.WriteInt(u"Security", u"EncryptType", 1);
            settings.WriteString(
                u"Security", u"UserPassword", c.userPassword.toStdU16String().c_str());
        }
        const int job = print(pdf, {QStringLiteral("-o"), deviceModeOption(settings)});
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString written = outFile(++n);
        ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
        QStringList password;
        if (!c.userPassword.isEmpty()) {
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
            EXPECT_NE(code, 0) << "opens without the password";
            runTool(QStringLiteral("qpdf"),
                {QStringLiteral("--password=wrong"), QStringLiteral("--check"), written}, &code);
            EXPECT_NE(code, 0) << "opens with a wrong password";
            password = {QStringLiteral("-upw"), c.userPassword};
        }
        const QString check = runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--password=") + c.userPassword, QStringLiteral("--check"), written},
            &code);
        EXPECT_EQ(code, 0) << check.toStdString();
        for (int page = 1; page <= 2; ++page) {
            const QString text = runTool(QStringLiteral("pdftotext"),
                password +
                    QStringList {QStringLiteral("-raw"), QStringLiteral("-f"),
                        QString::number(page), QStringLiteral("-l"), QString::number(page), written,
                        QStringLiteral("-")});
            EXPECT_TRUE(text.contains(QStringLiteral("page %1").arg(page))) << text.toStdString();
            // In content order the turned letters come out one by one: joined they read the mark.
            QString joined = text;
            joined.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_TRUE(joined.contains(QStringLiteral("DRAFT"))) << text.toStdString();
        }
        // The plain document, written in the job's private folder, is gone.
        const QDir runtime(server().runtimeFolder());
        for (const QString& folder : runtime.entryList({QStringLiteral("QuorixPDF-*")}, QDir::Dirs))
            EXPECT_TRUE(QDir(runtime.filePath(folder)).entryList(QDir::Files).isEmpty());
        // The password is one job's: the settings file no longer holds it.
        char16_t left[260] = {};
        settings.ReadString(u"Security", u"UserPassword", left, u"", 260);
        EXPECT_EQ(left[0], u'\0');
        settings.DeleteSettingsFile();
    }
}

// Pictures print in colour: CUPS's imagetopdf (for a JPEG the queue's own filter, with the JPEG's
// bytes) hands them straight to the queue's PDF filter, never through a raster; each page is placed as imagetopdf places it for the queue's PPD (fit to the
// page, -o fit-to-page, -o scaling, -o media) and keeps the red and the blue.
TEST_F(PdfPrinterQueue, PicturesPrintInColourPlacedAsCupsPlacesThem)
{
    int code = 0;
    const QString ppd = m_dir.filePath(QStringLiteral("queue.ppd"));
    writeFile(ppd,
        runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code)
            .toUtf8());
    ASSERT_EQ(code, 0);
    // 400 x 300 pixels: the left half red, the right half blue.
    const char* drawing = "1 0 0 setrgbcolor 0 0 200 300 rectfill 0 0 1 setrgbcolor 200 0 200 300 "
                          "rectfill showpage";
    const struct {
        const char* file;
        const char* device;
        QStringList options;
    } cases[] = {
        {"photo.jpg", "jpeg", {}},
        {"scan.png", "png16m", {QStringLiteral("-o"), QStringLiteral("media=Letter")}},
        {"picture.tif", "tiff24nc", {QStringLiteral("-o"), QStringLiteral("fit-to-page")}},
        {"small.jpg", "jpeg", {QStringLiteral("-o"), QStringLiteral("scaling=40")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString picture = m_dir.filePath(QString::fromLatin1(c.file));
        runTool(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                QStringLiteral("-sDEVICE=") + QLatin1String(c.device), QStringLiteral("-r72"),
                QStringLiteral("-g400x300"), QStringLiteral("-o"), picture, QStringLiteral("-c"),
                QString::fromLatin1(drawing)},
            &code);
        ASSERT_EQ(code, 0);
        const int job = print(picture, c.options);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString written = outFile(++n);
        ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
        EXPECT_EQ(code, 0);
        // No raster on the way: the log names the queue's picture filter (which keeps a JPEG's
        // bytes and hands other pictures to imagetopdf) and no raster filter.
        const QString log = server().errorLog();
        const bool jpeg = QString::fromLatin1(c.device) == QLatin1String("jpeg");
        EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("\\[Job %1\\] Started filter \\S+/quorixpdf-jpeg").arg(job))));
        if (jpeg) {
            const QString kept = m_dir.filePath(QStringLiteral("kept-%1").arg(n));
            runTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), written, kept}, &code);
            EXPECT_EQ(code, 0);
            QFile image(kept + QStringLiteral("-000.jpg"));
            QFile source(picture);
            ASSERT_TRUE(image.open(QIODevice::ReadOnly));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            EXPECT_TRUE(image.readAll() == source.readAll());
        }
        EXPECT_FALSE(log.contains(
            QRegularExpression(QStringLiteral("\\[Job %1\\] Started filter \\S+raster").arg(job))));
        // What imagetopdf itself makes of the picture for this PPD and these options.
        const QString cups = m_dir.filePath(QStringLiteral("cups-%1.pdf").arg(n));
        ASSERT_TRUE(systemImagetopdf(ppd, job, c.options, picture, cups));
        const QList<QSizeF> sizes = pageSizes(written);
        const QList<QSizeF> cupsSizes = pageSizes(cups);
        ASSERT_EQ(sizes.size(), 1);
        ASSERT_EQ(cupsSizes.size(), 1);
        EXPECT_NEAR(sizes[0].width(), cupsSizes[0].width(), 0.01);
        EXPECT_NEAR(sizes[0].height(), cupsSizes[0].height(), 0.01);
        const QImage ours = qx::test::renderWithOther(QStringLiteral("pdftoppm"), written, 0, 24);
        const QImage theirs = qx::test::renderWithOther(QStringLiteral("pdftoppm"), cups, 0, 24);
        ASSERT_FALSE(ours.isNull());
        ASSERT_FALSE(theirs.isNull());
        EXPECT_LT(qx::test::pictureDifference(ours, theirs), 0.03);
        int red = 0, blue = 0, redThere = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb p = ours.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
                blue += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
                const QRgb q =
                    theirs.pixel(std::min(x, theirs.width() - 1), std::min(y, theirs.height() - 1));
                redThere += qRed(q) > 200 && qGreen(q) < 60 && qBlue(q) < 60;
            }
        EXPECT_GT(red, redThere * 9 / 10) << "red " << red << " of " << redThere;
        EXPECT_GT(blue, redThere * 9 / 10) << "blue " << blue;
    }
}

// Asked for grey, a colour picture prints grey; a black and white TIFF (G4 fax) stays 1 bit a
// pixel. Both are dark where the picture is.
TEST_F(PdfPrinterQueue, GreyAndBlackAndWhitePicturesKeepTheirKind)
{
    int ppdCode = 0;
    const QString ppd = m_dir.filePath(QStringLiteral("queue.ppd"));
    writeFile(ppd,
        runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &ppdCode)
            .toUtf8());
    ASSERT_EQ(ppdCode, 0);
    const struct {
        const char* file;
        const char* device;
        QStringList options;
        bool oneBit;
    } cases[] = {
        {"grey.jpg", "jpeg", {QStringLiteral("-o"), QStringLiteral("ColorModel=Gray")}, false},
        {"fax.tif", "tiffg4", {}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int code = 0;
        const QString picture = m_dir.filePath(QString::fromLatin1(c.file));
        // The left half red, the right half white.
        runTool(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                QStringLiteral("-sDEVICE=") + QLatin1String(c.device), QStringLiteral("-r72"),
                QStringLiteral("-g400x300"), QStringLiteral("-o"), picture, QStringLiteral("-c"),
                QStringLiteral("1 0 0 setrgbcolor 0 0 200 300 rectfill showpage")},
            &code);
        ASSERT_EQ(code, 0);
        const int job = print(picture, c.options);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString written = outFile(++n);
        ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
        EXPECT_EQ(code, 0);
        // pdfimages -list: page num type width height color comp bpc ...
        const QStringList rows =
            runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), written})
                .split(u'\n', Qt::SkipEmptyParts)
                .mid(2);
        ASSERT_EQ(rows.size(), 1);
        const QStringList image = rows[0].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(image.size(), 8);
        // One component: grey, or a palette of greys.
        EXPECT_EQ(image[6], QStringLiteral("1")) << rows[0].toStdString();
        EXPECT_EQ(image[7], c.oneBit ? QStringLiteral("1") : QStringLiteral("8"))
            << rows[0].toStdString();
        // Rendered, the page has its dark half and no colour.
        const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), written, 0, 24);
        ASSERT_FALSE(page.isNull());
        int dark = 0, coloured = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb p = page.pixel(x, y);
                dark += qGray(p) < 160;
                coloured += std::max({qRed(p), qGreen(p), qBlue(p)}) -
                        std::min({qRed(p), qGreen(p), qBlue(p)}) >
                    30;
            }
        EXPECT_GT(dark, page.width() * page.height() / 8);
        EXPECT_EQ(coloured, 0);
        // Dark where the system's imagetopdf has the picture dark, light where light: the
        // picture is no negative of itself.
        const QString cups = m_dir.filePath(QStringLiteral("cups-%1.pdf").arg(n));
        ASSERT_TRUE(systemImagetopdf(ppd, job, c.options, picture, cups));
        const QImage theirs = qx::test::renderWithOther(QStringLiteral("pdftoppm"), cups, 0, 24);
        ASSERT_EQ(theirs.size(), page.size());
        int wrong = 0, theirDark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool want = qGray(theirs.pixel(x, y)) < 160;
                theirDark += want;
                wrong += (qGray(page.pixel(x, y)) < 160) != want;
            }
        EXPECT_GT(theirDark, page.width() * page.height() / 8);
        EXPECT_LT(wrong, page.width() * page.height() / 50) << wrong << " pixels differ";
    }
}

// The font descriptors of printed faces say what the font files say: serif, fixed pitch, italic
// and its angle, and a name of each face.
TEST_F(PdfPrinterQueue, PrintedFontsAreDescribedByTheirFiles)
{
    const QString ps = m_dir.filePath(QStringLiteral("faces.ps"));
    writeFile(ps,
        "%!PS\n"
        "/DejaVuSerif findfont 20 scalefont setfont 72 700 moveto (Serif text) show\n"
        "/DejaVuSerif-Bold findfont 20 scalefont setfont 72 650 moveto (Bold text) show\n"
        "/DejaVuSans findfont 20 scalefont setfont 72 600 moveto (Sans text) show\n"
        "/DejaVuSansMono findfont 20 scalefont setfont 72 550 moveto (Mono text) show\n"
        "/DejaVuSerif-Italic findfont 20 scalefont setfont 72 500 moveto (Italic text) show\n"
        "showpage\n");
    const QString pdf = m_dir.filePath(QStringLiteral("faces.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-o"), pdf, ps},
        &code);
    ASSERT_EQ(code, 0);
    const int job = print(pdf);
    ASSERT_GT(job, 0);
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(outFile(1))) << server().errorLog().toStdString();
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), outFile(1)}, &code);
    EXPECT_EQ(code, 0);
    // Each face's descriptor by its font name.
    struct Descriptor {
        int flags = 0;
        double italicAngle = 0;
    };
    std::map<std::string, Descriptor> described;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(outFile(1));
    ASSERT_TRUE(opened.ok());
    for (const qx::pdfcore::Object& font : qx::pdfcore::documentFontDictionaries(opened.document)) {
        qx::pdfcore::Object descriptor = font.get("FontDescriptor");
        if (descriptor.isNull())
            descriptor = font.get("DescendantFonts").at(0).get("FontDescriptor");
        std::string name = descriptor.get("FontName").toName();
        name = name.substr(0, name.find('+'));
        described[name] = {
            int(descriptor.get("Flags").toInt()), descriptor.get("ItalicAngle").toReal()};
    }
    const struct {
        const char* name;
        bool serif, fixed, italic;
        double angle;
    } faces[] = {{"DejaVu Serif", true, false, false, 0},
        {"DejaVu Serif,Bold", true, false, false, 0}, {"DejaVu Sans", false, false, false, 0},
        {"DejaVu Sans Mono", false, true, false, 0},
        {"DejaVu Serif,Italic", true, false, true, -11}};
    std::string names;
    for (const auto& [name, d] : described)
        names += name + "; ";
    ASSERT_EQ(described.size(), std::size(faces)) << names;
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        ASSERT_TRUE(described.count(face.name)) << names;
        const Descriptor& d = described[face.name];
        EXPECT_EQ((d.flags & 2) != 0, face.serif) << d.flags;
        EXPECT_EQ((d.flags & 1) != 0, face.fixed) << d.flags;
        EXPECT_EQ((d.flags & 64) != 0, face.italic) << d.flags;
        EXPECT_NEAR(d.italicAngle, face.angle, 0.5);
    }
}

TEST_F(PdfPrinterQueue, FormsCarryTheirPaperNames)
{
    // The queue prints to the paper's edges, so CUPS names its media "..._borderless"; the forms
    // still read as the papers the settings store by name.
    const std::unique_ptr<CFXC_Printer> printer = CFXC_Printer::Open(kQueue);
    ASSERT_NE(printer, nullptr);
    const std::optional<std::vector<FXC_Form>> forms = printer->EnumForms();
    ASSERT_TRUE(forms.has_value());
    const struct {
        QString name;
        int width, length, paper;
    } expected[] = {{QStringLiteral("A5"), 1480, 2100, 11}, {QStringLiteral("A4"), 2100, 2970, 9},
        {QStringLiteral("Letter"), 2159, 2794, 1}, {QStringLiteral("Legal"), 2159, 3556, 5},
        {QStringLiteral("A3"), 2970, 4200, 8}};
    ASSERT_EQ(forms->size(), std::size(expected));
    for (const auto& paper : expected) {
        SCOPED_TRACE(paper.name.toStdString());
        const auto form = std::find_if(
            forms->begin(), forms->end(), [&](const FXC_Form& f) { return f.name == paper.name; });
        ASSERT_NE(form, forms->end());
        EXPECT_EQ(form->width, paper.width);
        EXPECT_EQ(form->length, paper.length);
        EXPECT_EQ(form->paper, paper.paper);
    }
}

// `cancel` while the backend draws the last page: the job ends within the server's grace (it
// kills a backend after 30 s), says it was cancelled and leaves no file, not even the pages
// written before.
TEST_F(PdfPrinterQueue, CancelEndsAJobInTheMiddleOfItsLastPage)
{
    qx::test::ensureApp();
    QFile log(qx::fxc::JobLogPath());
    log.remove();
    const QString pdf = m_dir.filePath(QStringLiteral("endless.pdf"));
    writeFile(pdf, endlessPagePdf());
    const int job = print(pdf);
    ASSERT_GT(job, 0);
    const QRegularExpression started(
        QStringLiteral("\\[Job %1\\] Started backend \\S+ \\(PID (\\d+)\\)").arg(job));
    ASSERT_TRUE(logSays(started)) << server().errorLog().toStdString();
    const QString pid = started.match(server().errorLog()).captured(1);
    // A second of the backend's time: it is drawing (reading and opening the job take
    // milliseconds, the first page too).
    const long second = ::sysconf(_SC_CLK_TCK);
    ASSERT_TRUE(qx::test::waitUntil([&] { return cpuTicks(pid) >= second; }, 60000));
    ASSERT_GE(cpuTicks(pid), 0) << "the page ended before it was cancelled";
    ASSERT_EQ(server().runClient(QStringLiteral("cancel"), {QString::number(job)}), 0);
    ASSERT_TRUE(qx::test::waitUntil([&] { return cpuTicks(pid) < 0; }, 20000))
        << "the backend still draws";
    ASSERT_TRUE(qx::test::waitUntil(
        [&] {
            QFile file(log.fileName());
            return file.open(QIODevice::ReadOnly) &&
                QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("\"endless.pdf\" not printed: the job was cancelled"));
        },
        10000))
        << server().errorLog().toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    const QString jobFolders = QStringLiteral("QuorixPDF-%1-%2-*").arg(::geteuid()).arg(pid);
    for (const QString& folder : {server().runtimeFolder(), QDir::tempPath()})
        EXPECT_TRUE(QDir(folder).entryList({jobFolders}, QDir::AllEntries).isEmpty())
            << folder.toStdString();
    EXPECT_FALSE(server().errorLog().contains(
        QRegularExpression(QStringLiteral("\\[Job %1\\] The job is damaged").arg(job))));
}

// The backend run by itself: a stop that comes while it reads, or before it could read a job
// the filter in front left unfinished, is a cancel and no failure; without one the job fails.
TEST_F(PdfPrinterQueue, BackendTellsACancelFromAFailedJob)
{
    const QString folder = m_dir.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    const struct {
        const char* name;
        bool fromFile;  // the job is `folder` (which cannot be read), else standard input
        QByteArray input;
        bool stopped;
        const char* said;
    } cases[] = {
        {"a failed read, stopped", true, {}, true, "INFO: The job was cancelled"},
        {"a failed read", true, {}, false, "ERROR: The job could not be read"},
        {"an unfinished job, stopped", false, "%PDF-1.4\n1 0 obj <<", true,
            "INFO: The job was cancelled"},
        {"an unfinished job", false, "%PDF-1.4\n1 0 obj <<", false,
            "ERROR: The job is damaged: it is no readable PDF document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int code = 0;
        const QString said = runBackend(QStringLiteral(QX_BACKEND),
            c.fromFile ? QStringList {folder} : QStringList {}, c.input, c.stopped, &code);
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_EQ(code, 5) << said.toStdString();
        if (c.stopped)
            EXPECT_FALSE(said.contains(QStringLiteral("ERROR:"))) << said.toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

// A PDF job locked by a user password (AES-256, made by qpdf) says so and is cancelled without a
// file; it is not "damaged".
TEST_F(PdfPrinterQueue, PasswordProtectedJobSaysSo)
{
    const QString plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    writeFile(plain,
        qx::test::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                "<< /Length 27 >>\nstream\n0 0 1 rg 72 72 200 200 re f\nendstream"}));
    int code = 0;
    runTool(QStringLiteral("qpdf"),
        {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
            QStringLiteral("256"), QStringLiteral("--"), plain, locked},
        &code);
    ASSERT_EQ(code, 0);
    const int job =
        print(locked, {QStringLiteral("-o"), QStringLiteral("document-format=application/pdf")});
    ASSERT_GT(job, 0);
    const QString state = server().waitForJobEnd(job);
    ASSERT_FALSE(state.isEmpty());
    EXPECT_TRUE(state.contains(QStringLiteral("The job is protected by a password")))
        << state.toStdString();
    EXPECT_FALSE(state.contains(QStringLiteral("damaged"))) << state.toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    QFile log(qx::fxc::JobLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral(
                        "\"locked.pdf\" not printed: the job is protected by a password")));
}

// A number of `n` bytes, little- or big-endian.
QByteArray bytesOf(quint64 v, int n, bool little)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[little ? i : n - 1 - i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// A PNG of `width` x `height` RGB pixels holding only `rows` red rows.
QByteArray pngWithRows(quint32 width, quint32 height, quint32 rows)
{
    const auto chunk = [](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        const uLong crc =
            ::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
        return bytesOf(quint64(data.size()), 4, false) + typed + bytesOf(crc, 4, false);
    };
    QByteArray raw;
    for (quint32 y = 0; y < rows; ++y) {
        raw += '\0';
        for (quint32 x = 0; x < width; ++x)
            raw += QByteArray("\xFF\0\0", 3);
    }
    QByteArray packed(int(::compressBound(uLong(raw.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
        reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    packed.truncate(int(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
        chunk("IHDR",
            bytesOf(width, 4, false) + bytesOf(height, 4, false) +
                QByteArray("\x08\x02\0\0\0", 5)) +
        chunk("IDAT", packed) + chunk("IEND", {});
}

// A TIFF of one strip of 8-bit grey pixels for each size (the first one's data after the
// directories), each directory pointing to the next.
QByteArray tiffOf(bool little, const QList<QPair<quint32, quint32>>& sizes)
{
    QByteArray out =
        QByteArray(little ? "II" : "MM") + bytesOf(42, 2, little) + bytesOf(8, 4, little);
    const int entries = 8, ifdSize = 2 + entries * 12 + 4;
    const quint32 data = quint32(8 + ifdSize * sizes.size());
    const quint32 pixels = sizes[0].first * sizes[0].second;
    for (int i = 0; i < sizes.size(); ++i) {
        out += bytesOf(entries, 2, little);
        const auto entry = [&](int tag, int type, quint32 value) {
            out += bytesOf(tag, 2, little) + bytesOf(type, 2, little) + bytesOf(1, 4, little) +
                (type == 3 ? bytesOf(value, 2, little) + QByteArray(2, '\0')
                           : bytesOf(value, 4, little));
        };
        entry(256, 4, sizes[i].first);   // ImageWidth
        entry(257, 4, sizes[i].second);  // ImageLength
        entry(258, 3, 8);                // BitsPerSample
        entry(259, 3, 1);                // no compression
        entry(262, 3, 1);                // black is zero
        entry(273, 4, data);             // StripOffsets
        entry(278, 4, sizes[i].second);  // RowsPerStrip
        entry(279, 4, pixels);           // StripByteCounts
        out += bytesOf(i + 1 == sizes.size() ? 0 : quint64(out.size() + 4), 4, little);
    }
    return out + QByteArray(int(pixels), '\x80');
}

// Pictures whose headers claim more pixels than the program's image code reads (a JPEG whose
// frame header says 65500 x 65500, a PNG's IHDR, a GIF's frame, a top-down BMP, a TIFF's second
// directory in either byte order, a PNM) are refused by their headers at once, naming the size,
// within a memory bound far below what their pixels would take: through the queue, and the
// queue's picture filter by itself under a 1 GB address space. A PNG whose data falls short of
// its header ends "The job could not be read", without a file.
TEST_F(PdfPrinterQueue, PictureTooLargeByItsHeaderIsRefusedAtOnce)
{
    const QString jpegFile = m_dir.filePath(QStringLiteral("huge.jpg"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=jpeg"), QStringLiteral("-r72"), QStringLiteral("-g64x48"),
            QStringLiteral("-o"), jpegFile, QStringLiteral("-c"),
            QStringLiteral("1 0 0 setrgbcolor 0 0 32 48 rectfill showpage")},
        &code);
    ASSERT_EQ(code, 0);
    QFile file(jpegFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray jpeg = file.readAll();
    file.close();
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    // Its SOF0: length, precision, then height and width.
    for (const int at : {5, 7}) {
        jpeg[frame + at] = char(0xFF);
        jpeg[frame + at + 1] = char(0xDC);
    }
    // A small BMP made top-down and 70000 rows high.
    QByteArray bmp;
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "BMP"));
    }
    bmp.replace(22, 4, bytesOf(quint32(-70000), 4, true));
    const QByteArray gif = QByteArray("GIF89a") + bytesOf(10, 2, true) + bytesOf(10, 2, true) +
        QByteArray("\0\0\0", 3) + "\x2C" + bytesOf(0, 4, true) + bytesOf(65535, 2, true) +
        bytesOf(65535, 2, true) + QByteArray("\0\x02\x02\x44\x01\0;", 7);
    const struct {
        const char* file;
        QByteArray bytes;
        const char* size;
    } cases[] = {
        {"huge.jpg", jpeg, "65500 x 65500"},
        {"huge.png", pngWithRows(20000, 20000, 1), "20000 x 20000"},
        {"huge.gif", gif, "65535 x 65535"},
        {"huge.bmp", bmp, "64 x 70000"},
        {"second-page-huge.tif", tiffOf(true, {{8, 8}, {20000, 20000}}), "20000 x 20000"},
        {"big-endian.tif", tiffOf(false, {{8, 8}, {70000, 70000}}), "70000 x 70000"},
        {"huge.ppm", QByteArray("P6\n# by hand\n65500 65500\n255\n") + QByteArray(3000, '\x40'),
            "65500 x 65500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString picture = m_dir.filePath(QString::fromLatin1(c.file));
        writeFile(picture, c.bytes);
        const QString said = QStringLiteral("The picture is too large to print: %1 pixels")
                                 .arg(QLatin1String(c.size));
        const int job = print(picture);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty()) << server().errorLog().toStdString();
        EXPECT_TRUE(server().errorLog().contains(QRegularExpression(
            QStringLiteral("\\[Job %1\\] ").arg(job) + QRegularExpression::escape(said))))
            << server().errorLog().toStdString();
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

        QProcess filter;
        filter.setChildProcessModifier([] {
            const rlimit bound {rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &bound);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVERBIN"), QStringLiteral("/usr/lib/cups"));
        filter.setProcessEnvironment(environment);
        filter.start(QStringLiteral(QX_JPEG_FILTER),
            {QStringLiteral("1"), QStringLiteral("user"), QString::fromLatin1(c.file),
                QStringLiteral("1"), QString(), picture});
        ASSERT_TRUE(filter.waitForFinished(60000));
        const QString error = QString::fromLocal8Bit(filter.readAllStandardError());
        EXPECT_TRUE(error.contains(QStringLiteral("ERROR: ") + said)) << error.toStdString();
        EXPECT_NE(filter.exitCode(), 0);
        EXPECT_TRUE(filter.readAllStandardOutput().isEmpty());
    }

    // Within the limits but three rows of 4000 x 4000: imagetopdf writes nothing.
    const QString cut = m_dir.filePath(QStringLiteral("cut-short.png"));
    writeFile(cut, pngWithRows(4000, 4000, 3));
    const int job = print(cut);
    ASSERT_GT(job, 0);
    const QString state = server().waitForJobEnd(job);
    ASSERT_FALSE(state.isEmpty()) << server().errorLog().toStdString();
    EXPECT_TRUE(server().errorLog().contains(
        QRegularExpression(QStringLiteral("\\[Job %1\\] The job could not be read").arg(job))))
        << server().errorLog().toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

// A Qt program's page (QPdfWriter): a gradient ending translucent, whose soft mask Qt writes
// again for each of 50 crossing lines, prints whole (the page is drawn once, not once a line) and
// looks as the program's own file does in every renderer.
TEST_F(PdfPrinterQueue, QtGradientPageUnderCrossingLinesPrintsWhole)
{
    qx::test::ensureApp();
    const QString source = m_dir.filePath(QStringLiteral("qt-page.pdf"));
    ASSERT_TRUE(writeQtGradientPage(source, 50));
    const int job = print(source);
    ASSERT_GT(job, 0);
    // A generous bound: the page once took minutes.
    ASSERT_FALSE(server().waitForJobEnd(job, 120000).isEmpty()) << "the page is still drawn";
    const QString written = outFile(1);
    ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}, &code);
    EXPECT_EQ(code, 0);
    const int dpi = 30;
    const QImage input = qx::test::renderWithOther(QStringLiteral("pdftoppm"), source, 0, dpi);
    ASSERT_FALSE(input.isNull());
    // Where the picture says what it is: the opaque red end, the nearly transparent blue end,
    // and the lines' crossing in the middle.
    const QPoint places[] = {
        {4, 4}, {input.width() - 5, input.height() - 5}, {input.width() / 2, input.height() / 2}};
    for (const QString& tool :
        {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
        SCOPED_TRACE(tool.toStdString());
        const QImage printed = qx::test::renderWithOther(tool, written, 0, dpi);
        ASSERT_FALSE(printed.isNull());
        EXPECT_LT(qx::test::pictureDifference(input, printed), 0.05);
        for (const QPoint& at : places) {
            const QRgb want = input.pixel(at), got = printed.pixel(at);
            EXPECT_NEAR(qRed(got), qRed(want), 40) << at.x() << "," << at.y();
            EXPECT_NEAR(qGreen(got), qGreen(want), 40) << at.x() << "," << at.y();
            EXPECT_NEAR(qBlue(got), qBlue(want), 40) << at.x() << "," << at.y();
        }
    }
    EXPECT_GT(qRed(input.pixel(places[0])), 180);
    EXPECT_LT(qGreen(input.pixel(places[2])), 140);
}

// What the queue's JPEG filter does not place itself goes through imagetopdf, which places the
// picture as it does for any other: a CMYK JPEG, one whose JFIF density differs across and down,
// and the options ppi, position and landscape. Each page looks as the system's own chain makes
// it (imagetopdf, then pdftopdf for a layout option), by place.
TEST_F(PdfPrinterQueue, JpegFilterHandsOverWhatImagetopdfPlaces)
{
    int code = 0;
    const QString ppd = m_dir.filePath(QStringLiteral("queue.ppd"));
    writeFile(ppd,
        runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code)
            .toUtf8());
    ASSERT_EQ(code, 0);
    // 300 x 400 pixels, standing: the left half red, the right half blue.
    const auto makeJpeg = [&](const QString& path, const char* device) {
        runTool(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                QStringLiteral("-sDEVICE=") + QLatin1String(device), QStringLiteral("-r72"),
                QStringLiteral("-g300x400"), QStringLiteral("-o"), path, QStringLiteral("-c"),
                QStringLiteral("1 0 0 setrgbcolor 0 0 150 400 rectfill 0 0 1 setrgbcolor 150 0 "
                               "150 400 rectfill showpage")},
            &code);
        return code == 0;
    };
    const struct {
        const char* file;
        const char* device;
        bool tallPixels;  // JFIF density 100 across, 200 down
        QStringList options;
        bool laidOut;  // pdftopdf applies the options after imagetopdf
    } cases[] = {
        {"cmyk.jpg", "jpegcmyk", false, {}, false},
        {"density.jpg", "jpeg", true, {}, false},
        {"ppi.jpg", "jpeg", false, {QStringLiteral("-o"), QStringLiteral("ppi=300")}, false},
        {"position.jpg", "jpeg", false,
            {QStringLiteral("-o"), QStringLiteral("scaling=50"), QStringLiteral("-o"),
                QStringLiteral("position=top-left")},
            false},
        {"landscape.jpg", "jpeg", false, {QStringLiteral("-o"), QStringLiteral("landscape")}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString picture = m_dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(makeJpeg(picture, c.device));
        if (c.tallPixels) {
            QFile file(picture);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            ASSERT_EQ(bytes.mid(6, 5), QByteArray("JFIF\0", 5));
            const char density[] = {1, 0, 100, 0, char(200)};
            bytes.replace(13, 5, QByteArray(density, 5));
            file.seek(0);
            file.write(bytes);
        }
        const int job = print(picture, c.options);
        ASSERT_GT(job, 0);
        ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
        const QString written = outFile(++n);
        ASSERT_TRUE(QFile::exists(written)) << server().errorLog().toStdString();
        QStringList options;
        for (int i = 1; i < c.options.size(); i += 2)
            options << c.options[i];
        QString cups = m_dir.filePath(QStringLiteral("cups-%1.pdf").arg(n));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PPD"), ppd);
        QString input = picture;
        for (const QString filter : {QStringLiteral("imagetopdf"), QStringLiteral("pdftopdf")}) {
            if (filter == QLatin1String("pdftopdf") && !c.laidOut)
                break;
            const QString made = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(filter).arg(n));
            QProcess system;
            system.setProcessEnvironment(environment);
            system.setStandardOutputFile(made);
            system.start(QStringLiteral("/usr/lib/cups/filter/") + filter,
                {QString::number(job), QStringLiteral("user"), QStringLiteral("title"),
                    QStringLiteral("1"), options.join(u' '), input});
            ASSERT_TRUE(system.waitForFinished(60000));
            ASSERT_EQ(system.exitCode(), 0) << filter.toStdString();
            cups = input = made;
        }
        // The page as it is shown (a turned page may be written as paper that turns).
        const QImage ours = qx::test::renderWithOther(QStringLiteral("pdftoppm"), written, 0, 24);
        const QImage theirs = qx::test::renderWithOther(QStringLiteral("pdftoppm"), cups, 0, 24);
        ASSERT_FALSE(ours.isNull());
        ASSERT_FALSE(theirs.isNull());
        ASSERT_EQ(ours.size(), theirs.size());
        // Red, blue and white where imagetopdf has them.
        const auto kind = [](QRgb p) {
            return qRed(p) > 160 && qBlue(p) < 110 ? 1
                : qBlue(p) > 160 && qRed(p) < 110  ? 2
                : qGray(p) > 200                   ? 0
                                                   : 3;
        };
        int differ = 0, coloured = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const int want = kind(theirs.pixel(x, y));
                differ += kind(ours.pixel(x, y)) != want;
                coloured += want == 1 || want == 2;
            }
        EXPECT_GT(coloured, 100);
        EXPECT_LT(differ, coloured / 20) << differ << " of " << coloured << " pixels differ";
    }
}

}  // namespace
}  // namespace qx::fxc::test

namespace qx::fxc::test {

// Jobs of one user at once each claim a name of their own: ten runs of the backend together,
// then ten jobs to each of two queues of the server. Every job gets its own whole file (told
// apart by its page's width), the log names each file once, and nothing else is left.
TEST_F(PdfPrinterQueue, JobsAtOnceEachGetAFileOfTheirOwn)
{
    constexpr int kJobs = 20;
    auto widthOf = [](int k) { return 200 + 7 * k; };
    QStringList inputs;
    for (int k = 0; k < kJobs; ++k) {
        const std::string box = "[0 0 " + std::to_string(widthOf(k)) + " 300]";
        const std::string draw = "0 0 1 rg 10 10 100 100 re f";
        inputs << m_dir.filePath(QStringLiteral("job%1.pdf").arg(k));
        writeFile(inputs.last(),
            qx::test::pdfFromObjects(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R >>",
                    "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw +
                        "\nendstream"}));
    }
    // The widths of the files in `out`, each file whole; every name an "UntitledN.pdf".
    auto widthsInOut = [&] {
        QList<int> widths;
        for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("Untitled"))) << name.toStdString();
            int code = 0;
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out + u'/' + name}, &code);
            EXPECT_EQ(code, 0) << name.toStdString();
            const QList<QSizeF> sizes = pageSizes(out + u'/' + name);
            widths << (sizes.size() == 1 ? qRound(sizes[0].width()) : -1);
        }
        std::sort(widths.begin(), widths.end());
        return widths;
    };
    auto expected = [&](int from, int to) {
        QList<int> widths;
        for (int k = from; k < to; ++k)
            widths << widthOf(k);
        return widths;
    };

    // Ten backends at once, as this user.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int k = 0; k < 10; ++k) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessChannelMode(QProcess::MergedChannels);
        runs.back()->start(QStringLiteral(QX_BACKEND),
            {QString::number(100 + k), QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name),
                QStringLiteral("job.pdf"), QStringLiteral("1"), QString(), inputs[k]});
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAll().toStdString();
    }
    EXPECT_EQ(widthsInOut(), expected(0, 10));

    // Ten jobs to each of two queues at once.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const QString second = kQueue + QStringLiteral("_2");
    int code = 0;
    const QString ppd = runTool(QStringLiteral("bash"),
        {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
        &code);
    const QString filter = runTool(QStringLiteral("bash"),
        {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--filter")},
        &code);
    ASSERT_TRUE(server().addPdfPrinterQueue(second, QStringLiteral(QX_BACKEND),
        QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
        << server().error().toStdString();
    QList<int> jobs;
    for (int k = 0; k < kJobs; ++k) {
        QString text;
        server().runClient(QStringLiteral("lp"),
            {QStringLiteral("-d"), k % 2 ? second : kQueue, inputs[k]}, &text);
        jobs << CupsServer::jobIdOf(text);
        ASSERT_GT(jobs.last(), 0) << text.toStdString();
    }
    for (int job : jobs)
        EXPECT_FALSE(server().waitForJobEnd(job, 120000).isEmpty()) << job;
    server().removeQueue(second);
    EXPECT_EQ(widthsInOut(), expected(0, kJobs)) << server().errorLog().toStdString();
    QFile log(qx::fxc::JobLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    for (int n = 1; n <= kJobs; ++n)
        EXPECT_EQ(lines.count(QStringLiteral(" printed to %1, ").arg(outFile(n))), 2 - (n > 10))
            << n;
}

}  // namespace qx::fxc::test
