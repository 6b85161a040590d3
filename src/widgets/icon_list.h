// The icon list: a scrollable column of rows, each a standard note icon and a label, one row
// selected at a time with the mouse or the Up and Down keys; the owner hears of every new
// selection.
#pragma once

#include "widgets/list_ctrl.h"

class CPWL_Label;

class IPWL_IconList_Notify {
public:
    virtual ~IPWL_IconList_Notify() = default;
    virtual void OnSelectionChanged(std::int32_t index) = 0;
};

class CPWL_IconList_Item : public CPWL_Wnd {
public:
    QByteArray GetClassName() const override;
    float GetItemHeight(float width) override;

    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void SetIconFillColor(const CPWL_WidgetColor& color) { m_crIcon = color; }
    CPWL_WidgetColor GetIconFillColor() const { return m_crIcon; }
    // -1 shows no icon.
    void SetIconType(std::int32_t icon);
    std::int32_t GetIconType() const { return m_nIconIndex; }
    void SetText(const QString& text);
    QString GetText() const;
    CPWL_Label* GetLabel() const { return m_pText; }
    // The icon box in the row's coordinates (flush right on a mirrored device).
    PWL_FloatRect GetIconRect() const;

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    std::int32_t m_nIconIndex = -1;
    bool m_bSelected = false;
    CPWL_Label* m_pText = nullptr;
    CPWL_WidgetColor m_crIcon;
};

class CPWL_IconList_Content : public CPWL_ListCtrl {
public:
    explicit CPWL_IconList_Content(std::int32_t listCount);

    bool OnKeyDown(std::uint32_t key) override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseMove(const PWL_FloatPoint& point) override;

    void SetSelect(std::int32_t index);
    std::int32_t GetSelect() const { return m_nSelectIndex; }
    IPWL_IconList_Notify* GetNotify() const { return m_bEnableNotify ? m_pNotify : nullptr; }
    void SetNotify(IPWL_IconList_Notify* notify) { m_pNotify = notify; }
    void EnableNotify(bool enable) { m_bEnableNotify = enable; }
    std::int32_t FindItemAtPoint(const PWL_FloatPoint& point) const;
    void ScrollToItem(std::int32_t index);
    void SetItemSelected(std::int32_t index, bool selected);
    CPWL_IconList_Item* GetItem(std::int32_t index) const;

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;

private:
    std::int32_t m_nSelectIndex = -1;
    IPWL_IconList_Notify* m_pNotify = nullptr;
    bool m_bEnableNotify = true;
    bool m_bMouseDown = false;
    std::int32_t m_nListCount;
};

class CPWL_IconList : public CPWL_Wnd {
public:
    explicit CPWL_IconList(std::int32_t listCount);

    bool OnMouseWheel(short delta, const PWL_FloatPoint& point) override;
    void SetFocus() override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;

    void SetNotify(IPWL_IconList_Notify* notify);
    void EnableNotify(bool enable);
    void SetSelect(std::int32_t index);
    void SetTopItem(std::int32_t index);
    void SetIconFillColor(const CPWL_WidgetColor& color);
    // The row's icon number and label text.
    void SetListIcon(std::int32_t index, std::int32_t icon);
    void SetListString(std::int32_t index, const QString& text);
    float GetContentHeight() const;
    float GetScrollPos() const;
    void ScrollContentTo(float pos);
    CPWL_IconList_Content* GetContent() const { return m_pListContent; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void OnCreated() override;
    void OnDisabled() override {}

private:
    CPWL_IconList_Content* m_pListContent = nullptr;
    std::int32_t m_nListCount;
};

// The step by which an owner scrolls its own scroll bar over the list.
float GetIconListScrollStep();
