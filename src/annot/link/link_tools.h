// The two link tools. "Rectangle Link Tool": a drag (or a double-click) on a page makes a link
// on that rectangle. "Quadrilateral Link Tool": four clicks make a link on those corners. Both
// then show the Create Link dialog; "Go to a page view" hands the link to the go-to-page picker,
// whose "Set here" writes a GoTo, GoToR or GoToE action to the chosen view. Every link made is
// one "Create Link" undo step.
#pragma once

#include "editing/global_wnd.h"
#include "host/tool.h"
#include "pdfcore/geometry.h"

#include <QPoint>
#include <QPointF>

#include <vector>

class CPDE_Annot;
class CPDE_LinkAnnot;
class IPDE_PEDocument;
class IPDE_PageView;

// What the picker carries for one new link; the picker frees it with FreeLinkViewRequest.
struct LinkViewRequest {
    IPDE_PEDocument* document = nullptr;
    IPDE_PageView* pageView = nullptr;
    CPDE_Annot* link = nullptr;
};
void FreeLinkViewRequest(void* request);

class CPDE_LinkAnnotRectToolHandler : public IPDE_Tool, public IGW_GotoPageView_Notify {
public:
    using IntRect = qx::pdfcore::IntRect;

    explicit CPDE_LinkAnnotRectToolHandler(IPDE_App* app)
        : m_app(app)
    {}

    QByteArray GetName() override { return QByteArrayLiteral("Rectangle Link Tool"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned, unsigned) override { return m_tracking; }
    BOOL OnKeyUp(unsigned, unsigned) override { return 0; }
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_tracking;
    }
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    void OnPageViewChosen(BOOL chosen, void* userData, IPDE_PEDocument* doc,
        IPDE_PageView* pageView, const PDE_ViewDest& dest) override;

    void CreateLinkInRect(IPDE_PageView* pageView, const IntRect& rect);
    int RunCreateDialog(IPDE_PEDocument* doc, IPDE_PageView* pageView, CPDE_Annot* link);

    const IntRect& GetRubberBand() const { return m_band; }

private:
    void resetDrag();

    IPDE_App* m_app;
    BOOL m_tracking = 0;
    BOOL m_dragging = 0;
    QPoint m_start;
    IPDE_PageView* m_pageView = nullptr;
    IntRect m_band {};
};

class CPDE_LinkAnnotQuadToolHandler : public IPDE_Tool {
public:
    explicit CPDE_LinkAnnotQuadToolHandler(IPDE_App* app)
        : m_app(app)
    {}

    QByteArray GetName() override { return QByteArrayLiteral("Quadrilateral Link Tool"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnKeyUp(unsigned, unsigned) override { return m_collecting; }
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_collecting; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_collecting;
    }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;
    BOOL KeepsMouseCapture() override { return m_collecting; }

    void CreateLinkFromPoints();
    int RunCreateDialog(IPDE_PEDocument* doc, IPDE_PageView* pageView, CPDE_Annot* link);
    // Abandons a quadrilateral being drawn.
    virtual void CancelPoints();

    // The point moved to the nearest multiple of 45 degrees round `last`, its distance kept.
    static QPoint SnapToAngle(const QPoint& last, const QPoint& point);
    const std::vector<QPointF>& GetCorners() const { return m_corners; }

private:
    void cancel(bool releaseCapture);
    void invalidateLine(const QPoint& from, const QPoint& to);
    QPoint lastCornerDevice() const;

    IPDE_App* m_app;
    BOOL m_collecting = 0;
    BOOL m_complete = 0;
    std::vector<QPointF> m_corners;
    IPDE_PageView* m_pageView = nullptr;
    QPoint m_lastDevice;
    QPoint m_rubberEnd;
    QPointF m_lastPage;
    QPoint m_lastAdded;
};
