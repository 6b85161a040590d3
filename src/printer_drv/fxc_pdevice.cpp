/*
 * Takes a printer device from driver load to the end of its document: DrvEnablePDEV builds it,
 * DrvEnableSurface gives it a surface, and the document and page hooks pass their work to the
 * converter in `job`. Those hooks find the device through the surface's dhpdev, so the surface
 * must be set up before a document starts. With gdiPunt on, the surface is a bitmap of zeros that
 * turns white only where it is used. `whitened`, `touched` and the waiting gradients describe that
 * bitmap and must stay in step with it. DrvResetPDEV can carry a running job to a new device.
 */
#include "printer_drv/fxc_pdevice.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_language.h"
#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_drv_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx::fxc {

using namespace qx::ddi;

namespace {

// Keeps C++ exceptions from passing out of a hook into the engine, which expects a plain return
// value. Whatever the call changed before it threw stays changed, so hook bodies hold new
// resources in owning objects.
template <class Result, class Call> Result guarded(Result failure, Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// The handle is the CFXC_PDevice pointer that DrvEnablePDEV released, so the cast is valid until
// DrvDisablePDEV deletes the device. Null stays null.
CFXC_PDevice* deviceOf(DHPDEV handle)
{
    return static_cast<CFXC_PDevice*>(handle);
}

// Whitens the rows and columns of `area` on the 24-bit surface.
void paintWhite(HSURF surface, const RECTL& area)
{
    SURFOBJ* so = EngLockSurface(surface);
    if (!so)
        return;
    // Clamped to the bitmap, so callers may pass rectangles that reach past the page or are empty.
    const LONG left = std::max<LONG>(area.left, 0);
    const LONG top = std::max<LONG>(area.top, 0);
    const LONG right = std::min<LONG>(area.right, so->sizlBitmap.cx);
    const LONG bottom = std::min<LONG>(area.bottom, so->sizlBitmap.cy);
    if (so->pvScan0 && left < right && top < bottom) {
        // Widened to ptrdiff_t before multiplying, so large row offsets don't overflow 32 bits. A
        // pixel is three bytes: left 10 starts 30 bytes into the row.
        auto* row = static_cast<std::uint8_t*>(so->pvScan0) + std::ptrdiff_t(top) * so->lDelta +
            std::ptrdiff_t(left) * 3;
        for (LONG y = top; y < bottom; ++y, row += so->lDelta)
            std::memset(row, 0xFF, std::size_t(right - left) * 3);
    }
    EngUnlockSurface(so);
}

}  // namespace

// The fallbacks passed here repeat the member defaults of FXC_GeneralSettings; change both
// together.
FXC_GeneralSettings ReadGeneralSettings()
{
    FXC_GeneralSettings s;
    ReadUserMultiStringSetting(u"Folder", s.folder, 261, u"");
    s.overwrite = ReadUserDwordSetting(u"Overwrite", 1);
    s.useDefFileName = ReadUserDwordSetting(u"UseDefFileName", 1);
    s.openFile = ReadUserDwordSetting(u"OpenFile", 1);
    s.gdiPunt = ReadUserDwordSetting(u"GDIPunt", 1);
    s.imageCompress = ReadUserDwordSetting(u"ImageCompress", 1);
    s.ignoreBackground = ReadUserDwordSetting(u"IgnoreBackground", 0);
    s.mergeImages = ReadUserDwordSetting(u"MergeImages", 1);
    s.pdfa1b = ReadUserDwordSetting(u"PDFA1B", 0);
    s.pdfVersion = ReadUserDwordSetting(u"PDFVersion", 14);
    s.showDialog = ReadUserDwordSetting(u"ShowDialog", 1);
    s.bitmapFontSize = ReadUserDwordSetting(u"BitmapFontSize", 100);
    s.fontEmbed = ReadUserDwordSetting(u"FontEmbed", 2);
    s.fontWarnMsg = ReadUserDwordSetting(u"FontWarnMsg", 1);
    return s;
}

// Defined here and not in the header because deleting `job` needs the complete CFXC_Converter
// type.
CFXC_PDevice::~CFXC_PDevice() = default;

namespace {

// Swaps reversed edges, since a rectangle with left greater than right would otherwise count as
// empty and be skipped.
RECTL orderedRect(const RECTL& rect)
{
    return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
        std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
}

// Right and bottom are exclusive, so equal edges hold no pixels.
bool isEmpty(const RECTL& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Gives the bounding box, which may cover pixels in neither rectangle. An empty side is ignored
// rather than merged: {0,0,0,0} with {100,100,200,200} gives the second, not a box stretched to
// the origin.
RECTL unite(const RECTL& a, const RECTL& b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
        std::max(a.bottom, b.bottom)};
}

}  // namespace

// Keeps the rule that every pixel inside `whitened` has been painted once and may since hold
// drawing, so it must not be painted again here. Without raster bits there is nothing to whiten.
void CFXC_PDevice::whiten(const RECTL& rect)
{
    if (!rasterBits || !surface)
        return;
    SURFOBJ* so = EngLockSurface(surface);
    if (!so)
        return;
    // Cut to the surface so that `whitened` never claims pixels that don't exist.
    const RECTL r {std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
        std::min<LONG>(rect.right, so->sizlBitmap.cx),
        std::min<LONG>(rect.bottom, so->sizlBitmap.cy)};
    EngUnlockSurface(so);
    if (isEmpty(r))
        return;
    const RECTL was = whitened;
    // The area is already white or drawn on; painting it now would erase the page's raster output.
    if (!isEmpty(was) && r.left >= was.left && r.top >= was.top && r.right <= was.right &&
        r.bottom <= was.bottom)
        return;
    // Grows to the bounding box, so more than the requested area may be painted; one rectangle is
    // then enough to record it.
    whitened = unite(was, r);
    if (isEmpty(was)) {
        paintWhite(surface, whitened);
        return;
    }
    // The bands of the grown area around what was white already.
    const RECTL& w = whitened;
    // Four bands cover the new box without touching the old one. With was {100,100,200,200} and r
    // {150,50,300,150}, the box is {100,50,300,200}: the top band is {100,50,300,100}, the right
    // band {200,100,300,200}, and the other two are empty and paint nothing.
    paintWhite(surface, RECTL {w.left, w.top, w.right, was.top});
    paintWhite(surface, RECTL {w.left, was.bottom, w.right, w.bottom});
    paintWhite(surface, RECTL {w.left, was.top, was.left, was.bottom});
    paintWhite(surface, RECTL {was.right, was.top, w.right, was.bottom});
}

void CFXC_PDevice::drawDeferredGradients()
{
    if (deferredGradients.empty())
        return;
    // The list is taken out and emptied before drawing, so no gradient is drawn twice.
    std::vector<FXC_DeferredGradient> waiting = std::move(deferredGradients);
    deferredGradients.clear();
    SURFOBJ* so = surface ? EngLockSurface(surface) : nullptr;
    if (!so)
        return;
    for (FXC_DeferredGradient& g : waiting) {
        // Whitened first because the clip or the triangles may leave parts of the area unpainted,
        // and those must show white rather than zeros.
        whiten(g.area);
        touched = unite(touched, g.area);
        EngGradientFill(so, g.clip.get(), g.hasXlate ? &g.xlate : nullptr, g.vertices.data(),
            ULONG(g.vertices.size()), g.mesh.data(), g.meshCount, &g.area, g.mode);
    }
    EngUnlockSurface(so);
}

void CFXC_PDevice::Touch(const RECTL& rect)
{
    const RECTL r = orderedRect(rect);
    if (isEmpty(r))
        return;
    // Waiting gradients were issued before the coming raster call, so they go down first; drawn
    // later they would cover it. They also come before the whitening of the new area, which skips
    // what they have already whitened.
    drawDeferredGradients();
    whiten(r);
    touched = unite(touched, r);
}

// Draws all waiting gradients, not just those that meet the rectangle. `touched` still widens by
// the gradients' areas, but not by the rectangle that is only read.
void CFXC_PDevice::PrepareRaster(const RECTL& rect)
{
    drawDeferredGradients();
    whiten(orderedRect(rect));
}

// Copies everything the fill needs, because it runs after this call has returned. The gradient
// joins the list only at the end, so an exception on the way leaves the list as it was.
void CFXC_PDevice::DeferGradient(CLIPOBJ* clip, XLATEOBJ* xlate, const TRIVERTEX* vertices,
    ULONG vertexCount, const void* mesh, ULONG meshCount, const RECTL& area, ULONG mode)
{
    FXC_DeferredGradient g;
    g.vertices.assign(vertices, vertices + vertexCount);
    // A triangle record is three vertex indices and a rectangle record two: 4 triangles take 12
    // words, 4 rectangles take 8.
    const std::size_t words = (mode == GRADIENT_FILL_TRIANGLE ? 3 : 2) * std::size_t(meshCount);
    g.mesh.assign(static_cast<const ULONG*>(mesh), static_cast<const ULONG*>(mesh) + words);
    g.meshCount = meshCount;
    g.mode = mode;
    g.area = area;
    // A trivial clip is stored as none, and the later fill then gets a null clip.
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
        g.clip = std::unique_ptr<CLIPOBJ, void (*)(CLIPOBJ*)>(EngCreateClip(), &EngDeleteClip);
        if (!g.clip)
            throw std::bad_alloc();
        if (clip->iDComplexity == DC_RECT) {
            EngSetClipRect(g.clip.get(), clip->rclBounds);
        } else {
            // The path is a separate object that this code must delete once the new clip has been
            // set from it.
            PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
            if (!path)
                throw std::bad_alloc();
            EngSetClipPath(g.clip.get(), path);
            EngDeletePath(path);
        }
    }
    if (xlate) {
        g.hasXlate = true;
        g.xlate = *xlate;
        if (xlate->pulXlate && xlate->cEntries > 0) {
            g.table.assign(xlate->pulXlate, xlate->pulXlate + xlate->cEntries);
            // Points into this gradient's own table. Moving a vector keeps its buffer, so the
            // pointer survives the push below and later growth of the list.
            g.xlate.pulXlate = g.table.data();
        } else {
            // Clears the pointer copied from the caller, which may no longer be valid when the
            // gradient is drawn.
            g.xlate.pulXlate = nullptr;
        }
    }
    deferredGradients.push_back(std::move(g));
}

