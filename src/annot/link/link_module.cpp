#include "annot/link/link_module.h"

#include "annot/annot_module.h"
#include "annot/link/link_handler.h"
#include "host/app.h"

void CPDE_LinkAnnotAppEventHandler::OnUpdateUIText()
{
    auto* module =
        m_app ? dynamic_cast<CPDE_LinkAnnotModule*>(m_app->GetModuleByName("LinkAnnot")) : nullptr;
    if (module)
        module->UpdateUIText();
}

CPDE_LinkAnnotModule::~CPDE_LinkAnnotModule()
{
    delete m_linkHandler;
    m_linkHandler = nullptr;
    delete m_docEvents;
    m_docEvents = nullptr;
    delete m_appEvents;
    m_appEvents = nullptr;
}

BOOL CPDE_LinkAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    if (!app)
        return 1;
    m_linkHandler = new CPDE_LinkAnnotHandler(app);
    if (IPDE_Annot* annots = GetBaseAnnotInterface(app))
        annots->RegisterAnnotHandler(m_linkHandler);
    m_docEvents = new CPDE_LinkAnnotAppDocEventHandler(app);
    app->RegisterDocEventHandler(m_docEvents);
    m_appEvents = new CPDE_LinkAnnotAppEventHandler(app);
    app->RegisterAppEventHandler(m_appEvents);
    return 1;
}

IPDE_Module* CreateLinkAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_LinkAnnotModule>(instance, app);
}
