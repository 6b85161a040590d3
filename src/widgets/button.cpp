/*
 * Handles the mouse and typed characters for form-field buttons. A press captures the mouse and
 * marks the button as pressed, and the release undoes both. Check boxes and radio buttons run that
 * base release first and then change their state, and a typed character takes the same last step
 * without the mouse part. For these two, the result tells whether the change was made.
 */
#include "widgets/button.h"

QByteArray CPWL_Button::GetClassName() const
{
    return QByteArrayLiteral("CPWL_Button");
}

void CPWL_Button::OnCreate(PWL_CREATEPARAM& cp)
{
    cp.eCursorType = PWL_CURSOR_HAND;
}

bool CPWL_Button::OnLButtonDown(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonDown(point);
    m_bMouseDown = true;
    // With the capture held, the release reaches this window even if the pointer has left it, so
    // the pressed state cannot stick.
    SetCapture();
    return true;
}

bool CPWL_Button::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Wnd::OnLButtonUp(point);
    ReleaseCapture();
    m_bMouseDown = false;
    return true;
}

namespace {

// The change a check box or radio button makes on a release or a character; refused (false)
// when read-only.
template <class Box> bool changeUnlessReadOnly(Box* box, bool checked)
{
    if (box->IsReadOnly())
        return false;
    box->SetCheck(checked);
    return true;
}

}  // namespace

QByteArray CPWL_CheckBox::GetClassName() const
{
    return QByteArrayLiteral("CPWL_CheckBox");
}

bool CPWL_CheckBox::OnLButtonUp(const PWL_FloatPoint& point)
{
    // The button's release gives back the capture the press took, read-only or not.
    CPWL_Button::OnLButtonUp(point);
    return changeUnlessReadOnly(this, !IsChecked());
}

bool CPWL_CheckBox::OnChar(std::uint32_t ch)
{
    (void)ch;
    return changeUnlessReadOnly(this, !IsChecked());
}

QByteArray CPWL_RadioButton::GetClassName() const
{
    return QByteArrayLiteral("CPWL_RadioButton");
}

bool CPWL_RadioButton::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Button::OnLButtonUp(point);
    // Passes true, not the inverse, so releasing on a selected radio button keeps it on.
    return changeUnlessReadOnly(this, true);
}

bool CPWL_RadioButton::OnChar(std::uint32_t ch)
{
    (void)ch;
    return changeUnlessReadOnly(this, true);
}

QByteArray CPWL_PushButton::GetClassName() const
{
    return QByteArrayLiteral("CPWL_PushButton");
}

PWL_FloatRect CPWL_PushButton::GetFocusRect() const
{
    return DeflateFloatRect(GetWindowRect(), float(GetBorderWidth()));
}
