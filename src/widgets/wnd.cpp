/*
 * Implements the base window of the widget tree: creation and destruction, layout, coordinates,
 * repaint requests, input routing and drawing. Create hands children the same CPWL_InputControl,
 * which records the window chains that hold the mouse capture and the keyboard focus. Mouse and
 * key handlers pass an event down along these chains, or by hit test when the mouse is not
 * captured. Children live in their parent's list, which changes through OnNotify. Destroy takes
 * the tree apart from the last child to the first and has to run before a window is deleted.
 */
#include "widgets/wnd.h"

#include <algorithm>

#include <QAction>
#include <QMenu>

#include "viewer/platform_handler.h"
#include "widgets/device_draw.h"
#include "widgets/scroll_bar.h"

namespace {

// Compares exactly: a matrix that is merely close to identity is still applied. The callers use
// this to return coordinates unchanged instead of mapping them.
bool isIdentity(const PWL_Matrix& m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

// Edges included.
bool containsPoint(const PWL_FloatRect& r, const PWL_FloatPoint& p)
{
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// The common part, or the zero rectangle when there is none.
PWL_FloatRect intersect(const PWL_FloatRect& a, const PWL_FloatRect& b)
{
    const PWL_FloatRect r = a.intersected(b);
    // Rectangles that merely touch pass this test and give a part of zero width or height.
    if (r.x0 > r.x1 || r.y0 > r.y1)
        return {};
    return r;
}

// Both rectangles' extent.
PWL_FloatRect unite(const PWL_FloatRect& a, const PWL_FloatRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Clamped so that a hostile rectangle (1e30) neither overflows the conversion nor the
// differences of two device values taken after it.
std::int32_t roundToDevice(float v)
{
    // Two clamped values differ by at most 2e9, which still fits below 2147483647, the largest
    // 32-bit value.
    constexpr float kLimit = 1.0e9f;
    if (!(v > -kLimit))  // NaN too
        return v != v ? 0 : -std::int32_t(kLimit);
    if (v >= kLimit)
        return std::int32_t(kLimit);
    return std::int32_t(v + 0.5f);
}

// The window itself comes first and its root last, so front() of a path is the window that holds
// the capture or focus.
void fillPath(std::vector<CPWL_Wnd*>& path, CPWL_Wnd* wnd)
{
    for (CPWL_Wnd* w = wnd; w; w = w->GetParentWindow())
        path.push_back(w);
}

bool contains(const std::vector<CPWL_Wnd*>& path, const CPWL_Wnd* wnd)
{
    return wnd && std::find(path.begin(), path.end(), wnd) != path.end();
}

}  // namespace

// ---- IPWL_Provider ------------------------------------------------------------------------

void IPWL_Provider::AddExtraMenuItems(QMenu* menu, CPWL_Wnd* edit)
{
    if (!menu)
        return;
    // The submenu appears when the provider both has a title for it and reports extra items.
    const QString title = LoadPopupMenuString(edit, 7);
    if (title.isEmpty() || !HasExtraMenuItems())
        return;
    QMenu* sub = menu->addMenu(title);
    QAction* ltr = sub->addAction(LoadPopupMenuString(edit, 8));
    // The command travels as the action's data, so the chosen action can be recognised without its
    // translated text.
    ltr->setData(PWL_COMMAND_LTR);
    QAction* rtl = sub->addAction(LoadPopupMenuString(edit, 9));
    rtl->setData(PWL_COMMAND_RTL);
    ltr->setCheckable(true);
    rtl->setCheckable(true);
    // The direction of the section at the caret comes from the edit widget's text, which the
    // plain window does not have: its sections read left to right.
    const bool sectionRtl = false;
    ltr->setChecked(!sectionRtl);
    rtl->setChecked(sectionRtl);
}

// ---- CPWL_InputControl ----------------------------------------------------------------------

CPWL_InputControl::CPWL_InputControl(CPWL_Wnd* owner)
    : m_pCreatedWnd(owner)
{}

CPWL_InputControl::~CPWL_InputControl() = default;

// Drops both chains without calling OnKillFocus, unlike KillFocus. Destroy uses it just before
// deleting the control, when the child windows are already gone.
void CPWL_InputControl::Clear()
{
    m_aMousePath.clear();
    m_aKeyboardPath.clear();
    m_pMainMouseWnd = nullptr;
    m_pMainKeyboardWnd = nullptr;
}

void CPWL_InputControl::SetCapture(CPWL_Wnd* wnd)
{
    // The former capture is replaced without any call to its window.
    m_aMousePath.clear();
    m_pMainMouseWnd = wnd;
    fillPath(m_aMousePath, wnd);
}

void CPWL_InputControl::ReleaseCapture()
{
    m_pMainMouseWnd = nullptr;
    m_aMousePath.clear();
}

void CPWL_InputControl::SetFocus(CPWL_Wnd* wnd)
{
    // Setting the focus again on the same window skips OnKillFocus, but the path is rebuilt from
    // its present parents and OnSetFocus runs again.
    if (wnd != m_pMainKeyboardWnd)
        KillFocus();
    m_aKeyboardPath.clear();
    m_pMainKeyboardWnd = wnd;
    fillPath(m_aKeyboardPath, wnd);
    // Called last, so the window already finds itself focused when it asks the control from inside
    // OnSetFocus.
    if (wnd)
        wnd->OnSetFocus();
}

void CPWL_InputControl::KillFocus()
{
    // The path is cleared after this call, so during OnKillFocus the window still counts as
    // focused.
    if (!m_aKeyboardPath.empty())
        m_aKeyboardPath.front()->OnKillFocus();
    m_pMainKeyboardWnd = nullptr;
    m_aKeyboardPath.clear();
}

bool CPWL_InputControl::IsOnMousePath(const CPWL_Wnd* wnd) const
{
    return contains(m_aMousePath, wnd);
}

bool CPWL_InputControl::IsOnFocusPath(const CPWL_Wnd* wnd) const
{
    return contains(m_aKeyboardPath, wnd);
}

// ---- CPWL_Wnd: basics -----------------------------------------------------------------------

CPWL_Wnd::CPWL_Wnd() = default;

// Deletes neither the children nor the input control; that is the work of Destroy.
CPWL_Wnd::~CPWL_Wnd() = default;

IPDE_PlatformHandler* CPWL_Wnd::GetSystemHandler() const
{
    return m_sPrivateParam.pSystemHandler;
}

QByteArray CPWL_Wnd::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Wnd");
}

void CPWL_Wnd::Create(const PWL_CREATEPARAM& cp)
{
    // A second Create on a live window is ignored; Destroy has to come first.
    if (IsValid())
        return;
    m_sPrivateParam = cp;
    // Runs on the window's own copy of the parameters and before the rectangle is taken from it,
    // so what the hook puts there is what the window uses.
    OnCreate(m_sPrivateParam);
    m_sPrivateParam.rcRectWnd = NormalizeFloatRect(m_sPrivateParam.rcRectWnd);
    m_rcWindow = m_sPrivateParam.rcRectWnd;
    // The clip starts one unit wider than the window on each side; an empty window rectangle is
    // taken as it is.
    m_rcClip = InflateFloatRect(m_rcWindow, 1.0f);
    // A window that was given no control makes one and becomes its owner. The copy passed to the
    // children below already carries it, so the tree shares one capture and one focus.
    if (!m_sPrivateParam.pMsgControl)
        m_sPrivateParam.pMsgControl = new CPWL_InputControl(this);
    if (CPWL_Wnd* parent = m_sPrivateParam.pParentWnd)
        parent->OnNotify(this, PWL_MSG_ADDCHILD);

    // Children start from a copy of this window's parameters. It still names this window's own
    // parent, so whoever creates a child must set pParentWnd, as CreateScrollBar does.
    PWL_CREATEPARAM childParam = m_sPrivateParam;
    // Keeps the upper 16 flag bits and clears the lower 16, which a child has to set for itself.
    childParam.dwFlags &= 0xFFFF0000;
    childParam.mtChild = PWL_Matrix();
    CreateScrollBar(childParam);
    CreateChildWnd(childParam);

    m_bVisible = HasFlag(PWL_STYLE_VISIBLE);
    OnCreated();
    // Needs the children, so it follows their creation: the scroll bar was created with the whole
    // window's rectangle and gets its strip here.
    RePosChildWnd();
    m_bCreated = true;
}

void CPWL_Wnd::CreateScrollBar(const PWL_CREATEPARAM& cp)
{
    // Makes one bar at most, and none without the flag.
    if (!HasFlag(PWL_STYLE_VSCROLL) || m_pVScrollBar)
        return;
    PWL_CREATEPARAM scp = cp;
    scp.pParentWnd = this;
    // Replaces the inherited flags altogether, so the bar does not itself get PWL_STYLE_VSCROLL
    // and create another bar.
    scp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BACKGROUND | PWL_STYLE_AUTOTRANSPARENT |
        PWL_STYLE_NOREFRESHCLIP;
    scp.sBackgroundColor = CPWL_WidgetColor(COLORTYPE_GRAY, 1.0f);
    scp.eCursorType = PWL_CURSOR_ARROW;
    scp.nTransparency = PWL_SCROLLBAR_TRANSPARENCY;
    m_pVScrollBar = new CPWL_ScrollBar(SBT_VSCROLL);
    // Creating the bar announces it to this window, which enters it in m_aChildren. Ownership lies
    // there; m_pVScrollBar is a shortcut to the same object.
    m_pVScrollBar->Create(scp);
}

void CPWL_Wnd::Destroy()
{
    // Comes first, while the window, its parent links and the control are still intact, because
    // losing the focus calls back into the focused window.
    KillFocus();
    OnDestroy();
    if (m_bCreated) {
        // Goes backwards because each child, on its own Destroy, has this window remove it from
        // m_aChildren. With children A, B and C, removing C leaves the indexes of A and B as they
        // were.
        for (auto i = std::ptrdiff_t(m_aChildren.size()) - 1; i >= 0; --i) {
            // A callback may have removed further children, so the index is checked against the
            // present size.
            if (size_t(i) >= m_aChildren.size())
                continue;
            CPWL_Wnd* child = m_aChildren[size_t(i)];
            if (!child)
                continue;
            // Destroy has to precede the delete: it releases the grandchildren and takes the child
            // out of the list.
            child->Destroy();
            delete child;
        }
        if (CPWL_Wnd* parent = m_sPrivateParam.pParentWnd)
            parent->OnNotify(this, PWL_MSG_REMOVECHILD);
        m_bCreated = false;
    }
    // The control is deleted by its owner alone, and after the children, whose own Destroy still
    // asks it about the focus.
    if (CPWL_InputControl* control = m_sPrivateParam.pMsgControl;
        control && control->GetOwner() == this) {
        control->Clear();
        delete control;
    }
    // Every field zero.
    m_sPrivateParam = PWL_CREATEPARAM();
    m_sPrivateParam.dwBorderWidth = 0;
    m_sPrivateParam.nTransparency = 0;
    m_sPrivateParam.fFontSize = 0;
    m_sPrivateParam.sDash = {};
    m_sPrivateParam.mtChild = {0, 0, 0, 0, 0, 0};
    m_aChildren.clear();
    // The bar was deleted with the children, so the pointer is just dropped.
    m_pVScrollBar = nullptr;
}

// Before creation the rectangle is merely recorded. On a live window an unchanged rectangle causes
// neither layout nor repaint.
void CPWL_Wnd::Move(const PWL_FloatRect& rect, bool reposition, bool refresh)
{
    if (IsValid()) {
        const PWL_FloatRect old = m_rcWindow;
        m_rcWindow = NormalizeFloatRect(rect);
        if (m_rcWindow != old) {
            if (reposition)
                RePosChildWnd();
            if (refresh) {
                // Covers the old and the new position, so the picture left behind is repainted as
                // well.
                const PWL_FloatRect area = unite(old, m_rcWindow);
                InvalidateRect(&area);
            }
        }
    } else {
        m_rcWindow = NormalizeFloatRect(rect);
    }
    m_sPrivateParam.rcRectWnd = m_rcWindow;
}

void CPWL_Wnd::AddChild(CPWL_Wnd* wnd)
{
    if (wnd)
        m_aChildren.push_back(wnd);
}

void CPWL_Wnd::RemoveChild(CPWL_Wnd* wnd)
{
    const auto it = std::find(m_aChildren.rbegin(), m_aChildren.rend(), wnd);
    // A reverse iterator's base() points one element further on, so it is advanced once to name
    // the found element itself. If a window was added twice, the later entry goes; an unknown one
    // changes nothing.
    if (it != m_aChildren.rend())
        m_aChildren.erase(std::next(it).base());
}

void CPWL_Wnd::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    (void)wParam;
    (void)lParam;
    // Create and Destroy reach the parent's child list through these two messages; others are
    // ignored here.
    switch (msg) {
    case PWL_MSG_ADDCHILD:
        AddChild(child);
        break;
    case PWL_MSG_REMOVECHILD:
        RemoveChild(child);
        break;
    default:
        break;
    }
}

void CPWL_Wnd::AddFlag(std::uint32_t flags)
{
    m_sPrivateParam.dwFlags |= flags;
}

void CPWL_Wnd::RemoveFlag(std::uint32_t flags)
{
    m_sPrivateParam.dwFlags &= ~flags;
}

bool CPWL_Wnd::HasFlag(std::uint32_t flags) const
{
    // True when any one of the given bits is set, so a mask of several flags does not test for all
    // of them.
    return (m_sPrivateParam.dwFlags & flags) != 0;
}

CPWL_Wnd* CPWL_Wnd::GetRootWnd()
{
    CPWL_Wnd* w = this;
    while (w->GetParentWindow())
        w = w->GetParentWindow();
    return w;
}

CPWL_ScrollBar* CPWL_Wnd::GetVScrollBar() const
{
    // Removing the flag hides the bar from layout and client area, although the object stays in
    // the child list.
    return HasFlag(PWL_STYLE_VSCROLL) ? m_pVScrollBar : nullptr;
}

// ---- Colours, border, text ------------------------------------------------------------------

void CPWL_Wnd::SetTextColor(const CPWL_WidgetColor& color)
{
    m_sPrivateParam.sTextColor = color;
}

void CPWL_Wnd::SetTextStrokeColor(const CPWL_WidgetColor& color)
{
    m_sPrivateParam.sTextStrokeColor = color;
}

CPWL_WidgetColor CPWL_Wnd::GetBackgroundColor() const
{
    return m_sPrivateParam.sBackgroundColor;
}

CPWL_WidgetColor CPWL_Wnd::GetBorderColor() const
{
    // Without the border flag the colour is transparent, whatever was stored.
    return HasFlag(PWL_STYLE_BORDER) ? m_sPrivateParam.sBorderColor : CPWL_WidgetColor();
}

CPWL_WidgetColor CPWL_Wnd::GetTextColor() const
{
    return m_sPrivateParam.sTextColor;
}

CPWL_WidgetColor CPWL_Wnd::GetTextStrokeColor() const
{
    return m_sPrivateParam.sTextStrokeColor;
}

float CPWL_Wnd::GetFontSize() const
{
    return m_sPrivateParam.fFontSize;
}

void CPWL_Wnd::SetFontSize(float size)
{
    m_sPrivateParam.fFontSize = size;
}

std::int32_t CPWL_Wnd::GetInnerBorderWidth() const
{
    return 0;
}

CPWL_WidgetColor CPWL_Wnd::GetBorderLeftTopColor(std::int32_t borderStyle) const
{
    switch (borderStyle) {
    case PBS_BEVELED:
        return CPWL_WidgetColor(COLORTYPE_GRAY, 1.0f);
    case PBS_INSET:
        return CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f);
    default:
        return {};
    }
}

