// The thumbnail grid of the pages panel: equal Letter-sized cells filling the panel's width,
// each with a free strip below its thumbnail.
#pragma once

#include "viewer/page_layout.h"

class CPDE_ViewerPagePanelLayout : public IPDE_ViewerPageLayout {
public:
    CPDE_ViewerPagePanelLayout(ViewerDisplaySettings* settings, CPDE_ViewerImpl* viewer);
    ~CPDE_ViewerPagePanelLayout() override;

    void GetPageViewRect(IntRect& out, int page) override;
    void GetPageCellRect(IntRect& out, int page) override;
    bool MayBeVisible(int page, const IntRect& client) override;
    void PagesNear(const IntRect& client, int pageCount, int& first, int& last) override;
    int GetDocWidth() override { return m_gridWidth; }
    int GetDocHeight() override { return m_gridHeight; }
    int GetScrollX() override { return m_scrollX; }
    int GetScrollY() override { return m_scrollY; }
    BOOL IsPageVisible(int) override { return 1; }
    void SetZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure) override;
    void GoToPage(int page, BOOL adjustFitVisible) override;
    void SetRotation(int quarterTurns) override;
    void SetScrollX(int x) override;
    void SetScrollY(int y, BOOL flipPages, BOOL stayOnPage) override;
    void ScrollBy(int dx, int dy, BOOL stayOnPage) override;
    void OnViewSizeChanged(int cx, int cy) override;
    void SetZoomAnchorPage(int page) override { m_topPage = page; }
    void SetCurrentPage(int page) override { m_currentPage = page; }
    void ReloadPages() override;

    int ColumnCount() const { return m_columns; }

private:
    void relayout();
    void moveTo(int x, int y);
    // The cell of a page in grid pixels (false for none): row by row, `m_columns` a row.
    bool cellOf(int page, IntRect& cell) const;

    int m_scrollX = 0;
    int m_scrollY = 0;
    ViewerDisplaySettings* m_settings;
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    int m_topPage = -1;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_cellCount = 0;  // pages placed by the last relayout
    int m_cellLeft = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    CPDE_ViewerImpl* m_viewer;
    int m_columns = 0;
};
