// The tabbed panel bar: a docking bar at the left of a document frame holding navigation panels
// as tabs of its tab strip. It collapses to the 45-pixel tab column and expands again, maximises
// over the frame width and restores, and remembers the last expanded size application-wide.
// It floats in a frame of its own and docks at the left or right side of the frame, by dragging
// its caption or by its context menu; a panel torn off its strip floats in a bar of its own.
#pragma once

#include "host/host_types.h"

#include <QDockWidget>
#include <QString>
#include <QToolButton>

#include <memory>
#include <vector>

class QMainWindow;
class QMenu;
class QTimer;
class CPE_DockControlBar;
class CPE_NavPanelMgr;
class CPE_PanelTabWnd;

// Application-wide sizes of the panel bars, shared with the navigation panel managers.
struct CPE_PanelBarGlobals {
    static inline int lastPanelWidth = 0;
    static inline int lastPanelHeight = 0;
    static inline BOOL verticalDragReported = 0;    // never cleared
    static inline BOOL horizontalDragReported = 0;  // cleared when a height is recorded
    // The panel manager (by its serial number) whose bars were arranged last: a document closed
    // later with the panels where they were leaves the stored places alone. 0: none yet.
    static inline int lastArrangedBy = 0;
};

// A caption button of a panel bar: kind 33 collapse/expand, kind 24 maximise/restore.
class CPE_PanelBtn : public QToolButton {
public:
    CPE_PanelBtn(int kind, QWidget* parent);
    int Kind() const { return m_kind; }
    // The index of the theme's caption-button image; -1 for other kinds.
    static int ImageIndex(int kind, BOOL flag);
    void SetFlag(BOOL flag)
    {
        m_flag = flag;
        update();
    }
    void SetTooltipText(const QString& text)
    {
        m_tooltip = text;
        setToolTip(text);
    }
    const QString& TooltipText() const { return m_tooltip; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_kind;
    BOOL m_flag = 0;
    QString m_tooltip;
};

// Observes the frame for drags of its dock separators and reports them to the panel bars.
class CSlider : public QObject {
    Q_OBJECT  // findChild<CSlider*> tells it from the frame's other children by its meta-object

        public : explicit CSlider(QMainWindow* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool m_pressed = false;
};

class CPE_TabControlBar : public QDockWidget {
public:
    static constexpr int kCaptionHeight = 40;
    static constexpr int kCollapsedWidth = 45;
    static constexpr int kDefaultWidth = 265;

    // A bar of `mgr` (may be null) inside `frame`, with its control id.
    CPE_TabControlBar(CPE_NavPanelMgr* mgr, QMainWindow* frame, int controlId);
    ~CPE_TabControlBar() override;

    int ControlId() const { return m_controlId; }
    CPE_PanelTabWnd* TabWnd() const { return m_strip; }
    CPE_NavPanelMgr* Manager() const { return m_mgr; }
    QMainWindow* Frame() const { return m_frame; }
    BOOL IsCollapsed() const { return m_collapsed; }
    BOOL IsMaximized() const { return m_maximized; }
    BOOL IsHorizontal() const { return 0; }
    CPE_PanelBtn* CaptionButton(int kind) const;

    // Context-menu commands of the bar's own (after the panel commands' separator).
    static constexpr int kCmdFloat = 3193;
    static constexpr int kCmdDockLeft = 3194;
    static constexpr int kCmdDockRight = 3195;

    // False while the active document is shown in place.
    BOOL CanFloat() const;
    // Floats the bar in its own frame (its recent floating rectangle when it has one); the
    // active panel's content is made first.
    BOOL FloatBar(const QRect& floatingRect = {});
    // Docks the bar at the frame's left or right side (Qt::LeftDockWidgetArea or
    // Qt::RightDockWidgetArea) with at least its minimum width; `rect` (when valid) gives its
    // width.
    void DockAtSide(Qt::DockWidgetArea side, const QRect* rect = nullptr);
    // Floats one panel of a strip with more than one tab in a new bar of its own, at
    // `globalPos` when given; a bar with one panel floats itself. The new (or this) bar.
    CPE_TabControlBar* FloatTab(CPE_DockControlBar* panel, const QPoint* globalPos = nullptr);
    // Moves the panels of `other` into this bar and destroys `other`.
    void AddTab(CPE_TabControlBar* other);
    // The side the bar is docked at; Qt::NoDockWidgetArea while floating.
    Qt::DockWidgetArea DockSide() const;
    // Every panel of the bar writes its state to the settings (after a layout change).
    void SaveState();

    void AddPanel(CPE_DockControlBar* panel);
    void RemovePanel(CPE_DockControlBar* panel);
    CPE_DockControlBar* ActivePanel() const;
    int GetCaptionHeight() const { return kCaptionHeight; }
    QSize GetMinSize() const { return {33, 33}; }

    void Collapse(CPE_TabControlBar* anchor, BOOL horizontal);
    void Expand(CPE_DockControlBar* panel, BOOL bottomTab);
    void Maximize();
    void RestoreFromMaximized();
    void UpdateCaptionButtons(BOOL force);
    void OnPressCloseButton();
    void OnCaptionButton(int kind);
    // Size handling after the bar got a new size.
    void OnSize(int width, int height);
    // Shows or hides the bar; showing an expanded bar creates its active panel's content.
    void ShowBar(BOOL show, BOOL activate);
    int ShowContextMenu(const QPoint& globalPos);
    // The caption rectangle left for the title (without the visible caption buttons).
    QRect CaptionTextRect() const;
    QString CaptionText() const;

    static const std::vector<CPE_TabControlBar*>& AllBars();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // Runs one of the bar's own context-menu commands; false for other ids.
    bool RunOwnCommand(int id);
    void OnTopLevelChanged(bool floating);
    bool HasSlider() const;
    bool ManagerDocked() const;
    void SetBarWidth(int width);
    int FrameClientWidth() const;

    CPE_NavPanelMgr* m_mgr;
    QMainWindow* m_frame;
    CPE_PanelTabWnd* m_strip = nullptr;
    QWidget* m_caption = nullptr;
    CPE_PanelBtn* m_collapseBtn = nullptr;
    CPE_PanelBtn* m_maximizeBtn = nullptr;
    BOOL m_collapsed = 0;
    BOOL m_maximized = 0;
    BOOL m_collapsedBeforeMaximize = 1;
    BOOL m_destroying = 0;
    BOOL m_expandedWhileFloating = 0;  // expanded when it last floated: docking keeps it so
    int m_controlId;
    std::unique_ptr<QMenu> m_contextMenu;
    QTimer* m_saveTimer = nullptr;  // a floating bar's place is stored once it rests
};
