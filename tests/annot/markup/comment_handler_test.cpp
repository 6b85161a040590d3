// The comment handler base and the comment undo items on real documents and page facades:
// moves between rotated pages, hover timing, group deletion, every undo item, copy and paste.
#include "comment_handler_fixture.h"
#include "note_fixture.h"

#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "annot/note/annot_clipboard.h"
#include "annot/note/clipboard_files.h"
#include "annot/note/popup_hint.h"
#include "document/action_handler.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Fixture for all the tests below. It registers two instances of the same square handler, one
// answering "Circle" and one "FreeText", so the comments that create() makes with these subtypes
// go through the fixture's own handler code.
class CommentHandlerTest : public NoteTestBase {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the handlers below need its app and module.
        NoteTestBase::SetUp();
        handler = std::make_unique<SquareCommentHandler>(app.get(), "Circle");
        // Registration takes a raw pointer; the fixture keeps ownership through the unique_ptr.
        module->RegisterAnnotHandler(handler.get());
        freeText = std::make_unique<SquareCommentHandler>(app.get(), "FreeText");
        module->RegisterAnnotHandler(freeText.get());
    }

    // A Circle comment (an object of the tested handler) or another comment.
    CPDE_MarkupAnnot* create(const Rect& rect = {100, 600, 160, 700}, int pageIndex = 0,
        const QByteArray& subtype = "Circle")
    {
        // The cast yields null both when no annotation was made and when the object is not a
        // markup annotation, so a test that depends on the result asserts it first.
        return dynamic_cast<CPDE_MarkupAnnot*>(page(pageIndex)->CreateAnnot(subtype, rect));
    }

    CPDE_MarkupAnnot* reply(CPDE_MarkupAnnot* parent)
    {
        return dynamic_cast<CPDE_MarkupAnnot*>(parent->CreateReply());
    }

    Object pageDict(int index)
    {
        // Looked up anew on each call, so it also fits tests that close the document and open
        // another.
        return qx::pdfcore::pageDictionary(*doc()->GetPDFDocument(), index);
    }

    // The page's /Annots in order.
    std::vector<Object> annots(int index)
    {
        // The result is a snapshot of the list; after a change a test has to call this again. The
        // order is kept because several tests compare positions in it.
        std::vector<Object> out;
        const Object array = pageDict(index).get("Annots");
        for (int i = 0; i < array.size(); ++i)
            out.push_back(array.at(i));
        return out;
    }

    bool onPage(const Object& dict, int index)
    {
        // Searches by dictionary, not by annotation object, so it still works after the object was
        // deleted and its dictionary was taken off the page.
        for (const Object& each : annots(index))
            if (each == dict)
                return true;
        return false;
    }

    IPDE_Undo* undo() { return GetUndoInterface(app.get()); }
    // The name of the step Undo would take back.
    QString undoText()
    {
        // position() is the number of steps currently done, so the step to undo sits one below it:
        // with position 2 it is item 1. With no undo data, no current stack or position 0 the name
        // stays empty.
        auto* impl = dynamic_cast<CPDE_UndoImpl*>(undo());
        CPDE_DocUndoData* data = impl ? impl->GetDocData(doc()) : nullptr;
        CPDE_DocUndo* stack = data ? data->current() : nullptr;
        QString name;
        if (stack && stack->position() > 0)
            stack->itemAt(stack->position() - 1)->GetName(name);
        return name;
    }

    // Compares the four edges one by one. A tolerance of 0 demands exact equality, which the undo
    // checks use to show that nothing was rounded.
    static void expectRect(const Rect& got, const Rect& want, float tolerance = 0.01f)
    {
        EXPECT_NEAR(got.x0, want.x0, tolerance);
        EXPECT_NEAR(got.y0, want.y0, tolerance);
        EXPECT_NEAR(got.x1, want.x1, tolerance);
        EXPECT_NEAR(got.y1, want.y1, tolerance);
    }

    // Both handlers live until the fixture object is destroyed, which happens after TearDown, so
    // the pointers registered in SetUp stay valid through the base's teardown.
    std::unique_ptr<SquareCommentHandler> handler;
    std::unique_ptr<SquareCommentHandler> freeText;
};

qx::viewer::test::PageSpec rotatedPage(int rotate)
{
    // Rotation 0 writes no /Rotate key at all; 90 gives "/Rotate 90".
    return {612, 792, {}, rotate ? "/Rotate " + std::to_string(rotate) : std::string()};
}

// Only the difference between the two rotations counts: 90 to 90 behaves like 0 to 0, and 90 to 0
// like 0 to 270. A difference of 90 or 270 swaps the sides, so 60 x 100 becomes 100 x 60.
TEST_F(CommentHandlerTest, PageMoveMatrixTurnsByTheRotationDifferenceOfThePages)
{
    // Old rectangle 60 x 100 at (100, 600); the new one's lower-left corner is (300, 50).
    const Rect oldRect {100, 600, 160, 700};
    // Its upper-right corner is left at zero, so the expected boxes can take their size from the
    // old rectangle alone.
    const Rect newRect {300, 50, 0, 0};
    struct Case {
        int source, target;
        bool inherited;  // the target page takes its /Rotate from the page tree
        Rect box;        // the old rectangle carried over
        // For a quarter turn counterclockwise the upper-left corner (100, 700) becomes the
        // lower-left one; for a half turn it is the upper-right corner (160, 700).
        Point corner;    // the old corner that lands on (300, 50)
    };
    const Case cases[] = {
        {0, 0, false, {300, 50, 360, 150}, {100, 600}},
        {90, 90, false, {300, 50, 360, 150}, {100, 600}},
        {0, 90, false, {300, 50, 400, 110}, {100, 700}},
        {0, 90, true, {300, 50, 400, 110}, {100, 700}},
        {0, 180, false, {300, 50, 360, 150}, {160, 700}},
        {0, 270, false, {300, 50, 400, 110}, {160, 600}},
        {90, 0, false, {300, 50, 400, 110}, {160, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target) +
            (c.inherited ? " inherited" : ""));
        // Each case gets a new document, so a /Rotate written into the page tree by one case
        // cannot reach the next.
        closeDocument();
        open({rotatedPage(c.source), rotatedPage(c.inherited ? 0 : c.target)});
        Object target = pageDict(1);
        // The target loses its own key and finds the rotation on its parent node. The source gets
        // an explicit value, even 0, because otherwise it could inherit the same 90 degrees and
        // the difference would vanish.
        if (c.inherited) {
            target.remove("Rotate");
            target.get("Parent").set("Rotate", Object::integer(c.target));
            pageDict(0).set("Rotate", Object::integer(c.source));
        }
        Matrix m;
        GetPageMoveMatrix(m, pageDict(0), target, oldRect, newRect);
        // The box alone cannot tell a turn of 0 from one of 180, as both expect {300, 50, 360,
        // 150}. The corner check below separates them.
        expectRect(m.map(oldRect), c.box);
        const Point landed = m.map(c.corner);
        EXPECT_NEAR(landed.x, 300, 0.01);
        EXPECT_NEAR(landed.y, 50, 0.01);
    }
}

