/*
 * Undoes and redoes edits of line comments by exchange: the stored text or points go into the line
 * and the line's previous ones into the item, so the same code serves both directions and only the
 * date differs. The line is looked up by its dictionary on each run, and nothing happens when it
 * is not found. After an exchange the note pop-up follows the line and the views are refreshed.
 */
#include "annot/drawing/line_undo.h"

#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/line_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "widgets/edit_ctrl.h"

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Call it after the change, with the rectangle taken before it: the line's current rectangle is
// read here, and both are invalidated so that the place the line left is repainted too.
void refresh(IPDE_PEPage* page, CPDE_DrawingAnnotLine* line, const Rect& before)
{
    IPDE_PEDocument* doc = page->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    page->InvalidateRectsInOtherViews(nullptr, {before, line->GetRect()});
    page->InvalidateAnnotInOtherViews(nullptr, line);
    if (doc)
        doc->SetModified();
}

void followNote(CPDE_DrawingAnnotLine* line)
{
    if (CPDE_MarkupAnnotPopup* popup = line->GetPopup(0)) {
        AnchorNoteAtCenter(line, popup);
        popup->SetNoteContents(line->GetContentsText(), nullptr);
    }
}

}  // namespace

void SwapLinePoints(CPDE_MarkupAnnot* annot, Point* start, Point* end)
{
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(annot);
    if (!line || !start || !end)
        return;
    // The old points are copied before the setters run and handed back last, so a second call with
    // the same variables restores the first state.
    const Point s = line->GetStartPoint(), e = line->GetEndPoint();
    line->SetStartPoint(start->x, start->y);
    line->SetEndPoint(end->x, end->y);
    line->UpdateAppearance();
    *start = s;
    *end = e;
}

bool CPDE_DrawingAnnotUndoResize::applyToLine(bool undo)
{
    auto* line = m_page ? dynamic_cast<CPDE_DrawingAnnotLine*>(m_page->FindAnnotByDict(m_annotDict))
                        : nullptr;
    if (!line)
        return false;
    const Rect before = line->GetRect();
    const QString contents = line->GetContentsText();
    // The text goes in before SwapLinePoints, because that call regenerates the appearance;
    // followNote comes after it, because the note is anchored to the moved line.
    line->SetContentsText(m_contents);
    SwapLinePoints(line, &m_start, &m_end);
    m_contents = contents;
    followNote(line);
    line->SetModificationDate(undo ? m_oldDate : m_newDate);
    refresh(m_page, line, before);
    return true;
}

void CPDE_DrawingAnnotUndoShowTextInLine::swap(bool undo)
{
    auto* line = m_page ? dynamic_cast<CPDE_DrawingAnnotLine*>(m_page->FindAnnotByDict(m_annotDict))
                        : nullptr;
    if (!line)
        return;
    const Rect before = line->GetRect();
    const QString current = line->GetContentsText();
    line->SetContentsText(m_text);
    m_text = current;
    line->SetModificationDate(undo ? m_oldDate : m_newDate);
    // No points change here, so the appearance has to be regenerated explicitly for the exchanged
    // text.
    line->UpdateAppearance();
    followNote(line);
    refresh(m_page, line, before);
}

void CPDE_DrawingAnnotEditUndoItem::Undo()
{
    // The item does not own the widget; with a null pointer the step does nothing.
    if (m_edit)
        m_edit->Undo();
}

void CPDE_DrawingAnnotEditUndoItem::Redo()
{
    if (m_edit)
        m_edit->Redo();
}
