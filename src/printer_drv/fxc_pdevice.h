// The printer graphics driver's device (`CFXC_PDevice`, the driver's PDEV): its device mode,
// the per-user General settings, its capabilities, surface and palette; the driver's hook
// table and entry points. Page content reaches the job record (`CFXC_Converter`).
#pragma once

#include "fxc_printcore/fxc_devmode.h"
#include "platform/ddi/ddi.h"
#include "platform/ddi/ddi_draw.h"
#include "printer_drv/fxc_drv_hooks.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qx::fxc {

class CFXC_Converter;

// A gradient fill that waits to be drawn on the raster surface (its clip and colour translation
// copied).
struct FXC_DeferredGradient {
    std::vector<ddi::TRIVERTEX> vertices;
    std::vector<ddi::ULONG> mesh;  // GRADIENT_TRIANGLE or GRADIENT_RECT records
    ddi::ULONG meshCount = 0;
    ddi::ULONG mode = 0;
    ddi::RECTL area {0, 0, 0, 0};
    std::unique_ptr<ddi::CLIPOBJ, void (*)(ddi::CLIPOBJ*)> clip {nullptr, nullptr};
    bool hasXlate = false;
    ddi::XLATEOBJ xlate {};
    std::vector<ddi::ULONG> table;
};

// The General settings of the per-user settings key.
struct FXC_GeneralSettings {
    char16_t folder[261] = {};
    std::uint32_t overwrite = 1;
    std::uint32_t useDefFileName = 1;
    std::uint32_t openFile = 1;
    std::uint32_t gdiPunt = 1;
    std::uint32_t imageCompress = 1;
    std::uint32_t ignoreBackground = 0;
    std::uint32_t mergeImages = 1;
    std::uint32_t pdfa1b = 0;
    std::uint32_t pdfVersion = 14;
    std::uint32_t showDialog = 1;
    std::uint32_t bitmapFontSize = 100;
    std::uint32_t fontEmbed = 2;
    std::uint32_t fontWarnMsg = 1;
};
// Read from the per-user settings key; a missing key or value gives the default.
FXC_GeneralSettings ReadGeneralSettings();

class CFXC_PDevice {
public:
    CFXC_PDevice() = default;
    ~CFXC_PDevice();
    CFXC_PDevice(const CFXC_PDevice&) = delete;
    CFXC_PDevice& operator=(const CFXC_PDevice&) = delete;

    DevMode devMode {};           // the public part, paper resolved
    char16_t filePath[260] = {};  // the private part: the settings file path
    FXC_GeneralSettings settings;
    ddi::HDEV hdev = nullptr;
    std::u16string logAddress;
    std::u16string deviceName;
    HANDLE hDriver = nullptr;
    ddi::HSURF surface = nullptr;
    ddi::HPALETTE palette = nullptr;
    int pageWidth = 0;   // device pixels
    int pageHeight = 0;  // device pixels
    // The page's size in device pixels unrounded, when the engine gives the paper in thousandths
    // of a point (dmPanningWidth and dmPanningHeight, portrait); else pageWidth and pageHeight.
    double exactWidth = 0;
    double exactHeight = 0;
    std::unique_ptr<CFXC_Converter> job;
    // What the raster calls of the page may have drawn on the surface (empty when nothing): the
    // next page whitens only that.
    ddi::RECTL touched {0, 0, 0, 0};
    // The raster surface's pixels, the device's own: pages of zeros until used. Only the area
    // `whitened` has been made white; the rest is whitened when a raster call draws there or
    // the surface is read there.
    std::unique_ptr<std::uint8_t, void (*)(void*)> rasterBits {nullptr, std::free};
    ddi::RECTL whitened {0, 0, 0, 0};
    // Gradient fills of the page not yet drawn on the raster surface: drawn, in their order,
    // before the next raster call or read of the surface; a page that reads none drops them.
    std::vector<FXC_DeferredGradient> deferredGradients;
    // Before a raster call draws over the rectangle: the area white where it was not yet, the
    // waiting gradients drawn, `touched` widened.
    void Touch(const ddi::RECTL& rect);
    // Before the surface's pixels are read over the rectangle: as Touch, `touched` left.
    void PrepareRaster(const ddi::RECTL& rect);
    // A gradient fill kept to be drawn when the raster surface is next drawn on or read.
    void DeferGradient(ddi::CLIPOBJ* clip, ddi::XLATEOBJ* xlate, const ddi::TRIVERTEX* vertices,
        ddi::ULONG vertexCount, const void* mesh, ddi::ULONG meshCount, const ddi::RECTL& area,
        ddi::ULONG mode);

private:
    void whiten(const ddi::RECTL& rect);
    void drawDeferredGradients();
};

