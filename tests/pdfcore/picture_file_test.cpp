// Picture files read as their headers state them: every header reader stays within the bytes
// whatever their length (the bytes end at an unreadable page, so one byte read past the end
// stops the test), the resolution and orientation each kind states, and the page of each
// orientation drawn upright.
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"

#include <gtest/gtest.h>

#include "pdfcore_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <zlib.h>

namespace qx::pdfcore {
namespace {

// The bytes copied to the very end of readable memory: the page after them cannot be read.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray& bytes)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        m_length = (std::size_t(bytes.size()) + page - 1) / page * page + page;
        m_base = static_cast<char*>(
            mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED) {
            m_base = nullptr;
            return;
        }
        mprotect(m_base + m_length - page, page, PROT_NONE);
        char* at = m_base + m_length - page - bytes.size();
        std::memcpy(at, bytes.constData(), std::size_t(bytes.size()));
        m_bytes = QByteArray::fromRawData(at, bytes.size());
    }
    ~GuardedBytes()
    {
        m_bytes = {};
        if (m_base)
            munmap(m_base, m_length);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    bool ok() const { return m_base != nullptr; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    char* m_base = nullptr;
    std::size_t m_length = 0;
    QByteArray m_bytes;
};

// `v` in `n` bytes, little- or big-endian.
QByteArray numberBytes(quint32 v, int n, bool little)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[little ? i : n - 1 - i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

QByteArray le32(quint32 v)
{
    return numberBytes(v, 4, true);
}

QByteArray be32(quint32 v)
{
    return numberBytes(v, 4, false);
}

QByteArray be16(quint16 v)
{
    return numberBytes(v, 2, false);
}

// A BMP of 2 x 2 pixels of 24 bits whose information header states `infoSize` bytes.
QByteArray bmp(quint32 infoSize)
{
    QByteArray info = le32(infoSize) + le32(2) + le32(2) + QByteArray("\x01\x00\x18\x00", 4) +
        le32(0) + le32(16) + le32(3780) + le32(3780) + le32(0) + le32(0);
    info = info.left(int(std::min<quint32>(infoSize, 40)));
    const quint32 offset = 14 + quint32(info.size());
    return QByteArray("BM") + le32(offset + 16) + le32(0) + le32(offset) + info +
        QByteArray(16, '\x40');
}

// An Exif block (a big-endian TIFF structure) of an orientation and a resolution per unit.
QByteArray exif(quint16 orientation, quint32 resolution, quint16 unit)
{
    QByteArray t = QByteArray("MM") + be16(42) + be32(8) + be16(4);
    const quint32 rationals = 8 + 2 + 4 * 12 + 4;
    const auto entry = [](quint16 tag, quint16 type, quint32 value) {
        return be16(tag) + be16(type) + be32(1) + be32(value);
    };
    t += entry(274, 3, quint32(orientation) << 16);
    t += entry(282, 5, rationals);
    t += entry(283, 5, rationals + 8);
    t += entry(296, 3, quint32(unit) << 16);
    t += be32(0);
    t += be32(resolution) + be32(1) + be32(resolution) + be32(1);
    return t;
}

QByteArray jpegSegment(int marker, const QByteArray& body)
{
    return QByteArray("\xFF", 1) + char(marker) + be16(quint16(body.size() + 2)) + body;
}

// A JPEG of `width` x `height` pixels from Qt with its own APP0 and APP1 in place of Qt's.
QByteArray jpeg(const QByteArray& app0, const QByteArray& app1, int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // Qt's JFIF segment is the first after SOI.
    const int qtApp0 = 2 + 2 + ((uchar(out[4]) << 8) | uchar(out[5]));
    QByteArray headers;
    if (!app0.isNull())
        headers += jpegSegment(0xE0, app0);
    if (!app1.isNull())
        headers += jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + app1);
    return out.left(2) + headers + out.mid(qtApp0);
}

QByteArray jfif(int units, quint16 x, quint16 y)
{
    return QByteArray("JFIF\0\x01\x02", 7) + char(units) + be16(x) + be16(y) + QByteArray(2, '\0');
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return be32(quint32(data.size())) + body +
        be32(
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A PNG from Qt with the chunks `extra` after its IHDR (Qt's own pHYs left out).
QByteArray png(const QImage& image, const QByteArray& extra)
{
    QImage copy = image;
    copy.setDotsPerMeterX(0);
    copy.setDotsPerMeterY(0);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    copy.save(&buffer, "PNG");
    const int ihdrEnd = 8 + 8 + 13 + 4;
    QByteArray rest = out.mid(ihdrEnd);
    // Without a pHYs of Qt's.
    const qsizetype phys = rest.indexOf("pHYs");
    if (phys >= 4)
        rest.remove(phys - 4, 21);
    return out.left(ihdrEnd) + extra + rest;
}

QByteArray physChunk(quint32 x, quint32 y, int unit)
{
    return pngChunk("pHYs", be32(x) + be32(y) + char(unit));
}

QByteArray pngOf(int width, int height, const QByteArray& extra)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    return png(image, extra);
}

// A GIF of two frames: a red 4 x 4 one, then a blue one over it.
QByteArray twoFrameGif()
{
    const auto frame = [](int colour) {
        // A graphic control extension, the descriptor (4 x 4 at 0, 0), then LZW data of code
        // size 2: clear, 16 times `colour`, end (codes of 3 bits).
        QByteArray f("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        f += QByteArray("\x2C\x00\x00\x00\x00\x04\x00\x04\x00\x00", 10);
        f += char(2);
        quint64 bits = 0;
        int count = 0;
        QByteArray data;
        const auto put = [&](int code) {
            bits |= quint64(code) << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        put(4);
        for (int i = 0; i < 16; ++i) {
            put(colour);
            if (i % 2 == 1)
                put(4);  // clear again: the codes stay 3 bits long
        }
        put(5);
        if (count > 0)
            data += char(bits & 0xFF);
        f += char(data.size()) + data + '\0';
        return f;
    };
    QByteArray g("GIF89a\x04\x00\x04\x00\x81\x00\x00", 13);
    g += QByteArray("\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00", 12);  // red, blue, ...
    return g + frame(0) + frame(1) + ';';
}

// A made-up RGB ICC profile: only its header says what it is.
QByteArray rgbProfile()
{
    QByteArray profile(132, '\0');
    qToBigEndian<quint32>(132, profile.data());
    std::memcpy(profile.data() + 16, "RGB ", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    return profile;
}

// A 2 x 2 PNG of 16-bit RGB samples with alpha and an iCCP profile.
QByteArray deepPng()
{
    QByteArray rows;
    for (int y = 0; y < 2; ++y) {
        rows += '\0';
        for (int x = 0; x < 2; ++x)
            rows += be16(quint16(20000 * x)) + be16(quint16(30000 * y)) + be16(1000) + be16(40000);
    }
    const auto deflate = [](const QByteArray& data) {
        QByteArray out(int(compressBound(uLong(data.size()))), '\0');
        uLongf size = uLongf(out.size());
        compress(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()));
        return out.left(int(size));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
        pngChunk("IHDR", be32(2) + be32(2) + QByteArray("\x10\x06\0\0\0", 5)) +
        pngChunk("iCCP", QByteArray("sRGB\0\0", 6) + deflate(rgbProfile())) +
        pngChunk("IDAT", deflate(rows)) + pngChunk("IEND", {});
}

TEST(PictureHeaders, EveryReaderStaysWithinTheBytesWhateverTheirLength)
{
    // The fuzzers' BMPs of 19 to 22 bytes whose header states 0, 3 or 8 bytes, first.
    const QByteArray files[] = {
        bmp(0).left(19),
        bmp(3).left(21),
        bmp(8).left(22),
        bmp(12),
        bmp(16),
        bmp(40),
        bmp(124),
        jpeg(jfif(1, 300, 300), exif(6, 200, 2)),
        jpeg(jfif(1, 72, 72), {})
            .insert(2, jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + rgbProfile())),
        deepPng(),
        pngOf(6, 4, physChunk(11811, 11811, 1) + pngChunk("eXIf", exif(8, 72, 2))),
        twoFrameGif(),
        QByteArray("P6\n# c\n2 2\n255\n") + QByteArray(12, '\x10'),
        // A TIFF of one 2 x 2 gray directory, its resolution and orientation in the directory.
        QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x06\0", 2) +
            QByteArray("\x00\x01\x03\0\x01\0\0\0\x02\0\0\0", 12) +
            QByteArray("\x01\x01\x03\0\x01\0\0\0\x02\0\0\0", 12) +
            QByteArray("\x11\x01\x04\0\x01\0\0\0\x56\0\0\0", 12) +
            QByteArray("\x12\x01\x03\0\x01\0\0\0\x03\0\0\0", 12) +
            QByteArray("\x1A\x01\x05\0\x01\0\0\0\x5E\0\0\0", 12) +
            QByteArray("\x06\x01\x03\0\x01\0\0\0\x01\0\0\0", 12) + QByteArray(4, '\0') +
            QByteArray(4, '\x80') + QByteArray("\x2C\x01\0\0\x01\0\0\0", 8),
    };
    const std::function<void(const QByteArray&)> readers[] = {
        [](const QByteArray& b) { (void)imageFileHeaderSize(b); },
        [](const QByteArray& b) { (void)jpegFrameSize(b); },
        [](const QByteArray& b) { (void)bmpProblem(b); },
        [](const QByteArray& b) { (void)jpegWithoutIdleMarkers(b); },
        [](const QByteArray& b) { (void)gifFirstFrame(b); },
        [](const QByteArray& b) { (void)imageFileMemoryLimit(b); },
        [](const QByteArray& b) { (void)imageFileFrameCount(b); },
        [](const QByteArray& b) {
            for (int frame : {0, 1})
                (void)pictureFacts(b, frame);
        },
        [](const QByteArray& b) {
            Document doc = Document::createBlank();
            try {
                (void)insertImageFilePages(doc, b);
            } catch (const PdfError&) {}
        },
    };
    for (const QByteArray& file : files) {
        for (qsizetype length = 0; length <= file.size(); ++length) {
            SCOPED_TRACE(file.left(4).toHex().toStdString() + " cut to " + std::to_string(length));
            const GuardedBytes guarded(file.left(length));
            ASSERT_TRUE(guarded.ok());
            for (const auto& read : readers)
                read(guarded.bytes());
        }
    }
    // The short BMPs state no size and are refused as such.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(imageFileHeaderSize(files[i]), (std::pair<long, long> {0, 0}));
        EXPECT_FALSE(bmpProblem(files[i]).isEmpty());
    }
}

TEST(PictureHeaders, ResolutionAndOrientationAreReadFromEachKind)
{
    const struct {
        const char* name;
        QByteArray bytes;
        double xres, yres;
        int orientation;
    } cases[] = {
        {"JFIF per inch", jpeg(jfif(1, 300, 150), {}), 300, 150, 1},
        {"JFIF per centimetre", jpeg(jfif(2, 100, 100), {}), 254, 254, 1},
        {"JFIF without unit, Exif per inch", jpeg(jfif(0, 1, 1), exif(6, 200, 2)), 200, 200, 6},
        {"JFIF before Exif", jpeg(jfif(1, 300, 300), exif(3, 200, 2)), 300, 300, 3},
        {"Exif per centimetre", jpeg({}, exif(8, 100, 3)), 254, 254, 8},
        {"Exif without unit", jpeg({}, exif(5, 100, 1)), 0, 0, 5},
        {"JFIF of 1 dot an inch", jpeg(jfif(1, 1, 1), {}), 0, 0, 1},
        {"Exif orientation out of range", jpeg({}, exif(9, 0, 2)), 0, 0, 1},
        {"PNG pHYs per metre", pngOf(6, 4, physChunk(11811, 5906, 1)), 299.9994, 150.0124, 1},
        {"PNG pHYs without unit", pngOf(6, 4, physChunk(11811, 11811, 0)), 0, 0, 1},
        {"PNG eXIf", pngOf(6, 4, pngChunk("eXIf", exif(7, 300, 2))), 0, 0, 7},
        {"BMP", bmp(40), 96.012, 96.012, 1},
        {"BMP of a core header", bmp(12), 0, 0, 1},
        {"GIF", twoFrameGif(), 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFacts facts = pictureFacts(c.bytes);
        EXPECT_NEAR(facts.xres, c.xres, 0.01);
        EXPECT_NEAR(facts.yres, c.yres, 0.01);
        EXPECT_EQ(facts.orientation, c.orientation);
    }
}

// A PNG of 16 bits a sample stays 16 bits, its alpha a 16-bit soft mask, its profile its colour
// space; a JPEG's profile too.
TEST(PictureHeaders, SixteenBitsAndProfilesAreKept)
{
    Document doc = Document::createBlank();
    const ImageFile png = addImageFile(doc, deepPng());
    EXPECT_EQ(png.xobject.get("BitsPerComponent").toInt(), 16);
    EXPECT_EQ(png.xobject.get("SMask").get("BitsPerComponent").toInt(), 16);
    const Object space = png.xobject.get("ColorSpace");
    ASSERT_TRUE(space.at(0).isName("ICCBased"));
    EXPECT_EQ(space.at(1).get("N").toInt(), 3);
    EXPECT_EQ(space.at(1).readDecoded(), rgbProfile());
    const QByteArray samples = png.xobject.readDecoded();
    ASSERT_EQ(samples.size(), 2 * 2 * 3 * 2);
    EXPECT_EQ(samples.mid(6, 6), be16(20000) + be16(0) + be16(1000));
    EXPECT_EQ(png.xobject.get("SMask").readDecoded(), be16(40000).repeated(4));
    // A profile of its chunks in order; one of a chunk missing is none.
    const QByteArray profile = rgbProfile();
    const QByteArray chunked =
        jpeg(jfif(1, 72, 72), {})
            .insert(2, jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x02\x02", 14) + profile.mid(60)))
            .insert(
                2, jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x02", 14) + profile.left(60)));
    const ImageFile jpg = addImageFile(doc, chunked);
    ASSERT_TRUE(jpg.xobject.get("ColorSpace").at(0).isName("ICCBased"));
    EXPECT_EQ(jpg.xobject.get("ColorSpace").at(1).readDecoded(), profile);
    const QByteArray halfProfile =
        jpeg(jfif(1, 72, 72), {})
            .insert(
                2, jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x02", 14) + profile.left(60)));
    EXPECT_TRUE(addImageFile(doc, halfProfile).xobject.get("ColorSpace").isName("DeviceRGB"));
}

// A GIF's first frame is its page, not the frames drawn over it.
TEST(PictureHeaders, AnAnimatedGifGivesItsFirstFrame)
{
    const QByteArray gif = twoFrameGif();
    const QByteArray first = gifFirstFrame(gif);
    EXPECT_LT(first.size(), gif.size());
    EXPECT_TRUE(first.endsWith(';'));
    Document doc = Document::createBlank();
    const std::vector<ImageFile> pages = insertImageFilePages(doc, gif);
    ASSERT_EQ(pages.size(), 1u);
    RenderOptions options;
    options.matrix = pageToDevice(doc, 0, 4);
    const QImage page = toQImage(renderPage(doc, 0, options));
    ASSERT_FALSE(page.isNull());
    const QRgb middle = page.pixel(page.width() / 2, page.height() / 2);
    EXPECT_GT(qRed(middle), 200) << std::hex << middle;
    EXPECT_LT(qBlue(middle), 60) << std::hex << middle;
    // Bytes that are no GIF, or end in the first frame, stay as they are.
    EXPECT_EQ(gifFirstFrame("GIF"), QByteArray("GIF"));
    EXPECT_EQ(gifFirstFrame(gif.left(40)), gif.left(40));
}

// The page of each orientation shows the picture upright: its size at the stated resolution (96
// pixels an inch where none), the turns by /Rotate, the mirrored ones by the placing matrix; each
// of six coloured blocks lands where the orientation's own table puts it.
TEST(PictureHeaders, EachOrientationIsDrawnUprightAtItsResolution)
{
    const int w = 3, h = 2, block = 16;  // blocks of the stored picture
    const QRgb colours[h][w] = {{qRgb(220, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 220)},
        {qRgb(240, 240, 0), qRgb(0, 220, 220), qRgb(230, 0, 230)}};
    QImage stored(w * block, h * block, QImage::Format_RGB32);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int y = 0; y < block; ++y)
                for (int x = 0; x < block; ++x)
                    stored.setPixel(c * block + x, r * block + y, colours[r][c]);
    // Where stored block (c, r) stands upright, for each orientation.
    const auto upright = [&](int o, int c, int r) -> QPoint {
        switch (o) {
        case 2:
            return {w - 1 - c, r};
        case 3:
            return {w - 1 - c, h - 1 - r};
        case 4:
            return {c, h - 1 - r};
        case 5:
            return {r, c};
        case 6:
            return {h - 1 - r, c};
        case 7:
            return {h - 1 - r, w - 1 - c};
        case 8:
            return {r, w - 1 - c};
        default:
            return {c, r};
        }
    };
    const int rotations[9] = {0, 0, 0, 180, 0, 0, 90, 0, 270};
    for (int o = 1; o <= 8; ++o) {
        for (const bool stated : {false, true}) {
            SCOPED_TRACE("orientation " + std::to_string(o) + (stated ? " at 127 ppi" : ""));
            // 127 pixels an inch: 5000 a metre.
            const QByteArray file = png(stored,
                (stated ? physChunk(5000, 5000, 1) : QByteArray()) +
                    pngChunk("eXIf", exif(quint16(o), 0, 2)));
            Document doc = Document::createBlank();
            const std::vector<ImageFile> pages = insertImageFilePages(doc, file);
            ASSERT_EQ(pages.size(), 1u);
            const double ppi = stated ? 127 : 96;
            const Rect media = pageBox(doc, 0, PageBox::Media);
            const bool turned = o >= 5;
            const bool boxTurned = o == 5 || o == 7;  // the others turn by /Rotate
            EXPECT_NEAR(media.width(), (boxTurned ? h : w) * block * 72 / ppi, 0.01);
            EXPECT_NEAR(media.height(), (boxTurned ? w : h) * block * 72 / ppi, 0.01);
            EXPECT_EQ(pageDictionary(doc, 0).get("Rotate").toInt(), rotations[o]);
            RenderOptions options;
            options.matrix = pageToDevice(doc, 0, float(ppi / 72));
            const QImage page = toQImage(renderPage(doc, 0, options));
            ASSERT_EQ(page.width(), (turned ? h : w) * block);
            ASSERT_EQ(page.height(), (turned ? w : h) * block);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const QPoint at = upright(o, c, r) * block + QPoint(block / 2, block / 2);
                    const QRgb seen = page.pixel(at);
                    EXPECT_NEAR(qRed(seen), qRed(colours[r][c]), 8) << c << "," << r;
                    EXPECT_NEAR(qGreen(seen), qGreen(colours[r][c]), 8) << c << "," << r;
                    EXPECT_NEAR(qBlue(seen), qBlue(colours[r][c]), 8) << c << "," << r;
                }
        }
    }
}

}  // namespace
}  // namespace qx::pdfcore
