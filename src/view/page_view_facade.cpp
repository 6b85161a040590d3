/*
 * Backs a page's view in a page window: converts between client pixels and page space, finds the
 * annotation or caret under a point, asks for repaints and jumps to destinations. Conversions
 * fetch the display matrix from the page record on each call, so no matrix kept here can go stale
 * when the view moves. Hit tests and annotation repaints share the record's box index: repaints
 * mark boxes as changed, and hit tests store the boxes they compute. Page, window and record are
 * borrowed and never deleted here. The guide lists must stay in ascending order, because the
 * lookup halves them.
 */
#include "view/page_view_facade.h"

#include "document/annot.h"
#include "document/annot_iterator.h"
#include "host/app.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "pdfcore/boundary.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "view/accessibility.h"
#include "view/doc_view_impl.h"
#include "view/page_record.h"
#include "view/page_window.h"
#include "view/xor_figures.h"
#include "viewer/page_viewer.h"
#include "viewer/text_page.h"

#include <QAccessible>
#include <QPoint>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace qx::view {

IntRect MapRectToDevice(const Matrix& m, const Rect& rect)
{
    const Rect b = m.map(rect);
    // Rounding goes toward zero after adding 0.5, so negative edges move up: 10.6 becomes 11, but
    // -1.6 becomes -1. A rectangle narrower than a pixel can come out with zero width.
    return {RoundToPixel(b.x0), RoundToPixel(b.y0), RoundToPixel(b.x1), RoundToPixel(b.y1)};
}

Rect MapRectToPage(const Matrix& m, const IntRect& rect)
{
    const Rect r {float(rect.x0), float(rect.y0), float(rect.x1), float(rect.y1)};
    return m.inverted().map(r);  // map() already gives the normalised bounds
}

const char* FitTypeName(int fitType)
{
    switch (fitType) {
    case 1:
        return "XYZ";
    case 2:
        return "Fit";
    case 3:
        return "FitH";
    case 4:
        return "FitV";
    case 5:
        return "FitR";
    case 7:
        return "FitBH";
    default:
        return nullptr;
    }
}

// Fit type 1 with parameters 10, 700 and 1.5 gives the array [page /XYZ 10 700 1.5]. The
// parameters are appended as given; neither their number nor their order is checked against the
// fit type.
qx::pdfcore::Object BuildExplicitDest(
    const qx::pdfcore::Document& doc, int pageIndex, int fitType, const std::vector<float>& params)
{
    using qx::pdfcore::Object;
    Object dest = Object::newArray(doc, int(params.size()) + 2);
    dest.append(qx::pdfcore::pageDictionary(doc, pageIndex));
    if (const char* name = FitTypeName(fitType))
        dest.append(Object::name(name));
    for (float p : params)
        dest.append(Object::real(p));
    return dest;
}

// Binary search that remembers the closest guide met on the way. The search passes both neighbours
// of v, so the nearest one is among those tested. With guides 10, 20, 30, v = 21 and a span of 0
// to 4, the tolerance is 2: 20 is at distance 1 and is kept, 30 is too far, and the result is 1.
int FindGuide(const std::vector<float>& sorted, float v, float a, float b)
{
    const float t = std::fabs(a - b) * 0.5f;
    int low = 0;
    int high = int(sorted.size()) - 1;
    int best = -1;
    // Upper limit on any match: a guide 5000 or more away is not taken, however wide the span.
    float bestDistance = 5000;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const float e = sorted[size_t(mid)];
        // Tested before the tolerance, so an exact match is found even when a equals b and the
        // tolerance is 0. Among equal guides it may be any of them.
        if (e == v)
            return mid;
        if (v - t < e && e < v + t && std::fabs(e - v) < bestDistance) {
            best = mid;
            bestDistance = std::fabs(e - v);
        }
        if (v < e)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return best;
}

// Keeps the ascending order FindGuide relies on. Adding 20 to 10, 20, 20, 30 returns 3; guides
// from that position on move up by one, so indices held from earlier calls may no longer fit.
int InsertGuide(std::vector<float>& sorted, float v)
{
    const auto index = std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin();
    sorted.insert(sorted.begin() + index, v);
    return int(index);
}

}  // namespace qx::view

