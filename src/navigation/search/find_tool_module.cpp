/*
 * Puts the find box into the application: it registers the handlers, adds the three buttons, runs
 * the options menu and passes document events on to the search records. Load has to come first,
 * since it sets the application pointer that LoadToolbarUI uses to make the find box's record
 * under the null key. The buttons carry that key, not the record, and look the record up at each
 * call, so a click without a record does nothing.
 */
#include "navigation/search/find_tool_module.h"

#include "host/app.h"
#include "host/lang.h"
#include "navigation/search/find_adv_page.h"
#include "navigation/search/find_tool_state.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

#include <QAction>
#include <QMenu>

using namespace qx::navigation;

namespace {

const QByteArray kSection = QByteArrayLiteral("QelPDF");
constexpr int kStrFindOption = 33392;
constexpr int kStrFindNext = 33393;
constexpr int kStrFindPrevious = 33394;

// The user data of each find-box button.
struct ButtonData {
    // Null for the find box's own record.
    PDE_HWND key;
    CFindToolModule* module;
};

CFindToolState* recordOf(void* userData)
{
    auto* data = static_cast<ButtonData*>(userData);
    return data && data->module ? data->module->FindRecord(data->key) : nullptr;
}

// Handed to the button as its freeUserData callback, with one block for each button.
void freeButtonData(void* userData)
{
    delete static_cast<ButtonData*>(userData);
}

void findNext(void* userData)
{
    if (CFindToolState* state = recordOf(userData))
        state->Start(kForward);
}

void findPrevious(void* userData)
{
    if (CFindToolState* state = recordOf(userData))
        state->Start(kBackward);
}

// Next and Previous are enabled as long as their record is in the module's map.
BOOL recordExists(void* userData)
{
    return recordOf(userData) ? 1 : 0;
}

BOOL neverChecked(void*)
{
    return 0;
}

int showOptions(void* userData, int left, int top, int right, int bottom)
{
    (void)left;
    (void)top;
    // The menu opens at the right bottom corner of the button, so the other two edges are not
    // needed.
    auto* data = static_cast<ButtonData*>(userData);
    if (data && data->module)
        data->module->ShowOptionsMenu(data->key, right, bottom);
    return 0;
}

// The fallback is used when there is no application or the string comes back empty, so a button or
// menu item is never left without a label.
QString text(IPDE_App* app, int id, const char* fallback)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, kSection, id);
    return out.isEmpty() ? QString::fromLatin1(fallback) : out;
}

}  // namespace

BOOL CFindCmdMsgEventHandler::OnCmdMsg(QByteArray, int, void*, void*)
{
    return 0;
}

void CFind_DocEventHandler::OnDocumentOpened(IPDE_PEDocument* doc)
{
    (void)doc;
}

void CFind_DocEventHandler::OnDocumentModified(IPDE_PEDocument* doc)
{
    // The next click compares text, options, document and page.
    (void)doc;
}

// Deactivation only stops the running search; closing also frees the finders and forgets the
// document.
void CFind_DocEventHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    if (m_module)
        m_module->OnDocumentGone(doc);
}

void CFind_DocEventHandler::OnDocumentWillClose(IPDE_PEDocument* doc)
{
    if (m_module)
        m_module->OnDocumentClosing(doc);
}

// ---------------------------------------------------------------------------------------------

CFindToolModule::CFindToolModule() = default;

CFindToolModule::~CFindToolModule()
{
    // The records' destructors stop a running search and take down its progress through the
    // application, so they run while the module is still whole.
    m_records.clear();
    if (m_app && m_appEvents)
        m_app->UnregisterAppEventHandler(m_appEvents.get());
    m_appEvents.reset();
    if (m_app && m_docEvents)
        m_app->UnregisterDocEventHandler(m_docEvents.get());
    m_docEvents.reset();
    // Null when the UI manager has already released the handler. A registered handler is left for
    // the UI manager to delete and only loses its way back to this module; an unregistered one
    // still belongs here.
    if (m_taskPane) {
        if (m_taskPaneRegistered)
            m_taskPane->Detach();
        else
            delete m_taskPane;
        m_taskPane = nullptr;
    }
    if (m_app && m_startPage)
        m_app->UnregisterStartPageEventHandler(m_startPage.get());
    m_startPage.reset();
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (ui && m_cmdMsg)
        ui->UnregisterCmdMsgEventHandler(m_cmdMsg.get());
    m_cmdMsg.reset();
}

