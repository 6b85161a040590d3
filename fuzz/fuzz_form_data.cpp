// Form-data import in the running program: the first byte of each input chooses the reader
// (FDF file, FDF bytes, XFDF, XML, text, or the import-data action naming a file of one of those
// four kinds), the rest is the file, read into a freshly opened form document whose fields then
// take their appearances and are drawn. Errors of the PDF core must stop at the import.
#include "program_session.h"

#include "document/action_handler.h"
#include "forms/inter_form.h"
#include "host/app.h"
#include "pdfcore/object.h"

namespace {

qx::fuzz::ProgramSession* g_session = nullptr;

enum Reader { kFdfFile, kFdfBytes, kXfdf, kXml, kText, kAction, kReaders };

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_session = qx::fuzz::StartedSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int reader = data[0] % kReaders;
    const QByteArray bytes = qx::fuzz::bytesOf(data + 1, size - 1);
    static const char* const kExtensions[] = {"fdf", "xfdf", "xml", "txt"};
    const char* extension = reader == kFdfFile ? "fdf"
        : reader == kXfdf                      ? "xfdf"
        : reader == kXml                       ? "xml"
        : reader == kAction                    ? kExtensions[(data[0] / kReaders) % 4]
                                               : "txt";
    const QString name = QStringLiteral("data.") + QLatin1String(extension);
    const QString path = g_session->Write(name, bytes);
    if (path.isEmpty())
        return 0;
    IPDE_PEDocument* doc = g_session->Open();
    if (!doc)
        __builtin_trap();
    auto* form = dynamic_cast<CBF_InterForm*>(doc->GetReaderInterForm());
    if (!form)
        __builtin_trap();
    switch (reader) {
    case kFdfFile:
        form->ImportFDFFile(path, 1);
        break;
    case kFdfBytes:
        form->ImportFDFBuffer(bytes);
        break;
    case kXfdf:
        form->ImportXFDFFile(path);
        break;
    case kXml:
        form->ImportXMLFile(path);
        break;
    case kText:
        form->ImportTextFile(path);
        break;
    default: {
        // The action as a document names its file: beside the document, as the user agrees.
        const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
        qx::pdfcore::Object action = qx::pdfcore::Object::newDictionary(pdf);
        action.set("S", qx::pdfcore::Object::name("ImportData"));
        action.set("F", qx::pdfcore::Object::textString(name));
        if (CPDE_ActionHandler* actions = doc->GetApp()->GetActionHandler())
            actions->DoLinkAction(action, doc, doc->GetCurrentDocView());
        break;
    }
    }
    g_session->Close();
    return 0;
}