CPWL_WidgetColor CPWL_Wnd::GetBorderRightBottomColor(std::int32_t borderStyle) const
{
    switch (borderStyle) {
    case PBS_BEVELED:
        // Half the background: gray 0.8 gives 0.4, and a transparent background counts as white
        // and gives RGB 0.5.
        return DivideColor(GetBackgroundColor(), 2);
    case PBS_INSET:
        return CPWL_WidgetColor(COLORTYPE_GRAY, 0.75f);
    default:
        return {};
    }
}

void CPWL_Wnd::SetTransparency(std::int32_t transparency)
{
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->SetTransparency(transparency);
    m_sPrivateParam.nTransparency = transparency;
}

std::int32_t CPWL_Wnd::GetTransparency() const
{
    return m_sPrivateParam.nTransparency;
}

void CPWL_Wnd::SetBackgroundColor(const CPWL_WidgetColor& color)
{
    m_sPrivateParam.sBackgroundColor = color;
}

void CPWL_Wnd::SetBorderStyle(std::int32_t style)
{
    // Ignored while the border flag is absent; adding the flag later does not bring the style
    // back.
    if (HasFlag(PWL_STYLE_BORDER))
        m_sPrivateParam.nBorderStyle = style;
}

std::int32_t CPWL_Wnd::GetBorderStyle() const
{
    return m_sPrivateParam.nBorderStyle;
}

