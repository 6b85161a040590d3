/*
 * Shows a column of selectable rows, each with an icon and a label, and keeps it in step with a
 * vertical scroll bar. The outer list creates one content window, which creates a fixed number of
 * rows, addressed by child index. Clicks, drags and arrow keys change the selection in the
 * content, which scrolls the row into view and notifies the outer list, and that passes the
 * position to the bar. Scroll positions are y coordinates growing upwards, so scrolling down makes
 * them negative. The outer list's setters do nothing until the content window exists.
 */
#include "widgets/icon_list.h"

#include <algorithm>

#include <QGuiApplication>

#include "widgets/device_draw.h"
#include "widgets/icon.h"
#include "widgets/label.h"
#include "widgets/scroll_bar.h"

namespace {

constexpr float kRowHeight = 20.0f;
constexpr float kRowSpace = 4.0f;
constexpr float kIconLeft = 10.0f;
constexpr float kIconWidth = 20.0f;
constexpr float kLabelLeft = 40.0f;
constexpr float kLabelFontSize = 12.0f;
constexpr float kWheelStep = 30.0f;
constexpr float kSmallStep = 13.0f;
constexpr std::uint32_t kVK_Up = 0x26;
constexpr std::uint32_t kVK_Down = 0x28;

}  // namespace

float GetIconListScrollStep()
{
    return 20.0f;
}

// ---- CPWL_IconList_Item

QByteArray CPWL_IconList_Item::GetClassName() const
{
    return QByteArrayLiteral("CPWL_IconList_Item");
}

float CPWL_IconList_Item::GetItemHeight(float width)
{
    (void)width;
    return kRowHeight;
}

void CPWL_IconList_Item::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM lcp = cp;
    lcp.pParentWnd = this;
    lcp.dwFlags = 0x84000084;
    lcp.sTextColor = CPWL_WidgetColor(COLORTYPE_GRAY, 0.0f);
    lcp.fFontSize = kLabelFontSize;
    m_pText = new CPWL_Label;
    m_pText->Create(lcp);
}

void CPWL_IconList_Item::RePosChildWnd()
{
    if (!m_pText)
        return;
    PWL_FloatRect r = GetClientRect();
    // The icon takes x 10 to 30 in the normal layout, so a label starting at 40 leaves a gap of
    // 10.
    r.x0 += kLabelLeft;
    m_pText->Move(r, true, false);
}

PWL_FloatRect CPWL_IconList_Item::GetIconRect() const
{
    const PWL_FloatRect c = GetClientRect();
    // The mirrored layout puts the icon flush with the right edge: in a client area from 0 to 200
    // it spans 180 to 200 instead of 10 to 30.
    if (GetDeviceLayout())
        return {c.x1 - kIconWidth, c.y0, c.x1, c.y1};
    return {c.x0 + kIconLeft, c.y0, c.x0 + kIconLeft + kIconWidth, c.y1};
}

void CPWL_IconList_Item::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect client = GetClientRect();
    // The background is painted first so that the icon stays on top. Its colour depends on the
    // focus of the parent window, not of the row.
    if (m_bSelected) {
        const CPWL_Wnd* parent = GetParentWindow();
        const bool focused = parent && parent->IsFocused();
        const CPWL_WidgetColor color = focused ? CPWL_WidgetColor(COLORTYPE_RGB, 0.0f, 0.2f, 0.443f)
                                               : CPWL_WidgetColor(COLORTYPE_GRAY, 0.75f);
        DrawFillRect(device, user2Device, client, ColorToARGB(color, GetTransparency()));
    }
    // The outline takes the label's text colour, so SetSelected and the focus handlers recolour
    // the icon too. Disabling a row greys only the fill here.
    const CPWL_WidgetColor stroke = m_pText ? m_pText->GetTextColor() : CPWL_WidgetColor();
    const CPWL_WidgetColor fill = IsEnabled() ? m_crIcon : CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f);
    DrawIconOnDevice(
        device, user2Device, m_nIconIndex, GetIconRect(), fill, stroke, GetTransparency());
}

// Gives white text on the selection background and black otherwise. It does not invalidate the row
// itself; SetItemSelected does that after the call.
void CPWL_IconList_Item::SetSelected(bool selected)
{
    m_bSelected = selected;
    if (m_pText)
        m_pText->SetTextColor(CPWL_WidgetColor(COLORTYPE_GRAY, selected ? 1.0f : 0.0f));
}

