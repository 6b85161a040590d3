// Times the PDF core on one PDF in three separate phases: opening it and counting its pages,
// rendering every page (annotations and form fields drawn, as mutool draws them), and
// extracting every page's text.
//
// Fair reference commands (same resolution, one run each):
//   render:       time mutool draw -r DPI FILE
//                 (no -o: mutool draws each page and writes nothing; -o /dev/null would add
//                 PNG encoding). Its time includes opening, so compare with "open+render".
//   text:         time mutool draw -F txt -o /dev/null FILE      (compare with "open+text")
//   open+count:   time mutool info FILE                          (reads every page, so more)
//
// --vs-mutool N runs that comparison itself on a busy machine: it starts this program
// (--render-only) and `mutool draw -r DPI FILE` alternately, N times each, each from a fresh
// process so that neither side starts with warm caches, and prints the median processor time
// (user + system of the child) and wall time of each side and their ratios. With --text-only
// it compares the text phase instead (this program --text-only against
// `mutool draw -F txt -o /dev/null FILE`). It also compares the pages alone: the wall time of
// our phase against the sum of mutool's page times (`mutool draw -st`), neither counting
// process start-up (loading the shared libraries) or opening the file. The program links the
// PDF core alone, so that its start-up loads no more than the core needs.

#include "../bench_help.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pdfcore/document.h"
#include "pdfcore/render.h"
#include "pdfcore/textpage.h"

#include "bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: qx_bench_render FILE [--dpi N] [--password PASSWORD] [--no-annots] [--pages]\n"
        "                      [--render-only | --text-only] [--vs-mutool N]\n"
        "  Opens FILE and counts its pages, renders every page at N dots per inch\n"
        "  (default 150), then extracts every page's text, timing each phase apart.\n"
        "  --pages prints the time of every page; --render-only skips the text, --text-only\n"
        "  the render.\n"
        "  --vs-mutool N: open+render (open+text with --text-only) in a child process against\n"
        "  mutool draw, N runs each, alternately; prints the medians and ratios. Both open\n"
        "  FILE with PASSWORD when one is given.\n");
    return 1;
}

struct ChildTime {
    double cpuMs = 0;
    double wallMs = 0;
};

