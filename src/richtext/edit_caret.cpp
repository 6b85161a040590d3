// Caret, selection and navigation of the edit, and the text it hands out.
#include "richtext/edit.h"
#include "richtext/unicode_props.h"

#include "pdfcore/words.h"

#include <vector>

namespace {

bool inRange(char16_t c, char16_t lo, char16_t hi)
{
    return c >= lo && c <= hi;
}

// The program's word characters, with the apostrophe and hyphen a typed word keeps.
bool isWordChar(char16_t c)
{
    // Has to be asked before isPunctuation: the apostrophe and the hyphen also lie in that
    // function's first range, so with this order "don't" stays one word.
    return c == 0x27 || c == 0x2D || qx::pdfcore::isWordCharacter(c);
}

bool isBreakSpace(char16_t c)
{
    return c == 0x20 || c == 0x3000 || c == 0x2028;
}

bool isPunctuation(char16_t c)
{
    return inRange(c, 0x20, 0x2F) || inRange(c, 0x3A, 0x40) || inRange(c, 0x5B, 0x60) ||
        inRange(c, 0x7B, 0xBF) || inRange(c, 0x2B0, 0x385);
}

// Whether Ctrl+Left passes from the boundary between l and r on over l.
bool continuesBackward(char16_t r, char16_t l)
{
    // Words go with words, punctuation with punctuation, and a space with the blank, word or
    // punctuation character before it, so blanks belong to the text on their left. In "foo bar"
    // the walk from the end stops between b and the space; the next one starts on the space and
    // runs on to f.
    if (isWordChar(r) && isWordChar(l))
        return true;
    if (isBreakSpace(r) && (isBreakSpace(l) || isWordChar(l) || isPunctuation(l)))
        return true;
    return isPunctuation(r) && !isBreakSpace(r) && isPunctuation(l) && !isBreakSpace(l);
}

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

CFVT_WordRange CFX_Edit::OrderedRange(const CFVT_WordPlace& a, const CFVT_WordPlace& b) const
{
    return a.WordCmp(b) > 0 ? CFVT_WordRange(b, a) : CFVT_WordRange(a, b);
}

// The iterator belongs to the variable text and is shared, so its position is put back after the
// look-up. 0 means the place holds no word, such as the start of a section.
char16_t CFX_Edit::WordAt(const CFVT_WordPlace& place)
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(place);
    CFVT_WordData word;
    const char16_t c = it->GetWord(word) ? word.Word : 0;
    it->SetAt(saved);
    return c;
}

// The marker word is stored in the text but is no stop for the caret, so a step that lands on it
// takes one more. When the variable text returns the same place there is nowhere to go, and the
// marker test is skipped.
CFVT_WordPlace CFX_Edit::StepNextPlace(const CFVT_WordPlace& place)
{
    CFVT_WordPlace next = m_pVT->GetNextWordPlace(place);
    if (!(next == place) && WordAt(next) == kVT_MarkerWord)
        next = m_pVT->GetNextWordPlace(next);
    return next;
}

CFVT_WordPlace CFX_Edit::StepPrevPlace(const CFVT_WordPlace& place)
{
    CFVT_WordPlace prev = m_pVT->GetPrevWordPlace(place);
    if (!(prev == place) && WordAt(prev) == kVT_MarkerWord)
        prev = m_pVT->GetPrevWordPlace(prev);
    return prev;
}

CFVT_WordPlace CFX_Edit::StepLineEndPlace(const CFVT_WordPlace& place)
{
    const CFVT_WordPlace end = m_pVT->GetLineEndPlace(place);
    if (!(end == place) && WordAt(end) == kVT_MarkerWord)
        return StepPrevPlace(end);
    return end;
}

// Call it after SetCaretPlace: without a selection the anchor is the place the caret has just
// left. With one, the begin stays as the anchor and just the end moves, so the begin may lie
// behind the end in the text.
void CFX_Edit::ExtendSelection()
{
    if (!IsSelected())
        m_wpSelBegin = m_wpOldCaret;
    m_wpSelEnd = m_wpCaret;
}

// ---- selection

int CFX_Edit::SetSelByPlaces(const CFVT_WordPlace& begin, const CFVT_WordPlace& end)
{
    if (!IsValid())
        return 0;
    SelectNone();
    // Both ends are set in the given order and the caret goes to the second, so passing the later
    // place first leaves the caret at the front of the selection.
    m_wpSelBegin = begin;
    m_wpSelEnd = end;
    SetCaretPlace(end);
    ScrollToCaret();
    if (IsSelected()) {
        const CFVT_WordRange range = GetSelectWordRange();
        Refresh(2, &range);
    }
    return SetCaretInfo();
}

