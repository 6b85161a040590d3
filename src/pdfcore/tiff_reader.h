// TIFF images of more than 8 bits a sample read with libtiff: MuPDF's reader smears compressed
// ones (LZW, Deflate) into bars.
#pragma once

#include <QByteArray>

#include "pdfcore/mupdf_internal.h"

namespace qx::pdfcore::detail {

// True when the bytes are a TIFF whose first image is gray or RGB (with or without alpha), of
// more than 8 bits a sample and not JPEG-compressed: the images read with readDeepTiff().
bool isDeepTiff(const QByteArray& bytes);

// The first image of such a TIFF as 8 bits a sample, gray or RGB with premultiplied alpha when
// it has alpha; its resolution in the pixmap's xres and yres. Throws through `ctx` when the
// file cannot be read or the image is wider or higher than `maxSide` or of more than
// `maxPixels` pixels (refused before it is decoded).
fz_pixmap* readDeepTiff(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels);

}  // namespace qx::pdfcore::detail
