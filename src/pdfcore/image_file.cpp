/*
 * Reads picture files from untrusted-length byte arrays and turns them into PDF image XObjects and
 * pages. Small header parsers pick sizes, resolution, orientation and ICC profiles straight out of
 * the bytes by signature, so that limits can be tested before a decoder allocates pixels.
 * addImageFile joins them: it rejects bad input, sets a memory bound, keeps 16-bit PNG and TIFF
 * samples where it can, and otherwise hands the data to MuPDF under the document lock. The page
 * functions then place the resulting XObject, using the resolution and orientation carried along
 * in ImageFile.
 */
#include "pdfcore/image_file.h"

#include "pdfcore/document_internal.h"
#include "pdfcore/mupdf_internal.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object_internal.h"
#include "pdfcore/page.h"
#include "pdfcore/png_reader.h"
#include "pdfcore/tiff_reader.h"

#include <zlib.h>

#include <map>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace qx::pdfcore {

namespace {
// Where a GIF file's first image descriptor starts; 0 when the file is no GIF or has none.
qsizetype gifFirstDescriptor(const QByteArray& bytes)
{
    // Reads past the end give 0, so a file cut short runs into the "no block" exit or the loop
    // bounds instead of out of the array.
    const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    if (!bytes.startsWith("GIF8") || bytes.size() < 13)
        return 0;
    // The 6-byte signature and the 7-byte screen descriptor come first. Bit 0x80 of byte 10
    // announces a global colour table of 2^(n+1) entries of 3 bytes: with n = 7 it takes 768
    // bytes, and the blocks start at 781.
    qsizetype i = 13;
    if (at(10) & 0x80)
        i += 3 * (qsizetype(1) << ((at(10) & 7) + 1));
    while (i < bytes.size()) {
        const int block = at(i);
        if (block == 0x2C)
            return i;
        // Neither an image nor an extension: the trailer or damaged data, after which no
        // descriptor is looked for.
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
    return 0;
}

// The size of a GIF file's first frame, which may be far larger than the screen its header
// gives (MuPDF decodes the frame whole); {0, 0} when the file is no GIF or has no frame.
std::pair<long, long> gifFrameSize(const QByteArray& bytes)
{
    const qsizetype i = gifFirstDescriptor(bytes);
    // The `at` below does not check its index, so the descriptor's first 9 bytes, up to the
    // height, must be there. An offset of 0 can stand for "none" because a real descriptor never
    // starts before byte 13.
    if (i == 0 || i + 9 > bytes.size())
        return {0, 0};
    const auto at = [&](qsizetype k) { return uchar(bytes[k]); };
    // Both sides are little-endian: the bytes 40 01 give 0x40 + 0x100 = 320.
    return {long(at(i + 5) | (at(i + 6) << 8)), long(at(i + 7) | (at(i + 8) << 8))};
}

}  // namespace

// Cuts a GIF after the data of its first image and closes it with a trailer, so that a decoder
// meets one frame only. Anything that is no GIF comes back unchanged, which lets addImageFile pass
// every format through here.
QByteArray gifFirstFrame(const QByteArray& bytes)
{
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0; };
    qsizetype i = gifFirstDescriptor(bytes);
    if (i == 0)
        return bytes;
    const int flags = at(i + 9);
    // Past the 10-byte descriptor, and past the local colour table when its flag is set; the
    // table's size is coded as for the global one.
    i += 10;
    if (flags & 0x80)
        i += 3 * (qsizetype(1) << ((flags & 7) + 1));
    ++i;  // the LZW code size, then data sub-blocks up to an empty one
    while (i < bytes.size() && at(i) != 0)
        i += at(i) + 1;
    // Either the empty sub-block that ends the data was not found or it is the file's last byte;
    // in both cases nothing follows the frame that could be cut off.
    if (i >= bytes.size() - 1)
        return bytes;
    // The i + 1 keeps the empty sub-block; ';' is the GIF trailer byte 0x3B.
    return bytes.left(i + 1) + ';';
}