// SetSel(0, -1) selects everything, SetSel(3, -1) runs from index 3 to the end, and a negative
// start just drops the selection.
int CFX_Edit::SetSel(int start, int end)
{
    if (!IsValid())
        return 0;
    if (start == 0 && end < 0)
        return SelectAll();
    if (start < 0) {
        SelectNone();
        return 0;
    }
    // A negative end runs to the end of the text.
    const CFVT_WordPlace endPlace =
        end < 0 ? m_pVT->GetEndWordPlace() : m_pVT->WordIndexToWordPlace(end);
    return SetSelByPlaces(m_pVT->WordIndexToWordPlace(start), endPlace);
}

int CFX_Edit::SelectAll()
{
    if (!IsValid())
        return 0;
    const CFVT_WordRange whole = GetWholeWordRange();
    m_wpSelBegin = whole.BeginPos;
    m_wpSelEnd = whole.EndPos;
    SetCaretPlace(m_wpSelEnd);
    ScrollToCaret();
    const CFVT_WordRange visible = GetVisibleWordRange();
    Refresh(2, &visible);
    return SetCaretInfo();
}

void CFX_Edit::SelectNone()
{
    if (!IsValid() || !IsSelected())
        return;
    // Read before the two places are reset, since the refresh needs to know what was selected.
    const CFVT_WordRange range = GetSelectWordRange();
    m_wpSelBegin.Default();
    m_wpSelEnd.Default();
    Refresh(2, &range);
}

int CFX_Edit::SetCaret(int index)
{
    if (!IsValid())
        return 0;
    SelectNone();
    SetCaretPlace(m_pVT->WordIndexToWordPlace(index));
    // An empty selection at the caret gives a later drag its anchor: OnMouseMove sets the end
    // alone.
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    ScrollToCaret();
    SetCaretOrigin();
    return SetCaretInfo();
}

// ---- mouse

int CFX_Edit::OnMouseDown(const CFX_FloatPoint& point, bool shift, bool)
{
    if (!IsValid())
        return 0;
    const CFVT_WordPlace place = SearchWordPlace(point);
    if (shift) {
        SetCaretPlace(place);
        return FinishShiftMove(false, true);
    }
    SelectNone();
    SetCaretPlace(place);
    m_wpSelBegin = m_wpSelEnd = m_wpCaret;
    ScrollToCaret();
    SetCaretOrigin();
    return SetCaretInfo();
}

int CFX_Edit::OnMouseMove(const CFX_FloatPoint& point, bool, bool)
{
    if (!IsValid())
        return 0;
    SetCaretPlace(SearchWordPlace(point));
    if (m_wpCaret == m_wpOldCaret)
        return 0;
    m_wpSelEnd = m_wpCaret;
    ScrollToCaret();
    const CFVT_WordRange range = OrderedRange(m_wpOldCaret, m_wpCaret);
    Refresh(2, &range);
    SetCaretOrigin();
    return SetCaretInfo();
}

// ---- keys

int CFX_Edit::FinishShiftMove(bool stopWhenUnchanged, bool origin)
{
    // Runs after the caller has placed the caret. With origin false the caret origin is left as it
    // was, and with stopWhenUnchanged a caret that did not move ends the work before any scrolling
    // or refresh.
    ExtendSelection();
    if (stopWhenUnchanged && m_wpCaret == m_wpOldCaret)
        return 0;
    ScrollToCaret();
    const CFVT_WordRange range = OrderedRange(m_wpOldCaret, m_wpCaret);
    Refresh(2, &range);
    if (origin)
        SetCaretOrigin();
    return SetCaretInfo();
}

int CFX_Edit::CollapseTo(const CFVT_WordPlace& place)
{
    SetCaretPlace(place);
    SelectNone();
    ScrollToCaret();
    return SetCaretInfo();
}

int CFX_Edit::MoveTo(const CFVT_WordPlace& place)
{
    SetCaretPlace(place);
    ScrollToCaret();
    SetCaretOrigin();
    return SetCaretInfo();
}

int CFX_Edit::MoveVertically(bool down, bool shift)
{
    if (!IsValid())
        return 0;
    // The caret origin stays: repeated moves keep its x.
    CFVT_WordPlace place = down ? m_pVT->GetDownWordPlace(m_wpCaret, m_ptCaret)
                                : m_pVT->GetUpWordPlace(m_wpCaret, m_ptCaret);
    // No line lies further that way: Shift+Down on the last line selects to the end of the text,
    // Shift+Up on the first to its begin.
    if (shift && place == m_wpCaret)
        place = down ? m_pVT->GetEndWordPlace() : m_pVT->GetBeginWordPlace();
    if (!shift)
        return CollapseTo(place);
    SetCaretPlace(place);
    return FinishShiftMove(true, false);
}

int CFX_Edit::OnVK_Up(bool shift, bool)
{
    return MoveVertically(false, shift);
}

