// The text page of every page (the first few) and its search: plain, whole word, regular
// expression, forward and backward, with patterns taken from the page's own text.
#include "fuzz_common.h"
#include "pdfcore/context.h"
#include "pdfcore/textpage.h"
#include "viewer/text_page.h"

#include <QRegularExpression>

using namespace qx::pdfcore;

// Feeds each page of a fuzzed document to both text layers, TextPage and then CPDE_TextPageImpl.
// Both search for text cut from that page, so matching code runs instead of failing at the first
// character. searchAll drives one search session of the second layer from FindFirst to EndFind.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

namespace {

void searchAll(IReader_TextPage& page, int regex, const QString& pattern, int options)
{
    if (!page.FindFirst(regex, pattern, options, 0))
        return;
    // The cap of 64 bounds the time spent on a page where a short pattern matches very often.
    for (int i = 0; i < 64 && page.FindNext(); ++i) {
        CFX_RectArray rects;
        page.GetMatchRects(rects);
        (void)page.GetContextText(
            page.GetMatchStart(), page.GetMatchStart() + page.GetMatchLength());
    }
    for (int i = 0; i < 64 && page.FindPrev(); ++i) {}
    page.EndFind();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::fuzz::forEachPage(data, size, [](const Document& doc, int i) {
        const TextPage core = TextPage::load(doc, i);
        const QString text = core.text();
        const QString word =
            core.words().empty() ? QStringLiteral("a") : core.text(core.words().front());
        for (bool backward : {false, true}) {
            SearchOptions o;
            o.backward = backward;
            o.wholeWord = true;
            (void)core.find(word, o);
            o.wholeWord = false;
            o.matchCase = true;
            (void)core.find(text.left(3), o, backward ? -1 : 0);
        }
        (void)core.findAll(word, {});

        CPDE_TextPageImpl page(doc, i);
        if (!page.Reparse() && page.CountChars() == 0)
            return;
        (void)page.GetText(0, page.CountChars());
        searchAll(page, 0, word, 0);
        searchAll(page, 0, word, 2);          // whole word
        searchAll(page, 0, text.left(2), 1);  // match case
        // Escaping keeps punctuation in the page's word from acting as regular-expression syntax;
        // the appended part then lets a match run one word character further.
        searchAll(page, 1, QRegularExpression::escape(word.left(4)) + QStringLiteral("\\w?"), 0);
        searchAll(page, 1, QStringLiteral("[A-Za-z]+ [a-z]"), 0);
    });
    return 0;
}
