/*
 * Converts between the premultiplied B, G, R, A bitmaps used here and PDF image objects, in both
 * directions. Writing splits a bitmap into straight RGB and, if a pixel is not opaque, a grey soft
 * mask; reading decodes an image, applies its mask and premultiplies again. Both directions hold
 * the document lock throughout and release their MuPDF objects in fz_always, whether or not a step
 * failed. They differ on failure: writing throws, while reading returns an empty bitmap.
 */
#include "pdfcore/image_bitmap.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

#include <algorithm>
#include <string>

namespace qx::pdfcore {

using detail::DocLock;
using detail::guarded;

Object addBitmapImage(const Document& document, const Bitmap& bitmap)
{
    auto core = detail::coreOf(document);
    DocLock lock(core);
    if (bitmap.isNull())
        throw PdfError(Status::InvalidArgument, std::string("empty bitmap"));
    const int w = bitmap.width();
    const int h = bitmap.height();
    bool opaque = true;
    // Stops at the first pixel whose alpha is below 255. A fully opaque bitmap needs no mask, so
    // none is made for it.
    for (int y = 0; y < h && opaque; ++y) {
        const std::uint8_t* in = bitmap.scanLine(y);
        for (int x = 0; x < w && opaque; ++x)
            opaque = in[x * 4 + 3] == 255;
    }
    pdf_obj* ref = guarded([&](fz_context* ctx) {
        fz_pixmap* rgb = nullptr;
        fz_pixmap* gray = nullptr;
        fz_image* image = nullptr;
        fz_image* mask = nullptr;
        pdf_obj* added = nullptr;
        pdf_obj* maskRef = nullptr;
        // These pointers change inside fz_try, which MuPDF leaves by longjmp on an error; without
        // fz_var the cleanup could see stale values and leak or drop the wrong thing.
        fz_var(rgb);
        fz_var(gray);
        fz_var(image);
        fz_var(mask);
        fz_var(added);
        fz_var(maskRef);
        fz_try(ctx)
        {
            rgb = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
            if (!opaque)
                gray = fz_new_pixmap(ctx, fz_device_gray(ctx), w, h, nullptr, 0);
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* in = bitmap.scanLine(y);
                unsigned char* out = rgb->samples + std::size_t(y) * rgb->stride;
                unsigned char* alpha =
                    gray ? gray->samples + std::size_t(y) * gray->stride : nullptr;
                for (int x = 0; x < w; ++x, in += 4, out += 3) {
                    // Rounded division: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 =
                    // 128. At alpha 0 the colour is lost, so white is written. The result fits a
                    // byte as long as no channel exceeds its alpha, which premultiplied data
                    // guarantees.
                    const int a = in[3];
                    // Premultiplied B, G, R back to straight R, G, B.
                    for (int c = 0; c < 3; ++c)
                        out[c] = a ? (unsigned char)((in[2 - c] * 255 + a / 2) / a) : 255;
                    if (alpha)
                        alpha[x] = (unsigned char)a;
                }
            }
            image = fz_new_image_from_pixmap(ctx, rgb, nullptr);
            added = pdf_add_image(ctx, lock.doc(), image);
            if (gray) {
                mask = fz_new_image_from_pixmap(ctx, gray, nullptr);
                maskRef = pdf_add_image(ctx, lock.doc(), mask);
                // pdf_add_image returns an indirect reference, so it is resolved to reach the
                // image's own dictionary. The dictionary takes its own reference to the mask,
                // which is why maskRef is still dropped below.
                pdf_obj* stream = pdf_resolve_indirect(ctx, added);
                pdf_dict_put(ctx, stream, PDF_NAME(SMask), maskRef);
            }
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, maskRef);
            fz_drop_image(ctx, mask);
            fz_drop_image(ctx, image);
            fz_drop_pixmap(ctx, gray);
            fz_drop_pixmap(ctx, rgb);
        }
        fz_catch(ctx)
        {
            // Dropped only on failure; on success this reference passes to the returned Object.
            pdf_drop_obj(ctx, added);
            fz_rethrow(ctx);
        }
        return added;
    });
    return detail::ObjectAccess::adopt(ref, core);
}