CFXC_PDevice* DeviceOf(const SURFOBJ* surface)
{
    return surface ? deviceOf(surface->dhpdev) : nullptr;
}

void PrepareRaster(const SURFOBJ* surface, const RECTL& rect)
{
    // Only the device's current surface has lazy whitening and waiting gradients; other surfaces
    // are read as they are, and a null surface gives no device.
    if (CFXC_PDevice* device = DeviceOf(surface))
        if (device->surface == surface->hsurf)
            device->PrepareRaster(rect);
}

// Zero and negative values, such as the DMRES quality codes, also fall below 72 and give 300. A
// value of 600 becomes 300 with gdiPunt and stays 600 without it. The result is therefore never
// zero, and later code divides by it.
int ResolvedResolution(int value, bool gdiPunt)
{
    if (value < 72)
        return 300;
    if (gdiPunt && value > 300)
        return 300;
    return value;
}

void PagePixels(int paperWidth, int paperLength, int dpi, bool landscape, int& width, int& height)
{
    // Fractions are cut off, not rounded: A4 (2100 by 2970) at 300 dpi gives 2480 by 3507.
    width = int(paperWidth / 10.0 / 25.4 * dpi);
    height = int(paperLength / 10.0 / 25.4 * dpi);
    // Puts the shorter side first whatever order the paper came in, so that the landscape swap
    // below always gives the wide form.
    if (height < width)
        std::swap(width, height);
    if (landscape)
        std::swap(width, height);
}

