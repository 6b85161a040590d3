// The printer's plug-ins, registered alike by the user-interface and the graphics driver.
#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_headfoot_plugin.h"
#include "fxc_printcore/fxc_security_module.h"
#include "fxc_printcore/fxc_ui_base_module.h"
#include "fxc_printcore/fxc_watermark_plugin.h"

namespace qx::fxc {

void SetPrinterPluginFactories()
{
    SetPluginFactory(FXC_Plugin::Base, &RegisterUIBaseModule);
    SetPluginFactory(FXC_Plugin::Watermark, &RegisterWaterMarkModule);
    SetPluginFactory(FXC_Plugin::HeadFoot, &RegisterHeadFootModule);
    SetPluginFactory(FXC_Plugin::Security, &RegisterSecurityModule);
}

}  // namespace qx::fxc
