/*
 * Keeps what a page window needs to know about one page: its view object, visibility, geometry,
 * highlights and annotation boxes. The constructor registers the page view with the page and the
 * document view, and CloseDown takes it out again before deleting it. SetShown records the wanted
 * visibility, and UpdateVisibility turns a change into page actions and host events. Coordinate
 * conversion, highlighting and annotation drawing rest on GetPageMatrix, whose result an AnnotPass
 * holds fixed while it lives. Drawing tries the annotation handlers first and falls back to a
 * replaceable drawer shared by the records.
 */
#include "view/page_record.h"

#include "document/action_handler.h"
#include "document/annot.h"
#include "document/annot_iterator.h"
#include "document/core_annot.h"
#include "document/page_impl.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/host_services.h"
#include "host/shell_routines.h"
#include "pdfcore/appearance.h"
#include "pdfcore/render.h"
#include "view/doc_view_impl.h"
#include "view/page_view.h"
#include "view/page_window.h"
#include "view/view_document.h"
#include "viewer/page_viewer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// One drawer for the whole program, created on first use. It stays empty until SetAppearanceDrawer
// fills it, so users must test it before calling.
PDE_AnnotAppearanceDrawer& appearanceDrawer()
{
    static PDE_AnnotAppearanceDrawer drawer;
    return drawer;
}

int roundToInt(float v)
{
    return int(v + 0.5f);
}

QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

}  // namespace

PageRecord::PageRecord(CPE_PageWindow* window, IPDE_PEPage* page)
    : owner(window)
{
    pageIndex = page->GetPageIndex();
    pageView = CreatePageViewImpl(this, page);
    if (auto* impl = dynamic_cast<CPE_PageImpl*>(page)) {
        impl->AddPageView(pageView, owner->GetDocView(), owner);
        // The page object itself is remembered, as pageIndex may lead to another page by the time
        // the view is closed.
        registeredPage = page;
    }
    if (auto* docView = dynamic_cast<CPE_DocViewImpl*>(owner->GetDocView()))
        docView->AddPageView(pageView);
}

PageRecord::~PageRecord()
{
    // CloseDown may have run already; it leaves pageView null, and then nothing is left to undo.
    if (pageView)
        CloseDown();
}

void PageRecord::CloseDown()
{
    // The page is reported invisible first, while pageView still exists, because the event passes
    // that pointer on. If the page was never reported visible, this call does nothing.
    shown = 0;
    UpdateVisibility();
    if (pageView) {
        // The view leaves the page it was registered with, while that page is still the
        // document's (not the page that now stands at its index).
        IPDE_PEDocument* doc = owner->GetDocument();
        // The validity test has to come before the cast: dynamic_cast reads the object, which may
        // be gone once the page has left the document.
        if (registeredPage && doc && doc->IsValidPage(registeredPage))
            if (auto* impl = dynamic_cast<CPE_PageImpl*>(registeredPage))
                impl->RemovePageView(pageView);
        registeredPage = nullptr;
        // The document view drops its pointer before the object is deleted, so its list does not
        // keep a dangling entry.
        if (auto* docView = dynamic_cast<CPE_DocViewImpl*>(owner->GetDocView()))
            docView->RemovePageView(pageView);
        delete pageView;
        pageView = nullptr;
    }
    highlightRegion = QRegion();
}

IPDE_PEPage* PageRecord::GetPage() const
{
    return owner->GetPage(pageIndex);
}

// ---- Page state ----

void PageRecord::SetShown(BOOL value)
{
    shown = value;
    // A page out of sight keeps no box index (it is built again when shown).
    if (!value)
        m_boxIndex.Clear();
    IPDE_PEPage* page = GetPage();
    if (!page)
        return;
    // notifiedVisible holds the state last reported by UpdateVisibility, not the value just set.
    // Showing a page already reported visible therefore does not begin rendering again.
    if (value && !notifiedVisible)
        page->BeginRendering();
    else if (!value && notifiedVisible)
        page->EndRendering();
}

