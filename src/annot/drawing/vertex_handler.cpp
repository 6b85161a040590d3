/*
 * Handles pointer input, feedback, drawing and commits for annotations defined by a list of
 * vertices. Button presses and mouse moves leave a 1-based index in m_hoverVertex; GetDragHandleAt
 * turns it into a handle number, which OnDragging and OnDragVertex turn back into an index.
 * Feedback only adds drag marks and repaints, so the shape keeps its vertices until a commit takes
 * the new place from m_dragPoint or from the centre offset of two rectangles. The commits that can
 * be undone copy the old vertices and date before they touch the shape. m_moves keeps the feedback
 * state of a running move, keyed by annotation.
 */
#include "annot/drawing/vertex_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/vertex_annot.h"
#include "annot/drawing/vertex_previews.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Callers unite, grow and centre this rectangle, so the converted corners go through
// NormalizedDeviceRect first.
IntRect deviceRectOf(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IntRect device;
    annot->GetDeviceRect(pageView, annot->GetRect(), &device);
    return NormalizedDeviceRect(device);
}

// The page offset of a device offset on the view.
Point pageOffset(IPDE_PageView* pageView, int dx, int dy)
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Mapping the origin as well and subtracting it removes the view's translation and leaves
    // scale and direction. If (0, 0) maps to (100, 700) and the offset (20, 10) to (110, 695), the
    // result is (10, -5).
    pageView->DevicePointToPage(0, 0, &x0, &y0);
    pageView->DevicePointToPage(dx, dy, &x1, &y1);
    return {x1 - x0, y1 - y0};
}

// The device rectangle is passed separately from the annotation because it also covers the place
// the shape had before the change.
void repaintInOtherViews(IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& device)
{
    IPDE_PEPage* page = annot->GetPage();
    if (!page)
        return;
    page->InvalidateAnnotInOtherViews(nullptr, annot);
    InvalidateDeviceRectInOtherViews(pageView, page, device);
}

}  // namespace

CPDE_DrawingAnnotVertexHandler::CPDE_DrawingAnnotVertexHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

BOOL CPDE_DrawingAnnotVertexHandler::IsInteractive(CPDE_Annot* annot)
{
    (void)annot;
    // IsToolSupported ignores its argument and asks for the current tool, so the empty name has no
    // effect on the answer.
    return IsToolSupported(QByteArray());
}

BOOL CPDE_DrawingAnnotVertexHandler::IsToolSupported(const QByteArray& kind)
{
    (void)kind;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    if (name == "Annot" || name == "Hand")
        return 1;
    for (const QByteArray& own : toolNames())
        if (name == own)
            return 1;
    return 0;
}

void CPDE_DrawingAnnotVertexHandler::ReleaseAnnotObject(CPDE_Annot* annot)
{
    // The map is keyed by address, so the record has to go with the object; an annotation
    // allocated later at the same address would otherwise find it.
    m_moves.erase(annot);
    delete annot;
}

IntRect* CPDE_DrawingAnnotVertexHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    *out = GrownRect(deviceRectOf(pageView, annot), 5);
    return out;
}

// Tests run from cheap to costly: the annotation's rectangle, then each edge, then the interior of
// a closed, filled shape. Coordinates are compared in page units.
BOOL CPDE_DrawingAnnotVertexHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !pageView || !shape->GetAnnotDict().contains("Vertices"))
        return 0;
    float px = 0, py = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &px, &py);
    const Rect r = shape->GetRect();
    // This test has no tolerance, so the band around the edges below never reaches outside the
    // annotation's own rectangle.
    if (!PointInFloatRect(px, py, r.x0, r.x1, r.y0, r.y1))
        return 0;
    int width = 1;
    if (!shape->GetBorderWidth(&width))
        width = 1;
    // (w + 10) * 18 / dpi points.
    float t = 0;
    // The 10 pixels added to the border width keep a thin line easy to hit. The halved result is
    // the reach on either side of an edge.
    PixelsToPagePoints(width + 10, &t, 1.0f / 72);
    t *= 0.5f;
    const std::vector<Point> v = shape->GetVertices();
    const size_t n = v.size();
    if (n == 0)
        return 0;
    // A single vertex has no edge to measure against, so the distance to the point itself decides.
    if (n == 1)
        return std::hypot(px - v[0].x, py - v[0].y) <= t ? 1 : 0;
    // A closed shape has one more edge, from the last vertex to the first. With four vertices, i =
    // 4 pairs v[3] with v[4 % 4] = v[0]; an open shape stops at i = 3.
    const size_t edges = shape->IsClosedShape() ? n : n - 1;
    for (size_t i = 1; i <= edges; ++i) {
        const Point& a = v[i - 1];
        const Point& b = v[i % n];
        // The box around a and b, grown by t, confines the hit to the segment's surroundings,
        // whatever distance is returned for points beyond its ends.
        if (PointInFloatRect(px, py, std::min(a.x, b.x) - t, std::max(a.x, b.x) + t,
                std::min(a.y, b.y) - t, std::max(a.y, b.y) + t) &&
            DistancePointToLine(px, py, a.x, a.y, b.x, b.y) <= t)
            return 1;
    }
    if (!shape->IsClosedShape())
        return 0;
    // Starts as "no fill", so the interior counts only when GetInteriorColor reports a fill.
    BOOL noFill = 1;
    shape->GetInteriorColor(nullptr, &noFill);
    return !noFill && PointInPolygon(px, py, v) ? 1 : 0;
}

