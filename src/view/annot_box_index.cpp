#include "view/annot_box_index.h"

#include "document/annot.h"

#include <algorithm>
#include <cmath>

namespace {

using IntRect = qx::pdfcore::IntRect;

bool meets(const IntRect& a, const IntRect& b)
{
    return !a.isEmpty() && !a.intersected(b).isEmpty();
}

// A whole number of pixels, or false.
bool wholeShift(float from, float to, int& out)
{
    const float delta = to - from;
    const float rounded = std::round(delta);
    if (delta != rounded || std::fabs(rounded) > 1e8f)
        return false;
    out = int(rounded);
    return true;
}

// Past this many cells a box is kept among the loose ones.
constexpr long kMaxCellsPerBox = 1024;

}  // namespace

void AnnotBoxIndex::compute(int position, const BoxFn& boxOf)
{
    Entry& entry = m_entries[size_t(position)];
    entry.changing = false;
    entry.box = boxOf(entry.annot, entry.changing);
    ++m_computed;
}

void AnnotBoxIndex::MarkChanged(const CReader_Annot* annot)
{
    if (annot)
        m_changed.push_back(annot);
}

void AnnotBoxIndex::Invalidate()
{
    m_allChanged = true;
}

void AnnotBoxIndex::Sync(
    const std::vector<CReader_Annot*>& order, const Key& key, const BoxFn& boxOf)
{
    bool all = !m_valid || m_allChanged;
    bool gridStale = all;
    if (!all && !(key == m_key)) {
        // A move by whole pixels shifts every box; anything else computes them again.
        int dx = 0, dy = 0;
        if (key.a == m_key.a && key.b == m_key.b && key.c == m_key.c && key.d == m_key.d &&
            key.state == m_key.state && key.mode == m_key.mode && wholeShift(m_key.e, key.e, dx) &&
            wholeShift(m_key.f, key.f, dy)) {
            for (Entry& entry : m_entries)
                if (!entry.box.isEmpty())
                    entry.box = {
                        entry.box.x0 + dx, entry.box.y0 + dy, entry.box.x1 + dx, entry.box.y1 + dy};
        } else {
            all = true;
        }
        gridStale = true;
    }
    m_key = key;

    // The order: the same annotations in the same places keep their entries. A change in one
    // stretch (an annotation added or removed) moves the positions after it in the cells.
    std::vector<int> changed;
    const size_t oldCount = m_entries.size(), newCount = order.size();
    size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && order[prefix] == m_entries[prefix].annot)
        ++prefix;
    size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
        order[newCount - 1 - suffix] == m_entries[oldCount - 1 - suffix].annot)
        ++suffix;
    const size_t oldMiddle = oldCount - prefix - suffix, newMiddle = newCount - prefix - suffix;
    if (oldMiddle || newMiddle) {
        std::unordered_map<const CReader_Annot*, size_t> old;
        const bool small = oldMiddle <= 64 && newMiddle <= 64;
        if (!small && !all)
            for (size_t i = 0; i < oldCount; ++i)
                old.emplace(m_entries[i].annot, i);
        std::vector<Entry> entries(newCount);
        for (size_t i = 0; i < newCount; ++i) {
            Entry& entry = entries[i];
            entry.annot = order[i];
            size_t from = oldCount;
            if (i < prefix)
                from = i;
            else if (i >= prefix + newMiddle)
                from = i - newMiddle + oldMiddle;
            else if (all)
                continue;
            else if (small) {
                for (size_t j = prefix; j < prefix + oldMiddle; ++j)
                    if (m_entries[j].annot == entry.annot)
                        from = j;
            } else if (const auto it = old.find(entry.annot); it != old.end()) {
                from = it->second;
            }
            if (from < oldCount) {
                entry.box = m_entries[from].box;
                entry.changing = m_entries[from].changing;
            } else {
                changed.push_back(int(i));
            }
        }
        m_entries = std::move(entries);
        if (!gridStale && small) {
            // Out of the cells: the old stretch; after it, positions move by the difference.
            const int first = int(prefix), last = int(prefix + oldMiddle);
            const int delta = int(newMiddle) - int(oldMiddle);
            auto shift = [&](std::vector<int>& cell) {
                auto out = cell.begin();
                for (int position : cell) {
                    if (position >= first && position < last)
                        continue;
                    *out++ = position >= last ? position + delta : position;
                }
                cell.erase(out, cell.end());
            };
            shift(m_loose);
            for (std::vector<int>& cell : m_cells)
                shift(cell);
            for (size_t i = prefix; i < prefix + newMiddle; ++i)
                if (!std::binary_search(changed.begin(), changed.end(), int(i)))
                    addToGrid(int(i));
            // The new ones are placed once computed; they are not in the cells yet.
            for (int position : changed)
                m_entries[size_t(position)].box = {};
        } else {
            gridStale = true;
        }
    }

    // What the annotations told since the last call, then what the owner marked.
    if (!all) {
        const bool reached = qx::document::ForEachAnnotBoxChangeSince(
            m_seenChange, [&](const CReader_Annot* annot) { m_changed.push_back(annot); });
        if (!reached)
            all = true;
    }
    m_seenChange = qx::document::AnnotBoxChangeCount();
    if (!all && !m_changed.empty()) {
        std::sort(m_changed.begin(), m_changed.end());
        m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (std::binary_search(m_changed.begin(), m_changed.end(), m_entries[i].annot))
                changed.push_back(int(i));
    }
    m_changed.clear();
    m_allChanged = false;

    if (all) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            compute(int(i), boxOf);
        m_valid = true;
        rebuildGrid();
        return;
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    m_valid = true;
    if (gridStale || changed.size() > 64) {
        for (int position : changed)
            compute(position, boxOf);
        rebuildGrid();
        return;
    }
    for (int position : changed) {
        bool changing = false;
        const IntRect box = boxOf(m_entries[size_t(position)].annot, changing);
        ++m_computed;
        if (changing != m_entries[size_t(position)].changing) {
            m_entries[size_t(position)].changing = changing;
            m_entries[size_t(position)].box = box;
            rebuildGrid();
        } else {
            SetBox(position, box);
        }
    }
}

