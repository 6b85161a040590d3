// The drawing objects the engine hands a printer driver's drawing hooks: paths (FIX 28.4 points
// in records), clips, brushes, colour translations, transforms, line attributes, gradient
// vertices and blend functions; and the engine's raster routines that draw them onto the bits
// of a bitmap surface. Every object may keep the drawing it came from (an `EngDrawing`): the
// raster routines then let that drawing paint itself, else they draw with their own blitter.
#pragma once

#include "platform/ddi/ddi.h"

#include <memory>

namespace qx::ddi {

using FLOATL = float;
union FLOAT_LONG {
    FLOATL e;
    LONG l;
};

inline constexpr ULONG BMF_JPEG = 7;

struct POINTFIX {
    FIX x;
    FIX y;
};
struct RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
};
inline constexpr FIX FixOf(double pixels)
{
    return FIX(pixels * 16.0 + (pixels < 0 ? -0.5 : 0.5));
}

// Drawing that can paint itself onto a 24-bit R, G, B surface (the source of an engine object).
class EngDrawing {
public:
    virtual ~EngDrawing() = default;
    // Paints onto the surface's bits inside `bounds` (device pixels, right and bottom exclusive).
    virtual void Render(SURFOBJ* target, const RECTL& bounds) const = 0;
};

// ---- Paths ----
inline constexpr FLONG PD_BEGINSUBPATH = 0x1;
inline constexpr FLONG PD_ENDSUBPATH = 0x2;
inline constexpr FLONG PD_RESETSTYLE = 0x4;
inline constexpr FLONG PD_CLOSEFIGURE = 0x8;
inline constexpr FLONG PD_BEZIERS = 0x10;
inline constexpr FLONG PO_BEZIERS = 0x1;
inline constexpr FLONG PO_ELLIPSE = 0x2;

struct PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
};
struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};

// An empty path; null when memory is short.
PATHOBJ* EngCreatePath();
void EngDeletePath(PATHOBJ* path);
BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, const POINTFIX* points, ULONG count);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, const POINTFIX* points, ULONG count);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
void PATHOBJ_vEnumStart(PATHOBJ* path);
// The next record; TRUE while more records follow. An empty path gives one empty record.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
// The control points' bounds; all zero for an empty path.
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);
// A copy of the path's records (its drawing is not copied); null for a null path.
PATHOBJ* EngCopyPath(const PATHOBJ* path);
// The drawing the path came from (the path owns it); null when none.
void EngSetPathDrawing(PATHOBJ* path, std::shared_ptr<const EngDrawing> drawing);
const EngDrawing* EngPathDrawing(const PATHOBJ* path);

// ---- Clips ----
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

// A trivial clip over the whole of `bounds`.
CLIPOBJ* EngCreateClip();
void EngDeleteClip(CLIPOBJ* clip);
// Makes the clip trivial, a rectangle, or a path (copied; its bounds in whole pixels become
// rclBounds); each change takes a new iUniq.
void EngSetClipTrivial(CLIPOBJ* clip, const RECTL& bounds);
void EngSetClipRect(CLIPOBJ* clip, const RECTL& rect);
void EngSetClipPath(CLIPOBJ* clip, const PATHOBJ* path);
// The clip's outline as a new path (the caller deletes it with EngDeletePath): the path of a
// complex clip, the rectangle of a rectangular one; null for a trivial clip.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

// ---- Brushes and colour translation ----
// flColorType: iSolidColor holds C, M, Y, K bytes (C the highest, K the lowest).
inline constexpr FLONG BR_CMYKCOLOR = 0x4;
struct BRUSHOBJ {
    ULONG iSolidColor;  // 0x00BBGGRR; 0xFFFFFFFF for a pattern brush
    void* pvRbrush;
    FLONG flColorType;
};
// The brush's colour; 0xFFFFFFFF for a pattern brush; 0 for a null brush.
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

inline constexpr FLONG XO_TRIVIAL = 0x1;
inline constexpr FLONG XO_TABLE = 0x2;
// The source's 32-bit pixels are C, M, Y and K bytes; they translate to the RGB of their inks'
// products.
inline constexpr FLONG XO_FROM_CMYK = 0x8;
struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};
// The colour of a source pixel value: the table entry for a table (0 past its end), the value
// itself for a trivial or null translation.
ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);

