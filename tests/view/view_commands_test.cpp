// Page navigation, view history and zoom commands with their update rules, over a real viewer.
#include "view/view_commands.h"

#include "host/app_impl.h"
#include "host/tool.h"

#include "../viewer/viewer_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qx::view;
using qx::viewer::test::letterPages;
using qx::viewer::test::ViewerRig;

// A view over a viewer: going to a page is the viewer's own, the current page is its current.
class FakeView : public IPE_ViewCommandTarget {
public:
    // The viewer and application are borrowed, not owned. The page count is passed separately, so
    // a view without a viewer can still report pages, as the missing-window test needs.
    FakeView(IPDE_PDViewer* viewer, int pages, IPDE_App* app = nullptr)
        : viewer(viewer)
        , pages(pages)
        , app(app)
    {}
    IPDE_PDViewer* GetViewer() override { return viewer; }
    IPDE_App* GetApp() override { return app; }
    // With a viewer the answer follows real scrolling and jumps, so a test moves the start page by
    // moving the viewer. The `current` field counts only while the viewer is null.
    int GetCurrentPage() override { return viewer ? viewer->GetCurrentPage() : current; }
    int GetPageCount() override { return pages; }
    int GetFirstVisiblePage() override { return firstVisible; }
    bool HasCustomViewer() override { return customViewer; }
    bool IsFourPaneMode() override { return fourPane; }
    bool IsFacingLayout() override { return facing; }
    void GoToPage(int page) override
    {
        // Logged before it is forwarded, so a request that leaves the viewer on the same spread is
        // recorded too. The facing-layout test relies on that to see both steps of one command.
        goTo.push_back(page);
        if (viewer)
            viewer->GoToPage(page, 0);
    }
    void SetZoom(int mode, double zoom) override { zooms.emplace_back(mode, zoom); }
    void ZoomIn() override { ++zoomIns; }
    void ZoomOut() override { ++zoomOuts; }
    void GoBackView() override { viewer->GoBackView(); }
    void GoForwardView() override { viewer->GoForwardView(); }
    void NotifyPanelsOfRotation() override { ++rotationNotices; }
    // A positive `dialogPage` stands for OK and zero for Cancel. The number is filled in either
    // way, so a caller has to go by the return value. It counts pages from 1.
    bool RunGoToPageDialog(int, int, int* number) override
    {
        *number = dialogPage;
        return dialogPage > 0;
    }
    // Works like the page dialog, with `dialogMode` as both the answer and the OK flag. The factor
    // is fixed at 1.5, so a test can recognise it in `zooms`.
    bool RunZoomDialog(double, int* mode, double* zoom) override
    {
        *mode = dialogMode;
        *zoom = 1.5;
        return dialogMode > 0;
    }

    IPDE_PDViewer* viewer;
    int pages;
    IPDE_App* app;
    int current = 0;
    // While this stays at -1 the tests expect navigation to start from the current page; a value
    // such as 3 takes its place as the starting point.
    int firstVisible = -1;
    bool customViewer = false, fourPane = false, facing = false;
    int dialogPage = 0, dialogMode = 0;
    std::vector<int> goTo;
    std::vector<std::pair<int, double>> zooms;
    int zoomIns = 0, zoomOuts = 0, rotationNotices = 0;
};

class ViewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { qx::viewer::test::ensureApp(); }
};

TEST_F(ViewCommandsTest, NavigationRuleNeedsTwoPagesAndRoom)
{
    // Each row gives a zero-based page, a count and the four expected answers. For page 2 of 3,
    // the last one, First and Previous are on while Next and Last are off. An empty document and a
    // single page both give four zeros.
    const struct {
        int current, count;
        BOOL first, previous, next, last;
    } cases[] = {
        {0, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 3, 0, 0, 1, 1},
        {1, 3, 1, 1, 1, 1},
        {2, 3, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.current << " of " << c.count);
        EXPECT_EQ(QueryPageNavigation(kCmdFirstPage, c.current, c.count), c.first);
        EXPECT_EQ(QueryPageNavigation(kCmdPreviousPage, c.current, c.count), c.previous);
        EXPECT_EQ(QueryPageNavigation(kCmdNextPage, c.current, c.count), c.next);
        EXPECT_EQ(QueryPageNavigation(kCmdLastPage, c.current, c.count), c.last);
        // Go To Page is not one of the four moves this rule covers, so the answer is 0 even in the
        // middle row, where there is room both ways.
        EXPECT_EQ(QueryPageNavigation(kCmdGoToPage, c.current, c.count), 0);
    }
    // The update handlers give the same answers; a one-page document disables all four.
    ViewerRig rig(letterPages(1));
    rig.viewer->SetViewSize(800, 600);
    FakeView view(rig.viewer.get(), 1);
    for (int id : {kCmdFirstPage, kCmdPreviousPage, kCmdNextPage, kCmdLastPage}) {
        // A new state object for each command, so `enableSet` can only come from this call. It is
        // tested apart from `enabled` to tell a handler that disabled the command from one that
        // left the state alone.
        PDE_CmdUI ui;
        ASSERT_TRUE(UpdateViewCommand(view, id, ui));
        EXPECT_TRUE(ui.enableSet);
        EXPECT_FALSE(ui.enabled) << id;
    }
}

