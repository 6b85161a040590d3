/*
 * Turns a page into pixels in two steps: it is recorded into a MuPDF display list under the
 * document lock, then the list is replayed band by band into BGRA, RGB or gray rows. A PageDrawing
 * slot keeps the list, so later renders of the same page and annotation flags skip the reading.
 * Each band goes through a chain of devices: an optional colour and line filter, a bounded device,
 * then MuPDF's draw device. The plain render functions work on the calling thread; RenderJob works
 * on its own and publishes progress through atomics. MuPDF errors leave as PdfError, and
 * cancelling travels in the cookie's abort field.
 */
#include "pdfcore/render.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "pdfcore/document.h"
#include "pdfcore/draw_bound.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/render_internal.h"

namespace qx::pdfcore {

namespace detail {

// The lock parameter is not read: it makes the caller show that it holds one, since the page count
// must not change between this check and the use of the index.
void checkPage(const DocLock& lock, const Document& document, int pageIndex)
{
    (void)lock;
    // Tested before the page count, so that a locked document is reported as NeedsPassword and not
    // as having no such page.
    if (document.needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
    const int count = document.pageCount();
    if (pageIndex < 0 || pageIndex >= count)
        throw PdfError(Status::InvalidArgument, "no page " + std::to_string(pageIndex));
}

// The throw sits in fz_catch, where MuPDF has already left its try. A C++ exception or a return
// from inside an fz_try body would leave MuPDF's exception stack unbalanced, which is why the
// functions here convert errors only at this point.
PageSpace pageSpace(fz_context* ctx, DocCore& core, int pageIndex)
{
    pdf_obj* pageObj = nullptr;
    fz_try(ctx)
    {
        pageObj = lookupPageObject(ctx, core, pageIndex);
    }
    fz_catch(ctx)
    {
        throwCaught(ctx, Status::Damaged);
    }
    return pageSpaceOf(ctx, pageObj);
}

// The box comes back in user space, so it is passed through the matrix to get bounds in page
// space. An unrotated page of 612 x 792 gets a matrix that flips y: the user point (0, 792)
// becomes (0, 0), and the bounds are 0..612 by 0..792.
PageSpace pageSpaceOf(fz_context* ctx, pdf_obj* pageObj)
{
    PageSpace space;
    fz_try(ctx)
    {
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
using Clock = std::chrono::steady_clock;

// The flag is a plain int in MuPDF's struct and another thread sets it through
// RenderJob::cancel(), so both sides go through atomic_ref. Relaxed order is enough because no
// other data is handed over with it. Without a cookie nothing is ever aborted.
bool aborted(const fz_cookie* cookie)
{
    return cookie && std::atomic_ref<const int>(cookie->abort).load(std::memory_order_relaxed);
}

// Called outside fz_try or from fz_catch, never from inside a try body. RenderJob tells a
// cancelled render from a failed one by this Aborted code.
[[noreturn]] void throwCancelled()
{
    throw PdfError(Status::Aborted, std::string("the render was cancelled"));
}

// Owns one display list reference.
struct ListRef {
    fz_display_list* list = nullptr;
    ListRef() = default;
    // Takes over a reference the caller already owns, such as the one from obtain(), without
    // keeping another.
    explicit ListRef(fz_display_list* l)
        : list(l)
    {}
    ListRef(const ListRef&) = delete;
    ListRef& operator=(const ListRef&) = delete;
    ~ListRef() { reset(); }
    // Drops with the context of the thread that runs it, so the last use must be on a thread whose
    // context belongs with the list.
    void reset(fz_display_list* l = nullptr)
    {
        if (list)
            fz_drop_display_list(Context::ctx(), list);
        list = l;
    }
};

// Images wider or higher than 2^16 are refused by MuPDF; one of them used to end the whole
// page. Larger images within these sides are drawn: MuPDF decodes an image at the resolution
// it is drawn at (subsampled while it is read, only the rows and columns in view).
constexpr int kMaxImageSide = 1 << 16;

// A side of exactly 65536 passes and 65537 does not. MuPDF reads an absent entry as 0, so an image
// without sizes is not replaced here.
bool overLargeImage(fz_context* ctx, pdf_obj* image)
{
    return pdf_dict_get_int(ctx, image, PDF_NAME(Width)) > kMaxImageSide ||
        pdf_dict_get_int(ctx, image, PDF_NAME(Height)) > kMaxImageSide;
}

// Puts a transparent 1 x 1 image in MuPDF's store in place of every image the resources (and
// those of their forms) name that MuPDF refuses, so that the page is drawn without them.
void standInForImagesOf(fz_context* ctx, pdf_obj* resources, pdf_cycle_list* up, int depth)
{
    // MuPDF answers null for an absent entry and length 0 for null, so resources without XObjects
    // end the walk at once.
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
        pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            if (!pdf_is_indirect(ctx, x) || !overLargeImage(ctx, x))
                continue;
            if (void* held = pdf_find_item(ctx, fz_drop_image_imp, x)) {
                fz_drop_image(ctx, static_cast<fz_image*>(held));
                continue;
            }
            fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_gray(ctx), 1, 1, nullptr, 1);
            fz_clear_pixmap(ctx, pix);
            fz_image* stand = nullptr;
            fz_try(ctx)
            {
                stand = fz_new_image_from_pixmap(ctx, pix, nullptr);
                // The store takes its own reference to the image, so the local one is dropped
                // below whether this succeeds or throws.
                pdf_store_item(ctx, x, stand, fz_image_size(ctx, stand));
            }
            fz_always(ctx)
            {
                fz_drop_image(ctx, stand);
                fz_drop_pixmap(ctx, pix);
            }
            fz_catch(ctx) fz_rethrow(ctx);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < 16) {
            // Each level adds a link on its own stack frame, chained to the callers' links through
            // `up`. A form that names itself is entered once; on the second meeting pdf_cycle
            // finds it in the chain and it is skipped. Nesting without a cycle ends at depth 16,
            // where images are still replaced but forms are no longer entered.
            pdf_cycle_list here;
            if (pdf_cycle(ctx, &here, up, x))
                continue;
            standInForImagesOf(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), &here, depth + 1);
        }
    }
}

}  // namespace

void detail::standInForLargeImages(fz_context* ctx, pdf_page* page)
{
    standInForImagesOf(ctx, pdf_page_resources(ctx, page), nullptr, 0);
}

namespace {

// The page recorded into a display list in page space.
struct Recording {
    fz_display_list* list = nullptr;  // owned by whoever holds the Recording
    detail::PageSpace space;
    bool rgbGroupsAsBgr = false;  // see rgbGroupsDrawAsBgr()
    QString readProblem;          // why the page was read only in part; empty when whole
};

// Finds what a display list does with groups of device RGB.
struct GroupProbe {
    // Must stay the first member: MuPDF hands the callbacks an fz_device pointer, which they cast
    // back to the probe. Callbacks left null are skipped by MuPDF, so the probe sees only what it
    // asks for.
    fz_device super;
    bool rgbGroup;
    bool orderMatters;
};

// The space is compared by pointer, so only MuPDF's own device RGB counts, not an ICC space with
// three channels. The mask strips flag bits from the blend mode before the comparison. The blend
// modes below hue treat each channel alone, so swapping red and blue does not change their result.
void probeBeginGroup(
    fz_context* ctx, fz_device* dev, fz_rect, fz_colorspace* cs, int, int, int blendmode, float)
{
    auto* probe = reinterpret_cast<GroupProbe*>(dev);
    probe->rgbGroup = probe->rgbGroup || cs == fz_device_rgb(ctx);
    // Hue, saturation, colour and luminosity mix the channels by their order.
    if ((blendmode & FZ_BLEND_MODEMASK) >= FZ_BLEND_HUE)
        probe->orderMatters = true;
}

void probeDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs)
{
    // Device RGB drawn through another space: the group is converted, not reordered.
    if (cs && fz_default_rgb(ctx, cs) != fz_device_rgb(ctx))
        reinterpret_cast<GroupProbe*>(dev)->orderMatters = true;
}

