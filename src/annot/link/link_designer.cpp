/*
 * Draws link annotations in the page view and turns mouse drags into changes of their rectangle or
 * corner points. Links with a single quadrilateral are edited by their vertices, others by their
 * rectangle. OnLButtonDown has to come first, as it records the start rectangle or vertex for
 * OnDragging. During a drag OnDragging and OnDragResize only draw marks and keep their state in
 * members; the link changes when OnDragEnd or OnDragVertex calls CommitRect or CommitQuad, which
 * also add the undo item and mark the document modified.
 */
#include "annot/annot_module.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_geometry.h"
#include "annot/link/link_handler.h"
#include "annot/link/link_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using IntRect = qx::pdfcore::IntRect;

namespace {

// Indexed by the handle number from handleAt: 0 nothing, 1 the body, 2 to 9 the handles clockwise
// from the top left. Opposite handles share a cursor, such as 2 and 6. It serves rectangle links
// only.
constexpr int kCursorOfHandle[10] = {1, 1, 7, 6, 5, 8, 7, 6, 5, 8};

IntRect grown(const IntRect& r, int by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

IntRect united(const IntRect& a, const IntRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The right and bottom edges are outside, so a box from 97 to 103 holds the pixels 97 to 102.
bool contains(const IntRect& r, const QPoint& p)
{
    return p.x() >= r.x0 && p.x() < r.x1 && p.y() >= r.y0 && p.y() < r.y1;
}

// A square of twice `by` centred on the point: by 3 gives the 6 pixel handles.
IntRect around(const QPoint& p, int by)
{
    return {p.x() - by, p.y() - by, p.x() + by, p.y() + by};
}

void invalidate(IPDE_PageView* pageView, const IntRect& rect)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(rect.x0, rect.y0, rect.width(), rect.height()));
}

IntRect normalised(IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

QColor toQColor(COLORREF c)
{
    return {int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)};
}

// Null for no annotation and for one without a page, so callers need a single test.
IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// Keeps the order of the stored points, so index i here is the same vertex as in GetQuadPoints.
// Empty when the link has no points.
std::vector<QPoint> deviceVertices(IPDE_PageView* pageView, CPDE_LinkAnnot* link)
{
    std::vector<QPointF> points;
    link->GetQuadPoints(points);
    std::vector<QPoint> out;
    for (const QPointF& p : points) {
        int x = 0, y = 0;
        link->PageToDevicePoint(pageView, float(p.x()), float(p.y()), &x, &y);
        out.emplace_back(x, y);
    }
    return out;
}

// Converts a distance, not a point: subtracting the mapped origin removes the page's position in
// the window and leaves scale and direction. At two pixels per unit with the page's y axis
// upwards, 20, 10 becomes 10, -5.
QPointF pageOffset(IPDE_PageView* pageView, int dx, int dy)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    pageView->DevicePointToPage(0, 0, &x0, &y0);
    pageView->DevicePointToPage(dx, dy, &x1, &y1);
    return {x1 - x0, y1 - y0};
}

Rect deviceToPage(IPDE_PageView* pageView, const IntRect& r)
{
    Rect out;
    pageView->DeviceRectToPage(r.x0, r.y0, r.x1, r.y1, out);
    return out;
}

}  // namespace

void CPDE_LinkAnnotDesigner::setCursor(IPDE_PageView* pageView, int kind)
{
    IPDE_Annot* services = m_app ? GetBaseAnnotInterface(m_app) : nullptr;
    const QCursor* cursor = services ? services->GetCursor(kind) : nullptr;
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    // Runs on mouse moves, so the window's cursor is set only when its shape differs.
    if (cursor && window && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
}

// Asks Qt for the modifiers instead of using the event flags. OnDragging calls it on each move, so
// Shift can be pressed or released in mid-drag.
bool CPDE_LinkAnnotDesigner::IsShiftDown()
{
    return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
}

void CPDE_LinkAnnotDesigner::Repaint(CPDE_Annot* annot)
{
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
}

// The margin of 6 covers the selection handles, which OnDraw centres on the rectangle grown by 1
// and which reach 3 further. `out` is left untouched without an annotation or view.
IntRect* CPDE_LinkAnnotDesigner::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!annot || !pageView)
        return out;
    annot->GetDeviceRect(pageView, annot->GetRect(), out);
    *out = grown(*out, 6);
    return out;
}

