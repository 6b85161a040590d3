/*
 * Reads TIFF images from bytes in memory through libtiff and hands them on as MuPDF pixmaps or
 * images, as plain 16-bit samples, or as a summary of one directory. Each public function opens
 * its own short-lived TiffFile on the caller's bytes, so no state lasts between calls and the
 * bytes must outlive the call. The predicates and the readers share the same field checks,
 * layoutOf() for deep images and isBilevel() for black and white ones. The two readers that return
 * MuPDF objects work in two stages: a helper does the libtiff work and reports failure as text,
 * and MuPDF calls that may throw come only after it has returned. That order matters because
 * fz_throw jumps over C++ destructors, which would leave the TIFF handle open.
 */
#include "pdfcore/tiff_reader.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qx::pdfcore::detail {

namespace {

// libtiff's single allocations (a strip or tile of 16-bit samples) stay below this.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t(1) << 30;

// The file's bytes as libtiff reads them.
struct MemoryFile {
    // Borrowed from the caller's QByteArray and never freed here.
    const unsigned char* data;
    toff_t size;
    toff_t at = 0;
    // An empty string means that no error has been recorded yet; keepError() relies on that to
    // keep the first one.
    char error[160] = "";
};

tmsize_t readBytes(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // A position at or past the end reads nothing. This test also keeps the subtraction below from
    // wrapping, since seekTo() accepts positions beyond the end.
    if (size <= 0 || file->at >= file->size)
        return 0;
    // A request that crosses the end is cut short: 20 bytes asked for at position 90 of 100 give
    // 10, and libtiff sees the short count.
    const toff_t n = std::min<toff_t>(toff_t(size), file->size - file->at);
    std::memcpy(buffer, file->data + file->at, std::size_t(n));
    file->at += n;
    return tmsize_t(n);
}

tmsize_t writeBytes(thandle_t, void*, tmsize_t)
{
    // The bytes belong to the caller and are opened for reading, so a write reports that nothing
    // was stored.
    return 0;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->at;
    else if (whence == SEEK_END)
        base = file->size;
    else if (whence != SEEK_SET)
        return toff_t(-1);
    // Refuses a sum that would wrap around toff_t, which would otherwise turn a huge offset into a
    // small, valid-looking position. The position stays as it was on failure.
    if (offset > ~toff_t(0) - base)
        return toff_t(-1);
    file->at = base + offset;
    return file->at;
}

int closeFile(thandle_t)
{
    // There is nothing to release: the bytes are the caller's and the MemoryFile is a member of
    // TiffFile.
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->size;
}

int mapFile(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<unsigned char*>(file->data);
    *size = file->size;
    return 1;
}

void unmapFile(thandle_t, void*, toff_t) {}

// The first error is kept for the message; warnings are dropped.
int keepError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* file = static_cast<MemoryFile*>(user);
    // Later errors are often consequences of the first, so they do not replace it. Text longer
    // than the buffer is cut off and still ends in a zero.
    if (file && !file->error[0])
        std::vsnprintf(file->error, sizeof file->error, format, args);
    // A nonzero result tells libtiff the message is dealt with, so its global handler, which may
    // print to stderr, is not called as well.
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// libtiff on the bytes, closed with its scope.
class TiffFile {
public:
    // Keeps a pointer into `bytes`, not a copy. A failure to open is not thrown: m_tiff stays
    // null, at() then returns null, and error() has the reason if libtiff gave one.
    explicit TiffFile(const QByteArray& bytes)
        : m_file {reinterpret_cast<const unsigned char*>(bytes.constData()), toff_t(bytes.size())}
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        // A damaged or hostile size field can ask for gigabytes; past this limit libtiff refuses
        // the allocation and the read fails as an ordinary error.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &m_file);
        TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
        // In the mode, r opens for reading and m turns memory mapping off, so libtiff fetches its
        // data through readBytes() and seekTo(). It keeps the address of m_file as its handle for
        // as long as the TIFF is open.
        m_tiff = TIFFClientOpenExt("image", "rm", &m_file, readBytes, writeBytes, seekTo, closeFile,
            sizeOf, mapFile, unmapFile, options);
        // libtiff has taken over the settings by now, so the options can go whether or not the
        // open succeeded.
        TIFFOpenOptionsFree(options);
    }
    ~TiffFile()
    {
        if (m_tiff)
            TIFFClose(m_tiff);
    }
    // A copy would close the same TIFF twice, and libtiff would still point at the m_file of the
    // first object.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return m_tiff; }
    // The file at its `directory`th image (0 the first); null when it has no such image.
    TIFF* at(int directory) const
    {
        // Image 0 is current right after opening, so it is not set again. This holds because
        // callers ask a fresh TiffFile for one image only; after at(2), at(0) would not go back.
        if (!m_tiff || directory < 0 ||
            (directory > 0 && !TIFFSetDirectory(m_tiff, tdir_t(directory))))
            return nullptr;
        return m_tiff;
    }
    const char* error() const { return m_file.error[0] ? m_file.error : "not a TIFF file"; }

private:
    MemoryFile m_file;
    TIFF* m_tiff = nullptr;
};

