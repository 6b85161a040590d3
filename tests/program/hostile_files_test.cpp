// Damaged files opened in the running program: the PDF core's errors stop at the document and
// view layers (the page draws as empty, the document's error message is shown once); the program
// goes on.
#include "program_fixture.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "host/app_impl.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qx::platform::PromptKind;
using qx::test::ProgramFixture;

// Two pages whose tree loops: the first kid of the root is a node whose only kid is the root.
QByteArray pageTreeLoop(const std::string& catalogExtra)
{
    qx::pdfcore::test::MiniPdf pdf;
    pdf.setObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>");
    pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>");
    return pdf.bytes();
}

TEST(ProgramHostileFiles, APageTreeLoopOpensWithOneMessage)
{
    // Without a layout the first page's width is asked; with one and the pages panel, the panel
    // loads the page.
    for (const char* extra : {"", "/PageLayout /OneColumn /PageMode /UseThumbs"}) {
        SCOPED_TRACE(extra);
        ProgramFixture program;
        ASSERT_TRUE(program.Start());
        const QString path = program.Folder() + QStringLiteral("/loop.pdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pageTreeLoop(extra));
        f.close();
        program.Host()->OpenDocumentFile(path, 0, 0, QString(), 0);
        ASSERT_TRUE(ProgramFixture::WaitFor(
            [&] { return program.Prompter().count(PromptKind::MessageBox) > 0; }));
        program.WaitForRendering();
        for (int i = 0; i < 5; ++i)
            ProgramFixture::ProcessEvents();
        EXPECT_TRUE(program.IsRunning());
        EXPECT_EQ(program.MainFrame()->CountTabs(), 1);
        const auto boxes = program.Prompter().records(PromptKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text,
            QStringLiteral("There was an error when opening this file. The file is corrupted and "
                           "could not be repaired.  "));
    }
}

TEST(ProgramHostileFiles, ANoteWithRichTextNested100000DeepOpens)
{
    // The note's pop-up is open, so its rich text is read on open.
    std::string rc = "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>";
    for (int i = 0; i < 100000; ++i)
        rc += "<span>";
    rc += "deep";
    for (int i = 0; i < 100000; ++i)
        rc += "</span>";
    rc += "</p></body>";
    qx::pdfcore::test::MiniPdf pdf;
    pdf.setObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R] >>");
    pdf.add("<< /Type /Annot /Subtype /Text /Rect [20 350 40 370] /Contents (deep) /RC (" + rc +
        ") /Popup 5 0 R /P 3 0 R >>");
    pdf.add("<< /Type /Annot /Subtype /Popup /Rect [50 250 250 370] /Open true /Parent 4 0 R "
            "/P 3 0 R >>");
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.Folder() + QStringLiteral("/deep.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.bytes());
    f.close();
    ASSERT_TRUE(program.Open(path));
    for (int i = 0; i < 5; ++i)
        ProgramFixture::ProcessEvents();
    EXPECT_TRUE(program.IsRunning());
    EXPECT_EQ(program.PageCount(), 1);
}

// Pages read only in part (the q-flood page stops at the memory bound; a content stream names
// a form it lacks): each is told once with the reason, however often it is drawn again; a page
// read whole tells nothing; the program goes on.
TEST(ProgramHostileFiles, APageReadInPartIsToldOncePerPage)
{
    QFile flood(QStringLiteral(QX_SOURCE_DIR "/fuzz/regressions/render-q-flood-10-million.pdf"));
    ASSERT_TRUE(flood.open(QIODevice::ReadOnly));
    const struct {
        const char* what;
        QByteArray bytes;
        int page;  // the page read in part (1-based)
        QString reason;
    } cases[] = {
        {"a q-flood page", flood.readAll(), 1, QStringLiteral("768 MB")},
        {"a content stream naming a missing form",
            ProgramFixture::PdfBytesOf({"BT /F1 18 Tf 40 300 Td (Before) Tj ET\n/Missing Do\n"
                                        "BT /F1 18 Tf 40 200 Td (After) Tj ET\n",
                "BT /F1 18 Tf 40 300 Td (Whole) Tj ET\n"}),
            1, QStringLiteral("Missing")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture program;
        ASSERT_TRUE(program.Start());
        const QString path = program.Folder() + QStringLiteral("/part.pdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ASSERT_TRUE(program.Open(path));
        // Drawn again at other zooms: the page is read once more or drawn from what was read.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(program.WaitForRendering());
            for (int k = 0; k < 5; ++k)
                ProgramFixture::ProcessEvents();
            program.Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        }
        ASSERT_TRUE(program.WaitForRendering());
        for (int k = 0; k < 5; ++k)
            ProgramFixture::ProcessEvents();
        const auto boxes = program.Prompter().records(PromptKind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(
            QStringLiteral("Page %1 could be read only in part; it shows what could be read.\n\n")
                .arg(c.page)))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(c.reason)) << boxes[0].text.toStdString();
        // Still answering: the keys move through the document.
        program.Key(Qt::Key_End);
        EXPECT_TRUE(ProgramFixture::WaitFor(
            [&] { return program.PageIndex() == program.PageCount() - 1; }));
        EXPECT_EQ(program.MainFrame()->CountTabs(), 1);
    }
}

}  // namespace
