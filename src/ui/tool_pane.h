// The main tool pane: the owner-drawn two-row strip at the top of the main frame with the tool
// categories as groups of flat buttons. The upper row holds the top-level groups; the lower row
// shows the buttons of the one editing category that is open. Only the find box and the
// go-to-page box are real child widgets; every other button is drawn by the pane.
#pragma once

#include "platform/messages.h"
#include "ui/ui_types.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class IPDE_App;
class IPE_ToolPaneHost;
class CPE_MainToolPane;
class CPE_MainToolPaneFindDlg;
class CPE_MainToolPaneGotoPageDlg;
class QFont;
class QPainter;

// Told of every enable change of the button that hosts an embedded box.
class IPE_ToolPaneCmdUIUpdater {
public:
    virtual ~IPE_ToolPaneCmdUIUpdater() = default;
    virtual void EnableUI(BOOL enable) = 0;
};

class CPE_ToolGroup;
class QMenu;
class QToolButton;

class CPE_ToolBtn {
public:
    enum State { Normal = 0, Hot = 1, Checked = 2, Disabled = 3 };

    CPE_ToolBtn();
    CPE_ToolBtn(const QByteArray& name, QWidget* window, IPE_ToolPaneCmdUIUpdater* updater);
    virtual ~CPE_ToolBtn();
    CPE_ToolBtn(const CPE_ToolBtn&) = delete;
    CPE_ToolBtn& operator=(const CPE_ToolBtn&) = delete;

    virtual void Draw(QPainter& dc);

    void Setup(const QByteArray& name, const QString& label, const QString& tooltip, int commandId,
        BOOL separator, const QImage& image, const QImage& disabledImage, PDE_DropDownProc dropDown,
        PDE_ExecuteProc click, PDE_StateProc enabled, PDE_StateProc checked,
        PDE_FreeUserDataProc release, void* userData);
    // Width and height of the button in the pane's label font.
    QSize Measure() const;
    // The place of the button's image: the enabled image's size (the grey one is drawn in it).
    QSize ImageSlot() const;
    void SetState(int state, BOOL repaint);
    void SetVisible(BOOL visible);
    void Click();
    BOOL QueryEnabled();
    BOOL QueryChecked();
    const QByteArray& GetName() const { return name; }

    QByteArray name;
    QString label;
    QString tooltip;
    int commandId = -1;
    int state = Normal;
    QRect rect;
    BOOL separator = 0;
    QWidget* window = nullptr;
    IPE_ToolPaneCmdUIUpdater* updater = nullptr;
    QImage image;
    QImage disabledImage;
    CPE_ToolGroup* subGroup = nullptr;  // kept for the pane's life
    PDE_DropDownProc onDropDown = nullptr;
    PDE_ExecuteProc onClick = nullptr;
    PDE_StateProc isEnabled = nullptr;
    PDE_StateProc isChecked = nullptr;
    PDE_FreeUserDataProc onRelease = nullptr;
    void* userData = nullptr;
    BOOL visible = 1;
    BOOL inLayout = 1;
    BOOL windowShown = 0;
    QImage arrowImage;
    int toolId = 0;
};

class CPE_ToolGroup {
public:
    explicit CPE_ToolGroup(const QByteArray& name = {}, BOOL ownsButtons = 1);
    virtual ~CPE_ToolGroup();
    CPE_ToolGroup(const CPE_ToolGroup&) = delete;
    CPE_ToolGroup& operator=(const CPE_ToolGroup&) = delete;

    // Positions the buttons from (x0, y0); head buttons lay their sub-group out in `lower`.
    virtual void Layout(int x0, int y0, const QRect& area, const QRect& lower, BOOL centre);
    virtual void Draw(QPainter& dc);

    void AddButton(CPE_ToolBtn* button) { buttons.push_back(button); }
    int GetCount() const { return static_cast<int>(buttons.size()); }
    CPE_ToolBtn* GetButton(int index) const { return buttons.at(static_cast<std::size_t>(index)); }
    BOOL IsVisible() const { return visible; }
    void SetVisible(BOOL show);
    void ShowButtons(BOOL show);
    void CentreIn(const QRect& area);
    BOOL HitDown(const QPoint& pt);
    BOOL HitUp(const QPoint& pt);
    CPE_ToolBtn* ButtonAt(const QPoint& pt) const;
    // (hit, the sub-group that holds the hot button or null).
    BOOL TrackHover(const QPoint& pt, CPE_ToolGroup** subGroup);
    void ClearHot();
    void UpdateStates();

    QByteArray name;
    std::vector<CPE_ToolBtn*> buttons;
    CPE_ToolBtn* pressed = nullptr;
    BOOL visible = 0;
    QRect rect;
    int spacing = 0;
    BOOL ownsButtons = 1;
};

namespace qx::ui {
// Dialog units of the pane's boxes (Arial 10) to pixels.
QRect MapDialogRect(const QRect& dialogUnits);
}  // namespace qx::ui