namespace {

// An unsigned number of `n` bytes at `at`, little- or big-endian; 0 past the end.
std::uint64_t number(const QByteArray& bytes, std::uint64_t at, int n, bool little)
{
    // The room left is found by subtraction, after `at` is known to be within the file: at + n
    // could wrap round for the 64-bit offsets a BigTIFF can state.
    if (at > std::uint64_t(bytes.size()) || std::uint64_t(n) > std::uint64_t(bytes.size()) - at)
        return 0;
    std::uint64_t v = 0;
    // The most significant byte is taken first, which is the last one in little-endian order: 34
    // 12 reads as 0x1234 when `little` is set and as 0x3412 when not.
    for (int i = 0; i < n; ++i)
        v = (v << 8) | uchar(bytes[qsizetype(at) + (little ? n - 1 - i : i)]);
    return v;
}

// A little-endian number of `n` (at most 4) bytes at `at`; 0 past the end.
std::uint32_t le(const QByteArray& bytes, qsizetype at, int n)
{
    return std::uint32_t(number(bytes, std::uint64_t(at), n, true));
}

// A BMP's information header: its size, the width and the height (negative for top-down rows).
struct BmpHeader {
    std::uint32_t infoSize = 0;
    // Held in 64 bits so that callers can negate even the smallest 32-bit value, -2147483648,
    // without overflow.
    std::int64_t width = 0, height = 0;
};

// Reads the sides from either header layout: unsigned 16-bit fields at 18 and 20 in the 12-byte
// one, signed 32-bit fields at 18 and 22 in the others. When the header is too short or runs past
// the end, the sides stay 0 but infoSize is still set, and bmpProblem words its message from it.
BmpHeader bmpHeader(const QByteArray& bytes)
{
    BmpHeader h;
    h.infoSize = le(bytes, 14, 4);
    const bool core = h.infoSize == 12;
    // The sides lie in the header's first 12 bytes: none in a shorter one.
    if (h.infoSize < 12 || 14 + std::uint64_t(h.infoSize) > std::uint64_t(bytes.size()))
        return h;
    h.width = core ? std::int64_t(le(bytes, 18, 2)) : std::int64_t(std::int32_t(le(bytes, 18, 4)));
    h.height = core ? std::int64_t(le(bytes, 20, 2)) : std::int64_t(std::int32_t(le(bytes, 22, 4)));
    return h;
}

// True when one side or the pixel count exceeds its limit; values equal to the limits pass. The
// sides are tested on their own because a very long, thin picture may have few pixels, and the
// product is taken in double so that it can't overflow a 32-bit long.
bool pastLimits(std::pair<long, long> size)
{
    return size.first > kMaxImageFileSide || size.second > kMaxImageFileSide ||
        double(size.first) * double(size.second) > kMaxImageFilePixels;
}

// The larger of two stated sizes: one past the limits, else the one of more pixels.
std::pair<long, long> larger(std::pair<long, long> a, std::pair<long, long> b)
{
    // Being past the limits goes before the pixel count: a size with one enormous side and a zero
    // for the other has no pixels, and by pixels alone it would lose to an ordinary size and go
    // unnoticed.
    if (pastLimits(a) != pastLimits(b))
        return pastLimits(a) ? a : b;
    return double(b.first) * double(b.second) > double(a.first) * double(a.second) ? b : a;
}

// Narrows a stated side to what a 32-bit long holds. A plain cast could turn 0x80000000 negative
// there, and a negative side would pass the limit tests.
long clampSide(std::uint64_t v)
{
    return long(std::min<std::uint64_t>(v, 0x7FFFFFFF));
}

// The largest size a TIFF's image file directories state (classic or BigTIFF, either byte order).
std::pair<long, long> tiffHeaderSize(const QByteArray& bytes)
{
    const bool little = bytes.startsWith("II");
    // 42 marks a classic TIFF and 43 a BigTIFF. The latter also states its offset size, which must
    // be 8, followed by a zero.
    const std::uint64_t magic = number(bytes, 2, 2, little);
    const bool big = magic == 43;
    if (big && (number(bytes, 4, 2, little) != 8 || number(bytes, 6, 2, little) != 0))
        return {0, 0};
    // A directory entry is a tag and a type of 2 bytes each, then a count and a value of
    // offsetSize bytes each: 4 + 2 * 4 = 12 bytes, or 4 + 2 * 8 = 20. The value therefore lies at
    // entry + 4 + offsetSize.
    const int offsetSize = big ? 8 : 4;
    const int entrySize = big ? 20 : 12;
    std::uint64_t ifd = number(bytes, big ? 8 : 4, offsetSize, little);
    std::pair<long, long> out {0, 0};
    std::vector<std::uint64_t> seen;
    const auto size = std::uint64_t(bytes.size());
    // An offset of 0 ends the chain, and one below 8 would point into the header. Offsets already
    // visited stop a chain that loops back, and the cap of 4096 keeps the linear search through
    // `seen` short.
    while (ifd >= 8 && ifd < size && seen.size() < 4096 &&
        std::find(seen.begin(), seen.end(), ifd) == seen.end()) {
        seen.push_back(ifd);
        const std::uint64_t count = number(bytes, ifd, big ? 8 : 2, little);
        const std::uint64_t first = ifd + (big ? 8 : 2);
        long width = 0, height = 0;
        // The count comes from the file and may be absurd, so the loop also ends at the first
        // entry that does not fit in the bytes.
        for (std::uint64_t i = 0; i < count && first + (i + 1) * entrySize <= size; ++i) {
            const std::uint64_t entry = first + i * entrySize;
            const std::uint64_t tag = number(bytes, entry, 2, little);
            if (tag != 256 && tag != 257)
                continue;
            const std::uint64_t type = number(bytes, entry + 2, 2, little);
            const std::uint64_t value = entry + 4 + offsetSize;
            // Values shorter than the field sit at its start, so the type decides how many bytes
            // to read. In a big-endian file a 16-bit 640 is stored as 02 80 00 00; read as 32 bits
            // it would be 41943040. Other types count as 0.
            const std::uint64_t v = type == 3 ? number(bytes, value, 2, little)
                : type == 4                   ? number(bytes, value, 4, little)
                : type == 16                  ? number(bytes, value, 8, little)
                                              : 0;
            (tag == 256 ? width : height) = clampSide(v);
        }
        out = larger(out, {width, height});
        // This product may wrap for a huge 64-bit count, so `next` is used only after the count
        // has been checked against the file size.
        const std::uint64_t next = first + count * entrySize;
        if (count > size || next + offsetSize > size)
            break;
        ifd = number(bytes, next, offsetSize, little);
    }
    return out;
}

// A PNM's width and height (P1 to P6): after the magic, numbers between blanks and comments.
std::pair<long, long> pnmHeaderSize(const QByteArray& bytes)
{
    qsizetype i = 2;
    long values[2] = {0, 0};
    // Each pass skips blanks and '#' comments in any mixture and then reads one number, the width
    // first and the height second.
    for (long& value : values) {
        while (i < bytes.size()) {
            if (bytes[i] == '#') {
                while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
                    ++i;
            } else if (std::isspace(uchar(bytes[i]))) {
                ++i;
            } else {
                break;
            }
        }
        std::uint64_t v = 0;
        bool digits = false;
        for (; i < bytes.size() && std::isdigit(uchar(bytes[i])); ++i) {
            digits = true;
            // Capped after each digit, so that a digit string of any length stays at 0x7FFFFFFF
            // and can't wrap round to a small, harmless-looking size.
            v = std::min<std::uint64_t>(v * 10 + std::uint64_t(bytes[i] - '0'), 0x7FFFFFFF);
        }
        if (!digits)
            return {0, 0};
        value = clampSide(v);
    }
    return {values[0], values[1]};
}

// The resolution and orientation an Exif block states: a TIFF structure whose first directory
// may hold Orientation (274), XResolution (282), YResolution (283) and ResolutionUnit (296).
void exifFacts(QByteArray exif, PictureFacts& facts)
{
    // The prefix is there in a JPEG segment but not in a PNG eXIf chunk. It must go before
    // anything is read, since offsets inside the block count from the byte order mark. The
    // explicit length makes the two NULs part of the comparison.
    if (exif.startsWith(QByteArray("Exif\0\0", 6)))
        exif = exif.mid(6);
    const bool little = exif.startsWith("II");
    if (!little && !exif.startsWith("MM"))
        return;
    const auto get = [&](std::uint64_t at, int n) { return number(exif, at, n, little); };
    if (get(2, 2) != 42)
        return;
    const std::uint64_t ifd = get(4, 4);
    const std::uint64_t count = get(ifd, 2);
    double xres = 0, yres = 0;
    // Inches, which hold when the directory has no ResolutionUnit entry.
    std::uint64_t unit = 2;
    // A rational does not fit in the entry: its value field is the offset of a 32-bit numerator
    // and denominator, so 3000000 and 10000 give 300. Another type or a zero denominator gives 0,
    // meaning no resolution.
    const auto rational = [&](std::uint64_t entry) {
        const std::uint64_t at = get(entry + 8, 4);
        const std::uint64_t den = get(at + 4, 4);
        return get(entry + 2, 2) == 5 && den ? double(get(at, 4)) / double(den) : 0.0;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + i * 12;
        if (entry + 12 > std::uint64_t(exif.size()))
            break;
        const std::uint64_t tag = get(entry, 2);
        if (tag == 274 && get(entry + 2, 2) == 3) {
            const std::uint64_t o = get(entry + 8, 2);
            // Only 1 to 8 have a meaning; any other value is taken as upright.
            facts.orientation = o >= 1 && o <= 8 ? int(o) : 1;
        } else if (tag == 282) {
            xres = rational(entry);
        } else if (tag == 283) {
            yres = rational(entry);
        } else if (tag == 296 && get(entry + 2, 2) == 3) {
            unit = get(entry + 8, 2);
        }
    }
    // Done after the loop because the unit may be listed after the resolutions. A resolution
    // already in `facts`, such as a JFIF density, is kept, and units other than inch (2) and
    // centimetre (3) give no absolute size. Per centimetre, 118.11 becomes about 300 per inch.
    if ((unit == 2 || unit == 3) && facts.xres == 0) {
        facts.xres = unit == 3 ? xres * 2.54 : xres;
        facts.yres = unit == 3 ? yres * 2.54 : yres;
    }
}

// Calls `segment` with the marker and body of each of a JPEG's segments before its first scan;
// a segment cut short ends the walk.
template <typename Segment> void forEachJpegSegment(const QByteArray& bytes, Segment segment)
{
    qsizetype i = 2;
    while (i + 4 <= bytes.size() && uchar(bytes[i]) == 0xFF) {
        const int marker = uchar(bytes[i + 1]);
        // A marker may be preceded by any number of 0xFF fill bytes; moving on by one keeps the
        // last of them as the marker's own prefix.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // Start of scan and end of image end the walk, and so do markers that carry no length
        // field, where the next two bytes would be misread as one.
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD8) ||
            marker == 0x01)
            break;
        const qsizetype length = qsizetype(number(bytes, std::uint64_t(i) + 2, 2, false));
        // The length counts its own two bytes but not the marker: with 16, the body is the 14
        // bytes from i + 4 and the next segment starts at i + 18.
        if (length < 2 || i + 2 + length > bytes.size())
            break;
        segment(marker, bytes.mid(i + 4, length - 2));
        i += 2 + length;
    }
}

