// The edit's text-changing operations and the rich-text setters.
#include "pdfcore/font.h"
#include "richtext/edit.h"
#include "richtext/unicode_props.h"

namespace {

// The last resort of InsertReturn, for when neither the caller nor the caret's section supplies
// properties.
CFVT_SectionProps sectionDefaults()
{
    return CFVT_SectionProps {};
}

}  // namespace

// The font map decides from the character, with the given charset passed along; without a map the
// given charset comes back unchanged.
int CFX_Edit::GetCharSetFromUnicode(char16_t word, int charset)
{
    if (IFX_Edit_FontMap* map = GetFontMap())
        return map->CharsetFromUnicode(word, charset);
    return charset;
}

// Reverts a change that was made but does not fit. The item is built only for this and never
// enters the undo list; it is released here, so the caller must not use it afterwards.
void CFX_Edit::TakeBack(IFX_Edit_UndoItem* item)
{
    // Listeners have not been told of the insertion yet, so its removal must stay silent too. The
    // old value is put back instead of 1, which preserves a state where notification was already
    // off.
    const int oprNotify = m_bOprNotify;
    m_bOprNotify = 0;
    item->Undo();
    item->Release();
    m_bOprNotify = oprNotify;
}

// Lays out the changed part first, because scrolling, the refresh range and the caret position all
// depend on the new lines.
void CFX_Edit::PaintInsertText(const CFVT_WordPlace& oldPlace, const CFVT_WordPlace& newPlace)
{
    if (!IsValid())
        return;
    RearrangePart(OrderedRange(oldPlace, newPlace));
    ScrollToCaret();
    // If the caret ended up on another line than the insertion began on, the first line may have
    // been broken anew, so it is repainted from its beginning; otherwise painting from the old
    // place is enough.
    const CFVT_WordPlace from =
        m_wpCaret.LineCmp(oldPlace) != 0 ? m_pVT->GetLineBeginPlace(oldPlace) : oldPlace;
    const CFVT_WordRange range = OrderedRange(from, m_pVT->GetSectionEndPlace(newPlace));
    Refresh(0, &range);
    SetCaretOrigin();
    SetCaretInfo();
}

// Returns true only if the word stays in the text. An insertion that overflows after layout is
// taken back and reported as false, with neither an undo item nor a notification left behind.
bool CFX_Edit::InsertWord(char16_t word, int charset, const CFVT_WordProps* wordProps, bool addUndo,
    bool paint, int shape, int fontOption)
{
    // Only calls that record undo are refused on overflow; one with addUndo false goes through.
    if (addUndo && IsTextOverflow())
        return false;
    if (!IsValid())
        return false;
    m_pVT->UpdateWordPlace(m_wpCaret);
    CFVT_WordProps stamped;
    const CFVT_WordProps* props = wordProps;
    if (m_pVT->IsRichText() && wordProps && m_bLineGapsBuilt) {
        // The caller's record is constant, so the line key goes into a copy. The undo items below
        // are still built from the caller's own record.
        stamped = *wordProps;
        if (addUndo) {
            const std::int32_t key = EditLineKey(m_wpCaret);
            stamped.nCarriedIndex = key;
            // Only the first insertion on a line stores a gap; later ones find the key and leave
            // it. The value is 0 when the average gap's second member is set, else the word's
            // vertical offset.
            if (!m_LineGaps.count(key))
                m_LineGaps[key] = GetAverageWordGap(m_wpCaret).second ? 0 : stamped.fVertOffset;
        }
        props = &stamped;
    }
    SetCaretPlace(m_pVT->InsertWord(
        m_wpCaret, word, GetCharSetFromUnicode(word, charset), props, shape, fontOption));
    // The selection collapses onto the caret; left alone, its ends could refer to places from
    // before the insertion.
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    // A caret that did not move means that nothing was inserted. The old caret must therefore
    // still be the position from before SetCaretPlace.
    if (m_wpCaret == m_wpOldCaret)
        return false;
    if (paint) {
        PaintInsertText(m_wpOldCaret, m_wpCaret);
        // Whether the word fits is known only after the layout done by PaintInsertText, so a call
        // without painting does not make this second test.
        if (addUndo && IsTextOverflow()) {
            TakeBack(new CFXEU_InsertWord(this, m_wpOldCaret, m_wpCaret, word, charset, wordProps));
            return false;
        }
    }
    if (addUndo && m_bEnableUndo)
        AddEditUndoItem(
            new CFXEU_InsertWord(this, m_wpOldCaret, m_wpCaret, word, charset, wordProps));
    if (CanOprNotify())
        m_pOprNotify->OnInsertWord(m_wpCaret, m_wpOldCaret);
    return true;
}

