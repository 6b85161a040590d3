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

// True when the bytes are a TIFF whose first image is black and white, one sample of 1 bit, in
// strips: the images read with readBilevelTiff(), which stay 1 bit a pixel.
bool isBilevelTiff(const QByteArray& bytes);

// The first image of such a TIFF as a 1-bit gray image (0 black) of Flate-compressed rows, its
// resolution kept. Throws through `ctx` as readDeepTiff() does.
fz_image* readBilevelTiff(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels);

}  // namespace qx::pdfcore::detail
