// The page drawn as image bands, for the print job and its benchmark.
#include "print/print_bands.h"

#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render_usage.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kBandRows = 1024;
constexpr int kSliceMs = 70;  // a rendering slice between two looks at the cancel flag

// How many bands of a page are drawn at once: a few, leaving processors to place and
// compress them.
int bandsAtOnce()
{
    return std::clamp(QThread::idealThreadCount() / 3, 1, 4);
}

// What MuPDF may keep of decoded images and fonts for one slot's reading.
constexpr std::size_t kReaderStore = std::size_t(64) << 20;

}  // namespace

namespace qx::print {

struct BandReader {
    qx::pdfcore::Document source;  // the document read again
    std::unique_ptr<qx::pdfcore::ContextFamily> family;
    qx::pdfcore::Document copy;
    qx::pdfcore::PageDrawing drawing;

    // Without a copy when `doc` cannot be read again (it is not tried again for it).
    static std::unique_ptr<BandReader> of(const qx::pdfcore::Document& doc)
    {
        auto reader = std::make_unique<BandReader>();
        reader->source = doc;
        try {
            reader->family = std::make_unique<qx::pdfcore::ContextFamily>(kReaderStore);
            reader->copy = doc.openUnchangedCopy(*reader->family);
        } catch (const qx::pdfcore::PdfError&) {
            reader->copy = qx::pdfcore::Document();
        }
        return reader;
    }

    ~BandReader()
    {
        if (!family)
            return;
        // What the copy holds goes in its own family, before the family.
        try {
            const qx::pdfcore::ContextScope scope(*family);
            drawing = qx::pdfcore::PageDrawing();
            if (!copy.isNull())
                copy.close();
            copy = qx::pdfcore::Document();
        } catch (const qx::pdfcore::PdfError&) {
            // Out of memory for a context: what the copy holds is left, not dropped wrongly.
            (void)family.release();
            new qx::pdfcore::Document(std::move(copy));
            new qx::pdfcore::PageDrawing(std::move(drawing));
        }
    }
};

// What a band drawn ahead was drawn for: used when the page printed next is that page, placed
// alike, else dropped.
struct BandAhead {
    qx::pdfcore::Document doc;
    int page = -1;
    int band = 0;
    qx::pdfcore::Matrix toDevice;
    qx::pdfcore::IntRect area;
    bool grayBands = false;
    std::unique_ptr<qx::pdfcore::RenderJob> render;

