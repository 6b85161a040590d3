/*
 * Turns a click on the page into an open edit of a new paragraph. The press checks that the point
 * is on the page and hands it to the base tool; the release decides between continuing an open
 * edit, leaving for the hand tool and starting a paragraph. To start one, it stores a record,
 * collects the paragraphs at the point and begins the edit on them. m_objectStarted carries the
 * state from click to click, while the page view, paragraph list and rich edit are shared with the
 * base class, whose handle and drawing code works on them during later moves and paints.
 */
#include "contentedit/ce_add_text_tool.h"

#include "contentedit/ce_module.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "richtext/edit_combination.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"

#include <QGuiApplication>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

constexpr int kCursorBeam = 3;

bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool ctrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

}  // namespace

CPDE_CE_AddTextToolHandler::CPDE_CE_AddTextToolHandler(IPDE_App* app)
    : CPDE_CE_EditToolHandler(app, "ContentAddTextObj", "Add Text")
{
    m_addTextKind = 1;
}

// Gives a box 1 wide and 14 high around the click: a click at (100, 200) yields x from 100 to 101
// and y from 190 to 204.
Rect CPDE_CE_AddTextToolHandler::NewParagraphRect(Point point)
{
    return {point.x, point.y - 10, point.x + 1, point.y + 4};
}

void CPDE_CE_AddTextToolHandler::OnActivate(int parameter)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("CPDE_CE_AddTextToolHandler::OnActivate"));
    CPDE_CE_EditToolHandler::OnActivate(parameter);
    // A paragraph started before the tool was last left belongs to that use: the first click
    // of this one makes a new paragraph rather than switching to the hand tool.
    m_objectStarted = 0;
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr)
        doc->SetSelection(SelectionName(), nullptr);
    if (m_platformHandler)
        m_platformHandler->SetCursor(kCursorBeam);
}

BOOL CPDE_CE_AddTextToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("CPDE_CE_AddTextToolHandler::OnLButtonDown"));
    if (!pv)
        return 0;
    IntRect pageRect;
    pv->GetPageRect(pageRect);
    // QRect leaves out the far edges: on a page 600 wide starting at 0, x 599 is on the page and x
    // 600 is not.
    if (!QRect(pageRect.x0, pageRect.y0, pageRect.width(), pageRect.height()).contains(pt))
        return 0;
    // The base tool's result is dropped, so a press on the page counts as handled whatever the
    // base did with it.
    CPDE_CE_EditToolHandler::OnLButtonDown(pv, flags, pt);
    if (m_app)
        m_app->WriteLog(QStringLiteral("CPDE_CE_AddTextToolHandler::OnLButtonDown:Exit"));
    return 1;
}

