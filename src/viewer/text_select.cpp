/*
 * Turns mouse, keyboard and programmatic input into a text selection that can span pages,
 * highlights it and copies it out. Each page has a selector, made on demand, that holds inclusive
 * character ranges and the page rectangles computed from them. The tool keeps the selectors, a
 * list of pages that have or just lost a selection, and an anchor and a focus caret. Input
 * handlers move the focus, selectBetween rewrites the page ranges, and drawingPass must follow,
 * because it repaints the difference and drops emptied pages from the list. Select-all is only a
 * flag: pages are filled when something asks for them through shownSelector.
 */
#include "viewer/text_select.h"

#include <QMimeData>

#include <algorithm>
#include <set>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// OnRButtonUp compares these with the value TrackContextMenu returns, so the menu entries must
// carry the same ids.
constexpr int kCopyId = 3112;
constexpr int kSelectAllId = 3113;

// Puts the corners in ascending order, because converting from device to page space can flip an
// axis while intersects and the rectangle queries take x0 and y0 as the lower edges. For instance
// {10, 50, 18, 42} becomes {10, 42, 18, 50}.
Rect normalized(const Rect& r)
{
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

bool intersects(const Rect& a, const Rect& b)
{
    // Touching counts: the 8-pixel box may be thinner than a pixel in page space.
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The union of the rectangles in device pixels. Overlapping rectangles count once, which lets
// drawingPass subtract one selection from another pixel by pixel.
QRegion regionOf(ITextSelectPageView* view, const CFX_RectArray& rects)
{
    QRegion region;
    for (const Rect& r : rects)
        region += view->PageRectToDevice(r);
    return region;
}

}  // namespace

// Page selector.

void CPDE_TextPageSelector::SelectRange(int first, int last)
{
    // Both bounds are inclusive. A range that is empty or leaves the page clears the selection and
    // is not clamped. selectBetween depends on this: a focus caret before character 0 of the last
    // page arrives as (0, -1), and a start caret after the last character arrives with first equal
    // to the character count.
    if (!m_page || first < 0 || first > last || last >= m_page->CountChars()) {
        Clear();
        return;
    }
    m_ranges = {{first, last}};
    m_page->GetCharRects(first, last - first + 1, m_selected);
}

void CPDE_TextPageSelector::SelectInRect(const CFX_FloatRect& rect)
{
    // Emptied before the page check and before the loop, since the loop appends the result of each
    // segment.
    m_ranges.clear();
    m_selected.clear();
    if (!m_page)
        return;
    for (const auto& seg : m_page->GetBoundedSegments(normalized(rect))) {
        // Segments come as first and count, but ranges are stored with an inclusive end: first 12
        // with count 4 becomes {12, 15}.
        m_ranges.emplace_back(seg.first, seg.first + seg.count - 1);
        CFX_RectArray rects;
        m_page->GetCharRects(seg.first, seg.count, rects);
        m_selected.insert(m_selected.end(), rects.begin(), rects.end());
    }
}

void CPDE_TextPageSelector::SelectWholePage()
{
    const int count = m_page ? m_page->CountChars() : 0;
    // The callers in this code, shownSelector and selectBetween, check first that the page has
    // text, so the empty range {0, -1} does not come from them.
    m_ranges = {{0, count - 1}};
    m_selected.clear();
    if (count > 0)
        m_page->GetCharRects(0, count, m_selected);
    m_wholePage = true;
    // Dropping the old rectangle matters: while m_rect is set, GetSelectedText and CopySelection
    // take the text inside it and ignore m_ranges.
    m_charFirst = m_charLast = -1;
    m_rect = {};
}

void CPDE_TextPageSelector::Clear()
{
    // m_painted is left alone on purpose of the next drawingPass: it is the record of what is
    // still highlighted on screen. The page must therefore stay listed until that pass has run.
    m_ranges.clear();
    m_selected.clear();
    m_added.clear();
    m_charFirst = m_charLast = -1;
    m_rect = {};
}

void CPDE_TextPageSelector::SetCharRange(int a, int b)
{
    // An index of -1 is an unset caret, and then the previous state stays. A backward drag gives
    // the larger index first, so 9 and 4 are stored as 4 to 9.
    if (a == -1 || b == -1)
        return;
    m_charFirst = std::min(a, b);
    m_charLast = std::max(a, b);
    m_rect = {};
}

void CPDE_TextPageSelector::SetRect(const CFX_FloatRect& rect)
{
    // A rectangle without width or height changes nothing. Otherwise it replaces the character
    // range: setting either one resets the other, so only one describes the selection.
    if (rect.x0 == rect.x1 || rect.y0 == rect.y1)
        return;
    m_rect = normalized(rect);
    m_charFirst = m_charLast = -1;
}

QString CPDE_TextPageSelector::GetSelectedText()
{
    if (!m_page)
        return {};
    // A rectangle selection yields just the text inside the rectangle, although m_ranges also
    // holds the runs it touched.
    if (!m_rect.isEmpty())
        return m_page->GetTextInRect(m_rect.x0, m_rect.x1, m_rect.y0, m_rect.y1);
    QString out;
    for (const auto& [a, b] : m_ranges) {
        // The ends are inclusive and may come in either order: {3, 7} and {7, 3} both read 5
        // characters from index 3.
        const int lo = std::min(a, b);
        const int hi = std::max(a, b);
        out += m_page->GetText(lo, hi - lo + 1);
    }
    return out;
}

void CPDE_TextPageSelector::GetQuads(CFX_QuadArray& quads)
{
    quads.clear();
    if (!m_page)
        return;
    // Emits one quad per rectangle, with its corners ordered by the direction of the text. The
    // first two corners follow the baseline: left to right along the bottom for upright text, down
    // the left edge for orientation 1, right to left along the top for 2, and up the right edge
    // for 3.
    auto emitRun = [this, &quads](int first, int last, int orientation) {
        CFX_RectArray rects;
        m_page->GetCharRects(first, last - first + 1, rects);
        for (const Rect& r : rects) {
            const Point lb {r.x0, r.y0}, rb {r.x1, r.y0}, rt {r.x1, r.y1}, lt {r.x0, r.y1};
            switch (orientation) {
            case 1:
                quads.push_back({lt, lb, rb, rt});
                break;
            case 2:
                quads.push_back({rt, lt, lb, rb});
                break;
            case 3:
                quads.push_back({rb, rt, lt, lb});
                break;
            default:
                quads.push_back({lb, rb, rt, lt});
                break;
            }
        }
    };
    for (const auto& [first, last] : m_ranges) {
        if (last < first)
            continue;
        int runStart = -1, runEnd = -1, object = -1, orientation = 0;
        // Cuts the range wherever the text object changes, so that each run has one orientation,
        // that of its first character. Generated characters have no object; they neither end a run
        // nor extend runEnd. With objects 5, 5, -1, -1, 5, 7 at indexes 10 to 15, the runs are 10
        // to 14 and 15 to 15, and a trailing line break is left out.
        for (int i = first; i <= last; ++i) {
            PDE_CharInfo info;
            if (!m_page->GetCharInfo(i, info) || info.textObject < 0)
                continue;
            if (info.textObject != object) {
                if (runStart >= 0)
                    emitRun(runStart, runEnd, orientation);
                runStart = i;
                object = info.textObject;
                orientation = info.orientation;
            }
            runEnd = i;
        }
        // No change of object follows the last run, so it has to be emitted here.
        if (runStart >= 0)
            emitRun(runStart, runEnd, orientation);
    }
}

// Engine.

CPDE_TextSelectTool::~CPDE_TextSelectTool()
{
    fullReset();
}

CPDE_TextPageSelector* CPDE_TextSelectTool::selector(int page)
{
    // Finds the selector of a page or creates it. The result is null for an index outside the
    // document or a page that gives no text page; that failure is not stored, so the next call
    // asks again. A returned pointer stays valid until ResetSelection, because the records own the
    // selectors.
    auto it = m_records.find(page);
    if (it != m_records.end())
        return it->second.get();
    if (page < 0 || page >= m_doc->CountPages())
        return nullptr;
    IReader_TextPage* text = m_doc->GetTextPage(page);
    if (!text)
        return nullptr;
    return m_records.emplace(page, std::make_unique<CPDE_TextPageSelector>(text))
        .first->second.get();
}

CPDE_TextPageSelector* CPDE_TextSelectTool::shownSelector(int page)
{
    // Outside select-all this only looks up and creates nothing. Under select-all it fills a page
    // the first time it is asked for, and it may then append to m_pages, so it must not be called
    // from inside a loop over that list.
    if (!m_selectAll) {
        auto it = m_records.find(page);
        return it == m_records.end() ? nullptr : it->second.get();
    }
    CPDE_TextPageSelector* sel = selector(page);
    if (sel && !sel->HasSelection() && sel->m_page->CountChars() > 0) {
        sel->SelectWholePage();
        // The window paints it as it asks; nothing is left to repaint.
        sel->m_painted = sel->m_selected;
        listPage(page);
    }
    return sel;
}

bool CPDE_TextSelectTool::pageHasText(int page)
{
    CPDE_TextPageSelector* sel = selector(page);
    return sel && sel->m_page->CountChars() > 0;
}

void CPDE_TextSelectTool::listPage(int page)
{
    // Keeps the list free of duplicates; the order is that in which pages were added.
    // selectBetween rebuilds the list in ascending order instead.
    if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
        m_pages.push_back(page);
}

void CPDE_TextSelectTool::setCursor(int kind)
{
    m_cursor = kind;
    m_doc->SetCursor(kind);
}

void CPDE_TextSelectTool::clearDocumentSelection()
{
    m_doc->ClearSelection();
    if (HasSelection())
        ClearSelection();
}

bool CPDE_TextSelectTool::selectBetween(
    int anchorPage, const CPDE_TextCaret& anchor, int focusPage, const CPDE_TextCaret& focus)
{
    // Rewrites the page ranges to cover the text between two carets, which may be given in either
    // order. A true result asks the caller to run drawingPass; nothing is painted here. One unset
    // caret is let through, and only two unset ones are refused at once.
    if (anchor.index < 0 && focus.index < 0)
        return false;
    leaveSelectAll();
    const int lo = std::min(anchorPage, focusPage);
    const int hi = std::max(anchorPage, focusPage);
    // Pages outside the new span lose their ranges but stay listed, so that the drawing pass can
    // still take their highlight off.
    for (int p : m_pages)
        if (p < lo || p > hi)
            if (CPDE_TextPageSelector* sel = selector(p))
                sel->Clear();
    // A set removes duplicates and sorts, so m_pages ends up in document order and text is joined
    // page by page correctly even after an upward drag.
    std::set<int> listed(m_pages.begin(), m_pages.end());
    if (anchorPage != focusPage) {
        const bool forward = anchorPage < focusPage;
        const CPDE_TextCaret& startCaret = forward ? anchor : focus;
        const CPDE_TextCaret& endCaret = forward ? focus : anchor;
        // On the first page the selection runs from the caret to the end of the text. A caret
        // before character 7 starts at 7, and one after it starts at 8.
        if (CPDE_TextPageSelector* sel = selector(lo)) {
            sel->SelectRange(
                startCaret.index + (startCaret.leading ? 0 : 1), sel->m_page->CountChars() - 1);
            listed.insert(lo);
        }
        for (int p = lo + 1; p < hi; ++p) {
            if (!pageHasText(p))
                continue;
            selector(p)->SelectWholePage();
            listed.insert(p);
        }
        // The mirror case: a caret after character 4 ends the range at 4, and one before it ends
        // at 3.
        if (CPDE_TextPageSelector* sel = selector(hi)) {
            sel->SelectRange(0, endCaret.index - (endCaret.leading ? 1 : 0));
            listed.insert(hi);
        }
    } else {
        CPDE_TextPageSelector* sel = selector(anchorPage);
        if (!sel)
            return false;
        const CPDE_TextCaret& low = anchor.index <= focus.index ? anchor : focus;
        const CPDE_TextCaret& high = anchor.index <= focus.index ? focus : anchor;
        int first = low.index;
        int last = high.index;
        // Both carets are on one character. On the same side of it they enclose nothing, so an
        // existing selection is emptied, or false is returned if there was none. On opposite sides
        // they enclose exactly that character.
        if (first == last) {
            if (low.leading == high.leading) {
                if (!sel->HasSelection())
                    return false;
                sel->Clear();
                return true;
            }
        } else if (anchor.rotation != 2) {
            // Moves each end inward when its caret lies on the inner side of its character: after
            // 3 and before 8 gives 4 to 7. After 3 and before 4 gives first 4 and last 3, which
            // SelectRange turns into an empty selection. With the page turned by half, both end
            // characters are taken whatever their sides.
            if (!low.leading)
                ++first;
            if (high.leading)
                --last;
        }
        sel->SelectRange(first, last);
        listed.insert(anchorPage);
    }
    m_pages.assign(listed.begin(), listed.end());
    return true;
}

void CPDE_TextSelectTool::selectOnly(int page, int first, int last)
{
    // Makes one inclusive range on one page the whole selection. The other pages are emptied but
    // stay listed, so the caller has to run drawingPass.
    leaveSelectAll();
    for (int p : m_pages)
        if (p != page)
            if (CPDE_TextPageSelector* other = selector(p))
                other->Clear();
    CPDE_TextPageSelector* sel = selector(page);
    if (!sel)
        return;
    sel->SelectRange(first, last);
    sel->SetCharRange(first, last);
    listPage(page);
}

void CPDE_TextSelectTool::drawingPass()
{
    for (int p : m_pages) {
        CPDE_TextPageSelector* sel = selector(p);
        if (!sel)
            continue;
        ITextSelectPageView* view = m_doc->GetPageView(p);
        if (view && view->IsRendering()) {
            // Only the difference between the new and the painted selection is touched. If the
            // highlight covered pixels 0 to 49 of a line and now covers 0 to 79, just 50 to 79 are
            // switched on and nothing is switched off.
            const QRegion added = regionOf(view, sel->m_selected);
            const QRegion old = regionOf(view, sel->m_painted);
            view->HighlightRegion(added - old, true, false);
            if (!sel->m_painted.empty())
                view->HighlightRegion(old - added, false, false);
        }
        // Recorded even when the page has no rendering view, so the next pass compares with the
        // current selection.
        sel->m_painted = sel->m_selected;
    }
    // Pages may leave the list only after the loop above, or their highlight would never be
    // removed. Going backwards keeps the indexes still to be visited valid while entries are
    // erased.
    for (auto i = m_pages.size(); i-- > 0;) {
        CPDE_TextPageSelector* sel = selector(m_pages[i]);
        if (!sel || !sel->HasSelection())
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
    }
    // Caret and selection are not shown together. The caret comes back only if it was hidden, a
    // view is current and the focus is on a character.
    if (HasSelection()) {
        m_doc->HideCaret();
        m_caretShown = false;
    } else if (!m_caretShown && m_current && m_focus.index >= 0) {
        m_caretShown = true;
        m_doc->ShowCaret(m_focusPage, m_focus);
    }
}

void CPDE_TextSelectTool::refreshOtherViews()
{
    for (int p : m_pages)
        if (CPDE_TextPageSelector* sel = selector(p))
            m_doc->InvalidateRectsInOtherViews(p, sel->m_selected);
}

void CPDE_TextSelectTool::fullReset()
{
    ResetSelection();
    m_current = nullptr;
    m_selectAll = m_caretShown = m_rectMoved = false;
    m_dragOrigin = m_dragPoint = {};
    m_focus = m_anchor = CPDE_TextCaret {};
    m_focusPage = m_anchorPage = m_pressPage = -1;
    m_mode = 0;
    m_cursor = 0;
}

void CPDE_TextSelectTool::ResetSelection()
{
    // Forgets the selection without a drawing pass, so nothing here takes a highlight off the
    // screen. Pointers obtained from selector() are invalid afterwards.
    m_records.clear();
    m_pages.clear();
}

int CPDE_TextSelectTool::OnPagesChanged()
{
    fullReset();
    setCursor(0);
    return 1;
}

void CPDE_TextSelectTool::OnDraw()
{
    // The window paints the selection in its own paint; asking for a repaint from the end of
    // that paint would paint again at once, for as long as a selection is shown.
}

int CPDE_TextSelectTool::HasSelection()
{
    // Under select-all the pages may not be filled yet, so the answer rests on whether a page with
    // text was found. Otherwise the rectangles decide, not the character ranges, so a selection
    // made by SelectTextInRects counts as well.
    if (m_selectAll)
        return m_firstTextPage >= 0 ? 1 : 0;
    for (int p : m_pages) {
        auto it = m_records.find(p);
        if (it != m_records.end() && !it->second->m_selected.empty())
            return 1;
    }
    return 0;
}

QString CPDE_TextSelectTool::GetSelectedText()
{
    QString out;
    // Select-all reads the text pages directly, since selectors exist only for pages already asked
    // for. The user value is set just around each read and put back to 0, because the same text
    // page object serves other callers.
    if (m_selectAll) {
        for (int p = 0; p < m_doc->CountPages(); ++p) {
            IReader_TextPage* text = m_doc->GetTextPage(p);
            if (!text)
                continue;
            text->SetUserValue(m_copyFlag);
            out += text->GetText(0, text->CountChars());
            text->SetUserValue(0);
        }
        return out;
    }
    for (int p : m_pages) {
        CPDE_TextPageSelector* sel = selector(p);
        if (!sel)
            continue;
        sel->m_page->SetUserValue(m_copyFlag);
        out += sel->GetSelectedText();
        sel->m_page->SetUserValue(0);
    }
    return out;
}

void CPDE_TextSelectTool::ClearPageSelection(int page)
{
    if (CPDE_TextPageSelector* sel = selector(page)) {
        sel->m_ranges.clear();
        sel->m_added.clear();
    }
}

CFX_FloatRect CPDE_TextSelectTool::pageBox8(ITextSelectPageView* view, int x, int y)
{
    // A box of 8 by 8 device pixels with the point as its upper left corner: (100, 200) reaches to
    // (108, 208). Its size in page space therefore changes with the zoom.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view->DevicePointToPage(x, y, &x0, &y0);
    view->DevicePointToPage(x + 8, y + 8, &x1, &y1);
    return normalized({x0, y0, x1, y1});
}

bool CPDE_TextSelectTool::hitsSelection(ITextSelectPageView* view, int x, int y)
{
    // Goes through shownSelector so that under select-all a page not yet drawn still reports its
    // text as selected.
    CPDE_TextPageSelector* sel = shownSelector(view->GetPageIndex());
    if (!sel)
        return false;
    const Rect box = pageBox8(view, x, y);
    for (const Rect& r : sel->m_selected)
        if (intersects(r, box))
            return true;
    return false;
}

int CPDE_TextSelectTool::caretNear(ITextSelectPageView* view, int x, int y, CPDE_TextCaret& caret)
{
    CPDE_TextPageSelector* sel = selector(view->GetPageIndex());
    if (!sel)
        return -1;
    float px = 0, py = 0;
    view->DevicePointToPage(x, y, &px, &py);
    // Returns the index of the character found within the tolerance, or -1, in which case the
    // caret is left untouched.
    const int index = sel->m_page->GetIndexAtPos(px, py, 8, 8);
    if (index < 0)
        return -1;
    PDE_CharInfo info;
    sel->m_page->GetCharInfo(index, info);
    const Rect& b = info.box;
    // The left half of the character, middle included, gives the caret before it and the right
    // half the caret after it. With a box from 100 to 110, x = 105 gives 1 and x = 106 gives 0. A
    // box without area always gives the caret before.
    const int lead = (b.width() <= 0 || b.height() <= 0 || px <= (b.x0 + b.x1) / 2) ? 1 : 0;
    sel->m_page->GetCaretAtIndex(index, caret, lead, px, py);
    return index;
}

void CPDE_TextSelectTool::OnLButtonDown(ITextSelectPageView* view, int x, int y, bool noCaret)
{
    // The press picks a mode that OnMouseMove and OnLButtonUp then follow: 1 for a press on the
    // existing selection, 2 for a text drag, 3 for a rectangle drag, and 0 when idle.
    const int page = view->GetPageIndex();
    CPDE_TextPageSelector* sel = selector(page);
    if (!sel)
        return;
    // Until the button is released OnKeyDown swallows keys, so the keyboard cannot move the focus
    // in the middle of a drag.
    m_busy = true;
    m_dragOrigin = m_dragPoint = {x, y};
    m_dragAnchor = CPDE_TextCaret {};
    const Qt::KeyboardModifiers mods = m_doc->KeyboardModifiers();
    if (hitsSelection(view, x, y)) {
        // A press on the selection soon after a double click is a third click and selects the
        // line. With a double click at tick 5000 and a limit of 500, a press at 5400 does so and
        // one at 5600 does not. The time is then cleared, so a fourth click is not taken for
        // another third one.
        if (m_lastDblClk >= 0 && m_doc->TickCount() - m_lastDblClk < m_dblClkTime) {
            CPDE_TextCaret caret;
            const int index = caretNear(view, x, y, caret);
            int s = 0, e = 0;
            if (index >= 0 && sel->m_page->GetLineRange(index, s, e)) {
                selectOnly(page, s, e);
                drawingPass();
            }
            m_lastDblClk = -1;
            m_dblClkTime = 0;
        } else {
            m_mode = 1;
            // The selection stays as it is for now; a drag or the release decides what becomes of
            // it. A page of -1 notes that no character was near, which keeps OnMouseMove from
            // starting a drag.
            m_pressPage = caretNear(view, x, y, m_pressCaret) >= 0 ? page : -1;
            setCursor(2);
            view->SetCapture(true);
        }
        return;
    }
    CPDE_TextCaret caret;
    const int index = caretNear(view, x, y, caret);
    // The previous gesture dragged out a rectangle. Its selection and the focus it set are dropped
    // before this press is interpreted.
    if (m_rectMoved) {
        clearDocumentSelection();
        m_focus = CPDE_TextCaret {};
        m_rectMoved = false;
    }
    // Away from text, or with Alt held, the drag selects by rectangle. The focus is unset so that
    // no caret appears and keys are declined until the rectangle touches text.
    if (index < 0 || (mods & Qt::AltModifier)) {
        clearDocumentSelection();
        m_current = view;
        m_doc->HideCaret();
        m_caretShown = false;
        if (index >= 0) {
            m_anchor = caret;
            m_anchorPage = page;
        }
        m_focus = CPDE_TextCaret {};
        m_mode = 3;
        setCursor(3);
    } else {
        m_mode = 2;
        setCursor(1);
        sel->m_wholePage = false;
        m_current = view;
        // A plain press, or one with no anchor yet, starts a new selection here. With Shift and an
        // anchor, the anchor stays and only the focus moves.
        if (m_anchor.index < 0 || !(mods & Qt::ShiftModifier)) {
            if (m_anchor.index >= 0)
                clearDocumentSelection();
            m_focus = m_anchor = caret;
            m_focusPage = m_anchorPage = page;
            float px = 0, py = 0;
            view->DevicePointToPage(x, y, &px, &py);
            m_dragAnchor = CPDE_TextCaret {};
            // The zero tolerance means this anchor is set only when the press is right on a
            // character. OnMouseMove puts it in place of m_anchor when the drag first reaches
            // another caret, so that both ends come from GetCaretNearPoint.
            if (sel->m_page->GetIndexAtPos(px, py, 0, 0) >= 0)
                sel->m_page->GetCaretNearPoint(px, py, m_dragAnchor);
            if (!noCaret) {
                m_caretShown = true;
                m_doc->ShowCaret(page, m_focus);
            }
        } else {
            sel->m_page->GetCaretAtIndex(index, m_focus, 1, -1, -1);
            m_focusPage = page;
            if (selectBetween(m_anchorPage, m_anchor, m_focusPage, m_focus))
                drawingPass();
        }
    }
    view->SetCapture(true);
}

void CPDE_TextSelectTool::OnMouseMove(ITextSelectPageView* view, int x, int y)
{
    const int page = view->GetPageIndex();
    CPDE_TextPageSelector* sel = selector(page);
    switch (m_mode) {
    case 0: {
        CPDE_TextCaret caret;
        if (hitsSelection(view, x, y))
            setCursor(2);
        else if (m_doc->KeyboardModifiers() & Qt::AltModifier)
            setCursor(3);
        else
            setCursor(caretNear(view, x, y, caret) >= 0 ? 1 : 0);
        return;
    }
    case 1:
        // A drag that starts inside the selection selects afresh from the press.
        if ((QPoint(x, y) - m_dragOrigin).manhattanLength() < kDragStart || m_pressPage < 0) {
            setCursor(2);
            return;
        }
        clearDocumentSelection();
        // The press position becomes the anchor, and falling through lets this same move already
        // extend the selection to the pointer.
        m_focus = m_anchor = m_pressCaret;
        m_focusPage = m_anchorPage = m_pressPage;
        m_mode = 2;
        setCursor(1);
        m_current = view;
        [[fallthrough]];
    case 2: {
        if (!sel)
            return;
        float px = 0, py = 0;
        view->DevicePointToPage(x, y, &px, &py);
        // The caret nearest the pointer in reading order, whatever path the drag took.
        CPDE_TextCaret caret;
        const bool found = sel->m_page->GetCaretNearPoint(px, py, caret) != 0;
        // Moves that stay on the same caret are ignored, which saves rebuilding the ranges and
        // painting for each pixel.
        if (found &&
            (caret.index != m_focus.index || caret.leading != m_focus.leading ||
                page != m_focusPage)) {
            if (m_dragAnchor.index >= 0)
                m_anchor = m_dragAnchor;
            m_dragAnchor = CPDE_TextCaret {};
            m_focus = caret;
            m_focusPage = page;
            m_current = view;
            if (selectBetween(m_anchorPage, m_anchor, m_focusPage, m_focus))
                drawingPass();
        }
        const QRect client = view->GetClientRect();
        // Outside the window area each move scrolls by 20 on the axes that were left: a pointer to
        // the left and below gives (-20, 20).
        if (!client.contains(x, y)) {
            const int dx = x < client.left() ? -20 : (x > client.right() ? 20 : 0);
            const int dy = y < client.top() ? -20 : (y > client.bottom() ? 20 : 0);
            m_doc->ScrollBy(dx, dy);
        }
        return;
    }
    case 3: {
        if (!sel)
            return;
        // The band shown at the end of one move is passed again at the start of the next, or by
        // OnLButtonUp on release. m_dragPoint must therefore still hold the old position here.
        view->DrawRubberBand(QRect(m_dragOrigin, m_dragPoint).normalized());
        m_dragPoint = {x, y};
        m_rectMoved = true;
        const QRect band = QRect(m_dragOrigin, m_dragPoint).normalized();
        if (m_dragOrigin == m_dragPoint) {
            clearDocumentSelection();
        } else {
            // A rectangle selection lives on a single page, the one under the pointer, so the
            // others are emptied.
            leaveSelectAll();
            for (int p : m_pages)
                if (p != page)
                    if (CPDE_TextPageSelector* other = selector(p))
                        other->Clear();
            listPage(page);
            sel->SelectInRect(view->DeviceRectToPage(band));
            // The focus goes to the first character touched, which gives keyboard movement a place
            // to start from afterwards.
            if (!sel->m_ranges.empty())
                sel->m_page->GetCaretAtIndex(sel->m_ranges.front().first, m_focus, 1, -1, -1);
            m_focusPage = page;
            drawingPass();
        }
        view->DrawRubberBand(band);
        return;
    }
    default:
        return;
    }
}

void CPDE_TextSelectTool::OnLButtonUp(ITextSelectPageView* view, int x, int y)
{
    if (HasSelection() && !m_doc->IsTextSelectionCurrent())
        m_doc->SetTextSelection();
    const int page = view->GetPageIndex();
    // The mode is still 1 only if no drag began, so a simple click on the selection removes it.
    if (m_mode == 1 && hitsSelection(view, x, y))
        clearDocumentSelection();
    setCursor(hitsSelection(view, x, y) ? 2 : 1);
    if (CPDE_TextPageSelector* sel = selector(page)) {
        if (m_mode == 3) {
            const QRect band = QRect(m_dragOrigin, m_dragPoint).normalized();
            view->DrawRubberBand(band);
            // Storing the rectangle switches copying to the text inside it. A press without a move
            // has no rectangle to store.
            if (m_rectMoved)
                sel->SetRect(view->DeviceRectToPage(band));
        } else if (m_mode == 2 && m_anchorPage == page && m_focusPage == page) {
            sel->SetCharRange(m_anchor.index, m_focus.index);
        }
        sel->m_wholePage = false;
    }
    refreshOtherViews();
    m_mode = 0;
    view->SetCapture(false);
    m_busy = false;
}

void CPDE_TextSelectTool::OnLButtonDblClk(ITextSelectPageView* view, int x, int y)
{
    if (m_mode == 3)
        return;
    const int page = view->GetPageIndex();
    CPDE_TextCaret caret;
    const int index = caretNear(view, x, y, caret);
    CPDE_TextPageSelector* sel = selector(page);
    int s = 0, e = 0;
    if (index < 0 || !sel || !sel->m_page->GetWordRange(index, s, e))
        return;
    selectOnly(page, s, e);
    m_doc->HideCaret();
    m_caretShown = false;
    drawingPass();
    // Lets OnLButtonDown recognise a third click; the word just selected makes that press land on
    // the selection.
    m_lastDblClk = m_doc->TickCount();
    m_dblClkTime = m_doc->DoubleClickTime();
}

int CPDE_TextSelectTool::OnRButtonUp(ITextSelectPageView* view, int x, int y)
{
    if (!hitsSelection(view, x, y)) {
        clearDocumentSelection();
        return 0;
    }
    const int chosen = m_doc->TrackContextMenu(view, QPoint(x, y), m_doc->CanCopy());
    // The permission is asked for again after the menu closes, not only when it is built.
    if (chosen == kCopyId && m_doc->CanCopy())
        CopySelection(0);
    else if (chosen == kSelectAllId)
        SelectAll();
    return 1;
}

int CPDE_TextSelectTool::OnKeyDown(int key, unsigned flags, bool showCaret)
{
    (void)flags;
    // Returns 1 when the key is used up and 0 when the caller may handle it. Keys during a drag
    // are used up; without a focus caret they are declined.
    if (m_busy)
        return 1;
    if (!m_current || m_focus.index < 0)
        return 0;
    const Qt::KeyboardModifiers mods = m_doc->KeyboardModifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int pages = m_doc->CountPages();
    CPDE_TextPageSelector* sel = selector(m_focusPage);
    if (!sel)
        return 0;
    IReader_TextPage* text = sel->m_page;
    CPDE_TextCaret moved;
    int newPage = m_focusPage;
    bool ok = false;
    // The nearest page with text from `from` in steps of `step`; -1 when none.
    auto pageWithText = [&](int from, int step) {
        for (int p = from; p >= 0 && p < pages; p += step)
            if (pageHasText(p))
                return p;
        return -1;
    };
    // startOf and endOf take a page from pageWithText, which has already checked that its selector
    // exists and has text. The -1 of a failed search simply becomes false.
    auto startOf = [&](int p, int leading) {
        if (p < 0)
            return false;
        newPage = p;
        return selector(p)->m_page->GetTextStartCaret(moved, leading) != 0;
    };
    auto endOf = [&](int p, int leading) {
        if (p < 0)
            return false;
        newPage = p;
        return selector(p)->m_page->GetTextEndCaret(moved, leading) != 0;
    };
    switch (key) {
    case Qt::Key_PageUp:
        if (!ctrl)
            return 0;
        ok = startOf(pageWithText(m_focusPage - 1, -1), 1);
        break;
    case Qt::Key_PageDown:
        if (!ctrl)
            return 0;
        ok = startOf(pageWithText(m_focusPage + 1, 1), 1);
        break;
    case Qt::Key_Home:
        ok = ctrl ? startOf(pageWithText(0, 1), 1) : text->GetLineStartCaret(m_focus, moved) != 0;
        break;
    case Qt::Key_End:
        ok = ctrl ? endOf(pageWithText(pages - 1, -1), 0)
                  : text->GetLineEndCaret(m_focus, moved) != 0;
        break;
    case Qt::Key_Left:
        ok = (ctrl ? text->GetPrevWordCaret(m_focus, moved)
                   : text->GetPrevCharCaret(m_focus, moved)) != 0;
        // At the start of a page the caret goes on to the end of the nearest earlier page with
        // text: from page 5, with page 4 blank, it lands on page 3. The other arrow keys cross
        // pages in the same way.
        if (!ok)
            ok = endOf(pageWithText(m_focusPage - 1, -1), 0);
        break;
    case Qt::Key_Right:
        ok = (ctrl ? text->GetNextWordCaret(m_focus, moved)
                   : text->GetNextCharCaret(m_focus, moved)) != 0;
        if (!ok)
            ok = startOf(pageWithText(m_focusPage + 1, 1), 1);
        break;
    case Qt::Key_Up:
        ok = text->GetPrevLineCaret(m_focus, moved) != 0;
        if (!ok)
            ok = endOf(pageWithText(m_focusPage - 1, -1), 1);
        break;
    case Qt::Key_Down:
        ok = text->GetNextLineCaret(m_focus, moved) != 0;
        if (!ok)
            ok = startOf(pageWithText(m_focusPage + 1, 1), 0);
        break;
    default:
        return 0;
    }
    // The key was understood but there is nowhere to go, so it is used up and the focus stays.
    if (!ok)
        return 1;
    if (ITextSelectPageView* view = m_doc->GetPageView(newPage)) {
        const QRect client = view->GetClientRect();
        const QPoint centre = view->PageRectToDevice(moved.rect()).center();
        // Scrolls by the distance between the old and new caret, so the caret keeps its place in
        // the window: from (300, 700) to (300, 1500) scrolls by (0, 800). This has to run before
        // m_focus and m_current are replaced.
        if (!client.contains(centre) && m_current) {
            const QPoint old = m_current->PageRectToDevice(m_focus.rect()).center();
            m_doc->ScrollBy(centre.x() - old.x(), centre.y() - old.y());
        }
        m_current = view;
    }
    m_focus = moved;
    m_focusPage = newPage;
    m_doc->HideCaret();
    m_caretShown = false;
    if (shift) {
        if (selectBetween(m_anchorPage, m_anchor, m_focusPage, m_focus))
            drawingPass();
        refreshOtherViews();
        if (HasSelection() && !m_doc->IsTextSelectionCurrent())
            m_doc->SetTextSelection();
    } else {
        // Without Shift the anchor follows the focus and the selection goes. ShowCaret comes last
        // because clearing the selection hides the caret.
        m_anchor = m_focus;
        m_anchorPage = m_focusPage;
        clearDocumentSelection();
        if (showCaret) {
            m_caretShown = true;
            m_doc->ShowCaret(m_focusPage, m_focus);
        }
    }
    return 1;
}

int CPDE_TextSelectTool::GetPageSelectionRects(int page, CFX_RectArray& rects)
{
    CPDE_TextPageSelector* sel = shownSelector(page);
    rects = sel ? sel->m_selected : CFX_RectArray {};
    return rects.empty() ? 0 : 1;
}

int CPDE_TextSelectTool::GetPageSelectionCharRects(int page, CFX_QuadArray& quads)
{
    quads.clear();
    if (CPDE_TextPageSelector* sel = shownSelector(page))
        sel->GetQuads(quads);
    return quads.empty() ? 0 : 1;
}

int CPDE_TextSelectTool::GetSelectedPageRange(int& first, int& last)
{
    // Select-all reports everything from the first page with text to the end of the document, so a
    // first text page of 2 among 10 gives 2 to 9 and a count of 8.
    if (m_selectAll && m_firstTextPage >= 0) {
        first = m_firstTextPage;
        last = m_doc->CountPages() - 1;
        return last - first + 1;
    }
    // The count is the number of listed pages, which can be smaller than the span: 3 and 5 around
    // a page without text give 2. With no pages the result is 0, with last below first.
    first = m_doc->CountPages();
    last = -1;
    for (int p : m_pages) {
        first = std::min(first, p);
        last = std::max(last, p);
    }
    return int(m_pages.size());
}

int CPDE_TextSelectTool::GetCaretAtPoint(int page, float x, float y, CPDE_TextCaret& caret)
{
    CPDE_TextPageSelector* sel = selector(page);
    return sel ? sel->m_page->GetCaretAtPoint(x, y, caret) : 0;
}

int CPDE_TextSelectTool::GetFocusCaret(int& page, CPDE_TextCaret& caret)
{
    // The result is 1 even without a focus, so callers have to check the index of the caret for
    // -1. Without a current view the page is 0.
    page = m_current ? m_current->GetPageIndex() : 0;
    caret = m_focus;
    return 1;
}

void CPDE_TextSelectTool::SelectBetweenCarets(
    int anchorPage, const CPDE_TextCaret& anchor, int focusPage, const CPDE_TextCaret& focus)
{
    // The carets are stored before the view is looked up, so they are kept even if the page has no
    // view and nothing gets selected.
    m_anchor = anchor;
    m_anchorPage = anchorPage;
    m_focus = focus;
    m_focusPage = focusPage;
    ITextSelectPageView* view = m_doc->GetPageView(focusPage);
    if (!view)
        return;
    m_current = view;
    clearDocumentSelection();
    if (selectBetween(anchorPage, anchor, focusPage, focus))
        drawingPass();
}

void CPDE_TextSelectTool::ClearSelection()
{
    // Must come first: drawingPass asks HasSelection, which would still say yes under select-all.
    // The other views are told next, while the rectangles they have to repaint still exist.
    m_selectAll = false;
    refreshOtherViews();
    for (int p : m_pages)
        if (CPDE_TextPageSelector* sel = selector(p))
            sel->Clear();
    drawingPass();
    // Repeated after the drawing pass, which shows the caret again once the selection is gone.
    m_doc->HideCaret();
    m_caretShown = false;
}

void CPDE_TextSelectTool::SelectAll()
{
    if (m_doc->IsDynamicXFA() || m_selectAll)
        return;
    // Pages of the old selection stay listed until the drawing pass takes their highlight off.
    for (int p : m_pages)
        if (CPDE_TextPageSelector* sel = selector(p))
            sel->Clear();
    drawingPass();
    // The search stops at the first page with text, so a long document is not read as a whole
    // here. If no page has text the value stays -1 and HasSelection answers 0.
    m_firstTextPage = -1;
    for (int p = 0, pages = m_doc->CountPages(); p < pages && m_firstTextPage < 0; ++p)
        if (pageHasText(p))
            m_firstTextPage = p;
    m_selectAll = true;
    if (HasSelection()) {
        m_doc->HideCaret();
        m_caretShown = false;
        if (!m_doc->IsTextSelectionCurrent())
            m_doc->SetTextSelection();
    }
    m_doc->RepaintPages();
}

void CPDE_TextSelectTool::SelectTextInRects(ITextSelectPageView* view, const CFX_RectArray& rects)
{
    ClearSelection();
    const int page = view->GetPageIndex();
    CPDE_TextPageSelector* sel = selector(page);
    if (!sel)
        return;
    m_current = view;
    listPage(page);
    // Only rectangles are set, without character ranges, so the highlight appears but GetQuads and
    // GetSelectedText, which work from ranges, have nothing to go on.
    sel->m_added.insert(sel->m_added.end(), rects.begin(), rects.end());
    sel->m_selected = sel->m_added;
    drawingPass();
}

void CPDE_TextSelectTool::SelectCharRange(ITextSelectPageView* view, int a, int b)
{
    ClearSelection();
    // Two negative indexes stop here. If just one is negative, SelectRange receives it as the
    // lower bound and leaves the page empty.
    if (a < 0 && b < 0)
        return;
    const int page = view->GetPageIndex();
    CPDE_TextPageSelector* sel = selector(page);
    if (!sel)
        return;
    m_current = view;
    listPage(page);
    sel->SelectRange(std::min(a, b), std::max(a, b));
    drawingPass();
}

int CPDE_TextSelectTool::GetFirstSelectionRect(int& page, CFX_FloatRect& rect)
{
    // Called for its effect: it fills and lists the first text page if the window has not asked
    // for it yet, so that the loop below finds a rectangle.
    if (m_selectAll && m_firstTextPage >= 0)
        shownSelector(m_firstTextPage);
    for (int p : m_pages) {
        auto it = m_records.find(p);
        if (it != m_records.end() && !it->second->m_selected.empty()) {
            page = p;
            rect = it->second->m_selected.front();
            return 1;
        }
    }
    return 0;
}

void CPDE_TextSelectTool::CopyTextToClipboard(const QString& text)
{
    PDE_TEXTCOPY_DATA data;
    data.text = text;
    m_doc->NotifyBeforeCopyText();
    m_doc->SetClipboard(BuildCopyMimeData(data, m_export));
}

void CPDE_TextSelectTool::CopySelection(int flag)
{
    (void)flag;
    m_copyFlag = 1;
    PDE_TEXTCOPY_DATA data;
    std::vector<int> pages;
    if (m_selectAll) {
        for (int p = std::max(m_firstTextPage, 0), n = m_doc->CountPages(); p < n; ++p)
            pages.push_back(p);
    } else {
        pages = m_pages;
    }
    // The pages' text, then the rich text written from its runs: two halves of one bar.
    const int count = int(pages.size());
    // Reading the pages takes the steps from 0 to count - 1, and writing the runs takes those from
    // count on.
    m_doc->BeginProgress(2 * count);
    m_doc->SetProgressText(QStringLiteral("Copying"));
    bool cancelled = false;
    for (int i = 0; i < count; ++i) {
        if (!m_doc->ProgressStep(i)) {
            cancelled = true;
            break;
        }
        const int p = pages[std::size_t(i)];
        IReader_TextPage* text = nullptr;
        std::vector<std::pair<int, int>> ranges;
        CFX_FloatRect rect;
        if (m_selectAll) {
            text = m_doc->GetTextPage(p);
            if (!text || text->CountChars() == 0)
                continue;
            ranges = {{0, text->CountChars() - 1}};
        } else {
            CPDE_TextPageSelector* sel = selector(p);
            if (!sel)
                break;
            text = sel->m_page;
            rect = sel->m_rect;
            // Inverted ranges are dropped and the rest sorted, so the runs are collected in index
            // order.
            for (const auto& [a, b] : sel->m_ranges)
                if (b >= a)
                    ranges.emplace_back(a, b);
            std::sort(ranges.begin(), ranges.end());
        }
        text->SetUserValue(m_copyFlag);
        if (!rect.isEmpty()) {
            // A rectangle selection copies the text inside the rectangle, as plain text.
            data.text += text->GetTextInRect(rect.x0, rect.x1, rect.y0, rect.y1);
        } else {
            // Under select-all the break goes before a page, because pages without text are
            // skipped and it is not known which one with text is the last. Otherwise it is added
            // after each page but the final one.
            if (m_selectAll && !data.runs.empty())
                data.AppendLineBreak();
            CollectPageRuns(text, ranges, m_export, data);
        }
        text->SetUserValue(0);
        if (!m_selectAll && !data.runs.empty() && i + 1 < count)
            data.AppendLineBreak();
    }
    m_copyFlag = 0;
    if (cancelled) {
        // A cancelled copy leaves the clipboard as it was.
    } else if (!data.text.isEmpty() || !data.runs.empty()) {
        m_doc->NotifyBeforeCopyText();
        // At least 1, because the progress callback divides by it. With 4 pages and 200 runs,
        // position 50 maps to step 4 + 50 * 4 / 200 = 5.
        const std::size_t runs = std::max<std::size_t>(data.runs.size(), 1);
        m_doc->SetClipboard(BuildCopyMimeData(data, m_export, [this, count, runs](int pos) {
            return m_doc->ProgressStep(count + int(std::size_t(pos) * std::size_t(count) / runs));
        }));
    } else {
        // Unlike a cancelled copy, a finished one that found no text replaces the clipboard with
        // empty data.
        m_doc->SetClipboard(std::make_unique<QMimeData>());
    }
    m_doc->EndProgress();
}

int CPDE_TextSelectTool::IsTextAtPoint(ITextSelectPageView* view, int x, int y)
{
    CPDE_TextCaret caret;
    return caretNear(view, x, y, caret) >= 0 ? 1 : 0;
}

int CPDE_TextSelectTool::IsPointInSelection(float x, float y, int page)
{
    CPDE_TextPageSelector* sel = shownSelector(page);
    if (!sel)
        return 0;
    // Tests the exact page point, edges included, without the 8-pixel box that hitsSelection uses
    // for the mouse.
    for (const Rect& r : sel->m_selected)
        if (!r.isEmpty() && x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)
            return 1;
    return 0;
}
