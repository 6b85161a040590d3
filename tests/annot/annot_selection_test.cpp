// The dispatcher's selection handler through a real document view with a clipboard and comment
// groups of the test's own: deletion steps and groups, the paste cascade and its restart after
// scrolling, a paste at a point pushed into the page, and the permission checks.
#include "view_fixture.h"

#include "../common/undo_steps.h"

#include "editing/undo.h"
#include "host/clipboard.h"
#include "host/pe_document.h"

#include <QCoreApplication>

#include <map>
#include <set>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Rect;

// A clipboard that holds its items in memory; the digest changes with every write.
class FakeClipboard : public IPDE_Module, public IPDE_Clipboard {
public:
    BOOL Load(PDE_HINSTANCE, IPDE_App*) override { return 1; }
    // Deletes the object itself, so an instance must come from new, as createFakeClipboard makes
    // it.
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("Clipboard"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    // Opening for writing throws the old items away and starts a new root element, which AddItem
    // needs as its parent. Opening for reading succeeds only when there is something to read.
    BOOL Open(int forWrite) override
    {
        if (forWrite) {
            tree.reset();
            tree.append_child("QelPDF");
            // Raised once per opening for writing, so items added in one session share a digest,
            // and copying the same thing twice still changes it.
            ++version;
        }
        return forWrite || CountItems() > 0;
    }
    BOOL Close() override { return 1; }
    int CountItems() override
    {
        // Before the first write the tree has no root; pugixml then gives an empty range and the
        // count is 0.
        return int(std::distance(tree.document_element().begin(), tree.document_element().end()));
    }
    pugi::xml_node GetItem(int index) override
    {
        // The index counts down to 0 as the children go by; one past the last item ends the loop
        // and gives a null node.
        for (pugi::xml_node item : tree.document_element().children())
            if (index-- == 0)
                return item;
        return {};
    }
    // Moves the item: the copy is made first, because removing the node from its old document
    // destroys it. The caller's handle is dead afterwards.
    void AddItem(pugi::xml_node item) override
    {
        tree.document_element().append_copy(item);
        item.parent().remove_child(item);
    }
    BOOL RemoveItem(pugi::xml_node item) override
    {
        return tree.document_element().remove_child(item) ? 1 : 0;
    }
    QByteArray GetContentDigest() override { return QByteArray::number(version); }
    QByteArray GetItemSubtype(pugi::xml_node item) override
    {
        return item.attribute("Subtype").value();
    }
    QByteArray GetItemKind(pugi::xml_node) override { return {}; }
    // Reads the four attributes that ClipHandler::CopyToClipboard writes, so the names must stay
    // the same in both. A missing one reads as 0.
    Rect GetItemRect(pugi::xml_node item) override
    {
        return {item.attribute("x0").as_float(), item.attribute("y0").as_float(),
            item.attribute("x1").as_float(), item.attribute("y1").as_float()};
    }

    pugi::xml_document tree;
    int version = 0;
};

IPDE_Module* createFakeClipboard(PDE_HINSTANCE, IPDE_App*)
{
    return new FakeClipboard;
}

// Edits squares with the current tool, copies their rectangles, records pastes and deletes
// with one undo step each.
class ClipHandler : public TestHandler {
public:
    ClipHandler()
    {
        toolSupported = 1;
        realBoxes = true;
    }
    BOOL CanCopyAnnot(const QByteArray&) override { return 1; }
    BOOL CanCutAnnot(const QByteArray&) override { return 1; }
    BOOL CanPasteAnnot(const QByteArray&) override { return 1; }
    // Builds the item in this handler's own document, which owns the node until the clipboard's
    // AddItem copies it and removes it from there.
    pugi::xml_node CopyToClipboard(CPDE_Annot* annot) override
    {
        pugi::xml_node item = items.append_child("Annot");
        const Rect r = annot->GetRect();
        item.append_attribute("Subtype") = "Square";
        item.append_attribute("x0") = r.x0;
        item.append_attribute("y0") = r.y0;
        item.append_attribute("x1") = r.x1;
        item.append_attribute("y1") = r.y1;
        return item;
    }
    // Records the rectangle it is given and creates nothing, so a paste leaves the page with the
    // annotations it had.
    CPDE_Annot* PasteFromClipboard(pugi::xml_node, IPDE_PEPage*, const Rect& rect) override
    {
        pasted.push_back(rect);
        return nullptr;
    }
    // The name, the document and the undo step are all taken care of before the page deletes the
    // annotation, since the pointer must not be used after that.
    void DeleteAnnot(CPDE_Annot* annot) override
    {
        QString name;
        annot->GetUniqueName(&name);
        deleted.push_back(name.toStdString());
        IPDE_PEDocument* doc = annot->GetPage()->GetDocument();
        if (IPDE_Undo* undo = GetUndoInterface(app))
            undo->AddItem(doc, new Step, kUndoDocumentStack);
        annot->GetPage()->DeleteAnnot(annot);
    }

