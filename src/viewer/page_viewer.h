// The page viewer: renders the visible pages of one document progressively into one
// off-screen bitmap the size of its owner's client area.
//
// An owner asks for the picture with GetRenderedBitmap(1) in its paint handler and, after
// IPDE_ViewerEventHandler::OnPagesQueued, runs a zero-delay timer that calls ContinueRendering
// and repaints until it answers 0. Each rendering step gives every unfinished visible page one
// 100 ms slice of the PDF core's progressive renderer.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QImage>

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "viewer/page_layout.h"
#include "viewer/viewer_types.h"

class IPDE_PDViewer {
public:
    using IntRect = qx::pdfcore::IntRect;

    virtual ~IPDE_PDViewer() = default;
    virtual void Release() = 0;
    virtual void SetViewSize(int cx, int cy) = 0;
    virtual void SetResolution(int dpiX, int dpiY) = 0;
    virtual void SetDisplaySettings(int rotation, int zoomMode, int layoutMode, int columns,
        int replaceColors, int hSpacing, int vSpacing, int hMargin, int vMargin, int fitGap,
        int transparencyGrid, int ignored1, int reverseOrder, int ignored2, double zoom,
        double maxZoom, double minZoom, int coverPage, int renderAnnots) = 0;
    virtual QImage* GetRenderedBitmap(BOOL progressive) = 0;
    virtual int ContinueRendering() = 0;
    virtual int GetPageCount() = 0;
    virtual IPDE_ToRenderPage* GetPage(int index) = 0;
    virtual int GetDocWidth() = 0;
    virtual int GetDocHeight() = 0;
    virtual int GetScrollX() = 0;
    virtual int GetScrollY() = 0;
    virtual void SetScrollX(int x) = 0;
    virtual void SetScrollY(int y, BOOL flipPages, BOOL stayOnPage) = 0;
    virtual void ScrollBy(int dx, int dy, BOOL stayOnPage) = 0;
    virtual void GoToPagePoint(int page, float x, float y) = 0;
    virtual void GoToDest(const qx::pdfcore::Object& dest) = 0;
    virtual void GoToPage(int page, BOOL adjustFitVisible) = 0;
    virtual void SetZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure) = 0;
    virtual int GetZoomMode() = 0;
    virtual void SetZoomMode(int mode) = 0;
    virtual double GetZoom() = 0;
    virtual void SetRotation(int quarterTurns) = 0;
    virtual int GetRotation() = 0;
    virtual void SetLayoutMode(int mode, int columns) = 0;
    virtual int GetLayoutMode() = 0;
    virtual int GetColumnCount() = 0;
    virtual void SetShowTransparencyGrid(BOOL show) = 0;
    virtual BOOL IsShowTransparencyGrid() = 0;
    virtual void SetRenderAnnots(BOOL render) = 0;
    virtual int GetCurrentPage() = 0;
    virtual void UpdateFitVisibleZoom(int page) = 0;
    virtual int GetPageAtPosition(int y) = 0;
    virtual double GetZoomForMode(int mode) = 0;
    virtual ViewerRenderOptions* GetRenderOptions() = 0;
    virtual void SetReplaceColors(BOOL replace) = 0;
    virtual void ClearViewHistory() = 0;
    virtual void PushViewHistory() = 0;
    virtual void GoBackView() = 0;
    virtual void GoForwardView() = 0;
    virtual BOOL CanGoBackView() = 0;
    virtual BOOL CanGoForwardView() = 0;
    virtual ViewerViewState* CreateViewState() = 0;
    virtual void DeleteViewState(ViewerViewState* state) = 0;
    virtual BOOL IsSameViewState(const ViewerViewState* a, const ViewerViewState* b) = 0;
    virtual void RestoreViewState(const ViewerViewState* state) = 0;
    virtual void SetPageSpacing(int h, int v) = 0;
    virtual void SetMargins(int h, int v) = 0;
    virtual void SetPageBorder(int gap) = 0;
    virtual void SetCoverPage(BOOL cover) = 0;
    virtual BOOL IsCoverPage() = 0;
    virtual void SetReverseOrder(BOOL reverse) = 0;
    virtual BOOL IsReverseOrder() = 0;
    virtual void SetEventHandler(IPDE_ViewerEventHandler* handler) = 0;
    virtual void ReservedHook(int value) = 0;
    virtual void Invalidate() = 0;
    virtual void ReloadPages(BOOL recalc) = 0;
    virtual void ResetPageContentBox(int index) = 0;
    virtual void RecalcPageSizes() = 0;
    // Reads page sizes for about `ms` milliseconds, on from where the last call stopped (the
    // start again after ReloadPages); true once every page's size is read and taken, all at once.
    virtual BOOL RecalcPageSizesFor(int ms) = 0;
    // False when the last recalculation found every page at the size the layout gave it.
    virtual BOOL PageSizesChanged() = 0;
    virtual void SetSuspended(BOOL suspended) = 0;
};

