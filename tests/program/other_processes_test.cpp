// Work that other processes hand to the running program: command lines sent over the user's
// local socket (by a second start of the real program, too), the updater's texts, and the
// frame's restart, activation and start-up requests.
#include "cups_server.h"
#include "program_fixture.h"
#include "refuse_close.h"

#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/registry_manager.h"
#include "platform/files/native_names.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/shell_document.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using qx::test::ProgramFixture;

// Titles come back in tab order, so comparing the whole list checks the order of opening as well
// as the names.
QStringList tabTitles(CMainFrame* frame)
{
    QStringList titles;
    for (int i = 0; i < frame->CountTabs(); ++i)
        titles.append(frame->TabFrame(i)->GetFrameText().trimmed());
    return titles;
}

// Gives an empty string when no document frame is active, so a comparison fails cleanly instead of
// using a null frame.
QString activeTitle(ProgramFixture& program)
{
    CPE_ChildFrame* frame = program.ActiveFrame();
    return frame ? frame->GetFrameText().trimmed() : QString();
}

// Two bytes for each UTF-16 unit, in the machine's byte order and without a terminator: "a|"
// becomes 4 bytes. The length is therefore even, which the broken texts below rely on.
QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Writes raw bytes to the running program's socket and closes the connection.
bool sendRaw(const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(qx::shell::CommandLineServerPath());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    // Sends without an event loop. One wait may write just part of the buffer, hence the loop; an
    // error or two seconds without progress ends it with false.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(2000))
            return false;
    socket.disconnectFromServer();
    return true;
}

using qx::test::RefuseClose;

