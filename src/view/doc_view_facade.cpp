// The IPDE_DocView operations of CPE_DocViewImpl and the window-free algorithms behind them.
#include "view/doc_view_facade.h"

#include "document/action_handler.h"
#include "document/annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/boundary.h"
#include "pdfcore/navigation.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "view/doc_view_impl.h"
#include "view/page_record.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

namespace qx::view {

namespace {

// Win32 point-in-rectangle: left and top inclusive, right and bottom exclusive.
bool cellHolds(const IntRect& r, int x, int y)
{
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

bool cellMeets(const IntRect& a, const IntRect& b)
{
    return !a.intersected(b).isEmpty();
}

}  // namespace

// Tries three answers in turn: the hint, if it is in the list and fits; the first cell in list
// order that fits; the cell whose centre is nearest. A point in the gap between two pages
// therefore still gets a page, and only an empty list gives null.
IPDE_PageView* FindPageViewByRect(
    const std::vector<PageCell>& cells, IntRect rect, IPDE_PageView* hint)
{
    // rect is a copy, so a rectangle dragged leftwards or upwards can be put in order here without
    // touching the caller's.
    if (rect.x0 > rect.x1)
        std::swap(rect.x0, rect.x1);
    if (rect.y0 > rect.y1)
        std::swap(rect.y0, rect.y1);
    const bool point = rect.x0 == rect.x1 && rect.y0 == rect.y1;
    auto fits = [&](const IntRect& cell) {
        return point ? cellHolds(cell, rect.x0, rect.y0) : cellMeets(cell, rect);
    };
    for (const PageCell& c : cells) {
        if (c.first == hint && fits(c.second))
            return hint;
    }
    for (const PageCell& c : cells) {
        if (fits(c.second))
            return c.first;
    }
    const int x = point ? rect.x0 : (rect.x0 + rect.x1) / 2;
    const int y = point ? rect.y0 : (rect.y0 + rect.y1) / 2;
    IPDE_PageView* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (const PageCell& c : cells) {
        const double dx = double(x - (c.second.x1 + c.second.x0) / 2);
        const double dy = double(y - (c.second.y0 + c.second.y1) / 2);
        const double d = dx * dx + dy * dy;
        // Because of >=, a tie goes to the later cell. With cells at y 0 to 100 and 120 to 220 in
        // one column, y 110 is 60 from both centres (50 and 170) and gives the second.
        if (bestDistance >= d) {
            bestDistance = d;
            best = c.first;
        }
    }
    return best;
}

// rect is in device pixels at the current zoom, so the result is that zoom times the smaller of
// the two fit factors. At zoom 1.5, a 200 by 300 rectangle in an 800 by 600 client has factors 4
// and 2 and gives 3.0. A result of 0 means no usable zoom: an empty rectangle, or one so small
// that the zoom would pass 64. It is not clamped to 64, so callers must test for 0.
double ZoomForRect(double currentZoom, int clientWidth, int clientHeight, const IntRect& rect)
{
    const float w = float(rect.x1 - rect.x0);
    const float h = float(rect.y1 - rect.y0);
    if (w <= 0 || h <= 0)
        return 0;
    const float f = std::min(float(clientWidth) / w, float(clientHeight) / h);
    const double zoom = currentZoom * double(f);
    return zoom > 64.0 || !std::isfinite(zoom) ? 0 : zoom;
}

// A fixed resolution is independent of the zoom, hence the scale of 1; otherwise the screen's DPI
// is multiplied by the zoom. Without a registry each setting reads as 0, which selects the screen
// branch.
SnapshotResolution ReadSnapshotResolution(
    IReader_RegistryManager* registry, int screenDpiX, int screenDpiY, double zoom)
{
    auto readInt = [registry](const char* name) {
        const QString text = registry ? registry->GetProfileString(QStringLiteral("SnapShot"),
                                            QString::fromLatin1(name), QString())
                                      : QString();
        return text.trimmed().toInt();  // empty or not a number gives 0
    };
    SnapshotResolution res;
    if (readInt("UseFixedSnapShotDpi") != 0) {
        const int dpi = readInt("FixedSnapShotDpi");
        res.dpiX = dpi;
        res.dpiY = dpi;
        res.scale = 1.0;
    } else {
        res.dpiX = screenDpiX;
        res.dpiY = screenDpiY;
        res.scale = zoom;
    }
    return res;
}

// Sizes the whole page in pixels first, then cuts the rectangle out of it by shifting the matrix,
// so only the wanted area is rendered. rotation counts quarter turns. A null image stands for
// every failure: an empty rectangle, a page or area of no pixels, or an exception from the core.
QImage RenderSnapshot(const qx::pdfcore::Document& doc, int pageIndex, const Rect& rect,
    const SnapshotResolution& res, int rotation)
{
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1)
        return {};
    try {
        const Rect crop = qx::pdfcore::pageBox(doc, pageIndex, qx::pdfcore::PageBox::Crop);
        float w = crop.width();
        float h = crop.height();
        if (rotation == 1 || rotation == 3)
            std::swap(w, h);
        // The page size is cut to whole pixels: 595 points at 96 DPI is 793.33 and becomes 793.
        // The matrix below is stretched to that size, so its factor is 793/595 and not exactly
        // 96/72.
        const int xSize = int(w * float(res.dpiX) / 72.0f);
        const int ySize = int(h * float(res.dpiY) / 72.0f);
        if (xSize <= 0 || ySize <= 0)
            return {};
        const Matrix base = qx::pdfcore::pageToDevice(doc, pageIndex, 1.0f, (rotation & 3) * 90);
        const Rect box = base.map(crop);
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        const Matrix m = Matrix::concat(
            base, Matrix::scale(float(xSize) / box.width(), float(ySize) / box.height()));
        const Rect r = m.map(rect);
        const float s = float(res.scale);
        const int x0 = int(r.x0 * s + 0.5f);
        const int y0 = int(r.y0 * s + 0.5f);
        // Both edges are rounded and then subtracted, so areas that share an edge also share its
        // pixel position. At 4/3 pixels per point, 100 to 200 points runs from 133 to 267, a width
        // of 134.
        const int width = int(r.x1 * s + 0.5f) - x0;
        const int height = int(r.y1 * s + 0.5f) - y0;
        if (width <= 0 || height <= 0)
            return {};
        qx::pdfcore::RenderOptions options;
        // The order matters: the shift by -x0 and -y0 is in final pixels, so it has to come after
        // the zoom scale. It puts the area's corner at 0, 0, where the clip starts.
        options.matrix = Matrix::concat(
            Matrix::concat(m, Matrix::scale(s, s)), Matrix::translate(float(-x0), float(-y0)));
        options.clip = IntRect {0, 0, width, height};
        options.flags = qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields;
        options.background = 0xffffffff;
        QImage image = qx::pdfcore::toQImage(qx::pdfcore::renderPage(doc, pageIndex, options));
        return image.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qx::view

// ---- CPE_DocViewImpl ----

namespace {

IPE_AnnotViewDrawer* annotDrawer()
{
    // The annotation handler manager is asked at run time whether it can also draw; without an
    // application, or when it lacks that interface, the result is null and callers must test it.
    IPDE_App* app = qx::host::ProcessApp();
    return app ? dynamic_cast<IPE_AnnotViewDrawer*>(app->GetAnnotHandlerMgr()) : nullptr;
}

}  // namespace

CPE_Preview* CPE_DocViewImpl::GetPreview() const
{
    return m_view ? m_view->GetPreview() : nullptr;
}

qx::pdfcore::OCContext* CPE_DocViewImpl::GetOCContext()
{
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!pdf)
        return nullptr;
    // The context is kept between calls and replaced when the view's PDF document is no longer the
    // one it was made for. The view owns it, so a pointer from an earlier call dangles after a
    // replacement.
    if (!m_ocContext || m_ocContext->document() != *pdf)
        m_ocContext = std::make_unique<qx::pdfcore::OCContext>(*pdf);
    return m_ocContext.get();
}

IPDE_PDViewer* CPE_DocViewImpl::viewer() const
{
    CPE_Preview* preview = GetPreview();
    return preview ? preview->GetViewer() : nullptr;
}

IPDE_PageView* CPE_DocViewImpl::pageViewOf(IPDE_PEPage* page)
{
    return page ? page->GetPageViewOfDocView(this) : nullptr;
}

void CPE_DocViewImpl::Invalidate()
{
    if (IPDE_PDViewer* v = viewer())
        v->Invalidate();
}

// Scrolls by the second point minus the first, so what lies at x2, y2 comes to x1, y1 as far as
// the scroll range allows. Nothing happens when the document fits the window both ways; one
// overflowing axis is enough to go on.
void CPE_DocViewImpl::DragScroll(int x1, int y1, int x2, int y2)
{
    CPE_Preview* preview = GetPreview();
    IPDE_PDViewer* v = viewer();
    if (!preview || !v)
        return;
    if (preview->height() >= v->GetDocHeight() && preview->width() >= v->GetDocWidth())
        return;
    preview->ScrollBy(x2 - x1, y2 - y1, 0);
}

// Compares addresses only and does not look inside pv, so the pointer may be one whose view is
// already gone.
BOOL CPE_DocViewImpl::IsValidPageView(IPDE_PageView* pv)
{
    if (!pv)
        return 0;
    for (int i = 0, n = CountPageViews(); i < n; ++i) {
        if (GetPageView(i) == pv)
            return 1;
    }
    return 0;
}

IPDE_PageView* CPE_DocViewImpl::GetPageView(int pageIndex)
{
    if (!m_document || pageIndex < 0 || pageIndex >= CountPageViews())
        return nullptr;
    // The page's own entry for this document view comes first. Failing that, asking for the page
    // record makes the view, except with XFA type 1, where null is returned.
    if (IPDE_PageView* view = pageViewOf(m_document->GetPage(pageIndex)))
        return view;
    // Pages get their views as they come into sight; one asked for before is made now.
    PageRecord* record = m_document->GetXFAType() == 1 ? nullptr : recordOf(pageIndex);
    return record ? record->pageView : nullptr;
}

// The view window's print routine; nothing without a view window.
void CPE_DocViewImpl::Print(BOOL quiet, int fromPage, int toPage)
{
    if (m_view)
        m_view->PrintDocument(quiet, fromPage, toPage);
}

// The application's printer set-up (the frame's command 57606).
void CPE_DocViewImpl::ShowPrintSetup()
{
    if (m_view)
        m_view->PostFrameCommand(57606);
}

// The view window's key handling for a key (a Qt key) with the modifiers held now.
BOOL CPE_DocViewImpl::ProcessKey(int virtualKey)
{
    return m_view ? m_view->HandleKey(virtualKey, QGuiApplication::keyboardModifiers()) : 0;
}

// The snapshot area that the snapshot tool stored in the document, drawn; null without one.
QImage CPE_DocViewImpl::CreateSnapshotBitmap()
{
    std::array<float, 4> area {};
    int page = -1;
    if (!m_document || !m_document->GetSnapshotWindow() || !m_document->GetSnapshotArea(area, page))
        return {};
    // The area runs left, right, bottom, top.
    return CreateSnapshotBitmapFor(page, Rect {area[0], area[2], area[1], area[3]});
}

// A long document keeps its cost flat in its page count: its pages get their views as they are
// asked for (GetPageView), so every page has one whenever it is needed.
void CPE_DocViewImpl::CreateMissingPageViews()
{
    constexpr int kEveryPageViewUpTo = 400;
    CPE_Preview* preview = GetPreview();
    // The loop wants only the side effect of GetPageRecord. With 399 pages every record is
    // fetched; from 400 on none is, and GetPageView does it on demand.
    if (!preview || preview->GetPageCount() >= kEveryPageViewUpTo)
        return;
    for (int i = 0, n = preview->GetPageCount(); i < n; ++i)
        preview->GetPageRecord(i);
}

IPDE_PageView* CPE_DocViewImpl::GetPageViewAtPoint(int x, int y)
{
    return FindPageViewAtPoint(x, y, 1);
}

int CPE_DocViewImpl::CountPageViews()
{
    if (!m_document)
        return 0;
    // For XFA type 1 the views held are counted. For other documents it is the page count, so an
    // index below it is a page index and may belong to a page that has no view yet.
    if (m_document->GetXFAType() == 1)
        return int(m_pageViews.size());
    return m_document->GetPageCount();
}

void CPE_DocViewImpl::ShowCaret(int pageIndex, float left, float right, float bottom, float top)
{
    // The caret is recorded before the checks, so its page and place are kept even when the page
    // has no view or window. The device box is replaced only once the conversion has succeeded.
    m_caret = {pageIndex, left, right, bottom, top, 1};
    IPDE_PageView* pv = GetPageView(pageIndex);
    if (!pv || !pv->GetWindow())
        return;
    IntRect r;
    // The parameters run left, right, bottom, top while Rect takes left, bottom, right, top, hence
    // the reordering here and in ZoomToRect.
    if (!pv->PageRectToDevice(Rect {left, bottom, right, top}, &r))
        return;
    m_caretRect = r;
    pv->GetWindow()->update();
}

void CPE_DocViewImpl::HideCaret()
{
    if (IPDE_PageView* pv = GetPageView(0)) {
        if (pv->GetWindow() && m_caretRect != IntRect {})
            pv->GetWindow()->update();
    }
    // Cleared only after the test above, which uses the box to decide whether a repaint is needed.
    // The caret's page and coordinates stay; ResetCaret drops those too.
    m_caretRect = {};
    m_caret.visible = 0;
}

int CPE_DocViewImpl::GetRotation()
{
    IPDE_PDViewer* v = viewer();
    return v ? v->GetRotation() : 0;
}

IPDE_PageView* CPE_DocViewImpl::GetCurrentPageView()
{
    CPE_Preview* preview = GetPreview();
    return preview ? GetPageView(preview->GetCurrentPage()) : nullptr;
}

int CPE_DocViewImpl::CountVisiblePageViews()
{
    int shown = 0;
    for (int i = 0, n = CountPageViews(); i < n; ++i) {
        IPDE_PageView* pv = GetPageView(i);
        if (pv && pv->IsVisible())
            ++shown;
    }
    return shown;
}

// n counts from 0 among the visible views in display order. With pages 4 and 5 in sight, n 0 gives
// page 4, or page 5 when the viewer runs in reverse. An n that is negative or past the last
// visible view gives null.
IPDE_PageView* CPE_DocViewImpl::GetVisiblePageView(int n)
{
    IPDE_PDViewer* v = viewer();
    const bool reverse = v && v->IsReverseOrder();
    const int count = CountPageViews();
    int seen = 0;
    for (int k = 0; k < count; ++k) {
        IPDE_PageView* pv = GetPageView(reverse ? count - 1 - k : k);
        if (pv && pv->IsVisible()) {
            if (seen == n)
                return pv;
            ++seen;
        }
    }
    return nullptr;
}

BOOL CPE_DocViewImpl::ZoomToRect(int pageIndex, float left, float right, float bottom, float top)
{
    CPE_Preview* preview = GetPreview();
    IPDE_PDViewer* v = viewer();
    IPDE_PageView* pv = GetPageView(pageIndex);
    if (!preview || !v || !pv)
        return 0;
    IntRect r;
    if (!pv->PageRectToDevice(Rect {left, bottom, right, top}, &r))
        return 0;
    // Everything that can refuse comes before SetZoom, so a result of 0 leaves the view unchanged.
    const double zoom = qx::view::ZoomForRect(v->GetZoom(), preview->width(), preview->height(), r);
    if (zoom <= 0)
        return 0;
    const QPoint centre = preview->rect().center();
    preview->SetZoom(1, zoom, centre.x(), centre.y());
    // The zoom changes the device positions, so r no longer applies and the centre is given in
    // page units: 100 to 300 across and 500 to 700 up gives 200, 600.
    CenterOnPagePoint(pageIndex, left + (right - left) * 0.5f, top - (top - bottom) * 0.5f);
    return 1;
}

BOOL CPE_DocViewImpl::GoToPagePoint(int pageIndex, float x, float y)
{
    if (CPE_Preview* preview = GetPreview())
        preview->GoToPage(pageIndex, x, y);
    return 1;
}

BOOL CPE_DocViewImpl::GoToView(const PDE_ViewDest& dest)
{
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (m_view && pdf) {
        qx::pdfcore::coreRun([&] {
            // The array lives only until the lambda ends, so GoToPage gets an address that must
            // not be kept.
            const qx::pdfcore::Object array =
                qx::view::BuildExplicitDest(*pdf, dest.pageIndex, dest.fitType, dest.params);
            m_view->GoToPage(dest.pageIndex, &array);
        });
    }
    return 1;
}

BOOL CPE_DocViewImpl::GoToAnnot(CReader_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    if (!page)
        return 0;
    IPDE_PageView* pv = pageViewOf(page);
    IPE_AnnotViewDrawer* drawer = annotDrawer();
    IntRect box;
    if (!pv || !drawer || !drawer->GetViewBBox(box, pv, annot))
        return 0;
    Rect r;
    // The drawer's box is in device pixels, while CenterOnPagePoint wants page units. Page y grows
    // upwards, so x0 and y1 are the top left corner, and that corner, not the middle of the
    // annotation, is brought to the centre.
    pv->DeviceRectToPage(box.x0, box.y0, box.x1, box.y1, r);
    CenterOnPagePoint(page->GetPageIndex(), r.x0, r.y1);
    return 1;
}

BOOL CPE_DocViewImpl::GoToPage(int pageIndex)
{
    if (m_view)
        m_view->GoToPage(pageIndex, nullptr);
    return 1;
}

void CPE_DocViewImpl::GoToDest(const qx::pdfcore::Object& dest)
{
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!m_view || !pdf)
        return;
    const int page = qx::pdfcore::coreCall(
        -1, [&] { return qx::pdfcore::resolveDestination(*pdf, dest).pageIndex; });
    // A page below 0, such as the -1 handed to coreCall, leaves the view where it is. The whole
    // destination is passed on, not just its page.
    if (page >= 0)
        m_view->GoToPage(page, &dest);
}

int CPE_DocViewImpl::DoAction(const qx::pdfcore::Object& action)
{
    IPDE_App* app = qx::host::ProcessApp();
    CPDE_ActionHandler* handler = app ? app->GetActionHandler() : nullptr;
    return handler ? handler->DoViewAction(0, action, 3, m_document, this) : 0;
}

QPoint& CPE_DocViewImpl::ScrollBy(QPoint& out, int dx, int dy)
{
    out = {};
    CPE_Preview* preview = GetPreview();
    IPDE_PDViewer* v = viewer();
    if (!preview || !v)
        return out;
    const int oldX = v->GetScrollX();
    const int oldY = v->GetScrollY();
    preview->ScrollBy(dx, dy, 0);
    // Reports the distance really moved, not the one asked for: if scrolling ends at 600, a
    // request of 50 from 590 gives 10. The returned reference is the caller's own out, which is
    // zero without a window.
    out = QPoint(v->GetScrollX() - oldX, v->GetScrollY() - oldY);
    return out;
}

void CPE_DocViewImpl::CenterOnPagePoint(int pageIndex, float x, float y)
{
    CPE_Preview* preview = GetPreview();
    if (!preview)
        return;
    const int count = CountPageViews();
    // An index past the end means the last page: 12 of 10 pages becomes 9. With no pages count - 1
    // is -1, which the next test turns away along with negative arguments.
    if (pageIndex >= count)
        pageIndex = count - 1;
    if (pageIndex < 0)
        return;
    // The page change must precede the conversion below, because PagePointToDevice uses the page's
    // present matrix and a move would make the target stale.
    if (pageIndex != preview->GetCurrentPage() && m_view)
        m_view->GoToPage(pageIndex, nullptr);
    QPoint target;
    if (!PagePointToDevice(pageIndex, x, y, &target))
        return;
    const QRect client = preview->rect();
    DragScroll(client.width() / 2, client.height() / 2, target.x(), target.y());
}

void CPE_DocViewImpl::RefreshAnnots(const std::vector<CReader_Annot*>& annots, int flag)
{
    // Null entries, and annotations whose page has no view in this document view, are passed over
    // without stopping the rest.
    for (CReader_Annot* annot : annots) {
        if (!annot)
            continue;
        if (IPDE_PageView* pv = pageViewOf(annot->GetPage()))
            pv->Reserved20(annot, flag);
    }
}

IPDE_PageView* CPE_DocViewImpl::FindPageViewByRect(const IntRect* rect, IPDE_PageView* hint)
{
    if (!rect)
        return nullptr;
    std::vector<qx::view::PageCell> cells;
    for (int i = 0, n = CountPageViews(); i < n; ++i) {
        if (IPDE_PageView* pv = GetPageView(i)) {
            IntRect cell;
            pv->GetPageCellRect(cell);
            cells.emplace_back(pv, cell);
        }
    }
    // The qualified name is needed: inside the class the plain name finds this method and hides
    // the free function. The cells are in page order, so when several fit and the hint does not,
    // the lowest page wins.
    return qx::view::FindPageViewByRect(cells, *rect, hint);
}

void CPE_DocViewImpl::SetLayoutMode(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    if (CPE_Preview* preview = GetPreview())
        preview->SetLayoutMode(mode);
}

int CPE_DocViewImpl::GetLayoutMode()
{
    IPDE_PDViewer* v = viewer();
    return v ? v->GetLayoutMode() : 0;
}

void CPE_DocViewImpl::SetZoom(int zoomMode, float zoom, int anchorX, int anchorY)
{
    if (CPE_Preview* preview = GetPreview())
        preview->SetZoom(zoomMode, zoom, anchorX, anchorY);
}

int CPE_DocViewImpl::GetZoomMode()
{
    IPDE_PDViewer* v = viewer();
    return v ? v->GetZoomMode() : 0;
}

float CPE_DocViewImpl::GetZoom()
{
    IPDE_PDViewer* v = viewer();
    return v ? float(v->GetZoom()) : 1.0f;
}

void CPE_DocViewImpl::GoBackView()
{
    if (CPE_Preview* preview = GetPreview())
        preview->GoBackView();
}

void CPE_DocViewImpl::GoForwardView()
{
    if (CPE_Preview* preview = GetPreview())
        preview->GoForwardView();
}

PDE_HWND CPE_DocViewImpl::GetHwnd()
{
    return GetPreview();
}

// The result has two meanings: the preview window's address for XFA type 1, otherwise the type
// number. Type 1 without a window gives the number 1, so a caller must rule that out before
// casting.
std::intptr_t CPE_DocViewImpl::GetXFAView(std::intptr_t, std::intptr_t)
{
    const int kind = m_document ? m_document->GetXFAType() : 0;
    CPE_Preview* preview = GetPreview();
    if (kind == 1 && preview)
        return reinterpret_cast<std::intptr_t>(preview);
    return kind;
}

int CPE_DocViewImpl::GetXFATypeEx(int, int, int, int)
{
    return m_document ? m_document->GetXFAType() : 0;
}

BOOL CPE_DocViewImpl::IsAutoScrolling()
{
    CPE_Preview* preview = GetPreview();
    return preview && preview->IsAutoScrollRunning();
}

QImage CPE_DocViewImpl::CreateSnapshotBitmapFor(int pageIndex, const Rect& rect)
{
    CPE_Preview* preview = GetPreview();
    IPDE_PageView* pv = GetPageView(pageIndex);
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!preview || !pv || !pdf || rect.x0 >= rect.x1 || rect.y0 >= rect.y1)
        return {};
    IPDE_App* app = qx::host::ProcessApp();
    const qx::view::SnapshotResolution res =
        qx::view::ReadSnapshotResolution(app ? app->GetRegistryManager() : nullptr,
            preview->logicalDpiX(), preview->logicalDpiY(), pv->GetZoom());
    int rotation = GetRotation();
    // The rotation is that of the active document's current view, with this view's own as the
    // fallback, while the zoom above comes from this view's page.
    if (IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr) {
        if (IPDE_DocView* current = active->GetCurrentDocView())
            rotation = current->GetRotation();
    }
    return qx::view::RenderSnapshot(*pdf, pageIndex, rect, res, rotation);
}

