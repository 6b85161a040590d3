// Glyph outlines of a font program as paths, for drawing text as filled and stroked shapes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcore/font.h"
#include "pdfcore/geometry.h"
#include "pdfcore/page_objects.h"

namespace qx::pdfcore {

// The outline of a glyph through `matrix` (glyph space is one unit per em, y up); empty for a
// glyph without an outline (a blank, or a bitmap font). Each glyph is loaded and hinted once:
// later calls transform the kept outline (a process-wide cache that drops the least recently
// used outlines past its memory budget).
PathData glyphOutline(const FontProgram& font, int glyph, const Matrix& matrix);

// The cache of outlines: how many it holds, their bytes, and how many glyphs were loaded from
// the font programs (a repeated glyph is not loaded again while kept).
struct GlyphOutlineCacheStats {
    std::size_t outlines = 0;
    std::size_t bytes = 0;
    std::uint64_t loads = 0;
};
GlyphOutlineCacheStats glyphOutlineCacheStats();
// Sets the memory budget in bytes (dropping outlines past it); returns the previous budget.
std::size_t setGlyphOutlineCacheBudget(std::size_t bytes);

namespace detail {
// Drops the kept outlines of a font program that goes away.
void forgetGlyphOutlines(std::uint64_t fontSerial);
}  // namespace detail

}  // namespace qx::pdfcore
