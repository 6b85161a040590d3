/*
 * Replays undo and redo steps of open paragraph edits and then brings frames and screen back in
 * line with the result. One item steps a single edit, one steps a chain of edits, and one puts
 * back stored boxes instead of calling the edits' own undo. Undo and Redo of each item meet in its
 * Step, where false goes back and true goes forward. The items keep plain pointers to edits, views
 * and the tool, so those must outlive any step.
 */
#include "contentedit/ce_undo_items.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

namespace {

// A null app or a module of another type gives null, which is why each Step tests m_tool before
// using it.
CPDE_CE_EditToolHandler* editTool(IPDE_App* app)
{
    auto* module =
        app ? dynamic_cast<CPDE_CE_Module*>(app->GetModuleByName("EditContent")) : nullptr;
    return module ? module->m_editTool : nullptr;
}

}  // namespace

CPDE_CE_ParaUndoItem::CPDE_CE_ParaUndoItem(
    IPDE_App* app, IFX_Edit* edit, QString name, IPDE_PageView* pageView)
    : m_edit(edit)
    , m_name(std::move(name))
    , m_pageView(pageView)
    , m_app(app)
    , m_tool(editTool(app))
{}

void CPDE_CE_ParaUndoItem::Step(bool redo)
{
    if (!m_edit)
        return;
    // The box is read before the step as well as after it, because the step can shrink or move the
    // text and the area it leaves needs repainting too.
    const qx::pdfcore::Rect before = m_edit->GetContentRect();
    if (redo)
        m_edit->Redo();
    else
        m_edit->Undo();
    const qx::pdfcore::Rect after = m_edit->GetContentRect();
    if (m_tool) {
        m_tool->SetParagraphContentRect(m_edit, after);
        m_tool->SyncParagraphFrames(true);
    }
    if (!m_pageView)
        return;
    qx::pdfcore::IntRect a;
    qx::pdfcore::IntRect b;
    m_pageView->PageRectToDevice(before, &a);
    m_pageView->PageRectToDevice(after, &b);
    // One rectangle covers both states with 5 pixels around it: spans of 10 to 50 and 10 to 80
    // give an update from 5 to 85.
    const QRect both = QRect(a.x0, a.y0, a.width(), a.height())
                           .united(QRect(b.x0, b.y0, b.width(), b.height()))
                           .adjusted(-5, -5, 5, 5);
    if (QWidget* window = m_pageView->GetWindow())
        window->update(both);
}

CPDE_CE_ParaCombinationUndoItem::CPDE_CE_ParaCombinationUndoItem(IPDE_App* app, QString name)
    : m_name(std::move(name))
    , m_app(app)
    , m_tool(editTool(app))
{}

void CPDE_CE_ParaCombinationUndoItem::Step(bool redo)
{
    // The chain arrives through SetChain after construction; until then a step does nothing.
    if (!m_chain)
        return;
    if (redo)
        m_chain->Redo();
    else
        m_chain->Undo();
    if (!m_tool)
        return;
    m_tool->SyncParagraphFrames(true);
    // This item stores no page view, so the view that is current at the time of the step is
    // refreshed.
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    if (IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr)
        m_tool->RefreshPageView(pageView, true);
}

CPDE_CE_ParaResizeUndoItem::CPDE_CE_ParaResizeUndoItem(IFX_EditCombiation* chain, int focusIndex,
    IPDE_PageView* pageView, int draggedId, std::vector<int> paragraphIds,
    CPDE_CE_EditToolHandler* tool, int handle)
    : m_chain(chain)
    , m_focusIndex(focusIndex)
    , m_pageView(pageView)
    , m_paragraphIds(std::move(paragraphIds))
    , m_tool(tool)
    , m_draggedId(draggedId)
    , m_handle(handle)
{}

void CPDE_CE_ParaResizeUndoItem::SetBefore(const std::vector<qx::pdfcore::Rect>& boxes,
    const std::vector<qx::pdfcore::Rect>& plates, int caret)
{
    m_before = {boxes, plates, caret};
}

void CPDE_CE_ParaResizeUndoItem::SetAfter(const std::vector<qx::pdfcore::Rect>& boxes,
    const std::vector<qx::pdfcore::Rect>& plates, int caret)
{
    m_after = {boxes, plates, caret};
}

void CPDE_CE_ParaResizeUndoItem::Step(bool redo)
{
    const Side& side = redo ? m_after : m_before;
    // A side with a caret but no boxes and plates records only a focus, so the step restores that
    // and ends at the next test.
    if (side.caret >= 0 && m_tool && side.boxes.empty() && side.plates.empty())
        m_tool->FocusParagraph(m_focusIndex, side.caret);
    if (!m_pageView || !m_chain || side.boxes.empty() || side.plates.empty())
        return;
    for (int i = 0; i < m_chain->CountEdits(); ++i) {
        const size_t k = size_t(i);
        // Plates, boxes and ids run parallel to the chain's edits; the loop ends at the shortest
        // of them.
        if (k >= side.plates.size() || k >= side.boxes.size() || k >= m_paragraphIds.size())
            break;
        IFX_Edit* edit = m_chain->GetEdit(unsigned(i));
        // Taken before the plate changes, so that the area the text is leaving gets repainted.
        const qx::pdfcore::Rect old = edit->GetContentRect();
        edit->SetPlateRect(side.plates[k], true, 0);
        if (m_tool)
            m_tool->SetParagraphFrame(m_paragraphIds[k], side.plates[k], side.boxes[k], edit);
        qx::pdfcore::IntRect d;
        if (m_pageView->PageRectToDevice(old, &d)) {
            if (QWidget* window = m_pageView->GetWindow())
                window->update(QRect(d.x0, d.y0, d.width(), d.height()).adjusted(-10, -10, 10, 10));
        }
    }
    if (m_handle == 9 && size_t(m_focusIndex) < side.plates.size() && m_focusIndex >= 0) {
        if (IFX_Edit* edit = m_chain->GetEdit(unsigned(m_focusIndex)))
            edit->SetPlateRect(side.plates[size_t(m_focusIndex)], true, 0);
    }
    if (side.caret >= 0 && m_tool)
        m_tool->FocusParagraph(m_focusIndex, side.caret);
    if (m_tool) {
        m_tool->SyncParagraphFrames(false);
        m_tool->RefreshPageView(m_pageView, true);
    }
}
