// Pages printed for real through the virtual printer's queue: what a page shows on paper (form
// fields and comments flagged Print, in their appearances, made where the file has none), its
// CMYK colours kept as DeviceCMYK (a fill, one in a separation with a CMYK alternate, a JPEG, a
// Flate image, axial and mesh shadings, a Type 3 font's glyphs, transparent areas over CMYK
// drawing as DeviceCMYK images blended in CMYK; judged by poppler), its images as they are: a
// JPEG the same bytes, a CCITT scan one bit deep at its own size, a gradient a shading; a page of
// many small images a few merged ones; an image over text covering it.
#include "gradient_jobs.h"
#include "interop.h"
#include "pdf_objects.h"
#include "printed_job.h"
#include "qt_gradient_page.h"
#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qx::fxc::test {
namespace printed_pages {

std::string stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
        "\nendstream";
}

// A page of `width` x `height` points drawing `content` with Helvetica as /F1.
QByteArray onePage(
    int width, int height, const std::string& content, const std::string& resources = std::string())
{
    return qx::test::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                std::to_string(height) + "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> " +
                resources + " >> >>",
            stream("", content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// A filled form on a 400 x 300 page: a text field without an appearance, a checked box with
// its own, Square, Highlight and FreeText comments without appearances, all flagged Print,
// and a green Square that is not.
QByteArray formPdf()
{
    const std::string w = "/Type /Annot /F 4 ";
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 8 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 9 0 R /Resources << "
        "/Font << /F1 8 0 R >> >> /Annots [4 0 R 5 0 R 6 0 R 7 0 R 10 0 R 13 0 R] >>",
        "<< " + w +
            "/Subtype /Widget /P 3 0 R /FT /Tx /T (name) /V (John Q. Public) "
            "/Rect [20 230 220 260] /DA (/Helv 12 Tf 0 g) >>",
        "<< " + w +
            "/Subtype /Widget /P 3 0 R /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 190 40 210] "
            "/AP << /N << /Yes 11 0 R /Off 12 0 R >> >> >>",
        "<< " + w + "/Subtype /Square /Rect [240 180 380 280] /C [1 0 0] /BS << /W 6 >> >>",
        "<< " + w +
            "/Subtype /Highlight /Rect [18 136 150 156] /QuadPoints [18 156 150 156 18 136 150 "
            "136] /C [1 1 0] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", "BT /F1 12 Tf 20 140 Td (Highlighted words) Tj ET"),
        "<< " + w +
            "/Subtype /FreeText /Rect [220 40 380 90] /Contents (Call me later) "
            "/DA (/Helv 12 Tf 0 0 1 rg) >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 2 2 16 16 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 G 1 1 18 18 re S"),
        "<< /Type /Annot /F 0 /Subtype /Square /Rect [100 20 180 80] /C [0 1 0] /IC [0 1 0] >>",
    });
}

// Poppler's colour at (x, y) points from the page's top left (72 dpi).
QColor popplerColour(const QString& pdf, int x, int y)
{
    QString error;
    const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), pdf, 0, 72, &error);
    EXPECT_FALSE(page.isNull()) << error.toStdString();
    return page.isNull() ? QColor() : page.pixelColor(x, y);
}

int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
        std::abs(a.blue() - b.blue());
}

// pdfimages's list of the file's images: one row of words per image.
std::vector<QStringList> imageList(const QString& pdf)
{
    std::vector<QStringList> rows;
    const QStringList lines =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells =
            lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (cells.size() >= 9)
            rows.push_back(cells);
    }
    return rows;
}

// The graphics-state operators (`gs`) of each page's content, decompressed (qpdf's QDF form).
std::vector<int> pageStateOperators(const QString& pdf, const QString& folder)
{
    const QString qdf = folder + QStringLiteral("/pages.qdf");
    runTool(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, qdf});
    QFile file(qdf);
    std::vector<int> counts;
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    const QByteArray bytes = file.readAll();
    static const QRegularExpression op(QStringLiteral("/\\S+\\s+gs\\b"));
    for (qsizetype at = bytes.indexOf("%% Contents for page"); at >= 0;
         at = bytes.indexOf("%% Contents for page", at + 1)) {
        const qsizetype begin = bytes.indexOf("stream\n", at);
        const qsizetype end = bytes.indexOf("\nendstream", begin);
        if (begin < 0 || end < 0)
            break;
        const QString content = QString::fromLatin1(bytes.mid(begin, end - begin));
        counts.push_back(int(content.count(op)));
    }
    return counts;
}

// The bytes of the file's first image as pdfimages -j writes a JPEG.
QByteArray firstJpeg(const QString& pdf, const QString& folder)
{
    runTool(QStringLiteral("pdfimages"),
        {QStringLiteral("-j"), QStringLiteral("-f"), QStringLiteral("1"), pdf,
            folder + QStringLiteral("/image")});
    QFile file(folder + QStringLiteral("/image-000.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 200 x 100 point PostScript page of a brown C0 M.5 Y.75 K.467 band with white words.
const char kBrownPage[] = "%!PS\n<< /PageSize [200 100] >> setpagedevice\n"
                          "0 0.5 0.75 0.467 setcmykcolor 20 20 160 60 rectfill\n"
                          "/Helvetica findfont 12 scalefont setfont 1 setgray 40 45 moveto (SCAN) "
                          "show showpage\n";

class PrintedPages : public PrintedJob {
protected:
    // The page drawn by Ghostscript's `device` at 100 dpi and made into a PDF by img2pdf.
    QString scanned(const char* device, const QString& name)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("img2pdf")).isEmpty())
            return {};
        const QString ps = writeFile(QStringLiteral("page.ps"), QByteArray(kBrownPage));
        const QString image = m_dir.filePath(name);
        const QString pdf = image + QStringLiteral(".pdf");
        int code = 0;
        runTool(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-sDEVICE=") + QString::fromLatin1(device),
                QStringLiteral("-r100"), QStringLiteral("-o"), image, ps},
            &code);
        if (code != 0)
            return {};
        runTool(QStringLiteral("img2pdf"), {image, QStringLiteral("-o"), pdf}, &code);
        return code == 0 ? pdf : QString();
    }
};

