// Hostile input the PDF core bounds: BMP files whose headers or rows do not fit the file are
// refused before MuPDF reads them; a page whose reading would take gigabytes (10^7 "q" in a
// 20 KB stream) stops at the page memory bound, shows what was read and says why; a page whose
// drawing would take gigabytes or hours (an image of 65535 x 65535 indices, a pattern of
// 0.001-point tiles) is drawn in part within the bounds and says why; a JPEG's stated size is
// read from its header alone, as are the sizes other picture files state.
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"
#include "pdfcore/textpage.h"

#include <gtest/gtest.h>

#include "pdfcore_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdlib>
#include <vector>

namespace qx::pdfcore {
namespace {

// A BMP of `width` x `height` pixels at `bits` per pixel, with a 40-byte information header,
// `colors` palette entries and `rows` bytes of pixel data.
QByteArray bmp(int width, int height, int bits, int colors, int rows, quint32 compression = 0)
{
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(width, info.data() + 4);
    qToLittleEndian<qint32>(height, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), info.data() + 14);
    qToLittleEndian<quint32>(compression, info.data() + 16);
    qToLittleEndian<quint32>(quint32(colors), info.data() + 32);
    const QByteArray palette(colors * 4, '\x7f');
    const int offset = 14 + 40 + palette.size();
    QByteArray file("BM", 2);
    file.resize(14);
    qToLittleEndian<quint32>(quint32(offset + rows), file.data() + 2);
    qToLittleEndian<quint32>(0, file.data() + 6);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return file + info + palette + QByteArray(rows, '\x55');
}

TEST(HostileInput, BmpHeadersAreCheckedAgainstTheFileLength)
{
    // The fuzzers' 62-byte file: 64 x 64 at one bit, two colours, no rows at all.
    QFile regression(
        QStringLiteral(QX_SOURCE_DIR "/fuzz/regressions/image-bmp-62-bytes-no-pixel-rows.bmp"));
    ASSERT_TRUE(regression.open(QIODevice::ReadOnly));
    const QByteArray noRows = regression.readAll();
    ASSERT_EQ(noRows.size(), 62);
    QByteArray shortInfo = bmp(4, 4, 24, 0, 64).left(30);
    QByteArray hugeInfo = bmp(4, 4, 24, 0, 64);
    qToLittleEndian<quint32>(0x7fffffff, hugeInfo.data() + 14);
    QByteArray farRows = bmp(4, 4, 24, 0, 64);
    qToLittleEndian<quint32>(0x7ffffff0, farRows.data() + 10);
    QByteArray manyColors = bmp(4, 4, 8, 0, 16);
    qToLittleEndian<quint32>(100000, manyColors.data() + 14 + 32);  // read as 256: cut short
    const struct {
        const char* name;
        QByteArray bytes;
        const char* problem;  // nullptr: sound
    } cases[] = {
        {"62 bytes without rows", noRows, "without pixel data"},
        {"rows cut short", bmp(64, 64, 24, 0, 100), "pixel rows cut short"},
        {"palette cut short", bmp(4, 4, 8, 256, 0).left(14 + 40 + 100), "palette"},
        {"palette larger than the file", manyColors, "palette"},
        {"information header cut short", shortInfo, "information header"},
        {"information header of 2 GB", hugeInfo, "unknown size"},
        {"rows beyond the end", farRows, "without pixel data"},
        {"zero width", bmp(0, 4, 24, 0, 64), "no pixels"},
        {"odd bit depth", bmp(4, 4, 7, 0, 64), "bits per pixel"},
        {"unknown compression", bmp(4, 4, 24, 0, 64, 9), "compression"},
        {"run lengths of 24 bits", bmp(4, 4, 24, 0, 64, 1), "run-length"},
        {"bitmap array", QByteArray("BA") + bmp(4, 4, 24, 0, 64).mid(2), "arrays"},
        {"sound, 24 bits", bmp(4, 4, 24, 0, 4 * 12), nullptr},
        {"sound, 1 bit, two colours", bmp(64, 64, 1, 2, 64 * 8), nullptr},
        {"sound, top-down", bmp(4, -4, 24, 0, 4 * 12), nullptr},
        {"sound, 8-bit run lengths", bmp(4, 4, 8, 2, 6, 1), nullptr},
    };
    for (const auto& c : cases) {
        const QString problem = bmpProblem(c.bytes);
        Document doc = Document::createBlank();
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem)))
            << c.name << ": " << problem.toStdString();
        try {
            addImageFile(doc, c.bytes);
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const PdfError& e) {
            EXPECT_EQ(e.code(), Status::InvalidArgument) << c.name;
        }
    }
    // A sound one is decoded.
    Document doc = Document::createBlank();
    const ImageFile image = addImageFile(doc, bmp(4, 4, 24, 0, 4 * 12));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 4);
    EXPECT_TRUE(bmpProblem(QByteArray("%PDF-1.7")).isEmpty());
}

