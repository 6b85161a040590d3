// The program started again with "-unzipocr" as its own process: it unpacks the signed add-on
// archive before its window opens, then goes on as usual (it ends once its page is drawn).
#include "ocr_test_support.h"
#include "platform/settings_store.h"
#include "shell/ocr_addon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qx::shell;

// One page of 200 by 200 units with a filled square. It has no cross-reference table, so the
// reader has to find the objects by scanning.
const QByteArray kPdf =
    "%PDF-1.4\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >> endobj\n"
    "4 0 obj << /Length 26 >> stream\n0 0 0 rg 50 50 100 100 re f\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

TEST(ProgramRestart, UnzipSwitchInstallsTheSignedArchive)
{
    QTemporaryDir dir;
    const QByteArray previousSettings = qgetenv("QX_SETTINGS_DIR");
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    // Set in this process as well as in the child's environment below, because the path helpers
    // and the settings used for the preparation must point to the same folders as the program
    // will.
    qputenv("QX_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qx::platform::SettingsStore::resetInstance();

    qx::test::SigningKey key;
    // The started program shares no memory with the test, so the key reaches it through the stored
    // settings.
    qx::platform::SettingsStore::instance().setString(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey,
        kOcrPublicKey, QString::fromLatin1(key.PublicPem()));
    const QByteArray archive =
        qx::test::MakeArchive({{"tools", {}, true}, {"tools/recognizer.bin", "engine bytes"}});
    // Made by hand, since this test does not use the add-on fixture.
    ASSERT_TRUE(QDir().mkpath(OcrAddonFolder()));
    ASSERT_TRUE(qx::test::WriteFile(OcrArchivePath(), archive));
    ASSERT_TRUE(qx::test::WriteFile(OcrSignaturePath(), key.Sign(archive)));
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(qx::test::WriteFile(pdf, kPdf));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the window open without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QX_SETTINGS_DIR"), dir.filePath(QStringLiteral("settings")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("QX_TEST_SNAPSHOT"), dir.filePath(QStringLiteral("window.png")));
    QProcess program;
    program.setProcessEnvironment(env);
    // The program is expected next to the test binary.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"),
        {pdf, QStringLiteral("-unzipocr")});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Waits up to a minute, as the run includes unpacking, opening the window and drawing the
    // page.
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not finish";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    // The child changed the settings on disk after this process had opened its store, so the store
    // is dropped to make the next read see the new values.
    qx::platform::SettingsStore::resetInstance();
    EXPECT_EQ(ReadOcrValue(kOcrIsInstalled), 1u);
    EXPECT_EQ(qx::test::ReadFile(OcrEngineFolder() + QStringLiteral("/tools/recognizer.bin")),
        "engine bytes");
    // The archive is deleted after a successful install.
    EXPECT_FALSE(QFileInfo::exists(OcrArchivePath()));

    // The variables go back first and the store is reset after them, so the next test opens its
    // settings in the usual place.
    qputenv("QX_SETTINGS_DIR", previousSettings);
    qputenv("XDG_DATA_HOME", previousData);
    qx::platform::SettingsStore::resetInstance();
}

}  // namespace
