/*
 * Creates and owns the objects behind the Format toolbar and keeps its buttons in step with the
 * format tools. Load must come before LoadToolbarUI, which hands the bar the handler made there,
 * adds the buttons, prepares the two combo boxes and starts an updater. From then on the updater
 * calls UpdateFormatToolbar when the event loop is about to wait, while a choice in a box goes
 * through the format tools to the handler's Click. The font list and the font-name box come into
 * being independently, and whichever is later triggers the filling of the box.
 */
#include "editing/format_tool_module.h"

#include "editing/format_tool_sysfont.h"
#include "editing/format_toolbar.h"
#include "editing/format_tools_impl.h"
#include "editing/property_tools.h"
#include "host/app.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager.h"
#include "view/view_commands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>

#include <memory>

namespace {

constexpr int kShowCommand = 5;  // SW_SHOW
constexpr int kFontNameWidth = 150;
constexpr int kFontSizeWidth = 60;
constexpr unsigned kFontSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// Gives an empty string when there is no application or the id is 0.
QString toolbarString(IPDE_App* app, int id)
{
    QString text;
    if (app && id)
        app->LoadString(text, nullptr, QByteArray(qx::editing::kFormatToolbarSection), id);
    return text;
}

}  // namespace

CPDE_FormatToolModule::CPDE_FormatToolModule() = default;

CPDE_FormatToolModule::~CPDE_FormatToolModule()
{
    // The updater goes first because its callback runs UpdateFormatToolbar on this object, which
    // uses the handler deleted below.
    m_updater.reset();
    if (m_app)
        m_app->UnregisterAppEventHandler(static_cast<IReader_AppEventHandler*>(this));
    // The handlers hold pointers to the tools, so they are deleted before them. The toolbar itself
    // is not deleted here.
    delete m_formatHandler;
    delete m_propertyHandler;
    delete m_formatTools;
    delete m_propertyTools;
    delete m_fontService;
    delete m_sysFont;
}

// Objects that exist already are kept, so a repeated call does not replace them. The handlers come
// before the tools because each new tools object is passed to its handler at once.
BOOL CPDE_FormatToolModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    if (m_app)
        m_app->RegisterAppEventHandler(static_cast<IReader_AppEventHandler*>(this));
    if (!m_formatHandler)
        m_formatHandler = new CPDE_FormatToolbarHandler(app);
    if (!m_propertyHandler)
        m_propertyHandler = new CPDE_PropertyToolbarHandler(app);
    if (!m_formatTools) {
        m_formatTools = new CPDE_FormatToolsImpl(app);
        m_formatHandler->SetFormatTools(m_formatTools);
    }
    if (!m_propertyTools) {
        m_propertyTools = new CPDE_PropertyToolImpl(app);
        m_propertyHandler->SetPropertyTools(m_propertyTools);
    }
    return 1;
}

CTB_Toolbar* CPDE_FormatToolModule::GetFontService()
{
    if (!m_fontService)
        m_fontService = new CTB_Toolbar(this);
    return m_fontService;
}

IPDE_SysFont* CPDE_FormatToolModule::GetSysFont()
{
    if (!m_sysFont)
        m_sysFont = new CPDE_FormatToolSysFontImpl;
    if (!m_fontListBuilt) {
        // Set before the work, so that a nested request returns the list instead of building it
        // again. The callback that makes the font-name box also reads this flag.
        m_fontListBuilt = true;
        m_sysFont->Build();
        FillFontNameList();
    }
    return m_sysFont;
}

void CPDE_FormatToolModule::FillFontNameList()
{
    QComboBox* list = m_toolbar
        ? qx::editing::buttonListWindow(m_toolbar->GetButtonByCommand(kCmdFormatFontName))
        : nullptr;
    // m_fontNamesListed is tested after the list window was fetched: if fetching it makes the box,
    // the box's callback may have filled it already, and a second fill would list the names twice.
    if (!list || !m_sysFont || m_fontNamesListed)
        return;
    m_fontNamesListed = true;
    // After whatever document fonts are listed already.
    const QString shown = list->currentText();
    list->addItems(m_sysFont->FaceNames());
    // Adding items to an empty combo box makes Qt select the first one and show its text; this
    // puts back what the box showed before.
    list->setEditText(shown);
}

void CPDE_FormatToolModule::MakeComboBoxes()
{
    using qx::editing::buttonListWindow;
    auto* name =
        dynamic_cast<CPE_ToolBarBtnImpl*>(m_toolbar->GetButtonByCommand(kCmdFormatFontName));
    auto* size =
        dynamic_cast<CPE_ToolBarBtnImpl*>(m_toolbar->GetButtonByCommand(kCmdFormatFontSize));
    // A choice in a box is written into the format tools and runs the box's command. Enter in
    // the edit field reports itself more than once (and as a choice when the text is listed):
    // the reports of one round run the command once, when the round is over.
    auto wire = [this](QComboBox* box, int command) {
        auto pending = std::make_shared<bool>(false);
        // The pending mark is dropped before the command runs, so a choice made while the command
        // is running can start a round of its own.
        auto run = [this, box, command, pending] {
            *pending = false;
            if (command == kCmdFormatFontName) {
                m_formatTools->SetFontName(box->currentText());
            } else {
                bool ok = false;
                // Text that is no number, such as "abc", ends the round without touching the
                // tools; " 10.5 " is trimmed and gives 10.5.
                const float value = box->currentText().trimmed().toFloat(&ok);
                if (!ok)
                    return;
                m_formatTools->SetFontSize(value);
            }
            m_formatHandler->Click(command);
        };
        auto schedule = [box, run, pending] {
            if (*pending)
                return;
            *pending = true;
            // The box is the context object, so a queued call is dropped if the box is destroyed
            // first.
            QMetaObject::invokeMethod(box, run, Qt::QueuedConnection);
        };
        // Qt emits activated for choices of the user and not for setCurrentIndex, so the handler
        // can show a font or size without running the command.
        QObject::connect(box, &QComboBox::activated, box, schedule);
        if (QLineEdit* edit = box->lineEdit())
            QObject::connect(edit, &QLineEdit::returnPressed, box, schedule);
    };
    // The boxes are made when the bar is first shown (it starts hidden) or first asked for.
    if (name)
        name->MakeEditableComboBoxWhenNeeded(kFontNameWidth, [this, wire](QComboBox* box) {
            wire(box, kCmdFormatFontName);
            if (m_fontListBuilt)
                FillFontNameList();
        });
    if (size)
        size->MakeEditableComboBoxWhenNeeded(kFontSizeWidth, [wire](QComboBox* box) {
            // The number is stored as item data as well; ShowFontSize compares against that data,
            // not the text.
            for (unsigned s : kFontSizes)
                box->addItem(QString::number(s), s);
            // Adding the first entry selects it, so the selection is cleared to keep the box from
            // showing 6 as the current size.
            box->setCurrentIndex(-1);
            wire(box, kCmdFormatFontSize);
        });
}

