/*
 * Keeps, for each page of each document, the list of paragraph records and the page's object list
 * that their text pointers lead into, and builds both on the first request. A build gathers
 * candidate rectangles from the page's stored ones and two analysis passes, gives each top-level
 * text object to the first record that fits, splits lines grouped beside a taller object, then
 * tightens the rectangles and drops what shows nothing. The page dictionary holds rectangles and
 * link groups without record ids, so a record is found there by its rectangle, and a changed or
 * deleted rectangle has to be carried over using its old value. Record list and object list are
 * stored and removed together, since the records hold plain pointers.
 */
#include "contentedit/ce_para_store.h"

#include "contentedit/ce_para_streams.h"
#include "contentedit/ce_text_analyzer.h"
#include "document/marked_content.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

using qx::contentedit::IntersectRect;
using qx::contentedit::RectsMatch;
using qx::contentedit::UnionRect;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

// How far a record's rectangle may lie from a stored or linked one and still count as the same. As
// the rectangle is the key between them, a looser value could join neighbours and a tighter one
// could lose entries to rounding.
constexpr float kStoredTolerance = 0.001f;

// A page's place in the PDF document together with its dictionary. Callers test valid() before
// they read or write stored rectangles and links.
struct PageRef {
    qx::pdfcore::Document* pdf = nullptr;
    int index = -1;
    Object dict;
    bool valid() const { return pdf && !dict.isNull(); }
};

// Each failure (null argument, no PDF document, an index outside the page count, a dictionary that
// cannot be read) gives a reference that is not valid. Callers then work in memory and leave the
// page dictionary alone.
PageRef pageRef(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    PageRef ref;
    if (!doc || !page)
        return ref;
    ref.pdf = doc->GetPDFDocument();
    ref.index = page->GetPageIndex();
    if (!ref.pdf || ref.index < 0 || ref.index >= ref.pdf->pageCount())
        return {};
    try {
        ref.dict = qx::pdfcore::pageDictionary(*ref.pdf, ref.index);
    } catch (...) {
        return {};
    }
    return ref;
}

// A null object gets a default box, so records with slots nulled by RefreshObjectsFromIndices can
// still be sorted and tested.
Rect boxOf(const TextObject* object)
{
    return object ? object->bounds() : Rect {};
}

bool containsInclusive(const Rect& r, float x, float y)
{
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

// Rectangles that merely touch do not overlap: x ranges 0 to 10 and 10 to 20 share a width of 0,
// which is not above 0.001.
bool overlaps(const Rect& a, const Rect& b)
{
    auto test = [](const Rect& p, const Rect& q) {
        Rect i = IntersectRect(p, q);
        return i.width() > 0.001f && i.height() > 0.001f;
    };
    return test(a, b) || test(b, a);
}

// A rectangle without width or height passes; an inverted one does not. RectGrid needs this, as a
// NaN or infinite edge has no cell.
bool finiteRect(const Rect& r)
{
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) &&
        std::isfinite(r.y1) && r.x0 <= r.x1 && r.y0 <= r.y1;
}

// Rectangles indexed by the cells of a grid they touch (edges included), so that a lookup
// reads only those near the rectangle asked about. Rectangles that are not finite, inverted or
// cover much of the grid are read by every lookup.
class RectGrid {
public:
    explicit RectGrid(const std::vector<Rect>& rects)
        : m_count(rects.size())
    {
        bool any = false;
        for (const Rect& r : rects) {
            if (!finiteRect(r))
                continue;
            // Only finite rectangles shape the extent; a single infinite edge would otherwise make
            // the cell size useless for all the others.
            m_extent = any ? UnionRect(m_extent, r) : r;
            any = true;
        }
        // About one cell a rectangle, shaped like the area the rectangles cover.
        const double n = double(std::min<size_t>(rects.size(), 1 << 16));
        const double w = double(m_extent.x1) - double(m_extent.x0);
        const double h = double(m_extent.y1) - double(m_extent.y0);
        double columns = n;
        if (!(w > 0))
            columns = 1;
        else if (h > 0)
            columns = std::sqrt(n * w / h);
        // For 100 rectangles covering 600 by 800 this is the root of 75, rounded to 9 columns,
        // then 11 rows. Without width there is one column, without height one row, and an empty
        // list still gets one cell, so a lookup has a cell to read.
        m_columns = int(std::clamp(std::round(columns), 1.0, n > 1 ? n : 1.0));
        m_rows = std::max(1, int(n / m_columns));
        m_cells.resize(size_t(m_columns) * size_t(m_rows));
        // Bounds how many cells one rectangle is entered in: 64 for a grid of up to 256 cells, a
        // quarter of the cells beyond that. Larger rectangles go to m_always.
        const size_t wide = std::max<size_t>(64, m_cells.size() / 4);
        for (size_t k = 0; k < rects.size(); ++k) {
            const Rect& r = rects[k];
            // The end of -1 stays for a rectangle that is not finite and sends it to m_always
            // below.
            int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
            if (finiteRect(r)) {
                cx0 = cell(r.x0, m_extent.x0, m_extent.x1, m_columns);
                cx1 = cell(r.x1, m_extent.x0, m_extent.x1, m_columns);
                cy0 = cell(r.y0, m_extent.y0, m_extent.y1, m_rows);
                cy1 = cell(r.y1, m_extent.y0, m_extent.y1, m_rows);
            }
            if (cx1 < 0 || size_t(cx1 - cx0 + 1) * size_t(cy1 - cy0 + 1) > wide) {
                m_always.push_back(int(k));
                continue;
            }
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x)
                    m_cells[size_t(y) * size_t(m_columns) + size_t(x)].push_back(int(k));
        }
    }

    // The lowest index whose rectangle `accept` takes, among those that may touch `query`
    // grown by `margin` on every side; -1 when none.
    template <class Accept> int first(const Rect& query, float margin, const Accept& accept) const
    {
        // Taking the smaller and larger edge lets an inverted query work too. When the grown query
        // is not finite, all rectangles are tried in index order, which gives the same lowest
        // index without the grid.
        if (!finiteRect({std::min(query.x0, query.x1) - margin,
                std::min(query.y0, query.y1) - margin, std::max(query.x0, query.x1) + margin,
                std::max(query.y0, query.y1) + margin})) {
            for (size_t k = 0; k < m_count; ++k)
                if (accept(int(k)))
                    return int(k);
            return -1;
        }
        const int cx0 =
            cell(std::min(query.x0, query.x1) - margin, m_extent.x0, m_extent.x1, m_columns);
        const int cx1 =
            cell(std::max(query.x0, query.x1) + margin, m_extent.x0, m_extent.x1, m_columns);
        const int cy0 =
            cell(std::min(query.y0, query.y1) - margin, m_extent.y0, m_extent.y1, m_rows);
        const int cy1 =
            cell(std::max(query.y0, query.y1) + margin, m_extent.y0, m_extent.y1, m_rows);
        // Starts with the rectangles no cell lists; without them a page-wide record would be
        // missed.
        std::vector<int> candidates = m_always;
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x) {
                const auto& c = m_cells[size_t(y) * size_t(m_columns) + size_t(x)];
                candidates.insert(candidates.end(), c.begin(), c.end());
            }
        // A rectangle lying in several cells is collected several times, and cells are not visited
        // in index order. Sorting and removing repeats calls `accept` once per rectangle and makes
        // the first one taken the lowest index, on which the precedence of records in
        // BuildPageParagraphs rests.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (int k : candidates)
            if (accept(k))
                return k;
        return -1;
    }