TEST_F(ViewCommandsTest, NextPageInFacingLayoutSkipsThePagesInView)
{
    ViewerRig rig(letterPages(6));
    // The window is wide enough for two pages side by side. Layout 2 is the two-page view and zoom
    // mode 3 fits the page, so pages 0 and 1 are in view together when the command runs.
    rig.viewer->SetViewSize(1800, 1000);
    rig.viewer->SetLayoutMode(2, 2);
    rig.viewer->SetZoom(3, 1.0, 0, 0, 0);
    rig.viewer->GoToPage(0, 0);
    FakeView view(rig.viewer.get(), 6);
    ASSERT_TRUE(ExecuteViewCommand(view, kCmdNextPage));
    // Page 2 of the pair in view changes nothing, so the one command goes on to pages 3-4.
    EXPECT_EQ(view.goTo, (std::vector<int> {1, 2}));

    // The log is emptied so that its last entry belongs to Previous Page. Just the final target is
    // checked; how many steps lead to it is left open.
    view.goTo.clear();
    ASSERT_TRUE(ExecuteViewCommand(view, kCmdPreviousPage));
    EXPECT_EQ(view.goTo.back(), 0);
}

TEST_F(ViewCommandsTest, PreviousPageOnTheFirstPage)
{
    ViewerRig rig(letterPages(3));
    rig.viewer->SetViewSize(800, 600);
    rig.viewer->SetLayoutMode(1, 1);
    rig.viewer->SetZoom(1, 1.0, 0, 0, 0);
    rig.viewer->GoToPage(0, 1);
    FakeView view(rig.viewer.get(), 3);
    // At the top: nothing happens.
    ExecuteViewCommand(view, kCmdPreviousPage);
    // An empty log shows that no request was made at all, which is stronger than finding the
    // viewer still at the top.
    EXPECT_TRUE(view.goTo.empty());
    // Scrolled down within the first page: back to its top.
    rig.viewer->ScrollBy(0, 200, 0);
    // Guards the check at the end: if the viewer had not scrolled, an offset of 0 afterwards would
    // prove nothing.
    ASSERT_GT(rig.viewer->GetScrollY(), 0);
    ExecuteViewCommand(view, kCmdPreviousPage);
    EXPECT_EQ(view.goTo, (std::vector<int> {0}));
    EXPECT_EQ(rig.viewer->GetScrollY(), 0);
}

TEST_F(ViewCommandsTest, NavigationStartsFromTheFirstVisiblePage)
{
    ViewerRig rig(letterPages(5));
    rig.viewer->SetViewSize(800, 600);
    FakeView view(rig.viewer.get(), 5);
    // The viewer itself is on page 0, so the two possible starting points give different targets:
    // 3 + 1 = 4 from the first visible page, 0 + 1 = 1 from the current one.
    view.firstVisible = 3;
    ExecuteViewCommand(view, kCmdNextPage);
    EXPECT_EQ(view.goTo.front(), 4);
    // A custom viewer uses the view's current page instead.
    rig.viewer->GoToPage(0, 1);
    view.goTo.clear();
    view.customViewer = true;
    ExecuteViewCommand(view, kCmdNextPage);
    EXPECT_EQ(view.goTo.front(), 1);
}

TEST_F(ViewCommandsTest, ZoomCommandsAndTheirRules)
{
    ViewerRig rig(letterPages(2));
    rig.viewer->SetViewSize(800, 600);
    FakeView view(rig.viewer.get(), 2);

    // The named commands set a mode of their own with factor 1.0, while the numbered ones set mode
    // 1 with a fixed factor, 64 being 6400%. The factors are rounded constants: 0.6667 has to
    // match as written, since the comparison would not accept 2.0 / 3.
    const struct {
        int id, mode;
        double zoom;
    } sets[] = {{kCmdActualSize, 2, 1.0}, {kCmdFitPage, 3, 1.0}, {kCmdFitWidth, 4, 1.0},
        {3213, 1, 64}, {3208, 1, 6}, {3223, 1, 0.6667}, {3228, 1, 0.0833}};
    for (const auto& s : sets) {
        view.zooms.clear();
        ASSERT_TRUE(ExecuteViewCommand(view, s.id)) << s.id;
        // Exactly one zoom request per command; stopping here on failure also keeps the two reads
        // of element 0 valid.
        ASSERT_EQ(view.zooms.size(), 1u) << s.id;
        EXPECT_EQ(view.zooms[0].first, s.mode) << s.id;
        EXPECT_DOUBLE_EQ(view.zooms[0].second, s.zoom) << s.id;
    }
    view.goTo.clear();
    ExecuteViewCommand(view, kCmdFitVisible);
    EXPECT_EQ(view.zooms.back().first, 7);
    EXPECT_EQ(view.goTo.size(), 1u);  // then back to the current page

    const struct {
        const char* what;
        double zoom;
        int id;
        bool enabled;
    } limits[] = {{"in at 6400%", 64.0, kCmdZoomIn, false}, {"in below", 32.0, kCmdZoomIn, true},
        {"out at 8.33%", 0.0833, kCmdZoomOut, false}, {"out above", 0.125, kCmdZoomOut, true}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.what);
        rig.viewer->SetZoom(1, l.zoom, 0, 0, 0);
        // Makes sure the viewer took the limit unchanged. If it had clamped 64.0 or 0.0833 to
        // something else, the rule would be tested at the wrong factor.
        ASSERT_DOUBLE_EQ(rig.viewer->GetZoom(), l.zoom);
        PDE_CmdUI ui;
        UpdateViewCommand(view, l.id, ui);
        EXPECT_EQ(ui.enabled, l.enabled);
    }

    // Fit Visible: off in a facing layout and in four-pane mode; Fit Page only in four-pane mode.
    const struct {
        bool facing, fourPane;
        bool fitVisible, fitPage;
    } modes[] = {
        {false, false, true, true}, {true, false, false, true}, {false, true, false, false}};
    for (const auto& m : modes) {
        view.facing = m.facing;
        view.fourPane = m.fourPane;
        PDE_CmdUI visible, page;
        UpdateViewCommand(view, kCmdFitVisible, visible);
        UpdateViewCommand(view, kCmdFitPage, page);
        EXPECT_EQ(visible.enabled, m.fitVisible) << m.facing << m.fourPane;
        EXPECT_EQ(page.enabled, m.fitPage) << m.facing << m.fourPane;
        // A disabled Fit Visible must not keep a check mark either, whatever zoom mode the viewer
        // is in.
        if (!m.fitVisible) {
            EXPECT_FALSE(visible.checked);
        }
    }
}