// Splits the caret's section in two. In rich text the new section takes over properties from the
// caret's surroundings where the caller gives none.
bool CFX_Edit::InsertReturn(
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool addUndo, bool paint)
{
    if (addUndo && IsTextOverflow())
        return false;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    // The iterator belongs to the variable text and is shared, so its place is remembered and put
    // back once the surroundings of the caret have been read.
    CFVT_WordPlace saved = it->GetAt();
    it->SetAt(m_wpCaret);
    // The caret is at an edge of its section if no word follows, if the next one lies in another
    // section, or if the caret stands before the first word. The failing exits below lower the
    // flag again.
    if (!it->NextWord() || it->GetAt().nSecIndex != m_wpCaret.nSecIndex ||
        m_wpCaret.nWordIndex == -1)
        m_bSectionEdgeReturn = 1;
    bool gapRemembered = false;
    float gap = 0;
    // The gap of the following line is read now, because after the split the lines are numbered
    // and laid out differently. It is used further down, when painting.
    if (it->NextLine()) {
        CFVT_LineData line;
        if (it->GetLine(line)) {
            GetLineGap(line.LinePlace, &gap);
            gapRemembered = true;
        }
    }
    it->SetAt(saved);
    if (!IsValid()) {
        m_bSectionEdgeReturn = 0;
        return false;
    }
    m_pVT->UpdateWordPlace(m_wpCaret);
    CFVT_WordPlace place;
    // Plain text passes the caller's properties through, null or not; only rich text fills them
    // in.
    if (!m_pVT->IsRichText()) {
        place = m_pVT->InsertSection(m_wpCaret, secProps, wordProps);
    } else {
        // The caret's section and word complete what is not given.
        saved = it->GetAt();
        it->SetAt(m_wpCaret);
        CFVT_SectionData section;
        const bool hasSection = it->GetSection(section);
        CFVT_SectionProps sp =
            secProps ? *secProps : (hasSection ? section.SecProps : sectionDefaults());
        CFVT_WordProps wp;
        CFVT_WordData at;
        // For the word properties the order is: the caller's, those of the word at the caret,
        // those of the section. An empty section has no word, so the last source matters there.
        if (wordProps)
            wp = *wordProps;
        else if (it->GetWord(at))
            wp = at.WordProps;
        else if (hasSection)
            wp = section.WordProps;
        it->SetAt(saved);
        place = m_pVT->InsertSection(m_wpCaret, &sp, &wp);
    }
    SetCaretPlace(place);
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    if (m_wpCaret == m_wpOldCaret) {
        m_bSectionEdgeReturn = 0;
        return false;
    }
    if (paint) {
        // The remembered gap is set before the rearranging, so that the layout can already take it
        // into account.
        if (gapRemembered && m_bLineGapsBuilt)
            SetLineGap(m_wpCaret, &gap);
        RearrangePart(OrderedRange(m_wpOldCaret, m_wpCaret));
        ScrollToCaret();
        // A new section pushes down everything below it, so the repaint reaches to the end of the
        // visible text and not just to the end of the section.
        const CFVT_WordRange range = OrderedRange(m_wpOldCaret, GetVisibleWordRange().EndPos);
        Refresh(0, &range);
        SetCaretOrigin();
        SetCaretInfo();
        if (addUndo && IsTextOverflow()) {
            TakeBack(new CFXEU_InsertReturn(this, m_wpOldCaret, m_wpCaret, secProps, wordProps));
            m_bSectionEdgeReturn = 0;
            return false;
        }
    }
    if (addUndo && m_bEnableUndo)
        AddEditUndoItem(new CFXEU_InsertReturn(this, m_wpOldCaret, m_wpCaret, secProps, wordProps));
    if (CanOprNotify())
        m_pOprNotify->OnInsertReturn(m_wpCaret, m_wpOldCaret);
    return true;
}

// Removes the character before the caret or, at the start of a section, the break before it, which
// joins two sections.
bool CFX_Edit::Backspace(bool addUndo, bool paint)
{
    if (!IsValid() || m_wpCaret == m_pVT->GetBeginWordPlace())
        return false;
    CFVT_SectionData section;
    CFVT_WordData word;
    // The word and section are read before the removal, since the undo item needs them and they
    // are gone afterwards. The place of the caret itself names the word in front of it.
    if (addUndo) {
        IFX_VariableText_Iterator* it = m_pVT->GetIterator();
        it->SetAt(m_wpCaret);
        it->GetSection(section);
        it->GetWord(word);
    }
    m_pVT->UpdateWordPlace(m_wpCaret);
    SetCaretPlace(m_pVT->BackspaceWord(m_wpCaret));
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    if (m_wpCaret == m_wpOldCaret)
        return false;
    // A change of section index shows that a break was removed and not a character.
    const bool joined = m_wpOldCaret.nSecIndex != m_wpCaret.nSecIndex;
    if (addUndo && m_bEnableUndo) {
        // For a removed break the undo item carries the section's word properties, because no
        // single word was deleted.
        AddEditUndoItem(new CFXEU_Backspace(this, m_wpOldCaret, m_wpCaret, word.Word, word.nCharset,
            section.SecProps, joined ? section.WordProps : word.WordProps));
    }
    if (paint) {
        RearrangePart(OrderedRange(m_wpCaret, m_wpOldCaret));
        ScrollToCaret();
        CFVT_WordRange range;
        // The repaint grows with the effect: a join moves all that follows, a change of line
        // repaints from the line's beginning, and otherwise the word before the caret up to the
        // section's end is enough.
        if (joined) {
            range = OrderedRange(m_pVT->GetPrevWordPlace(m_wpCaret), GetVisibleWordRange().EndPos);
        } else if (m_wpOldCaret.LineCmp(m_wpCaret) != 0) {
            range = OrderedRange(
                m_pVT->GetLineBeginPlace(m_wpCaret), m_pVT->GetSectionEndPlace(m_wpCaret));
        } else {
            range = OrderedRange(
                m_pVT->GetPrevWordPlace(m_wpCaret), m_pVT->GetSectionEndPlace(m_wpCaret));
        }
        Refresh(0, &range);
        SetCaretOrigin();
        SetCaretInfo();
    }
    if (CanOprNotify())
        m_pOprNotify->OnBackSpace(m_wpCaret, m_wpOldCaret);
    return true;
}

