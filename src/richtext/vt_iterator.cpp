// Searching places by point, and the iterator that hands the text out in plate space.
#include "richtext/variable_text.h"

#include <cmath>

namespace {

// a beyond b (greater and not equal).
bool beyond(float a, float b)
{
    return a > b && !VT_FloatEqual(a, b);
}
// a below b (smaller and not equal).
bool below(float a, float b)
{
    return a < b && !VT_FloatEqual(a, b);
}

struct Band {
    float top;
    float bottom;
};

// Binary search over bands that follow each other along one axis (sections, or the lines of a
// section); vertical text orders them the other way. band(i) gives band i's edges on that axis.
// Answers the band holding c, or -1 with aboveAll or belowAll telling where c lies.
template <typename BandOf>
int searchBands(int count, float c, bool vertical, BandOf band, bool& aboveAll, bool& belowAll)
{
    aboveAll = belowAll = true;
    int lo = 0, hi = count - 1, mid = count / 2;
    while (mid >= 0 && mid < count) {
        const Band b = band(mid);
        if (beyond(c, b.top))
            aboveAll = false;
        if (below(c, b.bottom))
            belowAll = false;
        if (below(c, b.top)) {
            if (vertical)
                lo = mid + 1;
            else
                hi = mid - 1;
        } else if (!beyond(c, b.bottom)) {
            return mid;
        } else if (vertical) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
        if (hi < lo)
            break;
        mid = (lo + hi) / 2;
    }
    return -1;
}

}  // namespace

CFVT_WordPlace CFX_Section::SearchWordPlace(
    float x, const CFVT_WordPlace& lineBegin, const CFVT_WordPlace& lineEnd) const
{
    const CFX_VariableText& vt = *m_pVT;
    const bool vertical = vt.IsVerticalWriting();
    const CFX_Line* line = m_LineArray.GetAt(lineBegin.nLineIndex);
    if (!line)
        return lineBegin;
    const int first = line->m_LineInfo.nBeginWordIndex;
    const int last = lineEnd.nWordIndex;
    auto reference = [&](const CFVT_WordInfo& w) {
        if (!vertical)
            return w.fWordX + vt.GetWordWidth(w) / 3;
        if (vt.GetFontWritingMode(vt.GetWordFontIndex(w)) == 1)
            return w.fWordY + vt.GetVertAdvance(w) / 3 - vt.GetWordAscent(w, true);
        return w.fWordY + vt.GetWordWidth(w) / 3;
    };
    int best = -1;
    float bestDistance = 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const CFVT_WordInfo* w = m_WordArray.GetAt(i);
        if (!w)
            continue;
        const float distance = std::fabs(x - reference(*w));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return lineBegin;
    if (m_WordArray.GetAt(best)->Word == kVT_MarkerWord)
        --best;
    const CFVT_WordInfo* w = m_WordArray.GetAt(best);
    if (!w || best < first)
        return lineBegin;
    const float ref = reference(*w);
    bool after = false;
    if (vertical)
        after = x > ref;
    else if (IsRTLChar(w->Word))
        after = x < ref;
    else
        after = x > ref;
    const int index = after ? best : best - 1;
    if (index < first)
        return lineBegin;
    return CFVT_WordPlace(lineBegin.nSecIndex, lineBegin.nLineIndex, index);
}

CFVT_WordPlace CFX_Section::SearchWordPlace(const CFX_FloatPoint& point) const
{
    const CFX_VariableText& vt = *m_pVT;
    const bool vertical = vt.IsVerticalWriting();
    const float leading = vt.GetLineLeading(SecInfo);
    const float c = vertical ? point.x : point.y;
    bool aboveAll = true, belowAll = true;
    const int found = searchBands(
        m_LineArray.GetTotal(), c, vertical,
        [&](int i) {
            const CFVT_LineInfo& info = m_LineArray.GetAt(i)->m_LineInfo;
            return vertical
                ? Band {info.fLineX + info.fLineDescent - leading, info.fLineX + info.fLineAscent}
                : Band {info.fLineY - info.fLineAscent - leading, info.fLineY - info.fLineDescent};
        },
        aboveAll, belowAll);
    if (found >= 0) {
        const CFX_Line& line = *m_LineArray.GetAt(found);
        CFVT_WordPlace place = SearchWordPlace(
            vertical ? point.y : point.x, line.GetBeginWordPlace(), line.GetEndWordPlace());
        place.nLineIndex = found;
        return place;
    }
    return belowAll && !aboveAll ? GetEndWordPlace() : GetBeginWordPlace();
}

