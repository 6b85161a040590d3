// Internal to src/pdfcore: loading a page under the document lock, shared by the
// renderer and the text page.
#pragma once

#include "pdfcore/document_internal.h"
#include "pdfcore/geometry.h"

namespace qx::pdfcore::detail {

inline fz_matrix toFz(const Matrix& m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}
inline Matrix fromFz(const fz_matrix& m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

// Where a page lies in MuPDF's page space (y down, /Rotate applied, origin at
// the crop box's top-left corner).
struct PageSpace {
    fz_matrix userToPage = fz_identity;  // PDF user space to page space
    fz_rect bounds = fz_empty_rect;      // the crop box in page space
};

// Checks that the document is open and unlocked and the index in range;
// throws PdfError. Caller holds the document lock.
void checkPage(const DocLock& lock, const Document& document, int pageIndex);

// The page space of a page. Caller holds the document lock.
PageSpace pageSpace(fz_context* ctx, DocCore& core, int pageIndex);
// The page space of a page dictionary. Caller holds the document lock.
PageSpace pageSpaceOf(fz_context* ctx, pdf_obj* pageObj);

// Before a page is run: every image of its resources (and their forms) too large to decode
// is replaced in MuPDF's store by a transparent 1 x 1 image, so that the rest of the page is
// drawn. May throw a MuPDF error (inside fz_try).
void standInForLargeImages(fz_context* ctx, pdf_page* page);

// A run processor for content run outside a page (appearance forms), with the device colour
// spaces as its default ones: without defaults MuPDF fails on any content whose resources hold a
// /ColorSpace dictionary. May throw a MuPDF error (inside fz_try).
pdf_processor* newFormRunProcessor(
    fz_context* ctx, fz_device* dev, fz_matrix ctm, const char* usage);

}  // namespace qx::pdfcore::detail