BOOL CPDE_CE_AddTextToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (m_app)
        m_app->WriteLog(QStringLiteral("CPDE_CE_AddTextToolHandler::OnLButtonUp"));
    // The base release needs the old value, so it is kept and put back before handing over; on the
    // other paths tracking ends here, even without a view.
    const int tracking = m_tracking;
    m_tracking = 0;
    if (!pv)
        return 0;
    Point p;
    pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
    if (m_bStartEditing) {
        if (m_app)
            m_app->WriteLog(QStringLiteral("CPDE_CE_AddTextToolHandler::OnLButtonUp : "
                                           "[m_bStartEditing && return "
                                           "CPDE_CE_EditToolHandler::OnLButtonUp] "));
        m_tracking = tracking;
        return CPDE_CE_EditToolHandler::OnLButtonUp(pv, flags, pt);
    }
    // No edit is open but a paragraph was started earlier: this click ends the use of the tool
    // instead of adding another paragraph, provided m_returnTool is set.
    if (m_objectStarted && m_returnTool) {
        if (m_app)
            m_app->SetCurrentToolByName("Hand", 0);
        m_objectStarted = 0;
        return 1;
    }

    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    CPDE_CE_Module* module = Module();
    if (!doc || !module || !module->m_paraStore)
        return 1;
    CPDE_CE_ParaRecord record;
    record.rect = NewParagraphRect(p);
    module->m_paraStore->AddParagraph(doc, page, record, true, true);

    m_paragraphs.clear();
    // The page context has to be in place before the edit begins, because the base class works
    // from these members.
    m_pageView = pv;
    m_pdfPage = page->GetPDFPage();
    m_pdfDocument = doc->GetPDFDocument();
    std::vector<CPDE_CE_ParaHit> hits;
    module->m_paraStore->CollectParagraphsAtPoint(doc, page, true, p, hits);
    if (!hits.empty()) {
        if (!BeginContentEdit(hits, pv, p, true)) {
            // Back to the state before the click: with m_objectStarted at 0, the next click tries
            // a new paragraph rather than switching tools.
            ResetCurrentParagraph();
            m_paragraphs.clear();
            m_objectStarted = 0;
            if (m_app)
                m_app->WriteLog(QStringLiteral(
                    "CPDE_CE_AddTextToolHandler::OnLButtonUp Failed in Func: StartEditing"));
            return 1;
        }
        // Cleared on purpose: a view that is still null after the selection call means no
        // paragraph was selected, and the chain's focused edit is then made the current one.
        m_pageView = nullptr;
        SelectParagraphAtPoint(pv, p);
        IFX_EditCombiation* chain = m_richEdit->GetCombination();
        if (!m_pageView)
            SetCurrentParagraph(chain ? chain->GetFocusIndex() : 0);
        if (chain && m_richEdit->EditOfParagraph(pv, m_currentParagraphId)) {
            // The release acts as the press for the new edit, which did not exist when the button
            // went down.
            chain->OnMouseDown(p, shiftHeld(), ctrlHeld());
            if (!m_formatTools)
                m_formatTools = GetFormatTools(m_app);
            if (m_formatTools)
                chain->SetRichFontSize(m_formatTools->GetFontSize());
        }
    }
    if (m_platformHandler)
        m_platformHandler->SetCursor(kCursorBeam);
    m_imageDelegate = nullptr;
    m_objectStarted = 1;
    if (m_app)
        m_app->WriteLog(QStringLiteral(
            "CPDE_CE_AddTextToolHandler::OnLButtonUp : [!m_bStartEditing && exit] "));
    return 1;
}

BOOL CPDE_CE_AddTextToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (m_platformHandler)
        m_platformHandler->SetCursor(kCursorBeam);
    if (!m_richEdit || !m_richEdit->GetCombination() || !m_pageView || !pv)
        return 1;
    Point p;
    pv->DevicePointToPage(pt.x(), pt.y(), &p.x, &p.y);
    if (!m_tracking) {
        // No button is down, so the move only updates the handle and cursor; null is passed
        // because the paragraph's id is not needed.
        if (pv->GetPage())
            HitTestBoxHandles(p, pv->GetPage()->GetPageIndex(), nullptr);
    } else if (m_boxDragging) {
        // Takes the device point, not the page point, because the drag is clamped and drawn in
        // device pixels.
        DragBoxHandle(pt);
    } else if (m_currentBox && !normalized(*m_currentBox).isEmpty()) {
        m_richEdit->GetCombination()->OnMouseMove(p, shiftHeld(), ctrlHeld());
        RefreshPageView(pv, false);
    }
    return 1;
}

void CPDE_CE_AddTextToolHandler::Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int)
{
    // The edited document may be gone since the last paint, so the edit is ended first and
    // m_richEdit is tested again below.
    if (m_richEdit && !EditDocumentAlive())
        FinishContentEdit(0);
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    // A view of another document must not show this edit, hence the comparison with
    // m_editDocument.
    if (m_pageView && m_richEdit && page && page->GetDocument() == m_editDocument)
        m_richEdit->Draw(dc, device, QColor(0xAA, 0xAA, 0xAA));
}
