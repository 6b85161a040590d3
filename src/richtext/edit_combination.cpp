/*
 * Runs several edits as one text: words that no longer fit an edit go to the start of the next
 * one, and room that opens up is filled again from the edits behind. MoveTail carries words
 * forward and PullBack carries them back, both by inserting copies first and cutting the originals
 * afterwards. A section flag tells whether a paragraph really ends in an edit or runs on into the
 * next. Typing and deleting start at the focus edit and open an undo group in every edit; focus
 * items in those groups bring the focus back on undo and redo.
 */
#include "richtext/edit_combination.h"

#include "richtext/edit.h"

#include <algorithm>
#include <optional>

namespace {

// Besides being white space, these are the places where PullBack may divide a paragraph between
// two edits.
bool IsBlank(char16_t c)
{
    return c == 0x09 || c == 0x20 || c == 0x3000;
}

bool Bigger(float a, float b)
{
    return a > b && !VT_FloatEqual(a, b);
}

}  // namespace

// ---- the focus item the chain replays

void CFXEU_LinkEditfocus::Undo()
{
    // Mode 0 items act here and mode 1 items in Redo. InsertWordAt records a mode 0 item before it
    // moves the focus and a mode 1 item afterwards, so each direction ends on its own focus.
    if (m_pCombination && m_nMode == 0)
        m_pCombination->SetFocusEdit(m_nEditIndex, m_nCaretIndex);
}

void CFXEU_LinkEditfocus::Redo()
{
    if (m_pCombination && m_nMode == 1)
        m_pCombination->SetFocusEdit(m_nEditIndex, m_nCaretIndex);
}

// ---- chain

CFX_EditCombiation::~CFX_EditCombiation()
{
    // The chain owns its edits: whoever passes one to AddEdit must not delete it as well.
    for (IFX_Edit* edit : m_Edits)
        IFX_Edit::DeleteEdit(edit);
}

void CFX_EditCombiation::AddEdit(IFX_Edit* edit)
{
    if (!edit)
        return;
    edit->SetInCombination();
    m_Edits.push_back(edit);
    m_nPrevFocus = m_nFocus;
    m_nFocus = CountEdits() - 1;
}

IFX_Edit* CFX_EditCombiation::GetEdit(unsigned index) const
{
    return index < m_Edits.size() ? m_Edits[index] : nullptr;
}

void CFX_EditCombiation::GetContentRect(CFX_FloatRect& rect) const
{
    for (IFX_Edit* edit : m_Edits)
        rect = rect.united(edit->GetContentRect());
}

void CFX_EditCombiation::NotifyUndo()
{
    if (CanNotify())
        m_pOprNotify->OnAddUndo();
}

void CFX_EditCombiation::RecordFocus(int inEdit, int editIndex, int caret, int mode)
{
    IFX_Edit* edit = Edit(inEdit);
    if (!edit)
        return;
    // A sub-group of its own keeps the edit's other steps marking their first and last item.
    edit->BeginSubGroupUndo({});
    edit->AddUndoItem(new CFXEU_LinkEditfocus(this, editIndex, caret, mode));
}

// A section with a return ends its paragraph in this edit; one without runs on into the next edit.
// The flag is set straight in the variable text, and the undo item holds the old and the new
// value; an unchanged flag adds no item.
void CFX_EditCombiation::SetSectionReturn(int k, int section, bool on)
{
    IFX_Edit* edit = Edit(k);
    if (!edit)
        return;
    IFX_VariableText* vt = edit->GetVariableText();
    const bool had = vt->HasSectionReturn(section) != 0;
    if (had == on || section < 0)
        return;
    if (on)
        vt->RestoreSectionReturn(section);
    else
        vt->DetachSectionReturn(section);
    edit->AddUndoItem(
        new CFXEU_SplitSection(static_cast<CFX_Edit*>(edit), section, had ? 1 : 0, on ? 1 : 0));
}

bool CFX_EditCombiation::IsOverflow(int k) const
{
    IFX_Edit* edit = Edit(k);
    if (!edit)
        return false;
    const CFX_FloatRect plate = edit->GetPlateRect();
    const CFX_FloatRect content = edit->GetContentRect();
    return Bigger(content.height(), plate.height()) || Bigger(content.width(), plate.width());
}

std::vector<CFX_EditCombiation::MovedWord> CFX_EditCombiation::WordsOf(
    int k, CFVT_WordRange range) const
{
    // Copies the words of the range, without the one at its begin and with the one at its end.
    // Callers insert and cut while they work through the list, which would upset a live iterator.
    // A section's start comes as an entry with word 0 and a negative word index, and the iterator
    // goes back to where it stood.
    std::vector<MovedWord> words;
    IFX_Edit* edit = Edit(k);
    IFX_VariableText* vt = edit ? edit->GetVariableText() : nullptr;
    IFX_VariableText_Iterator* it = vt ? vt->GetIterator() : nullptr;
    if (!it)
        return words;
    vt->UpdateWordPlace(range.BeginPos);
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(range.BeginPos);
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (place.WordCmp(range.EndPos) > 0)
            break;
        MovedWord moved;
        moved.place = place;
        if (place.nWordIndex >= 0) {
            if (!it->GetWord(moved.data))
                continue;
            moved.data.WordProps.nCarriedIndex = -1;
        } else if (place.nLineIndex != 0) {
            continue;  // the start of a wrapped line holds no word
        } else {
            moved.data.Word = 0;  // the start of a section
        }
        words.push_back(moved);
    }
    it->SetAt(saved);
    return words;
}

