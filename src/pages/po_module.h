// The module "PageOrganizer": creates the page organizer manager and hands it to the host, and
// adds the page buttons of the tool pane, whose commands all run through one command table.
#pragma once

#include "host/handlers.h"
#include "host/module.h"

#include <QByteArray>

class IPDE_App;
class CPDE_POMgr;
class CPDE_POCropToolHandler;
class CPDE_POEventHandler;
namespace qx::pdfcore {
class Bitmap;
}

class CPDE_POAppEventHandler : public IReader_AppEventHandler {
public:
    explicit CPDE_POAppEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnUpdateUIText() override {}

private:
    IPDE_App* m_app;
};

// The user data of one command.
struct PageCommandData {
    IPDE_App* app = nullptr;
    CPDE_POMgr* mgr = nullptr;
    int command = 0;  // 0..14
};

void ExecutePageCommand(void* data);
BOOL UpdatePageCommand(void* data);
void FreePageCommandData(void* data);

class CPDE_POModule : public IPDE_Module {
public:
    ~CPDE_POModule() override;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("PageOrganizer"); }
    BOOL LoadFrameUI() override;
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    CPDE_POMgr* GetMgr() const { return m_mgr; }
    CPDE_POCropToolHandler* GetCropTool() const { return m_cropTool; }

    static constexpr int kButtonCount = 8;
    // The image ids of the buttons, small then large, in button order.
    static const int kSmallImages[kButtonCount];
    static const int kLargeImages[kButtonCount];

private:
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CPDE_POMgr* m_mgr = nullptr;
    qx::pdfcore::Bitmap* m_small[kButtonCount] = {};
    qx::pdfcore::Bitmap* m_large[kButtonCount] = {};
    CPDE_POAppEventHandler* m_appEvents = nullptr;
    CPDE_POCropToolHandler* m_cropTool = nullptr;
    CPDE_POEventHandler* m_poEvents = nullptr;
};

// Row 20 of the module table.
IPDE_Module* CreatePageOrganizerModule(PDE_HINSTANCE instance, IPDE_App* app);
