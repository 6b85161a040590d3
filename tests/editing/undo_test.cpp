/*
 * Drives the undo service through fake items that write their undo, redo and release calls into
 * one journal, so a test can compare the exact order in which things ran. The fixture gives each
 * of its tests a fresh service, and its destructor destroys that service before checking that the
 * items made were released once, which makes ownership part of those tests. Documents are bare
 * addresses that serve as identities. The module tests at the end go through a fake host that
 * keeps the registered handlers and hands the module back by name.
 */
#include "editing/undo_impl.h"
#include "editing/undo_module.h"
#include "host/app.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace {

// A journal shared by the fake items: what ran, what was released, and how often.
struct Journal {
    // Holds what happened since the last take(), in call order; a recording listener may write
    // here too.
    std::vector<std::string> events;
    // Kept apart from events, so a test can still ask about a release after take() has emptied the
    // log.
    std::map<std::string, int> releases;
    // Items constructed minus items released; a leaked item leaves it above zero at the end of the
    // test.
    int live = 0;

    // Uses find() because operator[] would insert a count of 0, and the fixture's destructor would
    // then fail on an item that was only asked about.
    int released(const std::string& name) const
    {
        auto it = releases.find(name);
        return it == releases.end() ? 0 : it->second;
    }
    // Swapping with an empty vector starts a new log, so setup steps can be discarded by calling
    // this without using the result.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

// Holds a reference to the journal, which therefore has to outlive the item. Names must be unique
// within a test, because releases are counted by name and the fixture expects exactly one for
// each.
class FakeItem final : public IPDE_UndoItem {
public:
    FakeItem(Journal& journal, std::string name)
        : m_journal(journal)
        , m_name(std::move(name))
    {
        ++m_journal.live;
    }
    void Undo() override { m_journal.events.push_back("undo " + m_name); }
    void Redo() override { m_journal.events.push_back("redo " + m_name); }
    QString& GetName(QString& out) override
    {
        out = QString::fromStdString(m_name);
        return out;
    }
    void Release() override
    {
        // The journal is updated before the delete because m_name dies with the object.
        m_journal.events.push_back("release " + m_name);
        ++m_journal.releases[m_name];
        --m_journal.live;
        delete this;
    }

private:
    // Private, so an item can't live on the stack or be deleted directly; Release() is the one way
    // to end it.
    ~FakeItem() = default;
    Journal& m_journal;
    std::string m_name;
};

// Valid for n from 0 to 3. The result points at a single char, so it may be compared or used as a
// key but not dereferenced.
IPDE_PEDocument* fakeDoc(int n)
{
    static char docs[4];
    return reinterpret_cast<IPDE_PEDocument*>(&docs[n]);
}

// Returns by value: GetName hands back a reference to the local string, which is copied before it
// goes out of scope.
QString nameOf(IPDE_UndoItem* item)
{
    QString name;
    return item->GetName(name);
}

class UndoServiceTest : public ::testing::Test {
protected:
    ~UndoServiceTest() override
    {
        // Resetting first makes the service let go of the items it still holds; checking before
        // this would count them as leaks.
        undo.reset();
        EXPECT_EQ(journal.live, 0);
        // Catches a double release, which the live count could hide if another item leaked in the
        // same test.
        for (auto& [name, count] : journal.releases)
            EXPECT_EQ(count, 1) << name;
    }
    FakeItem* item(const std::string& name) { return new FakeItem(journal, name); }
    void add(
        const std::string& name, IPDE_PEDocument* doc = fakeDoc(0), int kind = kUndoDocumentStack)
    {
        undo->AddItem(doc, item(name), kind);
    }
    // Null means either that the document has no record or that its record has no document stack
    // yet, as after a context is pushed first. The stack stays the service's property.
    CPDE_DocUndo* docStack(IPDE_PEDocument* doc = fakeDoc(0))
    {
        CPDE_DocUndoData* record = undo->GetDocData(doc);
        return record ? record->documentStack : nullptr;
    }

