// CPDE_DrawingAnnotRectangleToolHandler: the "Rectangle" tool. A drag on a page shows the
// rectangle in its future look and makes a "Square" comment from the "Annotation\Square"
// defaults on release, selected with its pop-up and one undo step; with Ctrl held at the start
// the drag selects the rectangles it touches instead.
#pragma once

#include "host/tool.h"
#include "pdfcore/geometry.h"

#include <QPoint>

class IPDE_App;
class CPDE_DrawingAnnotSquare;

class CPDE_DrawingAnnotRectangleToolHandler : public IPDE_Tool {
public:
    explicit CPDE_DrawingAnnotRectangleToolHandler(IPDE_App* app)
        : m_app(app)
    {}

    QByteArray GetName() override { return QByteArrayLiteral("Rectangle"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // The frame of the drag (device pixels, normalised).
    const qx::pdfcore::IntRect& GetFrame() const { return m_frame; }
    BOOL IsMarquee() const { return m_marquee; }

    // The end point of a drag from `start` to `point`: with `square` both extents become the
    // smaller one, each keeping its direction.
    static QPoint SquareEnd(const QPoint& start, const QPoint& point);

private:
    void resetDocuments();
    void finish();
    CPDE_DrawingAnnotSquare* create(IPDE_PageView* pv, const qx::pdfcore::Rect& rect);

    QPoint m_start;
    QPoint m_current;
    qx::pdfcore::IntRect m_frame;
    BOOL m_tracking = 0;
    IPDE_PageView* m_pageView = nullptr;
    IPDE_App* m_app;
    BOOL m_marquee = 0;
    float m_zoom = 1;
};
