// The exports of the printer user-interface driver library (qel_pnx_ui), with C linkage, on the
// records of platform/printer_ui_driver.h. No export throws; a failure answers as the export's
// contract says and the thread's last error tells why where the contract names one.
#pragma once

#include "platform/printer_ui_driver.h"

#include <cstdint>

#define FXC_UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace qx::fxc {
class IFXC_CoreModule;
}

FXC_UI_EXPORT std::int32_t DrvDocumentPropertySheets(
    qx::platform::UiPropSheetInfo* info, qx::platform::UiLParam param);
FXC_UI_EXPORT std::int32_t DrvDevicePropertySheets(
    qx::platform::UiPropSheetInfo* info, qx::platform::UiLParam param);
FXC_UI_EXPORT std::int32_t DrvConvertDevMode(
    const char16_t* printerName, const void* in, void* out, std::int32_t* size, std::uint32_t mode);
FXC_UI_EXPORT std::uint32_t DrvDeviceCapabilities(qx::platform::UiHandle printer,
    const char16_t* device, std::uint16_t capability, void* output, const void* devMode);
FXC_UI_EXPORT std::int32_t DrvPrinterEvent(const char16_t* printerName, std::int32_t event,
    std::uint32_t flags, qx::platform::UiLParam param);
// A printer handle by name (all access when asked), null when the queue does not exist.
FXC_UI_EXPORT qx::platform::UiHandle DrvOpenPrinter(const char16_t* name, std::int32_t allAccess);
FXC_UI_EXPORT void DrvClosePrinter(qx::platform::UiHandle printer);
// The process's settings core, null when none.
FXC_UI_EXPORT qx::fxc::IFXC_CoreModule* GetCoreModule();
// The calling thread's last error.
FXC_UI_EXPORT std::uint32_t DrvGetLastError();