private:
    // Maps a coordinate to its column or row. With 9 columns over 0 to 600 a cell is about 66.7
    // wide, so 210 falls in cell 3, and 600 itself is clamped from 9 to 8. Values outside the
    // extent go to the border cells, so a query beyond the edge still meets the rectangles there.
    // An extent of no size has cell 0 alone.
    static int cell(float v, float from, float to, int count)
    {
        const double size = (double(to) - double(from)) / count;
        if (!(size > 0))
            return 0;
        const double c = std::floor((double(v) - double(from)) / size);
        return int(std::clamp(c, 0.0, double(count - 1)));
    }

    size_t m_count;
    Rect m_extent;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_always;
};

}  // namespace

// Record-list operations

void RecomputeParagraphRect(CPDE_CE_ParaRecord& record, bool unite)
{
    // An object showing nothing (a space without width, no characters) has an empty box at the
    // origin: it would stretch the frame to the page's corner.
    bool any = false;
    Rect r;
    for (const TextObject* object : record.objects) {
        if (!object || object->bounds().isEmpty())
            continue;
        r = any ? UnionRect(r, object->bounds()) : object->bounds();
        any = true;
    }
    // With nothing visible the rectangle becomes empty even when `unite` is set; the former one is
    // not kept. BuildPageParagraphs uses the empty result to drop the record or to put a linked
    // one's rectangle back.
    if (!any) {
        record.rect = {};
        return;
    }
    // With `unite` the frame can grow but not shrink below what it was.
    record.rect = unite ? UnionRect(r, record.rect) : r;
}

void CopyParagraphs(const CPDE_CE_ParaList& source, CPDE_CE_ParaList& destination)
{
    destination = source;
}

// Replaces each record carrying the id, whereas CopyParagraphById stops at the first one. The copy
// brings its own id along, which may differ from `id`.
void ReplaceParagraphById(CPDE_CE_ParaList& list, const CPDE_CE_ParaRecord& record, int id)
{
    for (CPDE_CE_ParaRecord& r : list)
        if (r.id == id)
            r = record;
}

bool CopyParagraphById(const CPDE_CE_ParaList& list, int id, CPDE_CE_ParaRecord& out)
{
    for (const CPDE_CE_ParaRecord& r : list) {
        if (r.id == id) {
            out = r;
            return true;
        }
    }
    return false;
}

// Accepts a difference of half a unit, far looser than the match with stored rectangles, and gives
// the first record in list order when several are that close; -1 when none is.
int FindParagraphIdByRect(const CPDE_CE_ParaList& list, const Rect& rect)
{
    for (const CPDE_CE_ParaRecord& r : list)
        if (RectsMatch(r.rect, rect, 0.5f))
            return r.id;
    return -1;
}

int FindParagraphIdOfObject(const CPDE_CE_ParaList& list, const TextObject* object)
{
    for (const CPDE_CE_ParaRecord& r : list)
        if (std::find(r.objects.begin(), r.objects.end(), object) != r.objects.end())
            return r.id;
    return -1;
}

bool IsRectInLinks(const CPDE_CE_ParaLinks& links, const Rect& rect)
{
    for (const CPDE_CE_ParaLinkGroup& group : links)
        for (const CPDE_CE_ParaLinkEntry& e : group)
            if (RectsMatch(e.rect, rect, kStoredTolerance))
                return true;
    return false;
}

// Both sides must be below 0.0001, so a space with height but no width does not count. A record
// without objects is degenerate too, as is one with nothing but null slots.
bool IsDegenerateParagraph(const CPDE_CE_ParaRecord& record)
{
    for (const TextObject* object : record.objects) {
        Rect b = boxOf(object);
        if (!(b.height() < 0.0001f && b.width() < 0.0001f))
            return false;
    }
    return true;
}

// The id -1 means "no id yet", so two records without ids are not the same paragraph.
bool SameParagraphId(const CPDE_CE_ParaRecord& a, const CPDE_CE_ParaRecord& b)
{
    return a.id != -1 && b.id != -1 && a.id == b.id;
}

int FindObjectPosition(const TextObject* object, const PageObjectList& objects)
{
    for (int i = 0; i < objects.count(); ++i)
        if (objects.at(i) == object)
            return i;
    return -1;
}

// Takes `indices` as the truth and rewrites objects and positions from it, for records with this
// id. A record's three arrays run in parallel, entry k of each describing the same object.
void RefreshObjectsFromIndices(const PageObjectList& objects, int id, CPDE_CE_ParaList& list)
{
    if (id == -1)
        return;
    for (CPDE_CE_ParaRecord& r : list) {
        if (r.id != id)
            continue;
        for (size_t k = 0; k < r.indices.size(); ++k) {
            qx::pdfcore::PageObject* object = objects.at(r.indices[k]);
            if (object && object->type() == qx::pdfcore::PageObjectType::Text) {
                r.objects[k] = static_cast<TextObject*>(object);
                r.positions[k] = FindObjectPosition(r.objects[k], objects);
            } else {
                // The slot is emptied rather than erased, which keeps the three arrays the same
                // length.
                r.objects[k] = nullptr;
                r.positions[k] = -1;
            }
        }
    }
}

