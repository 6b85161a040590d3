#include "annot/drawing/drawing_tool_base.h"

#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"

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
