// The inner undo of an edit: the item interface, the stack, group items and the items that
// record the edit's operations.
#pragma once

#include "richtext/vt_types.h"

#include <QString>

#include <vector>

class CFX_Edit;
class CFX_EditCombiation;

// One step of an edit's inner undo. Release deletes the item.
class IFX_Edit_UndoItem {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual QString GetUndoTitle() = 0;
    virtual void Release() = 0;
    // The final relayout, refresh and reselection of the step's range.
    virtual void Repaint() {}
    // Whether a group may mark the item as its first or last step.
    virtual int CanBeFirstOrLast() { return 1; }
    virtual void SetFirst(bool first) = 0;
    virtual bool IsFirst() = 0;
    virtual void SetLast(bool last) = 0;
    virtual bool IsLast() = 0;
    virtual ~IFX_Edit_UndoItem() = default;
};

// Base of the engine's items: a lone item is both first and last.
class CFX_Edit_UndoItem : public IFX_Edit_UndoItem {
public:
    QString GetUndoTitle() override { return {}; }
    void Release() override { delete this; }
    void SetFirst(bool first) override { m_bFirst = first; }
    bool IsFirst() override { return m_bFirst; }
    void SetLast(bool last) override { m_bLast = last; }
    bool IsLast() override { return m_bLast; }

private:
    bool m_bFirst = true;
    bool m_bLast = true;
};

// The history of one edit; it owns its items.
class CFX_Edit_Undo {
public:
    explicit CFX_Edit_Undo(int capacity);
    ~CFX_Edit_Undo();
    CFX_Edit_Undo(const CFX_Edit_Undo&) = delete;
    CFX_Edit_Undo& operator=(const CFX_Edit_Undo&) = delete;

    // Discards the undone steps, drops the oldest one when full, then appends.
    void AddItem(IFX_Edit_UndoItem* item);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_nCurUndoPos > 0; }
    bool CanRedo() const { return m_nCurUndoPos < int(m_UndoItemStack.size()); }
    void Reset();
    // Once an item was dropped for capacity, always modified.
    bool IsModified() const { return m_bVirgin ? m_bModified : true; }
    int GetItemCount() const { return int(m_UndoItemStack.size()); }
    int GetPosition() const { return m_nCurUndoPos; }
    IFX_Edit_UndoItem* GetItem(int index) const
    {
        return index >= 0 && index < GetItemCount() ? m_UndoItemStack[std::size_t(index)] : nullptr;
    }

private:
    void RemoveHeads();
    void RemoveTails();

    std::vector<IFX_Edit_UndoItem*> m_UndoItemStack;
    int m_nCurUndoPos = 0;
    int m_nBufSize;
    bool m_bModified = false;
    bool m_bVirgin = true;
};

// Several steps undone and redone as one.
class CFX_Edit_GroupUndoItem final : public CFX_Edit_UndoItem {
public:
    explicit CFX_Edit_GroupUndoItem(const QString& title)
        : m_sTitle(title)
    {}
    ~CFX_Edit_GroupUndoItem() override;

    // Takes the item; the group takes the item's title while it has none.
    void AddUndoItem(IFX_Edit_UndoItem* item);
    // Marks the first and the last item that may carry the marks.
    void UpdateItems();
    int GetItemCount() const { return int(m_Items.size()); }
    IFX_Edit_UndoItem* GetItem(int index) const
    {
        return index >= 0 && index < GetItemCount() ? m_Items[std::size_t(index)] : nullptr;
    }

    void Undo() override;
    void Redo() override;
    QString GetUndoTitle() override { return m_sTitle; }
    void Repaint() override;

private:
    QString m_sTitle;
    std::vector<IFX_Edit_UndoItem*> m_Items;
};

class CFXEU_InsertWord final : public CFX_Edit_UndoItem {
public:
    CFXEU_InsertWord(CFX_Edit* edit, const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace,
        char16_t word, int charset, const CFVT_WordProps* wordProps);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    char16_t m_Word;
    int m_nCharset;
    CFVT_WordProps m_WordProps;
};

