/*
 * Connects the page organizer to the host application and its tool pane. Load creates the manager,
 * the crop tool and the event handlers and registers them; LoadFrameUI, which needs the results of
 * Load, then adds the buttons. A button carries a PageCommandData record, and the execute, enable
 * and free callbacks receive that same record. Execute turns the command number and the current
 * selection into a call on the manager, while the enable callback answers from the document's
 * state and permissions.
 */
#include "pages/po_module.h"

#include "document/clipboard_documents.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pages/po_crop_tool.h"
#include "pages/po_dlg.h"
#include "pages/po_mgr.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <memory>
#include <vector>

namespace {

// The command is the number that ExecutePageCommand and UpdatePageCommand switch on. Commands 1, 6
// to 8 and 12 to 14 are handled there but have no row here.
struct ButtonRow {
    const char* name;
    int command;
    int labelId;
    int tooltipId;
};

constexpr ButtonRow kButtons[CPDE_POModule::kButtonCount] = {
    {"InsertPage", 0, 19726, 33465},
    {"InsertBlank", 2, 19727, 33466},
    {"DeletePage", 3, 19728, 33467},
    {"ExtractPage", 4, 19729, 33468},
    {"RepalcePage", 5, 19730, 33469},
    {"SplitDocument", 9, 19731, 33470},
    {"CropPage", 10, 19732, 33471},
    {"RotatePage", 11, 19733, 33472},
};

// The tool pane keeps its copies of the buttons after the UI manager freed their data (at the
// host's teardown): a freed record only forgets the facade and the manager, so late calls do
// nothing, and the records stay until the process ends.
std::vector<std::unique_ptr<PageCommandData>>& commandDataPool()
{
    // Holding the records through unique_ptr keeps their addresses fixed when the vector grows, so
    // pointers already handed to buttons stay valid.
    static std::vector<std::unique_ptr<PageCommandData>> pool;
    return pool;
}

PageCommandData* newCommandData(IPDE_App* app, CPDE_POMgr* mgr, int command)
{
    commandDataPool().push_back(
        std::make_unique<PageCommandData>(PageCommandData {app, mgr, command}));
    return commandDataPool().back().get();
}

constexpr std::uint32_t kPermModify = 8;
constexpr std::uint32_t kPermAssemble = 1024;

// Falls back to 0, the first page, when a link from the document to its current page is missing.
int currentPageIndex(IPDE_PEDocument* doc)
{
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    return page ? page->GetPageIndex() : 0;
}

// Accepts ascending runs: {3, 4, 5} passes, {3, 5} and {4, 3} do not. An empty list or a single
// page passes too.
bool isConsecutive(const IReader_PageOrganizeMgr::PageList& pages)
{
    for (size_t i = 1; i < pages.size(); ++i) {
        if (pages[i] != pages[i - 1] + 1)
            return false;
    }
    return true;
}

}  // namespace

// Both image tables run parallel to kButtons: entry i belongs to row i, so a new or moved button
// needs the same change in all three.
const int CPDE_POModule::kSmallImages[kButtonCount] = {324, 6702, 320, 322, 326, 328, 329, 327};
const int CPDE_POModule::kLargeImages[kButtonCount] = {
    6784, 6702, 6782, 6783, 6785, 6787, 6781, 6786};

CPDE_POModule::~CPDE_POModule() = default;

BOOL CPDE_POModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_appEvents = new CPDE_POAppEventHandler(app);
    app->RegisterAppEventHandler(m_appEvents);
    m_cropTool = new CPDE_POCropToolHandler(app);
    app->RegisterTool(m_cropTool);
    // The event handler is given the crop tool, so the tool has to be created first.
    m_poEvents = new CPDE_POEventHandler(m_cropTool);
    app->RegisterPOEventHandler(m_poEvents);
    m_mgr = new CPDE_POMgr(app);
    app->SetPOMgr(m_mgr);
    if (!app->IsRibbonUI()) {
        for (int i = 0; i < kButtonCount; ++i) {
            m_small[i] = app->LoadCachedImage(nullptr, kSmallImages[i]);
            m_large[i] = app->LoadCachedImage(nullptr, kLargeImages[i]);
        }
    }
    return 1;
}

void CPDE_POModule::Release()
{
    // The application's manager is withdrawn before it is deleted, and only if it is still this
    // one, so a manager set by someone else stays in place.
    if (m_app && m_app->GetPOMgr() == m_mgr)
        m_app->SetPOMgr(nullptr);
    delete m_mgr;
    delete m_appEvents;
    delete m_poEvents;
    delete m_cropTool;
    // The module must have been created with new, as CreatePageOrganizerModule does, and may not
    // be touched after this call.
    delete this;
}

