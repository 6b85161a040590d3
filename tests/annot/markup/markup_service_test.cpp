// The "MarkupAnnot" module on the real host: its load, the comments service and the markup
// handler the framework consults.
#include "note_fixture.h"

#include "annot/markup/markup_events.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

#include <pugixml.hpp>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Rect;

// These tests call the comments service and its markup handler directly on a real host, then check
// three places: the annotation objects and their dictionaries, the annotation count of the page,
// and the fake note windows. Several end with checkSaved() after changing the document.
class MarkupServiceTest : public NoteTestBase {
protected:
    CPDE_MarkupAnnot* create(const QByteArray& subtype, const Rect& rect = {100, 600, 200, 700})
    {
        // Yields null when the subtype has no handler that makes markup objects, as with "Circle"
        // below. The default rectangle is 100 by 100 points.
        return dynamic_cast<CPDE_MarkupAnnot*>(page(0)->CreateAnnot(subtype, rect));
    }

    void setEmail(const QString& address)
    {
        // An empty address is passed as a null pointer and not as a pointer to an empty string.
        // The test that sets an address uses this form to take it back.
        app->GetRegistryManager()->WriteProfileString(QStringLiteral("Settins\\Identity"),
            QStringLiteral("EmailAddress"), address.isEmpty() ? nullptr : &address);
    }
};

// Counts change reports in an int owned by the test, which must outlive the listener. Removals are
// ignored, so they can't disturb the count.
struct CountingListener : IPDE_CommentsListener {
    explicit CountingListener(int* changed)
        : changed(changed)
    {}
    void OnAnnotRemoving(IPDE_PEDocument*, CPDE_Annot*) override {}
    void OnAnnotChanged(IPDE_PEDocument*, CPDE_Annot*) override { ++*changed; }
    int* changed;
};

TEST_F(MarkupServiceTest, ModuleLoadsAfterBaseAnnotAndInstallsItsServices)
{
    // The module object has several interface bases whose addresses may differ, so it is cast to
    // the type each getter returns before the pointers are compared.
    EXPECT_EQ(app->GetModuleByName("MarkupAnnot"), static_cast<IPDE_Module*>(markup));
    EXPECT_EQ(app->GetCommentsService(), static_cast<IPDE_CommentsAnnot*>(markup));
    EXPECT_EQ(module->GetMarkupHandler(),
        static_cast<IPDE_AnnotMarkupHandler*>(markup->GetMarkupHandler()));
    EXPECT_EQ(GetMarkupInterface(app.get()), static_cast<IPDE_Markup*>(markup));
    int base = -1, comments = -1;
    // The list has no count here; the first empty name ends it.
    for (int i = 0; app->GetModuleName(i).size(); ++i) {
        if (app->GetModuleName(i) == "BaseAnnot")
            base = i;
        if (app->GetModuleName(i) == "MarkupAnnot")
            comments = i;
    }
    // Without this check a missing BaseAnnot would leave `base` at -1, and any index found for
    // MarkupAnnot would pass as coming after it.
    EXPECT_GE(base, 0);
    EXPECT_GT(comments, base);
}

TEST_F(MarkupServiceTest, MarkedTwiceAddsOneStateAndOneStepPerChange)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create("Square");
    IPDE_Undo* undo = GetUndoInterface(app.get());
    ASSERT_NE(undo, nullptr);
    const int before = page(0)->CountAnnots();
    EXPECT_EQ(markup->SetMarkedStatus(annot, 1), 1);
    // The status is kept as an annotation of its own on the page, so the first marking raises the
    // count by one.
    EXPECT_EQ(page(0)->CountAnnots(), before + 1);
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Marked"));
    EXPECT_EQ(markup->SetMarkedStatus(annot, 1), 1);
    EXPECT_EQ(page(0)->CountAnnots(), before + 1) << "the state it has already adds nothing";
    EXPECT_EQ(annot->CountStateChain("Marked"), 1);
    EXPECT_EQ(markup->SetMarkedStatus(annot, 0), 1);
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Unmarked"));
    EXPECT_EQ(page(0)->CountAnnots(), before + 1) << "toggled in place";

    // Each change of the status is one step of its own; the repeated state recorded none.
    undo->Undo(doc());
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Marked"));
    undo->Undo(doc());
    EXPECT_EQ(annot->GetCurrentStateName("Marked"), QByteArray("Unmarked"));
    EXPECT_FALSE(undo->CanUndo(doc()));
    EXPECT_EQ(page(0)->CountAnnots(), before + 1);
    checkSaved();
}

