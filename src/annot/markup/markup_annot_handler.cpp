/*
 * Answers the viewer's events on comment annotations: pointer, focus, note windows, drags, page
 * moves, deletion, and copy and paste as XML elements. Clicks, and the note line shown on
 * hovering, go to the head of the annotation's group. An edit of the rectangle reads the old
 * rectangle and date first, writes the new ones, then brings the note along and repaints, with
 * GetPageMoveMatrix supplying the transform wherever a kind's own geometry must follow. Deletion
 * and paste work through undo items, which DeleteAnnot also runs itself. Hover state is shared by
 * the pointer events: one timer, the last point and window, and the hovered annotation set on the
 * module.
 */
#include "annot/markup/markup_annot_handler.h"

#include "annot/annot_module.h"
#include "annot/annot_relations.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_clipboard.h"
#include "annot/markup/markup_events.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "document/action_handler.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using IntRect = qx::pdfcore::IntRect;

namespace {

// Null for a null annotation as well as for one of another class, so callers need a single check.
CPDE_MarkupAnnot* asMarkup(CPDE_Annot* annot)
{
    return dynamic_cast<CPDE_MarkupAnnot*>(annot);
}

// Null when the annotation is null or lies on no page.
IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

IntRect grownBy(const IntRect& r, int by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

Rect grownBy(const Rect& r, float by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// Compares width and height only, so a pure move is no change: (10, 10, 60, 30) against (110, 10,
// 160, 30) is 50 by 20 both times and gives false. Callers use this to decide whether the
// appearance must be rebuilt.
bool sizeChanged(const Rect& a, const Rect& b)
{
    return std::fabs((a.x1 - a.x0) - (b.x1 - b.x0)) >= 0.0001f ||
        std::fabs((a.y1 - a.y0) - (b.y1 - b.y0)) >= 0.0001f;
}

void repaintDevice(IPDE_PageView* pageView, const IntRect& rect)
{
    // update() only schedules a paint, so the old and the new place can be marked one after the
    // other and are painted later with the final state.
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(rect.x0, rect.y0, rect.width(), rect.height()));
}

void clearDragMarks(IPDE_App* app)
{
    if (IPDE_Annot* annots = app ? GetBaseAnnotInterface(app) : nullptr)
        annots->ClearDragMarks();
}

void anchorAtCenter(CPDE_MarkupAnnot* annot, CPDE_MarkupAnnotPopup* popup)
{
    Point center;
    annot->GetCenter(&center);
    popup->UpdateNoteRect(center.x, center.y, nullptr);
}

// The annotation's modification date, now when it has none.
CPDE_DateTime modificationDate(CPDE_MarkupAnnot* annot)
{
    CPDE_DateTime date;
    annot->GetModificationDate(date);
    return date;
}

}  // namespace

// Maps a point of oldRect on the source page to its place in newRect on the target page, turned by
// the difference of the page rotations. Only the lower-left corner of newRect is used, so nothing
// is scaled. Example for a difference of 90: old (10, 20, 40, 30), new corner (100, 200). The
// corner (10, 20) goes to (110, 200) and (40, 30) to (100, 230), so a 30 by 10 box becomes 10 by
// 30.
Matrix& GetPageMoveMatrix(Matrix& out, const Object& sourcePage, const Object& targetPage,
    const Rect& oldRect, const Rect& newRect)
{
    // Pages may inherit /Rotate from the page tree.
    const int s = sourcePage.isDictionary() ? qx::pdfcore::pageRotationOf(sourcePage) : 0;
    const int t = targetPage.isDictionary() ? qx::pdfcore::pageRotationOf(targetPage) : 0;
    // Adding 360 keeps the remainder from going negative: from a page at 270 to one at 0 gives 90,
    // not -270.
    const int d = (t - s + 360) % 360;
    const float L = oldRect.x0, R = oldRect.x1, B = oldRect.y0, T = oldRect.y1;
    // The old corner goes to the origin first, so that the turn is about that corner and not about
    // the page's origin.
    const Matrix toOrigin = Matrix::translate(-L, -B);
    const Matrix toTarget = Matrix::translate(newRect.x0, newRect.y0);
    auto chain = [&](const Matrix& turn, float dx, float dy) {
        Matrix m = Matrix::concat(toOrigin, turn);
        m = Matrix::concat(m, Matrix::translate(dx, dy));
        return Matrix::concat(m, toTarget);
    };
    switch (d) {
    case 0:
        out = Matrix::translate(newRect.x0 - L, newRect.y0 - B);
        break;
    case 90:
        // This turn sends (x, y) to (-y, x), which puts the box left of the origin by its old
        // height; the shift by T - B brings it back.
        out = chain({0, 1, -1, 0, 0, 0}, T - B, 0);
        break;
    case 180:
        // A half turn leaves the box negative on both axes, hence a shift by both the width and
        // the height.
        out = chain({-1, 0, 0, -1, 0, 0}, R - L, T - B);
        break;
    case 270:
        // Here (x, y) becomes (y, -x), so the box ends up below the origin by its old width.
        out = chain({0, -1, 1, 0, 0, 0}, 0, R - L);
        break;
    default:
        // A difference that is no multiple of 90 moves nothing.
        out = Matrix::identity();
        break;
    }
    return out;
}

CPDE_MarkupAnnotHandler::CPDE_MarkupAnnotHandler(IPDE_App* app)
    : m_app(app)
{
    // Looked up once only: a module registered later is not picked up. OnShowPopup tests the
    // pointer before using it.
    if (CPDE_MarkupAnnotModule* module = GetMarkupModule(app))
        m_eventMgr = module->GetEventHandlerMgr();
}

CPDE_MarkupAnnotHandler::~CPDE_MarkupAnnotHandler()
{
    // The timer's callback holds `this`, so it must be stopped before the object goes.
    endHoverTimer();
}

// ---- Hover ----

void CPDE_MarkupAnnotHandler::beginHoverTimer()
{
    // The handle is overwritten below; a timer still pending would fire as well and could no
    // longer be stopped.
    endHoverTimer();
    m_hoverTimer =
        qx::platform::setThreadTimer(kHoverDelayMs, [this](qx::platform::TimerId) { TimerProc(); });
}

void CPDE_MarkupAnnotHandler::endHoverTimer()
{
    if (m_hoverTimer)
        qx::platform::killThreadTimer(m_hoverTimer);
    // 0 means no timer runs, which makes a repeated call harmless.
    m_hoverTimer = 0;
}

// Ends hovering altogether. OnMouseMove, in contrast, stops the timer and closes the hint but
// keeps the hovered annotation, so the hint can come back at the next rest.
void CPDE_MarkupAnnotHandler::endHover()
{
    endHoverTimer();
    CloseHoverHint(m_app);
    SetHoverHintAnnot(m_app, nullptr);
}

void CPDE_MarkupAnnotHandler::TimerProc()
{
    // One hint per rest of the pointer.
    endHoverTimer();
    // Window and point are those of the last OnMouseMove; the annotation is not passed, as
    // OnMouseEnter has set it through SetHoverHintAnnot.
    ShowHoverHintAt(m_app, m_lastWindow, m_lastPoint);
}

void CPDE_MarkupAnnotHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The note belongs to the group's head, so hovering a member shows the head's rope.
    // GetPopup(0) creates nothing, so merely passing over a comment does not change the document.
    if (CPDE_MarkupAnnot* head = asMarkup(GetGroupHeadOf(annot))) {
        CPDE_MarkupAnnotPopup* popup = head->GetPopup(0);
        if (popup && popup->IsNoteVisible(nullptr))
            popup->ShowNoteRope(1, pageView);
    }
    // The hint is for the annotation under the pointer, not for the head.
    SetHoverHintAnnot(m_app, annot);
}

