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
class IReader_RecentFileCategories;
class IReader_DocFrame;
class CPE_CaptionBarImpl;
class IReader_Theme;
class IReader_DialogScrollBar;
struct PDE_CommandState;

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

    CReader_MenuItem* CreateMenuItem(
        const PDE_MenuItemInfo& info, CReader_Menu* submenu, int attachFlag) override;
    void DestroyMenuItem(CReader_MenuItem* item) override;
    CReader_Menu* CreateMenu() override;
    void DestroyMenu(CReader_Menu* menu) override;
    void AddToolPaneButton(const PDE_ToolPaneButtonInfo& info) override;
    int CountToolPaneButtons() override { return static_cast<int>(m_toolPaneButtons.size()); }
    PDE_ToolPaneButtonInfo* FindToolPaneButton(const QByteArray& name) override;
    CReader_Toolbar* CreateToolBarWithHandler(const QByteArray& name, const QString& title,
        PDE_HWND frame, CReader_ToolbarHandler* handler, int owned) override;
    int CountToolBars() override;
    CReader_Toolbar* GetToolBar(int index, PDE_HWND frame) override;
    BOOL AreToolBarsLocked() override;
    void LockToolBars(BOOL lock, BOOL relayout) override;
    CReader_Toolbar* CreateToolBar(
        const QByteArray& name, const QString& title, PDE_HWND frame) override;
    CReader_Toolbar* FindToolBar(const QByteArray& name, PDE_HWND frame, BOOL create) override;
    void DockToolBar(CReader_Toolbar* bar) override { (void)bar; }
    CReader_ToolbarHandler* GetToolBarHandler(const QByteArray& name, PDE_HWND frame) override;
    BOOL AreToolBarsHidden() override;
    void ToggleAllToolBars() override;
    CReader_Menu* GetMenuBar() override { return nullptr; }
    PDE_HWND GetAdvWnd(BOOL create) override;
    void SetAdvWndFlag(int flag) override;
    BOOL ShowAdvWnd(int show) override;
    void ShowToolBar(CReader_Toolbar* bar, BOOL show) override;
    void ActivateToolBar(CReader_Toolbar* bar) override { (void)bar; }
    void SetButtonText(QByteArray buttonName, QString text) override;
    void SetButtonState(QByteArray buttonName, int state) override;

    // Caption bars, status-bar buttons and the theming objects (ui_manager_bars.cpp).
    CReader_CaptionBar* CreateCaptionBar(PDE_HWND parent, int iconKind, int height) override;
    void DestroyCaptionBar(CReader_CaptionBar* bar) override;
    void GetVisibleCaptionBars(std::vector<CReader_CaptionBar*>& out) override;
    CReader_StatusBarBtn* CreateStatusBarButton(
        PDE_HWND frame, const PDE_StatusBarBtnInfo& info) override;
    // The status-bar buttons' part of the main frame's update of a command (46000-49000,
    // 60001-60002): every button of the main frame's set with the id, in list order. False when
    // none has it.
    BOOL UpdateStatusBarCommand(int commandId, PDE_CommandState& state) const;
    // The update pass over the main frame's status-bar buttons: a button whose id a toolbar
    // button or module menu item claims is left to them.
    void UpdateStatusBarButtons();
    IReader_Theme* GetTheme() override;
    IReader_DialogScrollBar* GetDialogScrollBar() override;

    // Progress objects (progress.h).
    IReader_UIProgress* CreateProgress(PDE_HWND parent, int showCancel) override;
    void DestroyProgress(IReader_UIProgress* progress) override;

    // Task pane, panels, command messages, recent files and the message box (ui_manager_panels.cpp,
    // ui_manager_msgbox.cpp).
    int AddPreferencePage(PDE_HWND parent, QString title, QWidget* page) override;
    int RemovePreferencePage(QString title) override;
    BOOL RegisterTaskPaneTool(IReader_TaskPaneToolHandler* handler) override;
    BOOL ShowTaskPaneTool(const QByteArray& pageName, BOOL show) override;
    PDE_HWND GetTaskPaneWnd(IPDE_PEDocument* doc) override;
    PDE_HWND GetTaskPaneClientWnd(PDE_HWND taskPane) override;
    BOOL CloseTaskPaneTool(const QByteArray& pageName) override;
    BOOL AddTaskPanelButton(
        QByteArray pageName, QByteArray groupName, const PDE_ToolPaneButtonInfo& info) override;
    PDE_ToolPaneButtonInfo* FindTaskPanelButton(
        QByteArray pageName, QByteArray groupName, QByteArray buttonName) override;
    BOOL ShowSearchBusyMessage() override;
    BOOL AddContextMenuAddition(
        QByteArray context, PDE_ContextMenuAdditionProc callback, void* userData) override;
    BOOL RemoveContextMenuAddition(
        QByteArray context, PDE_ContextMenuAdditionProc callback) override;
    void FireContextMenuAdditions(QMenu* menu, QByteArray context) override;
    void UpdateDocumentTabs() override;
    BOOL GetContextMenuPoint(QPoint* out) override;
    void OpenDocumentExternally(QString path) override { (void)path; }
    void ShowNavPanel(const QByteArray& panelName, BOOL show) override;
    void SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible) override;
    // Document properties: pages of the dialog's tab sheet, and the page the next dialog opens on.
    BOOL AddDocPropertyPage(
        PDE_HWND sheet, const QString& title, QWidget* page, int order) override;
    int CountDocPropertyPages(PDE_HWND sheet) override;
    int ShowDocumentProperties(const QString& tabTitle) override;
    const QString& DocPropertiesTitle() const { return m_docPropertiesTitle; }

    int MessageBox(const QString& text, unsigned style, QString caption, void* checkBox, int value,
        PDE_HWND owner) override;
    PDE_HWND GetActiveFrameWnd() override;
    void AddFrameReBarBand(PDE_HWND childFrame, PDE_HWND band, int style) override;
    void SetNavPanelsHidden(BOOL hide, PDE_HWND frame) override;
    void ShowViewScrollBars(BOOL show, PDE_HWND childFrame) override;
    void SetActiveViewZoom(double zoom, int mode) override
    {
        (void)zoom;
        (void)mode;
    }
    std::uint32_t GetThemeTextColor() override;
    std::uint32_t GetThemeStateTextColor(BOOL a, BOOL b) override;
    BOOL AddRecentFileCategory(QByteArray category, QString extension, const QIcon* icon,
        QString title, int maxCount) override;
    BOOL RemoveRecentFile(QByteArray category, QString path) override;
    void ClearRecentFiles(QByteArray category) override;
    BOOL SetRecentFileCategoryTitle(QByteArray category, QString title) override;
    BOOL SetRecentFileCategoryIcon(QByteArray category, const QIcon* icon) override;
    BOOL SetRecentFileCategoryMaxCount(QByteArray category, int count) override;
    int CountRecentFiles(QByteArray category) override;
    BOOL SetRecentFileText(QByteArray category, int index, QString text) override;
    BOOL SetRecentFileSubText(QByteArray category, int index, QString text) override;
    BOOL RegisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler) override;
    BOOL UnregisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler) override;
    BOOL FireCmdMsgEvent(QByteArray commandName, int code, void* extra, void* handlerInfo) override;
    void ApplyLayoutDirection(QWidget* window, int nested) override;
    // Slots past the module interface.
    virtual BOOL IsNavPanelHidden(const QByteArray& panelName);
    virtual BOOL AreNavPanelsHidden(PDE_HWND frame);
    virtual BOOL AddRecentFile(const QByteArray& category, const QString& path,
        PDE_RecentFileProc callback, void* userData, const QString& label, const QString& subText);
    virtual BOOL SetRecentFileCategoryExtension(
        const QByteArray& category, const QString& extension);

    // The task-pane tools: the handler registered under a command id (45701 up), or null.
    IReader_TaskPaneToolHandler* FindToolPaneByCommand(int commandId) const;
    // Hands the buttons AddTaskPanelButton took for a page to `take` (group name, description),
    // once each; the taker then frees their user data.
    template <typename Take> void TakeTaskPanelButtons(const QByteArray& pageName, Take&& take)
    {
        for (TaskPanelPageGroupButtonInfo* record : m_taskPanelButtons)
            if (record->pageName == pageName && !record->keepUserData) {
                record->keepUserData = 1;
                take(record->groupName, record->button);
            }
    }
    // From the last tool to the first: tells the handler, frees the record; then marks the list
    // released. The host calls it at shutdown.
    void ReleaseTaskPaneTools();
    BOOL AreTaskPaneToolsReleased() const { return m_taskPaneToolsReleased; }
    int CountTaskPaneTools() const { return static_cast<int>(m_taskPaneTools.size()); }
    IReader_TaskPaneToolHandler* GetTaskPaneTool(int index) const;
    int TaskPaneToolCommandId(int index) const
    {
        return index >= 0 && index < CountTaskPaneTools()
            ? m_taskPaneTools[static_cast<std::size_t>(index)]->commandId
            : 0;
    }
    int CountCmdMsgEventHandlers() const { return static_cast<int>(m_cmdMsgHandlers.size()); }
    // The application's recent-file list (not owned; null until the program sets it).
    void SetRecentFileList(IReader_RecentFileCategories* list) { m_recentFiles = list; }

    // For the program's own code.
    IPDE_App* App() const { return m_app; }
    // The frames that carry bars; the main frame also receives the named commands.
    void SetMainFrame(IReader_BarFrame* frame) { m_mainFrame = frame; }
    void SetInPlaceFrame(IReader_BarFrame* frame) { m_inPlaceFrame = frame; }
    IReader_BarFrame* MainFrame() const { return m_mainFrame; }
    IReader_BarFrame* InPlaceFrame() const { return m_inPlaceFrame; }
    // True while the active document is served in place and the in-place frame exists.
    bool IsInPlaceActive() const;

    // The host's teardown: the context-menu additions, task-pane buttons and tool-pane buttons
    // of the modules go (their user data freed while the modules still exist).
    void Teardown();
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
    const std::vector<CPE_ToolBarBtnImpl*>& ToolBarButtonsToUpdate() const
    {
        return m_buttonsToUpdate;
    }

    BOOL RegisterToolBarName(const QByteArray& name);
    void ClearToolBarNames() { m_toolBarNames.clear(); }
    const QList<QByteArray>& ToolBarNames() const { return m_toolBarNames; }

    CPE_ToolBarImpl* FindToolBarOfButton(QToolBar* bar, QAction* barButton) const;
    CPE_ToolBarBtnImpl* FindToolBarButtonOfBarButton(QAction* barButton, QToolBar* bar) const;
    // The module button with that routed command id in the frames' toolbars; `notCarried` tells
    // whether the toolbar of that bar window does not carry it. Null when there is none.
    CPE_ToolBarBtnImpl* FindBarWindowButton(QToolBar* bar, int commandId, BOOL* notCarried) const;

    // The main frame's routing of a module command (46000-49000, 60001-60002): the first visible
    // listed menu item with the id runs; else the main frame's toolbar button with the id runs and
    // then its toolbar handler's click. False when nothing took it.
    BOOL RunModuleCommand(int commandId);
    // Set while a command chosen from a context menu at (x, y) runs (GetContextMenuPoint).
    void MarkContextMenuCommand(BOOL running, int x, int y)
    {
        m_contextMenuFlag = running;
        m_contextMenuX = running ? x : 0;
        m_contextMenuY = running ? y : 0;
    }
    // Runs a named command of the main frame: 0 for an unknown name.
    BOOL ExecuteMenuCommandByName(const QByteArray& name);
    // The caption-bar button counter (raised by every AddButton call).
    int CaptionBarsCreated() const { return m_captionBarsCreated; }
    void RaiseCaptionButtonCounter() { ++m_captionBarsCreated; }
    // The lowest id of 50001-50100 that no live caption-bar button holds; 0 when all are held.
    int TakeCaptionButtonId();
    void ReleaseCaptionButtonId(int id);
    const std::vector<CPE_CaptionBarImpl*>& CaptionBars() const { return m_captionBars; }
    // The frames' routing of 50001-50100: the bars in list order until one takes the command.
    BOOL RouteCaptionButtonCommand(int commandId);
    // Whether the bar is one of the listed caption bars.
    bool IsCaptionBar(const CReader_CaptionBar* bar) const;

