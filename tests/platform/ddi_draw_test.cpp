// The engine's drawing objects and raster routines: path records, bounds and copies; clips with a
// new iUniq on each change and their outline; colour translation (CMYK too); and the routines'
// pixels on a 24-bit surface (ROP3 blits, stretching, alpha, transparency, gradients, lines,
// fills, CMYK brushes and gradients), a source that keeps its drawing painting itself instead.
#include "platform/ddi/ddi_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace qx::ddi {
namespace {

struct Surface {
    Surface(LONG w, LONG h, ULONG format)
    {
        handle = EngCreateBitmap(SIZEL {w, h}, 0, format, 0, nullptr);
        so = EngLockSurface(handle);
    }
    ~Surface() { EngDeleteSurface(handle); }
    ULONG at(LONG x, LONG y) const
    {
        const auto* p = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta + x * 3;
        return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
    }
    void fill(ULONG color)
    {
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
                auto* p = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + x * 3;
                p[0] = BYTE(color);
                p[1] = BYTE(color >> 8);
                p[2] = BYTE(color >> 16);
            }
    }
    HSURF handle;
    SURFOBJ* so;
};

TEST(DdiObjects, PathRecordsBoundsClipsAndTranslation)
{
    PATHOBJ* path = EngCreatePath();
    ASSERT_NE(path, nullptr);
    const POINTFIX line[2] = {{FixOf(10), FixOf(0)}, {FixOf(10), FixOf(5)}};
    const POINTFIX curve[3] = {{FixOf(8), FixOf(8)}, {FixOf(4), FixOf(9)}, {FixOf(0), FixOf(5)}};
    ASSERT_TRUE(PATHOBJ_bMoveTo(path, {FixOf(0), FixOf(0)}));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, line, 2));
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, curve, 2));  // not a whole curve
    PATHOBJ_vEnumStart(path);
    PATHDATA data {};
    EXPECT_TRUE(PATHOBJ_bEnum(path, &data));
    EXPECT_EQ(data.flags, PD_BEGINSUBPATH);
    EXPECT_EQ(data.count, 3u);
    EXPECT_FALSE(PATHOBJ_bEnum(path, &data));
    EXPECT_EQ(data.flags, PD_BEZIERS | PD_CLOSEFIGURE | PD_ENDSUBPATH);
    EXPECT_EQ(data.count, 3u);
    RECTFX bounds {};
    PATHOBJ_vGetBounds(path, &bounds);
    EXPECT_EQ(bounds.xRight, FixOf(10));
    EXPECT_EQ(bounds.yBottom, FixOf(9));

    // Each change of a clip takes a new iUniq; its outline is a new path.
    CLIPOBJ* clip = EngCreateClip();
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip), nullptr);
    EngSetClipRect(clip, RECTL {1, 2, 3, 4});
    const ULONG first = clip->iUniq;
    EXPECT_EQ(clip->iDComplexity, DC_RECT);
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(outline, nullptr);
    PATHOBJ_vGetBounds(outline, &bounds);
    EXPECT_EQ(bounds.xLeft, FixOf(1));
    EXPECT_EQ(bounds.yBottom, FixOf(4));
    EngDeletePath(outline);
    EngSetClipPath(clip, path);
    EXPECT_NE(clip->iUniq, first);
    EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip->rclBounds.right, 10);
    EngDeleteClip(clip);
    EngDeletePath(path);

    // Translation: table entries, 0 past the table, the value itself without a table.
    ULONG table[2] = {0x112233, 0x445566};
    XLATEOBJ xlate {0, XO_TABLE, 0, 0, 2, table};
    EXPECT_EQ(XLATEOBJ_iXlate(&xlate, 1), 0x445566u);
    EXPECT_EQ(XLATEOBJ_iXlate(&xlate, 7), 0u);
    EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0xABCDEF), 0xABCDEFu);
    XFORMOBJ* xform = EngCreateXform(XFORML {2, 0, 0, 3, 0, 0});
    XFORML m {};
    EXPECT_EQ(XFORMOBJ_iGetXform(xform, &m), GX_SCALE);
    EXPECT_EQ(m.eM22, 3.0f);
    EngDeleteXform(xform);
}

