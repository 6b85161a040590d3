// A person's actions on a page of 10000 annotations in the running program's window, each a real
// event to the page window timed until the program has handled it and painted what it changed:
// the pointer moved onto an annotation (hover), a click on it (select), Delete, and Ctrl+Z that
// brings it back. Each run acts on another annotation of the page; a first round is not timed.
// Prints the median and min-max of each action, and the resident memory with the page shown.
//
// With --save, then times one Ctrl+S of the modified file in place.
//
//   qx_bench_annot_actions [--annots N] [--runs N] [--save]

#include "../bench_help.h"
#include "annot_page.h"
#include "program_fixture.h"

#include "host/pe_document.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qx::test::ProgramFixture;

// With QX_BENCH_TRACE set, each action's span on the monotonic clock goes to stderr (to match
// a profile recorded with perf record -k CLOCK_MONOTONIC).
const bool kTrace = qEnvironmentVariableIsSet("QX_BENCH_TRACE");

// From the event until the program has handled what it posted and finished drawing.
double timed(ProgramFixture& program, const char* name, const std::function<void()>& act)
{
    const Clock::time_point start = Clock::now();
    act();
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    const Clock::time_point end = Clock::now();
    if (kTrace)
        std::fprintf(stderr, "span %s %lld %lld\n", name,
            (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(
                start.time_since_epoch())
                .count(),
            (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch())
                .count());
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void report(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return;
    std::printf("%-8s median %8.2f ms  (%.2f-%.2f)\n", name, v[v.size() / 2], v.front(), v.back());
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int annotCount(ProgramFixture& program)
{
    CPE_View* view = program.ActiveView();
    IPDE_PEDocument* doc = view ? view->GetDocFacade() : nullptr;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    return page ? page->CountAnnots() : -1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(A person's actions on a page of 10000 annotations in the running program's window, each a real
event to the page window timed until the program has handled it and painted what it changed:
the pointer moved onto an annotation (hover), a click on it (select), Delete, and Ctrl+Z that
brings it back. Each run acts on another annotation of the page; a first round is not timed.
Prints the median and min-max of each action, and the resident memory with the page shown.

With --save, then times one Ctrl+S of the modified file in place.

  qx_bench_annot_actions [--annots N] [--runs N] [--save]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int count = 10000;
    int runs = 15;
    bool save = false;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--save"))
            save = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--annots"))
            count = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/annots.pdf");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(qx::bench::buildAnnotPage(count)) <= 0)
            return 1;
    }
    if (!program.Start() || !program.MainFrame()) {
        std::fprintf(stderr, "cannot start the program\n");
        return 1;
    }
    CMainFrame* frame = program.MainFrame();
    frame->setGeometry(QRect(0, 0, 1280, 900));
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowExposed(frame) || !program.Open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    // The whole page in the window (Ctrl+0), so that every annotation can be pointed at.
    QTest::keyClick(frame->windowHandle(), Qt::Key_0, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    const int total = annotCount(program);
    std::printf("page of %d annotations, %d runs, resident %ld kB after opening\n", total, runs,
        residentKb());

    std::vector<double> hover, select, remove, undo;
    int failures = 0;
    for (int run = -1; run < runs; ++run) {
        // The squares of a column, row by row down the page; each square's own strip is the
        // lower one (the next row's square covers the rest).
        const int i = 1500 + (run + 1) * 337 % (count - 1600);
        float x = 0, y = 0;
        qx::bench::annotCorner(count, i, x, y);
        const QPoint pt = program.ClientPoint(0, x + 10, y + 0.8f);
        // Through the window system, as the journeys' events: Qt routes them to the widget
        // under the point and the keys to the focused one.
        CPE_Preview* window = program.PageWindow();
        QWindow* handle = window->window()->windowHandle();
        const QPoint local = handle->mapFromGlobal(window->mapToGlobal(pt));
        const double h = timed(program, "hover", [&] { QTest::mouseMove(handle, local); });
        const double s = timed(program, "select", [&] {
            QTest::mousePress(handle, Qt::LeftButton, {}, local);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, local);
        });
        const int before = annotCount(program);
        const double d = timed(program, "delete", [&] { QTest::keyClick(handle, Qt::Key_Delete); });
        const int after = annotCount(program);
        const double u = timed(
            program, "undo", [&] { QTest::keyClick(handle, Qt::Key_Z, Qt::ControlModifier); });
        if (after >= before || annotCount(program) != before)
            ++failures;
        if (run < 0)
            continue;
        hover.push_back(h);
        select.push_back(s);
        remove.push_back(d);
        undo.push_back(u);
    }
    report("hover", hover);
    report("select", select);
    report("delete", remove);
    report("undo", undo);
    std::printf("resident %ld kB after the actions\n", residentKb());
    if (failures)
        std::fprintf(stderr, "%d rounds did not delete and bring back an annotation\n", failures);
    if (save && !failures) {
        QWindow* handle = program.PageWindow()->window()->windowHandle();
        const double ms = timed(
            program, "save", [&] { QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier); });
        std::printf("save     %8.2f ms  (%lld bytes)\n", ms, (long long)QFile(path).size());
    }
    // Closed without saving.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    program.Stop();
    return failures ? 2 : 0;
}
