#include "pdfcore/draw_sink.h"
#include "pdfcore/actual_text_watch.h"
#include "pdfcore/draw_bound.h"
#include "pdfcore/font.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include <QByteArray>
#include <QString>

namespace qx::pdfcore {

bool DrawPath::isRectangle(IntRect* rect) const
{
    // move, three lines (a fourth back to the start allowed), close
    const std::size_t n = verbs.size();
    if (n < 4 || n > 6 || verbs[0] != Move)
        return false;
    std::vector<std::pair<double, double>> corners;
    std::size_t p = 0;
    for (const Verb v : verbs) {
        if (v == Curve)
            return false;
        if (v == Move || v == Line) {
            corners.emplace_back(points[p], points[p + 1]);
            p += 2;
        }
    }
    if (corners.size() == 5 && corners[4] == corners[0])
        corners.pop_back();
    if (corners.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const auto& a = corners[std::size_t(i)];
        const auto& b = corners[std::size_t((i + 1) % 4)];
        if (std::fabs(a.first - b.first) > 1e-3 && std::fabs(a.second - b.second) > 1e-3)
            return false;
    }
    if (rect) {
        const Rect b = bounds();
        *rect = IntRect {int(std::lround(b.x0)), int(std::lround(b.y0)), int(std::lround(b.x1)),
            int(std::lround(b.y1))};
    }
    return true;
}

Rect DrawPath::bounds() const
{
    if (points.size() < 2)
        return {};
    Rect r {float(points[0]), float(points[1]), float(points[0]), float(points[1])};
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        r.x0 = std::min(r.x0, float(points[i]));
        r.y0 = std::min(r.y0, float(points[i + 1]));
        r.x1 = std::max(r.x1, float(points[i]));
        r.y1 = std::max(r.y1, float(points[i + 1]));
    }
    return r;
}

void DrawSink::fillText(const DrawText& text, std::uint32_t rgb)
{
    if (text.renderMode == 3)
        return;
    if (text.outline) {
        const DrawPath path = text.outline();
        if (!path.verbs.empty())
            fillPath(path, false, rgb);
    }
}

bool DrawSink::beginSoftMask(const IntRect&, std::uint32_t)
{
    return false;
}

bool DrawSink::endSoftMaskDrawing(bool)
{
    return false;
}

void DrawSink::endSoftMask() {}

bool DrawSink::beginGroup(int)
{
    return false;
}

bool DrawSink::endGroup(bool)
{
    return false;
}

void DrawSink::strokeText(const DrawText& text, const DrawStroke& stroke, std::uint32_t rgb)
{
    if (text.outline) {
        const DrawPath path = text.outline();
        if (!path.verbs.empty())
            strokePath(path, stroke, rgb);
    }
}

namespace {

// A soft mask while its content runs. An alpha mask whose content is one opaque shading that
// covers all the plane (an axial one extended both ways), under rectangular clips only, is 1
// inside those clips and 0 outside: it is handed over as a clip of that rectangle.
struct MaskDefinition {
    fz_rect area;
    bool luminosity = false;
    bool visible = false;  // begun outside any hidden drawing: its area is handed over
    bool plain = true;     // nothing but rectangular clips and covering opaque shadings so far
    bool covered = false;  // a covering opaque shading ran
    fz_rect region = fz_empty_rect;  // where it covers
    bool own = false;                // the sink writes it as a mask of its own
    bool whole = true;               // and all its drawing came as calls so far
    // Nothing shows through it where its drawing does not reach (an alpha mask, or a
    // luminosity one on a black backdrop), and where that drawing reached so far.
    bool clearOutside = false;
    fz_rect drawn = fz_empty_rect;
};

struct OwnGroup {
    std::size_t depth = 0;
    fz_rect area = fz_empty_rect;
    bool whole = true;
};

struct SinkDevice {
    fz_device super;
    DrawSink* sink;
    fz_display_list* list;
    DrawRender render;
    DrawRenderCmyk renderCmyk;
    int hidden;  // depth of transparency whose content is not handed over
    // The clip stack: 0 a clip handed over, 1 an ignored one, 2 a mask, 3 a mask the sink
    // writes as its own.
    std::vector<int>* kinds;
    std::vector<bool>* groups;  // the group stack: whether the group is a transparent area
    // The groups the sink writes as its own: their depth in the group stack, area and whether
    // all their drawing came as calls so far.
    std::vector<OwnGroup>* ownGroups;
    fz_rect page;           // the page's area in device pixels
    int recolour;           // > 0 while a Type 3 glyph without colours of its own runs
    std::uint32_t textRgb;  // the colour such a glyph takes
    const float* textCmyk;  // and its C, M, Y and K when the text's colour is CMYK
    fz_rect stencils;       // the image masks such glyphs of the span being run draw
    // The clips handed over, each by its serial number, innermost last.
    std::vector<std::uint64_t>* clips;
    std::uint64_t clipSerial;
    // The transparent areas handed over since the sink last painted anything else, each with
    // the clips it was handed over in: the page's look there is drawn already.
    std::vector<std::pair<IntRect, std::vector<std::uint64_t>>>* shown;
    fz_context* ctx;
    const volatile std::sig_atomic_t* stop;  // the run ends once it is set
    std::vector<MaskDefinition>* masks;      // the soft masks being defined, innermost last
    // The spans with replacement text being run, outermost first.
    std::vector<std::shared_ptr<const DrawActualText>>* actual;
    // Invisible text met inside groups the sink writes as its own, handed over once the
    // outermost ends (a group that becomes an area drops its drawing).
    std::vector<std::pair<DrawText, std::uint32_t>>* deferred;
    // The installed faces found for characters the standard font lacks (kept for the
    // process), asked first for the next ones.
    std::vector<fz_font*>* standIns;
};

// The device of a drawing call; throws FZ_ERROR_ABORT when the run is to stop.
SinkDevice* sinkOf(fz_device* dev)
{
    SinkDevice* s = reinterpret_cast<SinkDevice*>(dev);
    if (s->stop && *s->stop)
        fz_throw(s->ctx, FZ_ERROR_ABORT, "the drawing was stopped");
    return s;
}

// What the sink paints from here on covers the transparent areas handed over before.
void painting(SinkDevice* s)
{
    s->shown->clear();
}

// A drawing call that makes the soft mask being defined more than a clip.
void spoilMask(SinkDevice* s)
{
    if (!s->masks->empty())
        s->masks->back().plain = false;
}

// A drawing over `bounds` (device pixels): the masks being defined reach its clipped bounds.
void maskReaches(fz_context* ctx, SinkDevice* s, const std::function<fz_rect()>& bounds)
{
    if (s->masks->empty())
        return;
    fz_rect box = fz_infinite_rect;
    fz_try(ctx)
    {
        box = bounds();
    }
    fz_catch(ctx)
    {
        box = fz_infinite_rect;  // reaching anywhere
    }
    box = fz_intersect_rect(box, fz_device_current_scissor(ctx, &s->super));
    for (MaskDefinition& mask : *s->masks)
        mask.drawn = fz_union_rect(mask.drawn, box);
}

// A drawing call over `bounds`: it spoils the mask being defined and reaches its bounds.
void spoilMask(fz_context* ctx, SinkDevice* s, const std::function<fz_rect()>& bounds)
{
    spoilMask(s);
    maskReaches(ctx, s, bounds);
}

// The area a mask can show through.
fz_rect maskArea(const MaskDefinition& mask)
{
    return mask.clearOutside ? fz_intersect_rect(mask.area, mask.drawn) : mask.area;
}

struct PathWalk {
    DrawPath* path;
    fz_matrix ctm;
    void add(float x, float y)
    {
        const fz_point p = fz_transform_point(fz_make_point(x, y), ctm);
        path->points.push_back(p.x);
        path->points.push_back(p.y);
    }
};

void walkMove(fz_context*, void* arg, float x, float y)
{
    auto* w = static_cast<PathWalk*>(arg);
    w->path->verbs.push_back(DrawPath::Move);
    w->add(x, y);
}
void walkLine(fz_context*, void* arg, float x, float y)
{
    auto* w = static_cast<PathWalk*>(arg);
    w->path->verbs.push_back(DrawPath::Line);
    w->add(x, y);
}
void walkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto* w = static_cast<PathWalk*>(arg);
    w->path->verbs.push_back(DrawPath::Curve);
    w->add(x1, y1);
    w->add(x2, y2);
    w->add(x3, y3);
}
void walkClose(fz_context*, void* arg)
{
    static_cast<PathWalk*>(arg)->path->verbs.push_back(DrawPath::Close);
}

DrawPath pathOf(fz_context* ctx, const fz_path* path, fz_matrix ctm)
{
    DrawPath out;
    PathWalk walk {&out, ctm};
    fz_path_walker walker {};
    walker.moveto = walkMove;
    walker.lineto = walkLine;
    walker.curveto = walkCurve;
    walker.closepath = walkClose;
    fz_walk_path(ctx, path, &walker, &walk);
    return out;
}

