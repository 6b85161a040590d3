// The real program's conversion to PDF and its registration as the default PDF application, with
// the desktop folders and the settings in the test's own folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "host/app_impl.h"
#include "host/file_association.h"
#include "host/pdf_conversion.h"
#include "platform/image_writers.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/web_address.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view_commands.h"
#include "viewer/page_viewer.h"

namespace {

using qx::platform::HKEY_CURRENT_USER;
using qx::platform::SettingsStore;

// The fixture does not start the program itself, because one test starts it with `-register` and
// the others without. The variables have to be set before that start, so a test calls Start() in
// its own body, after SetUp has run.
class ProgramConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each variable gets a folder named after itself in lower case, for example
        // `<folder>/xdg_data_home`, so the data and configuration folders stay apart from each
        // other and from the user's desktop.
        for (const char* v : kVars)
            qputenv(v, m_program.Folder().toLocal8Bit() + '/' + QByteArray(v).toLower());
    }
    void TearDown() override
    {
        // Stopping comes first so that the program still sees the test's folders while it shuts
        // down; with the variables gone it could write to the user's own.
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
    // Three bytes a pixel: 960 * 480 * 3 = 1382400 bytes, a dark grey picture. The cast makes the
    // product a size_t before it is passed on.
    scan.pixels.assign(std::size_t(960) * 480 * 3, 40);
    const QString tiff = m_program.Folder() + QLatin1String("/scan.TIFF");
    ASSERT_TRUE(qx::platform::writeTiff({&scan}, {{}}, tiff));
    const QString output = m_program.Folder() + QLatin1String("/scan.pdf");
    ASSERT_EQ(m_program.Host()->ConvertToPDF(tiff, output, 0), 0);
    // QProcess::execute returns a negative number when the tool cannot be started, so a machine
    // without qpdf fails here as a damaged file does.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}), 0);
    ASSERT_TRUE(m_program.Open(output));
    EXPECT_EQ(m_program.PageCount(), 1);

    // The creation library beside the program cannot read a missing image: 3, and no stale
    // hand-over value.
    const QString letter = m_program.Folder() + QLatin1String("/letter.tif");
    // No file is ever written under this name, so the conversion starts without a readable source.
    // The output would be `letter.tif.pdf`, and the last check makes sure that nothing was left
    // there.
    EXPECT_EQ(m_program.Host()->ConvertToPDF(letter, letter + QLatin1String(".pdf"), 0), 3);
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
    // The start values matter: `own` has to change from 0 to 1, while `second` starts at 1 so that
    // a stray write of 0 would show.
    int first = 0, second = 1, own = 0;
    EXPECT_EQ(CheckDefaultPdfHandler(&first, &second, &own), 1);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(second, 1);  // left alone when the answer is 1
}

TEST_F(ProgramConversion, SetToDefaultRegistersOnceThenOnlySaysSo)
{
    ASSERT_TRUE(m_program.Start());
    CMainFrame* frame = m_program.MainFrame();
    qx::view::PDE_CmdUI before;
    ASSERT_TRUE(frame->UpdateFrameCommand(3241, before));
    EXPECT_FALSE(before.checked);

    frame->OnCommand(3241);
    EXPECT_EQ(qx::host::defaultDesktopId(QStringLiteral("application/pdf")),
        QStringLiteral("QuorixPDF.Document.desktop"));
    // The first run has to be silent; the count of 1 further down then belongs to the second run
    // alone.
    EXPECT_EQ(m_program.Prompter().count(), 0);
    qx::view::PDE_CmdUI after;
    ASSERT_TRUE(frame->UpdateFrameCommand(3241, after));
    EXPECT_TRUE(after.checked);

    // Already the default: one information message naming the program, nothing registered.
    frame->OnCommand(3241);
    ASSERT_EQ(m_program.Prompter().count(), 1);
    EXPECT_EQ(m_program.Prompter().last().text,
        QStringLiteral("QuorixPDF is already your default PDF viewer."));
    EXPECT_TRUE(m_program.Prompter().last().flags & qx::platform::MB_ICONINFORMATION);
}

TEST_F(ProgramConversion, SupportAndFitHeightCommandsAct)
{
    ASSERT_TRUE(m_program.Start());
    QList<QUrl> opened;
    // The opener stands in for the desktop's browser until the test ends. `opened` is declared
    // before it and so outlives the lambda that refers to it.
    qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    m_program.MainFrame()->OnCommand(33374);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://www.quorixpdf.com/support"));

    ASSERT_TRUE(m_program.Open(m_program.MakePdf(3)));
    m_program.MainFrame()->OnCommand(qx::view::kCmdFitHeight);
    qx::test::ProgramFixture::ProcessEvents();
    ASSERT_NE(m_program.PageWindow(), nullptr);
    EXPECT_EQ(m_program.PageWindow()->GetViewer()->GetZoomMode(), 5);
}

}  // namespace
