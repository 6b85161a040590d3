/*
 * Handles pointer, drawing and drag events for framed shapes and commits the resulting geometry.
 * Pointer moves and presses set the active handle, which GetDragHandleAt() turns into a drag code.
 * A resize then runs through OnDragging() and OnDragVertex() with m_start and m_feedback, while a
 * move runs through OnMoveFeedback() and OnDragEnd() with a record per annotation in m_moves. Both
 * record the old rectangle for undo before changing the shape, then call commitLook() to rebuild
 * and repaint it. Moves to another page and rectangles set directly have paths of their own.
 */
#include "annot/drawing/framed_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/framed_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "pdfcore/page.h"
#include "view/page_view.h"

#include <QGuiApplication>

#include <algorithm>

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

namespace {

constexpr int kFlagToggleNoView = 0x100;

int pageRotation(IPDE_PEPage* page)
{
    const qx::pdfcore::Object dict = PageDictOf(page);
    return dict.isDictionary() ? qx::pdfcore::pageRotationOf(dict) : 0;
}

}  // namespace

// Takes the position from one rectangle and the size from the other: moved [101 49 203 151] has
// its centre at (152,100), so an old size of 100 by 100 gives [102 50 202 150].
Rect RectAroundCenterOf(const Rect& moved, const Rect& old)
{
    const float cx = (moved.x0 + moved.x1) / 2, cy = (moved.y0 + moved.y1) / 2;
    const float w = old.x1 - old.x0, h = old.y1 - old.y0;
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

CPDE_DrawingAnnotFramedHandler::CPDE_DrawingAnnotFramedHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

BOOL CPDE_DrawingAnnotFramedHandler::IsInteractive(CPDE_Annot* annot)
{
    (void)annot;
    return IsToolSupported(QByteArray());
}

// The answer depends on the current tool alone, not on the kind asked for, which is why
// IsInteractive() can pass an empty one. Without an application or a tool it is 0.
BOOL CPDE_DrawingAnnotFramedHandler::IsToolSupported(const QByteArray& kind)
{
    (void)kind;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == toolName() || name == "Hand" ? 1 : 0;
}

void CPDE_DrawingAnnotFramedHandler::ReleaseAnnotObject(CPDE_Annot* annot)
{
    // The map is keyed by address. A record left behind could be picked up by a later annotation
    // allocated at the same place.
    m_moves.erase(annot);
    delete annot;
}

// The box covers the full "Rect", cloud margins included, plus 5 pixels. Callers take it before
// and after a change to repaint both places.
IntRect* CPDE_DrawingAnnotFramedHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IntRect device;
    annot->GetDeviceRect(pageView, annot->GetRect(), &device);
    *out = GrownRect(NormalizedDeviceRect(device), 5);
    return out;
}

// Uses the drawn rectangle rather than "Rect", so the selection frame and handles of a cloudy
// shape sit on its base rectangle and not around the arcs.
IntRect CPDE_DrawingAnnotFramedHandler::drawnDeviceRect(
    IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape)
{
    IntRect device;
    shape->GetDeviceRect(pageView, shape->GetDrawnRect(), &device);
    return NormalizedDeviceRect(device);
}

// The 5 pixel tolerance is added in device space before the conversion, so it stays the same on
// screen at every zoom. The box and the point both come back in page units.
Rect CPDE_DrawingAnnotFramedHandler::hitArea(IPDE_PageView* pageView,
    CPDE_DrawingAnnotFramed* shape, const QPoint& point, qx::pdfcore::Point* pagePoint)
{
    const IntRect b = GrownRect(drawnDeviceRect(pageView, shape), 5);
    Rect box;
    shape->WindowRectToPDFRect(pageView, b.x0, b.y0, b.x1, b.y1, &box);
    pageView->DevicePointToPage(point.x(), point.y(), &pagePoint->x, &pagePoint->y);
    return box;
}

