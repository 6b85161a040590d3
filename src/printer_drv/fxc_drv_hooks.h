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

// The driver's own escapes for soft masks, in the order a page's drawing uses them: a
// luminosity mask begins (in: FXC_SoftMaskBegin; 1 when the driver writes it), its drawing ends
// (in: a ULONG, 1 when all of it came; 1 when the mask is set for what follows), what it masks
// ends; and the mask is left out of a stretch of drawing and set again.
inline constexpr ddi::ULONG kEscapeBeginSoftMask = 6010;
inline constexpr ddi::ULONG kEscapeEndSoftMaskDrawing = 6011;
inline constexpr ddi::ULONG kEscapeEndSoftMask = 6012;
inline constexpr ddi::ULONG kEscapeSuspendSoftMask = 6013;
inline constexpr ddi::ULONG kEscapeResumeSoftMask = 6014;
// A translucent group begins (in: a ULONG, its opacity in thousandths; 1 when the driver writes
// it) and ends (in: a ULONG, 1 when all of it came; 1 when the driver drew it).
inline constexpr ddi::ULONG kEscapeBeginGroup = 6015;
inline constexpr ddi::ULONG kEscapeEndGroup = 6016;
struct FXC_SoftMaskBegin {
    ddi::RECTL area;      // device pixels
    ddi::ULONG backdrop;  // 0x00RRGGBB
};

}  // namespace qx::fxc