void CPDE_MarkupAnnotHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    (void)pageView;
    if (CPDE_MarkupAnnot* head = asMarkup(GetGroupHeadOf(annot))) {
        CPDE_MarkupAnnotPopup* popup = head->GetPopup(0);
        if (popup && popup->IsNoteVisible(nullptr))
            popup->ShowNoteRope(0, nullptr);
    }
    endHover();
}

BOOL CPDE_MarkupAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)annot;
    // A repeated event at the same point must neither restart the delay nor close a hint that is
    // already showing.
    if (point == m_lastPoint)
        return 1;
    endHoverTimer();
    CloseHoverHint(m_app);
    if (!(nFlags & 3))  // neither the left nor the right button held
        beginHoverTimer();
    m_lastPoint = point;
    m_lastWindow = pageView ? pageView->GetWindow() : nullptr;
    return 1;
}

void CPDE_MarkupAnnotHandler::OnReleaseAnnot(CPDE_Annot* annot)
{
    // The hint timer must not reach an object that is gone.
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    // The annotation is only compared by address and never used, so this also works while it is
    // being destroyed.
    if (module && annot && module->GetHoveredAnnot() == annot) {
        endHoverTimer();
        module->SetHoveredAnnot(nullptr);
    }
}

// ---- Groups and clicks ----

CPDE_Annot* CPDE_MarkupAnnotHandler::GetGroupHeadOf(CPDE_Annot* annot)
{
    if (!annot)
        return nullptr;
    const Object dict = annot->GetAnnotDict();
    // "RT" /Group makes an annotation a member, and its "IRT" then names the head. Without it the
    // annotation is its own answer, which covers the head itself, a single comment and a plain
    // reply.
    if (!dict.get("RT").isName("Group"))
        return annot;
    const Object irt = dict.get("IRT");
    IPDE_PEPage* page = annot->GetPage();
    // A member whose head cannot be found gives null, not the member; asMarkup passes the null on
    // and callers do nothing.
    if (!page || !irt.isDictionary())
        return nullptr;
    return dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(irt));
}

// Moves the focus only when the head is another annotation; for a single comment or the head
// itself the focus stays as it is.
void CPDE_MarkupAnnotHandler::redirectToHead(CPDE_Annot* annot)
{
    CPDE_Annot* head = GetGroupHeadOf(annot);
    if (head && head != annot && annot->GetPage())
        annot->GetPage()->SetFocusAnnot(head);
}

