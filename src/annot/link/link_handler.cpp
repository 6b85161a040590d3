/*
 * Answers the host's calls about links by asking for the current tool at that moment and passing
 * the work to the designer or the filler. No mode is stored, so a tool change takes effect at the
 * next call, even between a button press and its release. The callbacks of a running drag skip
 * that question and go straight to the designer. Creating, deleting, hit testing, page actions and
 * the clipboard are handled here. Deleting and pasting both repaint the other views, mark the
 * document modified and, if the undo service exists, record an item on the document's stack.
 */
#include "annot/link/link_handler.h"

#include "annot/action_handler.h"
#include "annot/annot_module.h"
#include "annot/link/link_annot.h"
#include "annot/link/link_geometry.h"
#include "annot/link/link_undo.h"
#include "annot/note/annot_clipboard.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using IntRect = qx::pdfcore::IntRect;

namespace {

// Moves each side outwards by the same amount in page units: {10, 10, 50, 30} grown by 5 gives {5,
// 5, 55, 35}. The corners must be ordered, x0 <= x1 and y0 <= y1; with swapped corners the
// rectangle would shrink instead.
Rect grown(const Rect& r, float by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

}  // namespace

CPDE_LinkAnnotHandler::CPDE_LinkAnnotHandler(IPDE_App* app)
    : m_app(app)
    , m_filler(new CPDE_LinkAnnotFiller(app))
    , m_designer(new CPDE_LinkAnnotDesigner(app))
{}

CPDE_LinkAnnotHandler::~CPDE_LinkAnnotHandler()
{
    delete m_filler;
    delete m_designer;
}

BOOL CPDE_LinkAnnotHandler::IsEditMode()
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    // Tools are recognised by name, so a renamed or new editing tool must also be entered here, or
    // links fall back to the filler under it. No application or no current tool counts as not
    // editing.
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == "Rectangle Link Tool" || name == "Quadrilateral Link Tool"
        ? 1
        : 0;
}

BOOL CPDE_LinkAnnotHandler::IsInteractive(CPDE_Annot*)
{
    // Under the hand tool a link can be followed and under the editing tools it can be changed;
    // under other tools it does not react.
    return (m_app && m_app->IsHandToolCurrent()) ? 1 : IsEditMode();
}

BOOL CPDE_LinkAnnotHandler::IsToolSupported(const QByteArray&)
{
    return IsEditMode();
}

CPDE_Annot* CPDE_LinkAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_LinkAnnot(pdfAnnot, page);
}

// Does nothing unless the annotation sits on a page that belongs to a document. The order matters:
// the rectangle and dictionary are read while the annotation still exists, then it is deleted, and
// the repaint comes last so that it shows the page without the link.
void CPDE_LinkAnnotHandler::DeleteAnnot(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    // A copy, because the annotation must not be touched after the page has deleted it, yet its
    // old area still has to be repainted.
    const Rect rect = annot->GetRect();
    auto* item = new CPDE_LinkAnnotUndoCreate(
        page, annot->GetAnnotDict(), CPDE_LinkAnnotUndoCreate::kDeleted);
    item->m_name = QStringLiteral("Delete Link");
    // The undo service takes the item over; without one nobody else would free it, so it is
    // released here.
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    page->DeleteAnnot(annot);
    page->InvalidateRectsInOtherViews(nullptr, {grown(rect, 5)});
    // The link's own document changed, whichever document is active.
    doc->SetModified();
}

IntRect* CPDE_LinkAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    return IsEditMode() ? m_designer->GetViewBBox(out, pageView, annot)
                        : m_filler->GetViewBBox(out, pageView, annot);
}