TEST(ProgramOtherProcesses, ASecondStartHandsItsFileToTheRunningProgram)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    // Without a listening server the second start would have nobody to hand its file to, so the
    // test stops here.
    ASSERT_TRUE(frame->IsCommandLineServerListening());
    // The socket is the user's alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(qx::shell::CommandLineServerPath()).constData(), &info), 0);
    // The mask 077 picks the group and other bits: mode 0700 gives 0, while 0755 would give 055
    // and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);

    const QString pdf = program.MakePdf(2, QStringLiteral("handed over.pdf"));
    QProcess second;
    second.setWorkingDirectory(program.Folder());
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"),
        {QFileInfo(pdf).fileName()});  // relative to the second start's folder
    ASSERT_TRUE(second.waitForStarted(30000));
    // WaitFor keeps this process's events running, which the frame needs to read the socket. Both
    // conditions count: the second process has ended and its file has a tab here.
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return second.state() == QProcess::NotRunning && frame->CountTabs() == 1; }, 60000))
        << second.readAllStandardError().constData();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(activeTitle(program), QStringLiteral("handed over.pdf"));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 2);

    // A name that is not UTF-8, given as its bytes (the shell's, not QProcess's UTF-8), is handed
    // over and opens under its own bytes.
    QFile made(pdf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    // The byte 0xE9 followed by a dot is not valid UTF-8, so this name cannot make the trip
    // through a QString. That is why the copy is created with the system calls below; O_EXCL makes
    // an existing file an error.
    const QByteArray latin1 = qx::platform::nativePath(program.Folder()) + "/caf\xe9.pdf";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    QProcess third;
    third.setWorkingDirectory(program.Folder());
    // The argument after the script becomes $0, the program's path. In printf, octal 351 is 3*64 +
    // 5*8 + 1 = 233, or 0xE9, the same byte as in the file name. exec replaces the shell, so the
    // state and exit code seen through QProcess are the program's own.
    third.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'caf\\351.pdf')\""),
            QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF")});
    ASSERT_TRUE(third.waitForStarted(30000));
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return third.state() == QProcess::NotRunning && frame->CountTabs() == 2; }, 60000))
        << third.readAllStandardError().constData();
    EXPECT_EQ(third.exitCode(), 0);
    // The title is text, so the undecodable byte appears as one replacement character; the file
    // itself was opened by its real bytes.
    EXPECT_EQ(activeTitle(program),
        QStringLiteral("caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".pdf"));
    ::unlink(latin1.constData());
}

// What a file manager does: a second start with two files while the running program shows a
// modal dialog; both open, in order, once the dialog closes.
TEST(ProgramOtherProcesses, FilesHandedOverDuringAModalDialogOpenInOrderOnceItCloses)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    const QString b = program.MakePdf(2, QStringLiteral("b.pdf"));
    const QString c = program.MakePdf(1, QStringLiteral("c.pdf"));

    // Declared after the program, so it is destroyed first and the frame, its parent, does not try
    // to delete an object on the stack.
    QDialog dialog(frame);
    QProcess second;
    second.setWorkingDirectory(program.Folder());
    bool started = false;
    bool closedBeforeOpening = false;
    QTimer watcher;
    watcher.setInterval(10);
    QElapsedTimer deadline;
    // Runs inside the dialog's own event loop. The first tick that finds the dialog modal starts
    // the second program, which guarantees that the handover arrives while the dialog is open;
    // later ticks poll until that process ends or 60 seconds pass, so a hanging process cannot
    // keep the dialog open.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog)
            return;
        if (!started) {
            started = true;
            deadline.start();
            second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/QuorixPDF"),
                {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")});
            return;
        }
        // The second start ends at once; nothing opens while the dialog is open.
        if (second.state() == QProcess::NotRunning || deadline.elapsed() > 60000) {
            const QStringList queued = frame->DeferredPaths();
            // Taken before accept(), because closing the dialog is what lets the queue run.
            // Comparing QFileInfo objects asks whether the paths mean the same file, so a
            // different spelling of the path does not matter.
            closedBeforeOpening = frame->CountTabs() == 0 && queued.size() == 2 &&
                QFileInfo(queued.value(0)) == QFileInfo(b) &&
                QFileInfo(queued.value(1)) == QFileInfo(c) && second.exitCode() == 0;
            dialog.accept();
        }
    });
    watcher.start();
    dialog.exec();
    watcher.stop();
    EXPECT_TRUE(closedBeforeOpening) << second.readAllStandardError().constData();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 2; }, 30000));
    EXPECT_EQ(tabTitles(frame), (QStringList {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
    // Files open one after the other, so the last one handed over ends up active.
    EXPECT_EQ(activeTitle(program), QStringLiteral("c.pdf"));
}

// Feeds texts straight to the frame first, to see the queue before and after the timer, and then
// sends others through the socket.
TEST(ProgramOtherProcesses, ACommandLineOpensEachOfItsFilesOnTheTimer)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    const QString a = program.MakePdf(1, QStringLiteral("a.pdf"));
    const QString b = program.MakePdf(2, QStringLiteral("b.pdf"));
    struct Case {
        QString text;
        QStringList queued;
    };
    // The part before the first "|" is the program's own name, and what follows are arguments,
    // each closed by a "|". The pair a, b and then b, a shows that the queue keeps the order of
    // the text and does not sort.
    const Case cases[] = {
        {QStringLiteral("QuorixPDF|") + a + QStringLiteral("|"), {a}},
        {QStringLiteral("QuorixPDF|") + a + QStringLiteral("|") + b + QStringLiteral("|"), {a, b}},
        {QStringLiteral("QuorixPDF|") + b + QStringLiteral("|") + a + QStringLiteral("|"), {b, a}},
        // The last argument needs its "|"; a leading "|" leaves no arguments at all.
        {QStringLiteral("QuorixPDF|") + a, {}},
        {QStringLiteral("|QuorixPDF|") + a + QStringLiteral("|"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The result is 0 for good and unusable texts alike, so the outcome has to be read from
        // the queue.
        EXPECT_EQ(frame->OnCopyDataText(c.text), 0);
        EXPECT_EQ(frame->DeferredPaths(), c.queued);
        EXPECT_EQ(frame->IsDeferredWorkPending(), !c.queued.isEmpty());
        EXPECT_EQ(frame->CountTabs(), 0);  // nothing opens before the timer
        // With nothing queued there is no timer run to wait for and no tab to close.
        if (c.queued.isEmpty())
            continue;
        ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !frame->IsDeferredWorkPending(); }));
        QStringList names;
        for (const QString& path : c.queued)
            names.append(QFileInfo(path).fileName());
        EXPECT_EQ(tabTitles(frame), names);
        EXPECT_TRUE(frame->DeferredPaths().isEmpty());
        // Closing tab 0 moves the next one into its place, so index 0 is right in each round. The
        // counter limits the rounds, so a tab that stays open fails the assertion below instead of
        // looping forever.
        for (qsizetype i = c.queued.size(); i > 0 && frame->CountTabs() > 0; --i) {
            frame->TabFrame(0)->CloseFrame();
            ProgramFixture::ProcessEvents();
        }
        ASSERT_EQ(frame->CountTabs(), 0);
    }

    // Through the socket; the password switch is kept for the next document.
    ASSERT_TRUE(qx::shell::SendCommandLine(
        {QStringLiteral("QuorixPDF"), QStringLiteral("-pwd"), QStringLiteral("secret"), b}));
    // One tab is expected from three arguments: the switch and its value are not taken for files.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 1; }));
    EXPECT_EQ(activeTitle(program), QStringLiteral("b.pdf"));

    // Broken texts are dropped unread: odd length, more than 64 KiB.
    const QByteArray good = utf16Bytes(QStringLiteral("QuorixPDF|") + a + QStringLiteral("|"));
    // One extra byte makes the length odd, so the bytes cannot be whole UTF-16 units.
    EXPECT_EQ(frame->OnCopyData(good + "x"), 0);
    EXPECT_FALSE(frame->IsDeferredWorkPending());
    QByteArray huge = good;
    // Adds 65536 zero bytes to an even length. The total is over the limit but still even, so its
    // size is the reason for dropping it, not an odd length.
    huge.append(QByteArray(64 * 1024, '\0'));
    ASSERT_TRUE(sendRaw(huge));
    ASSERT_TRUE(sendRaw(good + "x"));
    ProgramFixture::ProcessEvents();
    // A good text after them still arrives: the server kept listening.
    ASSERT_TRUE(sendRaw(good));
    // The tab for b.pdf is still open from the socket step, so the good text brings the count to
    // 2.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 2; }));
    EXPECT_EQ(tabTitles(frame), (QStringList {QStringLiteral("b.pdf"), QStringLiteral("a.pdf")}));
}

