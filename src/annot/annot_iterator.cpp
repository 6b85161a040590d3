/*
 * Collects the annotations of a page that pass the filters into one list, puts them in the order
 * in which the Tab key visits them, and steps through that list on request. All the ordering
 * happens in the constructor, which picks one of three builders from the page's /Tabs entry; the
 * stepping methods only search and index the finished list. Rows and columns go through the same
 * stages: sort, group around leaders, insert by turned position, then order inside each run. The
 * page order is adjusted by the structure tree instead. The list holds plain pointers and owns
 * none of the annotations.
 */
#include "annot/annot_iterator.h"

#include "annot/annot.h"
#include "annot/grids.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_set>

namespace {

using qx::pdfcore::Object;

// A rectangle as the page shows it: left, top, right, bottom of the turned corners.
struct Working {
    double left, top, right, bottom;
};

// Gives null for an annotation of another class, which passes() then rejects.
CPDE_Annot* asAnnot(CReader_Annot* annot)
{
    return dynamic_cast<CPDE_Annot*>(annot);
}

bool hasSubtype(CPDE_Annot* annot, std::string_view subtype)
{
    return annot->GetAnnotDict().get("Subtype").isName(subtype);
}

// Sorts [low, high] in place; `after(a, b)` says that a belongs after b. Elements with equal
// keys never move relative to the pivot.
template <class After>
void partitionSort(std::vector<CPDE_Annot*>& v, int low, int high, const After& after)
{
    while (high - low >= 2) {
        int pivot = (low + high) / 2;
        CPDE_Annot* p = v[size_t(pivot)];
        // Moves each element that belongs after the pivot to the place right behind it. The pivot
        // slides down by one, and i stays put because the next element has moved into its slot.
        for (int i = low; i < pivot;) {
            if (after(v[size_t(i)], p)) {
                CPDE_Annot* e = v[size_t(i)];
                v.erase(v.begin() + i);
                v.insert(v.begin() + pivot, e);
                --pivot;
            } else {
                ++i;
            }
        }
        // The mirror step: e lands at the pivot's old index and pushes the pivot up by one. The
        // elements between them shift right, so slot j already holds the next one to test.
        for (int j = high; j > pivot;) {
            if (after(p, v[size_t(j)])) {
                CPDE_Annot* e = v[size_t(j)];
                v.erase(v.begin() + j);
                v.insert(v.begin() + pivot, e);
                ++pivot;
            } else {
                --j;
            }
        }
        // The left part recurses, the right part continues in the loop. For the keys 1, 3, 2 the
        // pivot 3 ends at the last index, and the recursion over the same range then takes 2 as
        // its pivot.
        partitionSort(v, low, pivot, after);
        low = pivot;
    }
    if (high - low == 1 && after(v[size_t(low)], v[size_t(high)]))
        std::swap(v[size_t(low)], v[size_t(high)]);
}

}  // namespace

CPDE_AnnotIterator::CPDE_AnnotIterator(
    IPDE_PEPage* page, const QByteArray& subtype, const QByteArray& kind)
    : m_pPage(page)
    , m_SubtypeFilter(subtype)
    , m_KindFilter(kind)
{
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    if (core) {
        const Object tabs = core->dictionary().get("Tabs");
        if (tabs.isName("R"))
            m_nTabMode = 1;
        else if (tabs.isName("C"))
            m_nTabMode = 2;
    }
    // The builders use m_pPage without a check, so a null page stops here with an empty list. A
    // page without a core page goes on in mode 0.
    if (!page)
        return;
    if (m_nTabMode == 1)
        buildRows();
    else if (m_nTabMode == 2)
        buildColumns();
    else
        buildPageOrder();
}

bool CPDE_AnnotIterator::passes(CPDE_Annot* annot) const
{
    if (!annot)
        return false;
    if (m_SubtypeFilter.isEmpty() || annot->GetSubtype() == m_SubtypeFilter)
        return true;
    return m_KindFilter.isEmpty() || annot->GetKindName() == m_KindFilter;
}

// Feeds the row and column builders in index order; buildPageOrder() walks the page by itself.
std::vector<CPDE_Annot*> CPDE_AnnotIterator::candidates()
{
    std::vector<CPDE_Annot*> out;
    for (int i = 0; i < m_pPage->CountAnnots(); ++i)
        if (CPDE_Annot* annot = asAnnot(m_pPage->GetAnnot(i)); passes(annot))
            out.push_back(annot);
    return out;
}