std::int32_t CPWL_Wnd::GetBorderWidth() const
{
    // Zero without the flag, so a stored width takes no room from the client area.
    return HasFlag(PWL_STYLE_BORDER) ? m_sPrivateParam.dwBorderWidth : 0;
}

CPWL_DashPattern CPWL_Wnd::GetBorderDash() const
{
    return m_sPrivateParam.sDash;
}

// ---- Rectangles and coordinates -------------------------------------------------------------

PWL_FloatRect CPWL_Wnd::GetWindowRect() const
{
    return m_rcWindow;
}

PWL_FloatRect CPWL_Wnd::GetClientRect() const
{
    const PWL_FloatRect window = GetWindowRect();
    PWL_FloatRect client =
        DeflateFloatRect(window, float(GetBorderWidth() + GetInnerBorderWidth()));
    if (const CPWL_ScrollBar* bar = GetVScrollBar()) {
        if (HasFlag(PWL_STYLE_RTL))
            client.x0 += bar->GetScrollBarWidth();
        else
            client.x1 -= bar->GetScrollBarWidth();
    }
    // Too little room turns the edges round. In a window 0..10 with border 4 and a bar 12 wide, x
    // runs from 4 to 6 - 12 = -6, normalised to -6..4. That leaves the window, so the client
    // rectangle is empty.
    client = NormalizeFloatRect(client);
    return RectContainsRect(window, client) ? client : PWL_FloatRect();
}

