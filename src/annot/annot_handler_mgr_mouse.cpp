// The dispatcher's mouse input: clicks with their selection rules, right clicks, the wheel,
// hovering, moving the selection (also to another page) and handle drags.
#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"

#include "editing/format_tools.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd_input.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

using qx::pdfcore::IntRect;
using qx::view::MK_CONTROL;
using qx::view::MK_SHIFT;

constexpr const char* kCaptureName = "BaseAnnotCapture";
constexpr int kCursorCopy = 9;
constexpr int kCursorMove = 10;
constexpr int kCursorNo = 11;

CPDE_Annot* asAnnot(CReader_Annot* annot)
{
    return dynamic_cast<CPDE_Annot*>(annot);
}

IntRect offsetBy(const IntRect& r, const QPoint& d)
{
    return {r.x0 + d.x(), r.y0 + d.y(), r.x1 + d.x(), r.y1 + d.y()};
}

IntRect unite(const IntRect& a, const IntRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

IntRect grownBy(const IntRect& r, int n)
{
    return {r.x0 - n, r.y0 - n, r.x1 + n, r.y1 + n};
}

// Shift keeps only the larger of the two distances from the press point; a tie goes vertical.
QPoint constrained(const QPoint& press, const QPoint& point, unsigned nFlags)
{
    // A press at (100, 100) and a point at (130, 110) give 30 against 10, so the result is (130,
    // 100).
    if (!(nFlags & MK_SHIFT))
        return point;
    const int dx = std::abs(point.x() - press.x());
    const int dy = std::abs(point.y() - press.y());
    return dx > dy ? QPoint(point.x(), press.y()) : QPoint(press.x(), point.y());
}

void repaint(IPDE_PageView* pageView, const IntRect& r)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(r.x0, r.y0, r.width(), r.height()));
}

}  // namespace

