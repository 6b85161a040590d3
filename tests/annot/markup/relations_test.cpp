// Replies, groups and review states of comments, built from in-reply-to links of real documents.
#include "markup_fixture.h"

#include "pdf_objects.h"

#include "annot/annot_relations.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_undo.h"
#include "host/pe_document.h"

#include <functional>

namespace {

using namespace qx::annot::test;

// Drives the linking of comments (replies, groups, review states) through real PDF documents and
// checks both the object answers and the dictionary entries behind them. Tests that write
// in-reply-to links by hand through the child helper call RebuildAnnotRelations on the head before
// they query it, whereas replies, group joins and review states made through the comment's own
// methods are expected to be visible at once. List positions count from 1. The last test swaps the
// two-page starting document for a hand-written one and, after each edit, compares the indexed
// links with a full scan. Most tests end by saving, so that a damaged file structure also fails
// them.
class RelationsTest : public AnnotTestBase {
protected:
    void SetUp() override
    {
        AnnotTestBase::SetUp();
        // The module receives the addresses of fixture members, so both handlers outlive the test
        // body and its tear-down.
        module->RegisterAnnotHandler(&square);
        module->RegisterAnnotHandler(&text);
        // Both pages start without annotations; the second one is the target when a thread is
        // moved.
        open({pageWithAnnots(""), pageWithAnnots("")});
    }

    // Gives null when the page yields no markup comment for the subtype. The rectangle is the same
    // each time, as position plays no part in relations.
    CPDE_MarkupAnnot* create(const QByteArray& subtype, int pageIndex = 0)
    {
        return dynamic_cast<CPDE_MarkupAnnot*>(
            page(pageIndex)->CreateAnnot(subtype, qx::pdfcore::Rect {10, 10, 50, 50}));
    }

    // A child of `parent` with the given entries (names as written, e.g. {"RT", "/R"}).
    CPDE_MarkupAnnot* child(CPDE_MarkupAnnot* parent, const QByteArray& subtype,
        std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        // The child goes on page 0, whatever page the parent is on.
        CPDE_MarkupAnnot* c = create(subtype);
        EXPECT_NE(c, nullptr);
        // The link is written before the entries, so an "RT" given by the caller has the last word
        // over anything the link call sets.
        c->SetInReplyTo(parent);
        Object dict = c->GetAnnotDict();
        // A leading slash selects a name and is stripped: "/Group" is stored as the name Group,
        // while "Accepted" is stored as a string.
        for (const auto& [key, value] : entries)
            dict.set(
                key, value[0] == '/' ? Object::name(value + 1) : Object::string(QByteArray(value)));
        // The parent's lists are not rebuilt here; the caller links all children first and then
        // rebuilds once from the head.
        return c;
    }

    void checkSaved()
    {
        // Checks the written bytes with qpdf, which can reveal broken structure that queries on
        // the live objects would not.
        const QByteArray bytes = qx::pdfcore::saveToMemory(*doc()->GetPDFDocument());
        EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
    }

