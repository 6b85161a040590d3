/*
 * Receives the dispatcher's calls for FreeText annotations and passes them to the handler of the
 * annotation's kind, which SubHandlerOf picks; without such a handler the markup base class does
 * the work. While that handler reports an open edit, mouse input goes to its OnEdit methods, and a
 * press the edit declines commits it before the base class sees the click. Moves and rectangle
 * changes share one sequence: snapshot the geometry, set the rectangle, carry the rest along,
 * rebuild the appearance, take a second snapshot, record an undo item, repaint. The first snapshot
 * must precede any geometry change and the second must follow the last one, because undo works
 * from that pair.
 */
#include "annot/freetext/freetext_handler.h"

#include "annot/annot_module.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/callout_handler.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/freetext/textbox_handler.h"
#include "annot/freetext/typewriter_handler.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <QWidget>

#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

// An open edit of free text is committed before a click acts on `annot`.
void commitOpenFreeTextEdit(CPDE_Annot* annot)
{
    // A missing annotation, page or document ends the function quietly, so callers need not test
    // for them first.
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    // The name of the document's selection handler tells whether free text holds the selection.
    // Clearing is limited to these three names, so a selection owned by another handler survives
    // the click. The open edit may belong to a different annotation than the clicked one, as long
    // as both are in the same document.
    const QByteArray current = doc->GetSelectionHandlerName();
    if (current == "FreeTextSelectHandler_TW" || current == "FreeTextSelectHandler_TB" ||
        current == "FreeTextSelectHandler_CO")
        doc->ClearSelection(1);
}

// Null for a null pointer and for an annotation of another class. The methods below rely on this:
// one test of the result covers both cases.
CPDE_FreeTextAnnot* freeText(CPDE_Annot* annot)
{
    return dynamic_cast<CPDE_FreeTextAnnot*>(annot);
}

// Looks at the locked flag alone; the read-only flag is tested later, in BeginEditIfAllowed. Null
// counts as not locked.
bool isLocked(CPDE_Annot* annot)
{
    return annot && (annot->GetFlags() & kAnnotFlagLocked);
}

}  // namespace

// Without a module the three kind handlers stay null. SubHandlerOf then returns null for every
// kind, and the annotations fall back to the base class behaviour.
CPDE_FreeTextAnnotHandler::CPDE_FreeTextAnnotHandler(
    IPDE_App* app, CPDE_FreeTextAnnotModule* module)
    : CPDE_MarkupAnnotHandler(app)
    , m_module(module)
{
    if (!module)
        return;
    m_typewriter = std::make_unique<CPDE_FreeTextAnnotTWAnnotHandler>(app, module);
    m_textBox = std::make_unique<CPDE_FreeTextAnnotTBAnnotHandler>(app, module);
    m_callout = std::make_unique<CPDE_FreeTextAnnotCOAnnotHandler>(app, module);
    // The application receives raw pointers while ownership stays with the unique_ptr members, so
    // the registered handlers live exactly as long as this object.
    if (app) {
        app->RegisterSelectionHandler(m_typewriter.get());
        app->RegisterSelectionHandler(m_textBox.get());
        app->RegisterSelectionHandler(m_callout.get());
    }
}

// Defined here because the header merely forward-declares the kind handlers, and unique_ptr needs
// their complete types to delete them.
CPDE_FreeTextAnnotHandler::~CPDE_FreeTextAnnotHandler() = default;

CPDE_Annot* CPDE_FreeTextAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    // The caller takes ownership; ReleaseAnnotObject is the counterpart that deletes the object.
    return new CPDE_FreeTextAnnot(pdfAnnot, page);
}

