// The job's status window and its log: the texts and percentages a listener on the status
// socket reads while the driver prints, the end-of-file message, jobs without a listener, and
// the job log's lines for printed and failed jobs.
#include "drv_fixture.h"
#include "qx_test_app.h"

#include "printer_drv/agent/fxc_status_agent.h"
#include "printer_drv/fxc_job_log.h"
#include "printer_drv/fxc_message_box.h"
#include "printer_drv/fxc_status_channel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;

class Status : public DrvFixture {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        DrvFixture::SetUp();
        qputenv("HOME", Folder().toUtf8());
        const QString runtime = Folder() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    void TearDown() override
    {
        if (m_listener >= 0)
            ::close(m_listener);
        DrvFixture::TearDown();
        qputenv("HOME", m_oldHome);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    // Listens on the status socket as the printing program or the agent does.
    void listen()
    {
        const std::string path = CFXC_StatusChannel::SocketPath();
        ASSERT_FALSE(path.empty());
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(m_listener, 4), 0);
    }
    // What the driver wrote on its connection, after the job closed it; "none" when it never
    // connected.
    QString heard()
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("none");
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        ::close(fd);
        return QString::fromUtf8(bytes);
    }
    BOOL print(int pages)
    {
        CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
        if (!device)
            return 0;
        SURFOBJ* surface = surfaceOf(device);
        if (!DrvStartDoc(surface, u"Report", 1))
            return 0;
        for (int i = 0; i < pages; ++i)
            if (!DrvStartPage(surface) || !DrvSendPage(surface))
                return 0;
        last = device->job.get();
        return DrvEndDoc(surface, 0);
    }
    static QStringList logLines()
    {
        QFile file(JobLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    CFXC_Converter* last = nullptr;
    int m_listener = -1;
    QByteArray m_oldHome, m_oldRuntime;
};

TEST_F(Status, ListenerReadsTheJobsTextsInOrder)
{
    struct Case {
        int pages;
        bool dialog;
        bool open;
        const char* expected;
    };
    const Case cases[] = {
        // Page 1 posts no percentage ((0 x 5) mod 110), page 2 posts 5.
        {3, true, false,
            "3001 Printing page 1\n3001 Printing page 2\n3002 5\n3001 Printing page 3\n"
            "3002 10\n3001 Finish...\n3002 100\n1124\n"},
        // A job without pages prints its one empty page.
        {0, true, false, "3001 Printing page 1\n3001 Finish...\n3002 100\n1124\n"},
        // Without the status dialog the job has no status window.
        {2, false, false, "none"},
        // Opening the file is asked for on a connection of its own, dialog or not.
        {1, false, true, "none"},
    };
    listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        ASSERT_TRUE(WriteUserDwordSetting(u"ShowDialog", c.dialog ? 1 : 0));
        ASSERT_TRUE(WriteUserDwordSetting(u"OpenFile", c.open ? 1 : 0));
        ASSERT_EQ(print(c.pages), 1);
        if (c.open) {
            EXPECT_EQ(heard(), QStringLiteral("OpenFile %1\n").arg(last->OutputPath()));
        }
        EXPECT_EQ(heard(), QString::fromLatin1(c.expected));
        EXPECT_TRUE(QFile::exists(last->OutputPath()));
    }
}

// A claimed hand-over block: the printing program's window gets 70 to 100 percent.
TEST_F(Status, PrintingProgramsWindowGetsTheClaimedProgress)
{
    const std::u16string path = (Folder() + QStringLiteral("/handed.pdf")).toStdU16String();
    QByteArray block(16, '\0');
    const std::int32_t total = 3;
    block.append(reinterpret_cast<const char*>(&total), 4);
    block.append(reinterpret_cast<const char*>(path.c_str()), int(2 * (path.size() + 1)));
    const int fd = ::shm_open(HandOverName().c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, block.constData(), std::size_t(block.size())), block.size());
    ::close(fd);
    ASSERT_TRUE(WriteUserDwordSetting(u"OpenFile", 0));
    listen();
    const BOOL printed = print(3);
    ::shm_unlink(HandOverName().c_str());
    ASSERT_EQ(printed, 1);
    EXPECT_EQ(last->OutputPath(), QString::fromStdU16String(path));
    EXPECT_EQ(heard(),
        QStringLiteral("3001 Printing page 1\n3002 70\n3001 Printing page 2\n3002 80\n"
                       "3001 Printing page 3\n3002 90\n3001 Finish...\n3002 100\n1124\n"));
}

