// The PDF core's drawing sink: a page's fills with their rule and sRGB colour, strokes with width
// and dashes, nested clips, a 1-bit image as packed bits, an axial shading as triangles (with
// their corners' CMYK in a CMYK space) and a translucent fill as a transparent area, in device
// pixels (y down) at the asked resolution; each call's renderer paints the page's look, a
// transparent area's in CMYK too where all drawn there is CMYK or grey; each text call tells the
// replacement-text (/ActualText) spans it lies in.
#include "pdf_objects.h"
#include "pdfcore/context.h"
#include "pdfcore/draw_sink.h"
#include "pdfcore/font.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <string>
#include <vector>

namespace qx::fxc::test {
namespace {

using namespace qx::pdfcore;

// A one-page PDF of 100 x 100 points with the content and resources given.
// Further objects are numbered from 5 on.
QByteArray onePage(
    const QByteArray& content, const QByteArray& resources, const QList<QByteArray>& more = {})
{
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources " + resources +
            " /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream"};
    objects += more;
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

struct Recorder : DrawSink {
    void fillPath(const DrawPath& path, bool evenOdd, std::uint32_t rgb) override
    {
        const Rect b = path.bounds();
        events.push_back(std::string(evenOdd ? "fill* " : "fill ") + std::to_string(rgb) + " " +
            std::to_string(int(b.x0)) + " " + std::to_string(int(b.y0)) + " " +
            std::to_string(int(b.x1)) + " " + std::to_string(int(b.y1)));
    }
    void strokePath(const DrawPath&, const DrawStroke& stroke, std::uint32_t rgb) override
    {
        events.push_back("stroke " + std::to_string(rgb) + " w" +
            std::to_string(int(stroke.width)) + " dashes" + std::to_string(stroke.dash.size()) +
            " " + std::to_string(int(stroke.dash.empty() ? 0 : stroke.dash[0])));
    }
    void pushClip(const DrawPath& path, bool) override
    {
        IntRect r;
        events.push_back(path.isRectangle(&r) ? "clip " + std::to_string(r.x0) + " " +
                    std::to_string(r.y0) + " " + std::to_string(r.x1) + " " + std::to_string(r.y1)
                                              : std::string("clip path"));
    }
    void popClip() override { events.push_back("pop"); }
    void image(const DrawImage& image, const DrawRender&) override
    {
        events.push_back("image " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " bpp" + std::to_string(image.bitsPerPixel) + " " +
            std::to_string(image.pixels.empty() ? -1 : image.pixels[0]));
    }
    void shading(const std::vector<DrawTriangle>& triangles, const IntRect& bounds,
        const DrawRender& render) override
    {
        events.push_back("shading " + std::to_string(bounds.x0) + " " + std::to_string(bounds.y0) +
            " " + std::to_string(bounds.x1) + " " + std::to_string(bounds.y1));
        triangleCount = triangles.size();
        if (!triangles.empty()) {
            firstColor = triangles.front().rgb[0];
        }
        shaded.insert(shaded.end(), triangles.begin(), triangles.end());
        // The renderer paints the page's look: the shading's left end is red.
        std::vector<std::uint8_t> rgb(3 * 4, 0);
        render(rgb.data(), 6, IntRect {bounds.x0, bounds.y0, bounds.x0 + 2, bounds.y0 + 2});
        rendered = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    }
    void transparentArea(
        const IntRect& area, const DrawRender&, const DrawRenderCmyk& cmyk) override
    {
        events.push_back("transparent " + std::to_string(area.x0) + " " + std::to_string(area.y0) +
            " " + std::to_string(area.x1) + " " + std::to_string(area.y1));
        // The area's look in CMYK, where the page allows it: its middle pixel.
        const int stride = area.width() * 4;
        std::vector<std::uint8_t> look(std::size_t(stride) * std::size_t(area.height()), 0x7F);
        inCmyk.push_back(cmyk && cmyk(look.data(), stride, area));
        const std::size_t middle = std::size_t(area.height() / 2) * std::size_t(stride) +
            std::size_t(area.width() / 2) * 4;
        cmykLook.assign(
            look.begin() + std::ptrdiff_t(middle), look.begin() + std::ptrdiff_t(middle) + 4);
    }
    std::vector<std::string> events;
    std::vector<bool> inCmyk;
    std::vector<int> cmykLook;
    std::vector<DrawTriangle> shaded;
    std::size_t triangleCount = 0;
    std::uint32_t firstColor = 0;
    std::uint32_t rendered = 0;
};

TEST(DrawSink, PageDrawingInDevicePixels)
{
    const QByteArray content = "1 0 0 rg 10 10 20 20 re f\n"
                               "0 0 1 RG 2 w [4 2] 0 d 50 50 m 90 50 l S\n"
                               "q 0 0 50 50 re W n 0 1 0 rg 0 0 100 100 re f* Q\n"
                               "q 20 0 0 20 60 60 cm BI /W 8 /H 2 /BPC 1 /CS /G ID \xF0\x0F EI Q\n"
                               "q 0 80 100 20 re W n /Sh0 sh Q\n"
                               "/GS0 gs 1 0 1 rg 70 0 20 20 re f\n";
    const QByteArray resources =
        "<< /ExtGState << /GS0 << /ca 0.5 >> >> /Shading << /Sh0 << /ShadingType 2 /ColorSpace "
        "/DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
        "/C1 [0 0 1] /N 1 >> >> >> >>";
    OpenResult opened = Document::openMemory(onePage(content, resources));
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    Recorder sink;
    // 144 dpi: two pixels a point.
    runPageToSink(opened.document, 0, 144, sink);
    const std::vector<std::string> expected = {"fill 16711680 20 140 60 180",
        "stroke 255 w4 dashes2 8", "clip 0 100 100 200", "fill* 65280 0 0 200 200", "pop",
        "image 8x2 bpp1 240", "clip 0 0 200 40", "shading 0 0 200 40", "pop",
        "transparent 140 160 180 200"};
    EXPECT_EQ(sink.events, expected);
    EXPECT_GT(sink.triangleCount, 0u);
    EXPECT_EQ(sink.firstColor >> 16, 0xFFu);  // red at the start
    EXPECT_GT(sink.rendered >> 16, 0xE0u);
    EXPECT_LT(sink.rendered & 0xFF, 0x20u);

    // A page that cannot be run throws; what was handed over stays.
    Recorder none;
    EXPECT_ANY_THROW(runPageToSink(opened.document, 3, 72, none));
}

// An axial shading extended both ways, set as a pattern whose matrix turns it upside down: its
// triangles lie within the shading's bounds (cut there, not reaching far past the page) and are
// red at the top, blue at the bottom, as the pattern places them.
TEST(DrawSink, AnExtendedShadingIsCutToItsBoundsWhereThePatternPlacesIt)
{
    const QByteArray content = "/Pattern cs /P0 scn 0 0 100 100 re f\n";
    const QByteArray resources =
        "<< /Pattern << /P0 << /PatternType 2 /Matrix [1 0 0 -1 0 100] /Shading << /ShadingType "
        "2 /ColorSpace /DeviceRGB /Coords [0 20 0 80] /Extend [true true] /Function << "
        "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >> >>";
    OpenResult opened = Document::openMemory(onePage(content, resources));
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    Recorder sink;
    runPageToSink(opened.document, 0, 72, sink);
    ASSERT_FALSE(sink.shaded.empty());
    // The red and blue at a place, from the triangle it is in; -1 outside every triangle.
    const auto colourAt = [&](double x, double y) {
        for (const DrawTriangle& t : sink.shaded) {
            const double d =
                (t.y[1] - t.y[2]) * (t.x[0] - t.x[2]) + (t.x[2] - t.x[1]) * (t.y[0] - t.y[2]);
            if (std::fabs(d) < 1e-9)
                continue;
            const double a =
                ((t.y[1] - t.y[2]) * (x - t.x[2]) + (t.x[2] - t.x[1]) * (y - t.y[2])) / d;
            const double b =
                ((t.y[2] - t.y[0]) * (x - t.x[2]) + (t.x[0] - t.x[2]) * (y - t.y[2])) / d;
            const double c = 1 - a - b;
            if (a < -1e-6 || b < -1e-6 || c < -1e-6)
                continue;
            const auto channel = [&](int shift) {
                return int(std::lround(a * (t.rgb[0] >> shift & 0xFF) +
                    b * (t.rgb[1] >> shift & 0xFF) + c * (t.rgb[2] >> shift & 0xFF)));
            };
            return std::pair {channel(16), channel(0)};
        }
        return std::pair {-1, -1};
    };
    for (const DrawTriangle& t : sink.shaded)
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(t.x[i], -1.0);
            EXPECT_LE(t.x[i], 101.0);
            EXPECT_GE(t.y[i], -1.0);
            EXPECT_LE(t.y[i], 101.0);
        }
    for (const double x : {1.0, 50.0, 99.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(colourAt(x, 5), std::pair(255, 0));
        EXPECT_EQ(colourAt(x, 95), std::pair(0, 255));
        const auto [red, blue] = colourAt(x, 50);
        EXPECT_NEAR(red, 128, 8);
        EXPECT_NEAR(blue, 128, 8);
    }
}

// A soft mask whose content is one opaque axial shading extended both ways, in the alpha of its
// group, is 1 inside the group's box and 0 outside (as a Qt program writes a translucent
// gradient's mask): it is handed over as a clip of that box with the strokes under it as strokes.
// A mask that is not such a clip stays a transparent area with what it holds.
TEST(DrawSink, AnOpaqueSoftMaskIsAClipOfItsBox)
{
    const QByteArray shading = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 60 60] "
                               "/Extend [%1 %1] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] "
                               "/C1 [0.2] /N 1 >> >>";
    const auto form = [&](const QByteArray& body, bool extended) {
        const QByteArray sh =
            QByteArray(shading).replace("%1", extended ? QByteArray("true") : QByteArray("false"));
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Group << /S /Transparency "
               ">> /Resources << /Shading << /S0 " +
            sh + " >> >> /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body +
            "\nendstream";
    };
    const std::vector<std::string> asClip = {
        "clip 0 40 60 100", "pop", "clip 0 40 60 100", "stroke 255 w2 dashes0 0", "pop"};
    const std::vector<std::string> asArea = {"clip 0 40 60 100", "pop", "transparent 0 40 60 100"};
    // A luminosity mask reaches past its box, where its backdrop is (unless that is black, which
    // shows nothing).
    const std::vector<std::string> asPageArea = {
        "clip 0 40 60 100", "pop", "transparent 0 0 100 100"};
    const std::vector<std::string> bentClip = {
        "clip 0 40 60 100", "clip path", "pop", "pop", "transparent 0 40 60 100"};
    const struct {
        const char* what;
        const char* type;
        QByteArray body;
        bool extended;
        std::vector<std::string> events;
    } cases[] = {
        {"alpha of an extended shading", "/Alpha", "/S0 sh", true, asClip},
        {"luminosity of it on white", "/Luminosity /BC [1]", "/S0 sh", true, asPageArea},
        {"luminosity of it on black", "/Luminosity", "/S0 sh", true, asArea},
        {"a shading not extended", "/Alpha", "/S0 sh", false, asArea},
        {"a filled path besides", "/Alpha", "/S0 sh 0 g 0 0 10 10 re f", true, asArea},
        {"a clip not a rectangle", "/Alpha", "0 0 m 60 0 l 30 60 l h W n /S0 sh", true, bentClip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray resources =
            QByteArray("<< /ExtGState << /M << /SMask << /S ") + c.type + " /G 5 0 R >> >> >> >>";
        OpenResult opened = Document::openMemory(onePage(
            "/M gs 0 0 1 RG 2 w 10 10 m 50 50 l S\n", resources, {form(c.body, c.extended)}));
        ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
        Recorder sink;
        runPageToSink(opened.document, 0, 72, sink);
        EXPECT_EQ(sink.events, c.events);
    }
}

TEST(DrawSink, ShadingsInCmykSpacesKeepTheirCornersCmyk)
{
    // An axial shading from no ink to brown (C 0, M .5, Y .75, K .467) across a 100-point page.
    const std::string toBrown = "/FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                                "/C1 [0 0.5 0.75 0.467] /N 1";
    const struct {
        const char* space;
        std::string spaceObject;  // object 6 when the space needs one
        std::string function;
        bool cmyk;
    } cases[] = {
        {"/DeviceCMYK", "null", "<< " + toBrown + " >>", true},
        {"6 0 R", "<< /N 4 /Alternate /DeviceCMYK /Length 4 >>\nstream\nnone\nendstream",
            "<< " + toBrown + " >>", true},
        {"6 0 R", "[/Separation /Brown /DeviceCMYK << " + toBrown + " >>]",
            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>", true},
        {"/DeviceRGB", "null",
            "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.55 0.3 0.14] /N 1 >>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spaceObject);
        const std::string content = "/Sh0 sh";
        const QByteArray pdf = qx::test::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Shading << "
                "/Sh0 5 0 R >> >> /Contents 4 0 R >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "\nendstream",
                "<< /ShadingType 2 /ColorSpace " + std::string(c.space) +
                    " /Coords [0 0 100 0] /Function " + c.function + " /Extend [true true] >>",
                c.spaceObject});
        OpenResult opened = Document::openMemory(pdf);
        ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
        Recorder sink;
        runPageToSink(opened.document, 0, 72, sink);
        ASSERT_FALSE(sink.shaded.empty());
        // The corners nearest the page's left and right edges.
        const DrawTriangle* left = &sink.shaded.front();
        const DrawTriangle* right = left;
        int li = 0, ri = 0;
        for (const DrawTriangle& t : sink.shaded)
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(t.isCmyk, c.cmyk);
                if (t.x[i] < left->x[li]) {
                    left = &t;
                    li = i;
                }
                if (t.x[i] > right->x[ri]) {
                    right = &t;
                    ri = i;
                }
            }
        ASSERT_LT(left->x[li], 1);
        ASSERT_GT(right->x[ri], 99);
        if (!c.cmyk) {
            EXPECT_EQ(left->rgb[li], 0xFFFFFFu);
            continue;
        }
        const float brown[4] = {0, 0.5f, 0.75f, 0.467f};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(left->cmyk[li][k], 0, 0.01) << k;
            EXPECT_NEAR(right->cmyk[ri][k], brown[k], 0.01) << k;
        }
    }
}

