// XMP metadata as Document Properties reads it: any packet answers the values of the
// properties shown, without harm.
#include "fuzz_common.h"
#include "shell/doc_properties.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray xmp = qx::fuzz::bytesOf(data, size);
    for (const char* name : {"title", "creator", "description", "Subject", "Keywords", "Producer",
             "CreatorTool", "CreateDate", "ModifyDate", "PDFVersion"})
        (void)CPDF_DlgProperties::XmpValue(xmp, QString::fromLatin1(name));
    for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer",
             "CreationDate", "ModDate"})
        (void)CPDF_DlgProperties::GetDocInfoText(xmp, qx::pdfcore::Object(), key);
    return 0;
}
