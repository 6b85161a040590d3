// The page-space window system: windows drawn in PDF page space (not operating-system windows)
// with a tree of children, style flags, colours and a border, mouse capture and keyboard focus
// shared through one input control per tree, child notifications, invalidation of the host
// window through the platform handler, and drawing onto a render device or into appearance
// stream text. The owner creates the root, feeds it the view's input in window coordinates and
// maps window coordinates to the device through its IPWL_Provider.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "platform/render_device.h"
#include "widgets/appearance_stream.h"
#include "widgets/timer.h"
#include "widgets/widget_color.h"

class IPDE_PlatformHandler;
class IPWL_FontMap;
class IPWL_SpellCheck;
class IPWL_Provider;
class IPWL_FocusHandler;
class CPWL_Wnd;
class CPWL_InputControl;
class CPWL_ScrollBar;
class QMenu;

// Shared window styles (high 16 bits); the low 16 bits belong to each window class.
inline constexpr std::uint32_t PWL_STYLE_CHILD = 0x80000000;
inline constexpr std::uint32_t PWL_STYLE_BORDER = 0x40000000;
inline constexpr std::uint32_t PWL_STYLE_BACKGROUND = 0x20000000;
inline constexpr std::uint32_t PWL_STYLE_HSCROLL = 0x10000000;
inline constexpr std::uint32_t PWL_STYLE_VSCROLL = 0x08000000;
inline constexpr std::uint32_t PWL_STYLE_VISIBLE = 0x04000000;
inline constexpr std::uint32_t PWL_STYLE_READONLY = 0x01000000;
inline constexpr std::uint32_t PWL_STYLE_AUTOFONTSIZE = 0x00800000;
inline constexpr std::uint32_t PWL_STYLE_AUTOTRANSPARENT = 0x00400000;
inline constexpr std::uint32_t PWL_STYLE_NOREFRESHCLIP = 0x00200000;
inline constexpr std::uint32_t PWL_STYLE_RTL = 0x00020000;

// Child notification codes of OnNotify.
inline constexpr std::uint32_t PWL_MSG_ADDCHILD = 0;
inline constexpr std::uint32_t PWL_MSG_REMOVECHILD = 1;
inline constexpr std::uint32_t PWL_MSG_SETSCROLLINFO = 2;
inline constexpr std::uint32_t PWL_MSG_SETSCROLLPOS = 3;
inline constexpr std::uint32_t PWL_MSG_SCROLLWINDOW = 4;
inline constexpr std::uint32_t PWL_MSG_LBUTTONDOWN = 5;
inline constexpr std::uint32_t PWL_MSG_LBUTTONUP = 6;
inline constexpr std::uint32_t PWL_MSG_MOUSEMOVE = 7;
inline constexpr std::uint32_t PWL_MSG_RELAYOUT = 8;
inline constexpr std::uint32_t PWL_MSG_SETCARET = 9;
inline constexpr std::uint32_t PWL_MSG_CONTENTCHANGED = 11;

// Scroll-bar kinds (the wParam of the scroll notifications).
inline constexpr std::intptr_t SBT_HSCROLL = 0;
inline constexpr std::intptr_t SBT_VSCROLL = 1;

// Cursor types of the platform handler's SetCursor.
inline constexpr std::int32_t PWL_CURSOR_ARROW = 0;
inline constexpr std::int32_t PWL_CURSOR_TEXT = 3;
inline constexpr std::int32_t PWL_CURSOR_HAND = 5;

// Context-menu commands of the text-direction submenu.
inline constexpr int PWL_COMMAND_LTR = 32759;
inline constexpr int PWL_COMMAND_RTL = 32758;

// Integer device rectangle: x0 left, y0 top, x1 right, y1 bottom.
using PWL_DeviceRect = qx::pdfcore::IntRect;

struct CPWL_ScrollInfo {
    float fContentMin = 0;
    float fContentMax = 0;
    float fPlateWidth = 0;
    float fBigStep = 0;
    float fSmallStep = 0;
};

struct CPWL_CaretInfo {
    std::int32_t bVisible = 0;
    PWL_FloatPoint ptHead;
    PWL_FloatPoint ptFoot;
};