// Whether the list's groups of device RGB can be drawn in the BGR of a bitmap with the same
// pixels: MuPDF otherwise draws such a group (a page's transparency group, say) in RGB and
// converts all of it to BGR at its end.
bool rgbGroupsDrawAsBgr(fz_context* ctx, fz_display_list* list)
{
    // If this allocation throws, the fz_try in record() catches it. An error in the replay below
    // is swallowed instead and answers false, which only means that groups are drawn in RGB and
    // converted.
    GroupProbe* probe = fz_new_derived_device(ctx, GroupProbe);
    probe->rgbGroup = false;
    probe->orderMatters = false;
    probe->super.begin_group = probeBeginGroup;
    probe->super.set_default_colorspaces = probeDefaultColorspaces;
    bool result = false;
    fz_try(ctx)
    {
        // The infinite area keeps MuPDF from leaving out anything by position. The answer is
        // stored with the recording and must hold for every later area and matrix.
        fz_run_display_list(ctx, list, &probe->super, fz_identity, fz_infinite_rect, nullptr);
        fz_close_device(ctx, &probe->super);
        // False for a page without RGB groups as well, so that no filter device is put in the
        // chain for nothing.
        result = probe->rgbGroup && !probe->orderMatters;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, &probe->super);
    }
    fz_catch(ctx)
    {
        result = false;
    }
    return result;
}

// Finds whether what a display list draws in an area is all gray, so that drawing it as gray
// bytes gives what drawing it in colour and taking one channel would.
struct GrayProbe {
    fz_device super;
    // Starts false and is only ever set, so one item that may be coloured settles the answer for
    // the whole area.
    bool colour;
};

GrayProbe* grayProbe(fz_device* dev)
{
    return reinterpret_cast<GrayProbe*>(dev);
}

// Gray 0.5 is accepted, RGB (0, 0, 0) is accepted, RGB (0.5, 0.5, 0.5) is not, and CMYK never is,
// not even pure black. For a gray space `color` is not read, which the clip callbacks below rely
// on when they pass null.
bool grayColour(fz_context* ctx, fz_colorspace* cs, const float* color)
{
    if (!cs)
        return false;
    switch (fz_colorspace_type(ctx, cs)) {
    case FZ_COLORSPACE_GRAY:
        return true;
    case FZ_COLORSPACE_RGB:
    case FZ_COLORSPACE_BGR:
        // Black and white convert exactly; other grays of RGB may round apart.
        return color[0] == color[1] && color[1] == color[2] && (color[0] == 0 || color[0] == 1);
    default:
        return false;
    }
}

void probeColour(fz_context* ctx, fz_device* dev, fz_colorspace* cs, const float* color)
{
    if (!grayColour(ctx, cs, color))
        grayProbe(dev)->colour = true;
}

// Type 3 glyphs may paint in colours of their own.
void probeText(
    fz_context* ctx, fz_device* dev, const fz_text* text, fz_colorspace* cs, const float* color)
{
    probeColour(ctx, dev, cs, color);
    // A text object can hold spans of several fonts, so one Type 3 font among them is enough to
    // mark the area as coloured.
    for (const fz_text_span* span = text->head; span; span = span->next)
        if (span->font && span->font->t3procs)
            grayProbe(dev)->colour = true;
}

void gpFillPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace* cs,
    const float* color, float, fz_color_params)
{
    probeColour(ctx, dev, cs, color);
}
void gpStrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*,
    fz_matrix, fz_colorspace* cs, const float* color, float, fz_color_params)
{
    probeColour(ctx, dev, cs, color);
}
void gpFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace* cs,
    const float* color, float, fz_color_params)
{
    probeText(ctx, dev, text, cs, color);
}
void gpStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
    fz_matrix, fz_colorspace* cs, const float* color, float, fz_color_params)
{
    probeText(ctx, dev, text, cs, color);
}
// Clipping text has no colour. Device gray with a null colour passes the colour test unread, so
// only the Type 3 test can mark it; the stroked form below does the same.
void gpClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_rect)
{
    probeText(ctx, dev, text, fz_device_gray(ctx), nullptr);
}
void gpClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
    fz_matrix, fz_rect)
{
    probeText(ctx, dev, text, fz_device_gray(ctx), nullptr);
}
void gpFillImage(
    fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix, float, fz_color_params)
{
    // Only an image with a single gray channel, no mask and no colour key is accepted. Anything
    // else counts as coloured without a look at its samples, which costs speed but not
    // correctness.
    if (!image->colorspace || fz_colorspace_type(ctx, image->colorspace) != FZ_COLORSPACE_GRAY ||
        image->mask || image->use_colorkey || image->n != 1)
        grayProbe(dev)->colour = true;
}
void gpFillImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix, fz_colorspace* cs,
    const float* color, float, fz_color_params)
{
    probeColour(ctx, dev, cs, color);
}
// Shadings, soft masks and groups count as coloured unseen. The probe may say "colour" too often,
// but must not say "gray" when colour drawing would give other bytes.
void gpFillShade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params)
{
    grayProbe(dev)->colour = true;
}
void gpBeginMask(
    fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*, fz_color_params)
{
    grayProbe(dev)->colour = true;
}
void gpBeginGroup(fz_context*, fz_device* dev, fz_rect, fz_colorspace*, int, int, int, float)
{
    grayProbe(dev)->colour = true;
}
// Device colours drawn through other spaces convert differently.
void gpDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs)
{
    if (cs &&
        (fz_default_gray(ctx, cs) != fz_device_gray(ctx) ||
            fz_default_rgb(ctx, cs) != fz_device_rgb(ctx) ||
            fz_default_cmyk(ctx, cs) != fz_device_cmyk(ctx) || fz_default_output_intent(ctx, cs)))
        grayProbe(dev)->colour = true;
}

// The matrix and scissor are those of the render, so a coloured figure outside the area does not
// prevent gray drawing. An error answers false and the caller draws in colour. The replay gets no
// cookie: a cancel during the probe is noticed after it.
bool drawsOnlyGray(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_rect scissor)
{
    GrayProbe* probe = fz_new_derived_device(ctx, GrayProbe);
    probe->colour = false;
    fz_device* d = &probe->super;
    d->fill_path = gpFillPath;
    d->stroke_path = gpStrokePath;
    d->fill_text = gpFillText;
    d->stroke_text = gpStrokeText;
    d->clip_text = gpClipText;
    d->clip_stroke_text = gpClipStrokeText;
    d->fill_image = gpFillImage;
    d->fill_image_mask = gpFillImageMask;
    d->fill_shade = gpFillShade;
    d->begin_mask = gpBeginMask;
    d->begin_group = gpBeginGroup;
    d->set_default_colorspaces = gpDefaultColorspaces;
    bool gray = false;
    fz_try(ctx)
    {
        fz_run_display_list(ctx, list, d, ctm, scissor, nullptr);
        fz_close_device(ctx, d);
        gray = !probe->colour;
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, d);
    }
    fz_catch(ctx)
    {
        gray = false;
    }
    return gray;
}

// These flags change what the list holds. The others, such as transparency, smoothing and thin
// lines, act at replay, so renders that differ only in them share one recording.
constexpr unsigned kRecordedFlags = RenderAnnotations | RenderFormFields | RenderPrintUsage;

