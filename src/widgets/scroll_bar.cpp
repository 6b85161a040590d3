/*
 * Turns presses, drags and timer ticks on the bar's child buttons into a scroll position, and
 * turns that position back into the thumb's rectangle. CPWL_SBButton holds no scroll logic: it
 * passes mouse events to the bar's OnNotify, which steps or drags m_sData, then calls
 * MovePosButton and NotifyScrollWindow. Positions inside m_sData count from 0 at the left or top;
 * content coordinates appear only where messages enter or leave, converted with m_OriginInfo. The
 * y axis points up, so a vertical bar has its minimum button at the high y end and its position
 * grows as y falls. The child buttons must exist before a range is set, because SetScrollRange
 * stores nothing without the thumb.
 */
#include "widgets/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "widgets/device_draw.h"

using qx::widgets::StreamText;

namespace {

// All four edges count as inside, so a point on the border shared by two areas lies in both.
bool containsPoint(const PWL_FloatRect& r, const PWL_FloatPoint& p)
{
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// Alpha must be 0 to 255, and the mask keeps stray high bits of rgb out of it: argb(150, 0x646464)
// gives 0x96646464.
std::uint32_t argb(std::int32_t alpha, std::uint32_t rgb)
{
    return std::uint32_t(alpha) << 24 | (rgb & 0xFFFFFF);
}

// The arrow triangle of a button around the centre of its client area; false for the thumb.
bool arrowTriangle(std::intptr_t barType, std::int32_t buttonType, const PWL_FloatPoint& c,
    PWL_FloatPoint (&pts)[3])
{
    // From here the sign of a 1-unit offset decides the direction. The maximum arrow points right
    // or down, the minimum arrow left or up; for the thumb, pts is left untouched.
    const bool forward = buttonType == PSBT_MAX;
    if (buttonType != PSBT_MIN && !forward)
        return false;
    if (barType == SBT_HSCROLL) {
        const float tip = forward ? 1.0f : -1.0f;
        pts[0] = {c.x + tip, c.y};
        pts[1] = {c.x - tip, c.y + 2};
        pts[2] = {c.x - tip, c.y - 2};
    } else {
        // The base lies on the side opposite the tip: with the centre at y = 50, the maximum arrow
        // has its base at 51 and its tip at 49, so it points down.
        const float base = forward ? 1.0f : -1.0f;
        pts[0] = {c.x - 2, c.y + base};
        pts[1] = {c.x + 2, c.y + base};
        pts[2] = {c.x, c.y - base};
    }
    return true;
}

// Colour of the marks on disabled vertical buttons. Its alpha is fixed at 255, so these marks do
// not follow the window's transparency.
const std::uint32_t kOpaqueHalfGray = ColorToARGB(CPWL_WidgetColor(COLORTYPE_GRAY, 0.5f), 255);

}  // namespace

// ---- Range and scroll state -----------------------------------------------------------------

void PWL_FLOATRANGE::Set(float min, float max)
{
    fMin = std::min(min, max);
    fMax = std::max(min, max);
}

bool PWL_FLOATRANGE::In(float x) const
{
    return (IsFloatBigger(x, fMin) || IsFloatEqual(x, fMin)) &&
        (IsFloatSmaller(x, fMax) || IsFloatEqual(x, fMax));
}

void PWL_SCROLL_PRIVATEDATA::SetScrollRange(float min, float max)
{
    // The range must be stored first, since the clamps below compare with its new, ordered bounds.
    // Shrinking 0..200 to 0..120 with the position at 150 pulls it to 120.
    ScrollRange.Set(min, max);
    if (IsFloatSmaller(fScrollPos, ScrollRange.fMin))
        fScrollPos = ScrollRange.fMin;
    if (IsFloatBigger(fScrollPos, ScrollRange.fMax))
        fScrollPos = ScrollRange.fMax;
}

bool PWL_SCROLL_PRIVATEDATA::SetPos(float pos)
{
    // An outside position is rejected, not clamped, and callers build on this: the step methods
    // fall back to a bound on false, and the drag code clamps before calling. The tolerance in
    // In() keeps rounding at a bound from causing a rejection.
    if (!ScrollRange.In(pos))
        return false;
    fScrollPos = pos;
    return true;
}

void PWL_SCROLL_PRIVATEDATA::AddSmall()
{
    // A step that would overshoot lands exactly on the bound. In a range of 0..200 with a step of
    // 10, position 195 asks for 205, is refused, and goes to 200. The other three step methods
    // work the same way.
    if (!SetPos(fScrollPos + fSmallStep))
        SetPos(ScrollRange.fMax);
}

void PWL_SCROLL_PRIVATEDATA::SubSmall()
{
    if (!SetPos(fScrollPos - fSmallStep))
        SetPos(ScrollRange.fMin);
}

void PWL_SCROLL_PRIVATEDATA::AddBig()
{
    if (!SetPos(fScrollPos + fBigStep))
        SetPos(ScrollRange.fMax);
}

void PWL_SCROLL_PRIVATEDATA::SubBig()
{
    if (!SetPos(fScrollPos - fBigStep))
        SetPos(ScrollRange.fMin);
}

// ---- Buttons --------------------------------------------------------------------------------

CPWL_SBButton::CPWL_SBButton(std::intptr_t scrollBarType, std::int32_t buttonType)
    : m_eScrollBarType(scrollBarType)
    , m_eSBButtonType(buttonType)
{}

QByteArray CPWL_SBButton::GetClassName() const
{
    return QByteArrayLiteral("CPWL_SBButton");
}

void CPWL_SBButton::OnCreate(PWL_CREATEPARAM& cp)
{
    cp.eCursorType = PWL_CURSOR_ARROW;
}

bool CPWL_SBButton::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    // The message carries the address of the caller's point, so the parent must read it during the
    // call. For an arrow the first scroll step happens inside this call, before m_bMouseDown is
    // set and the mouse is captured.
    if (CPWL_Wnd* parent = GetParentWindow())
        parent->OnNotify(this, PWL_MSG_LBUTTONDOWN, 0, reinterpret_cast<std::intptr_t>(&point));
    m_bMouseDown = true;
    // Capture keeps mouse events coming to this button when the pointer leaves it, which a thumb
    // drag depends on.
    SetCapture();
    return true;
}