// Removes what follows the caret, a character or a section break. The caret is not compared with
// its old place as in Backspace, because deleting forwards can succeed without moving it.
bool CFX_Edit::Delete(bool addUndo, bool paint)
{
    if (!IsValid() || m_wpCaret == m_pVT->GetEndWordPlace())
        return false;
    CFVT_SectionData section;
    CFVT_WordData word;
    if (addUndo) {
        IFX_VariableText_Iterator* it = m_pVT->GetIterator();
        // The word to be deleted stands at the next place, not at the caret's own, so the iterator
        // goes one step ahead before reading.
        it->SetAt(m_pVT->GetNextWordPlace(m_wpCaret));
        it->GetSection(section);
        it->GetWord(word);
    }
    m_pVT->UpdateWordPlace(m_wpCaret);
    // Must be worked out before DeleteWord: at the end of a section the deletion joins the next
    // one on, and afterwards this place is no longer a section end.
    const bool secEnd = m_wpCaret == m_pVT->GetSectionEndPlace(m_wpCaret);
    SetCaretPlace(m_pVT->DeleteWord(m_wpCaret));
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    if (addUndo && m_bEnableUndo) {
        AddEditUndoItem(new CFXEU_Delete(this, m_wpOldCaret, m_wpCaret, word.Word, word.nCharset,
            section.SecProps, secEnd ? section.WordProps : word.WordProps, secEnd));
    }
    if (paint) {
        RearrangePart(OrderedRange(m_wpOldCaret, m_wpCaret));
        ScrollToCaret();
        CFVT_WordRange range;
        // After a join the repaint starts one place before the old caret and runs to the end of
        // the visible text, since the lines below move up.
        if (secEnd) {
            range =
                OrderedRange(m_pVT->GetPrevWordPlace(m_wpOldCaret), GetVisibleWordRange().EndPos);
        } else if (m_wpOldCaret.LineCmp(m_wpCaret) != 0) {
            range = OrderedRange(
                m_pVT->GetLineBeginPlace(m_wpCaret), m_pVT->GetSectionEndPlace(m_wpCaret));
        } else {
            range = OrderedRange(
                m_pVT->GetPrevWordPlace(m_wpOldCaret), m_pVT->GetSectionEndPlace(m_wpCaret));
        }
        Refresh(0, &range);
        SetCaretOrigin();
        SetCaretInfo();
    }
    if (CanOprNotify())
        m_pOprNotify->OnDelete(m_wpCaret, m_wpOldCaret);
    return true;
}

bool CFX_Edit::Clear(bool addUndo, bool paint)
{
    if (!IsValid() || !IsSelected())
        return false;
    // The range is copied out because SelectNone below discards the selection before the words are
    // deleted.
    const CFVT_WordRange range = GetSelectWordRange();
    // Undo items are made while the text still stands, since they read it. Plain text needs one
    // item with the selected string; rich text has to keep the properties of each character.
    if (addUndo && m_bEnableUndo) {
        if (!m_pVT->IsRichText()) {
            AddEditUndoItem(new CFXEU_Clear(this, range, GetSelText()));
        } else {
            // One item per character or break, from the end of the range to its start.
            BeginGroupUndo({});
            IFX_VariableText_Iterator* it = m_pVT->GetIterator();
            it->SetAt(range.EndPos);
            CFVT_WordData word;
            CFVT_SectionData section;
            // The begin place stands behind the last word that is kept, so it is not recorded
            // itself: a selection from word index 1 to 3 records 3, then 2, and stops at 1.
            while (it->GetAt().WordCmp(range.BeginPos) > 0) {
                CFVT_WordPlace place = it->GetAt();
                CFVT_WordPlace prev = m_pVT->GetPrevWordPlace(place);
                // A step back into another section means that this place is a section start, so
                // what gets recorded is the break, with the properties of the section it opens.
                if (prev.nSecIndex != place.nSecIndex) {
                    if (it->GetSection(section)) {
                        AddEditUndoItem(new CFXEU_ClearRich(this, prev, place, range, word.Word,
                            word.nCharset, section.SecProps, section.WordProps));
                    }
                } else if (it->GetWord(word)) {
                    // Both places are adjusted to their line headers before they go into the item;
                    // `prev` and `place` are read from the iterator anew in the next round.
                    prev = m_pVT->AdjustLineHeader(prev, true);
                    place = m_pVT->AdjustLineHeader(place, true);
                    AddEditUndoItem(new CFXEU_ClearRich(this, prev, place, range, word.Word,
                        word.nCharset, section.SecProps, word.WordProps));
                }
                // Guards against running on when the iterator is already at the start of the text.
                if (!it->PrevWord())
                    break;
            }
            EndGroupUndo();
        }
    }
    SelectNone();
    SetCaretPlace(m_pVT->DeleteWords(range));
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    if (paint) {
        RearrangePart(range);
        ScrollToCaret();
        // Removed text pulls the rest upwards, so the repaint covers everything down to the end of
        // the visible range.
        const CFVT_WordRange refresh = OrderedRange(m_wpOldCaret, GetVisibleWordRange().EndPos);
        Refresh(0, &refresh);
        SetCaretOrigin();
        SetCaretInfo();
    }
    if (CanOprNotify())
        m_pOprNotify->OnClear(m_wpCaret, m_wpOldCaret);
    return true;
}

// Inserts character by character and returns the place behind the last one. It does not move the
// caret, lay out, record undo or notify; InsertText and SetText take care of what they need of
// that.
CFVT_WordPlace CFX_Edit::DoInsertText(const CFVT_WordPlace& place, const QString& text, int charset,
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, int shape, int fontOption)
{
    if (!IsValid())
        return place;
    // In this case the charset is looked up for each character, even when the caller names a
    // specific one.
    const bool fontCharset = m_pVT->IsRichText() && wordProps && m_bLineGapsBuilt;
    CFVT_WordPlace at = place;
    const qsizetype size = text.size();
    // Counting the words walks every section: asked only while the text may still be empty.
    bool mayBeEmpty = secProps != nullptr;
    for (qsizetype i = 0; i < size; ++i) {
        // A tab is stored as a single space. This must precede the test for control characters,
        // which could otherwise drop it.
        char16_t c = text[i].unicode();
        if (c == 0x09)
            c = 0x20;
        // CR LF and LF CR each count as one break, because the partner is skipped. In "a\r\n\nb"
        // the first two control characters make one break and the remaining \n a second one.
        if (c == 0x0A || c == 0x0D) {
            at = m_pVT->InsertSection(at, secProps, wordProps);
            const char16_t partner = c == 0x0A ? 0x0D : 0x0A;
            if (i + 1 < size && text[i + 1].unicode() == partner)
                ++i;
            continue;
        }
        if (IsSkippedControlChar(c))
            continue;
        // The assignment inside the condition is intended: once the text has words, the flag goes
        // false and the count is not asked for again.
        if (mayBeEmpty && (mayBeEmpty = m_pVT->GetTotalWords() == 0)) {
            IFX_VariableText_Iterator* it = m_pVT->GetIterator();
            it->SetAtIndex(0);
            CFVT_SectionData section;
            if (it->GetSection(section)) {
                // InsertSection gives the properties only to sections it creates. The section that
                // an empty text already has receives them here, just before its first word.
                section.SecProps = *secProps;
                it->SetSection(section);
            }
        }
        // Charset 0 or 1 is replaced by the one found for the character; any other value is kept
        // unless the lookup is forced by fontCharset.
        const int cs = fontCharset || charset == 0 || charset == 1
            ? GetCharSetFromUnicode(c, charset)
            : charset;
        at = m_pVT->InsertWord(at, c, cs, wordProps, shape, fontOption);
    }
    return at;
}

