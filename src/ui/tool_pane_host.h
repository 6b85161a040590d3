// What the main tool pane needs of the main frame and of the active document view. The main
// frame implements IPE_ToolPaneHost; the active view is handed out as IPE_ToolPaneView.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qx::platform {
class MessageTarget;
}

// The active document view.
class IPE_ToolPaneView {
public:
    virtual ~IPE_ToolPaneView() = default;
    // WM_COMMAND (wParam the id, lParam 0) to the view.
    virtual void SendCommand(int commandId) = 0;
    // Previous Page (3253) and Next Page (3254) availability.
    virtual BOOL QueryPageNavigation(int commandId) = 0;
    // Whether the view has its page window.
    virtual BOOL HasPageWindow() = 0;
    // The page viewer's zoom mode.
    virtual int GetZoomMode() = 0;
    // Shows the page of that 0-based index (an index beyond the last page is ignored).
    virtual void GoToPage(int pageIndex) = 0;
    // The 0-based index of the first page labelled `label`; -1 when none is (or the labels are
    // the page numbers).
    virtual int PageOfLabel(const QString& label)
    {
        (void)label;
        return -1;
    }
};

class IPE_ToolPaneHost {
public:
    virtual ~IPE_ToolPaneHost() = default;
    // The view of the active child frame (or of the in-place frame), null when none.
    virtual IPE_ToolPaneView* GetActiveView() = 0;
    // The main window: receives the file commands and the main menu's command.
    virtual qx::platform::MessageTarget* GetMainWindow() = 0;
    virtual PDE_HWND GetMainWindowHandle() { return nullptr; }
    // An image of the frame's image list (the editing head buttons).
    virtual QImage LoadFrameImage(int id)
    {
        (void)id;
        return {};
    }
    // The Create and Convert menus, hung under the button's screen rectangle.
    virtual void ShowCreatePdfMenu(int left, int top, int right, int bottom)
    {
        (void)left;
        (void)top;
        (void)right;
        (void)bottom;
    }
    virtual void ShowConvertDropDown(int left, int top, int right, int bottom)
    {
        (void)left;
        (void)top;
        (void)right;
        (void)bottom;
    }
    // The task pane: open on a page, or hide it and focus the frame.
    virtual BOOL OpenTaskPanePage(const QByteArray& pageName)
    {
        (void)pageName;
        return 0;
    }
    virtual BOOL ShowTaskPane(BOOL show)
    {
        (void)show;
        return 0;
    }
    // The recent-file list: capacity, the path of a category entry by command, and the i-th
    // ordinary entry (empty when there is none).
    virtual int RecentFileCapacity() { return 0; }
    virtual QString RecentFilePathByCommand(int commandId)
    {
        (void)commandId;
        return {};
    }
    virtual QString RecentFileEntry(int index)
    {
        (void)index;
        return {};
    }
    // Whether the frame enables a command of its own (its menu's answer): 1 or 0; -1 when the
    // host does not say.
    virtual int QueryCommandEnabled(int commandId)
    {
        (void)commandId;
        return -1;
    }
};