bool CPWL_SBButton::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    if (CPWL_Wnd* parent = GetParentWindow())
        parent->OnNotify(this, PWL_MSG_LBUTTONUP, 0, reinterpret_cast<std::intptr_t>(&point));
    m_bMouseDown = false;
    ReleaseCapture();
    return true;
}

bool CPWL_SBButton::OnMouseMove(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnMouseMove(point);
    // Moves are passed on whether or not the button is pressed; the bar decides with its own
    // m_bMouseDown whether they are a drag.
    if (CPWL_Wnd* parent = GetParentWindow())
        parent->OnNotify(this, PWL_MSG_MOUSEMOVE, 0, reinterpret_cast<std::intptr_t>(&point));
    return true;
}

// Appends PDF content operators to the buffer after those of the base class. The q and Q pair
// keeps the black fill set here from leaking into what follows. The thumb gets no drawing of its
// own, just the empty pair.
void CPWL_SBButton::GetThisAppearanceStream(QByteArray& buffer)
{
    CPWL_Wnd::GetThisAppearanceStream(buffer);
    if (!IsVisible())
        return;
    const PWL_FloatRect window = GetWindowRect();
    if (window.isEmpty())
        return;
    StreamText out;
    out << "q\n";
    PWL_FloatPoint pts[3];
    // The triangle is up to 4 units across and 2 deep, so smaller buttons go without it. The size
    // tests come first, and the points are used only when arrowTriangle has filled them.
    if (IsFloatBigger(window.width(), 4) && IsFloatBigger(window.height(), 2) &&
        arrowTriangle(m_eScrollBarType, m_eSBButtonType, GetCenterPoint(), pts)) {
        out << "0 g\n";
        out.point(pts[0].x, pts[0].y) << " m\n";
        out.point(pts[1].x, pts[1].y) << " l\n";
        out.point(pts[2].x, pts[2].y) << " l\n";
        out.point(pts[0].x, pts[0].y) << " l f\n";
    }
    out << "Q\n";
    buffer += out.bytes();
}

