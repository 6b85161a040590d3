// The window, dialog and property-page framework on Qt: the window map, controls' signals as
// the dialog's handlers, page messages through the message layer, the property sheet and its
// page procedures, Apply through the property-sheet host, and the pickers through the prompter.
#include "fxc_fixture.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_window.h"

#include "platform/prompts.h"
#include "platform/property_sheet_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace qx::fxc::test {
namespace {

using namespace qx::platform;

constexpr int kTemplate = 3000;
constexpr int kButton = 1001;
constexpr int kEdit = 1002;
constexpr int kCombo = 1003;
constexpr int kCheck = 1004;

void buildTemplate(QWidget* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    auto* button = new QPushButton(QStringLiteral("Press"), dialog);
    SetDlgCtrlID(button, kButton);
    auto* edit = new QLineEdit(dialog);
    SetDlgCtrlID(edit, kEdit);
    auto* combo = new QComboBox(dialog);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    SetDlgCtrlID(combo, kCombo);
    auto* check = new QCheckBox(QStringLiteral("Embed"), dialog);
    SetDlgCtrlID(check, kCheck);
    for (QWidget* w : std::initializer_list<QWidget*> {button, edit, combo, check})
        layout->addWidget(w);
}

// A page that records what reaches it.
template <int Id> class RecordingPage : public CFXC_PropertyPageOf<RecordingPage<Id>> {
public:
    explicit RecordingPage(HINSTANCE instance)
        : CFXC_PropertyPageOf<RecordingPage<Id>>(instance, nullptr, kTemplate + Id)
    {}
    int GetPageId() override { return Id; }
    BOOL OnClicked(HWND, int id) override { return log(QStringLiteral("clicked %1").arg(id)); }
    BOOL OnEditChange(HWND, int id) override { return log(QStringLiteral("edit %1").arg(id)); }
    BOOL OnSelChange(HWND, int id) override { return log(QStringLiteral("select %1").arg(id)); }
    BOOL OnApply(int, NMHDR*) override
    {
        log(QStringLiteral("apply"));
        return applyAnswer;
    }
    BOOL WindowProc(HWND window, std::uint32_t msg, WPARAM w, LPARAM l, LRESULT& result) override
    {
        if (msg == WM_PAGE_PDFA) {
            log(QStringLiteral("pdfa %1").arg(w));
            result = 7;
            return 1;
        }
        return CFXC_PropertyPage::WindowProc(window, msg, w, l, result);
    }
    BOOL log(const QString& what)
    {
        events << what;
        return 1;
    }
    QStringList events;
    BOOL applyAnswer = 1;

protected:
    QString BuiltInTitle() const override { return QStringLiteral("Page %1").arg(Id); }
};

class Framework : public FxcFixture {
protected:
    void SetUp() override
    {
        FxcFixture::SetUp();
        for (int id : {1, 5, 9})
            resources.AddTemplate(kTemplate + id, buildTemplate);
        core = GetCoreModuleInstance(resources.Instance());
        ASSERT_NE(core, nullptr);
        GetPrintModule();
    }
    void TearDown() override
    {
        if (GetCoreModule())
            GetCoreModule()->Release();
        DeletePrintModule();
        FxcFixture::TearDown();
    }
    CFXC_Resources resources;
    IFXC_CoreModule* core = nullptr;
};

TEST_F(Framework, AnUnregisteredWindowIsAnsweredZero)
{
    QWidget stranger;
    EXPECT_EQ(CFXC_Window::CommonWindowProc(&stranger, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(CFXC_Window::FromHandle(&stranger), nullptr);
    EXPECT_EQ(SendMessageW(&stranger, WM_PAGE_PDFA, 1, 0), 0);
    EXPECT_EQ(SendMessageW(nullptr, WM_PAGE_PDFA, 1, 0), 0);
}

TEST_F(Framework, ADialogTurnsItsControlsSignalsIntoHandlers)
{
    RecordingPage<5> page(resources.Instance());
    HWND window = page.Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CFXC_Window::FromHandle(window), &page);
    QTest::mouseClick(qobject_cast<QPushButton*>(page.GetControl(kButton)), Qt::LeftButton);
    auto* edit = qobject_cast<QLineEdit*>(page.GetControl(kEdit));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);
    qobject_cast<QComboBox*>(page.GetControl(kCombo))->setCurrentIndex(1);
    EXPECT_EQ(page.events,
        (QStringList {QStringLiteral("clicked 1001"), QStringLiteral("edit 1002"),
            QStringLiteral("select 1003")}));
    page.SetChecked(kCheck, 1);
    EXPECT_EQ(page.IsChecked(kCheck), 1);
    page.SetControlText(kEdit, QStringLiteral("text"));
    EXPECT_EQ(page.ControlText(kEdit), QStringLiteral("text"));
    EXPECT_EQ(SendMessageW(window, WM_PAGE_PDFA, 1, 0), 7) << "through the message layer";
    EXPECT_EQ(page.events.last(), QStringLiteral("pdfa 1"));
    delete window;
    EXPECT_EQ(page.GetHWnd(), nullptr) << "a window that goes leaves its object";
    EXPECT_EQ(CFXC_Window::FromHandle(window), nullptr);
}

TEST_F(Framework, TheSheetKeepsPagesAndProceduresInOrder)
{
    IFXC_PropertySheet* sheet = core->GetPropertySheet();
    IFXC_PropertyProcMap* procs = core->GetPropertyProcMap();
    EXPECT_EQ(sheet->GetFirstPagePosition(), 0);
    EXPECT_EQ(procs->GetPageProc(5), nullptr);
    RecordingPage<5> general(resources.Instance());
    RecordingPage<9> info(resources.Instance());
    sheet->AddPage(&general);
    sheet->AddPage(&info);
    sheet->RemovePage(&general);
    EXPECT_NE(procs->GetPageProc(5), nullptr) << "the empty entry of the lookup before is filled";
    EXPECT_EQ(procs->GetPageProc(5), &RecordingPage<5>::PageProc);
    procs->SetPageProc(5, &RecordingPage<9>::PageProc);
    EXPECT_EQ(procs->GetPageProc(5), &RecordingPage<5>::PageProc) << "not replaced";
    int position = sheet->GetFirstPagePosition();
    ASSERT_EQ(position, 1);
    EXPECT_EQ(sheet->GetNextPage(position), &general);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(sheet->GetNextPage(position), &info);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(sheet->GetPageWindow(2), nullptr);
    EXPECT_EQ(SendMessageW(sheet->GetPageWindow(2), WM_PAGE_PDFA, 1, 0), 0);
    char16_t title[64] = {};
    info.GetTitle(title, 64);
    EXPECT_EQ(QString::fromUtf16(title), QStringLiteral("Page 9"));
}

TEST_F(Framework, TheHostShowsThePagesAndAppliesThemOnOk)
{
    RecordingPage<5> general(resources.Instance());
    RecordingPage<9> info(resources.Instance());
    RecordingPage<1> about(resources.Instance());
    core->GetPropertySheet()->AddPage(&about);
    core->GetPropertySheet()->AddPage(&general);
    core->GetPropertySheet()->AddPage(&info);
    CFXC_Printer::SetFormsForTesting(std::vector<FXC_Form> {{QStringLiteral("A4"), 2100, 2970, 9}});
    auto printer = CFXC_Printer::Open(QStringLiteral("QXPdf"));
    PropertySheetHost host;
    QByteArray devMode;
    const auto proc = [](UiPropSheetInfo* i, UiLParam) {
        return DocumentPropertySheets(
            i, reinterpret_cast<UiDocumentPropertyHeader*>(i->lParamInit));
    };
    ASSERT_TRUE(host.begin(proc, ToHandle(printer.get()), QStringLiteral("QXPdf"), devMode));
    ASSERT_EQ(host.pageCount(), 3);
    EXPECT_EQ(host.pageTitle(0), QStringLiteral("Page 5"));
    EXPECT_EQ(host.pageTitle(1), QStringLiteral("Page 9"));
    EXPECT_EQ(host.pageTitle(2), QStringLiteral("Page 1")) << "the About page comes last";
    EXPECT_EQ(about.GetPageHandle(), reinterpret_cast<void*>(3));
    EXPECT_EQ(core->GetPropertySheet()->GetPageWindow(9), host.page(1));
    EXPECT_EQ(core->GetPrinterInfo()->noOutputDevMode, 0);
    const auto* dm = reinterpret_cast<const FXC_DEVMODE*>(devMode.constData());
    EXPECT_EQ(dm->pub.dmSize, 220);
    EXPECT_EQ(QString::fromUtf16(dm->filePath),
        QString::fromUtf16(core->GetDataExchange(0)->GetFilePath()));
    host.show();
    QTest::mouseClick(
        qobject_cast<QPushButton*>(GetDlgItem(host.page(0), kButton)), Qt::LeftButton);
    EXPECT_EQ(general.events, QStringList {QStringLiteral("clicked 1001")});

    info.applyAnswer = 0;
    NMHDR apply {nullptr, 0, PSN_APPLY};
    for (BOOL answer : {0, 1}) {
        SCOPED_TRACE(answer);
        info.applyAnswer = answer;
        SetWindowMsgResult(host.page(1), 5);
        CFXC_Window::CommonWindowProc(
            host.page(1), WM_NOTIFY, 0, LPARAM(reinterpret_cast<std::intptr_t>(&apply)));
        EXPECT_EQ(GetWindowMsgResult(host.page(1)), answer ? PSNRET_NOERROR : 5);
    }
    QTest::mouseClick(host.applyButton(), Qt::LeftButton);
    EXPECT_EQ(general.events.last(), QStringLiteral("apply"));
    EXPECT_EQ(info.events.last(), QStringLiteral("apply"));
    QPushButton* ok = nullptr;
    for (QPushButton* b : host.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("OK"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    general.events.clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(general.events, QStringList {QStringLiteral("apply")});
    EXPECT_EQ(host.result(), QDialog::Accepted);
    EXPECT_EQ(host.end(), 1);
}

TEST_F(Framework, PickersGoThroughThePrompter)
{
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    prompter.answerFolder(QStringLiteral("/home/user/out"));
    char16_t folder[260] = {};
    EXPECT_EQ(BrowseForFolder(nullptr, folder, sizeof(folder)), 1);
    EXPECT_EQ(QString::fromUtf16(folder), QStringLiteral("/home/user/out"));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("Browse for Folder"));
    EXPECT_EQ(BrowseForFolder(nullptr, folder, sizeof(folder)), 0) << "cancelled";
    prompter.answerOpenFile({QStringLiteral("/tmp/mark.png")});
    char16_t file[520] = {};
    EXPECT_EQ(ChooseFile(true, QStringLiteral("Images (*.png)|*.png||"), file, {}, {}), 1);
    EXPECT_EQ(QString::fromUtf16(file), QStringLiteral("/tmp/mark.png"));
    EXPECT_EQ(prompter.last().filter, QStringLiteral("Images (*.png)"));
}

}  // namespace
}  // namespace qx::fxc::test