// The point must first lie in the link's rectangle widened by a few pixels. For a link without a
// single quadrilateral that decides the answer. For a quadrilateral it only rejects distant points
// early, and the point must then be close to an edge or inside the outline.
BOOL CPDE_LinkAnnotHandler::HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    if (!link || !pageView)
        return 0;
    const Rect rect = link->GetRect();
    float px = 0, py = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &px, &py);
    IntRect device;
    pageView->PageRectToDevice(rect, &device);
    // The margin is added in device pixels and the result is mapped back to the page, so it stays
    // 5 pixels wide on screen at any zoom: 2.5 points at 2 pixels per point, 10 points at half a
    // pixel per point.
    Rect catchArea;
    pageView->DeviceRectToPage(
        device.x0 - 5, device.y0 - 5, device.x1 + 5, device.y1 + 5, catchArea);
    const bool inCatch =
        IsPointInFloatRect(px, py, catchArea.x0, catchArea.x1, catchArea.y0, catchArea.y1);
    // A hit in edit mode also sets the cursor of the page window, so this test has a side effect.
    // A missing service, cursor or window leaves the cursor alone and does not change the answer.
    auto hit = [&]() {
        if (IsEditMode())
            if (IPDE_Annot* services = GetBaseAnnotInterface(m_app))
                if (const QCursor* cursor = services->GetCursor(1))
                    if (QWidget* window = pageView->GetWindow())
                        window->setCursor(*cursor);
        return BOOL(1);
    };
    if (!link->HasSingleQuad())
        return inCatch ? hit() : 0;
    if (!inCatch)
        return 0;
    float tolerance = 0;
    // The grab band grows with the border: a width of 2 gives 12 pixels, which at 96 pixels per
    // inch is 9 points. Halving makes it 4.5 points to either side of the edge.
    PixelsToPoints(link->GetBorderWidth() + 10, &tolerance, kPointUnit);
    tolerance /= 2;
    std::vector<QPointF> p;
    link->GetQuadPoints(p);
    // The modulo joins the last corner to the first, so four corners give the edges 0-1, 1-2, 2-3
    // and 3-0. An empty list skips the loop.
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF a = p[i], b = p[(i + 1) % p.size()];
        const float left = float(std::min(a.x(), b.x())) - tolerance;
        const float right = float(std::max(a.x(), b.x())) + tolerance;
        const float bottom = float(std::min(a.y(), b.y())) - tolerance;
        const float top = float(std::max(a.y(), b.y())) + tolerance;
        // A point can lie close to the line through two corners and still be far beyond them; the
        // widened box of the edge rules that out before the distance is compared.
        if (IsPointInFloatRect(px, py, left, right, bottom, top) &&
            PointToLineDistance(px, py, float(a.x()), float(a.y()), float(b.x()), float(b.y())) <=
                tolerance)
            return 1;
    }
    return IsPointInPolygon(px, py, p) ? hit() : 0;
}

void CPDE_LinkAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    IsEditMode() ? m_designer->OnDraw(args) : m_filler->OnDraw(args);
}

void CPDE_LinkAnnotHandler::OnMouseEnter(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!IsEditMode())
        m_filler->OnMouseEnter(pageView, annot);
}

void CPDE_LinkAnnotHandler::OnMouseLeave(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!IsEditMode())
        m_filler->OnMouseLeave(pageView, annot);
}

