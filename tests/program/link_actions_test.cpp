// The Actions page of the running program's property box: a link's chain listed by trigger,
// actions added through the common dialogs, moved, deleted and walked back with undo; a link's
// destination converted only at the first change; the bookmark and page editors on the real
// box, reached from the panels' "Properties"; a form field's triggers; the tabs offered for each
// selection. Saved files pass qpdf.
#include "program_fixture.h"

#include "bookmark_outline.h"
#include "check_box_widget.h"
#include "dialog_script.h"
#include "undo_steps.h"

#include "annot/annot_handler_mgr.h"
#include "annot/link/action_editors.h"
#include "annot/link/action_page.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_module.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/cmdlg_js_dialog.h"
#include "editing/property_sheet.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "navigation/bookmarks/bmk_tree_view.h"
#include "navigation/thumbnails/pages_panel_handler.h"
#include "navigation/thumbnails/thumb_view.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/nav_panel.h"
#include "view/page_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

// The dynamic_cast gives null when the object found under that name has another type, so SetUp
// asserts on the result before any test reaches the Actions page through it.
CPDE_LinkAnnotModule* linkModule(CPE_AppImpl* host)
{
    return dynamic_cast<CPDE_LinkAnnotModule*>(host->GetModuleByName("LinkAnnot"));
}

// Puts a link 100 wide and 30 high on the first page with its lower edge at y. The tests use 300
// and 200, which gives 300 to 330 and 200 to 230, so two links on the page never overlap. The cast
// can give null, so callers assert on the result.
CPDE_LinkAnnot* makeLink(IPDE_PEDocument* doc, float y)
{
    IPDE_PEPage* page = doc->GetPage(0);
    // The page may already have been parsed for the view or for an earlier link, so parsing runs
    // only when it is still needed.
    if (!page->IsParsed())
        page->ParsePage();
    return dynamic_cast<CPDE_LinkAnnot*>(page->CreateAnnot("Link", {50, y, 150, y + 30}));
}

// The destination names its page by a zero-based integer, not by a reference to the page
// dictionary: goToPage(pdf, 2) is listed in the tree as "Page No: 3".
Object goToPage(Document* pdf, int page)
{
    Object a = Object::newDictionary(*pdf);
    a.set("S", Object::name("GoTo"));
    Object d = Object::newArray(*pdf);
    d.append(Object::integer(page));
    d.append(Object::name("Fit"));
    a.set("D", d);
    // Made indirect so that the caller's handle, a link's A and another action's Next can all
    // refer to one object; the tests compare such handles with EXPECT_EQ.
    return Object::addIndirect(*pdf, a);
}

// The tree as "trigger/action/line" texts, in order.
QStringList treeTexts(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        out << top->text(0);
        for (int j = 0; j < top->childCount(); ++j) {
            // Two spaces for each level let a flat list comparison check the nesting too: an
            // action has two, and its description lines have four.
            out << QStringLiteral("  ") + top->child(j)->text(0);
            for (int k = 0; k < top->child(j)->childCount(); ++k)
                out << QStringLiteral("    ") + top->child(j)->child(k)->text(0);
        }
    }
    return out;
}

// Selects by the item's data, not by its position or text. Data that is not in the list makes
// findData return -1, which leaves the combo box with no current item.
void chooseData(QComboBox* list, int data)
{
    list->setCurrentIndex(list->findData(data));
}

// A disabled QPushButton ignores click(), so the enabled check turns a silent no-op into a failure
// that shows the id. A failing ASSERT returns from this helper only. When the button opens a
// dialog, its answer must be queued in the script before this call.
void click(CPDE_PropertyActsDlg* dlg, int id)
{
    QPushButton* button = dlg->Button(id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
    // Lets work that the click has queued run before the caller looks at the tree or the document.
    ProgramFixture::ProcessEvents();
}

// Only queues the answer; nothing is typed until the dialog opens. It must therefore be called
// before the click on Add, and one call answers one dialog.
void typeUrl(DialogScript& script, const QString& url)
{
    // The url is captured by value because the step runs later, when the caller's temporary string
    // is gone.
    script.steps.push_back([url](QDialog* dialog) {
        auto* dlg = qobject_cast<CPDE_CMDlg_OpenURLDlg*>(dialog);
        ASSERT_NE(dlg, nullptr);
        dlg->Combo()->setEditText(url);
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
}

// A right-click through the widget's window, as the platform delivers it with its menu request.
void rightClick(QWidget* widget, const QPoint& at)
{
    // The events go to the top-level QWindow and not to the widget, so that they take the
    // platform's route and bring the menu request with them. The handle is null until the native
    // window exists, hence the ASSERT.
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    // Events sent to the window need window coordinates, while callers give a point in the
    // widget's own.
    const QPoint in = widget->mapTo(widget->window(), at);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, in);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, in);
}

// Saves through the program's own Save As command and returns the new file's path, or an empty
// string if the file does not appear in the time WaitFor allows. Callers assert that the path is
// not empty before they open it.
QString saveCopy(ProgramFixture& program, const QString& name)
{
    const QString copy = program.Folder() + u'/' + name;
    // The answer has to be in place before the command runs, because Save As asks for the name on
    // its way.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    return ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }) ? copy : QString();
}

// Each test gets a fresh program with a three-page document and pointers to its host, document
// facade, property box and Actions page. The test code deletes none of these objects, and they are
// not to be used after Stop().
class ProgramLinkActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three pages make 0, 1 and 2 the valid page indexes; the tests use all of them.
        ASSERT_TRUE(program.OpenPdf(3));
        host = program.Host();
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(linkModule(host), nullptr);
        page = linkModule(host)->GetActionsPage();
        box = dynamic_cast<CRP_PropertySheet*>(GetPropertyBox(host));
        ASSERT_NE(box, nullptr);
        // Keeps the queued steps for the modal dialogs that the buttons open, as the property box
        // is on the screen at the same time.
        script.modalOnly = true;
    }
    void TearDown() override { program.Stop(); }

    // Replaces the selection, and the first annotation listed takes the focus. An empty list just
    // clears the selection.
    void select(std::initializer_list<CPDE_Annot*> annots)
    {
        doc->ClearSelectedAnnots();
        for (CPDE_Annot* a : annots)
            doc->AddSelectedAnnot(a);
        // begin() of an empty list must not be dereferenced.
        if (annots.size() > 0)
            doc->SetFocusAnnot(*annots.begin(), 0);
    }
    // Compares page pointers with the tabs the box has now, so the answer belongs to the selection
    // and type for which the box was last shown.
    bool offered(IRP_PropertyPage* p)
    {
        const auto& shown = box->ShownPages();
        return std::find(shown.begin(), shown.end(), p) != shown.end();
    }
    // Shows the box for the type and its Actions tab.
    CPDE_PropertyActsDlg* showActions(int type)
    {
        // The order matters: ShowForType decides which tabs the box has for the type, and only
        // then can the Actions tab be activated. The window is read last, because showing the box
        // is what makes it.
        box->ShowForType(type);
        ProgramFixture::ProcessEvents();
        box->ActivatePage(page);
        ProgramFixture::ProcessEvents();
        return dynamic_cast<CPDE_PropertyActsDlg*>(page->GetWindow());
    }

    ProgramFixture program;
    CPE_AppImpl* host = nullptr;
    IPDE_PEDocument* doc = nullptr;
    CPDE_PropertyActs* page = nullptr;
    CRP_PropertySheet* box = nullptr;
    DialogScript script;
};

