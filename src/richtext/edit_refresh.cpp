// Refresh of changed areas, scrolling to the caret and the notifications of the edit.
#include "richtext/edit.h"

#include <algorithm>
#include <functional>

namespace {

// Callers may hand over corners in either order, so both axes are sorted before any comparison:
// {10, 5, 2, 8} becomes {2, 5, 10, 8}.
CFX_FloatRect normalized(const CFX_FloatRect& r)
{
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// a < b and not equal within the tolerance.
bool smaller(float a, float b)
{
    // Values that differ by mere rounding count as equal, so the scroll code does not react to
    // noise left by coordinate sums.
    return a < b && !VT_FloatEqual(a, b);
}

bool bigger(float a, float b)
{
    return a > b && !VT_FloatEqual(a, b);
}

}  // namespace

// A zero-size rectangle still counts as a point: joining {0, 0, 0, 0} with {50, 50, 60, 60} gives
// {0, 0, 60, 60}, so callers leave out a missing line instead of passing an empty rectangle for
// it.
CFX_FloatRect EditRectUnion(const CFX_FloatRect& a, const CFX_FloatRect& b)
{
    const CFX_FloatRect p = normalized(a);
    const CFX_FloatRect q = normalized(b);
    return {std::min(p.x0, q.x0), std::min(p.y0, q.y0), std::max(p.x1, q.x1), std::max(p.y1, q.y1)};
}

// The comparison is exact, without the engine's tolerance. Equal rectangles contain each other,
// which is how CFX_Edit_RectArray::Add drops duplicates.
bool EditRectContains(const CFX_FloatRect& outer, const CFX_FloatRect& inner)
{
    const CFX_FloatRect o = normalized(outer);
    const CFX_FloatRect i = normalized(inner);
    return i.x0 >= o.x0 && i.x1 <= o.x1 && i.y0 >= o.y0 && i.y1 <= o.y1;
}

// ---- rectangle arrays and the refresh cycle

void CFX_Edit_LineRectArray::TakeFrom(CFX_Edit_LineRectArray& other)
{
    for (auto& line : other.m_LineRects)
        m_LineRects.push_back(std::move(line));
    // The moved-from entries are null pointers by now. Without the clear, other would keep its
    // size and GetAt would return null for indexes inside it.
    other.m_LineRects.clear();
}

void CFX_Edit_RectArray::Add(const CFX_FloatRect& rect)
{
    // Only the last rectangles are looked at: lines come in order, and a text of many thousand
    // lines would make the search quadratic. A rectangle listed twice is only drawn twice.
    constexpr std::size_t kLookBack = 8;
    // With 10 rectangles listed, entries 2 to 9 are compared. Entries that lie inside the new
    // rectangle stay listed; containment is tested in one direction.
    const std::size_t from = m_Rects.size() > kLookBack ? m_Rects.size() - kLookBack : 0;
    for (std::size_t i = from; i < m_Rects.size(); ++i) {
        if (EditRectContains(m_Rects[i], rect))
            return;
    }
    m_Rects.push_back(rect);
}

void CFX_Edit_Refresh::BeginRefresh()
{
    m_RefreshRects.Empty();
    // TakeFrom appends, so the lines of two cycles ago must go first. Afterwards the new array is
    // empty and ready for Push.
    m_OldLineRects.Empty();
    m_OldLineRects.TakeFrom(m_NewLineRects);
}

void CFX_Edit_Refresh::Push(const CFVT_WordRange& line, const CFX_FloatRect& rect)
{
    m_NewLineRects.Add(line, rect);
}

void CFX_Edit_Refresh::NoAnalyse()
{
    for (int i = 0; i < m_OldLineRects.GetSize(); ++i)
        m_RefreshRects.Add(m_OldLineRects.GetAt(i)->m_rcLine);
    for (int i = 0; i < m_NewLineRects.GetSize(); ++i)
        m_RefreshRects.Add(m_NewLineRects.GetAt(i)->m_rcLine);
}

// Pairs old and new lines by index, not by content. Until a line's top or height differs, pairs
// are judged one by one; from there on everything below may have shifted, so each remaining pair
// is repainted whole.
void CFX_Edit_Refresh::Analyse(int alignment)
{
    bool lineTopChanged = false;
    const int count = std::max(m_OldLineRects.GetSize(), m_NewLineRects.GetSize());
    for (int i = 0; i < count; ++i) {
        const CFX_Edit_LineRect* oldLine = m_OldLineRects.GetAt(i);
        const CFX_Edit_LineRect* newLine = m_NewLineRects.GetAt(i);
        // The loop runs to the longer of the two arrays and GetAt returns null past the end, so at
        // most one of the pair is missing here. Lines that vanished must be repainted as well, to
        // erase them.
        if (!newLine) {
            m_RefreshRects.Add(oldLine->m_rcLine);
            continue;
        }
        if (!oldLine) {
            m_RefreshRects.Add(newLine->m_rcLine);
            continue;
        }
        const CFX_FloatRect& o = oldLine->m_rcLine;
        const CFX_FloatRect& n = newLine->m_rcLine;
        // Tested before the equality check, so once the flag is set even an unchanged pair is
        // repainted.
        if (lineTopChanged) {
            m_RefreshRects.Add(EditRectUnion(o, n));
            continue;
        }
        if (*oldLine == *newLine)
            continue;
        if (!VT_FloatEqual(o.y1, n.y1) || !VT_FloatEqual(o.height(), n.height())) {
            // From this line on whole lines are repainted.
            lineTopChanged = true;
            // Sends the same index round again, this time into the lineTopChanged branch above.
            // The flag is already set, so the step back happens once at most per call.
            --i;
            continue;
        }
        // A strip at the right end suffices just when the left edge stands still. With another
        // alignment, a different first place or a moved left edge, words may have shifted along
        // the whole line.
        if (alignment != 0 || !(oldLine->m_wrLine.BeginPos == newLine->m_wrLine.BeginPos) ||
            !VT_FloatEqual(o.x0, n.x0)) {
            m_RefreshRects.Add(EditRectUnion(o, n));
            continue;
        }
        // Same start: only the strip where the width changed.
        const float d = n.width() - o.width();
        // Old 0..100 and new 0..120 give d = 20 and the strip 100..120. Old 0..100 and new 0..80
        // give d = -20 and the strip 80..100, the part to erase. Equal widths leave a strip of no
        // width, so words replaced at the same width are covered by the ranges passed to Refresh.
        CFX_FloatRect strip = n;
        if (d > 0) {
            strip.x0 = strip.x1 - d;
        } else {
            strip.x0 = strip.x1;
            strip.x1 = strip.x1 - d;
        }
        m_RefreshRects.Add(strip);
    }
}

namespace {

// The line's y is its baseline; descent and ascent are added to it for the bottom and the top. The
// result is in layout space and needs VTToEdit before it is stored or sent.
CFX_FloatRect lineRectOf(const CFVT_LineData& line)
{
    return VT_Rect(line.ptLine.x, line.ptLine.x + line.fLineWidth,
        line.ptLine.y + line.fLineDescent, line.ptLine.y + line.fLineAscent);
}

// Takes the height from the line, not from the word, so a small word beside a tall one is
// repainted over the full line height.
CFX_FloatRect wordRectOf(const CFVT_WordData& word, const CFVT_LineData& line)
{
    return VT_Rect(word.ptWord.x, word.ptWord.x + word.fWidth, line.ptLine.y + line.fLineDescent,
        line.ptLine.y + line.fLineAscent);
}

}  // namespace

// ---- the edit's refresh

bool CFX_Edit::NeedsWholeRefresh(const CFVT_WordRange* range) const
{
    if (!range)
        return false;
    const CFVT_WordPlace& b = range->BeginPos;
    const CFVT_WordPlace& e = range->EndPos;
    // Where a section is reordered, neighbouring places need not be neighbours on the page, so a
    // range of places does not describe one area.
    if (m_pVT->IsSectionReordered(b) || m_pVT->IsSectionReordered(e))
        return true;
    // An empty range names no words to repaint, so it asks for the whole area.
    if (b == e)
        return true;
    // The range starts ahead of a line's first word and ends on the first word of a different
    // line.
    return b.LineCmp(e) != 0 && b.nWordIndex == -1 && e.nWordIndex == 0;
}

// Plan 0 compares lines and then adds the ranges, plan 1 takes every old and new line, plan 2
// takes the ranges alone. If the scroll position moved since the last cycle, the plan is
// overridden and all lines are taken. The lines pushed here stay stored and are the old lines of
// the next cycle.
void CFX_Edit::Refresh(int plan, const CFVT_WordRange* range1, const CFVT_WordRange* range2)
{
    // Decided ahead of the m_bEnableRefresh test and the line cycle. When the null rectangle is
    // sent, the stored lines stay as the previous cycle left them; without a notifier the normal
    // cycle still runs and updates them.
    if (NeedsWholeRefresh(range1) || NeedsWholeRefresh(range2)) {
        if (m_bNotify && m_pNotify) {
            m_pNotify->OnInvalidateRect(nullptr);
            return;
        }
    }
    if (!m_bEnableRefresh || !IsValid())
        return;
    // Must precede RefreshPushLineRects: it turns the last cycle's lines into the old ones, and
    // lines pushed earlier would be counted among them.
    m_Refresh.BeginRefresh();
    const CFVT_WordRange visible = GetVisibleWordRange();
    RefreshPushLineRects(visible);
    // Only the part of a range on the plate is repainted (a range may run to the end of a long
    // paragraph).
    auto pushVisible = [&](const CFVT_WordRange& range) {
        CFVT_WordPlace begin = range.BeginPos, end = range.EndPos;
        CFVT_WordPlace shownBegin = visible.BeginPos, shownEnd = visible.EndPos;
        // All four places are updated to the current layout before WordCmp, so that the clipping
        // compares like with like.
        for (CFVT_WordPlace* place : {&begin, &end, &shownBegin, &shownEnd})
            m_pVT->UpdateWordPlace(*place);
        if (begin.WordCmp(shownBegin) < 0)
            begin = shownBegin;
        if (end.WordCmp(shownEnd) > 0)
            end = shownEnd;
        // A range wholly outside the visible lines has its begin after its end once clipped, and
        // is dropped.
        if (begin.WordCmp(end) <= 0)
            RefreshPushRandomRects({begin, end});
    };
    // Line rectangles are stored in edit space, so scrolling shifts all of them and a comparison
    // of old with new would say nothing about the text.
    if (VT_FloatEqual(m_ptRefreshScrollPos.x, m_ptScrollPos.x) &&
        VT_FloatEqual(m_ptRefreshScrollPos.y, m_ptScrollPos.y)) {
        switch (plan) {
        case 0:
            m_Refresh.Analyse(m_pVT->GetAlignment());
            // Analyse sees only places and rectangles of lines. Words that changed without
            // altering those are repainted through the ranges.
            [[fallthrough]];
        case 2:
            if (range1)
                pushVisible(*range1);
            if (range2)
                pushVisible(*range2);
            break;
        case 1:
            m_Refresh.NoAnalyse();
            break;
        default:
            break;
        }
    } else {
        m_Refresh.NoAnalyse();
        m_ptRefreshScrollPos = m_ptScrollPos;
    }
    if (CanNotify()) {
        // While the flag is up, SetScrollInfo, SetContentChange and SetCaretChange send nothing,
        // so a callback that leads back into the edit does not set off nested notifications from
        // them.
        m_bNotifyFlag = 1;
        const CFX_Edit_RectArray& rects = *m_Refresh.GetRefreshRects();
        for (int i = 0; i < rects.GetSize(); ++i)
            m_pNotify->OnInvalidateRect(rects.GetAt(i));
        m_bNotifyFlag = 0;
    }
    // Drops the repaint rectangles but keeps the new lines, which the next BeginRefresh needs. The
    // reference rects is used up by now.
    m_Refresh.EndRefresh();
}

void CFX_Edit::RefreshPushLineRects(const CFVT_WordRange& range)
{
    CFVT_WordPlace begin = range.BeginPos;
    CFVT_WordPlace end = range.EndPos;
    m_pVT->UpdateWordPlace(begin);
    m_pVT->UpdateWordPlace(end);
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(begin);
    do {
        CFVT_LineData line;
        // LineCmp ignores the position within the line, so the line holding end is still pushed
        // and the first one after it stops the walk.
        if (!it->GetLine(line) || line.LinePlace.LineCmp(end) > 0)
            break;
        m_Refresh.Push(OrderedRange(line.LinePlace, line.LineEnd), VTToEdit(lineRectOf(line)));
    } while (it->NextLine());
}

// The word at BeginPos is left out and the one at EndPos is included, since NextWord steps before
// anything is read: word indexes 2 to 5 on one line report words 3, 4 and 5. Rectangles reach add
// in edit space.
void CFX_Edit::WalkWordRects(const CFVT_WordRange& range, bool lineBreaks,
    const std::function<void(const CFX_FloatRect&)>& add)
{
    CFVT_WordPlace begin = range.BeginPos;
    CFVT_WordPlace end = range.EndPos;
    m_pVT->UpdateWordPlace(begin);
    m_pVT->UpdateWordPlace(end);
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(begin);
    CFVT_LineData line;
    it->GetLine(line);
    while (it->NextWord()) {
        const CFVT_WordPlace place = it->GetAt();
        if (place.WordCmp(end) > 0)
            break;
        CFVT_WordData word;
        if (it->GetWord(word)) {
            it->GetLine(line);
            // Words on the first and the last line, whole lines between them.
            if (place.LineCmp(begin) == 0 || place.LineCmp(end) == 0) {
                add(VTToEdit(wordRectOf(word, line)));
            } else {
                add(VTToEdit(lineRectOf(line)));
                // Jumps to the end of the line so that a middle line is reported once, not once
                // per word.
                it->SetAt(line.LineEnd);
            }
        } else if (lineBreaks) {
            // A line break: a narrow strip after the end of the line before it.
            const float left = line.ptLine.x + line.fLineWidth;
            add(VTToEdit(VT_Rect(left, left + 2, line.ptLine.y + line.fLineDescent,
                line.ptLine.y + line.fLineAscent)));
        }
        // Keeps the line of the current position for the next round. If the next step lands on a
        // line break, the strip above is measured from this line, the one before the break.
        it->GetLine(line);
    }
}

void CFX_Edit::RefreshPushRandomRects(const CFVT_WordRange& range)
{
    WalkWordRects(range, true, [this](const CFX_FloatRect& rect) { m_Refresh.AddRefresh(rect); });
}

int CFX_Edit::RefreshWordRange(const CFVT_WordRange& range)
{
    if (!IsValid())
        return 0;
    // Sends straight to the notifier, bypassing m_Refresh, so neither the stored lines nor the
    // visible range play a part. The rectangle lives only for the duration of the callback, and
    // the result is 1 even if nothing could be sent.
    WalkWordRects(range, false, [this](const CFX_FloatRect& rect) {
        if (!CanNotify())
            return;
        m_bNotifyFlag = 1;
        m_pNotify->OnInvalidateRect(&rect);
        m_bNotifyFlag = 0;
    });
    return 1;
}

void CFX_Edit::RefreshProperty(int code, const CFVT_WordRange& range)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
        // Layout first, then scrolling, then the refresh: the caret's position and the line
        // rectangles are both read from the new layout.
        RearrangePart(range);
        ScrollToCaret();
        Refresh(0);
        SetCaretOrigin();
        SetCaretInfo();
        break;
    case 3:
    case 4:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        RearrangePart(range);
        ScrollToCaret();
        const CFVT_WordRange sections(
            m_pVT->GetSectionBeginPlace(range.BeginPos), m_pVT->GetSectionEndPlace(range.EndPos));
        // The range is widened to whole sections because a change may leave line rectangles equal,
        // in which case the line comparison alone would repaint nothing.
        Refresh(0, &sections);
        SetCaretOrigin();
        SetCaretInfo();
        break;
    }
    case 5:
    case 7:
    case 8:
        // No new layout here: these codes repaint the words of the range where they stand.
        Refresh(2, &range);
        break;
    case 16: {
        const CFVT_WordRange sections(
            m_pVT->GetSectionBeginPlace(range.BeginPos), m_pVT->GetSectionEndPlace(range.EndPos));
        // Word indexes are kept across the new layout and turned back into places afterwards, as
        // the places themselves may name something else by then.
        const int first = m_pVT->WordPlaceToWordIndex(sections.BeginPos);
        const int last = m_pVT->WordPlaceToWordIndex(sections.EndPos);
        RearrangePart(sections);
        ScrollToCaret();
        const CFVT_WordRange after(m_pVT->GetSectionBeginPlace(m_pVT->WordIndexToWordPlace(first)),
            m_pVT->WordIndexToWordPlace(last));
        // Plan 1 already repaints all old and new lines; the range matters only to
        // NeedsWholeRefresh.
        Refresh(1, &after);
        SetCaretOrigin();
        SetCaretInfo();
        break;
    }
    default:
        break;
    }
}