// Without NoView the shape is shown. With it, the toggle flag and a hovering pointer are both
// needed.
bool CPDE_DrawingAnnotFramedHandler::isShown(CPDE_DrawingAnnotFramed* shape)
{
    const int flags = shape->GetFlags();
    if (!(flags & kAnnotFlagNoView))
        return true;
    return (flags & kFlagToggleNoView) && shape->GetHover() == 1;
}

void CPDE_DrawingAnnotFramedHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(args.annot);
    if (!shape || !isShown(shape))
        return;
    // The appearance goes to the device painter and the selection frame to the dc painter. Each
    // may be absent, so one call can draw either part alone.
    if (args.device)
        shape->DrawAppearance(args.device, args.matrix, 0, args.options);
    if (!shape->IsSelected() || !args.dc || !args.pageView)
        return;
    COLORREF color = 0;
    shape->GetColor(&color);
    IPDE_PEPage* page = shape->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    const BOOL focus = doc && doc->GetFocusAnnot() == shape ? 1 : 0;
    drawSelection(args.dc, color, drawnDeviceRect(args.pageView, shape), focus);
}

void CPDE_DrawingAnnotFramedHandler::DrawInOtherView(const PDE_AnnotDrawArgs& args)
{
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(args.annot);
    if (shape && isShown(shape))
        IPDE_AnnotHandler::DrawInOtherView(args);
}

void CPDE_DrawingAnnotFramedHandler::repaintAround(
    IPDE_PageView* pageView, CPDE_DrawingAnnotFramed* shape)
{
    if (pageView)
        RepaintDeviceRect(pageView, GrownRect(drawnDeviceRect(pageView, shape), 5));
}

void CPDE_DrawingAnnotFramedHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnMouseEnter(pageView, annot);
    if (auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot)) {
        // Hover is set before the repaint, since isShown() reads it to decide whether a NoView
        // shape appears.
        shape->SetHover(1);
        repaintAround(pageView, shape);
    }
}

void CPDE_DrawingAnnotFramedHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnMouseLeave(pageView, annot);
    if (auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot)) {
        // Cleared before the repaint, so that a shape shown just for the hover disappears again.
        shape->SetHover(0);
        repaintAround(pageView, shape);
    }
}

BOOL CPDE_DrawingAnnotFramedHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CPDE_MarkupAnnotHandler::OnLButtonDown(pageView, annot, nFlags, point);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!shape || !pageView)
        return 1;
    // m_start stays fixed as the base of the whole resize. m_feedback starts equal to it, so the
    // first OnDragging() has a valid earlier frame to repaint.
    m_start = m_feedback = drawnDeviceRect(pageView, shape);
    if (shape->IsSelected())
        updateHandle(pageView, m_start, point);
    return 1;
}

BOOL CPDE_DrawingAnnotFramedHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // Handles exist on a selected shape alone. Resetting to 0 otherwise makes the next drag a move
    // rather than a resize with a stale handle.
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (shape && pageView && shape->IsSelected())
        updateHandle(pageView, drawnDeviceRect(pageView, shape), point);
    else
        m_activeHandle = 0;
    // The comment base runs the hover timer.
    CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
    return 1;
}

void CPDE_DrawingAnnotFramedHandler::OnSelected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnSelected(annot);
    RepaintAnnotInOtherViews(annot);
}

void CPDE_DrawingAnnotFramedHandler::OnDeselected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnDeselected(annot);
    RepaintAnnotInOtherViews(annot);
}

// Relies on the handle found by the last updateHandle() and ignores the point. No handle gives 1,
// a move; handle 3 gives 5, and OnDragging() subtracts the 2 again.
int CPDE_DrawingAnnotFramedHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    (void)pageView;
    (void)annot;
    (void)point;
    return m_activeHandle == 0 ? 1 : m_activeHandle + 2;
}

int CPDE_DrawingAnnotFramedHandler::updateHandle(
    IPDE_PageView* pageView, const IntRect& rect, const QPoint& point)
{
    m_activeHandle = handleAt(rect, point);
    SetAnnotCursor(m_app, pageView, handleCursorKind(m_activeHandle));
    return m_activeHandle;
}

