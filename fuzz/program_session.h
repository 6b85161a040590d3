// Shared by the targets that read their input into a document of the running program: the
// program started offscreen once, a small form document opened afresh for each input and closed
// with its changes dropped, so that one input's result never carries into the next.
#pragma once

#include "fuzz_common.h"
#include "program_fixture.h"

#include "host/pe_document.h"
#include "platform/prompts.h"
#include "shell/application.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>

#include <cstdio>

namespace qx::fuzz {

// An error that reached the application's last-resort catch escaped the entry points: a
// finding, told with its message.
inline void TrapOnEscapedError()
{
    if (CPE_Application::CaughtErrors() == 0)
        return;
    std::fprintf(stderr, "error reached the event loop: %s\n",
        qPrintable(CPE_Application::LastCaughtError()));
    __builtin_trap();
}

// Two pages; on the first a text field, a check box, a list box, a rich-text field and a note
// with its pop-up; the second is empty. Form fields named "name", "agree", "colour", "rich".
inline QByteArray SessionPdf()
{
    const QByteArray w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) ";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] "
        "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> "
        "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 10 0 R 11 0 R] >>",
        "<< " + w + "/FT /Tx /T (name) /V (Ann) /Rect [20 340 220 370] >>",
        "<< " + w +
            "/FT /Btn /T (agree) /V /Off /AS /Off /Rect [20 300 40 320] "
            "/MK << /CA (4) >> >>",
        "<< " + w +
            "/FT /Ch /Ff 0 /T (colour) /Opt [(red) (green) [(b) (blue)]] /V (red) "
            "/Rect [20 220 220 290] >>",
        "<< " + w +
            "/FT /Tx /Ff 33554432 /T (rich) /V (plain) "
            "/RV (<body><p>plain <b>bold</b></p></body>) /Rect [20 180 220 210] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [240 340 260 360] /NM (note-1) /T (Ann) "
        "/Contents (A note) /Popup 11 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [240 200 300 340] /Parent 10 0 R >>",
    };
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

class ProgramSession {
public:
    // Starts the program; false when it did not start.
    bool Start()
    {
        quietLogging();
        // Closing a changed document drops the changes; every other box takes its default.
        m_program.Prompter().setMessageBoxResponder([](const qx::platform::PromptRecord& r) {
            return (r.flags & qx::platform::MB_TYPEMASK) == qx::platform::MB_YESNOCANCEL
                ? qx::platform::IDNO
                : 0;
        });
        return m_program.Start() && Write(QStringLiteral("session.pdf"), SessionPdf()).size();
    }

    // Writes a file into the program's folder; its path, empty when it could not be written.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_program.Folder() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // The session document, opened afresh; null when it did not open.
    IPDE_PEDocument* Open()
    {
        if (!m_program.Open(m_program.Folder() + QStringLiteral("/session.pdf")))
            return nullptr;
        CPE_View* view = m_program.ActiveView();
        return view ? view->GetDocFacade() : nullptr;
    }

    // Lets the program draw what changed, then closes every document without saving.
    void Close()
    {
        qx::test::ProgramFixture::WaitFor(
            [this] {
                CPE_Preview* window = m_program.PageWindow();
                return !window || !window->IsRendering();
            },
            5000);
        qx::test::ProgramFixture::ProcessEvents();
        if (CMainFrame* frame = m_program.MainFrame())
            frame->CloseAllFrames();
        qx::test::ProgramFixture::ProcessEvents();
        // Back in the main loop between inputs: what was closed is deleted, so that inputs do
        // not pile up closed documents.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::test::ProgramFixture::ProcessEvents();
        m_program.Prompter().clear();
        TrapOnEscapedError();
    }

    qx::test::ProgramFixture& Program() { return m_program; }

private:
    qx::test::ProgramFixture m_program;
};

// The program session of a target, started once; an input never runs without it.
inline ProgramSession* StartedSession()
{
    auto* session = new ProgramSession;
    if (!session->Start())
        __builtin_trap();
    return session;
}

}  // namespace qx::fuzz
