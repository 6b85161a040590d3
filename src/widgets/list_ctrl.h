// A scrolling container that stacks its child windows vertically, each as wide as the container
// and as tall as it asks, with spacing; scrolling changes the children's matrices.
#pragma once

#include "widgets/wnd.h"

class CPWL_ListCtrl : public CPWL_Wnd {
public:
    void SetScrollPos(const PWL_FloatPoint& point);
    PWL_FloatPoint GetScrollPos() const { return m_ptScroll; }
    void SetItemSpace(float space) { m_fItemSpace = space; }
    void SetTopSpace(float space) { m_fTopSpace = space; }
    void SetBottomSpace(float space) { m_fBottomSpace = space; }
    void ResetFace(bool moveChildren, std::int32_t start);
    void ResetContent(std::int32_t start);
    void ResetAll();
    float GetContentsHeight(float widthLimit);
    // -1 when the window is not a child.
    std::int32_t GetItemIndex(const CPWL_Wnd* child) const;
    // Content coordinates: x from 0 to the client width, y from 0 (top) downwards.
    PWL_FloatRect GetContentRect() const { return m_rcContent; }
    PWL_FloatPoint ClientToContent(const PWL_FloatPoint& point) const;
    // The vertical position a wheel turn moves to (`step` down for a delta of 0 or less, up
    // otherwise), kept between the top of the content and its bottom plus the client height.
    float WheelScrollPos(short delta, float step) const;

protected:
    void RePosChildWnd() override;
    void DrawChildAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    PWL_FloatRect m_rcContent;
    PWL_FloatPoint m_ptScroll;
    float m_fItemSpace = 0;
    float m_fTopSpace = 0;
    float m_fBottomSpace = 0;
};