void CFX_EditCombiation::CutRange(int k, CFVT_WordRange range)
{
    IFX_Edit* edit = Edit(k);
    if (!edit)
        return;
    // A range that opens at the start of a paragraph takes the break in front of it too: the begin
    // moves from the start of section 2 to the end of section 1. Without this the cut would leave
    // that break behind.
    if (range.BeginPos.nWordIndex == -1 && range.BeginPos.nLineIndex == 0 &&
        range.BeginPos.nSecIndex > 0)
        range.BeginPos =
            edit->GetSectionEndPlace(CFVT_WordPlace(range.BeginPos.nSecIndex - 1, 0, -1));
    m_nWorking = k;
    edit->SetSelByPlaces(range.BeginPos, range.EndPos);
    edit->BeginSubGroupUndo({});
    edit->Clear();
}

float CFX_EditCombiation::LineGapAt(int k, const CFVT_WordPlace& place) const
{
    float gap = 0;
    if (IFX_Edit* edit = Edit(k))
        edit->GetLineGap(place, &gap);
    return gap;
}

std::pair<int, bool> CFX_EditCombiation::MoveTail(
    int k, const CFVT_WordRange& range, bool follow, bool retry, Extra* extra)
{
    // Moves the range's words from edit k to the front of edit k + 1 and gives the number moved
    // and whether an insertion failed. With follow set, later words go to the edit the last one
    // landed in, for an insertion can itself push text further down the chain. The extra word is
    // one being typed into the range; it goes in between the copies and needs no cut in k, since
    // it was not there.
    IFX_Edit* from = Edit(k);
    IFX_Edit* next = Edit(k + 1);
    if (!from || !next)
        return {0, true};
    const std::vector<MovedWord> words = WordsOf(k, range);
    if (words.empty() && !extra)
        return {0, false};
    const int nextCaret = next->GetCaret();
    next->SetCaret(0);
    next->BeginSubGroupUndo({});
    const int section = range.EndPos.nSecIndex;
    const int nextWords = next->GetTotalWords();
    bool split = false;
    // The moved words end a paragraph, so the next edit gets a return first and k's section loses
    // its own: the paragraph now runs on over the edit border and ends there.
    if (from->GetVariableText()->HasSectionReturn(section)) {
        // An empty next edit already starts a paragraph: a real return there would leave an
        // empty one behind the moved words.
        if (!InsertReturnAt(k + 1, nullptr, nullptr, true, retry && nextWords > 0)) {
            next->SetCaret(nextCaret);
            return {0, true};
        }
        SetSectionReturn(k, section, false);
        split = true;
        // Back in front of the new return, so that the words go into the paragraph it closes.
        next->SetCaret(0);
    }
    int target = k + 1;
    int moved = 0;
    bool failed = false;
    // One round more than there are words, for an extra word that belongs behind the last. Its
    // position counts from 1: with 3 it goes in after two words, before words[2].
    for (std::size_t j = 0; j <= words.size(); ++j) {
        if (extra && !extra->placed && (int(j) + 1 == extra->at || j == words.size())) {
            extra->placed = true;
            const auto [index, ok] =
                InsertWordAt(k, target, extra->word, extra->charset, extra->props, true, 1, false);
            if (!ok) {
                extra->failed = true;
                failed = true;
                break;
            }
            extra->target = index;
            extra->caret = Edit(index)->GetCaret();
            if (follow)
                target = index;
        }
        if (j == words.size())
            break;
        const MovedWord& w = words[j];
        const auto [index, ok] = InsertWordAt(
            k, target, w.data.Word, w.data.nCharset, &w.data.WordProps, true, 1, false);
        if (!ok) {
            // The rest stays where it is: only the words that went are cut.
            failed = true;
            break;
        }
        ++moved;
        if (follow)
            target = index;
    }
    if (moved == 0) {
        // No word went over, so the paragraph gets its return back. The word total grew just where
        // a real return was inserted and not merely the flag set; only then is there something to
        // delete.
        if (split && !(extra && extra->target >= 0)) {
            SetSectionReturn(k, section, true);
            next->SetCaret(0);
            if (next->GetTotalWords() > nextWords) {
                next->BeginSubGroupUndo({});
                next->Delete();
            }
        }
        next->SetCaret(nextCaret);
        return {0, failed};
    }
    // Cut after the copies are in, and just as far as the last word that went: with 3 of 5 moved,
    // words[2] ends the cut.
    CutRange(k, {range.BeginPos, words[std::size_t(moved - 1)].place});
    next->SetCaret(nextCaret);
    return {moved, failed};
}

// ---- reflow

bool CFX_EditCombiation::Reflow(int i)
{
    IFX_Edit* edit = Edit(i);
    if (!edit)
        return false;
    m_nWorking = i;
    const CFX_FloatRect plate = edit->GetPlateRect();
    const CFX_FloatRect content = edit->GetContentRect();
    if (!edit->GetIterator())
        return false;
    // Up to one unit of excess is accepted in each direction. With real spare room in height or
    // width the next edit's text is pulled up.
    if (content.height() - plate.height() <= 1 && content.width() - plate.width() <= 1) {
        if ((Bigger(plate.height(), content.height()) || Bigger(plate.width(), content.width())) &&
            Edit(i + 1))
            PullBack(i + 1, i);
        return true;
    }
    if (!Edit(i + 1))
        return false;
    CFVT_WordRange range = edit->GetTextRange();
    edit->GetVariableText()->UpdateWordPlace(range.BeginPos);
    const CFVT_WordPlace caret = edit->GetCaretWordPlace();
    // A caret inside the moved range goes along. With the range begun at word index 10 and the
    // caret at 13, it stands at 3 in the next edit.
    const bool caretMoves = i == m_nFocus && caret.nSecIndex == range.EndPos.nSecIndex &&
        caret.nWordIndex > range.BeginPos.nWordIndex && caret.nWordIndex < range.EndPos.nWordIndex;
    const int offset = caret.nWordIndex - range.BeginPos.nWordIndex;
    const auto [moved, failed] = MoveTail(i, range, true, false, nullptr);
    (void)failed;
    if (moved == 0)
        return true;
    if (caretMoves)
        SetFocusEdit(i + 1, offset);
    // One move may not be enough; the recursion ends at the latest when nothing more moves.
    if (Bigger(edit->GetContentRect().height(), edit->GetPlateRect().height()))
        Reflow(i);
    return true;
}