// Needs the resolved print quality and page size in the device, since it divides by the
// resolution.
void FillGdiInfo(const CFXC_PDevice& device, GDIINFO& info)
{
    std::memset(&info, 0, sizeof info);
    const int dpi = device.devMode.dmPrintQuality;
    const int scale = device.devMode.dmScale > 0 ? device.devMode.dmScale : 100;
    const int w = device.pageWidth;
    const int h = device.pageHeight;
    info.ulVersion = 0x5001;
    info.ulTechnology = 2;
    // Scaling changes the reported paper size, not the pixel count. At 300 dpi, 2480 pixels report
    // 209 mm at scale 100 and 419 mm at scale 50, while the logical resolution below drops from
    // 300 to 150 to match.
    info.ulHorzSize = ULONG(double(w) / dpi * 25.4 * 100 / scale);
    info.ulVertSize = ULONG(double(h) / dpi * 25.4 * 100 / scale);
    info.ulHorzRes = ULONG(w);
    info.ulVertRes = ULONG(h);
    info.cBitsPixel = 24;
    info.cPlanes = 1;
    info.ulNumColors = 512;
    info.ulLogPixelsX = ULONG(scale * dpi / 100);
    info.ulLogPixelsY = info.ulLogPixelsX;
    info.ulAspectX = ULONG(dpi);
    info.ulAspectY = ULONG(dpi);
    // The diagonal of the two aspects, rounded to nearest: 300 dpi gives 424.
    info.ulAspectXY = ULONG(std::sqrt(2.0 * dpi * dpi) + 0.5);
    info.xStyleStep = 1;
    info.yStyleStep = 1;
    info.denStyleStep = dpi / 12;
    info.szlPhysSize = {w, h};
    info.ulDevicePelsDPI = ULONG(dpi);
}

