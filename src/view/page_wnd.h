// CPE_Preview: the page display window of one document view. It owns the page viewer that lays
// out and renders the pages, one page record per page, and paints through one off-screen image:
// draw hooks before, the viewer's progressive picture, the modules' drawing after, one copy to
// the screen. A zero-delay timer (id 9) runs one rendering step per tick until the pass ends.
//
// Sources: page_wnd.cpp (structure, painting, rendering), page_wnd_scroll.cpp (navigation,
// scrolling, zoom, display settings), page_record.cpp (page records and their list),
// page_wnd_input.cpp (input routing).
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "view/page_view.h"
#include "view/page_window.h"
#include "view/page_wnd_input.h"
#include "view/view_commands.h"
#include "view/view_wnd.h"

#include <QColor>
#include <QCoreApplication>
#include <QPoint>
#include <QRect>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class AutoScrollController;
class CPDE_InputMethod;
class CPE_DocMessageCtrl;
class CPE_PageNumView;
class CPE_TransparentWnd;
class CPE_PageOpsListener;
class CPE_RenderEventHandler;
class CPE_ShowView;
class CPE_View;
class CPE_ViewDocument;
class IPDE_DocView;
class IPDE_PDViewer;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;
class IPDE_Tool;
class IPDE_ToRenderPage;
class IPDE_ViewerContentProvider;
class IReader_TextPage;
class PageRecord;
class QImage;
class QPaintDevice;
class QPainter;
struct ViewerViewState;

namespace qx::view {

using qx::platform::MessageId;
using qx::platform::WM_USER;

inline constexpr MessageId WM_COMMAND = 0x0111;
inline constexpr MessageId WM_HSCROLL = 0x0114;
inline constexpr MessageId WM_VSCROLL = 0x0115;

// Messages between the view windows.
inline constexpr MessageId kMsgPageChanged = WM_USER + 1;  // wParam page index
inline constexpr MessageId kMsgPageVisibility = WM_USER + 24;
inline constexpr MessageId kMsgNavigationPanels = WM_USER + 30;
inline constexpr MessageId kMsgRelayout = WM_USER + 35;
inline constexpr MessageId kMsgSetFocusAnnot = WM_USER + 39;  // wParam annotation
inline constexpr MessageId kMsgFirstShow = WM_USER + 41;      // wParam restored flag
inline constexpr MessageId kMsgPageLoaded = WM_USER + 48;     // wParam page facade
inline constexpr MessageId kMsgReopenAfterSave = 2024;        // lParam heap QString*
inline constexpr MessageId kMsgCloseDocument = 2025;

// Commands.
inline constexpr int kCmdToggleToolbars = 3204;
inline constexpr int kCmdCopy = 57634;
inline constexpr int kCmdPaste = 57637;

// Scroll-bar codes.
inline constexpr int SB_LINEUP = 0, SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1, SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2, SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3, SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6, SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7, SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The visual theme's page workspace colour (an invalid colour: the palette's dark colour).
void SetWorkspaceColorSource(std::function<QColor()> source);

// Opens a web or mail address of a text link; the default hands it to the desktop.
void SetUrlOpener(std::function<bool(const QString& address)> opener);
// A mail address: after leading blanks, a "." follows an "@" before any blank, "/", "?" or backslash.
bool IsMailAddress(const QString& text);

}  // namespace qx::view

// A web or mail address found in the text of a page (owned by the page window's link list).
class CPDF_LinkInfoExt : public CDataType {
public:
    QByteArray GetDataType() override { return QByteArrayLiteral("TextLink"); }
    int pageIndex = 0;
    QString target;
    std::vector<qx::pdfcore::Rect> rects;  // page space
    unsigned textStamp = 0;                // the text page's parse tick when found
};

class CPE_PageThumbPopup;

class CPE_Preview : public CPE_PageWindow {
public:
    // The link to the input methods for an editor editing text in place.
    CPDE_InputMethod* GetInputMethod() const override { return m_inputMethod.get(); }

    using IntRect = qx::pdfcore::IntRect;

    CPE_Preview();
    ~CPE_Preview() override;