TEST_F(Status, JobsGoOnWithoutAListener)
{
    // Nobody listens: the job is written all the same.
    ASSERT_EQ(print(2), 1);
    EXPECT_TRUE(QFile::exists(last->OutputPath()));
    // A listener that goes away during the job loses the messages, not the job.
    listen();
    CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
    ASSERT_NE(device, nullptr);
    SURFOBJ* surface = surfaceOf(device);
    ASSERT_TRUE(DrvStartDoc(surface, u"Report", 1));
    ::close(m_listener);
    m_listener = -1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(DrvStartPage(surface) && DrvSendPage(surface));
    EXPECT_EQ(DrvEndDoc(surface, 0), 1);
    EXPECT_EQ(device->job->PageCount(), 0);  // reset after the job
}

// A runtime folder others may enter holds no status channel the job talks to; the job is
// written all the same.
TEST_F(Status, NoChannelInARuntimeFolderOthersMayEnter)
{
    listen();
    const QString runtime = Folder() + QStringLiteral("/run");
    ASSERT_TRUE(QFile::setPermissions(runtime,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
            QFile::ExeOther | QFile::WriteOther));
    EXPECT_TRUE(CFXC_StatusChannel::SocketPath().empty());
    ASSERT_EQ(print(1), 1);
    EXPECT_EQ(heard(), QStringLiteral("none"));
    EXPECT_TRUE(QFile::exists(last->OutputPath()));
}