BOOL CPDE_DrawingAnnotFramedHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    CPDE_MarkupAnnotHandler::OnMoveFeedback(pageView, annot, previous, next, first);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!shape || !pageView)
        return 0;
    // A missing record is started as if this were the first step, so the code below can count on
    // one being there.
    if (first || !m_moves.count(annot))
        m_moves[annot] = MoveRecord {previous, previous, previous};
    MoveRecord& record = m_moves[annot];
    IntRect d = drawnDeviceRect(pageView, shape);
    // The offset is measured from the start of the move and applied to the drawn rectangle, which
    // does not change until the drop. Rounding therefore does not add up from step to step.
    const QPoint offset = CentreOffset(record.start, next);
    d = {d.x0 + offset.x(), d.y0 + offset.y(), d.x1 + offset.x(), d.y1 + offset.y()};
    if (!first)
        addOutlineMarks(pageView, d);
    // Covers the outline of the last step and the new one, so the old marks are wiped.
    RepaintDeviceRect(pageView, GrownRect(UnitedDeviceRect(record.feedback, d), 5));
    record.moved = next;
    record.feedback = d;
    return 1;
}

BOOL CPDE_DrawingAnnotFramedHandler::OnDrawDragFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    (void)annot;
    if (!pageView)
        return 0;
    // The first call adds no outline but still repaints both rectangles.
    if (!first)
        addOutlineMarks(pageView, NormalizedDeviceRect(next));
    RepaintDeviceRect(pageView,
        GrownRect(UnitedDeviceRect(NormalizedDeviceRect(previous), NormalizedDeviceRect(next)), 5));
    return 1;
}

void CPDE_DrawingAnnotFramedHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    CPDE_MarkupAnnotHandler::OnDragging(pageView, annot, handle, press, previous, current, first);
    // Codes below 3 are not resize handles; for them the base call above is all that happens.
    if (!pageView || handle < 3)
        return;
    IntRect page;
    pageView->GetPageRect(page);
    // Keeps the dragged edge on the page. std::clamp needs x0 <= x1 and y0 <= y1, so the page
    // rectangle must be normalised.
    const QPoint p(
        std::clamp(current.x(), page.x0, page.x1), std::clamp(current.y(), page.y0, page.y1));
    const IntRect previousFeedback = m_feedback;
    // Shift is read at every step, so the square constraint can be switched on and off during one
    // drag.
    m_square = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? 1 : 0;
    // The new frame is computed from m_start and not from the last feedback, so dragging out and
    // back restores the original size.
    m_feedback = NormalizedDeviceRect(resizedRect(m_start, handle - 2, p, page, m_square != 0));
    ClearAnnotDragMarks(m_app);
    addOutlineMarks(pageView, m_feedback);
    RepaintDeviceRect(
        pageView, UnitedDeviceRect(GrownRect(previousFeedback, 5), GrownRect(m_feedback, 5)));
}

// Called before the shape changes. `wholeRect` tells what `stored` holds: 1 for "Rect", 0 for the
// drawn rectangle. When no undo is recording, nothing is stored and the caller's change still goes
// ahead.
void CPDE_DrawingAnnotFramedHandler::recordResize(CPDE_DrawingAnnotFramed* shape,
    const QString& name, const Rect& stored, int wholeRect, const CPDE_DateTime& oldDate,
    const CPDE_DateTime& newDate)
{
    IPDE_PEPage* page = shape->GetPage();
    IPDE_Undo* undo = GetRecordingUndo(m_app, shape);
    if (!undo || !page)
        return;
    auto* item = new CPDE_DrawingAnnotUndoResize(page, shape->GetAnnotDict());
    item->SetName(name);
    item->SetRect(stored, wholeRect);
    item->SetDates(oldDate, newDate);
    undo->AddItem(page->GetDocument(), item, kUndoDocumentStack);
}

