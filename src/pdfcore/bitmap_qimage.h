// Bitmap to QImage at the window boundary. Header-only so the PDF core itself
// needs no Qt Gui; include it where Qt6::Gui is linked.
#pragma once

#include <bit>

#include <QImage>

#include "pdfcore/bitmap.h"

namespace qx::pdfcore {

// Takes the pixels over without copying them (pass an rvalue to avoid the copy
// of the argument). A null bitmap gives a null image. `format` is a 32-bit format of
// the same byte order: Format_RGB32 for opaque pixels.
inline QImage toQImage(Bitmap bitmap, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    if (bitmap.isNull())
        return {};
    const int w = bitmap.width();
    const int h = bitmap.height();
    const int bpl = bitmap.stride();
    std::uint8_t* pixels = bitmap.release().release();
    QImage image(
        pixels, w, h, bpl, format, [](void* p) { Bitmap::Free()(static_cast<std::uint8_t*>(p)); },
        pixels);
    if constexpr (std::endian::native == std::endian::big) {
        // Bytes are B, G, R, A; the format expects a native 0xAARRGGBB word.
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = line[x];
                line[x] = v >> 24 | (v >> 8 & 0xff00u) | (v << 8 & 0xff0000u) | v << 24;
            }
        }
    }
    return image;
}

}  // namespace qx::pdfcore