BOOL CPDE_MarkupAnnotHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)pageView;
    (void)nFlags;
    (void)point;
    redirectToHead(annot);
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnLButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)nFlags;
    (void)point;
    redirectToHead(annot);
    // The double click toggles the note of the head: a visible one is closed, a hidden one opened,
    // and a missing one is made first.
    CPDE_MarkupAnnot* head = asMarkup(GetGroupHeadOf(annot));
    if (!head)
        return 1;
    CPDE_MarkupAnnotPopup* popup = head->GetPopup(0);
    // Asking without creating first tells a new pop-up from an existing one; only the new one
    // needs UpdateNote. The second call can still give null, when the annotation cannot have a
    // pop-up or comments may not be changed.
    if (!popup) {
        popup = head->GetPopup(1);
        if (!popup)
            return 1;
        popup->UpdateNote(nullptr);
    }
    if (popup->IsNoteVisible(nullptr)) {
        // The open flag has to change along with the window: OnShowPopup reads it and would show
        // the note again if it stayed set.
        popup->SetOpen(0);
        popup->ShowNote(0, nullptr);
        popup->ShowNoteRope(0, nullptr);
        return 1;
    }
    // The anchor is brought up to date before the note and its rope appear, so that they start
    // from the annotation's present centre.
    anchorAtCenter(head, popup);
    popup->SetOpen(1);
    popup->ShowNote(1, nullptr);
    popup->ShowNoteRope(0, nullptr);
    popup->ShowNoteRope(1, pageView);
    popup->ShowPopupWnd(1, pageView);
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnMouseWheel(
    IPDE_PageView*, CPDE_Annot*, unsigned, short, const QPoint&)
{
    return 0;
}

BOOL CPDE_MarkupAnnotHandler::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    (void)pageView;
    (void)nFlags;
    (void)point;
    redirectToHead(annot);
    endHover();
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnRButtonUp(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnRButtonDblClk(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&)
{
    return 1;
}

// ---- Selection and focus ----

void CPDE_MarkupAnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
}

void CPDE_MarkupAnnotHandler::OnSelected(CPDE_Annot* annot)
{
    // The frame painted by DrawInCurrentView depends on the selected state, so gaining and losing
    // the selection need the same repaint.
    OnDeselected(annot);
}

BOOL CPDE_MarkupAnnotHandler::OnSetFocus(CPDE_Annot* annot)
{
    // A visible note is raised so that another one does not cover it; a hidden note stays hidden.
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (CPDE_MarkupAnnotPopup* popup = markup ? markup->GetPopup(0) : nullptr;
        popup && popup->IsNoteVisible(nullptr))
        popup->BringNoteToTop(nullptr);
    // The frame of the focused annotation has another colour, so a change of focus needs a repaint
    // too.
    OnDeselected(annot);
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    OnDeselected(annot);
    return 1;
}

void* CPDE_MarkupAnnotHandler::GetAccessibleObject(IPDE_PageView*, CPDE_Annot*)
{
    return nullptr;
}

// ---- Boxes and drawing ----

IntRect* CPDE_MarkupAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The box in window pixels with a margin of 5 on each side: a device rectangle (100, 100, 150,
    // 120) gives (95, 95, 155, 125). Without an annotation or a view it is empty. It reads the
    // present rectangle, so a caller that needs the old box must ask before changing it.
    if (!out)
        return out;
    *out = {};
    if (!annot || !pageView)
        return out;
    annot->GetDeviceRect(pageView, annot->GetRect(), out);
    *out = grownBy(*out, 5);
    return out;
}

void CPDE_MarkupAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    CPDE_Annot* annot = args.annot;
    if (!annot)
        return;
    // The appearance goes to the device and the selection frame to the painter; either can be
    // absent, and then only that part is left out.
    if (args.device)
        annot->DrawAppearance(args.device, args.matrix, 0, args.options);
    if (!annot->IsSelected() || !args.dc || !args.pageView)
        return;
    IntRect device;
    annot->GetDeviceRect(args.pageView, annot->GetRect(), &device);
    IPDE_PEDocument* doc = documentOf(annot);
    // The focused annotation gets a red frame, other selected ones a black one.
    const bool focus = doc && doc->GetFocusAnnot() == annot;
    DrawRect(args.dc, device, focus ? MakeColorRef(255, 0, 0) : MakeColorRef(0, 0, 0), 0, 1);
}

void CPDE_MarkupAnnotHandler::DrawRect(
    QPainter* dc, const IntRect& rect, COLORREF color, BOOL fill, int width)
{
    if (!dc)
        return;
    // A COLORREF keeps red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    const QColor qcolor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
    // Pen and brush are put back at the end, so that they do not affect what the caller paints
    // next.
    dc->save();
    if (fill) {
        dc->fillRect(QRect(rect.x0, rect.y0, rect.width(), rect.height()), qcolor);
    } else {
        QPen pen(qcolor);
        pen.setWidth(width);
        pen.setJoinStyle(Qt::MiterJoin);
        dc->setPen(pen);
        // drawRect also fills with the current brush; without this the frame could cover the
        // annotation.
        dc->setBrush(Qt::NoBrush);
        // The outline covers the rectangle's outermost pixels.
        dc->drawRect(QRect(rect.x0, rect.y0, rect.width() - 1, rect.height() - 1));
    }
    dc->restore();
}

