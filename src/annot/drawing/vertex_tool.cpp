/*
 * Turns clicks and pointer moves into a growing list of page-space points and, at the double
 * click, into a comment. m_points ends with a moving point that follows the pointer, so n placed
 * vertices mean n + 1 entries, and finishing strips the last one. This state lives from the first
 * click to clearShape. m_pageView is a borrowed pointer that can go stale in between, so the
 * handlers ask heldViewIsValid before they call through it. Repaints of the band are computed from
 * m_points and so have to come before the shape is cleared.
 */
#include "annot/drawing/vertex_tool.h"

#include "annot/date_time.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/vertex_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

constexpr float kPi = 3.14159265358979f;

bool sameDocView(IPDE_PageView* a, IPDE_PageView* b)
{
    return a && b && a->GetDocView() == b->GetDocView();
}

}  // namespace

// Rounds the angle to a multiple of a quarter pi and keeps the length. From (0, 0), a pointer at
// (10, 7) lies at about 35 degrees and 12.2 px; 35 rounds to 45 degrees, which gives (9, 9).
QPoint CPDE_DrawingAnnotVertexToolHandler::SnapTo45(const QPoint& from, const QPoint& pointer)
{
    const float vx = float(pointer.x() - from.x()), vy = float(pointer.y() - from.y());
    const float length = std::hypot(vx, vy);
    if (length <= 1)
        return pointer;
    const float angle = std::atan2(vy, vx);
    const float snapped = std::floor(angle * 4 / kPi + 0.5f) * kPi / 4;
    return {from.x() + int(std::lround(std::cos(snapped) * length)),
        from.y() + int(std::lround(std::sin(snapped) * length))};
}

// Leaves m_lastClick, m_current and m_marqueeRect as they are; the first click of the next shape
// sets them again.
void CPDE_DrawingAnnotVertexToolHandler::clearShape()
{
    m_points.clear();
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
}

void CPDE_DrawingAnnotVertexToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    resetDocuments(subtype());
}

void CPDE_DrawingAnnotVertexToolHandler::OnDeactivate()
{
    resetDocuments(subtype());
    clearShape();
}

// While a shape is placed, other keys answer nonzero and change nothing. Esc drops the shape and
// answers 0.
BOOL CPDE_DrawingAnnotVertexToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)flags;
    if (!m_tracking)
        return 0;
    if (key != unsigned(Qt::Key_Escape) && key != 27)
        return m_tracking;
    // Comes before clearShape, which empties the points and the view that the repaint needs. A
    // view that is gone is skipped, as its window cannot be reached.
    if (m_pageView && heldViewIsValid())
        if (QWidget* window = m_pageView->GetWindow()) {
            window->releaseMouse();
            InvalidatePreview();
        }
    clearShape();
    return 0;
}

// Compares the pointer against the open documents without calling through it, so it can be asked
// about a view that has already been destroyed.
bool CPDE_DrawingAnnotVertexToolHandler::heldViewIsValid() const
{
    if (!m_pageView || !m_app)
        return false;
    for (int i = 0; i < m_app->CountDocuments(); ++i)
        if (IPDE_PEDocument* doc = m_app->GetDocument(i); doc && doc->IsValidPageView(m_pageView))
            return true;
    return false;
}

Point CPDE_DrawingAnnotVertexToolHandler::toPage(IPDE_PageView* pv, const QPoint& pt) const
{
    Point p;
    pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
    return p;
}

QPoint CPDE_DrawingAnnotVertexToolHandler::adjusted(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt, float inset) const
{
    QPoint p = pt;
    // Snapping comes first because the snapped point can land off the page even when the pointer
    // is on it; the page test below then pulls it back.
    if (flags & kMouseFlagShift)
        p = SnapTo45(m_lastClick, p);
    if (!DevicePointOnPage(pv, p)) {
        IntRect page;
        pv->GetPageRect(page);
        KeepPointInsidePage(m_lastClick, p, page, &p, inset);
    }
    // A result with a zero coordinate gives way to the raw pointer, so callers can get a point
    // that is neither snapped nor held inside.
    if (p.x() == 0 || p.y() == 0)
        p = pt;
    return p;
}

// Keeps the moving point last. The first click A gives [A, A]; a later vertex B goes in just
// before the final entry.
void CPDE_DrawingAnnotVertexToolHandler::insertVertex(const Point& p)
{
    if (m_points.empty()) {
        m_points = {p, p};
    } else {
        m_points.insert(m_points.end() - 1, p);
    }
    m_countSnapshot = int(m_points.size());
}

