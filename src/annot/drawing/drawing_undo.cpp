/*
 * Replays resizing, moving to another page and creating a drawing comment, in both directions. The
 * steps keep the annotation's dictionary and look the object up on its page again at each run,
 * since undoing a creation deletes the object and Redo gets one from the same dictionary. A step
 * that finds no fitting annotation changes nothing; otherwise geometry, dates and pop-up are
 * restored before the views are repainted and the document is marked modified.
 */
#include "annot/drawing/drawing_undo.h"

#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/framed_annot.h"
#include "annot/drawing/line_undo.h"
#include "annot/drawing/vertex_annot.h"
#include "annot/markup/markup_annot.h"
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
    if (applyToLine(undo))
        return;
    CReader_Annot* found = m_page ? m_page->FindAnnotByDict(m_annotDict) : nullptr;
    auto* framed = dynamic_cast<CPDE_DrawingAnnotFramed*>(found);
    auto* vertexShape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(found);
    CPDE_MarkupAnnot* square = framed ? static_cast<CPDE_MarkupAnnot*>(framed) : vertexShape;
    // A null page leaves `found` null too, so m_page can be used without a check from here on.
    if (!square)
        return;
    // Taken before the geometry changes, so that the area the shape leaves is repainted along with
    // its new one.
    const Rect before = square->GetRect();
    if (vertexShape) {
        vertexShape->RestoreVerticesArray(undo ? m_oldVertices : m_newVertices);
        IPDE_PEDocument* doc = m_page->GetDocument();
        vertexShape->UpdateMeasureContents(doc ? doc->GetApp() : nullptr);
    } else if (!m_rect.isEmpty()) {
        // m_rect holds the rectangle to apply next and takes the replaced one in exchange: with A
        // stored and B on the page, undo applies A and stores B, then redo applies B and stores A.
        // The current value must therefore be read before the setter runs.
        const Rect current = m_wholeRect ? framed->GetRect() : framed->GetDrawnRect();
        if (m_wholeRect)
            framed->SetRect(m_rect);
        else
            framed->SetDrawnRect(m_rect);
        m_rect = current;
    }
    square->UpdateAppearance();
    square->SetModificationDate(undo ? m_oldDate : m_newDate);
    if (CPDE_MarkupAnnotPopup* popup = square->GetPopup(0)) {
        AnchorNoteAtCenter(square, popup);
        // Other vertices can change the measured text updated above, so the note is given the
        // contents again.
        if (vertexShape)
            popup->SetNoteContents(square->GetContents(), nullptr);
    }
    IPDE_PEDocument* doc = m_page->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    const std::vector<Rect> areas {before, square->GetRect()};
    m_page->InvalidateRectsInOtherViews(nullptr, areas);
    m_page->InvalidateAnnotInOtherViews(nullptr, square);
    if (doc)
        doc->SetModified();
}