void CPWL_IconList_Item::SetIconType(std::int32_t icon)
{
    m_nIconIndex = icon;
    InvalidateRect();
}

void CPWL_IconList_Item::SetText(const QString& text)
{
    if (m_pText)
        m_pText->SetText(text);
}

QString CPWL_IconList_Item::GetText() const
{
    return m_pText ? m_pText->GetText() : QString();
}

void CPWL_IconList_Item::OnSetFocus()
{
    if (m_pText)
        m_pText->SetTextColor(CPWL_WidgetColor(COLORTYPE_GRAY, m_bSelected ? 1.0f : 0.0f));
    InvalidateRect();
}

void CPWL_IconList_Item::OnKillFocus()
{
    // The text turns grey whether or not the row is selected. m_bSelected is kept, so OnSetFocus
    // can bring back white or black.
    if (m_pText)
        m_pText->SetTextColor(CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f));
    InvalidateRect();
}

// ---- CPWL_IconList_Content

CPWL_IconList_Content::CPWL_IconList_Content(std::int32_t listCount)
    : m_nListCount(listCount)
{}

void CPWL_IconList_Content::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    // GetItem finds rows by their position among the children, so no other child may be created
    // before them.
    for (std::int32_t i = 0; i < m_nListCount; ++i) {
        PWL_CREATEPARAM icp = cp;
        icp.pParentWnd = this;
        icp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_NOREFRESHCLIP;
        auto* item = new CPWL_IconList_Item;
        item->Create(icp);
    }
    // Spacing and layout come before the measurements below, which read the resulting content
    // rectangle.
    SetItemSpace(kRowSpace);
    ResetContent(0);
    if (CPWL_Wnd* parent = GetParentWindow()) {
        const PWL_FloatRect content = GetContentRect();
        const PWL_FloatRect client = GetClientRect();
        CPWL_ScrollInfo info;
        info.fContentMin = content.y0;
        info.fContentMax = content.y1;
        info.fPlateWidth = client.height();
        info.fBigStep = client.height();
        info.fSmallStep = kSmallStep;
        parent->OnNotify(
            this, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));
    }
}

bool CPWL_IconList_Content::OnLButtonDown(const PWL_FloatPoint& point)
{
    SetFocus();
    // Capture keeps the drag coming here when the pointer leaves the window; OnLButtonUp ends both
    // the capture and the drag.
    SetCapture();
    m_bMouseDown = true;
    const std::int32_t index = FindItemAtPoint(point);
    SetSelect(index);
    ScrollToItem(index);
    return true;
}

bool CPWL_IconList_Content::OnLButtonUp(const PWL_FloatPoint& point)
{
    (void)point;
    m_bMouseDown = false;
    ReleaseCapture();
    return true;
}

bool CPWL_IconList_Content::OnMouseMove(const PWL_FloatPoint& point)
{
    if (m_bMouseDown) {
        // SetSelect returns early while the pointer stays on one row, so the listener hears only
        // of changes during a drag.
        const std::int32_t index = FindItemAtPoint(point);
        SetSelect(index);
        ScrollToItem(index);
    }
    return true;
}

bool CPWL_IconList_Content::OnKeyDown(std::uint32_t key)
{
    if (key == kVK_Up) {
        if (m_nSelectIndex > 0) {
            const std::int32_t index = m_nSelectIndex - 1;
            SetSelect(index);
            ScrollToItem(index);
        }
        return true;
    }
    if (key == kVK_Down) {
        // The selection stops at the last row without wrapping, and the key still counts as
        // handled. From -1 this picks row 0.
        if (m_nSelectIndex < m_nListCount - 1) {
            const std::int32_t index = m_nSelectIndex + 1;
            SetSelect(index);
            ScrollToItem(index);
        }
        return true;
    }
    return false;
}

std::int32_t CPWL_IconList_Content::FindItemAtPoint(const PWL_FloatPoint& point) const
{
    // The last child whose top edge is above the point wins, which relies on rows running
    // downwards in child order. With tops at 100, 76 and 52, y = 60 gives row 1, and so does y =
    // 54 in the gap below it. A point above the rows gives 0, one below them the last row; x is
    // ignored.
    std::int32_t found = 0;
    const std::vector<CPWL_Wnd*>& children = GetChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        const CPWL_Wnd* child = children[i];
        if (!child)
            continue;
        if (child->ChildToParent(child->GetWindowRect()).y1 > point.y)
            found = std::int32_t(i);
    }
    return found;
}