TEST_F(MarkupServiceTest, DeleteByNameFindsTheCommentAndRestoresNotify)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create("Square");
    // Asking for the pop-up first makes sure the page holds two annotations for this comment,
    // which is what the count after deletion relies on.
    ASSERT_NE(annot->GetPopup(1), nullptr);
    QString name;
    annot->GetUniqueName(&name);
    ASSERT_FALSE(name.isEmpty());
    const int before = page(0)->CountAnnots();
    EXPECT_EQ(markup->DeleteAnnotByName(doc(), 0, QStringLiteral("no-such-name"), 0), 0);
    // Deletion switches notification off while it works, so the switch is checked after a failed
    // search as well as after a success.
    EXPECT_EQ(markup->IsNotifyEnabled(), 1);
    // The document has one page, so index 5 is out of range and must give 0 although the name
    // exists.
    EXPECT_EQ(markup->DeleteAnnotByName(doc(), 5, name, 0), 0) << "no such page";
    EXPECT_EQ(markup->DeleteAnnotByName(doc(), 0, name, 0), 1);
    EXPECT_EQ(markup->IsNotifyEnabled(), 1);
    EXPECT_EQ(page(0)->CountAnnots(), before - 2) << "the comment and its pop-up";

    // A review state goes with its pop-up; the reviewed comment stays.
    CPDE_MarkupAnnot* reviewed = create("Square");
    CPDE_MarkupAnnot* state = reviewed->SetReviewState("Review", "Accepted");
    ASSERT_NE(state, nullptr);
    QString stateName;
    state->GetUniqueName(&stateName);
    const int withState = page(0)->CountAnnots();
    EXPECT_EQ(markup->DeleteAnnotByName(doc(), 0, stateName, 1), 1);
    EXPECT_EQ(page(0)->CountAnnots(), withState - 1);
    // The state must also leave the chain of the comment it belonged to, not just the page.
    EXPECT_EQ(reviewed->CountStateChain("Review"), 0);
    checkSaved();
}

TEST_F(MarkupServiceTest, ChangesAreReportedByAuthorMode)
{
    int changed = 0;
    // The test owns the listener throughout: the service doesn't delete it on removal, so it is
    // removed first and deleted at the end.
    auto* listener = new CountingListener(&changed);
    EXPECT_EQ(markup->AddListener(listener), 1);
    EXPECT_EQ(markup->AddListener(listener), 0);
    // Null is answered with 1 but not stored, as the count of one shows. A duplicate is answered
    // with 0.
    EXPECT_EQ(markup->AddListener(nullptr), 1);
    EXPECT_EQ(markup->CountListeners(), 1);

    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnot* annot = create("Square");
    // The case is mixed on purpose: the author below carries the address in capitals and must
    // still match.
    setEmail(QStringLiteral("Ann@Example.org"));
    struct Case {
        int mode;
        const char* author;
        int reported;
    };
    // Mode 0 reports nothing, even for an author with the user's own address. Mode 1 reports if
    // the author contains that address or is empty, so a bare "Ann" is left out. Mode 2 reports
    // that same "Ann".
    const Case cases[] = {
        {0, "Ann (ann@example.org)", 0},
        {1, "Ann(ANN@EXAMPLE.ORG)", 1},
        {1, "Ann", 0},
        {1, "", 1},
        {2, "Ann", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        doc()->SetAuthorMode(c.mode);
        annot->SetAuthor(QString::fromLatin1(c.author));
        // Taken after SetAuthor, so that only reports caused by NotifyAnnotChanged are counted.
        const int before = changed;
        EXPECT_EQ(markup->NotifyAnnotChanged(annot), c.reported);
        EXPECT_EQ(changed - before, c.reported);
    }
    setEmail({});
    EXPECT_EQ(markup->RemoveListener(listener), 1);
    EXPECT_EQ(markup->RemoveListener(listener), 0);
    delete listener;
}

TEST_F(MarkupServiceTest, ThreadAndAllAuthors)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    CPDE_MarkupAnnot* root = create("Square");
    CPDE_MarkupAnnot* reply = create("Text", {0, 0, 0, 0});
    // The link to the parent plus the RT value R make this a reply and not a group member. RT is
    // written straight to the dictionary, so the relations have to be rebuilt before the thread is
    // used.
    reply->SetInReplyTo(root);
    reply->GetAnnotDict().set("RT", Object::name("R"));
    RebuildAnnotRelations(root);
    CPDE_MarkupAnnotPopup* popup = root->GetPopup(1);
    // The window is made before the author changes, so the checks below show that an existing
    // note's items are refreshed, for the comment and for its reply.
    popup->UpdateNote(nullptr);
    EXPECT_EQ(markup->SetThreadAuthor(static_cast<CPDE_Annot*>(root), QStringLiteral("Zoe")), 1);
    QString text;
    reply->GetAuthor(&text);
    EXPECT_EQ(text, QStringLiteral("Zoe"));
    reply->GetSubject(&text);
    EXPECT_EQ(text, QStringLiteral("Zoe"));
    FakeNote* note = notes->noteOf(docViews[0]->views[0].get(), root);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->root.author, QStringLiteral("Zoe"));
    ASSERT_EQ(note->root.CountChildren(), 1);
    EXPECT_EQ(note->root.children[0]->author, QStringLiteral("Zoe"));

    EXPECT_EQ(markup->SetAllAuthors(doc(), QStringLiteral("Max")), 1);
    root->GetAuthor(&text);
    EXPECT_EQ(text, QStringLiteral("Max"));
    checkSaved();
}

