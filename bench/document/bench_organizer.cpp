// Merges two files and splits off the first half of the pages of the result, printing the
// times; compare with
//   qpdf --empty --pages a.pdf b.pdf -- merged.pdf
//   qpdf merged.pdf --pages . 1-N -- half.pdf
// Usage: qx_bench_organizer a.pdf b.pdf [output-folder]
#include <chrono>
#include <cstdio>

#include <QDir>
#include <QString>

#include "document/merge.h"
#include "document/page_organizer.h"
#include "pdfcore/save.h"

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s a.pdf b.pdf [output-folder]\n", argv[0]);
        return 2;
    }
    const QString a = QString::fromLocal8Bit(argv[1]);
    const QString b = QString::fromLocal8Bit(argv[2]);
    const QDir out(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath());
    qx::pdfcore::SaveOptions options;
    options.garbageCollect = true;
    try {
        auto t = std::chrono::steady_clock::now();
        CPE_DocMerger merger;
        if (!merger.AddFile(a) || !merger.AddFile(b) || !merger.FinishMerge({}, {a, b}, {})) {
            std::fprintf(stderr, "merge failed\n");
            return 1;
        }
        const double merge = msSince(t);
        t = std::chrono::steady_clock::now();
        const QString merged = out.filePath(QStringLiteral("qx_merged.pdf"));
        qx::pdfcore::saveToFile(merger.GetTarget(), merged, options);
        const double mergeSave = msSince(t);
        const qx::pdfcore::Document result = merger.GetTarget();
        const int pages = result.pageCount();

        t = std::chrono::steady_clock::now();
        qx::pdfcore::Document half = qx::pdfcore::Document::createBlank();
        CPE_PageOrganizerMgr mgr(result);
        if (!mgr.Init(half, 1)) {
            std::fprintf(stderr, "split failed\n");
            return 1;
        }
        for (int i = 0; i < pages / 2; ++i)
            mgr.ExtractPage(i);
        mgr.ReleaseMap();
        const double split = msSince(t);
        t = std::chrono::steady_clock::now();
        qx::pdfcore::saveToFile(half, out.filePath(QStringLiteral("qx_half.pdf")), options);
        const double splitSave = msSince(t);

        std::printf("merge: %d pages in %.1f ms, saved in %.1f ms (%s)\n", pages, merge, mergeSave,
            qPrintable(merged));
        std::printf(
            "split: %d pages in %.1f ms, saved in %.1f ms\n", half.pageCount(), split, splitSave);
        std::printf("compare: time qpdf --empty --pages %s %s -- m.pdf; time qpdf %s --pages . "
                    "1-%d -- h.pdf\n",
            argv[1], argv[2], qPrintable(merged), pages / 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
