// Pixel buffers of the PDF core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qx::pdfcore {

// A 32-bit image: bytes B, G, R, A per pixel, alpha premultiplied, rows top
// to bottom `stride()` bytes apart (stride == width * 4). On little-endian
// hosts the layout is QImage::Format_ARGB32_Premultiplied, so the window side
// wraps it without converting (see bitmap_qimage.h).
class Bitmap {
public:
    struct Free {
        void operator()(std::uint8_t* p) const noexcept;
    };
    using Pixels = std::unique_ptr<std::uint8_t[], Free>;

    Bitmap() = default;
    // Transparent black pixels; a null bitmap when either side is not positive
    // or the size overflows.
    Bitmap(int width, int height);
    // Pixels left as the allocator hands them, for a caller that sets every
    // one itself (a render filling its background); null as above.
    static Bitmap uninitialised(int width, int height);

    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    bool isNull() const { return !m_data; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_width * 4; }
    std::size_t byteCount() const { return std::size_t(stride()) * std::size_t(m_height); }

    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }
    std::uint8_t* scanLine(int y) { return m_data.get() + std::size_t(y) * stride(); }
    const std::uint8_t* scanLine(int y) const { return m_data.get() + std::size_t(y) * stride(); }

    // 0xAARRGGBB, premultiplied as stored.
    std::uint32_t pixel(int x, int y) const;
    void fill(std::uint32_t argb);

    // Hands the pixels over (for wrapping without a copy); the bitmap is null after.
    Pixels release();

    friend bool operator==(const Bitmap& a, const Bitmap& b);

private:
    enum class Init { Zero, None };
    Bitmap(int width, int height, Init init);

    Pixels m_data;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace qx::pdfcore