void CPDE_DrawingAnnotVertexHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    if (!annot)
        return;
    // The appearance needs only a device, while the outline below needs a painter, a page view and
    // a selected shape. Drawing the appearance first keeps the outline on top.
    if (args.device)
        annot->DrawAppearance(args.device, args.matrix, 0, args.options);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !shape->IsSelected() || !args.dc || !args.pageView)
        return;
    COLORREF color = 0;
    shape->GetColor(&color);
    IPDE_PEPage* page = shape->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    DrawSelectionOutline(
        args.dc, shape, args.pageView, color, doc && doc->GetFocusAnnot() == shape ? 1 : 0);
}

void CPDE_DrawingAnnotVertexHandler::DrawSelectionOutline(
    QPainter* dc, CPDE_Annot* annot, IPDE_PageView* pageView, COLORREF color, BOOL focused)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!dc || !shape)
        return;
    const std::vector<Point> v = shape->GetVertices();
    const size_t n = v.size();
    // A lone vertex is drawn as a segment of zero length, so that it still gets its handle; the
    // loop below does not run for it.
    if (n == 1)
        DrawSegmentWithHandles(dc, pageView, color, v[0], v[0], focused);
    for (size_t i = 1; i < n; ++i)
        DrawSegmentWithHandles(dc, pageView, color, v[i - 1], v[i], focused);
    // With two vertices the closing edge would only retrace the one already drawn, so it needs at
    // least three.
    if (shape->IsClosedShape() && n > 2)
        DrawSegmentWithHandles(dc, pageView, color, v[n - 1], v[0], focused);
}

int CPDE_DrawingAnnotVertexHandler::TrackVertexUnderPointer(
    CPDE_Annot* annot, IPDE_PageView* pageView, const QPoint& point, BOOL store)
{
    // Cleared before the early return, because GetDragHandleAt reads this field and must not find
    // an index left from another annotation.
    m_hoverVertex = 0;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !pageView)
        return 0;
    const std::vector<Point> v = shape->GetVertices();
    for (size_t i = 0; i < v.size(); ++i) {
        int x = 0, y = 0;
        pageView->PagePointToDevice(v[i].x, v[i].y, &x, &y);
        // A vertex at device x = 100 accepts pointer positions 92 to 107. The loop goes on after a
        // match, so a later vertex replaces an earlier one.
        if (point.x() >= x - 8 && point.x() < x + 8 && point.y() >= y - 8 && point.y() < y + 8) {
            m_hoverVertex = int(i) + 1;
            // Stores the pointer position, not the vertex position. It is what OnDragVertex
            // commits if no OnDragging call follows the press.
            if (store)
                m_dragPoint = point;
        }
    }
    SetAnnotCursor(m_app, pageView, m_hoverVertex ? 4 : 1);
    return m_hoverVertex;
}

BOOL CPDE_DrawingAnnotVertexHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CPDE_MarkupAnnotHandler::OnLButtonDown(pageView, annot, nFlags, point);
    // Comes after the base handler, so the selection state tested here is the one that call leaves
    // behind.
    if (annot && pageView && annot->IsSelected())
        TrackVertexUnderPointer(annot, pageView, point, 1);
    return 1;
}

