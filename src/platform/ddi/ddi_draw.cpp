#include "platform/ddi/ddi_draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace qx::ddi {

namespace {

struct PathRecord {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};

struct Path : PATHOBJ {
    std::vector<PathRecord> records;
    std::size_t cursor = 0;
    std::shared_ptr<const EngDrawing> drawing;
};

struct Clip : CLIPOBJ {
    Path* path = nullptr;
};

struct Xform : XFORMOBJ {
    XFORML m {};
};

std::atomic<ULONG> g_clipUniq {0};

Path* pathOf(PATHOBJ* path)
{
    return static_cast<Path*>(path);
}
const Path* pathOf(const PATHOBJ* path)
{
    return static_cast<const Path*>(path);
}

ULONG nextUniq()
{
    ULONG n = ++g_clipUniq;
    if (n == 0)
        n = ++g_clipUniq;
    return n;
}

// ---- Pixels ----

bool canDraw(const SURFOBJ* s)
{
    return s && s->pvScan0 && s->iBitmapFormat == BMF_24BPP && s->sizlBitmap.cx > 0 &&
        s->sizlBitmap.cy > 0;
}

BYTE* pixelAt(SURFOBJ* s, LONG x, LONG y)
{
    return static_cast<BYTE*>(s->pvScan0) + std::ptrdiff_t(y) * s->lDelta + std::ptrdiff_t(x) * 3;
}

ULONG readDst(SURFOBJ* s, LONG x, LONG y)
{
    const BYTE* p = pixelAt(s, x, y);
    return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
}

void writeDst(SURFOBJ* s, LONG x, LONG y, ULONG color)
{
    BYTE* p = pixelAt(s, x, y);
    p[0] = BYTE(color);
    p[1] = BYTE(color >> 8);
    p[2] = BYTE(color >> 16);
}

// The raw value of a source pixel; false outside the source or for a format without rows.
bool readSource(const SURFOBJ* s, LONG x, LONG y, ULONG& value)
{
    if (!s || !s->pvScan0 || x < 0 || y < 0 || x >= s->sizlBitmap.cx || y >= s->sizlBitmap.cy)
        return false;
    const BYTE* row = static_cast<const BYTE*>(s->pvScan0) + std::ptrdiff_t(y) * s->lDelta;
    switch (s->iBitmapFormat) {
    case BMF_1BPP:
        value = (row[x / 8] >> (7 - x % 8)) & 1;
        return true;
    case BMF_4BPP:
        value = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        return true;
    case BMF_8BPP:
        value = row[x];
        return true;
    case BMF_16BPP:
        value = ULONG(row[x * 2]) | ULONG(row[x * 2 + 1]) << 8;
        return true;
    case BMF_24BPP:
        value = ULONG(row[x * 3]) | ULONG(row[x * 3 + 1]) << 8 | ULONG(row[x * 3 + 2]) << 16;
        return true;
    case BMF_32BPP:
        value = ULONG(row[x * 4]) | ULONG(row[x * 4 + 1]) << 8 | ULONG(row[x * 4 + 2]) << 16 |
            ULONG(row[x * 4 + 3]) << 24;
        return true;
    default:
        return false;
    }
}

// The area a routine may draw: the rectangle within the surface and the clip's bounds.
bool drawArea(const SURFOBJ* dst, const CLIPOBJ* clip, RECTL area, RECTL& out)
{
    if (area.left > area.right)
        std::swap(area.left, area.right);
    if (area.top > area.bottom)
        std::swap(area.top, area.bottom);
    out.left = std::max<LONG>(area.left, 0);
    out.top = std::max<LONG>(area.top, 0);
    out.right = std::min<LONG>(area.right, dst->sizlBitmap.cx);
    out.bottom = std::min<LONG>(area.bottom, dst->sizlBitmap.cy);
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
        out.left = std::max(out.left, clip->rclBounds.left);
        out.top = std::max(out.top, clip->rclBounds.top);
        out.right = std::min(out.right, clip->rclBounds.right);
        out.bottom = std::min(out.bottom, clip->rclBounds.bottom);
    }
    return out.left < out.right && out.top < out.bottom;
}

