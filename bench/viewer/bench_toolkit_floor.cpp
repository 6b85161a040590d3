// The floor the widget toolkit sets under the program's start: a Qt Widgets main window of the
// program's size with a menu bar and one widget that fills a white page, and nothing else.
//
//   QX_BENCH_FIRST_PAGE=$(date +%s%N) qx_bench_toolkit_floor
//
// Once the page widget has been painted and the X server has handled it, it prints the time
// since that launch and the resident memory, in the program's own words ("first page shown
// after N ms, VmRSS: K kB"), and ends.
// Held against the same figures of QuorixPDF and of the MuPDF X11 viewer, it tells how much of
// the program's start and memory is the toolkit's before any of the program's own work.

#include "../bench_help.h"
#include <cstdio>

#include "platform/process_status.h"
#include "platform/session_bus.h"
#include "platform/window_system.h"

#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect().adjusted(40, 20, -40, -20), Qt::white);
        if (m_shown)
            return;
        m_shown = true;
        // After the paint, as the program reports its first page: painted again, flushed, and
        // a round trip to the X server.
        QTimer::singleShot(0, this, [this] {
            repaint();
            qx::platform::windowSystemRoundTrip();
            const double ms = double(QDateTime::currentMSecsSinceEpoch()) -
                qgetenv("QX_BENCH_FIRST_PAGE").toDouble() / 1e6;
            std::printf("first page shown after %.0f ms, %s\n", ms,
                qx::platform::residentMemoryLine().constData());
            std::fflush(stdout);
            QApplication::exit(0);
        });
    }

private:
    bool m_shown = false;
};

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(The floor the widget toolkit sets under the program's start: a Qt Widgets main window of the
program's size with a menu bar and one widget that fills a white page, and nothing else.

  QX_BENCH_FIRST_PAGE=$(date +%s%N) qx_bench_toolkit_floor

Once the page widget has been painted and the X server has handled it, it prints the time
since that launch and the resident memory, in the program's own words ("first page shown
after N ms, VmRSS: K kB"), and ends.
Held against the same figures of QuorixPDF and of the MuPDF X11 viewer, it tells how much of
the program's start and memory is the toolkit's before any of the program's own work.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    if (qEnvironmentVariableIsEmpty("QX_BENCH_FIRST_PAGE")) {
        std::fprintf(stderr, "usage: QX_BENCH_FIRST_PAGE=$(date +%%s%%N) qx_bench_toolkit_floor\n");
        return 1;
    }
    qx::platform::skipUnreachableSessionBus();
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.setCentralWidget(new Page);
    window.resize(1000, 750);
    window.show();
    return QApplication::exec();
}
