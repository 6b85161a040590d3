// The GIF encoder read back with giflib: size, palette and the colours that come back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>

extern "C" {
#include <gif_lib.h>
}

#include "platform/image_writers.h"

namespace {

using qx::platform::PageImage;

// The decoded colour of each pixel as 0xRRGGBB, empty when the file does not read.
std::vector<std::uint32_t> readGif(const QString& path, int* width, int* height)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return {};
    std::vector<std::uint32_t> out;
    // DGifSlurp decodes the whole file into SavedImages. A decoding error or an image count other
    // than one leaves `out` empty, so the callers' size check fails instead of comparing wrong
    // pixels.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& image = gif->SavedImages[0];
        // A GIF may carry a colour table for the image itself, which takes precedence over the one
        // shared by the file. With neither, `map` is null and the loop below adds nothing.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        *width = gif->SWidth;
        *height = gif->SHeight;
        // The pixel count comes from the image, while the reported size comes from the screen.
        // Callers check both, so a frame smaller than its screen does not pass.
        const int n = image.ImageDesc.Width * image.ImageDesc.Height;
        for (int i = 0; map && i < n; ++i) {
            const GifColorType c = map->Colors[image.RasterBits[i]];
            // Packs one byte per channel, red highest: 200, 16, 3 becomes 0xc81003.
            out.push_back(std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue);
        }
    }
    // Closing frees the colour table and the raster, so the colours are copied out before this.
    DGifCloseFile(gif, &error);
    return out;
}

TEST(GifWriter, ColoursComeBackExactWhenFew)
{
    QTemporaryDir dir;
    // In each case pixel[1] fills the first ten columns and pixel[0] the rest, because `x < 10`
    // serves as the index below. A grey value of 77 must come back as 0x4d in all three channels.
    const struct {
        int channels;
        std::vector<std::uint8_t> pixel[2];
        std::uint32_t expected[2];
    } cases[] = {
        {3, {{255, 255, 255}, {200, 16, 3}}, {0xffffff, 0xc81003}},
        {1, {{255}, {77}}, {0xffffff, 0x4d4d4d}},
    };
    for (const auto& c : cases) {
        PageImage image;
        image.width = 31;
        image.height = 9;
        image.channels = c.channels;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels.insert(
                    image.pixels.end(), c.pixel[x < 10].begin(), c.pixel[x < 10].end());
        const QString file = dir.filePath(QStringLiteral("p%1.gif").arg(c.channels));
        ASSERT_TRUE(qx::platform::writeGif(image, file));
        int w = 0, h = 0;
        const std::vector<std::uint32_t> read = readGif(file, &w, &h);
        ASSERT_EQ(read.size(), std::size_t(31 * 9));
        EXPECT_EQ(w, 31);
        EXPECT_EQ(h, 9);
        // Index 0 is in the left band and index 30 ends the first row. Index 31 * 8 + 12 = 260 is
        // column 12 of the last row, where a wrong row stride would show up; the odd width of 31
        // makes padding visible.
        EXPECT_EQ(read[0], c.expected[1]);
        EXPECT_EQ(read[30], c.expected[0]);
        EXPECT_EQ(read[31 * 8 + 12], c.expected[0]);
    }
    // An image without pixels must be refused.
    EXPECT_FALSE(qx::platform::writeGif(PageImage(), dir.filePath(QStringLiteral("none.gif"))));
}

TEST(GifWriter, ManyColoursStayClose)
{
    QTemporaryDir dir;
    PageImage image;
    image.width = 256;
    image.height = 64;
    // `channels` keeps its default here, which has to agree with the three bytes added per pixel.
    // The ramp has 256 * 64 = 16384 distinct colours, far beyond the 256 entries of a GIF palette,
    // so the encoder has to approximate.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            image.pixels.insert(
                image.pixels.end(), {std::uint8_t(x), std::uint8_t(y * 4), std::uint8_t(255 - x)});
    const QString file = dir.filePath(QStringLiteral("ramp.gif"));
    ASSERT_TRUE(qx::platform::writeGif(image, file));
    int w = 0, h = 0;
    const std::vector<std::uint32_t> read = readGif(file, &w, &h);
    ASSERT_EQ(read.size(), std::size_t(256 * 64));
    int worst = 0;
    // Channel 0 is shifted by 16, channel 1 by 8 and channel 2 by 0, which matches the red, green,
    // blue order of the source bytes.
    for (std::size_t i = 0; i < read.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            worst = std::max(worst,
                std::abs(int(read[i] >> (16 - 8 * ch) & 0xff) - int(image.pixels[i * 3 + ch])));
    EXPECT_LE(worst, 40);  // a swapped or lost channel is off by up to 255
}

}  // namespace

// Every image format goes through the one file writer: an image written over an existing one
// keeps that file's mode, a TIFF reads back as one, and nothing is left beside the images.
TEST(ImageFiles, ReplacedImagesKeepTheirModeAndLeaveNothingBeside)
{
    QTemporaryDir dir;
    PageImage image;
    image.width = 4;
    image.height = 3;
    image.channels = 3;
    image.pixels.assign(4 * 3 * 3, 128);
    const qx::platform::FrameAttributes attributes {};
    const struct {
        const char* name;
        // One signature for writers that take different arguments. The lambdas refer to `image`
        // and `attributes`, which outlive the table.
        std::function<bool(const QString&)> write;
        QByteArray magic;
    } cases[] = {
        {"a.png",
            [&](const QString& p) { return qx::platform::writePng(image, p, attributes, false); },
            "\x89PNG"},
        {"a.jpg",
            [&](const QString& p) { return qx::platform::writeJpeg(image, p, attributes, 80); },
            "\xFF\xD8"},
        {"a.bmp", [&](const QString& p) { return qx::platform::writeBmp(image, p, attributes); },
            "BM"},
        {"a.tif",
            [&](const QString& p) { return qx::platform::writeTiff({&image}, {attributes}, p); },
            "II*"},
        {"a.gif", [&](const QString& p) { return qx::platform::writeGif(image, p); }, "GIF8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            // The inner scope closes the file, flushing its bytes, before the mode is set and the
            // writer replaces it.
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Mode 0640 differs from both 0600, usual for temporary files, and 0644, usual for new
        // ones, so a writer that does not carry the old mode over is noticed.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_TRUE(c.write(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.magic));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    // Five cases leave five files. Hidden entries are counted too, so a leftover temporary file
    // with a leading dot also fails the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}
