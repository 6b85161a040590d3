/*
 * Answers questions about an editable text in edit space, while the variable text behind m_pVT
 * lays it out in text space. VTToEdit and EditToVT join the two spaces through the plate, the
 * scroll position and the vertical alignment. Setters store a value and call Paint if asked. For
 * rich text, RearrangeAll and RearrangePart lay out, let UpdateLineGaps adjust the words that
 * changed lines, lay out again if that altered anything, and then have RebuildLineGaps record the
 * state that the next round compares with.
 */
#include "richtext/edit.h"

#include "pdfcore/font.h"

#include <algorithm>

// ---- provider

int CFX_Edit_Provider::GetCharWidth(int fontIndex, char16_t word, int style, int* charCode)
{
    (void)style;
    if (!m_pFontMap)
        return 0;
    // A caller that already knows the character code passes it in and saves the lookup; the code
    // is read here, not written back. The width is asked for by code, not by Unicode value.
    const int code = charCode ? *charCode : m_pFontMap->CharCodeFromUnicode(fontIndex, word);
    return m_pFontMap->GetCharWidth(fontIndex, code, 0);
}

int CFX_Edit_Provider::GetStyleWidth(int, char16_t)
{
    return 0;
}

int CFX_Edit_Provider::GetTypeAscent(int fontIndex)
{
    // A missing font map and a font index without a program both end as ascent 0, so layout can go
    // on without a font.
    CFX_Font* font = m_pFontMap ? m_pFontMap->GetFontProgram(fontIndex) : nullptr;
    return font ? font->ascent() : 0;
}

int CFX_Edit_Provider::GetTypeDescent(int fontIndex)
{
    CFX_Font* font = m_pFontMap ? m_pFontMap->GetFontProgram(fontIndex) : nullptr;
    return font ? font->descent() : 0;
}

int CFX_Edit_Provider::GetWordFontIndex(
    char16_t word, int fontIndex, int style, int extra, int charset, int vertical)
{
    // The marker word is no real character, so it takes the default font without a lookup. Other
    // words are looked up by the face name of their present font, which lets the map choose a font
    // index fitting the character set.
    if (word == kVT_MarkerWord || !m_pFontMap)
        return m_nDefaultFont;
    std::string face;
    m_pFontMap->GetFontFaceName(face, fontIndex);
    return m_pFontMap->GetWordFontIndex(word, face, style, charset, extra, vertical);
}

int CFX_Edit_Provider::IsLatinWord(char16_t word)
{
    // Counts the apostrophe, the hyphen, the ASCII letters and the range 0xC0 to 0x2AF as Latin.
    // Digits and spaces do not count: '5' is 0x35 and gives 0, while 'é' is 0xE9 and gives 1.
    return word == 0x27 || word == 0x2D || (word >= 0x41 && word <= 0x5A) ||
        (word >= 0x61 && word <= 0x7A) || (word >= 0xC0 && word <= 0x2AF);
}

int CFX_Edit_Provider::GetFontWritingMode(int fontIndex)
{
    return m_pFontMap ? m_pFontMap->GetFontWritingMode(fontIndex) : 0;
}

// ---- iterator

bool CFX_Edit_Iterator::GetWord(CFVT_WordData& word) const
{
    if (!m_pVTIterator->GetWord(word))
        return false;
    // The position alone is converted; the word's other values stay as the variable text gave
    // them. On a false return no conversion takes place.
    word.ptWord = m_pEdit->VTToEdit(word.ptWord);
    return true;
}

bool CFX_Edit_Iterator::GetDisplayWord(CFVT_WordData& word) const
{
    if (!m_pVTIterator->GetDisplayWord(word))
        return false;
    word.ptWord = m_pEdit->VTToEdit(word.ptWord);
    return true;
}

bool CFX_Edit_Iterator::GetLine(CFVT_LineData& line) const
{
    if (!m_pVTIterator->GetLine(line))
        return false;
    line.ptLine = m_pEdit->VTToEdit(line.ptLine);
    return true;
}

bool CFX_Edit_Iterator::GetSection(CFVT_SectionData& section) const
{
    if (!m_pVTIterator->GetSection(section))
        return false;
    section.rcSection = m_pEdit->VTToEdit(section.rcSection);
    return true;
}

IFX_Edit* CFX_Edit_Iterator::GetEdit() const
{
    return m_pEdit;
}

// ---- the edit

CFX_Edit::CFX_Edit(IFX_VariableText* vt)
    : m_pVT(vt)
{}

