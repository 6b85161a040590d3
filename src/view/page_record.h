// PageRecord: one page of one page display window. It owns the page's page view for that
// window, mirrors whether the viewer renders the page, sends the page events and runs the page's
// additional actions, maps between client pixels and page space, and paints the page's
// highlight region and annotations over the rendered pages.
#pragma once

#include "host/host_types.h"
#include "pdfcore/geometry.h"
#include "view/annot_box_index.h"

#include <QPoint>
#include <QRegion>

#include <functional>
#include <vector>

class CReader_Annot;
class IPDE_DocView;
class CPE_PageWindow;
class IPDE_PEPage;
class PageRecord;
class IPDE_PageView;
class QPainter;
struct PDE_ViewDest;
struct ViewerRenderOptions;

// Made for every page record: the page view of the record (defined with the page-view facade).
IPDE_PageView* CreatePageViewImpl(PageRecord* record, IPDE_PEPage* page);

// What the page window needs of an annotation handler manager to draw annotations; the
// registered manager offers it when it also derives from this class.
class IPE_AnnotViewDrawer {
public:
    virtual ~IPE_AnnotViewDrawer() = default;
    // The annotation's rectangle in client pixels of the page view.
    virtual BOOL GetViewBBox(
        qx::pdfcore::IntRect& out, IPDE_PageView* pv, CReader_Annot* annot) = 0;
    // The annotation of the page view's page whose drop-down list is open there, with its view
    // box (the list included) in `box`; null when none is open. CloseDropDown closes the list.
    virtual CReader_Annot* GetOpenDropDown(IPDE_PageView* pv, qx::pdfcore::IntRect* box) = 0;
    virtual void CloseDropDown(IPDE_PageView* pv, CReader_Annot* annot) = 0;
    // Draws the annotation; 0 when it did not.
    virtual BOOL DrawAnnot(IPDE_PageView* pv, QPainter* dc, CReader_Annot* annot, QPainter* device,
        const qx::pdfcore::Matrix& matrix, const ViewerRenderOptions* options, int reserved) = 0;
};

// Draws an annotation's normal appearance (border 0) or its border (border 1) with the page
// matrix; 0 when it could not. Installed by the annotation framework.
using PDE_AnnotAppearanceDrawer = std::function<BOOL(
    QPainter& dc, CReader_Annot* annot, const qx::pdfcore::Matrix& matrix, BOOL border)>;

class PageRecord {
public:
    using IntRect = qx::pdfcore::IntRect;
    using Rect = qx::pdfcore::Rect;
    using Matrix = qx::pdfcore::Matrix;

    PageRecord(CPE_PageWindow* owner, IPDE_PEPage* page);
    ~PageRecord();
    PageRecord(const PageRecord&) = delete;
    PageRecord& operator=(const PageRecord&) = delete;

    // Clears shown (sending the invisible event when due), detaches and deletes the page view.
    void CloseDown();

    int pageIndex = 0;
    CPE_PageWindow* owner = nullptr;
    IPDE_PageView* pageView = nullptr;
    // The page the view was made for and registered with; pages inserted or deleted before it
    // give its index to another page.
    IPDE_PEPage* registeredPage = nullptr;
    BOOL shown = 0;
    BOOL notifiedVisible = 0;
    QRegion highlightRegion;

    IPDE_PEPage* GetPage() const;

    // ---- Page state ----
    void SetShown(BOOL shown);
    void UpdateVisibility();
    void Open();
    void Close();

    // ---- Geometry ----
    void GetPageRect(IntRect& out, BOOL recompute = 0) const;
    void GetLayoutRect(IntRect& out) const;
    BOOL HitTest(int x, int y, BOOL layoutRect) const;
    BOOL GetPageMatrix(Matrix& out) const;
    void DeviceToPage(int x, int y, float* px, float* py) const;
    Rect DeviceRectToPage(const IntRect& rect) const;
    void PagePointToDevice(float x, float y, int* dx, int* dy) const;
    IntRect PageRectToDevice(const Rect& rect) const;
    QPoint ScreenToClient(const QPoint& pt) const;
    QPoint ClientToScreen(const QPoint& pt) const;
    BOOL HitTestText(int x, int y, Rect* out) const;
    void GetViewDestination(PDE_ViewDest& out) const;
    Rect GetVisiblePageRectFull() const;
    // The part of the page rectangle inside the client area, in device and in page space.
    IntRect VisibleDeviceRect() const;

    // ---- Highlights ----
    void PaintRegion(QPainter* dc, const std::vector<Rect>& rects, BOOL draw, BOOL replace);
    void UpdateRegion(QPainter* dc, const QRegion& region, BOOL draw, BOOL replace);
    void AddRectsToRegion(const std::vector<Rect>& rects, QRegion& region) const;
    static void BlendRegion(QPainter& dc, const QRegion& region);
    void DrawHighlights(QPainter& dc);

    // ---- Annotations ----
    void DrawAnnots(QPainter& dc);
    void DrawAnnotFallback(QPainter& dc, CReader_Annot* annot, const Matrix& matrix);
    static void SetAppearanceDrawer(PDE_AnnotAppearanceDrawer drawer);
    // Whether the annotation's /OC (a group or a membership dictionary) is shown under the
    // optional-content state of `view`, whatever tool is current; one of a layer that is off is
    // neither drawn nor hit, and one whose /OC cannot be read neither.
    static bool ShownByOptionalContent(IPDE_DocView* view, CReader_Annot* annot);
    // The page's annotations in display order with their boxes in this window, brought up to
    // date for the current view; null without an annotation drawer or a page matrix. Hit tests
    // and paints ask it for the few annotations at a point or in a rectangle.
    AnnotBoxIndex* AnnotBoxes();
    // The annotation's box (every box) is computed again at the next pass.
    void AnnotBoxChanged(CReader_Annot* annot) { m_boxIndex.MarkChanged(annot); }
    void InvalidateAnnotBoxes() { m_boxIndex.Invalidate(); }

    // While one lives, a pass over the page's annotations (drawing, hit testing) runs: the page
    // matrix is computed once for it, as nothing moves the page meanwhile. Passes may nest.
    class AnnotPass {
    public:
        explicit AnnotPass(const PageRecord* record);
        ~AnnotPass();
        AnnotPass(const AnnotPass&) = delete;
        AnnotPass& operator=(const AnnotPass&) = delete;

    private:
        const PageRecord* m_record;
    };

private:
    mutable int m_passDepth = 0;
    mutable BOOL m_passReady = 0;
    mutable BOOL m_passMatrixOk = 0;
    mutable Matrix m_passMatrix;
    AnnotBoxIndex m_boxIndex;

    void applyRegion(QPainter* dc, QRegion r, BOOL draw, BOOL replace);
    void runPageAction(const char* key);
};
