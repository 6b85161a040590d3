#include "view/doc_view_impl.h"

#include <algorithm>

void CPE_DocViewImpl::RemovePageView(IPDE_PageView* pv)
{
    auto it = std::find(m_pageViews.begin(), m_pageViews.end(), pv);
    if (it != m_pageViews.end())
        m_pageViews.erase(it);
}