class CFXEU_InsertReturn final : public CFX_Edit_UndoItem {
public:
    CFXEU_InsertReturn(CFX_Edit* edit, const CFVT_WordPlace& oldPlace,
        const CFVT_WordPlace& newPlace, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    CFVT_SectionProps m_SecProps;
    CFVT_WordProps m_WordProps;
};

class CFXEU_InsertText final : public CFX_Edit_UndoItem {
public:
    CFXEU_InsertText(CFX_Edit* edit, const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace,
        const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    QString m_swText;
    int m_nCharset;
    CFVT_SectionProps m_SecProps;
    CFVT_WordProps m_WordProps;
};

class CFXEU_Backspace final : public CFX_Edit_UndoItem {
public:
    CFXEU_Backspace(CFX_Edit* edit, const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace,
        char16_t word, int charset, const CFVT_SectionProps& secProps,
        const CFVT_WordProps& wordProps);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    char16_t m_Word;
    int m_nCharset;
    CFVT_SectionProps m_SecProps;
    CFVT_WordProps m_WordProps;
};

class CFXEU_Delete final : public CFX_Edit_UndoItem {
public:
    CFXEU_Delete(CFX_Edit* edit, const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace,
        char16_t word, int charset, const CFVT_SectionProps& secProps,
        const CFVT_WordProps& wordProps, bool secEnd);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    char16_t m_Word;
    int m_nCharset;
    CFVT_SectionProps m_SecProps;
    CFVT_WordProps m_WordProps;
    int m_bSecEnd;
};

class CFXEU_Clear final : public CFX_Edit_UndoItem {
public:
    CFXEU_Clear(CFX_Edit* edit, const CFVT_WordRange& range, const QString& text);
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordRange m_wrSel;
    QString m_swText;
};

// One character or section break of a rich-text clear; a clear records one per position.
class CFXEU_ClearRich final : public CFX_Edit_UndoItem {
public:
    CFXEU_ClearRich(CFX_Edit* edit, const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace,
        const CFVT_WordRange& range, char16_t word, int charset, const CFVT_SectionProps& secProps,
        const CFVT_WordProps& wordProps);
    void Undo() override;
    void Redo() override;
    void Repaint() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpOld;
    CFVT_WordPlace m_wpNew;
    CFVT_WordRange m_wrSel;
    char16_t m_Word;
    int m_nCharset;
    CFVT_SectionProps m_SecProps;
    CFVT_WordProps m_WordProps;
};

class CFXEU_SetDirectionRTL final : public CFX_Edit_UndoItem {
public:
    CFXEU_SetDirectionRTL(CFX_Edit* edit, const CFVT_WordRange& range, int direction)
        : m_pEdit(edit)
        , m_wrRange(range)
        , m_nDirection(direction)
    {}
    void Undo() override;
    void Redo() override;

    CFX_Edit* m_pEdit;
    CFVT_WordRange m_wrRange;
    int m_nDirection;
};

class CFXEU_SetSecProps final : public CFX_Edit_UndoItem {
public:
    CFXEU_SetSecProps(CFX_Edit* edit, const CFVT_WordPlace& place, int code,
        const CFVT_SectionProps& oldSecProps, const CFVT_WordProps& oldWordProps,
        const CFVT_SectionProps& newSecProps, const CFVT_WordProps& newWordProps,
        const CFVT_WordRange& range);
    void Undo() override;
    void Redo() override;
    void Repaint() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpPlace;
    CFVT_WordRange m_wrPlace;
    int m_eProps;
    CFVT_SectionProps m_OldSecProps;
    CFVT_SectionProps m_NewSecProps;
    CFVT_WordProps m_OldWordProps;
    CFVT_WordProps m_NewWordProps;
};

class CFXEU_SetWordProps final : public CFX_Edit_UndoItem {
public:
    CFXEU_SetWordProps(CFX_Edit* edit, const CFVT_WordPlace& place, int code,
        const CFVT_WordProps& oldProps, const CFVT_WordProps& newProps,
        const CFVT_WordRange& range);
    void Undo() override;
    void Redo() override;
    void Repaint() override;

    CFX_Edit* m_pEdit;
    CFVT_WordPlace m_wpPlace;
    CFVT_WordRange m_wrPlace;
    int m_eProps;
    CFVT_WordProps m_OldWordProps;
    CFVT_WordProps m_NewWordProps;
};

// A section return of a chained edit detached or restored.
class CFXEU_SplitSection final : public CFX_Edit_UndoItem {
public:
    CFXEU_SplitSection(CFX_Edit* edit, int section, int undoMode, int redoMode)
        : m_pEdit(edit)
        , m_nSection(section)
        , m_nUndoMode(undoMode)
        , m_nRedoMode(redoMode)
    {}
    void Undo() override;
    void Redo() override;
    int CanBeFirstOrLast() override { return 0; }

    CFX_Edit* m_pEdit;
    int m_nSection;
    int m_nUndoMode;
    int m_nRedoMode;
};

// The focus moving between the edits of a chain: mode 0 brings it back on undo, 1 on redo.
class CFXEU_LinkEditfocus final : public CFX_Edit_UndoItem {
public:
    CFXEU_LinkEditfocus(CFX_EditCombiation* combination, int editIndex, int caretIndex, int mode)
        : m_pCombination(combination)
        , m_nEditIndex(editIndex)
        , m_nCaretIndex(caretIndex)
        , m_nMode(mode)
    {}
    void Undo() override;
    void Redo() override;

    CFX_EditCombiation* m_pCombination;
    int m_nEditIndex;
    int m_nCaretIndex;
    int m_nMode;
};
