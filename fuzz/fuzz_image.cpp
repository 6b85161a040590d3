// Image files opened as pages or inserted: any bytes become an image XObject of a document or
// are refused with a PdfError, and a page showing the image draws.
#include "fuzz_common.h"
#include "pdfcore/image_file.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"

using qx::pdfcore::Document;
using qx::pdfcore::Object;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Document doc = Document::createBlank();
    try {
        const qx::pdfcore::ImageFile image =
            qx::pdfcore::addImageFile(doc, qx::fuzz::bytesOf(data, size));
        if (image.width <= 0 || image.height <= 0)
            __builtin_trap();
        qx::pdfcore::insertBlankPage(doc, 0, {0, 0, 100, 100});
        Object page = qx::pdfcore::pageDictionary(doc, 0);
        Object xobjects = Object::newDictionary(doc);
        xobjects.set("Im0", image.xobject);
        Object resources = Object::newDictionary(doc);
        resources.set("XObject", xobjects);
        page.set("Resources", resources);
        page.set("Contents", Object::newStream(doc, "q 100 0 0 100 0 0 cm /Im0 Do Q"));
        qx::pdfcore::RenderOptions o;
        o.matrix = qx::pdfcore::pageToDevice(doc, 0, 0.5f, 0);
        (void)qx::pdfcore::renderPage(doc, 0, o);
    } catch (const qx::pdfcore::PdfError&) {}
    doc.close();
    return 0;
}