ULONG brushColor(BRUSHOBJ* brush)
{
    const ULONG c = BRUSHOBJ_ulGetBrushColor(brush);
    if (brush && (brush->flColorType & BR_CMYKCOLOR)) {
        // On the raster surface a CMYK brush is drawn in the RGB of its inks' products.
        const ULONG k = 255 - (c & 0xFF);
        auto channel = [k](ULONG ink) { return (255 - ink) * k / 255; };
        return channel(c >> 24 & 0xFF) | channel(c >> 16 & 0xFF) << 8 |
            channel(c >> 8 & 0xFF) << 16;
    }
    return c == 0xFFFFFFFF ? 0 : c & 0xFFFFFF;
}

// ROP2 of a mix (1-16) on pen and destination.
ULONG rop2(ULONG mix, ULONG pen, ULONG dst)
{
    const ULONG code = (mix & 0xF) ? (mix & 0xF) - 1 : 15;
    ULONG out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        const int index = int(((pen >> bit) & 1) << 1 | ((dst >> bit) & 1));
        out |= ULONG((code >> index) & 1) << bit;
    }
    return out & 0xFFFFFF;
}

// Maps every pixel of the area to a source pixel through `map`, which answers false to leave
// the destination pixel as it is.
template <class Map> void eachPixel(SURFOBJ* dst, const RECTL& area, Map map)
{
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            ULONG color = 0;
            if (map(x, y, color))
                writeDst(dst, x, y, color & 0xFFFFFF);
        }
}

bool renderDrawing(const EngDrawing* drawing, SURFOBJ* dst, const CLIPOBJ* clip, const RECTL& r)
{
    RECTL area {};
    if (!drawing)
        return false;
    if (drawArea(dst, clip, r, area))
        drawing->Render(dst, area);
    return true;
}

// Flattened subpaths of a path in device pixels.
std::vector<std::vector<std::pair<double, double>>> flatten(PATHOBJ* path)
{
    std::vector<std::vector<std::pair<double, double>>> out;
    Path* p = pathOf(path);
    auto pt = [](const POINTFIX& f) { return std::pair<double, double>(f.x / 16.0, f.y / 16.0); };
    for (const PathRecord& record : p->records) {
        std::size_t i = 0;
        if ((record.flags & PD_BEGINSUBPATH) || out.empty()) {
            out.emplace_back();
            if (!record.points.empty() && (record.flags & PD_BEGINSUBPATH))
                out.back().push_back(pt(record.points[i++]));
        }
        auto& sub = out.back();
        if (record.flags & PD_BEZIERS) {
            for (; i + 2 < record.points.size(); i += 3) {
                const auto p0 = sub.empty() ? pt(record.points[i]) : sub.back();
                const auto p1 = pt(record.points[i]), p2 = pt(record.points[i + 1]),
                           p3 = pt(record.points[i + 2]);
                for (int k = 1; k <= 16; ++k) {
                    const double t = k / 16.0, u = 1 - t;
                    sub.emplace_back(u * u * u * p0.first + 3 * u * u * t * p1.first +
                            3 * u * t * t * p2.first + t * t * t * p3.first,
                        u * u * u * p0.second + 3 * u * u * t * p1.second +
                            3 * u * t * t * p2.second + t * t * t * p3.second);
                }
            }
        } else {
            for (; i < record.points.size(); ++i)
                sub.push_back(pt(record.points[i]));
        }
    }
    return out;
}

void fillPolygons(
    SURFOBJ* dst, const RECTL& area, PATHOBJ* path, ULONG color, MIX mix, bool winding)
{
    const auto subs = flatten(path);
    std::vector<std::pair<double, int>> crossings;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (const auto& sub : subs)
            for (std::size_t i = 0; i < sub.size(); ++i) {
                const auto& a = sub[i];
                const auto& b = sub[(i + 1) % sub.size()];
                if ((a.second <= cy) == (b.second <= cy))
                    continue;
                const double x =
                    a.first + (cy - a.second) * (b.first - a.first) / (b.second - a.second);
                crossings.emplace_back(x, b.second > a.second ? 1 : -1);
            }
        std::sort(crossings.begin(), crossings.end());
        int inside = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            inside = winding ? inside + crossings[i].second : inside ^ 1;
            if (inside == 0)
                continue;
            const LONG x0 = std::max<LONG>(area.left, LONG(std::ceil(crossings[i].first - 0.5)));
            const LONG x1 =
                std::min<LONG>(area.right, LONG(std::ceil(crossings[i + 1].first - 0.5)));
            for (LONG x = x0; x < x1; ++x)
                writeDst(dst, x, y, rop2(mix, color, readDst(dst, x, y)));
        }
    }
}

