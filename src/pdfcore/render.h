// Rendering pages to bitmaps: one-shot and progressive (in the background, cancellable).
//
// Pixels are drawn in horizontal bands of kRenderBandRows device rows, the
// bands' edges on multiples of kRenderBandRows. MuPDF's rasteriser clips edges
// to the area it draws, which changes anti-aliased edge pixels by a few levels,
// so both render paths use the same bands: a progressive render equals the
// one-shot render of the same area exactly. A clipped render differs from the
// same part of a larger render only in such edge pixels. Bands also bound the
// memory MuPDF takes for transparency groups to one band.
//
// Threads: each thread uses its own MuPDF context. A document is read by one
// thread at a time (its lock is held while the page is loaded and recorded
// into a display list); the pixels are then drawn from the display list
// outside the lock, so several threads render pages of one document at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "pdfcore/bitmap.h"
#include "pdfcore/geometry.h"

namespace qx::pdfcore {

class ContextFamily;
class Document;
class Object;

inline constexpr int kRenderBandRows = 2048;

// The largest bitmap a render allocates; a larger area is refused (OutOfMemory).
inline constexpr std::size_t kMaxRenderBytes = std::size_t(1) << 30;

// What decoded images and other page resources may hold in memory, all documents together.
inline constexpr std::size_t kImageCacheLimit = 300000000;

enum RenderFlag : unsigned {
    RenderAnnotations = 1u << 0,  // annotation appearances other than form fields
    RenderFormFields = 1u << 1,   // widget annotations
    RenderTransparent = 1u << 2,  // no background fill: uncovered pixels stay transparent
    RenderThinLines = 1u << 3,    // every stroke one device pixel wide
    RenderNoTextSmoothing = 1u << 4,
    RenderNoPathSmoothing = 1u << 5,
    RenderPrintUsage = 1u << 6,  // optional content shown as for printing, not for viewing
};

// How the colours of text, paths and image masks are drawn.
enum class ColorMode {
    Normal,
    Gray,      // grey level mapped onto the range from `foreground` (black) to `paper` (white)
    TwoColor,  // near-black becomes `foreground`, near-white `paper`, other colours stay
};

struct RenderOptions {
    // Page user space (PDF units, y up) to device pixels; see pageToDevice().
    Matrix matrix;
    // Device pixels to draw; by default the crop box under `matrix`, rounded out.
    // The bitmap's pixel (0, 0) is the area's top-left corner.
    std::optional<IntRect> clip;
    unsigned flags = 0;
    std::uint32_t background = 0xffffffff;  // 0xAARRGGBB, unless RenderTransparent
    ColorMode colorMode = ColorMode::Normal;
    std::uint32_t foreground = 0x000000;  // 0xRRGGBB
    std::uint32_t paper = 0xffffff;       // 0xRRGGBB
};

// One page read into a display list, kept so that later renders of the page draw from it
// without reading the page again. Copies share the list; a RenderJob given an empty one
// fills it. Holds no document lock; clear() or dropping the last copy frees the list.
class PageDrawing {
public:
    PageDrawing();
    bool isRecorded() const;
    void clear();