TEST(ProgramOtherProcesses, APrintRequestDuringAModalDialogRunsOnceItCloses)
{
    // The job goes to the default queue of the suite's own server, never to the machine's.
    qx::test::CupsServer& server = qx::test::CupsServer::shared();
    if (!server.running())
        GTEST_SKIP() << "no private print server: " << server.error().toStdString();
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(server.addQueue(QStringLiteral("QXDefault"), QStringLiteral("QX Test"), true));
    // The server is shared by the suite and may already have printed jobs, so the test compares
    // against this starting list and expects exactly one more.
    const QList<int> jobsBefore = server.printedJobs();
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    const QString pdf = program.MakePdf(1, QStringLiteral("print me.pdf"));
    const QString other = program.MakePdf(1, QStringLiteral("other.pdf"));

    QDialog dialog(frame);
    bool queuedWhileOpen = false;
    bool fileQueued = false;
    int step = 0;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog)
            return;
        // The first tick queues both texts. The second calls the deferred work by hand, to show
        // that it holds back while the dialog is open, and then closes the dialog.
        if (step++ == 0) {
            EXPECT_FALSE(frame->IsFrameEnabled());
            // A plain file goes to the list of paths, while the text with switches below is kept
            // whole as a deferred command line. The two queues are checked separately.
            frame->OnCopyDataText(QStringLiteral("QuorixPDF|") + other + QStringLiteral("|"));
            fileQueued = frame->DeferredPaths() == QStringList {other};
            frame->OnCopyDataText(QStringLiteral("QuorixPDF|/p|/h|") + pdf + QStringLiteral("|"));
            queuedWhileOpen = frame->CountDeferredCommandLines() == 1;
            return;
        }
        // Timer 2 leaves the work queued while the dialog is open.
        frame->OnDeferredWork();
        // Combined with the earlier result, so a failure in the first tick is not hidden by the
        // second.
        queuedWhileOpen = queuedWhileOpen && frame->CountDeferredCommandLines() == 1;
        dialog.accept();
    });
    watcher.start();
    dialog.exec();
    watcher.stop();
    EXPECT_TRUE(fileQueued);
    EXPECT_TRUE(queuedWhileOpen);
    // Closing the dialog does not run the queue by itself: the work is still pending when exec()
    // returns, and the wait below lets the timer fire.
    EXPECT_TRUE(frame->IsDeferredWorkPending());
    EXPECT_EQ(frame->CountTabs(), 0);

    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !frame->IsDeferredWorkPending(); }));
    EXPECT_EQ(frame->CountDeferredCommandLines(), 0);
    // The waiting file opens ahead of the deferred command line, which gives this tab order.
    EXPECT_EQ(tabTitles(frame),
        (QStringList {QStringLiteral("other.pdf"), QStringLiteral("print me.pdf")}));
    // The one job reached the private queue.
    ASSERT_TRUE(ProgramFixture::WaitFor(
        [&] { return server.printedJobs().size() == jobsBefore.size() + 1; }, 30000))
        << server.errorLog().toStdString();
}

