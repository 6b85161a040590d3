// AnnotBoxIndex: the device boxes of one page's annotations in one page window, in display order
// (top-most first), with a grid of cells over them so that a hit test or a paint asks only the
// annotations whose box meets its point or rectangle. The boxes are valid for one view state
// (the page matrix and what else the owner puts in the key); a box is computed again when its
// annotation is told changed, and every box when the key changes (a move of the page by whole
// pixels only shifts them).
#pragma once

#include "pdfcore/geometry.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CReader_Annot;

class AnnotBoxIndex {
public:
    using IntRect = qx::pdfcore::IntRect;
    // The box of an annotation; sets `changing` for one whose box may change without being told
    // (a form field, an edited text box): the queries always answer it.
    using BoxFn = std::function<IntRect(CReader_Annot*, bool& changing)>;

    // What the boxes were computed for: the page matrix and the rest of the view's state (an
    // identity such as the current tool's address, and a mode number).
    struct Key {
        float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
        std::uintptr_t state = 0;
        int mode = 0;
        bool operator==(const Key&) const = default;
    };

    // Brings the index to `order` (the page's annotations, top-most first) under `key`: boxes of
    // annotations it already holds are kept unless changed or the key differs, new ones are
    // computed with `boxOf`. Annotations noted changed since the last call are computed again.
    void Sync(const std::vector<CReader_Annot*>& order, const Key& key, const BoxFn& boxOf);
    // The annotation's box is computed again at the next Sync.
    void MarkChanged(const CReader_Annot* annot);
    // Every box is computed again at the next Sync.
    void Invalidate();
    // Forgets everything (memory included); the next Sync builds it anew.
    void Clear() { *this = AnnotBoxIndex(); }
    // Stores a box computed by the owner (a paint asks the handler anyway).
    void SetBox(int position, const IntRect& box);

    // Positions (ascending: top-most first) of the annotations whose box meets `rect`
    // (half-open, x0 <= x < x1) or contains the point, and of the changing ones.
    std::vector<int> Query(const IntRect& rect) const;
    std::vector<int> QueryPoint(int x, int y) const;

    int Count() const { return int(m_entries.size()); }
    CReader_Annot* At(int position) const { return m_entries[size_t(position)].annot; }
    const IntRect& BoxAt(int position) const { return m_entries[size_t(position)].box; }
    // How many boxes were computed with the box function (for tests).
    std::uint64_t ComputedCount() const { return m_computed; }

private:
    struct Entry {
        CReader_Annot* annot = nullptr;
        IntRect box;
        bool changing = false;
    };

    void compute(int position, const BoxFn& boxOf);

    void rebuildGrid();
    void addToGrid(int position);
    bool cellRange(const IntRect& r, int& cx0, int& cy0, int& cx1, int& cy1) const;

    std::vector<Entry> m_entries;
    std::vector<const CReader_Annot*> m_changed;
    bool m_valid = false;
    bool m_allChanged = false;
    Key m_key;
    std::uint64_t m_seenChange = 0;
    std::uint64_t m_computed = 0;

    // The grid: cells of m_cell pixels (kCell or more) from (m_x0, m_y0), row-major; boxes outside it (or empty)
    // are in m_loose and always candidates.
    static constexpr int kCell = 32;
    int m_cell = kCell, m_x0 = 0, m_y0 = 0, m_cols = 0, m_rows = 0;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_loose;
};
