// The base pages (General, Layout, Fonts, Document Info, About) and the Security page with its
// password and certificate dialogs in the property-sheet host, with pages 6 and 7 of the test
// recording the page messages; what OK writes to the settings file, and the files and envelopes
// made from it.
#include "fxc_fixture.h"

#include "../security/cert_pdf.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "fxc_printcore/fxc_profile.h"
#include "fxc_printcore/fxc_security_module.h"
#include "fxc_printcore/fxc_ui_base_module.h"
#include "fxc_printcore/fxc_window.h"

#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/cert_viewer.h"
#include "platform/prompts.h"
#include "platform/property_sheet_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <openssl/cms.h>

namespace qx::fxc::test {
namespace {

using namespace qx::platform;

// Both instantiations of RecordingPage append to this one list, so it shows the order in which
// messages reach pages 6 and 7; a static member of the template would give each Id a list of its
// own. Entries read "page:message:wParam", such as "7:2027:13". It outlives a test, so SetUp has
// to empty it.
QStringList& messageLog()
{
    static QStringList log;
    return log;
}

// Pages 6 and 7 of the test: they record the page messages that reach them.
template <int Id> class RecordingPage : public CFXC_PropertyPageOf<RecordingPage<Id>> {
public:
    // The template id is derived from the page id, 3906 for page 6 and 3907 for page 7, so the two
    // instantiations register different dialogs. The same number goes to the base class and to
    // AddTemplate; if they differed, the page would name a template that was not registered here.
    explicit RecordingPage(HINSTANCE instance)
        : CFXC_PropertyPageOf<RecordingPage<Id>>(instance, nullptr, 3900 + Id)
    {
        CFXC_Resources::Of(instance)->AddTemplate(3900 + Id, [](QWidget* d) {
            (new QVBoxLayout(d))->addWidget(new QLabel(QStringLiteral("Page %1").arg(Id), d));
        });
    }
    int GetPageId() override { return Id; }
    // Listens without consuming: whatever is logged still goes on to the base handler, and its
    // result is what the caller gets.
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override
    {
        // The range check keeps ordinary window messages out of the log, so tests can compare the
        // whole list for equality. That comparison also catches a message sent twice or in another
        // order.
        if (msg >= WM_PAGE_EMBEDALLFONTS && msg <= WM_PAGE_PDFVERSION)
            messageLog() << QStringLiteral("%1:%2:%3").arg(Id).arg(msg).arg(w);
        return CFXC_PropertyPage::WindowProc(window, msg, w, l, result);
    }

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Page %1").arg(Id); }
};

// Fixture for the sheet tests. SetUp builds the modules and pages without any window; open() then
// shows the sheet, and the helpers drive it by page id and control id as a user would. Results are
// read back from three places: the settings file (fileValue, fileStruct), the device mode (dm) and
// the recorded message boxes (boxes).
class PropertyPages : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        messageLog().clear();
        // Sizes are in tenths of a millimetre: 2159 by 2794 is 215.9 by 279.4 mm. With a fixed
        // list, the form indexes used by the layout test do not depend on the machine.
        CFXC_Printer::SetFormsForTesting(std::vector<FXC_Form> {
            {QStringLiteral("Letter"), 2159, 2794, 1}, {QStringLiteral("A4"), 2100, 2970, 9}});
        HINSTANCE instance = GetPrintModule()->Instance();
        core = GetCoreModuleInstance(instance);
        ASSERT_NE(core, nullptr);
        // Unsorted on purpose, with Arial twice and one "@" vertical face, so that the Fonts page
        // has to sort, drop the duplicate and leave the vertical face out. Three of the five names
        // remain.
        static_cast<CFXC_CoreModule*>(core)->SetFaceNamesForTesting({QStringLiteral("Arial"),
            QStringLiteral("@MS Gothic"), QStringLiteral("Times New Roman"),
            QStringLiteral("Courier New"), QStringLiteral("Arial")});
        // Creates the file whose path fileValue later reads from; data exchange 0 is the one used
        // throughout these tests.
        ASSERT_TRUE(core->GetDataExchange(0)->CreateSettingsFile());
        core->RegisterPlugin(RegisterUIBaseModule(instance));
        core->RegisterPlugin(RegisterSecurityModule(instance));
        UIBaseModule()->CreatePages(nullptr);
        // The sheet gets plain pointers while the fixture keeps ownership, so these two pages live
        // until the fixture object itself is destroyed, after TearDown has released the core.
        watermarks = std::make_unique<RecordingPage<6>>(instance);
        headers = std::make_unique<RecordingPage<7>>(instance);
        core->GetPropertySheet()->AddPage(watermarks.get());
        core->GetPropertySheet()->AddPage(headers.get());
        SecurityModule()->CreatePages(nullptr);
        // Loads the defaults once the pages exist. A test that changes a per-user setting
        // afterwards has to load that page's defaults again before open().
        UIBaseModule()->LoadDefaults();
        printer = CFXC_Printer::Open(QStringLiteral("QXPdf"), true);
        ASSERT_NE(printer, nullptr);
    }
    // Runs even when an ASSERT in SetUp failed, hence the test for a core module. The dialog goes
    // first, taking the sheet with it as its child, while the core and its pages still exist; the
    // core is released next and the print module after it.
    void TearDown() override
    {
        owner.reset();
        if (GetCoreModule())
            GetCoreModule()->Release();
        DeletePrintModule();
        FxcFixture::TearDown();
    }
    // The sheet, as a print dialog's child with a Cancel button of its own.
    void open()
    {
        // Assigning a new owner destroys an earlier one together with its sheet, and host is then
        // replaced below. Until open() has run, host is null and the control helpers cannot be
        // used.
        owner = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(owner.get());
        ownerCancel = new QPushButton(QStringLiteral("Cancel"), owner.get());
        // Rejecting the owner stands for cancelling the print dialog around the sheet, which is a
        // different event from the sheet's own Cancel.
        QObject::connect(ownerCancel, &QPushButton::clicked, owner.get(), &QDialog::reject);
        layout->addWidget(ownerCancel);
        owner->show();
        host = new PropertySheetHost(owner.get());
        // The host hands over a generic sheet structure; the document property header travels in
        // its lParamInit and is cast back here for DocumentPropertySheets.
        const auto proc = [](UiPropSheetInfo* i, UiLParam) {
            return DocumentPropertySheets(
                i, reinterpret_cast<UiDocumentPropertyHeader*>(i->lParamInit));
        };
        ASSERT_TRUE(host->begin(proc, ToHandle(printer.get()), QStringLiteral("QXPdf"), devMode));
        host->show();
        host->activateWindow();
        // Focus changes take effect only in an active window. Without this wait, the edits that
        // are corrected when they lose focus and the checks on QApplication::focusWidget() would
        // depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }
    HWND page(int id) const { return core->GetPropertySheet()->GetPageWindow(id); }
    // Brings the page to the front before looking the control up, so clicks land on a visible
    // widget and isVisible() speaks of the control, not of a hidden tab. The switch is a side
    // effect even when a test merely reads a value. A missing control, or one of another widget
    // class, fails the test and comes back as null.
    template <class T> T* ctl(int pageId, int id) const
    {
        show(pageId);
        auto* w = qobject_cast<T*>(GetDlgItem(page(pageId), id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    void show(int pageId) const { host->tabs()->setCurrentWidget(page(pageId)); }
    void click(int pageId, int id) const
    {
        auto* button = ctl<QAbstractButton>(pageId, id);
        // Clicks near the left edge, where a check box or radio button has its indicator. Qt
        // ignores clicks outside the indicator and label, so the centre of a button stretched
        // across the page could miss.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Types key by key, so the edit's handlers see each intermediate text: "2400" passes through
    // "2", "24" and "240". The old text is selected and deleted first. For an editable combo box
    // the keys go to its inner line edit.
    void type(int pageId, int id, const QString& text) const
    {
        QWidget* w = ctl<QWidget>(pageId, id);
        if (auto* box = qobject_cast<QComboBox*>(w))
            w = box->lineEdit();
        auto* edit = qobject_cast<QLineEdit*>(w);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void choose(int pageId, int id, int index) const
    {
        // currentIndexChanged is emitted just when the index differs from the present one, so
        // choosing the entry already shown triggers no handler.
        ctl<QComboBox>(pageId, id)->setCurrentIndex(index);
    }
    // Searches below the sheet only. The owner's Cancel button is the sheet's sibling, not its
    // child, so asking for "Cancel" finds the sheet's own. Gives null when no button has the text.
    QPushButton* hostButton(const QString& text) const
    {
        for (QPushButton* b : host->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    void pressOk() const { QTest::mouseClick(hostButton(QStringLiteral("OK")), Qt::LeftButton); }
    QString fileValue(const char16_t* section, const char16_t* key) const
    {
        char16_t out[4096] = {};
        GetPrivateProfileStringW(section, key, u"<none>", out, 4096,
            QString::fromUtf16(core->GetDataExchange(0)->GetFilePath()));
        return QString::fromUtf16(out);
    }
    // Reads a binary record of a known size from the Security section. A failed read gives an
    // empty array, so callers check the size before they take the bytes apart.
    QByteArray fileStruct(const char16_t* key, int size) const
    {
        QByteArray out(size, '\0');
        if (!core->GetDataExchange(0)->ReadStruct(u"Security", key, out.data(), FX_DWORD(size)))
            return {};
        return out;
    }
    const FXC_DEVMODE* dm() const
    {
        // A view into devMode's bytes, not a copy: it is valid until the array is changed or
        // reallocated. Code that compares before and after an Apply must copy the structure first.
        return reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    }
    // The message boxes shown so far, by text.
    QStringList boxes() const
    {
        QStringList out;
        for (const PromptRecord& r : prompter.records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }

    // Not owned by a smart pointer: TearDown releases the module through GetCoreModule().
    IFXC_CoreModule* core = nullptr;
    std::unique_ptr<CFXC_Printer> printer;
    std::unique_ptr<RecordingPage<6>> watermarks;
    std::unique_ptr<RecordingPage<7>> headers;
    std::unique_ptr<QDialog> owner;
    QPushButton* ownerCancel = nullptr;
    // Owned by owner as a Qt child, so it dangles as soon as owner is reset.
    PropertySheetHost* host = nullptr;
    QByteArray devMode;
    // Has to stay declared before scope, which takes its address: members are destroyed in reverse
    // order, so the scope ends while the prompter still exists.
    ScriptedPrompter prompter;
    ScopedPrompter scope {&prompter};
};

// Opening the sheet is enough to put the General and DocumentInfo values in the file, with no OK
// pressed. The expected order also places About behind pages 6, 7 and Security, which SetUp adds
// after the base pages.
TEST_F(PropertyPages, TheSheetShowsThePagesInTheirOrder)
{
    open();
    QStringList titles;
    for (int i = 0; i < host->pageCount(); ++i)
        titles << host->pageTitle(i);
    EXPECT_EQ(titles,
        (QStringList {QStringLiteral("General"), QStringLiteral("Layout"), QStringLiteral("Fonts"),
            QStringLiteral("DocumentInfo"), QStringLiteral("Page 6"), QStringLiteral("Page 7"),
            QStringLiteral("Security"), QStringLiteral("About")}));
    EXPECT_EQ(fileValue(u"General", u"PDFVersion"), QStringLiteral("17")) << "defaults copied";
    EXPECT_EQ(fileValue(u"DocumentInfo", u"IsAddDocInfo"), QStringLiteral("0"));
    auto* fonts = ctl<QTreeWidget>(kFontsPage, 1608);
    QStringList names;
    for (int i = 0; i < fonts->topLevelItemCount(); ++i)
        names << fonts->topLevelItem(i)->text(0);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Arial"), QStringLiteral("Courier New"),
            QStringLiteral("Times New Roman")}))
        << "sorted, once each, no vertical fonts";
    EXPECT_EQ(ctl<QLineEdit>(kDocumentInfoPage, 1513)->text(),
        QStringLiteral("BrevikPDF Creator Version 3.1.4.0816"));
    EXPECT_FALSE(ctl<QLineEdit>(kDocumentInfoPage, 1513)->isEnabled());
}

// The upper limit holds while typing, the lower one when the edit loses focus: on the way to "150"
// the text is "1" and "15", which an immediate minimum of 72 would spoil. So "3000" becomes 2400
// at once, or "2400" becomes 300 with box 1711 checked, while "50" turns into 72 after the focus
// has moved.
TEST_F(PropertyPages, TheResolutionEditKeepsToItsLimits)
{
    struct Case {
        bool gdiPunt;
        const char* typed;
        const char* shown;
        bool loseFocus;
    };
    const Case cases[] = {{true, "2400", "300", false}, {false, "3000", "2400", false},
        {false, "50", "72", true}, {false, "6x0", "60", false}, {true, "150", "150", true}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* punt = ctl<QCheckBox>(kGeneralPage, 1711);
        // The cases share one sheet and a click toggles, so the box is clicked only when its state
        // differs from what the case needs.
        if (punt->isChecked() != c.gdiPunt)
            click(kGeneralPage, 1711);
        type(kGeneralPage, 1710, QString::fromUtf8(c.typed));
        if (c.loseFocus)
            ctl<QWidget>(kGeneralPage, 1702)->setFocus();
        EXPECT_EQ(ctl<QComboBox>(kGeneralPage, 1710)->currentText().toStdString(), c.shown);
        EXPECT_EQ(ctl<QComboBox>(kGeneralPage, 1710)->count(), c.gdiPunt ? 5 : 8);
    }
    // Box 1711 is still checked from the last case, with its limit of 300, so 200 passes unchanged
    // into the device mode on Apply.
    type(kGeneralPage, 1710, QStringLiteral("200"));
    QTest::mouseClick(host->applyButton(), Qt::LeftButton);
    EXPECT_EQ(dm()->pub.dmPrintQuality, 200);
}

// Follows the effects between pages in both directions: General sends version and PDF/A changes to
// the others, and a choice on Fonts switches PDF/A off again on General.
TEST_F(PropertyPages, VersionAndPdfAReachTheOtherPages)
{
    open();
    choose(kGeneralPage, 1717, 4);
    EXPECT_EQ(ctl<QComboBox>(kGeneralPage, 1717)->currentText(), QStringLiteral("1.3"));
    // The version travels without its dot, 1.3 as 13, and page 7 is expected to hear it before
    // page 6.
    EXPECT_EQ(
        messageLog(), (QStringList {QStringLiteral("7:2027:13"), QStringLiteral("6:2027:13")}));
    EXPECT_FALSE(ctl<QComboBox>(kSecurityPage, 1302)->isEnabled()) << "page 8 got 13 too";
    choose(kGeneralPage, 1717, 0);
    EXPECT_TRUE(ctl<QComboBox>(kSecurityPage, 1302)->isEnabled());

    // Going back to the first version entry was logged as well; the list is emptied so that the
    // PDF/A messages stand alone.
    messageLog().clear();
    click(kGeneralPage, 1712);
    EXPECT_EQ(messageLog(), (QStringList {QStringLiteral("7:2025:1"), QStringLiteral("6:2025:1")}));
    EXPECT_TRUE(ctl<QRadioButton>(kFontsPage, 1602)->isChecked());
    auto* fonts = ctl<QTreeWidget>(kFontsPage, 1608);
    EXPECT_FALSE(fonts->isEnabled());
    for (int i = 0; i < fonts->topLevelItemCount(); ++i)
        EXPECT_EQ(fonts->topLevelItem(i)->checkState(0), Qt::Checked);
    EXPECT_FALSE(ctl<QComboBox>(kSecurityPage, 1302)->isEnabled());

    messageLog().clear();
    // The reverse path: choosing 1603 unchecks the PDF/A box on the other page, and the recording
    // pages are told with a wParam of 0. The encryption list becomes usable again.
    click(kFontsPage, 1603);
    EXPECT_FALSE(ctl<QCheckBox>(kGeneralPage, 1712)->isChecked());
    EXPECT_EQ(messageLog(), (QStringList {QStringLiteral("7:2025:0"), QStringLiteral("6:2025:0")}));
    EXPECT_TRUE(ctl<QComboBox>(kSecurityPage, 1302)->isEnabled());

    click(kFontsPage, 1604);
    // Row 1 of the sorted list is Courier New, so the face list stored with the printer after
    // Apply holds the other two names.
    ctl<QTreeWidget>(kFontsPage, 1608)->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(host->applyButton(), Qt::LeftButton);
    QByteArray faces;
    ASSERT_TRUE(GetPrinterDriverData(printer.get(), u"FFaces", faces));
    EXPECT_EQ(DecodeFontFaces(faces),
        (QStringList {QStringLiteral("Arial"), QStringLiteral("Times New Roman")}));
    EXPECT_EQ(fileValue(u"Font", u"Embed"), QStringLiteral("1"));
}

TEST_F(PropertyPages, TheLayoutEditsClampAndConvert)
{
    // SetUp has already loaded the defaults, so the changed unit counts only after the Layout page
    // loads them again, and that must come before open().
    WriteUserDwordSetting(u"UOM", 0);
    UIBaseModule()->Layout()->LoadDefaults();
    open();
    EXPECT_EQ(ctl<QComboBox>(kLayoutPage, 1802)->currentText(), QStringLiteral("A4"))
        << "the locale's form";
    EXPECT_FALSE(ctl<QLineEdit>(kLayoutPage, 1815)->isEnabled());
    // The size edits are disabled while a named form is chosen; the custom entry at index 0 opens
    // them for the steps below.
    choose(kLayoutPage, 1802, 0);
    EXPECT_EQ(ctl<QComboBox>(kLayoutPage, 1802)->currentText(), QStringLiteral("Custom-size Form"));
    EXPECT_EQ(ctl<QComboBox>(kLayoutPage, 1802)->itemText(1), QStringLiteral("A4"));
    // In inches. A value outside the limits is replaced by the limit with two decimals, whereas an
    // accepted value keeps the text as typed: "8.5" does not become "8.50".
    const std::pair<const char*, const char*> clamps[] = {
        {"0.2", "0.39"}, {"45", "44.00"}, {"8.5", "8.5"}};
    for (const auto& [typed, shown] : clamps) {
        SCOPED_TRACE(typed);
        type(kLayoutPage, 1815, QString::fromUtf8(typed));
        // Moving to the other size edit makes 1815 lose the focus, which is when its limits are
        // applied.
        ctl<QWidget>(kLayoutPage, 1814)->setFocus();
        EXPECT_EQ(ctl<QLineEdit>(kLayoutPage, 1815)->text(), QString::fromUtf8(shown));
    }
    type(kLayoutPage, 1814, QStringLiteral("11"));
    // Switching the unit converts both edits: 8.5 x 25.4 = 215.90 and 11 x 25.4 = 279.40.
    choose(kLayoutPage, 1807, 2);
    EXPECT_EQ(ctl<QLineEdit>(kLayoutPage, 1815)->text(), QStringLiteral("215.90"));
    EXPECT_EQ(ctl<QLineEdit>(kLayoutPage, 1814)->text(), QStringLiteral("279.40"));
    EXPECT_EQ(ctl<QLabel>(kLayoutPage, 1813)->text(), QStringLiteral("Millimeter"));

    // Copied by value, because dm() points into the bytes that Apply may rewrite.
    const FXC_DEVMODE before = *dm();
    // The focus stays in the edit here, so "5" is still shown when Apply is pressed. Apply then
    // has to leave paper size, width, length and form name as they were.
    type(kLayoutPage, 1815, QStringLiteral("5"));
    EXPECT_EQ(ctl<QLineEdit>(kLayoutPage, 1815)->text(), QStringLiteral("5"));
    QTest::mouseClick(host->applyButton(), Qt::LeftButton);
    EXPECT_EQ(dm()->pub.dmPaperSize, before.pub.dmPaperSize) << "5 mm is no paper";
    EXPECT_EQ(dm()->pub.dmPaperWidth, before.pub.dmPaperWidth);
    EXPECT_EQ(dm()->pub.dmPaperLength, before.pub.dmPaperLength);
    EXPECT_EQ(QString::fromUtf16(dm()->pub.dmFormName), QString::fromUtf16(before.pub.dmFormName));

    // The device mode counts tenths of a millimetre: 100 mm gives 1000, and the 279.40 mm kept
    // from before gives 2794. Landscape is carried by dmOrientation alone; width and length are
    // not exchanged.
    type(kLayoutPage, 1815, QStringLiteral("100"));
    click(kLayoutPage, 1817);
    QTest::mouseClick(host->applyButton(), Qt::LeftButton);
    EXPECT_EQ(dm()->pub.dmPaperSize, 256);
    EXPECT_EQ(dm()->pub.dmPaperWidth, 1000);
    EXPECT_EQ(dm()->pub.dmPaperLength, 2794);
    EXPECT_EQ(dm()->pub.dmOrientation, 2);
    EXPECT_EQ(QString::fromUtf16(dm()->pub.dmFormName), QStringLiteral("Custom-size Form"));
}

// Saving as default is on when the sheet opens, so plain OK writes the per-user values too. The
// file gets a value for EncryptType as well, 0, although the Security page was never touched.
TEST_F(PropertyPages, OkWithSaveAsDefaultWritesThePerUserValues)
{
    open();
    click(kGeneralPage, 1704);
    click(kDocumentInfoPage, 1514);
    type(kDocumentInfoPage, 1508, QStringLiteral("Quarterly"));
    pressOk();
    EXPECT_EQ(host->result(), QDialog::Accepted);
    // The fallback 7 is returned when nothing is stored; as the stored values here are 0 or 1,
    // getting one of them proves that the setting was written.
    EXPECT_EQ(ReadUserDwordSetting(u"Overwrite", 7), 0u);
    EXPECT_EQ(ReadUserDwordSetting(u"AddDocInfo", 7), 1u);
    char16_t title[64] = {};
    ReadUserMultiStringSetting(u"DocTile", title, 64, u"");
    EXPECT_EQ(QString::fromUtf16(title), QStringLiteral("Quarterly"));
    // The settings file holds text in square brackets, while the per-user value read just above
    // has none.
    EXPECT_EQ(fileValue(u"DocumentInfo", u"Title"), QStringLiteral("[Quarterly]"));
    EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("0"));
}

TEST_F(PropertyPages, CancelOrSaveAsDefaultOffWritesNoPerUserValue)
{
    // Two runs within one SetUp: first the sheet's Cancel, then OK with box 1713 switched off.
    // Either way the read must fall back to 7, meaning nothing was stored.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        open();
        click(kGeneralPage, 1704);
        if (!cancel)
            click(kGeneralPage, 1713);
        QTest::mouseClick(
            hostButton(cancel ? QStringLiteral("Cancel") : QStringLiteral("OK")), Qt::LeftButton);
        EXPECT_FALSE(host->isVisible());
        EXPECT_EQ(ReadUserDwordSetting(u"Overwrite", 7), 7u);
        // The fixture is not rebuilt between the runs, so the sheet is ended and its owner
        // destroyed here before open() makes the next pair.
        host->end();
        owner.reset();
    }
}

// Encryption choices depend on the PDF version and on PDF/A. A choice the new version cannot carry
// falls back to none, and encryption chosen earlier must not reach the file once PDF/A is on.
TEST_F(PropertyPages, SecurityFollowsVersionAndPdfA)
{
    open();
    auto* types = ctl<QComboBox>(kSecurityPage, 1302);
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_FALSE(ctl<QCheckBox>(kSecurityPage, 1202)->isEnabled()) << "no encryption chosen";
    choose(kSecurityPage, 1302, 2);
    EXPECT_TRUE(ctl<QWidget>(kSecurityPage, 1107)->isVisible());
    EXPECT_FALSE(ctl<QWidget>(kSecurityPage, 1202)->isVisible());
    // The steps build on one another. Starting from certificates (index 2), 1.5 keeps the choice
    // but offers no AES; 1.4 drops it to 0; 1.3 disables the list; 1.6 enables it again, still at
    // 0, with AES available.
    const struct {
        int versionIndex;
        int selection;
        bool comboEnabled;
        bool aesEnabled;
    } steps[] = {{2, 2, true, false}, {3, 0, true, false}, {4, 0, false, false},
        {1, 0, true, true}};  // 1.5, 1.4, 1.3, 1.6
    for (const auto& s : steps) {
        SCOPED_TRACE(s.versionIndex);
        choose(kGeneralPage, 1717, s.versionIndex);
        EXPECT_EQ(types->currentIndex(), s.selection);
        EXPECT_EQ(types->isEnabled(), s.comboEnabled);
        if (!s.comboEnabled)
            continue;
        choose(kSecurityPage, 1302, 1);
        EXPECT_EQ(ctl<QWidget>(kSecurityPage, 1221)->isEnabled(), s.aesEnabled);
        choose(kSecurityPage, 1302, 2);
        // The certificate option is looked at just for 1.5 and 1.6, since the step to 1.4 expects
        // the certificate choice to be gone.
        if (s.versionIndex <= 2)
            EXPECT_EQ(ctl<QWidget>(kSecurityPage, 1116)->isEnabled(), s.aesEnabled);
    }
    choose(kSecurityPage, 1302, 1);
    click(kSecurityPage, 1202);
    type(kSecurityPage, 1204, QStringLiteral("u1"));
    type(kSecurityPage, 1206, QStringLiteral("u1"));
    // The passwords are complete and valid at this point, so OK succeeds; what keeps them out of
    // the file is the PDF/A box.
    click(kGeneralPage, 1712);
    EXPECT_FALSE(types->isEnabled());
    pressOk();
    EXPECT_EQ(host->result(), QDialog::Accepted);
    EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("0")) << "PDF/A-1b";
    EXPECT_EQ(fileValue(u"Security", u"UserPassword"), QStringLiteral("<none>"));
}

// Goes through the checks OK makes for password encryption. For a failing one the sheet stays open
// with a single warning, the focus goes to the edit to correct, the rejected entries are emptied,
// and the file stays untouched.
TEST_F(PropertyPages, PasswordChecksKeepTheSheetOpen)
{
    // message is the id of the expected text. A focus of 0 means that the focus is not checked,
    // and emptied lists the edits that must be blank afterwards.
    struct Case {
        const char* name;
        bool open, restrict;
        QString openText, openRepeat, permText, permRepeat;
        int message;
        int focus;
        std::vector<int> emptied;
    };
    // U+0100 is the first character beyond the allowed range, so this sits right on the boundary.
    // Both edits get the same text, so the character check is met and not the one for a differing
    // repeat.
    const QString wide = QString(QChar(0x0100)) + QStringLiteral("x");
    const Case cases[] = {
        {"nothing required", false, false, {}, {}, {}, {}, 2217, 0, {}},
        {"only the permission one typed", true, true, {}, {}, "o1", "o1", 2219, 1204, {1204}},
        {"open password above U+00FF", true, false, wide, wide, {}, {}, 2218, 1204, {1204, 1206}},
        {"permission password above U+00FF", false, true, {}, {}, wide, wide, 2218, 1210,
            {1210, 1212}},
        {"repeat differs", true, false, "u1", "u2", {}, {}, 2220, 1206, {1206}},
        {"no permission password", false, true, {}, {}, {}, {}, 2221, 1210, {}},
        {"permission repeat differs", false, true, {}, {}, "o1", "o2", 2220, 1212, {1212}},
        {"identical", true, true, "same", "same", "same", "same", 2222, 0, {}},
    };
    open();
    choose(kSecurityPage, 1302, 1);
    // Return presses the default OK button: the same checks.
    QTest::keyClick(ctl<QWidget>(kSecurityPage, 1302), Qt::Key_Return);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(boxes(), QStringList {LoadText(2217)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        if (ctl<QCheckBox>(kSecurityPage, 1202)->isChecked() != c.open)
            click(kSecurityPage, 1202);
        if (ctl<QCheckBox>(kSecurityPage, 1208)->isChecked() != c.restrict)
            click(kSecurityPage, 1208);
        const std::pair<int, QString> texts[] = {
            {1204, c.openText}, {1206, c.openRepeat}, {1210, c.permText}, {1212, c.permRepeat}};
        // Set directly rather than typed, which also works for edits that are disabled in this
        // case, and replaces what the previous case left behind.
        for (const auto& [id, text] : texts)
            ctl<QLineEdit>(kSecurityPage, id)->setText(text);
        pressOk();
        EXPECT_TRUE(host->isVisible()) << "the sheet stays open";
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0], LoadText(c.message));
        EXPECT_EQ(prompter.last().caption, QStringLiteral("BrevikPDF Creator"));
        // Masked, because the flags may hold button bits beside the icon.
        EXPECT_EQ(prompter.last().flags & MB_ICONWARNING, MB_ICONWARNING);
        if (c.focus)
            EXPECT_EQ(QApplication::focusWidget(), ctl<QWidget>(kSecurityPage, c.focus));
        for (int id : c.emptied)
            EXPECT_TRUE(ctl<QLineEdit>(kSecurityPage, id)->text().isEmpty()) << id;
        // Opening the sheet writes other sections, but EncryptType stays absent until an OK passes
        // its checks.
        EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("<none>"))
            << "nothing written";
    }
}

// Takes the section from the sheet to a real encrypted file, then checks that cancelling the
// surrounding print dialog withdraws the encryption even though the sheet was accepted.
TEST_F(PropertyPages, PasswordEncryptionWritesTheSectionAndTheFileOpensWithIt)
{
    open();
    choose(kSecurityPage, 1302, 1);
    click(kSecurityPage, 1202);
    type(kSecurityPage, 1204, QStringLiteral("u1"));
    type(kSecurityPage, 1206, QStringLiteral("u1"));
    click(kSecurityPage, 1208);
    type(kSecurityPage, 1210, QStringLiteral("o1"));
    type(kSecurityPage, 1212, QStringLiteral("o1"));
    choose(kSecurityPage, 1214, 0);
    pressOk();
    ASSERT_EQ(host->result(), QDialog::Accepted);
    const std::pair<const char16_t*, const char*> expected[] = {{u"EncryptType", "1"},
        {u"OpenPurview", "1"}, {u"Permission", "1"}, {u"PrintAllow", "0"}, {u"ChangeAllow", "0"},
        {u"CopyContext", "0"}, {u"TextAccess", "0"}, {u"Cipher", "1"}, {u"EncryptMetadata", "0"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(fileValue(u"Security", key), QString::fromUtf8(value))
            << QString::fromUtf16(key).toStdString();
    // The passwords rest sealed for the user.
    for (const auto& [key, password] :
        {std::pair {u"UserPassword", "u1"}, std::pair {u"OwnerPassword", "o1"}}) {
        // The stored form is the sealed text inside square brackets; mid(1, size - 2) takes off
        // one character at either end before it is opened.
        const QString stored = fileValue(u"Security", key);
        ASSERT_TRUE(stored.startsWith(QStringLiteral("[sealed:"))) << stored.toStdString();
        EXPECT_EQ(
            qx::fxc::OpenSecret(stored.mid(1, stored.size() - 2)), QString::fromUtf8(password));
    }

    // What the graphics driver does with the section, through the core.
    qx::pdfcore::Document doc = qx::pdfcore::Document::createBlank();
    qx::pdfcore::insertBlankPage(doc, 0, qx::pdfcore::Rect {0, 0, 200, 200});
    qx::pdfcore::SaveOptions options;
    options.encryption = fileValue(u"Security", u"Cipher") == QStringLiteral("1")
        ? qx::pdfcore::Encryption::Aes128
        : qx::pdfcore::Encryption::Rc4_128;
    options.userPassword = QStringLiteral("u1");
    options.ownerPassword = QStringLiteral("o1");
    options.permissions = 0;
    const QString out = Folder() + QStringLiteral("/encrypted.pdf");
    qx::pdfcore::saveToFile(doc, out, options);
    // This check also supports the next one: execute() returns a negative number when qpdf cannot
    // be started, which would satisfy "not 0" by itself.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--password=u1"), QStringLiteral("--check"), out}),
        0);
    EXPECT_NE(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}), 0)
        << "locked without the password";