// Frees what the edit owns. m_pVT is a bare pointer and is not deleted here.
CFX_Edit::~CFX_Edit()
{
    // An open group and its sub-groups were never handed to the stack.
    for (CFX_Edit_GroupUndoItem* sub : m_SubGroups)
        delete sub;
    delete m_pGroupUndoItem;
    m_pVTProvider.reset();
    m_pIterator.reset();
    m_LineGaps.clear();
}

void CFX_Edit::SetFontMap(IFX_Edit_FontMap* fontMap, int defaultFontIndex)
{
    m_pVTProvider = std::make_unique<CFX_Edit_Provider>(fontMap);
    // The variable text gets a bare pointer to the provider, so m_pVTProvider has to stay alive
    // for as long as the text may ask for widths or fonts.
    m_pVT->SetProvider(m_pVTProvider.get());
    m_pVTProvider->SetDefaultFontIndex(defaultFontIndex);
}

IFX_VariableText_Provider* CFX_Edit::SetVTProvider(IFX_VariableText_Provider* provider)
{
    // Goes past m_pVTProvider: GetFontMap still answers from the provider that SetFontMap made.
    return m_pVT->SetProvider(provider);
}

IFX_Edit_Iterator* CFX_Edit::GetIterator()
{
    // Made on first use and kept, so repeated calls return the same object and the place it stands
    // at carries over from one caller to the next.
    if (!m_pIterator)
        m_pIterator = std::make_unique<CFX_Edit_Iterator>(this, m_pVT->GetIterator());
    return m_pIterator.get();
}

IFX_Edit_FontMap* CFX_Edit::GetFontMap()
{
    return m_pVTProvider ? m_pVTProvider->GetFontMap() : nullptr;
}

void CFX_Edit::Initialize()
{
    m_pVT->Initialize();
    SetCaretPlace(m_pVT->GetBeginWordPlace());
    SetCaretOrigin();
}

void CFX_Edit::SetPlateRect(const CFX_FloatRect& rect, bool paint, int vertical)
{
    // While the flag is set, a relayout of rich text skips RebuildLineGaps, so the table keeps the
    // gaps that were recorded before the plate changed.
    m_bSettingPlate = 1;
    m_pVT->SetPlateRect(rect, vertical);
    // The scroll position goes back to the plate's top left corner. There the scroll terms in
    // VTToEdit cancel out and the alignment offset alone remains.
    m_ptScrollPos = {rect.x0, rect.y1};
    if (paint)
        Paint();
    m_bSettingPlate = 0;
}

void CFX_Edit::MovePlate(const CFX_FloatRect& rect, int vertical)
{
    const CFX_FloatRect old = m_pVT->GetPlateRect();
    // Moving from (0, 0, 100, 50) to (20, 10, 120, 60) keeps 100 by 50 and takes the short way
    // below. Another width or height, or a change of writing direction, alters the line breaks and
    // needs SetPlateRect.
    if (!IsValid() || !VT_FloatEqual(old.width(), rect.width()) ||
        !VT_FloatEqual(old.height(), rect.height()) ||
        bool(vertical) != m_pVT->IsVerticalWriting()) {
        SetPlateRect(rect, true, vertical);
        return;
    }
    m_bSettingPlate = 1;
    m_pVT->SetPlateRect(rect, vertical);
    m_ptScrollPos = {rect.x0, rect.y1};
    // The stored caret place is brought up to date before ScrollToCaret and SetCaretInfo make use
    // of it.
    m_pVT->UpdateWordPlace(m_wpCaret);
    SetScrollInfo();
    ScrollToCaret();
    Refresh(1);
    SetCaretOrigin();
    SetCaretInfo();
    m_bSettingPlate = 0;
}

// Makes a setter that applies the value and then repaints on request. Passing false for paint lets
// a caller change several values and pay for one Paint at the end. A Body with a top-level comma
// needs its own parentheses, as in SetAutoReturn, or the preprocessor would split it into two
// arguments.
#define QX_EDIT_SETTER(Name, Type, Body)                                                           \
    void CFX_Edit::Name(Type value, bool paint)                                                    \
    {                                                                                              \
        Body;                                                                                      \
        if (paint)                                                                                 \
            Paint();                                                                               \
    }