// A JPEG's JFIF density (in dots per inch or centimetre) or else its Exif resolution, and its Exif
// orientation: the segments before the first scan.
PictureFacts jpegFacts(const QByteArray& bytes)
{
    PictureFacts facts;
    bool exif = false;
    forEachJpegSegment(bytes, [&](int marker, const QByteArray& body) {
        if (marker == 0xE0 && body.startsWith(QByteArray("JFIF\0", 5)) && body.size() >= 12) {
            const int units = uchar(body[7]);
            const double x = double(number(body, 8, 2, false)),
                         y = double(number(body, 10, 2, false));
            // Unit 0 gives just an aspect ratio, and a density of 0 or 1 is a placeholder.
            // Skipping these leaves xres at 0, so that an Exif resolution can still fill it. A
            // valid density wins whichever segment comes first, since it overwrites what Exif
            // gave.
            if ((units == 1 || units == 2) && x > 1 && y > 1) {
                facts.xres = units == 2 ? x * 2.54 : x;
                facts.yres = units == 2 ? y * 2.54 : y;
            }
        } else if (marker == 0xE1 && !exif && body.startsWith(QByteArray("Exif\0", 5))) {
            exif = true;
            exifFacts(body, facts);
        }
    });
    return facts;
}

// A PNG's pHYs resolution (in pixels per metre) and its eXIf orientation.
PictureFacts pngFacts(const QByteArray& bytes)
{
    PictureFacts facts;
    const auto be = [&](std::uint64_t at) { return number(bytes, at, 4, false); };
    std::uint64_t i = 8;
    // Each chunk has 12 bytes around its data: length, type and checksum. The loop condition
    // guarantees them, so the subtraction in the test below can't go under zero. Checksums are not
    // verified.
    while (i + 12 <= std::uint64_t(bytes.size())) {
        const std::uint64_t length = be(i);
        if (length > std::uint64_t(bytes.size()) - i - 12)
            break;
        const QByteArray type = bytes.mid(qsizetype(i) + 4, 4);
        // The data starts at i + 8, which puts the unit byte at i + 16. Only 1, the metre, gives a
        // real resolution: 11811 pixels per metre times 0.0254 is about 300 per inch.
        if (type == "pHYs" && length >= 9 && bytes[qsizetype(i) + 16] == 1) {
            facts.xres = double(be(i + 8)) * 0.0254;
            facts.yres = double(be(i + 12)) * 0.0254;
        } else if (type == "eXIf") {
            // Read into a separate object so that only the orientation is taken over and the Exif
            // resolution can't replace or stand in for pHYs.
            PictureFacts exif;
            exifFacts(bytes.mid(qsizetype(i) + 8, qsizetype(length)), exif);
            facts.orientation = exif.orientation;
        } else if (type == "IEND") {
            break;
        }
        i += 12 + length;
    }
    return facts;
}

