// CPDE_DrawingAnnotVertexToolHandler: what the Polygon and PolyLine tools share. Each left click
// on a page places a vertex while the last point follows the pointer; a double click finishes the
// shape and makes the comment from the tool's registry defaults, selected with its pop-up and one
// undo step. Shift snaps to 45 degrees, right clicks add vertices, Esc, a click on another page
// and the document's or application's deactivation drop the shape. With Ctrl held at the first
// click the drag selects the shapes of that kind it touches instead. While a shape is placed the
// page window keeps the mouse.
#pragma once

#include "annot/drawing/drawing_tool_base.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QString>

#include <vector>

class CPDE_DrawingAnnotVertexShape;
class IPDE_App;
struct PDE_DrawingToolDefaults;

class CPDE_DrawingAnnotVertexToolHandler : public CPDE_DrawingAnnotToolBase {
public:
    using CPDE_DrawingAnnotToolBase::CPDE_DrawingAnnotToolBase;

    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL KeepsMouseCapture() override { return m_tracking; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_tracking;
    }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    // Drops the shape being placed without repainting (the document was deactivated).
    virtual void DiscardShape();
    // On deactivation the preview is repainted and the shape dropped.
    virtual void OnAppActivate(BOOL active);
    // Ends placing: with three vertices or more (and more than 6 px of extent) the comment.
    virtual void FinishShape();
    // Repaints the area of the rubber band.
    virtual void InvalidatePreview();

    // The placed vertices followed by the moving point (page space).
    const std::vector<qx::pdfcore::Point>& GetPoints() const { return m_points; }
    IPDE_PageView* GetPageView() const { return m_pageView; }
    BOOL IsMarquee() const { return m_marquee; }

    // The point at the pointer's distance from `from` in the nearest multiple of 45 degrees; the
    // pointer itself within 1 px.
    static QPoint SnapTo45(const QPoint& from, const QPoint& pointer);

protected:
    virtual QByteArray subtype() const = 0;
    virtual QString section() const = 0;
    // The new comment's subject, also the name of its creation step.
    virtual QString subject() const = 0;
    // The padding of the preview's repaint around the points' box.
    virtual int previewPadding() const = 0;
    // The shape's own defaults: border style, cloud or line endings.
    virtual void applyDefaults(
        CPDE_DrawingAnnotVertexShape* shape, const PDE_DrawingToolDefaults& d) = 0;
    // The rubber band of the points in device pixels.
    virtual void drawPreview(QPainter* painter, IPDE_PageView* pv,
        const std::vector<QPoint>& device, const PDE_DrawingToolDefaults& d) = 0;

private:
    void clearShape();
    // Whether the held page view still belongs to an open document.
    bool heldViewIsValid() const;
    // Shift snap, then back inside the page along the segment from the last click.
    QPoint adjusted(IPDE_PageView* pv, unsigned flags, const QPoint& pt, float inset) const;
    qx::pdfcore::Point toPage(IPDE_PageView* pv, const QPoint& pt) const;
    void insertVertex(const qx::pdfcore::Point& p);
    void create(const std::vector<qx::pdfcore::Point>& vertices, const qx::pdfcore::Rect& box);

    QPoint m_lastClick;
    QPoint m_current;
    BOOL m_tracking = 0;
    IPDE_PageView* m_pageView = nullptr;
    std::vector<qx::pdfcore::Point> m_points;
    qx::pdfcore::Point m_lastClickPage;
    int m_countSnapshot = 0;
    qx::pdfcore::IntRect m_marqueeRect;
    BOOL m_marquee = 0;
};
