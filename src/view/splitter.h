// CPE_Splitter: the panes of a document frame, document views (CPE_View) in one or two rows and
// columns. A two-pane split shows two independent views; the four-pane mode mirrors scrolling,
// zoom and rotation between the panes. The page windows pass their changes to the mirror
// operations while their mirror flag is set; the splitter clears it on a pane while it applies a
// change there, so the change does not come back. The splitter owns the panes' scroll bars: a
// horizontal one per column and a vertical one per row, shared by the panes of that column or
// row, and in a two-pane split the upper pane's own horizontal bar.
#pragma once

#include "host/host_types.h"
#include "pdfcore/object.h"
#include "view/view_wnd.h"

#include <QWidget>

#include <functional>

class CPE_Preview;
class CPE_View;
class QScrollBar;

namespace qx::view {
// Scroll-bar styles of a separate control.
inline constexpr unsigned SBS_HORZ = 0;
inline constexpr unsigned SBS_VERT = 1;
// The scroll code of a QAbstractSlider action on a bar: a drag of the box tracks it, the wheel
// or a key over the bar moves it at once; -1 for actions without a code.
int ScrollCodeOfAction(const QScrollBar* bar, int action);
}  // namespace qx::view

class CPE_Splitter : public QWidget, public IPE_PaneFrame {
public:
    // Makes a view of the frame's document (its initial update done), and ends one.
    struct PaneHooks {
        std::function<CPE_View*(QWidget* parent)> create;
        std::function<void(CPE_View* view)> destroy;
        // The frame's split flag.
        std::function<void(int flag)> setSplitFlag;
        // The document is embedded (nothing is laid out).
        std::function<bool()> isEmbedded;
    };

    static constexpr int kMaxRows = 2;
    static constexpr int kMaxColumns = 2;
    // The width of a splitter bar (cxSplitter, cySplitter).
    static constexpr int kBarSize = 6;
    // HitTest results.
    static constexpr int kNoHit = 0;
    static constexpr int kRowBar = 1;     // between the rows
    static constexpr int kColumnBar = 2;  // between the columns
    static constexpr int kCrossing = 3;
    static constexpr int kSplitBox = 4;  // the box above the vertical bar: drags a new row out
    // Child ids of the panes and of the scroll bars.
    static constexpr int kPaneFirst = 59648;
    static constexpr int kHScrollFirst = 59904;
    static constexpr int kVScrollFirst = 59920;
    static constexpr int kUpperHScroll = 59905;

    explicit CPE_Splitter(QWidget* parent = nullptr);
    ~CPE_Splitter() override;

    void SetHooks(PaneHooks hooks) { m_hooks = std::move(hooks); }
    // The splitter of a window inside one of its panes, null when none.
    static CPE_Splitter* Of(const QWidget* widget);

