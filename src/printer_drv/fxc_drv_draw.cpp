/*
 * Turns the graphics engine's drawing calls into page content of the running job and, with the
 * raster fallback, into pixels from which dirty regions are cut later. A drawing call runs inside
 * guarded(), finds its job through jobOf() and sets the clip before anything is written, since the
 * clip applies to the content that follows. Paths and lines go to the converter first and reach
 * the raster surface only if that left a new dirty region; images are drawn on the raster surface
 * first, then written as themselves or marked dirty. The job's dirtyRects and the device's touched
 * area tie the calls together. A result of 1 means the call was dealt with, even when nothing was
 * drawn.
 */
#include "printer_drv/fxc_drv_draw.h"

#include "printer_drv/fxc_converter.h"
#include "printer_drv/fxc_pdevice.h"

#include <algorithm>
#include <cmath>

namespace qx::fxc {

using namespace qx::ddi;

namespace {

// Runs a call's body and turns any exception, such as a failed allocation, into the result 0. The
// function is noexcept, so an exception that got past the catch would end the process.
template <class Call> BOOL guarded(Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return 0;
    }
}

// The job record of the surface's device; null when no job runs or the job is to end.
CFXC_Converter* jobOf(SURFOBJ* surface)
{
    // The abort check comes first, so a job that is to end looks like no job at all and its
    // callers stop before they touch the clip or the content.
    if (EngCheckAbort(surface))
        return nullptr;
    CFXC_PDevice* device = DeviceOf(surface);
    return device && device->job ? device->job.get() : nullptr;
}

// Whether a call also draws pixels: the job's fallback must be on and the surface must have rows
// in memory. RasterFallback() turns false while a soft mask's or group's drawing runs, so the
// answer can change within a page and is asked again in each call.
bool raster(CFXC_Converter* job, SURFOBJ* surface)
{
    return job->RasterFallback() && surface && surface->pvScan0;
}

// With "IgnoreBackground" on, drawing that reads the destination is left out.
bool ignoresBackground(SURFOBJ* surface)
{
    const CFXC_PDevice* device = DeviceOf(surface);
    return device && device->settings.ignoreBackground != 0;
}

// A truth table reads the destination when its even bits (destination 0) differ from its odd
// ones (destination 1).
bool tableReadsDestination(unsigned table)
{
    // Shifting by one lays each destination 1 bit over its destination 0 partner. SRCCOPY 0xCC
    // gives 0x44 on both sides, so the destination does not matter; SRCPAINT 0xEE gives 0x44
    // against 0x55, so it does.
    return (table & 0x55) != ((table >> 1) & 0x55);
}

// A blit's ROP4: its low byte is the ROP3 truth table.
bool blitReadsDestination(ROP4 rop4)
{
    return tableReadsDestination(rop4 & 0xFF);
}

// A mix's low byte is an R2_ code, whose truth table is the code less one.
bool mixReadsDestination(MIX mix)
{
    const unsigned code = mix & 0xFF;
    // R2_COPYPEN is 13, table 12 (binary 1100): both sides give 0100, no read. R2_XORPEN is 7,
    // table 6 (0110): 0100 against 0001, a read. A code outside 1 to 16 has no table and counts as
    // not reading.
    return code >= 1 && code <= 16 && tableReadsDestination((code - 1) & 0x0F);
}

// The path's bounds in whole pixels, rounded outwards from 28.4 fixed point (16 units a pixel). A
// left edge of 24 (1.5 pixels) becomes 1, and a right edge of 40 (2.5 pixels) becomes (40 + 15) >>
// 4 = 3, so partly covered pixels stay inside.
RECTL pathBounds(PATHOBJ* path)
{
    RECTFX b {};
    PATHOBJ_vGetBounds(path, &b);
    return {b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
}

// Swaps the edges of a mirrored rectangle so that left <= right and top <= bottom. The clip,
// touched area and dirty regions use this form; image calls keep the caller's rectangle as well,
// because its edge order carries the mirroring.
RECTL ordered(const RECTL& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
        std::max(r.top, r.bottom)};
}

// Records on the device what a raster call may draw: `area` grown by `margin` pixels.
void touch(SURFOBJ* surface, const RECTL& area, LONG margin = 0)
{
    // Callers do this before the Eng call that draws. A surface without a device of this driver is
    // passed over.
    if (CFXC_PDevice* device = DeviceOf(surface))
        device->Touch(RECTL {
            area.left - margin, area.top - margin, area.right + margin, area.bottom + margin});
}

// A source that is the raster surface itself is read whole.
void prepareSource(SURFOBJ* dst, SURFOBJ* src)
{
    // The surfaces are compared by handle, so a second SURFOBJ for the same surface is recognised
    // too.
    if (src && dst && src->hsurf == dst->hsurf)
        PrepareRaster(src, RECTL {0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy});
}

// How far a stroke's pixels may reach beyond its path's bounds: half its width in device
// pixels, times the miter limit (at least the square cap's reach), and a pixel of rounding.
LONG strokeMargin(XFORMOBJ* xform, const LINEATTRS* line)
{
    // Without LA_GEOMETRIC the width is not in world units, so a fixed margin of 2 pixels stands
    // in for the calculation below.
    if (!line || !(line->fl & LA_GEOMETRIC))
        return 2;
    double scale = 1;
    XFORML m {};
    // The larger of the two sums bounds how far the transform can stretch a step of one unit along
    // each axis, in x or in y, which also covers rotation and shear.
    if (xform && XFORMOBJ_iGetXform(xform, &m) != GX_IDENTITY)
        scale =
            std::max(std::fabs(m.eM11) + std::fabs(m.eM21), std::fabs(m.eM12) + std::fabs(m.eM22));
    // A width of 10 at scale 1 with miter limit 10 reaches 10 / 2 * 10 = 50 pixels, a margin of
    // 52. With miter limit 1 the floor of 1.5 applies: 7.5, rounded up to 8, a margin of 10.
    const double reach =
        std::fabs(double(line->elWidth.e)) * scale / 2 * std::max(1.5, double(line->eMiterLimit));
    // The cap keeps a huge width or scale inside the range of LONG before the conversion.
    return LONG(std::min(std::ceil(reach), 1e6)) + 2;
}

// An image call: the clip, then either the raster surface and a dirty region, or the image.
// A plain copy (`pass`) is drawn on the raster surface too, for what is cut out of it later,
// and is written as the image itself rather than as a dirty region.
BOOL imageCall(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const RECTL& srcRect, bool convert, bool (*drawRaster)(void*), void* rasterCall,
    bool pass = false)
{
    CFXC_Converter* job = jobOf(dst);
    if (!job || !dstRect || !src)
        return 0;
    const RECTL bounds = ordered(*dstRect);
    // The clip is set before the fallback is chosen, so both ways of writing the image start from
    // the same clip.
    job->SetClip(dst, clip, &bounds);
    if (raster(job, dst)) {
        // With the fallback a PNG source ends here: no pixels are drawn and no dirty region is
        // left. Without it the source goes on to DrawImage.
        if (src->iBitmapFormat == BMF_PNG)
            return 1;
        touch(dst, bounds);
        // Must come before drawRaster, which reads the source: when source and destination are one
        // surface, its pixels have to be up to date by then.
        prepareSource(dst, src);
        const bool drawn = drawRaster(rasterCall);
        // A mirrored or empty destination is not passed on as the image itself; it takes the dirty
        // region, whose pixels already hold the mirrored result.
        const bool upright = dstRect->right > dstRect->left && dstRect->bottom > dstRect->top;
        if (pass && convert && upright && job->PassImage(dst, src, xlate, *dstRect, srcRect))
            return 1;
        // Reached when the image was not passed on. The region is added only if the pixels were
        // really drawn, else the cut-out would show what lay there before.
        if (drawn)
            job->AddDirtyRect(bounds);
        return 1;
    }
    // With `convert` false and no raster surface nothing is written, yet the call still counts as
    // done.
    if (convert)
        job->DrawImage(src, xlate, *dstRect, srcRect);
    return 1;
}

}  // namespace

