// The program QuorixPDF.
//
// QX_TEST_SNAPSHOT=<png path>: once the first page of the first document has been drawn, the
// main window's picture is written there and the program ends (for the end-to-end test).
// QX_TEST_SAVE=1: once the first page of the first document has been drawn, the document is
// saved as File > Save does (for the end-to-end test of a signal during a save).
// QX_BENCH_FIRST_PAGE=<launch time, nanoseconds since the epoch (date +%s%N)>: once that page
// is on screen (painted into the exposed window, flushed, and the window system answered), the
// time since the launch and the resident memory are printed and the program ends (for timing
// start-up as a whole process, without its exit).
#include "platform/files/native_names.h"
#include "platform/process_status.h"
#include "platform/session_bus.h"
#include "platform/termination_signals.h"
#include "platform/window_system.h"
#include "shell/app.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/main_frame.h"
#include "shell/shell_hooks.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

namespace {

// How long the program may take to end after a termination signal.
constexpr int kEndGraceSeconds = 5;

// A start that names documents or a print request hands its command line to the instance that
// already runs for this user, with the documents' paths made absolute (the other instance has
// its own working folder). True when that instance took it.
bool handOverToRunningInstance(QStringList arguments)
{
    CPE_CommandLine line;
    line.Parse(arguments);
    const bool work = line.HasSwitch(QStringLiteral("file")) ||
        line.HasSwitch(QStringLiteral("p")) || line.HasSwitch(QStringLiteral("t"));
    if (!work || line.HasSwitch(QStringLiteral("restart")) ||
        line.HasSwitch(QStringLiteral("unzipocr")))
        return false;
    QStringList files;
    for (int i = 0, n = line.CountSwitchValues(QStringLiteral("file")); i < n; ++i) {
        QString value;
        files.append(line.GetSwitchValue(value, QStringLiteral("file"), i, {}));
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& file = arguments.at(i);
        struct stat st {};
        if (files.contains(file) && !file.startsWith(u'/') && qx::platform::statPath(file, &st))
            arguments[i] = qx::platform::absolutePath(file);
    }
    return qx::shell::SendCommandLine(arguments);
}

// Calls `done` once `view` is painted into an exposed window and flushed to the window system,
// after a round trip to it.
class OnScreenWatch : public QObject {
public:
    OnScreenWatch(QWidget* view, std::function<void()> done)
        : QObject(view)
        , m_view(view)
        , m_done(std::move(done))
    {
        QWindow* window = view->window()->windowHandle();
        if (!window || window->isExposed())
            QTimer::singleShot(0, this, [this] { finish(); });
        else
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { finish(); });  // after the expose's own paint
        }
        return false;
    }

private:
    void finish()
    {
        m_view->repaint();  // painted and flushed now
        // The window system has the pixels; the work queued behind the paint is not counted.
        qx::platform::windowSystemRoundTrip();
        m_done();
    }

    QWidget* m_view;
    std::function<void()> m_done;
};

}  // namespace

int main(int argc, char** argv)
{
    // A password given on the command line leaves the process's own arguments, which every
    // local user can read, before anything else runs; Qt and the program read a copy.
    std::vector<std::string> kept(argv, argv + argc);
    std::vector<char*> copy;
    for (std::string& argument : kept)
        copy.push_back(argument.data());
    copy.push_back(nullptr);
    WipePasswordArguments(argc, argv);
    int count = argc;

    qx::platform::skipUnreachableSessionBus();
    CPE_Application application(count, copy.data());
    QApplication::setOrganizationName(QStringLiteral("QuorixSoft"));
    QApplication::setApplicationName(QStringLiteral("QuorixPDF"));

    // The arguments as given, names in any byte encoding kept (Qt's own list turns the bytes
    // that are not UTF-8 into U+FFFD); the options Qt took are gone from them.
    QStringList arguments;
    for (int i = 0; i < count && copy[i]; ++i)
        arguments.append(qx::platform::pathFromNative(copy[i]));
    if (handOverToRunningInstance(arguments))
        return 0;

    // The font database is read on a thread of its own while the window is built; the first
    // text laid out waits for it.
    std::jthread fonts([] { QFontDatabase::families(); });
    CPE_App app;
    const QString snapshot = qEnvironmentVariable("QX_TEST_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        qx::shell::SetFirstPageRenderedListener([snapshot](QWidget*) {
            QTimer::singleShot(0, [snapshot] {
                CMainFrame* frame = CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr;
                const bool saved = frame && frame->grab().save(snapshot, "PNG");
                QApplication::exit(saved ? 0 : 3);
            });
        });
    }
    if (qEnvironmentVariable("QX_TEST_SAVE") == QLatin1String("1")) {
        qx::shell::SetFirstPageRenderedListener([](QWidget*) {
            static bool asked = false;
            if (std::exchange(asked, true))
                return;
            QTimer::singleShot(0, [] {
                if (CMainFrame* frame = CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr)
                    frame->OnCommand(kCmdFileSave);
            });
        });
    }
    if (const QByteArray launch = qgetenv("QX_BENCH_FIRST_PAGE"); !launch.isEmpty()) {
        qx::shell::SetFirstPageRenderedListener([launch](QWidget* view) {
            new OnScreenWatch(view, [launch] {
                const double ms =
                    double(QDateTime::currentMSecsSinceEpoch()) - launch.toDouble() / 1e6;
                std::printf("first page shown after %.0f ms, %s\n", ms,
                    qx::platform::residentMemoryLine().constData());
                std::fflush(stdout);
                QApplication::exit(0);  // the event loop ends before the work queued after it
            });
        });
    }
    // A session end is refused while a document refuses to close.
    QObject::connect(
        &application, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
            CMainFrame* frame = CPE_App::Get() ? CPE_App::Get()->MainFrame() : nullptr;
            if (frame && manager.allowsInteraction() && !frame->QueryEndSession())
                manager.cancel();
            manager.release();
        });

    // Logout, kill and Ctrl+C end the program as its own exit does: the event loop ends once a
    // save under way is done, and the program's files and locks go on the way out. A program
    // that has not ended a few seconds later (a call that does not return) ends at once: every
    // save leaves the old or the whole new file.
    static int endSignal = 0;
    qx::platform::catchTerminationSignals(
        &application,
        [](int signal) {
            endSignal = signal;
            QApplication::exit(128 + signal);
        },
        kEndGraceSeconds);
    const bool started = app.InitInstance(arguments);
    fonts.join();
    if (!started)
        return 1;
    // A signal taken while the window was built (no loop ran yet to end) ends it here.
    const int result = endSignal ? 128 + endSignal : QApplication::exec();
    app.ExitInstance();
    return result;
}
