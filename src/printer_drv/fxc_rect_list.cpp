#include "printer_drv/fxc_rect_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qx::fxc {

void CFXC_RectList::AppendRect(const FXC_Rect& rect)
{
    try {
        if (m_rects.size() == m_rects.capacity())
            m_rects.reserve(m_rects.capacity() + 256);
        m_rects.push_back(rect);
    } catch (const std::bad_alloc&) {
        // The rectangle is dropped.
    }
}

void CFXC_RectList::MergeRects()
{
    if (m_rects.size() <= 1)
        return;
    FXC_Rect box = m_rects.front();
    for (const FXC_Rect& r : m_rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    if (m_rects.size() > 500) {
        m_rects.assign(1, box);
        return;
    }
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    const std::int64_t rowBytes = (std::int64_t(box.right) - box.left + 7) / 8;
    const std::int64_t rows = std::int64_t(box.bottom) - box.top;
    std::vector<unsigned char> mask;
    try {
        mask.assign(std::size_t(rowBytes * rows), 0);
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    for (const FXC_Rect& r : m_rects) {
        for (std::int64_t y = r.top; y < r.bottom; ++y) {
            unsigned char* row = mask.data() + (y - box.top) * rowBytes;
            for (std::int64_t x = r.left - box.left; x < r.right - box.left; ++x)
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    std::vector<FXC_Rect> merged;
    merged.reserve(256);
    std::int64_t y = 0;
    while (y < rows) {
        const unsigned char* row = mask.data() + y * rowBytes;
        std::int64_t end = y + 1;
        while (end < rows && std::memcmp(mask.data() + end * rowBytes, row, rowBytes) == 0)
            ++end;
        const std::int64_t width = std::int64_t(box.right) - box.left;
        std::int64_t x = 0;
        while (x < width) {
            if (!(row[x / 8] & (0x80 >> (x % 8)))) {
                ++x;
                continue;
            }
            std::int64_t runEnd = x + 1;
            while (runEnd < width && (row[runEnd / 8] & (0x80 >> (runEnd % 8))))
                ++runEnd;
            merged.push_back({std::int32_t(box.left + x), std::int32_t(box.top + y),
                std::int32_t(box.left + runEnd), std::int32_t(box.top + end)});
            if (merged.size() > m_rects.size())
                return;  // more than before: the list stays
            x = runEnd;
        }
        y = end;
    }
    m_rects.assign(merged.begin(), merged.end());
}

}  // namespace qx::fxc
