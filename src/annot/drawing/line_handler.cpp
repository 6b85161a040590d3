/*
 * Serves line, arrow and distance annotations on the page: it makes and deletes them, draws and
 * hit-tests them, and turns mouse events into moves, endpoint changes and flips. A mouse move or
 * press sets m_hovered, from which GetDragHandleAt picks a whole move or one end. OnDragging then
 * alters the working copies m_startPoint and m_endPoint, and the line itself changes when the drag
 * ends. Within a page, that change is recorded for undo before the setters run, and commit then
 * updates the appearance, note and other views. While a caption is being edited, mouse events for
 * its line go to the edit widget instead.
 */
#include "annot/drawing/line_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/measure_text.h"
#include "annot/edit_input.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "annot/spell_check.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"
#include "widgets/edit.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// The string number of the flip's name (its undo group and menu entry).
constexpr int kFlipStringId = 24409;

QString flipName(IPDE_App* app)
{
    QString name;
    if (app)
        app->LoadString(name, nullptr, QByteArrayLiteral("QelPDF"), kFlipStringId);
    return name.isEmpty() ? QStringLiteral("Flip") : name;
}

QPoint device(IPDE_PageView* pageView, const Point& p)
{
    int x = 0, y = 0;
    pageView->PagePointToDevice(p.x, p.y, &x, &y);
    return {x, y};
}

Point page(IPDE_PageView* pageView, const QPoint& p)
{
    Point out;
    pageView->DevicePointToPage(p.x(), p.y(), &out.x, &out.y);
    return out;
}

// Tests the segment's box, grown by t, before the distance. The box rules out points past the ends
// that would still lie near the extended line: for a segment from (0, 0) to (100, 0) with t = 4,
// (110, 0) fails at the x limit of 104, while (50, 3) passes both tests.
bool segmentHit(const Point& p, const Point& a, const Point& b, float t)
{
    if (!PointInFloatRect(p.x, p.y, std::min(a.x, b.x) - t, std::max(a.x, b.x) + t,
            std::min(a.y, b.y) - t, std::max(a.y, b.y) + t))
        return false;
    return DistancePointToLine(p.x, p.y, a.x, a.y, b.x, b.y) <= t;
}

}  // namespace

CPDE_DrawingAnnotLineAnnotHandler::~CPDE_DrawingAnnotLineAnnotHandler() = default;

// Turns the direction from fixed to p to the nearest multiple of 45 degrees and keeps the length.
// From (0, 0), the point (100, 60) has length 116.6 and angle 0.54; 0.54 * 4 / pi + 0.5 is 1.19,
// so k is 1 and the result is (82, 82) after cutting the fractions.
QPoint CPDE_DrawingAnnotLineAnnotHandler::SnapTo45(const QPoint& fixed, const QPoint& p)
{
    const float dx = float(p.x() - fixed.x()), dy = float(p.y() - fixed.y());
    const float length = std::sqrt(dx * dx + dy * dy);
    // Points at most one pixel apart have no usable direction, and a length of 0 would divide by
    // zero below.
    if (length <= 1)
        return p;
    // Rounding can push the ratio just past 1, where acos gives no number, hence the clamp. The
    // range of acos is 0 to pi, so the sign of dy supplies the other half of the circle.
    float angle = std::acos(std::clamp(dx / length, -1.0f, 1.0f));
    if (dy < 0)
        angle = -angle;
    const float k = std::floor(angle * 4 / 3.1415927f + 0.5f);
    const float snapped = k * 3.1415927f * 0.25f;
    return {
        fixed.x() + int(length * std::cos(snapped)), fixed.y() + int(length * std::sin(snapped))};
}