void CPDE_MarkupAnnotHandler::DrawDragRect(
    IPDE_PageView* pageView, const IntRect& rect, const IntRect& last)
{
    // The frame is painted by the window from its drag marks; both places are repainted.
    repaintDevice(pageView, grownBy(last, 1));
    repaintDevice(pageView, grownBy(rect, 1));
}

// ---- Loading ----

namespace {

// A text markup still without quadrilaterals (one being made) would get an appearance that
// draws nothing; it gets its own once they are set.
bool isTextMarkupWithoutQuads(CPDE_Annot* annot)
{
    const QByteArray kind = annot->GetSubtype();
    return (kind == "Highlight" || kind == "Underline" || kind == "StrikeOut" ||
               kind == "Squiggly") &&
        !annot->GetAnnotDict().get("QuadPoints").isArray();
}

}  // namespace

void CPDE_MarkupAnnotHandler::OnAnnotLoaded(CPDE_Annot* annot)
{
    if (!annot)
        return;
    // Only a missing appearance is built; one that came with the document is kept as it is.
    if (!annot->HasAppearance() && !isTextMarkupWithoutQuads(annot))
        annot->UpdateAppearance();
    if (CPDE_MarkupAnnot* markup = asMarkup(annot))
        markup->OnLoaded();
}

// ---- Notes with their pages ----

void CPDE_MarkupAnnotHandler::OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    // A reply gets no note window here: it is listed as an item in the note of the comment it
    // answers (see ImportReplies).
    if (!markup || markup->GetCoreSubtype() == "Popup" || markup->IsReply())
        return;
    CPDE_MarkupAnnotPopup* popup = markup->GetPopup(0);
    if (!popup)
        return;
    IPDE_DocView* docView = pageView ? pageView->GetDocView() : nullptr;
    // Hiding here leaves the open flag alone, so the note comes back with a later call once the
    // view has stopped scrolling. These tests come before the one of IsOpen because they must also
    // hide a note that is open.
    if ((m_eventMgr && m_eventMgr->IsViewAutoScrolling(docView)) || !IsNotMagnifierTool(m_app)) {
        popup->ShowNote(0, nullptr);
        return;
    }
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    if (!module)
        return;
    if (!module->IsNoteShown(markup)) {
        popup->ShowNote(0, nullptr);
        return;
    }
    // A closed note is left untouched; only an open one is refreshed and then shown.
    if (!popup->IsOpen())
        return;
    popup->UpdateNote(pageView);
    popup->ShowNote(1, nullptr);
}

void CPDE_MarkupAnnotHandler::OnHidePopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (!markup || markup->IsReply())
        return;
    CPDE_MarkupAnnotPopup* popup = markup->GetPopup(0);
    IPopup_Note* note = popup ? popup->FindNoteWindow(pageView) : nullptr;
    if (!note)
        return;
    // Typing is ended before the window goes, and even when the note is not visible. The open flag
    // stays as it is, so that OnShowPopup can show the note again when the page returns.
    note->EndEdit();
    if (note->IsVisible())
        popup->ShowNote(0, pageView);
}

// ---- Page actions ----

void CPDE_MarkupAnnotHandler::runPageAction(IPDE_PageView* pageView, CPDE_Annot* annot, bool open)
{
    // An action may itself change the page and so open or close pages, which would lead back here;
    // the flag stops such a nested run.
    if (m_inPageAction || !annot)
        return;
    const Object aa = annot->GetAADict();
    if (!aa.isDictionary())
        return;
    // "PO" and "PC" are the additional actions for the opening and closing of the annotation's
    // page.
    const Object action = aa.get(open ? "PO" : "PC");
    if (!action.isDictionary())
        return;
    CPDE_ActionHandler* executor = m_app ? m_app->GetActionHandler() : nullptr;
    IPDE_PEDocument* doc = documentOf(annot);
    if (!executor || !doc)
        return;
    // On closing, the view is the one that the page is leaving, which need not be the document's
    // current one.
    IPDE_DocView* view =
        open ? doc->GetCurrentDocView() : (pageView ? pageView->GetDocView() : nullptr);
    m_inPageAction = 1;
    executor->DoTriggeredAction(action, open ? 6 : 7, doc, view);
    m_inPageAction = 0;
}

void CPDE_MarkupAnnotHandler::OnPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    runPageAction(pageView, annot, true);
}

void CPDE_MarkupAnnotHandler::OnPageClose(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    runPageAction(pageView, annot, false);
}

// ---- Dragging ----

int CPDE_MarkupAnnotHandler::GetDragHandleAt(IPDE_PageView*, CPDE_Annot*, const QPoint&)
{
    return 0;
}

BOOL CPDE_MarkupAnnotHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    (void)previous;
    (void)next;
    // Only the first step of a drag has work to do: the hint and the rope belong to the old place.
    // OnDragEnd decides whether the rope returns.
    if (first) {
        endHover();
        CPDE_MarkupAnnot* markup = asMarkup(annot);
        if (CPDE_MarkupAnnotPopup* popup = markup ? markup->GetPopup(0) : nullptr)
            popup->ShowNoteRope(0, pageView);
    }
    return 0;
}