std::uint32_t rgbOf(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params)
{
    float rgb[3] = {0, 0, 0};
    if (cs && color)
        fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    auto byte = [](float v) {
        return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

// Whether colours of the space go to the sink as CMYK: a CMYK space, or a separation or DeviceN
// space whose alternate is one.
bool keepsCmyk(fz_context* ctx, fz_colorspace* cs)
{
    if (!cs)
        return false;
    if (fz_colorspace_is_device_n(ctx, cs))
        cs = cs->u.separation.base;
    return cs && fz_colorspace_is_cmyk(ctx, cs) && fz_colorspace_n(ctx, cs) == 4;
}

// How colours of the space blend: as CMYK (a CMYK space, or a separation, DeviceN or indexed
// space over one), as grey, which blends alike in CMYK, or otherwise.
enum class Blend { Other, Grey, Cmyk };

Blend blendOf(fz_context* ctx, fz_colorspace* cs)
{
    if (cs && fz_colorspace_is_indexed(ctx, cs))
        cs = cs->u.indexed.base;
    if (cs && fz_colorspace_is_device_n(ctx, cs))
        cs = cs->u.separation.base;
    if (cs && fz_colorspace_is_gray(ctx, cs))
        return Blend::Grey;
    if (cs && fz_colorspace_is_cmyk(ctx, cs) && fz_colorspace_n(ctx, cs) == 4)
        return Blend::Cmyk;
    return Blend::Other;
}

// Notes whether everything run through it is drawn in spaces that blend as CMYK, and whether
// anything in CMYK itself. A soft mask's own drawing gives only its shape and does not count.
struct CensusDevice {
    fz_device super;
    bool other;   // something drawn in neither CMYK nor grey
    bool inks;    // something drawn in CMYK
    int masking;  // depth of soft masks being drawn
};

void census(fz_context* ctx, fz_device* dev, fz_colorspace* cs)
{
    auto* c = reinterpret_cast<CensusDevice*>(dev);
    if (c->masking > 0 || c->other)
        return;
    const Blend blend = blendOf(ctx, cs);
    c->other = blend == Blend::Other;
    c->inks = c->inks || blend == Blend::Cmyk;
}

void censusPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace* cs,
    const float*, float, fz_color_params)
{
    census(ctx, dev, cs);
}

void censusStroke(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*,
    fz_matrix, fz_colorspace* cs, const float*, float, fz_color_params)
{
    census(ctx, dev, cs);
}

void censusGlyph(fz_context* ctx, fz_device* dev, fz_font* font, int gid, fz_matrix trm)
{
    fz_try(ctx)
    {
        fz_run_t3_glyph(ctx, font, gid, trm, dev);
    }
    fz_catch(ctx)
    {
        reinterpret_cast<CensusDevice*>(dev)->other = true;
    }
}

// Text in its colour; a Type 3 glyph with colours of its own in its drawing's.
void censusTextGlyphs(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    for (const fz_text_span* span = text->head; span; span = span->next) {
        fz_font* font = span->font;
        if (!font->t3procs)
            continue;
        for (int i = 0; i < span->len; ++i) {
            const int gid = span->items[i].gid;
            if (gid < 0 || gid > 255 || !font->t3flags ||
                !(font->t3flags[gid] & FZ_DEVFLAG_COLOR) || (font->t3flags[gid] & FZ_DEVFLAG_MASK))
                continue;
            fz_matrix trm = span->trm;
            trm.e = span->items[i].x;
            trm.f = span->items[i].y;
            censusGlyph(ctx, dev, font, gid, fz_concat(trm, ctm));
        }
    }
}

void censusText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
    fz_colorspace* cs, const float*, float, fz_color_params)
{
    census(ctx, dev, cs);
    censusTextGlyphs(ctx, dev, text, ctm);
}

void censusStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
    fz_matrix ctm, fz_colorspace* cs, const float*, float, fz_color_params)
{
    census(ctx, dev, cs);
    censusTextGlyphs(ctx, dev, text, ctm);
}

void censusShade(
    fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix, float, fz_color_params)
{
    census(ctx, dev, shade->colorspace);
}

void censusImage(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix, float, fz_color_params)
{
    census(ctx, dev, img->colorspace);
}

void censusImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix, fz_colorspace* cs,
    const float*, float, fz_color_params)
{
    census(ctx, dev, cs);
}

void censusBeginMask(
    fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params)
{
    ++reinterpret_cast<CensusDevice*>(dev)->masking;
}

void censusEndMask(fz_context*, fz_device* dev)
{
    auto* c = reinterpret_cast<CensusDevice*>(dev);
    c->masking = std::max(c->masking - 1, 0);
}

// A group blends in its own space when it names one.
void censusGroup(fz_context* ctx, fz_device* dev, fz_rect, fz_colorspace* cs, int, int, int, float)
{
    auto* c = reinterpret_cast<CensusDevice*>(dev);
    if (cs && c->masking == 0 && blendOf(ctx, cs) == Blend::Other)
        c->other = true;
}

struct Census {
    bool other = true;
    bool inks = false;
};

// What the display list draws over the area (device pixels) in: spaces other than CMYK and
// grey, CMYK ones. Something in other spaces when it cannot be run.
Census censusOf(fz_context* ctx, fz_display_list* list, fz_rect area)
{
    CensusDevice* dev = nullptr;
    fz_var(dev);
    Census found;
    fz_try(ctx)
    {
        dev = fz_new_derived_device(ctx, CensusDevice);
        dev->other = false;
        dev->inks = false;
        dev->masking = 0;
        dev->super.fill_path = censusPath;
        dev->super.stroke_path = censusStroke;
        dev->super.fill_text = censusText;
        dev->super.stroke_text = censusStrokeText;
        dev->super.fill_shade = censusShade;
        dev->super.fill_image = censusImage;
        dev->super.fill_image_mask = censusImageMask;
        dev->super.begin_mask = censusBeginMask;
        dev->super.end_mask = censusEndMask;
        dev->super.begin_group = censusGroup;
        fz_run_display_list(ctx, list, &dev->super, fz_identity, area, nullptr);
        fz_close_device(ctx, &dev->super);
        found.other = dev->other;
        found.inks = dev->inks;
    }
    fz_always(ctx)
    {
        if (dev)
            fz_drop_device(ctx, &dev->super);
    }
    fz_catch(ctx)
    {
        found = Census();
    }
    return found;
}

// The colour's C, M, Y and K (0 to 1) into `out` when the space keeps CMYK; false otherwise.
bool cmykOf(fz_context* ctx, fz_colorspace* cs, const float* color, float out[4])
{
    if (!color || !keepsCmyk(ctx, cs))
        return false;
    if (fz_colorspace_is_device_n(ctx, cs)) {
        bool ok = true;
        fz_try(ctx)
        {
            fz_convert_color(
                ctx, cs, color, fz_device_cmyk(ctx), out, nullptr, fz_default_color_params);
        }
        fz_catch(ctx)
        {
            ok = false;
        }
        if (!ok)
            return false;
    } else {
        std::copy(color, color + 4, out);
    }
    for (int i = 0; i < 4; ++i)
        out[i] = std::clamp(out[i], 0.0f, 1.0f);
    return true;
}

// The CMYK components (null for none) handed to the sink for the call made in its scope.
class CmykScope {
public:
    CmykScope(DrawSink* sink, const float* cmyk)
        : m_sink(sink)
    {
        m_sink->setCmyk(cmyk);
    }
    ~CmykScope() { m_sink->setCmyk(nullptr); }
    CmykScope(const CmykScope&) = delete;
    CmykScope& operator=(const CmykScope&) = delete;

private:
    DrawSink* m_sink;
};

// The CMYK a drawing call hands over: the text's inside a glyph that takes the text's colour,
// else its own colour's when that is CMYK (into `own`); null for none.
const float* callCmyk(
    fz_context* ctx, const SinkDevice* s, fz_colorspace* cs, const float* color, float own[4])
{
    if (s->recolour > 0)
        return s->textCmyk;
    return cmykOf(ctx, cs, color, own) ? own : nullptr;
}

IntRect intRectOf(fz_rect r)
{
    const fz_irect i = fz_round_rect(r);
    return IntRect {i.x0, i.y0, i.x1, i.y1};
}

// Hands over a transparent area once (nested ones are inside it). One without bounds (a
// luminosity soft mask's) reaches as far as the clip and the page.
void transparent(fz_context* ctx, SinkDevice* s, fz_rect area)
{
    if (s->hidden > 0)
        return;
    if (!s->masks->empty() && s->masks->back().own) {
        // The page's look cannot stand in a mask's drawing: the mask becomes an area.
        s->masks->back().whole = false;
        return;
    }
    if (!s->ownGroups->empty()) {
        // Nor in a group's: the group becomes an area.
        s->ownGroups->back().whole = false;
        return;
    }
    if (fz_is_infinite_rect(area))
        area = fz_intersect_rect(fz_device_current_scissor(ctx, &s->super), s->page);
    if (fz_is_empty_rect(area) || fz_is_infinite_rect(area))
        return;
    const IntRect box = intRectOf(area);
    if (box.isEmpty())
        return;
    // An area inside one handed over since, in the same clips or more: the page's look is
    // there already (a soft mask left set for every later stroke comes once, not per stroke).
    for (const auto& [before, clips] : *s->shown) {
        if (before.x0 <= box.x0 && before.y0 <= box.y0 && before.x1 >= box.x1 &&
            before.y1 >= box.y1 && clips.size() <= s->clips->size() &&
            std::equal(clips.begin(), clips.end(), s->clips->begin()))
            return;
    }
    s->sink->transparentArea(box, s->render, s->renderCmyk);
    s->shown->emplace_back(box, *s->clips);
}

template <class F> void safely(F f)
{
    try {
        f();
    } catch (...) {
        // the sink's failure drops that drawing
    }
}

