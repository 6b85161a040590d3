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
    m_cellCount = std::max(0, m_pageCount);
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

    m_cellLeft = left;
    m_cellWidth = cellW;
    m_cellHeight = cellH;
    // Cells are placed by arithmetic: the widest row is the first, the last cell ends the grid.
    IntRect cell;
    cellOf(std::min(m_pageCount, k) - 1, cell);
    m_gridWidth = std::max(0, cell.x1);
    cellOf(m_pageCount - 1, cell);
    m_gridHeight = cell.y1;

    const int clientH = m_viewer->ClientRect().height();
    cellOf(m_topPage, cell);
    int y = m_topPage == 0 ? 0 : cell.y0;
    if (y + clientH - 1 > m_gridHeight)
        y = m_gridHeight - clientH + 1;
    m_scrollY = std::max(0, y);
}

bool CPDE_ViewerPagePanelLayout::cellOf(int page, IntRect& cell) const
{
    if (page < 0 || page >= m_cellCount || m_columns <= 0) {
        cell = {};
        return false;
    }
    const int x = m_cellLeft + (page % m_columns) * m_cellWidth;
    const int y = 20 + (page / m_columns) * m_cellHeight;
    cell = {x, y, x + m_cellWidth, y + m_cellHeight};
    return true;
}

void CPDE_ViewerPagePanelLayout::GetPageCellRect(IntRect& out, int page)
{
    IntRect c;
    if (!cellOf(page, c)) {
        out = {};
        return;
    }
    out = {c.x0 - m_scrollX, c.y0 - m_scrollY, c.x1 - m_scrollX, c.y1 - m_scrollY};
}

void CPDE_ViewerPagePanelLayout::PagesNear(
    const IntRect& client, int pageCount, int& first, int& last)
{
    first = 0;
    last = pageCount - 1;
    if (m_cellCount != pageCount || m_columns <= 0 || m_cellHeight <= 0)
        return;
    // Rows of cells reaching into the window, one more each side.
    const int from = (client.y0 + m_scrollY - 3 - 20) / m_cellHeight - 1;
    const int to = (client.y1 + m_scrollY + 3 - 20) / m_cellHeight + 1;
    first = std::max(0, std::min(from, pageCount) * m_columns);
    last = std::min(pageCount - 1, (std::max(0, to) + 1) * m_columns - 1);
}

bool CPDE_ViewerPagePanelLayout::MayBeVisible(int page, const IntRect& client)
{
    IntRect c;
    if (!cellOf(page, c))
        return true;
    // The page's picture lies inside its cell; the viewer grows page rectangles by 3 pixels.
    return c.x0 - m_scrollX - 3 < client.x1 && client.x0 < c.x1 - m_scrollX + 3 &&
        c.y0 - m_scrollY - 3 < client.y1 && client.y0 < c.y1 - m_scrollY + 3;
}

void CPDE_ViewerPagePanelLayout::GetPageViewRect(IntRect& out, int page)
{
    IntRect cell;
    if (!cellOf(page, cell)) {
        out = {};
        return;
    }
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