TEST_F(PrintedPages, FormFieldsAndCommentsFlaggedPrintArePrinted)
{
    const QString input = writeFile(QStringLiteral("form.pdf"), formPdf());
    ASSERT_FALSE(input.isEmpty());
    const QString printed = print(input);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    int code = 0;
    const QString check =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    for (const char* words : {"John Q. Public", "Highlighted words", "Call me later"})
        EXPECT_TRUE(text.contains(QLatin1String(words))) << words << " in " << text.toStdString();
    // The page's pixels (points from the top left).
    const struct {
        const char* what;
        int x, y;
        QColor colour;
    } spots[] = {
        {"the checked box", 30, 100, QColor(0, 0, 0)},
        {"the Square's red border", 242, 60, QColor(255, 0, 0)},
        {"the Highlight's yellow", 140, 150, QColor(255, 255, 0)},
        {"the FreeText's blue border", 300, 210, QColor(0, 0, 255)},
        {"inside the Square", 310, 70, QColor(255, 255, 255)},
        {"the Square that is not printed", 140, 250, QColor(255, 255, 255)},
    };
    QString error;
    const QImage page =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    for (const auto& spot : spots)
        EXPECT_LT(colourDistance(page.pixelColor(spot.x, spot.y), spot.colour), 90)
            << spot.what << ": " << page.pixelColor(spot.x, spot.y).name().toStdString();
}

TEST_F(PrintedPages, CmykColoursStayCmyk)
{
    const QString fill = writeFile(
        QStringLiteral("fill.pdf"), onePage(200, 100, "0 0.5 0.75 0.467 k 20 20 160 60 re f"));
    // The brown as the full tint of a separation whose alternate is DeviceCMYK.
    const QString spot = writeFile(QStringLiteral("spot.pdf"),
        onePage(200, 100, "/CS0 cs 1 scn 20 20 160 60 re f",
            "/ColorSpace << /CS0 [/Separation /Brown /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
            "/C0 [0 0 0 0] /C1 [0 0.5 0.75 0.467] /N 1 >>] >>"));
    const QString jpeg = scanned("jpegcmyk", QStringLiteral("brown.jpg"));
    const QString tiff = scanned("tiff32nc", QStringLiteral("brown.tif"));
    if (jpeg.isEmpty() || tiff.isEmpty())
        GTEST_SKIP() << "gs or img2pdf missing (scripts/setup.sh)";
    // The naive formula's (136, 8, 0) is what the brown must never become.
    for (const QString& input : {fill, spot, jpeg, tiff}) {
        SCOPED_TRACE(input.toStdString());
        const QString printed = print(input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        const QColor want = popplerColour(input, 30, 50);
        const QColor got = popplerColour(printed, 30, 50);
        EXPECT_LT(colourDistance(want, got), 30)
            << want.name().toStdString() << " printed as " << got.name().toStdString();
        EXPECT_GT(colourDistance(got, QColor(136, 8, 0)), 60) << got.name().toStdString();
        const QString objects = runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), printed,
                QStringLiteral("-")});
        if (input == fill || input == spot)
            EXPECT_TRUE(objects.contains(QStringLiteral("0 0.502 0.749 0.467 k")));
        else
            EXPECT_TRUE(objects.contains(QStringLiteral("/ColorSpace /DeviceCMYK")));
    }
}

TEST_F(PrintedPages, ImagesPassThroughAndGradientsStayShadings)
{
    const QString g4 = scanned("tiffg4", QStringLiteral("scan.tif"));
    const QString jpeg = scanned("jpeg", QStringLiteral("photo.jpg"));
    if (g4.isEmpty() || jpeg.isEmpty())
        GTEST_SKIP() << "gs or img2pdf missing (scripts/setup.sh)";
    const QString gradient = writeFile(QStringLiteral("gradient.pdf"),
        onePage(200, 100, "/Sh0 sh",
            "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> "
            "/Extend [true true] >> >>"));
    // The JPEG page turned a quarter: the image goes out turned, still its own bytes.
    const QString turned = m_dir.filePath(QStringLiteral("turned.pdf"));
    int code = 0;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--rotate=+90"), jpeg, turned}, &code);
    ASSERT_EQ(code, 0);
    const struct {
        QString input;
        const char* colour;  // pdfimages's colour and depth of the printed image
        const char* bits;
    } cases[] = {
        {g4, "gray", "1"},
        {jpeg, "icc", "8"},
        {turned, "icc", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QString printed = print(c.input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        const std::vector<QStringList> before = imageList(c.input);
        const std::vector<QStringList> after = imageList(printed);
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(after.size(), 1u);
        // Its own size (width, height), colour and depth: never resampled or made colour.
        EXPECT_EQ(after[0][3], before[0][3]);
        EXPECT_EQ(after[0][4], before[0][4]);
        EXPECT_EQ(after[0][5], QLatin1String(c.colour));
        EXPECT_EQ(after[0][7], QLatin1String(c.bits));
        EXPECT_LT(qx::test::pictureDifference(
                      qx::test::renderWithOther(QStringLiteral("pdftoppm"), c.input, 0, 72),
                      qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72)),
            0.1);
    }
    // The JPEG's own bytes, upright and turned.
    const QString folder = m_dir.filePath(QStringLiteral("images"));
    QDir().mkpath(folder + QStringLiteral("/in"));
    const QByteArray want = firstJpeg(jpeg, folder + QStringLiteral("/in"));
    ASSERT_FALSE(want.isEmpty());
    for (const QString& input : {jpeg, turned}) {
        SCOPED_TRACE(input.toStdString());
        const QString printed = print(input);
        ASSERT_FALSE(printed.isEmpty());
        const QString to = folder + QStringLiteral("/out-") + QFileInfo(input).baseName();
        QDir().mkpath(to);
        EXPECT_EQ(firstJpeg(printed, to), want);
    }
    // A gradient stays a shading: no image at all.
    const QString shaded = print(gradient);
    ASSERT_FALSE(shaded.isEmpty()) << server().errorLog().toStdString();
    EXPECT_TRUE(imageList(shaded).empty());
    EXPECT_TRUE(runTool(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), shaded,
            QStringLiteral("-")})
                    .contains(QStringLiteral(" sh ")));
    EXPECT_LT(colourDistance(popplerColour(shaded, 5, 50), QColor(255, 0, 0)), 60);
    EXPECT_LT(colourDistance(popplerColour(shaded, 195, 50), QColor(0, 0, 255)), 60);
}