// The order fixes the handle numbers: entry i is handle i + 2, clockwise from the top left. For 0,
// 0, 100, 40 entry 3 is centred on 100, 20, the middle of the right edge, and is handle 5.
void CPDE_LinkAnnotDesigner::GetHandleRects(const IntRect& r, IntRect out[8])
{
    const int cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    const QPoint points[8] = {{r.x0, r.y0}, {cx, r.y0}, {r.x1, r.y0}, {r.x1, cy}, {r.x1, r.y1},
        {cx, r.y1}, {r.x0, r.y1}, {r.x0, cy}};
    for (int i = 0; i < 8; ++i)
        out[i] = around(points[i], 3);
}

// Works in two layers: the link's own look goes to the device, the editing outline and handles to
// the painter. Either target may be missing without affecting the other.
void CPDE_LinkAnnotDesigner::OnDraw(const PDE_AnnotDrawArgs& args)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(args.annot);
    if (!link || !args.pageView)
        return;
    // The plain border is drawn only when DrawAppearance reports failure.
    if (args.device && !link->DrawAppearance(args.device, args.matrix, 0, args.options))
        link->DrawBorder(args.device, args.matrix);
    QPainter* dc = args.dc;
    if (!dc)
        return;
    IntRect device;
    link->GetDeviceRect(args.pageView, link->GetRect(), &device);
    COLORREF color = 0;
    link->GetColor(&color);
    // Flipping every second bit keeps the outline distinct from the link's own colour: black gives
    // 0xAAAAAA, and red, 0x0000FF, gives 0xAAAA55. The mask drops the unused top byte.
    const COLORREF design = (color ^ 0xAAAAAA) & 0xFFFFFF;
    IPDE_PEDocument* doc = documentOf(link);
    const bool focused = doc && doc->GetFocusAnnot() == link;
    const bool selected = link->IsSelected() != 0;
    if (link->HasSingleQuad()) {
        const std::vector<QPoint> v = deviceVertices(args.pageView, link);
        for (size_t i = 0; i < v.size(); ++i) {
            const QPoint& a = v[i];
            // The modulo joins the last vertex to the first and so closes the outline.
            const QPoint& b = v[(i + 1) % v.size()];
            DrawLineWithPen(dc, a.x(), a.y(), b.x(), b.y(), design);
        }
        if (selected) {
            dc->save();
            dc->setPen(QPen(toQColor(design), 1));
            // The focused link has filled handles, other selected ones white handles with a
            // coloured frame.
            dc->setBrush(focused ? toQColor(design) : QColor(Qt::white));
            for (const QPoint& p : v)
                dc->drawRect(QRect(p.x() - 3, p.y() - 3, 6, 6));
            dc->restore();
        }
        return;
    }
    if (selected) {
        IntRect handles[8];
        // These squares lie 1 pixel further out than the ones handleAt builds, but within the 3
        // pixels of tolerance it adds, so each visible handle can be hit over its whole area.
        GetHandleRects(grown(device, 1), handles);
        dc->save();
        for (const IntRect& h : handles) {
            const QRect q(h.x0, h.y0, h.width(), h.height());
            if (focused) {
                dc->fillRect(q, toQColor(design));
            } else {
                dc->fillRect(q, Qt::white);
                dc->setPen(QPen(toQColor(design), 1));
                dc->setBrush(Qt::NoBrush);
                // With a one pixel pen drawRect covers one pixel more than the rectangle's width
                // and height; the adjustment keeps the frame inside the filled square.
                dc->drawRect(q.adjusted(0, 0, -1, -1));
            }
        }
        dc->restore();
        return;
    }
    const Rect r = link->GetRect();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    // The outline of an unselected link lies one page unit inside its rectangle. Each corner is
    // mapped on its own, so the outline also fits a rotated page.
    link->PageToDevicePoint(args.pageView, r.x0 + 1, r.y1 - 1, &x0, &y0);
    link->PageToDevicePoint(args.pageView, r.x1 - 1, r.y1 - 1, &x1, &y1);
    link->PageToDevicePoint(args.pageView, r.x1 - 1, r.y0 + 1, &x2, &y2);
    link->PageToDevicePoint(args.pageView, r.x0 + 1, r.y0 + 1, &x3, &y3);
    DrawLineWithPen(dc, x0, y0, x1, y1, design);
    DrawLineWithPen(dc, x1, y1, x2, y2, design);
    DrawLineWithPen(dc, x2, y2, x3, y3, design);
    DrawLineWithPen(dc, x3, y3, x0, y0, design);
}