// Reads the page into a display list under the document lock. With a cookie, waiting for
// the lock and the reading both end early when the cookie is aborted (PdfError Aborted).
Recording record(const Document& document, int pageIndex, unsigned flags, fz_cookie* cookie)
{
    fz_context* ctx = Context::ctx();
    const std::shared_ptr<detail::DocCore> core = detail::coreOf(document);
    std::unique_lock<std::recursive_mutex> waited;
    // The lock is polled because a blocking wait could not notice the cookie; a cancel is seen
    // about 2 ms later at most. `waited` stays locked until the function ends, and as the mutex is
    // recursive this thread can lock it again meanwhile. Without a core there is nothing to wait
    // for.
    if (core && cookie) {
        waited = std::unique_lock<std::recursive_mutex>(core->mutex, std::defer_lock);
        while (!waited.try_lock()) {
            if (aborted(cookie))
                throwCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    DocLock lock(core);
    detail::checkPage(lock, document, pageIndex);
    Recording rec;
    rec.space = detail::pageSpace(ctx, lock.core(), pageIndex);

    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    fz_display_list* list = nullptr;
    // fz_try is built on setjmp. Variables assigned inside it and read in fz_always or fz_catch
    // need fz_var, or their values after an error would be indeterminate.
    fz_var(page);
    fz_var(dev);
    fz_var(list);
    // A hostile page (10^7 "q" in a few kilobytes) stops at the bound and shows what it read.
    std::optional<MemoryBound> bound;
    // In an optional so that it can end before the function does: exceeded() has to be read first,
    // then reset() lifts the bound for the code that follows.
    bound.emplace();
    // The interpreter counts the errors it reads past (a damaged content stream) in a cookie.
    fz_cookie own {};
    fz_cookie* counted = cookie ? cookie : &own;
    // A caller's cookie may already carry errors, so only a rise above this count is blamed on
    // this page.
    const int errorsBefore = counted->errors;
    bool readInPart = false;
    fz_try(ctx)
    {
        page = reinterpret_cast<fz_page*>(detail::loadPage(ctx, lock.core(), pageIndex));
        detail::standInForLargeImages(ctx, reinterpret_cast<pdf_page*>(page));
        list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
        dev = fz_new_list_device(ctx, list);
        // Only the page's own content is run with the "Print" usage; annotations and form fields
        // below go through the same calls either way.
        if (flags & RenderPrintUsage)
            pdf_run_page_contents_with_usage(
                ctx, reinterpret_cast<pdf_page*>(page), dev, fz_identity, "Print", counted);
        else
            fz_run_page_contents(ctx, page, dev, fz_identity, counted);
        // An aborted run returns normally instead of throwing, so the flag is looked at before
        // each further part.
        if ((flags & RenderAnnotations) && !aborted(cookie))
            fz_run_page_annots(ctx, page, dev, fz_identity, counted);
        if ((flags & RenderFormFields) && !aborted(cookie))
            fz_run_page_widgets(ctx, page, dev, fz_identity, counted);
        // The list device is closed before the list is replayed for the first time, by the group
        // probe below.
        fz_close_device(ctx, dev);
        if (!aborted(cookie))
            rec.rgbGroupsAsBgr = rgbGroupsDrawAsBgr(ctx, list);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        // A failed read is kept only when the memory bound was hit, there is a list to show and
        // nobody cancelled. For any other error the list is dropped here, since no one else owns
        // it yet.
        const bool partial = bound->exceeded() && list && !aborted(cookie);
        bound.reset();
        if (!partial) {
            fz_drop_display_list(ctx, list);
            if (aborted(cookie))
                throwCancelled();
            detail::throwCaught(ctx, Status::Damaged);
        }
        // The shift by 20 turns bytes into MB: a limit of 268435456 bytes would read 256.
        fz_warn(ctx, "the page needs more than %d MB to be read: it is shown in part",
            int(kPageMemoryLimit >> 20));
        readInPart = true;
    }
    // Reached when the run ended normally. After an error the bound has already been reset, so
    // exceeded() is not asked again.
    if (!readInPart && bound && bound->exceeded())
        readInPart = true;  // an allocation refused and read past
    bound.reset();
    // The memory limit comes before the count of errors, because a refused allocation may itself
    // have been counted as one.
    if (readInPart) {
        rec.readProblem = QStringLiteral("The page needs more than %1 MB to be read.")
                              .arg(int(kPageMemoryLimit >> 20));
    } else if (counted->errors > errorsBefore) {
        rec.readProblem = Context::newestMessage();
        if (rec.readProblem.isEmpty())
            rec.readProblem = QStringLiteral("The page's content has errors.");
    }
    // An abort ends the run without an error, so a list cut short would look whole here. Throwing
    // keeps it from obtain(), which would otherwise store it for later renders.
    if (aborted(cookie)) {
        // Part of the page only: never kept.
        fz_drop_display_list(ctx, list);
        throwCancelled();
    }
    rec.list = list;
    return rec;
}

}  // namespace

struct PageDrawing::Slot {
    // Timed, so that obtain() can wait in short steps and look at its cookie between them.
    std::timed_mutex mutex;  // held while the page is recorded into it
    fz_display_list* list = nullptr;
    detail::PageSpace space;
    bool rgbGroupsAsBgr = false;
    QString readProblem;
    // Weak, so that a kept drawing does not keep the document open. Once the document is gone
    // lock() gives null, which differs from a live core, and the recording is not reused.
    std::weak_ptr<detail::DocCore> core;
    int pageIndex = -1;
    unsigned flags = 0;

    ~Slot() { drop(); }
    // Sets the pointer back to null, so that dropping twice, as clear() followed by the destructor
    // does, releases one reference only.
    void drop()
    {
        if (list)
            fz_drop_display_list(Context::ctx(), list);
        list = nullptr;
    }
};

// The slot sits behind a shared pointer, so several handles can use one recording.
PageDrawing::PageDrawing()
    : d(std::make_shared<Slot>())
{}

// Waits while another thread records into the slot, because obtain() holds the same mutex for that
// whole time.
bool PageDrawing::isRecorded() const
{
    std::lock_guard<std::timed_mutex> lock(d->mutex);
    return d->list != nullptr;
}

// A replay already running is not disturbed: it holds its own reference to the list.
void PageDrawing::clear()
{
    std::lock_guard<std::timed_mutex> lock(d->mutex);
    d->drop();
}

namespace {

// The page's display list from the slot, recorded into it first when it holds none (or one
// of another page or other annotation flags). The caller owns the returned reference.
Recording obtain(PageDrawing::Slot& slot, const Document& document, int pageIndex, unsigned flags,
    fz_cookie* cookie)
{
    // Masked before both the comparison and the recording, so that a flag without effect on the
    // list does not cause a new reading.
    flags &= kRecordedFlags;
    std::unique_lock<std::timed_mutex> lock(slot.mutex, std::defer_lock);
    if (cookie) {
        // Another thread may be recording a slow page into this slot, so the wait is cut into 5 ms
        // steps to let a cancel through.
        while (!lock.try_lock_for(std::chrono::milliseconds(5)))
            if (aborted(cookie))
                throwCancelled();
    } else {
        lock.lock();
    }
    const std::shared_ptr<detail::DocCore> core = detail::coreOf(document);
    // The core is compared as well as the page and flags: the same index in another document is
    // another page.
    if (!(slot.list && slot.pageIndex == pageIndex && slot.flags == flags &&
            slot.core.lock() == core)) {
        // Recorded before the old list is dropped: if this throws, the slot still holds its
        // former, consistent contents. The order of locks is the slot's first, then the
        // document's; code that needs both must keep to it.
        Recording rec = record(document, pageIndex, flags, cookie);
        slot.drop();
        slot.list = rec.list;
        slot.space = rec.space;
        slot.rgbGroupsAsBgr = rec.rgbGroupsAsBgr;
        slot.readProblem = rec.readProblem;
        slot.core = core;
        slot.pageIndex = pageIndex;
        slot.flags = flags;
    } else {
        // Still readable: a closed or locked document draws nothing.
        DocLock docLock(core);
        detail::checkPage(docLock, document, pageIndex);
    }
    Recording out;
    // A reference of the caller's own, taken while the slot is locked. Another thread may clear or
    // refill the slot as soon as this returns.
    out.list = fz_keep_display_list(Context::ctx(), slot.list);
    out.space = slot.space;
    out.rgbGroupsAsBgr = slot.rgbGroupsAsBgr;
    out.readProblem = slot.readProblem;
    return out;
}

// User space to device, as MuPDF's page space to device.
fz_matrix pageToDeviceFz(const detail::PageSpace& space, const Matrix& userToDevice)
{
    // The list holds page space, while the caller's matrix starts from user space. The inverse
    // takes a point back to user space first: with the 612 x 792 page, page (0, 0) becomes user
    // (0, 792), and then the caller's matrix applies.
    return fz_concat(fz_invert_matrix(space.userToPage), detail::toFz(userToDevice));
}

// A clip is taken as given, even where it reaches beyond the page. Otherwise the transformed
// bounds are rounded outward: a width of 595.28 at scale 1 gives 596 pixels. MuPDF's rounding
// allows a small tolerance, so float noise does not add a pixel.
IntRect areaOf(const detail::PageSpace& space, const RenderOptions& options)
{
    if (options.clip)
        return *options.clip;
    const fz_irect r =
        fz_round_rect(fz_transform_rect(space.bounds, pageToDeviceFz(space, options.matrix)));
    return {r.x0, r.y0, r.x1, r.y1};
}

// Adding 127 rounds to the nearest value. For 0x80ff0000 alpha is 128 and red becomes (255 * 128 +
// 127) / 255 = 128, which gives 0x80800000.
std::uint32_t premultiplied(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 0xff) << 16 | mul(argb >> 8 & 0xff) << 8 | mul(argb & 0xff);
}

void checkArea(const IntRect& area)
{
    if (area.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty render area"));
}

// Sets `rows` rows of `width` pixels to one premultiplied 0xAARRGGBB value.
void fillRows(std::uint8_t* pixels, int stride, int width, int rows, std::uint32_t argb)
{
    const std::uint8_t b = std::uint8_t(argb);
    // True when all four bytes are equal, as in opaque white or full transparency, and memset can
    // then fill the row. 0xff0000ff is not uniform: it is written pixel by pixel as ff 00 00 ff.
    const bool uniform = argb == b * 0x01010101u;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = pixels + std::ptrdiff_t(y) * stride;
        if (uniform) {
            std::memset(row, b, std::size_t(width) * 4);
        } else {
            // The bytes are listed singly, so memory holds blue, green, red, alpha whatever the
            // machine's byte order.
            const std::uint8_t px[4] = {
                b, std::uint8_t(argb >> 8), std::uint8_t(argb >> 16), std::uint8_t(argb >> 24)};
            for (int x = 0; x < width; ++x)
                std::memcpy(row + std::ptrdiff_t(x) * 4, px, 4);
        }
    }
}

// The bitmap of a render, its pixels unset: the render fills each band's background.
Bitmap newBitmap(const IntRect& area)
{
    checkArea(area);
    // Sides in 64 bits: a huge page box rounds out to most of the int range.
    const std::int64_t w = std::int64_t(area.x1) - area.x0;
    const std::int64_t h = std::int64_t(area.y1) - area.y0;
    // Computed in double, which cannot overflow here: a side of 100000 both ways gives 4e10 bytes,
    // more than a 32-bit product could hold.
    if (double(w) * double(h) * 4 > double(kMaxRenderBytes))
        throw PdfError(Status::OutOfMemory,
            "a " + std::to_string(w) + "x" + std::to_string(h) +
                " bitmap exceeds the render memory limit");
    Bitmap bitmap = Bitmap::uninitialised(int(w), int(h));
    if (bitmap.isNull())
        throw PdfError(Status::OutOfMemory,
            "cannot allocate a " + std::to_string(w) + "x" + std::to_string(h) + " bitmap");
    return bitmap;
}

// The pixels a band is drawn over, unless the render leaves them transparent.
void fillBackground(
    std::uint8_t* pixels, int stride, int width, int rows, const RenderOptions& options)
{
    // The draw device works with premultiplied alpha, so the background has to be in the same form
    // before anything is drawn over it.
    const std::uint32_t fill =
        options.flags & RenderTransparent ? 0 : premultiplied(options.background);
    fillRows(pixels, stride, width, rows, fill);
}

// Band `band` (counted from device row 0) of `area`, as device rows.
std::pair<int, int> bandRows(const IntRect& area, int band)
{
    // Bands lie on multiples of kRenderBandRows in device space, not on the area's top, so the
    // first and the last can be short. With 256 rows per band, an area of rows 100..600 is cut
    // into 100..256, 256..512 and 512..600.
    const int y0 = std::max(area.y0, band * kRenderBandRows);
    const int y1 = std::min(area.y1, (band + 1) * kRenderBandRows);
    return {y0, y1};
}

// With 256 rows per band, row -1 and row -256 are in band -1 and row -257 is in band -2. Plain
// integer division would put row -1 in band 0, together with row 0.
int bandOfRow(int y)
{
    // Rounds toward minus infinity.
    return y >= 0 ? y / kRenderBandRows : -((-y + kRenderBandRows - 1) / kRenderBandRows);
}

int firstBand(const IntRect& area)
{
    return bandOfRow(area.y0);
}

// y1 is exclusive, so the last row is y1 - 1. With 256 rows per band, rows 100..600 run from band
// 0 to band 2, which makes 3.
int bandCountOf(const IntRect& area)
{
    return area.isEmpty() ? 0 : bandOfRow(area.y1 - 1) - bandOfRow(area.y0) + 1;
}

// ---- colour modes and thin lines: a device between the display list and the draw device

struct FilterDevice {
    // First member for the same reason as in the probes: the callbacks cast the fz_device pointer
    // back.
    fz_device super;
    // Borrowed. The filter neither closes nor drops it.
    fz_device* target;
    ColorMode mode;
    bool thinLines;
    float fore[3];
    float paper[3];
    int maskDepth;  // inside a soft mask's definition colours keep their meaning
    bool rgbGroupsAsBgr;
};

FilterDevice* filterOf(fz_device* dev)
{
    return reinterpret_cast<FilterDevice*>(dev);
}

// Bits above the lowest 24 are ignored, so an alpha value makes no difference: 0xff8000 gives 1,
// about 0.502 and 0.
void toRgb(std::uint32_t rgb, float out[3])
{
    out[0] = float(rgb >> 16 & 0xff) / 255.0f;
    out[1] = float(rgb >> 8 & 0xff) / 255.0f;
    out[2] = float(rgb & 0xff) / 255.0f;
}

// The colour to draw with: `color` itself, or `out` in device RGB (and `cs` changed).
const float* mapColor(fz_context* ctx, FilterDevice* f, fz_colorspace*& cs, const float* color,
    fz_color_params params, float out[3])
{
    // The pointer returned and `cs` belong together: `cs` is changed only when `out` is returned.
    // A colour passed on with the other's space would be read with the wrong number of channels.
    if (f->mode == ColorMode::Normal || f->maskDepth > 0 || !cs || !color)
        return color;
    float rgb[3];
    fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, params);
    const float gray = 0.30f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2];
    // Black becomes `fore`, white becomes `paper`, and grays lie between them. With a white
    // foreground on black paper, gray 0.25 gives 1 + (0 - 1) * 0.25 = 0.75.
    if (f->mode == ColorMode::Gray) {
        for (int i = 0; i < 3; ++i)
            out[i] = f->fore[i] + (f->paper[i] - f->fore[i]) * gray;
    } else {
        // In 0..255 units: how far the colour is from its grey level.
        float chroma = 0;
        // Sums the squared distances of the channels from the gray level. RGB (0.1, 0.1, 0.1) has
        // gray 25.5 and chroma 0 and becomes `fore`. Dark blue (0, 0, 0.2) has gray about 5.6 but
        // chroma above 2000, so it keeps its colour.
        for (float c : rgb)
            chroma += (c - gray) * (c - gray) * 255.0f * 255.0f;
        const float* to = nullptr;
        if (gray * 255.0f < 35 && chroma < 20)
            to = f->fore;
        else if (gray * 255.0f > 221 && chroma < 20)
            to = f->paper;
        // Neither near black nor near white: the colour goes on in its own space, so `cs` must not
        // have been touched yet.
        if (!to)
            return color;
        std::copy(to, to + 3, out);
    }
    cs = fz_device_rgb(ctx);
    return out;
}

