// The About box and the OCR add-on's road in the running program: download from a server on
// 127.0.0.1, the restart request, and the restarted program unpacking the archive.
#include "program_fixture.h"

#include "../shell/ocr_test_support.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/shell_routines.h"
#include "host/tool.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "shell/ocr_addon.h"
#include "shell/ocr_install_dlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace qx::shell;
using qx::test::ProgramFixture;

// Finds an action by the command id kept in its data. The first pass covers actions that are
// children in the menu bar's object tree; the second asks the menus for their action lists, which
// can hold actions owned elsewhere, such as by the frame. Returns null when no action carries the
// id. An action without data reads as 0, so 0 is no usable id here.
QAction* menuAction(CMainFrame* frame, int id)
{
    for (QAction* action : frame->menuBar()->findChildren<QAction*>())
        if (action->data().toInt() == id)
            return action;
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->data().toInt() == id)
                return action;
    return nullptr;
}

// Both the widget type and the control id must match. The callers use the result without a null
// check, so the ids they pass have to exist in the dialog with that type.
template <class T> T* byId(QWidget* dialog, int id)
{
    for (T* child : dialog->findChildren<T*>())
        if (qx::host::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

TEST(ProgramAbout, HelpAboutShowsNameAndVersion)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    QAction* about = menuAction(program.MainFrame(), kCmdAppAbout);
    ASSERT_NE(about, nullptr);
    QString name;
    QString version;
    bool seen = false;
    // Queued before the trigger because the dialog has to be seen and closed while trigger() is
    // still running: the checks on the captured values follow it directly.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CAboutDlg*>(w); dialog && dialog->isVisible()) {
                seen = true;
                // The texts are copied out before reject(), so the checks below do not touch the
                // dialog after it has closed.
                name = byId<QLabel>(dialog, 2792)->text();
                version = byId<QLabel>(dialog, 2793)->text();
                dialog->reject();
            }
        }
    });
    about->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(name, "QuorixPDF");
    EXPECT_EQ(version,
        QStringLiteral("Current version:") +
            qx::host::FormatVersionNumbers(qx::host::kProgramFileVersion, 0));
}

class ProgramOcrAddon : public ::testing::Test {
protected:
    // The data folder is redirected before a test starts the program, so the add-on's files land
    // in the temporary folder. The launcher put in place here records the arguments and reports
    // success, so a requested restart starts no process.
    ProgramOcrAddon()
    {
        previousData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        previousLauncher_ = setRestartLauncher([this](const QStringList& arguments) {
            restarts_.append(arguments);
            return true;
        });
        archive_ = qx::test::MakeArchive({{"engine.bin", "ocr engine"}});
        server_.body = archive_;
        // The signature covers exactly the bytes being served; a test that changes the body needs
        // a new signature as well.
        server_.signature = key_.Sign(archive_);
    }
    ~ProgramOcrAddon() override
    {
        // The launcher in place captures this object, so it is swapped out in the destructor body,
        // while restarts_ still exists.
        setRestartLauncher(std::move(previousLauncher_));
        qputenv("XDG_DATA_HOME", previousData_);
    }
    // Points the add-on settings at the local server and its matching public key. Each test calls
    // it after Start() and before the OCR command.
    void configure()
    {
        auto& store = qx::platform::SettingsStore::instance();
        store.setString(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrServer, server_.Url());
        store.setString(qx::platform::HKEY_CURRENT_USER, kOcrAddonKey, kOcrPublicKey,
            QString::fromLatin1(key_.PublicPem()));
    }

    QTemporaryDir data_;
    QByteArray previousData_;
    RestartLauncher previousLauncher_;
    QList<QStringList> restarts_;
    qx::test::SigningKey key_;
    QByteArray archive_;
    qx::test::AddonServer server_;
};

