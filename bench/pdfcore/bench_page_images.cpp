// Times saving every page of a PDF as a page image the way the program saves it (96 dpi, no
// annotations), through the view layer's page image writer, into DIR/page_PageN.
//
// Fair reference command (one run):
//   time mutool draw -r 96 -o DIR/page%d.png FILE   (PNG, format 3; compare with "open+save";
//                                                    mutool has no GIF, BMP or JPEG output)

#include "../bench_help.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pdfcore/document.h"
#include "view/page_image_writer.h"

#include "bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: qx_bench_page_images FILE FORMAT DIR [--password PASSWORD]\n"
        "  Writes every page of FILE as DIR/page_PageN in FORMAT (0 BMP, 1 JPEG, 3 PNG,\n"
        "  4 TIFF, 5 GIF) at 96 dpi and prints the time of opening and of saving.\n");
    return 1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times saving every page of a PDF as a page image the way the program saves it (96 dpi, no
annotations), through the view layer's page image writer, into DIR/page_PageN.

Fair reference command (one run):
  time mutool draw -r 96 -o DIR/page%d.png FILE   (PNG, format 3; compare with "open+save";
                                                   mutool has no GIF, BMP or JPEG output)
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QString path;
    QString password;
    QString folder;
    int format = -1;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--password") && i + 1 < argc) {
            password = QString::fromLocal8Bit(argv[++i]);
        } else if (argv[i][0] == '-') {
            return usage();
        } else if (positional == 0) {
            path = QString::fromLocal8Bit(argv[i]);
            ++positional;
        } else if (positional == 1) {
            format = std::atoi(argv[i]);
            ++positional;
        } else if (positional == 2) {
            folder = QString::fromLocal8Bit(argv[i]);
            ++positional;
        } else {
            return usage();
        }
    }
    if (positional != 3 || CPE_PageImageWriter::FormatExtension(format).isEmpty())
        return usage();

    const TimedOpen open = openAndCount(path, password);
    if (open.pages < 0)
        return 2;
    const Document& doc = open.opened.document;
    const int pages = open.pages;
    const double openMs = open.ms;
    const double openCpu = open.cpuMs;
    std::printf("%s: %d pages at 96 dpi\n", qPrintable(path), pages);

    CPE_PageImageWriter writer(&doc);
    int failed = 0;
    auto start = Clock::now();
    double cpu = cpuMs();
    for (int i = 0; i < pages; ++i) {
        const QString base = folder + QStringLiteral("/page_Page%1").arg(i + 1);
        if (!writer.SavePageImage(i, base, format)) {
            ++failed;
            std::printf("page %d: saving failed\n", i + 1);
        }
    }
    const double saveMs = msSince(start);
    std::printf("save       %.1f ms (%.2f ms/page)  open+save %.1f ms; cpu %.1f ms\n", saveMs,
        pages ? saveMs / pages : 0.0, openMs + saveMs, openCpu + cpuMs() - cpu);
    if (failed)
        std::printf("%d failures\n", failed);
    return failed ? 3 : 0;
}