// Every kind-dependent method goes through this choice. The result is null for a null or foreign
// annotation, for a kind without a handler, and when the constructor got no module, so callers
// must test it. A non-null result in turn proves that annot is a FreeText annotation and that
// freeText(annot) is not null.
CPDE_FreeTextAnnotBaseAnnotHandler* CPDE_FreeTextAnnotHandler::SubHandlerOf(CPDE_Annot* annot)
{
    CPDE_FreeTextAnnot* text = freeText(annot);
    if (!text)
        return nullptr;
    switch (text->GetKind()) {
    case FreeTextKind::TextBox:
        return m_textBox.get();
    case FreeTextKind::Typewriter:
        return m_typewriter.get();
    case FreeTextKind::Callout:
        return m_callout.get();
    default:
        return nullptr;
    }
}

CPDE_FreeTextAnnotTBAnnotHandler* CPDE_FreeTextAnnotHandler::boxFamilyOf(CPDE_Annot* annot)
{
    // Decides by handler class, not by kind: the cast succeeds for the text box handler and for
    // any handler derived from it, and gives null for the others and for a null handler.
    return dynamic_cast<CPDE_FreeTextAnnotTBAnnotHandler*>(SubHandlerOf(annot));
}

// True implies that SubHandlerOf(annot) is not null, which is why callers dereference it without a
// further test after this check.
bool CPDE_FreeTextAnnotHandler::isEditing(CPDE_Annot* annot)
{
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    return sub && sub->IsEditing(annot);
}

BOOL CPDE_FreeTextAnnotHandler::IsInteractive(CPDE_Annot*)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    // These are tool names, compared case-sensitively. They differ in capitals from the kind names
    // in IsToolSupported: "Textbox" here but "TextBox" there, "Callout" here but "CallOut" there.
    const QByteArray name = tool->GetName();
    return name == "Hand" || name == "Annot" || name == "Typewriter" || name == "Textbox" ||
            name == "Callout"
        ? 1
        : 0;
}

BOOL CPDE_FreeTextAnnotHandler::IsToolSupported(const QByteArray& kind)
{
    // The condition groups as (handler && HasEdit()) ? 0 : 1, so a missing handler gives 1, just
    // like a handler without an open edit. Kinds not listed also give 1.
    if (kind == "TextBox")
        return m_textBox && m_textBox->HasEdit() ? 0 : 1;
    if (kind == "TypeWriter")
        return m_typewriter && m_typewriter->HasEdit() ? 0 : 1;
    if (kind == "CallOut")
        return m_callout && m_callout->HasEdit() ? 0 : 1;
    return 1;
}

IntRect* CPDE_FreeTextAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    // The move and rectangle methods call this before and after a change to learn which two areas
    // to repaint, so the box has to cover all that the kind handler draws.
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    if (!sub || !pageView)
        return CPDE_MarkupAnnotHandler::GetViewBBox(out, pageView, annot);
    *out = grown(sub->GetDeviceRect(pageView, freeText(annot)), 1);
    return out;
}

BOOL CPDE_FreeTextAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // The test of m_callout matters: without it, a null callout handler would equal the null
    // result for a kind that has no handler, and the call would go through a null pointer. The
    // same guard is repeated wherever the callout is singled out.
    if (m_callout && SubHandlerOf(annot) == m_callout.get())
        return m_callout->HitTest(pageView, freeText(annot), point);
    return CPDE_MarkupAnnotHandler::HitTest(pageView, annot, point);
}

void CPDE_FreeTextAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    if (CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(args.annot))
        sub->Draw(args);
    else
        CPDE_MarkupAnnotHandler::DrawInCurrentView(args);
}

void CPDE_FreeTextAnnotHandler::OnAnnotLoaded(CPDE_Annot* annot)
{
    // The order counts. EnsureDefaultAppearance runs first so that the "DA" test below sees its
    // result, and the base handler comes last, when a missing appearance has been built. An
    // annotation with neither "Contents" nor "RC" gets no default, so if it also lacks "DA"
    // nothing is generated for it.
    CPDE_FreeTextAnnot* text = freeText(annot);
    // Another producer's text without a usable "DA" is drawn, and saved, with the default one.
    if (text && (text->GetAnnotDict().contains("Contents") || text->GetAnnotDict().contains("RC")))
        text->EnsureDefaultAppearance();
    if (text && !text->HasAppearance() && !text->GetAnnotDict().get("DA").isNull())
        text->RegenerateAppearance(0, nullptr);
    CPDE_MarkupAnnotHandler::OnAnnotLoaded(annot);
}