// Two program runs share one data folder: the first leaves the downloaded archive there and the
// second unpacks it.
TEST_F(ProgramOcrAddon, DownloadRestartsAndTheRestartedProgramInstalls)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    configure();
    CMainFrame* frame = program.MainFrame();
    QAction* ocr = menuAction(frame, kCmdOcrAddon);
    ASSERT_NE(ocr, nullptr);
    // With the answer held back the download stays in flight while the dialog is hidden and shown
    // again; otherwise this tiny archive could finish before those checks.
    server_.Hold();
    ocr->trigger();
    CPE_InstallOCRDlg* dialog = frame->InstallOcrDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Install Moudle");
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return server_.Requests().size() == 1; }));
    OcrDownloadWorker* worker = frame->OcrWorker();
    ASSERT_NE(worker, nullptr);

    // "In Background" hides it; the next command shows the same dialog, no second download.
    byId<QPushButton>(dialog, 2832)->click();
    EXPECT_FALSE(dialog->isVisible());
    ocr->trigger();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(frame->InstallOcrDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The same worker pointer and a request count still at 1 show that the second command joined
    // the running download.
    EXPECT_EQ(frame->OcrWorker(), worker);
    EXPECT_EQ(server_.Requests().size(), 1);

    server_.Release();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !restarts_.isEmpty(); }));
    EXPECT_EQ(restarts_, QList<QStringList> {{QStringLiteral("-unzipocr")}});
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->InstallOcrDialog() == nullptr; }));
    EXPECT_EQ(frame->OcrWorker(), nullptr);
    // The first run ends with the archive still packed on disk; unpacking is left to the run
    // started with the switch recorded above.
    EXPECT_EQ(qx::test::ReadFile(OcrArchivePath()), archive_);
    EXPECT_EQ(server_.Requests().size(), 2);  // the archive and its signature
    program.Stop();

    // A link put where a file unpacks is replaced, not written through.
    const QString victim = data_.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    ASSERT_TRUE(QDir().mkpath(OcrEngineFolder()));
    // The link carries the name of the archive's one entry, engine.bin. Writing through it would
    // leave "ocr engine" in victim.txt instead of "theirs".
    ASSERT_TRUE(QFile::link(victim, OcrEngineFolder() + QStringLiteral("/engine.bin")));

    // The restarted program unpacks before its window exists.
    ASSERT_TRUE(program.Start({QStringLiteral("-unzipocr")}));
    // Read straight after Start() with no wait, so unpacking must be complete by the time Start()
    // returns.
    EXPECT_EQ(ReadOcrValue(kOcrIsInstalled), 1u);
    EXPECT_EQ(qx::test::ReadFile(OcrEngineFolder() + QStringLiteral("/engine.bin")), "ocr engine");
    EXPECT_FALSE(QFileInfo(OcrEngineFolder() + QStringLiteral("/engine.bin")).isSymLink());
    EXPECT_EQ(qx::test::ReadFile(victim), "theirs");
    EXPECT_FALSE(QFileInfo::exists(OcrArchivePath()));
    // Installed: the command opens the tools, no dialog.
    menuAction(program.MainFrame(), kCmdOcrAddon)->trigger();
    EXPECT_EQ(program.MainFrame()->InstallOcrDialog(), nullptr);
    IPDE_Tool* tool = program.Host()->GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetName(), "Hand");
}

TEST_F(ProgramOcrAddon, FailedDownloadAsksForNoRestartAndKeepsTheFileForAResume)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    configure();
    // The server breaks off halfway. The checks below repeat the same integer division, so an odd
    // archive size still gives the same number.
    server_.cutAfter = archive_.size() / 2;
    CMainFrame* frame = program.MainFrame();
    frame->OnOCR();
    ASSERT_NE(frame->InstallOcrDialog(), nullptr);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->InstallOcrDialog() == nullptr; }));
    // One more round of events gives a late restart request the chance to show up before the list
    // is checked.
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(restarts_.isEmpty());
    EXPECT_EQ(qx::test::ReadFile(OcrArchivePath()), archive_.left(archive_.size() / 2));
    // The stored size has to equal the length of the partial file, since a resume continues from
    // there.
    EXPECT_EQ(ReadOcrValue(kOcrCurDownloadSize), static_cast<std::uint32_t>(archive_.size() / 2));
    EXPECT_EQ(ReadOcrValue(kOcrIsInstalled), 0u);
}

}  // namespace

namespace {

TEST_F(ProgramOcrAddon, AnAddonFolderThatCannotBeMadeIsToldAndDownloadsNothing)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    configure();
    // A file where the add-on folder belongs.
    QDir().mkpath(QFileInfo(OcrAddonFolder()).absolutePath());
    // Passes if an empty folder was removed or if there was no folder to begin with; a folder with
    // content fails here, before the file is written in its place.
    ASSERT_TRUE(QDir().rmpath(OcrAddonFolder()) || !QFileInfo(OcrAddonFolder()).isDir());
    ASSERT_TRUE(qx::test::WriteFile(OcrAddonFolder(), "not a folder"));
    CMainFrame* frame = program.MainFrame();
    frame->OnOCR();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->InstallOcrDialog() == nullptr; }));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(program.Prompter().last().text, "QuorixPDF can not create application data folder!");
    // No request at all means the folder is tried before the server is contacted.
    EXPECT_TRUE(server_.Requests().isEmpty());
    EXPECT_TRUE(restarts_.isEmpty());
}

}  // namespace
