// The real program's conversion to PDF and its registration as the default PDF application, with
// the desktop folders and the settings in the test's own folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "host/app_impl.h"
#include "host/file_association.h"
#include "host/pdf_conversion.h"
#include "platform/image_writers.h"
#include "platform/settings_store.h"
#include "program_fixture.h"

namespace {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

class ProgramConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : kVars)
            qputenv(v, m_program.Folder().toLocal8Bit() + '/' + QByteArray(v).toLower());
    }
    void TearDown() override
    {
        m_program.Stop();
        for (const char* v : kVars)
            qunsetenv(v);
    }
    static constexpr const char* kVars[] = {
        "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
    qx::test::ProgramFixture m_program;
};

TEST_F(ProgramConversion, TiffOpensAsOnePageAndOtherFilesNeedTheLibrary)
{
    ASSERT_TRUE(m_program.Start());
    qx::platform::PageImage scan;
    scan.width = 960;
    scan.height = 480;
    scan.pixels.assign(std::size_t(960) * 480 * 3, 40);
    const QString tiff = m_program.Folder() + QLatin1String("/scan.TIFF");
    ASSERT_TRUE(qx::platform::writeTiff({&scan}, {{}}, tiff));
    const QString output = m_program.Folder() + QLatin1String("/scan.pdf");
    ASSERT_EQ(m_program.Host()->ConvertToPDF(tiff, output, 0), 0);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}), 0);
    ASSERT_TRUE(m_program.Open(output));
    EXPECT_EQ(m_program.PageCount(), 1);

    // The program folder has no creation library: 1, and no stale hand-over value.
    const QString letter = m_program.Folder() + QLatin1String("/letter.tif");
    EXPECT_EQ(m_program.Host()->ConvertToPDF(letter, letter + QLatin1String(".pdf"), 0), 1);
    EXPECT_FALSE(SettingsStore::instance().valueExists(HKEY_CURRENT_USER,
        QString::fromUtf16(qx::host::kPdfCreatorKey),
        QString::fromUtf16(qx::host::kPdfCreatorFileName)));
    EXPECT_FALSE(QFile::exists(letter + QLatin1String(".pdf")));
}

TEST_F(ProgramConversion, RegisterMakesTheProgramTheDefault)
{
    ASSERT_TRUE(m_program.Start({QStringLiteral("-register")}));
    EXPECT_EQ(qx::host::defaultDesktopId(QStringLiteral("application/pdf")),
        QStringLiteral("QuorixPDF.Document.desktop"));
    EXPECT_EQ(qx::host::defaultDesktopId(QStringLiteral("application/vnd.fdf")),
        QStringLiteral("QuorixPDF.FDFDoc.desktop"));
    int first = 0, second = 1, own = 0;
    EXPECT_EQ(CheckDefaultPdfHandler(&first, &second, &own), 1);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(second, 1);  // left alone when the answer is 1
}

}  // namespace
