#include "annot/textnote/text_annot_handler.h"

#include "annot/markup/markup_popup.h"
#include "annot/textnote/text_annot.h"
#include "host/app.h"
#include "host/tool.h"

CPDE_TextAnnotAnnotHandler::CPDE_TextAnnotAnnotHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

CPDE_Annot* CPDE_TextAnnotAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_TextAnnot(pdfAnnot, page);
}

void CPDE_TextAnnotAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    // A note of no width or height is widened a little so that its icon can be drawn.
    if (auto* note = dynamic_cast<CPDE_TextAnnot*>(args.annot)) {
        CPDE_Annot::Rect r = note->GetRect();
        if (r.x1 - r.x0 < 0.01f || r.y1 - r.y0 < 0.01f) {
            if (r.x1 - r.x0 < 0.01f) {
                r.x0 -= 0.02f;
                r.x1 += 0.02f;
            }
            if (r.y1 - r.y0 < 0.01f) {
                r.y0 -= 0.02f;
                r.y1 += 0.02f;
            }
            note->SetRect(r);
            note->UpdateAppearance();
        }
    }
    CPDE_MarkupAnnotHandler::DrawInCurrentView(args);
}

BOOL CPDE_TextAnnotAnnotHandler::IsInteractive(CPDE_Annot*)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Note" || name == "Hand" || name == "Annot" ? 1 : 0;
}

CPDE_TextAnnotAnnotHandler::IntRect* CPDE_TextAnnotAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (!out)
        return out;
    *out = {};
    if (!annot || !pageView)
        return out;
    annot->GetDeviceRect(pageView, annot->GetRect(), out);
    out->x0 -= 5;
    out->y0 -= 5;
    out->x1 += 5;
    out->y1 += 5;
    return out;
}

void CPDE_TextAnnotAnnotHandler::OnShowPopup(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnShowPopup(pageView, annot);
    if (auto* note = dynamic_cast<CPDE_TextAnnot*>(annot))
        if (CPDE_MarkupAnnotPopup* popup = note->GetPopup(0))
            popup->SetNoteIcon(note->GetIconType(), nullptr);
}