    // Undoing or redoing does nothing; the step exists for its name. A deletion that no group
    // wraps shows up as "Step" in undoText().
    struct Step final : IPDE_UndoItem {
        void Undo() override {}
        void Redo() override {}
        QString& GetName(QString& out) override { return out = QStringLiteral("Step"); }
        void Release() override { delete this; }
    };
    // Set by the fixture's SetUp before the document is shown; DeleteAnnot finds the undo
    // interface through it.
    IPDE_App* app = nullptr;
    pugi::xml_document items;
    std::vector<Rect> pasted;
    std::vector<std::string> deleted;
};

// Comment groups: every annotation is a comment; `heads` maps a member to its head.
class FakeGroups : public IPDE_AnnotMarkupHandler {
public:
    BOOL IsMarkupAnnot(CPDE_Annot*) override { return 1; }
    // An annotation without an entry is its own head, so ungrouped ones need no setup.
    CPDE_Annot* GetThreadOwner(CPDE_Annot* annot) override
    {
        const auto it = heads.find(annot);
        return it == heads.end() ? annot : it->second;
    }
    // Counts the entries that point at the head. With b and c mapped to a this gives 2; the head
    // is not counted unless it is mapped to itself.
    int CountGroupMembers(CPDE_Annot* head) override { return int(membersOf(head).size()); }
    CPDE_Annot* GetGroupMember(CPDE_Annot* head, int index) override
    {
        // The index must be below CountGroupMembers(); there is no check. The list is built anew
        // on each call.
        return membersOf(head)[size_t(index)];
    }
    BOOL IsNoteShown(CPDE_Annot*) override { return 1; }
    // The order follows the map's pointer keys, not the order on the page, so a test must not
    // depend on it.
    std::vector<CPDE_Annot*> membersOf(CPDE_Annot* head)
    {
        std::vector<CPDE_Annot*> out;
        for (const auto& [member, owner] : heads)
            if (owner == head)
                out.push_back(member);
        return out;
    }
    // Holds bare pointers into the open document, so it has to be cleared and filled again when
    // the document is replaced.
    std::map<CPDE_Annot*, CPDE_Annot*> heads;
};

// A square 50 wide and 30 high with its lower left corner at the given point: named("a", 100, 600)
// covers [100 600 150 630].
std::string named(const char* name, int x0, int y0)
{
    return "<< /Type /Annot /Subtype /Square /NM (" + std::string(name) + ") /Rect [" +
        std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x0 + 50) + " " +
        std::to_string(y0 + 30) + "] >>";
}

// Shows one page with the squares a, b and c at indexes 0, 1 and 2, handled by a ClipHandler.
// Copies go to the fake clipboard, registered in place of the program's own.
class AnnotSelectionTest : public AnnotViewTest {
protected:
    void addModules() override
    {
        AnnotViewTest::addModules();
        app->SetModuleFactory(qx::host::kRowClipboard, &createFakeClipboard);
    }
    void SetUp() override
    {
        AnnotViewTest::SetUp();
        handler.app = app.get();
        show({pageWithAnnots(named("a", 100, 600) + named("b", 300, 600) + named("c", 100, 300))},
            &handler);
        undo = GetUndoInterface(app.get());
        ASSERT_NE(undo, nullptr);
    }
    void TearDown() override
    {
        // The manager may still point at this fixture's groups, whose entries name annotations of
        // the open document; it lets go of them before the base class tears things down.
        mgr->SetMarkupHandler(nullptr);
        AnnotViewTest::TearDown();
    }
    // Makes the selection exactly the given indexes, in that order; an empty list just clears it.
    void select(std::initializer_list<int> indexes)
    {
        doc()->ClearSelectedAnnots();
        for (int i : indexes)
            doc()->AddSelectedAnnot(annot(i));
    }
    QString undoText() { return qx::test::nextUndoStepName(app.get(), doc()); }