// A 320 x 200 point page of 1000 tiles, each an 8 x 8 RGB image of its own colour drawn 8 points
// wide: 40 to a row from the top left.
QColor printedTileColour(int i)
{
    return QColor((i * 37 + 40) % 256, (i * 91 + 10) % 256, (i * 53 + 90) % 256);
}
QByteArray tiledPdf()
{
    std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
    std::string content, names;
    for (int i = 0; i < 1000; ++i) {
        const QColor c = printedTileColour(i);
        std::string pixels;
        for (int p = 0; p < 64; ++p)
            pixels += {char(c.red()), char(c.green()), char(c.blue())};
        objects.push_back(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                                 "/ColorSpace /DeviceRGB /BitsPerComponent 8",
            pixels));
        names += "/T" + std::to_string(i) + " " + std::to_string(objects.size()) + " 0 R ";
        content += "q 8 0 0 8 " + std::to_string(i % 40 * 8) + " " +
            std::to_string(192 - i / 40 * 8) + " cm /T" + std::to_string(i) + " Do Q\n";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 200] /Contents 4 0 R "
                 "/Resources << /XObject << " +
        names + ">> >> >>";
    objects[3] = stream("", content);
    return qx::test::pdfFromObjects(objects);
}

// A page of many small images (a tiled scan, a sheet of icons) is printed as a few images
// showing the same picture, not as one image per tile.
TEST_F(PrintedPages, ManySmallImagesArePrintedMerged)
{
    const QString input = writeFile(QStringLiteral("tiles.pdf"), tiledPdf());
    ASSERT_FALSE(input.isEmpty());
    ASSERT_EQ(imageList(input).size(), 1000u);
    const QString printed = print(input);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    int code = 0;
    const QString check =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const std::size_t images = imageList(printed).size();
    EXPECT_GE(images, 1u);
    EXPECT_LE(images, 10u);
    const QImage want = qx::test::renderWithOther(QStringLiteral("pdftoppm"), input, 0, 72);
    const QImage got = qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72);
    ASSERT_FALSE(got.isNull());
    EXPECT_LT(qx::test::pictureDifference(want, got), 0.05);
    // Every tile's colour at its centre.
    for (int i = 0; i < 1000; ++i) {
        const QColor colour = got.pixelColor(i % 40 * 8 + 4, i / 40 * 8 + 4);
        ASSERT_LT(colourDistance(colour, printedTileColour(i)), 40)
            << "tile " << i << ": " << colour.name().toStdString() << " for "
            << printedTileColour(i).name().toStdString();
    }
}

// A page of black text with an opaque image drawn over it (a redaction, a pasted logo).
QByteArray textUnderImagePdf(int width, int height, int bits, char sample)
{
    const std::size_t rowBytes = bits == 1 ? std::size_t(width + 7) / 8 : std::size_t(width) * 3;
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            pixels += bits == 1 ? sample : std::string {'\xFF', '\xFF', '\x00'}[x % 3];
    const std::string space = bits == 1 ? "/DeviceGray" : "/DeviceRGB";
    return qx::test::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 200] /Contents 4 0 R /Resources << "
            "/Font << /F 5 0 R >> /XObject << /I 6 0 R >> >> >>",
            stream("", "BT /F 40 Tf 20 90 Td (Hidden name) Tj ET q 300 0 0 80 10 70 cm /I Do Q\n"),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " /ColorSpace " + space + " /BitsPerComponent " +
                    std::to_string(bits),
                pixels)});
}

