// The find box of the running program reaching a hit on the last of many short pages, against
// its own page-text search of every page in the same process: Ctrl+F, the word typed and Return
// as real key events, timed until the hit is selected. The target: at most 1.5 times the
// page-text search.
//
//   qx_bench_find_box [--pages N] [--runs N]

#include "../bench_help.h"
#include "program_fixture.h"

#include "host/pe_document.h"
#include "host/text_select_tool.h"
#include "pdfcore/document.h"
#include "shell/main_frame.h"
#include "view/view.h"
#include "viewer/text_page.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qx::test::ProgramFixture;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Short pages; only the last holds the word.
QByteArray shortPages(int pages)
{
    // Each page gets one line of text with its own number: for three pages, "Page 1 holds
    // nothing", "Page 2 holds nothing", "Page 3 holds the quarry". A search from the front
    // therefore has to pass every page before its only hit.
    QList<QByteArray> contents;
    for (int i = 0; i < pages; ++i)
        contents.append("BT /F1 14 Tf 40 300 Td (Page " + QByteArray::number(i + 1) +
            (i + 1 == pages ? " holds the quarry" : " holds nothing") + ") Tj ET\n");
    return ProgramFixture::PdfBytesOf(contents);
}

// The page-text search of the whole document: each page's text made and searched.
double pageTextSearch(const qx::pdfcore::Document& doc, int pages, int* matches)
{
    const Clock::time_point start = Clock::now();
    *matches = 0;
    for (int i = 0; i < pages; ++i) {
        // The text page is made inside the timed span, so building the text counts as well as
        // searching it. It belongs to this loop, which releases it whether or not the word was
        // found.
        IReader_TextPage* text = CreateTextPage(doc, i);
        // A page counts once however often it holds the word, so the total is the number of pages
        // with a hit; main expects exactly 1.
        if (text && text->FindFirst(0, QStringLiteral("quarry"), 0, 0) &&
            text->GetMatchStart() >= 0)
            ++*matches;
        if (text)
            text->Release();
    }
    return msSince(start);
}

// Gives an empty string when there is no view, document or selection tool, so the caller can poll
// it at any moment. Trimming keeps white space around the selection from spoiling the comparison.
QString selected(ProgramFixture& program)
{
    IPDE_PEDocument* doc = program.ActiveView() ? program.ActiveView()->GetDocFacade() : nullptr;
    IReader_TextSelectTool* tool = doc ? doc->GetTextSelectTool() : nullptr;
    return tool ? tool->GetSelectedText().trimmed() : QString();
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(The find box of the running program reaching a hit on the last of many short pages, against
its own page-text search of every page in the same process: Ctrl+F, the word typed and Return
as real key events, timed until the hit is selected. The target: at most 1.5 times the
page-text search.

  qx_bench_find_box [--pages N] [--runs N]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int pages = 2000;
    int runs = 5;
    // Stopping one short of argc guarantees a value after each switch; a switch in last place is
    // ignored. The lower bounds also catch text that atoi turns into 0: "--runs x" gives 1 run,
    // which keeps the medians below from indexing an empty vector.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages"))
            pages = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/pages.pdf");
    {
        // The inner scope closes the file, and so writes out its buffer, before the program opens
        // it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(shortPages(pages)) <= 0)
            return 1;
    }
    if (!program.Start() || !program.MainFrame()) {
        std::fprintf(stderr, "cannot start the program\n");
        return 1;
    }
    CMainFrame* frame = program.MainFrame();
    frame->setGeometry(QRect(0, 0, 1280, 900));
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowExposed(frame) || !program.Open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // The page-text search runs on the document the program itself has open, not on a second copy.
    qx::pdfcore::Document* core = doc ? doc->GetPDFDocument() : nullptr;
    if (!core)
        return 1;
    std::vector<double> box, text;
    int failures = 0;
    // Run -1 warms up: its times are dropped but its failures count. Five runs thus mean six
    // passes.
    for (int run = -1; run < runs; ++run) {
        int matches = 0;
        const double t = pageTextSearch(*core, pages, &matches);
        if (matches != 1)
            ++failures;
        // From the first page with nothing selected, as a person who just opened the file.
        if (IReader_TextSelectTool* tool = doc->GetTextSelectTool())
            tool->ClearSelection();
        // Going back to the start matters from the second pass on: with the last page and its
        // selection still in place, the wait below would be met at once.
        program.Key(Qt::Key_Home, Qt::ControlModifier);
        ProgramFixture::ProcessEvents();
        program.WaitForRendering();
        QWindow* handle = frame->windowHandle();
        QTest::keyClick(handle, Qt::Key_F, Qt::ControlModifier);
        ProgramFixture::ProcessEvents();
        // The keys go to whichever widget has the focus, so the events of Ctrl+F must be processed
        // first.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("quarry"));
        ProgramFixture::ProcessEvents();
        // The clock starts after the typing; opening the box and entering the word are not timed.
        const Clock::time_point start = Clock::now();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Both the page and the selected text must match, within 60 seconds.
        const bool found = ProgramFixture::WaitFor(
            [&] {
                return program.PageIndex() == pages - 1 &&
                    selected(program) == QLatin1String("quarry");
            },
            60000);
        const double b = msSince(start);
        // The search may still be running once the hit is selected. Waiting here, after the time
        // is taken, keeps it from overlapping the next pass.
        ProgramFixture::WaitFor([&] { return !doc->IsSearchRunning(); });
        if (!found)
            ++failures;
        if (run < 0)
            continue;
        box.push_back(b);
        text.push_back(t);
    }
    std::sort(box.begin(), box.end());
    std::sort(text.begin(), text.end());
    // Each median is taken on its own, so the two may come from different runs. An even count
    // takes the upper middle: index 2 of 4.
    const double boxMs = box[box.size() / 2], textMs = text[text.size() / 2];
    std::printf("%d pages: find box %.1f ms to the hit on the last page; page-text search of"
                " every page %.1f ms; ratio %.2f (target at most 1.5)\n",
        pages, boxMs, textMs, textMs > 0 ? boxMs / textMs : 0.0);
    program.Stop();
    if (failures)
        std::fprintf(stderr, "%d runs did not find the hit\n", failures);
    // 2 means a search missed its hit, 1 that the set-up failed. A ratio above the target is only
    // printed and leaves the exit code alone.
    return failures ? 2 : 0;
}
