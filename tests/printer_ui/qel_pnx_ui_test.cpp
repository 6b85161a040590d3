// The built qel_pnx_ui as a printing program uses it: loaded with dlopen from a folder of its
// own (a copy, with a language file beside it), its settings file made at load and deleted at
// unload, its device mode, its capabilities on a queue of a private CUPS server, and its pages
// in the property-sheet host.
#include "cups_server.h"
#include "qx_test_app.h"

#include "../fxc_printcore/stamp_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_headfoot_plugin.h"
#include "fxc_printcore/fxc_watermark_plugin.h"
#include "fxc_printcore/fxc_window.h"
#include "platform/property_sheet_host.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using namespace qx::platform;
using qx::fxc::FXC_DEVMODE;
using qx::fxc::IFXC_CoreModule;
using qx::test::CupsServer;

template <class F> F symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(::dlsym(library, name));
}

// A page of the test registered with the library's core.
class TestPage : public qx::fxc::CFXC_PropertyPage {
public:
    TestPage(IFXC_CoreModule* core, int id)
        : CFXC_PropertyPage(resources.Instance(), nullptr, 4000 + id)
        , m_core(core)
        , m_id(id)
    {
        resources.AddTemplate(4000 + id, [id](QWidget* dialog) {
            auto* layout = new QVBoxLayout(dialog);
            auto* label = new QLabel(QStringLiteral("Contents of page %1").arg(id), dialog);
            qx::fxc::SetDlgCtrlID(label, 1100);
            layout->addWidget(label);
        });
    }
    int GetPageId() override { return m_id; }
    void RegisterPageProc() override
    {
        s_pages[m_id] = this;
        m_core->GetPropertyProcMap()->SetPageProc(m_id, m_id == 1 ? &Proc<1> : &Proc<5>);
    }
    template <int Id>
    static std::intptr_t Proc(void* window, std::uint32_t msg, qx::fxc::WPARAM w, qx::fxc::LPARAM l)
    {
        auto* hwnd = static_cast<QWidget*>(window);
        if (!FromHandle(hwnd))
            SetBeingCreated(s_pages[Id]);
        return std::intptr_t(FirstOrCommon(hwnd, msg, w, l));
    }
    static qx::fxc::LRESULT FirstOrCommon(
        QWidget* w, std::uint32_t msg, qx::fxc::WPARAM wp, qx::fxc::LPARAM lp)
    {
        return FromHandle(w) ? CommonWindowProc(w, msg, wp, lp) : FirstMessageProc(w, msg, wp, lp);
    }
    static inline qx::fxc::CFXC_Resources resources;
    static inline std::map<int, TestPage*> s_pages;

protected:
    QString BuiltInTitle() const override
    {
        return m_id == 1 ? QStringLiteral("About") : QStringLiteral("General");
    }

private:
    IFXC_CoreModule* m_core;
    int m_id;
};

class PrinterUiLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        ASSERT_TRUE(server().removeAllQueues());
        ASSERT_TRUE(
            server().addQueue(QStringLiteral("QXPdf"), QStringLiteral("QuorixPDF Printer Driver")));
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("QX_SETTINGS_DIR", (m_dir.path() + QStringLiteral("/settings")).toUtf8());
        SettingsStore::resetInstance();
        // A copy of its own, so that this load is the library's first and its unload its last.
        const QString folder = m_dir.path() + QStringLiteral("/driver");
        ASSERT_TRUE(QDir().mkpath(folder));
        m_path = folder + QStringLiteral("/libqel_pnx_ui.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_PRINTER_UI_LIBRARY), m_path));
        QFile language(folder + QStringLiteral("/creator_language_de.xml"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write(
            R"(<Language><Dialogs><Dialog id="4005" text="Allgemein">)"
            R"(<Control id="1100" text="Inhalt\nder Seite"/></Dialog></Dialogs></Language>)");
    }
    void TearDown() override
    {
        if (m_library)
            ::dlclose(m_library);
        SettingsStore::resetInstance();
    }
    static CupsServer& server() { return CupsServer::shared(); }
    void load()
    {
        m_library = ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
    }
    QStringList settingsFiles() const
    {
        return QDir(m_dir.path() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator"))
            .entryList({QStringLiteral("FXCPrivate_*.ini")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    QString m_path;
    void* m_library = nullptr;
};

TEST_F(PrinterUiLibrary, ASettingsFileLivesAsLongAsTheLibrary)
{
    EXPECT_TRUE(settingsFiles().isEmpty());
    load();
    const QStringList files = settingsFiles();
    ASSERT_EQ(files.size(), 1);
    struct stat st {};
    const QString file =
        m_dir.path() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator/") + files[0];
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto getCore = symbol<IFXC_CoreModule* (*)()>(m_library, "GetCoreModule");
    ASSERT_NE(getCore, nullptr);
    ASSERT_NE(getCore(), nullptr);
    EXPECT_EQ(QString::fromUtf16(getCore()->GetDataExchange(0)->GetFilePath()), file);
    int position = getCore()->GetFirstPluginPosition();
    int plugins = 0;
    while (position && getCore()->GetNextPlugin(position))
        ++plugins;
    EXPECT_EQ(plugins, 2) << "the watermark and header/footer plug-ins";

    auto open = symbol<UiOpenPrinterProc>(m_library, kDrvOpenPrinter);
    auto close = symbol<UiClosePrinterProc>(m_library, kDrvClosePrinter);
    auto sheets = symbol<UiDocumentPropertySheetsProc>(m_library, kDrvDocumentPropertySheets);
    auto caps = symbol<UiDeviceCapabilitiesProc>(m_library, kDrvDeviceCapabilities);
    auto convert = symbol<UiConvertDevModeProc>(m_library, kDrvConvertDevMode);
    ASSERT_TRUE(open && close && sheets && caps && convert);
    EXPECT_EQ(open(u"NoSuchQueue", 0), nullptr);
    UiHandle printer = open(u"QXPdf", 0);
    ASSERT_NE(printer, nullptr);

    UiDocumentPropertyHeader header {};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = u"QXPdf";
    EXPECT_EQ(sheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header))), 740);
    EXPECT_EQ(header.cbOut, 740u);
    QByteArray devMode(740, '\x55');
    header.pdmOut = devMode.data();
    header.fMode = DM_OUT_BUFFER;
    EXPECT_EQ(sheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header))), 1);
    const auto* dm = reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    EXPECT_EQ(dm->pub.dmSize + dm->pub.dmDriverExtra, 740);
    EXPECT_EQ(QString::fromUtf16(dm->filePath), file) << "the path at offset 220";
    EXPECT_EQ(dm->pub.dmPaperSize, 9);
    EXPECT_EQ(dm->pub.dmPaperWidth, 2100) << "the queue's A4";

    std::int32_t size = 100;
    QByteArray converted(740, '\0');
    EXPECT_EQ(convert(u"QXPdf", nullptr, converted.data(), &size, 4), 0);
    EXPECT_EQ(size, 740);
    EXPECT_EQ(symbol<std::uint32_t (*)()>(m_library, "DrvGetLastError")(), 122u);
    EXPECT_EQ(convert(u"QXPdf", nullptr, converted.data(), &size, 4), 1);
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const FXC_DEVMODE*>(converted.constData())->filePath),
        file);

    EXPECT_EQ(caps(printer, u"QXPdf", 2, nullptr, nullptr), 2u) << "A4 and Letter";
    std::uint16_t papers[2] = {};
    EXPECT_EQ(caps(printer, u"QXPdf", 2, papers, nullptr), 2u);
    EXPECT_EQ(papers[0], 9);
    EXPECT_EQ(papers[1], 1);
    std::int32_t sizes[4] = {};
    EXPECT_EQ(caps(printer, u"QXPdf", 3, sizes, nullptr), 2u);
    EXPECT_EQ(sizes[0], 2100);
    EXPECT_EQ(sizes[1], 2970);
    EXPECT_EQ(sizes[2], 2159);
    EXPECT_EQ(sizes[3], 2794);
    char16_t names[2][64] = {};
    caps(printer, u"QXPdf", 16, names, nullptr);
    EXPECT_EQ(QString::fromUtf16(names[0]), QStringLiteral("A4"));
    EXPECT_EQ(QString::fromUtf16(names[1]), QStringLiteral("Letter"));
    EXPECT_EQ(caps(printer, u"QXPdf", 1, nullptr, nullptr), 0x0781FF5Fu);
    EXPECT_EQ(caps(printer, u"QXPdf", 8, nullptr, nullptr), 0xFFFFFFFFu);
    close(printer);

    ::dlclose(m_library);
    m_library = nullptr;
    EXPECT_TRUE(settingsFiles().isEmpty()) << "deleted at unload";
}

