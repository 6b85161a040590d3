// Page image export: sizes, resolutions and limits of the rasteriser, the five writers read back
// with their own libraries, and the conversions and names of the export settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
}

#include "export/export_settings.h"
#include "export/page_rasterizer.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render_usage.h"
#include "platform/image_writers.h"
#include "png_info.h"

namespace {

using namespace qx::exporting;
using namespace qx::platform;
using qx::pdfcore::Document;
using qx::pdfcore::Object;

// An image of one value in every channel, with rows packed without padding. Converting `w` first
// makes the whole product size_t, so large sizes do not overflow int.
PageImage solid(int w, int h, int channels, std::uint8_t value = 200)
{
    PageImage image;
    image.width = w;
    image.height = h;
    image.channels = channels;
    image.pixels.assign(std::size_t(w) * h * channels, value);
    return image;
}

Document letterDocument(int pages = 1)
{
    Document doc = Document::createBlank();
    for (int i = 0; i < pages; ++i)
        qx::pdfcore::insertBlankPage(doc, i, {0, 0, 612, 792});
    return doc;
}

TEST(ExportRaster, PixelSizes)
{
    struct Case {
        int resolution;
        float userUnit;
        int rotate;
        PixelSize expected;
    } cases[] = {
        {96, 1, 0, {816, 1056}}, {150, 1, 0, {1275, 1650}}, {150, 2, 0, {2550, 3300}},
        {150, 1, 90, {1650, 1275}}, {0, 1, 0, {816, 1056}},  // the screen's 96 dpi
    };
    // Pixels are points * user unit * dpi / 72. With a unit of 2 at 150 dpi the width is 612 * 2 *
    // 150 / 72 = 2550. A rotation of 90 swaps the sides, so 1275 x 1650 becomes 1650 x 1275.
    for (const Case& c : cases) {
        Document doc = letterDocument();
        // The key is written only when it differs from 1, so the other cases also test a page that
        // has no UserUnit at all.
        if (c.userUnit != 1)
            qx::pdfcore::pageDictionary(doc, 0).set("UserUnit", Object::real(c.userUnit));
        if (c.rotate)
            qx::pdfcore::setPageRotation(doc, 0, c.rotate);
        // The last two arguments are the screen's dpi, which apply when the resolution is 0. That
        // is why the case with 0 expects the same size as the one with 96.
        const PixelSize size =
            pagePixelSize(shownPageBox(doc, 0), pageUserUnit(doc, 0), c.resolution, 96, 96);
        EXPECT_EQ(size, c.expected) << c.resolution << " dpi, unit " << c.userUnit;
    }
}

TEST(ExportRaster, RendersWhitePageAtTheSizeAndInGray)
{
    Document doc = letterDocument();
    RasterRequest request;
    request.resolution = 150;
    RasterResult r = rasterizePage(doc, 0, request);
    ASSERT_EQ(r.outcome, RasterOutcome::Image);
    EXPECT_EQ(r.image.width, 1275);
    EXPECT_EQ(r.image.height, 1650);
    EXPECT_EQ(r.image.pixels[0], 255);  // white background
    // The same request is used again, so the gray flag is the only difference between the two
    // renderings.
    request.grayscale = true;
    r = rasterizePage(doc, 0, request);
    ASSERT_EQ(r.outcome, RasterOutcome::Image);
    EXPECT_TRUE(r.image.isGray());
}

TEST(ExportRaster, MemoryCheckAndLargeBitmapQuestion)
{
    Document doc = letterDocument();
    RasterRequest request;
    request.resolution = 96;
    // Too little memory leads to the question, and its answer decides: true skips this page alone,
    // false stops the whole export.
    request.availableMemory = [] { return 1.0; };
    request.askMemory = [] { return true; };
    EXPECT_EQ(rasterizePage(doc, 0, request).outcome, RasterOutcome::SkipPage);
    request.askMemory = [] { return false; };
    EXPECT_EQ(rasterizePage(doc, 0, request).outcome, RasterOutcome::StopExport);
    // askMemory still answers false, which stopped the export a moment ago. An image here
    // therefore shows that the question is not asked once there is enough memory.
    request.availableMemory = [] { return 1e6; };
    request.askLargeBitmap = [](int) { return false; };
    EXPECT_EQ(rasterizePage(doc, 0, request).outcome, RasterOutcome::Image);

    // Exactly 100.0 MiB asks nothing; one row more asks.
    PageImage hundredExact;
    // 1024 bytes * 102400 rows = 104857600 bytes, which is 100 * 1048576. No pixels are allocated,
    // as both functions work from the dimensions alone.
    hundredExact.width = 4096 / 4;  // 1024 gray pixels: pitch 1024
    hundredExact.channels = 1;
    hundredExact.height = 100 * 1024;
    EXPECT_DOUBLE_EQ(bitmapSizeMiB(hundredExact), 100.0);
    EXPECT_FALSE(bmpNeedsSizeQuestion(hundredExact));
    // 1024 * 102401 bytes is about 100.001 MiB, just past the limit, which itself still counts as
    // small enough.
    hundredExact.height += 1;
    EXPECT_TRUE(bmpNeedsSizeQuestion(hundredExact));
}

// A page of text, a half-transparent fill in a transparency group, an image and an annotation
// appearance, written with a correct cross-reference table.
QByteArray mixedPagePdf()
{
    // The red rectangle is multiplied onto the blue one where they overlap, from (150, 500) to
    // (372, 650), so the page depends on real blending and not just on opaque fills.
    const QByteArray content = "q 0.2 0.4 0.8 rg 72 500 300 200 re f Q\n"
                               "q /GS1 gs 1 0 0 rg 150 400 300 250 re f Q\n"
                               "BT /F1 24 Tf 72 720 Td (Exported page, pixels kept) Tj ET\n"
                               "q 200 0 0 120 300 100 cm /Im1 Do Q\n";
    const QByteArray image = QByteArray::fromHex("ff000000ff000000ffffff00808080c0c0c0204060");
    const QByteArray appearance = "0 0.6 0 RG 4 w 2 2 96 56 re S";
    // The position in the list gives the object number, entry i being object i + 1. The references
    // inside the texts rely on it, so a new object belongs at the end unless they are renumbered.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Group << /S /Transparency /CS /DeviceRGB >> /Annots [7 0 R]"
        " /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >>"
        " /ExtGState << /GS1 << /ca 0.5 /BM /Multiply >> >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width 3 /Height 2 /ColorSpace /DeviceRGB"
        " /BitsPerComponent 8 /Interpolate true /Length " +
            QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [400 600 500 660] /C [0 0.6 0]"
        " /AP << /N 8 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 60] /Length " +
            QByteArray::number(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is added, as the cross-reference table must point
        // to the start of "n 0 obj".
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table counts one more entry than there are objects, because object 0, the head of the
    // free list, comes first.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes: ten digits, a blank, five digits, a blank, the letter,
    // a blank and the line end. Readers find an entry by multiplying, so the zeros on the left and
    // the blank before the line end are both needed.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The PNG's pixels as R, G, B bytes (empty when it cannot be read).
std::vector<std::uint8_t> decodePngRgb(const QString& path, int& width, int& height)
{
    std::vector<std::uint8_t> pixels;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return pixels;
    // Without handlers of its own the reader uses libpng's default error handling, which jumps
    // back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 on the direct call. A later read error returns here a second time with
    // another value and takes the else branch, which drops the rows read so far.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        width = int(png_get_image_width(png, info));
        height = int(png_get_image_height(png, info));
        // Any other colour type or depth leaves the pixels empty, and the caller notices that when
        // it compares sizes. The rows are read in a single pass, which suits the files written
        // here without interlacing.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
            png_get_bit_depth(png, info) == 8) {
            pixels.resize(std::size_t(width) * height * 3);
            for (int y = 0; y < height; ++y)
                png_read_row(png, pixels.data() + std::size_t(y) * width * 3, nullptr);
        }
    } else {
        pixels.clear();
    }
    // Success and failure both come through here, so the reader and the file are released either
    // way.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return pixels;
}

// The exported PNG holds exactly the pixels of the page as the view's renderer draws it over
// white, annotation included.
TEST(ExportRaster, PngDecodesToTheReferenceRendering)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(mixedPagePdf());
    ASSERT_TRUE(opened);
    const Document& doc = opened.document;
    QTemporaryDir dir;
    // 72 dpi draws at a scale of exactly 1; 150 dpi gives 2.083, where edges fall between pixels.
    for (int dpi : {72, 150}) {
        RasterRequest request;
        request.resolution = dpi;
        // The reference rendering below gets the same usage name. The two must agree, as both
        // results have to come from the same kind of rendering.
        request.usage = "Export";
        const RasterResult r = rasterizePage(doc, 0, request);
        ASSERT_EQ(r.outcome, RasterOutcome::Image);
        const QString file = dir.filePath(QStringLiteral("page%1.png").arg(dpi));
        ASSERT_TRUE(writePng(r.image, file, frameAttributes(kFormatPng, dpi, 96, 96), false));
        int width = 0, height = 0;
        const std::vector<std::uint8_t> decoded = decodePngRgb(file, width, height);
        // Fatal checks, because the clip and the byte comparison below build on these sizes.
        ASSERT_EQ(width, r.image.width);
        ASSERT_EQ(height, r.image.height);
        ASSERT_EQ(decoded.size(), std::size_t(width) * height * 3);

        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::pageToDevice(doc, 0, float(dpi) / 72.0f);
        options.clip = qx::pdfcore::IntRect {0, 0, width, height};
        const qx::pdfcore::Bitmap reference =
            qx::pdfcore::renderPageWithUsage(doc, 0, options, "Export");
        // The renderer delivers B, G, R, A rows that may be padded to a stride. They are brought
        // into the packed R, G, B layout of the decoded file, so that equal indexes mean the same
        // sample.
        const PageImage expected = rgbFromBgra(
            reference.data(), reference.width(), reference.height(), reference.stride());
        ASSERT_EQ(expected.pixels.size(), decoded.size());
        // firstDiff starts at the size, meaning no difference. A byte index leads back to a pixel:
        // at 72 dpi a row has 612 * 3 = 1836 bytes, so byte 3680 is row 2, pixel 2, blue.
        std::size_t differing = 0, firstDiff = decoded.size();
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] != expected.pixels[i]) {
                ++differing;
                firstDiff = std::min(firstDiff, i);
            }
        }
        EXPECT_EQ(differing, 0u) << dpi << " dpi, first at byte " << firstDiff;
        // Not blank: the text, fills, image and annotation are there.
        EXPECT_GT(std::count(decoded.begin(), decoded.end(), std::uint8_t(255)),
            std::ptrdiff_t(decoded.size() / 4));
        // An empty page would be white in every byte, so at least 2 percent of them must be
        // something else.
        EXPECT_LT(std::count(decoded.begin(), decoded.end(), std::uint8_t(255)),
            std::ptrdiff_t(decoded.size() * 98 / 100));
    }
}

