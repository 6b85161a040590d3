#include "pdfcore/print_device.h"

#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/render_internal.h"

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qx::pdfcore {

namespace {

constexpr std::uint64_t kWhiteWord = ~std::uint64_t(0);

std::uint64_t load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Whether the 32 bytes at `p` are all 0xff.
bool white32(const unsigned char* p)
{
    return (load64(p) & load64(p + 8) & load64(p + 16) & load64(p + 24)) == kWhiteWord;
}

#if defined(__SSE2__)
// Whether the 64 bytes at `p` are all 0xff.
bool white64(const unsigned char* p)
{
    const auto at = [p](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    };
    const __m128i all = _mm_and_si128(_mm_and_si128(at(0), at(1)), _mm_and_si128(at(2), at(3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) == 0xffff;
}
#endif

// The first byte of p[0, n) that is not 0xff, or n.
size_t firstInked(const unsigned char* p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    while (i + 64 <= n && white64(p + i))
        i += 64;
#endif
    while (i + 32 <= n && white32(p + i))
        i += 32;
    while (i < n && p[i] == 0xff)
        ++i;
    return i;
}

// One past the last byte of p[0, n) that is not 0xff, or 0.
size_t lastInked(const unsigned char* p, size_t n)
{
    size_t i = n;
#if defined(__SSE2__)
    while (i >= 64 && white64(p + i - 64))
        i -= 64;
#endif
    while (i >= 32 && white32(p + i - 32))
        i -= 32;
    while (i > 0 && p[i - 1] == 0xff)
        --i;
    return i;
}

// Rows this close together stay in one image rather than two.
constexpr int kJoinRows = 24;

}  // namespace

namespace bands {

// The pixels [first, last) of a row that hold everything in it but white; empty when white.
struct Span {
    int first = 0, last = 0;
    bool empty() const { return last <= first; }
};

// A band of `h` rows of `w` pixels, `stride` bytes apart: packed R, G, B, or premultiplied
// B, G, R, A shown over white.
struct BandPixels {
    const unsigned char* data;
    int w, h;
    std::ptrdiff_t stride;
    bool bgra;
    unsigned char* whiten = nullptr;  // the same pixels, when those placed are made white after
    bool gray = false;                // one gray byte a pixel (bgra is then false)

    int bytesPerPixel() const { return gray ? 1 : bgra ? 4 : 3; }
    const unsigned char* row(int y) const { return data + std::ptrdiff_t(y) * stride; }
    Span span(int y) const
    {
        const unsigned char* p = row(y);
        const size_t n = size_t(w) * size_t(bytesPerPixel());
        const size_t a = firstInked(p, n);
        if (a == n)
            return {};
        const size_t b = a + lastInked(p + a, n - a);
        const size_t bpp = size_t(bytesPerPixel());
        return {int(a / bpp), int((b - 1) / bpp + 1)};
    }
    // Row `y` from column `left`, `cw` wide, as gray into `out`, unless a pixel's red, green and
    // blue differ (premultiplied over white keeps equal ones equal): then false.
    bool grayRow(int y, int left, int cw, unsigned char* out) const
    {
        const unsigned char* in = row(y) + std::ptrdiff_t(left) * bytesPerPixel();
        if (gray) {
            std::memcpy(out, in, size_t(cw));
            return true;
        }
        unsigned differ = 0;
        if (!bgra) {
            for (int x = 0; x < cw; ++x, in += 3) {
                differ |= unsigned(in[0] ^ in[1]) | unsigned(in[1] ^ in[2]);
                out[x] = in[0];
            }
            return differ == 0;
        }
        int x = 0;
#if defined(__SSE2__)
        // Sixteen pixels at a time: blue plus 255 - alpha, saturated, is the gray.
        const __m128i low = _mm_set1_epi32(0xff);
        const __m128i lowTwo = _mm_set1_epi32(0xffff);
        const __m128i ones = _mm_set1_epi32(-1);
        __m128i diff = _mm_setzero_si128();
        for (; x + 16 <= cw; x += 16, in += 64) {
            __m128i g[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
                diff = _mm_or_si128(
                    diff, _mm_and_si128(_mm_xor_si128(v, _mm_srli_epi32(v, 8)), lowTwo));
                const __m128i clear = _mm_srli_epi32(_mm_xor_si128(v, ones), 24);
                g[k] = _mm_and_si128(_mm_adds_epu8(v, clear), low);
            }
            const __m128i packed =
                _mm_packus_epi16(_mm_packs_epi32(g[0], g[1]), _mm_packs_epi32(g[2], g[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xffff)
            return false;
#endif
        for (; x < cw; ++x, in += 4) {
            std::uint32_t v;
            std::memcpy(&v, in, 4);
            differ |= (v ^ (v >> 8)) & 0xffffu;
            out[x] = over(v & 0xff, v >> 24);
        }
        return differ == 0;
    }
    // Makes row `y` from column `left`, `cw` wide, white, when the band is to be whitened.
    void whitenRow(int y, int left, int cw) const
    {
        if (whiten)
            std::memset(
                whiten + std::ptrdiff_t(y) * stride + std::ptrdiff_t(left) * bytesPerPixel(), 0xff,
                size_t(cw) * size_t(bytesPerPixel()));
    }
    // Row `y` from column `left`, `cw` wide, as packed R, G, B into `out`.
    void rgbRow(int y, int left, int cw, unsigned char* out) const
    {
        const unsigned char* in = row(y) + std::ptrdiff_t(left) * bytesPerPixel();
        if (gray) {
            for (int x = 0; x < cw; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
            return;
        }
        if (!bgra) {
            std::memcpy(out, in, size_t(cw) * 3);
            return;
        }
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, over white as in grayRow(), their red, green and blue packed
        // into twelve bytes; the two bytes written past them belong to the next pixel.
        const __m128i ones = _mm_set1_epi32(-1);
        const __m128i low = _mm_set1_epi32(0xff);
        const __m128i three = _mm_set1_epi64x(0xffffff);
        for (; x + 5 <= cw; x += 4, in += 16, out += 12) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i clear = _mm_srli_epi32(_mm_xor_si128(v, ones), 24);
            const __m128i s = _mm_adds_epu8(v,
                _mm_or_si128(
                    clear, _mm_or_si128(_mm_slli_epi32(clear, 8), _mm_slli_epi32(clear, 16))));
            // R, G, B in each lane's low three bytes, then two lanes to six bytes.
            const __m128i rgb = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(s, 16), low),
                _mm_or_si128(_mm_and_si128(s, _mm_set1_epi32(0xff00)),
                    _mm_slli_epi32(_mm_and_si128(s, low), 16)));
            const __m128i six = _mm_or_si128(
                _mm_and_si128(rgb, three), _mm_andnot_si128(three, _mm_srli_epi64(rgb, 8)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), six);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(six, 8));
        }
#endif
        for (; x < cw; ++x, in += 4, out += 3) {
            out[0] = over(in[2], in[3]);
            out[1] = over(in[1], in[3]);
            out[2] = over(in[0], in[3]);
        }
    }

private:
    // Premultiplied over white: c + (255 - a).
    static unsigned char over(unsigned c, unsigned a)
    {
        return static_cast<unsigned char>(std::min(255u, c + 255u - a));
    }
};

// A sheet of the job's document: its page's device, resources and content. An ended sheet
// becomes a page once the parts queued for it are placed.
struct Sheet {
    fz_device* dev = nullptr;
    pdf_obj* resources = nullptr;
    fz_buffer* contents = nullptr;
    fz_rect box = fz_empty_rect;
    fz_matrix base = fz_identity;  // device pixels to the sheet's points
    int clips = 0;
    int parts = 0;  // queued and not placed yet
    bool ended = false;
    bool translucent = false;  // something was drawn at an opacity below one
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
                // The old bytes go before the new are taken.
                data.reset();
                room = 0;
                data = std::make_unique_for_overwrite<unsigned char[]>(roomFor(n));
                room = roomFor(n);
            }
            size = n;
        }
        // As resize(), keeping the bytes there are.
        void grow(size_t n)
        {
            if (n > room) {
                std::unique_ptr<unsigned char[]> more =
                    std::make_unique_for_overwrite<unsigned char[]>(roomFor(n));
                std::memcpy(more.get(), data.get(), size);
                data = std::move(more);
                room = roomFor(n);
            }
            size = n;
        }
        // In steps of powers of two, so that the room suits later parts.
        static size_t roomFor(size_t n) { return std::bit_ceil(std::max<size_t>(n, 1 << 16)); }
    } rows;
    std::vector<unsigned char> packed;
    int w = 0, h = 0, colors = 3;
    fz_matrix place = fz_identity;  // the unit square to device pixels
    Sheet* sheet = nullptr;
    bool done = false;
    bool failed = false;
};

// Compresses `n` bytes at `data` into `out` as a zlib stream at libdeflate's fastest level
// (these are long runs of white between inked rows), with a compressor and room kept for the
// calling thread. The room grows to what the parts take, rather than to what they could.
bool deflateInto(const unsigned char* data, size_t n, std::vector<unsigned char>& out)
{
    thread_local struct Compressor {
        libdeflate_compressor* c = libdeflate_alloc_compressor(1);
        std::unique_ptr<unsigned char[]> room;
        size_t size = 0;
        ~Compressor() { libdeflate_free_compressor(c); }
    } s;
    if (!s.c)
        return false;
    const size_t bound = libdeflate_zlib_compress_bound(s.c, n);
    for (size_t want = std::min(bound, std::max<size_t>(s.size, n / 8 + (1 << 16)));;
         want = bound) {
        if (s.size < want) {
            s.room.reset();
            s.size = 0;
            s.room = std::make_unique_for_overwrite<unsigned char[]>(want);
            s.size = want;
        }
        const size_t packed = libdeflate_zlib_compress(s.c, data, n, s.room.get(), s.size);
        if (packed > 0) {
            out.assign(s.room.get(), s.room.get() + packed);
            return true;
        }
        if (s.size >= bound)
            return false;
    }
}

// Compresses the parts of bands on worker threads while the next band is drawn; the parts are
// placed into their sheets in the order they came.
class Packer {
public:
    Packer()
    {
        m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 2, 1, 8));
        m_pool.setExpiryTimeout(-1);
        m_helpers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2 - 1, 1, 3));
        m_helpers.setExpiryTimeout(-1);
    }
    ~Packer()
    {
        m_pool.waitForDone();
        m_helpers.waitForDone();
    }

    // How many pieces forEach() runs at once.
    int helpers() const { return m_helpers.maxThreadCount() + 1; }
    // Runs f(0) ... f(n - 1), those but the first on helper threads, and waits for them all. f
    // throws nothing.
    template <class F> void forEach(int n, const F& f)
    {
        int left = n - 1;
        std::mutex mutex;
        std::condition_variable done;
        for (int i = 1; i < n; ++i)
            m_helpers.start([&, i] {
                f(i);
                std::lock_guard<std::mutex> lock(mutex);
                if (--left == 0)
                    done.notify_all();
            });
        if (n > 0)
            f(0);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return left <= 0; });
    }

    // Called once the last part of an ended sheet is placed.
    std::function<void()> sheetDone;
    pdf_document* doc = nullptr;  // the job's document, which the parts go into

    // A part whose rows hold `bytes`, reusing the room of parts placed before.
    std::unique_ptr<Part> newPart(size_t bytes)
    {
        std::unique_ptr<Part> part = std::make_unique<Part>();
        part->rows = takeRows(bytes);
        return part;
    }

    // Room for `bytes`, from that of parts placed before: the smallest that is large enough,
    // else the largest.
    Part::Rows takeRows(size_t bytes)
    {
        Part::Rows rows;
        if (!m_spare.empty()) {
            size_t best = 0;
            for (size_t i = 1; i < m_spare.size(); ++i) {
                const size_t room = m_spare[i].room, bestRoom = m_spare[best].room;
                const bool fits = room >= bytes, bestFits = bestRoom >= bytes;
                if (fits != bestFits ? fits : (fits ? room < bestRoom : room > bestRoom))
                    best = i;
            }
            m_spareBytes -= m_spare[best].room;
            rows = std::move(m_spare[best]);
            m_spare[best] = std::move(m_spare.back());
            m_spare.pop_back();
        }
        rows.resize(bytes);
        return rows;
    }

    // Queues `part` for its sheet. Throws PdfError (placing an older part).
    void submit(std::unique_ptr<Part> part)
    {
        Part* raw = part.get();
        ++raw->sheet->parts;
        m_bytes += raw->rows.size;
        m_pending.push_back(std::move(part));
        m_pool.start([this, raw] {
            const bool ok = deflateInto(raw->rows.data.get(), raw->rows.size, raw->packed);
            std::lock_guard<std::mutex> lock(m_mutex);
            raw->failed = !ok;
            raw->done = true;
            m_changed.notify_all();
        });
        // Those compressed are placed; while too much is queued, the oldest are waited for.
        while (!m_pending.empty() &&
            (m_pending.size() > kMostParts || m_bytes > kMostBytes || oldestDone()))
            placeOldest();
    }

    // Keeps `rows` for a later part, within kMostBytes of room kept, the smallest going first.
    void recycle(Part::Rows&& rows)
    {
        m_spareBytes += rows.room;
        m_spare.push_back(std::move(rows));
        while (m_spareBytes > kMostBytes) {
            const auto smallest = std::min_element(m_spare.begin(), m_spare.end(),
                [](const Part::Rows& a, const Part::Rows& b) { return a.room < b.room; });
            m_spareBytes -= smallest->room;
            *smallest = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }

    bool pending() const { return !m_pending.empty(); }
    // The compressed bytes of the parts placed so far.
    size_t placedBytes() const { return m_placed; }

    // Places every queued part, waiting for those still being compressed. Throws PdfError.
    void placeAll()
    {
        while (!m_pending.empty())
            placeOldest();
    }

private:
    // What may wait to be compressed and placed: a few bands' parts, so that drawing seldom
    // waits for the workers.
    static constexpr size_t kMostParts = 64;
    static constexpr size_t kMostBytes = size_t(8) << 20;

    void placeOldest();
    bool oldestDone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.front()->done;
    }

    std::deque<std::unique_ptr<Part>> m_pending;
    size_t m_bytes = 0;  // of the rows queued
    size_t m_placed = 0;
    std::vector<Part::Rows> m_spare;
    size_t m_spareBytes = 0;  // their room
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QThreadPool m_helpers;  // read and whiten the bands' rows with the calling thread
    QThreadPool m_pool;     // last: its end waits for the workers before the rest goes
};

}  // namespace bands

