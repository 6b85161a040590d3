// The combo box of form fields: an edit part, a drop-down button and a pop-up list that opens
// above or below the box as the form filler decides; a choice is copied into the edit part.
#pragma once

#include "widgets/edit.h"
#include "widgets/list_box.h"

// Combo-box style bits.
inline constexpr std::uint32_t PCBS_ALLOWCUSTOMTEXT = 0x0001;

// The width of the drop-down button.
inline constexpr float PWL_COMBOBOX_BUTTON_WIDTH = 13.0f;

class CPWL_CBEdit final : public CPWL_Edit {};

class CPWL_CBButton final : public CPWL_Wnd {
public:
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;

protected:
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    // The triangle's corners; false when it is not drawn.
    bool Triangle(PWL_FloatPoint& p1, PWL_FloatPoint& p2, PWL_FloatPoint& p3) const;
};

class CPWL_CBListBox final : public CPWL_ListBox {
public:
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnKeyDownWithExit(std::uint32_t key, bool& exit);
    bool OnCharWithExit(std::uint32_t ch, bool& exit);
};

class CPWL_ComboBox : public CPWL_Wnd {
public:
    CPWL_ComboBox() = default;
    ~CPWL_ComboBox() override = default;

    QByteArray GetClassName() const override;
    bool OnKeyDown(std::uint32_t key) override;
    bool OnChar(std::uint32_t ch) override;
    void SetFocus() override;
    void KillFocus() override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    PWL_FloatRect GetFocusRect() const override { return {}; }
    bool IsModified() const override;
    QString GetHintText(const PWL_FloatPoint& point) override;

    void AddString(const QString& text);
    void SetSelect(std::int32_t index);
    std::int32_t GetSelect() const { return m_nSelectItem; }
    std::int32_t GetListSelect() const;
    QString GetText() const;
    void SetEditText(const QString& text);
    void SelectAll();
    void SetFillerNotify(IPWL_Filler_Notify* notify);
    void SetPopup(bool popup);
    bool IsPopup() const { return m_bPopup; }
    void SetSelectText();

    CPWL_CBEdit* GetEdit() const { return m_pEdit; }
    CPWL_CBButton* GetButton() const { return m_pButton; }
    CPWL_CBListBox* GetList() const { return m_pList; }
    // 1 when the list opened above the box, 0 below.
    std::int32_t GetPopupPos() const { return m_nPopupWhere; }
    PWL_FloatRect GetOldWindowRect() const { return m_rcOldWindow; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void OnCreate(PWL_CREATEPARAM& cp) override;

private:
    void CreateEdit(const PWL_CREATEPARAM& cp);
    void CreateButton(const PWL_CREATEPARAM& cp);
    void CreateListBox(const PWL_CREATEPARAM& cp);
    // The filler's pre- and post-open questions; true when either asks to stop.
    bool AskPopupExit();

    CPWL_CBEdit* m_pEdit = nullptr;
    CPWL_CBButton* m_pButton = nullptr;
    CPWL_CBListBox* m_pList = nullptr;
    bool m_bPopup = false;
    PWL_FloatRect m_rcOldWindow;
    std::int32_t m_nPopupWhere = 0;
    std::int32_t m_nSelectItem = -1;
    IPWL_Filler_Notify* m_pFillerNotify = nullptr;
};