// A JPEG's stated size is read from its frame header without decoding: after other segments
// and fill bytes, from any SOF marker but DHT, JPG and DAC; nothing from what is no JPEG or
// ends before its frame header.
TEST(HostileInput, JpegSizeIsReadFromTheFrameHeader)
{
    const auto segment = [](int marker, const QByteArray& body) {
        QByteArray s;
        s.append(char(0xFF)).append(char(marker));
        s.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
        return s + body;
    };
    // Precision 8, height 65500, width 3000, three components.
    const QByteArray frame("\x08\xFF\xDC\x0B\xB8\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15);
    const QByteArray soi("\xFF\xD8", 2);
    const QByteArray app0 = segment(0xE0, QByteArray("JFIF\0\x01\x01\x00\x00\x48\x00\x48\0\0", 14));
    const QByteArray table = segment(0xC4, QByteArray(20, '\x01'));
    const struct {
        const char* name;
        QByteArray bytes;
        long width, height;
    } cases[] = {
        {"baseline", soi + app0 + segment(0xC0, frame), 3000, 65500},
        {"progressive after a table and fill bytes",
            soi + app0 + table + QByteArray("\xFF\xFF", 2) + segment(0xC2, frame), 3000, 65500},
        {"no frame before the scan", soi + app0 + segment(0xDA, frame), 0, 0},
        {"cut before the frame", soi + app0.left(8), 0, 0},
        {"no JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8) + frame, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [w, h] = jpegFrameSize(c.bytes);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// A number of `n` bytes, little- or big-endian.
QByteArray bytesOf(quint64 v, int n, bool little)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[little ? i : n - 1 - i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// A TIFF header and one directory for each size (width as a SHORT where it fits, the height as a
// LONG, or LONG8 in a BigTIFF), each directory pointing to the next.
QByteArray tiff(
    bool little, const std::vector<std::pair<quint64, quint64>>& sizes, bool big = false)
{
    const int word = big ? 8 : 4, countSize = big ? 8 : 2;
    QByteArray out = little ? QByteArray("II") : QByteArray("MM");
    out += bytesOf(big ? 43 : 42, 2, little);
    if (big)
        out += bytesOf(8, 2, little) + bytesOf(0, 2, little);
    out += bytesOf(quint64(out.size() + word), word, little);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out += bytesOf(2, countSize, little);
        const bool shortWidth = sizes[i].first < 65536;
        out += bytesOf(256, 2, little) + bytesOf(shortWidth ? 3 : 4, 2, little) +
            bytesOf(1, word, little) + bytesOf(sizes[i].first, shortWidth ? 2 : 4, little) +
            QByteArray(word - (shortWidth ? 2 : 4), '\0');
        out += bytesOf(257, 2, little) + bytesOf(big ? 16 : 4, 2, little) +
            bytesOf(1, word, little) + bytesOf(sizes[i].second, word, little);
        const bool last = i + 1 == sizes.size();
        out += bytesOf(last ? 0 : quint64(out.size() + word), word, little);
    }
    return out;
}

// A picture file's stated size is read from its header without decoding, whatever the kind:
// past the limits in a later TIFF directory, in either byte order, in a BigTIFF, a top-down BMP,
// a GIF frame larger than its screen, a PNM with comments; nothing from other bytes or a header
// cut short, and a directory that points to itself ends the walk.
TEST(HostileInput, PictureSizeIsReadFromTheHeader)
{
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    const auto png = [&](quint32 w, quint32 h) {
        return pngSignature + bytesOf(13, 4, false) + "IHDR" + bytesOf(w, 4, false) +
            bytesOf(h, 4, false) + QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, '\0');
    };
    const auto gif = [&](int sw, int sh, int fw, int fh) {
        QByteArray g =
            "GIF89a" + bytesOf(sw, 2, true) + bytesOf(sh, 2, true) + QByteArray("\0\0\0", 3);
        // A comment extension, then the image descriptor.
        g += QByteArray("\x21\xFE\x03"
                        "abc\0",
            7);
        g += "\x2C" + bytesOf(0, 4, true) + bytesOf(fw, 2, true) + bytesOf(fh, 2, true) + '\0';
        return g;
    };
    QByteArray loop = tiff(true, {{100, 100}});
    loop.replace(loop.size() - 4, 4, bytesOf(8, 4, true));  // back to the first directory
    const struct {
        const char* name;
        QByteArray bytes;
        long width, height;
    } cases[] = {
        {"PNG", png(20000, 20000), 20000, 20000},
        {"PNG of 2^32 - 1 a side", png(0xFFFFFFFF, 1), 0x7FFFFFFF, 1},
        {"PNG cut in its IHDR", png(20000, 20000).left(18), 0, 0},
        {"GIF frame larger than its screen", gif(10, 10, 65535, 65535), 65535, 65535},
        {"GIF screen larger than its frame", gif(60000, 60000, 10, 10), 60000, 60000},
        {"BMP top-down", bmp(70000, -70000, 24, 0, 64), 70000, 70000},
        {"BMP", bmp(300, 200, 24, 0, 64), 300, 200},
        {"TIFF, little-endian", tiff(true, {{300, 200}}), 300, 200},
        {"TIFF, big-endian, huge second directory", tiff(false, {{300, 200}, {70000, 70000}}),
            70000, 70000},
        {"TIFF, little-endian, huge second directory", tiff(true, {{300, 200}, {20000, 20000}}),
            20000, 20000},
        {"TIFF, one side past the limit", tiff(true, {{300, 200}, {70000, 1}, {10000, 10000}}),
            70000, 1},
        {"TIFF directory pointing to itself", loop, 100, 100},
        {"BigTIFF", tiff(true, {{10, 10}, {100000, 5}}, true), 100000, 5},
        {"BigTIFF, big-endian", tiff(false, {{65500, 65500}}, true), 65500, 65500},
        {"PNM with a comment", QByteArray("P6\n# made by hand\n65500 65500\n255\n"), 65500, 65500},
        {"PNM of endless digits", QByteArray("P5 99999999999999999999 1 255 "), 0x7FFFFFFF, 1},
        {"PNM cut short", QByteArray("P4\n640"), 0, 0},
        {"SGI", QByteArray("\x01\xDA\x01\x01\x00\x03\xFF\xFF\xFF\xFF\x00\x03", 12), 65535, 65535},
        {"Sun raster",
            QByteArray("\x59\xA6\x6A\x95", 4) + bytesOf(70000, 4, false) + bytesOf(2, 4, false) +
                QByteArray(20, '\0'),
            70000, 2},
        {"JPEG",
            QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xDC\x0B\xB8\x03", 12) +
                QByteArray(9, '\x01'),
            3000, 65500},
        {"no picture", QByteArray("%PDF-1.7\n"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [w, h] = imageFileHeaderSize(c.bytes);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(HostileInput, MemoryBoundCountsAndRefuses)
{
    {
        MemoryBound bound(std::size_t(64) << 20);
        Document doc = Document::createBlank();
        insertBlankPage(doc, 0, {0, 0, 100, 100});
        EXPECT_FALSE(bound.exceeded());
        EXPECT_GT(bound.peak(), 0u);
    }
    // A bound too small for any document: the core reports that it ran out of memory.
    MemoryBound tiny(16);
    try {
        Document doc = Document::createBlank();
        insertBlankPage(doc, 0, {0, 0, 100, 100});
        ADD_FAILURE() << "no allocation was refused";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::OutOfMemory) << e.what();
    }
    EXPECT_TRUE(tiny.exceeded());
}

TEST(HostileInput, MemoryBoundArithmeticIsUnsignedAndNested)
{
    constexpr std::size_t limit = std::size_t(1) << 20;
    {
        MemoryBound bound(limit);
        const struct {
            std::size_t bytes;
            bool admitted;
        } cases[] = {
            {0, true},
            {limit, true},
            {limit + 1, false},
            {0xffffffff00000000ull, false},  // negative as a signed 64-bit number
            {std::size_t(-1), false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(bound.admits(c.bytes), c.admitted) << c.bytes;
    }
    // An inner bound is held to its outer one, and the outer one counts what the inner takes.
    MemoryBound outer(std::size_t(-1));
    {
        MemoryBound inner(limit * 4);
        EXPECT_TRUE(inner.admits(limit * 4));
        {
            MemoryBound tight(limit);
            EXPECT_FALSE(tight.admits(limit * 2));
        }
        Document doc = Document::createBlank();
        insertBlankPage(doc, 0, {0, 0, 100, 100});
        EXPECT_GT(inner.peak(), 0u);
        EXPECT_GE(outer.peak(), inner.peak());
    }
}

// One 200 x 200 page whose content is `content`, with `resources`.
QByteArray onePage(const std::string& content, const std::string& resources, test::MiniPdf pdf = {})
{
    const int stream = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " +
        resources + " /Contents " + std::to_string(stream) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    return pdf.bytes();
}

// A page filled with a tiling pattern of `step`-point tiles, each a square of half the step.
QByteArray patternPage(const std::string& step)
{
    test::MiniPdf pdf;
    const std::string half = std::to_string(std::stod(step) / 2);
    const int pattern = pdf.addStream("0 0 " + half + " " + half + " re f",
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + step + " " + step +
            "] /XStep " + step + " /YStep " + step + " /Resources << >>");
    return onePage("/Pattern cs /P0 scn 0 0 200 200 re f",
        "<< /Pattern << /P0 " + std::to_string(pattern) + " 0 R >> >>", pdf);
}

// A page of one Type 3 glyph, 150 points wide, filled with a tiling pattern of `step`-unit tiles
// of glyph space (1000 units to the em).
QByteArray type3PatternPage(const std::string& step)
{
    test::MiniPdf pdf;
    const std::string half = std::to_string(std::stod(step) / 2);
    const int pattern = pdf.addStream("0 0 " + half + " " + half + " re f",
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + step + " " + step +
            "] /XStep " + step + " /YStep " + step + " /Resources << >>");
    const int glyph = pdf.addStream("1000 0 d0 /Pattern cs /P0 scn 0 0 1000 1000 re f");
    const int font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
                             "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a " +
        std::to_string(glyph) +
        " 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 /LastChar 65 /Widths [1000] "
        "/Resources << /Pattern << /P0 " +
        std::to_string(pattern) + " 0 R >> >> >>");
    return onePage("BT /F 150 Tf 25 25 Td (A) Tj ET",
        "<< /Font << /F " + std::to_string(font) + " 0 R >> >>", pdf);
}

TEST(HostileInput, DrawingIsBoundedInWorkAndSaysItIsInPart)
{
    const struct {
        const char* name;
        QByteArray pdf;
        bool inPart;
    } cases[] = {
        {"0.001-point pattern tiles", patternPage("0.001"), true},
        {"4-point pattern tiles", patternPage("4"), false},
        {"a Type 3 glyph of 0.001-unit pattern tiles", type3PatternPage("0.001"), true},
        {"a Type 3 glyph of 40-unit pattern tiles", type3PatternPage("40"), false},
        {"a stroke of 10^9 dashes", onePage("[0.0000001] 0 d 0 0 m 200 200 l S", "<< >>"), true},
        {"a dashed stroke", onePage("[3] 0 d 0 0 m 200 200 l S", "<< >>"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenResult opened = Document::openMemory(c.pdf);
        ASSERT_TRUE(opened.ok());
        RenderOptions options;
        options.matrix = pageToDevice(opened.document, 0, 2, 0);
        RenderJob job(opened.document, 0, options);
        ASSERT_EQ(job.continueRendering(600000), RenderStatus::Done)
            << job.errorMessage().toStdString();
        EXPECT_EQ(job.readProblem().contains(QStringLiteral("too long")), c.inPart)
            << job.readProblem().toStdString();
        const Bitmap drawn = job.takeBitmap();
        int dark = 0;
        for (int y = 0; y < drawn.height(); y += 7)
            for (int x = 0; x < drawn.width(); x += 7)
                dark += (drawn.pixel(x, y) & 0xff) < 128;
        // What is left out leaves the page white; what is drawn whole is there.
        EXPECT_EQ(dark == 0, c.inPart) << dark;
        // The page image written out is bounded alike.
        const Bitmap written = renderPageWithUsage(opened.document, 0, options, "Export");
        EXPECT_EQ(written.width(), drawn.width());
    }
}

TEST(HostileInput, AnImageOfFourGigapixelsIsDrawnWithinTheMemoryBound)
{
    // 65535 x 65535 palette indices behind 100 bytes: decoded whole it takes 4.2 GB as indices
    // and three times that as colours.
    test::MiniPdf pdf;
    const int image = pdf.addStream(std::string(100, '\1'),
        "/Type /XObject /Subtype /Image /Width 65535 /Height 65535 /BitsPerComponent 8 "
        "/ColorSpace [/Indexed /DeviceRGB 1 <FFFFFF000000>]");
    const QByteArray bytes = onePage("q 200 0 0 200 0 0 cm /Im0 Do Q",
        "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>", pdf);
    OpenResult opened = Document::openMemory(bytes);
    ASSERT_TRUE(opened.ok());
    RenderOptions options;
    options.matrix = pageToDevice(opened.document, 0, 1, 0);
    MemoryBound all(std::size_t(-1));
    {
        RenderJob job(opened.document, 0, options);
        ASSERT_EQ(job.continueRendering(600000), RenderStatus::Done)
            << job.errorMessage().toStdString();
        // Read at the size it is drawn at: whole, nothing left out.
        EXPECT_TRUE(job.readProblem().isEmpty()) << job.readProblem().toStdString();
        const Bitmap drawn = job.takeBitmap();
        EXPECT_EQ(drawn.width(), 200);
        EXPECT_EQ(drawn.height(), 200);
        // Its first row starts with 100 samples of index 1 (black), the rest, past the data,
        // is index 0 (white).
        EXPECT_LT(drawn.pixel(0, 0) & 0xff, 160u);
        EXPECT_EQ(drawn.pixel(100, 100) & 0xff, 255u);
        (void)renderPageWithUsage(opened.document, 0, options, "Export");
    }
    EXPECT_LT(all.peak(), kPageMemoryLimit + (std::size_t(64) << 20));
}

TEST(HostileInput, AQFloodPageStopsAtTheBoundAndShowsWhatItRead)
{
    QFile file(QStringLiteral(QX_SOURCE_DIR "/fuzz/regressions/render-q-flood-10-million.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_LT(bytes.size(), 25000);
    OpenResult opened = Document::openMemory(bytes);
    ASSERT_TRUE(opened.ok());
    Context::clearMessages();
    RenderOptions options;
    options.matrix = pageToDevice(opened.document, 0, 1, 0);
    const Bitmap page = renderPage(opened.document, 0, options);
    EXPECT_EQ(page.width(), 200);
    EXPECT_EQ(page.height(), 200);
    const QStringList messages = Context::takeMessages();
    EXPECT_TRUE(messages.join(u'\n').contains(QStringLiteral("shown in part")))
        << messages.join(u'\n').toStdString();
    // A render job tells why its page was read in part, also when drawn from the kept reading;
    // a page read whole tells nothing.
    PageDrawing drawing;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        RenderJob job(opened.document, 0, options, drawing);
        EXPECT_EQ(job.continueRendering(60000), RenderStatus::Done);
        EXPECT_TRUE(job.readProblem().contains(QStringLiteral("768 MB")))
            << job.readProblem().toStdString();
        EXPECT_TRUE(drawing.isRecorded());
    }
    Document whole = Document::createBlank();
    insertBlankPage(whole, 0, {0, 0, 100, 100});
    RenderJob blank(whole, 0, options);
    EXPECT_EQ(blank.continueRendering(60000), RenderStatus::Done);
    EXPECT_TRUE(blank.readProblem().isEmpty()) << blank.readProblem().toStdString();
    // The text of the page is bounded the same way: refused, not gigabytes.
    try {
        (void)TextPage::load(opened.document, 0);
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::OutOfMemory) << e.what();
    }
}

}  // namespace
}  // namespace qx::pdfcore

namespace qx::pdfcore {
namespace {

QByteArray smallJpeg()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return out;
}

QByteArray segment(unsigned char marker, const QByteArray& body)
{
    QByteArray s("\xFF", 1);
    s.append(char(marker));
    s.append(char((body.size() + 2) >> 8));
    s.append(char((body.size() + 2) & 0xFF));
    return s + body;
}

}  // namespace

// JPEG headers: the segments libjpeg would keep and no reader needs are left out before the
// picture is read, the rest (and the picture) stay byte for byte; the picture reads the same.
TEST(HostileInput, JpegMarkersNoReaderNeedsAreSkipped)
{
    const QByteArray jpeg = smallJpeg();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QByteArray exif = segment(0xE1, QByteArray("Exif\0\0MM", 8));
    const QByteArray icc = segment(0xE2, QByteArray("ICC_PROFILE\0\1\1abc", 17));
    const QByteArray photoshop = segment(0xED, QByteArray("Photoshop 3.0\0x", 15));
    const QByteArray xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/");
    const QByteArray comment = segment(0xFE, "a comment");
    struct Case {
        const char* name;
        QByteArray header;  // after SOI
        QByteArray kept;    // what of it stays
    };
    const Case cases[] = {
        {"empty APP1s", QByteArray("\xFF\xE1\x00\x02\xFF\xE1\x00\x02", 8), {}},
        {"empty APP0 and APP14", QByteArray("\xFF\xE0\x00\x02\xFF\xEE\x00\x02", 8), {}},
        {"exif kept once", exif + exif + xmp, exif},
        {"profile and photoshop kept", icc + photoshop + photoshop + segment(0xE2, "x"),
            icc + photoshop},
        {"comments and fill bytes kept", QByteArray("\xFF", 1) + comment,
            QByteArray("\xFF", 1) + comment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = jpeg.left(2) + c.header + jpeg.mid(2);
        const QByteArray out = jpegWithoutIdleMarkers(file);
        EXPECT_EQ(out, jpeg.left(2) + c.kept + jpeg.mid(2));
        Document doc = Document::createBlank();
        const ImageFile image = addImageFile(doc, file);
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 30);
    }
    // Not a JPEG, or a header cut short: as it is.
    for (const QByteArray& other :
        {QByteArray("GIF89a"), QByteArray("\xFF\xD8\xFF\xE1\x00\x09x", 7),
            jpeg.left(2) + QByteArray("\xFF\xE1\x00\x01", 4) + jpeg.mid(2)})
        EXPECT_EQ(jpegWithoutIdleMarkers(other), other);
    // Markers after the start of the scan are the picture's.
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    ASSERT_GT(sos, 0);
    const QByteArray late =
        jpeg.left(sos + 2) + QByteArray("\xFF\xE1\x00\x02", 4) + jpeg.mid(sos + 2);
    EXPECT_EQ(jpegWithoutIdleMarkers(late), late);
}

}  // namespace qx::pdfcore
