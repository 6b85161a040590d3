// The parts of a note window: the contents list (an item's edit and its replies), the note
// edit, the close box, the note icon, the two resize grips, the options label and the
// review-state mark.
#pragma once

#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/list_ctrl.h"

class CPWL_Label;
class CPWL_NoteItem;

class CPWL_Note_Edit : public CPWL_Edit {
public:
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    float GetItemHeight(float width) override;
    float GetItemLeftMargin() override { return 2.0f; }
    float GetItemRightMargin() override { return 2.0f; }
    void SetText(const QString& text) override;
    // Replaces the text with the XHTML rich text.
    void SetRichText(const QString& xhtml);

    // While off, the edit's own notifications are not passed on.
    void EnableNotify(bool enable) { m_bEnableNotify = enable; }
    bool IsNotifyEnabled() const { return m_bEnableNotify; }

protected:
    void RePosChildWnd() override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    bool m_bEnableNotify = true;
    float m_fOldItemHeight = 0;
    bool m_bSizeChanged = false;
    float m_fOldMin = 0;
    float m_fOldMax = 0;
};

class CPWL_Note_Contents : public CPWL_ListCtrl {
public:
    QByteArray GetClassName() const override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    virtual CPWL_NoteItem* GetHitNoteItem(const PWL_FloatPoint& point);

    void SetEditText(const QString& text);
    void SetEditRichText(const QString& xhtml);
    QString GetEditText() const;
    void SetEditFocus(bool caretAtEnd);
    void EnableModify(bool enable);
    void DeleteReplyWindow(CPWL_NoteItem* reply);
    CPWL_Note_Edit* GetEdit() const { return m_pEdit; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;

private:
    void Relayout(std::int32_t start);

    CPWL_Note_Edit* m_pEdit = nullptr;
};

class CPWL_Note_CloseBox : public CPWL_Button {
public:
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;

protected:
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    bool m_bPressed = false;
};

class CPWL_Note_Icon : public CPWL_Wnd {
public:
    void SetIconType(std::int32_t icon) { m_nType = icon; }
    std::int32_t GetIconType() const { return m_nType; }

protected:
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    std::int32_t m_nType = 0;
};

class CPWL_Note_LBBox : public CPWL_Wnd {
protected:
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
};

class CPWL_Note_RBBox : public CPWL_Wnd {
protected:
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
};

class CPWL_Note_Options : public CPWL_Wnd {
public:
    void SetTextColor(const CPWL_WidgetColor& color) override;
    void SetText(const QString& text);
    // The label's content rectangle with room for the arrow at the right.
    PWL_FloatRect GetContentRect() const;
    CPWL_Label* GetLabel() const { return m_pText; }

protected:
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    CPWL_Label* m_pText = nullptr;
};

class CPWL_Note_ReviewState : public CPWL_Wnd {
public:
    // 0 none, 1 accepted, 2 rejected, 3 cancelled, 4 completed.
    void SetState(std::int32_t state) { m_nState = state; }
    std::int32_t GetState() const { return m_nState; }

protected:
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;

private:
    std::int32_t m_nState = 0;
};

// The review-state mark of `state` in the rectangle; nothing for states other than 1 to 4.
void DrawReviewStateIcon(qx::platform::RenderDevice* device, const PWL_Matrix* user2Device,
    std::int32_t state, const PWL_FloatRect& rect, std::int32_t alpha);
// Passes the caret information of a PWL_MSG_SETCARET (its wParam) on to the window's parent,
// both points mapped into the parent's coordinates.
void ForwardCaretToParent(CPWL_Wnd* wnd, std::intptr_t caretInfo);
