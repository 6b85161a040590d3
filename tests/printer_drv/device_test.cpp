// The graphics driver's entry points and device: the hook table, the resolution rules, the page
// in device pixels, the capabilities, the escapes and the surface.
#include "drv_fixture.h"

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;

// The hook table is compared by position as well as content, so inserting, dropping or moving an
// entry in the driver's table means changing the list here too.
TEST(DrvEntryPoints, EnableDriverAndQueryInfo)
{
    DRVENABLEDATA data {};
    EngSetLastError(0);
    // Twelve bytes would hold two 32-bit fields and a 4-byte pointer. With 8-byte pointers the
    // structure takes 16, so this size has to be refused.
    EXPECT_EQ(EnableDriver(DDI_DRIVER_VERSION_NT5, 12, &data), 0);
    EXPECT_EQ(EngGetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(EnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data), 1);
    EXPECT_EQ(data.iDriverVersion, 0x30000u);
    ASSERT_EQ(data.c, 28u);
    const ULONG order[28] = {8, 0, 7, 1, 2, 3, 4, 24, 31, 14, 16, 15, 19, 12, 70, 18, 20, 69, 71,
        68, 74, 37, 23, 32, 33, 35, 34, 76};
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
    }

    // The needed size is reported only on failure, and the buffer is written only on success. Mode
    // 2 fails even with a large enough buffer and still reports 4.
    const struct {
        ULONG mode;
        ULONG size;
        BOOL result;
        ULONG written;
        ULONG needed;
    } cases[] = {
        {DRVQUERY_USERMODE, 4, 1, 1, 0},
        {DRVQUERY_USERMODE, 8, 1, 1, 0},
        {DRVQUERY_USERMODE, 2, 0, 0, 4},
        {2, 4, 0, 0, 4},
    };
    for (const auto& c : cases) {
        ULONG buffer[2] = {};
        ULONG needed = 0;
        // Cleared for each case, since an error left by an earlier failing row would otherwise
        // show up in a later successful one.
        EngSetLastError(0);
        EXPECT_EQ(QueryDriverInfo(c.mode, buffer, c.size, &needed), c.result) << c.size;
        EXPECT_EQ(buffer[0], c.written);
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(EngGetLastError(), c.result ? 0u : ERROR_INVALID_PARAMETER);
    }
}

TEST(DrvEscapes, QueryAndPrivateEscapes)
{
    // With escape 8 the input holds the number of another escape and the result tells whether it
    // is supported. Escape 6003 answers 0 when queried this way yet returns 1 when called itself.
    // The surface is null throughout, so these paths must work without one.
    const struct {
        ULONG escape;
        ULONG queried;
        ULONG result;
    } cases[] = {{8, 6001, 1}, {8, 6002, 1}, {8, 6003, 0}, {8, 7, 0}, {6001, 0, 1}, {6003, 0, 1},
        {6004, 0, 0}, {3, 0, 0}};
    for (const auto& c : cases) {
        ULONG in = c.queried;
        EXPECT_EQ(DrvEscape(nullptr, c.escape, 4, &in, 0, nullptr), c.result)
            << c.escape << " " << c.queried;
    }
}

class Devices : public DrvFixture {};

TEST_F(Devices, ResolutionRules)
{
    // A quality of 0 or 50 becomes 300 dpi while 72 is kept. 600 survives only with GDIPunt at 0;
    // at 1 it comes down to 300.
    const struct {
        int quality;
        std::uint32_t gdiPunt;
        int dpi;
    } cases[] = {{0, 1, 300}, {50, 1, 300}, {72, 1, 72}, {600, 1, 300}, {600, 0, 600},
        {300, 0, 300}, {50, 0, 300}};
    for (const auto& c : cases) {
        // Written before the device is made, because the resolution is checked on the finished
        // device.
        ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", c.gdiPunt));
        CFXC_PDevice* device = makeDevice(devMode(2100, 2970, c.quality));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->devMode.dmPrintQuality, c.dpi) << c.quality << " " << c.gdiPunt;
        EXPECT_EQ(device->devMode.dmYResolution, c.dpi) << c.quality << " " << c.gdiPunt;
    }
}

