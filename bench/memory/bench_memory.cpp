// Memory that comes back: the program started (offscreen, in this process) with nothing open,
// one document opened and looked through (the reference: a fresh start plus one document), then
// closed; then `count` documents (copies of the files given, in turn) opened side by side, each
// looked through, and all closed. Prints the resident memory at each point and the ratio of the
// memory after closing to the reference (the target: at most 1.2).
//
// usage: qx_bench_memory [--count N] FILE...
#include "../bench_help.h"
#include "program_fixture.h"

#include "platform/process_status.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

using qx::test::ProgramFixture;

double residentMb()
{
    const QByteArray line = qx::platform::residentMemoryLine();  // "VmRSS: 55408 kB"
    return line.split(' ').value(1).toDouble() / 1024.0;
}

// The program back in its main loop for a moment, as between a person's actions: what was
// closed is deleted, timers run.
void idle(int ms)
{
    // Back in the main loop: what was closed is deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramFixture::ProcessEvents();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    ProgramFixture::ProcessEvents();
}

// Looks through the first pages of the active document as a reader does.
void lookThrough(ProgramFixture& program)
{
    for (int i = 0; i < 6; ++i) {
        program.Key(Qt::Key_PageDown);
        program.WaitForRendering();
    }
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Memory that comes back: the program started (offscreen, in this process) with nothing open,
one document opened and looked through (the reference: a fresh start plus one document), then
closed; then `count` documents (copies of the files given, in turn) opened side by side, each
looked through, and all closed. Prints the resident memory at each point and the ratio of the
memory after closing to the reference (the target: at most 1.2).

usage: qx_bench_memory [--count N] FILE...
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int count = 30;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--count") && i + 1 < argc)
            count = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            files.append(a);
    }
    if (files.isEmpty() || count < 1) {
        std::fprintf(stderr, "usage: qx_bench_memory [--count N] FILE...\n");
        return 2;
    }
    ProgramFixture program;
    // Documents left changed are closed without saving.
    QStringList copies;
    for (int i = 0; i < count; ++i) {
        const QString source = files.at(i % files.size());
        const QString copy =
            QDir(program.Folder())
                .filePath(QStringLiteral("doc%1-%2").arg(i).arg(QFileInfo(source).fileName()));
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            return 2;
        }
        copies.append(copy);
    }
    if (!program.Start())
        return 1;
    idle(500);
    const double fresh = residentMb();
    if (!program.Open(copies.front()))
        return 1;
    lookThrough(program);
    idle(500);
    const double one = residentMb();
    program.MainFrame()->CloseAllFrames();
    idle(2000);
    const double oneClosed = residentMb();
    int opened = 0;
    for (const QString& path : copies) {
        if (program.Open(path)) {
            ++opened;
            lookThrough(program);
        }
    }
    idle(500);
    const double all = residentMb();
    // Closed one by one, as a person does with Ctrl+W: each next document is shown in turn.
    for (int i = 0; i < opened && program.PageWindow(); ++i) {
        program.Key(Qt::Key_W, Qt::ControlModifier);
        idle(50);
    }
    program.MainFrame()->CloseAllFrames();
    idle(2000);
    const double after = residentMb();
    std::printf("fresh start: %.1f MB\n", fresh);
    std::printf("one document open: %.1f MB (closed: %.1f MB)\n", one, oneClosed);
    std::printf("%d documents open: %.1f MB\n", opened, all);
    std::printf("after closing all: %.1f MB, %.2f of a fresh start with one document (target "
                "1.20)\n",
        after, after / one);
    program.Stop();
    return opened == count ? 0 : 1;
}