void CPWL_SBButton::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    if (!IsVisible())
        return;
    const PWL_FloatRect window = GetWindowRect();
    if (window.isEmpty())
        return;
    const std::int32_t alpha = GetTransparency();
    const PWL_FloatPoint c = GetCenterPoint();

    // Horizontal buttons keep the base class look and add a triangle to the arrows. Vertical ones
    // skip the base class and paint their whole face below.
    if (m_eScrollBarType == SBT_HSCROLL) {
        CPWL_Wnd::DrawThisAppearance(device, user2Device);
        PWL_FloatPoint pts[3];
        if (IsFloatBigger(window.width(), 4) && IsFloatBigger(window.height(), 2) &&
            arrowTriangle(m_eScrollBarType, m_eSBButtonType, c, pts))
            FillPolygonOnDevice(device, user2Device, pts, 3, argb(alpha, 0));
        return;
    }

    // Vertical: a gray outline with a white inner line, then the shaded face.
    StrokeRectOnDevice(device, user2Device, window, argb(alpha, 0x646464), 0.0f);
    StrokeRectOnDevice(
        device, user2Device, DeflateFloatRect(window, 0.5f), argb(alpha, 0xFFFFFF), 1.0f);
    const float L = window.x0, B = window.y0, T = window.y1;

    if (m_eSBButtonType == PSBT_MIN || m_eSBButtonType == PSBT_MAX) {
        const PWL_FloatRect face = DeflateFloatRect(window, 1.0f);
        if (IsEnabled())
            DrawGrayGradient(device, user2Device, true, false, face, alpha, 80, 220);
        else
            DrawFillRect(device, user2Device, face, 0xFFFFFFFF);
        // The chevrons are placed from the lower left corner and reach up to B + 6, hence the
        // height test. They span L + 4 to L + 8, which is centred on a button 12 wide, the value
        // of PWL_SCROLLBAR_WIDTH. The seventh point repeats the first to close the outline.
        if (IsFloatBigger(window.height(), 6)) {
            const PWL_FloatPoint up[7] = {{L + 4, B + 4}, {L + 4, B + 3}, {L + 6, B + 5},
                {L + 8, B + 3}, {L + 8, B + 4}, {L + 6, B + 6}, {L + 4, B + 4}};
            const PWL_FloatPoint down[7] = {{L + 4, B + 5}, {L + 4, B + 6}, {L + 6, B + 4},
                {L + 8, B + 6}, {L + 8, B + 5}, {L + 6, B + 3}, {L + 4, B + 5}};
            FillPolygonOnDevice(device, user2Device, m_eSBButtonType == PSBT_MIN ? up : down, 7,
                IsEnabled() ? argb(alpha, 0xFFFFFF) : kOpaqueHalfGray);
        }
        return;
    }

    // The thumb: ten shaded vertical lines and three grip lines.
    if (IsEnabled()) {
        static constexpr std::uint32_t shades[10] = {0xD2D2D2, 0xDCDCDC, 0xF0F0F0, 0xF0F0F0,
            0xD2D2D2, 0xB4B4B4, 0x969696, 0x969696, 0xB4B4B4, 0xD2D2D2};
        // Ten lines of width 1 centred on L + 1.5 to L + 10.5 cover L + 1 to L + 11, which leaves
        // a margin of 1 on both sides of a thumb 12 wide. Changing the bar width means changing
        // the shade table too.
        float x = L + 1.5f;
        for (std::uint32_t shade : shades) {
            StrokeLineOnDevice(
                device, user2Device, {x, B + 1}, {x, T - 1}, argb(alpha, shade), 1.0f);
            x += 1.0f;
        }
    } else {
        DrawFillRect(device, user2Device, DeflateFloatRect(window, 0.5f), 0xFFFFFFFF);
    }
    if (IsFloatBigger(window.height(), 8)) {
        const std::uint32_t grip = IsEnabled() ? argb(alpha, 0x787878) : kOpaqueHalfGray;
        // The grip lines are 2 units apart and 5 long; with their width they need about 5 units of
        // height, so thumbs of 8 or less are left plain.
        for (float y : {c.y - 2.25f, c.y - 0.25f, c.y + 1.75f})
            StrokeLineOnDevice(device, user2Device, {c.x - 2.5f, y}, {c.x + 2.5f, y}, grip, 1.0f);
    }
}