// The chain goes through four states: the go-to alone; go-to then URI after Add; URI then go-to
// after Up; the go-to alone after Delete. Undo then passes through the same states backwards.
TEST_F(ProgramLinkActions, ALinksChainIsAddedToMovedAndDeletedWithUndo)
{
    CPDE_LinkAnnot* link = makeLink(doc, 300);
    ASSERT_NE(link, nullptr);
    Document* pdf = doc->GetPDFDocument();
    const Object goTo = goToPage(pdf, 2);
    link->SetActionDict(goTo);

    // With the Annot tool, "Properties" of the focused link's context menu shows the box; the
    // Actions tab lists the go-to under the mouse-up trigger.
    select({link});
    auto* annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(host->GetAnnotHandlerMgr());
    ASSERT_NE(annots, nullptr);
    IPDE_PageView* view = doc->GetPage(0)->GetPageView(0);
    qx::pdfcore::IntRect device;
    link->GetDeviceRect(view, link->GetRect(), &device);
    // The middle of the link's rectangle in device units, so the click surely falls inside it.
    const QPoint at((device.x0 + device.x1) / 2, (device.y0 + device.y1) / 2);
    host->SetCurrentToolByName("Annot", 0);
    // Hidden first, so that the visibility check below proves that the menu command showed the
    // box.
    box->HideBox();
    // The lambda raises the menu; CaptureMenu returns the item texts and also picks the named
    // item, which is why the box can be expected on the screen afterwards.
    const QStringList menu = program.CaptureMenu(
        [&] { annots->OnRButtonUp(view, link, 0, at); }, QStringLiteral("&Properties"));
    EXPECT_TRUE(menu.contains(QStringLiteral("&Properties"))) << menu.join(u',').toStdString();
    ASSERT_TRUE(box->IsBoxVisible());
    ASSERT_TRUE(offered(page));
    box->ActivatePage(page);
    ProgramFixture::ProcessEvents();
    auto* dlg = dynamic_cast<CPDE_PropertyActsDlg*>(page->GetWindow());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->parentWidget(), box);
    EXPECT_EQ(dlg->TriggerList()->count(), 1) << "a link has the mouse-up trigger only";
    EXPECT_EQ(dlg->ActionList()->count(), 9);
    EXPECT_EQ(treeTexts(dlg->Tree()),
        (QStringList {QStringLiteral("Mouse Up"), QStringLiteral("  Go to a page view"),
            QStringLiteral("    Document: this document"), QStringLiteral("    Page No: 3"),
            QStringLiteral("    Zoom level: Fit Page")}));

    // "Open a web link", "&Add...": the URI hangs after the go-to.
    chooseData(dlg->ActionList(), 3);
    typeUrl(script, QStringLiteral("https://example.com/x"));
    click(dlg, CPDE_PropertyActs::kIdAdd);
    // Adding appends at the end of the chain, so A still refers to the same go-to and the new
    // action is reached through the go-to's Next.
    EXPECT_EQ(link->GetActionDict(), goTo);
    const Object uri = goTo.get("Next");
    ASSERT_TRUE(uri.get("S").isName("URI"));
    // An indirect object can be moved between A and Next by changing references alone, as the Up
    // step does below.
    EXPECT_TRUE(uri.isIndirect());
    EXPECT_EQ(uri.get("URI").toBytes(), QByteArray("https://example.com/x"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));
    // Items are fetched from the tree again after each change. A change refreshes the tree, so
    // treat item pointers taken before it as stale.
    QTreeWidgetItem* top = dlg->Tree()->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("Open a web link"));
    EXPECT_EQ(top->child(1)->child(0)->text(0), QStringLiteral("URL:https://example.com/x"));

    // "&Up" on the URI makes it the link's A.
    dlg->Tree()->setCurrentItem(top->child(1));
    // The URI is the last of the two actions, so there is nothing below it to change places with.
    EXPECT_FALSE(dlg->Button(CPDE_PropertyActs::kIdDown)->isEnabled());
    click(dlg, CPDE_PropertyActs::kIdUp);
    EXPECT_EQ(link->GetActionDict(), uri);
    EXPECT_EQ(uri.get("Next"), goTo);
    // The old Next has to go: if it stayed, the URI would point to the go-to and the go-to back to
    // the URI, and the chain would never end.
    EXPECT_FALSE(goTo.contains("Next"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move Up Action"));

    // The saved file keeps the chain.
    const QString copy = saveCopy(program, QStringLiteral("chain.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    // execute() returns the exit code of qpdf, which is 0 when the check finds nothing wrong. It
    // returns a negative value when the program cannot be started, so qpdf has to be on the PATH
    // for this test to pass.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    {
        // The reopened copy lives only in this block and is closed before the editing of the
        // original goes on.
        qx::pdfcore::OpenResult saved = Document::open(copy);
        ASSERT_TRUE(saved);
        // Relies on the link being the first entry of the page's Annots.
        const Object a =
            qx::pdfcore::pageDictionary(saved.document, 0).get("Annots").at(0).get("A");
        EXPECT_TRUE(a.get("S").isName("URI"));
        EXPECT_TRUE(a.get("Next").get("S").isName("GoTo"));
    }

    // "&Delete" on the first (the URI) leaves the go-to.
    top = dlg->Tree()->topLevelItem(0);
    dlg->Tree()->setCurrentItem(top->child(0)->child(0));  // a line stands for its action
    click(dlg, CPDE_PropertyActs::kIdDelete);
    EXPECT_EQ(link->GetActionDict(), goTo);
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 1);

    // Ctrl+Z walks back the three steps; the box follows.
    IPDE_Undo* undo = GetUndoInterface(host);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Delete Action"));
    undo->Undo(doc);
    EXPECT_EQ(link->GetActionDict(), uri);
    // Read straight after Undo without processing events, so the tree has to be rebuilt within the
    // Undo call itself.
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move Up Action"));
    undo->Undo(doc);
    EXPECT_EQ(link->GetActionDict(), goTo);
    EXPECT_EQ(goTo.get("Next"), uri);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));
    undo->Undo(doc);
    // A does not change in this last step, since the Add being undone wrote only the go-to's Next.
    EXPECT_EQ(link->GetActionDict(), goTo);
    EXPECT_FALSE(goTo.contains("Next"));
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 1);
}