IPDE_PEDocument* AnnotDocument(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// ---- Selection ----

std::vector<CPDE_Annot*> CPDE_AnnotHandlerMgr::selectedAnnots(IPDE_PEDocument* document)
{
    // Returns a copy of the selection, so callers can add or remove annotations while they walk
    // it. Entries that are not a CPDE_Annot are skipped, so the result can be shorter than
    // CountSelectedAnnots().
    std::vector<CPDE_Annot*> out;
    if (!document)
        return out;
    for (int i = 0; i < document->CountSelectedAnnots(); ++i)
        if (CPDE_Annot* annot = asAnnot(document->GetSelectedAnnot(i)))
            out.push_back(annot);
    return out;
}

// Lists an annotation together with the others of its group, the thread owner at index 0;
// RemoveFromSelection() depends on that position. A non-markup annotation comes back alone, while
// null and a markup annotation without an owner give an empty list.
std::vector<CPDE_Annot*> CPDE_AnnotHandlerMgr::groupOf(CPDE_Annot* annot)
{
    if (!annot)
        return {};
    if (!isMarkup(annot))
        return {annot};
    CPDE_Annot* head = m_markupHandler->GetThreadOwner(annot);
    if (!head)
        return {};
    std::vector<CPDE_Annot*> out {head};
    const int count = m_markupHandler->CountGroupMembers(head);
    for (int i = 0; i < count; ++i)
        if (CPDE_Annot* member = m_markupHandler->GetGroupMember(head, i); member && member != head)
            out.push_back(member);
    return out;
}

void CPDE_AnnotHandlerMgr::AddToSelection(IPDE_PEDocument* document, CPDE_Annot* annot)
{
    if (!document)
        return;
    for (CPDE_Annot* each : groupOf(annot))
        document->AddSelectedAnnot(each);
}

void CPDE_AnnotHandlerMgr::RemoveFromSelection(IPDE_PEDocument* document, CPDE_Annot* annot)
{
    if (!document)
        return;
    // Members first, then the head.
    const std::vector<CPDE_Annot*> group = groupOf(annot);
    for (size_t i = 1; i < group.size(); ++i)
        document->RemoveSelectedAnnot(group[i]);
    if (!group.empty())
        document->RemoveSelectedAnnot(group[0]);
}

// Keeps the annotation itself and the selected members of its group, and removes the rest.
void CPDE_AnnotHandlerMgr::DeselectOthers(CPDE_Annot* annot)
{
    IPDE_PEDocument* document = AnnotDocument(annot);
    if (!document)
        return;
    CPDE_Annot* head = isMarkup(annot) ? m_markupHandler->GetThreadOwner(annot) : nullptr;
    // Counting down keeps the indexes still to be visited valid when an entry is removed.
    for (int i = document->CountSelectedAnnots() - 1; i >= 0; --i) {
        CPDE_Annot* each = asAnnot(document->GetSelectedAnnot(i));
        if (!each || each == annot)
            continue;
        if (head && isMarkup(each) && m_markupHandler->GetThreadOwner(each) == head)
            continue;
        document->RemoveSelectedAnnot(each);
    }
}

// A null page leads to a null document and an empty list, so nothing happens. Because
// RemoveFromSelection() takes out a whole group, the loop can come to members that have already
// left the selection.
void CPDE_AnnotHandlerMgr::DeselectOtherPages(IPDE_PEPage* page)
{
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    for (CPDE_Annot* each : selectedAnnots(document))
        if (each->GetPage() != page)
            RemoveFromSelection(document, each);
}

void CPDE_AnnotHandlerMgr::DeselectPage(IPDE_PEPage* page)
{
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    for (CPDE_Annot* each : selectedAnnots(document))
        if (each->GetPage() == page)
            RemoveFromSelection(document, each);
}

// The focus goes to the thread owner of a markup annotation, or to the annotation itself if it has
// none.
void CPDE_AnnotHandlerMgr::SetFocusAnnot(IPDE_PEDocument* document, CPDE_Annot* annot)
{
    if (!document)
        return;
    CPDE_Annot* target = annot;
    if (isMarkup(annot))
        if (CPDE_Annot* head = m_markupHandler->GetThreadOwner(annot))
            target = head;
    document->SetFocusAnnot(target, 0);
}

IntRect CPDE_AnnotHandlerMgr::SelectionDeviceBox(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    IntRect box;
    bool any = false;
    for (CPDE_Annot* each : selectedAnnots(document)) {
        IntRect r;
        each->GetDeviceRect(pageView, each->GetRect(), &r);
        box = any ? unite(box, r) : r;
        any = true;
    }
    return box;
}

void CPDE_AnnotHandlerMgr::ExtendSelection(IPDE_PageView* pageView)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    if (!document || document->CountSelectedAnnots() < 2)
        return;
    // Measured once before the loop, so annotations added on the way do not enlarge the area and
    // draw in further ones.
    const IntRect box = SelectionDeviceBox(pageView);
    for (int i = 0; i < page->CountAnnots(); ++i) {
        CPDE_Annot* each = asAnnot(page->GetAnnot(i));
        if (!each || each->IsSelected() || !GetEditHandler(each))
            continue;
        IntRect r;
        each->GetDeviceRect(pageView, each->GetRect(), &r);
        if (!r.intersected(box).isEmpty())
            AddToSelection(document, each);
    }
}

bool CPDE_AnnotHandlerMgr::SelectionModifiable(IPDE_PEDocument* document)
{
    // One annotation without a handler or permission decides for the whole selection. An empty
    // selection gives true, here and in the three checks that follow.
    for (CPDE_Annot* each : selectedAnnots(document)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanModify(document, each->GetKindName()))
            return false;
    }
    return true;
}

bool CPDE_AnnotHandlerMgr::SelectionUnlocked(IPDE_PEDocument* document)
{
    for (CPDE_Annot* each : selectedAnnots(document))
        if (each->GetPDFAnnot() && (each->GetFlags() & kAnnotFlagLocked))
            return false;
    return true;
}

bool CPDE_AnnotHandlerMgr::SelectionEditable(IPDE_PEDocument* document)
{
    for (CPDE_Annot* each : selectedAnnots(document))
        if (each->GetPDFAnnot() && !each->CanEdit())
            return false;
    return true;
}

bool CPDE_AnnotHandlerMgr::allCanMove(IPDE_PEDocument* document)
{
    for (CPDE_Annot* each : selectedAnnots(document)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanMove(each->GetKindName()))
            return false;
    }
    return true;
}

// ---- Helpers of the press ----