// Returns 1 on each path, even when the bar or its buttons could not be made. A bar that already
// exists under the name is reused.
BOOL CPDE_FormatToolModule::LoadToolbarUI()
{
    using namespace qx::editing;
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    CReader_Toolbar* bar = ui->FindToolBar(QByteArrayLiteral("Format"), nullptr, 0);
    if (!bar) {
        bar = ui->CreateToolBarWithHandler(QByteArrayLiteral("Format"),
            toolbarString(m_app, kFormatToolbarTitle), nullptr, m_formatHandler, 1);
        if (bar)
            bar->SetDescription(toolbarString(m_app, kFormatToolbarDescription));
    }
    if (!bar)
        return 1;
    m_toolbar = bar;
    // The resource is registered first because LoadButtons looks it up by the same number.
    CPE_ToolBarImpl::AddProgramToolBarResource(
        QByteArray::number(kFormatToolbarResource), formatToolbarResource());
    if (!bar->LoadButtons(
            nullptr, m_app->GetMainWindowHandle(), QByteArray::number(kFormatToolbarResource)))
        return 1;
    // The images follow the row order of kFormatControls, the same order in which
    // formatToolbarResource lists the commands, so image and button stay paired.
    std::uint32_t images[kFormatControlCount];
    for (int i = 0; i < kFormatControlCount; ++i)
        images[i] = kFormatControls[i].image;
    bar->AddButtonImages(nullptr, images, nullptr, kFormatControlCount);
    bar->EnableDocking(0x2000);
    for (const FormatControl& control : kFormatControls) {
        if (!control.label)
            continue;
        CReader_ToolbarButton* button = bar->GetButtonByCommand(control.command);
        if (!button)
            continue;
        button->SetTooltip(toolbarString(m_app, control.tooltip));
        button->SetLabel(toolbarString(m_app, control.label));
    }
    bar->ApplyDefaultStyle();
    bar->EnableDocking(0x2000);
    MakeComboBoxes();
    GetFontService();
    bar->SetUserFlag();
    bar->Show(0, 0);
    auto* impl = dynamic_cast<CPE_ToolBarImpl*>(bar);
    // The pointer is a QPointer and turns null when the window is destroyed. If the cast fails it
    // stays null and UpdateFormatToolbar does nothing.
    m_barWindow = impl ? impl->GetToolBarWnd() : nullptr;
    if (!m_updater)
        m_updater =
            std::make_unique<qx::editing::FormatToolbarUpdater>([this] { UpdateFormatToolbar(); });
    return 1;
}

void CPDE_FormatToolModule::UpdateFormatToolbar()
{
    // The bar window goes with the main frame; its toolbar object may go after it.
    if (!m_barWindow || m_barWindow->isHidden() || !m_formatHandler)
        return;
    auto* impl = dynamic_cast<CPE_ToolBarImpl*>(m_toolbar);
    if (!impl)
        return;
    for (CPE_ToolBarBtnImpl* button : impl->Buttons()) {
        QAction* action = button->BarButton();
        if (!action || !action->isVisible() || button->GetCommandId() == 0)
            continue;
        // A fresh state for each button; what the handler leaves unset is not applied to the
        // action.
        qx::view::PDE_CmdUI state;
        m_formatHandler->Update(button->SourceCommandId(), &state);
        if (state.enableSet && action->isEnabled() != state.enabled)
            action->setEnabled(state.enabled);
        // A button becomes a toggle once it is first shown checked, so that push buttons do
        // not toggle themselves when clicked.
        if (state.checkSet && (state.checked || action->isCheckable())) {
            action->setCheckable(true);
            if (action->isChecked() != state.checked)
                action->setChecked(state.checked);
        }
    }
}

void CPDE_FormatToolModule::ShowModuleToolbar(int, int showCmd)
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui || !m_toolbar)
        return;
    // Any value other than 5 counts as hide. When the bar is already in the wanted state, the call
    // ends without showing or activating it again.
    const bool show = showCmd == kShowCommand;
    if ((m_toolbar->IsVisible() != 0) == show)
        return;
    ui->ShowToolBar(m_toolbar, show ? 1 : 0);
    if (show)
        ui->ActivateToolBar(m_toolbar);
}

IPDE_Module* CreateFormatToolModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_FormatToolModule>(instance, app);
}