void CPDE_FreeTextAnnotHandler::OnReleaseAnnot(CPDE_Annot* annot)
{
    // The edit has to end while the annotation still exists, hence before the base handler
    // releases it.
    if (isEditing(annot))
        SubHandlerOf(annot)->EndEditForDocument(m_app ? m_app->GetActiveDocument() : nullptr, 1);
    CPDE_MarkupAnnotHandler::OnReleaseAnnot(annot);
}

void CPDE_FreeTextAnnotHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!pageView)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    // During an edit the base handler is not told that the mouse entered; OnMouseLeave differs and
    // calls it in both cases.
    if (isEditing(annot))
        SubHandlerOf(annot)->OnEditMouseEnter(pageView, freeText(annot));
    else
        CPDE_MarkupAnnotHandler::OnMouseEnter(pageView, annot);
}

void CPDE_FreeTextAnnotHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!pageView)
        return;
    if (isEditing(annot))
        SubHandlerOf(annot)->OnEditMouseLeave(pageView, freeText(annot));
    CPDE_MarkupAnnotHandler::OnMouseLeave(pageView, annot);
}

BOOL CPDE_FreeTextAnnotHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // The open edit gets the first chance at the click. If it declines, for example because the
    // click is not meant for it, control goes on: the cursor is updated, the edit is committed and
    // the base handler treats the press as an ordinary click. Committing must come before the base
    // call, so that the base handler acts on finished text.
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    if (sub && pageView) {
        if (sub->IsEditing(annot) &&
            sub->OnEditLButtonDown(pageView, freeText(annot), nFlags, point))
            return 1;
        sub->UpdateCursor(pageView, freeText(annot), point);
    }
    commitOpenFreeTextEdit(annot);
    return CPDE_MarkupAnnotHandler::OnLButtonDown(pageView, annot, nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // While an edit is open its own result is returned. Otherwise the base handler's result is
    // dropped and the release counts as handled.
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    if (sub && sub->IsEditing(annot))
        return sub->OnEditLButtonUp(pageView, freeText(annot), nFlags, point);
    if (sub && pageView)
        sub->UpdateCursor(pageView, freeText(annot), point);
    CPDE_MarkupAnnotHandler::OnLButtonUp(pageView, annot, nFlags, point);
    return 1;
}