BOOL CFindToolModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    (void)instance;
    m_app = app;
    // A second call finds the handler in place and registers nothing twice.
    if (!app || m_appEvents)
        return 1;
    m_appEvents = std::make_unique<CReader_SCHEventHandler>(app, this);
    app->RegisterAppEventHandler(m_appEvents.get());
    m_taskPane = new CReader_SCHTaskPaneHandler(app, this);
    if (IReader_UIMgr* ui = app->GetUIMgr())
        m_taskPaneRegistered = ui->RegisterTaskPaneTool(m_taskPane) != 0;
    m_docEvents = std::make_unique<CFind_DocEventHandler>(app, this);
    app->RegisterDocEventHandler(m_docEvents.get());
    return 1;
}

CFindToolState* CFindToolModule::FindRecord(PDE_HWND key) const
{
    // A plain find, because the index operator would leave an empty record in the map for an
    // unknown key.
    auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : it->second.get();
}

BOOL CFindToolModule::LoadToolbarUI()
{
    // A record made earlier is kept, and with it the state of its search.
    CFindToolState* state = FindRecord(nullptr);
    if (!state) {
        auto record = std::make_unique<CFindToolState>(m_app, this, nullptr);
        state = record.get();
        m_records[nullptr] = std::move(record);
        state->CreateMessageWnd();
    }
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // In-place sessions go without these two handlers. Each is made once and keeps a plain pointer
    // to the find box's record.
    if (m_app && !m_app->IsInPlaceActive()) {
        if (!m_startPage) {
            m_startPage = std::make_unique<CReader_SCHStartPageHandler>(m_app, state);
            m_app->RegisterStartPageEventHandler(m_startPage.get());
        }
        if (!m_cmdMsg && ui) {
            m_cmdMsg = std::make_unique<CFindCmdMsgEventHandler>(m_app, state);
            ui->RegisterCmdMsgEventHandler(m_cmdMsg.get());
        }
    }
    if (!ui)
        return 1;
    auto add = [&](const char* name, int label, const char* fallback, int image,
                   PDE_ExecuteProc execute, PDE_DropDownProc dropDown) {
        PDE_ToolPaneButtonInfo info;
        info.name = QByteArray(name);
        info.label = text(m_app, label, fallback);
        info.tooltip = info.label;
        if (image && m_app)
            info.image = m_app->LoadImageBitmap(nullptr, image);
        info.enabledFlag = 1;
        // Each button needs a block of its own, since freeButtonData deletes the one it is given.
        info.userData = new ButtonData {nullptr, this};
        info.onExecute = execute;
        info.onDropDown = dropDown;
        // The options button has only a drop-down callback and so gets no state callbacks.
        if (execute) {
            info.isEnabled = recordExists;
            info.isChecked = neverChecked;
        }
        info.freeUserData = freeButtonData;
        ui->AddTaskPanelButton("EditingTools", "ContentEditing", info);
    };
    add("TextFindOpt", kStrFindOption, "Find Option", 0, nullptr, showOptions);
    add("TextFindDown", kStrFindNext, "Find Next", kImageFindNext, findNext, nullptr);
    add("TextFindUp", kStrFindPrevious, "Find Previous", kImageFindPrevious, findPrevious, nullptr);
    return 1;
}

void CFindToolModule::ShowOptionsMenu(PDE_HWND key, int x, int y)
{
    CFindToolState* state = FindRecord(key);
    if (!state || !m_app)
        return;
    QMenu menu;
    // The items sit in a submenu: the outer menu goes to LocalizeMenu, the submenu is what is
    // shown.
    QMenu* popup = menu.addMenu(QString());
    auto item = [&](int command, const char* fallback, int checked) {
        QAction* action = popup->addAction(text(m_app, command, fallback));
        // The same number loads the label and tells below which item was chosen.
        qx::host::SetMenuCommandId(action, unsigned(command));
        action->setCheckable(true);
        action->setChecked(checked != 0);
    };
    item(kCmdMatchCase, "Match case", state->matchCase);
    item(kCmdWholeWord, "Whole word only", state->wholeWords);
    m_app->LocalizeMenu(1, kSection, &menu, kOptionsMenuId);
    const int chosen = m_app->ShowContextMenu(popup, x, y, 1, state->MessageWnd(), nullptr, 1);
    // Only the record changes here. The next click sees different option flags and starts the
    // search anew. A result that is neither command changes nothing.
    if (chosen == kCmdMatchCase)
        state->matchCase = state->matchCase ? 0 : 1;
    else if (chosen == kCmdWholeWord)
        state->wholeWords = state->wholeWords ? 0 : 1;
}

void CFindToolModule::OnDocumentGone(IPDE_PEDocument* doc)
{
    for (auto& [key, state] : m_records)
        state->OnDocumentGone(doc);
}

void CFindToolModule::OnDocumentClosing(IPDE_PEDocument* doc)
{
    for (auto& [key, state] : m_records)
        state->OnDocumentClosing(doc);
}

IPDE_Module* CreateFindToolModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CFindToolModule>(instance, app);
}