// The opposite direction for all records: `positions` is the truth, and objects and indices
// follow. An entry whose position no longer leads to a text object keeps its former values, where
// RefreshObjectsFromIndices would null it.
void RefreshObjectsFromPositions(const PageObjectList& objects, CPDE_CE_ParaList& list)
{
    for (CPDE_CE_ParaRecord& r : list) {
        for (size_t k = 0; k < r.positions.size(); ++k) {
            qx::pdfcore::PageObject* object = objects.at(r.positions[k]);
            if (object && object->type() == qx::pdfcore::PageObjectType::Text) {
                r.objects[k] = static_cast<TextObject*>(object);
                r.indices[k] = r.positions[k];
            }
        }
    }
}

// Looks at the first record with the id and erases the object's entry from all three arrays. The
// rectangle is left as it was; RecomputeParagraphRect brings it up to date. `out` receives the
// record even when the object was not in it, so the return value alone tells whether something was
// removed.
bool RemoveObjectFromParagraph(
    const TextObject* object, int id, CPDE_CE_ParaList& list, CPDE_CE_ParaRecord* out)
{
    for (CPDE_CE_ParaRecord& r : list) {
        if (r.id != id)
            continue;
        auto it = std::find(r.objects.begin(), r.objects.end(), object);
        bool removed = it != r.objects.end();
        if (removed) {
            size_t k = size_t(it - r.objects.begin());
            r.objects.erase(it);
            r.positions.erase(r.positions.begin() + long(k));
            r.indices.erase(r.indices.begin() + long(k));
        }
        if (out)
            *out = r;
        return removed;
    }
    return false;
}

// Paragraph building

namespace {

bool BoxBelongsToRect(const Rect& b, const Rect& rect)
{
    const Rect i = IntersectRect(rect, b);
    const bool small = b.height() < 1 || b.width() < 1;
    // A normal box needs more than a third of its height inside, and a shared width that crosses a
    // whole-number coordinate. For a box 12 high that is more than 4 units; a shared strip from x
    // 100.2 to 100.9 truncates to 100 on both sides and is refused.
    if (!small)
        return std::trunc(i.x0) != std::trunc(i.x1) && std::fabs(i.y1 - i.y0) > b.height() / 3;
    const bool v = i.x0 != i.x1 && i.y0 != i.y1;
    // A box thinner than 0.01 can have an intersection of no area even when it lies well inside,
    // so its centre decides, edges included.
    if ((b.width() < 0.01f || b.height() < 0.01f) &&
        containsInclusive(rect, b.x0 + b.width() / 2, b.y0 + b.height() / 2))
        return true;
    return v;
}

}  // namespace

bool ObjectBelongsToRect(const TextObject* object, const Rect& rect)
{
    return BoxBelongsToRect(boxOf(object), rect);
}

// A null object and one without characters are blank as well. Only U+0020 counts, so a no-break
// space makes the text not blank.
bool IsBlankText(const TextObject* object)
{
    if (!object)
        return true;
    const auto& font = object->text.font;
    for (const qx::pdfcore::TextObjectChar& c : object->chars) {
        // Codes the font gives no Unicode for leave the text unknown: not blank.
        if (!font || font->unicodeOfCode(int(c.code)) != U' ')
            return false;
    }
    return true;
}

// Fills `order` with indexes into `objects`, highest top first. Entries already in `order` take
// part and come before added ones of the same top: with 700 and 680 present, a new 700 lands
// between them.
void SortByTop(const std::vector<TextObject*>& objects, int first, int last,
    std::vector<int>& order, bool skipBlank)
{
    // Each object's top is read once; an object goes after every one at least as high.
    std::vector<std::pair<float, int>> added;
    for (int i = first; i <= last && i < int(objects.size()); ++i) {
        if (skipBlank && IsBlankText(objects[size_t(i)]))
            continue;
        added.emplace_back(boxOf(objects[size_t(i)]).y1, i);
    }
    const auto higher = [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
        return a.first > b.first;
    };
    // A NaN top breaks the strict ordering std::stable_sort requires, so such lists take the
    // insertion path below. For an empty `order` and ordinary numbers both paths give the same
    // result.
    const bool ordered = std::none_of(added.begin(), added.end(),
        [](const std::pair<float, int>& e) { return std::isnan(e.first); });
    if (order.empty() && ordered) {
        std::stable_sort(added.begin(), added.end(), higher);
        for (const auto& e : added)
            order.push_back(e.second);
        return;
    }
    std::vector<std::pair<float, int>> sorted;
    sorted.reserve(order.size() + added.size());
    for (int entry : order)
        sorted.emplace_back(boxOf(objects[size_t(entry)]).y1, entry);
    for (const auto& e : added)
        sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), e, higher), e);
    order.clear();
    for (const auto& e : sorted)
        order.push_back(e.second);
}

// Sorts the entries of `order` at positions a to b, both included, by descending top or ascending
// left edge. Entries outside that range stay put, so one line can be sorted without disturbing the
// rest.
void SortRange(
    const std::vector<TextObject*>& objects, std::vector<int>& order, int a, int b, bool byTop)
{
    if (a >= b)
        return;
    // The keys (lower is better) are read once per object.
    std::vector<std::pair<float, int>> keyed;
    keyed.reserve(size_t(b - a + 1));
    for (int p = a; p <= b; ++p) {
        const Rect r = boxOf(objects[size_t(order[size_t(p)])]);
        // The top is negated so that one ascending comparison serves both cases: tops 700 and 680
        // become -700 and -680, and 700 comes first.
        keyed.emplace_back(byTop ? -r.y1 : r.x0, order[size_t(p)]);
    }
    const auto less = [](const std::pair<float, int>& x, const std::pair<float, int>& y) {
        return x.first < y.first;
    };
    const bool ordered = std::none_of(keyed.begin(), keyed.end(),
        [](const std::pair<float, int>& e) { return std::isnan(e.first); });
    // Leaving here changes no result: the selection below swaps only on a strictly smaller key, so
    // it would not move anything in a sorted range either.
    if (ordered && std::is_sorted(keyed.begin(), keyed.end(), less))
        return;
    std::vector<float> keys;
    if (ordered) {
        keys.reserve(keyed.size());
        for (const auto& e : keyed)
            keys.push_back(e.first);
        std::sort(keys.begin(), keys.end());
    }
    // Equal keys matter because the selection is not stable: keys 2, 2, 1 swap the first and last
    // entry, so the two equal ones end up reversed. Without equal keys any sort agrees with it,
    // and the faster one can be used.
    const bool distinct = ordered && std::adjacent_find(keys.begin(), keys.end()) == keys.end();
    // The selection compares each pair, about 8.4 million comparisons at 4096 entries.
    constexpr size_t kSelectionLimit = 4096;
    // Keys containing a NaN go to the selection whatever their number, since its plain comparisons
    // and swaps stay well defined where std::stable_sort would not.
    if (distinct || (ordered && keyed.size() > kSelectionLimit)) {
        // Without equal keys the selection below gives the sorted order; past the limit equal
        // keys keep the order they came in.
        std::stable_sort(keyed.begin(), keyed.end(), less);
    } else {
        // Selection by swaps: the order of equal keys is the one lines have always had.
        for (size_t p = 0; p + 1 < keyed.size(); ++p)
            for (size_t q = p + 1; q < keyed.size(); ++q)
                if (keyed[q].first < keyed[p].first)
                    std::swap(keyed[p], keyed[q]);
    }
    for (size_t k = 0; k < keyed.size(); ++k)
        order[size_t(a) + k] = keyed[k].second;
}