// An object drawn at constant `alpha` outside transparency groups and masks is drawn under the
// sink's soft mask of that grey over the page, which stands for it exactly (one mask for each
// alpha, however many objects use it). False when the sink takes no mask: nothing was handed
// over.
template <class Draw> bool underAlpha(SinkDevice* s, float alpha, Draw draw)
{
    if (!s->masks->empty() || !s->ownGroups->empty() ||
        std::any_of(s->kinds->begin(), s->kinds->end(), [](int k) { return k >= 2; }))
        return false;
    const IntRect box = intRectOf(s->page);
    if (box.isEmpty())
        return false;
    bool taken = false;
    safely([&] { taken = s->sink->beginSoftMask(box, 0); });
    if (!taken)
        return false;
    DrawPath cover;
    cover.verbs = {DrawPath::Move, DrawPath::Line, DrawPath::Line, DrawPath::Line, DrawPath::Close};
    cover.points = {double(box.x0), double(box.y0), double(box.x1), double(box.y0), double(box.x1),
        double(box.y1), double(box.x0), double(box.y1)};
    const auto level = std::uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    safely([&] { s->sink->fillPath(cover, false, level << 16 | level << 8 | level); });
    bool kept = false;
    safely([&] { kept = s->sink->endSoftMaskDrawing(true); });
    if (!kept)
        return false;
    draw();
    safely([&] { s->sink->endSoftMask(); });
    return true;
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(ctx, s, [&] { return fz_bound_path(ctx, path, nullptr, ctm); });
    if (s->hidden > 0)
        return;
    const auto fill = [&] {
        const DrawPath p = pathOf(ctx, path, ctm);
        const std::uint32_t rgb = s->recolour > 0 ? s->textRgb : rgbOf(ctx, cs, color, params);
        float own[4];
        const CmykScope cmyk(s->sink, callCmyk(ctx, s, cs, color, own));
        painting(s);
        safely([&] { s->sink->fillPath(p, evenOdd != 0, rgb); });
    };
    if (alpha < 1) {
        if (!underAlpha(s, alpha, fill))
            transparent(ctx, s, fz_bound_path(ctx, path, nullptr, ctm));
        return;
    }
    fill();
}

DrawStroke strokeOf(const fz_stroke_state* st, fz_matrix ctm)
{
    DrawStroke stroke;
    const float expansion = fz_matrix_expansion(ctm);
    stroke.userWidth = st->linewidth;
    stroke.width = st->linewidth * expansion;
    stroke.matrix[0] = ctm.a;
    stroke.matrix[1] = ctm.b;
    stroke.matrix[2] = ctm.c;
    stroke.matrix[3] = ctm.d;
    const double sx = std::hypot(ctm.a, ctm.b), sy = std::hypot(ctm.c, ctm.d);
    stroke.uniform = std::fabs(sx - sy) <= 1e-3 * std::max(sx, sy);
    stroke.cap = st->start_cap == FZ_LINECAP_ROUND ? 1 : st->start_cap == FZ_LINECAP_SQUARE ? 2 : 0;
    stroke.join = st->linejoin == FZ_LINEJOIN_ROUND ? 1 : st->linejoin == FZ_LINEJOIN_BEVEL ? 2 : 0;
    stroke.miterLimit = st->miterlimit;
    for (int i = 0; i < st->dash_len; ++i)
        stroke.dash.push_back(st->dash_list[i] * expansion);
    stroke.dashPhase = st->dash_phase * expansion;
    return stroke;
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* st,
    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(ctx, s, [&] { return fz_bound_path(ctx, path, st, ctm); });
    if (s->hidden > 0)
        return;
    const auto draw = [&] {
        const DrawStroke stroke = strokeOf(st, ctm);
        const DrawPath p = pathOf(ctx, path, ctm);
        const std::uint32_t rgb = s->recolour > 0 ? s->textRgb : rgbOf(ctx, cs, color, params);
        float own[4];
        const CmykScope cmyk(s->sink, callCmyk(ctx, s, cs, color, own));
        painting(s);
        safely([&] { s->sink->strokePath(p, stroke, rgb); });
    };
    if (alpha < 1) {
        if (!underAlpha(s, alpha, draw))
            transparent(ctx, s, fz_bound_path(ctx, path, st, ctm));
        return;
    }
    draw();
}

// The fonts handed over, each with a reference to its MuPDF font so that the key stays its own.
struct FontCache {
    std::mutex mutex;
    std::unordered_map<fz_font*, std::shared_ptr<const DrawFont>> fonts;
    std::uint64_t next = 1;
};

FontCache& fontCache()
{
    static FontCache* cache = new FontCache;  // lives as long as the process
    return *cache;
}

std::uint64_t fnv1a(const unsigned char* data, std::size_t size)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string withoutSubsetTag(const char* name)
{
    std::string n = name ? name : "";
    if (n.size() > 7 && n[6] == '+' &&
        std::all_of(n.begin(), n.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        n.erase(0, 7);
    return n;
}

// The top of the glyph the span shows for `letter`, in the face's units; 0 when it shows none.
int letterTop(fz_context* ctx, fz_font* font, const fz_text_span* span, char32_t letter, int em)
{
    for (int i = 0; span && i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.ucs != int(letter) || item.gid <= 0)
            continue;
        fz_rect box = fz_empty_rect;
        fz_try(ctx)
        {
            box = fz_bound_glyph(ctx, font, item.gid, fz_identity);
        }
        fz_catch(ctx)
        {
            box = fz_empty_rect;
        }
        if (!fz_is_empty_rect(box) && box.y1 > 0)
            return int(std::lround(box.y1 * em));
    }
    return 0;
}

// The font of a span (`span` the first that shows it, or null).
std::shared_ptr<const DrawFont> drawFontOf(
    fz_context* ctx, fz_font* font, const fz_text_span* span = nullptr)
{
    constexpr std::size_t kKept = 512;
    FontCache& cache = fontCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto it = cache.fonts.find(font);
        if (it != cache.fonts.end())
            return it->second;
    }
    auto out = std::make_shared<DrawFont>();
    out->name = withoutSubsetTag(font->name);
    out->bold = font->flags.is_bold;
    out->italic = font->flags.is_italic;
    out->serif = font->flags.is_serif;
    out->monospaced = font->flags.is_mono;
    out->substitute = font->flags.ft_substitute;
    if (font->t3procs) {
        out->kind = DrawFont::Type3;
    } else {
        if (font->buffer) {
            unsigned char* data = nullptr;
            const std::size_t size = fz_buffer_storage(ctx, font->buffer, &data);
            out->program.assign(reinterpret_cast<const char*>(data), size);
            out->digest = fnv1a(data, size);
            // A font the PDF names without a program that one of MuPDF's built-in standard
            // fonts serves (under the PDF's name: "Arial,Bold", or any name without a
            // descriptor).
            static const char* const standard[] = {"Courier", "Courier-Bold", "Courier-Oblique",
                "Courier-BoldOblique", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                "Helvetica-BoldOblique", "Times-Roman", "Times-Bold", "Times-Italic",
                "Times-BoldItalic", "Symbol", "ZapfDingbats"};
            for (const char* name : standard) {
                int length = 0;
                if (fz_lookup_base14_font(ctx, name, &length) == data)
                    out->substitute = true;
            }
            out->installed = detail::isInstalledStandIn(font);
            out->substitute = out->substitute || out->installed;
        }
        out->face = detail::fontFaceOf(ctx, font);
        // A program without a character map or OS/2 heights (a printed subset) does not say
        // which glyph is H or x: the span's text does.
        FontFace& f = out->face;
        if (f.valid && f.cmap.empty() && !f.symbolCmap) {
            if (f.capHeight == f.ascender)
                if (const int top = letterTop(ctx, font, span, U'H', f.unitsPerEm))
                    f.capHeight = top;
            if (f.xHeight == 0)
                if (const int top = letterTop(ctx, font, span, U'x', f.unitsPerEm))
                    f.xHeight = top;
            if (f.strikeoutPosition == 0)
                f.strikeoutPosition = f.xHeight / 2;
        }
        out->faceIndex = out->face.faceIndex;
        const std::string& format = out->face.format;
        out->kind = format == "TrueType" ? DrawFont::TrueType
            : format == "CFF"            ? DrawFont::Cff
                                         : DrawFont::Type1;
    }
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.fonts.size() >= kKept) {
        for (auto& [key, value] : cache.fonts)
            fz_drop_font(ctx, key);
        cache.fonts.clear();
    }
    out->id = cache.next++;
    cache.fonts.emplace(fz_keep_font(ctx, font), out);
    return out;
}

// The glyphs' outlines in the font, at their matrices.
std::function<DrawPath()> outlineOf(fz_context* ctx, fz_font* font, const DrawText& text)
{
    std::vector<std::pair<int, fz_matrix>> glyphs;
    glyphs.reserve(text.glyphs.size());
    for (const DrawGlyph& g : text.glyphs)
        glyphs.emplace_back(g.id,
            fz_matrix {float(g.matrix.a), float(g.matrix.b), float(g.matrix.c), float(g.matrix.d),
                float(g.matrix.e), float(g.matrix.f)});
    return [ctx, font, glyphs] {
        DrawPath out;
        for (const auto& [id, trm] : glyphs) {
            fz_path* path = nullptr;
            fz_try(ctx)
            {
                path = fz_outline_glyph(ctx, font, id, trm);
            }
            fz_catch(ctx)
            {
                path = nullptr;
            }
            if (!path)
                continue;
            const DrawPath glyph = pathOf(ctx, path, fz_identity);
            fz_drop_path(ctx, path);
            out.verbs.insert(out.verbs.end(), glyph.verbs.begin(), glyph.verbs.end());
            out.points.insert(out.points.end(), glyph.points.begin(), glyph.points.end());
        }
        return out;
    };
}

