// Image files as image XObjects of a document: JPEG data is embedded unchanged (DCT); PNG, BMP,
// TIFF (its first image; gray and RGB of 16 bits a sample read with libtiff, black and white kept
// 1 bit a pixel), GIF and the other
// formats MuPDF reads are decoded, their alpha becoming a soft mask.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <utility>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

// The largest image file read: as large as the renderer draws (render.cpp).
inline constexpr int kMaxImageFileSide = 1 << 16;
inline constexpr double kMaxImageFilePixels = double(1 << 28);

struct ImageFile {
    Object xobject;  // an indirect reference to the image stream
    int width = 0;   // pixels
    int height = 0;
};

// A JPEG without the APPn segments no reader needs: empty ones, and the APP1, APP2 and APP13
// segments other than the first Exif, the ICC profile's (255 chunks) and the first Photoshop one (libjpeg
// keeps each of those in memory, walking its whole list for every one). Other bytes, and any
// file that is no JPEG, as they are.
QByteArray jpegWithoutIdleMarkers(const QByteArray& bytes);

// Adds the image of the file's bytes to the document. Throws PdfError when the bytes hold no
// image MuPDF decodes, or one wider or higher than 65,536 pixels or of more than 2^28 pixels
// (refused before it is decoded).
// (A BMP file whose headers, palette or pixel rows do not fit the file is refused before MuPDF
// reads it.)
ImageFile addImageFile(const Document& document, const QByteArray& bytes);

// The width and height a JPEG file's frame header states, read without decoding; {0, 0} when
// the bytes are no JPEG or state no size before the scan.
std::pair<long, long> jpegFrameSize(const QByteArray& bytes);

// The width and height a picture file's header states, read without decoding: a JPEG's frame
// header, a PNG's IHDR, the larger of a GIF's logical screen and first image descriptor, a BMP's
// information header (a top-down height as its size), the largest of a TIFF's directories
// (classic or BigTIFF, either byte order), a PNM's header (P1 to P6), an SGI or Sun raster
// header. {0, 0} for other bytes or a header cut short; sides past 2^31 - 1 as 2^31 - 1.
std::pair<long, long> imageFileHeaderSize(const QByteArray& bytes);

// Inserts at `index` (0..pageCount) a page whose MediaBox, and CropBox when `cropBox`, is
// [0 0 width height] and whose content stream `content` draws `xobject` as /Im0.
void insertImageXObjectPage(const Document& document, int index, const Object& xobject,
    double width, double height, const std::string& content, bool cropBox = false);

// The memory decoding one image file may take through MuPDF's allocator: its largest picture
// (2^28 pixels of 4 bytes) with room to spare.
inline constexpr std::size_t kImageFileMemoryLimit = std::size_t(1536) << 20;
// The bound for these bytes: for a GIF, 64 MB and 8 bytes for each pixel of its first frame (a
// few bytes of LZW data may otherwise grow MuPDF's buffer of decoded indices to the limit, a
// byte at a time); kImageFileMemoryLimit for other files.
std::size_t imageFileMemoryLimit(const QByteArray& bytes);

// Why the bytes, a BMP file ("BM" or "BA"), cannot be handed to MuPDF's BMP reader: a file
// header, information header, palette, bit masks or pixel rows (uncompressed) that run past the
// file's end, an unknown header size, bit depth or compression, or no pixel data at all. Empty
// for a sound BMP and for bytes that are no BMP.
QString bmpProblem(const QByteArray& bytes);

}  // namespace qx::pdfcore