PWL_FloatRect CPWL_Wnd::GetFocusRect() const
{
    return InflateFloatRect(GetWindowRect(), 1.0f);
}

void CPWL_Wnd::SetClipRect(const PWL_FloatRect& rect)
{
    m_rcClip = NormalizeFloatRect(rect);
}

PWL_FloatPoint CPWL_Wnd::GetCenterPoint() const
{
    const PWL_FloatRect client = GetClientRect();
    return {(client.x0 + client.x1) * 0.5f, (client.y0 + client.y1) * 0.5f};
}

// Lays the scroll bar along the right edge inside the border, or along the left edge with the
// right-to-left flag. Without a bar there is nothing to place.
void CPWL_Wnd::RePosChildWnd()
{
    CPWL_ScrollBar* bar = GetVScrollBar();
    if (!bar)
        return;
    const PWL_FloatRect r =
        DeflateFloatRect(GetWindowRect(), float(GetBorderWidth() + GetInnerBorderWidth()));
    const PWL_FloatRect strip = HasFlag(PWL_STYLE_RTL)
        ? PWL_FloatRect {r.x0, r.y0, r.x0 + PWL_SCROLLBAR_WIDTH, r.y1}
        : PWL_FloatRect {r.x1 - PWL_SCROLLBAR_WIDTH, r.y0, r.x1, r.y1};
    // The bar lays out its own children but asks for no repaint; that is left to the caller.
    bar->Move(strip, true, false);
}