BOOL CPDE_FreeTextAnnotHandler::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (!pageView)
        return 1;
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    // A locked annotation goes to the base handler without an attempt to open an edit, as does a
    // kind that has no handler.
    if (!sub || isLocked(annot))
        return CPDE_MarkupAnnotHandler::OnLButtonDblClk(pageView, annot, nFlags, point);
    if (BeginEditIfAllowed(pageView, annot)) {
        // The click is replayed into the new edit so that the caret lands where it was.
        sub->OnEditLButtonDown(pageView, freeText(annot), nFlags, point);
        sub->OnEditLButtonUp(pageView, freeText(annot), nFlags, point);
        return 1;
    }
    // BeginEditIfAllowed also returns 0 when this annotation is already being edited, so a double
    // click inside running text arrives here and is left to the edit. A refusal, such as a
    // read-only annotation, takes the same path.
    return sub->OnEditLButtonDblClk(pageView, freeText(annot), nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (!pageView)
        return 1;
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    if (sub && sub->IsEditing(annot))
        return sub->OnEditMouseMove(pageView, freeText(annot), nFlags, point);
    // annot can be dereferenced here because a non-null sub proves it is not null.
    if (sub && annot->IsSelected())
        sub->UpdateCursor(pageView, freeText(annot), point);
    return CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    if (!pageView)
        return 1;
    return CPDE_MarkupAnnotHandler::OnMouseWheel(pageView, annot, nFlags, zDelta, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (!pageView)
        return 1;
    // Same order as OnLButtonDown: the edit first, then cursor, commit and the base handler.
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(annot);
    if (sub) {
        if (sub->IsEditing(annot) &&
            sub->OnEditRButtonDown(pageView, freeText(annot), nFlags, point))
            return 1;
        sub->UpdateCursor(pageView, freeText(annot), point);
    }
    commitOpenFreeTextEdit(annot);
    return CPDE_MarkupAnnotHandler::OnRButtonDown(pageView, annot, nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (!pageView)
        return 1;
    if (isEditing(annot))
        return SubHandlerOf(annot)->OnEditRButtonUp(pageView, freeText(annot), nFlags, point);
    return CPDE_MarkupAnnotHandler::OnRButtonUp(pageView, annot, nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    if (!pageView)
        return 1;
    if (isEditing(annot))
        return SubHandlerOf(annot)->OnEditRButtonDblClk(pageView, freeText(annot), nFlags, point);
    return CPDE_MarkupAnnotHandler::OnRButtonDblClk(pageView, annot, nFlags, point);
}

BOOL CPDE_FreeTextAnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    // The base handler is told first; clearing the selection afterwards commits an edit that is
    // still open. annot is not tested because isEditing returns false for null.
    CPDE_MarkupAnnotHandler::OnKillFocus(annot);
    if (isEditing(annot))
        if (IPDE_PEDocument* doc = annot->GetPage() ? annot->GetPage()->GetDocument() : nullptr)
            doc->ClearSelection(1);
    return 1;
}

int CPDE_FreeTextAnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // A handle number has meaning just for the handler that produced it. OnDragging and
    // OnDragVertex therefore choose in the same order, box family, callout, base, and a change to
    // the order here must be made there too.
    if (CPDE_FreeTextAnnotTBAnnotHandler* box = boxFamilyOf(annot))
        return box->HitTestGrip(pageView, freeText(annot), point);
    if (m_callout && SubHandlerOf(annot) == m_callout.get())
        return m_callout->HitTestGrip(pageView, freeText(annot), point);
    return CPDE_MarkupAnnotHandler::GetDragHandleAt(pageView, annot, point);
}

void CPDE_FreeTextAnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    // On the first step no earlier feedback exists, so the box family starts from the press point
    // instead of previous. With a press at (100, 100) and the mouse now at (104, 103), the first
    // call runs from (100, 100) to (104, 103) and the next one starts at (104, 103) if that is
    // passed as previous. The callout handler gets all three points and the flag and decides by
    // itself.
    if (CPDE_FreeTextAnnotTBAnnotHandler* box = boxFamilyOf(annot))
        box->ResizeFeedback(pageView, freeText(annot), handle, first ? press : previous, current);
    else if (m_callout && SubHandlerOf(annot) == m_callout.get())
        m_callout->DrawDragFeedback(
            pageView, freeText(annot), handle, press, previous, current, first);
    // Reached for every kind, unlike in OnDragVertex, where the box family and the callout return
    // before the base call.
    CPDE_MarkupAnnotHandler::OnDragging(pageView, annot, handle, press, previous, current, first);
}

void CPDE_FreeTextAnnotHandler::OnDragVertex(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& release)
{
    // The box family needs just the release point; the callout also gets the press point.
    if (CPDE_FreeTextAnnotTBAnnotHandler* box = boxFamilyOf(annot)) {
        box->ResizeCommit(pageView, freeText(annot), handle, release);
        return;
    }
    if (m_callout && SubHandlerOf(annot) == m_callout.get()) {
        m_callout->FinishDrag(pageView, freeText(annot), handle, press, release);
        return;
    }
    CPDE_MarkupAnnotHandler::OnDragVertex(pageView, annot, handle, press, release);
}