bool CFX_EditCombiation::PushOverflow(int i)
{
    IFX_Edit* edit = Edit(i);
    if (!edit || !Edit(i + 1) || edit->GetTotalWords() == 0)
        return false;
    // Moves one text range per round until the content fits, no word moves or an insertion fails;
    // each round reads the range anew, since the cut has changed it.
    for (;;) {
        CFVT_WordRange range = edit->GetTextRange();
        edit->GetVariableText()->UpdateWordPlace(range.BeginPos);
        const CFVT_WordPlace caret = edit->GetCaretWordPlace();
        const int caretIndex = edit->GetCaret();
        const bool focusMoves = i == m_nFocus && caret.LineCmp(range.BeginPos) == 0 &&
            caret.nWordIndex >= range.BeginPos.nWordIndex;
        if (focusMoves)
            RecordFocus(i, i, caretIndex, 1);
        const auto [moved, failed] = MoveTail(i, range, false, true, nullptr);
        edit->SetCaret(std::min(caretIndex, edit->GetTotalWords()));
        if (focusMoves && moved > 0)
            SetFocusEdit(i + 1, caret.nWordIndex - range.BeginPos.nWordIndex);
        if (failed)
            return false;
        if (focusMoves)
            RecordFocus(m_nFocus, m_nFocus, Edit(m_nFocus)->GetCaret(), 1);
        if (moved == 0 || !IsOverflow(i))
            return true;
    }
}

bool CFX_EditCombiation::PullBack(int s, int t)
{
    // Moves as much of s as fits to the end of t, then fills s from the edit behind it. The
    // recursion runs down the chain and ends at an index that is not valid.
    if (!ValidIndex(s) || !ValidIndex(t))
        return false;
    m_nWorking = s;
    IFX_Edit* source = Edit(s);
    IFX_Edit* target = Edit(t);
    IFX_VariableText* svt = source->GetVariableText();
    IFX_VariableText* tvt = target->GetVariableText();
    if (!source->GetIterator())
        return true;
    // An empty s is passed over: t is served first and s after it, so the text keeps its order.
    if (source->GetTotalWords() == 0) {
        PullBack(s + 1, t);
        PullBack(s + 1, s);
        return true;
    }
    const int targetCaret = target->GetCaret();
    target->SetCaret(target->GetTotalWords());
    target->BeginSubGroupUndo({});
    const CFVT_WordPlace targetStart = target->GetCaretWordPlace();
    const int targetLast = targetStart.nSecIndex;
    const bool targetLastHad = tvt->HasSectionReturn(targetLast) != 0;
    const auto takeBackTo = [&](const CFVT_WordPlace& place) {
        const CFVT_WordPlace caret = target->GetCaretWordPlace();
        if (caret.WordCmp(place) > 0) {
            target->BeginSubGroupUndo({});
            target->SetSelByPlaces(place, caret);
            target->Clear();
        }
    };

    // A paragraph that ends in t is followed by a new one for s's words.
    if ((targetStart.nWordIndex >= 0 || targetStart.nLineIndex > 0) && targetLastHad) {
        CFVT_WordProps props;
        const CFVT_WordProps* use = nullptr;
        if (target->IsRichText()) {
            CFVT_SectionData sec;
            IFX_Edit_Iterator* it = target->GetIterator();
            it->SetAt(targetStart);
            if (it->GetSection(sec))
                props = sec.WordProps;
            props.fVertOffset = LineGapAt(s, CFVT_WordPlace(0, 0, -1));
            use = &props;
        }
        if (!target->InsertReturn(nullptr, use, true)) {
            SetSectionReturn(t, targetLast, targetLastHad);
            target->SetCaret(targetCaret);
            PullBack(s + 1, s);
            return true;
        }
    }

    const CFVT_WordRange whole(svt->GetBeginWordPlace(), svt->GetEndWordPlace());
    // s stays whole until the end of the transfer, so its places and return flags can be read all
    // the way. The walked place is the last one of s that has arrived in t.
    const std::vector<MovedWord> words = WordsOf(s, whole);
    CFVT_WordPlace walked = whole.BeginPos;
    CFVT_WordPlace breakSource, breakTarget;
    bool haveBreak = false, breakIsSection = false, breakMarker = false, failed = false;
    int section = 0;
    for (const MovedWord& w : words) {
        if (w.place.nWordIndex < 0) {
            // s's paragraph `section` is complete in t.
            const bool marker = svt->HasSectionReturn(section) != 0;
            SetSectionReturn(t, target->GetCaretWordPlace().nSecIndex, marker);
            // The break is noted before the return goes in: if t has no room for the next
            // paragraph, the cut back leaves this one complete and with its flag.
            haveBreak = breakIsSection = true;
            breakMarker = marker;
            breakSource = w.place;
            breakTarget = target->GetCaretWordPlace();
            if (!target->InsertReturn(nullptr, nullptr, true)) {
                failed = true;
                break;
            }
            section = w.place.nSecIndex;
            walked = w.place;
            continue;
        }
        CFVT_WordProps props = w.data.WordProps;
        const CFVT_WordPlace caret = target->GetCaretWordPlace();
        float gap = 0;
        // The offset is kept relative to the line: 5 on a source line with gap 3 becomes 6 on a
        // target line with gap 4.
        if (s != t && target->GetLineGap(caret, &gap))
            props.fVertOffset = props.fVertOffset - LineGapAt(s, w.place) + gap;
        if (!target->InsertWord(w.data.Word, w.data.nCharset, &props, true, 1, 0)) {
            failed = true;
            break;
        }
        SetSectionReturn(t, target->GetCaretWordPlace().nSecIndex, false);
        walked = w.place;
        // A blank is a place to fall back to. With "one two" in s and room for "one tw", the break
        // after the blank wins: "tw" is taken out of t again and just "one " is cut from s.
        if (IsBlank(w.data.Word)) {
            haveBreak = true;
            breakIsSection = false;
            breakSource = w.place;
            breakTarget = target->GetCaretWordPlace();
        }
    }
    if (failed) {
        if (!haveBreak) {
            // A word longer than the room left is not split: nothing is taken.
            takeBackTo(targetStart);
            SetSectionReturn(t, targetLast, targetLastHad);
            target->SetCaret(targetCaret);
            PullBack(s + 1, s);
            return false;
        }
        takeBackTo(breakTarget);
        if (breakIsSection)
            SetSectionReturn(t, breakTarget.nSecIndex, breakMarker);
        walked = breakSource;
    } else {
        // Everything went over, so t's last paragraph ends or runs on just as s's last one did.
        SetSectionReturn(t, target->GetCaretWordPlace().nSecIndex,
            svt->HasSectionReturn(svt->GetEndWordPlace().nSecIndex) != 0);
    }
    target->SetCaret(targetCaret);

    // s loses what t took; its caret keeps its place in the text.
    m_nWorking = s;
    const int sourceCaret = source->GetCaret();
    const int sourceWords = source->GetTotalWords();
    CutRange(s, {whole.BeginPos, walked});
    // The words cut stood at the front, so the caret index drops by their number: 7 becomes 3
    // after a cut of 4, and never falls below 0.
    source->SetCaret(std::max(0, sourceCaret - (sourceWords - source->GetTotalWords())));
    // s is used up and t may still have room, so t goes on with the edit behind s before s itself
    // is filled.
    if (!failed)
        PullBack(s + 1, t);
    PullBack(s + 1, s);
    return true;
}