namespace {

using bands::BandPixels;
using bands::Packer;
using bands::Part;

// Places an image of `colors` channels whose `length` bytes are compressed in `packed` on
// `sheet`, its unit square mapped to device pixels by `place`. The image object is made as it
// is, not through the sheet's device, which would decode each image to compare it with those
// made before; the sheet's content draws it in a clip of the whole sheet, which brings the
// device's matrix there and leaves its state as it was.
void placePacked(fz_context* ctx, pdf_document* doc, bands::Sheet& sheet,
    const unsigned char* packed, size_t length, int w, int h, int colors, const fz_matrix& place)
{
    fz_buffer* buffer = nullptr;
    pdf_obj* dict = nullptr;
    pdf_obj* image = nullptr;
    fz_path* path = nullptr;
    fz_var(buffer);
    fz_var(dict);
    fz_var(image);
    fz_var(path);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(ctx, packed, length);
        dict = pdf_new_dict(ctx, doc, 7);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, dict, PDF_NAME(Width), w);
        pdf_dict_put_int(ctx, dict, PDF_NAME(Height), h);
        pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace),
            colors == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
        pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
        pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        image = pdf_add_stream(ctx, doc, buffer, dict, 1);
        const int number = pdf_to_num(ctx, image);
        char name[48];
        fz_snprintf(name, sizeof name, "XObject/Img%d", number);
        pdf_dict_putp(ctx, sheet.resources, name, image);
        const fz_rect paper = fz_transform_rect(sheet.box, fz_invert_matrix(sheet.base));
        path = fz_new_path(ctx);
        fz_rectto(ctx, path, paper.x0, paper.y0, paper.x1, paper.y1);
        fz_clip_path(ctx, sheet.dev, path, 0, sheet.base, fz_infinite_rect);
        // An image's first row is at the top of its unit square.
        const fz_matrix m = fz_pre_translate(fz_pre_scale(place, 1, -1), 0, -1);
        if (sheet.translucent) {
            pdf_obj* opaque = pdf_dict_getp(ctx, sheet.resources, "ExtGState/QxOpaque");
            if (!opaque) {
                pdf_dict_putp_drop(
                    ctx, sheet.resources, "ExtGState/QxOpaque", pdf_new_dict(ctx, doc, 2));
                opaque = pdf_dict_getp(ctx, sheet.resources, "ExtGState/QxOpaque");
                pdf_dict_put_real(ctx, opaque, PDF_NAME(CA), 1);
                pdf_dict_put_real(ctx, opaque, PDF_NAME(ca), 1);
            }
            fz_append_string(ctx, sheet.contents, "/QxOpaque gs\n");
        }
        fz_append_printf(ctx, sheet.contents, "q %M cm /Img%d Do Q\n", &m, number);
        fz_pop_clip(ctx, sheet.dev);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, path);
        pdf_drop_obj(ctx, image);
        pdf_drop_obj(ctx, dict);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

}  // namespace

