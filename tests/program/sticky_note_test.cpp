// Sticky notes in the running program: the tool-pane "AnnotNote" button, a click on page 1 that
// makes a note with its own appearance and an open pop-up, undo and redo of "Create Note", the
// page-edge shift, Save, qpdf and the other renderers.
#include "program_fixture.h"
#include "undo_steps.h"

#include "interop.h"

#include "annot/annot_module.h"
#include "annot/textnote/note_tool.h"
#include "annot/textnote/text_annot.h"
#include "annot/textnote/text_module.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

std::vector<CPDE_TextAnnot*> notes(IPDE_PEDocument* doc, int pageIndex)
{
    std::vector<CPDE_TextAnnot*> out;
    IPDE_PEPage* page = doc->GetPage(pageIndex);
    if (!page)
        return out;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* n = dynamic_cast<CPDE_TextAnnot*>(page->GetAnnot(i)))
            out.push_back(n);
    return out;
}

std::vector<double> numbersOf(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

PDE_ToolPaneButtonInfo* noteButton(ProgramFixture& program)
{
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    return ui ? ui->FindTaskPanelButton("Annotations", "Comment", "AnnotNote") : nullptr;
}

TEST(ProgramStickyNote, AClickMakesANoteThatUndoRemovesRedoRestoresAndSaveKeeps)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    CPDE_TextAnnotModule* module = GetTextAnnotModule(host);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(host->GetSelectionHandlerByName("NoteSel"), nullptr);
    EXPECT_EQ(host->GetToolByName("Note"), module->GetTool());
    PDE_ToolPaneButtonInfo* button = noteButton(program);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tooltip, QStringLiteral("Add sticky note"));
    EXPECT_EQ(button->label, QStringLiteral("Note"));
    EXPECT_FALSE(button->isEnabled(button->userData)) << "no document";

    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(button->isEnabled(button->userData));
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetTool());
    EXPECT_TRUE(button->isChecked(button->userData));

    program.Click(program.ClientPoint(0, 100, 300));
    ProgramFixture::ProcessEvents();
    std::vector<CPDE_TextAnnot*> made = notes(doc, 0);
    ASSERT_EQ(made.size(), 1u);
    Object dict = made[0]->GetAnnotDict();
    const std::vector<double> rect = numbersOf(dict.get("Rect"));
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0], 100, 1.5);
    EXPECT_NEAR(rect[3], 300, 1.5);
    EXPECT_NEAR(rect[2] - rect[0], 20, 0.01);
    EXPECT_NEAR(rect[3] - rect[1], 20, 0.01);
    EXPECT_EQ(dict.get("F").toInt(), 28);
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Note"));
    EXPECT_TRUE(dict.get("Name").isName("Comment"));
    EXPECT_EQ(numbersOf(dict.get("C")), (std::vector<double> {1, 1, 0}));
    EXPECT_EQ(dict.get("CA").toReal(), 1.0);
    EXPECT_EQ(dict.get("Rotate").toInt(), 0);
    ASSERT_TRUE(dict.get("Popup").isDictionary());
    EXPECT_TRUE(dict.get("Popup").get("Open").toBool());
    const Object normal = dict.get("AP").get("N");
    ASSERT_TRUE(normal.isStream());
    // Yellow: the stroke is the colour XOR 0xA0A0A0, the down fill 30 darker per channel.
    EXPECT_TRUE(normal.readDecoded().startsWith("1.000 1.000 0.000 rg\n0.373 0.373 0.627 RG\n"
                                                "0.600 w\n"));
    EXPECT_FALSE(normal.readDecoded().contains(" gs\n"));
    EXPECT_TRUE(dict.get("AP").get("D").readDecoded().startsWith(
        "0.882 0.882 0.000 rg\n1.000 1.000 0.000 RG\n"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Create Note"));

    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    undo->Undo(doc);
    EXPECT_TRUE(notes(doc, 0).empty());
    EXPECT_EQ(doc->GetPage(0)->CountAnnots(), 0) << "the pop-up went with the note";
    undo->Redo(doc);
    made = notes(doc, 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(doc->GetPage(0)->CountAnnots(), 2) << "note and pop-up";
    EXPECT_TRUE(made[0]->GetAnnotDict().get("Popup").get("Open").toBool());

    // Five units from the right edge of the 300-wide page: shifted to end at the edge.
    program.Click(program.ClientPoint(0, 295, 200));
    ProgramFixture::ProcessEvents();
    made = notes(doc, 0);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(made[1]->GetRect().x1, 300, 0.01);
    EXPECT_NEAR(made[1]->GetRect().x0, 280, 0.01);

    program.MainFrame()->OnCommand(kCmdFileSave);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qx::pdfcore::OpenResult reopened = Document::openMemory(file.readAll());
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    int texts = 0, popups = 0;
    for (int i = 0; i < annots.size(); ++i) {
        texts += annots.at(i).get("Subtype").isName("Text");
        popups += annots.at(i).get("Subtype").isName("Popup");
        if (annots.at(i).get("Subtype").isName("Text"))
            EXPECT_TRUE(annots.at(i).get("AP").get("N").isStream());
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(popups, 2);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();
}

}  // namespace
