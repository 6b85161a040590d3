// Opening from memory: every input opens or is classified (damaged, needs a password, ...), and
// what opened answers its page count.
#include "document/content_provider.h"
#include "fuzz_common.h"
#include "pdfcore/context.h"

using qx::pdfcore::Document;
using qx::pdfcore::Status;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qx::fuzz::bytesOf(data, size);
    qx::pdfcore::OpenResult r = Document::openMemory(bytes);
    const qx::document::ParseError kind = qx::document::ParseErrorOf(r.status);
    if (r.status == Status::Ok && kind != qx::document::kParseOk)
        __builtin_trap();
    if (r.status == Status::NeedsPassword) {
        // A wrong password is refused and leaves the document locked.
        qx::pdfcore::OpenResult again = Document::openMemory(bytes, QStringLiteral("wrong"));
        if (again.status == Status::Ok && !again.document.isEncrypted())
            __builtin_trap();
        if (again.document.isOpen())
            again.document.close();
    }
    if (r.ok()) {
        (void)qx::fuzz::pagesToVisit(r.document);
        r.document.close();
    }
    return 0;
}