void bands::Packer::placeOldest()
{
    std::unique_ptr<Part> part = std::move(m_pending.front());
    m_pending.pop_front();
    m_bytes -= part->rows.size;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return part->done; });
    }
    Sheet& sheet = *part->sheet;
    --sheet.parts;
    recycle(std::move(part->rows));
    if (part->failed)
        throw PdfError(Status::Failed, std::string("cannot compress the band"));
    detail::guarded([&](fz_context* ctx) {
        placePacked(ctx, doc, sheet, part->packed.data(), part->packed.size(), part->w, part->h,
            part->colors, part->place);
    });
    m_placed += part->packed.size();
    if (sheet.ended && sheet.parts == 0 && sheetDone)
        sheetDone();
}

namespace {

// Rows [0, n) cut into `pieces` runs, for run `i`: its first row and one past its last.
std::pair<int, int> piece(int n, int pieces, int i)
{
    return {int(std::int64_t(n) * i / pieces), int(std::int64_t(n) * (i + 1) / pieces)};
}

// Queues rows [top, top + ch) of `band` from column `left`, `cw` wide, to be placed into the
// rectangle of device pixels that `place` maps the unit square to, as an image compressed on a
// worker (gray when every pixel is), so that the job's document holds each part compressed.
// The rows are read, and whitened after, in pieces on the packer's helpers.
void placeImage(Packer& packer, bands::Sheet& sheet, const BandPixels& band, int top, int left,
    int cw, int ch, const fz_matrix& place)
{
    std::unique_ptr<Part> part = packer.newPart(size_t(cw) * size_t(ch));
    part->sheet = &sheet;
    part->w = cw;
    part->h = ch;
    part->place = place;
    part->colors = 1;
    // Pieces of at least 64 rows and 64 KB.
    const int pieces = std::clamp(
        int(std::min<std::int64_t>(ch / 64, std::int64_t(cw) * ch / 65536)), 1, packer.helpers());
    // As gray, each row whitened once read, unless a row is not gray: then as R, G, B, the
    // rows read as gray (whitened already) spread to three channels.
    std::atomic<bool> colour {false};
    std::vector<unsigned char> gray(size_t(ch), 0);
    unsigned char* out = part->rows.data.get();
    packer.forEach(pieces, [&](int i) {
        const auto [r0, r1] = piece(ch, pieces, i);
        for (int r = r0; r < r1 && !colour.load(std::memory_order_relaxed); ++r) {
            if (!band.grayRow(top + r, left, cw, out + size_t(cw) * size_t(r))) {
                colour.store(true, std::memory_order_relaxed);
                break;
            }
            band.whitenRow(top + r, left, cw);
            gray[size_t(r)] = 1;
        }
    });
    if (colour) {
        Part::Rows rgb = packer.takeRows(size_t(cw) * 3 * size_t(ch));
        unsigned char* to = rgb.data.get();
        packer.forEach(pieces, [&](int i) {
            const auto [r0, r1] = piece(ch, pieces, i);
            for (int r = r0; r < r1; ++r) {
                unsigned char* row = to + size_t(cw) * 3 * size_t(r);
                if (gray[size_t(r)]) {
                    const unsigned char* g = out + size_t(cw) * size_t(r);
                    for (int x = 0; x < cw; ++x, row += 3)
                        row[0] = row[1] = row[2] = g[x];
                } else {
                    band.rgbRow(top + r, left, cw, row);
                    band.whitenRow(top + r, left, cw);
                }
            }
        });
        packer.recycle(std::move(part->rows));
        part->rows = std::move(rgb);
        part->colors = 3;
    }
    packer.submit(std::move(part));
}

// Places a band into `dest` on `sheet`, `spans` the room for its rows' spans. White paper takes
// no ink: only the runs of rows that hold something are placed, each cut to the columns that
// do, so a page of text sends (and compresses) a fraction of its pixels. Throws PdfError.
void placeBand(const BandPixels& band, const IntRect& dest, Packer& packer, bands::Sheet& sheet,
    std::vector<bands::Span>& spans)
{
    spans.resize(size_t(band.h));
    const int pieces = std::clamp(band.h / 64, 1, packer.helpers());
    packer.forEach(pieces, [&](int i) {
        const auto [y0, y1] = piece(band.h, pieces, i);
        for (int y = y0; y < y1; ++y)
            spans[size_t(y)] = band.span(y);
    });
    const float sx = float(dest.width()) / float(band.w);
    const float sy = float(dest.height()) / float(band.h);
    int y = 0;
    while (y < band.h) {
        while (y < band.h && spans[size_t(y)].empty())
            ++y;
        if (y == band.h)
            break;
        const int top = y;
        int bottom = y + 1;  // past the run's last row that holds something
        int left = band.w, right = 0;
        for (int gap = 0; y < band.h && gap < kJoinRows; ++y) {
            const bands::Span& s = spans[size_t(y)];
            if (s.empty()) {
                ++gap;
            } else {
                gap = 0;
                bottom = y + 1;
                left = std::min(left, s.first);
                right = std::max(right, s.last);
            }
        }
        y = bottom;
        const int cw = right - left;
        const int ch = bottom - top;
        const fz_matrix place = fz_concat(fz_scale(float(cw) * sx, float(ch) * sy),
            fz_translate(float(dest.x0) + float(left) * sx, float(dest.y0) + float(top) * sy));
        placeImage(packer, sheet, band, top, left, cw, ch, place);
    }
}

}  // namespace

