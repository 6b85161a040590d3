// The printer's device mode: the defaults from the per-user values, merging what a program
// passes, the conversion export's modes and the device capabilities, on a form list set by the
// test (the queues' media are read in the program and library tests).
#include "fxc_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_devmode.h"

#include <cstring>

namespace qx::fxc::test {
namespace {

using namespace qx::platform;

class DevModes : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        CFXC_Printer::SetFormsForTesting(std::vector<FXC_Form> {
            {QStringLiteral("Letter"), 2159, 2794, 1},
            {QStringLiteral("A4"), 2100, 2970, 9},
            {QStringLiteral("Envelope Wide"), 2500, 1200, 256},
        });
        core = GetCoreModuleInstance(resources.Instance());
        ASSERT_NE(core, nullptr);
        printer = CFXC_Printer::Open(QStringLiteral("QXPdf"));
        ASSERT_NE(printer, nullptr);
    }
    void TearDown() override
    {
        if (GetCoreModule())
            GetCoreModule()->Release();
        FxcFixture::TearDown();
    }
    DevMode defaults()
    {
        DevMode dm {};
        EXPECT_EQ(FillDefaultDevMode(&dm, printer.get()), 1);
        return dm;
    }
    CFXC_Resources resources;
    IFXC_CoreModule* core = nullptr;
    std::unique_ptr<CFXC_Printer> printer;
};

TEST_F(DevModes, TheDefaultTakesThePerUserValues)
{
    DevMode dm = defaults();
    EXPECT_EQ(devModeText(dm.dmDeviceName), QStringLiteral("BrevikPDF Printer"));
    EXPECT_EQ(dm.dmSpecVersion, 0x0401);
    EXPECT_EQ(dm.dmDriverVersion, 0x0401);
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 520);
    EXPECT_EQ(dm.dmFields, 0x0781FF5Fu);
    EXPECT_EQ(dm.dmOrientation, 1);
    EXPECT_EQ(dm.dmPaperSize, 9);
    EXPECT_EQ(devModeText(dm.dmFormName), QStringLiteral("A4"));
    EXPECT_EQ(dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dmScale, 100);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_EQ(dm.dmDefaultSource, 1);
    EXPECT_EQ(dm.dmPrintQuality, 300);
    EXPECT_EQ(dm.dmColor, 2);
    EXPECT_EQ(dm.dmDuplex, 1);
    EXPECT_EQ(dm.dmYResolution, 300);
    EXPECT_EQ(dm.dmTTOption, 4);
    EXPECT_EQ(dm.dmCollate, 0);
    EXPECT_EQ(dm.dmDisplayFlags, 2u) << "dmNup";
    EXPECT_EQ(dm.dmICMMethod, 2u);
    EXPECT_EQ(dm.dmICMIntent, 1u);
    EXPECT_EQ(dm.dmMediaType, 1u);
    EXPECT_EQ(dm.dmDitherType, 1u);

    const struct {
        bool a4;
        std::uint32_t paper;  // 0: not stored
        std::uint32_t width, length;
        std::int16_t expectedPaper;
        const char* form;
        std::int16_t expectedWidth, expectedLength;
        const char* what;
    } cases[] = {
        {false, 0, 0, 0, 1, "Letter", 2159, 2794, "a Letter country"},
        {true, 256, 1000, 1500, 256, "Custom-size Form", 1000, 1500, "a custom size"},
        {true, 256, 0, 0, 256, "Custom-size Form", 0, 0, "a custom size stored as zero"},
        {true, 5, 0, 0, 5, "A4", 0, 0, "a paper the queue does not offer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetA4CountryForTesting(c.a4);
        qx::platform::SettingsStore::instance().deleteTree(HKEY_CURRENT_USER, UserSettingsKey());
        CreateUserSettingsKey();
        if (c.paper) {
            WriteUserDwordSetting(u"PaperSize", c.paper);
            if (c.paper == 256) {
                WriteUserDwordSetting(u"PaperWidth", c.width);
                WriteUserDwordSetting(u"PaperLength", c.length);
            }
        }
        dm = defaults();
        EXPECT_EQ(dm.dmPaperSize, c.expectedPaper);
        EXPECT_EQ(devModeText(dm.dmFormName), QString::fromLatin1(c.form));
        EXPECT_EQ(dm.dmPaperWidth, c.expectedWidth);
        EXPECT_EQ(dm.dmPaperLength, c.expectedLength);
    }
    EXPECT_EQ(FillDefaultDevMode(&dm, nullptr), 0) << "no printer";
}