// The span's text in runs of one font: a font the PDF does not embed hands the characters it
// has no glyph for to the user's sans-serif face that has them, at the same places.
std::vector<DrawText> textOf(fz_context* ctx, const fz_text_span* span, fz_matrix ctm, int mode)
{
    const std::shared_ptr<const DrawFont> own = drawFontOf(ctx, span->font, span);
    std::vector<DrawText> runs;
    std::vector<fz_font*> fonts;
    auto runFor = [&](fz_font* font, const std::shared_ptr<const DrawFont>& drawn) -> DrawText& {
        if (runs.empty() || fonts.back() != font) {
            runs.emplace_back();
            runs.back().font = drawn;
            runs.back().renderMode = mode;
            runs.back().vertical = span->wmode != 0;
            fonts.push_back(font);
        }
        return runs.back();
    };
    for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.gid < 0) {
            // a further character of the glyph before
            if (!runs.empty() && !runs.back().glyphs.empty() && item.ucs > 0 &&
                item.ucs != 0xFFFD && item.ucs <= 0x10FFFF)
                runs.back().glyphs.back().more.push_back(char32_t(item.ucs));
            continue;
        }
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        DrawGlyph glyph;
        glyph.id = item.gid;
        glyph.unicode =
            item.ucs > 0 && item.ucs != 0xFFFD && item.ucs <= 0x10FFFF ? char32_t(item.ucs) : 0;
        glyph.matrix = detail::fromFz(fz_concat(trm, ctm));
        fz_font* font = span->font;
        std::shared_ptr<const DrawFont> drawn = own;
        if (own->substitute && item.gid == 0 && glyph.unicode > 0x20 && glyph.unicode != 0xA0) {
            if (fz_font* standIn =
                    detail::standInForCharacter(ctx, glyph.unicode, own->bold, own->italic)) {
                int gid = 0;
                fz_try(ctx)
                {
                    gid = fz_encode_character(ctx, standIn, int(glyph.unicode));
                }
                fz_catch(ctx)
                {
                    gid = 0;
                }
                if (gid > 0) {
                    font = standIn;
                    drawn = drawFontOf(ctx, standIn);
                    glyph.id = gid;
                }
            }
        }
        runFor(font, drawn).glyphs.push_back(glyph);
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].outline = outlineOf(ctx, fonts[i], runs[i]);
    return runs;
}

// The standard font that carries the characters of Type 3 glyphs; null when it cannot be
// made. Lives as long as the process.
fz_font* type3TextFont(fz_context* ctx)
{
    static std::once_flag once;
    static fz_font* font = nullptr;
    std::call_once(once, [ctx] {
        fz_try(ctx)
        {
            font = fz_new_base14_font(ctx, "Helvetica");
        }
        fz_catch(ctx)
        {
            font = nullptr;
        }
    });
    return font;
}

// The characters of a Type 3 span as invisible text at its glyphs' places, in the standard
// font (a character it lacks in the user's sans-serif face that has it), each glyph widened or
// narrowed to the Type 3 glyph's advance: for the text of what was drawn. One call for each
// run of glyphs of one font and width.
void handType3Text(fz_context* ctx, SinkDevice* s, const fz_text_span* span, fz_matrix ctm,
    std::uint32_t rgb, const float* cmyk)
{
    fz_font* standard = type3TextFont(ctx);
    if (!standard)
        return;
    DrawText text;
    text.renderMode = 3;
    text.actualText = *s->actual;
    text.vertical = span->wmode != 0;
    double runRatio = 0;
    fz_font* runFont = nullptr;
    std::vector<fz_font*>& found = *s->standIns;
    auto flush = [&] {
        if (!text.glyphs.empty() && text.font && !s->ownGroups->empty()) {
            safely([&] { s->deferred->emplace_back(text, rgb); });
        } else if (!text.glyphs.empty() && text.font) {
            const CmykScope scope(s->sink, cmyk);
            painting(s);
            safely([&] { s->sink->fillText(text, rgb); });
        }
        text.glyphs.clear();
    };
    auto encode = [ctx](fz_font* font, int ucs) {
        int gid = 0;
        fz_try(ctx)
        {
            gid = fz_encode_character(ctx, font, ucs);
        }
        fz_catch(ctx)
        {
            gid = 0;
        }
        return gid;
    };
    for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        const bool character = item.ucs > 0x20 && item.ucs != 0xFFFD && item.ucs <= 0x10FFFF;
        if (item.gid < 0) {
            if (!text.glyphs.empty() && character)
                text.glyphs.back().more.push_back(char32_t(item.ucs));
            continue;
        }
        if (!character)
            continue;
        int ucs = item.ucs;
        fz_font* standIn = standard;
        int gid = encode(standard, ucs);
        // A character no face has (a Kangxi radical a producer maps its ideograph to) in the
        // letter it is a compatibility form of, as text extraction reads it.
        for (int attempt = 0; gid <= 0 && attempt < 2; ++attempt) {
            if (attempt == 1) {
                const char32_t original = char32_t(ucs);
                const QString compatible =
                    QString::fromUcs4(&original, 1).normalized(QString::NormalizationForm_KC);
                const QList<uint> letters = compatible.toUcs4();
                if (letters.size() != 1 || letters[0] == original)
                    break;
                ucs = int(letters[0]);
                gid = encode(standard, ucs);
            }
            for (std::size_t f = 0; gid <= 0 && f < found.size(); ++f)
                if ((gid = encode(found[f], ucs)) > 0)
                    standIn = found[f];
            if (gid <= 0) {
                standIn = detail::standInForCharacter(ctx, char32_t(ucs), false, false);
                gid = standIn ? encode(standIn, ucs) : 0;
                if (gid > 0)
                    found.push_back(standIn);
            }
        }
        if (gid <= 0)
            continue;  // a character no face has stays a drawing only
        float own = 0, stood = 0;
        fz_try(ctx)
        {
            own = fz_advance_glyph(ctx, span->font, item.gid, span->wmode);
            stood = fz_advance_glyph(ctx, standIn, gid, 0);
        }
        fz_catch(ctx)
        {
            own = stood = 0;
        }
        const double ratio = own > 0 && stood > 0 && !text.vertical
            ? std::clamp(double(own / stood), 0.05, 20.0)
            : 1;
        if (std::fabs(ratio - runRatio) > 1e-3 || standIn != runFont) {
            flush();
            if (standIn != runFont) {
                text.font = nullptr;
                safely([&] { text.font = drawFontOf(ctx, standIn); });
            }
        }
        runRatio = ratio;
        runFont = standIn;
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        trm.a *= float(ratio);
        trm.b *= float(ratio);
        DrawGlyph glyph;
        glyph.id = gid;
        glyph.unicode = char32_t(ucs);
        glyph.matrix = detail::fromFz(fz_concat(trm, ctm));
        text.glyphs.push_back(glyph);
    }
    flush();
}

// A Type 3 span: each glyph's drawing, in the text's colour (and CMYK, null for none) unless
// the glyph has its own.
void runType3(fz_context* ctx, SinkDevice* s, const fz_text_span* span, fz_matrix ctm,
    std::uint32_t rgb, const float* cmyk)
{
    fz_font* font = span->font;
    for (int i = 0; i < span->len; ++i) {
        const fz_text_item& item = span->items[i];
        if (item.gid < 0 || item.gid > 255)
            continue;
        fz_matrix trm = span->trm;
        trm.e = item.x;
        trm.f = item.y;
        const unsigned flags = font->t3flags ? font->t3flags[item.gid] : 0;
        const bool own = (flags & FZ_DEVFLAG_COLOR) && !(flags & FZ_DEVFLAG_MASK);
        const std::uint32_t keptRgb = s->textRgb;
        const float* keptCmyk = s->textCmyk;
        if (!own) {
            ++s->recolour;
            s->textRgb = rgb;
            s->textCmyk = cmyk;
        }
        fz_try(ctx)
        {
            fz_run_t3_glyph(ctx, font, item.gid, fz_concat(trm, ctm), &s->super);
        }
        fz_catch(ctx)
        {
            // that glyph is left out
        }
        if (!own) {
            --s->recolour;
            s->textRgb = keptRgb;
            s->textCmyk = keptCmyk;
        }
    }
    if (s->recolour == 0 && !fz_is_empty_rect(s->stencils)) {
        const fz_rect stencils = s->stencils;
        s->stencils = fz_empty_rect;
        transparent(ctx, s, stencils);
    }
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(ctx, s, [&] { return fz_bound_text(ctx, text, nullptr, ctm); });
    if (s->hidden > 0 || alpha < 1) {
        // Drawn as the page's look there: its characters as invisible text over it.
        if (s->hidden == 0)
            transparent(ctx, s, fz_bound_text(ctx, text, nullptr, ctm));
        if (s->masks->empty() && s->recolour == 0)
            for (const fz_text_span* span = text->head; span; span = span->next)
                handType3Text(ctx, s, span, ctm, 0, nullptr);
        return;
    }
    const std::uint32_t rgb = s->recolour > 0 ? s->textRgb : rgbOf(ctx, cs, color, params);
    float own[4];
    const float* cmyk = callCmyk(ctx, s, cs, color, own);
    for (const fz_text_span* span = text->head; span; span = span->next) {
        if (span->font->t3procs) {
            runType3(ctx, s, span, ctm, rgb, cmyk);
            if (s->recolour == 0)
                handType3Text(ctx, s, span, ctm, rgb, cmyk);
            continue;
        }
        safely([&] {
            const CmykScope scope(s->sink, cmyk);
            for (DrawText& t : textOf(ctx, span, ctm, 0))
                if (!t.glyphs.empty()) {
                    t.actualText = *s->actual;
                    painting(s);
                    s->sink->fillText(t, rgb);
                }
        });
    }
}