// Hands out the device's palette, which must have been created before this runs.
void FillDevInfo(const CFXC_PDevice& device, DEVINFO& info)
{
    std::memset(&info, 0, sizeof info);
    info.flGraphicsCaps = kGraphicsCaps;
    info.iDitherFormat = BMF_24BPP;
    info.flGraphicsCaps2 = kGraphicsCaps2;
    info.hpalDefault = device.palette;
}

// ---- Load and unload ----

void AttachDriver()
{
    CFXC_PrintModule* module = GetPrintModule();
    IFXC_CoreModule* core = GetCoreModuleInstance(module->Instance());
    // Without the settings core there is nothing to register plug-ins with, so attaching ends
    // here.
    if (!core)
        return;
    core->GetLanguage()->SetInstance(module->Instance());
    core->GetFontFaceList();
    // Header and footer, watermark, base, security: the order post-processing runs them in.
    for (FXC_PluginFactory make : DriverPluginFactories())
        if (IFXC_PluginModule* plugin = make ? make(module->Instance()) : nullptr)
            core->RegisterPlugin(plugin);
}

// Undoes AttachDriver in reverse: the core, which was obtained with the module's instance, goes
// before the module.
void DetachDriver()
{
    if (IFXC_CoreModule* core = GetCoreModule())
        core->Release();
    DeletePrintModule();
}

// ---- Entry points ----

BOOL EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data)
{
    (void)engineVersion;
    if (size < sizeof(DRVENABLEDATA) || !data) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    // The count and the table belong together: the engine reads this many entries from the pointer
    // set below.
    data->c = kHookCount;
    data->pdrvfn = HookTable();
    return 1;
}