    // ---- Structure ----
    // Binds the window to its view before the window is created: document and page records.
    void AttachView(CPE_View* view);
    // Window creation by the container; runs the creation steps (scroll bars, viewer, badge).
    void CreateWindowIn(CPE_ShowView* container, const QRect& rect, int id);
    void CreateViewer();
    void InitViewerSettings();
    CPE_View* GetView() const { return m_view; }
    CPE_ViewDocument* GetViewDocument() const override { return m_document; }
    IPDE_PDViewer* GetViewer() const override { return m_viewer; }
    CPE_DocViewImpl* GetViewDocView() const override;
    void GoToPageInView(int page, const qx::pdfcore::Object* dest) override;
    CPE_ShowView* GetContainer() const { return m_container; }
    void SetChildFrame(QWidget* frame) { m_childFrame = frame; }

    // ---- Page records ----
    PageRecord* GetPageRecord(int page);
    IPDE_PageView* GetPageView(int page) override;
    IPDE_PEPage* GetPage(int page) const override;
    int GetPageCount() const override;
    int GetPageRecordCount() const { return m_pageRecordCount; }
    // The page preview of scroll-box drags, null before the first drag.
    CPE_PageThumbPopup* GetThumbPopup() const { return m_thumbPopup.get(); }
    int PageIndexAtPoint(int x, int y);
    void InsertPageRecords(int at, const std::vector<PageRecord*>& records);
    void RemovePageRecords(int first, int count, BOOL reload);
    void ReorderPageRecords(int at, const std::vector<int>& pages);
    void ReplacePageRecords(int first, const std::vector<PageRecord*>& records);
    void SwapPageRecords(int a, int b);
    void ResetPages();
    void SetCurrentPage(int page);
    void UpdatePageVisibility();
    // Around a page operation of the document (page_wnd_pageops.cpp): the records of the old
    // pages are closed before, the new ones made and the pages re-read after.
    void BeginPageChange() override;
    void EndPageChange() override;
    void EndPageChangeSoon() override;
    void InvalidateAnnotsOfSubtype(const QByteArray* subtype);
    int GetCurrentPage() const override { return m_currentPage; }
    int GetOpenPage() const { return m_openPage; }

    // ---- Painting and rendering ----
    // Paints the clip box of the client area into `target` (one copy from the off-screen image).
    void Paint(QPaintDevice* target, const QRect& clipBox);
    void DrawOverlays(QPainter& dc);
    void OnRenderStarted();
    void OnRenderFinished();
    // Called once, when the window's first rendering pass has finished (at once when it already
    // has).
    void SetFirstRenderCallback(std::function<void()> callback);
    // Before the first paint: starts drawing the pages in sight at the window's present size,
    // so that they draw while the rest of the main window is painted.
    void RenderAhead();
    // One tick of a window timer.
    void OnTimerTick(int id);
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;
    BOOL IsPositioned() const { return m_positioned; }
    BOOL IsRendering() const { return m_rendering; }
    int GetTransitionState() const { return m_transitionState; }
    void SetTransitionState(int state) { m_transitionState = state; }

    // ---- Page transitions (page_wnd_transition.cpp) ----
    // After a page change: in full screen, animates to the page through the transition handler
    // that its /Trans (or the default transition of the preferences) names and starts the
    // auto-advance timer of its /Dur. 1 when the transition ran or was not needed.
    BOOL PlayPageTransition(int page);
    // Drops the view snapshot the transitions compare with.
    void ForgetTransitionSnapshot();
    // The interval of the auto-advance timer in milliseconds, 0 while it is not running.
    int GetAdvanceInterval() const { return m_advanceMs; }
    BOOL AreSizesRecalculated() const { return m_sizesRecalculated; }
    BOOL IsHistoryPending() const { return m_historyPending; }
    // The mirror flag: changes go to the other panes of a split window.
    void SetLinkedPane(BOOL linked) { m_linkedPane = linked; }
    BOOL IsLinkedPane() const { return m_linkedPane; }

