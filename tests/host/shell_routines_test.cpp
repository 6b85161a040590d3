#include "host/shell_routines.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/lang_resource_provider.h"
#include "host/tool.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

namespace {

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ShellRoutinesTest, ConvertUnit)
{
    struct Case {
        float value;
        int from;
        int to;
        float expected;
    } cases[] = {
        {72, 0, 1, 1},
        {1, 1, 4, 25.4f},
        {5, 7, 1, 0},
        {2, 1, 9, 2},
        {144, 0, 9, 2},
        {2.54f, 2, 0, 72},
        {6, 3, 1, 1},
        {25.4f, 4, 2, 2.54f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ConvertUnit(c.value, c.from, c.to), c.expected, 1e-4) << c.from << "->" << c.to;
}

TEST(ShellRoutinesTest, UnitNamesProductAndVersion)
{
    qx::host::ResetLanguageState();
    const char16_t* names[] = {u"points", u"inch", u"cm", u"pc", u"mm"};
    QString out;
    for (int unit = 0; unit < 5; ++unit)
        EXPECT_EQ(GetUnitName(out, unit), QString::fromUtf16(names[unit])) << unit;
    EXPECT_TRUE(GetUnitName(out, 5).isEmpty());
    EXPECT_TRUE(GetUnitName(out, -1).isEmpty());
    EXPECT_EQ(GetProductName(out), QStringLiteral("QuorixPDF"));
    EXPECT_EQ(qx::host::FormatVersionNumbers({3, 2, 1, 87}, 1), QStringLiteral("3.2.1.0087"));
    EXPECT_EQ(qx::host::FormatVersionNumbers({3, 2, 1, 87}, 0), QStringLiteral("3.2.1"));
    EXPECT_EQ(FormatFileVersion(out, 1), QStringLiteral("1.0.0.0000"));
}

TEST(ShellRoutinesTest, PngWithAlphaIsPremultiplied)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(50, 100, 200, 128));  // blue 200, green 100, red 50
    src.setPixel(1, 0, qRgba(10, 20, 30, 255));
    const QImage image = qx::host::DecodePngImage(png(src));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    const uchar* p = image.constScanLine(0);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4], 30);
    EXPECT_EQ(p[5], 20);
    EXPECT_EQ(p[6], 10);
    EXPECT_EQ(p[7], 255);
}

TEST(ShellRoutinesTest, OpaqueAndGrayPngsKeepTheirDepth)
{
    QImage rgb(1, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(50, 100, 200));
    const QImage a = qx::host::DecodePngImage(png(rgb));
    ASSERT_EQ(a.format(), QImage::Format_BGR888);
    EXPECT_EQ(a.constScanLine(0)[0], 200);
    EXPECT_EQ(a.constScanLine(0)[1], 100);
    EXPECT_EQ(a.constScanLine(0)[2], 50);

    QImage gray(3, 2, QImage::Format_Grayscale8);
    gray.fill(77);
    const QImage g = qx::host::DecodePngImage(png(gray));
    ASSERT_EQ(g.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(g.size(), QSize(3, 2));
    EXPECT_EQ(g.constScanLine(1)[2], 77);
}

// An interlaced (Adam7) RGBA image, which Qt does not write: pixel (x, y) is (x, y, x + y, 255).
QByteArray interlacedPng(int width, int height)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<std::vector<png_byte>> rows(
        size_t(height), std::vector<png_byte>(size_t(width) * 4));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            png_byte* p = &rows[size_t(y)][size_t(x) * 4];
            p[0] = png_byte(x);
            p[1] = png_byte(y);
            p[2] = png_byte(x + y);
            p[3] = 255;
        }
        pointers.push_back(rows[size_t(y)].data());
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

TEST(ShellRoutinesTest, InterlacedPngGetsEveryPixel)
{
    // Odd sizes leave some Adam7 passes short or empty.
    for (const QSize size : {QSize(1, 1), QSize(3, 5), QSize(13, 9)}) {
        const QImage image = qx::host::DecodePngImage(interlacedPng(size.width(), size.height()));
        ASSERT_EQ(image.size(), size);
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), qRgba(x, y, x + y, 255)) << x << "," << y;
    }
}