// ---- Transforms and line attributes ----
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
struct XFORML {
    FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
};
struct XFORMOBJ {
    ULONG ulReserved;
};
XFORMOBJ* EngCreateXform(const XFORML& xform);
void EngDeleteXform(XFORMOBJ* xform);
// The transform's complexity; the matrix into `out` when given. GX_IDENTITY for a null object.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out);

inline constexpr FLONG LA_GEOMETRIC = 0x1;
inline constexpr FLONG LA_ALTERNATE = 0x2;
inline constexpr FLONG LA_STARTGAP = 0x4;
inline constexpr FLONG LA_STYLED = 0x8;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;
struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};

// Fill modes and mixes.
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;
using MIX = ULONG;
using ROP4 = ULONG;
inline constexpr ULONG R2_BLACK = 1;
inline constexpr ULONG R2_NOTCOPYPEN = 4;
inline constexpr ULONG R2_XORPEN = 7;
inline constexpr ULONG R2_NOP = 11;
inline constexpr ULONG R2_COPYPEN = 13;
inline constexpr ULONG R2_WHITE = 16;
inline constexpr ROP4 kRopSrcCopy = 0xCCCC;
inline constexpr ROP4 kRopPatCopy = 0xF0F0;

// ---- Gradients and blending ----
// A gradient's vertex; with an XO_FROM_CMYK translation its Red, Green, Blue and Alpha are C,
// M, Y and K.
struct TRIVERTEX {
    LONG x;
    LONG y;
    USHORT Red;
    USHORT Green;
    USHORT Blue;
    USHORT Alpha;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
struct GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
};
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 1;
inline constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
inline constexpr BYTE AC_SRC_OVER = 0;
inline constexpr BYTE AC_SRC_ALPHA = 1;
struct BLENDOBJ {
    BLENDFUNCTION BlendFunction;
};

// A bitmap of compressed bytes (BMF_JPEG or BMF_PNG; pvBits and cjBits are the bytes, no rows).
HBITMAP EngCreateCompressedBitmap(SIZEL size, ULONG format, const void* data, ULONG bytes);
// The drawing a source surface came from (the surface keeps it); null when none.
void EngSetSurfaceDrawing(HSURF surface, std::shared_ptr<const EngDrawing> drawing);
const EngDrawing* EngSurfaceDrawing(const SURFOBJ* surface);

// ---- Raster routines (onto a 24-bit R, G, B bitmap surface) ----
// Each clips to the surface and to the clip's bounds; FALSE for a surface without bits, a
// destination that is not 24-bit, or a source it cannot read. A source or path with a drawing
// lets that drawing paint the destination area instead.
BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const POINTL* srcPoint, const POINTL* maskPoint, BRUSHOBJ* brush,
    const POINTL* brushOrigin, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const POINTL* srcPoint);
BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG mode);
BOOL EngStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
BOOL EngPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const POINTFIX* points, const RECTL* srcRect, ULONG mode);
BOOL EngAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const RECTL* srcRect, BLENDOBJ* blend);
BOOL EngTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG transparent);
BOOL EngGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, const TRIVERTEX* vertices,
    ULONG vertexCount, const void* mesh, ULONG meshCount, const RECTL* bounds, ULONG mode);
BOOL EngLineTo(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
    const RECTL* bounds, MIX mix);
BOOL EngFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
    const POINTL* brushOrigin, MIX mix, FLONG options);
BOOL EngStrokePath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
    const POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL EngStrokeAndFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
    BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, const POINTL* brushOrigin, MIX mix,
    FLONG options);

// The ROP3 `rop` of destination, source and pattern bits.
inline ULONG Rop3(BYTE rop, ULONG dst, ULONG src, ULONG pat)
{
    ULONG out = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const int index =
            int(((pat >> bit) & 1) << 2 | ((src >> bit) & 1) << 1 | ((dst >> bit) & 1));
        out |= ULONG((rop >> index) & 1) << bit;
    }
    return out;
}

}  // namespace qx::ddi
