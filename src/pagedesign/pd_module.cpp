/*
 * Turns clicks and menu choices on the page-design buttons into settings dialogs, removals and
 * Bates batch runs. CreatePageDesignModule stores the app in a new module and starts its UI
 * manager, and LoadToolbarUI later has that manager build the buttons. Each button carries a
 * ButtonData record holding its row and the manager, which is how the plain callback functions
 * reach RunAdd and RunRemove. Add and Update open a dialog on the active document, while a removal
 * runs the element class directly and then refreshes the views. Bates numbering differs in that it
 * can work on a list of files with no document open.
 */
#include "pagedesign/pd_module.h"

#include "editing/format_tools.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/lang.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_batch_job.h"
#include "pagedesign/pd_bg_dialog.h"
#include "pagedesign/pd_bg_element.h"
#include "pagedesign/pd_file_list_dialog.h"
#include "pagedesign/pd_hf_dialog.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_wm_dialog.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/appearance.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/prompts.h"
#include "ui/progress.h"
#include "ui/ui_types.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include <memory>

namespace {

// String lookups and menu localisation both ask the app for texts under this name.
constexpr char kSection[] = "QelPDF";
// IsRowEnabled passes this to CheckPermission, so a document without the permission greys out the
// rows that work on it.
constexpr std::uint32_t kPermModify = 8;

struct ButtonRow {
    int row;
    const char* name;
    int captionId;
    int tooltipId;
    int smallImage;
    int largeImage;
};

// BuildButtons adds the buttons in the order of this table. A command finds its kind by the `row`
// value and not by the position here, so entries can move without changing what a button does.
constexpr ButtonRow kButtons[] = {
    {kPDRowHeaderFooter, "Header and Footer", 6180, 4514, 526, 6831},
    {kPDRowBackground, "Background", 4466, 4513, 527, 6829},
    {kPDRowWatermark, "Watermark", 4467, 6182, 528, 6832},
    {kPDRowBates, "Bates Number", 4489, 4490, 535, 6830},
};

// The user data of one button: its row and the UI manager.
struct ButtonData {
    int row = 0;
    CPDE_PD_UIMgr* uiMgr = nullptr;
};

// The tool pane may keep copies of the buttons after their data was freed: a freed record only
// forgets the manager, so late calls do nothing, and the records stay until the process ends.
std::vector<std::unique_ptr<ButtonData>>& buttonDataPool()
{
    // The records are held by pointer so that their addresses stay the same when the vector grows;
    // the buttons keep those raw addresses as user data.
    static std::vector<std::unique_ptr<ButtonData>> pool;
    return pool;
}

// Called both by the tool pane, as the button's free callback, and by the manager for its own
// records. Running twice on one record does no harm, because no memory is released here.
void FreeButtonData(void* data)
{
    if (auto* d = static_cast<ButtonData*>(data))
        d->uiMgr = nullptr;
}

// A plain click means Add (mode 0), without showing the menu.
void ClickButton(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    if (d && d->uiMgr)
        d->uiMgr->RunAdd(d->row, 0);
}

// Returns the chosen command id, -1 when the menu gave no command, or 0 when the record no longer
// has a manager. The menu opens at the button's lower left corner.
int DropDownButton(void* data, int left, int top, int right, int bottom)
{
    (void)top;
    (void)right;
    auto* d = static_cast<ButtonData*>(data);
    if (!d || !d->uiMgr)
        return 0;
    CPDE_PD_UIMgr* ui = d->uiMgr;
    const int row = d->row;
    // Bates numbering gets no Update entry, since RunAdd ignores the mode for that row.
    const int command = ui->ShowCommandMenu(left, bottom, row != kPDRowBates);
    switch (command) {
    case kPDCommandAdd:
        ui->RunAdd(row, 0);
        break;
    case kPDCommandUpdate:
        ui->RunAdd(row, 1);
        break;
    case kPDCommandRemove:
        ui->RunRemove(row);
        break;
    default:
        break;
    }
    return command;
}

BOOL ButtonEnabled(void* data)
{
    auto* d = static_cast<ButtonData*>(data);
    return d && d->uiMgr ? d->uiMgr->IsRowEnabled(d->row) : 0;
}

QImage imageOf(IPDE_App* app, int id)
{
    qx::pdfcore::Bitmap* bitmap = app ? app->LoadCachedImage(nullptr, id) : nullptr;
    // copy() gives the image pixels of its own, so it does not depend on the memory of the app's
    // cached bitmap. A missing app or image gives a null QImage.
    return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
}

}  // namespace

