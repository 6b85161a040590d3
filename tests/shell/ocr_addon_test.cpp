/*
 * Runs the OCR add-on's download, unpack and install steps against a loopback HTTP server and a
 * temporary folder. Downloading writes the archive to disk and its progress to the settings, and a
 * resume continues from what an earlier run left. Unpacking checks the archive against a detached
 * signature and then replaces the engine folder. The base fixture redirects settings and data
 * through environment variables, and the derived one adds a test key and an existing engine to be
 * replaced or kept.
 */
#include "shell/ocr_addon.h"

#include "ocr_test_support.h"
#include "platform/settings_store.h"
#include "shell/ocr_install_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qx::shell;
using qx::test::AddonServer;
using qx::test::ReadFile;
using qx::test::WriteFile;

// Progress as the dialog would show it.
struct Recorder : OcrProgress {
    // Texts and percentages are kept as a history, so tests can check their order; the bar
    // position keeps just the latest value.
    QStringList statuses;
    QList<int> percents;
    // Stays at -1 until a range is set.
    int upper = -1;
    int pos = 0;
    bool filled = false;
    void SetRange(int u) override { upper = u; }
    void SetPos(int p) override { pos = p; }
    void FillBar() override { filled = true; }
    void SetStatusText(const QString& text) override { statuses.append(text); }
    void SetPercentText(int p) override { percents.append(p); }
    void SwitchToExtracting() override {}
};

class OcrAddonTest : public ::testing::Test {
protected:
    OcrAddonTest()
    {
        previousSettings_ = qgetenv("QX_SETTINGS_DIR");
        previousData_ = qgetenv("XDG_DATA_HOME");
        qputenv("QX_SETTINGS_DIR", dir_.filePath(QStringLiteral("settings")).toUtf8());
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
        // The store is a shared instance, so it is dropped after the variables change; the next
        // use then opens it under the temporary folder.
        qx::platform::SettingsStore::resetInstance();
        // Some tests write the archive directly, without a download, and need its folder to exist.
        QDir().mkpath(OcrAddonFolder());
        // 5000 letters in a pattern that repeats every 26 bytes. A resume at 2000 is not a
        // multiple of 26, so bytes appended from the wrong offset would not match.
        for (int i = 0; i < 5000; ++i)
            body_.append(static_cast<char>('a' + (i * 7) % 26));
        server_.body = body_;
    }
    ~OcrAddonTest() override
    {
        qputenv("QX_SETTINGS_DIR", previousSettings_);
        qputenv("XDG_DATA_HOME", previousData_);
        // Reset again once the old variables are back, so later tests do not keep a store from the
        // temporary folder.
        qx::platform::SettingsStore::resetInstance();
    }
    QString url() const { return server_.Url() + QString::fromLatin1(kOcrObjectPath); }

    QTemporaryDir dir_;
    QByteArray previousSettings_;
    QByteArray previousData_;
    QByteArray body_;
    AddonServer server_;
};

TEST_F(OcrAddonTest, FreshDownloadRecordsEveryChunkAndEndsAtOneHundred)
{
    Recorder progress;
    const QString path = OcrArchivePath();
    ASSERT_TRUE(WriteFile(path, QByteArray(9000, 'x')));  // a stale archive is truncated
    EXPECT_EQ(gDownloadFile(url(), path, &progress, false), kOcrDownloaded);
    EXPECT_EQ(ReadFile(path), body_);
    // Success clears the partial size and sets the finished flag, which leaves nothing to resume.
    EXPECT_EQ(ReadOcrValue(kOcrCurDownloadSize), 0u);
    EXPECT_EQ(ReadOcrValue(kOcrIsDownloadFinished), 1u);
    EXPECT_EQ(ReadOcrValue(kOcrCurPos), static_cast<std::uint32_t>(progress.pos));
    // Four full chunks hold 4096 bytes, so 5000 need at least a fifth. The network may deliver
    // smaller pieces, hence a lower bound and no exact count.
    EXPECT_GE(progress.pos, 5);  // at most 1024 bytes a chunk
    EXPECT_EQ(progress.upper, 5000 / kOcrChunkSize);
    ASSERT_GE(progress.percents.size(), 2);
    EXPECT_EQ(progress.percents.last(), 100);
    // 100 may appear only as the last value.
    for (qsizetype i = 0; i + 1 < progress.percents.size(); ++i)
        EXPECT_LT(progress.percents[i], 100) << i;
    EXPECT_TRUE(progress.filled);
    const QList<QByteArray> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith("GET /down.php?softid=pluginpdfocr HTTP/1.1"));
    EXPECT_TRUE(requests[0].contains("\r\nAccept-Language:"));
    // A fresh download asks for the whole file even though an archive was already on disk.
    EXPECT_FALSE(requests[0].contains("Range:"));
}

