/*
 * Keeps a text cursor's position, blink and drawing. SetCaret is the way in: it stores the two end
 * points, starts or stops the timer and moves the window to the line's rectangle. The timer then
 * flips the flash flag and repaints, and both drawing methods draw nothing while that flag is off.
 */
#include "widgets/caret.h"

#include "widgets/device_draw.h"

CPWL_Caret::CPWL_Caret() = default;

QByteArray CPWL_Caret::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Caret");
}

PWL_FloatRect CPWL_Caret::GetCaretRect() const
{
    PWL_FloatRect r {m_ptFoot.x, m_ptFoot.y, m_ptHead.x + m_fWidth, m_ptHead.y};
    const PWL_FloatRect clip = GetClipRect();
    // At (or within 0.4 of) the clip's right edge the caret steps 1 to the left.
    if (!clip.isEmpty() && r.x1 - clip.x1 > -0.4f) {
        r.x0 -= 1.0f;
        r.x1 -= 1.0f;
    }
    return r;
}

void CPWL_Caret::SetCaret(bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot)
{
    if (!visible) {
        m_ptHead = {};
        m_ptFoot = {};
        m_bFlash = false;
        // The base method is called by name because this class's own SetVisible does nothing.
        if (IsVisible()) {
            EndTimer();
            CPWL_Wnd::SetVisible(false);
        }
        return;
    }
    if (IsVisible()) {
        // An unchanged position returns before the flash flag is set, so repeated calls do not
        // disturb the blink.
        if (m_ptHead == head && m_ptFoot == foot)
            return;
        m_ptHead = head;
        m_ptFoot = foot;
    } else {
        m_ptHead = head;
        m_ptFoot = foot;
        EndTimer();
        BeginTimer(PWL_CARET_FLASHINTERVAL);
        CPWL_Wnd::SetVisible(true);
    }
    // A moved or newly shown caret starts in its lit phase, so it stays in sight while the user
    // types.
    m_bFlash = true;
    Move(GetCaretRect(), false, true);
}

void CPWL_Caret::TimerProc()
{
    m_bFlash = !m_bFlash;
    const PWL_FloatRect r = GetCaretRect();
    InvalidateRect(&r);
}

void CPWL_Caret::InvalidateRect(const PWL_FloatRect* rect)
{
    if (!rect) {
        CPWL_Wnd::InvalidateRect(nullptr);
        return;
    }
    PWL_FloatRect r = InflateFloatRect(*rect, 0.5f);
    r.y1 += 1;
    r.y0 -= 1;
    CPWL_Wnd::InvalidateRect(&r);
}

void CPWL_Caret::SetVisible(bool visible)
{
    (void)visible;
}

void CPWL_Caret::DrawThisAppearance(
    qx::platform::RenderDevice* device, const PWL_Matrix* user2Device)
{
    if (!IsVisible() || !m_bFlash)
        return;
    const PWL_FloatRect r = GetCaretRect();
    const float x = r.x0 + m_fWidth * 0.5f;
    float top = r.y1, bottom = r.y0;
    const PWL_FloatRect clip = GetClipRect();
    if (!clip.isEmpty()) {
        // The line is cut to the clip here by shortening its ends; the stream version sets a clip
        // path instead.
        const PWL_FloatRect visible = r.intersected(clip);
        if (!(visible.x1 > visible.x0) || !(visible.y1 > visible.y0))
            return;
        top = visible.y1;
        bottom = visible.y0;
    }
    StrokeLineOnDevice(device, user2Device, {x, bottom}, {x, top}, 0xFF000000, m_fWidth);
}

void CPWL_Caret::GetThisAppearanceStream(QByteArray& buffer)
{
    if (!IsVisible() || !m_bFlash)
        return;
    const PWL_FloatRect r = GetCaretRect();
    const PWL_FloatRect clip = GetClipRect();
    const float x = r.x0 + m_fWidth * 0.5f;
    qx::widgets::StreamText out;
    out << "q\n";
    if (!clip.isEmpty()) {
        // The clip is taken in by 2.5 at the bottom and 2 at the top: a clip from 0 to 20 becomes
        // 2.5 to 18.
        out << clip.x0 << " " << clip.y0 + 2.5f << " " << clip.width() << " "
            << clip.height() - 4.5f << " re W n\n";
    }
    out << m_fWidth << " w\n0 G\n";
    out.point(x, r.y0) << " m\n";
    out.point(x, r.y1) << " l S\nQ\n";
    buffer += out.bytes();
}
