// The backend's drawing sink as the engine: paths in FIX points with mix 0x0D0D and the fill
// rule, colours as 0x00BBGGRR, dashes cut by the host, geometric lines with a transform only for
// non-uniform scales, one clip object whose iUniq changes with the clip, and images through
// DrvStretchBlt (palette sources for 1-bit images) or DrvPlgBlt when turned, shadings as
// gradient triangles (CMYK ones with C, M, Y, K vertices under an XO_FROM_CMYK translation),
// transparent areas as an alpha blend or, drawn in CMYK only, an opaque CMYK copy.
#include "platform/ddi/ddi_draw.h"
#include "printer_drv/backend/hook_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;
using qx::pdfcore::DrawImage;
using qx::pdfcore::DrawPath;
using qx::pdfcore::DrawStroke;

// What the hooks were handed.
struct Call {
    // Points to a string literal, so it needs no copy. A hook fills in just the fields it has
    // values for; the others keep these zero defaults.
    const char* hook = "";
    MIX mix = 0;
    FLONG options = 0;
    ULONG color = 0;
    BYTE complexity = 0;
    ULONG uniq = 0;
    // Copied at the time of the call, because the clip object is reused and its contents change
    // with the next clip.
    RECTL clipBounds {};
    bool xform = false;
    float width = 0;
    ULONG format = 0;
    ULONG moves = 0;
    FLONG xlate = 0;                  // the colour translation's flags
    std::vector<TRIVERTEX> vertices;  // a gradient's
    RECTL to {};                      // a blit's destination
    ULONG firstPixel = 0;             // and its source's first four bytes
};
// The hooks are lambdas without captures and so have nowhere to keep state but here. A test must
// clear the list before it draws, or it counts the calls of the test before it.
std::vector<Call> g_calls;

// Takes down the clip state shared by all hooks. Without a clip object the complexity stays 0,
// which equals DC_TRIVIAL, so the two cases read the same in a test.
Call record(const char* hook, CLIPOBJ* clip)
{
    Call c;
    c.hook = hook;
    if (clip) {
        c.complexity = clip->iDComplexity;
        c.uniq = clip->iUniq;
        c.clipBounds = clip->rclBounds;
    }
    return c;
}

// Counts the subpaths of a path as a driver would read it. A long subpath can arrive in several
// records, and only its first one carries PD_BEGINSUBPATH, so counting records would give too
// many.
ULONG moves(PATHOBJ* path)
{
    ULONG n = 0;
    PATHDATA data {};
    PATHOBJ_vEnumStart(path);
    bool more = true;
    while (more) {
        // The call that returns false still delivers the last record, so its flags must be counted
        // before the loop ends.
        more = PATHOBJ_bEnum(path, &data);
        n += (data.flags & PD_BEGINSUBPATH) ? 1 : 0;
    }
    return n;
}

// Builds a set of hooks that draw nothing and note their arguments. Each returns 1, the driver's
// word for success, so the sink sees every call as done.
FXC_DrawHooks hooks()
{
    FXC_DrawHooks h;
    h.fillPath = [](SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix,
                     FLONG options) -> BOOL {
        Call c = record("fill", clip);
        c.mix = mix;
        c.options = options;
        c.color = brush->iSolidColor;
        c.moves = moves(path);
        g_calls.push_back(c);
        return 1;
    };
    h.strokePath = [](SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL*, LINEATTRS* line, MIX mix) -> BOOL {
        Call c = record("stroke", clip);
        c.mix = mix;
        c.color = brush->iSolidColor;
        c.xform = xform != nullptr;
        c.width = line->elWidth.e;
        c.moves = moves(path);
        g_calls.push_back(c);
        return 1;
    };
    h.stretchBlt = [](SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, void*,
                       POINTL*, RECTL* to, RECTL*, POINTL*, ULONG) -> BOOL {
        Call c = record("stretch", clip);
        c.format = src->iBitmapFormat;
        c.xlate = xlate ? xlate->flXlate : 0;
        c.to = *to;
        // Only 32-bit sources are sampled, as they are sure to have four bytes in the first pixel.
        // memcpy avoids reading the pixel memory through a pointer of another type.
        if (src->pvScan0 && src->iBitmapFormat == BMF_32BPP)
            std::memcpy(&c.firstPixel, src->pvScan0, 4);
        g_calls.push_back(c);
        return 1;
    };
    h.plgBlt = [](SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, void*, POINTL*,
                   POINTFIX*, RECTL*, POINTL*, ULONG) -> BOOL {
        Call c = record("plg", clip);
        c.format = src->iBitmapFormat;
        g_calls.push_back(c);
        return 1;
    };
    h.alphaBlend = [](SURFOBJ*, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ*, RECTL* to, RECTL*,
                       BLENDOBJ*) -> BOOL {
        Call c = record("alpha", clip);
        c.format = src->iBitmapFormat;
        c.to = *to;
        g_calls.push_back(c);
        return 1;
    };
    h.gradientFill = [](SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count,
                         void*, ULONG, RECTL*, POINTL*, ULONG) -> BOOL {
        Call c = record("gradient", clip);
        c.xlate = xlate ? xlate->flXlate : 0;
        // The vertices belong to the caller and are good for the length of this call, so they are
        // copied out.
        c.vertices.assign(vertices, vertices + count);
        g_calls.push_back(c);
        return 1;
    };
    return h;
}