void CPDE_MarkupAnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    (void)handle;
    (void)press;
    (void)previous;
    (void)current;
    // The empty rectangles do no harm, as OnMoveFeedback does not read them.
    OnMoveFeedback(pageView, annot, {}, {}, first);
}

void CPDE_MarkupAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    (void)oldRect;
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    IPDE_PEPage* page = markup ? markup->GetPage() : nullptr;
    if (!page || !pageView)
        return;
    clearDragMarks(m_app);
    Rect newPage;
    pageView->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, newPage);
    // The box, the rectangle and the date must be read before SetRect and SetModificationDate
    // overwrite them; the repaint and the undo item need the old values.
    IntRect oldBox;
    GetViewBBox(&oldBox, pageView, markup);
    const Rect oldPage = markup->GetRect();
    const CPDE_DateTime oldDate = modificationDate(markup);
    markup->SetRect(newPage);
    const CPDE_DateTime newDate;
    markup->SetModificationDate(newDate);
    const Object pageDict = PageDictOf(page);
    Matrix matrix;
    // Both pages are the same, so the rotations cancel out and the matrix is a plain shift between
    // the lower-left corners.
    GetPageMoveMatrix(matrix, pageDict, pageDict, oldPage, newPage);
    markup->OnRectChanged(matrix, oldPage, newPage);
    // A pure move can keep the appearance stream, which is placed by the annotation's rectangle; a
    // new size needs a new one.
    if (sizeChanged(oldPage, newPage))
        markup->UpdateAppearance();
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    // A mouse move is a step of its own (the dispatcher groups several under "Move").
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, markup)) {
        auto* item = new CPDE_MarkupAnnotPositionUndoItem(markup);
        item->SetRects(oldPage, newPage);
        item->SetDates(oldDate, newDate);
        // Set because OnRectChanged above has moved the kind's own geometry, which undo then has
        // to move back. SetAnnotRect does not call OnRectChanged and leaves this out.
        item->SetMovesGeometry(true);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1)) {
        anchorAtCenter(markup, popup);
        // A group member other than the head shows no rope, and neither does a single comment
        // without the focus. The head, or the focused single comment, gets it back if the note is
        // visible.
        const bool member = markup->IsInGroup() && !markup->IsGroupHead();
        const bool focus = doc && doc->GetFocusAnnot() == markup;
        if (member || (!markup->IsInGroup() && !focus))
            popup->ShowNoteRope(0, nullptr);
        else if (popup->IsNoteVisible(nullptr))
            popup->ShowNoteRope(1, pageView);
    }
    IntRect newBox;
    GetViewBBox(&newBox, pageView, markup);
    // This view repaints the old and the new place directly; the other views are reached through
    // the page.
    repaintDevice(pageView, grownBy(oldBox, 1));
    repaintDevice(pageView, grownBy(newBox, 1));
    page->InvalidateAnnotInOtherViews(pageView, markup);
    RefreshPropertyBox(m_app);
}

void CPDE_MarkupAnnotHandler::OnDragVertex(
    IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&)
{}

void CPDE_MarkupAnnotHandler::OnDragFinish(
    IPDE_PageView*, CPDE_Annot*, const IntRect&, const IntRect&)
{}

void CPDE_MarkupAnnotHandler::OnDragRelease(
    IPDE_PageView*, CPDE_Annot*, int, const QPoint&, const QPoint&)
{}

