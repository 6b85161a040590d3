// Pictures as cameras, scanners and the web make them (made by Pillow and tiffcp at test time),
// each made into a PDF by the library and judged against img2pdf on the same file: the page
// count, each page's size as shown, its /Rotate and its pixels as pdftoppm draws them. Where
// img2pdf refuses a file or reads it otherwise (the mirrored orientations, an animated GIF it
// makes a page a frame of, a 16-bit TIFF), it is given the picture as it stands upright, its
// first frame, its samples as a PNG, as Pillow and ImageMagick give them. Each file also draws
// alike in Poppler, MuPDF and Ghostscript.
#include "creator_fixture.h"
#include "interop.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>

namespace qx::creator::test {
namespace {

namespace pdf = qx::pdfcore;

// Writes the pictures of the table into the folder of argv[1]; a "NAME.upright.png" beside each
// one img2pdf is to see upright (Pillow's own exif_transpose, its first frame, its resolution).
constexpr char kMakePictures[] = R"PY(
import os, subprocess, sys
from PIL import Image, ImageDraw, ImageOps
out = sys.argv[1]
def at(name): return os.path.join(out, name)
def scene(w, h):
    im = Image.new("RGB", (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w // 2, h // 3], fill=(200, 30, 30))
    d.rectangle([w * 2 // 3, h // 2, w - 1, h - 1], fill=(20, 40, 180))
    d.ellipse([w // 3, h // 4, w // 2, h // 2], fill=(0, 150, 0))
    return im
def exif(orientation=None, resolution=None, unit=2):
    e = Image.Exif()
    if orientation: e[274] = orientation
    if resolution: e[282] = resolution; e[283] = resolution; e[296] = unit
    return e.tobytes()
def upright(name):
    im = Image.open(at(name))
    dpi = im.info.get("dpi")
    im = ImageOps.exif_transpose(im.convert("RGB"))
    im.save(at(name + ".upright.png"), **({"dpi": dpi} if dpi else {}))

scene(600, 400).save(at("dpi300.jpg"), dpi=(300, 300), quality=90)
scene(600, 400).save(at("nodpi.jpg"), quality=90)
scene(600, 400).save(at("exif-dpi.jpg"), quality=90, exif=exif(resolution=200))
scene(600, 400).save(at("exif-cm.jpg"), quality=90, exif=exif(resolution=100, unit=3))
# A JFIF density per centimetre: Pillow writes inches, so its unit and density are set here.
b = bytearray(open(at("nodpi.jpg"), "rb").read())
assert b[6:11] == b"JFIF\0"
b[13] = 2; b[14:16] = (118).to_bytes(2, "big"); b[16:18] = (118).to_bytes(2, "big")
open(at("dpcm.jpg"), "wb").write(bytes(b))
for o in range(2, 9):
    scene(600, 400).save(at("phone%d.jpg" % o), quality=90, dpi=(72, 72), exif=exif(o))
for o in (2, 4, 5, 7):
    upright("phone%d.jpg" % o)
scene(300, 200).save(at("phone6.png"), dpi=(150, 150), exif=exif(6))
upright("phone6.png")
scene(300, 200).save(at("turned.tif"), dpi=(100, 100), tiffinfo={274: 8})
upright("turned.tif")
scene(300, 200).save(at("dpi150.png"), dpi=(150, 150))
scene(300, 200).save(at("nodpi.png"))
scene(300, 200).save(at("dpi120.bmp"), dpi=(120, 120))
# A fax of three pages of their own sizes, and a TIFF of three kinds joined by tiffcp.
fax = [scene(w, h).convert("1") for (w, h) in ((1700, 2200), (1700, 1100), (850, 1100))]
fax[0].save(at("fax.tif"), save_all=True, append_images=fax[1:], compression="group4",
            dpi=(200, 200))
scene(300, 200).save(at("p1.tif"), compression="tiff_lzw", dpi=(150, 150))
scene(200, 300).save(at("p2.tif"), compression="jpeg", dpi=(72, 72))
scene(240, 160).convert("CMYK").save(at("p3.tif"), dpi=(100, 100))
subprocess.run(["tiffcp", at("p1.tif"), at("p2.tif"), at("p3.tif"), at("kinds.tif")], check=True)
# Three frames, red, green, blue: the first is the picture.
frames = [Image.new("RGB", (120, 80), c) for c in ((220, 0, 0), (0, 200, 0), (0, 0, 220))]
frames[0].save(at("anim.gif"), save_all=True, append_images=frames[1:], duration=100, loop=0)
im = Image.open(at("anim.gif")); im.seek(0); im.convert("RGB").save(at("anim.gif.upright.png"))
# 16 bits a sample (ImageMagick's PNG48 and 16-bit gray), and a JPEG with its ICC profile.
subprocess.run(["convert", "-size", "300x200", "gradient:#c02020-#2040c0", "-depth", "16",
                "PNG48:" + at("deep.png")], check=True)
# A 16-bit TIFF, which img2pdf refuses: it sees the same samples as a 16-bit PNG.
subprocess.run(["convert", at("deep.png"), "-compress", "lzw", at("deep.tif")], check=True)
subprocess.run(["convert", at("deep.tif"), "PNG48:" + at("deep.tif.upright.png")], check=True)
scene(300, 200).convert("I").point(lambda v: v * 200).convert("I;16").save(at("deepgray.png"))
from PIL import ImageCms
srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
scene(300, 200).save(at("profile.jpg"), quality=90, icc_profile=srgb)
)PY";

// A page's size as shown: its media box turned by its /Rotate.
QSizeF shownSize(const pdf::Document& doc, int page)
{
    const pdf::Rect media = pdf::pageBox(doc, page, pdf::PageBox::Media);
    const int rotate = pdf::pageDictionary(doc, page).get("Rotate").toInt() % 180;
    return rotate ? QSizeF(media.height(), media.width()) : QSizeF(media.width(), media.height());
}

// The mean difference of two pictures of about one size, channel by channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                std::abs(qBlue(p) - qBlue(q));
        }
    return w && h ? sum / (3.0 * w * h) : 255;
}

using PictureRoute = CreatorFixture;

TEST_F(PictureRoute, PicturesOfEveryMakerBecomePagesAsImg2pdfMakesThem)
{
    const QString script = path(QStringLiteral("make.py"));
    writeFile(script, kMakePictures);
    int code = 0;
    const QString said =
        runTool(QStringLiteral("/usr/bin/python3"), {script, path(QString())}, &code, 120000);
    ASSERT_EQ(code, 0) << said.toStdString();
    const QString unit = runTool(QStringLiteral("exiftool"),
        {QStringLiteral("-s3"), QStringLiteral("-ResolutionUnit"), QStringLiteral("-XResolution"),
            path(QStringLiteral("dpcm.jpg"))});
    EXPECT_EQ(unit.simplified(), QStringLiteral("cm 118"));
    const struct {
        const char* name;
        int pages;
        double width, height;  // the first page as shown, in points
        int rotate;            // the first page's
        const char* peerSize;  // img2pdf's --imgsize, where it reads the file otherwise
        bool deep;             // of 16 bits a sample
        bool profile;          // with an ICC profile
    } cases[] = {
        {"dpi300.jpg", 1, 144, 96, 0},
        {"nodpi.jpg", 1, 450, 300, 0},
        {"exif-dpi.jpg", 1, 216, 144, 0},
        {"exif-cm.jpg", 1, 170.08, 113.39, 0},
        // Pillow, under img2pdf, reads no JFIF density per centimetre; exiftool reads 118 a cm.
        {"dpcm.jpg", 1, 144.15, 96.10, 0, "299.72dpi"},
        {"phone2.jpg", 1, 600, 400, 0},
        {"phone3.jpg", 1, 600, 400, 180},
        {"phone4.jpg", 1, 600, 400, 0},
        {"phone5.jpg", 1, 400, 600, 0},
        {"phone6.jpg", 1, 400, 600, 90},
        {"phone7.jpg", 1, 400, 600, 0},
        {"phone8.jpg", 1, 400, 600, 270},
        {"phone6.png", 1, 96, 144, 90},
        {"turned.tif", 1, 144, 216, 270},
        {"dpi150.png", 1, 144, 96, 0},
        {"nodpi.png", 1, 225, 150, 0},
        {"dpi120.bmp", 1, 180, 120, 0},
        {"fax.tif", 3, 612, 792, 0},
        {"kinds.tif", 3, 144, 96, 0},
        {"anim.gif", 1, 90, 60, 0},
        {"deep.png", 1, 225, 150, 0, nullptr, true},
        {"deepgray.png", 1, 225, 150, 0, nullptr, true},
        {"deep.tif", 1, 225, 150, 0, nullptr, true},
        {"profile.jpg", 1, 225, 150, 0, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(QFileInfo::exists(source));
        const QString output = source + QStringLiteral(".pdf");
        ASSERT_EQ(library.convert(source, output), 0);
        const QString upright = source + QStringLiteral(".upright.png");
        const bool seenUpright = QFileInfo::exists(upright);
        const QString peer = source + QStringLiteral(".img2pdf.pdf");
        QStringList peerArguments {QStringLiteral("-o"), peer, seenUpright ? upright : source};
        if (c.peerSize)
            peerArguments << QStringLiteral("--imgsize") << QString::fromLatin1(c.peerSize);
        const QString peerSaid = runTool(QStringLiteral("img2pdf"), peerArguments, &code);
        ASSERT_EQ(code, 0) << peerSaid.toStdString();
        pdf::OpenResult ours = pdf::Document::open(output);
        pdf::OpenResult theirs = pdf::Document::open(peer);
        ASSERT_TRUE(ours.ok());
        ASSERT_TRUE(theirs.ok());
        ASSERT_EQ(ours.document.pageCount(), c.pages);
        ASSERT_EQ(theirs.document.pageCount(), c.pages);
        const QSizeF first = shownSize(ours.document, 0);
        EXPECT_NEAR(first.width(), c.width, 0.05);
        EXPECT_NEAR(first.height(), c.height, 0.05);
        EXPECT_EQ(pdf::pageDictionary(ours.document, 0).get("Rotate").toInt(), c.rotate);
        // The samples' depth and the embedded profile kept as img2pdf keeps them.
        const pdf::Object image =
            pdf::pageDictionary(ours.document, 0).getPath("Resources/XObject/Im0");
        const pdf::Object peerImage =
            pdf::pageDictionary(theirs.document, 0).getPath("Resources/XObject/Im0");
        EXPECT_EQ(image.get("BitsPerComponent").toInt(), peerImage.get("BitsPerComponent").toInt());
        EXPECT_EQ(image.get("ColorSpace").at(0).isName("ICCBased"),
            peerImage.get("ColorSpace").at(0).isName("ICCBased"));
        EXPECT_EQ(image.get("BitsPerComponent").toInt() == 16, c.deep);
        EXPECT_EQ(image.get("ColorSpace").at(0).isName("ICCBased"), c.profile);
        for (int page = 0; page < c.pages; ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            const QSizeF size = shownSize(ours.document, page);
            const QSizeF peerSize = shownSize(theirs.document, page);
            EXPECT_NEAR(size.width(), peerSize.width(), 0.5);
            EXPECT_NEAR(size.height(), peerSize.height(), 0.5);
            if (!seenUpright)
                EXPECT_EQ(pdf::pageDictionary(ours.document, page).get("Rotate").toInt(),
                    pdf::pageDictionary(theirs.document, page).get("Rotate").toInt());
            const QImage mine =
                qx::test::renderWithOther(QStringLiteral("pdftoppm"), output, page, 36);
            const QImage other =
                qx::test::renderWithOther(QStringLiteral("pdftoppm"), peer, page, 36);
            ASSERT_FALSE(mine.isNull());
            ASSERT_FALSE(other.isNull());
            EXPECT_NEAR(mine.width(), other.width(), 1);
            EXPECT_NEAR(mine.height(), other.height(), 1);
            EXPECT_LT(meanDifference(mine, other), 6) << "mean difference";
        }
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}, &code);
        EXPECT_EQ(code, 0);
        // Poppler, MuPDF and Ghostscript draw the first page alike: the turns, the mirrors, the
        // 16-bit samples and the profiles.
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(output, 0, 36)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
}

}  // namespace
}  // namespace qx::creator::test
