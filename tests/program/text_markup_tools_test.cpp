// The text-markup tools in the running program: the tool-pane Highlight button, a drag over the
// text of two pages through the page window, one undo step for both highlights, redo, Save,
// qpdf and the other renderers; the Underline button on a selection made beforehand.
#include "program_fixture.h"
#include "undo_steps.h"

#include "interop.h"

#include "annot/markup/comment_annot.h"
#include "annot/markup/comment_module.h"
#include "annot/markup/comment_tools.h"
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
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// A page the document does not return counts as having no comments, so a wrong index shows up as a
// failed size check and not as a crash.
std::vector<CPDE_CommentAnnot*> comments(IPDE_PEDocument* doc, int pageIndex)
{
    std::vector<CPDE_CommentAnnot*> out;
    IPDE_PEPage* page = doc->GetPage(pageIndex);
    if (!page)
        return out;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* c = dynamic_cast<CPDE_CommentAnnot*>(page->GetAnnot(i)))
            out.push_back(c);
    return out;
}

// Returns null without a UI manager as well as for an unknown button; press() turns that null into
// a test failure.
PDE_ToolPaneButtonInfo* button(ProgramFixture& program, const char* name)
{
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    return ui ? ui->FindTaskPanelButton("Comment", "Annotations", name) : nullptr;
}

// Runs the button's own callbacks with its userData. The enabled check comes first, so a disabled
// button fails the test instead of being executed.
void press(PDE_ToolPaneButtonInfo* info)
{
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->isEnabled(info->userData));
    info->onExecute(info->userData);
}

// The two pages' text from "alpha" on page 2 to "gamma" on page 3, in view.
void dragAcrossPages(ProgramFixture& program)
{
    // At this scale both pages are meant to fit in the window together, since the drag has to
    // start on one and end on the other without scrolling.
    program.ActiveView()->SetZoom(1, 0.35);
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    // Page numbers here are 0-based: 1 and 2 are the second and third page. The points are taken
    // after rendering and event handling, when the new layout is in place.
    const QPoint from = program.ClientPoint(1, 41, 306);
    const QPoint to = program.ClientPoint(2, 150, 306);
    const QRect window = program.PageWindow()->rect();
    // A drag that starts or ends outside the window would not reach the text, so the points are
    // checked first and printed on failure.
    ASSERT_TRUE(window.contains(from) && window.contains(to))
        << from.x() << "," << from.y() << " " << to.x() << "," << to.y();
    program.Drag(from, to);
    ProgramFixture::ProcessEvents();
}