// Inserts as much of the text as fits. When painting, an overflowing text is removed and its
// longest fitting start is searched for; undo then records just that start, as one step.
bool CFX_Edit::InsertText(const QString& text, int charset, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps, bool addUndo, bool paint, int shape, int fontOption)
{
    // Applies with or without undo, unlike the test in InsertWord.
    if (IsTextOverflow())
        return false;
    // The place is kept separately, because the search below moves the caret several times, while
    // the undo item and the notification need the original start.
    const CFVT_WordPlace start = m_wpCaret;
    m_pVT->UpdateWordPlace(m_wpCaret);
    SetCaretPlace(DoInsertText(m_wpCaret, text, charset, secProps, wordProps, shape, fontOption));
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    if (m_wpCaret == m_wpOldCaret)
        return false;
    QString kept = text;
    if (paint) {
        PaintInsertText(start, m_wpCaret);
        if (IsTextOverflow()) {
            // Keep the longest start of the text that fits.
            TakeBack(
                new CFXEU_InsertText(this, start, m_wpCaret, text, charset, secProps, wordProps));
            // `lo` is the length that is already in the text and fits, `hi` one that does not. If
            // 5 of 8 characters fit, 4 go in, 6 fail, 5 go in, and the loop ends with lo = 5.
            qsizetype lo = 0;
            qsizetype hi = text.size();
            while (lo < hi - 1) {
                const qsizetype mid = (lo + hi) / 2;
                // The part from `lo` to `mid` alone is added, since everything before `lo` is
                // still in place from earlier rounds.
                const QString part = text.mid(lo, mid - lo);
                const CFVT_WordPlace before = m_wpCaret;
                SetCaretPlace(
                    DoInsertText(m_wpCaret, part, charset, secProps, wordProps, shape, fontOption));
                m_wpSelBegin = m_wpSelEnd = m_wpCaret;
                PaintInsertText(before, m_wpCaret);
                if (IsTextOverflow()) {
                    // Only this round's part is removed, so the caret returns to where the next,
                    // shorter attempt has to start.
                    TakeBack(new CFXEU_InsertText(
                        this, before, m_wpCaret, part, charset, secProps, wordProps));
                    hi = mid;
                } else {
                    lo = mid;
                }
            }
            // Not even one character fits. The whole text was already taken back, so there is
            // nothing to record or announce.
            if (lo == 0)
                return false;
            kept = text.left(lo);
        }
    }
    // One item spans everything from the start to the caret, so the pieces added during the search
    // are undone together.
    if (addUndo && m_bEnableUndo) {
        AddEditUndoItem(
            new CFXEU_InsertText(this, start, m_wpCaret, kept, charset, secProps, wordProps));
    }
    if (CanOprNotify())
        m_pOprNotify->OnInsertText(m_wpCaret, start);
    return true;
}

// Replaces the whole text. It goes straight to DoInsertText, so there is no overflow test and no
// undo item for the new content.
void CFX_Edit::SetText(const QString& text, int charset, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps, int, bool paint, int fontOption)
{
    Empty();
    // The earlier steps belong to a text that is gone.
    m_Undo.Reset();
    // Word index -1 is the place before the first word of the first section.
    DoInsertText(CFVT_WordPlace(0, 0, -1), text, charset, secProps, wordProps, 1, fontOption);
    if (paint)
        Paint();
    if (CanOprNotify())
        m_pOprNotify->OnSetText(m_wpCaret, m_wpOldCaret);
}

// Plain text has one direction for all of it, so the whole range is used there even when wholeText
// is false; rich text is limited to the selection unless the whole is asked for.
void CFX_Edit::SetDirectionRTL(int direction, bool wholeText, bool paint)
{
    if (!IsValid())
        return;
    const CFVT_WordRange range =
        m_pVT->IsRichText() && !wholeText ? GetSelectWordRange() : GetWholeWordRange();
    SetDirectionRTL(direction, range, paint, true);
}

void CFX_Edit::SetDirectionRTL(int direction, const CFVT_WordRange& range, bool paint, bool addUndo)
{
    m_pVT->SetDirection(direction, &range);
    if (addUndo)
        AddUndoItem(new CFXEU_SetDirectionRTL(this, range, direction));
    // Code 2 is the one SetRichTextAlignment uses, so a change of direction is refreshed like a
    // change of alignment.
    if (paint)
        RefreshProperty(2, range);
}

// ---- rich-text setters: one property record each

namespace {

// The soft-return value matters only for code 2, the alignment, where SetSectionProps copies it
// along with the alignment. For codes 0 and 1 only the field of that code is read.
CFVT_SectionProps sectionRecord()
{
    CFVT_SectionProps props;
    props.bSoftReturn = 1;
    return props;
}

}  // namespace

bool CFX_Edit::SetRichTextLineLeading(float leading)
{
    CFVT_SectionProps props = sectionRecord();
    props.fLineLeading = leading;
    return SetRichTextProps(0, &props, nullptr, {}, 0);
}