void CPDE_FreeTextAnnotHandler::OnDragRelease(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& release)
{
    // FinishDrag has already completed a callout drag in OnDragVertex, so nothing is done here.
    // The other kinds with a handler just have the whole window redrawn, and the base handler runs
    // for kinds without one.
    if (m_callout && SubHandlerOf(annot) == m_callout.get())
        return;
    if (SubHandlerOf(annot)) {
        if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
            window->update();
        return;
    }
    CPDE_MarkupAnnotHandler::OnDragRelease(pageView, annot, handle, press, release);
}

void CPDE_FreeTextAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    (void)oldRect;
    CPDE_FreeTextAnnot* text = freeText(annot);
    IPDE_PEPage* page = text ? text->GetPage() : nullptr;
    if (!page || !pageView)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    Rect moved;
    pageView->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, moved);
    // Taken before the rectangle changes; afterwards the old place could no longer be computed for
    // the repaint.
    IntRect oldBox;
    GetViewBBox(&oldBox, pageView, text);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(text);
    CPDE_DateTime date;
    date.SetCurrentTime();
    text->SetModificationDate(date);
    // The device rectangle rounds its edges: the box keeps its size and moves by the offset of
    // the centres.
    const Rect old = text->GetRect();
    // Say the old rectangle is {100, 200, 200, 250} and the converted one {110.4, 219.7, 210.6,
    // 270.1}. The centres are (150, 225) and (160.5, 244.9), so dx is 10.5 and dy 19.9. The target
    // becomes {110.5, 219.9, 210.5, 269.9}, still 100 by 50, whereas the converted rectangle
    // measures 100.2 by 50.4. Repeated moves thus do not change the size.
    const float dx = (moved.x0 + moved.x1) / 2 - (old.x0 + old.x1) / 2;
    const float dy = (moved.y0 + moved.y1) / 2 - (old.y0 + old.y1) / 2;
    const Rect target {old.x0 + dx, old.y0 + dy, old.x1 + dx, old.y1 + dy};
    text->SetRect(target);
    // SetRect changes the rectangle alone; this call brings the remaining geometry, such as a
    // callout line, along by the same offset.
    text->TransformGeometry(Matrix::translate(dx, dy), old, target);
    if (!text->GetAnnotDict().get("DA").isNull())
        text->RegenerateAppearance(0, nullptr);
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(text);
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    // A null undo object means that nothing is to be recorded, and the move stands without an undo
    // step. The item holds both snapshots and the same page as source and target.
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, text))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(page, text->GetAnnotDict(), before, after, page, 1),
            kUndoDocumentStack);
    UpdateFreeTextPopup(text, pageView);
    IntRect newBox;
    GetViewBBox(&newBox, pageView, text);
    // Both places need repainting: the old one to erase the annotation, the new one to show it.
    repaint(pageView, grown(oldBox, 1));
    repaint(pageView, grown(newBox, 1));
    if (doc)
        doc->InvalidateOtherViews(pageView->GetDocView());
    RefreshPropertyBox(m_app);
}