TEST_F(DevModes, MergingTakesWhatTheInputSelects)
{
    auto input = [](std::uint32_t fields) {
        DevMode in {};
        in.dmSize = 220;
        in.dmFields = fields;
        return in;
    };
    const struct {
        std::uint32_t gdiPunt;
        std::int16_t quality;
        std::int16_t expected;
    } qualities[] = {
        {1, 600, 300}, {0, 600, 600}, {1, 50, 300}, {0, 50, 300}, {1, 150, 150}, {0, 72, 72}};
    for (const auto& c : qualities) {
        SCOPED_TRACE(testing::Message() << c.gdiPunt << " " << c.quality);
        WriteUserDwordSetting(u"GDIPunt", c.gdiPunt);
        DevMode dm = defaults();
        DevMode in = input(DM_PRINTQUALITY | DM_YRESOLUTION);
        in.dmPrintQuality = c.quality;
        in.dmYResolution = c.quality;
        ASSERT_EQ(MergeDevMode(&dm, &in, printer.get()), 1);
        EXPECT_EQ(dm.dmPrintQuality, c.expected);
        EXPECT_EQ(dm.dmYResolution, c.expected);
        EXPECT_EQ(dm.dmFields, 0x0781FF5Fu);
    }

    DevMode dm = defaults();
    DevMode in = input(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_ORIENTATION);
    in.dmPaperLength = 1234;
    in.dmPaperWidth = 567;
    in.dmCopies = 7;
    in.dmOrientation = 2;
    MergeDevMode(&dm, &in, printer.get());
    EXPECT_EQ(dm.dmPaperSize, 256);
    EXPECT_EQ(devModeText(dm.dmFormName), QStringLiteral("Custom-size Form"));
    EXPECT_EQ(dm.dmPaperLength, 1234);
    EXPECT_EQ(dm.dmPaperWidth, 567);
    EXPECT_EQ(dm.dmCopies, 1) << "copies keep the default";
    EXPECT_EQ(dm.dmOrientation, 2);

    dm = defaults();
    in = input(DM_PAPERSIZE | DM_FORMNAME);
    in.dmPaperSize = 300;
    setDevModeText(in.dmFormName, QStringLiteral("letter"));
    MergeDevMode(&dm, &in, printer.get());
    EXPECT_EQ(dm.dmPaperSize, 1) << "the form by name";
    EXPECT_EQ(dm.dmPaperWidth, 2159);
    EXPECT_EQ(dm.dmPaperLength, 2794);

    dm = defaults();
    in = input(DM_PAPERSIZE | DM_FORMNAME);
    in.dmPaperSize = 1;
    setDevModeText(in.dmFormName, QStringLiteral("A4"));
    MergeDevMode(&dm, &in, printer.get());
    EXPECT_EQ(dm.dmPaperSize, 1) << "the paper size comes first";
    EXPECT_EQ(devModeText(dm.dmFormName), QStringLiteral("Letter"));

    dm = defaults();
    in = input(DM_FORMNAME);
    setDevModeText(in.dmFormName, QStringLiteral("Envelope Wide"));
    MergeDevMode(&dm, &in, printer.get());
    EXPECT_EQ(dm.dmPaperSize, 256) << "a form without a paper code";
    EXPECT_EQ(dm.dmPaperWidth, 2500);

    dm = defaults();
    dm.dmFields &= ~0x1000Eu;
    in = input(DM_FORMNAME);
    setDevModeText(in.dmFormName, QStringLiteral("Tabloid"));
    MergeDevMode(&dm, &in, printer.get());
    EXPECT_EQ(dm.dmPaperSize, 9) << "an unknown form leaves the paper";
    EXPECT_EQ(dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dmFields & 0x1000Eu, 0x1000Eu);
}