bool isTiffSignature(const QByteArray& bytes)
{
    // The length 4 is needed because the signatures contain a zero byte: without it "MM\0*" would
    // end at "MM" and match far more than TIFF. The forms with + are BigTIFF, those with * classic
    // TIFF, each in either byte order.
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
        bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4));
}

// What layoutOf() found out; gray and alpha mean something only when deep is true.
struct Layout {
    bool deep = false;
    bool gray = false;
    bool alpha = false;
};

// Classifies the current image from its fields alone, without decoding pixels. Example: 16 bits,
// RGB, 4 samples with one extra marked as alpha gives 3 colours, so deep and alpha are set and
// gray is not.
Layout layoutOf(TIFF* tiff)
{
    std::uint16_t bits = 1, photometric = 0, compression = COMPRESSION_NONE, samples = 1;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    Layout layout;
    // Photometric has no default in libtiff, so an image without it is turned down. More extra
    // samples than samples would make the colour count below negative.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || bits <= 8 ||
        compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG || extraCount > samples)
        return layout;
    const int colours = samples - extraCount;
    if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        colours == 1)
        layout.gray = true;
    else if (!(photometric == PHOTOMETRIC_RGB && colours == 3))
        return layout;
    layout.deep = true;
    // Only the first extra sample is looked at, and only one declared as alpha counts; an extra of
    // unspecified meaning leaves alpha false.
    layout.alpha = extraCount > 0 && extra &&
        (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    return layout;
}

// The image's resolution in pixels an inch, when the file gives one.
void resolutionOf(TIFF* tiff, float& x, float& y)
{
    // Leaves x and y untouched unless both resolutions are present and positive and the unit is
    // not "none", so the caller's starting values act as the default: 96 for the decoded pictures,
    // 0 in tiffDirectory().
    float xres = 0, yres = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0 &&
        unit != RESUNIT_NONE) {
        // Pixels per centimetre become pixels per inch: 100 per centimetre gives 254.
        const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
        x = xres * scale;
        y = yres * scale;
    }
}

bool isBilevel(TIFF* tiff)
{
    std::uint16_t bits = 1, samples = 1, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Tiled images are left out because packBilevel() reads scanline by scanline, which libtiff
    // offers only for strips.
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) && bits == 1 && samples == 1 &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
        !TIFFIsTiled(tiff);
}

// The decoded picture: packed A, B, G, R words, top row first, in MuPDF's memory.
struct Picture {
    int width = 0;
    int height = 0;
    Layout layout;
    float xres = 96, yres = 96;
    // Allocated by decode() and freed by readDeepTiff(); null again when decode() fails.
    std::uint32_t* words = nullptr;
};