    MarkupHandler square {"Square"};
    MarkupHandler text {"Text"};
};

// Six comments point at the head, but just four land in a list: one reply, two group members and
// one state. The other two must drop out silently.
TEST_F(RelationsTest, RebuildSortsChildrenIntoTheThreeLists)
{
    CPDE_MarkupAnnot* head = create("Square");
    ASSERT_NE(head, nullptr);
    // Has a "State" but no "StateModel", so it counts neither as a review state nor as a plain
    // reply.
    CPDE_MarkupAnnot* stateless = child(head, "Text", {{"RT", "/R"}, {"State", "Accepted"}});
    // A Square marked as a reply is not listed as one, though a Square is accepted as a group
    // member further down.
    CPDE_MarkupAnnot* squareReply = child(head, "Square", {{"RT", "/R"}});
    CPDE_MarkupAnnot* member = child(head, "Text", {{"RT", "/Group"}});
    // Without "RT" the link still counts as a reply.
    CPDE_MarkupAnnot* reply = child(head, "Text", {});
    CPDE_MarkupAnnot* state =
        child(head, "Text", {{"State", "Accepted"}, {"StateModel", "Review"}});
    CPDE_MarkupAnnot* squareMember = child(head, "Square", {{"RT", "/Group"}});
    CPDE_MarkupAnnot* nested = child(reply, "Text", {{"RT", "/R"}});
    // Rebuilding from the head also fills the lists of its descendants: the nested comment is
    // later found under the reply.
    RebuildAnnotRelations(head);

    EXPECT_EQ(head->CountGroupMembers(), 2);
    // Members keep their order of creation; index 0 and an index past the end both give null.
    EXPECT_EQ(head->GetGroupMember(1), member);
    EXPECT_EQ(head->GetGroupMember(2), squareMember);
    EXPECT_EQ(head->GetGroupMember(3), nullptr);
    EXPECT_EQ(head->GetGroupMember(0), nullptr);
    EXPECT_EQ(head->CountReplies(), 1);
    EXPECT_EQ(head->GetReply(1), reply);
    EXPECT_EQ(reply->CountReplies(), 1);
    EXPECT_EQ(reply->GetReply(1), nested);
    // An empty state name matches whatever state is latest, while a given name must match:
    // "Rejected" finds nothing here. Asking for "MigrationStatus" returns the "Review" annotation
    // too, but "Marked" is kept apart.
    EXPECT_EQ(head->GetLatestState("Review", {}), state);
    EXPECT_EQ(head->GetLatestState("MigrationStatus", {}), state);
    EXPECT_EQ(head->GetLatestState("Review", "Rejected"), nullptr);
    EXPECT_EQ(head->GetLatestState("Marked", {}), nullptr);
    for (CPDE_MarkupAnnot* none : {stateless, squareReply})
        for (int i = 1; i <= 2; ++i)
            EXPECT_NE(head->GetGroupMember(i), none);

    EXPECT_TRUE(head->IsGroupHead());
    EXPECT_TRUE(head->IsInGroup());
    EXPECT_EQ(head->GetGroupHead(), head);
    EXPECT_EQ(member->GetGroupHead(), head);
    EXPECT_TRUE(member->IsSameGroup(squareMember));
    EXPECT_FALSE(member->IsSameGroup(reply));
    EXPECT_TRUE(reply->IsReply());
    EXPECT_EQ(reply->GetReplyParent(), head);
    // A state annotation also carries an in-reply-to link, yet it is neither a reply nor has a
    // reply parent.
    EXPECT_FALSE(state->IsReply());
    EXPECT_EQ(state->GetReplyParent(), nullptr);
    // Only a true member can leave: the head and the plain reply return 0 and the member returns 1
    // and loses its link. This comes after the group checks because it changes the group.
    EXPECT_EQ(head->RemoveFromGroup(), 0);
    EXPECT_EQ(member->RemoveFromGroup(), 1);
    EXPECT_FALSE(member->GetAnnotDict().contains("IRT"));
    EXPECT_EQ(reply->RemoveFromGroup(), 0);
    checkSaved();
}

TEST_F(RelationsTest, AnInReplyToCycleEnds)
{
    CPDE_MarkupAnnot* a = create("Text");
    CPDE_MarkupAnnot* b = child(a, "Text", {});
    // Closes the loop: a answers b and b answers a. A rebuild that followed links without noticing
    // comments already visited would never return; here each must list the other exactly once.
    a->SetInReplyTo(b);
    RebuildAnnotRelations(a);
    EXPECT_EQ(a->CountReplies(), 1);
    EXPECT_EQ(a->GetReply(1), b);
    EXPECT_EQ(b->CountReplies(), 1);
    EXPECT_EQ(b->GetReply(1), a);
}

TEST_F(RelationsTest, RepliesAreCreatedInsertedRemovedAndMoved)
{
    CPDE_MarkupAnnot* head = create("Square");
    auto* first = dynamic_cast<CPDE_MarkupAnnot*>(head->CreateReply());
    ASSERT_NE(first, nullptr);
    Object d = first->GetAnnotDict();
    EXPECT_TRUE(d.get("RT").isName("R"));
    // The link must be the head's own dictionary, not a copy with equal entries.
    EXPECT_TRUE(d.get("IRT") == head->GetAnnotDict());
    EXPECT_EQ(d.get("NM").toBytes().size(), 36);
    EXPECT_TRUE(d.get("CreationDate").toBytes().startsWith("D:"));
    EXPECT_EQ(d.get("M").toBytes(), d.get("CreationDate").toBytes());

    // A reply inserted after the first stands after it in /Annots and in the list.
    Object dict = Object::newDictionary(*doc()->GetPDFDocument());
    // The dictionary deliberately has no name and no link; the insertion has to supply what makes
    // it a reply, and "NM" is checked for below.
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name("Text"));
    dict.set("Rect", first->GetAnnotDict().get("Rect"));
    const Object ref = Object::addIndirect(*doc()->GetPDFDocument(), dict);
    // The second argument is the dictionary of the comment to insert after.
    CPDE_Annot* second = head->InsertReplyDict(ref, first->GetAnnotDict());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(head->CountReplies(), 2);
    EXPECT_EQ(head->GetReply(2), second);
    const int firstAt = FindAnnotIndexInPage(doc()->GetPDFDocument(), 0, first->GetAnnotDict());
    EXPECT_EQ(
        FindAnnotIndexInPage(doc()->GetPDFDocument(), 0, second->GetAnnotDict()), firstAt + 1);
    EXPECT_TRUE(second->GetAnnotDict().contains("NM"));
    // A rebuild from the stored links must agree with the list that the insertion kept up to date.
    RebuildAnnotRelations(head);
    EXPECT_EQ(head->CountReplies(), 2);
    EXPECT_EQ(head->GetReply(1), first);