// Strokes a path as page content, with the raster surface as the second way. The destination test
// comes before the job lookup, so a stroke left out by the setting returns 1 even when no job
// runs.
BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
    POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(surface) && mixReadsDestination(mix))
            return 1;
        CFXC_Converter* job = jobOf(surface);
        if (!job || !path)
            return 0;
        const RECTL bounds = pathBounds(path);
        job->SetClip(surface, clip, &bounds);
        // DrawPath reports nothing back, so the count of dirty regions before and after it tells
        // whether the stroke needs pixels. The same test is used by the fill and line calls.
        const std::size_t dirty = job->dirtyRects.Count();
        job->DrawPath(surface, path, xform, brush, nullptr, brushOrigin, line, mix, 0);
        if (raster(job, surface) && job->dirtyRects.Count() > dirty) {
            // The path's bounds leave out the pen's width, so the touched area is grown by the
            // stroke's reach.
            touch(surface, bounds, strokeMargin(xform, line));
            EngStrokePath(surface, path, clip, xform, brush, brushOrigin, line, mix);
        }
        return 1;
    });
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
    POINTL* brushOrigin, MIX mix, FLONG options)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(surface) && mixReadsDestination(mix))
            return 1;
        CFXC_Converter* job = jobOf(surface);
        if (!job || !path)
            return 0;
        const RECTL bounds = pathBounds(path);
        job->SetClip(surface, clip, &bounds);
        const std::size_t dirty = job->dirtyRects.Count();
        job->DrawPath(surface, path, nullptr, nullptr, brush, brushOrigin, nullptr, mix, options);
        if (raster(job, surface) && job->dirtyRects.Count() > dirty) {
            // A fill has no pen width; one pixel covers rounding at its edges.
            touch(surface, bounds, 1);
            EngFillPath(surface, path, clip, brush, brushOrigin, mix, options);
        }
        return 1;
    });
}