    // Declared before the service so that it is destroyed after it; items released late still
    // write here.
    Journal journal;
    std::unique_ptr<CPDE_UndoImpl> undo = std::make_unique<CPDE_UndoImpl>(nullptr);
    IPDE_PEDocument* doc = fakeDoc(0);
};

// The position counts applied steps: 2 after both adds, 0 after the undos, 1 after the redo. The
// third undo finds nothing and leaves no event. Undone items stay alive because they may be
// redone.
TEST_F(UndoServiceTest, UndoAndRedoWalkTheStackAndKeepEachItemUntilDropped)
{
    EXPECT_EQ(undo->CanUndo(doc), 0);  // no record yet
    add("a");
    add("b");
    EXPECT_EQ(undo->CanUndo(doc), 1);
    EXPECT_EQ(undo->CanRedo(doc), 0);
    undo->Undo(doc);
    undo->Undo(doc);
    undo->Undo(doc);  // nothing left
    EXPECT_EQ(undo->CanUndo(doc), 0);
    EXPECT_EQ(undo->CanRedo(doc), 1);
    undo->Redo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo b", "undo a", "redo a"}));
    EXPECT_EQ(docStack()->position(), 1);
    EXPECT_EQ(journal.live, 2);
}

TEST_F(UndoServiceTest, TheItemPastTheLimitDropsTheOldest)
{
    // Fills the stack exactly to its limit with "0" to "9999", which must not drop anything yet.
    for (int i = 0; i < CPDE_DocUndo::kDefaultLimit; ++i)
        add(std::to_string(i));
    EXPECT_EQ(journal.released("0"), 0);
    add("newest");
    EXPECT_EQ(journal.released("0"), 1);
    EXPECT_EQ(journal.released("1"), 0);
    // The push made 10001 items, so "0" went and "1" moved down to index 0. The position gained
    // one and lost one, ending at 10000. The assert also guards the index 9999 below.
    ASSERT_EQ(docStack()->count(), 10000);
    EXPECT_EQ(nameOf(docStack()->itemAt(0)), "1");
    EXPECT_EQ(nameOf(docStack()->itemAt(9999)), "newest");
    EXPECT_EQ(docStack()->position(), 10000);
}

// After two undos the stack is a | b c, position 1. Pushing d cuts off the redo steps from the
// end, c before b, and leaves a d with nothing to redo.
TEST_F(UndoServiceTest, APushAfterTwoUndosReleasesTheUndoneItemsNewestFirst)
{
    add("a");
    add("b");
    add("c");
    undo->Undo(doc);
    undo->Undo(doc);
    journal.take();
    add("d");
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"release c", "release b"}));
    EXPECT_EQ(undo->CanRedo(doc), 0);
    undo->Undo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo d"}));
}

// An empty group leaves no step, even with the keep flag. A single child replaces its group unless
// the flag is set, and two children need the group so that they undo as one step.
TEST_F(UndoServiceTest, EndingAGroupRecordsByItsCountAndKeepFlag)
{
    struct Case {
        int items;
        BOOL keepGroup;
        int pushed;
        bool bareItem;  // the single child is recorded in place of the group
    };
    const Case cases[] = {
        {0, 0, 0, false},
        {0, 1, 0, false},
        {1, 0, 1, true},
        {1, 1, 1, false},
        {2, 0, 1, false},
    };
    int caseNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, keep " << c.keepGroup);
        // A prefix per case keeps the names unique across the loop, as the release count by name
        // requires.
        const std::string prefix = "case" + std::to_string(caseNo++) + "-";
        undo->ClearUndo(doc);
        ASSERT_NE(undo->BeginGroup(doc, "group", c.keepGroup), nullptr);
        for (int i = 0; i < c.items; ++i)
            add(prefix + std::to_string(i));
        undo->EndGroup(doc, kUndoDocumentStack);
        // The stack can still be null while no case has recorded an item; in later rounds
        // ClearUndo leaves it in place but empty.
        const int pushed = docStack() ? docStack()->count() : 0;
        ASSERT_EQ(pushed, c.pushed);
        if (pushed) {
            EXPECT_EQ(
                nameOf(docStack()->itemAt(0)).toStdString(), c.bareItem ? prefix + "0" : "group");
        }
        // When the group is dropped in favour of its child, the child must be handed over, not
        // released with it.
        if (c.bareItem) {
            EXPECT_EQ(journal.released(prefix + "0"), 0);
        }
    }
}

