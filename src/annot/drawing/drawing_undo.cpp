#include "annot/drawing/drawing_undo.h"

#include "annot/drawing/square_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/app.h"
#include "host/pe_document.h"

using qx::pdfcore::Rect;

CPDE_DrawingAnnotUndoResize::CPDE_DrawingAnnotUndoResize(
    IPDE_PEPage* page, const qx::pdfcore::Object& annotDict)
    : m_page(page)
    , m_annotDict(annotDict)
{}

void CPDE_DrawingAnnotUndoResize::apply(bool undo)
{
    auto* square = m_page
        ? dynamic_cast<CPDE_DrawingAnnotSquare*>(m_page->FindAnnotByDict(m_annotDict))
        : nullptr;
    if (!square)
        return;
    const Rect before = square->GetRect();
    if (!m_rect.isEmpty()) {
        const Rect current = m_wholeRect ? square->GetRect() : square->GetDrawnRect();
        if (m_wholeRect)
            square->SetRect(m_rect);
        else
            square->SetDrawnRect(m_rect);
        m_rect = current;
    }
    square->UpdateAppearance();
    square->SetModificationDate(undo ? m_oldDate : m_newDate);
    if (CPDE_MarkupAnnotPopup* popup = square->GetPopup(0)) {
        qx::pdfcore::Point anchor;
        square->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
    }
    IPDE_PEDocument* doc = m_page->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    const std::vector<Rect> areas {before, square->GetRect()};
    m_page->InvalidateRectsInOtherViews(nullptr, areas);
    m_page->InvalidateAnnotInOtherViews(nullptr, square);
    if (doc)
        doc->SetModified();
}
