// The exports of libqel_pnx_drv.so; loading the library attaches the driver to its own copy of
// the settings core, unloading detaches it.
#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "printer_drv/fxc_pdevice.h"

#define FXC_DRV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qx::ddi;

namespace {

__attribute__((constructor)) void loadLibrary()
{
    try {
        // The settings files a killed printing program or job left go, with their passwords.
        qx::fxc::RemoveLeftSettingsFiles();
        // The same plug-ins as the user-interface driver: they stamp and protect finished jobs.
        qx::fxc::SetPrinterPluginFactories();
        qx::fxc::AttachDriver();
    } catch (...) {
        // The device works with the built-in defaults.
    }
}

__attribute__((destructor)) void unloadLibrary()
{
    try {
        qx::fxc::DetachDriver();
    } catch (...) {
        // Nothing to release.
    }
}

}  // namespace

FXC_DRV_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data)
{
    return qx::fxc::EnableDriver(engineVersion, size, data);
}

FXC_DRV_EXPORT BOOL DrvQueryDriverInfo(ULONG mode, void* buffer, ULONG size, ULONG* needed)
{
    return qx::fxc::QueryDriverInfo(mode, buffer, size, needed);
}

FXC_DRV_EXPORT ULONG DrvLastError()
{
    return EngGetLastError();
}