// ---- The bar --------------------------------------------------------------------------------

CPWL_ScrollBar::CPWL_ScrollBar(std::intptr_t scrollBarType)
    : m_sbType(scrollBarType)
{}

QByteArray CPWL_ScrollBar::GetClassName() const
{
    return QByteArrayLiteral("CPWL_ScrollBar");
}

void CPWL_ScrollBar::OnCreate(PWL_CREATEPARAM& cp)
{
    cp.eCursorType = PWL_CURSOR_ARROW;
}

float CPWL_ScrollBar::GetScrollBarWidth() const
{
    return IsVisible() ? PWL_SCROLLBAR_WIDTH : 0.0f;
}

void CPWL_ScrollBar::CreateChildWnd(const PWL_CREATEPARAM& cp)
{
    PWL_CREATEPARAM bcp = cp;
    bcp.pParentWnd = this;
    bcp.nBorderStyle = PBS_BEVELED;
    bcp.dwBorderWidth = 2;
    bcp.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_BORDER | PWL_STYLE_BACKGROUND | PWL_STYLE_VISIBLE |
        PWL_STYLE_NOREFRESHCLIP;
    // The null tests let this run again without replacing buttons that already exist.
    if (!m_pMinButton) {
        m_pMinButton = new CPWL_SBButton(m_sbType, PSBT_MIN);
        m_pMinButton->Create(bcp);
    }
    if (!m_pMaxButton) {
        m_pMaxButton = new CPWL_SBButton(m_sbType, PSBT_MAX);
        m_pMaxButton->Create(bcp);
    }
    if (!m_pPosButton) {
        m_pPosButton = new CPWL_SBButton(m_sbType, PSBT_POS);
        m_pPosButton->Create(bcp);
        // The thumb stays hidden until SetScrollRange supplies a range; until then MovePosButton
        // returns early and track clicks do nothing.
        m_pPosButton->SetVisible(false);
    }
}

// Places the arrow buttons at the two ends, then the thumb between them. Full buttons need more
// than 9 * 2 + 2 * 2 = 22 units of length. Below that they share what is left after reserving 4: a
// length of 20 gives two buttons of 8. At 4 or less nothing is left for them and the bar hides
// itself.
void CPWL_ScrollBar::RePosChildWnd()
{
    const PWL_FloatRect client = GetClientRect();
    PWL_FloatRect minRect, maxRect;
    if (m_sbType == SBT_HSCROLL) {
        const float w = client.x1 - client.x0;
        if (IsFloatBigger(
                w, PWL_SCROLLBAR_BUTTON_WIDTH * 2 + PWL_SCROLLBAR_POSBUTTON_MINWIDTH * 2)) {
            minRect = {client.x0, client.y0, client.x0 + PWL_SCROLLBAR_BUTTON_WIDTH, client.y1};
            maxRect = {client.x1 - PWL_SCROLLBAR_BUTTON_WIDTH, client.y0, client.x1, client.y1};
        } else {
            const float half = (w - PWL_SCROLLBAR_POSBUTTON_MINWIDTH * 2) / 2;
            if (IsFloatBigger(half, 0)) {
                minRect = {client.x0, client.y0, client.x0 + half, client.y1};
                maxRect = {client.x1 - half, client.y0, client.x1, client.y1};
            } else {
                SetVisible(false);
            }
        }
    } else {
        const float h = client.y1 - client.y0;
        if (IsFloatBigger(
                h, PWL_SCROLLBAR_BUTTON_WIDTH * 2 + PWL_SCROLLBAR_POSBUTTON_MINWIDTH * 2)) {
            // The minimum button takes the high y end, which is the top.
            minRect = {client.x0, client.y1 - PWL_SCROLLBAR_BUTTON_WIDTH, client.x1, client.y1};
            maxRect = {client.x0, client.y0, client.x1, client.y0 + PWL_SCROLLBAR_BUTTON_WIDTH};
        } else {
            const float half = (h - PWL_SCROLLBAR_POSBUTTON_MINWIDTH * 2) / 2;
            if (IsFloatBigger(half, 0)) {
                minRect = {client.x0, client.y1 - half, client.x1, client.y1};
                maxRect = {client.x0, client.y0, client.x1, client.y0 + half};
            } else {
                SetVisible(false);
            }
        }
    }
    if (m_pMinButton)
        m_pMinButton->Move(minRect, true, false);
    if (m_pMaxButton)
        m_pMaxButton->Move(maxRect, true, false);
    // Must come last: the thumb is placed within GetScrollArea, which measures the minimum button
    // just moved.
    MovePosButton(false);
}

