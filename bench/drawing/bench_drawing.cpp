// Regenerates the appearances of the drawing comments of one page through their objects, as a
// change of their look does, and compares with `mutool draw` of the saved page. Each part of the
// page is one shape kind: 200 cloudy polygons of 50 vertices each, and 200 lines with their
// captions drawn along them.
//
//   qx_bench_drawing [--runs N] [--keep FILE]

#include "../bench_help.h"
#include "annot/annot_module.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/polygon_annot.h"
#include "annot/drawing/polygon_handler.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

using Clock = std::chrono::steady_clock;

// Gives fractional milliseconds. The clock is steady, so a change of the system time during a run
// can't distort the result or make it negative.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's timings in the order they were measured. For
// an even count it picks the upper of the two middle values: with 10 runs that is index 5, the
// sixth smallest.
double median(std::vector<double> v)
{
    // An empty list is possible when no mutool run succeeds; the report then shows -1.00 ms.
    if (v.empty())
        return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One kind of shape on the bench page: how its annotation dictionaries are written and how the
// wrapped annotations are regenerated (answers how many were).
struct BenchPart {
    const char* title;
    // Appends this part's annotations to the page's shared array, after those of the parts before
    // it.
    std::function<void(Document&, Object& annots)> write;
    // Walks the whole page and picks its own kind by type, so it doesn't depend on where write put
    // the annotations.
    std::function<int(IPDE_PEPage*)> regenerate;
};

Object numbers(Document& doc, std::initializer_list<float> values)
{
    Object array = Object::newArray(doc);
    for (float v : values)
        array.append(Object::real(v));
    return array;
}

// 200 cloudy polygons of 50 vertices in a 10 x 20 grid of 60 x 38 point cells.
void writeCloudyPolygons(Document& doc, Object& annots)
{
    for (int i = 0; i < 200; ++i) {
        // Column is i % 10 and row is i / 10, so the centres run from (36, 30) for i = 0 to (576,
        // 752) for i = 199. With the half cell of 30 x 19 added, everything stays inside the 612 x
        // 792 page.
        const float cx = 36 + float(i % 10) * 60, cy = 30 + float(i / 10) * 38;
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Annot"));
        dict.set("Subtype", Object::name("Polygon"));
        dict.set("F", Object::integer(4));
        dict.set("Rect", numbers(doc, {cx - 30, cy - 19, cx + 30, cy + 19}));
        dict.set("C", numbers(doc, {1, 0, 0}));
        dict.set("IT", Object::name("PolygonCloud"));
        Object be = Object::newDictionary(doc);
        be.set("S", Object::name("C"));
        // Cycles the cloud intensity through 0, 1 and 2, so the timing covers a mix of them.
        be.set("I", Object::integer(i % 3));
        dict.set("BE", be);
        Object vertices = Object::newArray(doc, 100);
        for (int k = 0; k < 50; ++k) {
            // The radius alternates between 17 and 14, giving a zigzag outline instead of a near
            // circle. Heights are scaled by 0.8, so the outline reaches at most 13.6 points above
            // or below the centre, leaving 5.4 of the cell's 19 for the cloud's bulges.
            const double a = 2 * 3.14159265358979 * k / 50;
            const double r = (k % 2 ? 14.0 : 17.0);
            vertices.append(Object::real(cx + r * std::cos(a)));
            vertices.append(Object::real(cy + r * 0.8 * std::sin(a)));
        }
        dict.set("Vertices", vertices);
        // Each annotation becomes an indirect object of its own, and the page's array receives the
        // result of adding it.
        annots.append(Object::addIndirect(doc, dict));
    }
}

int regeneratePolygons(IPDE_PEPage* page)
{
    int done = 0;
    // The cast yields null for annotations of other classes, which are skipped. The timing of a
    // part therefore includes a walk over all the page's annotations, not just its own.
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* polygon = dynamic_cast<CPDE_DrawingAnnotPolygon*>(page->GetAnnot(i))) {
            polygon->UpdateAppearance();
            ++done;
        }
    return done;
}

// 200 red lines with captions ("Line N") drawn along them, fanned over the page in a 20 x 10
// grid, each with leader lines of 6 points.
void writeCaptionedLines(Document& doc, Object& annots)
{
    for (int i = 0; i < 200; ++i) {
        const float x0 = 10 + float(i % 20) * 29, y0 = 20 + float(i / 20) * 76;
        // The rise cycles from 0 to 24 points over a run of 24, so the captions have to be laid
        // along slopes from level to 45 degrees. For i = 25 the line goes from (155, 96) to (179,
        // 112).
        const float x1 = x0 + 24, y1 = y0 + float(i % 7) * 4;
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Annot"));
        dict.set("Subtype", Object::name("Line"));
        dict.set("F", Object::integer(4));
        dict.set("Rect", numbers(doc, {x0 - 4, y0 - 4, x1 + 4, y1 + 10}));
        dict.set("L", numbers(doc, {x0, y0, x1, y1}));
        dict.set("C", numbers(doc, {1, 0, 0}));
        dict.set("LL", Object::real(6));
        dict.set("Cap", Object::boolean(true));
        // This text is what the caption shows, since Cap is set; the numbering starts at 1.
        dict.set("Contents", Object::textString(QStringLiteral("Line %1").arg(i + 1)));
        annots.append(Object::addIndirect(doc, dict));
    }
}

