#include "pdfcore/bitmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace qx::pdfcore {

void Bitmap::Free::operator()(std::uint8_t* p) const noexcept
{
    std::free(p);
}

Bitmap::Bitmap(int width, int height)
    : Bitmap(width, height, Init::Zero)
{}

Bitmap Bitmap::uninitialised(int width, int height)
{
    return Bitmap(width, height, Init::None);
}

Bitmap::Bitmap(int width, int height, Init init)
{
    if (width <= 0 || height <= 0)
        return;
    // Strides are ints (MuPDF and QImage both use them).
    if (width > std::numeric_limits<int>::max() / 4)
        return;
    const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
    if (bytes / std::size_t(height) != std::size_t(width) * 4)
        return;
    // calloc: large buffers come as untouched zero pages.
    m_data.reset(static_cast<std::uint8_t*>(
        init == Init::Zero ? std::calloc(bytes, 1) : std::malloc(bytes)));
    if (!m_data)
        return;
    m_width = width;
    m_height = height;
}

Bitmap::Bitmap(const Bitmap& other)
    : m_width(other.m_width)
    , m_height(other.m_height)
{
    if (other.m_data) {
        m_data.reset(static_cast<std::uint8_t*>(std::malloc(other.byteCount())));
        if (!m_data)
            throw std::bad_alloc();
        std::memcpy(m_data.get(), other.m_data.get(), other.byteCount());
    }
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other)
        *this = Bitmap(other);
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_width(other.m_width)
    , m_height(other.m_height)
{
    other.m_width = other.m_height = 0;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    m_data = std::move(other.m_data);
    m_width = other.m_width;
    m_height = other.m_height;
    other.m_width = other.m_height = 0;
    return *this;
}

Bitmap::~Bitmap() = default;

std::uint32_t Bitmap::pixel(int x, int y) const
{
    if (!m_data || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const std::uint8_t* p = scanLine(y) + std::size_t(x) * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

void Bitmap::fill(std::uint32_t argb)
{
    if (!m_data)
        return;
    const std::uint8_t px[4] = {std::uint8_t(argb), std::uint8_t(argb >> 8),
        std::uint8_t(argb >> 16), std::uint8_t(argb >> 24)};
    std::uint8_t* row = m_data.get();
    for (int x = 0; x < m_width; ++x)
        std::memcpy(row + std::size_t(x) * 4, px, 4);
    for (int y = 1; y < m_height; ++y)
        std::memcpy(scanLine(y), row, std::size_t(stride()));
}

Bitmap::Pixels Bitmap::release()
{
    m_width = m_height = 0;
    return std::move(m_data);
}

bool operator==(const Bitmap& a, const Bitmap& b)
{
    if (a.m_width != b.m_width || a.m_height != b.m_height)
        return false;
    if (!a.m_data || !b.m_data)
        return !a.m_data && !b.m_data;
    return std::memcmp(a.m_data.get(), b.m_data.get(), a.byteCount()) == 0;
}

}  // namespace qx::pdfcore
