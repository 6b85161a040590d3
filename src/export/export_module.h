// The "ConvertPDF" module: the page image export commands of the convert drop-down, behind the
// permission gate.
#pragma once

#include <functional>

#include <QString>

#include "host/handlers.h"
#include "host/module.h"

namespace qx::exporting {
class CExportImages;
}

class CFXExport_Module;

class CFXExport_EventHandler : public IReader_AppEventHandler {
public:
    CFXExport_EventHandler(IPDE_App* app, CFXExport_Module* module)
        : m_app(app)
        , m_module(module)
    {}

private:
    IPDE_App* m_app;
    CFXExport_Module* m_module;
};

class CFXExport_DocEventHandle : public IReader_DocEventHandler {
public:
    explicit CFXExport_DocEventHandle(CFXExport_Module* module)
        : m_module(module)
    {}

private:
    CFXExport_Module* m_module;
};

class CFXExport_Module : public IPDE_Module {
public:
    CFXExport_Module(PDE_HINSTANCE instance, IPDE_App* app);
    ~CFXExport_Module() override;

    BOOL Load(PDE_HINSTANCE, IPDE_App*) override { return 1; }
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("ConvertPDF"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}
    void OnCommand(int commandId) override;

    // The image format of an image command (33386 BMP, 33387 JPEG, 33388 PNG, 33390 TIFF,
    // 33394 JPEG 2000); -1 for any other number.
    static int ImageFormatOfCommand(int commandId);

    // The conversion type of a conversion command (33365-33369, 33372, 33373); kNoConversion
    // for any other number.
    static constexpr int kNoConversion = -100;
    static constexpr int kCommandExportText = 33371;
    static int ConversionTypeOfCommand(int commandId);

    // Answers the file choice of the text export and of conversions; without it the export's
    // save dialog asks. (default extension, suggested name, filter) -> path, empty on cancel.
    std::function<QString(const QString&, const QString&, const QString&)> chooseFile;

    // Prepares each export engine before it runs (its range and output choice, its questions).
    std::function<void(qx::exporting::CExportImages&)> prepareExport;

private:
    IPDE_App* m_app;
    PDE_HINSTANCE m_instance;
    CFXExport_EventHandler* m_appEvents = nullptr;
    CFXExport_DocEventHandle* m_docEvents = nullptr;
};

IPDE_Module* CreateExportModule(PDE_HINSTANCE instance, IPDE_App* app);
