#include "pdfcore/stream_codec.h"

#include "pdfcore/object_internal.h"

#include <algorithm>
#include <cstdint>

namespace qx::pdfcore {

using detail::guarded;
using detail::ObjectAccess;
using detail::ObjectGuard;

namespace {

QByteArray takeBuffer(fz_context* ctx, fz_buffer* buf)
{
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    QByteArray out(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
    fz_drop_buffer(ctx, buf);
    return out;
}

// The last name of a /Filter entry (a name or an array of names); empty when there is none.
std::string lastFilter(const Object& stream)
{
    const Object filter = stream.get("Filter");
    if (filter.isArray())
        return filter.size() > 0 ? filter.at(filter.size() - 1).toName() : std::string();
    return filter.toName();
}

}  // namespace

bool isImageFilter(std::string_view filter, std::string* fullName)
{
    std::string name(filter);
    if (name == "DCT")
        name = "DCTDecode";
    else if (name == "CCF")
        name = "CCITTFaxDecode";
    const bool image = name == "DCTDecode" || name == "JPXDecode" || name == "JBIG2Decode" ||
        name == "CCITTFaxDecode";
    if (image && fullName)
        *fullName = name;
    return image;
}

PartlyDecodedStream readStreamUpToImageFilter(const Object& stream)
{
    ObjectGuard g(stream);
    if (!stream.isStream())
        throw PdfError(Status::InvalidArgument, std::string("not a stream"));
    PartlyDecodedStream out;
    if (!isImageFilter(lastFilter(stream), &out.imageFilter)) {
        out.data = stream.readDecoded();
        return out;
    }
    pdf_obj* o = ObjectAccess::raw(stream);
    pdf_document* doc = g.doc();
    fz_buffer* buf = guarded(
        [&](fz_context* ctx) {
            const int num =
                pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : pdf_obj_parent_num(ctx, o);
            fz_compressed_buffer* cb = pdf_load_compressed_stream(ctx, doc, num, 0);
            fz_buffer* b = fz_keep_buffer(ctx, cb->buffer);
            fz_drop_compressed_buffer(ctx, cb);
            return b;
        },
        Status::Damaged);
    out.data = takeBuffer(Context::ctx(), buf);
    return out;
}

QByteArray encodeFlate(const QByteArray& data)
{
    const auto* src = reinterpret_cast<const unsigned char*>(data.constData());
    const size_t len = static_cast<size_t>(data.size());
    fz_buffer* buf = guarded([&](fz_context* ctx) {
        size_t outLen = 0;
        unsigned char* out = fz_new_deflated_data(ctx, &outLen, src, len, FZ_DEFLATE_DEFAULT);
        return fz_new_buffer_from_data(ctx, out, outLen);
    });
    return takeBuffer(Context::ctx(), buf);
}

QByteArray encodeAscii85(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() / 4 * 5 + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    for (qsizetype at = 0; at < n; at += 4) {
        const int bytes = int(std::min<qsizetype>(4, n - at));
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word = word << 8 | (i < bytes ? p[at + i] : 0u);
        if (bytes == 4 && word == 0) {
            out += 'z';
            continue;
        }
        char group[5];
        for (int i = 4; i >= 0; --i) {
            group[i] = char('!' + word % 85);
            word /= 85;
        }
        out.append(group, bytes + 1);  // a final group of k bytes writes k + 1 digits
    }
    out += "~>";
    return out;
}

}  // namespace qx::pdfcore
