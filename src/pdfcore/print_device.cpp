#include "pdfcore/print_device.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/render_internal.h"

#include <zlib.h>

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace qx::pdfcore {

namespace {

bool whiteBytes(const unsigned char* p, size_t n)
{
    size_t i = 0;
    for (std::uint64_t v[4]; i + 32 <= n; i += 32) {
        std::memcpy(v, p + i, 32);
        if ((v[0] & v[1] & v[2] & v[3]) != ~std::uint64_t(0))
            return false;
    }
    for (; i < n; ++i)
        if (p[i] != 0xff)
            return false;
    return true;
}

// Rows this close together stay in one image rather than two.
constexpr int kJoinRows = 24;

}  // namespace

namespace bands {

// A band of `h` rows of `w` pixels, `stride` bytes apart: packed R, G, B, or premultiplied
// B, G, R, A shown over white.
struct BandPixels {
    const unsigned char* data;
    int w, h;
    std::ptrdiff_t stride;
    bool bgra;

    int bytesPerPixel() const { return bgra ? 4 : 3; }
    const unsigned char* row(int y) const { return data + std::ptrdiff_t(y) * stride; }
    bool white(const unsigned char* p) const
    {
        if (bgra) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v == 0xffffffffu;
        }
        return (p[0] & p[1] & p[2]) == 0xff;
    }
    // Whether every pixel of the rows [top, top + ch) from column `left`, `cw` wide, has equal
    // red, green and blue (premultiplied over white keeps them equal).
    bool gray(int top, int left, int cw, int ch) const
    {
        const int bpp = bytesPerPixel();
        for (int r = 0; r < ch; ++r) {
            const unsigned char* in = row(top + r) + std::ptrdiff_t(left) * bpp;
            unsigned differ = 0;
            for (int x = 0; x < cw; ++x, in += bpp)
                differ |= unsigned(in[0] ^ in[1]) | unsigned(in[1] ^ in[2]);
            if (differ)
                return false;
        }
        return true;
    }
    // Row `y` from column `left`, `cw` wide, as packed R, G, B, or as gray, into `out`.
    void convertRow(int y, int left, int cw, bool asGray, unsigned char* out) const
    {
        const unsigned char* in = row(y) + std::ptrdiff_t(left) * bytesPerPixel();
        if (!bgra) {
            if (!asGray) {
                std::memcpy(out, in, size_t(cw) * 3);
                return;
            }
            for (int x = 0; x < cw; ++x, in += 3)
                out[x] = in[0];
            return;
        }
        // Premultiplied over white: c + (255 - a).
        auto over = [](unsigned c, unsigned a) {
            return static_cast<unsigned char>(std::min(255u, c + 255u - a));
        };
        if (asGray) {
            for (int x = 0; x < cw; ++x)
                out[x] = over(in[4 * x], in[4 * x + 3]);
            return;
        }
        for (int x = 0; x < cw; ++x, in += 4, out += 3) {
            out[0] = over(in[2], in[3]);
            out[1] = over(in[1], in[3]);
            out[2] = over(in[0], in[3]);
        }
    }
};

// A part of a band: its rows converted to gray or R, G, B, where it goes, and once packed,
// its rows compressed.
struct Part {
    // Bytes whose growth leaves them unset: every row is written before it is read.
    struct Rows {
        std::unique_ptr<unsigned char[]> data;
        size_t size = 0, room = 0;
        void resize(size_t n)
        {
            if (n > room) {
                data = std::make_unique_for_overwrite<unsigned char[]>(n);
                room = n;
            }
            size = n;
        }
    } rows;
    std::vector<unsigned char> packed;
    int w = 0, h = 0, colors = 3;
    fz_matrix ctm = fz_identity;
    bool done = false;
    bool failed = false;
};

// Compresses `n` bytes at `data` into `out` with zlib's fastest level (these are long runs of
// white between inked rows), through one stream kept for the calling thread.
bool deflateInto(const unsigned char* data, size_t n, std::vector<unsigned char>& out)
{
    thread_local struct Stream {
        z_stream z {};
        bool ready = false;
        std::vector<unsigned char> room;
        ~Stream()
        {
            if (ready)
                deflateEnd(&z);
        }
    } s;
    const int status = s.ready
        ? deflateReset(&s.z)
        : deflateInit2(&s.z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK)
        return false;
    s.ready = true;
    s.z.next_in = const_cast<Bytef*>(data);
    s.z.avail_in = 0;
    size_t left = n;
    for (;;) {
        if (s.room.size() - s.z.total_out < 4096)
            s.room.resize(std::max<size_t>(s.room.size() * 2, 1 << 16));
        // zlib counts in 32 bits: the input and the room are given a gigabyte at a time.
        if (s.z.avail_in == 0 && left > 0) {
            const size_t in = std::min<size_t>(left, 1u << 30);
            s.z.avail_in = uInt(in);
            left -= in;
        }
        s.z.next_out = s.room.data() + s.z.total_out;
        s.z.avail_out = uInt(std::min<size_t>(s.room.size() - s.z.total_out, 1u << 30));
        const int result = deflate(&s.z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
    }
    out.assign(s.room.begin(), s.room.begin() + std::ptrdiff_t(s.z.total_out));
    return true;
}

// Compresses the parts of bands on worker threads while the next band is drawn; the parts are
// placed in the order they came.
class Packer {
public:
    Packer()
    {
        m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        m_pool.setExpiryTimeout(-1);
    }
    ~Packer() { m_pool.waitForDone(); }

    // Rows to convert a part into, reusing those of parts placed before.
    std::unique_ptr<Part> newPart()
    {
        std::unique_ptr<Part> part = std::make_unique<Part>();
        if (!m_spare.empty()) {
            part->rows = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return part;
    }

    void submit(fz_context* ctx, fz_device* dev, std::unique_ptr<Part> part)
    {
        Part* raw = part.get();
        m_pending.push_back(std::move(part));
        m_pool.start([this, raw] {
            const bool ok = deflateInto(raw->rows.data.get(), raw->rows.size, raw->packed);
            std::lock_guard<std::mutex> lock(m_mutex);
            raw->failed = !ok;
            raw->done = true;
            m_changed.notify_all();
        });
        // Enough parts queued: the oldest is placed before more are made.
        while (m_pending.size() > size_t(2 * m_pool.maxThreadCount()))
            placeOldest(ctx, dev);
    }

    bool pending() const { return !m_pending.empty(); }

    // Places every queued part, waiting for those still being compressed.
    void placeAll(fz_context* ctx, fz_device* dev)
    {
        while (!m_pending.empty())
            placeOldest(ctx, dev);
    }

private:
    void placeOldest(fz_context* ctx, fz_device* dev);

    std::deque<std::unique_ptr<Part>> m_pending;
    std::vector<Part::Rows> m_spare;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QThreadPool m_pool;  // last: its end waits for the workers before the rest goes
};

}  // namespace bands

namespace {

using bands::BandPixels;
using bands::Packer;
using bands::Part;

// Places an image of `colors` channels whose `length` bytes are compressed in `packed`.
void placePacked(fz_context* ctx, fz_device* dev, const unsigned char* packed, size_t length, int w,
    int h, int colors, const fz_matrix& ctm)
{
    fz_buffer* buffer = nullptr;
    fz_compressed_buffer* compressed = nullptr;
    fz_image* image = nullptr;
    fz_var(buffer);
    fz_var(compressed);
    fz_var(image);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(ctx, packed, length);
        compressed =
            static_cast<fz_compressed_buffer*>(fz_calloc(ctx, 1, sizeof(fz_compressed_buffer)));
        compressed->params.type = FZ_IMAGE_FLATE;
        compressed->params.u.flate.columns = w;
        compressed->params.u.flate.colors = colors;
        compressed->params.u.flate.predictor = 1;
        compressed->params.u.flate.bpc = 8;
        compressed->buffer = buffer;
        buffer = nullptr;
        // The image owns the compressed buffer from here on.
        fz_compressed_buffer* owned = compressed;
        compressed = nullptr;
        image = fz_new_image_from_compressed_buffer(ctx, w, h, 8,
            colors == 1 ? fz_device_gray(ctx) : fz_device_rgb(ctx), 96, 96, 0, 0, nullptr, nullptr,
            owned, nullptr);
        fz_fill_image(ctx, dev, image, ctm, 1.0f, fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, image);
        fz_drop_compressed_buffer(ctx, compressed);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

}  // namespace

void bands::Packer::placeOldest(fz_context* ctx, fz_device* dev)
{
    std::unique_ptr<Part> part = std::move(m_pending.front());
    m_pending.pop_front();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return part->done; });
    }
    if (m_spare.size() < 8) {
        m_spare.push_back(std::move(part->rows));
    }
    if (part->failed)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot compress the band");
    placePacked(ctx, dev, part->packed.data(), part->packed.size(), part->w, part->h, part->colors,
        part->ctm);
}