// Invisible text (render mode 3, a scan's recognised words): its characters as invisible text
// in the standard font, as for Type 3 glyphs. Not in its own font: an OCR layer's font draws
// every character with one blank glyph, so glyphs would not tell its characters apart.
void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    SinkDevice* s = sinkOf(dev);
    if (s->hidden > 0)
        return;
    for (const fz_text_span* span = text->head; span; span = span->next)
        handType3Text(ctx, s, span, ctm, 0, nullptr);
}

void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* st,
    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(ctx, s, [&] { return fz_bound_text(ctx, text, st, ctm); });
    if (s->hidden > 0)
        return;
    if (alpha < 1) {
        transparent(ctx, s, fz_bound_text(ctx, text, st, ctm));
        return;
    }
    const std::uint32_t rgb = s->recolour > 0 ? s->textRgb : rgbOf(ctx, cs, color, params);
    float own[4];
    const float* cmyk = callCmyk(ctx, s, cs, color, own);
    const DrawStroke stroke = strokeOf(st, ctm);
    for (const fz_text_span* span = text->head; span; span = span->next) {
        if (span->font->t3procs) {
            runType3(ctx, s, span, ctm, rgb, cmyk);
            continue;
        }
        safely([&] {
            const CmykScope scope(s->sink, cmyk);
            for (DrawText& t : textOf(ctx, span, ctm, 1))
                if (!t.glyphs.empty()) {
                    t.actualText = *s->actual;
                    painting(s);
                    s->sink->strokeText(t, stroke, rgb);
                }
        });
    }
}

void pushBoundsClip(SinkDevice* s, fz_rect box)
{
    // A clip known only by its bounds (text, strokes, image masks).
    spoilMask(s);
    DrawPath p;
    if (fz_is_infinite_rect(box) || fz_is_empty_rect(box)) {
        s->kinds->push_back(1);
        return;
    }
    p.verbs = {DrawPath::Move, DrawPath::Line, DrawPath::Line, DrawPath::Line, DrawPath::Close};
    p.points = {box.x0, box.y0, box.x1, box.y0, box.x1, box.y1, box.x0, box.y1};
    s->kinds->push_back(0);
    s->clips->push_back(++s->clipSerial);
    safely([&] { s->sink->pushClip(p, false); });
}

void clipPath(
    fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect)
{
    SinkDevice* s = sinkOf(dev);
    const DrawPath p = pathOf(ctx, path, ctm);
    if (!p.isRectangle())
        spoilMask(s);
    s->kinds->push_back(0);
    s->clips->push_back(++s->clipSerial);
    safely([&] { s->sink->pushClip(p, evenOdd != 0); });
}

void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* st,
    fz_matrix ctm, fz_rect)
{
    pushBoundsClip(sinkOf(dev), fz_bound_path(ctx, path, st, ctm));
}

void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect)
{
    pushBoundsClip(sinkOf(dev), fz_bound_text(ctx, text, nullptr, ctm));
}

void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* st,
    fz_matrix ctm, fz_rect)
{
    pushBoundsClip(sinkOf(dev), fz_bound_text(ctx, text, st, ctm));
}

void clipImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_rect)
{
    pushBoundsClip(sinkOf(dev), fz_transform_rect(fz_unit_rect, ctm));
}

void popClip(fz_context*, fz_device* dev)
{
    SinkDevice* s = sinkOf(dev);
    if (s->kinds->empty())
        return;
    const int kind = s->kinds->back();
    s->kinds->pop_back();
    if (kind == 2)
        --s->hidden;
    else if (kind == 3)
        safely([&] { s->sink->endSoftMask(); });
    else if (kind == 0) {
        if (!s->clips->empty())
            s->clips->pop_back();
        safely([&] { s->sink->popClip(); });
    }
}

// A soft mask's area is handed over once its content has run, unless the mask is a clip.
void beginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
    const float* bc, fz_color_params cp)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(s);
    MaskDefinition mask;
    mask.area = area;
    mask.luminosity = luminosity != 0;
    mask.visible = s->hidden == 0;
    mask.clearOutside = !mask.luminosity;
    if (mask.luminosity && cs && bc && fz_colorspace_n(ctx, cs) <= FZ_MAX_COLORS) {
        float rgb[3] = {1, 1, 1};
        fz_try(ctx)
        {
            fz_convert_color(ctx, cs, bc, fz_device_rgb(ctx), rgb, nullptr, cp);
        }
        fz_catch(ctx)
        {
            rgb[0] = 1;
        }
        mask.clearOutside = rgb[0] <= 0 && rgb[1] <= 0 && rgb[2] <= 0;
    } else if (mask.luminosity && !bc) {
        mask.clearOutside = true;  // the backdrop is black by default
    }
    // A luminosity mask, not within another mask's drawing, the sink may write as its own.
    if (mask.luminosity && mask.visible &&
        std::none_of(s->kinds->begin(), s->kinds->end(), [](int k) { return k == 3; }) &&
        std::none_of(
            s->masks->begin(), s->masks->end(), [](const MaskDefinition& m) { return m.own; })) {
        fz_rect bounds = area;
        if (fz_is_infinite_rect(bounds))
            bounds = s->page;
        bounds = fz_intersect_rect(
            fz_intersect_rect(bounds, fz_device_current_scissor(ctx, &s->super)), s->page);
        float rgb[3] = {0, 0, 0};
        if (cs && bc && fz_colorspace_n(ctx, cs) <= FZ_MAX_COLORS)
            fz_convert_color(ctx, cs, bc, fz_device_rgb(ctx), rgb, nullptr, cp);
        const auto byte = [](float v) {
            return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        const std::uint32_t backdrop = byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
        const IntRect box = intRectOf(bounds);
        bool taken = false;
        if (!fz_is_empty_rect(bounds) && !box.isEmpty())
            safely([&] { taken = s->sink->beginSoftMask(box, backdrop); });
        if (taken) {
            mask.own = true;
            s->masks->push_back(mask);
            s->kinds->push_back(3);
            return;
        }
    }
    s->masks->push_back(mask);
    ++s->hidden;
    s->kinds->push_back(2);
}

void endMask(fz_context* ctx, fz_device* dev)
{
    SinkDevice* s = sinkOf(dev);
    if (s->masks->empty())
        return;
    const MaskDefinition mask = s->masks->back();
    s->masks->pop_back();
    if (mask.own) {
        bool kept = false;
        safely([&] { kept = s->sink->endSoftMaskDrawing(mask.whole); });
        if (kept || s->kinds->empty() || s->kinds->back() != 3)
            return;
        // What it masks is the page's look over its area.
        s->kinds->back() = 2;
        transparent(ctx, s, maskArea(mask));
        ++s->hidden;
        return;
    }
    if (!mask.visible || s->kinds->empty() || s->kinds->back() != 2)
        return;
    --s->hidden;
    if (mask.plain && mask.covered && !mask.luminosity) {
        // The mask's pop ends that clip.
        s->kinds->pop_back();
        pushBoundsClip(s, mask.region);
        if (fz_is_empty_rect(mask.region)) {
            // Nothing shows through it.
            s->kinds->back() = 2;
            ++s->hidden;
        }
        return;
    }
    transparent(ctx, s, maskArea(mask));
    ++s->hidden;
}

// Groups: a transparent one (translucent or blending) is one area.
void beginGroup(
    fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace*, int, int, int blend, float alpha)
{
    SinkDevice* s = sinkOf(dev);
    const bool see = alpha < 1 || blend != FZ_BLEND_NORMAL;
    if (see)
        spoilMask(s);
    // A translucent group, outside masks and other such groups, the sink may write as its own.
    if (see && blend == FZ_BLEND_NORMAL && s->hidden == 0 && s->masks->empty() &&
        s->ownGroups->empty() &&
        std::none_of(s->kinds->begin(), s->kinds->end(), [](int k) { return k >= 2; })) {
        bool taken = false;
        const int milli = int(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 1000));
        safely([&] { taken = s->sink->beginGroup(milli); });
        if (taken) {
            s->ownGroups->push_back(OwnGroup {s->groups->size(), area, true});
            s->groups->push_back(false);
            return;
        }
    }
    if (see) {
        transparent(ctx, s, area);
        ++s->hidden;
    }
    s->groups->push_back(see);
}