// Three begins give depth 3, so two ends leave 1 and nothing is recorded until the third. With a
// single child, the keep flag decides what is pushed: the inner begins' 0 would have left the bare
// "a".
TEST_F(UndoServiceTest, NestedGroupsCloseOnlyOnTheLastEnd)
{
    CPDE_GroupUndoItem* outer = undo->BeginGroup(doc, "outer", 1);
    EXPECT_EQ(
        undo->BeginGroup(doc, "inner", 0), outer);  // same group, neither renamed nor re-flagged
    EXPECT_EQ(undo->BeginGroup(doc, "inner2", 0), outer);
    add("a");
    undo->EndGroup(doc, kUndoDocumentStack);
    undo->EndGroup(doc, kUndoDocumentStack);
    EXPECT_EQ(docStack(), nullptr);
    EXPECT_EQ(undo->GetGroupDepth(), 1);
    undo->EndGroup(doc, kUndoDocumentStack);
    ASSERT_NE(docStack(), nullptr);
    ASSERT_EQ(docStack()->count(), 1);
    EXPECT_EQ(docStack()->itemAt(0), outer);  // keep group 1 from the outermost begin
    EXPECT_EQ(nameOf(outer), "outer");
}

// The first child's name is empty and is passed over, so "Move" is taken; "Resize" comes too late
// to replace it.
TEST_F(UndoServiceTest, AnUnnamedGroupTakesTheNameOfItsFirstNamedChild)
{
    CPDE_GroupUndoItem* group = undo->BeginGroup(doc, QString(), 1);
    add("");
    add("Move");
    add("Resize");
    EXPECT_EQ(nameOf(group), "Move");
    undo->EndGroup(doc, kUndoDocumentStack);
}

// The three children form one step, so a single Undo runs them all. Undo goes backwards because a
// later change may rest on an earlier one.
TEST_F(UndoServiceTest, AGroupUndoesItsChildrenLastToFirstAndRedoesFirstToLast)
{
    undo->BeginGroup(doc, "g", 1);
    add("a");
    add("b");
    add("c");
    undo->EndGroup(doc, kUndoDocumentStack);
    undo->Undo(doc);
    undo->Redo(doc);
    EXPECT_EQ(journal.take(),
        (std::vector<std::string> {"undo c", "undo b", "undo a", "redo a", "redo b", "redo c"}));
}

TEST_F(UndoServiceTest, AGroupStaysWithItsDocument)
{
    IPDE_PEDocument* other = fakeDoc(1);
    undo->BeginGroup(doc, "g", 1);
    add("mine", doc);
    // The open group belongs to doc, so this item bypasses it and goes straight onto the other
    // document's stack.
    add("theirs", other);
    // The document passed here doesn't redirect the group: it still lands on the stack of the
    // document it was begun for.
    undo->EndGroup(other, kUndoDocumentStack);  // ended from the other document's code
    ASSERT_NE(docStack(doc), nullptr);
    ASSERT_NE(docStack(other), nullptr);
    EXPECT_EQ(docStack(doc)->count(), 1);
    EXPECT_EQ(nameOf(docStack(doc)->itemAt(0)), "g");
    EXPECT_EQ(docStack(other)->count(), 1);
    EXPECT_EQ(nameOf(docStack(other)->itemAt(0)), "theirs");
    undo->Undo(other);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo theirs"}));
}