// A zlib stream inflated, at most `limit` bytes; empty when it is damaged or larger.
QByteArray inflateAtMost(const QByteArray& data, qsizetype limit)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        if (out.size() > limit || (status == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end counts. One cut short runs out of input, leaves the loop
    // with Z_BUF_ERROR and gives nothing rather than part of a profile.
    return status == Z_STREAM_END ? out : QByteArray();
}

// The largest ICC profile taken from a picture.
constexpr qsizetype kMaxIccProfile = 16 << 20;

// The ICC profile a picture file embeds: a JPEG's APP2 ICC_PROFILE chunks joined in their
// order (all of them there), a PNG's iCCP inflated, a TIFF directory's; empty where none.
QByteArray embeddedIccProfile(const QByteArray& bytes, int frame)
{
    if (bytes.startsWith("\xFF\xD8")) {
        std::map<int, QByteArray> chunks;
        int count = 0;
        forEachJpegSegment(bytes, [&](int marker, const QByteArray& body) {
            if (marker == 0xE2 && body.size() > 14 &&
                body.startsWith(QByteArray("ICC_PROFILE\0", 12))) {
                // Byte 12 is the chunk's number, counted from 1, and byte 13 the total. The map
                // puts chunks stored out of order back in sequence; a repeated number replaces the
                // earlier chunk, and the total of the last chunk read holds.
                count = uchar(body[13]);
                chunks[uchar(body[12])] = body.mid(14);
            }
        });
        QByteArray profile;
        for (int seq = 1; seq <= count; ++seq) {
            const auto chunk = chunks.find(seq);
            // A gap makes the whole profile useless: with chunks 1 and 3 of 3, none is returned.
            if (chunk == chunks.end())
                return {};
            profile += chunk->second;
        }
        return profile;
    }
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        std::uint64_t i = 8;
        while (i + 12 <= std::uint64_t(bytes.size())) {
            const std::uint64_t length = number(bytes, i, 4, false);
            if (length > std::uint64_t(bytes.size()) - i - 12)
                break;
            const QByteArray type = bytes.mid(qsizetype(i) + 4, 4);
            if (type == "iCCP") {
                const QByteArray data = bytes.mid(qsizetype(i) + 8, qsizetype(length));
                const qsizetype name = data.indexOf('\0');
                // The data is a name, a NUL, a compression method byte and the zlib stream. An
                // empty name, a missing NUL (-1), no room for the method byte or a method other
                // than 0 means no profile.
                if (name < 1 || name + 2 > data.size() || data[name + 1] != 0)
                    return {};
                return inflateAtMost(data.mid(name + 2), kMaxIccProfile);
            }
            // A profile has to come before the picture data, so the search need not walk through
            // the rest of the file.
            if (type == "IDAT" || type == "IEND")
                break;
            i += 12 + length;
        }
        return {};
    }
    return detail::tiffDirectory(bytes, frame).iccProfile;
}

// The colour components of an ICC profile's data colour space (1 gray, 3 RGB, 4 CMYK); 0 for a
// profile of another space or no profile.
int iccComponents(const QByteArray& profile)
{
    // An ICC header takes 128 bytes, with the signature "acsp" at 36 and the data colour space at
    // 16. Space names have four characters, hence the blank in "RGB ".
    if (profile.size() < 128 || profile.mid(36, 4) != "acsp")
        return 0;
    const QByteArray space = profile.mid(16, 4);
    return space == "GRAY" ? 1 : space == "RGB " ? 3 : space == "CMYK" ? 4 : 0;
}

// An image stream of 16-bit samples.
Object sixteenBitImage(const Document& document, int width, int height, const char* colourSpace,
    const QByteArray& samples)
{
    // Serves for both the picture and its soft mask. PDF reads 16-bit samples high byte first, so
    // `samples` must already be in that order, with width * height * components values.
    Object dictionary = Object::newDictionary(document);
    dictionary.set("Type", Object::name("XObject"));
    dictionary.set("Subtype", Object::name("Image"));
    dictionary.set("Width", Object::integer(width));
    dictionary.set("Height", Object::integer(height));
    dictionary.set("ColorSpace", Object::name(colourSpace));
    dictionary.set("BitsPerComponent", Object::integer(16));
    return Object::newStream(document, samples, StreamEncoding::Flate, dictionary);
}