// The track between the arrows, less a gap of 1 at each end. One button's length serves for both
// ends, since RePosChildWnd makes them equal. A horizontal client of 0..100 with buttons of 9
// gives 10..90. Without enough room the area collapses to zero length at its start; before the
// buttons exist it is the whole client area.
PWL_FloatRect CPWL_ScrollBar::GetScrollArea() const
{
    const PWL_FloatRect client = GetClientRect();
    if (!m_pMinButton || !m_pMaxButton)
        return client;
    const PWL_FloatRect minRect = m_pMinButton->GetWindowRect();
    PWL_FloatRect area;
    if (m_sbType == SBT_HSCROLL) {
        const float L = minRect.x1 - minRect.x0;
        const float start = client.x0 + L + 1;
        area = client.x1 - client.x0 > L * 2 + 2
            ? PWL_FloatRect {start, client.y0, client.x1 - L - 1, client.y1}
            : PWL_FloatRect {start, client.y0, start, client.y1};
    } else {
        const float L = minRect.y1 - minRect.y0;
        const float start = client.y0 + L + 1;
        area = client.y1 - client.y0 > L * 2 + 2
            ? PWL_FloatRect {client.x0, start, client.x1, client.y1 - L - 1}
            : PWL_FloatRect {client.x0, start, client.x1, start};
    }
    return NormalizeFloatRect(area);
}

// Maps a scroll position to a coordinate on the track. The factor is the range plus the visible
// extent, which is the full content length when the content overflows. With range 0..200, extent
// 100 and a track 150 high, position 50 lies 150 * 50 / 300 = 25 below the top. The range's
// minimum is not subtracted, so the mapping counts on a range starting at 0, as OnNotify sets it.
float CPWL_ScrollBar::TrueToFace(float pos) const
{
    const PWL_FloatRect area = GetScrollArea();
    float factor = m_sData.ScrollRange.GetWidth() + m_sData.fClientWidth;
    // An empty range with no extent would otherwise divide by zero.
    factor = factor == 0 ? 1 : factor;
    if (m_sbType == SBT_HSCROLL)
        return area.x0 + (area.x1 - area.x0) * pos / factor;
    return area.y1 - (area.y1 - area.y0) * pos / factor;
}

// Inverse of TrueToFace, with the same factor: on a track 150 high and a factor of 300, 10 units
// down from the top is position 20. The result is not limited to the range; OnPosButtonMouseMove
// does that.
float CPWL_ScrollBar::FaceToTrue(float face) const
{
    const PWL_FloatRect area = GetScrollArea();
    float factor = m_sData.ScrollRange.GetWidth() + m_sData.fClientWidth;
    factor = factor == 0 ? 1 : factor;
    if (m_sbType == SBT_HSCROLL)
        return (face - area.x0) * factor / (area.x1 - area.x0);
    return (area.y1 - face) * factor / (area.y1 - area.y0);
}

