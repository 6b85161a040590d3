// Image files as image XObjects of a document: JPEG data is embedded unchanged (DCT); PNG, BMP,
// TIFF (its first image), GIF and the other formats MuPDF reads are decoded, their alpha
// becoming a soft mask.
#pragma once

#include <QByteArray>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

struct ImageFile {
    Object xobject;  // an indirect reference to the image stream
    int width = 0;   // pixels
    int height = 0;
};

// Adds the image of the file's bytes to the document. Throws PdfError when the bytes hold no
// image MuPDF decodes, or one wider or higher than 65,536 pixels or of more than 2^28 pixels
// (refused before it is decoded).
ImageFile addImageFile(const Document& document, const QByteArray& bytes);

}  // namespace qx::pdfcore
