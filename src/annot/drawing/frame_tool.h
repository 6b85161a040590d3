// CPDE_DrawingAnnotFrameToolHandler: what the Rectangle and Ellipse tools share. A drag on a page
// shows the shape in its future look and makes the comment from the tool's registry defaults on
// release, selected with its pop-up and one undo step; with Ctrl held at the start the drag
// selects the shapes of that kind it touches instead.
#pragma once

#include "annot/drawing/drawing_tool_base.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QRect>

#include <vector>

class IPDE_App;
class QPen;
class CPDE_DrawingAnnotFramed;

class CPDE_DrawingAnnotFrameToolHandler : public CPDE_DrawingAnnotToolBase {
public:
    using CPDE_DrawingAnnotToolBase::CPDE_DrawingAnnotToolBase;

    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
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

    // The frame of the drag (device pixels, normalised).
    const qx::pdfcore::IntRect& GetFrame() const { return m_frame; }
    BOOL IsMarquee() const { return m_marquee; }

    // The end point of a drag from `start` to `point`: with `square` both extents become the
    // smaller one, each keeping its direction.
    static QPoint SquareEnd(const QPoint& start, const QPoint& point);

protected:
    // The subtype made and selected ("Square", "Circle").
    virtual QByteArray subtype() const = 0;
    // The registry section of the defaults.
    virtual QString section() const = 0;
    // The new comment's subject, also the name of its creation step.
    virtual QString subject() const = 0;
    // The solid or dashed preview of the shape in the device frame.
    virtual void drawShapePreview(QPainter* painter, const QRect& frame) = 0;
    // The cloud points of the shape in the page rectangle.
    virtual std::vector<qx::pdfcore::Point> cloudPoints(
        const qx::pdfcore::Rect& rect, int count) const = 0;

    // The main arcs of the cloud for the page rectangle, stroked with the pen.
    void drawCloudPreview(QPainter* painter, IPDE_PageView* pv, const qx::pdfcore::Rect& rect,
        int intensity, const QPen& pen);

private:
    void finish();
    CPDE_DrawingAnnotFramed* create(IPDE_PageView* pv, const qx::pdfcore::Rect& rect);

    QPoint m_start;
    QPoint m_current;
    qx::pdfcore::IntRect m_frame;
    BOOL m_tracking = 0;
    IPDE_PageView* m_pageView = nullptr;
    BOOL m_marquee = 0;
    float m_zoom = 1;
};