// ---- string loader ----

CPDE_PDStringLoader::CPDE_PDStringLoader(CPDE_PageDesignModule* module)
    : m_app(module ? module->GetApp() : nullptr)
{}

// The text is cleared first, so without an app the caller gets an empty string and not the old
// content of `out`. The returned reference is `out` itself.
QString& CPDE_PDStringLoader::LoadText(QString& out, int id) const
{
    out.clear();
    if (m_app)
        m_app->LoadString(out, nullptr, QByteArray(kSection), id);
    return out;
}

QString CPDE_PDStringLoader::LoadText(int id) const
{
    QString out;
    return LoadText(out, id);
}

// Shortcut for a single text; a null module leads to a null app and so to an empty string.
QString CPDE_PDStringLoader::LoadText(CPDE_PageDesignModule* module, int id)
{
    return CPDE_PDStringLoader(module).LoadText(id);
}

// ---- UI manager ----

CPDE_PD_UIMgr::CPDE_PD_UIMgr(CPDE_PageDesignModule* module)
    : m_module(module)
{}

// Unregisters first, so that the app cannot call a handler that is being destroyed, then makes the
// button records forget this manager. GetApp goes through m_module, so the module must still exist
// at this point.
CPDE_PD_UIMgr::~CPDE_PD_UIMgr()
{
    if (m_registered && GetApp())
        GetApp()->UnregisterAppEventHandler(this);
    for (void* data : m_owned)
        FreeButtonData(data);
    m_owned.clear();
}

void CPDE_PD_UIMgr::OnUpdateUIText() {}

IPDE_App* CPDE_PD_UIMgr::GetApp() const
{
    return m_module ? m_module->GetApp() : nullptr;
}

// Fails only without an app. m_registered lets the destructor unregister just what was registered
// here.
BOOL CPDE_PD_UIMgr::Init()
{
    IPDE_App* app = GetApp();
    if (!app)
        return 0;
    app->RegisterAppEventHandler(this);
    m_registered = true;
    return 1;
}

// Can run again: the records of the earlier buttons lose their manager first, so old copies of
// those buttons report themselves disabled and ignore clicks, while the new buttons get new
// records.
void CPDE_PD_UIMgr::BuildButtons(IPDE_App* app)
{
    for (void* data : m_owned)
        FreeButtonData(data);
    m_owned.clear();
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    if (!ui)
        return;
    const CPDE_PDStringLoader strings(app);
    // The group entry is added before the buttons and has no callbacks or user data.
    PDE_ToolPaneButtonInfo group;
    group.name = QByteArrayLiteral("Page Design");
    group.label = strings.LoadText(19721);
    group.reserved1 = 1;
    group.kind = -1;
    ui->AddTaskPanelButton(QByteArrayLiteral("Pages"), QByteArrayLiteral("Pages"), group);
    for (const ButtonRow& row : kButtons) {
        PDE_ToolPaneButtonInfo info;
        info.name = row.name;
        info.tooltip = strings.LoadText(row.tooltipId);
        info.label = strings.LoadText(row.captionId);
        info.image = imageOf(app, row.smallImage);
        info.image2 = imageOf(app, row.largeImage);
        // The pool owns the record; m_owned and the button's userData only point to it. The
        // pointer therefore stays valid even after the pane has called FreeButtonData on it.
        buttonDataPool().push_back(std::make_unique<ButtonData>(ButtonData {row.row, this}));
        info.userData = buttonDataPool().back().get();
        m_owned.push_back(info.userData);
        info.freeUserData = FreeButtonData;
        info.onExecute = ClickButton;
        info.onDropDown = DropDownButton;
        info.isEnabled = ButtonEnabled;
        info.reserved1 = 0;
        info.kind = 3;
        ui->AddTaskPanelButton(QByteArrayLiteral("Pages"), QByteArrayLiteral("Pages"), info);
    }
}