// A copy of `stroke` one device pixel wide (MuPDF draws width 0 as its thinnest line).
fz_stroke_state* thinStroke(fz_context* ctx, const fz_stroke_state* stroke)
{
    // Cloned because the stroke state belongs to the display list, which other renders replay too.
    // The caller drops the copy.
    fz_stroke_state* thin = fz_clone_stroke_state(ctx, const_cast<fz_stroke_state*>(stroke));
    thin->linewidth = 0;
    return thin;
}

void fFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    float mapped[3];
    // Kept as a separate statement because it may change `cs`. Inside the argument list of the
    // next call, `cs` could be read before it was changed.
    const float* c = mapColor(ctx, filterOf(dev), cs, color, cp, mapped);
    fz_fill_path(ctx, filterOf(dev)->target, path, evenOdd, ctm, cs, c, alpha, cp);
}

void fStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs, const float* color,
    float alpha, fz_color_params cp)
{
    FilterDevice* f = filterOf(dev);
    float mapped[3];
    const float* c = mapColor(ctx, f, cs, color, cp, mapped);
    if (!f->thinLines) {
        fz_stroke_path(ctx, f->target, path, stroke, ctm, cs, c, alpha, cp);
        return;
    }
    // The copy has to live through the draw call and be dropped even if that throws, hence the try
    // around a single call.
    fz_stroke_state* thin = thinStroke(ctx, stroke);
    fz_try(ctx)
    {
        fz_stroke_path(ctx, f->target, path, thin, ctm, cs, c, alpha, cp);
    }
    fz_always(ctx)
    {
        fz_drop_stroke_state(ctx, thin);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void fClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
    fz_rect scissor)
{
    fz_clip_path(ctx, filterOf(dev)->target, path, evenOdd, ctm, scissor);
}

void fClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    // Unlike a painted line, a stroke used as a clip keeps its width with thin lines on, since the
    // width decides how much of the later content shows.
    fz_clip_stroke_path(ctx, filterOf(dev)->target, path, stroke, ctm, scissor);
}

void fFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    float mapped[3];
    const float* c = mapColor(ctx, filterOf(dev), cs, color, cp, mapped);
    fz_fill_text(ctx, filterOf(dev)->target, text, ctm, cs, c, alpha, cp);
}

void fStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* cs, const float* color,
    float alpha, fz_color_params cp)
{
    float mapped[3];
    const float* c = mapColor(ctx, filterOf(dev), cs, color, cp, mapped);
    // Outlined text gets its colour mapped but keeps its stroke width; thin lines apply to stroked
    // paths only.
    fz_stroke_text(ctx, filterOf(dev)->target, text, stroke, ctm, cs, c, alpha, cp);
}

void fClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect sc)
{
    fz_clip_text(ctx, filterOf(dev)->target, text, ctm, sc);
}

void fClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
    const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, filterOf(dev)->target, text, stroke, ctm, scissor);
}

void fIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    fz_ignore_text(ctx, filterOf(dev)->target, text, ctm);
}

// Shadings and images are passed on unmapped, so they keep their colours in every colour mode. An
// image mask, which is painted in a single colour, is mapped like a fill.
void fFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
    fz_color_params cp)
{
    fz_fill_shade(ctx, filterOf(dev)->target, shade, ctm, alpha, cp);
}

void fFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
    fz_color_params cp)
{
    fz_fill_image(ctx, filterOf(dev)->target, image, ctm, alpha, cp);
}

void fFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm,
    fz_colorspace* cs, const float* color, float alpha, fz_color_params cp)
{
    float mapped[3];
    const float* c = mapColor(ctx, filterOf(dev), cs, color, cp, mapped);
    fz_fill_image_mask(ctx, filterOf(dev)->target, image, ctm, cs, c, alpha, cp);
}

void fClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect sc)
{
    fz_clip_image_mask(ctx, filterOf(dev)->target, image, ctm, sc);
}

void fPopClip(fz_context* ctx, fz_device* dev)
{
    fz_pop_clip(ctx, filterOf(dev)->target);
}

void fBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
    const float* bc, fz_color_params cp)
{
    // Raised before the mask's content arrives. With a luminosity mask the brightness of that
    // content is the opacity, so recolouring it would hide or show the wrong parts. A count and
    // not a flag, because masks can nest.
    ++filterOf(dev)->maskDepth;
    fz_begin_mask(ctx, filterOf(dev)->target, area, luminosity, cs, bc, cp);
}

void fEndMask(fz_context* ctx, fz_device* dev)
{
    FilterDevice* f = filterOf(dev);
    // Held at 0, so that an end without a begin cannot make the count negative and leave mapping
    // on inside the next mask.
    f->maskDepth = std::max(0, f->maskDepth - 1);
    fz_end_mask(ctx, f->target);
}

void fBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated,
    int knockout, int blendmode, float alpha)
{
    // Applies only when the recording was found fit for it and the band is BGRA; drawBand() passes
    // false for the other pixel kinds.
    if (filterOf(dev)->rgbGroupsAsBgr && cs == fz_device_rgb(ctx))
        cs = fz_device_bgr(ctx);
    fz_begin_group(ctx, filterOf(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void fEndGroup(fz_context* ctx, fz_device* dev)
{
    fz_end_group(ctx, filterOf(dev)->target);
}

int fBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep,
    float ystep, fz_matrix ctm, int id)
{
    // The target's answer must go back to the list player: when it is not 0 the tile is already
    // cached and its content is left out of the replay.
    return fz_begin_tile_id(ctx, filterOf(dev)->target, area, view, xstep, ystep, ctm, id);
}

void fEndTile(fz_context* ctx, fz_device* dev)
{
    fz_end_tile(ctx, filterOf(dev)->target);
}

void fRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear)
{
    fz_render_flags(ctx, filterOf(dev)->target, set, clear);
}

void fDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs)
{
    fz_set_default_colorspaces(ctx, filterOf(dev)->target, cs);
}

void fBeginLayer(fz_context* ctx, fz_device* dev, const char* name)
{
    fz_begin_layer(ctx, filterOf(dev)->target, name);
}

void fEndLayer(fz_context* ctx, fz_device* dev)
{
    fz_end_layer(ctx, filterOf(dev)->target);
}

// When this is false the bounded device is drawn to directly and each drawing call saves one step.
bool needsFilter(const RenderOptions& options, bool rgbGroupsAsBgr)
{
    return options.colorMode != ColorMode::Normal || (options.flags & RenderThinLines) ||
        rgbGroupsAsBgr;
}