// The device a surface belongs to; null when none.
CFXC_PDevice* DeviceOf(const ddi::SURFOBJ* surface);
// Makes the raster surface's pixels over the rectangle what the page's raster calls drew there
// (white where none did), before they are read.
void PrepareRaster(const ddi::SURFOBJ* surface, const ddi::RECTL& rect);

// The resolution rules: below 72 gives 300; above 300 gives 300 with the raster fallback.
int ResolvedResolution(int value, bool gdiPunt);
// The page in device pixels from the paper (tenths of a millimetre), portrait first, swapped for
// landscape.
void PagePixels(int paperWidth, int paperLength, int dpi, bool landscape, int& width, int& height);
void FillGdiInfo(const CFXC_PDevice& device, ddi::GDIINFO& info);
void FillDevInfo(const CFXC_PDevice& device, ddi::DEVINFO& info);

inline constexpr ddi::FLONG kSurfaceHooks = 0x3A5EF;
inline constexpr ddi::FLONG kGraphicsCaps = 0x5120A73F;
inline constexpr ddi::FLONG kGraphicsCaps2 = 8;
inline constexpr int kHookCount = 28;

// The hook table in the engine's order.
ddi::DRVFN* HookTable();

// ---- Load and unload of the driver library ----
// The settings core for the driver's module, its language instance, the font face pairs and
// the plug-ins in the driver's order.
void AttachDriver();
void DetachDriver();

// ---- Entry points ----
ddi::BOOL EnableDriver(ddi::ULONG engineVersion, ddi::ULONG size, ddi::DRVENABLEDATA* data);
ddi::BOOL QueryDriverInfo(ddi::ULONG mode, void* buffer, ddi::ULONG size, ddi::ULONG* needed);

// ---- Hooks ----
ddi::DHPDEV DrvEnablePDEV(const void* devMode, const char16_t* logAddress, ddi::ULONG patterns,
    ddi::HSURF* patternSurfaces, ddi::ULONG gdiInfoSize, ddi::ULONG* gdiInfo,
    ddi::ULONG devInfoSize, ddi::DEVINFO* devInfo, ddi::HDEV hdev, const char16_t* deviceName,
    HANDLE hDriver);
void DrvCompletePDEV(ddi::DHPDEV device, ddi::HDEV hdev);
ddi::BOOL DrvResetPDEV(ddi::DHPDEV oldDevice, ddi::DHPDEV newDevice);
void DrvDisablePDEV(ddi::DHPDEV device);
ddi::HSURF DrvEnableSurface(ddi::DHPDEV device);
void DrvDisableSurface(ddi::DHPDEV device);
ddi::BOOL DrvStartDoc(ddi::SURFOBJ* surface, const char16_t* documentName, ddi::ULONG jobId);
ddi::BOOL DrvEndDoc(ddi::SURFOBJ* surface, ddi::FLONG flags);
ddi::BOOL DrvStartPage(ddi::SURFOBJ* surface);
ddi::BOOL DrvSendPage(ddi::SURFOBJ* surface);
ddi::ULONG DrvEscape(ddi::SURFOBJ* surface, ddi::ULONG escape, ddi::ULONG inSize, void* in,
    ddi::ULONG outSize, void* out);
void DrvDisableDriver();

}  // namespace qx::fxc