// The image's gray or RGB colour space made the ICC profile the file embeds, where the profile is
// of as many components.
void withEmbeddedProfile(
    const Document& document, Object& image, const QByteArray& bytes, int frame)
{
    const QByteArray profile = embeddedIccProfile(bytes, frame);
    // Gray and RGB ones: a CMYK picture stays DeviceCMYK, as it prints.
    const int n = iccComponents(profile);
    if (n != 1 && n != 3)
        return;
    const char* device = n == 1 ? "DeviceGray" : "DeviceRGB";
    // Only a plain device space of the same number of components is replaced. A gray profile on an
    // RGB image would not fit the samples, and an indexed or already ICC-based space is not a bare
    // name and stays as it is.
    if (!image.get("ColorSpace").isName(device))
        return;
    Object dictionary = Object::newDictionary(document);
    dictionary.set("N", Object::integer(n));
    dictionary.set("Alternate", Object::name(device));
    Object space = Object::newArray(document);
    space.append(Object::name("ICCBased"));
    space.append(Object::newStream(document, profile, StreamEncoding::Flate, dictionary));
    image.set("ColorSpace", space);
}

}  // namespace

// Gives the size a file claims, found by signature without decoding any pixels, or {0, 0} for a
// format not known here. The values are unverified claims, clamped but not checked against the
// limits.
std::pair<long, long> imageFileHeaderSize(const QByteArray& bytes)
{
    const auto be = [&](std::uint64_t at, int n) { return number(bytes, at, n, false); };
    if (bytes.startsWith("\xFF\xD8"))
        return jpegFrameSize(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(12, 4) == "IHDR")
        return {clampSide(be(16, 4)), clampSide(be(20, 4))};
    if (bytes.startsWith("GIF8") && bytes.size() >= 10)
        return larger({long(le(bytes, 6, 2)), long(le(bytes, 8, 2))}, gifFrameSize(bytes));
    if (bytes.startsWith("BM") && bytes.size() >= 18) {
        const BmpHeader h = bmpHeader(bytes);
        // A negative height only says that the rows run from the top down; its magnitude is the
        // size.
        return {clampSide(std::uint64_t(h.width < 0 ? -h.width : h.width)),
            clampSide(std::uint64_t(h.height < 0 ? -h.height : h.height))};
    }
    // The big-endian signatures contain a NUL before their last byte, so they need an explicit
    // length; as plain literals they would be compared up to "MM" only.
    if (bytes.startsWith("II*\0") || bytes.startsWith(QByteArray("MM\0*", 4)) ||
        bytes.startsWith("II+\0") || bytes.startsWith(QByteArray("MM\0+", 4)))
        return tiffHeaderSize(bytes);
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        std::isspace(uchar(bytes[2])))
        return pnmHeaderSize(bytes);
    if (be(0, 2) == 474 && bytes.size() >= 10)  // SGI: width and height of 16 bits
        return {long(be(6, 2)), long(be(8, 2))};
    if (be(0, 4) == 0x59A66A95 && bytes.size() >= 12)  // Sun raster
        return {clampSide(be(4, 4)), clampSide(be(8, 4))};
    return {0, 0};
}

// Walks the segments up to the frame header and returns its width and height; {0, 0} when a scan,
// the end of the image or damage comes first. Unlike forEachJpegSegment it steps over restart
// markers and does not need the whole segment to be there.
std::pair<long, long> jpegFrameSize(const QByteArray& bytes)
{
    const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    if (at(0) != 0xFF || at(1) != 0xD8)
        return {0, 0};
    qsizetype i = 2;
    while (i + 3 < bytes.size()) {
        if (at(i) != 0xFF)
            return {0, 0};
        const int marker = at(i + 1);
        if (marker == 0xFF) {  // fill
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return {0, 0};
        // In a frame header the length is followed by a precision byte, then the height at i + 5
        // and the width at i + 7, both big-endian. The bytes 01 E0 02 80 there give {640, 480},
        // the width being returned first.
        const int length = (at(i + 2) << 8) | at(i + 3);
        // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {long((at(i + 7) << 8) | at(i + 8)), long((at(i + 5) << 8) | at(i + 6))};
        if (length < 2)
            return {0, 0};
        i += 2 + length;
    }
    return {0, 0};
}

std::size_t imageFileMemoryLimit(const QByteArray& bytes)
{
    if (!bytes.startsWith("GIF8"))
        return kImageFileMemoryLimit;
    const auto [w, h] = gifFrameSize(bytes);
    // 64 MiB plus 8 bytes for each pixel of the first frame, and at most the general limit. A
    // frame of 1000 x 1000 pixels asks for 67108864 + 8000000 = 75108864 bytes. The sum is in
    // double, so large sides can't overflow it.
    const double wanted = double(64 << 20) + 8 * double(w) * double(h);
    return wanted < double(kImageFileMemoryLimit) ? std::size_t(wanted) : kImageFileMemoryLimit;
}

// Checks that headers, palette and pixel rows fit in the file before a decoder sees it. An empty
// string means that no problem was found, and also that the file is no BMP. The order matters:
// each test relies on fields that the ones before it have shown to be present.
QString bmpProblem(const QByteArray& bytes)
{
    if (!bytes.startsWith("BM") && !bytes.startsWith("BA"))
        return {};
    if (bytes.startsWith("BA"))
        return QStringLiteral("BMP bitmap arrays are not read");
    const auto size = std::uint64_t(bytes.size());
    if (size < 14 + 4)
        return QStringLiteral("BMP file header cut short");
    const std::uint64_t offBits = le(bytes, 10, 4);
    const BmpHeader header = bmpHeader(bytes);
    const std::uint32_t infoSize = header.infoSize;
    const bool core = infoSize == 12;
    if (!(core || infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56 ||
            infoSize == 64 || infoSize == 108 || infoSize == 124))
        return QStringLiteral("BMP information header of unknown size %1").arg(infoSize);
    if (14 + std::uint64_t(infoSize) > size)
        return QStringLiteral("BMP information header cut short");
    const std::int64_t width = header.width;
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    const std::uint32_t bits = core ? le(bytes, 24, 2) : le(bytes, 28, 2);
    // Fields that a short header does not reach count as 0, since the bytes there belong to the
    // palette or the pixels. Compression lies 16 to 20 bytes into the header, hence the test for
    // 20; the colour count below ends at 36.
    const std::uint32_t compression = core || infoSize < 20 ? 0 : le(bytes, 30, 4);
    if (width <= 0 || height <= 0)
        return QStringLiteral("BMP of no pixels");
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QStringLiteral("BMP of %1 bits per pixel").arg(bits);
    // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha.
    if (compression != 0 && compression != 1 && compression != 2 && compression != 3 &&
        compression != 6)
        return QStringLiteral("BMP compression %1 is not read").arg(compression);
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4))
        return QStringLiteral("BMP run-length compression of %1 bits per pixel").arg(bits);
    std::uint64_t headerEnd = 14 + std::uint64_t(infoSize);
    // Bit masks after a 40-byte header.
    if (infoSize == 40 && (compression == 3 || compression == 6))
        headerEnd += compression == 3 ? 12 : 16;
    if (bits <= 8) {
        // A count of 0, or one beyond what the bits can index, means a full palette. With 8 bits
        // and a 40-byte header that makes 14 + 40 + 256 * 4 = 1078 bytes before the pixels. The
        // 12-byte header has 3-byte entries instead of 4.
        std::uint64_t colors = core || infoSize < 36 ? 0 : le(bytes, 46, 4);
        if (colors == 0 || colors > (1u << bits))
            colors = 1u << bits;
        headerEnd += colors * (core ? 3 : 4);
    }
    if (headerEnd > size)
        return QStringLiteral("BMP palette or bit masks cut short");
    if (offBits < 14 + std::uint64_t(infoSize) || offBits >= size)
        return QStringLiteral("BMP without pixel data");
    // Only uncompressed rows have a fixed length to check; run-length data may be of any size.
    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
        // so 16 bytes. The comparison is in double because stride times height can exceed 64 bits.
        const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
        if (double(stride) * double(height) > double(size - offBits))
            return QStringLiteral("BMP pixel rows cut short (%1 x %2 pixels in %3 bytes)")
                .arg(width)
                .arg(height)
                .arg(size - offBits);
    }
    return {};
}