void CPDE_MarkupAnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    // The annotation must still lie on the source page; otherwise the rectangles and rotations
    // below would refer to the wrong page.
    if (!markup || !sourcePage || !targetPage || markup->GetPage() != sourcePage)
        return;
    // The pop-up's dictionary is kept before the object is deleted, because CreatePopup further
    // down builds the new object from it.
    const Object popupDict = markup->GetPopup(0) ? markup->GetPopupDict() : Object();
    if (popupDict.isDictionary())
        markup->DeletePopup();
    // Read before the move, as the old rectangle is in the source page's coordinates.
    const Rect oldPage = markup->GetRect();
    sourcePage->MoveAnnotToPage(targetPage, markup);
    if (markup->GetPage() != targetPage)
        return;
    markup->NotifyCommentsService();
    markup->MoveRelatedToPage(sourcePage, targetPage);

    const Object sourceDict = PageDictOf(sourcePage);
    const Object targetDict = PageDictOf(targetPage);
    int rotate = 0;
    markup->GetRotate(&rotate);
    const int sourceRotation =
        sourceDict.isDictionary() ? qx::pdfcore::pageRotationOf(sourceDict) : 0;
    const int targetRotation =
        targetDict.isDictionary() ? qx::pdfcore::pageRotationOf(targetDict) : 0;
    // Makes up for the different page rotations so that the comment looks the same way up. With
    // rotate 0, from a page at 90 to one at 0, the remainder is -90 (it keeps the sign in C++),
    // and the step below makes it 270.
    int turned = (rotate + targetRotation - sourceRotation) % 360;
    if (turned < 0)
        turned += 360;
    markup->SetRotate(turned);

    Rect newPage;
    const int flags = markup->GetFlags();
    // With both flags the annotation keeps its size and direction on screen whatever the zoom and
    // page rotation, so the plain conversion would give a wrong rectangle.
    if ((flags & kAnnotFlagNoRotate) && (flags & kAnnotFlagNoZoom))
        markup->WindowRectToPDFRect(
            target, newRect.x0, newRect.y0, newRect.x1, newRect.y1, &newPage);
    else
        target->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, newPage);
    markup->SetRect(newPage);
    Matrix matrix;
    GetPageMoveMatrix(matrix, sourceDict, targetDict, oldPage, newPage);
    markup->OnRectChanged(matrix, oldPage, newPage);
    markup->SetModificationDate(CPDE_DateTime());
    // Unlike a drag, a page move rebuilds the appearance even at the same size, because the
    // rotation may have changed; the cached one is dropped first.
    markup->ClearCachedAppearance();
    markup->UpdateAppearance();

    if (popupDict.isDictionary()) {
        markup->CreatePopup(popupDict);
        if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1)) {
            popup->UpdateNoteDate(target);
            popup->MoveToPage(sourcePage, targetPage);
            // The pop-up names the page it now lies on.
            if (popupDict.contains("P") && targetDict.isDictionary())
                Object(popupDict).set("P", targetDict);
            popup->UpdateNote(nullptr);
            // The order matters: the anchor comes first, then ResetRect, and only then is the
            // pop-up's rectangle read and handed to the note.
            anchorAtCenter(markup, popup);
            popup->ResetRect();
            popup->SetNoteRect(popup->GetPopupRect(), nullptr);
            if (popup->IsOpen())
                popup->ShowNote(1, nullptr);
        }
    }

    // The annotation is no longer on the source page, so its old place is repainted by rectangle,
    // with the same margin of 5 pixels as in GetViewBBox.
    Rect oldOnSource;
    source->DeviceRectToPage(
        oldRect.x0 - 5, oldRect.y0 - 5, oldRect.x1 + 5, oldRect.y1 + 5, oldOnSource);
    sourcePage->InvalidateRectsInOtherViews(nullptr, {oldOnSource});
    targetPage->InvalidateAnnotInOtherViews(nullptr, markup);
    RefreshPropertyBox(m_app);
    if (IPDE_PEDocument* doc = targetPage->GetDocument())
        doc->SetModified();
}

// Places the annotation at a rectangle given in page coordinates. Unlike OnDragEnd it makes no
// call to OnRectChanged, and it updates the note only when that is visible.
void CPDE_MarkupAnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    (void)pageView;
    (void)operation;
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    IPDE_PEPage* page = markup ? markup->GetPage() : nullptr;
    if (!page)
        return;
    clearDragMarks(m_app);
    const Rect oldRect = markup->GetRect();
    const CPDE_DateTime oldDate = modificationDate(markup);
    markup->SetRect(rect);
    if (sizeChanged(oldRect, rect))
        markup->UpdateAppearance();
    const CPDE_DateTime newDate;
    markup->SetModificationDate(newDate);
    if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1);
        popup && popup->IsNoteVisible(nullptr)) {
        popup->ShowNoteRope(0, nullptr);
        popup->UpdateNoteDate(nullptr);
        anchorAtCenter(markup, popup);
    }
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, markup)) {
        auto* item = new CPDE_MarkupAnnotPositionUndoItem(markup);
        item->SetRects(oldRect, rect);
        item->SetDates(oldDate, newDate);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    page->InvalidateAnnotInOtherViews(nullptr, markup);
    // The annotation now reports its new place, so the old one is passed as a rectangle. The
    // margin here is 5 page units, not pixels.
    page->InvalidateRectsInOtherViews(nullptr, {grownBy(oldRect, 5.0f)});
}

// ---- Deleting ----