void CPDE_FreeTextAnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    (void)oldRect;
    CPDE_FreeTextAnnot* text = freeText(annot);
    IPDE_PEPage* sourcePage = source ? source->GetPage() : nullptr;
    IPDE_PEPage* targetPage = target ? target->GetPage() : nullptr;
    // The annotation must still belong to the source page; otherwise the matrix and the undo item
    // would describe a move from the wrong page.
    if (!text || !sourcePage || !targetPage || text->GetPage() != sourcePage)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    Rect moved;
    // Converted by the target view, since newRect is in that view's device coordinates. Unlike in
    // OnDragEnd, the converted rectangle is taken as it is and the old size is not restored.
    target->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, moved);
    IntRect oldBox;
    GetViewBBox(&oldBox, source, text);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(text);
    CPDE_DateTime date;
    date.SetCurrentTime();
    text->SetModificationDate(date);
    // The matrix maps the old rectangle to the new one, so the old one has to be read before
    // SetRect overwrites it.
    const Rect old = text->GetRect();
    text->SetRect(moved);
    Matrix matrix;
    GetPageMoveMatrix(matrix, PageDictOf(sourcePage), PageDictOf(targetPage), old, moved);
    text->TransformGeometry(matrix, old, moved);
    text->SetModificationDate(date);
    sourcePage->MoveAnnotToPage(targetPage, text);
    // The outcome of the page change is read from the annotation itself. Related annotations, the
    // undo item and the modified mark follow once it really is on the target page.
    if (text->GetPage() != targetPage)
        return;
    text->MoveRelatedToPage(sourcePage, targetPage);
    // Built on the target page: its box and the new "Rotate" shape the appearance.
    if (!text->GetAnnotDict().get("DA").isNull())
        text->RegenerateAppearance(0, nullptr);
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(text);
    IPDE_PEDocument* doc = targetPage->GetDocument();
    if (doc)
        doc->SetModified();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, text))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(
                sourcePage, text->GetAnnotDict(), before, after, targetPage, 1),
            kUndoDocumentStack);
    IntRect newBox;
    GetViewBBox(&newBox, target, text);
    // The old box was measured in the source view and the new one in the target view, so each has
    // to be repainted in its own view.
    repaint(source, grown(oldBox, 1));
    repaint(target, grown(newBox, 1));
    if (doc)
        doc->InvalidateOtherViews(target->GetDocView());
    RefreshPropertyBox(m_app);
}

void CPDE_FreeTextAnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    CPDE_FreeTextAnnot* text = freeText(annot);
    IPDE_PEPage* page = text ? text->GetPage() : nullptr;
    if (!page)
        return;
    // Unlike the drag methods, this one works without a page view. The geometry, the undo item and
    // the property box are handled all the same; the two repaints are left out.
    IntRect oldBox;
    if (pageView)
        GetViewBBox(&oldBox, pageView, text);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(text);
    CPDE_DateTime date;
    date.SetCurrentTime();
    text->SetModificationDate(date);
    const Rect old = text->GetRect();
    text->SetRect(rect);
    Matrix matrix;
    const qx::pdfcore::Object pageDict = PageDictOf(page);
    // The same page dictionary stands for source and target, so the matrix expresses just the
    // change from old to rect, scaling included if the sizes differ.
    GetPageMoveMatrix(matrix, pageDict, pageDict, old, rect);
    text->TransformGeometry(matrix, old, rect);
    if (!text->GetAnnotDict().get("DA").isNull())
        text->RegenerateAppearance(0, nullptr);
    // The pop-up is re-anchored to the annotation's centre, so this has to come after the new
    // rectangle is set. An annotation without a pop-up skips the block.
    if (CPDE_MarkupAnnotPopup* popup = text->GetPopup(0)) {
        popup->ShowNoteRope(0, nullptr);
        popup->UpdateNote(nullptr);
        qx::pdfcore::Point anchor;
        text->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
    }
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(text);
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    // Passed to the undo item: 0 for the four listed reasons, 1 for any other number.
    const int plain =
        operation == 11 || operation == 12 || operation == 13 || operation == 16 ? 0 : 1;
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, text))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(page, text->GetAnnotDict(), before, after, page, plain),
            kUndoDocumentStack);
    if (pageView) {
        IntRect newBox;
        GetViewBBox(&newBox, pageView, text);
        repaint(pageView, grown(oldBox, 1));
        repaint(pageView, grown(newBox, 1));
    }
    RefreshPropertyBox(m_app);
}