// Tells whether an object lies on another line than the box gathered so far. Both are stretched to
// the left and right edge of the wider one, so only their heights count: side by side objects are
// not parted by the gap between them.
bool StartsNewLine(const Rect& line, const Rect& object)
{
    const bool small = object.height() < 1 || object.width() < 1;
    Rect l = line, o = object;
    const bool objectWider = object.width() > line.width();
    const float left = objectWider ? object.x0 : line.x0;
    const float right = objectWider ? object.x1 : line.x1;
    l.x0 = o.x0 = left;
    l.x1 = o.x1 = right;
    // Half a unit of slack at the object's top and the line's bottom, the two edges that face each
    // other when objects come from the top down.
    o.y1 += 0.5f;
    l.y0 -= 0.5f;
    if (!small) {
        // The same line when either middle lies within the other's height. For a line from y 100
        // to 112, a raised object from 108 to 114 has its middle at 111.25 and stays; one from 90
        // to 101 has its middle at 95.75, the line's 105.75 is outside it too, and it starts a new
        // line.
        const float x = (left + right) / 2;
        const float yO = (o.y0 + o.y1) / 2, yL = (l.y0 + l.y1) / 2;
        return !(containsInclusive(l, x, yO) || containsInclusive(o, x, yL));
    }
    // Two flat boxes intersect in nothing, so their heights are compared directly: an object not
    // below the line stays on it.
    if (line.height() < 0.001f && object.height() < 0.001f && line.y1 - object.y0 < 0.001f)
        return false;
    // A small object, such as a dot or a low mark, gets more slack: with the half units above, it
    // may lie almost 2 units below the line and still belong to it.
    o.y1 += 1.0f;
    return IntersectRect(o, l).isEmpty();
}

// Appends the positions in `order` (not object indexes) at which lines begin, for positions a to
// b, both included. The range has to be sorted by top already, since each object is compared with
// the current line only. A range that does not fit `order` adds nothing.
void FindLineStarts(const std::vector<TextObject*>& objects, const std::vector<int>& order, int a,
    int b, std::vector<int>& starts)
{
    if (a < 0 || a > b || b >= int(order.size()))
        return;
    Rect current = boxOf(objects[size_t(order[size_t(a)])]);
    starts.push_back(a);
    for (int p = a; p <= b; ++p) {
        const Rect box = boxOf(objects[size_t(order[size_t(p)])]);
        if (StartsNewLine(current, box)) {
            current = box;
            starts.push_back(p);
        }
        // The line's box grows up and down as objects join, so a tall object can draw several
        // stacked lines into one. SplitLineGroup takes such a line apart again.
        current.y0 = std::min(current.y0, box.y0);
        current.y1 = std::max(current.y1, box.y1);
    }
}

// Takes apart a line in which a tall first object, such as a large initial, stands beside several
// stacked lines. Positions d to e must be sorted from the left, so that d is that object. New
// groups are appended to `groups`, and `order` is rearranged in place.
bool SplitLineGroup(const std::vector<TextObject*>& objects, std::vector<int>& order, int d, int e,
    std::vector<std::vector<int>>& groups)
{
    auto box = [&](int position) { return boxOf(objects[size_t(order[size_t(position)])]); };
    const float h0 = box(d).height();
    bool splits = false;
    for (int cur = d + 2; cur <= e && !splits; ++cur) {
        const Rect p = box(cur - 1), c = box(cur);
        splits = (p.y0 > c.y1 || c.y0 > p.y1) && !p.isEmpty() && !c.isEmpty() &&
            h0 >= std::fabs(c.height() + p.height());
    }
    if (!splits)
        return false;
    // The first object is left out of the sorting and the search for lines; its height would join
    // them all again.
    SortRange(objects, order, d + 1, e, true);
    std::vector<int> starts;
    FindLineStarts(objects, order, d + 1, e, starts);
    if (starts.size() < 2)
        return false;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int from = starts[k];
        const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : e;
        SortRange(objects, order, from, to, false);
        std::vector<int> group;
        // The tall object goes with the topmost of the lines beside it.
        if (k == 0)
            group.push_back(order[size_t(d)]);
        for (int p = from; p <= to; ++p)
            group.push_back(order[size_t(p)]);
        groups.push_back(std::move(group));
    }
    return true;
}

// Sorts by top, cuts the result into lines and sorts each from the left, so that `order` ends in
// reading order. `groups` may be null when the order alone is wanted; no line is then split. A
// line needs three objects to be split: the tall one and two that lie above one another.
void GroupObjectsIntoLines(const std::vector<TextObject*>& objects, int first, int last,
    std::vector<int>& order, bool split, bool skipBlank, std::vector<std::vector<int>>* groups)
{
    SortByTop(objects, first, last, order, skipBlank);
    if (order.empty())
        return;
    std::vector<int> starts;
    FindLineStarts(objects, order, first, std::max(first, int(order.size()) - 1), starts);
    for (size_t k = 0; k < starts.size(); ++k) {
        const int from = starts[k];
        const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : int(order.size()) - 1;
        SortRange(objects, order, from, to, false);
        bool didSplit = false;
        if (split && to - from + 1 > 2 && groups)
            didSplit = SplitLineGroup(objects, order, from, to, *groups);
        if (!didSplit && groups)
            groups->emplace_back(order.begin() + from, order.begin() + to + 1);
    }
}

