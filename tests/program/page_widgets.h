// Shared by the program tests that put page-space windows on the open document's first page:
// the page view's matrix as the windows' provider, and page rectangles on the device.
#pragma once

#include "program_fixture.h"

#include "view/page_view.h"
#include "view/page_wnd.h"
#include "widgets/wnd.h"

#include <QRect>

namespace qx::test {

inline PWL_Matrix displayMatrix(IPDE_PageView* pv)
{
    qx::pdfcore::Matrix m;
    if (!pv || !pv->GetDisplayMatrix(m))
        return {};
    return m;
}

// The program's page views answer for the root window's matrix: page space is window space.
class PageViewProvider : public IPWL_Provider {
public:
    PWL_Matrix GetWindowMatrix(void* attachedData) override
    {
        return displayMatrix(static_cast<IPDE_PageView*>(attachedData));
    }
    QString LoadPopupMenuString(CPWL_Wnd*, std::int32_t) override { return {}; }
};

inline IPDE_PageView* firstPageView(ProgramFixture& program)
{
    return program.PageWindow() ? program.PageWindow()->GetPageView(0) : nullptr;
}

// The device pixels a page rectangle covers (right and bottom inclusive).
inline QRect deviceRect(IPDE_PageView* pv, const PWL_FloatRect& rect)
{
    qx::pdfcore::IntRect r;
    if (!pv->PageRectToDevice({rect.x0, rect.y0, rect.x1, rect.y1}, &r))
        return {};
    return QRect(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1));
}

}  // namespace qx::test
