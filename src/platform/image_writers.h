// Image encoders: PNG, JPEG, TIFF, BMP, GIF and JPEG 2000 files from 24-bit RGB or 8-bit gray
// rows. Each writer encodes the whole file first and then replaces the target in one step (a
// temporary file in the target's folder renamed over it), so a failed write never leaves a
// half-written or truncated file behind. False when encoding or writing failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

namespace qx::platform {

// An image on its way to a file: rows top to bottom.
struct PageImage {
    int width = 0;
    int height = 0;
    int channels = 3;                  // 3: R, G, B bytes; 1: gray
    std::vector<std::uint8_t> pixels;  // rows of width * channels bytes, top to bottom

    bool isNull() const { return width <= 0 || height <= 0 || pixels.empty(); }
    bool isGray() const { return channels == 1; }
    std::size_t rowBytes() const { return std::size_t(width) * channels; }
    // Rows padded to 4 bytes, as a device-independent bitmap keeps them.
    std::size_t rowPitch() const { return (rowBytes() + 3) & ~std::size_t(3); }
    const std::uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * rowBytes(); }
};

// Resolution unit codes of the attribute record.
enum ResolutionUnit : int { kUnitNone = 0, kUnitInch = 1, kUnitMetre = 3 };

// The resolution written into the file.
struct FrameAttributes {
    int xResolution = 0;
    int yResolution = 0;
    int unit = kUnitNone;
};

// RGB rows from 32-bit B, G, R, A pixels (rows `stride` bytes apart) that are opaque over white.
PageImage rgbFromBgra(const std::uint8_t* pixels, int width, int height, int stride);

bool writePng(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, bool interlace);
bool writeJpeg(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, int quality);
bool writeBmp(const PageImage& image, const QString& path, const FrameAttributes& attributes);
// One frame per image, in order, each with its own attributes (as many as images).
bool writeTiff(const std::vector<const PageImage*>& images,
    const std::vector<FrameAttributes>& attributes, const QString& path);
// `rate` in bits per pixel (0: lossless); tiles `tile` pixels square.
bool writeJpx(const PageImage& image, const QString& path, const FrameAttributes& attributes,
    double rate, int tile);
// 256 colours chosen by giflib's median-cut quantiser (gray images keep their 256 levels).
bool writeGif(const PageImage& image, const QString& path);

// The tile edge for a width x height image: `tile`, unless tile² × 65535 is below the pixel
// count, then the integer part of sqrt(pixels / 65530). Products in 64 bits.
int jpxTileEdge(int tile, int width, int height);

}  // namespace qx::platform
