// Comment pop-ups: the pop-up annotation, its default placement, permission, note windows on
// split views and the edits note windows report, on real documents and page facades.
#include "note_fixture.h"

#include "host/pe_document.h"
#include "pdfcore/save.h"

#include <cmath>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Rect;

// The helpers create annotations through the real page, so counts and dictionaries are the ones a
// saved file would have. Tests that show windows must first add a document view and show the page
// in it, because windows are looked up by page view.
class PopupTest : public NoteTestBase {
protected:
    // Null when the page creates nothing or the object is not a markup comment. The top edge of
    // the default rectangle, 700, is the top that the default placement tests expect for the
    // pop-up.
    CPDE_MarkupAnnot* create(
        const QByteArray& subtype, const Rect& rect = {100, 600, 200, 700}, int pageIndex = 0)
    {
        return dynamic_cast<CPDE_MarkupAnnot*>(page(pageIndex)->CreateAnnot(subtype, rect));
    }

    // A reply to `parent` (Text, RT /R) or, with `state`, a review state.
    CPDE_MarkupAnnot* reply(CPDE_MarkupAnnot* parent)
    {
        // The reply gets an empty rectangle. Tests that need the parent's reply list run
        // RebuildAnnotRelations after making their replies.
        CPDE_MarkupAnnot* r = create("Text", Rect {0, 0, 0, 0});
        r->SetInReplyTo(parent);
        Object dict = r->GetAnnotDict();
        dict.set("RT", Object::name("R"));
        return r;
    }

    // Reads the four numbers in stored order without sorting them, so an inverted rectangle stays
    // visible as such.
    static Rect rectOf(const Object& dict)
    {
        const Object r = dict.get("Rect");
        return {float(r.at(0).toReal()), float(r.at(1).toReal()), float(r.at(2).toReal()),
            float(r.at(3).toReal())};
    }

    // Half a unit of tolerance, because positions pass through whole device pixels on the way.
    void expectRect(const Rect& got, const Rect& want)
    {
        EXPECT_NEAR(got.x0, want.x0, 0.5);
        EXPECT_NEAR(got.y0, want.y0, 0.5);
        EXPECT_NEAR(got.x1, want.x1, 0.5);
        EXPECT_NEAR(got.y1, want.y1, 0.5);
    }
};

// Creates the pop-up at two zooms and checks the object, its links and its place. The stored size
// does not depend on the zoom, while the left edge does.
TEST_F(PopupTest, NewPopupIsWrittenAndPlacedFlushRightAtTheCommentsTop)
{
    // The note is 240 x 160 pixels at 96 dpi, so 180 x 120 page units whatever the zoom; its
    // right edge on the screen is the page's right edge (page x 612 - 240 / zoom on the left).
    struct Case {
        float zoom;
        Rect want;
    };
    // At zoom 1 the 240 pixels are 240 units, so the left edge is 612 - 240 = 372 and the right
    // one 372 + 180 = 552. At zoom 2 they are 120 units, giving 492 and 672, so the stored
    // rectangle reaches past the page's 612. In both cases the top is the comment's 700 and the
    // bottom 700 - 120 = 580.
    for (const Case& c : {Case {1.0f, {372, 580, 552, 700}}, Case {2.0f, {492, 580, 672, 700}}}) {
        SCOPED_TRACE(c.zoom);
        openActive({pageWithAnnots("")});
        addDocView()->show(page(0), c.zoom);
        CPDE_MarkupAnnot* annot = create("Square");
        ASSERT_NE(annot, nullptr);
        // Counted after the comment exists, so the difference below is the pop-up alone.
        const int before = page(0)->CountAnnots();
        CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
        ASSERT_NE(popup, nullptr);
        // Asking again returns the same object. The count is checked after both calls, so a second
        // annotation would show up there.
        EXPECT_EQ(annot->GetPopup(1), popup);
        EXPECT_EQ(page(0)->CountAnnots(), before + 1);
        const Object dict = annot->GetAnnotDict().get("Popup");
        ASSERT_TRUE(dict.isDictionary());
        EXPECT_TRUE(dict.get("Subtype").isName("Popup"));
        EXPECT_TRUE(dict.get("Type").isName("Annot"));
        EXPECT_EQ(dict.get("F").toInt(), 28);
        // The link goes both ways: /Popup on the comment and /Parent on the pop-up.
        EXPECT_EQ(dict.get("Parent"), annot->GetAnnotDict());
        expectRect(rectOf(dict), c.want);
        checkSaved();
        // The next round opens a new document, so this one closes first, and only then are the
        // views it points to freed.
        closeDocument();
        docViews.clear();
    }
}