namespace {

// Queues rows [top, top + ch) of `band` from column `left`, `cw` wide, to be placed into the
// rectangle that `ctm` maps the unit square to, as an image compressed on a worker (gray when
// every pixel is), so that the job's document holds each part compressed.
void placeImage(fz_context* ctx, fz_device* dev, Packer& packer, const BandPixels& band, int top,
    int left, int cw, int ch, const fz_matrix& ctm)
{
    std::unique_ptr<Part> part = packer.newPart();
    const bool asGray = band.gray(top, left, cw, ch);
    part->w = cw;
    part->h = ch;
    part->colors = asGray ? 1 : 3;
    part->ctm = ctm;
    const size_t rowBytes = size_t(cw) * size_t(part->colors);
    part->rows.resize(rowBytes * size_t(ch));
    for (int r = 0; r < ch; ++r)
        band.convertRow(top + r, left, cw, asGray, part->rows.data.get() + rowBytes * size_t(r));
    packer.submit(ctx, dev, std::move(part));
}

// Places a band into `dest`. White paper takes no ink: only the runs of rows that hold
// something are placed, each cut to the columns that do, so a page of text sends (and
// compresses) a fraction of its pixels.
void placeBand(fz_context* ctx, fz_device* dev, const BandPixels& band, const IntRect& dest,
    const fz_matrix& base, Packer& packer)
{
    const int bpp = band.bytesPerPixel();
    const size_t rowBytes = size_t(band.w) * size_t(bpp);
    const float sx = float(dest.width()) / float(band.w);
    const float sy = float(dest.height()) / float(band.h);
    int y = 0;
    while (y < band.h) {
        while (y < band.h && whiteBytes(band.row(y), rowBytes))
            ++y;
        if (y == band.h)
            break;
        const int top = y;
        int bottom = y + 1;  // past the run's last row that holds something
        for (int gap = 0; y < band.h && gap < kJoinRows; ++y) {
            if (whiteBytes(band.row(y), rowBytes)) {
                ++gap;
            } else {
                gap = 0;
                bottom = y + 1;
            }
        }
        y = bottom;
        int left = band.w, right = 0;
        for (int r = top; r < bottom; ++r) {
            const unsigned char* p = band.row(r);
            int a = 0;
            while (a < left && band.white(p + a * bpp))
                ++a;
            left = std::min(left, a);
            int b = band.w;
            while (b > right && band.white(p + (b - 1) * bpp))
                --b;
            right = std::max(right, b);
        }
        if (right <= left)
            continue;
        const int cw = right - left;
        const int ch = bottom - top;
        const fz_matrix ctm = fz_concat(
            fz_concat(fz_scale(float(cw) * sx, float(ch) * sy),
                fz_translate(float(dest.x0) + float(left) * sx, float(dest.y0) + float(top) * sy)),
            base);
        placeImage(ctx, dev, packer, band, top, left, cw, ch, ctm);
    }
}

}  // namespace