bool CPWL_Wnd::WndHitTest(const PWL_FloatPoint& point) const
{
    return IsValid() && IsVisible() && containsPoint(GetWindowRect(), point);
}

bool CPWL_Wnd::ClientHitTest(const PWL_FloatPoint& point) const
{
    return IsValid() && IsVisible() && containsPoint(GetClientRect(), point);
}

bool CPWL_Wnd::ContainsWnd(const CPWL_Wnd* wnd) const
{
    // A window contains itself, and the search goes on through all its descendants. A null
    // argument is never found.
    if (wnd == this)
        return true;
    return std::any_of(m_aChildren.begin(), m_aChildren.end(),
        [wnd](const CPWL_Wnd* child) { return child && child->ContainsWnd(wnd); });
}

void CPWL_Wnd::SetChildMatrix(const PWL_Matrix& matrix)
{
    m_sPrivateParam.mtChild = matrix;
}

PWL_Matrix CPWL_Wnd::GetChildMatrix() const
{
    return HasFlag(PWL_STYLE_CHILD) ? m_sPrivateParam.mtChild : PWL_Matrix();
}

PWL_Matrix CPWL_Wnd::GetChildToRoot() const
{
    PWL_Matrix m;
    if (!HasFlag(PWL_STYLE_CHILD))
        return m;
    // Starts with this window's own matrix and adds those of its ancestors in turn, so a point is
    // mapped from the inside outwards.
    for (const CPWL_Wnd* w = this; w; w = w->GetParentWindow())
        m = PWL_Matrix::concat(m, w->GetChildMatrix());
    return m;
}

PWL_Matrix CPWL_Wnd::GetWindowMatrix() const
{
    PWL_Matrix m = GetChildToRoot();
    // The provider's matrix comes after the chain, since it applies to root coordinates.
    if (IPWL_Provider* provider = GetProvider())
        m = PWL_Matrix::concat(m, provider->GetWindowMatrix(GetAttachedData()));
    return m;
}

PWL_FloatRect CPWL_Wnd::ChildToParent(const PWL_FloatRect& rect) const
{
    const PWL_Matrix m = GetChildMatrix();
    return isIdentity(m) ? rect : m.map(rect);
}

PWL_FloatPoint CPWL_Wnd::ChildToParent(const PWL_FloatPoint& point) const
{
    const PWL_Matrix m = GetChildMatrix();
    return isIdentity(m) ? point : m.map(point);
}

PWL_FloatRect CPWL_Wnd::ParentToChild(const PWL_FloatRect& rect) const
{
    // Uses the child matrix of this window, so a parent calls it on the child when it hands a
    // point down.
    const PWL_Matrix m = GetChildMatrix();
    return isIdentity(m) ? rect : m.inverted().map(rect);
}