int CFX_Edit::Paint()
{
    if (!IsValid())
        return 0;
    RearrangeAll();
    ScrollToCaret();
    Refresh(1);
    SetCaretOrigin();
    SetCaretInfo();
    return 1;
}

CFVT_WordRange CFX_Edit::GetVisibleWordRange()
{
    // With overflow enabled, text outside the plate counts as visible too, so nothing is clipped
    // to it.
    if (m_bEnableOverflow)
        return GetWholeWordRange();
    if (!IsValid())
        return {};
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    // y grows upwards: {x0, y1} is the top left corner of the plate and {x1, y0} the bottom right
    // one.
    const CFVT_WordPlace first =
        m_pVT->SearchWordPlace(EditToVT(CFX_FloatPoint {plate.x0, plate.y1}));
    const CFVT_WordPlace last =
        m_pVT->SearchWordPlace(EditToVT(CFX_FloatPoint {plate.x1, plate.y0}));
    // Whole lines, not whole paragraphs: a paragraph may be far longer than the plate.
    return {m_pVT->GetLineBeginPlace(first), m_pVT->GetLineEndPlace(last)};
}

// ---- scrolling

void CFX_Edit::ScrollToCaret()
{
    // Brings the scroll position back into the content's limits first, because the tests below
    // depend on where the caret lies relative to the plate.
    SetScrollLimit();
    if (!IsValid())
        return;
    const bool vertical = m_pVT->IsVerticalWriting();
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(m_wpCaret);
    CFX_FloatPoint head, foot;
    CFVT_WordData word;
    CFVT_LineData line;
    if (it->GetWord(word)) {
        if (vertical) {
            // In vertical writing the caret lies across the column, so head and foot share their y
            // and differ in x.
            head = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fDescent};
            foot = {word.ptWord.x, word.ptWord.y + word.fDescent};
        } else {
            head = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fAscent};
            foot = {word.ptWord.x + word.fWidth, word.ptWord.y + word.fDescent};
        }
    } else if (it->GetLine(line)) {
        if (vertical) {
            head = {line.ptLine.x + line.fLineAscent, line.ptLine.y};
            foot = {line.ptLine.x + line.fLineDescent, line.ptLine.y};
        } else {
            head = {line.ptLine.x, line.ptLine.y + line.fLineAscent};
            foot = {line.ptLine.x, line.ptLine.y + line.fLineDescent};
        }
    }
    // Edit coordinates serve for the tests against the plate, while SetScrollPosX and
    // SetScrollPosY are given layout coordinates. Mixing the two would scroll by the wrong amount
    // once the text is scrolled.
    const CFX_FloatPoint headEdit = VTToEdit(head);
    const CFX_FloatPoint footEdit = VTToEdit(foot);
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    if (!VT_FloatEqual(plate.x0, plate.x1)) {
        // Brings the caret to the nearer edge. With a plate 100 wide, a caret at layout x 130
        // beyond the right edge sets the scroll position to 30.
        if (headEdit.x < plate.x0 || VT_FloatEqual(headEdit.x, plate.x0))
            SetScrollPosX(head.x);
        else if (bigger(headEdit.x, plate.x1))
            SetScrollPosX(head.x - plate.width());
    }
    if (!VT_FloatEqual(plate.y1, plate.y0)) {
        // The vertical scroll position is the layout y at the top of the plate: a foot at -80 with
        // a plate 50 high gives -30, placing the foot on the bottom edge. A caret that sticks out
        // at both ends meets neither condition, so it does not make the view jump back and forth.
        if ((footEdit.y < plate.y0 || VT_FloatEqual(footEdit.y, plate.y0)) &&
            smaller(headEdit.y, plate.y1)) {
            SetScrollPosY(foot.y + plate.height());
        } else if (bigger(headEdit.y, plate.y1) && bigger(footEdit.y, plate.y0)) {
            SetScrollPosY(head.y);
        }
    }
}