TEST_F(Status, JobLogNamesPrintedAndFailedJobs)
{
    ASSERT_EQ(print(2), 1);
    const QString printed = last->OutputPath();
    // A folder that cannot hold files fails the next job.
    QFile(Folder() + QStringLiteral("/plain")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteUserMultiStringSetting(
        u"Folder", (Folder() + QStringLiteral("/plain/sub")).toStdU16String().c_str()));
    EXPECT_EQ(print(1), 0);

    // No agent opens the file: the log says so and the job is done.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression stamp(
        QStringLiteral("^[ \\d]{4}-[ \\d]\\d-[ \\d]\\d [ \\d]\\d:[ \\d]\\d:[ \\d]\\d {7}"));
    for (const QString& line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("%1 not opened: no agent listens").arg(printed)));
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral("\"Report\" printed to %1, 2 page(s)").arg(printed)));
    EXPECT_TRUE(lines[2].endsWith(
        QStringLiteral("\"Report\" not printed: the output file cannot be made")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(JobLogPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The log is never written through a link.
    const QString target = Folder() + QStringLiteral("/elsewhere");
    QFile(target).open(QIODevice::WriteOnly);
    QFile::remove(JobLogPath());
    ASSERT_TRUE(QFile::link(target, JobLogPath()));
    EXPECT_FALSE(WriteJobLog(QStringLiteral("x")));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 0);
}

// The agent: dialog 3000 while a job prints, the finished file opened.
TEST_F(Status, AgentShowsTheDialogAndOpensTheFile)
{
    QStringList opened;
    CFXC_StatusAgent agent([&opened](const QString& path) { opened << path; });
    CFXC_StatusDialog& dialog = agent.Dialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("BrevikPDF Creator - converting status"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("3001"))->text(),
        QStringLiteral("Converting, please wait..."));
    QPushButton* hide = dialog.findChild<QPushButton*>(QStringLiteral("3003"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), QStringLiteral("Hide"));

    const QString file = Folder() + QStringLiteral("/done.pdf");
    QFile(file).open(QIODevice::WriteOnly);
    struct Step {
        const char* line;
        bool visible;
        const char* text;
        int progress;
    };
    const Step steps[] = {
        {"3001 Printing page 1", true, "Printing page 1", 0},
        {"3002 5", true, "Printing page 1", 5},
        {"3002 0", true, "Printing page 1", 5},  // only 1 to 100
        {"3002 101", true, "Printing page 1", 5},
        {"3002 x", true, "Printing page 1", 5},
        {"3001 Finish...", true, "Finish...", 5},
        {"3002 100", true, "Finish...", 100},
        {"1124", false, "Finish...", 0},
        {"unknown", false, "Finish...", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        agent.HandleLine(QString::fromLatin1(step.line));
        EXPECT_EQ(dialog.isVisible(), step.visible);
        EXPECT_EQ(dialog.StatusText(), QString::fromLatin1(step.text));
        EXPECT_EQ(dialog.Progress(), step.progress);
    }
    // Hidden by the person, the dialog stays hidden until the job ends.
    agent.HandleLine(QStringLiteral("3001 Printing page 1"));
    ASSERT_TRUE(dialog.isVisible());
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    agent.HandleLine(QStringLiteral("3001 Printing page 2"));
    EXPECT_FALSE(dialog.isVisible());
    agent.HandleLine(QStringLiteral("1124"));
    agent.HandleLine(QStringLiteral("3001 Printing page 1"));
    EXPECT_TRUE(dialog.isVisible());
    agent.HandleLine(QStringLiteral("1124"));
    // Only a file that exists, named by its whole path, is opened.
    agent.HandleLine(QStringLiteral("OpenFile done.pdf"));
    agent.HandleLine(QStringLiteral("OpenFile ") + Folder() + QStringLiteral("/missing.pdf"));
    agent.HandleLine(QStringLiteral("OpenFile ") + Folder());
    agent.HandleLine(QStringLiteral("OpenFile ") + file);
    EXPECT_EQ(opened, QStringList {file});
}

TEST_F(Status, AgentHearsARealJob)
{
    QStringList opened;
    CFXC_StatusAgent agent([&opened](const QString& path) { opened << path; });
    ASSERT_TRUE(agent.Listen());
    // One agent a user.
    CFXC_StatusAgent second;
    EXPECT_FALSE(second.Listen());
    ASSERT_TRUE(WriteUserDwordSetting(u"ShowDialog", 1));
    ASSERT_TRUE(WriteUserDwordSetting(u"OpenFile", 1));
    ASSERT_EQ(print(2), 1);
    ASSERT_TRUE(
        qx::test::waitUntil([&] { return opened == QStringList {last->OutputPath()}; }, 20000));
    ASSERT_TRUE(qx::test::waitUntil([&] { return agent.Connections() == 0; }, 20000));
    EXPECT_FALSE(agent.Dialog().isVisible());
    EXPECT_EQ(agent.Dialog().StatusText(), QStringLiteral("Finish..."));
    // The job's log has no "not opened" line.
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("not opened"))) << line.toStdString();
}