// Forwards to `target`, which the caller closes and drops itself.
fz_device* newFilterDevice(
    fz_context* ctx, fz_device* target, const RenderOptions& options, bool rgbGroupsAsBgr)
{
    FilterDevice* f = fz_new_derived_device(ctx, FilterDevice);
    f->target = target;
    f->mode = options.colorMode;
    f->thinLines = (options.flags & RenderThinLines) != 0;
    toRgb(options.foreground, f->fore);
    toRgb(options.paper, f->paper);
    f->maskDepth = 0;
    f->rgbGroupsAsBgr = rgbGroupsAsBgr;
    // No close or drop callback is set, so ending the filter leaves the target open. A kind of
    // call without an entry below does not reach the target: a drawing call added to MuPDF's
    // device needs a forwarder here to show up in filtered renders.
    fz_device* d = &f->super;
    d->fill_path = fFillPath;
    d->stroke_path = fStrokePath;
    d->clip_path = fClipPath;
    d->clip_stroke_path = fClipStrokePath;
    d->fill_text = fFillText;
    d->stroke_text = fStrokeText;
    d->clip_text = fClipText;
    d->clip_stroke_text = fClipStrokeText;
    d->ignore_text = fIgnoreText;
    d->fill_shade = fFillShade;
    d->fill_image = fFillImage;
    d->fill_image_mask = fFillImageMask;
    d->clip_image_mask = fClipImageMask;
    d->pop_clip = fPopClip;
    d->begin_mask = fBeginMask;
    d->end_mask = fEndMask;
    d->begin_group = fBeginGroup;
    d->end_group = fEndGroup;
    d->begin_tile = fBeginTile;
    d->end_tile = fEndTile;
    d->render_flags = fRenderFlags;
    d->set_default_colorspaces = fDefaultColorspaces;
    d->begin_layer = fBeginLayer;
    d->end_layer = fEndLayer;
    return d;
}

// Anti-aliasing of this thread's context for one draw, put back afterwards.
class SmoothingScope {
public:
    // Both levels are read before either is changed. The context outlives this draw, so without
    // the restoring destructor one render's flags would carry over to the next on the same thread.
    SmoothingScope(fz_context* ctx, unsigned flags)
        : m_ctx(ctx)
        , m_text(fz_text_aa_level(ctx))
        , m_graphics(fz_graphics_aa_level(ctx))
    {
        if (flags & RenderNoTextSmoothing)
            fz_set_text_aa_level(ctx, 0);
        if (flags & RenderNoPathSmoothing)
            fz_set_graphics_aa_level(ctx, 0);
    }
    ~SmoothingScope()
    {
        fz_set_text_aa_level(m_ctx, m_text);
        fz_set_graphics_aa_level(m_ctx, m_graphics);
    }
    SmoothingScope(const SmoothingScope&) = delete;
    SmoothingScope& operator=(const SmoothingScope&) = delete;

private:
    fz_context* m_ctx;
    int m_text;
    int m_graphics;
};

// Draws band `index` (0 is the area's first) of the recording into the matching rows of
// `pixels` (the area's top-left pixel, rows `stride` bytes apart), within the work and memory
// bounds of a drawing. Returns why the band is drawn in part, empty when whole.
enum class BandPixelKind { Bgra, Rgb, Gray };

QString drawBand(const Recording& rec, fz_matrix ctm, std::uint8_t* pixels, int stride,
    const IntRect& area, int index, const RenderOptions& options, fz_cookie* cookie,
    BandPixelKind kind = BandPixelKind::Bgra)
{
    fz_display_list* list = rec.list;
    const bool rgb = kind == BandPixelKind::Rgb;
    const bool gray = kind == BandPixelKind::Gray;
    // Swapping the group space pays only for a BGR target. In an RGB target it would bring in the
    // very conversion it is meant to avoid.
    const bool groupsAsBgr = kind == BandPixelKind::Bgra && rec.rgbGroupsAsBgr;
    const auto [y0, y1] = bandRows(area, firstBand(area) + index);
    fz_context* ctx = Context::ctx();
    // `pixels` is the area's first row, so the offset counts from area.y0: a band that starts at
    // row 256 of an area starting at 100 begins 156 strides down.
    std::uint8_t* rows = pixels + std::ptrdiff_t(y0 - area.y0) * stride;
    // Set up outside fz_try, so that its destructor also runs when fz_catch below throws a C++
    // exception.
    const SmoothingScope smoothing(ctx, options.flags);
    const bool filter = needsFilter(options, groupsAsBgr);
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* bounded = nullptr;
    fz_device* dev = nullptr;
    fz_var(pix);
    fz_var(draw);
    fz_var(bounded);
    fz_var(dev);
    detail::DrawBudget budget;
    // Images decoded, groups and masks of one band: a page's worth at most.
    std::optional<MemoryBound> bound;
    bound.emplace();
    fz_try(ctx)
    {
        // The pixmap wraps the caller's rows without copying. Only BGRA has an alpha channel, so a
        // pixel takes 4, 3 or 1 bytes, and `stride` must fit the kind asked for.
        pix = fz_new_pixmap_with_data(ctx,
            gray      ? fz_device_gray(ctx)
                : rgb ? fz_device_rgb(ctx)
                      : fz_device_bgr(ctx),
            area.width(), y1 - y0, nullptr, rgb || gray ? 0 : 1, stride, rows);
        // Placing the pixmap at its device position lets each band use the same matrix. The
        // scissor below then lets the replay skip items that lie outside these rows.
        pix->x = area.x0;
        pix->y = y0;
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        const fz_rect scissor = {float(area.x0), float(y0), float(area.x1), float(y1)};
        bounded = detail::newBoundedDevice(ctx, draw, &budget, cookie, scissor);
        // Without a filter `dev` and `bounded` are one device, which is why closing and dropping
        // `dev` depend on `filter`: otherwise the same device would be dropped twice.
        dev = filter ? newFilterDevice(ctx, bounded, options, groupsAsBgr) : bounded;
        fz_run_display_list(ctx, list, dev, ctm, scissor, cookie);
        if (filter)
            fz_close_device(ctx, dev);
        // Closed from the outer device inward, since closing one may still send calls to the
        // device behind it.
        fz_close_device(ctx, bounded);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx)
    {
        if (filter)
            fz_drop_device(ctx, dev);
        fz_drop_device(ctx, bounded);
        fz_drop_device(ctx, draw);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        bound.reset();
        // Looked at first, so that an error met while stopping is reported as a cancel and not as
        // a failure.
        if (aborted(cookie))
            throwCancelled();
        detail::throwCaught(ctx);
    }
    // An aborted replay can also end without an error, leaving the band half drawn, so the flag is
    // read again.
    if (aborted(cookie))
        throwCancelled();
    return detail::drawProblem(budget, bound->exceeded());
}

// The images a resource dictionary names, and those of its forms, leave MuPDF's store.
void dropResourceImages(fz_context* ctx, pdf_obj* resources, pdf_cycle_list* up, int depth)
{
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n; ++i) {
        pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj* subtype = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            // The entry is removed under the image's own object. A soft mask is an image of its
            // own with a separate entry, so it is removed separately.
            pdf_remove_item(ctx, fz_drop_image_imp, x);
            if (pdf_obj* smask = pdf_dict_get(ctx, x, PDF_NAME(SMask)))
                pdf_remove_item(ctx, fz_drop_image_imp, smask);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < 16) {
            pdf_cycle_list here;
            if (pdf_cycle(ctx, &here, up, x))
                continue;
            dropResourceImages(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), &here, depth + 1);
        }
    }
}

}  // namespace

namespace {

void checkZoom(float zoom, int rotation)
{
    // Written as !(zoom > 0) so that NaN is refused too, for which every comparison is false.
    // Rotation may be negative or beyond 360 as long as it is a multiple of 90.
    if (!(zoom > 0) || !std::isfinite(zoom) || rotation % 90 != 0)
        throw PdfError(Status::InvalidArgument, std::string("bad zoom or rotation"));
}

Matrix viewMatrix(const detail::PageSpace& space, float zoom, int rotation)
{
    fz_matrix m = fz_concat(space.userToPage, fz_scale(zoom, zoom));
    // The double modulo brings the angle into 0..359 for negative input too: -90 gives 270.
    m = fz_concat(m, fz_rotate(float(((rotation % 360) + 360) % 360)));
    // The bounds are in page space already, so the user to page step is undone before applying
    // `m`. At zoom 2 and rotation 90, a 612 x 792 page covers x -1584..0 and y 0..1224; the shift
    // by 1584 then puts its top left corner at (0, 0).
    const fz_rect r =
        fz_transform_rect(space.bounds, fz_concat(fz_invert_matrix(space.userToPage), m));
    m = fz_concat(m, fz_translate(-r.x0, -r.y0));
    return detail::fromFz(m);
}

}  // namespace

