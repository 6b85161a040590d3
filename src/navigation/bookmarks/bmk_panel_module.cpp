/*
 * Creates the panel handler when the module loads, registers it with the application and keeps
 * ownership of it.
 */
#include "navigation/bookmarks/bmk_panel_module.h"

#include "host/app.h"
#include "navigation/bookmarks/bmk_panel_handler.h"

CBmkPanelController::CBmkPanelController() = default;
// Defined here because destroying the unique_ptr needs the complete handler class, which the
// header only declares.
CBmkPanelController::~CBmkPanelController() = default;

BOOL CBmkPanelController::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_handler = std::make_unique<CBmkPanelHandler>();
    if (app)
        app->RegisterPanelHandler(m_handler.get());
    return 1;
}

IPDE_Module* CreateBmkPanelModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CBmkPanelController>(instance, app);
}
