// The annotation clipboard in the running program: each input is put on the system clipboard
// as the program's private format, and Edit > Paste (when the program offers it) reads it back
// into annotations of a freshly opened document, which are then drawn. Errors of the PDF core
// must stop at the paste.
#include "program_session.h"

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
    g_session = new qx::fuzz::ProgramSession;
    if (!g_session->Start())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IPDE_PEDocument* doc = g_session->Open();
    if (!doc)
        __builtin_trap();
    qx::test::ProgramFixture& program = g_session->Program();
    program.Host()->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(CPDE_Clipboard::kFormat), qx::fuzz::bytesOf(data, size));
    QGuiApplication::clipboard()->setMimeData(mime);
    CMainFrame* frame = program.MainFrame();
    // Twice: the second paste lands beside the first.
    for (int i = 0; i < 2 && frame->IsCommandEnabled(qx::view::kCmdPaste); ++i) {
        frame->OnCommand(qx::view::kCmdPaste);
        qx::test::ProgramFixture::ProcessEvents();
    }
    QGuiApplication::clipboard()->clear();
    g_session->Close();
    return 0;
}