BOOL CPDE_POModule::LoadFrameUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // Having no UI manager is not a failure: the module simply runs without buttons.
    if (!ui)
        return 1;
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonRow& row = kButtons[i];
        PDE_ToolPaneButtonInfo info;
        info.name = row.name;
        info.label = POString(m_app, row.labelId, kPODialogSection);
        info.tooltip = POString(m_app, row.tooltipId, kPODialogSection);
        // copy() makes a deep copy, so the button's image does not depend on the cached bitmap's
        // memory.
        if (m_small[i])
            info.image = qx::pdfcore::toQImage(*m_small[i]).copy();
        if (m_large[i])
            info.image2 = qx::pdfcore::toQImage(*m_large[i]).copy();
        info.enabledFlag = 1;
        info.userData = newCommandData(m_app, m_mgr, row.command);
        info.onExecute = ExecutePageCommand;
        info.isEnabled = UpdatePageCommand;
        info.freeUserData = FreePageCommandData;
        ui->AddTaskPanelButton(QByteArrayLiteral("Pages"), QByteArrayLiteral("Pages"), info);
    }
    return 1;
}

void ExecutePageCommand(void* data)
{
    auto* d = static_cast<PageCommandData*>(data);
    if (!d || !d->app || !d->mgr)
        return;
    IReader_PageOrganizeMgr::PageList pages;
    int current = 0;
    // Splitting works on the document as a whole, so no selection is collected for it.
    if (d->command != 9) {
        if (IPDE_PEDocument* doc = d->app->GetActiveDocument()) {
            std::vector<std::uint32_t> selected;
            doc->GetSelectedPages(selected);
            pages.assign(selected.begin(), selected.end());
            current = currentPageIndex(doc);
        }
    }
    // Null stands for no selection.
    const IReader_PageOrganizeMgr::PageList* list = pages.empty() ? nullptr : &pages;
    CPDE_POMgr* mgr = d->mgr;
    switch (d->command) {
    case 0:
        mgr->InsertPagesFromFile(current);
        break;
    case 1:
        mgr->ShowInsertPagesDialog(current);
        break;
    case 2:
        mgr->InsertBlankPages(current);
        break;
    case 3:
        mgr->DeletePages(list, 1);
        break;
    case 4:
        mgr->ExtractPages(list);
        break;
    case 5:
        // Replacement gets a selection only if it is one unbroken run: {2, 3, 4} is passed on, {2,
        // 4} becomes null as if nothing were selected.
        mgr->ReplacePages(list && isConsecutive(pages) ? list : nullptr);
        break;
    case 6:
        // Exactly two selected pages are offered for swapping; otherwise both start as the current
        // page.
        if (pages.size() == 2)
            mgr->SwapPages(pages[0], pages[1], 1);
        else
            mgr->SwapPages(current, current, 1);
        break;
    case 7:
        mgr->DuplicatePages(0, list, 1);
        break;
    case 8:
        mgr->MovePages(0, list, 1);
        break;
    case 9:
        mgr->SplitDocument();
        break;
    case 10:
        // The record holds no pointer to the module, so it is looked up by name. If it is absent
        // or of another type, nothing happens.
        if (auto* module = dynamic_cast<CPDE_POModule*>(d->app->GetModuleByName("PageOrganizer")))
            d->app->SetCurrentTool(module->GetCropTool(), 0, 0);
        break;
    case 11:
        mgr->ShowRotatePagesDialog(list);
        break;
    case 12:
        mgr->Reserved5(current);
        break;
    case 13:
        mgr->Reserved6(current);
        break;
    case 14:
        mgr->InsertPagesFromClipboard(current);
        break;
    default:
        break;
    }
}

BOOL UpdatePageCommand(void* data)
{
    auto* d = static_cast<PageCommandData*>(data);
    if (!d || !d->app)
        return 0;
    IPDE_PEDocument* doc = d->app->GetActiveDocument();
    const int command = d->command;
    // Splitting is the one command offered without a document, matching SplitDocument, which opens
    // its dialog in that case.
    if (!doc)
        return command == 9;
    // Inserting from the clipboard needs PDF pages on it.
    if (command == 14 && !qx::document::ClipboardHoldsDocuments())
        return 0;
    if (doc->IsSearchRunning())
        return 0;
    // Splitting and extracting depend on the right to copy pages, not on the right to modify. The
    // latter enables the other commands, while the assemble right alone enables 0 to 3 and 11 to
    // 13: deleting (3) is offered, replacing (5) and cropping (10) are not.
    BOOL enabled = 0;
    if (command == 9)
        enabled = doc->GetAuthorMode() == 0 && IsPageCopyAllowed(doc, d->app);
    else if (command == 4)
        enabled = IsPageCopyAllowed(doc, d->app);
    else if (doc->CheckPermission(kPermModify))
        enabled = 1;
    else if (doc->CheckPermission(kPermAssemble))
        enabled = (command >= 0 && command <= 3) || (command >= 11 && command <= 13);
    // Deleting, swapping and moving need a second page, so a one-page document switches them off
    // whatever its permissions.
    if (doc->GetPageCount() == 1 && (command == 3 || command == 6 || command == 8))
        enabled = 0;
    return enabled ? 1 : 0;
}

void FreePageCommandData(void* data)
{
    if (auto* d = static_cast<PageCommandData*>(data)) {
        d->app = nullptr;
        d->mgr = nullptr;
    }
}

IPDE_Module* CreatePageOrganizerModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_POModule;
    module->Load(instance, app);
    return module;
}
