// qx_bench_print FILE [--vector|--image [--out PDF]]: prints every page of FILE onto A4 sheets at 300 dpi,
// fitted, the way a print job draws them: as vector content, as image bands of 1024 rows, or
// (by default) both, one after the other. Prints the time of each path and the size of the
// job's document. Compare with `mutool draw -r 300 FILE`.
// qx_bench_print --preview FILE: the Print dialog's preview of the file's heaviest sheet (the
// page with the most content bytes) on A4 at 600 dpi, fitted into 400 x 566 pixels: the time of
// the first paint (it starts the page's render) and the maximum and median of the render
// timer's ticks until the image is complete. A tick should stay near the 70 ms slice.
#include "../bench_help.h"
#include "bench_clock.h"

#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render.h"
#include "print/base_printer.h"
#include "print/print_bands.h"
#include "print/print_preview.h"
#include "print/print_settings.h"
#include "print/printer_processer.h"

#include <QApplication>
#include <QString>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr int kPaperWidth = 2480;  // A4 at 300 dpi
constexpr int kPaperHeight = 3508;

// The page fitted into the paper, as device pixels.
qx::pdfcore::Matrix fitted(const qx::pdfcore::Document& doc, int page, qx::pdfcore::IntRect& area)
{
    qx::pdfcore::RenderOptions options;
    options.matrix = qx::pdfcore::pageToDevice(doc, page, 1.0f);
    const qx::pdfcore::IntRect box = qx::pdfcore::renderArea(doc, page, options);
    const float scale = std::min(float(kPaperWidth) / float(std::max(1, box.width())),
        float(kPaperHeight) / float(std::max(1, box.height())));
    area = {0, 0, int(box.width() * scale), int(box.height() * scale)};
    return qx::pdfcore::pageToDevice(doc, page, scale);
}

bool run(
    const qx::pdfcore::Document& doc, int pages, bool image, std::FILE* out, std::size_t& bytes)
{
    qx::pdfcore::PrintDevice device;
    // The job's bytes go out as its sheets end, as the job sends them to its file.
    bytes = 0;
    device.setSink([&](const char* data, std::size_t n) {
        bytes += n;
        return !out || std::fwrite(data, 1, n, out) == n;
    });
    // The pixels of the bands drawn at once kept from page to page, as the job keeps them.
    std::vector<qx::print::BandSlot> held;
    for (int page = 0; page < pages; ++page) {
        try {
            device.beginSheet(kPaperWidth, kPaperHeight, kDpi, kDpi, 0, 0);
            qx::pdfcore::IntRect area;
            const qx::pdfcore::Matrix toDevice = fitted(doc, page, area);
            if (!image) {
                device.pushClip(area);
                device.runPageContents(doc, page, toDevice);
                device.popClip();
            } else {
                // Drawn by the job's own band routine, as for a page without annotations.
                qx::print::BandHooks hooks;
                hooks.grayBands = true;
                qx::print::printBands(device, doc, page, qx::pdfcore::PageDrawing(), toDevice, area,
                    true, held, hooks);
            }
            device.endSheet();
        } catch (const qx::pdfcore::PdfError& e) {
            std::fprintf(stderr, "page %d: %s\n", page + 1, e.what());
            if (device.sheetOpen())
                device.endSheet();
        }
    }
    try {
        device.finish();
    } catch (const qx::pdfcore::PdfError& e) {
        std::fprintf(stderr, "cannot finish the job: %s\n", e.what());
        return false;
    }
    return true;
}

// The page whose content streams are the longest.
int heaviestPage(const qx::pdfcore::Document& doc, int pages)
{
    int heaviest = 0;
    long long most = -1;
    for (int page = 0; page < pages; ++page) {
        long long bytes = 0;
        try {
            const qx::pdfcore::Object contents =
                qx::pdfcore::pageDictionary(doc, page).get("Contents");
            if (contents.isArray()) {
                for (int i = 0; i < contents.size(); ++i)
                    bytes += contents.at(i).get("Length").toInt();
            } else {
                bytes = contents.get("Length").toInt();
            }
        } catch (const qx::pdfcore::PdfError&) {
            continue;
        }
        if (bytes > most) {
            most = bytes;
            heaviest = page;
        }
    }
    return heaviest;
}