TEST_F(CommentHandlerTest, MovingOntoAPageThatInheritsItsRotationTurnsTheComment)
{
    openActive({pageWithAnnots(""), pageWithAnnots("")});
    Object second = pageDict(1);
    // Page 1 inherits 90 from the page tree, while page 0 gets its own 0 on the next line to
    // override it. The move therefore crosses a difference of 90 degrees.
    second.get("Parent").set("Rotate", Object::integer(90));
    pageDict(0).set("Rotate", Object::integer(0));
    FakeDocView* view = addDocView();
    FakePageView* first = view->show(page(0));
    FakePageView* other = view->show(page(1));
    CPDE_MarkupAnnot* annot = create();
    ASSERT_NE(annot, nullptr);
    // Starts from an angle other than 0, so the check can tell adding the page difference from
    // overwriting the angle: 30 + 90 = 120.
    annot->SetRotate(30);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    // Both dictionaries are fetched before the move and compared afterwards, which shows that the
    // same dictionaries change pages and are not replaced by copies.
    const Object popupDict = popup->GetPopupDict();
    const Object dict = annot->GetAnnotDict();

    // Page (x, y) is device (x + 10, 792 - y + 20) on both views.
    const IntRect oldDevice {110, 112, 170, 204};
    // By the rule above, x 310 to 410 is page x 300 to 400, and y 702 to 762 is page y 110 down to
    // 50. The target is thus already 100 wide and 60 high, the turned shape of the comment.
    const IntRect newDevice {310, 702, 410, 762};
    handler->MoveAnnotToPage(first, other, annot, oldDevice, newDevice);

    EXPECT_EQ(annot->GetPage(), page(1));
    // The tolerance is wider than the default because the target was given in whole device pixels.
    expectRect(annot->GetRect(), {300, 50, 400, 110}, 0.5f);
    int rotate = 0;
    annot->GetRotate(&rotate);
    EXPECT_EQ(rotate, 120);
    // The page's list and the comment's own /P entry must agree after the move, so both are
    // checked, for the comment and for its pop-up.
    EXPECT_EQ(dict.get("P"), second);
    EXPECT_FALSE(onPage(dict, 0));
    EXPECT_TRUE(onPage(dict, 1));
    EXPECT_FALSE(onPage(popupDict, 0)) << "the pop-up goes with its comment";
    EXPECT_TRUE(onPage(popupDict, 1));
    EXPECT_EQ(popupDict.get("P"), second);
    checkSaved();
}

// Each case sets a rectangle by command and checks the new value, the number of regenerated
// appearances, the step's name, and an undo and redo of it.
TEST_F(CommentHandlerTest, CommandResizesRegenerateOnlyForRealChangesAndUndoExactly)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    struct Case {
        const char* what;
        Rect rect;
        int regenerated;
    };
    const Rect start {100, 600, 160, 700};
    // The tiny resize widens the box by 0.00005, which is too little to regenerate. The move keeps
    // 60 x 100 and needs no new appearance either; the last case makes the box 61 wide and
    // regenerates once.
    for (const Case& c : {Case {"tiny resize", {100, 600, 160.00005f, 700}, 0},
             Case {"move", {110, 610, 170, 710}, 0}, Case {"resize", {100, 600, 161, 700}, 1}}) {
        SCOPED_TRACE(c.what);
        // A new comment per case, cast to SquareComment to reach the counter of regenerated
        // appearances.
        auto* annot = dynamic_cast<SquareComment*>(create(start));
        ASSERT_NE(annot, nullptr);
        annot->SetSubject(QStringLiteral("Circle"));
        // Written straight into the dictionary after the subject is set, so the known date is what
        // the command finds and what undo has to bring back.
        annot->GetAnnotDict().set("M", Object::string(QByteArray("D:20200102030405Z")));
        // Counted from here, so appearances made while the comment was created do not matter.
        const int before = annot->appearances;
        handler->SetAnnotRect(nullptr, annot, c.rect, kAnnotRectKeyMove);
        EXPECT_EQ(annot->appearances - before, c.regenerated);
        // This tolerance is smaller than the 0.00005 of the tiny resize, so the check proves that
        // the new rectangle was stored even though no appearance was regenerated.
        expectRect(annot->GetRect(), c.rect, 0.00001f);
        // The step's name ends with the subject set above.
        EXPECT_EQ(undoText(), QStringLiteral("Move Circle"));
        undo()->Undo(doc());
        // Undo must give back the recorded rectangle exactly, hence the tolerance of 0.
        expectRect(annot->GetRect(), start, 0);
        // The expected date goes through CPDE_DateTime as well, so the comparison is made in the
        // form that class writes and not in the form of the literal.
        EXPECT_EQ(annot->GetAnnotDict().get("M").toBytes(),
            CPDE_DateTime(QByteArray("D:20200102030405Z")).ToPDFDateString());
        undo()->Redo(doc());
        expectRect(annot->GetRect(), c.rect, 0.00001f);
    }
    checkSaved();
}