private:
    IPDE_App* m_app;
    IReader_BarFrame* m_mainFrame = nullptr;
    QString m_docPropertiesTitle;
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
    struct TaskPanelPageGroupButtonInfo {
        QByteArray pageName;
        QByteArray groupName;
        PDE_ToolPaneButtonInfo button;
        int keepUserData = 0;
    };
    struct ContextMenuAddition {
        QByteArray contextName;
        PDE_ContextMenuAdditionProc callback = nullptr;
        void* userData = nullptr;
    };
    struct TaskPaneToolInfo {
        IReader_TaskPaneToolHandler* handler = nullptr;
        int commandId = 0;
    };
    IReader_DocFrame* DocFrameOf(PDE_HWND frame) const;
    IReader_DocFrame* ActiveViewFrame() const;
    void ClearContextMenuAdditions();
    void ClearTaskPanelButtons();

    std::vector<TaskPanelPageGroupButtonInfo*> m_taskPanelButtons;
    std::vector<ContextMenuAddition*> m_contextMenuAdditions;
    std::vector<TaskPaneToolInfo*> m_taskPaneTools;
    std::vector<IReader_CmdMsgEventHandler*> m_cmdMsgHandlers;
    IReader_RecentFileCategories* m_recentFiles = nullptr;
    int m_taskPaneToolsReleased = 0;
    int m_captionBarsCreated = 0;
    std::vector<CPE_CaptionBarImpl*> m_captionBars;
    std::vector<bool> m_captionIdsHeld = std::vector<bool>(100, false);
    IReader_Theme* m_theme = nullptr;
    IReader_DialogScrollBar* m_dialogScrollBar = nullptr;
    void DestroyBarObjects();
    void DestroyThemeObjects();
    CommandIdBitArray m_commandIds;
};