Matrix pageToDevice(const Document& document, int pageIndex, float zoom, int rotation)
{
    checkZoom(zoom, rotation);
    fz_context* ctx = Context::ctx();
    detail::PageSpace space;
    {
        // The lock covers only the reading of the page; the matrix is worked out from the copied
        // values after it is released.
        DocLock lock(detail::coreOf(document));
        detail::checkPage(lock, document, pageIndex);
        space = detail::pageSpace(ctx, lock.core(), pageIndex);
    }
    return viewMatrix(space, zoom, rotation);
}

Matrix pageToDeviceOf(const Object& page, float zoom, int rotation)
{
    checkZoom(zoom, rotation);
    if (!page.isDictionary())
        throw PdfError(Status::InvalidArgument, std::string("no page dictionary"));
    detail::PageSpace space;
    {
        // Held while the raw object is read, since the page dictionary is reached here without a
        // Document or an index.
        const detail::ObjectGuard guard(page);
        space = detail::pageSpaceOf(Context::ctx(), detail::ObjectAccess::raw(page));
    }
    return viewMatrix(space, zoom, rotation);
}

// Uses the same areaOf() as the renders, so a caller can size its buffer from this and get a
// match.
IntRect renderArea(const Document& document, int pageIndex, const RenderOptions& options)
{
    fz_context* ctx = Context::ctx();
    DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    return areaOf(detail::pageSpace(ctx, lock.core(), pageIndex), options);
}

Bitmap renderPage(const Document& document, int pageIndex, const RenderOptions& options,
    const PageDrawing& drawing)
{
    // The bitmap before the display list: the list's many small blocks then come after it
    // in the heap, so that the next render of this size reuses its memory instead of
    // touching fresh pages.
    IntRect area = options.clip ? *options.clip : renderArea(document, pageIndex, options);
    Bitmap bitmap = newBitmap(area);
    Recording rec = obtain(drawing.slot(), document, pageIndex, options.flags, nullptr);
    // Takes the reference at once, so that it is dropped when anything below throws.
    ListRef ref(rec.list);
    if (const IntRect recorded = areaOf(rec.space, options); recorded != area) {
        // The page changed in between.
        bitmap = Bitmap();
        // The first bitmap was released just above, before the second is allocated, so the two
        // never need memory at the same time.
        area = recorded;
        bitmap = newBitmap(area);
    }
    const fz_matrix ctm = pageToDeviceFz(rec.space, options.matrix);
    for (int band = 0, n = bandCountOf(area); band < n; ++band) {
        // Each band's background just before it is drawn, while its rows are in the cache.
        const auto [y0, y1] = bandRows(area, firstBand(area) + band);
        fillBackground(
            bitmap.scanLine(y0 - area.y0), bitmap.stride(), bitmap.width(), y1 - y0, options);
        drawBand(rec, ctm, bitmap.data(), bitmap.stride(), area, band, options, nullptr);
    }
    return bitmap;
}

void renderPageRgb(const Document& document, int pageIndex, const RenderOptions& options,
    RgbTarget target, const PageDrawing& drawing)
{
    const IntRect area = options.clip ? *options.clip : renderArea(document, pageIndex, options);
    checkArea(area);
    if (double(area.width()) * double(area.height()) * 3 > double(kMaxRenderBytes))
        throw PdfError(
            Status::OutOfMemory, std::string("the bitmap exceeds the render memory limit"));
    // RGB rows take 3 bytes per pixel. A larger stride is fine, and the bytes between rows are not
    // written.
    if (!target.pixels || target.stride < area.width() * 3)
        throw PdfError(Status::InvalidArgument, std::string("no pixels to draw on"));
    Recording rec = obtain(drawing.slot(), document, pageIndex, options.flags, nullptr);
    ListRef ref(rec.list);
    // renderPage() can allocate again when the page has changed, but here the pixels are the
    // caller's and of a fixed size, so the render is refused before anything is written.
    if (areaOf(rec.space, options) != area)
        throw PdfError(Status::InvalidArgument, std::string("the page changed while rendering"));
    // The target has no alpha, so the background's alpha is dropped and RenderTransparent plays no
    // part.
    const std::uint8_t rgb[3] = {std::uint8_t(options.background >> 16),
        std::uint8_t(options.background >> 8), std::uint8_t(options.background)};
    const fz_matrix ctm = pageToDeviceFz(rec.space, options.matrix);
    for (int band = 0, n = bandCountOf(area); band < n; ++band) {
        const auto [y0, y1] = bandRows(area, firstBand(area) + band);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = target.pixels + std::ptrdiff_t(y - area.y0) * target.stride;
            if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) {
                std::memset(p, rgb[0], std::size_t(area.width()) * 3);
            } else {
                for (int x = 0; x < area.width(); ++x, p += 3)
                    std::memcpy(p, rgb, 3);
            }
        }
        drawBand(rec, ctm, target.pixels, target.stride, area, band, options, nullptr,
            BandPixelKind::Rgb);
    }
}

void clearPageImageCache(const Document& document, int pageIndex)
{
    fz_context* ctx = Context::ctx();
    DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    pdf_document* doc = lock.doc();
    fz_try(ctx)
    {
        pdf_obj* page = detail::lookupPageObject(ctx, lock.core(), pageIndex);
        dropResourceImages(
            ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), nullptr, 0);
    }
    fz_catch(ctx)
    {
        detail::throwCaught(ctx, Status::Damaged);
    }
}

struct RenderJob::Private {
    Document document;
    int pageIndex = 0;
    RenderOptions options;
    PageDrawing drawing;
    RenderTarget target;
    ContextFamily* family = nullptr;

    fz_cookie cookie {};
    // Kept beside the cookie's flag: it is read before a worker exists and between bands, and it
    // decides whether an error counts as a cancel.
    std::atomic<bool> cancelled {false};

    mutable std::mutex mutex;
    std::condition_variable ended;
    std::thread worker;
    bool started = false;
    RenderStatus status = RenderStatus::ToBeContinued;  // guarded by mutex
    QString error;                                      // guarded by mutex
    QString readProblem;                                // guarded by mutex

    // Written by the worker before `prepared` is set, read by others after.
    Bitmap bitmap;
    IntRect area;
    int bandCount = 0;
    std::atomic<bool> prepared {false};
    std::atomic<bool> gray {false};
    std::atomic<int> bandsDone {0};
    // Rows from the top of the area that are final. It never goes down, since bands are drawn in
    // order.
    std::atomic<int> rowsReady {0};

    void run();
    void finish(RenderStatus s, const QString& message = {});
    bool ended_() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status != RenderStatus::ToBeContinued;
    }
};

void RenderJob::Private::finish(RenderStatus s, const QString& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The first outcome stays, so a later call cannot replace the status or the message a
        // waiting thread has already seen.
        if (status == RenderStatus::ToBeContinued) {
            status = s;
            error = message;
        }
    }
    ended.notify_all();
}