bool pageNeedsBackdrop(const Document& document, int pageIndex)
{
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    volatile int transparency = 0;
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        // Loading the page sets its flag from /Group and the blending of its resources.
        page = pdf_load_page(ctx, lock.doc(), pageIndex);
        transparency = page->transparency;
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Damaged);
    }
    return transparency != 0;
}

struct PrintDevice::Impl {
    fz_buffer* buffer = nullptr;
    fz_document_writer* writer = nullptr;  // owns its output
    fz_device* dev = nullptr;              // the open sheet's device, owned by the writer
    fz_font* font = nullptr;
    fz_matrix base = fz_identity;  // device pixels to the sheet's points
    int clips = 0;
    int sheets = 0;
    bands::Packer packer;  // compresses the bands' images
    bool finished = false;

    ~Impl()
    {
        fz_context* ctx = Context::ctx();
        fz_try(ctx)
        {
            // An unfinished document is thrown away.
            if (writer && dev)
                fz_end_page(ctx, writer);
        }
        fz_catch(ctx) {}
        fz_drop_document_writer(ctx, writer);
        fz_drop_buffer(ctx, buffer);
        fz_drop_font(ctx, font);
    }

    void requireSheet() const
    {
        if (!dev)
            throw PdfError(Status::InvalidArgument, std::string("no sheet is open"));
    }

