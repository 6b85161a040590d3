// Form data in the running program: a "Send" button posts XFDF to a server on the loopback
// interface, whose FDF answer fills a field before the success message; import-data buttons
// read an FDF file beside the document (after the user agrees) or report a file they cannot
// read; pages of another form inserted through the document facade bring their fields, which
// other renderers draw.
#include "form_session.h"
#include "page_ink.h"
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "forms/inter_form.h"
#include "host/preferences.h"
#include "pdfcore/form.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// The reply names one field, status, and carries no byte offsets, so the import test can swap
// "received" for "imported" and use the same text as its data file.
const QByteArray kAnswer = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (status) /V (received) "
                           ">>] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";

// One HTTP exchange on 127.0.0.1: records the request, answers FDF.
class LoopbackServer {
public:
    // Port 0 lets the system pick a free port, which getsockname then reads back. When a step
    // fails, the port stays 0 and no thread starts, which is why the tests first assert that
    // port() is above 0.
    LoopbackServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, when the socket already listens: a client that connects before serve()
        // reaches accept waits in the backlog and is not refused.
        m_thread = std::thread([this] { serve(); });
    }
    // The thread still uses the listening socket, so it is joined before the socket is closed. If
    // no request came, this waits until the poll in serve() gives up.
    ~LoopbackServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }
    // The request once the exchange is over.
    QByteArray request()
    {
        // Joining ends all writes to m_request before it is read here. A second call finds nothing
        // to join and returns the same bytes.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    void serve()
    {
        // The guard ends a test whose request never comes instead of hanging it.
        pollfd waiting {m_listener, POLLIN, 0};
        // The result is 0 after 60 seconds without a connection and negative on an error. Either
        // way m_request stays empty and the checks on its content fail.
        if (::poll(&waiting, 1, 60000) <= 0)
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // The total size is unknown, -1, until the blank line after the headers has arrived; from
        // then on the loop runs until that many bytes are stored. A request may come in several
        // pieces.
        qsizetype expected = -1;
        while (expected < 0 || m_request.size() < expected) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            // The peer closed or the read failed. What has arrived is kept and the answer is still
            // sent.
            if (got <= 0)
                break;
            m_request.append(buffer, got);
            const qsizetype end = m_request.indexOf("\r\n\r\n");
            if (end >= 0 && expected < 0) {
                // Header names may be written in any case, so the search runs on a lower-case
                // copy; m_request keeps the original bytes.
                const QByteArray headers = m_request.left(end).toLower();
                const qsizetype at = headers.indexOf("content-length:");
                // The searched text is 15 characters long, and the number runs from there to the
                // end of its line. If it is the last header, no '\r' follows, the count turns
                // negative and mid takes the rest. Without the header the body counts as empty.
                const qsizetype length = at < 0
                    ? 0
                    : headers.mid(at + 15, headers.indexOf('\r', at) - at - 15)
                          .trimmed()
                          .toLongLong();
                // The 4 is the blank line's "\r\n\r\n". With headers ending at 200 and a length of
                // 350, the loop reads until 554 bytes are there.
                expected = end + 4 + length;
            }
        }
        // The length is taken from kAnswer itself, so the text can change without touching the
        // headers.
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.fdf\r\n"
                                 "Content-Length: " +
            QByteArray::number(kAnswer.size()) + "\r\nConnection: close\r\n\r\n" + kAnswer;
        ::send(client, reply.constData(), size_t(reply.size()), 0);
        ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    QByteArray m_request;
};

// Shared by the widgets of both PDFs below. It names object 3 as the page, so the page must stay
// third in each list given to makePdf.
const std::string kWidget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";