// ---- inserting

std::pair<int, bool> CFX_EditCombiation::InsertWordAt(int a, int c, char16_t word, int charset,
    const CFVT_WordProps* props, bool paint, int extra, bool typing)
{
    // Inserts at the caret of edit c a word that comes from edit a, and answers with the edit the
    // word landed in, which may be a later one when c is full. The second value tells whether it
    // went in at all.
    if (!ValidIndex(c))
        return {c, false};
    if (!ValidIndex(a))
        return {a, false};
    IFX_Edit* target = Edit(c);
    m_nWorking = c;

    // The vertical offset fits the line the word joins.
    CFVT_WordProps fitted;
    const CFVT_WordProps* use = props;
    if (props) {
        fitted = *props;
        use = &fitted;
        const CFVT_WordPlace caret = target->GetCaretWordPlace();
        if (m_nBatch == 1 && m_nFocus != m_nPrevFocus) {
            target->GetLineGap(caret, &fitted.fVertOffset);
        } else if (c != a && target->GetTotalWords() > 0) {
            // A word from another edit keeps its height relative to its line: the gap of its old
            // line is taken off and the value found at the new place added, so 2 with gap 1
            // becomes 5 where that value is 4. Where no value is found the offset stays as given.
            IFX_VariableText* vt = target->GetVariableText();
            IFX_Edit_Iterator* it = target->GetIterator();
            const float fromGap = LineGapAt(a, Edit(a)->GetIterator()->GetAt());
            const CFVT_WordPlace after = vt->GetNextWordPlace(caret);
            std::optional<float> value;
            CFVT_WordData data;
            if (caret == vt->GetEndWordPlace()) {
                it->SetAt(caret);
                if (it->GetWord(data))
                    value = data.WordProps.fVertOffset;
            } else if (after.nSecIndex == caret.nSecIndex) {
                it->SetAt(after);
                if (after.nLineIndex == caret.nLineIndex && it->GetWord(data))
                    value = data.WordProps.fVertOffset;
                else
                    value = LineGapAt(c, after);
            }
            if (value)
                fitted.fVertOffset = props->fVertOffset - fromGap + *value;
        }
    }

    target->BeginSubGroupUndo({});
    if (target->InsertWord(word, charset, use, paint, extra, 0)) {
        // A typed blank closes a word, and a closed word may now fit at the end of the previous
        // edit. For the first edit c - 1 is not valid and PullBack does nothing.
        if (typing && IsBlank(word))
            PullBack(c, c - 1);
        return {c, true};
    }
    if (!Edit(c + 1))
        return {c, false};

    // Full: the end of the edit goes on to the next one.
    CFVT_WordRange range = target->GetTextRange();
    target->GetVariableText()->UpdateWordPlace(range.BeginPos);
    const CFVT_WordPlace caret = target->GetCaretWordPlace();
    const int caretIndex = target->GetCaret();
    // The caret stands on the range's first line at or behind its begin: the new word is part of
    // the tail and goes over with it. Its position counts from 1, so a caret 2 words behind the
    // begin gives 3.
    bool belongs =
        caret.LineCmp(range.BeginPos) == 0 && caret.nWordIndex >= range.BeginPos.nWordIndex;
    const int n = caret.nWordIndex - range.BeginPos.nWordIndex + 1;
    // A word that is being moved, not typed, stays in this edit when the caret stands in a
    // one-line range before its end; just the text behind the caret makes way.
    if (belongs && !typing && caret.LineCmp(range.EndPos) == 0 && caret.WordCmp(range.EndPos) < 0) {
        range.BeginPos = caret;
        belongs = false;
    }
    // A typed blank stays with the word before it, and what follows the caret goes over.
    if (typing && IsBlank(word)) {
        range.BeginPos = caret;
        belongs = false;
    }
    Extra moving {word, charset, props, n};
    const auto [moved, failed] = MoveTail(c, range, true, true, belongs ? &moving : nullptr);
    (void)failed;
    // The caret follows the typed word only where it went: a keystroke that fits nowhere
    // leaves the focus alone.
    if (belongs && c == m_nFocus && moving.target >= 0) {
        RecordFocus(c, c, caretIndex, 0);
        FocusTo(moving.target);
    }
    if (belongs && moving.target >= 0)
        Edit(moving.target)->SetCaret(moving.caret);
    target->SetCaret(std::min(caretIndex, target->GetTotalWords()));
    if (belongs) {
        if (moving.target < 0)
            return {c, false};
        RecordFocus(m_nFocus, m_nFocus, Edit(m_nFocus)->GetCaret(), 1);
        return {moving.target, true};
    }
    // Without any word moved a second try would fail the same way. A typed word still gets one
    // more, with typing off, which is the last if again nothing moves.
    if (moved == 0 && !typing)
        return {c, false};
    return InsertWordAt(a, c, word, charset, props, paint, extra, false);
}