TEST_F(OcrAddonTest, ResumeAsksForTheRestAndStartsOverWhenTheServerSendsAll)
{
    // In the first pass the server sends the missing 3000 bytes with 206; in the second it sends
    // all 5000 with 200. The second must restart the file, or it would end up 7000 bytes long.
    for (const bool ignoreRange : {false, true}) {
        SCOPED_TRACE(ignoreRange);
        server_.ignoreRange = ignoreRange;
        const QString path = OcrArchivePath();
        ASSERT_TRUE(WriteFile(path, body_.left(2000)));
        // The recorded size matches the 2000 bytes on disk.
        WriteOcrValue(kOcrCurDownloadSize, 2000);
        Recorder progress;
        EXPECT_EQ(gDownloadFile(url(), path, &progress, true), kOcrDownloaded);
        EXPECT_EQ(ReadFile(path), body_);
        EXPECT_TRUE(server_.Requests().last().contains("\r\nRange: bytes=2000-\r\n"));
    }
}

TEST_F(OcrAddonTest, ResumedFileOfTheFullLengthIsCompleteAtOnce)
{
    // The server answers a range starting at 5000 with 416, or with the whole body when it ignores
    // ranges. Both must count as complete and leave the file as it is.
    for (const bool ignoreRange : {false, true}) {
        SCOPED_TRACE(ignoreRange);
        server_.ignoreRange = ignoreRange;
        ASSERT_TRUE(WriteFile(OcrArchivePath(), body_));
        EXPECT_EQ(gDownloadFile(url(), OcrArchivePath(), nullptr, true), kOcrAlreadyComplete);
        EXPECT_EQ(ReadFile(OcrArchivePath()), body_);
    }
}

