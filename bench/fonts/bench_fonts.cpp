// qx_bench_fonts [FILE]: the time the Fonts page of the document properties takes to gather its
// list: opening, collecting the font dictionaries of the page tree and its forms, and loading and
// comparing every font. Without a file it makes one of 50 pages with 5000 font dictionaries
// (1000 distinct fonts, each five times). The target: 5000 dictionaries in 2 s.
#include "../bench_help.h"
#include "pdfcore/document.h"
#include "pdfcore/font_summary.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/doc_properties.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <string>

namespace {

// Builds the default input: 50 pages with 100 font dictionaries each, 5000 in all. The result is
// saved to bytes so that main opens it the same way as a file given by the user.
QByteArray syntheticFile()
{
    using namespace qx::pdfcore;
    Document doc = Document::createBlank();
    for (int page = 0; page < 50; ++page) {
        insertBlankPage(doc, page, {0, 0, 612, 792});
        Object fonts = Object::newDictionary(doc);
        for (int i = 0; i < 100; ++i) {
            Object font = Object::newDictionary(doc);
            font.set("Type", Object::name("Font"));
            font.set("Subtype", Object::name("Type1"));
            // Numbers run on across pages and wrap at 1000: page 12, font 34 gives 1234 % 1000 =
            // 234. Ten pages use up the 1000 names, so 50 pages repeat each name five times.
            const int n = (page * 100 + i) % 1000;
            font.set("BaseFont", Object::name("Face" + std::to_string(n)));
            font.set("Encoding", Object::name("WinAnsiEncoding"));
            // Each font becomes an indirect object of its own, so equal fonts on pages 2 and 12
            // are still two dictionaries to collect and compare. The keys F0 to F99 can repeat
            // because every page gets its own font dictionary.
            fonts.set("F" + std::to_string(i), Object::addIndirect(doc, font));
        }
        Object resources = Object::newDictionary(doc);
        resources.set("Font", fonts);
        pageDictionary(doc, page).set("Resources", resources);
    }
    return saveToMemory(doc);
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(qx_bench_fonts [FILE]: the time the Fonts page of the document properties takes to gather its
list: opening, collecting the font dictionaries of the page tree and its forms, and loading and
comparing every font. Without a file it makes one of 50 pages with 5000 font dictionaries
(1000 distinct fonts, each five times). The target: 5000 dictionaries in 2 s.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QByteArray bytes;
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        // Exit code 2 means the input could not be read or opened; 1 is kept for a missed target.
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        bytes = file.readAll();
    } else {
        bytes = syntheticFile();
    }
    // Started once the bytes are in memory, so neither reading the file nor building the synthetic
    // one is timed.
    QElapsedTimer clock;
    clock.start();
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(bytes);
    if (!opened.ok()) {
        std::fprintf(stderr, "cannot open the document\n");
        return 2;
    }
    // restart returns the elapsed time and begins again from zero in one step, so the phases
    // follow each other without a gap.
    const qint64 openMs = clock.restart();
    const std::vector<qx::pdfcore::Object> fonts =
        qx::pdfcore::documentFontDictionaries(opened.document);
    const qint64 collectMs = clock.restart();
    std::size_t records = 0;
    // The callback counts each record and drops it, so storing or showing the list adds nothing to
    // the scan time.
    CReader_DlgDocumentFonts::ScanDocumentFonts(
        opened.document, fonts, nullptr, [&](FontRecord) { ++records; });
    const qint64 scanMs = clock.elapsed();
    // Scan time scaled to 1000 dictionaries: 1500 ms for 5000 gives 300. A document without fonts
    // gives 0 rather than a division by zero.
    const double perThousand = fonts.empty() ? 0 : double(scanMs) * 1000 / double(fonts.size());
    std::printf("open %lld ms, %zu font dictionaries collected in %lld ms, %zu fonts listed in "
                "%lld ms (%.1f ms per 1000)\n",
        static_cast<long long>(openMs), fonts.size(), static_cast<long long>(collectMs), records,
        static_cast<long long>(scanMs), perThousand);
    // The allowance grows with the number of dictionaries: 10 000 get 4000 ms.
    const double budget = 2000.0 * double(fonts.size()) / 5000.0;
    // It does not fall below 2000 ms: 500 dictionaries would scale to 200 ms but still get 2000.
    // Collecting and scanning are judged together; the opening time is only printed.
    const bool ok = double(collectMs + scanMs) <= std::max(budget, 2000.0);
    std::printf("%s (target: 5000 dictionaries in 2000 ms)\n", ok ? "within target" : "TOO SLOW");
    return ok ? 0 : 1;
}
