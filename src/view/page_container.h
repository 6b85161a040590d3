// CPE_ShowView: the child window that fills a document view. It holds the page display window
// and the two rulers, lays them out, paints the square where the rulers meet, marks the pointer
// position on the rulers and carries the ruler unit and guide commands.
#pragma once

#include "pdfcore/object.h"
#include "view/ruler.h"
#include "view/view_wnd.h"

class CPE_Preview;
class QScrollBar;
class CPE_RulerView;
class CPE_View;
class CPE_ViewDocument;

namespace qx::view {
// Ruler commands (menu 3276 "Ruler").
inline constexpr int kCmdRulerPoints = 3277;
inline constexpr int kCmdRulerPicas = 3278;
inline constexpr int kCmdRulerMillimeters = 3279;
inline constexpr int kCmdRulerCentimeters = 3280;
inline constexpr int kCmdRulerInches = 3281;
inline constexpr int kCmdShowGuides = 3282;
inline constexpr int kCmdClearPageGuides = 3283;
inline constexpr int kCmdClearAllGuides = 3284;
inline constexpr int kCmdHideRulers = 3285;
// Thickness of the rulers (the height of a horizontal scroll bar).
int RulerThickness();
}  // namespace qx::view

class CPE_ShowView : public CPE_ViewWnd, public IPE_RulerHost {
public:
    CPE_ShowView();
    ~CPE_ShowView() override;

    void SetOwnerView(CPE_View* view);
    CPE_View* GetOwnerView() const { return m_view; }
    CPE_ViewDocument* GetDocument() const { return m_document; }
    // Creates the window (name "DisplayPageView") with its rulers and page window.
    void CreateWindowIn(QWidget* parent, const QRect& rect, int id);
    CPE_Preview* GetPreview() const { return m_preview; }
    CPE_RulerView* GetHorzRuler() const { return m_hRuler; }
    CPE_RulerView* GetVertRuler() const { return m_vRuler; }

    void GoToPage(int page, const qx::pdfcore::Object* dest);
    void SetZoom(int mode, double zoom);
    void SetRulersVisible(BOOL visible);
    BOOL GetRulerVisible() const { return m_rulersShown; }
    void ShowGuides();
    void HideGuides();
    // Lays the rulers, scroll bars and page window out again (the scroll bars were shown or hidden).
    void Relayout();
    BOOL AreGuidesShown() const { return m_guidesShown; }
    BOOL IsRulerTracking() const;
    void SetRulerOrigins(int horizontal, int vertical);
    void SetRulerZoom(double zoom);
    void DrawRulerMarks(unsigned flags, int x, int y) override;
    void ClearRulerMarks() override;
    void ResetRulerMarks();
    void PaintRulerCorner();
    void ShowRulerMenu() override;
    // The ruler and guide commands; false for other ids.
    bool OnCommand(int id);
    int MarkX() const { return m_markX; }
    int MarkY() const { return m_markY; }
    // The rectangle of the corner square in client coordinates.
    QRect RulerCornerRect() const;
    // The container's own scroll bars (outside a frame's splitter; null inside one): the
    // vertical one always, the horizontal one while the pages are wider than the window.
    QScrollBar* GetScrollBar(int bar) const;
    // Lays the children out again when the horizontal bar is to appear or go.
    void UpdateScrollBarLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutChildren(int cx, int cy);
    void placeChildren(int cx, int cy);
    bool wantsHorizontalBar() const;
    void onScrollAction(int bar, int action);
    void setRulerUnit(int unit);

    CPE_Preview* m_preview;
    CPE_View* m_view = nullptr;
    CPE_ViewDocument* m_document = nullptr;
    CPE_RulerView* m_hRuler;
    CPE_RulerView* m_vRuler;
    BOOL m_rulersShown = 0;
    BOOL m_guidesShown = 0;
    int m_markX = -1;
    int m_markY = -1;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    bool m_hBarShown = false;
    bool m_layingOut = false;
    bool m_layoutAgain = false;
};