// Text drawn before an image stays under it: the printed page hides it as the input does.
TEST_F(PrintedPages, AnImageOverTextHidesItAsInTheInput)
{
    const struct {
        const char* what;
        int width, height, bits;
        char sample;
        QColor over;
    } cases[] = {
        {"a small RGB image", 8, 8, 8, 0, QColor(255, 255, 0)},
        {"a large RGB image", 400, 200, 8, 0, QColor(255, 255, 0)},
        {"a white 1-bit image", 64, 16, 1, '\xFF', QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString input = writeFile(
            QStringLiteral("covered.pdf"), textUnderImagePdf(c.width, c.height, c.bits, c.sample));
        ASSERT_FALSE(input.isEmpty());
        const QString printed = print(input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        // No pixel of the text shows through the image (10..310 x 70..150 from the bottom), in
        // the input as in the printed page.
        const auto shown = [&](const QString& pdf) {
            const QImage page = qx::test::renderWithOther(QStringLiteral("pdftoppm"), pdf, 0, 72);
            if (page.isNull())
                return -1;
            int count = 0;
            for (int y = 200 - 148; y < 200 - 72; ++y)
                for (int x = 12; x < 308; ++x)
                    count += colourDistance(page.pixelColor(x, y), c.over) > 60 ? 1 : 0;
            return count;
        };
        EXPECT_EQ(shown(input), 0);
        EXPECT_EQ(shown(printed), 0);
    }
}

// The driver's ways of writing a page, each printed in turn by the CMYK tests.
struct PrinterMode {
    const char* what;
    int gdiPunt;
    int pdfa;
};
constexpr PrinterMode kPrinterModes[] = {
    {"raster fallback", 1, 0}, {"no raster fallback", 0, 0}, {"PDF/A-1b", 1, 1}};

// The printer's settings are shared with the other tests: back to their defaults at the end.
struct PrinterSettingsReset {
    ~PrinterSettingsReset()
    {
        WriteUserDwordSetting(u"GDIPunt", 1);
        WriteUserDwordSetting(u"PDFA1B", 0);
    }
};

// A 300 x 200 point page of CMYK drawing: an axial shading in DeviceCMYK from a light tint to
// brown (C 0, M .5, Y .75, K .467) over the top band, a free-form mesh in an ICCBased space of
// four components (its profile unreadable, so readers take its DeviceCMYK alternate) with three
// brown corners and a cyan one, and the word "CMYK" in a Type 3 font whose glyphs (squares) take
// the text's brown.
QByteArray cmykDrawingPdf()
{
    const std::string brown = {0, char(128), char(191), char(119)};
    const std::string cyan = {char(153), 0, char(51), 0};
    auto vertex = [](int flag, int x, int y, const std::string& colour) {
        return std::string {char(flag), char(x), char(y)} + colour;
    };
    const std::string mesh = vertex(0, 0, 0, brown) + vertex(0, 255, 0, brown) +
        vertex(0, 0, 255, cyan) + vertex(1, 255, 255, brown);
    std::string widths;
    for (int i = 0; i < 23; ++i)
        widths += " 1000";
    return qx::test::pdfFromObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << "
            "/Shading << /Sh0 5 0 R /Sh1 6 0 R >> /Font << /F3 8 0 R >> >> >>",
            stream("",
                "q 0 120 300 80 re W n /Sh0 sh Q\n"
                "q 1 0 0 1 20 10 cm 0 0 100 100 re W n /Sh1 sh Q\n"
                "BT 0 0.5 0.75 0.467 k /F3 30 Tf 150 20 Td (CMYK) Tj ET"),
            "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] /Function << "
            "/FunctionType 2 /Domain [0 1] /C0 [0 0.1 0.15 0] /C1 [0 0.5 0.75 0.467] /N 1 >> "
            "/Extend [true true] >>",
            stream("/ShadingType 4 /ColorSpace [/ICCBased 7 0 R] /BitsPerCoordinate 8 "
                   "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 100 0 100 0 1 0 1 0 1 0 1]",
                mesh),
            stream("/N 4 /Alternate /DeviceCMYK", "none"),
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 "
            "0] /CharProcs << /C 9 0 R /M 9 0 R /Y 9 0 R /K 9 0 R >> /Encoding << /Type /Encoding "
            "/Differences [67 /C 75 /K 77 /M 89 /Y] >> /FirstChar 67 /LastChar 89 /Widths [" +
                widths + " ] /Resources << >> >>",
            stream("", "1000 0 0 0 800 800 d1 0 0 800 800 re f")});
}

TEST_F(PrintedPages, CmykShadingsAndType3TextStayCmyk)
{
    const QString input = writeFile(QStringLiteral("cmyk.pdf"), cmykDrawingPdf());
    ASSERT_FALSE(input.isEmpty());
    // Points from the page's top left; brown ones must never be the naive formula's (136, 8, 0).
    const struct {
        const char* what;
        int x, y;
        bool brown;
    } spots[] = {
        {"the axial shading's middle", 100, 40, false},
        {"its brown extension", 250, 40, true},
        {"the mesh's brown corner", 110, 180, true},
        {"the mesh's middle", 70, 140, false},
        {"the first Type 3 glyph", 162, 168, true},
    };
    QString error;
    const QImage before =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), input, 0, 72, &error);
    ASSERT_FALSE(before.isNull()) << error.toStdString();
    const PrinterSettingsReset reset;
    for (const auto& c : kPrinterModes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(c.gdiPunt)));
        ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", FX_DWORD(c.pdfa)));
        const QString printed = print(input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        int code = 0;
        const QString check =
            runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
        EXPECT_EQ(code, 0) << check.toStdString();
        // The shadings are meshes in DeviceCMYK and the glyphs filled in CMYK, except under
        // PDF/A-1b's RGB output intent; the word stays text.
        const QString objects = runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), printed,
                QStringLiteral("-")});
        const bool inks = c.pdfa == 0;
        EXPECT_EQ(objects.count(QStringLiteral("/ColorSpace /DeviceCMYK")), inks ? 2 : 0);
        EXPECT_EQ(objects.count(QStringLiteral("/ShadingType 4")), 2);
        EXPECT_EQ(objects.contains(QStringLiteral("0 0.502 0.749 0.467 k")), inks);
        EXPECT_TRUE(runTool(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")})
                        .contains(QStringLiteral("CMYK")));
        // Poppler shows the colours it shows in the input; under PDF/A-1b, where the inks'
        // products stand for them and blends are made in RGB, those of the brown spots.
        const QImage after =
            qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72, &error);
        ASSERT_FALSE(after.isNull()) << error.toStdString();
        for (const auto& spot : spots) {
            if (!inks && !spot.brown)
                continue;
            const QColor want = before.pixelColor(spot.x, spot.y);
            const QColor got = after.pixelColor(spot.x, spot.y);
            EXPECT_LT(colourDistance(want, got), 30)
                << spot.what << ": " << want.name().toStdString() << " printed as "
                << got.name().toStdString();
            if (spot.brown)
                EXPECT_GT(colourDistance(got, QColor(136, 8, 0)), 60)
                    << spot.what << ": " << got.name().toStdString();
        }
        // And each renderer draws the printed page as it draws the input (PDF/A-1b's RGB
        // blends aside).
        const QStringList tools = inks ? QStringList {QStringLiteral("pdftoppm"),
                                             QStringLiteral("mutool"), QStringLiteral("gs")}
                                       : QStringList();
        for (const QString& tool : tools) {
            const QImage theirs = qx::test::renderWithOther(tool, input, 0, 72, &error);
            const QImage ours = qx::test::renderWithOther(tool, printed, 0, 72, &error);
            ASSERT_FALSE(theirs.isNull() || ours.isNull())
                << tool.toStdString() << ": " << error.toStdString();
            EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.1) << tool.toStdString();
        }
    }
}

