// The annotation clipboard in the running program: each input is put on the system clipboard
// as the program's private format, and the annotations' paste (as Edit > Paste runs it, when it
// is offered) reads it back into annotations of a freshly opened document, twice, which are
// then drawn. Errors of the PDF core must stop at the paste.
#include "program_session.h"

#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"
#include "annot/note/clipboard_module.h"
#include "host/app_impl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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
    IPDE_PEDocument* doc = g_session->Open();
    if (!doc)
        __builtin_trap();
    qx::test::ProgramFixture& program = g_session->Program();
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(program.Host()));
    CPDE_AnnotHandlerMgr* annots = module ? module->GetHandlerMgr() : nullptr;
    IPDE_PEPage* page = doc->GetPage(0);
    if (!annots || !page)
        __builtin_trap();
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(CPDE_Clipboard::kFormat), qx::fuzz::bytesOf(data, size));
    QGuiApplication::clipboard()->setMimeData(mime);
    // Twice: the second paste lands beside the first.
    for (int i = 0; i < 2 && annots->CanPasteOnPage(doc, page); ++i) {
        annots->PasteCommand(doc, page);
        qx::test::ProgramFixture::ProcessEvents();
    }
    QGuiApplication::clipboard()->clear();
    g_session->Close();
    return 0;
}
