// Pressable windows: the button (capture between press and release, the hand cursor) and the
// check box, radio button and push button windows of form fields.
#pragma once

#include "widgets/wnd.h"

class CPWL_Button : public CPWL_Wnd {
public:
    QByteArray GetClassName() const override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;

    bool IsPressed() const { return m_bMouseDown; }

protected:
    void OnCreate(PWL_CREATEPARAM& cp) override;

    bool m_bMouseDown = false;
};

// Toggles on a release or a typed character, unless read-only.
class CPWL_CheckBox : public CPWL_Button {
public:
    QByteArray GetClassName() const override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnChar(std::uint32_t ch) override;

    void SetCheck(bool checked) { m_bChecked = checked; }
    bool IsChecked() const { return m_bChecked; }

private:
    bool m_bChecked = false;
};

// Turns on with a release or a typed character, unless read-only; the user cannot turn it off.
class CPWL_RadioButton : public CPWL_Button {
public:
    QByteArray GetClassName() const override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnChar(std::uint32_t ch) override;

    void SetCheck(bool checked) { m_bChecked = checked; }
    bool IsChecked() const { return m_bChecked; }

private:
    bool m_bChecked = false;
};

class CPWL_PushButton : public CPWL_Button {
public:
    QByteArray GetClassName() const override;
    // The window rectangle less the border.
    PWL_FloatRect GetFocusRect() const override;
};