bool CFX_EditCombiation::InsertReturnAt(int b, const CFVT_SectionProps* secProps,
    const CFVT_WordProps* wordProps, bool paint, bool retry)
{
    IFX_Edit* edit = Edit(b);
    if (!edit || !edit->GetIterator())
        return false;
    IFX_VariableText* vt = edit->GetVariableText();
    // In an empty edit the flag alone makes the paragraph; a real return would leave a second
    // empty one. With retry set the real return is inserted.
    if (!retry && edit->GetTotalWords() == 0) {
        SetSectionReturn(b, 0, true);
        return true;
    }
    const int section = edit->GetCaretWordPlace().nSecIndex;
    const bool had = vt->HasSectionReturn(section) != 0;
    edit->BeginSubGroupUndo({});
    if (edit->InsertReturn(secProps, wordProps, paint)) {
        if (!had) {
            // The paragraph now ends here; its second part still runs on.
            SetSectionReturn(b, section + 1, false);
            SetSectionReturn(b, section, true);
        }
        return true;
    }
    IFX_Edit* next = Edit(b + 1);
    if (!next)
        return false;
    CFVT_WordRange range = edit->GetTextRange();
    vt->UpdateWordPlace(range.BeginPos);
    range.BeginPos = edit->GetLineBeginPlace(range.BeginPos);
    const CFVT_WordPlace caret = edit->GetCaretWordPlace();
    const int caretIndex = edit->GetCaret();
    // With the caret on the first line to move, just the text behind it goes over, and the edit
    // border does the work of the return: none is inserted in b, its last section just gets the
    // flag.
    const bool caretMoves = caret.LineCmp(range.BeginPos) == 0;
    if (caretMoves)
        range.BeginPos = caret;
    const int last = range.EndPos.nSecIndex;
    const bool lastHad = vt->HasSectionReturn(last) != 0;
    const auto [moved, failed] = MoveTail(b, range, true, false, nullptr);
    if (caretMoves && moved == 0 && !failed && lastHad) {
        // Enter at the end of a full edit: an empty paragraph opens the next one.
        next->SetCaret(0);
        next->BeginSubGroupUndo({});
        if (!InsertReturnAt(b + 1, nullptr, nullptr, paint, false)) {
            edit->SetCaret(caretIndex);
            return false;
        }
    }
    if (caretMoves && b == m_nFocus && !failed) {
        RecordFocus(b, b, caretIndex, 0);
        FocusTo(b + 1);
        next->SetCaret(0);
    } else {
        edit->SetCaret(std::min(caretIndex, edit->GetTotalWords()));
    }
    if (failed)
        return false;
    if (caretMoves) {
        SetSectionReturn(b, vt->GetEndWordPlace().nSecIndex, true);
        RecordFocus(m_nFocus, m_nFocus, Edit(m_nFocus)->GetCaret(), 1);
        return true;
    }
    if (moved == 0)
        return false;
    // The caret was further up: the moved text has made room, so the return is tried again.
    return InsertReturnAt(b, secProps, wordProps, paint, true);
}

// ---- typing and deleting

bool CFX_EditCombiation::InsertWord(
    char16_t word, int charset, const CFVT_WordProps* wordProps, bool paint, int extra)
{
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return false;
    // The group is opened in every edit, since one keystroke can move words through several of
    // them; the focus from before the change is recorded in it first.
    BeginGroupUndo({});
    m_nWorking = m_nFocus;
    RecordFocus(m_nFocus, m_nFocus, focus->GetCaret(), 0);
    focus->BeginSubGroupUndo({});
    const bool ok =
        InsertWordAt(m_nFocus, m_nFocus, word, charset, wordProps, paint, extra, true).second;
    m_nWorking = 0;
    EndGroupUndo();
    NotifyUndo();
    return ok;
}

bool CFX_EditCombiation::InsertReturn(
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint)
{
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return false;
    BeginGroupUndo({});
    RecordFocus(m_nFocus, m_nFocus, focus->GetCaret(), 0);
    focus->BeginSubGroupUndo({});
    const bool ok = InsertReturnAt(m_nFocus, secProps, wordProps, paint, false);
    EndGroupUndo();
    NotifyUndo();
    return ok;
}