TEST_F(CommentHandlerTest, DragEndsWriteTheNewRectangleAsOneUndoStepEach)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    auto* annot = dynamic_cast<SquareComment*>(create());
    ASSERT_NE(annot, nullptr);
    annot->GetAnnotDict().set("M", Object::string(QByteArray("D:20200101000000Z")));
    const Rect start = annot->GetRect();
    struct Case {
        const char* what;
        // For example {210, 212, 270, 312} gives x 200 to 260, and y 812 - 312 = 500 to 812 - 212
        // = 600.
        IntRect device;  // page (x, y) is device (x + 10, 792 - y + 20)
        Rect page;
        int regenerated;
    };
    for (const Case& c : {Case {"move", {210, 212, 270, 312}, {200, 500, 260, 600}, 0},
             Case {"resize", {210, 212, 290, 312}, {200, 500, 280, 600}, 1}}) {
        SCOPED_TRACE(c.what);
        const int before = annot->appearances;
        // The second drag starts where the first one ended: 60 x 100 at (200, 500) becomes 80 x
        // 100, so the size changes and the appearance is regenerated once.
        handler->OnDragEnd(view, annot, {}, c.device);
        expectRect(annot->GetRect(), c.page);
        EXPECT_EQ(annot->appearances - before, c.regenerated);
    }
    EXPECT_NE(annot->GetAnnotDict().get("M").toBytes(), QByteArray("D:20200101000000Z"));
    EXPECT_TRUE(undoText().startsWith(QStringLiteral("Move"))) << undoText().toStdString();
    // Two drags take two undos: the first returns to the result of the move, the second to the
    // rectangle and date from before both.
    undo()->Undo(doc());
    expectRect(annot->GetRect(), {200, 500, 260, 600});
    undo()->Undo(doc());
    expectRect(annot->GetRect(), start);
    EXPECT_EQ(annot->GetAnnotDict().get("M").toBytes(),
        CPDE_DateTime(QByteArray("D:20200101000000Z")).ToPDFDateString());
    // Nothing is left to undo, so each drag recorded exactly one step and creating the comment
    // recorded none.
    EXPECT_FALSE(undo()->CanUndo(doc()));
}

TEST_F(CommentHandlerTest, HoverWaitRestartsOnEveryMoveAndNeverStartsWithAButtonHeld)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* annot = create();
    handler->OnMouseEnter(view, annot);
    EXPECT_EQ(markup->GetHoveredAnnot(), annot);

    // The third argument holds the pressed buttons; with 0 the move starts the wait for the hint.
    EXPECT_EQ(handler->OnMouseMove(view, annot, 0, {50, 50}), 1);
    const auto first = handler->GetHoverTimerID();
    EXPECT_NE(first, 0u);
    handler->OnMouseMove(view, annot, 0, {50, 50});
    // The id is unchanged when the pointer reports the same place again, so repeated events
    // without movement cannot put the hint off.
    EXPECT_EQ(handler->GetHoverTimerID(), first) << "no move, no restart";
    handler->OnMouseMove(view, annot, 0, {51, 50});
    EXPECT_NE(handler->GetHoverTimerID(), 0u);
    // A restart is recognised by its id, so the check relies on a restarted wait having another id
    // than the one before.
    EXPECT_NE(handler->GetHoverTimerID(), first) << "a one-pixel move restarts the wait";
    for (unsigned held : {1u, 2u}) {
        // Each held button comes with a new position, 61 and then 62, so the missing wait is due
        // to the button and not to a pointer that stood still.
        handler->OnMouseMove(view, annot, held, {60 + int(held), 50});
        EXPECT_EQ(handler->GetHoverTimerID(), 0u) << held;
    }
    // Once no button is held, the next move starts the wait again without a new mouse-enter.
    handler->OnMouseMove(view, annot, 0, {70, 50});
    EXPECT_NE(handler->GetHoverTimerID(), 0u);
    handler->OnMouseLeave(view, annot);
    EXPECT_EQ(handler->GetHoverTimerID(), 0u);
    EXPECT_EQ(markup->GetHoveredAnnot(), nullptr);

    // A released object is forgotten at once, and its wait ends with it.
    handler->OnMouseEnter(view, annot);
    handler->OnMouseMove(view, annot, 0, {80, 50});
    // The comment is deleted while it is hovered and its wait is running. From here on annot is
    // dangling, so the checks ask the handler and the module and do not touch it.
    page(0)->DeleteAnnot(annot);
    EXPECT_EQ(markup->GetHoveredAnnot(), nullptr);
    EXPECT_EQ(handler->GetHoverTimerID(), 0u);
}

TEST_F(CommentHandlerTest, TheHintShowsAfterTheWaitUnlessTheNoteIsOpen)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    // A window under the pointer to show the hint in.
    QWidget window;
    // The window is 100 pixels square and placed 50 above and to the left of the pointer, which
    // puts the pointer at its centre.
    window.setGeometry(QRect(QCursor::pos() - QPoint(50, 50), QSize(100, 100)));
    window.show();
    CPDE_MarkupAnnot* annot = create();
    annot->SetAuthor(QStringLiteral("Ann"));
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    // The open note comes first, so the check for a missing hint is made before this comment has
    // ever shown one.
    for (BOOL open : {1, 0}) {
        SCOPED_TRACE(open);
        popup->SetOpen(open);
        handler->OnMouseEnter(view, annot);
        // The x value is 11 in the first pass and 10 in the second, so each pass reports a new
        // position.
        handler->OnMouseMove(view, annot, 0, {10 + open, 10});
        // Calls the timer's procedure directly, so the test need not wait for real time to pass.
        handler->TimerProc();
        EXPECT_EQ(annot->GetHoverHint() != nullptr, !open);
        EXPECT_EQ(handler->GetHoverTimerID(), 0u) << "one hint per rest";
        handler->OnMouseLeave(view, annot);
        // The hint object may outlive the mouse-leave, but it must no longer be visible.
        EXPECT_TRUE(!annot->GetHoverHint() || !annot->GetHoverHint()->IsVisible());
    }
}

TEST_F(CommentHandlerTest, DeletingAGroupHeadUngroupsThenDeletesMembersAndHeadInOneStep)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    // This comment belongs to no group; it must survive the deletion and keep its place at the
    // front of the list.
    CPDE_MarkupAnnot* other = create({10, 10, 20, 20});
    CPDE_MarkupAnnot* head = create();
    CPDE_MarkupAnnot* first = create({200, 200, 220, 220});
    CPDE_MarkupAnnot* second = create({300, 300, 320, 320});
    first->JoinGroup(head);
    second->JoinGroup(head);
    // Rebuilt after both joins, before the head is deleted with its group.
    RebuildAnnotRelations(head);
    // Kept because the deletion takes the annotation objects away; the dictionaries are what the
    // later checks can still compare.
    const Object headDict = head->GetAnnotDict();
    const Object firstDict = first->GetAnnotDict();
    const Object secondDict = second->GetAnnotDict();

    handler->DeleteAnnot(head);
    for (const Object& dict : {headDict, firstDict, secondDict})
        EXPECT_FALSE(onPage(dict, 0));
    EXPECT_TRUE(onPage(other->GetAnnotDict(), 0));
    // One step covers the ungrouping and all three deletions, so a single undo below restores
    // everything.
    EXPECT_EQ(undoText(), QStringLiteral("Delete"));

    undo()->Undo(doc());
    // Undone last to first: the head comes back first, then the members; then they regroup.
    const std::vector<Object> now = annots(0);
    // Deleted in the order first, second, head and restored in reverse, the list reads other,
    // head, second, first.
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1], headDict);
    EXPECT_EQ(now[2], secondDict);
    EXPECT_EQ(now[3], firstDict);
    for (const Object& dict : {firstDict, secondDict}) {
        EXPECT_TRUE(dict.get("RT").isName("Group"));
        EXPECT_EQ(dict.get("IRT"), headDict);
    }
    // The restored comment has to be looked up by its dictionary, as the pointer head dates from
    // before the deletion.
    auto* restored = dynamic_cast<CPDE_MarkupAnnot*>(page(0)->FindAnnotByDict(headDict));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->CountGroupMembers(), 2);

    undo()->Redo(doc());
    // A redo deletes the whole group again, and the ungrouped comment is the one left.
    EXPECT_EQ(annots(0).size(), 1u);
    checkSaved();
}