namespace {

constexpr int kMaxResourceDepth = 16;

bool resourcesShowTransparency(fz_context* ctx, pdf_obj* resources, pdf_cycle_list* up, int depth);

// A graphics state that blends: a soft mask, alpha below 1 or a blend mode other than Normal.
bool stateBlends(fz_context* ctx, pdf_obj* state)
{
    pdf_obj* blend = pdf_dict_get(ctx, state, PDF_NAME(BM));
    const auto plain = [&](pdf_obj* name) {
        return pdf_name_eq(ctx, name, PDF_NAME(Normal)) ||
            (pdf_is_name(ctx, name) && std::strcmp(pdf_to_name(ctx, name), "Compatible") == 0);
    };
    if (pdf_is_array(ctx, blend)) {
        for (int i = 0, n = pdf_array_len(ctx, blend); i < n; ++i)
            if (!plain(pdf_array_get(ctx, blend, i)))
                return true;
    } else if (blend && !plain(blend)) {
        return true;
    }
    pdf_obj* mask = pdf_dict_get(ctx, state, PDF_NAME(SMask));
    if (mask && !pdf_name_eq(ctx, mask, PDF_NAME(None)))
        return true;
    for (pdf_obj* alpha :
        {pdf_dict_get(ctx, state, PDF_NAME(CA)), pdf_dict_get(ctx, state, PDF_NAME(ca))})
        if (pdf_is_number(ctx, alpha) && pdf_to_real(ctx, alpha) < 1)
            return true;
    return false;
}

// A resource that carries resources of its own (a form, a tiling pattern, a Type 3 font):
// whether they show transparency.
bool nestedShowTransparency(fz_context* ctx, pdf_obj* holder, pdf_cycle_list* up, int depth)
{
    if (depth >= kMaxResourceDepth)
        return true;  // too deep to tell: drawn as an image
    pdf_cycle_list here;
    if (pdf_cycle(ctx, &here, up, holder))
        return false;
    return resourcesShowTransparency(
        ctx, pdf_dict_get(ctx, holder, PDF_NAME(Resources)), &here, depth + 1);
}

// Whether what the resources name can show transparency: their graphics states, images with a
// soft mask, and the resources of their forms, patterns and Type 3 fonts. A transparency group
// alone (every cairo page has one) is drawn alike without a backdrop.
bool resourcesShowTransparency(fz_context* ctx, pdf_obj* resources, pdf_cycle_list* up, int depth)
{
    if (!pdf_is_dict(ctx, resources))
        return false;
    pdf_obj* states = pdf_dict_get(ctx, resources, PDF_NAME(ExtGState));
    for (int i = 0, n = pdf_dict_len(ctx, states); i < n; ++i)
        if (stateBlends(ctx, pdf_dict_get_val(ctx, states, i)))
            return true;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
        pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            if (pdf_dict_get(ctx, x, PDF_NAME(SMask)) ||
                pdf_dict_get_int(ctx, x, PDF_NAME(SMaskInData)) > 0)
                return true;
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form))) {
            if (nestedShowTransparency(ctx, x, up, depth))
                return true;
        }
    }
    pdf_obj* patterns = pdf_dict_get(ctx, resources, PDF_NAME(Pattern));
    for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
        pdf_obj* pattern = pdf_dict_get_val(ctx, patterns, i);
        if (stateBlends(ctx, pdf_dict_get(ctx, pattern, PDF_NAME(ExtGState))) ||
            nestedShowTransparency(ctx, pattern, up, depth))
            return true;
    }
    pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
        pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)) &&
            nestedShowTransparency(ctx, font, up, depth))
            return true;
    }
    return false;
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
        // The page's content alone: its annotations' appearances print as forms of their own.
        page = detail::loadPage(ctx, lock.core(), pageIndex);
        transparency =
            resourcesShowTransparency(ctx, pdf_page_resources(ctx, page), nullptr, 0) ? 1 : 0;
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

