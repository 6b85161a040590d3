/*
 * Runs the page, view history, zoom and tool commands of a document view and sets the enabled and
 * checked state of their controls. ExecuteViewCommand and UpdateViewCommand are the two entry
 * points; each takes a command id and returns false for an id it does not handle. Both work
 * through the IPE_ViewCommandTarget interface and the viewer it hands out, and keep no state
 * between calls. Page indices count from 0 throughout.
 */
#include "view/view_commands.h"

#include "host/app.h"
#include "host/tool.h"
#include "viewer/page_viewer.h"

namespace qx::view {

namespace {

struct FixedZoom {
    int id;
    double factor;
};

// Command ids with their zoom factors, 1 being 100 percent. The ids are not in order, so the table
// is searched from start to end. No factor may be 0, because FixedZoomFactor returns 0 for an id
// that is not listed.
constexpr FixedZoom kFixedZooms[] = {
    {3213, 64},
    {3214, 32},
    {3215, 16},
    {3216, 8},
    {3208, 6},
    {3217, 4},
    {3218, 2},
    {3219, 1.5},
    {3220, 1.25},
    {3221, 1},
    {3222, 0.75},
    {3223, 0.6667},
    {3224, 0.5},
    {3225, 0.3333},
    {3226, 0.25},
    {3227, 0.125},
    {3228, 0.0833},
};

// The page from which a step to the next or previous page counts: the first visible one, or
// `start` when a custom viewer is active or no visible page is reported (a negative index).
int startPage(IPE_ViewCommandTarget& view, int start)
{
    if (!view.HasCustomViewer()) {
        const int visible = view.GetFirstVisiblePage();
        if (visible >= 0)
            return visible;
    }
    return start;
}

// Leaves the current tool as it is when there is no application object or no tool of that name.
void switchToTool(IPE_ViewCommandTarget& view, const char* name)
{
    IPDE_App* app = view.GetApp();
    if (!app)
        return;
    if (IPDE_Tool* tool = app->GetToolByName(QByteArray(name)))
        app->SetCurrentTool(tool, 1, 0);
}

bool isCurrentTool(IPE_ViewCommandTarget& view, const char* name)
{
    IPDE_App* app = view.GetApp();
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    return tool && tool->GetName() == name;
}

}  // namespace

// Gives 1.5 for 3219, for example; 0 means that the command is not a fixed zoom.
double FixedZoomFactor(int commandId)
{
    for (const FixedZoom& z : kFixedZooms) {
        if (z.id == commandId)
            return z.factor;
    }
    return 0;
}

// With 5 pages, index 4 allows first and previous but not next or last, since 4 + 1 is not below
// 5. A document of fewer than two pages allows none of them.
BOOL QueryPageNavigation(int commandId, int currentPage, int pageCount)
{
    if (pageCount < 2)
        return 0;
    switch (commandId) {
    case kCmdFirstPage:
    case kCmdPreviousPage:
        return currentPage > 0;
    case kCmdNextPage:
    case kCmdLastPage:
        return currentPage + 1 < pageCount;
    default:
        return 0;
    }
}

// Moves forward until the view really changes. Where several pages are shown together, going to
// the next index can leave the display as it was, so view states taken before and after the move
// are compared.
void GoToNextPage(IPE_ViewCommandTarget& view, IPDE_PDViewer* viewer, int start)
{
    int index = startPage(view, start);
    const int last = view.GetPageCount() - 1;
    // An empty document gives `last` = -1 and ends here, before any view state is created.
    if (last < 0 || index >= last)
        return;
    ViewerViewState* a = viewer->CreateViewState();
    view.GoToPage(++index);
    ViewerViewState* b = viewer->CreateViewState();
    // `a` stays the state from before the first move, while `b` is replaced after each further
    // step. If going from page 4 to 5 changes nothing, page 6 is tried, and so on up to the last
    // page.
    while (index < last && viewer->IsSameViewState(a, b)) {
        view.GoToPage(++index);
        viewer->DeleteViewState(b);
        b = viewer->CreateViewState();
    }
    viewer->DeleteViewState(a);
    viewer->DeleteViewState(b);
}

// The counterpart of GoToNextPage, except that on page 0 it still has work to do while the page is
// scrolled down: it then returns to the top.
void GoToPreviousPage(IPE_ViewCommandTarget& view, IPDE_PDViewer* viewer, int start)
{
    int index = startPage(view, start);
    if (index == 0 && viewer->GetScrollY() == 0)
        return;
    ViewerViewState* a = viewer->CreateViewState();
    // An index of -1 shows page 0 from its top.
    --index;
    view.GoToPage(index < 0 ? 0 : index);
    ViewerViewState* b = viewer->CreateViewState();
    while (index > 0 && viewer->IsSameViewState(a, b)) {
        view.GoToPage(--index);
        viewer->DeleteViewState(b);
        b = viewer->CreateViewState();
    }
    viewer->DeleteViewState(b);
    viewer->DeleteViewState(a);
}

// Returns true for a command that belongs here even if it had nothing to do, so the result tells
// who owns the id and not whether the view changed.
bool ExecuteViewCommand(IPE_ViewCommandTarget& view, int commandId)
{
    const double fixed = FixedZoomFactor(commandId);
    switch (commandId) {
    case kCmdFirstPage:
    case kCmdPreviousPage:
    case kCmdNextPage:
    case kCmdLastPage:
    case kCmdGoToPage:
    case kCmdGoToPageBox:
    case kCmdPreviousView:
    case kCmdNextView:
    case kCmdActualSize:
    case kCmdFitPage:
    case kCmdFitWidth:
    case kCmdFitHeight:
    case kCmdFitVisible:
    case kCmdZoomTo:
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdMarqueeZoom:
    case kCmdHand:
        break;
    default:
        // The fixed zoom ids have no case label of their own and are accepted here through their
        // nonzero factor.
        if (fixed == 0)
            return false;
    }
    IPDE_PDViewer* viewer = view.GetViewer();
    if (!viewer)
        return true;
    // Read before any zoom change, so that fit page can return to the page the view was on even if
    // zooming moves the current page.
    const int current = view.GetCurrentPage();
    const int count = view.GetPageCount();
    if (fixed != 0) {
        // Mode 1 applies the given factor; the fit commands below pass their own mode with a
        // factor of 1.0.
        view.SetZoom(1, fixed);
        return true;
    }
    switch (commandId) {
    case kCmdFirstPage:
        if (current > 0)
            view.GoToPage(0);
        break;
    case kCmdPreviousPage:
        GoToPreviousPage(view, viewer, current);
        break;
    case kCmdNextPage:
        GoToNextPage(view, viewer, current);
        break;
    case kCmdLastPage:
        if (count > 0 && current < count - 1)
            view.GoToPage(count - 1);
        break;
    case kCmdGoToPage: {
        int number = 0;
        // The dialog's page number counts from 1: an entry of 5 goes to index 4. A cancelled
        // dialog leaves the view alone.
        if (view.RunGoToPageDialog(current, count, &number))
            view.GoToPage(number - 1);
        break;
    }
    case kCmdPreviousView:
    case kCmdNextView: {
        // A step through the view history can also change the rotation, so it is compared before
        // and after, and the panels are told only when it differs.
        const int rotation = viewer->GetRotation();
        if (commandId == kCmdPreviousView)
            view.GoBackView();
        else
            view.GoForwardView();
        if (viewer->GetRotation() != rotation)
            view.NotifyPanelsOfRotation();
        break;
    }
    case kCmdActualSize:
        view.SetZoom(2, 1.0);
        break;
    case kCmdFitPage:
        // The whole page the view was on, from its top: the old offset into it would cut it off.
        view.SetZoom(3, 1.0);
        view.GoToPage(current);
        break;
    case kCmdFitWidth:
        view.SetZoom(4, 1.0);
        break;
    case kCmdFitHeight:
        view.SetZoom(5, 1.0);
        break;
    case kCmdFitVisible:
        view.SetZoom(7, 1.0);
        // Unlike fit page, this asks for the current page again after the zoom. Zoom to does the
        // same when its dialog returns mode 7.
        view.GoToPage(view.GetCurrentPage());
        break;
    case kCmdZoomTo: {
        int mode = 0;
        double zoom = 0;
        if (view.RunZoomDialog(viewer->GetZoom(), &mode, &zoom)) {
            view.SetZoom(mode, zoom);
            if (mode == 7)
                view.GoToPage(view.GetCurrentPage());
        }
        break;
    }
    case kCmdZoomIn:
        view.ZoomIn();
        break;
    case kCmdZoomOut:
        view.ZoomOut();
        break;
    case kCmdMarqueeZoom:
        switchToTool(view, "Marquee Zoom");
        break;
    case kCmdHand:
        switchToTool(view, "Hand");
        break;
    default:
        break;
    }
    return true;
}

// Returning true means the id is known, even where the control is left untouched because there is
// no viewer. Fixed zoom ids are not handled here and return false.
bool UpdateViewCommand(IPE_ViewCommandTarget& view, int commandId, PDE_CmdUI& ui)
{
    IPDE_PDViewer* viewer = view.GetViewer();
    switch (commandId) {
    case kCmdFirstPage:
    case kCmdPreviousPage:
    case kCmdNextPage:
    case kCmdLastPage:
        if (viewer)
            ui.Enable(QueryPageNavigation(commandId, view.GetCurrentPage(), view.GetPageCount()));
        return true;
    case kCmdPreviousView:
        ui.Enable(viewer && viewer->CanGoBackView());
        return true;
    case kCmdNextView:
        ui.Enable(viewer && viewer->CanGoForwardView());
        return true;
    case kCmdActualSize:
        if (viewer)
            ui.SetCheck(viewer->GetZoomMode() == 2);
        return true;
    case kCmdFitPage:
    case kCmdFitWidth:
    case kCmdFitHeight:
    case kCmdFitVisible: {
        if (!viewer)
            return true;
        // Four-pane mode rules out all four fit commands; a facing layout rules out only fit
        // visible.
        const bool blocked =
            view.IsFourPaneMode() || (commandId == kCmdFitVisible && view.IsFacingLayout());
        if (blocked) {
            ui.Enable(false);
            // Clears the check mark too, so that a disabled command does not look active when the
            // viewer's zoom mode still matches it.
            ui.SetCheck(false);
            return true;
        }
        const int mode = commandId == kCmdFitPage ? 3
            : commandId == kCmdFitWidth           ? 4
            : commandId == kCmdFitHeight          ? 5
                                                  : 7;
        ui.SetCheck(viewer->GetZoomMode() == mode);
        return true;
    }
    case kCmdZoomTo:
        if (!view.HasCustomViewer())
            ui.Enable(true);
        return true;
    case kCmdZoomIn:
        if (viewer)
            ui.Enable(viewer->GetZoom() < kMaxZoom);
        return true;
    case kCmdZoomOut:
        if (viewer)
            ui.Enable(viewer->GetZoom() > kMinZoom);
        return true;
    case kCmdMarqueeZoom:
        ui.SetCheck(isCurrentTool(view, "Marquee Zoom"));
        return true;
    case kCmdHand:
        ui.SetCheck(isCurrentTool(view, "Hand"));
        return true;
    default:
        return false;
    }
}

}  // namespace qx::view