void endGroup(fz_context* ctx, fz_device* dev)
{
    SinkDevice* s = sinkOf(dev);
    auto& stack = *s->groups;
    if (stack.empty())
        return;
    if (stack.back())
        --s->hidden;
    stack.pop_back();
    if (!s->ownGroups->empty() && s->ownGroups->back().depth == stack.size()) {
        const OwnGroup group = s->ownGroups->back();
        s->ownGroups->pop_back();
        bool kept = false;
        safely([&] { kept = s->sink->endGroup(group.whole); });
        if (!kept)
            transparent(ctx, s, group.area);
        if (s->ownGroups->empty()) {
            for (const auto& held : *s->deferred)
                safely([&] { s->sink->fillText(held.first, held.second); });
            s->deferred->clear();
        }
    }
}

// Whether the JPEG's markers before its first frame hold Adobe's APP14 segment.
bool hasAdobeMarker(const unsigned char* data, std::size_t size)
{
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const unsigned marker = data[at + 1];
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (marker == 0xEE && length >= 7 && at + 9 <= size &&
            std::memcmp(data + at + 4, "Adobe", 5) == 0)
            return true;
        if (marker == 0xDA ||
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC))
            return false;
        at += 2 + length;
    }
    return false;
}

// Past this many pixels an image reaches the sink at the device's resolution, not its own.
constexpr double kSinkImagePixels = double(1 << 26);

void fillImage(
    fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha, fz_color_params)
{
    SinkDevice* s = sinkOf(dev);
    spoilMask(ctx, s, [&] { return fz_transform_rect(fz_unit_rect, ctm); });
    if (s->hidden > 0)
        return;
    if (alpha < 1 || img->mask || img->w <= 0 || img->h <= 0) {
        transparent(ctx, s, fz_transform_rect(fz_unit_rect, ctm));
        return;
    }
    DrawImage image;
    image.width = img->w;
    image.height = img->h;
    image.unitToDevice = detail::fromFz(ctm);
    fz_compressed_buffer* cb = fz_compressed_image_buffer(ctx, img);
    const int n = img->colorspace ? fz_colorspace_n(ctx, img->colorspace) : 0;
    if (cb && cb->buffer && cb->params.type == FZ_IMAGE_JPEG && img->bpc == 8 &&
        (n == 1 || n == 3 || n == 4) && !img->imagemask) {
        unsigned char* data = nullptr;
        const std::size_t size = fz_buffer_storage(ctx, cb->buffer, &data);
        // A CMYK JPEG with Adobe's marker goes out inverted, as the PDF's own inverted /Decode
        // has it; any other /Decode needs the pixels.
        bool inverted = img->use_decode && n == 4;
        for (int i = 0; inverted && i < 4; ++i)
            inverted = img->decode[2 * i] == 1 && img->decode[2 * i + 1] == 0;
        const bool adobe = n == 4 && hasAdobeMarker(data, size);
        if (adobe ? inverted : !img->use_decode)
            image.jpeg.assign(reinterpret_cast<const char*>(data), size);
    }
    fz_pixmap* pix = nullptr;
    fz_pixmap* rgb = nullptr;
    fz_var(pix);
    fz_var(rgb);
    bool ok = true;
    // JPEG bytes passed through need no pixels.
    const bool decode = image.jpeg.empty();
    fz_try(ctx)
    {
        if (decode && double(img->w) * img->h > kSinkImagePixels) {
            // Decoded at the device's resolution, subsampled while it is read.
            fz_matrix scaled = ctm;
            int dw = 0, dh = 0;
            if (fz_image* drawn = detail::drawnSizeIndexed(ctx, img, ctm, nullptr)) {
                fz_try(ctx)
                {
                    pix = fz_get_pixmap_from_image(ctx, drawn, nullptr, nullptr, nullptr, nullptr);
                }
                fz_always(ctx)
                {
                    fz_drop_image(ctx, drawn);
                }
                fz_catch(ctx)
                {
                    fz_rethrow(ctx);
                }
            } else {
                pix = fz_get_pixmap_from_image(ctx, img, nullptr, &scaled, &dw, &dh);
            }
        } else if (decode) {
            pix = fz_get_pixmap_from_image(ctx, img, nullptr, nullptr, nullptr, nullptr);
        }
        const bool grey =
            pix && pix->n - pix->alpha == 1 && fz_colorspace_is_gray(ctx, pix->colorspace);
        const bool cmyk =
            pix && !pix->alpha && pix->n == 4 && fz_colorspace_is_cmyk(ctx, pix->colorspace);
        if (pix && !cmyk && (!grey || pix->alpha))
            rgb = fz_convert_pixmap(
                ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 0);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    if (ok && pix) {
        fz_pixmap* use = rgb ? rgb : pix;
        const int w = use->w, h = use->h, comps = use->n;
        if (rgb) {
            image.bitsPerPixel = 24;
            image.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(&image.pixels[(std::size_t(y) * w + x) * 3],
                        use->samples + std::ptrdiff_t(y) * use->stride + std::ptrdiff_t(x) * comps,
                        3);
        } else if (comps == 4) {
            image.bitsPerPixel = 32;
            image.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
            for (int y = 0; y < h; ++y)
                std::memcpy(&image.pixels[std::size_t(y) * w * 4],
                    use->samples + std::ptrdiff_t(y) * use->stride, std::size_t(w) * 4);
        } else if (img->bpc == 1) {
            image.bitsPerPixel = 1;
            const std::size_t row = (std::size_t(w) + 7) / 8;
            image.pixels.assign(row * std::size_t(h), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (use->samples[std::ptrdiff_t(y) * use->stride + x] >= 128)
                        image.pixels[std::size_t(y) * row + std::size_t(x) / 8] |=
                            std::uint8_t(0x80 >> (x % 8));
        } else {
            image.bitsPerPixel = 8;
            image.pixels.resize(std::size_t(w) * std::size_t(h));
            for (int y = 0; y < h; ++y)
                std::memcpy(&image.pixels[std::size_t(y) * w],
                    use->samples + std::ptrdiff_t(y) * use->stride, std::size_t(w));
        }
        image.width = w;
        image.height = h;
    }
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, pix);
    if (ok) {
        painting(s);
        safely([&] { s->sink->image(image, s->render); });
    }
}

void fillImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
    const float*, float, fz_color_params)
{
    // A stencil is drawn as the page looks there; a bitmap font's glyphs as one area for their
    // span.
    SinkDevice* s = sinkOf(dev);
    const fz_rect box = fz_transform_rect(fz_unit_rect, ctm);
    spoilMask(ctx, s, [&] { return box; });
    if (s->recolour > 0) {
        if (s->hidden == 0)
            s->stencils = fz_union_rect(s->stencils, box);
        return;
    }
    transparent(ctx, s, box);
}

struct ShadeCollect {
    fz_shade* shade;
    std::vector<DrawTriangle>* triangles;
    bool cmyk;    // the vertices carry C, M, Y, K after their sRGB
    fz_rect box;  // the triangles are cut to it (an extended shading's reach far past the page)
    // With a function: the values of t between which its colours are linear, 0 to 1.
    std::vector<float> stops;
};

// The values of t (0 to 1) between which the shading's function table is linear to within
// about a level of 255: a two-colour gradient has none inside, a stitched one its joins.
std::vector<float> functionStops(fz_context* ctx, fz_shade* shade)
{
    const int n = std::clamp(fz_colorspace_n(ctx, shade->colorspace), 1, int(FZ_MAX_COLORS));
    const auto linear = [&](int from, int to) {
        for (int m = from + 1; m < to; ++m)
            for (int k = 0; k < n; ++k) {
                const float a = shade->function[from][k], b = shade->function[to][k];
                const float line = a + (b - a) * float(m - from) / float(to - from);
                if (std::fabs(shade->function[m][k] - line) > 1.5f / 255)
                    return false;
            }
        return true;
    };
    std::vector<float> stops {0.0f};
    int from = 0;
    while (from < 255) {
        int to = from + 1;
        while (to < 255 && linear(from, to + 1))
            ++to;
        stops.push_back(float(to) / 255);
        from = to;
    }
    return stops;
}

// The colour of a vertex: sRGB in c[0..2], with a CMYK shading its C, M, Y, K in c[3..6].
void vertexColour(fz_context* ctx, ShadeCollect* collect, const float* color, float* c);

// A vertex's colour; with a function its t stays in c[0] until its triangle is cut at the
// function's stops.
void shadePrepare(fz_context* ctx, void* arg, fz_vertex* v, const float* c)
{
    auto* collect = static_cast<ShadeCollect*>(arg);
    if (collect->shade->use_function) {
        v->c[0] = c[0];
        return;
    }
    vertexColour(ctx, collect, c, v->c);
}

