// CPE_RulerView: a ruler along the top (orientation 1) or the left edge (orientation 2) of the
// page container, in one of the units 3277 (points) to 3281 (inches).
#pragma once

#include "view/view_wnd.h"

class CPE_Preview;

class CPE_RulerView : public CPE_ViewWnd {
public:
    CPE_RulerView() = default;

    void SetOrientation(int orientation) { m_orientation = orientation; }
    int GetOrientation() const { return m_orientation; }
    void SetUnit(int unit) { m_unit = unit; }
    int GetUnit() const { return m_unit; }
    // The unit command of a measurement-unit preference (0 points ... 4 millimetres).
    static int UnitCommandOfPreference(int unitType);
    void SetPreview(CPE_Preview* preview) { m_preview = preview; }
    void SetOrigin(int origin) { m_origin = origin; }
    int GetOrigin() const { return m_origin; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    double GetZoom() const { return m_zoom; }
    // A guide being pulled out of the ruler.
    BOOL IsTracking() const { return m_tracking; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_orientation = 1;
    int m_unit = 3277;
    CPE_Preview* m_preview = nullptr;
    int m_origin = 0;
    double m_zoom = 1.0;
    BOOL m_tracking = 0;
};
