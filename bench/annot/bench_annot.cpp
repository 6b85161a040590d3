// Draws a page of 1000 annotations (each with its own appearance stream, a third of them
// translucent, a third with a blend mode) through the annotation dispatcher, as the page window's
// drawing pass does, and compares with `mutool draw` of the same page and with the PDF core's own
// rendering of the page with its annotations. With --annots N the page holds N of them, every
// tenth a note with a pop-up and every tenth a reply to the one before it.
//
//   qx_bench_annot [--annots N] [--dpi N] [--runs N] [--keep FILE]

#include "annot/annot_module.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/appearance.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/save.h"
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
using qx::pdfcore::Object;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A page of 612 x 792 points with `count` squares in a grid of 25 columns (1000 fill the page).
QByteArray buildPage(int count)
{
    const QByteArray base = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> "
                            "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    qx::pdfcore::OpenResult opened = Document::openMemory(base);
    if (!opened.ok())
        return {};
    Document& doc = opened.document;
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    page.set("Annots", Object::newArray(doc, count));
    Object annots = page.get("Annots");
    Object translucent = Object::newDictionary(doc);
    translucent.set("CA", Object::real(0.5));
    translucent.set("ca", Object::real(0.5));
    Object multiply = Object::newDictionary(doc);
    multiply.set("BM", Object::name("Multiply"));
    const int rows = (count + 24) / 25;
    const float step = rows > 40 ? 780.0f / float(rows) : 19.5f;
    Object previous;
    for (int i = 0; i < count; ++i) {
        const float x = 6 + float(i % 25) * 24;
        const float y = 6 + float(i / 25) * step;
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Annot"));
        // Past the first thousand: notes with pop-ups and replies among the squares.
        const bool note = i >= 1000 && i % 10 == 3;
        const bool reply = i >= 1000 && i % 10 == 4 && previous.isIndirect();
        dict.set("Subtype", Object::name(note || reply ? "Text" : "Square"));
        if (reply) {
            dict.set("IRT", previous);
            dict.set("RT", Object::name("R"));
        }
        dict.set("F", Object::integer(4));
        Object rect = Object::newArray(doc);
        for (float v : {x, y, x + 20, y + 16})
            rect.append(Object::real(v));
        dict.set("Rect", rect);
        Object form = Object::newDictionary(doc);
        form.set("Subtype", Object::name("Form"));
        Object box = Object::newArray(doc);
        for (int v : {0, 0, 20, 16})
            box.append(Object::integer(v));
        form.set("BBox", box);
        QByteArray content = QByteArray::number((i % 7) / 7.0, 'f', 2) + " 0.4 " +
            QByteArray::number((i % 5) / 5.0, 'f', 2) + " rg 0 0 1 RG 2 w 1 1 18 14 re B";
        if (i % 3) {
            Object gs = Object::newDictionary(doc);
            gs.set("GS0", i % 3 == 1 ? translucent : multiply);
            Object resources = Object::newDictionary(doc);
            resources.set("ExtGState", gs);
            form.set("Resources", resources);
            content = "/GS0 gs " + content;
        }
        Object ap = Object::newDictionary(doc);
        ap.set("N", Object::newStream(doc, content, qx::pdfcore::StreamEncoding::Flate, form));
        dict.set("AP", ap);
        dict.set("NM", Object::string("annot-" + QByteArray::number(i)));
        Object added = Object::addIndirect(doc, dict);
        annots.append(added);
        if (note) {
            Object popup = Object::newDictionary(doc);
            popup.set("Type", Object::name("Annot"));
            popup.set("Subtype", Object::name("Popup"));
            Object box = Object::newArray(doc);
            for (float v : {x + 20, y, x + 120, y + 60})
                box.append(Object::real(v));
            popup.set("Rect", box);
            popup.set("Parent", added);
            Object popupRef = Object::addIndirect(doc, popup);
            added.set("Popup", popupRef);
            added.set("Contents", Object::string("note " + QByteArray::number(i)));
            annots.append(popupRef);
        }
        previous = added;
    }
    return qx::pdfcore::saveToMemory(doc);
}

// The view the drawing pass needs: its optional-content state.
class BenchDocView : public IPDE_DocView {
public:
    explicit BenchDocView(const Document& doc)
        : m_oc(doc)
    {}
    qx::pdfcore::OCContext* GetOCContext() override { return &m_oc; }

private:
    qx::pdfcore::OCContext m_oc;
};

// A page view with a fixed display matrix.
class BenchPageView : public IPDE_PageView {
public:
    BenchPageView(IPDE_PEPage* page, IPDE_DocView* view, const Matrix& m)
        : m_page(page)
        , m_view(view)
        , m_matrix(m)
    {}
    IPDE_PEPage* GetPage() override { return m_page; }
    IPDE_DocView* GetDocView() override { return m_view; }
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

int usage()
{
    std::fprintf(stderr, "usage: qx_bench_annot [--annots N] [--dpi N] [--runs N] [--keep FILE]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    double dpi = 150;
    int runs = 10;
    int count = 1000;
    QString keep;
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
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(buildPage(count)) <= 0)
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
    const auto wrapStart = Clock::now();
    IPDE_PEPage* page = doc->GetPage(0);
    page->ParsePage();
    const double wrapMs = msSince(wrapStart);
    const Document& pdf = *doc->GetPDFDocument();

    const float zoom = float(dpi / 72.0);
    const Matrix toDevice = qx::pdfcore::pageToDevice(pdf, 0, zoom);
    const qx::pdfcore::IntRect area = qx::pdfcore::renderArea(pdf, 0, {toDevice, {}, 0});
    QImage image(area.width(), area.height(), QImage::Format_ARGB32_Premultiplied);
    BenchDocView view(pdf);
    BenchPageView pageView(page, &view, toDevice);
    CPDE_AnnotHandlerMgr* mgr = module->GetHandlerMgr();

    std::vector<double> dispatcher;
    for (int r = 0; r < runs; ++r) {
        image.fill(Qt::white);
        QPainter dc(&image);
        const auto start = Clock::now();
        int drawn = 0;
        for (int i = 0; i < page->CountAnnots(); ++i) {
            CReader_Annot* annot = page->GetAnnot(i);
            qx::pdfcore::IntRect box;
            mgr->GetViewBBox(box, &pageView, annot);
            drawn += mgr->DrawAnnot(&pageView, &dc, annot, &dc, toDevice, nullptr, 0);
        }
        dispatcher.push_back(msSince(start));
        if (count == 1000 && drawn != 1000)
            std::fprintf(stderr, "drew %d annotations\n", drawn);
    }

    std::vector<double> core;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        qx::pdfcore::renderPage(pdf, 0, {toDevice, {}, qx::pdfcore::RenderAnnotations});
        core.push_back(msSince(start));
    }
    std::vector<double> blank;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        qx::pdfcore::renderPage(pdf, 0, {toDevice, {}, 0});
        blank.push_back(msSince(start));
    }

    std::vector<double> mutool;
    for (int r = 0; r < std::min(runs, 5); ++r) {
        QProcess process;
        const auto start = Clock::now();
        process.start(QStringLiteral("mutool"),
            {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                QString::number(dpi), QStringLiteral("-o"), QStringLiteral("/dev/null"), path,
                QStringLiteral("1")});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            break;
        mutool.push_back(msSince(start));
    }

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
    if (!keep.isEmpty())
        image.save(keep + QStringLiteral(".png"));
    app.RemoveDocument(doc);
    return 0;
}
