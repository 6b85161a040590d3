#include "pdfcore/glyph_outline.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render_internal.h"

namespace qx::pdfcore {

namespace {

void moveTo(fz_context*, void* arg, float x, float y)
{
    PathSegment s;
    s.kind = PathSegment::MoveTo;
    s.p[0] = {x, y};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void lineTo(fz_context*, void* arg, float x, float y)
{
    PathSegment s;
    s.kind = PathSegment::LineTo;
    s.p[0] = {x, y};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void curveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    PathSegment s;
    s.kind = PathSegment::CurveTo;
    s.p[0] = {x1, y1};
    s.p[1] = {x2, y2};
    s.p[2] = {x3, y3};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void closePath(fz_context*, void* arg)
{
    PathSegment s;
    s.kind = PathSegment::Close;
    static_cast<PathData*>(arg)->segments.push_back(s);
}

const fz_path_walker kWalker = {
    moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PathData glyphOutline(const FontProgram& font, int glyph, const Matrix& matrix)
{
    PathData out;
    fz_font* raw = font.raw();
    if (!raw || glyph < 0)
        return out;
    fz_path* path = nullptr;
    const fz_matrix m = detail::toFz(matrix);
    if (!detail::tryGuarded(
            [&](fz_context* ctx) { path = fz_outline_glyph(ctx, raw, glyph, m); }) ||
        !path)
        return out;
    PathData* target = &out;
    if (!detail::tryGuarded([&](fz_context* ctx) { fz_walk_path(ctx, path, &kWalker, target); }))
        out.segments.clear();
    fz_drop_path(Context::ctx(), path);
    return out;
}

}  // namespace qx::pdfcore