// Makes a path from a flat list x0, y0, x1, y1 and so on; the count must be even. The first pair
// becomes a Move and the others Lines. Close adds a verb but no points, so eight numbers with
// `closed` give five verbs.
DrawPath polyline(std::initializer_list<double> xy, bool closed)
{
    DrawPath p;
    for (std::size_t i = 0; i < xy.size() / 2; ++i)
        p.verbs.push_back(i == 0 ? DrawPath::Move : DrawPath::Line);
    p.points.assign(xy.begin(), xy.end());
    if (closed)
        p.verbs.push_back(DrawPath::Close);
    return p;
}

TEST(HookSink, PathsClipsAndImagesBecomeHookCalls)
{
    g_calls.clear();
    HBITMAP page = EngCreateBitmap(SIZEL {200, 200}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* surface = EngLockSurface(page);
    {
        // The sink lives in a scope of its own so that it is gone before the surface it draws on
        // is deleted.
        CFXC_HookSink sink(hooks(), surface);
        const DrawPath square = polyline({10, 10, 50, 10, 50, 50, 10, 50}, true);
        sink.fillPath(square, true, 0x112233);
        // An upright rectangle keeps the clip a plain DC_RECT; the triangle pushed inside it later
        // cannot be given as a rectangle and makes it DC_COMPLEX.
        sink.pushClip(polyline({0, 0, 100, 0, 100, 100, 0, 100}, true), false);
        sink.fillPath(square, false, 0x112233);
        sink.pushClip(polyline({0, 0, 100, 0, 0, 80}, true), false);
        DrawStroke stroke;
        stroke.width = 4;
        stroke.dash = {10, 5};
        sink.strokePath(polyline({0, 20, 100, 20}, false), stroke, 0xFF0000);
        sink.popClip();
        sink.popClip();
        DrawStroke squeezed;
        // The matrix scales x by 4 and y by 2, so one device width cannot describe the pen: it
        // would be wider in one direction than in the other. The user width of 1.5 must therefore
        // travel with the transform.
        squeezed.uniform = false;
        squeezed.userWidth = 1.5;
        squeezed.matrix[0] = 4;
        squeezed.matrix[3] = 2;
        sink.strokePath(polyline({0, 0, 10, 10}, false), squeezed, 0);
        DrawImage scan;
        scan.width = 16;
        scan.height = 2;
        scan.bitsPerPixel = 1;
        // Sixteen pixels at one bit take two bytes, and two rows take four.
        scan.pixels.assign(4, 0xF0);
        scan.unitToDevice = {30, 0, 0, 20, 5, 5};
        sink.image(scan, {});
        DrawImage turned = scan;
        // Bits per pixel and the pixel array have to change together: 16 by 2 pixels of three
        // bytes are 96 bytes, with no padding at the row ends.
        turned.bitsPerPixel = 24;
        turned.pixels.assign(16 * 2 * 3, 0x80);
        // The second and third numbers are not zero, so the image is a turned parallelogram that a
        // destination rectangle cannot express; this is what selects the other blit.
        turned.unitToDevice = {20, 10, -10, 20, 50, 50};
        sink.image(turned, {});
    }
    EngDeleteSurface(page);
    // Two fills, two strokes and two images. Pushing and popping clips makes no call by itself; it
    // shows in the clip of the next drawing.
    ASSERT_EQ(g_calls.size(), 6u);
    const Call& first = g_calls[0];
    EXPECT_STREQ(first.hook, "fill");
    EXPECT_EQ(first.mix, 0x0D0Du);
    EXPECT_EQ(first.options, FP_ALTERNATEMODE);
    // Red and blue change places: 0x112233 holds red 0x11, which COLORREF order keeps in the low
    // byte.
    EXPECT_EQ(first.color, 0x332211u);
    EXPECT_EQ(first.complexity, DC_TRIVIAL);
    EXPECT_EQ(g_calls[1].options, FP_WINDINGMODE);
    EXPECT_EQ(g_calls[1].complexity, DC_RECT);
    EXPECT_EQ(g_calls[1].clipBounds.right, 100);
    // The path clip within the rectangle: complex, a new iUniq; the dashes cut here.
    const Call& dashed = g_calls[2];
    EXPECT_STREQ(dashed.hook, "stroke");
    EXPECT_EQ(dashed.complexity, DC_COMPLEX);
    // A driver may cache its work on a clip under this number, so what matters is that it differs
    // from the earlier one; its value is free.
    EXPECT_NE(dashed.uniq, g_calls[1].uniq);
    // The pattern of 10 on and 5 off repeats every 15 units. Six rounds reach 90, and the seventh
    // dash fills 90 to 100.
    EXPECT_EQ(dashed.moves, 7u);
    EXPECT_FALSE(dashed.xform);
    EXPECT_EQ(dashed.width, 4.0f);
    EXPECT_EQ(dashed.color, 0x0000FFu);
    // A non-uniform scale: the user width under a transform; the clips are gone.
    EXPECT_TRUE(g_calls[3].xform);
    EXPECT_EQ(g_calls[3].width, 1.5f);
    // Both clips were popped before this stroke, so the clip is back to where it was for the first
    // fill.
    EXPECT_EQ(g_calls[3].complexity, DC_TRIVIAL);
    EXPECT_STREQ(g_calls[4].hook, "stretch");
    EXPECT_EQ(g_calls[4].format, BMF_1BPP);
    EXPECT_STREQ(g_calls[5].hook, "plg");
    EXPECT_EQ(g_calls[5].format, BMF_24BPP);
}

TEST(HookSink, ShadingsBecomeGradientTrianglesInTheirColours)
{
    // The braces zero all corners and colours, so setting one x and one y gives the triangle
    // (0,0), (10,0), (0,10). Just the first corner gets a colour, and just that one is compared.
    qx::pdfcore::DrawTriangle rgb {};
    rgb.x[1] = 10;
    rgb.y[2] = 10;
    rgb.rgb[0] = 0xFF8000;
    qx::pdfcore::DrawTriangle cmyk = rgb;
    cmyk.isCmyk = true;
    cmyk.cmyk[0][1] = 0.5f;
    cmyk.cmyk[0][2] = 0.75f;
    cmyk.cmyk[0][3] = 1;
    // Bytes widen to 16 bits by repetition: 0x80 becomes 0x8080. CMYK fractions are multiplied by
    // 65535 and rounded: 0.5 gives 32767.5 and so 0x8000, 0.75 gives 49151.25 and so 0xBFFF. The
    // four inks travel in the Red, Green, Blue and Alpha fields in that order, so Alpha is black
    // here and no opacity.
    const struct {
        const char* what;
        qx::pdfcore::DrawTriangle triangle;
        FLONG xlate;
        USHORT first[4];  // the first vertex's Red, Green, Blue and Alpha
    } cases[] = {
        {"sRGB", rgb, 0, {0xFFFF, 0x8080, 0, 0xFFFF}},
        {"CMYK", cmyk, XO_FROM_CMYK, {0, 0x8000, 0xBFFF, 0xFFFF}},
    };
    HBITMAP page = EngCreateBitmap(SIZEL {20, 20}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* surface = EngLockSurface(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        CFXC_HookSink sink(hooks(), surface);
        sink.shading({c.triangle}, qx::pdfcore::IntRect {0, 0, 10, 10}, {});
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_STREQ(g_calls[0].hook, "gradient");
        EXPECT_EQ(g_calls[0].xlate, c.xlate);
        ASSERT_EQ(g_calls[0].vertices.size(), 3u);
        const TRIVERTEX& v = g_calls[0].vertices[0];
        EXPECT_EQ(v.Red, c.first[0]);
        EXPECT_EQ(v.Green, c.first[1]);
        EXPECT_EQ(v.Blue, c.first[2]);
        EXPECT_EQ(v.Alpha, c.first[3]);
        // Vertex positions are whole device pixels, unlike path points, which are in FIX units of
        // a sixteenth of a pixel.
        EXPECT_EQ(g_calls[0].vertices[1].x, 10);
        EXPECT_EQ(g_calls[0].vertices[2].y, 10);
    }
    EngDeleteSurface(page);
}

TEST(HookSink, TransparentAreasBecomeAnAlphaBlendOrAnOpaqueCmykCopy)
{
    // The page's look in CMYK where the page allows it: C 0, M .5, Y .75, K .467 everywhere.
    const qx::pdfcore::DrawRenderCmyk brown = [](std::uint8_t* cmyk, int stride,
                                                  const qx::pdfcore::IntRect& area) {
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                // Rows are stepped by the given stride and not by width times four, as a row may
                // be longer than its pixels. The buffer starts at the area's own corner, so x and
                // y count from 0 and not from the page.
                std::uint8_t* p = cmyk + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x) * 4;
                p[0] = 0;
                p[1] = 128;
                p[2] = 191;
                p[3] = 119;
            }
        // True says that the area has been drawn in CMYK. The refusing renderer below returns
        // false without touching the buffer, and the sink must then fall back to the alpha blend.
        return true;
    };
    const qx::pdfcore::DrawRenderCmyk refused = [](std::uint8_t*, int,
                                                    const qx::pdfcore::IntRect&) { return false; };
    // The refusing renderer and the empty one must lead to the same hook; the empty one also shows
    // that the sink tests it before calling.
    const struct {
        const char* what;
        qx::pdfcore::DrawRenderCmyk cmyk;
        const char* hook;
    } cases[] = {
        {"drawn in CMYK only", brown, "stretch"},
        {"with RGB drawing", refused, "alpha"},
        {"no CMYK renderer", {}, "alpha"},
    };
    HBITMAP page = EngCreateBitmap(SIZEL {200, 200}, 0, BMF_24BPP, 0, nullptr);
    SURFOBJ* surface = EngLockSurface(page);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        {
            CFXC_HookSink sink(hooks(), surface);
            // Reaching past the page's right edge: cut to the page.
            sink.transparentArea(qx::pdfcore::IntRect {150, 20, 260, 60}, {}, c.cmyk);
        }
        ASSERT_EQ(g_calls.size(), 1u);
        const Call& call = g_calls[0];
        EXPECT_STREQ(call.hook, c.hook);
        EXPECT_EQ(call.format, BMF_32BPP);
        // The area runs from 150 to 260 on a page 200 wide, so the right edge is cut to 200 while
        // left and bottom stay.
        EXPECT_EQ(call.to.left, 150);
        EXPECT_EQ(call.to.right, 200);
        EXPECT_EQ(call.to.bottom, 60);
        if (std::string(c.hook) == "stretch") {
            EXPECT_EQ(call.xlate, XO_FROM_CMYK);
            // The bytes in memory are C, M, Y, K. Read as one little-endian number, C is the
            // lowest byte and K the highest.
            EXPECT_EQ(call.firstPixel, 0u | 128u << 8 | 191u << 16 | 119u << 24);
        }
    }
    EngDeleteSurface(page);
}