// Lays the thumb from the current position to position plus visible extent, so its length shows
// the visible share of the content. It must run after each change of position, range or track; it
// notifies nobody.
void CPWL_ScrollBar::MovePosButton(bool refresh)
{
    if (!m_pPosButton || !m_pPosButton->IsVisible())
        return;
    const PWL_FloatRect area = GetScrollArea();
    PWL_FloatRect thumb;
    if (m_sbType == SBT_HSCROLL) {
        float left = TrueToFace(m_sData.fScrollPos);
        float right = TrueToFace(m_sData.fScrollPos + m_sData.fClientWidth);
        if (IsFloatSmaller(right - left, PWL_SCROLLBAR_POSBUTTON_MINWIDTH))
            right = left + PWL_SCROLLBAR_POSBUTTON_MINWIDTH;
        if (IsFloatBigger(right, area.x1)) {
            right = area.x1;
            left = right - PWL_SCROLLBAR_POSBUTTON_MINWIDTH;
        }
        thumb = {left, area.y0, right, area.y1};
    } else {
        float bottom = TrueToFace(m_sData.fScrollPos + m_sData.fClientWidth);
        float top = TrueToFace(m_sData.fScrollPos);
        // Long content would make the thumb too thin: 30000 units with 100 visible on a track of
        // 150 gives 0.5, raised here to 2. At the end of the range that growth would run past the
        // track, so the next test slides the thumb back inside.
        if (IsFloatSmaller(top - bottom, PWL_SCROLLBAR_POSBUTTON_MINWIDTH))
            bottom = top - PWL_SCROLLBAR_POSBUTTON_MINWIDTH;
        if (IsFloatSmaller(bottom, area.y0)) {
            bottom = area.y0;
            top = bottom + PWL_SCROLLBAR_POSBUTTON_MINWIDTH;
        }
        thumb = {area.x0, bottom, area.x1, top};
    }
    m_pPosButton->Move(thumb, true, refresh);
}

void CPWL_ScrollBar::SetScrollRange(float min, float max, float clientWidth)
{
    if (!m_pPosButton)
        return;
    m_sData.SetScrollRange(min, max);
    m_sData.fClientWidth = clientWidth;
    // The thumb is shown even when nothing can scroll. With a range of 0..0 its extent equals the
    // factor, so it fills the track.
    m_pPosButton->SetVisible(true);
    MovePosButton(true);
}

void CPWL_ScrollBar::SetScrollStep(float bigStep, float smallStep)
{
    m_sData.fBigStep = bigStep;
    m_sData.fSmallStep = smallStep;
}

// Used for positions coming from the content owner, so the parent is not notified and no message
// loop arises. A position outside the range leaves everything as it was.
void CPWL_ScrollBar::SetScrollPos(float pos)
{
    const float old = m_sData.fScrollPos;
    m_sData.SetPos(pos);
    if (!IsFloatEqual(m_sData.fScrollPos, old))
        MovePosButton(true);
}

void CPWL_ScrollBar::NotifyScrollWindow()
{
    CPWL_Wnd* parent = GetParentWindow();
    if (!parent)
        return;
    // Vertical content starts at its highest y, so the position is subtracted from the maximum:
    // content 0..300 at position 50 reports 250. The parent gets the address of this local and
    // must read the value before returning.
    float pos = m_sbType == SBT_HSCROLL ? m_OriginInfo.fContentMin + m_sData.fScrollPos
                                        : m_OriginInfo.fContentMax - m_sData.fScrollPos;
    parent->OnNotify(this, PWL_MSG_SCROLLWINDOW, m_sbType, reinterpret_cast<std::intptr_t>(&pos));
}

