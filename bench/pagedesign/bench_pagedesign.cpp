// Page design on a document that is not open, as batch runs work: "Page <<1 of n>>" in the
// header and a date footer applied to 1000 generated pages, then the document saved to memory.
// The target is under 5 s for apply and save together. Exits 1 when it is missed.
//
//   qx_bench_pagedesign --header [pages]
//
// A text watermark (one shared form) applied to 1000 generated pages of a document open in the
// program, then saved; the target is under 2 s.
//
//   qx_bench_pagedesign --watermark [pages]
//
// The Bates batch run without dialogs over generated files (10 of 100 pages): each file opened,
// numbered on from the one before, written to a target folder under its Bates range and logged.
// The target is under 5 s.
//
//   qx_bench_pagedesign --bates [files] [pages]
//
// The same header and footer applied to a generated 1000-page document open in the running
// program (one undo step, the views refreshed), then saved to memory; the target is under 1 s
// for the apply. The size of the saved file before and after is printed.
//
//   qx_bench_pagedesign --header-open [pages|file.pdf [--keep FILE]]
//
// One file stamped as a batch run does, with a document not open in the program: a header and
// footer ("Page <<1 of n>>", a date), a watermark, or a Bates number in the footer, then saved
// to OUT. The time of the whole process is compared with qpdf --overlay by bench/run-all.sh.
//
//   qx_bench_pagedesign --stamp header|watermark|bates IN OUT
//
// Every mode prints the file's size before and after and its growth per page.

#include "../bench_help.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_batch_job.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map_factory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

qx::pdfcore::Document makeDocument(int pages)
{
    using qx::pdfcore::Object;
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    for (int i = 0; i < pages; ++i) {
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 612, 792});
        Object page = qx::pdfcore::pageDictionary(doc, i);
        page.set("Contents",
            Object::newStream(doc, "0.5 g 72 300 468 200 re f 0 0 1 RG 72 72 m 540 720 l S"));
    }
    return doc;
}

// The program's modules as the page-design flows need them.
struct FontMapSetUp {
    FontMapSetUp() { qx::host::SetFontMapFactory(qx::widgets::fontMapFactory()); }
};

struct BenchHost : FontMapSetUp {
    BenchHost()
    {
        app.SetModuleFactory(qx::host::kRowSysHandle, &CreateSysHandleModule);
        app.LoadModules();
        module.Load(nullptr, &app);
    }
    CPE_AppImpl app;
    CPDE_PageDesignModule module;
    CPDE_PD_UIMgr owner {&module};
};

void printGrowth(qint64 before, qint64 after, int pages)
{
    std::printf("growth: %.0f bytes/page (%lld -> %lld bytes, %d pages)\n",
        pages > 0 ? double(after - before) / pages : 0.0, static_cast<long long>(before),
        static_cast<long long>(after), pages);
}

int runHeader(int pages)
{
    BenchHost host;

    const qx::pdfcore::Document doc = makeDocument(pages);
    const qint64 before = qx::pdfcore::saveToMemory(doc).size();
    auto start = Clock::now();
    int result = 0;
    {
        CPDE_PDHeaderFooterElement element(doc, &host.owner);
        element.Settings().headerCenter = QStringLiteral("Page <<1 of n>>");
        element.Settings().footerRight = QStringLiteral("<<dd.mm.yyyy>>");
        result = element.Apply(true);
    }
    const double apply = msSince(start);
    start = Clock::now();
    const QByteArray saved = qx::pdfcore::saveToMemory(doc);
    const double save = msSince(start);
    std::printf("pages: %d, result %d, file %lld bytes\n", pages, result,
        static_cast<long long>(saved.size()));
    std::printf("apply: %.0f ms\n", apply);
    std::printf("save:  %.0f ms\n", save);
    std::printf("total: %.0f ms (target under 5000)\n", apply + save);
    printGrowth(before, saved.size(), pages);
    host.app.Teardown();
    return result == 1 && apply + save < 5000 ? 0 : 1;
}

// A document open in the program, as far as the watermark flow needs one.
class BenchPage : public IPDE_PEPage {
public:
    BenchPage(IPDE_PEDocument* doc, int index)
        : m_doc(doc)
        , m_index(index)
    {}
    IPDE_PEDocument* GetDocument() override { return m_doc; }
    int GetPageIndex() override { return m_index; }

private:
    IPDE_PEDocument* m_doc;
    int m_index;
};

class BenchDocument : public IPDE_PEDocument {
public:
    BenchDocument(IPDE_App* app, qx::pdfcore::Document doc)
        : m_app(app)
        , m_doc(std::move(doc))
    {
        for (int i = 0; i < m_doc.pageCount(); ++i)
            m_pages.push_back(std::make_unique<BenchPage>(this, i));
    }
    IPDE_App* GetApp() override { return m_app; }
    qx::pdfcore::Document* GetPDFDocument() override { return &m_doc; }
    int GetPageCount() override { return int(m_pages.size()); }
    IPDE_PEPage* GetPage(int index) override
    {
        return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)].get() : nullptr;
    }

