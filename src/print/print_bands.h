// A page drawn into a print device as an image: the part of it on the paper rendered in bands
// of one height, at most 1024 rows, a few at once on threads of their own, placed in order.
#pragma once

#include "pdfcore/geometry.h"
#include "pdfcore/render.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qx::pdfcore {
class Document;
class PrintDevice;
}  // namespace qx::pdfcore

namespace qx::print {

struct BandReader;
struct BandAhead;

// The pixels of one band drawn at once, kept from page to page: the device whitens what it
// places, so their first `white` bytes stay white from band to band.
struct BandSlot {
    BandSlot();
    ~BandSlot();
    BandSlot(BandSlot&&) noexcept;
    BandSlot& operator=(BandSlot&&) noexcept;

    qx::pdfcore::Bitmap pixels;
    std::size_t white = 0;
    std::size_t whiteBefore = 0;  // `white` before the band in the pixels was drawn
    // The document read a second time, in MuPDF contexts of the slot's own, so that bands
    // drawn at once wait for no lock of each other's; null when it cannot be read so.
    std::unique_ptr<BandReader> reader;
    // A band of the page likely printed next, drawn from the slot's reading into its pixels
    // while the bands before it are placed (goes before the reading and the pixels).
    std::unique_ptr<BandAhead> ahead;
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
    // drawn() leaves bands that are all gray as they are: such a band may be drawn as one gray
    // byte a pixel, and drawn() is then not called for it.
    bool grayBands = false;
    // How many bands are drawn at once; 0: by the number of processors.
    int bandsAtOnce = 0;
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
