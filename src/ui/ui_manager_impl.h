// CPE_UIMgrImpl: the program's UI manager, created by the application facade and living until the
// facade is torn down. It owns the toolbar sets of the frames and the tool-pane button copies; it
// lists (without owning) the module menu items and the buttons and items to update.
#pragma once

#include "ui/ui_manager.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

class IPDE_App;
class QToolBar;
class QAction;
class IReader_BarFrame;
class CPE_ToolsUIMgr;
class CPE_ToolBarImpl;
class CPE_ToolBarBtnImpl;
class CPE_MenuItemImpl;

// Module menu-item command ids: 46000 to 48000, one bit per id.
inline constexpr int QX_MENU_ITEM_FIRST_ID = 46000;
inline constexpr int QX_MENU_ITEM_LAST_ID = 48000;

class CommandIdBitArray {
public:
    // The lowest free id, 0 when every id of the pool is taken.
    int Allocate();
    void Release(int id);
    bool IsSet(int id) const;
    int BitCount() const { return m_bitCount; }
    int CapacityWords() const { return static_cast<int>(m_words.size()); }

private:
    void SetBit(int bit);
    int m_bitCount = 0;
    std::vector<std::uint32_t> m_words;
};

class CPE_UIMgrImpl : public IReader_UIMgr {
public:
    explicit CPE_UIMgrImpl(IPDE_App* app);
    ~CPE_UIMgrImpl() override;
    CPE_UIMgrImpl(const CPE_UIMgrImpl&) = delete;
    CPE_UIMgrImpl& operator=(const CPE_UIMgrImpl&) = delete;

    CReader_MenuItem* CreateMenuItem(const PDE_MenuItemInfo& info, CReader_Menu* submenu, int attachFlag) override;
    void DestroyMenuItem(CReader_MenuItem* item) override;
    CReader_Menu* CreateMenu() override;
    void DestroyMenu(CReader_Menu* menu) override;
    void AddToolPaneButton(const PDE_ToolPaneButtonInfo& info) override;
    int CountToolPaneButtons() override { return static_cast<int>(m_toolPaneButtons.size()); }
    PDE_ToolPaneButtonInfo* FindToolPaneButton(const QByteArray& name) override;
    CReader_Toolbar* CreateToolBarWithHandler(const QByteArray& name, const QString& title, PDE_HWND frame,
                                              CReader_ToolbarHandler* handler, int owned) override;
    int CountToolBars() override;
    CReader_Toolbar* GetToolBar(int index, PDE_HWND frame) override;
    BOOL AreToolBarsLocked() override;
    void LockToolBars(BOOL lock, BOOL relayout) override;
    CReader_Toolbar* CreateToolBar(const QByteArray& name, const QString& title, PDE_HWND frame) override;
    CReader_Toolbar* FindToolBar(const QByteArray& name, PDE_HWND frame, BOOL create) override;
    void DockToolBar(CReader_Toolbar* bar) override { (void)bar; }
    CReader_ToolbarHandler* GetToolBarHandler(const QByteArray& name, PDE_HWND frame) override;
    BOOL AreToolBarsHidden() override;
    void ToggleAllToolBars() override;
    CReader_Menu* GetMenuBar() override { return nullptr; }
    void ShowToolBar(CReader_Toolbar* bar, BOOL show) override;
    void ActivateToolBar(CReader_Toolbar* bar) override { (void)bar; }
    void SetButtonText(QByteArray buttonName, QString text) override;
    void SetButtonState(QByteArray buttonName, int state) override;

    // For the program's own code.
    IPDE_App* App() const { return m_app; }
    // The frames that carry bars; the main frame also receives the named commands.
    void SetMainFrame(IReader_BarFrame* frame) { m_mainFrame = frame; }
    void SetInPlaceFrame(IReader_BarFrame* frame) { m_inPlaceFrame = frame; }
    IReader_BarFrame* MainFrame() const { return m_mainFrame; }
    IReader_BarFrame* InPlaceFrame() const { return m_inPlaceFrame; }
    // True while the active document is served in place and the in-place frame exists.
    bool IsInPlaceActive() const;

    CPE_ToolsUIMgr* CreateToolBarSet(IReader_BarFrame* frame);
    void DestroyToolBarSet(CPE_ToolsUIMgr* set);
    CPE_ToolsUIMgr* GetToolBarSetOfFrame(PDE_HWND frame) const;
    const std::vector<CPE_ToolsUIMgr*>& ToolBarSets() const { return m_toolBarSets; }

    // Module menu items: the command-id pool and the item list.
    int AllocateMenuCommandId() { return m_commandIds.Allocate(); }
    void ReleaseMenuCommandId(int id) { m_commandIds.Release(id); }
    // False when the item needs an id and the pool is used up.
    BOOL RegisterMenuItem(CPE_MenuItemImpl* item);
    int FindMenuItemIndex(CPE_MenuItemImpl* item) const;
    void UnlistMenuItem(CPE_MenuItemImpl* item);
    const std::vector<CPE_MenuItemImpl*>& MenuItems() const { return m_menuItems; }
    // First visible listed item with that command id.
    CPE_MenuItemImpl* FindVisibleMenuItem(int commandId) const;

    void TrackMenuItemUpdate(CPE_MenuItemImpl* item, void* callback);
    void TrackToolBarButtonUpdate(CPE_ToolBarBtnImpl* button, void* callback);
    void ForgetMenuItemUpdates(CPE_MenuItemImpl* item);
    void ForgetToolBarButtonUpdates(CPE_ToolBarBtnImpl* button);
    const std::vector<CPE_MenuItemImpl*>& MenuItemsToUpdate() const { return m_menuItemsToUpdate; }
    const std::vector<CPE_ToolBarBtnImpl*>& ToolBarButtonsToUpdate() const { return m_buttonsToUpdate; }

    BOOL RegisterToolBarName(const QByteArray& name);
    void ClearToolBarNames() { m_toolBarNames.clear(); }
    const QList<QByteArray>& ToolBarNames() const { return m_toolBarNames; }

    CPE_ToolBarImpl* FindToolBarOfButton(QToolBar* bar, QAction* barButton) const;
    CPE_ToolBarBtnImpl* FindToolBarButtonOfBarButton(QAction* barButton, QToolBar* bar) const;

    // The main frame's routing of a module command (46000-49000, 60001-60002): the first visible
    // listed menu item with the id runs; else the main frame's toolbar button with the id runs and
    // then its toolbar handler's click. False when nothing took it.
    BOOL RunModuleCommand(int commandId);
    // Runs a named command of the main frame: 0 for an unknown name.
    BOOL ExecuteMenuCommandByName(const QByteArray& name);
    int CaptionBarsCreated() const { return m_captionBarsCreated; }

private:
    IPDE_App* m_app;
    IReader_BarFrame* m_mainFrame = nullptr;
    IReader_BarFrame* m_inPlaceFrame = nullptr;
    int m_contextMenuX = 0;
    int m_contextMenuY = 0;
    int m_contextMenuFlag = 0;
    std::vector<PDE_ToolPaneButtonInfo*> m_toolPaneButtons;
    std::vector<CPE_MenuItemImpl*> m_menuItems;
    std::vector<CPE_MenuItemImpl*> m_menuItemsToUpdate;
    QList<QByteArray> m_toolBarNames;
    std::vector<CPE_ToolBarBtnImpl*> m_buttonsToUpdate;
    std::vector<CPE_ToolsUIMgr*> m_toolBarSets;
    int m_taskPaneToolsReleased = 0;
    int m_captionBarsCreated = 0;
    CommandIdBitArray m_commandIds;
};