TEST_F(MarkupServiceTest, HandlerAnswersForCommentsOnly)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnotMarkupHandler* handler = markup->GetMarkupHandler();
    struct Case {
        const char* subtype;
        BOOL markup;
    };
    // Each of these is made as a CPDE_MarkupAnnot, Stamp and Popup included, yet those two are
    // answered with 0. The answer thus depends on the subtype and not on the C++ class.
    for (const Case& c : {Case {"Stamp", 0}, Case {"Popup", 0}, Case {"Ink", 1}, Case {"Text", 1},
             Case {"Square", 1}}) {
        SCOPED_TRACE(c.subtype);
        CPDE_MarkupAnnot* annot = create(c.subtype);
        ASSERT_NE(annot, nullptr);
        EXPECT_EQ(handler->IsMarkupAnnot(annot), c.markup);
        EXPECT_EQ(IsMarkupAnnot(annot), c.markup);
    }
    // A subtype without a handler stays a plain object.
    auto* plain = dynamic_cast<CPDE_Annot*>(page(0)->CreateAnnot("Circle", Rect {1, 1, 5, 5}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CPDE_MarkupAnnot*>(plain), nullptr);
    EXPECT_EQ(handler->IsMarkupAnnot(plain), 0);
    // A result of 1 doesn't mean that a state was stored: for a plain object the call succeeds and
    // leaves the dictionary without State.
    EXPECT_EQ(markup->SetMarkedStatus(plain, 1), 1);
    EXPECT_FALSE(plain->GetAnnotDict().contains("State"));

    CPDE_MarkupAnnot* head = create("Square");
    CPDE_MarkupAnnot* member = create("Square");
    // Joining alone isn't enough here; the relations are rebuilt from the head before the members
    // are counted.
    member->JoinGroup(head);
    RebuildAnnotRelations(head);
    ASSERT_EQ(handler->CountGroupMembers(head), 1);
    EXPECT_EQ(handler->GetGroupMember(head, 0), member);
    EXPECT_EQ(handler->GetThreadOwner(member), head);
    // A comment that heads its group is its own owner, so callers needn't treat it as a special
    // case.
    EXPECT_EQ(handler->GetThreadOwner(head), head);

    CPDE_MarkupAnnot* reply = create("Text", {0, 0, 0, 0});
    reply->SetInReplyTo(head);
    reply->GetAnnotDict().set("RT", Object::name("R"));
    // A reply gets 0 even though the document's notes are shown, while the comment it answers gets
    // 1.
    EXPECT_EQ(handler->IsNoteShown(reply), 0);
    EXPECT_EQ(handler->IsNoteShown(head), 1) << "the document's notes are shown";
    head->SetFlags(kAnnotFlagHidden);
    EXPECT_EQ(handler->IsNoteShown(head), 0);
    // Hiding the head affects only its own note; the group member's may still be shown.
    EXPECT_EQ(CanShowNote(member), 1);
}