    // The first pane (a view made by the frame).
    void SetFirstPane(CPE_View* view);
    // A view that is no document view fills the splitter and is never split.
    void SetPlainPane(QWidget* widget);
    // The frame destroys the panes itself.
    void ForgetPanes();
    CPE_View* GetPane(int row, int column) const;
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_columns; }
    int PaneCount() const override { return m_rows * m_columns; }
    // Columns outer, rows inner.
    QList<CPE_View*> Panes() const;
    CPE_View* GetActivePane() const;

    // Makes the pane (row, column) copying the active pane.
    CPE_View* CreateView(int row, int column);
    BOOL SplitRow(int heightBefore);
    BOOL SplitColumn(int widthBefore);
    void DeleteRow(int row);
    void DeleteColumn(int column);
    void Unsplit();
    void KeepOnlyPane(CPE_View* pane);
    void SetSplitMode(int mode);
    int GetSplitMode() const { return m_fourPane; }
    // The frame's split flag as the splitter last set it.
    int IsSplit() const { return m_splitFlag; }
    int GetSavedLayout() const { return m_savedLayout; }
    // bar 0 horizontal, 1 vertical, 3 both; only while one pane is shown.
    void ShowScrollBar(int bar, BOOL show);
    // Shows the bar exactly while its arrows are enabled when the frame is not split.
    void OnPaneScrollArrows(int bar, bool enabled) override;
    // A module hides or shows the view scroll bars.
    void SetScrollBarsSuppressed(BOOL suppressed);
    BOOL AreScrollBarsSuppressed() const { return m_suppressed; }
    void RecalcLayout();
    int HitTest(const QPoint& pt) const;
    int RowHeight(int row) const { return m_rowHeight[row & 1]; }
    int ColumnWidth(int column) const { return m_columnWidth[column & 1]; }
    // Split tracking is refused while the document shows the custom viewer "Text View".
    bool IsTrackingRefused() const;
    bool IsTracking() const { return m_tracking != kNoHit; }
    // The pane id of a view (kPaneFirst + row * 16 + column), 0 for none.
    int GetPaneId(const CPE_View* view) const;

    // ---- Scroll bars ----
    // Makes the bar (style SBS_HORZ or SBS_VERT) with the id; its actions come to
    // OnHScroll / OnVScroll.
    BOOL CreateScrollBarCtrl(unsigned style, int id);
    QScrollBar* GetScrollBarById(int id) const;
    // The bar of the view's column (SB_HORZ) or row (SB_VERT); null outside the splitter.
    QScrollBar* GetScrollBarCtrl(const CPE_View* view, int bar) const;
    // The scroll-bar control of a view's page window: in a frame's splitter the bar of the
    // view's column or row, else the container's own.
    static QScrollBar* ScrollBarCtrlOf(const CPE_View* view, int bar);
    BOOL HasHorzScrollBar() const { return m_hShown; }
    BOOL HasVertScrollBar() const { return m_vShown; }
    // A scroll code from a bar, sent to the panes it serves.
    void OnHScroll(int code, int position, QScrollBar* bar);
    void OnVScroll(int code, int position, QScrollBar* bar);

    // ---- Mirror operations (from the calling pane's page window to every other pane) ----
    void RotateRightOthers(CPE_Preview* from);
    void RotateLeftOthers(CPE_Preview* from);
    void GoToDestOthers(CPE_Preview* from, const qx::pdfcore::Object& dest);
    void GoToPageOthers(CPE_Preview* from, int page, float x, float y);
    void SyncViewHistoryOthers(CPE_Preview* from);
    void SetZoomOthers(CPE_Preview* from, int mode, double zoom);
    // The other pane of the bar's row (vertical, direction 1) or column (horizontal, 0).
    void ScrollPartner(CPE_Preview* from, int direction, int position);
    void SetReverseOthers(CPE_Preview* from, BOOL reverse);
    void ToggleLineWeightsOthers(CPE_Preview* from);
    void ToggleRulersOthers(CPE_Preview* from);
    void SetRulerUnitsOthers(CPE_Preview* from, unsigned unit);
    void StopAutoScrollAll();
    void StopAutoScrollOthers(CPE_Preview* from);
    // A pane before the calling one (columns outer, rows inner) is still rendering.
    BOOL IsEarlierPaneRendering(const CPE_Preview* from) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Runs fn on every pane's page window but the caller's, its mirror flag off meanwhile.
    void forOthers(
        CPE_Preview* from, bool fourPaneOnly, const std::function<void(CPE_Preview*)>& fn);
    void destroyPane(CPE_View* view);
    // After a row or column went: layout, the active pane's focus, leaving split mode at one.
    void afterPanesRemoved(CPE_View* active, bool activeGoes);
    void setSplitFlag(int flag);
    void updateSplitPaneMarks();
    void layoutPanes();
    bool isFullScreen() const;
    // The panes' area without the bars.
    int insideWidth() const;
    int insideHeight() const;
    QRect splitBoxRect() const;
    bool hasHorzBar() const;
    bool hasVertBar() const;
    void destroyBar(int id);
    // The upper pane of a two-pane split gets its own horizontal bar.
    void createUpperBar();
    // The panes take the bars of their column and row again.
    void attachBars();
    void onBarAction(QScrollBar* bar, int code);
    // Page coordinates of a client point of the first pane's current page.
    std::pair<float, float> anchorOf(CPE_Preview* preview, int x, int y) const;

    PaneHooks m_hooks;
    CPE_View* m_panes[kMaxRows][kMaxColumns] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int m_rows = 0;
    int m_columns = 0;
    int m_rowHeight[kMaxRows] = {0, 0};
    int m_columnWidth[kMaxColumns] = {0, 0};
    int m_fourPane = 0;
    int m_splitFlag = 0;
    std::pair<float, float> m_anchors[4] = {};
    int m_anchorPage = 0;
    int m_savedLayout = 0;
    BOOL m_suppressed = 0;
    BOOL m_hShown = 1;
    BOOL m_vShown = 1;
    int m_tracking = kNoHit;
    QPoint m_trackOffset;
    QWidget* m_plain = nullptr;
    // The pane being made (row * 16 + column) until it is among the panes.
    int m_creating = -1;
    bool m_layingOut = false;
    bool m_layoutAgain = false;
    // The line that shows where a row dragged out of the split box goes.
    QWidget* m_tracker = nullptr;
};