// 200 x 100 point pages of a light yellow band (C 0, M .1, Y .6, K 0) with a dark brown
// (C 0, M .6, Y .9, K .55) drawn over its middle through transparency (at 85 % opacity, through
// an 85 % grey luminosity mask, multiplied), bitmap glyphs in the brown, and pages with RGB.
struct TransparentPage {
    const char* what;
    QByteArray pdf;
    bool cmyk;  // all the page shows over its transparent area is CMYK
    int x, y;   // a point inside that area (points from the top left)
    // A luminosity soft mask or a constant opacity the printer writes as its own mask (but
    // under PDF/A-1b): what it masks stays drawing, no image of the area.
    bool ownMask = false;
};

std::vector<TransparentPage> transparentPages()
{
    const std::string band = "0 0.1 0.6 0 k 20 20 160 60 re f\n";
    const std::string brown = "0 0.6 0.9 0.55 k 60 30 80 40 re f";
    auto page = [](const std::string& content, const std::string& resources,
                    const std::vector<std::string>& more = {}) {
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << " +
                resources + " >> >>",
            stream("", content)};
        objects.insert(objects.end(), more.begin(), more.end());
        return qx::test::pdfFromObjects(objects);
    };
    const std::string translucent = "/ExtGState << /GS0 << /ca 0.85 >> >>";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S "
                             "/Transparency /CS ";
    // A Type 3 font whose glyph "a" is a 32-point square drawn as an 8 x 8 image mask.
    const std::string bitmapFont =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 "
        "0] /CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
        "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>";
    const std::string glyph = stream("",
        "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 8 /H 8 "
        "/IM true /BPC 1 ID " +
            std::string(8, '\0') + " EI Q");
    const std::string redAndBlue = {char(255), 0, 0, 0, 0, char(255)};
    return {
        {"a translucent CMYK fill over a CMYK fill", page(band + "/GS0 gs " + brown, translucent),
            true, 100, 50, true},
        {"a soft-masked CMYK group",
            page(band + "/GS1 gs /Fm0 Do",
                "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 5 0 R >> >> >> /XObject << /Fm0 "
                "6 0 R >>",
                {stream(form + "/DeviceGray >>", "0.85 g 0 0 200 100 re f"),
                    stream(form + "/DeviceCMYK /I true >>", brown)}),
            true, 100, 50, true},
        {"a Multiply blend in CMYK",
            page(band + "/GS2 gs " + brown, "/ExtGState << /GS2 << /BM /Multiply >> >>"), true, 100,
            50},
        {"Type 3 glyphs drawn as image masks in a CMYK colour",
            page("BT 0 0.6 0.9 0.55 k /F3 40 Tf 60 35 Td (aa) Tj ET", "/Font << /F3 5 0 R >>",
                {bitmapFont, glyph}),
            true, 76, 50},
        {"a translucent RGB fill",
            page("1 1 0 rg 20 20 160 60 re f /GS0 gs 0.45 0.18 0.05 rg 60 30 80 40 re f",
                translucent),
            false, 100, 50},
        {"an RGB image under a translucent CMYK fill",
            page(band + "q 80 0 0 40 60 30 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID " + redAndBlue +
                    " EI Q /GS0 gs " + brown,
                translucent),
            false, 100, 50},
    };
}

