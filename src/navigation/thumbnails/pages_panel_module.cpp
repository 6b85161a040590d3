/*
 * Creates the pages panel's handler when the module is loaded and registers it with the
 * application. The module owns the handler and hands out only a plain pointer, so the handler
 * lives no longer than the module.
 */
#include "navigation/thumbnails/pages_panel_module.h"

#include "host/app.h"
#include "navigation/thumbnails/pages_panel_handler.h"

CPagesPanelController::CPagesPanelController() = default;
CPagesPanelController::~CPagesPanelController() = default;

BOOL CPagesPanelController::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_handler = std::make_unique<CPagesPanelHandler>();
    // Without an application nothing is registered, yet the handler exists and loading still
    // succeeds.
    if (app)
        app->RegisterPanelHandler(m_handler.get());
    return 1;
}

IPDE_Module* CreatePagesPanelModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPagesPanelController>(instance, app);
}