TEST(ExportRaster, PageThatCannotBeReadIsEmpty)
{
    Document doc = letterDocument();
    // The document has one page, so index 5 does not exist. The result is an outcome of its own,
    // different from a skipped page or a stopped export.
    EXPECT_EQ(rasterizePage(doc, 5, RasterRequest()).outcome, RasterOutcome::EmptyPage);
}

// One page (its attributes its own) at the bottom of a chain of `depth` /Pages nodes, each the
// only kid of the one above.
QByteArray deepPageTree(int depth)
{
    QByteArray out("%PDF-1.7\n");
    std::vector<qsizetype> offsets;
    // Numbers an object by the offsets recorded so far, including its own. The numbers therefore
    // follow the order of the calls, and the references written below depend on that order.
    auto add = [&](const QByteArray& body) {
        offsets.push_back(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    // Nodes 2 .. depth + 1; the page is depth + 2, its content depth + 3.
    for (int level = 0; level < depth; ++level) {
        const int number = level + 2;
        // The top node has no parent, so the entry is left out at level 0.
        const QByteArray parent =
            level ? " /Parent " + QByteArray::number(number - 1) + " 0 R" : QByteArray();
        add("<< /Type /Pages /Kids [" + QByteArray::number(number + 1) + " 0 R] /Count 1" + parent +
            " >>");
    }
    add("<< /Type /Page /MediaBox [0 0 100 100] /CropBox [0 0 100 100] /Rotate 0 /Resources << >> "
        "/Parent " +
        QByteArray::number(depth + 1) + " 0 R /Contents " + QByteArray::number(depth + 3) +
        " 0 R >>");
    // The blanks fill the stream up to its declared length: 14 characters of drawing, a line end,
    // four blanks and another line end make 20.
    add("<< /Length 20 >>\nstream\n0 0 50 50 re f\n    \nendstream");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

TEST(ExportRaster, APageTreeTwentyThousandLevelsDeepIsWritten)
{
    // A walk through the tree that called itself once per level would need 20000 nested calls
    // here, so the test guards the handling of depth, not of many pages.
    qx::pdfcore::OpenResult opened = Document::openMemory(deepPageTree(20000));
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened.document.pageCount(), 1);
    RasterRequest request;
    // One pixel per point, so the 100 x 100 page gives an image of the same size.
    request.resolution = 72;
    const RasterResult r = rasterizePage(opened.document, 0, request);
    ASSERT_EQ(r.outcome, RasterOutcome::Image);
    EXPECT_EQ(r.image.width, 100);
    EXPECT_EQ(r.image.height, 100);
    // The filled square at the bottom left is drawn.
    EXPECT_LT(r.image.pixels[r.image.rowBytes() * 90 + 3 * 10], 128);
}

TEST(ExportAttributes, Resolutions)
{
    // Dots per metre with half a dot per inch added, then cut: 300.5 / 0.0254 = 11830.7 gives
    // 11830. Likewise 96.5 / 0.0254 = 3799.2 gives 3799.
    EXPECT_EQ(frameAttributes(kFormatPng, 300, 96, 96).xResolution, 11830);
    EXPECT_EQ(frameAttributes(kFormatPng, 0, 96, 96).xResolution, 3799);
    // The two axes take their own screen value when the resolution is 0: y uses 120, and 120.5 /
    // 0.0254 = 4744.1.
    EXPECT_EQ(frameAttributes(kFormatBmp, 0, 96, 120).yResolution, 4744);
    EXPECT_EQ(frameAttributes(kFormatPng, 300, 96, 96).unit, kUnitMetre);
    // JPEG stores dots per inch, so the number passes through without conversion.
    const FrameAttributes jpeg = frameAttributes(kFormatJpeg, 300, 96, 96);
    EXPECT_EQ(jpeg.xResolution, 300);
    EXPECT_EQ(jpeg.unit, kUnitInch);
    // A number that belongs to no format yields no unit instead of a guess.
    EXPECT_EQ(frameAttributes(7, 300, 96, 96).unit, kUnitNone);
}

TEST(ExportAttributes, JpxTiles)
{
    // Edges of 64 would cut the image into 313 * 313 = 97969 tiles, more than the 65535 taken as
    // the limit. The edge grows to the whole part of sqrt(20000 * 20000 / 65535) = 78.1.
    EXPECT_EQ(jpxTileEdge(64, 20000, 20000), 78);
    // 256 * 256 * 65535 is already more than the 400 million pixels of the image, so the wanted
    // edge stays as it is.
    EXPECT_EQ(jpxTileEdge(256, 20000, 20000), 256);
    EXPECT_EQ(jpxTileEdge(2048, 20000, 20000), 2048);  // 2048² × 65535 needs 64 bits
}

TEST(ExportAttributes, GrayConversion)
{
    PageImage rgb = solid(1, 1, 3);
    rgb.pixels = {100, 200, 50};
    const PageImage gray = toGray(rgb);
    ASSERT_TRUE(gray.isGray());
    // 3000 + 11800 + 550 = 15350, and the whole-number division by 100 cuts 153.5 to 153.
    EXPECT_EQ(gray.pixels[0], (30 * 100 + 59 * 200 + 11 * 50) / 100);
}

// Gives each test a fresh temporary folder, since the framework builds a new fixture object every
// time. The folder and the files in it are deleted with that object.
class ExportWriters : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(ExportWriters, PngCarriesSizeInterlaceAndPixelsPerMetre)
{
    // Neither 31 nor 17 is a multiple of 8, so the 8 x 8 pattern of the interlaced form ends in
    // incomplete blocks at the right and at the bottom.
    for (bool interlace : {false, true}) {
        const QString file = path(interlace ? "a7.png" : "plain.png");
        ASSERT_TRUE(
            writePng(solid(31, 17, 3), file, frameAttributes(kFormatPng, 300, 96, 96), interlace));
        const qx::exporting::test::PngInfo png = qx::exporting::test::readPngInfo(file);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 31u);
        EXPECT_EQ(png.height, 17u);
        EXPECT_EQ(png.interlace, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);
        EXPECT_EQ(png.xPerUnit, 11830u);
        EXPECT_EQ(png.unit, PNG_RESOLUTION_METER);
    }
}

TEST_F(ExportWriters, JpegCarriesDensityPerInch)
{
    // Colour and gray each get a file, and the number of components read back shows that gray is
    // stored as one channel and not expanded to three.
    for (int channels : {3, 1}) {
        const QString file = path(channels == 3 ? "c.jpg" : "g.jpg");
        ASSERT_TRUE(writeJpeg(
            solid(40, 30, channels), file, frameAttributes(kFormatJpeg, 300, 96, 96), 76));
        FILE* f = std::fopen(QFile::encodeName(file).constData(), "rb");
        ASSERT_NE(f, nullptr);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error handler has to be in place before jpeg_create_decompress, which may already
        // report through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        EXPECT_EQ(cinfo.image_width, 40u);
        EXPECT_EQ(cinfo.image_height, 30u);
        EXPECT_EQ(cinfo.num_components, channels);
        // Unit 1 means dots per inch. The header alone carries all the values checked, so no
        // pixels are decoded.
        EXPECT_EQ(cinfo.density_unit, 1);
        EXPECT_EQ(cinfo.X_density, 300);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
    }
}

TEST_F(ExportWriters, TiffHoldsEveryFrameWithItsResolution)
{
    // The frames differ in size, channels and resolution, so values carried over from the first
    // frame to the second would show.
    const PageImage a = solid(20, 10, 3), b = solid(8, 6, 1);
    const QString file = path("scan.tiff");
    // Image and attributes are matched by position in the two lists. The images are passed by
    // address and must live until the call returns.
    ASSERT_TRUE(writeTiff({&a, &b},
        {frameAttributes(kFormatTiff, 150, 96, 96), frameAttributes(kFormatTiff, 300, 96, 96)},
        file));
    TIFF* tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 2);
    std::uint32_t w = 0;
    float xres = 0;
    std::uint16_t unit = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    EXPECT_EQ(w, 20u);
    EXPECT_FLOAT_EQ(xres, 150);
    EXPECT_EQ(unit, RESUNIT_INCH);
    // Moves on to the second frame, after which the same tags are read from there. It returns 0
    // when there is no further directory.
    ASSERT_TRUE(TIFFReadDirectory(tif));
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    EXPECT_EQ(w, 8u);
    EXPECT_FLOAT_EQ(xres, 300);
    TIFFClose(tif);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temp left
}