struct PWL_CREATEPARAM {
    PWL_FloatRect rcRectWnd;
    IPDE_PlatformHandler* pSystemHandler = nullptr;
    IPWL_FontMap* pFontMap = nullptr;
    IPWL_Provider* pProvider = nullptr;
    IPWL_FocusHandler* pFocusHandler = nullptr;
    std::uint32_t dwFlags = 0;
    CPWL_WidgetColor sBackgroundColor;
    PDE_HWND hAttachedWnd = nullptr;
    IPWL_SpellCheck* pSpellCheck = nullptr;
    std::int32_t nBorderStyle = PBS_SOLID;
    std::int32_t dwBorderWidth = 1;
    std::int32_t nFontIndex = 0;
    CPWL_WidgetColor sBorderColor;
    CPWL_WidgetColor sTextColor;
    CPWL_WidgetColor sTextStrokeColor;
    std::int32_t nTransparency = 255;
    float fFontSize = 9.0f;
    CPWL_DashPattern sDash {3, 0, 0};
    void* pAttachedData = nullptr;
    CPWL_Wnd* pParentWnd = nullptr;
    CPWL_InputControl* pMsgControl = nullptr;
    std::int32_t eCursorType = PWL_CURSOR_ARROW;
    PWL_Matrix mtChild;
};

// What the windows ask of their owner: the matrix from the root's coordinates to the device of
// the page view that shows it, and the context-menu texts and undo state of edits.
class IPWL_Provider {
public:
    virtual ~IPWL_Provider() = default;
    virtual PWL_Matrix GetWindowMatrix(void* attachedData) = 0;
    virtual QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) = 0;
    // Adds the text-direction submenu (text 7) with its commands (texts 8 and 9) to an edit's
    // context menu, checking the direction of the caret's section.
    virtual void AddExtraMenuItems(QMenu* menu, CPWL_Wnd* edit);
    virtual bool HasExtraMenuItems() { return true; }
    virtual bool CanUndo(CPWL_Wnd* edit)
    {
        (void)edit;
        return false;
    }
    virtual bool CanRedo(CPWL_Wnd* edit)
    {
        (void)edit;
        return false;
    }
    virtual void Undo(CPWL_Wnd* edit) { (void)edit; }
    virtual void Redo(CPWL_Wnd* edit) { (void)edit; }
};

class IPWL_FocusHandler {
public:
    virtual ~IPWL_FocusHandler() = default;
    virtual void OnSetFocus(CPWL_Wnd* wnd) = 0;
    virtual void OnKillFocus(CPWL_Wnd* wnd) = 0;
};

// Mouse capture and keyboard focus of one window tree, made and owned by the root.
class CPWL_InputControl {
public:
    explicit CPWL_InputControl(CPWL_Wnd* owner);
    ~CPWL_InputControl();

    void SetCapture(CPWL_Wnd* wnd);
    void ReleaseCapture();
    void SetFocus(CPWL_Wnd* wnd);
    void KillFocus();
    bool IsOnMousePath(const CPWL_Wnd* wnd) const;
    bool IsOnFocusPath(const CPWL_Wnd* wnd) const;
    CPWL_Wnd* GetFocusedWindow() const { return m_pMainKeyboardWnd; }
    CPWL_Wnd* GetCapturedWindow() const { return m_pMainMouseWnd; }
    CPWL_Wnd* GetOwner() const { return m_pCreatedWnd; }
    void Clear();

private:
    std::vector<CPWL_Wnd*> m_aMousePath;     // captured window first, then up to the root
    std::vector<CPWL_Wnd*> m_aKeyboardPath;  // focused window first, then up to the root
    CPWL_Wnd* m_pCreatedWnd;
    CPWL_Wnd* m_pMainMouseWnd = nullptr;
    CPWL_Wnd* m_pMainKeyboardWnd = nullptr;
};

class CPWL_Wnd : public CPWL_TimerHandler {
    friend class CPWL_InputControl;

public:
    CPWL_Wnd();
    ~CPWL_Wnd() override;

    IPDE_PlatformHandler* GetSystemHandler() const override;
    virtual QByteArray GetClassName() const;
    // Repaints the area (the whole window when null) of the host window.
    virtual void InvalidateRect(const PWL_FloatRect* rect = nullptr);

