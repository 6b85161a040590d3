/*
 * Turns page pixels, 8-bit grey or RGB, into PNG, JPEG, BMP, JPEG 2000, GIF or TIFF files. Except
 * for TIFF, an encoder first builds the complete file in a QByteArray, and saveBytes() then puts
 * it in place, so a failed encoding does not touch an existing file. TIFF is written by libtiff
 * through a descriptor inside writeFileWhole(). The C libraries report errors in their own ways
 * (longjmp, return codes), and the encoders turn these into a false result after releasing what
 * they hold. Resolution is stored according to the unit each format's branch accepts.
 */
#include "platform/image_writers.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>
}

namespace qx::platform {

// Reorders each four-byte pixel and drops its fourth byte: 10, 20, 30, 255 becomes 30, 20, 10.
// `stride` counts bytes between row starts, so source rows may carry padding while the result has
// none. Null pixels or a side of zero or less give the default PageImage, which the callers can
// test with isNull().
PageImage rgbFromBgra(const std::uint8_t* pixels, int width, int height, int stride)
{
    PageImage image;
    if (!pixels || width <= 0 || height <= 0)
        return image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(std::size_t(width) * height * 3);
    std::uint8_t* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = pixels + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 4, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
    return image;
}

int jpxTileEdge(int tile, int width, int height)
{
    // Widened before multiplying, as two int sides can overflow 32 bits; negative sides count as
    // 0.
    const std::uint64_t pixels =
        std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0));
    // This compares areas: 65535 tiles of edge 256 cover 4,294,901,760 pixels, so 256 is kept for
    // a page of 10000 x 10000.
    if (tile > 0 && std::uint64_t(tile) * std::uint64_t(tile) * 65535u >= pixels)
        return tile;
    return int(std::sqrt(double(pixels) / 65530.0));
}