void CPDE_AnnotHandlerMgr::showCursor(IPDE_PageView* pageView, int kind)
{
    IPDE_Annot* services = GetBaseAnnotInterface(m_app);
    const QCursor* cursor = services ? services->GetCursor(kind) : nullptr;
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr; window && cursor)
        window->setCursor(*cursor);
}

void CPDE_AnnotHandlerMgr::setUndoEnabled(BOOL enabled)
{
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->SetEnabled(enabled);
}

// Claims the document's capture for the annotation and turns undo off until endCapture(). The two
// calls have to be paired, or undo stays off.
void CPDE_AnnotHandlerMgr::beginCapture(IPDE_PEDocument* document, CPDE_Annot* annot)
{
    if (document)
        document->SetCapture(QByteArray(kCaptureName), static_cast<CReader_Annot*>(annot));
    setUndoEnabled(0);
}

void CPDE_AnnotHandlerMgr::endCapture(IPDE_PEDocument* document)
{
    if (document)
        document->ReleaseCapture();
    setUndoEnabled(1);
}

// Applies the selection rules to a click; selected is the state before it. Shift adds the
// annotation and then whatever overlaps the selection's box. Without Shift an unselected
// annotation replaces the selection, while a selected one leaves it alone, so several annotations
// can be dragged by pressing one of them.
void CPDE_AnnotHandlerMgr::selectForClick(IPDE_PEDocument* document, IPDE_PageView* pageView,
    CPDE_Annot* annot, unsigned nFlags, bool selected)
{
    if (nFlags & MK_SHIFT) {
        if (!selected)
            AddToSelection(document, annot);
        ExtendSelection(pageView);
    } else if (!selected) {
        DeselectOthers(annot);
        AddToSelection(document, annot);
    }
}

void CPDE_AnnotHandlerMgr::endPress()
{
    m_leftTracking = false;
    m_dragging = false;
    m_dragHandle = 0;
}

// ---- Mouse operations ----

void CPDE_AnnotHandlerMgr::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (IPDE_AnnotHandler* handler = GetEditHandler(annot))
        handler->OnMouseEnter(pageView, annot);
}

void CPDE_AnnotHandlerMgr::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (IPDE_AnnotHandler* handler = GetEditHandler(annot))
        handler->OnMouseLeave(pageView, annot);
}

// Starts a press. The annotation's handler is asked first and can refuse, and then selection,
// focus and capture stay untouched. Otherwise the selection is limited to this page, the press is
// recorded for OnMouseMove() and OnLButtonUp(), and the capture is taken.
BOOL CPDE_AnnotHandlerMgr::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_nudging)
        return 1;
    if (!pageView)
        return 0;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    if (!handler || !handler->OnLButtonDown(pageView, annot, nFlags, point))
        return 0;
    IPDE_PEDocument* document = AnnotDocument(annot);
    DeselectOtherPages(annot->GetPage());
    m_leftTracking = true;
    if (handler->IsToolSupported(annot->GetKindName())) {
        SetFocusAnnot(document, annot);
        // Has to be read before selectForClick() changes it: the release uses it to choose between
        // adding and removing with Control.
        m_wasSelected = annot->IsSelected() != 0;
        // With Control the release decides.
        if (!(nFlags & MK_CONTROL))
            selectForClick(document, pageView, annot, nFlags, m_wasSelected);
        m_pressPoint = point;
        // A drag can pass over other pages, so its positions and feedback refer to this view until
        // the release.
        m_pressView = pageView;
        m_lastOffset = {};
        m_lastDragPoint = {};
    }
    beginCapture(document, annot);
    return 1;
}