TEST(DrawSink, TransparentAreasOverCmykOrGreyDrawingOnlyHaveACmykLook)
{
    // Brown (C 0, M .5, Y .75, K .467) at half opacity over the middle of a 100-point page,
    // over what each case draws first (object 5 what it needs).
    using namespace std::string_literals;
    const std::string over = "\n/GS0 gs 0 0.5 0.75 0.467 k 20 20 60 60 re f";
    const std::string cyanPage = "1 0 0 0 k 0 0 100 100 re f ";
    auto streamOf = [](const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
            "\nendstream";
    };
    auto axial = [](const char* space, const char* from, const char* to) {
        return std::string("/Shading << /Sh0 << /ShadingType 2 /ColorSpace ") + space +
            " /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 " + from +
            " /C1 " + to + " /N 1 >> >> >>";
    };
    const std::string fill = "/CS1 cs 1 scn 0 0 100 100 re f";
    const struct {
        const char* what;
        std::string beneath;
        std::string resources;
        std::string object5;
        bool cmyk;
    } cases[] = {
        {"a CMYK fill", cyanPage, "", "null", true},
        {"a grey fill", "0.5 g 0 0 100 100 re f", "", "null", true},
        {"an ICCBased fill of four components", "/CS1 cs 1 0 0 0 scn 0 0 100 100 re f",
            "/ColorSpace << /CS1 [/ICCBased 5 0 R] >>",
            streamOf("/N 4 /Alternate /DeviceCMYK", "none"), true},
        {"an ICCBased grey fill", "/CS1 cs 0.5 scn 0 0 100 100 re f",
            "/ColorSpace << /CS1 [/ICCBased 5 0 R] >>",
            streamOf("/N 1 /Alternate /DeviceGray", "none"), true},
        {"a separation over CMYK", fill,
            "/ColorSpace << /CS1 [/Separation /Cyan /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
            "/C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] >>",
            "null", true},
        {"a DeviceN space over CMYK", "/CS1 cs 1 0 scn 0 0 100 100 re f",
            "/ColorSpace << /CS1 [/DeviceN [/Blue /Gold] /DeviceCMYK 5 0 R] >>",
            streamOf("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 0 }"),
            true},
        {"a CMYK image",
            "q 100 0 0 100 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \xFF\x01\x01\x01 EI Q", "",
            "null", true},
        {"an indexed image over CMYK",
            "q 100 0 0 100 0 0 cm BI /W 1 /H 1 /BPC 8 /CS [/I /CMYK 0 <FF000000>] ID \x00 EI Q"s,
            "", "null", true},
        {"a CMYK shading", "/Sh0 sh", axial("/DeviceCMYK", "[1 0 0 0]", "[0 1 0 0]"), "null", true},
        {"an RGB fill elsewhere on the page", cyanPage + "1 0 0 rg 0 90 10 10 re f", "", "null",
            true},
        {"a soft mask drawn in RGB", cyanPage + "/GS1 gs",
            "/ExtGState << /GS1 << /SMask << /S /Luminosity /G 5 0 R >> >> >>",
            streamOf("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency "
                     "/CS /DeviceRGB >>",
                "0 1 0 rg 0 0 100 100 re f"),
            true},
        {"an RGB fill", "0 0 1 rg 0 0 100 100 re f", "", "null", false},
        {"a Lab fill", "/CS1 cs 50 0 0 scn 0 0 100 100 re f",
            "/ColorSpace << /CS1 [/Lab << /WhitePoint [0.9505 1 1.089] >>] >>", "null", false},
        {"an ICCBased RGB fill", "/CS1 cs 0 0 1 scn 0 0 100 100 re f",
            "/ColorSpace << /CS1 [/ICCBased 5 0 R] >>",
            streamOf("/N 3 /Alternate /DeviceRGB", "none"), false},
        {"a separation over RGB", fill,
            "/ColorSpace << /CS1 [/Separation /Blue /DeviceRGB << /FunctionType 2 /Domain [0 1] "
            "/C0 [1 1 1] /C1 [0 0 1] /N 1 >>] >>",
            "null", false},
        {"an RGB image", "q 100 0 0 100 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /RGB ID \x01\x01\xFF EI Q",
            "", "null", false},
        {"an indexed image over RGB",
            "q 100 0 0 100 0 0 cm BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 0 <0000FF>] ID \x00 EI Q"s, "",
            "null", false},
        {"an RGB shading", "/Sh0 sh", axial("/DeviceRGB", "[1 0 0]", "[0 0 1]"), "null", false},
        {"an isolated group blending in RGB", cyanPage + "/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
            streamOf("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency "
                     "/CS /DeviceRGB /I true >>",
                "0 0 0 1 k 40 40 20 20 re f"),
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = c.beneath + over;
        const QByteArray pdf = qx::test::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ExtGState "
                "<< /GS0 << /ca 0.5 >> >> " +
                    c.resources + " >> /Contents 4 0 R >>",
                streamOf("", content), c.object5});
        OpenResult opened = Document::openMemory(pdf);
        ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
        Recorder sink;
        runPageToSink(opened.document, 0, 72, sink);
        ASSERT_EQ(sink.inCmyk.size(), 1u);
        EXPECT_EQ(sink.inCmyk[0], c.cmyk);
        if (!c.cmyk)
            EXPECT_EQ(sink.cmykLook, std::vector<int>(4, 0x7F)) << "painted nothing";
    }
    // Grey alone blends alike in RGB: no CMYK look, with or without CMYK elsewhere on the page.
    for (const QByteArray& elsewhere : {QByteArray(), QByteArray("1 0 0 0 k 0 90 10 10 re f ")}) {
        Recorder grey;
        OpenResult greyPage = Document::openMemory(
            onePage(elsewhere + "0.2 g 0 0 80 80 re f /GS0 gs 0.6 g 20 20 60 60 re f",
                "<< /ExtGState << /GS0 << /ca 0.5 >> >> >>"));
        ASSERT_EQ(greyPage.status, Status::Ok);
        runPageToSink(greyPage.document, 0, 72, grey);
        EXPECT_EQ(grey.inCmyk, std::vector<bool> {false}) << elsewhere.toStdString();
    }
    // Blended in CMYK: half the brown over full cyan.
    Recorder sink;
    OpenResult opened = Document::openMemory(onePage(
        QByteArray::fromStdString(cyanPage + over), "<< /ExtGState << /GS0 << /ca 0.5 >> >> >>"));
    ASSERT_EQ(opened.status, Status::Ok);
    runPageToSink(opened.document, 0, 72, sink);
    ASSERT_EQ(sink.inCmyk, std::vector<bool> {true});
    const int want[4] = {128, 64, 96, 60};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(sink.cmykLook[std::size_t(k)], want[k], 3) << k;
}

