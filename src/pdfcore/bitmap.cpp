#include "pdfcore/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qx::pdfcore {

namespace {

// Every pixel block starts with a header holding its capacity and, for a block mapped on
// its own, the mapping's length; the pixels follow it, aligned as malloc aligns.
constexpr std::size_t kHeader = 64;

struct BlockHeader {
    std::size_t capacity;
    std::size_t mapped;  // 0 for a malloc block
};
static_assert(sizeof(BlockHeader) <= kHeader);

// Freed blocks from this size up are kept for the next bitmap: a fresh block of a page's
// size is mapped by the system page by page on first touch, which costs more than
// drawing the page itself.
constexpr std::size_t kKeepFrom = std::size_t(256) << 10;
constexpr std::size_t kKeepTotal = std::size_t(64) << 20;

BlockHeader& headerOf(std::uint8_t* block)
{
    return *reinterpret_cast<BlockHeader*>(block);
}

std::size_t capacityOf(std::uint8_t* block)
{
    return headerOf(block).capacity;
}

#ifdef __linux__
// Blocks from this size up are mapped in 2 MB pages where the system allows it: one fault
// per 2 MB instead of one per 4 KB when the pixels are first written.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugeFrom = 2 * kHugePage;

std::uint8_t* mapBlock(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        return nullptr;
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = mmap(
        nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    // Trimmed to a 2 MB boundary at both ends.
    auto* start = static_cast<std::uint8_t*>(raw);
    const std::size_t lead =
        (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (lead)
        munmap(start, lead);
    munmap(start + lead + length, kHugePage - lead);
    std::uint8_t* block = start + lead;
    madvise(block, length, MADV_HUGEPAGE);
    headerOf(block).mapped = length;
    return block;
}
#endif

void freeBlock(std::uint8_t* block)
{
#ifdef __linux__
    if (const std::size_t mapped = headerOf(block).mapped) {
        munmap(block, mapped);
        return;
    }
#endif
    std::free(block);
}

class BlockPool {
public:
    // A kept block of at least `bytes` and not much more, or null.
    std::uint8_t* take(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int best = -1;
        for (int i = 0; i < m_count; ++i) {
            const std::size_t c = capacityOf(m_blocks[i]);
            if (c >= bytes && c - bytes <= bytes / 4 &&
                (best < 0 || c < capacityOf(m_blocks[best])))
                best = i;
        }
        if (best < 0)
            return nullptr;
        std::uint8_t* block = m_blocks[best];
        removeAt(best);
        return block;
    }

    // Keeps `block` if it fits, giving up the oldest kept blocks to make room, or frees it.
    void give(std::uint8_t* block)
    {
        const std::size_t c = capacityOf(block);
        if (c < kKeepFrom || c > kKeepTotal) {
            freeBlock(block);
            return;
        }
        std::array<std::uint8_t*, kSlots> dropped {};
        int droppedCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (m_count == kSlots || m_total + c > kKeepTotal) {
                dropped[droppedCount++] = m_blocks[0];
                removeAt(0);
            }
            m_blocks[m_count++] = block;
            m_total += c;
        }
        for (int i = 0; i < droppedCount; ++i)
            freeBlock(dropped[i]);
    }

private:
    static constexpr int kSlots = 2;

    void removeAt(int i)
    {
        m_total -= capacityOf(m_blocks[i]);
        std::copy(m_blocks.begin() + i + 1, m_blocks.begin() + m_count, m_blocks.begin() + i);
        m_blocks[--m_count] = nullptr;
    }

    std::mutex m_mutex;
    std::array<std::uint8_t*, kSlots> m_blocks {};  // oldest first
    int m_count = 0;
    std::size_t m_total = 0;
};

// Never destroyed: bitmaps may be freed by static destructors.
BlockPool& pool()
{
    static BlockPool* p = new BlockPool;
    return *p;
}

// Pixels of `bytes` bytes, zeroed when `zero`; null when out of memory.
std::uint8_t* allocatePixels(std::size_t bytes, bool zero)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - kHeader)
        return nullptr;
    std::uint8_t* block = bytes >= kKeepFrom ? pool().take(bytes) : nullptr;
    if (block) {
        if (zero)
            std::memset(block + kHeader, 0, bytes);
        return block + kHeader;
    }
#ifdef __linux__
    // Mapped pages come zeroed.
    if (bytes + kHeader >= kHugeFrom)
        block = mapBlock(bytes + kHeader);
#endif
    if (!block) {
        // calloc: large buffers come as untouched zero pages.
        block = static_cast<std::uint8_t*>(
            zero ? std::calloc(bytes + kHeader, 1) : std::malloc(bytes + kHeader));
        if (!block)
            return nullptr;
        headerOf(block).mapped = 0;
    }
    headerOf(block).capacity = bytes;
    return block + kHeader;
}

}  // namespace

void Bitmap::Free::operator()(std::uint8_t* p) const noexcept
{
    if (p)
        pool().give(p - kHeader);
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
    m_data.reset(allocatePixels(bytes, init == Init::Zero));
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
        m_data.reset(allocatePixels(other.byteCount(), false));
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
    if (px[0] == px[1] && px[0] == px[2] && px[0] == px[3]) {
        // White or clear: one byte everywhere, written without reading a row back.
        std::memset(m_data.get(), px[0], byteCount());
        return;
    }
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