// Showing a link that has only a Dest must leave the document alone; the conversion to an A
// belongs to the first edit and is undone together with it.
TEST_F(ProgramLinkActions, ALinksDestinationTurnsIntoAnActionOnlyAtTheFirstChange)
{
    CPDE_LinkAnnot* link = makeLink(doc, 300);
    ASSERT_NE(link, nullptr);
    Document* pdf = doc->GetPDFDocument();
    Object dest = Object::newArray(*pdf);
    // This destination refers to the page dictionary itself and not to a number, so the listing
    // has to find the page's index: page 1 becomes "Page No: 2".
    dest.append(qx::pdfcore::pageDictionary(*pdf, 1));
    dest.append(Object::name("FitH"));
    dest.append(Object::real(500));
    link->GetAnnotDict().set("Dest", dest);
    // Must follow the set-up writes above. From here on the modified flag can only come from
    // showing the box or from the edits under test.
    doc->ClearModified();
    select({link});
    CPDE_PropertyActsDlg* dlg = showActions(0);
    ASSERT_NE(dlg, nullptr);

    // Listed as a go-to; the link is not touched.
    EXPECT_EQ(treeTexts(dlg->Tree()).mid(0, 4),
        (QStringList {QStringLiteral("Mouse Up"), QStringLiteral("  Go to a page view"),
            QStringLiteral("    Document: this document"), QStringLiteral("    Page No: 2")}));
    EXPECT_TRUE(link->GetAnnotDict().contains("Dest"));
    EXPECT_FALSE(link->GetAnnotDict().contains("A"));
    EXPECT_FALSE(doc->IsModified());
    // The converted destination is the only entry, so there is no place above it to move to.
    EXPECT_FALSE(dlg->Button(CPDE_PropertyActs::kIdUp)->isEnabled());

    // Adding a URI converts it inside the same step.
    chooseData(dlg->ActionList(), 3);
    typeUrl(script, QStringLiteral("https://example.com/"));
    click(dlg, CPDE_PropertyActs::kIdAdd);
    const Object a = link->GetActionDict();
    ASSERT_TRUE(a.get("S").isName("GoTo"));
    // All three elements are carried over: the page, FitH and the top coordinate 500.
    EXPECT_EQ(a.get("D").size(), 3);
    EXPECT_TRUE(a.get("D").at(1).isName("FitH"));
    EXPECT_TRUE(a.get("Next").get("S").isName("URI"));
    // The PDF format does not allow Dest beside A in a link, so the conversion has to remove one
    // as it writes the other.
    EXPECT_FALSE(link->GetAnnotDict().contains("Dest"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));
    // One undo takes back both the URI and the conversion: Dest returns and A is gone. Redo must
    // then repeat both.
    GetUndoInterface(host)->Undo(doc);
    EXPECT_TRUE(link->GetAnnotDict().contains("Dest"));
    EXPECT_FALSE(link->GetAnnotDict().contains("A"));
    GetUndoInterface(host)->Redo(doc);
    EXPECT_TRUE(link->GetActionDict().get("Next").get("S").isName("URI"));
    EXPECT_FALSE(link->GetAnnotDict().contains("Dest"));

    // Cancelling the URL dialog writes nothing.
    script.steps.push_back([](QDialog* dialog) { dialog->reject(); });
    const QString before = qx::test::nextUndoStepName(host, doc);
    click(dlg, CPDE_PropertyActs::kIdAdd);
    // The chain is go-to, then URI, so A.Next is the URI and A.Next.Next would be a third action.
    // It must still be missing after the cancelled dialog.
    EXPECT_FALSE(FirstNextAction(link->GetActionDict().get("Next").get("Next")).isDictionary());
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), before);
}