CFVT_WordPlace CFX_VariableText::SearchWordPlace(const CFX_FloatPoint& point) const
{
    const CFX_FloatPoint p {point.x - rcPlate.x0, rcPlate.y1 - point.y};
    const float c = m_bVerticalWriting ? p.x : p.y;
    bool aboveAll = true, belowAll = true;
    const int found = searchBands(
        GetSectionCount(), c, m_bVerticalWriting,
        [&](int i) {
            const CFX_FloatRect& rc = m_SectionArray[std::size_t(i)]->SecInfo.rcSection;
            return m_bVerticalWriting ? Band {rc.x0, rc.x1} : Band {rc.y1, rc.y0};
        },
        aboveAll, belowAll);
    if (found >= 0) {
        const CFX_Section& sec = *m_SectionArray[std::size_t(found)];
        const CFX_FloatRect& rc = sec.SecInfo.rcSection;
        CFVT_WordPlace place = sec.SearchWordPlace(CFX_FloatPoint {p.x - rc.x0, p.y - rc.y1});
        place.nSecIndex = found;
        return place;
    }
    return belowAll && !aboveAll ? GetEndWordPlace() : GetBeginWordPlace();
}

namespace {

CFVT_WordPlace searchLine(const CFX_VariableText& vt, const CFX_Section& sec, int line,
    const CFX_FloatPoint& point, const CFX_FloatRect& plate)
{
    const CFX_Line* l = sec.m_LineArray.GetAt(line);
    if (!l)
        return sec.GetBeginWordPlace();
    const CFX_FloatRect& rc = sec.SecInfo.rcSection;
    const float x =
        vt.IsVerticalWriting() ? plate.y1 - point.y - rc.y1 : point.x - plate.x0 - rc.x0;
    CFVT_WordPlace place = sec.SearchWordPlace(x, l->GetBeginWordPlace(), l->GetEndWordPlace());
    place.nSecIndex = sec.SecPlace.nSecIndex;
    place.nLineIndex = line;
    return place;
}

}  // namespace

CFVT_WordPlace CFX_VariableText::GetUpWordPlace(
    const CFVT_WordPlace& place, const CFX_FloatPoint& point) const
{
    const CFX_Section* sec = GetSection(place.nSecIndex);
    if (!sec)
        return place;
    if (place.nLineIndex > 0)
        return searchLine(*this, *sec, place.nLineIndex - 1, point, rcPlate);
    if (const CFX_Section* prev = GetSection(place.nSecIndex - 1))
        return searchLine(*this, *prev, prev->m_LineArray.GetTotal() - 1, point, rcPlate);
    return place;
}

CFVT_WordPlace CFX_VariableText::GetDownWordPlace(
    const CFVT_WordPlace& place, const CFX_FloatPoint& point) const
{
    const CFX_Section* sec = GetSection(place.nSecIndex);
    if (!sec)
        return place;
    if (place.nLineIndex + 1 < sec->m_LineArray.GetTotal())
        return searchLine(*this, *sec, place.nLineIndex + 1, point, rcPlate);
    if (const CFX_Section* next = GetSection(place.nSecIndex + 1))
        return searchLine(*this, *next, 0, point, rcPlate);
    return place;
}

// ---- iterator ----

bool CFX_VariableText_Iterator::NextWord()
{
    if (m_CurPos == m_pVT->GetEndWordPlace())
        return false;
    m_CurPos = m_pVT->GetNextWordPlace(m_CurPos);
    return true;
}

bool CFX_VariableText_Iterator::PrevWord()
{
    if (m_CurPos == m_pVT->GetBeginWordPlace())
        return false;
    m_CurPos = m_pVT->GetPrevWordPlace(m_CurPos);
    return true;
}

bool CFX_VariableText_Iterator::NextLine()
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec || !sec->m_LineArray.GetAt(m_CurPos.nLineIndex))
        return false;
    if (m_CurPos.nLineIndex < sec->m_LineArray.GetTotal() - 1) {
        m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex + 1, -1);
        return true;
    }
    if (m_CurPos.nSecIndex < m_pVT->GetSectionCount() - 1) {
        m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex + 1, 0, -1);
        return true;
    }
    return false;
}

bool CFX_VariableText_Iterator::PrevLine()
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec || !sec->m_LineArray.GetAt(m_CurPos.nLineIndex))
        return false;
    if (m_CurPos.nLineIndex > 0) {
        m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex - 1, -1);
        return true;
    }
    if (const CFX_Section* prev = m_pVT->GetSection(m_CurPos.nSecIndex - 1)) {
        m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex - 1, prev->m_LineArray.GetTotal() - 1, -1);
        return true;
    }
    return false;
}

bool CFX_VariableText_Iterator::NextSection()
{
    if (!m_pVT->GetSection(m_CurPos.nSecIndex) || !m_pVT->GetSection(m_CurPos.nSecIndex + 1))
        return false;
    m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex + 1, 0, -1);
    return true;
}

bool CFX_VariableText_Iterator::PrevSection()
{
    if (!m_pVT->GetSection(m_CurPos.nSecIndex) || m_CurPos.nSecIndex <= 0)
        return false;
    m_CurPos = CFVT_WordPlace(m_CurPos.nSecIndex - 1, 0, -1);
    return true;
}

