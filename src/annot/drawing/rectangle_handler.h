// CPDE_DrawingAnnotRectangleAnnotHandler: the handler of the rectangle comments ("Square"): eight
// resize handles around the drawn rectangle, a hit band along the outline of unfilled ones and
// rectangular feedback.
#pragma once

#include "annot/drawing/framed_handler.h"

class CPDE_DrawingAnnotRectangleAnnotHandler : public CPDE_DrawingAnnotFramedHandler {
public:
    explicit CPDE_DrawingAnnotRectangleAnnotHandler(IPDE_App* app)
        : CPDE_DrawingAnnotFramedHandler(app)
    {}

    QByteArray GetSubtype() override { return QByteArrayLiteral("Square"); }
    QByteArray GetName() override { return QByteArrayLiteral("RectangleAnnotHandler"); }
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    BOOL HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

    // The handle (1 to 8, 0 none) of the device rectangle under the point; the later of
    // overlapping handles wins. Sets the active handle and the page window's cursor.
    virtual int UpdateHandleCursor(
        IPDE_PageView* pageView, const IntRect& rect, const QPoint& point)
    {
        return updateHandle(pageView, rect, point);
    }

    // The frame of a resize from `start` with the handle at `point` (already inside `page`);
    // `square` keeps the sides equal, shrunk to stay on the page.
    static IntRect ResizedRect(
        const IntRect& start, int handle, const QPoint& point, const IntRect& page, bool square);
    // The handle hit at the point of a device rectangle, without side effects.
    static int HandleAt(const IntRect& rect, const QPoint& point);
    // The cursor kind of a handle (IPDE_Annot::GetCursor): 7, 8, 5, 6 around the frame, 1 none.
    static int HandleCursorKind(int handle);
    // The rectangle's outline as drag marks.
    static void AddRectOutlineMarks(IPDE_App* app, IPDE_PageView* pageView, const IntRect& rect);

protected:
    QByteArray toolName() const override { return QByteArrayLiteral("Rectangle"); }
    int handleAt(const IntRect& rect, const QPoint& point) const override
    {
        return HandleAt(rect, point);
    }
    int handleCursorKind(int handle) const override { return HandleCursorKind(handle); }
    IntRect resizedRect(const IntRect& start, int handle, const QPoint& point, const IntRect& page,
        bool square) const override
    {
        return ResizedRect(start, handle, point, page, square);
    }
    void addOutlineMarks(IPDE_PageView* pageView, const IntRect& rect) override
    {
        AddRectOutlineMarks(m_app, pageView, rect);
    }
    void drawSelection(QPainter* dc, COLORREF color, const IntRect& rect, BOOL filled) override;
    // "Move" and "Change" followed by the subject, "Rectangle" for a resize.
    QString undoName(Step step, CPDE_DrawingAnnotFramed* shape) override;
};
