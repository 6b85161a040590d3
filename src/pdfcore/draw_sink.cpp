#include "pdfcore/draw_sink.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/render_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

namespace {

struct SinkDevice {
    fz_device super;
    DrawSink* sink;
    fz_display_list* list;
    DrawRender render;
    int hidden;                 // depth of transparency whose content is not handed over
    std::vector<int>* kinds;    // the clip stack: 0 a clip handed over, 1 an ignored one, 2 a mask
    std::vector<bool>* groups;  // the group stack: whether the group is a transparent area
};

SinkDevice* sinkOf(fz_device* dev)
{
    return reinterpret_cast<SinkDevice*>(dev);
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

IntRect intRectOf(fz_rect r)
{
    const fz_irect i = fz_round_rect(r);
    return IntRect {i.x0, i.y0, i.x1, i.y1};
}

// Hands over a transparent area once (nested ones are inside it).
void transparent(SinkDevice* s, fz_rect area)
{
    if (s->hidden > 0 || fz_is_empty_rect(area) || fz_is_infinite_rect(area))
        return;
    const IntRect box = intRectOf(area);
    if (!box.isEmpty())
        s->sink->transparentArea(box, s->render);
}

template <class F> void safely(F f)
{
    try {
        f();
    } catch (...) {
        // the sink's failure drops that drawing
    }
}

void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    if (s->hidden > 0)
        return;
    if (alpha < 1) {
        transparent(s, fz_bound_path(ctx, path, nullptr, ctm));
        return;
    }
    const DrawPath p = pathOf(ctx, path, ctm);
    const std::uint32_t rgb = rgbOf(ctx, cs, color, params);
    safely([&] { s->sink->fillPath(p, evenOdd != 0, rgb); });
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* st,
    fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    SinkDevice* s = sinkOf(dev);
    if (s->hidden > 0)
        return;
    if (alpha < 1) {
        transparent(s, fz_bound_path(ctx, path, st, ctm));
        return;
    }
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
    const DrawPath p = pathOf(ctx, path, ctm);
    const std::uint32_t rgb = rgbOf(ctx, cs, color, params);
    safely([&] { s->sink->strokePath(p, stroke, rgb); });
}

void pushBoundsClip(SinkDevice* s, fz_rect box)
{
    // A clip known only by its bounds (text, strokes, image masks).
    DrawPath p;
    if (fz_is_infinite_rect(box) || fz_is_empty_rect(box)) {
        s->kinds->push_back(1);
        return;
    }
    p.verbs = {DrawPath::Move, DrawPath::Line, DrawPath::Line, DrawPath::Line, DrawPath::Close};
    p.points = {box.x0, box.y0, box.x1, box.y0, box.x1, box.y1, box.x0, box.y1};
    s->kinds->push_back(0);
    safely([&] { s->sink->pushClip(p, false); });
}

void clipPath(
    fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect)
{
    SinkDevice* s = sinkOf(dev);
    const DrawPath p = pathOf(ctx, path, ctm);
    s->kinds->push_back(0);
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
    else if (kind == 0)
        safely([&] { s->sink->popClip(); });
}

void beginMask(
    fz_context*, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*, fz_color_params)
{
    SinkDevice* s = sinkOf(dev);
    transparent(s, area);
    ++s->hidden;
    s->kinds->push_back(2);
}

void endMask(fz_context*, fz_device*) {}

// Groups: a transparent one (translucent or blending) is one area.
void beginGroup(
    fz_context*, fz_device* dev, fz_rect area, fz_colorspace*, int, int, int blend, float alpha)
{
    SinkDevice* s = sinkOf(dev);
    const bool see = alpha < 1 || blend != FZ_BLEND_NORMAL;
    if (see) {
        transparent(s, area);
        ++s->hidden;
    }
    s->groups->push_back(see);
}

void endGroup(fz_context*, fz_device* dev)
{
    SinkDevice* s = sinkOf(dev);
    auto& stack = *s->groups;
    if (stack.empty())
        return;
    if (stack.back())
        --s->hidden;
    stack.pop_back();
}

void fillImage(
    fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha, fz_color_params)
{
    SinkDevice* s = sinkOf(dev);
    if (s->hidden > 0)
        return;
    if (alpha < 1 || img->mask || img->w <= 0 || img->h <= 0) {
        transparent(s, fz_transform_rect(fz_unit_rect, ctm));
        return;
    }
    DrawImage image;
    image.width = img->w;
    image.height = img->h;
    image.unitToDevice = detail::fromFz(ctm);
    fz_compressed_buffer* cb = fz_compressed_image_buffer(ctx, img);
    const int n = img->colorspace ? fz_colorspace_n(ctx, img->colorspace) : 0;
    if (cb && cb->buffer && cb->params.type == FZ_IMAGE_JPEG && !img->use_decode && img->bpc == 8 &&
        (n == 1 || n == 3 || n == 4) && !img->imagemask) {
        unsigned char* data = nullptr;
        const std::size_t size = fz_buffer_storage(ctx, cb->buffer, &data);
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
        if (decode)
            pix = fz_get_pixmap_from_image(ctx, img, nullptr, nullptr, nullptr, nullptr);
        const bool grey =
            pix && pix->n - pix->alpha == 1 && fz_colorspace_is_gray(ctx, pix->colorspace);
        if (pix && (!grey || pix->alpha))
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
    if (ok)
        safely([&] { s->sink->image(image, s->render); });
}

void fillImageMask(fz_context*, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*,
    const float*, float, fz_color_params)
{
    // A stencil is drawn as the page looks there.
    transparent(sinkOf(dev), fz_transform_rect(fz_unit_rect, ctm));
}

struct ShadeCollect {
    fz_shade* shade;
    std::vector<DrawTriangle>* triangles;
};

void shadePrepare(fz_context* ctx, void* arg, fz_vertex* v, const float* c)
{
    auto* collect = static_cast<ShadeCollect*>(arg);
    fz_shade* shade = collect->shade;
    float rgb[3] = {0, 0, 0};
    if (shade->use_function) {
        const int i = std::clamp(int(c[0] * 255.0f + 0.5f), 0, 255);
        fz_convert_color(ctx, shade->colorspace, shade->function[i], fz_device_rgb(ctx), rgb,
            nullptr, fz_default_color_params);
    } else {
        fz_convert_color(
            ctx, shade->colorspace, c, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
    }
    v->c[0] = rgb[0];
    v->c[1] = rgb[1];
    v->c[2] = rgb[2];
}

void shadeProcess(fz_context*, void* arg, fz_vertex* a, fz_vertex* b, fz_vertex* c)
{
    auto* collect = static_cast<ShadeCollect*>(arg);
    DrawTriangle t {};
    const fz_vertex* vs[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        t.x[i] = vs[i]->p.x;
        t.y[i] = vs[i]->p.y;
        auto byte = [](float v) {
            return std::uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L));
        };
        t.rgb[i] = byte(vs[i]->c[0]) << 16 | byte(vs[i]->c[1]) << 8 | byte(vs[i]->c[2]);
    }
    collect->triangles->push_back(t);
}

void fillShade(
    fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params)
{
    SinkDevice* s = sinkOf(dev);
    if (s->hidden > 0)
        return;
    fz_rect scissor = fz_device_current_scissor(ctx, dev);
    const fz_rect box = fz_intersect_rect(fz_bound_shade(ctx, shade, ctm), scissor);
    if (alpha < 1) {
        transparent(s, box);
        return;
    }
    std::vector<DrawTriangle> triangles;
    ShadeCollect collect {shade, &triangles};
    fz_process_shade(ctx, shade, ctm, box, shadePrepare, shadeProcess, &collect);
    const IntRect bounds = intRectOf(box);
    if (!triangles.empty() && !bounds.isEmpty())
        safely([&] { s->sink->shading(triangles, bounds, s->render); });
}

}  // namespace

