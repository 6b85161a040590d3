// The comment event handlers through the real host's broadcasts: tools, read mode, automatic
// scrolling, page deletion and swapping, destroyed views.
#include "note_fixture.h"

#include "annot/markup/markup_events.h"
#include "host/pe_document.h"
#include "host/tool.h"

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Rect;

// Each test opens pages in fake doc views, puts comments with pop-ups on them, and fires the
// host's broadcasts through `app`. The outcome is read from the FakeNote of a view and comment
// pair, so one comment shown in two views has two notes to check.
class MarkupEventsTest : public NoteTestBase {
protected:
    // A comment on the page with a pop-up whose open flag is `open`.
    CPDE_MarkupAnnot* commentWithPopup(int pageIndex, BOOL open)
    {
        // ASSERT macros need a void function, so this helper records failures with EXPECT and
        // guards each pointer itself. It returns null if the created object is not a
        // CPDE_MarkupAnnot.
        auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(
            page(pageIndex)->CreateAnnot("Square", Rect {100, 600, 200, 700}));
        EXPECT_NE(annot, nullptr);
        CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(1) : nullptr;
        EXPECT_NE(popup, nullptr);
        if (popup)
            popup->SetOpen(open);
        return annot;
    }

    FakeNote* noteOf(FakePageView* view, CPDE_Annot* annot) { return notes->noteOf(view, annot); }

    // Members of this class are destroyed before those of the base class. A test that makes one of
    // these the current tool therefore sets the tool back to nullptr before it ends, or `app`
    // would keep a pointer to a destroyed tool.
    NamedTool hand {"Hand"};
    NamedTool select {"Select Text"};
    NamedTool magnifier {"Magnifier Tool"};
    NamedTool loupe {"Loupe Tool"};
};

TEST_F(MarkupEventsTest, MagnifierAndLoupeHideOpenNotesAndLeavingThemShowsThemAgain)
{
    openActive({pageWithAnnots(""), pageWithAnnots("")});
    FakeDocView* dv = addDocView();
    FakePageView* first = dv->show(page(0));
    FakePageView* second = dv->show(page(1));
    app->FirePageVisible(first);
    app->FirePageVisible(second);
    CPDE_MarkupAnnot* open1 = commentWithPopup(0, 1);
    CPDE_MarkupAnnot* open2 = commentWithPopup(1, 1);
    CPDE_MarkupAnnot* closed = commentWithPopup(0, 0);
    // All three notes start visible, including that of the closed pop-up. Visibility and the open
    // flag thus differ for `closed`, which shows that a tool switch goes by the flag.
    open1->GetPopup(0)->ShowNote(1, nullptr);
    open2->GetPopup(0)->ShowNote(1, nullptr);
    closed->GetPopup(0)->ShowNote(1, nullptr);
    // A hidden comment's open note is not shown again.
    CPDE_MarkupAnnot* hidden = commentWithPopup(1, 1);
    hidden->SetFlags(kAnnotFlagHidden);

    struct Step {
        NamedTool* tool;
        bool openShown;  // the open notes after the switch
    };
    // The order matters: loupe follows magnifier directly, so a switch between two hiding tools
    // must not bring the notes back, and hand follows select to check that a switch between two
    // ordinary tools leaves them shown.
    const Step steps[] = {
        {&hand, true}, {&magnifier, false}, {&loupe, false}, {&select, true}, {&hand, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tool->name.toStdString());
        app->SetCurrentTool(step.tool, 0, 0);
        EXPECT_EQ(noteOf(first, open1)->visible, step.openShown);
        EXPECT_EQ(noteOf(second, open2)->visible, step.openShown);
    }
    EXPECT_TRUE(noteOf(first, closed)->visible) << "a closed pop-up's note is not touched by tools";
    app->SetCurrentTool(&magnifier, 0, 0);
    EXPECT_TRUE(noteOf(first, closed)->visible) << "only open notes are hidden";
    app->SetCurrentTool(&hand, 0, 0);
    // No note was shown for this comment, so either a missing window or an invisible one is
    // accepted.
    EXPECT_FALSE(noteOf(second, hidden) && noteOf(second, hidden)->visible);

    app->FireEnterReadMode();
    EXPECT_FALSE(noteOf(first, open1)->visible);
    app->FireExitReadMode();
    EXPECT_TRUE(noteOf(first, open1)->visible);

    // A page no longer visible keeps its notes as they are.
    app->FirePageInvisible(second);
    // Only the first page is still visible, so this switch hides the note of `open1` and leaves
    // that of `open2` on the screen.
    app->SetCurrentTool(&magnifier, 0, 0);
    EXPECT_FALSE(noteOf(first, open1)->visible);
    EXPECT_TRUE(noteOf(second, open2)->visible);
    app->SetCurrentTool(nullptr, 0, 0);
}