    // The print dialog cancelled after OK: the job is not encrypted.
    QTest::mouseClick(ownerCancel, Qt::LeftButton);
    EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("0"));
    EXPECT_EQ(fileValue(u"Security", u"UserPassword"), QStringLiteral("<none>"));
    EXPECT_EQ(fileValue(u"Security", u"OwnerPassword"), QStringLiteral("<none>"));
}

// Opens a DER enveloped-data message with the recipient's key.
QByteArray openEnvelope(const QByteArray& der, const qx::test::TestId& id)
{
    // d2i advances the pointer it is given, so it works on a local one. A message that cannot be
    // parsed or decrypted with this key gives an empty array, which the test uses to show that
    // someone is not a recipient.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, long(der.size()));
    BIO* out = BIO_new(BIO_s_mem());
    QByteArray content;
    if (cms && CMS_decrypt(cms, id.key.handle(), nullptr, nullptr, out, CMS_BINARY) == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(out, &data);
        // The data still belongs to the memory BIO, so it is copied before the BIO is freed.
        content = QByteArray(data, int(n));
    }
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    return content;
}

// Adds certificate files and the list of recipients to the sheet fixture. Details, Remove and the
// permission controls act on the selected row, so tests call select() before using them.
class CertificatePages : public PropertyPages {
protected:
    QString certificateFile(const qx::test::TestId& id, const QString& name)
    {
        // Writes the certificate alone, in DER form. The file is closed when the function returns,
        // so its content is complete before a test browses to it.
        const QString path = Folder() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(id.cert.der());
        return path;
    }
    void browse(const QString& path)
    {
        // The answer must be queued before the click, because the click asks for the file at once.
        prompter.answerOpenFile({path});
        click(kSecurityPage, 1109);
    }
    QTreeWidget* list() const { return ctl<QTreeWidget>(kSecurityPage, 1107); }
    void select(int row) const
    {
        list()->clearSelection();
        list()->setCurrentItem(list()->topLevelItem(row));
    }
};

