// The main tool pane's file buttons in the running program.
#include "program_fixture.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <vector>

namespace {

using qx::test::clickToolPaneButton;
using qx::test::ProgramFixture;

// Rotating a page gives SaveAs a changed document to write. The Print half replaces the print
// services with a counter, so the click can be checked without a printer.
TEST(ProgramToolPane, SaveAsWritesTheChangedDocumentAndPrintRunsAJob)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(doc->RotatePage(1, 1));
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(doc->IsModified());

    // The answer must be stored before the click, because SaveAs asks for its file name while the
    // click is handled.
    const QString copy = program.Folder() + QStringLiteral("/copy.pdf");
    program.Prompter().answerSaveFile(copy, 1);
    clickToolPaneButton(program, "SaveAs");
    ASSERT_TRUE(QFileInfo::exists(copy));
    // QProcess::execute returns the exit code of qpdf, or a negative value when the tool cannot be
    // started or crashes, so the check also fails on a machine without qpdf.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // Print is the view's: a job of the installed printing module.
    struct Job : IReader_PrintMgr {
        // The job keeps a pointer to the test's counter, so a count can be read without holding
        // the job itself. The first Print returns 1.
        explicit Job(int* prints)
            : prints(prints)
        {}
        int Print() override { return ++*prints; }
        int* prints;
    };
    int prints = 0;
    qx::view::PrintServices services;
    services.createProvider = [](CPE_View*) { return new IReader_PrintProvider; };
    // The lambda captures the local counter by reference. The services must therefore be taken out
    // again before the test returns, which the empty SetPrintServices after the click does.
    services.createPrinterMgr = [&prints](IReader_PrintProvider*, void*, const QString&) {
        return new Job(&prints);
    };
    qx::view::SetPrintServices(std::move(services));
    // The idle pass takes the new state: Print is on once a printing module is there.
    program.MainFrame()->ToolPane()->UpdateStates();
    // The count is taken before the click and compared afterwards, so message boxes from earlier
    // steps do not matter and one raised by printing shows up.
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    clickToolPaneButton(program, "Print");
    qx::view::SetPrintServices({});
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes);
}

TEST(ProgramToolPane, EveryPrintEntryFollowsTheMenusRule)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CMainFrame* frame = program.MainFrame();
    CPE_ToolBtn* button = frame->ToolPane()->FindButton("Print");
    ASSERT_NE(button, nullptr);
    // Asks for the three states anew on each call, in the order pane button, command 57607,
    // command 3292, so one comparison covers a whole change of services.
    const auto entries = [&] {
        return std::vector<bool> {bool(button->QueryEnabled()), frame->IsCommandEnabled(57607),
            frame->IsCommandEnabled(3292)};
    };
    // Without a printing module every entry is grey: the pane's button too.
    qx::view::SetPrintServices({});
    EXPECT_EQ(entries(), (std::vector<bool> {false, false, false}));
    // With one, all of them are on.
    qx::view::PrintServices services;
    services.createProvider = [](CPE_View*) { return new IReader_PrintProvider; };
    // A null manager is enough here: the entries follow the installed services, and no job is
    // started.
    services.createPrinterMgr = [](IReader_PrintProvider*, void*, const QString&) {
        return static_cast<IReader_PrintMgr*>(nullptr);
    };
    qx::view::SetPrintServices(std::move(services));
    EXPECT_EQ(entries(), (std::vector<bool> {true, true, true}));
    qx::view::SetPrintServices({});
}

TEST(ProgramToolPane, TheCommentRowOffersCalloutBesideTheTextToolsAndItsButtonSelectsIt)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* comment = pane->FindButton("Comment");
    ASSERT_NE(comment, nullptr);
    ASSERT_NE(comment->subGroup, nullptr);
    QList<QByteArray> names;
    for (CPE_ToolBtn* b : comment->subGroup->buttons)
        names.append(b->name);
    // indexOf gives -1 for a missing name, and the assertion stops the test before mid would start
    // from it. The three names must then be neighbours in this order.
    const qsizetype typewriter = names.indexOf("Typewriter");
    ASSERT_GE(typewriter, 0);
    EXPECT_EQ(names.mid(typewriter, 3), (QList<QByteArray> {"Typewriter", "Textbox", "Callout"}));

    // Callout lies in the sub-group of Comment, so that row has to be opened before its button can
    // be clicked.
    clickToolPaneButton(program, "Comment", false);
    ASSERT_TRUE(comment->subGroup->visible);
    clickToolPaneButton(program, "Callout", false);
    IPDE_Tool* current = program.Host()->GetCurrentTool();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetName(), QByteArray("Callout"));
}

TEST(ProgramToolPane, SaveWritesTheDocumentInPlace)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(doc->RotatePage(0, 1));
    ProgramFixture::ProcessEvents();
    clickToolPaneButton(program, "Save");
    // The modified flag is waited for, not read once, so the file is checked after the save has
    // cleared it.
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return !doc->IsModified(); }));
    const QString path = program.Folder() + QStringLiteral("/pages-2.pdf");
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

}  // namespace
