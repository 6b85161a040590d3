/*
 * Turns a glyph into a path by letting MuPDF walk its outline through four callbacks, then keeps
 * the result in one process-wide cache. Outlines are stored untransformed, and each request maps a
 * copy through the caller's matrix, so one entry serves every size and rotation. A list holds the
 * entries in order of use and a map finds them by font serial and glyph; both change together
 * under one mutex. When a font program goes away, its entries must be dropped by serial.
 */
#include "pdfcore/glyph_outline.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render_internal.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace qx::pdfcore {

namespace {

void moveTo(fz_context*, void* arg, float x, float y)
{
    PathSegment s;
    s.kind = PathSegment::MoveTo;
    s.p[0] = {x, y};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void lineTo(fz_context*, void* arg, float x, float y)
{
    PathSegment s;
    s.kind = PathSegment::LineTo;
    s.p[0] = {x, y};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void curveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Cubic: the first two points are the controls and the third is the end point.
    PathSegment s;
    s.kind = PathSegment::CurveTo;
    s.p[0] = {x1, y1};
    s.p[1] = {x2, y2};
    s.p[2] = {x3, y3};
    static_cast<PathData*>(arg)->segments.push_back(s);
}

void closePath(fz_context*, void* arg)
{
    PathSegment s;
    s.kind = PathSegment::Close;
    static_cast<PathData*>(arg)->segments.push_back(s);
}

// The four null entries are MuPDF's optional operators; it expresses those segments through the
// four callbacks given here, so rectangles and shorthand curves arrive as plain lines and cubics.
const fz_path_walker kWalker = {
    moveTo, lineTo, curveTo, closePath, nullptr, nullptr, nullptr, nullptr};

// The outline at the identity, as MuPDF loads it: hinted at a fixed size, so the outline through
// any matrix is this one transformed.
PathData loadOutline(fz_font* raw, int glyph)
{
    PathData out;
    fz_path* path = nullptr;
    if (!detail::tryGuarded(
            [&](fz_context* ctx) { path = fz_outline_glyph(ctx, raw, glyph, fz_identity); }) ||
        !path)
        return out;
    PathData* target = &out;
    // A walk that fails midway leaves some segments behind; they are cleared so that a cut-off
    // shape is never kept. The path is dropped either way.
    if (!detail::tryGuarded([&](fz_context* ctx) { fz_walk_path(ctx, path, &kWalker, target); }))
        out.segments.clear();
    fz_drop_path(Context::ctx(), path);
    return out;
}

// Outlines by font program and glyph, least recently used first.
class OutlineCache {
public:
    // Looks up under the lock, loads without it, then locks again to insert, so a slow font load
    // does not hold up other threads. Failed and blank glyphs are kept as empty paths and are not
    // tried again while they stay.
    PathData outline(const FontProgram& font, int glyph, const Matrix& matrix)
    {
        const std::uint64_t serial = font.serial();
        {
            std::lock_guard lock(mutex_);
            if (const auto f = byFont_.find(serial); f != byFont_.end()) {
                if (const auto g = f->second.find(glyph); g != f->second.end()) {
                    // Splicing moves the node to the most recently used end without invalidating
                    // the iterator held in the map.
                    order_.splice(order_.end(), order_, g->second);
                    return transformed(g->second->path, matrix);
                }
            }
        }
        PathData path = loadOutline(font.raw(), glyph);
        std::lock_guard lock(mutex_);
        ++loads_;
        auto& glyphs = byFont_[serial];
        // Another thread may have inserted the same glyph while this one was loading. Its entry
        // stays, and this copy only serves the return value, though both loads are counted.
        if (!glyphs.count(glyph)) {
            const std::size_t size = sizeOf(path);
            order_.push_back({serial, glyph, size, path});
            glyphs.emplace(glyph, std::prev(order_.end()));
            bytes_ += size;
            trim();
        }
        // Uses the local path, because trim() may already have evicted the new entry when it alone
        // exceeds the budget.
        return transformed(path, matrix);
    }

    void forget(std::uint64_t serial)
    {
        std::lock_guard lock(mutex_);
        const auto f = byFont_.find(serial);
        if (f == byFont_.end())
            return;
        for (const auto& [glyph, entry] : f->second) {
            bytes_ -= entry->bytes;
            order_.erase(entry);
        }
        byFont_.erase(f);
    }

    GlyphOutlineCacheStats stats()
    {
        std::lock_guard lock(mutex_);
        return {order_.size(), bytes_, loads_};
    }

    std::size_t setBudget(std::size_t bytes)
    {
        std::lock_guard lock(mutex_);
        const std::size_t old = std::exchange(budget_, bytes);
        trim();
        return old;
    }

private:
    // Serial and glyph are repeated here so that trim() can get from a list node back to its map
    // slot; bytes holds the exact amount that was added to the total.
    struct Entry {
        std::uint64_t serial;
        int glyph;
        std::size_t bytes;
        PathData path;
    };

    // An estimate with a fixed part, so even an empty outline counts towards the budget.
    static std::size_t sizeOf(const PathData& path)
    {
        return sizeof(Entry) + path.segments.size() * sizeof(PathSegment) + 64;
    }

    static PathData transformed(const PathData& path, const Matrix& m)
    {
        PathData out;
        out.segments.reserve(path.segments.size());
        for (PathSegment s : path.segments) {
            for (Point& p : s.p)
                p = m.map(p);
            out.segments.push_back(s);
        }
        return out;
    }

    // The caller must hold the mutex. The entry is read and unlinked from the map before
    // pop_front(), which destroys it, and a font left without glyphs loses its map slot as well.
    void trim()
    {
        while (bytes_ > budget_ && !order_.empty()) {
            const Entry& e = order_.front();
            bytes_ -= e.bytes;
            const auto f = byFont_.find(e.serial);
            f->second.erase(e.glyph);
            if (f->second.empty())
                byFont_.erase(f);
            order_.pop_front();
        }
    }

    std::mutex mutex_;
    // The front is the next to be evicted, the back the latest used.
    std::list<Entry> order_;
    std::unordered_map<std::uint64_t, std::unordered_map<int, std::list<Entry>::iterator>> byFont_;
    std::size_t bytes_ = 0;
    // 8 << 20 is 8,388,608 bytes.
    std::size_t budget_ = std::size_t(8) << 20;
    std::uint64_t loads_ = 0;
};

// Kept for the process: font programs that outlive static destruction still forget theirs.
OutlineCache& cache()
{
    static auto* c = new OutlineCache;
    return *c;
}

}  // namespace

PathData glyphOutline(const FontProgram& font, int glyph, const Matrix& matrix)
{
    if (!font.raw() || glyph < 0)
        return {};
    return cache().outline(font, glyph, matrix);
}

GlyphOutlineCacheStats glyphOutlineCacheStats()
{
    return cache().stats();
}

std::size_t setGlyphOutlineCacheBudget(std::size_t bytes)
{
    return cache().setBudget(bytes);
}

void detail::forgetGlyphOutlines(std::uint64_t fontSerial)
{
    cache().forget(fontSerial);
}

}  // namespace qx::pdfcore