TEST_F(PrintedPages, TransparentAreasOverCmykDrawingStayCmyk)
{
    const PrinterSettingsReset reset;
    // The translucent fill's page as Ghostscript writes it from PostScript.
    std::vector<TransparentPage> pages = transparentPages();
    const QString ps = writeFile(QStringLiteral("translucent.ps"),
        "%!PS\n<< /PageSize [200 100] >> setpagedevice\n0 0.1 0.6 0 setcmykcolor 20 20 160 60 "
        "rectfill\n0.85 .setfillconstantalpha 0 0.6 0.9 0.55 setcmykcolor 60 30 80 40 rectfill "
        "showpage\n");
    const QString written = m_dir.filePath(QStringLiteral("translucent-gs.pdf"));
    int code = 0;
    runTool(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dALLOWPSTRANSPARENCY"), QStringLiteral("-sDEVICE=pdfwrite"),
            QStringLiteral("-o"), written, ps},
        &code);
    QFile made(written);
    if (code != 0 || !made.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "gs missing (scripts/setup.sh)";
    pages.push_back(
        {"a translucent CMYK fill written by Ghostscript", made.readAll(), true, 100, 50, true});
    QString error;
    int n = 0;
    for (const TransparentPage& c : pages) {
        SCOPED_TRACE(c.what);
        const QString input = writeFile(QStringLiteral("page%1.pdf").arg(++n), c.pdf);
        ASSERT_FALSE(input.isEmpty());
        const QImage before =
            qx::test::renderWithOther(QStringLiteral("pdftoppm"), input, 0, 72, &error);
        ASSERT_FALSE(before.isNull()) << error.toStdString();
        // MuPDF's own conversion of the page to RGB, which the area must not take.
        const QImage naive =
            qx::test::renderWithOther(QStringLiteral("mutool"), input, 0, 72, &error);
        ASSERT_FALSE(naive.isNull()) << error.toStdString();
        const QColor want = before.pixelColor(c.x, c.y);
        for (const auto& m : kPrinterModes) {
            SCOPED_TRACE(m.what);
            ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(m.gdiPunt)));
            ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", FX_DWORD(m.pdfa)));
            const QString printed = print(input);
            ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
            const QString check =
                runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
            EXPECT_EQ(code, 0) << check.toStdString();
            // The area is one DeviceCMYK image (the glyphs' too), except under PDF/A-1b's RGB
            // output intent and where the page shows RGB there; a soft mask of the printer's own
            // leaves no image at all.
            const bool inks = c.cmyk && m.pdfa == 0;
            const bool ownMask = c.ownMask && m.pdfa == 0;
            int cmykImages = 0;
            const auto images = imageList(printed);
            for (const QStringList& row : images)
                cmykImages += row[5] == QLatin1String("cmyk") ? 1 : 0;
            EXPECT_EQ(cmykImages, inks && !ownMask ? 1 : 0);
            if (ownMask)
                EXPECT_TRUE(images.empty());
            if (!c.cmyk)
                continue;
            const QImage after =
                qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72, &error);
            ASSERT_FALSE(after.isNull()) << error.toStdString();
            // Poppler shows the colour it shows in the input, not MuPDF's; under PDF/A-1b, where
            // the inks' products stand for the blended CMYK, the area is at least there.
            const QColor got = after.pixelColor(c.x, c.y);
            EXPECT_LT(colourDistance(want, got), inks ? 30 : 60)
                << want.name().toStdString() << " printed as " << got.name().toStdString();
            if (!inks)
                continue;
            EXPECT_GT(colourDistance(got, naive.pixelColor(c.x, c.y)), 40)
                << got.name().toStdString() << " is MuPDF's "
                << naive.pixelColor(c.x, c.y).name().toStdString();
            for (const QString& tool :
                {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
                const QImage theirs = qx::test::renderWithOther(tool, input, 0, 72, &error);
                const QImage ours = qx::test::renderWithOther(tool, printed, 0, 72, &error);
                ASSERT_FALSE(theirs.isNull() || ours.isNull())
                    << tool.toStdString() << ": " << error.toStdString();
                EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.1) << tool.toStdString();
            }
        }
    }
}