// Leaves out application segments that add nothing to the picture: empty ones, and in APP1, APP2
// and APP13 all but the first Exif block, up to 255 ICC chunks and the first Photoshop block.
// Other segments with a body stay. The input itself is returned when it is no JPEG or nothing is
// dropped, so no copy is made in the usual case.
QByteArray jpegWithoutIdleMarkers(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return bytes;
    QByteArray out;
    qsizetype copied = 0;  // bytes[0, copied) are in `out` or are to be taken whole
    bool dropped = false, exif = false, photoshop = false;
    int profileChunks = 0;  // an ICC profile has at most 255
    const auto starts = [&](qsizetype at, qsizetype length, const char* tag, qsizetype tagLength) {
        // The length test comes first, so that memcmp never reads beyond the segment's body.
        return length >= tagLength && std::memcmp(b + at, tag, size_t(tagLength)) == 0;
    };
    qsizetype pos = 2;
    while (pos + 4 <= n && b[pos] == 0xFF) {
        const unsigned char m = b[pos + 1];
        if (m == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (m == 0xDA || m == 0xD9 || (m >= 0xD0 && m <= 0xD8) || m == 0x01)
            break;  // the picture's data from here on is left as it is
        const qsizetype length = (qsizetype(b[pos + 2]) << 8) | b[pos + 3];
        if (length < 2 || pos + 2 + length > n)
            break;
        const qsizetype body = pos + 4, bodyLength = length - 2;
        bool idle = false;
        if (m >= 0xE0 && m <= 0xEF && bodyLength == 0) {
            idle = true;
        } else if (m == 0xE1) {
            // The first Exif block is kept and sets `exif`; from then on each APP1 segment is
            // idle, a second Exif block included.
            idle = exif || !starts(body, bodyLength, "Exif\0", 5);
            exif = exif || !idle;
        } else if (m == 0xE2) {
            idle = profileChunks >= 255 || !starts(body, bodyLength, "ICC_PROFILE\0", 12);
            profileChunks += idle ? 0 : 1;
        } else if (m == 0xED) {
            idle = photoshop || !starts(body, bodyLength, "Photoshop 3.0\0", 14);
            photoshop = photoshop || !idle;
        }
        if (idle) {
            if (!dropped)
                out.reserve(n);
            // Copies the run kept since the last dropped segment. If the first idle one spans
            // bytes 20 to 119, [0, 20) is appended and `copied` becomes 120; later segments that
            // are kept are taken along with the next run.
            out.append(bytes.constData() + copied, pos - copied);
            copied = pos + 2 + length;
            dropped = true;
        }
        pos += 2 + length;
    }
    if (!dropped)
        return bytes;
    // The tail after the last dropped segment, including the scan data that the loop never
    // entered.
    out.append(bytes.constData() + copied, n - copied);
    return out;
}

PictureFacts pictureFacts(const QByteArray& bytes, int frame)
{
    PictureFacts facts;
    if (bytes.startsWith("\xFF\xD8")) {
        facts = jpegFacts(bytes);
    } else if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        facts = pngFacts(bytes);
    } else if (bytes.startsWith("BM")) {
        const BmpHeader h = bmpHeader(bytes);
        // The resolution fields at 38 and 42 exist only in headers of at least 40 bytes. They are
        // signed and per metre: 2835 gives about 72 per inch.
        if (h.infoSize >= 40) {
            facts.xres = double(std::int32_t(le(bytes, 38, 4))) * 0.0254;
            facts.yres = double(std::int32_t(le(bytes, 42, 4))) * 0.0254;
        }
    } else {
        const detail::TiffDirectory d = detail::tiffDirectory(bytes, frame);
        facts.xres = d.xres;
        facts.yres = d.yres;
        facts.orientation = d.orientation;
    }
    // None, or a meaningless 0 or 1, is no resolution.
    if (!(facts.xres > 1 && facts.yres > 1))
        facts.xres = facts.yres = 0;
    return facts;
}

