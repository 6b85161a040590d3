// Exports 10000 comments of an open document to XFDF through the comments service of the running
// program and imports the file into a copy of the document without comments, against pugixml
// writing the same XFDF tree alone.
//
//   qx_bench_xfdf [--comments N] [--runs N]

#include "../bench_help.h"
#include "program_fixture.h"

#include "annot/annot_handler.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QApplication>
#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qx::pdfcore::Object;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its list by value, so sorting does not disturb the samples. No samples give 0, and an even
// count gives the upper middle one.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// `pages` pages holding `comments` named squares between them.
QString commentFile(qx::test::ProgramFixture& program, int pages, int comments)
{
    qx::pdfcore::OpenResult opened =
        qx::pdfcore::Document::openMemory(qx::test::ProgramFixture::PdfBytes(pages));
    // An empty path tells main that the file could not be made.
    if (!opened)
        return {};
    const qx::pdfcore::Document& doc = opened.document;
    for (int p = 0; p < pages; ++p) {
        Object annots = Object::newArray(doc);
        // Comments are dealt out to the pages in turn: page 0 gets 0, 100, 200 and so on. 10000
        // comments put 100 on each of 100 pages; 250 put three on each of the first 50 pages and
        // two on the others.
        for (int i = p; i < comments; i += pages) {
            Object square = Object::newDictionary(doc);
            square.set("Type", Object::name("Annot"));
            square.set("Subtype", Object::name("Square"));
            Object rect = Object::newArray(doc);
            // i / pages is the comment's position within its page. Rows hold 25 squares of 8
            // units, 10 apart, so they do not touch: comment 9900 is the 100th on page 0 and
            // starts at x 250, y 40.
            const int x = 10 + (i / pages) % 25 * 10;
            const int y = 10 + (i / pages) / 25 * 10;
            for (int v : {x, y, x + 8, y + 8})
                rect.append(Object::integer(v));
            square.set("Rect", rect);
            // The names are unique in the whole document, so that each comment can be told from
            // the others.
            square.set("NM", Object::textString(QStringLiteral("c%1").arg(i)));
            square.set("T", Object::textString(QStringLiteral("Bench")));
            square.set("Contents", Object::textString(QStringLiteral("Comment %1").arg(i)));
            // Each square becomes an object of its own, and the page's array holds just the
            // reference.
            annots.append(Object::addIndirect(doc, square));
        }
        qx::pdfcore::pageDictionary(doc, p).set("Annots", annots);
    }
    const QString path = program.Folder() + QStringLiteral("/bench-comments.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Exports 10000 comments of an open document to XFDF through the comments service of the running
program and imports the file into a copy of the document without comments, against pugixml
writing the same XFDF tree alone.

  qx_bench_xfdf [--comments N] [--runs N]
)usage";

// Exits 0 when enough comments arrive, 1 when the setup or an export fails, and 2 when comments
// are missing after the last import.
int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int comments = 10000;
    int runs = 3;
    // Ends before the last argument, so reading the value after an option stays within the list.
    // Values below 1 are raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--comments"))
            comments = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    qx::test::ProgramFixture program;
    // Both documents are made with this page count, so a page that has comments in the source also
    // exists in the target.
    const int pages = 100;
    const QString source = commentFile(program, pages, comments);
    const QString target = program.MakePdf(pages, QStringLiteral("bench-target.pdf"));
    const QString xfdf = program.Folder() + QStringLiteral("/bench.xfdf");
    if (source.isEmpty() || !program.Start() || !program.Open(source)) {
        std::fprintf(stderr, "cannot start the program on %s\n", qPrintable(source));
        return 1;
    }
    // Has to be fetched before the target is opened, because the active document changes then. The
    // source stays open, as the exports below read from it.
    IPDE_PEDocument* from = program.Host()->GetActiveDocument();
    IPDE_CommentsAnnot* service = program.Host()->GetCommentsService();
    if (!from || !service || !program.Open(target)) {
        std::fprintf(stderr, "no comments service or target document\n");
        return 1;
    }
    IPDE_PEDocument* to = program.Host()->GetActiveDocument();

    std::vector<double> exports, imports, writer;
    int imported = 0;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        if (!service->ExportXfdf(from, xfdf)) {
            std::fprintf(stderr, "export failed\n");
            return 1;
        }
        exports.push_back(msSince(start));

        start = Clock::now();
        // The target is not emptied between runs, so from the second run on the import meets
        // comments with the same names already there.
        service->ImportXfdf(to, xfdf, 0);
        imports.push_back(msSince(start));
        imported = 0;
        // Counts what the target holds after the import, outside the measured time, and not what
        // this one import added.
        for (int p = 0; p < to->GetPageCount(); ++p)
            if (IPDE_PEPage* page = to->GetPage(p))
                imported += page->CountAnnots();

        // pugixml alone: the same tree written into a file.
        pugi::xml_document tree;
        // Parsing the exported file is left out of the time; the reference is for writing alone.
        tree.load_file(xfdf.toLocal8Bit().constData());
        start = Clock::now();
        std::ostringstream text;
        // Written without indentation and without an XML declaration, so that no time goes into
        // layout.
        tree.save(text, "", pugi::format_raw | pugi::format_no_declaration);
        QFile out(xfdf + QStringLiteral(".copy"));
        out.open(QIODevice::WriteOnly);
        // The copy out of the stream and the writing of the file count as well, since the export
        // also ends in a file.
        const std::string bytes = text.str();
        out.write(bytes.data(), qint64(bytes.size()));
        // Closing flushes the buffered data before the time is taken.
        out.close();
        writer.push_back(msSince(start));
    }
    std::printf("comments %d, imported annotations %d, runs %d\n", comments, imported, runs);
    std::printf("ExportXfdf              median %8.1f ms\n", median(exports));
    std::printf("ImportXfdf              median %8.1f ms\n", median(imports));
    std::printf("pugixml write alone     median %8.1f ms\n", median(writer));
    std::printf(
        "export / pugixml             %8.2f\n", median(exports) / std::max(0.001, median(writer)));
    program.Stop();
    // At least as many is enough, because the count covers the whole target after several imports.
    // The ratio printed above does not affect the result.
    return imported >= comments ? 0 : 2;
}
