#include "annot/freetext/freetext_handler.h"

#include "annot/freetext/freetext_annot.h"
#include "host/app.h"
#include "host/tool.h"

CPDE_FreeTextAnnotHandler::CPDE_FreeTextAnnotHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

CPDE_Annot* CPDE_FreeTextAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_FreeTextAnnot(pdfAnnot, page);
}

BOOL CPDE_FreeTextAnnotHandler::IsInteractive(CPDE_Annot*)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Hand" || name == "Annot" || name == "Typewriter" || name == "Textbox" ||
            name == "Callout"
        ? 1
        : 0;
}