void CPWL_IconList_Content::ScrollToItem(std::int32_t index)
{
    CPWL_IconList_Item* item = GetItem(index);
    if (!item)
        return;
    const PWL_FloatRect client = GetClientRect();
    // window is the row's place in the content and mapped its place in the scrolled view:
    // visibility is tested with mapped, the new position is computed from window.
    const PWL_FloatRect window = item->GetWindowRect();
    const PWL_FloatRect mapped = item->ChildToParent(window);
    if (mapped.y0 > client.y0 && mapped.y1 < client.y1)
        return;
    PWL_FloatPoint pos = GetScrollPos();
    // The scroll position is the content y shown at the top of the view. A row above the view
    // moves to its top; for a row below, with y0 = -148 and a view height of 100, position -48
    // puts its lower edge at the bottom.
    if (mapped.y1 > client.y1)
        pos.y = window.y1;
    else if (client.y0 > mapped.y0)
        pos.y = window.y0 + client.height();
    SetScrollPos(pos);
    ResetAll();
    InvalidateRect();
    if (CPWL_Wnd* parent = GetParentWindow()) {
        // Read back so that the bar gets the position the content now holds. The message carries a
        // pointer to this local, valid only during the call.
        float y = GetScrollPos().y;
        parent->OnNotify(
            this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
    }
}

void CPWL_IconList_Content::SetSelect(std::int32_t index)
{
    if (index == m_nSelectIndex)
        return;
    SetItemSelected(m_nSelectIndex, false);
    SetItemSelected(index, true);
    // Stored before the listener is called, so it can already see the new selection. A negative
    // index clears the selection without a notification.
    m_nSelectIndex = index;
    if (index >= 0) {
        if (IPWL_IconList_Notify* notify = GetNotify())
            notify->OnSelectionChanged(index);
    }
}

void CPWL_IconList_Content::SetItemSelected(std::int32_t index, bool selected)
{
    if (CPWL_IconList_Item* item = GetItem(index)) {
        item->SetSelected(selected);
        item->InvalidateRect();
    }
}

CPWL_IconList_Item* CPWL_IconList_Content::GetItem(std::int32_t index) const
{
    const std::vector<CPWL_Wnd*>& children = GetChildren();
    // The class name is compared before the static_cast, so a child of another class gives null,
    // as an index out of range does.
    if (index < 0 || size_t(index) >= children.size() || !children[size_t(index)] ||
        children[size_t(index)]->GetClassName() != "CPWL_IconList_Item")
        return nullptr;
    return static_cast<CPWL_IconList_Item*>(children[size_t(index)]);
}

// ---- CPWL_IconList

CPWL_IconList::CPWL_IconList(std::int32_t listCount)
    : m_nListCount(listCount)
{}

void CPWL_IconList::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM ccp = cp;
    ccp.pParentWnd = this;
    ccp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE;
    // The pointer is set before Create because the content's CreateChildWnd sends scroll
    // information back here, and OnNotify then needs it to place the content.
    m_pListContent = new CPWL_IconList_Content(m_nListCount);
    m_pListContent->Create(ccp);
}

void CPWL_IconList::RePosChildWnd()
{
    CPWL_Wnd::RePosChildWnd();
    if (m_pListContent)
        m_pListContent->Move(GetClientRect(), true, false);
}

void CPWL_IconList::OnCreated()
{
    // A right-to-left desktop mirrors the rows unless the owner set the layout already.
    if (!GetDeviceLayout() && QGuiApplication::isRightToLeft())
        SetDeviceLayout(1);
    if (CPWL_ScrollBar* bar = GetVScrollBar()) {
        bar->RemoveFlag(PWL_STYLE_AUTOTRANSPARENT);
        bar->SetTransparency(255);
    }
}

void CPWL_IconList::SetFocus()
{
    if (m_pListContent)
        m_pListContent->SetFocus();
}