void CPDE_DrawingAnnotFramedHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& release)
{
    (void)handle;
    (void)press;
    (void)release;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!shape || !shape->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    IntRect oldBox;
    // Taken while the shape still has its old geometry; commitLook() needs it to repaint the place
    // being left.
    GetViewBBox(&oldBox, pageView, shape);
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const CPDE_DateTime newDate;
    recordResize(shape, undoName(Step::Resize, shape), shape->GetDrawnRect(), 0, oldDate, newDate);
    Rect drawn;
    // The last frame shown is what gets stored, not the release point, so the page limit and the
    // square constraint hold for the result too.
    pageView->DeviceRectToPage(m_feedback.x0, m_feedback.y0, m_feedback.x1, m_feedback.y1, drawn);
    if (!drawn.isEmpty())
        shape->SetDrawnRect(drawn);
    commitLook(pageView, shape, oldBox, newDate);
}

void CPDE_DrawingAnnotFramedHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    (void)oldRect;
    // Erased before the checks, so the record is gone even when the method returns early.
    m_moves.erase(annot);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    if (!shape || !shape->GetPage() || !pageView)
        return;
    ClearAnnotDragMarks(m_app);
    IntRect oldBox;
    GetViewBBox(&oldBox, pageView, shape);
    const Rect old = shape->GetRect();
    Rect moved;
    pageView->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, moved);
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const CPDE_DateTime newDate;
    // A move leaves the margins alone, so the whole "Rect" is stored. The same newDate goes into
    // the undo step and onto the shape, which keeps redo and document in agreement.
    recordResize(shape, undoName(Step::Move, shape), old, 1, oldDate, newDate);
    // The device rectangle rounds its edges: only its centre is taken.
    if (!moved.isEmpty())
        shape->SetRect(RectAroundCenterOf(moved, old));
    commitLook(pageView, shape, oldBox, newDate);
}

void CPDE_DrawingAnnotFramedHandler::OnDragFinish(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& rect, const IntRect& offsetRect)
{
    // Erasing a key that is already gone does nothing, so this may follow OnDragEnd() for the same
    // annotation.
    m_moves.erase(annot);
    CPDE_MarkupAnnotHandler::OnDragFinish(pageView, annot, rect, offsetRect);
}