TEST_F(ViewCommandsTest, DialogsAndMissingWindow)
{
    ViewerRig rig(letterPages(4));
    rig.viewer->SetViewSize(800, 600);
    FakeView view(rig.viewer.get(), 4);
    view.dialogPage = 3;
    ExecuteViewCommand(view, kCmdGoToPage);
    // The dialog counts from 1 and the view from 0, so the answer 3 becomes page 2.
    EXPECT_EQ(view.goTo, (std::vector<int> {2}));
    view.dialogPage = 0;  // cancelled
    ExecuteViewCommand(view, kCmdGoToPage);
    // The log was not cleared, so the size of 1 is still the earlier request and the cancelled
    // dialog added nothing.
    EXPECT_EQ(view.goTo.size(), 1u);
    view.dialogMode = 7;
    ExecuteViewCommand(view, kCmdZoomTo);
    EXPECT_EQ(view.zooms.back(), std::make_pair(7, 1.5));
    // One request is left from the page dialog; the second follows the zoom, which returns to the
    // current page as Fit Visible does.
    EXPECT_EQ(view.goTo.size(), 2u);

    // Before the page window exists the commands do nothing and the history ones are disabled.
    FakeView early(nullptr, 4);
    // True means that the id is known, not that something happened. The unknown id 1234 at the end
    // gives false instead.
    EXPECT_TRUE(ExecuteViewCommand(early, kCmdLastPage));
    EXPECT_TRUE(early.goTo.empty());
    PDE_CmdUI back;
    UpdateViewCommand(early, kCmdPreviousView, back);
    EXPECT_FALSE(back.enabled);
    PDE_CmdUI last;
    UpdateViewCommand(early, kCmdLastPage, last);
    // Without a viewer Last Page leaves the state untouched, whereas Previous View is actively
    // switched off.
    EXPECT_FALSE(last.enableSet);
    EXPECT_FALSE(ExecuteViewCommand(early, 1234));
}

TEST_F(ViewCommandsTest, HandAndMarqueeZoomFollowTheCurrentTool)
{
    CPE_AppImpl app;
    app.RegisterBuiltinTools();
    FakeView view(nullptr, 2, &app);
    auto checked = [&](int id) {
        PDE_CmdUI ui;
        UpdateViewCommand(view, id, ui);
        return ui.checked;
    };
    // The view has no viewer yet, so the check marks come from the application's current tool
    // alone.
    EXPECT_TRUE(checked(kCmdHand));
    EXPECT_FALSE(checked(kCmdMarqueeZoom));
    ViewerRig rig(letterPages(2));
    view.viewer = rig.viewer.get();
    ExecuteViewCommand(view, kCmdMarqueeZoom);
    // Compared with the object registered under that name, so the command has to select the
    // application's own tool and not a second one.
    EXPECT_EQ(app.GetCurrentTool(), app.GetToolByName("Marquee Zoom"));
    EXPECT_FALSE(checked(kCmdHand));
    EXPECT_TRUE(checked(kCmdMarqueeZoom));
    ExecuteViewCommand(view, kCmdHand);
    EXPECT_TRUE(checked(kCmdHand));
    // With no current tool neither command is checked; Hand is not treated as the default.
    app.SwitchTool(nullptr, 0);
    EXPECT_FALSE(checked(kCmdHand));
    EXPECT_FALSE(checked(kCmdMarqueeZoom));
    app.ReleaseBuiltinTools();
}

}  // namespace