// Luminosity soft masks are written as soft masks (an ExtGState whose /SMask is a group of the
// mask's drawing, its backdrop as given), never as a picture of the page: a grey gradient's mask
// over a picture and text; a mask of half the page whose backdrop lets the rest show; and Qt's
// own page of a gradient with alpha. Each looks as the job does in every renderer.
TEST_F(PrintedPages, LuminositySoftMasksStaySoftMasks)
{
    const PrinterSettingsReset reset;
    qx::test::ensureApp();
    const std::string picture = "q 200 0 0 120 50 160 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx "
                                "ID FF000000FF000000FFFFFF00> EI Q ";
    auto page = [](const std::string& content, const std::string& mask, const std::string& maskBox,
                    const std::string& backdrop) {
        return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << "
            "/Font << /F1 5 0 R >> /ExtGState << /G1 6 0 R >> >> >>",
            stream("", content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding "
            ">>",
            "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 7 0 R /BC [" + backdrop +
                "] >> >>",
            stream("/Type /XObject /Subtype /Form /BBox [" + maskBox +
                    "] /Group << /S /Transparency /CS /DeviceGray >> /Resources << /Shading << "
                    "/Sh1 8 0 R >> >>",
                mask),
            "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 300 0] /Function << "
            "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> /Extend [true true] >>"});
    };
    const QString qtPage = m_dir.filePath(QStringLiteral("qt-page.pdf"));
    ASSERT_TRUE(writeQtGradientPage(qtPage, 10));
    QFile qt(qtPage);
    ASSERT_TRUE(qt.open(QIODevice::ReadOnly));
    const struct {
        const char* what;
        QByteArray pdf;
        bool luminosity;
    } cases[] = {
        {"a gradient's mask over a picture and text",
            page("1 0 0 rg 0 0 300 300 re f q /G1 gs " + picture +
                    "BT /F1 40 Tf 0 0 1 rg 30 60 Td (Masked) Tj ET Q",
                "/Sh1 sh", "0 0 300 300", "0"),
            true},
        {"a mask of half the page, its backdrop white",
            page("1 1 0 rg 0 0 300 300 re f q /G1 gs 0 0 1 rg 20 20 260 260 re f Q",
                "0.2 g 0 0 300 300 re f", "0 0 150 300", "1"),
            true},
        {"Qt's gradient with alpha", qt.readAll(), false},
    };
    QString error;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString input = writeFile(QStringLiteral("masked%1.pdf").arg(++n), c.pdf);
        ASSERT_FALSE(input.isEmpty());
        for (const std::uint32_t punt : {1u, 0u}) {
            SCOPED_TRACE(punt ? "raster fallback" : "no raster fallback");
            ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(punt)));
            const QString printed = print(input);
            ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
            int code = 0;
            const QString check =
                runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
            EXPECT_EQ(code, 0) << check.toStdString();
            // No picture of the page: at most the job's own 2 x 2 picture.
            for (const QStringList& row : imageList(printed))
                EXPECT_LE(row[3].toInt(), 2) << row.join(QLatin1Char(' ')).toStdString();
            QFile file(printed);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (c.luminosity)
                EXPECT_TRUE(bytes.contains("/S /Luminosity")) << c.what;
            // Against Poppler's picture of the job (Ghostscript leaves out the mask of the
            // first job's inline picture and text).
            const QImage theirs =
                qx::test::renderWithOther(QStringLiteral("pdftoppm"), input, 0, 36, &error);
            ASSERT_FALSE(theirs.isNull()) << error.toStdString();
            for (const QString& tool :
                {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
                const QImage ours = qx::test::renderWithOther(tool, printed, 0, 36, &error);
                ASSERT_FALSE(ours.isNull()) << tool.toStdString() << ": " << error.toStdString();
                EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.08) << tool.toStdString();
                if (n == 2) {
                    // Left: the mask's 20% of the blue square over yellow; right: the square.
                    const QColor left = ours.pixelColor(ours.width() / 4, ours.height() / 2);
                    const QColor right = ours.pixelColor(ours.width() * 3 / 4, ours.height() / 2);
                    EXPECT_GT(left.red(), 150) << tool.toStdString();
                    EXPECT_LT(right.red(), 60) << tool.toStdString();
                    EXPECT_GT(right.blue(), 190) << tool.toStdString();
                }
            }
        }
    }
    // A mask left set for many drawing operations, run for each, is written once; two masks
    // set in turn, on two pages, stay two. G1's mask grows from black (left) to white, G2's
    // from white to black.
    auto masks = [](const std::string& content, int pages) {
        const std::string kids = pages == 2 ? "[3 0 R 11 0 R]" : "[3 0 R]";
        const std::string pageDict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] "
                                     "/Contents 4 0 R /Resources << /ExtGState << /G1 5 0 R "
                                     "/G2 6 0 R >> >> >>";
        auto state = [](int group) {
            return "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " +
                std::to_string(group) + " 0 R /BC [0] >> >>";
        };
        auto group = [](int shading) {
            return stream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S "
                          "/Transparency /CS /DeviceGray >> /Resources << /Shading << /Sh1 " +
                    std::to_string(shading) + " 0 R >> >>",
                "/Sh1 sh");
        };
        auto shading = [](const char* from, const char* to) {
            return std::string("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 300 0] "
                               "/Function << /FunctionType 2 /Domain [0 1] /C0 [") +
                from + "] /C1 [" + to + "] /N 1 >> /Extend [true true] >>";
        };
        return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(pages) + " >>", pageDict,
            stream("", content), state(7), state(8), group(9), group(10), shading("0", "1"),
            shading("1", "0"), pageDict});
    };
    std::string lines = "1 0 0 rg 0 0 300 300 re f /G1 gs 0 0 1 RG 0 0 1 rg 4 w\n";
    for (int i = 0; i < 48; ++i)
        lines += std::to_string(3 + i * 6) + " 10 m " + std::to_string(297 - i * 6) + " 290 l S\n";
    lines += "10 120 60 60 re f 230 120 60 60 re f\n";
    std::string turns = "1 1 0 rg 0 0 300 300 re f 0 0 1 rg\n";
    for (int i = 0; i < 10; ++i)
        turns += "/G1 gs 160 " + std::to_string(20 + i * 27) + " 120 20 re f /G2 gs 20 " +
            std::to_string(20 + i * 27) + " 120 20 re f\n";
    const struct {
        const char* what;
        QByteArray pdf;
        int pages;
        int masks;                // soft masks written
        std::vector<int> states;  // the state operators of each page's decompressed content
        // Left and right points (block 4 of the second job): blue there, else red or yellow.
        bool leftBlue, rightBlue;
    } shared[] = {
        {"one mask left set for 50 operations", masks(lines, 1), 1, 1, {1}, false, true},
        {"two masks set in turn on two pages", masks(turns, 2), 2, 2, {20, 20}, true, true},
    };
    const QString unmasked = writeFile(QStringLiteral("unmasked.pdf"),
        masks(std::string(lines).replace(lines.find("/G1 gs"), 6, ""), 1));
    ASSERT_FALSE(unmasked.isEmpty());
    for (const auto& c : shared) {
        SCOPED_TRACE(c.what);
        const QString input = writeFile(QStringLiteral("masked%1.pdf").arg(++n), c.pdf);
        ASSERT_FALSE(input.isEmpty());
        for (const std::uint32_t punt : {1u, 0u}) {
            SCOPED_TRACE(punt ? "raster fallback" : "no raster fallback");
            ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(punt)));
            // The page without its mask, for the size (each print writes the same file).
            qint64 plainSize = 0;
            if (c.pages == 1) {
                const QString plain = print(unmasked);
                ASSERT_FALSE(plain.isEmpty()) << server().errorLog().toStdString();
                plainSize = QFileInfo(plain).size();
            }
            const QString printed = print(input);
            ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
            int code = 0;
            const QString check =
                runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
            EXPECT_EQ(code, 0) << check.toStdString();
            EXPECT_TRUE(imageList(printed).empty());
            QFile file(printed);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_EQ(bytes.count("/S /Luminosity"), c.masks);
            // Set once around all it masks (Flate hides repeated "q /GS gs ... Q" from a
            // count of the file's bytes).
            EXPECT_EQ(pageStateOperators(printed, m_dir.path()), c.states);
            // Within a small multiple of the same page without its mask.
            if (c.pages == 1)
                EXPECT_LT(QFileInfo(printed).size(), 2 * plainSize);
            for (int p = 0; p < c.pages; ++p) {
                const QImage theirs =
                    qx::test::renderWithOther(QStringLiteral("pdftoppm"), input, p, 36, &error);
                ASSERT_FALSE(theirs.isNull()) << error.toStdString();
                for (const QString& tool :
                    {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
                    const QImage ours = qx::test::renderWithOther(tool, printed, p, 36, &error);
                    ASSERT_FALSE(ours.isNull())
                        << tool.toStdString() << ": " << error.toStdString();
                    EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.08)
                        << tool.toStdString();
                    const int y = ours.height() * (300 - 138) / 300;
                    for (const auto& [x, blue] : {std::pair {40, c.leftBlue}, {260, c.rightBlue}}) {
                        const QColor colour = ours.pixelColor(ours.width() * x / 300, y);
                        SCOPED_TRACE(x);
                        if (blue) {
                            EXPECT_LT(colour.red(), 80) << tool.toStdString();
                            EXPECT_GT(colour.blue(), 150) << tool.toStdString();
                        } else {
                            EXPECT_GT(colour.red(), 150) << tool.toStdString();
                            EXPECT_LT(colour.blue(), 100) << tool.toStdString();
                        }
                    }
                }
            }
        }
    }
    // PDF/A-1b holds no transparency: the masked area is a picture again.
    ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", 1));
    ASSERT_TRUE(WriteUserDwordSetting(u"PDFA1B", 1));
    const QString printed = print(m_dir.filePath(QStringLiteral("masked1.pdf")));
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("/SMask"));
    const auto images = imageList(printed);
    EXPECT_TRUE(std::any_of(
        images.begin(), images.end(), [](const QStringList& row) { return row[3].toInt() > 2; }));
}

