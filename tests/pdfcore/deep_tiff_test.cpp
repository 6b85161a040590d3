// TIFF images of 16 bits a sample, as ImageMagick writes them uncompressed, LZW and Deflate
// (ZIP), in gray, RGB and RGB with alpha: opened as a page's bitmap and inserted as an image
// XObject, each shows the pixels of the same picture written by ImageMagick at 8 bits (PPM).
// Black and white TIFFs (G4 fax, LZW, PackBits) stay 1 bit a pixel when inserted.
#include "deep_tiff.h"

#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/image_file.h"
#include "pdfcore/image_page.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace qx::pdfcore::test {
namespace {

// ImageMagick's convert with `arguments`; its exit code.
int convert(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("convert"), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Packed R, G, B bytes of a binary PPM of 8 bits a sample.
struct Rgb {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    const char* at(int x, int y) const { return pixels.constData() + (y * width + x) * 3; }
};

Rgb readPpm(const QByteArray& bytes)
{
    // "P6", width, height, 255, each after white space, then one white-space byte.
    QList<QByteArray> fields;
    qsizetype i = 0;
    while (fields.size() < 4 && i < bytes.size()) {
        while (i < bytes.size() && QChar::isSpace(uchar(bytes[i])))
            ++i;
        const qsizetype start = i;
        while (i < bytes.size() && !QChar::isSpace(uchar(bytes[i])))
            ++i;
        fields << bytes.mid(start, i - start);
    }
    Rgb rgb;
    if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255")
        return rgb;
    rgb.width = fields[1].toInt();
    rgb.height = fields[2].toInt();
    rgb.pixels = bytes.mid(i + 1);
    if (rgb.pixels.size() != qsizetype(rgb.width) * rgb.height * 3)
        return {};
    return rgb;
}

// The largest difference of a channel, and how many pixels differ by more than 8 in one.
struct Difference {
    int largest = 0;
    int far = 0;
};

// Premultiplied B, G, R, A pixels over white against an opaque reference.
Difference differenceOf(const Bitmap& ours, const Rgb& reference)
{
    Difference d;
    if (ours.width() != reference.width || ours.height() != reference.height)
        return {255, ours.width() * ours.height() + 1};
    for (int y = 0; y < ours.height(); ++y) {
        const std::uint8_t* p = ours.scanLine(y);
        for (int x = 0; x < ours.width(); ++x, p += 4) {
            const auto* want = reinterpret_cast<const unsigned char*>(reference.at(x, y));
            const int white = 255 - p[3];
            const int diff = std::max({std::abs(p[2] + white - want[0]),
                std::abs(p[1] + white - want[1]), std::abs(p[0] + white - want[2])});
            d.largest = std::max(d.largest, diff);
            d.far += diff > 8 ? 1 : 0;
        }
    }
    return d;
}

// A document of one page of the image at one point a pixel, drawn at one pixel a point.
Bitmap insertedAndDrawn(const QByteArray& bytes)
{
    Document doc = Document::createBlank();
    const ImageFile image = addImageFile(doc, bytes);
    const std::string w = formatG(float(image.width)), h = formatG(float(image.height));
    Object box = Object::newArray(doc);
    for (const float v : {0.f, 0.f, float(image.width), float(image.height)})
        box.append(Object::real(v));
    Object xobjects = Object::newDictionary(doc);
    xobjects.set("Im0", image.xobject);
    Object resources = Object::newDictionary(doc);
    resources.set("XObject", xobjects);
    Object page = Object::newDictionary(doc);
    page.set("Type", Object::name("Page"));
    page.set("MediaBox", box);
    page.set("Resources", resources);
    page.set("Contents",
        Object::newStream(
            doc, QByteArray::fromStdString("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q")));
    insertPage(doc, 0, Object::addIndirect(doc, page));
    RenderOptions options;
    options.matrix = pageToDevice(doc, 0, 1);
    return renderPage(doc, 0, options);
}

TEST(DeepTiff, EveryCompressionShowsThePicture)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Text, a coloured bar and a ramp: what smeared rows would change.
    const QStringList picture {QStringLiteral("-size"), QStringLiteral("160x48"),
        QStringLiteral("gradient:#2040c0-#f0e0a0"), QStringLiteral("-fill"),
        QStringLiteral("black"), QStringLiteral("-pointsize"), QStringLiteral("22"),
        QStringLiteral("-draw"), QStringLiteral("text 6,30 'Scan 16'"), QStringLiteral("-fill"),
        QStringLiteral("#c04010"), QStringLiteral("-draw"),
        QStringLiteral("rectangle 120,6 150,40")};
    const struct {
        const char* name;
        QStringList kind;  // ImageMagick's arguments for the kind of picture
    } kinds[] = {
        {"rgb",
            {QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("-type"),
                QStringLiteral("TrueColor")}},
        {"gray",
            {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-type"),
                QStringLiteral("Grayscale")}},
        {"alpha",
            {QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-channel"),
                QStringLiteral("A"), QStringLiteral("-evaluate"), QStringLiteral("set"),
                QStringLiteral("70%"), QStringLiteral("+channel")}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString ppm = dir.filePath(QStringLiteral("%1.ppm").arg(QLatin1String(kind.name)));
        ASSERT_EQ(convert(picture + kind.kind +
                      QStringList {QStringLiteral("-background"), QStringLiteral("white"),
                          QStringLiteral("-flatten"), QStringLiteral("-depth"), QStringLiteral("8"),
                          ppm}),
            0);
        const Rgb reference = readPpm(readAll(ppm));
        ASSERT_GT(reference.width, 0);
        for (const char* compression : {"none", "lzw", "zip"}) {
            SCOPED_TRACE(compression);
            const QString tiff =
                dir.filePath(QStringLiteral("%1-%2.tif")
                                 .arg(QLatin1String(kind.name), QLatin1String(compression)));
            ASSERT_EQ(convert(picture + kind.kind +
                          QStringList {QStringLiteral("-depth"), QStringLiteral("16"),
                              QStringLiteral("-compress"), QLatin1String(compression), tiff}),
                0);
            const Bitmap opened = loadFirstImage(tiff);
            ASSERT_FALSE(opened.isNull());
            const Difference asPage = differenceOf(opened, reference);
            EXPECT_LE(asPage.largest, 3);
            const Difference inserted = differenceOf(insertedAndDrawn(readAll(tiff)), reference);
            EXPECT_LE(inserted.far, 160 * 48 / 100);
        }
    }
}

TEST(BilevelTiff, StaysOneBitAPixelAndShowsThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ghostscript's black and white TIFFs (0 white): the left half black.
    for (const char* device : {"tiffg4", "tifflzw", "tiffpack"}) {
        SCOPED_TRACE(device);
        const QString tiff = dir.filePath(QLatin1String(device) + QStringLiteral(".tif"));
        QProcess gs;
        gs.start(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                QStringLiteral("-sDEVICE=") + QLatin1String(device), QStringLiteral("-r72"),
                QStringLiteral("-g203x64"), QStringLiteral("-o"), tiff, QStringLiteral("-c"),
                QStringLiteral("0 setgray 0 0 101 64 rectfill showpage")});
        ASSERT_TRUE(gs.waitForFinished(60000));
        ASSERT_EQ(gs.exitCode(), 0);
        const QByteArray bytes = readAll(tiff);
        Document doc = Document::createBlank();
        const ImageFile image = addImageFile(doc, bytes);
        EXPECT_EQ(image.width, 203);
        EXPECT_EQ(image.height, 64);
        EXPECT_EQ(image.xobject.get("BitsPerComponent").toInt(), 1);
        EXPECT_TRUE(image.xobject.get("ColorSpace").isName("DeviceGray"));
        EXPECT_TRUE(image.xobject.get("Filter").isName("FlateDecode"));
        const Bitmap drawn = insertedAndDrawn(bytes);
        ASSERT_EQ(drawn.width(), 203);
        for (const int x : {0, 50, 100})
            EXPECT_EQ(drawn.pixel(x, 32) & 0xffffff, 0u) << x;
        for (const int x : {101, 150, 202})
            EXPECT_EQ(drawn.pixel(x, 32) & 0xffffff, 0xffffffu) << x;
    }
}

TEST(DeepTiff, AClaimedHugeImageIsRefusedUndecoded)
{
    QByteArray tiff = qx::test::sixteenBitTiff(2, 2);
    // The width's value (a LONG) in the first directory entry: 70000 pixels.
    const unsigned width = 70000;
    for (int i = 0; i < 4; ++i)
        tiff[18 + i] = char(width >> (8 * i) & 0xff);
    Document doc = Document::createBlank();
    try {
        addImageFile(doc, tiff);
        ADD_FAILURE() << "accepted";
    } catch (const PdfError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("70000 x 2"))) << e.what();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("huge.tif")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tiff);
    file.close();
    EXPECT_TRUE(loadFirstImage(file.fileName()).isNull());
}

}  // namespace
}  // namespace qx::pdfcore::test
