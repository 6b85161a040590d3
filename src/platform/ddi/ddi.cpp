#include "platform/ddi/ddi.h"
#include "platform/ddi/ddi_draw.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace qx::ddi {

namespace {

thread_local ULONG t_lastError = 0;

struct Surface {
    SURFOBJ obj {};
    std::vector<BYTE> bits;
    FLONG hooks = 0;
    std::shared_ptr<const EngDrawing> drawing;
    const volatile std::sig_atomic_t* abort = nullptr;
};

struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors;
    FLONG masks[3] = {};
};

std::mutex& devicesLock()
{
    static std::mutex lock;
    return lock;
}
std::map<HDEV, DHPDEV>& devices()
{
    static std::map<HDEV, DHPDEV> map;
    return map;
}

int bitsPerPixel(ULONG format)
{
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

Surface* surfaceOf(HSURF handle)
{
    return static_cast<Surface*>(handle);
}

}  // namespace

void EngSetLastError(ULONG error)
{
    t_lastError = error;
}

ULONG EngGetLastError()
{
    return t_lastError;
}

void EngBindDevice(HDEV hdev, DHPDEV dhpdev)
{
    std::lock_guard<std::mutex> guard(devicesLock());
    devices()[hdev] = dhpdev;
}

void EngUnbindDevice(HDEV hdev)
{
    std::lock_guard<std::mutex> guard(devicesLock());
    devices().erase(hdev);
}

HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags, void* bits)
{
    (void)flags;
    const int bpp = bitsPerPixel(format);
    if (size.cx <= 0 || size.cy <= 0 || bpp == 0) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::int64_t minimum = (std::int64_t(size.cx) * bpp + 31) / 32 * 4;
    const std::int64_t rowBytes = stride > 0 ? stride : minimum;
    const std::int64_t total = rowBytes * size.cy;
    if (rowBytes < (std::int64_t(size.cx) * bpp + 7) / 8 || total > 0x7FFFFFFF) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* surface = new (std::nothrow) Surface;
    if (!surface) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        if (!bits)
            surface->bits.assign(std::size_t(total), 0);
    } catch (const std::bad_alloc&) {
        delete surface;
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ& so = surface->obj;
    so.hsurf = surface;
    so.sizlBitmap = size;
    so.cjBits = ULONG(total);
    so.pvBits = bits ? bits : surface->bits.data();
    so.pvScan0 = so.pvBits;
    so.lDelta = LONG(rowBytes);
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    return surface;
}

HBITMAP EngCreateCompressedBitmap(SIZEL size, ULONG format, const void* data, ULONG bytes)
{
    if ((format != BMF_JPEG && format != BMF_PNG) || size.cx <= 0 || size.cy <= 0 || !data ||
        bytes == 0) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* surface = new (std::nothrow) Surface;
    if (!surface) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        const auto* first = static_cast<const BYTE*>(data);
        surface->bits.assign(first, first + bytes);
    } catch (const std::bad_alloc&) {
        delete surface;
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ& so = surface->obj;
    so.hsurf = surface;
    so.sizlBitmap = size;
    so.cjBits = bytes;
    so.pvBits = surface->bits.data();
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    return surface;
}

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format)
{
    auto* surface = new (std::nothrow) Surface;
    if (!surface) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ& so = surface->obj;
    so.dhsurf = dhsurf;
    so.hsurf = surface;
    so.sizlBitmap = size;
    so.iBitmapFormat = format;
    so.iType = STYPE_DEVICE;
    return surface;
}

BOOL EngAssociateSurface(HSURF handle, HDEV hdev, FLONG hooks)
{
    Surface* surface = surfaceOf(handle);
    if (!surface)
        return 0;
    surface->obj.hdev = hdev;
    surface->hooks = hooks;
    std::lock_guard<std::mutex> guard(devicesLock());
    const auto it = devices().find(hdev);
    surface->obj.dhpdev = it == devices().end() ? nullptr : it->second;
    return 1;
}

FLONG EngSurfaceHooks(HSURF handle)
{
    const Surface* surface = surfaceOf(handle);
    return surface ? surface->hooks : 0;
}

SURFOBJ* EngLockSurface(HSURF handle)
{
    Surface* surface = surfaceOf(handle);
    return surface ? &surface->obj : nullptr;
}

void EngUnlockSurface(SURFOBJ* surface)
{
    (void)surface;  // surfaces stay where they are while locked
}

BOOL EngDeleteSurface(HSURF handle)
{
    delete surfaceOf(handle);
    return handle != nullptr;
}

void EngSetAbortFlag(HSURF handle, const volatile std::sig_atomic_t* flag)
{
    if (Surface* surface = surfaceOf(handle))
        surface->abort = flag;
}

BOOL EngCheckAbort(SURFOBJ* surface)
{
    const Surface* s = surface && surface->hsurf ? surfaceOf(surface->hsurf) : nullptr;
    return s && s->abort && *s->abort ? 1 : 0;
}

void EngSetSurfaceDrawing(HSURF handle, std::shared_ptr<const EngDrawing> drawing)
{
    if (Surface* surface = surfaceOf(handle))
        surface->drawing = std::move(drawing);
}

const EngDrawing* EngSurfaceDrawing(const SURFOBJ* surface)
{
    return surface && surface->hsurf ? surfaceOf(surface->hsurf)->drawing.get() : nullptr;
}

HPALETTE EngCreatePalette(
    ULONG mode, ULONG count, const ULONG* colors, FLONG red, FLONG green, FLONG blue)
{
    if (mode != PAL_INDEXED && mode != PAL_BITFIELDS && mode != PAL_RGB && mode != PAL_BGR) {
        EngSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* palette = new (std::nothrow) Palette;
    if (!palette) {
        EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    palette->mode = mode;
    if (mode == PAL_INDEXED && colors)
        palette->colors.assign(colors, colors + count);
    palette->masks[0] = red;
    palette->masks[1] = green;
    palette->masks[2] = blue;
    return palette;
}

ULONG EngPaletteMode(HPALETTE palette)
{
    return palette ? static_cast<Palette*>(palette)->mode : 0;
}

BOOL EngDeletePalette(HPALETTE palette)
{
    delete static_cast<Palette*>(palette);
    return palette != nullptr;
}

}  // namespace qx::ddi