    bool isFor(const qx::pdfcore::Document& d, int p, const qx::pdfcore::Matrix& m,
        const qx::pdfcore::IntRect& a, bool gray) const
    {
        return doc == d && page == p && gray == grayBands && a.x0 == area.x0 && a.y0 == area.y0 &&
            a.x1 == area.x1 && a.y1 == area.y1 && m.a == toDevice.a && m.b == toDevice.b &&
            m.c == toDevice.c && m.d == toDevice.d && m.e == toDevice.e && m.f == toDevice.f;
    }
};

BandSlot::BandSlot() = default;
BandSlot::~BandSlot() = default;
BandSlot::BandSlot(BandSlot&&) noexcept = default;
BandSlot& BandSlot::operator=(BandSlot&&) noexcept = default;

bool printBands(qx::pdfcore::PrintDevice& device, const qx::pdfcore::Document& doc, int page,
    const qx::pdfcore::PageDrawing& drawing, const qx::pdfcore::Matrix& toDevice,
    const qx::pdfcore::IntRect& area, bool content, std::vector<BandSlot>& kept,
    const BandHooks& hooks)
{
    const int x0 = area.x0;
    const int y0 = area.y0;
    const int x1 = area.x1;
    const int y1 = area.y1;
    auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(); };
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0)
        return false;
    const int bands = (height + kBandRows - 1) / kBandRows;
    // Bands of one height, so that those drawn at once take alike.
    const int bandRows = (height + bands - 1) / bands;
    // The bands are drawn from the page's drawing on threads of their own, a few at once, each
    // into its own pixels, in slices of kSliceMs with the cancel check asked between them, and
    // placed in order.
    const int rowsAtMost = std::min(height, bandRows);
    const int atOnce = std::min(bands, hooks.bandsAtOnce > 0 ? hooks.bandsAtOnce : bandsAtOnce());
    // Bands drawn at once draw from readings of their own, and one more band is drawn while
    // those before it are placed; one at a time, they draw from the document.
    const bool ownReaders = content && atOnce > 1;
    const int slotCount = ownReaders ? std::min(bands, atOnce + 1) : atOnce;
    if (int(kept.size()) < slotCount)
        kept.resize(std::size_t(slotCount));
    // Bands drawn ahead for this page, placed as it is, are taken; the others go (before the
    // pixels they draw into may be made anew).
    std::vector<std::unique_ptr<qx::pdfcore::RenderJob>> renders(
        static_cast<std::size_t>(slotCount));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::unique_ptr<BandAhead> ahead = std::move(kept[i].ahead);
        if (ahead && content && int(i) < atOnce && ahead->band == int(i) + 1 &&
            ahead->isFor(doc, page, toDevice, area, hooks.grayBands))
            renders[i] = std::move(ahead->render);
    }
    for (int i = 0; i < slotCount; ++i) {
        BandSlot& b = kept[std::size_t(i)];
        if (renders[std::size_t(i)])
            continue;
        if (ownReaders && i < atOnce && (!b.reader || b.reader->source != doc))
            b.reader = BandReader::of(doc);
        if (b.pixels.width() != width || b.pixels.height() < rowsAtMost) {
            // The old pixels go before the new are taken; those are made white as they are
            // first drawn on (gray bands take a quarter of them).
            b.pixels = qx::pdfcore::Bitmap();
            b.pixels = qx::pdfcore::Bitmap::uninitialised(width, rowsAtMost);
            if (b.pixels.isNull())
                throw qx::pdfcore::PdfError(
                    qx::pdfcore::Status::OutOfMemory, std::string("cannot allocate the band"));
            b.white = 0;
        }
    }
    auto topOf = [&](int k) { return y0 + (k - 1) * bandRows; };
    auto toBandOf = [&](int k) {
        return qx::pdfcore::Matrix::concat(
            toDevice, qx::pdfcore::Matrix::translate(float(-x0), float(-topOf(k))));
    };
    // Band k (from 1) of page `at` is drawn into the pixels of slot (k - 1) % slotCount, from
    // the reading of slot (k - 1) % atOnce, the job kept in `render`; the renders still running
    // when this ends are cancelled and waited for, but for those drawing ahead.
    auto startOf = [&](int k, int at, std::unique_ptr<qx::pdfcore::RenderJob>& render) {
        BandSlot& b = kept[std::size_t((k - 1) % slotCount)];
        const std::size_t white = b.white;
        b.whiteBefore = white;
        b.white = 0;
        if (!content) {
            // Only what the hooks draw: on white.
            const std::size_t all = b.pixels.byteCount();
            if (white < all)
                std::memset(b.pixels.data() + white, 0xff, all - white);
            return;
        }
        qx::pdfcore::RenderOptions options;
        options.matrix = toBandOf(k);
        options.clip = qx::pdfcore::IntRect {0, 0, width, std::min(bandRows, y1 - topOf(k))};
        options.flags = qx::pdfcore::RenderPrintUsage;
        render.reset();
        const qx::pdfcore::RenderTarget target {
            b.pixels.data(), b.pixels.stride(), hooks.grayBands, white};
        const BandReader* reader = kept[std::size_t((k - 1) % atOnce)].reader.get();
        if (ownReaders && reader && !reader->copy.isNull())
            render = std::make_unique<qx::pdfcore::RenderJob>(
                reader->copy, at, options, reader->drawing, target, reader->family.get());
        else
            render = std::make_unique<qx::pdfcore::RenderJob>(doc, at, options, drawing, target);
        render->continueRendering(0);
    };
    auto start = [&](int k) { startOf(k, page, renders[std::size_t((k - 1) % slotCount)]); };
    // A slot and its reading with nothing more of this page draw the band of the next page that
    // would take them, that page taken to be placed as this one.
    const int next = page + 1;
    const bool drawAhead = ownReaders && next < doc.pageCount();
    // The next band of a reading starts once its last is drawn, into a slot already placed,
    // when there are more slots than readings; else once its last is placed.
    const bool startEarly = slotCount > atOnce;
    for (int k = 1; k <= atOnce; ++k)
        if (!renders[std::size_t(k - 1)])
            start(k);
    for (int k = 1; k <= bands; ++k) {
        if (cancelled())
            return true;
        const int top = topOf(k);
        const int rows = std::min(bandRows, y1 - top);
        BandSlot& b = kept[std::size_t((k - 1) % slotCount)];
        qx::pdfcore::Bitmap& pixels = b.pixels;
        if (content) {
            qx::pdfcore::RenderJob& render = *renders[std::size_t((k - 1) % slotCount)];
            qx::pdfcore::RenderStatus status = qx::pdfcore::RenderStatus::ToBeContinued;
            while ((status = render.continueRendering(kSliceMs)) ==
                qx::pdfcore::RenderStatus::ToBeContinued) {
                if (cancelled())
                    render.cancel();
            }
            if (status == qx::pdfcore::RenderStatus::Cancelled)
                return true;
            if (status == qx::pdfcore::RenderStatus::Failed)
                throw qx::pdfcore::PdfError(
                    qx::pdfcore::Status::Damaged, std::string("the page could not be drawn"));
        }
        if (startEarly && k + atOnce <= bands)
            start(k + atOnce);
        const bool gray = content && renders[std::size_t((k - 1) % slotCount)]->drewGray();
        if (hooks.drawn && !gray)
            hooks.drawn(pixels, rows, toBandOf(k));
        device.drawBand(pixels, rows, {x0, top, x1, top + rows}, gray);
        // White again as far as it was drawn on, and as it was beyond.
        const std::size_t used = std::size_t(gray ? width : pixels.stride()) * std::size_t(rows);
        b.white = content ? std::max(b.whiteBefore, used) : pixels.byteCount();
        const int s = (k - 1) % slotCount;
        const BandReader* reader = kept[std::size_t(s)].reader.get();
        if (drawAhead && s == (k - 1) % atOnce && k + slotCount > bands && k + atOnce > bands &&
            reader && !reader->copy.isNull()) {
            auto band = std::make_unique<BandAhead>();
            band->doc = doc;
            band->page = next;
            band->band = s + 1;
            band->toDevice = toDevice;
            band->area = area;
            band->grayBands = hooks.grayBands;
            renders[std::size_t(s)].reset();
            startOf(s + 1, next, band->render);
            b.ahead = std::move(band);
        }
        if (hooks.placed)
            hooks.placed(k, bands);
        if (!startEarly && k + atOnce <= bands)
            start(k + atOnce);
    }
    return false;
}

}  // namespace qx::print
