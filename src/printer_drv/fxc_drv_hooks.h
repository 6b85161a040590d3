// The signatures of the graphics driver's hooks as the engine calls them through the hook
// table that DrvEnableDriver hands out.
#pragma once

#include "platform/ddi/ddi.h"

namespace qx::fxc {

using PFN_DrvEnablePDEV = ddi::DHPDEV (*)(const void* devMode, const char16_t* logAddress,
    ddi::ULONG patterns, ddi::HSURF* patternSurfaces, ddi::ULONG gdiInfoSize, ddi::ULONG* gdiInfo,
    ddi::ULONG devInfoSize, ddi::DEVINFO* devInfo, ddi::HDEV hdev, const char16_t* deviceName,
    void* hDriver);
using PFN_DrvCompletePDEV = void (*)(ddi::DHPDEV device, ddi::HDEV hdev);
using PFN_DrvResetPDEV = ddi::BOOL (*)(ddi::DHPDEV oldDevice, ddi::DHPDEV newDevice);
using PFN_DrvDisablePDEV = void (*)(ddi::DHPDEV device);
using PFN_DrvEnableSurface = ddi::HSURF (*)(ddi::DHPDEV device);
using PFN_DrvDisableSurface = void (*)(ddi::DHPDEV device);
using PFN_DrvStartDoc = ddi::BOOL (*)(
    ddi::SURFOBJ* surface, const char16_t* documentName, ddi::ULONG jobId);
using PFN_DrvEndDoc = ddi::BOOL (*)(ddi::SURFOBJ* surface, ddi::FLONG flags);
using PFN_DrvStartPage = ddi::BOOL (*)(ddi::SURFOBJ* surface);
using PFN_DrvSendPage = ddi::BOOL (*)(ddi::SURFOBJ* surface);
using PFN_DrvEscape = ddi::ULONG (*)(ddi::SURFOBJ* surface, ddi::ULONG escape, ddi::ULONG inSize,
    void* in, ddi::ULONG outSize, void* out);

}  // namespace qx::fxc