// Hands stroke and fill to DrawPath in one call, so one dirty test decides for both: either the
// raster surface gets the two together or neither.
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
    BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(surface) && mixReadsDestination(mix))
            return 1;
        CFXC_Converter* job = jobOf(surface);
        if (!job || !path)
            return 0;
        const RECTL bounds = pathBounds(path);
        job->SetClip(surface, clip, &bounds);
        const std::size_t dirty = job->dirtyRects.Count();
        job->DrawPath(surface, path, xform, stroke, fill, brushOrigin, line, mix, options);
        if (raster(job, surface) && job->dirtyRects.Count() > dirty) {
            touch(surface, bounds, strokeMargin(xform, line));
            EngStrokeAndFillPath(
                surface, path, clip, xform, stroke, line, fill, brushOrigin, mix, options);
        }
        return 1;
    });
}

BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
    RECTL* bounds, MIX mix)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(surface) && mixReadsDestination(mix))
            return 1;
        CFXC_Converter* job = jobOf(surface);
        if (!job)
            return 0;
        // Right and bottom are exclusive, hence the + 1. A line from (5, 9) to (2, 9) gives {2, 9,
        // 6, 10}; without it a horizontal or vertical line would have an empty area.
        const RECTL area = bounds ? ordered(*bounds)
                                  : RECTL {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1,
                                        std::max(y1, y2) + 1};
        job->SetClip(surface, clip, &area);
        const std::size_t dirty = job->dirtyRects.Count();
        job->DrawLine(surface, x1, y1, x2, y2, brush, mix);
        if (raster(job, surface) && job->dirtyRects.Count() > dirty) {
            touch(surface, area, 2);
            EngLineTo(surface, clip, brush, x1, y1, x2, y2, bounds, mix);
        }
        return 1;
    });
}