namespace {

// Drops what `sheet` holds.
void dropSheet(fz_context* ctx, bands::Sheet& sheet)
{
    if (sheet.dev) {
        fz_try(ctx)
        {
            fz_close_device(ctx, sheet.dev);
        }
        fz_catch(ctx) {}
    }
    fz_drop_device(ctx, sheet.dev);
    pdf_drop_obj(ctx, sheet.resources);
    fz_drop_buffer(ctx, sheet.contents);
    sheet.dev = nullptr;
    sheet.resources = nullptr;
    sheet.contents = nullptr;
}

// Closes the clips still open on `sheet` and makes it a page object of `doc`, a kid of its
// page tree; what the sheet holds is dropped either way. The page's object number.
int addPage(fz_context* ctx, pdf_document* doc, bands::Sheet& sheet)
{
    pdf_obj* page = nullptr;
    volatile int number = 0;
    fz_var(page);
    fz_try(ctx)
    {
        for (; sheet.clips > 0; --sheet.clips)
            fz_pop_clip(ctx, sheet.dev);
        fz_close_device(ctx, sheet.dev);
        page = pdf_add_page(ctx, doc, sheet.box, 0, sheet.resources, sheet.contents);
        pdf_dict_put(
            ctx, page, PDF_NAME(Parent), pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
        number = pdf_to_num(ctx, page);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
        dropSheet(ctx, sheet);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return number;
}

}  // namespace

namespace bands {

// Writes the job's document out while it is made: each object once it is complete, the page
// tree, the catalog and the cross-reference table at the end. An object written is dropped
// from the document, so that it holds little more than the sheets not yet written. Streams
// without a filter are compressed.
class Writer {
public:
    PrintDevice::Sink sink;

    ~Writer()
    {
        if (m_out)
            fz_drop_output(Context::ctx(), m_out);
        fz_drop_buffer(Context::ctx(), m_empty);
    }

    bool failed() const { return m_failed; }
    int64_t position() const { return m_position; }

    // Notes the objects written last: the catalog, the page tree and the document's
    // information, which change until the end.
    void start(fz_context* ctx, pdf_document* doc)
    {
        pdf_obj* trailer = pdf_trailer(ctx, doc);
        for (pdf_obj* last :
            {pdf_dict_get(ctx, trailer, PDF_NAME(Root)), pdf_dict_getp(ctx, trailer, "Root/Pages"),
                pdf_dict_get(ctx, trailer, PDF_NAME(Info))})
            if (pdf_is_indirect(ctx, last))
                m_last.push_back(pdf_to_num(ctx, last));
    }

    // Writes the objects made since the last call but those written last, and gives the sink
    // what is held back. Throws MuPDF errors.
    void flush(fz_context* ctx, pdf_document* doc)
    {
        open(ctx, doc);
        const int n = pdf_xref_len(ctx, doc);
        for (; m_next < n; ++m_next)
            if (std::find(m_last.begin(), m_last.end(), m_next) == m_last.end())
                write(ctx, doc, m_next);
        fz_flush_output(ctx, m_out);
    }

    // Writes what is left and the cross-reference table, and closes the output. `pages` are
    // the page objects, in order. Throws MuPDF errors.
    void finish(fz_context* ctx, pdf_document* doc, const std::vector<int>& pages)
    {
        pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_put_array(ctx, tree, PDF_NAME(Kids), int(pages.size()));
        for (const int page : pages)
            pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, doc, page, 0));
        pdf_dict_put_int(ctx, tree, PDF_NAME(Count), int64_t(pages.size()));
        flush(ctx, doc);
        for (const int last : m_last)
            write(ctx, doc, last);
        const int n = pdf_xref_len(ctx, doc);
        m_offsets.resize(size_t(n), -1);
        const int64_t table = fz_tell_output(ctx, m_out);
        fz_write_printf(ctx, m_out, "xref\n0 %d\n", n);
        // The free objects link to the next one, the last to object 0.
        auto nextFree = [&](int from) {
            for (int i = from + 1; i < n; ++i)
                if (m_offsets[size_t(i)] < 0)
                    return i;
            return 0;
        };
        fz_write_printf(ctx, m_out, "%010d 65535 f \n", nextFree(0));
        for (int i = 1; i < n; ++i) {
            if (m_offsets[size_t(i)] < 0)
                fz_write_printf(ctx, m_out, "%010d 00001 f \n", nextFree(i));
            else
                writeNumbered(ctx, "%010lld 00000 n \n", m_offsets[size_t(i)]);
        }
        pdf_obj* source = pdf_trailer(ctx, doc);
        pdf_obj* trailer = pdf_new_dict(ctx, doc, 3);
        fz_try(ctx)
        {
            pdf_dict_put_int(ctx, trailer, PDF_NAME(Size), n);
            for (pdf_obj* key : {PDF_NAME(Root), PDF_NAME(Info)})
                if (pdf_obj* value = pdf_dict_get(ctx, source, key))
                    pdf_dict_put(ctx, trailer, key, value);
            fz_write_string(ctx, m_out, "trailer\n");
            pdf_print_obj(ctx, m_out, trailer, 1, 0);
            writeNumbered(ctx, "\nstartxref\n%lld\n%%%%EOF\n", table);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, trailer);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        fz_close_output(ctx, m_out);
    }

private:
    void writeNumbered(fz_context* ctx, const char* format, int64_t value)
    {
        char text[64];
        std::snprintf(text, sizeof text, format, static_cast<long long>(value));
        fz_write_string(ctx, m_out, text);
    }
    static void put(fz_context* ctx, void* state, const void* data, size_t n)
    {
        Writer& w = *static_cast<Writer*>(state);
        bool taken = false;
        if (!w.m_failed) {
            try {
                taken = w.sink(static_cast<const char*>(data), n);
            } catch (...) {
                taken = false;
            }
        }
        if (!taken) {
            w.m_failed = true;
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the document");
        }
        w.m_position += int64_t(n);
    }
    static int64_t tell(fz_context*, void* state)
    {
        return static_cast<Writer*>(state)->m_position;
    }

    void open(fz_context* ctx, pdf_document* doc)
    {
        if (m_out)
            return;
        m_out = fz_new_output(ctx, 1 << 16, this, put, nullptr, nullptr);
        m_out->tell = tell;
        const int version = pdf_version(ctx, doc);
        fz_write_printf(
            ctx, m_out, "%%PDF-%d.%d\n%%\xC2\xB5\xC2\xB6\n\n", version / 10, version % 10);
    }

    // Writes object `num` (left out when free) and drops it from the document.
    void write(fz_context* ctx, pdf_document* doc, int num)
    {
        if (m_offsets.size() <= size_t(num))
            m_offsets.resize(size_t(num) + 1, -1);
        pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
        if (!entry || entry->type == 'f' || entry->type == 0)
            return;
        pdf_obj* obj = pdf_load_object(ctx, doc, num);
        pdf_obj* dict = nullptr;
        fz_buffer* raw = nullptr;
        fz_buffer* packed = nullptr;
        volatile bool stream = false;
        fz_var(dict);
        fz_var(raw);
        fz_var(packed);
        fz_try(ctx)
        {
            m_offsets[size_t(num)] = fz_tell_output(ctx, m_out);
            fz_write_printf(ctx, m_out, "%d 0 obj\n", num);
            if (!pdf_obj_num_is_stream(ctx, doc, num)) {
                pdf_print_obj(ctx, m_out, obj, 1, 0);
                fz_write_string(ctx, m_out, "\nendobj\n\n");
            } else {
                stream = true;
                raw = entry->stm_buf ? fz_keep_buffer(ctx, entry->stm_buf)
                                     : pdf_load_raw_stream_number(ctx, doc, num);
                dict = pdf_copy_dict(ctx, obj);
                const unsigned char* data = nullptr;
                size_t length = fz_buffer_storage(ctx, raw, const_cast<unsigned char**>(&data));
                if (!pdf_dict_get(ctx, dict, PDF_NAME(Filter)) && length > 0) {
                    packed = deflated(ctx, data, length);
                    length = fz_buffer_storage(ctx, packed, const_cast<unsigned char**>(&data));
                    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                    pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
                }
                pdf_dict_put_int(ctx, dict, PDF_NAME(Length), int64_t(length));
                pdf_print_obj(ctx, m_out, dict, 1, 0);
                fz_write_string(ctx, m_out, "\nstream\n");
                fz_write_data(ctx, m_out, data, length);
                fz_write_string(ctx, m_out, "\nendstream\nendobj\n\n");
            }
        }
        fz_always(ctx)
        {
            fz_drop_buffer(ctx, packed);
            fz_drop_buffer(ctx, raw);
            pdf_drop_obj(ctx, dict);
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        // A stream's data goes; the object stays, so that references to it still resolve.
        if (stream)
            forget(ctx, doc, num);
    }

    // Drops the data of stream `num`, which no longer reads as an image.
    void forget(fz_context* ctx, pdf_document* doc, int num)
    {
        if (!m_empty)
            m_empty = fz_new_buffer(ctx, 1);
        pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
        fz_try(ctx)
        {
            pdf_update_stream(ctx, doc, ref, m_empty, 1);
            pdf_dict_del(ctx, ref, PDF_NAME(Subtype));
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, ref);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    }

    static fz_buffer* deflated(fz_context* ctx, const unsigned char* data, size_t n)
    {
        uLongf room = compressBound(uLong(n));
        fz_buffer* out = fz_new_buffer(ctx, size_t(room));
        if (compress2(out->data, &room, data, uLong(n), Z_DEFAULT_COMPRESSION) != Z_OK) {
            fz_drop_buffer(ctx, out);
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot compress a stream");
        }
        out->len = size_t(room);
        return out;
    }

    fz_output* m_out = nullptr;
    fz_buffer* m_empty = nullptr;  // the data of the streams written
    int64_t m_position = 0;        // bytes given to the sink
    bool m_failed = false;
    std::vector<int64_t> m_offsets;  // by object number: where written, -1 when not
    std::vector<int> m_last;         // written at the end
    int m_next = 1;                  // the objects before are written
};

}  // namespace bands

struct PrintDevice::Impl {
    Document job;                 // the job's document, made with its first sheet
    pdf_document* doc = nullptr;  // its MuPDF document
    // Pages and forms are copied into the job's document as form XObjects with their own
    // resources, so that fonts, images and patterns stay as they are; one copier per source
    // document, so that what its pages share is copied once.
    std::unique_ptr<ObjectCopier> copier;
    std::weak_ptr<detail::DocCore> copierSource;
    std::map<int, int> pageForms;  // source page index -> form object of the job
    std::map<int, bool> ocgs;      // optional content group of the job -> hidden in print
    // The sheets not yet added as pages, in order: the open one last.
    std::deque<std::unique_ptr<bands::Sheet>> sheets;
    bands::Sheet* open = nullptr;
    fz_font* font = nullptr;
    fz_matrix base = fz_identity;  // device pixels to the sheet's points
    int sheetCount = 0;
    bool finished = false;
    std::vector<bands::Span> spans;  // a band's rows
    std::vector<int> pages;          // the page objects written, in order
    bands::Writer writer;            // writes the document out as its sheets end
    QByteArray bytes;                // the document's bytes, without a sink of the caller's
    bool ownSink = true;
    bands::Packer packer;  // compresses the bands' images