TEST_F(ExportWriters, BmpHeaderAndRows)
{
    // All samples are 0 except one, so finding the value 10 proves both the order of the rows and
    // the order of the colours.
    PageImage image = solid(3, 2, 3, 0);
    image.pixels[0] = 10;  // top-left red
    const QString file = path("p.bmp");
    ASSERT_TRUE(writeBmp(image, file, frameAttributes(kFormatBmp, 96, 96, 96)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // Reads four bytes, lowest first. Each one goes through quint8 because a plain char may be
    // signed and would otherwise spread its sign over the upper bits.
    auto le = [&](int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
            quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
    };
    EXPECT_TRUE(b.startsWith("BM"));
    // The positions are those of the BMP header: file size at 2, width at 18, height at 22,
    // horizontal resolution at 38. The positive height means that the bottom row is stored first.
    EXPECT_EQ(le(2), quint32(b.size()));
    EXPECT_EQ(le(18), 3u);
    EXPECT_EQ(le(22), 2u);
    EXPECT_EQ(le(38), 3799u);  // 96 dpi per metre
    // Three pixels take 9 bytes and are padded to 12, as BMP rows end on a multiple of four. With
    // 14 + 40 bytes of headers the file has 78.
    EXPECT_EQ(b.size(), 54 + 2 * 12);
    // Bottom-up, B G R: the top-left pixel is the first of the second row.
    EXPECT_EQ(quint8(b[54 + 12 + 2]), 10);
}

TEST_F(ExportWriters, JpegTwoThousandDecodes)
{
    // A rate of 0 writes without loss; 1.3 compresses with loss.
    for (double rate : {0.0, 1.3}) {
        const QString file = path(rate == 0 ? "l.jpx" : "r.jpx");
        PageImage image = solid(300, 200, 3);
        // Byte 5 is the blue sample of the second pixel. The decoder keeps each channel on its
        // own, so it comes back as entry 1 of component 2.
        image.pixels[5] = 17;
        ASSERT_TRUE(writeJpx(image, file, frameAttributes(kFormatJpx, 96, 96, 96), rate, 128));
        opj_stream_t* stream =
            opj_stream_create_default_file_stream(QFile::encodeName(file).constData(), OPJ_TRUE);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        // The order is fixed: the decoder is set up first, then the header is read, which
        // allocates the image, and then the pixels are decoded into it.
        opj_setup_decoder(codec, &params);
        opj_image_t* img = nullptr;
        ASSERT_TRUE(opj_read_header(stream, codec, &img));
        ASSERT_TRUE(opj_decode(codec, stream, img));
        EXPECT_EQ(img->x1, 300u);
        EXPECT_EQ(img->y1, 200u);
        EXPECT_EQ(img->numcomps, 3u);
        // Only the lossless file has to return the sample unchanged. The lossy one is checked for
        // its size and channels alone.
        if (rate == 0) {
            EXPECT_EQ(img->comps[2].data[1], 17);  // lossless
        }
        opj_image_destroy(img);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
}

// The resolution of box `type` ("resc", "resd") inside the JP2 header of `jp2`, in dots per
// inch (x, y); zero when there is none.
std::pair<double, double> jp2Resolution(const QByteArray& jp2, const char* type)
{
    // JP2 stores its numbers with the highest byte first, unlike the BMP header read above.
    const auto u32 = [&](qsizetype at) {
        const auto* p = reinterpret_cast<const unsigned char*>(jp2.constData() + at);
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    };
    const auto u16 = [&](qsizetype at) { return int(quint8(jp2[at])) << 8 | quint8(jp2[at + 1]); };
    // Walks the boxes from `from` to `to`, descending into the header and resolution boxes.
    std::function<std::pair<double, double>(qsizetype, qsizetype)> walk = [&](qsizetype from,
                                                                              qsizetype to) {
        for (qsizetype at = from; at + 8 <= to;) {
            const qsizetype length = u32(at);
            // The stored length includes the 8 bytes of length and type, so less than 8 is no
            // plain box. The format uses 0 for "to the end of the file" and 1 for a longer length
            // field; the walk ends at both, and a 0 could not move it forward anyway.
            if (length < 8 || at + length > to)
                break;
            const QByteArray name = jp2.mid(at + 4, 4);
            // Box types have four characters, so the blank in "res " is part of the name. These
            // two hold other boxes, and the search goes inside them; when nothing is found there,
            // it carries on with the next box.
            if (name == "jp2h" || name == "res ") {
                const auto found = walk(at + 8, at + length);
                if (found.first > 0)
                    return found;
            } else if (name == type && length == 18) {
                // After the 8 header bytes come the vertical numerator and denominator, the
                // horizontal pair, and one signed exponent for each, 10 bytes in all, hence the
                // length of 18. For example, 11811 / 1 * 10^0 * 0.0254 is 299.9994 dots per inch.
                const auto ppm = [&](qsizetype n, qsizetype e) {
                    return u16(at + 8 + n) / double(u16(at + 10 + n)) *
                        std::pow(10.0, qint8(jp2[at + 16 + e]));
                };
                // The file stores the vertical value first. The result is x, y, so the horizontal
                // one at offset 4 is read first.
                return std::pair {ppm(4, 1) * 0.0254, ppm(0, 0) * 0.0254};
            }
            at += length;
        }
        return std::pair {0.0, 0.0};
    };
    return walk(0, jp2.size());
}

TEST_F(ExportWriters, JpegTwoThousandCarriesItsResolution)
{
    // A resolution of 0 must fall back to the screen's 96. In the last case the screen is 72, so a
    // writer that used it by mistake would not reach 2400.
    for (const auto& [dpi, screen] :
        {std::pair {0, 96}, std::pair {300, 96}, std::pair {2400, 72}}) {
        SCOPED_TRACE(dpi);
        const QString file = path("res.jp2");
        ASSERT_TRUE(writeJpx(
            solid(40, 30, 3), file, frameAttributes(kFormatJpx, dpi, screen, screen), 0, 128));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const double expected = dpi ? dpi : screen;
        // The file has to hold the resolution in both of its boxes, for capture and for display,
        // with the same value.
        for (const char* type : {"resc", "resd"}) {
            const auto [x, y] = jp2Resolution(bytes, type);
            EXPECT_NEAR(x, expected, 0.01) << type;
            EXPECT_NEAR(y, expected, 0.01) << type;
        }
        // The codec still reads the file.
        opj_stream_t* stream =
            opj_stream_create_default_file_stream(QFile::encodeName(file).constData(), OPJ_TRUE);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        opj_setup_decoder(codec, &params);
        opj_image_t* img = nullptr;
        EXPECT_TRUE(opj_read_header(stream, codec, &img));
        // The pointer is tested because a failed header read may leave no image. These checks are
        // not fatal, so the codec and the stream are released even after a failure.
        EXPECT_TRUE(img && opj_decode(codec, stream, img));
        if (img)
            opj_image_destroy(img);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }
}

TEST_F(ExportWriters, FailedWriteLeavesTheOldFile)
{
    const QString file = path("keep.png");
    {
        // The inner block closes the file, which puts "old" on disk before the writer is called
        // for the same name.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // An image without pixels is refused, and the check at the end shows that the file already
    // under that name was not emptied.
    EXPECT_FALSE(writePng(PageImage(), file, {}, false));
    EXPECT_FALSE(writeTiff({}, {}, path("none.tiff")));
    // Here the target folder does not exist, so the failure comes from the path and not from the
    // image.
    EXPECT_FALSE(writePng(solid(2, 2, 3), dir.filePath("missing/x.png"), {}, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST(ExportSettings, Resolutions)
{
    const QString automatic = QStringLiteral("Determine Automatically");
    const QString ppi = QStringLiteral("pixels/inch");
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"0", "72 pixels/inch"},
        {"-20", "72 pixels/inch"},
        {"abc", "72 pixels/inch"},
        {"9999", "2400 pixels/inch"},
        {"350", "350 pixels/inch"},
        {"determine automatically", "72 pixels/inch"},
        {"Determine Automatically", "Determine Automatically"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normaliseResolutionText(QString::fromLatin1(c.typed), automatic, ppi),
            QString::fromLatin1(c.stored))
            << c.typed;
    // 350 is valid but not in the list, so it has no position. GetResolution then takes the number
    // from the text, whereas a real position wins over the text: position 4 gives 300 even beside
    // "350 pixels/inch".
    EXPECT_EQ(resolutionPosition(QStringLiteral("350 pixels/inch"), automatic, ppi), -1);
    EXPECT_EQ(resolutionPosition(QStringLiteral("300 pixels/inch"), automatic, ppi), 4);
    EXPECT_EQ(GetResolution(-1, QStringLiteral("350 pixels/inch")), 350);
    EXPECT_EQ(GetResolution(4, QStringLiteral("350 pixels/inch")), 300);
    EXPECT_EQ(GetResolution(0, QString()), 0);
    // The automatic choice comes out as 0, the value for which the page size and the frame
    // attributes use the screen's dpi.
    EXPECT_EQ(GetResolution(-1, automatic), 0);
}

TEST(ExportSettings, QualityRateAndTileTables)
{
    // The second argument picks one of two tables, so the same position gives 76 or 55. A position
    // outside the list gives -1.
    EXPECT_EQ(GetJpegQuality(2, 0), 76);
    EXPECT_EQ(GetJpegQuality(2, 1), 55);
    EXPECT_EQ(GetJpegQuality(5, 0), -1);
    EXPECT_DOUBLE_EQ(GetJpxRate(3, 0), 1.3);
    EXPECT_DOUBLE_EQ(GetJpxRate(3, 1), 0.85);
    // 0 is a real result, compression without loss, and so an invalid position has to give -1
    // instead.
    EXPECT_DOUBLE_EQ(GetJpxRate(0, 0), 0);
    EXPECT_DOUBLE_EQ(GetJpxRate(6, 1), -1);
    // A typed size is held between 256 and 2048.
    EXPECT_EQ(correctTileSize(5000), 2048);
    EXPECT_EQ(correctTileSize(100), 256);
    EXPECT_EQ(correctTileSize(0), 256);
    EXPECT_EQ(correctTileSize(300), 300);
    // Stepping goes round in a circle: one up from 2048 arrives at 128, and one down from 128 at
    // 2048. In between it moves by one.
    EXPECT_EQ(stepTileSize(2048, 1), 128);
    EXPECT_EQ(stepTileSize(128, -1), 2048);
    EXPECT_EQ(stepTileSize(300, 1), 301);
}

TEST(ExportSettings, FormatsAndFilters)
{
    EXPECT_EQ(GetFormatFromExtension(QStringLiteral("jp2")), 5);
    EXPECT_EQ(GetFormatFromExtension(QStringLiteral("dib")), 4);
    // The lookup is by exact small letters, so capitals are not recognised. GIF is not among the
    // formats handled here.
    EXPECT_EQ(GetFormatFromExtension(QStringLiteral("JPG")), -1);
    EXPECT_EQ(GetFormatFromExtension(QStringLiteral("gif")), -1);
    // The current format changes places with the first one, and the rest keep theirs. For format 5
    // the list is 5, 2, 3, 4, 1, so position 5 then means format 1.
    const int fromJpeg[] = {2, 1, 3, 4, 5};
    const int fromJpx[] = {5, 2, 3, 4, 1};
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(formatAtFilterPosition(p, 2), fromJpeg[p - 1]);
        EXPECT_EQ(formatAtFilterPosition(p, 1), p);
        EXPECT_EQ(formatAtFilterPosition(p, 5), fromJpx[p - 1]);
    }
    // The filter text must follow the same exchange as formatAtFilterPosition: with TIFF first,
    // JPEG keeps the second place, and for format 5 PNG moves to the end. If the two disagreed, a
    // chosen filter would give the wrong format.
    EXPECT_TRUE(
        formatFilter(3).startsWith(QStringLiteral("TIFF (*.tiff,*.tif)|*.tiff;*.tif|JPEG")));
    EXPECT_TRUE(formatFilter(5).endsWith(QStringLiteral("PNG (*.png)|*.png||")));
}

TEST(ExportSettings, NamesAndRanges)
{
    // The blanks at the end are removed, the folder keeps its final slash, and the dot is dropped
    // while the letters after it stay in the base.
    const OutputName name = splitOutputPath(QStringLiteral("/tmp/out/report.png  "));
    EXPECT_EQ(name.folder, QStringLiteral("/tmp/out/"));
    EXPECT_EQ(name.base, QStringLiteral("reportpng"));
    EXPECT_EQ(
        pageFileName(name.base, 3, formatExtension(1)), QStringLiteral("reportpng_Page3.png"));
    // The typed .tif ends up in the base, and the extension added is always the format's own.
    EXPECT_EQ(splitOutputPath(QStringLiteral("/tmp/scan.tif")).base + formatExtension(3),
        QStringLiteral("scantif.tiff"));
    struct Case {
        const char* from;
        const char* to;
        int first, last;
    } cases[] = {{"9", "4", 4, 9}, {"0", "5", 1, 5}, {"3", "99", 3, 12}, {"-3", "12", 12, 12},
        {"abc", "2", 1, 2}, {"1", "12", 1, 12}};
    // All cases use 12 pages. Reversed ends are swapped, 0 and unreadable text as the start become
    // 1, and 99 is cut to 12. A negative start goes to the last page, so "-3" to "12" gives page
    // 12 alone.
    for (const Case& c : cases) {
        const PageRange r =
            correctPageRange(QString::fromLatin1(c.from), QString::fromLatin1(c.to), 12);
        EXPECT_EQ(r.first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(r.last, c.last) << c.from << ".." << c.to;
    }
}

}  // namespace