QX_EDIT_SETTER(SetAlignmentH, int, m_pVT->SetAlignment(value))
QX_EDIT_SETTER(SetAlignmentV, int, m_nAlignment = value)
QX_EDIT_SETTER(SetPasswordChar, char16_t, m_pVT->SetPasswordChar(value))
QX_EDIT_SETTER(SetLimitChar, int, m_pVT->SetLimitChar(value))
QX_EDIT_SETTER(SetCharArray, int, m_pVT->SetCharArray(value))
QX_EDIT_SETTER(SetCharSpace, float, m_pVT->SetCharSpace(value))
QX_EDIT_SETTER(SetWordSpace, float, m_pVT->SetWordSpace(value))
QX_EDIT_SETTER(SetHorzScale, float, m_pVT->SetHorzScale(value))
QX_EDIT_SETTER(SetLineLeading, float, m_pVT->SetLineLeading(value))
QX_EDIT_SETTER(SetMultiLine, bool, m_pVT->SetMultiLine(value))
QX_EDIT_SETTER(SetAutoReturn, bool, (m_pVT->SetAutoReturn(value), m_bAutoReturn = value))
QX_EDIT_SETTER(SetAutoFontSize, bool, m_pVT->SetAutoFontSize(value))
QX_EDIT_SETTER(SetAutoScroll, bool, m_bEnableScroll = value)
QX_EDIT_SETTER(SetFontSize, float, m_pVT->SetFontSize(value))
QX_EDIT_SETTER(SetTextOverflow, bool, m_bEnableOverflow = value)
QX_EDIT_SETTER(SetRichText, bool, m_pVT->SetRichText(value))

#undef QX_EDIT_SETTER

int CFX_Edit::GetSel(int* start, int* end)
{
    // An invalid text reports -1 for both ends. Without a selection both are the caret's index, so
    // a caller can treat the caret as an empty range. Either pointer may be null, and the end is
    // also the return value.
    int s = -1, e = -1;
    if (IsValid()) {
        if (IsSelected()) {
            const CFVT_WordRange r = GetSelectWordRange();
            s = m_pVT->WordPlaceToWordIndex(r.BeginPos);
            e = m_pVT->WordPlaceToWordIndex(r.EndPos);
        } else {
            s = e = m_pVT->WordPlaceToWordIndex(m_wpCaret);
        }
    }
    if (start)
        *start = s;
    if (end)
        *end = e;
    return e;
}

int CFX_Edit::GetCaret()
{
    return IsValid() ? m_pVT->WordPlaceToWordIndex(m_wpCaret) : -1;
}

CFX_FloatRect CFX_Edit::GetContentRect()
{
    return VTToEdit(m_pVT->GetContentRect());
}

CFVT_WordRange CFX_Edit::GetWholeWordRange()
{
    if (!IsValid())
        return {};
    return {m_pVT->GetBeginWordPlace(), m_pVT->GetEndWordPlace()};
}

CFVT_WordRange CFX_Edit::GetSelectWordRange()
{
    // The selection's begin is where it was started, so selecting backwards leaves it after the
    // end. Callers that delete or measure need document order, hence the swap.
    if (m_wpSelBegin.WordCmp(m_wpSelEnd) > 0)
        return {m_wpSelEnd, m_wpSelBegin};
    return {m_wpSelBegin, m_wpSelEnd};
}

int CFX_Edit::WordPlaceToWordIndex(const CFVT_WordPlace& place)
{
    return IsValid() ? m_pVT->WordPlaceToWordIndex(place) : -1;
}

CFVT_WordPlace CFX_Edit::WordIndexToWordPlace(int index)
{
    return IsValid() ? m_pVT->WordIndexToWordPlace(index) : CFVT_WordPlace();
}

CFVT_WordPlace CFX_Edit::SearchWordPlace(const CFX_FloatPoint& point)
{
    // The point arrives in edit space, as a mouse position does, and must be taken back to text
    // space before the search.
    return IsValid() ? m_pVT->SearchWordPlace(EditToVT(point)) : CFVT_WordPlace();
}

void CFX_Edit::SetCaretPlace(const CFVT_WordPlace& place)
{
    // The former place is kept for one step only: a second call overwrites it, even when both
    // calls set the same place.
    m_wpOldCaret = m_wpCaret;
    m_wpCaret = place;
}

void CFX_Edit::Empty()
{
    if (!IsValid())
        return;
    // Removes the words and puts the caret at the start. No layout, repaint or undo item is made
    // here, and the selection's ends are left as they are.
    m_pVT->DeleteWords(GetWholeWordRange());
    SetCaretPlace(m_pVT->GetBeginWordPlace());
}