    // A whole thread moves with its head.
    CPDE_Annot* nested = first->CreateReply();
    ASSERT_NE(nested, nullptr);
    // The head is moved first, then its relatives. Page 1 ends with four annotations: the head,
    // two replies and the nested reply.
    page(0)->MoveAnnotToPage(page(1), head);
    head->MoveRelatedToPage(page(0), page(1));
    EXPECT_EQ(head->GetPage(), page(1));
    EXPECT_EQ(page(0)->CountAnnots(), 0);
    EXPECT_EQ(page(1)->CountAnnots(), 4);
    EXPECT_EQ(nested->GetPage(), page(1));

    // Removal unlinks the reply but leaves its object usable, so its flags and dictionary can
    // still be read. The second reply moves up from position 2 to 1.
    head->RemoveReply(first);
    EXPECT_EQ(first->GetFlags(), 3);
    EXPECT_FALSE(first->GetAnnotDict().contains("IRT"));
    EXPECT_FALSE(first->GetAnnotDict().contains("RT"));
    EXPECT_EQ(head->CountReplies(), 1);
    EXPECT_EQ(head->GetReply(1), second);
    checkSaved();
}

TEST_F(RelationsTest, GroupsAreJoinedOnlyByIndirectDictionaries)
{
    CPDE_MarkupAnnot* head = create("Square");
    CPDE_MarkupAnnot* member = create("Square");
    member->JoinGroup(head);
    EXPECT_TRUE(member->GetAnnotDict().get("RT").isName("Group"));
    EXPECT_EQ(member->GetGroupHead(), head);
    closeDocument();
    open({pageWithAnnots("<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >> "
                         "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>")});
    auto* a = dynamic_cast<CPDE_MarkupAnnot*>(annot(0));
    auto* b = dynamic_cast<CPDE_MarkupAnnot*>(annot(1));
    ASSERT_TRUE(a && b);
    // Dictionaries written inline in /Annots are direct: no reference can name them.
    ASSERT_FALSE(a->GetAnnotDict().isIndirect());
    // The join must leave no trace at all: writing "RT" without a usable "IRT" would leave half a
    // link.
    b->JoinGroup(a);
    EXPECT_FALSE(b->GetAnnotDict().contains("RT"));
    EXPECT_FALSE(b->GetAnnotDict().contains("IRT"));
}