void CPWL_ScrollBar::OnNotify(
    CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam)
{
    CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
    switch (msg) {
    case PWL_MSG_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const CPWL_ScrollInfo*>(lParam);
        if (!info)
            break;
        // Repeating the same information ends here, without moving or refreshing the thumb.
        if (IsFloatEqual(info->fContentMin, m_OriginInfo.fContentMin) &&
            IsFloatEqual(info->fContentMax, m_OriginInfo.fContentMax) &&
            IsFloatEqual(info->fPlateWidth, m_OriginInfo.fPlateWidth) &&
            IsFloatEqual(info->fBigStep, m_OriginInfo.fBigStep) &&
            IsFloatEqual(info->fSmallStep, m_OriginInfo.fSmallStep))
            break;
        m_OriginInfo = *info;
        // The position can go as far as the content exceeds the visible part: content 0..300 with
        // a plate of 100 gives 0..200. Content shorter than the plate gives 0, not a negative
        // range.
        const float max = std::max(0.0f, info->fContentMax - info->fContentMin - info->fPlateWidth);
        SetScrollRange(0, max, info->fPlateWidth);
        SetScrollStep(info->fBigStep, info->fSmallStep);
        break;
    }
    case PWL_MSG_SETSCROLLPOS: {
        const auto* value = reinterpret_cast<const float*>(lParam);
        if (!value)
            break;
        // Reverse of the conversion in NotifyScrollWindow: for content 0..300, a value of 250
        // becomes position 50.
        float pos = m_sbType == SBT_HSCROLL ? *value - m_OriginInfo.fContentMin
                                            : m_OriginInfo.fContentMax - *value;
        // Limits the upper end only. Content of 60 in a plate of 100 yields -40 here, which SetPos
        // rejects, so the position stays put.
        pos = std::min(
            pos, m_OriginInfo.fContentMax - m_OriginInfo.fContentMin - m_OriginInfo.fPlateWidth);
        SetScrollPos(pos);
        break;
    }
    case PWL_MSG_LBUTTONDOWN:
        if (child && child == m_pMinButton)
            OnMinButtonLBDown();
        else if (child && child == m_pMaxButton)
            OnMaxButtonLBDown();
        else if (child && child == m_pPosButton && lParam)
            OnPosButtonLBDown(*reinterpret_cast<const PWL_FloatPoint*>(lParam));
        break;
    case PWL_MSG_LBUTTONUP:
        if (child && child == m_pPosButton)
            OnPosButtonLBUp();
        break;
    case PWL_MSG_MOUSEMOVE:
        if (child && child == m_pPosButton && lParam)
            OnPosButtonMouseMove(*reinterpret_cast<const PWL_FloatPoint*>(lParam));
        break;
    default:
        break;
    }
}

void CPWL_ScrollBar::StartRepeat(bool backward)
{
    m_bMinOrMax = backward;
    // Any running timer is ended first, so a single one drives the repeat. TimerProc reads the
    // direction from m_bMinOrMax.
    EndTimer();
    BeginTimer(PWL_SCROLLBAR_REPEAT_MS);
}

// The first step is taken at once and the timer supplies the later ones. Unlike TimerProc, this
// notifies the parent even if the position was already at its bound.
void CPWL_ScrollBar::OnMinButtonLBDown()
{
    m_sData.SubSmall();
    MovePosButton(true);
    NotifyScrollWindow();
    StartRepeat(true);
}

void CPWL_ScrollBar::OnMaxButtonLBDown()
{
    m_sData.AddSmall();
    MovePosButton(true);
    NotifyScrollWindow();
    StartRepeat(false);
}

void CPWL_ScrollBar::OnPosButtonLBDown(const PWL_FloatPoint& point)
{
    m_bMouseDown = true;
    if (!m_pPosButton)
        return;
    const PWL_FloatRect thumb = m_pPosButton->GetWindowRect();
    // Anchors for the drag. The edge kept is the one that stands for the scroll position itself,
    // the left or the top, so FaceToTrue can turn the moved edge straight into a position.
    m_nOldPos = m_sbType == SBT_HSCROLL ? point.x : point.y;
    m_fOldPosButton = m_sbType == SBT_HSCROLL ? thumb.x0 : thumb.y1;
}

void CPWL_ScrollBar::OnPosButtonLBUp()
{
    m_bMouseDown = false;
}

void CPWL_ScrollBar::OnPosButtonMouseMove(const PWL_FloatPoint& point)
{
    const float old = m_sData.fScrollPos;
    const float d = m_sbType == SBT_HSCROLL ? point.x : point.y;
    // The distance is measured from the press point, not from the last move, so rounding does not
    // build up during a drag. Positions less than 1 unit from the press point are ignored.
    if (std::fabs(d - m_nOldPos) < 1.0f)
        return;
    float pos = FaceToTrue(m_fOldPosButton + d - m_nOldPos);
    if (!m_bMouseDown)
        return;
    // Clamping has to precede SetPos, which would refuse an outside value and leave the thumb
    // short of the end when the mouse overshoots.
    if (IsFloatSmaller(pos, m_sData.ScrollRange.fMin))
        pos = m_sData.ScrollRange.fMin;
    if (IsFloatBigger(pos, m_sData.ScrollRange.fMax))
        pos = m_sData.ScrollRange.fMax;
    m_sData.SetPos(pos);
    if (!IsFloatEqual(old, m_sData.fScrollPos)) {
        MovePosButton(true);
        NotifyScrollWindow();
    }
}