void drawSegment(
    SURFOBJ* dst, const RECTL& area, LONG x1, LONG y1, LONG x2, LONG y2, ULONG color, MIX mix)
{
    const LONG dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const LONG sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    LONG err = dx + dy;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        if (x1 == x2 && y1 == y2)
            break;  // the last pixel is not drawn
        if (x1 >= area.left && x1 < area.right && y1 >= area.top && y1 < area.bottom)
            writeDst(dst, x1, y1, rop2(mix, color, readDst(dst, x1, y1)));
        const LONG e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

RECTL pathRect(PATHOBJ* path)
{
    RECTFX b {};
    PATHOBJ_vGetBounds(path, &b);
    return {b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
}

}  // namespace

// ---- Paths ----

PATHOBJ* EngCreatePath()
{
    auto* path = new (std::nothrow) Path;
    if (path) {
        path->fl = 0;
        path->cCurves = 0;
    }
    return path;
}

void EngDeletePath(PATHOBJ* path)
{
    delete pathOf(path);
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point)
{
    Path* p = pathOf(path);
    if (!p)
        return 0;
    if (!p->records.empty())
        p->records.back().flags |= PD_ENDSUBPATH;
    p->records.push_back({PD_BEGINSUBPATH, {point}});
    ++p->cCurves;
    return 1;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, const POINTFIX* points, ULONG count)
{
    Path* p = pathOf(path);
    if (!p || (!points && count))
        return 0;
    if (count == 0)
        return 1;
    if (p->records.empty() || (p->records.back().flags & (PD_BEZIERS | PD_CLOSEFIGURE)))
        p->records.push_back({0, {}});
    auto& pts = p->records.back().points;
    pts.insert(pts.end(), points, points + count);
    p->cCurves += count;
    return 1;
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, const POINTFIX* points, ULONG count)
{
    Path* p = pathOf(path);
    if (!p || count % 3 != 0 || (!points && count))
        return 0;
    if (count == 0)
        return 1;
    const bool joinMove = !p->records.empty() && p->records.back().flags == PD_BEGINSUBPATH &&
        p->records.back().points.size() == 1;
    const bool joinCurves = !p->records.empty() &&
        (p->records.back().flags & (PD_BEZIERS | PD_CLOSEFIGURE)) == PD_BEZIERS;
    if (joinMove)
        p->records.back().flags |= PD_BEZIERS;
    else if (!joinCurves)
        p->records.push_back({PD_BEZIERS, {}});
    auto& pts = p->records.back().points;
    pts.insert(pts.end(), points, points + count);
    p->cCurves += count / 3;
    p->fl |= PO_BEZIERS;
    return 1;
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* path)
{
    Path* p = pathOf(path);
    if (!p || p->records.empty())
        return 0;
    p->records.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
    return 1;
}

void PATHOBJ_vEnumStart(PATHOBJ* path)
{
    if (Path* p = pathOf(path))
        p->cursor = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data)
{
    Path* p = pathOf(path);
    if (!data)
        return 0;
    *data = PATHDATA {0, 0, nullptr};
    if (!p || p->cursor >= p->records.size())
        return 0;
    PathRecord& record = p->records[p->cursor++];
    data->flags = record.flags;
    data->count = ULONG(record.points.size());
    data->pptfx = record.points.data();
    return p->cursor < p->records.size();
}

void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds)
{
    if (!bounds)
        return;
    *bounds = RECTFX {0, 0, 0, 0};
    const Path* p = pathOf(path);
    if (!p)
        return;
    bool first = true;
    for (const PathRecord& record : p->records)
        for (const POINTFIX& pt : record.points) {
            if (first) {
                *bounds = RECTFX {pt.x, pt.y, pt.x, pt.y};
                first = false;
                continue;
            }
            bounds->xLeft = std::min(bounds->xLeft, pt.x);
            bounds->yTop = std::min(bounds->yTop, pt.y);
            bounds->xRight = std::max(bounds->xRight, pt.x);
            bounds->yBottom = std::max(bounds->yBottom, pt.y);
        }
}

