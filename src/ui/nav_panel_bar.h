// A navigation panel: the docking panel made for one registered panel handler. It carries the
// panel's description and lives as a page of a tabbed panel bar (CPE_TabControlBar).
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class CPE_TabControlBar;
class CPE_CloseButton;
class CPE_NavPanelMgr;
class IPDE_App;
class QMainWindow;
class QMimeData;

// The content object of a panel, given by its handler: creates the content window on demand
// (the first showing of the panel) and is told of every later showing.
class IPE_PanelContent {
public:
    virtual ~IPE_PanelContent() = default;
    virtual QWidget* CreateContent(QWidget* parent) = 0;
    virtual void ShowContent() {}
    // Offered files dropped on the panel before the frame opens them; true when it took them.
    virtual bool TakeDroppedFiles(const QMimeData* data)
    {
        (void)data;
        return false;
    }
};

// One panel's description.
struct PE_PanelInfo {
    int id = 0;
    QString tooltip;
    QString title;
    QByteArray name;
    QImage image;
    int kind = 2;
    QWidget* contentWindow = nullptr;
    IPE_PanelContent* content = nullptr;
    BOOL bottomTab = 0;
    BOOL contentCreated = 0;
    BOOL tabVisible = 1;
    int index = -1;  // registration index
};

// The docking alignment of a panel docked at the left or the right side.
inline constexpr int QX_PANEL_ALIGN_LEFT = 0x1000;
inline constexpr int QX_PANEL_ALIGN_RIGHT = 0x4000;

// The saved arrangement of one panel (kept per document by the view history).
struct CPE_PanelStateEntry {
    int tabCount = 0;
    int controlId = 0;
    int position = 0;
    BOOL floating = 0;
    BOOL tabbed = 0;
    BOOL visible = 0;
    int dockValue1 = 0;
    int groupId = 0;
    int dockValue2 = 0;
    int alignment = 0;
    int reserved = 0;
    QRect dockedRect;
    QRect floatingRect;
    QString name;
    BOOL active = 0;
};

class CPE_DockControlBar : public QWidget {
public:
    // The panel keeps its state in the settings of `app` (none without one).
    CPE_DockControlBar(const QString& caption, const QSize& size, int controlId, QWidget* parent,
        IPDE_App* app = nullptr);

    void SetPanelInfo(int id, const QString& tooltip, const QString& title, const QByteArray& name,
        const QImage& image, int kind, QWidget* content, BOOL bottomTab, BOOL tabVisible,
        int index);
    // Makes the window the panel's content, sized to the panel.
    void SetChildWnd(QWidget* window);
    // Asks the content object for its window once (the window becomes the content when none is
    // set); every later call tells the content object that the panel is shown.
    void EnsureContent();

    // Restores the saved docking values (0 for a null entry); fills an entry from the panel.
    BOOL Restore(const CPE_PanelStateEntry* entry);
    BOOL Capture(CPE_PanelStateEntry& entry) const;
    // The same for the panel manager's entries: 0 for a null entry.
    BOOL CaptureState(CPE_PanelStateEntry* entry) const;
    BOOL ApplyCapturedState(const CPE_PanelStateEntry* entry);
    // The panel's state in the settings under "Windows\Panels\<handler name>"; a panel without
    // a handler name keeps none (both answer 0). LoadState answers 0 when nothing was stored.
    BOOL SavePanelState();
    BOOL LoadState();
    // While one lives, SavePanelState writes nothing: the panels are being docked, and each is
    // saved once it is in place.
    class SaveHold {
    public:
        SaveHold();
        ~SaveHold();
        SaveHold(const SaveHold&) = delete;
        SaveHold& operator=(const SaveHold&) = delete;
    };
    // The settings section of the panel's state; empty without a handler name.
    QString StateSection() const;
    // 25 pixels for a caption of its own; 0 while floating or inside a tabbed bar.
    int GetCaptionHeight() const;
    BOOL IsFloating() const { return m_floating; }
    void SetFloating(BOOL floating) { m_floating = floating; }
    // The panel's one caption button.
    CPE_CloseButton* CloseButton() const { return m_closeButton; }
    // Groups the panel into a new tabbed bar of the frame; the bars made this way take control
    // ids counting up from 9950, one process-wide counter.
    static CPE_TabControlBar* CreateTabbedBar(CPE_NavPanelMgr* mgr, QMainWindow* frame);

    PE_PanelInfo& Info() { return m_info; }
    const PE_PanelInfo& Info() const { return m_info; }
    CPE_TabControlBar* TabbedBar() const { return m_tabBar; }
    void SetTabbedBar(CPE_TabControlBar* bar) { m_tabBar = bar; }
    int ControlId() const { return m_controlId; }
    // The group id (the tabbed bar's control id), 1-based position and tab count of its bar.
    int GroupId() const;
    int Position() const;
    int TabCount() const;
    BOOL IsActiveTab() const;

    int imageIndex = -1;
    BOOL shown = 1;                // cleared when the manager hides the panel
    BOOL markedShown = 0;          // the mark checked before the content is created
    CPE_PanelStateEntry restored;  // docking values given back by Restore
    BOOL hasRestored = 0;

    static constexpr int kCaptionHeight = 25;
    static constexpr int kFirstTabbedBarId = 9950;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // The state as it is written: the entry of Capture with the active flag of a shown tab.
    CPE_PanelStateEntry stateToSave() const;

    PE_PanelInfo m_info;
    int m_controlId;
    IPDE_App* m_app;
    CPE_TabControlBar* m_tabBar = nullptr;
    CPE_CloseButton* m_closeButton = nullptr;
    BOOL m_floating = 0;
};