void RenderJob::Private::run()
{
    try {
        Recording rec = obtain(drawing.slot(), document, pageIndex, options.flags, &cookie);
        ListRef ref(rec.list);
        if (!rec.readProblem.isEmpty()) {
            std::lock_guard<std::mutex> lock(mutex);
            readProblem = rec.readProblem;
        }
        const IntRect a = areaOf(rec.space, options);
        if (target.pixels) {
            checkArea(a);
        } else {
            // The whole bitmap gets its background before `prepared` is set, unlike in
            // renderPage(): other threads may show it while later bands are still undrawn.
            bitmap = newBitmap(a);
            fillBackground(
                bitmap.data(), bitmap.stride(), bitmap.width(), bitmap.height(), options);
        }
        area = a;
        bandCount = bandCountOf(a);
        // Release order pairs with the acquire in the getters: whoever sees true also sees
        // `bitmap`, `area` and `bandCount`, and the worker does not assign them again.
        prepared.store(true, std::memory_order_release);
        std::uint8_t* pixels = target.pixels ? target.pixels : bitmap.data();
        int stride = target.pixels ? target.stride : bitmap.stride();
        const fz_matrix ctm = pageToDeviceFz(rec.space, options.matrix);
        BandPixelKind kind = BandPixelKind::Bgra;
        // Gray needs a caller's buffer that asks for it and no filter, which could bring in
        // colour. The group swap is passed as false because it concerns BGRA only. The probe
        // replays the list, so it comes last.
        if (target.pixels && target.grayWhenGray && !needsFilter(options, false) &&
            drawsOnlyGray(Context::ctx(), rec.list, ctm,
                fz_rect {float(a.x0), float(a.y0), float(a.x1), float(a.y1)})) {
            kind = BandPixelKind::Gray;
            // Gray rows are packed at one byte per pixel, so the target's own stride no longer
            // holds; drewGray() tells the caller which layout was used.
            stride = a.width();
            gray.store(true, std::memory_order_relaxed);
        }
        if (target.pixels) {
            const std::size_t used = std::size_t(stride) * std::size_t(a.height());
            // The first target.white bytes are taken to be 0xff already and are left alone. With
            // 1000000 bytes used and 400000 white, the last 600000 are set. The count depends on
            // the stride chosen above, so this must follow the gray decision.
            if (target.white < used)
                std::memset(pixels + target.white, 0xff, used - target.white);
        }
        QString drawnInPart;
        for (int band = 0; band < bandCount; ++band) {
            if (cancelled)
                throwCancelled();
            const QString problem =
                drawBand(rec, ctm, pixels, stride, a, band, options, &cookie, kind);
            // Only the first band's problem is kept, and it does not replace one from reading the
            // page, which was set before any drawing.
            if (!problem.isEmpty() && drawnInPart.isEmpty()) {
                drawnInPart = problem;
                std::lock_guard<std::mutex> lock(mutex);
                if (readProblem.isEmpty())
                    readProblem = problem;
            }
            // Stored after the band's pixels are written, with release order, so a reader that
            // acquires the new count also sees those pixels.
            bandsDone.store(band + 1, std::memory_order_release);
            // For rows 100..600 and bands of 256 rows this goes 156, 412, 500: the rows finished,
            // not the rows per band.
            rowsReady.store(
                bandRows(a, firstBand(a) + band).second - a.y0, std::memory_order_release);
        }
        finish(RenderStatus::Done);
    } catch (const PdfError& e) {
        // After a cancel any PdfError counts as cancelled, whatever its code. The handlers below
        // matter too, because an exception that left the thread's function would end the process.
        if (cancelled || e.code() == Status::Aborted)
            finish(RenderStatus::Cancelled);
        else
            finish(RenderStatus::Failed, e.message());
    } catch (const std::bad_alloc&) {
        finish(RenderStatus::Failed, QStringLiteral("out of memory"));
    } catch (const std::exception& e) {
        finish(RenderStatus::Failed, QString::fromUtf8(e.what()));
    }
}

RenderJob::RenderJob(const Document& document, int pageIndex, const RenderOptions& options,
    PageDrawing drawing, RenderTarget target, ContextFamily* family)
    : d(std::make_unique<Private>())
{
    // Nothing is drawn yet: the thread starts with the first continueRendering().
    d->family = family;
    d->document = document;
    d->pageIndex = pageIndex;
    d->options = options;
    d->drawing = std::move(drawing);
    d->target = target;
}

RenderJob::~RenderJob()
{
    // The worker uses a plain pointer to Private, so it has to be stopped and joined before any
    // member goes away.
    cancel();
    if (d->worker.joinable())
        d->worker.join();
    if (!d->family)
        return;
    // The last handles on a family's document or drawing are dropped in that family.
    try {
        const ContextScope scope(*d->family);
        d->drawing = PageDrawing();
        d->document = Document();
    } catch (const PdfError&) {
        // No context for it: left undropped rather than dropped in the wrong one.
        new PageDrawing(std::move(d->drawing));
        new Document(std::move(d->document));
    }
}

void RenderJob::cancel()
{
    // Takes no lock, so it does not wait for a render in progress. The status changes only when
    // the worker next looks, or, if none was started, at the next continueRendering().
    d->cancelled = true;
    std::atomic_ref<int>(d->cookie.abort).store(1, std::memory_order_relaxed);
}

RenderStatus RenderJob::continueRendering(int sliceMs)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->status != RenderStatus::ToBeContinued)
        return d->status;
    if (!d->started) {
        if (d->cancelled) {
            d->status = RenderStatus::Cancelled;
            return d->status;
        }
        d->started = true;
        // Started with the mutex held. A worker that finishes at once waits in finish() until
        // wait_for releases the mutex, so its notice cannot be missed.
        d->worker = std::thread([p = d.get()] {
            if (!p->family) {
                p->run();
                return;
            }
            try {
                const ContextScope scope(*p->family);
                p->run();
            } catch (const PdfError& e) {
                // The scope may throw before run() is entered. Without this call the status would
                // stay ToBeContinued for good.
                p->finish(RenderStatus::Failed, e.message());
            }
        });
    }
    // A negative slice counts as 0 and only polls. The predicate guards against spurious wake-ups;
    // on a timeout the render goes on and ToBeContinued is returned.
    d->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, sliceMs)),
        [this] { return d->status != RenderStatus::ToBeContinued; });
    return d->status;
}

RenderStatus RenderJob::status() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->status;
}

QString RenderJob::errorMessage() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

QString RenderJob::readProblem() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->readProblem;
}

// Gives an empty bitmap until the worker has prepared its own. After that the pixels may still be
// changing: only the first rowsReady() rows are final. With a caller's target it stays empty.
const Bitmap& RenderJob::bitmap() const
{
    static const Bitmap none;
    return d->prepared.load(std::memory_order_acquire) ? d->bitmap : none;
}

Bitmap RenderJob::takeBitmap()
{
    // Joins only when the outcome is set, so the wait is no longer than the thread's last few
    // steps. A thread still joinable after this is drawing, and moving the bitmap would take the
    // pixels from under it.
    if (d->worker.joinable() && d->ended_())
        d->worker.join();
    if (d->worker.joinable())
        return Bitmap();
    return std::move(d->bitmap);
}

IntRect RenderJob::area() const
{
    return d->prepared.load(std::memory_order_acquire) ? d->area : IntRect {};
}

// 0 means that the page is not read yet, so a progress display must not divide by it.
int RenderJob::bandCount() const
{
    return d->prepared.load(std::memory_order_acquire) ? d->bandCount : 0;
}

int RenderJob::bandsDone() const
{
    return d->bandsDone.load(std::memory_order_acquire);
}

int RenderJob::rowsReady() const
{
    return d->rowsReady.load(std::memory_order_acquire);
}

// Lets a later render of the same page reuse the recording made by this job.
PageDrawing RenderJob::drawing() const
{
    return d->drawing;
}

bool RenderJob::drewGray() const
{
    // False may also mean that the choice is still open. It is settled once bandsDone() has
    // returned more than 0, because the worker stores it before that release.
    return d->gray.load(std::memory_order_relaxed);
}

}  // namespace qx::pdfcore
