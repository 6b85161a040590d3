// CPE_PageViewImpl: the page view of one page record of a page display window. Conversions go
// through the record's display matrix; the page's guide lines are kept here, sorted.
#pragma once

#include "pdfcore/object.h"
#include "view/page_view.h"
#include "viewer/text_select.h"

#include <map>
#include <memory>
#include <vector>

class CPE_PageWindow;
class IPDE_PEDocument;
class PageRecord;

namespace qx::pdfcore {
class Document;
}

namespace qx::view {

// Page-to-device rounding: adds 0.5 and truncates toward zero.
inline int RoundToPixel(float v)
{
    return static_cast<int>(v + 0.5f);
}
// Page rectangle to a device rectangle: the bounds of the four mapped corners, each rounded.
qx::pdfcore::IntRect MapRectToDevice(const qx::pdfcore::Matrix& m, const qx::pdfcore::Rect& rect);
// Device rectangle to a normalised page rectangle through the inverse of m.
qx::pdfcore::Rect MapRectToPage(const qx::pdfcore::Matrix& m, const qx::pdfcore::IntRect& rect);
// The destination fit name of a fit type, null for a type without one.
const char* FitTypeName(int fitType);
// An explicit destination array: the page, the fit name, the parameters as reals.
qx::pdfcore::Object BuildExplicitDest(
    const qx::pdfcore::Document& doc, int pageIndex, int fitType, const std::vector<float>& params);
// The index of the guide nearest to v within half the span |a - b| (exclusive), or -1.
int FindGuide(const std::vector<float>& sorted, float v, float a, float b);
// Inserts after equal values; returns the position.
int InsertGuide(std::vector<float>& sorted, float v);

}  // namespace qx::view

class CAccPageProxyObject;

class CPE_PageViewImpl : public IPDE_PageView, public ITextSelectPageView {
public:
    CPE_PageViewImpl(PageRecord* record, IPDE_PEPage* page);
    ~CPE_PageViewImpl() override;
    CPE_PageViewImpl(const CPE_PageViewImpl&) = delete;
    CPE_PageViewImpl& operator=(const CPE_PageViewImpl&) = delete;

    // ---- IPDE_PageView ----
    QByteArray GetDataType() override { return QByteArrayLiteral("GuidesLine"); }
    IPDE_PEPage* GetPage() override { return m_page; }
    BOOL GetDisplayMatrix(Matrix& out) override;
    void ClientToScreen(int x, int y, int* sx, int* sy) override;
    void ScreenToClient(int x, int y, int* cx, int* cy) override;
    void DeviceRectToPage(int left, int top, int right, int bottom, Rect& out) override;
    void DevicePointToPage(int x, int y, float* px, float* py) override;
    BOOL PageRectToDevice(Rect rect, IntRect* out) override;
    void PagePointToDevice(float x, float y, int* dx, int* dy) override;
    BOOL IsVisible() override;
    IntRect& GetPageRect(IntRect& out) override;
    int GetPageHeight() override;
    int GetPageWidth() override;
    Rect& GetVisiblePageRect(Rect& out) override;
    float GetZoom() override;
    CReader_Annot* GetAnnotAtPoint(int x, int y, const char* subtype) override;
    BOOL GetCaretAtPoint(int x, int y, CPDE_TextCaret* out) override;
    PDE_HWND GetWindow() override;
    BOOL GoToDestination(int fitType, const std::vector<float>* params) override;
    void GetViewDestination(PDE_ViewDest& out) override;
    void HighlightRegion(QPainter* dc, const QRegion& region, BOOL add, BOOL replace) override;
    void HighlightRects(
        QPainter* dc, const std::vector<Rect>& rects, BOOL add, BOOL replace) override;
    void PageRectsToRegion(const std::vector<Rect>& rects, QRegion& region) override;
    IntRect& GetPageCellRect(IntRect& out) override;
    void* GetAccessibleObject() override;
    IPDE_DocView* GetDocView() override;
    void ForgetObject(void* object) override;

    // ---- Own slots ----
    CPE_PageWindow* GetPreviewWnd() const;
    BOOL GoToExplicitDest(int fitType, const std::vector<float>* params);
    BOOL GoToPage();
    int GetPageIndex() override;
    CPE_CorePage* GetPDFPage();
    PageRecord* GetRecord() const { return m_record; }

    // Guide lines: y of horizontal guides, x of vertical guides (page space).
    int AddGuideY(float y) { return qx::view::InsertGuide(m_guidesY, y); }
    int AddGuideX(float x) { return qx::view::InsertGuide(m_guidesX, x); }
    int FindGuideY(float y, float a, float b) const
    {
        return qx::view::FindGuide(m_guidesY, y, a, b);
    }
    int FindGuideX(float x, float a, float b) const
    {
        return qx::view::FindGuide(m_guidesX, x, a, b);
    }
    void RemoveGuideY(int index);
    void RemoveGuideX(int index);
    void ClearGuides();
    const std::vector<float>& GuidesY() const { return m_guidesY; }
    const std::vector<float>& GuidesX() const { return m_guidesX; }

    // The object under the point as the current tool's pointer handler reports it.
    void* HitTestPointer(int x, int y);
    void InvalidateAnnotsBySubtype(const char* subtype);
    void InvalidatePageRects(const std::vector<Rect>& rects) override;
    void InvalidateAnnot(CReader_Annot* annot) override;

    // ---- ITextSelectPageView (the text selection engine's view of the page) ----
    CFX_FloatRect DeviceRectToPage(const QRect& rect) override;
    QRect PageRectToDevice(const CFX_FloatRect& rect) override;
    bool IsRendering() override;
    IPDE_InputMethod* GetInputMethod() override;
    void HighlightRegion(const QRegion& region, bool add, bool replace) override;
    QRect GetClientRect() override;
    void SetCapture(bool capture) override;
    void DrawRubberBand(const QRect& rect) override;

private:
    void invalidateDevice(const IntRect& r);

    std::vector<float> m_guidesY;
    std::vector<float> m_guidesX;
    IPDE_PEPage* m_page;
    CPE_PageWindow* m_preview;
    PageRecord* m_record;
    // Made on first request; registered with Qt, which deletes it.
    CAccPageProxyObject* m_accessible = nullptr;
};

// The text selection engine's view of a page view (null for other page views).
ITextSelectPageView* TextSelectViewOf(IPDE_PageView* pv);
// The text page of a document page: the document's own, else one made once into `cache`.
IReader_TextPage* DocumentTextPage(
    IPDE_PEDocument* doc, int page, std::map<int, std::unique_ptr<IReader_TextPage>>& cache);