// Answers 0 without a link or view, 1 for the body and more for a handle. It does not check that
// the point lies on the link: anything off the handles is 1. Vertex i of a quadrilateral is handle
// i + 3, which is why the drag methods subtract 2 to get a number counted from 1. `grow` applies
// to vertices only.
int CPDE_LinkAnnotDesigner::handleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point, int grow)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return 0;
    if (link->HasSingleQuad()) {
        const std::vector<QPoint> v = deviceVertices(pageView, link);
        int found = 1;
        // The loop runs to the end, so where two vertices overlap the later one wins; for
        // rectangle handles below the first one wins.
        for (size_t i = 0; i < v.size(); ++i)
            if (contains(around(v[i], grow), point))
                found = 2 + int(i) + 1;
        return found;
    }
    IntRect device;
    link->GetDeviceRect(pageView, link->GetRect(), &device);
    IntRect handles[8];
    GetHandleRects(device, handles);
    for (int i = 0; i < 8; ++i)
        if (contains(grown(handles[i], 3), point))
            return 2 + i;
    return 1;
}

int CPDE_LinkAnnotDesigner::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    return handleAt(pageView, annot, point, 9);
}

// Prepares the state of a drag. For a vertex it sets m_lastVertex to the pressed point, kept
// within the page view; for a rectangle it sets m_startRect and m_workRect. OnDragVertex commits
// these members, so they must be fresh even if the mouse never moves.
BOOL CPDE_LinkAnnotDesigner::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned, const QPoint& point)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return 1;
    if (link->HasSingleQuad()) {
        const int handle = handleAt(pageView, link, point, 9);
        if (handle > 1) {
            setCursor(pageView, 4);
            ClampPointToPageView(&m_lastVertex, pageView, &point);
        } else {
            setCursor(pageView, 1);
        }
        return 1;
    }
    link->GetDeviceRect(pageView, link->GetRect(), &m_workRect);
    // m_startRect stays fixed during the drag, while m_workRect follows the mouse.
    m_startRect = m_workRect;
    setCursor(pageView, kCursorOfHandle[handleAt(pageView, link, point, 9)]);
    return 1;
}

BOOL CPDE_LinkAnnotDesigner::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned, const QPoint& point)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    IPDE_PEDocument* doc = documentOf(link);
    // Only the focused link changes the cursor.
    if (!link || !doc || doc->GetFocusAnnot() != link)
        return 1;
    // Vertex numbers do not match the positions in kCursorOfHandle, so a quadrilateral uses one
    // cursor for all its vertices.
    if (link->HasSingleQuad())
        setCursor(pageView, handleAt(pageView, link, point, 12) > 1 ? 4 : 1);
    else
        setCursor(pageView, kCursorOfHandle[handleAt(pageView, link, point, 9)]);
    return 1;
}

// Draws the outline of a quadrilateral while the whole link is moved; its shape stays the same. 0
// tells the caller that a rectangle link is not handled here. `start` is read on the first call
// only and kept in m_moveStart.
BOOL CPDE_LinkAnnotDesigner::OnDragResize(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& start, const IntRect& current, BOOL first)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView || !link->HasSingleQuad())
        return 0;
    if (first)
        m_moveStart = start;
    // The movement is measured between the centres of the boxes: from 0, 0, 100, 40 to 30, 10,
    // 130, 50 gives 30, 10. It is added each time to the link's unchanged vertices, so rounding
    // does not build up over many calls.
    const int dx = (current.x0 + current.x1) / 2 - (m_moveStart.x0 + m_moveStart.x1) / 2;
    const int dy = (current.y0 + current.y1) / 2 - (m_moveStart.y0 + m_moveStart.y1) / 2;
    std::vector<QPoint> v = deviceVertices(pageView, link);
    if (v.empty())
        return 1;
    IntRect box {v[0].x() + dx, v[0].y() + dy, v[0].x() + dx, v[0].y() + dy};
    for (QPoint& p : v) {
        p += QPoint(dx, dy);
        box = united(box, {p.x(), p.y(), p.x(), p.y()});
    }
    if (first) {
        m_moveLast = box;
    } else if (IPDE_Annot* services = GetBaseAnnotInterface(m_app)) {
        // The first vertex is added again after the others, so that the marked outline closes.
        services->AddDragMarkPoint(pageView, v[0], 6, 0);
        for (size_t i = 1; i < v.size(); ++i)
            services->AddDragMarkPoint(pageView, v[i], 2, 0);
        services->AddDragMarkPoint(pageView, v[0], 2, 0);
    }
    // Covers both the last outline and the new one, so the old marks are wiped; the extra 5 pixels
    // leave room for the line width.
    invalidate(pageView, grown(united(box, m_moveLast), 5));
    m_moveLast = box;
    m_moveBox = current;
    return 1;
}

