// The creation library's printing routes on a private print server with the virtual printer's
// queue: a text file printed by CUPS and an office document converted by LibreOffice and
// printed, each written by the driver at the path the caller handed over; Create returns once
// the job ended. A document the office program cannot read writes nothing; the default printer
// never changes.
#include "creator_fixture.h"
#include "cups_server.h"
#include "interop.h"
#include "word_document.h"

#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "platform/paths.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qx::creator::test {
namespace {

using qx::test::CupsServer;

const QString kQueue = QStringLiteral("QuorixPDF_Printer");
const QString kCallerKey = QStringLiteral("Software\\Quorixsoft\\PDFCreator");

class CreatorQueue : public CreatorFixture {
protected:
    static CupsServer& server() { return CupsServer::shared(); }
    void SetUp() override
    {
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        CreatorFixture::SetUp();
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", server().dataFolder().toUtf8());
        ASSERT_TRUE(qx::fxc::CreateUserSettingsKey());
        int code = 0;
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(server().addPdfPrinterQueue(
            kQueue, QStringLiteral(QX_BACKEND), QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8()))
            << server().error().toStdString();
        ASSERT_TRUE(server().addQueue(QStringLiteral("Office"), QStringLiteral("QX Test"), true));
    }
    void TearDown() override
    {
        server().removeQueue(kQueue);
        server().removeQueue(QStringLiteral("Office"));
        qputenv("XDG_DATA_HOME", m_oldData);
        CreatorFixture::TearDown();
    }
    // What the program does before it calls the library: the output path for the driver.
    void handOver(const QString& output)
    {
        auto& store = qx::platform::SettingsStore::instance();
        store.createKey(qx::platform::HKEY_CURRENT_USER, kCallerKey);
        store.setString(
            qx::platform::HKEY_CURRENT_USER, kCallerKey, QStringLiteral("FileName"), output);
    }
    QString defaultPrinter()
    {
        QString out;
        server().runClient(QStringLiteral("lpstat"), {QStringLiteral("-d")}, &out);
        return out.trimmed();
    }
    // The page count pdfinfo gives.
    static int pagesOf(const QString& pdf)
    {
        const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
        for (const QString& line : info.split(u'\n'))
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    // The words pdftotext reads, one space apart.
    static QString wordsOf(const QString& pdf)
    {
        return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    }
    QByteArray m_oldData;
};

TEST_F(CreatorQueue, TextFilesArePrintedToTheHandedOverPath)
{
    const QString before = defaultPrinter();
    const QString source = path(QStringLiteral("notes.txt"));
    writeFile(source, "Shopping notes\napples and pears\n");
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    ASSERT_EQ(library.convert(source, output), 0) << server().errorLog().toStdString();
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    EXPECT_EQ(pagesOf(output), 1);
    EXPECT_EQ(wordsOf(output).toStdString(), "Shopping notes apples and pears");
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(defaultPrinter(), before);
    // A printer that does not exist prints nothing.
    EXPECT_EQ(
        library.convert(source, path(QStringLiteral("x.pdf")), QStringLiteral("Nowhere")), -3);
}

TEST_F(CreatorQueue, OfficeDocumentsAreConvertedAndPrinted)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString before = defaultPrinter();
    const QString source = path(QStringLiteral("report.DOCX"));
    writeFile(source,
        wordDocument(
            {QStringLiteral("Quarterly report"), QStringLiteral("Revenue grew in every region")}));
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    ASSERT_EQ(library.convert(source, output), 0) << server().errorLog().toStdString();
    // Create returned when the job ended: the file is there.
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    EXPECT_EQ(pagesOf(output), 1);
    EXPECT_EQ(wordsOf(output).toStdString(), "Quarterly report Revenue grew in every region");
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(output, 0, 72)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
    EXPECT_EQ(defaultPrinter(), before);

