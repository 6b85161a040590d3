// A chain of rich-text edits holding one flowing text: words that no longer fit an edit are
// pushed into the start of the next one, room that opens up is filled from the next one. Caret,
// mouse, typing, properties, undo and drawing go through the chain. Made by
// CreateEditCombination.
#pragma once

#include "richtext/edit_draw.h"
#include "richtext/vt_types.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class IFX_Edit;

class IFX_EditCombiation_OprNotify {
public:
    virtual ~IFX_EditCombiation_OprNotify() = default;
    // A chain operation ended; its changes are in the edits' undo stacks.
    virtual void OnAddUndo() = 0;
};

class IFX_EditCombiation {
public:
    virtual void AddEdit(IFX_Edit* edit) = 0;
    virtual void SetOprNotify(IFX_EditCombiation_OprNotify* notify) = 0;
    virtual int GetFocusIndex() const = 0;
    virtual int GetWorkingIndex() const = 0;
    virtual IFX_Edit* GetEdit(unsigned index) const = 0;
    virtual int CountEdits() const = 0;
    virtual void GetContentRect(CFX_FloatRect& rect) const = 0;
    virtual void SetTag(int tag) = 0;
    virtual void OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual void OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual void OnVK_Up(bool shift, bool ctrl) = 0;
    virtual void OnVK_Down(bool shift, bool ctrl) = 0;
    virtual void OnVK_Left(bool shift, bool ctrl) = 0;
    virtual void OnVK_Right(bool shift, bool ctrl) = 0;
    virtual void OnVK_Home(bool shift, bool ctrl) = 0;
    virtual void OnVK_End(bool shift, bool ctrl) = 0;
    virtual bool SetRichFontSize(float size) = 0;
    virtual bool SetRichFontIndex(const QString* faceName, int fontIndex) = 0;
    virtual bool SetRichTextBold(bool bold, int option) = 0;
    virtual bool SetRichTextItalic(bool italic) = 0;
    virtual bool SetRichTextColor(std::int32_t color) = 0;
    virtual bool SetRichTextAttrB(int value) = 0;
    virtual bool SetRichTextAttrA(int value) = 0;
    virtual bool SetRichTextScript(int script) = 0;
    virtual bool SetRichTextUnderline(bool underline) = 0;
    virtual bool SetRichTextCrossout(bool crossout) = 0;
    virtual bool SetRichTextCharSpace(float space) = 0;
    virtual bool SetRichTextWordSpace(float space) = 0;
    virtual bool SetRichTextHorzScale(float scale) = 0;
    virtual bool SetRichTextLineLeading(float leading) = 0;
    virtual bool SetRichTextLineIndent(float indent) = 0;
    virtual bool SetRichTextAlignment(int alignment) = 0;
    virtual bool SetRichTextSectionAttr(unsigned index, int value) = 0;
    virtual bool Backspace() = 0;
    virtual bool Delete() = 0;
    virtual bool Clear(bool notify) = 0;
    virtual bool SetPlateRect(IFX_Edit* edit, const CFX_FloatRect& rect) = 0;
    virtual bool SetPlateRectAt(const CFX_FloatRect& rect, unsigned index) = 0;
    virtual bool InsertWord(
        char16_t word, int charset, const CFVT_WordProps* wordProps, bool paint, int extra) = 0;
    virtual bool InsertReturn(
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint) = 0;
    virtual bool InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, bool paint) = 0;
    // Every edit with the clip rectangle of its index; an edit without one draws unclipped.
    virtual void Draw(CFX_RenderDevice* device, const CFX_Matrix* user2Device,
        const std::vector<CFX_FloatRect>& clips) = 0;
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual void BeginGroupUndo(const QString& title) = 0;
    virtual void EndGroupUndo() = 0;
    virtual void SetFocusEdit(int index, int caret) = 0;
    virtual void BeginBatch(int mode) = 0;
    virtual void EndBatch() = 0;
    // Deletes every edit.
    virtual ~IFX_EditCombiation() = default;
};

class CFX_EditCombiation final : public IFX_EditCombiation {
public:
    CFX_EditCombiation() = default;
    ~CFX_EditCombiation() override;
    CFX_EditCombiation(const CFX_EditCombiation&) = delete;
    CFX_EditCombiation& operator=(const CFX_EditCombiation&) = delete;