PWL_FloatPoint CPWL_Wnd::ParentToChild(const PWL_FloatPoint& point) const
{
    const PWL_Matrix m = GetChildMatrix();
    return isIdentity(m) ? point : m.inverted().map(point);
}

PWL_DeviceRect CPWL_Wnd::ToDeviceRect(const PWL_FloatRect& rect) const
{
    const PWL_FloatRect r = GetWindowMatrix().map(rect);
    return {roundToDevice(r.x0), roundToDevice(r.y0), roundToDevice(r.x1), roundToDevice(r.y1)};
}

void CPWL_Wnd::ToDevicePoint(const PWL_FloatPoint& point, std::int32_t& x, std::int32_t& y) const
{
    const PWL_FloatPoint p = GetWindowMatrix().map(point);
    x = roundToDevice(p.x);
    y = roundToDevice(p.y);
}

// ---- Visibility, enabling, refresh ----------------------------------------------------------

void CPWL_Wnd::SetVisible(bool visible)
{
    if (!IsValid())
        return;
    // Children are set before the comparison below, so they follow even when this window already
    // has the wanted state.
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->SetVisible(visible);
    if (visible != m_bVisible) {
        m_bVisible = visible;
        RePosChildWnd();
        // Also when hidden: its last picture goes.
        invalidate(nullptr);
    }
}

void CPWL_Wnd::EnableWindow(bool enable)
{
    // An unchanged state also leaves the children alone, so a child that was switched separately
    // keeps its state.
    if (m_bEnabled == enable)
        return;
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->EnableWindow(enable);
    m_bEnabled = enable;
    if (enable)
        OnEnabled();
    else
        OnDisabled();
}

void CPWL_Wnd::EnableRefresh(bool enable)
{
    m_bEnableRefresh = enable;
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->EnableRefresh(enable);
}

void CPWL_Wnd::InvalidateRect(const PWL_FloatRect* rect)
{
    // A hidden window draws nothing (nor do its children): nothing of it to paint again.
    if (!m_bVisible)
        return;
    invalidate(rect);
}

void CPWL_Wnd::invalidate(const PWL_FloatRect* rect)
{
    if (!IsValid() || !m_bEnableRefresh)
        return;
    // No rectangle means the whole window, grown by twice the border width: a border of 1 adds 2
    // units on each side.
    PWL_FloatRect area = rect
        ? *rect
        : InflateFloatRect(NormalizeFloatRect(GetWindowRect()), float(GetBorderWidth() * 2));
    if (!HasFlag(PWL_STYLE_NOREFRESHCLIP)) {
        const PWL_FloatRect clip = GetClipRect();
        // An empty clip rectangle means no clipping.
        if (!clip.isEmpty()) {
            // A part wholly outside the clip (lines scrolled away) shows nothing to paint again.
            const PWL_FloatRect part = NormalizeFloatRect(area);
            if (rect &&
                (part.x0 > clip.x1 || part.x1 < clip.x0 || part.y0 > clip.y1 || part.y1 < clip.y0))
                return;
            area = intersect(part, clip);
        }
    }
    PWL_DeviceRect device = ToDeviceRect(area);
    // Two device units are added on every side after rounding, 10..50 becoming 8..52, so an edge
    // that rounding moved inwards is still repainted.
    device.x0 -= 2;
    device.y0 -= 2;
    device.x1 += 2;
    device.y1 += 2;
    IPDE_PlatformHandler* handler = GetSystemHandler();
    // Without a handler or an attached platform window the request is dropped silently.
    if (handler && GetAttachedHWnd())
        handler->InvalidateRect(GetAttachedHWnd(), device.x0, device.y0, device.x1, device.y1);
}

// ---- Capture and focus ----------------------------------------------------------------------

void CPWL_Wnd::SetCapture()
{
    if (CPWL_InputControl* control = GetInputControl())
        control->SetCapture(this);
}

void CPWL_Wnd::ReleaseCapture()
{
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->ReleaseCapture();
    if (CPWL_InputControl* control = GetInputControl())
        control->ReleaseCapture();
}

void CPWL_Wnd::SetFocus()
{
    if (CPWL_InputControl* control = GetInputControl())
        control->SetFocus(this);
}

void CPWL_Wnd::KillFocus()
{
    // The check keeps a window from taking the focus away from an unrelated one. The path includes
    // ancestors, so calling this on a parent also ends the focus of the descendant that holds it.
    if (CPWL_InputControl* control = GetInputControl(); control && control->IsOnFocusPath(this))
        control->KillFocus();
}

