/*
 * Puts a forwarding device in front of a MuPDF device, so that content too costly to draw is left
 * out and the rest still reaches the target. Each hook first asks proceed(), which throws once the
 * drawing is cancelled and returns false inside a pattern being left out, then, for paths, text,
 * shadings and patterns, compares an estimate of the work with the shared DrawBudget. A refusal
 * sets the budget's `cut` flag, which drawProblem() later turns into a message. Refused clips are
 * replaced by empty ones and refused patterns are tracked by a depth counter, so the target sees
 * balanced begin and end calls. Large palette images are not refused but decoded at a reduced
 * size.
 */
#include "pdfcore/draw_bound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace qx::pdfcore::detail {

namespace {

// `super` has to stay the first member: MuPDF hands the hooks an fz_device pointer, and
// boundedOf() casts it straight back to this struct. The three pointers are borrowed and have to
// outlive the device.
struct BoundedDevice {
    fz_device super;
    fz_device* target;
    // Its counters are read and raised by the hooks, so several devices given the same budget draw
    // on one allowance.
    DrawBudget* budget;
    // May be null, in which case the budget's `stop` flag is what can cancel the drawing.
    const fz_cookie* cookie;
    fz_rect scissor;  // what the drawing covers, device space
    int skipDepth;    // inside a pattern left out
};

BoundedDevice* boundedOf(fz_device* dev)
{
    return reinterpret_cast<BoundedDevice*>(dev);
}

// Throws FZ_ERROR_ABORT once the cookie is aborted; false while inside a pattern left out.
bool proceed(fz_context* ctx, BoundedDevice* b)
{
    // Another thread may set the abort flag while this one draws, hence the atomic read; relaxed
    // order is enough because no other data is handed over through the flag. The cancel test comes
    // before the depth test, so a drawing can also be cancelled inside a pattern that is left out.
    if ((b->cookie &&
            std::atomic_ref<const int>(b->cookie->abort).load(std::memory_order_relaxed)) ||
        (b->budget && b->budget->stop && *b->budget->stop))
        fz_throw(ctx, FZ_ERROR_ABORT, "the drawing was cancelled");
    return b->skipDepth == 0;
}

// Lengths are in the path's own space, before any matrix. Dash lengths are given in that space
// too, so dashesFit() can divide one by the other without the matrix.
struct PathMeasure {
    std::uint64_t segments = 0;
    double length = 0;  // of the segments and the control polygons of curves
    fz_point at {0, 0};
    fz_point start {0, 0};
};

// A curve comes through here three times, once per control point. Its control polygon is at least
// as long as the curve itself, so the length errs on the high side.
void measureTo(PathMeasure* m, float x, float y)
{
    m->length += std::hypot(double(x) - m->at.x, double(y) - m->at.y);
    m->at = {x, y};
    ++m->segments;
}

// A move adds no length but counts as a segment, so a path made of nothing but moves still uses up
// budget.
void pmMove(fz_context*, void* arg, float x, float y)
{
    auto* m = static_cast<PathMeasure*>(arg);
    m->at = m->start = {x, y};
    ++m->segments;
}
void pmLine(fz_context*, void* arg, float x, float y)
{
    measureTo(static_cast<PathMeasure*>(arg), x, y);
}
void pmCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto* m = static_cast<PathMeasure*>(arg);
    measureTo(m, x1, y1);
    measureTo(m, x2, y2);
    measureTo(m, x3, y3);
}
// The closing line back to the start of the subpath counts like a drawn one, and leaves the
// current point there.
void pmClose(fz_context*, void* arg)
{
    auto* m = static_cast<PathMeasure*>(arg);
    measureTo(m, m->start.x, m->start.y);
}

PathMeasure measure(fz_context* ctx, const fz_path* path)
{
    // The four null entries are optional: MuPDF then reports those shapes through the first four
    // callbacks. A rectangle arrives as a move, three lines and a close, which makes five
    // segments.
    static const fz_path_walker walker = {
        pmMove, pmLine, pmCurve, pmClose, nullptr, nullptr, nullptr, nullptr};
    PathMeasure m;
    fz_walk_path(ctx, path, &walker, &m);
    return m;
}