// Gives null when there is no app or UI manager, so callers must check the result. A window
// obtained here goes back through DestroyProgress.
IReader_UIProgress* CPDE_PD_UIMgr::CreateProgress()
{
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    return ui ? ui->CreateProgress(nullptr, 1) : nullptr;
}

void CPDE_PD_UIMgr::DestroyProgress(IReader_UIProgress* progress)
{
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    if (ui && progress)
        ui->DestroyProgress(progress);
}

// Without a UI manager nothing is shown and the result is 0, which callers must not take for a
// pressed button.
int CPDE_PD_UIMgr::MessageBox(const QString& text, unsigned style, const QString& caption,
    void* checkBox, int value, void* owner)
{
    IReader_UIMgr* ui = GetApp() ? GetApp()->GetUIMgr() : nullptr;
    return ui ? ui->MessageBox(text, style, caption, checkBox, value, static_cast<PDE_HWND>(owner))
              : 0;
}

int CPDE_PD_UIMgr::ShowCommandMenu(int x, int y, bool withUpdate)
{
    IPDE_App* app = GetApp();
    if (!app)
        return -1;
    const CPDE_PDStringLoader strings(app);
    QMenu menu;
    menu.setObjectName(QStringLiteral("Page Design"));
    // Each id serves three times: as the string id of the entry's text, as the action's data and
    // as the menu command id. Choosing Remove thus makes the method return 3146.
    for (int id : {kPDCommandAdd, kPDCommandUpdate, kPDCommandRemove}) {
        QAction* action = menu.addAction(strings.LoadText(id));
        action->setData(id);
        qx::host::SetMenuCommandId(action, unsigned(id));
    }
    app->LocalizeMenu(1, QByteArray(kSection), &menu, kPDMenuId);
    if (!withUpdate) {
        for (QAction* action : menu.actions())
            if (action->data().toInt() == kPDCommandUpdate) {
                // removeAction only takes the entry out of the menu, so the action is deleted
                // separately. The loop must stop after that, since the pointer is dead.
                menu.removeAction(action);
                delete action;
                break;
            }
    }
    const int command = app->ShowContextMenu(&menu, x, y, 1, nullptr, nullptr, 0);
    // Any result of 0 or below becomes -1, which matches no command in the caller's switch.
    return command > 0 ? command : -1;
}

// The Bates row needs only the app, because it can run on files that are not open. The other rows
// need an active document that may be modified and has no search running in it.
BOOL CPDE_PD_UIMgr::IsRowEnabled(int row)
{
    IPDE_App* app = GetApp();
    if (!app)
        return 0;
    if (row == kPDRowBates)
        return 1;
    IPDE_PEDocument* doc = app->GetActiveDocument();
    return doc && doc->CheckPermission(kPermModify) && !doc->IsSearchRunning() ? 1 : 0;
}

void CPDE_PD_UIMgr::RunAdd(int row, int mode)
{
    IPDE_App* app = GetApp();
    if (!app)
        return;
    // Logged before the checks below, so the log also shows commands that then stop for lack of a
    // document.
    app->WriteLog(qx::pagedesign::CommandLogText(row, false));
    // Bates numbers are added to a list of files, so an open document is not required and `mode`
    // has no effect here.
    if (row == kPDRowBates) {
        RunBatesBatch(0);
        return;
    }
    IPDE_PEDocument* doc = app->GetActiveDocument();
    if (!doc || !app->GetMainWindowHandle())
        return;
    switch (row) {
    case kPDRowBackground:
        OpenBackgroundDialog(mode);
        break;
    case kPDRowHeaderFooter:
        OpenHeaderFooterDialog(mode);
        break;
    case kPDRowWatermark:
        OpenWatermarkDialog(mode);
        break;
    default:
        break;
    }
}