bool CFX_EditCombiation::InsertText(const QString& text, int charset,
    const CFVT_SectionProps* secProps, const CFVT_WordProps* wordProps, bool paint)
{
    if (!Edit(m_nFocus))
        return false;
    // Lowered for the loop; the listener is told of the whole text once it is over.
    m_bNotify = false;
    char16_t pairEnd = 0;
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        // "a", CR, LF, "b" gives one return: CR inserts it and makes LF the expected partner,
        // which is then skipped. Two LFs give two, since after LF the partner is CR.
        if (c == pairEnd) {
            // The second half of a CR LF or LF CR pair.
            pairEnd = 0;
            continue;
        }
        pairEnd = 0;
        if (c == u'\t')
            c = u' ';
        if (c == u'\r' || c == u'\n') {
            pairEnd = c == u'\r' ? u'\n' : u'\r';
            if (!InsertReturn(secProps, wordProps, paint))
                break;
        } else if (!InsertWord(c, charset, wordProps, paint, 1)) {
            break;
        }
    }
    m_bNotify = true;
    if (m_pOprNotify && m_nBatch == 0)
        m_pOprNotify->OnAddUndo();
    return true;
}

bool CFX_EditCombiation::Backspace()
{
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return false;
    BeginGroupUndo({});
    focus->BeginSubGroupUndo({});
    if (focus->Backspace()) {
        if (IsOverflow(m_nFocus))
            PushOverflow(m_nFocus);
        else
            PullBack(m_nFocus + 1, m_nFocus);
    } else if (m_nFocus > 0) {
        // At the start of an edit: its first paragraph joins the previous edit's last.
        RecordFocus(m_nFocus, m_nFocus, focus->GetCaret(), 0);
        const int prev = m_nFocus - 1;
        IFX_Edit* prevEdit = Edit(prev);
        SetFocusEdit(prev, prevEdit->GetTotalWords());
        // Without the flag the last paragraph runs on, so PullBack adds the words to it and opens
        // no new one.
        SetSectionReturn(prev, prevEdit->GetVariableText()->GetEndWordPlace().nSecIndex, false);
        PullBack(m_nFocus + 1, m_nFocus);
    }
    EndGroupUndo();
    NotifyUndo();
    return false;
}

bool CFX_EditCombiation::Delete()
{
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return false;
    BeginGroupUndo({});
    focus->BeginSubGroupUndo({});
    // At the end of the edit there is nothing to delete in it; dropping the flag joins the
    // paragraph with the text of the next edit.
    if (!focus->Delete())
        SetSectionReturn(m_nFocus, focus->GetCaretWordPlace().nSecIndex, false);
    PullBack(m_nFocus + 1, m_nFocus);
    EndGroupUndo();
    NotifyUndo();
    return false;
}

bool CFX_EditCombiation::ClearSelections()
{
    if (m_nFirstSelected != -1) {
        if (ValidIndex(m_nFirstSelected))
            FocusTo(m_nFirstSelected);
        m_nFirstSelected = -1;
    }
    if (!ValidIndex(m_nFocus))
        return false;
    int first = -1;
    for (int k = 0; k < CountEdits(); ++k) {
        IFX_Edit* edit = Edit(k);
        edit->BeginSubGroupUndo({});
        if (edit->Clear() && first < 0)
            first = k;
    }
    if (first < 0)
        return false;
    // One call is enough when several edits were emptied, for PullBack passes over empty ones and
    // goes on down the chain.
    PullBack(first + 1, first);
    return true;
}

bool CFX_EditCombiation::Clear(bool notify)
{
    BeginGroupUndo({});
    const bool cleared = ClearSelections();
    EndGroupUndo();
    if (notify && m_pOprNotify && m_nBatch == 0)
        m_pOprNotify->OnAddUndo();
    return cleared;
}

bool CFX_EditCombiation::SetPlateRect(IFX_Edit* edit, const CFX_FloatRect& rect)
{
    if (!edit)
        return false;
    const auto it = std::find(m_Edits.begin(), m_Edits.end(), edit);
    return SetPlateRectAt(
        rect, unsigned(it == m_Edits.end() ? m_nFocus : int(it - m_Edits.begin())), edit);
}

bool CFX_EditCombiation::SetPlateRectAt(const CFX_FloatRect& rect, unsigned index)
{
    IFX_Edit* edit = GetEdit(index);
    return edit && SetPlateRectAt(rect, index, edit);
}

bool CFX_EditCombiation::SetPlateRectAt(const CFX_FloatRect& rect, unsigned index, IFX_Edit* edit)
{
    BeginGroupUndo({});
    edit->SetPlateRect(rect, true, edit->IsVerticalWriting());
    if (!m_Edits.empty())
        Reflow(int(index));
    EndGroupUndo();
    NotifyUndo();
    return true;
}

// ---- rich-text properties

template <typename F> bool CFX_EditCombiation::ApplyRich(F&& apply, bool reflowResult)
{
    if (!ValidIndex(m_nFocus))
        return false;
    // In batch mode 3 the group is open since BeginBatch, and the one reflow waits for EndBatch,
    // so a series of property changes shares a single undo group.
    if (m_nBatch != 3)
        BeginGroupUndo({});
    for (IFX_Edit* edit : m_Edits)
        apply(edit);
    if (m_nBatch == 3)
        return true;
    const bool reflowed = Reflow(m_nFocus);
    EndGroupUndo();
    NotifyUndo();
    return reflowResult ? reflowed : true;
}

// Each use makes one setter that passes its call to every edit. The last argument is true where
// the caller gets Reflow's result, and false where the setter gives true whenever the focus is
// valid.
#define QX_CHAIN_RICH(Name, Params, Args, ReflowResult)                                            \
    bool CFX_EditCombiation::Name Params                                                           \
    {                                                                                              \
        return ApplyRich([&](IFX_Edit* e) { e->Name Args; }, ReflowResult);                        \
    }

