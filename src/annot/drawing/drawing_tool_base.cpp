/*
 * Carries out the steps the drawing tools have in common, from their marquee to the finished
 * comment. A new annotation passes through stampNewAnnot, addNewPopup and recordCreation in that
 * order, because the last one takes the date and the pop-up dictionary that the first two return.
 * Documents, handlers and the undo interface are looked up through m_app at the time of each call,
 * so nothing but m_app is kept between calls.
 */
#include "annot/drawing/drawing_tool_base.h"

#include "annot/annot_module.h"
#include "annot/date_time.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_settings.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QGuiApplication>

void CPDE_DrawingAnnotToolBase::resetDocuments(const QByteArray& subtype)
{
    if (!m_app)
        return;
    for (int i = 0; i < m_app->CountDocuments(); ++i) {
        IPDE_PEDocument* doc = m_app->GetDocument(i);
        if (!doc)
            continue;
        doc->ClearSelectedAnnots();
        doc->SetFocusAnnot(nullptr, 0);
        doc->InvalidateAnnotsBySubtype(&subtype);
        doc->InvalidateOtherViews(nullptr);
    }
}

BOOL CPDE_DrawingAnnotToolBase::OnChar(unsigned key, unsigned flags)
{
    (void)flags;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    // Ctrl+Z arrives as character 26, Z being the 26th letter. That character alone does not tell
    // undo from redo, so the modifiers are read from the keyboard; with Alt held the key is left
    // unhandled.
    if (key != 26 || !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return 0;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!undo || !doc)
        return 0;
    if (mods & Qt::ShiftModifier)
        undo->Redo(doc);
    else
        undo->Undo(doc);
    return 1;
}

BOOL CPDE_DrawingAnnotToolBase::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // No open document is no reason to leave the tool, whereas CanDrawOnActiveDocument answers 0
    // in that case.
    if (!doc)
        return 1;
    return doc->GetXFAType() != 1 && doc->CheckPermission(0x20) ? 1 : 0;
}

IPDE_SelectionHandler* CPDE_DrawingAnnotToolBase::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_DrawingAnnotToolBase::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

void CPDE_DrawingAnnotToolBase::clearSelectionOf(IPDE_PageView* pv)
{
    if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
}

void CPDE_DrawingAnnotToolBase::showMarquee(IPDE_PageView* pv, const qx::pdfcore::IntRect& rect)
{
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app)) {
        // Without clearing first, the rectangles of earlier pointer positions would stay beside
        // the new one.
        base->ClearDragMarks();
        base->AddDragMarkRect(pv, rect);
    }
}

void CPDE_DrawingAnnotToolBase::selectInMarquee(
    IPDE_PageView* pv, const QByteArray& subtype, const qx::pdfcore::IntRect& rect)
{
    RepaintDeviceRect(pv, rect, 5);
    ClearAnnotDragMarks(m_app);
    SelectAnnotsInDeviceRect(pv, subtype, rect);
}

void CPDE_DrawingAnnotToolBase::leaveUnlessKept()
{
    // Only 0 leaves the tool: -1, the answer without the drawing module, counts as kept.
    if (DrawingKeepToolSelected(m_app) == 0)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 1, 0);
}

CPDE_DateTime CPDE_DrawingAnnotToolBase::stampNewAnnot(
    CPDE_MarkupAnnot* annot, IPDE_PEDocument* doc, const QString& section, const QString& subject)
{
    annot->SetAuthor(LoadDrawingToolAuthor(m_app, doc, section));
    annot->SetSubject(subject);
    // One time value is both written to the annotation and returned, so that the undo step can set
    // the same creation date again on Redo.
    CPDE_DateTime now;
    now.SetCurrentTime();
    annot->SetCreationDate(now);
    annot->UpdateAppearance();
    return now;
}

qx::pdfcore::Object CPDE_DrawingAnnotToolBase::addNewPopup(
    IPDE_PEPage* page, CPDE_MarkupAnnot* annot)
{
    qx::pdfcore::Object popupDict;
    if (CPDE_MarkupAnnotPopup* popup = annot->GetPopup(1)) {
        popup->UpdateNote(nullptr);
        AnchorNoteAtCenter(annot, popup);
        popup->ResetRect();
        popupDict = popup->GetPopupDict();
        // Looked up first so that the page does not get the same pop-up dictionary twice.
        if (popupDict.isDictionary() && !page->FindAnnotByDict(popupDict))
            page->AddAnnotDict(popupDict, -1);
    }
    return popupDict;
}

void CPDE_DrawingAnnotToolBase::recordCreation(IPDE_PEPage* page, IPDE_PEDocument* doc,
    CPDE_MarkupAnnot* annot, const QString& name, const qx::pdfcore::Object& popupDict,
    const CPDE_DateTime& date)
{
    // Without a recording undo interface there is no step, but the comment is still registered
    // below.
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot)) {
        auto* item = new CPDE_DrawingAnnotUndoCreate(page, annot->GetAnnotDict());
        item->SetName(name);
        item->SetPopupDict(popupDict);
        item->SetCreationDate(date);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(annot);
}
