/*
 * Turns a command number into one export run and registers the handlers through which the host
 * reaches the module. OnCommand sorts the number into image, conversion or plain text, ignores
 * what it does not know, checks the active document's permissions and then runs a local exporter
 * to its end. The image path lets prepareExport adjust the engine before Run. The two event
 * handlers belong to the module and are deleted with it.
 */
#include "export/export_module.h"

#include "export/export_images.h"
#include "export/export_save_as.h"
#include "export/export_text.h"
#include "host/app.h"
#include "host/convert_engine.h"
#include "host/pe_document.h"
#include "ui/ui_manager.h"

namespace {

constexpr std::uint32_t kPermissionCopy = 16;
constexpr std::uint32_t kPermissionAccessibility = 512;
constexpr int kStringNoPermission = 33456;
constexpr unsigned kIconInformation = 64;

}  // namespace

CFXExport_Module::CFXExport_Module(PDE_HINSTANCE instance, IPDE_App* app)
    : m_app(app)
    , m_instance(instance)
{
    // Without an app nothing is registered: both handler pointers stay null, the destructor's
    // deletes do nothing and OnCommand returns at once.
    if (!m_app)
        return;
    m_appEvents = new CFXExport_EventHandler(m_app, this);
    m_app->RegisterAppEventHandler(m_appEvents);
    m_docEvents = new CFXExport_DocEventHandle(this);
    m_app->RegisterDocEventHandler(m_docEvents);
    // The host keeps the handler for the life of the program.
    m_app->RegisterOwnerFileTypeHandler(new CExport_SaveAsTypeHander(m_app, this));
}

CFXExport_Module::~CFXExport_Module()
{
    delete m_appEvents;
    m_instance = nullptr;
    m_app = nullptr;
    delete m_docEvents;
}

int CFXExport_Module::ImageFormatOfCommand(int commandId)
{
    switch (commandId) {
    case 33386:
        return qx::exporting::kFormatBmp;
    case 33387:
        return qx::exporting::kFormatJpeg;
    case 33388:
        return qx::exporting::kFormatPng;
    case 33390:
        return qx::exporting::kFormatTiff;
    case 33394:
        return qx::exporting::kFormatJpx;
    default:
        return -1;
    }
}

void CFXExport_Module::OnCommand(int commandId)
{
    if (!m_app)
        return;
    const int format = ImageFormatOfCommand(commandId);
    const int conversion = ConversionTypeOfCommand(commandId);
    const bool text = commandId == kCommandExportText;
    if (format < 0 && conversion == kNoConversion && !text)
        return;
    // Conversions run only while the host holds a converter engine.
    if (conversion != kNoConversion && !m_app->GetConvertEngine())
        return;
    // The gate comes after the sorting, so an unknown command never raises the message. A missing
    // document takes the same path as a missing permission, and both permissions are required: a
    // document granting 16 but not 512 is refused.
    IPDE_PEDocument* doc = m_app->GetActiveDocument();
    if (!doc || !doc->CheckPermission(kPermissionCopy) ||
        !doc->CheckPermission(kPermissionAccessibility)) {
        QString text;
        m_app->LoadString(text, nullptr, QByteArrayLiteral("QelPDF"), kStringNoPermission);
        if (text.isEmpty())
            text = QStringLiteral("You do not have sufficient permissions to perform this task.");
        if (IReader_UIMgr* ui = m_app->GetUIMgr())
            ui->MessageBox(text, kIconInformation, QString(), nullptr, 0, nullptr);
        return;
    }
    if (text) {
        qx::exporting::CExportText exporter(m_app);
        exporter.choose = chooseFile;
        exporter.Run();
        return;
    }
    if (conversion != kNoConversion) {
        qx::exporting::CExportConvert converter(m_app);
        converter.choose = chooseFile;
        converter.Run(conversion);
        return;
    }
    qx::exporting::CExportImages engine(m_app);
    if (prepareExport)
        prepareExport(engine);
    engine.Run(format);
}

// -1 is a real type here (33366), so a caller must compare with kNoConversion and not test for a
// negative number, as it may with ImageFormatOfCommand.
int CFXExport_Module::ConversionTypeOfCommand(int commandId)
{
    switch (commandId) {
    case 33365:
        return 7;
    case 33366:
        return -1;
    case 33367:
        return 8;
    case 33368:
        return 9;
    case 33369:
        return 2;
    case 33372:
        return 0;
    case 33373:
        return 1;
    default:
        return kNoConversion;
    }
}

// The module is created with new because Release ends it with "delete this".
IPDE_Module* CreateExportModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return new CFXExport_Module(instance, app);
}
