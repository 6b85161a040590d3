// The page selection of the thumbnail view: selected page indices in the order they were added
// (no duplicates) and the focused page, with the rules of clicks, keys and the swap partner.
#pragma once

#include <cstdint>
#include <vector>

class CPDE_ThumbSelection {
public:
    enum Modifier { kPlain, kCtrl, kShift };

    const std::vector<std::uint32_t>& Pages() const { return m_pages; }
    int Focus() const { return m_focus; }
    void SetFocus(int page) { m_focus = page; }
    bool IsEmpty() const { return m_pages.empty(); }
    bool Contains(int page) const;
    void Add(int page);
    void Remove(int page);
    // Empties the selection and drops the focus.
    void Clear();
    // A copy sorted ascending.
    std::vector<std::uint32_t> Sorted() const;

    // A left click released on `page` (-1 for none) after pressing on `pressPage`.
    void Click(int page, int pressPage, Modifier modifier);
    // The page the focused page swaps with: a selected neighbour, else the nearest selected
    // page (the earlier one on ties), else the next page or the previous one for the last page.
    int SwapPartner(int pageCount) const;

    // Zoom steps of the thumbnails and the step after or before `zoom`; 1.0 past the ends.
    static const std::vector<double>& ZoomSteps();
    static double ZoomInFrom(double zoom);
    static double ZoomOutFrom(double zoom);
    static constexpr double kStartZoom = 0.125;

private:
    std::vector<std::uint32_t> m_pages;
    int m_focus = -1;
};
