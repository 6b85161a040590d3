// Saving: a full save (with and without object streams) and an incremental one after an edit,
// each reopened; what was written must open again with the same number of pages.
#include "fuzz_common.h"
#include "pdfcore/context.h"
#include "pdfcore/metadata.h"
#include "pdfcore/save.h"

using namespace qx::pdfcore;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

namespace {

void reopen(const QByteArray& saved, int pages)
{
    OpenResult again = Document::openMemory(saved);
    // What we wrote must be readable by us.
    if (!again.ok())
        __builtin_trap();
    if (again.document.pageCount() != pages)
        __builtin_trap();
    again.document.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OpenResult r = Document::openMemory(qx::fuzz::bytesOf(data, size));
    if (!r.ok())
        return 0;
    int pages = -1;
    try {
        pages = r.document.pageCount();
    } catch (const PdfError&) {}
    if (pages < 0 || pages > 10000) {
        r.document.close();
        return 0;
    }
    for (bool objectStreams : {false, true}) {
        SaveOptions options;
        options.objectStreams = objectStreams;
        try {
            reopen(saveToMemory(r.document, options), pages);
        } catch (const PdfError&) {}
    }
    try {
        setInfoText(r.document, "Title", QStringLiteral("fuzz"));
        SaveOptions options;
        options.incremental = true;
        reopen(saveToMemory(r.document, options), pages);
    } catch (const PdfError&) {}
    r.document.close();
    return 0;
}