TEST_F(MarkupServiceTest, PastedRepliesAreRelinkedOnlyForMatchingArrays)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnotMarkupHandler* handler = markup->GetMarkupHandler();
    CPDE_MarkupAnnot* parent = create("Square");
    CPDE_MarkupAnnot* reply = create("Text", {0, 0, 0, 0});
    pugi::xml_document xml;
    // The nodes stand for the copied comments under their old object numbers. IRT 12 on the second
    // names the first, whose ObjNum is 12. Node and pasted object are matched by position, so `a`
    // belongs to `parent` and `b` to `reply`.
    pugi::xml_node a = xml.append_child("square");
    a.append_attribute("ObjNum") = 12;
    pugi::xml_node b = xml.append_child("text");
    b.append_attribute("ObjNum") = 13;
    b.append_attribute("IRT") = 12;
    b.append_attribute("RT") = "R";

    const std::vector<CPDE_Annot*> pasted {parent, reply};
    // One node against two objects can't be matched by position, so the objects come back
    // unlinked.
    EXPECT_EQ(handler->RelinkPastedAnnots({a}, pasted), pasted);
    EXPECT_FALSE(reply->GetAnnotDict().contains("IRT")) << "arrays of different lengths";
    EXPECT_EQ(handler->RelinkPastedAnnots({a, b}, pasted), pasted);
    EXPECT_EQ(reply->GetAnnotDict().get("IRT"), parent->GetAnnotDict());
    EXPECT_TRUE(reply->GetAnnotDict().get("RT").isName("R"));
    // The reply is counted without a rebuild in the test, so relinking has to refresh the
    // relations itself.
    EXPECT_EQ(parent->CountReplies(), 1);
    checkSaved();
}

TEST_F(MarkupServiceTest, ReplacementPairsAndBlockedComments)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    struct Watcher : IPDE_MarkupAnnotHandlerNotify {
        void OnAnnotBlocked(CPDE_Annot*, BOOL blocked) override { calls.push_back(blocked); }
        std::vector<BOOL> calls;
    } watcher;
    CPDE_MarkupAnnotMarkupHandler* handler = markup->GetMarkupHandler();
    handler->AddNotify(&watcher);
    // A second registration and a null must have no effect. If the watcher were stored twice, each
    // call below would be recorded twice and the list would not be {1, 0}.
    handler->AddNotify(&watcher);
    handler->AddNotify(nullptr);
    CPDE_MarkupAnnot* annot = create("Square");
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1);
    popup->ShowNote(1, nullptr);
    FakeNote* note = notes->noteOf(docViews[0]->views[0].get(), annot);
    ASSERT_NE(note, nullptr);
    note->editing = true;
    // Blocking ends an edit in progress in the comment's note. Both blocking and unblocking are
    // passed on to the watcher.
    handler->OnAnnotBlocked(annot, 1);
    EXPECT_FALSE(note->editing);
    handler->OnAnnotBlocked(annot, 0);
    EXPECT_EQ(watcher.calls, (std::vector<BOOL> {1, 0}));
    // The watcher is a local object, so it has to be taken out before the test ends.
    EXPECT_EQ(handler->RemoveNotify(&watcher), 1);
    EXPECT_EQ(handler->RemoveNotify(&watcher), 0);
    EXPECT_EQ(handler->CanSaveAsDefaults(doc()), 0);

    CPDE_MarkupAnnot* s = create("StrikeOut");
    CPDE_MarkupAnnot* c = create("Caret");
    EXPECT_EQ(IsReplacementPair(s, c), 0);
    // The two subtypes alone don't make a pair; the strikeout must refer to the caret through IRT.
    s->GetAnnotDict().set("IRT", c->GetAnnotDict());
    EXPECT_EQ(IsReplacementPair(s, c), 1);
    EXPECT_EQ(IsReplacementPair(c, s), 1) << "the second answers the caret";
    EXPECT_EQ(IsReplacementPair(annot, c), 0);
}