// Brings the inherited /Rotate into the range 0 to 359: -90 gives 270 and 450 gives 90. A value
// that raises PdfError counts as 0.
int CPDE_AnnotIterator::rotation() const
{
    CPE_CorePage* core = m_pPage ? m_pPage->GetPDFPage() : nullptr;
    if (!core)
        return 0;
    int r = 0;
    try {
        r = int(qx::pdfcore::inheritedPageAttribute(core->dictionary(), "Rotate").toInt());
    } catch (const qx::pdfcore::PdfError&) {}
    return ((r % 360) + 360) % 360;
}

namespace {

Working working(CPDE_Annot* annot, int rotation)
{
    // In page space y grows upwards, so the top left corner is (x0, y1) and the bottom right one
    // (x1, y0).
    const qx::pdfcore::Rect r = annot->GetRect();
    // Each corner turned by the page's rotation.
    const auto [l, t] = TurnPagePoint(rotation, r.x0, r.y1);
    const auto [rt, b] = TurnPagePoint(rotation, r.x1, r.y0);
    return {l, t, rt, b};
}

// Splits `list` into runs: `startsRun(reference, element)` begins a new one at the element.
template <class Starts, class Swap>
void refineRuns(
    std::vector<CPDE_Annot*>& list, int rotation, const Starts& startsRun, const Swap& exchange)
{
    // Elements are tested against the first of their run, not against their neighbour, so a run
    // cannot creep across the page in small steps. The whole run is found before anything in it is
    // swapped.
    size_t start = 0;
    while (start < list.size()) {
        size_t end = start + 1;
        const Working reference = working(list[start], rotation);
        while (end < list.size() && !startsRun(reference, working(list[end], rotation)))
            ++end;
        // An exchange sort within [start, end), so no element leaves its run.
        for (size_t j = start; j < end; ++j)
            for (size_t k = j + 1; k < end; ++k)
                if (exchange(working(list[j], rotation), working(list[k], rotation)))
                    std::swap(list[j], list[k]);
        start = end;
    }
}

}  // namespace