// The two pages follow different rules. Actions needs a single annotation of a kind that carries
// actions, while Appearance takes one link or several but nothing mixed with them. For types 1 and
// 2 only Actions applies.
TEST_F(ProgramLinkActions, TheTabsOfferedFollowTheSelection)
{
    CPDE_LinkAnnot* one = makeLink(doc, 300);
    CPDE_LinkAnnot* two = makeLink(doc, 200);
    ASSERT_TRUE(one && two);
    // "Appearance" is the name the page is looked up by. Its title is a separate text, compared
    // below letter for letter.
    auto* appearance = box->FindPage(QStringLiteral("Appearance"));
    ASSERT_NE(appearance, nullptr);
    QString title;
    appearance->GetTitle(title);
    EXPECT_EQ(title, QStringLiteral("Link Apperance"));
    IRP_PropertySource* annots = box->GetSourceForType(0);
    ASSERT_NE(annots, nullptr);
    select({one});
    EXPECT_EQ(page->AppliesTo(0, annots), 1);
    EXPECT_EQ(appearance->AppliesTo(0, annots), 1);
    select({one, two});
    EXPECT_EQ(page->AppliesTo(0, annots), 0) << "two annotations";
    EXPECT_EQ(appearance->AppliesTo(0, annots), 1) << "two links";
    // A null source is enough for these types: the answer depends on the type alone, not on what
    // is selected.
    for (int type : {1, 2}) {
        EXPECT_EQ(page->AppliesTo(type, nullptr), 1);
        EXPECT_EQ(appearance->AppliesTo(type, nullptr), 0);
    }
    // One Screen annotation offers the Actions page; one highlight does not.
    IPDE_PEPage* first = doc->GetPage(0);
    auto* screen = dynamic_cast<CPDE_Annot*>(first->CreateAnnot("Screen", {50, 400, 150, 430}));
    auto* highlight =
        dynamic_cast<CPDE_Annot*>(first->CreateAnnot("Highlight", {50, 450, 150, 470}));
    ASSERT_TRUE(screen && highlight);
    select({screen});
    EXPECT_EQ(page->AppliesTo(0, annots), 1) << "a Screen";
    EXPECT_EQ(appearance->AppliesTo(0, annots), 0);
    select({highlight});
    EXPECT_EQ(page->AppliesTo(0, annots), 0) << "a highlight";
    select({one, highlight});
    EXPECT_EQ(appearance->AppliesTo(0, annots), 0) << "a link and a highlight";

    // The box shows both pages of one link and makes the Actions window although the first
    // tab has none.
    select({one});
    box->ShowForType(0);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(offered(page));
    EXPECT_TRUE(offered(appearance));
    // A page may be offered and still have no window, so code that goes through the tabs has to
    // accept null from GetWindow().
    EXPECT_EQ(appearance->GetWindow(), nullptr);
    EXPECT_NE(page->GetWindow(), nullptr);
}

// Indirect like the result of goToPage, so one action can be the A of two links at once or the
// Next of another action.
Object uriAction(Document* pdf, const char* url)
{
    Object a = Object::newDictionary(*pdf);
    a.set("S", Object::name("URI"));
    a.set("URI", Object::string(url));
    return Object::addIndirect(*pdf, a);
}

