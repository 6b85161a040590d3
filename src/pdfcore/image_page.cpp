/*
 * Turns the first image of a picture file into a bitmap, and a bitmap into a page that it fills.
 * On the way in, the file is read whole, checked, decoded by MuPDF to a pixmap and copied pixel by
 * pixel into rows of blue, green, red and alpha bytes; on the way out the channels are swapped
 * back and flattened over white. The two directions share no state and do not call each other.
 * MuPDF objects are held by counted references, which the fz_always blocks give back whether or
 * not an error came up.
 */
#include "pdfcore/image_page.h"

#include <cstring>
#include <string>

#include <QFile>

#include "pdfcore/document_internal.h"
#include "pdfcore/image_file.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/number_format.h"
#include "pdfcore/tiff_reader.h"

namespace qx::pdfcore {

using detail::DocLock;
using detail::guarded;

namespace {

bool isTiff(const QByteArray& bytes)
{
    // The length 4 is given because both marks hold a NUL byte, at which a plain C string would
    // end: "MM\0*" would shrink to "MM".
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

// The decoded image as RGB, with alpha when it has one; caller drops it.
fz_pixmap* decodeFirstImage(const QByteArray& bytes)
{
    MemoryBound bound(imageFileMemoryLimit(bytes));
    const bool deep = detail::isDeepTiff(bytes);
    // Each of the two steps returns bytes of another format as they are, so they can be chained
    // without asking first what the file is. The TIFF branches below read `bytes` itself.
    const QByteArray jpeg = gifFirstFrame(jpegWithoutIdleMarkers(bytes));
    return guarded([&](fz_context* ctx) {
        fz_pixmap* decoded = nullptr;
        fz_pixmap* rgb = nullptr;
        fz_buffer* buffer = nullptr;
        fz_image* image = nullptr;
        // fz_try is built on setjmp: without fz_var, a pointer set inside the try could hold a
        // stale value in the blocks after a throw, and the drops there would miss it.
        fz_var(decoded);
        fz_var(rgb);
        fz_var(buffer);
        fz_var(image);
        fz_try(ctx)
        {
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            if (deep) {
                decoded = detail::readDeepTiff(ctx, bytes, kMaxImageFileSide, kMaxImageFilePixels);
            } else if (isTiff(bytes)) {
                decoded = fz_load_tiff_subimage(ctx, data, std::size_t(bytes.size()), 0);
            } else {
                buffer = fz_new_buffer_from_copied_data(ctx,
                    reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    std::size_t(jpeg.size()));
                image = fz_new_image_from_buffer(ctx, buffer);
                decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
            }
            // A pixmap without a colour space is passed on unconverted, and loadFirstImage then
            // refuses it. fz_keep_pixmap takes a second reference, so `rgb` outlives the drop of
            // `decoded` below.
            if (decoded->colorspace == fz_device_rgb(ctx) || !decoded->colorspace) {
                rgb = fz_keep_pixmap(ctx, decoded);
            } else {
                rgb = fz_convert_pixmap(
                    ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
            }
        }
        fz_always(ctx)
        {
            // The drop functions accept null, so what was not reached before an error needs no
            // test.
            fz_drop_pixmap(ctx, decoded);
            fz_drop_image(ctx, image);
            fz_drop_buffer(ctx, buffer);
        }
        fz_catch(ctx)
        {
            fz_drop_pixmap(ctx, rgb);
            fz_rethrow(ctx);
        }
        return rgb;
    });
}

}  // namespace

Bitmap loadFirstImage(const QString& path, bool keepAlpha)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The BMP check must come before decoding, since its purpose is to keep headers and rows that
    // do not fit the file from MuPDF's reader.
    if (bytes.isEmpty() || !bmpProblem(bytes).isEmpty())
        return {};
    fz_pixmap* pix = nullptr;
    try {
        pix = decodeFirstImage(bytes);
    } catch (const PdfError&) {
        return {};
    }
    Bitmap bitmap;
    const int n = pix->n;
    // `n` counts the alpha channel too: RGB with alpha has 4 - 1 = 3 colour channels, plain RGB 3
    // - 0. Other layouts leave the bitmap null, which skips the copy but still reaches the drop of
    // the pixmap.
    if (pix->colorspace && n - pix->alpha == 3)
        bitmap = Bitmap(pix->w, pix->h);
    for (int y = 0; !bitmap.isNull() && y < pix->h; ++y) {
        const unsigned char* in = pix->samples + std::size_t(y) * pix->stride;
        std::uint8_t* out = bitmap.scanLine(y);
        for (int x = 0; x < pix->w; ++x, in += n, out += 4) {
            // MuPDF's alpha is premultiplied, as ours: kept, or over white each channel gains
            // 255 - alpha.
            const int white = pix->alpha && !keepAlpha ? 255 - in[3] : 0;
            // For a half-covered red pixel stored as 128, 0, 0 with alpha 128, `white` is 127 and
            // the result is red 255, green and blue 127. The sum stays within 255 because a
            // premultiplied channel is at most its alpha.
            out[0] = std::uint8_t(in[2] + white);
            out[1] = std::uint8_t(in[1] + white);
            out[2] = std::uint8_t(in[0] + white);
            out[3] = pix->alpha && keepAlpha ? in[3] : 255;
        }
    }
    fz_drop_pixmap(Context::ctx(), pix);
    return bitmap;
}

void insertImagePage(
    const Document& document, int index, const Bitmap& bitmap, float width, float height)
{
    auto core = detail::coreOf(document);
    DocLock l(core);
    // Written as !(width > 0) so that NaN is refused as well; width <= 0 would let it through.
    if (bitmap.isNull() || !(width > 0) || !(height > 0))
        throw PdfError(Status::InvalidArgument, std::string("empty image or page size"));
    // An index equal to the page count is allowed and appends. The lock taken above is held until
    // the function returns, so it spans both this check and the insertion.
    if (index < 0 || index > detail::pageCountOf(l.doc()))
        throw PdfError(Status::InvalidArgument, std::string("page index out of range"));
    const std::string w = formatFloat(width), h = formatFloat(height);
    // An image XObject is drawn in the unit square, so the matrix [w 0 0 h 0 0] stretches it over
    // the page from the lower left corner; q and Q keep the matrix from outlasting the drawing.
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    guarded([&](fz_context* ctx) {
        fz_pixmap* pix = nullptr;
        fz_image* image = nullptr;
        pdf_obj* ref = nullptr;
        pdf_obj* resources = nullptr;
        fz_buffer* contents = nullptr;
        pdf_obj* page = nullptr;
        fz_var(pix);
        fz_var(image);
        fz_var(ref);
        fz_var(resources);
        fz_var(contents);
        fz_var(page);
        fz_try(ctx)
        {
            pix =
                fz_new_pixmap(ctx, fz_device_rgb(ctx), bitmap.width(), bitmap.height(), nullptr, 0);
            for (int y = 0; y < bitmap.height(); ++y) {
                const std::uint8_t* in = bitmap.scanLine(y);
                unsigned char* out = pix->samples + std::size_t(y) * pix->stride;
                for (int x = 0; x < bitmap.width(); ++x, in += 4, out += 3) {
                    // The pixmap is made without alpha, so transparency is lost here: a fully
                    // clear pixel, all zeros, becomes 0 + 255 = white.
                    const int white = 255 - in[3];
                    out[0] = (unsigned char)(in[2] + white);
                    out[1] = (unsigned char)(in[1] + white);
                    out[2] = (unsigned char)(in[0] + white);
                }
            }
            image = fz_new_image_from_pixmap(ctx, pix, nullptr);
            ref = pdf_add_image(ctx, l.doc(), image);
            resources = pdf_new_dict(ctx, l.doc(), 1);
            // The dictionary returned here is borrowed from `resources`, so it is not dropped
            // below. The name Im0 has to match the one in the content stream.
            pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1);
            pdf_dict_puts(ctx, xobjects, "Im0", ref);
            contents = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
            const fz_rect box {0, 0, width, height};
            // This makes the page object only; it joins the page tree with pdf_insert_page.
            page = pdf_add_page(ctx, l.doc(), box, 0, resources, contents);
            pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), box);
            // Done before the tree changes, so it has happened even if the insertion throws
            // halfway.
            l.core().pageTree.forget(ctx);
            pdf_insert_page(ctx, l.doc(), index, page);
        }
        fz_always(ctx)
        {
            pdf_drop_obj(ctx, page);
            fz_drop_buffer(ctx, contents);
            pdf_drop_obj(ctx, resources);
            pdf_drop_obj(ctx, ref);
            fz_drop_image(ctx, image);
            fz_drop_pixmap(ctx, pix);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    });
}

}  // namespace qx::pdfcore