    // A document the office program cannot load: failure, no file, no job.
    const QString broken = path(QStringLiteral("broken.docx"));
    writeFile(broken, QByteArray("PK\x03\x04 cut short", 15));
    const QString none =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(none);
    EXPECT_EQ(library.convert(broken, none), -3);
    EXPECT_FALSE(QFile::exists(none));
    qx::platform::SettingsStore::instance().deleteTree(qx::platform::HKEY_CURRENT_USER, kCallerKey);
}

TEST_F(CreatorQueue, AJobAskingForAPasswordIsProtectedAndHandedToTheProxy)
{
    // The proxy program beside the driver records its arguments.
    const QString driverFolder =
        QFileInfo(server().settingsFolder()).path() + QStringLiteral("/bin/lib");
    const QString proxy = driverFolder + QStringLiteral("/QelPrinter_Proxy");
    const QString record = path(QStringLiteral("proxy.log"));
    writeFile(proxy, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + "'\n");
    QFile::setPermissions(proxy,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
            QFile::ExeOther);
    struct RemoveProxy {
        QString path;
        ~RemoveProxy() { QFile::remove(path); }
    } removeProxy {proxy};

    // The printing program's settings file asks for a password; its device mode names it.
    qx::fxc::CFXC_DataExchange settings;
    ASSERT_EQ(settings.CreateSettingsFile(), 1);
    ASSERT_TRUE(settings.WriteInt(u"Security", u"EncryptType", 1));
    ASSERT_TRUE(settings.WriteInt(u"Security", u"Cipher", 1));
    ASSERT_TRUE(settings.WriteString(u"Security", u"UserPassword", u"open sesame"));
    qx::fxc::FXC_DEVMODE dm {};
    dm.pub.dmSize = 220;
    dm.pub.dmDriverExtra = 520;
    std::copy_n(settings.GetFilePath(), 259, dm.filePath);
    const QByteArray option = QByteArray(reinterpret_cast<const char*>(&dm), sizeof dm).toBase64();
    const QString pdf = path(QStringLiteral("letter.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sPAPERSIZE=a4"),
            QStringLiteral("-o"), pdf, QStringLiteral("-c"),
            QStringLiteral("/Helvetica findfont 30 scalefont setfont 72 700 moveto (Sealed letter) "
                           "show showpage")},
        &code);
    ASSERT_EQ(code, 0);
    const QString output =
        qx::platform::privateResultName(QStringLiteral(".pdf"));  // the program's results folder
    handOver(output);
    QString answer;
    server().runClient(QStringLiteral("lp"),
        {QStringLiteral("-d"), kQueue, QStringLiteral("-o"),
            QStringLiteral("qx-devmode=") + QString::fromLatin1(option), pdf},
        &answer);
    const int job = CupsServer::jobIdOf(answer);
    ASSERT_GT(job, 0) << answer.toStdString();
    ASSERT_FALSE(server().waitForJobEnd(job).isEmpty());
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    const QString check = runTool(QStringLiteral("qpdf"),
        {QStringLiteral("--password=open sesame"), QStringLiteral("--check"), output}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
    EXPECT_NE(code, 0);
    const QString info = runTool(
        QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), QStringLiteral("open sesame"), output});
    EXPECT_TRUE(info.simplified().contains(QStringLiteral(
        "Encrypted: yes (print:yes copy:yes change:yes addNotes:yes algorithm:AES)")))
        << info.toStdString();
    EXPECT_TRUE(info.simplified().contains(QStringLiteral("Pages: 1"))) << info.toStdString();
    // The secrets are gone from the settings file; the proxy got the path as one argument.
    char16_t left[64] = {};
    settings.ReadString(u"Security", u"UserPassword", left, u"missing", 64);
    EXPECT_EQ(QString::fromUtf16(left), QString());
    int type = -1;
    settings.ReadInt(u"Security", u"EncryptType", type, -1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts),
        (QStringList {QStringLiteral("4"), QStringLiteral("-o"), QStringLiteral("1"),
            QStringLiteral("-c"), output}));
    settings.DeleteSettingsFile();
}

}  // namespace
}  // namespace qx::creator::test
