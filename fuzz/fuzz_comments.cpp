// XFDF and FDF comment import in the running program: each input is imported as a comment file
// (FDF when its first bytes say "%FDF", XFDF otherwise) into a freshly opened form document,
// whose pages are then drawn; the program must survive it. Errors of the PDF core must stop at
// the import (an escaping one ends the process).
#include "program_session.h"

#include "host/reader_interform.h"

namespace {
qx::fuzz::ProgramSession* g_session = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_session = qx::fuzz::StartedSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qx::fuzz::bytesOf(data, size);
    const bool fdf = bytes.left(20).contains("%FDF");
    const QString path = g_session->Write(
        fdf ? QStringLiteral("comments.fdf") : QStringLiteral("comments.xfdf"), bytes);
    if (path.isEmpty())
        return 0;
    IPDE_PEDocument* doc = g_session->Open();
    if (!doc)
        __builtin_trap();
    if (CReader_InterForm* form = doc->GetReaderInterForm())
        form->ImportComments(path);
    g_session->Close();
    return 0;
}