void CPDE_FreeTextAnnotHandler::SetAnnotContentRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& content, int operation)
{
    (void)operation;
    CPDE_FreeTextAnnot* text = freeText(annot);
    IPDE_PEPage* page = text ? text->GetPage() : nullptr;
    if (!page)
        return;
    IntRect oldBox;
    if (pageView)
        GetViewBBox(&oldBox, pageView, text);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(text);
    CPDE_DateTime date;
    date.SetCurrentTime();
    text->SetModificationDate(date);
    Rect outer;
    // Here the caller gives the text area, and the outer rectangle is derived from it, the reverse
    // of SetAnnotRect.
    text->RectFromTextRect(&outer, content, 0);
    text->SetRect(outer);
    if (text->GetKind() == FreeTextKind::Callout) {
        qx::pdfcore::Point start, knee, end;
        // The start point of the line stays where it is; the knee and the end are computed anew
        // from it, the new text area and the stored knee offset, so that the line meets the box
        // again.
        text->GetCalloutStart(&start);
        ComputeCalloutElbow(start, content, &knee, &end, text->GetKneeOffset());
        text->SetCalloutLine(start, knee, end);
    }
    // "RD" holds the distance from each outer side to the text area. With outer {95, 200, 200,
    // 250} and content {110, 210, 190, 240} it becomes {15, 10, 10, 10}. It must match the
    // rectangle just set, because the text area is found by insetting "Rect" by these values, and
    // it has to be in place before the appearance is rebuilt.
    text->SetRD({content.x0 - outer.x0, content.y0 - outer.y0, outer.x1 - content.x1,
        outer.y1 - content.y1});
    if (!text->GetAnnotDict().get("DA").isNull())
        text->RegenerateAppearance(0, nullptr);
    if (CPDE_MarkupAnnotPopup* popup = text->GetPopup(0)) {
        popup->ShowNoteRope(0, nullptr);
        popup->UpdateNote(nullptr);
        qx::pdfcore::Point anchor;
        text->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
    }
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc)
        doc->SetModified();
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(text);
    // Here the sizes decide, not the operation number. Going from 100 by 50 to 100 by 50 elsewhere
    // gives 1, going to 120 by 50 gives 0. The comparison is exact, so a tiny rounding difference
    // in width or height also gives 0.
    const int plain =
        before.rect.width() == after.rect.width() && before.rect.height() == after.rect.height()
        ? 1
        : 0;
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, text))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(page, text->GetAnnotDict(), before, after, page, plain),
            kUndoDocumentStack);
    if (pageView) {
        IntRect newBox;
        GetViewBBox(&newBox, pageView, text);
        repaint(pageView, grown(oldBox, 1));
        repaint(pageView, grown(newBox, 1));
    }
    RefreshPropertyBox(m_app);
}

QString* CPDE_FreeTextAnnotHandler::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    // Expects the kind names as in IsToolSupported, with the same capitals; a tool name such as
    // "Textbox" would end in the general title.
    if (kind == "TypeWriter")
        *out = QStringLiteral("Typewritter Properties");
    else if (kind == "TextBox")
        *out = QStringLiteral("TextBox Properties");
    else if (kind == "CallOut")
        *out = QStringLiteral("Callout Properties");
    else
        *out = QStringLiteral("Properties");
    return out;
}

BOOL CPDE_FreeTextAnnotHandler::BeginEditIfAllowed(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_FreeTextAnnot* text = freeText(annot);
    IPDE_PEPage* page = text ? text->GetPage() : nullptr;
    if (!page || !pageView)
        return 0;
    // The checks go from the document to the annotation's flags and then to the kind handler, and
    // the first refusal returns 0 with nothing changed. An annotation already in an edit is
    // refused too, so BeginEdit is not run twice on it.
    if (!CanModify(page->GetDocument(), QByteArrayLiteral("FreeText")))
        return 0;
    if (text->GetFlags() & (kAnnotFlagReadOnly | kAnnotFlagLocked))
        return 0;
    CPDE_FreeTextAnnotBaseAnnotHandler* sub = SubHandlerOf(text);
    if (!sub || sub->IsEditing(text) || !sub->CanBeginEdit(text))
        return 0;
    sub->BeginEdit(pageView, text, 1, 1);
    // The handler is asked again instead of assuming success, since the caller replays the click
    // into the edit on a non-zero result.
    return sub->IsEditing(text);
}