TEST(DrawSink, ABitmapFontsGlyphsAreOneTransparentAreaForTheirSpan)
{
    // A Type 3 font whose glyph "a" is an 8 x 8 image mask filling its 800-unit square; two
    // glyphs of 40 points, 40 points apart, in a CMYK brown.
    const std::string glyph = "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 8 /H 8 /IM true "
                              "/BPC 1 ID " +
        std::string(8, '\0') + " EI Q";
    const std::string content = "BT 0 0.5 0.75 0.467 k /F3 40 Tf 10 10 Td (aa) Tj ET";
    auto streamOf = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const QByteArray pdf = qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F3 5 0 R "
        ">> >> /Contents 4 0 R >>",
        streamOf(content),
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
        "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>",
        streamOf(glyph)});
    OpenResult opened = Document::openMemory(pdf);
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    Recorder sink;
    runPageToSink(opened.document, 0, 72, sink);
    // Both squares (x 10 to 42 and 50 to 82, y 58 to 90 from the top) as one area, in CMYK.
    EXPECT_EQ(sink.events, std::vector<std::string> {"transparent 10 58 82 90"});
    EXPECT_EQ(sink.inCmyk, std::vector<bool> {true});
}

// The replacement texts (/ActualText) a text call's glyphs lie in, outermost first: nested spans,
// marked content without one between, a span across two text objects (one id for both), a form's
// own span, invisible text, spans that hold no text or only a drawing, and one the page leaves
// open.
TEST(DrawSink, TextTellsTheReplacementTextSpansItLiesIn)
{
    struct TextRecorder : Recorder {
        void fillText(const DrawText& text, std::uint32_t) override
        {
            std::string entry;
            for (const DrawGlyph& g : text.glyphs)
                entry += char(g.unicode);
            entry += text.renderMode == 3 ? " invisible" : "";
            for (const auto& span : text.actualText)
                entry += " [" + QString::fromStdU32String(span->text).toStdString() + "]";
            texts.push_back(entry);
            ids.push_back(text.actualText.empty() ? 0 : text.actualText.front()->id);
        }
        std::vector<std::string> texts;
        std::vector<std::uint64_t> ids;
    };
    const std::string form = "BT /F 10 Tf 10 40 Td /Span <</ActualText (F)>> BDC (f) Tj EMC ET";
    const std::string content =
        "BT /F 10 Tf 10 80 Td (a) Tj /Span <</ActualText (X)>> BDC (b) Tj /Span <</MCID 0>> BDC "
        "(c) Tj /Span <</ActualText (Y\\351)>> BDC (d) Tj EMC EMC EMC (e) Tj ET "
        "/Span <</ActualText (empty)>> BDC EMC "
        "/Span <</ActualText (drawn)>> BDC 1 0 0 rg 0 0 5 5 re f 0 g EMC "
        "/Span <</ActualText (W)>> BDC BT /F 10 Tf 10 60 Td (g) Tj ET BT /F 10 Tf 30 60 Td (h) "
        "Tj ET EMC /X Do "
        "BT /F 10 Tf 10 20 Td /Span <</ActualText (V)>> BDC 3 Tr (j) Tj EMC 0 Tr (k) Tj ET "
        "/Span <</ActualText (open)>> BDC BT /F 10 Tf 10 5 Td (m) Tj ET";
    auto streamOf = [](const std::string& extra, const std::string& data) {
        return "<< " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
            "\nendstream";
    };
    const QByteArray pdf = qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F 6 0 R "
        ">> /XObject << /X 5 0 R >> >> /Contents 4 0 R >>",
        streamOf("", content),
        streamOf("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F 6 "
                 "0 R >> >>",
            form),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    OpenResult opened = Document::openMemory(pdf);
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    TextRecorder sink;
    runPageToSink(opened.document, 0, 72, sink);
    const std::vector<std::string> expected = {"a", "bc [X]", "d [X] [Y\u00e9]", "e", "g [W]",
        "h [W]", "f [F]", "j invisible [V]", "k", "m [open]"};
    EXPECT_EQ(sink.texts, expected);
    ASSERT_EQ(sink.ids.size(), expected.size());
    EXPECT_EQ(sink.ids[1], sink.ids[2]);  // the outer span of both
    EXPECT_EQ(sink.ids[4], sink.ids[5]);  // one span across two text objects
    EXPECT_NE(sink.ids[4], sink.ids[1]);
    EXPECT_NE(sink.ids[6], sink.ids[4]);
    // The drawing in its span is handed over as ever (and the form's box as its clip).
    EXPECT_EQ(sink.events,
        (std::vector<std::string> {"fill 16711680 0 95 5 100", "clip 0 0 100 100", "pop"}));
}

