// A frame that carries module bars: the main frame, or the in-place frame of an embedded document.
// The UI manager reaches the frame's window, command target, toolbar set and accelerator manager
// through this interface; the frames implement it.
#pragma once

#include "host/host_types.h"

#include <QPoint>
#include <QString>

class QMainWindow;
class QObject;
class QToolBar;
class CPE_ToolsUIMgr;
class CPE_AccelMgr;
class CPE_CommandNameTable;
class IReader_TaskPane;
class IReader_DocFrame;
class QWidget;
class CAdvWnd;
class CPE_MenuBar;

namespace qx::platform {
class MessageTarget;
}

class IReader_BarFrame {
public:
    virtual ~IReader_BarFrame() = default;

    virtual QMainWindow* GetFrameWindow() = 0;
    // Receives WM_COMMAND from buttons, named commands and shortcuts.
    virtual qx::platform::MessageTarget* GetCommandTarget() = 0;
    virtual CPE_ToolsUIMgr* GetToolBarSet() = 0;
    virtual CPE_AccelMgr* GetAccelMgr() = 0;
    // Names of the frame's commands (customised shortcuts are stored under them).
    virtual CPE_CommandNameTable* GetCommandNameTable() { return nullptr; }

    virtual BOOL IsInPlaceFrame() { return 0; }
    virtual BOOL AreAllToolBarsHidden() { return 0; }
    // Command 3204 "Show or hide all toolbars".
    virtual void ToggleAllToolBars() {}
    virtual BOOL IsFirstShow() { return 0; }
    virtual BOOL IsReadMode() { return 0; }
    // Places a bar marked for placement near the view area.
    virtual void FloatBarNearView(QToolBar* bar) { (void)bar; }
    // Floats a bar with its current size at a point of the screen.
    virtual void FloatBarAt(QToolBar* bar, const QPoint& topLeft)
    {
        (void)bar;
        (void)topLeft;
    }
    // Whether Copy, Cut, Paste or Select All may be taken by the shortcut for a key aimed at target.
    virtual BOOL AllowClipboardShortcut(int command, QObject* target)
    {
        (void)command;
        (void)target;
        return 0;
    }

    // The frame's task pane; with create, made and docked on the right when it does not exist.
    virtual IReader_TaskPane* GetTaskPane(BOOL create)
    {
        (void)create;
        return nullptr;
    }
    // The frame of the active view (null without one).
    virtual IReader_DocFrame* GetActiveViewFrame() { return nullptr; }
    // The active child frame's window (null without one).
    virtual QWidget* GetActiveChildFrameWindow() { return nullptr; }
    // Refreshes the document tabs of the tabbed client area.
    virtual void UpdateDocumentTabs() {}
    // The frame's menu bar and the window at its right end (null when the frame has none).
    virtual CPE_MenuBar* GetMenuBarWnd() { return nullptr; }
    virtual CAdvWnd* GetAdvWnd() { return nullptr; }
    // A file dropped on one of the frame's panels: a shortcut stands for its target, the
    // application's event handlers may take it, else the frame opens it. Frames that open no
    // files ignore it.
    virtual void OpenDroppedFile(const QString& path) { (void)path; }
};