void CFX_Edit::SetScrollLimit()
{
    if (!IsValid())
        return;
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const CFX_FloatRect content = m_pVT->GetContentRect();
    // Content narrower than the plate is pinned to its left edge. Otherwise x is held between
    // content.x0 and content.x1 less the plate width: content 0..300 and a plate of 100 allow 0 to
    // 200.
    if (plate.width() > content.width())
        SetScrollPosX(plate.x0);
    else if (smaller(m_ptScrollPos.x, content.x0))
        SetScrollPosX(content.x0);
    else if (bigger(m_ptScrollPos.x, content.x1 - plate.width()))
        SetScrollPosX(content.x1 - plate.width());
    // The same for y, measured at the plate's top: content from -300 to 0 and a plate of 100 allow
    // -200 to 0.
    if (plate.height() > content.height())
        SetScrollPosY(plate.y1);
    else if (smaller(m_ptScrollPos.y, content.y0 + plate.height()))
        SetScrollPosY(content.y0 + plate.height());
    else if (bigger(m_ptScrollPos.y, content.y1))
        SetScrollPosY(content.y1);
}

void CFX_Edit::SetScrollPosX(float x)
{
    // With m_bAutoReturn set, horizontal scrolling is off altogether; SetScrollPosY has no such
    // condition. The equality test ends repeated calls from the limit and caret code without a
    // refresh.
    if (!m_bEnableScroll || m_bAutoReturn || !IsValid() || VT_FloatEqual(m_ptScrollPos.x, x))
        return;
    // Set before Refresh, which compares it with m_ptRefreshScrollPos to notice the scroll.
    m_ptScrollPos.x = x;
    Refresh(1);
    if (CanNotify()) {
        m_bNotifyFlag = 1;
        m_pNotify->OnSetScrollPosX(x);
        m_bNotifyFlag = 0;
    }
}