BOOL CPDE_DrawingAnnotVertexToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (!pv)
        return 0;
    // The held view may be gone (its page deleted) or belong to another page.
    if (m_tracking && !heldViewIsValid())
        clearShape();
    // A click on a different page drops the shape and, with m_tracking now 0, goes on into the
    // block below, so the same click starts a new shape there. A click off the page of pv does not
    // get in here.
    if (m_tracking && m_pageView != pv && DevicePointOnPage(pv, pt)) {
        if (sameDocView(m_pageView, pv))
            InvalidatePreview();
        clearShape();
    }
    if (!m_tracking) {
        if (!DevicePointOnPage(pv, pt))
            return 0;
        clearSelectionOf(pv);
        m_lastClick = m_current = pt;
        m_lastClickPage = toPage(pv, pt);
        m_tracking = 1;
        m_pageView = pv;
        m_points.clear();
        // The marquee of an earlier drag must not leak into the first repaint of this one.
        m_marqueeRect = {};
        m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
        insertVertex(m_lastClickPage);
        return 1;
    }
    // Reached when the click is off the page of a view in another document view: the shape is
    // dropped and no new one begins.
    if (!sameDocView(m_pageView, pv)) {
        if (IPDE_PEPage* page = m_pageView->GetPage())
            if (IPDE_PEDocument* doc = page->GetDocument())
                doc->InvalidateOtherViews(nullptr);
        clearShape();
        return 1;
    }
    // Works on the held view, not on pv: the click can lie beside the page, and the vertex still
    // belongs to the page where the shape began.
    const QPoint p = adjusted(m_pageView, flags, pt, 1);
    // A second click on the same spot adds no duplicate vertex.
    if (p == m_lastClick)
        return 1;
    m_lastClick = m_current = p;
    m_lastClickPage = toPage(m_pageView, p);
    // The moving point takes the clicked position first, so the repaint covers the segment just
    // fixed. insertVertex then restores the extra moving point: [A, A] becomes [A, B], then [A, B,
    // B].
    m_points.back() = m_lastClickPage;
    InvalidatePreview();
    insertVertex(m_lastClickPage);
    return 1;
}

BOOL CPDE_DrawingAnnotVertexToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    SetAnnotCursor(m_app, pv, 2);
    if (!m_tracking || !pv)
        return 1;
    IPDE_DocView* docView = pv->GetDocView();
    if (docView && !docView->IsValidPageView(m_pageView)) {
        if (!heldViewIsValid()) {
            clearShape();
            return 1;
        }
        return 1;  // the pointer is in another document view
    }
    if (!heldViewIsValid()) {
        clearShape();
        return 1;
    }
    // Runs while m_points still holds the old pointer position, since the box to repaint is
    // computed from it.
    if (!m_marquee)
        InvalidatePreview();
    const QPoint p = adjusted(m_pageView, flags, pt, m_pageView->GetZoom());
    m_current = p;
    if (!m_points.empty())
        m_points.back() = toPage(m_pageView, p);
    if (m_marquee) {
        // The old rectangle is kept so that one repaint covers both it and the new one; otherwise
        // a shrinking marquee would leave its former outline behind.
        const IntRect previous = m_marqueeRect;
        m_marqueeRect = DeviceBoxOf(m_lastClick, m_current);
        RepaintDeviceRect(m_pageView, UnitedDeviceRect(previous, m_marqueeRect), 5);
        showMarquee(m_pageView, m_marqueeRect);
    }
    return 1;
}

// Releasing the button matters to the marquee alone; vertices are placed on the press.
BOOL CPDE_DrawingAnnotVertexToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (!m_tracking || !m_marquee)
        return m_tracking;
    // View and rectangle are copied first because clearShape sets m_pageView to null. Clearing
    // before the selection means the tool is already idle while selectInMarquee runs.
    IPDE_PageView* view = heldViewIsValid() ? m_pageView : nullptr;
    const IntRect rect = m_marqueeRect;
    clearShape();
    if (!view)
        return 1;
    selectInMarquee(view, subtype(), rect);
    return 1;
}

BOOL CPDE_DrawingAnnotVertexToolHandler::OnRButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    if (!m_tracking || m_marquee || !heldViewIsValid())
        return 0;
    QPoint p = pt;
    if (flags & kMouseFlagShift)
        p = SnapTo45(m_lastClick, p);
    // Off the page, the last position accepted by a click or a move stands in for the pointer.
    if (!DevicePointOnPage(m_pageView, p))
        p = m_current;
    if (p != m_lastClick && !m_points.empty()) {
        // Goes in before the moving point, so the list still ends with the entry that follows the
        // pointer.
        m_points.insert(m_points.end() - 1, toPage(m_pageView, p));
        m_countSnapshot = int(m_points.size());
    }
    return 1;
}

BOOL CPDE_DrawingAnnotVertexToolHandler::OnLButtonDblClk(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!m_pageView || m_marquee)
        return 0;
    if (!heldViewIsValid()) {
        clearShape();
        return 0;
    }
    (void)pv;
    // A double click on the page adds nothing here, because its first press has already placed the
    // vertex. Off the page, the band's current end becomes the last vertex, unless it still sits
    // on the last click.
    if (!DevicePointOnPage(m_pageView, pt) && m_current != m_lastClick && !m_points.empty())
        m_points.insert(m_points.end() - 1, toPage(m_pageView, m_current));
    FinishShape();
    return 1;
}

void CPDE_DrawingAnnotVertexToolHandler::DiscardShape()
{
    if (m_tracking)
        clearShape();
}

