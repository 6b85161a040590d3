#include "viewer/thumbnail_layout.h"

#include <algorithm>
#include <cmath>

#include "viewer/page_viewer.h"

CPDE_ViewerPagePanelLayout::CPDE_ViewerPagePanelLayout(
    ViewerDisplaySettings* settings, CPDE_ViewerImpl* viewer)
    : m_settings(settings)
    , m_viewer(viewer)
{}

CPDE_ViewerPagePanelLayout::~CPDE_ViewerPagePanelLayout() = default;

void CPDE_ViewerPagePanelLayout::relayout()
{
    m_pageCount = m_viewer->GetPageCount();
    m_cells.assign(size_t(std::max(0, m_pageCount)), IntRect {});
    if (m_pageCount <= 0)
        return;
    if (m_topPage < 0 || m_topPage >= m_pageCount)
        m_topPage = 0;

    const double z = m_settings->zoom;
    const int a = int(m_viewer->DpiX() * z * 612 / 72 + 0.5);
    const int b = int(m_viewer->DpiY() * z * 792 / 72 + 0.5);
    const bool sideways = m_settings->rotation == 1 || m_settings->rotation == 3;
    const int cellW = sideways ? b + 31 : a + 20;
    const int cellH = sideways ? a + 20 : b + 31;
    const int clientW = m_viewer->ClientRect().width();
    int k = 1;
    while (k < m_pageCount && 10 + (k + 1) * cellW <= clientW - 10)
        ++k;
    m_columns = k;
    int left = 10;
    const int spare = clientW - (k * cellW + 20);
    if (spare > 0)
        left = spare / 2 + 10;

    m_gridWidth = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        const int x = left + (i % k) * cellW;
        const int y = 20 + (i / k) * cellH;
        m_cells[size_t(i)] = {x, y, x + cellW, y + cellH};
        m_gridWidth = std::max(m_gridWidth, x + cellW);
    }
    m_gridHeight = m_cells.back().y1;

    const int clientH = m_viewer->ClientRect().height();
    int y = m_topPage == 0 ? 0 : m_cells[size_t(m_topPage)].y0;
    if (y + clientH - 1 > m_gridHeight)
        y = m_gridHeight - clientH + 1;
    m_scrollY = std::max(0, y);
}

void CPDE_ViewerPagePanelLayout::GetPageCellRect(IntRect& out, int page)
{
    if (page < 0 || size_t(page) >= m_cells.size()) {
        out = {};
        return;
    }
    const IntRect& c = m_cells[size_t(page)];
    out = {c.x0 - m_scrollX, c.y0 - m_scrollY, c.x1 - m_scrollX, c.y1 - m_scrollY};
}

bool CPDE_ViewerPagePanelLayout::MayBeVisible(int page, const IntRect& client)
{
    if (page < 0 || size_t(page) >= m_cells.size())
        return true;
    const IntRect& c = m_cells[size_t(page)];
    // The page's picture lies inside its cell; the viewer grows page rectangles by 3 pixels.
    return c.x0 - m_scrollX - 3 < client.x1 && client.x0 < c.x1 - m_scrollX + 3 &&
        c.y0 - m_scrollY - 3 < client.y1 && client.y0 < c.y1 - m_scrollY + 3;
}

void CPDE_ViewerPagePanelLayout::GetPageViewRect(IntRect& out, int page)
{
    if (page < 0 || size_t(page) >= m_cells.size()) {
        out = {};
        return;
    }
    const IntRect& cell = m_cells[size_t(page)];
    double w = 20, h = 20;
    if (CPDE_ToRenderPageImpl* rec = m_viewer->PageRecord(page)) {
        w = rec->WidthPoints();
        h = rec->HeightPoints();
        if (m_settings->rotation == 1 || m_settings->rotation == 3)
            std::swap(w, h);
    }
    const double z = m_settings->zoom;
    const double dx = m_viewer->DpiX();
    const double dy = m_viewer->DpiY();
    const IntRect inner {cell.x0 + 10, cell.y0 + 5, cell.x1 - 10, cell.y1 - 26};
    const int iw = inner.width();
    const int ih = inner.height();
    const int pw = int(dx * w * z / 72 + 0.5);
    const int ph = int(dy * h * z / 72 + 0.5);
    // An empty page side gives no limit; an empty page has no scale at all.
    double scale =
        std::min(pw > 0 ? double(iw) / pw : INFINITY, ph > 0 ? double(ih) / ph : INFINITY);
    if (!std::isfinite(scale))
        scale = 0;
    const int tw = std::clamp(int(w * z * scale * dx / 72 + 0.5), 1, std::max(1, iw));
    const int th = std::clamp(int(h * z * scale * dy / 72 + 0.5), 1, std::max(1, ih));
    const int x = inner.x0 - int((tw - iw) * 0.5 + 0.5) - m_scrollX;
    const int y = inner.y0 - int((th - ih) * 0.5 + 0.5) - m_scrollY;
    out = {x, y, x + tw, y + th};
}

void CPDE_ViewerPagePanelLayout::SetZoom(int mode, double zoom, float, float, BOOL)
{
    if (mode != 1)
        return;
    m_settings->zoom = zoom;
    relayout();
}

void CPDE_ViewerPagePanelLayout::GoToPage(int, BOOL)
{
    relayout();
    m_viewer->MarkLayoutChanged();
}

void CPDE_ViewerPagePanelLayout::SetRotation(int quarterTurns)
{
    m_settings->rotation = quarterTurns;
}

void CPDE_ViewerPagePanelLayout::moveTo(int x, int y)
{
    const IntRect& client = m_viewer->ClientRect();
    x = std::max(0, std::min(x, m_gridWidth - client.width()));
    y = std::max(0, std::min(y, m_gridHeight - client.height()));
    const int dx = x - m_scrollX;
    const int dy = y - m_scrollY;
    m_scrollX = x;
    m_scrollY = y;
    m_viewer->OnScrolled(dx, dy);
}

void CPDE_ViewerPagePanelLayout::SetScrollX(int x)
{
    moveTo(x, m_scrollY);
}

void CPDE_ViewerPagePanelLayout::SetScrollY(int y, BOOL, BOOL)
{
    moveTo(m_scrollX, y);
}

void CPDE_ViewerPagePanelLayout::ScrollBy(int dx, int dy, BOOL)
{
    moveTo(m_scrollX + dx, m_scrollY + dy);
}

void CPDE_ViewerPagePanelLayout::OnViewSizeChanged(int, int)
{
    relayout();
    m_viewer->MarkLayoutChanged();
}

void CPDE_ViewerPagePanelLayout::ReloadPages()
{
    relayout();
}
