// Times reading a page into its page-object list and regenerating its content, on a generated
// page of 20000 objects (text, paths with clips, images, marked content, graphics states), or
// on page 1 of a given file.
//
// With --paragraphs [FILE]: times building the paragraphs of a page (text analysis, grouping
// into blocks and records) on a generated page of 3000 text objects in columns of wrapped lines,
// or on page 1 of FILE. Target: under 300 ms.
//
// With --stacked N: the same on a page of N copies of one text object drawn at one spot
// (overprinted text). Target: 300 ms per 3000 objects.
//
// With --edit: times opening a paragraph of 2000 characters (40 lines) in the rich-text engine:
// loading its fonts, boxes and words into the edit. Target: under 100 ms.
//
// With --write-back: times finishing a changed edit of that paragraph on a page of 5000 objects:
// "new words " typed at its start, then the new page objects, the paragraph store, the content
// regenerated and the page's text re-parsed. The run fails unless the page's content then holds
// the edited text as new text objects. Target: under 200 ms.
//
// Fair reference command (the same page read and written again by MuPDF):
//   time mutool clean -s FILE OUT 1
// The program writes the generated page to FILE (default /tmp/qx_bench_content.pdf) and runs
// that command itself when mutool is present.

#include "../bench_help.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_para_store.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "viewer/text_page.h"
#include "widgets/font_map.h"