// Whether a path's segments fit the drawing's budget; spends them when they do.
bool segmentsFit(fz_context* ctx, BoundedDevice* b, const fz_path* path, PathMeasure* out = nullptr)
{
    const PathMeasure m = measure(ctx, path);
    if (out)
        *out = m;
    DrawBudget* budget = b->budget;
    // Compares with what is left rather than adding first, so a huge count cannot wrap around.
    // With a maximum of 1000 and 990 spent, a path of 11 segments is refused and spends nothing,
    // and a later one of 10 still fits.
    if (m.segments > budget->maxSegments - budget->segments) {
        budget->cut = true;
        return false;
    }
    budget->segments += m.segments;
    return true;
}

// Estimates the pieces a dashed stroke breaks into and refuses above `maxDashes`. A length of 1000
// with the dash list 3, 2 has a period of 5, so 200 periods of 2 entries give 400, gaps included.
// The limit holds for each stroke alone; nothing is added up between calls. Solid strokes pass.
bool dashesFit(BoundedDevice* b, const fz_stroke_state* stroke, const PathMeasure& m)
{
    if (!stroke || stroke->dash_len <= 0)
        return true;
    double period = 0;
    for (int i = 0; i < stroke->dash_len; ++i)
        period += std::fabs(double(stroke->dash_list[i]));
    // Without a period there is nothing to divide by below.
    if (period <= 0)
        return true;
    const double dashes = m.length / period * double(stroke->dash_len);
    if (dashes <= double(b->budget->maxDashes))
        return true;
    b->budget->cut = true;
    return false;
}

// A clip that lets nothing through, in place of one whose path is over the budget (clips are
// kept so that every pop_clip still matches).
void clipNothing(fz_context* ctx, BoundedDevice* b, fz_matrix ctm, fz_rect scissor)
{
    // A rectangle without area serves as the clip path. It is dropped in fz_always, whether or not
    // the target throws.
    fz_path* empty = fz_new_path(ctx);
    fz_try(ctx)
    {
        fz_rectto(ctx, empty, 0, 0, 0, 0);
        fz_clip_path(ctx, b->target, empty, 0, ctm, scissor);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, empty);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void bFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    // The order matters: proceed() comes first so that a path inside a pattern left out spends no
    // segments.
    if (proceed(ctx, b) && segmentsFit(ctx, b, path))
        fz_fill_path(ctx, b->target, path, evenOdd, ctm, cs, color, alpha, cp);
}

void bStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs, const float* color,
    float alpha, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    PathMeasure m;
    // segmentsFit() fills `m`, which dashesFit() then reads, so the two cannot be swapped. A
    // stroke refused for its dashes has already spent its segments.
    if (proceed(ctx, b) && segmentsFit(ctx, b, path, &m) && dashesFit(b, stroke, m))
        fz_stroke_path(ctx, b->target, path, stroke, ctm, cs, color, alpha, cp);
}

void bClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_rect scissor)
{
    BoundedDevice* b = boundedOf(dev);
    // Inside a pattern left out no clip is pushed at all, because the matching pop is dropped as
    // well. Over budget is different: the pop will be forwarded, so clipNothing() has to push
    // something for it.
    if (!proceed(ctx, b))
        return;
    if (segmentsFit(ctx, b, path))
        fz_clip_path(ctx, b->target, path, evenOdd, ctm, scissor);
    else
        clipNothing(ctx, b, ctm, scissor);
}

void bClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    BoundedDevice* b = boundedOf(dev);
    if (!proceed(ctx, b))
        return;
    PathMeasure m;
    if (segmentsFit(ctx, b, path, &m) && dashesFit(b, stroke, m))
        fz_clip_stroke_path(ctx, b->target, path, stroke, ctm, scissor);
    else
        clipNothing(ctx, b, ctm, scissor);
}

bool textFits(fz_context* ctx, BoundedDevice* b, const fz_text* text, fz_matrix ctm);

void bFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (textFits(ctx, b, text, ctm))
        fz_fill_text(ctx, b->target, text, ctm, cs, color, alpha, cp);
}

void bStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs, const float* color,
    float alpha, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (textFits(ctx, b, text, ctm))
        fz_stroke_text(ctx, b->target, text, stroke, ctm, cs, color, alpha, cp);
}

void bClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect sc)
{
    BoundedDevice* b = boundedOf(dev);
    // textFits() makes the same test again, but its false does not say why. Asking here first
    // separates a skipped pattern, where nothing is pushed, from text over the budget, where an
    // empty clip must be.
    if (!proceed(ctx, b))
        return;
    if (textFits(ctx, b, text, ctm))
        fz_clip_text(ctx, b->target, text, ctm, sc);
    else
        clipNothing(ctx, b, ctm, sc);
}

void bClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    BoundedDevice* b = boundedOf(dev);
    if (!proceed(ctx, b))
        return;
    if (textFits(ctx, b, text, ctm))
        fz_clip_stroke_text(ctx, b->target, text, stroke, ctm, scissor);
    else
        clipNothing(ctx, b, ctm, scissor);
}

// Ignored text paints nothing, so its glyphs are forwarded without counting tiles.
void bIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_ignore_text(ctx, b->target, text, ctm);
}

// Device pixels of `r` within the drawing; 0 for an empty or invalid area.
double pixelsOf(fz_rect r, fz_rect scissor)
{
    // Cutting to the drawing first keeps a shading with a vast extent from being charged for
    // pixels outside it.
    r = fz_intersect_rect(r, scissor);
    if (fz_is_empty_rect(r) || !fz_is_valid_rect(r))
        return 0;
    return (double(r.x1) - r.x0) * (double(r.y1) - r.y0);
}

void bFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
    fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (!proceed(ctx, b))
        return;
    DrawBudget* budget = b->budget;
    const double pixels = pixelsOf(fz_bound_shade(ctx, shade, ctm), b->scissor);
    // Written as a negated comparison so that a NaN area is refused too. This budget is a running
    // total: with 1000000 allowed and 900000 spent, a shading covering 400 by 300 pixels needs
    // 120000 and is left out, while a smaller one may still follow.
    if (!(pixels <= double(budget->maxShadePixels - budget->shadePixels))) {
        budget->cut = true;
        return;
    }
    budget->shadePixels += std::uint64_t(pixels);
    fz_fill_shade(ctx, b->target, shade, ctm, alpha, cp);
}

// Palette images MuPDF decodes whole before it subsamples them (an average of indices means
// nothing). Past this many decoded bytes one is read here instead, a row and column in so many
// kept, at the size it is drawn at.
constexpr double kWholeIndexedBytes = double(64 << 20);

// The power of two by which `image` drawn under `ctm` can be subsampled and still cover every
// device pixel it is drawn over (as MuPDF chooses its own factor); 1 for none.
int subsampling(const fz_image* image, fz_matrix ctm)
{
    // An image fills the unit square, so the lengths of the matrix's two axis vectors are its
    // drawn width and height, also when rotated.
    const double dw = std::hypot(double(ctm.a), double(ctm.b));
    const double dh = std::hypot(double(ctm.c), double(ctm.d));
    int factor = 1;
    // Doubles while the next size still exceeds the drawn one by two pixels in both directions. An
    // image of 4000 by 4000 drawn at 300 by 300 gives 8: 4000 / 8 is 500, but 4000 / 16 is 250,
    // below 302.
    while (factor < (1 << 15) && double(image->w / (factor * 2)) >= dw + 2 &&
        double(image->h / (factor * 2)) >= dh + 2)
        factor *= 2;
    return factor;
}

}  // namespace