// Splits into three cases: a fill without source or mask, a blit on the raster surface that
// becomes a dirty region, and, without the fallback, a source written as an image.
BOOL DrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
    ROP4 rop4)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(dst) && blitReadsDestination(rop4))
            return 1;
        CFXC_Converter* job = jobOf(dst);
        if (!job || !dstRect)
            return 0;
        const RECTL bounds = ordered(*dstRect);
        job->SetClip(dst, clip, &bounds);
        if (!src && !mask) {
            const int converted = job->FillSolidRect(dst, bounds, brush, rop4);
            // The fill is drawn on the raster surface even when it was converted, because a region
            // cut out later over the same place must show it. Only an unconverted fill becomes a
            // dirty region itself.
            if (raster(job, dst)) {
                touch(dst, bounds);
                EngBitBlt(dst, nullptr, nullptr, clip, xlate, &bounds, srcPoint, maskPoint, brush,
                    brushOrigin, rop4);
                if (!converted)
                    job->AddDirtyRect(bounds);
            }
            return 1;
        }
        if (src && src->iBitmapFormat == BMF_PNG)
            return 1;
        if (raster(job, dst)) {
            touch(dst, bounds);
            prepareSource(dst, src);
            // The mask is read by the blit as well, so it needs the same preparation if it is the
            // raster surface.
            prepareSource(dst, mask);
            if (EngBitBlt(dst, src, mask, clip, xlate, &bounds, srcPoint, maskPoint, brush,
                    brushOrigin, rop4))
                job->AddDirtyRect(bounds);
            return 1;
        }
        if (!src)
            return 1;  // a mask without a source is dropped
        // A blit does not scale: the source rectangle takes the destination's size. From (10, 5)
        // with a 100 x 40 destination it is {10, 5, 110, 45}. A null source point means the
        // origin.
        const POINTL at = srcPoint ? *srcPoint : POINTL {0, 0};
        const RECTL from {
            at.x, at.y, at.x + (bounds.right - bounds.left), at.y + (bounds.bottom - bounds.top)};
        job->DrawImage(src, xlate, *dstRect, from);
        return 1;
    });
}

// A plain copy, so it asks imageCall to pass the image on as itself where the job can.
BOOL DrvCopyBits(
    SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint)
{
    return guarded([&]() -> BOOL {
        if (!dstRect)
            return 0;
        const POINTL at = srcPoint ? *srcPoint : POINTL {0, 0};
        const RECTL from {at.x, at.y, at.x + (dstRect->right - dstRect->left),
            at.y + (dstRect->bottom - dstRect->top)};
        // imageCall takes a plain function pointer, which cannot carry captures, so the arguments
        // travel in this local record. It need only live until imageCall returns, as the pointer
        // is used inside that call.
        struct Args {
            SURFOBJ *dst, *src;
            CLIPOBJ* clip;
            XLATEOBJ* xlate;
            RECTL* rect;
            POINTL* at;
        } args {dst, src, clip, xlate, dstRect, srcPoint};
        return imageCall(
            dst, src, clip, xlate, dstRect, from, true,
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                return EngCopyBits(a->dst, a->src, a->clip, a->xlate, a->rect, a->at) != 0;
            },
            &args, true);
    });
}

BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, void*,
    POINTL*, RECTL* dstRect, RECTL* srcRect, POINTL*, ULONG mode)
{
    return guarded([&]() -> BOOL {
        if (!srcRect)
            return 0;
        struct Args {
            SURFOBJ *dst, *src, *mask;
            CLIPOBJ* clip;
            XLATEOBJ* xlate;
            RECTL *to, *from;
            ULONG mode;
        } args {dst, src, mask, clip, xlate, dstRect, srcRect, mode};
        // A mask lets only some of the pixels through, so only a stretch without one may be passed
        // on as the source image itself.
        return imageCall(
            dst, src, clip, xlate, dstRect, *srcRect, true,
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                return EngStretchBlt(a->dst, a->src, a->mask, a->clip, a->xlate, a->to, a->from,
                           a->mode) != 0;
            },
            &args, !mask);
    });
}

BOOL DrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    void*, POINTL*, RECTL* dstRect, RECTL* srcRect, POINTL*, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(dst) && blitReadsDestination(rop4))
            return 1;
        if (!srcRect)
            return 0;
        const ULONG kind = (rop4 >> 2) & 7;
        struct Args {
            SURFOBJ *dst, *src, *mask;
            CLIPOBJ* clip;
            XLATEOBJ* xlate;
            RECTL *to, *from;
            ULONG mode;
            BRUSHOBJ* brush;
            ROP4 rop4;
        } args {dst, src, mask, clip, xlate, dstRect, srcRect, mode, brush, rop4};
        // `pass` keeps its default of false: the raster operation and brush can change the pixels,
        // so with the fallback the result is cut out of the surface rather than copied from the
        // source.
        return imageCall(
            dst, src, clip, xlate, dstRect, *srcRect, kind != 3 && kind != 4,
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                return EngStretchBltROP(a->dst, a->src, a->mask, a->clip, a->xlate, a->to, a->from,
                           a->mode, a->brush, a->rop4) != 0;
            },
            &args);
    });
}

