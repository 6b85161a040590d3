#include "printer_drv/fxc_font_subset.h"

#include <cstring>

namespace qx::fxc {

FontReadFn MemoryFontReader(const std::uint8_t* data, std::size_t size)
{
    return [data, size](std::uint32_t offset, std::uint32_t n, void* out) {
        if (std::uint64_t(offset) + n > size)
            return false;
        if (n)
            std::memcpy(out, data + offset, n);
        return true;
    };
}

}  // namespace qx::fxc