void CPDE_PD_UIMgr::RunRemove(int row)
{
    IPDE_App* app = GetApp();
    if (!app)
        return;
    IPDE_PEDocument* doc = app->GetActiveDocument();
    // A watermark removal is logged only when a document is active; the other rows are logged
    // either way.
    if (row != kPDRowWatermark || doc)
        app->WriteLog(qx::pagedesign::CommandLogText(row, true));
    // Each kind's element carries out its own removal; the other kinds come with their elements.
    if (row == kPDRowBates) {
        // With no document open the removal runs over a file list; with one open it works on that
        // document alone, provided the Bates check accepts it.
        if (!doc) {
            RunBatesBatch(1);
            return;
        }
        if (!qx::pagedesign::CheckOpenDocumentForBates(m_module, doc, nullptr, false))
            return;
        CPDE_PDBatesNumberingElement element(doc, this);
        const int result = element.Remove(false);
        // A cancelled removal refreshes the views just like a finished one, and so also marks the
        // document modified. Any other result leaves it unmarked.
        if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
            qx::pagedesign::RefreshDocumentViews(doc, false);
        return;
    }
    if (row == kPDRowHeaderFooter && doc) {
        CPDE_PDHeaderFooterElement element(doc, this);
        const int result = element.Remove(false);
        if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
            qx::pagedesign::RefreshDocumentViews(doc, false);
    }
    if (row == kPDRowBackground && doc) {
        CPDE_PD_BackgroundElement element(doc, this);
        const int result = element.Remove(false);
        // Background and watermark ask for the optional-content states to be read again, which the
        // header, footer and Bates removals do not.
        if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
            qx::pagedesign::RefreshDocumentViews(doc, true);
    }
    if (row == kPDRowWatermark && doc) {
        CPDE_PDWatermarkElement element(doc, this);
        const int result = element.Remove(false);
        if (result == qx::pagedesign::kResultDone || result == qx::pagedesign::kResultCancelled)
            qx::pagedesign::RefreshDocumentViews(doc, true);
    }
}

// Does nothing without a main window, which is the parent of the file dialog and of the run
// itself.
void CPDE_PD_UIMgr::RunBatesBatch(int mode)
{
    IPDE_App* app = GetApp();
    auto* parent = app ? static_cast<QWidget*>(app->GetMainWindowHandle()) : nullptr;
    if (!parent)
        return;
    const CPDE_PDStringLoader strings(app);
    // The title is a template whose "%s" is replaced by the text that also labels the Bates
    // button.
    QString title = strings.LoadText(mode == 0 ? 4468 : 4463);
    title.replace(QLatin1String("%s"), strings.LoadText(4489));
    CPDE_AddFilesDlg files(m_module, parent);
    if (files.DoModal(title, mode) != qx::platform::IDOK)
        return;
    // The entries and the output settings are read from the dialog object after it has closed, so
    // it must live until the run returns.
    if (mode == 0)
        qx::pagedesign::RunAddBatesNumbering(this, files.entries, files.output, parent);
    else
        qx::pagedesign::RunRemoveBatesNumbering(this, files.entries, files.output, parent);
}

// The settings dialogs come with their kinds.
void CPDE_PD_UIMgr::OpenBackgroundDialog(int mode)
{
    // The active document is looked up again because this method is public and can be called
    // without going through RunAdd; the same holds for the two methods below.
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    CPDE_PDBackgroundSettingsDlg dialog(doc, mode, m_module, app->GetMainWindowHandle());
    dialog.DoModal();
}
void CPDE_PD_UIMgr::OpenHeaderFooterDialog(int mode)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    // This dialog takes the UI manager, whereas the background and watermark dialogs take the
    // module.
    CPDE_PDHeaderFooterSettingsDlg dialog(doc, this, mode, app->GetMainWindowHandle());
    dialog.RunHeaderFooterDialog(0);
}
void CPDE_PD_UIMgr::OpenWatermarkDialog(int mode)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    CPDE_PDWatermarkSettingsDlg dialog(doc, m_module, mode, app->GetMainWindowHandle());
    dialog.RunWatermarkDialog();
}