using namespace qx::pdfcore;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A one-page 612 x 792 PDF: catalog 1, pages 2, page 3 with `resources`, content 4, Helvetica 5,
// then `extra` objects numbered from 6.
QByteArray onePagePdf(
    const std::string& content, const std::string& resources, const std::vector<std::string>& extra)
{
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    auto obj = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
        " >> /Contents 4 0 R >>");
    obj("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const std::string& body : extra)
        obj(body);
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

// A one-page PDF whose content draws `count` objects.
QByteArray makePage(int count)
{
    std::string content;
    content.reserve(size_t(count) * 48);
    for (int i = 0; i < count; ++i) {
        const int x = (i * 7) % 580;
        const int y = (i * 13) % 780;
        switch (i % 5) {
        case 0:
            content += "BT /F1 8 Tf " + std::to_string(x) + " " + std::to_string(y) +
                " Td [(Te) 120 (xt)] TJ ET\n";
            break;
        case 1:
            content += "q " + std::to_string(x) + " " + std::to_string(y) + " 20 10 re W n 0.5 g " +
                std::to_string(x) + " " + std::to_string(y) + " 30 20 re f Q\n";
            break;
        case 2:
            content +=
                "q 10 0 0 10 " + std::to_string(x) + " " + std::to_string(y) + " cm /Im1 Do Q\n";
            break;
        case 3:
            content += "/P <</MCID " + std::to_string(i) + ">> BDC 1 0 0 RG " + std::to_string(x) +
                " " + std::to_string(y) + " m " + std::to_string(x + 15) + " " +
                std::to_string(y + 9) + " l S EMC\n";
            break;
        default:
            content += "q /G1 gs 0 0 1 rg " + std::to_string(x) + " " + std::to_string(y) +
                " m 5 0 10 10 15 0 c f Q\n";
            break;
        }
    }
    return onePagePdf(content,
        "/Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> /ExtGState << /G1 7 0 R >>",
        {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
         "/BitsPerComponent 8 /Length 4 >>\nstream\n\x10\x80\xf0\x40\nendstream",
            "<< /Type /ExtGState /ca 0.5 >>"});
}

// A page of `count` text objects (one a word): six columns of paragraphs of five lines of five
// words, lines 5.5 points apart, paragraphs 8 points apart.
QByteArray makeTextPage(int count)
{
    std::string content;
    content.reserve(size_t(count) * 48);
    const int perColumn = (count + 5) / 6;
    for (int i = 0; i < count; ++i) {
        const int column = i / perColumn;
        const int inColumn = i % perColumn;
        const int line = inColumn / 5;
        const double x = 12 + column * 100 + (inColumn % 5) * 18;
        const double y = 770 - line * 5.5 - (line / 5) * 8.0;
        content += "BT /F1 4 Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) +
            " Tm (Word) Tj ET\n";
    }
    return onePagePdf(content, "/Font << /F1 5 0 R >>", {});
}

// A page of `count` copies of one text object at one spot.
QByteArray makeStackedPage(int count)
{
    std::string content;
    content.reserve(size_t(count) * 40);
    for (int i = 0; i < count; ++i)
        content += "BT /F1 10 Tf 100 100 Td (Ab1 ) Tj ET\n";
    return onePagePdf(content, "/Font << /F1 5 0 R >>", {});
}

class BenchPage : public IPDE_PEPage {
public:
    int GetPageIndex() override { return 0; }
    CPE_CorePage* GetPDFPage() override { return core.get(); }
    std::unique_ptr<CPE_CorePage> core;
};

class BenchDocument : public IPDE_PEDocument {
public:
    explicit BenchDocument(Document doc)
        : m_doc(std::move(doc))
    {}
    ~BenchDocument() override
    {
        if (m_text)
            m_text->Release();
    }
    Document* GetPDFDocument() override { return &m_doc; }
    IPDE_PEPage* GetPage(int index) override { return index == 0 ? &m_page : nullptr; }
    // The page's text as the reader keeps it, read again when the content changes.
    IReader_TextPage* GetTextPage(int index) override
    {
        if (index != 0)
            return nullptr;
        if (!m_text)
            m_text = CreateTextPage(m_doc, 0);
        return m_text;
    }

private:
    Document m_doc;
    BenchPage m_page;
    IReader_TextPage* m_text = nullptr;
};

// The text objects of the list; those whose font the page's resources do not give are not
// counted.
int countText(const PageObjectList& list)
{
    int n = 0;
    for (int i = 0; i < list.count(); ++i) {
        const auto* text = dynamic_cast<const TextObject*>(list.at(i));
        n += text && text->text.font ? 1 : 0;
    }
    return n;
}

// 40 lines of 50 characters in Helvetica 10, wrapped as one paragraph.
QByteArray makeParagraphPage()
{
    std::string content;
    const std::string text = "Lorem ipsum dolor sit amet consectetur adipiscing";
    for (int i = 0; i < 40; ++i)
        content +=
            "BT /F1 10 Tf 40 " + std::to_string(740 - 12 * i) + " Td (" + text + "x) Tj ET\n";
    return onePagePdf(content, "/Font << /F1 5 0 R >>", {});
}

int benchEdit()
{
    OpenResult r = Document::openMemory(makeParagraphPage());
    if (!r.ok()) {
        std::fprintf(stderr, "cannot open: %s\n", r.message.toLocal8Bit().constData());
        return 1;
    }
    BenchDocument doc(r.document);
    auto* page = static_cast<BenchPage*>(doc.GetPage(0));
    page->core = std::make_unique<CPE_CorePage>(
        *doc.GetPDFDocument(), 0, pageDictionary(*doc.GetPDFDocument(), 0));
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        CPDE_CE_ParaStructStore store;
        PageObjectList* objects = nullptr;
        if (store.GetPageParagraphs(&doc, page))
            objects = store.PageObjects(&doc, page);
        if (!objects)
            return 1;
        CPDE_CE_ParaEditSetup setup;
        setup.page = page->core.get();
        setup.document = &doc;
        setup.flag = 1;
        setup.pageBox = {0, 0, 612, 792};
        for (int i = 0; i < objects->count(); ++i) {
            auto* text = dynamic_cast<TextObject*>(objects->at(i));
            if (!text)
                continue;
            setup.paragraph.objects.push_back(text);
            setup.paragraph.positions.push_back(i);
            setup.paragraph.indices.push_back(i);
            setup.paragraph.rect = setup.paragraph.rect.united(text->bounds());
        }
        CPWL_FontMap fontMap(nullptr, doc.GetPDFDocument());
        fontMap.Initialize(0);
        const auto start = Clock::now();
        CPDE_CE_ParaRichEdit rich(nullptr, &fontMap);
        const bool ok = rich.BeginEdit({setup}, nullptr, {40, 745}, false);
        const double ms = msSince(start);
        if (!ok || !rich.GetCombination()) {
            std::fprintf(stderr, "the paragraph did not open\n");
            return 1;
        }
        std::printf("run %d: %.1f ms, %d characters\n", run + 1, ms,
            rich.GetCombination()->GetEdit(0)->GetTotalWords());
        rich.FinishEdit(true);
        best = std::min(best, ms);
    }
    std::printf("opening the paragraph: best %.1f ms (target 100 ms)\n", best);
    return 0;
}