// Shows the result of dragging one handle without touching the link. For a vertex it leaves the
// new point in m_lastVertex, for a rectangle the new box in m_workRect; OnDragVertex takes them
// from there.
void CPDE_LinkAnnotDesigner::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint&, const QPoint& previous, const QPoint& current, BOOL)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return;
    IntRect page;
    pageView->GetPageRect(page);
    // std::clamp needs a lower bound not above the upper one; std::max ensures this even for an
    // empty page rectangle.
    const int x = std::clamp(current.x(), page.x0, std::max(page.x0, page.x1));
    const int y = std::clamp(current.y(), page.y0, std::max(page.y0, page.y1));
    IPDE_Annot* services = GetBaseAnnotInterface(m_app);
    if (link->HasSingleQuad()) {
        std::vector<QPoint> v = deviceVertices(pageView, link);
        const int k = handle - 2;
        if (k < 1 || k > int(v.size()) || !services)
            return;
        (void)previous;
        // k counts from 1 and the neighbours wrap round: with four vertices, k = 1 has v[3] before
        // and v[1] after it, and k = 4 has v[2] and v[0].
        const QPoint before = v[size_t(k - 1)];
        const QPoint next = v[size_t(k % int(v.size()))];
        const QPoint prior = v[size_t((k + int(v.size()) - 2) % int(v.size()))];
        // Marks the two edges that meet at the dragged vertex, from the mouse position to each
        // neighbour.
        for (const QPoint& n : {prior, next}) {
            services->AddDragMarkPoint(pageView, {x, y}, 6, 0);
            services->AddDragMarkPoint(pageView, n, 2, 0);
        }
        // Includes the stored position, the last one and the new one, so it must be built before
        // m_lastVertex is overwritten.
        IntRect box {before.x(), before.y(), before.x(), before.y()};
        for (const QPoint& p : {prior, next, m_lastVertex, QPoint(x, y)})
            box = united(box, {p.x(), p.y(), p.x(), p.y()});
        invalidate(pageView, grown(box, 5));
        m_lastVertex = {x, y};
        return;
    }
    const IntRect previousRect = m_workRect;
    const int l0 = m_startRect.x0, t0 = m_startRect.y0, r0 = m_startRect.x1, b0 = m_startRect.y1;
    const int w0 = r0 - l0, h0 = b0 - t0;
    m_shift = IsShiftDown() ? 1 : 0;
    // Each move starts again from the original rectangle, so only the present mouse position
    // counts, not the way it came.
    IntRect w = m_startRect;
    // An empty start rectangle also takes this free branch, because the square one divides by its
    // width and height. Here a handle moves only the edges it touches.
    if (!m_shift || w0 <= 0 || h0 <= 0) {
        switch (handle) {
        case 2:
            w.x0 = x, w.y0 = y;
            break;
        case 3:
            w.y0 = y;
            break;
        case 4:
            w.x1 = x, w.y0 = y;
            break;
        case 5:
            w.x1 = x;
            break;
        case 6:
            w.x1 = x, w.y1 = y;
            break;
        case 7:
            w.y1 = y;
            break;
        case 8:
            w.x0 = x, w.y1 = y;
            break;
        case 9:
            w.x0 = x;
            break;
        default:
            break;
        }
    } else {
        // Gives the side of the square for a corner handle, measured from the opposite corner,
        // which stays in place. The smaller of the two relative distances scales the longer side:
        // with 0, 0, 100, 40, handle 6 and the mouse at 150, 80, the factors are 1.5 and 2, so the
        // side is 150.
        auto corner = [&](int xa, int ya) {
            const float s =
                std::min(float(std::abs(x - xa)) / float(w0), float(std::abs(y - ya)) / float(h0));
            return int(float(std::max(w0, h0)) * s);
        };
        int side = 0;
        switch (handle) {
        case 2:
            side = corner(r0, b0), w.x0 = r0 - side, w.y0 = b0 - side;
            break;
        case 4:
            side = corner(l0, b0), w.x1 = l0 + side, w.y0 = b0 - side;
            break;
        case 6:
            side = corner(l0, t0), w.x1 = l0 + side, w.y1 = t0 + side;
            break;
        case 8:
            side = corner(r0, t0), w.x0 = r0 - side, w.y1 = t0 + side;
            break;
        case 3:
        case 7:
            // The side is the distance from the mouse to the opposite edge, and the square is
            // centred on the old middle. With 0, 0, 100, 40, handle 7 and y = 60 the side is 60,
            // and x runs from 20 to 80.
            side = int(float(h0) * float(std::abs(y - (handle == 3 ? b0 : t0))) / float(h0));
            if (handle == 3)
                w.y0 = b0 - side;
            else
                w.y1 = t0 + side;
            w.x0 = (l0 + r0) / 2 - side / 2;
            w.x1 = w.x0 + side;
            break;
        case 5:
        case 9:
            side = handle == 9 ? int(float(w0) * float(std::abs(x - r0)) / float(w0))
                               : int(float(h0) * float(std::abs(x - l0)) / float(w0));
            if (handle == 9)
                w.x0 = r0 - side;
            else
                w.x1 = l0 + side;
            w.y0 = (t0 + b0) / 2 - side / 2;
            w.y1 = w.y0 + side;
            break;
        default:
            break;
        }
    }
    // In a free drag the mouse can pass the opposite edge: a left edge at 120 with the right one
    // at 100 becomes 100 to 120.
    m_workRect = normalised(w);
    if (services)
        services->AddDragMarkRect(pageView, m_workRect);
    invalidate(pageView, grown(united(previousRect, m_workRect), 5));
}