BOOL CPDE_DrawingAnnotVertexHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (annot && pageView && annot->IsSelected()) {
        // Passing 0 keeps plain hovering from overwriting m_dragPoint, which only a press or
        // OnDragging may set.
        TrackVertexUnderPointer(annot, pageView, point, 0);
    } else {
        // Handles exist only on a selected shape, so elsewhere the index is cleared and
        // GetDragHandleAt answers with a move.
        m_hoverVertex = 0;
        SetAnnotCursor(m_app, pageView, 1);
    }
    // The comment base runs the hover timer.
    CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
    return 1;
}

void CPDE_DrawingAnnotVertexHandler::OnSelected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnSelected(annot);
    // The outline drawn depends on the selected state, so other views are repainted once the base
    // handler has run.
    RepaintAnnotInOtherViews(annot);
}

void CPDE_DrawingAnnotVertexHandler::OnDeselected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnDeselected(annot);
    // Same order as in OnSelected: the base handler first, then the repaint that follows from the
    // new state.
    RepaintAnnotInOtherViews(annot);
}

int CPDE_DrawingAnnotVertexHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    (void)pageView;
    (void)annot;
    (void)point;
    // Relies on the last TrackVertexUnderPointer call, not on the point passed in. Vertex 1 gives
    // handle 3 and vertex 4 gives 6; the drag methods subtract 2 and reject the move value 1,
    // which becomes -1.
    return m_hoverVertex ? m_hoverVertex + 2 : 1;
}

BOOL CPDE_DrawingAnnotVertexHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    CPDE_MarkupAnnotHandler::OnMoveFeedback(pageView, annot, previous, next, first);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !pageView)
        return 0;
    // A record is also created when none is found, so feedback that arrives without `first` after
    // an erase still has a start rectangle.
    if (first || !m_moves.count(annot))
        m_moves[annot] = MoveRecord {previous, previous, IntRect {}};
    MoveRecord& record = m_moves[annot];
    // Measured from the start of the move, not from the last step, because the shape's vertices
    // have not moved yet. A start centre of (50, 50) and a next centre of (70, 45) shift every
    // vertex by (20, -5).
    const QPoint offset = CentreOffset(record.start, next);
    const std::vector<Point> v = shape->GetVertices();
    std::vector<QPoint> moved;
    IntRect box;
    for (const Point& p : v) {
        int x = 0, y = 0;
        pageView->PagePointToDevice(p.x, p.y, &x, &y);
        const QPoint q(x + offset.x(), y + offset.y());
        // The first point sets the box outright, so the coordinates of the default rectangle never
        // enter the union.
        box = moved.empty() ? IntRect {q.x(), q.y(), q.x(), q.y()}
                            : UnitedDeviceRect(box, IntRect {q.x(), q.y(), q.x(), q.y()});
        moved.push_back(q);
    }
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    // The first call sets up the record and repaints but adds no marks; the outline appears from
    // the second step on.
    if (!first && base && !moved.empty()) {
        base->AddDragMarkPoint(pageView, moved[0], kDragMarkMoveTo, 2);
        for (size_t i = 1; i < moved.size(); ++i)
            base->AddDragMarkPoint(pageView, moved[i], kDragMarkLineTo, 2);
        if (shape->IsClosedShape())
            base->AddDragMarkPoint(pageView, moved[0], kDragMarkLineTo, 2);
    }
    // A non-empty box from the previous step is joined to the new one so that the repaint reaches
    // the old outline too. For this reason record.box is replaced only afterwards.
    RepaintDeviceRect(
        pageView, GrownRect(record.box.isEmpty() ? box : UnitedDeviceRect(record.box, box), 5));
    record.moved = next;
    record.box = box;
    return 1;
}

std::vector<size_t> CPDE_DrawingAnnotVertexHandler::neighbours(
    CPDE_DrawingAnnotVertexShape* shape, size_t k, size_t n) const
{
    if (n < 2)
        return {};
    // Indices wrap around: with n = 5, vertex 0 has neighbours 4 and 1, and vertex 4 has 3 and 0.
    // Adding n before subtracting 1 avoids unsigned underflow at k = 0.
    if (shape->IsClosedShape())
        return {(k + n - 1) % n, (k + 1) % n};
    // The ends of an open line have a single neighbour. The check for n < 2 above guarantees that
    // indices 1 and n - 2 exist.
    if (k == 0)
        return {1};
    if (k == n - 1)
        return {n - 2};
    return {k - 1, k + 1};
}