    ~Impl()
    {
        fz_context* ctx = Context::ctx();
        // An unfinished document is thrown away, its sheets before it.
        for (const std::unique_ptr<bands::Sheet>& sheet : sheets)
            dropSheet(ctx, *sheet);
        copier.reset();
        fz_drop_font(ctx, font);
    }

    void requireSheet() const
    {
        if (!open)
            throw PdfError(Status::InvalidArgument, std::string("no sheet is open"));
    }

    fz_device* dev() const { return open->dev; }

    // The copier of objects of `source` into the job's document. Caller holds its lock.
    ObjectCopier& copierFor(const Document& source);
    // Notes the print visibility of the optional content groups of `source` copied so far.
    void noteOptionalContent(fz_context* ctx, pdf_document* source);
    // Draws the job's form `form` on the open sheet with `ctm`, clipped to `area` in the space
    // "Do" draws it in. Throws PdfError.
    void placeForm(int form, const fz_rect& area, const fz_matrix& ctm);
    // Gives the job's document the optional content its copies use, each group on or off as
    // printing shows it.
    void writeOptionalContent(fz_context* ctx);

    // Adds the ended sheets whose parts are all placed as pages, in order, and writes them
    // out. Throws PdfError.
    void addEnded()
    {
        bool added = false;
        while (!sheets.empty() && sheets.front()->ended && sheets.front()->parts == 0) {
            const std::unique_ptr<bands::Sheet> sheet = std::move(sheets.front());
            sheets.pop_front();
            pages.push_back(
                detail::guarded([&](fz_context* ctx) { return addPage(ctx, doc, *sheet); }));
            added = true;
        }
        if (added)
            write([&](fz_context* ctx) { writer.flush(ctx, doc); });
    }

    // Runs a step of writing the document; a failure to write is reported as such. Throws
    // PdfError.
    template <class F> void write(F&& f)
    {
        if (writer.failed())
            throw PdfError(Status::Failed, std::string("cannot write the document"));
        try {
            detail::guarded(f, Status::Failed);
        } catch (const PdfError&) {
            if (writer.failed())
                throw PdfError(Status::Failed, std::string("cannot write the document"));
            throw;
        }
    }