// Returns a smaller image in the palette's base colours, which the caller must drop, or null when
// the original should be drawn as it is. Null is the ordinary answer: any unsupported property, a
// small image or too little reduction leads to it. Failures and cancellation are thrown.
fz_image* drawnSizeIndexed(fz_context* ctx, fz_image* image, fz_matrix ctm, const fz_cookie* cookie)
{
    fz_compressed_buffer* buffer = fz_compressed_image_buffer(ctx, image);
    // Masked and colour-keyed images are excluded because the replacement is built from colour
    // samples alone and would lose their transparency.
    if (!buffer || !image->colorspace || !fz_colorspace_is_indexed(ctx, image->colorspace) ||
        image->n != 1 || image->mask || image->use_colorkey || image->imagemask ||
        !(image->bpc == 1 || image->bpc == 2 || image->bpc == 4 || image->bpc == 8))
        return nullptr;
    // Accepts plain samples and those under Flate, LZW or run-length coding, which the loop below
    // can read row by row.
    switch (buffer->params.type) {
    case FZ_IMAGE_RAW:
    case FZ_IMAGE_FLATE:
    case FZ_IMAGE_LZW:
    case FZ_IMAGE_RLD:
        break;
    default:
        return nullptr;
    }
    // Only the identity decode (indices as they are).
    if (image->decode[0] != 0 || image->decode[1] != float((1 << image->bpc) - 1))
        return nullptr;
    const int base = fz_colorspace_n(ctx, image->colorspace->u.indexed.base);
    // One byte for the index and one per base component for each pixel. With an RGB base, 4000 by
    // 4000 gives 64000000 and is left to MuPDF, whereas 8000 by 4000 gives 128000000, above the
    // limit of 67108864.
    if (double(image->w) * image->h * (1 + base) <= kWholeIndexedBytes)
        return nullptr;
    const int factor = subsampling(image, ctm);
    if (factor < 2)
        return nullptr;
    const int w = image->w, h = image->h;
    // Rounded up so the last partial step keeps its sample: a width of 1001 at factor 4 gives 251
    // columns, the last one read from column 1000.
    const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
    fz_stream* stm = nullptr;
    fz_stream* unpacked = nullptr;
    fz_pixmap* indices = nullptr;
    fz_pixmap* colours = nullptr;
    unsigned char* row = nullptr;
    fz_image* out = nullptr;
    // These are assigned inside fz_try and read in fz_always, so they need fz_var to keep their
    // values across a throw. `out` does not, as it is not read after one.
    fz_var(stm);
    fz_var(unpacked);
    fz_var(indices);
    fz_var(colours);
    fz_var(row);
    fz_try(ctx)
    {
        int l2factor = 0;
        stm = fz_open_image_decomp_stream_from_buffer(ctx, buffer, &l2factor);
        // Below 8 bits the samples are unpacked to one byte each, unscaled so they remain indices.
        // Either way, `w` bytes from `read` are then one row.
        fz_stream* read = stm;
        if (image->bpc != 8)
            read = unpacked = fz_unpack_stream(ctx, stm, image->bpc, w, h, 1, 1, 0, 0);
        // Made in the image's own indexed colour space, which carries the palette the conversion
        // below needs.
        indices = fz_new_pixmap(ctx, image->colorspace, ow, oh, nullptr, 0);
        // Index 0 where the data end early, as MuPDF pads them (its clear would set 255).
        std::memset(indices->samples, 0, std::size_t(indices->stride) * std::size_t(oh));
        row = static_cast<unsigned char*>(fz_malloc(ctx, size_t(w)));
        bool ended = false;
        for (int y = 0; y < h && !ended; ++y) {
            // Decoding can take long without any device call, so cancellation is looked for here
            // as well, every 256 rows.
            if ((y & 255) == 0 && cookie &&
                std::atomic_ref<const int>(cookie->abort).load(std::memory_order_relaxed))
                fz_throw(ctx, FZ_ERROR_ABORT, "the drawing was cancelled");
            // Rows not kept must still be decoded, since the stream can only be read forwards. A
            // short skip or read means the data ended, and the remaining rows stay at index 0.
            if (y % factor) {
                ended = fz_skip(ctx, read, size_t(w)) < size_t(w);
                continue;
            }
            const size_t got = fz_read(ctx, read, row, size_t(w));
            ended = got < size_t(w);
            unsigned char* dst = indices->samples + std::ptrdiff_t(y / factor) * indices->stride;
            // Stops at what was read, so a truncated row keeps its valid start. At factor 8,
            // source row 24 lands in row 3 and its column 16 in column 2.
            for (int x = 0; x < ow && size_t(x) * factor < got; ++x)
                dst[x] = row[std::size_t(x) * factor];
        }
        colours = fz_convert_indexed_pixmap_to_base(ctx, indices);
        // The image holds its own reference to `colours`, so dropping ours below leaves it intact.
        out = fz_new_image_from_pixmap(ctx, colours, nullptr);
    }
    fz_always(ctx)
    {
        // The drops accept null, so this works however far the block got. `unpacked` reads from
        // `stm` and goes first.
        fz_free(ctx, row);
        fz_drop_pixmap(ctx, colours);
        fz_drop_pixmap(ctx, indices);
        fz_drop_stream(ctx, unpacked);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return out;
}

namespace {

void bFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
    fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (!proceed(ctx, b))
        return;
    // Comes after proceed(), so an image in a pattern left out is not decoded. The replacement
    // fills the same unit square, so it is drawn with the same matrix.
    fz_image* drawn = drawnSizeIndexed(ctx, image, ctm, b->cookie);
    if (!drawn) {
        fz_fill_image(ctx, b->target, image, ctm, alpha, cp);
        return;
    }
    fz_try(ctx)
    {
        fz_fill_image(ctx, b->target, drawn, ctm, alpha, cp);
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, drawn);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void bFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_fill_image_mask(ctx, b->target, image, ctm, cs, color, alpha, cp);
}

void bClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect sc)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_clip_image_mask(ctx, b->target, image, ctm, sc);
}