void CPDE_DrawingAnnotVertexHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    (void)press;
    (void)first;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !pageView)
        return;
    IntRect page;
    pageView->GetPageRect(page);
    // Keeps the dragged vertex within the page. std::clamp requires x0 <= x1 and y0 <= y1, so the
    // page rectangle must be ordered.
    const QPoint p(
        std::clamp(current.x(), page.x0, page.x1), std::clamp(current.y(), page.y0, page.y1));
    // This is a local copy used to work out repaint areas; the shape itself changes only in
    // OnDragVertex.
    std::vector<Point> v = shape->GetVertices();
    const int k = handle - 2;
    // With four vertices, handles 3 to 6 pass as k = 1 to 4. The move handle 1 becomes -1 and is
    // turned away.
    if (k < 1 || k > int(v.size()))
        return;
    const size_t index = size_t(k - 1);
    // Places the vertex at the previous pointer position to invalidate the outline as it was one
    // step ago; the end of the method does the same for the new position.
    pageView->DevicePointToPage(previous.x(), previous.y(), &v[index].x, &v[index].y);
    InvalidateVerticesRect(pageView, v);
    SetAnnotCursor(m_app, pageView, 4);
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app)) {
        // Each neighbour gets its own line starting at the dragged point, so an inner vertex shows
        // two and the end of an open line one.
        for (size_t other : neighbours(shape, index, v.size())) {
            int x = 0, y = 0;
            pageView->PagePointToDevice(v[other].x, v[other].y, &x, &y);
            base->AddDragMarkPoint(pageView, p, kDragMarkMoveTo, 0);
            base->AddDragMarkPoint(pageView, QPoint(x, y), kDragMarkLineTo, 0);
        }
    }
    // The clamped point is remembered because OnDragVertex commits it and ignores its own release
    // point.
    m_dragPoint = p;
    pageView->DevicePointToPage(p.x(), p.y(), &v[index].x, &v[index].y);
    InvalidateVerticesRect(pageView, v);
}

// The separator is added only together with a subject. A subject "Roof" and a space as separator
// give "Move Roof"; an empty subject leaves just the verb.
QString CPDE_DrawingAnnotVertexHandler::undoName(
    const char* verb, CPDE_DrawingAnnotVertexShape* shape) const
{
    QString subject;
    shape->GetSubject(&subject);
    return QString::fromLatin1(verb) + (subject.isEmpty() ? QString() : undoSeparator() + subject);
}

// Must run after the shape has its new vertices: the old ones come from the caller, the new ones
// are read from the shape here. Without an undo recorder or a page the change stands but is not
// recorded.
void CPDE_DrawingAnnotVertexHandler::recordChange(CPDE_DrawingAnnotVertexShape* shape,
    const QString& name, const Object& oldVertices, const CPDE_DateTime& oldDate,
    const CPDE_DateTime& newDate)
{
    IPDE_PEPage* page = shape->GetPage();
    IPDE_Undo* undo = GetRecordingUndo(m_app, shape);
    if (!undo || !page)
        return;
    auto* item = new CPDE_DrawingAnnotUndoResize(page, shape->GetAnnotDict());
    item->SetName(name);
    item->SetVertices(oldVertices, shape->CopyVerticesArray());
    item->SetDates(oldDate, newDate);
    undo->AddItem(page->GetDocument(), item, kUndoDocumentStack);
}