TEST_F(PopupTest, StoredEmptyOrInvertedRectangleMovesToTheDefaultPlacement)
{
    // The first rectangle has no area and the second has its corners swapped (x 300 to 200).
    // Neither can be shown, so both count as having no placement.
    for (const Rect& stored : {Rect {0, 0, 0, 0}, Rect {300, 300, 200, 200}}) {
        openActive({pageWithAnnots("")});
        addDocView()->show(page(0));
        CPDE_MarkupAnnot* annot = create("Square");
        auto* stub = dynamic_cast<CPDE_Annot*>(page(0)->CreateAnnot("Popup", stored));
        ASSERT_NE(stub, nullptr);
        // Both links are written by hand because the pop-up was created as a bare annotation. They
        // must be there before GetPopup is called, or it would find nothing to take over.
        annot->GetAnnotDict().set("Popup", stub->GetAnnotDict());
        stub->GetAnnotDict().set("Parent", annot->GetAnnotDict());
        const int before = page(0)->CountAnnots();
        ASSERT_NE(annot->GetPopup(1), nullptr);
        EXPECT_EQ(page(0)->CountAnnots(), before) << "the stored pop-up is taken over";
        // The stored pop-up's own dictionary now holds the default rectangle for zoom 1, so it was
        // corrected in place and not replaced.
        expectRect(rectOf(stub->GetAnnotDict()), {372, 580, 552, 700});
        closeDocument();
        docViews.clear();
    }
}

// The first comment gets its pop-up and window while editing is allowed, and the second has none.
// Taking the permission away then covers both changing an existing pop-up and creating a new one.
TEST_F(PopupTest, WithoutPermissionNothingIsWrittenButWindowsStillShow)
{
    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* annot = create("Square");
    CPDE_MarkupAnnot* other = create("Square", {100, 100, 150, 150});
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    popup->ShowNote(1, view);
    const Object popupDict = popup->GetPopupDict();
    // Read before the permission is removed, as the reference for the two attempts to move the
    // pop-up below.
    const Rect storedRect = rectOf(popupDict);

    // Clears the single bit 32 and leaves the other permissions granted, so the refusals below
    // come from this bit.
    source->GetFacade()->SetUserPermissions(0xFFFFFFFFu & ~32u);
    ASSERT_EQ(doc()->CheckPermission(32), 0u);
    const int count = page(0)->CountAnnots();
    // A refused creation must leave no trace: no object, no annotation on the page and no /Popup
    // entry.
    EXPECT_EQ(other->GetPopup(1), nullptr);
    EXPECT_EQ(page(0)->CountAnnots(), count);
    EXPECT_FALSE(other->GetAnnotDict().contains("Popup"));

    // The call reports that nothing was written, yet the open state in memory changes. The window
    // can follow the user while the dictionary stays as it was.
    EXPECT_EQ(popup->SetOpen(1), 0);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_FALSE(popupDict.contains("Open"));
    popup->SetPopupRect({1, 2, 3, 4});
    expectRect(rectOf(popupDict), storedRect);
    FakeNote* note = notes->noteOf(view, annot);
    ASSERT_NE(note, nullptr);
    popup->ShowNote(0, view);
    EXPECT_FALSE(note->visible);
    popup->ShowNote(1, view);
    EXPECT_TRUE(note->visible);
    // The note's notify is the pop-up's own class, so the test can call it as a window would. Here
    // it has to refuse both the move and the edit.
    auto* notify = static_cast<CPDE_MarkupAnnotPopupNotify*>(note->notify);
    EXPECT_EQ(notify->OnNoteRectChanged({0, 0, 50, 50}), 0);
    expectRect(rectOf(popupDict), storedRect);
    EXPECT_EQ(notify->CanEditItem(&note->root), 0);
}

