/*
 * Paints one page in up to two passes over the same pixels: the contents through a MuPDF draw
 * device, then the annotations one by one from their appearance streams. Functions that draw
 * contents first settle the render area and its size limit, then lay down the background unless a
 * transparent bitmap is asked for, because both passes draw over what the buffer already holds.
 * The contents pass holds the document lock until it returns, and the annotation pass starts after
 * that.
 */
#include "pdfcore/render_usage.h"

#include <cstring>
#include <optional>

#include "pdfcore/appearance.h"
#include "pdfcore/draw_bound.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render_internal.h"
#include "pdfcore/textpage.h"

namespace qx::pdfcore {

namespace {

// Bits of an annotation's /F entry, which PDF counts from 1: Hidden is bit 2 (value 2), Print bit
// 3 (value 4), NoView bit 6 (value 32).
constexpr int kAnnotHidden = 1 << 1;
constexpr int kAnnotPrint = 1 << 2;
constexpr int kAnnotNoView = 1 << 5;

// Scales the colour channels by alpha, rounded to nearest, and keeps the alpha. For 0x80ff0000, a
// is 128, red becomes (255 * 128 + 127) / 255 = 128 and the result is 0x80800000; with alpha 255
// the colour comes back unchanged.
std::uint32_t premultipliedOpaque(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 0xff) << 16 | mul(argb >> 8 & 0xff) << 8 | mul(argb & 0xff);
}

}  // namespace

