// Walks the text search of the find box through every page of a PDF, one step at a time: a
// step sets up one page's text and find session, or finds one further match, as the find box
// does on the user-interface thread between two messages. Prints the matches, the total time
// and the longest step (the longest the window waits).
//
//   qx_bench_search FILE WORD [--password PASSWORD]
//
// Fair reference for the whole process: time mutool draw -F txt -o - FILE | grep -c WORD.
// The program links the page text and the PDF core alone, so that its start-up loads what the
// search needs and no more.

#include "../bench_help.h"
#include <cstdio>
#include <cstring>

#include "pdfcore/document.h"
#include "viewer/text_page.h"

#include "../pdfcore/bench_clock.h"

using namespace qx::pdfcore;
using namespace qx::bench;

namespace {

int timeSearch(const Document& doc, const QString& word)
{
    const int pages = countPages(doc);
    if (pages < 0)
        return 2;
    int matches = 0, steps = 0;
    double longest = 0;
    int longestPage = 0;
    const auto start = Clock::now();
    const double cpu = cpuMs();
    auto timed = [&](int page, const auto& step) {
        const auto stepStart = Clock::now();
        const bool found = step();
        const double ms = msSince(stepStart);
        ++steps;
        if (ms > longest) {
            longest = ms;
            longestPage = page;
        }
        return found;
    };
    for (int i = 0; i < pages; ++i) {
        IReader_TextPage* text = nullptr;
        bool found = timed(i, [&] {
            text = CreateTextPage(doc, i);
            return text && text->FindFirst(0, word, 0, 0) && text->GetMatchStart() >= 0;
        });
        while (found) {
            ++matches;
            found = timed(i, [&] { return text->FindNext() != 0; });
        }
        if (text)
            text->Release();
    }
    std::printf("search     %d matches in %d steps, %.1f ms; longest step %.2f ms (page %d);"
                " cpu %.1f ms\n",
        matches, steps, msSince(start), longest, longestPage + 1, cpuMs() - cpu);
    return 0;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Walks the text search of the find box through every page of a PDF, one step at a time: a
step sets up one page's text and find session, or finds one further match, as the find box
does on the user-interface thread between two messages. Prints the matches, the total time
and the longest step (the longest the window waits).

  qx_bench_search FILE WORD [--password PASSWORD]

Fair reference for the whole process: time mutool draw -F txt -o - FILE | grep -c WORD.
The program links the page text and the PDF core alone, so that its start-up loads what the
search needs and no more.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    QString path;
    QString word;
    QString password;
    bool extra = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--password") && i + 1 < argc)
            password = QString::fromLocal8Bit(argv[++i]);
        else if (path.isEmpty())
            path = QString::fromLocal8Bit(argv[i]);
        else if (word.isEmpty())
            word = QString::fromLocal8Bit(argv[i]);
        else
            extra = true;
    }
    if (path.isEmpty() || word.isEmpty() || extra) {
        std::fprintf(stderr, "usage: qx_bench_search FILE WORD [--password PASSWORD]\n");
        return 1;
    }
    const OpenResult opened = openOrReport(path, password);
    if (!opened)
        return 2;
    return timeSearch(opened.document, word);
}