void CFX_Edit::SetScrollPosY(float y)
{
    if (!m_bEnableScroll || !IsValid() || VT_FloatEqual(m_ptScrollPos.y, y))
        return;
    m_ptScrollPos.y = y;
    Refresh(1);
    if (CanNotify()) {
        m_bNotifyFlag = 1;
        m_pNotify->OnSetScrollPosY(y);
        m_bNotifyFlag = 0;
    }
}

int CFX_Edit::SetScrollPos(const CFX_FloatPoint& point)
{
    SetScrollPosX(point.x);
    SetScrollPosY(point.y);
    // The requested point is applied first and limited afterwards, so a point outside the content
    // can cause two scroll steps on an axis.
    SetScrollLimit();
    return SetCaretInfo();
}

void CFX_Edit::SetScrollInfo()
{
    if (!m_bNotify || !m_pNotify)
        return;
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const CFX_FloatRect content = m_pVT->GetContentRect();
    if (m_bNotifyFlag)
        return;
    m_bNotifyFlag = 1;
    m_pNotify->OnSetScrollInfoX(
        plate.x0, plate.x1, content.x0, content.x1, plate.width() / 3, plate.width());
    m_pNotify->OnSetScrollInfoY(
        plate.y0, plate.y1, content.y0, content.y1, plate.height() / 3, plate.height());
    m_bNotifyFlag = 0;
}