// The shape must be on a page; callers check this, and it is not tested again here.
void CPDE_DrawingAnnotFramedHandler::commitLook(IPDE_PageView* pageView,
    CPDE_DrawingAnnotFramed* shape, const IntRect& oldBox, const CPDE_DateTime& date)
{
    IPDE_PEPage* page = shape->GetPage();
    IPDE_PEDocument* doc = page->GetDocument();
    // Comes first because the rebuild may change "Rect" through the cloud margins, and the pop-up
    // anchor and the new box below depend on the result.
    shape->UpdateAppearance();
    shape->SetModificationDate(date);
    if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0)) {
        popup->UpdateNoteDate(nullptr);
        AnchorNoteAtCenter(shape, popup);
        const bool focus = doc && doc->GetFocusAnnot() == shape;
        // The rope to the note appears just when the shape has the focus and its note is visible;
        // otherwise it is hidden.
        popup->ShowNoteRope(focus && popup->IsNoteVisible(nullptr) ? 1 : 0, pageView);
    }
    IntRect newBox;
    GetViewBBox(&newBox, pageView, shape);
    RepaintDeviceRect(pageView, oldBox);
    RepaintDeviceRect(pageView, newBox);
    page->InvalidateAnnotInOtherViews(nullptr, shape);
    if (doc)
        doc->SetModified();
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotFramedHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_moves.erase(annot);
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    // An annotation of another type, a missing page or a shape that is not on the source page is
    // left to the base class.
    if (!shape || !sourcePage || !targetPage || shape->GetPage() != sourcePage) {
        CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
        return;
    }
    ClearAnnotDragMarks(m_app);
    // The pop-up's dictionary and rectangle, the shape's "Rect" and its date are read now, because
    // undo needs their values from before the base class moves the annotation.
    CPDE_MarkupAnnotPopup* popupBefore = shape->GetPopup(0);
    const qx::pdfcore::Object popupDict =
        popupBefore ? shape->GetPopupDict() : qx::pdfcore::Object();
    const Rect oldPopupRect = popupBefore ? popupBefore->GetPopupRect() : Rect();
    const Rect old = shape->GetRect();
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    CPDE_MarkupAnnotHandler::MoveAnnotToPage(source, target, annot, oldRect, newRect);
    // If the base class did not put the shape on the target page, there is nothing to resize or
    // record.
    if (shape->GetPage() != targetPage)
        return;
    // The old size around the new centre, turned with the page.
    const int turn = ((pageRotation(targetPage) - pageRotation(sourcePage)) % 360 + 360) % 360;
    // Going from a page turned by 270 to one at 0 gives -270, which the added 360 makes 90. A
    // quarter turn swaps the sides: old [0 0 80 30] becomes [0 0 30 80], of which only the width
    // and height are used.
    const bool across = turn == 90 || turn == 270;
    const Rect size = across ? Rect {old.y0, old.x0, old.y1, old.x1} : old;
    shape->SetRect(RectAroundCenterOf(shape->GetRect(), size));
    const CPDE_DateTime newDate;
    shape->SetModificationDate(newDate);
    shape->UpdateAppearance();
    // Asked for again rather than reusing the earlier pointer, as the move may have replaced the
    // pop-up.
    CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0);
    if (popup)
        AnchorNoteAtCenter(shape, popup);
    // Unlike a resize, this step is recorded after the change, since it also stores where the
    // pop-up ended up on the target page.
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, shape)) {
        auto* item =
            new CPDE_DrawingAnnotUndoMoveToPage(sourcePage, targetPage, shape->GetAnnotDict());
        item->SetName(undoName(Step::Move, shape));
        item->SetRect(old);
        item->SetDates(oldDate, newDate);
        item->SetPopup(popupDict, oldPopupRect, popup ? popup->GetPopupRect() : Rect());
        undo->AddItem(targetPage->GetDocument(), item, kUndoDocumentStack);
    }
    targetPage->InvalidateAnnotInOtherViews(nullptr, shape);
    // The shape has left the source page, so its old place there is invalidated separately, with a
    // 5 pixel border.
    InvalidateDeviceRectInOtherViews(source, sourcePage, GrownRect(oldRect, 5));
    RefreshPropertyBox(m_app);
}

void CPDE_DrawingAnnotFramedHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    (void)operation;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(annot);
    IPDE_PEPage* page = shape ? shape->GetPage() : nullptr;
    // Without a framed shape on a page the base class does the whole job.
    if (!page) {
        CPDE_MarkupAnnotHandler::SetAnnotRect(pageView, annot, rect, operation);
        return;
    }
    ClearAnnotDragMarks(m_app);
    const Rect old = shape->GetRect();
    const CPDE_DateTime oldDate = ModificationDateOf(shape);
    const CPDE_DateTime newDate;
    // Recorded while the shape still has its old "Rect"; the incoming rectangle is a whole "Rect"
    // too, margins included.
    recordResize(shape, undoName(Step::Change, shape), old, 1, oldDate, newDate);
    // An empty rectangle keeps the old geometry; the appearance and date are still renewed.
    if (!rect.isEmpty())
        shape->SetRect(rect);
    shape->UpdateAppearance();
    shape->SetModificationDate(newDate);
    IPDE_PEDocument* doc = page->GetDocument();
    if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(0)) {
        popup->UpdateNoteDate(nullptr);
        popup->UpdateNote(nullptr);
        AnchorNoteAtCenter(shape, popup);
        // In contrast to commitLook(), the focus plays no part: a visible note gets its rope, and
        // a hidden one is left alone.
        if (popup->IsNoteVisible(nullptr))
            popup->ShowNoteRope(1, pageView);
    }
    page->InvalidateAnnotInOtherViews(nullptr, shape);
    // The old place is widened by 5 page units and the new one is read after the rebuild, so other
    // views repaint both.
    page->InvalidateRectsInOtherViews(
        nullptr, {{old.x0 - 5, old.y0 - 5, old.x1 + 5, old.y1 + 5}, shape->GetRect()});
    if (doc)
        doc->SetModified();
    RefreshPropertyBox(m_app);
}