// ---- module ----

CPDE_PageDesignModule::~CPDE_PageDesignModule()
{
    // The manager reaches the app through this module, so it is deleted here, while m_app is still
    // set.
    delete m_uiMgr;
    m_uiMgr = nullptr;
}

// Must run before CreateUIMgr, whose Init fails as long as m_app is null.
BOOL CPDE_PageDesignModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    (void)instance;
    m_app = app;
    return 1;
}

// The module deletes itself, so it has to come from `new`, and the caller's pointer is dead
// afterwards.
void CPDE_PageDesignModule::Release()
{
    delete this;
}

BOOL CPDE_PageDesignModule::LoadFrameUI()
{
    return 1;
}

BOOL CPDE_PageDesignModule::LoadToolbarUI()
{
    if (m_uiMgr)
        m_uiMgr->BuildButtons(m_app);
    return 1;
}

void CPDE_PageDesignModule::Reserved() {}

// Afterwards m_uiMgr is either null or a manager registered with the app; one whose Init failed is
// not kept. A second call keeps the existing manager.
bool CPDE_PageDesignModule::CreateUIMgr()
{
    if (m_uiMgr)
        return true;
    m_uiMgr = new CPDE_PD_UIMgr(this);
    if (!m_uiMgr->Init()) {
        delete m_uiMgr;
        m_uiMgr = nullptr;
        return false;
    }
    return true;
}

IPDE_SysFont* CPDE_PageDesignModule::GetSysFonts() const
{
    IPDE_Toolbar* toolbar = m_app ? GetToolbarInterface(m_app) : nullptr;
    return toolbar ? toolbar->GetSysFont() : nullptr;
}

// A value that was never stored, or a missing registry, reads as false, so a preview is shown by
// default.
bool CPDE_PageDesignModule::readFlag(const char* name) const
{
    IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr;
    return registry &&
        registry->GetProfileInt(QString::fromLatin1(qx::pagedesign::kPreviewSection),
            QString::fromLatin1(name), 0) != 0;
}

void CPDE_PageDesignModule::writeFlag(const char* name, bool hidden)
{
    if (IReader_RegistryManager* registry = m_app ? m_app->GetRegistryManager() : nullptr)
        registry->WriteProfileInt(QString::fromLatin1(qx::pagedesign::kPreviewSection),
            QString::fromLatin1(name), hidden ? 1 : 0);
}

bool CPDE_PageDesignModule::GetBackgroundPreviewHidden() const
{
    return readFlag(qx::pagedesign::kBackgroundPreviewFlag);
}
void CPDE_PageDesignModule::SetBackgroundPreviewHidden(bool hidden)
{
    writeFlag(qx::pagedesign::kBackgroundPreviewFlag, hidden);
}
bool CPDE_PageDesignModule::GetHeaderFooterPreviewHidden() const
{
    return readFlag(qx::pagedesign::kHeaderFooterPreviewFlag);
}
void CPDE_PageDesignModule::SetHeaderFooterPreviewHidden(bool hidden)
{
    writeFlag(qx::pagedesign::kHeaderFooterPreviewFlag, hidden);
}
bool CPDE_PageDesignModule::GetWatermarkPreviewHidden() const
{
    return readFlag(qx::pagedesign::kWatermarkPreviewFlag);
}
void CPDE_PageDesignModule::SetWatermarkPreviewHidden(bool hidden)
{
    writeFlag(qx::pagedesign::kWatermarkPreviewFlag, hidden);
}