TEST_F(OcrAddonTest, FailuresAnswerTheirCodesAndKeepWhatArrived)
{
    // A port nobody listens on.
    QString closedUrl;
    {
        // The inner scope ends the server, so its port is closed while the URL is kept.
        AddonServer gone;
        closedUrl = gone.Url() + QString::fromLatin1(kOcrObjectPath);
    }
    const QString path = OcrArchivePath();
    // A null text means that only the code is checked. The status matters just for the rows that
    // reach the running server.
    const struct {
        QString url;
        QString path;
        int status;
        int result;
        const char* text;
    } cases[] = {
        {QString(), path, 200, kOcrEmptyUrl, nullptr},
        {url(), QString(), 200, kOcrEmptyPath, nullptr},
        {QStringLiteral("ftp://127.0.0.1/x"), path, 200, kOcrBadUrl, nullptr},
        {QStringLiteral("not a url"), path, 200, kOcrBadUrl, nullptr},
        {closedUrl, path, 200, kOcrNoConnection, "Can not connect to qel server, error code:-2."},
        {url(), path, 404, kOcrBadStatus, "Can not connect to QuorixSoft server, error code:-4."},
        {url(), dir_.filePath(QStringLiteral("no/such/folder/a.zip")), 200, kOcrFileError,
            "Some exception occurred when download files, error code:-7."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        server_.status = c.status;
        Recorder progress;
        EXPECT_EQ(gDownloadFile(c.url, c.path, &progress, false), c.result);
        if (c.text) {
            ASSERT_FALSE(progress.statuses.isEmpty());
            EXPECT_EQ(progress.statuses.last(), QString::fromUtf8(c.text));
        }
    }
    // A response cut short keeps its bytes and the state for a resume.
    server_.status = 200;
    // The header still announces 5000 bytes but the connection closes after 3000, so the client
    // can tell that the rest is missing.
    server_.cutAfter = 3000;
    Recorder progress;
    EXPECT_EQ(gDownloadFile(url(), path, &progress, false), kOcrIncomplete);
    EXPECT_EQ(ReadFile(path), body_.left(3000));
    EXPECT_EQ(ReadOcrValue(kOcrCurDownloadSize), 3000u);
    EXPECT_FALSE(progress.percents.contains(100));
    server_.cutAfter = -1;
    // Continues from the recorded 3000 bytes, so the final file is made of two responses.
    EXPECT_EQ(gDownloadFile(url(), path, &progress, true), kOcrDownloaded);
    EXPECT_EQ(ReadFile(path), body_);
}

TEST_F(OcrAddonTest, StopFlagEndsTheTransferWithoutSuccess)
{
    // Raised before the call starts. The caller owns the flag and must keep it alive during the
    // transfer; the result is the same code as for a connection cut short.
    std::atomic<bool> stop {true};
    EXPECT_EQ(gDownloadFile(url(), OcrArchivePath(), nullptr, false, &stop), kOcrIncomplete);
}

class OcrUnpackTest : public OcrAddonTest {
protected:
    OcrUnpackTest()
    {
        // The base constructor has already moved the settings to the temporary folder, so the test
        // key is stored there and is used in place of the built-in one.
        qx::platform::SettingsStore::instance().setString(qx::platform::HKEY_CURRENT_USER,
            kOcrAddonKey, kOcrPublicKey, QString::fromLatin1(key_.PublicPem()));
        engine_ = OcrEngineFolder();
        QDir().mkpath(engine_);
        // A marker for the old engine: it must vanish after a successful unpack and survive a
        // failed one.
        WriteFile(engine_ + QStringLiteral("/working.dat"), "old engine");
    }
    void place(const QByteArray& archive, const QByteArray& signature)
    {
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(WriteFile(OcrArchivePath(), archive));
        ASSERT_TRUE(WriteFile(OcrSignaturePath(), signature));
    }
    // Mixes two ordinary files with entries that must not be written: paths that climb out, an
    // absolute path and a symbolic link. "bin/../../up.txt" starts inside the engine folder but
    // resolves to its parent.
    QByteArray goodArchive() const
    {
        return qx::test::MakeArchive({{"bin", {}, true}, {"bin/engine.dat", "engine"},
            {"../escaped.txt", "x"}, {"/tmp/qx_ocr_absolute.txt", "x"}, {"bin/../../up.txt", "x"},
            {"link", "/etc/passwd", false, true}, {"readme.txt", "hello"}});
    }

    qx::test::SigningKey key_;
    QString engine_;
};

TEST_F(OcrUnpackTest, SignedArchiveReplacesTheEngineAndUnsafeItemsStayOut)
{
    const QByteArray archive = goodArchive();
    place(archive, key_.Sign(archive));
    Recorder progress;
    // Skipped entries do not make the unpack fail; the ordinary files are still installed.
    ASSERT_EQ(gUnzipOCRFiles(OcrArchivePath(), engine_, &progress), kOcrUnzipped);
    EXPECT_EQ(ReadFile(engine_ + QStringLiteral("/bin/engine.dat")), "engine");
    EXPECT_EQ(ReadFile(engine_ + QStringLiteral("/readme.txt")), "hello");
    // The folder is replaced as a whole, not merged with the old one.
    EXPECT_FALSE(QFileInfo::exists(engine_ + QStringLiteral("/working.dat")));
    EXPECT_FALSE(QFileInfo::exists(engine_ + QStringLiteral("/link")));
    const QString parent = QFileInfo(engine_).absolutePath();
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/up.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/qx_ocr_absolute.txt")));
    EXPECT_FALSE(QFileInfo::exists(engine_ + QStringLiteral(".new")));
}

TEST_F(OcrUnpackTest, ArchivesThatFailKeepTheWorkingEngine)
{
    const QByteArray archive = goodArchive();
    qx::test::SigningKey stranger;
    QByteArray tampered = archive;
    // Flips one bit in the middle of the archive while the signature still belongs to the original
    // bytes.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 1);
    // Not an archive, but signed with the accepted key: it passes the signature check and fails at
    // opening, which has its own code.
    const QByteArray garbage(3000, 'g');
    const struct {
        QByteArray archive;
        QByteArray signature;
        int result;
    } cases[] = {
        {archive, stranger.Sign(archive), kOcrBadArchiveFile},
        {tampered, key_.Sign(archive), kOcrBadArchiveFile},
        {archive, QByteArray(), kOcrBadArchiveFile},
        {garbage, key_.Sign(garbage), kOcrCannotOpenArchive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        place(c.archive, c.signature);
        EXPECT_EQ(gUnzipOCRFiles(OcrArchivePath(), engine_, nullptr), c.result);
        // No failed case touches the engine, so the loop needs no fresh setup between rows.
        EXPECT_EQ(ReadFile(engine_ + QStringLiteral("/working.dat")), "old engine");
        EXPECT_FALSE(QFileInfo::exists(engine_ + QStringLiteral("/bin/engine.dat")));
    }
    // Without the signature file nothing is unpacked either.
    QFile::remove(OcrSignaturePath());
    // The garbage from the last row is still on disk. The answer is the signature code and not the
    // opening one, so the signature is checked first.
    EXPECT_EQ(gUnzipOCRFiles(OcrArchivePath(), engine_, nullptr), kOcrBadArchiveFile);
}

TEST_F(OcrUnpackTest, InstallStepRecordsOnlyASuccess)
{
    const QByteArray archive = goodArchive();
    {
        // Signed by a key made on the spot, which the settings do not know.
        place(archive, qx::test::SigningKey().Sign(archive));
        CPE_InstallOCRDlg dialog(nullptr, true, nullptr);
        EXPECT_NE(UnzipOcrAddon(dialog), kOcrUnzipped);
        EXPECT_EQ(dialog.StatusText()->text(), "Fail to extract ocr files...");
        EXPECT_EQ(ReadOcrValue(kOcrIsInstalled), 0u);
        // A failed install keeps the archive; the successful one below deletes it.
        EXPECT_TRUE(QFileInfo::exists(OcrArchivePath()));
    }
    {
        place(archive, key_.Sign(archive));
        CPE_InstallOCRDlg dialog(nullptr, true, nullptr);
        EXPECT_EQ(UnzipOcrAddon(dialog), kOcrUnzipped);
        EXPECT_EQ(dialog.StatusText()->text(), "Install complete...");
        EXPECT_EQ(ReadOcrValue(kOcrIsInstalled), 1u);
        EXPECT_FALSE(QFileInfo::exists(OcrArchivePath()));
        EXPECT_EQ(ReadFile(engine_ + QStringLiteral("/bin/engine.dat")), "engine");
    }
}

TEST(OcrSignature, BuiltInKeyIsUsedWithoutTheSetting)
{
    qx::test::SigningKey key;
    EXPECT_TRUE(VerifyDetachedSignature("data", key.Sign("data"), key.PublicPem()));
    // An unreadable key counts as a failed check.
    EXPECT_FALSE(VerifyDetachedSignature("data", key.Sign("data"), "not a key"));
    EXPECT_TRUE(OcrPublicKey().startsWith("-----BEGIN PUBLIC KEY-----"));
}

}  // namespace
