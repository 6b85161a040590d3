// The thumbnail view of the pages panel: a scrolling grid of the document's pages with the
// selection, the focus, and the marker of the main view's visible part of the current page.
#pragma once

#include "navigation/thumbnails/thumb_selection.h"
#include "pdfcore/geometry.h"

#include <QRect>
#include <QWidget>

namespace qx::pdfcore {
class Document;
}
class CPDE_PagesPanelWnd;
class IPDE_App;
class IPDE_PEDocument;

class CPDE_ThumbView : public QWidget {
public:
    static constexpr int kMsgShowCurrent = 1127;  // WM_USER+103
    static constexpr int kCmdZoomIn = 10304;
    static constexpr int kCmdZoomOut = 10305;

    CPDE_ThumbView(CPDE_PagesPanelWnd* panel, qx::pdfcore::Document* document, QWidget* parent);

    // Page list and zoom from the document's current pages, at the starting zoom.
    void InitThumbnails();
    // Rebuilds the page list after the document's pages changed; selection and focus stay.
    void Refresh();
    void SetRotation(int quarterTurns);
    int GetRotation() const { return m_rotation; }
    void FollowView(int page, const qx::pdfcore::Rect& visible);
    // Answers message 1127: scrolls the active document's current page into sight.
    int ShowCurrentPage(bool followView);
    void ScrollPageIntoView(int page);

    int CountPages() const { return m_pageCount; }
    int CurrentPage() const { return m_currentPage; }
    double Zoom() const { return m_zoom; }
    int ScrollY() const { return m_scrollY; }
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    void ZoomIn();
    void ZoomOut();
    // Runs a command sent to this view; false when it is not one of the view's.
    bool RunCommand(int id);

    const CPDE_ThumbSelection& Selection() const { return m_selection; }
    std::vector<std::uint32_t> GetSortedSelection() const { return m_selection.Sorted(); }
    void ClearSelection();
    // Geometry in client pixels: the page's image and its cell (image plus the label below).
    QRect PageRect(int page) const;
    QRect CellRect(int page) const;
    QRect MarkerRect() const { return m_marker; }
    int HitTestPage(const QPoint& point) const;
    int Columns() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    IPDE_PEDocument* document() const;
    QSize imageSize() const;
    int contentHeight() const;
    void scrollTo(int y);
    void goToFocusPage();
    void goToPage(int page);
    void selectInBand(const QRect& band, const QPoint& release);
    void moveMarker(const QPoint& delta);
    void resizeMarker(const QPoint& delta);
    qx::pdfcore::Rect markerInPage() const;
    QRect pageToThumb(int page, const qx::pdfcore::Rect& r) const;

    CPDE_PagesPanelWnd* m_panel;
    qx::pdfcore::Document* m_document;
    CPDE_ThumbSelection m_selection;
    int m_pageCount = 0;
    std::vector<qx::pdfcore::Rect> m_pageBoxes;  // page space, one per page
    int m_currentPage = 0;
    QRect m_marker;  // marker rectangle, client pixels at scroll 0
    double m_zoom = CPDE_ThumbSelection::kStartZoom;
    int m_rotation = 0;
    int m_scrollY = 0;
    // Press state.
    bool m_tracking = false;
    bool m_band = false;
    bool m_moving = false;
    bool m_resizing = false;
    int m_pressPage = -1;
    QPoint m_anchor;
    QPoint m_last;
};
