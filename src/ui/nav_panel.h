// CPE_NavPanelMgr: the navigation panels of one document frame. It holds one docking panel per
// registered panel handler, docks them as tabs of one tabbed bar at the left of the frame
// (collapsed to its tab strip unless a panel is asked for), restores a saved arrangement (bars
// docked left or right or floating) and serves the show, hide, collapse and reset requests.
#pragma once

#include "host/host_types.h"
#include "ui/nav_panel_bar.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QMainWindow;
class IPDE_App;
class CPE_TabControlBar;

namespace qx::platform {
class MessageTarget;
}

// A document's saved panel arrangement.
struct CPE_PanelLayoutRecord {
    std::vector<CPE_PanelStateEntry> states;
    int panelWidth = 0;
    int panelHeight = 0;
};

// Where the arrangements are kept per document (the view history).
class IPE_PanelLayoutStore {
public:
    virtual ~IPE_PanelLayoutStore() = default;
    // The record of the document (path compared ignoring case), null when there is none.
    virtual const CPE_PanelLayoutRecord* FindPanelLayout(const QString& documentPath) = 0;
};

class CPE_NavPanelMgr {
public:
    explicit CPE_NavPanelMgr(IPDE_App* app = nullptr, BOOL embedded = 0);
    ~CPE_NavPanelMgr();
    CPE_NavPanelMgr(const CPE_NavPanelMgr&) = delete;
    CPE_NavPanelMgr& operator=(const CPE_NavPanelMgr&) = delete;

    void CreatePanelBar(QMainWindow* parent, const QString& caption);
    void SetPanelInfo(const PE_PanelInfo& info, int index);
    void SetDockSite(QMainWindow* frame) { m_frame = frame; }
    BOOL RestoreLayout(const QString& documentPath);
    BOOL DockPanels(QMainWindow* frame, BOOL restored);
    CPE_DockControlBar* GetPanelAt(int index) const;
    CPE_DockControlBar* FindPanel(const QByteArray& name) const;
    CPE_DockControlBar* FindPanelBySlot(int groupId, int position) const;
    CPE_TabControlBar* FindVisibleTabBar() const;
    BOOL AreAllPanelsHidden() const;
    BOOL IsPanelHidden(const QByteArray& name) const;
    void ShowPanel(const QByteArray& name, BOOL show);
    void ShowAllPanels(BOOL show, BOOL relayout);
    void SetPanelsVisible(BOOL show);
    void CollapsePanels();
    void ResetPanels();
    BOOL SetPanelsLocked(BOOL flag);
    // Shows or hides the panel's tab in its tabbed bar (the bar switches away from an active tab
    // that goes) and keeps the names of the panels whose tab is hidden.
    void SetPanelTabVisible(const QByteArray& name, BOOL visible);
    void AddHiddenName(const QByteArray& name);
    void RemoveHiddenName(const QByteArray& name);
    BOOL IsNameHidden(const QByteArray& name) const;
    // With capture: every panel's state into the entries (when the view history keeps them)
    // and into the settings.
    void SavePanelStates(BOOL capture);
    // Every panel takes its state from the settings; false when none had one stored.
    BOOL LoadPanelStates();
    void ClearSavedStates();
    void RemoveAllPanels();
    // A new tabbed bar of the frame, kept by the manager.
    CPE_TabControlBar* MakeTabbedBar() { return NewTabbedBar(); }

    // Wiring by the frame.
    void SetLayoutStore(IPE_PanelLayoutStore* store) { m_store = store; }
    // Creates the frame's panels (the document frame's panel creation without restoring).
    void SetCreatePanelsCallback(std::function<void()> callback)
    {
        m_createPanels = std::move(callback);
    }
    // The frame's view: receives the commands of the panel bar's context menu.
    void SetCommandTarget(qx::platform::MessageTarget* target) { m_commandTarget = target; }
    qx::platform::MessageTarget* CommandTarget() const { return m_commandTarget; }
    void SetTabVisibilityChanged() { m_tabVisibilityChanged = 1; }
    BOOL TabVisibilityChanged() const { return m_tabVisibilityChanged; }

    IPDE_App* App() const { return m_app; }
    QMainWindow* Frame() const { return m_frame; }
    int CountPanels() const { return static_cast<int>(m_panels.size()); }
    BOOL IsDocked() const { return m_docked; }
    BOOL IsLocked() const { return m_locked; }
    BOOL IsLayoutRestored() const { return m_layoutRestored; }
    int PanelWidth() const { return m_panelWidth; }
    // Docks this manager's bars at the sides where the bars of the same panels were last placed
    // by a person in another document's window (a bar floating there is left alone).
    void FollowArrangedSides();
    // This manager's serial number, for CPE_PanelBarGlobals::lastArrangedBy.
    int Serial() const { return m_serial; }
    int PanelHeight() const { return m_panelHeight; }
    void SetPanelWidth(int w) { m_panelWidth = w; }
    void SetPanelHeight(int h) { m_panelHeight = h; }
    const std::vector<CPE_PanelStateEntry>& SavedStates() const { return m_savedStates; }
    const std::vector<QImage>& PanelImages() const { return m_images; }

private:
    void dockPanels(QMainWindow* frame, BOOL restored);
    void SetPanelImage(CPE_DockControlBar* panel, const QImage& image);
    CPE_TabControlBar* NewTabbedBar();
    void SetTabIcons(CPE_TabControlBar* bar);
    bool IsPanelVisible(const CPE_DockControlBar* panel) const;

    IPDE_App* m_app;
    std::vector<QImage> m_images;
    std::vector<CPE_DockControlBar*> m_panels;  // owned
    QMainWindow* m_frame = nullptr;
    int m_createdCount = 0;
    std::vector<CPE_PanelStateEntry> m_savedStates;
    BOOL m_layoutRestored = 0;
    int m_panelWidth = 0;
    int m_serial = 0;
    int m_panelHeight = 0;
    BOOL m_docked = 0;
    BOOL m_locked = 0;
    BOOL m_tabVisibilityChanged = 0;
    QList<QByteArray> m_hiddenNames;
    IPE_PanelLayoutStore* m_store = nullptr;
    std::function<void()> m_createPanels;
    qx::platform::MessageTarget* m_commandTarget = nullptr;
    std::vector<CPE_TabControlBar*> m_bars;  // the tabbed bars made by the manager
};