    struct Slot;  // internal to src/pdfcore
    Slot& slot() const { return *d; }

private:
    std::shared_ptr<Slot> d;
};

// Frees what the image cache holds of the images a page's resources name (nested forms
// included), unless a kept drawing of another page still uses them. Throws PdfError.
void clearPageImageCache(const Document& document, int pageIndex);

// User space to device pixels for viewing: `zoom` device pixels per PDF unit,
// the page's /Rotate plus `rotation` (0, 90, 180 or 270 degrees clockwise),
// the rotated crop box's top-left corner at (0, 0). Throws PdfError.
Matrix pageToDevice(const Document& document, int pageIndex, float zoom, int rotation = 0);
// The same for a page dictionary already at hand (from pageDictionary()): no look-up of the
// page in the page tree. Throws PdfError.
Matrix pageToDeviceOf(const Object& page, float zoom, int rotation = 0);

// The device area the options select (the size of the bitmap renderPage() returns).
IntRect renderArea(const Document& document, int pageIndex, const RenderOptions& options);

// Renders at once, in the same bands as RenderJob. Throws PdfError (a page that cannot be
// read, a locked or closed document, a bad index, a bitmap over kMaxRenderBytes or too large
// to allocate). A recorded `drawing` of the page is drawn from; an empty one is filled.
Bitmap renderPage(const Document& document, int pageIndex, const RenderOptions& options,
    const PageDrawing& drawing = PageDrawing());

// Pixels of an opaque render: packed R, G, B bytes, rows `stride` bytes apart.
struct RgbTarget {
    std::uint8_t* pixels = nullptr;
    int stride = 0;
};

// As renderPage(), drawn opaque over the options' background (its alpha ignored, so is
// RenderTransparent) straight into `target`, which holds the render area: for writing page
// images out, with no alpha channel and no conversion from the view's colour order. Throws
// PdfError as renderPage() does.
void renderPageRgb(const Document& document, int pageIndex, const RenderOptions& options,
    RgbTarget target, const PageDrawing& drawing = PageDrawing());

enum class RenderStatus { ToBeContinued, Done, Failed, Cancelled };

// Pixels the caller owns, drawn over in place (premultiplied B, G, R, A bytes, rows `stride`
// bytes apart, the render area's size). They must stay put while the job lives.
struct RenderTarget {
    std::uint8_t* pixels = nullptr;
    int stride = 0;
    // When all the area draws is gray (gray colours, gray images, no groups, masks or
    // shadings), it is drawn as one gray byte a pixel, rows the area's width apart, on white
    // (RenderJob::drewGray()).
    bool grayWhenGray = false;
    // The pixels' first `white` bytes are white; the job makes those it draws on beyond them
    // white before it draws.
    std::size_t white = std::size_t(-1);
};

// A render that runs on a thread of its own from the first continueRendering() on: the
// first step reads the page into a display list (unless the drawing given holds it), each
// later step draws one band. Every step runs under MuPDF's cookie, so cancel() and the
// destructor stop it within a few milliseconds whatever the page holds. The result is
// pixel for pixel that of renderPage(). One thread at a time drives a job; cancel() may
// come from any thread.
class RenderJob {
public:
    // With `family`, the job's thread works in that family of contexts: `document` and
    // `drawing` then belong to it.
    RenderJob(const Document& document, int pageIndex, const RenderOptions& options,
        PageDrawing drawing = PageDrawing(), RenderTarget target = RenderTarget(),
        ContextFamily* family = nullptr);
    ~RenderJob();
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Starts the job's thread on the first call, waits up to `sliceMs` milliseconds for
    // the job to end and tells where it stands. Once Done, Failed or Cancelled, further
    // calls return that status at once.
    RenderStatus continueRendering(int sliceMs);

    // Any thread; the step in progress is abandoned and the job ends Cancelled.
    void cancel();

    RenderStatus status() const;
    // Why the job failed.
    QString errorMessage() const;
    // Why the page was read only in part (its drawing then shows what was read): the memory
    // bound of a page reached, or the error MuPDF read past in its content; empty when the
    // page was read whole or not yet.
    QString readProblem() const;
    // Without a target: the bitmap drawn into, background where no band is drawn yet
    // (rows from rowsReady() on may still change while the job runs). Null before the page
    // has been read, and always with a target.
    const Bitmap& bitmap() const;
    // Once the job has ended.
    Bitmap takeBitmap();
    // Known once the page has been read (empty before).
    IntRect area() const;
    int bandCount() const;
    int bandsDone() const;
    // Rows from the area's top that are drawn and stay as they are.
    int rowsReady() const;
    // The page's drawing, recorded once the first step is done.
    PageDrawing drawing() const;
    // Once Done: the area was drawn as gray bytes (RenderTarget::grayWhenGray).
    bool drewGray() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace qx::pdfcore