// Runs the handler's deletion while the undo service undoes it.
class DeleteWhileUndoing final : public IPDE_UndoItem {
public:
    // The handler and page are borrowed and must outlive the item. The comment is kept as a
    // dictionary, and its object is looked up when the undo runs.
    DeleteWhileUndoing(CPDE_MarkupAnnotHandler* handler, IPDE_PEPage* page, Object dict)
        : handler(handler)
        , page(page)
        , dict(std::move(dict))
    {}
    void Undo() override
    {
        handler->DeleteAnnot(dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(dict)));
    }
    void Redo() override {}
    QString& GetName(QString& out) override { return out = QStringLiteral("Probe"); }
    // The item deletes itself here, so it has to be created with new and must not be deleted by
    // its creator.
    void Release() override { delete this; }
    CPDE_MarkupAnnotHandler* handler;
    IPDE_PEPage* page;
    Object dict;
};

TEST_F(CommentHandlerTest, WhileUndoingNothingIsDeleted)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create();
    const Object dict = annot->GetAnnotDict();
    // Undoing this probe calls DeleteAnnot from inside the running undo, where the handler has to
    // refuse.
    undo()->AddItem(
        doc(), new DeleteWhileUndoing(handler.get(), page(0), dict), kUndoDocumentStack);
    undo()->Undo(doc());
    EXPECT_TRUE(onPage(dict, 0));
    // The probe was the one item on the stack and is now undone. A step recorded by the nested
    // call would still be there to undo.
    EXPECT_FALSE(undo()->CanUndo(doc())) << "no item was recorded";
}

TEST_F(CommentHandlerTest, PropertyItemsWriteTheRecordedValuesAndDates)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    const CPDE_DateTime oldDate(QByteArray("D:20200101000000Z"));
    const CPDE_DateTime newDate(QByteArray("D:20210101000000Z"));

    // Opacity 50 -> 70.
    CPDE_MarkupAnnot* annot = create();
    annot->SetSubject(QStringLiteral("Oval"));
    // The item only records a change, it does not make it. The test therefore brings the comment
    // into its new state first and adds the item afterwards.
    annot->SetOpacity(70);
    auto* item = new CPDE_MarkupAnnotProPageUndoItem(annot);
    // The first pair of numbers is the state before the change, the second pair the state after
    // it.
    item->SetValues(kCommentPropOpacity, 50, 0, 70, 0);
    item->SetDates(oldDate, newDate);
    undo()->AddItem(doc(), item, kUndoDocumentStack);
    EXPECT_EQ(undoText(), QStringLiteral("Change 'Oval' Property"));
    undo()->Undo(doc());
    // Opacity is recorded in percent and stored in /CA as a fraction, so 50 becomes 0.5. The
    // tolerance covers the rounding of the stored number.
    EXPECT_NEAR(annot->GetAnnotDict().get("CA").toReal(), 0.5, 1e-6);
    EXPECT_EQ(annot->GetAnnotDict().get("M").toBytes(), oldDate.ToPDFDateString());
    undo()->Redo(doc());
    EXPECT_NEAR(annot->GetAnnotDict().get("CA").toReal(), 0.7, 1e-6);
    EXPECT_EQ(annot->GetAnnotDict().get("M").toBytes(), newDate.ToPDFDateString());

    // A removed colour comes back, in the note too.
    const COLORREF red = MakeColorRef(255, 0, 0);
    annot->SetColor(red, 0);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    // The note window has to exist before the undo, so that the checks below can see the restored
    // colour reach it.
    ASSERT_NE(popup->GetNoteWindow(view), nullptr);
    annot->RemoveColor();
    item = new CPDE_MarkupAnnotProPageUndoItem(annot);
    // The 1 goes with the red that was there before, the 0 with the removed colour, so "no colour"
    // stays distinct from black, whose value is 0 too.
    item->SetValues(kCommentPropColor, int(red), 1, 0, 0);
    undo()->AddItem(doc(), item, kUndoDocumentStack);
    undo()->Undo(doc());
    COLORREF color = 0;
    EXPECT_TRUE(annot->GetColor(&color));
    EXPECT_EQ(color, red);
    FakeNote* note = notes->noteOf(view, annot);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->root.color.colorSpace, 2);
    // The note holds its components as fractions, so 255 appears as 1.0.
    EXPECT_FLOAT_EQ(note->root.color.c1, 1.0f);
    EXPECT_FLOAT_EQ(note->root.color.c2, 0.0f);
    undo()->Redo(doc());
    // Redo takes the key out altogether; it does not write a colour of 0.
    EXPECT_FALSE(annot->GetAnnotDict().contains("C"));

    // A dash pattern that is no preset is written back as it was.
    CPDE_MarkupAnnotDashPattern custom;
    custom.SetCount(2);
    custom.m_pEntries[0] = {5, 1};
    custom.m_pEntries[1] = {2, 1};
    // Preset number 0 means that no preset matches. This is checked first because the item must
    // then restore the pattern from its entries, not from a number.
    ASSERT_EQ(GetDashPresetNumber(custom), 0);
    CPDE_MarkupAnnotDashPattern preset;
    MakeDashPreset(preset, 2);
    annot->SetDashPattern(preset);
    item = new CPDE_MarkupAnnotProPageUndoItem(annot);
    item->SetDashPatterns(custom, preset);
    undo()->AddItem(doc(), item, kUndoDocumentStack);
    undo()->Undo(doc());
    CPDE_MarkupAnnotDashPattern back;
    ASSERT_TRUE(annot->GetDashPattern(&back));
    EXPECT_TRUE(back == custom);
    undo()->Redo(doc());
    ASSERT_TRUE(annot->GetDashPattern(&back));
    EXPECT_TRUE(back == preset);
    checkSaved();
}