// A tracked press becomes a drag with the first move away from the press point. Before that, or
// without a press, the handler gets a plain move. The checks on the whole selection are repeated
// at each move of a drag; a refusal shows the no cursor but still reports the event as handled.
BOOL CPDE_AnnotHandlerMgr::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_nudging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    if (!handler)
        return 0;
    if (!m_leftTracking || point == m_pressPoint || !handler->IsToolSupported(annot->GetKindName()))
        return pageView ? handler->OnMouseMove(pageView, annot, nFlags, point) : 0;
    IPDE_PEDocument* document = AnnotDocument(annot);
    if (SelectionModifiable(document) && SelectionUnlocked(document) &&
        SelectionEditable(document)) {
        if (m_dragging) {
            // Handle 1 moves the whole selection; a higher number is a drag of this one
            // annotation, left to its handler.
            if (m_dragHandle == 1) {
                moveFeedback(point, nFlags, 0);
            } else {
                m_dragMark.Clear();
                handler->OnDragging(
                    m_pressView, annot, m_dragHandle, m_pressPoint, m_lastDragPoint, point, 0);
            }
            m_lastDragPoint = point;
            return 1;
        }
        // Tested at the press point, since the pointer may already have left the handle that was
        // grabbed.
        const int handle = handler->GetDragHandleAt(pageView, annot, m_pressPoint);
        if (handle == 1 && !allCanMove(document)) {
            showCursor(m_pressView, kCursorNo);
            return 1;
        }
        if (handle >= 1) {
            m_dragHandle = handle;
            if (handle == 1) {
                moveFeedback(point, nFlags, 1);
            } else {
                m_dragMark.Clear();
                handler->OnDragging(
                    m_pressView, annot, handle, m_pressPoint, m_lastDragPoint, point, 1);
            }
            m_lastDragPoint = point;
            // A press with Control left the selection alone, so the dragged annotation joins it
            // here and takes part in the later moves and the commit.
            AddToSelection(document, annot);
            m_dragging = true;
            return 1;
        }
    }
    showCursor(m_pressView ? m_pressView : pageView, kCursorNo);
    return 1;
}

BOOL CPDE_AnnotHandlerMgr::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_nudging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    if (!handler)
        return 0;
    IPDE_PEDocument* document = AnnotDocument(annot);
    // Undo has to be on again before the changes below, so the capture ends first.
    endCapture(document);
    if (!handler->IsToolSupported(annot->GetKindName())) {
        endPress();
    } else if (m_leftTracking) {
        if (m_dragging) {
            if (m_dragHandle == 1) {
                commitMove(annot, point, nFlags);
            } else {
                m_dragMark.Clear();
                // A handle drag that returns to the press point ends in OnDragRelease(), without
                // telling the comments service; another end point goes to OnDragVertex().
                if (point == m_pressPoint) {
                    handler->OnDragRelease(m_pressView, annot, m_dragHandle, m_pressPoint, point);
                } else {
                    handler->OnDragVertex(m_pressView, annot, m_dragHandle, m_pressPoint, point);
                    if (isMarkup(annot))
                        annot->NotifyCommentsService();
                }
            }
        } else if (point == m_pressPoint) {
            // A plain or Shift click repeats the rule of the press with the state from before it.
            // With Control the release toggles: an annotation that was selected at the press is
            // removed, another one is added.
            if (!(nFlags & MK_CONTROL))
                selectForClick(
                    document, pageView ? pageView : m_pressView, annot, nFlags, m_wasSelected);
            else if (m_wasSelected)
                RemoveFromSelection(document, annot);
            else
                AddToSelection(document, annot);
        }
        endPress();
    }
    // A locked annotation in the selection switches the format and property tools off.
    if (!SelectionUnlocked(document)) {
        if (IPDE_FormatTools* format = GetFormatTools(m_app))
            format->EnableAllFeatures(0);
        if (IPDE_PropertyTools* properties = GetPropertyTools(m_app))
            properties->SetEnabled(0);
    }
    return pageView ? handler->OnLButtonUp(pageView, annot, nFlags, point) : 1;
}

BOOL CPDE_AnnotHandlerMgr::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_nudging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    return handler ? handler->OnLButtonDblClk(pageView, annot, nFlags, point) : 0;
}

// The handler's answer decides whether focus, selection and capture change, but with a handler
// present the event counts as handled either way. Control adds the annotation and, unlike with the
// left button, does not remove one already selected.
BOOL CPDE_AnnotHandlerMgr::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_dragging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    if (!handler)
        return 0;
    if (handler->OnRButtonDown(pageView, annot, nFlags, point)) {
        IPDE_PEDocument* document = AnnotDocument(annot);
        SetFocusAnnot(document, annot);
        DeselectOtherPages(annot->GetPage());
        const bool selected = annot->IsSelected() != 0;
        if (!handler->IsToolSupported(annot->GetKindName())) {
            // An annotation of an unsupported kind takes the focus but clears this page's
            // selection; DeselectOtherPages() has already dealt with the other pages.
            DeselectPage(annot->GetPage());
        } else if (!(nFlags & MK_CONTROL)) {
            selectForClick(document, pageView, annot, nFlags, selected);
        } else if (!selected) {
            AddToSelection(document, annot);
        }
        m_rightTracking = true;
        beginCapture(document, annot);
    }
    return 1;
}

