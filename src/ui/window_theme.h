// Window and dialog theming: chains of CFX_SubClassWnd objects that see a widget's events before
// the widget does, found through one process-wide map from widget to its chain; the window,
// dialog and tab-widget themes and the scroll bar of dialogs taller than the screen; and the two
// facades the UI manager hands to modules (IReader_Theme, IReader_DialogScrollBar).
#pragma once

#include "host/host_types.h"

#include <QHash>
#include <QPointer>

#include <cstdint>

class QEvent;
class QScrollBar;
class QWidget;

class CFX_SubClassWnd {
public:
    CFX_SubClassWnd() = default;
    // Unhooks a hooked object.
    virtual ~CFX_SubClassWnd();
    CFX_SubClassWnd(const CFX_SubClassWnd&) = delete;
    CFX_SubClassWnd& operator=(const CFX_SubClassWnd&) = delete;

    virtual BOOL SubclassWindow(QWidget* window) { return HookWindow(window); }
    // With a window: becomes the first of the window's chain. With null: leaves its chain.
    virtual BOOL HookWindow(QWidget* window);
    virtual BOOL IsHooked() const { return m_hwnd != nullptr; }
    // True: the event is taken and the widget's own handling does not run.
    virtual bool WindowProc(QEvent* event);
    // Passes the event being delivered on down the chain.
    bool Default();

    QWidget* Window() const { return m_hwnd; }
    CFX_SubClassWnd* Next() const { return m_next; }

protected:
    // To the next object of the chain, else to the widget (false).
    bool PassOn(QEvent* event);

private:
    friend class CFX_SubClassWndMap;
    QWidget* m_hwnd = nullptr;
    CFX_SubClassWnd* m_next = nullptr;
};

// Widget -> the most recently hooked object of its chain. The entry goes with the widget.
class CFX_SubClassWndMap {
public:
    static CFX_SubClassWndMap& Instance();
    CFX_SubClassWnd* Lookup(const QWidget* window) const { return m_map.value(window, nullptr); }
    int Count() const { return static_cast<int>(m_map.size()); }

private:
    friend class CFX_SubClassWnd;
    void Link(CFX_SubClassWnd* object, QWidget* window);
    void Unlink(CFX_SubClassWnd* object);
    // The widget went: every object of its chain is unhooked and deleted.
    void WindowDestroyed(QObject* window);
    QHash<const QWidget*, CFX_SubClassWnd*> m_map;
};

// Plain windows: the theme's window (or, with the dialog flag, dialog) background under the
// widget's own painting, and the theme's text colour for its labels and check boxes.
class CReader_WndTheme : public CFX_SubClassWnd {
public:
    explicit CReader_WndTheme(bool dialog)
        : m_dialog(dialog)
    {}
    bool WindowProc(QEvent* event) override;
    bool IsDialog() const { return m_dialog; }

private:
    bool m_dialog;
};

// Dialogs (and dialog pages): activation is kept from the dialog; the dialog paints its own
// background; the maximised state is tracked.
class CReader_DialogTheme : public CFX_SubClassWnd {
public:
    bool WindowProc(QEvent* event) override;
    bool IsMaximized() const { return m_maximized; }

private:
    bool m_maximized = false;
};

// Tab widgets inside a window: the theme paints the pane and the tabs (VIDI_ZovuDuzir::DrawTab).
class CReader_TabCtrlTheme : public CFX_SubClassWnd {
public:
    BOOL HookWindow(QWidget* window) override;
    bool WindowProc(QEvent* event) override;

private:
    int m_value1 = 0;
    int m_value2 = 0;
    QPointer<QObject> m_barPainter;
};

// A vertical scroll bar for a dialog taller than the screen's work area.
class CReader_SubDialogScrollBarEx : public CFX_SubClassWnd {
public:
    ~CReader_SubDialogScrollBarEx() override;
    // Sets the scroll range when the dialog is taller than the work area; else nothing.
    void Fit();
    bool HasScrollRange() const { return m_max > 0; }
    int Position() const { return m_pos; }
    int Page() const { return m_page; }
    int Limit() const { return m_max - m_page + 1 > 0 ? m_max - m_page + 1 : 0; }
    // A scroll request (SB_* code, thumb position for 4 and 5): the content moves with it.
    void Scroll(int code, int trackPos);
    bool WindowProc(QEvent* event) override;

    // The position a scroll request leads to from `pos`, clamped to 0..limit.
    static int NextPosition(int code, int pos, int page, int limit, int trackPos);

private:
    int m_max = 0;
    int m_page = 0;
    int m_pos = 0;
    QPointer<QScrollBar> m_bar;
};

// What modules and the program use to theme their windows.
class IReader_Theme {
public:
    virtual std::uint32_t GetWindowBackground(QWidget* window)
    {
        (void)window;
        return 0;
    }
    virtual int ApplyTheme(QWidget* window)
    {
        (void)window;
        return 0;
    }

protected:
    ~IReader_Theme() = default;
};

class IReader_DialogScrollBar {
public:
    virtual BOOL AttachToDialog(QWidget* window)
    {
        (void)window;
        return 0;
    }

protected:
    ~IReader_DialogScrollBar() = default;
};

class CPDE_SkinTemeImpl final : public IReader_Theme {
public:
    std::uint32_t GetWindowBackground(QWidget* window) override;
    // 1, 0 for null: hooks one new theme object chosen by the kind of window.
    int ApplyTheme(QWidget* window) override;
};

class CReader_DialogScrollBar final : public IReader_DialogScrollBar {
public:
    BOOL AttachToDialog(QWidget* window) override;
};

namespace qx::ui {
// SB_* request codes of a vertical scroll bar.
enum : int {
    kSbLineUp = 0,
    kSbLineDown = 1,
    kSbPageUp = 2,
    kSbPageDown = 3,
    kSbThumbPosition = 4,
    kSbThumbTrack = 5,
    kSbTop = 6,
    kSbBottom = 7,
    kSbEndScroll = 8,
};
}  // namespace qx::ui
