// The module "NavPanel_Bookmark" (CBmkPanelController): registers the bookmarks panel.
#pragma once

#include "host/module.h"

#include <memory>

class CBmkPanelHandler;

class CBmkPanelController : public IPDE_Module {
public:
    CBmkPanelController();
    ~CBmkPanelController() override;

    CBmkPanelHandler* GetPanelHandler() const { return m_handler.get(); }

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("NavPanel_Bookmark"); }
    BOOL LoadFrameUI() override { return 0; }
    BOOL LoadToolbarUI() override { return 0; }
    void Reserved() override {}

private:
    IPDE_App* m_app = nullptr;
    PDE_HINSTANCE m_instance = nullptr;
    std::unique_ptr<CBmkPanelHandler> m_handler;
};

// The module factory of the module table's row "NavPanel_Bookmark".
IPDE_Module* CreateBmkPanelModule(PDE_HINSTANCE instance, IPDE_App* app);