    // ---- Navigation, scrolling and zoom ----
    void ShowPage(int page, BOOL scrollToTop) override;
    void GoToPage(int page, float x, float y);
    void GoToDestination(const qx::pdfcore::Object& dest);
    void CenterOnPagePoint(int page, float x, float y);
    void ScrollPointTo(int targetX, int targetY, int pointX, int pointY);
    // The page point at the window's top-left (see the view state of the reopen after saving).
    struct ViewState {
        int page = 0;
        float x = 0, y = 0;
        int zoomMode = 0;
        double zoom = 1.0;
        BOOL facing = 0;
        int layout = 0;
        BOOL coverPage = 0;
    };
    ViewState GetViewState();
    // The place shown: the current page and the point of it at the window's top-left, in page
    // units (outside the page where a margin shows there).
    struct Place {
        int page = -1;
        float x = 0, y = 0;
    };
    Place GetPlace();
    // Shows `place` again, now and at each resize of the next second, while the bars around the
    // window come back and the layout settles.
    void ComeBackToPlace(const Place& place);
    void ChangeLayoutMode(int mode);
    void SetLayoutMode(int mode) override;
    void ToggleCoverPage();
    void SetReverseOrder(BOOL reverse);
    void RotateClockwise();
    void RotateCounterclockwise();
    void ClearViewHistory();
    void SetZoomMode(int mode);
    void InvalidateViewer();
    void GoBackView();
    void GoForwardView();
    void SyncLinkedPane(int page, float x, float y);
    QPoint ScrollBy(int dx, int dy, int flag) override;
    void SetScrollX(int x);
    void SetScrollY(int y, int flag);
    void UpdateHorzScroll(int oldX, BOOL quiet);
    void UpdateVertScroll(int oldY, int flag, BOOL quiet);
    void OnHScroll(int code);
    void OnVScroll(int code);
    void ApplyZoom(int mode, double zoom, BOOL keepSelection);
    void SetZoom(int mode, double zoom, int anchorX, int anchorY);
    void ZoomIn(BOOL custom, BOOL keepSelection);
    void ZoomOut(BOOL custom, BOOL keepSelection);
    // The zoom steps with the fit factors of this moment merged in.
    std::vector<double> BuildZoomSteps();
    double NextZoomStep(BOOL larger);
    // Ctrl with the wheel: zooms in (zoomIn) or out around the client point.
    void ZoomAroundPoint(BOOL zoomIn, const QPoint& pt);
    void ClientToPagePoint(int page, float* x, float* y, int clientX, int clientY);
    QPoint PageToClientPoint(int page, float x, float y);
    void GetVisiblePageOrigin(float out[2], int page);
    qx::pdfcore::Rect GetVisiblePageRect(int page);
    int GetHorzStep() const { return m_hStep; }
    int GetVertStep() const { return m_vStep; }
    void ApplyDisplaySettings();
    void SetShowLineWeights(BOOL show);
    // ---- Automatic scrolling (auto_scroll.cpp) ----
    // Command 3182: makes "Hand" the current tool and starts scrolling.
    void StartAutoScroll();
    BOOL StopAutoScroll();
    BOOL IsAutoScrolling() const;
    // Turns a running scroll around (the "-" key).
    BOOL ReverseAutoScroll();
    // Hides a shown indicator and stops scrolling.
    void HideAutoScrollIndicator();
    // The middle button at a client point: shows or hides the indicator.
    void OnMiddleButtonDown(const QPoint& pt);
    AutoScrollController* GetAutoScroll() const { return m_autoScroll.get(); }
    CPE_TransparentWnd* GetAutoScrollIndicator() const override { return m_indicator.get(); }
    BOOL IsShowLineWeights() const { return m_showLineWeights; }
    void SetScrollBarsShown(BOOL shown) { m_scrollBarsShown = shown; }
    BOOL AreScrollBarsShown() const { return m_scrollBarsShown; }
    // Scrolls by (0, -amount) and updates the vertical scroll bar quietly.
    void WheelScroll(int amount) override;
    CPE_PageWndInput* GetInput() const override { return m_input.get(); }
    // The centre of the current page's first text-selection rectangle; false without one.
    bool GetSelectionCenter(QPoint* out);
    void UpdatePageIndicator();
    // Refreshed by the guide commands of the container.
    void RefreshGuideState() { ResetGuideState(); }