TEST_F(MarkupServiceTest, NoteSnapshotsAreMovedInsideThePage)
{
    openActive({pageWithAnnots("")});
    addDocView()->show(page(0));
    // Gives the fake notes a picture to return, so that the snapshots collected below are not
    // null.
    notes->picture = QImage(8, 8, QImage::Format_ARGB32);
    struct Case {
        Rect stored;
        Rect want;
    };
    // The page measures 612 by 792, and a rectangle is moved without changing its size. The first
    // is 180 by 120 and sticks out by 118 on the right and 28 at the top, so 550 becomes 432 and
    // 700 becomes 672. The second moves by 50 and 30 to the origin, and the third stays.
    const Case cases[] = {
        {{550, 700, 730, 820}, {432, 672, 612, 792}},
        {{-50, -30, 130, 90}, {0, 0, 180, 120}},
        {{100, 100, 280, 220}, {100, 100, 280, 220}},
    };
    for (const Case& c : cases) {
        // Each rectangle needs a comment of its own, as a comment has one pop-up. The snapshots
        // are expected in order of creation.
        CPDE_MarkupAnnotPopup* popup = create("Square")->GetPopup(1);
        ASSERT_NE(popup, nullptr);
        popup->SetPopupRect(c.stored);
    }
    std::vector<PDE_NoteSnapshot> list;
    EXPECT_EQ(markup->CollectNoteRectsOfPage(0, list), 1);
    ASSERT_EQ(list.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(list[i].left, cases[i].want.x0, 0.5);
        EXPECT_NEAR(list[i].bottom, cases[i].want.y0, 0.5);
        EXPECT_NEAR(list[i].right, cases[i].want.x1, 0.5);
        EXPECT_NEAR(list[i].top, cases[i].want.y1, 0.5);
        EXPECT_FALSE(list[i].snapshot.isNull());
    }
    EXPECT_TRUE(notes->notes.empty()) << "windows made for the snapshots are destroyed";
    EXPECT_EQ(markup->FreeNoteRects(list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(MarkupServiceTest, UtilitiesFindNoteItemsAndReachTheModule)
{
    openActive({pageWithAnnots("")});
    FakeNote note(nullptr, nullptr);
    CPDE_MarkupAnnot* a = create("Square");
    CPDE_MarkupAnnot* b = create("Square");
    IPWL_NoteItem* child = note.AddChildItem(&note.root);
    IPWL_NoteItem* grandchild = note.AddChildItem(child);
    grandchild->SetAnnot(b);
    note.root.SetAnnot(a);
    EXPECT_EQ(FindNoteItemOfAnnot(&note.root, a), &note.root);
    EXPECT_EQ(FindNoteItemOfAnnot(&note.root, b), grandchild);
    // The root and the grandchild have annotations by now, so a search for null finds the child,
    // the one item without any.
    EXPECT_EQ(FindNoteItemOfAnnot(&note.root, nullptr), child);
    EXPECT_EQ(FindNoteItemOfAnnot(nullptr, a), nullptr);

    EXPECT_EQ(SetHoverHintAnnot(app.get(), a), static_cast<IPDE_Module*>(markup));
    EXPECT_EQ(markup->GetHoveredAnnot(), a);
    markup->EnableHoverHints(0);
    EXPECT_EQ(ShowHoverHintAtCursor(app.get()), 0);
    markup->EnableHoverHints(1);
    a->GetPopup(1)->SetOpen(1);
    // A result of 1 here means that the request was handled, not that a hint appeared.
    EXPECT_EQ(ShowHoverHintAtCursor(app.get()), 1) << "an open note shows no hint";
    // The comment is deleted while it is still the hovered one. The service has to forget it,
    // since using the old pointer would touch a destroyed object.
    page(0)->DeleteAnnot(a);
    EXPECT_EQ(ShowHoverHintAtCursor(app.get()), 0) << "a deleted comment is not used";
    CloseHoverHint(app.get());
    QString text;
    CPDE_MarkupAnnotUtils::LoadString(text, app.get(), 6386);
    EXPECT_EQ(text, QStringLiteral("Delete"));
}

}  // namespace
