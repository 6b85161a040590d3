// Rendering a whole page for writing it out: the page's content under an optional-content usage
// ("View", "Print" or "Export"), then its annotations drawn from their appearance streams as the
// view draws them.
#pragma once

#include <string>

#include "pdfcore/bitmap.h"
#include "pdfcore/render.h"

namespace qx::pdfcore {

// The page's content only (the options' annotation flags are ignored), with optional content
// shown as `usage` decides, over the options' background; the options' render area and
// matrix apply as for renderPage(). Colour modes and thin lines are not applied. Throws
// PdfError as renderPage() does.
Bitmap renderPageContentsWithUsage(const Document& document, int pageIndex,
    const RenderOptions& options, const std::string& usage);

// As renderPageContentsWithUsage(), drawn opaque over the options' background straight into
// `target` (packed R, G, B rows holding the render area). Throws PdfError.
void renderPageContentsRgbWithUsage(const Document& document, int pageIndex,
    const RenderOptions& options, const std::string& usage, RgbTarget target);

// Draws the page's annotations (links included; Hidden and NoView ones and those whose
// optional content `usage` hides left out) from their normal appearance streams onto `bitmap`,
// which holds the render area `area` of `options.matrix`. With `forPrint` the annotations are
// chosen as for printing: only those with the Print flag, Hidden ones left out, NoView ones
// drawn. An annotation that cannot be drawn is left out. Throws PdfError when the page cannot
// be read.
void drawPageAnnotations(const Document& document, int pageIndex, const Matrix& pageToDevice,
    const IntRect& area, Bitmap& bitmap, const std::string& usage, bool forPrint = false);

// As renderPageWithUsage(), drawn opaque over the options' background (its alpha ignored)
// straight into `target`, which holds the render area: no alpha channel and no conversion from
// the core's colour order, for writing page images out. Throws PdfError as renderPage() does.
void renderPageRgbWithUsage(const Document& document, int pageIndex, const RenderOptions& options,
    const std::string& usage, RgbTarget target);

// Both: the page as the view shows it, with `usage` for the optional content.
Bitmap renderPageWithUsage(const Document& document, int pageIndex, const RenderOptions& options,
    const std::string& usage);

}  // namespace qx::pdfcore