void AnnotBoxIndex::SetBox(int position, const IntRect& box)
{
    Entry& entry = m_entries[size_t(position)];
    if (entry.box == box)
        return;
    if (entry.changing) {
        entry.box = box;
        return;
    }
    // Out of the cells of the old box, into those of the new one.
    auto drop = [position](std::vector<int>& cell) {
        const auto it = std::lower_bound(cell.begin(), cell.end(), position);
        if (it != cell.end() && *it == position)
            cell.erase(it);
    };
    drop(m_loose);
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    if (!entry.box.isEmpty() && cellRange(entry.box, cx0, cy0, cx1, cy1))
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                drop(m_cells[size_t(cy * m_cols + cx)]);
    entry.box = box;
    addToGrid(position);
}

bool AnnotBoxIndex::cellRange(const IntRect& r, int& cx0, int& cy0, int& cx1, int& cy1) const
{
    if (m_cols <= 0 || m_rows <= 0)
        return false;
    const long x0 = (long(r.x0) - m_x0) / m_cell, y0 = (long(r.y0) - m_y0) / m_cell;
    const long x1 = (long(r.x1) - 1 - m_x0) / m_cell, y1 = (long(r.y1) - 1 - m_y0) / m_cell;
    if (r.x0 < m_x0 || r.y0 < m_y0 || x1 >= m_cols || y1 >= m_rows)
        return false;
    cx0 = int(x0);
    cy0 = int(y0);
    cx1 = int(x1);
    cy1 = int(y1);
    return true;
}