int imageFileFrameCount(const QByteArray& bytes)
{
    // At least 1, so a file without TIFF directories is still tried as a single image.
    return std::clamp(detail::tiffDirectoryCount(bytes), 1, kMaxImageFileFrames);
}

// Adds one image of the file to the document. Cheap checks on the bytes come first, then the
// 16-bit readers, and MuPDF takes what is left; a failure is thrown, never returned as an empty
// image. `frame` counts from 0 and can be above 0 only where the file has that TIFF directory.
ImageFile addImageFile(const Document& document, const QByteArray& bytes, int frame)
{
    auto core = detail::coreOf(document);
    detail::DocLock lock(core);
    if (bytes.isEmpty())
        throw PdfError(Status::InvalidArgument, std::string("empty image file"));
    if (const QString problem = bmpProblem(bytes); !problem.isEmpty())
        throw PdfError(Status::InvalidArgument, problem);
    if (const auto [w, h] = gifFrameSize(bytes); double(w) * double(h) > kMaxImageFilePixels)
        throw PdfError(Status::InvalidArgument,
            QStringLiteral("image too large (%1 x %2 pixels)").arg(w).arg(h));
    ImageFile out;
    // A few bytes may also make MuPDF's readers grow their buffers without end.
    MemoryBound bound(imageFileMemoryLimit(bytes));
    // At most one of the three flags is set, and together they choose the decoding branch below.
    // With none set, MuPDF reads the whole file as one image.
    const bool deep = detail::isDeepTiff(bytes, frame);
    const bool bilevel = !deep && detail::isBilevelTiff(bytes, frame);
    // A later image of a TIFF, decoded by MuPDF: its size is checked before.
    const bool later = frame > 0 && !deep && !bilevel;
    if (frame > 0) {
        const detail::TiffDirectory d = detail::tiffDirectory(bytes, frame);
        if (!d.exists)
            throw PdfError(
                Status::InvalidArgument, QStringLiteral("no image %1 in the file").arg(frame + 1));
        if (pastLimits({clampSide(d.width), clampSide(d.height)}))
            throw PdfError(Status::InvalidArgument,
                QStringLiteral("image too large (%1 x %2 pixels)").arg(d.width).arg(d.height));
    }
    // Taken from the bytes as given, since the trimmed copy made below for MuPDF is meant for
    // decoding only.
    const PictureFacts facts = pictureFacts(bytes, frame);
    out.xres = facts.xres;
    out.yres = facts.yres;
    out.orientation = facts.orientation;
    // A PNG of 16 bits a sample stays 16 bits (within half the memory bound; else MuPDF's 8).
    if (frame == 0 && detail::isDeepPng(bytes)) {
        // 8 bytes a pixel is the largest case, four 16-bit channels. When that is over half the
        // limit or the reader declines, control falls through to the MuPDF path further down.
        const auto [w, h] = imageFileHeaderSize(bytes);
        detail::DeepPng png;
        if (double(w) * double(h) * 8 <= double(kImageFileMemoryLimit / 2) &&
            detail::readDeepPng(bytes, kMaxImageFileSide, kMaxImageFilePixels, png)) {
            out.width = png.width;
            out.height = png.height;
            out.xobject = sixteenBitImage(document, png.width, png.height,
                png.colours == 1 ? "DeviceGray" : "DeviceRGB", png.samples);
            // PDF keeps transparency apart from the colours, so the alpha samples become a gray
            // image of the same size.
            if (!png.alpha.isEmpty())
                out.xobject.set("SMask",
                    sixteenBitImage(document, png.width, png.height, "DeviceGray", png.alpha));
            withEmbeddedProfile(document, out.xobject, bytes, frame);
            return out;
        }
    }
    // A TIFF of 16-bit gray or RGB samples too.
    if (deep) {
        // Three 16-bit samples make 6 bytes a pixel. On refusal `deep` stays set, so the
        // readDeepTiff branch below takes the file.
        const auto [w, h] = imageFileHeaderSize(bytes);
        detail::SixteenBitTiff tiff;
        if (double(w) * double(h) * 6 <= double(kImageFileMemoryLimit / 2) &&
            detail::readSixteenBitTiff(
                bytes, frame, kMaxImageFileSide, kMaxImageFilePixels, tiff)) {
            out.width = tiff.width;
            out.height = tiff.height;
            out.xobject = sixteenBitImage(document, tiff.width, tiff.height,
                tiff.colours == 1 ? "DeviceGray" : "DeviceRGB", tiff.samples);
            withEmbeddedProfile(document, out.xobject, bytes, frame);
            return out;
        }
    }
    // Each function returns formats other than its own unchanged, so the two can be chained
    // without asking what the file is.
    const QByteArray jpeg = gifFirstFrame(jpegWithoutIdleMarkers(bytes));
    pdf_obj* ref = detail::guarded([&](fz_context* ctx) {
        fz_buffer* buffer = nullptr;
        fz_image* image = nullptr;
        fz_pixmap* pixels = nullptr;
        pdf_obj* added = nullptr;
        // fz_try rests on setjmp, and locals changed inside it may lose their values after a jump.
        // fz_var keeps them valid, so that fz_always drops what was really created.
        fz_var(buffer);
        fz_var(image);
        fz_var(pixels);
        fz_try(ctx)
        {
            if (deep) {
                pixels = detail::readDeepTiff(
                    ctx, bytes, kMaxImageFileSide, kMaxImageFilePixels, frame, false);
                image = fz_new_image_from_pixmap(ctx, pixels, nullptr);
            } else if (bilevel) {
                image = detail::readBilevelTiff(
                    ctx, bytes, kMaxImageFileSide, kMaxImageFilePixels, frame);
            } else if (later) {
                pixels = fz_load_tiff_subimage(ctx,
                    reinterpret_cast<const unsigned char*>(bytes.constData()),
                    std::size_t(bytes.size()), frame);
                image = fz_new_image_from_pixmap(ctx, pixels, nullptr);
            } else {
                buffer = fz_new_buffer_from_copied_data(ctx,
                    reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    std::size_t(jpeg.size()));
                image = fz_new_image_from_buffer(ctx, buffer);
            }
            // Written straight into `out`, which the lambda captures by reference. The later
            // branches of the function rely on these being the image's own sides, not those of the
            // header.
            out.width = image->w;
            out.height = image->h;
            // A few bytes may claim a picture of gigabytes: refused before it is decoded.
            if (image->w > kMaxImageFileSide || image->h > kMaxImageFileSide ||
                double(image->w) * double(image->h) > kMaxImageFilePixels)
                fz_throw(
                    ctx, FZ_ERROR_GENERIC, "image too large (%d x %d pixels)", image->w, image->h);
            // Reached only once the size has passed; the image's data goes into the document here.
            added = pdf_add_image(ctx, lock.doc(), image);
        }
        // Runs on success and on failure alike. The drops accept null, so the branches need not
        // record which of the three they used.
        fz_always(ctx)
        {
            fz_drop_image(ctx, image);
            fz_drop_pixmap(ctx, pixels);
            fz_drop_buffer(ctx, buffer);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        return added;
    });
    out.xobject = detail::ObjectAccess::adopt(ref, core);
    // Has an effect only where the image ended up in plain DeviceGray or DeviceRGB; other colour
    // spaces stay as MuPDF wrote them.
    withEmbeddedProfile(document, out.xobject, bytes, frame);
    return out;
}

// Builds a page with a single resource, the image under the name Im0, so `content` has to draw it
// by that name. Width and height are in points, and the box starts at the origin.
void insertImageXObjectPage(const Document& document, int index, const Object& xobject,
    double width, double height, const std::string& content, bool cropBox)
{
    Object box = Object::newArray(document);
    for (double v : {0.0, 0.0, width, height})
        box.append(Object::real(v));
    Object xobjects = Object::newDictionary(document);
    xobjects.set("Im0", xobject);
    Object resources = Object::newDictionary(document);
    resources.set("XObject", xobjects);
    Object page = Object::newDictionary(document);
    page.set("Type", Object::name("Page"));
    page.set("MediaBox", box);
    if (cropBox)
        page.set("CropBox", box);
    page.set("Resources", resources);
    page.set("Contents", Object::newStream(document, QByteArray::fromStdString(content)));
    insertPage(document, index, Object::addIndirect(document, page));
}

void insertImageFilePage(const Document& document, int index, const ImageFile& image)
{
    // Both axes must be stated, else the default applies to both. Pixels times 72 over the
    // resolution gives points: 600 pixels at 300 per inch make 144.
    const bool stated = image.xres > 1 && image.yres > 1;
    const double w = image.width * 72.0 / (stated ? image.xres : kDefaultImagePixelsPerInch);
    const double h = image.height * 72.0 / (stated ? image.yres : kDefaultImagePixelsPerInch);
    // The turns by /Rotate, as other writers give them; the mirrored orientations by the
    // matrix, which maps the picture's rows and columns as stored onto the page the right way
    // round.
    double m[6] = {w, 0, 0, h, 0, 0};
    double width = w, height = h;
    int rotate = 0;
    // An image fills the unit square with its top row at y = 1, and the matrix stretches that to w
    // by h. Orientation 2 maps x to w - w * x, mirroring left to right; 4 does the same for y.
    switch (image.orientation) {
    case 2:
        m[0] = -w;
        m[4] = w;
        break;
    case 3:
        rotate = 180;
        break;
    case 4:
        m[3] = -h;
        m[5] = h;
        break;
    case 5:
        // The sides swap, as rows become columns. The picture's top left (0, 1) goes to (0, w),
        // the page's top left, and its top right (1, 1) to (0, 0), so the top row runs down the
        // left edge.
        width = h;
        height = w;
        m[0] = 0, m[1] = -w, m[2] = -h, m[3] = 0, m[4] = h, m[5] = w;
        break;
    case 6:
        rotate = 90;
        break;
    case 7:
        // The other diagonal: the top left (0, 1) goes to (h, 0) and the top right (1, 1) to (h,
        // w), so the top row runs up the right edge.
        width = h;
        height = w;
        m[0] = 0, m[1] = w, m[2] = h, m[3] = 0;
        break;
    case 8:
        rotate = 270;
        break;
    default:
        break;
    }
    std::string content = "q";
    for (double v : m)
        content += ' ' + formatG(v);
    content += " cm /Im0 Do Q";
    insertImageXObjectPage(document, index, image.xobject, width, height, content, true);
    // Set once the page is in place, as it is looked up by its index. The boxes keep the unturned
    // sides; /Rotate turns the page when it is shown.
    if (rotate)
        pageDictionary(document, index).set("Rotate", Object::integer(rotate));
}

// Gives each image of the file a page of its own, in file order. The frame number doubles as the
// page index, so the new pages go in front of any pages the document already has.
std::vector<ImageFile> insertImageFilePages(const Document& document, const QByteArray& bytes)
{
    std::vector<ImageFile> images;
    const int frames = imageFileFrameCount(bytes);
    for (int frame = 0; frame < frames; ++frame) {
        images.push_back(addImageFile(document, bytes, frame));
        insertImageFilePage(document, frame, images.back());
    }
    return images;
}

}  // namespace qx::pdfcore