bool CFX_Edit::SetRichTextLineIndent(float indent)
{
    CFVT_SectionProps props = sectionRecord();
    props.fLineIndent = indent;
    return SetRichTextProps(1, &props, nullptr, {}, 0);
}

// Besides the alignment this also sets the soft-return field to 1, through the record's default.
bool CFX_Edit::SetRichTextAlignment(int alignment)
{
    CFVT_SectionProps props = sectionRecord();
    props.nAlignment = alignment;
    return SetRichTextProps(2, &props, nullptr, {}, 0);
}

// The selection is noted before the change and put back after it, whether or not anything changed.
bool CFX_Edit::SetRichTextSectionAttr(int value)
{
    CFVT_SectionProps props;
    props.bSoftReturn = value;
    int start = -1, end = -1;
    GetSel(&start, &end);
    const bool changed = SetRichTextProps(16, &props, nullptr, {}, 0);
    SetSel(start, end);
    return changed;
}

// Without a face name an empty string goes on, and SetWordProps then searches by the face name of
// the word's present font if the given one cannot show the character.
bool CFX_Edit::SetRichFontIndex(const QString* faceName, int fontIndex)
{
    CFVT_WordProps props;
    props.nFontIndex = fontIndex;
    props.nWordStyle = 0;
    return SetRichTextProps(
        3, nullptr, &props, faceName ? faceName->toStdString() : std::string(), 0);
}

bool CFX_Edit::SetRichFontSize(float size)
{
    CFVT_WordProps props;
    props.fFontSize = size;
    return SetRichTextProps(4, nullptr, &props, {}, 0);
}

bool CFX_Edit::SetRichTextColor(std::int32_t color)
{
    CFVT_WordProps props;
    props.dwWordColor = color;
    return SetRichTextProps(5, nullptr, &props, {}, 0);
}

bool CFX_Edit::SetRichTextScript(int script)
{
    CFVT_WordProps props;
    props.nScriptType = script;
    return SetRichTextProps(6, nullptr, &props, {}, 0);
}

// The record is the wanted state, not a switch: a record without the bit clears it from the words
// in the selection. Strike-out, bold and italic work the same way.
bool CFX_Edit::SetRichTextUnderline(bool underline)
{
    CFVT_WordProps props;
    if (underline)
        props.nWordStyle |= kVT_StyleUnderline;
    return SetRichTextProps(7, nullptr, &props, {}, 0);
}

bool CFX_Edit::SetRichTextCrossout(bool crossout)
{
    CFVT_WordProps props;
    if (crossout)
        props.nWordStyle |= kVT_StyleStrikeOut;
    return SetRichTextProps(8, nullptr, &props, {}, 0);
}

bool CFX_Edit::SetRichTextCharSpace(float space)
{
    CFVT_WordProps props;
    props.fCharSpace = space;
    return SetRichTextProps(9, nullptr, &props, {}, 0);
}

// Code 10 has no case among the section's word properties, so word space changes words but not the
// section's own record.
bool CFX_Edit::SetRichTextWordSpace(float space)
{
    CFVT_WordProps props;
    props.fWordSpace = space;
    return SetRichTextProps(10, nullptr, &props, {}, 0);
}

bool CFX_Edit::SetRichTextHorzScale(float scale)
{
    CFVT_WordProps props;
    props.fHorzScale = scale;
    return SetRichTextProps(11, nullptr, &props, {}, 0);
}

// The option is handed on as `flag`, which permits bold to be imitated where no fitting bold face
// is found.
bool CFX_Edit::SetRichTextBold(bool bold, int option)
{
    CFVT_WordProps props;
    if (bold)
        props.nWordStyle |= kVT_StyleBold;
    return SetRichTextProps(12, nullptr, &props, {}, option);
}

bool CFX_Edit::SetRichTextItalic(bool italic)
{
    CFVT_WordProps props;
    if (italic)
        props.nWordStyle |= kVT_StyleItalic;
    return SetRichTextProps(13, nullptr, &props, {}, 0);
}

// Sets the mode that DrawEdit reads to choose between filling and stroking.
bool CFX_Edit::SetRichTextAttrA(int value)
{
    CFVT_WordProps props;
    props.nProperty14 = value;
    return SetRichTextProps(14, nullptr, &props, {}, 0);
}

// Sets the colour that DrawEdit strokes glyph outlines with; text that is only filled does not
// show it.
bool CFX_Edit::SetRichTextAttrB(int value)
{
    CFVT_WordProps props;
    props.dwStrokeColor = value;
    return SetRichTextProps(15, nullptr, &props, {}, 0);
}

// The common path of the rich-text setters. The code picks the one property to take from the
// records, and the change is tried on the section and on each selected word, in one undo group
// with one refresh at the end.
bool CFX_Edit::SetRichTextProps(int code, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps, const std::string& faceName, int flag)
{
    if (!IsValid() || !m_pVT->IsRichText())
        return false;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    if (!it)
        return false;
    CFVT_WordRange range = GetSelectWordRange();
    m_pVT->UpdateWordPlace(range.BeginPos);
    m_pVT->UpdateWordPlace(range.EndPos);
    it->SetAt(range.BeginPos);

    BeginGroupUndo({});
    // The begin place stands before the first selected word, so only section properties are
    // applied to it. With an empty selection the loop below stops at once and this is the only
    // call that can change something.
    bool changed = SetSectionProps(code, &range.BeginPos, secProps, wordProps, &range, true);
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (place.WordCmp(range.EndPos) > 0)
            break;
        // Both results are stored before they are combined. Written directly into an ||
        // expression, the word call would be skipped as soon as something had changed.
        const bool s = SetSectionProps(code, &place, secProps, wordProps, &range, true);
        const bool w = SetWordProps(code, &place, wordProps, &range, true, faceName, flag);
        changed = changed || s || w;
    }
    EndGroupUndo();
    if (changed)
        RefreshProperty(code, range);
    return changed;
}