// Layout kind 0: the page layout of document windows; 1: the thumbnail grid of the pages panel.
// Null when memory runs out.
IPDE_PDViewer* CreateViewer(
    IPDE_ViewerContentProvider* provider, int layoutKind, BOOL uniformSizes, int uniformThreshold);

class CPDE_ViewerImpl;

// Decides when a slice of rendering is used up.
class CPDE_ViewerPause {
public:
    void Start(int sliceMs)
    {
        m_sliceMs = sliceMs;
        m_timer.start();
    }
    // True once more than the slice has passed since Start.
    bool NeedToPauseNow() const { return m_timer.elapsed() > m_sliceMs; }
    // What remains of the slice (0 when used up).
    int RemainingMs() const { return int(std::max<qint64>(0, m_sliceMs - m_timer.elapsed())); }

private:
    int m_sliceMs = 100;
    QElapsedTimer m_timer;
};

// One rectangle of a visible page, rendered by itself. Opaque tiles are drawn straight into
// the viewer's picture; ARGB tiles into their own bitmap over its background (transparent or
// the grid), which is composited onto the picture row by row as it is drawn.
struct RenderTile {
    RenderTile();
    ~RenderTile();
    std::unique_ptr<qx::pdfcore::RenderJob> job;
    QImage bitmap;  // ARGB tiles only
    qx::pdfcore::IntRect rect;
    int status = 0;  // 0 not started, 1 to be continued, 2 done, 3 failed
    bool argb = false;
    int rowsComposited = 0;  // ARGB tiles: rows already on the picture
};

class CPDE_ToRenderPageImpl : public IPDE_ToRenderPage {
public:
    CPDE_ToRenderPageImpl(CPDE_ViewerImpl* viewer, int index)
        : m_index(index)
        , m_viewer(viewer)
    {}

    void GetPageRect(qx::pdfcore::IntRect& out, BOOL refresh) override;
    BOOL IsVisible() override { return m_visible; }
    int GetPageIndex() override { return m_index; }
    void GetCellRect(qx::pdfcore::IntRect& out) override;

    int DisplayHeight() const { return m_displayHeight; }
    int DisplayWidth() const { return m_displayWidth; }
    float WidthPoints() const { return m_widthPts; }
    float HeightPoints() const { return m_heightPts; }
    int RenderStatus() const { return m_status; }
    // Tile rectangles planned at the last rebuild (for the owner's diagnostics and tests).
    std::vector<qx::pdfcore::IntRect> TileRects() const;
    std::vector<int> TileStatuses() const;
    // The page's display list is held (the page is not read again while it is).
    bool HasDrawing() const { return m_drawing.isRecorded(); }

private:
    friend class CPDE_ViewerImpl;
    int m_displayHeight = 0;
    int m_displayWidth = 0;
    float m_widthPts = 0;
    float m_heightPts = 0;
    qx::pdfcore::Object m_page;
    qx::pdfcore::PageDrawing m_drawing;  // the page's display list, kept while it is visible
    bool m_cacheHeld = false;            // rendered since its image cache was last cleared
    bool m_pageFetched = false;
    bool m_hasPage = false;
    CPDE_ViewerPause m_pause;
    int m_index;
    BOOL m_visible = 0;
    CPDE_ViewerImpl* m_viewer;
    qx::pdfcore::IntRect m_rect;
    std::vector<std::unique_ptr<RenderTile>> m_tiles;
    int m_status = 0;  // 0 not started, 1 to be continued, 2 done, 3 failed
    qx::pdfcore::IntRect m_contentBox;
    qx::pdfcore::Point m_contentBoxOrigin;
    int m_contentBoxComputed = 0;
    int m_contentBoxFound = 0;
};

