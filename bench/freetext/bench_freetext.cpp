// Rebuilds the appearance of a text box holding 2000 words in 40 paragraphs (layout through an
// appearance-only edit host, content stream, fonts) and compares the median with the median of
// the layout alone (the host loading and laying out the same rich text). The target is a rebuild
// at most twice the layout. Exits 1 when it is missed.
//
//   qx_bench_freetext [rounds]

#include "../bench_help.h"
#include "annot/annot_module.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_module.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "viewer/platform_handler.h"
#include "widgets/font_map_factory.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. It needs at least one value; with
// an even count it takes the upper of the two middle ones, so of 4 values the third.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray richText(int paragraphs, int words)
{
    // The words go unescaped into XHTML and then into a PDF string in parentheses, so a new one
    // must not contain a parenthesis, a backslash, an ampersand or an angle bracket.
    static const char* const vocabulary[] = {"the", "layout", "of", "variable", "text", "breaks",
        "lines", "at", "spaces", "and", "punctuation", "while", "hyphenated", "words", "stay",
        "together", "in", "every", "paragraph", "plate"};
    // The seed is fixed, so each run lays out the same text and results can be compared.
    unsigned seed = 12345;
    QByteArray body = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
    for (int p = 0; p < paragraphs; ++p) {
        body += "<p>";
        for (int w = 0; w < words; ++w) {
            // A linear congruential step; unsigned overflow wraps by definition. The word is
            // chosen from the upper 16 bits, because the low bits of such a generator repeat after
            // short periods.
            seed = seed * 1103515245u + 12345u;
            // The space goes before each word but the first, so the full stop follows the last
            // word directly.
            if (w)
                body += ' ';
            body += vocabulary[(seed >> 16) % std::size(vocabulary)];
        }
        body += ".</p>";
    }
    return body + "</body>";
}

QByteArray buildFile()
{
    // 40 paragraphs of 50 words make the 2000 words.
    const QByteArray rc = richText(40, 50);
    QByteArray annot = "4 0 obj << /Type /Annot /Subtype /FreeText /Rect [50 50 450 750] "
                       "/BS << /W 1 >> /DA (/Helv 10 Tf 1 0 0 rg) /RC (" +
        rc + ") >> endobj\n";
    // There is no cross-reference table, so the reader has to find the objects by itself. In
    // return the text can change its length without any offsets to keep right.
    return "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >> "
           "endobj\n" +
        annot + "trailer << /Root 1 0 R >>\n%%EOF\n";
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Rebuilds the appearance of a text box holding 2000 words in 40 paragraphs (layout through an
appearance-only edit host, content stream, fonts) and compares the median with the median of
the layout alone (the host loading and laying out the same rich text). The target is a rebuild
at most twice the layout. Exits 1 when it is missed.

  qx_bench_freetext [rounds]
)usage";

// Exits 2 when the text box cannot be set up, which keeps such a failure apart from a missed
// target.
int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    // At least one round is run, since the median needs a value: "0" or a word that is not a
    // number gives 1. The default is odd, so it has a true middle value.
    const int rounds = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 11;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("freetext.pdf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(buildFile()) <= 0)
            return 2;
    }
    ::setenv("QX_SETTINGS_DIR", dir.path().toLocal8Bit().constData(), 0);
    qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());
    CPE_AppImpl app;
    app.SetModuleFactory(qx::host::kRowSysHandle, &CreateSysHandleModule);
    app.SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
    app.SetModuleFactory(qx::host::kRowFreeText, &CreateFreeTextAnnotModule);
    app.LoadModules();
    CPE_DocSource source;
    source.CreateFacade();
    QString openPath = path;
    if (source.LoadDocument(&openPath, 0) != 1)
        return 2;
    source.GetFacade()->AttachSource(source.GetProvider());
    app.AddOpenDocument(source.GetFacade());
    IPDE_PEPage* page = source.GetFacade()->GetPage(0);
    page->ParsePage();
    // Null when the page has no annotation or its first one is not a free text object; there is
    // then nothing to measure.
    auto* annot =
        page->CountAnnots() > 0 ? dynamic_cast<CPDE_FreeTextAnnot*>(page->GetAnnot(0)) : nullptr;
    if (!annot)
        return 2;

    std::vector<double> layout;
    std::vector<double> rebuild;
    int words = 0;
    // Both measurements are taken in each round, so that a slow drift of the machine affects them
    // alike.
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        {
            // The host lives in a block of its own, so the time of its destruction belongs to the
            // layout too.
            CPDE_FreeTextAnnotEdit host(annot, false);
            words = host.GetWidget()->GetTotalWords();
        }
        layout.push_back(msSince(start));
        // Restarted here so that storing the layout sample is not counted in the rebuild.
        start = Clock::now();
        annot->RegenerateAppearance(0, nullptr);
        rebuild.push_back(msSince(start));
    }
    const double l = median(layout);
    const double b = median(rebuild);
    std::printf("characters laid out: %d\n", words);
    std::printf("layout (host over the rich text): %.2f ms\n", l);
    std::printf("appearance rebuild:               %.2f ms\n", b);
    // The check for zero only protects the printed ratio. The exit code multiplies instead of
    // dividing: with a layout of 5 ms, a rebuild of 10 ms still passes.
    std::printf("ratio: %.2f (target at most 2)\n", l > 0 ? b / l : 0.0);
    app.RemoveDocument(source.GetFacade());
    app.Teardown();
    return b <= 2 * l ? 0 : 1;
}
