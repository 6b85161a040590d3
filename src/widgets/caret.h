// The blinking text cursor of edit windows: a thin vertical line between a head (top) and a
// foot (bottom) point, shown in the flash phase of a 500 ms blink. Its visibility follows
// SetCaret alone, never the parent's SetVisible.
#pragma once

#include "widgets/wnd.h"

inline constexpr std::int32_t PWL_CARET_FLASHINTERVAL = 500;

class CPWL_Caret : public CPWL_Wnd {
public:
    CPWL_Caret();

    void TimerProc() override;
    QByteArray GetClassName() const override;
    // A given area grows by 0.5, and by 1 more at the top and the bottom.
    void InvalidateRect(const PWL_FloatRect* rect = nullptr) override;
    void SetVisible(bool visible) override;

    void SetCaret(bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot);
    PWL_FloatRect GetCaretRect() const;
    bool IsFlashing() const { return m_bFlash; }
    float GetCaretWidth() const { return m_fWidth; }

protected:
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    bool m_bFlash = false;
    PWL_FloatPoint m_ptHead;
    PWL_FloatPoint m_ptFoot;
    float m_fWidth = 0.4f;
};