void CFX_Edit::SetContentChange()
{
    if (!m_bNotify || !m_pNotify)
        return;
    const CFX_FloatRect content = m_pVT->GetContentRect();
    // Within the engine's tolerance: a moved plate shifts the content by a sum that rounds.
    if (VT_FloatEqual(content.width(), m_rcOldContent.width()) &&
        VT_FloatEqual(content.height(), m_rcOldContent.height()))
        return;
    if (!m_bNotifyFlag) {
        m_bNotifyFlag = 1;
        m_pNotify->OnContentChange(content);
        m_bNotifyFlag = 0;
    }
    m_rcOldContent = content;
}

// ---- the caret

void CFX_Edit::SetCaretOrigin()
{
    if (!IsValid())
        return;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(m_wpCaret);
    CFVT_WordData word;
    CFVT_LineData line;
    // A caret place names the word before the caret, so the origin is that word's far end: its
    // right edge on the baseline, or in vertical writing its lower end. With no word there, the
    // start of the line is used.
    if (it->GetWord(word)) {
        if (m_pVT->IsVerticalWriting())
            m_ptCaret = {word.ptWord.x, word.ptWord.y + word.fDescent};
        else
            m_ptCaret = {word.ptWord.x + word.fWidth, word.ptWord.y};
    } else if (it->GetLine(line)) {
        m_ptCaret = {line.ptLine.x, line.ptLine.y};
    }
}

