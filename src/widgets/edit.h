// The text field of the page-space window system: the edit control with keystrokes vetted by
// the form filler, the clipboard through the platform handler, the context menu, word and
// paragraph selection, comb fields, the vertical scroll bar that widens the window, drawing and
// the field's appearance stream.
#pragma once

#include "widgets/edit_ctrl.h"
#include "widgets/spell_check.h"

// Context-menu commands of an edit.
inline constexpr int PWL_COMMAND_UNDO = 32751;
inline constexpr int PWL_COMMAND_REDO = 32752;
inline constexpr int PWL_COMMAND_CUT = 32753;
inline constexpr int PWL_COMMAND_COPY = 32754;
inline constexpr int PWL_COMMAND_PASTE = 32755;
inline constexpr int PWL_COMMAND_DELETE = 32756;
inline constexpr int PWL_COMMAND_SELECTALL = 32757;
inline constexpr int PWL_COMMAND_SUGGEST = 32760;  // to 32764

// The form filler's vetting of keystrokes and pop-ups.
class IPWL_Filler_Notify {
public:
    virtual void QueryWherePopup(void* attachedData, float minHeight, float maxHeight,
        std::int32_t& where, float& height) = 0;
    // `accept` false swallows the key; `exit` true stops (the window may be gone).
    virtual void OnBeforeKeyStroke(bool edit, void* attachedData, std::int32_t keyCode,
        QString& change, QString& changeEx, std::int32_t selStart, std::int32_t selEnd,
        bool keyDown, bool& accept, bool& exit) = 0;
    virtual void OnAfterKeyStroke(bool edit, void* attachedData, bool& exit) = 0;
    virtual void OnPopupPreOpen(void* attachedData, bool& exit) = 0;
    virtual void OnPopupPostOpen(void* attachedData, bool& exit) = 0;

protected:
    ~IPWL_Filler_Notify() = default;
};

class CPWL_Edit : public CPWL_EditCtrl, public IFX_Edit_OprNotify {
public:
    CPWL_Edit();
    ~CPWL_Edit() override;

    QByteArray GetClassName() const override;
    bool OnKeyDown(std::uint32_t key) override;
    bool OnChar(std::uint32_t ch) override;
    bool OnLButtonDblClk(const PWL_FloatPoint& point) override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnRButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseWheel(short delta, const PWL_FloatPoint& point) override;
    PWL_FloatRect GetFocusRect() const override { return {}; }
    PWL_FloatRect GetClientRect() const override;
    bool WndHitTest(const PWL_FloatPoint& point) const override;

    void SetText(const QString& text) override;
    void CopyText() override;
    void PasteText() override;
    void CutText() override;
    void ShowVScrollBar(bool show) override;

    IFX_Edit* GetEdit() const { return m_pEdit; }
    virtual void SetTextDirection(bool rtl, bool wholeText);
    // Whether the reading-order menu commands act on the whole text (else on the selected
    // paragraphs); on by default.
    void SetDirectionWhole(bool whole) { m_bDirectionWhole = whole; }
    bool IsDirectionWhole() const { return m_bDirectionWhole; }

    void SetFillerNotify(IPWL_Filler_Notify* notify) { m_pFillerNotify = notify; }
    bool CanClear() const;
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    bool CanSelectAll() const;
    bool IsTextFull() const;
    void ReplaceSel(const QString& text);
    void SetAlignFormatH(std::int32_t alignment, bool paint);
    void SetAlignFormatV(std::int32_t alignment, bool paint);
    void SetCharArray(std::int32_t cells);
    void SetCharSpace(float space, bool paint);
    void SetHorzScale(std::int32_t percent, bool paint);
    void SetLimitChar(std::int32_t limit);
    void SetSpellCheck(bool on);
    QByteArray GetTextAppearanceStream(const PWL_FloatPoint& offset) const;

    CFVT_WordRange GetLatinWordsRange(const CFVT_WordPlace& place) const;
    CFVT_WordRange GetLatinWordsRangeAtPoint(const PWL_FloatPoint& point) const;
    CFVT_WordRange GetSelectWordRange() const;
    static CFVT_WordRange CombineWordRange(const CFVT_WordRange& a, const CFVT_WordRange& b);
    PWL_FloatRect GetOldWindowRect() const { return m_rcOldWindow; }

    // IFX_Edit_OprNotify
    void OnInsertWord(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnInsertReturn(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnBackSpace(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnDelete(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnClear(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnInsertText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) override;
    void OnSetText(const CFVT_WordPlace&, const CFVT_WordPlace&) override {}
    void OnAddUndo(IFX_Edit_UndoItem* item) override;

protected:
    void RePosChildWnd() override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
    void OnCreated() override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    void SetParamByFlag();
    CFVT_WordRange OverflowWordRange(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) const;
    // The vertical dividers of a comb field's cells (empty unless solid or dashed border).
    std::vector<float> CombDividers() const;
    void RefreshSpelling(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace);
    // The filler's vetting of a change of the selection; false when the change must not go on.
    bool BeforeKeyStroke(
        std::int32_t keyCode, QString& change, std::int32_t start, std::int32_t end, bool& exit);

    bool m_bDirectionWhole = true;
    IPWL_Filler_Notify* m_pFillerNotify = nullptr;
    IPWL_SpellCheck* m_pSpellCheck = nullptr;
    bool m_bFocus = false;
    PWL_FloatRect m_rcOldWindow;
    std::uint32_t m_nLastDblClick = 0;
    std::uint32_t m_nLastPress = 0;
    std::uint32_t m_nDblClickInterval = 0;
};
