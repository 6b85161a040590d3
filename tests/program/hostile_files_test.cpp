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

}  // namespace
