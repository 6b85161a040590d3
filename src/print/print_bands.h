// A page drawn into a print device as an image: the part of it on the paper rendered in bands
// of at most 1024 rows, a few at once on threads of their own, and placed in order.
#pragma once

#include "pdfcore/geometry.h"
#include "pdfcore/render.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx::pdfcore {
class Document;
class PrintDevice;
}  // namespace qx::pdfcore

namespace qx::print {

struct BandReader;

// The pixels of one band drawn at once, kept from page to page: white between bands (the
// device whitens what it places) unless dirty.
struct BandSlot {
    BandSlot();
    ~BandSlot();
    BandSlot(BandSlot&&) noexcept;
    BandSlot& operator=(BandSlot&&) noexcept;

    qx::pdfcore::Bitmap pixels;
    bool dirty = false;
    // The document read a second time, in MuPDF contexts of the slot's own, so that bands
    // drawn at once wait for no lock of each other's; null when it cannot be read so.
    std::unique_ptr<BandReader> reader;
};

// What the caller adds around each band; every member may be empty.
struct BandHooks {
    // Before band `pixels` is placed: its first `rows` rows drawn, `toBand` the page-to-band
    // matrix (annotations, colour changes).
    std::function<void(qx::pdfcore::Bitmap& pixels, int rows, const qx::pdfcore::Matrix& toBand)>
        drawn;
    // After band `band` (from 1) of `bands` is placed.
    std::function<void(int band, int bands)> placed;
    // Asked before each band and between the 70 ms slices of its render.
    std::function<bool()> cancelled;
};

// Draws `area` (device pixels) of `page` through `toDevice` from the page's `drawing` into
// `device` as bands, in the pixels of `kept` (grown as needed). With `content` false the page
// content is not rendered: the bands hold only what `hooks.drawn` adds. Returns true when it
// stopped because it was cancelled. Throws PdfError when a band cannot be allocated or the page
// cannot be drawn, and what the device throws.
bool printBands(qx::pdfcore::PrintDevice& device, const qx::pdfcore::Document& doc, int page,
    const qx::pdfcore::PageDrawing& drawing, const qx::pdfcore::Matrix& toDevice,
    const qx::pdfcore::IntRect& area, bool content, std::vector<BandSlot>& kept,
    const BandHooks& hooks = {});

}  // namespace qx::print