BOOL QueryDriverInfo(ULONG mode, void* buffer, ULONG size, ULONG* needed)
{
    if (mode == DRVQUERY_USERMODE && buffer && size >= 4) {
        *static_cast<ULONG*>(buffer) = 1;
        return 1;
    }
    // Any failed call reports the four bytes needed, whether the buffer was too small or the mode
    // unknown.
    if (needed)
        *needed = 4;
    EngSetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// ---- Hooks ----

DHPDEV DrvEnablePDEV(const void* devMode, const char16_t* logAddress, ULONG, HSURF*, ULONG,
    ULONG* gdiInfo, ULONG, DEVINFO* devInfo, HDEV hdev, const char16_t* deviceName, HANDLE hDriver)
{
    // The unique_ptr owns the device until the end, so an exception on the way deletes it and the
    // engine gets null.
    return guarded(DHPDEV(nullptr), [&]() -> DHPDEV {
        auto device = std::make_unique<CFXC_PDevice>();
        device->settings = ReadGeneralSettings();
        // A device mode shorter than it declares reads as none.
        const auto* dm = static_cast<const FXC_DEVMODE*>(devMode);
        if (dm && dm->pub.dmSize >= sizeof(DevMode)) {
            CopyPublicDevMode(&device->devMode, &dm->pub);
            // The file path lies in the private part, which is read only if the device mode
            // declares enough extra bytes for it.
            if (dm->pub.dmDriverExtra >= kDevModeExtra) {
                std::memcpy(device->filePath, dm->filePath, sizeof device->filePath);
                // Ends the path in its last slot in case the copied bytes hold no terminator.
                device->filePath[259] = 0;
            }
        } else {
            device->devMode.dmSize = sizeof(DevMode);
            device->devMode.dmPrintQuality = 300;
            device->devMode.dmYResolution = 300;
            device->devMode.dmScale = 100;
            device->devMode.dmOrientation = 1;
        }
        if (IFXC_CoreModule* core = GetCoreModule())
            if (IFXC_DataExchange* store = core->GetDataExchange(0))
                store->SetFilePath(device->filePath);
        // The settings must be read by now, because gdiPunt caps the resolution from which the
        // page size is worked out.
        const bool punt = device->settings.gdiPunt != 0;
        device->devMode.dmPrintQuality =
            std::int16_t(ResolvedResolution(device->devMode.dmPrintQuality, punt));
        device->devMode.dmYResolution =
            std::int16_t(ResolvedResolution(device->devMode.dmYResolution, punt));
        if (deviceName)
            device->deviceName = deviceName;
        if (logAddress)
            device->logAddress = logAddress;
        device->hdev = hdev;
        device->hDriver = hDriver;
        int length = 0;
        int width = 0;
        GetDevModePaperSize(FromHandle(hDriver), &device->devMode, length, width);
        // The resolved paper is written back, so later readers of the device mode see the size the
        // page was made from.
        device->devMode.dmPaperLength = std::int16_t(length);
        device->devMode.dmPaperWidth = std::int16_t(width);
        const bool landscape = device->devMode.dmOrientation == qx::platform::DMORIENT_LANDSCAPE;
        PagePixels(width, length, device->devMode.dmPrintQuality, landscape, device->pageWidth,
            device->pageHeight);
        device->exactWidth = device->pageWidth;
        device->exactHeight = device->pageHeight;
        if (device->devMode.dmPanningWidth > 0 && device->devMode.dmPanningHeight > 0) {
            // Device pixels of the exact paper: the page keeps its size to the point.
            const double perPoint = device->devMode.dmPrintQuality / 72000.0;
            // The sizes are thousandths of a point. At 300 dpi, 595276 by 841890 gives about
            // 2480.3 by 3507.9 pixels, rounded below to 2480 by 3508, where the tenths of a
            // millimetre gave 3507.
            double w = device->devMode.dmPanningWidth * perPoint;
            double h = device->devMode.dmPanningHeight * perPoint;
            if (h < w)
                std::swap(w, h);
            if (landscape)
                std::swap(w, h);
            device->exactWidth = w;
            device->exactHeight = h;
            // At least one pixel, so a tiny paper size can't produce an empty surface.
            device->pageWidth = std::max(1, int(std::lround(w)));
            device->pageHeight = std::max(1, int(std::lround(h)));
        }
        // Created before FillDevInfo, which copies the handle for the engine.
        device->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        if (devInfo)
            FillDevInfo(*device, *devInfo);
        if (gdiInfo)
            FillGdiInfo(*device, *reinterpret_cast<GDIINFO*>(gdiInfo));
        // Ownership passes to the engine's handle; DrvDisablePDEV deletes the device.
        return device.release();
    });
}

// Stores the engine handle that DrvEnableSurface later binds the surface to.
void DrvCompletePDEV(DHPDEV handle, HDEV hdev)
{
    if (CFXC_PDevice* device = deviceOf(handle))
        device->hdev = hdev;
}

BOOL DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle)
{
    return guarded(BOOL(0), [&]() -> BOOL {
        CFXC_PDevice* oldDevice = deviceOf(oldHandle);
        CFXC_PDevice* newDevice = deviceOf(newHandle);
        if (oldDevice && newDevice && oldDevice->job) {
            // Moving the job lets a document go on when the device mode changes between pages.
            // Without a running job nothing is moved and the call still succeeds.
            newDevice->job = std::move(oldDevice->job);
            if (!newDevice->surface) {
                // The bitmap is built over `rasterBits`, so handle, pixels, whitened area and
                // waiting gradients move as one. The old handle is cleared so that disabling the
                // old device's surface can't delete the one in use.
                newDevice->surface = oldDevice->surface;
                oldDevice->surface = nullptr;
                newDevice->rasterBits = std::move(oldDevice->rasterBits);
                newDevice->whitened = oldDevice->whitened;
                newDevice->deferredGradients = std::move(oldDevice->deferredGradients);
            }
            // Comes after the move, so the job takes up the new device's settings for what
            // follows.
            newDevice->job->TakeSettings(*newDevice);
        }
        return 1;
    });
}

