// TIFF images of more than 8 bits a sample read with libtiff: MuPDF's reader smears compressed
// ones (LZW, Deflate) into bars.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "pdfcore/mupdf_internal.h"

namespace qx::pdfcore::detail {

// True when the bytes are a TIFF whose first image is gray or RGB (with or without alpha), of
// more than 8 bits a sample and not JPEG-compressed: the images read with readDeepTiff().
bool isDeepTiff(const QByteArray& bytes, int directory = 0);

// The first image of such a TIFF as 8 bits a sample, gray or RGB with premultiplied alpha when
// it has alpha; its resolution in the pixmap's xres and yres. Throws through `ctx` when the
// file cannot be read or the image is wider or higher than `maxSide` or of more than
// `maxPixels` pixels (refused before it is decoded).
// `directory` picks a later image of the file; with `upright` false the rows and columns stay as
// stored, whatever orientation the file gives.
fz_pixmap* readDeepTiff(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels,
    int directory = 0, bool upright = true);

// True when the bytes are a TIFF whose first image is black and white, one sample of 1 bit, in
// strips: the images read with readBilevelTiff(), which stay 1 bit a pixel.
bool isBilevelTiff(const QByteArray& bytes, int directory = 0);

// The first image of such a TIFF as a 1-bit gray image (0 black) of Flate-compressed rows, its
// resolution kept. Throws through `ctx` as readDeepTiff() does.
fz_image* readBilevelTiff(
    fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels, int directory = 0);

// A TIFF image of 16-bit samples kept 16 bits, big-endian as a PDF image holds them.
struct SixteenBitTiff {
    int width = 0;
    int height = 0;
    int colours = 0;     // 1 gray, 3 RGB
    QByteArray samples;  // rows of `colours` samples a pixel, 0 black
};

// Reads the `directory`th image when it is gray or RGB of 16 bits a sample, without alpha, in
// strips of samples side by side; false (nothing read) for any other image, one libtiff cannot
// read, or one wider or higher than `maxSide` or of more than `maxPixels` pixels.
bool readSixteenBitTiff(
    const QByteArray& bytes, int directory, int maxSide, double maxPixels, SixteenBitTiff& out);

// What one image file directory of a TIFF states: its size, its resolution in pixels an inch
// (0 where it states none or no unit), its orientation (1 to 8, 1 where it states none) and
// the ICC profile it embeds.
struct TiffDirectory {
    bool exists = false;
    std::uint32_t width = 0, height = 0;
    double xres = 0, yres = 0;
    int orientation = 1;
    QByteArray iccProfile;  // empty where it embeds none
};
TiffDirectory tiffDirectory(const QByteArray& bytes, int directory);

// The number of images in a TIFF (at most 65,536); 0 for other bytes or one libtiff cannot open.
int tiffDirectoryCount(const QByteArray& bytes);

}  // namespace qx::pdfcore::detail
