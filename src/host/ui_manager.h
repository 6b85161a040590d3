// IReader_UIMgr: the one object through which modules put their user interface on screen:
// toolbars, toolbar buttons, menus, menu items, caption bars, status-bar buttons, progress
// indicators and the theming objects. Every operation has a default body.
//
// Frames are passed as windows (null: the frame of the active document). Texts are wide strings
// (QString), names byte strings (QByteArray).
#pragma once

#include "host/ui_types.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

// Only pointers to these types appear in this header, so declarations are enough; code that calls
// into one or deletes it needs the full definition.
class QMenu;
class QWidget;
class IPDE_PEDocument;
class CReader_CaptionBar;
class CReader_Menu;
class CReader_MenuItem;
class CReader_Toolbar;
class CReader_ToolbarHandler;
class IReader_UIProgress;
class IReader_Theme;
class IReader_DialogScrollBar;
class IReader_TaskPaneToolHandler;
class IReader_CmdMsgEventHandler;
class QIcon;

// The tab sheet of the document properties dialog, to which modules add their pages.
class IReader_DocPropertySheet {
public:
    virtual ~IReader_DocPropertySheet() = default;
    // False when the sheet is full.
    virtual BOOL AddPage(const QString& title, QWidget* page, int order) = 0;
    // Pure like AddPage, so a sheet has to implement both, unlike the classes below, whose methods
    // have default bodies.
    virtual int CountPages() const = 0;
};

// Callbacks of the context-menu additions and recent-file entries.
using PDE_ContextMenuAdditionProc = void (*)(
    void* userData, QMenu* menu, const QByteArray& context);
using PDE_RecentFileProc = int (*)(const QString& path, void* userData);

// A status-bar button of a frame (owned by the frame's toolbar set).
class CReader_StatusBarBtn {
public:
    virtual ~CReader_StatusBarBtn() = default;
    virtual void* GetUserData() { return nullptr; }
    // The base body keeps neither argument and does not call release, so data handed to a button
    // without an override stays the caller's to free, and GetUserData still answers null.
    virtual void SetUserData(void* userData, PDE_FreeUserDataProc release)
    {
        (void)userData;
        (void)release;
    }
    virtual QString GetTooltip() { return {}; }
    virtual void SetTooltip(QString text) { (void)text; }
    virtual void SetName(QByteArray name) { (void)name; }
    virtual QByteArray GetName() { return {}; }
    virtual void SetExecuteCallback(PDE_ExecuteProc callback) { (void)callback; }
    // Enabled and checked state share one callback type, so a callback is told only its user data,
    // not which of the two states is being asked for.
    virtual void SetEnabledCallback(PDE_StateProc callback) { (void)callback; }
    virtual void SetCheckedCallback(PDE_StateProc callback) { (void)callback; }
};

// Description of a status-bar button (IReader_UIMgr::CreateStatusBarButton); all five are copied.
struct PDE_StatusBarBtnInfo {
    QByteArray name;
    QString tooltip;
    // Starts at -1, not 0: commandIdOf in ui_types.h answers 0 for an action without a numeric id,
    // so the two values are not interchangeable.
    int commandId = -1;
    int value1 = 0;
    // Copying the struct copies just this address; whatever it points to has to outlive its use.
    void* value2 = nullptr;
};

// No method is pure, so an implementation overrides what it supports and the rest stays inert.
// Most defaults are null, 0 or empty, but a few differ: RemovePreferencePage answers 2,
// RemoveRecentFile and Reserved73 answer 1, and the two theme text colours have all bits set.
// Callers must therefore test the pointers they get back. Adding, removing or reordering virtual
// methods changes the class's binary layout, so everything built against this header has to be
// rebuilt together.
class IReader_UIMgr {
public:
    virtual ~IReader_UIMgr() = default;