TEST_F(DevModes, ConversionWritesTheWholeDeviceMode)
{
    const char16_t path[] = u"/tmp/FXCPrivate_1.ini";
    const struct {
        std::uint32_t mode;
        std::int32_t size;
        bool input;
        std::uint16_t outVersion;
        const char16_t* printer;
        int result;
        std::int32_t sizeAfter;
        std::uint32_t error;
        const char* what;
    } cases[] = {
        {CDM_DRIVER_DEFAULT, 100, false, 0, u"QXPdf", 0, 740, ERROR_INSUFFICIENT_BUFFER,
            "driver default into 100 bytes"},
        {CDM_DRIVER_DEFAULT, 220, false, 0, u"QXPdf", 0, 740, ERROR_INSUFFICIENT_BUFFER,
            "driver default into the public part only"},
        {CDM_DRIVER_DEFAULT, 740, false, 0, u"QXPdf", 1, 740, 0, "driver default"},
        {CDM_CONVERT, 740, true, 0x0401, u"QXPdf", 1, 740, 0, "conversion"},
        {CDM_CONVERT, 740, true, 0x0300, u"QXPdf", 0, 740, ERROR_INVALID_PARAMETER,
            "an output of another version"},
        {CDM_CONVERT351, 740, true, 0x0300, u"QXPdf", 1, 740, 0, "the old conversion"},
        {CDM_CONVERT, 740, false, 0x0401, u"QXPdf", 0, 740, ERROR_INVALID_PARAMETER, "no input"},
        {3, 740, true, 0x0401, u"QXPdf", 0, 740, 0, "an unknown mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        FXC_DEVMODE out {};
        std::memset(&out, 0xEE, sizeof(out));
        out.pub.dmSpecVersion = c.outVersion;
        DevMode in {};
        in.dmSize = 220;
        in.dmFields = DM_ORIENTATION;
        in.dmOrientation = 2;
        std::int32_t size = c.size;
        EXPECT_EQ(ConvertDevMode(c.printer, c.input ? &in : nullptr, &out.pub, &size, c.mode, path),
            c.result);
        EXPECT_EQ(size, c.sizeAfter);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.result) {
            EXPECT_EQ(out.pub.dmSize + out.pub.dmDriverExtra, 740);
            EXPECT_EQ(QString::fromUtf16(out.filePath), QString::fromUtf16(path));
            EXPECT_EQ(out.pub.dmOrientation, c.mode == CDM_DRIVER_DEFAULT ? 1 : 2);
        }
    }
    CFXC_Printer::SetFormsForTesting(std::nullopt);
    FXC_DEVMODE out {};
    std::int32_t size = 740;
    EXPECT_EQ(
        ConvertDevMode(u"NoSuchQueue", nullptr, &out.pub, &size, CDM_DRIVER_DEFAULT, path), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DevModes, ShortDeviceModesAreRefused)
{
    FXC_DEVMODE full {};
    full.pub.dmSize = 220;
    full.pub.dmDriverExtra = 520;
    EXPECT_NE(CheckedDevMode(&full, 740), nullptr);
    EXPECT_EQ(CheckedDevMode(&full, 739), nullptr) << "shorter than it declares";
    EXPECT_EQ(CheckedDevMode(&full, 100), nullptr);
    full.pub.dmSize = 100;
    EXPECT_EQ(CheckedDevMode(&full, 740), nullptr) << "a public part below 220 bytes";
    EXPECT_EQ(CheckedDevMode(nullptr, 740), nullptr);
}

TEST_F(DevModes, CapabilitiesAnswerByTheTable)
{
    DevMode dm = defaults();
    dm.dmFields = 0x123;
    const struct {
        std::uint16_t capability;
        const DevMode* dm;
        std::uint32_t expected;
    } cases[] = {
        {DC_FIELDS, nullptr, 0x0781FF5F},
        {DC_FIELDS, &dm, 0x123},
        {DC_SIZE, nullptr, 0xFFFFFFFF},
        {DC_MODEL, nullptr, 0xFFFFFFFF},
        {DC_MINEXTENT, nullptr, 65537},
        {DC_MAXEXTENT, nullptr, 0x7FFF7FFF},
        {DC_DUPLEX, nullptr, 0},
        {DC_NUP, nullptr, 0},
        {DC_EXTRA, nullptr, 520},
        {DC_VERSION, nullptr, 0x0401},
        {DC_DRIVER, nullptr, 0x0401},
        {DC_TRUETYPE, nullptr, 2},
        {DC_ORIENTATION, nullptr, 90},
        {DC_COPIES, nullptr, 1},
        {DC_COLORDEVICE, nullptr, 1},
        {DC_PRINTRATE, nullptr, 1000},
        {DC_PRINTRATEPPM, nullptr, 1000},
        {DC_PRINTERMEM, nullptr, 65536},
        {DC_PAPERS, nullptr, 3},
        {DC_BINS, nullptr, 1},
        {99, nullptr, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capability);
        EXPECT_EQ(
            DeviceCapabilities(printer.get(), u"QXPdf", c.capability, nullptr, c.dm), c.expected);
    }
    std::uint16_t papers[3] = {};
    EXPECT_EQ(DeviceCapabilities(printer.get(), nullptr, DC_PAPERS, papers, nullptr), 3u);
    EXPECT_EQ(papers[0], 1);
    EXPECT_EQ(papers[1], 9);
    EXPECT_EQ(papers[2], 256);
    std::int32_t sizes[6] = {};
    EXPECT_EQ(DeviceCapabilities(printer.get(), nullptr, DC_PAPERSIZE, sizes, nullptr), 3u);
    EXPECT_EQ(sizes[0], 2159);
    EXPECT_EQ(sizes[1], 2794);
    EXPECT_EQ(sizes[2], 2100);
    EXPECT_EQ(sizes[3], 2970);
    char16_t names[3][64];
    std::memset(names, 0xFF, sizeof(names));
    EXPECT_EQ(DeviceCapabilities(printer.get(), nullptr, DC_PAPERNAMES, names, nullptr), 3u);
    EXPECT_EQ(QString::fromUtf16(names[2]), QStringLiteral("Envelope Wide"));
    char16_t bin[24] = {};
    EXPECT_EQ(DeviceCapabilities(printer.get(), nullptr, DC_BINNAMES, bin, nullptr), 1u);
    EXPECT_EQ(QString::fromUtf16(bin), QStringLiteral("Virtual Bin"));
    std::int32_t resolution[2] = {};
    EXPECT_EQ(
        DeviceCapabilities(printer.get(), nullptr, DC_ENUMRESOLUTIONS, resolution, nullptr), 1u);
    EXPECT_EQ(resolution[0], 300);
    EXPECT_EQ(resolution[1], 300);
    EXPECT_EQ(DeviceCapabilities(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qx::fxc::test