// Runs the page's additional action stored under `key` in /AA. Ends quietly without an app, action
// handler or PDF page, or when the entry is not a dictionary.
void PageRecord::runPageAction(const char* key)
{
    IPDE_App* app = (owner ? owner->GetApp() : nullptr);
    IPDE_PEPage* page = GetPage();
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    CPDE_ActionHandler* handler = app ? app->GetActionHandler() : nullptr;
    if (!core || !handler)
        return;
    const Object action = core->dictionary().get("AA").get(key);
    if (!action.isDictionary())
        return;
    // A URI close action is not run while the document has a source text.
    if (std::string_view(key) == "C" && action.get("S").isName("URI") && owner->GetViewDocument() &&
        !owner->GetViewDocument()->sourceText.isEmpty())
        return;
    // Page-open events run with trigger 10, page-close events with 11.
    const std::string_view k(key);
    const int trigger = k == "O" || k == "PV" ? 10 : 11;
    handler->DoTriggeredAction(action, trigger, owner->GetDocument(), owner->GetDocView());
}

// Reports a change of visibility once. Repeated calls with the same state end at the first test,
// so callers may call it after any layout change.
void PageRecord::UpdateVisibility()
{
    if (shown == notifiedVisible)
        return;
    if (shown && owner->GetViewer())
        owner->GetViewer()->UpdateFitVisibleZoom(pageIndex);
    // Stored before the actions and events run, so that a call coming back here from one of them
    // finds no change and does not report it twice.
    notifiedVisible = shown;
    IPDE_PEPage* page = GetPage();
    if (!page)
        return;
    if (shown && page->CountAnnots() < 1) {
        if (!page->GetAnnotList())
            page->LoadPage();
        page->CountAnnots();
    }
    // An XFA page skips the action but still gets the event. Another kind of page without its PDF
    // page gets neither.
    if (!page->IsXFAPage()) {
        if (!page->GetPDFPage())
            return;
        runPageAction(shown ? "PV" : "PI");
    }
    if (IPE_HostEvents* events = qx::host::HostEvents((owner ? owner->GetApp() : nullptr))) {
        if (shown)
            events->FirePageVisible(pageView);
        else
            events->FirePageInvisible(pageView);
    }
}

void PageRecord::Open()
{
    IPDE_PEPage* page = GetPage();
    if (!page || page->IsXFAPage())
        return;
    // IsNotObjectTool() decides about the action alone; the host event below does not depend on
    // it.
    if (IsNotObjectTool())
        runPageAction("O");
    IPDE_App* app = owner ? owner->GetApp() : nullptr;
    IPE_HostEvents* events = qx::host::HostEvents(app);
    if (events && app->IsDocumentOpen(owner->GetDocument()))
        events->FirePageOpen(pageView);
}

void PageRecord::Close()
{
    // Here the event comes before the action, the reverse of Open.
    if (IPE_HostEvents* events = qx::host::HostEvents((owner ? owner->GetApp() : nullptr)))
        events->FirePageClose(pageView);
    IPDE_PEPage* page = GetPage();
    if (page && !page->IsXFAPage() && IsNotObjectTool())
        runPageAction("C");
}

// ---- Geometry ----

void PageRecord::GetPageRect(IntRect& out, BOOL recompute) const
{
    // Cleared first, so that a missing viewer or page gives an empty rectangle and not the
    // caller's old values.
    out = {};
    IPDE_PDViewer* viewer = owner->GetViewer();
    if (IPDE_ToRenderPage* page = viewer ? viewer->GetPage(pageIndex) : nullptr)
        page->GetPageRect(out, recompute);
}

void PageRecord::GetLayoutRect(IntRect& out) const
{
    out = {};
    IPDE_PDViewer* viewer = owner->GetViewer();
    if (IPDE_ToRenderPage* page = viewer ? viewer->GetPage(pageIndex) : nullptr)
        page->GetCellRect(out);
}