namespace {

// Runs the page's contents under `usage` into the render area's pixels: BGRA with alpha or,
// with `rgb`, opaque RGB.
void runContentsWithUsage(const Document& document, int pageIndex, const RenderOptions& options,
    const std::string& usage, const IntRect& area, std::uint8_t* pixels, int stride, bool rgb)
{
    fz_context* ctx = Context::ctx();
    detail::DocLock lock(detail::coreOf(document));
    detail::checkPage(lock, document, pageIndex);
    const detail::PageSpace space = detail::pageSpace(ctx, lock.core(), pageIndex);
    // MuPDF applies its own user-to-page transform while it runs the contents, so the inverse goes
    // first to cancel it and leave just options.matrix.
    const fz_matrix ctm =
        fz_concat(fz_invert_matrix(space.userToPage), detail::toFz(options.matrix));
    fz_pixmap* pix = nullptr;
    fz_device* draw = nullptr;
    fz_device* dev = nullptr;
    pdf_page* page = nullptr;
    // fz_try is left by longjmp on an error; without fz_var the cleanup could see stale values of
    // these pointers and leak what was created.
    fz_var(pix);
    fz_var(draw);
    fz_var(dev);
    fz_var(page);
    // Reading and drawing within the bounds of the viewer's.
    detail::DrawBudget budget;
    // Optional so that the catch block can ask exceeded() first and then end the bound before
    // throwCaught() runs.
    std::optional<MemoryBound> bound;
    bound.emplace();
    fz_try(ctx)
    {
        // The pixmap wraps the caller's pixels, so dropping it leaves them in place. Its origin is
        // then moved to the area's corner: with area.x0 = 100, device column 130 lands in buffer
        // column 30.
        pix = fz_new_pixmap_with_data(ctx, rgb ? fz_device_rgb(ctx) : fz_device_bgr(ctx),
            area.width(), area.height(), nullptr, rgb ? 0 : 1, stride, pixels);
        pix->x = area.x0;
        pix->y = area.y0;
        page = detail::loadPage(ctx, lock.core(), pageIndex);
        detail::standInForLargeImages(ctx, page);
        draw = fz_new_draw_device(ctx, fz_identity, pix);
        dev = detail::newBoundedDevice(ctx, draw, &budget, nullptr,
            fz_rect {float(area.x0), float(area.y0), float(area.x1), float(area.y1)});
        pdf_run_page_contents_with_usage(ctx, page, dev, ctm, usage.c_str(), nullptr);
        fz_close_device(ctx, dev);
        fz_close_device(ctx, draw);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_device(ctx, draw);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx)
    {
        // What was drawn before the memory ran out stays: the page is written in part.
        if (!bound->exceeded()) {
            bound.reset();
            detail::throwCaught(ctx, Status::Damaged);
        }
    }
}

IntRect checkedArea(
    const Document& document, int pageIndex, const RenderOptions& options, int bytesPerPixel)
{
    const IntRect area = renderArea(document, pageIndex, options);
    if (area.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty render area"));
    // Computed in double because the product can exceed int. An area of 18000 x 18000 takes
    // 1296000000 bytes at 4 bytes a pixel and is refused, but 972000000 at 3 bytes, which is under
    // the limit of 1073741824.
    const double bytes = double(area.width()) * double(area.height()) * bytesPerPixel;
    if (bytes > double(kMaxRenderBytes))
        throw PdfError(
            Status::OutOfMemory, std::string("the bitmap exceeds the render memory limit"));
    return area;
}

}  // namespace

Bitmap renderPageContentsWithUsage(
    const Document& document, int pageIndex, const RenderOptions& options, const std::string& usage)
{
    const IntRect area = checkedArea(document, pageIndex, options, 4);
    Bitmap bitmap(area.width(), area.height());
    if (bitmap.isNull())
        throw PdfError(Status::OutOfMemory, std::string("cannot allocate the bitmap"));
    if (!(options.flags & RenderTransparent))
        bitmap.fill(premultipliedOpaque(options.background));
    runContentsWithUsage(
        document, pageIndex, options, usage, area, bitmap.data(), bitmap.stride(), false);
    return bitmap;
}

namespace {

// The render area's pixels set to the background colour.
void fillRgb(const IntRect& area, std::uint32_t background, RgbTarget target)
{
    const std::uint8_t rgb[3] = {std::uint8_t(background >> 16 & 0xff),
        std::uint8_t(background >> 8 & 0xff), std::uint8_t(background & 0xff)};
    for (int y = 0; y < area.height(); ++y) {
        std::uint8_t* p = target.pixels + std::ptrdiff_t(y) * target.stride;
        if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) {
            std::memset(p, rgb[0], std::size_t(area.width()) * 3);
        } else {
            for (int x = 0; x < area.width(); ++x, p += 3)
                std::memcpy(p, rgb, 3);
        }
    }
}

void drawAnnotationsOn(const Document& document, int pageIndex, const Matrix& pageToDevice,
    const IntRect& area, const PixelTarget& target, const std::string& usage, bool forPrint = false)
{
    const Object annots = pageDictionary(document, pageIndex).get("Annots");
    if (!annots.isArray())
        return;
    const OCContext oc(document, usage);
    // Appearances are drawn in bitmap coordinates, so the area's corner is shifted to (0, 0); the
    // contents pass keeps device coordinates and offsets its pixmap instead.
    const Matrix toBitmap =
        Matrix::concat(pageToDevice, Matrix::translate(float(-area.x0), float(-area.y0)));
    const IntRect clip {0, 0, target.width, target.height};
    for (int i = 0; i < annots.size(); ++i) {
        try {
            const Object annot = annots.at(i);
            if (!annot.isDictionary() || annot.get("Subtype").isName("Popup"))
                continue;
            // With F = 36 (Print and NoView) an annotation is drawn for print but not for viewing;
            // with F = 0 it is the other way round. Hidden excludes it from both.
            const int flags = annot.get("F").toInt();
            if (forPrint ? (flags & kAnnotHidden) || !(flags & kAnnotPrint)
                         : (flags & (kAnnotHidden | kAnnotNoView)))
                continue;
            if (!oc.isVisible(annot.get("OC")))
                continue;
            const Object form = appearanceStream(annot, AppearanceMode::Normal);
            const Object r = annot.get("Rect");
            if (form.isNull() || !r.isArray() || r.size() < 4)
                continue;
            // A PDF rectangle may name any two opposite corners, so they are put in order: [200
            // 300 100 250] becomes x 100 to 200, y 250 to 300.
            const float x0 = float(r.at(0).toReal()), y0 = float(r.at(1).toReal());
            const float x1 = float(r.at(2).toReal()), y1 = float(r.at(3).toReal());
            const Rect rect {
                std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
            if (rect.isEmpty())
                continue;
            drawAppearance(document, form, Matrix::concat(appearanceToPage(form, rect), toBitmap),
                target, clip);
        } catch (const PdfError&) {
            // A broken annotation is left out; the page still goes out.
        }
    }
}

}  // namespace

void drawPageAnnotations(const Document& document, int pageIndex, const Matrix& pageToDevice,
    const IntRect& area, Bitmap& bitmap, const std::string& usage, bool forPrint)
{
    if (bitmap.isNull())
        return;
    drawAnnotationsOn(document, pageIndex, pageToDevice, area,
        {bitmap.data(), bitmap.width(), bitmap.height(), bitmap.stride()}, usage, forPrint);
}

void renderPageContentsRgbWithUsage(const Document& document, int pageIndex,
    const RenderOptions& options, const std::string& usage, RgbTarget target)
{
    const IntRect area = checkedArea(document, pageIndex, options, 3);
    // checkedArea() has to come first: its limit also keeps width * 3 within int. RgbTarget
    // carries no row count, so the caller must provide area.height() rows.
    if (!target.pixels || target.stride < area.width() * 3)
        throw PdfError(Status::InvalidArgument, std::string("no pixels to draw on"));
    fillRgb(area, options.background, target);
    runContentsWithUsage(
        document, pageIndex, options, usage, area, target.pixels, target.stride, true);
}

void renderPageRgbWithUsage(const Document& document, int pageIndex, const RenderOptions& options,
    const std::string& usage, RgbTarget target)
{
    const IntRect area = checkedArea(document, pageIndex, options, 3);
    if (!target.pixels || target.stride < area.width() * 3)
        throw PdfError(Status::InvalidArgument, std::string("no pixels to draw on"));
    fillRgb(area, options.background, target);
    runContentsWithUsage(
        document, pageIndex, options, usage, area, target.pixels, target.stride, true);
    // forPrint stays false whatever `usage` says: even with "Print", the usage decides optional
    // content alone and the annotations are picked by the viewing flags.
    drawAnnotationsOn(document, pageIndex, options.matrix, area,
        {target.pixels, area.width(), area.height(), target.stride, true}, usage);
}

Bitmap renderPageWithUsage(
    const Document& document, int pageIndex, const RenderOptions& options, const std::string& usage)
{
    Bitmap bitmap = renderPageContentsWithUsage(document, pageIndex, options, usage);
    // The bitmap does not carry its device origin, so the area is worked out again from the same
    // options to place the annotations.
    const IntRect area = renderArea(document, pageIndex, options);
    drawPageAnnotations(document, pageIndex, options.matrix, area, bitmap, usage);
    return bitmap;
}

}  // namespace qx::pdfcore