// Gradients with alpha as programs draw them, made at test time: cairo's page (linear and
// radial gradients padded, reflected and repeated, their stops translucent, a group at half
// opacity), a LibreOffice Impress slide (a gradient background, a gradient under a
// transparency gradient, a translucent rectangle) and a group at half opacity of two
// overlapping squares. No picture of the page (the job's own pictures at most), each alike to
// Poppler's picture of the job in every renderer, its colours at fixed points the job's; the
// squares' overlap is as light as each square (the group is translucent, not each square).
// The slide's own picture has a soft mask of its own, which only the raster fallback keeps.
TEST_F(PrintedPages, GradientsAndGroupsWithAlphaStayDrawing)
{
    const PrinterSettingsReset reset;
    struct Job {
        const char* what;
        QString pdf;
        std::vector<std::pair<double, double>> points;  // fractions of the page, from top left
        bool withoutFallback = true;                    // also right without the raster fallback
    };
    std::vector<Job> jobs;
    const QString cairo = makeCairoGradientJob(m_dir.path());
    ASSERT_FALSE(cairo.isEmpty()) << "rsvg-convert missing (scripts/setup.sh)";
    jobs.push_back({"cairo's gradients", cairo,
        {{0.1, 0.15}, {0.5, 0.15}, {0.9, 0.15}, {0.2, 0.325}, {0.4, 0.325}, {0.6, 0.325},
            {0.17, 0.5}, {0.33, 0.625}, {0.73, 0.58}, {0.67, 0.54}, {0.3, 0.87}, {0.5, 0.87}}});
    const QString group = writeFile(QStringLiteral("group.pdf"),
        qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
            "/ExtGState << /GS0 << /ca 0.5 >> >> /XObject << /Fm0 5 0 R >> >> >>",
            stream("/GS0 gs /Fm0 Do", ""),
            stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency "
                   ">>",
                "0 0 1 rg 20 20 100 60 re f 80 20 100 60 re f")}));
    jobs.push_back({"two overlapping squares in a group at half opacity", group,
        {{0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}}});
    const bool office = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    if (office) {
        const QString slide = makeImpressGradientJob(m_dir.path());
        ASSERT_FALSE(slide.isEmpty());
        jobs.push_back({"an Impress slide", slide,
            {{0.05, 0.9}, {0.95, 0.1}, {0.5, 0.5}, {0.8, 0.6}, {0.2, 0.2}}, false});
    }
    QString error;
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.what);
        std::size_t ownPixels = 0;
        const auto own = imageList(job.pdf);
        for (const QStringList& row : own)
            ownPixels = std::max(ownPixels, std::size_t(row[3].toInt()) * row[4].toInt());
        const QImage theirs =
            qx::test::renderWithOther(QStringLiteral("pdftoppm"), job.pdf, 0, 36, &error);
        ASSERT_FALSE(theirs.isNull()) << error.toStdString();
        for (const std::uint32_t punt : {1u, 0u}) {
            if (punt == 0 && !job.withoutFallback)
                continue;
            SCOPED_TRACE(punt ? "raster fallback" : "no raster fallback");
            ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", FX_DWORD(punt)));
            const QString printed = print(job.pdf);
            ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
            int code = 0;
            const QString check =
                runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
            EXPECT_EQ(code, 0) << check.toStdString();
            const auto images = imageList(printed);
            EXPECT_LE(images.size(), own.size());
            // A picture of the job's own picture's area, to a few rows.
            for (const QStringList& row : images)
                EXPECT_LE(std::size_t(row[3].toInt()) * row[4].toInt(), ownPixels * 21 / 20)
                    << row.join(QLatin1Char(' ')).toStdString();
            for (const QString& tool :
                {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
                const QImage ours = qx::test::renderWithOther(tool, printed, 0, 36, &error);
                ASSERT_FALSE(ours.isNull()) << tool.toStdString() << ": " << error.toStdString();
                EXPECT_LT(qx::test::pictureDifference(theirs, ours), 0.08) << tool.toStdString();
                for (const auto& [fx, fy] : job.points) {
                    const QColor want =
                        theirs.pixelColor(int(theirs.width() * fx), int(theirs.height() * fy));
                    const QColor got =
                        ours.pixelColor(int(ours.width() * fx), int(ours.height() * fy));
                    EXPECT_LT(colourDistance(want, got), 45)
                        << tool.toStdString() << " at " << fx << ", " << fy << ": "
                        << want.name().toStdString() << " printed as " << got.name().toStdString();
                }
                if (job.pdf == group) {
                    // Half the blue over white in the overlap too.
                    const QColor overlap = ours.pixelColor(ours.width() / 2, ours.height() / 2);
                    EXPECT_GT(overlap.red(), 100) << tool.toStdString();
                    EXPECT_GT(overlap.blue(), 200) << tool.toStdString();
                }
            }
        }
    }
    if (!office)
        GTEST_SKIP() << "soffice (LibreOffice) is not installed: the Impress slide was left out";
}

}  // namespace printed_pages
}  // namespace qx::fxc::test
