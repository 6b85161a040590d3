// Glyph outlines of a font program as paths, for drawing text as filled and stroked shapes.
#pragma once

#include "pdfcore/font.h"
#include "pdfcore/geometry.h"
#include "pdfcore/page_objects.h"

namespace qx::pdfcore {

// The outline of a glyph through `matrix` (glyph space is one unit per em, y up); empty for a
// glyph without an outline (a blank, or a bitmap font).
PathData glyphOutline(const FontProgram& font, int glyph, const Matrix& matrix);

}  // namespace qx::pdfcore