// Returns 1 for the start, 2 for the end and 0 for neither, within 8 pixels each way, so a box is
// 17 pixels wide. Where the boxes overlap, the start wins.
int CPDE_DrawingAnnotLineAnnotHandler::HandleAt(
    const QPoint& start, const QPoint& end, const QPoint& point)
{
    auto inBox = [&](const QPoint& c) {
        return std::abs(point.x() - c.x()) <= 8 && std::abs(point.y() - c.y()) <= 8;
    };
    if (inBox(start))
        return 1;
    return inBox(end) ? 2 : 0;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    (void)annot;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == "Line" || name == "Arrow" || name == "Distance" ||
            name == "Hand"
        ? 1
        : 0;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::IsToolSupported(const QByteArray& kind)
{
    (void)kind;
    if (m_editedLine)
        return 0;
    return IsInteractive(nullptr);
}

CPDE_Annot* CPDE_DrawingAnnotLineAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    // A document opened at start-up finds no current tool: a plain line then.
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    if (name == "Arrow")
        return new CPDE_DrawingAnnotArrow(pdfAnnot, page);
    if (name == "Distance")
        return new CPDE_DrawingAnnotDistance(pdfAnnot, page);
    return new CPDE_DrawingAnnotLine(pdfAnnot, page);
}

void CPDE_DrawingAnnotLineAnnotHandler::ReleaseAnnotObject(CPDE_Annot* annot)
{
    // m_moves is keyed by the annotation's address, so the entry must go before the memory does.
    // An open caption edit is ended first as well, because EndCaptionEdit still writes to the
    // line.
    m_moves.erase(annot);
    if (annot && annot == m_editedLine)
        EndCaptionEdit(0);
    delete annot;
}

IntRect* CPDE_DrawingAnnotLineAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IntRect box;
    annot->GetDeviceRect(pageView, annot->GetRect(), &box);
    box = NormalizedDeviceRect(box);
    // The typed text can reach outside the line's rectangle, so the box takes in the edit area and
    // 48 more pixels; with the usual 5 added that makes 53 on each side.
    if (annot == m_editedLine && m_edit)
        box = GrownRect(UnitedDeviceRect(box, editArea(pageView)), 48);
    *out = GrownRect(box, 5);
    return out;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !pageView)
        return 0;
    // The edited line claims every point, so that a click away from it can still be sent here and
    // end the edit.
    if (line == m_editedLine)
        return 1;
    const Point p = page(pageView, point);
    const Rect r = line->GetRect();
    if (!PointInFloatRect(p.x, p.y, r.x0, r.x1, r.y0, r.y1))
        return 0;
    int width = 1;
    if (!line->GetBorderWidth(&width))
        width = 1;
    // The reach to each side is half of the border width plus 10 pixels, converted to page units:
    // a width of 2 makes 12 pixels, 6 on either side. Even a thin line thus stays easy to pick.
    float t = 0;
    PixelsToPagePoints(width + 10, &t, 1.0f / 72);
    t *= 0.5f;
    return segmentHit(p, line->GetStartPoint(), line->GetEndPoint(), t) ||
            segmentHit(p, line->GetDrawnStartPoint(), line->GetDrawnEndPoint(), t) ||
            segmentHit(p, line->GetLeaderStartTip(), line->GetLeaderEndTip(), t)
        ? 1
        : 0;
}

void CPDE_DrawingAnnotLineAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(args.annot);
    if (!line)
        return;
    if (args.device)
        line->DrawAppearance(args.device, args.matrix, 0, args.options);
    // The edit is drawn after the line's appearance so that its text lies on top.
    if (line == m_editedLine && m_edit && args.device) {
        qx::platform::RenderDevice renderDevice(args.device);
        const PWL_Matrix m = args.matrix;
        m_edit->DrawAppearance(&renderDevice, &m);
    }
    if (!line->IsSelected() || !args.dc || !args.pageView)
        return;
    COLORREF color = 0;
    line->GetColor(&color);
    IPDE_PEPage* pg = line->GetPage();
    IPDE_PEDocument* doc = pg ? pg->GetDocument() : nullptr;
    const BOOL focus = doc && doc->GetFocusAnnot() == line ? 1 : 0;
    DrawSegmentWithHandlesAt(args.dc, args.pageView, color, line->GetDrawnStartPoint(),
        line->GetDrawnEndPoint(), line->GetStartPoint(), line->GetEndPoint(), focus);
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (line && line == m_editedLine && m_edit && pageView) {
        editClick(pageView, point, false);
        return 1;
    }
    CPDE_MarkupAnnotHandler::OnLButtonDown(pageView, annot, nFlags, point);
    if (!line || !pageView)
        return 1;
    // Working copies for a drag: OnDragging changes them and OnDragVertex writes them to the line,
    // so they must start out equal to the stored ends.
    m_startPoint = line->GetStartPoint();
    m_endPoint = line->GetEndPoint();
    if (line->IsSelected()) {
        m_hovered = HandleAt(device(pageView, m_startPoint), device(pageView, m_endPoint), point);
        SetAnnotCursor(m_app, pageView, m_hovered ? 4 : 1);
    }
    return 1;
}

