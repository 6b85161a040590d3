// Rendering pages to bitmaps: one-shot and progressive (time-sliced, cancellable).
//
// Pixels are drawn in horizontal bands of kRenderBandRows device rows, the
// bands' edges on multiples of kRenderBandRows. MuPDF's rasteriser clips edges
// to the area it draws, which changes anti-aliased edge pixels by a few levels,
// so both render paths use the same bands: a progressive render equals the
// one-shot render of the same area exactly. A clipped render differs from the
// same part of a larger render only in such edge pixels.
//
// Threads: each thread uses its own MuPDF context. A document is read by one
// thread at a time (its lock is held while the page is loaded and recorded
// into a display list); the pixels are then drawn from the display list
// outside the lock, so several threads render pages of one document at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "pdfcore/bitmap.h"
#include "pdfcore/geometry.h"

namespace qx::pdfcore {

class Document;

inline constexpr int kRenderBandRows = 128;

enum RenderFlag : unsigned {
    RenderAnnotations = 1u << 0,  // annotation appearances other than form fields
    RenderFormFields = 1u << 1,   // widget annotations
    RenderTransparent = 1u << 2,  // no background fill: uncovered pixels stay transparent
};

struct RenderOptions {
    // Page user space (PDF units, y up) to device pixels; see pageToDevice().
    Matrix matrix;
    // Device pixels to draw; by default the crop box under `matrix`, rounded out.
    // The bitmap's pixel (0, 0) is the area's top-left corner.
    std::optional<IntRect> clip;
    unsigned flags = 0;
    std::uint32_t background = 0xffffffff;  // 0xAARRGGBB, unless RenderTransparent
};

// User space to device pixels for viewing: `zoom` device pixels per PDF unit,
// the page's /Rotate plus `rotation` (0, 90, 180 or 270 degrees clockwise),
// the rotated crop box's top-left corner at (0, 0). Throws PdfError.
Matrix pageToDevice(const Document& document, int pageIndex, float zoom, int rotation = 0);

// The device area the options select (the size of the bitmap renderPage() returns).
IntRect renderArea(const Document& document, int pageIndex, const RenderOptions& options);

// Renders in one pass. Throws PdfError (a page that cannot be read, a locked
// or closed document, a bad index, a bitmap too large to allocate).
Bitmap renderPage(const Document& document, int pageIndex, const RenderOptions& options);

enum class RenderStatus { ToBeContinued, Done, Failed, Cancelled };

// A render that advances in time slices. The first step reads the page into a
// display list; each later step draws one band. The result is pixel for pixel
// that of renderPage(). One thread at a time drives a job; cancel() may come
// from any thread.
class RenderJob {
public:
    RenderJob(const Document& document, int pageIndex, const RenderOptions& options);
    ~RenderJob();
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Works for about `sliceMs` milliseconds (at least one step, the step in
    // progress is finished) and tells where the job stands. Once Done, Failed or
    // Cancelled, further calls return that status at once.
    RenderStatus continueRendering(int sliceMs);

    // Any thread; the job stops at the next step boundary.
    void cancel();

    RenderStatus status() const { return m_status; }
    // Why the job failed.
    QString errorMessage() const { return m_error; }
    // The bands drawn so far; background elsewhere. Null before the first step.
    const Bitmap& bitmap() const { return m_bitmap; }
    Bitmap takeBitmap() { return std::move(m_bitmap); }
    IntRect area() const { return m_area; }
    int bandCount() const;
    int bandsDone() const { return m_nextBand; }

private:
    struct Private;
    bool step();  // one unit of work; false when the job has ended
    RenderStatus finish(RenderStatus status);

    std::unique_ptr<Private> d;
    Bitmap m_bitmap;
    IntRect m_area;
    RenderStatus m_status = RenderStatus::ToBeContinued;
    QString m_error;
    int m_nextBand = 0;
    std::atomic<bool> m_cancel {false};
};

}  // namespace qx::pdfcore
