// The geometry of a page viewer: the layout interface and the page layout of document windows
// (single, continuous, facing and continuous facing, with cover page and reverse order).
#pragma once

#include <memory>
#include <vector>

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "viewer/viewer_types.h"

class CPDE_ViewerImpl;

// Where a go-to leads: x and y in layout pixels at zoom 1.0 from the page's top-left corner;
// width and height the content size of zoom mode 6 (-1 when none).
struct ViewerDestination {
    float x = 0;
    float y = 0;
    float width = -1;
    float height = -1;
    int page = 0;
    int zoomMode = 0;
    float zoom = 1.0f;
};

// One snapshot of a view for the view history.
struct ViewerViewState {
    ViewerDisplaySettings settings;
    ViewerDestination dest;
    int scrollSet = 0;
    float scrollX = 0;
    float scrollY = 0;
};

class IPDE_ViewerPageLayout {
public:
    using IntRect = qx::pdfcore::IntRect;

    virtual ~IPDE_ViewerPageLayout() = default;
    virtual void GetPageViewRect(IntRect& out, int page)
    {
        (void)page;
        out = {};
    }
    virtual void GetPageCellRect(IntRect& out, int page)
    {
        (void)page;
        out = {};
    }
    // False only for a page sure to lie outside `client` (known without its page record).
    virtual bool MayBeVisible(int page, const IntRect& client)
    {
        (void)page;
        (void)client;
        return true;
    }
    // Pages outside first..last lie outside `client` (first > last: none in sight). Tells it
    // from the grid alone, without a page record, in time independent of the page count.
    virtual void PagesNear(const IntRect& client, int pageCount, int& first, int& last)
    {
        (void)client;
        first = 0;
        last = pageCount - 1;
    }
    virtual int GetDocWidth() { return 0; }
    virtual int GetDocHeight() { return 0; }
    virtual int GetScrollX() { return 0; }
    virtual int GetScrollY() { return 0; }
    virtual BOOL IsPageVisible(int page)
    {
        (void)page;
        return 0;
    }
    virtual void SetZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure)
    {
        (void)mode;
        (void)zoom;
        (void)fitHeight;
        (void)fitWidth;
        (void)measure;
    }
    virtual void SetZoomMode(int mode) { (void)mode; }
    virtual void SetLayoutMode(int mode, int columns)
    {
        (void)mode;
        (void)columns;
    }
    virtual void GoToPagePoint(int page, float x, float y)
    {
        (void)page;
        (void)x;
        (void)y;
    }
    virtual void GoToDest(const qx::pdfcore::Object& dest) { (void)dest; }
    virtual void GoToPage(int page, BOOL adjustFitVisible)
    {
        (void)page;
        (void)adjustFitVisible;
    }
    virtual void SetRotation(int quarterTurns) { (void)quarterTurns; }
    virtual void SetScrollX(int x) { (void)x; }
    virtual void SetScrollY(int y, BOOL flipPages, BOOL stayOnPage)
    {
        (void)y;
        (void)flipPages;
        (void)stayOnPage;
    }
    virtual void ScrollBy(int dx, int dy, BOOL stayOnPage)
    {
        (void)dx;
        (void)dy;
        (void)stayOnPage;
    }
    virtual void SetReverseOrder(BOOL reverse) { (void)reverse; }
    virtual void OnViewSizeChanged(int cx, int cy)
    {
        (void)cx;
        (void)cy;
    }
    virtual void SetZoomAnchorPage(int page) { (void)page; }
    virtual void SetCurrentPage(int page) { (void)page; }
    virtual void UpdateFitVisibleZoom(int page) { (void)page; }
    virtual int GetPageAtPosition(int y)
    {
        (void)y;
        return 0;
    }
    virtual double GetZoomForMode(int mode)
    {
        (void)mode;
        return 0;
    }
    virtual void ClearHistory() {}
    virtual void PushHistory() {}
    virtual void GoBack() {}
    virtual void GoForward() {}
    virtual BOOL CanGoBack() { return 0; }
    virtual BOOL CanGoForward() { return 0; }
    virtual BOOL IsSameViewState(const ViewerViewState* a, const ViewerViewState* b)
    {
        (void)a;
        (void)b;
        return 0;
    }
    virtual ViewerViewState* CreateViewState() { return nullptr; }
    virtual void DeleteViewState(ViewerViewState* state) { (void)state; }
    virtual void RestoreViewState(const ViewerViewState* state) { (void)state; }
    virtual void ReloadPages() {}
    virtual void OnLayoutOptionChanged(int option) { (void)option; }
};

class CPDE_ViewerPageLayout : public IPDE_ViewerPageLayout {
public:
    CPDE_ViewerPageLayout(ViewerDisplaySettings* settings, CPDE_ViewerImpl* viewer);
    ~CPDE_ViewerPageLayout() override;