BOOL PageRecord::HitTest(int x, int y, BOOL layoutRect) const
{
    // A page that is not shown is never hit, whatever its rectangle. For a shown page the edges on
    // all four sides count as inside.
    if (!shown)
        return 0;
    IntRect r;
    if (layoutRect)
        GetLayoutRect(r);
    else
        GetPageRect(r);
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

// Computes the page matrix once for a whole run over the annotations. Passes may nest, as when
// DrawAnnots calls AnnotBoxes: only the outermost computes the matrix, the inner ones just raise
// the depth. The page must not be scrolled or zoomed during a pass, since the stored matrix would
// no longer fit.
PageRecord::AnnotPass::AnnotPass(const PageRecord* record)
    : m_record(record)
{
    if (m_record && m_record->m_passDepth++ == 0) {
        Matrix m;
        m_record->m_passMatrixOk = m_record->GetPageMatrix(m);
        m_record->m_passMatrix = m;
        // Set last: were it set earlier, GetPageMatrix would hand back the stored matrix of a
        // former pass instead of computing a new one.
        m_record->m_passReady = 1;
    }
}

PageRecord::AnnotPass::~AnnotPass()
{
    if (m_record && --m_record->m_passDepth == 0)
        m_record->m_passReady = 0;
}

// Gives the matrix from page space to window pixels. During a pass it returns the stored result,
// including a stored failure. On failure `out` is left as it was, so callers must test the result
// before using it.
BOOL PageRecord::GetPageMatrix(Matrix& out) const
{
    if (m_passReady) {
        if (m_passMatrixOk)
            out = m_passMatrix;
        return m_passMatrixOk;
    }
    IPDE_PEPage* page = GetPage();
    IPDE_PDViewer* viewer = owner->GetViewer();
    if (!page || !page->GetPDFPage() || !viewer)
        return 0;
    IntRect r;
    GetPageRect(r);
    if (auto* impl = dynamic_cast<CPDE_ViewerImpl*>(viewer)) {
        const CPE_CorePage* core = page->GetPDFPage();
        // The loaded page's own dictionary is used only while its index agrees with this record's;
        // otherwise the viewer looks the page up by index.
        out = core->index() == pageIndex && core->dictionary().isDictionary()
            ? impl->DisplayMatrixOf(core->dictionary(), r.x0, r.y0, r.width(), r.height())
            : impl->DisplayMatrix(pageIndex, r.x0, r.y0, r.width(), r.height());
        return 1;
    }
    IPDE_PEDocument* doc = owner->GetDocument();
    if (!doc || !doc->GetPDFDocument())
        return 0;
    try {
        // The viewer keeps its rotation in quarter turns, so 1 becomes 90 degrees.
        const Matrix m = qx::pdfcore::pageToDevice(*doc->GetPDFDocument(), pageIndex,
            float(viewer->GetZoom()), viewer->GetRotation() * 90);
        // The matrix so far ignores where the page stands in the window; the shift moves it to the
        // corner of the page rectangle.
        out = Matrix::concat(m, Matrix::translate(float(r.x0), float(r.y0)));
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

// Leaves *px and *py untouched when there is no matrix, so callers should set them beforehand, as
// GetViewDestination does with 0.
void PageRecord::DeviceToPage(int x, int y, float* px, float* py) const
{
    Matrix m;
    if (!GetPageMatrix(m))
        return;
    const Point p = m.inverted().map(Point {float(x), float(y)});
    *px = p.x;
    *py = p.y;
}

Rect PageRecord::DeviceRectToPage(const IntRect& rect) const
{
    Matrix m;
    if (!GetPageMatrix(m))
        return {};
    return m.inverted().map(Rect {float(rect.x0), float(rect.y0), float(rect.x1), float(rect.y1)});
}

void PageRecord::PagePointToDevice(float x, float y, int* dx, int* dy) const
{
    Matrix m;
    if (!GetPageMatrix(m))
        return;
    const Point p = m.map(Point {x, y});
    *dx = roundToInt(p.x);
    *dy = roundToInt(p.y);
}

IntRect PageRecord::PageRectToDevice(const Rect& rect) const
{
    Matrix m;
    if (!GetPageMatrix(m))
        return {};
    const Rect d = m.map(rect);
    return {roundToInt(d.x0), roundToInt(d.y0), roundToInt(d.x1), roundToInt(d.y1)};
}

QPoint PageRecord::ScreenToClient(const QPoint& pt) const
{
    return owner->mapFromGlobal(pt);
}

QPoint PageRecord::ClientToScreen(const QPoint& pt) const
{
    return owner->mapToGlobal(pt);
}

BOOL PageRecord::HitTestText(int, int, Rect*) const
{
    // Pages give no text page to the view yet.
    return 0;
}

IntRect PageRecord::VisibleDeviceRect() const
{
    // A page reaching from y -50 to 700 in a window 600 high gives y 0 to 600. A page scrolled out
    // of the window has no visible part.
    IntRect r;
    GetPageRect(r);
    return r.intersected(IntRect {0, 0, owner->width(), owner->height()});
}

// Describes the current view as a destination: the zoom mode selects the fit type, and the fit
// type decides which parameters follow and in what order. Type 2 carries none. Without a viewer
// only the page index is set and the parameters are emptied.
void PageRecord::GetViewDestination(PDE_ViewDest& out) const
{
    IPDE_PDViewer* viewer = owner->GetViewer();
    out.pageIndex = pageIndex;
    out.params.clear();
    if (!viewer)
        return;
    switch (viewer->GetZoomMode()) {
    case 3:
        out.fitType = 2;
        break;
    case 4:
        out.fitType = 3;
        break;
    case 5:
        out.fitType = 4;
        break;
    case 6:
        out.fitType = 5;
        break;
    case 7:
        out.fitType = 7;
        break;
    default:
        out.fitType = 1;
        break;
    }
    const IntRect vis = VisibleDeviceRect();
    const Rect box = DeviceRectToPage(vis);
    float left = 0, top = 0;
    DeviceToPage(vis.x0, vis.y0, &left, &top);
    int rotate = 0;
    if (IPDE_PEPage* page = GetPage(); page && page->GetPDFPage())
        rotate = int(page->GetPDFPage()->dictionary().get("Rotate").toInt());
    // Brings /Rotate into 0 to 359, also when negative: -90 gives 270 and 450 gives 90.
    rotate = ((rotate % 360) + 360) % 360;
    // Page and viewer rotation add up in quarter turns. An odd sum exchanges left and top: /Rotate
    // 90 in an unrotated viewer swaps them, while with one more quarter turn in the viewer (sum 2)
    // they stay.
    if (((rotate / 90) + viewer->GetRotation()) % 2 == 1)
        std::swap(left, top);
    switch (out.fitType) {
    case 1:
        out.params = {left, top, float(viewer->GetZoom())};
        break;
    case 3:
    case 7:
        out.params = {top};
        break;
    case 4:
        out.params = {left};
        break;
    case 5:
        out.params = {box.x0, box.y0, box.x1, box.y1};
        break;
    default:
        break;
    }
}

Rect PageRecord::GetVisiblePageRectFull() const
{
    IntRect cell;
    GetLayoutRect(cell);
    // Starts from the page's layout cell, where VisibleDeviceRect starts from the page rectangle.
    return DeviceRectToPage(cell.intersected(IntRect {0, 0, owner->width(), owner->height()}));
}

// ---- Highlights ----

void PageRecord::AddRectsToRegion(const std::vector<Rect>& rects, QRegion& region) const
{
    Matrix m;
    if (!GetPageMatrix(m))
        return;
    for (const Rect& r : rects) {
        const Rect d = m.map(r);
        const IntRect i {roundToInt(d.x0), roundToInt(d.y0), roundToInt(d.x1), roundToInt(d.y1)};
        // Collecting into one region merges overlapping rectangles, so a spot covered twice is
        // still blended once.
        region += toQRect(i);
    }
}

// Keeps highlightRegion in step with what is highlighted. Drawing adds to it, or replaces it when
// asked; erasing takes the part out and has the window repaint it.
void PageRecord::applyRegion(QPainter* dc, QRegion r, BOOL draw, BOOL replace)
{
    QRegion s = highlightRegion;
    if (draw) {
        if (replace || s.isEmpty()) {
            s = r;
        } else {
            // Only the new part is blended, as a second translucent layer would darken the old
            // one. With x 0 to 100 recorded and 50 to 150 added, just 100 to 150 is painted.
            r = r.subtracted(s);
            s = s.united(r);
        }
        highlightRegion = s;
        if (dc)
            BlendRegion(*dc, r);
    } else {
        owner->update(r);
        highlightRegion = s.subtracted(r);
    }
}

void PageRecord::PaintRegion(QPainter* dc, const std::vector<Rect>& rects, BOOL draw, BOOL replace)
{
    // With rectangles but no painter the recorded region is still updated; only the blending is
    // left out.
    if (!dc && rects.empty())
        return;
    QRegion r;
    AddRectsToRegion(rects, r);
    applyRegion(dc, r, draw, replace);
}

void PageRecord::UpdateRegion(QPainter* dc, const QRegion& region, BOOL draw, BOOL replace)
{
    if (!dc || region.boundingRect().isEmpty())
        return;
    applyRegion(dc, region, draw, replace);
}

void PageRecord::BlendRegion(QPainter& dc, const QRegion& region)
{
    if (region.isEmpty())
        return;
    dc.save();
    // Intersecting keeps the painter's existing clip in force, and the region trims the fill of
    // its bounding rectangle to the real shape.
    dc.setClipRegion(region, Qt::IntersectClip);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.fillRect(region.boundingRect(), QColor(0x00, 0x64, 0xA0, 0x4F));
    dc.restore();
}

void PageRecord::DrawHighlights(QPainter& dc)
{
    IPDE_PEPage* page = GetPage();
    if (!page)
        return;
    std::vector<Rect> rects;
    page->GetHighlightRects(rects);
    PaintRegion(&dc, rects, 1, 0);
}

// ---- Annotations ----

void PageRecord::SetAppearanceDrawer(PDE_AnnotAppearanceDrawer drawer)
{
    appearanceDrawer() = std::move(drawer);
}

// An annotation without a PDF object, or a view without an optional content context, counts as
// shown. If evaluating /OC raises a PdfError, the annotation is hidden.
bool PageRecord::ShownByOptionalContent(IPDE_DocView* view, CReader_Annot* annot)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    qx::pdfcore::OCContext* oc = core && view ? view->GetOCContext() : nullptr;
    if (!oc)
        return true;
    try {
        return oc->isVisible(core->dictionary().get("OC"));
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
}

// Brings the box index up to date with the page's annotations and returns it. The index belongs to
// this record and is emptied by SetShown(0). Null means there is no view, page, drawer or matrix,
// and DrawAnnots then walks the annotations without an index.
AnnotBoxIndex* PageRecord::AnnotBoxes()
{
    IPDE_PEPage* page = GetPage();
    IPDE_App* app = owner ? owner->GetApp() : nullptr;
    auto* drawer = dynamic_cast<IPE_AnnotViewDrawer*>(app ? app->GetAnnotHandlerMgr() : nullptr);
    Matrix m;
    if (!pageView || !page || !drawer || !GetPageMatrix(m))
        return nullptr;
    const AnnotPass pass(this);
    CReader_AnnotIteratorEx it(page, 0, 1, 0);
    std::vector<CReader_Annot*> order;
    // The lower bound keeps a negative count from turning into a huge size_t.
    order.reserve(size_t(std::max(0, it.Count())));
    int position = -1;
    while (CReader_Annot* annot = it.Next(&position))
        order.push_back(annot);
    // Besides the matrix, the boxes follow the current tool (which handler an annotation has,
    // link and form edit modes) and whether this window shows the document's current view.
    IPDE_PEDocument* doc = page->GetDocument();
    const bool currentView = doc && doc->GetCurrentDocView() == pageView->GetDocView();
    // The last field packs two values into one number without clashes: XFA type 1 gives 2, or 3 in
    // the current view, and type 0 gives 0 or 1.
    const AnnotBoxIndex::Key key {m.a, m.b, m.c, m.d, m.e, m.f,
        reinterpret_cast<std::uintptr_t>(app->GetCurrentTool()),
        (doc ? doc->GetXFAType() : 0) * 2 + (currentView ? 1 : 0)};
    m_boxIndex.Sync(order, key, [&](CReader_Annot* annot, bool& changing) {
        IntRect box;
        if (!drawer->GetViewBBox(box, pageView, annot))
            box = {};
        // Form fields (an open list, a focused editor) and edited text boxes change their boxes
        // without telling: always asked.
        const QByteArray subtype = annot->GetPDFAnnot() ? annot->GetSubtype() : QByteArray();
        // An annotation without a PDF object has an empty subtype here and so counts as changing
        // too.
        changing = subtype.isEmpty() || annot->GetCategory() == kAnnotLayerWidget ||
            subtype == "Widget" || subtype == "FreeText";
        return box;
    });
    return &m_boxIndex;
}

// Draws the page's annotations that meet the painter's clip, in iterator order or through the box
// index when there is one. Boxes are compared with the clip in page space. An annotation the
// drawer does not draw goes to DrawAnnotFallback if it has a PDF object.
void PageRecord::DrawAnnots(QPainter& dc)
{
    IPDE_PEPage* page = GetPage();
    if (!pageView || !page || !page->GetPDFPage())
        return;
    const AnnotPass pass(this);
    Matrix matrix;
    if (!GetPageMatrix(matrix))
        return;
    IntRect pageRect;
    GetPageRect(pageRect);
    const QRect clipBox = dc.hasClipping() ? dc.clipBoundingRect().toAlignedRect()
                                           : QRect(QPoint(0, 0), owner->size());
    const Matrix inverse = matrix.inverted();
    // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the outer
    // edge: left 0 and width 100 give right() 99 and an edge at 100.
    const Rect clipPage = inverse.map(Rect {float(clipBox.left()), float(clipBox.top()),
        float(clipBox.right() + 1), float(clipBox.bottom() + 1)});
    dc.save();
    dc.setClipRect(toQRect(pageRect), Qt::IntersectClip);
    IPDE_App* app = (owner ? owner->GetApp() : nullptr);
    CReader_AnnotHandlerMgr* mgr = app ? app->GetAnnotHandlerMgr() : nullptr;
    auto* drawer = dynamic_cast<IPE_AnnotViewDrawer*>(mgr);
    IPDE_PDViewer* viewer = owner->GetViewer();
    const ViewerRenderOptions* options = viewer ? viewer->GetRenderOptions() : nullptr;
    IPDE_DocView* docView = pageView->GetDocView();
    // A field's open drop-down list is drawn last, over every annotation it covers.
    IntRect dropDownBox;
    CReader_Annot* dropDown = drawer ? drawer->GetOpenDropDown(pageView, &dropDownBox) : nullptr;
    const auto drawDropDown = [&] {
        const Rect boxPage = inverse.map(Rect {float(dropDownBox.x0), float(dropDownBox.y0),
            float(dropDownBox.x1), float(dropDownBox.y1)});
        // Without a drawer dropDown is null, so this test also keeps the null drawer from being
        // called.
        if (dropDown && !boxPage.intersected(clipPage).isEmpty())
            drawer->DrawAnnot(pageView, &dc, dropDown, &dc, matrix, options, 0);
    };
    if (AnnotBoxIndex* index = drawer ? AnnotBoxes() : nullptr) {
        // The annotations whose box meets the clip (a pixel more for rounding), bottom first.
        const IntRect query {
            clipBox.left() - 1, clipBox.top() - 1, clipBox.right() + 2, clipBox.bottom() + 2};
        // The index gives candidates only; the loop asks for the current box again and repeats the
        // test with it.
        for (int position : index->Query(query)) {
            CReader_Annot* annot = index->At(position);
            IntRect box;
            drawer->GetViewBBox(box, pageView, annot);
            // Stores the fresh box at the same position, so that later queries work with it.
            index->SetBox(position, box);
            const Rect boxPage =
                inverse.map(Rect {float(box.x0), float(box.y0), float(box.x1), float(box.y1)});
            // The open drop-down is skipped here because drawDropDown paints it after the loop;
            // otherwise it would be drawn twice.
            if (annot == dropDown || boxPage.intersected(clipPage).isEmpty() ||
                !ShownByOptionalContent(docView, annot))
                continue;
            if (!drawer->DrawAnnot(pageView, &dc, annot, &dc, matrix, options, 0) &&
                annot->GetPDFAnnot())
                DrawAnnotFallback(dc, annot, matrix);
        }
        drawDropDown();
        dc.restore();
        return;
    }
    // Reached without a drawer or an index. With no drawer there are no boxes to test, so
    // annotations with a PDF object go straight to the fallback, and the painter's clip does the
    // trimming.
    CReader_AnnotIteratorEx it(page, 0, 1, 0);
    int position = -1;
    while (CReader_Annot* annot = it.Next(&position)) {
        if (annot == dropDown || !ShownByOptionalContent(docView, annot))
            continue;
        BOOL drawn = 0;
        if (drawer) {
            IntRect box;
            drawer->GetViewBBox(box, pageView, annot);
            const Rect boxPage =
                inverse.map(Rect {float(box.x0), float(box.y0), float(box.x1), float(box.y1)});
            if (boxPage.intersected(clipPage).isEmpty())
                continue;
            drawn = drawer->DrawAnnot(pageView, &dc, annot, &dc, matrix, options, 0);
        }
        if (!drawn && annot->GetPDFAnnot())
            DrawAnnotFallback(dc, annot, matrix);
    }
    drawDropDown();
    dc.restore();
}

void PageRecord::DrawAnnotFallback(QPainter& dc, CReader_Annot* annot, const Matrix& matrix)
{
    CPE_CoreAnnot* core = annot->GetPDFAnnot();
    if (!core)
        return;
    const int flags = int(core->dictionary().get("F").toInt());
    // In /F, bit value 2 is Hidden and 4 is Print. The fallback wants Print set and Hidden clear:
    // 4 is drawn, while 0 and 6 are not.
    if ((flags & 2) || !(flags & 4))
        return;
    const PDE_AnnotAppearanceDrawer& draw = appearanceDrawer();
    // The first try passes 0 as the last argument. If it succeeds, or no drawer is set, the work
    // ends here.
    if (!draw || draw(dc, annot, matrix, 0))
        return;
    const QByteArray subtype = core->subtype();
    // The second try passes 1 instead; Popup and Widget annotations do not get it and stay
    // undrawn.
    if (subtype != "Popup" && subtype != "Widget")
        draw(dc, annot, matrix, 1);
}
