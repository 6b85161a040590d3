// Renders every page of a PDF and extracts its text, timing each page.
// Compare with `mutool draw -r DPI -o /dev/null FILE` (and `-F stext` for text).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pdfcore/document.h"
#include "pdfcore/render.h"
#include "pdfcore/textpage.h"

using namespace qx::pdfcore;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int usage()
{
    std::fprintf(stderr,
        "usage: qx_bench_render FILE [--dpi N] [--password PASSWORD] [--annots]\n"
        "  Renders every page at N dots per inch (default 150) and extracts its text,\n"
        "  printing the time per page and in all.\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QString path;
    QString password;
    double dpi = 150;
    unsigned flags = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc) {
            dpi = std::atof(argv[++i]);
            if (!(dpi > 0 && dpi <= 4800))
                return usage();
        } else if (!std::strcmp(argv[i], "--password") && i + 1 < argc) {
            password = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--annots")) {
            flags |= RenderAnnotations | RenderFormFields;
        } else if (argv[i][0] == '-' || !path.isEmpty()) {
            return usage();
        } else {
            path = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (path.isEmpty())
        return usage();

    const auto allStart = Clock::now();
    OpenResult opened = Document::open(path, password);
    const double openMs = msSince(allStart);
    if (!opened) {
        std::fprintf(stderr, "cannot open %s: %s %s\n", qPrintable(path),
            qPrintable(statusName(opened.status)), qPrintable(opened.message));
        return 2;
    }
    const Document& doc = opened.document;
    const float zoom = float(dpi / 72.0);
    int failed = 0;
    double renderTotal = 0;
    double textTotal = 0;
    long long pixels = 0;
    long long chars = 0;
    int pages = 0;
    try {
        pages = doc.pageCount();
    } catch (const PdfError& e) {
        std::fprintf(stderr, "cannot count pages: %s\n", e.what());
        return 2;
    }
    std::printf(
        "%s: %d pages at %g dpi, opened in %.1f ms\n", qPrintable(path), pages, dpi, openMs);
    for (int i = 0; i < pages; ++i) {
        try {
            RenderOptions options;
            options.matrix = pageToDevice(doc, i, zoom);
            options.flags = flags;
            auto start = Clock::now();
            const Bitmap bitmap = renderPage(doc, i, options);
            const double renderMs = msSince(start);
            start = Clock::now();
            const TextPage text = TextPage::load(doc, i);
            const double textMs = msSince(start);
            renderTotal += renderMs;
            textTotal += textMs;
            pixels += (long long)bitmap.width() * bitmap.height();
            chars += text.charCount();
            std::printf("page %d: %dx%d px, render %.2f ms, text %.2f ms (%d chars)\n", i + 1,
                bitmap.width(), bitmap.height(), renderMs, textMs, text.charCount());
        } catch (const std::exception& e) {
            ++failed;
            std::printf("page %d: failed: %s\n", i + 1, e.what());
        }
    }
    const double allMs = msSince(allStart);
    std::printf("total: %d pages (%d failed), render %.1f ms, text %.1f ms, all %.1f ms;"
                " %.1f ms per page, %lld pixels, %lld chars\n",
        pages, failed, renderTotal, textTotal, allMs, pages ? allMs / pages : 0.0, pixels, chars);
    return failed ? 3 : 0;
}