PATHOBJ* EngCopyPath(const PATHOBJ* path)
{
    const Path* p = pathOf(path);
    if (!p)
        return nullptr;
    auto* copy = new (std::nothrow) Path;
    if (!copy)
        return nullptr;
    copy->fl = p->fl;
    copy->cCurves = p->cCurves;
    copy->records = p->records;
    return copy;
}

void EngSetPathDrawing(PATHOBJ* path, std::shared_ptr<const EngDrawing> drawing)
{
    if (Path* p = pathOf(path))
        p->drawing = std::move(drawing);
}

const EngDrawing* EngPathDrawing(const PATHOBJ* path)
{
    const Path* p = pathOf(path);
    return p ? p->drawing.get() : nullptr;
}

// ---- Clips ----

CLIPOBJ* EngCreateClip()
{
    auto* clip = new (std::nothrow) Clip;
    if (clip) {
        clip->iUniq = 0;
        clip->rclBounds = RECTL {0, 0, 0, 0};
        clip->iDComplexity = DC_TRIVIAL;
        clip->iFComplexity = FC_RECT;
        clip->iMode = TC_RECTANGLES;
        clip->fjOptions = 0;
    }
    return clip;
}

void EngDeleteClip(CLIPOBJ* clip)
{
    auto* c = static_cast<Clip*>(clip);
    if (c)
        EngDeletePath(c->path);
    delete c;
}

void EngSetClipTrivial(CLIPOBJ* clip, const RECTL& bounds)
{
    auto* c = static_cast<Clip*>(clip);
    if (!c)
        return;
    EngDeletePath(c->path);
    c->path = nullptr;
    c->rclBounds = bounds;
    c->iDComplexity = DC_TRIVIAL;
    c->iFComplexity = FC_RECT;
    c->iMode = TC_RECTANGLES;
    c->iUniq = nextUniq();
}

void EngSetClipRect(CLIPOBJ* clip, const RECTL& rect)
{
    EngSetClipTrivial(clip, rect);
    if (clip)
        clip->iDComplexity = DC_RECT;
}

void EngSetClipPath(CLIPOBJ* clip, const PATHOBJ* path)
{
    auto* c = static_cast<Clip*>(clip);
    if (!c)
        return;
    PATHOBJ* copy = EngCopyPath(path);
    RECTFX b {};
    PATHOBJ_vGetBounds(copy, &b);
    EngSetClipTrivial(
        clip, RECTL {b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4});
    c->path = pathOf(copy);
    c->iDComplexity = DC_COMPLEX;
    c->iFComplexity = FC_COMPLEX;
    c->iMode = TC_PATHOBJ;
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip)
{
    auto* c = static_cast<Clip*>(clip);
    if (!c || c->iDComplexity == DC_TRIVIAL)
        return nullptr;
    if (c->path)
        return EngCopyPath(c->path);
    PATHOBJ* path = EngCreatePath();
    const RECTL& r = c->rclBounds;
    const POINTFIX corners[3] = {
        {r.right << 4, r.top << 4}, {r.right << 4, r.bottom << 4}, {r.left << 4, r.bottom << 4}};
    if (path && PATHOBJ_bMoveTo(path, {r.left << 4, r.top << 4}) &&
        PATHOBJ_bPolyLineTo(path, corners, 3))
        PATHOBJ_bCloseFigure(path);
    return path;
}

