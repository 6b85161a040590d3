// The list box of the page-space window system: the items of a list model with a vertical scroll
// bar shown only when they overflow, mouse, wheel and key selection, selection reports to the
// form filler, and drawing onto a device or as content-stream text.
#pragma once

#include "richtext/list_ctrl.h"
#include "widgets/wnd.h"

class CPWL_ListBox;
class IPWL_Filler_Notify;

// List-box class styles (low 16 bits).
inline constexpr std::uint32_t PLBS_MULTIPLESEL = 0x0001;
inline constexpr std::uint32_t PLBS_HOVERSEL = 0x0008;

// Carries the list model's scroll range, scroll position and repaints back to the list box.
class CPWL_List_Notify final : public IFX_List_Notify {
public:
    explicit CPWL_List_Notify(CPWL_ListBox* list)
        : m_pList(list)
    {}

    void OnSetScrollInfoX(float, float, float, float, float, float) override {}
    void OnSetScrollInfoY(float plateMin, float plateMax, float contentMin, float contentMax,
        float smallStep, float bigStep) override;
    void OnSetScrollPosX(float) override {}
    void OnSetScrollPosY(float y) override;
    void OnInvalidateRect(const CFX_FloatRect* rect) override;

private:
    CPWL_ListBox* m_pList;
};

class CPWL_ListBox : public CPWL_Wnd {
    friend class CPWL_List_Notify;  // re-lays the window when the bar shows or hides

public:
    CPWL_ListBox();
    ~CPWL_ListBox() override;

    QByteArray GetClassName() const override;
    bool OnKeyDown(std::uint32_t key) override;
    bool OnChar(std::uint32_t ch) override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseMove(const PWL_FloatPoint& point) override;
    bool OnMouseWheel(short delta, const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    PWL_FloatRect GetFocusRect() const override;
    float GetFontSize() const override;
    void SetFontSize(float size) override;
    QString GetHintText(const PWL_FloatPoint& point) override;

    // Does nothing: a list box's items come from AddString.
    virtual void SetText(const QString& text) { (void)text; }
    // The selected item's text (the caret item's with multiple selection).
    virtual QString GetText() const;

    void AddString(const QString& text);
    std::int32_t GetCount() const;
    std::int32_t GetCurSel() const;
    bool IsItemSelected(std::int32_t index) const;
    void Select(std::int32_t index);
    void SetCaret(std::int32_t index);
    void ScrollToListItem(std::int32_t index);
    void SetTopVisibleIndex(std::int32_t index);
    std::int32_t GetTopVisibleIndex();
    PWL_FloatRect GetContentRect() const;
    float GetFirstHeight() const;
    // The window less border and inner border (the scroll bar's area included).
    PWL_FloatRect GetListRect() const;
    void SetHoverSel(bool hover) { m_bHoverSel = hover; }
    void SetFillerNotify(IPWL_Filler_Notify* notify) { m_pFillerNotify = notify; }
    // Tells the filler of a selection change; `exit` true when it asks to stop.
    void OnNotifySelChanged(bool keyDown, bool& exit);
    // The index the list box last reported or selected.
    std::int32_t GetLastSelected() const { return m_nSelectIndex; }
    IFX_List* GetList() const { return m_pList; }

protected:
    void RePosChildWnd() override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
    void OnCreated() override;
    void OnDestroy() override;

    // The six movement keys moved through the list model; false for any other key.
    bool MoveByKey(std::uint32_t key);

    IFX_List* m_pList;
    bool m_bMouseDown = false;

private:
    CPWL_List_Notify* m_pListNotify = nullptr;
    bool m_bHoverSel = false;
    IPWL_Filler_Notify* m_pFillerNotify = nullptr;
    std::int32_t m_nSelectIndex = -1;
};