TEST(ProgramTextMarkupTools, AHighlightDraggedOverTwoPagesIsOneStepAndIsSaved)
{
    ProgramFixture program;
    // The path is kept because the saved file is later checked by qpdf, opened again and rendered
    // from it.
    const QString path = program.MakePdf(3);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(dynamic_cast<CPDE_TextSelectTool*>(doc->GetTextSelectTool()), nullptr)
        << "the document's text selection is the real engine";
    CPDE_CommentAnnotModule* module = GetCommentAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(program.Host()->GetModuleByName("CommentAnnot"), module);

    PDE_ToolPaneButtonInfo* highlight = button(program, "AnnotHighlight");
    press(highlight);
    ASSERT_EQ(program.Host()->GetCurrentTool(), module->GetTool("Highlight"));
    EXPECT_TRUE(highlight->isChecked(highlight->userData));
    // 60927 is 0x00EDFF with red in the low byte: red 255, green 237, blue 0.
    EXPECT_EQ(module->GetCurrentColor(), 60927u) << "the highlight's default colour";

    dragAcrossPages(program);
    const std::vector<CPDE_CommentAnnot*> second = comments(doc, 1);
    const std::vector<CPDE_CommentAnnot*> third = comments(doc, 2);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_TRUE(comments(doc, 0).empty());
    const Object dict = second[0]->GetAnnotDict();
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Hilight"));
    EXPECT_EQ(dict.get("F").toInt(), 4);
    // A quad takes eight numbers, so 16 means two quads. The selection runs from "alpha" to the
    // end of this page and so takes in the page number too.
    EXPECT_EQ(dict.get("QuadPoints").size(), 16) << "the text line and the page number";
    EXPECT_TRUE(dict.get("Popup").isDictionary());
    // The default of true makes a missing Open entry fail as well: the pop-up has to say that it
    // is closed.
    EXPECT_FALSE(dict.get("Popup").get("Open").toBool(true));
    EXPECT_EQ(doc->CountSelectedAnnots(), 0);
    EXPECT_FALSE(doc->GetTextSelectTool()->HasSelection());
    EXPECT_EQ(program.Host()->GetCurrentTool(), module->GetTool("Highlight")) << "kept";

    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Add Hilight"));
    undo->Undo(doc);
    EXPECT_TRUE(comments(doc, 1).empty());
    EXPECT_TRUE(comments(doc, 2).empty());
    // CountAnnots takes in annotations of all kinds, while comments() filters by class, so a
    // pop-up left behind would show here.
    EXPECT_EQ(doc->GetPage(1)->CountAnnots(), 0) << "the pop-ups went with them";
    undo->Redo(doc);
    ASSERT_EQ(comments(doc, 1).size(), 1u);
    ASSERT_EQ(comments(doc, 2).size(), 1u);
    EXPECT_TRUE(comments(doc, 2)[0]->GetAnnotDict().get("Popup").isDictionary());

    // Set outright, so that the save does not depend on what the undo and redo left of the
    // modified state.
    doc->SetModified();
    program.MainFrame()->OnCommand(kCmdFileSave);
    // qpdf exits with 0 when it finds neither errors nor warnings. QProcess::execute gives a
    // negative value if the program cannot be started, so a missing qpdf fails the test too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved bytes are parsed afresh, so the counts below come from the file and not from the
    // objects still open in the program.
    qx::pdfcore::OpenResult reopened = Document::openMemory(file.readAll());
    ASSERT_TRUE(reopened.ok());
    for (int page : {1, 2}) {
        const Object annots = qx::pdfcore::pageDictionary(reopened.document, page).get("Annots");
        int highlights = 0, popups = 0;
        for (int i = 0; i < annots.size(); ++i) {
            // isName gives a bool, which adds 1 for a match and 0 otherwise.
            highlights += annots.at(i).get("Subtype").isName("Highlight");
            popups += annots.at(i).get("Subtype").isName("Popup");
        }
        EXPECT_EQ(highlights, 1) << page;
        EXPECT_EQ(popups, 1) << page;
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, page))
            if (r.tool != QLatin1String("gs")) {
                EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
            }
    }
    // The highlight is drawn: yellow over the text in our own render.
    const QImage ours = qx::test::renderOurs(path, 1, 72);
    // At 72 dpi one pixel is one point. Image rows count from the top and PDF y from the bottom,
    // so y 295 on a page 400 high is row 105. High red with low blue fits the yellow.
    const QRgb under = ours.pixel(42, 400 - 295);
    EXPECT_GT(qRed(under), 200);
    EXPECT_LT(qBlue(under), 120);
    program.Stop();
}

TEST(ProgramTextMarkupTools, TheUnderlineButtonMarksASelectionAndKeepsTheTool)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    IPDE_Tool* before = program.Host()->GetCurrentTool();
    // With the text selection tool current, the drag leaves a selection and creates no comment.
    program.Host()->SetCurrentToolByName("Select Text", 0);
    before = program.Host()->GetCurrentTool();
    dragAcrossPages(program);
    ASSERT_TRUE(doc->GetTextSelectTool()->HasSelection());
    press(button(program, "AnnotUnderline"));
    // With text already selected the button marks it at once and leaves the current tool alone; in
    // the test above, without a selection, the press made its tool current.
    EXPECT_EQ(program.Host()->GetCurrentTool(), before);
    const std::vector<CPDE_CommentAnnot*> made = comments(doc, 1);
    ASSERT_EQ(made.size(), 1u);
    COLORREF color = 0;
    ASSERT_TRUE(made[0]->GetColor(&color));
    // 40499 is 0x009E33: red 51, green 158, blue 0, the underline tool's default.
    EXPECT_EQ(color, 40499u);
    EXPECT_EQ(made[0]->GetSubtype(), QByteArray("Underline"));
    EXPECT_FALSE(doc->GetTextSelectTool()->HasSelection());
    program.Stop();
}

}  // namespace