// Needs no record of which clips were refused, since each of those was replaced by an empty one.
// While the skip depth is above zero both the clip and its pop are dropped, so the target's clip
// stack stays balanced. The mask, group and layer pairs below rely on the same rule.
void bPopClip(fz_context* ctx, fz_device* dev)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_pop_clip(ctx, b->target);
}

void bBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
    const float* bc, fz_color_params cp)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_begin_mask(ctx, b->target, area, luminosity, cs, bc, cp);
}

void bEndMask(fz_context* ctx, fz_device* dev)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_end_mask(ctx, b->target);
}

void bBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
    int knockout, int blendmode, float alpha)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_begin_group(ctx, b->target, area, cs, isolated, knockout, blendmode, alpha);
}

void bEndGroup(fz_context* ctx, fz_device* dev)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_end_group(ctx, b->target);
}

// The work of painting a pattern's tiles over `area`: tiles and tile pixels.
bool tilesFitIn(const DrawBudget* budget, fz_rect scissor, fz_rect area, fz_rect view, float xstep,
    float ystep, fz_matrix ctm)
{
    // Tiles outside the drawing cost nothing here, so the count is based on the visible part of
    // the area.
    const fz_rect covered = fz_intersect_rect(area, scissor);
    if (fz_is_empty_rect(covered))
        return true;
    // The steps are measured in pattern space, so the visible area is taken back there before
    // dividing. The 2 added in each direction allows for partial tiles at the edges. An area of
    // 600 by 800 with steps of 10 and no scaling gives 62 by 82, or 5084 tiles.
    const fz_rect inPattern = fz_transform_rect(covered, fz_invert_matrix(ctm));
    const double across = (double(inPattern.x1) - inPattern.x0) / std::fabs(double(xstep)) + 2;
    const double down = (double(inPattern.y1) - inPattern.y0) / std::fabs(double(ystep)) + 2;
    const double tiles = across * down;
    const fz_rect tile = fz_transform_rect(view, ctm);
    // Counts at least one pixel per tile, because even a tiny tile costs a pass. In the example
    // above, tiles of 10 by 10 make 508400 tile pixels.
    const double tilePixels =
        std::max(1.0, (double(tile.x1) - tile.x0) * (double(tile.y1) - tile.y0));
    // A step of zero makes the count infinite or NaN, and both comparisons then fail. The limits
    // apply to each pattern alone; no counter is spent.
    return tiles <= double(budget->maxTiles) && tiles * tilePixels <= double(budget->maxTilePixels);
}