int CFX_Edit::SetCaretInfo()
{
    int sent = 0;
    if (CanNotify()) {
        CFX_FloatPoint head, foot;
        IFX_VariableText_Iterator* it = m_pVT->GetIterator();
        it->SetAt(m_wpCaret);
        CFVT_WordData word;
        CFVT_LineData line;
        // A marker word is not measured; the iterator steps back one place for the geometry.
        // OnSetCaret is still given m_wpCaret itself.
        if (it->GetWord(word) && word.Word == kVT_MarkerWord)
            it->SetAt(m_pVT->GetPrevWordPlace(m_wpCaret));
        if (m_pVT->IsVerticalWriting()) {
            if (it->GetLine(line)) {
                if (it->GetWord(word)) {
                    // In a vertical line, a font with writing mode 0 has its word end one width
                    // below the word's y; for other modes the descent marks the end.
                    const float y = m_pVT->GetFontWritingMode(word.nFontIndex) == 0
                        ? word.ptWord.y - word.fWidth
                        : word.ptWord.y + word.fDescent;
                    head = {line.ptLine.x + line.fLineDescent, y};
                    foot = {line.ptLine.x + line.fLineAscent, y};
                } else {
                    head = {line.ptLine.x + line.fLineDescent, line.ptLine.y};
                    foot = {line.ptLine.x + line.fLineAscent, line.ptLine.y};
                }
            }
        } else if (it->GetWord(word)) {
            // The end of a right-to-left word is its left edge: a word at x 40 and 10 wide puts
            // the caret at 40, a left-to-right one at 50.
            const float x = word.ptWord.x + (IsRTLChar(word.Word) ? 0 : word.fWidth);
            head = {x, word.ptWord.y + word.fAscent};
            foot = {x, word.ptWord.y + word.fDescent};
        } else if (it->GetLine(line)) {
            head = {line.ptLine.x, line.ptLine.y + line.fLineAscent};
            foot = {line.ptLine.x, line.ptLine.y + line.fLineDescent};
            if (line.LineEnd.nWordIndex != -1) {
                // At a line's head: the edge of the line's first word.
                const CFVT_WordPlace at = it->GetAt();
                CFVT_WordData next;
                // NextWord may cross into the following line, whose word would place the caret
                // there, hence the line comparison.
                if (it->NextWord() && it->GetAt().LineCmp(at) == 0 && it->GetWord(next)) {
                    // Here the caret stands before the word, so the edges are the other way round:
                    // at x 40 and width 10, right-to-left gives 50 and left-to-right 40.
                    const float x = next.ptWord.x + (IsRTLChar(next.Word) ? next.fWidth : 0);
                    head = {x, next.ptWord.y + next.fAscent};
                    foot = {x, next.ptWord.y + next.fDescent};
                }
            }
        }
        m_bNotifyFlag = 1;
        // The first argument is false while text is selected.
        m_pNotify->OnSetCaret(!IsSelected(), VTToEdit(head), VTToEdit(foot), m_wpCaret);
        m_bNotifyFlag = 0;
        sent = 1;
    }
    // Runs even when no caret position could be sent; it makes its own checks.
    SetCaretChange();
    return sent;
}

