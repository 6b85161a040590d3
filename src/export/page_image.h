// A page image on its way to a file: 24-bit RGB or 8-bit gray rows, and the resolution written
// into the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::exporting {

// Image format codes shared by the export engine, its dialogs and the writers.
enum ImageFormat : int {
    kFormatNone = -1,
    kFormatPng = 1,
    kFormatJpeg = 2,
    kFormatTiff = 3,
    kFormatBmp = 4,
    kFormatJpx = 5,
};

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

struct FrameAttributes {
    int xResolution = 0;
    int yResolution = 0;
    int unit = kUnitNone;
};

// The attributes written with an image of `format`: per metre for PNG and BMP (the integer part
// of dpi / 0.0254 + 19.68505), per inch for JPEG, TIFF and JPEG 2000. A resolution of 0 takes the
// screen's horizontal and vertical dots per inch.
FrameAttributes frameAttributes(int format, int resolution, int screenDpiX, int screenDpiY);

// 8-bit gray as (30 R + 59 G + 11 B) / 100; a gray image comes back unchanged.
PageImage toGray(PageImage image);

}  // namespace qx::exporting