// Ends the edit on a click outside its area and otherwise passes the click on in page coordinates,
// as a right release or a left press. The area is taken first because the repaint still needs it
// once the edit is gone.
void CPDE_DrawingAnnotLineAnnotHandler::editClick(
    IPDE_PageView* pageView, const QPoint& point, bool rightButton)
{
    const IntRect area = editArea(pageView);
    if (point.x() < area.x0 || point.x() > area.x1 || point.y() < area.y0 || point.y() > area.y1) {
        EndCaptionEdit(0);
        RepaintDeviceRect(pageView, area);
        return;
    }
    const QPointF p = toPage(pageView, point);
    const Point at {float(p.x()), float(p.y())};
    if (rightButton)
        m_edit->OnRButtonUp(at);
    else
        m_edit->OnLButtonDown(at);
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (line && line == m_editedLine && m_edit && pageView) {
        const QPointF p = toPage(pageView, point);
        m_edit->OnMouseMove(Point {float(p.x()), float(p.y())});
        return 1;
    }
    if (line && pageView) {
        m_startPoint = line->GetStartPoint();
        m_endPoint = line->GetEndPoint();
        // An unselected line shows no handles, so its hover is 0 and a drag moves it whole.
        m_hovered = line->IsSelected()
            ? HandleAt(device(pageView, m_startPoint), device(pageView, m_endPoint), point)
            : 0;
        SetAnnotCursor(m_app, pageView, m_hovered ? 4 : 1);
    }
    // The comment base runs the hover timer.
    CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
    return 1;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (annot && annot == m_editedLine && m_edit && pageView) {
        // The capture is claimed again for the editor, since the dispatcher can take it over for a
        // drag of its own between press and release.
        if (IPDE_PEDocument* doc = annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr)
            doc->SetCapture("Line", annot);
        const QPointF p = toPage(pageView, point);
        m_edit->OnLButtonUp(Point {float(p.x()), float(p.y())});
        return 1;
    }
    CPDE_MarkupAnnotHandler::OnLButtonUp(pageView, annot, nFlags, point);
    return 1;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (annot && annot == m_editedLine && m_edit && pageView) {
        const QPointF p = toPage(pageView, point);
        m_edit->OnRButtonDown(Point {float(p.x()), float(p.y())});
        return 1;
    }
    CPDE_MarkupAnnotHandler::OnRButtonDown(pageView, annot, nFlags, point);
    return 1;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (annot && annot == m_editedLine && m_edit && pageView) {
        editClick(pageView, point, true);
        return 1;
    }
    CPDE_MarkupAnnotHandler::OnRButtonUp(pageView, annot, nFlags, point);
    return 1;
}

void CPDE_DrawingAnnotLineAnnotHandler::OnSelected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnSelected(annot);
    RepaintAnnotInOtherViews(annot);
}

void CPDE_DrawingAnnotLineAnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnDeselected(annot);
    RepaintAnnotInOtherViews(annot);
}

