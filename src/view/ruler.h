// CPE_RulerView: a ruler along the top (orientation 1) or the left edge (orientation 2) of the
// page container, in one of the units 3277 (points) to 3281 (inches). Its ticks count from the
// current page's corner at the current zoom; pulling from it onto the page window adds a guide.
#pragma once

#include "view/view_wnd.h"

class CPE_PageWindow;

namespace qx::view {
inline constexpr unsigned kRulerPreviewColor = 0x3769FF;  // COLORREF of the pulled guide line
}  // namespace qx::view

// The container the rulers sit in, as a ruler sees it (CPE_ShowView).
class IPE_RulerHost {
public:
    virtual ~IPE_RulerHost() = default;
    virtual void DrawRulerMarks(unsigned flags, int x, int y) = 0;
    virtual void ClearRulerMarks() = 0;
    virtual void ShowRulerMenu() = 0;
};

class CPE_RulerView : public CPE_ViewWnd {
public:
    CPE_RulerView() = default;

    void SetOrientation(int orientation) { m_orientation = orientation; }
    int GetOrientation() const { return m_orientation; }
    void SetPreview(CPE_PageWindow* preview) { m_preview = preview; }
    void SetOrigin(int origin) { m_origin = origin; }
    int GetOrigin() const { return m_origin; }
    // Ignored unless positive.
    void SetScale(double scale);
    double GetScale() const { return m_scale; }
    // Returns the previous command.
    unsigned SetUnitCommand(unsigned command);
    // The command of the unit preference (IPDE_App::GetUnitType); the stored one for other values.
    unsigned GetUnitCommand();
    unsigned GetStoredUnitCommand() const { return m_unitCommand; }
    // The unit command of a measurement-unit preference (0 points, 1 inches, 2 centimetres,
    // 3 picas, 4 millimetres), `fallback` for any other value.
    static unsigned UnitCommandOfPreference(int unitType, unsigned fallback);
    // A guide being pulled out of the ruler.
    BOOL IsTracking() const { return m_dragging; }
    BOOL IsPreviewDrawn() const { return m_previewDrawn; }

    // The minor tick spacing in points for a unit at a zoom (-1 for an unknown unit), with the
    // ticks between two labels' halves (subdivisions) and the value step of one tick.
    static double GetTickSpacing(unsigned unit, double zoom, int* subdivisions, double* labelStep);
    // The first tick at or right of the ruler's start for a page origin and a pixel spacing:
    // its pixel position and its index counted from the origin. False when nothing can be drawn.
    static bool FindFirstTick(int origin, double spacing, int* position, int* index);
    // One tick of a ruler as painted: position, kind (0 labelled, 1 half, 2 minor) and label.
    struct Tick {
        int pos = 0;
        int kind = 2;
        QString label;
    };
    // The ticks along `length` pixels.
    static std::vector<Tick> ComputeTicks(unsigned unit, double zoom, int origin, int length);

    // Draws or moves the line a pull from this ruler would make on the page window (ruler point).
    void DrawGuidePreview(const QPoint& pt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void drawTicks(QPainter& dc);
    // The ruler point in page-window coordinates.
    QPoint toPreview(const QPoint& pt) const;

    double m_scale = 1.0;
    unsigned m_unitCommand = 3281;
    int m_origin = 0;
    unsigned m_backColor = 0xFFFFFF;
    unsigned m_tickColor = 0;
    CPE_PageWindow* m_preview = nullptr;
    int m_orientation = 1;
    BOOL m_dragging = 0;
    BOOL m_moved = 0;
    BOOL m_previewDrawn = 0;
    int m_lastX = 0;
    int m_lastY = 0;
};
