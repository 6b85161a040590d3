#include "security/signature/sig_xfa_handler.h"

CSG_XFAAnnotHandler::CSG_XFAAnnotHandler(CSG_Module* module)
    : m_module(module)
{}

CSG_XFAAnnotHandler::~CSG_XFAAnnotHandler() = default;

BOOL CSG_XFAAnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    // The annotation objects of this program have no interactivity query of their own; the base
    // answer is 0.
    (void)annot;
    return 0;
}

BOOL CSG_XFAAnnotHandler::OnLButtonDown(IPDE_PageView*, CPDE_Annot*, unsigned, const QPoint&)
{
    m_pressed = 1;
    return 1;
}