int regenerateLines(IPDE_PEPage* page)
{
    int done = 0;
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(page->GetAnnot(i))) {
            line->UpdateAppearance();
            ++done;
        }
    return done;
}

QByteArray buildPage(const std::vector<BenchPart>& parts)
{
    // The skeleton has no cross-reference table, so no byte offsets need updating when it is
    // edited, but opening it relies on the reader finding the objects by itself.
    const QByteArray base = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> "
                            "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    // A failure gives an empty array, which main notices because writing it stores no bytes.
    qx::pdfcore::OpenResult opened = Document::openMemory(base);
    if (!opened.ok())
        return {};
    Document& doc = opened.document;
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    // Room for the 200 annotations of each of the two parts. The array is then read back from the
    // page, so that the parts append to the one the page holds.
    page.set("Annots", Object::newArray(doc, 400));
    Object annots = page.get("Annots");
    for (const BenchPart& part : parts)
        part.write(doc, annots);
    return qx::pdfcore::saveToMemory(doc);
}

// Also the way out when a setup step in main fails, so this text doesn't always mean a wrong
// option.
int usage()
{
    std::fprintf(stderr, "usage: qx_bench_drawing [--runs N] [--keep FILE]\n");
    return 1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Regenerates the appearances of the drawing comments of one page through their objects, as a
change of their look does, and compares with `mutool draw` of the saved page. Each part of the
page is one shape kind: 200 cloudy polygons of 50 vertices each, and 200 lines with their
captions drawn along them.

  qx_bench_drawing [--runs N] [--keep FILE]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform variable must be set before this constructor, which chooses the platform
    // plugin. The 0 passed to setenv keeps a value the user has already set.
    QApplication qapp(argc, argv);
    int runs = 10;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value falls through to the usage text. A count of 0 or
        // one that isn't a number becomes 1, so there is always at least one timing.
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            return usage();
    }
    // The same resolution as the -r 96 given to mutool below; cleared again before main returns.
    SetDrawingScreenDpiProvider([] { return DrawingScreenDpi {96, 96}; });
    // The parts of the page, in order.
    const std::vector<BenchPart> parts {
        {"200 cloudy polygons of 50 vertices", &writeCloudyPolygons, &regeneratePolygons},
        {"200 captioned lines", &writeCaptionedLines, &regenerateLines},
    };

    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("drawing.pdf")) : keep;
    {
        // The inner scope closes the file, so its contents are flushed before the document is
        // loaded from the path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(buildPage(parts)) <= 0)
            return usage();
    }
    CPE_AppImpl app;
    // The factory has to be in place before LoadModules, and the module is looked up only after
    // that.
    app.SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
    app.LoadModules();
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(&app));
    if (!module)
        return usage();
    // Both handlers are registered before the document is opened. The regenerate functions count
    // only annotations of the two drawing classes, so the printed counts show whether the page's
    // annotations were wrapped as those.
    CPDE_DrawingAnnotHandler polygons(&app);
    module->RegisterAnnotHandler(&polygons);
    CPDE_DrawingAnnotLineAnnotHandler lines(&app);
    module->RegisterAnnotHandler(&lines);
    CPE_DocSource source;
    source.CreateFacade();
    QString openPath = path;
    if (source.LoadDocument(&openPath, 0) != 1)
        return usage();
    source.GetFacade()->AttachSource(source.GetProvider());
    app.AddOpenDocument(source.GetFacade());
    IPDE_PEDocument* doc = source.GetFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    page->ParsePage();

    std::printf("appearances regenerated on one page, median of %d runs\n", runs);
    double total = 0;
    for (const BenchPart& part : parts) {
        std::vector<double> times;
        int done = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            // Only this call is timed; loading and parsing the page are already done. Each run
            // repeats the work on the same objects, and the count kept is that of the last run.
            done = part.regenerate(page);
            times.push_back(msSince(start));
        }
        std::printf("  %-40s %8.2f ms (%d annotations)\n", part.title, median(times), done);
        // The total is the sum of the parts' medians, not the median of whole passes.
        total += median(times);
    }
    std::printf("  %-40s %8.2f ms\n", "all parts", total);
    const QString regenerated = dir.filePath(QStringLiteral("regenerated.pdf"));
    {
        // Saved after the timed runs, so mutool draws the regenerated appearances. With --keep
        // out.pdf the files left behind are out.pdf and out.pdf.regenerated.pdf; otherwise both go
        // with the temporary directory.
        QFile f(keep.isEmpty() ? regenerated : keep + QStringLiteral(".regenerated.pdf"));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument())) <= 0)
            return usage();
    }
    std::vector<double> mutool;
    // At most five runs. Each timing includes starting the process and opening the file as well as
    // drawing, unlike the in-process figures above.
    for (int r = 0; r < std::min(runs, 5); ++r) {
        QProcess process;
        const auto start = Clock::now();
        process.start(QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QStringLiteral("96"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                keep.isEmpty() ? regenerated : keep + QStringLiteral(".regenerated.pdf"),
                QStringLiteral("1")});
        // A missing mutool, a run over two minutes or a failing exit code ends the loop. Timings
        // gathered so far still count, and the benchmark itself still succeeds.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            break;
        mutool.push_back(msSince(start));
    }
    std::printf("  %-40s %8.2f ms\n", "mutool draw of the page at 96 dpi", median(mutool));
    // Undoes AddOpenDocument while the source that owns the facade is still alive.
    app.RemoveDocument(doc);
    SetDrawingScreenDpiProvider({});
    return 0;
}
