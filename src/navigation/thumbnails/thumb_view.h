// The thumbnail view of the pages panel: a scrolling grid of the document's pages with the
// selection, the focus, and the marker of the main view's visible part of the current page.
// The pages are laid out and rendered by a page viewer of its own (the thumbnail grid layout),
// which renders progressively while the main view is idle.
#pragma once

#include "host/thumbnail_view.h"
#include "navigation/thumbnails/thumb_selection.h"
#include "pdfcore/geometry.h"

#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace qx::pdfcore {
class Document;
}
class CPDE_PagesPanelWnd;
class IPDE_App;
class IPDE_PDViewer;
class IPDE_PEDocument;
class IReader_PageOrganizeMgr;
class IPDE_ToRenderPage;
class IPDE_ViewerContentProvider;
class IPDE_ViewerEventHandler;
class QImage;
class QScrollBar;

// One page of the view; displayed while the viewer has it in sight.
struct CPP_ViewPage {
    int pageIndex = 0;
    int displayed = 0;
};

class CPDE_ThumbView : public QWidget, public IReader_ThumbnailView {
public:
    static constexpr int kMsgShowCurrent = 1127;  // WM_USER+103
    static constexpr int kCmdZoomIn = 10304;
    static constexpr int kCmdZoomOut = 10305;
    // Page commands, handed to the page organizer.
    static constexpr int kCmdNone = 10306;
    static constexpr int kCmdExtract = 10308;
    static constexpr int kCmdReplace = 10309;
    static constexpr int kCmdDelete = 10310;
    static constexpr int kCmdSwap = 10311;
    static constexpr int kCmdRotate = 10312;
    static constexpr int kCmdCrop = 10313;
    static constexpr int kCmdDuplicate = 10314;
    static constexpr int kCmdMove = 10316;
    static constexpr int kCmdPrint = 10317;
    static constexpr int kCmdSplit = 10337;
    static constexpr int kCmdInsertFromFile = 10338;
    static constexpr int kCmdInsertDialog = 10339;
    static constexpr int kCmdInsertReserved5 = 10340;
    static constexpr int kCmdInsertReserved6 = 10341;
    static constexpr int kCmdInsertFromClipboard = 10342;
    static constexpr int kCmdHostObject = 10343;
    static constexpr int kCmdInsertBlank = 10344;

    // Timers of the rendering pace.
    static constexpr int kTimerRender = 11;      // one rendering step while the main view is idle
    static constexpr int kTimerHistory = 12;     // the view history after a pass began
    static constexpr int kTimerReload = 13;      // message 1125: everything renders again
    static constexpr int kTimerRepaint = 15;     // message 1126: repaint only
    static constexpr int kTimerEdgeScroll = 16;  // a drag rectangle at the client's edge
    static constexpr int kMsgReload = 1125;      // WM_USER+101
    static constexpr int kMsgRepaint = 1126;     // WM_USER+102

    CPDE_ThumbView(CPDE_PagesPanelWnd* panel, qx::pdfcore::Document* document, QWidget* parent);
    ~CPDE_ThumbView() override;

    // Makes the page viewer on first need, then gives it the resolution and the client size.
    void EnsureViewer();
    void RebuildPages();
    // EnsureViewer, RebuildPages and the starting zoom.
    void InitThumbnails();
    // Rebuilds after the document's pages changed; selection and focus stay.
    void Refresh();
    // Refresh once the event loop runs again: a run of rotations refreshes once, not once a page.
    void RefreshSoon();
    void SetViewRotation(int quarterTurns);
    int GetRotation() const { return m_rotation; }
    void UpdateScrollBars();
    // Messages 1125 and 1126.
    void PostRenderMessage(int message);
    void FollowView(int page, const qx::pdfcore::Rect& visible);
    // Answers message 1127: scrolls the active document's current page into sight.
    int ShowCurrentPage(bool followView);
    void ScrollPageIntoView(int page);

