// CPE_ViewWnd: the window base of the page container, the page display window and the rulers.
// Scroll-bar queries act on attached scroll-bar controls when there are any, else on the
// window's own scroll information.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "platform/messages.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QScrollBar;

namespace qx::view {

// Scroll-bar identifiers and the parts of a scroll information record.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr unsigned SIF_RANGE = 0x1;
inline constexpr unsigned SIF_PAGE = 0x2;
inline constexpr unsigned SIF_POS = 0x4;
inline constexpr unsigned SIF_TRACKPOS = 0x10;
inline constexpr unsigned ESB_ENABLE_BOTH = 0;
inline constexpr unsigned ESB_DISABLE_BOTH = 3;

// A Windows COLORREF (0x00BBGGRR) as a colour.
inline QColor ColorOfRef(unsigned ref)
{
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

struct ScrollInfo {
    unsigned mask = 0;
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};

}  // namespace qx::view

// The frame splitter above the view windows, as those windows see it (CPE_Splitter).
class IPE_PaneFrame {
public:
    virtual ~IPE_PaneFrame() = default;
    virtual int PaneCount() const = 0;
    // A pane's scroll-bar arrows were enabled or disabled (bar 0 horizontal, 1 vertical).
    virtual void OnPaneScrollArrows(int bar, bool enabled) = 0;
    // The nearest frame among the parents of a widget, null when there is none.
    static IPE_PaneFrame* Of(const QWidget* widget);
};

class CPE_ViewWnd : public qx::platform::MessageWindowOf<QWidget> {
public:
    explicit CPE_ViewWnd(QWidget* parent = nullptr);
    ~CPE_ViewWnd() override;

    // Creation of the window: parent, window name, rectangle and child id.
    void CreateChild(QWidget* parent, const QString& name, const QRect& rect, int id);
    int GetDlgCtrlID() const { return m_ctrlId; }

    void SetScrollBarCtrls(QScrollBar* horizontal, QScrollBar* vertical);
    QScrollBar* GetScrollBarCtrl(int bar) const;
    // The mask says which fields are taken (SIF_RANGE, SIF_PAGE, SIF_POS, SIF_TRACKPOS).
    void SetScrollInfo(int bar, const qx::view::ScrollInfo& info, BOOL redraw = 1);
    BOOL GetScrollInfo(int bar, qx::view::ScrollInfo& info, unsigned mask) const;
    int GetScrollPos(int bar) const;
    void EnableScrollBar(int bar, unsigned arrows);
    // ESB_ENABLE_BOTH or ESB_DISABLE_BOTH as last set.
    unsigned GetScrollBarArrows(int bar) const { return m_arrows[bar & 1]; }
    void ShowScrollBarCtrls(BOOL show);

    // Quarter turns of the view rotation.
    static int RotateClockwise(int rotation) { return (rotation + 1) & 3; }
    static int RotateCounterclockwise(int rotation) { return (rotation + 3) & 3; }
    // A page side (0 to 3) after a quarter turn (rotation 1) or a quarter turn back (2);
    // rotation 0 answers 0, any other side or rotation gives the side unchanged.
    static int RotateSide(int side, int rotation)
    {
        if (rotation == 0)
            return 0;
        if (side < 0 || side > 3 || (rotation != 1 && rotation != 2))
            return side;
        return rotation == 1 ? (side + 1) & 3 : (side + 3) & 3;
    }

    // A one-pixel frame and a three-pixel black drop shadow around a page rectangle.
    static void DrawPageFrame(QPainter& dc, const qx::pdfcore::IntRect& page);

private:
    int m_ctrlId = 0;
    QScrollBar* m_bars[2] = {nullptr, nullptr};
    qx::view::ScrollInfo m_info[2];
    unsigned m_arrows[2] = {0, 0};
};

// One edge of a one-pixel opaque black page border (kind 1 top, 2 left, 3 bottom, 4 right),
// clipped to the client rectangle.
void DrawPageBorderEdge(
    QPainter& dc, const qx::pdfcore::IntRect& page, const qx::pdfcore::IntRect& client, int kind);
