// CPDE_DrawingAnnotEllipseAnnotHandler: the handler of the oval comments ("Circle"): hit on the
// ellipse (its ring when unfilled), four resize handles at the sides' middles, elliptical
// selection and feedback.
#pragma once

#include "annot/drawing/framed_handler.h"

#include <vector>

class CPDE_DrawingAnnotEllipseAnnotHandler : public CPDE_DrawingAnnotFramedHandler {
public:
    explicit CPDE_DrawingAnnotEllipseAnnotHandler(IPDE_App* app)
        : CPDE_DrawingAnnotFramedHandler(app)
    {}

    QByteArray GetSubtype() override { return QByteArrayLiteral("Circle"); }
    QByteArray GetName() override { return QByteArrayLiteral("EllipseAnnotHandler"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // The selection outline with its four handles.
    virtual void DrawSelectionEllipse(
        QPainter* dc, COLORREF color, int left, int top, int right, int bottom, BOOL filled);
    // The handle (1 left, 2 bottom, 3 right, 4 top, 0 none) under the point; the later of
    // overlapping handles wins. Sets the active handle and the page window's cursor.
    virtual int UpdateHandleCursor(
        IPDE_PageView* pageView, const IntRect& rect, const QPoint& point)
    {
        return updateHandle(pageView, rect, point);
    }

    static int HandleAt(const IntRect& rect, const QPoint& point);
    // The drag outline of the ellipse in the box: the move-to point, then twelve Bezier points.
    static std::vector<QPoint> OutlineBezierPoints(const IntRect& rect);

protected:
    QByteArray toolName() const override { return QByteArrayLiteral("Ellipse"); }
    int handleAt(const IntRect& rect, const QPoint& point) const override
    {
        return HandleAt(rect, point);
    }
    int handleCursorKind(int handle) const override;
    // Handles 1 to 4 move the sides the rectangle's handles 2, 4, 6 and 8 move.
    IntRect resizedRect(const IntRect& start, int handle, const QPoint& point, const IntRect& page,
        bool square) const override;
    void addOutlineMarks(IPDE_PageView* pageView, const IntRect& rect) override;
    void drawSelection(QPainter* dc, COLORREF color, const IntRect& rect, BOOL filled) override
    {
        DrawSelectionEllipse(dc, color, rect.x0, rect.y0, rect.x1, rect.y1, filled);
    }
    // "Change Circle" for a resize, "Move Circle" otherwise.
    QString undoName(Step step, CPDE_DrawingAnnotFramed* shape) override;
};
