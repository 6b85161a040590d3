// Creating links in the running program: the "Insert Rectangle Link" button, a drag, the Create
// Link dialog and the go-to-page picker make a GoTo to the chosen view with one "Create Link"
// step and the Hand tool current; a web link, the dialog's kept look, Cancel and the named
// positions; the quadrilateral tool's corners. Saved files pass qpdf and show the new link in
// pdftoppm as in our view.
#include "program_fixture.h"

#include "dialog_script.h"
#include "page_ink.h"
#include "undo_steps.h"

#include "annot/action_handler.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_create_dlg.h"
#include "annot/link/link_module.h"
#include "annot/link/link_tools.h"
#include "editing/cmdlg_color_panel.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_goto_page.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

// The settings section that keeps the dialog's look between links. The tests write Thickness here
// before the dialog opens and read BColor after it closes.
const QString kSection = QStringLiteral("Annotation\\Link");

// Dialog steps call this too, while the dialog is still open, to reach the link that has been put
// on the page but is not yet finished.
std::vector<CPDE_LinkAnnot*> links(IPDE_PEDocument* doc, int pageIndex = 0)
{
    std::vector<CPDE_LinkAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(pageIndex) : nullptr;
    if (!page)
        return out;
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* link = dynamic_cast<CPDE_LinkAnnot*>(page->GetAnnot(i)))
            out.push_back(link);
    return out;
}

// Without a current tool the name is empty, so a comparison with a tool name fails cleanly instead
// of going through a null pointer.
QByteArray toolName(CPE_AppImpl* host)
{
    return host->GetCurrentTool() ? host->GetCurrentTool()->GetName() : QByteArray();
}

// Searches the main frame's children each time, so it gives null once the picker has been
// destroyed. No pointer to it is kept across that moment.
CPDE_CMDlg_GotoPageDlg* picker(ProgramFixture& program)
{
    return program.MainFrame()->findChild<CPDE_CMDlg_GotoPageDlg*>();
}

// Returns the full path once the file exists, or an empty string if it does not appear in time;
// callers assert that it is not empty. The prompt's answer has to be queued before the command
// runs.
QString saveCopy(ProgramFixture& program, const QString& name)
{
    const QString copy = program.Folder() + u'/' + name;
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    return ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }) ? copy : QString();
}