bool tilesFit(BoundedDevice* b, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm)
{
    return tilesFitIn(b->budget, b->scissor, area, view, xstep, ystep, ctm);
}

// The patterns of Type 3 glyphs: MuPDF draws a glyph's procedure itself (for its glyph cache),
// past this device, so the tiles its patterns would paint are counted here first, by running
// the glyph's list through a device that only sees tiles.
struct TileCensus {
    // First member for the same reason as in BoundedDevice: censusBeginTile() casts the device
    // pointer back.
    fz_device super;
    const DrawBudget* budget;
    fz_rect scissor;
    // Set by the first pattern over the limits and not cleared afterwards, so one census device
    // can serve all glyphs of a text.
    bool over;
};

int censusBeginTile(fz_context*, fz_device* dev, fz_rect area, fz_rect view, float xstep,
    float ystep, fz_matrix ctm, int)
{
    auto* c = reinterpret_cast<TileCensus*>(dev);
    if (!tilesFitIn(c->budget, c->scissor, area, view, xstep, ystep, ctm))
        c->over = true;
    // Not at hand: the tile's content is run, for the patterns inside it.
    return 0;
}

// Whether a Type 3 font's glyphs may paint patterns: its resources hold some.
bool mayPaintPatterns(fz_context* ctx, const fz_font* font)
{
    // Fonts other than Type 3 have no glyph lists, so ordinary text ends here without a census.
    if (!font->t3lists)
        return false;
    auto* resources = static_cast<pdf_obj*>(font->t3resources);
    // Without resources to look at, the answer is yes, and the glyphs are run to find out.
    return !resources || pdf_dict_len(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Pattern))) > 0;
}

// False when a Type 3 glyph of `text` would paint more tiles than the budget allows.
bool type3TilesFit(fz_context* ctx, BoundedDevice* b, const fz_text* text, fz_matrix ctm)
{
    TileCensus* census = nullptr;
    bool fits = true;
    fz_var(census);
    fz_try(ctx)
    {
        for (const fz_text_span* span = text->head; span && fits; span = span->next) {
            fz_font* font = span->font;
            if (!mayPaintPatterns(ctx, font))
                continue;
            for (int i = 0; i < span->len && fits; ++i) {
                const int gid = span->items[i].gid;
                // `t3lists` is indexed by glyph numbers 0 to 255, and a glyph without a procedure
                // has a null entry.
                if (gid < 0 || gid > 255 || !font->t3lists[gid])
                    continue;
                // Created for the first glyph that needs it, so most text pays nothing for the
                // check.
                if (!census) {
                    census = fz_new_derived_device(ctx, TileCensus);
                    census->super.begin_tile = censusBeginTile;
                    census->budget = b->budget;
                    census->scissor = b->scissor;
                    census->over = false;
                }
                // Rebuilds the glyph's own matrix: the span supplies scale and rotation, the item
                // its position. Glyph space then goes through the font matrix, this one and `ctm`
                // to device space, where the scissor applies.
                fz_matrix trm = span->trm;
                trm.e = span->items[i].x;
                trm.f = span->items[i].y;
                fz_run_display_list(ctx, font->t3lists[gid], &census->super,
                    fz_concat(font->t3matrix, fz_concat(trm, ctm)), fz_infinite_rect, nullptr);
                fits = !census->over;
            }
        }
        // Closed on the normal path; after a throw it is merely dropped.
        if (census)
            fz_close_device(ctx, &census->super);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, census ? &census->super : nullptr);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return fits;
}

// Whether the text may be drawn: within a pattern left in, and its Type 3 glyphs' patterns
// within the budget (else it is left out and the drawing is in part).
bool textFits(fz_context* ctx, BoundedDevice* b, const fz_text* text, fz_matrix ctm)
{
    if (!proceed(ctx, b))
        return false;
    if (type3TilesFit(ctx, b, text, ctm))
        return true;
    b->budget->cut = true;
    return false;
}

int bBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
    float ystep, fz_matrix ctm, int id)
{
    BoundedDevice* b = boundedOf(dev);
    // A pattern met while one is already being left out also lands here, through proceed(), and
    // deepens the count so that its end is matched too.
    if (!proceed(ctx, b) || !tilesFit(b, area, view, xstep, ystep, ctm)) {
        // Left out: its content is not run (1 tells the caller the tile is at hand) and the
        // calls up to its end are dropped.
        if (b->skipDepth == 0)
            b->budget->cut = true;
        ++b->skipDepth;
        return 1;
    }
    // The target's answer goes back to the caller unchanged: nonzero means it already has this
    // tile and the content need not be run.
    return fz_begin_tile_id(ctx, b->target, area, view, xstep, ystep, ctm, id);
}

void bEndTile(fz_context* ctx, fz_device* dev)
{
    BoundedDevice* b = boundedOf(dev);
    // Tested before proceed(), which is false at any depth above zero and so could not bring the
    // count down. The end is not forwarded because the target never saw the beginning.
    if (b->skipDepth > 0) {
        --b->skipDepth;
        return;
    }
    if (proceed(ctx, b))
        fz_end_tile(ctx, b->target);
}

void bRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_render_flags(ctx, b->target, set, clear);
}

void bDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_set_default_colorspaces(ctx, b->target, cs);
}

void bBeginLayer(fz_context* ctx, fz_device* dev, const char* name)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_begin_layer(ctx, b->target, name);
}

void bEndLayer(fz_context* ctx, fz_device* dev)
{
    BoundedDevice* b = boundedOf(dev);
    if (proceed(ctx, b))
        fz_end_layer(ctx, b->target);
}

}  // namespace

// The caller owns the returned device. `budget` must not be null, as the path and shading hooks
// use it unchecked; `cookie` may be. No close or drop hook is set, so closing or dropping this
// device leaves `target` open and owned by whoever made it.
fz_device* newBoundedDevice(fz_context* ctx, fz_device* target, DrawBudget* budget,
    const fz_cookie* cookie, fz_rect scissor)
{
    BoundedDevice* b = fz_new_derived_device(ctx, BoundedDevice);
    b->target = target;
    b->budget = budget;
    b->cookie = cookie;
    b->scissor = scissor;
    b->skipDepth = 0;
    fz_device* d = &b->super;
    // MuPDF silently skips a call whose hook is null, so a kind of call not listed here does not
    // reach the target.
    d->fill_path = bFillPath;
    d->stroke_path = bStrokePath;
    d->clip_path = bClipPath;
    d->clip_stroke_path = bClipStrokePath;
    d->fill_text = bFillText;
    d->stroke_text = bStrokeText;
    d->clip_text = bClipText;
    d->clip_stroke_text = bClipStrokeText;
    d->ignore_text = bIgnoreText;
    d->fill_shade = bFillShade;
    d->fill_image = bFillImage;
    d->fill_image_mask = bFillImageMask;
    d->clip_image_mask = bClipImageMask;
    d->pop_clip = bPopClip;
    d->begin_mask = bBeginMask;
    d->end_mask = bEndMask;
    d->begin_group = bBeginGroup;
    d->end_group = bEndGroup;
    d->begin_tile = bBeginTile;
    d->end_tile = bEndTile;
    d->render_flags = bRenderFlags;
    d->set_default_colorspaces = bDefaultColorspaces;
    d->begin_layer = bBeginLayer;
    d->end_layer = bEndLayer;
    // The target's hints (images not drawn, say) are the callers' to see.
    d->hints = target->hints;
    d->flags = target->flags;
    return d;
}

// Gives the message for a drawing that is incomplete, or an empty string. When both causes apply,
// the memory message is the one reported.
QString drawProblem(const DrawBudget& budget, bool memoryExceeded)
{
    if (memoryExceeded)
        return QStringLiteral("The page needs more than %1 MB to be drawn: what does not fit is "
                              "left out.")
            .arg(int(kPageMemoryLimit >> 20));
    if (budget.cut)
        return QStringLiteral("The page holds patterns, paths or shadings that would take too "
                              "long to draw: they are left out.");
    return {};
}

}  // namespace qx::pdfcore::detail
