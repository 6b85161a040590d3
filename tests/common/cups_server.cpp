/*
 * Runs a private cupsd in a temporary folder, so that tests can print through real queues and read
 * back what arrived. Starting it lays out the folders, writes the filter and both configuration
 * files, forks the scheduler and waits for its socket; CUPS_SERVER then leads the command line
 * tools to it. Queues are made and removed with lpadmin. A job sent to a plain test queue passes
 * through the qxcopy filter, which leaves the document and its options in the out folder, where
 * waitForJob picks them up. Most failures leave their reason in m_error.
 */
#include "cups_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::test {

namespace {

// The permissions are set explicitly, 0644 or 0755, so the umask of the test run cannot hide a
// file from the user the filters run as.
void writeText(const QString& path, const QByteArray& text, bool executable = false)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    file.close();
    QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
        QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        read |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(path, read);
}

// Fills the model name and the resolution into a fixed PPD; a dpi of 600 gives "600dpi" as the
// default and the only choice. Its cupsFilter2 line sends PDF jobs to qxcopy, so that name must
// match the script written in start.
QByteArray ppdText(const QString& makeAndModel, int dpi)
{
    QByteArray text = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QXCOPY.PPD"
*Manufacturer: "Quorix"
*Product: "(@MODEL@)"
*ModelName: "@MODEL@"
*ShortNickName: "@MODEL@"
*NickName: "@MODEL@"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 qxcopy"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: @DPI@dpi
*Resolution @DPI@dpi/@DPI@ dpi: ""
*CloseUI: *Resolution
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: ""
*Duplex DuplexNoTumble/Long Edge: ""
*Duplex DuplexTumble/Short Edge: ""
*CloseUI: *Duplex
)PPD";
    // Latin-1 matches the LanguageEncoding the PPD declares.
    text.replace("@MODEL@", makeAndModel.toLatin1());
    text.replace("@DPI@", QByteArray::number(dpi));
    return text;
}

}  // namespace

// Finds name=value as a whole word in the job's option string: with "media=A4 sides=one-sided",
// "sides" gives "one-sided". The name is escaped, so characters special to a pattern are taken
// literally. A value ends at the first space. An absent option gives a null string.
QString PrintedJob::option(const QString& name) const
{
    const QRegularExpression word(
        QStringLiteral("(?:^| )%1=([^ ]*)").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = word.match(options);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The server starts at the first call and stops when the program ends normally. A failed start is
// not repeated by later calls.
CupsServer& CupsServer::shared()
{
    static CupsServer server;
    return server;
}

CupsServer::CupsServer()
{
    start();
}

CupsServer::~CupsServer()
{
    // The test for a positive number matters: kill with -1 would signal every process this user
    // may signal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // cupsd stops within a moment of SIGTERM; SIGKILL after a bound.
        const QDeadlineTimer deadline(5000);
        // waitpid gives 0 while cupsd still runs. Any other answer ends the loop, either because
        // the process was collected or because there is none to wait for.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            QThread::msleep(10);
        }
        m_pid = -1;
    }
}

QString CupsServer::socketPath() const
{
    return path(QStringLiteral("cups.sock"));
}