// The link passes through three states: on the page without an action while the dialog is open,
// still without one while the picker waits, and complete with a GoTo after the view is set. Only
// then are the undo step, the Hand tool and the saved file checked.
TEST(ProgramLinkCreation, ARectangleLinkGoesToThePageViewChosenInThePicker)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();

    // The tool pane's button makes the tool current and shows it checked.
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("EditingTools", "Link", "RectLink");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label, QStringLiteral("Insert Rectangle Link"));
    EXPECT_TRUE(button->isEnabled(button->userData));
    EXPECT_FALSE(button->isChecked(button->userData));
    button->onExecute(button->userData);
    EXPECT_EQ(toolName(host), QByteArray("Rectangle Link Tool"));
    EXPECT_TRUE(button->isChecked(button->userData));

    // A click without movement makes nothing.
    DialogScript script;
    // The script drives the Create Link dialog only. The picker that follows is not in
    // script.shown, and the test works it directly through picker().
    script.modalOnly = true;
    program.Click(program.ClientPoint(0, 60, 340));
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(links(doc).empty());
    EXPECT_TRUE(script.shown.isEmpty());

    // The dialog sees the red link on the page; "Go to a page view", "Next ...".
    COLORREF shownColor = 0;
    // No border has the width -1, so a step that never ran cannot be mistaken for a real result.
    int shownWidth = -1;
    // Steps are queued before the drag because the dialog runs while the drag's events are
    // handled. An ASSERT in here leaves only the lambda, so the link count is checked again after
    // the drag.
    script.steps.push_back([&](QDialog* dialog) {
        const std::vector<CPDE_LinkAnnot*> made = links(doc);
        ASSERT_EQ(made.size(), 1u);
        made[0]->GetColor(&shownColor);
        shownWidth = made[0]->GetBorderWidth();
        DialogScript::findById<QRadioButton>(dialog, 6701)->setChecked(true);
        DialogScript::findById<QPushButton>(dialog, 6706)->click();
    });
    // Page y grows upwards, so going from 350 to 320 is a drag down the screen. The link covers
    // about 50..150 by 320..350.
    program.Drag(program.ClientPoint(0, 50, 350), program.ClientPoint(0, 150, 320));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(script.shown, QList<QByteArray>({"CPDE_LinkAnnotDlgCreate"}));
    // A COLORREF holds red in its lowest byte, so 255 is pure red.
    EXPECT_EQ(shownColor, 255u);
    EXPECT_EQ(shownWidth, 1) << "the saved look (thickness 1 by default)";
    std::vector<CPDE_LinkAnnot*> made = links(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_LinkAnnot* link = made[0];
    // The value 4 is the PDF Print flag alone.
    EXPECT_EQ(link->GetAnnotDict().get("F").toInt(), 4);
    // The fallback of -1 tells a missing Rotate entry from one that is present and 0.
    EXPECT_EQ(link->GetAnnotDict().get("Rotate").toInt(-1), 0);
    ASSERT_NE(picker(program), nullptr);
    EXPECT_TRUE(link->GetActionDict().isNull());

    // Page 3 at fit width, "Set here".
    IPDE_DocView* view = doc->GetCurrentDocView();
    PDE_ViewDest target;
    target.pageIndex = 2;
    // Fit type 3 with one parameter comes out as a FitH destination with that value as its top, so
    // the array checked below has three entries: page, FitH and 380.
    target.fitType = 3;
    target.params = {380};
    view->GoToView(target);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 2; }));
    QTest::mouseClick(DialogScript::findById<QPushButton>(picker(program), 1), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    // Qt does not carry out deferred deletions in a plain processEvents call. Sending them here
    // destroys the picker, so that the next lookup can find none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picker(program), nullptr);
    const Object action = link->GetActionDict();
    ASSERT_TRUE(action.isDictionary());
    EXPECT_TRUE(action.isIndirect());
    EXPECT_TRUE(action.get("S").isName("GoTo"));
    const Object dest = action.get("D");
    ASSERT_EQ(dest.size(), 3);
    // A destination in the same document names the page object, not its number.
    EXPECT_TRUE(dest.at(0).isIndirect());
    EXPECT_EQ(dest.at(0).objectNumber(),
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 2).objectNumber());
    EXPECT_TRUE(dest.at(1).isName("FitH"));
    // The target is kept in the action alone; a Dest entry beside it would give the link two
    // targets.
    EXPECT_FALSE(link->GetAnnotDict().contains("Dest"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Create Link"));
    // A tool started from the pane's button gives way to Hand after one link. In the next test the
    // tool is set by name with 1 as the second argument, and it stays current.
    EXPECT_EQ(toolName(host), QByteArray("Hand"));

    // The Hand tool follows it.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
    // The test never scrolls back itself: after "Set here" the view returns to the page with the
    // link. The click position is only meaningful once that page is shown.
    ASSERT_TRUE(program.WaitForRendering());
    const QPoint inside = program.ClientPoint(0, 100, 335);
    program.Click(inside);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 2; }));

    // Saved: qpdf passes, pdftoppm draws the red border and leaves the middle empty.
    const QString copy = saveCopy(program, QStringLiteral("made.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    const std::vector<QImage> others = qx::test::OtherRenderings(copy, program.Folder());
    ASSERT_EQ(others.size(), 2u);
    // The first box covers the left border, a little short of both ends. The second lies well
    // inside the link, where a border alone leaves no ink.
    EXPECT_GT(qx::test::InkIn(others[1], 50, 322, 52, 348), 10);
    EXPECT_EQ(qx::test::InkIn(others[1], 70, 326, 130, 332), 0);

    // Undo takes the link away, redo brings it back with its action.
    IPDE_Undo* undo = GetUndoInterface(host);
    undo->Undo(doc);
    EXPECT_TRUE(links(doc).empty());
    // The link is fetched from the page again after the redo, since the pointer from before the
    // undo may no longer be the one on the page.
    undo->Redo(doc);
    ASSERT_EQ(links(doc).size(), 1u);
    EXPECT_TRUE(links(doc)[0]->GetActionDict().get("S").isName("GoTo"));
    program.Stop();
}

// Three dialogs run in turn on the same stored look: the first makes the only link that stays, the
// second is cancelled after a colour change, and the third is rejected at once. The count must
// therefore remain 1 from the first link on.
TEST(ProgramLinkCreation, TheDialogKeepsItsLookOpensWebLinksAndCancelDeletes)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IReader_RegistryManager* store = host->GetRegistryManager();
    ASSERT_NE(store, nullptr);
    store->WriteProfileInt(kSection, QStringLiteral("Thickness"), -3);
    host->SetCurrentToolByName("Rectangle Link Tool", 1);
    DialogScript script;
    script.modalOnly = true;
    // Each call covers 30 units of height from the given y downwards. Starting at 350, 300 and 250
    // gives 320..350, 270..300 and 220..250, so a new drag never begins on an earlier link.
    auto drag = [&](float y) {
        program.Drag(program.ClientPoint(0, 50, y), program.ClientPoint(0, 150, y - 30));
        ProgramFixture::ProcessEvents();
    };

    // Saved -3 shows 1; "15" becomes "12"; no named destinations: an error and the dialog stays;
    // then a web address.
    QString shownThickness, clampedThickness;
    int widthAfterTyping = -1;
    bool stayedOpen = false;
    script.steps.push_back([&](QDialog* dialog) {
        auto* edit = DialogScript::findById<QLineEdit>(dialog, 6692);
        shownThickness = edit->text();
        edit->setText(QStringLiteral("15"));
        // The text is read back straight after setText, so the limit has to be applied as the
        // field changes and not when the dialog closes.
        clampedThickness = edit->text();
        // The width is read from the link on the page while the dialog is open, which shows that
        // the field changes the link at once.
        widthAfterTyping = links(doc)[0]->GetBorderWidth();
        DialogScript::findById<QRadioButton>(dialog, 6702)->setChecked(true);
        DialogScript::findById<QPushButton>(dialog, 6706)->click();
        // This is read between the two Next clicks, because the second one goes on to the web
        // address and ends the dialog.
        stayedOpen = dialog->isVisible();
        DialogScript::findById<QRadioButton>(dialog, 6704)->setChecked(true);
        DialogScript::findById<QPushButton>(dialog, 6706)->click();
    });
    // The address dialog opens inside the second Next click, so this step runs before the previous
    // one has returned.
    script.steps.push_back([](QDialog* dialog) {
        auto* url = qobject_cast<CPDE_CMDlg_OpenURLDlg*>(dialog);
        ASSERT_NE(url, nullptr);
        // The address holds an escaped ampersand. It has to reach the URI entry byte for byte; if
        // it were decoded on the way, %26 would become a plain & and the address would mean
        // something else.
        url->Combo()->setEditText(QStringLiteral("https://example.com/a%26b"));
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
    drag(350);
    EXPECT_EQ(shownThickness, QStringLiteral("1"));
    EXPECT_EQ(clampedThickness, QStringLiteral("12"));
    EXPECT_EQ(widthAfterTyping, 12);
    EXPECT_TRUE(stayedOpen);
    const QList<qx::platform::PromptRecord> errors = program.Prompter().records();
    // The list must not be empty before last() is called, which is why this is an ASSERT and not
    // an EXPECT.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().text.startsWith(QStringLiteral("No named position find!")));
    ASSERT_EQ(links(doc).size(), 1u);
    const Object uri = links(doc)[0]->GetActionDict();
    EXPECT_TRUE(uri.get("S").isName("URI"));
    EXPECT_EQ(uri.get("URI").toBytes(), QByteArray("https://example.com/a%26b"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Create Link"));
    EXPECT_EQ(toolName(host), QByteArray("Rectangle Link Tool"));

    // The next link starts with the kept 12 and the web choice; a new colour, then Cancel: the
    // link goes and the colour is kept.
    QString keptThickness;
    bool webChecked = false;
    COLORREF chosen = 0;
    script.steps.push_back([&](QDialog* dialog) {
        keptThickness = DialogScript::findById<QLineEdit>(dialog, 6692)->text();
        webChecked = DialogScript::findById<QRadioButton>(dialog, 6704)->isChecked();
        // The click opens the colour panel, which the next queued step answers before the click
        // returns. The colour read on the following line is therefore the one just picked.
        DialogScript::findById<QPushButton>(dialog, 6699)->click();
        chosen = static_cast<CPDE_LinkAnnotDlgCreate*>(dialog)->GetCurrentColor();
        DialogScript::findById<QPushButton>(dialog, 6707)->click();
    });
    script.steps.push_back([](QDialog* dialog) {
        auto* panel = qobject_cast<CPDE_CMDlg_ColorPanel*>(dialog);
        ASSERT_NE(panel, nullptr);
        // The click lands in the middle of cell 3, and the expected colour is later taken from the
        // same cell index, so the test does not depend on the palette's values.
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->GetCellRect(3).center());
    });
    drag(300);
    EXPECT_EQ(keptThickness, QStringLiteral("12"));
    EXPECT_TRUE(webChecked);
    EXPECT_EQ(chosen, CPDE_CMDlg_ColorPanel::GetCellColor(3, 255));
    EXPECT_EQ(links(doc).size(), 1u);
    // Cancel removes the link but not the look: the colour from the cancelled dialog is still
    // stored. The default of 0 would show if nothing had been written.
    EXPECT_EQ(COLORREF(store->GetProfileInt(kSection, QStringLiteral("BColor"), 0)), chosen);

    // Saved 40 shows 12.
    store->WriteProfileInt(kSection, QStringLiteral("Thickness"), 40);
    QString fromForty;
    script.steps.push_back([&](QDialog* dialog) {
        fromForty = DialogScript::findById<QLineEdit>(dialog, 6692)->text();
        // Rejecting the dialog directly has to clean up as the Cancel button does, so the count
        // below stays at the one link made first.
        dialog->reject();
    });
    drag(250);
    EXPECT_EQ(fromForty, QStringLiteral("12"));
    EXPECT_EQ(links(doc).size(), 1u);

    const QString copy = saveCopy(program, QStringLiteral("web.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    program.Stop();
}

// Runs the tool twice from the same origin: first with corners too close together, which must
// leave nothing behind, then with a real area whose geometry is read while the dialog is open.
TEST(ProgramLinkCreation, FourCornersMakeAQuadrilateralLink)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    host->SetCurrentToolByName("Quadrilateral Link Tool", 1);
    ASSERT_EQ(toolName(host), QByteArray("Quadrilateral Link Tool"));
    DialogScript script;
    script.modalOnly = true;

    // Four corners within a few pixels make nothing.
    const QPoint origin = program.ClientPoint(0, 60, 340);
    // The clicks outline a square of 4 by 4 pixels, corner by corner, so the tool receives a full
    // set of four points and still has to refuse it.
    for (const QPoint d : {QPoint(0, 0), QPoint(4, 0), QPoint(4, 4), QPoint(0, 4)}) {
        program.Click(origin + d);
        QTest::qWait(0);
    }
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(links(doc).empty());
    EXPECT_TRUE(script.shown.isEmpty());
    ASSERT_EQ(toolName(host), QByteArray("Quadrilateral Link Tool"));
    // The refused corners must be forgotten. If tracking went on, the next four clicks would join
    // the old shape instead of starting a new one.
    EXPECT_FALSE(host->GetCurrentTool()->IsTracking());

    // A 100 x 50 pixel area: QuadPoints in click order, three highlight choices, then Cancel.
    int highlightItems = 0;
    std::vector<QPointF> quad;
    qx::pdfcore::Rect rect;
    // The points and the rectangle are copied out here because rejecting the dialog deletes the
    // link.
    script.steps.push_back([&](QDialog* dialog) {
        highlightItems = DialogScript::findById<QComboBox>(dialog, 6695)->count();
        const std::vector<CPDE_LinkAnnot*> made = links(doc);
        ASSERT_EQ(made.size(), 1u);
        made[0]->GetQuadPoints(quad);
        rect = made[0]->GetRect();
        dialog->reject();
    });
    const QPoint corners[] = {
        origin, origin + QPoint(100, 0), origin + QPoint(100, 50), origin + QPoint(0, 50)};
    for (const QPoint& corner : corners)
        program.Click(corner);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(highlightItems, 3);
    ASSERT_EQ(quad.size(), 4u);
    // The second click is 100 pixels to the right of the first, so x rises. The third is 50 pixels
    // further down the screen, so its page y is lower than that of the second.
    EXPECT_LT(quad[0].x(), quad[1].x());
    EXPECT_GT(quad[1].y(), quad[2].y());
    // The rectangle is the corners' box, grown by half the border width.
    EXPECT_NEAR(rect.x0, quad[0].x(), 1.0);
    EXPECT_NEAR(rect.y1, quad[0].y(), 1.0);
    EXPECT_NEAR(rect.x1, quad[2].x(), 1.0);
    EXPECT_NEAR(rect.y0, quad[2].y(), 1.0);
    // The box may only grow outwards. With a border width of 1 each side moves by 0.5, which the
    // tolerance of 1.0 above allows.
    EXPECT_LE(rect.x0, quad[0].x());
    EXPECT_GE(rect.x1, quad[2].x());
    EXPECT_TRUE(links(doc).empty()) << "Cancel deletes the new link";
    program.Stop();
}

// A parent whose EmbeddedFiles tree holds "child.pdf" (three pages).
QString makeParentWithAttachment(ProgramFixture& program)
{
    // The source is written under another name because the finished file is saved as parent.pdf in
    // the same folder. An empty result means that the source did not open.
    qx::pdfcore::OpenResult r = Document::open(program.MakePdf(1, QStringLiteral("parent.src")));
    if (!r)
        return {};
    Document& d = r.document;
    Object fs = Object::newDictionary(d);
    fs.set("Type", Object::name("Filespec"));
    fs.set("F", Object::textString(QStringLiteral("child.pdf")));
    fs.set("UF", Object::textString(QStringLiteral("child.pdf")));
    Object ef = Object::newDictionary(d);
    ef.set("F", Object::newStream(d, ProgramFixture::PdfBytes(3)));
    fs.set("EF", ef);
    // A name tree leaf lists keys and values in turn: the text child.pdf, then its file
    // specification. The key is what an embedded go-to names in N, so the two must match.
    Object names = Object::newArray(d);
    names.append(Object::textString(QStringLiteral("child.pdf")));
    names.append(Object::addIndirect(d, fs));
    Object tree = Object::newDictionary(d);
    tree.set("Names", names);
    Object catalogNames = Object::newDictionary(d);
    catalogNames.set("EmbeddedFiles", tree);
    qx::pdfcore::catalog(d).set("Names", catalogNames);
    const QString path = program.Folder() + QStringLiteral("/parent.pdf");
    qx::pdfcore::saveToFile(d, path);
    return path;
}

// The parent opens its attachment, then a link is made in each direction through the rectangle
// tool's last stage. The parent is closed at the end, since the checks before it need both
// documents open.
TEST(ProgramLinkCreation, LinksBetweenADocumentAndItsOpenedAttachmentAreEmbeddedGoTos)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString parentPath = makeParentWithAttachment(program);
    ASSERT_FALSE(parentPath.isEmpty());
    ASSERT_TRUE(program.Open(parentPath));
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* parent = program.ActiveView()->GetDocFacade();
    EXPECT_EQ(parent->GetOpenerDocument(), nullptr);

    // The attachment opened by an embedded go-to knows its opener.
    Document* pdf = parent->GetPDFDocument();
    Object open = Object::newDictionary(*pdf);
    open.set("S", Object::name("GoToE"));
    Object route = Object::newDictionary(*pdf);
    // R with C means a child of the current document, and N picks it by its key in the
    // EmbeddedFiles tree.
    route.set("R", Object::name("C"));
    route.set("N", Object::textString(QStringLiteral("child.pdf")));
    open.set("T", route);
    ASSERT_NE(host->GetActionHandler(), nullptr);
    host->GetActionHandler()->DoViewAction(0, open, 3, parent, parent->GetCurrentDocView());
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return host->CountDocuments() == 2; }));
    // The child is whichever of the two documents is not the parent, so the order of the host's
    // list does not matter.
    IPDE_PEDocument* child =
        host->GetDocument(0) == parent ? host->GetDocument(1) : host->GetDocument(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetOpenerDocument(), parent);
    EXPECT_EQ(child->GetPageCount(), 3);

    // The rectangle tool's continuation once the user picked a view in the other document.
    CPDE_LinkAnnotModule* module =
        dynamic_cast<CPDE_LinkAnnotModule*>(host->GetModuleByName("LinkAnnot"));
    ASSERT_NE(module, nullptr);
    // Stands in for the drag, the dialog and the picker: it creates the bare link, brings the
    // target document to the wanted page and hands both to the tool. The source and target may be
    // either of the two documents.
    auto makeLink = [&](IPDE_PEDocument* source, IPDE_PEDocument* target, int targetPage) {
        IPDE_PEPage* page = source->GetPage(0);
        if (!page->IsParsed())
            page->ParsePage();
        auto* link = dynamic_cast<CPDE_LinkAnnot*>(page->CreateAnnot("Link", {50, 320, 150, 350}));
        ASSERT_NE(link, nullptr);
        PDE_ViewDest view;
        view.pageIndex = targetPage;
        view.fitType = 3;
        view.params = {380};
        IPDE_DocView* docView = target->GetCurrentDocView();
        docView->GoToView(view);
        // The page view is waited for because it may not exist until the target document has moved
        // to that page.
        ASSERT_TRUE(
            ProgramFixture::WaitFor([&] { return docView->GetPageView(targetPage) != nullptr; }));
        IPDE_PageView* targetView = docView->GetPageView(targetPage);
        // The request is a local variable passed by address, so it is valid only until this lambda
        // returns.
        LinkViewRequest request {source, source->GetCurrentDocView()->GetPageView(0), link};
        module->GetRectTool()->OnPageViewChosen(1, &request, target, targetView, view);
    };

    // Parent to attachment: T {R C, N child.pdf}, no F.
    makeLink(parent, child, 2);
    std::vector<CPDE_LinkAnnot*> made = links(parent);
    ASSERT_EQ(made.size(), 1u);
    Object action = made[0]->GetActionDict();
    EXPECT_TRUE(action.get("S").isName("GoToE"));
    EXPECT_FALSE(action.contains("F"));
    EXPECT_TRUE(action.get("T").get("R").isName("C"));
    EXPECT_EQ(action.get("T").get("N").toText(), QStringLiteral("child.pdf"));
    // For a page in another document the destination holds the zero-based page number, while a
    // GoTo in the same document refers to the page object.
    EXPECT_EQ(action.get("D").at(0).toInt(), 2);
    EXPECT_TRUE(action.get("D").at(1).isName("FitH"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, parent), QStringLiteral("Create Link"));

    // Attachment back to its parent: T {R P}.
    makeLink(child, parent, 0);
    made = links(child);
    ASSERT_EQ(made.size(), 1u);
    action = made[0]->GetActionDict();
    EXPECT_TRUE(action.get("S").isName("GoToE"));
    EXPECT_TRUE(action.get("T").get("R").isName("P"));
    // A document has a single parent, so the way up needs no name.
    EXPECT_FALSE(action.get("T").contains("N"));
    EXPECT_EQ(action.get("D").at(0).toInt(), 0);

    // The parent's link is saved as written and the file is sound.
    host->ActivateDocument(parent);
    // Save As and, later, Close are sent to the main frame without naming a document, so the
    // parent has to be active before either one runs.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return host->GetActiveDocument() == parent; }));
    const QString copy = saveCopy(program, QStringLiteral("embedded-link.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved);
    const Object savedLink = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots").at(0);
    EXPECT_EQ(savedLink.get("A").get("T").get("N").toText(), QStringLiteral("child.pdf"));

    // Closing the parent leaves the attachment without an opener.
    parent->ClearModified();
    ASSERT_EQ(host->GetActiveDocument(), parent);
    program.MainFrame()->OnCommand(kCmdFileClose);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return host->CountDocuments() == 1; }));
    // Only the child is left, at index 0. Its link to the opener must be cleared on closing, or it
    // would point to a document that is gone.
    EXPECT_EQ(host->GetDocument(0)->GetOpenerDocument(), nullptr);
    program.Stop();
}

}  // namespace