TEST_F(RelationsTest, ReviewStatesChainAndMarksToggle)
{
    CPDE_MarkupAnnot* head = create("Square");
    CPDE_MarkupAnnot* accepted = head->SetReviewState("Review", "Accepted");
    ASSERT_NE(accepted, nullptr);
    // A further state answers the previous state, not the head, which gives the chain head,
    // Accepted, Rejected. The last link is the current state, and position 1 is the oldest.
    CPDE_MarkupAnnot* rejected = head->SetReviewState("Review", "Rejected");
    ASSERT_NE(rejected, nullptr);
    EXPECT_NE(accepted, rejected);
    EXPECT_TRUE(accepted->GetAnnotDict().get("IRT") == head->GetAnnotDict());
    EXPECT_TRUE(rejected->GetAnnotDict().get("IRT") == accepted->GetAnnotDict());
    EXPECT_EQ(head->CountStateChain("Review"), 2);
    EXPECT_EQ(head->GetCurrentStateName("Review"), "Rejected");
    EXPECT_EQ(head->GetStateInChain("Review", 1), accepted);
    EXPECT_EQ(accepted->GetFlags(), 30);
    QString author;
    accepted->GetAuthor(&author);
    EXPECT_FALSE(author.isEmpty());
    EXPECT_EQ(accepted->GetContents(), QStringLiteral("Accepted set by ") + author);
    // Starts at a value other than the expected 0, so the check proves that the colour was
    // written.
    COLORREF color = 1;
    EXPECT_EQ(accepted->GetColor(&color), 1);
    EXPECT_EQ(color, 0u);
    EXPECT_TRUE(accepted->GetAnnotDict().contains("M"));

    CPDE_MarkupAnnot* marked = head->SetReviewState("Marked", "Marked");
    ASSERT_NE(marked, nullptr);
    const QString markedText = marked->GetContents();
    // For this model the text has no state name in front of " set by ", unlike "Accepted set by "
    // above.
    EXPECT_TRUE(markedText.startsWith(QStringLiteral(" set by ")));
    // Marks are changed in place: the same annotation comes back with a new state and the old
    // text, and the chain stays at 1. Review states add an annotation each time.
    EXPECT_EQ(head->SetReviewState("Marked", "Unmarked"), marked);
    QByteArray state;
    marked->GetState(&state);
    EXPECT_EQ(state, "Unmarked");
    EXPECT_EQ(marked->GetContents(), markedText);
    EXPECT_EQ(head->CountStateChain("Marked"), 1);

    CPDE_MarkupAnnot* none = head->SetReviewState("Review", "None");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->GetContents().startsWith(QStringLiteral(" set by ")));
    EXPECT_EQ(head->GetCurrentStateName("Review"), "None");
    // An unknown model is not linked.
    CPDE_MarkupAnnot* other = head->SetReviewState("Custom", "X");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->GetAnnotDict().contains("IRT"));

    // The links rebuild into the same chain; 4 state annotations and the head.
    RebuildAnnotRelations(head);
    EXPECT_EQ(head->CountStateChain("Review"), 3);
    EXPECT_EQ(head->GetCurrentStateName("Review"), "None");
    EXPECT_EQ(head->GetCurrentStateName("Marked"), "Unmarked");
    none->UpdateReviewStateDisplay();
    checkSaved();
}