    ClipHandler handler;
    FakeGroups groups;
    IPDE_Undo* undo = nullptr;
};

// The name of the next undo step tells whether the manager wrapped the handler's steps in a group
// of its own or left a single one as it was.
TEST_F(AnnotSelectionTest, DeletionMakesTheHandlersStepOrOneGroup)
{
    struct Case {
        const char* what;
        std::vector<int> selected;
        bool grouped;  // b and c are members of a's group
        bool cut;
        std::vector<std::string> deleted;
        const char* undo;
    };
    // A cut is grouped even for one annotation, while a single deletion keeps the handler's step.
    // In the last case b and c both lead to a, so one call is made and no Delete group appears.
    const Case cases[] = {
        {"one annotation: the handler's own step", {0}, false, false, {"a"}, "Step"},
        {"two: one Delete group", {0, 1}, false, false, {"a", "b"}, "Delete"},
        {"a cut of one: a Cut group", {2}, false, true, {"c"}, "Cut"},
        {"two members of one group: the head deleted once, in its one step", {1, 2}, true, false,
            {"a"}, "Step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A deletion changes the page, so each case opens a new document. The frames and the view
        // go first, as they show the document that is closed next.
        frames.clear();
        viewDocument.reset();
        closeDocument();
        handler.deleted.clear();
        show({pageWithAnnots(named("a", 100, 600) + named("b", 300, 600) + named("c", 100, 300))},
            &handler);
        groups.heads.clear();
        mgr->SetMarkupHandler(c.grouped ? &groups : nullptr);
        if (c.grouped) {
            // Filled after show(), because annot() must give the pointers of the document just
            // opened.
            groups.heads[annot(1)] = annot(0);
            groups.heads[annot(2)] = annot(0);
        }
        select({});
        for (int i : c.selected)
            doc()->AddSelectedAnnot(annot(i));
        ASSERT_TRUE(c.cut ? mgr->CanCut(doc(), nullptr) : mgr->CanDelete(doc(), nullptr));
        if (c.cut)
            mgr->DoCut(doc(), nullptr);
        else
            mgr->DoDelete(doc(), nullptr);
        EXPECT_EQ(handler.deleted, c.deleted);
        EXPECT_EQ(undoText(), QString::fromLatin1(c.undo));
    }
}

TEST_F(AnnotSelectionTest, PastesCascadeAndStartAgainAfterScrolling)
{
    // A window smaller than the page, so that it scrolls.
    frames[0]->resize(300, 300);
    view->resize(300, 300);
    // Lets the resize take effect before the visible area is measured.
    QCoreApplication::processEvents();
    select({0});
    ASSERT_TRUE(mgr->CanCopy(doc(), nullptr));
    mgr->DoCopy(doc(), nullptr);
    ASSERT_TRUE(mgr->CanPaste(doc()));
    // Measured before the pastes; the expected positions come from it.
    Rect visible;
    pv->GetVisiblePageRect(visible);
    for (int i = 0; i < 3; ++i)
        mgr->DoPaste(doc());
    ASSERT_EQ(handler.pasted.size(), 3u);
    // The upper left corner of the pasted box, not its middle, lands on the centre of the visible
    // area.
    EXPECT_NEAR(handler.pasted[0].x0, (visible.x0 + visible.x1) / 2, 0.01);
    EXPECT_NEAR(handler.pasted[0].y1, (visible.y0 + visible.y1) / 2, 0.01);
    for (size_t i = 1; i < 3; ++i) {
        // Each further paste moves 10 right and 10 down, y growing upwards: the third is 20 and
        // -20 from the first. The width stays 50, as in square a.
        EXPECT_NEAR(handler.pasted[i].x0 - handler.pasted[i - 1].x0, 10, 0.01);
        EXPECT_NEAR(handler.pasted[i].y1 - handler.pasted[i - 1].y1, -10, 0.01);
        EXPECT_NEAR(handler.pasted[i].width(), 50, 0.01);
    }

    // After scrolling the next paste starts at the centre of the new visible area.
    view->GetPreview()->ScrollBy(0, 120);
    Rect scrolled;
    pv->GetVisiblePageRect(scrolled);
    // Without a real scroll the checks below would say nothing about starting again.
    ASSERT_NE(scrolled.y1, visible.y1);
    mgr->DoPaste(doc());
    // Had the cascade gone on, this paste would lie 10 beyond the third one instead of at the new
    // centre.
    EXPECT_NEAR(handler.pasted.back().x0, (scrolled.x0 + scrolled.x1) / 2, 0.01);
    EXPECT_NEAR(handler.pasted.back().y1, (scrolled.y0 + scrolled.y1) / 2, 0.01);
}

// The point is the upper left corner of the pasted box, in page coordinates with y upwards. A box
// that would cross an edge is moved, keeping its 50 by 30 size.
TEST_F(AnnotSelectionTest, APasteAtAPointIsPushedInsideThePage)
{
    select({0});
    mgr->DoCopy(doc(), nullptr);
    struct Case {
        float x, y;
        Rect expected;
    };
    // On the 612 by 792 page, x = 600 would end at 650, so the box moves left to 562. At (-20, 10)
    // it would reach down to -20, so it moves to the corner, [0 0 50 30].
    const Case cases[] = {
        {200, 500, {200, 470, 250, 500}},
        {600, 500, {562, 470, 612, 500}},
        {-20, 10, {0, 0, 50, 30}},
        {100, 900, {100, 762, 150, 792}},
    };
    for (const Case& c : cases) {
        // Emptied so that the count and the first entry belong to this paste alone.
        handler.pasted.clear();
        mgr->PasteAtPoint(doc(), page(0), c.x, c.y);
        ASSERT_EQ(handler.pasted.size(), 1u);
        const Rect r = handler.pasted[0];
        EXPECT_NEAR(r.x0, c.expected.x0, 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(r.y0, c.expected.y0, 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(r.x1, c.expected.x1, 0.01) << c.x << "," << c.y;
        EXPECT_NEAR(r.y1, c.expected.y1, 0.01) << c.x << "," << c.y;
    }
}

// The lock stops deleting and cutting but not copying. The Delete key is reported as handled even
// when nothing may be deleted, whereas a plain A is left to others.
TEST_F(AnnotSelectionTest, LockedOrUneditableSelectionsRefuseAndDeleteStillAnswers)
{
    select({0});
    annot(0)->SetFlags(kAnnotFlagLocked);
    EXPECT_FALSE(mgr->CanDelete(doc(), nullptr));
    EXPECT_FALSE(mgr->CanCut(doc(), nullptr));
    EXPECT_TRUE(mgr->CanCopy(doc(), nullptr));
    EXPECT_TRUE(mgr->OnKeyDown(doc(), nullptr, Qt::Key_Delete, 0)) << "the key is handled";
    EXPECT_TRUE(handler.deleted.empty());
    annot(0)->SetFlags(0);
    EXPECT_TRUE(mgr->OnKeyDown(doc(), nullptr, Qt::Key_Delete, 0));
    EXPECT_EQ(handler.deleted, std::vector<std::string> {"a"});
    EXPECT_FALSE(mgr->OnKeyDown(doc(), nullptr, Qt::Key_A, 0));
}

// Records the bulk operations it is told of.
struct OperationLog : IPDE_AnnotSelectionListener {
    void OnBeginOperation(IPDE_PEDocument*, int operation) override
    {
        log.push_back("begin " + std::to_string(operation));
    }
    void OnEndOperation(IPDE_PEDocument*, int operation) override
    {
        log.push_back("end " + std::to_string(operation));
    }
    std::vector<std::string> log;
};

// The log shows the order of the calls as well: each begin is followed by its own end.
TEST_F(AnnotSelectionTest, ListenersHearDeletesAndPastesAndSelectAllFocusesTheLast)
{
    OperationLog listener;
    mgr->AddSelectionListener(&listener);
    select({0});
    mgr->DoCopy(doc(), nullptr);
    mgr->DoPaste(doc());
    // Selects again so that the deletion does not depend on what the paste left selected.
    select({0});
    mgr->DoDelete(doc(), nullptr);
    // The paste reports 7 and the deletion 0. The copy adds no entry, and the paste is reported
    // although the handler created nothing.
    EXPECT_EQ(listener.log, (std::vector<std::string> {"begin 7", "end 7", "begin 0", "end 0"}));

    select({});
    ASSERT_TRUE(mgr->CanSelectAll(doc(), nullptr));
    mgr->DoSelectAll(doc(), nullptr);
    EXPECT_EQ(doc()->CountSelectedAnnots(), 2) << "b and c are left";
    // With a gone, b has index 0 and c index 1, so the focus is on c, the last one selected.
    EXPECT_EQ(doc()->GetFocusAnnot(), annot(1));
}

}  // namespace