TEST_F(UndoServiceTest, AGroupBegunWithoutADocumentGoesToTheDocumentOfItsFirstItem)
{
    undo->BeginGroup(nullptr, "g", 1);
    add("a", doc);
    undo->EndGroup(nullptr, kUndoDocumentStack);
    // The group was bound to doc by its first item, so no record may appear under the null key,
    // although both calls passed null.
    EXPECT_EQ(undo->GetDocData(nullptr), nullptr);
    ASSERT_NE(docStack(doc), nullptr);
    EXPECT_EQ(docStack(doc)->count(), 1);
}

// The depth must stop at 0. If it went to -1, the next BeginGroup and EndGroup would be counted
// one off and "a" might not be recorded.
TEST_F(UndoServiceTest, AnExtraEndGroupChangesNothing)
{
    undo->EndGroup(doc, kUndoDocumentStack);
    EXPECT_EQ(undo->GetGroupDepth(), 0);
    undo->BeginGroup(doc, "g", 1);
    add("a");
    undo->EndGroup(doc, kUndoDocumentStack);
    EXPECT_EQ(docStack()->count(), 1);
}

TEST_F(UndoServiceTest, RemovingAnItemKeepsUndoneStepsRedoable)
{
    // a b | c d : position 2, c and d undone.
    FakeItem* a = item("a");
    FakeItem* c = item("c");
    // The pointers are kept because RemoveItem finds an item by address, not by name.
    undo->AddItem(doc, a, 0);
    add("b");
    undo->AddItem(doc, c, 0);
    add("d");
    undo->Undo(doc);
    undo->Undo(doc);
    journal.take();

    undo->RemoveItem(doc, c);  // a redo step: the boundary stays
    // c sat at index 2, not below position 2, so only the count changes; d can still be redone.
    EXPECT_EQ(docStack()->count(), 3);
    EXPECT_EQ(docStack()->position(), 2);
    EXPECT_EQ(journal.released("c"), 1);

    FakeItem* stranger = item("stranger");  // never added
    undo->RemoveItem(doc, stranger);
    EXPECT_EQ(docStack()->position(), 2);
    EXPECT_EQ(docStack()->count(), 3);
    EXPECT_EQ(journal.released("stranger"), 0);
    // An item that isn't found stays with the caller, so the test has to release it itself to
    // bring the live count back to zero.
    stranger->Release();
    journal.take();

    // Index 0 lies below position 2, so the position drops to 1 and still stands just after b.
    // Without that shift the next undo would run d, which is already undone.
    undo->RemoveItem(doc, a);  // an applied step: one fewer to undo
    EXPECT_EQ(docStack()->position(), 1);
    undo->Undo(doc);
    undo->Undo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"release a", "undo b"}));
    // The stack is now b d at position 0: nothing to undo, both steps redoable.
    EXPECT_EQ(undo->CanUndo(doc), 0);
    EXPECT_EQ(undo->CanRedo(doc), 1);
}

TEST_F(UndoServiceTest, RemovingFromAnEmptyOrMissingStackDoesNothing)
{
    FakeItem* a = item("a");
    undo->RemoveItem(doc, a);  // no record
    // Creates the document's record without a document stack; a null callback is accepted.
    undo->PushUndoContext(doc, nullptr, 0);
    undo->RemoveItem(doc, a);  // record without a document stack
    // The item was not added, so neither call may release it; the test still owns it.
    EXPECT_EQ(journal.released("a"), 0);
    a->Release();
}

// The switch masks the queries only. After the undo there is a step to redo, yet CanRedo answers 0
// until the service is enabled again.
TEST_F(UndoServiceTest, CanUndoAnswersZeroWhileDisabledButUndoStillWorks)
{
    add("a");
    undo->SetEnabled(0);
    EXPECT_EQ(undo->IsEnabled(), 0);
    EXPECT_EQ(undo->CanUndo(doc), 0);
    undo->Undo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo a"}));
    EXPECT_EQ(undo->CanRedo(doc), 0);
    undo->SetEnabled(1);
    EXPECT_EQ(undo->CanRedo(doc), 1);
}

