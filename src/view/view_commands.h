// The page-navigation, view-history, zoom and tool commands of a document view, with their
// update rules. The view implements IPE_ViewCommandTarget and routes the command ids here.
#pragma once

#include "host/host_types.h"

#include <QString>

class IPDE_App;
class IPDE_PDViewer;

namespace qx::view {

// Command ids.
inline constexpr int kCmdFirstPage = 3252;
inline constexpr int kCmdPreviousPage = 3253;
inline constexpr int kCmdNextPage = 3254;
inline constexpr int kCmdLastPage = 3255;
inline constexpr int kCmdGoToPage = 3256;
inline constexpr int kCmdGoToPageBox = 3364;
inline constexpr int kCmdPreviousView = 3257;
inline constexpr int kCmdNextView = 3258;
inline constexpr int kCmdActualSize = 3229;
inline constexpr int kCmdFitPage = 3230;
inline constexpr int kCmdFitWidth = 3231;
inline constexpr int kCmdFitVisible = 3232;
inline constexpr int kCmdFitHeight = 3260;
inline constexpr int kCmdZoomTo = 3233;
inline constexpr int kCmdZoomIn = 3237;
inline constexpr int kCmdZoomOut = 3238;
inline constexpr int kCmdMarqueeZoom = 3362;
inline constexpr int kCmdHand = 3266;
// Page display, rotation, full screen, read mode and panels.
inline constexpr int kCmdSinglePage = 3169;
inline constexpr int kCmdEnableScrolling = 3170;
inline constexpr int kCmdTwoPageView = 3171;
inline constexpr int kCmdTwoPageScrolling = 3172;
inline constexpr int kCmdCoverPage = 3173;
inline constexpr int kCmdReverseView = 3174;
inline constexpr int kCmdRulers = 3177;
inline constexpr int kCmdGuides = 3178;
inline constexpr int kCmdNavPanels = 3179;
inline constexpr int kCmdResetPanels = 3180;
inline constexpr int kCmdAutoScroll = 3182;
inline constexpr int kCmdReadMode = 3235;
inline constexpr int kCmdFullScreen = 3236;
inline constexpr int kCmdRotateRight = 3239;
inline constexpr int kCmdRotateLeft = 3251;
inline constexpr int kCmdLineWeights = 3301;
inline constexpr int kCmdExitFullScreen = 3382;
inline constexpr int kCmdToolbarFirst = 45051;
inline constexpr int kCmdToolbarLast = 45400;
inline constexpr int kCmdPanelFirst = 45401;
inline constexpr int kCmdPanelLast = 45700;

// Edit, file and document (Copy 57634 and Paste 57637 are the page window's kCmdCopy and
// kCmdPaste).
inline constexpr int kCmdCut = 57635;
inline constexpr int kCmdDelete = 3250;
inline constexpr int kCmdSelectAll = 57642;
inline constexpr int kCmdDeselectAll = 3187;
// 33357 reports that no document converter is registered; 33358 to 33360 do nothing.
inline constexpr int kCmdOcr = 33357;
inline constexpr int kCmdSave = 57603;
inline constexpr int kCmdSaveAs = 3160;
inline constexpr int kCmdSaveCopy = 3271;
inline constexpr int kCmdClose = 57602;
inline constexpr int kCmdCloseWindow = 2358;
inline constexpr int kCmdReload = 6112;
inline constexpr int kCmdEmail = 3272;
inline constexpr int kCmdPrint = 57607;
inline constexpr int kCmdProperties = 3185;
// Handled by the main frame and the application; the view only decides their update.
inline constexpr int kCmdCloseAll = 3303;
inline constexpr int kCmdExit = 57665;

inline constexpr double kMaxZoom = 64.0;
inline constexpr double kMinZoom = 0.0833;

// The factor of a fixed zoom-level command (3208, 3213 to 3228), 0 for any other id.
double FixedZoomFactor(int commandId);

// What a document view offers the commands.
class IPE_ViewCommandTarget {
public:
    virtual ~IPE_ViewCommandTarget() = default;
    // Null before the page window exists.
    virtual IPDE_PDViewer* GetViewer() = 0;
    virtual IPDE_App* GetApp() = 0;
    virtual int GetCurrentPage() = 0;
    virtual int GetPageCount() = 0;
    // Index of the page of the document's first visible page view, -1 when none (or with a
    // custom viewer).
    virtual int GetFirstVisiblePage() = 0;
    virtual bool HasCustomViewer() = 0;
    virtual bool IsFourPaneMode() = 0;
    virtual bool IsFacingLayout() = 0;
    virtual void GoToPage(int pageIndex) = 0;
    virtual void SetZoom(int zoomMode, double zoom) = 0;
    // The page window's zoom steps (custom FALSE, keep selection TRUE).
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    // The page window's back and forward views (every pane of a four-pane split follows).
    virtual void GoBackView() = 0;
    virtual void GoForwardView() = 0;
    virtual void NotifyPanelsOfRotation() = 0;
    // The go-to-page dialog: true on OK with the entered page number (from 1).
    virtual bool RunGoToPageDialog(int currentPage, int pageCount, int* pageNumber) = 0;
    // The zoom dialog: true on OK with the chosen mode and factor.
    virtual bool RunZoomDialog(double currentZoom, int* zoomMode, double* zoom) = 0;
};

// An update request: the handler sets what it decides; untouched fields keep their meaning.
struct PDE_CmdUI {
    bool enabled = true;
    bool checked = false;
    bool enableSet = false;
    bool checkSet = false;
    QString text;  // set with SetText
    bool textSet = false;
    void Enable(bool on) { enabled = on, enableSet = true; }
    void SetCheck(bool on) { checked = on, checkSet = true; }
    void SetText(const QString& value) { text = value, textSet = true; }
};

// The update rule of 3252 to 3255.
BOOL QueryPageNavigation(int commandId, int currentPage, int pageCount);

// Next page from `start`: goes on while the view does not change (pages already in view).
void GoToNextPage(IPE_ViewCommandTarget& view, IPDE_PDViewer* viewer, int start);
void GoToPreviousPage(IPE_ViewCommandTarget& view, IPDE_PDViewer* viewer, int start);

// True when the id is one of these commands (it is then handled).
bool ExecuteViewCommand(IPE_ViewCommandTarget& view, int commandId);
bool UpdateViewCommand(IPE_ViewCommandTarget& view, int commandId, PDE_CmdUI& ui);

}  // namespace qx::view