// Finds records whose lines SplitLineGroup can take apart. The records are not changed: their
// indexes go to `replaced` in ascending order and the new parts to `created`, leaving the caller
// to remove the old ones and give out ids.
void SplitParagraphs(const CPDE_CE_ParaList& records, int first, int count,
    std::vector<int>& replaced, CPDE_CE_ParaList& created)
{
    for (int i = first; i < first + count && i < int(records.size()); ++i) {
        const CPDE_CE_ParaRecord& record = records[size_t(i)];
        if (record.objects.size() < 2)
            continue;
        const auto& objects = record.objects;
        std::vector<int> order;
        SortByTop(objects, 0, int(objects.size()) - 1, order);
        std::vector<int> starts;
        FindLineStarts(objects, order, 0, int(order.size()) - 1, starts);
        std::vector<std::vector<int>> groups;
        // The first position in `order` not yet dealt with. Lines between it and a split line
        // become one group, if they have at least two objects.
        int c = 0;
        for (size_t k = 0; k < starts.size(); ++k) {
            const int from = starts[k];
            const int to = k + 1 < starts.size() ? starts[k + 1] - 1 : int(order.size()) - 1;
            SortRange(objects, order, from, to, false);
            if (to - from + 1 >= 3 && SplitLineGroup(objects, order, from, to, groups)) {
                if (from - c >= 2)
                    groups.emplace_back(order.begin() + c, order.begin() + from);
                // Lines after the last split one join no group. With positions 0-1, 2-5 and 6-8 as
                // lines and only the middle one split, 0-1 form a group and 6-8 go to the rest.
                c = to + 1;
            }
        }
        if (groups.empty())
            continue;
        std::vector<bool> grouped(objects.size(), false);
        for (const auto& group : groups) {
            CPDE_CE_ParaRecord part;
            for (int k : group) {
                part.objects.push_back(objects[size_t(k)]);
                part.positions.push_back(record.positions[size_t(k)]);
                part.indices.push_back(record.indices[size_t(k)]);
                grouped[size_t(k)] = true;
            }
            RecomputeParagraphRect(part, false);
            created.push_back(std::move(part));
        }
        // The rest begins as a copy and so still has the old id and the whole old rectangle.
        // BuildPageParagraphs replaces both, through AddParagraph and its later recomputation.
        CPDE_CE_ParaRecord rest = record;
        rest.objects.clear();
        rest.positions.clear();
        rest.indices.clear();
        for (size_t k = 0; k < objects.size(); ++k) {
            if (grouped[k])
                continue;
            rest.objects.push_back(objects[k]);
            rest.positions.push_back(record.positions[k]);
            rest.indices.push_back(record.indices[k]);
        }
        if (!rest.objects.empty())
            created.push_back(std::move(rest));
        replaced.push_back(i);
    }
}

// The store

CPDE_CE_ParaStructStore::~CPDE_CE_ParaStructStore() = default;

// Looks up without building and without adding an empty entry to the maps; null means the page has
// no list yet.
CPDE_CE_ParaList* CPDE_CE_ParaStructStore::FindPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d == m_docs.end())
        return nullptr;
    auto p = d->second.find(page);
    return p == d->second.end() ? nullptr : p->second.get();
}

// The list returned holds the objects that the page's records point to, so those pointers are good
// only as long as this entry stays.
PageObjectList* CPDE_CE_ParaStructStore::PageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_objects.find(doc);
    if (d == m_objects.end())
        return nullptr;
    auto p = d->second.find(page);
    return p == d->second.end() ? nullptr : p->second.get();
}

// A missing list is built whatever `build` says. The pointer handed out belongs to the store.
int CPDE_CE_ParaStructStore::GetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool build, CPDE_CE_ParaList** out)
{
    (void)build;
    if (!FindPageParagraphs(doc, page))
        BuildPageParagraphs(doc, page);
    CPDE_CE_ParaList* list = FindPageParagraphs(doc, page);
    if (out)
        *out = list;
    return list ? 1 : 0;
}

CPDE_CE_ParaList* CPDE_CE_ParaStructStore::GetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    CPDE_CE_ParaList* list = nullptr;
    GetPageParagraphs(doc, page, true, &list);
    return list;
}

bool CPDE_CE_ParaStructStore::CopyPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaList& out, bool build)
{
    CPDE_CE_ParaList* list = build ? GetPageParagraphs(doc, page) : FindPageParagraphs(doc, page);
    if (!list)
        return false;
    CopyParagraphs(*list, out);
    return true;
}

// An existing list is overwritten or extended in place, so a pointer to the list itself stays
// good, while pointers to records in it may not. A null `list` changes nothing and still reports
// 1.
int CPDE_CE_ParaStructStore::SetPageParagraphs(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool append, const CPDE_CE_ParaList* list)
{
    if (!list)
        return 1;
    auto& pages = m_docs[doc];
    auto& stored = pages[page];
    if (!stored)
        stored = std::make_unique<CPDE_CE_ParaList>(*list);
    else if (append)
        stored->insert(stored->end(), list->begin(), list->end());
    else
        *stored = *list;
    return FindPageParagraphs(doc, page) ? 1 : 0;
}

// The new id is written into the caller's record as well. Adding may move the list's storage, so
// record pointers from FindParagraphAtPoint should not be kept across this call.
int CPDE_CE_ParaStructStore::AddParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaRecord& record, bool newId, bool persist)
{
    if (newId)
        record.id = NewId();
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list) {
        CPDE_CE_ParaList one {record};
        SetPageParagraphs(doc, page, false, &one);
    } else {
        list->push_back(record);
    }
    if (persist) {
        PageRef ref = pageRef(doc, page);
        if (ref.valid()) {
            std::vector<Rect> stored;
            qx::contentedit::ReadParaInfoRects(ref.dict, stored);
            // A rectangle already stored is not written again; a second entry would become a
            // second record at the next build.
            const bool known = std::any_of(stored.begin(), stored.end(),
                [&](const Rect& r) { return RectsMatch(r, record.rect, kStoredTolerance); });
            if (!known) {
                stored.push_back(record.rect);
                qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
            }
        }
    }
    return 1;
}