// ---- Brushes, translation, transforms ----

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush)
{
    return brush ? brush->iSolidColor : 0;
}

ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color)
{
    if (xlate && (xlate->flXlate & XO_FROM_CMYK)) {
        const ULONG k = 255 - (color >> 24 & 0xFF);
        auto channel = [k](ULONG ink) { return (255 - ink) * k / 255; };
        return channel(color & 0xFF) | channel(color >> 8 & 0xFF) << 8 |
            channel(color >> 16 & 0xFF) << 16;
    }
    if (!xlate || (xlate->flXlate & XO_TRIVIAL) || !(xlate->flXlate & XO_TABLE))
        return color;
    if (!xlate->pulXlate || color >= xlate->cEntries)
        return 0;
    return xlate->pulXlate[color];
}

XFORMOBJ* EngCreateXform(const XFORML& xform)
{
    auto* x = new (std::nothrow) Xform;
    if (x)
        x->m = xform;
    return x;
}

void EngDeleteXform(XFORMOBJ* xform)
{
    delete static_cast<Xform*>(xform);
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out)
{
    if (!xform) {
        if (out)
            *out = XFORML {1, 0, 0, 1, 0, 0};
        return GX_IDENTITY;
    }
    const XFORML& m = static_cast<Xform*>(xform)->m;
    if (out)
        *out = m;
    if (m.eM12 != 0 || m.eM21 != 0)
        return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1)
        return GX_SCALE;
    return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

// ---- Raster routines ----

BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const POINTL* srcPoint, const POINTL* maskPoint, BRUSHOBJ* brush,
    const POINTL* brushOrigin, ROP4 rop4)
{
    (void)mask;
    (void)maskPoint;
    (void)brushOrigin;
    if (!canDraw(dst) || !dstRect)
        return 0;
    if (renderDrawing(EngSurfaceDrawing(src), dst, clip, *dstRect))
        return 1;
    RECTL area {};
    if (!drawArea(dst, clip, *dstRect, area))
        return 1;
    const BYTE rop = BYTE(rop4);
    const ULONG pattern = brushColor(brush);
    const POINTL origin = srcPoint ? *srcPoint : POINTL {0, 0};
    eachPixel(dst, area, [&](LONG x, LONG y, ULONG& out) {
        ULONG s = 0;
        if (src) {
            ULONG raw = 0;
            if (!readSource(src, origin.x + x - dstRect->left, origin.y + y - dstRect->top, raw))
                return false;
            s = XLATEOBJ_iXlate(xlate, raw);
        }
        out = Rop3(rop, readDst(dst, x, y), s, pattern);
        return true;
    });
    return 1;
}

BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const POINTL* srcPoint)
{
    return EngBitBlt(
        dst, src, nullptr, clip, xlate, dstRect, srcPoint, nullptr, nullptr, nullptr, kRopSrcCopy);
}

namespace {

// Nearest-neighbour scaling of the source rectangle onto the destination rectangle; `put`
// combines a translated source colour (and its raw value) with the destination.
template <class Put>
BOOL stretch(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const RECTL* srcRect, Put put)
{
    if (!canDraw(dst) || !dstRect || !srcRect)
        return 0;
    if (renderDrawing(EngSurfaceDrawing(src), dst, clip, *dstRect))
        return 1;
    if (!src || !src->pvScan0)
        return 0;
    RECTL area {};
    const LONG dw = dstRect->right - dstRect->left, dh = dstRect->bottom - dstRect->top;
    const LONG sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || !drawArea(dst, clip, *dstRect, area))
        return 1;
    eachPixel(dst, area, [&](LONG x, LONG y, ULONG& out) {
        const LONG sx =
            srcRect->left + LONG((std::int64_t(x - dstRect->left) * 2 + 1) * sw / (2 * dw));
        const LONG sy =
            srcRect->top + LONG((std::int64_t(y - dstRect->top) * 2 + 1) * sh / (2 * dh));
        ULONG raw = 0;
        if (!readSource(src, sx, sy, raw))
            return false;
        return put(x, y, raw, XLATEOBJ_iXlate(xlate, raw), out);
    });
    return 1;
}

}  // namespace

BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG mode)
{
    (void)mask;
    (void)mode;
    return stretch(
        dst, src, clip, xlate, dstRect, srcRect, [](LONG, LONG, ULONG, ULONG c, ULONG& out) {
            out = c;
            return true;
        });
}