// Translates the last hover into the drag's numbering: 0 becomes 1, a move of the whole line; 1
// becomes 3, the start; 2 becomes 4, the end. The arguments are unused, so a mouse move or press
// must have set m_hovered for this line beforehand.
int CPDE_DrawingAnnotLineAnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    (void)pageView;
    (void)annot;
    (void)point;
    return m_hovered == 0 ? 1 : m_hovered + 2;
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    CPDE_MarkupAnnotHandler::OnMoveFeedback(pageView, annot, previous, next, first);
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !pageView)
        return 0;
    // The record keeps the rectangle the drag began with. Offsets are measured from it, not from
    // the last step, so rounding errors do not add up; a missing record is made up from previous.
    if (first || !m_moves.count(annot))
        m_moves[annot] = MoveRecord {previous, previous, previous};
    MoveRecord& record = m_moves[annot];
    const QPoint offset = CentreOffset(record.start, next);
    const QPoint s = device(pageView, line->GetStartPoint()) + offset;
    const QPoint e = device(pageView, line->GetEndPoint()) + offset;
    IntRect box = DeviceBoxOf(s, e);
    // The first call sets up the record without drawing; later ones repaint the union of the last
    // and the new box, so the old preview is wiped as the new one appears.
    if (!first) {
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app)) {
            base->AddDragMarkPoint(pageView, s, kDragMarkMoveTo, 0);
            base->AddDragMarkPoint(pageView, e, kDragMarkLineTo, 0);
        }
        box = GrownRect(box, 5);
        RepaintDeviceRect(pageView, GrownRect(UnitedDeviceRect(record.feedback, box), 5));
    }
    record.moved = next;
    record.feedback = box;
    return 1;
}

void CPDE_DrawingAnnotLineAnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    CPDE_MarkupAnnotHandler::OnDragging(pageView, annot, handle, press, previous, current, first);
    if (!pageView || !dynamic_cast<CPDE_DrawingAnnotLine*>(annot))
        return;
    IntRect pageRect;
    pageView->GetPageRect(pageRect);
    QPoint p(std::clamp(current.x(), pageRect.x0, pageRect.x1),
        std::clamp(current.y(), pageRect.y0, pageRect.y1));
    m_shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? 1 : 0;
    const int pad = m_shift ? 5 : 0;
    // Taken before an end moves, so that the repaint below also covers the line's last preview.
    const IntRect oldBox =
        GrownRect(DeviceBoxOf(device(pageView, m_startPoint), device(pageView, m_endPoint)), pad);
    // Handle 3 moves the start about the end and handle 4 the reverse; other handles leave both
    // ends as they are.
    if (handle == 3 || handle == 4) {
        const QPoint fixed = device(pageView, handle == 3 ? m_endPoint : m_startPoint);
        if (m_shift)
            p = SnapTo45(fixed, p);
        const int dx = p.x() - fixed.x(), dy = p.y() - fixed.y();
        // The point was clamped to the page before snapping; as snapping turns it about the fixed
        // end, it can leave the page again, which is why the page is checked once more.
        const bool inside = p.x() >= pageRect.x0 && p.x() < pageRect.x1 && p.y() >= pageRect.y0 &&
            p.y() < pageRect.y1;
        // An end closer than 24 pixels to the fixed one is refused (576 is 24 squared) and the
        // last accepted position stays: an offset of (20, 10) gives 500 and is ignored, while (20,
        // 14) gives 596 and is taken if it lies on the page.
        if (dx * dx + dy * dy >= 576 && inside)
            (handle == 3 ? m_startPoint : m_endPoint) = page(pageView, p);
    }
    const QPoint s = device(pageView, m_startPoint), e = device(pageView, m_endPoint);
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app)) {
        base->ClearDragMarks();
        base->AddDragMarkPoint(pageView, s, kDragMarkMoveTo, 0);
        base->AddDragMarkPoint(pageView, e, kDragMarkLineTo, 0);
    }
    RepaintDeviceRect(
        pageView, GrownRect(UnitedDeviceRect(oldBox, GrownRect(DeviceBoxOf(s, e), pad)), 5));
}

