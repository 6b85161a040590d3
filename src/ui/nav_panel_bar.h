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

// The content object of a panel, given by its handler: creates the content window on demand
// (the first showing of the panel) and is told of every later showing.
class IPE_PanelContent {
public:
    virtual ~IPE_PanelContent() = default;
    virtual QWidget* CreateContent(QWidget* parent) = 0;
    virtual void ShowContent() {}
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

// The docking alignment of a panel docked at the left side.
inline constexpr int QX_PANEL_ALIGN_LEFT = 0x1000;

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
    CPE_DockControlBar(const QString& caption, const QSize& size, int controlId, QWidget* parent);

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

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    PE_PanelInfo m_info;
    int m_controlId;
    CPE_TabControlBar* m_tabBar = nullptr;
};
