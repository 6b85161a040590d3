// The settings core: its life, the plug-in list, the font face pairs and the property-sheet
// export without a sheet.
#include "fxc_fixture.h"

#include "fxc_printcore/fxc_core_module.h"

#include <cstring>

namespace qx::fxc::test {
namespace {

using namespace qx::platform;

// Runs the settings core with small plug-ins that write each logged call to a string list, so a
// test can compare the exact order of calls. A test sets g_log, registers the factories and loads
// the driver; the core then makes the plug-ins and drives them through the interface until it
// releases them. The other tests give the core a fixed list of font names, or call the
// property-sheet exports with a header and no sheet. The core and the factories are shared by the
// whole process, so TearDown resets both between tests.
class Plugin : public IFXC_PluginModule {
public:
    Plugin(QStringList& log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {}
    void Release() override
    {
        // Logged before the delete, because m_name goes with the object.
        m_log << m_name + QStringLiteral(" released");
        delete this;
    }
    void LoadDefaults() override { m_log << m_name + QStringLiteral(" loads"); }
    void SaveDefaults() override { m_log << m_name + QStringLiteral(" saves"); }
    BOOL IsEnabled() override { return 0; }
    BOOL ProcessDocument(void*, int, BOOL) override { return 1; }
    BOOL CreatePages(void*) override
    {
        m_log << m_name + QStringLiteral(" pages");
        return 1;
    }

private:
    QStringList& m_log;
    QString m_name;
};

// A factory is a plain function that gets just an HINSTANCE, so the list reaches it through this
// global. It must be set before the driver loads.
QStringList* g_log = nullptr;
IFXC_PluginModule* makeFirst(HINSTANCE)
{
    return new Plugin(*g_log, QStringLiteral("first"));
}
IFXC_PluginModule* makeSecond(HINSTANCE)
{
    return new Plugin(*g_log, QStringLiteral("second"));
}
// Stands for a plug-in that cannot be made. The core skips it: three factories are set below, but
// the walk finds two plug-ins.
IFXC_PluginModule* makeNone(HINSTANCE)
{
    return nullptr;
}

class CoreModule : public FxcFixture {
protected:
    // Some tests have already ended the core, hence the check. The factories go back to null so
    // that the next test starts without plug-ins, and the base fixture is taken down last.
    void TearDown() override
    {
        if (GetCoreModule())
            GetCoreModule()->Release();
        DeletePrintModule();
        for (FXC_Plugin plugin :
            {FXC_Plugin::Base, FXC_Plugin::Watermark, FXC_Plugin::HeadFoot, FXC_Plugin::Security})
            SetPluginFactory(plugin, nullptr);
        FxcFixture::TearDown();
    }
};

TEST_F(CoreModule, LoadMakesTheFileAndThePluginsUnloadEndsThem)
{
    QStringList log;
    g_log = &log;
    // Set out of order; the security plug-in cannot be had.
    SetPluginFactory(FXC_Plugin::HeadFoot, &makeSecond);
    SetPluginFactory(FXC_Plugin::Base, &makeFirst);
    SetPluginFactory(FXC_Plugin::Security, &makeNone);
    // This list has HeadFoot before Base, while the log below has the Base plug-in first. Its
    // order is therefore not the order of loading.
    EXPECT_EQ(DriverPluginFactories(),
        (std::vector<FXC_PluginFactory> {&makeSecond, &makeFirst, &makeNone}));
    LoadUiDriver(Folder());
    IFXC_CoreModule* core = GetCoreModule();
    ASSERT_NE(core, nullptr);
    const QString file = QString::fromUtf16(core->GetDataExchange(0)->GetFilePath());
    EXPECT_TRUE(QFile::exists(file));
    // Each plug-in makes its pages and loads its defaults before the next one starts.
    EXPECT_EQ(log,
        (QStringList {QStringLiteral("first pages"), QStringLiteral("first loads"),
            QStringLiteral("second pages"), QStringLiteral("second loads")}));
    // Positions start at 1. GetNextPlugin moves the variable on and sets it to 0 after the last
    // plug-in, which ends the loop.
    int position = core->GetFirstPluginPosition();
    EXPECT_EQ(position, 1);
    int walked = 0;
    while (position) {
        EXPECT_NE(core->GetNextPlugin(position), nullptr);
        ++walked;
    }
    EXPECT_EQ(walked, 2);
    EXPECT_EQ(position, 0);
    log.clear();
    // Saving marks the defaults as changed; applying them clears the mark and makes the plug-ins
    // load again.
    core->SaveDefaults();
    EXPECT_TRUE(core->AreDefaultsChanged());
    core->ApplyDefaults();
    EXPECT_FALSE(core->AreDefaultsChanged());
    EXPECT_EQ(log,
        (QStringList {QStringLiteral("first saves"), QStringLiteral("second saves"),
            QStringLiteral("first loads"), QStringLiteral("second loads")}));
    // Emptied so that the last comparison holds nothing but the releases.
    log.clear();
    char16_t mirror[260] = {};
    EXPECT_EQ(core->GetVirtualizedPath(core->GetDataExchange(0)->GetFilePath(), mirror), 0);
    UnloadUiDriver();
    EXPECT_EQ(GetCoreModule(), nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(
        log, (QStringList {QStringLiteral("first released"), QStringLiteral("second released")}));
}

TEST_F(CoreModule, FontFacesPairAndAreFoundStrictlyAndLoosely)
{
    CFXC_Resources resources;
    auto* core = static_cast<CFXC_CoreModule*>(GetCoreModuleInstance(resources.Instance()));
    // The name with a leading space pairs with the name after it: " MS Mincho" and "ＭＳ 明朝" give
    // {"ＭＳ 明朝", "MS Mincho"}. Other names pair with themselves, and the second Arial adds nothing,
    // so five names give four pairs.
    core->SetFaceNamesForTesting({QStringLiteral("Arial"), QStringLiteral(" MS Mincho"),
        QStringLiteral("ＭＳ 明朝"), QStringLiteral("Times New Roman"), QStringLiteral("Arial")});
    const std::vector<FXC_FontFacePair> expected = {
        {QStringLiteral("Arial"), QStringLiteral("Arial")},
        {QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho")},
        {QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ 明朝")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Times New Roman")},
    };
    EXPECT_EQ(core->GetFontFaceList(), expected);
    const struct {
        const char* name;
        bool loose;
        QString expected;
    } cases[] = {
        {"ＭＳ 明朝", false, QStringLiteral("MS Mincho")},
        {"Arial,Bold", false, QStringLiteral("Arial")},
        {"Times", false, QStringLiteral("Times New Roman")},
        {"Courier", false, QString()},
        {"Times-New-Roman", true, QStringLiteral("Times New Roman")},
        {"MSMincho", true, QStringLiteral("ＭＳ 明朝")},
        {"Times", true, QString()},
    };
    // The strict search accepts the start of a face name ("Times") and a style after a comma, and
    // answers the second name of the pair. The loose one ignores spaces and hyphens but needs the
    // whole name, so "Times" fails, and it answers the first name of the pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed search must empty the result, not leave the old text in it.
        QString out = QStringLiteral("stale");
        if (c.loose)
            core->FindFontFaceLoose(out, QString::fromUtf8(c.name));
        else
            core->FindFontFace(out, QString::fromUtf8(c.name));
        EXPECT_EQ(out, c.expected);
    }
    core->SetFaceNamesForTesting({});
    core->Release();
    EXPECT_EQ(GetCoreModule(), nullptr);
}

TEST_F(CoreModule, WithoutASheetTheExportAnswersTheDeviceMode)
{
    // Sizes are in tenths of a millimetre: 2100 by 2970 is A4, form number 9.
    CFXC_Printer::SetFormsForTesting(std::vector<FXC_Form> {{QStringLiteral("A4"), 2100, 2970, 9}});
    EXPECT_EQ(DocumentPropertySheets(nullptr, nullptr), 0) << "no core";
    LoadUiDriver(Folder());
    IFXC_CoreModule* core = GetCoreModule();
    ASSERT_NE(core, nullptr);
    auto printer = CFXC_Printer::Open(QStringLiteral("QXPdf"));
    UiDocumentPropertyHeader header {};
    header.hPrinter = ToHandle(printer.get());
    EXPECT_EQ(DocumentPropertySheets(nullptr, nullptr), 0) << "no header";
    // Without an output buffer the call is a size query: 740 is both returned and put into cbOut.
    EXPECT_EQ(DocumentPropertySheets(nullptr, &header), 740);
    EXPECT_EQ(header.cbOut, 740u);
    FXC_DEVMODE out {};
    FXC_DEVMODE in {};
    in.pub.dmSize = 220;
    // dmFields names the orientation alone, so the paper size in the result comes from the
    // defaults.
    in.pub.dmFields = DM_ORIENTATION;
    in.pub.dmOrientation = 2;
    header.pdmOut = &out;
    header.pdmIn = &in;
    header.cbOut = 740;
    header.fMode = DM_OUT_BUFFER | DM_IN_BUFFER;
    EXPECT_EQ(DocumentPropertySheets(nullptr, &header), 1);
    EXPECT_EQ(out.pub.dmOrientation, 2);
    EXPECT_EQ(out.pub.dmPaperSize, 9);
    EXPECT_EQ(QString::fromUtf16(out.filePath),
        QString::fromUtf16(core->GetDataExchange(0)->GetFilePath()));
    // The input still asks for orientation 2, but a dmSize of 60 is less than the 220 used before,
    // so nothing is taken from it.
    in.pub.dmSize = 60;
    EXPECT_EQ(DocumentPropertySheets(nullptr, &header), 1);
    EXPECT_EQ(out.pub.dmOrientation, 1) << "a short input reads as the defaults";
    // 220 bytes would hold the public part but not the whole 740.
    header.cbOut = 220;
    EXPECT_EQ(DocumentPropertySheets(nullptr, &header), 0) << "too small a buffer";

    UiPropSheetInfo info {};
    // With a sheet info given, the reason decides the answer even though the header is valid: 1
    // for destroy, 0 for the info header.
    for (std::uint16_t reason : {PROPSHEETUI_REASON_DESTROY, PROPSHEETUI_REASON_GET_INFO_HEADER}) {
        info.Reason = reason;
        const int expected = reason == PROPSHEETUI_REASON_DESTROY ? 1 : 0;
        EXPECT_EQ(DocumentPropertySheets(&info, &header), expected);
        EXPECT_EQ(DevicePropertySheets(&info), expected);
    }
    UnloadUiDriver();
}

}  // namespace
}  // namespace qx::fxc::test