void vertexColour(fz_context* ctx, ShadeCollect* collect, const float* color, float* c)
{
    fz_shade* shade = collect->shade;
    float rgb[3] = {0, 0, 0};
    fz_convert_color(
        ctx, shade->colorspace, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
    c[0] = rgb[0];
    c[1] = rgb[1];
    c[2] = rgb[2];
    if (collect->cmyk) {
        float cmyk[4] = {0, 0, 0, 0};
        if (fz_colorspace_is_device_n(ctx, shade->colorspace))
            fz_convert_color(ctx, shade->colorspace, color, fz_device_cmyk(ctx), cmyk, nullptr,
                fz_default_color_params);
        else
            std::copy(color, color + 4, cmyk);
        for (int i = 0; i < 4; ++i)
            c[3 + i] = std::clamp(cmyk[i], 0.0f, 1.0f);
    }
}

// A triangle's vertex while it is cut: its place and colour components.
struct CutVertex {
    float x, y;
    float c[7];
};

// The part of the polygon on the inner side of one edge of the box (axis 0 x, 1 y, 2 the first
// colour component; `low` the box's low edge), colours interpolated along the cut edges.
std::vector<CutVertex> cutPolygon(const std::vector<CutVertex>& in, int axis, float at, bool low)
{
    std::vector<CutVertex> out;
    const auto value = [axis](const CutVertex& v) {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.c[0];
    };
    const auto inside = [&](const CutVertex& v) {
        const float p = value(v);
        return low ? p >= at : p <= at;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const CutVertex& a = in[i];
        const CutVertex& b = in[(i + 1) % in.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        if (ia != ib) {
            const float pa = value(a), pb = value(b);
            const float t = (at - pa) / (pb - pa);
            CutVertex v;
            v.x = a.x + (b.x - a.x) * t;
            v.y = a.y + (b.y - a.y) * t;
            for (int k = 0; k < 7; ++k)
                v.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
            if (axis == 0)
                v.x = at;
            else if (axis == 1)
                v.y = at;
            else
                v.c[0] = at;
            out.push_back(v);
        }
    }
    return out;
}

void shadeTriangle(ShadeCollect* collect, const CutVertex* vs[3]);
void shadePolygon(ShadeCollect* collect, std::vector<CutVertex> poly, const fz_vertex* a);

void shadeProcess(fz_context* ctx, void* arg, fz_vertex* a, fz_vertex* b, fz_vertex* c)
{
    auto* collect = static_cast<ShadeCollect*>(arg);
    const fz_vertex* fv[3] = {a, b, c};
    std::vector<CutVertex> poly(3);
    const bool function = collect->shade->use_function != 0;
    const int n = function ? 1 : collect->cmyk ? 7 : 3;
    for (int i = 0; i < 3; ++i) {
        poly[std::size_t(i)].x = fv[i]->p.x;
        poly[std::size_t(i)].y = fv[i]->p.y;
        for (int k = 0; k < 7; ++k)
            poly[std::size_t(i)].c[k] = k < n ? fv[i]->c[k] : 0.0f;
    }
    if (!function) {
        shadePolygon(collect, std::move(poly), a);
        return;
    }
    // The function's colours are linear in t only between its stops: the triangle is cut there,
    // each corner then taking its colour from the function's table.
    fz_shade* shade = collect->shade;
    float low = 1, high = 0;
    for (const CutVertex& v : poly) {
        low = std::min(low, v.c[0]);
        high = std::max(high, v.c[0]);
    }
    const std::vector<float>& stops = collect->stops;
    // The bands the triangle's t reaches, the first found by halving.
    const auto first = std::upper_bound(stops.begin(), stops.end(), low);
    std::size_t i = first == stops.begin() ? 0 : std::size_t(first - stops.begin()) - 1;
    if (stops.size() >= 2)
        i = std::min(i, stops.size() - 2);  // t at the last stop lies in the last band
    for (; i + 1 < stops.size() && stops[i] <= high; ++i) {
        if (stops[i + 1] < low)
            continue;
        std::vector<CutVertex> band = poly;
        if (stops[i] > low)
            band = cutPolygon(band, 2, stops[i], true);
        if (stops[i + 1] < high)
            band = cutPolygon(band, 2, stops[i + 1], false);
        if (band.size() < 3)
            continue;
        for (CutVertex& v : band) {
            const float at = std::clamp(v.c[0], 0.0f, 1.0f) * 255;
            const int k = std::min(int(at), 254);
            const float f = at - float(k);
            float color[FZ_MAX_COLORS];
            for (int j = 0; j < FZ_MAX_COLORS; ++j)
                color[j] = shade->function[k][j] * (1 - f) + shade->function[k + 1][j] * f;
            vertexColour(ctx, collect, color, v.c);
        }
        shadePolygon(collect, std::move(band), a);
    }
}

void shadePolygon(ShadeCollect* collect, std::vector<CutVertex> poly, const fz_vertex* a)
{
    const fz_rect box = collect->box;
    // A triangle within the box (to a pixel) stays as it is; one reaching past it is cut.
    const auto within = [&](const CutVertex& v) {
        return v.x >= box.x0 - 1 && v.x <= box.x1 + 1 && v.y >= box.y0 - 1 && v.y <= box.y1 + 1;
    };
    if (!fz_is_infinite_rect(box) && !std::all_of(poly.begin(), poly.end(), within)) {
        poly = cutPolygon(poly, 0, box.x0, true);
        poly = cutPolygon(poly, 0, box.x1, false);
        poly = cutPolygon(poly, 1, box.y0, true);
        poly = cutPolygon(poly, 1, box.y1, false);
        // The fan starts where the triangle's first corner was, or nearest to it.
        const CutVertex first {float(a->p.x), float(a->p.y), {}};
        const auto far = [&](const CutVertex& v) {
            return std::hypot(double(v.x - first.x), double(v.y - first.y));
        };
        const auto nearest = std::min_element(poly.begin(), poly.end(),
            [&](const CutVertex& l, const CutVertex& r) { return far(l) < far(r); });
        if (nearest != poly.end())
            std::rotate(poly.begin(), nearest, poly.end());
    }
    for (std::size_t i = 2; i < poly.size(); ++i) {
        const CutVertex* vs[3] = {&poly[0], &poly[i - 1], &poly[i]};
        shadeTriangle(collect, vs);
    }
}

void shadeTriangle(ShadeCollect* collect, const CutVertex* vs[3])
{
    DrawTriangle t {};
    for (int i = 0; i < 3; ++i) {
        t.x[i] = vs[i]->x;
        t.y[i] = vs[i]->y;
        auto byte = [](float v) {
            return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
        };
        t.rgb[i] = byte(vs[i]->c[0]) << 16 | byte(vs[i]->c[1]) << 8 | byte(vs[i]->c[2]);
        if (collect->cmyk)
            std::copy(vs[i]->c + 3, vs[i]->c + 7, t.cmyk[i]);
    }
    t.isCmyk = collect->cmyk;
    collect->triangles->push_back(t);
}

void fillShade(
    fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params)
{
    SinkDevice* s = sinkOf(dev);
    if (!s->masks->empty()) {
        // In a soft mask: an opaque axial shading extended both ways covers all the clips.
        MaskDefinition& mask = s->masks->back();
        const auto& l = shade->u.l_or_r;
        if (shade->type == FZ_LINEAR && alpha >= 1 && !mask.covered && l.extend[0] && l.extend[1] &&
            fz_is_infinite_rect(shade->bbox) &&
            (l.coords[0][0] != l.coords[1][0] || l.coords[0][1] != l.coords[1][1])) {
            mask.covered = true;
            mask.region = fz_device_current_scissor(ctx, dev);
        } else {
            mask.plain = false;
        }
        maskReaches(ctx, s, [&] { return fz_bound_shade(ctx, shade, ctm); });
    }
    if (s->hidden > 0)
        return;
    // An extended shading reaches no further than the page.
    const fz_rect scissor = fz_intersect_rect(fz_device_current_scissor(ctx, dev), s->page);
    const fz_rect box = fz_intersect_rect(fz_bound_shade(ctx, shade, ctm), scissor);
    if (alpha < 1) {
        transparent(ctx, s, box);
        return;
    }
    std::vector<DrawTriangle> triangles;
    ShadeCollect collect {shade, &triangles, keepsCmyk(ctx, shade->colorspace), box, {}};
    if (shade->use_function)
        collect.stops = functionStops(ctx, shade);
    fz_process_shade(
        ctx, shade, fz_concat(shade->matrix, ctm), box, shadePrepare, shadeProcess, &collect);
    const IntRect bounds = intRectOf(box);
    if (!triangles.empty() && !bounds.isEmpty()) {
        painting(s);
        safely([&] { s->sink->shading(triangles, bounds, s->render); });
    }
}

// Draws the display list over the area (device pixels) onto `samples`, pixels of the space's
// components whose first is the area's top-left one and rows `stride` bytes apart; what was
// drawn stays when drawing fails.
void drawListOnto(fz_context* ctx, fz_display_list* list, fz_colorspace* cs, std::uint8_t* samples,
    int stride, const IntRect& area, const volatile std::sig_atomic_t* stop)
{
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* bounded = nullptr;
    fz_var(pix);
    fz_var(draw);
    fz_var(bounded);
    detail::DrawBudget budget;
    budget.stop = stop;
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_data(
            ctx, cs, area.width(), area.height(), nullptr, 0, stride, samples);
        pix->x = area.x0;
        pix->y = area.y0;
        const fz_irect box {area.x0, area.y0, area.x1, area.y1};
        draw = fz_new_draw_device_with_bbox(ctx, fz_identity, pix, &box);
        bounded = detail::newBoundedDevice(ctx, draw, &budget, nullptr, fz_rect_from_irect(box));
        fz_run_display_list(ctx, list, bounded, fz_identity, fz_rect_from_irect(box), nullptr);
        fz_close_device(ctx, bounded);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, bounded);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        // what was drawn stays
    }
}

// The page's spans with replacement text reach the sink device through the display list as
// empty layers named by these marks (a layer of the page's optional content has no such name).
constexpr char kActualTextBegin[] = "\x01qx-actual-text\x01";
constexpr char kActualTextEnd[] = "\x01qx-actual-text-end\x01";

std::atomic<std::uint64_t> g_actualTextSerial {0};