namespace {

// Sets or clears one style bit of the target as the given record has it; true on a change.
bool takeStyleBit(CFVT_WordProps& target, const CFVT_WordProps& given, std::int32_t bit)
{
    const bool want = (given.nWordStyle & bit) != 0;
    if (want == ((target.nWordStyle & bit) != 0))
        return false;
    if (want)
        target.nWordStyle |= bit;
    else
        target.nWordStyle &= ~bit;
    return true;
}

// Compares with the tolerance of VT_FloatEqual, so a rounding difference does not count as a
// change and the old value stays.
bool takeFloat(float& target, float given)
{
    if (VT_FloatEqual(target, given))
        return false;
    target = given;
    return true;
}

// Used where the exact value counts; even a float passed here, such as the horizontal scale,
// changes on the smallest difference.
template <typename T> bool takeExact(T& target, T given)
{
    if (target == given)
        return false;
    target = given;
    return true;
}

// The plain field or bit changes a section's own word properties receive.
bool applyToSectionWordProps(int code, CFVT_WordProps& target, const CFVT_WordProps& given)
{
    switch (code) {
    case 3:
        // Index -1 means that the record names no font, so the section keeps its own.
        return given.nFontIndex != -1 && takeExact(target.nFontIndex, given.nFontIndex);
    case 4:
        return takeFloat(target.fFontSize, given.fFontSize);
    case 5:
        return takeExact(target.dwWordColor, given.dwWordColor);
    case 6:
        return takeExact(target.nScriptType, given.nScriptType);
    case 7:
        return takeStyleBit(target, given, kVT_StyleUnderline);
    case 8:
        return takeStyleBit(target, given, kVT_StyleStrikeOut);
    case 9:
        return takeFloat(target.fCharSpace, given.fCharSpace);
    case 11:
        return takeExact(target.fHorzScale, given.fHorzScale);
    case 12:
        return takeStyleBit(target, given, kVT_StyleBold);
    case 13:
        return takeStyleBit(target, given, kVT_StyleItalic);
    // Codes without a case here, such as 10, 14 and 15, are properties of words only and leave the
    // section as it is.
    default:
        return false;
    }
}

// A missing map or font program counts as not bold, which sends callers down the path of imitated
// bold or no bold.
bool fontIsBold(IFX_Edit_FontMap* map, int index)
{
    const CFX_Font* font = map ? map->GetFontProgram(index) : nullptr;
    return font && font->isBold();
}

bool fontIsItalic(IFX_Edit_FontMap* map, int index)
{
    const CFX_Font* font = map ? map->GetFontProgram(index) : nullptr;
    return font && font->isItalic();
}

// Marks a word that has no character to look up; the font searches below are not made for it.
constexpr char16_t kNoCharacter = 0xFFFF;
// The value of nProperty14 for imitated bold: DrawEdit fills the glyphs and strokes them with a
// width of size / 35.
constexpr std::int32_t kSyntheticBold = 11;

// The monospaced bold face of the family of the word's font that shows `ch` as wide as that
// font does (a listing keeps its grid); -1 when there is none.
int samePitchBoldFace(IFX_Edit_FontMap* map, const CFVT_WordProps& w, char16_t ch)
{
    if (!map || ch == kNoCharacter)
        return -1;
    std::string name;
    map->GetFontFaceName(name, w.nFontIndex);
    // Bold is asked for in any case, while italic is asked for only if the word already has it.
    const int style = (w.nWordStyle & kVT_StyleItalic) | kVT_StyleBold;
    const int index =
        map->GetWordFontIndex(ch, name, style, 1, 0, map->GetFontWritingMode(w.nFontIndex));
    // The map may answer with a mere substitute, so the face must differ from the present one, be
    // bold in fact and show the character.
    if (index < 0 || index == w.nFontIndex || !fontIsBold(map, index) ||
        !map->CanShowChar(index, ch))
        return -1;
    const auto width = [map, index](char16_t c) {
        return map->GetCharWidth(index, map->CharCodeFromUnicode(index, c), 0);
    };
    const int pitch = width(u'i');
    // Equal widths of i, m, W and the character itself are taken as monospaced: 600 for each
    // passes, while 278 for i and 833 for m fails.
    for (char16_t c : {u'm', u'W', ch})
        if (pitch <= 0 || width(c) != pitch)
            return -1;
    const int code = w.nCharCode >= 0 ? w.nCharCode : map->CharCodeFromUnicode(w.nFontIndex, ch);
    const int before = map->GetCharWidth(w.nFontIndex, code, 0);
    // The tolerance is one hundredth in whole numbers: for a width of 600 it is 6, so 594 to 606
    // pass; below 100 it is 0 and the widths must be equal.
    if (before <= 0 || std::abs(before - pitch) > before / 100)
        return -1;
    return index;
}

}  // namespace