TEST_F(CommentHandlerTest, ADeletedCommentReturnsLastWithItsPopupDateAndThread)
{
    openActive({pageWithAnnots("")});
    FakeDocView* docView = addDocView();
    FakePageView* pageView = docView->show(page(0));
    CPDE_MarkupAnnot* other = create({10, 10, 20, 20});
    CPDE_MarkupAnnot* annot = create();
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    const Object popupDict = popup->GetPopupDict();
    // Builds a thread two levels deep: answer replies to the comment and nested replies to answer.
    // Deleting the comment must take both along.
    CPDE_MarkupAnnot* answer = reply(annot);
    CPDE_MarkupAnnot* nested = reply(answer);
    const Object dict = annot->GetAnnotDict();
    const Object answerDict = answer->GetAnnotDict();
    const Object nestedDict = nested->GetAnnotDict();
    // Each comment gets its own date, so a date restored to the wrong one would show. Object(d)
    // makes a copy that is not const but still refers to the same dictionary.
    for (const auto& [d, date] :
        {std::pair {dict, "D:20190101000000Z"}, std::pair {answerDict, "D:20190202000000Z"},
            std::pair {nestedDict, "D:20190303000000Z"}})
        Object(d).set("M", Object::string(QByteArray(date)));
    RebuildAnnotRelations(annot);
    handler->DeleteAnnot(annot);
    for (const Object& d : {dict, popupDict, answerDict, nestedDict})
        EXPECT_FALSE(onPage(d, 0));
    EXPECT_TRUE(undoText().startsWith(QStringLiteral("Delete ")));

    // Taken after the deletion, so the comparison below covers the undo alone; the list of
    // invalidated areas is cleared for the same reason.
    const int repaints = docView->repaints;
    pageView->invalidated.clear();
    undo()->Undo(doc());
    // The comment and each reply repaint their own areas, not the whole window.
    EXPECT_EQ(docView->repaints, repaints);
    const auto invalidated = [&](const Object& d) {
        // The undo makes new annotation objects, so the current one is found by its dictionary
        // before its address is looked up in the list of invalidated areas.
        CReader_Annot* a = page(0)->FindAnnotByDict(d);
        return a && std::count(pageView->invalidated.begin(), pageView->invalidated.end(), a);
    };
    for (const Object& d : {dict, answerDict, nestedDict})
        EXPECT_TRUE(invalidated(d));
    const std::vector<Object> now = annots(0);
    // Five entries: the untouched comment, the restored one, its pop-up and the two replies.
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(now[0], other->GetAnnotDict());
    EXPECT_EQ(now[1], dict) << "at the end of the list, then its pop-up and thread";
    EXPECT_EQ(now[2], popupDict);
    EXPECT_EQ(now[3], answerDict);
    EXPECT_EQ(now[4], nestedDict);
    EXPECT_EQ(
        dict.get("M").toBytes(), CPDE_DateTime(QByteArray("D:20190101000000Z")).ToPDFDateString());
    EXPECT_EQ(nestedDict.get("M").toBytes(),
        CPDE_DateTime(QByteArray("D:20190303000000Z")).ToPDFDateString());
    auto* back = dynamic_cast<CPDE_MarkupAnnot*>(page(0)->FindAnnotByDict(dict));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->GetPopup(0), nullptr);
    ASSERT_EQ(back->CountReplies(), 1);
    // Replies are numbered from 1, so GetReply(1) is the first one.
    auto* backAnswer = dynamic_cast<CPDE_MarkupAnnot*>(back->GetReply(1));
    ASSERT_NE(backAnswer, nullptr);
    EXPECT_EQ(backAnswer->CountReplies(), 1);

    undo()->Redo(doc());
    EXPECT_EQ(annots(0).size(), 1u);
    EXPECT_EQ(docView->repaints, repaints + 1) << "a redone deletion repaints the window";
    checkSaved();
}

TEST_F(CommentHandlerTest, UndoingGroupUngroupsExactlyTheRecordedMembers)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    CPDE_MarkupAnnot* head = create();
    std::vector<CPDE_MarkupAnnot*> members;
    for (int i = 0; i < 3; ++i) {
        // The members are 20 wide and start at x 200, 230 and 260, so they do not overlap.
        members.push_back(create({float(200 + 30 * i), 200, float(220 + 30 * i), 220}));
        members.back()->JoinGroup(head);
    }
    // The item names two of the three members, although all three have joined. This lets the test
    // see whether undo goes by its record or empties the whole group.
    auto* item = new CPDE_MarkupAnnotGroupAnnotUndoItem(head, {members[0], members[1]}, 0);
    undo()->AddItem(doc(), item, kUndoDocumentStack);
    EXPECT_EQ(undoText(), QStringLiteral("Group"));
    undo()->Undo(doc());
    EXPECT_FALSE(members[0]->IsInGroup());
    EXPECT_FALSE(members[1]->IsInGroup());
    EXPECT_TRUE(members[2]->IsInGroup()) << "a member the item did not record stays";
    // Three members minus the two recorded ones leave one.
    EXPECT_EQ(head->CountGroupMembers(), 1);

    // Prepares what the redo has to correct: the focus is on a member, and the head is selected
    // while its members are not.
    page(0)->SetFocusAnnot(members[0]);
    doc()->AddSelectedAnnot(head);
    undo()->Redo(doc());
    EXPECT_TRUE(members[0]->IsInGroup());
    EXPECT_TRUE(members[1]->IsInGroup());
    // The member that stayed and the two that rejoin make three again.
    EXPECT_EQ(head->CountGroupMembers(), 3);
    EXPECT_EQ(page(0)->GetFocusAnnot(), head) << "the focus moves from a member to the head";
    EXPECT_TRUE(members[1]->IsSelected()) << "members of a selected head are selected";
}