    virtual QByteArray Reserved1() { return {}; }
    virtual void* GetRibbonBar() { return nullptr; }
    virtual int Reserved3() { return 0; }
    // Null means that no bar was made; a bar that is returned goes back through DestroyCaptionBar.
    virtual CReader_CaptionBar* CreateCaptionBar(PDE_HWND parent, int iconKind, int height)
    {
        (void)parent;
        (void)iconKind;
        (void)height;
        return nullptr;
    }
    virtual void DestroyCaptionBar(CReader_CaptionBar* bar) { (void)bar; }
    // The base body leaves the vector as it was, so entries already in it remain; pass an empty
    // one to be able to read the result as the full list.
    virtual void GetVisibleCaptionBars(std::vector<CReader_CaptionBar*>& out) { (void)out; }
    // The info holds its bitmap by address, so the image must stay alive at least until the call
    // returns.
    virtual CReader_MenuItem* CreateMenuItem(
        const PDE_MenuItemInfo& info, CReader_Menu* submenu, int attachFlag)
    {
        (void)info;
        (void)submenu;
        (void)attachFlag;
        return nullptr;
    }
    virtual void DestroyMenuItem(CReader_MenuItem* item) { (void)item; }
    virtual CReader_Menu* CreateMenu() { return nullptr; }
    // Reports no result; FindToolPaneButton with the same name is the way to learn whether the
    // entry exists.
    virtual void AddToolPaneButton(const PDE_ToolPaneButtonInfo& info) { (void)info; }
    virtual int CountToolPaneButtons() { return 0; }
    // The record returned is not const, so writing through the pointer changes the record itself
    // and not a private copy.
    virtual PDE_ToolPaneButtonInfo* FindToolPaneButton(const QByteArray& name)
    {
        (void)name;
        return nullptr;
    }
    virtual void DestroyMenu(CReader_Menu* menu) { (void)menu; }
    virtual IReader_UIProgress* CreateProgress(PDE_HWND parent, int kind)
    {
        (void)parent;
        (void)kind;
        return nullptr;
    }
    virtual void DestroyProgress(IReader_UIProgress* progress) { (void)progress; }
    virtual IReader_Theme* GetTheme() { return nullptr; }
    virtual IReader_DialogScrollBar* GetDialogScrollBar() { return nullptr; }
    // Differs from CreateToolBar in bringing a handler along. When the base body answers null it
    // has neither kept nor deleted the handler, whatever owned says, so the caller still has to
    // deal with it.
    virtual CReader_Toolbar* CreateToolBarWithHandler(const QByteArray& name, const QString& title,
        PDE_HWND frame, CReader_ToolbarHandler* handler, int owned)
    {
        (void)name;
        (void)title;
        (void)frame;
        (void)handler;
        (void)owned;
        return nullptr;
    }
    virtual int CountToolBars() { return 0; }
    // The index is paired with CountToolBars, which takes no frame. With the defaults a loop from
    // 0 to the count makes no call at all.
    virtual CReader_Toolbar* GetToolBar(int index, PDE_HWND frame)
    {
        (void)index;
        (void)frame;
        return nullptr;
    }
    virtual BOOL AreToolBarsLocked() { return 0; }
    // The base body remembers nothing: after LockToolBars(1, 1), AreToolBarsLocked still answers
    // 0.
    virtual void LockToolBars(BOOL lock, BOOL relayout)
    {
        (void)lock;
        (void)relayout;
    }
    virtual CReader_Toolbar* CreateToolBar(
        const QByteArray& name, const QString& title, PDE_HWND frame)
    {
        (void)name;
        (void)title;
        (void)frame;
        return nullptr;
    }
    // A non-zero create does not guarantee a bar, as the base body answers null either way; check
    // the result in both cases.
    virtual CReader_Toolbar* FindToolBar(const QByteArray& name, PDE_HWND frame, BOOL create)
    {
        (void)name;
        (void)frame;
        (void)create;
        return nullptr;
    }
    virtual void DockToolBar(CReader_Toolbar* bar) { (void)bar; }
    virtual CReader_ToolbarHandler* GetToolBarHandler(const QByteArray& name, PDE_HWND frame)
    {
        (void)name;
        (void)frame;
        return nullptr;
    }
    virtual BOOL AreToolBarsHidden() { return 0; }
    // Takes no target state, so code that wants the bars hidden or shown has to ask
    // AreToolBarsHidden first and toggle only if the answer differs.
    virtual void ToggleAllToolBars() {}
    // On 0 the page was not added, and the base body has not deleted it either.
    virtual BOOL AddDocPropertyPage(PDE_HWND sheet, const QString& title, QWidget* page, int order)
    {
        (void)sheet;
        (void)title;
        (void)page;
        (void)order;
        return 0;
    }
    virtual int ShowDocumentProperties(const QString& tabTitle)
    {
        (void)tabTitle;
        return 0;
    }
    virtual int CountDocPropertyPages(PDE_HWND sheet)
    {
        (void)sheet;
        return 0;
    }
    virtual int AddPreferencePage(PDE_HWND parent, QString title, QWidget* page)
    {
        (void)parent;
        (void)title;
        (void)page;
        return 0;
    }
    // The default is 2, not 0, so a plain truth test would read it as true although the base body
    // removed nothing; compare the value instead.
    virtual int RemovePreferencePage(QString title)
    {
        (void)title;
        return 2;
    }
    virtual BOOL RegisterTaskPaneTool(IReader_TaskPaneToolHandler* handler)
    {
        (void)handler;
        return 0;
    }
    virtual BOOL ShowTaskPaneTool(const QByteArray& pageName, BOOL show)
    {
        (void)pageName;
        (void)show;
        return 0;
    }
    virtual PDE_HWND GetTaskPaneWnd(IPDE_PEDocument* doc)
    {
        (void)doc;
        return nullptr;
    }
    virtual PDE_HWND GetTaskPaneClientWnd(PDE_HWND taskPane)
    {
        (void)taskPane;
        return nullptr;
    }
    virtual BOOL CloseTaskPaneTool(const QByteArray& pageName)
    {
        (void)pageName;
        return 0;
    }
    virtual BOOL AddTaskPanelButton(
        QByteArray pageName, QByteArray groupName, const PDE_ToolPaneButtonInfo& info)
    {
        (void)pageName;
        (void)groupName;
        (void)info;
        return 0;
    }
    // Needs the same page and group names that AddTaskPanelButton was given, since a button is
    // looked up by all three names and not by its own alone.
    virtual PDE_ToolPaneButtonInfo* FindTaskPanelButton(
        QByteArray pageName, QByteArray groupName, QByteArray buttonName)
    {
        (void)pageName;
        (void)groupName;
        (void)buttonName;
        return nullptr;
    }
    virtual BOOL ShowSearchBusyMessage() { return 0; }
    virtual CReader_Menu* GetMenuBar() { return nullptr; }
    virtual int Reserved43() { return 0; }
    virtual BOOL AddContextMenuAddition(
        QByteArray context, PDE_ContextMenuAdditionProc callback, void* userData)
    {
        (void)context;
        (void)callback;
        (void)userData;
        return 0;
    }
    // Takes the context and the callback but not the user data, so two additions of one function
    // to one context that differ only in user data cannot be told apart here.
    virtual BOOL RemoveContextMenuAddition(QByteArray context, PDE_ContextMenuAdditionProc callback)
    {
        (void)context;
        (void)callback;
        return 0;
    }
    // The counterpart of AddContextMenuAddition: menu and context are the arguments a
    // PDE_ContextMenuAdditionProc receives along with its own user data. The base body has stored
    // no callbacks and calls none.
    virtual void FireContextMenuAdditions(QMenu* menu, QByteArray context)
    {
        (void)menu;
        (void)context;
    }
    virtual void UpdateDocumentTabs() {}
    virtual PDE_HWND GetAdvWnd(BOOL create)
    {
        (void)create;
        return nullptr;
    }
    virtual void SetAdvWndFlag(int flag) { (void)flag; }
    // On 0 the base body has not written to out, so test the result before reading the point.
    virtual BOOL GetContextMenuPoint(QPoint* out)
    {
        (void)out;
        return 0;
    }
    virtual BOOL ShowAdvWnd(int show)
    {
        (void)show;
        return 0;
    }
    virtual void OpenDocumentExternally(QString path) { (void)path; }
    virtual void ShowNavPanel(const QByteArray& panelName, BOOL show)
    {
        (void)panelName;
        (void)show;
    }
    virtual void SetNavPanelTabVisible(const QByteArray& panelName, BOOL visible)
    {
        (void)panelName;
        (void)visible;
    }
    // The base body shows nothing and answers 0, so a caller waiting for a particular button must
    // handle 0 as no answer.
    virtual int MessageBox(const QString& text, unsigned style, QString caption, void* checkBox,
        int value, PDE_HWND owner)
    {
        (void)text;
        (void)style;
        (void)caption;
        (void)checkBox;
        (void)value;
        (void)owner;
        return 0;
    }
    virtual void ShowToolBar(CReader_Toolbar* bar, BOOL show)
    {
        (void)bar;
        (void)show;
    }
    virtual void ActivateToolBar(CReader_Toolbar* bar) { (void)bar; }
    virtual PDE_HWND GetActiveFrameWnd() { return nullptr; }
    virtual void AddFrameReBarBand(PDE_HWND childFrame, PDE_HWND band, int style)
    {
        (void)childFrame;
        (void)band;
        (void)style;
    }
    // The flag has the opposite sense to ShowNavPanel and ShowViewScrollBars: non-zero hides here
    // and shows there.
    virtual void SetNavPanelsHidden(BOOL hide, PDE_HWND frame)
    {
        (void)hide;
        (void)frame;
    }
    virtual void ShowViewScrollBars(BOOL show, PDE_HWND childFrame)
    {
        (void)show;
        (void)childFrame;
    }
    // The info carries no callbacks; they are attached afterwards through the setters of the
    // returned button, which must first be tested for null.
    virtual CReader_StatusBarBtn* CreateStatusBarButton(
        PDE_HWND frame, const PDE_StatusBarBtnInfo& info)
    {
        (void)frame;
        (void)info;
        return nullptr;
    }
    virtual void Reserved63(int a, int b)
    {
        (void)a;
        (void)b;
    }
    // Addresses the button by name, as SetButtonState does, so the caller needs no button pointer,
    // but it also gets no sign of an unknown name.
    virtual void SetButtonText(QByteArray buttonName, QString text)
    {
        (void)buttonName;
        (void)text;
    }
    virtual void SetButtonState(QByteArray buttonName, int state)
    {
        (void)buttonName;
        (void)state;
    }
    virtual void SetActiveViewZoom(double zoom, int mode)
    {
        (void)zoom;
        (void)mode;
    }
    // All 32 bits are set, the same default GetThemeStateTextColor gives for any arguments. Keep
    // the result unsigned when comparing: as a signed 32-bit number it would be -1.
    virtual std::uint32_t GetThemeTextColor() { return 0xFFFFFFFFu; }
    virtual std::uint32_t GetThemeStateTextColor(BOOL a, BOOL b)
    {
        (void)a;
        (void)b;
        return 0xFFFFFFFFu;
    }
    virtual QString Reserved69() { return {}; }
    virtual void Reserved70(int a, int b)
    {
        (void)a;
        (void)b;
    }
    // Title, icon and maximum count can be changed later through the three SetRecentFileCategory
    // methods; the extension has no setter of its own.
    virtual BOOL AddRecentFileCategory(
        QByteArray category, QString extension, const QIcon* icon, QString title, int maxCount)
    {
        (void)category;
        (void)extension;
        (void)icon;
        (void)title;
        (void)maxCount;
        return 0;
    }
    virtual BOOL RemoveRecentFile(QByteArray category, QString path)
    {
        (void)category;
        (void)path;
        // Answers 1 although nothing was removed, so success here does not prove that the path was
        // ever in the list.
        return 1;
    }
    virtual BOOL Reserved73(QByteArray a, QString b, QString c, QString d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        return 1;
    }
    virtual void ClearRecentFiles(QByteArray category) { (void)category; }
    virtual BOOL SetRecentFileCategoryTitle(QByteArray category, QString title)
    {
        (void)category;
        (void)title;
        return 0;
    }
    virtual BOOL SetRecentFileCategoryIcon(QByteArray category, const QIcon* icon)
    {
        (void)category;
        (void)icon;
        return 0;
    }
    virtual BOOL SetRecentFileCategoryMaxCount(QByteArray category, int count)
    {
        (void)category;
        (void)count;
        return 0;
    }
    virtual int CountRecentFiles(QByteArray category)
    {
        (void)category;
        return 0;
    }
    // The index belongs to one category, and CountRecentFiles for that category gives the bound.
    // With the default count of 0 no index is valid.
    virtual BOOL SetRecentFileText(QByteArray category, int index, QString text)
    {
        (void)category;
        (void)index;
        (void)text;
        return 0;
    }
    virtual BOOL SetRecentFileSubText(QByteArray category, int index, QString text)
    {
        (void)category;
        (void)index;
        (void)text;
        return 0;
    }
    virtual int Reserved81() { return 0; }
    virtual BOOL RegisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler)
    {
        (void)handler;
        return 0;
    }
    virtual BOOL UnregisterCmdMsgEventHandler(IReader_CmdMsgEventHandler* handler)
    {
        (void)handler;
        return 0;
    }
    // The base body reaches no handler and answers 0, in line with RegisterCmdMsgEventHandler,
    // which refuses each handler with 0.
    virtual BOOL FireCmdMsgEvent(QByteArray commandName, int code, void* extra, void* handlerInfo)
    {
        (void)commandName;
        (void)code;
        (void)extra;
        (void)handlerInfo;
        return 0;
    }
    virtual void ApplyLayoutDirection(QWidget* window, int nested)
    {
        (void)window;
        (void)nested;
    }
};