class CPDE_ViewerImpl : public IPDE_PDViewer {
public:
    CPDE_ViewerImpl(IPDE_ViewerContentProvider* provider, int layoutKind, BOOL uniformSizes,
        int uniformThreshold);
    ~CPDE_ViewerImpl() override;

    void Release() override { delete this; }
    void SetViewSize(int cx, int cy) override;
    void SetResolution(int dpiX, int dpiY) override;
    void SetDisplaySettings(int rotation, int zoomMode, int layoutMode, int columns,
        int replaceColors, int hSpacing, int vSpacing, int hMargin, int vMargin, int fitGap,
        int transparencyGrid, int ignored1, int reverseOrder, int ignored2, double zoom,
        double maxZoom, double minZoom, int coverPage, int renderAnnots) override;
    QImage* GetRenderedBitmap(BOOL progressive) override;
    int ContinueRendering() override;
    int GetPageCount() override { return m_pageCount; }
    IPDE_ToRenderPage* GetPage(int index) override { return PageRecord(index); }
    int GetDocWidth() override { return m_layout->GetDocWidth(); }
    int GetDocHeight() override { return m_layout->GetDocHeight(); }
    int GetScrollX() override { return m_layout->GetScrollX(); }
    int GetScrollY() override { return m_layout->GetScrollY(); }
    void SetScrollX(int x) override { m_layout->SetScrollX(x); }
    void SetScrollY(int y, BOOL flipPages, BOOL stayOnPage) override
    {
        m_layout->SetScrollY(y, flipPages, stayOnPage);
    }
    void ScrollBy(int dx, int dy, BOOL stayOnPage) override
    {
        m_layout->ScrollBy(dx, dy, stayOnPage);
    }
    void GoToPagePoint(int page, float x, float y) override { m_layout->GoToPagePoint(page, x, y); }
    void GoToDest(const qx::pdfcore::Object& dest) override;
    void GoToPage(int page, BOOL adjust) override { m_layout->GoToPage(page, adjust); }
    void SetZoom(int mode, double zoom, float fitHeight, float fitWidth, BOOL measure) override
    {
        m_layout->SetZoom(mode, zoom, fitHeight, fitWidth, measure);
    }
    int GetZoomMode() override { return m_settings.zoomMode; }
    void SetZoomMode(int mode) override { m_layout->SetZoomMode(mode); }
    double GetZoom() override { return m_settings.zoom; }
    void SetRotation(int quarterTurns) override;
    int GetRotation() override { return m_settings.rotation; }
    void SetLayoutMode(int mode, int columns) override { m_layout->SetLayoutMode(mode, columns); }
    int GetLayoutMode() override { return m_settings.layoutMode; }
    int GetColumnCount() override { return m_settings.columns; }
    void SetShowTransparencyGrid(BOOL show) override { m_settings.transparencyGrid = show; }
    BOOL IsShowTransparencyGrid() override { return m_settings.transparencyGrid; }
    void SetRenderAnnots(BOOL render) override { m_settings.renderAnnots = render; }
    int GetCurrentPage() override { return m_currentPage; }
    void UpdateFitVisibleZoom(int page) override { m_layout->UpdateFitVisibleZoom(page); }
    int GetPageAtPosition(int y) override { return m_layout->GetPageAtPosition(y); }
    double GetZoomForMode(int mode) override { return m_layout->GetZoomForMode(mode); }
    ViewerRenderOptions* GetRenderOptions() override { return &m_renderOptions; }
    void SetReplaceColors(BOOL replace) override { m_settings.replaceColors = replace; }
    void ClearViewHistory() override { m_layout->ClearHistory(); }
    void PushViewHistory() override { m_layout->PushHistory(); }
    void GoBackView() override { m_layout->GoBack(); }
    void GoForwardView() override { m_layout->GoForward(); }
    BOOL CanGoBackView() override { return m_layout->CanGoBack(); }
    BOOL CanGoForwardView() override { return m_layout->CanGoForward(); }
    ViewerViewState* CreateViewState() override { return m_layout->CreateViewState(); }
    void DeleteViewState(ViewerViewState* state) override { m_layout->DeleteViewState(state); }
    BOOL IsSameViewState(const ViewerViewState* a, const ViewerViewState* b) override
    {
        return m_layout->IsSameViewState(a, b);
    }
    void RestoreViewState(const ViewerViewState* state) override
    {
        m_layout->RestoreViewState(state);
    }
    void SetPageSpacing(int h, int v) override
    {
        m_settings.hSpacing = h;
        m_settings.vSpacing = v;
    }
    void SetMargins(int h, int v) override
    {
        m_settings.hMargin = h;
        m_settings.vMargin = v;
    }
    void SetPageBorder(int gap) override { m_settings.fitGap = gap; }
    void SetCoverPage(BOOL cover) override;
    BOOL IsCoverPage() override { return m_settings.coverPage; }
    void SetReverseOrder(BOOL reverse) override { m_layout->SetReverseOrder(reverse); }
    BOOL IsReverseOrder() override { return m_settings.reverseOrder; }
    void SetEventHandler(IPDE_ViewerEventHandler* handler) override { m_handler = handler; }
    void ReservedHook(int) override {}
    void Invalidate() override;
    void ReloadPages(BOOL recalc) override;
    void ResetPageContentBox(int index) override;
    void RecalcPageSizes() override;
    BOOL RecalcPageSizesFor(int ms) override;
    BOOL PageSizesChanged() override { return m_sizesChanged; }
    void SetSuspended(BOOL suspended) override { m_suspended = suspended; }