TEST_F(PrinterUiLibrary, TheHostShowsTheRegisteredPages)
{
    load();
    IFXC_CoreModule* core = symbol<IFXC_CoreModule* (*)()>(m_library, "GetCoreModule")();
    ASSERT_NE(core, nullptr);
    TestPage about(core, 1);
    TestPage general(core, 5);
    core->GetPropertySheet()->AddPage(&about);
    core->GetPropertySheet()->AddPage(&general);
    auto open = symbol<UiOpenPrinterProc>(m_library, kDrvOpenPrinter);
    UiHandle printer = open(u"QXPdf", 0);
    PropertySheetHost host;
    QByteArray devMode;
    ASSERT_TRUE(
        host.begin(symbol<UiDocumentPropertySheetsProc>(m_library, kDrvDocumentPropertySheets),
            printer, QStringLiteral("QXPdf"), devMode));
    ASSERT_EQ(host.pageCount(), 4);
    EXPECT_EQ(host.pageTitle(0), QStringLiteral("Watermarks")) << "the plug-ins' pages first";
    EXPECT_EQ(host.pageTitle(1), QStringLiteral("Headers/Footers"));
    EXPECT_EQ(host.pageTitle(2), QStringLiteral("General"));
    EXPECT_EQ(host.pageTitle(3), QStringLiteral("About")) << "the About page last";
    char16_t title[64] = {};
    EXPECT_EQ(core->GetLanguage()->GetDialogText(4005, title, 64), 1);
    EXPECT_EQ(QString::fromUtf16(title), QStringLiteral("Allgemein"))
        << "the language file beside the library";
    EXPECT_EQ(core->GetPrinterInfo()->noOutputDevMode, 0);
    EXPECT_EQ(QString::fromUtf16(core->GetPrinterInfo()->printerName), QStringLiteral("QXPdf"));
    auto* label = host.page(2)->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Contents of page 5"));
    const auto* dm = reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    EXPECT_EQ(QString::fromUtf16(dm->filePath),
        QString::fromUtf16(core->GetDataExchange(0)->GetFilePath()));
    EXPECT_EQ(host.end(), 1);
    symbol<UiClosePrinterProc>(m_library, kDrvClosePrinter)(printer);
}

