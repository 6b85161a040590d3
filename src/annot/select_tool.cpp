/*
 * Selects annotations by dragging a rectangle over a page. The press records the start point and
 * the page view, each move rebuilds the rectangle and hands it to the manager's drag mark, and the
 * release passes it to SelectAnnotsInRect and resets the state. A right press and EndMarquee
 * finish a running drag through the same OnLButtonUp, so selection and cleanup stay in one place.
 * From press to release the code works with the stored m_pageView, not with the view that later
 * events bring.
 */
#include "annot/select_tool.h"

#include "annot/annot.h"
#include "annot/annot_handler_mgr.h"
#include "annot/annot_services.h"

#include "editing/format_tools.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"
#include "view/page_wnd_input.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

namespace {

using qx::pdfcore::IntRect;
using qx::view::MK_CONTROL;
using qx::view::MK_SHIFT;

constexpr std::uint32_t kPermissionModify = 8;

IPDE_PEDocument* documentOf(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

IntRect pageRectOf(IPDE_PageView* pv)
{
    IntRect r;
    pv->GetPageRect(r);
    return r;
}

// Repaints the rectangle grown by 3 pixels on every side.
void repaintGrown(IPDE_PageView* pv, const IntRect& r)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update(QRect(r.x0 - 3, r.y0 - 3, r.width() + 6, r.height() + 6));
}

bool anyLockedSelected(IPDE_PEDocument* doc)
{
    // Selected entries that are not a CPDE_Annot are passed over, so they never count as locked.
    for (int i = 0; i < doc->CountSelectedAnnots(); ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(doc->GetSelectedAnnot(i)))
            if (annot->GetFlags() & kAnnotFlagLocked)
                return true;
    return false;
}

}  // namespace

void CPDE_AnnotSelectToolHandler::repaintAll()
{
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr)
        doc->InvalidateOtherViews(nullptr);
}

void CPDE_AnnotSelectToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    repaintAll();
}

void CPDE_AnnotSelectToolHandler::OnDeactivate()
{
    repaintAll();
}

BOOL CPDE_AnnotSelectToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // The whole && chain is the condition of the ?: operator; no active document, XFA type 1 or a
    // missing permission each give 0.
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(kPermissionModify) ? 1 : 0;
}

BOOL CPDE_AnnotSelectToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    IPDE_PEDocument* doc = documentOf(pv);
    if (!doc)
        return 0;
    // With Ctrl or Shift held the clearing is skipped, so what was selected before is not dropped
    // by the press.
    if (!(flags & (MK_CONTROL | MK_SHIFT))) {
        doc->ClearSelection(1);
        doc->SetFocusAnnot(nullptr, 0);
    }
    // The page clicked with this tool takes annotation commands (Paste) from now on.
    if (doc->GetSelectionHandlerName() != "Annotation")
        doc->SetSelection(QByteArrayLiteral("Annotation"), nullptr);
    if (m_mgr)
        m_mgr->DragMark().Clear();
    const IntRect page = pageRectOf(pv);
    // A press beside the page has already cleared the selection and switched the selection handler
    // at this point; it only starts no marquee and answers 0.
    if (pt.x() < page.x0 || pt.x() >= page.x1 || pt.y() < page.y0 || pt.y() >= page.y1)
        return 0;
    m_tracking = 1;
    m_start = pt;
    m_pageView = pv;
    // Stays empty until the pointer moves, so a plain click selects nothing in OnLButtonUp.
    m_rect = {};
    return 1;
}

BOOL CPDE_AnnotSelectToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        if (window->cursor().shape() != Qt::ArrowCursor)
            window->setCursor(Qt::ArrowCursor);
    if (!m_tracking || !m_pageView)
        return 1;
    // Sorts the corners, so that dragging in any direction gives a proper rectangle: from
    // (200,150) to (120,180) it is {120,150,200,180}.
    IntRect rect {std::min(m_start.x(), pt.x()), std::min(m_start.y(), pt.y()),
        std::max(m_start.x(), pt.x()), std::max(m_start.y(), pt.y())};
    // Clipped to the page where the drag began, even when the pointer has left it.
    rect = rect.intersected(pageRectOf(m_pageView));
    if (rect == m_rect)
        return 1;
    if (m_mgr) {
        m_mgr->DragMark().Clear();
        m_mgr->DragMark().AddRect(m_pageView, rect);
    }
    // Both areas are needed: the old one wipes the mark where the rectangle shrank, the new one
    // draws it where it grew. m_rect may change only after this.
    repaintGrown(m_pageView, m_rect);
    repaintGrown(m_pageView, rect);
    m_rect = rect;
    return 1;
}

BOOL CPDE_AnnotSelectToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    // Read before m_pageView is reset below. Without a running drag it is null, and the check for
    // locked annotations is skipped.
    IPDE_PEDocument* doc = documentOf(m_pageView);
    if (m_tracking && m_pageView) {
        if (m_mgr)
            m_mgr->DragMark().Clear();
        if (m_annot && !m_rect.isEmpty())
            m_annot->SelectAnnotsInRect(m_pageView, m_rect);
        repaintGrown(m_pageView, m_rect);
    }
    // Runs after SelectAnnotsInRect, so that annotations just caught by the marquee count too. One
    // locked annotation is enough to switch off the format and property tools.
    if (doc && anyLockedSelected(doc)) {
        if (IPDE_FormatTools* format = GetFormatTools(m_app))
            format->EnableAllFeatures(0);
        if (IPDE_PropertyTools* property = GetPropertyTools(m_app))
            property->SetEnabled(0);
    }
    m_tracking = 0;
    m_pageView = nullptr;
    m_rect = {};
    return 1;
}

BOOL CPDE_AnnotSelectToolHandler::OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    // A right press during a drag completes the selection first; the answer is 0 with or without a
    // marquee.
    if (m_tracking)
        OnLButtonUp(pv, flags, pt);
    return 0;
}

void CPDE_AnnotSelectToolHandler::EndMarquee()
{
    if (!m_tracking || !m_pageView)
        return;
    QPoint pt = QCursor::pos();
    if (QWidget* window = m_pageView->GetWindow())
        pt = window->mapFromGlobal(pt);
    // OnLButtonUp does not use the point, so the rectangle selected is the one of the last
    // OnMouseMove.
    OnLButtonUp(m_pageView, 0, pt);
}

IPDE_SelectionHandler* CPDE_AnnotSelectToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName(QByteArrayLiteral("Annotation")) : nullptr;
}

IReader_MousePtHandler* CPDE_AnnotSelectToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName(QByteArrayLiteral("Annotation&GuidesLine"))
                 : nullptr;
}