    // Requires the open sheet and places the bands queued on it: what is drawn next goes over
    // them.
    void drawNext()
    {
        requireSheet();
        if (packer.pending())
            detail::guarded([&](fz_context* ctx) { packer.placeAll(ctx, dev); });
    }

    fz_path* rectPath(fz_context* ctx, const IntRect& r) const
    {
        fz_path* path = fz_new_path(ctx);
        fz_try(ctx)
        {
            fz_rectto(ctx, path, float(r.x0), float(r.y0), float(r.x1), float(r.y1));
        }
        fz_catch(ctx)
        {
            fz_drop_path(ctx, path);
            fz_rethrow(ctx);
        }
        return path;
    }
};

PrintDevice::PrintDevice()
    : d(std::make_unique<Impl>())
{}

PrintDevice::~PrintDevice() = default;

bool PrintDevice::sheetOpen() const
{
    return d->dev != nullptr;
}

int PrintDevice::sheets() const
{
    return d->sheets;
}

void PrintDevice::beginSheet(
    int paperWidth, int paperHeight, int dpiX, int dpiY, int offsetX, int offsetY)
{
    if (d->finished || d->dev)
        throw PdfError(Status::InvalidArgument, std::string("a sheet is open"));
    if (paperWidth <= 0 || paperHeight <= 0 || dpiX <= 0 || dpiY <= 0)
        throw PdfError(Status::InvalidArgument, std::string("no paper"));
    Impl& s = *d;
    const fz_rect box {0, 0, paperWidth * 72.0f / float(dpiX), paperHeight * 72.0f / float(dpiY)};
    detail::guarded(
        [&](fz_context* ctx) {
            if (!s.writer) {
                s.buffer = fz_new_buffer(ctx, 1 << 16);
                s.writer = fz_new_pdf_writer_with_output(
                    ctx, fz_new_output_with_buffer(ctx, s.buffer), "compress");
            }
            s.dev = fz_begin_page(ctx, s.writer, box);
        },
        Status::Failed);
    s.base = fz_concat(fz_translate(float(offsetX), float(offsetY)),
        fz_scale(72.0f / float(dpiX), 72.0f / float(dpiY)));
    s.clips = 0;
    ++s.sheets;
}

void PrintDevice::endSheet()
{
    d->requireSheet();
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    fz_try(ctx)
    {
        s.packer.placeAll(ctx, s.dev);
        while (s.clips > 0) {
            fz_pop_clip(ctx, s.dev);
            --s.clips;
        }
    }
    fz_always(ctx)
    {
        // The writer drops the sheet's device.
        s.dev = nullptr;
        fz_end_page(ctx, s.writer);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Failed);
    }
}

void PrintDevice::pushClip(const IntRect& rect)
{
    d->drawNext();
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    fz_path* path = nullptr;
    fz_var(path);
    fz_try(ctx)
    {
        path = s.rectPath(ctx, rect);
        fz_clip_path(ctx, s.dev, path, 0, s.base, fz_infinite_rect);
        ++s.clips;
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Failed);
    }
}

void PrintDevice::popClip()
{
    d->drawNext();
    if (d->clips == 0)
        return;
    Impl& s = *d;
    detail::guarded([&](fz_context* ctx) { fz_pop_clip(ctx, s.dev); });
    --s.clips;
}