// The sheet as a printing program shows it sets a watermark and a footer; the graphics driver's
// copy of the plug-ins (this test's own settings core) stamps a finished 3-page PDF from the
// document store the sheet wrote, in the driver's order.
TEST_F(PrinterUiLibrary, TheSheetsWatermarkAndFooterAreStampedOnTheFinishedPdf)
{
    load();
    IFXC_CoreModule* core = symbol<IFXC_CoreModule* (*)()>(m_library, "GetCoreModule")();
    ASSERT_NE(core, nullptr);
    UiHandle printer = symbol<UiOpenPrinterProc>(m_library, kDrvOpenPrinter)(u"QXPdf", 0);
    ASSERT_NE(printer, nullptr);
    {
        PropertySheetHost host;
        QByteArray devMode;
        ASSERT_TRUE(
            host.begin(symbol<UiDocumentPropertySheetsProc>(m_library, kDrvDocumentPropertySheets),
                printer, QStringLiteral("QXPdf"), devMode));
        host.show();
        auto control = [&](int page, int id) { return qx::fxc::GetDlgItem(host.page(page), id); };
        auto click = [&](int page, int id) {
            host.tabs()->setCurrentIndex(page);
            qobject_cast<QAbstractButton*>(control(page, id))->click();
        };
        auto type = [&](int page, int id, const QString& text) {
            host.tabs()->setCurrentIndex(page);
            qobject_cast<QLineEdit*>(control(page, id))->setText(text);
        };
        ASSERT_EQ(host.pageTitle(0), QStringLiteral("Watermarks"));
        click(0, 2101);
        click(0, 2103);
        type(0, 2114, QStringLiteral("DRAFT"));
        type(0, 2122, QStringLiteral("45"));
        ASSERT_EQ(host.pageTitle(1), QStringLiteral("Headers/Footers"));
        click(1, 2001);
        click(1, 2012);
        type(1, 2017, QStringLiteral("<<page 1>>"));
        host.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(host.result(), QDialog::Accepted);
        EXPECT_EQ(host.end(), 1);
    }
    symbol<UiClosePrinterProc>(m_library, kDrvClosePrinter)(printer);
    const QString store = QString::fromUtf16(core->GetDataExchange(0)->GetFilePath());

    // The driver's side: its own core on the job's settings file, its plug-ins in its order.
    qx::fxc::CFXC_Resources resources;
    IFXC_CoreModule* driver = qx::fxc::GetCoreModuleInstance(resources.Instance());
    ASSERT_NE(driver, core);
    driver->GetDataExchange(0)->SetFilePath(store.toStdU16String().c_str());
    ASSERT_EQ(QString::fromUtf16(driver->GetDataExchange(0)->GetFilePath()), store);
    driver->GetPrinterInfo();
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::Watermark, &qx::fxc::RegisterWaterMarkModule);
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::HeadFoot, &qx::fxc::RegisterHeadFootModule);
    for (qx::fxc::FXC_PluginFactory make : qx::fxc::DriverPluginFactories())
        if (qx::fxc::IFXC_PluginModule* plugin = make(resources.Instance()))
            driver->RegisterPlugin(plugin);
    qx::pdfcore::Document document = qx::fxc::test::MakeStampPdf({3});
    int position = driver->GetFirstPluginPosition();
    int enabled = 0;
    while (position) {
        qx::fxc::IFXC_PluginModule* plugin = driver->GetNextPlugin(position);
        if (plugin->IsEnabled()) {
            ++enabled;
            plugin->ProcessDocument(&document, 0, 0);
        }
    }
    EXPECT_EQ(enabled, 2);
    const QString path = qx::fxc::test::SaveStamped(document, m_dir.path() + "/job.pdf");
    EXPECT_EQ(qx::fxc::test::QpdfCheck(path), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        for (const QString& tool : {QStringLiteral("pdftotext"), QStringLiteral("mutool")}) {
            const QString text = qx::fxc::test::PageText(tool, path, i);
            // pdftotext gives a turned word a letter a line.
            EXPECT_TRUE(QString(text).remove(u'\n').contains(QStringLiteral("DRAFT")))
                << tool.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("page %1").arg(i + 1))) << tool.toStdString();
        }
        const qx::pdfcore::Object xobjects = qx::pdfcore::pageResources(document, i).get("XObject");
        int withSettings = 0;
        for (const std::string& key : xobjects.keys())
            withSettings += xobjects.get(key)
                                .getPath("PieceInfo/ADBE_CompoundType/DocSettings")
                                .readDecoded()
                                .startsWith("\xEF\xBB\xBF<?xml");
        EXPECT_EQ(withSettings, 2) << "the watermark and the footer, each with its settings";
        qx::fxc::test::ExpectRenderedAlike(path, i);
    }
    driver->Release();
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::Watermark, nullptr);
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::HeadFoot, nullptr);
}

}  // namespace