// The order counts: folders, filters and configuration must be in place before the fork, as cupsd
// reads them at its start.
bool CupsServer::start()
{
    // The two folders are named because sbin is often not on an ordinary user's PATH.
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("cupsd is not installed");
        return false;
    }
    const QString root = m_dir.path();
    // The filters run as the server's user: the folders must be open to it.
    QFile::setPermissions(root,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther);
    QDir dir(root);
    // mkpath also makes the parents, so bin exists for the daemon link below. Mode 01777 on out
    // and tmp lets filters under another user create files there, while each user can remove only
    // their own.
    for (const char* sub :
        {"bin/filter", "bin/backend", "spool", "cache", "state", "tmp", "log", "ppd", "out"})
        dir.mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(path(QStringLiteral("out"))).constData(), 01777);
    ::chmod(QFile::encodeName(path(QStringLiteral("tmp"))).constData(), 01777);
    // The scheduler starts its filters through its own helpers.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), path(QStringLiteral("bin/daemon")));
    // The system's filters (PostScript to PDF for the virtual printer's queue) beside ours.
    QString serverBin;
    // ServerBin points into the private folder, so cupsd looks for filters there alone; without
    // these links it would find none of the system's. When cups-config fails, the server starts
    // with our filter only.
    if (run(QStringLiteral("cups-config"), {QStringLiteral("--serverbin")}, &serverBin)) {
        const QDir filters(serverBin.trimmed() + QStringLiteral("/filter"));
        for (const QString& filter : filters.entryList(QDir::Files | QDir::System))
            QFile::link(filters.filePath(filter), path(QStringLiteral("bin/filter/") + filter));
    }
    const QByteArray out = QFile::encodeName(path(QStringLiteral("out")));
    // The arguments are written first, and the document grows under a .part name until mv renames
    // it in one step. Whoever sees job-12.pdf can therefore count on a complete document and on
    // job-12.args beside it. Without a sixth argument the job comes from standard input.
    writeText(path(QStringLiteral("bin/filter/qxcopy")),
        "#!/bin/sh\n"
        "# job user title copies options [file]: keeps the job in the output folder.\n"
        "out='" +
            out +
            "'\n"
            "printf '%s\\n%s\\n' \"$4\" \"$5\" > \"$out/job-$1.args\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/job-$1.part\"\n"
            "mv \"$out/job-$1.part\" \"$out/job-$1.pdf\"\n",
        true);
    const QByteArray r = QFile::encodeName(root);
    dir.mkpath(QStringLiteral("settings"));
    dir.mkpath(QStringLiteral("data"));
    dir.mkpath(QStringLiteral("runtime"));
    ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
    // Listening on the socket alone takes no network port, so this server can run beside the
    // system's. The default policy asks for no password, which lets the tests run lpadmin, and
    // hides no job details from lpstat.
    writeText(path(QStringLiteral("cupsd.conf")),
        "LogLevel info\n"
        "Listen " +
            r +
            "/cups.sock\n"
            "Browsing No\n"
            "WebInterface No\n"
            "DefaultAuthType Basic\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n"
            "  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n"
            // The virtual printer's queue: jobs only from users the server knows by their
            // credentials (the backend becomes the job's user).
            "<Policy quorixpdf>\n"
            "  JobPrivateAccess default\n  JobPrivateValues default\n"
            "  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>\n"
            "    AuthType Default\n    Require valid-user\n    Order deny,allow\n"
            "  </Limit>\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n");
    // Under the sanitizers the backends and filters get the tests' settings; their leaks are not
    // checked (the drivers they load and unload keep allocations whose frames are then gone).
    // They see the tests' fonts too (a private fontconfig file).
    const auto sanitizerSettings = [] {
        // Variables that are not set add no line. ASAN_OPTIONS=halt_on_error=1 becomes "SetEnv
        // ASAN_OPTIONS halt_on_error=1:detect_leaks=0"; the addition goes last so that it wins
        // over an earlier detect_leaks.
        QByteArray lines;
        for (const char* name :
            {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "FONTCONFIG_FILE"})
            if (const char* value = std::getenv(name)) {
                lines += QByteArray("SetEnv ") + name + ' ' + value;
                if (qstrcmp(name, "ASAN_OPTIONS") == 0)
                    lines += ":detect_leaks=0";
                lines += '\n';
            }
        return lines;
    };
    writeText(path(QStringLiteral("cups-files.conf")),
        "ServerRoot " + r +
            "\n"
            "ServerBin " +
            r +
            "/bin\n"
            "DataDir /usr/share/cups\n"
            "RequestRoot " +
            r +
            "/spool\n"
            "CacheDir " +
            r +
            "/cache\n"
            "StateDir " +
            r +
            "/state\n"
            "TempDir " +
            r +
            "/tmp\n"
            "AccessLog " +
            r +
            "/log/access_log\n"
            "ErrorLog " +
            r +
            "/log/error_log\n"
            "PageLog " +
            r +
            "/log/page_log\n"
            "Printcap " +
            r +
            "/printcap\n"
            "FileDevice Yes\n"
            "SystemGroup root\n"
            // The settings store of the backends and filters.
            "SetEnv QX_SETTINGS_DIR " +
            r + "/settings\nSetEnv XDG_DATA_HOME " + r + "/data\nSetEnv XDG_RUNTIME_DIR " + r +
            "/runtime\n" + sanitizerSettings());
    // All strings are made before the fork: the child should do no more than a few system calls
    // before exec, as another thread may have held a lock, such as the allocator's, at that
    // moment.
    const QByteArray program = QFile::encodeName(cupsd);
    const QByteArray conf = QFile::encodeName(path(QStringLiteral("cupsd.conf")));
    const QByteArray files = QFile::encodeName(path(QStringLiteral("cups-files.conf")));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The death signal is tied to the thread that forked, so the first call of shared() belongs on
    // a thread that lives as long as the server is needed. The -f option keeps cupsd in the
    // foreground; otherwise it would detach and the number kept here would not be the scheduler's.
    if (pid == 0) {
        // The server goes with the test program, also when it crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test program died before prctl took effect, no signal would ever come. The child
        // then has another parent already and leaves by itself.
        if (::getppid() != parent)
            ::_exit(1);
        ::execl(program.constData(), program.constData(), "-f", "-c", conf.constData(), "-s",
            files.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        m_error = QStringLiteral("cupsd could not be started");
        return false;
    }
    // Kept before the wait, so the destructor also stops a server that never opened its socket.
    m_pid = pid;
    // Set for the whole test process and inherited by the tools it starts, which would otherwise
    // talk to the system's scheduler.
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    // Ready once the socket accepts a connection.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        int status = 0;
        // Catches a cupsd that ends at once, such as on a bad configuration, without waiting out
        // the 15 seconds. The process is collected by this call, so its number is dropped: it may
        // be reused, and the destructor must not signal a stranger.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = QStringLiteral("cupsd stopped at start");
            return false;
        }
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(10);
    }
    m_error = QStringLiteral("cupsd did not open its socket");
    return false;
}

