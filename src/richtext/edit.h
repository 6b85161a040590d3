// The edit: an editable variable text with caret, selection, scroll position, vertical
// alignment and the per-line gap table of rich text; its font provider and iterator.
#pragma once

#include "richtext/edit_refresh.h"
#include "richtext/edit_undo.h"
#include "richtext/variable_text.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class IFX_Edit;
// Declared ahead because CFX_Edit_Iterator holds a pointer to it. The iterator's methods that need
// the full class are therefore defined in edit.cpp.
class CFX_Edit;

// What the edit reports to its owner. Head and foot of the caret are in edit space; the content
// rectangle is in text space; a null rectangle to invalidate means the whole window.
class IFX_Edit_Notify {
public:
    virtual ~IFX_Edit_Notify() = default;
    virtual void OnSetScrollInfoX(float plateLeft, float plateRight, float contentLeft,
        float contentRight, float smallStep, float bigStep) = 0;
    // Bottom comes before top in both pairs, the lower y first, as the y axis of the plate points
    // upwards.
    virtual void OnSetScrollInfoY(float plateBottom, float plateTop, float contentBottom,
        float contentTop, float smallStep, float bigStep) = 0;
    virtual void OnSetScrollPosX(float x) = 0;
    virtual void OnSetScrollPosY(float y) = 0;
    virtual void OnSetCaret(bool visible, const CFX_FloatPoint& head, const CFX_FloatPoint& foot,
        const CFVT_WordPlace& place) = 0;
    virtual void OnCaretChange(
        const CFVT_SectionProps& secProps, const CFVT_WordProps& wordProps) = 0;
    virtual void OnContentChange(const CFX_FloatRect& content) = 0;
    // The pointer, not a reference, is what allows the null case.
    virtual void OnInvalidateRect(const CFX_FloatRect* rect) = 0;
};