// Must run before the line is changed: it stores the current rectangle, ends and text as the state
// to go back to. If no undo is recording, nothing is created.
void CPDE_DrawingAnnotLineAnnotHandler::recordResize(CPDE_DrawingAnnotLine* line,
    const QString& name, const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
{
    IPDE_PEPage* pg = line->GetPage();
    IPDE_Undo* undo = GetRecordingUndo(m_app, line);
    if (!undo || !pg)
        return;
    auto* item = new CPDE_DrawingAnnotUndoResize(pg, line->GetAnnotDict());
    item->SetName(name);
    item->SetRect(line->GetRect(), 1);
    item->SetLine(line->GetStartPoint(), line->GetEndPoint(), line->GetContentsText());
    item->SetDates(oldDate, newDate);
    undo->AddItem(pg->GetDocument(), item, kUndoDocumentStack);
}

// Turns a pixel offset into page units as the difference of two mapped points, so the view's
// origin and scroll position drop out. If pixel (0, 0) maps to (0, 792) and (10, 20) to (10, 772),
// the offset is (10, -20).
Point CPDE_DrawingAnnotLineAnnotHandler::pageOffset(
    IPDE_PageView* pageView, const IntRect& from, const IntRect& to)
{
    const Point a = page(pageView, CentreOffset(from, to)), o = page(pageView, QPoint(0, 0));
    return {a.x - o.x, a.y - o.y};
}

// Shared ending of a change, called once the new ends are set. Callers make sure that the line is
// on a page, and pass the rectangle from before the change as oldRect, so that other views clear
// the old place as well as draw the new one.
void CPDE_DrawingAnnotLineAnnotHandler::commit(IPDE_PageView* pageView, CPDE_DrawingAnnotLine* line,
    const Rect& oldRect, const CPDE_DateTime& date, bool noteText)
{
    IPDE_PEPage* pg = line->GetPage();
    IPDE_PEDocument* doc = pg->GetDocument();
    line->UpdateAppearance();
    line->SetModificationDate(date);
    if (CPDE_MarkupAnnotPopup* popup = line->GetPopup(0)) {
        popup->UpdateNoteDate(nullptr);
        AnchorNoteAtCenter(line, popup);
        // OnDragVertex asks for this, as a new length may have changed the text; a plain move
        // leaves the text as it was.
        if (noteText)
            popup->SetNoteContents(line->GetContentsText(), nullptr);
        const bool focus = doc && doc->GetFocusAnnot() == line;
        popup->ShowNoteRope(focus && popup->IsNoteVisible(nullptr) ? 1 : 0, pageView);
    }
    const Rect r = line->GetRect();
    pg->InvalidateRectsInOtherViews(nullptr,
        {{oldRect.x0 - 5, oldRect.y0 - 5, oldRect.x1 + 5, oldRect.y1 + 5},
            {r.x0 - 5, r.y0 - 5, r.x1 + 5, r.y1 + 5}});
    pg->InvalidateAnnotInOtherViews(nullptr, line);
    if (doc)
        doc->SetModified();
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotLineAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_moves.erase(annot);
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !line->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    const Rect old = line->GetRect();
    const CPDE_DateTime oldDate = ModificationDateOf(line);
    const CPDE_DateTime newDate;
    recordResize(line, QStringLiteral("Move Line"), oldDate, newDate);
    // Both ends get the same offset, so length and direction stay the same and the measured text
    // needs no update.
    const Point d = pageOffset(pageView, oldRect, newRect);
    const Point s = line->GetStartPoint(), e = line->GetEndPoint();
    line->SetStartPoint(s.x + d.x, s.y + d.y);
    line->SetEndPoint(e.x + d.x, e.y + d.y);
    commit(pageView, line, old, newDate, false);
}

void CPDE_DrawingAnnotLineAnnotHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& release)
{
    (void)handle;
    (void)press;
    (void)release;
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !line->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    const Rect old = line->GetRect();
    const CPDE_DateTime oldDate = ModificationDateOf(line);
    const CPDE_DateTime newDate;
    recordResize(line, QStringLiteral("Change Line"), oldDate, newDate);
    // The ends come from the working copies that OnDragging last accepted, not from the release
    // point, so the page limit, the snap and the 24-pixel minimum hold for the result too.
    line->SetStartPoint(m_startPoint.x, m_startPoint.y);
    line->SetEndPoint(m_endPoint.x, m_endPoint.y);
    // Runs after the new ends are set, as it measures from them, and after recordResize, which has
    // saved the old text.
    UpdateLengthMeasureContents(m_app, line);
    commit(pageView, line, old, newDate, true);
}