// Expects a valid page view and an old device rectangle measured before the vertices changed; the
// new one is measured here, after the appearance update.
void CPDE_DrawingAnnotVertexHandler::finishChange(IPDE_PageView* pageView,
    CPDE_DrawingAnnotVertexShape* shape, const IntRect& oldDevice, const CPDE_DateTime& date,
    bool contents)
{
    IPDE_PEPage* page = shape->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    shape->UpdateAppearance();
    shape->SetModificationDate(date);
    if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0)) {
        popup->UpdateNoteDate(pageView);
        AnchorNoteAtCenter(shape, popup);
        const bool focus = doc && doc->GetFocusAnnot() == shape;
        // After a vertex drag `contents` is true, so a visible note shows its rope even without
        // focus. After a move the shape must have the focus.
        if (popup->IsNoteVisible(nullptr) && (focus || contents))
            popup->ShowNoteRope(1, pageView);
        else
            popup->ShowNoteRope(0, nullptr);
        if (contents)
            popup->SetNoteContents(shape->GetContents(), nullptr);
    }
    int width = 1;
    if (!shape->GetBorderWidth(&width))
        width = 1;
    // The margin grows with the border: a width of 3 extends the united old and new rectangles by
    // 8.
    const IntRect all =
        GrownRect(UnitedDeviceRect(oldDevice, deviceRectOf(pageView, shape)), width + 5);
    RepaintDeviceRect(pageView, all);
    repaintInOtherViews(pageView, shape, all);
    if (doc)
        doc->SetModified();
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotVertexHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& release)
{
    (void)press;
    (void)release;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !shape->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    const IntRect oldDevice = deviceRectOf(pageView, shape);
    std::vector<Point> v = shape->GetVertices();
    const int k = handle - 2;
    // An invalid handle commits nothing; repainting the shape's area only clears what the drag
    // feedback left there.
    if (k < 1 || k > int(v.size())) {
        RepaintDeviceRect(pageView, GrownRect(oldDevice, 5));
        return;
    }
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    // Copied before SetVertices, since recordChange can no longer get the old vertices from the
    // shape.
    const Object oldVertices = shape->CopyVerticesArray();
    const size_t index = size_t(k - 1);
    pageView->DevicePointToPage(m_dragPoint.x(), m_dragPoint.y(), &v[index].x, &v[index].y);
    shape->SetVertices(v);
    // Needs the new vertices in place, and has to precede finishChange, which copies the contents
    // into the note.
    shape->UpdateMeasureContents(m_app);
    // One date object serves both the shape and the undo item, so the two agree.
    const CPDE_DateTime newDate;
    finishChange(pageView, shape, oldDevice, newDate, true);
    recordChange(shape, undoName("Change", shape), oldVertices, oldDate, newDate);
}

void CPDE_DrawingAnnotVertexHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    // Erased before the checks, so an early return does not leave a record behind.
    m_moves.erase(annot);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    if (!shape || !shape->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    // Only the displacement of the centre counts, so a difference in size between the two
    // rectangles does not scale the shape.
    const QPoint offset = CentreOffset(oldRect, newRect);
    const Point delta = pageOffset(pageView, offset.x(), offset.y());
    const IntRect oldDevice = deviceRectOf(pageView, shape);
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const Object oldVertices = shape->CopyVerticesArray();
    shape->OffsetVertices(delta.x, delta.y);
    const CPDE_DateTime newDate;
    finishChange(pageView, shape, oldDevice, newDate, false);
    recordChange(shape, undoName("Move", shape), oldVertices, oldDate, newDate);
}