void CFX_Edit::RearrangeAll()
{
    if (!IsValid())
        return;
    // The caret's place is updated on both sides of the layout, since a word may end up on another
    // line and its old line index would then point elsewhere.
    m_pVT->UpdateWordPlace(m_wpCaret);
    m_pVT->RearrangeAll();
    if (m_pVT->IsRichText()) {
        // UpdateLineGaps must come before RebuildLineGaps, because it compares each word's stamp
        // with its present line and the rebuild overwrites those stamps. The second layout runs
        // only if word properties were changed.
        if (UpdateLineGaps(m_pVT->GetBeginWordPlace(), m_pVT->GetEndWordPlace()))
            m_pVT->RearrangeAll();
        if (!m_bSettingPlate)
            RebuildLineGaps();
    }
    m_pVT->UpdateWordPlace(m_wpCaret);
    SetScrollInfo();
    SetContentChange();
}

void CFX_Edit::RearrangePart(const CFVT_WordRange& range)
{
    if (!IsValid())
        return;
    m_pVT->UpdateWordPlace(m_wpCaret);
    m_pVT->RearrangePart(range);
    if (m_pVT->IsRichText()) {
        CFVT_WordRange r = range;
        if (r.BeginPos.nLineIndex > 0) {
            CFVT_WordPlace up(r.BeginPos.nSecIndex, r.BeginPos.nLineIndex - 1, -1);
            up.nWordIndex = m_pVT->GetLineBeginPlace(up).nWordIndex;
            r.BeginPos = up;
        }
        if (UpdateLineGaps(r.BeginPos, r.EndPos))
            m_pVT->RearrangePart(r);
        if (!m_bSettingPlate)
            RebuildLineGaps();
    }
    m_pVT->UpdateWordPlace(m_wpCaret);
    SetScrollInfo();
    SetContentChange();
}

// The shift of the content inside the plate, across the lines: along y normally, along x in
// vertical writing. With a plate 100 high and content 40 high the room is 60, giving 30 for
// alignment 1 and 60 for alignment 2. Content larger than the plate makes it negative.
float CFX_Edit::AlignmentOffset() const
{
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const CFX_FloatRect content = m_pVT->GetContentRect();
    const float room = m_pVT->IsVerticalWriting() ? plate.width() - content.width()
                                                  : plate.height() - content.height();
    switch (m_nAlignment) {
    case 1:
        return room * 0.5f;
    case 2:
        return room;
    default:
        return 0;
    }
}

CFX_FloatPoint CFX_Edit::VTToEdit(const CFX_FloatPoint& p) const
{
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const float offset = AlignmentOffset();
    if (m_pVT->IsVerticalWriting())
        return {p.x + offset + plate.x0, p.y + plate.y1};
    // With plate top 100, scroll y 80 and offset 30, a text y of 90 becomes 90 - (80 + 30 - 100) =
    // 80. Vertical writing adds the plate's origin instead and leaves the scroll position out.
    return {p.x - (m_ptScrollPos.x - plate.x0), p.y - (m_ptScrollPos.y + offset - plate.y1)};
}

CFX_FloatPoint CFX_Edit::EditToVT(const CFX_FloatPoint& p) const
{
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const float offset = AlignmentOffset();
    if (m_pVT->IsVerticalWriting())
        return {p.x - offset - plate.x0, p.y - plate.y1};
    // The exact inverse of VTToEdit, term by term. A change to one must be made in the other, or
    // clicks would land beside the words they are drawn on.
    return {p.x + (m_ptScrollPos.x - plate.x0), p.y + (m_ptScrollPos.y + offset - plate.y1)};
}

CFX_FloatRect CFX_Edit::VTToEdit(const CFX_FloatRect& r) const
{
    // The mapping is a pure shift, so two opposite corners are enough and their order is kept.
    const CFX_FloatPoint lb = VTToEdit(CFX_FloatPoint {r.x0, r.y0});
    const CFX_FloatPoint rt = VTToEdit(CFX_FloatPoint {r.x1, r.y1});
    return {lb.x, lb.y, rt.x, rt.y};
}

// ---- line gaps

int CFX_Edit::GetLineGap(const CFVT_WordPlace& place, float* out)
{
    // A line without an entry returns 0 and leaves *out untouched, which tells it apart from a
    // stored gap of 0.
    const auto it = m_LineGaps.find(EditLineKey(place));
    if (it == m_LineGaps.end())
        return 0;
    if (out)
        *out = it->second;
    return 1;
}