void CPWL_IconList::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
    if (wParam != SBT_VSCROLL)
        return;
    CPWL_ScrollBar* bar = GetVScrollBar();
    switch (msg) {
    case PWL_MSG_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const CPWL_ScrollInfo*>(lParam);
        if (!info || !bar)
            break;
        // A view height of 100 with content 140 high shows the bar. The children are placed again
        // only when its visibility changes.
        if (info->fPlateWidth < info->fContentMax - info->fContentMin) {
            if (!bar->IsVisible()) {
                bar->SetVisible(true);
                RePosChildWnd();
            }
        } else {
            if (bar->IsVisible()) {
                bar->SetVisible(false);
                RePosChildWnd();
            }
            // With everything in view an earlier offset is dropped; otherwise rows could stay
            // scrolled away with no bar to bring them back.
            if (m_pListContent)
                m_pListContent->SetScrollPos({0, 0});
        }
        bar->OnNotify(this, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, lParam);
        break;
    }
    case PWL_MSG_SETSCROLLPOS:
        if (bar)
            bar->OnNotify(this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, lParam);
        break;
    case PWL_MSG_SCROLLWINDOW:
        if (m_pListContent && lParam) {
            const float pos = *reinterpret_cast<const float*>(lParam);
            m_pListContent->SetScrollPos({0, pos});
            m_pListContent->ResetAll();
            m_pListContent->InvalidateRect();
        }
        break;
    default:
        break;
    }
}

bool CPWL_IconList::OnMouseWheel(short delta, const PWL_FloatPoint& point)
{
    (void)point;
    if (!m_pListContent)
        return false;
    const PWL_FloatRect content = m_pListContent->GetContentRect();
    // Content that fits is not scrolled and the event is reported as unhandled; the same happens
    // below when the position would not change.
    if (!(content.y1 - content.y0 > m_pListContent->GetClientRect().height()))
        return false;
    const PWL_FloatPoint old = m_pListContent->GetScrollPos();
    float y = m_pListContent->WheelScrollPos(delta, kWheelStep);
    if (y == old.y)
        return false;
    m_pListContent->SetScrollPos({old.x, y});
    m_pListContent->ResetAll();
    m_pListContent->InvalidateRect();
    if (CPWL_ScrollBar* bar = GetVScrollBar())
        bar->OnNotify(this, PWL_MSG_SETSCROLLPOS, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&y));
    return true;
}

void CPWL_IconList::SetNotify(IPWL_IconList_Notify* notify)
{
    if (m_pListContent)
        m_pListContent->SetNotify(notify);
}

void CPWL_IconList::EnableNotify(bool enable)
{
    if (m_pListContent)
        m_pListContent->EnableNotify(enable);
}

void CPWL_IconList::SetSelect(std::int32_t index)
{
    if (m_pListContent)
        m_pListContent->SetSelect(index);
}

void CPWL_IconList::SetTopItem(std::int32_t index)
{
    // A row already inside the view stays where it is, and one below the view ends at its bottom
    // edge, so the row reaches the top only when it was above.
    if (m_pListContent)
        m_pListContent->ScrollToItem(index);
}

void CPWL_IconList::SetIconFillColor(const CPWL_WidgetColor& color)
{
    if (!m_pListContent)
        return;
    for (CPWL_Wnd* child : m_pListContent->GetChildren()) {
        if (child && child->GetClassName() == "CPWL_IconList_Item") {
            static_cast<CPWL_IconList_Item*>(child)->SetIconFillColor(color);
            child->InvalidateRect();
        }
    }
}

void CPWL_IconList::SetListIcon(std::int32_t index, std::int32_t icon)
{
    if (CPWL_IconList_Item* item = m_pListContent ? m_pListContent->GetItem(index) : nullptr)
        item->SetIconType(icon);
}

void CPWL_IconList::SetListString(std::int32_t index, const QString& text)
{
    if (CPWL_IconList_Item* item = m_pListContent ? m_pListContent->GetItem(index) : nullptr)
        item->SetText(text);
}

float CPWL_IconList::GetContentHeight() const
{
    if (!m_pListContent)
        return 0;
    const PWL_FloatRect r = m_pListContent->GetContentRect();
    return r.y1 - r.y0;
}

float CPWL_IconList::GetScrollPos() const
{
    // Flips the sign, so 48 units scrolled down, held as y = -48, are returned as 48.
    // ScrollContentTo does the reverse.
    return m_pListContent ? -m_pListContent->GetScrollPos().y : 0;
}

void CPWL_IconList::ScrollContentTo(float pos)
{
    if (!m_pListContent)
        return;
    m_pListContent->SetScrollPos({m_pListContent->GetScrollPos().x, -pos});
    m_pListContent->ResetAll();
    m_pListContent->InvalidateRect();
}
