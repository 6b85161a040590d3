/*
 * Takes a snapshot of a page's annotations in the constructor, sorts it by layer and tab order,
 * and steps through it in either direction. The position belongs to the caller: an index into the
 * sequence, or -1 for outside it, which serves both as the start and as the end. The reverse flag
 * only swaps the two step functions; the sequence stays the same. Annotations added to the page
 * later do not appear until Collect runs again.
 */
#include "document/annot_iterator.h"

#include <algorithm>

#include "document/annot.h"
#include "host/pe_document.h"

CReader_AnnotIteratorEx::CReader_AnnotIteratorEx(IPDE_PEPage* page, BOOL reverse,
    BOOL keepActiveInPlace, BOOL wrap, const std::vector<CReader_Annot*>* source)
    : m_reverse(reverse)
    , m_keepActiveInPlace(keepActiveInPlace)
    , m_wrap(wrap)
{
    Collect(page, source);
}

BOOL CReader_AnnotIteratorEx::Collect(IPDE_PEPage* page, const std::vector<CReader_Annot*>* source)
{
    m_sequence.clear();
    // A given list wins over the page's own; with neither, the sequence stays empty and the answer
    // is 0.
    if (!source && page)
        source = page->GetAnnotArray();
    if (!source)
        return 0;
    // Reversed first, so that the stable sorts below keep the later of two equal annotations in
    // front.
    m_sequence.assign(source->rbegin(), source->rend());

    // Ascending layer, stable; within the form widgets (one run after it): descending tab
    // order, stable.
    std::vector<std::pair<int, CReader_Annot*>> keyed;
    keyed.reserve(m_sequence.size());
    for (CReader_Annot* a : m_sequence)
        keyed.emplace_back(a->GetCategory(), a);
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    auto widgets = std::find_if(
        keyed.begin(), keyed.end(), [](const auto& k) { return k.first == kAnnotLayerWidget; });
    auto widgetsEnd = std::find_if(
        widgets, keyed.end(), [](const auto& k) { return k.first != kAnnotLayerWidget; });
    // Without widgets both iterators are at the end, so the difference is 0 and nothing is sorted.
    if (widgetsEnd - widgets > 1) {
        std::vector<std::pair<int, CReader_Annot*>> tabbed;
        for (auto it = widgets; it != widgetsEnd; ++it)
            tabbed.emplace_back(it->second->GetTabIndex(), it->second);
        // Tab indexes 0, -1, 2 become 2, 0, -1, so widgets with the default index -1 come after
        // the numbered ones.
        std::stable_sort(tabbed.begin(), tabbed.end(),
            [](const auto& x, const auto& y) { return x.first > y.first; });
        // This puts tab indexes where the layers were; from here on only the pointers of `keyed`
        // may be used.
        std::copy(tabbed.begin(), tabbed.end(), widgets);
    }
    for (size_t i = 0; i < keyed.size(); ++i)
        m_sequence[i] = keyed[i].second;
    if (!m_keepActiveInPlace && page) {
        CReader_Annot* active = page->GetActiveAnnot();
        const int at = active ? indexOf(active) : -1;
        // The active annotation goes to the front whatever its layer; at 0 it is there already,
        // and at -1 it is not in the list and is not added.
        if (at > 0) {
            m_sequence.erase(m_sequence.begin() + at);
            m_sequence.insert(m_sequence.begin(), active);
        }
    }
    return 1;
}

int CReader_AnnotIteratorEx::indexOf(CReader_Annot* annot) const
{
    if (!annot)
        return -1;
    for (size_t i = 0; i < m_sequence.size(); ++i)
        if (m_sequence[i] == annot)
            return static_cast<int>(i);
    return -1;
}

// With three annotations, -1 leads to 0, 1, 2 and then to -1, or back to 0 when wrapping.
CReader_Annot* CReader_AnnotIteratorEx::stepForward(int* position)
{
    const int n = static_cast<int>(m_sequence.size());
    int c = *position;
    if (n == 0)
        c = -1;
    else if (c < 0)
        c = 0;
    else if (c < n - 1)
        c = c + 1;
    else
        c = m_wrap ? 0 : -1;
    *position = c;
    return c < 0 ? nullptr : m_sequence[static_cast<size_t>(c)];
}

// The mirror of stepForward: with three annotations, -1 leads to 2, 1, 0 and then to -1, or to 2
// when wrapping.
CReader_Annot* CReader_AnnotIteratorEx::stepBackward(int* position)
{
    const int n = static_cast<int>(m_sequence.size());
    int c = *position;
    if (n == 0)
        c = -1;
    else if (c < 0)
        c = n - 1;
    else if (c > 0)
        c = c - 1;
    else
        c = m_wrap ? n - 1 : -1;
    *position = c;
    return c < 0 ? nullptr : m_sequence[static_cast<size_t>(c)];
}

CReader_Annot* CReader_AnnotIteratorEx::Next(int* position)
{
    return m_reverse ? stepBackward(position) : stepForward(position);
}

CReader_Annot* CReader_AnnotIteratorEx::NextAfter(CReader_Annot* annot)
{
    // A null or unlisted annotation gives -1, so the walk starts from its first element.
    int position = indexOf(annot);
    return Next(&position);
}

CReader_Annot* CReader_AnnotIteratorEx::Prev(int* position)
{
    return m_reverse ? stepForward(position) : stepBackward(position);
}

CReader_Annot* CReader_AnnotIteratorEx::PrevBefore(CReader_Annot* annot)
{
    int position = indexOf(annot);
    return Prev(&position);
}

int CReader_AnnotIteratorEx::Count()
{
    return static_cast<int>(m_sequence.size());
}
