// Comment pop-ups and the comments service in the running program.
#include "program_fixture.h"

#include "../annot/annot_fixture.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/toolbar.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Square comments become comment objects that read their pop-ups when loaded.
class CommentHandler : public qx::annot::test::TestHandler {
public:
    // The subtype given here is the name the handler is registered under; the test makes one for
    // "Square" and one for the family name "Markup".
    explicit CommentHandler(QByteArray subtype)
        : TestHandler(std::move(subtype))
    {}
    // Makes a new object on each call and keeps no pointer to it.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CPDE_MarkupAnnot(core, page);
    }
    // The handler may be told of annotations of other classes, so the cast filters them. OnLoaded
    // is the step that attaches a /Popup already present in the file, which the second half of the
    // test relies on.
    void OnAnnotLoaded(CPDE_Annot* annot) override
    {
        if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot))
            markup->OnLoaded();
    }
};

// Two pages; page 1 carries a Square comment.
QString commentFile(ProgramFixture& program)
{
    // An unreadable document gives an empty path, which the test takes as a reason to stop.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annot = Object::newDictionary(doc);
    // No /Popup is written, so the comment starts without a pop-up and the first GetPopup(0) of
    // the test can expect null.
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Square"));
    Object rect = Object::newArray(doc);
    // The order is left, bottom, right, top in page points. The top, 330, is the height at which
    // the pop-up is expected later.
    for (int v : {40, 250, 120, 330})
        rect.append(Object::integer(v));
    annot.set("Rect", rect);
    annot.set("T", Object::textString(QStringLiteral("Ann")));
    Object annots = Object::newArray(doc);
    // The comment is an indirect object, so that the /Parent of its pop-up can refer back to the
    // same dictionary.
    annots.append(Object::addIndirect(doc, annot));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/comment.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Returns the first annotation of page 1 that is a markup comment, or null when there is no
// document, no page or no such comment.
CPDE_MarkupAnnot* firstComment(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (!page)
        return nullptr;
    // The annotations are counted only after the page is parsed, so a page not yet shown is parsed
    // here first.
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* m = dynamic_cast<CPDE_MarkupAnnot*>(page->GetAnnot(i)))
            return m;
    return nullptr;
}