TEST_F(PopupTest, FirstShowingFillsEverySplitViewAndSettersCreateMissingWindows)
{
    openActive({pageWithAnnots("")});
    // Two split views of one page: the left is the active one at zoom 1, the right is at zoom 2
    // and not active.
    FakePageView* left = addDocView()->show(page(0));
    FakePageView* right = addDocView(false)->show(page(0), 2.0f);
    CPDE_MarkupAnnot* annot = create("Square");
    // Author and colour are set while no window exists, so finding them in the windows later shows
    // that the first filling reads them from the annotation.
    annot->SetAuthor(QStringLiteral("Ann"));
    annot->SetColor(MakeColorRef(255, 0, 0), 0);
    CPDE_MarkupAnnot* r = reply(annot);
    RebuildAnnotRelations(annot);
    ASSERT_EQ(annot->CountReplies(), 1);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(notes->created, 0) << "no window before the note is shown";

    // A null view means every view that shows the page.
    popup->ShowNote(1, nullptr);
    EXPECT_TRUE(popup->IsInitialised());
    for (FakePageView* view : {left, right}) {
        FakeNote* note = notes->noteOf(view, annot);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->visible);
        // Zero shows that each suspension of updates during the filling was ended again.
        EXPECT_EQ(note->suspended, 0);
        EXPECT_EQ(note->root.author, QStringLiteral("Ann"));
        // In colour space 2 the components c1 to c3 are red, green and blue from 0 to 1, so 255
        // red arrives as 1.0.
        EXPECT_EQ(note->root.color.colorSpace, 2);
        EXPECT_FLOAT_EQ(note->root.color.c1, 1.0f);
        ASSERT_EQ(note->root.CountChildren(), 1) << "the reply item is built before showing";
        EXPECT_EQ(note->root.children[0]->annot, r);
        // Filled, then shown.
        const auto show = std::find(note->log.begin(), note->log.end(), "show");
        // The search stops at the first "show" and returns that position when it finds nothing, so
        // a different result proves that the edit state was set earlier.
        EXPECT_NE(std::find(note->log.begin(), show, "edit-state"), show);
    }
    EXPECT_TRUE(popup->IsNoteVisible(nullptr));
    EXPECT_EQ(popup->CountNoteWindows(), 2);
    // Rebuilding the items replaces them; the replies stay.
    const int annots = page(0)->CountAnnots();
    // The fake window reports a removed child as a deletion, and such a report deletes the
    // annotation behind it. The rebuild must drop old items without that effect, which the
    // unchanged annotation and reply counts check.
    popup->RebuildReplyItems(nullptr);
    popup->RebuildNoteItems(nullptr);
    EXPECT_EQ(page(0)->CountAnnots(), annots);
    EXPECT_EQ(annot->CountReplies(), 1);
    EXPECT_EQ(notes->noteOf(right, annot)->root.CountChildren(), 1);

    // The first call destroys the window and the second finds none. The left window stays, so the
    // two views now differ.
    EXPECT_TRUE(popup->DestroyNoteWindow(right));
    EXPECT_FALSE(popup->DestroyNoteWindow(right));
    EXPECT_FALSE(popup->IsNoteVisible(nullptr)) << "the views disagree";
    popup->SetNoteColor(MakeColorRef(0, 0, 255), 0, nullptr);
    // Looked up again, because the earlier right window has been destroyed and this is a new
    // object.
    FakeNote* again = notes->noteOf(right, annot);
    ASSERT_NE(again, nullptr) << "setting the colour on all views creates the missing window";
    EXPECT_FLOAT_EQ(again->root.color.c3, 1.0f);
    EXPECT_FLOAT_EQ(notes->noteOf(left, annot)->root.color.c3, 1.0f);
}

// The host is replaced by one whose read mode can be switched while the test runs. The window is
// made before read mode starts, so hiding and showing act on an existing window.
TEST_F(PopupTest, ReadModeRefusesToShowButHides)
{
    struct ReadModeHost : CPE_AppImpl {
        BOOL IsReadMode() override { return readMode; }
        BOOL readMode = 0;
    };
    // The first host must be torn down completely before the second loads its modules, and its
    // window manager goes with it.
    app->Teardown();
    app.reset();
    // The plain pointer is kept to switch the mode later; `app` owns the host.
    auto* readHost = new ReadModeHost();
    app.reset(readHost);
    app->SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
    app->SetModuleFactory(qx::host::kRowMarkupAnnot, &CreateMarkupAnnotModule);
    ASSERT_TRUE(app->LoadModules());
    module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(app.get()));
    module->RegisterAnnotHandler(&square);
    // The manager belongs to the new host, so the pointer from SetUp is replaced. `markup` is not
    // fetched again and must not be used in this test.
    notes = g_popupMgr;

    openActive({pageWithAnnots("")});
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnotPopup* popup = create("Square")->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    popup->ShowNote(1, view);
    ASSERT_TRUE(popup->IsNoteVisible(view));
    readHost->readMode = 1;
    popup->ShowNote(0, view);
    EXPECT_FALSE(popup->IsNoteVisible(view));
    // The requests to show the note and its rope are ignored silently: the window stays, but both
    // flags remain off.
    popup->ShowNote(1, view);
    popup->ShowNoteRope(1, view);
    FakeNote* note = notes->noteOf(view, comment(0));
    EXPECT_FALSE(note->visible);
    EXPECT_FALSE(note->rope);
}

