#include "pdfcore/render.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "pdfcore/document.h"
#include "pdfcore/render_internal.h"

namespace qx::pdfcore {

namespace detail {

void checkPage(const DocLock& lock, const Document& document, int pageIndex)
{
    (void)lock;
    if (document.needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
    const int count = document.pageCount();
    if (pageIndex < 0 || pageIndex >= count)
        throw PdfError(Status::InvalidArgument, "no page " + std::to_string(pageIndex));
}

PageSpace pageSpace(fz_context* ctx, pdf_document* doc, int pageIndex)
{
    PageSpace space;
    fz_try(ctx)
    {
        pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, pageIndex);
        fz_rect box;
        pdf_page_obj_transform(ctx, pageObj, &box, &space.userToPage);
        space.bounds = fz_transform_rect(box, space.userToPage);
    }
    fz_catch(ctx)
    {
        throwCaught(ctx, Status::Damaged);
    }
    return space;
}

}  // namespace detail

namespace {

using detail::DocLock;

// The page recorded into a display list in page space.
struct Recording {
    fz_display_list* list = nullptr;
    detail::PageSpace space;
};

// Owns one display list reference.
struct ListRef {
    fz_display_list* list = nullptr;
    ListRef() = default;
    explicit ListRef(fz_display_list* l)
        : list(l)
    {}
    ListRef(const ListRef&) = delete;
    ListRef& operator=(const ListRef&) = delete;
    ~ListRef() { reset(); }
    void reset(fz_display_list* l = nullptr)
    {
        if (list)
            fz_drop_display_list(Context::ctx(), list);
        list = l;
    }
};

Recording record(const Document& document, int pageIndex, unsigned flags)
{
    fz_context* ctx = Context::ctx();
    DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    Recording rec;
    rec.space = detail::pageSpace(ctx, lock.doc(), pageIndex);

    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    fz_display_list* list = nullptr;
    fz_var(page);
    fz_var(dev);
    fz_var(list);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, &lock.doc()->super, pageIndex);
        list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
        dev = fz_new_list_device(ctx, list);
        fz_run_page_contents(ctx, page, dev, fz_identity, nullptr);
        if (flags & RenderAnnotations)
            fz_run_page_annots(ctx, page, dev, fz_identity, nullptr);
        if (flags & RenderFormFields)
            fz_run_page_widgets(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        detail::throwCaught(ctx, Status::Damaged);
    }
    rec.list = list;
    return rec;
}

// User space to device, as MuPDF's page space to device.
fz_matrix pageToDeviceFz(const detail::PageSpace& space, const Matrix& userToDevice)
{
    return fz_concat(fz_invert_matrix(space.userToPage), detail::toFz(userToDevice));
}

IntRect areaOf(const detail::PageSpace& space, const RenderOptions& options)
{
    if (options.clip)
        return *options.clip;
    const fz_irect r =
        fz_round_rect(fz_transform_rect(space.bounds, pageToDeviceFz(space, options.matrix)));
    return {r.x0, r.y0, r.x1, r.y1};
}

std::uint32_t premultiplied(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 0xff) << 16 | mul(argb >> 8 & 0xff) << 8 | mul(argb & 0xff);
}

Bitmap newTarget(const IntRect& area, const RenderOptions& options)
{
    if (area.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty render area"));
    // Sides in 64 bits: a huge page box rounds out to most of the int range.
    const std::int64_t w = std::int64_t(area.x1) - area.x0;
    const std::int64_t h = std::int64_t(area.y1) - area.y0;
    Bitmap bitmap;
    if (w <= std::numeric_limits<int>::max() && h <= std::numeric_limits<int>::max())
        bitmap = Bitmap(int(w), int(h));
    if (bitmap.isNull())
        throw PdfError(Status::OutOfMemory,
            "cannot allocate a " + std::to_string(w) + "x" + std::to_string(h) + " bitmap");
    if (!(options.flags & RenderTransparent))
        bitmap.fill(premultiplied(options.background));
    return bitmap;
}

// Band `band` (counted from device row 0) of `area`, as device rows.
std::pair<int, int> bandRows(const IntRect& area, int band)
{
    const int y0 = std::max(area.y0, band * kRenderBandRows);
    const int y1 = std::min(area.y1, (band + 1) * kRenderBandRows);
    return {y0, y1};
}

int bandOfRow(int y)
{
    // Rounds toward minus infinity.
    return y >= 0 ? y / kRenderBandRows : -((-y + kRenderBandRows - 1) / kRenderBandRows);
}

int firstBand(const IntRect& area)
{
    return bandOfRow(area.y0);
}

int bandCountOf(const IntRect& area)
{
    return area.isEmpty() ? 0 : bandOfRow(area.y1 - 1) - bandOfRow(area.y0) + 1;
}

// Draws band `index` (0 is the area's first) into the matching rows of `bitmap`.
void drawBand(fz_display_list* list, fz_matrix ctm, Bitmap& bitmap, const IntRect& area, int index)
{
    const auto [y0, y1] = bandRows(area, firstBand(area) + index);
    fz_context* ctx = Context::ctx();
    std::uint8_t* rows = bitmap.scanLine(y0 - area.y0);
    const int stride = bitmap.stride();
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_data(
            ctx, fz_device_bgr(ctx), area.width(), y1 - y0, nullptr, 1, stride, rows);
        pix->x = area.x0;
        pix->y = y0;
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        const fz_rect scissor = {float(area.x0), float(y0), float(area.x1), float(y1)};
        fz_run_display_list(ctx, list, dev, ctm, scissor, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx);
    }
}

}  // namespace