void CPWL_ScrollBar::TimerProc()
{
    // The copy shows whether the step changed anything. At a bound the ticks go on but cause no
    // redraw and no message.
    const PWL_SCROLL_PRIVATEDATA saved = m_sData;
    if (m_bMinOrMax)
        m_sData.SubSmall();
    else
        m_sData.AddSmall();
    if (!(saved == m_sData)) {
        MovePosButton(true);
        NotifyScrollWindow();
    }
}

bool CPWL_ScrollBar::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    // An auto-transparent bar turns opaque while pressed; OnLButtonUp restores
    // PWL_SCROLLBAR_TRANSPARENCY.
    if (HasFlag(PWL_STYLE_AUTOTRANSPARENT) && GetTransparency() != 255) {
        SetTransparency(255);
        InvalidateRect();
    }
    if (m_pPosButton && m_pPosButton->IsVisible()) {
        const PWL_FloatRect client = GetClientRect();
        const PWL_FloatRect thumb = m_pPosButton->GetWindowRect();
        // The track on either side of the thumb, without the arrow buttons, so pressing an arrow
        // does not also take a big step. Both areas are fixed before any step, so the thumb's move
        // after the first test does not affect the second.
        PWL_FloatRect minArea, maxArea;
        if (m_sbType == SBT_HSCROLL) {
            minArea = {client.x0 + PWL_SCROLLBAR_BUTTON_WIDTH, client.y0, thumb.x0, client.y1};
            maxArea = {thumb.x1, client.y0, client.x1 - PWL_SCROLLBAR_BUTTON_WIDTH, client.y1};
        } else {
            minArea = {client.x0, thumb.y1, client.x1, client.y1 - PWL_SCROLLBAR_BUTTON_WIDTH};
            maxArea = {client.x0, client.y0 + PWL_SCROLLBAR_BUTTON_WIDTH, client.x1, thumb.y0};
        }
        minArea = NormalizeFloatRect(minArea);
        maxArea = NormalizeFloatRect(maxArea);
        if (containsPoint(minArea, point)) {
            m_sData.SubBig();
            MovePosButton(true);
            NotifyScrollWindow();
        }
        if (containsPoint(maxArea, point)) {
            m_sData.AddBig();
            MovePosButton(true);
            NotifyScrollWindow();
        }
    }
    return true;
}

bool CPWL_ScrollBar::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    if (HasFlag(PWL_STYLE_AUTOTRANSPARENT) && GetTransparency() != PWL_SCROLLBAR_TRANSPARENCY) {
        SetTransparency(PWL_SCROLLBAR_TRANSPARENCY);
        InvalidateRect();
    }
    // Ends the repeat started by an arrow as well as a thumb drag, whichever was active.
    EndTimer();
    m_bMouseDown = false;
    return true;
}

void CPWL_ScrollBar::GetThisAppearanceStream(QByteArray& buffer)
{
    const PWL_FloatRect window = GetWindowRect();
    if (!IsVisible() || window.isEmpty())
        return;
    StreamText out;
    // Fills the window rectangle with the background colour and outlines it: the b operator does
    // both, and a line width of 0 means the thinnest line the device can draw.
    out << "q\n"
        << "0 w\n"
        << GetColorAppStream(GetBackgroundColor(), true);
    out << window.x0 << " " << window.y0 << " " << window.width() << " " << window.height()
        << " re b Q\n";
    buffer += out.bytes();
}

void CPWL_ScrollBar::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    const PWL_FloatRect window = GetWindowRect();
    if (!IsVisible() || window.isEmpty())
        return;
    DrawFillRectColor(device, user2Device, window, GetBackgroundColor(), GetTransparency());
    // The two side lines run 2 units inside the left and right edges and stop 2 short of the top
    // and bottom. They follow the bar's transparency, like the fill beneath them.
    const std::uint32_t line = argb(GetTransparency(), 0x646464);
    StrokeLineOnDevice(device, user2Device, {window.x0 + 2, window.y1 - 2},
        {window.x0 + 2, window.y0 + 2}, line, 1.0f);
    StrokeLineOnDevice(device, user2Device, {window.x1 - 2, window.y1 - 2},
        {window.x1 - 2, window.y0 + 2}, line, 1.0f);
}