// Hands back the module the app already has under this name, so a repeated call does not create a
// second one. With a null app the new module's UI manager cannot start, and the result is null.
IPDE_Module* CreatePageDesignModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    if (app)
        if (IPDE_Module* loaded = app->GetModuleByName(QByteArrayLiteral("PageDesign")))
            return loaded;
    auto* module = new CPDE_PageDesignModule;
    module->Load(instance, app);
    if (!module->CreateUIMgr()) {
        delete module;
        return nullptr;
    }
    return module;
}

namespace qx::pagedesign {

void RefreshDocumentViews(IPDE_PEDocument* document, bool resetOC)
{
    if (!document)
        return;
    // The document is marked modified whether or not it has views, so call this only after a real
    // change.
    document->SetModified();
    for (int i = 0; i < document->CountDocViews(); ++i) {
        IPDE_DocView* view = document->GetDocView(i);
        if (!view)
            continue;
        view->Invalidate();
        // The view's optional-content states are read again from the document.
        if (resetOC)
            if (qx::pdfcore::OCContext* oc = view->GetOCContext())
                *oc = qx::pdfcore::OCContext(oc->document());
        // Only the page view that is current in each document view has its window updated
        // directly.
        if (IPDE_PageView* pageView = view->GetCurrentPageView())
            if (QWidget* window = pageView->GetWindow())
                window->update();
    }
    for (int i = document->GetPageCount() - 1; i >= 0; --i)
        if (IPDE_PEPage* page = document->GetPage(i))
            page->GetPDFPage();
}

// Returns the same pointer it was given, with no change of ownership, or null when the file must
// be skipped: not open, no modify permission, no pages, or one of the two special kinds tested
// below.
qx::pdfcore::Document* GetUsableCoreDocument(qx::pdfcore::Document* parser)
{
    if (!parser || !parser->isOpen())
        return nullptr;
    // Reading a damaged file can throw; such a file then counts as unusable and the exception does
    // not reach the caller.
    try {
        if (!parser->hasPermission(qx::pdfcore::Permission::Modify))
            return nullptr;
        const qx::pdfcore::Object root = qx::pdfcore::catalog(*parser);
        // Both conditions must hold: an XFA form without NeedsRendering set to true is still
        // accepted.
        if (root.get("AcroForm").contains("XFA") && root.get("NeedsRendering").toBool(false))
            return nullptr;
        const qx::pdfcore::Object wrapper = qx::pdfcore::trailer(*parser).get("Wrapper");
        if (wrapper.isDictionary() && wrapper.get("Type").isName("QelMSRMS"))
            return nullptr;
        if (parser->pageCount() <= 0)
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    return parser;
}

// An existing file yields its bare name without the folder, while a missing one yields the whole
// path unchanged. If the folder lists "Report.pdf" and the file system also finds it as
// "docs/REPORT.pdf", the result is "Report.pdf".
QString GetFoundFileName(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    // The name as the folder lists it (a case-insensitive file system may be asked otherwise).
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return name;
    // Reached when the listing has no match, for example because the path is a folder, which the
    // filter leaves out.
    return info.fileName();
}

// These are fixed texts, not translated ones. An unknown row gives an empty string.
QString CommandLogText(int row, bool remove)
{
    switch (row) {
    case kPDRowBackground:
        return remove ? QStringLiteral("PageDesigner:RemoveBackGround")
                      : QStringLiteral("PageDesigner:AddBackGround");
    case kPDRowHeaderFooter:
        return remove ? QStringLiteral("PageDesigner:RemoveHeaderFooter")
                      : QStringLiteral("AddHeaderFooter");
    case kPDRowWatermark:
        return remove ? QStringLiteral("PageDesigner:RemoveWaterMark")
                      : QStringLiteral("PageDesigner:AddWaterMark");
    case kPDRowBates:
        return remove ? QStringLiteral("PageDesigner:RemoveBatesNumber")
                      : QStringLiteral("PageDesigner:AddBatesNumber");
    default:
        return {};
    }
}

}  // namespace qx::pagedesign
