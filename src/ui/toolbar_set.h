// CPE_ToolsUIMgr: the toolbar set of one frame (the main frame or the in-place frame): its module
// toolbars, the buttons created on them and its status-bar buttons; command ids, lookups for the
// frame's command routing, the built-in "Basic" and "View" bars, the default layout, hiding and
// restoring all toolbars, the lock, the toolbar lists of the frame's menus and the hidden buttons.
#pragma once

#include "ui/ui_types.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <vector>

class QMenu;
class IReader_BarFrame;
class CPE_UIMgrImpl;
class CPE_ToolBarImpl;
class CPE_ToolBarBtnImpl;
class CReader_ToolbarHandler;
class CReader_StatusBarBtn;
class CReader_Menu;

// Routed command ids of the toolbars of a set (45051 + index, up to 45400) and of their buttons.
inline constexpr int QX_TOOLBAR_FIRST_ID = 45051;
inline constexpr int QX_TOOLBAR_LAST_ID = 45400;
inline constexpr int QX_TOOLBAR_BUTTON_FIRST_ID = 48001;
inline constexpr int QX_TOOLBAR_BUTTON_LAST_ID = 49000;

class CPE_ToolsUIMgr {
public:
    CPE_ToolsUIMgr(CPE_UIMgrImpl* uiMgr, IReader_BarFrame* frame);
    virtual ~CPE_ToolsUIMgr();
    CPE_ToolsUIMgr(const CPE_ToolsUIMgr&) = delete;
    CPE_ToolsUIMgr& operator=(const CPE_ToolsUIMgr&) = delete;

    virtual int GetCount() const { return static_cast<int>(m_toolbars.size()); }

    // Creation and lookup.
    CPE_ToolBarImpl* CreateToolBar(const QByteArray& name, const QString& title, PDE_HWND frame);
    CPE_ToolBarImpl* CreateToolBarWithHandler(const QByteArray& name, const QString& title,
        PDE_HWND frame, CReader_ToolbarHandler* handler, BOOL owned);
    CPE_ToolBarImpl* FindOrCreateToolBar(const QByteArray& name, PDE_HWND frame, BOOL create);
    CPE_ToolBarImpl* FindToolBarByName(const QByteArray& name) const;
    CPE_ToolBarImpl* GetToolBar(int index) const;  // throws std::out_of_range
    CPE_ToolBarImpl* FindToolbarById(int commandId) const;
    CPE_ToolBarBtnImpl* FindButtonByCommand(int commandId) const;
    CPE_ToolBarBtnImpl* FindButtonByCommandAll(int commandId) const;
    CPE_ToolBarImpl* FindButtonInBarWindow(QToolBar* bar, int commandId) const;
    CPE_ToolBarBtnImpl* FindButtonByCommandIn(int commandId, QToolBar* bar) const;
    // First button with that name over all toolbars of the set (null for an empty name).
    CPE_ToolBarBtnImpl* FindButtonByName(const QByteArray& name) const;
    void RegisterButton(CPE_ToolBarBtnImpl* button, int flag);
    void UnregisterButton(CPE_ToolBarBtnImpl* button);
    int CountRegisteredButtons() const { return static_cast<int>(m_buttons.size()); }
    // The next routed button id, 0 when the range 48001-49000 is used up.
    int NextButtonCommandId() const;
    void AddStatusBarButton(CReader_StatusBarBtn* button) { m_statusBarButtons.push_back(button); }
    CReader_StatusBarBtn* GetStatusBarButton(int index) const;
    int CountStatusBarButtons() const { return static_cast<int>(m_statusBarButtons.size()); }

    // Queries.
    BOOL AnyToolbarVisible() const;
    BOOL AnyToolbarWindowVisible() const;
    BOOL IsFloatPositionTaken(int x, int y) const;

    // Bulk operations.
    void EnableDockingAll();
    void ApplyDefaultStyleAll();
    void UpdateAllLayouts();
    void SetOwnerAll(PDE_HWND owner);
    void MoveAllToFrame(QMainWindow* frame);
    void ShowToolBars(PDE_HWND window, int showCommand);
    void SaveVisibleToolBars();
    BOOL RestoreVisibleToolBars();
    // Forgets the toolbars SaveVisibleToolBars remembered.
    void ForgetVisibleToolBars() { m_rememberedBars.clear(); }
    void LockToolBars(BOOL lock, BOOL relayout);
    void DockVisibleBarsAtTop(QMainWindow* frame);
    void ShowToolBarsByFlags(QMainWindow* frame, int flags);
    void ResetButtonVisibility();
    void ApplyDefaultLayout(QMainWindow* frame, BOOL arrange);
    BOOL CreateBuiltInBars(PDE_HWND frame);
    void ApplyBuiltInNames();
    void ApplyBuiltInLabels();
    void LoadAllHiddenButtons(PDE_HWND frame);
    void SaveAllHiddenButtons();
    void FillToolbarsMenu(
        PDE_HWND frame, QMenu* popup, CReader_Menu* moduleMenu, int placeholderId, BOOL refresh);

    // Set by the UI manager; both ignored.
    void SetButtonText(const QByteArray& name, const QString& text)
    {
        (void)name;
        (void)text;
    }
    void SetButtonState(const QByteArray& name, int state)
    {
        (void)name;
        (void)state;
    }

    BOOL IsLocked() const { return m_locked; }
    int LayoutFlags() const { return m_layoutFlags; }
    void SetLayoutFlags(int flags) { m_layoutFlags = flags; }
    CPE_ToolBarImpl* BasicBar() const { return m_basic; }
    CPE_ToolBarImpl* ViewBar() const { return m_view; }
    CPE_UIMgrImpl* UIMgr() const { return m_uiMgr; }
    IReader_BarFrame* Frame() const { return m_frame; }
    BOOL IsInPlaceActive() const;
    // "Windows\Toolbars\ToolBarButtons", or "EmbeddingWindows\..." while in-place active.
    QString HiddenButtonsRoot() const;
    QString SettingsBase() const;  // "Windows\" or "EmbeddingWindows\"

private:
    bool HasVisibleCountedButton(CPE_ToolBarImpl* bar, bool viewListOnly) const;
    bool IsCountedButton(CPE_ToolBarBtnImpl* button) const;
    CPE_ToolBarImpl* FindMemberOrByName(CPE_ToolBarImpl* member, const char* name) const;

    std::vector<CPE_ToolBarBtnImpl*> m_buttons;
    QList<QPointer<QToolBar>> m_rememberedBars;
    int m_layoutFlags = 0;
    CPE_UIMgrImpl* m_uiMgr;
    IReader_BarFrame* m_frame;
    CPE_ToolBarImpl* m_view = nullptr;
    CPE_ToolBarImpl* m_basic = nullptr;
    BOOL m_locked = 0;
    std::vector<CPE_ToolBarImpl*> m_toolbars;
    std::vector<CReader_StatusBarBtn*> m_statusBarButtons;
};
