// qel_pnx_ui: the load and unload of the library (its constructor and destructor) and the
// extern "C" exports over the settings core. No exception leaves an export.
#include "fxc_printcore/include/fxc_ui_driver.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_devmode.h"
#include "fxc_printcore/fxc_language.h"

#include <memory>

using namespace qx::fxc;
using namespace qx::platform;

namespace {

// Runs the call and hands back its result, or failure when anything at all is thrown. It is
// noexcept, so neither the loader nor a C caller of an export has to unwind a C++ exception.
template <class Result, class Call> Result guarded(Result failure, Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// Runs when the loader maps the library. The three steps share one guard, so an exception in one
// skips those after it while the load itself goes on.
__attribute__((constructor)) void loadLibrary()
{
    guarded(0, [] {
        // The settings files a killed printing program left go, with their sealed passwords.
        RemoveLeftSettingsFiles();
        SetPrinterPluginFactories();
        LoadUiDriver(ModuleFolder());
        return 0;
    });
}

__attribute__((destructor)) void unloadLibrary()
{
    guarded(0, [] {
        UnloadUiDriver();
        return 0;
    });
}

}  // namespace

FXC_UI_EXPORT std::int32_t DrvDocumentPropertySheets(UiPropSheetInfo* info, UiLParam param)
{
    return guarded(std::int32_t(0), [&] {
        // With info given, the header's address travels in info->lParamInit; with info null, param
        // itself carries it. Either integer is cast straight to a pointer, so it must hold the
        // address of a UiDocumentPropertyHeader.
        auto* header = info ? reinterpret_cast<UiDocumentPropertyHeader*>(info->lParamInit)
                            : reinterpret_cast<UiDocumentPropertyHeader*>(param);
        return DocumentPropertySheets(info, header);
    });
}

FXC_UI_EXPORT std::int32_t DrvDevicePropertySheets(UiPropSheetInfo* info, UiLParam)
{
    return guarded(std::int32_t(0), [&] { return DevicePropertySheets(info); });
}

FXC_UI_EXPORT std::int32_t DrvConvertDevMode(
    const char16_t* printerName, const void* in, void* out, std::int32_t* size, std::uint32_t mode)
{
    return guarded(std::int32_t(0), [&] {
        IFXC_CoreModule* core = qx::fxc::GetCoreModule();
        // Without a core module the path is null and the conversion is still called.
        const char16_t* path = core ? core->GetDataExchange(0)->GetFilePath() : nullptr;
        // An input shorter than the public part reads as none.
        const DevMode* input = in && static_cast<const DevMode*>(in)->dmSize >= 220
            ? static_cast<const DevMode*>(in)
            : nullptr;
        return ConvertDevMode(printerName, input, static_cast<DevMode*>(out), size, mode, path);
    });
}

FXC_UI_EXPORT std::uint32_t DrvDeviceCapabilities(UiHandle printer, const char16_t* device,
    std::uint16_t capability, void* output, const void* devMode)
{
    // All ones is -1 as a signed number, the failure value of the Windows DeviceCapabilities call,
    // which keeps a failure apart from a result of 0.
    return guarded(0xFFFFFFFFu, [&] {
        // The same floor as in DrvConvertDevMode: a dmSize of 219 gives a null dm, 220 passes the
        // caller's structure on.
        const DevMode* dm = devMode && static_cast<const DevMode*>(devMode)->dmSize >= 220
            ? static_cast<const DevMode*>(devMode)
            : nullptr;
        return DeviceCapabilities(FromHandle(printer), device, capability, output, dm);
    });
}

FXC_UI_EXPORT std::int32_t DrvPrinterEvent(const char16_t*, std::int32_t, std::uint32_t, UiLParam)
{
    return 1;
}

FXC_UI_EXPORT UiHandle DrvOpenPrinter(const char16_t* name, std::int32_t allAccess)
{
    return guarded(UiHandle(nullptr), [&]() -> UiHandle {
        if (!name)
            return nullptr;
        // release() gives the printer to the caller as a bare handle. It lives until
        // DrvClosePrinter deletes it, so each successful open needs exactly one close.
        return CFXC_Printer::Open(QString::fromUtf16(name), allAccess != 0).release();
    });
}

FXC_UI_EXPORT void DrvClosePrinter(UiHandle printer)
{
    delete FromHandle(printer);
}

FXC_UI_EXPORT IFXC_CoreModule* GetCoreModule()
{
    return qx::fxc::GetCoreModule();
}

FXC_UI_EXPORT std::uint32_t DrvGetLastError()
{
    return qx::fxc::GetLastError();
}