// Works on the page's annotation editor directly, without the dialog's buttons, so that entries
// can be checked field by field and merged selections can be edited.
TEST_F(ProgramLinkActions, TheAnnotationEditorMergesChainsAndChangesThem)
{
    CPDE_LinkAnnot* one = makeLink(doc, 300);
    CPDE_LinkAnnot* two = makeLink(doc, 200);
    ASSERT_TRUE(one && two);
    Document* pdf = doc->GetPDFDocument();
    IPDE_AnnotActPageHandler* editor = page->GetActPageHandler(0);
    ASSERT_NE(editor, nullptr);
    // Selects the annotations and returns copies of their entries. GetActions hands over entries
    // that the caller must delete, so each is copied and freed here. The selection stays in place,
    // and later editor calls such as DeleteAction act on it.
    auto entriesOf = [&](std::initializer_list<CPDE_Annot*> annots) {
        select(annots);
        std::vector<ActionEntry*> entries;
        editor->GetActions(entries);
        std::vector<ActionEntry> out;
        for (ActionEntry* e : entries) {
            out.push_back(*e);
            delete e;
        }
        return out;
    };

    // An A whose Next array holds itself is listed once.
    Object self = uriAction(pdf, "https://a/");
    Object next = Object::newArray(*pdf);
    next.append(self);
    self.set("Next", next);
    one->SetActionDict(self);
    EXPECT_EQ(entriesOf({one}).size(), 1u);
    // Takes the loop apart again, so that no action pointing to itself stays in the document for
    // the cases that follow.
    self.remove("Next");

    // The last three fields are what the merged entry should hold: its action type, whether it has
    // description lines, and whether it carries an action dictionary. Two different URIs keep type
    // 3 but lose both lines and action; a URI with a go-to falls back to type 0.
    struct Case {
        const char* name;
        Object first, second;
        int type;
        bool lines, action;
    };
    // Both links get this very object. That is what lets the merged entry keep its lines and its
    // action, which two separate URI actions do not.
    const Object shared = uriAction(pdf, "https://shared/");
    const std::vector<Case> cases {
        {"one action shared", shared, shared, 3, true, true},
        {"two different URIs", uriAction(pdf, "https://x/"), uriAction(pdf, "https://y/"), 3, false,
            false},
        {"a URI and a go-to", uriAction(pdf, "https://x/"), goToPage(pdf, 1), 0, false, false},
    };
    for (const Case& c : cases) {
        one->SetActionDict(c.first);
        two->SetActionDict(c.second);
        const std::vector<ActionEntry> entries = entriesOf({one, two});
        // Two links always come down to one entry in these cases, and the checks below index
        // entries[0], so the test must stop here if there is none.
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].trigger, 0) << c.name;
        EXPECT_EQ(entries[0].actionType, c.type) << c.name;
        EXPECT_EQ(!entries[0].descriptionLines.isEmpty(), c.lines) << c.name;
        EXPECT_EQ(entries[0].action.isDictionary(), c.action) << c.name;
    }

    // Deleting the middle of three leaves the first pointing to the third; one undo item.
    Object a1 = uriAction(pdf, "https://1/"), a2 = uriAction(pdf, "https://2/"),
           a3 = uriAction(pdf, "https://3/");
    // Builds a1, a2, a3 as one chain through Next; only a1 is reachable from the link itself.
    a1.set("Next", a2);
    a2.set("Next", a3);
    one->SetActionDict(a1);
    std::vector<ActionEntry> chain = entriesOf({one});
    ASSERT_EQ(chain.size(), 3u);
    // Each entry after the first knows the action whose Next leads to it. Deleting a2 then means
    // writing its own Next, a3, into a1.
    EXPECT_EQ(chain[1].parentAction, a1);
    editor->DeleteAction(&chain[1]);
    EXPECT_EQ(a1.get("Next"), a3);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Delete Action"));

    // Moving the second up makes it A.
    chain = entriesOf({one});
    // The entries were read again after the deletion, because the older copies still describe the
    // chain of three.
    ASSERT_EQ(chain.size(), 2u);
    // The first argument is the entry now above, the second the one to move. The chain a1, a3
    // becomes a3, a1: A refers to a3, a3 gets a1 as Next, and a1 loses its own.
    editor->MoveUp(&chain[0], &chain[1]);
    EXPECT_EQ(one->GetActionDict(), a3);
    EXPECT_EQ(a3.get("Next"), a1);
    EXPECT_FALSE(a1.contains("Next"));

    // A merged entry deletes the trigger's whole chain of every link, and comes back whole.
    one->SetActionDict(a3);
    // The links now differ, a3 followed by a1 against a single go-to, so the selection gives one
    // merged entry that stands for both chains.
    two->SetActionDict(goToPage(pdf, 1));
    chain = entriesOf({one, two});
    ASSERT_EQ(chain.size(), 1u);
    editor->DeleteAction(&chain[0]);
    EXPECT_FALSE(one->GetAnnotDict().contains("A"));
    EXPECT_FALSE(two->GetAnnotDict().contains("A"));
    // One undo brings back the A of both links, so the deletion over several links is a single
    // step.
    GetUndoInterface(host)->Undo(doc);
    EXPECT_EQ(one->GetActionDict(), a3);
    EXPECT_EQ(a3.get("Next"), a1);
    EXPECT_TRUE(two->GetActionDict().get("S").isName("GoTo"));

    // A trigger a link does not support is left out of the tree.
    Object aa = Object::newDictionary(*pdf);
    aa.set("E", uriAction(pdf, "https://enter/"));
    one->GetAnnotDict().set("AA", aa);
    // Two entries come from A, a3 and a1, and one from the E key of AA. The editor reports all
    // three, while the tree below shows two, since a link has no trigger for E.
    EXPECT_EQ(entriesOf({one}).size(), 3u);
    select({one});
    CPDE_PropertyActsDlg* dlg = showActions(0);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg->Tree()->topLevelItem(0)->childCount(), 2);
}