// The driver's message boxes are shown by the agent, which answers with the button pressed; the
// driver waits for it. Without an agent the job goes on as if OK was pressed.
TEST_F(Status, DriverMessageBoxesAreShownByTheAgent)
{
    const QString text = QStringLiteral("Arial font can't be embedded.\n100% \tsure?");
    EXPECT_EQ(ShowMessageBoxOnThread(nullptr, text, QStringLiteral("unused"), 0), 1)
        << "no agent: IDOK";

    CFXC_StatusAgent agent([](const QString&) {});
    ASSERT_TRUE(agent.Listen());
    struct Case {
        unsigned style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;  // NoButton: Escape
        int answer;
    } cases[] = {
        {0x34 | kMbSetForeground, QMessageBox::Warning, QMessageBox::No, 7},
        {0x24, QMessageBox::Question, QMessageBox::Yes, 6},
        {0x01, QMessageBox::NoIcon, QMessageBox::NoButton, 2},
        {0x40, QMessageBox::Information, QMessageBox::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::atomic<int> answer {-2};
        std::thread driver([&] {
            answer = ShowMessageBoxOnThread(nullptr, text, QStringLiteral("unused"), c.style);
        });
        QPointer<QMessageBox> box;
        ASSERT_TRUE(qx::test::waitUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                        box = b;
                return box != nullptr;
            },
            20000));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("BrevikPDF Creator"));
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(answer.load(), -2) << "the driver waits for the person";
        if (c.press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(c.press), Qt::LeftButton);
        ASSERT_TRUE(qx::test::waitUntil([&] { return answer.load() != -2; }, 20000));
        driver.join();
        EXPECT_EQ(answer.load(), c.answer);
        ASSERT_TRUE(qx::test::waitUntil([&] { return !box; }, 20000));
    }
    // The narrow form converts from the ANSI code page.
    std::atomic<int> answer {-2};
    std::thread driver([&] { answer = ShowMessageBoxOnThreadA(nullptr, "Plain text", "", 0); });
    QPointer<QMessageBox> box;
    ASSERT_TRUE(qx::test::waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return box != nullptr;
        },
        20000));
    EXPECT_EQ(box->text(), QStringLiteral("Plain text"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(qx::test::waitUntil([&] { return answer.load() != -2; }, 20000));
    driver.join();
    EXPECT_EQ(answer.load(), 1);
}

// A job that makes no file ends the status window and shows its job log line through the agent,
// which the person closes: a folder that cannot hold files, a full disk (a file-size limit).
TEST_F(Status, FailedJobsEndTheWindowAndShowWhyThroughTheAgent)
{
    CFXC_StatusAgent agent([](const QString&) {});
    ASSERT_TRUE(agent.Listen());
    ASSERT_TRUE(WriteUserDwordSetting(u"ShowDialog", 1));
    QFile(Folder() + QStringLiteral("/plain")).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        const char16_t* folder;  // under Folder()
        bool diskFull;           // the file may grow to all but its last bytes
        const char* reason;
        bool pagesShown;  // the window showed pages before the failure
    } cases[] = {
        {"unwritable folder", u"/plain/sub", false, "the output file cannot be made", false},
        {"full disk", u"/out", true, "the output file cannot be written", true},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = Folder() + QString::fromUtf16(c.folder);
        ASSERT_TRUE(WriteUserMultiStringSetting(u"Folder", folder.toStdU16String().c_str()));
        rlim_t sizeLimit = 0;
        if (c.diskFull) {
            ASSERT_EQ(print(40), 1);
            const QString written = last->OutputPath();
            sizeLimit = rlim_t(QFileInfo(written).size() - 64);
            QFile::remove(written);
            agent.HandleLine(QStringLiteral("1124"));
        }
        QFile::remove(JobLogPath());
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        std::atomic<int> result {-2};
        std::thread job([&] {
            if (sizeLimit) {
                rlimit small = old;
                small.rlim_cur = sizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            result = print(40);
            ::setrlimit(RLIMIT_FSIZE, &old);
        });
        QPointer<QMessageBox> box;
        bool shown = false;
        ASSERT_TRUE(qx::test::waitUntil(
            [&] {
                shown = shown || agent.Dialog().isVisible();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                        box = b;
                return box != nullptr;
            },
            20000));
        EXPECT_EQ(shown || agent.Dialog().StatusText().startsWith(QStringLiteral("Printing page")),
            c.pagesShown);
        const QString line = QStringLiteral("\"Report\" not printed: ") + QLatin1String(c.reason);
        EXPECT_EQ(box->text(), line);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_FALSE(agent.Dialog().isVisible()) << "the status window ended";
        EXPECT_EQ(result.load(), -2) << "the job waits for the person";
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(qx::test::waitUntil([&] { return result.load() != -2; }, 20000));
        job.join();
        EXPECT_EQ(result.load(), 0);
        const QStringList lines = logLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(line)) << lines.last().toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// The install script's autostart entry starts the installed agent with the session.
TEST(AgentAutostart, EntryStartsTheInstalledAgent)
{
    QProcess script;
    script.start(QStringLiteral("bash"),
        {QStringLiteral(QX_SOURCE_DIR "/scripts/install-printer.sh"),
            QStringLiteral("--autostart")});
    ASSERT_TRUE(script.waitForFinished(20000));
    ASSERT_EQ(script.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=/usr/local/bin/qel_pnx_agent")));
}

}  // namespace
}  // namespace qx::fxc::test