TEST(DdiRaster, RoutinesDrawOntoTheSurfaceBits)
{
    // ROP3 blits of a solid source on a grey destination with a red pattern.
    const struct {
        ROP4 rop;
        ULONG expected;
    } rops[] = {{0xCCCC, 0x0000FF}, {0xF0F0, 0x0000FF}, {0x0000, 0}, {0xFFFF, 0xFFFFFF},
        {0x6666, 0x808080 ^ 0x0000FF}, {0x5555, ~0x808080u & 0xFFFFFF}};
    for (const auto& c : rops) {
        Surface dst(8, 8, BMF_24BPP);
        Surface src(8, 8, BMF_24BPP);
        dst.fill(0x808080);
        src.fill(0x0000FF);
        BRUSHOBJ red {0x0000FF, nullptr, 0};
        RECTL area {2, 2, 6, 6};
        POINTL at {0, 0};
        ASSERT_TRUE(EngBitBlt(dst.so, c.rop == 0xF0F0 ? nullptr : src.so, nullptr, nullptr, nullptr,
            &area, &at, nullptr, &red, nullptr, c.rop));
        EXPECT_EQ(dst.at(3, 3), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.at(1, 1), 0x808080u);
    }

    Surface dst(20, 20, BMF_24BPP);
    dst.fill(0xFFFFFF);
    // A 2 x 1 palette source stretched over 10 x 4.
    Surface mono(2, 1, BMF_1BPP);
    static_cast<BYTE*>(mono.so->pvScan0)[0] = 0x40;  // pixels 0, 1
    ULONG table[2] = {0x0000FF, 0x00FF00};
    XLATEOBJ xlate {0, XO_TABLE, 0, 0, 2, table};
    RECTL to {0, 0, 10, 4};
    RECTL from {0, 0, 2, 1};
    ASSERT_TRUE(EngStretchBlt(dst.so, mono.so, nullptr, nullptr, &xlate, &to, &from, 3));
    EXPECT_EQ(dst.at(2, 2), 0x0000FFu);
    EXPECT_EQ(dst.at(7, 3), 0x00FF00u);
    EXPECT_EQ(dst.at(12, 2), 0xFFFFFFu);
    // Half alpha over white; the transparent colour left out.
    Surface black(1, 1, BMF_24BPP);
    black.fill(0);
    BLENDOBJ half {{AC_SRC_OVER, 0, 128, 0}};
    RECTL blendTo {0, 10, 4, 14};
    RECTL one {0, 0, 1, 1};
    ASSERT_TRUE(EngAlphaBlend(dst.so, black.so, nullptr, nullptr, &blendTo, &one, &half));
    EXPECT_EQ(dst.at(1, 11), 0x7F7F7Fu);
    RECTL keyTo {5, 10, 8, 13};
    ASSERT_TRUE(EngTransparentBlt(dst.so, black.so, nullptr, nullptr, &keyTo, &one, 0));
    EXPECT_EQ(dst.at(6, 11), 0xFFFFFFu);
    // A horizontal gradient from black to blue.
    TRIVERTEX v[2] = {{10, 10, 0, 0, 0, 0}, {20, 20, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT mesh {0, 1};
    RECTL box {10, 10, 20, 20};
    ASSERT_TRUE(
        EngGradientFill(dst.so, nullptr, nullptr, v, 2, &mesh, 1, &box, GRADIENT_FILL_RECT_H));
    EXPECT_LT(dst.at(10, 15), 0x100000u);
    EXPECT_GT(dst.at(19, 15), 0xE00000u);
    // A clip keeps a fill inside its bounds.
    PATHOBJ* square = EngCreatePath();
    const POINTFIX corners[3] = {{FixOf(20), 0}, {FixOf(20), FixOf(10)}, {0, FixOf(10)}};
    PATHOBJ_bMoveTo(square, {0, 0});
    PATHOBJ_bPolyLineTo(square, corners, 3);
    PATHOBJ_bCloseFigure(square);
    CLIPOBJ* clip = EngCreateClip();
    EngSetClipRect(clip, RECTL {12, 0, 20, 5});
    BRUSHOBJ green {0x00FF00, nullptr, 0};
    ASSERT_TRUE(EngFillPath(dst.so, square, clip, &green, nullptr, R2_COPYPEN, FP_WINDINGMODE));
    EXPECT_EQ(dst.at(15, 2), 0x00FF00u);
    EXPECT_EQ(dst.at(15, 7), 0xFFFFFFu);
    EngDeleteClip(clip);
    EngDeletePath(square);
    // Bad input: no surface bits.
    EXPECT_FALSE(EngStretchBlt(nullptr, mono.so, nullptr, nullptr, &xlate, &to, &from, 3));
    EXPECT_FALSE(
        EngFillPath(dst.so, nullptr, nullptr, &green, nullptr, R2_COPYPEN, FP_WINDINGMODE));
}

TEST(DdiRaster, CmykBrushesAndSourcesDrawInTheirInksProducts)
{
    // C 0, M 0x80, Y 0xBF, K 0x77: R 136, G 67, B 34 (each ink's share of what K leaves).
    const ULONG brown = 0x22 << 16 | 0x43 << 8 | 0x88;
    EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x77BF8000), 0x77BF8000u);
    XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
    EXPECT_EQ(XLATEOBJ_iXlate(&fromCmyk, 0x77BF8000), brown);
    EXPECT_EQ(XLATEOBJ_iXlate(&fromCmyk, 0), 0xFFFFFFu);
    EXPECT_EQ(XLATEOBJ_iXlate(&fromCmyk, 0xFF000000), 0u);
    Surface page(4, 4, BMF_24BPP);
    page.fill(0xFFFFFF);
    BRUSHOBJ ink {0x0080BF77, nullptr, BR_CMYKCOLOR};
    RECTL box {0, 0, 2, 2};
    ASSERT_TRUE(EngBitBlt(page.so, nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr, &ink,
        nullptr, 0xF0F0));
    EXPECT_EQ(page.at(1, 1), brown);
    EXPECT_EQ(page.at(3, 3), 0xFFFFFFu);
}