    // ---- Guides (page_wnd_guides.cpp) ----
    // Guide selection kinds.
    static constexpr int kGuideHorizontal = 30;
    static constexpr int kGuideVertical = 31;
    // A guide along the client line across the current page; its index, -1 outside the page.
    int AddGuideAtY(int clientY) override;
    int AddGuideAtX(int clientX) override;
    // The kind of guide within 3 pixels of the point (30, 31), 0 for none.
    int HitTestGuide(int x, int y);
    int BeginGuideDrag(int x, int y);
    void DragGuide(int x, int y);
    void DropGuide(int x, int y);
    bool DeleteSelectedGuide() override;
    void ClearGuideSelection();
    void ResetGuideState();
    struct GuideSelection {
        int kind = 0;
        int page = -1;
        int index = -1;
        float coord = 0;
        BOOL rotated = 0;
        BOOL dragStarted = 0;
        BOOL moved = 0;
        QPoint last;
    };
    const GuideSelection& GetGuideSelection() const { return m_guideSel; }
    // The current page's rectangle in client pixels (empty without one).
    QRect CurrentPageClientRect() override;
    // The XOR lines over the page (slot 1 a pull from a ruler, 2 a dragged guide); an empty line
    // takes the slot's line away.
    void SetXorLine(int slot, const QLine& line, unsigned colorRef) override;
    QLine GetXorLine(int slot) const { return m_xorLines[slot & 1].line; }
    // The inverted one-pixel frame of a tool's drag (client pixels); an empty rectangle hides it.
    void SetDragFrame(const QRect& rect);
    QRect GetDragFrame() const { return m_dragFrame; }
    void DrawPageGuides(QPainter& dc, int page);
    void DrawDraggedGuide(QPainter& dc);