TEST_F(UndoServiceTest, TransientItemsStayApartFromTheMainHistory)
{
    add("main1");
    add("main2");
    undo->Undo(doc);  // main: main1 | main2
    journal.take();
    undo->SetTransientMode(doc, 1);
    add("t1");
    add("t2");
    // In normal mode a push at this point would release main2 as a cut-off redo step; the
    // transient items are kept aside instead.
    EXPECT_EQ(journal.take(), std::vector<std::string> {});  // main2 stays redoable
    undo->Undo(doc);
    undo->Undo(doc);
    // The third undo finds no transient step left and must not fall through to main1.
    undo->Undo(doc);
    undo->Redo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo t2", "undo t1", "redo t1"}));
    undo->EndTransientMode(doc);
    // Both go, the redone t1 and the still undone t2, oldest first.
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"release t1", "release t2"}));
    EXPECT_EQ(undo->IsTransientMode(), 0);
    // The main history is just as it was before: two items, position 1.
    EXPECT_EQ(docStack()->count(), 2);
    EXPECT_EQ(docStack()->position(), 1);
    undo->Redo(doc);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"redo main2"}));
}

TEST_F(UndoServiceTest, AStackCreatedInTransientModeStartsTransient)
{
    undo->SetTransientMode(doc, 1);  // no stack yet: only the service's flag
    add("t");
    EXPECT_EQ(docStack()->IsTransient(), 1);
    undo->EndTransientMode(doc);
    EXPECT_EQ(journal.released("t"), 1);
    // The stack itself survives the end of transient mode, empty because no main item was added.
    EXPECT_EQ(docStack()->count(), 0);
}

TEST_F(UndoServiceTest, ClearUndoDropsUndoableAndRedoableSteps)
{
    add("a");
    add("b");
    undo->Undo(doc);
    journal.take();
    undo->ClearUndo(doc);
    // Clearing releases from the oldest on, unlike a push after undos, which releases its cut-off
    // steps newest first.
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"release a", "release b"}));
    EXPECT_EQ(undo->CanUndo(doc), 0);
    EXPECT_EQ(undo->CanRedo(doc), 0);
    undo->ClearUndo(fakeDoc(2));  // no record
}

// The value carries the address of an int, which must live as long as the context may call back.
void countCall(std::uintptr_t value)
{
    ++*reinterpret_cast<int*>(value);
}

// A second push on a document that already has a context is ignored: the first callback stays, and
// so do the steps gathered in it.
TEST_F(UndoServiceTest, AContextTakesItsOwnStepsAndCallsBackBeforeADocumentStep)
{
    int calls = 0;
    int otherCalls = 0;
    add("doc");
    undo->PushUndoContext(doc, &countCall, reinterpret_cast<std::uintptr_t>(&calls));
    EXPECT_EQ(undo->HasUndoContext(doc), 1);
    add("ctx", doc, kUndoContextStack);
    undo->PushUndoContext(
        doc, &countCall, reinterpret_cast<std::uintptr_t>(&otherCalls));  // kept as is
    EXPECT_EQ(journal.released("ctx"), 0);

    undo->Undo(doc);  // the context's step
    EXPECT_EQ(calls, 0);
    undo->Undo(doc);  // nothing left in the context: callback once, then the document step
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_EQ(journal.take(), (std::vector<std::string> {"undo ctx", "undo doc"}));

    undo->PopUndoContext(doc);
    EXPECT_EQ(undo->HasUndoContext(doc), 0);
    // The step had been undone but was still held for redo; popping the context lets it go.
    EXPECT_EQ(journal.released("ctx"), 1);
}

