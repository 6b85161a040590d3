// The built qel_pnx_ui as a printing program uses it: loaded with dlopen from a folder of its
// own (a copy, with a language file beside it), its settings file made at load and deleted at
// unload, its device mode, its capabilities on a queue of a private CUPS server, and its pages
// in the property-sheet host.
#include "cups_server.h"
#include "qx_test_app.h"

#include "../fxc_printcore/stamp_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_headfoot_plugin.h"
#include "fxc_printcore/fxc_profile.h"
#include "fxc_printcore/fxc_watermark_plugin.h"
#include "fxc_printcore/fxc_window.h"
#include "platform/property_sheet_host.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using namespace qx::platform;
using qx::fxc::FXC_DEVMODE;
using qx::fxc::IFXC_CoreModule;
using qx::test::CupsServer;

// Looks up an exported name and casts it to the signature given as F. Nothing checks that the two
// agree, so the template argument at each call must match the library's own declaration. A name
// that is not exported comes back as null.
template <class F> F symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(::dlsym(library, name));
}

// Each test gets its own temporary folder with a copy of the library, a data folder and a settings
// folder, so no test sees another's files. The CUPS server is shared between tests and has its
// queues cleared and rebuilt instead. Tests call load() themselves, which lets them look at the
// folder before the library is in the process.
class PrinterUiLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        // A fatal failure in SetUp skips the test body but still runs TearDown, which therefore
        // has to cope with a library that was never loaded.
        ASSERT_TRUE(server().running()) << server().error().toStdString();
        ASSERT_TRUE(server().removeAllQueues());
        ASSERT_TRUE(
            server().addQueue(QStringLiteral("QXPdf"), QStringLiteral("QuorixPDF Printer Driver")));
        // The variables must be set before load(): the library makes its settings file while
        // loading, and settingsFiles() looks for it under this data folder.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("QX_SETTINGS_DIR", (m_dir.path() + QStringLiteral("/settings")).toUtf8());
        // The instance would otherwise outlive the test that made it, so it is dropped here, once
        // the variables point at this test's folder, and again in TearDown before that folder
        // goes.
        SettingsStore::resetInstance();
        // A copy of its own, so that this load is the library's first and its unload its last.
        const QString folder = m_dir.path() + QStringLiteral("/driver");
        ASSERT_TRUE(QDir().mkpath(folder));
        m_path = folder + QStringLiteral("/libqel_pnx_ui.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_PRINTER_UI_LIBRARY), m_path));
        // Only one page title and one check box are translated, so in a sheet this file shows as
        // "Allgemein" beside untranslated titles such as "Layout". The local QFile is flushed and
        // closed when SetUp returns, so the text is complete on disk before load() runs.
        QFile language(folder + QStringLiteral("/creator_language_de.xml"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write(
            R"(<Language><Dialogs><Dialog id="1700" text="Allgemein">)"
            R"(<Control id="1704" text="Ohne Nachfrage überschreiben"/></Dialog></Dialogs>)"
            R"(</Language>)");
    }
    void TearDown() override
    {
        // Null when load() failed or when the test already unloaded the library itself. The unload
        // happens here, before the m_dir member is destroyed and takes the library's files with
        // it.
        if (m_library)
            ::dlclose(m_library);
        SettingsStore::resetInstance();
    }
    static CupsServer& server() { return CupsServer::shared(); }
    void load()
    {
        // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL
        // keeps the library's symbols out of the global scope; this program links the same core
        // code, and the last test needs the two copies to stay apart.
        m_library = ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
    }
    QStringList settingsFiles() const
    {
        // Gives bare file names, so callers put the folder in front again. A folder that does not
        // exist yet gives an empty list, which is what the check before loading relies on.
        return QDir(m_dir.path() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator"))
            .entryList({QStringLiteral("FXCPrivate_*.ini")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    QString m_path;
    void* m_library = nullptr;
};

TEST_F(PrinterUiLibrary, ASettingsFileLivesAsLongAsTheLibrary)
{
    // Looked at before load(), so that the one file found afterwards can only come from loading
    // the library.
    EXPECT_TRUE(settingsFiles().isEmpty());
    load();
    const QStringList files = settingsFiles();
    ASSERT_EQ(files.size(), 1);
    struct stat st {};
    const QString file =
        m_dir.path() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator/") + files[0];
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto getCore = symbol<IFXC_CoreModule* (*)()>(m_library, "GetCoreModule");
    ASSERT_NE(getCore, nullptr);
    ASSERT_NE(getCore(), nullptr);
    EXPECT_EQ(QString::fromUtf16(getCore()->GetDataExchange(0)->GetFilePath()), file);
    EXPECT_NE(getCore()->GetFirstPluginPosition(), 0) << "its plug-ins registered at load";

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
    // The header is zeroed, so there is no output buffer and no mode flag: the call only reports
    // the size needed, both as its result and in cbOut.
    EXPECT_EQ(sheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header))), 740);
    EXPECT_EQ(header.cbOut, 740u);
    // Filled with a pattern so that a field left unwritten shows up: an untouched dmPaperSize
    // would read 0x5555, or 21845, and not 9.
    QByteArray devMode(740, '\x55');
    header.pdmOut = devMode.data();
    header.fMode = DM_OUT_BUFFER;
    // With DM_OUT_BUFFER the same entry point fills the buffer and returns 1, no longer the size.
    EXPECT_EQ(sheets(nullptr, UiLParam(reinterpret_cast<std::intptr_t>(&header))), 1);
    const auto* dm = reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    EXPECT_EQ(dm->pub.dmSize + dm->pub.dmDriverExtra, 740);
    EXPECT_EQ(QString::fromUtf16(dm->filePath), file) << "the path at offset 220";
    EXPECT_EQ(dm->pub.dmPaperSize, 9);
    // Device modes measure paper in tenths of a millimetre, so 2100 is the 210 mm width of A4.
    EXPECT_EQ(dm->pub.dmPaperWidth, 2100) << "the queue's A4";

    std::int32_t size = 100;
    QByteArray converted(740, '\0');
    // The size goes in as the room available and comes out as the room needed. With 100 the call
    // returns 0, raises size to 740 and leaves error 122; the repeat below passes that updated
    // size and succeeds.
    EXPECT_EQ(convert(u"QXPdf", nullptr, converted.data(), &size, 4), 0);
    EXPECT_EQ(size, 740);
    EXPECT_EQ(symbol<std::uint32_t (*)()>(m_library, "DrvGetLastError")(), 122u);
    EXPECT_EQ(convert(u"QXPdf", nullptr, converted.data(), &size, 4), 1);
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const FXC_DEVMODE*>(converted.constData())->filePath),
        file);
    // A caller's public 220-byte device mode is merged into the whole one: its Letter is kept.
    QByteArray caller(220, '\0');
    auto* pub = reinterpret_cast<FXC_DEVMODE*>(caller.data());
    pub->pub.dmSize = 220;
    // dmFields tells which members the caller really set. Only the paper size is marked, so the
    // zeros in the rest of the buffer are not settings.
    pub->pub.dmFields = qx::platform::DM_PAPERSIZE;
    pub->pub.dmPaperSize = 1;
    // Clears the result of the previous conversion, whose path would otherwise still be there to
    // satisfy the checks below. The version field is set after this, since the fill would wipe it.
    converted.fill('\0');
    reinterpret_cast<FXC_DEVMODE*>(converted.data())->pub.dmSpecVersion = 0x0401;
    size = 740;
    EXPECT_EQ(convert(u"QXPdf", caller.constData(), converted.data(), &size, 1), 1);
    const auto* merged = reinterpret_cast<const FXC_DEVMODE*>(converted.constData());
    EXPECT_EQ(merged->pub.dmSize + merged->pub.dmDriverExtra, 740);
    EXPECT_EQ(merged->pub.dmPaperSize, 1);
    EXPECT_EQ(QString::fromUtf16(merged->filePath), file);

    // A null output pointer asks only for the number of entries; the same call with a buffer then
    // fills it. The arrays below are sized for the two papers counted here.
    EXPECT_EQ(caps(printer, u"QXPdf", 2, nullptr, nullptr), 2u) << "A4 and Letter";
    std::uint16_t papers[2] = {};
    EXPECT_EQ(caps(printer, u"QXPdf", 2, papers, nullptr), 2u);
    EXPECT_EQ(papers[0], 9);
    EXPECT_EQ(papers[1], 1);
    // Each paper takes two values, width then height, so two papers need four. Letter is 8.5 by 11
    // inches, which is 215.9 by 279.4 mm, hence 2159 and 2794.
    std::int32_t sizes[4] = {};
    EXPECT_EQ(caps(printer, u"QXPdf", 3, sizes, nullptr), 2u);
    EXPECT_EQ(sizes[0], 2100);
    EXPECT_EQ(sizes[1], 2970);
    EXPECT_EQ(sizes[2], 2159);
    EXPECT_EQ(sizes[3], 2794);
    // Names come in fixed slots of 64 characters, so the second one starts at character 64 however
    // short the first is.
    char16_t names[2][64] = {};
    caps(printer, u"QXPdf", 16, names, nullptr);
    EXPECT_EQ(QString::fromUtf16(names[0]), QStringLiteral("A4"));
    EXPECT_EQ(QString::fromUtf16(names[1]), QStringLiteral("Letter"));
    EXPECT_EQ(caps(printer, u"QXPdf", 1, nullptr, nullptr), 0x0781FF5Fu);
    // This is -1 seen as an unsigned value.
    EXPECT_EQ(caps(printer, u"QXPdf", 8, nullptr, nullptr), 0xFFFFFFFFu);
    // The handle must be closed while the library is still loaded, because the function that
    // closes it lives there. The core and every function pointer fetched above are dead after the
    // unload.
    close(printer);

    ::dlclose(m_library);
    // Keeps TearDown from closing the same handle a second time.
    m_library = nullptr;
    EXPECT_TRUE(settingsFiles().isEmpty()) << "deleted at unload";
}