BOOL EngStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    (void)mask;
    (void)mode;
    const ULONG pattern = brushColor(brush);
    return stretch(
        dst, src, clip, xlate, dstRect, srcRect, [&](LONG x, LONG y, ULONG, ULONG c, ULONG& out) {
            out = Rop3(BYTE(rop4), readDst(dst, x, y), c, pattern);
            return true;
        });
}

BOOL EngAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dstRect,
    const RECTL* srcRect, BLENDOBJ* blend)
{
    const ULONG constant = blend ? blend->BlendFunction.SourceConstantAlpha : 255;
    const bool perPixel = blend && (blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) && src &&
        src->iBitmapFormat == BMF_32BPP;
    return stretch(dst, src, clip, xlate, dstRect, srcRect,
        [&](LONG x, LONG y, ULONG raw, ULONG c, ULONG& out) {
            // A per-pixel alpha source is premultiplied.
            const ULONG a = perPixel ? (raw >> 24) * constant / 255 : constant;
            const ULONG d = readDst(dst, x, y);
            out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const ULONG sc = (c >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                const ULONG v = perPixel
                    ? std::min<ULONG>(255, sc * constant / 255 + dc * (255 - a) / 255)
                    : (sc * a + dc * (255 - a)) / 255;
                out |= v << shift;
            }
            return true;
        });
}

BOOL EngTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
    const RECTL* dstRect, const RECTL* srcRect, ULONG transparent)
{
    return stretch(
        dst, src, clip, xlate, dstRect, srcRect, [&](LONG, LONG, ULONG raw, ULONG c, ULONG& out) {
            out = c;
            return raw != transparent;
        });
}

BOOL EngPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
    const POINTFIX* points, const RECTL* srcRect, ULONG mode)
{
    (void)mask;
    (void)mode;
    if (!canDraw(dst) || !points || !srcRect)
        return 0;
    const double x0 = points[0].x / 16.0, y0 = points[0].y / 16.0;
    const double ax = points[1].x / 16.0 - x0, ay = points[1].y / 16.0 - y0;
    const double bx = points[2].x / 16.0 - x0, by = points[2].y / 16.0 - y0;
    const double xs[4] = {x0, x0 + ax, x0 + bx, x0 + ax + bx};
    const double ys[4] = {y0, y0 + ay, y0 + by, y0 + ay + by};
    const RECTL box {LONG(std::floor(*std::min_element(xs, xs + 4))),
        LONG(std::floor(*std::min_element(ys, ys + 4))),
        LONG(std::ceil(*std::max_element(xs, xs + 4))),
        LONG(std::ceil(*std::max_element(ys, ys + 4)))};
    if (renderDrawing(EngSurfaceDrawing(src), dst, clip, box))
        return 1;
    const double det = ax * by - ay * bx;
    RECTL area {};
    if (!src || det == 0 || !drawArea(dst, clip, box, area))
        return src ? 1 : 0;
    const LONG sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    eachPixel(dst, area, [&](LONG x, LONG y, ULONG& out) {
        const double px = x + 0.5 - x0, py = y + 0.5 - y0;
        const double u = (px * by - py * bx) / det, v = (ax * py - ay * px) / det;
        if (u < 0 || u >= 1 || v < 0 || v >= 1)
            return false;
        ULONG raw = 0;
        if (!readSource(src, srcRect->left + LONG(u * sw), srcRect->top + LONG(v * sh), raw))
            return false;
        out = XLATEOBJ_iXlate(xlate, raw);
        return true;
    });
    return 1;
}