TEST_F(CommentHandlerTest, MarkedStatusIsUndoneOnTheSameStateAnnotation)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create();
    // Sets the status through the module, which records the undo step itself; the test adds no
    // item.
    markup->SetMarkedStatus(annot, 1);
    EXPECT_EQ(undoText(), QStringLiteral("Set Status"));
    CPDE_MarkupAnnot* state = annot->GetLatestState("Marked", {});
    ASSERT_NE(state, nullptr);
    undo()->Undo(doc());
    // The same object is still the latest state after the undo, so the status is rewritten in
    // place and the annotation is not deleted.
    EXPECT_EQ(annot->GetLatestState("Marked", {}), state);
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Unmarked"));
    undo()->Redo(doc());
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Marked"));
}

TEST_F(CommentHandlerTest, DoubleClickOnAMemberTogglesTheHeadsNote)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* head = create();
    CPDE_MarkupAnnot* member = create({200, 200, 220, 220});
    member->JoinGroup(head);
    // The click arrives on the member, but focus and note belong to the head, as the next checks
    // show.
    EXPECT_EQ(handler->OnLButtonDblClk(view, member, 1, {0, 0}), 1);
    EXPECT_EQ(page(0)->GetFocusAnnot(), head);
    // Asks for the pop-up with 0, as the check on the member below does: the head has one after
    // the click, the member has none.
    CPDE_MarkupAnnotPopup* popup = head->GetPopup(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_TRUE(popup->IsNoteVisible(nullptr));
    EXPECT_EQ(member->GetPopup(0), nullptr);
    // The same click again closes the note; the pop-up object stays and is just no longer open.
    handler->OnLButtonDblClk(view, member, 1, {0, 0});
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_FALSE(popup->IsNoteVisible(nullptr));
}

TEST_F(CommentHandlerTest, ADeletedReplyReturnsAfterItsPreviousSiblingWithItsAnswers)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* parent = create();
    // The reply to delete stands between two siblings and has two answers of its own, so the test
    // can check its place, its siblings and the order of its answers.
    CPDE_MarkupAnnot* before = reply(parent);
    CPDE_MarkupAnnot* removed = reply(parent);
    CPDE_MarkupAnnot* after = reply(parent);
    CPDE_MarkupAnnot* firstAnswer = reply(removed);
    CPDE_MarkupAnnot* secondAnswer = reply(removed);
    const Object removedDict = removed->GetAnnotDict();
    // The flags are noted before the deletion, to prove that the restored reply has exactly these
    // again.
    const int flags = removed->GetFlags();
    const Object answers[] = {firstAnswer->GetAnnotDict(), secondAnswer->GetAnnotDict()};
    const Object beforeDict = before->GetAnnotDict();
    const Object afterDict = after->GetAnnotDict();
    RebuildAnnotRelations(parent);
    CPDE_MarkupAnnotPopup* popup = parent->GetPopup(1);
    // Fills the note window with the thread; the deletion below starts from there.
    popup->UpdateNote(view);
    FakeNote* note = notes->noteOf(view, parent);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->root.CountChildren(), 3);

    // Children of the note count from 0, replies of a comment from 1: child 1 here is the reply
    // that GetReply(2) returns further down.
    note->root.RemoveChild(1);
    EXPECT_FALSE(onPage(removedDict, 0));
    EXPECT_EQ(undoText(), QStringLiteral("Delete Reply"));

    undo()->Undo(doc());
    const std::vector<Object> now = annots(0);
    // Gives the position in the snapshot, or its size when the dictionary is missing. The presence
    // of the reply is therefore asserted before positions are compared.
    const auto at = [&](const Object& d) {
        return std::find(now.begin(), now.end(), d) - now.begin();
    };
    ASSERT_TRUE(onPage(removedDict, 0));
    EXPECT_EQ(at(removedDict), at(beforeDict) + 1) << "right after its previous sibling";
    EXPECT_EQ(removedDict.get("IRT"), parent->GetAnnotDict());
    auto* back = dynamic_cast<CPDE_MarkupAnnot*>(page(0)->FindAnnotByDict(removedDict));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFlags(), flags) << "not left hidden";
    // The parent's own list must be in the old order too, not just the page's list.
    ASSERT_EQ(parent->CountReplies(), 3);
    EXPECT_EQ(parent->GetReply(1)->GetAnnotDict(), beforeDict);
    EXPECT_EQ(parent->GetReply(2), back);
    EXPECT_EQ(parent->GetReply(3)->GetAnnotDict(), afterDict);
    ASSERT_EQ(back->CountReplies(), 2);
    EXPECT_EQ(back->GetReply(1)->GetAnnotDict(), answers[0]);
    EXPECT_EQ(back->GetReply(2)->GetAnnotDict(), answers[1]);
    EXPECT_EQ(note->root.CountChildren(), 3) << "the note shows it again";

    undo()->Redo(doc());
    // The redo takes the reply away together with its answers.
    EXPECT_FALSE(onPage(removedDict, 0));
    EXPECT_FALSE(onPage(answers[1], 0));
    checkSaved();
}

TEST_F(CommentHandlerTest, NoteEditsOfContentsAndColourAreUndone)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* parent = create();
    parent->SetContents(QStringLiteral("old"));
    CPDE_MarkupAnnot* answer = reply(parent);
    RebuildAnnotRelations(parent);
    CPDE_MarkupAnnotPopup* popup = parent->GetPopup(1);
    popup->UpdateNote(view);
    FakeNote* note = notes->noteOf(view, parent);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->root.CountChildren(), 1);

    // The test plays the part of the note window: it changes the fields of the fake note and then
    // sends the notification. Both the marked-up and the plain text are set; the comment ends up
    // with the plain "new".
    note->root.contents = QStringLiteral("<body><p>new</p></body>");
    note->root.plain = QStringLiteral("new");
    note->notify->OnContentsChanged(&note->root);
    EXPECT_EQ(undoText(), QStringLiteral("Edit Popup"));
    // The reply's item is borrowed from the note's children, which own it, and is used at once.
    FakeItem* answerItem = note->root.children[0].get();
    answerItem->contents = QStringLiteral("<body><p>re</p></body>");
    answerItem->plain = QStringLiteral("re");
    note->notify->OnContentsChanged(answerItem);
    EXPECT_EQ(undoText(), QStringLiteral("Edit Reply"));
    // Steps are undone last to first: this one empties the reply again, the next one gives the
    // comment back its "old".
    undo()->Undo(doc());
    EXPECT_TRUE(answer->GetContents().isEmpty());
    undo()->Undo(doc());
    EXPECT_EQ(parent->GetContents(), QStringLiteral("old"));
    undo()->Redo(doc());
    EXPECT_EQ(parent->GetContents(), QStringLiteral("new"));

    parent->SetColor(MakeColorRef(0, 0, 255), 0);
    // The same form as in the red check above: colour space 2, then the components 0, 1, 0, which
    // is green.
    note->root.color = {2, 0, 1, 0, 0};
    note->notify->OnColorChanged(&note->root);
    EXPECT_EQ(undoText(), QStringLiteral("Reset reply color"));
    undo()->Undo(doc());
    COLORREF color = 0;
    ASSERT_TRUE(parent->GetColor(&color));
    EXPECT_EQ(color, MakeColorRef(0, 0, 255));
    // The undo must also reach the open note, where blue 255 is the third component at 1.0.
    EXPECT_FLOAT_EQ(note->root.color.c3, 1.0f);
    checkSaved();
}

