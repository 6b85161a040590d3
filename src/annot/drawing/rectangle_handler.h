// CPDE_DrawingAnnotRectangleAnnotHandler: the handler of the rectangle comments ("Square"): when
// they are editable, how they are drawn with their selection frame, where they are hit and which
// of the eight resize handles is under the pointer. Moves and resizes are committed by the
// comment handler base.
#pragma once

#include "annot/markup/markup_annot_handler.h"

class CPDE_DateTime;
class CPDE_DrawingAnnotSquare;

class CPDE_DrawingAnnotRectangleAnnotHandler : public CPDE_MarkupAnnotHandler {
public:
    explicit CPDE_DrawingAnnotRectangleAnnotHandler(IPDE_App* app);

    BOOL IsInteractive(CPDE_Annot* annot) override;
    BOOL IsToolSupported(const QByteArray& kind) override;
    BOOL CanResize(const QByteArray& kind) override
    {
        (void)kind;
        return 1;
    }
    BOOL CanMove(const QByteArray& kind) override
    {
        (void)kind;
        return 1;
    }
    QByteArray GetSubtype() override { return QByteArrayLiteral("Square"); }
    QByteArray GetName() override { return QByteArrayLiteral("RectangleAnnotHandler"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    void ReleaseAnnotObject(CPDE_Annot* annot) override { delete annot; }
    IntRect* GetViewBBox(IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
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
    // Resize feedback of handle type 3 to 10 (handles 1 to 8); Shift keeps a square.
    void OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& previous, const QPoint& current, BOOL first) override;
    // Commits the resize shown by the feedback ("Rectangle").
    void OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint& press,
        const QPoint& release) override;
    // Commits a move on the page ("Move" and the subject): the old size around the new centre.
    void OnDragEnd(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect,
        const IntRect& newRect) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // The handle (1 to 8, 0 none) of the device rectangle under the point; the later of
    // overlapping handles wins. Sets the active handle and the page window's cursor.
    virtual int UpdateHandleCursor(
        IPDE_PageView* pageView, const IntRect& rect, const QPoint& point);
    int GetActiveHandle() const { return m_activeHandle; }
    const IntRect& GetFeedbackRect() const { return m_feedback; }

    // The frame of a resize from `start` with the handle at `point` (already inside `page`);
    // `square` keeps the sides equal, shrunk to stay on the page.
    static IntRect ResizedRect(
        const IntRect& start, int handle, const QPoint& point, const IntRect& page, bool square);

    // The handle hit at the point of a device rectangle, without side effects.
    static int HandleAt(const IntRect& rect, const QPoint& point);
    // The cursor kind of a handle (IPDE_Annot::GetCursor): 7, 8, 5, 6 around the frame, 1 none.
    static int HandleCursorKind(int handle);

private:
    // The device rectangle of the drawn rectangle.
    IntRect drawnDeviceRect(IPDE_PageView* pageView, CPDE_DrawingAnnotSquare* square);
    bool isShown(CPDE_DrawingAnnotSquare* square);
    void repaintAround(IPDE_PageView* pageView, CPDE_DrawingAnnotSquare* square);
    // Appearance, date, pop-up note and repaints after a geometry change.
    void commitLook(IPDE_PageView* pageView, CPDE_DrawingAnnotSquare* square, const IntRect& oldBox,
        const CPDE_DateTime& date);

    int m_activeHandle = 0;
    IntRect m_feedback;
    IntRect m_start;
    int m_square = 0;
};