    void GetPageViewRect(IntRect& out, int page) override;
    bool MayBeVisible(int page, const IntRect& client) override;
    void PagesNear(const IntRect& client, int pageCount, int& first, int& last) override;
    void GetPageCellRect(IntRect& out, int page) override;
    int GetDocWidth() override { return m_docWidth; }
    int GetDocHeight() override { return m_docHeight; }
    int GetScrollX() override { return m_scrollX; }
    int GetScrollY() override { return m_scrollY; }
    BOOL IsPageVisible(int page) override;
    void SetZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure) override;
    void SetZoomMode(int mode) override { m_settings->zoomMode = mode; }
    void SetLayoutMode(int mode, int columns) override;
    void GoToPagePoint(int page, float x, float y) override;
    void GoToDest(const qx::pdfcore::Object& dest) override;
    void GoToPage(int page, BOOL adjust) override;
    void SetRotation(int quarterTurns) override;
    void SetScrollX(int x) override;
    void SetScrollY(int y, BOOL flipPages, BOOL stayOnPage) override;
    void ScrollBy(int dx, int dy, BOOL stayOnPage) override;
    void SetReverseOrder(BOOL reverse) override;
    void OnViewSizeChanged(int cx, int cy) override;
    void SetZoomAnchorPage(int page) override { m_anchorPage = page; }
    void SetCurrentPage(int page) override { m_currentPage = page; }
    void UpdateFitVisibleZoom(int page) override;
    int GetPageAtPosition(int y) override;
    double GetZoomForMode(int mode) override;
    void ClearHistory() override;
    void PushHistory() override;
    void GoBack() override;
    void GoForward() override;
    BOOL CanGoBack() override { return m_historyPos > 0; }
    BOOL CanGoForward() override { return m_historyPos < int(m_history.size()) - 1; }
    BOOL IsSameViewState(const ViewerViewState* a, const ViewerViewState* b) override;
    ViewerViewState* CreateViewState() override;
    void DeleteViewState(ViewerViewState* state) override { delete state; }
    void RestoreViewState(const ViewerViewState* state) override;
    void ReloadPages() override;
    void OnLayoutOptionChanged(int option) override;

    // Grid position of a page (-1 before the first relayout or for a page without a record).
    int RowOfPage(int page) const;
    int ColumnOfPage(int page) const;
    int RowCount() const { return m_rowCount; }
    int ColumnCount() const { return m_columnCount; }
    int HistoryPosition() const { return m_historyPos; }
    int HistorySize() const { return int(m_history.size()); }
    const ViewerViewState* HistoryEntry(int index) const;
    int CurrentPage() const { return m_currentPage; }

private:
    int pageWidth(int page) const;
    int pageHeight(int page) const;
    int columnsNow() const;
    // The grid slot (row * columns + column) of a page, -1 for none; and the page in a slot.
    int slotOf(int page) const;
    int pageAtSlot(int slot) const;
    int firstPageOfRow(int row) const;
    // Row sizes at zoom 1.0: every row as tall as page 1 while the sizes are uniform.
    int rowHeight(int row) const;
    int columnWidth(int column) const;
    double rowTop(int row) const;  // sum of the heights of the rows above
    // The row whose band [rowTopY(r), rowTopY(r + 1)) holds y, -1 for none.
    int rowAtY(int y, double z) const;
    void computeGrid();
    void computeSizes();
    void computeExtents(double z);
    int currentRow() const;
    int rowTopY(int row, double z) const;  // Y(r)
    double widthSumBefore(int row, int column) const;
    double contentWidthSum() const;  // S
    int tallestRow() const;
    void pagePosition(int page, double z, double& left, double& top) const;
    double fitPageZoom(double s, double hmax) const;
    double fitWidthZoom(double s) const;
    double fitHeightZoom(double hmax) const;
    double fitVisibleZoom(double given);
    void addToContentUnion(int page);
    double computeZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure);
    void applyZoom(double newZoom);
    int clampX(int x) const;
    int clampYContinuous(int y) const;
    void setScrollYRule(int y, BOOL flipPages, BOOL stayOnPage, int oldY);
    void makeRowCurrent(int row, int position);
    void relayout();
    void applyState(const ViewerViewState& state);
    void adjustFitVisible(int page);

    int m_scrollX = 0;
    int m_scrollY = 0;
    ViewerDisplaySettings* m_settings;
    ViewerDestination m_dest;
    int m_destHasCoords = 0;
    int m_scrollSet = 0;
    float m_lastScrollX = 0;
    float m_lastScrollY = 0;
    // Per row and column only when page sizes differ; uniform sizes keep one of each.
    std::vector<int> m_rowHeights;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowTops;
    bool m_sized = false;  // sizes computed for the current grid
    bool m_uniform = false;
    int m_uniformWidth = 0;
    int m_uniformHeight = 0;
    // The grid as made by the last computeGrid: pages placed, order and cover page.
    int m_gridPages = 0;
    bool m_gridReverse = false;
    bool m_gridCover = false;
    int m_dirty = 1;
    int m_columnCount = 0;
    int m_rowCount = 0;
    int m_docWidth = 0;
    int m_docHeight = 0;
    int m_anchorPage = 0;
    IntRect m_contentUnion;
    int m_pageCount = 0;
    int m_currentPage = 0;
    std::vector<std::unique_ptr<ViewerViewState>> m_history;
    int m_historyPos = 0;
    int m_laidOut = 0;
    CPDE_ViewerImpl* m_viewer;

    // Extents of the last zoom: left inset L and vertical inset P.
    int m_left = 0;
    int m_vInset = 0;
};