// Runs from refused input to the finished cryptographic data: no recipient, a file that is no
// certificate and a repeated certificate are each reported; then three recipients with two sets of
// permissions must produce two envelopes and one key.
TEST_F(CertificatePages, EnvelopesOpenToSeedAndPermissionsAndTheKeyCoversThem)
{
    const qx::test::TestId ann = qx::test::MakeTestId(QStringLiteral("Ann Lee"));
    const qx::test::TestId bob = qx::test::MakeTestId(QStringLiteral("Bob Ray"));
    const qx::test::TestId cy = qx::test::MakeTestId(QStringLiteral("Cy Ode"));
    open();
    choose(kSecurityPage, 1302, 2);
    prompter.clear();
    click(kSecurityPage, 1111 - 1);  // "Remove" with no rows does nothing
    pressOk();
    EXPECT_EQ(boxes(), QStringList {LoadText(2225)});
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("<none>"));

    const QString junk = Folder() + QStringLiteral("/junk.cer");
    QFile bad(junk);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a certificate");
    bad.close();
    prompter.clear();
    browse(junk);
    EXPECT_EQ(boxes(), QStringList {LoadText(2224)});
    EXPECT_EQ(list()->topLevelItemCount(), 0);

    browse(certificateFile(ann, QStringLiteral("ann.cer")));
    browse(certificateFile(bob, QStringLiteral("bob.cer")));
    prompter.clear();
    // The same certificate under another file name is still refused, so recipients are compared by
    // certificate and not by path.
    browse(certificateFile(ann, QStringLiteral("ann-again.cer")));
    EXPECT_EQ(boxes(), QStringList {LoadText(2223)});
    EXPECT_EQ(list()->topLevelItemCount(), 2) << "one row for one certificate";
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("Ann Lee"));
    EXPECT_EQ(prompter.records(PromptKind::OpenFile).last().filter,
        QStringLiteral("PKCS12 Certificate file (*.cer)"));
    // "Details..." shows the selected row's certificate in the certificate viewer.
    select(0);
    QString shown;
    // Scheduled before the click, since the viewer is modal and the click does not return until it
    // closes. The timer fires inside the viewer's own event loop, reads the text and dismisses it.
    // If no viewer appears, shown stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* viewer =
                qobject_cast<qx::platform::CertificateViewer*>(QApplication::activeModalWidget())) {
            shown = viewer->text();
            viewer->reject();
        }
    });
    click(kSecurityPage, 1111);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ann Lee"))) << shown.toStdString();

    // Ann and Bob: everything allowed (the choices shown for a new row); Cy: copying only.
    for (int row : {0, 1}) {
        select(row);
        choose(kSecurityPage, 1112, 2);
        choose(kSecurityPage, 1113, 4);
        if (!ctl<QCheckBox>(kSecurityPage, 1114)->isChecked())
            click(kSecurityPage, 1114);
    }
    browse(certificateFile(cy, QStringLiteral("cy.cer")));
    select(2);
    click(kSecurityPage, 1115);  // text access on: copying off
    click(kSecurityPage, 1115);  // text access off
    click(kSecurityPage, 1114);  // copying on: text access forced on ...
    EXPECT_TRUE(ctl<QCheckBox>(kSecurityPage, 1115)->isChecked());
    EXPECT_FALSE(ctl<QCheckBox>(kSecurityPage, 1115)->isEnabled());
    choose(kSecurityPage, 1112, 0);
    choose(kSecurityPage, 1113, 0);
    // This option shows up twice below: as EncryptMetadata 1 in the file and as four 0xFF bytes in
    // the key's hash, which PDF adds when the metadata is left unencrypted.
    click(kSecurityPage, 1118);
    pressOk();
    ASSERT_EQ(host->result(), QDialog::Accepted);

    EXPECT_EQ(fileValue(u"Security", u"EncryptType"), QStringLiteral("2"));
    EXPECT_EQ(fileValue(u"Security", u"EnvolopCount"), QStringLiteral("2"));
    EXPECT_EQ(fileValue(u"Security", u"EncryptMetadata"), QStringLiteral("1"));
    // One 32-bit size for each envelope, so two make 8 bytes. The envelopes themselves are stored
    // end to end without separators, and the sizes are what allows them to be split.
    const QByteArray sizes = fileStruct(u"EnvolopesSize", 8);
    ASSERT_EQ(sizes.size(), 8);
    std::uint32_t size[2] = {};
    std::memcpy(size, sizes.constData(), 8);
    const QByteArray all = fileStruct(u"Envolopes", int(size[0] + size[1]));
    ASSERT_EQ(all.size(), int(size[0] + size[1]));
    const QByteArray first = all.left(int(size[0]));
    const QByteArray second = all.mid(int(size[0]));
    const QByteArray annContent = openEnvelope(first, ann);
    // 20 bytes of seed followed by 4 bytes of permissions, high byte first.
    ASSERT_EQ(annContent.size(), 24);
    EXPECT_EQ(openEnvelope(first, bob), annContent) << "equal choices share the envelope";
    EXPECT_EQ(annContent.mid(20), QByteArray::fromHex("00000F3D"));
    const QByteArray cyContent = openEnvelope(second, cy);
    // The permissions 0x0211 are 512 + 16 + 1: copying (16) brings text access (512) with it, as
    // the forced check box showed.
    ASSERT_EQ(cyContent.size(), 24);
    EXPECT_EQ(cyContent.left(20), annContent.left(20)) << "one seed";
    EXPECT_EQ(cyContent.mid(20), QByteArray::fromHex("00000211")) << "16 and 512 set";
    // Ann's key opens the first envelope but not the one made for Cy, so a recipient gets no
    // access through another group's permissions.
    EXPECT_TRUE(openEnvelope(second, ann).isEmpty());
    const QByteArray key = fileStruct(u"PDFKey", 256);
    ASSERT_EQ(key.size(), 256);
    // SHA-1 over the 20 seed bytes without the permissions, then the envelopes in file order, then
    // the metadata marker. Another order of envelopes would give a key that does not fit the file.
    // The 20-byte digest opens a 256-byte record whose other 236 bytes are zero.
    EXPECT_EQ(key.left(20),
        QCryptographicHash::hash(annContent.left(20) + first + second + QByteArray(4, '\xFF'),
            QCryptographicHash::Sha1));
    EXPECT_EQ(key.mid(20), QByteArray(236, '\0'));
}