// Records the triggered actions; the first run opens the page again, as an action could.
class RecordingExecutor : public CPDE_ActionHandler {
public:
    BOOL DoTriggeredAction(
        const Object& action, int trigger, IPDE_PEDocument* doc, IPDE_DocView* view) override
    {
        // The run is recorded before reenter is called, so the list stays in the order in which
        // the actions started.
        runs.push_back({action.get("N").toName(), trigger, doc, view});
        // Called on each run while it is set. The test depends on the handler refusing the nested
        // action: one that got through would come back here and recurse without end.
        if (reenter)
            reenter();
        return 1;
    }
    struct Run {
        std::string name;
        int trigger;
        IPDE_PEDocument* doc;
        IPDE_DocView* view;
    };
    std::vector<Run> runs;
    std::function<void()> reenter;
};

TEST_F(CommentHandlerTest, PageActionsRunWithTheirTriggersOnceAtATime)
{
    openActive({pageWithAnnots("")});
    FakeDocView* docView = addDocView();
    FakePageView* view = docView->show(page(0));
    CPDE_MarkupAnnot* annot = create();
    Object aa = Object::newDictionary(*doc()->GetPDFDocument());
    for (const char* key : {"PO", "PC"}) {
        Object action = Object::newDictionary(*doc()->GetPDFDocument());
        action.set("S", Object::name("Named"));
        // Each action carries its own trigger key as its name, so the recorded runs tell which of
        // the two was executed.
        action.set("N", Object::name(key));
        aa.set(key, action);
    }
    annot->GetAnnotDict().set("AA", aa);

    CPDE_MarkupAnnot* plain = create({10, 10, 20, 20});
    handler->OnPageOpen(view, plain);  // no executor yet, no actions: nothing to run

    RecordingExecutor executor;
    // The executor lives on the stack, so the installed handler is remembered and put back before
    // the function ends.
    CPDE_ActionHandler* installed = app->GetActionHandler();
    app->SetActionHandler(&executor);
    executor.reenter = [&] { handler->OnPageOpen(view, annot); };
    handler->OnPageOpen(view, annot);
    handler->OnPageClose(view, annot);
    handler->OnPageOpen(view, plain);
    // Restored before the first ASSERT, which leaves the function at once when it fails and would
    // otherwise leave the app with a pointer to a destroyed object.
    app->SetActionHandler(installed);

    // Two runs come from the annotated comment, one for opening and one for closing. The nested
    // opening and the comment without actions add none.
    ASSERT_EQ(executor.runs.size(), 2u) << "an action started by an action does not run";
    EXPECT_EQ(executor.runs[0].name, "PO");
    EXPECT_EQ(executor.runs[0].trigger, 6);
    EXPECT_EQ(executor.runs[1].name, "PC");
    EXPECT_EQ(executor.runs[1].trigger, 7);
    // The action receives the document view, although the handler was called with a page view.
    EXPECT_EQ(executor.runs[1].view, docView);
    for (const auto& run : executor.runs)
        EXPECT_EQ(run.doc, doc());
}

// The keys an item carries as entries (the "Popup" and "Reply" children are no entries).
std::vector<std::string> entryKeys(pugi::xml_node item)
{
    std::vector<std::string> keys;
    for (pugi::xml_node child : item.children())
        if (child.attribute("Type"))
            keys.push_back(child.name());
    return keys;
}

// An entry whose stream data names a clipboard file that does not exist.
void damage(pugi::xml_node item)
{
    // Appended behind the entries the item already has, so a paste that takes the children in
    // order has read good entries before it meets this one.
    pugi::xml_node entry = item.append_child("Extra");
    entry.append_attribute("Type") = 9;
    pugi::xml_node stream = entry.append_child("Extra");
    stream.append_attribute("Type") = 7;
    stream.append_child("Extra").append_attribute("Type") = 6;
    pugi::xml_node data = stream.append_child("Stream");
    data.append_attribute("Type") = 99;
    // The data is given as a path and a size instead of inline text; as nothing exists at the
    // path, reading it fails.
    data.append_attribute("Value") = "/nonexistent/QelPDF-gone";
    data.append_attribute("Size") = 5;
}

