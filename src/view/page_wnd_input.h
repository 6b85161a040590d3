// The input chain of the page display window. Every mouse, wheel and key message goes, in this
// order, to the document-view event handlers, the document's capture or selection handler, the
// current tool's pointer handler with the object under the pointer, and the current tool; the
// first that answers TRUE ends the chain. What nobody takes falls to the window's own handling.
//
// The window owns one CPE_PageWndInput, implements IPE_PageWndInputHost and hands its messages
// to the On* entry points (or its Qt events to HandleEvent). Points are client pixels; keys are
// Qt::Key values; flags are the MK_* bits below.
#pragma once

#include "host/host_types.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class IPDE_App;
class IPDE_DocView;
class IPDE_PageView;
class IPDE_PEDocument;
class IPDE_Tool;
class IReader_MousePtHandler;
class QEvent;

namespace qx::view {

inline constexpr unsigned MK_LBUTTON = 0x1;
inline constexpr unsigned MK_RBUTTON = 0x2;
inline constexpr unsigned MK_SHIFT = 0x4;
inline constexpr unsigned MK_CONTROL = 0x8;

// Flags of a simulated page key (scan codes of Page Down and Page Up).
inline constexpr unsigned kScanPageDown = 0x151;
inline constexpr unsigned kScanPageUp = 0x149;

// A space-bar release this soon after the press pages down instead of keeping the hand tool.
inline constexpr std::int64_t kSpaceTapMs = 600;

enum class MouseMsg {
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    MouseMove,
    RButtonDown,
    RButtonUp,
    RButtonDblClk,
    Wheel
};
enum class KeyMsg { KeyDown, KeyUp, Char };

}  // namespace qx::view

// What the input chain needs of its window.
class IPE_PageWndInputHost {
public:
    virtual ~IPE_PageWndInputHost() = default;
    virtual IPDE_App* GetApp() = 0;
    virtual IPDE_PEDocument* GetDocument() = 0;
    virtual IPDE_DocView* GetDocView() = 0;
    // The page view of the page record under the client point, null outside pages.
    virtual IPDE_PageView* PageViewAtPoint(const QPoint& pt) = 0;
    virtual QRect ClientRect() = 0;

    // Window state and services.
    virtual void SetMouseCapture(bool capture) = 0;
    virtual void TakeFocus() {}
    virtual void UpdateMainFrame() {}
    // The logical button is down now (Qt already reports logical buttons).
    virtual bool IsButtonDown(unsigned mkButton) = 0;
    virtual bool IsKeyDown(int qtKey)
    {
        (void)qtKey;
        return false;
    }
    virtual bool IsChildFocusedAt(const QPoint& screenPt)
    {
        (void)screenPt;
        return false;
    }
    virtual bool IsGuideDragging() { return false; }
    virtual QPoint MapFromScreen(const QPoint& screenPt) { return screenPt; }
    // Makes this window's view the document's active view.
    virtual void SetActiveDocView() {}
    virtual void OnPointerPosition(const QPoint& pt) { (void)pt; }

    // Automatic scrolling.
    virtual bool IsAutoScrollIndicatorShown() { return false; }
    // Hides the indicator and stops automatic scrolling.
    virtual void DismissAutoScroll() {}
    virtual bool IsAutoScrollRunning() { return false; }
    virtual bool IsAutoScrollPaused() { return false; }
    // 1 when it paused or resumed.
    virtual BOOL PauseAutoScroll() { return 0; }
    virtual BOOL ResumeAutoScroll() { return 0; }
    // Esc, Up and Down while automatic scrolling runs; true when taken.
    virtual bool HandleAutoScrollKey(int key)
    {
        (void)key;
        return false;
    }

