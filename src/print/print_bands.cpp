// The page drawn as image bands, for the print job and its benchmark.
#include "print/print_bands.h"

#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/print_device.h"
#include "pdfcore/render_usage.h"

#include <QThread>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kBandRows = 1024;
constexpr int kSliceMs = 70;  // a rendering slice between two looks at the cancel flag

// How many bands of a page are drawn at once: a few, leaving processors to compress them.
int bandsAtOnce()
{
    if (qEnvironmentVariableIsSet("QX_AT_ONCE"))
        return qEnvironmentVariableIntValue("QX_AT_ONCE");
    return std::clamp(QThread::idealThreadCount() / 4, 1, 2);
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

    // Null when `doc` cannot be read again.
    static std::unique_ptr<BandReader> of(const qx::pdfcore::Document& doc)
    {
        auto reader = std::make_unique<BandReader>();
        try {
            reader->family = std::make_unique<qx::pdfcore::ContextFamily>(kReaderStore);
            reader->copy = doc.openUnchangedCopy(*reader->family);
        } catch (const qx::pdfcore::PdfError&) {
            return nullptr;
        }
        if (reader->copy.isNull())
            return nullptr;
        reader->source = doc;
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
    // The bands are drawn from the page's drawing on threads of their own, a few at once, each
    // into its own pixels, in slices of kSliceMs with the cancel check asked between them, and
    // placed in order.
    const int rowsAtMost = std::min(height, kBandRows);
    const int atOnce = std::min(bands, bandsAtOnce());
    // Bands drawn at once draw from readings of their own; one at a time from the document.
    // With readings of their own, a band is drawn while those before it are placed.
    const bool ownReaders = content && atOnce > 1 && !qEnvironmentVariableIsSet("QX_SHARED");
    const int extra = qEnvironmentVariableIsSet("QX_EXTRA") ? qEnvironmentVariableIntValue("QX_EXTRA") : atOnce;
    const int slotCount = ownReaders ? std::min(bands, atOnce + extra) : atOnce;
    if (int(kept.size()) < slotCount)
        kept.resize(std::size_t(slotCount));
    for (int i = 0; i < slotCount; ++i) {
        BandSlot& b = kept[std::size_t(i)];
        if (ownReaders && i < atOnce && (!b.reader || b.reader->source != doc))
            b.reader = BandReader::of(doc);
        if (b.pixels.width() != width || b.pixels.height() < rowsAtMost) {
            b.pixels = qx::pdfcore::Bitmap();  // the old pixels go before the new are taken
            b.pixels = qx::pdfcore::Bitmap(width, rowsAtMost);
            if (b.pixels.isNull())
                throw qx::pdfcore::PdfError(
                    qx::pdfcore::Status::OutOfMemory, std::string("cannot allocate the band"));
            b.dirty = true;
        }
        if (b.dirty) {
            b.pixels.fill(0xffffffff);
            b.dirty = false;
        }
    }
    auto topOf = [&](int k) { return y0 + (k - 1) * kBandRows; };
    auto toBandOf = [&](int k) {
        return qx::pdfcore::Matrix::concat(
            toDevice, qx::pdfcore::Matrix::translate(float(-x0), float(-topOf(k))));
    };
    // Band k (from 1) is drawn into the pixels of slot (k - 1) % slotCount, from the reading of
    // slot (k - 1) % atOnce; the renders still running when this ends are cancelled and
    // waited for.
    std::vector<std::unique_ptr<qx::pdfcore::RenderJob>> renders(static_cast<std::size_t>(slotCount));
    auto start = [&](int k) {
        BandSlot& b = kept[std::size_t((k - 1) % slotCount)];
        // Drawn into the first rows; white again once placed.
        b.dirty = true;
        if (!content)
            return;
        qx::pdfcore::RenderOptions options;
        options.matrix = toBandOf(k);
        options.clip = qx::pdfcore::IntRect {0, 0, width, std::min(kBandRows, y1 - topOf(k))};
        options.flags = qx::pdfcore::RenderPrintUsage;
        auto& render = renders[std::size_t((k - 1) % slotCount)];
        render.reset();
        const qx::pdfcore::RenderTarget target {b.pixels.data(), b.pixels.stride()};
        const BandReader* reader = kept[std::size_t((k - 1) % atOnce)].reader.get();
        if (ownReaders && reader)
            render = std::make_unique<qx::pdfcore::RenderJob>(reader->copy, page, options,
                reader->drawing, target, reader->family.get());
        else
            render = std::make_unique<qx::pdfcore::RenderJob>(doc, page, options, drawing, target);
        render->continueRendering(0);
    };
    // The next band of a reading starts once its last is drawn, into a slot already placed,
    // when there are more slotCount than readings; else once its last is placed.
    const bool startEarly = slotCount > atOnce;
    for (int k = 1; k <= atOnce; ++k)
        start(k);
    for (int k = 1; k <= bands; ++k) {
        if (cancelled())
            return true;
        const int top = topOf(k);
        const int rows = std::min(kBandRows, y1 - top);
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
        if (hooks.drawn)
            hooks.drawn(pixels, rows, toBandOf(k));
        device.drawBand(pixels, rows, {x0, top, x1, top + rows});
        b.dirty = false;
        if (hooks.placed)
            hooks.placed(k, bands);
        if (!startEarly && k + atOnce <= bands)
            start(k + atOnce);
    }
    return false;
}

}  // namespace qx::print