bool CFX_VariableText_Iterator::FillWord(CFVT_WordData& data, int wordIndex) const
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec)
        return false;
    const CFVT_WordInfo* w = sec->m_WordArray.GetAt(wordIndex);
    if (!w)
        return false;
    const CFX_VariableText& vt = *m_pVT;
    const CFX_FloatRect& plate = vt.rcPlate;
    const CFX_FloatRect& rc = sec->SecInfo.rcSection;
    data.Word = w->Word;
    data.wDisplayWord = w->wDisplayWord;
    data.nCharset = w->nCharset;
    data.WordPlace = m_CurPos;
    data.ptWord = {w->fWordX + rc.x0 + plate.x0, plate.y1 - (rc.y1 + w->fWordY)};
    data.fWidth = vt.GetWordWidth(*w);
    data.fJustify = w->fJustify;
    data.fAscent = vt.GetWordAscent(*w);
    data.fDescent = vt.GetWordDescent(*w);
    if (!vt.IsVerticalWriting()) {
        if (const CFX_Line* line = sec->m_LineArray.GetAt(m_CurPos.nLineIndex)) {
            if (data.fAscent - line->m_LineInfo.fLineAscent > 0.0001f)
                data.fAscent = line->m_LineInfo.fLineAscent;
            if (line->m_LineInfo.fLineDescent - data.fDescent > 0.0001f)
                data.fDescent = line->m_LineInfo.fLineDescent;
        }
    }
    data.nFontIndex = vt.GetWordFontIndex(*w);
    data.fFontSize = vt.GetWordFontSize(*w);
    if (w->pWordProps)
        data.WordProps = *w->pWordProps;
    data.nDisplayOrder = sec->m_WordArray.GetDisplayOrder(m_CurPos.nWordIndex);
    return true;
}

bool CFX_VariableText_Iterator::GetWord(CFVT_WordData& word) const
{
    return FillWord(word, m_CurPos.nWordIndex);
}

bool CFX_VariableText_Iterator::GetDisplayWord(CFVT_WordData& word) const
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec)
        return false;
    return FillWord(word, sec->m_WordArray.GetDisplayWord(m_CurPos.nWordIndex));
}

bool CFX_VariableText_Iterator::SetWord(const CFVT_WordData& word)
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    CFVT_WordInfo* w = sec ? sec->m_WordArray.GetAt(m_CurPos.nWordIndex) : nullptr;
    if (!w)
        return false;
    if (w->pWordProps)
        *w->pWordProps = word.WordProps;
    return true;
}

bool CFX_VariableText_Iterator::GetLine(CFVT_LineData& data) const
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    const CFX_Line* line = sec ? sec->m_LineArray.GetAt(m_CurPos.nLineIndex) : nullptr;
    if (!line)
        return false;
    const CFX_FloatRect& plate = m_pVT->rcPlate;
    const CFX_FloatRect& rc = sec->SecInfo.rcSection;
    const CFVT_LineInfo& info = line->m_LineInfo;
    data.LinePlace = CFVT_WordPlace(m_CurPos.nSecIndex, m_CurPos.nLineIndex, -1);
    data.LineEnd = line->GetEndWordPlace();
    data.ptLine = {info.fLineX + rc.x0 + plate.x0, plate.y1 - (rc.y1 + info.fLineY)};
    data.fLineWidth = info.fLineWidth;
    data.fLineAscent = info.fLineAscent;
    data.fLineDescent = info.fLineDescent;
    return true;
}

bool CFX_VariableText_Iterator::GetSection(CFVT_SectionData& data) const
{
    const CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec)
        return false;
    const CFX_FloatRect& plate = m_pVT->rcPlate;
    const CFX_FloatRect& rc = sec->SecInfo.rcSection;
    data.SecPlace = CFVT_WordPlace(m_CurPos.nSecIndex, 0, -1);
    data.rcSection =
        VT_Rect(plate.x0 + rc.x0, plate.x0 + rc.x1, plate.y1 - rc.y0, plate.y1 - rc.y1);
    if (sec->SecInfo.pSecProps)
        data.SecProps = *sec->SecInfo.pSecProps;
    else
        data.SecProps.nDirection = sec->SecInfo.nDirection;
    if (sec->SecInfo.pWordProps)
        data.WordProps = *sec->SecInfo.pWordProps;
    return true;
}

bool CFX_VariableText_Iterator::SetSection(const CFVT_SectionData& data)
{
    CFX_Section* sec = m_pVT->GetSection(m_CurPos.nSecIndex);
    if (!sec)
        return false;
    if (CFVT_SectionProps* props = sec->SecInfo.pSecProps.get()) {
        props->fLineLeading = data.SecProps.fLineLeading;
        props->fLineIndent = data.SecProps.fLineIndent;
        props->nAlignment = data.SecProps.nAlignment;
        props->bSoftReturn = data.SecProps.bSoftReturn;
        props->nDirection = data.SecProps.nDirection;
    }
    sec->SecInfo.nDirection = data.SecProps.nDirection;
    sec->m_WordArray.nDirection = data.SecProps.nDirection;
    if (sec->SecInfo.pWordProps)
        *sec->SecInfo.pWordProps = data.WordProps;
    return true;
}

void CFX_VariableText_Iterator::SetAtIndex(int wordIndex)
{
    m_CurPos = m_pVT->WordIndexToWordPlace(wordIndex);
}