void PrintDevice::runPageContents(
    const Document& document, int pageIndex, const Matrix& userToDevice)
{
    d->drawNext();
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    const detail::PageSpace space = detail::pageSpace(ctx, lock.doc(), pageIndex);
    const fz_matrix ctm = fz_concat(
        fz_concat(fz_invert_matrix(space.userToPage), detail::toFz(userToDevice)), s.base);
    pdf_page* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = pdf_load_page(ctx, lock.doc(), pageIndex);
        detail::standInForLargeImages(ctx, page);
        pdf_run_page_contents_with_usage(ctx, page, s.dev, ctm, "Print", nullptr);
    }
    fz_always(ctx)
    {
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Damaged);
    }
}

void PrintDevice::runForm(const Document& document, const Object& form, const Matrix& formToDevice)
{
    d->drawNext();
    Impl& s = *d;
    detail::DocLock lock(detail::coreOf(document));
    pdf_obj* xobj = detail::formStreamOf(document, form);
    const fz_matrix ctm = fz_concat(detail::toFz(formToDevice), s.base);
    fz_context* ctx = Context::ctx();
    pdf_processor* proc = nullptr;
    fz_var(proc);
    fz_try(ctx)
    {
        proc = pdf_new_run_processor(ctx, s.dev, ctm, "Print", nullptr, nullptr, nullptr);
        // As drawn by "Do": the form's Matrix, BBox clip, resources and group.
        proc->op_Do_form(ctx, proc, "Fm", xobj, nullptr);
        pdf_close_processor(ctx, proc);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, proc);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Damaged);
    }
}

void PrintDevice::drawBitmap(const Bitmap& bitmap, const IntRect& dest)
{
    d->requireSheet();
    if (bitmap.isNull() || dest.isEmpty())
        return;
    Impl& s = *d;
    const BandPixels band {
        bitmap.data(), bitmap.width(), bitmap.height(), std::ptrdiff_t(bitmap.stride()), true};
    detail::guarded([&](fz_context* ctx) { placeBand(ctx, s.dev, band, dest, s.base, s.packer); });
}

void PrintDevice::drawRgb(
    const std::uint8_t* pixels, int width, int height, int stride, const IntRect& dest)
{
    d->requireSheet();
    if (!pixels || width <= 0 || height <= 0 || stride < width * 3 || dest.isEmpty())
        return;
    Impl& s = *d;
    const BandPixels band {pixels, width, height, stride, false};
    detail::guarded([&](fz_context* ctx) { placeBand(ctx, s.dev, band, dest, s.base, s.packer); });
}

void PrintDevice::drawImage(const Bitmap& bitmap, const Matrix& unitToDevice, float opacity)
{
    d->drawNext();
    if (bitmap.isNull())
        return;
    Impl& s = *d;
    const int w = bitmap.width();
    const int h = bitmap.height();
    const fz_matrix ctm = fz_concat(detail::toFz(unitToDevice), s.base);
    fz_context* ctx = Context::ctx();
    fz_pixmap* pix = nullptr;
    fz_image* image = nullptr;
    fz_var(pix);
    fz_var(image);
    fz_try(ctx)
    {
        // Premultiplied RGBA, as the core keeps pixels; the document keeps the alpha as the
        // image's soft mask.
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 1);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = bitmap.scanLine(y);
            unsigned char* out = pix->samples + std::ptrdiff_t(y) * pix->stride;
            for (int x = 0; x < w; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        fz_fill_image(
            ctx, s.dev, image, ctm, std::clamp(opacity, 0.0f, 1.0f), fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Failed);
    }
}

