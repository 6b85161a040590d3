// Renders every page of a PDF through the page viewer in a 1920 x 1080 window (single-page
// layout, fit page unless --fit-width), driving ContinueRendering as the window's zero-delay
// timer would, and renders the same pages with the PDF core alone at the same zoom, both with
// annotations drawn. First it times start-up: opening the file, creating the viewer as the
// main window does (uniform sizes from 400 pages) and finishing the first page's picture.
//
// Fair reference for start-up: time mutool draw -r DPI FILE 1   (no -o: nothing is encoded;
// DPI is the one printed for page 1). --startup stops after it, before the page-size
// recalculation the window does in its idle time, and makes no GUI application object (the
// viewer's path to the first picture needs none), so that the whole process can be timed
// against that command.

#include "../bench_help.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <ctime>

#include <sys/resource.h>

#include <QGuiApplication>

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "viewer/page_viewer.h"

#include "../pdfcore/bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: qx_bench_viewer FILE [--fit-width] [--password PASSWORD] [--scroll] [--panes]\n"
        "                       [--thumbnails] [--startup]\n"
        "  Renders every page through the viewer in a 1920x1080 window and with the\n"
        "  PDF core alone at the same zoom, printing the time per page and in all.\n"
        "  --scroll instead scrolls a continuous fit-width view through 100 pages and\n"
        "  back in 200-pixel steps, printing the time per step and the peak memory.\n"
        "  --panes instead times the four panes of a split window finishing their first\n"
        "  page one after another, against one pane of the whole window.\n"
        "  --thumbnails instead times the first screen of thumbnails (a 300x800 pages\n"
        "  panel at 0.125, 96 dpi) from creating its viewer until every page in sight\n"
        "  is drawn; with --startup, from opening the file, without the page view.\n"
        "  --startup stops after timing start-up.\n");
    return 1;
}