// Final step for a rectangle link, both moved and resized; `resized` only picks the undo text.
// Both rectangles are in window coordinates, and `oldRect` serves only to repaint the area left
// behind.
void CPDE_LinkAnnotDesigner::CommitRect(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& oldRect, const IntRect& newRect, BOOL resized)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    IPDE_PEPage* page = link ? link->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || !pageView)
        return;
    Rect size;
    link->WindowRectToPDFRect(pageView, newRect.x0, newRect.y0, newRect.x1, newRect.y1, &size);
    const Rect position = deviceToPage(pageView, newRect);
    // Sizes are cut to whole page units. A result below the link's minimum leaves it unchanged,
    // with no undo item.
    const float width = std::trunc(size.width()), height = std::trunc(size.height());
    if (width < link->GetMinWidth() || height < link->GetMinHeight())
        return;
    // The left and top edges are kept and the cut size is taken off the right and bottom: position
    // 10.4, 20.3, 110.9, 60.8 with size 100 by 40 gives 10.4, 20.8, 110.4, 60.8.
    const Rect next {position.x0, position.y1 - height, position.x0 + width, position.y1};
    auto* item = new CPDE_LinkAnnotUndoResize(page, link->GetAnnotDict(), 0);
    item->m_name = resized ? QStringLiteral("Change Link") : QStringLiteral("Move Link");
    // Has to be read before SetRect below replaces it.
    item->m_beginRect = link->GetRect();
    item->m_endRect = next;
    // The undo stack takes the item; without one it is released here, as nothing else holds it.
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    link->SetRect(next);
    link->ResetAppearance();
    page->InvalidateAnnotInOtherViews(nullptr, link);
    page->InvalidateRectsInOtherViews(nullptr, {deviceToPage(pageView, grown(oldRect, 4))});
    doc->SetModified();
}

