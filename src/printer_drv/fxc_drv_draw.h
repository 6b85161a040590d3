// The graphics driver's drawing hooks: each sets the clip, then converts the call into page
// content; with the raster fallback the blits, gradients and the drawing the converter cannot
// express are also drawn onto the device's raster surface and marked dirty. No exception
// leaves a hook: a failure answers FALSE.
#pragma once

#include "platform/ddi/ddi_draw.h"
#include "platform/ddi/ddi_font.h"

namespace qx::fxc {

ddi::BOOL DrvStrokePath(ddi::SURFOBJ* surface, ddi::PATHOBJ* path, ddi::CLIPOBJ* clip,
    ddi::XFORMOBJ* xform, ddi::BRUSHOBJ* brush, ddi::POINTL* brushOrigin, ddi::LINEATTRS* line,
    ddi::MIX mix);
ddi::BOOL DrvFillPath(ddi::SURFOBJ* surface, ddi::PATHOBJ* path, ddi::CLIPOBJ* clip,
    ddi::BRUSHOBJ* brush, ddi::POINTL* brushOrigin, ddi::MIX mix, ddi::FLONG options);
ddi::BOOL DrvStrokeAndFillPath(ddi::SURFOBJ* surface, ddi::PATHOBJ* path, ddi::CLIPOBJ* clip,
    ddi::XFORMOBJ* xform, ddi::BRUSHOBJ* stroke, ddi::LINEATTRS* line, ddi::BRUSHOBJ* fill,
    ddi::POINTL* brushOrigin, ddi::MIX mix, ddi::FLONG options);
ddi::BOOL DrvLineTo(ddi::SURFOBJ* surface, ddi::CLIPOBJ* clip, ddi::BRUSHOBJ* brush, ddi::LONG x1,
    ddi::LONG y1, ddi::LONG x2, ddi::LONG y2, ddi::RECTL* bounds, ddi::MIX mix);
ddi::BOOL DrvBitBlt(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::SURFOBJ* mask, ddi::CLIPOBJ* clip,
    ddi::XLATEOBJ* xlate, ddi::RECTL* dstRect, ddi::POINTL* srcPoint, ddi::POINTL* maskPoint,
    ddi::BRUSHOBJ* brush, ddi::POINTL* brushOrigin, ddi::ROP4 rop4);
ddi::BOOL DrvCopyBits(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::CLIPOBJ* clip,
    ddi::XLATEOBJ* xlate, ddi::RECTL* dstRect, ddi::POINTL* srcPoint);
ddi::BOOL DrvStretchBlt(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::SURFOBJ* mask,
    ddi::CLIPOBJ* clip, ddi::XLATEOBJ* xlate, void* colorAdjustment, ddi::POINTL* halftoneOrigin,
    ddi::RECTL* dstRect, ddi::RECTL* srcRect, ddi::POINTL* maskPoint, ddi::ULONG mode);
ddi::BOOL DrvStretchBltROP(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::SURFOBJ* mask,
    ddi::CLIPOBJ* clip, ddi::XLATEOBJ* xlate, void* colorAdjustment, ddi::POINTL* halftoneOrigin,
    ddi::RECTL* dstRect, ddi::RECTL* srcRect, ddi::POINTL* maskPoint, ddi::ULONG mode,
    ddi::BRUSHOBJ* brush, ddi::ROP4 rop4);
ddi::BOOL DrvPlgBlt(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::SURFOBJ* mask, ddi::CLIPOBJ* clip,
    ddi::XLATEOBJ* xlate, void* colorAdjustment, ddi::POINTL* halftoneOrigin, ddi::POINTFIX* points,
    ddi::RECTL* srcRect, ddi::POINTL* maskPoint, ddi::ULONG mode);
ddi::BOOL DrvAlphaBlend(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::CLIPOBJ* clip,
    ddi::XLATEOBJ* xlate, ddi::RECTL* dstRect, ddi::RECTL* srcRect, ddi::BLENDOBJ* blend);
ddi::BOOL DrvTransparentBlt(ddi::SURFOBJ* dst, ddi::SURFOBJ* src, ddi::CLIPOBJ* clip,
    ddi::XLATEOBJ* xlate, ddi::RECTL* dstRect, ddi::RECTL* srcRect, ddi::ULONG transparent,
    ddi::ULONG reserved);
ddi::BOOL DrvGradientFill(ddi::SURFOBJ* dst, ddi::CLIPOBJ* clip, ddi::XLATEOBJ* xlate,
    ddi::TRIVERTEX* vertices, ddi::ULONG vertexCount, void* mesh, ddi::ULONG meshCount,
    ddi::RECTL* bounds, ddi::POINTL* ditherOrigin, ddi::ULONG mode);

// Text: the clip without bounds, then the glyphs through the job's fonts and text state.
ddi::BOOL DrvTextOut(ddi::SURFOBJ* surface, ddi::STROBJ* text, ddi::FONTOBJ* font,
    ddi::CLIPOBJ* clip, ddi::RECTL* extra, ddi::RECTL* opaqueRect, ddi::BRUSHOBJ* foreground,
    ddi::BRUSHOBJ* opaque, ddi::POINTL* brushOrigin, ddi::MIX mix);
// FO_PATHOBJ or FO_HGLYPHS: outlines for fonts of restricted licence that the job embeds.
ddi::ULONG DrvGetGlyphMode(ddi::DHPDEV device, ddi::FONTOBJ* font);

}  // namespace qx::fxc