// A removed certificate can be added again. Ann and Bob both keep the choices of a new row, so
// they share one envelope: the count is 1 and the size record is a single 4-byte number.
TEST_F(CertificatePages, RemovingAndSharingAnEnvelope)
{
    const qx::test::TestId ann = qx::test::MakeTestId(QStringLiteral("Ann Lee"));
    const qx::test::TestId bob = qx::test::MakeTestId(QStringLiteral("Bob Ray"));
    open();
    choose(kSecurityPage, 1302, 2);
    browse(certificateFile(ann, QStringLiteral("ann.cer")));
    browse(certificateFile(bob, QStringLiteral("bob.cer")));
    EXPECT_TRUE(list()->topLevelItem(0)->isSelected()) << "the first row selected after adding";
    select(1);
    click(kSecurityPage, 1110);
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    browse(certificateFile(bob, QStringLiteral("bob.cer")));
    pressOk();
    ASSERT_EQ(host->result(), QDialog::Accepted);
    EXPECT_EQ(fileValue(u"Security", u"EnvolopCount"), QStringLiteral("1"));
    EXPECT_EQ(fileValue(u"Security", u"Cipher"), QStringLiteral("1"));
    const QByteArray sizes = fileStruct(u"EnvolopesSize", 4);
    ASSERT_EQ(sizes.size(), 4);
}

}  // namespace
}  // namespace qx::fxc::test
