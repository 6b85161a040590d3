// The whole program offscreen: each input is opened from File > Open as what its first bytes
// say it is (a PDF, an FDF or an XFDF file), with its document, view and panels, and its first
// page drawn; the program must survive it and close it. Errors of the PDF core must stop at the
// document and view layers (one that reaches the event loop is a finding).
#include "fuzz_common.h"
#include "program_fixture.h"
#include "program_session.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"

#include <QFile>

namespace {

qx::test::ProgramFixture* g_program = nullptr;

QString extensionFor(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(256).trimmed();
    if (head.startsWith("%FDF"))
        return QStringLiteral("fdf");
    if (head.startsWith("<?xml") || head.startsWith("<xfdf"))
        return QStringLiteral("xfdf");
    return QStringLiteral("pdf");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_program = new qx::test::ProgramFixture;
    if (!g_program->Start())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = qx::fuzz::bytesOf(data, size);
    const QString path = g_program->Folder() + QStringLiteral("/input.") + extensionFor(bytes);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    CMainFrame* frame = g_program->MainFrame();
    if (!frame)
        __builtin_trap();
    frame->OpenPath(path, nullptr, 1, 1, 0, 1);
    // Drawn, or refused (no view).
    qx::test::ProgramFixture::WaitFor(
        [] {
            CPE_Preview* window = g_program->PageWindow();
            return !g_program->ActiveView() ||
                (window && window->IsPositioned() && !window->IsRendering());
        },
        5000);
    qx::test::ProgramFixture::ProcessEvents();
    frame->CloseAllFrames();
    qx::test::ProgramFixture::ProcessEvents();
    g_program->Prompter().clear();
    QFile::remove(path);
    qx::fuzz::TrapOnEscapedError();
    return 0;
}