// The pages panel's viewer with its first screen drawn: a 300x800 thumbnail grid at 0.125,
// 96 dpi; null when it cannot be made.
IPDE_PDViewer* firstThumbnailScreen(qx::viewer::DocumentContentProvider& provider)
{
    IPDE_PDViewer* grid = CreateViewer(&provider, 1, 0, 0);
    if (!grid)
        return nullptr;
    grid->SetRenderAnnots(1);
    grid->SetResolution(96, 96);
    grid->SetViewSize(300, 800);
    grid->SetZoom(1, 0.125, -1, -1, 1);
    grid->GetRenderedBitmap(1);
    while (grid->ContinueRendering()) {}
    return grid;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Renders every page of a PDF through the page viewer in a 1920 x 1080 window (single-page
layout, fit page unless --fit-width), driving ContinueRendering as the window's zero-delay
timer would, and renders the same pages with the PDF core alone at the same zoom, both with
annotations drawn. First it times start-up: opening the file, creating the viewer as the
main window does (uniform sizes from 400 pages) and finishing the first page's picture.

Fair reference for start-up: time mutool draw -r DPI FILE 1   (no -o: nothing is encoded;
DPI is the one printed for page 1). --startup stops after it, before the page-size
recalculation the window does in its idle time, and makes no GUI application object (the
viewer's path to the first picture needs none), so that the whole process can be timed
against that command.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                             : qgetenv("QT_QPA_PLATFORM"));
    // The viewer's path to its first picture needs no GUI application object: --startup makes
    // none, so that the process holds what that path loads and runs, as mutool's does.
    std::optional<QGuiApplication> app;
    if (std::none_of(
            argv + 1, argv + argc, [](const char* a) { return !std::strcmp(a, "--startup"); }))
        app.emplace(argc, argv);
    QString path;
    QString password;
    int zoomMode = 3;
    bool scroll = false;
    bool panes = false;
    bool thumbnails = false;
    bool startupOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fit-width"))
            zoomMode = 4;
        else if (!std::strcmp(argv[i], "--scroll"))
            scroll = true;
        else if (!std::strcmp(argv[i], "--panes"))
            panes = true;
        else if (!std::strcmp(argv[i], "--thumbnails"))
            thumbnails = true;
        else if (!std::strcmp(argv[i], "--startup"))
            startupOnly = true;
        else if (!std::strcmp(argv[i], "--password") && i + 1 < argc)
            password = QString::fromLocal8Bit(argv[++i]);
        else if (argv[i][0] == '-' || !path.isEmpty())
            return usage();
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    if (path.isEmpty())
        return usage();

    const auto startup = Clock::now();
    OpenResult opened = openOrReport(path, password);
    if (!opened)
        return 2;
    qx::viewer::DocumentContentProvider provider(opened.document);
    if (thumbnails && startupOnly) {
        // The pages panel alone on a fresh process: open, then its first screen.
        IPDE_PDViewer* grid = firstThumbnailScreen(provider);
        if (!grid)
            return 2;
        int shown = 0;
        for (int i = 0; i < grid->GetPageCount() && i < 64; ++i)
            shown += grid->GetPage(i)->IsVisible() ? 1 : 0;
        std::printf(
            "thumbnails: open to first screen of %d pages in %.1f ms\n", shown, msSince(startup));
        grid->Release();
        return 0;
    }
    IPDE_PDViewer* viewer = CreateViewer(&provider, 0, 1, 400);
    if (!viewer)
        return 2;
    viewer->SetViewSize(1920, 1080);
    viewer->SetRenderAnnots(1);
    viewer->SetLayoutMode(0, 1);
    viewer->SetZoom(zoomMode, 1.0, -1, -1, 0);
    viewer->GoToPage(0, 0);
    viewer->GetRenderedBitmap(1);
    while (viewer->ContinueRendering()) {}
    const double startupMs = msSince(startup);
    if (startupOnly) {
        // The process ends at the first picture, as mutool's does after page 1: the page-size
        // recalculation comes after it, in the window's idle time.
        std::printf("start-up to first page %.1f ms (page 1 at %.1f dpi)\n", startupMs,
            viewer->GetZoom() * 96.0);
        viewer->Release();
        return 0;
    }
    // The main window's one-time recalculation after the first picture.
    auto start = Clock::now();
    viewer->RecalcPageSizes();
    const double recalcMs = msSince(start);
    std::printf("start-up to first page %.1f ms (page 1 at %.1f dpi); page sizes %.1f ms\n",
        startupMs, viewer->GetZoom() * 96.0, recalcMs);

    const int pages = viewer->GetPageCount();
    if (thumbnails) {
        // The pages panel's viewer: the thumbnail grid, made when the panel first shows.
        const auto begin = Clock::now();
        IPDE_PDViewer* grid = firstThumbnailScreen(provider);
        if (!grid)
            return 2;
        const double ms = msSince(begin);
        int shown = 0;
        for (int i = 0; i < grid->GetPageCount(); ++i)
            shown += grid->GetPage(i)->IsVisible() ? 1 : 0;
        std::printf("thumbnails: first screen of %d of %d pages in %.1f ms\n", shown, pages, ms);
        grid->Release();
        viewer->Release();
        return 0;
    }
    if (panes) {
        // One viewer per pane, rendering only after the panes before it have finished (as the
        // split window's page windows do), at the custom zoom of the first pane.
        auto renderPanes = [&](int count, int width, int height) {
            std::vector<IPDE_PDViewer*> viewers;
            for (int i = 0; i < count; ++i) {
                IPDE_PDViewer* pane = CreateViewer(&provider, 0, 1, 400);
                pane->SetViewSize(width, height);
                pane->SetRenderAnnots(1);
                pane->SetLayoutMode(0, 1);
                pane->SetZoom(1, viewer->GetZoom(), -1, -1, 0);
                pane->GoToPage(0, 0);
                viewers.push_back(pane);
            }
            const auto begin = Clock::now();
            for (IPDE_PDViewer* pane : viewers) {
                pane->GetRenderedBitmap(1);
                while (pane->ContinueRendering()) {}
            }
            const double ms = msSince(begin);
            for (IPDE_PDViewer* pane : viewers)
                pane->Release();
            return ms;
        };
        const double oneMs = renderPanes(1, 1920, 1080);
        const double fourMs = renderPanes(4, (1920 - 6) / 2, (1080 - 6) / 2);
        std::printf("panes: one pane %.1f ms, four panes one after another %.1f ms (%.2fx)\n",
            oneMs, fourMs, oneMs > 0 ? fourMs / oneMs : 0.0);
        viewer->Release();
        return 0;
    }
    if (scroll) {
        viewer->SetLayoutMode(1, 1);
        viewer->SetZoom(4, 1.0, -1, -1, 0);
        viewer->GoToPage(0, 0);
        viewer->GetRenderedBitmap(0);
        const int target = std::min(pages - 1, 100);
        viewer->GoToPage(target, 0);
        const int endY = viewer->GetScrollY();
        viewer->GoToPage(0, 0);
        viewer->GetRenderedBitmap(0);
        int count = 0;
        std::vector<double> frames;
        start = Clock::now();
        for (int dir : {1, -1}) {
            for (int moved = 0; moved < endY; moved += 200) {
                const auto frameStart = Clock::now();
                viewer->ScrollBy(0, 200 * dir, 0);
                viewer->GetRenderedBitmap(1);
                while (viewer->ContinueRendering()) {}
                frames.push_back(msSince(frameStart));
                ++count;
            }
        }
        const double ms = msSince(start);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("scroll: %d steps of 200 px over %d pages and back, %.1f ms (%.2f ms/step), "
                    "peak memory %ld MB\n",
            count, target, ms, count ? ms / count : 0.0, usage.ru_maxrss / 1024);
        // One step is one frame: the scroll, then every visible page drawn.
        std::sort(frames.begin(), frames.end());
        const auto over =
            std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; });
        if (!frames.empty())
            std::printf("scroll frame: median %.2f ms, slowest %.2f ms, %ld of %zu over a 16 ms "
                        "frame\n",
                frames[frames.size() / 2], frames.back(), long(over), frames.size());
        viewer->Release();
        return 0;
    }

    // Both paths share the core's glyph and image caches: one untimed pass through the viewer
    // fills them at each page's own zoom, so that neither side is charged for filling them.
    for (int i = 0; i < pages; ++i) {
        viewer->GoToPage(i, 0);
        viewer->GetRenderedBitmap(1);
        while (viewer->ContinueRendering()) {}
    }
    double viewerTotal = 0;
    double coreTotal = 0;
    int steps = 0;
    std::printf("%6s %10s %8s %10s %10s\n", "page", "zoom", "steps", "viewer ms", "core ms");
    for (int i = 0; i < pages; ++i) {
        start = Clock::now();
        viewer->GoToPage(i, 0);
        viewer->GetRenderedBitmap(1);
        int pageSteps = 1;
        while (viewer->ContinueRendering())
            ++pageSteps;
        const double viewerMs = msSince(start);
        const double zoom = viewer->GetZoom();

        double coreMs = 0;
        try {
            // The viewer shows a page without a readable dictionary as empty: nothing to compare.
            if (qx::pdfcore::pageDictionary(opened.document, i).isNull())
                throw PdfError(Status::Damaged, QStringLiteral("no page dictionary"));
            start = Clock::now();
            RenderOptions options;
            options.matrix = pageToDevice(opened.document, i, float(zoom * 96.0 / 72.0));
            options.flags = RenderAnnotations | RenderFormFields;
            (void)renderPage(opened.document, i, options);
            coreMs = msSince(start);
        } catch (const PdfError& e) {
            std::fprintf(stderr, "page %d: %s\n", i + 1, e.what());
        }
        viewerTotal += viewerMs;
        coreTotal += coreMs;
        steps += pageSteps;
        std::printf("%6d %10.4f %8d %10.2f %10.2f\n", i + 1, zoom, pageSteps, viewerMs, coreMs);
    }
    std::printf(
        "total: %d pages, %d steps, viewer %.1f ms (%.2f ms/page), core %.1f ms (%.2f ms/page)\n",
        pages, steps, viewerTotal, pages ? viewerTotal / pages : 0.0, coreTotal,
        pages ? coreTotal / pages : 0.0);
    viewer->Release();
    return 0;
}