int CFX_Edit::SetLineGap(const CFVT_WordPlace& place, const float* value)
{
    // A null value stores a gap of 0; it does not remove the entry.
    m_LineGaps[EditLineKey(place)] = value ? *value : 0.0f;
    return 1;
}

// Records the present layout as the reference for UpdateLineGaps: every word with properties gets
// its line's key, and every line reached gets its gap. It leaves the variable text's iterator on
// the last line it read.
void CFX_Edit::RebuildLineGaps()
{
    m_LineGaps.clear();
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    if (!it)
        return;
    // Every word is stamped with the key of its line, line by line (the same words a walk of
    // the iterator reaches, without measuring each one).
    auto* vt = static_cast<CFX_VariableText*>(m_pVT);
    for (int s = 0; s < vt->GetSectionCount(); ++s) {
        CFX_Section* section = vt->GetSection(s);
        for (int l = 0; l < section->m_LineArray.GetTotal(); ++l) {
            const CFVT_LineInfo& info = section->m_LineArray.GetAt(l)->m_LineInfo;
            const std::int32_t key = EditLineKey(CFVT_WordPlace(s, l, 0));
            // The end index is inclusive, and a begin index below 0 is raised to 0.
            for (int w = std::max(info.nBeginWordIndex, 0); w <= info.nEndWordIndex; ++w) {
                CFVT_WordInfo* word = section->m_WordArray.GetAt(w);
                if (word && word->pWordProps)
                    word->pWordProps->nCarriedIndex = key;
            }
        }
    }
    it->SetAt(m_pVT->GetBeginWordPlace());
    CFVT_LineData line;
    if (!it->GetLine(line))
        return;
    CFVT_SectionData section;
    it->GetSection(section);
    // The first line has no line above, so its gap is measured from the section's top: top 700,
    // baseline 688 and ascent 10 give 2.
    m_LineGaps[EditLineKey(line.LinePlace)] =
        section.rcSection.y1 - line.ptLine.y - line.fLineAscent;
    float prevY = line.ptLine.y;
    float prevDescent = line.fLineDescent;
    while (it->NextLine()) {
        CFVT_LineData next;
        if (!it->GetLine(next))
            break;
        CFVT_SectionData sec;
        it->GetSection(sec);
        // The free space between two lines. With baselines 688 and 670, ascent 10, a previous
        // descent of -3 and no leading, it is 18 - 10 - 3 = 5; the descent is negative, so adding
        // it takes it away.
        const float gap = prevY == 0
            ? 0
            : (prevY - next.ptLine.y) - next.fLineAscent + prevDescent - sec.SecProps.fLineLeading;
        m_LineGaps[EditLineKey(next.LinePlace)] = gap;
        prevY = next.ptLine.y;
        prevDescent = next.fLineDescent;
    }
    m_bLineGapsBuilt = 1;
}