int benchParagraphs(int argc, char** argv)
{
    QByteArray bytes;
    double target = 300;
    if (std::string(argv[1]) == "--stacked") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 3000;
        if (count <= 0) {
            std::fprintf(stderr, "--stacked needs a count of objects\n");
            return 1;
        }
        bytes = makeStackedPage(count);
        target = 300.0 * count / 3000;
    } else if (argc > 2) {
        QFile f(QString::fromLocal8Bit(argv[2]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        bytes = f.readAll();
    } else {
        bytes = makeTextPage(3000);
    }
    OpenResult r = Document::openMemory(bytes);
    if (!r.ok()) {
        std::fprintf(stderr, "cannot open: %s\n", r.message.toLocal8Bit().constData());
        return 1;
    }
    BenchDocument doc(r.document);
    BenchPage page;
    double best = 1e9;
    size_t paragraphs = 0;
    for (int run = 0; run < 5; ++run) {
        CPDE_CE_ParaStructStore store;
        const auto start = Clock::now();
        const CPDE_CE_ParaList* list = store.GetPageParagraphs(&doc, &page);
        const double ms = msSince(start);
        paragraphs = list ? list->size() : 0;
        std::printf("run %d: %.1f ms\n", run + 1, ms);
        best = std::min(best, ms);
    }
    std::printf("%zu paragraphs: best %.1f ms (target %.0f ms)\n", paragraphs, best, target);
    return 0;
}
// The paragraph of makeParagraphPage and 4960 small filled squares.
QByteArray makeWriteBackPage()
{
    std::string content;
    const std::string text = "Lorem ipsum dolor sit amet consectetur adipiscing";
    for (int i = 0; i < 40; ++i)
        content +=
            "BT /F1 10 Tf 40 " + std::to_string(740 - 12 * i) + " Td (" + text + "x) Tj ET\n";
    for (int i = 0; i < 4960; ++i)
        content += std::to_string(400 + (i % 40) * 5) + " " + std::to_string(50 + (i / 40) * 5) +
            " 4 4 re f\n";
    return onePagePdf(content, "/Font << /F1 5 0 R >>", {});
}

int benchWriteBack()
{
    const QString typed = QStringLiteral("new words ");
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        OpenResult r = Document::openMemory(makeWriteBackPage());
        if (!r.ok()) {
            std::fprintf(stderr, "cannot open: %s\n", r.message.toLocal8Bit().constData());
            return 1;
        }
        BenchDocument doc(r.document);
        auto* page = static_cast<BenchPage*>(doc.GetPage(0));
        page->core = std::make_unique<CPE_CorePage>(
            *doc.GetPDFDocument(), 0, pageDictionary(*doc.GetPDFDocument(), 0));
        IReader_TextPage* textPage = doc.GetTextPage(0);
        CPDE_CE_ParaStructStore store;
        PageObjectList* objects = nullptr;
        if (store.GetPageParagraphs(&doc, page))
            objects = store.PageObjects(&doc, page);
        if (!objects || !textPage)
            return 1;
        CPDE_CE_ParaEditSetup setup;
        setup.page = page->core.get();
        setup.document = &doc;
        setup.textPage = textPage;
        setup.flag = 1;
        setup.pageBox = {0, 0, 612, 792};
        for (int i = 0; i < objects->count(); ++i) {
            auto* text = dynamic_cast<TextObject*>(objects->at(i));
            if (!text)
                continue;
            setup.paragraph.objects.push_back(text);
            setup.paragraph.positions.push_back(i);
            setup.paragraph.indices.push_back(i);
            setup.paragraph.rect = setup.paragraph.rect.united(text->bounds());
        }
        const int total = objects->count();
        const int textBefore = countText(*objects);
        CPWL_FontMap fontMap(nullptr, doc.GetPDFDocument());
        fontMap.Initialize(0);
        CPDE_CE_ParaRichEdit rich(nullptr, &fontMap);
        rich.SetParagraphStore(&store);
        if (!rich.BeginEdit({setup}, nullptr, {40, 745}, false) || !rich.GetCombination()) {
            std::fprintf(stderr, "the paragraph did not open\n");
            return 1;
        }
        IFX_EditCombiation* chain = rich.GetCombination();
        chain->SetFocusEdit(0, 0);
        CFVT_WordPlace place;
        rich.InsertTextAtPlace(place, typed, 0, 0, nullptr);
        const int characters = chain->GetEdit(0)->GetTotalWords();
        if (!rich.IsModified() || !chain->GetEdit(0)->GetText().startsWith(typed)) {
            std::fprintf(stderr, "the typed text did not reach the edit\n");
            return 1;
        }

        const auto start = Clock::now();
        rich.FinishEdit(false);
        const double ms = msSince(start);

        // The edit is the page's now: new text objects in the list and in the content written,
        // and the re-parsed page text starts with the typed words.
        const PageObjectList* after = store.PageObjects(&doc, page);
        const PageObjectList reread = readPageObjects(*doc.GetPDFDocument(), 0);
        const int textAfter = after ? countText(*after) : 0;
        const QString pageText = textPage->GetText(0, int(typed.size()) + 5);
        if (!after || textAfter == 0 || countText(reread) != textAfter ||
            reread.count() != after->count() || after->count() - textAfter != total - textBefore ||
            !pageText.startsWith(typed.trimmed())) {
            std::fprintf(stderr,
                "not written back: %d text objects in the list, %d in the content, text \"%s\"\n",
                textAfter, countText(reread), pageText.toLocal8Bit().constData());
            return 1;
        }
        std::printf("run %d: %.1f ms, %d characters, %d objects (%d text) before, %d (%d text) "
                    "after\n",
            run + 1, ms, characters, total, textBefore, after->count(), textAfter);
        best = std::min(best, ms);
    }
    std::printf("writing the paragraph back: best %.1f ms (target 200 ms)\n", best);
    return 0;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Times reading a page into its page-object list and regenerating its content, on a generated
page of 20000 objects (text, paths with clips, images, marked content, graphics states), or
on page 1 of a given file.

With --paragraphs [FILE]: times building the paragraphs of a page (text analysis, grouping
into blocks and records) on a generated page of 3000 text objects in columns of wrapped lines,
or on page 1 of FILE. Target: under 300 ms.

With --stacked N: the same on a page of N copies of one text object drawn at one spot
(overprinted text). Target: 300 ms per 3000 objects.

With --edit: times opening a paragraph of 2000 characters (40 lines) in the rich-text engine:
loading its fonts, boxes and words into the edit. Target: under 100 ms.

With --write-back: times finishing a changed edit of that paragraph on a page of 5000 objects:
"new words " typed at its start, then the new page objects, the paragraph store, the content
regenerated and the page's text re-parsed. The run fails unless the page's content then holds
the edited text as new text objects. Target: under 200 ms.

Fair reference command (the same page read and written again by MuPDF):
  time mutool clean -s FILE OUT 1
The program writes the generated page to FILE (default /tmp/qx_bench_content.pdf) and runs
that command itself when mutool is present.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    // The font map reads the installed fonts through Qt.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && (std::string(argv[1]) == "--paragraphs" || std::string(argv[1]) == "--stacked"))
        return benchParagraphs(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--edit")
        return benchEdit();
    if (argc > 1 && std::string(argv[1]) == "--write-back")
        return benchWriteBack();
    QString path = QStringLiteral("/tmp/qx_bench_content.pdf");
    QByteArray bytes;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        bytes = f.readAll();
    } else {
        bytes = makePage(20000);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    OpenResult r = Document::openMemory(bytes);
    if (!r.ok()) {
        std::fprintf(stderr, "cannot open: %s\n", r.message.toLocal8Bit().constData());
        return 1;
    }
    const Document doc = r.document;
    double best = 1e9;
    int objects = 0;
    size_t written = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const PageObjectList list = readPageObjects(doc, 0);
        const double read = msSince(start);
        const QByteArray content = generateContent(list, doc);
        const double total = msSince(start);
        objects = list.count();
        written = size_t(content.size());
        std::printf("run %d: read %.1f ms, read+generate %.1f ms\n", run + 1, read, total);
        best = std::min(best, total);
    }
    std::printf("%d objects, %zu bytes of content: best read+generate %.1f ms (target 150 ms)\n",
        objects, written, best);

    QProcess mutool;
    const auto start = Clock::now();
    mutool.start(QStringLiteral("mutool"),
        {QStringLiteral("clean"), QStringLiteral("-s"), path,
            QStringLiteral("/tmp/qx_bench_content_clean.pdf"), QStringLiteral("1")});
    if (mutool.waitForFinished(60000) && mutool.exitCode() == 0)
        std::printf("mutool clean -s of the page: %.1f ms (process included)\n", msSince(start));
    return 0;
}