// Builds a tree in which R answers the parent, A1 and A2 answer R, and A3 answers A1. Deleting R's
// item once must remove all four annotations and leave the parent.
TEST_F(PopupTest, DeletingAReplyDeletesItsWholeThreadParentSideFirst)
{
    struct Recorder : IPDE_CommentsListener {
        void OnAnnotRemoving(IPDE_PEDocument*, CPDE_Annot* a) override
        {
            QString author;
            // The name is read during the callback, while the annotation still exists; afterwards
            // only the copied text may be used.
            a->GetAuthor(&author);
            removed.push_back(author);
        }
        void OnAnnotChanged(IPDE_PEDocument*, CPDE_Annot*) override {}
        std::vector<QString>& removed;
        explicit Recorder(std::vector<QString>& r)
            : removed(r)
        {}
    };
    std::vector<QString> removed;
    ASSERT_EQ(markup->AddListener(new Recorder(removed)), 1);

    openActive({pageWithAnnots("")});
    doc()->SetAuthorMode(2);
    FakePageView* view = addDocView()->show(page(0));
    CPDE_MarkupAnnot* parent = create("Square");
    CPDE_MarkupAnnot* r = reply(parent);
    CPDE_MarkupAnnot* a1 = reply(r);
    CPDE_MarkupAnnot* a2 = reply(r);
    CPDE_MarkupAnnot* a3 = reply(a1);
    const char* names[] = {"R", "A1", "A2", "A3"};
    CPDE_MarkupAnnot* thread[] = {r, a1, a2, a3};
    for (int i = 0; i < 4; ++i)
        thread[i]->SetAuthor(QString::fromLatin1(names[i]));
    // The reply lists must be current before the note is filled, because its items are built from
    // them.
    RebuildAnnotRelations(parent);
    CPDE_MarkupAnnotPopup* popup = parent->GetPopup(1);
    // Fills the window without showing it, which is enough to get the item tree.
    popup->UpdateNote(view);
    FakeNote* note = notes->noteOf(view, parent);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->root.CountChildren(), 1);
    FakeItem* item = note->root.children[0].get();
    ASSERT_EQ(item->CountChildren(), 2);
    const int before = page(0)->CountAnnots();

    // The notify is called directly instead of through RemoveChild, which would free the item.
    // That way the item is still there to show that its annotation pointer was cleared.
    note->notify->OnItemDeleted(item);
    EXPECT_EQ(page(0)->CountAnnots(), before - 4);
    // The order goes level by level, R, then A1 and A2, then A3. Following each branch to its end
    // would give R, A1, A3, A2 instead.
    EXPECT_EQ(removed, (std::vector<QString> {"R", "A1", "A2", "A3"}));
    EXPECT_EQ(item->annot, nullptr);
    EXPECT_EQ(parent->CountReplies(), 0);
    // Another view's item of the same reply names a deleted annotation: nothing more happens.
    FakeItem stale(note, &note->root);
    // The pointer refers to an annotation that is already gone. It may be compared with known ones
    // but must not be followed.
    stale.annot = a2;
    note->notify->OnItemDeleted(&stale);
    EXPECT_EQ(page(0)->CountAnnots(), before - 4);
    checkSaved();
}