int CFX_Edit::OnVK_Down(bool shift, bool)
{
    return MoveVertically(true, shift);
}

int CFX_Edit::MoveToLineEdge(const CFVT_WordPlace& target, bool shift, bool toEnd)
{
    if (shift) {
        SetCaretPlace(target);
        return FinishShiftMove(false, false);
    }
    if (!IsSelected())
        return MoveTo(target);
    // With a selection and no Shift the computed target is dropped: Home goes to the selection's
    // begin and End to its end.
    const CFVT_WordRange selection = GetSelectWordRange();
    return CollapseTo(toEnd ? selection.EndPos : selection.BeginPos);
}

int CFX_Edit::OnVK_Home(bool shift, bool ctrl)
{
    if (!IsValid())
        return 0;
    return MoveToLineEdge(
        ctrl ? m_pVT->GetBeginWordPlace() : m_pVT->GetLineBeginPlace(m_wpCaret), shift, false);
}

int CFX_Edit::OnVK_End(bool shift, bool ctrl)
{
    if (!IsValid())
        return 0;
    // Three targets: the text's end with Ctrl, the raw line end with Shift so that a closing
    // marker word is covered too, and otherwise the place before that marker.
    CFVT_WordPlace target;
    if (ctrl)
        target = m_pVT->GetEndWordPlace();
    else if (shift)
        target = m_pVT->GetLineEndPlace(m_wpCaret);
    else
        target = StepLineEndPlace(m_wpCaret);
    return MoveToLineEdge(target, shift, true);
}

bool CFX_Edit::IsCaretSectionRTL()
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    it->SetAt(m_wpCaret);
    CFVT_SectionData section;
    const bool rtl = it->GetSection(section) && section.SecProps.nDirection != 0;
    it->SetAt(saved);
    return rtl;
}

// Left means forward in the text when the caret's section runs right to left, so the two keys swap
// their moves there.
int CFX_Edit::OnVK_Left(bool shift, bool ctrl)
{
    if (!IsValid())
        return 0;
    return IsCaretSectionRTL() ? MoveCaretForward(shift, ctrl) : MoveCaretBackward(shift, ctrl);
}

int CFX_Edit::OnVK_Right(bool shift, bool ctrl)
{
    if (!IsValid())
        return 0;
    return IsCaretSectionRTL() ? MoveCaretBackward(shift, ctrl) : MoveCaretForward(shift, ctrl);
}

// Ends in front of the next word, after the blanks that follow the current one. In "foo bar" from
// the start, the walk reads f, o, o, the space and b; last is then the place of b, and the step
// back from it is the caret position between the space and b.
CFVT_WordPlace CFX_Edit::NextWordEnd()
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(StepNextPlace(m_wpCaret));
    CFVT_WordData word;
    char16_t c = it->GetWord(word) ? word.Word : 0;
    CFVT_WordPlace last = it->GetAt();
    bool atEnd = false;
    // One step; a place without a word keeps the character read before.
    auto step = [&]() {
        if (!it->NextWord()) {
            atEnd = true;
            return false;
        }
        last = it->GetAt();
        if (!it->GetWord(word))
            return false;
        c = word.Word;
        return true;
    };
    if (isWordChar(c)) {
        while (isWordChar(c)) {
            if (!step())
                break;
        }
    } else {
        do {
            step();
        } while (!atEnd && isPunctuation(c));
    }
    while (!atEnd && isBreakSpace(c))
        step();
    // A place names the position behind its character, so the place before last is the one in
    // front of the first character not passed.
    return atEnd ? m_pVT->GetEndWordPlace() : StepPrevPlace(last);
}

CFVT_WordPlace CFX_Edit::PrevWordStart()
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(m_wpCaret);
    CFVT_WordData right;
    // At a section's start there is no word to read; the search goes back into the text before it,
    // and at the very start the answer is the begin place.
    while (!it->GetWord(right)) {
        if (!it->PrevWord())
            return m_pVT->GetBeginWordPlace();
    }
    if (it->PrevWord()) {
        for (;;) {
            CFVT_WordData left;
            // Once a character has been found, a place without a word, such as a section's start,
            // stops the walk, so one move does not run on into the paragraph above.
            if (!it->GetWord(left) || !continuesBackward(right.Word, left.Word))
                break;
            right = left;
            if (!it->PrevWord())
                break;
        }
    }
    return StepPrevPlace(right.WordPlace);
}

int CFX_Edit::MoveByWord(const CFVT_WordPlace& target, bool shift)
{
    if (!shift)
        return CollapseTo(target);
    SetCaretPlace(target);
    return FinishShiftMove(false, true);
}

