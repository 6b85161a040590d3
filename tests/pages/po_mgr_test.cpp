// The page organizer's command table and its page-run deletion, on a recording document.
#include "host/app.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pages/po_dlg.h"
#include "pages/po_mgr.h"
#include "pages/po_module.h"
#include "platform/prompts.h"

#include "po_test_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using qx::platform::IDYES;
using qx::platform::ScopedPrompter;
using qx::platform::ScriptedPrompter;

// A document made of plain fields: tests set rights, page count, search state and selection, then
// read back what was deleted. Deleting lowers `pages`, so later questions see the shorter
// document.
class RecordingDoc : public IPDE_PEDocument {
public:
    int GetPageCount() override { return pages; }
    // Only the bits both granted and asked for come back, so a mask of several rights gives
    // nonzero as soon as one of them is held.
    std::uint32_t CheckPermission(std::uint32_t mask) override { return permissions & mask; }
    BOOL IsSearchRunning() override { return searching; }
    int GetAuthorMode() override { return authorMode; }
    BOOL DeletePages(int first, int count) override
    {
        // Kept in call order, because the order of the runs is part of what is tested.
        deleted.emplace_back(first, count);
        pages -= count;
        return 1;
    }
    void SetModified() override { modified = true; }
    BOOL GetSelectedPages(std::vector<std::uint32_t>& out) override
    {
        // `out` is overwritten even when nothing is selected; the result tells the caller whether
        // it holds pages.
        out = selected;
        return !out.empty();
    }

    int pages = 10;
    std::uint32_t permissions = 0xFFFFFFFF;
    BOOL searching = 0;
    int authorMode = 0;
    bool modified = false;
    std::vector<std::uint32_t> selected;
    std::vector<std::pair<int, int>> deleted;
};

using TestApp = qx::test::POTestApp;

// Records the calls of the command table.
class RecordingMgr : public CPDE_POMgr {
public:
    using CPDE_POMgr::CPDE_POMgr;
    BOOL ReplacePages(const PageList* pages) override
    {
        // A null list is stored as {-1}, which no real selection gives, so "no list" stays
        // different from an empty list.
        replaceList = pages ? *pages : PageList {-1};
        return 0;
    }
    BOOL SwapPages(int first, int second, BOOL) override
    {
        swapped = {first, second};
        return 0;
    }
    PageList replaceList;
    // The value that means SwapPages was not called; the fallback pair {0, 0} can't be mistaken
    // for it.
    std::pair<int, int> swapped {-1, -1};
};