// Text drawn as the page's look still reads: the characters of Type 3 glyphs (ideographs and a
// Kangxi radical the standard font lacks, in the installed face that has them), of translucent
// text and of text in a translucent group come as invisible text at their places; a soft
// mask's own drawing gives none. A soft mask that shows nothing outside its drawing (an alpha
// mask, or luminosity on a black backdrop) makes a transparent area no larger than that drawing.
TEST(DrawSink, TextDrawnAsThePagesLookComesAsInvisibleTextAndMasksKeepToTheirDrawing)
{
    struct TextRecorder : Recorder {
        // Each glyph's character (a compatibility form as the letter it stands for: a face
        // may carry the radical itself) and place, however the glyphs come in runs.
        void fillText(const DrawText& text, std::uint32_t) override
        {
            for (const DrawGlyph& g : text.glyphs)
                entries.push_back(QString::fromStdU32String(std::u32string(1, g.unicode))
                                      .normalized(QString::NormalizationForm_KC)
                                      .toStdString() +
                    (text.renderMode == 3 ? " invisible " : " ") +
                    std::to_string(int(std::lround(g.matrix.e))));
        }
        std::vector<std::string> entries;
    };
    auto streamOf = [](const std::string& extra, const std::string& data) {
        return "<< " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
            "\nendstream";
    };
    // A Type 3 font of three square glyphs whose ToUnicode names U+4E2D, U+2F42 (the radical
    // of U+6587) and "A".
    const std::string toUnicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T3 def "
        "1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar <01> <4E2D> "
        "<02> <2F42> <03> <0041> endbfchar endcmap CMapName currentdict /CMap defineresource "
        "pop end end";
    const std::string square = "1000 0 0 0 800 800 d1 0 0 800 800 re f";
    auto page = [&](const std::string& content) {
        return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F3 5 0 "
            "R /H 9 0 R >> /ExtGState << /Half << /ca 0.5 >> /M << /SMask << /S /Luminosity /G 10 "
            "0 R /BC [0] >> >> /A << /SMask << /S /Alpha /G 10 0 R >> >> >> /XObject << /G 11 0 "
            "R >> >> /Contents 4 0 R >>",
            streamOf("", content),
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 "
            "0 0] /CharProcs << /a 6 0 R /b 6 0 R /c 6 0 R >> /Encoding << /Type /Encoding "
            "/Differences [1 /a /b /c] >> /FirstChar 1 /LastChar 3 /Widths [1000 1000 1000] "
            "/ToUnicode 7 0 R /Resources << >> >>",
            streamOf("", square), streamOf("", toUnicode), "null",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            // The mask's drawing: a white square of 20 points, itself with text.
            streamOf("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                     "/Transparency /CS /DeviceGray >> /Resources << /Font << /H 9 0 R >> >>",
                "1 g 10 10 20 20 re f BT /H 10 Tf 12 12 Td (m) Tj ET"),
            streamOf("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S "
                     "/Transparency >> /Resources << /Font << /H 9 0 R >> >>",
                "BT /H 10 Tf 50 30 Td (g) Tj ET")});
    };
    const bool ideographs = FontProgram::userSansSerif(U"\u4e2d\u6587") != nullptr &&
        FontProgram::userSansSerif(U"\u4e2d\u6587")->glyphOfUnicode(U'\u6587') > 0;
    const struct {
        const char* what;
        std::string content;
        std::vector<std::string> texts;
        std::vector<std::string> areas;
    } cases[] = {
        {"Type 3 glyphs", "BT /F3 10 Tf 10 50 Td <010203> Tj ET",
            ideographs ? std::vector<std::string> {"\u4e2d invisible 10", "\u6587 invisible 20",
                             "A invisible 30"}
                       : std::vector<std::string> {"A invisible 30"},
            {}},
        {"translucent text", "/Half gs BT /H 10 Tf 10 50 Td (Hi) Tj ET",
            {"H invisible 10", "i invisible 17"}, {"transparent 9 41 20 51"}},
        {"text in a translucent group", "/Half gs /G Do", {"g invisible 50"},
            {"transparent 0 0 100 100"}},
        {"a luminosity mask on black", "/M gs 0 0 1 rg 0 0 100 100 re f", {},
            {"transparent 10 70 30 90"}},
        {"an alpha mask", "/A gs 0 0 1 rg 0 0 100 100 re f", {}, {"transparent 10 70 30 90"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenResult opened = Document::openMemory(page(c.content));
        ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
        TextRecorder sink;
        runPageToSink(opened.document, 0, 72, sink);
        EXPECT_EQ(sink.entries, c.texts);
        std::vector<std::string> areas;
        for (const std::string& e : sink.events)
            if (e.rfind("transparent", 0) == 0)
                areas.push_back(e);
        EXPECT_EQ(areas, c.areas);
    }
}

// Clipping text (render mode 7) a span with replacement text cuts in two still clips as one
// text: the fill after it is handed over inside the one clip of all its glyphs, as without the
// span.
TEST(DrawSink, ClippingTextInAReplacementTextSpanClipsAsOne)
{
    auto streamOf = [](const std::string& data) {
        return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    std::vector<std::vector<std::string>> seen;
    for (const std::string span : {"", "/Span <</ActualText (x)>> BDC "}) {
        const std::string content = "BT /F 30 Tf 10 40 Td 7 Tr (AB) Tj " + span + "(CD) Tj " +
            (span.empty() ? "" : "EMC ") + "(E) Tj ET 1 0 0 rg 0 0 100 100 re f";
        const QByteArray pdf = qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F 5 0 "
            "R >> >> /Contents 4 0 R >>",
            streamOf(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
        OpenResult opened = Document::openMemory(pdf);
        ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
        Recorder sink;
        runPageToSink(opened.document, 0, 72, sink);
        seen.push_back(sink.events);
    }
    ASSERT_EQ(seen[0].size(), 3u);
    EXPECT_EQ(seen[0][1], "fill 16711680 0 0 100 100");
    EXPECT_EQ(seen[1], seen[0]);
}

TEST(DrawSink, AnImageOfFourGigapixelsReachesTheSinkAtTheSizeItIsDrawnAt)
{
    // 65535 x 65535 palette indices behind 100 bytes (4.2 GB as indices when decoded whole),
    // drawn over the page at 72 dpi.
    const QByteArray content = "q 100 0 0 100 0 0 cm /Im0 Do Q";
    QByteArray bytes = onePage(content, "<< /XObject << /Im0 5 0 R >> >>");
    const QByteArray image = "5 0 obj\n<< /Type /XObject /Subtype /Image /Width 65535 /Height "
                             "65535 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 "
                             "<FFFFFF000000>] /Length 100 >>\nstream\n" +
        QByteArray(100, '\1') + "\nendstream\nendobj\n";
    // Appended after the file's end with a cross-reference section of its own.
    const qsizetype at = bytes.size();
    const qsizetype xref = at + image.size();
    const qsizetype previous =
        bytes.mid(bytes.lastIndexOf("startxref") + 10).trimmed().split('\n')[0].toLongLong();
    bytes += image + "xref\n5 1\n" + QByteArray::number(at).rightJustified(10, '0') +
        " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " + QByteArray::number(previous) +
        " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    OpenResult opened = Document::openMemory(bytes);
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    Recorder sink;
    MemoryBound all(std::size_t(-1));
    runPageToSink(opened.document, 0, 72, sink);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].rfind("image ", 0), 0u) << sink.events[0];
    // Read a row and column in 512: 128 x 128 pixels for the 100 it covers, not 65535 x 65535.
    EXPECT_EQ(sink.events[0].substr(0, 13), "image 128x128") << sink.events[0];
    EXPECT_LT(all.peak(), std::size_t(64) << 20);
}

TEST(DrawSink, APatternOfATrillionTilesIsHandedOverOnce)
{
    // Tiles of 0.001 point: drawn tile by tile they would take hours.
    const QByteArray tile = "0 0 0.0005 0.0005 re f";
    QByteArray bytes =
        onePage("/Pattern cs /P0 scn 0 0 100 100 re f", "<< /Pattern << /P0 5 0 R >> >>");
    const QByteArray pattern =
        "5 0 obj\n<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.001 "
        "0.001] /XStep 0.001 /YStep 0.001 /Resources << >> /Length " +
        QByteArray::number(tile.size()) + " >>\nstream\n" + tile + "\nendstream\nendobj\n";
    const qsizetype at = bytes.size();
    const qsizetype previous =
        bytes.mid(bytes.lastIndexOf("startxref") + 10).trimmed().split('\n')[0].toLongLong();
    bytes += pattern + "xref\n5 1\n" + QByteArray::number(at).rightJustified(10, '0') +
        " 00000 n \ntrailer\n<< /Size 6 /Root 1 0 R /Prev " + QByteArray::number(previous) +
        " >>\nstartxref\n" + QByteArray::number(at + pattern.size()) + "\n%%EOF\n";
    OpenResult opened = Document::openMemory(bytes);
    ASSERT_EQ(opened.status, Status::Ok) << opened.message.toStdString();
    Recorder sink;
    runPageToSink(opened.document, 0, 300, sink);
    EXPECT_LE(sink.events.size(), 4u);
}

}  // namespace
}  // namespace qx::fxc::test
