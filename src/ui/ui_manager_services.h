// What the UI manager's panel, task-pane, recent-file and message-box slots use of the windows
// and lists that sit above it: the task pane of a frame, the document frames with their
// navigation panels, the application's recent-file list and a prompter that shows a check box.
// The program's frames and lists implement these; every operation has a default body.
#pragma once

#include "host/host_types.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QString>

class QIcon;
class QMainWindow;
class QWidget;

// A tool page of the task pane, implemented by a module.
class IReader_TaskPaneToolHandler {
public:
    virtual ~IReader_TaskPaneToolHandler() = default;
    // Told once at shutdown (CPE_UIMgrImpl::ReleaseTaskPaneTools); the module frees the handler.
    virtual void Release() {}
    virtual QByteArray GetName() = 0;
    virtual QString GetTitle() = 0;
    virtual QString GetMenuText() = 0;
    virtual QString GetMenuTooltip() = 0;
    virtual PDE_HWND CreatePage(PDE_HWND pane) = 0;
    virtual void DestroyPage(PDE_HWND pane) { (void)pane; }
    virtual int Reserved8() { return 0; }
    virtual int Reserved9() { return 0; }
    virtual BOOL IsListedInMenu() { return 1; }
    virtual void OnActivate(PDE_HWND pane) { (void)pane; }
    virtual void OnShow(PDE_HWND pane, BOOL show)
    {
        (void)pane;
        (void)show;
    }
    virtual void Reserved13() {}
};

// A module's handler of named commands and their update requests.
class IReader_CmdMsgEventHandler {
public:
    virtual ~IReader_CmdMsgEventHandler() = default;
    // code 0: the command runs; -1: its update pass (extra is the frame's command-state object).
    virtual BOOL OnCmdMsg(QByteArray commandName, int code, void* extra, void* handlerInfo) = 0;
};

// The task pane of a frame. The pane's window (a QWidget) implements this interface too.
class IReader_TaskPane {
public:
    virtual ~IReader_TaskPane() = default;
    virtual QWidget* GetPaneWindow() = 0;
    // The window inside the pane that parents the pages.
    virtual QWidget* GetPageParentWindow() { return GetPaneWindow(); }
    // Makes the named page the active one; false when no tool has that name.
    virtual BOOL ShowPage(const QByteArray& pageName)
    {
        (void)pageName;
        return 0;
    }
    virtual QByteArray GetActivePageName() { return {}; }
    // False for an unknown page.
    virtual BOOL RemovePage(const QByteArray& pageName)
    {
        (void)pageName;
        return 0;
    }
    virtual void ShowPane(BOOL show) { (void)show; }
};

// A document frame (child frame or in-place frame) with its navigation panels, view and splitter.
// The frame's window (a QWidget) implements this interface too.
class IReader_DocFrame {
public:
    virtual ~IReader_DocFrame() = default;
    // False when the frame has no navigation-panel manager.
    virtual BOOL HasNavPanelMgr() { return 0; }
    // The lock that keeps all panels hidden.
    virtual BOOL AreNavPanelsLocked() { return 0; }
    virtual void ShowNavPanel(const QByteArray& panelName, BOOL show)
    {
        (void)panelName;
        (void)show;
    }
    virtual BOOL IsNavPanelHidden(const QByteArray& panelName)
    {
        (void)panelName;
        return 1;
    }
    // Shows or hides the panel's tab in its tabbed container (switching away from it first when
    // it is the active tab) and keeps the manager's list of hidden panel names.
    virtual void SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible)
    {
        (void)panelName;
        (void)visible;
    }
    // Hides every panel with its container, then locks them.
    virtual void HideAndLockNavPanels() {}
    // Unlocks, then shows the remembered panels again.
    virtual void UnlockAndRestoreNavPanels() {}
    // Adds a window as a band of the frame's top bar (created on first use).
    virtual void AddReBarBand(QWidget* band, int style)
    {
        (void)band;
        (void)style;
    }
    // Shows or hides the scroll bars of the frame's views.
    virtual void ShowViewScrollBars(BOOL show) { (void)show; }
    // The window whose top edge carries the frame's caption bars.
    virtual QMainWindow* GetBarDockSite() { return nullptr; }
};

// The application's recent-file list as the UI manager forwards to it: named categories of
// entries that modules add, each chosen through its own callback (path, user data) -> result.
class IReader_RecentFileCategories {
public:
    virtual ~IReader_RecentFileCategories() = default;
    virtual BOOL AddCategory(const QByteArray& category, const QString& extension,
        const QIcon* icon, const QString& title, int maxCount) = 0;
    virtual BOOL AddFile(const QByteArray& category, const QString& path,
        int (*callback)(const QString&, void*), void* userData, const QString& label,
        const QString& subText) = 0;
    virtual BOOL RemoveFile(const QByteArray& category, const QString& path) = 0;
    // An empty category clears every category.
    virtual void Clear(const QByteArray& category) = 0;
    virtual BOOL SetCategoryTitle(const QByteArray& category, const QString& title) = 0;
    virtual BOOL SetCategoryIcon(const QByteArray& category, const QIcon* icon) = 0;
    virtual BOOL SetCategoryMaxCount(const QByteArray& category, int count) = 0;
    virtual BOOL SetCategoryExtension(const QByteArray& category, const QString& extension) = 0;
    virtual int CountFiles(const QByteArray& category) = 0;
    // text: a label and a tooltip separated by a line feed.
    virtual BOOL SetFileText(const QByteArray& category, int index, const QString& text) = 0;
    virtual BOOL SetFileSubText(const QByteArray& category, int index, const QString& text) = 0;
};

// The check-box record of IReader_UIMgr::MessageBox: `checked` is read as the initial state and
// receives the final state when the box closes.
struct PDE_MessageBoxCheckBox {
    int showCheckBox = 0;
    int checkBoxLabel = 0;  // string number of the label
    int checked = 0;
};

namespace qx::ui {

// The flag that reads the text right to left (the message box's own flags).
inline constexpr unsigned MB_RTLREADING = 0x100000;

}  // namespace qx::ui
