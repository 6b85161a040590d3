// The page-space window that hosts one rich-text edit engine: it owns the engine and a caret
// child, turns keys, characters and the mouse into engine operations, and turns the engine's
// notifications into scroll-bar messages, caret moves and repaints. It draws nothing itself.
#pragma once

#include "richtext/edit.h"
#include "widgets/wnd.h"

class CPWL_Caret;
class CPWL_EditCtrl;
namespace qx::pdfcore {
class PdfFont;
}

// Edit style bits (the low 16 bits and the edit's use of the shared ones).
inline constexpr std::uint32_t PES_MULTILINE = 0x0001;
inline constexpr std::uint32_t PES_PASSWORD = 0x0002;
inline constexpr std::uint32_t PES_LEFT = 0x0004;
inline constexpr std::uint32_t PES_RIGHT = 0x0008;
inline constexpr std::uint32_t PES_MIDDLE = 0x0010;
inline constexpr std::uint32_t PES_TOP = 0x0020;
inline constexpr std::uint32_t PES_BOTTOM = 0x0040;
inline constexpr std::uint32_t PES_CENTER = 0x0080;
inline constexpr std::uint32_t PES_CHARARRAY = 0x0100;
inline constexpr std::uint32_t PES_AUTOSCROLL = 0x0200;
inline constexpr std::uint32_t PES_AUTORETURN = 0x0400;
inline constexpr std::uint32_t PES_UNDO = 0x0800;
inline constexpr std::uint32_t PES_RICH = 0x1000;
inline constexpr std::uint32_t PES_SPELLCHECK = 0x2000;
inline constexpr std::uint32_t PES_TEXTOVERFLOW = 0x4000;
inline constexpr std::uint32_t PES_NOREAD = 0x8000;

// Key codes the edit handles.
inline constexpr std::uint32_t PWL_VK_END = 0x23;
inline constexpr std::uint32_t PWL_VK_HOME = 0x24;
inline constexpr std::uint32_t PWL_VK_LEFT = 0x25;
inline constexpr std::uint32_t PWL_VK_UP = 0x26;
inline constexpr std::uint32_t PWL_VK_RIGHT = 0x27;
inline constexpr std::uint32_t PWL_VK_DOWN = 0x28;
inline constexpr std::uint32_t PWL_VK_INSERT = 0x2D;
inline constexpr std::uint32_t PWL_VK_DELETE = 0x2E;

// Sets the direction of an edit engine inside one undo group and, unless the text is centred,
// the matching alignment (right for right to left); a rich edit aligns its selection, or all
// of it with `selectAllRich`.
void SetEditTextDirection(IFX_Edit* edit, bool rtl, bool wholeText, bool selectAllRich);