// Final step for a quadrilateral, in page coordinates. It sets the points, rebuilds the
// appearance, repaints the old and new area together and records both sets of points for undo.
void CPDE_LinkAnnotDesigner::CommitQuad(IPDE_PageView* pageView, CPDE_LinkAnnot* link,
    const std::vector<QPointF>& points, const QString& name)
{
    IPDE_PEPage* page = link ? link->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || !pageView)
        return;
    std::vector<QPointF> ignored;
    // A copy made before SetQuadPoints, so undo keeps the old points. Only the returned array
    // matters here; the list of points is not read.
    const Object oldQuads = CopyQuadArray(link->GetQuadPoints(ignored));
    IntRect before, after;
    link->GetDeviceRect(pageView, link->GetRect(), &before);
    link->SetQuadPoints(points);
    link->ResetAppearance();
    // SetQuadPoints also sets Rect to the bounding box, so the device rectangle is asked for
    // again.
    link->GetDeviceRect(pageView, link->GetRect(), &after);
    page->InvalidateRectsInOtherViews(
        nullptr, {deviceToPage(pageView, grown(united(before, after), 5))});
    page->InvalidateAnnotInOtherViews(nullptr, link);
    auto* item = new CPDE_LinkAnnotUndoResize(page, link->GetAnnotDict(), 1);
    item->m_name = name;
    item->m_oldQuads = oldQuads;
    // Read back from the link, so redo gets what was really stored; SetQuadPoints takes the first
    // four points only.
    item->m_newQuads = CopyQuadArray(link->GetQuadPoints(ignored));
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    doc->SetModified();
}

// Ends the move of a whole link. A quadrilateral ignores the size of the new box and is shifted by
// the distance between the two centres.
void CPDE_LinkAnnotDesigner::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return;
    if (!link->HasSingleQuad()) {
        CommitRect(pageView, link, oldRect, newRect, 0);
        return;
    }
    const int dx = (newRect.x0 + newRect.x1) / 2 - (oldRect.x0 + oldRect.x1) / 2;
    const int dy = (newRect.y0 + newRect.y1) / 2 - (oldRect.y0 + oldRect.y1) / 2;
    const QPointF offset = pageOffset(pageView, dx, dy);
    std::vector<QPointF> points;
    // The link still has its original points, since OnDragResize only drew marks, so the whole
    // offset is added once.
    link->GetQuadPoints(points);
    for (QPointF& p : points)
        p += offset;
    CommitQuad(pageView, link, points, QStringLiteral("Move Link"));
}

// Ends the drag of one handle. A rectangle link commits m_workRect from the last OnDragging and
// does not look at `handle`; a quadrilateral replaces one point.
void CPDE_LinkAnnotDesigner::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return;
    if (!link->HasSingleQuad()) {
        IntRect current;
        link->GetDeviceRect(pageView, link->GetRect(), &current);
        CommitRect(pageView, link, current, m_workRect, 1);
        return;
    }
    std::vector<QPointF> points;
    link->GetQuadPoints(points);
    const int k = handle - 2;
    // The body, handle 1, gives k = -1 and ends here without a change.
    if (k < 1 || k > int(points.size()))
        return;
    // Only the dragged vertex comes from window coordinates; the others keep their exact stored
    // values.
    float x = 0, y = 0;
    pageView->DevicePointToPage(m_lastVertex.x(), m_lastVertex.y(), &x, &y);
    points[size_t(k - 1)] = {x, y};
    CommitQuad(pageView, link, points, QStringLiteral("Change Link"));
}