TEST_F(Devices, PagePixelsAndCapabilities)
{
    // Paper sizes are in tenths of a millimetre and pixels are cut, not rounded: 297 mm / 25.4 *
    // 300 = 3507.87 gives 3507. Landscape swaps the sides after the shorter one has been taken as
    // the width.
    const struct {
        int width;
        int length;
        bool landscape;
        int w;
        int h;
    } cases[] = {
        {2100, 2970, false, 2480, 3507},
        {2100, 2970, true, 3507, 2480},
        {2970, 2100, false, 2480, 3507},  // portrait first
        {2159, 2794, false, 2550, 3300},
    };
    for (const auto& c : cases) {
        GDIINFO gdi {};
        DEVINFO info {};
        CFXC_PDevice* device =
            makeDevice(devMode(c.width, c.length, 300, c.landscape), &gdi, &info);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->pageWidth, c.w) << c.width << " " << c.landscape;
        EXPECT_EQ(device->pageHeight, c.h) << c.width << " " << c.landscape;
        EXPECT_EQ(gdi.ulHorzRes, ULONG(c.w));
        EXPECT_EQ(gdi.ulVertRes, ULONG(c.h));
        EXPECT_EQ(gdi.szlPhysSize.cx, c.w);
        // The millimetres come from the already cut pixels and are cut again: 2480 / 300 * 25.4 =
        // 209.97 gives 209, not the 210 of the paper.
        EXPECT_EQ(gdi.ulHorzSize, ULONG(double(c.w) / 300 * 25.4 * 100 / 100));
    }
    GDIINFO gdi {};
    DEVINFO info {};
    CFXC_PDevice* device = makeDevice(devMode(2100, 2970), &gdi, &info);
    EXPECT_EQ(gdi.ulVersion, 0x5001u);
    EXPECT_EQ(gdi.ulTechnology, 2u);
    EXPECT_EQ(gdi.cBitsPixel, 24u);
    EXPECT_EQ(gdi.ulNumColors, 512u);
    EXPECT_EQ(gdi.ulLogPixelsX, 300u);
    // The diagonal of the two resolutions: the square root of 300² + 300² is 424.26, cut to 424.
    EXPECT_EQ(gdi.ulAspectXY, 424u);
    EXPECT_EQ(gdi.denStyleStep, 25);
    EXPECT_EQ(gdi.ulDevicePelsDPI, 300u);
    EXPECT_EQ(info.flGraphicsCaps, 0x5120A73Fu);
    EXPECT_EQ(info.iDitherFormat, BMF_24BPP);
    EXPECT_EQ(info.flGraphicsCaps2, 8u);
    EXPECT_EQ(info.hpalDefault, device->palette);
    EXPECT_EQ(EngPaletteMode(device->palette), PAL_RGB);
}

TEST_F(Devices, SurfacesWithAndWithoutRasterFallback)
{
    // GDIPunt chooses between a bitmap surface with memory of its own and a device surface with no
    // bits. Hooks, pixel format and the way back to the device are the same for both.
    for (const std::uint32_t punt : {1u, 0u}) {
        ASSERT_TRUE(WriteUserDwordSetting(u"GDIPunt", punt));
        CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
        SURFOBJ* surface = surfaceOf(device);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(DeviceOf(surface), device);
        EXPECT_EQ(EngSurfaceHooks(surface->hsurf), 0x3A5EFu);
        EXPECT_EQ(surface->iBitmapFormat, BMF_24BPP);
        if (punt) {
            EXPECT_EQ(surface->iType, STYPE_BITMAP);
            // Rows are padded to four bytes; 2480 * 3 = 7440 already is a multiple. The positive
            // value means the rows run top down.
            EXPECT_EQ(surface->lDelta, (2480 * 3 + 3) & ~3);
            ASSERT_NE(surface->pvBits, nullptr);
            // White when read.
            PrepareRaster(surface, RECTL {0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
            // The last byte is the one a fill that stopped short would miss.
            EXPECT_EQ(static_cast<unsigned char*>(surface->pvBits)[surface->cjBits - 1], 0xFF);
        } else {
            EXPECT_EQ(surface->iType, STYPE_DEVICE);
            EXPECT_EQ(surface->pvBits, nullptr);
        }
    }
}

TEST_F(Devices, ShortDeviceModeReadsAsDefaults)
{
    FXC_DEVMODE dm = devMode(2159, 2794, 600);
    // Too small for the public part of the structure, so none of the values set above may be used:
    // 2159 at 300 dpi would give a width of 2550, not 2480.
    dm.pub.dmSize = 100;
    CFXC_PDevice* device = makeDevice(dm);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->devMode.dmPrintQuality, 300);
    EXPECT_EQ(device->pageWidth, 2480);  // the A4 of the locale
}

TEST_F(Devices, StartDocWithJobIdZeroKeepsTheJob)
{
    CFXC_PDevice* device = makeDevice(devMode(2100, 2970));
    SURFOBJ* surface = surfaceOf(device);
    ASSERT_EQ(DrvStartDoc(surface, u"a", 5), 1);
    // Borrowed from the device, which keeps ownership; it is kept to tell whether the second start
    // replaced the job.
    CFXC_Converter* job = device->job.get();
    ASSERT_EQ(DrvStartPage(surface), 1);
    ASSERT_EQ(DrvSendPage(surface), 1);
    // Id 0 in the middle of a document must not begin a new one: the same converter stays, with
    // the page already sent still counted, and ending the document writes the file.
    EXPECT_EQ(DrvStartDoc(surface, u"a", 0), 1);
    EXPECT_EQ(device->job.get(), job);
    EXPECT_EQ(job->PageCount(), 1);
    ASSERT_EQ(DrvEndDoc(surface, 0), 1);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Untitled1.pdf")));
}

}  // namespace
}  // namespace qx::fxc::test