namespace {

// Takes the candidates off in runs: each run's leader is the candidate that no other is
// `better` than (searched from the last, a later one replacing it only when strictly better),
// followed by the candidates whose centre on the axis (`span`) lies strictly inside its span.
template <class Better, class Span>
std::vector<CPDE_Annot*> takeLeaders(
    std::vector<CPDE_Annot*> cand, const Better& better, const Span& span)
{
    std::vector<CPDE_Annot*> out;
    // Each turn takes at least the leader out, so the loop ends even when a leader has no
    // followers.
    while (!cand.empty()) {
        size_t leader = cand.size() - 1;
        for (size_t i = cand.size() - 1; i-- > 0;)
            if (better(cand[i]->GetRect(), cand[leader]->GetRect()))
                leader = i;
        const auto [low, high] = span(cand[leader]->GetRect());
        out.push_back(cand[leader]);
        cand.erase(cand.begin() + long(leader));
        for (size_t i = 0; i < cand.size();) {
            const auto [l, h] = span(cand[i]->GetRect());
            const double centre = (l + h) / 2;
            // With a leader spanning 80 to 100, a candidate from 70 to 92 has its centre at 81 and
            // joins. One from 60 to 100 has its centre at exactly 80 and waits for a later turn.
            if (centre > low && centre < high) {
                out.push_back(cand[i]);
                cand.erase(cand.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
    return out;
}

// The list without pop-ups, each inserted after the last element that `staysBefore` it.
template <class Before>
std::vector<CPDE_Annot*> sortedWithoutPopups(
    const std::vector<CPDE_Annot*>& list, int rotation, const Before& staysBefore)
{
    std::vector<CPDE_Annot*> out;
    for (CPDE_Annot* annot : list) {
        if (hasSubtype(annot, "Popup"))
            continue;
        const Working w = working(annot, rotation);
        size_t at = 0;
        // Searching from the back keeps equal elements in their incoming order: tops of 50, 80, 50
        // become 80, then the two 50s as they came. If nothing stays before the element, it goes
        // to the front.
        for (size_t k = out.size(); k-- > 0;)
            if (staysBefore(working(out[k], rotation), w)) {
                at = k + 1;
                break;
            }
        out.insert(out.begin() + long(at), annot);
    }
    return out;
}

}  // namespace

// Groups in unturned page space first and applies the page's rotation only in the refining steps.
// The sort by left edge matters because takeLeaders() keeps its input order among the followers of
// a leader.
void CPDE_AnnotIterator::buildRows()
{
    std::vector<CPDE_Annot*> cand = candidates();
    if (!cand.empty())
        partitionSort(cand, 0, int(cand.size()) - 1,
            [](CPDE_Annot* a, CPDE_Annot* b) { return a->GetRect().x0 > b->GetRect().x0; });
    // Each leader is the highest of all remaining candidates, also below the origin.
    m_Annots = takeLeaders(
        std::move(cand),
        [](const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b) { return a.y1 > b.y1; },
        [](const qx::pdfcore::Rect& r) { return std::pair<double, double>(r.y0, r.y1); });
    const int turned = rotation();
    std::vector<CPDE_Annot*> refined = sortedWithoutPopups(
        m_Annots, turned, [](const Working& k, const Working& a) { return k.top >= a.top; });
    refineRuns(
        refined, turned,
        [](const Working& ref, const Working& e) {
            // A new row needs both little overlap and clearly different tops. Against a reference
            // from 80 to 100, an element from 72 to 92 overlaps by 12, more than 20 / 3, and stays
            // in the row. One from 64 to 84 overlaps by only 4 with tops 16 apart, so it starts a
            // new row.
            const double overlap = std::min(ref.top, e.top) - std::max(ref.bottom, e.bottom);
            const double smaller = std::min(ref.top - ref.bottom, e.top - e.bottom);
            return overlap < smaller / 3 && std::fabs(ref.top - e.top) > 5;
        },
        [](const Working& j, const Working& k) { return j.left > k.left; });
    // If the list holds nothing but pop-ups, refined is empty and the grouped list stays, pop-ups
    // included. Otherwise the pop-ups are gone from the result.
    if (!refined.empty())
        m_Annots = std::move(refined);
}

// The row method with the axes exchanged: sorted from the top down, led by the leftmost candidate,
// refined by the turned left edge and then by top within each column.
void CPDE_AnnotIterator::buildColumns()
{
    std::vector<CPDE_Annot*> cand = candidates();
    if (!cand.empty())
        partitionSort(cand, 0, int(cand.size()) - 1,
            [](CPDE_Annot* a, CPDE_Annot* b) { return a->GetRect().y1 < b->GetRect().y1; });
    m_Annots = takeLeaders(
        std::move(cand),
        [](const qx::pdfcore::Rect& a, const qx::pdfcore::Rect& b) { return a.x0 < b.x0; },
        [](const qx::pdfcore::Rect& r) { return std::pair<double, double>(r.x0, r.x1); });
    const int turned = rotation();
    std::vector<CPDE_Annot*> refined = sortedWithoutPopups(
        m_Annots, turned, [](const Working& k, const Working& a) { return k.left <= a.left; });
    refineRuns(
        refined, turned,
        [](const Working& ref, const Working& e) {
            // Against a reference from 50 to 150, an element from 90 to 190 overlaps by 60 and
            // stays in the column. One from 110 to 210 overlaps by 40, less than half of 100, with
            // left edges 60 apart, and starts a new column.
            const double overlap = std::min(ref.right, e.right) - std::max(ref.left, e.left);
            const double smaller = std::min(ref.right - ref.left, e.right - e.left);
            return overlap < smaller / 2 && std::fabs(ref.left - e.left) > 10;
        },
        [](const Working& j, const Working& k) { return k.top > j.top; });
    if (!refined.empty())
        m_Annots = std::move(refined);
}

// Starts at the page's last annotation and goes back through GetPrevAnnot(). Unlike the other two
// builders it keeps pop-ups in the list.
void CPDE_AnnotIterator::buildPageOrder()
{
    for (CReader_Annot* each = m_pPage->GetLastAnnot(nullptr); each;
         each = m_pPage->GetPrevAnnot(each, nullptr))
        if (CPDE_Annot* annot = asAnnot(each); passes(annot))
            m_Annots.push_back(annot);
    refineByStructure();
}

void CPDE_AnnotIterator::refineByStructure()
{
    IPDE_PEDocument* doc = m_pPage->GetDocument();
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    CPE_CorePage* core = m_pPage->GetPDFPage();
    if (!pdf || !core)
        return;
    // All reading of PDF objects comes before the first swap, so a PdfError leaves the list in
    // page order.
    try {
        const Object root = qx::pdfcore::catalog(*pdf).get("StructTreeRoot");
        if (!root.isDictionary())
            return;
        // The walk through the tree is made only if the list has a widget with a StructParent
        // entry, the key that ties an annotation to the structure tree.
        const bool anyWidget = std::any_of(m_Annots.begin(), m_Annots.end(), [](CPDE_Annot* a) {
            return hasSubtype(a, "Widget") && a->GetAnnotDict().contains("StructParent");
        });
        if (!anyWidget)
            return;

        // Breadth first from the root; each indirect element is entered once.
        std::vector<Object> widgets;
        std::deque<Object> queue {root};
        std::unordered_set<int> entered;
        const Object pageDict = core->dictionary();
        while (!queue.empty()) {
            const Object element = queue.front();
            queue.pop_front();
            // Without this test, kids that point back to an ancestor would keep the loop running
            // forever. Direct objects have no object number to remember, so they pass unchecked.
            if (element.isIndirect() && !entered.insert(element.objectNumber()).second)
                continue;
            const Object kids = element.get("K");
            if (element.get("S").isName("Form") && !kids.isNull()) {
                if (!kids.isArray())
                    continue;
                for (int i = 0; i < kids.size(); ++i) {
                    const Object kid = kids.at(i);
                    if (!kid.isDictionary() || !kid.get("Type").isName("OBJR"))
                        continue;
                    const Object pg = kid.get("Pg");
                    const Object obj = kid.get("Obj");
                    // A reference without Pg is accepted whatever its page. Widgets of other pages
                    // that get in this way have no effect, since ranks are looked up only for
                    // annotations in m_Annots.
                    if ((pg.isNull() || pg == pageDict) && obj.isDictionary() &&
                        obj.get("Subtype").isName("Widget"))
                        widgets.push_back(obj);
                }
            }
            if (kids.isDictionary()) {
                queue.push_back(kids);
            } else if (kids.isArray()) {
                for (int i = 0; i < kids.size(); ++i)
                    if (const Object kid = kids.at(i); kid.isDictionary())
                        queue.push_back(kid);
            }
        }

        // Parallel lists: positions holds the slots in m_Annots of the widgets found in the tree,
        // order their ranks in it.
        std::vector<size_t> positions;
        std::vector<size_t> order;
        for (size_t i = 0; i < m_Annots.size(); ++i) {
            if (!hasSubtype(m_Annots[i], "Widget"))
                continue;
            const Object dict = m_Annots[i]->GetAnnotDict();
            const auto found = std::find(widgets.begin(), widgets.end(), dict);
            if (found == widgets.end())
                continue;
            positions.push_back(i);
            order.push_back(size_t(found - widgets.begin()));
        }
        // Only these slots trade contents; everything else keeps its place. With the list W1,
        // note, W2, W3 and the tree order W3, W1, W2, the slots are 0, 2, 3 with ranks 1, 2, 0,
        // and the result is W3, note, W1, W2.
        for (size_t j = 0; j < positions.size(); ++j)
            for (size_t k = j + 1; k < positions.size(); ++k)
                if (order[k] < order[j]) {
                    std::swap(m_Annots[positions[j]], m_Annots[positions[k]]);
                    std::swap(order[j], order[k]);
                }
    } catch (const qx::pdfcore::PdfError&) {}
}

// Gives -1 for an annotation that the filters or the pop-up step left out.
int CPDE_AnnotIterator::indexOf(CPDE_Annot* annot) const
{
    const auto it = std::find(m_Annots.begin(), m_Annots.end(), annot);
    return it == m_Annots.end() ? -1 : int(it - m_Annots.begin());
}

CPDE_Annot* CPDE_AnnotIterator::GetFirst()
{
    return m_Annots.empty() ? nullptr : m_Annots.front();
}

CPDE_Annot* CPDE_AnnotIterator::GetLast()
{
    return m_Annots.empty() ? nullptr : m_Annots.back();
}

// An annotation that is not in the list gives null even with wrap. In a list of one, wrap returns
// the same annotation again.
CPDE_Annot* CPDE_AnnotIterator::GetNext(CPDE_Annot* current, BOOL wrap)
{
    if (!current)
        return GetFirst();
    const int at = indexOf(current);
    if (at < 0)
        return nullptr;
    if (at + 1 < int(m_Annots.size()))
        return m_Annots[size_t(at + 1)];
    return wrap ? GetFirst() : nullptr;
}

// Mirrors GetNext(): a null current starts at the last element, and the first element leads to the
// last only with wrap.
CPDE_Annot* CPDE_AnnotIterator::GetPrev(CPDE_Annot* current, BOOL wrap)
{
    if (!current)
        return GetLast();
    const int at = indexOf(current);
    if (at < 0)
        return nullptr;
    if (at > 0)
        return m_Annots[size_t(at - 1)];
    return wrap ? GetLast() : nullptr;
}
