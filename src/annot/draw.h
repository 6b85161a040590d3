// Drawing annotation appearances and borders through a painter over the page's pixels.
#pragma once

#include "pdfcore/appearance.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class QPainter;

namespace qx::annot {

// Draws the annotation's appearance stream of the mode mapped onto `rect` (page space) with the
// page-to-painter matrix. On a painter over a 32-bit image the form is drawn straight onto its
// pixels, so blend modes act on the page beneath; other painters get the form composited over
// them. False when there is no appearance stream or it cannot be drawn.
bool DrawAnnotAppearance(QPainter& painter, const qx::pdfcore::Document& document,
    const qx::pdfcore::Object& annot, const qx::pdfcore::Rect& rect,
    const qx::pdfcore::Matrix& matrix, qx::pdfcore::AppearanceMode mode);

// Runs a content stream of page-description operators in page space with the page-to-painter
// matrix, as content of `document`, changing only pixels within `bounds` (page space). False
// when it cannot be run.
bool DrawAnnotContent(QPainter& painter, const qx::pdfcore::Document& document,
    const QByteArray& content, const qx::pdfcore::Rect& bounds, const qx::pdfcore::Matrix& matrix);

// The rectangle's border in `color` (red in the low byte), `width` page units wide, dashed with
// `dashes` when not empty.
void DrawAnnotBorder(QPainter& painter, const qx::pdfcore::Rect& rect,
    const qx::pdfcore::Matrix& matrix, std::uint32_t color, int width,
    const std::vector<int>& dashes);

}  // namespace qx::annot