void CPDE_DrawingAnnotLineAnnotHandler::OnDragFinish(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
{
    m_moves.erase(annot);
    CPDE_MarkupAnnotHandler::OnDragFinish(pageView, annot, rect, offsetRect);
}

void CPDE_DrawingAnnotLineAnnotHandler::MoveAnnotToPage(IPDE_PageView* source,
    IPDE_PageView* target, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_moves.erase(annot);
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    if (!line || !sourcePage || !targetPage || line->GetPage() != sourcePage) {
        CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
        return;
    }
    ClearAnnotDragMarks(m_app);
    // The old popup, ends and date are read before the base class moves the annotation, since the
    // undo step needs the state from before the move.
    CPDE_MarkupAnnotPopup* popupBefore = line->GetPopup(0);
    const qx::pdfcore::Object popupDict =
        popupBefore ? line->GetPopupDict() : qx::pdfcore::Object();
    const Rect oldPopupRect = popupBefore ? popupBefore->GetPopupRect() : Rect();
    const Point oldStart = line->GetStartPoint(), oldEnd = line->GetEndPoint();
    const CPDE_DateTime oldDate = ModificationDateOf(line);
    const CPDE_DateTime newDate;
    // The drag offset is applied in the source view first; the shifted ends are then mapped to the
    // target page, which may have another origin or scale.
    const Point d = pageOffset(source, oldRect, newRect);
    const Point s =
        MapPagePointBetweenViews(source, target, Point {oldStart.x + d.x, oldStart.y + d.y});
    const Point e =
        MapPagePointBetweenViews(source, target, Point {oldEnd.x + d.x, oldEnd.y + d.y});
    CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
    // If the base class did not move the line, its ends stay untouched and no undo step is
    // recorded.
    if (line->GetPage() != targetPage)
        return;
    line->SetStartPoint(s.x, s.y);
    line->SetEndPoint(e.x, e.y);
    line->UpdateAppearance();
    line->SetModificationDate(newDate);
    CPDE_MarkupAnnotPopup* popup = line->GetPopup(0);
    if (popup)
        AnchorNoteAtCenter(line, popup);
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, line)) {
        auto* item =
            new CPDE_DrawingAnnotUndoMoveToPage(sourcePage, targetPage, line->GetAnnotDict());
        item->SetName(QStringLiteral("Move Line"));
        item->SetLinePoints(oldStart, oldEnd);
        item->SetDates(oldDate, newDate);
        item->SetPopup(popupDict, oldPopupRect, popup ? popup->GetPopupRect() : Rect());
        undo->AddItem(targetPage->GetDocument(), item, kUndoDocumentStack);
    }
    targetPage->InvalidateAnnotInOtherViews(nullptr, line);
    InvalidateDeviceRectInOtherViews(source, sourcePage, GrownRect(oldRect, 5));
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotLineAnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !line->GetPage()) {
        CPDE_MarkupAnnotHandler::SetAnnotRect(pageView, annot, rect, operation);
        return;
    }
    ClearAnnotDragMarks(m_app);
    const Rect old = line->GetRect();
    // The request is treated as a move: x0 and y1 set the offset and the requested size is not
    // used. An old rectangle with x0 = 10 and y1 = 60 and a new one with 30 and 80 shift both ends
    // by (20, 20).
    const float dx = rect.x0 - old.x0, dy = rect.y1 - old.y1;
    const CPDE_DateTime oldDate = ModificationDateOf(line);
    const CPDE_DateTime newDate;
    recordResize(line, QStringLiteral("Move Line"), oldDate, newDate);
    const Point s = line->GetStartPoint(), e = line->GetEndPoint();
    line->SetStartPoint(s.x + dx, s.y + dy);
    line->SetEndPoint(e.x + dx, e.y + dy);
    if (CPDE_MarkupAnnotPopup* popup = line->GetPopup(0))
        popup->UpdateNote(nullptr);
    commit(pageView, line, old, newDate, false);
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::CanApplyFormatTool(int toolKind, void* argument)
{
    (void)argument;
    if (m_editing)
        return 0;
    return toolKind != 8 ? 1 : 0;
}