// Releases the job, palette and device, but not the surface handle, which DrvDisableSurface
// deletes. The zero is only there because `guarded` needs a result.
void DrvDisablePDEV(DHPDEV handle)
{
    guarded(0, [&] {
        CFXC_PDevice* device = deviceOf(handle);
        if (device) {
            device->job.reset();
            EngDeletePalette(device->palette);
            delete device;
        }
        return 0;
    });
}

HSURF DrvEnableSurface(DHPDEV handle)
{
    return guarded(HSURF(nullptr), [&]() -> HSURF {
        CFXC_PDevice* device = deviceOf(handle);
        if (!device)
            return nullptr;
        const SIZEL size {device->pageWidth, device->pageHeight};
        HSURF surface = nullptr;
        std::unique_ptr<std::uint8_t, void (*)(void*)> bits {nullptr, std::free};
        if (device->settings.gdiPunt) {
            // Zero pages from the system until drawn on: the surface is whitened where used.
            const LONG stride = (device->pageWidth * 3 + 3) & ~3;
            // Rows are padded to four bytes: 2481 pixels take 7443 bytes and a stride of 7444. The
            // total is worked out in 64 bits so that the limit below sees the true size.
            const std::int64_t bytes = std::int64_t(stride) * device->pageHeight;
            if (bytes > 0 && bytes <= 0x7FFFFFFF)
                bits.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(bytes), 1)));
            if (bits)
                surface = EngCreateBitmap(size, stride, BMF_24BPP, 0, bits.get());
            if (!surface) {
                bits.reset();
                // Too large for the raster fallback: the device draws without it.
                IFXC_CoreModule* core = GetCoreModule();
                if (!core || !core->GetLanguage())
                    return nullptr;
                // From here the page hooks see a device without a raster surface: no repainting at
                // page start and no bitmap passed at page end.
                device->settings.gdiPunt = 0;
            }
        }
        // Reached with gdiPunt off or when the bitmap could not be made; a device surface leaves
        // the drawing to the hooks.
        if (!surface)
            surface = EngCreateDeviceSurface(device, size, BMF_24BPP);
        if (!surface)
            return nullptr;
        EngBindDevice(device->hdev, device);
        EngAssociateSurface(surface, device->hdev, kSurfaceHooks);
        if (SURFOBJ* so = EngLockSurface(surface)) {
            // DeviceOf depends on this field; without it the document, page and escape hooks would
            // find no device.
            so->dhpdev = device;
            EngUnlockSurface(so);
        }
        // The old surface goes before `rasterBits` is replaced, because that assignment frees the
        // pixels it was built over.
        if (device->surface)
            EngDeleteSurface(device->surface);
        device->surface = surface;
        device->rasterBits = std::move(bits);
        // The new bitmap is all zeros, so records made for the earlier one no longer hold.
        device->whitened = RECTL {0, 0, 0, 0};
        device->deferredGradients.clear();
        device->touched = RECTL {0, 0, 0, 0};
        return surface;
    });
}

void DrvDisableSurface(DHPDEV handle)
{
    if (CFXC_PDevice* device = deviceOf(handle)) {
        // The surface is deleted before its pixels are freed further down.
        EngDeleteSurface(device->surface);
        device->surface = nullptr;
        device->deferredGradients.clear();
        device->rasterBits.reset();
        device->whitened = RECTL {0, 0, 0, 0};
    }
}