bool CPWL_Wnd::IsOnMousePath(const CPWL_Wnd* wnd) const
{
    const CPWL_InputControl* control = GetInputControl();
    return control && control->IsOnMousePath(wnd);
}

bool CPWL_Wnd::IsOnFocusPath(const CPWL_Wnd* wnd) const
{
    const CPWL_InputControl* control = GetInputControl();
    return control && control->IsOnFocusPath(wnd);
}

bool CPWL_Wnd::IsFocused() const
{
    const CPWL_InputControl* control = GetInputControl();
    // True for the focus holder alone; its ancestors are on the focus path but are not focused.
    return control && control->GetFocusedWindow() == this;
}

CPWL_Wnd* CPWL_Wnd::GetFocused() const
{
    const CPWL_InputControl* control = GetInputControl();
    return control ? control->GetFocusedWindow() : nullptr;
}

// ---- Input routing --------------------------------------------------------------------------

bool CPWL_Wnd::IsWndValidAndVisibleAndEnabled() const
{
    return IsValid() && IsVisible() && IsEnabled();
}

void CPWL_Wnd::SetCursor()
{
    if (!IsValid())
        return;
    if (IPDE_PlatformHandler* handler = GetSystemHandler())
        handler->SetCursor(m_sPrivateParam.eCursorType);
}

bool CPWL_Wnd::RouteMouse(bool (CPWL_Wnd::*op)(const PWL_FloatPoint&), const PWL_FloatPoint& point)
{
    if (!IsWndValidAndVisibleAndEnabled())
        return false;
    // While captured, the event follows the mouse path without a hit test, so a drag goes on when
    // the pointer leaves the window.
    if (IsOnMousePath(this)) {
        for (CPWL_Wnd* child : m_aChildren) {
            if (child && IsOnMousePath(child))
                return (child->*op)(child->ParentToChild(point));
        }
        // No child is on the path, so this window holds the capture itself. The base has no action
        // of its own and reports the event as not handled.
        SetCursor();
        return false;
    }
    // Without a capture the first child under the point, in list order, gets the event; a later
    // child that overlaps it is not asked.
    for (CPWL_Wnd* child : m_aChildren) {
        if (!child)
            continue;
        // Hit tests are made in the child's own coordinates, and the same converted point is
        // passed on.
        const PWL_FloatPoint p = child->ParentToChild(point);
        if (child->WndHitTest(p))
            return (child->*op)(p);
    }
    if (WndHitTest(point))
        SetCursor();
    return false;
}

bool CPWL_Wnd::OnLButtonDblClk(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnLButtonDblClk, point);
}

bool CPWL_Wnd::OnLButtonDown(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnLButtonDown, point);
}

bool CPWL_Wnd::OnLButtonUp(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnLButtonUp, point);
}

bool CPWL_Wnd::OnMButtonDblClk(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnMButtonDblClk, point);
}

bool CPWL_Wnd::OnMButtonDown(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnMButtonDown, point);
}

bool CPWL_Wnd::OnMButtonUp(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnMButtonUp, point);
}

bool CPWL_Wnd::OnRButtonDblClk(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnRButtonDblClk, point);
}

bool CPWL_Wnd::OnRButtonDown(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnRButtonDown, point);
}

bool CPWL_Wnd::OnRButtonUp(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnRButtonUp, point);
}

bool CPWL_Wnd::OnMouseMove(const PWL_FloatPoint& point)
{
    return RouteMouse(&CPWL_Wnd::OnMouseMove, point);
}

bool CPWL_Wnd::RouteKey(bool (CPWL_Wnd::*op)(std::uint32_t), std::uint32_t key)
{
    // Keys follow the focus path and stop at a window that is not on it.
    if (!IsWndValidAndVisibleAndEnabled() || !IsOnFocusPath(this))
        return false;
    for (CPWL_Wnd* child : m_aChildren) {
        if (child && IsOnFocusPath(child))
            return (child->*op)(key);
    }
    // The focused window has no child on the path, so the base ends here and reports the key as
    // not handled.
    return false;
}

bool CPWL_Wnd::OnKeyDown(std::uint32_t key)
{
    return RouteKey(&CPWL_Wnd::OnKeyDown, key);
}

bool CPWL_Wnd::OnKeyUp(std::uint32_t key)
{
    return RouteKey(&CPWL_Wnd::OnKeyUp, key);
}

bool CPWL_Wnd::OnChar(std::uint32_t ch)
{
    return RouteKey(&CPWL_Wnd::OnChar, ch);
}