// Runs `args` to its end with its output and messages thrown away, or written to `capture` when
// given; the child's processor and wall time.
bool runChild(const std::vector<std::string>& args, ChildTime& out, const char* capture = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_addopen(&actions, 1, capture, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const auto start = Clock::now();
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    out.wallMs = msSince(start);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1e3; };
    out.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The first number after `key` on a line of the file that starts with `key`; -1 without one.
double numberAfter(const char* path, const char* key)
{
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[4096];
    double value = -1;
    const std::size_t n = std::strlen(key);
    while (value < 0 && std::fgets(line, sizeof line, f))
        if (!std::strncmp(line, key, n))
            std::sscanf(line + n, " %lf", &value);
    std::fclose(f);
    return value;
}

// The variable that hands the password to our child process (kept out of its arguments).
constexpr const char* kPasswordVariable = "QX_BENCH_RENDER_PASSWORD";

// Both sides open the file with `password` when it is not empty: mutool with -p, which it
// takes only as an argument, our child through the environment.
int compareWithMutool(const char* self, const char* file, const QString& password, double dpi,
    bool annots, bool text, int runs)
{
    char dpiText[32];
    std::snprintf(dpiText, sizeof dpiText, "%g", dpi);
    std::vector<std::string> ours {self, file, "--dpi", dpiText};
    ours.push_back(text ? "--text-only" : "--render-only");
    if (!annots)
        ours.push_back("--no-annots");
    // mutool draws annotations and form fields by default, as we do without --no-annots.
    // -st makes mutool print the sum of its page times ("total N ms"): the pages alone, without
    // process start-up and opening, as our phase line ("render" or "text") is.
    std::vector<std::string> theirs {"mutool", "draw", "-st"};
    if (!password.isEmpty()) {
        const std::string secret = password.toLocal8Bit().toStdString();
        theirs.insert(theirs.end(), {"-p", secret});
        setenv(kPasswordVariable, secret.c_str(), 1);
    } else {
        unsetenv(kPasswordVariable);
    }
    if (text)
        theirs.insert(theirs.end(), {"-F", "txt", "-o", "/dev/null", file});
    else
        theirs.insert(theirs.end(), {"-r", dpiText, file});
    char ourLog[] = "/tmp/qx_bench_oursXXXXXX";
    char theirLog[] = "/tmp/qx_bench_mutoolXXXXXX";
    const int ourFd = mkstemp(ourLog);
    const int theirFd = mkstemp(theirLog);
    if (ourFd < 0 || theirFd < 0) {
        std::fprintf(stderr, "cannot make temporary files\n");
        return 2;
    }
    close(ourFd);
    close(theirFd);
    const char* phase = text ? "text" : "render";
    std::vector<double> ourCpu, ourWall, mutoolCpu, mutoolWall, ourPages, mutoolPages;
    int status = 0;
    for (int i = 0; i < runs && !status; ++i) {
        ChildTime a, b;
        if (!runChild(ours, a, ourLog)) {
            std::fprintf(stderr, "our %s of %s failed\n", phase, file);
            status = 2;
            break;
        }
        if (!runChild(theirs, b, theirLog)) {
            std::fprintf(stderr, "mutool draw %s failed\n", file);
            status = 2;
            break;
        }
        const double ourPhase = numberAfter(ourLog, phase);
        const double theirPhase = numberAfter(theirLog, "total");
        ourCpu.push_back(a.cpuMs);
        ourWall.push_back(a.wallMs);
        mutoolCpu.push_back(b.cpuMs);
        mutoolWall.push_back(b.wallMs);
        ourPages.push_back(ourPhase);
        mutoolPages.push_back(theirPhase);
        std::printf(
            "run %d: ours cpu %.1f wall %.1f ms (pages %.1f ms), mutool cpu %.1f wall %.1f ms"
            " (pages %.0f ms)\n",
            i + 1, a.cpuMs, a.wallMs, ourPhase, b.cpuMs, b.wallMs, theirPhase);
    }
    std::remove(ourLog);
    std::remove(theirLog);
    if (status)
        return status;
    const double oc = median(ourCpu), ow = median(ourWall);
    const double mc = median(mutoolCpu), mw = median(mutoolWall);
    const double op = median(ourPages), mp = median(mutoolPages);
    std::printf("median of %d: ours cpu %.1f wall %.1f ms (pages %.1f ms), mutool cpu %.1f wall"
                " %.1f ms (pages %.1f ms)\n",
        runs, oc, ow, op, mc, mw, mp);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratio ours/mutool: cpu %.3f, wall %.3f; pages alone (wall) %.3f\n", ratio(oc, mc),
        ratio(ow, mw), ratio(op, mp));
    return 0;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times the PDF core on one PDF in three separate phases: opening it and counting its pages,
rendering every page (annotations and form fields drawn, as mutool draws them), and
extracting every page's text.

Fair reference commands (same resolution, one run each):
  render:       time mutool draw -r DPI FILE
                (no -o: mutool draws each page and writes nothing; -o /dev/null would add
                PNG encoding). Its time includes opening, so compare with "open+render".
  text:         time mutool draw -F txt -o /dev/null FILE      (compare with "open+text")
  open+count:   time mutool info FILE                          (reads every page, so more)

--vs-mutool N runs that comparison itself on a busy machine: it starts this program
(--render-only) and `mutool draw -r DPI FILE` alternately, N times each, each from a fresh
process so that neither side starts with warm caches, and prints the median processor time
(user + system of the child) and wall time of each side and their ratios. With --text-only
it compares the text phase instead (this program --text-only against
`mutool draw -F txt -o /dev/null FILE`). It also compares the pages alone: the wall time of
our phase against the sum of mutool's page times (`mutool draw -st`), neither counting
process start-up (loading the shared libraries) or opening the file. The program links the
PDF core alone, so that its start-up loads no more than the core needs.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QString path;
    QString password;
    double dpi = 150;
    unsigned flags = RenderAnnotations | RenderFormFields;
    bool perPage = false;
    bool renderOnly = false;
    bool textOnly = false;
    int vsMutool = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc) {
            dpi = std::atof(argv[++i]);
            if (!(dpi > 0 && dpi <= 4800))
                return usage();
        } else if (!std::strcmp(argv[i], "--password") && i + 1 < argc) {
            password = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--no-annots")) {
            flags = 0;
        } else if (!std::strcmp(argv[i], "--pages")) {
            perPage = true;
        } else if (!std::strcmp(argv[i], "--render-only")) {
            renderOnly = true;
        } else if (!std::strcmp(argv[i], "--text-only")) {
            textOnly = true;
        } else if (!std::strcmp(argv[i], "--vs-mutool") && i + 1 < argc) {
            vsMutool = std::atoi(argv[++i]);
            if (vsMutool <= 0)
                return usage();
        } else if (argv[i][0] == '-' || !path.isEmpty()) {
            return usage();
        } else {
            path = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (path.isEmpty() || (renderOnly && textOnly))
        return usage();
    if (password.isEmpty())
        password = QString::fromLocal8Bit(qgetenv(kPasswordVariable));
    if (vsMutool)
        return compareWithMutool(
            argv[0], qPrintable(path), password, dpi, flags != 0, textOnly, vsMutool);

    // Phase 1: open and count.
    const TimedOpen open = openAndCount(path, password);
    if (open.pages < 0)
        return 2;
    const Document& doc = open.opened.document;
    const int pages = open.pages;
    const double openMs = open.ms;
    const double openCpu = open.cpuMs;
    std::printf("%s: %d pages at %g dpi\n", qPrintable(path), pages, dpi);

    // Phase 2: render only.
    const float zoom = float(dpi / 72.0);
    int failed = 0;
    long long pixels = 0;
    auto start = Clock::now();
    double cpu = cpuMs();
    for (int i = 0; i < pages && !textOnly; ++i) {
        const auto pageStart = Clock::now();
        try {
            RenderOptions options;
            options.matrix = pageToDevice(doc, i, zoom);
            options.flags = flags;
            const Bitmap bitmap = renderPage(doc, i, options);
            pixels += (long long)bitmap.width() * bitmap.height();
            if (perPage)
                std::printf("page %d: %dx%d px, render %.2f ms\n", i + 1, bitmap.width(),
                    bitmap.height(), msSince(pageStart));
        } catch (const std::exception& e) {
            ++failed;
            std::printf("page %d: render failed: %s\n", i + 1, e.what());
        }
    }
    const double renderMs = msSince(start);
    const double renderCpu = cpuMs() - cpu;

    // Phase 3: text only.
    long long chars = 0;
    start = Clock::now();
    cpu = cpuMs();
    for (int i = 0; i < pages && !renderOnly; ++i) {
        try {
            chars += TextPage::load(doc, i).charCount();
        } catch (const std::exception& e) {
            ++failed;
            std::printf("page %d: text failed: %s\n", i + 1, e.what());
        }
    }
    const double textMs = msSince(start);
    const double textCpu = cpuMs() - cpu;

    std::printf("open+count %.1f ms\n", openMs);
    std::printf("render     %.1f ms (%.2f ms/page, %lld pixels)  open+render %.1f ms\n", renderMs,
        pages ? renderMs / pages : 0.0, pixels, openMs + renderMs);
    std::printf("text       %.1f ms (%.2f ms/page, %lld chars)  open+text %.1f ms\n", textMs,
        pages ? textMs / pages : 0.0, chars, openMs + textMs);
    std::printf("cpu: open+count %.1f ms, render %.1f ms, text %.1f ms; open+render %.1f ms,"
                " open+text %.1f ms\n",
        openCpu, renderCpu, textCpu, openCpu + renderCpu, openCpu + textCpu);
    if (failed)
        std::printf("%d failures\n", failed);
    return failed ? 3 : 0;
}