// Swaps the ends of the selected lines in the active document; annot is ignored and selected
// annotations of other kinds are skipped. One undo group around the loop makes a flip of several
// lines a single step.
void CPDE_DrawingAnnotLineAnnotHandler::FlipAnnot(CPDE_Annot* annot, int command)
{
    (void)annot;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (command != kLineFlipCommand || !doc || doc->CountSelectedAnnots() == 0)
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    // The group is named for the Edit menu.
    const QString name = flipName(m_app);
    if (undo)
        undo->BeginGroup(doc, name, 1);
    for (int i = 0; i < doc->CountSelectedAnnots(); ++i) {
        auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(doc->GetSelectedAnnot(i));
        IPDE_PEPage* pg = line ? line->GetPage() : nullptr;
        if (!pg)
            continue;
        const Rect old = line->GetRect();
        const CPDE_DateTime oldDate = ModificationDateOf(line);
        const CPDE_DateTime newDate;
        recordResize(line, name, oldDate, newDate);
        line->SetModificationDate(newDate);
        // Both ends are read before either is written, or the second setter would copy back the
        // first one's new value.
        const Point s = line->GetStartPoint(), e = line->GetEndPoint();
        line->SetStartPoint(e.x, e.y);
        line->SetEndPoint(s.x, s.y);
        line->UpdateAppearance();
        RefreshPropertyBox(m_app);
        pg->InvalidateAnnotInOtherViews(nullptr, line);
        pg->InvalidateRectsInOtherViews(nullptr, {old, line->GetRect()});
        doc->SetModified();
    }
    if (undo)
        undo->EndGroup(doc, kUndoDocumentStack);
}

BOOL CPDE_DrawingAnnotLineAnnotHandler::CanModify(IPDE_PEDocument* document, const QByteArray& kind)
{
    (void)kind;
    return document && document->CheckPermission(32) ? 1 : 0;
}

QString* CPDE_DrawingAnnotLineAnnotHandler::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("Line Properties");
    return out;
}

void CPDE_DrawingAnnotLineAnnotHandler::OnAnnotPasted(CPDE_Annot* annot, const Rect& targetRect)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line)
        return;
    const Rect r = line->GetRect();
    // Moves the line so that the centre of its rectangle meets the centre of the target: from (50,
    // 50) to (200, 100) both ends shift by (150, 50). The target's size is not used, so a pasted
    // line keeps its length.
    const float dx = (targetRect.x0 + targetRect.x1) / 2 - (r.x0 + r.x1) / 2;
    const float dy = (targetRect.y0 + targetRect.y1) / 2 - (r.y0 + r.y1) / 2;
    const Point s = line->GetStartPoint(), e = line->GetEndPoint();
    line->SetStartPoint(s.x + dx, s.y + dy);
    line->SetEndPoint(e.x + dx, e.y + dy);
    line->UpdateAppearance();
}

void AddLineFlipMenuItem(void* handler, QMenu* menu, const QByteArray& context)
{
    (void)context;
    auto* self = static_cast<CPDE_DrawingAnnotLineAnnotHandler*>(handler);
    IPDE_App* app = self ? self->GetApp() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!menu || !doc)
        return;
    bool anyLine = false;
    for (int i = 0; i < doc->CountSelectedAnnots() && !anyLine; ++i)
        anyLine = dynamic_cast<CPDE_DrawingAnnotLine*>(doc->GetSelectedAnnot(i)) != nullptr;
    if (!anyLine)
        return;
    QAction* flip = menu->addAction(flipName(app));
    // With the menu as context, the connection goes when the menu does. The selection is read
    // again when the item is chosen, and the handler is held as a bare pointer, so it must outlive
    // the menu.
    QObject::connect(
        flip, &QAction::triggered, menu, [self] { self->FlipAnnot(nullptr, kLineFlipCommand); });
}
