// The module "Pages" (CPagesPanelController): registers the pages panel.
#pragma once

#include "host/module.h"

#include <memory>

class CPagesPanelHandler;

class CPagesPanelController : public IPDE_Module {
public:
    CPagesPanelController();
    ~CPagesPanelController() override;

    CPagesPanelHandler* GetPanelHandler() const { return m_handler.get(); }

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("Pages"); }
    BOOL LoadFrameUI() override { return 0; }
    BOOL LoadToolbarUI() override { return 0; }
    void Reserved() override {}

private:
    IPDE_App* m_app = nullptr;
    PDE_HINSTANCE m_instance = nullptr;
    std::unique_ptr<CPagesPanelHandler> m_handler;
};

// The module factory of the module table's row "Pages".
IPDE_Module* CreatePagesPanelModule(PDE_HINSTANCE instance, IPDE_App* app);
