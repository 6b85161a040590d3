// CPDE_DrawingAnnotVertexHandler: what the polygon and polyline handlers share: the hit test
// along the outline (and inside a filled polygon), the selection outline with a handle on every
// vertex, the vertex under the pointer, move and vertex-drag feedback as drag marks, and the
// commits of a move, a vertex drag, a move to another page and a rectangle from the format tools,
// each one undo step; the measurement text follows vertex drags.
#pragma once

#include "annot/markup/markup_annot_handler.h"

#include <map>
#include <vector>

class CPDE_DateTime;
class CPDE_DrawingAnnotVertexShape;

class CPDE_DrawingAnnotVertexHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit CPDE_DrawingAnnotVertexHandler(IPDE_App* app);

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    void ReleaseAnnotObject(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnSelected(CPDE_Annot* annot) override;
    void OnDeselected(CPDE_Annot* annot) override;
    // The vertex under the pointer + 2, else 1 (move).
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    // The moved outline as drag marks.
    BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    BOOL OnDrawDragFeedback(
        IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&, BOOL) override
    {
        return 1;
    }
    // Rubber lines from the dragged vertex, kept on the page, to its neighbours.
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    // Commits the vertex at the last feedback point.
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    void OnDragRelease(IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&) override {}
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) override;
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    // Moves every vertex by the change of the rectangle's left and top; the size is not used.
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;
    BOOL CanApplyFormatTool(int toolKind, void* argument) override;
    // Paste placement: the vertices follow the centre of the target rectangle.
    void OnAnnotPasted(CPDE_Annot* annot, const Rect& targetRect) override;

    // Every edge with a handle on every vertex; handles filled when `focused`.
    virtual void DrawSelectionOutline(
        QPainter* dc, CPDE_Annot* annot, IPDE_PageView* pageView, COLORREF color, BOOL focused);
    // The 1-based vertex whose 16 px square (right and bottom edges excluded) holds the point,
    // the later of overlapping ones; 0 for none. Sets the cursor; with `store` the drag point.
    virtual int TrackVertexUnderPointer(
        CPDE_Annot* annot, IPDE_PageView* pageView, const QPoint& point, BOOL store);

    int GetVertexUnderPointer() const { return m_hoverVertex; }
    const QPoint& GetDragPoint() const { return m_dragPoint; }

protected:
    // The tools whose shapes the handler edits besides "Annot" and "Hand".
    virtual std::vector<QByteArray> toolNames() const = 0;
    // Between the verb of an undo name and the subject: " " for polygons, nothing for polylines.
    virtual QString undoSeparator() const = 0;

private:
    struct MoveRecord {
        IntRect start;
        IntRect moved;
        IntRect box;
    };
    // The indices of the neighbours of vertex `k` (0-based) that rubber lines reach.
    std::vector<size_t> neighbours(CPDE_DrawingAnnotVertexShape* shape, size_t k, size_t n) const;
    void recordChange(CPDE_DrawingAnnotVertexShape* shape, const QString& name,
        const qx::pdfcore::Object& oldVertices, const CPDE_DateTime& oldDate,
        const CPDE_DateTime& newDate);
    // Appearance, date and note after a change; repaints the old and new boxes everywhere.
    void finishChange(IPDE_PageView* pageView, CPDE_DrawingAnnotVertexShape* shape,
        const IntRect& oldDevice, const CPDE_DateTime& date, bool contents);
    QString undoName(const char* verb, CPDE_DrawingAnnotVertexShape* shape) const;

    int m_hoverVertex = 0;
    QPoint m_dragPoint;
    std::map<CPDE_Annot*, MoveRecord> m_moves;
};
