/*
 * Keeps which pages are selected and which one has the focus, and works out from them the effect
 * of a click, the page to swap with and the next zoom step. Add keeps the pages unique, and Sorted
 * gives an ascending copy for callers that need page order. The focus is separate state: it can
 * name a page that is not selected, or be -1 for none.
 */
#include "navigation/thumbnails/thumb_selection.h"

#include <algorithm>
#include <cstdlib>

bool CPDE_ThumbSelection::Contains(int page) const
{
    return page >= 0 &&
        std::find(m_pages.begin(), m_pages.end(), std::uint32_t(page)) != m_pages.end();
}

void CPDE_ThumbSelection::Add(int page)
{
    if (page >= 0 && !Contains(page))
        m_pages.push_back(std::uint32_t(page));
}

void CPDE_ThumbSelection::Remove(int page)
{
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), std::uint32_t(page)), m_pages.end());
}

void CPDE_ThumbSelection::Clear()
{
    m_pages.clear();
    m_focus = -1;
}

std::vector<std::uint32_t> CPDE_ThumbSelection::Sorted() const
{
    std::vector<std::uint32_t> out = m_pages;
    std::sort(out.begin(), out.end());
    return out;
}

void CPDE_ThumbSelection::Click(int page, int pressPage, Modifier modifier)
{
    const bool samePage = page != -1 && page == pressPage;
    switch (modifier) {
    case kCtrl:
        if (!samePage) {
            Clear();
        } else if (Contains(page)) {
            // The focus stays on the page just removed, so a later Shift click still ranges from
            // it.
            Remove(page);
        } else {
            Add(page);
            m_focus = page;
        }
        break;
    case kShift:
        m_pages.clear();
        if (!samePage) {
            m_focus = -1;
        } else if (m_focus != -1 && m_focus != page) {
            // The focus does not move and serves as the anchor: with focus 5, Shift clicks on 8
            // and then 3 select 5 to 8 and then 3 to 5.
            for (int i = std::min(m_focus, page); i <= std::max(m_focus, page); ++i)
                m_pages.push_back(std::uint32_t(i));
        } else {
            Add(page);
            m_focus = page;
        }
        break;
    case kPlain:
        Clear();
        if (samePage) {
            Add(page);
            m_focus = page;
        }
        break;
    }
}

int CPDE_ThumbSelection::SwapPartner(int pageCount) const
{
    int partner = -1;
    for (std::uint32_t page : Sorted()) {
        const int p = int(page);
        if (p == m_focus)
            continue;
        if (std::abs(p - m_focus) == 1)
            return p;
        if (partner == -1 || std::abs(p - m_focus) < std::abs(partner - m_focus))
            partner = p;
    }
    if (partner != -1)
        return partner;
    return m_focus == pageCount - 1 ? m_focus - 1 : m_focus + 1;
}

const std::vector<double>& CPDE_ThumbSelection::ZoomSteps()
{
    static const std::vector<double> steps {
        0.0312, 0.0625, 0.125, 0.18, 0.25, 0.3333, 0.396, 0.5, 0.6667};
    return steps;
}

double CPDE_ThumbSelection::ZoomInFrom(double zoom)
{
    // The steps ascend, so the first larger one is the next: 0.125 gives 0.18, while 0.6667 finds
    // none.
    for (double step : ZoomSteps())
        if (step > zoom)
            return step;
    return 1.0;
}

double CPDE_ThumbSelection::ZoomOutFrom(double zoom)
{
    const auto& steps = ZoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < zoom)
            return *it;
    return 1.0;
}