void runPageToSink(const Document& document, int pageIndex, double dpi, DrawSink& sink)
{
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    const fz_matrix ctm = fz_scale(float(dpi / 72.0), float(dpi / 72.0));
    std::vector<int> kinds;
    std::vector<bool> groups;
    fz_display_list* list = nullptr;
    fz_device* listDev = nullptr;
    SinkDevice* dev = nullptr;
    pdf_page* page = nullptr;
    fz_var(list);
    fz_var(listDev);
    fz_var(dev);
    fz_var(page);
    // The page's look over an area: white, then the page drawn into it.
    DrawRender render = [ctx, &list](std::uint8_t* rgb, int stride, const IntRect& area) {
        if (!rgb || area.isEmpty() || !list)
            return;
        for (int y = 0; y < area.height(); ++y)
            std::memset(rgb + std::ptrdiff_t(y) * stride, 0xFF, std::size_t(area.width()) * 3);
        fz_pixmap* pix = nullptr;
        fz_device* draw = nullptr;
        fz_var(pix);
        fz_var(draw);
        fz_try(ctx)
        {
            pix = fz_new_pixmap_with_data(
                ctx, fz_device_rgb(ctx), area.width(), area.height(), nullptr, 0, stride, rgb);
            pix->x = area.x0;
            pix->y = area.y0;
            const fz_irect box {area.x0, area.y0, area.x1, area.y1};
            draw = fz_new_draw_device_with_bbox(ctx, fz_identity, pix, &box);
            fz_run_display_list(ctx, list, draw, fz_identity, fz_rect_from_irect(box), nullptr);
            fz_close_device(ctx, draw);
        }
        fz_always(ctx)
        {
            fz_drop_device(ctx, draw);
            fz_drop_pixmap(ctx, pix);
        }
        fz_catch(ctx)
        {
            // what was drawn stays
        }
    };
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, lock.doc(), pageIndex);
        detail::standInForLargeImages(ctx, page);
        list = fz_new_display_list(ctx, fz_infinite_rect);
        listDev = fz_new_list_device(ctx, list);
        pdf_run_page_contents_with_usage(ctx, page, listDev, ctm, "Print", nullptr);
        fz_close_device(ctx, listDev);
        dev = fz_new_derived_device(ctx, SinkDevice);
        dev->sink = &sink;
        dev->list = list;
        new (&dev->render) DrawRender(render);
        dev->hidden = 0;
        dev->kinds = &kinds;
        dev->groups = &groups;
        dev->super.fill_path = fillPath;
        dev->super.stroke_path = strokePath;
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
            fz_drop_device(ctx, &dev->super);
        }
        fz_drop_device(ctx, listDev);
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Damaged);
    }
}

}  // namespace qx::pdfcore