// Decodes into `picture`; false with the reason in `why`. Raises nothing through `ctx`.
bool decode(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels,
    Picture& picture, char (&why)[200], int directory, bool upright)
{
    TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    if (!tiff) {
        std::snprintf(why, sizeof why, "cannot read TIFF: %s", file.error());
        return false;
    }
    picture.layout = layoutOf(tiff);
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (!picture.layout.deep || width == 0 || height == 0) {
        std::snprintf(why, sizeof why, "unsupported TIFF image");
        return false;
    }
    // Checked before anything of the image's size is allocated. The product is taken in double
    // because 70000 x 70000 already exceeds 32 bits.
    if (width > std::uint32_t(maxSide) || height > std::uint32_t(maxSide) ||
        double(width) * double(height) > maxPixels) {
        std::snprintf(
            why, sizeof why, "image too large (%u x %u pixels)", unsigned(width), unsigned(height));
        return false;
    }
    char message[1024] = "";
    // layoutOf() accepts any depth above 8 bits, but libtiff's RGBA conversion handles only some:
    // 32-bit samples, for one, stop here with libtiff's own explanation. libtiff expects a message
    // buffer of 1024 bytes.
    if (!TIFFRGBAImageOK(tiff, message)) {
        std::snprintf(why, sizeof why, "cannot read TIFF: %s", message);
        return false;
    }
    resolutionOf(tiff, picture.xres, picture.yres);
    const std::size_t count = std::size_t(width) * height;
    // The variant that returns null is needed here: a MuPDF throw would jump past the destructor
    // of `file`.
    picture.words =
        static_cast<std::uint32_t*>(fz_malloc_no_throw(ctx, count * sizeof(std::uint32_t)));
    if (!picture.words) {
        std::snprintf(why, sizeof why, "out of memory for a %u x %u TIFF image", unsigned(width),
            unsigned(height));
        return false;
    }
    // Upright, or the rows and columns as stored (the file's own orientation asks for no flip).
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!upright)
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    // Values outside 1 to 8 are not orientations, so a file stating one is read as top left.
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    // libtiff flips where the requested orientation differs from the file's. The final 1 makes it
    // stop at the first decoding error, so a damaged file fails instead of giving a partly filled
    // picture.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, picture.words, orientation, 1)) {
        std::snprintf(why, sizeof why, "cannot read TIFF: %s", file.error());
        fz_free(ctx, picture.words);
        picture.words = nullptr;
        return false;
    }
    picture.width = int(width);
    picture.height = int(height);
    return true;
}

// A black and white image, its rows Flate-compressed in MuPDF's memory.
struct Bilevel {
    int width = 0;
    int height = 0;
    float xres = 96, yres = 96;
    // Passes to the caller when packBilevel() succeeds; null when it fails.
    unsigned char* flate = nullptr;
    std::size_t size = 0;
};

