/*
 * Stacks children downwards from content y 0, so positions below the top are negative, and maps
 * content to the client area with a translation built from the scroll position. ResetFace sets
 * that translation on the stacked children and, when asked, places them too; ResetContent restacks
 * from a given child, while ResetAll only refreshes the matrices. SetScrollPos merely stores the
 * clamped position, so a matrix refresh has to follow before the children appear moved.
 */
#include "widgets/list_ctrl.h"

#include "widgets/device_draw.h"
#include "widgets/scroll_bar.h"

#include <algorithm>
#include <cmath>

void CPWL_ListCtrl::SetScrollPos(const PWL_FloatPoint& point)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; an inverted content rectangle pins the position to its lower bound.
    m_ptScroll.x = std::clamp(point.x, m_rcContent.x0, std::max(m_rcContent.x0, m_rcContent.x1));
    m_ptScroll.y = std::clamp(point.y, m_rcContent.y0, std::max(m_rcContent.y0, m_rcContent.y1));
}

void CPWL_ListCtrl::ResetFace(bool moveChildren, std::int32_t start)
{
    const PWL_FloatRect client = GetClientRect();
    const float width = client.width();
    const std::vector<CPWL_Wnd*>& children = GetChildren();
    const auto count = std::int32_t(children.size());
    float y = -m_fTopSpace;
    // Restacking from the middle continues below the previous child, so that child's rectangle
    // must already be current.
    if (start > 0 && start - 1 < count && children[size_t(start - 1)])
        y = children[size_t(start - 1)]->GetWindowRect().y0 - m_fItemSpace;
    const CPWL_Wnd* bar = GetVScrollBar();
    for (std::int32_t i = std::max(start, 0); i < count; ++i) {
        CPWL_Wnd* child = children[size_t(i)];
        // The scroll bar is not one of the stacked items.
        if (!child || child == bar)
            continue;
        const float left = child->GetItemLeftMargin();
        const float right = child->GetItemRightMargin();
        child->SetChildMatrix(
            PWL_Matrix::translate(client.x0 - m_ptScroll.x, client.y1 - m_ptScroll.y));
        if (moveChildren) {
            const float height = child->GetItemHeight(width - left - right);
            child->Move({left, y - height, width - right, y}, true, false);
            y = child->GetWindowRect().y0 - m_fItemSpace;
        }
    }
    // The loop leaves one item space after the last child, taken back here. Two children 20 tall
    // with all spaces 4 give a content bottom of -52, matching the 52 that GetContentsHeight
    // returns.
    if (moveChildren)
        m_rcContent = {0, y + m_fItemSpace - m_fBottomSpace, width, 0};
}

void CPWL_ListCtrl::ResetContent(std::int32_t start)
{
    start = std::max(start, 0);
    if (start < std::int32_t(GetChildren().size()))
        ResetFace(true, start);
}

void CPWL_ListCtrl::ResetAll()
{
    ResetFace(false, 0);
}

void CPWL_ListCtrl::RePosChildWnd()
{
    ResetAll();
}

float CPWL_ListCtrl::GetContentsHeight(float widthLimit)
{
    float height = m_fTopSpace;
    const auto border = float(GetBorderWidth());
    if (widthLimit > border * 2) {
        const CPWL_Wnd* bar = GetVScrollBar();
        for (CPWL_Wnd* child : GetChildren()) {
            if (!child || child == bar)
                continue;
            height += child->GetItemHeight(widthLimit - border * 2 - child->GetItemLeftMargin() -
                          child->GetItemRightMargin()) +
                m_fItemSpace;
        }
        height -= m_fItemSpace;
    }
    return height + m_fBottomSpace;
}

std::int32_t CPWL_ListCtrl::GetItemIndex(const CPWL_Wnd* child) const
{
    const std::vector<CPWL_Wnd*>& children = GetChildren();
    const auto it = std::find(children.begin(), children.end(), child);
    return it == children.end() || !child ? -1 : std::int32_t(it - children.begin());
}

PWL_FloatPoint CPWL_ListCtrl::ClientToContent(const PWL_FloatPoint& point) const
{
    const PWL_FloatRect client = GetClientRect();
    return {point.x - client.x0 + m_ptScroll.x, point.y - client.y1 + m_ptScroll.y};
}

float CPWL_ListCtrl::WheelScrollPos(short delta, float step) const
{
    const float y0 = m_ptScroll.y;
    float y = delta <= 0 ? y0 - step : y0 + step;
    // With content from -200 to 0 and a client height of 80 the range is -120 to 0, so a step of
    // 30 down from -100 stops at -120.
    y = std::min(y, m_rcContent.y1);
    y = std::max(y, m_rcContent.y0 + GetClientRect().height());
    return std::max(y, m_rcContent.y0);
}

void CPWL_ListCtrl::DrawChildAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect client = GetClientRect();
    const PWL_FloatRect clip = user2Device ? user2Device->map(client) : client;
    device->saveState();
    device->setClipRect(QRect(
        int(clip.x0), int(clip.y0), int(clip.x1) - int(clip.x0), int(clip.y1) - int(clip.y0)));
    for (CPWL_Wnd* child : GetChildren()) {
        if (!child)
            continue;
        const PWL_FloatRect r = child->ChildToParent(child->GetWindowRect());
        // Skips children wholly above or below the client area; one that only touches its edge is
        // still drawn.
        if (r.y1 < client.y0 || r.y0 > client.y1)
            continue;
        child->SetDeviceLayout(GetDeviceLayout());
        const PWL_Matrix childMatrix = child->GetChildMatrix();
        const PWL_Matrix m =
            user2Device ? PWL_Matrix::concat(childMatrix, *user2Device) : childMatrix;
        child->DrawAppearance(device, &m);
    }
    device->restoreState();
}