    int CountPages() const override { return m_pageCount; }
    // IReader_ThumbnailView.
    QRect& GetPageRect(QRect& out, int page) override;
    void GetVisibleRange(int* first, int* last) override;
    CPE_CorePage* GetCorePage(int page) override;
    int CountVisiblePages() override;
    int CurrentPage() const { return m_currentPage; }
    double Zoom() const;
    int ScrollY() const;
    IPDE_PDViewer* Viewer() const { return m_viewer; }
    // True while a rendering pass is running (timer 11 active).
    bool IsRendering() const { return m_renderTimer.isActive(); }
    // True while a drag rectangle scrolls the view at the client's edge (timer 16 active).
    bool IsEdgeScrolling() const { return m_edgeTimer.isActive(); }
    int LineStepX() const { return m_lineStepX; }
    int LineStepY() const { return m_lineStepY; }
    QScrollBar* VerticalScrollBar() const { return m_vbar; }
    QScrollBar* HorizontalScrollBar() const { return m_hbar; }
    const std::vector<CPP_ViewPage>& Pages() const { return m_pages; }
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    void ZoomIn();
    void ZoomOut();
    // Runs a command sent to this view; false when it is not one of the view's. A command whose
    // precondition fails, or that is disabled, is taken and does nothing.
    bool RunCommand(int id);
    static bool IsViewCommand(int id);
    // The command-update answer of the view's commands (false for other ids).
    bool IsCommandEnabled(int id) const;
    // Precondition of a command beyond its enabling rule (a focused page for Swap and the
    // insertions).
    bool commandReady(int id) const;
    // The page the focus swaps with: from the selection a neighbour of the focus, else the
    // nearest (the earlier on ties); without one the next page (the previous for the last).
    int SwapPartner() const;
    // Hands the selection to the page organizer's delete; true when it deleted.
    bool DeleteSelectedPages(bool withDialog);

    const CPDE_ThumbSelection& Selection() const { return m_selection; }
    std::vector<std::uint32_t> GetSortedSelection() const { return m_selection.Sorted(); }
    void ClearSelection();
    // Geometry in client pixels: the page's image and its cell (image plus the label below).
    QRect PageRect(int page) const;
    QRect CellRect(int page) const;
    QRect MarkerRect() const { return m_marker; }
    int HitTestPage(const QPoint& point) const;
    int Columns() const;
    // Where pages dropped at the point would stand: the index of the page nearest to it in its
    // row, plus one when the point lies in that page's right half (its lower half in a single
    // column); -1 when no page is shown.
    int DropIndexAt(const QPoint& point) const;
    // True while pages pressed on are dragged to a new place; the place, -1 when none.
    bool IsDraggingPages() const { return m_pageDrag; }
    int DropIndex() const { return m_dropIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class CPP_ViewerEventHandler;

    IPDE_PEDocument* document() const;
    IReader_PageOrganizeMgr* organizer() const;
    void printSelection();
    void scrollTo(int y);
    void layoutScrollBars();
    QSize clientSize() const;
    // Viewer events.
    void onPagesQueued();
    void onRenderingFinished();
    void onPageVisibility(IPDE_ToRenderPage* page, bool visible);
    void drawPageFrame(QImage* bitmap, IPDE_ToRenderPage* page);
    void onRenderTimer();
    void onEdgeScrollTimer();
    void goToFocusPage();
    void goToPage(int page);
    void selectInBand(const QRect& band, const QPoint& release);
    void moveMarker(const QPoint& delta);
    void resizeMarker(const QPoint& delta);
    qx::pdfcore::Rect markerInPage() const;
    // The pages a drag moves (the selection when the pressed page is in it, else that page).
    std::vector<std::uint32_t> draggedPages() const;
    // Moves the dragged pages before the drop index, without the organizer's dialog.
    void dropPages();
    // The drop mark between two cells, in client pixels.
    QRect dropMark() const;
    QRect pageToThumb(int page, const qx::pdfcore::Rect& r) const;

    CPDE_PagesPanelWnd* m_panel;
    qx::pdfcore::Document* m_document;
    IPDE_PDViewer* m_viewer = nullptr;  // owned, released with the view
    std::unique_ptr<IPDE_ViewerEventHandler> m_events;
    // Over the PDF-core document when the host has no render content provider for it.
    std::unique_ptr<IPDE_ViewerContentProvider> m_ownProvider;
    std::vector<CPP_ViewPage> m_pages;
    std::vector<int> m_liveSelection;  // the document's reference to the selection
    QFont m_labelFont;
    bool m_refresh = false;
    bool m_refreshQueued = false;  // RefreshSoon waits for the event loop
    QTimer m_renderTimer;
    QTimer m_historyTimer;
    QTimer m_reloadTimer;
    QTimer m_repaintTimer;
    QTimer m_edgeTimer;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_hbar = nullptr;
    int m_lineStepX = 1;
    int m_lineStepY = 1;
    CPDE_ThumbSelection m_selection;
    int m_pageCount = 0;
    std::vector<qx::pdfcore::Rect> m_pageBoxes;  // page space, one per page
    int m_currentPage = 0;
    QRect m_marker;  // marker rectangle, client pixels at scroll 0
    int m_rotation = 0;
    // Press state.
    bool m_tracking = false;
    bool m_band = false;
    bool m_moving = false;
    bool m_resizing = false;
    int m_pressPage = -1;
    bool m_pageDrag = false;
    int m_dropIndex = -1;
    QPoint m_anchor;
    QPoint m_last;
};
