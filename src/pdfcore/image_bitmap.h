// Bitmaps as image XObjects of a document and back: a bitmap with transparency gets a soft
// mask (/SMask) holding its alpha, and an image with a soft mask reads back with that alpha.
#pragma once

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

// Adds an 8-bit RGB image XObject of the bitmap to the document, with a DeviceGray /SMask when
// some pixel is not opaque; an indirect reference to the image stream. Throws PdfError
// (InvalidArgument for a null bitmap).
Object addBitmapImage(const Document& document, const Bitmap& bitmap);

// The image XObject decoded to RGB, its soft mask as the alpha; a null bitmap
// when the object is no image MuPDF decodes.
Bitmap loadImageBitmap(const Document& document, const Object& image);

}  // namespace qx::pdfcore
