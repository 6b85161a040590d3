#include "annot/drawing/polyline_handler.h"

#include "annot/drawing/polyline_annot.h"
#include "host/app.h"
#include "host/tool.h"

CPDE_Annot* CPDE_DrawingAnnotPolyLineAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (tool && tool->GetName() == "Perimeter")
        return new CPDE_DrawingAnnotPerimeter(pdfAnnot, page);
    return new CPDE_DrawingAnnotPolyLine(pdfAnnot, page);
}

QString* CPDE_DrawingAnnotPolyLineAnnotHandler::GetPropertiesTitle(
    QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("PolyLine Properties");
    return out;
}