// Moves the link to the page of another view. What undo needs is read before the move; afterwards
// the link is looked up again on the target page and placed there.
void CPDE_LinkAnnotDesigner::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    IPDE_PEPage* from = source ? source->GetPage() : nullptr;
    IPDE_PEPage* to = target ? target->GetPage() : nullptr;
    if (!link || !from || !to)
        return;
    const Object dict = link->GetAnnotDict();
    const bool quad = link->HasSingleQuad() != 0;
    std::vector<QPointF> points;
    const Object oldQuads = CopyQuadArray(link->GetQuadPoints(points));
    const Rect oldPageRect = link->GetRect();
    from->MoveAnnotToPage(to, link);
    // The passed pointer is not used after the move; the dictionary identifies the annotation on
    // its new page. If it is not found, no undo item is made.
    auto* moved = dynamic_cast<CPDE_LinkAnnot*>(to->FindAnnotByDict(dict));
    if (!moved)
        return;
    // The last argument tells which pair is filled in below: 1 the quadrilaterals, 0 the
    // rectangles.
    auto* item = new CPDE_LinkAnnotUndoMoveToPage(from, to, dict, quad ? 1 : 0);
    item->m_name = QStringLiteral("Move Link");
    if (quad) {
        const int dx = (newRect.x0 + newRect.x1) / 2 - (oldRect.x0 + oldRect.x1) / 2;
        const int dy = (newRect.y0 + newRect.y1) / 2 - (oldRect.y0 + oldRect.y1) / 2;
        const QPointF offset = pageOffset(source, dx, dy);
        for (QPointF& p : points) {
            // Each point is shifted on the source page, mapped to window coordinates and from
            // there into the target page, so the link stays under the mouse even if the pages
            // differ in scale or position.
            p += offset;
            int x = 0, y = 0;
            source->PagePointToDevice(float(p.x()), float(p.y()), &x, &y);
            float px = 0, py = 0;
            target->DevicePointToPage(x, y, &px, &py);
            p = {px, py};
        }
        moved->SetQuadPoints(points);
        moved->ResetAppearance();
        item->m_oldQuads = oldQuads;
        std::vector<QPointF> ignored;
        item->m_newQuads = CopyQuadArray(moved->GetQuadPoints(ignored));
    } else {
        moved->SetRect(deviceToPage(target, newRect));
        moved->ResetAppearance();
        item->m_oldRect = oldPageRect;
        item->m_newRect = moved->GetRect();
    }
    IPDE_PEDocument* doc = from->GetDocument();
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    to->InvalidateAnnotInOtherViews(nullptr, moved);
    // The old place belongs to the source page and is converted with the source view.
    from->InvalidateRectsInOtherViews(nullptr, {deviceToPage(source, grown(oldRect, 4))});
    if (doc)
        doc->SetModified();
}

// Sets the rectangle directly, in page coordinates, and records it for undo. A quadrilateral is
// only moved, by the shift of its top left corner: from 10, 10, 50, 30 to 20, 15, 80, 45 each
// point moves by 10, 15, and the new size is ignored.
void CPDE_LinkAnnotDesigner::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    IPDE_PEPage* page = link ? link->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc || !pageView)
        return;
    const Rect old = link->GetRect();
    if (link->HasSingleQuad()) {
        std::vector<QPointF> points;
        link->GetQuadPoints(points);
        for (QPointF& p : points)
            p += QPointF(rect.x0 - old.x0, rect.y1 - old.y1);
        CommitQuad(pageView, link, points, QStringLiteral("Move Link"));
        return;
    }
    // Both areas are needed for the repaint; `before` comes from the saved `old`, `after` once the
    // new rectangle is set.
    IntRect before, after;
    link->GetDeviceRect(pageView, old, &before);
    link->SetRect(rect);
    link->ResetAppearance();
    auto* item = new CPDE_LinkAnnotUndoResize(page, link->GetAnnotDict(), 0);
    item->m_name = QStringLiteral("Move Link");
    item->m_beginRect = old;
    // Taken from the link, not from `rect`, so undo records the rectangle the link reports.
    item->m_endRect = link->GetRect();
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    link->GetDeviceRect(pageView, link->GetRect(), &after);
    page->InvalidateRectsInOtherViews(
        nullptr, {deviceToPage(pageView, grown(united(before, after), 5))});
    page->InvalidateAnnotInOtherViews(nullptr, link);
    doc->SetModified();
}

// Refuses when there is no active document. Otherwise only kind 8 can be refused, when at least
// one selected link is a single quadrilateral; other annotations do not count, and an empty
// selection gives 1.
BOOL CPDE_LinkAnnotDesigner::CanApplyFormatTool(int kind)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 0;
    for (int i = 0; i < doc->CountSelectedAnnots(); ++i) {
        auto* link = dynamic_cast<CPDE_LinkAnnot*>(doc->GetSelectedAnnot(i));
        if (link && link->HasSingleQuad() && kind == 8)
            return 0;
    }
    return 1;
}
