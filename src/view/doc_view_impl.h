// CPE_DocViewImpl: the one implementation of IPDE_DocView, one per document view window. It
// owns no window and no rendering: its operations forward to the view window, its page display
// window and that window's page viewer, or to the page views of the page records.
//
// The data and the lifetime operations are here; the interface operations are defined with the
// view facade.
#pragma once

#include "pdfcore/appearance.h"
#include "view/doc_view.h"

#include <memory>
#include <vector>

class CPE_Preview;
class CPE_View;
class IPDE_PDViewer;
class IPDE_PEPage;
class PageRecord;

class CPE_DocViewImpl : public IPDE_DocView {
public:
    explicit CPE_DocViewImpl(CPE_View* view)
        : m_view(view)
    {}
    ~CPE_DocViewImpl() override = default;
    CPE_DocViewImpl(const CPE_DocViewImpl&) = delete;
    CPE_DocViewImpl& operator=(const CPE_DocViewImpl&) = delete;

    // Set by the document when the view is added to its list.
    void SetOwnerDocument(IPDE_PEDocument* doc) { m_document = doc; }
    CPE_View* GetView() const { return m_view; }
    // The page window of the view, null before the view's initial update.
    CPE_Preview* GetPreview() const;

    // Page views of the page records: added when a record is made, removed when it is freed.
    void AddPageView(IPDE_PageView* pv) { m_pageViews.push_back(pv); }
    void RemovePageView(IPDE_PageView* pv);
    const std::vector<IPDE_PageView*>& PageViews() const { return m_pageViews; }

    // The progressive value handed to the viewer when the page window paints.
    int GetViewValue() const { return m_viewValue; }

    // ---- IPDE_DocView ----
    IPDE_PEDocument* GetDocument() override { return m_document; }
    // Over the document's default optional-content configuration, made on first use.
    qx::pdfcore::OCContext* GetOCContext() override;
    PDE_CaretInfo* GetCaretInfo() override { return &m_caret; }
    void SetViewValue(int value) override { m_viewValue = value; }
    void SetUserData(void* data) override { m_userData = data; }
    void* GetUserData() override { return m_userData; }
    void Invalidate() override;
    void DragScroll(int x1, int y1, int x2, int y2) override;
    BOOL IsValidPageView(IPDE_PageView* pv) override;
    IPDE_PageView* GetPageView(int pageIndex) override;
    IPDE_PageView* GetPageViewAtPoint(int x, int y) override;
    int CountPageViews() override;
    void CreateMissingPageViews() override;
    void Print(BOOL quiet, int fromPage, int toPage) override;
    void ShowPrintSetup() override;
    BOOL ProcessKey(int virtualKey) override;
    QImage CreateSnapshotBitmap() override;
    void ShowCaret(int pageIndex, float left, float right, float bottom, float top) override;
    void HideCaret() override;
    int GetRotation() override;
    IPDE_PageView* GetCurrentPageView() override;
    int CountVisiblePageViews() override;
    IPDE_PageView* GetVisiblePageView(int n) override;
    BOOL ZoomToRect(int pageIndex, float left, float right, float bottom, float top) override;
    BOOL GoToPagePoint(int pageIndex, float x, float y) override;
    BOOL GoToView(const PDE_ViewDest& dest) override;
    BOOL GoToAnnot(CReader_Annot* annot) override;
    BOOL GoToPage(int pageIndex) override;
    void GoToDest(const qx::pdfcore::Object& dest) override;
    int DoAction(const qx::pdfcore::Object& action) override;
    QPoint& ScrollBy(QPoint& out, int dx, int dy) override;
    void CenterOnPagePoint(int pageIndex, float x, float y) override;
    void RefreshAnnots(const std::vector<CReader_Annot*>& annots, int flag) override;
    IPDE_PageView* FindPageViewByRect(
        const qx::pdfcore::IntRect* rect, IPDE_PageView* hint) override;
    void SetLayoutMode(int mode) override;
    int GetLayoutMode() override;
    void SetZoom(int zoomMode, float zoom, int anchorX, int anchorY) override;
    int GetZoomMode() override;
    float GetZoom() override;
    void GoBackView() override;
    void GoForwardView() override;
    PDE_HWND GetHwnd() override;
    std::intptr_t GetXFAView(std::intptr_t a, std::intptr_t b) override;
    int GetXFATypeEx(int a, int b, int c, int d) override;
    BOOL IsAutoScrolling() override;
    // The display viewer of the view's document (render_viewer.cpp); null without a receiver.
    IReader_DispViewer* CreateDispViewer(IReader_DispViewerNotify* receiver) override;

    // ---- Own operations (doc_view_facade.cpp) ----
    // Renders a page rectangle of a page shown in this view as a snapshot (null image when the
    // page has no page view here or the rectangle is empty).
    QImage CreateSnapshotBitmapFor(int pageIndex, const qx::pdfcore::Rect& rect);
    void DevicePointToPage(int pageIndex, float* x, float* y, int deviceX, int deviceY);
    // False (out untouched) when the page has no record or matrix.
    bool PagePointToDevice(int pageIndex, float x, float y, QPoint* out);
    void ZoomInStep();
    void ZoomOutStep();
    // A custom zoom that leaves the scroll position to the viewer's own anchor.
    void SetZoomNoRecentre(double zoom);
    BOOL IsRendering() override;
    void InvalidateAnnotsBySubtype(const char* subtype) override;
    void RepaintWindow() override;
    void ResetCaret();
    IPDE_PageView* FindPageViewAtPoint(int x, int y, BOOL useCell);
    // The caret in client pixels while it is shown (all zero otherwise), for the page window.
    const qx::pdfcore::IntRect& GetCaretRect() const { return m_caretRect; }

private:
    IPDE_PDViewer* viewer() const;
    IPDE_PageView* pageViewOf(IPDE_PEPage* page);
    PageRecord* recordOf(int pageIndex) const;

    void* m_userData = nullptr;
    IPDE_PEDocument* m_document = nullptr;
    CPE_View* m_view;
    std::vector<IPDE_PageView*> m_pageViews;
    PDE_CaretInfo m_caret;
    int m_viewValue = 1;
    qx::pdfcore::IntRect m_caretRect;
    std::unique_ptr<qx::pdfcore::OCContext> m_ocContext;
};
