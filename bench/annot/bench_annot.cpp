// Draws a page of 1000 annotations (each with its own appearance stream, a third of them
// translucent, a third with a blend mode) through the annotation dispatcher, as the page window's
// drawing pass does, and compares with `mutool draw` of the same page and with the PDF core's own
// rendering of the page with its annotations. With --annots N the page holds N of them, every
// tenth a note with a pop-up and every tenth a reply to the one before it.
//
//   qx_bench_annot [--annots N] [--dpi N] [--runs N] [--keep FILE]

#include "../bench_help.h"
#include "annot_page.h"

#include "annot/annot_module.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/appearance.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Matrix;

namespace {

using Clock = std::chrono::steady_clock;

// Uses a monotonic clock, so a change of the system time during a run cannot skew a result; the
// fraction of a millisecond is kept.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The view the drawing pass needs: its optional-content state.
class BenchDocView : public IPDE_DocView {
public:
    explicit BenchDocView(const Document& doc)
        : m_oc(doc)
    {}
    // The pointer leads into this object, so it is valid only while the view lives.
    qx::pdfcore::OCContext* GetOCContext() override { return &m_oc; }

private:
    qx::pdfcore::OCContext m_oc;
};

// A page view with a fixed display matrix.
class BenchPageView : public IPDE_PageView {
public:
    // Keeps the two pointers without owning them: the page and the view must outlive this object.
    BenchPageView(IPDE_PEPage* page, IPDE_DocView* view, const Matrix& m)
        : m_page(page)
        , m_view(view)
        , m_matrix(m)
    {}
    IPDE_PEPage* GetPage() override { return m_page; }
    IPDE_DocView* GetDocView() override { return m_view; }
    // Always succeeds. The matrix is the one main also hands to DrawAnnot, so boxes and drawing
    // use the same device space.
    BOOL GetDisplayMatrix(Matrix& out) override
    {
        out = m_matrix;
        return 1;
    }

private:
    IPDE_PEPage* m_page;
    IPDE_DocView* m_view;
    Matrix m_matrix;
};

// Returns the exit code so that main can end with it. main also ends this way when the page cannot
// be written, the module is missing or the document does not load.
int usage()
{
    std::fprintf(stderr, "usage: qx_bench_annot [--annots N] [--dpi N] [--runs N] [--keep FILE]\n");
    return 1;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Draws a page of 1000 annotations (each with its own appearance stream, a third of them
translucent, a third with a blend mode) through the annotation dispatcher, as the page window's
drawing pass does, and compares with `mutool draw` of the same page and with the PDF core's own
rendering of the page with its annotations. With --annots N the page holds N of them, every
tenth a note with a pop-up and every tenth a reply to the one before it.

  qx_bench_annot [--annots N] [--dpi N] [--runs N] [--keep FILE]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform while this is constructed, so the variable has to be set first; a
    // value already in the environment is kept.
    QApplication qapp(argc, argv);
    double dpi = 150;
    int runs = 10;
    int count = 1000;
    QString keep;
    // An option given last without its value fails the `i + 1 < argc` test and ends in usage().
    // Text that is no number reads as 0, which std::max raises to 1 for the runs and annotations.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--annots") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            return usage();
    }
    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("annots.pdf")) : keep;
    {
        // The block closes the file, so its bytes are on disk before the loader and mutool open it
        // by path. A page that could not be built is an empty array: write() then returns 0, which
        // counts as failure.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(qx::bench::buildAnnotPage(count)) <= 0)
            return usage();
    }

    CPE_AppImpl app;
    app.SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
    app.LoadModules();
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(&app));
    CPE_DocSource source;
    source.CreateFacade();
    QString openPath = path;
    if (!module || source.LoadDocument(&openPath, 0) != 1)
        return usage();
    source.GetFacade()->AttachSource(source.GetProvider());
    app.AddOpenDocument(source.GetFacade());
    IPDE_PEDocument* doc = source.GetFacade();
    // Covers only getting and parsing the page; loading the document is already done.
    const auto wrapStart = Clock::now();
    IPDE_PEPage* page = doc->GetPage(0);
    page->ParsePage();
    const double wrapMs = msSince(wrapStart);
    const Document& pdf = *doc->GetPDFDocument();

    // A point is 1/72 inch: at 150 dpi the zoom is about 2.083, which makes 612 x 792 points about
    // 1275 x 1650 pixels.
    const float zoom = float(dpi / 72.0);
    const Matrix toDevice = qx::pdfcore::pageToDevice(pdf, 0, zoom);
    const qx::pdfcore::IntRect area = qx::pdfcore::renderArea(pdf, 0, {toDevice, {}, 0});
    QImage image(area.width(), area.height(), QImage::Format_ARGB32_Premultiplied);
    BenchDocView view(pdf);
    BenchPageView pageView(page, &view, toDevice);
    CPDE_AnnotHandlerMgr* mgr = module->GetHandlerMgr();

    std::vector<double> dispatcher;
    for (int r = 0; r < runs; ++r) {
        // Each run starts from the same white backdrop, which the translucent and blended squares
        // mix with. Filling and opening the painter stay outside the timing.
        image.fill(Qt::white);
        QPainter dc(&image);
        const auto start = Clock::now();
        int drawn = 0;
        for (int i = 0; i < page->CountAnnots(); ++i) {
            CReader_Annot* annot = page->GetAnnot(i);
            qx::pdfcore::IntRect box;
            // The box is not used afterwards; the call is made so that its cost counts in the
            // pass.
            mgr->GetViewBBox(box, &pageView, annot);
            drawn += mgr->DrawAnnot(&pageView, &dc, annot, &dc, toDevice, nullptr, 0);
        }
        dispatcher.push_back(msSince(start));
        // Checked at exactly 1000 because such a page holds squares only, one drawing each; notes,
        // replies and pop-ups start past that. A mismatch is reported but leaves the exit code
        // alone.
        if (count == 1000 && drawn != 1000)
            std::fprintf(stderr, "drew %d annotations\n", drawn);
    }

    std::vector<double> core;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        qx::pdfcore::renderPage(pdf, 0, {toDevice, {}, qx::pdfcore::RenderAnnotations});
        core.push_back(msSince(start));
    }
    // The page has no content of its own, so this is the fixed cost of a render; the difference
    // from the series before is roughly what the annotations add.
    std::vector<double> blank;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        qx::pdfcore::renderPage(pdf, 0, {toDevice, {}, 0});
        blank.push_back(msSince(start));
    }

    std::vector<double> mutool;
    // At most five runs, since each starts a new process whose startup and file reading are part
    // of the time.
    for (int r = 0; r < std::min(runs, 5); ++r) {
        QProcess process;
        const auto start = Clock::now();
        process.start(QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QString::number(dpi), QStringLiteral("-o"), QStringLiteral("/dev/null"), path,
                QStringLiteral("1")});
        // If mutool is not installed the wait fails at once and the list stays empty, which prints
        // as -1; a later failure keeps the times gathered so far.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            break;
        mutool.push_back(msSince(start));
    }

    // Takes a copy, so sorting leaves the caller's list in run order. With an even number it picks
    // the upper middle: of 10 times, index 5, the sixth smallest.
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return -1.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("page of %d annotations at %.0f dpi (%dx%d px), median of %d runs\n",
        page->CountAnnots(), dpi, area.width(), area.height(), runs);
    std::printf("  wrapping the annotations (first load):   %8.2f ms\n", wrapMs);
    std::printf("  dispatcher drawing pass:                 %8.2f ms\n", median(dispatcher));
    std::printf("  core render, page with annotations:      %8.2f ms\n", median(core));
    std::printf("  core render, page without annotations:   %8.2f ms\n", median(blank));
    std::printf("  mutool draw (process, page with annots): %8.2f ms\n", median(mutool));
    // The image still holds the last dispatcher run; `--keep a.pdf` leaves it in a.pdf.png.
    if (!keep.isEmpty())
        image.save(keep + QStringLiteral(".png"));
    // `source` is destroyed before `app`, so the document is taken off the program's list while
    // both still exist.
    app.RemoveDocument(doc);
    return 0;
}