TEST_F(MarkupEventsTest, AutoScrollHidesVisibleNotesOnceAndShowsOpenOnesAfterwards)
{
    openActive({pageWithAnnots("")});
    FakeDocView* dv = addDocView();
    FakePageView* view = dv->show(page(0));
    CPDE_MarkupAnnot* open = commentWithPopup(0, 1);
    CPDE_MarkupAnnot* closed = commentWithPopup(0, 0);
    open->GetPopup(0)->ShowNote(1, view);
    closed->GetPopup(0)->ShowNote(1, view);
    FakeNote* openNote = noteOf(view, open);
    FakeNote* closedNote = noteOf(view, closed);
    ASSERT_TRUE(openNote && closedNote);
    // Stands for a note whose text is being edited. Hiding it for the scroll has to end the edit
    // as well.
    openNote->editing = true;

    CPDE_MarkupAnnotEventHandlerMgr* events = markup->GetEventHandlerMgr();
    app->FireAutoScrollStart(dv);
    // The second start for the same view must do nothing: a single "hide" is expected in the log.
    app->FireAutoScrollStart(dv);
    EXPECT_TRUE(events->IsViewAutoScrolling(dv));
    EXPECT_EQ(std::count(openNote->log.begin(), openNote->log.end(), "hide"), 1);
    EXPECT_FALSE(openNote->editing);
    // Scrolling differs from the tools here: it hides whatever is visible, even the note of a
    // closed pop-up, but brings back by the open flag.
    EXPECT_FALSE(closedNote->visible);

    app->FireAutoScrollStop(dv);
    EXPECT_FALSE(events->IsViewAutoScrolling(dv));
    EXPECT_TRUE(openNote->visible);
    EXPECT_FALSE(closedNote->visible) << "only open notes come back";
    app->FireAutoScrollStop(dv);
    // One "show" comes from ShowNote in the setup and one from the first stop. The second stop,
    // with no scroll running, adds none.
    EXPECT_EQ(std::count(openNote->log.begin(), openNote->log.end(), "show"), 2);
}

TEST_F(MarkupEventsTest, NoteWindowsGoBeforeTheirPagesAreDeletedOrSwapped)
{
    std::vector<std::string> events;
    openActive(std::vector<qx::viewer::test::PageSpec>(5, pageWithAnnots("")));
    FakeDocView* one = addDocView();
    FakeDocView* two = addDocView(false);
    std::vector<CPDE_MarkupAnnot*> comments;
    for (int p = 0; p < 5; ++p) {
        // Only the views of `one` are reported visible. The windows in `two` must still go when
        // the pages do, so the cleanup can't depend on that report.
        app->FirePageVisible(one->show(page(p)));
        two->show(page(p));
        comments.push_back(commentWithPopup(p, 0));
        // A null view means all views of the page: five pages in two doc views give the ten
        // windows expected below.
        comments.back()->GetPopup(0)->UpdateNote(nullptr);
    }
    ASSERT_EQ(notes->notes.size(), 10u);
    // Both recorders write to one vector, so the order between destroyed notes and the other
    // events can be checked. They are attached after the setup to keep its events out.
    notes->events = &events;
    family.events = &events;

    // Pages 3 and 4.
    ASSERT_TRUE(doc()->DeletePages(2, 2));
    ASSERT_GE(events.size(), 4u);
    // Two pages in two views make four windows, and their destruction has to come before any other
    // recorded event.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(events[size_t(i)], "destroy note") << i;
    // The expected order is the later doc view first, with pages ascending in each: two/2, two/3,
    // one/2, one/3.
    std::vector<IPDE_PageView*> expected;
    for (FakeDocView* dv : {two, one})
        for (int p : {2, 3})
            expected.push_back(dv->views[size_t(p)].get());
    EXPECT_EQ(std::vector<IPDE_PageView*>(
                  notes->destroyedViews.begin(), notes->destroyedViews.begin() + 4),
        expected);
    EXPECT_EQ(doc()->GetPageCount(), 3);
    // The fake doc views keep their page views when pages are deleted, so the test erases them to
    // bring view and page indexes back in line. This has to follow the comparison above, which
    // uses pointers to them.
    for (FakeDocView* dv : {one, two})
        dv->views.erase(dv->views.begin() + 2, dv->views.begin() + 4);
    // The deleted pages' lists are dropped, not walked.
    app->SetCurrentTool(&magnifier, 0, 0);
    app->SetCurrentTool(nullptr, 0, 0);

    notes->destroyedViews.clear();
    events.clear();
    // Page 1 is named twice but has one window in each of the two doc views, so two destructions
    // are expected.
    doc()->ExchangePages(1, 1);
    EXPECT_EQ(notes->destroyedViews.size(), 2u) << "a page swapped with itself goes once";
    // `events` is local to this test, so both recorders let go of it before it is destroyed.
    family.events = nullptr;
    notes->events = nullptr;
}