    // ---- Page-number badge ----
    void MeasurePageNumberBadge(int* width, int* height);
    void PlacePageNumberBadge();
    CPE_PageNumView* GetPageNumberBadge() const { return m_pageNumberBadge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public:
    // ---- IPE_PageWndInputHost ----
    IPDE_App* GetApp() override;
    IPDE_PEDocument* GetDocument() override;
    IPDE_DocView* GetDocView() override;
    IPDE_PageView* PageViewAtPoint(const QPoint& pt) override;
    QRect ClientRect() override { return rect(); }
    void SetMouseCapture(bool capture) override;
    bool IsButtonDown(unsigned mkButton) override;
    QPoint MapFromScreen(const QPoint& screenPt) override { return mapFromGlobal(screenPt); }
    void SetActiveDocView() override;
    void ZoomAtPoint(bool zoomIn, const QPoint& pt) override { ZoomAroundPoint(zoomIn, pt); }
    // Page up and page down: in fit-page zoom the previous or next page, else a screen.
    void PageUp() override;
    void PageDown() override;
    void ScrollBy(int dx, int dy) override { ScrollBy(dx, dy, 0); }
    void UpdateScrollBars() override;
    int HorizontalStep() override { return m_hStep; }
    int VerticalStep() override { return m_vStep; }
    void PostViewCommand(int id) override { postCommandToView(id); }
    void StartWindowTimer(int id, int ms) override { startTimerOnce(id, ms); }
    void StopWindowTimer(int id) override { stopTimer(id); }
    void SetWindowCursor(int resourceId) override;
    bool BeginGuideDrag(IPDE_PageView* pv, const QPoint& pt) override;
    bool IsGuideNear(IPDE_PageView* pv, const QPoint& pt) override;
    bool IsGuideDragging() override { return m_guideSel.dragStarted; }
    void MoveGuideTo(IPDE_PageView* pv, const QPoint& pt) override;
    void DropGuide(IPDE_PageView* pv, const QPoint& pt) override;
    void* TextLinkAt(IPDE_PageView* pv, const QPoint& pt) override;
    BOOL RunTextLink(IPDE_PageView* pv, void* link, const QPoint& pt) override;
    // Ctrl, Shift and Alt as the input being handled carries them.
    bool IsKeyDown(int qtKey) override;
    void TakeFocus() override { setFocus(Qt::MouseFocusReason); }
    // What waits to be painted in the main window is painted now, before the press is handled.
    void UpdateMainFrame() override
    {
        if (QWidget* top = window())
            QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
    }
    bool IsChildFocusedAt(const QPoint& screenPt) override;
    bool IsAutoScrollIndicatorShown() override;
    void DismissAutoScroll() override { HideAutoScrollIndicator(); }
    bool IsAutoScrollRunning() override { return IsAutoScrolling(); }
    bool IsAutoScrollPaused() override;
    BOOL PauseAutoScroll() override;
    BOOL ResumeAutoScroll() override;
    bool HandleAutoScrollKey(int key) override;
    void OnPointerPosition(const QPoint& pt) override;
    bool OfferToCaptureHandler(qx::view::MouseMsg msg, IPDE_PageView* pv, void* captured,
        unsigned flags, short delta, const QPoint& pt) override;
    bool OfferToSelectionHandler(
        qx::view::KeyMsg msg, void* focused, unsigned key, unsigned flags) override;
    // The view's accelerator handling (CPE_View::HandleKey).
    bool HandleAccelerator(int key, unsigned flags) override;
    // The frame shows its page context menu at the client point.
    void ShowPageContextMenu(const QPoint& pt) override;
    bool CurrentPageSize(float* width, float* height) override;
    void ShowPageSizeTip(const QString& text, const QRect& rect) override;
    void HidePageSizeTip() override;
    bool IsPageSizeTipShown() override;
    QString PageSizeTipText() const;
    // Puts the size of the page into the tip without showing it.
    void SetPageSizeText(int page);

    // ---- Text links ----
    // The link under the client point, null when none (or the ExtractURL preference is off).
    CPDF_LinkInfoExt* FindTextLinkAt(int x, int y);
    // Brings the page's links up to date with its text.
    void CollectTextLinks(int page);
    // Opens an address: 1 when handled (a mail address refused while document actions are
    // restricted gives 0 after a warning).
    BOOL OpenTextLink(const QString& text);
    // The cursor resource last set, 0 before any.
    int GetWindowCursorId() const { return m_cursorId; }

private:
    // The document, or null while there is none (or it cannot be had).
    IPDE_PEDocument* documentOrNull();
    // The document while it is open in the program, else null.
    IPDE_PEDocument* openDocument();
    void paintCaret(QPainter& dc, CPE_DocViewImpl* view);
    std::unique_ptr<CPDE_InputMethod> m_inputMethod;
    void noteInputState(QEvent* e);
    void listenToPageOperations(bool listen);
    friend class CPE_PageOpsListener;
    bool pageSizeInPoints(int page, float* width, float* height);
    void scrollPositionChanged(int bar, int pos, BOOL quiet);
    friend class CPE_RenderEventHandler;
    friend class PageRecord;
    void startTimerOnce(int id, int ms);
    void stopTimer(int id);
    void postToView(qx::platform::MessageId msg, qx::platform::WParam w);
    void sendToView(qx::platform::MessageId msg, qx::platform::WParam w);
    void postCommandToView(int id);
    void fillWorkspace(QImage* bitmap);
    void drawPageFrame(QImage* bitmap, IPDE_ToRenderPage* page);
    void onPageShown(int page, BOOL shown);
    void onLayoutChanged();
    void onCurrentPageChanged(int page);
    void onPageReadInPart(int page, const QString& message);
    // One slice of reading every page's size; the next is queued until all are read.
    void recalcSizesStep();
    static QEvent::Type recalcSizesEvent();  // starts the page-size reading after a paint
    void relayoutKeepingPoint();
    void notifyNavigationPanels();
    // Closes and deletes every record; the slots stay (empty), freeRecords also drops them.
    void closeRecords();
    void freeRecords();

    // Links.
    CPE_View* m_view = nullptr;
    CPE_ViewDocument* m_document = nullptr;
    CPE_ShowView* m_container = nullptr;
    QWidget* m_childFrame = nullptr;

    // Owned objects.
    IPDE_PDViewer* m_viewer = nullptr;
    CPE_RenderEventHandler* m_eventHandler = nullptr;
    std::unique_ptr<IPDE_ViewerContentProvider> m_ownProvider;  // when the document gives none
    std::vector<PageRecord*> m_pageRecords;
    CPE_DocMessageCtrl* m_pageSizeTip = nullptr;
    CPE_PageNumView* m_pageNumberBadge = nullptr;
    std::set<int> m_pagesTold;  // pages whose partial reading the person was told of

    // Display state.
    BOOL m_positioned = 0;
    // The window's top edge in its top-level window at its last resize.
    int m_topInWindow = 0;
    // The place brought back while the layout settles (page -1: none).
    Place m_comeBackPlace;
    int m_comeBackRound = 0;
    void showComeBackPlace();
    int m_transitionState = 1;
    BOOL m_rendering = 0;
    BOOL m_historyPending = 0;
    BOOL m_scrollBarsShown = 1;
    BOOL m_linkedPane = 0;
    int m_largeDocOption = 1;
    bool m_firstRenderDone = false;
    std::function<void()> m_firstRenderCallback;
    int m_largeDocThreshold = 400;
    BOOL m_sizesRecalculated = 0;
    bool m_inPaintEvent = false;
    bool m_recalcStarted = false;
    bool m_recalcAfterPaint = false;  // the sizes are read once the next paint ends
    bool m_recalcError = false;       // a page's size could not be read: told once at the end
    BOOL m_showLineWeights = 1;

    // Current page.
    int m_currentPage = 0;
    int m_openPage = -1;
    int m_pageRecordCount = 0;
    BOOL m_pageChanging = 0;

    // Steps of the arrow keys.
    int m_hStep = 0;
    int m_vStep = 0;

    std::unique_ptr<CPE_PageWndInput> m_input;
    std::unique_ptr<CPE_PageOpsListener> m_pageOpsListener;
    std::unique_ptr<CPE_PageThumbPopup> m_thumbPopup;
    // Shows the page preview for the scroll box at that position (page_wnd_scroll.cpp).
    // A pane of the first column while the split view shows four panes.
    bool isFirstColumnOfFourPanes() const;
    void showThumbPopup(int trackPos);
    bool m_pageOpsPending = false;
    bool m_pageOpsEndQueued = false;  // EndPageChangeSoon waits for the event loop
    ViewState m_pageOpsState;
    // Modifiers and buttons of the input event being handled.
    Qt::KeyboardModifiers m_inputModifiers;
    Qt::MouseButtons m_inputButtons;
    QPoint m_lastPointer;  // client point of the last mouse move
    static constexpr int kDragScrollMs = 50;

    // Text links, and the text pages made here when the document keeps none.
    IReader_TextPage* textPageOf(int page);
    // Drops the links, the own text pages and the guide drag (the pages changed).
    void forgetTextLinks();
    std::vector<std::unique_ptr<CPDF_LinkInfoExt>> m_textLinks;
    std::map<int, std::unique_ptr<IReader_TextPage>> m_ownTextPages;
    int m_cursorId = 0;

    // Page transitions: the snapshot of the last view, the picture on the screen (kept while the
    // view is in full screen; shown while a transition draws) and the auto-advance interval.
    ViewerViewState* m_transitionSnapshot = nullptr;
    std::unique_ptr<QImage> m_screenImage;
    QImage m_backBuffer;  // Paint's off-screen image, kept at the window's size
    // While a paint event runs: this window's pixels in the top-level window's image, or null.
    QImage m_windowPixels;
    QImage windowPixels(const QRegion& region);
    int m_advanceMs = 0;
    void keepScreenImage(const QImage& memory, const QRect& clip);
    bool inFullScreenView() const;

    // Guides: the selection, the XOR lines and the hit test with the found index.
    GuideSelection m_guideSel;
    struct XorLine {
        QLine line;
        unsigned color = 0;
    } m_xorLines[2];
    QRect m_dragFrame;
    int hitGuide(int x, int y, int* index);
    // The selected guide runs vertically on the screen.
    bool selectedGuideVertical() const;
    void drawXorLines(QPainter& dc);
    // Draws the page guides, the dragged guide, the XOR lines and the indicator (every paint).
    void drawViewOverlays(QPainter& dc);

    // Automatic scrolling and its indicator.
    std::unique_ptr<AutoScrollController> m_autoScroll;
    std::unique_ptr<CPE_TransparentWnd> m_indicator;
};