// Writes into the same vector as the items, so one comparison shows how the notifications and the
// item calls interleave.
struct RecordingListener : IPDE_UndoEventHandler {
    explicit RecordingListener(std::vector<std::string>& log, CPDE_UndoImpl* undo)
        : log(log)
        , undo(undo)
    {}
    void OnBeforeUndo(IPDE_PEDocument* doc) override { note("before undo", doc); }
    void OnBeforeRedo(IPDE_PEDocument* doc) override { note("before redo", doc); }
    void OnAfterUndo(IPDE_PEDocument* doc) override { note("after undo", doc); }
    void OnAfterRedo(IPDE_PEDocument* doc) override { note("after redo", doc); }
    void note(const char* what, IPDE_PEDocument* doc)
    {
        log.push_back(what);
        // Asks the service from inside the notification, since the answer could differ once Undo
        // or Redo has returned.
        running.push_back(undo->IsUndoRedoRunning(doc));
    }
    // Stays valid across take(), which swaps the contents and not the vector object.
    std::vector<std::string>& log;
    CPDE_UndoImpl* undo;
    std::vector<BOOL> running;
};

TEST_F(UndoServiceTest, ListenersHearEveryStepAroundIt)
{
    RecordingListener listener(journal.events, undo.get());
    undo->RegisterUndoEventHandler(&listener);
    undo->Undo(doc);  // nothing to undo: nothing told
    add("a");
    undo->Undo(doc);
    undo->Redo(doc);
    EXPECT_EQ(journal.take(),
        (std::vector<std::string> {
            "before undo", "undo a", "after undo", "before redo", "redo a", "after redo"}));
    // The running flag reads 0 in all four callbacks, before the step as well as after it, so a
    // listener can't use it to tell that a step is under way.
    EXPECT_EQ(listener.running, (std::vector<BOOL> {0, 0, 0, 0}));
}

TEST_F(UndoServiceTest, ClosingADocumentReleasesItsItemsAndItsOpenGroup)
{
    IPDE_PEDocument* other = fakeDoc(1);
    add("a");
    add("ctx", doc, kUndoContextStack);
    add("b", other);
    undo->BeginGroup(doc, "g", 1);
    add("grouped");
    undo->ReleaseDocument(doc);
    EXPECT_EQ(undo->GetDocData(doc), nullptr);
    EXPECT_EQ(journal.released("a"), 1);
    EXPECT_EQ(journal.released("ctx"), 1);
    // The item was only in the open group, not yet on a stack, so closing has to release the
    // group's children as well.
    EXPECT_EQ(journal.released("grouped"), 1);
    EXPECT_EQ(journal.released("b"), 0);
    add("c", other);  // the open group is free for the next document
    undo->EndGroup(other, kUndoDocumentStack);
    // "b" plus one entry for "c"; the closed document's child must not reappear here.
    EXPECT_EQ(docStack(other)->count(), 2);
    EXPECT_EQ(undo->GetDocData(doc), nullptr);
}