namespace {

// Written through the one file writer, as writeTiff() is: a reader never sees a half-written
// image, a replaced image keeps its mode and owner. No flush to disk per file, which costs more
// than encoding a page image on a busy disk.
FileWriteOptions imageWriteOptions()
{
    FileWriteOptions options;
    options.flush = false;
    return options;
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    // Empty output counts as a failed encoding, so it cannot replace an existing image with an
    // empty file.
    if (bytes.isEmpty())
        return false;
    return replaceFileAtomically(QFileInfo(path).absoluteFilePath(), bytes, imageWriteOptions());
}

// ---- PNG

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer is the `out` array that encodePng() registered with png_set_write_fn().
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to one
// that treats the io pointer as a FILE*.
void pngFlush(png_structp) {}

bool encodePng(
    const PageImage& image, const FrameAttributes& attributes, bool interlace, QByteArray& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back to this point and takes the cleanup branch. `png` and `info` are
    // set before the setjmp and left alone until the final destroy, so their values are still good
    // here. Keep C++ objects with destructors out of the code below, since the jump would skip
    // them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // No row filter, zlib's default level: trying every filter on each row costs about a third
    // of the export and makes rendered pages (flat areas, sharp edges) larger, not smaller.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
    png_set_compression_buffer_size(png, 256 * 1024);  // fewer, larger IDAT chunks
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
        image.isGray() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
        interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // The pHYs chunk knows metres as its sole real unit, so a resolution in inches is left out,
    // not converted.
    if (attributes.unit == kUnitMetre)
        png_set_pHYs(png, info, png_uint_32(attributes.xResolution),
            png_uint_32(attributes.yResolution), PNG_RESOLUTION_METER);
    // A guess at the compressed size, an eighth of the raw pixels, to spare reallocations; the
    // array still grows if needed.
    out.reserve(qsizetype(image.rowBytes()) * image.height / 8);
    png_write_info(png, info);
    // Adam7 takes seven passes, and the full set of rows is handed over in each; libpng picks the
    // pixels that belong to the pass.
    const int passes = interlace ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, const_cast<png_bytep>(image.row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG

struct JpegError {
    // Must stay the first member: jpegFail() casts the jpeg_error_mgr pointer in cinfo->err back
    // to JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr cinfo)
{
    // error_exit must not return to libjpeg, and the default handler would end the process; the
    // jump lands in encodeJpeg().
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

bool encodeJpeg(
    const PageImage& image, const FrameAttributes& attributes, int quality, QByteArray& out)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.isGray() ? JCS_GRAYSCALE : JCS_RGB;
    // Needs in_color_space and input_components set beforehand, and resets quality and density, so
    // those are set after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    // Only a resolution in inches is stored. JFIF density fields have 16 bits, so 70000 is stored
    // as 65535 instead of wrapping to 4464.
    if (attributes.unit == kUnitInch) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(std::clamp(attributes.xResolution, 1, 65535));
        cinfo.Y_density = UINT16(std::clamp(attributes.yResolution, 1, 65535));
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines() advances next_scanline itself, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // `buffer` and `size` hold the final result once jpeg_finish_compress() has run. The memory
    // was allocated by libjpeg but belongs to the caller, so it is copied and then freed here;
    // destroying cinfo does not release it.
    out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return true;
}

// ---- BMP

void putLe(QByteArray& out, std::uint32_t v, int bytes)
{
    // Lowest byte first: 310 (0x136) in two bytes becomes 36 01 in hexadecimal.
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

bool encodeBmp(const PageImage& image, const FrameAttributes& attributes, QByteArray& out)
{
    const std::uint64_t pitch = image.rowPitch();
    const std::uint64_t imageBytes = pitch * std::uint64_t(image.height);
    const int paletteEntries = image.isGray() ? 256 : 0;
    // File header, info header and palette: 54 bytes for RGB, 54 + 1024 = 1078 for grey.
    const std::uint64_t offset = 14 + 40 + 4 * std::uint64_t(paletteEntries);
    // Computed in 64 bits and tested before the pixel data is allocated. An RGB page of 20000 x
    // 40000 needs 2.4 billion bytes and is refused.
    if (offset + imageBytes > 0x7fffffffu)
        return false;
    out.reserve(qsizetype(offset + imageBytes));
    out.append("BM", 2);
    putLe(out, std::uint32_t(offset + imageBytes), 4);
    putLe(out, 0, 4);
    putLe(out, std::uint32_t(offset), 4);
    putLe(out, 40, 4);
    putLe(out, std::uint32_t(image.width), 4);
    putLe(out, std::uint32_t(image.height), 4);  // bottom-up rows
    putLe(out, 1, 2);
    putLe(out, image.isGray() ? 8 : 24, 2);
    putLe(out, 0, 4);  // no compression
    putLe(out, std::uint32_t(imageBytes), 4);
    // The header fields are per metre; 0 stands for no stated resolution, which is what a page
    // measured in inches gets.
    const bool perMetre = attributes.unit == kUnitMetre;
    putLe(out, perMetre ? std::uint32_t(attributes.xResolution) : 0, 4);
    putLe(out, perMetre ? std::uint32_t(attributes.yResolution) : 0, 4);
    putLe(out, std::uint32_t(paletteEntries), 4);
    putLe(out, 0, 4);
    // A grey ramp where entry i has the colour i, so grey samples serve directly as palette
    // indices.
    for (int i = 0; i < paletteEntries; ++i) {
        const char g = char(i);
        out.append(g).append(g).append(g).append(char(0));
    }
    // Reused for all rows. Bytes past the pixels are not written in the loop, so the padding up to
    // the pitch stays zero.
    QByteArray row(qsizetype(pitch), '\0');
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* src = image.row(y);
        if (image.isGray()) {
            std::memcpy(row.data(), src, image.rowBytes());
        } else {
            for (int x = 0; x < image.width; ++x) {
                row[3 * x] = char(src[3 * x + 2]);
                row[3 * x + 1] = char(src[3 * x + 1]);
                row[3 * x + 2] = char(src[3 * x]);
            }
        }
        out.append(row);
    }
    return true;
}

// ---- JPEG 2000

struct JpxBuffer {
    // An in-memory file for OpenJPEG. `pos` can lie before the end because the encoder seeks back
    // to fill in lengths it learns late. With 100 bytes held, writing 8 at 40 overwrites and keeps
    // the size, while writing 8 at 96 grows it to 104.
    QByteArray bytes;
    qsizetype pos = 0;
};

OPJ_SIZE_T jpxWrite(void* data, OPJ_SIZE_T size, void* user)
{
    auto* b = static_cast<JpxBuffer*>(user);
    const qsizetype end = b->pos + qsizetype(size);
    if (end > b->bytes.size())
        b->bytes.resize(end);
    std::memcpy(b->bytes.data() + b->pos, data, size);
    b->pos = end;
    return size;
}

OPJ_OFF_T jpxSkip(OPJ_OFF_T n, void* user)
{
    auto* b = static_cast<JpxBuffer*>(user);
    b->pos += qsizetype(n);
    // Moving past the end extends the array, which keeps `pos` within it for the next write.
    if (b->pos > b->bytes.size())
        b->bytes.resize(b->pos);
    return n;
}

OPJ_BOOL jpxSeek(OPJ_OFF_T n, void* user)
{
    auto* b = static_cast<JpxBuffer*>(user);
    if (n < 0)
        return OPJ_FALSE;
    b->pos = qsizetype(n);
    if (b->pos > b->bytes.size())
        b->bytes.resize(b->pos);
    return OPJ_TRUE;
}

// Messages are dropped; failure shows in the return values that encodeJpx() checks.
void jpxQuiet(const char*, void*) {}

bool encodeJpx(const PageImage& image, double rate, int tile, QByteArray& out)
{
    // Must be 1 or 3, as `parms` has room for three components.
    const int n = image.channels;
    opj_image_cmptparm_t parms[3];
    std::memset(parms, 0, sizeof parms);
    for (int c = 0; c < n; ++c) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = OPJ_UINT32(image.width);
        parms[c].h = OPJ_UINT32(image.height);
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    opj_image_t* img =
        opj_image_create(OPJ_UINT32(n), parms, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!img)
        return false;
    img->x0 = img->y0 = 0;
    img->x1 = OPJ_UINT32(image.width);
    img->y1 = OPJ_UINT32(image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        // OpenJPEG wants one plane of 32-bit integers per component, so the interleaved bytes are
        // spread out; an RGB pixel takes 12 bytes here.
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < n; ++c)
                img->comps[c].data[std::size_t(y) * image.width + x] = src[x * n + c];
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // Makes the encoder allocate by the ratios in tcp_rates; without it the rate set below would
    // not be used.
    params.cp_disto_alloc = 1;
    // The rate is bits per pixel; OpenJPEG takes a compression ratio (0: lossless).
    params.tcp_rates[0] = rate > 0 ? float(8.0 * n / rate) : 0.0f;
    // For RGB, 2 bits per pixel gives 24 / 2 = 12. A rate above the source depth, such as 30,
    // gives 0.8 and is raised to 1.
    if (params.tcp_rates[0] > 0 && params.tcp_rates[0] < 1)
        params.tcp_rates[0] = 1;
    // jpxTileEdge() can return 0, for instance for 100 x 100 pixels with `tile` 0, and a tile side
    // must be at least 1.
    const int edge = std::max(jpxTileEdge(tile, image.width, image.height), 1);
    params.tile_size_on = OPJ_TRUE;
    params.cp_tdx = edge;
    params.cp_tdy = edge;
    // The colour transform mixes three components, so grey goes without it.
    params.tcp_mct = n == 3 ? 1 : 0;
    // Fewer resolution levels than the tile's side allows would be refused.
    int levels = 6;
    // The count drops until 2^(levels - 1) fits the shortest of tile edge, width and height. With
    // edge 256 and a page of 800 x 10, 32 and 16 exceed 10 but 8 does not, which leaves 4 levels.
    while (levels > 1 && ((1 << (levels - 1)) > std::min({edge, image.width, image.height})))
        --levels;
    params.numresolution = levels;

    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_set_info_handler(codec, jpxQuiet, nullptr);
    opj_set_warning_handler(codec, jpxQuiet, nullptr);
    opj_set_error_handler(codec, jpxQuiet, nullptr);
    JpxBuffer buffer;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No free function is passed: `buffer` is a local that outlives the stream.
    opj_stream_set_user_data(stream, &buffer, nullptr);
    opj_stream_set_write_function(stream, jpxWrite);
    opj_stream_set_skip_function(stream, jpxSkip);
    opj_stream_set_seek_function(stream, jpxSeek);
    // The steps depend on this order, and the chain stops at the first that fails. The objects
    // below are destroyed either way, and `out` is assigned only on success.
    bool ok = opj_setup_encoder(codec, &params, img) && opj_start_compress(codec, img, stream) &&
        opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(img);
    if (ok)
        out = buffer.bytes;
    return ok && !out.isEmpty();
}

// ---- GIF

int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    // giflib takes any count other than `length` as a write error. UserData is the first argument
    // given to EGifOpen().
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

bool encodeGif(const PageImage& image, QByteArray& out)
{
    const std::size_t count = std::size_t(image.width) * image.height;
    std::vector<GifByteType> indices(count);
    std::vector<GifColorType> colours(256);
    int mapSize = 256;
    // Grey needs no quantising: with an identity palette each sample is its own index, so nothing
    // is lost.
    if (image.isGray()) {
        for (int i = 0; i < 256; ++i)
            colours[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
        std::copy(
            image.pixels.begin(), image.pixels.begin() + std::ptrdiff_t(count), indices.begin());
    } else {
        // GifQuantizeBuffer() takes the channels as separate planes. They are used again
        // afterwards for the averages.
        std::vector<GifByteType> r(count), g(count), b(count);
        const std::uint8_t* p = image.pixels.data();
        for (std::size_t i = 0; i < count; ++i, p += 3) {
            r[i] = p[0];
            g[i] = p[1];
            b[i] = p[2];
        }
        if (GifQuantizeBuffer(unsigned(image.width), unsigned(image.height), &mapSize, r.data(),
                g.data(), b.data(), indices.data(), colours.data()) != GIF_OK)
            return false;
        // The quantiser keeps five bits of each channel (white comes back as 248): each entry
        // becomes the mean of the pixels that map to it.
        std::vector<std::uint64_t> sums(256 * 3, 0), counts(256, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const int k = indices[i];
            ++counts[k];
            sums[k * 3] += r[i];
            sums[k * 3 + 1] += g[i];
            sums[k * 3 + 2] += b[i];
        }
        // Entries without pixels keep their colour, which also avoids dividing by zero. Adding n /
        // 2 rounds to nearest: 250, 251 and 251 sum to 752, and (752 + 1) / 3 gives 251 where
        // plain division gives 250.
        for (int k = 0; k < 256; ++k) {
            if (!counts[k])
                continue;
            const std::uint64_t n = counts[k];
            colours[k] = {GifByteType((sums[k * 3] + n / 2) / n),
                GifByteType((sums[k * 3 + 1] + n / 2) / n),
                GifByteType((sums[k * 3 + 2] + n / 2) / n)};
        }
    }
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    if (!gif)
        return false;
    // Built with 256 entries whatever `mapSize` came back as, since giflib accepts just powers of
    // two.
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The palette goes into the screen descriptor as the global one; the null map in the image
    // descriptor makes the frame use it.
    bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y)
        ok = EGifPutLine(gif, indices.data() + std::size_t(y) * image.width, image.width) == GIF_OK;
    GifFreeMapObject(map);
    // The close comes first in the expression so that it runs even when `ok` is false: it writes
    // the trailer and frees the handle.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

bool writeGif(const PageImage& image, const QString& path)
{
    QByteArray bytes;
    return !image.isNull() && encodeGif(image, bytes) && saveBytes(path, bytes);
}

bool writePng(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, bool interlace)
{
    QByteArray bytes;
    return !image.isNull() && encodePng(image, attributes, interlace, bytes) &&
        saveBytes(path, bytes);
}

bool writeJpeg(
    const PageImage& image, const QString& path, const FrameAttributes& attributes, int quality)
{
    QByteArray bytes;
    return !image.isNull() && encodeJpeg(image, attributes, quality, bytes) &&
        saveBytes(path, bytes);
}

bool writeBmp(const PageImage& image, const QString& path, const FrameAttributes& attributes)
{
    QByteArray bytes;
    return !image.isNull() && encodeBmp(image, attributes, bytes) && saveBytes(path, bytes);
}

namespace {

quint32 boxLength(const QByteArray& bytes, qsizetype at)
{
    // Read as unsigned, since a byte above 0x7F would otherwise sign-extend and spoil the sum. The
    // caller makes sure four bytes exist at `at`.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void putLength(QByteArray& bytes, qsizetype at, quint32 length)
{
    // Overwrites four bytes already present, highest first. A box length includes its own header.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(length >> (24 - 8 * i));
}

// A resolution sub-box ('resc' or 'resd') of `dpiY` and `dpiX`: pixels per metre as
// N / D * 10^E, with D = 127 making the inch exact (dpi * 5000 / 127).
QByteArray resolutionBox(const char* type, int dpiY, int dpiX)
{
    QByteArray box;
    const auto put16 = [&](int v) {
        box += char(v >> 8);
        box += char(v);
    };
    // Scales so that the numerator fits 16 bits. 300 dpi gives 15000 / 127 * 10^2 = 11811 per
    // metre; 2400 dpi would need 120000, so it becomes 12000 with exponent 3. Above 13107 dpi even
    // five times the value is too large, and half of it, rounded up, goes with exponent 4.
    const auto part = [](int dpi, int& n, int& e) {
        e = 2;
        n = dpi * 50;
        if (n > 65535) {
            e = 3;
            n = dpi * 5;
        }
        if (n > 65535) {
            e = 4;
            n = std::min(65535, (dpi + 1) / 2);
        }
    };
    int ny = 0, ey = 0, nx = 0, ex = 0;
    part(dpiY, ny, ey);
    part(dpiX, nx, ex);
    // Room for the length, filled in at the end: 4 + 4 + 8 + 2 = 18 bytes. Vertical values precede
    // horizontal ones.
    box += QByteArray(4, 0);
    box += type;
    put16(ny);
    put16(127);
    put16(nx);
    put16(127);
    box += char(ey);
    box += char(ex);
    putLength(box, 0, quint32(box.size()));
    return box;
}

// Puts a resolution box (capture and display resolution) into the JP2 header box of `jp2`.
bool addJp2Resolution(QByteArray& jp2, const FrameAttributes& a)
{
    if (a.xResolution <= 0 || a.yResolution <= 0 || (a.unit != kUnitInch && a.unit != kUnitMetre))
        return false;
    // Metres convert to whole dpi: 11811 * 0.0254 = 299.9994, which rounds to 300.
    const auto dpi = [&](int v) { return a.unit == kUnitInch ? v : int(std::lround(v * 0.0254)); };
    const int dx = std::clamp(dpi(a.xResolution), 1, 65535);
    const int dy = std::clamp(dpi(a.yResolution), 1, 65535);
    for (qsizetype at = 0; at + 8 <= jp2.size();) {
        const quint32 length = boxLength(jp2, at);
        // A length below 8 cannot cover the box header, and 0 would keep the loop in place; a
        // length past the end would read outside the array.
        if (length < 8 || at + qsizetype(length) > jp2.size())
            return false;
        if (jp2.mid(at + 4, 4) == "jp2h") {
            QByteArray res = QByteArray(4, 0) + "res " + resolutionBox("resc", dy, dx) +
                resolutionBox("resd", dy, dx);
            putLength(res, 0, quint32(res.size()));
            // The new 44 bytes (8 + 18 + 18) go in as the last child, then the parent's length
            // grows to match: a 45-byte header box becomes 89. Without that, readers would take
            // the addition for a separate top-level box.
            jp2.insert(at + qsizetype(length), res);
            putLength(jp2, at, length + quint32(res.size()));
            return true;
        }
        at += qsizetype(length);
    }
    return false;
}

}  // namespace

bool writeJpx(const PageImage& image, const QString& path, const FrameAttributes& attributes,
    double rate, int tile)
{
    QByteArray bytes;
    if (image.isNull() || !encodeJpx(image, rate, tile, bytes))
        return false;
    // The result is not needed: a page without a usable resolution is saved all the same.
    addJp2Resolution(bytes, attributes);
    return saveBytes(path, bytes);
}

namespace {

// The pages into an open TIFF, which is closed.
bool writeTiffPages(TIFF* tif, const std::vector<const PageImage*>& images,
    const std::vector<FrameAttributes>& attributes)
{
    // Takes over `tif`: failures leave the loop instead of returning, so that TIFFClose() below is
    // reached.
    bool ok = true;
    for (std::size_t i = 0; i < images.size() && ok; ++i) {
        const PageImage& image = *images[i];
        if (image.isNull()) {
            ok = false;
            break;
        }
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(image.channels));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(
            tif, TIFFTAG_PHOTOMETRIC, image.isGray() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // This tag belongs to the LZW codec, so libtiff knows it only after the compression has
        // been set.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // The default is worked out from the row size, so width, samples and bits must already be
        // set.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
        if (images.size() > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, std::uint16_t(i), std::uint16_t(images.size()));
        }
        const FrameAttributes& a = attributes[i];
        if (a.unit == kUnitInch || a.unit == kUnitMetre) {
            // TIFF offers inches or centimetres, so values per metre are scaled by 0.01: 11811
            // becomes 118.11.
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                a.unit == kUnitInch ? RESUNIT_INCH : RESUNIT_CENTIMETER);
            const float scale = a.unit == kUnitInch ? 1.0f : 0.01f;
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(a.xResolution) * scale);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(a.yResolution) * scale);
        }
        for (int y = 0; y < image.height && ok; ++y)
            ok = TIFFWriteScanline(
                     tif, const_cast<std::uint8_t*>(image.row(y)), std::uint32_t(y), 0) >= 0;
        // Completes this page's directory; the tags set in the next round belong to a new one.
        ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace

bool writeTiff(const std::vector<const PageImage*>& images,
    const std::vector<FrameAttributes>& attributes, const QString& path)
{
    // The two lists are read by the same index, so their sizes must match.
    if (images.empty() || attributes.size() != images.size())
        return false;
    // The handler is process-wide; null silences libtiff's warnings.
    TIFFSetWarningHandler(nullptr);
    return writeFileWhole(
        QFileInfo(path).absoluteFilePath(),
        [&](int fd, QString*) {
            // libtiff closes what it was given: a descriptor of its own.
            const int own = ::dup(fd);
            TIFF* tif = own >= 0 ? TIFFFdOpen(own, "image.tif", "w") : nullptr;
            // With no TIFF made, nothing else will close the duplicate. Once it is made,
            // TIFFClose() in writeTiffPages() does, and `fd` stays open for writeFileWhole().
            if (!tif) {
                if (own >= 0)
                    ::close(own);
                return false;
            }
            return writeTiffPages(tif, images, attributes);
        },
        imageWriteOptions());
}

}  // namespace qx::platform