BOOL EngGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, const TRIVERTEX* vertices,
    ULONG vertexCount, const void* mesh, ULONG meshCount, const RECTL* bounds, ULONG mode)
{
    if (!canDraw(dst) || !vertices || !mesh || !bounds)
        return 0;
    RECTL area {};
    if (!drawArea(dst, clip, *bounds, area))
        return 1;
    // CMYK vertices (C, M, Y, K in Red, Green, Blue, Alpha) blend as inks and are translated
    // pixel by pixel.
    const bool cmyk = xlate && (xlate->flXlate & XO_FROM_CMYK);
    const int channels = cmyk ? 4 : 3;
    auto channel = [](const TRIVERTEX& v, int i) {
        return double(i == 0 ? v.Red : i == 1 ? v.Green : i == 2 ? v.Blue : v.Alpha) / 257.0;
    };
    auto pack = [&](const double* value) {
        // Rounded half away from zero, within 0 to 255.
        auto c = [](double v) {
            return v < 0.5 ? ULONG(0) : v >= 254.5 ? ULONG(255) : ULONG(v + 0.5);
        };
        if (cmyk)
            return XLATEOBJ_iXlate(
                xlate, c(value[0]) | c(value[1]) << 8 | c(value[2]) << 16 | c(value[3]) << 24);
        return c(value[0]) | c(value[1]) << 8 | c(value[2]) << 16;
    };
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG t = 0; t < meshCount; ++t) {
            const ULONG idx[3] = {tris[t].Vertex1, tris[t].Vertex2, tris[t].Vertex3};
            if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount)
                continue;
            const TRIVERTEX &a = vertices[idx[0]], &b = vertices[idx[1]], &c = vertices[idx[2]];
            const double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
            if (det == 0)
                continue;
            RECTL tri {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                std::max({a.x, b.x, c.x}) + 1, std::max({a.y, b.y, c.y}) + 1};
            RECTL part {};
            if (!drawArea(dst, clip, tri, part))
                continue;
            part.left = std::max(part.left, area.left);
            part.top = std::max(part.top, area.top);
            part.right = std::min(part.right, area.right);
            part.bottom = std::min(part.bottom, area.bottom);
            double ca[4], cb[4], cc[4];
            for (int i = 0; i < channels; ++i) {
                ca[i] = channel(a, i);
                cb[i] = channel(b, i);
                cc[i] = channel(c, i);
            }
            // Each weight is linear along a row: only the columns where all three may be
            // non-negative (a pixel wider each side) are looked at.
            const double d1 = (b.y - c.y) / det, d2 = (c.y - a.y) / det, d3 = -d1 - d2;
            for (LONG y = part.top; y < part.bottom; ++y) {
                const double py = y + 0.5;
                const double e1 = (-(b.y - c.y) * double(c.x) + (c.x - b.x) * (py - c.y)) / det;
                const double e2 = (-(c.y - a.y) * double(c.x) + (a.x - c.x) * (py - c.y)) / det;
                const double e3 = 1 - e1 - e2;
                double lo = part.left, hi = part.right;
                bool none = false;
                for (const auto& [slope, start] : {std::pair {d1, e1}, {d2, e2}, {d3, e3}}) {
                    if (slope == 0) {
                        none = none || start < -1e-3;
                        continue;
                    }
                    const double at = (-1e-9 - start) / slope - 0.5;
                    if (slope > 0)
                        lo = std::max(lo, std::floor(at) - 1);
                    else
                        hi = std::min(hi, std::ceil(at) + 2);
                }
                if (none || lo >= hi)
                    continue;
                // The weights and colours step along the row.
                const double at = LONG(lo) + 0.5;
                double l1 = e1 + d1 * at, l2 = e2 + d2 * at;
                double value[4] = {}, step[4] = {};
                for (int i = 0; i < channels; ++i) {
                    value[i] = cc[i] + l1 * (ca[i] - cc[i]) + l2 * (cb[i] - cc[i]);
                    step[i] = d1 * (ca[i] - cc[i]) + d2 * (cb[i] - cc[i]);
                }
                BYTE* p = pixelAt(dst, LONG(lo), y);
                for (LONG x = LONG(lo); x < LONG(hi); ++x, p += 3) {
                    if (l1 >= -1e-9 && l2 >= -1e-9 && 1 - l1 - l2 >= -1e-9) {
                        if (cmyk) {
                            writeDst(dst, x, y, pack(value) & 0xFFFFFF);
                        } else {
                            // Inside the triangle the colour lies between its corners'.
                            p[0] = BYTE(std::clamp(value[0], 0.0, 255.0) + 0.5);
                            p[1] = BYTE(std::clamp(value[1], 0.0, 255.0) + 0.5);
                            p[2] = BYTE(std::clamp(value[2], 0.0, 255.0) + 0.5);
                        }
                    }
                    l1 += d1;
                    l2 += d2;
                    for (int i = 0; i < channels; ++i)
                        value[i] += step[i];
                }
            }
        }
        return 1;
    }
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return 0;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG r = 0; r < meshCount; ++r) {
        if (rects[r].UpperLeft >= vertexCount || rects[r].LowerRight >= vertexCount)
            continue;
        const TRIVERTEX &a = vertices[rects[r].UpperLeft], &b = vertices[rects[r].LowerRight];
        RECTL part {};
        if (!drawArea(dst, clip, RECTL {a.x, a.y, b.x, b.y}, part))
            continue;
        part.left = std::max(part.left, area.left);
        part.top = std::max(part.top, area.top);
        part.right = std::min(part.right, area.right);
        part.bottom = std::min(part.bottom, area.bottom);
        eachPixel(dst, part, [&](LONG x, LONG y, ULONG& out) {
            const double span =
                mode == GRADIENT_FILL_RECT_H ? double(b.x - a.x) : double(b.y - a.y);
            const double at = mode == GRADIENT_FILL_RECT_H ? x + 0.5 - a.x : y + 0.5 - a.y;
            const double t = span != 0 ? std::clamp(at / span, 0.0, 1.0) : 0.0;
            double value[4] = {};
            for (int i = 0; i < channels; ++i)
                value[i] = channel(a, i) + t * (channel(b, i) - channel(a, i));
            out = pack(value);
            return true;
        });
    }
    return 1;
}

