// Lists of device rectangles (right and bottom exclusive) that the page converter collects and
// merges before it renders them.
#pragma once

#include <cstdint>
#include <vector>

namespace qx::fxc {

struct FXC_Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const FXC_Rect&) const = default;
};

class CFXC_RectList {
public:
    CFXC_RectList() { m_rects.reserve(256); }
    // Grows by 256 when full.
    void AppendRect(const FXC_Rect& rect);
    // The count becomes 0; the capacity stays.
    void ClearRects() { m_rects.clear(); }
    // Bands of identical rows of the rectangles' union, each run of a band one rectangle, when
    // that gives no more rectangles than the list holds; more than 500 become their bounding box.
    void MergeRects();
    std::size_t Count() const { return m_rects.size(); }
    std::size_t Capacity() const { return m_rects.capacity(); }
    const std::vector<FXC_Rect>& Rects() const { return m_rects; }

private:
    std::vector<FXC_Rect> m_rects;
};

}  // namespace qx::fxc
