// CSG_ToolHandler: the tool "Signature", with which the user drags out (or double-clicks) the
// box of a new visible signature on a page; the box goes to the signing command, which places
// the field there and signs or certifies with it.
#pragma once

#include <vector>

#include "host/tool.h"
#include "pdfcore/geometry.h"

#include <QPoint>

#include <optional>

class CSG_Module;
class IPDE_PageView;

inline constexpr char kSignatureToolName[] = "Signature";
// The tint of the box being drawn (ARGB).
inline constexpr unsigned kSignatureToolTint = 0x28003296;

class CSG_ToolHandler : public IPDE_Tool {
public:
    explicit CSG_ToolHandler(CSG_Module* module);

    QByteArray GetName() override { return QByteArray(kSignatureToolName); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override;
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return IsTracking(); }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return IsTracking(); }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return IsTracking();
    }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

    // 0 place a signature, 2 certify with a visible signature, -1 none.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // Remembers the current tool and makes this one current.
    void Activate();
    BOOL IsCurrent();
    // The rectangle a double click at `pt` gives: `RectWidth` x `RectHeight` times the zoom,
    // shifted inside the page rectangle.
    // The rectangle spanned by two points, its edges moved outward to the grid lines: left and
    // top to the nearest line at or before, right and bottom at or after; the page's edges where
    // no line lies on a side.
    static qx::pdfcore::IntRect SnapOutward(const QPoint& a, const QPoint& b,
        const std::vector<int>& xs, const std::vector<int>& ys, const qx::pdfcore::IntRect& page);
    static qx::pdfcore::IntRect DoubleClickRect(
        const QPoint& pt, int width, int height, float zoom, const qx::pdfcore::IntRect& page);

private:
    bool onPage(IPDE_PageView* pv, const QPoint& pt) const;
    void createField(IPDE_PageView* pv, const qx::pdfcore::IntRect& rect);
    void repaint(IPDE_PageView* pv) const;

    CSG_Module* m_module;
    IPDE_Tool* m_previous = nullptr;
    IPDE_PageView* m_pageView = nullptr;
    std::optional<qx::pdfcore::IntRect> m_rect;
    std::optional<QPoint> m_start;
    QPoint m_down;
    int m_mode = -1;
};