TEST(ShellRoutinesTest, BadPngDataGivesNull)
{
    QImage rgb(4, 4, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    const QByteArray good = png(rgb);
    EXPECT_TRUE(qx::host::DecodePngImage(QByteArray()).isNull());
    EXPECT_TRUE(qx::host::DecodePngImage("not a png at all").isNull());
    EXPECT_TRUE(qx::host::DecodePngImage(good.left(good.size() / 2)).isNull());
    EXPECT_FALSE(qx::host::DecodePngImage(good).isNull());
}

class PngProvider : public IReader_ResourceProvider {
public:
    QByteArray LoadResourceData(unsigned id, int type) override
    {
        lastType = type;
        return id == 7 ? data : QByteArray();
    }
    QString& LoadString(QString& out, unsigned) override { return out; }
    QByteArray data;
    int lastType = 0;
};

TEST(ShellRoutinesTest, ProviderImagesAndIconScaling)
{
    QImage src(40, 20, QImage::Format_ARGB32);
    src.fill(qRgba(0, 0, 255, 255));
    PngProvider provider;
    provider.data = png(src);
    const QImage image = LoadProviderImageAsBitmapHandle(&provider, 7);
    EXPECT_EQ(provider.lastType, kResourceTypeRawData);
    ASSERT_EQ(image.size(), QSize(40, 20));
    EXPECT_TRUE(LoadProviderImageAsBitmapHandle(&provider, 8).isNull());
    EXPECT_TRUE(LoadImageFromProvider(nullptr, 7).isNull());
    EXPECT_EQ(ScaleIconBitmap16(image).size(), QSize(16, 16));
    EXPECT_EQ(ScaleIconBitmap24(image).size(), QSize(24, 24));
    EXPECT_TRUE(ScaleIconBitmap16(QImage()).isNull());
    EXPECT_TRUE(CreateDIBFromBitmap(QImage()).isNull());
}

class NamedTool : public IPDE_Tool {
public:
    explicit NamedTool(QByteArray name)
        : m_name(std::move(name))
    {}
    QByteArray GetName() override { return m_name; }

private:
    QByteArray m_name;
};

TEST(ShellRoutinesTest, IsNotObjectTool)
{
    CPE_AppImpl app;
    ASSERT_EQ(CPE_AppImpl::Get(), &app);
    EXPECT_EQ(IsNotObjectTool(), 1);  // no current tool
    struct Case {
        const char* name;
        BOOL expected;
    } cases[] = {{"Hand", 1}, {"Text Field", 0}, {"Image", 0}, {"text field", 1}, {"Annot", 0}};
    for (const Case& c : cases) {
        NamedTool tool(c.name);
        app.RegisterTool(&tool);
        SwitchCurrentTool(&tool, 0);
        ASSERT_EQ(app.GetCurrentTool(), &tool);
        EXPECT_EQ(IsNotObjectTool(), c.expected) << c.name;
        SwitchCurrentTool(nullptr, 0);
    }
}

TEST(ShellRoutinesTest, AppDataFolderIsCreatedAndEndsWithSlash)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    QString out;
    GetAppDataFolder(out);
    EXPECT_TRUE(out.endsWith(u'/'));
    EXPECT_TRUE(QDir(out).exists());
    EXPECT_TRUE(out.startsWith(dir.path()));
    qputenv("XDG_DATA_HOME", old);
}

TEST(ShellRoutinesTest, AncestorLookupsByClass)
{
    QWidget plain;
    QWidget child(&plain);
    EXPECT_EQ(FindParentView(&child), nullptr);
    EXPECT_EQ(FindParentChildFrame(nullptr), nullptr);
    EXPECT_EQ(GetActiveView(), nullptr);
}

}  // namespace