void CFX_Edit::SetCaretChange()
{
    if (m_wpCaret == m_wpOldCaret || !m_bNotify || !m_pVT->IsRichText() || !m_pNotify)
        return;
    CFVT_SectionProps secProps;
    CFVT_WordProps wordProps;
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    it->SetAt(m_wpCaret);
    CFVT_SectionData section;
    if (it->GetSection(section)) {
        secProps = section.SecProps;
        // The section's word properties are the fallback for a caret with no word before it, as in
        // an empty section. A word at the caret replaces them.
        wordProps = section.WordProps;
        CFVT_WordData word;
        if (it->GetWord(word))
            wordProps = word.WordProps;
    }
    if (!m_bNotifyFlag) {
        m_bNotifyFlag = 1;
        m_pNotify->OnCaretChange(secProps, wordProps);
        m_bNotifyFlag = 0;
    }
}

bool CFX_Edit::IsTextOverflow() const
{
    // A text that can scroll or may run over the plate is not reported as overflowing, whatever
    // its size.
    if (m_bEnableScroll || m_bEnableOverflow)
        return false;
    const CFX_FloatRect plate = m_pVT->GetPlateRect();
    const CFX_FloatRect content = m_pVT->GetContentRect();
    // Height counts only for multi-line text with more than one line; a single line taller than
    // the plate does not overflow by it.
    if (m_pVT->IsMultiLine() && GetTotalLines() > 1 && bigger(content.height(), plate.height()))
        return true;
    // Past this point the width decides, and with m_bAutoReturn set it is not considered.
    if (m_bAutoReturn)
        return false;
    return bigger(content.width(), plate.width());
}

int CFX_Edit::GetTotalLines() const
{
    IFX_VariableText_Iterator* it = m_pVT->GetIterator();
    if (!it)
        return 1;
    // Counts by walking from the start of the text, so the cost grows with the number of lines and
    // the iterator is left at the end. Empty text counts as one line.
    it->SetAtIndex(0);
    int lines = 1;
    while (it->NextLine())
        ++lines;
    return lines;
}
