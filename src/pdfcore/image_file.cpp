#include "pdfcore/image_file.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/object_internal.h"

#include <utility>

namespace qx::pdfcore {

namespace {
// As large as the renderer draws (render.cpp).
constexpr int kMaxImageFileSide = 1 << 16;
constexpr double kMaxImageFilePixels = double(1 << 28);
// The size of a GIF file's first frame, which may be far larger than the screen its header
// gives (MuPDF decodes the frame whole); {0, 0} when the file is no GIF or has no frame.
std::pair<long, long> gifFrameSize(const QByteArray& bytes)
{
    const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    if (!bytes.startsWith("GIF8") || bytes.size() < 13)
        return {0, 0};
    qsizetype i = 13;
    if (at(10) & 0x80)
        i += 3 * (qsizetype(1) << ((at(10) & 7) + 1));
    while (i < bytes.size()) {
        const int block = at(i);
        if (block == 0x2C)
            return {long(at(i + 5) | (at(i + 6) << 8)), long(at(i + 7) | (at(i + 8) << 8))};
        if (block != 0x21)
            break;
        if (at(i + 1) == 0xF9) {
            // A graphic control extension is read as its fixed 8 bytes, whatever its
            // terminator says (as MuPDF reads it).
            i += 8;
            continue;
        }
        i += 2;  // introducer and label, then sub-blocks up to an empty one
        while (i < bytes.size() && at(i) != 0)
            i += at(i) + 1;
        ++i;
    }
    return {0, 0};
}

}  // namespace

ImageFile addImageFile(const Document& document, const QByteArray& bytes)
{
    auto core = detail::coreOf(document);
    detail::DocLock lock(core);
    if (bytes.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty image file"));
    if (const auto [w, h] = gifFrameSize(bytes); double(w) * double(h) > kMaxImageFilePixels)
        throw PdfError(Status::InvalidArgument,
            QStringLiteral("image too large (%1 x %2 pixels)").arg(w).arg(h));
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