TEST(PageRuns, AreDeletedFromTheHighestRunDown)
{
    // Working from the top down keeps the lower indices valid. After {6, 2} pages 0, 1 and 4 are
    // still where the list says; had {0, 2} gone first, page 4 would have moved to 2.
    const struct {
        PO_PageList pages;
        std::vector<std::pair<int, int>> calls;
    } cases[] = {
        {{0, 1, 4, 6, 7}, {{6, 2}, {4, 1}, {0, 2}}},
        {{1, 2, 3, 6}, {{6, 1}, {1, 3}}},
        {{5}, {{5, 1}}},
        {{0, 1, 2}, {{0, 3}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        RecordingDoc doc;
        DeletePageRuns(&doc, c.pages);
        EXPECT_EQ(doc.deleted, c.calls);
    }
}

TEST(PageCommands, EnablingFollowsDocumentRightsPageCountAndSearch)
{
    // Local names for the numbers of the command table. The enum is unscoped so that its values go
    // straight into the int lists and PageCommandData.
    enum : int {
        InsertFile = 0,
        Blank = 2,
        Delete = 3,
        Extract = 4,
        Replace = 5,
        Swap = 6,
        Move = 8,
        Split = 9,
        Crop = 10,
        Rotate = 11
    };
    const std::vector<int> commands {
        InsertFile, Blank, Delete, Extract, Replace, Swap, Move, Split, Crop, Rotate};
    // Split is on even without a document, and Extract needs a document but no rights. A single
    // page rules out Delete, Swap and Move. A running search turns off all of the listed commands,
    // Split included.
    const struct {
        const char* what;
        bool hasDoc;
        std::uint32_t permissions;
        int pages;
        BOOL searching;
        std::vector<int> enabled;
    } cases[] = {
        {"no document", false, 0, 0, 0, {Split}},
        {"full rights", true, 0xFFFFFFFF, 10, 0, commands},
        {"assemble only", true, 1024, 10, 0, {InsertFile, Blank, Delete, Extract, Split, Rotate}},
        {"no rights", true, 0, 10, 0, {Extract, Split}},
        {"one page", true, 0xFFFFFFFF, 1, 0,
            {InsertFile, Blank, Extract, Replace, Split, Crop, Rotate}},
        {"search running", true, 0xFFFFFFFF, 10, 1, {}},
    };
    for (const auto& c : cases) {
        RecordingDoc doc;
        doc.permissions = c.permissions;
        doc.pages = c.pages;
        doc.searching = c.searching;
        TestApp app;
        app.doc = c.hasDoc ? &doc : nullptr;
        for (int command : commands) {
            // There is no manager here, so the state of these commands has to come from the app
            // and its document alone.
            PageCommandData data {&app, nullptr, command};
            const bool expected =
                std::find(c.enabled.begin(), c.enabled.end(), command) != c.enabled.end();
            // BOOL is an integer type, so it is reduced to true or false before the comparison.
            EXPECT_EQ(UpdatePageCommand(&data) != 0, expected) << c.what << " command " << command;
        }
    }
}

TEST(PageCommands, ReplaceTakesOnlyConsecutiveSelectionsAndSwapFallsBackToTheCurrentPage)
{
    // {1, 2, 4} has a gap, so Replace gets no list, while a single page counts as consecutive.
    // Swap takes the selection only when it is exactly two pages; with one, three or none both
    // arguments are the same page, 0 here.
    const struct {
        std::vector<std::uint32_t> selected;
        IReader_PageOrganizeMgr::PageList replaceList;  // {-1}: no list
        std::pair<int, int> swapped;
    } cases[] = {
        {{1, 2, 4}, {-1}, {0, 0}},
        {{1, 2, 3}, {1, 2, 3}, {0, 0}},
        {{3, 7}, {-1}, {3, 7}},
        {{4}, {4}, {0, 0}},
        {{}, {-1}, {0, 0}},
    };
    for (const auto& c : cases) {
        RecordingDoc doc;
        doc.selected = c.selected;
        TestApp app;
        app.doc = &doc;
        RecordingMgr mgr(&app);
        // 5 is Replace and 6 below is Swap, as in the enum of the test above.
        PageCommandData replace {&app, &mgr, 5};
        ExecutePageCommand(&replace);
        EXPECT_EQ(mgr.replaceList, c.replaceList);
        PageCommandData swap {&app, &mgr, 6};
        ExecutePageCommand(&swap);
        EXPECT_EQ(mgr.swapped, c.swapped);
    }
}

TEST(PageOrganizerMgr, DeletionWithoutDialogAsksThenDeletesTheRuns)
{
    ScriptedPrompter prompter;
    // Declared after the prompter, so it is destroyed first and never outlives what it points to.
    ScopedPrompter scope(&prompter);
    RecordingDoc doc;
    TestApp app;
    app.doc = &doc;
    CPDE_POMgr mgr(&app);
    const IReader_PageOrganizeMgr::PageList pages {0, 1, 4, 6, 7};
    // The answer has to be queued beforehand, since the question comes up inside DeletePages.
    prompter.answerMessageBox(IDYES);
    EXPECT_EQ(mgr.DeletePages(&pages, 0), 1);
    EXPECT_EQ(doc.deleted, (std::vector<std::pair<int, int>> {{6, 2}, {4, 1}, {0, 2}}));
    EXPECT_TRUE(doc.modified);

    // Without the right to modify or assemble nothing is asked or deleted.
    RecordingDoc locked;
    locked.permissions = 0;
    // The manager stays the same; it has to take the document from the app again at each call.
    app.doc = &locked;
    // Forgets the question of the first deletion, so the count below covers the locked document
    // only.
    prompter.clear();
    EXPECT_EQ(mgr.DeletePages(&pages, 0), 0);
    EXPECT_EQ(prompter.count(), 0);
    EXPECT_TRUE(locked.deleted.empty());
}

// Either right lets pages go: modifying the document or assembling it (inserting, deleting and
// rotating pages); printing and copying do not.
TEST(PageOrganizerMgr, DeletionNeedsTheRightToModifyOrToAssemble)
{
    // One sufficient right is enough and other bits don't disturb it: 1024 | 4 deletes, while 4 |
    // 16 holds neither of the two rights and must not.
    const struct {
        const char* what;
        std::uint32_t permissions;
        bool deletes;
    } cases[] = {
        {"modify", 8, true},
        {"assemble", 1024, true},
        {"assemble and print", 1024 | 4, true},
        {"print and copy", 4 | 16, false},
        {"none", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        ScopedPrompter scope(&prompter);
        RecordingDoc doc;
        doc.permissions = c.permissions;
        TestApp app;
        app.doc = &doc;
        CPDE_POMgr mgr(&app);
        const IReader_PageOrganizeMgr::PageList pages {2, 3};
        // Queued for the refused rows as well. If a question did come up there, it would be
        // answered with yes and the deletion would show in the checks.
        prompter.answerMessageBox(IDYES);
        EXPECT_EQ(mgr.DeletePages(&pages, 0), c.deletes ? 1 : 0);
        EXPECT_EQ(prompter.count(), c.deletes ? 1 : 0);
        using Runs = std::vector<std::pair<int, int>>;
        // Pages 2 and 3 form one run of two, which leaves 8 of the 10 pages.
        EXPECT_EQ(doc.deleted, (c.deletes ? Runs {{2, 2}} : Runs {}));
        EXPECT_EQ(doc.pages, c.deletes ? 8 : 10);
    }
}

}  // namespace