QX_CHAIN_RICH(SetRichFontSize, (float size), (size), true)
QX_CHAIN_RICH(
    SetRichFontIndex, (const QString* faceName, int fontIndex), (faceName, fontIndex), true)
QX_CHAIN_RICH(SetRichTextBold, (bool bold, int option), (bold, option), true)
QX_CHAIN_RICH(SetRichTextItalic, (bool italic), (italic), true)
QX_CHAIN_RICH(SetRichTextColor, (std::int32_t color), (color), false)
QX_CHAIN_RICH(SetRichTextAttrB, (int value), (value), false)
QX_CHAIN_RICH(SetRichTextAttrA, (int value), (value), false)
QX_CHAIN_RICH(SetRichTextScript, (int script), (script), true)
QX_CHAIN_RICH(SetRichTextUnderline, (bool underline), (underline), false)
QX_CHAIN_RICH(SetRichTextCrossout, (bool crossout), (crossout), false)
QX_CHAIN_RICH(SetRichTextCharSpace, (float space), (space), true)
QX_CHAIN_RICH(SetRichTextWordSpace, (float space), (space), true)
QX_CHAIN_RICH(SetRichTextHorzScale, (float scale), (scale), true)
QX_CHAIN_RICH(SetRichTextLineLeading, (float leading), (leading), true)
QX_CHAIN_RICH(SetRichTextLineIndent, (float indent), (indent), true)
QX_CHAIN_RICH(SetRichTextAlignment, (int alignment), (alignment), false)

#undef QX_CHAIN_RICH

bool CFX_EditCombiation::SetRichTextSectionAttr(unsigned index, int value)
{
    IFX_Edit* edit = GetEdit(index);
    if (!edit)
        return false;
    edit->SetRichTextSectionAttr(value);
    m_nWorking = int(index);
    return true;
}

// ---- caret and mouse

void CFX_EditCombiation::FocusTo(int index)
{
    m_nPrevFocus = m_nFocus;
    m_nFocus = index;
    m_nWorking = index;
}

int CFX_EditCombiation::ColumnOf(IFX_Edit* edit, const CFVT_WordPlace& place) const
{
    // Counts the words from the start of the place's line, 0 being in front of the first. If the
    // line above ends at word index 9, index 12 is column 3.
    if (place.nWordIndex < 0)
        return 0;
    const int first = place.nLineIndex == 0
        ? 0
        : edit->GetLineEndPlace(CFVT_WordPlace(place.nSecIndex, place.nLineIndex - 1, -1))
                .nWordIndex +
            1;
    return place.nWordIndex - first + 1;
}

CFVT_WordPlace CFX_EditCombiation::PlaceAtColumn(
    IFX_Edit* edit, int sec, int line, int column) const
{
    if (column <= 0)
        return CFVT_WordPlace(sec, line, -1);
    const int first =
        line == 0 ? 0 : edit->GetLineEndPlace(CFVT_WordPlace(sec, line - 1, -1)).nWordIndex + 1;
    // The reverse of ColumnOf, held to the line's length: column 3 on a line that starts at word
    // index 10 is index 12, or 11 if the line ends there.
    const CFVT_WordPlace end = edit->GetLineEndPlace(CFVT_WordPlace(sec, line, -1));
    return CFVT_WordPlace(sec, line, std::min(first + column - 1, end.nWordIndex));
}

void CFX_EditCombiation::MoveCaret(Key key, bool shift, bool ctrl)
{
    if (!shift) {
        for (IFX_Edit* edit : m_Edits)
            edit->SelectNone();
    }
    m_nWorking = m_nFocus;
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return;
    const CFVT_WordPlace before = focus->GetCaretWordPlace();
    switch (key) {
    case Key::Up:
        focus->OnVK_Up(shift, ctrl);
        break;
    case Key::Down:
        focus->OnVK_Down(shift, ctrl);
        break;
    case Key::Left:
        focus->OnVK_Left(shift, ctrl);
        break;
    case Key::Right:
        focus->OnVK_Right(shift, ctrl);
        break;
    }
    // A key that leaves the caret where it was has met the edit's border, and just then the
    // neighbour takes over.
    if (!(focus->GetCaretWordPlace() == before))
        return;
    const bool hasPrev = m_nFocus > 0;
    const bool hasNext = m_nFocus + 1 < CountEdits();
    switch (key) {
    case Key::Up:
        if (hasPrev)
            EnterFromBelow(ColumnOf(focus, before), shift);
        break;
    case Key::Down:
        if (hasNext)
            EnterFromAbove(shift ? -1 : ColumnOf(focus, before), shift);
        break;
    case Key::Left:
        if (hasPrev)
            EnterFromRight();
        break;
    case Key::Right:
        if (hasNext)
            EnterFromLeft();
        break;
    }
}

void CFX_EditCombiation::EnterFromBelow(int column, bool shift)
{
    const int index = m_nFocus - 1;
    IFX_Edit* edit = Edit(index);
    FocusTo(index);
    const CFVT_WordPlace end = edit->GetLineEndPlace(edit->GetVariableText()->GetEndWordPlace());
    if (shift) {
        const int to = edit->WordPlaceToWordIndex(end);
        int start = 0, stop = 0;
        edit->GetSel(&start, &stop);
        if (start != stop)
            edit->SetSel(start, to);
        else
            edit->SetCaret(to);
        return;
    }
    edit->SetCaret(
        edit->WordPlaceToWordIndex(PlaceAtColumn(edit, end.nSecIndex, end.nLineIndex, column)));
}