// Reads and compresses the first image into `picture`; false with the reason in `why`. Raises
// nothing through `ctx`.
bool packBilevel(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels,
    Bilevel& picture, char (&why)[200], int directory)
{
    TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    std::uint32_t width = 0, height = 0;
    if (!tiff || !isBilevel(tiff) || !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0) {
        std::snprintf(why, sizeof why, "unsupported TIFF image");
        return false;
    }
    if (width > std::uint32_t(maxSide) || height > std::uint32_t(maxSide) ||
        double(width) * double(height) > maxPixels) {
        std::snprintf(
            why, sizeof why, "image too large (%u x %u pixels)", unsigned(width), unsigned(height));
        return false;
    }
    resolutionOf(tiff, picture.xres, picture.yres);
    std::uint16_t photometric = 0;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // Rows of whole bytes, 0 black as in a 1-bit gray image.
    const tmsize_t row = (tmsize_t(width) + 7) / 8;
    // TIFFReadScanline() writes as many bytes as libtiff computes, so a different size would run
    // past the row set aside for it.
    if (TIFFScanlineSize(tiff) != row) {
        std::snprintf(why, sizeof why, "unsupported TIFF image");
        return false;
    }
    // Left uninitialised because the loop either fills each row or gives up before the buffer is
    // used.
    QByteArray packed(qsizetype(row) * qsizetype(height), Qt::Uninitialized);
    for (std::uint32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<unsigned char*>(packed.data()) + std::size_t(row) * y;
        if (TIFFReadScanline(tiff, line, y, 0) < 0) {
            std::snprintf(why, sizeof why, "cannot read TIFF: %s", file.error());
            return false;
        }
        // Where 0 means white the bits are flipped, so that 0 is black in the result. The padding
        // bits flip too, but they lie beyond the width.
        if (photometric == PHOTOMETRIC_MINISWHITE)
            for (tmsize_t i = 0; i < row; ++i)
                line[i] = static_cast<unsigned char>(~line[i]);
    }
    // The worst-case size for zlib's output. compress2() replaces it with the number of bytes
    // really written, which becomes picture.size.
    uLongf room = compressBound(uLong(packed.size()));
    picture.flate = static_cast<unsigned char*>(fz_malloc_no_throw(ctx, room));
    if (!picture.flate ||
        compress2(picture.flate, &room, reinterpret_cast<const Bytef*>(packed.constData()),
            uLong(packed.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        fz_free(ctx, picture.flate);
        picture.flate = nullptr;
        std::snprintf(why, sizeof why, "out of memory for a %u x %u TIFF image", unsigned(width),
            unsigned(height));
        return false;
    }
    picture.size = room;
    picture.width = int(width);
    picture.height = int(height);
    return true;
}

}  // namespace

bool isDeepTiff(const QByteArray& bytes, int directory)
{
    // The cheap signature test comes first, so bytes of other formats never reach libtiff.
    if (!isTiffSignature(bytes))
        return false;
    const TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    return tiff && layoutOf(tiff).deep;
}

fz_pixmap* readDeepTiff(fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels,
    int directory, bool upright)
{
    Picture picture;
    char why[200] = "";
    if (!decode(ctx, bytes, maxSide, maxPixels, picture, why, directory, upright))
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", why);
    fz_pixmap* pix = nullptr;
    // `pix` is assigned inside the try and read in the catch; without fz_var its value could be
    // lost in the jump. `picture` is not changed in there and needs none.
    fz_var(pix);
    fz_try(ctx)
    {
        const Layout& layout = picture.layout;
        pix = fz_new_pixmap(ctx, layout.gray ? fz_device_gray(ctx) : fz_device_rgb(ctx),
            picture.width, picture.height, nullptr, layout.alpha ? 1 : 0);
        // Adding 0.5 rounds to the nearest whole number: 299.9994, from 118.11 per centimetre,
        // becomes 300.
        pix->xres = int(picture.xres + 0.5f);
        pix->yres = int(picture.yres + 0.5f);
        const std::uint32_t* in = picture.words;
        for (int y = 0; y < picture.height; ++y) {
            // Each output row starts from the stride, while `in` runs on through the words, which
            // have no gaps between rows.
            unsigned char* out = pix->samples + std::size_t(y) * pix->stride;
            for (int x = 0; x < picture.width; ++x, ++in) {
                // libtiff's alpha is premultiplied, as MuPDF's.
                *out++ = (unsigned char)TIFFGetR(*in);
                // A gray pixel arrives with equal R, G and B, so the one byte already written is
                // enough.
                if (!layout.gray) {
                    *out++ = (unsigned char)TIFFGetG(*in);
                    *out++ = (unsigned char)TIFFGetB(*in);
                }
                if (layout.alpha)
                    *out++ = (unsigned char)TIFFGetA(*in);
            }
        }
    }
    fz_always(ctx)
    {
        // Runs on success and on failure alike: the pixels have been copied to the pixmap or are
        // no longer wanted.
        fz_free(ctx, picture.words);
    }
    fz_catch(ctx)
    {
        fz_drop_pixmap(ctx, pix);
        fz_rethrow(ctx);
    }
    return pix;
}

bool isBilevelTiff(const QByteArray& bytes, int directory)
{
    if (!isTiffSignature(bytes))
        return false;
    const TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    return tiff && isBilevel(tiff);
}

fz_image* readBilevelTiff(
    fz_context* ctx, const QByteArray& bytes, int maxSide, double maxPixels, int directory)
{
    Bilevel picture;
    char why[200] = "";
    // No C++ object lives where MuPDF may throw.
    if (!packBilevel(ctx, bytes, maxSide, maxPixels, picture, why, directory))
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", why);
    fz_compressed_buffer* compressed = nullptr;
    fz_var(compressed);
    // picture.flate is cleared inside the try and read after it, so unlike in readDeepTiff() this
    // struct needs fz_var.
    fz_var(picture);
    fz_image* image = nullptr;
    fz_try(ctx)
    {
        compressed = fz_malloc_struct(ctx, fz_compressed_buffer);
        compressed->params.type = FZ_IMAGE_FLATE;
        compressed->params.u.flate.columns = picture.width;
        compressed->params.u.flate.colors = 1;
        // Predictor 1 means no prediction: packBilevel() deflated the rows just as they are.
        compressed->params.u.flate.predictor = 1;
        compressed->params.u.flate.bpc = 1;
        compressed->buffer = fz_new_buffer_from_data(ctx, picture.flate, picture.size);
        picture.flate = nullptr;  // the buffer's now
        // The image takes the compressed buffer, also when it fails.
        fz_compressed_buffer* handed = compressed;
        // Cleared before the call, not after it: if the call throws, the catch must find null
        // here, or it would drop a buffer the image has already taken.
        compressed = nullptr;
        image = fz_new_image_from_compressed_buffer(ctx, picture.width, picture.height, 1,
            fz_device_gray(ctx), int(picture.xres + 0.5f), int(picture.yres + 0.5f), 0, 0, nullptr,
            nullptr, handed, nullptr);
    }
    fz_always(ctx)
    {
        fz_free(ctx, picture.flate);
    }
    fz_catch(ctx)
    {
        fz_drop_compressed_buffer(ctx, compressed);
        fz_rethrow(ctx);
    }
    return image;
}

bool readSixteenBitTiff(
    const QByteArray& bytes, int directory, int maxSide, double maxPixels, SixteenBitTiff& out)
{
    // Reset first and filled in only at the very end, so a false result leaves `out` empty even
    // when a later row fails to decode.
    out = {};
    if (!isTiffSignature(bytes))
        return false;
    const TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    if (!tiff)
        return false;
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = 0;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    std::uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    const Layout layout = layoutOf(tiff);
    // Strips of gray or RGB samples side by side, without alpha.
    if (!layout.deep || layout.alpha || extraCount != 0 || bits != 16 ||
        planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tiff) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || width == 0 || height == 0 ||
        width > std::uint32_t(maxSide) || height > std::uint32_t(maxSide) ||
        double(width) * double(height) > maxPixels)
        return false;
    const int colours = layout.gray ? 1 : 3;
    if (samples != colours)
        return false;
    // Two bytes a sample: 100 RGB pixels make a row of 600 bytes. As with bilevel rows, libtiff's
    // own size must agree before it writes into the buffer.
    const tmsize_t row = tmsize_t(width) * colours * 2;
    if (TIFFScanlineSize(tiff) != row)
        return false;
    QByteArray pixels(qsizetype(row) * qsizetype(height), Qt::Uninitialized);
    for (std::uint32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<unsigned char*>(pixels.data()) + std::size_t(row) * y;
        if (TIFFReadScanline(tiff, line, y, 0) < 0)
            return false;
    }
    // Big-endian samples, 0 black.
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    auto* p = reinterpret_cast<unsigned char*>(pixels.data());
    // libtiff delivers samples in the machine's byte order, whichever order the file uses. Reading
    // a native value and writing its high byte first gives big-endian on any machine: 0x1234
    // becomes 0x12, 0x34. With white as 0, a sample of 0 is first turned into 0xFFFF.
    for (qsizetype i = 0; i + 1 < pixels.size(); i += 2) {
        std::uint16_t v;
        std::memcpy(&v, p + i, 2);
        if (invert)
            v = std::uint16_t(~v);
        p[i] = static_cast<unsigned char>(v >> 8);
        p[i + 1] = static_cast<unsigned char>(v & 0xFF);
    }
    out.width = int(width);
    out.height = int(height);
    out.colours = colours;
    out.samples = std::move(pixels);
    return true;
}

