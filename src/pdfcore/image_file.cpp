#include "pdfcore/image_file.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

namespace qx::pdfcore {

namespace {
// As large as the renderer draws (render.cpp).
constexpr int kMaxImageFileSide = 1 << 16;
constexpr double kMaxImageFilePixels = double(1 << 28);
}  // namespace

ImageFile addImageFile(const Document& document, const QByteArray& bytes)
{
    auto core = detail::coreOf(document);
    detail::DocLock lock(core);
    if (bytes.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty image file"));
    ImageFile out;
    pdf_obj* ref = detail::guarded([&](fz_context* ctx) {
        fz_buffer* buffer = nullptr;
        fz_image* image = nullptr;
        pdf_obj* added = nullptr;
        fz_var(buffer);
        fz_var(image);
        fz_try(ctx)
        {
            buffer = fz_new_buffer_from_copied_data(ctx,
                reinterpret_cast<const unsigned char*>(bytes.constData()),
                std::size_t(bytes.size()));
            image = fz_new_image_from_buffer(ctx, buffer);
            out.width = image->w;
            out.height = image->h;
            // A few bytes may claim a picture of gigabytes: refused before it is decoded.
            if (image->w > kMaxImageFileSide || image->h > kMaxImageFileSide ||
                double(image->w) * double(image->h) > kMaxImageFilePixels)
                fz_throw(
                    ctx, FZ_ERROR_GENERIC, "image too large (%d x %d pixels)", image->w, image->h);
            added = pdf_add_image(ctx, lock.doc(), image);
        }
        fz_always(ctx)
        {
            fz_drop_image(ctx, image);
            fz_drop_buffer(ctx, buffer);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        return added;
    });
    out.xobject = detail::ObjectAccess::adopt(ref, core);
    return out;
}

}  // namespace qx::pdfcore