int g_ocrCalls = 0;
int g_eastAsianCalls = 0;
// The owner pointer is the address of a counter, so one function serves both registrations and the
// counter that moves tells which of them was called. The data passed along is ignored.
void countCall(void* owner, const QByteArray&)
{
    ++*static_cast<int*>(owner);
}

TEST(ProgramOtherProcesses, UpdaterTextsCallTheAddonCallbacks)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    // The name given here is the one an updater text has to carry between its colons to reach the
    // callback.
    program.Host()->RegisterAddonDownloadCallback("OCR", &g_ocrCalls, countCall);
    program.Host()->RegisterAddonDownloadCallback(
        "Eastern Asian Language Support", &g_eastAsianCalls, countCall);
    struct Case {
        const char* text;
        bool withView;
        int ocr;
        int eastAsian;
    };
    // The rows show that the prefix and the language part match in upper or lower case. "OCR"
    // without a language part reaches its callback once a document is open, but not before; with a
    // language part it does so without a document. An unknown name calls neither callback.
    const Case cases[] = {
        {"QelUpdaterData:OCR:", false, 0, 0},
        {"QelUpdaterData:Eastern Asian Language Support:", false, 0, 1},
        {"qelupdaterdata:MTS_LANG_de:OCR:", false, 1, 0},
        {"QelUpdaterData:mts_lang:Eastern Asian Language Support:", false, 0, 1},
        {"QelUpdaterData:Unknown:", false, 0, 0},
        {"QelUpdaterData:OCR:", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The document stays open for later rows, so rows that expect no view must come before the
        // first one that needs it.
        if (c.withView && frame->CountTabs() == 0) {
            ASSERT_TRUE(program.Open(program.MakePdf(1)));
        }
        // Reset for each row, so the expected numbers are calls per text and not running totals.
        g_ocrCalls = g_eastAsianCalls = 0;
        EXPECT_EQ(frame->OnCopyDataText(QString::fromLatin1(c.text)), 0);
        EXPECT_EQ(g_ocrCalls, c.ocr);
        EXPECT_EQ(g_eastAsianCalls, c.eastAsian);
        EXPECT_FALSE(frame->IsDeferredWorkPending());
    }
}

