// A private CUPS server for the printing tests: `cupsd -f` in a temporary folder with its own
// socket (CUPS_SERVER points the process's CUPS clients at it), and queues whose driver's
// filter copies every job into the server's output folder, so that a test reads what was
// printed. One server per test program, stopped by its process id at exit.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace qx::test {

// What the copying filter kept of one job.
struct PrintedJob {
    QByteArray document;  // the job's data as the queue received it
    QString copies;       // the filter's copies argument
    QString options;      // the filter's options argument ("name=value" words)
    bool found = false;
    // The value of one option in `options`, empty when missing.
    QString option(const QString& name) const;
};

class CupsServer {
public:
    // The program's server, started on first use; running() is false when cupsd is missing.
    static CupsServer& shared();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    bool running() const { return m_pid > 0; }
    QString socketPath() const;
    // Why the server or a queue could not be made.
    const QString& error() const { return m_error; }

    // A queue named `name` on the copying driver, `makeAndModel` as its driver name, printing at
    // `dpi`; the default printer when `isDefault`.
    bool addQueue(const QString& name, const QString& makeAndModel = QStringLiteral("QX Test"),
        bool isDefault = false, int dpi = 72);
    bool removeQueue(const QString& name);
    // Removes every queue.
    bool removeAllQueues();
    QStringList queues();
    // The job's output once its filter finished, waiting at most `timeoutMs`.
    PrintedJob waitForJob(int jobId, int timeoutMs = 30000);
    // The ids of the jobs whose output exists, in order.
    QList<int> printedJobs() const;

    // ---- The virtual printer's queue ----
    // A queue on the backend `quorixpdf`: the built backend copied with mode 0700 (so that the
    // server runs it as root and it becomes the job's user), the driver library beside it, the
    // system's filters linked, `ppdText` (the install script's PPD) and `filterText` (its PDF
    // filter; without it, one that hands the job on unchanged), the "quorixpdf" policy.
    bool addPdfPrinterQueue(const QString& name, const QString& backend, const QString& driver,
        const QByteArray& ppdText, const QByteArray& filterText = {});
    // The settings folder of the server's backends and filters (QX_SETTINGS_DIR).
    QString settingsFolder() const { return path(QStringLiteral("settings")); }
    // Their data folder (XDG_DATA_HOME).
    QString dataFolder() const { return path(QStringLiteral("data")); }
    // The jobs' runtime folder (XDG_RUNTIME_DIR): mode 0700, of the user running the tests,
    // whose jobs the backend runs as that user.
    QString runtimeFolder() const { return path(QStringLiteral("runtime")); }
    // Runs `program` (lp, lpstat...) against the server; its exit code, -1 when it did not finish.
    int runClient(const QString& program, const QStringList& arguments, QString* output = nullptr,
        const QString& asUser = {});
    // What `lpstat -l -W completed -o` says once the job ended, waiting at most `timeoutMs`;
    // empty when it did not end in time.
    QString waitForJobEnd(int jobId, int timeoutMs = 60000);
    // The server's error log (what backends and filters said), for failure messages.
    QString errorLog() const;
    // The id in lp's "request id is QUEUE-N" answer; 0 when none.
    static int jobIdOf(const QString& lpOutput);

private:
    CupsServer();
    bool start();
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    QString m_error;
};

}  // namespace qx::test
