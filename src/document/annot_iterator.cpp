#include "document/annot_iterator.h"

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
    if (!source && page)
        source = page->GetAnnotArray();
    if (!source)
        return 0;
    m_sequence.assign(source->rbegin(), source->rend());

    // Stable insertion sort by ascending layer.
    for (size_t i = 1; i < m_sequence.size(); ++i) {
        CReader_Annot* a = m_sequence[i];
        const int layer = a->GetCategory();
        size_t j = i;
        while (j > 0 && m_sequence[j - 1]->GetCategory() > layer) {
            m_sequence[j] = m_sequence[j - 1];
            --j;
        }
        m_sequence[j] = a;
    }
    // Within runs of form widgets: descending tab order, stable.
    for (size_t i = 1; i < m_sequence.size(); ++i) {
        CReader_Annot* a = m_sequence[i];
        if (a->GetCategory() != kAnnotLayerWidget)
            continue;
        const int order = a->GetTabIndex();
        size_t j = i;
        while (j > 0 && m_sequence[j - 1]->GetCategory() == kAnnotLayerWidget &&
            m_sequence[j - 1]->GetTabIndex() < order) {
            m_sequence[j] = m_sequence[j - 1];
            --j;
        }
        m_sequence[j] = a;
    }
    if (!m_keepActiveInPlace && page) {
        CReader_Annot* active = page->GetActiveAnnot();
        const int at = active ? indexOf(active) : -1;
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