    void AddEdit(IFX_Edit* edit) override;
    void SetOprNotify(IFX_EditCombiation_OprNotify* notify) override { m_pOprNotify = notify; }
    int GetFocusIndex() const override { return m_nFocus; }
    int GetWorkingIndex() const override { return m_nWorking; }
    IFX_Edit* GetEdit(unsigned index) const override;
    int CountEdits() const override { return int(m_Edits.size()); }
    void GetContentRect(CFX_FloatRect& rect) const override;
    void SetTag(int tag) override { m_nTag = tag; }
    void OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    void OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    void OnVK_Up(bool shift, bool ctrl) override { MoveCaret(Key::Up, shift, ctrl); }
    void OnVK_Down(bool shift, bool ctrl) override { MoveCaret(Key::Down, shift, ctrl); }
    void OnVK_Left(bool shift, bool ctrl) override { MoveCaret(Key::Left, shift, ctrl); }
    void OnVK_Right(bool shift, bool ctrl) override { MoveCaret(Key::Right, shift, ctrl); }
    void OnVK_Home(bool shift, bool ctrl) override;
    void OnVK_End(bool shift, bool ctrl) override;
    bool SetRichFontSize(float size) override;
    bool SetRichFontIndex(const QString* faceName, int fontIndex) override;
    bool SetRichTextBold(bool bold, int option) override;
    bool SetRichTextItalic(bool italic) override;
    bool SetRichTextColor(std::int32_t color) override;
    bool SetRichTextAttrB(int value) override;
    bool SetRichTextAttrA(int value) override;
    bool SetRichTextScript(int script) override;
    bool SetRichTextUnderline(bool underline) override;
    bool SetRichTextCrossout(bool crossout) override;
    bool SetRichTextCharSpace(float space) override;
    bool SetRichTextWordSpace(float space) override;
    bool SetRichTextHorzScale(float scale) override;
    bool SetRichTextLineLeading(float leading) override;
    bool SetRichTextLineIndent(float indent) override;
    bool SetRichTextAlignment(int alignment) override;
    bool SetRichTextSectionAttr(unsigned index, int value) override;
    bool Backspace() override;
    bool Delete() override;
    bool Clear(bool notify) override;
    bool SetPlateRect(IFX_Edit* edit, const CFX_FloatRect& rect) override;
    bool SetPlateRectAt(const CFX_FloatRect& rect, unsigned index) override;
    bool InsertWord(char16_t word, int charset, const CFVT_WordProps* wordProps, bool paint,
        int extra) override;
    bool InsertReturn(
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint) override;
    bool InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, bool paint) override;
    void Draw(CFX_RenderDevice* device, const CFX_Matrix* user2Device,
        const std::vector<CFX_FloatRect>& clips) override;
    bool Redo() override;
    bool Undo() override;
    bool CanUndo() const override;
    bool CanRedo() const override;
    void BeginGroupUndo(const QString& title) override;
    void EndGroupUndo() override;
    void SetFocusEdit(int index, int caret) override;
    void BeginBatch(int mode) override;
    void EndBatch() override;

    int GetTag() const { return m_nTag; }
    int GetPrevFocusIndex() const { return m_nPrevFocus; }

    // Lays edit i out again with its neighbours: overflow goes on, room is filled back.
    bool Reflow(int i);
    // Moves what overflows edit i into edit i+1.
    bool PushOverflow(int i);
    // Fills edit t from the start of edit s.
    bool PullBack(int s, int t);
    // Inserts a word at edit c's caret, moving the end of edit c on when it is full; a is the
    // edit the word comes from. Answers the edit that took the word and whether it was taken.
    std::pair<int, bool> InsertWordAt(int a, int c, char16_t word, int charset,
        const CFVT_WordProps* props, bool paint, int extra, bool typing);
    bool InsertReturnAt(int b, const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps,
        bool paint, bool retry);
    bool IsOverflow(int k) const;

private:
    enum class Key { Up, Down, Left, Right };
    struct MovedWord {
        CFVT_WordPlace place;  // in the edit the word leaves
        CFVT_WordData data;
    };
    // A typed word that goes on with the moved ones, before the at-th of them (1-based).
    struct Extra {
        char16_t word;
        int charset;
        const CFVT_WordProps* props;
        int at;
        bool placed = false;
        bool failed = false;
        int target = -1;  // the edit that took it
        int caret = 0;    // that edit's caret just after it
    };

    bool ValidIndex(int i) const { return i >= 0 && i < CountEdits(); }
    IFX_Edit* Edit(int i) const { return ValidIndex(i) ? m_Edits[std::size_t(i)] : nullptr; }
    bool CanNotify() const { return m_pOprNotify && m_bNotify && m_nBatch == 0; }
    void NotifyUndo();
    void RecordFocus(int inEdit, int editIndex, int caret, int mode);
    // Sets a section's return marker, recording the change in that edit's undo.
    void SetSectionReturn(int k, int section, bool on);
    // The words of edit k after the range's begin up to its end.
    std::vector<MovedWord> WordsOf(int k, CFVT_WordRange range) const;
    // Removes the range from edit k in a sub-group; a range starting a later section takes the
    // paragraph break before it.
    void CutRange(int k, CFVT_WordRange range);
    // Moves the words of edit k's range (and the extra word) into the start of edit k+1, each
    // after the previous one when follow, else all into k+1, with a paragraph break when the
    // range's paragraph ends in k. Only the words that went are cut. Answers (moved, failed).
    std::pair<int, bool> MoveTail(
        int k, const CFVT_WordRange& range, bool follow, bool retry, Extra* extra);
    bool SetPlateRectAt(const CFX_FloatRect& rect, unsigned index, IFX_Edit* edit);
    float LineGapAt(int k, const CFVT_WordPlace& place) const;
    int ColumnOf(IFX_Edit* edit, const CFVT_WordPlace& place) const;
    CFVT_WordPlace PlaceAtColumn(IFX_Edit* edit, int sec, int line, int column) const;
    void MoveCaret(Key key, bool shift, bool ctrl);
    void EnterFromBelow(int column, bool shift);
    void EnterFromAbove(int column, bool shift);
    void EnterFromRight();
    void EnterFromLeft();
    void FocusTo(int index);
    bool ClearSelections();
    template <typename F> bool ApplyRich(F&& apply, bool reflowResult);

    std::vector<IFX_Edit*> m_Edits;
    int m_nFocus = 0;
    int m_nPrevFocus = 0;
    int m_nWorking = 0;
    int m_nFirstSelected = -1;
    int m_nTag = 0;
    IFX_EditCombiation_OprNotify* m_pOprNotify = nullptr;
    bool m_bNotify = true;
    int m_nBatch = 0;
};
