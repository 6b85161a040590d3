// The page-space scroll bar of windows with PWL_STYLE_VSCROLL: two arrow buttons and a thumb.
// The content owner sends the range (PWL_MSG_SETSCROLLINFO) and the position
// (PWL_MSG_SETSCROLLPOS); arrows (repeating every 100 ms while held), track clicks and thumb
// drags move the position, and every change goes to the parent as PWL_MSG_SCROLLWINDOW with the
// position in content coordinates.
#pragma once

#include "widgets/wnd.h"

inline constexpr float PWL_SCROLLBAR_WIDTH = 12.0f;
inline constexpr float PWL_SCROLLBAR_BUTTON_WIDTH = 9.0f;
inline constexpr float PWL_SCROLLBAR_POSBUTTON_MINWIDTH = 2.0f;
inline constexpr std::int32_t PWL_SCROLLBAR_TRANSPARENCY = 150;
inline constexpr std::int32_t PWL_SCROLLBAR_REPEAT_MS = 100;

// Button kinds.
inline constexpr std::int32_t PSBT_MIN = 0;  // left or top arrow
inline constexpr std::int32_t PSBT_MAX = 1;  // right or bottom arrow
inline constexpr std::int32_t PSBT_POS = 2;  // thumb

struct PWL_FLOATRANGE {
    float fMin = 0;
    float fMax = 0;
    // The smaller value becomes the minimum.
    void Set(float min, float max);
    // Within the range, the bounds included with the tolerance.
    bool In(float x) const;
    float GetWidth() const { return fMax - fMin; }
    friend bool operator==(const PWL_FLOATRANGE&, const PWL_FLOATRANGE&) = default;
};

// The scroll state: range, visible extent, position and steps.
struct PWL_SCROLL_PRIVATEDATA {
    PWL_FLOATRANGE ScrollRange;
    float fClientWidth = 0;
    float fScrollPos = 0;
    float fBigStep = 10.0f;
    float fSmallStep = 1.0f;

    // Stores the range and pulls the position into it.
    void SetScrollRange(float min, float max);
    // False (and no change) when pos lies outside the range.
    bool SetPos(float pos);
    void AddSmall();
    void SubSmall();
    void AddBig();
    void SubBig();
    friend bool operator==(const PWL_SCROLL_PRIVATEDATA&, const PWL_SCROLL_PRIVATEDATA&) = default;
};

class CPWL_SBButton : public CPWL_Wnd {
public:
    CPWL_SBButton(std::intptr_t scrollBarType, std::int32_t buttonType);

    QByteArray GetClassName() const override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseMove(const PWL_FloatPoint& point) override;

    std::int32_t GetButtonType() const { return m_eSBButtonType; }
    bool IsPressed() const { return m_bMouseDown; }

protected:
    void OnCreate(PWL_CREATEPARAM& cp) override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    std::intptr_t m_eScrollBarType;
    std::int32_t m_eSBButtonType;
    bool m_bMouseDown = false;
};

class CPWL_ScrollBar : public CPWL_Wnd {
public:
    explicit CPWL_ScrollBar(std::intptr_t scrollBarType = SBT_HSCROLL);

    void TimerProc() override;
    QByteArray GetClassName() const override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;

    // 12 while visible, else 0.
    float GetScrollBarWidth() const;
    void SetScrollRange(float min, float max, float clientWidth);
    void SetScrollStep(float bigStep, float smallStep);
    void SetScrollPos(float pos);
    void MovePosButton(bool refresh);
    void NotifyScrollWindow();
    PWL_FloatRect GetScrollArea() const;
    float TrueToFace(float pos) const;
    float FaceToTrue(float face) const;

    std::intptr_t GetScrollBarType() const { return m_sbType; }
    const PWL_SCROLL_PRIVATEDATA& GetScrollData() const { return m_sData; }
    CPWL_ScrollInfo GetScrollInfo() const { return m_OriginInfo; }
    CPWL_SBButton* GetMinButton() const { return m_pMinButton; }
    CPWL_SBButton* GetMaxButton() const { return m_pMaxButton; }
    CPWL_SBButton* GetPosButton() const { return m_pPosButton; }
    bool IsDragging() const { return m_bMouseDown; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
    void OnCreate(PWL_CREATEPARAM& cp) override;

private:
    void OnMinButtonLBDown();
    void OnMaxButtonLBDown();
    void OnPosButtonLBDown(const PWL_FloatPoint& point);
    void OnPosButtonLBUp();
    void OnPosButtonMouseMove(const PWL_FloatPoint& point);
    void StartRepeat(bool backward);

    std::intptr_t m_sbType;
    CPWL_ScrollInfo m_OriginInfo;
    CPWL_SBButton* m_pMinButton = nullptr;
    CPWL_SBButton* m_pMaxButton = nullptr;
    CPWL_SBButton* m_pPosButton = nullptr;
    PWL_SCROLL_PRIVATEDATA m_sData;
    bool m_bMouseDown = false;  // dragging the thumb
    bool m_bMinOrMax = false;   // the repeat steps backward (minimum arrow)
    float m_nOldPos = 0;        // mouse coordinate when the thumb was pressed
    float m_fOldPosButton = 0;  // thumb's left (or top) edge then
};