BOOL CPDE_LinkAnnotHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? m_designer->OnLButtonDown(pageView, annot, nFlags, point)
                        : m_filler->OnLButtonDown(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // In edit mode the release is answered with 1 and goes no further, so clicking a link while
    // editing does not follow it.
    return IsEditMode() ? 1 : m_filler->OnLButtonUp(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnLButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? 1 : m_filler->OnLButtonDblClk(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? m_designer->OnMouseMove(pageView, annot, nFlags, point)
                        : m_filler->OnMouseMove(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnMouseWheel(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, short zDelta, const QPoint& point)
{
    return IsEditMode() ? 0 : m_filler->OnMouseWheel(pageView, annot, nFlags, zDelta, point);
}

BOOL CPDE_LinkAnnotHandler::OnRButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? 1 : m_filler->OnRButtonDown(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnRButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? 1 : m_filler->OnRButtonUp(pageView, annot, nFlags, point);
}

BOOL CPDE_LinkAnnotHandler::OnRButtonDblClk(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    return IsEditMode() ? 0 : m_filler->OnRButtonDblClk(pageView, annot, nFlags, point);
}

void CPDE_LinkAnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    // For the designer, selection and focus changes are a matter of repainting; the filler gets
    // them as real events.
    IsEditMode() ? m_designer->Repaint(annot) : m_filler->OnDeselected(annot);
}

void CPDE_LinkAnnotHandler::OnSelected(CPDE_Annot* annot)
{
    IsEditMode() ? m_designer->Repaint(annot) : m_filler->OnSelected(annot);
}

BOOL CPDE_LinkAnnotHandler::OnSetFocus(CPDE_Annot* annot)
{
    if (!IsEditMode())
        return m_filler->OnSetFocus(annot);
    m_designer->Repaint(annot);
    return 1;
}

BOOL CPDE_LinkAnnotHandler::OnKillFocus(CPDE_Annot* annot)
{
    if (!IsEditMode())
        return m_filler->OnKillFocus(annot);
    m_designer->Repaint(annot);
    return 1;
}

// Runs the link's own page action: the "PO" entry of its additional actions with trigger 6 when
// the page opens, "PC" with trigger 7 when it closes. Links without an "AA" entry leave at once.
void CPDE_LinkAnnotHandler::runPageAction(IPDE_PageView* pageView, CPDE_Annot* annot, bool open)
{
    if (!annot || !pageView || m_inPageAction || !annot->GetAnnotDict().contains("AA"))
        return;
    const Object action = annot->GetAADict().get(open ? "PO" : "PC");
    IPDE_PEPage* page = pageView->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    CPDE_ActionHandler* executor = m_app ? m_app->GetActionHandler() : nullptr;
    if (!action.isDictionary() || !doc || !executor)
        return;
    // The action may itself open or close pages and so lead back here. While the flag is set such
    // nested calls return at once, which prevents endless recursion.
    m_inPageAction = 1;
    executor->DoTriggeredAction(action, open ? 6 : 7, doc, doc->GetCurrentDocView());
    m_inPageAction = 0;
}

void CPDE_LinkAnnotHandler::OnPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    runPageAction(pageView, annot, true);
}

void CPDE_LinkAnnotHandler::OnPageClose(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    runPageAction(pageView, annot, false);
}

int CPDE_LinkAnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // Outside edit mode the answer is 0 whatever the point, so the designer's handles cannot be
    // grabbed under the hand tool.
    return IsEditMode() ? m_designer->GetDragHandleAt(pageView, annot, point) : 0;
}

BOOL CPDE_LinkAnnotHandler::OnMoveFeedback(IPDE_PageView* pageView, CPDE_Annot* annot,
    const IntRect& previous, const IntRect& next, BOOL first)
{
    return m_designer->OnDragResize(pageView, annot, previous, next, first);
}

void CPDE_LinkAnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot, int handle,
    const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    m_designer->OnDragging(pageView, annot, handle, press, previous, current, first);
}

void CPDE_LinkAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_designer->OnDragEnd(pageView, annot, oldRect, newRect);
}

void CPDE_LinkAnnotHandler::OnDragVertex(
    IPDE_PageView* pageView, CPDE_Annot* annot, int handle, const QPoint&, const QPoint&)
{
    m_designer->OnDragVertex(pageView, annot, handle);
}

// Answers 1 for a link with a single quadrilateral and 0 for other links and annotations of
// another type. The rectangles play no part in the decision.
BOOL CPDE_LinkAnnotHandler::OnDrawDragFeedback(
    IPDE_PageView*, CPDE_Annot* annot, const IntRect&, const IntRect&, BOOL)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(annot);
    return link ? link->HasSingleQuad() : 0;
}

void CPDE_LinkAnnotHandler::MoveAnnotToPage(IPDE_PageView* source, IPDE_PageView* target,
    CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    m_designer->MoveAnnotToPage(source, target, annot, oldRect, newRect);
}