void beginLayer(fz_context*, fz_device* dev, const char* name)
{
    SinkDevice* s = sinkOf(dev);
    if (!name)
        return;
    const std::size_t mark = sizeof kActualTextBegin - 1;
    if (std::strncmp(name, kActualTextBegin, mark) == 0) {
        safely([&] {
            auto span = std::make_shared<DrawActualText>();
            span->id = ++g_actualTextSerial;
            span->text = QString::fromUtf8(name + mark).toStdU32String();
            s->actual->push_back(std::move(span));
        });
    } else if (std::strcmp(name, kActualTextEnd) == 0 && !s->actual->empty()) {
        s->actual->pop_back();
    }
}

// The page's look at the device resolution, tile by tile as it was drawn.
struct LookTiles {
    static constexpr int kSide = 512;
    static constexpr std::size_t kTileBytes = std::size_t(kSide) * kSide * 3;
    static constexpr std::size_t kLimit = std::size_t(256) << 20;
    std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> tiles;
    std::size_t bytes = 0;
};

}  // namespace

void runPageToSink(const Document& document, int pageIndex, double dpi, DrawSink& sink,
    const volatile std::sig_atomic_t* stop)
{
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    const fz_matrix ctm = fz_scale(float(dpi / 72.0), float(dpi / 72.0));
    std::vector<int> kinds;
    std::vector<bool> groups;
    std::vector<OwnGroup> ownGroups;
    std::vector<std::pair<DrawText, std::uint32_t>> deferred;
    std::vector<fz_font*> standIns;
    std::vector<std::uint64_t> clips;
    std::vector<std::pair<IntRect, std::vector<std::uint64_t>>> shown;
    std::vector<MaskDefinition> masks;
    std::vector<std::shared_ptr<const DrawActualText>> actual;
    fz_display_list* list = nullptr;
    fz_device* listDev = nullptr;
    SinkDevice* dev = nullptr;
    pdf_page* page = nullptr;
    fz_var(list);
    fz_var(listDev);
    fz_var(dev);
    fz_var(page);
    // Each span with replacement text as an empty layer before and after what it holds.
    detail::ActualTextWatch watch(
        [&listDev](fz_context* c, const std::u32string& text) {
            const QByteArray name = kActualTextBegin + QString::fromStdU32String(text).toUtf8();
            fz_begin_layer(c, listDev, name.constData());
            fz_end_layer(c, listDev);
        },
        [&listDev](fz_context* c) {
            fz_begin_layer(c, listDev, kActualTextEnd);
            fz_end_layer(c, listDev);
        },
        true);
    // The page's look over an area: white, then the page drawn into it.
    // It is drawn once a tile and kept (up to a bound): the areas of a page that need it are
    // drawn with all the page, and many of them would draw it again and again.
    LookTiles tiles;
    DrawRender render = [ctx, &list, stop, &tiles](
                            std::uint8_t* rgb, int stride, const IntRect& area) {
        if (!rgb || area.isEmpty() || !list)
            return;
        const auto draw = [&](std::uint8_t* to, int pitch, const IntRect& where) {
            for (int y = 0; y < where.height(); ++y)
                std::memset(to + std::ptrdiff_t(y) * pitch, 0xFF, std::size_t(where.width()) * 3);
            drawListOnto(ctx, list, fz_device_rgb(ctx), to, pitch, where, stop);
        };
        const int side = LookTiles::kSide;
        const auto floorDiv = [side](
                                  int v) { return v >= 0 ? v / side : -((-v + side - 1) / side); };
        for (int ty = floorDiv(area.y0); ty * side < area.y1; ++ty)
            for (int tx = floorDiv(area.x0); tx * side < area.x1; ++tx) {
                const IntRect tile {tx * side, ty * side, tx * side + side, ty * side + side};
                const IntRect part {std::max(tile.x0, area.x0), std::max(tile.y0, area.y0),
                    std::min(tile.x1, area.x1), std::min(tile.y1, area.y1)};
                std::uint8_t* into = rgb + std::ptrdiff_t(part.y0 - area.y0) * stride +
                    std::ptrdiff_t(part.x0 - area.x0) * 3;
                const std::uint64_t key =
                    std::uint64_t(std::uint32_t(ty)) << 32 | std::uint32_t(tx);
                auto kept = tiles.tiles.find(key);
                if (kept == tiles.tiles.end()) {
                    if (tiles.bytes + LookTiles::kTileBytes > LookTiles::kLimit) {
                        draw(into, stride, part);
                        continue;
                    }
                    std::vector<std::uint8_t> pixels(LookTiles::kTileBytes);
                    draw(pixels.data(), side * 3, tile);
                    if (stop && *stop)
                        return;
                    tiles.bytes += pixels.size();
                    kept = tiles.tiles.emplace(key, std::move(pixels)).first;
                }
                const std::uint8_t* from = kept->second.data() +
                    std::ptrdiff_t(part.y0 - tile.y0) * side * 3 +
                    std::ptrdiff_t(part.x0 - tile.x0) * 3;
                for (int y = 0; y < part.height(); ++y)
                    std::memcpy(into + std::ptrdiff_t(y) * stride,
                        from + std::ptrdiff_t(y) * side * 3, std::size_t(part.width()) * 3);
            }
    };
    // And in CMYK, where all the page shows there blends so and some of it is in CMYK (grey
    // alone blends alike in RGB): no ink, then the page. Most pages have no CMYK at all: the
    // whole page is looked at first, once.
    int pageInks = -1;
    DrawRenderCmyk renderCmyk = [ctx, &list, &pageInks, stop](
                                    std::uint8_t* cmyk, int stride, const IntRect& area) {
        if (!cmyk || area.isEmpty() || !list)
            return false;
        if (pageInks < 0)
            pageInks = censusOf(ctx, list, fz_infinite_rect).inks ? 1 : 0;
        if (pageInks == 0)
            return false;
        const Census there =
            censusOf(ctx, list, fz_rect_from_irect(fz_irect {area.x0, area.y0, area.x1, area.y1}));
        if (there.other || !there.inks)
            return false;
        for (int y = 0; y < area.height(); ++y)
            std::memset(cmyk + std::ptrdiff_t(y) * stride, 0, std::size_t(area.width()) * 4);
        drawListOnto(ctx, list, fz_device_cmyk(ctx), cmyk, stride, area, stop);
        return true;
    };
    // The page's reading is bounded as the viewer's is.
    std::optional<MemoryBound> bound;
    bound.emplace();
    fz_try(ctx)
    {
        page = detail::loadPage(ctx, lock.core(), pageIndex);
        detail::standInForLargeImages(ctx, page);
        list = fz_new_display_list(ctx, fz_infinite_rect);
        listDev = fz_new_list_device(ctx, list);
        detail::runPageContentsWatched(ctx, page, listDev, ctm, "Print", watch);
        // The annotations and widgets printing shows (Print flag, not Hidden, optional
        // content as printing shows it), in their appearances; MuPDF makes the missing ones.
        pdf_run_page_annots_with_usage(ctx, page, listDev, ctm, "Print", nullptr);
        pdf_run_page_widgets_with_usage(ctx, page, listDev, ctm, "Print", nullptr);
        fz_close_device(ctx, listDev);
        // And so is its drawing: an image past the bound is left out.
        bound.reset();
        bound.emplace();
        dev = fz_new_derived_device(ctx, SinkDevice);
        dev->sink = &sink;
        dev->list = list;
        new (&dev->render) DrawRender(render);
        new (&dev->renderCmyk) DrawRenderCmyk(renderCmyk);
        dev->hidden = 0;
        dev->kinds = &kinds;
        dev->groups = &groups;
        dev->ownGroups = &ownGroups;
        dev->deferred = &deferred;
        dev->standIns = &standIns;
        dev->page = fz_transform_rect(fz_bound_page(ctx, reinterpret_cast<fz_page*>(page)), ctm);
        dev->recolour = 0;
        dev->textRgb = 0;
        dev->textCmyk = nullptr;
        dev->stencils = fz_empty_rect;
        dev->clips = &clips;
        dev->clipSerial = 0;
        dev->shown = &shown;
        dev->ctx = ctx;
        dev->stop = stop;
        dev->masks = &masks;
        dev->actual = &actual;
        dev->super.begin_layer = beginLayer;
        dev->super.fill_path = fillPath;
        dev->super.stroke_path = strokePath;
        dev->super.fill_text = fillText;
        dev->super.stroke_text = strokeText;
        dev->super.ignore_text = ignoreText;
        dev->super.clip_path = clipPath;
        dev->super.clip_stroke_path = clipStrokePath;
        dev->super.clip_text = clipText;
        dev->super.clip_stroke_text = clipStrokeText;
        dev->super.clip_image_mask = clipImageMask;
        dev->super.pop_clip = popClip;
        dev->super.begin_mask = beginMask;
        dev->super.end_mask = endMask;
        dev->super.begin_group = beginGroup;
        dev->super.end_group = endGroup;
        dev->super.fill_image = fillImage;
        dev->super.fill_image_mask = fillImageMask;
        dev->super.fill_shade = fillShade;
        fz_run_display_list(ctx, list, &dev->super, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx)
    {
        if (dev) {
            dev->render.~DrawRender();
            dev->renderCmyk.~DrawRenderCmyk();
            fz_drop_device(ctx, &dev->super);
        }
        fz_drop_device(ctx, listDev);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx)
    {
        bound.reset();
        detail::throwCaught(ctx, Status::Damaged);
    }
}

}  // namespace qx::pdfcore
