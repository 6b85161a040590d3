// "QuorixPDF /t file printer" on one of the program's own virtual printers (a queue whose PPD
// names "QuorixPDF Printer Driver"): the job carries the device mode of the printer's
// user-interface driver qel_pnx_ui, whose private part names the driver's settings file.
#include "program_fixture.h"

#include "cups_server.h"
#include "platform/printer_devmode.h"
#include "platform/printer_ui_library.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using qx::test::CupsServer;
using qx::test::ProgramFixture;

// Prints through a queue on the test CUPS server, then works backwards from the job: its option
// text gives the device mode, the device mode gives a path, and the path leads to a file on disk.
TEST(VirtualPrinter, APrintJobCarriesTheDriversDeviceModeAndSettingsFile)
{
    CupsServer& server = CupsServer::shared();
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(
        server.addQueue(QStringLiteral("QXPdf"), QStringLiteral("QuorixPDF Printer Driver")));
    ProgramFixture program;
    const QString file = program.MakePdf(2, QStringLiteral("a.pdf"));
    // The server is shared, so its job list may not be empty; with 3 earlier jobs, the run must
    // leave exactly 4.
    const QList<int> before = server.printedJobs();
    ASSERT_TRUE(program.Start({QStringLiteral("/t"), file, QStringLiteral("QXPdf")}));
    QList<int> jobs;
    // The result is not tested here, because the size check below fails both when no job came and
    // when more than one did.
    ProgramFixture::WaitFor([&] {
        jobs = server.printedJobs();
        return jobs.size() > before.size();
    });
    ASSERT_EQ(jobs.size(), before.size() + 1);
    const qx::test::PrintedJob job = server.waitForJob(jobs.last());
    ASSERT_TRUE(job.found);
    ASSERT_NE(qx::platform::PrinterUiLibrary::shared(), nullptr) << "the driver was loaded";

    const QByteArray devMode =
        QByteArray::fromBase64(job.option(QStringLiteral("qx-devmode")).toLatin1());
    // 740 is the public 220 bytes plus the 520 private ones; a missing option decodes to nothing
    // and stops here, before the raw reads below.
    ASSERT_EQ(devMode.size(), 740);
    const qx::platform::DevMode* dm = qx::platform::devModeOf(devMode);
    EXPECT_EQ(qx::platform::devModeText(dm->dmDeviceName), QStringLiteral("BrevikPDF Printer"));
    EXPECT_EQ(dm->dmSize, 220);
    EXPECT_EQ(dm->dmDriverExtra, 520);
    EXPECT_EQ(dm->dmTTOption, 4) << "the driver's default, not the queue's";
    const auto* path = reinterpret_cast<const char16_t*>(devMode.constData() + 220);
    int length = 0;
    // 260 UTF-16 units fill the 520 private bytes exactly, so the bound keeps an unterminated path
    // from being read past the buffer.
    while (length < 260 && path[length])
        ++length;
    ASSERT_LT(length, 260) << "a terminated path";
    const QString settings = QString::fromUtf16(path, length);
    const QFileInfo info(settings);
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("FXCPrivate_"))) << settings.toStdString();
    EXPECT_EQ(info.absolutePath(),
        program.Folder() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator"));
    // lstat does not follow a symbolic link, so a link in the file's place would fail the S_ISREG
    // check.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(settings).constData(), &st), 0) << "the file exists";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(job.option(QStringLiteral("media")), QStringLiteral("iso_a4_210x297mm"));
    program.Stop();
}

}  // namespace