// WM_IDLEUPDATECMDUI: the frame's idle pass asks the pane to update its button states.
inline constexpr qx::platform::MessageId WM_IDLEUPDATECMDUI = 0x0363;

// The main menu of the pane (resource 6748); its first action holds the popup "MainMenu".
class QMenu;
QMenu* CreateToolPaneMainMenu(QWidget* parent);

class CPE_MainToolPane : public qx::platform::MessageWindowOf<QWidget> {
public:
    CPE_MainToolPane(IPDE_App* app, IPE_ToolPaneHost* host);
    ~CPE_MainToolPane() override;

    // Creation: child of `parent` at `rect` with control id `id`; builds the groups and
    // buttons. False when creation failed.
    BOOL Create(QWidget* parent, const QRect& rect, int id);

    virtual void LayoutGroups();
    void RegisterTooltips();
    CPE_ToolGroup* FindGroup(const QByteArray& name) const;
    void CollapseNarrowButtons(BOOL collapse);
    void CollapseViewGroups(BOOL collapse);
    void CollapseFindGroup(BOOL collapse);
    void ShowToolButton(const QByteArray& groupName, const QByteArray& buttonName, BOOL show);
    // The text of the find box; `out` unchanged when the box is missing or disabled.
    void GetFindText(QString& out);
    void SetPageIndicator(int current, int count, const QString& pageLabel = QString());
    void UpdateStates();

    // The pane of the process (set by creation), and the label font shared by all buttons.
    static CPE_MainToolPane* Instance();
    static const QFont* LabelFont();

    IPDE_App* App() const { return m_app; }
    IPE_ToolPaneHost* Host() const { return m_host; }
    const std::vector<CPE_ToolGroup*>& Groups() const { return m_groups; }
    int TotalWidth() const { return m_totalWidth; }
    BOOL NarrowCollapsed() const { return m_narrowCollapsed; }
    BOOL ViewCollapsed() const { return m_viewCollapsed; }
    BOOL FindCollapsed() const { return m_findCollapsed; }
    CPE_ToolGroup* HotGroup() const { return m_hotGroup; }
    CPE_MainToolPaneFindDlg* FindBox() const { return m_findBox; }
    CPE_MainToolPaneGotoPageDlg* GotoPageBox() const { return m_gotoBox; }
    // The tools of the tooltip control: tool id -> (text, rectangle).
    struct TooltipTool {
        QString text;
        QRect rect;
    };
    const QMap<int, TooltipTool>& TooltipTools() const { return m_tooltips; }
    // Finds a button by name in the groups and their sub-groups.
    CPE_ToolBtn* FindButton(const QByteArray& name) const;
    // The module's user data is about to be freed: the buttons copied with it go dead (disabled,
    // clicks do nothing).
    void DetachUserData(void* data);
    // The button that lists the buttons a narrow pane hides (null until a layout needed it).
    QToolButton* OverflowButton() const { return m_overflow; }
    // The arrows that scroll a lower row wider than the pane (null until one was needed).
    QToolButton* RowScrollButton(bool forward) const { return forward ? m_rowOn : m_rowBack; }

    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    friend class CPE_ToolBtn;
    void BuildGroups();  // the groups and buttons of the pane, in order
    void AddGroup(CPE_ToolGroup* group) { m_groups.push_back(group); }
    void AddTooltip(CPE_ToolBtn* button);
    void RemoveTooltip(CPE_ToolBtn* button);
    void SwitchCategory(CPE_ToolGroup* group, const QPoint& pt);

    IPDE_App* m_app;
    IPE_ToolPaneHost* m_host;
    std::vector<CPE_ToolGroup*> m_groups;
    std::vector<CPE_ToolBtn*> m_narrowButtons;
    BOOL m_narrowCollapsed = 0;
    BOOL m_viewCollapsed = 0;
    BOOL m_findCollapsed = 0;
    int m_totalWidth = 0;
    // Shown while buttons gave way to a narrow pane: its menu reaches them.
    QToolButton* m_overflow = nullptr;
    void updateOverflow();
    void fillOverflowMenu(QMenu* menu);
    // A lower row wider than the pane scrolls: arrows at its ends move it by half its width.
    QToolButton* m_rowBack = nullptr;
    QToolButton* m_rowOn = nullptr;
    CPE_ToolGroup* m_shiftedRow = nullptr;  // the row moved by m_rowShift since its layout
    int m_rowShift = 0;
    int m_rowScroll = 0;
    void updateRowScroll();
    void scrollRow(int direction);
    CPE_ToolGroup* m_hotGroup = nullptr;
    int m_trackFlags = 0;
    CPE_MainToolPaneFindDlg* m_findBox = nullptr;
    CPE_MainToolPaneGotoPageDlg* m_gotoBox = nullptr;
    QMap<int, TooltipTool> m_tooltips;
    BOOL m_created = 0;
};