void CPDE_DrawingAnnotUndoMoveToPage::move(bool undo)
{
    IPDE_PEPage* from = undo ? m_target : m_source;
    IPDE_PEPage* to = undo ? m_source : m_target;
    CReader_Annot* found = from ? from->FindAnnotByDict(m_annotDict) : nullptr;
    auto* framed = dynamic_cast<CPDE_DrawingAnnotFramed*>(found);
    auto* vertexShape = dynamic_cast<CPDE_DrawingAnnotVertexShape*>(found);
    CPDE_MarkupAnnot* shape = framed ? static_cast<CPDE_MarkupAnnot*>(framed) : vertexShape;
    if (m_isLine)
        shape = dynamic_cast<CPDE_MarkupAnnot*>(found);
    if (!shape || !to)
        return;
    const Rect before = shape->GetRect();
    const bool withPopup = m_popupDict.isDictionary();
    // The pop-up is taken down on the old page and built again from m_popupDict once the shape is
    // on the new one.
    if (withPopup && shape->GetPopup(0))
        shape->DeletePopup();
    from->MoveAnnotToPage(to, shape);
    if (shape->GetPage() != to)
        return;
    shape->MoveRelatedToPage(from, to);
    if (m_isLine) {
        SwapLinePoints(shape, &m_start, &m_end);
    } else if (vertexShape) {
        vertexShape->RestoreVerticesArray(undo ? m_oldVertices : m_newVertices);
    } else {
        shape->SetRect(m_rect);
        // The rectangle on the page just left, which the opposite step will apply.
        m_rect = before;
    }
    shape->SetModificationDate(undo ? m_oldDate : m_newDate);
    shape->UpdateAppearance();
    if (withPopup) {
        shape->CreatePopup(m_popupDict);
        if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(1)) {
            popup->MoveToPage(from, to);
            // /P names the page an annotation belongs to, so an existing entry has to follow the
            // move.
            if (const qx::pdfcore::Object pageDict = PageDictOf(to);
                m_popupDict.contains("P") && pageDict.isDictionary())
                qx::pdfcore::Object(m_popupDict).set("P", pageDict);
            popup->UpdateNote(nullptr);
            AnchorNoteAtCenter(shape, popup);
            const Rect& r = undo ? m_popupBefore : m_popupAfter;
            // A recorded rectangle overrides the centre anchor set just above; an empty one leaves
            // the note there.
            if (!r.isEmpty()) {
                popup->SetPopupRect(r);
                popup->SetNoteRect(r, nullptr);
            }
            if (popup->IsOpen() && CanShowNote(shape))
                popup->ShowNote(1, nullptr);
        }
    }
    IPDE_PEDocument* doc = to->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    // The shape is no longer on this page, so its old area is passed as a rectangle grown by 5 on
    // each side: x from 100 to 200 becomes 95 to 205.
    from->InvalidateRectsInOtherViews(
        nullptr, {{before.x0 - 5, before.y0 - 5, before.x1 + 5, before.y1 + 5}});
    to->InvalidateAnnotInOtherViews(nullptr, shape);
    if (doc)
        doc->SetModified();
}

void CPDE_DrawingAnnotUndoCreate::Undo()
{
    auto* annot =
        m_page ? dynamic_cast<CPDE_MarkupAnnot*>(m_page->FindAnnotByDict(m_annotDict)) : nullptr;
    if (!annot)
        return;
    const Rect r = annot->GetRect();
    // The pop-up goes too: a note left in /Annots would outlive its comment in the file.
    if (annot->GetPopup(0) || annot->GetAnnotDict().get("Popup").isDictionary()) {
        // Remembered before DeletePopup, so that Redo can rebuild a pop-up that was not recorded
        // at creation.
        if (!m_popupDict.isDictionary())
            m_popupDict = annot->GetAnnotDict().get("Popup");
        annot->DeletePopup();
    }
    m_page->DeleteAnnot(annot);
    m_page->InvalidateRectsInOtherViews(nullptr, {{r.x0 - 5, r.y0 - 5, r.x1 + 5, r.y1 + 5}});
    if (IPDE_PEDocument* doc = m_page->GetDocument())
        doc->SetModified();
}

void CPDE_DrawingAnnotUndoCreate::Redo()
{
    // If the dictionary is already on the page there is nothing to redo, and adding it again would
    // duplicate the comment.
    if (!m_page || m_page->FindAnnotByDict(m_annotDict))
        return;
    auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(m_page->AddAnnotDict(m_annotDict, -1));
    if (!annot)
        return;
    annot->SetCreationDate(m_date);
    annot->SetModificationDate(m_date);
    if (m_popupDict.isDictionary()) {
        if (CPDE_MarkupAnnotPopup* popup = annot->CreatePopup(m_popupDict)) {
            popup->UpdateNote(nullptr);
            AnchorNoteAtCenter(annot, popup);
            if (popup->IsOpen() && CanShowNote(annot))
                popup->ShowNote(1, nullptr);
        }
        if (!m_page->FindAnnotByDict(m_popupDict))
            m_page->AddAnnotDict(m_popupDict, -1);
    }
    IPDE_PEDocument* doc = m_page->GetDocument();
    RefreshPropertyBox(doc ? doc->GetApp() : nullptr);
    m_page->InvalidateAnnotInOtherViews(nullptr, annot);
    if (doc)
        doc->SetModified();
}