BOOL CPDE_AnnotHandlerMgr::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_dragging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    if (!handler) {
        // Cleared on this path too, or OnMouseWheel() would go on swallowing the wheel.
        m_rightTracking = false;
        return 0;
    }
    IPDE_PEDocument* document = AnnotDocument(annot);
    endCapture(document);
    // With the tool's own annotation focused the release opens the annotation context menu.
    const bool menu =
        handler->IsToolSupported(annot->GetKindName()) && document && document->GetFocusAnnot();
    if (!menu)
        handler->OnRButtonUp(pageView, annot, nFlags, point);
    else if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ShowContextMenu(pageView, point);
    m_rightTracking = false;
    return 1;
}

BOOL CPDE_AnnotHandlerMgr::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (m_dragging)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    return handler ? handler->OnRButtonDblClk(pageView, annot, nFlags, point) : 0;
}

BOOL CPDE_AnnotHandlerMgr::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    // The wheel is swallowed while a button is tracked, so the handler sees no wheel event in the
    // middle of a drag.
    if (m_leftTracking || m_rightTracking)
        return 1;
    IPDE_AnnotHandler* handler = GetEditHandler(annot);
    return handler ? handler->OnMouseWheel(pageView, annot, nFlags, zDelta, point) : 0;
}

// ---- Moving ----

CPDE_AnnotHandlerMgr::MoveTarget CPDE_AnnotHandlerMgr::moveTarget(
    IPDE_PageView* pressView, QPoint point, unsigned nFlags, bool commit)
{
    // Works out where the selection would land: the view under the pointer, the box moved and
    // fitted into that page, and the resulting step. Feedback and commit share it, and it changes
    // no members. With fits false the step has not been worked out, and the callers stop.
    MoveTarget out;
    point = constrained(m_pressPoint, point, nFlags);
    const QPoint distance = point - m_pressPoint;
    IPDE_DocView* docView = pressView->GetDocView();
    out.view = docView ? docView->GetPageViewAtPoint(point.x(), point.y()) : nullptr;
    if (!out.view)
        out.view = pressView;
    // Measured in the press view even for a drop on another page, so step is a distance to add to
    // rects taken from the press view.
    const IntRect box = SelectionDeviceBox(pressView);
    out.moved = offsetBy(box, distance);
    if (out.view != pressView) {
        IntRect page;
        out.view->GetPageRect(page);
        // The feedback keeps the press page when the box does not fit; the commit already when
        // it only just fits.
        const bool tooSmall = commit
            ? (out.moved.width() >= page.width() || out.moved.height() >= page.height())
            : (page.width() < out.moved.width() || page.height() < out.moved.height());
        if (tooSmall)
            out.view = pressView;
    }
    IntRect page;
    out.view->GetPageRect(page);
    const IntRect inTarget = out.view == pressView ? box : SelectionDeviceBox(out.view);
    // Asks about the box before the move. A single annotation that already reaches past the page
    // may stay outside; one that was inside, or a selection of several, is pushed back in.
    const bool inside = inTarget.x0 >= page.x0 && inTarget.y0 >= page.y0 &&
        inTarget.x1 <= page.x1 && inTarget.y1 <= page.y1;
    IPDE_PEPage* pressPage = pressView->GetPage();
    IPDE_PEDocument* document = pressPage ? pressPage->GetDocument() : nullptr;
    if (inside || (document && document->CountSelectedAnnots() > 1)) {
        if (page.width() < out.moved.width() || page.height() < out.moved.height()) {
            out.fits = false;
            return out;
        }
        int dx = 0;
        int dy = 0;
        // One correction per axis is enough, since the box is known to fit. A page from 0 to 600
        // and a box from 580 to 640 give dx = 600 - 640 = -40, so the box ends at 540 to 600.
        if (out.moved.x0 < page.x0)
            dx = page.x0 - out.moved.x0;
        else if (out.moved.x1 > page.x1)
            dx = page.x1 - out.moved.x1;
        if (out.moved.y0 < page.y0)
            dy = page.y0 - out.moved.y0;
        else if (out.moved.y1 > page.y1)
            dy = page.y1 - out.moved.y1;
        out.moved = offsetBy(out.moved, {dx, dy});
    }
    // Taken between the centres after the correction. A box that started at 500 to 560 and ends at
    // 540 to 600 gives 570 - 530 = 40, although the pointer asked for 80.
    out.step = QPoint((out.moved.x0 + out.moved.x1) / 2 - (box.x0 + box.x1) / 2,
        (out.moved.y0 + out.moved.y1) / 2 - (box.y0 + box.y1) / 2);
    return out;
}