// The index of in-reply-to links and that of dictionaries answer as a full pass over the pages
// does, from a file's links through adds, deletes, undo, redo, relinking and moves.
TEST_F(RelationsTest, IndexedLinksAgreeWithAFullPassThroughEveryChange)
{
    // The set-up has already opened a document, which has to go before this one is loaded.
    closeDocument();
    // 5 a comment; 6 its reply, answered by 7; 8 a group member; 9 unlinked; 10 a review state.
    openBytes(qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [] >>",
        "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 0 0] /IRT 5 0 R /RT /R >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 0 0] /IRT 6 0 R /RT /R >>",
        "<< /Type /Annot /Subtype /Square /Rect [60 10 90 50] /IRT 5 0 R /RT /Group >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 10 140 50] >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 0 0] /IRT 5 0 R /StateModel /Review "
        "/State /Accepted >>",
    }));
    ASSERT_EQ(page(0)->CountAnnots(), 6);
    // Annotation i is object 5 + i, so at(4) is object 9, the unlinked one.
    auto at = [&](int i) { return dynamic_cast<CPDE_MarkupAnnot*>(annot(i)); };
    CPDE_MarkupAnnot* head = at(0);
    CPDE_MarkupAnnot* reply = at(1);
    CPDE_MarkupAnnot* nested = at(2);
    CPDE_MarkupAnnot* loose = at(4);
    ASSERT_TRUE(head && reply && nested && loose);
    // Later steps find comments by dictionary, since a delete and its undo need not bring back the
    // same annotation object.
    const Object headDict = head->GetAnnotDict();
    const Object replyDict = reply->GetAnnotDict();
    const Object nestedDict = nested->GetAnnotDict();
    const Object looseDict = loose->GetAnnotDict();
    // Filled by one step and used by later ones through the reference captures, so the steps
    // depend on their order.
    CPDE_MarkupAnnot* made = nullptr;
    CPDE_MarkupAnnotUndoItem* deletion = nullptr;
    auto find = [&](int p, const Object& dict) {
        return dynamic_cast<CPDE_MarkupAnnot*>(qx::document::FindAnnotOfDict(page(p), dict));
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        int headReplies;  // the comment's links: replies, member, state
        int replyReplies;
        int looseReplies;
    };
    // The first count takes in every link to the comment, not just replies: 6, 8 and 10 give 3 at
    // load. Making a reply gives 4, deleting object 6 gives 3, and joining the loose comment after
    // the undo gives 5.
    const Step steps[] = {
        {"as loaded", [] {}, 3, 1, 0},
        {"a reply made", [&] { made = dynamic_cast<CPDE_MarkupAnnot*>(head->CreateReply()); }, 4, 1,
            0},
        {"the first reply deleted",
            [&] {
                deletion = new CPDE_MarkupAnnotUndoItem(find(0, replyDict), 1);
                // The item is built first and its Redo performs the deletion, so the first run and
                // a later redo share one path.
                deletion->Redo();
            },
            3, 0, 0},
        {"undone", [&] { deletion->Undo(); }, 4, 1, 0},
        {"redone", [&] { deletion->Redo(); }, 3, 0, 0},
        {"undone again", [&] { deletion->Undo(); }, 4, 1, 0},
        {"its answer relinked", [&] { find(0, nestedDict)->SetInReplyTo(loose); }, 4, 0, 1},
        {"joined to the group", [&] { loose->JoinGroup(head); }, 5, 0, 1},
        {"taken out of the group", [&] { loose->RemoveFromGroup(); }, 4, 0, 1},
        {"the made reply taken out", [&] { head->RemoveReply(made); }, 3, 0, 1},
        {"the answer moved to the other page",
            [&] {
                CPDE_MarkupAnnot* answer = find(0, nestedDict);
                page(0)->MoveAnnotToPage(page(1), answer);
            },
            3, 0, 0},
    };
    for (const Step& step : steps) {
        step.act();
        SCOPED_TRACE(step.name);
        EXPECT_EQ(qx::annot::IndexedReplies(page(0), headDict).size(), size_t(step.headReplies));
        EXPECT_EQ(qx::annot::IndexedReplies(page(0), replyDict).size(), size_t(step.replyReplies));
        EXPECT_EQ(qx::annot::IndexedReplies(page(0), looseDict).size(), size_t(step.looseReplies));
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < page(p)->CountAnnots(); ++i) {
                auto* each = dynamic_cast<CPDE_Annot*>(page(p)->GetAnnot(i));
                ASSERT_NE(each, nullptr);
                const Object dict = each->GetAnnotDict();
                // Both pages are checked after each step, since a move changes the links held for
                // each of them.
                EXPECT_EQ(qx::annot::IndexedReplies(page(p), dict),
                    qx::annot::ScannedReplies(page(p), dict))
                    << "page " << p << ", annotation " << i;
                EXPECT_EQ(qx::document::FindAnnotOfDict(page(p), dict), each);
            }
        // A deleted comment's dictionary names no object.
        const bool replyGone = !page(0)->FindAnnotByDict(replyDict);
        // The loop above covers only annotations still on a page; this covers the deleted one,
        // which must be found by neither lookup or by both.
        EXPECT_EQ(find(0, replyDict) == nullptr, replyGone);
    }
    // The moved answer still names the unlinked one, on the other page.
    EXPECT_EQ(qx::annot::IndexedReplies(page(1), looseDict).size(), 1u);
    // Object 8 is still a member, although the comment that joined later has left.
    EXPECT_EQ(head->IsGroupHead(), 1);
    // The item goes only after the last step that can use it.
    deletion->Release();
    checkSaved();
}

}  // namespace
