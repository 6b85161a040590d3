// CPDE_DrawingAnnotFramedHandler: what the rectangle and oval handlers share: when their shapes
// are editable and shown, their view box, the handle under the pointer, resize and move feedback
// as drag marks, and the commits of a move, a resize, a move to another page and a new
// rectangle from the format tools, each one undo step.
#pragma once

#include "annot/markup/markup_annot_handler.h"

#include <map>

class CPDE_DateTime;
class CPDE_DrawingAnnotFramed;

class CPDE_DrawingAnnotFramedHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit CPDE_DrawingAnnotFramedHandler(IPDE_App* app);

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray&) override { return 1; }
    BOOL CanMove(const QByteArray&) override { return 1; }
    void ReleaseAnnotObject(CPDE_Annot* annot) override;
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void DrawInCurrentView(const PDE_AnnotDrawArgs& args) override;
    void DrawInOtherView(const PDE_AnnotDrawArgs& args) override;
    void OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    void OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL OnLButtonDown(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    BOOL OnMouseMove(
        IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point) override;
    void OnSelected(CPDE_Annot* annot) override;
    void OnDeselected(CPDE_Annot* annot) override;
    int GetDragHandleAt(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    // Move feedback: the shape's outline follows the moved box (no frame of the dispatcher's).
    BOOL OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    // Key resize feedback: the outline of the new box.
    BOOL OnDrawDragFeedback(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& previous,
        const IntRect& next, BOOL first) override;
    // Resize feedback of the handle types 3 and up; Shift keeps a square.
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    // Commits the resize shown by the feedback.
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    // Commits a move on the page: the old size around the new centre.
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    void OnDragFinish(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect,
        const IntRect& offsetRect) override;
    // Commits a move to another page, with its pop-up, as one step.
    void MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target, CPDE_Annot* annot,
        const IntRect& oldRect, const IntRect& newRect) override;
    // Commits a new "Rect" from the format tools or the arrow keys.
    void SetAnnotRect(
        IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation) override;

    int GetActiveHandle() const { return m_activeHandle; }
    const IntRect& GetFeedbackRect() const { return m_feedback; }

protected:
    // The tool that draws this shape ("Rectangle", "Ellipse").
    virtual QByteArray toolName() const = 0;
    // The handle (1 and up, 0 none) of the device rectangle under the point.
    virtual int handleAt(const IntRect& rect, const QPoint& point) const = 0;
    virtual int handleCursorKind(int handle) const = 0;
    // The feedback frame of handle `handle` from `start` with the pointer at `point`.
    virtual IntRect resizedRect(const IntRect& start, int handle, const QPoint& point,
        const IntRect& page, bool square) const = 0;
    // The shape's outline in the box as drag marks (outline only).
    virtual void addOutlineMarks(IPDE_PageView* pageView, const IntRect& rect) = 0;
    // The selection frame of the shape's drawn box.
    virtual void drawSelection(QPainter* dc, COLORREF color, const IntRect& rect, BOOL filled) = 0;
    enum class Step { Move, Resize, Change };
    virtual QString undoName(Step step, CPDE_DrawingAnnotFramed* shape) = 0;

    // The handle test of the drawn box: sets the active handle and the window's cursor.
    int updateHandle(IPDE_PageView* pageView, const IntRect& rect, const QPoint& point);
    // The device rectangle of the drawn rectangle.
    IntRect drawnDeviceRect(IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape);
    // The hit area (the drawn rectangle grown by 5 px) and the device point, in page space.
    Rect hitArea(IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape, const QPoint& point,
        qx::pdfcore::Point* pagePoint);

private:
    struct MoveRecord {
        IntRect start;
        IntRect moved;
        IntRect feedback;
    };
    bool isShown(CPDE_DrawingAnnotFramed* shape);
    void repaintAround(IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape);
    void recordResize(CPDE_DrawingAnnotFramed* shape, const QString& name, const Rect& stored,
        int wholeRect, const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate);
    // Appearance, date, pop-up note and repaints after a geometry change.
    void commitLook(IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape, const IntRect& oldBox,
        const CPDE_DateTime& date);

    int m_activeHandle = 0;
    IntRect m_feedback;
    IntRect m_start;
    int m_square = 0;
    // Per-drag records of moves, until the move is committed or the object released.
    std::map<CPDE_Annot*, MoveRecord> m_moves;
};

// The box of the same size as `old` around the centre of `moved` (page space).
qx::pdfcore::Rect RectAroundCenterOf(const qx::pdfcore::Rect& moved, const qx::pdfcore::Rect& old);