TEST_F(PopupTest, NoteEditsComeBackToTheAnnotations)
{
    openActive({pageWithAnnots("")});
    FakePageView* left = addDocView()->show(page(0));
    FakePageView* right = addDocView(false)->show(page(0));
    CPDE_MarkupAnnot* annot = create("Square");
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    // Makes and fills a window in both views, so an edit in one can be checked in the other.
    popup->UpdateNote(nullptr);
    FakeNote* note = notes->noteOf(left, annot);
    FakeNote* other = notes->noteOf(right, annot);
    ASSERT_TRUE(note && other);

    // Rich and plain text are both written because the fake does not derive one from the other.
    // The annotation's contents come from the plain text, while the other window receives the rich
    // text.
    note->root.contents = QStringLiteral("<body><p>hi</p></body>");
    note->root.plain = QStringLiteral("hi");
    note->notify->OnContentsChanged(&note->root);
    EXPECT_EQ(annot->GetContents(), QStringLiteral("hi"));
    EXPECT_EQ(other->root.contents, note->root.contents) << "copied into the other view";
    // The modification date serves as the sign of a write: reporting the same text again must not
    // touch it.
    const QByteArray stamp = annot->GetAnnotDict().get("M").toBytes();
    note->notify->OnContentsChanged(&note->root);
    EXPECT_EQ(annot->GetAnnotDict().get("M").toBytes(), stamp) << "the same text changes nothing";

    // The reverse of filling: space 2 with green at 1 must come back as the colour 0, 255, 0.
    note->root.color = {2, 0, 1, 0, 0};
    note->notify->OnColorChanged(&note->root);
    COLORREF color = 0;
    ASSERT_TRUE(annot->GetColor(&color));
    EXPECT_EQ(color, MakeColorRef(0, 255, 0));

    note->root.author = QStringLiteral("Bob");
    note->notify->OnAuthorChanged(&note->root);
    note->root.subject = QStringLiteral("Check");
    note->notify->OnSubjectChanged(&note->root);
    QString text;
    annot->GetAuthor(&text);
    EXPECT_EQ(text, QStringLiteral("Bob"));
    annot->GetSubject(&text);
    EXPECT_EQ(text, QStringLiteral("Check"));

    // The window is 240 x 160 pixels. At 96 dpi that is 240 * 72 / 96 = 180 by 160 * 72 / 96 = 120
    // page units, the size expected below.
    EXPECT_EQ(note->notify->OnNoteRectChanged({100, 100, 340, 260}), 1);
    const Rect stored = popup->GetPopupRect();
    EXPECT_NEAR(stored.x1 - stored.x0, 180, 0.5);
    EXPECT_NEAR(stored.y1 - stored.y0, 120, 0.5);
    // The other view's window takes over the new position too, although only one window reported
    // the move.
    EXPECT_EQ(other->rect.x0, 100);

    note->notify->OnNoteOpenChanged(1);
    EXPECT_TRUE(popup->GetPopupDict().get("Open").toBool());
    // Both windows are shown first, so the hidden state checked below can only come from closing
    // the note in one of them.
    popup->ShowNote(1, nullptr);
    note->notify->OnNoteOpenChanged(0);
    EXPECT_FALSE(popup->GetPopupDict().get("Open").toBool(true));
    EXPECT_FALSE(note->visible || other->visible);

    // A new item starts without an annotation. OnItemAdded has to create the reply and tie it to
    // the item, as the checks below expect.
    IPWL_NoteItem* added = note->AddChildItem(&note->root);
    note->notify->OnItemAdded(added);
    ASSERT_NE(added->GetAnnot(), nullptr);
    EXPECT_EQ(annot->CountReplies(), 1);
    checkSaved();
}

// Covers the pop-up's life after creation: saving, loading, moving to another page and deletion.
TEST_F(PopupTest, PopupIsAttachedAgainOnReopeningAndMovesWithItsPage)
{
    openActive({pageWithAnnots(""), pageWithAnnots("")});
    addDocView()->show(page(0));
    CPDE_MarkupAnnot* annot = create("Square");
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    ASSERT_NE(popup, nullptr);
    // Set before saving so that the open state has to survive in the file.
    popup->SetOpen(1);
    const Rect placed = popup->GetPopupRect();
    const QByteArray bytes = qx::pdfcore::saveToMemory(*doc()->GetPDFDocument());
    EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
    // The document closes before the views are freed; the second half works on the saved bytes and
    // shows no view at all.
    closeDocument();
    docViews.clear();

    openBytes(bytes);
    app->SetActiveDocumentQuietly(doc());
    CPDE_MarkupAnnot* reopened = nullptr;
    // The comment is searched by subtype, since the page also holds the pop-up and the test does
    // not rely on their order.
    for (int i = 0; i < page(0)->CountAnnots(); ++i)
        if (auto* m = comment(i); m && m->GetCoreSubtype() == "Square")
            reopened = m;
    ASSERT_NE(reopened, nullptr);
    // The argument 0 only looks up and never creates, so a result proves that loading attached the
    // stored pop-up.
    CPDE_MarkupAnnotPopup* again = reopened->GetPopup(0);
    ASSERT_NE(again, nullptr) << "made from the stored /Popup when loaded";
    EXPECT_TRUE(again->IsOpen());
    expectRect(again->GetPopupRect(), placed);

    // Only the pop-up moves; its comment stays on the first page. The dictionary must be found on
    // the new page and no longer on the old one.
    again->MoveToPage(page(0), page(1));
    EXPECT_EQ(page(1)->FindAnnotByDict(again->GetPopupDict()) != nullptr, true);
    EXPECT_EQ(page(0)->FindAnnotByDict(again->GetPopupDict()), nullptr);
    // Deleting has to find the pop-up on the page it was moved to. That page was empty before, so
    // its count returns to 0.
    reopened->DeletePopup();
    EXPECT_EQ(reopened->GetPopup(0), nullptr);
    EXPECT_EQ(page(1)->CountAnnots(), 0);
    checkSaved();
}

}  // namespace
