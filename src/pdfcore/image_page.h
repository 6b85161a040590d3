// Image files as PDF pages: the first image of a file decoded into a bitmap, and a page that
// shows a bitmap filling it.
#pragma once

#include <QString>

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"

namespace qx::pdfcore {

// The first image of the file (a TIFF's first subimage, read with libtiff when it is gray or RGB
// of 16 bits a sample; a GIF's first frame; any other format MuPDF reads), opaque over white or, with `keepAlpha`, with its own transparency; a null bitmap
// when the file cannot be read or holds no image MuPDF decodes.
Bitmap loadFirstImage(const QString& path, bool keepAlpha = false);

// Inserts at `index` (0..pageCount) a page whose MediaBox and CropBox are [0 0 width height] and
// whose content draws `bitmap` as the image XObject /Im0 over the whole page. Throws PdfError
// (InvalidArgument for a null bitmap, a bad index or an empty size).
void insertImagePage(
    const Document& document, int index, const Bitmap& bitmap, float width, float height);

}  // namespace qx::pdfcore