TiffDirectory tiffDirectory(const QByteArray& bytes, int directory)
{
    // Returned as it stands, with `exists` false, for other bytes or a directory that cannot be
    // reached.
    TiffDirectory out;
    if (!isTiffSignature(bytes))
        return out;
    const TiffFile file(bytes);
    TIFF* tiff = file.at(directory);
    if (!tiff)
        return out;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    out.width = width;
    out.height = height;
    // Starting at 0 rather than 96 lets the caller tell a missing resolution from a stated one.
    float xres = 0, yres = 0;
    resolutionOf(tiff, xres, yres);
    out.xres = xres;
    out.yres = yres;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    out.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    std::uint32_t iccSize = 0;
    void* icc = nullptr;
    // The profile's memory belongs to libtiff and goes when `file` closes, so QByteArray makes its
    // own copy here.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize > 0)
        out.iccProfile = QByteArray(static_cast<const char*>(icc), qsizetype(iccSize));
    out.exists = true;
    return out;
}

int tiffDirectoryCount(const QByteArray& bytes)
{
    if (!isTiffSignature(bytes))
        return 0;
    const TiffFile file(bytes);
    // Counting follows the file's chain of directories without decoding an image. The cap, 65,536,
    // is applied before the conversion to int.
    return file.get() ? int(std::min<tdir_t>(TIFFNumberOfDirectories(file.get()), 1 << 16)) : 0;
}

}  // namespace qx::pdfcore::detail