TEST(ProgramOtherProcesses, ARestartStartsTheNewInstanceOnlyOnceTheFrameClosed)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    QList<QStringList> started;
    // Records the path and arguments instead of starting a process. It refers to a local list, so
    // it is cleared again before that list goes out of scope.
    qx::shell::SetProcessStarter([&](const QString& path, const QStringList& arguments) {
        started.append(QStringList {path} + arguments);
        return true;
    });

    // Cancelled at the close question: the program stays as it was.
    RefuseClose refuse;
    // The handler is a local object, so it is unregistered before the test ends; leaving it in
    // place would also block the restart tried next.
    program.Host()->RegisterDocEventHandler(&refuse);
    // The message returns 1 although the restart was called off, so the result proves nothing; the
    // empty list, the unset flag and the remaining tab do.
    EXPECT_EQ(frame->sendMessage(kMsgRestartProgram, 1, 0), 1);
    program.Host()->UnregisterDocEventHandler(&refuse);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(program.App()->RestartFlag());
    EXPECT_EQ(frame->CountTabs(), 1);

    program.App()->Host()->RestartApp(1, 0);
    qx::shell::SetProcessStarter({});
    ASSERT_EQ(started.size(), 1);
    // The new instance is this same executable, followed by the two switches.
    EXPECT_EQ(started[0],
        (QStringList {QCoreApplication::applicationFilePath(), QStringLiteral("/restart"),
            QStringLiteral("/openlastfile")}));
    EXPECT_EQ(frame->CountTabs(), 0);
    EXPECT_TRUE(program.App()->RestartFlag());
}

TEST(ProgramOtherProcesses, TheFrameActivatesByPathAndConsumesTheFirstRunMarker)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString first = program.MakePdf(1, QStringLiteral("first.pdf"));
    ASSERT_TRUE(program.Open(first));
    ASSERT_TRUE(program.Open(program.MakePdf(2, QStringLiteral("second.pdf"))));
    CMainFrame* frame = program.MainFrame();

    // Builds a zero-terminated copy on the heap and passes its address as the message parameter.
    // The array counts UTF-16 units plus one for the terminator, while memcpy counts bytes, hence
    // the factor 2. An empty text becomes a lone terminator, not a null pointer.
    auto heapText = [](const QString& text) {
        auto* copy = new char16_t[text.size() + 1];
        std::memcpy(copy, text.utf16(), text.size() * 2);
        copy[text.size()] = 0;
        return qx::platform::toLParam(copy);
    };
    // The second file was opened last and is active, so this is a real change of tab.
    EXPECT_EQ(frame->sendMessage(kMsgActivateByPath, 0, heapText(first)), 1);
    EXPECT_EQ(activeTitle(program), QStringLiteral("first.pdf"));
    // An empty text in the message makes the frame use the path stored here, so it has to be set
    // first.
    frame->SetPendingActivationPath(program.Folder() + QStringLiteral("/second.pdf"));
    EXPECT_EQ(frame->sendMessage(kMsgActivateByPath, 0, heapText(QString())), 1);
    EXPECT_EQ(activeTitle(program), QStringLiteral("second.pdf"));

    IReader_RegistryManager* registry = program.Host()->GetRegistryManager();
    registry->WriteProfileInt(QStringLiteral("SetUp"), QStringLiteral("bFirst"), 1);
    EXPECT_EQ(frame->sendMessage(kMsgStartupComplete, 0, 0), 1);
    // The default of -1 comes back, so the value was removed; a marker merely set to 0 would read
    // as 0.
    EXPECT_EQ(registry->GetProfileInt(QStringLiteral("SetUp"), QStringLiteral("bFirst"), -1), -1);
}

}  // namespace