TEST_F(PrinterUiLibrary, TheHostShowsThePlugInsPages)
{
    load();
    IFXC_CoreModule* core = symbol<IFXC_CoreModule* (*)()>(m_library, "GetCoreModule")();
    ASSERT_NE(core, nullptr);
    auto open = symbol<UiOpenPrinterProc>(m_library, kDrvOpenPrinter);
    UiHandle printer = open(u"QXPdf", 0);
    PropertySheetHost host;
    QByteArray devMode;
    ASSERT_TRUE(
        host.begin(symbol<UiDocumentPropertySheetsProc>(m_library, kDrvDocumentPropertySheets),
            printer, QStringLiteral("QXPdf"), devMode));
    QStringList titles;
    for (int i = 0; i < host.pageCount(); ++i)
        titles << host.pageTitle(i);
    // The other plug-ins' pages come between Document Info and Security.
    const QStringList own = {QStringLiteral("Allgemein"), QStringLiteral("Layout"),
        QStringLiteral("Fonts"), QStringLiteral("DocumentInfo"), QStringLiteral("Security"),
        QStringLiteral("About")};
    // Keeps the host's order while dropping the titles of other plug-ins, so one comparison
    // catches a missing, repeated or misplaced page.
    QStringList seen;
    for (const QString& t : titles)
        if (own.contains(t))
            seen << t;
    EXPECT_EQ(seen, own) << titles.join(u',').toStdString();
    EXPECT_EQ(titles.last(), QStringLiteral("About")) << "the About page last";
    EXPECT_EQ(core->GetPrinterInfo()->noOutputDevMode, 0);
    EXPECT_EQ(QString::fromUtf16(core->GetPrinterInfo()->printerName), QStringLiteral("QXPdf"));
    QCheckBox* overwrite = nullptr;
    for (QCheckBox* box : host.page(0)->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Ohne Nachfrage überschreiben"))
            overwrite = box;
    EXPECT_NE(overwrite, nullptr) << "the language file beside the library";
    const auto* dm = reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    const QString file = QString::fromUtf16(core->GetDataExchange(0)->GetFilePath());
    EXPECT_EQ(QString::fromUtf16(dm->filePath), file);

    // PDF/A-1b embeds every font and leaves no encryption; then password encryption.
    auto* tabs = host.tabs();
    // Also brings the page to the front, which is why some calls below ignore the result: the test
    // moves between tabs as a user would before it reads or changes a control.
    auto find = [&](const QString& title) -> QWidget* {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) {
                tabs->setCurrentIndex(i);
                return tabs->widget(i);
            }
        return nullptr;
    };
    auto control = [](QWidget* page, int id) { return qx::fxc::GetDlgItem(page, id); };
    host.show();
    QWidget* general = find(QStringLiteral("Allgemein"));
    ASSERT_NE(general, nullptr);
    // The first click turns PDF/A-1b on, and its effect is read on two other pages: 1602 becomes
    // checked and the 1302 list is disabled. The second click on 1712 takes it back, so that
    // encryption can be chosen.
    qobject_cast<QAbstractButton*>(control(general, 1712))->click();
    QWidget* fonts = find(QStringLiteral("Fonts"));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(control(fonts, 1602))->isChecked());
    QWidget* security = find(QStringLiteral("Security"));
    auto* types = qobject_cast<QComboBox*>(control(security, 1302));
    EXPECT_FALSE(types->isEnabled());
    find(QStringLiteral("Allgemein"));
    qobject_cast<QAbstractButton*>(control(general, 1712))->click();
    find(QStringLiteral("Security"));
    EXPECT_TRUE(types->isEnabled());
    types->setCurrentIndex(1);
    for (int box : {1202, 1208})
        qobject_cast<QAbstractButton*>(control(security, box))->click();
    // Each password is typed into two fields with the same text: "u1" is expected back as
    // UserPassword and "o1" as OwnerPassword.
    const std::pair<int, const char*> texts[] = {
        {1204, "u1"}, {1206, "u1"}, {1210, "o1"}, {1212, "o1"}};
    for (const auto& [id, text] : texts)
        qobject_cast<QLineEdit*>(control(security, id))->setText(QString::fromUtf8(text));
    qobject_cast<QComboBox*>(control(security, 1214))->setCurrentIndex(0);
    QPushButton* ok = nullptr;
    for (QPushButton* b : host.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(host.result(), QDialog::Accepted);
    // Reads the settings file from disk through this program's own profile code, not through the
    // library. The default is empty, so a key that was never written fails the comparisons.
    auto value = [&file](const char16_t* key) {
        char16_t out[1024] = {};
        qx::fxc::GetPrivateProfileStringW(u"Security", key, u"", out, 1024, file);
        return QString::fromUtf16(out);
    };
    EXPECT_EQ(value(u"EncryptType"), QStringLiteral("1"));
    // Sealed for the user, never in the clear.
    EXPECT_EQ(qx::fxc::OpenSecret(value(u"UserPassword").mid(1).chopped(1)), QStringLiteral("u1"));
    // The stored value sits in brackets, as in "[sealed:...]"; mid(1) drops the first character
    // and chopped(1) the last before the secret is opened.
    EXPECT_EQ(qx::fxc::OpenSecret(value(u"OwnerPassword").mid(1).chopped(1)), QStringLiteral("o1"));
    EXPECT_TRUE(value(u"UserPassword").startsWith(QStringLiteral("[sealed:")));
    EXPECT_EQ(value(u"PrintAllow"), QStringLiteral("0"));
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
        // The inner block ends the host's life before the printer handle is closed, and both
        // before the driver's side begins.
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
        // Gives -1 for an unknown title, so the callers assert that the index is at least 0 before
        // they use it.
        auto pageNamed = [&](const QString& title) {
            for (int i = 0; i < host.pageCount(); ++i)
                if (host.pageTitle(i) == title)
                    return i;
            return -1;
        };
        const int marks = pageNamed(QStringLiteral("Watermarks"));
        ASSERT_GE(marks, 0);
        click(marks, 2101);
        click(marks, 2103);
        type(marks, 2114, QStringLiteral("DRAFT"));
        type(marks, 2122, QStringLiteral("45"));
        const int lines = pageNamed(QStringLiteral("Headers/Footers"));
        ASSERT_GE(lines, 0);
        click(lines, 2001);
        click(lines, 2012);
        // The text between the marks is a page number token; the stamped pages are expected to
        // read "page 1", "page 2" and "page 3".
        type(lines, 2017, QStringLiteral("<<page 1>>"));
        host.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(host.result(), QDialog::Accepted);
        EXPECT_EQ(host.end(), 1);
    }
    symbol<UiClosePrinterProc>(m_library, kDrvClosePrinter)(printer);
    // The library deletes this file when it unloads, so it has to stay loaded until the stamping
    // below is done; TearDown unloads it.
    const QString store = QString::fromUtf16(core->GetDataExchange(0)->GetFilePath());

    // The driver's side: its own core on the job's settings file, its plug-ins in its order.
    qx::fxc::CFXC_Resources resources;
    IFXC_CoreModule* driver = qx::fxc::GetCoreModuleInstance(resources.Instance());
    // Two separate cores live in this process, the library's and this program's. Were they the
    // same object, the plug-ins would simply see the sheet's state in memory and the trip through
    // the file would prove nothing.
    ASSERT_NE(driver, core);
    driver->GetDataExchange(0)->SetFilePath(store.toStdU16String().c_str());
    ASSERT_EQ(QString::fromUtf16(driver->GetDataExchange(0)->GetFilePath()), store);
    driver->GetPrinterInfo();
    // Both factories must be set before DriverPluginFactories() is asked for its list. The setting
    // outlasts this test's core, so it is undone at the end.
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::Watermark, &qx::fxc::RegisterWaterMarkModule);
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::HeadFoot, &qx::fxc::RegisterHeadFootModule);
    for (qx::fxc::FXC_PluginFactory make : qx::fxc::DriverPluginFactories())
        if (qx::fxc::IFXC_PluginModule* plugin = make(resources.Instance()))
            driver->RegisterPlugin(plugin);
    qx::pdfcore::Document document = qx::fxc::test::MakeStampPdf({3});
    int position = driver->GetFirstPluginPosition();
    int enabled = 0;
    // GetNextPlugin returns the plug-in at the position and moves the position on, with 0 meaning
    // the end.
    while (position) {
        qx::fxc::IFXC_PluginModule* plugin = driver->GetNextPlugin(position);
        if (plugin->IsEnabled()) {
            ++enabled;
            plugin->ProcessDocument(&document, 0, 0);
        }
    }
    // Exactly the two plug-ins switched on in the sheet are enabled, which shows that their state
    // was read from the stored file.
    EXPECT_EQ(enabled, 2);
    const QString path = qx::fxc::test::SaveStamped(document, m_dir.path() + "/job.pdf");
    EXPECT_EQ(qx::fxc::test::QpdfCheck(path), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Two independent programs read the text back, so the result does not hang on how one of
        // them treats stamped content.
        for (const QString& tool : {QStringLiteral("pdftotext"), QStringLiteral("mutool")}) {
            const QString text = qx::fxc::test::PageText(tool, path, i);
            // pdftotext gives a turned word a letter a line.
            EXPECT_TRUE(QString(text).remove(u'\n').contains(QStringLiteral("DRAFT")))
                << tool.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("page %1").arg(i + 1))) << tool.toStdString();
        }
        const qx::pdfcore::Object xobjects = qx::pdfcore::pageResources(document, i).get("XObject");
        int withSettings = 0;
        // Each startsWith adds 0 or 1, so the sum counts the page's XObjects that carry a settings
        // stream. The stream must open with the UTF-8 byte order mark, EF BB BF, directly followed
        // by the XML declaration.
        for (const std::string& key : xobjects.keys())
            withSettings += xobjects.get(key)
                                .getPath("PieceInfo/ADBE_CompoundType/DocSettings")
                                .readDecoded()
                                .startsWith("\xEF\xBB\xBF<?xml");
        EXPECT_EQ(withSettings, 2) << "the watermark and the footer, each with its settings";
        qx::fxc::test::ExpectRenderedAlike(path, i);
    }
    // The core is released first; then the factories go back to null so that later tests in this
    // process do not inherit them.
    driver->Release();
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::Watermark, nullptr);
    qx::fxc::SetPluginFactory(qx::fxc::FXC_Plugin::HeadFoot, nullptr);
}

}  // namespace