bool CPWL_Wnd::OnMouseWheel(short delta, const PWL_FloatPoint& point)
{
    if (!IsWndValidAndVisibleAndEnabled())
        return false;
    // The cursor is set even when the focus lies elsewhere; the scrolling itself goes along the
    // focus path, not to the window under the pointer.
    SetCursor();
    if (!IsOnFocusPath(this))
        return false;
    for (CPWL_Wnd* child : m_aChildren) {
        if (child && IsOnFocusPath(child))
            return child->OnMouseWheel(delta, child->ParentToChild(point));
    }
    return false;
}

bool CPWL_Wnd::IsShiftKeyDown() const
{
    IPDE_PlatformHandler* handler = GetSystemHandler();
    // With no platform handler the key counts as not pressed.
    return handler && handler->IsShiftKeyDown();
}

bool CPWL_Wnd::IsCtrlKeyDown() const
{
    IPDE_PlatformHandler* handler = GetSystemHandler();
    return handler && handler->IsCtrlKeyDown();
}

bool CPWL_Wnd::IsAltKeyDown() const
{
    IPDE_PlatformHandler* handler = GetSystemHandler();
    return handler && handler->IsAltKeyDown();
}

bool CPWL_Wnd::IsInsertKeyToggled() const
{
    IPDE_PlatformHandler* handler = GetSystemHandler();
    return handler && handler->IsInsertKeyOn();
}

// ---- Drawing --------------------------------------------------------------------------------

void CPWL_Wnd::DrawAppearance(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    // A hidden window ends the walk here, so its children are not drawn either.
    if (!IsValid() || !IsVisible())
        return;
    // The window's own picture comes first so that the children lie on top of it.
    DrawThisAppearance(device, user2Device);
    DrawChildAppearance(device, user2Device);
}

void CPWL_Wnd::DrawThisAppearance(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect rect = GetWindowRect();
    if (rect.isEmpty())
        return;
    if (HasFlag(PWL_STYLE_BACKGROUND)) {
        // The fill stops at the inside of the border, so a partly transparent border does not mix
        // with the background colour.
        DrawFillRectColor(device, user2Device,
            DeflateFloatRect(rect, float(GetBorderWidth() + GetInnerBorderWidth())),
            GetBackgroundColor(), GetTransparency());
    }
    if (HasFlag(PWL_STYLE_BORDER)) {
        const std::int32_t style = GetBorderStyle();
        DrawBorderOnDevice(device, user2Device, rect, float(GetBorderWidth()), GetBorderColor(),
            GetBorderLeftTopColor(style), GetBorderRightBottomColor(style), style, GetBorderDash(),
            GetTransparency());
    }
}

void CPWL_Wnd::DrawChildAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    for (CPWL_Wnd* child : m_aChildren) {
        if (!child)
            continue;
        // Passed down on each drawing pass, so a change made at the root reaches every level it
        // draws.
        child->m_dwDeviceLayout = m_dwDeviceLayout;
        const PWL_Matrix childMatrix = child->GetChildMatrix();
        if (isIdentity(childMatrix)) {
            child->DrawAppearance(device, user2Device);
        } else {
            // The child's matrix acts first and the parent's transform after it. The combined
            // matrix is a local whose address goes to the child, so it is valid for the length of
            // that call.
            const PWL_Matrix m =
                user2Device ? PWL_Matrix::concat(childMatrix, *user2Device) : childMatrix;
            child->DrawAppearance(device, &m);
        }
    }
}

void CPWL_Wnd::GetAppearanceStream(QByteArray& buffer)
{
    if (!IsValid() || !IsVisible())
        return;
    GetThisAppearanceStream(buffer);
    GetChildAppearanceStream(buffer);
}

void CPWL_Wnd::GetThisAppearanceStream(QByteArray& buffer)
{
    const PWL_FloatRect rect = GetWindowRect();
    if (rect.isEmpty())
        return;
    // Here the fill takes the whole window rectangle, whereas the device drawing leaves the border
    // out. The border operators follow it, since later content paints over earlier content.
    if (HasFlag(PWL_STYLE_BACKGROUND))
        buffer += GetRectFillAppStream(rect, GetBackgroundColor());
    if (HasFlag(PWL_STYLE_BORDER)) {
        const std::int32_t style = GetBorderStyle();
        buffer += GetBorderAppStream(rect, float(GetBorderWidth()), GetBorderColor(),
            GetBorderLeftTopColor(style), GetBorderRightBottomColor(style), style, GetBorderDash());
    }
}

void CPWL_Wnd::GetChildAppearanceStream(QByteArray& buffer)
{
    // Children append in list order after their parent's operators, which gives the same stacking
    // as on the device.
    for (CPWL_Wnd* child : m_aChildren)
        if (child)
            child->GetAppearanceStream(buffer);
}
