/*
 * Turns a 16-bit PNG held in memory into colour samples and a separate alpha plane, keeping the
 * file's big-endian byte order. readDeepPng screens the header with isDeepPng, then decode pulls
 * the bytes through readFrom and leaves interleaved rows in the Decoding. A libpng error jumps
 * back into decode, which returns false, so readDeepPng frees the read struct on success and
 * failure alike.
 */
#include "pdfcore/png_reader.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace qx::pdfcore::detail {

namespace {

struct Source {
    const QByteArray* bytes;
    qsizetype at = 0;
};

void readFrom(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Comparing with what is left, rather than adding to `at`, cannot overflow; png_error does not
    // return, so the copy runs only when enough bytes remain.
    if (qsizetype(length) > source->bytes->size() - source->at)
        png_error(png, "PNG cut short");
    std::memcpy(data, source->bytes->constData() + source->at, length);
    source->at += qsizetype(length);
}

// Serves for errors and warnings alike; when an error handler returns, libpng itself makes the
// jump.
void quiet(png_structp, png_const_charp) {}

// The decoding, its state all outside the frame libpng jumps back to.
struct Decoding {
    Source source;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    QByteArray pixels;
};

bool decode(Decoding& d, int maxSide, double maxPixels, png_uint_32& width, png_uint_32& height,
    int& channels)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &d.source, readFrom);
    png_read_info(d.png, d.info);
    width = png_get_image_width(d.png, d.info);
    height = png_get_image_height(d.png, d.info);
    // Checked before the pixel buffer is allocated; the product is taken in double because two
    // 32-bit sides could overflow.
    if (width == 0 || height == 0 || width > png_uint_32(maxSide) ||
        height > png_uint_32(maxSide) || double(width) * double(height) > maxPixels)
        return false;
    // Transparency given by tRNS becomes an alpha channel.
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(d.png);
    png_set_interlace_handling(d.png);
    // Must follow the transform requests: only then do the channel count and row bytes include
    // alpha made from tRNS, such as 4 channels for RGB.
    png_read_update_info(d.png, d.info);
    channels = png_get_channels(d.png, d.info);
    const std::size_t stride = png_get_rowbytes(d.png, d.info);
    if (png_get_bit_depth(d.png, d.info) != 16 || channels < 1 || channels > 4 ||
        stride != std::size_t(width) * std::size_t(channels) * 2)
        return false;
    // Sized once before the row pointers are taken, since a later resize could leave them
    // dangling.
    d.pixels.resize(qsizetype(stride * height));
    d.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        d.rows[y] = reinterpret_cast<png_bytep>(d.pixels.data()) + stride * y;
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);
    return true;
}

}  // namespace

bool isDeepPng(const QByteArray& bytes)
{
    // 29 bytes reach the end of the IHDR data: 8 of signature, 8 of chunk length and name, 13 of
    // fields.
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.size() < 29 || bytes.mid(12, 4) != "IHDR")
        return false;
    const int depth = uchar(bytes[24]), type = uchar(bytes[25]);
    return depth == 16 && (type == 0 || type == 2 || type == 4 || type == 6);
}

bool readDeepPng(const QByteArray& bytes, int maxSide, double maxPixels, DeepPng& out)
{
    out = {};
    if (!isDeepPng(bytes))
        return false;
    Decoding d;
    d.source.bytes = &bytes;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet, quiet);
    if (!d.png)
        return false;
    d.info = png_create_info_struct(d.png);
    png_uint_32 width = 0, height = 0;
    int channels = 0;
    const bool ok = d.info && decode(d, maxSide, maxPixels, width, height, channels);
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!ok)
        return false;
    const bool hasAlpha = channels == 2 || channels == 4;
    const int colours = hasAlpha ? channels - 1 : channels;
    const std::size_t count = std::size_t(width) * height;
    out.width = int(width);
    out.height = int(height);
    out.colours = colours;
    if (!hasAlpha) {
        out.samples = std::move(d.pixels);
        return true;
    }
    out.samples.resize(qsizetype(count * std::size_t(colours) * 2));
    out.alpha.resize(qsizetype(count * 2));
    const char* in = d.pixels.constData();
    char* colour = out.samples.data();
    char* alpha = out.alpha.data();
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(colour, in, std::size_t(colours) * 2);
        colour += colours * 2;
        in += colours * 2;
        // `in` already stands past the colour samples, at this pixel's alpha.
        opaque = opaque && uchar(in[0]) == 0xFF && uchar(in[1]) == 0xFF;
        alpha[0] = in[0];
        alpha[1] = in[1];
        alpha += 2;
        in += 2;
    }
    // Empty alpha therefore also stands for an alpha channel that is 0xFFFF throughout.
    if (opaque)
        out.alpha.clear();
    return true;
}

}  // namespace qx::pdfcore::detail