    // What the layout uses of the viewer.
    void OnScrolled(int dx, int dy);
    void MarkLayoutChanged();
    CPDE_ToRenderPageImpl* PageRecord(int index);
    // The record of page `index` if it was made, else null.
    // A page's size in pixels, from its record or, while sizes are uniform, page 1's.
    int PageDisplayWidth(int index);
    int PageDisplayHeight(int index);
    CPDE_ToRenderPageImpl* ExistingRecord(int index) const
    {
        return index >= 0 && size_t(index) < m_pages.size() ? m_pages[size_t(index)].get()
                                                            : nullptr;
    }
    // The pages that have a record, in ascending order.
    const std::vector<int>& RecordedPages() const { return m_recorded; }
    // True while every page has page 1's size (pages read one by one only when first needed).
    bool SizesUniform() const { return m_uniformNow && m_uniformExact; }
    const IntRect& ClientRect() const { return m_clientRect; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    IPDE_ViewerEventHandler* EventHandler() const { return m_handler; }
    IPDE_ViewerContentProvider* Provider() const { return m_provider; }
    qx::pdfcore::Document PdfDocument() const;
    IPDE_ViewerPageLayout* Layout() const { return m_layout.get(); }
    // Page space to client pixels for a page shown in the given rectangle at the view rotation
    // (identity for a page without a PDF page object).
    qx::pdfcore::Matrix DisplayMatrix(int page, int left, int top, int width, int height);
    // The same for a page whose dictionary the caller holds (no look-up in the page tree).
    qx::pdfcore::Matrix DisplayMatrixOf(
        const qx::pdfcore::Object& page, int left, int top, int width, int height);
    // The content box of a page in pixels at zoom 1.0 (computed once); false when it has none.
    bool PageContentBox(int page, IntRect& box);
    bool IsDirty() const { return m_dirty; }

private:
    // From `dict` when given (the page's dictionary), else looked up.
    void readPageSize(CPDE_ToRenderPageImpl* page, const qx::pdfcore::Object* dict = nullptr);
    void computePixelSize(CPDE_ToRenderPageImpl* page) const;
    // Pixels at the view's resolution and rotation of a size in points.
    std::pair<int, int> pixelSizeOf(std::pair<float, float> points, int dpiX, int dpiY) const;
    // The array holds the size of page `index`.
    bool sizeKnown(int index) const;
    // The sizes read of the first `read` pages become the pages' sizes (records and array).
    void takeSizes(std::vector<std::pair<float, float>> sizes, int read);
    void queueVisiblePages();
    void planTiles(CPDE_ToRenderPageImpl* page);
    int renderPageSlice(CPDE_ToRenderPageImpl* page);
    // Tells the handler when a page was drawn from part of its content.
    void reportReadProblem(CPDE_ToRenderPageImpl* page);
    void startTile(CPDE_ToRenderPageImpl* page, RenderTile* tile);
    void compositeTile(const CPDE_ToRenderPageImpl* page, RenderTile* tile);
    void fillTileBackground(
        const CPDE_ToRenderPageImpl* page, QImage& image, const IntRect& tileRect);
    const qx::pdfcore::Object& parsedPage(CPDE_ToRenderPageImpl* page);
    std::uint32_t pageFillColor() const;
    qx::pdfcore::RenderOptions coreOptions() const;
    void stopAllTiles();
    void releasePage(CPDE_ToRenderPageImpl* page);
    void noteRecord(int index);
    void listRecords();

    // The pages that have a record, in order: what each picture walks instead of every page.
    std::vector<int> m_recorded;
    int m_currentPageFound = 0;
    QImage m_bitmap;
    ViewerRenderOptions m_renderOptions;
    std::vector<std::unique_ptr<CPDE_ToRenderPageImpl>> m_pages;
    int m_pageCount = 0;
    IntRect m_clientRect;
    int m_currentPage = 0;
    int m_uniformSizes = 0;
    int m_uniformThreshold = 0;
    // Pages without a record yet take page 1's size (until RecalcPageSizes reads each page's).
    bool m_uniformNow = false;
    int m_recalcNext = 0;                              // the next page RecalcPageSizesFor reads
    std::vector<std::pair<float, float>> m_readSizes;  // what it read so far, in points
    std::unique_ptr<qx::pdfcore::TransientPageReader> m_sizeReader;  // where it reads on
    bool m_walkFailed = false;  // the page tree could not be walked: page by page
    static constexpr std::pair<float, float> kUnread {-1.0f, -1.0f};
    // Every page's size in points, read from its dictionary (kUnread for a page not read);
    // empty while page 1's size stands for all. Pages without a record take theirs from here.
    std::vector<std::pair<float, float>> m_sizes;
    int m_sizesDpiX = 96;  // the resolution the array's pages are shown at until read again
    int m_sizesDpiY = 96;
    bool m_sizesChanged = true;  // by the last recalculation
    bool m_uniformExact = true;  // false once a page may differ from page 1 (read, or resolution)
    int m_suspended = 0;
    int m_dirty = 0;
    int m_pagesRemaining = 0;
    int m_scrolled = 0;
    int m_forceFull = 0;
    QImage m_previous;
    QImage m_spare;                     // the picture before the previous one, reused for the next
    const uchar* m_drawBits = nullptr;  // where tiles draw into the picture
    int m_previousDx = 0;
    int m_previousDy = 0;
    ViewerDisplaySettings m_settings;
    std::unique_ptr<IPDE_ViewerPageLayout> m_layout;
    IPDE_ViewerContentProvider* m_provider;
    IPDE_ViewerEventHandler* m_handler = nullptr;
    int m_dpiX = 96;
    int m_dpiY = 96;
};