bool CPDE_CE_ParaStructStore::DeleteParagraph(IPDE_PEDocument* doc, IPDE_PEPage* page, int id)
{
    CPDE_CE_ParaList* list = FindPageParagraphs(doc, page);
    return list && DeleteParagraph(doc, page, id, *list);
}

bool CPDE_CE_ParaStructStore::DeleteParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, int id, CPDE_CE_ParaList& list)
{
    // The first record of that id only.
    bool found = false;
    return DeleteParagraphs(doc, page, list, [&](const CPDE_CE_ParaRecord& r) {
        if (found || r.id != id)
            return false;
        found = true;
        return true;
    }) > 0;
}

// Removes the records `drop` picks, keeps the others in order, and takes the removed rectangles
// out of the page dictionary. `drop` is called exactly once per record, from front to back;
// callers rely on it, as some of their tests count down or remember what they found. `list` need
// not be in the store yet.
int CPDE_CE_ParaStructStore::DeleteParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page,
    CPDE_CE_ParaList& list, const std::function<bool(const CPDE_CE_ParaRecord&)>& drop)
{
    std::vector<Rect> rects;
    auto kept = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (drop(*it)) {
            rects.push_back(it->rect);
        } else {
            // Until the first removal both iterators are at the same record, and moving a record
            // onto itself could empty its arrays.
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
    }
    list.erase(kept, list.end());
    // With nothing removed the page dictionary is not even read.
    if (rects.empty())
        return 0;
    PageRef ref = pageRef(doc, page);
    if (ref.valid()) {
        // Every stored rectangle matching a deleted one goes; each deleted one takes the first
        // matching entry of every link group. Each stream is written once.
        std::vector<Rect> stored;
        qx::contentedit::ReadParaInfoRects(ref.dict, stored);
        const auto deleted = [&](const Rect& r) {
            return std::any_of(rects.begin(), rects.end(),
                [&](const Rect& d) { return RectsMatch(r, d, kStoredTolerance); });
        };
        auto end = std::remove_if(stored.begin(), stored.end(), deleted);
        if (end != stored.end()) {
            stored.erase(end, stored.end());
            qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
        }
        CPDE_CE_ParaLinks links;
        qx::contentedit::ReadParaLinks(ref.dict, links);
        bool changed = false;
        if (!links.empty()) {
            for (const Rect& rect : rects) {
                for (CPDE_CE_ParaLinkGroup& group : links) {
                    auto e = std::find_if(
                        group.begin(), group.end(), [&](const CPDE_CE_ParaLinkEntry& x) {
                            return RectsMatch(x.rect, rect, kStoredTolerance);
                        });
                    if (e != group.end()) {
                        group.erase(e);
                        changed = true;
                    }
                }
            }
        }
        if (changed) {
            // A link joins at least two paragraphs, so a group left with one entry goes as a
            // whole.
            std::erase_if(links, [](const CPDE_CE_ParaLinkGroup& g) { return g.size() < 2; });
            qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
        }
    }
    return int(rects.size());
}

void CPDE_CE_ParaStructStore::UpdateParagraph(
    IPDE_PEDocument* doc, IPDE_PEPage* page, const CPDE_CE_ParaRecord& record)
{
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list)
        return;
    for (CPDE_CE_ParaRecord& r : *list) {
        if (r.id != record.id)
            continue;
        // Has to come before the assignment: the stored entry is found by the old rectangle, which
        // the next line overwrites.
        UpdateStoredRect(doc, page, r, record);
        r = record;
    }
}

// Moves the stored rectangle and the link entries from the old place to the new one, so the
// paragraph is recognised at the next build and stays in its chain. Rectangles equal within the
// tolerance cause no write.
void CPDE_CE_ParaStructStore::UpdateStoredRect(IPDE_PEDocument* doc, IPDE_PEPage* page,
    const CPDE_CE_ParaRecord& oldRecord, const CPDE_CE_ParaRecord& newRecord)
{
    const Rect from = oldRecord.rect, to = newRecord.rect;
    if (RectsMatch(from, to, kStoredTolerance))
        return;
    PageRef ref = pageRef(doc, page);
    if (!ref.valid())
        return;
    std::vector<Rect> stored;
    qx::contentedit::ReadParaInfoRects(ref.dict, stored);
    for (Rect& r : stored) {
        if (RectsMatch(r, from, kStoredTolerance)) {
            r = to;
            qx::contentedit::WriteParaInfoRects(*ref.pdf, ref.dict, stored);
        }
    }
    CPDE_CE_ParaLinks links;
    qx::contentedit::ReadParaLinks(ref.dict, links);
    for (CPDE_CE_ParaLinkGroup& group : links) {
        for (CPDE_CE_ParaLinkEntry& e : group) {
            if (RectsMatch(e.rect, from, kStoredTolerance)) {
                e.rect = to;
                qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
            }
        }
    }
}

// Of the records under the point, edges included, the one with the smallest width plus height
// wins, so a small paragraph inside a larger one can be reached. The pointer stays good until the
// list is changed.
bool CPDE_CE_ParaStructStore::FindParagraphAtPoint(
    IPDE_PEDocument* doc, IPDE_PEPage* page, bool build, Point point, CPDE_CE_ParaRecord** out)
{
    (void)build;
    if (out)
        *out = nullptr;
    CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
    if (!list)
        return false;
    CPDE_CE_ParaRecord* best = nullptr;
    long long bestSize = 0;
    for (CPDE_CE_ParaRecord& r : *list) {
        if (!containsInclusive(r.rect, point.x, point.y))
            continue;
        // Whole units are compared, so sizes 250.2 and 250.9 are equal and the record earlier in
        // the list is kept.
        const auto size = static_cast<long long>(std::trunc(r.rect.height() + r.rect.width()));
        if (!best || size < bestSize) {
            best = &r;
            bestSize = size;
        }
    }
    if (out)
        *out = best;
    return best != nullptr;
}