    // Receiver 2 of the chain: the document's capture handler (mouse) or selection handler
    // (keys); true when it took the message.
    virtual bool OfferToCaptureHandler(qx::view::MouseMsg msg, IPDE_PageView* pv, void* captured,
        unsigned flags, short delta, const QPoint& pt)
    {
        (void)msg;
        (void)pv;
        (void)captured;
        (void)flags;
        (void)delta;
        (void)pt;
        return false;
    }
    virtual bool OfferToSelectionHandler(
        qx::view::KeyMsg msg, void* focused, unsigned key, unsigned flags)
    {
        (void)msg;
        (void)focused;
        (void)key;
        (void)flags;
        return false;
    }
    // The object under the point as the current tool's pointer handler reports it.
    virtual void* HitTestPointer(IPDE_PageView* pv, const QPoint& pt);

    // The window's own handling.
    virtual void ShowPageContextMenu(const QPoint& pt) { (void)pt; }
    virtual void ZoomAtPoint(bool zoomIn, const QPoint& pt)
    {
        (void)zoomIn;
        (void)pt;
    }
    // Scrolls the view by (0, -amount) and updates the vertical scroll bar quietly.
    virtual void WheelScroll(int amount) { (void)amount; }
    virtual void PageUp() {}
    virtual void PageDown() {}
    virtual void ScrollBy(int dx, int dy)
    {
        (void)dx;
        (void)dy;
    }
    virtual void UpdateScrollBars() {}
    virtual int HorizontalStep() { return 20; }
    virtual int VerticalStep() { return 20; }
    // Posts a command to the view (WM_COMMAND).
    virtual void PostViewCommand(int id) { (void)id; }
    virtual bool HandleAccelerator(int key, unsigned flags)
    {
        (void)key;
        (void)flags;
        return false;
    }
    virtual bool DeleteSelectedGuide() { return false; }

    // What the hand tool and the pointer handlers use of the window.
    virtual void StartWindowTimer(int id, int ms)
    {
        (void)id;
        (void)ms;
    }
    virtual void StopWindowTimer(int id) { (void)id; }
    // A cursor resource of the view tools (6658 closed hand, 6659 guide, 6660 open hand, ...).
    virtual void SetWindowCursor(int resourceId) { (void)resourceId; }
    // Guide lines: starts dragging a guide near the point (true when one was near), whether one
    // is near, moves the dragged guide, drops it and ends the drag.
    virtual bool BeginGuideDrag(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
        return false;
    }
    virtual bool IsGuideNear(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
        return false;
    }
    virtual void MoveGuideTo(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
    }
    virtual void DropGuide(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
    }
    // Text links recognised in the page text: the link under the point (null when none) and
    // opening it.
    virtual void* TextLinkAt(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
        return nullptr;
    }
    virtual BOOL RunTextLink(IPDE_PageView* pv, void* link, const QPoint& pt)
    {
        (void)pv;
        (void)link;
        (void)pt;
        return 0;
    }

    // The page-size tip.
    virtual bool IsPageSizeTipSuppressed() { return false; }
    // Width and height of the current page in points; false without one.
    virtual bool CurrentPageSize(float* width, float* height)
    {
        (void)width;
        (void)height;
        return false;
    }
    virtual void ShowPageSizeTip(const QString& text, const QRect& rect)
    {
        (void)text;
        (void)rect;
    }
    virtual void HidePageSizeTip() {}
    virtual bool IsPageSizeTipShown() { return false; }
};

class CPE_PageWndInput {
public:
    explicit CPE_PageWndInput(IPE_PageWndInputHost* host)
        : m_host(host)
    {}
    CPE_PageWndInput(const CPE_PageWndInput&) = delete;
    CPE_PageWndInput& operator=(const CPE_PageWndInput&) = delete;

    void OnLButtonDown(unsigned flags, const QPoint& pt);
    void OnLButtonUp(unsigned flags, const QPoint& pt);
    void OnLButtonDblClk(unsigned flags, const QPoint& pt);
    void OnRButtonDown(unsigned flags, const QPoint& pt);
    void OnRButtonUp(unsigned flags, const QPoint& pt);
    void OnRButtonDblClk(unsigned flags, const QPoint& pt);
    void OnMouseMove(unsigned flags, const QPoint& pt);
    // The last mouse move once more (the pointer held still while the view scrolls under it).
    void RepeatLastMove() { OnMouseMove(m_lastMoveFlags, m_lastMovePoint); }
    void OnMouseLeave();
    // The point is in screen coordinates.
    BOOL OnMouseWheel(unsigned flags, short delta, const QPoint& screenPt);
    void OnKeyDown(int key, unsigned flags);
    void OnKeyUp(int key, unsigned flags);
    void OnChar(unsigned ch, int repeat, unsigned flags);