TEST(DdiRaster, CmykGradientsBlendTheirInks)
{
    // Brown (C 0, M 0x80, Y 0xBF, K 0x77) at every corner draws brown; from no ink to full
    // black is grey halfway. C, M, Y and K are the vertices' Red, Green, Blue and Alpha.
    const ULONG brown = 0x22 << 16 | 0x43 << 8 | 0x88;
    XLATEOBJ fromCmyk {0, XO_FROM_CMYK, 0, 0, 0, nullptr};
    const TRIVERTEX browns[3] = {{0, 0, 0, 0x8080, 0xBFBF, 0x7777},
        {40, 20, 0, 0x8080, 0xBFBF, 0x7777}, {0, 20, 0, 0x8080, 0xBFBF, 0x7777}};
    const TRIVERTEX toBlack[2] = {{0, 0, 0, 0, 0, 0}, {40, 20, 0, 0, 0, 0xFFFF}};
    GRADIENT_RECT rect {0, 1};
    GRADIENT_TRIANGLE triangle {0, 1, 2};
    const struct {
        const char* what;
        const TRIVERTEX* vertices;
        ULONG mode;
        const void* mesh;
        LONG x, y;
        ULONG colour;
        int tolerance;
    } cases[] = {
        {"rectangle", browns, GRADIENT_FILL_RECT_H, &rect, 30, 10, brown, 0},
        {"vertical rectangle", browns, GRADIENT_FILL_RECT_V, &rect, 5, 15, brown, 0},
        {"triangle", browns, GRADIENT_FILL_TRIANGLE, &triangle, 5, 15, brown, 0},
        {"no ink to black", toBlack, GRADIENT_FILL_RECT_H, &rect, 20, 10, 0x7C7C7C, 3},
    };
    RECTL box {0, 0, 40, 20};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Surface page(40, 20, BMF_24BPP);
        page.fill(0xFFFFFF);
        ASSERT_TRUE(EngGradientFill(page.so, nullptr, &fromCmyk, c.vertices,
            c.mode == GRADIENT_FILL_TRIANGLE ? 3 : 2, c.mesh, 1, &box, c.mode));
        const ULONG got = page.at(c.x, c.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(c.colour >> shift & 0xFF), c.tolerance)
                << std::hex << got;
    }
}

TEST(DdiRaster, ASourceWithItsDrawingPaintsItself)
{
    struct Paint : EngDrawing {
        void Render(SURFOBJ* target, const RECTL& b) const override
        {
            ++calls;
            area = b;
            (void)target;
        }
        mutable int calls = 0;
        mutable RECTL area {};
    };
    auto paint = std::make_shared<Paint>();
    Surface dst(20, 20, BMF_24BPP);
    Surface src(4, 4, BMF_32BPP);
    EngSetSurfaceDrawing(src.handle, paint);
    CLIPOBJ* clip = EngCreateClip();
    EngSetClipRect(clip, RECTL {0, 0, 8, 20});
    RECTL to {5, 5, 15, 15};
    RECTL from {0, 0, 4, 4};
    BLENDOBJ blend {{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
    ASSERT_TRUE(EngAlphaBlend(dst.so, src.so, clip, nullptr, &to, &from, &blend));
    EXPECT_EQ(paint->calls, 1);
    EXPECT_EQ(paint->area.left, 5);
    EXPECT_EQ(paint->area.right, 8);  // cut by the clip
    EngDeleteClip(clip);
}

}  // namespace
}  // namespace qx::ddi