    // Requires the open sheet and places the bands queued: what is drawn next goes over them.
    void drawNext()
    {
        requireSheet();
        if (packer.pending()) {
            packer.placeAll();
            addEnded();
        }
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

void PrintDevice::Impl::writeOptionalContent(fz_context* ctx)
{
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj* properties = pdf_dict_put_dict(ctx, root, PDF_NAME(OCProperties), 2);
    pdf_obj* all = pdf_dict_put_array(ctx, properties, PDF_NAME(OCGs), int(ocgs.size()));
    pdf_obj* config = pdf_dict_put_dict(ctx, properties, PDF_NAME(D), 2);
    pdf_obj* on = pdf_dict_put_array(ctx, config, PDF_NAME(ON), 1);
    pdf_obj* off = pdf_dict_put_array(ctx, config, PDF_NAME(OFF), 1);
    for (const auto& [number, hidden] : ocgs) {
        pdf_array_push_drop(ctx, all, pdf_new_indirect(ctx, doc, number, 0));
        pdf_array_push_drop(ctx, hidden ? off : on, pdf_new_indirect(ctx, doc, number, 0));
    }
}

PrintDevice::PrintDevice()
    : d(std::make_unique<Impl>())
{
    // A sheet becomes a page as soon as its bands are placed, so that the document's objects
    // come in the same order whenever the workers finish.
    d->packer.sheetDone = [s = d.get()] { s->addEnded(); };
    d->writer.sink = [s = d.get()](const char* data, std::size_t n) {
        s->bytes.append(data, qsizetype(n));
        return true;
    };
}

void PrintDevice::setSink(Sink sink)
{
    if (d->sheetCount > 0 || d->finished)
        throw PdfError(Status::InvalidArgument, std::string("the document has begun"));
    if (!sink)
        throw PdfError(Status::InvalidArgument, std::string("no sink"));
    d->writer.sink = std::move(sink);
    d->ownSink = false;
}

PrintDevice::~PrintDevice() = default;

bool PrintDevice::sheetOpen() const
{
    return d->open != nullptr;
}

int PrintDevice::sheets() const
{
    return d->sheetCount;
}

void PrintDevice::beginSheet(
    int paperWidth, int paperHeight, int dpiX, int dpiY, int offsetX, int offsetY)
{
    if (d->finished || d->open)
        throw PdfError(Status::InvalidArgument, std::string("a sheet is open"));
    if (paperWidth <= 0 || paperHeight <= 0 || dpiX <= 0 || dpiY <= 0)
        throw PdfError(Status::InvalidArgument, std::string("no paper"));
    Impl& s = *d;
    if (!s.doc) {
        s.job = Document::createBlank();
        s.doc = detail::coreOf(s.job)->doc;
        s.packer.doc = s.doc;
        detail::guarded([&](fz_context* ctx) { s.writer.start(ctx, s.doc); });
    }
    s.sheets.push_back(std::make_unique<bands::Sheet>());
    bands::Sheet& made = *s.sheets.back();
    made.box = {0, 0, paperWidth * 72.0f / float(dpiX), paperHeight * 72.0f / float(dpiY)};
    fz_context* ctx = Context::ctx();
    fz_try(ctx)
    {
        made.dev = pdf_page_write(ctx, s.doc, made.box, &made.resources, &made.contents);
    }
    fz_catch(ctx)
    {
        dropSheet(ctx, made);
        s.sheets.pop_back();
        detail::throwCaught(ctx, Status::Failed);
    }
    s.open = &made;
    s.base = fz_concat(fz_translate(float(offsetX), float(offsetY)),
        fz_scale(72.0f / float(dpiX), 72.0f / float(dpiY)));
    made.base = s.base;
    ++s.sheetCount;
}

void PrintDevice::endSheet()
{
    d->requireSheet();
    Impl& s = *d;
    // The sheet becomes a page (its clips closed) once its bands are placed.
    s.open->ended = true;
    s.open = nullptr;
    s.addEnded();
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
        fz_clip_path(ctx, s.dev(), path, 0, s.base, fz_infinite_rect);
        ++s.open->clips;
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
    Impl& s = *d;
    if (s.open->clips == 0)
        return;
    detail::guarded([&](fz_context* ctx) { fz_pop_clip(ctx, s.dev()); });
    --s.open->clips;
}

namespace {

// The rectangle `m` maps `r` to.
fz_rect mapped(const fz_rect& r, const fz_matrix& m)
{
    return fz_transform_rect(r, m);
}

}  // namespace

ObjectCopier& PrintDevice::Impl::copierFor(const Document& source)
{
    const std::shared_ptr<detail::DocCore> core = detail::coreOf(source);
    if (!copier || copierSource.lock() != core) {
        copier = std::make_unique<ObjectCopier>(job);
        copierSource = core;
        pageForms.clear();
    }
    return *copier;
}

void PrintDevice::Impl::noteOptionalContent(fz_context* ctx, pdf_document* source)
{
    pdf_obj* groups = pdf_dict_getp(ctx, pdf_trailer(ctx, source), "Root/OCProperties/OCGs");
    const int n = pdf_array_len(ctx, groups);
    for (int i = 0; i < n; ++i) {
        pdf_obj* group = pdf_array_get(ctx, groups, i);
        const int copied = pdf_is_indirect(ctx, group) ? copier->mapped(pdf_to_num(ctx, group)) : 0;
        if (copied > 0 && !ocgs.count(copied))
            ocgs[copied] = pdf_is_ocg_hidden(ctx, source, nullptr, "Print", group) != 0;
    }
}

void PrintDevice::Impl::placeForm(int form, const fz_rect& area, const fz_matrix& ctm)
{
    fz_context* ctx = Context::ctx();
    fz_path* path = nullptr;
    fz_var(path);
    fz_try(ctx)
    {
        char name[48];
        fz_snprintf(name, sizeof name, "XObject/QxForm%d", form);
        pdf_dict_putp_drop(ctx, open->resources, name, pdf_new_indirect(ctx, doc, form, 0));
        // Clipping to the form's area ends the text open on the device and gives the content
        // the device's matrix, so that the form is drawn with `ctm` and the device's state is
        // back as it was after it.
        path = fz_new_path(ctx);
        fz_rectto(ctx, path, area.x0, area.y0, area.x1, area.y1);
        fz_clip_path(ctx, open->dev, path, 0, ctm, fz_infinite_rect);
        fz_append_printf(ctx, open->contents, "/QxForm%d Do\n", form);
        fz_pop_clip(ctx, open->dev);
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

void PrintDevice::runPageContents(
    const Document& document, int pageIndex, const Matrix& userToDevice)
{
    d->drawNext();
    Impl& s = *d;
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    const detail::PageSpace space = detail::pageSpace(ctx, lock.core(), pageIndex);
    // The form is drawn in the page's user space; its box is the crop box there.
    const fz_matrix ctm = fz_concat(detail::toFz(userToDevice), s.base);
    const fz_rect box = mapped(space.bounds, fz_invert_matrix(space.userToPage));
    ObjectCopier& copier = s.copierFor(document);
    int form = 0;
    if (const auto known = s.pageForms.find(pageIndex); known != s.pageForms.end()) {
        form = known->second;
    } else {
        // The page's content as one form of its crop box, with its resources and group.
        pdf_obj* resources = nullptr;
        pdf_obj* group = nullptr;
        fz_buffer* content = nullptr;
        pdf_page* page = nullptr;
        fz_var(resources);
        fz_var(group);
        fz_var(content);
        fz_var(page);
        fz_try(ctx)
        {
            page = detail::loadPage(ctx, lock.core(), pageIndex);
            resources = pdf_keep_obj(ctx, pdf_page_resources(ctx, page));
            group = pdf_keep_obj(ctx, pdf_page_group(ctx, page));
            content = fz_new_buffer(ctx, 1024);
            pdf_obj* contents = pdf_page_contents(ctx, page);
            const int parts = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
            for (int i = 0; i < parts; ++i) {
                pdf_obj* part =
                    pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
                if (!pdf_is_stream(ctx, part))
                    continue;
                fz_buffer* bytes = pdf_load_stream(ctx, part);
                fz_append_buffer(ctx, content, bytes);
                fz_drop_buffer(ctx, bytes);
                fz_append_byte(ctx, content, '\n');
            }
        }
        fz_always(ctx)
        {
            fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        }
        fz_catch(ctx)
        {
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, group);
            fz_drop_buffer(ctx, content);
            detail::throwCaught(ctx, Status::Damaged);
        }
        const std::shared_ptr<detail::DocCore> core = detail::coreOf(document);
        const Object sourceResources = detail::ObjectAccess::adopt(resources, core);
        const Object sourceGroup = detail::ObjectAccess::adopt(group, core);
        struct Held {
            fz_buffer* buffer;
            ~Held() { fz_drop_buffer(Context::ctx(), buffer); }
        } held {content};
        const Object copiedResources = copier.copy(sourceResources);
        const Object copiedGroup = copier.copy(sourceGroup);
        form = detail::guarded([&](fz_context* c) {
            pdf_obj* xobj = pdf_new_xobject(c, s.doc, box, fz_identity,
                detail::ObjectAccess::raw(copiedResources), held.buffer);
            if (!copiedGroup.isNull())
                pdf_dict_put(c, xobj, PDF_NAME(Group), detail::ObjectAccess::raw(copiedGroup));
            const int number = pdf_to_num(c, xobj);
            pdf_drop_obj(c, xobj);
            return number;
        });
        s.pageForms[pageIndex] = form;
        detail::guarded([&](fz_context* c) { s.noteOptionalContent(c, lock.doc()); });
    }
    s.placeForm(form, box, ctm);
}

void PrintDevice::runForm(const Document& document, const Object& form, const Matrix& formToDevice)
{
    d->drawNext();
    Impl& s = *d;
    detail::DocLock lock(detail::coreOf(document));
    pdf_obj* xobj = detail::formStreamOf(document, form);
    const fz_matrix ctm = fz_concat(detail::toFz(formToDevice), s.base);
    // Where the form draws: its BBox through its Matrix, as "Do" draws it.
    const fz_rect area = detail::guarded([&](fz_context* c) {
        return mapped(pdf_dict_get_rect(c, xobj, PDF_NAME(BBox)),
            pdf_dict_get_matrix(c, xobj, PDF_NAME(Matrix)));
    });
    const int number = detail::guarded([&](fz_context* c) {
        return pdf_is_indirect(c, xobj) ? pdf_to_num(c, xobj) : pdf_obj_parent_num(c, xobj);
    });
    const int copied =
        number > 0 ? s.copierFor(document).copyIndirect(Object::reference(document, number)) : 0;
    if (copied <= 0)
        throw PdfError(Status::Damaged, std::string("the form cannot be copied"));
    detail::guarded([&](fz_context* c) { s.noteOptionalContent(c, lock.doc()); });
    s.placeForm(copied, area, ctm);
}

void PrintDevice::drawBitmap(const Bitmap& bitmap, const IntRect& dest)
{
    d->requireSheet();
    if (bitmap.isNull() || dest.isEmpty())
        return;
    Impl& s = *d;
    const BandPixels band {
        bitmap.data(), bitmap.width(), bitmap.height(), std::ptrdiff_t(bitmap.stride()), true};
    placeBand(band, dest, s.packer, *s.open, s.spans);
    s.addEnded();
}

void PrintDevice::drawBand(Bitmap& band, int rows, const IntRect& dest, bool gray)
{
    d->requireSheet();
    rows = std::min(rows, band.height());
    if (band.isNull() || rows <= 0)
        return;
    Impl& s = *d;
    const std::ptrdiff_t stride = gray ? band.width() : band.stride();
    const auto whitenAll = [&] { std::memset(band.data(), 0xff, size_t(stride) * size_t(rows)); };
    if (dest.isEmpty()) {
        whitenAll();
        return;
    }
    BandPixels pixels {band.data(), band.width(), rows, stride, !gray};
    pixels.whiten = band.data();
    pixels.gray = gray;
    try {
        placeBand(pixels, dest, s.packer, *s.open, s.spans);
        s.addEnded();
    } catch (...) {
        // What was left unplaced is whitened too.
        whitenAll();
        throw;
    }
}

void PrintDevice::drawRgb(
    const std::uint8_t* pixels, int width, int height, int stride, const IntRect& dest)
{
    d->requireSheet();
    if (!pixels || width <= 0 || height <= 0 || stride < width * 3 || dest.isEmpty())
        return;
    Impl& s = *d;
    const BandPixels band {pixels, width, height, stride, false};
    placeBand(band, dest, s.packer, *s.open, s.spans);
    s.addEnded();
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
        s.open->translucent = s.open->translucent || opacity < 1.0f;
        fz_fill_image(
            ctx, s.dev(), image, ctm, std::clamp(opacity, 0.0f, 1.0f), fz_default_color_params);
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
        s.open->translucent = s.open->translucent || opacity < 1.0f;
        fz_fill_text(ctx, s.dev(), run, ctm, fz_device_rgb(ctx), colour,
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
        strokeBlack(ctx, s.dev(), path, s.base);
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
        strokeBlack(ctx, s.dev(), path, s.base);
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
            ctx, s.dev(), run, s.base, fz_device_gray(ctx), black, 1.0f, fz_default_color_params);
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
    if (s.open)
        endSheet();
    if (!s.doc || s.sheetCount == 0 || s.finished)
        throw PdfError(Status::InvalidArgument, std::string("the document has no sheets"));
    s.finished = true;
    s.packer.placeAll();
    s.addEnded();
    if (!s.ocgs.empty())
        detail::guarded([&](fz_context* ctx) { s.writeOptionalContent(ctx); });
    s.write([&](fz_context* ctx) { s.writer.finish(ctx, s.doc, s.pages); });
    return s.ownSink ? std::move(s.bytes) : QByteArray();
}

}  // namespace qx::pdfcore
