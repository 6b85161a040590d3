// Highlights a selection over every page of a 200-page document through the highlight tool's
// CreateFromSelection in the running program (one comment per page, one undo group), and
// compares with the PDF core's text extraction of the same pages.
//
//   qx_bench_markup [--pages N] [--runs N]

#include "../bench_help.h"
#include "program_fixture.h"

#include "annot/markup/comment_module.h"
#include "annot/markup/comment_tools.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/textpage.h"
#include "view/view.h"
#include "viewer/text_select.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Works on a copy and gives 0 for an empty list. With the default 5 runs it returns the third
// smallest time.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Highlights a selection over every page of a 200-page document through the highlight tool's
CreateFromSelection in the running program (one comment per page, one undo group), and
compares with the PDF core's text extraction of the same pages.

  qx_bench_markup [--pages N] [--runs N]
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int pages = 200;
    int runs = 5;
    // The loop stops before the last argument, so an option found here has a value after it. Fewer
    // than two pages or one run are raised to those limits.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages"))
            pages = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    qx::test::ProgramFixture program;
    const QString path = program.MakePdf(pages);
    if (!program.Start() || !program.Open(path)) {
        std::fprintf(stderr, "cannot start the program on %s\n", qPrintable(path));
        return 1;
    }
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // A missing document gives a null engine, so the single check below covers both.
    IReader_TextSelectTool* engine = doc ? doc->GetTextSelectTool() : nullptr;
    CPDE_CommentAnnotModule* module = GetCommentAnnotModule(program.Host());
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    if (!engine || !module || !undo) {
        std::fprintf(stderr, "no text selection, comment module or undo service\n");
        return 1;
    }
    CPDE_CommentAnnotToolHandler* tool = module->GetTool("Highlight");

    std::vector<double> ours, core;
    int made = 0;
    for (int run = 0; run < runs; ++run) {
        // The selection is set up anew in each run and before the clock starts, so finding the
        // carets is not part of the time.
        CPDE_TextCaret anchor, focus;
        engine->GetCaretAtPoint(0, 41, 306, anchor);
        engine->GetCaretAtPoint(pages - 1, 150, 306, focus);
        engine->SelectBetweenCarets(0, anchor, pages - 1, focus);
        const Clock::time_point start = Clock::now();
        const BOOL ok = tool->CreateFromSelection(doc);
        ours.push_back(msSince(start));
        // Set to 0 on failure. As each run overwrites it, the last run decides the exit code.
        made = ok ? tool->LastPageCount() : 0;
        // Puts the document back for the next run, outside the measured time. A single undo is
        // enough as long as the tool puts the highlights of the whole selection into one undo
        // group.
        engine->ClearSelection();
        undo->Undo(doc);

        const Clock::time_point extract = Clock::now();
        qx::pdfcore::Document* pdf = doc->GetPDFDocument();
        size_t chars = 0;
        // Each page's text is loaded afresh in each run, so the time includes the loading and not
        // just the reading of characters.
        for (int p = 0; p < pages; ++p) {
            qx::pdfcore::TextPage text = qx::pdfcore::TextPage::load(*pdf, p);
            chars += text.chars().size();
        }
        core.push_back(msSince(extract));
        // A reference time over pages without text would mean nothing, so this warns; it does not
        // change the exit code.
        if (!chars)
            std::fprintf(stderr, "the core found no text\n");
    }
    std::printf("pages %d, highlighted pages %d, runs %d\n", pages, made, runs);
    std::printf("CreateFromSelection     median %8.1f ms\n", median(ours));
    std::printf("core text extraction    median %8.1f ms\n", median(core));
    // The lower bound of 0.001 ms keeps the division defined when the extraction is too short to
    // measure.
    std::printf(
        "ratio                          %8.2f\n", median(ours) / std::max(0.001, median(core)));
    program.Stop();
    // Success depends on the number of highlighted pages alone. The times are for reading and have
    // no limit here; 1 is kept for a program that could not be set up.
    return made == pages ? 0 : 2;
}