// 4 text "status"; 5 "Send" submits XFDF to `address`; 6 imports data.FDF; 7 imports data.csv.
QByteArray submitPdf(const QString& address, int flags = 32)
{
    // Common part of the three push buttons. The dictionaries refer to each other by their place
    // in the list, so a new object goes at the end or the references must be renumbered.
    const std::string button = kWidget + "/FT /Btn /Ff 65536 /MK << /BG [0.8 0.8 0.8] /CA (Go) >> ";
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] /DA (/Helv "
        "0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        "<< " + kWidget +
            "/FT /Tx /T (status) /V () /Rect [20 340 220 370] /DA (/Helv 14 Tf 0 g) >>",
        "<< " + button + "/T (Send) /Rect [20 290 120 320] /A << /S /SubmitForm /F (" +
            address.toStdString() + ") /Flags " + std::to_string(flags) + " >> >>",
        "<< " + button +
            "/T (Import) /Rect [20 240 120 270] /A << /S /ImportData /F (data.FDF) >> >>",
        "<< " + button + "/T (Bad) /Rect [20 190 120 220] /A << /S /ImportData /F (data.csv) >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

// The preferences are shared by the whole process, so a session puts back what it found. The
// destructor restores the values saved by start(), so start() has to be called on every session.
struct SubmitSession : qx::test::FormProgram {
    int restriction = 0;
    int webAccess = 0;
    bool start(const QString& address, int flags = 32)
    {
        restriction = thePreferences().documentActionRestriction;
        webAccess = thePreferences().webAccessMode;
        // Set before open() starts the program, so the outcome does not depend on the value found
        // in the preferences.
        thePreferences().webAccessMode = 0;
        return open(submitPdf(address, flags), QStringLiteral("order.pdf"));
    }
    ~SubmitSession()
    {
        thePreferences().documentActionRestriction = restriction;
        thePreferences().webAccessMode = webAccess;
    }
    // Takes page coordinates as in the /Rect entries, on the first page. The tests aim at button
    // centres: Send spans 20 to 120 and 290 to 320, so its centre is (70, 305).
    void click(float x, float y)
    {
        program.Click(program.ClientPoint(0, x, y));
        ProgramFixture::ProcessEvents();
    }
    QString status()
    {
        auto* form = dynamic_cast<CBF_InterForm*>(doc->GetReaderInterForm());
        CPDF_FormField* field =
            form ? form->GetInterForm()->fieldByFullName(QStringLiteral("status")) : nullptr;
        return field ? field->value() : QStringLiteral("<none>");
    }
    // Texts of the recorded message boxes in order. The tests clear the prompter before a click,
    // so that the list holds only what that click brought up.
    QStringList messages()
    {
        QStringList out;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            out << r.text;
        return out;
    }
};

TEST(ProgramFormData, SendButtonPostsXfdfAndTheServersAnswerFillsTheForm)
{
    // Declared before the session and so destroyed after it. Leaving the test early, before the
    // click, still waits for the server's 60-second guard.
    LoopbackServer server;
    ASSERT_GT(server.port(), 0);
    SubmitSession s;
    ASSERT_TRUE(s.start(QStringLiteral("http://127.0.0.1:%1/submit#FDF").arg(server.port())));
    s.program.Prompter().clear();
    s.click(70, 305);
    // Returns once the server has sent its answer. No events are processed after this, so the
    // program must have taken in the answer by the time click() returned.
    const QByteArray request = server.request();
    // The address ends in "#FDF", but the fragment must not show up in the request line.
    EXPECT_TRUE(request.startsWith("POST /submit HTTP/1.1\r\n")) << request.left(40).constData();
    EXPECT_TRUE(request.toLower().contains("content-type: application/vnd.adobe.xfdf\r\n"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf"));
    // The document as seen from the data file's folder.
    EXPECT_TRUE(body.contains("order.pdf\"/>\n<fields>\n"));
    // The field was still empty when the data was sent; "received" comes only with the answer.
    EXPECT_TRUE(body.contains("<field name=\"status\">\n<value/>\n</field>"));
    EXPECT_EQ(s.status(), "received");
    EXPECT_EQ(s.messages(), QStringList {QStringLiteral("Your form submission was successful ! ")});
}

TEST(ProgramFormData, PdfFlagWinsAndSendsASavedCopyThatDoesNotRemain)
{
    LoopbackServer server;
    ASSERT_GT(server.port(), 0);
    SubmitSession s;
    // Both format bits are set, 0x20 for XFDF and 0x100 for PDF. The content type below shows
    // which one counts.
    ASSERT_TRUE(
        s.start(QStringLiteral("http://127.0.0.1:%1/pdf").arg(server.port()), 0x20 | 0x100));
    auto* form = dynamic_cast<CBF_InterForm*>(s.doc->GetReaderInterForm());
    ASSERT_NE(form, nullptr);
    // Asked for before the click, to know where a leftover copy would lie. The copy carries the
    // document's own file name.
    const QString temporary = form->MakeTempDataPath(QStringLiteral(".pdf"));
    EXPECT_EQ(QFileInfo(temporary).fileName(), "order.pdf");
    s.click(70, 305);
    const QByteArray request = server.request();
    EXPECT_TRUE(request.toLower().contains("content-type: application/pdf\r\n"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(body.startsWith("%PDF-"));
    EXPECT_EQ(s.status(), "received");
    EXPECT_FALSE(QFileInfo::exists(temporary));
    // The copy is no save: the document stays bound to its own file.
    EXPECT_EQ(s.doc->GetFilePath(1, 1), s.path);
    // What the server received is a sound PDF with the form.
    const QString received = s.program.Folder() + QStringLiteral("/received.pdf");
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(body);
    out.close();
    // qpdf must be installed: execute gives a negative value when the program cannot be started,
    // and that fails the check as a damaged file does.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), received}), 0);
}

TEST(ProgramFormData, ImportButtonsReadBesideTheDocumentOrReportTheFile)
{
    SubmitSession s;
    // Send is not clicked in this test, so the address is never contacted.
    ASSERT_TRUE(s.start(QStringLiteral("http://127.0.0.1:9/none")));
    // Same folder as order.pdf, and the exact name in the Import button's action. The file is
    // closed before the click so that its whole content is on disk.
    QFile data(s.program.Folder() + QStringLiteral("/data.FDF"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray(kAnswer).replace("received", "imported"));
    data.close();

    // The user is asked first, naming the file; No reads nothing.
    s.program.Prompter().clear();
    // The answer has to be in place before the click, because the question comes up while the
    // click is handled.
    s.program.Prompter().answerMessageBox(qx::platform::IDNO);
    s.click(70, 255);
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_TRUE(s.messages()[0].contains(QStringLiteral("data.FDF")));
    EXPECT_EQ(s.status(), "");

    s.program.Prompter().clear();
    s.program.Prompter().answerMessageBox(qx::platform::IDYES);
    s.click(70, 255);
    EXPECT_EQ(s.status(), "imported");
    // An import changes the document like an edit by the user.
    EXPECT_TRUE(s.doc->IsModified());

    s.program.Prompter().clear();
    // data.csv was never written. The list below holds a single message, so the report comes
    // without the question asked for data.FDF.
    s.click(70, 205);
    EXPECT_EQ(s.messages(),
        QStringList {QStringLiteral("Form data file not found or could not be opened. Check if the "
                                    "file was moved, renamed, or deleted. ")});
    // The mask keeps the icon bits of the flags and drops the buttons.
    EXPECT_EQ(s.program.Prompter().last().flags & 0xF0, qx::platform::MB_ICONEXCLAMATION);
}

TEST(ProgramFormData, InsertedPagesOfAnotherFormBringTheirFields)
{
    SubmitSession s;
    ASSERT_TRUE(s.start(QStringLiteral("http://127.0.0.1:9/none")));
    // A page whose fields "extra" and "more" draw one black box each from a shared stream.
    qx::pdfcore::OpenResult other = Document::openMemory(makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> /Annots [4 0 R 5 0 "
        "R] "
        ">>",
        "<< " + kWidget +
            "/FT /Tx /T (more) /V (copied) /Rect [20 300 120 340] /AP << /N 6 0 R >> >>",
        "<< " + kWidget + "/FT /Tx /T (extra) /V (x) /Rect [150 300 250 340] /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 40] /Length 19 >>stream\n0 g 0 0 100 40 "
        "re "
        "f\nendstream",
    }));
    // Both widgets are 100 by 40, the size of the stream's /BBox, so the black box fills each
    // rectangle unscaled.
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(s.doc->InsertPagesFromDocument(0, &other.document, {0}, 0, 0, QString()));
    auto* form = dynamic_cast<CBF_InterForm*>(s.doc->GetReaderInterForm());
    ASSERT_NE(form, nullptr);
    CPDF_InterForm* core = form->GetInterForm();
    ASSERT_NE(core->fieldByFullName(QStringLiteral("extra")), nullptr);
    ASSERT_NE(core->fieldByFullName(QStringLiteral("more")), nullptr);
    // The document's own field must not gain a second control through the insertion.
    EXPECT_EQ(core->fieldByFullName(QStringLiteral("status"))->countControls(), 1);
    // The program's page knows the copied widgets as form widgets.
    IPDE_PEPage* first = s.doc->GetPage(0);
    ASSERT_NE(first, nullptr);
    // The result is not used; as in FormProgram::widget(), the call comes before the annotation
    // lookup.
    first->GetPDFPage();
    const Object annots = qx::pdfcore::pageDictionary(*s.doc->GetPDFDocument(), 0).get("Annots");
    // Two annotations show that page 0 is now the inserted page, since the original one has four.
    ASSERT_EQ(annots.size(), 2);
    EXPECT_NE(dynamic_cast<CBF_Widget*>(first->FindAnnotByDict(annots.at(0))), nullptr);

    const QString copy = s.saveCopy(QStringLiteral("inserted.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    // From here on only the saved file counts, and the document pointers of the session are no
    // longer used.
    s.program.Stop();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    const std::vector<QImage> renderings = qx::test::OtherRenderings(copy, s.program.Folder());
    ASSERT_EQ(renderings.size(), 2u);
    for (const QImage& image : renderings) {
        ASSERT_FALSE(image.isNull());
        // Each region lies 5 units inside its widget: "more" spans 20 to 120 and 300 to 340, so 25
        // to 115 and 305 to 335 are measured. The edges, where renderers differ, stay out.
        EXPECT_GT(qx::test::InkIn(image, 25, 305, 115, 335), 2000);
        EXPECT_GT(qx::test::InkIn(image, 155, 305, 245, 335), 2000);
    }
}

}  // namespace