void AnnotBoxIndex::addToGrid(int position)
{
    const IntRect& box = m_entries[size_t(position)].box;
    if (box.isEmpty())
        return;  // an empty box meets nothing
    auto put = [position](std::vector<int>& cell) {
        cell.insert(std::lower_bound(cell.begin(), cell.end(), position), position);
    };
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    if (!cellRange(box, cx0, cy0, cx1, cy1) ||
        long(cx1 - cx0 + 1) * long(cy1 - cy0 + 1) > kMaxCellsPerBox) {
        put(m_loose);
        return;
    }
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            put(m_cells[size_t(cy * m_cols + cx)]);
}

void AnnotBoxIndex::rebuildGrid()
{
    m_cells.clear();
    m_loose.clear();
    m_cols = m_rows = 0;
    bool any = false;
    IntRect bounds;
    for (const Entry& entry : m_entries) {
        if (entry.box.isEmpty() || entry.changing)
            continue;
        bounds = any
            ? IntRect {std::min(bounds.x0, entry.box.x0), std::min(bounds.y0, entry.box.y0),
                  std::max(bounds.x1, entry.box.x1), std::max(bounds.y1, entry.box.y1)}
            : entry.box;
        any = true;
    }
    if (!any) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].changing)
                m_loose.push_back(int(i));
        return;
    }
    // Some room around for boxes that move a little; about two cells per annotation at most.
    const long width = long(bounds.x1) - bounds.x0, height = long(bounds.y1) - bounds.y0;
    const double area = double(width + 64) * double(height + 64);
    const double budget = 2.0 * double(m_entries.size()) + 256.0;
    m_cell = std::max(kCell, int(std::ceil(std::sqrt(area / budget))));
    m_x0 = bounds.x0 - 32;
    m_y0 = bounds.y0 - 32;
    m_cols = int((width + 64) / m_cell + 1);
    m_rows = int((height + 64) / m_cell + 1);
    m_cells.assign(size_t(m_cols) * size_t(m_rows), {});
    // In ascending positions: each cell stays sorted without searching.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const IntRect& box = m_entries[i].box;
        if (m_entries[i].changing) {
            m_loose.push_back(int(i));
            continue;
        }
        if (box.isEmpty())
            continue;
        int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!cellRange(box, cx0, cy0, cx1, cy1) ||
            long(cx1 - cx0 + 1) * long(cy1 - cy0 + 1) > kMaxCellsPerBox) {
            m_loose.push_back(int(i));
            continue;
        }
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                m_cells[size_t(cy * m_cols + cx)].push_back(int(i));
    }
}

std::vector<int> AnnotBoxIndex::Query(const IntRect& rect) const
{
    std::vector<int> out;
    if (rect.isEmpty())
        return out;
    auto take = [&](const std::vector<int>& cell) {
        for (int position : cell) {
            const Entry& entry = m_entries[size_t(position)];
            if (entry.changing || meets(entry.box, rect))
                out.push_back(position);
        }
    };
    take(m_loose);
    if (m_cols > 0 && m_rows > 0) {
        const long x0 = std::clamp<long>((long(rect.x0) - m_x0) / m_cell, 0, m_cols - 1);
        const long y0 = std::clamp<long>((long(rect.y0) - m_y0) / m_cell, 0, m_rows - 1);
        const long x1 = std::clamp<long>((long(rect.x1) - 1 - m_x0) / m_cell, 0, m_cols - 1);
        const long y1 = std::clamp<long>((long(rect.y1) - 1 - m_y0) / m_cell, 0, m_rows - 1);
        const bool outside = long(rect.x1) <= m_x0 || long(rect.y1) <= m_y0 ||
            long(rect.x0) >= m_x0 + long(m_cols) * m_cell ||
            long(rect.y0) >= m_y0 + long(m_rows) * m_cell;
        if (!outside)
            for (long cy = y0; cy <= y1; ++cy)
                for (long cx = x0; cx <= x1; ++cx)
                    take(m_cells[size_t(cy * m_cols + cx)]);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<int> AnnotBoxIndex::QueryPoint(int x, int y) const
{
    return Query(IntRect {x, y, x + 1, y + 1});
}