// What the edit reports after its editing operations.
class IFX_Edit_OprNotify {
public:
    // Calls of this interface are gated by CanOprNotify, and the switch behind it starts off.
    // Setting the interface alone is not enough; EnableOprNotify(true) is needed as well.
    virtual ~IFX_Edit_OprNotify() = default;
    virtual void OnInsertWord(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnInsertReturn(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnBackSpace(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnDelete(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnClear(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnInsertText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnSetText(const CFVT_WordPlace& place, const CFVT_WordPlace& oldPlace) = 0;
    virtual void OnAddUndo(IFX_Edit_UndoItem* item) = 0;
};

// The edit's walk over its words, lines and sections, in edit space.
class IFX_Edit_Iterator {
public:
    // The object belongs to the edit that handed it out and ends with that edit, so callers keep
    // the pointer no longer than the edit and do not delete it.
    virtual ~IFX_Edit_Iterator() = default;
    virtual bool NextWord() = 0;
    virtual bool NextLine() = 0;
    virtual bool NextSection() = 0;
    virtual bool PrevWord() = 0;
    virtual bool PrevLine() = 0;
    virtual bool PrevSection() = 0;
    // The getters return false when there is nothing to read at the present place, and the output
    // must not be used then.
    virtual bool GetWord(CFVT_WordData& word) const = 0;
    virtual bool GetDisplayWord(CFVT_WordData& word) const = 0;
    virtual bool GetLine(CFVT_LineData& line) const = 0;
    virtual bool GetSection(CFVT_SectionData& section) const = 0;
    virtual void SetAt(const CFVT_WordPlace& place) = 0;
    virtual void SetAtIndex(int index) = 0;
    virtual const CFVT_WordPlace& GetAt() const = 0;
    virtual IFX_Edit* GetEdit() const = 0;
};

// The interface through which the rest of the program drives an edit. Places, word indices and
// points cross it; points and rectangles are in edit space unless a method hands out the variable
// text itself, which works in text space.
class IFX_Edit {
public:
    // The edit and its variable text, made and freed together.
    static IFX_Edit* CreateEdit();
    // An edit from CreateEdit has to come back here. Deleting it directly would leave its variable
    // text behind, as the edit's destructor does not free it.
    static void DeleteEdit(IFX_Edit* edit);

    // Builds a new provider around the map and gives it to the variable text. The map is kept as a
    // bare pointer, so it must outlive the edit or be replaced first.
    virtual void SetFontMap(IFX_Edit_FontMap* fontMap, int defaultFontIndex = 0) = 0;
    virtual IFX_VariableText_Provider* SetVTProvider(IFX_VariableText_Provider* provider) = 0;
    virtual void SetNotify(IFX_Edit_Notify* notify) = 0;
    // The interface is stored but not owned, and a second call replaces the first one.
    virtual void SetOprNotify(IFX_Edit_OprNotify* notify) = 0;
    virtual IFX_Edit_Iterator* GetIterator() = 0;
    virtual IFX_VariableText* GetVariableText() = 0;
    virtual IFX_Edit_FontMap* GetFontMap() = 0;
    virtual void Initialize() = 0;
    // With paint false the new rectangle is stored without repainting, and the caller has to bring
    // the layout up to date before relying on places. The scroll position is reset in either case.
    virtual void SetPlateRect(const CFX_FloatRect& rect, bool paint = true, int vertical = 0) = 0;
    // Moves the plate and repaints, keeping the layout when the size and writing stay (the words'
    // places are plate-relative); another size lays out anew, as SetPlateRect.
    virtual void MovePlate(const CFX_FloatRect& rect, int vertical = 0) = 0;
    virtual int SetScrollPos(const CFX_FloatPoint& point) = 0;
    virtual bool IsVerticalWriting() = 0;
    virtual void SetAlignmentH(int alignment, bool paint = true) = 0;
    // 1 centres the content in the plate, 2 moves it to the far edge, and any other value leaves
    // it at the start. It shifts the whole content, while the horizontal alignment is handled by
    // the variable text.
    virtual void SetAlignmentV(int alignment, bool paint = true) = 0;
    virtual void SetPasswordChar(char16_t subWord, bool paint = true) = 0;
    virtual void SetLimitChar(int limit, bool paint = true) = 0;
    virtual void SetCharArray(int cells, bool paint = true) = 0;
    virtual void SetCharSpace(float space, bool paint = true) = 0;
    virtual void SetWordSpace(float space, bool paint = true) = 0;
    virtual void SetHorzScale(float scale, bool paint = true) = 0;
    virtual void SetLineLeading(float leading, bool paint = true) = 0;
    virtual void SetMultiLine(bool multiLine, bool paint = true) = 0;
    // The value goes to the variable text and is also remembered by the edit, so changing it on
    // the variable text directly leaves the two apart.
    virtual void SetAutoReturn(bool autoReturn, bool paint = true) = 0;
    virtual void SetAutoFontSize(bool autoSize, bool paint = true) = 0;
    virtual void SetAutoSizeAllSteps(bool allSteps) = 0;
    virtual void SetAutoScroll(bool autoScroll, bool paint = true) = 0;
    virtual void SetFontSize(float size, bool paint = true) = 0;
    virtual void SetTextOverflow(bool overflow, bool paint = true) = 0;
    virtual void SetDirectionRTL(int direction, bool wholeText, bool paint = true) = 0;
    virtual bool IsRichText() = 0;
    virtual void SetRichText(bool rich, bool paint = true) = 0;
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
    virtual bool SetRichTextSectionAttr(int value) = 0;
    virtual int SetSelByPlaces(const CFVT_WordPlace& begin, const CFVT_WordPlace& end) = 0;
    virtual int SetSel(int start, int end) = 0;
    // Gives ordered word indices and returns the end. Both are -1 for an invalid text, and both
    // are the caret's index when nothing is selected.
    virtual int GetSel(int* start, int* end) = 0;
    virtual int SelectAll() = 0;
    virtual void SelectNone() = 0;
    virtual int GetCaret() = 0;
    virtual CFVT_WordPlace GetCaretWordPlace() = 0;
    virtual QString GetSelText() = 0;
    virtual QString GetText() = 0;
    virtual QString& GetRichTextXML(QString& out, const QString* defaultStyle, bool flag) = 0;
    virtual bool IsSelected() = 0;
    virtual CFX_FloatPoint GetScrollPos() = 0;
    virtual CFX_FloatRect GetPlateRect() = 0;
    virtual CFX_FloatRect GetContentRect() = 0;
    virtual CFVT_WordRange GetVisibleWordRange() = 0;
    virtual CFVT_WordRange GetWholeWordRange() = 0;
    virtual CFVT_WordRange GetSelectWordRange() = 0;
    virtual CFVT_WordRange GetTextRange() = 0;
    virtual int OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual int OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) = 0;
    virtual int OnVK_Up(bool shift, bool ctrl) = 0;
    virtual int OnVK_Down(bool shift, bool ctrl) = 0;
    virtual int OnVK_Left(bool shift, bool ctrl) = 0;
    virtual int OnVK_Right(bool shift, bool ctrl) = 0;
    virtual int OnVK_Home(bool shift, bool ctrl) = 0;
    virtual int OnVK_End(bool shift, bool ctrl) = 0;
    virtual void SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, int fontOption) = 0;
    virtual int SetRichTextXML(
        const QString& xhtml, const QString* defaultStyle, int unused, bool applyAlignment) = 0;
    virtual bool InsertWord(char16_t word, int charset, const CFVT_WordProps* wordProps, bool paint,
        int shape, int fontOption) = 0;
    virtual bool InsertReturn(
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint) = 0;
    virtual bool InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, bool paint, int shape, int fontOption) = 0;
    virtual bool Backspace() = 0;
    virtual bool Delete() = 0;
    virtual bool Clear() = 0;
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    virtual int SetCaret(int index) = 0;
    virtual int Paint() = 0;
    // The three switches for refresh, notify and operation notify are independent of each other.
    // Refresh and notify start on, operation notify starts off.
    virtual void EnableRefresh(bool enable) = 0;
    virtual int RefreshWordRange(const CFVT_WordRange& range) = 0;
    // Switching undo off makes CanUndo, CanRedo and IsModified answer false at once, but does not
    // empty the stack; ResetUndo does that.
    virtual void EnableUndo(bool enable) = 0;
    virtual void EnableNotify(bool enable) = 0;
    virtual void EnableOprNotify(bool enable) = 0;
    // The pair converts between a place (section, line, word) and a flat index. An index survives
    // a relayout that moves line breaks, while a place may need updating. Invalid text gives -1 or
    // a default place.
    virtual int WordPlaceToWordIndex(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace WordIndexToWordPlace(int index) = 0;
    virtual CFVT_WordPlace GetLineBeginPlace(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace GetLineEndPlace(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace GetSectionBeginPlace(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace GetSectionEndPlace(const CFVT_WordPlace& place) = 0;
    virtual CFVT_WordPlace SearchWordPlace(const CFX_FloatPoint& point) = 0;
    virtual float GetFontSize() = 0;
    virtual char16_t GetPasswordChar() = 0;
    virtual int GetCharArray() = 0;
    virtual float GetHorzScale() = 0;
    virtual float GetCharSpace() = 0;
    virtual QString GetRangeText(const CFVT_WordRange& range) = 0;
    virtual bool IsTextFull() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual void ResetUndo() = 0;
    virtual bool IsModified() = 0;
    virtual int GetTotalWords() = 0;
    virtual void AddUndoItem(IFX_Edit_UndoItem* item) = 0;
    virtual void BeginGroupUndo(const QString& title) = 0;
    virtual void EndGroupUndo() = 0;
    virtual void BeginSubGroupUndo(const QString& title) = 0;
    virtual void RebuildLineGaps() = 0;
    // Returns 1 and fills out when the line has a recorded gap, otherwise 0 with out untouched.
    virtual int GetLineGap(const CFVT_WordPlace& place, float* out) = 0;
    virtual int SetLineGap(const CFVT_WordPlace& place, const float* value) = 0;
    virtual void SetInCombination() = 0;
    // Virtual, so that deleting through the interface runs the destructor of CFX_Edit.
    virtual ~IFX_Edit() = default;
};

// Answers the variable text's font questions from the edit's font map.
class CFX_Edit_Provider final : public IFX_VariableText_Provider {
public:
    // A null map is accepted: widths, ascent and descent then come out as 0, and font choices fall
    // back to the default index.
    explicit CFX_Edit_Provider(IFX_Edit_FontMap* fontMap)
        : m_pFontMap(fontMap)
    {}

    int GetCharWidth(int fontIndex, char16_t word, int style, int* charCode) override;
    int GetStyleWidth(int fontIndex, char16_t word) override;
    int GetTypeAscent(int fontIndex) override;
    int GetTypeDescent(int fontIndex) override;
    int GetWordFontIndex(
        char16_t word, int fontIndex, int style, int extra, int charset, int vertical) override;
    int IsLatinWord(char16_t word) override;
    int GetFontWritingMode(int fontIndex) override;
    // The font index used for the marker word and whenever there is no font map.
    int GetDefaultFontIndex() override { return m_nDefaultFont; }
    void SetDefaultFontIndex(int fontIndex) override { m_nDefaultFont = fontIndex; }
    IFX_Edit_FontMap* GetFontMap() override { return m_pFontMap; }

private:
    // Borrowed; the provider does not delete it.
    IFX_Edit_FontMap* m_pFontMap;
    int m_nDefaultFont = 0;
};

// Forwards every move to the variable text's iterator and converts positions to edit space on the
// way out. It has no place of its own, so moving it moves the wrapped iterator too.
class CFX_Edit_Iterator final : public IFX_Edit_Iterator {
public:
    CFX_Edit_Iterator(CFX_Edit* edit, IFX_VariableText_Iterator* vtIterator)
        : m_pEdit(edit)
        , m_pVTIterator(vtIterator)
    {}

    bool NextWord() override { return m_pVTIterator->NextWord(); }
    bool NextLine() override { return m_pVTIterator->NextLine(); }
    bool NextSection() override { return m_pVTIterator->NextSection(); }
    bool PrevWord() override { return m_pVTIterator->PrevWord(); }
    bool PrevLine() override { return m_pVTIterator->PrevLine(); }
    bool PrevSection() override { return m_pVTIterator->PrevSection(); }
    bool GetWord(CFVT_WordData& word) const override;
    bool GetDisplayWord(CFVT_WordData& word) const override;
    bool GetLine(CFVT_LineData& line) const override;
    bool GetSection(CFVT_SectionData& section) const override;
    // A place is a section, line and word number and not a coordinate, so it passes through
    // without conversion.
    void SetAt(const CFVT_WordPlace& place) override { m_pVTIterator->SetAt(place); }
    void SetAtIndex(int index) override { m_pVTIterator->SetAtIndex(index); }
    const CFVT_WordPlace& GetAt() const override { return m_pVTIterator->GetAt(); }
    IFX_Edit* GetEdit() const override;

private:
    CFX_Edit* m_pEdit;
    // Borrowed from the variable text, which must live as long as this object is used.
    IFX_VariableText_Iterator* m_pVTIterator;
};

// The key of a line in the line-gap table: section index in the high 16 bits, line index in
// the low ones (a line index of 65536 or more runs into the next section's keys).
inline std::int32_t EditLineKey(const CFVT_WordPlace& place)
{
    return std::int32_t((std::uint32_t(place.nSecIndex) << 16) | std::uint32_t(place.nLineIndex));
}

// Joins the variable text, which holds and lays out the words, with the state an editor needs on
// top: caret, selection, scroll position, undo stack and gap table. The short overrides are the
// user's operations; the longer overloads with addUndo do the work and can run without recording.
class CFX_Edit final : public IFX_Edit {
public:
    // The text is stored unchecked and used by nearly every method, so it must not be null.
    explicit CFX_Edit(IFX_VariableText* vt);
    ~CFX_Edit() override;

    void SetFontMap(IFX_Edit_FontMap* fontMap, int defaultFontIndex = 0) override;
    IFX_VariableText_Provider* SetVTProvider(IFX_VariableText_Provider* provider) override;
    void SetNotify(IFX_Edit_Notify* notify) override { m_pNotify = notify; }
    void SetOprNotify(IFX_Edit_OprNotify* notify) override { m_pOprNotify = notify; }
    IFX_Edit_Iterator* GetIterator() override;
    IFX_VariableText* GetVariableText() override { return m_pVT; }
    IFX_Edit_FontMap* GetFontMap() override;
    void Initialize() override;
    // Sets m_bSettingPlate for its whole run, so a relayout made inside it does not rebuild the
    // gap table.
    void SetPlateRect(const CFX_FloatRect& rect, bool paint = true, int vertical = 0) override;
    void MovePlate(const CFX_FloatRect& rect, int vertical = 0) override;
    int SetScrollPos(const CFX_FloatPoint& point) override;
    bool IsVerticalWriting() override { return m_pVT->IsVerticalWriting(); }
    void SetAlignmentH(int alignment, bool paint = true) override;
    void SetAlignmentV(int alignment, bool paint = true) override;
    void SetPasswordChar(char16_t subWord, bool paint = true) override;
    void SetLimitChar(int limit, bool paint = true) override;
    void SetCharArray(int cells, bool paint = true) override;
    void SetCharSpace(float space, bool paint = true) override;
    void SetWordSpace(float space, bool paint = true) override;
    void SetHorzScale(float scale, bool paint = true) override;
    void SetLineLeading(float leading, bool paint = true) override;
    void SetMultiLine(bool multiLine, bool paint = true) override;
    void SetAutoReturn(bool autoReturn, bool paint = true) override;
    void SetAutoFontSize(bool autoSize, bool paint = true) override;
    void SetAutoSizeAllSteps(bool allSteps) override { m_pVT->SetAutoSizeAllSteps(allSteps); }
    void SetAutoScroll(bool autoScroll, bool paint = true) override;
    void SetFontSize(float size, bool paint = true) override;
    void SetTextOverflow(bool overflow, bool paint = true) override;
    void SetDirectionRTL(int direction, bool wholeText, bool paint = true) override;
    bool IsRichText() override { return m_pVT->IsRichText(); }
    void SetRichText(bool rich, bool paint = true) override;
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
    bool SetRichTextSectionAttr(int value) override;
    int SetSelByPlaces(const CFVT_WordPlace& begin, const CFVT_WordPlace& end) override;
    int SetSel(int start, int end) override;
    int GetSel(int* start, int* end) override;
    int SelectAll() override;
    void SelectNone() override;
    int GetCaret() override;
    // Returns the stored place as it is, without a validity check, unlike GetCaret, which answers
    // -1 for an invalid text.
    CFVT_WordPlace GetCaretWordPlace() override { return m_wpCaret; }
    QString GetSelText() override;
    QString GetText() override;
    QString& GetRichTextXML(QString& out, const QString* defaultStyle, bool flavour) override;
    // A selection is empty when both ends are the same place. The ends may stand in either order,
    // so GetSelectWordRange is the way to read them.
    bool IsSelected() override { return !(m_wpSelBegin == m_wpSelEnd); }
    CFX_FloatPoint GetScrollPos() override { return m_ptScrollPos; }
    CFX_FloatRect GetPlateRect() override { return m_pVT->GetPlateRect(); }
    CFX_FloatRect GetContentRect() override;
    CFVT_WordRange GetVisibleWordRange() override;
    CFVT_WordRange GetWholeWordRange() override;
    // The two ends in document order, whichever way the selection was made.
    CFVT_WordRange GetSelectWordRange() override;
    CFVT_WordRange GetTextRange() override { return m_pVT->GetTextRange(); }
    int OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    int OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl) override;
    int OnVK_Up(bool shift, bool ctrl) override;
    int OnVK_Down(bool shift, bool ctrl) override;
    int OnVK_Left(bool shift, bool ctrl) override;
    int OnVK_Right(bool shift, bool ctrl) override;
    int OnVK_Home(bool shift, bool ctrl) override;
    int OnVK_End(bool shift, bool ctrl) override;
    // Forwards to the longer overload with paint set, so this form always asks for a repaint.
    void SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, int fontOption) override
    {
        SetText(text, charset, secProps, wordProps, 0, true, fontOption);
    }
    // Empties the edit and fills it from the rich text; the undo stack is left empty.
    int SetRichTextXML(const QString& xhtml, const QString* defaultStyle, int unused,
        bool applyAlignment) override;
    // Records an undo item, as a user's typing should. Code that replays an undo step calls the
    // longer overload with addUndo false, since recording during a replay would put the step on
    // the stack again.
    bool InsertWord(char16_t word, int charset, const CFVT_WordProps* wordProps, bool paint,
        int shape, int fontOption) override
    {
        return InsertWord(word, charset, wordProps, true, paint, shape, fontOption);
    }
    bool InsertReturn(
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint) override
    {
        return InsertReturn(secProps, wordProps, true, paint);
    }
    bool InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, bool paint, int shape, int fontOption) override
    {
        return InsertText(text, charset, secProps, wordProps, true, paint, shape, fontOption);
    }
    // The user's form of the operation: it records an undo item and repaints. The same holds for
    // Delete and Clear below.
    bool Backspace() override { return Backspace(true, true); }
    bool Delete() override { return Delete(true, true); }
    bool Clear() override { return Clear(true, true); }
    bool Redo() override;
    bool Undo() override;
    int SetCaret(int index) override;
    int Paint() override;
    // Stored as an int and read as a truth value, like the other switches of this class.
    void EnableRefresh(bool enable) override { m_bEnableRefresh = enable; }
    int RefreshWordRange(const CFVT_WordRange& range) override;
    void EnableUndo(bool enable) override { m_bEnableUndo = enable; }
    void EnableNotify(bool enable) override { m_bNotify = enable; }
    void EnableOprNotify(bool enable) override { m_bOprNotify = enable; }
    int WordPlaceToWordIndex(const CFVT_WordPlace& place) override;
    CFVT_WordPlace WordIndexToWordPlace(int index) override;
    CFVT_WordPlace GetLineBeginPlace(const CFVT_WordPlace& place) override
    {
        return m_pVT->GetLineBeginPlace(place);
    }
    CFVT_WordPlace GetLineEndPlace(const CFVT_WordPlace& place) override
    {
        return m_pVT->GetLineEndPlace(place);
    }
    CFVT_WordPlace GetSectionBeginPlace(const CFVT_WordPlace& place) override
    {
        return m_pVT->GetSectionBeginPlace(place);
    }
    CFVT_WordPlace GetSectionEndPlace(const CFVT_WordPlace& place) override
    {
        return m_pVT->GetSectionEndPlace(place);
    }
    CFVT_WordPlace SearchWordPlace(const CFX_FloatPoint& point) override;
    float GetFontSize() override { return m_pVT->GetFontSize(); }
    char16_t GetPasswordChar() override { return m_pVT->GetPasswordChar(); }
    int GetCharArray() override { return m_pVT->GetCharArray(); }
    float GetHorzScale() override { return m_pVT->GetHorzScale(); }
    float GetCharSpace() override { return m_pVT->GetCharSpace(); }
    QString GetRangeText(const CFVT_WordRange& range) override;
    bool IsTextFull() override;
    // The stack may still hold steps while undo is disabled, so the switch is tested first and
    // hides them.
    bool CanUndo() override { return m_bEnableUndo && m_Undo.CanUndo(); }
    bool CanRedo() override { return m_bEnableUndo && m_Undo.CanRedo(); }
    void ResetUndo() override { m_Undo.Reset(); }
    // Rests on the undo stack alone: with undo disabled the answer is false even if the text was
    // changed.
    bool IsModified() override { return m_bEnableUndo && m_Undo.IsModified(); }
    int GetTotalWords() override { return m_pVT->GetTotalWords(); }
    void AddUndoItem(IFX_Edit_UndoItem* item) override { AddEditUndoItem(item); }
    // Opens a group that collects undo items. What is still open when the edit is destroyed is
    // freed by the destructor, as the stack has not received it.
    void BeginGroupUndo(const QString& title) override;
    void EndGroupUndo() override;
    void BeginSubGroupUndo(const QString& title) override;
    void RebuildLineGaps() override;
    int GetLineGap(const CFVT_WordPlace& place, float* out) override;
    int SetLineGap(const CFVT_WordPlace& place, const float* value) override;
    void SetInCombination() override;

    // ---- Internal operations other parts of the engine use.

    void SetCaretPlace(const CFVT_WordPlace& place);
    // Deletes all words and moves the caret to the start, without a relayout or repaint. Callers
    // that need either must do it afterwards.
    void Empty();
    // Refresh plans: 0 compares the old and new lines, 1 repaints them all, 2 only the ranges.
    void Refresh(
        int plan, const CFVT_WordRange* range1 = nullptr, const CFVT_WordRange* range2 = nullptr);
    void RefreshPushLineRects(const CFVT_WordRange& range);
    void RefreshPushRandomRects(const CFVT_WordRange& range);
    // The rectangles of the range's words (whole lines between its first and last line), and
    // with lineBreaks a narrow strip for each line break, in edit space.
    void WalkWordRects(const CFVT_WordRange& range, bool lineBreaks,
        const std::function<void(const CFX_FloatRect&)>& add);
    // The relayout and repaint after rich-text property `code` changed on the range.
    void RefreshProperty(int code, const CFVT_WordRange& range);
    // Lays out the whole text. Rich text may be laid out twice, the second time after
    // UpdateLineGaps has moved word offsets. It ends by reporting scroll info and content change.
    void RearrangeAll();
    // The same for a part. For rich text the second layout starts one line above the range where
    // its section has one.
    void RearrangePart(const CFVT_WordRange& range);
    void ScrollToCaret();
    void SetScrollLimit();
    void SetScrollPosX(float x);
    void SetScrollPosY(float y);
    void SetScrollInfo();
    void SetContentChange();
    void SetCaretOrigin();
    int SetCaretInfo();
    void SetCaretChange();
    bool IsTextOverflow() const;
    int GetTotalLines() const;
    // From text space to edit space. EditToVT undoes it exactly, so a point taken through both
    // comes back unchanged apart from rounding.
    CFX_FloatPoint VTToEdit(const CFX_FloatPoint& point) const;
    CFX_FloatPoint EditToVT(const CFX_FloatPoint& point) const;
    CFX_FloatRect VTToEdit(const CFX_FloatRect& rect) const;
    CFVT_WordPlace StepNextPlace(const CFVT_WordPlace& place);
    CFVT_WordPlace StepPrevPlace(const CFVT_WordPlace& place);
    CFVT_WordPlace StepLineEndPlace(const CFVT_WordPlace& place);
    // Returns true when words were changed and a layout has to follow. It does nothing until
    // RebuildLineGaps has completed once.
    bool UpdateLineGaps(const CFVT_WordPlace& begin, const CFVT_WordPlace& end);
    // A guess for a line without an entry, never negative. It puts the variable text's iterator
    // back where it was, so it can be called during a walk.
    float EstimateLineGap(const CFVT_WordPlace& place);
    // (average vertical offset of the line's words, whether the line has words).
    std::pair<float, bool> GetAverageWordGap(const CFVT_WordPlace& place);
    void AddEditUndoItem(IFX_Edit_UndoItem* item);

    // The editing operations; add-undo records an undo item, paint repaints.
    bool InsertWord(char16_t word, int charset, const CFVT_WordProps* wordProps, bool addUndo,
        bool paint, int shape, int fontOption);
    bool InsertReturn(const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps,
        bool addUndo, bool paint);
    bool InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, bool addUndo, bool paint, int shape, int fontOption);
    // The flags are separate so that a replay can skip recording and a larger operation can
    // repaint once at the end.
    bool Backspace(bool addUndo, bool paint);
    bool Delete(bool addUndo, bool paint);
    bool Clear(bool addUndo, bool paint);
    // Here the fifth argument has no effect on the result; the short form passes 0 for it. It also
    // tells the two overloads apart.
    void SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, int unused, bool paint, int fontOption);
    void SetDirectionRTL(int direction, const CFVT_WordRange& range, bool paint, bool addUndo);
    CFVT_WordPlace DoInsertText(const CFVT_WordPlace& place, const QString& text, int charset,
        const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, int shape,
        int fontOption);
    void PaintInsertText(const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace);
    int GetCharSetFromUnicode(char16_t word, int charset);

    // Rich-text properties on the selection and the workers the undo items replay.
    bool SetRichTextProps(int code, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, const std::string& faceName, int flag);
    bool SetSectionProps(int code, const CFVT_WordPlace* place, const CFVT_SectionProps* secProps,
        const CFVT_WordProps* wordProps, const CFVT_WordRange* range, bool addUndo);
    bool SetWordProps(int code, const CFVT_WordPlace* place, const CFVT_WordProps* wordProps,
        const CFVT_WordRange* range, bool addUndo, const std::string& faceName, int flag);

    // True once RebuildLineGaps has run to its end. It is not reset by the code that clears the
    // table at the start of a rebuild.
    bool LineGapsBuilt() const { return m_bLineGapsBuilt; }
    // A one-shot request: the next UpdateLineGaps restamps every word it visits with its present
    // line and leaves the offsets alone, then clears the flag. It must be set before the relayout
    // it is meant for.
    void SetSectionEdgeReturn(bool on) { m_bSectionEdgeReturn = on; }
    bool IsSectionEdgeReturn() const { return m_bSectionEdgeReturn; }
    bool IsSettingPlate() const { return m_bSettingPlate; }
    bool IsInCombination() const { return m_bInCombination; }
    // The caret's place before the last SetCaretPlace, not before the last user action; one action
    // may set the caret more than once.
    CFVT_WordPlace GetOldCaret() const { return m_wpOldCaret; }
    CFX_FloatPoint GetCaretOrigin() const { return m_ptCaret; }
    const CFX_Edit_Undo& GetUndo() const { return m_Undo; }

private:
    // The shift across the lines made by m_nAlignment. It is worked out anew from the plate and
    // content rectangles on each call, so it follows every relayout without being stored.
    float AlignmentOffset() const;
    // Asks the variable text. The index, place and relayout methods test it first and answer with
    // -1, a default place or no action.
    bool IsValid() const { return m_pVT->IsValid(); }
    // Three conditions: the switch is on, an owner is set, and m_bNotifyFlag is zero. The pointer
    // test makes it valid to call through m_pNotify after a true answer.
    bool CanNotify() const { return m_bNotify && m_pNotify && !m_bNotifyFlag; }
    // True only with both the switch on and the interface set, so the pointer can be used after
    // it.
    bool CanOprNotify() const { return m_bOprNotify && m_pOprNotify; }
    CFVT_WordRange OrderedRange(const CFVT_WordPlace& a, const CFVT_WordPlace& b) const;
    // Whole-window repaint: a reordered section at an end, an empty range, or a line break.
    bool NeedsWholeRefresh(const CFVT_WordRange* range) const;
    void ExtendSelection();
    char16_t WordAt(const CFVT_WordPlace& place);
    CFVT_WordPlace NextWordEnd();
    CFVT_WordPlace PrevWordStart();
    int MoveCaretForward(bool shift, bool ctrl);
    int MoveCaretBackward(bool shift, bool ctrl);
    // After a shift move: extends the selection, scrolls and repaints the part passed over.
    int FinishShiftMove(bool stopWhenUnchanged, bool origin);
    // The caret to the place, the selection dropped.
    int CollapseTo(const CFVT_WordPlace& place);
    // The caret to the place with a new caret origin.
    int MoveTo(const CFVT_WordPlace& place);
    int MoveVertically(bool down, bool shift);
    int MoveToLineEdge(const CFVT_WordPlace& target, bool shift, bool toEnd);
    int MoveByWord(const CFVT_WordPlace& target, bool shift);
    bool IsCaretSectionRTL();
    // Undoes and releases an item of a step that is being taken back, without notifications.
    void TakeBack(IFX_Edit_UndoItem* item);

    // Not owned by the destructor; DeleteEdit frees it together with the edit.
    IFX_VariableText* m_pVT;
    IFX_Edit_Notify* m_pNotify = nullptr;
    IFX_Edit_OprNotify* m_pOprNotify = nullptr;
    // Owned here, while the variable text holds a bare pointer to it. Replacing it means giving
    // the new one to the variable text at once, as SetFontMap does.
    std::unique_ptr<CFX_Edit_Provider> m_pVTProvider;
    // A place holds a line index and goes stale when the layout changes, so the relayout methods
    // run UpdateWordPlace on it before and after laying out.
    CFVT_WordPlace m_wpCaret;
    CFVT_WordPlace m_wpOldCaret;
    // Where the selection was started; it may lie after m_wpSelEnd.
    CFVT_WordPlace m_wpSelBegin;
    CFVT_WordPlace m_wpSelEnd;
    // The plate's left and top edges (x0, y1) when nothing is scrolled. VTToEdit uses the distance
    // from that corner: with left edge 10 and x at 25, the text is drawn 15 further left.
    CFX_FloatPoint m_ptScrollPos;
    CFX_FloatPoint m_ptRefreshScrollPos;
    // Off by default; SetAutoScroll turns it on.
    int m_bEnableScroll = 0;
    // A copy of the value last given to SetAutoReturn, kept beside the one in the variable text.
    int m_bAutoReturn = 0;
    // Empty until GetIterator is first called.
    std::unique_ptr<CFX_Edit_Iterator> m_pIterator;
    CFX_Edit_Refresh m_Refresh;
    CFX_FloatPoint m_ptCaret;
    CFX_Edit_Undo m_Undo {10000};
    // 0 for the start, 1 for the middle, 2 for the far edge; read by AlignmentOffset, so a change
    // takes effect in every later conversion between the two spaces.
    int m_nAlignment = 0;
    // Any value other than 0 silences CanNotify, whatever m_bNotify says.
    int m_bNotifyFlag = 0;
    int m_bEnableOverflow = 0;
    int m_bEnableRefresh = 1;
    CFX_FloatRect m_rcOldContent;
    int m_bEnableUndo = 1;
    int m_bNotify = 1;
    // The one notification switch that starts off.
    int m_bOprNotify = 0;
    // Gap above each line, found by EditLineKey. The keys hold section and line numbers, so they
    // go out of date when lines move; word stamps from the last rebuild let UpdateLineGaps connect
    // old keys with new ones.
    std::unordered_map<std::int32_t, float> m_LineGaps;
    int m_bLineGapsBuilt = 0;
    // Owned by the edit while the group is open, and deleted in the destructor if it never closed.
    CFX_Edit_GroupUndoItem* m_pGroupUndoItem = nullptr;
    CFX_Edit_GroupUndoItem* m_pSubGroupUndoItem = nullptr;
    int m_nGroupDepth = 0;
    // Owned while they are in this list. The destructor deletes them separately from the group
    // item.
    std::vector<CFX_Edit_GroupUndoItem*> m_SubGroups;
    int m_bInCombination = 0;
    // Set through SetSectionEdgeReturn and cleared at the end of the next full UpdateLineGaps run.
    int m_bSectionEdgeReturn = 0;
    // Nonzero while SetPlateRect or MovePlate runs, which holds back RebuildLineGaps. Any early
    // exit added to those methods has to clear it again, or the gap table would no longer follow
    // the text.
    int m_bSettingPlate = 0;
};
