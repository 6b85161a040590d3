// Image files as image XObjects of a document: JPEG data is embedded unchanged (DCT); PNG, BMP,
// TIFF (any of its images; gray and RGB of 16 bits a sample read with libtiff, black and white
// kept 1 bit a pixel), GIF (its first frame) and the other formats MuPDF reads are decoded, their
// alpha becoming a soft mask. A PNG of 16 bits a sample, and a TIFF of 16-bit gray or RGB
// samples without alpha, stay 16 bits; the ICC profile a gray or RGB JPEG, PNG or TIFF embeds
// becomes its /ICCBased colour space. Rows and columns stay as stored; the orientation the file
// states is given apart.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

// The largest image file read: as large as the renderer draws (render.cpp).
inline constexpr int kMaxImageFileSide = 1 << 16;
inline constexpr double kMaxImageFilePixels = double(1 << 28);

// The pixels an inch a page of a picture that states no resolution takes.
inline constexpr double kDefaultImagePixelsPerInch = 96;
// The most images of one file made into pages.
inline constexpr int kMaxImageFileFrames = 4096;

// What a picture file states beside its pixels: its resolution in pixels an inch (0 and 0 where
// it states none, no unit, or 0 or 1) and its orientation as Exif and TIFF number them (1 upright;
// 2 to 8 how the stored rows and columns are to be turned or mirrored to stand upright).
struct PictureFacts {
    double xres = 0, yres = 0;
    int orientation = 1;
};

// The facts of `frame` (a TIFF's image, 0 the first): a JPEG's JFIF density or else its Exif
// resolution, and its Exif orientation; a PNG's pHYs and its eXIf orientation; a BMP's pixels
// per metre; a TIFF directory's resolution and orientation. Bytes cut short state nothing more.
PictureFacts pictureFacts(const QByteArray& bytes, int frame = 0);

struct ImageFile {
    Object xobject;  // an indirect reference to the image stream
    int width = 0;   // pixels, as stored
    int height = 0;
    double xres = 0, yres = 0;  // as PictureFacts
    int orientation = 1;
};

// A JPEG without the APPn segments no reader needs: empty ones, and the APP1, APP2 and APP13
// segments other than the first Exif, the ICC profile's (255 chunks) and the first Photoshop one (libjpeg
// keeps each of those in memory, walking its whole list for every one). Other bytes, and any
// file that is no JPEG, as they are.
QByteArray jpegWithoutIdleMarkers(const QByteArray& bytes);

// A GIF of its first frame alone: the bytes up to the end of that frame's data and a trailer
// (MuPDF's reader otherwise draws every frame over the last). Other bytes as they are.
QByteArray gifFirstFrame(const QByteArray& bytes);

// Adds the image of the file's bytes to the document. Throws PdfError when the bytes hold no
// image MuPDF decodes, or one wider or higher than 65,536 pixels or of more than 2^28 pixels
// (refused before it is decoded).
// (A BMP file whose headers, palette or pixel rows do not fit the file is refused before MuPDF
// reads it.)
// `frame` picks a later image of a TIFF (0 the first).
ImageFile addImageFile(const Document& document, const QByteArray& bytes, int frame = 0);

// The images a file holds as pages: a TIFF's directories (at most kMaxImageFileFrames), 1 for
// any other file.
int imageFileFrameCount(const QByteArray& bytes);

// Inserts at `index` a page of the image: MediaBox and CropBox of its size at its resolution
// (kDefaultImagePixelsPerInch where it states none), drawn upright: orientations 3, 6 and 8 by
// /Rotate 180, 90 and 270, the mirrored ones by the placing matrix (5 and 7 on a page of the
// turned size).
void insertImageFilePage(const Document& document, int index, const ImageFile& image);

// Every image of the file, each made a page in order from index 0 (insertImageFilePage); throws
// PdfError as addImageFile does, at the first image that cannot be read.
std::vector<ImageFile> insertImageFilePages(const Document& document, const QByteArray& bytes);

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