void CFX_EditCombiation::EnterFromAbove(int column, bool shift)
{
    const int index = m_nFocus + 1;
    IFX_Edit* edit = Edit(index);
    FocusTo(index);
    int start = 0, stop = 0;
    edit->GetSel(&start, &stop);
    if (shift && start != stop) {
        // The caret goes to the second argument, so the swapped order keeps the selection and puts
        // the caret at its front.
        edit->SetSel(stop, start);
        return;
    }
    edit->SetCaret(edit->WordPlaceToWordIndex(PlaceAtColumn(edit, 0, 0, column)));
}

void CFX_EditCombiation::EnterFromRight()
{
    const int index = m_nFocus - 1;
    FocusTo(index);
    Edit(index)->SetCaret(Edit(index)->GetTotalWords());
}

void CFX_EditCombiation::EnterFromLeft()
{
    const int index = m_nFocus + 1;
    FocusTo(index);
    Edit(index)->SetCaret(0);
}

void CFX_EditCombiation::OnVK_Home(bool shift, bool ctrl)
{
    if (IFX_Edit* focus = Edit(m_nFocus))
        focus->OnVK_Home(shift, ctrl);
    m_nWorking = m_nFocus;
}

void CFX_EditCombiation::OnVK_End(bool shift, bool ctrl)
{
    if (IFX_Edit* focus = Edit(m_nFocus))
        focus->OnVK_End(shift, ctrl);
    m_nWorking = m_nFocus;
}

namespace {

bool StrictlyInside(const CFX_FloatRect& r, const CFX_FloatPoint& p)
{
    return p.x > r.x0 && p.x < r.x1 && p.y > r.y0 && p.y < r.y1;
}

}  // namespace

void CFX_EditCombiation::OnMouseDown(const CFX_FloatPoint& point, bool shift, bool ctrl)
{
    m_nFirstSelected = -1;
    for (int i = 0; i < CountEdits(); ++i) {
        IFX_Edit* edit = Edit(i);
        m_nWorking = i;
        if (!shift)
            edit->SelectNone();
        if (StrictlyInside(edit->GetContentRect(), point)) {
            FocusTo(i);
            edit->OnMouseDown(point, shift, ctrl);
        }
        if (i < m_nFocus)
            edit->SetCaret(edit->GetTotalWords());
        else if (i > m_nFocus)
            edit->SetCaret(0);
    }
}

void CFX_EditCombiation::OnMouseMove(const CFX_FloatPoint& point, bool shift, bool ctrl)
{
    IFX_Edit* focus = Edit(m_nFocus);
    if (!focus)
        return;
    if (StrictlyInside(focus->GetPlateRect(), point)) {
        focus->OnMouseMove(point, shift, ctrl);
        return;
    }
    for (int i = 0; i < CountEdits(); ++i) {
        IFX_Edit* edit = Edit(i);
        // Gives the drag its anchor: edits before the focus select from their end backwards, those
        // behind it from their start, and the focus edit keeps the anchor of the click.
        if (i < m_nFocus)
            edit->SetCaret(edit->GetTotalWords());
        else if (i > m_nFocus)
            edit->SetCaret(0);
        edit->OnMouseMove(point, shift, ctrl);
        int start = 0, stop = 0;
        edit->GetSel(&start, &stop);
        // As unsigned, the initial -1 is the largest value, so the first edit with a selection
        // replaces it and later ones, with a higher index, don't.
        if (start != stop && unsigned(i) < unsigned(m_nFirstSelected))
            m_nFirstSelected = i;
    }
}

// ---- drawing, undo, batches

void CFX_EditCombiation::Draw(CFX_RenderDevice* device, const CFX_Matrix* user2Device,
    const std::vector<CFX_FloatRect>& clips)
{
    for (std::size_t i = 0; i < m_Edits.size(); ++i) {
        const CFX_FloatRect clip = i < clips.size() ? clips[i] : CFX_FloatRect {};
        DrawEdit(device, user2Device, m_Edits[i], clip, {0, 0}, nullptr, nullptr);
    }
}

bool CFX_EditCombiation::Redo()
{
    for (IFX_Edit* edit : m_Edits)
        edit->Redo();
    return true;
}

bool CFX_EditCombiation::Undo()
{
    // BeginGroupUndo opens a group in every edit, so a step is taken back in all of them together,
    // and Redo repeats it the same way.
    for (IFX_Edit* edit : m_Edits) {
        edit->Undo();
        edit->SelectNone();
    }
    return true;
}

bool CFX_EditCombiation::CanUndo() const
{
    return std::any_of(m_Edits.begin(), m_Edits.end(), [](IFX_Edit* e) { return e->CanUndo(); });
}

bool CFX_EditCombiation::CanRedo() const
{
    return std::any_of(m_Edits.begin(), m_Edits.end(), [](IFX_Edit* e) { return e->CanRedo(); });
}

void CFX_EditCombiation::BeginGroupUndo(const QString&)
{
    for (IFX_Edit* edit : m_Edits)
        edit->BeginGroupUndo({});
}

void CFX_EditCombiation::EndGroupUndo()
{
    for (IFX_Edit* edit : m_Edits)
        edit->EndGroupUndo();
}

void CFX_EditCombiation::SetFocusEdit(int index, int caret)
{
    if (!ValidIndex(index))
        return;
    m_nPrevFocus = m_nFocus;
    m_nFocus = index;
    Edit(index)->SetCaret(caret);
}

void CFX_EditCombiation::BeginBatch(int mode)
{
    // A mode other than 0 holds back the direct OnAddUndo calls of InsertText and Clear until
    // EndBatch; mode 3 also gathers property changes in one group.
    m_nBatch = mode;
    if (mode == 3)
        BeginGroupUndo({});
}

void CFX_EditCombiation::EndBatch()
{
    if (m_nBatch == 3) {
        Reflow(m_nFocus);
        EndGroupUndo();
    }
    if (m_pOprNotify)
        m_pOprNotify->OnAddUndo();
    m_nBatch = 0;
}
