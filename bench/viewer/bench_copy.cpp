// Select All and Copy of a whole PDF through the text selection engine, as Ctrl+A then Ctrl+C
// does in the window: prints the time of each and the characters copied.
//
//   qx_bench_copy FILE [--password PASSWORD]
//
// Fair reference: time pdftotext FILE - > /dev/null (the copy may take at most twice that).

#include "../bench_help.h"
#include <QCoreApplication>
#include <QMimeData>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "pdfcore/document.h"
#include "viewer/text_page.h"
#include "viewer/text_select.h"

#include "../pdfcore/bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

// The document as the engine reads it; no page is shown.
class BenchDocument : public ITextSelectDocument {
public:
    explicit BenchDocument(const Document& doc, int pages)
        : m_doc(doc)
        , m_pages(pages)
    {}
    int CountPages() override { return m_pages; }
    IReader_TextPage* GetTextPage(int page) override
    {
        auto& text = m_text[page];
        if (!text)
            text.reset(CreateTextPage(m_doc, page));
        return text.get();
    }
    ITextSelectPageView* GetPageView(int) override { return nullptr; }
    void ClearSelection() override {}
    bool IsTextSelectionCurrent() override { return true; }
    void SetTextSelection() override {}
    void SetClipboard(std::unique_ptr<QMimeData> data) override { clipboard = std::move(data); }

    std::unique_ptr<QMimeData> clipboard;

private:
    const Document& m_doc;
    int m_pages;
    std::map<int, std::unique_ptr<IReader_TextPage>> m_text;
};

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Select All and Copy of a whole PDF through the text selection engine, as Ctrl+A then Ctrl+C
does in the window: prints the time of each and the characters copied.

  qx_bench_copy FILE [--password PASSWORD]

Fair reference: time pdftotext FILE - > /dev/null (the copy may take at most twice that).
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QString path, password;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--password") && i + 1 < argc)
            password = QString::fromLocal8Bit(argv[++i]);
        else if (path.isEmpty())
            path = QString::fromLocal8Bit(argv[i]);
        else
            path.clear();
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: qx_bench_copy FILE [--password PASSWORD]\n");
        return 1;
    }
    const OpenResult opened = openOrReport(path, password);
    if (!opened)
        return 2;
    const int pages = countPages(opened.document);
    if (pages < 0)
        return 2;
    BenchDocument doc(opened.document, pages);
    CPDE_TextSelectTool tool(&doc);
    const double cpu = cpuMs();
    const auto start = Clock::now();
    tool.SelectAll();
    const double selectMs = msSince(start);
    const auto copyStart = Clock::now();
    tool.CopySelection(0);
    const double copyMs = msSince(copyStart);
    const qsizetype chars = doc.clipboard ? doc.clipboard->text().size() : 0;
    std::printf("select all %.1f ms; copy %.1f ms (%lld characters, %d pages); total %.1f ms,"
                " cpu %.1f ms\n",
        selectMs, copyMs, static_cast<long long>(chars), pages, msSince(start), cpuMs() - cpu);
    return 0;
}