// What an edit tells its owner: content changes and the engine's editing operations.
class IPWL_Edit_Notify {
public:
    virtual void OnCaretMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
    {
        (void)x1;
        (void)y1;
        (void)x2;
        (void)y2;
    }
    virtual void OnContentChange(const PWL_FloatRect& content) { (void)content; }
    virtual void OnInsertWord(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnInsertReturn(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnBackSpace(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnDelete(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnClear(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnInsertText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnSetText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace)
    {
        (void)place;
        (void)oldPlace;
    }
    virtual void OnBeginUndoGroup(CPWL_Wnd* edit) { (void)edit; }
    virtual void OnEndUndoGroup(CPWL_Wnd* edit) { (void)edit; }
    virtual void OnAddUndo(CPWL_EditCtrl* edit) { (void)edit; }

protected:
    ~IPWL_Edit_Notify() = default;
};

class CPWL_EditCtrl : public CPWL_Wnd, public IFX_Edit_Notify {
public:
    CPWL_EditCtrl();
    ~CPWL_EditCtrl() override;

    bool OnKeyDown(std::uint32_t key) override;
    bool OnChar(std::uint32_t ch) override;
    bool OnLButtonDown(const PWL_FloatPoint& point) override;
    bool OnLButtonUp(const PWL_FloatPoint& point) override;
    bool OnMouseMove(const PWL_FloatPoint& point) override;
    void OnNotify(CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam = 0,
        std::intptr_t lParam = 0) override;
    float GetFontSize() const override;
    bool IsModified() const override;
    void SetFontSize(float size) override;
    void SetCursor() override;

    virtual void SetText(const QString& text);
    virtual void CopyText() {}
    virtual void PasteText() {}
    virtual void CutText() {}
    virtual void ShowVScrollBar(bool show) { (void)show; }
    virtual void InsertWord(char16_t word, std::int32_t charset);
    virtual void InsertReturn();
    virtual void InsertText(const QString& text);

    IFX_Edit* GetEditEngine() const { return m_pEdit; }
    CPWL_Caret* GetCaretWindow() const { return m_pEditCaret; }
    void SetEditNotify(IPWL_Edit_Notify* notify) { m_pEditNotify = notify; }
    IPWL_Edit_Notify* GetEditNotify() const { return m_pEditNotify; }

    void Backspace();
    void Delete();
    void Clear();
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void SelectAll();
    void SetSel(std::int32_t start, std::int32_t end);
    void GetSel(std::int32_t& start, std::int32_t& end) const;
    QString GetText() const;
    std::int32_t GetTotalWords() const;
    PWL_FloatRect GetContentRect() const;
    PWL_FloatPoint GetScrollPos() const;
    void SetScrollPos(const PWL_FloatPoint& point);
    std::int32_t GetCaret() const;
    void SetCaret(std::int32_t index);
    void EnableEditRefresh(bool enable);
    std::int32_t GetCharSet() const;
    void SetCharSet(std::int32_t charset) { m_nCharSet = charset; }

    void GetCaretInfo(PWL_FloatPoint& head, PWL_FloatPoint& foot) const;
    void SetEditCaret(bool visible);
    void SetCaret(bool visible, const PWL_FloatPoint& head, const PWL_FloatPoint& foot);
    qx::pdfcore::PdfFont* GetCaretFont() const;
    float GetCaretFontSize() const;
    void GetCaretPoint(std::int32_t& x, std::int32_t& y) const;

    // IFX_Edit_Notify
    void OnSetScrollInfoX(float, float, float, float, float, float) override {}
    void OnSetScrollInfoY(float plateMin, float plateMax, float contentMin, float contentMax,
        float smallStep, float bigStep) override;
    void OnSetScrollPosX(float) override {}
    void OnSetScrollPosY(float y) override;
    void OnSetCaret(bool visible, const CFX_FloatPoint& head, const CFX_FloatPoint& foot,
        const CFVT_WordPlace& place) override;
    void OnCaretChange(const CFVT_SectionProps&, const CFVT_WordProps&) override {}
    void OnContentChange(const CFX_FloatRect& content) override;
    void OnInvalidateRect(const CFX_FloatRect* rect) override;

protected:
    void OnCreate(PWL_CREATEPARAM& cp) override;
    void CreateChildWnd(const PWL_CREATEPARAM& cp) override;
    void RePosChildWnd() override;
    void OnCreated() override;

    // The properties typed text takes in a rich edit: the caret word's with the font left open,
    // else the default font, the engine's size and the text colour.
    CFVT_WordProps CaretWordProps() const;
    // The edit control's own left press (the edit widget adds multi-clicks around it).
    void PressInClient(const PWL_FloatPoint& point);

    IFX_Edit* m_pEdit;
    CPWL_Caret* m_pEditCaret = nullptr;
    bool m_bMouseDown = false;
    IPWL_Edit_Notify* m_pEditNotify = nullptr;
    std::int32_t m_nCharSet = 1;
    // While set, repositioning moves the plate and keeps its layout if its size stays.
    bool m_bKeepLayout = false;

private:
    void CreateEditCaret(const PWL_CREATEPARAM& cp);
};