// A form field's widget offers its own triggers; a script added on focus goes into its AA.
TEST_F(ProgramLinkActions, AFormFieldOffersItsTriggersAndTakesAnActionOnFocus)
{
    const QString path = program.Folder() + QStringLiteral("/field.pdf");
    {
        // The file is built in memory, written out and closed in this block before the program
        // opens it by path.
        qx::pdfcore::OpenResult made = Document::openMemory(ProgramFixture::PdfBytes(1));
        ASSERT_TRUE(made);
        qx::test::addCheckBoxWidget(
            made.document, "agree", {0, 0, 20, 20}, {50, 200, 70, 220}, QByteArray("0 g"));
        qx::pdfcore::saveToFile(made.document, path, {});
    }
    ASSERT_TRUE(program.Open(path));
    // The pointer from SetUp belongs to the first document. select() and the undo calls use doc,
    // so it has to follow the newly opened file.
    doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* first = doc->GetPage(0);
    if (!first->IsParsed())
        first->ParsePage();
    CPDE_Annot* widget = nullptr;
    // Stops at the first widget. Annotations that are not of the CPDE_Annot class are skipped, as
    // the cast gives null for them.
    for (int i = 0; i < first->CountAnnots() && !widget; ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(first->GetAnnot(i));
            annot && annot->GetSubtype() == "Widget")
            widget = annot;
    ASSERT_NE(widget, nullptr);
    select({widget});
    EXPECT_EQ(page->AppliesTo(0, box->GetSourceForType(0)), 1);

    CPDE_PropertyActsDlg* dlg = showActions(0);
    ASSERT_NE(dlg, nullptr);
    std::vector<int> triggers;
    for (int i = 0; i < dlg->TriggerList()->count(); ++i)
        triggers.push_back(dlg->TriggerList()->itemData(i).toInt());
    // These are the item data values, in the order the list offers them. Value 8, chosen next, is
    // the focus trigger, which is stored under the key Fo.
    EXPECT_EQ(triggers, (std::vector<int> {0, 1, 2, 3, 8, 9}));

    chooseData(dlg->TriggerList(), 8);
    chooseData(dlg->ActionList(), 9);
    // Queued before the click on Add, which opens the script dialog and would otherwise find no
    // answer waiting.
    script.steps.push_back([](QDialog* dialog) {
        auto* js = qobject_cast<CPDE_CMDlg_JSDlg*>(dialog);
        ASSERT_NE(js, nullptr);
        js->Edit()->setPlainText(QStringLiteral("app.alert(3);"));
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
    click(dlg, CPDE_PropertyActs::kIdAdd);
    const Object dict = widget->GetAnnotDict();
    EXPECT_TRUE(dict.get("AA").get("Fo").get("S").isName("JavaScript"));
    // A holds only the mouse-up action, so an action for any other trigger must not create one.
    EXPECT_FALSE(dict.contains("A"));
    EXPECT_EQ(treeTexts(dlg->Tree()).mid(0, 2),
        (QStringList {QStringLiteral("On Focus"), QStringLiteral("  Run a JavaScript")}));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));
    GetUndoInterface(host)->Undo(doc);
    // Only the Fo key is checked; an AA left empty by the undo is accepted too.
    EXPECT_FALSE(dict.get("AA").contains("Fo"));
    EXPECT_EQ(dlg->Tree()->topLevelItemCount(), 0);
    // Puts the script back, as the saved copy is expected to hold it.
    GetUndoInterface(host)->Redo(doc);

    box->HideBox();
    const QString copy = saveCopy(program, QStringLiteral("field-saved.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved);
    const Object kept = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots").at(0);
    EXPECT_EQ(kept.get("AA").get("Fo").get("JS").toText(), QStringLiteral("app.alert(3);"));
}

// Bookmarks and pages reach the box through sources of outline items and page dictionaries.
class DictionarySource : public IRP_PropertySource {
public:
    int IsAvailable() override { return 1; }
    int GetCount() override { return int(dicts.size()); }
    // The pointer leads into dicts and is good only until that vector is assigned again. Tests
    // that change the selection therefore call Refresh() afterwards. The index must be below
    // GetCount().
    void* GetAt(int index) override { return &dicts[size_t(index)]; }
    int GetKinds(QList<QByteArray>& out) override
    {
        out = {"Object"};
        return 1;
    }
    int IsLocked() override { return 0; }
    int IsReadOnly() override { return 0; }
    int CanEditKind(const QByteArray&) override { return 1; }
    void GetCaption(QString& out, const QByteArray&) override { out = QStringLiteral("Objects"); }
    int CanSetDefault() override { return 0; }
    void SetAsDefault(int, int) override {}
    // Plays the part of the selection, one dictionary for each selected item in order. Tests
    // assign it directly.
    std::vector<Object> dicts;
};

TEST_F(ProgramLinkActions, ABookmarksDestinationAndAPagesTriggersTakeActions)
{
    Document* pdf = doc->GetPDFDocument();
    DictionarySource bookmarks, pages;
    // The sources are local objects registered by address, so they have to be taken out of the box
    // before the test returns, which the last lines do.
    box->RegisterSource(kPropertyTypeBookmark, 0, &bookmarks, nullptr);
    box->RegisterSource(kPropertyTypePage, 0, &pages, nullptr);
    Object bookmark = Object::addIndirect(*pdf, Object::newDictionary(*pdf));
    bookmark.set("Title", Object::textString(QStringLiteral("One")));
    Object dest = Object::newArray(*pdf);
    dest.append(qx::pdfcore::pageDictionary(*pdf, 2));
    dest.append(Object::name("FitH"));
    dest.append(Object::real(700));
    bookmark.set("Dest", dest);
    // A second selected bookmark without any action; it must come through the edit unchanged.
    Object other = Object::addIndirect(*pdf, Object::newDictionary(*pdf));
    bookmarks.dicts = {bookmark, other};

    // Only the first bookmark counts; its destination is one go-to entry.
    CPDE_PropertyActsDlg* dlg = showActions(kPropertyTypeBookmark);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(treeTexts(dlg->Tree()),
        (QStringList {QStringLiteral("Mouse Up"), QStringLiteral("  Go to a page view"),
            QStringLiteral("    Document: this document"), QStringLiteral("    Page No: 3"),
            QStringLiteral("    Zoom level: Fit Page Width")}));
    chooseData(dlg->ActionList(), 3);
    typeUrl(script, QStringLiteral("https://example.org/"));
    click(dlg, CPDE_PropertyActs::kIdAdd);
    const Object a = bookmark.get("A");
    ASSERT_TRUE(a.get("S").isName("GoTo"));
    EXPECT_TRUE(a.get("Next").get("S").isName("URI"));
    EXPECT_FALSE(bookmark.contains("Dest"));
    EXPECT_FALSE(other.contains("A"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));
    // Differs from a link here: the step holds only the added URI, so the undo leaves the
    // converted go-to in A and does not bring Dest back.
    GetUndoInterface(host)->Undo(doc);
    EXPECT_TRUE(bookmark.get("A").get("S").isName("GoTo")) << "the undo keeps the go-to";
    EXPECT_FALSE(bookmark.get("A").contains("Next"));

    // A page: only open and close are offered; a script on page open makes an indirect AA.
    Object pageDict = qx::pdfcore::pageDictionary(*pdf, 1);
    pages.dicts = {pageDict};
    dlg = showActions(kPropertyTypePage);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->TriggerList()->count(), 2);
    EXPECT_EQ(dlg->TriggerList()->itemText(0), QStringLiteral("Page Open"));
    EXPECT_EQ(dlg->Tree()->topLevelItemCount(), 0);
    // Value 6 is the page-open trigger. On a page it is written under the key O.
    chooseData(dlg->TriggerList(), 6);
    chooseData(dlg->ActionList(), 9);
    script.steps.push_back([](QDialog* dialog) {
        auto* js = qobject_cast<CPDE_CMDlg_JSDlg*>(dialog);
        ASSERT_NE(js, nullptr);
        js->Edit()->setPlainText(QStringLiteral("app.alert(1);"));
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
    click(dlg, CPDE_PropertyActs::kIdAdd);
    Object aa = pageDict.get("AA");
    ASSERT_TRUE(aa.isDictionary());
    EXPECT_TRUE(aa.isIndirect());
    EXPECT_TRUE(aa.get("O").get("S").isName("JavaScript"));
    // PO is the page-open key in an annotation's AA. A page's own AA uses O, and the editor must
    // not mix the two.
    EXPECT_FALSE(aa.contains("PO"));
    EXPECT_EQ(treeTexts(dlg->Tree()).mid(0, 2),
        (QStringList {QStringLiteral("Page Open"), QStringLiteral("  Run a JavaScript")}));

    // A visible-page key found in the file is listed and kept, never offered.
    Object pv = Object::addIndirect(*pdf, Object::newDictionary(*pdf));
    pv.set("S", Object::name("JavaScript"));
    pv.set("JS", Object::textString(QStringLiteral("1")));
    aa.set("PV", pv);
    // The key was written straight into the dictionary, which the box does not notice, so it has
    // to be told to read the actions again.
    page->Refresh();
    // One top-level item is Page Open, the other the PV key. The trigger list keeps its two
    // choices, so a trigger can be shown without being offered for new actions.
    EXPECT_EQ(dlg->Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg->TriggerList()->count(), 2);

    // Two pages selected: nothing listed.
    pages.dicts = {pageDict, qx::pdfcore::pageDictionary(*pdf, 0)};
    page->Refresh();
    EXPECT_EQ(dlg->Tree()->topLevelItemCount(), 0);

    const QString copy = saveCopy(program, QStringLiteral("owners.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    box->HideBox();
    // A null source removes the registration, so the box no longer holds the address of a local
    // object when the test ends.
    box->RegisterSource(kPropertyTypeBookmark, 0, nullptr, nullptr);
    box->RegisterSource(kPropertyTypePage, 0, nullptr, nullptr);
}

// The script is stored as a text string and the action is indirect, so it can be put into a Next
// or an AA by reference.
Object scriptAction(Document* pdf, const char* js)
{
    Object a = Object::newDictionary(*pdf);
    a.set("S", Object::name("JavaScript"));
    a.set("JS", Object::textString(QString::fromLatin1(js)));
    return Object::addIndirect(*pdf, a);
}

// A page's open chain of two and close action of one are three entries under two triggers; an
// action added on close goes after the close action already there.
TEST_F(ProgramLinkActions, APagesOpenAndCloseChainsAreListedAndCloseTakesOneMore)
{
    Document* pdf = doc->GetPDFDocument();
    DictionarySource pages;
    box->RegisterSource(kPropertyTypePage, 0, &pages, nullptr);
    Object pageDict = qx::pdfcore::pageDictionary(*pdf, 0);
    Object open1 = scriptAction(pdf, "o1"), open2 = scriptAction(pdf, "o2"),
           close1 = scriptAction(pdf, "c1");
    open1.set("Next", open2);
    // This AA is a direct dictionary that already has both keys, whereas in the bookmark and page
    // test the editor had to make the AA itself.
    Object aa = Object::newDictionary(*pdf);
    aa.set("O", open1);
    aa.set("C", close1);
    pageDict.set("AA", aa);
    pages.dicts = {pageDict};

    std::vector<ActionEntry*> entries;
    // The handler is asked directly first, which separates a wrong reading of the chains from a
    // wrong display in the tree. The caller owns the entries and frees them below.
    page->GetActPageHandler(kPropertyTypePage)->GetActions(entries);
    EXPECT_EQ(entries.size(), 3u);
    for (ActionEntry* e : entries)
        delete e;
    CPDE_PropertyActsDlg* dlg = showActions(kPropertyTypePage);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(treeTexts(dlg->Tree()),
        (QStringList {QStringLiteral("Page Open"), QStringLiteral("  Run a JavaScript"),
            QStringLiteral("  Run a JavaScript"), QStringLiteral("Page Close"),
            QStringLiteral("  Run a JavaScript")}));

    // Value 7 is the page-close trigger, stored under C.
    chooseData(dlg->TriggerList(), 7);
    chooseData(dlg->ActionList(), 9);
    script.steps.push_back([](QDialog* dialog) {
        auto* js = qobject_cast<CPDE_CMDlg_JSDlg*>(dialog);
        ASSERT_NE(js, nullptr);
        js->Edit()->setPlainText(QStringLiteral("c2"));
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
    click(dlg, CPDE_PropertyActs::kIdAdd);
    const Object close = pageDict.get("AA").get("C");
    EXPECT_EQ(close, close1) << "the close action stays first";
    EXPECT_EQ(close.get("Next").get("JS").toText(), QStringLiteral("c2"));
    // The chain of the other trigger must stay as it was: o1 still leads to o2, and nothing was
    // appended after o2.
    EXPECT_EQ(pageDict.get("AA").get("O").get("Next"), open2);
    EXPECT_FALSE(open2.contains("Next"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add Action"));

    box->HideBox();
    const QString copy = saveCopy(program, QStringLiteral("page-chains.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    box->RegisterSource(kPropertyTypePage, 0, nullptr, nullptr);
}

// A person reaches the Actions page of a bookmark and of a page from the panels' "Properties".
TEST_F(ProgramLinkActions, TheBookmarksAndPagesPanelsShowTheBoxForTheirObjects)
{
    Document* pdf = doc->GetPDFDocument();
    // Added without a parent, it becomes the first item of the outline, and the check of the
    // reopened file at the end finds it there.
    Object one = qx::test::addBookmark(*pdf, {}, QStringLiteral("One"));
    qx::test::setBookmarkDest(*pdf, one, 1, "Fit");
    CPE_ChildFrame* frame = program.ActiveFrame();
    frame->ShowNavPanel("ShowHideBookmarks", 1);
    CPDE_BmkTreeCtrl* tree = nullptr;
    QTreeWidgetItem* item = nullptr;
    // The panel and its tree may take some time to appear, so each pass looks up the pane, the
    // tree and the item afresh. Waiting ends only when the bookmark is listed and the tree is
    // visible, since its label rectangle is needed next.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        CPE_DockControlBar* pane = frame->GetNavPanelMgr()->FindPanel("Bookmark");
        tree = pane ? pane->findChild<CPDE_BmkTreeCtrl*>() : nullptr;
        const QList<QTreeWidgetItem*> found = tree
            ? tree->findItems(QStringLiteral("One"), Qt::MatchExactly)
            : QList<QTreeWidgetItem*>();
        item = found.isEmpty() ? nullptr : found.first();
        return item && tree->isVisible();
    }));
    box->HideBox();
    // The rectangle is in the coordinates of the viewport, so the click is mapped from the
    // viewport and not from the tree widget.
    const QPoint at = tree->LabelRect(item).center();
    // The comparison is with the whole list: this menu has "&Properties" as its only item.
    EXPECT_EQ(program.CaptureMenu(
                  [&] { rightClick(tree->viewport(), at); }, QStringLiteral("&Properties")),
        QStringList {QStringLiteral("&Properties")});
    ASSERT_TRUE(box->IsBoxVisible());
    EXPECT_EQ(box->GetCurrentType(), kPropertyTypeBookmark);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Bookmark Properties"));
    ASSERT_TRUE(offered(page));
    box->ActivatePage(page);
    ProgramFixture::ProcessEvents();
    auto* dlg = dynamic_cast<CPDE_PropertyActsDlg*>(page->GetWindow());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(treeTexts(dlg->Tree()).mid(0, 4),
        (QStringList {QStringLiteral("Mouse Up"), QStringLiteral("  Go to a page view"),
            QStringLiteral("    Document: this document"), QStringLiteral("    Page No: 2")}));
    chooseData(dlg->ActionList(), 3);
    typeUrl(script, QStringLiteral("https://example.org/one"));
    click(dlg, CPDE_PropertyActs::kIdAdd);
    // The handle taken before the panel was opened sees the change, because the panel edits the
    // same bookmark object and not a copy.
    EXPECT_TRUE(one.get("A").get("Next").get("S").isName("URI"));

    // A page: the thumbnail under the pointer becomes the selection and takes a script on open.
    frame->ShowNavPanel("ShowHideThumbnails", 1);
    IPDE_PanelHandler* pages = host->GetPanelHandlerByName("Pages");
    ASSERT_NE(pages, nullptr);
    CPDE_ThumbView* thumbs = nullptr;
    ASSERT_TRUE(ProgramFixture::WaitFor([&] {
        IPDE_PanelWnd* wnd = pages->GetCurrentPanelWnd(pdf);
        // The static_cast relies on the "Pages" handler making windows of this class only; there
        // is no check at run time.
        thumbs = wnd ? static_cast<CPDE_PagesPanelWnd*>(wnd)->ThumbView() : nullptr;
        return thumbs && thumbs->isVisible() && thumbs->width() > 0;
    }));
    // Scrolling comes first because the page's rectangle depends on the scroll position, and a
    // thumbnail out of view could not be clicked.
    thumbs->ScrollPageIntoView(2);
    const QPoint onPage = thumbs->PageRect(2).center();
    EXPECT_EQ(
        program.CaptureMenu([&] { rightClick(thumbs, onPage); }, QStringLiteral("&Properties")),
        QStringList {QStringLiteral("&Properties")});
    // The right-click alone must select the thumbnail, as nothing was selected by the test before
    // it. Index 2 is the third page, and the script added below has to land there.
    EXPECT_EQ(thumbs->GetSortedSelection(), std::vector<std::uint32_t> {2});
    EXPECT_EQ(box->GetCurrentType(), kPropertyTypePage);
    box->ActivatePage(page);
    ProgramFixture::ProcessEvents();
    // Fetched again, since the box now shows another type of object; the count of two confirms
    // that these are a page's triggers.
    dlg = dynamic_cast<CPDE_PropertyActsDlg*>(page->GetWindow());
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->TriggerList()->count(), 2);
    chooseData(dlg->TriggerList(), 6);
    chooseData(dlg->ActionList(), 9);
    script.steps.push_back([](QDialog* dialog) {
        auto* js = qobject_cast<CPDE_CMDlg_JSDlg*>(dialog);
        ASSERT_NE(js, nullptr);
        js->Edit()->setPlainText(QStringLiteral("app.alert(2);"));
        DialogScript::findById<QPushButton>(dialog, 1)->click();
    });
    click(dlg, CPDE_PropertyActs::kIdAdd);
    EXPECT_TRUE(
        qx::pdfcore::pageDictionary(*pdf, 2).get("AA").get("O").get("S").isName("JavaScript"));

    // Saved and opened again, both chains are there.
    box->HideBox();
    const QString copy = saveCopy(program, QStringLiteral("panels.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved);
    // Starts from the catalog of the saved copy, so the checks depend only on what was written and
    // not on objects still held in memory.
    const Object bookmark = qx::pdfcore::catalog(saved.document).get("Outlines").get("First");
    EXPECT_TRUE(bookmark.get("A").get("S").isName("GoTo"));
    EXPECT_EQ(
        bookmark.get("A").get("Next").get("URI").toBytes(), QByteArray("https://example.org/one"));
    const Object open = qx::pdfcore::pageDictionary(saved.document, 2).get("AA").get("O");
    EXPECT_EQ(open.get("JS").toText(), QStringLiteral("app.alert(2);"));
}

}  // namespace