// Appends the page's link groups to `out`. The page and its index are filled in here for each
// entry. With `validate`, entries outside the crop box are removed and the page dictionary is
// rewritten, so a plain lookup passes false.
void CPDE_CE_ParaStructStore::LoadParagraphLinks(
    IPDE_PEDocument* doc, IPDE_PEPage* page, CPDE_CE_ParaLinks& out, bool validate)
{
    PageRef ref = pageRef(doc, page);
    if (!ref.valid())
        return;
    CPDE_CE_ParaLinks links;
    qx::contentedit::ReadParaLinks(ref.dict, links);
    for (CPDE_CE_ParaLinkGroup& group : links) {
        for (CPDE_CE_ParaLinkEntry& e : group) {
            e.page = page;
            e.pageIndex = ref.index;
        }
    }
    if (validate) {
        const Rect box = qx::pdfcore::pageBox(*ref.pdf, ref.index, qx::pdfcore::PageBox::Crop);
        bool removed = false;
        for (CPDE_CE_ParaLinkGroup& group : links) {
            // Goes backwards so that erasing an entry does not shift those still to be looked at.
            for (int k = int(group.size()) - 1; k >= 0; --k) {
                const Rect r = group[size_t(k)].rect;
                // A rectangle without area has an empty intersection with anything, so its edges
                // are compared with the crop box instead; one lying within it or on its border is
                // kept.
                const bool keep = r.isEmpty()
                    ? r.x0 <= box.x1 && box.x0 <= r.x1 && r.y0 <= box.y1 && r.y1 >= box.y0
                    : !IntersectRect(r, box).isEmpty();
                if (!keep) {
                    group.erase(group.begin() + k);
                    removed = true;
                }
            }
        }
        std::erase_if(links, [](const CPDE_CE_ParaLinkGroup& g) { return g.empty(); });
        if (removed)
            qx::contentedit::WriteParaLinks(*ref.pdf, ref.dict, links);
    }
    out.insert(out.end(), links.begin(), links.end());
}

// Gives the whole group of the first entry under the point, in the order of the chain, not just
// the entry hit.
bool CPDE_CE_ParaStructStore::FindLinkChainAtPoint(
    IPDE_PEDocument* doc, IPDE_PEPage* page, Point point, std::vector<CPDE_CE_ParaLinkEntry>& out)
{
    CPDE_CE_ParaLinks links;
    LoadParagraphLinks(doc, page, links, false);
    for (const CPDE_CE_ParaLinkGroup& group : links) {
        for (const CPDE_CE_ParaLinkEntry& e : group) {
            if (containsInclusive(e.rect, point.x, point.y)) {
                out.insert(out.end(), group.begin(), group.end());
                return true;
            }
        }
    }
    return false;
}

// A linked chain takes precedence over a single paragraph. The return value counts the hits added
// by this call, not what `out` held before.
int CPDE_CE_ParaStructStore::CollectParagraphsAtPoint(IPDE_PEDocument* doc, IPDE_PEPage* page,
    bool build, Point point, std::vector<CPDE_CE_ParaHit>& out)
{
    auto hit = [&](const CPDE_CE_ParaRecord& r) { out.push_back({page, r, r.rect, r.rect}); };
    const size_t before = out.size();
    std::vector<CPDE_CE_ParaLinkEntry> chain;
    if (FindLinkChainAtPoint(doc, page, point, chain)) {
        CPDE_CE_ParaList* list = GetPageParagraphs(doc, page);
        if (!list)
            return 0;
        // Hits follow the order of the chain, not of the list. An entry that matches no record
        // adds nothing.
        for (const CPDE_CE_ParaLinkEntry& e : chain)
            for (const CPDE_CE_ParaRecord& r : *list)
                if (RectsMatch(r.rect, e.rect, kStoredTolerance))
                    hit(r);
    } else {
        CPDE_CE_ParaRecord* record = nullptr;
        if (FindParagraphAtPoint(doc, page, build, point, &record))
            hit(*record);
    }
    return int(out.size() - before);
}

// Drops the records and the objects they point to together; either one alone would leave the two
// out of step. The observer is called last, when the page can no longer be found, and also when
// there was nothing to drop.
void CPDE_CE_ParaStructStore::RemovePageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    auto d = m_docs.find(doc);
    if (d != m_docs.end()) {
        d->second.erase(page);
        if (d->second.empty())
            m_docs.erase(d);
    }
    auto o = m_objects.find(doc);
    if (o != m_objects.end()) {
        o->second.erase(page);
        if (o->second.empty())
            m_objects.erase(o);
    }
    if (m_dropObserver)
        m_dropObserver(doc, page);
}

// Unlike RemovePageParagraphs, this does not call the observer.
void CPDE_CE_ParaStructStore::RemoveDocument(IPDE_PEDocument* doc)
{
    m_docs.erase(doc);
    m_objects.erase(doc);
}

// One counter serves all pages of the store. The value -1 is passed over because it means "no id":
// after -2 comes 0.
int CPDE_CE_ParaStructStore::NewId()
{
    int id = m_idCounter + 1;
    if (id == -1)
        id = 0;
    m_idCounter = id;
    return id;
}