TEST_F(CommentHandlerTest, CopiedCommentsFilterTheirKeysByKindAndCarryPopupAndReplies)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    struct Case {
        QByteArray subtype;
        // Keys in left must not appear in the item; keys in kept must appear exactly once.
        std::vector<const char*> left, kept;
    };
    // The two kinds differ in /AP: a free text takes its appearance along, a circle leaves it
    // behind.
    const Case cases[] = {
        {"FreeText", {"P", "M", "CreationDate", "NM", "Popup"}, {"Rect", "Subtype", "AP"}},
        {"Circle", {"P", "M", "CreationDate", "NM", "Popup", "AP"}, {"Rect", "Subtype", "IC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype.toStdString());
        CPDE_MarkupAnnot* annot = create({100, 600, 200, 650}, 0, c.subtype);
        ASSERT_NE(annot, nullptr);
        Object dict = annot->GetAnnotDict();
        dict.set("M", Object::string(QByteArray("D:20200101000000Z")));
        dict.set("CreationDate", Object::string(QByteArray("D:20190101000000Z")));
        dict.set("NM", Object::string(QByteArray("name-1")));
        // Even an empty array counts as a value and has to be copied.
        dict.set("IC", Object::newArray(dict.document()));
        dict.set("Contents", Object::textString(QStringLiteral("Hello")));
        Object ap = Object::newDictionary(dict.document());
        // The appearance is an indirect stream, so copying the free text has to follow a reference
        // and carry stream data.
        ap.set("N",
            Object::addIndirect(dict.document(),
                Object::newStream(dict.document(), "0 0 m", qx::pdfcore::StreamEncoding::None)));
        dict.set("AP", ap);
        CPDE_MarkupAnnot* answer = reply(annot);
        answer->SetContents(QStringLiteral("Reply"));
        RebuildAnnotRelations(annot);

        pugi::xml_node item = handler->CopyToClipboard(annot);
        ASSERT_TRUE(item);
        EXPECT_STREQ(item.name(), "Annot");
        // The item remembers the object number of the comment it was copied from.
        EXPECT_EQ(item.attribute("ObjNum").as_int(), dict.objectNumber());
        const std::vector<std::string> keys = entryKeys(item);
        for (const char* left : c.left)
            EXPECT_EQ(std::count(keys.begin(), keys.end(), left), 0) << left;
        for (const char* kept : c.kept)
            EXPECT_EQ(std::count(keys.begin(), keys.end(), kept), 1) << kept;
        // A free text has no pop-up; others take one with them, without its parent link.
        const pugi::xml_node popup = item.child("Popup");
        // Follows the subtype alone and covers both cases: present for the circle, absent for the
        // free text.
        EXPECT_EQ(bool(popup), c.subtype != "FreeText");
        if (popup) {
            EXPECT_FALSE(popup.attribute("ObjNum"));
            EXPECT_FALSE(popup.child("Parent"));
            EXPECT_TRUE(popup.child("Rect"));
        }
        const pugi::xml_node replies = item.child("Reply");
        ASSERT_TRUE(replies);
        ASSERT_EQ(std::distance(replies.begin(), replies.end()), 1);
        const pugi::xml_node copiedReply = replies.first_child();
        EXPECT_STREQ(copiedReply.name(), "Reply");
        // The link to the parent is left out of the copied reply, since the pasted reply must
        // point to the pasted comment. Its name is copied, but the paste replaces it, as checked
        // further down.
        EXPECT_FALSE(copiedReply.child("IRT"));
        EXPECT_TRUE(copiedReply.child("NM"));

        // Pasted: at the target rectangle, created when modified, with its pop-up and reply.
        const Rect target {300, 100, 400, 150};
        auto* pasted =
            dynamic_cast<CPDE_MarkupAnnot*>(handler->PasteFromClipboard(item, page(0), target));
        ASSERT_NE(pasted, nullptr);
        expectRect(pasted->GetRect(), target);
        const Object pastedDict = pasted->GetAnnotDict();
        ASSERT_TRUE(pastedDict.get("M").isString());
        EXPECT_EQ(pastedDict.get("CreationDate").toBytes(), pastedDict.get("M").toBytes());
        EXPECT_NE(pastedDict.get("NM").toBytes(), QByteArray("name-1"));
        EXPECT_EQ(pasted->GetContents(), QStringLiteral("Hello"));
        if (c.subtype != "FreeText") {
            const Object pastedPopup = pastedDict.get("Popup");
            ASSERT_TRUE(pastedPopup.isDictionary());
            // The pasted comment needs a pop-up of its own that points back to it; sharing the
            // source's pop-up would tie the two comments together.
            EXPECT_NE(pastedPopup, dict.get("Popup"));
            EXPECT_EQ(pastedPopup.get("Parent"), pastedDict);
        }
        ASSERT_EQ(pasted->CountReplies(), 1);
        const Object pastedReply = pasted->GetReply(1)->GetAnnotDict();
        EXPECT_EQ(pasted->GetReply(1)->GetContents(), QStringLiteral("Reply"));
        EXPECT_EQ(pastedReply.get("IRT"), pastedDict);
        EXPECT_NE(pastedReply.get("NM").toBytes(), answer->GetAnnotDict().get("NM").toBytes());
        EXPECT_TRUE(undoText().startsWith(QStringLiteral("Create ")));
        // One undo takes back the paste, so the next case does not start with this copy on the
        // page.
        undo()->Undo(doc());
        EXPECT_FALSE(onPage(pastedDict, 0));
    }
    checkSaved();
}

TEST_F(CommentHandlerTest, FailedClipboardTransfersLeaveNothingBehind)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create();
    ASSERT_NE(annot, nullptr);

    // Stream data too large for the clipboard text, with no folder to keep it in.
    Object dict = annot->GetAnnotDict();
    dict.set("Extra",
        Object::addIndirect(dict.document(),
            Object::newStream(dict.document(),
                QByteArray(CPDE_AnnotClipboard::kInlineStreamLimit + 1, 'x'),
                qx::pdfcore::StreamEncoding::None)));
    // No folder can be created under /proc on Linux, so storing the stream fails and with it the
    // copy.
    qx::annot::note::ClipboardFiles::setFolder(QStringLiteral("/proc/no-clipboard-folder"));
    EXPECT_FALSE(handler->CopyToClipboard(annot));
    // The folder is a static setting, so it is reset before the copies below, which have to
    // succeed.
    qx::annot::note::ClipboardFiles::setFolder({});
    EXPECT_FALSE(handler->GetItemDocument().first_child()) << "no half-written item stays";
    // Without this, the later copies would carry the oversized stream as well.
    dict.remove("Extra");

    CPDE_MarkupAnnot* answer = reply(annot);
    answer->SetContents(QStringLiteral("Reply"));
    RebuildAnnotRelations(annot);
    enum Damaged { Comment, Reply };
    for (Damaged damaged : {Comment, Reply}) {
        SCOPED_TRACE(damaged == Comment ? "comment" : "reply");
        // Copied anew in each pass, because damage() changes the item in place.
        pugi::xml_node item = handler->CopyToClipboard(annot);
        ASSERT_TRUE(item);
        // Damages either the comment itself or its first reply, to show how far each failure
        // reaches.
        damage(damaged == Comment ? item : item.child("Reply").first_child());
        const size_t before = annots(0).size();
        CPDE_Annot* pasted = handler->PasteFromClipboard(item, page(0), {0, 0, 10, 10});
        if (damaged == Comment) {
            EXPECT_EQ(pasted, nullptr);
            EXPECT_EQ(annots(0).size(), before) << "no empty annotation stays on the page";
        } else {
            // The comment and its pop-up arrive; the unreadable reply does not.
            auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(pasted);
            ASSERT_NE(markup, nullptr);
            EXPECT_EQ(markup->CountReplies(), 0);
            // Two more entries than before: the pasted comment and its pop-up. The failed reply
            // must not leave an empty annotation as a third.
            EXPECT_EQ(annots(0).size(), before + 2);
        }
    }
    checkSaved();
}

}  // namespace
