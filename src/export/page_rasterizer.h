// One page of a document turned into a page image for export: its size at a resolution, the
// memory check, the render with the optional-content usage, and the gray conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/page_image.h"
#include "pdfcore/document.h"
#include "pdfcore/geometry.h"

namespace qx::exporting {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The page's crop box as shown (its /Rotate applied), in PDF units; empty when the page cannot
// be read.
qx::pdfcore::Rect shownPageBox(const qx::pdfcore::Document& document, int pageIndex);
// The page's /UserUnit, 1 when missing or not a positive number.
float pageUserUnit(const qx::pdfcore::Document& document, int pageIndex);

// Pixels for a box of `box` PDF units times `userUnit` at `resolution` dots per inch (0: the
// screen's horizontal and vertical dots per inch), rounded half away from zero.
PixelSize pagePixelSize(
    const qx::pdfcore::Rect& box, float userUnit, int resolution, int screenDpiX, int screenDpiY);

// MiB a 24-bit render of the size needs, with 2.2 of headroom.
double renderMemoryNeedMiB(int width, int height);

// The kernel's MemAvailable of /proc/meminfo in MiB; -1 when it cannot be read.
double availableMemoryMiB();

// MiB of an image as a bitmap file keeps it (padded rows).
double bitmapSizeMiB(const PageImage& image);
// Whether a BMP of that image asks before it is written: above 100.0 MiB.
bool bmpNeedsSizeQuestion(const PageImage& image);

enum class RasterOutcome { Image, EmptyPage, SkipPage, StopExport, RenderingFailed, SizeDeclined };

struct RasterRequest {
    int resolution = 0;  // dots per inch; 0: the screen's
    bool grayscale = false;
    int screenDpiX = 96;
    int screenDpiY = 96;
    std::string usage = "View";  // optional-content usage
    // Available memory in MiB; the kernel's by default.
    std::function<double()> availableMemory;
    // Not enough memory: true goes on with the next page (skip), false stops the export.
    std::function<bool()> askMemory;
    // Set for BMP: a large image asks; false declines the page.
    std::function<bool(int sizeMiB)> askLargeBitmap;
};

struct RasterResult {
    RasterOutcome outcome = RasterOutcome::RenderingFailed;
    PageImage image;
    float userUnit = 1;
};

RasterResult rasterizePage(
    const qx::pdfcore::Document& document, int pageIndex, const RasterRequest& request);

// The page drawn at exactly width x height pixels as RGB over white, annotations as the view
// draws them (from their appearance streams; those without one with the appearance the core
// makes, as other readers draw them); a null image when the render failed.
PageImage renderPageImage(const qx::pdfcore::Document& document, int pageIndex, int width,
    int height, const std::string& usage);

}  // namespace qx::exporting