// Builds and stores the page's list. A page that cannot be read still gets an empty list and an
// empty object list, so the next request finds an entry and does not try again.
void CPDE_CE_ParaStructStore::BuildPageParagraphs(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    PageRef ref = pageRef(doc, page);
    auto objects = std::make_unique<PageObjectList>();
    if (ref.valid()) {
        try {
            *objects = qx::pdfcore::readPageObjects(*ref.pdf, ref.index);
            // Text drawn by forms (an OCR layer, a stamp) is edited where it shows.
            qx::pdfcore::liftFormText(*objects);
        } catch (...) {
            *objects = PageObjectList();
        }
    }
    CPDE_CE_ParaList records;
    // The structure element of each record's text where the analysis found it; text of one
    // element goes to a record of that element only.
    std::vector<std::optional<long long>> elements;
    // `records` and `elements` grow together, so one index serves both. A record without an
    // element, as those from stored rectangles, takes text of any element.
    auto addRecord = [&](const Rect& rect, std::optional<long long> element = std::nullopt) {
        CPDE_CE_ParaRecord r;
        r.rect = rect;
        r.id = NewId();
        records.push_back(std::move(r));
        elements.push_back(element);
    };
    std::optional<qx::document::PageMarkedContent> structure;
    if (ref.valid())
        structure.emplace(*ref.pdf, ref.dict);
    CPDE_CE_BlockKey blockKey;
    if (structure && structure->tagged())
        blockKey = [&](const qx::pdfcore::PageObject& o) { return structure->blockOf(o.marks); };

    // Stored rectangles, then two analysis passes (the second adds what overlaps nothing).
    if (ref.valid()) {
        std::vector<Rect> stored;
        qx::contentedit::ReadParaInfoRects(ref.dict, stored);
        for (const Rect& r : stored)
            addRecord(r);
    }
    std::unique_ptr<CPDE_CE_PageTextAnalyzer> analyzer;
    std::vector<Rect> blocks;
    std::vector<long long> blockElements;
    GetPageBlockRects(objects.get(), analyzer, blocks, blockKey, &blockElements);
    analyzer.reset();
    for (size_t b = 0; b < blocks.size(); ++b)
        addRecord(blocks[b],
            blockKey ? std::optional<long long>(blockElements[b]) : std::optional<long long>());
    GetPageBlockRects(objects.get(), analyzer, blocks, blockKey, &blockElements);
    analyzer.reset();
    const size_t beforeSecond = records.size();
    // Blocks of the second pass are compared with the records present before it, not with each
    // other, so two that overlap may both be added.
    std::vector<Rect> first;
    for (const CPDE_CE_ParaRecord& r : records)
        first.push_back(r.rect);
    const RectGrid firstGrid(first);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const Rect& r = blocks[b];
        const bool any =
            firstGrid.first(r, 1, [&](int k) { return overlaps(r, first[size_t(k)]); }) >= 0;
        if (!any)
            addRecord(r,
                blockKey ? std::optional<long long>(blockElements[b]) : std::optional<long long>());
    }

    // Top-level text objects go to the first record they belong to, else to one of their own.
    std::vector<Rect> candidateRects;
    // The candidates are fixed before the objects are given out. A record made for a single
    // left-over object is added later and does not attract other text.
    for (const CPDE_CE_ParaRecord& r : records)
        candidateRects.push_back(r.rect);
    const RectGrid candidateGrid(candidateRects);
    for (int n = 0; n < objects->count(); ++n) {
        qx::pdfcore::PageObject* object = objects->at(n);
        if (object->type() != qx::pdfcore::PageObjectType::Text)
            continue;
        auto* text = static_cast<TextObject*>(object);
        const Rect box = text->bounds();
        const long long element = blockKey ? blockKey(*text) : 0;
        // The lowest index wins, so stored rectangles come before blocks of the first pass and
        // those before the second pass.
        const int k = candidateGrid.first(box, 1, [&](int c) {
            const std::optional<long long>& e = elements[size_t(c)];
            return (!e || *e == element) && BoxBelongsToRect(box, candidateRects[size_t(c)]);
        });
        CPDE_CE_ParaRecord* target = k >= 0 ? &records[size_t(k)] : nullptr;
        if (!target) {
            addRecord(box, blockKey ? std::optional<long long>(element) : std::nullopt);
            // Fetched after adding, since adding may have moved the records.
            target = &records.back();
        }
        target->objects.push_back(text);
        target->positions.push_back(n);
        target->indices.push_back(n);
    }

    CPDE_CE_ParaLinks links;
    // Loaded before the first removal, with entries off the page dropped, because each cleanup
    // below asks these links whether an empty record must stay.
    LoadParagraphLinks(doc, page, links, true);

    // Empty records that no link names go.
    DeleteParagraphs(doc, page, records, [&](const CPDE_CE_ParaRecord& r) {
        return r.objects.empty() && !IsRectInLinks(links, r.rect);
    });

    // The list has to be in the store before AddParagraph runs below: that asks for the page's
    // list and would otherwise start this build again.
    m_docs[doc][page] = std::make_unique<CPDE_CE_ParaList>(std::move(records));
    // Moving the owning pointer leaves the object list where it is, so the text pointers taken
    // above stay good.
    m_objects[doc][page] = std::move(objects);
    CPDE_CE_ParaList& list = *m_docs[doc][page];

    std::vector<int> replaced;
    CPDE_CE_ParaList created;
    SplitParagraphs(list, 0, int(list.size()), replaced, created);
    bool streams = false;
    if (!replaced.empty() && ref.valid()) {
        std::vector<Rect> stored;
        CPDE_CE_ParaLinks storedLinks;
        qx::contentedit::ReadParaInfoRects(ref.dict, stored);
        qx::contentedit::ReadParaLinks(ref.dict, storedLinks);
        streams = !stored.empty() || !storedLinks.empty();
    }
    if (streams) {
        // From the back, because each deletion shifts the records behind it and the lower indexes
        // in `replaced` must still point to the right ones.
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            DeleteParagraph(doc, page, list[size_t(*it)].id, list);
    } else if (!replaced.empty()) {
        // No stream to update: the first record of each replaced id goes, in one pass.
        std::multiset<int> ids;
        for (int i : replaced)
            ids.insert(list[size_t(i)].id);
        DeleteParagraphs(doc, page, list, [&](const CPDE_CE_ParaRecord& r) {
            auto at = ids.find(r.id);
            if (at == ids.end())
                return false;
            ids.erase(at);
            return true;
        });
    }
    // Each part gets a new id but is not added to the stored rectangles, so merely opening a page
    // does not write its parts there.
    for (CPDE_CE_ParaRecord& r : created)
        AddParagraph(doc, page, r, true, false);

    for (CPDE_CE_ParaRecord& r : list) {
        // A copy, since the recomputation overwrites the rectangle by which stored and linked
        // entries are found.
        const CPDE_CE_ParaRecord old = r;
        RecomputeParagraphRect(r, false);
        if (RectsMatch(r.rect, old.rect, kStoredTolerance))
            continue;
        // A linked record without text would lose its rectangle and with it its place in the
        // chain, so it gets the old one back.
        if (r.objects.empty() && IsRectInLinks(links, old.rect))
            r.rect = old.rect;
        else
            UpdateStoredRect(doc, page, old, r);
    }

    // A linked record whose objects show nothing but whose rectangle has an area stays as an empty
    // frame: its objects are let go, the rectangle remains for the link.
    for (CPDE_CE_ParaRecord& r : list) {
        if ((r.rect.isEmpty() || IsDegenerateParagraph(r)) && IsRectInLinks(links, r.rect) &&
            !r.rect.isEmpty()) {
            r.objects.clear();
            r.positions.clear();
            r.indices.clear();
        }
    }
    // Runs last, when rectangles are final: what shows nothing goes, with its stored rectangle,
    // unless a link still names it.
    DeleteParagraphs(doc, page, list, [&](const CPDE_CE_ParaRecord& r) {
        return (r.rect.isEmpty() || IsDegenerateParagraph(r)) && !IsRectInLinks(links, r.rect);
    });
}