BOOL EngLineTo(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
    const RECTL* bounds, MIX mix)
{
    (void)bounds;
    if (!canDraw(dst))
        return 0;
    RECTL area {};
    if (drawArea(dst, clip, RECTL {0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy}, area))
        drawSegment(dst, area, x1, y1, x2, y2, brushColor(brush), mix);
    return 1;
}

BOOL EngFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
    const POINTL* brushOrigin, MIX mix, FLONG options)
{
    (void)brushOrigin;
    if (!canDraw(dst) || !path)
        return 0;
    if (renderDrawing(EngPathDrawing(path), dst, clip, pathRect(path)))
        return 1;
    RECTL area {};
    if (drawArea(dst, clip, pathRect(path), area))
        fillPolygons(dst, area, path, brushColor(brush), mix, options == FP_WINDINGMODE);
    return 1;
}

BOOL EngStrokePath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
    const POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    (void)xform;
    (void)brushOrigin;
    if (!canDraw(dst) || !path)
        return 0;
    RECTL bounds = pathRect(path);
    // Wide lines reach past the control points.
    const LONG grow =
        line ? LONG(std::ceil((line->fl & LA_GEOMETRIC ? line->elWidth.e : 1.0f) + 2)) : 2;
    bounds = {bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow};
    if (renderDrawing(EngPathDrawing(path), dst, clip, bounds))
        return 1;
    RECTL area {};
    if (!drawArea(dst, clip, RECTL {0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy}, area))
        return 1;
    for (const auto& sub : flatten(path))
        for (std::size_t i = 1; i < sub.size(); ++i)
            drawSegment(dst, area, LONG(sub[i - 1].first), LONG(sub[i - 1].second),
                LONG(sub[i].first), LONG(sub[i].second), brushColor(brush), mix);
    return 1;
}

BOOL EngStrokeAndFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
    BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, const POINTL* brushOrigin, MIX mix,
    FLONG options)
{
    if (!canDraw(dst) || !path)
        return 0;
    if (EngPathDrawing(path))
        return EngStrokePath(dst, path, clip, xform, stroke, brushOrigin, line, mix);
    EngFillPath(dst, path, clip, fill, brushOrigin, (mix >> 8) & 0xFF, options);
    return EngStrokePath(dst, path, clip, xform, stroke, brushOrigin, line, mix & 0xFF);
}

}  // namespace qx::ddi