void PrintDevice::drawTextRun(const std::string& text, const FontProgram& font,
    const Matrix& textToDevice, std::uint32_t rgb, float opacity)
{
    d->drawNext();
    if (text.empty())
        return;
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    fz_font* face = font.raw();
    fz_text* run = nullptr;
    fz_var(run);
    const float colour[3] = {float(rgb >> 16 & 0xff) / 255.0f, float(rgb >> 8 & 0xff) / 255.0f,
        float(rgb & 0xff) / 255.0f};
    const char* utf8 = text.c_str();
    const fz_matrix ctm = fz_concat(detail::toFz(textToDevice), s.base);
    fz_try(ctx)
    {
        run = fz_new_text(ctx);
        fz_show_string(ctx, run, face, fz_identity, utf8, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        fz_fill_text(ctx, s.dev, run, ctm, fz_device_rgb(ctx), colour,
            std::clamp(opacity, 0.0f, 1.0f), fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_text(ctx, run);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Failed);
    }
}

namespace {

fz_stroke_state* onePixelStroke(fz_context* ctx)
{
    fz_stroke_state* stroke = fz_new_stroke_state(ctx);
    stroke->linewidth = 1.0f;
    stroke->linejoin = FZ_LINEJOIN_MITER;
    return stroke;
}

}  // namespace

namespace {

// Strokes `path` (dropped here) one device pixel wide in black.
void strokeBlack(fz_context* ctx, fz_device* dev, fz_path* path, const fz_matrix& base)
{
    fz_stroke_state* stroke = nullptr;
    fz_var(stroke);
    const float black[1] = {0};
    fz_try(ctx)
    {
        stroke = onePixelStroke(ctx);
        fz_stroke_path(ctx, dev, path, stroke, base, fz_device_gray(ctx), black, 1.0f,
            fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_stroke_state(ctx, stroke);
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

}  // namespace

void PrintDevice::strokeRect(const IntRect& rect)
{
    d->drawNext();
    Impl& s = *d;
    detail::guarded([&](fz_context* ctx) {
        // The line lies on the pixels' centres, inside the rectangle.
        fz_path* path = fz_new_path(ctx);
        fz_try(ctx)
        {
            fz_rectto(ctx, path, rect.x0 + 0.5f, rect.y0 + 0.5f, rect.x1 - 0.5f, rect.y1 - 0.5f);
        }
        fz_catch(ctx)
        {
            fz_drop_path(ctx, path);
            fz_rethrow(ctx);
        }
        strokeBlack(ctx, s.dev, path, s.base);
    });
}

void PrintDevice::strokePolyline(const std::vector<Point>& points)
{
    d->drawNext();
    if (points.size() < 2)
        return;
    Impl& s = *d;
    const Point* p = points.data();
    const std::size_t n = points.size();
    detail::guarded([&](fz_context* ctx) {
        fz_path* path = fz_new_path(ctx);
        fz_try(ctx)
        {
            fz_moveto(ctx, path, p[0].x + 0.5f, p[0].y + 0.5f);
            for (std::size_t i = 1; i < n; ++i)
                fz_lineto(ctx, path, p[i].x + 0.5f, p[i].y + 0.5f);
        }
        fz_catch(ctx)
        {
            fz_drop_path(ctx, path);
            fz_rethrow(ctx);
        }
        strokeBlack(ctx, s.dev, path, s.base);
    });
}

void PrintDevice::drawText(const std::string& text, float x, float y, float size)
{
    d->drawNext();
    if (text.empty() || size <= 0)
        return;
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    fz_text* run = nullptr;
    fz_var(run);
    const float black[1] = {0};
    const char* utf8 = text.c_str();
    fz_try(ctx)
    {
        if (!s.font)
            s.font = fz_new_base14_font(ctx, "Helvetica");
        run = fz_new_text(ctx);
        // Glyph space is y up; the device is y down.
        const fz_matrix trm = fz_concat(fz_scale(size, -size), fz_translate(x, y));
        fz_show_string(ctx, run, s.font, trm, utf8, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        fz_fill_text(
            ctx, s.dev, run, s.base, fz_device_gray(ctx), black, 1.0f, fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_text(ctx, run);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Failed);
    }
}

QByteArray PrintDevice::finish()
{
    Impl& s = *d;
    if (s.dev)
        endSheet();
    if (!s.writer || s.sheets == 0 || s.finished)
        throw PdfError(Status::InvalidArgument, std::string("the document has no sheets"));
    s.finished = true;
    detail::guarded([&](fz_context* ctx) { fz_close_document_writer(ctx, s.writer); });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(Context::ctx(), s.buffer, &data);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace qx::pdfcore