// ---- Own operations ----

PageRecord* CPE_DocViewImpl::recordOf(int pageIndex) const
{
    CPE_Preview* preview = GetPreview();
    // A negative index is refused here; the upper bound is not checked.
    return preview && pageIndex >= 0 ? preview->GetPageRecord(pageIndex) : nullptr;
}

// Maps through the inverse of the page matrix, undoing PagePointToDevice except for its rounding
// to pixels. Without a record or matrix x and y are left as they were and nothing reports it, so
// callers should set them beforehand. Either pointer may be null.
void CPE_DocViewImpl::DevicePointToPage(int pageIndex, float* x, float* y, int deviceX, int deviceY)
{
    PageRecord* record = recordOf(pageIndex);
    Matrix m;
    if (!record || !record->GetPageMatrix(m))
        return;
    const qx::pdfcore::Point p =
        m.inverted().map(qx::pdfcore::Point {float(deviceX), float(deviceY)});
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

bool CPE_DocViewImpl::PagePointToDevice(int pageIndex, float x, float y, QPoint* out)
{
    PageRecord* record = recordOf(pageIndex);
    Matrix m;
    if (!record || !record->GetPageMatrix(m))
        return false;
    const qx::pdfcore::Point p = m.map(qx::pdfcore::Point {x, y});
    // out may be null when the caller only wants to know whether the page has a matrix.
    if (out)
        *out = QPoint(qx::view::RoundToPixel(p.x), qx::view::RoundToPixel(p.y));
    return true;
}

void CPE_DocViewImpl::ZoomInStep()
{
    if (CPE_Preview* preview = GetPreview())
        preview->ZoomIn(0, 1);
}

void CPE_DocViewImpl::ZoomOutStep()
{
    if (CPE_Preview* preview = GetPreview())
        preview->ZoomOut(0, 1);
}

void CPE_DocViewImpl::SetZoomNoRecentre(double zoom)
{
    if (CPE_Preview* preview = GetPreview())
        preview->SetZoom(1, zoom, -1, -1);
}

BOOL CPE_DocViewImpl::IsRendering()
{
    CPE_Preview* preview = GetPreview();
    return preview ? preview->IsRendering() : 0;
}

void CPE_DocViewImpl::InvalidateAnnotsBySubtype(const char* subtype)
{
    for (int i = 0, n = CountPageViews(); i < n; ++i) {
        auto* pv = dynamic_cast<CPE_PageViewImpl*>(GetPageView(i));
        // An empty subtype is passed on as null, so both mean the same to the page view. Hidden
        // pages, and views that are not CPE_PageViewImpl, are skipped.
        if (pv && pv->IsVisible())
            pv->InvalidateAnnotsBySubtype(subtype && *subtype ? subtype : nullptr);
    }
}

void CPE_DocViewImpl::RepaintWindow()
{
    if (CPE_Preview* preview = GetPreview())
        preview->update();
}

void CPE_DocViewImpl::ResetCaret()
{
    // Unlike HideCaret this asks for no repaint, so a caret already drawn stays on screen until
    // something else repaints.
    m_caret = {};
    m_caretRect = {};
}

// Looks only at visible pages and, unlike FindPageViewByRect, has no nearest-page fallback: a
// point outside them all gives null. useCell picks the page's cell instead of the page rectangle.
IPDE_PageView* CPE_DocViewImpl::FindPageViewAtPoint(int x, int y, BOOL useCell)
{
    for (int i = 0, n = CountPageViews(); i < n; ++i) {
        IPDE_PageView* pv = GetPageView(i);
        if (!pv || !pv->IsVisible())
            continue;
        IntRect r;
        if (useCell)
            pv->GetPageCellRect(r);
        else
            pv->GetPageRect(r);
        // All four edges count as inside, so a point on an edge shared by two cells goes to the
        // lower page index: with cells 0 to 100 and 100 to 200, y 100 gives the first.
        if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)
            return pv;
    }
    return nullptr;
}