namespace {

QRect toQRect(const IntRect& r)
{
    // IntRect excludes its right and bottom edges, while a QRect built from two corners includes
    // them. Hence the -1: {0, 0, 10, 5} becomes a QRect 10 wide and 5 high.
    return QRect(QPoint(r.x0, r.y0), QPoint(r.x1 - 1, r.y1 - 1));
}

IntRect fromQRect(const QRect& r)
{
    // Uses left plus width because QRect::right() is one less than the excluded edge; this makes
    // it the inverse of toQRect.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

IPDE_PageView* CreatePageViewImpl(PageRecord* record, IPDE_PEPage* page)
{
    // Ownership passes to the caller; the record deletes the view when it closes down.
    return new CPE_PageViewImpl(record, page);
}

ITextSelectPageView* TextSelectViewOf(IPDE_PageView* pv)
{
    // A cast across to the other base class, which needs the run-time type; a null page view gives
    // null.
    return dynamic_cast<ITextSelectPageView*>(pv);
}

IReader_TextPage* DocumentTextPage(
    IPDE_PEDocument* doc, int page, std::map<int, std::unique_ptr<IReader_TextPage>>& cache)
{
    if (!doc || page < 0 || page >= doc->GetPageCount())
        return nullptr;
    // The document's own text page wins over a cached one and is not put into the cache, which
    // would otherwise delete an object it does not own.
    if (IReader_TextPage* text = doc->GetTextPage(page))
        return text;
    auto it = cache.find(page);
    // An entry may hold null from an earlier failed creation; it is returned as is, so creation is
    // not tried again for that page.
    if (it != cache.end())
        return it->second.get();
    qx::pdfcore::Document* core = doc->GetPDFDocument();
    if (!core)
        return nullptr;
    IReader_TextPage* made = CreateTextPage(*core, page);
    // The cache owns the new text page; the returned pointer is good only as long as its entry
    // stays.
    cache[page].reset(made);
    return made;
}

CPE_PageViewImpl::CPE_PageViewImpl(PageRecord* record, IPDE_PEPage* page)
    : m_page(page)
    , m_preview(record ? record->owner : nullptr)
    , m_record(record)
{}

CPE_PageViewImpl::~CPE_PageViewImpl()
{
    // No input state of the window may keep pointing at this page view.
    if (m_preview) {
        if (CPE_PageWndInput* input = m_preview->GetInput())
            input->ForgetPageView(this);
    }
    // Qt owns the registered accessible object and may keep it longer than this view, so it is cut
    // loose here rather than deleted.
    if (m_accessible)
        m_accessible->Disconnect();
}

void CPE_PageViewImpl::ForgetObject(void* object)
{
    if (m_preview) {
        if (CPE_PageWndInput* input = m_preview->GetInput())
            input->ForgetObject(object);
    }
}

CPE_PageWindow* CPE_PageViewImpl::GetPreviewWnd() const
{
    return m_preview;
}

BOOL CPE_PageViewImpl::GetDisplayMatrix(Matrix& out)
{
    // Returns 0 without a record. During an annotation pass the record hands out the matrix it
    // computed once for that pass.
    return m_record ? m_record->GetPageMatrix(out) : 0;
}

void CPE_PageViewImpl::ClientToScreen(int x, int y, int* sx, int* sy)
{
    if (!m_preview)
        return;
    const QPoint p = m_preview->mapToGlobal(QPoint(x, y));
    if (sx)
        *sx = p.x();
    if (sy)
        *sy = p.y();
}

void CPE_PageViewImpl::ScreenToClient(int x, int y, int* cx, int* cy)
{
    if (!m_preview)
        return;
    const QPoint p = m_preview->mapFromGlobal(QPoint(x, y));
    if (cx)
        *cx = p.x();
    if (cy)
        *cy = p.y();
}

void CPE_PageViewImpl::DeviceRectToPage(int left, int top, int right, int bottom, Rect& out)
{
    Matrix m;
    // Without a matrix, out keeps its old value, so callers preset it.
    if (GetDisplayMatrix(m))
        out = qx::view::MapRectToPage(m, IntRect {left, top, right, bottom});
}

void CPE_PageViewImpl::DevicePointToPage(int x, int y, float* px, float* py)
{
    Matrix m;
    if (!GetDisplayMatrix(m))
        return;
    const Point p = m.inverted().map(Point {float(x), float(y)});
    if (px)
        *px = p.x;
    if (py)
        *py = p.y;
}

BOOL CPE_PageViewImpl::PageRectToDevice(Rect rect, IntRect* out)
{
    Matrix m;
    if (!GetDisplayMatrix(m))
        return 0;
    // A null out is allowed; the return value then only tells whether there is a matrix.
    if (out)
        *out = qx::view::MapRectToDevice(m, rect);
    return 1;
}

void CPE_PageViewImpl::PagePointToDevice(float x, float y, int* dx, int* dy)
{
    Matrix m;
    if (!GetDisplayMatrix(m))
        return;
    const Point p = m.map(Point {x, y});
    if (dx)
        *dx = qx::view::RoundToPixel(p.x);
    if (dy)
        *dy = qx::view::RoundToPixel(p.y);
}

BOOL CPE_PageViewImpl::IsVisible()
{
    return m_record ? m_record->shown : 0;
}

IntRect& CPE_PageViewImpl::GetPageRect(IntRect& out)
{
    out = {};
    if (m_record)
        m_record->GetPageRect(out, 0);
    return out;
}

int CPE_PageViewImpl::GetPageHeight()
{
    IntRect r;
    if (m_record)
        m_record->GetPageRect(r, 1);
    return r.y1 - r.y0;
}

int CPE_PageViewImpl::GetPageWidth()
{
    IntRect r;
    if (m_record)
        m_record->GetPageRect(r, 1);
    return r.x1 - r.x0;
}

Rect& CPE_PageViewImpl::GetVisiblePageRect(Rect& out)
{
    out = {};
    if (!m_record || !m_preview)
        return out;
    IntRect page;
    m_record->GetPageRect(page, 1);
    IntRect visible = page.intersected(fromQRect(m_preview->rect()));
    // Mapping to page space normalises its bounds, so an inverted intersection could pass for a
    // real area. Resetting it first gives a rectangle of zero area, placed at the page point under
    // client (0, 0) and not necessarily at zero.
    if (visible.isEmpty())
        visible = {};
    DeviceRectToPage(visible.x0, visible.y0, visible.x1, visible.y1, out);
    return out;
}

float CPE_PageViewImpl::GetZoom()
{
    IPDE_PDViewer* viewer = m_preview ? m_preview->GetViewer() : nullptr;
    return viewer ? float(viewer->GetZoom()) : 1.0f;
}

CReader_Annot* CPE_PageViewImpl::GetAnnotAtPoint(int x, int y, const char* subtype)
{
    IPDE_App* app = m_preview ? m_preview->GetApp() : nullptr;
    auto* drawer = app ? dynamic_cast<IPE_AnnotViewDrawer*>(app->GetAnnotHandlerMgr()) : nullptr;
    if (!drawer || !m_page)
        return nullptr;
    // An open drop-down list owns the points of its box over every annotation beneath.
    IntRect dropDown;
    // The list hides what lies under it even when its owner has the wrong subtype: the result is
    // then null and the search does not go on beneath.
    if (CReader_Annot* owner = drawer->GetOpenDropDown(this, &dropDown);
        owner && x >= dropDown.x0 && x < dropDown.x1 && y >= dropDown.y0 && y < dropDown.y1)
        return !subtype || owner->GetSubtype() == subtype ? owner : nullptr;
    // Must live until the search ends, so that the box computations below share one page matrix.
    const PageRecord::AnnotPass pass(m_record);
    // Top-most first: the first annotation whose box holds the point and whose handler agrees.
    auto hits = [&](CReader_Annot* annot, IntRect& box) {
        // The box is computed before anything can reject the annotation, because the index stores
        // it for misses too. On failure it is emptied so that no half-filled box gets stored.
        if (!drawer->GetViewBBox(box, this, annot)) {
            box = {};
            return false;
        }
        // Right and bottom edges are excluded: a box from 10 to 20 holds x = 19 but not x = 20.
        const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
        if (!inside)
            return false;
        if (subtype && annot->GetSubtype() != subtype)
            return false;
        // Checked before the handler is asked, so an annotation on a layer that is off lets the
        // one beneath it be hit.
        if (!PageRecord::ShownByOptionalContent(GetDocView(), annot))
            return false;
        // The edit handler decides (hidden annotations have none while their tool is not on).
        return app->GetAnnotHandlerMgr()->HitTest(this, annot, QPoint(x, y)) != 0;
    };
    if (AnnotBoxIndex* index = m_record ? m_record->AnnotBoxes() : nullptr) {
        // Only those whose box is near the point (a pixel more for rounding).
        for (int position : index->Query(IntRect {x - 1, y - 1, x + 2, y + 2})) {
            CReader_Annot* annot = index->At(position);
            IntRect box;
            const bool hit = hits(annot, box);
            // Stored before the return, so the annotation that was hit also has its box refreshed
            // in the index.
            index->SetBox(position, box);
            if (hit)
                return annot;
        }
        return nullptr;
    }
    // Without an index each annotation is asked in turn until one is hit, and no boxes are kept.
    CReader_AnnotIteratorEx it(m_page, 0, 1, 0);
    int position = -1;
    while (CReader_Annot* annot = it.Next(&position)) {
        IntRect box;
        if (hits(annot, box))
            return annot;
    }
    return nullptr;
}

BOOL CPE_PageViewImpl::GetCaretAtPoint(int x, int y, CPDE_TextCaret* out)
{
    IReader_TextPage* text = m_page ? m_page->GetTextPage() : nullptr;
    if (!text || !out)
        return 0;
    float px = 0, py = 0;
    DevicePointToPage(x, y, &px, &py);
    CPDE_TextCaret caret;
    // The caret is found in a local first, so the caller's caret stays unchanged when there is
    // none.
    if (!text->GetCaretAtPoint(px, py, caret))
        return 0;
    *out = caret;
    return 1;
}

PDE_HWND CPE_PageViewImpl::GetWindow()
{
    return m_preview;
}

BOOL CPE_PageViewImpl::GoToDestination(int fitType, const std::vector<float>* params)
{
    return GoToExplicitDest(fitType, params);
}

// Returns 1 even when there is no window or PDF document and nothing moved, so the result does not
// prove a jump.
BOOL CPE_PageViewImpl::GoToExplicitDest(int fitType, const std::vector<float>* params)
{
    CPE_PageWindow* view = m_preview;
    IPDE_PEDocument* doc = m_page ? m_page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (view && pdf) {
        qx::pdfcore::coreRun([&] {
            // The destination is a local object passed by address, valid only during the call to
            // the window. Null params count as an empty list.
            const qx::pdfcore::Object dest = qx::view::BuildExplicitDest(
                *pdf, GetPageIndex(), fitType, params ? *params : std::vector<float> {});
            view->GoToPageInView(GetPageIndex(), &dest);
        });
    }
    return 1;
}

BOOL CPE_PageViewImpl::GoToPage()
{
    if (m_preview)
        m_preview->GoToPageInView(GetPageIndex(), nullptr);
    return 1;
}

int CPE_PageViewImpl::GetPageIndex()
{
    // Asked of the page each time and not stored, since inserting or deleting pages changes the
    // index. It is -1 without a page.
    return m_page ? m_page->GetPageIndex() : -1;
}

CPE_CorePage* CPE_PageViewImpl::GetPDFPage()
{
    return m_page ? m_page->GetPDFPage() : nullptr;
}

void CPE_PageViewImpl::GetViewDestination(PDE_ViewDest& out)
{
    if (m_record)
        m_record->GetViewDestination(out);
}

void CPE_PageViewImpl::HighlightRegion(QPainter* dc, const QRegion& region, BOOL add, BOOL replace)
{
    if (m_record)
        m_record->UpdateRegion(dc, region, add, replace);
}

void CPE_PageViewImpl::HighlightRects(
    QPainter* dc, const std::vector<Rect>& rects, BOOL add, BOOL replace)
{
    if (m_record)
        m_record->PaintRegion(dc, rects, add, replace);
}

void CPE_PageViewImpl::PageRectsToRegion(const std::vector<Rect>& rects, QRegion& region)
{
    Matrix m;
    if (!GetDisplayMatrix(m))
        return;
    // Adds to what the region already holds; a caller wanting only these rectangles must pass an
    // empty region.
    for (const Rect& r : rects)
        region += toQRect(qx::view::MapRectToDevice(m, r));
}

IntRect& CPE_PageViewImpl::GetPageCellRect(IntRect& out)
{
    out = {};
    if (m_record)
        m_record->GetLayoutRect(out);
    return out;
}

void* CPE_PageViewImpl::GetAccessibleObject()
{
    if (!m_accessible && m_preview) {
        m_accessible = new CAccPageProxyObject(this, m_preview);
        // Registration hands the object to Qt, which is why the destructor does not delete it.
        QAccessible::registerAccessibleInterface(m_accessible);
    }
    // The cast fixes which base address goes into the void pointer; the receiver must cast back to
    // QAccessibleInterface and to no other type.
    return static_cast<QAccessibleInterface*>(m_accessible);
}

IPDE_DocView* CPE_PageViewImpl::GetDocView()
{
    return m_preview ? m_preview->GetViewDocView() : nullptr;
}

void CPE_PageViewImpl::RemoveGuideY(int index)
{
    // The -1 of a failed FindGuideY is ignored here, so it can be passed on directly. After a
    // removal the later guides move down by one.
    if (index >= 0 && index < int(m_guidesY.size()))
        m_guidesY.erase(m_guidesY.begin() + index);
}

void CPE_PageViewImpl::RemoveGuideX(int index)
{
    if (index >= 0 && index < int(m_guidesX.size()))
        m_guidesX.erase(m_guidesX.begin() + index);
}

void CPE_PageViewImpl::ClearGuides()
{
    m_guidesY.clear();
    m_guidesX.clear();
}

void* CPE_PageViewImpl::HitTestPointer(int x, int y)
{
    return m_preview ? m_preview->HitTestPointer(this, QPoint(x, y)) : nullptr;
}

void CPE_PageViewImpl::invalidateDevice(const IntRect& r)
{
    if (m_preview && !r.isEmpty())
        m_preview->update(toQRect(r));
}

void CPE_PageViewImpl::InvalidateAnnotsBySubtype(const char* subtype)
{
    IPDE_App* app = m_preview ? m_preview->GetApp() : nullptr;
    auto* drawer = app ? dynamic_cast<IPE_AnnotViewDrawer*>(app->GetAnnotHandlerMgr()) : nullptr;
    if (!drawer || !m_page)
        return;
    // Drops the boxes of all the page's annotations, even when a subtype limits which ones are
    // repainted below.
    if (m_record)
        m_record->InvalidateAnnotBoxes();
    CReader_AnnotIteratorEx it(m_page, 0, 1, 0);
    int position = -1;
    while (CReader_Annot* annot = it.Next(&position)) {
        if (subtype && annot->GetSubtype() != subtype)
            continue;
        IntRect box;
        if (drawer->GetViewBBox(box, this, annot))
            invalidateDevice(box);
    }
}

void CPE_PageViewImpl::InvalidatePageRects(const std::vector<Rect>& rects)
{
    Matrix m;
    if (!GetDisplayMatrix(m))
        return;
    for (const Rect& r : rects)
        invalidateDevice(qx::view::MapRectToDevice(m, r));
}

void CPE_PageViewImpl::InvalidateAnnot(CReader_Annot* annot)
{
    // Whoever repaints an annotation changed it: its box is asked again.
    if (m_record && annot)
        m_record->AnnotBoxChanged(annot);
    // The annotations of a page not shown are not drawn: nothing on screen to draw again.
    if (!IsVisible())
        return;
    IPDE_App* app = m_preview ? m_preview->GetApp() : nullptr;
    auto* drawer = app ? dynamic_cast<IPE_AnnotViewDrawer*>(app->GetAnnotHandlerMgr()) : nullptr;
    IntRect box;
    if (drawer && annot && drawer->GetViewBBox(box, this, annot))
        invalidateDevice(box);
}

CFX_FloatRect CPE_PageViewImpl::DeviceRectToPage(const QRect& rect)
{
    Rect out;
    const IntRect r = fromQRect(rect);
    DeviceRectToPage(r.x0, r.y0, r.x1, r.y1, out);
    return out;
}

QRect CPE_PageViewImpl::PageRectToDevice(const CFX_FloatRect& rect)
{
    IntRect out;
    // Without a display matrix the result is a null QRect, which the caller can tell by isNull().
    if (!PageRectToDevice(rect, &out))
        return {};
    return toQRect(out);
}

IPDE_InputMethod* CPE_PageViewImpl::GetInputMethod()
{
    return m_preview ? m_preview->GetInputMethod() : nullptr;
}

bool CPE_PageViewImpl::IsRendering()
{
    return m_page && m_page->IsRendering();
}

// Both flags are ignored, since adding and removing need the same area repainted; nothing is drawn
// during the call itself.
void CPE_PageViewImpl::HighlightRegion(const QRegion& region, bool, bool)
{
    // The window paints the engine's selection on every paint; the changed part is repainted.
    if (m_preview)
        m_preview->update(region);
}

QRect CPE_PageViewImpl::GetClientRect()
{
    return m_preview ? m_preview->rect() : QRect();
}

// The band is the window's inverting outline: the same rectangle drawn again takes it away.
void CPE_PageViewImpl::DrawRubberBand(const QRect& rect)
{
    // To move the band, call with the old rectangle and then with the new one. Empty rectangles
    // are skipped on both calls, so the pairs stay matched.
    if (m_preview && !rect.isEmpty())
        qx::view::ToggleXorFigure(m_preview, {qx::view::XorFigureKind::Rectangle, rect, {}, 0});
}

void CPE_PageViewImpl::SetCapture(bool capture)
{
    if (m_preview)
        m_preview->SetMouseCapture(capture);
}