int preview(int argc, char** argv, const char* path)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CPDE_PrinterProcesser processor;
    if (processor.LoadFile(QString::fromLocal8Bit(path), QByteArray()) != 1)
        return 1;
    const int page = heaviestPage(*processor.GetDocument(), processor.GetPageCount());
    qx::print::PrintSettings settings;
    CPDE_PrinterBasePrinter engine;
    engine.Bind(settings, &processor, nullptr, nullptr);
    settings.PrinterDpiX = settings.PrinterDpiY = 600;
    settings.PaperWidth = 4960;  // A4 at 600 dpi
    settings.PaperHeight = 7016;
    settings.ScreenDpiX = settings.ScreenDpiY = 96;
    settings.AddPageEntry(page);
    engine.PrepareEntries();
    engine.SetSizesAndRotation();
    engine.AutoRotateEntries();
    engine.ComputeScales();
    const QSize paper = engine.PreviewPaperSize();
    settings.PreviewZoom = std::min(400.0 / paper.width(), 566.0 / paper.height());
    QWidget window;
    window.resize(480, 640);
    auto* control = new CPDE_PrinterPreview(&window);
    control->setGeometry(40, 40, int(paper.width() * settings.PreviewZoom),
        int(paper.height() * settings.PreviewZoom));
    control->Attach(&settings, &engine);
    window.show();
    for (int i = 0; i < 100 && !window.windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    control->RebuildPreview();
    const auto first = qx::bench::Clock::now();
    control->repaint();
    const double firstMs = qx::bench::msSince(first);
    std::vector<double> ticks;
    const auto start = qx::bench::Clock::now();
    while (control->RenderTimerRunning() && ticks.size() < 100000) {
        const auto tick = qx::bench::Clock::now();
        control->OnRenderTimer();
        ticks.push_back(qx::bench::msSince(tick));
    }
    const double totalMs = qx::bench::msSince(start);
    std::vector<double> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double most = sorted.empty() ? 0 : sorted.back();
    std::printf("preview: page %d, first paint %.1f ms, %zu ticks in %.1f ms, tick max %.1f ms, "
                "median %.1f ms\n",
        page + 1, firstMs, ticks.size(), totalMs, most, median);
    return 0;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(qx_bench_print FILE [--vector|--image [--out PDF]]: prints every page of FILE onto A4 sheets at 300 dpi,
fitted, the way a print job draws them: as vector content, as image bands of 1024 rows, or
(by default) both, one after the other. Prints the time of each path and the size of the
job's document. Compare with `mutool draw -r 300 FILE`.
qx_bench_print --preview FILE: the Print dialog's preview of the file's heaviest sheet (the
page with the most content bytes) on A4 at 600 dpi, fitted into 400 x 566 pixels: the time of
the first paint (it starts the page's render) and the maximum and median of the render
timer's ticks until the image is complete. A tick should stay near the 70 ms slice.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0)
        return preview(argc, argv, argv[2]);
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: qx_bench_print FILE [--vector|--image [--out PDF]] | --preview FILE\n");
        return 2;
    }
    const bool vector = argc < 3 || std::strcmp(argv[2], "--vector") == 0;
    const bool image = argc < 3 || std::strcmp(argv[2], "--image") == 0;
    const qx::pdfcore::OpenResult opened =
        qx::bench::openOrReport(QString::fromLocal8Bit(argv[1]), QString());
    if (!opened)
        return 1;
    const int pages = qx::bench::countPages(opened.document);
    if (pages <= 0)
        return 1;
    for (const bool asImage : {false, true}) {
        if ((asImage && !image) || (!asImage && !vector))
            continue;
        const auto start = qx::bench::Clock::now();
        std::size_t bytes = 0;
        // --out FILE keeps the last job's document there.
        std::FILE* out = nullptr;
        if (argc >= 5 && std::strcmp(argv[3], "--out") == 0 && !(out = std::fopen(argv[4], "wb")))
            return 1;
        const bool ok = run(opened.document, pages, asImage, out, bytes);
        if (out && std::fclose(out) != 0)
            return 1;
        if (!ok)
            return 1;
        std::printf("%s: %d pages in %.1f ms, job %zu bytes\n", asImage ? "image" : "vector", pages,
            qx::bench::msSince(start), bytes);
    }
    return 0;
}