BOOL DrvStartDoc(SURFOBJ* surface, const char16_t* documentName, ULONG jobId)
{
    return guarded(BOOL(0), [&]() -> BOOL {
        CFXC_PDevice* device = DeviceOf(surface);
        if (!device)
            return 0;
        if (!device->job) {
            // The first document creates the converter, which has to take the settings before it
            // starts.
            device->job = std::make_unique<CFXC_Converter>();
            device->job->TakeSettings(*device);
            return device->job->StartDocument(documentName);
        }
        // A job is already there, for instance one moved by DrvResetPDEV, and a zero id lets it
        // carry on without a restart.
        if (jobId == 0)
            return 1;
        // A nonzero id reuses the converter for a new document: it is reset first, then given the
        // current settings.
        device->job->ResetJob();
        device->job->TakeSettings(*device);
        device->job->skip = false;
        return device->job->StartDocument(documentName);
    });
}

BOOL DrvEndDoc(SURFOBJ* surface, FLONG)
{
    return guarded(BOOL(0), [&]() -> BOOL {
        CFXC_PDevice* device = DeviceOf(surface);
        // A job to end writes no more; its partial file goes with the device.
        if (EngCheckAbort(surface))
            return 0;
        // The job's result: a job whose file could not be made or written fails.
        return device && device->job
            ? device->job->EndDocument([surface] { return EngCheckAbort(surface) != 0; })
            : 0;
    });
}

BOOL DrvStartPage(SURFOBJ* surface)
{
    return guarded(BOOL(0), [&]() -> BOOL {
        CFXC_PDevice* device = DeviceOf(surface);
        if (!device || !device->job)
            return 0;
        // The surface is white but where the last page's raster calls drew; its gradients that
        // nothing read are not drawn.
        device->deferredGradients.clear();
        // Must run before `touched` is cleared below. `whitened` is kept, so the new page doesn't
        // have to paint that area again.
        if (device->settings.gdiPunt && device->surface)
            paintWhite(device->surface, device->touched);
        device->touched = RECTL {0, 0, 0, 0};
        return device->job->BeginPage();
    });
}

BOOL DrvSendPage(SURFOBJ* surface)
{
    return guarded(BOOL(0), [&]() -> BOOL {
        CFXC_PDevice* device = DeviceOf(surface);
        // An aborted document stops here, before the page is finished.
        if (EngCheckAbort(surface))
            return 0;
        return device && device->job
            ? device->job->FinishPage(
                  device->settings.gdiPunt ? EngLockSurface(device->surface) : nullptr)
            : 0;
    });
}

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG, void*)
{
    constexpr ULONG QUERYESCSUPPORT = 8;
    if (escape == QUERYESCSUPPORT) {
        if (!in || inSize < 4)
            return 0;
        ULONG queried = 0;
        // Copied rather than read through a cast, since the caller's buffer may not be aligned for
        // a ULONG.
        std::memcpy(&queried, in, 4);
        return queried == 6001 || queried == 6002 ||
                (queried >= kEscapeBeginSoftMask && queried <= kEscapeEndGroup)
            ? 1
            : 0;
    }
    // The range test relies on the mask and group codes being consecutive.
    if (escape >= kEscapeBeginSoftMask && escape <= kEscapeEndGroup) {
        return guarded(ULONG(0), [&]() -> ULONG {
            CFXC_PDevice* device = DeviceOf(surface);
            // An aborted document counts as having no job, so its mask and group escapes return 0.
            CFXC_Converter* job = device && !EngCheckAbort(surface) ? device->job.get() : nullptr;
            if (!job)
                return 0;
            switch (escape) {
            case kEscapeBeginSoftMask: {
                FXC_SoftMaskBegin begin {};
                if (!in || inSize < sizeof begin)
                    return 0;
                std::memcpy(&begin, in, sizeof begin);
                return job->BeginSoftMask(surface, begin.area, begin.backdrop) ? 1 : 0;
            }
            case kEscapeEndSoftMaskDrawing: {
                // The flag is optional here: missing or short input counts as zero, unlike the
                // group escapes, which fail without their value.
                ULONG whole = 0;
                if (in && inSize >= 4)
                    std::memcpy(&whole, in, 4);
                return job->EndSoftMaskDrawing(surface, whole != 0) ? 1 : 0;
            }
            case kEscapeEndSoftMask:
                job->EndSoftMask(surface);
                return 1;
            case kEscapeSuspendSoftMask:
                job->SuspendSoftMask(surface);
                return 1;
            case kEscapeBeginGroup:
            case kEscapeEndGroup: {
                ULONG value = 0;
                if (!in || inSize < 4)
                    return 0;
                std::memcpy(&value, in, 4);
                if (escape == kEscapeBeginGroup)
                    return job->BeginGroup(surface, value) ? 1 : 0;
                return job->EndGroup(surface, value != 0) ? 1 : 0;
            }
            // Takes whatever code in the range has no case above, so a new code added to the range
            // needs its own case or it will resume the soft mask.
            default:
                job->ResumeSoftMask(surface);
                return 1;
            }
        });
    }
    // These codes are acknowledged without any work; everything else is reported as unsupported.
    return escape >= 6001 && escape <= 6003 ? 1 : 0;
}