// Changes the section at the place, or the word properties that the section itself holds,
// depending on the code. Returns true only if a value really changed.
bool CFX_Edit::SetSectionProps(int code, const CFVT_WordPlace* place,
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, const CFVT_WordRange* range,
    bool addUndo)
{
    if (!IsValid() || !m_pVT->IsRichText() || !place)
        return false;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    if (!it)
        return false;
    const CFVT_WordPlace saved = it->GetAt();
    CFVT_SectionData section;
    bool changed = false;
    // These codes concern the section's layout and apply from any place within it. The others
    // reach the section's own word properties.
    const bool sectionCode = code == 0 || code == 1 || code == 2 || code == 16;
    if (sectionCode) {
        if (!secProps)
            return false;
        it->SetAt(*place);
        if (!it->GetSection(section)) {
            it->SetAt(saved);
            return false;
        }
    } else {
        // A section's word properties change only when the place is its very beginning, so a
        // selection that starts in mid-section leaves them alone. The iterator has not been moved
        // yet, so nothing needs putting back.
        if (!wordProps || !(*place == m_pVT->GetSectionBeginPlace(*place)))
            return false;
        it->SetAt(*place);
        if (!it->GetSection(section)) {
            it->SetAt(saved);
            return false;
        }
    }
    // Copied before `sp` and the switch modify the section, because the undo item needs both
    // states.
    const CFVT_SectionData old = section;
    CFVT_SectionProps& sp = section.SecProps;
    switch (code) {
    case 0:
        changed = takeFloat(sp.fLineLeading, secProps->fLineLeading);
        break;
    case 1:
        changed = takeFloat(sp.fLineIndent, secProps->fLineIndent);
        break;
    case 2: {
        // Two separate statements make sure that both fields are taken over, even if the first has
        // already changed.
        const bool a = takeExact(sp.nAlignment, secProps->nAlignment);
        const bool b = takeExact(sp.bSoftReturn, secProps->bSoftReturn);
        changed = a || b;
        break;
    }
    case 16:
        changed = takeExact(sp.bSoftReturn, secProps->bSoftReturn);
        break;
    default:
        changed = applyToSectionWordProps(code, section.WordProps, *wordProps);
        break;
    }
    if (changed) {
        it->SetSection(section);
        if (addUndo && m_bEnableUndo) {
            AddEditUndoItem(new CFXEU_SetSecProps(this, *place, code, old.SecProps, old.WordProps,
                section.SecProps, section.WordProps,
                range ? *range : CFVT_WordRange(*place, *place)));
        }
    }
    // SetRichTextProps walks the text with the same iterator, so it must find it where it was; the
    // same holds for SetWordProps.
    it->SetAt(saved);
    return changed;
}