TEST_F(MarkupEventsTest, DestroyedViewTakesItsNoteWindowsAlong)
{
    openActive({pageWithAnnots("")});
    FakeDocView* one = addDocView();
    FakeDocView* two = addDocView(false);
    FakePageView* kept = one->show(page(0));
    FakePageView* gone = two->show(page(0));
    CPDE_MarkupAnnot* annot = commentWithPopup(0, 1);
    annot->GetPopup(0)->UpdateNote(nullptr);
    ASSERT_EQ(annot->GetPopup(0)->CountNoteWindows(), 2);
    app->FireViewDestroyed(two);
    // Just the window in the destroyed view goes; the same comment's window in the other doc view
    // is still found below.
    EXPECT_EQ(notes->destroyedViews, (std::vector<IPDE_PageView*> {gone}));
    EXPECT_NE(annot->GetPopup(0)->FindNoteWindow(kept), nullptr);
}

TEST_F(MarkupEventsTest, AClosedNoteGetsNoWindowForItsIconWhichAWindowMadeLaterTakes)
{
    openActive({pageWithAnnots("")});
    FakeDocView* dv = addDocView();
    FakePageView* view = dv->show(page(0));
    CPDE_MarkupAnnot* annot = commentWithPopup(0, 0);
    CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
    ASSERT_NE(popup, nullptr);
    // Setting the icon and the page coming into view make no note window.
    popup->SetNoteIcon(5, nullptr);
    popup->SetNoteIcon(5, view);
    app->FirePageVisible(view);
    EXPECT_EQ(popup->CountNoteWindows(), 0);
    popup->ShowNote(1, nullptr);
    ASSERT_EQ(popup->CountNoteWindows(), 1);
    ASSERT_NE(noteOf(view, annot), nullptr);
    // The icon was set while no window existed, so it must have been kept and handed to the window
    // on creation.
    EXPECT_EQ(noteOf(view, annot)->icon, 5);
    // Once there, the window takes a new icon and is hidden.
    popup->SetNoteIcon(7, nullptr);
    EXPECT_EQ(noteOf(view, annot)->icon, 7);
    popup->ShowNote(0, nullptr);
    EXPECT_FALSE(popup->FindNoteWindow(view)->IsVisible());
}

TEST_F(MarkupEventsTest, DocumentRecordsHoldTheShownSetAndTheFlag)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnotEventHandlerMgr* events = markup->GetEventHandlerMgr();
    CPDE_MarkupAnnot* annot = commentWithPopup(0, 0);
    EXPECT_EQ(events->GetDocumentFlag(doc()), 1);
    EXPECT_FALSE(events->IsAnnotInDocumentSet(annot));
    markup->RegisterKnownAnnot(annot);
    // Registering the same comment again must be harmless.
    markup->RegisterKnownAnnot(annot);
    EXPECT_TRUE(events->IsAnnotInDocumentSet(annot));
    // This only broadcasts the closing. The document object stays usable, so its record can be
    // queried afterwards: the flag reads 0 and the set is empty.
    app->FireDocumentClosed(doc());
    EXPECT_EQ(events->GetDocumentFlag(doc()), 0);
    EXPECT_FALSE(events->IsAnnotInDocumentSet(annot));
    // Registering after the close must not create a new record.
    markup->RegisterKnownAnnot(annot);
    EXPECT_FALSE(events->IsAnnotInDocumentSet(annot)) << "nothing without a record";
}

}  // namespace