// Draws an image onto a parallelogram given by three corners. It does not use imageCall, since the
// destination is no rectangle and the image is written through DrawImageParallelogram.
BOOL DrvPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, void*,
    POINTL*, POINTFIX* points, RECTL* srcRect, POINTL*, ULONG mode)
{
    return guarded([&]() -> BOOL {
        CFXC_Converter* job = jobOf(dst);
        if (!job || !points || !srcRect || !src)
            return 0;
        double xs[4], ys[4];
        for (int i = 0; i < 3; ++i) {
            xs[i] = points[i].x / 16.0;
            ys[i] = points[i].y / 16.0;
        }
        // The fourth corner is B + C - A. With A (0, 0), B (10, 2) and C (-3, 8) it is (7, 10),
        // and the box rounded outwards is {-3, 0, 10, 10}.
        xs[3] = xs[1] + xs[2] - xs[0];
        ys[3] = ys[1] + ys[2] - ys[0];
        const RECTL box {LONG(std::floor(*std::min_element(xs, xs + 4))),
            LONG(std::floor(*std::min_element(ys, ys + 4))),
            LONG(std::ceil(*std::max_element(xs, xs + 4))),
            LONG(std::ceil(*std::max_element(ys, ys + 4)))};
        job->SetClip(dst, clip, &box);
        if (raster(job, dst)) {
            // A plain copy is drawn on the raster surface too and written as the image itself.
            touch(dst, box, 1);
            prepareSource(dst, src);
            const bool drawn = EngPlgBlt(dst, src, mask, clip, xlate, points, srcRect, mode);
            if (!mask) {
                // Images and regions still waiting belong beneath this one, so they are written
                // before it. Without this flush they would land later in the content and cover it.
                job->FlushPendingImages(dst);
                if (job->DrawImageParallelogram(src, xlate, points, *srcRect))
                    return 1;
            }
            // Reached with a mask, or when the image could not be written as itself; the box
            // around all four corners is then cut out of the surface.
            if (drawn)
                job->AddDirtyRect(box);
            return 1;
        }
        job->DrawImageParallelogram(src, xlate, points, *srcRect);
        return 1;
    });
}

BOOL DrvAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
    RECTL* srcRect, BLENDOBJ* blend)
{
    return guarded([&]() -> BOOL {
        // Blending mixes with the destination and has no raster operation to test, so the setting
        // alone leaves the call out.
        if (ignoresBackground(dst))
            return 1;
        if (!srcRect)
            return 0;
        struct Args {
            SURFOBJ *dst, *src;
            CLIPOBJ* clip;
            XLATEOBJ* xlate;
            RECTL *to, *from;
            BLENDOBJ* blend;
        } args {dst, src, clip, xlate, dstRect, srcRect, blend};
        // A source with its own alpha is not converted without the raster fallback.
        const bool convert = !(blend && (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA));
        return imageCall(
            dst, src, clip, xlate, dstRect, *srcRect, convert,
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                return EngAlphaBlend(a->dst, a->src, a->clip, a->xlate, a->to, a->from, a->blend) !=
                    0;
            },
            &args);
    });
}

BOOL DrvTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
    RECTL* srcRect, ULONG transparent, ULONG)
{
    return guarded([&]() -> BOOL {
        // Pixels of the transparent colour let the destination show through, so this counts as
        // reading it.
        if (ignoresBackground(dst))
            return 1;
        if (!srcRect)
            return 0;
        struct Args {
            SURFOBJ *dst, *src;
            CLIPOBJ* clip;
            XLATEOBJ* xlate;
            RECTL *to, *from;
            ULONG transparent;
        } args {dst, src, clip, xlate, dstRect, srcRect, transparent};
        // With the fallback the result is always taken from the surface: passing the source on as
        // itself would paint the transparent colour too.
        return imageCall(
            dst, src, clip, xlate, dstRect, *srcRect, true,
            [](void* p) {
                auto* a = static_cast<Args*>(p);
                return EngTransparentBlt(
                           a->dst, a->src, a->clip, a->xlate, a->to, a->from, a->transparent) != 0;
            },
            &args);
    });
}