// Runs a tool for up to 20 seconds and succeeds only on exit code 0. Errors are merged into the
// output, so m_error can quote them. A program that cannot be started also ends in the "did not
// finish" branch.
bool CupsServer::run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        m_error = program + QStringLiteral(" did not finish");
        return false;
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    // Handed over before the exit code is looked at, so the caller gets the text of a failed run
    // too.
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + text;
        return false;
    }
    return true;
}

// The job is kept by the filter, so the device itself can be /dev/null. lpadmin reads -E by
// position: after -p it enables the queue and accepts jobs, before it it would ask for encryption.
// When only the default cannot be set, the result is false but the queue remains.
bool CupsServer::addQueue(const QString& name, const QString& makeAndModel, bool isDefault, int dpi)
{
    if (!running())
        return false;
    const QString ppd = path(QStringLiteral("ppd/%1.ppd").arg(name));
    writeText(ppd, ppdText(makeAndModel, dpi));
    if (!run(QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("file:///dev/null"), QStringLiteral("-P"), ppd}))
        return false;
    if (isDefault && !run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}))
        return false;
    return true;
}

bool CupsServer::removeQueue(const QString& name)
{
    return running() && run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// An empty list means either no queues or a failed call.
QStringList CupsServer::queues()
{
    QString text;
    QStringList names;
    if (!running() || !run(QStringLiteral("lpstat"), {QStringLiteral("-e")}, &text))
        return names;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        names << line.trimmed();
    return names;
}

bool CupsServer::removeAllQueues()
{
    bool ok = true;
    // removeQueue stands first in the condition, so one failure does not keep the remaining queues
    // from being removed.
    for (const QString& name : queues())
        ok = removeQueue(name) && ok;
    return ok;
}

// Polls until the filter has renamed the document into place. After the timeout the job comes back
// with `found` still false.
PrintedJob CupsServer::waitForJob(int jobId, int timeoutMs)
{
    PrintedJob job;
    const QString pdf = path(QStringLiteral("out/job-%1.pdf").arg(jobId));
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(pdf)) {
        if (deadline.hasExpired())
            return job;
        QThread::msleep(10);
    }
    QFile data(pdf);
    if (data.open(QIODevice::ReadOnly))
        job.document = data.readAll();
    QFile args(path(QStringLiteral("out/job-%1.args").arg(jobId)));
    if (args.open(QIODevice::ReadOnly)) {
        // The first line holds the copies and the second the options, as the filter printed them.
        // value() gives an empty string for a line that is not there.
        const QStringList lines = QString::fromLocal8Bit(args.readAll()).split(u'\n');
        job.copies = lines.value(0);
        job.options = lines.value(1);
    }
    job.found = true;
    return job;
}

