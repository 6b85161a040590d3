// The marquee zoom tool: a click zooms one preset step about the clicked point, a dragged
// rectangle zooms so that it fills the window with its centre in the middle. Holding Ctrl turns
// zooming in into zooming out.
#pragma once

#include "host/builtin_tools.h"
#include "view/view_cursors.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace qx::view {

// The zoom limits.
inline constexpr double kZoomToolMax = 64.0;
inline constexpr double kZoomToolMin = 0.0833;

}  // namespace qx::view

class CPE_ZoomTool : public CReader_ZoomToolHandler {
public:
    CPE_ZoomTool();
    ~CPE_ZoomTool() override;
    CPE_ZoomTool(const CPE_ZoomTool&) = delete;
    CPE_ZoomTool& operator=(const CPE_ZoomTool&) = delete;

    void OnRegister(IPDE_App* app) override { m_app = app; }
    void OnActivate(int parameter) override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnKeyUp(unsigned key, unsigned flags) override;
    BOOL OnQueryAction(int, std::intptr_t, std::intptr_t) override { return 1; }
    BOOL KeepOnDocumentSwitch() override { return 1; }
    BOOL IsTracking() override { return m_active; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;

    bool IsZoomIn() const { return m_zoomIn; }
    bool IsAtLimit() const { return m_atLimit; }
    // The rubber band as last drawn in client pixels, empty while none is shown.
    QRect BandRect() const;

private:
    // Clears and sets the limit flags for the zoom and sets the window's cursor.
    void updateCursor(IPDE_PageView* pv);
    void setCursor(IPDE_PageView* pv, int resourceId);
    BOOL finish(IPDE_PageView* pv, const QPoint& pt);
    // Brings the page point to the middle of the window at the current zoom.
    void centreOn(IPDE_PageView* pv, int pageIndex, float x, float y);
    void hideBand();

    IPDE_App* m_app = nullptr;
    QPoint m_start;
    QPoint m_current;
    bool m_active = false;
    bool m_zoomIn = true;
    bool m_atLimit = false;
    bool m_atMax = false;
    bool m_atMin = false;
    QPointer<QWidget> m_band;  // a child of the page window it was last shown on
};