// Finds words whose stamp differs from their present line and moves their vertical offset by the
// difference of the two gaps. True means word properties were changed and the caller must lay out
// again. Until the first rebuild there is nothing to compare with, and it returns false at once.
bool CFX_Edit::UpdateLineGaps(const CFVT_WordPlace& begin, const CFVT_WordPlace& end)
{
    (void)end;
    if (!m_bLineGapsBuilt)
        return false;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    bool changed = false;
    int movedSection = -1;
    // Gives a line a gap unless it has one. The first two lines of a section inherit the gap of
    // the line the word came from, if known; others are estimated from their neighbours.
    auto addEntry = [&](std::int32_t key, std::int32_t oldKey, const CFVT_WordPlace& place) {
        if (m_LineGaps.count(key))
            return;
        const auto old = m_LineGaps.find(oldKey);
        if (place.nLineIndex <= 1 && old != m_LineGaps.end())
            m_LineGaps[key] = old->second;
        else
            m_LineGaps[key] = EstimateLineGap(place);
    };
    it->SetAt(begin);
    while (it->NextWord()) {
        const CFVT_WordPlace at = it->GetAt();
        CFVT_WordData word;
        if (!it->GetWord(word) || word.Word == kVT_MarkerWord)
            continue;
        const std::int32_t newKey = EditLineKey(word.WordPlace);
        const std::int32_t oldKey = word.WordProps.nCarriedIndex;
        const bool rekey = m_bSectionEdgeReturn ||
            (movedSection >= 0 && word.WordPlace.nSecIndex != movedSection &&
                word.WordPlace.nLineIndex == (oldKey & 0xFFFF));
        if (rekey) {
            word.WordProps.nCarriedIndex = newKey;
            it->SetWord(word);
            changed = true;
            addEntry(newKey, oldKey, word.WordPlace);
        } else if (oldKey == -1) {
            if (!m_LineGaps.count(newKey))
                m_LineGaps[newKey] = GetAverageWordGap(word.WordPlace).first;
        } else if (oldKey == newKey) {
        } else {
            movedSection = word.WordPlace.nSecIndex;
            addEntry(newKey, oldKey, word.WordPlace);
            // Looked up after addEntry, because an insertion may rehash the map and invalidate
            // iterators. The new key exists by now, so the access below inserts nothing.
            const auto old = m_LineGaps.find(oldKey);
            const float newValue = m_LineGaps[newKey];
            if (old != m_LineGaps.end() && !VT_FloatEqual(old->second, newValue)) {
                // Swaps the old line's gap for the new one: offset 5 with old gap 5 and new gap 8
                // becomes 8. A raise of its own above the gap is kept.
                word.WordProps.fVertOffset = word.WordProps.fVertOffset - old->second + newValue;
                changed = true;
            }
            word.WordProps.nCarriedIndex = newKey;
            it->SetWord(word);
        }
        // Puts the walk back on the word just handled, so NextWord goes on from there whatever the
        // calls above did to the iterator.
        it->SetAt(at);
    }
    m_bSectionEdgeReturn = 0;
    return changed;
}

// Guesses a gap from the nearest recorded lines: 6 above and 4 below give 4, the smaller one, and
// the result is never below 0. The text's very first line is left out because its gap is measured
// from the section's top.
float CFX_Edit::EstimateLineGap(const CFVT_WordPlace& place)
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    std::optional<float> above, below;
    it->SetAt(m_pVT->GetLineBeginPlace(place));
    while (it->PrevLine()) {
        CFVT_LineData line;
        if (!it->GetLine(line))
            break;
        if (line.LinePlace.nSecIndex == 0 && line.LinePlace.nLineIndex == 0)
            break;
        const auto e = m_LineGaps.find(EditLineKey(line.LinePlace));
        if (e != m_LineGaps.end()) {
            above = e->second;
            break;
        }
    }
    it->SetAt(m_pVT->GetLineBeginPlace(place));
    while (it->NextLine()) {
        CFVT_LineData line;
        if (!it->GetLine(line))
            break;
        const auto e = m_LineGaps.find(EditLineKey(line.LinePlace));
        if (e != m_LineGaps.end()) {
            below = e->second;
            break;
        }
    }
    float up = above.value_or(0);
    float down = below.value_or(up);
    // With no recorded neighbour, the mean of the other lines' average word offsets stands in for
    // both sides. GetAverageWordGap restores the iterator, so this walk is not disturbed.
    if (!above && !below) {
        float sum = 0;
        int count = 0;
        it->SetAtIndex(0);
        do {
            CFVT_LineData line;
            if (!it->GetLine(line))
                break;
            if (line.LinePlace.nSecIndex == 0 && line.LinePlace.nLineIndex == 0)
                continue;
            sum += GetAverageWordGap(line.LinePlace).first;
            ++count;
        } while (it->NextLine());
        if (count > 0)
            up = down = sum / float(count);
    }
    it->SetAt(saved);
    return std::max(0.0f, std::min(up, down));
}

// Averages fVertOffset from the line's first word to its end place. The iterator is put back, as
// callers are in the middle of walks of their own. Without words the result is 0 and false, so
// nothing is divided by zero.
std::pair<float, bool> CFX_Edit::GetAverageWordGap(const CFVT_WordPlace& place)
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    const CFVT_WordPlace saved = it->GetAt();
    const CFVT_WordPlace lineEnd = m_pVT->GetLineEndPlace(place);
    it->SetAt(m_pVT->GetLineBeginPlace(place));
    float sum = 0;
    int count = 0;
    bool hasWords = false;
    if (it->NextWord()) {
        hasWords = true;
        do {
            CFVT_WordData word;
            if (!it->GetWord(word))
                break;
            sum += word.WordProps.fVertOffset;
            ++count;
            if (it->GetAt() == lineEnd)
                break;
        } while (it->NextWord());
    }
    it->SetAt(saved);
    return {count ? sum / float(count) : 0.0f, hasWords};
}
