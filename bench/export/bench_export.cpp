// Times page image export on one PDF: every page rendered at N dots per inch and written as a
// PNG file per page, or as one multi-page TIFF file, into a temporary folder.
//
// Reference command (same resolution, same output):
//   time mutool draw -r 150 -o /tmp/out%d.png FILE

#include "../bench_help.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "export/export_settings.h"
#include "export/page_rasterizer.h"
#include "pdfcore/document.h"
#include "platform/image_writers.h"

using namespace qx::exporting;
using namespace qx::platform;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the whole process, summed over its threads, so work spread over several cores
// can make it exceed the wall time. The absolute value means little; main subtracts two readings.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds joined as milliseconds: 2 s and 500 000 000 ns give 2500.
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Returns 1 so that main can end with it directly; a document that does not open gives 2 instead.
int usage()
{
    std::fprintf(stderr,
        "usage: qx_bench_export FILE [--dpi N] [--format png|tiff] [--out DIR]\n"
        "  Renders every page at N dots per inch (default 150) and writes it as PNG (one file\n"
        "  per page, the default) or into one multi-page TIFF file, timing the whole run and\n"
        "  adding up the bytes written; --out keeps the files in DIR.\n");
    return 1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times page image export on one PDF: every page rendered at N dots per inch and written as a
PNG file per page, or as one multi-page TIFF file, into a temporary folder.

Reference command (same resolution, same output):
  time mutool draw -r 150 -o /tmp/out%d.png FILE
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QString path;
    int dpi = 150;
    bool tiff = false;
    QString outDir;
    // An option counts only when a value follows it. A trailing "--dpi" fails that test, falls
    // through to the '-' check and ends in the usage text. Of several plain arguments the last one
    // becomes the path.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--format") && i + 1 < argc)
            tiff = !std::strcmp(argv[++i], "tiff");
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            outDir = QString::fromLocal8Bit(argv[++i]);
        else if (argv[i][0] == '-')
            return usage();
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    // atoi gives 0 for text that is not a number, so "--dpi abc" is turned away here too.
    if (path.isEmpty() || dpi <= 0)
        return usage();
    // Removed with its contents when main returns, so the file sizes have to be added up before
    // that.
    QTemporaryDir temp;
    const QDir dir(outDir.isEmpty() ? temp.path() : outDir);
    if (!outDir.isEmpty())
        QDir().mkpath(outDir);
    // Both clocks start before the document is opened, so the reported times include opening as
    // well as rendering and writing.
    const Clock::time_point start = Clock::now();
    const double cpuStart = cpuMs();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const qx::pdfcore::Document& doc = opened.document;
    const int pages = doc.pageCount();
    RasterRequest request;
    request.resolution = dpi;
    request.usage = "Export";
    std::vector<PageImage> kept;
    std::vector<FrameAttributes> attrs;
    int written = 0;
    for (int i = 0; i < pages; ++i) {
        RasterResult r = rasterizePage(doc, i, request);
        // A page that yields no image is left out, so the written count can be lower than the page
        // count. PNG names are built from i + 1, the page's position, and do not close up over a
        // skipped page.
        if (r.outcome != RasterOutcome::Image)
            continue;
        // TIFF pages stay in memory until the loop ends because one call writes them all, so
        // memory use grows with page count and resolution. A PNG page is written within its own
        // turn of the loop.
        if (tiff) {
            kept.push_back(std::move(r.image));
            // Pushed in step with kept, so the same index in both vectors stands for the same
            // page.
            attrs.push_back(frameAttributes(kFormatTiff, dpi, 96, 96));
        } else if (writePng(r.image,
                       dir.filePath(
                           pageFileName(QStringLiteral("out"), i + 1, QStringLiteral(".png"))),
                       frameAttributes(kFormatPng, dpi, 96, 96), false)) {
            ++written;
        }
    }
    if (tiff) {
        // Pointers are taken only now that kept has stopped growing; a push_back could move its
        // elements and leave earlier pointers dangling.
        std::vector<const PageImage*> images;
        for (const PageImage& image : kept)
            images.push_back(&image);
        // The single file counts as all of its pages or, when writing fails, as none.
        written = writeTiff(images, attrs, dir.filePath(QStringLiteral("out.tiff")))
            ? int(images.size())
            : 0;
    }
    // Both clocks are read before the folder is listed, which keeps adding up the sizes out of the
    // result.
    const double wall = msSince(start), cpu = cpuMs() - cpuStart;
    long long bytes = 0;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files))
        bytes += file.size();
    std::printf(
        "pages %d written %d at %d dpi as %s: wall %.0f ms, processor %.0f ms, %lld bytes\n", pages,
        written, dpi, tiff ? "TIFF" : "PNG", wall, cpu, bytes);
    return 0;
}