void CPDE_DrawingAnnotVertexHandler::OnDragFinish(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
{
    // The feedback state is dropped here as well, before the base handler finishes the drag.
    m_moves.erase(annot);
    CPDE_MarkupAnnotHandler::OnDragFinish(pageView, annot, rect, offsetRect);
}

void CPDE_DrawingAnnotVertexHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_moves.erase(annot);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    // Without both pages, or when the shape is not on the source page, the base move runs alone
    // and the vertices are not remapped here.
    if (!shape || !sourcePage || !targetPage || shape->GetPage() != sourcePage) {
        CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
        return;
    }
    ClearAnnotDragMarks(m_app);
    // The note's state, the date and the vertices are captured before the base call moves the
    // annotation, because the undo item needs them as they were.
    CPDE_MarkupAnnotPopup* popupBefore = shape->GetPopup(0);
    const Object popupDict = popupBefore ? shape->GetPopupDict() : Object();
    const Rect oldPopupRect = popupBefore ? popupBefore->GetPopupRect() : Rect();
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const Object oldVertices = shape->CopyVerticesArray();
    // Each vertex by the offset on the source view, then through the device onto the target.
    const QPoint offset = CentreOffset(oldRect, newRect);
    const Point delta = pageOffset(source, offset.x(), offset.y());
    std::vector<Point> v = shape->GetVertices();
    // The offset is applied in source page coordinates first; the result is then mapped to the
    // target page, which may be shown at another place or scale.
    for (Point& p : v)
        p = MapPagePointBetweenViews(source, target, Point {p.x + delta.x, p.y + delta.y});
    CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
    // If the base call did not move the shape, the mapped vertices would be in the wrong page's
    // coordinates, so they are discarded.
    if (shape->GetPage() != targetPage)
        return;
    shape->SetVertices(v);
    shape->UpdateAppearance();
    const CPDE_DateTime newDate;
    shape->SetModificationDate(newDate);
    // Looked up again after the move; popupBefore serves only for the old state.
    CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0);
    if (popup)
        AnchorNoteAtCenter(shape, popup);
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, shape)) {
        auto* item =
            new CPDE_DrawingAnnotUndoMoveToPage(sourcePage, targetPage, shape->GetAnnotDict());
        item->SetName(undoName("Move", shape));
        item->SetVertices(oldVertices, shape->CopyVerticesArray());
        item->SetDates(oldDate, newDate);
        // The note was anchored above, so the rectangle stored as the new one is its final
        // position.
        item->SetPopup(popupDict, oldPopupRect, popup ? popup->GetPopupRect() : Rect());
        undo->AddItem(targetPage->GetDocument(), item, kUndoDocumentStack);
    }
    targetPage->InvalidateAnnotInOtherViews(nullptr, shape);
    int width = 1;
    if (!shape->GetBorderWidth(&width))
        width = 1;
    // The shape now belongs to the target page, so the area it left on the source page is
    // invalidated separately.
    InvalidateDeviceRectInOtherViews(source, sourcePage, GrownRect(oldRect, width + 5));
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotVertexHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    IPDE_PEPage* page = shape ? shape->GetPage() : nullptr;
    if (!page) {
        CPDE_MarkupAnnotHandler::SetAnnotRect(pageView, annot, rect, operation);
        return;
    }
    const Rect old = shape->GetRect();
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const Object oldVertices = shape->CopyVerticesArray();
    // Moves by the change in x0 and y1. From x0 = 100, y1 = 700 to x0 = 120, y1 = 690 every vertex
    // shifts by (20, -10).
    shape->OffsetVertices(rect.x0 - old.x0, rect.y1 - old.y1);
    shape->UpdateAppearance();
    const CPDE_DateTime newDate;
    shape->SetModificationDate(newDate);
    if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0)) {
        popup->UpdateNoteDate(pageView);
        if (popup->IsNoteVisible(nullptr))
            popup->ShowNoteRope(1, pageView);
        popup->UpdateNote(nullptr);
        AnchorNoteAtCenter(shape, popup);
    }
    // Read after the appearance update, so that the area invalidated below covers both the old and
    // the new rectangle, with 5 units to spare.
    const Rect now = shape->GetRect();
    page->InvalidateAnnotInOtherViews(nullptr, shape);
    page->InvalidateRectsInOtherViews(nullptr,
        {{std::min(old.x0, now.x0) - 5, std::min(old.y0, now.y0) - 5, std::max(old.x1, now.x1) + 5,
            std::max(old.y1, now.y1) + 5}});
    recordChange(shape, undoName("Move", shape), oldVertices, oldDate, newDate);
    if (IPDE_PEDocument* doc = page->GetDocument())
        doc->SetModified();
    RefreshPropertyBox(m_app);
}

BOOL CPDE_DrawingAnnotVertexHandler::CanApplyFormatTool(int toolKind, void* argument)
{
    (void)argument;
    return toolKind == 8 ? 0 : 1;
}

void CPDE_DrawingAnnotVertexHandler::OnAnnotPasted(CPDE_Annot* annot, const Rect& targetRect)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(annot);
    IPDE_PEPage* page = shape ? shape->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    // A non-null view implies a non-null page, as it was reached through the page's document. If
    // the chain ends early, the pasted vertices stay as they are.
    IPDE_PageView* pageView = view ? page->GetPageViewOfDocView(view) : nullptr;
    if (!pageView)
        return;
    IntRect from, to;
    shape->GetDeviceRect(pageView, shape->GetRect(), &from);
    shape->GetDeviceRect(pageView, targetRect, &to);
    // The offset is taken between centres in device coordinates, then converted back to page
    // units, so the pasted shape keeps its size.
    const QPoint offset = CentreOffset(NormalizedDeviceRect(from), NormalizedDeviceRect(to));
    const Point delta = pageOffset(pageView, offset.x(), offset.y());
    shape->OffsetVertices(delta.x, delta.y);
    shape->UpdateAppearance();
}