    virtual bool OnKeyDown(std::uint32_t key);
    virtual bool OnKeyUp(std::uint32_t key);
    virtual bool OnChar(std::uint32_t ch);
    virtual bool OnLButtonDblClk(const PWL_FloatPoint& point);
    virtual bool OnLButtonDown(const PWL_FloatPoint& point);
    virtual bool OnLButtonUp(const PWL_FloatPoint& point);
    virtual bool OnMButtonDblClk(const PWL_FloatPoint& point);
    virtual bool OnMButtonDown(const PWL_FloatPoint& point);
    virtual bool OnMButtonUp(const PWL_FloatPoint& point);
    virtual bool OnRButtonDblClk(const PWL_FloatPoint& point);
    virtual bool OnRButtonDown(const PWL_FloatPoint& point);
    virtual bool OnRButtonUp(const PWL_FloatPoint& point);
    virtual bool OnMouseMove(const PWL_FloatPoint& point);
    virtual bool OnMouseWheel(short delta, const PWL_FloatPoint& point);

    virtual void SetFocus();
    virtual void KillFocus();
    virtual void OnNotify(
        CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    virtual void SetTextColor(const CPWL_WidgetColor& color);
    virtual void SetTextStrokeColor(const CPWL_WidgetColor& color);
    virtual void SetVisible(bool visible);

    virtual PWL_FloatRect GetFocusRect() const;
    virtual CPWL_WidgetColor GetBackgroundColor() const;
    virtual CPWL_WidgetColor GetBorderColor() const;
    virtual CPWL_WidgetColor GetTextColor() const;
    virtual CPWL_WidgetColor GetTextStrokeColor() const;
    virtual float GetFontSize() const;
    virtual std::int32_t GetInnerBorderWidth() const;
    virtual CPWL_WidgetColor GetBorderLeftTopColor(std::int32_t borderStyle) const;
    virtual CPWL_WidgetColor GetBorderRightBottomColor(std::int32_t borderStyle) const;
    virtual bool IsModified() const { return false; }
    virtual void SetFontSize(float size);

    virtual PWL_FloatRect GetWindowRect() const;
    virtual PWL_FloatRect GetClientRect() const;
    virtual bool WndHitTest(const PWL_FloatPoint& point) const;
    virtual PWL_FloatRect ChildToParent(const PWL_FloatRect& rect) const;
    virtual PWL_FloatPoint ChildToParent(const PWL_FloatPoint& point) const;
    virtual PWL_FloatRect ParentToChild(const PWL_FloatRect& rect) const;
    virtual PWL_FloatPoint ParentToChild(const PWL_FloatPoint& point) const;
    virtual float GetItemHeight(float width)
    {
        (void)width;
        return 0;
    }
    virtual float GetItemLeftMargin() { return 0; }
    virtual float GetItemRightMargin() { return 0; }
    virtual void SetCursor();
    virtual QString GetHintText(const PWL_FloatPoint& point)
    {
        (void)point;
        return {};
    }

    void Create(const PWL_CREATEPARAM& cp);
    void Destroy();
    void Move(const PWL_FloatRect& rect, bool reposition, bool refresh);

    void DrawAppearance(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device);
    void GetAppearanceStream(QByteArray& buffer);

    void AddChild(CPWL_Wnd* wnd);
    void RemoveChild(CPWL_Wnd* wnd);
    const std::vector<CPWL_Wnd*>& GetChildren() const { return m_aChildren; }

    void AddFlag(std::uint32_t flags);
    void RemoveFlag(std::uint32_t flags);
    bool HasFlag(std::uint32_t flags) const;
    std::uint32_t GetFlags() const { return m_sPrivateParam.dwFlags; }

    bool IsValid() const { return m_bCreated; }
    bool IsVisible() const { return m_bVisible; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsReadOnly() const { return HasFlag(PWL_STYLE_READONLY); }
    void EnableWindow(bool enable);
    void EnableRefresh(bool enable);
    bool IsRefreshEnabled() const { return m_bEnableRefresh; }

    void SetTransparency(std::int32_t transparency);
    std::int32_t GetTransparency() const;
    void SetBackgroundColor(const CPWL_WidgetColor& color);
    void SetBorderStyle(std::int32_t style);
    std::int32_t GetBorderStyle() const;
    std::int32_t GetBorderWidth() const;
    CPWL_DashPattern GetBorderDash() const;

    void SetClipRect(const PWL_FloatRect& rect);
    PWL_FloatRect GetClipRect() const { return m_rcClip; }
    PWL_FloatPoint GetCenterPoint() const;

    void SetChildMatrix(const PWL_Matrix& matrix);
    PWL_Matrix GetChildMatrix() const;
    PWL_Matrix GetChildToRoot() const;
    PWL_Matrix GetWindowMatrix() const;
    PWL_DeviceRect ToDeviceRect(const PWL_FloatRect& rect) const;
    void ToDevicePoint(const PWL_FloatPoint& point, std::int32_t& x, std::int32_t& y) const;

    bool ClientHitTest(const PWL_FloatPoint& point) const;
    bool ContainsWnd(const CPWL_Wnd* wnd) const;

    void SetCapture();
    void ReleaseCapture();
    bool IsOnMousePath(const CPWL_Wnd* wnd) const;
    bool IsOnFocusPath(const CPWL_Wnd* wnd) const;
    bool IsFocused() const;
    CPWL_Wnd* GetFocused() const;

    PWL_CREATEPARAM GetCreationParam() const { return m_sPrivateParam; }
    IPWL_Provider* GetProvider() const { return m_sPrivateParam.pProvider; }
    IPWL_FontMap* GetFontMap() const { return m_sPrivateParam.pFontMap; }
    IPWL_FocusHandler* GetFocusHandler() const { return m_sPrivateParam.pFocusHandler; }
    void* GetAttachedData() const { return m_sPrivateParam.pAttachedData; }
    PDE_HWND GetAttachedHWnd() const { return m_sPrivateParam.hAttachedWnd; }
    CPWL_Wnd* GetParentWindow() const { return m_sPrivateParam.pParentWnd; }
    CPWL_InputControl* GetInputControl() const { return m_sPrivateParam.pMsgControl; }
    CPWL_Wnd* GetRootWnd();
    CPWL_ScrollBar* GetVScrollBar() const;

    bool IsShiftKeyDown() const;
    bool IsCtrlKeyDown() const;
    bool IsAltKeyDown() const;
    bool IsInsertKeyToggled() const;

    // The layout of the device drawn on (nonzero: mirrored, right to left); handed to children.
    void SetDeviceLayout(std::uint32_t layout) { m_dwDeviceLayout = layout; }
    std::uint32_t GetDeviceLayout() const { return m_dwDeviceLayout; }

protected:
    virtual void CreateChildWnd(const PWL_CREATEPARAM& cp) { (void)cp; }
    virtual void RePosChildWnd();
    virtual void GetThisAppearanceStream(QByteArray& buffer);
    virtual void GetChildAppearanceStream(QByteArray& buffer);
    virtual void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device);
    virtual void DrawChildAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device);
    virtual void OnCreate(PWL_CREATEPARAM& cp) { (void)cp; }
    virtual void OnCreated() {}
    virtual void OnDestroy() {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}

private:
    // The mouse routing of every button and move operation.
    bool RouteMouse(bool (CPWL_Wnd::*op)(const PWL_FloatPoint&), const PWL_FloatPoint& point);
    bool RouteKey(bool (CPWL_Wnd::*op)(std::uint32_t), std::uint32_t key);
    void CreateScrollBar(const PWL_CREATEPARAM& cp);
    bool IsWndValidAndVisibleAndEnabled() const;
    // InvalidateRect whether shown or not.
    void invalidate(const PWL_FloatRect* rect);

    std::vector<CPWL_Wnd*> m_aChildren;
    std::uint32_t m_dwDeviceLayout = 0;
    PWL_CREATEPARAM m_sPrivateParam;
    CPWL_ScrollBar* m_pVScrollBar = nullptr;
    PWL_FloatRect m_rcWindow;
    PWL_FloatRect m_rcClip;
    bool m_bCreated = false;
    bool m_bVisible = false;
    bool m_bEnabled = true;
    bool m_bEnableRefresh = true;
};
