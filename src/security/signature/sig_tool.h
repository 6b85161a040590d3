// CSG_ToolHandler: the tool "Signature", with which the user drags out (or double-clicks, or
// lets the designer assist find) the box of a new visible signature on a page; the box goes to
// the signing command, which places the field there and signs or certifies with it.
#pragma once

#include <vector>

#include "annot/edit_input.h"
#include "host/tool.h"
#include "pdfcore/geometry.h"
#include "security/signature/sig_annot_handler.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class CSG_Module;
class IPDE_PageView;

namespace qx::pdfcore {
class Bitmap;
class Object;
}  // namespace qx::pdfcore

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
    // Where the page bitmap (the crop box drawn at one pixel per point) lies in the media box:
    // the crop box's lower-left corner less the media box's, rounded; (0, 0) without a
    // `CropBox`.
    static QPoint CropOffset(const qx::pdfcore::Object& pageDict);
    // Device rectangles whose page area is larger are never offered as a found box.
    static constexpr float kMaxFoundArea = 40000;

    // The box found under the pointer with the designer assist (device space); empty when none.
    const qx::pdfcore::IntRect& GetFoundRect() const { return m_found; }
    // A hover waits for its box finding.
    bool IsHoverPending() const { return m_hoverState != 0 || m_timer.isActive(); }
    // The box finding the 7 ms hover timer runs.
    void OnTimer();

private:
    bool designerAssist() const;
    void clearHover();
    // Feeds the page's cached bitmap (turned upright, rows from the bottom) to the source.
    bool loadSource(IPDE_PageView* pv, QPoint* mediaOrigin);
    void repaintRect(IPDE_PageView* pv, const qx::pdfcore::IntRect& rect) const;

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

    CSG_AssistToolColorSource m_source;
    CPDE_AnnotFigureRecognition m_recognition;
    const qx::pdfcore::Bitmap* m_sourceBitmap = nullptr;
    int m_sourceRenders = -1;
    QPoint m_hover;
    int m_hoverState = 0;
    IPDE_PageView* m_hoverView = nullptr;
    // The hover page view's window, to tell when it is gone.
    QPointer<QWidget> m_hoverWindow;
    qx::pdfcore::IntRect m_found;
    QTimer m_timer;
};
