// The outline tree, named destinations, page labels and the metadata of a document.
#include "fuzz_common.h"
#include "pdfcore/context.h"
#include "pdfcore/metadata.h"
#include "pdfcore/navigation.h"

using namespace qx::pdfcore;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

namespace {

// Resolves each valid destination and returns the number of items seen. The root list has depth 0;
// items at depth 64 are still counted but their children are not entered, which bounds the
// recursion at 65 levels.
int walk(const Document& doc, const std::vector<OutlineItem>& items, int depth)
{
    int n = 0;
    for (const OutlineItem& item : items) {
        ++n;
        if (item.destination.isValid())
            (void)destinationObject(doc, item.destination);
        if (depth < 64)
            n += walk(doc, item.children, depth + 1);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OpenResult r = Document::openMemory(qx::fuzz::bytesOf(data, size));
    if (!r.ok())
        return 0;
    const Document& doc = r.document;
    // Each step gets its own try block, so a PdfError in a broken outline still lets the names,
    // labels and metadata run. Other exceptions are not caught here.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const PdfError&) {}
    };
    guarded([&] { walk(doc, outlines(doc), 0); });
    // Names taken from the full listing are looked up again one by one, so both ways of reading
    // them run on the same data.
    guarded([&] {
        for (const auto& [name, dest] : namedDestinations(doc))
            (void)namedDestination(doc, name);
    });
    guarded([&] {
        (void)pageLabelRanges(doc);
        for (int i = 0, n = qx::fuzz::pagesToVisit(doc); i < n; ++i)
            (void)pageLabel(doc, i);
    });
    guarded([&] {
        // An error at one key skips the rest of this step, dates and XMP included.
        for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"})
            (void)infoText(doc, key);
        (void)infoDate(doc, "CreationDate");
        (void)infoDate(doc, "ModDate");
        (void)xmpMetadata(doc);
    });
    r.document.close();
    return 0;
}