// Gives an empty bitmap when the object is null, is not an image stream or cannot be decoded, so a
// caller cannot tell these cases apart.
Bitmap loadImageBitmap(const Document& document, const Object& image)
{
    auto core = detail::coreOf(document);
    DocLock lock(core);
    pdf_obj* obj = detail::ObjectAccess::raw(image);
    if (!obj)
        return {};
    Bitmap out;
    try {
        guarded([&](fz_context* ctx) {
            fz_image* loaded = nullptr;
            fz_pixmap* base = nullptr;
            fz_pixmap* rgb = nullptr;
            fz_pixmap* maskPix = nullptr;
            fz_pixmap* gray = nullptr;
            fz_var(loaded);
            fz_var(base);
            fz_var(rgb);
            fz_var(maskPix);
            fz_var(gray);
            fz_try(ctx)
            {
                if (!pdf_is_stream(ctx, obj) ||
                    !pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Image)))
                    fz_throw(ctx, FZ_ERROR_GENERIC, "not an image");
                loaded = pdf_load_image(ctx, lock.doc(), obj);
                base = fz_get_pixmap_from_image(ctx, loaded, nullptr, nullptr, nullptr, nullptr);
                // Keeping the pixmap when it is already RGB gives rgb a reference of its own, so
                // that base and rgb can both be dropped at the end in either case.
                rgb = base->colorspace == fz_device_rgb(ctx)
                    ? fz_keep_pixmap(ctx, base)
                    : fz_convert_pixmap(ctx, base, fz_device_rgb(ctx), nullptr, nullptr,
                          fz_default_color_params, base->alpha);
                if (loaded->mask) {
                    maskPix = fz_get_pixmap_from_image(
                        ctx, loaded->mask, nullptr, nullptr, nullptr, nullptr);
                    // A one-component mask (grey or alpha only) is the coverage as it is.
                    gray = maskPix->n == 1 ? fz_keep_pixmap(ctx, maskPix)
                                           : fz_convert_pixmap(ctx, maskPix, fz_device_gray(ctx),
                                                 nullptr, nullptr, fz_default_color_params, 0);
                }
                const int w = rgb->w;
                const int h = rgb->h;
                // The size is that of the decoded pixels. If the bitmap cannot be made, the copy
                // is skipped and the empty bitmap is returned.
                out = Bitmap(w, h);
                if (!out.isNull()) {
                    for (int y = 0; y < h; ++y) {
                        std::uint8_t* dst = out.scanLine(y);
                        const unsigned char* src = rgb->samples + std::size_t(y) * rgb->stride;
                        // The mask may differ in size: sampled at the nearest pixel.
                        const int my = gray ? std::min(gray->h - 1, y * gray->h / h) : 0;
                        const unsigned char* m =
                            gray ? gray->samples + std::size_t(my) * gray->stride : nullptr;
                        for (int x = 0; x < w; ++x, dst += 4) {
                            // The image's own alpha (its colours premultiplied), then the mask.
                            const int own = rgb->alpha ? src[x * rgb->n + 3] : 255;
                            // Both alphas multiply: an own alpha of 128 under a mask value of 128
                            // gives 128 * 128 / 255 = 64.
                            int a = own;
                            if (m) {
                                // With a mask 4 wide on an image 10 wide, x = 9 reads column 9 * 4
                                // / 10 = 3, the last one.
                                const int mx = std::min(gray->w - 1, x * gray->w / w);
                                a = a * m[mx * gray->n] / 255;
                            }
                            // Undoes only the image's own alpha, since the mask was never
                            // multiplied into the colours. A channel of 64 at own alpha 128
                            // becomes 64 * 255 / 128 = 127; own alpha 0 gives black, and the cap
                            // keeps a channel larger than its alpha within a byte.
                            const auto straight = [&](int c) {
                                return own == 255 ? c : own ? std::min(255, c * 255 / own) : 0;
                            };
                            const int r = straight(src[x * rgb->n]);
                            const int g = straight(src[x * rgb->n + 1]);
                            const int b = straight(src[x * rgb->n + 2]);
                            // Premultiplies by the combined alpha, rounding to nearest, in B, G,
                            // R, A order: 127 at alpha 64 is stored as (127 * 64 + 127) / 255 =
                            // 32.
                            dst[0] = std::uint8_t((b * a + 127) / 255);
                            dst[1] = std::uint8_t((g * a + 127) / 255);
                            dst[2] = std::uint8_t((r * a + 127) / 255);
                            dst[3] = std::uint8_t(a);
                        }
                    }
                }
            }
            fz_always(ctx)
            {
                fz_drop_pixmap(ctx, gray);
                fz_drop_pixmap(ctx, maskPix);
                fz_drop_pixmap(ctx, rgb);
                fz_drop_pixmap(ctx, base);
                fz_drop_image(ctx, loaded);
            }
            fz_catch(ctx)
            {
                fz_rethrow(ctx);
            }
        });
    } catch (const PdfError&) {
        // The rethrown MuPDF error, including the one thrown above for a non-image, ends here as
        // an empty result.
        return {};
    }
    return out;
}

}  // namespace qx::pdfcore