QList<int> CupsServer::printedJobs() const
{
    QList<int> ids;
    const QStringList files =
        QDir(path(QStringLiteral("out"))).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    // "job-12.pdf" has 10 characters: 4 are skipped and 10 - 8 = 2 are taken, which leaves 12.
    for (const QString& file : files)
        ids << file.mid(4, file.size() - 8).toInt();
    // By name, job 10 would come before job 9; sorting the numbers puts them in the order of their
    // ids.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Can be called again with other files: each one in place is removed first, because QFile::copy
// and QFile::link do not overwrite. The parameter ppdText hides the function of that name, so the
// caller's PPD is written here.
bool CupsServer::addPdfPrinterQueue(const QString& name, const QString& backend,
    const QString& driver, const QByteArray& ppdText, const QByteArray& filterText)
{
    if (!running())
        return false;
    // cupsd runs a backend that others may not execute as root.
    const QString ownBackend = path(QStringLiteral("bin/backend/quorixpdf"));
    QFile::remove(ownBackend);
    // A copy rather than a link, since chmod would follow a link and change the built backend
    // itself.
    if (!QFile::copy(backend, ownBackend) ||
        ::chmod(QFile::encodeName(ownBackend).constData(), 0700) != 0) {
        m_error = QStringLiteral("the backend could not be copied");
        return false;
    }
    QDir().mkpath(path(QStringLiteral("bin/lib")));
    QFile::remove(path(QStringLiteral("bin/lib/libqel_pnx_drv.so")));
    if (!QFile::link(driver, path(QStringLiteral("bin/lib/libqel_pnx_drv.so")))) {
        m_error = QStringLiteral("the driver could not be linked");
        return false;
    }
    // The PPD's PDF filter, beside the system's.
    const QString filter = path(QStringLiteral("bin/filter/quorixpdf-pages"));
    // The name may be a link to an installed filter of the system; writing through it would change
    // that file.
    QFile::remove(filter);
    // The default passes the pages on unchanged, from the file in the sixth argument when there is
    // one, else from standard input.
    writeText(filter,
        filterText.isEmpty() ? QByteArray("#!/bin/sh\nexec cat ${6:+\"$6\"}\n") : filterText, true);
    // The JPEG filter built beside the backend.
    const QString jpegFilter = path(QStringLiteral("bin/filter/quorixpdf-jpeg"));
    QFile::remove(jpegFilter);
    const QString builtJpegFilter =
        QFileInfo(backend).absolutePath() + QStringLiteral("/quorixpdf-jpeg");
    // The JPEG filter is optional: when none was built the queue is still made, but one that
    // exists and cannot be copied is an error.
    if (QFileInfo::exists(builtJpegFilter) && !QFile::copy(builtJpegFilter, jpegFilter)) {
        m_error = QStringLiteral("the JPEG filter could not be copied");
        return false;
    }
    const QString ppd = path(QStringLiteral("ppd/%1.ppd").arg(name));
    writeText(ppd, ppdText);
    // The scheme of quorixpdf:/ selects the backend by its file name, and the policy must be the
    // one defined in cupsd.conf. With abort-job a failing job is dropped instead of stopping the
    // queue for those after it.
    return run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-D"), QStringLiteral("QuorixPDF Printer"),
            QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("quorixpdf:/"),
            QStringLiteral("-P"), ppd, QStringLiteral("-o"),
            QStringLiteral("printer-error-policy=abort-job"), QStringLiteral("-o"),
            QStringLiteral("printer-is-shared=false"), QStringLiteral("-o"),
            QStringLiteral("printer-op-policy=quorixpdf")});
}

// Returns the program's exit code, or -1 when the user is unknown, the program crashes or it does
// not finish in time. Unlike run, it leaves m_error alone.
int CupsServer::runClient(
    const QString& program, const QStringList& arguments, QString* output, const QString& asUser)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asUser.isEmpty()) {
        process.start(program, arguments);
    } else {
        // As another user (the server's socket is open to all).
        const passwd* pw = ::getpwnam(asUser.toLocal8Bit().constData());
        if (!pw)
            return -1;
        // setpriv changes user and group before it starts the program, which needs a test run with
        // the right to do so, normally root.
        process.start(QStringLiteral("setpriv"),
            QStringList {QStringLiteral("--reuid=%1").arg(pw->pw_uid),
                QStringLiteral("--regid=%1").arg(pw->pw_gid), QStringLiteral("--clear-groups"),
                program} +
                arguments);
    }
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString CupsServer::errorLog() const
{
    QFile log(path(QStringLiteral("log/error_log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

// Reads the number from lp's answer: "request id is my-queue-12 (1 file(s))" gives 12, as the
// queue name may contain dashes itself. 0 means no job was made.
int CupsServer::jobIdOf(const QString& lpOutput)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("request id is \\S+-(\\d+)")).match(lpOutput);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Asks lpstat for the ended jobs until this one is listed. The result is the long listing of all
// ended jobs, not just this one, and it is empty after the timeout.
QString CupsServer::waitForJobEnd(int jobId, int timeoutMs)
{
    // The job's control file names its state once the job ended (ipp job-state 7, 8, 9).
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString text;
        if (runClient(QStringLiteral("lpstat"),
                {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")},
                &text) == 0) {
            // The white space after the number keeps job 1 from matching "queue-12", and the
            // multiline option lets ^ match at each line of the listing.
            const QRegularExpression line(
                QStringLiteral("^\\S+-%1\\s").arg(jobId), QRegularExpression::MultilineOption);
            if (line.match(text).hasMatch()) {
                QString state;
                runClient(QStringLiteral("lpstat"),
                    {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-l"),
                        QStringLiteral("-o")},
                    &state);
                return state;
            }
        }
        QThread::msleep(50);
    }
    return {};
}

}  // namespace qx::test