// Works on a copy of the word and writes it back only if `changed` is set. With addUndo false, the
// font, bold and italic cases follow recorded values more closely instead of searching afresh.
bool CFX_Edit::SetWordProps(int code, const CFVT_WordPlace* place, const CFVT_WordProps* wordProps,
    const CFVT_WordRange* range, bool addUndo, const std::string& faceName, int flag)
{
    if (!IsValid() || !m_pVT->IsRichText() || !place || !wordProps)
        return false;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    if (!it)
        return false;
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(*place);
    CFVT_WordData word;
    if (!it->GetWord(word)) {
        it->SetAt(saved);
        return false;
    }
    const CFVT_WordProps old = word.WordProps;
    CFVT_WordProps& w = word.WordProps;
    const CFVT_WordProps& given = *wordProps;
    IFX_Edit_FontMap* map = GetFontMap();
    bool changed = false;

    // A font index found for the word: -1 keeps the old font, a new one drops the code.
    auto takeFont = [&w](int index) {
        if (index == -1 || index == w.nFontIndex)
            return;
        w.nFontIndex = index;
        w.nCharCode = -1;
    };

    switch (code) {
    case 4:
        changed = takeFloat(w.fFontSize, given.fFontSize);
        // The carried stroke width follows the size, for example 0.4 for size 14, so that an
        // imitated bold keeps its proportion.
        if (w.nProperty14 == kSyntheticBold)
            w.fCarriedValue = w.fFontSize / 35;
        break;
    case 5:
        changed = takeExact(w.dwWordColor, given.dwWordColor);
        break;
    case 6:
        changed = takeExact(w.nScriptType, given.nScriptType);
        break;
    case 7:
        changed = takeStyleBit(w, given, kVT_StyleUnderline);
        break;
    case 8:
        changed = takeStyleBit(w, given, kVT_StyleStrikeOut);
        break;
    case 9:
        changed = takeFloat(w.fCharSpace, given.fCharSpace);
        break;
    case 10:
        changed = takeFloat(w.fWordSpace, given.fWordSpace);
        break;
    case 11:
        changed = takeExact(w.fHorzScale, given.fHorzScale);
        break;
    case 14:
        // This case always reports a change, even if the mode was the same before.
        w.nProperty14 = given.nProperty14;
        if (w.nProperty14 == kSyntheticBold)
            w.fCarriedValue = w.fFontSize / 35;
        changed = true;
        break;
    case 15:
        changed = takeExact(w.dwStrokeColor, given.dwStrokeColor);
        break;
    case 3: {
        if (word.Word == kNoCharacter || !map) {
            it->SetAt(saved);
            return false;
        }
        // The requested font is taken directly when it shows the character. If the word already
        // has it, nothing is changed or recorded.
        if (map->CanShowChar(given.nFontIndex, word.Word)) {
            if (w.nFontIndex != given.nFontIndex) {
                w.nFontIndex = given.nFontIndex;
                // Another font: the name it was chosen by, not the one the text had.
                w.sFontFamily =
                    faceName.empty() ? given.sFontFamily : QString::fromStdString(faceName);
                if (w.nProperty14 == kSyntheticBold)
                    w.nProperty14 = given.nProperty14;
                if (given.nProperty14 == kSyntheticBold)
                    w.nProperty14 = kSyntheticBold;
                changed = true;
            }
            break;
        }
        // The requested font lacks the character, so another one is searched for by name, keeping
        // the word's italic and its bold, real or imitated.
        std::string name = faceName;
        if (name.empty())
            map->GetFontFaceName(name, w.nFontIndex);
        int style = w.nWordStyle & kVT_StyleItalic;
        if ((w.nWordStyle & kVT_StyleBold) || w.nProperty14 == kSyntheticBold)
            style |= kVT_StyleBold;
        const int index = map->GetWordFontIndex(
            word.Word, name, style, 1, 0, map->GetFontWritingMode(w.nFontIndex));
        // Negative extra space is dropped along with the old font. When addUndo is false, a
        // negative value in the given record is put back instead.
        if (w.fExtraSpace < 0)
            w.fExtraSpace = 0;
        else if (w.fExtraSpace == 0 && given.fExtraSpace < 0 && !addUndo)
            w.fExtraSpace = given.fExtraSpace;
        if (index != -1 && index != w.nFontIndex)
            w.sFontFamily = QString::fromStdString(faceName);
        takeFont(index);
        // If the font found is bold itself, the imitation is switched off; otherwise the glyphs
        // would be thickened twice.
        if (fontIsBold(map, w.nFontIndex)) {
            w.nWordStyle |= kVT_StyleBold;
            if (w.nProperty14 == kSyntheticBold)
                w.nProperty14 = 0;
        }
        changed = true;
        break;
    }
    case 12: {
        // Stays true while the font still has to be looked up by name further down; the branches
        // that settle the matter themselves set it to false.
        bool resolve = true;
        if (given.nWordStyle & kVT_StyleBold) {
            if (!(w.nWordStyle & kVT_StyleBold)) {
                // An embedded font is not exchanged through the general search below; either a
                // bold face of equal width is taken or the font is kept and drawn bold.
                if (map && map->IsFontEmbedded(w.nFontIndex)) {
                    // The installed bold face of the run's family when it draws the character
                    // as wide as the run's font does (a monospaced run keeps its grid), else
                    // the run's own font drawn bold.
                    const int real = flag && addUndo ? samePitchBoldFace(map, w, word.Word) : -1;
                    if (real != -1) {
                        // A stand-in: the line keeps the metrics of the run's own fonts.
                        w.nWordStyle |= kVT_StyleBold;
                        if (!VT_IsSpaceWord(word.Word))
                            w.nWordStyle |= kVT_StyleFallbackMetrics;
                        takeFont(real);
                    } else if (flag) {
                        w.nWordStyle |= kVT_StyleBold;
                        w.nProperty14 = kSyntheticBold;
                    }
                    changed = true;
                    resolve = false;
                } else {
                    w.nWordStyle |= kVT_StyleBold;
                    changed = true;
                }
            }
        } else {
            if (w.nWordStyle & kVT_StyleBold) {
                w.nWordStyle &= ~kVT_StyleBold;
                changed = true;
            }
            // Imitated bold had kept the word's own font, so resetting the mode is enough and no
            // other font is searched for.
            if (w.nProperty14 == kSyntheticBold) {
                w.nProperty14 = given.nProperty14;
                changed = true;
                resolve = false;
            }
        }
        // This overrides whatever the branches above have set, so a replay does not depend on
        // which fonts the map would find now.
        if (!addUndo || !map) {
            // Undo and redo replay the recorded result.
            w.nWordStyle = given.nWordStyle;
            w.nFontIndex = given.nFontIndex;
            if (given.nProperty14 == kSyntheticBold)
                w.nProperty14 = kSyntheticBold;
            changed = true;
            break;
        }
        if (!resolve)
            break;
        // Without a character no face can be tested, so bold is either imitated or, if the flag
        // does not allow that, removed.
        if (word.Word == kNoCharacter) {
            if (flag && (w.nWordStyle & kVT_StyleBold))
                w.nProperty14 = kSyntheticBold;
            else
                w.nWordStyle &= ~kVT_StyleBold;
            changed = true;
            break;
        }
        std::string name;
        map->GetFontFaceName(name, w.nFontIndex);
        const int style = w.nWordStyle & (kVT_StyleBold | kVT_StyleItalic);
        const int vertical = map->GetFontWritingMode(w.nFontIndex);
        const bool bold = (w.nWordStyle & kVT_StyleBold) != 0;
        // For bold, a face is asked for by name and the font's charset and then checked below; for
        // taking bold away, a font is asked for that shows this character.
        const int index = bold
            ? map->GetFontIndex(name, map->GetFontCharset(w.nFontIndex), style, 1, 0, vertical)
            : map->GetWordFontIndex(word.Word, name, style, 1, 0, vertical);
        // If the search gives nothing, the present font is the one tested.
        const int found = index == -1 ? w.nFontIndex : index;
        // A face that is not bold or lacks the character is not used: the old font stays and bold
        // is imitated, or the bit is cleared again when the flag is 0.
        if (bold && (!fontIsBold(map, found) || !map->CanShowChar(found, word.Word))) {
            if (flag) {
                w.nProperty14 = kSyntheticBold;
            } else {
                w.nWordStyle &= ~kVT_StyleBold;
            }
            changed = true;
        } else {
            takeFont(index);
        }
        break;
    }
    case 13: {
        if (word.Word == kNoCharacter) {
            it->SetAt(saved);
            return false;
        }
        if (!addUndo || !map) {
            w.nWordStyle = given.nWordStyle;
            w.nFontIndex = given.nFontIndex;
            changed = true;
            break;
        }
        std::string name;
        map->GetFontFaceName(name, w.nFontIndex);
        // Italic comes from the request and bold from the word as it is, so changing one does not
        // lose the other.
        int style = given.nWordStyle & kVT_StyleItalic;
        if (w.nWordStyle & kVT_StyleBold)
            style |= kVT_StyleBold;
        takeFont(map->GetWordFontIndex(
            word.Word, name, style, 1, 0, map->GetFontWritingMode(w.nFontIndex)));
        CFVT_WordProps italic;
        // The bit follows the font that was found, not the request: if no italic face turns up,
        // the word is not marked italic.
        italic.nWordStyle = fontIsItalic(map, w.nFontIndex) ? kVT_StyleItalic : 0;
        changed = takeStyleBit(w, italic, kVT_StyleItalic);
        break;
    }
    default:
        break;
    }
    // Without a change the local copy is dropped, together with any field that was touched on the
    // way.
    if (changed) {
        it->SetWord(word);
        if (addUndo && m_bEnableUndo) {
            // The item holds the properties before and after, so a replay can hand in the recorded
            // result. Without a range the single place stands in for it.
            AddEditUndoItem(new CFXEU_SetWordProps(
                this, *place, code, old, w, range ? *range : CFVT_WordRange(*place, *place)));
        }
    }
    it->SetAt(saved);
    return changed;
}