    // Translates a Qt mouse, wheel, key or leave event into the entry points; true when the
    // event was one of them.
    bool HandleEvent(QEvent* event);

    // The window's own wheel and key handling.
    void HandleWheel(unsigned flags, short delta, const QPoint& pt);
    bool HandleKeyDown(int key, unsigned flags);
    bool HandleNavigationKey(int key, unsigned flags);
    bool HandleSpaceKey(bool down, int key);

    // The hovered page view of the window's document and the hover record.
    void SetHoveredPageView(IPDE_PageView* pv);
    IPDE_PageView* GetHoveredPageView() const { return m_hoveredView; }
    void ClearHoverRecord();
    void ResetHoverState();
    // Drops every reference to a page view that is going away.
    void ForgetPageView(IPDE_PageView* pv);
    // The object under the pointer is about to go (deleted, moved to another page, its page
    // closed): its handler hears the pointer leave it while it still exists, and the hover
    // record lets go of it.
    void ForgetObject(void* object);

    // Wheel lines per notch; -1 scrolls by pages.
    void SetWheelLines(int lines) { m_wheelLines = lines; }

    bool IsLeftDown() const { return m_leftDown; }
    bool IsRightDown() const { return m_rightDown; }
    IPDE_PageView* GetPressedView() const { return m_pressedView; }
    // Whether the current tool tracks a press (a drag in progress).
    bool IsToolTracking();
    IPDE_PageView* GetRightPressedView() const { return m_rightPressedView; }
    bool IsSpaceHeld() const { return m_spaceHeld; }
    QPoint GetPressPoint() const { return m_pressPoint; }

    // The process-wide space-bar state.
    static IPDE_Tool* SpaceTool();
    static void ResetSpaceState();
    // The millisecond clock of the space-bar timing (the steady clock unless replaced).
    static void SetClock(std::function<std::int64_t()> clock);

    // Text of the page-size tip for a page size in points.
    static QString FormatPageSize(IPDE_App* app, float width, float height, const char* format);

private:
    IPDE_Tool* currentTool();
    bool toolTracking();
    bool dispatchChain(qx::view::MouseMsg msg, IPDE_PageView* pv, unsigned flags, short delta,
        const QPoint& pt, bool askHitTest);
    void updatePageSizeTip(const QPoint& pt);
    // A press while a field's drop-down list is open: inside the field and its list it goes on
    // (false); on another annotation or field it only closes the list (true), as a press beside
    // any pop-up; on the bare page it goes on to the tool (false).
    bool dismissDropDown(IPDE_PageView* pv, const QPoint& pt);
    void setHoverRecord(IReader_MousePtHandler* handler, void* obj, IPDE_PageView* pv);

    IPE_PageWndInputHost* m_host;
    QPoint m_pressPoint;
    bool m_leftDown = false;
    unsigned m_lastMoveFlags = 0;
    QPoint m_lastMovePoint;
    bool m_rightDown = false;
    bool m_inButtonUp = false;
    // The buttons whose press only closed a drop-down list: their release goes nowhere either.
    unsigned m_dismissedButtons = 0;
    // The last left press only closed a list: a double click that follows is a single press.
    bool m_leftPressDismissed = false;
    IPDE_PageView* m_pressedView = nullptr;
    IPDE_PageView* m_rightPressedView = nullptr;
    bool m_mouseTracked = false;
    int m_wheelLines = 3;
    bool m_spaceHeld = false;
    IPDE_PageView* m_hoveredView = nullptr;
    struct HoverRecord {
        IReader_MousePtHandler* handler = nullptr;
        void* object = nullptr;
        IPDE_PageView* pageView = nullptr;
    } m_hover;
};