void DrvDisableDriver() {}

namespace {

// Brush realisation succeeds without a realised brush.
BOOL drawNothing()
{
    return 1;
}
// Zero tells the engine that the queried feature is not supported, whatever it asks about.
BOOL queryDeviceSupport()
{
    return 0;
}

// The cast drops the function's type, so the compiler can't check an entry against its index; each
// pairing in the table must be kept right by hand.
template <class F> PFN fn(F f)
{
    return reinterpret_cast<PFN>(f);
}

}  // namespace

DRVFN* HookTable()
{
    // Static because the engine keeps the pointer after EnableDriver returns. kHookCount must
    // equal the number of entries: a larger count would leave zeroed entries with null functions
    // at the end, and a smaller one doesn't compile.
    static DRVFN table[kHookCount] = {
        {INDEX_DrvDisableDriver, fn(&DrvDisableDriver)},
        {INDEX_DrvEnablePDEV, fn(&DrvEnablePDEV)},
        {INDEX_DrvResetPDEV, fn(&DrvResetPDEV)},
        {INDEX_DrvCompletePDEV, fn(&DrvCompletePDEV)},
        {INDEX_DrvDisablePDEV, fn(&DrvDisablePDEV)},
        {INDEX_DrvEnableSurface, fn(&DrvEnableSurface)},
        {INDEX_DrvDisableSurface, fn(&DrvDisableSurface)},
        {INDEX_DrvEscape, fn(&DrvEscape)},
        {INDEX_DrvLineTo, fn(&DrvLineTo)},
        {INDEX_DrvStrokePath, fn(&DrvStrokePath)},
        {INDEX_DrvStrokeAndFillPath, fn(&DrvStrokeAndFillPath)},
        {INDEX_DrvFillPath, fn(&DrvFillPath)},
        {INDEX_DrvCopyBits, fn(&DrvCopyBits)},
        {INDEX_DrvRealizeBrush, fn(&drawNothing)},
        {INDEX_DrvPlgBlt, fn(&DrvPlgBlt)},
        {INDEX_DrvBitBlt, fn(&DrvBitBlt)},
        {INDEX_DrvStretchBlt, fn(&DrvStretchBlt)},
        {INDEX_DrvStretchBltROP, fn(&DrvStretchBltROP)},
        {INDEX_DrvAlphaBlend, fn(&DrvAlphaBlend)},
        {INDEX_DrvGradientFill, fn(&DrvGradientFill)},
        {INDEX_DrvTransparentBlt, fn(&DrvTransparentBlt)},
        {INDEX_DrvGetGlyphMode, fn(&DrvGetGlyphMode)},
        {INDEX_DrvTextOut, fn(&DrvTextOut)},
        {INDEX_DrvSendPage, fn(&DrvSendPage)},
        {INDEX_DrvStartPage, fn(&DrvStartPage)},
        {INDEX_DrvStartDoc, fn(&DrvStartDoc)},
        {INDEX_DrvEndDoc, fn(&DrvEndDoc)},
        {INDEX_DrvQueryDeviceSupport, fn(&queryDeviceSupport)},
    };
    return table;
}

}  // namespace qx::fxc