int CFX_Edit::MoveCaretForward(bool shift, bool ctrl)
{
    if (shift && !ctrl) {
        // The second SetCaretPlace would leave the intermediate place as the old caret, and with
        // it a wrong anchor and refresh range, so the real start is put back.
        const CFVT_WordPlace before = m_wpCaret;
        SetCaretPlace(StepNextPlace(m_wpCaret));
        // A wrapped line's end and the next line's head are one position of the text.
        if (m_wpCaret == m_pVT->GetLineEndPlace(m_wpCaret) &&
            !(m_wpCaret == m_pVT->GetSectionEndPlace(m_wpCaret))) {
            SetCaretPlace(StepNextPlace(m_wpCaret));
            m_wpOldCaret = before;
        }
        return FinishShiftMove(true, false);
    }
    if (ctrl)
        return MoveByWord(NextWordEnd(), shift);
    if (!IsSelected())
        return MoveTo(StepNextPlace(m_wpCaret));
    return CollapseTo(GetSelectWordRange().EndPos);
}

int CFX_Edit::MoveCaretBackward(bool shift, bool ctrl)
{
    if (shift && !ctrl) {
        if (m_wpCaret == m_pVT->GetLineBeginPlace(m_wpCaret) &&
            !(m_wpCaret == m_pVT->GetSectionBeginPlace(m_wpCaret)))
            SetCaretPlace(StepPrevPlace(m_wpCaret));
        SetCaretPlace(StepPrevPlace(m_wpCaret));
        return FinishShiftMove(true, false);
    }
    if (ctrl)
        return MoveByWord(PrevWordStart(), shift);
    if (!IsSelected())
        return MoveTo(StepPrevPlace(m_wpCaret));
    return CollapseTo(GetSelectWordRange().BeginPos);
}

// ---- text

QString CFX_Edit::GetText()
{
    if (!IsValid())
        return {};
    // The words as stored, paragraphs joined by line breaks, without the iterator's measures of
    // each word.
    const auto* vt = static_cast<const CFX_VariableText*>(m_pVT);
    QString text;
    text.reserve(vt->GetTotalWords() + vt->GetSectionCount());
    for (int s = 0; s < vt->GetSectionCount(); ++s) {
        if (s > 0)
            text += kLineBreak;
        const CFVT_WordArray& words = vt->GetSection(s)->m_WordArray;
        for (int i = 0; i < words.GetSize(); ++i) {
            const char16_t c = words.GetAt(i)->Word;
            if (c != kVT_MarkerWord)
                text += QChar(c);
        }
    }
    return text;
}

QString CFX_Edit::GetRangeText(const CFVT_WordRange& range)
{
    if (!IsValid())
        return {};
    CFVT_WordPlace begin = range.BeginPos;
    CFVT_WordPlace end = range.EndPos;
    m_pVT->UpdateWordPlace(begin);
    m_pVT->UpdateWordPlace(end);
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(begin);
    QString text;
    // Arabic and spaces of char-coded words, held back and appended reversed.
    std::vector<char16_t> held;
    auto flush = [&]() {
        for (auto c = held.rbegin(); c != held.rend(); ++c)
            text += QChar(*c);
        held.clear();
    };
    int section = begin.nSecIndex;
    // The walk starts with a step, so the word at begin is left out and the one at end is taken:
    // begin 2 and end 5 give the words 3, 4 and 5.
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (place.WordCmp(end) > 0)
            break;
        if (place.nSecIndex != section) {
            text += kLineBreak;
            section = place.nSecIndex;
        }
        CFVT_WordData word;
        if (!it->GetWord(word) || word.Word == kVT_MarkerWord)
            continue;
        if (word.WordProps.nCharCode == -1) {
            text += QChar(word.Word);
            continue;
        }
        // A word stored as 0xFFFF is classed by its character code instead. Char-coded words of
        // Arabic type held as A, B, C come out as C, B, A at the next flush.
        const char16_t examined =
            word.Word == 0xFFFF ? char16_t(word.WordProps.nCharCode) : word.Word;
        if (FX_IsArabicType(FX_GetCharType(examined)) || examined == 0x09 || examined == 0x20 ||
            examined == 0x3000) {
            held.push_back(word.Word);
        } else {
            flush();
            text += QChar(word.Word);
        }
    }
    flush();
    return text;
}

QString CFX_Edit::GetSelText()
{
    return GetRangeText(GetSelectWordRange());
}

// A limit or a cell count of 0 means none is set; with a limit of 5 the fifth word already makes
// the text full.
bool CFX_Edit::IsTextFull()
{
    const int total = m_pVT->GetTotalWords();
    const int limit = m_pVT->GetLimitChar();
    const int cells = m_pVT->GetCharArray();
    return IsTextOverflow() || (limit > 0 && total >= limit) || (cells > 0 && total >= cells);
}