// Shows one step of a move drag. The annotations keep their rects, so the old and the new place
// are both offsets from the stored rect: m_lastOffset from the previous call and target.step from
// this one.
void CPDE_AnnotHandlerMgr::moveFeedback(const QPoint& point, unsigned nFlags, BOOL first)
{
    IPDE_PageView* pressView = m_pressView;
    if (!pressView)
        return;
    const MoveTarget target = moveTarget(pressView, point, nFlags, false);
    if (!target.fits) {
        showCursor(pressView, kCursorNo);
        return;
    }
    m_dragMark.Clear();
    IPDE_PEPage* page = pressView->GetPage();
    const std::vector<CPDE_Annot*> selected = selectedAnnots(page ? page->GetDocument() : nullptr);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        CPDE_Annot* each = *it;
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler)
            continue;
        IntRect r;
        each->GetDeviceRect(pressView, each->GetRect(), &r);
        IntRect previous = offsetBy(r, m_lastOffset);
        IntRect next = offsetBy(r, target.step);
        // A mark is needed only if the handler drew nothing itself. On the first call no mark is
        // made, whatever the handler answers.
        if (handler->OnMoveFeedback(pressView, each, previous, next, first) || first)
            continue;
        // The old place is snapped like the new one, so the repaint covers the mark where it was
        // really drawn.
        if (handler->SnapsToGrid(each->GetKindName())) {
            snapToGrid(target.view, target.moved, &next);
            snapToGrid(pressView, offsetBy(SelectionDeviceBox(pressView), m_lastOffset), &previous);
        }
        m_dragMark.AddRect(pressView, next);
        repaint(pressView, grownBy(unite(previous, next), 3));
    }
    // Stored after the loop, which still needs the old value. A step refused above leaves it at
    // the position last shown.
    m_lastOffset = target.step;
    showCursor(pressView, (nFlags & MK_CONTROL) ? kCursorCopy : kCursorMove);
}