void CPDE_MarkupAnnotHandler::DeleteAnnot(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    IPDE_PEPage* page = markup ? markup->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    // Members come first and the head last; the ungrouping step below relies on this when it
    // leaves out the last entry.
    std::vector<CPDE_Annot*> collected;
    const bool head = markup->IsGroupHead() != 0;
    if (head) {
        // The member list is rebuilt from the page first, so that the deletion does not work from
        // an outdated one. Its index starts at 1.
        RebuildAnnotRelations(markup);
        for (int i = 1; i <= markup->CountGroupMembers(); ++i)
            if (CPDE_Annot* member = markup->GetGroupMember(i))
                collected.push_back(member);
    }
    collected.push_back(markup);

    IPDE_Undo* undo = GetUndoInterface(m_app);
    // While undo or redo runs, that run restores or removes the annotations itself; new items
    // would disturb the stack, so only the repaint and the modified mark remain.
    const bool running = undo && undo->IsUndoRedoRunning(doc);
    // Collected now, since the objects can no longer be asked for their rectangles after the items
    // have run.
    std::vector<Rect> rects {grownBy(markup->GetRect(), 5.0f)};
    for (CPDE_Annot* each : collected)
        rects.push_back(each->GetRect());
    if (!running) {
        // One step brings the head, its members and their grouping back together.
        QString name;
        if (undo)
            undo->BeginGroup(doc, CPDE_MarkupAnnotUtils::LoadString(name, m_app, 6386), 0);
        if (head) {
            std::vector<CPDE_Annot*> members(collected.begin(), collected.end() - 1);
            auto* ungroup = new CPDE_MarkupAnnotGroupAnnotUndoItem(markup, members, 1);
            if (undo)
                undo->AddItem(doc, ungroup, kUndoDocumentStack);
            // The group is dissolved before its annotations go. Undo takes the steps backwards:
            // the annotations return first, then their grouping.
            ungroup->Redo();
            if (!undo)
                ungroup->Release();
        }
        // Each object is gone once its item ran: the items are made before any of them runs.
        std::vector<CPDE_MarkupAnnotUndoItem*> items;
        for (CPDE_Annot* each : collected)
            items.push_back(new CPDE_MarkupAnnotUndoItem(each, 1));
        // With an undo interface the item is handed over and then run once. Without one nobody
        // keeps it, so it is released right after its run.
        for (CPDE_MarkupAnnotUndoItem* item : items) {
            if (undo)
                undo->AddItem(doc, item, kUndoDocumentStack);
            item->Redo();
            if (!undo)
                item->Release();
        }
        if (undo)
            undo->EndGroup(doc, kUndoDocumentStack);
    }
    // The annotation objects may be gone by now; only the page, the document and the saved
    // rectangles are used from here on.
    page->InvalidateRectsInOtherViews(nullptr, rects);
    doc->SetModified();
}

// ---- Format tools and clipboard answers ----

BOOL CPDE_MarkupAnnotHandler::CanApplyFormatTool(int, void*)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::QueryFormatToolState(int)
{
    return 0;
}

void CPDE_MarkupAnnotHandler::FlipAnnot(CPDE_Annot*, int) {}

BOOL CPDE_MarkupAnnotHandler::CanCopyAnnot(const QByteArray&)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::CanCutAnnot(const QByteArray&)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::CanPasteAnnot(const QByteArray&)
{
    return 1;
}

BOOL CPDE_MarkupAnnotHandler::CanModify(IPDE_PEDocument* document, const QByteArray& kind)
{
    (void)kind;
    // The kind plays no part in the answer, and a null document gives 0.
    return document && document->CheckPermission(32) ? 1 : 0;
}

// ---- Copy and paste ----

pugi::xml_node CPDE_MarkupAnnotHandler::CopyToClipboard(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (!markup)
        return {};
    CMA_CB_Annotation writer({}, markup->GetCoreSubtype());
    // The element is made inside m_items, which owns it; the returned node is only a handle and is
    // valid as long as that tree is.
    pugi::xml_node element = m_items.append_child("Annot");
    if (!writer.WriteAnnot(markup->GetAnnotDict(), element)) {
        // A half-written element is taken out again, so that m_items holds complete items only.
        m_items.remove_child(element);
        return {};
    }
    if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1)) {
        CPDE_MarkupAnnotXMLPopup popupWriter;
        pugi::xml_node child = element.append_child("Popup");
        if (!popupWriter.WriteAnnot(popup->GetPopupDict(), child))
            element.remove_child(child);
    }
    // append_move works only within one document, which is why ExportReplies builds its element in
    // m_items too before it is moved here.
    if (pugi::xml_node replies = ExportReplies(markup))
        element.append_move(replies);
    return element;
}

pugi::xml_node CPDE_MarkupAnnotHandler::ExportReplies(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    // No replies gives an empty node, so the caller adds no empty element.
    if (!markup || markup->CountReplies() == 0)
        return {};
    pugi::xml_node element = m_items.append_child("Reply");
    // The outer "Reply" is a container and each "Reply" inside it is one answer. If A answers the
    // comment and B answers A, the container holds A, and A holds a container of its own with B in
    // it.
    for (int i = 1; i <= markup->CountReplies(); ++i) {
        CPDE_Annot* reply = markup->GetReply(i);
        if (!reply)
            continue;
        CPDE_MarkupAnnotXMLReply writer;
        pugi::xml_node child = element.append_child("Reply");
        if (!writer.WriteAnnot(reply->GetAnnotDict(), child)) {
            // A reply that cannot be written is left out together with its own replies, as the
            // recursion below is not reached.
            element.remove_child(child);
            continue;
        }
        if (pugi::xml_node nested = ExportReplies(reply))
            child.append_move(nested);
    }
    return element;
}

