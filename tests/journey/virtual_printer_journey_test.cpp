// Printing to the virtual printer as a person does it: "QuorixPDF /t file "QuorixPDF Printer""
// sends the document of shapes, images and a translucent square to the QuorixPDF
// queue of a private CUPS server, whose backend and driver write Untitled1.pdf: a sound file
// that looks like the document. A document whose fonts have no program comes out with installed
// faces embedded and its words kept.
#include "journey.h"

#include "../printer_drv/shapes_job.h"
#include "../printer_drv/text_job.h"
#include "cups_server.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "interop.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifdef QX_BACKEND
namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kQueue = QStringLiteral("QuorixPDF_Printer");

QString runTool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

class VirtualPrinterJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        int code = 0;
        const QString ppd = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"), QStringLiteral("--ppd")},
            &code);
        ASSERT_EQ(code, 0);
        const QString filter = runTool(QStringLiteral("bash"),
            {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
                QStringLiteral("--filter")},
            &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(server.addPdfPrinterQueue(kQueue, QStringLiteral(QX_BACKEND),
            QStringLiteral(QX_DRIVER_LIBRARY), ppd.toUtf8(), filter.toUtf8()))
            << server.error().toStdString();
        // The driver (the job's user's settings under the server) writes into the test's folder.
        const QByteArray old = qgetenv("QX_SETTINGS_DIR");
        qputenv("QX_SETTINGS_DIR", server.settingsFolder().toUtf8());
        qx::platform::SettingsStore::resetInstance();
        const bool written = qx::fxc::CreateUserSettingsKey() &&
            qx::fxc::WriteUserMultiStringSetting(u"Folder", out.toStdU16String().c_str()) &&
            qx::fxc::WriteUserDwordSetting(u"GDIPunt", 1) &&
            qx::fxc::WriteUserDwordSetting(u"OpenFile", 0);
        qputenv("QX_SETTINGS_DIR", old);
        qx::platform::SettingsStore::resetInstance();
        ASSERT_TRUE(written);
    }
    void TearDown() override { server.removeQueue(kQueue); }

    // Whether the job's file is there and passes qpdf within the time a job takes.
    static bool waitForWholeFile(const QString& written)
    {
        return ProgramFixture::WaitFor(
            [&] {
                QFile f(written);
                return f.exists() && f.size() > 0 &&
                    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), written})
                        .contains(QStringLiteral("No syntax"));
            },
            90000);
    }

    CupsServer& server = CupsServer::shared();
    QTemporaryDir m_dir;
    QString out;
};

TEST_F(VirtualPrinterJourney, PrintingShapesToTheVirtualPrinterWritesThemIntoAPdf)
{
    ProgramFixture program;
    Journey person(program);
    const QString ps =
        person.WriteFile(QStringLiteral("shapes.ps"), qx::fxc::test::shapesPostScript(false));
    const QString file = QFileInfo(ps).path() + QStringLiteral("/shapes.pdf");
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dALLOWPSTRANSPARENCY"), QStringLiteral("-sDEVICE=pdfwrite"),
            QStringLiteral("-o"), file, ps},
        &code);
    ASSERT_EQ(code, 0);
    // The printer's name as a person types it.
    ASSERT_TRUE(person.Start({QStringLiteral("/t"), file, QStringLiteral("QuorixPDF Printer")}));
    const QString written = out + QStringLiteral("/Untitled1.pdf");
    ASSERT_TRUE(waitForWholeFile(written)) << server.errorLog().toStdString();
    const QImage input = qx::test::renderWithOther(QStringLiteral("pdftoppm"), file, 0, 40);
    const QImage printed = qx::test::renderWithOther(QStringLiteral("pdftoppm"), written, 0, 40);
    ASSERT_FALSE(input.isNull());
    ASSERT_FALSE(printed.isNull());
    EXPECT_LT(qx::test::pictureDifference(input, printed), 0.08);
    // The translucent square is kept.
    const QRgb at = printed.pixel(435 * 40 / 72, (842 - 135) * 40 / 72);
    EXPECT_NEAR(qGreen(at), qGreen(input.pixel(435 * 40 / 72, (842 - 135) * 40 / 72)), 40);
    // The document stays open.
    EXPECT_TRUE(person.FindShown(QStringLiteral("shapes.pdf")));
}

TEST_F(VirtualPrinterJourney, PrintingTextInFontsWithoutProgramsEmbedsInstalledFaces)
{
    ProgramFixture program;
    Journey person(program);
    const QString file = person.WriteFile(
        QStringLiteral("letters.pdf"), qx::fxc::test::textjob::missingProgramsJobPdf());
    ASSERT_TRUE(person.Start({QStringLiteral("/t"), file, QStringLiteral("QuorixPDF Printer")}));
    const QString written = out + QStringLiteral("/Untitled1.pdf");
    ASSERT_TRUE(waitForWholeFile(written)) << server.errorLog().toStdString();
    // Every font embedded, none under the name nobody has; the same words.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {written});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(rows.size(), 3) << fonts.toStdString();
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("QxNowhereSans"))) << fonts.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"),
        {QStringLiteral("-enc"), QStringLiteral("UTF-8"), written, QStringLiteral("-")});
    EXPECT_EQ(text.simplified().toStdString(), qx::fxc::test::textjob::kMissingProgramsWords);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(written, 0, 72))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
}

}  // namespace
#endif
