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

QByteArray CPWL_CheckBox::GetClassName() const
{
    return QByteArrayLiteral("CPWL_CheckBox");
}

bool CPWL_CheckBox::OnLButtonUp(const PWL_FloatPoint& point)
{
    // Give back the capture the press took, read-only or not.
    CPWL_Button::OnLButtonUp(point);
    if (IsReadOnly())
        return false;
    SetCheck(!IsChecked());
    return true;
}

bool CPWL_CheckBox::OnChar(std::uint32_t ch)
{
    (void)ch;
    if (IsReadOnly())
        return false;
    SetCheck(!IsChecked());
    return true;
}

QByteArray CPWL_RadioButton::GetClassName() const
{
    return QByteArrayLiteral("CPWL_RadioButton");
}

bool CPWL_RadioButton::OnLButtonUp(const PWL_FloatPoint& point)
{
    CPWL_Button::OnLButtonUp(point);
    if (IsReadOnly())
        return false;
    SetCheck(true);
    return true;
}

bool CPWL_RadioButton::OnChar(std::uint32_t ch)
{
    (void)ch;
    if (IsReadOnly())
        return false;
    SetCheck(true);
    return true;
}

QByteArray CPWL_PushButton::GetClassName() const
{
    return QByteArrayLiteral("CPWL_PushButton");
}

PWL_FloatRect CPWL_PushButton::GetFocusRect() const
{
    return DeflateFloatRect(GetWindowRect(), float(GetBorderWidth()));
}