TEST_F(UndoServiceTest, NullItemsAreNotRecorded)
{
    undo->AddItem(doc, nullptr, 0);
    // The null is refused before a stack is created, so not even an empty one is left behind.
    EXPECT_EQ(docStack(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The module

class FakeApp : public IPDE_App {
public:
    BOOL RegisterAppEventHandler(IReader_AppEventHandler* h) override
    {
        appHandlers.push_back(h);
        return 1;
    }
    BOOL UnregisterAppEventHandler(IReader_AppEventHandler* h) override
    {
        return erase(appHandlers, h);
    }
    BOOL RegisterDocEventHandler(IReader_DocEventHandler* h) override
    {
        docHandlers.push_back(h);
        return 1;
    }
    BOOL UnregisterDocEventHandler(IReader_DocEventHandler* h) override
    {
        return erase(docHandlers, h);
    }
    // Finds nothing until a test has stored the module, which is how the lookup of a missing
    // module is tested.
    IPDE_Module* GetModuleByName(QByteArray name) override
    {
        return name == "Undo" ? module : nullptr;
    }
    // An id or module name it doesn't know leaves the caller's string unchanged.
    QString& LoadString(QString& out, IReader_ResourceProvider* provider,
        const QByteArray& moduleName, int id) override
    {
        (void)provider;
        if (moduleName == "QelPDF" && id == 19745)
            out = "Undo";
        else if (moduleName == "QelPDF" && id == 19746)
            out = "Redo";
        return out;
    }
    // Removes the latest matching registration and returns 0 if there is none. In {A, B, A} the
    // search from the back stops at index 2, whose base() is the end; stepping once more before
    // base() gives index 2 itself.
    template <class T> static BOOL erase(std::vector<T*>& list, T* h)
    {
        auto it = std::find(list.rbegin(), list.rend(), h);
        if (it == list.rend())
            return 0;
        list.erase(std::next(it).base());
        return 1;
    }

    std::vector<IReader_AppEventHandler*> appHandlers;
    std::vector<IReader_DocEventHandler*> docHandlers;
    // Not owned: the tests release the module themselves, while the fake host is still alive.
    IPDE_Module* module = nullptr;
};

TEST(UndoModule, LoadsRegistersAndIsFoundByName)
{
    FakeApp app;
    EXPECT_EQ(GetUndoInterface(&app), nullptr);
    EXPECT_EQ(GetUndoInterface(nullptr), nullptr);
    app.module = CreateUndoModule(nullptr, &app);
    ASSERT_NE(app.module, nullptr);
    EXPECT_EQ(app.module->GetName(), "Undo");
    EXPECT_EQ(app.module->LoadFrameUI(), 1);
    EXPECT_EQ(app.module->LoadToolbarUI(), 1);
    // Exactly one of each: loading the frame and toolbar parts must not register the handlers
    // again.
    ASSERT_EQ(app.appHandlers.size(), 1u);
    ASSERT_EQ(app.docHandlers.size(), 1u);

    IPDE_Undo* undo = GetUndoInterface(&app);
    ASSERT_NE(undo, nullptr);
    QString text;
    EXPECT_EQ(undo->GetUndoText(text), "Undo");
    EXPECT_EQ(undo->GetRedoText(text), "Redo");
    // A document without undo steps gets the plain text.
    EXPECT_EQ(undo->GetUndoTextFor(text, fakeDoc(0)), "Undo");
    EXPECT_EQ(undo->GetRedoTextFor(text, fakeDoc(0)), "Redo");

    app.module->Release();
    EXPECT_TRUE(app.appHandlers.empty());
    EXPECT_TRUE(app.docHandlers.empty());
}

TEST(UndoModule, ADocumentClosedEventReleasesItsItems)
{
    FakeApp app;
    app.module = CreateUndoModule(nullptr, &app);
    // Has to outlive the module, whose release at the end still writes to it through "b".
    Journal journal;
    IPDE_Undo* undo = GetUndoInterface(&app);
    undo->AddItem(fakeDoc(0), new FakeItem(journal, "a"), 0);
    undo->AddItem(fakeDoc(1), new FakeItem(journal, "b"), 0);
    // Neither of the UI loading calls has been made, so the document handler must be registered
    // without them.
    app.docHandlers.at(0)->OnDocumentClosed(fakeDoc(0));
    EXPECT_EQ(journal.released("a"), 1);
    EXPECT_EQ(undo->CanUndo(fakeDoc(0)), 0);
    app.module->Release();  // the service goes with the module, and with it what it still held
    EXPECT_EQ(journal.released("b"), 1);
    EXPECT_EQ(journal.live, 0);
}

TEST(UndoModule, TheHostsHandlerReleaseAtShutdownLeavesTheModuleAlive)
{
    FakeApp app;
    app.module = CreateUndoModule(nullptr, &app);
    // Shutdown order of the host: every handler told and removed, then the modules released.
    for (auto* h : std::vector(app.appHandlers)) {
        h->Release();
        FakeApp::erase(app.appHandlers, h);
    }
    for (auto* h : std::vector(app.docHandlers)) {
        h->Release();
        FakeApp::erase(app.docHandlers, h);
    }
    // Releasing the handlers must not take the service along; it still answers here and is on.
    ASSERT_NE(GetUndoInterface(&app), nullptr);
    EXPECT_EQ(GetUndoInterface(&app)->IsEnabled(), 1);
    // Both lists are already empty, so unregistering gets 0 back and the release must cope with
    // that.
    app.module->Release();
}

}  // namespace