TEST(HookSink, DashesCutByTheHost)
{
    const DrawPath line = polyline({0, 0, 100, 0}, false);
    // With phase 12 the line starts 2 units into the gap, so the first dash begins at 3 and the
    // seventh at 93. With phase 4 the first dash is 6 long, and six more start at 11, 26 and on to
    // 86. An empty pattern and one that sums to zero leave the line whole. The pattern with -5
    // gives ten pieces, as a gap of 0 would: a new dash every 10 units.
    const struct {
        std::vector<double> dash;
        double phase;
        std::size_t pieces;
        double firstStart;  // where the first dash starts
    } cases[] = {{{}, 0, 1, 0}, {{10, 5}, 0, 7, 0},
        {{10, 5}, 12, 7, 3},  // the phase lies in a gap: "off" for its last 3 units
        {{10, 5}, 4, 7, 0}, {{0, 0}, 0, 1, 0}, {{10, -5}, 0, 10, 0}};
    for (const auto& c : cases) {
        const DrawPath cut = DashedPath(line, c.dash, c.phase);
        // Each piece begins with its own Move, even where two dashes touch, so counting Moves
        // counts the dashes.
        std::size_t pieces = 0;
        for (const DrawPath::Verb v : cut.verbs)
            pieces += v == DrawPath::Move ? 1 : 0;
        EXPECT_EQ(pieces, c.pieces) << c.dash.size() << " " << c.phase;
        // The next line reads the first point, so an empty result has to stop the test here.
        ASSERT_FALSE(cut.points.empty());
        EXPECT_NEAR(cut.points[0], c.firstStart, 1e-6) << c.dash.size() << " " << c.phase;
    }
}

}  // namespace
}  // namespace qx::fxc::test