void CPDE_MarkupAnnotHandler::ImportReplies(pugi::xml_node element, CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    IPDE_PEPage* page = markup ? markup->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Text and comment nodes between the elements are passed over.
        if (child.type() != pugi::node_element)
            continue;
        // The reply is created first because the reader fills an existing dictionary.
        CPDE_Annot* reply = markup->CreateReply();
        if (!reply)
            continue;
        Object dict = reply->GetAnnotDict();
        CPDE_MarkupAnnotXMLReply reader(*pdf);
        if (!reader.ReadAnnot(child, dict)) {
            // A reply that could not be read must not stay as an empty note.
            markup->RemoveReply(reply);
            // Taken out of the reply list first, since the list keeps a plain pointer to the
            // annotation.
            page->DeleteAnnot(reply);
            continue;
        }
        // The reply answers the pasted comment whatever the item said.
        dict.set("IRT", markup->GetAnnotDict());
        dict.set("RT", Object::name("R"));
        // Done after "IRT" and "RT" are set, so that the link is filed under its final target.
        qx::annot::FileReplyLink(dynamic_cast<CPDE_MarkupAnnot*>(reply));
        // Only a container element leads to a further level, the counterpart of the nesting in
        // ExportReplies.
        if (pugi::xml_node nested = child.child("Reply"))
            ImportReplies(nested, reply);
    }
    // Runs once all replies of this level and below are in. The lists are rebuilt first, then each
    // view's note takes its reply items from them.
    if (CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1)) {
        RebuildAnnotRelations(markup);
        for (int i = 0; i < page->CountPageViews(); ++i)
            popup->RebuildReplyItems(page->GetPageView(i));
    }
}

CPDE_MarkupAnnot* CPDE_MarkupAnnotHandler::pasteItem(pugi::xml_node item, IPDE_PEPage* target)
{
    CPDE_Annot* annot = AddClipboardItemAnnot(item, target);
    if (!annot)
        return nullptr;
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    CPDE_AnnotClipboard reader(*target->GetDocument()->GetPDFDocument());
    // Also removes an annotation that turns out not to be a markup object. The target must lie in
    // a loaded document.
    if (!markup || !reader.ReadAnnot(item, annot->GetAnnotDict())) {
        // A failed read must not leave an empty annotation on the page.
        target->DeleteAnnot(annot);
        return nullptr;
    }
    return markup;
}

CPDE_Annot* CPDE_MarkupAnnotHandler::PasteFromClipboard(
    pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
{
    CPDE_MarkupAnnot* markup = pasteItem(item, target);
    if (!markup)
        return nullptr;
    IPDE_PEDocument* doc = target->GetDocument();
    OnAnnotPasted(markup, targetRect);
    AddAnnotToShownSet(m_app, markup);
    // Yellow is the starting value for a comment that has no colour of its own; the note takes
    // this colour below.
    COLORREF color = MakeColorRef(255, 255, 0);
    markup->GetColor(&color);
    QString subject, author;
    markup->GetSubject(&subject);
    markup->GetAuthor(&author);
    const Rect oldRect = markup->GetRect();
    markup->SetRect(targetRect);
    const Object pageDict = PageDictOf(target);
    Matrix matrix;
    // Maps the copied place to the target by a plain shift, as the same page stands on both sides,
    // so that OnRectChanged can carry the kind's own points along.
    GetPageMoveMatrix(matrix, pageDict, pageDict, oldRect, targetRect);
    markup->OnRectChanged(matrix, oldRect, targetRect);

    if (pugi::xml_node popupItem = item.child("Popup")) {
        // Creating the pop-up here gives the reader a dictionary to fill; if none can be made, the
        // pop-up item is skipped and the comment is still pasted.
        CPDE_MarkupAnnotPopup* popup = markup->GetPopup(1);
        CPDE_Annot* popupAnnot = popup ? popup->GetPopupAnnot() : nullptr;
        CPDE_MarkupAnnotXMLPopup reader(*doc->GetPDFDocument());
        if (popupAnnot && reader.ReadAnnot(popupItem, popupAnnot->GetAnnotDict())) {
            Object popupDict = popupAnnot->GetAnnotDict();
            // The pasted pop-up belongs to the pasted comment.
            if (markup->GetAnnotDict().isIndirect())
                popupDict.set("Parent", markup->GetAnnotDict());
            // Colour, subject, author and text are taken from the pasted comment, so its note
            // agrees with it whatever the pop-up item held.
            popup->SetNoteColor(color, 0, nullptr);
            popup->SetNoteSubject(subject, nullptr);
            popup->SetNoteAuthor(author, nullptr);
            popup->SetNoteContents(markup->GetContents(), nullptr);
            anchorAtCenter(markup, popup);
            popup->ResetRect();
            popup->SetNoteRect(popup->GetPopupRect(), nullptr);
            popup->UpdateNoteDate(nullptr);
            popup->RefreshNote(nullptr);
            if (popup->IsOpen())
                popup->ShowNote(1, nullptr);
        }
    }
    // The creation date is set to the modification date. If the item brought none, both become the
    // present time.
    CPDE_DateTime modified;
    if (!markup->GetModificationDate(modified))
        markup->SetModificationDate(modified);
    markup->SetCreationDate(modified);
    doc->SetFocusAnnot(markup, 0);
    if (pugi::xml_node replies = item.child("Reply"))
        ImportReplies(replies, markup);
    // The item is not run: the annotation is already on the page. Its second argument is 0 here,
    // where DeleteAnnot passes 1.
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, new CPDE_MarkupAnnotUndoItem(markup, 0), kUndoDocumentStack);
    // Written again after the steps in between, so that the appearance below is built for exactly
    // the target rectangle.
    markup->SetRect(targetRect);
    target->InvalidateAnnotInOtherViews(nullptr, markup);
    markup->UpdateAppearance();
    target->InvalidateAnnotInOtherViews(nullptr, markup);
    doc->SetModified();
    return markup;
}
