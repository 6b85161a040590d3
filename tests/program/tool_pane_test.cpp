// The main tool pane's file buttons in the running program.
#include "program_fixture.h"

#include "host/pe_document.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

using qx::test::ProgramFixture;

void clickButton(ProgramFixture& program, const QByteArray& name)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* button = pane->FindButton(name);
    ASSERT_NE(button, nullptr) << name.constData();
    ASSERT_FALSE(button->image.isNull()) << name.constData() << " has no icon";
    ASSERT_TRUE(button->QueryEnabled()) << name.constData() << " is disabled";
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
}

TEST(ProgramToolPane, SaveAsWritesTheChangedDocumentAndPrintRunsAJob)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(doc->RotatePage(1, 1));
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(doc->IsModified());

    const QString copy = program.Folder() + QStringLiteral("/copy.pdf");
    program.Prompter().answerSaveFile(copy, 1);
    clickButton(program, "SaveAs");
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // Print is the view's: a job of the installed printing module.
    struct Job : IReader_PrintMgr {
        explicit Job(int* prints)
            : prints(prints)
        {}
        int Print() override { return ++*prints; }
        int* prints;
    };
    int prints = 0;
    qx::view::PrintServices services;
    services.createProvider = [](CPE_View*) { return new IReader_PrintProvider; };
    services.createPrinterMgr = [&prints](IReader_PrintProvider*, void*, const QString&) {
        return new Job(&prints);
    };
    qx::view::SetPrintServices(std::move(services));
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    clickButton(program, "Print");
    qx::view::SetPrintServices({});
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes);
}

TEST(ProgramToolPane, SaveWritesTheDocumentInPlace)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(doc->RotatePage(0, 1));
    ProgramFixture::ProcessEvents();
    clickButton(program, "Save");
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return !doc->IsModified(); }));
    const QString path = program.Folder() + QStringLiteral("/pages-2.pdf");
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

}  // namespace
