/*
 * Chooses the class of a new polygon object by the name of the application's current tool, not by
 * the annotation's own data. With no application or no current tool the name is empty and a plain
 * polygon results.
 */
#include "annot/drawing/polygon_handler.h"

#include "annot/drawing/polygon_annot.h"
#include "host/app.h"
#include "host/tool.h"

CPDE_Annot* CPDE_DrawingAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    const QByteArray name = tool ? tool->GetName() : QByteArray();
    if (name == "Cloudy")
        return new CPDE_DrawingAnnotCloudy(pdfAnnot, page);
    if (name == "Area")
        return new CPDE_DrawingAnnotArea(pdfAnnot, page);
    return new CPDE_DrawingAnnotPolygon(pdfAnnot, page);
}

QString* CPDE_DrawingAnnotHandler::GetPropertiesTitle(QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("Polygon Properties");
    return out;
}