void CPDE_LinkAnnotHandler::SetAnnotRect(
    IPDE_PageView* pageView, CPDE_Annot* annot, const Rect& rect, int operation)
{
    m_designer->SetAnnotRect(pageView, annot, rect, operation);
}

BOOL CPDE_LinkAnnotHandler::CanApplyFormatTool(int toolKind, void*)
{
    return m_designer->CanApplyFormatTool(toolKind);
}

BOOL CPDE_LinkAnnotHandler::CanModify(IPDE_PEDocument* document, const QByteArray&)
{
    // Either permission bit is enough, 32 or 8; a null document gives 0.
    return document && (document->CheckPermission(32) || document->CheckPermission(8)) ? 1 : 0;
}

// Writes the annotation as a new "Annot" element of m_items. The returned node is a handle into
// that document, so it must not be used after the handler is gone. A null annotation or a failed
// write gives an empty node.
pugi::xml_node CPDE_LinkAnnotHandler::CopyToClipboard(CPDE_Annot* annot)
{
    if (!annot)
        return {};
    CPDE_AnnotClipboard writer;
    pugi::xml_node element = m_items.append_child("Annot");
    if (!writer.WriteAnnot(annot->GetAnnotDict(), element)) {
        // Takes the half-written element out again, so a failure leaves nothing behind in m_items.
        m_items.remove_child(element);
        return {};
    }
    return element;
}

// Adds a new link to the target page, fills its dictionary from the item, moves it to the target
// rectangle and only then records the undo item, when the geometry is final. Answers null if no
// link could be made or read.
CPDE_Annot* CPDE_LinkAnnotHandler::PasteFromClipboard(
    pugi::xml_node item, IPDE_PEPage* target, const Rect& targetRect)
{
    auto* link = dynamic_cast<CPDE_LinkAnnot*>(AddClipboardItemAnnot(item, target));
    if (!link)
        return nullptr;
    IPDE_PEDocument* doc = target->GetDocument();
    CPDE_AnnotClipboard reader(*doc->GetPDFDocument());
    if (!reader.ReadAnnot(item, link->GetAnnotDict())) {
        // An unreadable item must not leave a link without a rectangle on the page.
        target->DeleteAnnot(link);
        return nullptr;
    }
    // A quadrilateral has corner points besides its rectangle, so these must travel by the same
    // distance, or the outline would stay at the place it was copied from.
    if (link->HasSingleQuad()) {
        IPDE_DocView* view = doc->GetCurrentDocView();
        IPDE_PageView* pageView = view ? view->GetPageView(target->GetPageIndex()) : nullptr;
        if (pageView) {
            IntRect from, to;
            pageView->PageRectToDevice(link->GetRect(), &from);
            pageView->PageRectToDevice(targetRect, &to);
            // The shift runs from centre to centre in pixels. With x from 100 to 200 in the source
            // and 300 to 400 in the target, the centres are 150 and 350 and dx is 200.
            const int dx = (to.x0 + to.x1) / 2 - (from.x0 + from.x1) / 2;
            const int dy = (to.y0 + to.y1) / 2 - (from.y0 + from.y1) / 2;
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // Mapping both (0, 0) and (dx, dy) and subtracting cancels the view's origin. What
            // remains is the pure shift in page units, which can be added to each corner.
            pageView->DevicePointToPage(0, 0, &x0, &y0);
            pageView->DevicePointToPage(dx, dy, &x1, &y1);
            std::vector<QPointF> points;
            link->GetQuadPoints(points);
            for (QPointF& p : points)
                p += QPointF(x1 - x0, y1 - y0);
            link->SetQuadPoints(points);
            link->ResetAppearance();
        }
    }
    link->SetRect(targetRect);
    link->ResetAppearance();
    target->InvalidateAnnotInOtherViews(nullptr, link);
    doc->SetModified();
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc,
            new CPDE_LinkAnnotUndoCreate(
                target, link->GetAnnotDict(), CPDE_LinkAnnotUndoCreate::kCreated),
            kUndoDocumentStack);
    return link;
}
