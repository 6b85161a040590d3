// The built-in module "Toolbar": owns the format tools, the property tools, their toolbar
// handlers, the Format toolbar, the font service object and the system font list.
#pragma once

#include "host/handlers.h"
#include "host/module.h"

#include <QPointer>
#include <QToolBar>

#include <memory>

class CReader_Toolbar;
class CPDE_FormatToolbarHandler;
class CPDE_PropertyToolbarHandler;
class CPDE_FormatToolsImpl;
class CPDE_PropertyToolImpl;
class CPDE_FormatToolSysFontImpl;
class CTB_Toolbar;
class IPDE_SysFont;

namespace qx::editing {

class FormatToolbarUpdater;

class FormatToolModuleBase : public IPDE_Module {
public:
    void Release() override { delete this; }
};

class FormatToolAppEvents : public IReader_AppEventHandler {
public:
    void Release() override {}
};

}  // namespace qx::editing

class CPDE_FormatToolModule final : public qx::editing::FormatToolModuleBase,
                                    public qx::editing::FormatToolAppEvents {
public:
    CPDE_FormatToolModule();
    ~CPDE_FormatToolModule() override;
    CPDE_FormatToolModule(const CPDE_FormatToolModule&) = delete;
    CPDE_FormatToolModule& operator=(const CPDE_FormatToolModule&) = delete;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    QByteArray GetName() override { return QByteArrayLiteral("Toolbar"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}
    void ShowModuleToolbar(int reserved, int showCmd) override;

    // IReader_AppEventHandler
    void OnUpdateUIText() override {}
    void OnToolChanged(IPDE_Tool*, IPDE_Tool*) override {}
    void OnReservedQuery(int) override {}

    IPDE_App* App() const { return m_app; }
    CReader_Toolbar* GetFormatToolbar() const { return m_toolbar; }
    CPDE_FormatToolbarHandler* GetFormatToolbarHandler() const { return m_formatHandler; }
    CPDE_PropertyToolbarHandler* GetPropertyToolbarHandler() const { return m_propertyHandler; }
    CPDE_FormatToolsImpl* GetFormatTools() const { return m_formatTools; }
    CPDE_PropertyToolImpl* GetPropertyTools() const { return m_propertyTools; }
    // The font service object, made on the first request.
    CTB_Toolbar* GetFontService();
    // The system font list, built on the first request.
    IPDE_SysFont* GetSysFont();
    bool IsFontListBuilt() const { return m_fontListBuilt; }
    // Runs the update of every visible Format toolbar control (once per idle cycle).
    void UpdateFormatToolbar();

private:
    void MakeComboBoxes();
    // The font-name box lists the system font list once both exist.
    void FillFontNameList();

    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CReader_Toolbar* m_toolbar = nullptr;
    CPDE_FormatToolbarHandler* m_formatHandler = nullptr;
    CPDE_PropertyToolbarHandler* m_propertyHandler = nullptr;
    CPDE_FormatToolsImpl* m_formatTools = nullptr;
    CPDE_PropertyToolImpl* m_propertyTools = nullptr;
    CTB_Toolbar* m_fontService = nullptr;
    CPDE_FormatToolSysFontImpl* m_sysFont = nullptr;
    bool m_fontListBuilt = false;
    bool m_fontNamesListed = false;
    QPointer<QToolBar> m_barWindow;
    std::unique_ptr<qx::editing::FormatToolbarUpdater> m_updater;
};

// The factory of the host's "Toolbar" row.
IPDE_Module* CreateFormatToolModule(PDE_HINSTANCE instance, IPDE_App* app);