private:
    IPDE_App* m_app;
    qx::pdfcore::Document m_doc;
    std::vector<std::unique_ptr<BenchPage>> m_pages;
};

int runWatermark(int pages)
{
    BenchHost host;

    BenchDocument doc(&host.app, makeDocument(pages));
    const qint64 before = qx::pdfcore::saveToMemory(*doc.GetPDFDocument()).size();
    auto start = Clock::now();
    int result = 0;
    {
        CPDE_PDWatermarkElement element(&doc, &host.owner);
        element.Settings().text = QStringLiteral("CONFIDENTIAL");
        element.Settings().fontName = QStringLiteral("Helvetica");
        element.Settings().rotation = 45;
        element.Settings().opacity = 0.3f;
        result = element.Apply(true);
    }
    const double apply = msSince(start);
    start = Clock::now();
    const QByteArray saved = qx::pdfcore::saveToMemory(*doc.GetPDFDocument());
    const double save = msSince(start);
    std::printf("pages: %d, result %d, file %lld bytes\n", pages, result,
        static_cast<long long>(saved.size()));
    std::printf("apply: %.0f ms\n", apply);
    std::printf("save:  %.0f ms\n", save);
    std::printf("total: %.0f ms (target under 2000)\n", apply + save);
    printGrowth(before, saved.size(), pages);
    host.app.Teardown();
    return result == 1 && apply + save < 2000 ? 0 : 1;
}

