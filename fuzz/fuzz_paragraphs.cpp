// The content editor's paragraph streams: the input (split at its first NUL byte) becomes a
// page's "xmlParaInfo" and "xmlParaLinks" streams, which are read back without harm.
#include "contentedit/ce_para_streams.h"
#include "fuzz_common.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qx::fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\0');
    const QByteArray info = cut < 0 ? bytes : bytes.left(cut);
    const QByteArray links = cut < 0 ? bytes : bytes.mid(cut + 1);
    try {
        Document doc = Document::createBlank();
        qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 612, 792});
        const Object page = qx::pdfcore::pageDictionary(doc, 0);
        qx::contentedit::GetOrCreateXmlStream(doc, page, "xmlParaInfo", true).writeStream(info);
        qx::contentedit::GetOrCreateXmlStream(doc, page, "xmlParaLinks", true).writeStream(links);
        std::vector<qx::pdfcore::Rect> rects;
        qx::contentedit::ReadParaInfoRects(page, rects);
        CPDE_CE_ParaLinks groups;
        qx::contentedit::ReadParaLinks(page, groups);
        doc.close();
    } catch (const qx::pdfcore::PdfError&) {}
    return 0;
}