void CPDE_DrawingAnnotVertexToolHandler::OnAppActivate(BOOL active)
{
    if (active)
        return;
    // DiscardShape does not repaint, so the band's area has to be invalidated while the points
    // still exist.
    if (heldViewIsValid())
        InvalidatePreview();
    DiscardShape();
}

// The points are converted from page space at each call, so the box matches the view's present
// scroll and zoom. The moving point is included. Callers check the view first; here it is only
// tested for null.
void CPDE_DrawingAnnotVertexToolHandler::InvalidatePreview()
{
    if (!m_pageView || m_points.empty())
        return;
    IntRect box;
    for (size_t i = 0; i < m_points.size(); ++i) {
        int x = 0, y = 0;
        m_pageView->PagePointToDevice(m_points[i].x, m_points[i].y, &x, &y);
        box = i == 0 ? IntRect {x, y, x, y}
                     : IntRect {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                           std::max(box.y1, y)};
    }
    RepaintDeviceRect(m_pageView, box, previewPadding());
}

void CPDE_DrawingAnnotVertexToolHandler::FinishShape()
{
    if (!m_pageView)
        return;
    if (!heldViewIsValid()) {
        clearShape();
        return;
    }
    // Three clicks A, B, C give [A, B, C, C], four entries, which is the smallest list that
    // passes.
    if (m_points.size() < 4)
        return;  // fewer than three vertices: placing goes on
    std::vector<Point> vertices(m_points.begin(), m_points.end() - 1);
    IntRect box;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        int x = 0, y = 0;
        m_pageView->PagePointToDevice(vertices[i].x, vertices[i].y, &x, &y);
        box = i == 0 ? IntRect {x, y, x, y}
                     : IntRect {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                           std::max(box.y1, y)};
    }
    // Extent over 6 px in one direction is enough: a box 7 px wide and flat makes a comment.
    // Smaller shapes are repainted away and dropped.
    if (box.x1 - box.x0 > 6 || box.y1 - box.y0 > 6) {
        Rect page;
        m_pageView->DeviceRectToPage(box.x0, box.y0, box.x1, box.y1, page);
        create(vertices, page);
    } else {
        InvalidatePreview();
    }
    clearShape();
}

void CPDE_DrawingAnnotVertexToolHandler::create(const std::vector<Point>& vertices, const Rect& box)
{
    IPDE_PageView* pv = m_pageView;
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    // The page can answer null or another kind of annotation; both end here, before defaults are
    // loaded or the document is marked as modified.
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(page->CreateAnnot(subtype(), box));
    if (!shape)
        return;
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, section(), 0);
    shape->SetFlags(4);
    shape->SetColor(d.color, 0);
    if (d.hasFill)
        shape->SetInteriorColor(d.fill, 0);
    else
        shape->SetInteriorColor(0, 1);
    if (d.borderType == 2)
        shape->SetDashPattern(d.dashes);
    // Runs before width, opacity and vertices are set, so an override cannot read those from the
    // shape and has to take them from d.
    applyDefaults(shape, d);
    shape->SetBorderWidth(d.thickness);
    shape->SetOpacity(d.opacity);
    shape->SetVertices(vertices);
    const CPDE_DateTime now = stampNewAnnot(shape, doc, section(), subject());

    page->InvalidateAnnotInOtherViews(pv, shape);
    doc->SetModified();
    // The old selection goes first, so that the new shape is not added to it further down.
    doc->ClearSelectedAnnots();
    IntRect device;
    shape->GetDeviceRect(pv, shape->GetRect(), &device);
    RepaintDeviceRect(
        pv, DeviceBoxOf(QPoint(device.x0, device.y0), QPoint(device.x1, device.y1)), 24);

    const Object popupDict = addNewPopup(page, shape);
    leaveUnlessKept();
    doc->AddSelectedAnnot(shape);
    doc->SetFocusAnnot(shape, 0);
    // Comes last, when the shape has its values and its pop-up, and reuses the time stampNewAnnot
    // answered, so that step and comment agree.
    recordCreation(page, doc, shape, subject(), popupDict, now);
}

void CPDE_DrawingAnnotVertexToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)reserved;
    QPainter* painter = device ? device : dc;
    if (!painter || !m_tracking || m_marquee || m_points.size() < 2)
        return;
    // A document view that does not hold the shape's page draws nothing. The shape itself is
    // dropped only when no open document knows its view any more.
    if (pv && pv->GetDocView() && !pv->GetDocView()->IsValidPageView(m_pageView)) {
        if (!heldViewIsValid())
            clearShape();
        return;
    }
    if (!heldViewIsValid()) {
        clearShape();
        return;
    }
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, section(), 1);
    std::vector<QPoint> points;
    // Includes the moving point, so the band reaches to the pointer.
    for (const Point& p : m_points) {
        int x = 0, y = 0;
        m_pageView->PagePointToDevice(p.x, p.y, &x, &y);
        points.emplace_back(x, y);
    }
    drawPreview(painter, m_pageView, points, d);
}