Matrix pageToDevice(const Document& document, int pageIndex, float zoom, int rotation)
{
    if (!(zoom > 0) || !std::isfinite(zoom) || rotation % 90 != 0)
        throw PdfError(Status::InvalidArgument, std::string("bad zoom or rotation"));
    fz_context* ctx = Context::ctx();
    detail::PageSpace space;
    {
        DocLock lock(detail::coreOf(document));
        detail::checkPage(lock, document, pageIndex);
        space = detail::pageSpace(ctx, lock.doc(), pageIndex);
    }
    fz_matrix m = fz_concat(space.userToPage, fz_scale(zoom, zoom));
    m = fz_concat(m, fz_rotate(float(((rotation % 360) + 360) % 360)));
    const fz_rect r =
        fz_transform_rect(space.bounds, fz_concat(fz_invert_matrix(space.userToPage), m));
    m = fz_concat(m, fz_translate(-r.x0, -r.y0));
    return detail::fromFz(m);
}

IntRect renderArea(const Document& document, int pageIndex, const RenderOptions& options)
{
    fz_context* ctx = Context::ctx();
    DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    return areaOf(detail::pageSpace(ctx, lock.doc(), pageIndex), options);
}

Bitmap renderPage(const Document& document, int pageIndex, const RenderOptions& options)
{
    Recording rec = record(document, pageIndex, options.flags);
    ListRef ref(rec.list);
    const IntRect area = areaOf(rec.space, options);
    Bitmap bitmap = newTarget(area, options);
    const fz_matrix ctm = pageToDeviceFz(rec.space, options.matrix);
    for (int band = 0, n = bandCountOf(area); band < n; ++band)
        drawBand(rec.list, ctm, bitmap, area, band);
    return bitmap;
}

struct RenderJob::Private {
    Document document;  // until the page is recorded
    int pageIndex = 0;
    RenderOptions options;
    ListRef list;
    fz_matrix ctm = fz_identity;
};

RenderJob::RenderJob(const Document& document, int pageIndex, const RenderOptions& options)
    : d(std::make_unique<Private>())
{
    d->document = document;
    d->pageIndex = pageIndex;
    d->options = options;
}

RenderJob::~RenderJob() = default;

int RenderJob::bandCount() const
{
    return bandCountOf(m_area);
}

void RenderJob::cancel()
{
    m_cancel = true;
}

bool RenderJob::step()
{
    if (!d->list.list) {
        Recording rec = record(d->document, d->pageIndex, d->options.flags);
        d->list.reset(rec.list);
        d->document = Document();
        d->ctm = pageToDeviceFz(rec.space, d->options.matrix);
        m_area = areaOf(rec.space, d->options);
        m_bitmap = newTarget(m_area, d->options);
        return true;
    }
    drawBand(d->list.list, d->ctm, m_bitmap, m_area, m_nextBand);
    ++m_nextBand;
    return m_nextBand < bandCount();
}

RenderStatus RenderJob::finish(RenderStatus status)
{
    m_status = status;
    d->list.reset();
    d->document = Document();
    return status;
}

RenderStatus RenderJob::continueRendering(int sliceMs)
{
    using Clock = std::chrono::steady_clock;
    if (m_status != RenderStatus::ToBeContinued)
        return m_status;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, sliceMs));
    do {
        if (m_cancel)
            return finish(RenderStatus::Cancelled);
        try {
            if (!step())
                return finish(RenderStatus::Done);
        } catch (const PdfError& e) {
            m_error = e.message();
            return finish(RenderStatus::Failed);
        } catch (const std::bad_alloc&) {
            m_error = QStringLiteral("out of memory");
            return finish(RenderStatus::Failed);
        }
    } while (Clock::now() < deadline);
    return m_status;
}

}  // namespace qx::pdfcore