// Writes the gradient as a shading in both cases; with the fallback its pixels are provided as
// well, but no dirty region is added, since the shading already shows it.
BOOL DrvGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
    ULONG vertexCount, void* mesh, ULONG meshCount, RECTL* bounds, POINTL*, ULONG mode)
{
    return guarded([&]() -> BOOL {
        if (ignoresBackground(dst))
            return 1;
        CFXC_Converter* job = jobOf(dst);
        if (!job || !bounds || !vertices || !mesh)
            return 0;
        const RECTL area = ordered(*bounds);
        job->SetClip(dst, clip, &area);
        if (raster(job, dst)) {
            // Written as a shading after the dirty regions so far, and drawn on the raster
            // surface only once something is drawn on it or cut out of it later.
            job->FlushPendingImages(dst);
            CFXC_PDevice* device = DeviceOf(dst);
            // DeferGradient is not told which surface to draw on, so it serves only the device's
            // own; on any other surface the gradient is drawn at once.
            if (device && device->surface == dst->hsurf) {
                device->DeferGradient(
                    clip, xlate, vertices, vertexCount, mesh, meshCount, area, mode);
            } else {
                touch(dst, area);
                EngGradientFill(
                    dst, clip, xlate, vertices, vertexCount, mesh, meshCount, &area, mode);
            }
        }
        // The flag says that the vertices hold C, M, Y and K in their colour fields. Without a
        // translation they are taken as RGB.
        job->DrawGradient(vertices, vertexCount, mesh, meshCount, area, mode,
            xlate && (xlate->flXlate & XO_FROM_CMYK));
        return 1;
    });
}

// Hands the whole text call to the converter and draws nothing on the raster surface here. The
// IgnoreBackground setting is not consulted.
BOOL DrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL*,
    RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL*, MIX mix)
{
    return guarded([&]() -> BOOL {
        CFXC_Converter* job = jobOf(surface);
        // Unlike the other drawing calls, text without a job reports 1, so it is dropped without
        // an error.
        if (!job)
            return 1;
        job->SetClip(surface, clip, nullptr);
        // Text whose foreground leaves the page as it is stays as invisible text.
        job->DrawText(surface, text, font, foreground, opaque, opaqueRect, (mix & 0xFF) == R2_NOP);
        return 1;
    });
}

// Chooses whether the engine supplies a font's glyphs as handles or as outlines. Outlines are
// asked for when the font has no type, or when it forbids embedding and the settings would embed
// it.
ULONG DrvGetGlyphMode(DHPDEV handle, FONTOBJ* font)
{
    try {
        if (!font || font->flFontType == 0)
            return FO_PATHOBJ;
        // An fsType of 2 is the font's restricted licence, which does not permit embedding. Fonts
        // that are not TrueType, have no metrics or carry another value keep glyph handles.
        const IFIMETRICS* ifi = FONTOBJ_pifi(font);
        if (!(font->flFontType & FO_TYPE_TRUETYPE) || !ifi || ifi->fsType != 2)
            return FO_HGLYPHS;
        const CFXC_PDevice* device = static_cast<const CFXC_PDevice*>(handle);
        if (!device)
            return FO_HGLYPHS;
        // These settings call for embedding whatever the face, so a restricted font is drawn as
        // paths instead.
        if (device->settings.pdfa1b || device->settings.fontEmbed == 2)
            return FO_PATHOBJ;
        if (device->settings.fontEmbed == 1) {
            // Here embedding depends on the printer's list of faces, which the job holds. Without
            // a job there is no list to look in, and the font keeps glyph handles.
            const CFXC_Converter* job = device->job.get();
            return job &&
                    IsListedFace(job->FontFaces(), IFIMETRICS_String(ifi, ifi->dpwszFamilyName))
                ? FO_PATHOBJ
                : FO_HGLYPHS;
        }
        return FO_HGLYPHS;
    } catch (...) {
        // guarded() is not used because its result is a BOOL; a failure here has to name a glyph
        // mode.
        return FO_HGLYPHS;
    }
}

}  // namespace qx::fxc