// Asks a comment for a pop-up, checks its dictionary and place, saves a copy through the Save As
// command, and then opens that copy in a second run to see the same pop-up attached from the file.
TEST(ProgramComments, APopupAskedOfACommentIsSavedAndAttachedAgain)
{
    // Both outlive the program, which releases the objects they made. Comment objects answer
    // the family name "Markup", whose handler is told when they load.
    CommentHandler handler("Square");
    CommentHandler family("Markup");
    ProgramFixture program;
    const QString path = commentFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();

    // "MarkupAnnot" is loaded after "BaseAnnot" and hands out its comments service.
    int base = -1, comments = -1;
    // The list ends at the first empty name. A missing "MarkupAnnot" leaves comments at -1, which
    // also fails the order check, since base is at least 0 by then.
    for (int i = 0; !host->GetModuleName(i).isEmpty(); ++i) {
        if (host->GetModuleName(i) == "BaseAnnot")
            base = i;
        if (host->GetModuleName(i) == "MarkupAnnot")
            comments = i;
    }
    ASSERT_GE(base, 0);
    EXPECT_GT(comments, base);
    CPDE_MarkupAnnotModule* module = GetMarkupModule(host);
    ASSERT_NE(module, nullptr);
    // The cast turns the module into the interface type the host hands out, so both sides point at
    // the same base part of the object.
    EXPECT_EQ(host->GetCommentsService(), static_cast<IPDE_CommentsAnnot*>(module));
    IPDE_Annot* annotServices = GetBaseAnnotInterface(host);
    ASSERT_NE(annotServices, nullptr);
    EXPECT_EQ(annotServices->GetMarkupHandler(),
        static_cast<IPDE_AnnotMarkupHandler*>(module->GetMarkupHandler()));
    // Both handlers are registered after the start, when the service exists, and before the file
    // is opened, so that its comments are made and loaded through them.
    annotServices->RegisterAnnotHandler(&handler);
    annotServices->RegisterAnnotHandler(&family);

    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    CPDE_MarkupAnnot* annot = firstComment(doc);
    ASSERT_NE(annot, nullptr);
    // With 0 the call only looks for a pop-up; with 1 it makes one when there is none.
    ASSERT_EQ(annot->GetPopup(0), nullptr);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);

    const Object dict = popup->GetPopupDict();
    ASSERT_TRUE(dict.isDictionary());
    EXPECT_TRUE(dict.get("Subtype").isName("Popup"));
    // In the PDF annotation flags 28 is 4 + 8 + 16: print, no zoom and no rotate.
    EXPECT_EQ(dict.get("F").toInt(), 28);
    EXPECT_EQ(dict.get("Parent"), annot->GetAnnotDict());
    // A missing /Open counts as closed, through the default passed to toBool.
    EXPECT_FALSE(dict.get("Open").toBool(false));
    const qx::pdfcore::Rect placed = popup->GetPopupRect();
    // 240 x 160 screen pixels at 96 dpi whatever the zoom, flush with the page's right edge.
    EXPECT_NEAR(placed.x1 - placed.x0, 180, 0.5);
    // Screen pixels become points by 72/96: 240 gives 180 and 160 gives 120.
    EXPECT_NEAR(placed.y1 - placed.y0, 120, 0.5);
    EXPECT_NEAR(placed.y1, 330, 1.0) << "level with the comment's top";
    IPDE_PageView* view = annot->GetPage()->GetPageView(0);
    ASSERT_NE(view, nullptr);
    qx::pdfcore::IntRect page;
    view->GetPageRect(page);
    qx::pdfcore::IntRect device;
    // The edges are passed as x0, x1, y0, y1, not as two corners. The right edge is compared in
    // device pixels, with one pixel left for rounding.
    PageRectToScreenRect(view, placed.x0, placed.x1, placed.y0, placed.y1, &device, 1.0f / 72);
    EXPECT_NEAR(device.x1, page.x1, 1);

    doc->SetModified();
    const QString copy = program.Folder() + QStringLiteral("/commented.pdf");
    // The answer is set before the command, because the command itself brings up the save prompt.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    // On a timeout the message tells whether the save prompt appeared and what the last prompt
    // said.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }))
        << program.Prompter().count(qx::platform::PromptKind::SaveFile) << " save prompts, "
        << program.Prompter().count(qx::platform::PromptKind::MessageBox)
        << " message boxes: " << program.Prompter().last().text.toStdString();
    // qpdf returns 0 only when it finds neither errors nor warnings; execute gives a negative
    // value when the program cannot be started, so the tool must be installed.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // A new start of the program opens the saved file.
    program.Stop();
    ASSERT_TRUE(program.Start());
    // The host and its services belong to one run, so both pointers are fetched again and the
    // handlers registered again. Only the rectangle in placed is carried over, as a value.
    host = program.Host();
    annotServices = GetBaseAnnotInterface(host);
    ASSERT_NE(annotServices, nullptr);
    annotServices->RegisterAnnotHandler(&handler);
    annotServices->RegisterAnnotHandler(&family);
    ASSERT_TRUE(program.Open(copy));
    IPDE_PEDocument* reopened = program.ActiveView()->GetDocFacade();
    ASSERT_NE(reopened, nullptr);
    CPDE_MarkupAnnot* again = firstComment(reopened);
    ASSERT_NE(again, nullptr);
    // Asking with 0 keeps the test honest: a pop-up found here came from the file and was not made
    // by the call.
    CPDE_MarkupAnnotPopup* attached = again->GetPopup(0);
    ASSERT_NE(attached, nullptr) << "the saved /Popup is attached when the comment loads";
    const qx::pdfcore::Rect stored = attached->GetPopupRect();
    EXPECT_NEAR(stored.x0, placed.x0, 0.01);
    EXPECT_NEAR(stored.y1, placed.y1, 0.01);
    EXPECT_FALSE(attached->IsOpen());
    program.Stop();
}

// The toolbars are looked up by name: the first request makes the bar and a second one with the
// same name and parent returns the same pointer.
TEST(ProgramComments, CommentToolbarsAreMadeOnceWithTheirTitles)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_AppImpl* host = program.Host();
    QWidget* frame = program.MainFrame();
    IPDE_Markup* markup = GetMarkupInterface(host);
    ASSERT_NE(markup, nullptr);
    struct Case {
        const char* name;
        const char* title;
    };
    // Name and title are compared separately, though they are equal for both bars, because the
    // name is the lookup key and the title is the text shown.
    for (const Case& c : {Case {"Drawing", "Drawing"}, Case {"Comments", "Comments"}}) {
        SCOPED_TRACE(c.name);
        CReader_Toolbar* bar = markup->GetToolBar(c.name, frame);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetName(), QByteArray(c.name));
        EXPECT_EQ(bar->GetTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(markup->GetToolBar(c.name, frame), bar) << "found again, not made twice";
    }
}

}  // namespace