int runBates(int files, int pages)
{
    BenchHost host;

    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    BatchFileList entries;
    for (int i = 0; i < files; ++i) {
        auto entry = std::make_unique<BatchFileEntry>();
        entry->path = in + QStringLiteral("/file%1.pdf").arg(i);
        qx::pdfcore::saveToFile(makeDocument(pages), entry->path);
        entries.push_back(std::move(entry));
    }
    _tagPDE_PD_HAFSETTINGS settings(&host.module);
    settings.fontName = QStringLiteral("Helvetica");
    settings.fontSize = 10;
    settings.footerRight = QStringLiteral("<<Bates Number#6#1>>");
    BatchOutputOptions options;
    options.targetFolder = out;
    options.logFolder = out;
    options.nameFromBates = 1;

    const auto start = Clock::now();
    BatchErrorList errors;
    int done = 0;
    {
        CPF_BatchJobTemplate<CPDE_PDBatesNumberingElement> job;
        job.BuildElements(entries, &host.owner);
        done = job.ApplyToAll(settings, options, errors);
    }
    const double total = msSince(start);
    const int written = int(QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    std::printf("files: %d of %d pages, done %d, written %d, errors %d\n", files, pages, done,
        written, int(errors.size()));
    std::printf("total: %.0f ms (target under 5000)\n", total);
    qint64 before = 0;
    qint64 after = 0;
    for (const QFileInfo& f : QDir(in).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        before += f.size();
    for (const QFileInfo& f : QDir(out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        after += f.size();
    printGrowth(before, after, files * pages);
    host.app.Teardown();
    return done == files && written == files && total < 5000 ? 0 : 1;
}

int runHeaderOpen(const char* pagesOrFile, const char* keep)
{
    qx::test::ProgramFixture program;
    const QString given = QString::fromLocal8Bit(pagesOrFile ? pagesOrFile : "1000");
    // A given file is copied: the program saves the document when it closes.
    QString path = program.Folder() + QStringLiteral("/stamped.pdf");
    if (!QFileInfo(given).isFile() || !QFile::copy(given, path))
        path = program.MakePdf(std::max(given.toInt(), 1));
    if (!program.Start() || !program.Open(path) || !program.WaitForRendering()) {
        std::fprintf(stderr, "cannot start the program on %s\n", qPrintable(path));
        return 1;
    }
    IPDE_App* app = program.Host();
    IPDE_PEDocument* doc = app->GetActiveDocument();
    auto* module = dynamic_cast<CPDE_PageDesignModule*>(app->GetModuleByName("PageDesign"));
    if (!doc || !module) {
        std::fprintf(stderr, "no open document or page-design module\n");
        return 1;
    }
    const int pages = doc->GetPageCount();
    const qint64 before = qx::pdfcore::saveToMemory(*doc->GetPDFDocument()).size();
    auto start = Clock::now();
    int result = 0;
    {
        CPDE_PDHeaderFooterElement element(doc, module->GetUIMgr());
        element.Settings().headerCenter = QStringLiteral("Page <<1 of n>>");
        element.Settings().footerRight = QStringLiteral("<<dd.mm.yyyy>>");
        result = element.Apply(false);
    }
    const double apply = msSince(start);
    start = Clock::now();
    const QByteArray saved = qx::pdfcore::saveToMemory(*doc->GetPDFDocument());
    const double save = msSince(start);
    if (keep) {
        QFile out(QString::fromLocal8Bit(keep));
        if (out.open(QIODevice::WriteOnly))
            out.write(saved);
    }
    std::printf("pages: %d, result %d, file %lld -> %lld bytes\n", pages, result,
        static_cast<long long>(before), static_cast<long long>(saved.size()));
    std::printf("apply: %.0f ms (target under 1000)\n", apply);
    std::printf("save:  %.0f ms\n", save);
    printGrowth(before, saved.size(), pages);
    program.Stop();
    return result == 1 && apply < 1000 ? 0 : 1;
}

int runStamp(const char* kind, const char* in, const char* outPath)
{
    BenchHost host;
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(QString::fromLocal8Bit(in));
    if (!opened.ok()) {
        std::fprintf(stderr, "cannot open %s\n", in);
        return 1;
    }
    const qx::pdfcore::Document doc = opened.document;
    const int pages = doc.pageCount();
    const auto start = Clock::now();
    int result = 0;
    if (std::strcmp(kind, "watermark") == 0) {
        BenchDocument open(&host.app, doc);
        CPDE_PDWatermarkElement element(&open, &host.owner);
        element.Settings().text = QStringLiteral("CONFIDENTIAL");
        element.Settings().fontName = QStringLiteral("Helvetica");
        element.Settings().rotation = 45;
        element.Settings().opacity = 0.3f;
        result = element.Apply(true);
    } else if (std::strcmp(kind, "bates") == 0) {
        CPDE_PDBatesNumberingElement element(doc, &host.owner);
        element.Settings().fontName = QStringLiteral("Helvetica");
        element.Settings().fontSize = 10;
        element.Settings().footerRight = QStringLiteral("<<Bates Number#6#1>>");
        result = element.Apply(true);
    } else {
        CPDE_PDHeaderFooterElement element(doc, &host.owner);
        element.Settings().headerCenter = QStringLiteral("Page <<1 of n>>");
        element.Settings().footerRight = QStringLiteral("<<dd.mm.yyyy>>");
        result = element.Apply(true);
    }
    const double apply = msSince(start);
    qx::pdfcore::saveToFile(doc, QString::fromLocal8Bit(outPath));
    std::printf("pages: %d, result %d\n", pages, result);
    std::printf("apply: %.0f ms\n", apply);
    std::printf("total: %.0f ms\n", msSince(start));
    printGrowth(QFileInfo(QString::fromLocal8Bit(in)).size(),
        QFileInfo(QString::fromLocal8Bit(outPath)).size(), pages);
    host.app.Teardown();
    return result == 1 ? 0 : 1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Page design on a document that is not open, as batch runs work: "Page <<1 of n>>" in the
header and a date footer applied to 1000 generated pages, then the document saved to memory.
The target is under 5 s for apply and save together. Exits 1 when it is missed.

  qx_bench_pagedesign --header [pages]

A text watermark (one shared form) applied to 1000 generated pages of a document open in the
program, then saved; the target is under 2 s.

  qx_bench_pagedesign --watermark [pages]

The Bates batch run without dialogs over generated files (10 of 100 pages): each file opened,
numbered on from the one before, written to a target folder under its Bates range and logged.
The target is under 5 s.

  qx_bench_pagedesign --bates [files] [pages]

The same header and footer applied to a generated 1000-page document open in the running
program (one undo step, the views refreshed), then saved to memory; the target is under 1 s
for the apply. The size of the saved file before and after is printed.

  qx_bench_pagedesign --header-open [pages|file.pdf [--keep FILE]]

One file stamped as a batch run does, with a document not open in the program: a header and
footer ("Page <<1 of n>>", a date), a watermark, or a Bates number in the footer, then saved
to OUT. The time of the whole process is compared with qpdf --overlay by bench/run-all.sh.

  qx_bench_pagedesign --stamp header|watermark|bates IN OUT

Every mode prints the file's size before and after and its growth per page.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    QTemporaryDir dir;
    ::setenv("QX_SETTINGS_DIR", dir.path().toLocal8Bit().constData(), 0);
    if (argc > 1 && std::strcmp(argv[1], "--header") == 0)
        return runHeader(argc > 2 ? std::max(std::atoi(argv[2]), 1) : 1000);
    if (argc > 1 && std::strcmp(argv[1], "--header-open") == 0)
        return runHeaderOpen(argc > 2 ? argv[2] : nullptr,
            argc > 4 && std::strcmp(argv[3], "--keep") == 0 ? argv[4] : nullptr);
    if (argc > 1 && std::strcmp(argv[1], "--watermark") == 0)
        return runWatermark(argc > 2 ? std::max(std::atoi(argv[2]), 1) : 1000);
    if (argc > 1 && std::strcmp(argv[1], "--bates") == 0)
        return runBates(argc > 2 ? std::max(std::atoi(argv[2]), 1) : 10,
            argc > 3 ? std::max(std::atoi(argv[3]), 1) : 100);
    if (argc > 4 && std::strcmp(argv[1], "--stamp") == 0)
        return runStamp(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
        "usage: qx_bench_pagedesign --header|--header-open|--watermark [pages] | --bates [files] "
        "[pages] | --stamp header|watermark|bates IN OUT\n");
    return 2;
}