// Finishes a move drag. Control at the release, not at the press, makes it a copy. A drop that
// does not fit moves nothing; a copy or a return to the press point ends with OnDragFinish(); a
// real move calls OnDragEnd() on the same page or MoveAnnotToPage() for another one.
void CPDE_AnnotHandlerMgr::commitMove(CPDE_Annot* annot, const QPoint& point, unsigned nFlags)
{
    const bool copy = (nFlags & MK_CONTROL) != 0;
    (void)annot;
    IPDE_PageView* pressView = m_pressView;
    m_dragMark.Clear();
    if (!pressView)
        return;
    repaint(pressView, [&] {
        IntRect page;
        return pressView->GetPageRect(page);
    }());
    IPDE_PEPage* page = pressView->GetPage();
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    const MoveTarget target = moveTarget(pressView, point, nFlags, true);
    if (!target.fits)
        return;
    const std::vector<CPDE_Annot*> selected = selectedAnnots(document);
    const auto finishAll = [&](const QPoint& step) {
        for (CPDE_Annot* each : selected)
            if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(each)) {
                IntRect r;
                each->GetDeviceRect(pressView, each->GetRect(), &r);
                handler->OnDragFinish(pressView, each, r, offsetBy(r, step));
            }
    };
    // A copy is pasted with the moved box's visual top-left corner at the drop; the originals
    // stay where they were.
    if (copy) {
        if (document && CanCopy(document, nullptr)) {
            CopySelection(document);
            IPDE_PEPage* targetPage = target.view ? target.view->GetPage() : nullptr;
            if (targetPage && CanPasteOnPage(document, targetPage)) {
                const IntRect& box = target.moved;
                // Picks the device corner that holds the page's smaller x and larger y: top-left
                // at turn 0, top-right at 1, bottom-right at 2 and bottom-left at 3.
                const int turn = VisualRotation(target.view) / 90;
                const int cx = turn == 1 || turn == 2 ? box.x1 : box.x0;
                const int cy = turn == 2 || turn == 3 ? box.y1 : box.y0;
                float px = 0;
                float py = 0;
                target.view->DevicePointToPage(cx, cy, &px, &py);
                PasteAtPoint(document, targetPage, px, py);
            }
        }
        // Runs even when copying or pasting was not possible, so the handlers learn of the end of
        // the drag in that case too.
        finishAll(target.step);
        return;
    }
    if (point == m_pressPoint) {
        finishAll({});
        return;
    }
    IPDE_Undo* undo = GetUndoInterface(m_app);
    // Several moves are put into one undo group, and one flag controls both BeginGroup() and
    // EndGroup(), which keeps them paired. A single annotation is moved without a group.
    const bool group = undo && document && selected.size() > 1;
    if (group) {
        QString name;
        m_app->LoadString(name, nullptr, QByteArrayLiteral("BaseAnnot"), 6376);
        if (name.isEmpty())
            name = QStringLiteral("Move");
        undo->BeginGroup(document, name, 0);
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        CPDE_Annot* each = *it;
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler)
            continue;
        IntRect old;
        each->GetDeviceRect(pressView, each->GetRect(), &old);
        IntRect next = offsetBy(old, target.step);
        // The snap shift is derived from the moved selection box, not from this annotation, so the
        // snapping annotations shift alike and keep their spacing.
        if (handler->SnapsToGrid(each->GetKindName()))
            snapToGrid(target.view, target.moved, &next);
        if (target.view == pressView)
            handler->OnDragEnd(pressView, each, old, next);
        else
            handler->MoveAnnotToPage(pressView, target.view, each, old, next);
        if (isMarkup(each))
            each->NotifyCommentsService();
    }
    if (group)
        undo->EndGroup(document, kUndoDocumentStack);
}

// Shifts rect by the distance that puts the closer edge of reference on a grid line, separately
// for each axis; the size stays. With snapping off or no lines to be had, rect is left as it is.
void CPDE_AnnotHandlerMgr::snapToGrid(
    IPDE_PageView* pageView, const IntRect& reference, IntRect* rect)
{
    IPDE_Annot* services = GetBaseAnnotInterface(m_app);
    if (!services || !pageView || !rect || !services->IsGridSnapEnabled())
        return;
    std::vector<int> xs;
    std::vector<int> ys;
    if (!services->GetGridLines(pageView, &xs, &ys))
        return;
    IntRect page;
    pageView->GetPageRect(page);
    // The page borders count as lines too, which also means that neither list is empty below.
    xs.push_back(page.x0);
    xs.push_back(page.x1);
    ys.push_back(page.y0);
    ys.push_back(page.y1);
    // The signed distance to the nearest line; the first edge wins a tie.
    const auto nearest = [](const std::vector<int>& lines, int at) {
        int best = 0;
        bool any = false;
        // For an edge at 140 and lines at 100 and 150, best goes from -40 to 10.
        for (int line : lines)
            if (!any || std::abs(line - at) < std::abs(best)) {
                best = line - at;
                any = true;
            }
        return best;
    };
    const int left = nearest(xs, reference.x0);
    const int right = nearest(xs, reference.x1);
    const int top = nearest(ys, reference.y0);
    const int bottom = nearest(ys, reference.y1);
    // The edge nearer to a line wins, the left one on a tie: left 7 and right -3 give dx = -3,
    // while left 3 and right -3 give 3.
    const int dx = std::abs(right) < std::abs(left) ? right : left;
    const int dy = std::abs(bottom) < std::abs(top) ? bottom : top;
    *rect = offsetBy(*rect, {dx, dy});
}
