/*
 * Builds the link feature at start-up and takes it down again. Load creates the handler, the two
 * tools, the event handlers and the property pages and registers them with the host; LoadFrameUI
 * then adds the tool-pane button and needs the rectangle tool that Load made. The button works
 * through plain callbacks whose context record outlives the module, so the destructor clears that
 * record before it deletes the tool.
 */
#include "annot/link/link_module.h"

#include "annot/annot_module.h"
#include "annot/link/action_editors.h"
#include "annot/link/action_page.h"
#include "annot/link/link_handler.h"
#include "annot/link/link_tools.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

#include <memory>
#include <vector>

namespace {

constexpr int kTextInsertRectLink = 19788;
constexpr std::uint32_t kPermissionModify = 8;

// The user data of the tool-pane button. The main tool pane keeps copies of its entries that
// may still be queried or clicked after the UI manager freed the entry and after the module
// went, so a freed record only forgets the host and the tool; the records stay until the
// process ends.
struct LinkButtonContext {
    IPDE_App* app;
    CPDE_LinkAnnotRectToolHandler* tool;
};

std::vector<std::unique_ptr<LinkButtonContext>>& contextPool()
{
    // A function-local static, built on first use and kept until the process ends, so it does not
    // depend on the life of a module.
    static std::vector<std::unique_ptr<LinkButtonContext>> pool;
    return pool;
}

LinkButtonContext* newContext(IPDE_App* app, CPDE_LinkAnnotRectToolHandler* tool)
{
    // Each record has its own heap allocation, so the pointer given to the button stays valid when
    // the vector grows and moves its elements.
    contextPool().push_back(std::make_unique<LinkButtonContext>(LinkButtonContext {app, tool}));
    return contextPool().back().get();
}

void ExecuteRectLink(void* data)
{
    auto* c = static_cast<LinkButtonContext*>(data);
    // A cleared record has both pointers null, so a click on a leftover button does nothing.
    if (c && c->app && c->tool)
        c->app->SetCurrentTool(c->tool, 1, 0);
}

BOOL IsRectLinkEnabled(void* data)
{
    auto* c = static_cast<LinkButtonContext*>(data);
    IPDE_PEDocument* doc = c && c->app && c->tool ? c->app->GetActiveDocument() : nullptr;
    // The button is enabled for an active document whose XFA type is not 1 and which grants the
    // modify permission; a cleared record or no document gives 0.
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(kPermissionModify) ? 1 : 0;
}

BOOL IsRectLinkChecked(void* data)
{
    auto* c = static_cast<LinkButtonContext*>(data);
    return c && c->app && c->tool && c->app->GetCurrentTool() == c->tool ? 1 : 0;
}

void FreeLinkButtonContext(void* data)
{
    // Does not delete: the pool owns the record. Clearing it twice is harmless, which happens when
    // both the UI manager and the module's destructor get to it.
    if (auto* c = static_cast<LinkButtonContext*>(data)) {
        c->app = nullptr;
        c->tool = nullptr;
    }
}

QImage cachedImage(IPDE_App* app, int id)
{
    qx::pdfcore::Bitmap* bitmap = app ? app->LoadCachedImage(nullptr, id) : nullptr;
    // The copy gives the image its own pixels, so the button does not depend on how long the
    // cached bitmap lives. A picture that cannot be loaded yields an empty image.
    return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
}

}  // namespace

void CPDE_LinkAnnotAppDocEventHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    (void)doc;
    auto* module =
        m_app ? dynamic_cast<CPDE_LinkAnnotModule*>(m_app->GetModuleByName("LinkAnnot")) : nullptr;
    // Corners collected so far belong to the document being left, so an unfinished quadrilateral
    // is dropped instead of continuing in the next one.
    if (module && module->GetQuadTool())
        module->GetQuadTool()->CancelPoints();
}

void CPDE_LinkAnnotAppEventHandler::OnUpdateUIText()
{
    auto* module =
        m_app ? dynamic_cast<CPDE_LinkAnnotModule*>(m_app->GetModuleByName("LinkAnnot")) : nullptr;
    if (module)
        module->UpdateUIText();
}

CPDE_LinkAnnotModule::~CPDE_LinkAnnotModule()
{
    // Must run before the tool is deleted, since the records are matched by its address and would
    // otherwise point to freed memory. Without a rectangle tool only records that are already
    // cleared match.
    for (auto& context : contextPool())
        if (context->tool == m_rectTool)
            FreeLinkButtonContext(context.get());
    delete m_linkHandler;
    m_linkHandler = nullptr;
    delete m_rectTool;
    m_rectTool = nullptr;
    delete m_quadTool;
    m_quadTool = nullptr;
    delete m_docEvents;
    m_docEvents = nullptr;
    delete m_appEvents;
    m_appEvents = nullptr;
    delete m_actionsPage;
    m_actionsPage = nullptr;
    delete m_annotActions;
    delete m_bookmarkActions;
    delete m_pageActions;
    delete m_appearancePage;
}

BOOL CPDE_LinkAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    // Without a host there is nothing to register with; this still counts as loaded, and
    // LoadFrameUI then adds no button.
    if (!app)
        return 1;
    m_linkHandler = new CPDE_LinkAnnotHandler(app);
    if (IPDE_Annot* annots = GetBaseAnnotInterface(app))
        annots->RegisterAnnotHandler(m_linkHandler);
    m_rectTool = new CPDE_LinkAnnotRectToolHandler(app);
    app->RegisterTool(m_rectTool);
    m_quadTool = new CPDE_LinkAnnotQuadToolHandler(app);
    app->RegisterTool(m_quadTool);
    m_docEvents = new CPDE_LinkAnnotAppDocEventHandler(app);
    app->RegisterDocEventHandler(m_docEvents);
    m_appEvents = new CPDE_LinkAnnotAppEventHandler(app);
    app->RegisterAppEventHandler(m_appEvents);

    m_actionsPage = new CPDE_PropertyActs(app);
    m_annotActions = new CPDE_PageAct_AnnotHandler(app);
    m_bookmarkActions = new CPDE_PageAct_BmkHandler(app);
    m_pageActions = new CPDE_PageAct_PageHandler(app);
    m_appearancePage = new CPDE_LinkAnnotDlgAppearance(app);
    if (IPropertyBox* box = GetPropertyBox(app)) {
        box->AddPage(m_actionsPage);
        box->AddPage(m_appearancePage);
    }
    // The position in this array is the type number: 0 for annotations, 1 for bookmarks, 2 for
    // pages. Reordering it would attach editors to the wrong kind of object. Each editor goes to
    // the actions page and, if present, to the annotation service.
    IPDE_AnnotActPageHandler* editors[] = {m_annotActions, m_bookmarkActions, m_pageActions};
    IPDE_Annot* annots = GetBaseAnnotInterface(app);
    for (int type = 0; type < 3; ++type) {
        m_actionsPage->RegisterActPageHandler(type, editors[type]);
        if (annots)
            annots->SetActionPageHandler(type, editors[type]);
    }
    return 1;
}

BOOL CPDE_LinkAnnotModule::LoadFrameUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui || !m_rectTool)
        return 1;
    PDE_ToolPaneButtonInfo info;
    info.name = "RectLink";
    m_app->LoadString(info.label, nullptr, "QelPDF", kTextInsertRectLink);
    info.image = cachedImage(m_app, 244);
    info.image2 = cachedImage(m_app, 6791);
    // Each call takes a fresh record from the pool; the free callback set below clears it but
    // leaves the memory in place.
    info.userData = newContext(m_app, m_rectTool);
    info.enabledFlag = 1;
    info.onExecute = ExecuteRectLink;
    info.isEnabled = IsRectLinkEnabled;
    info.isChecked = IsRectLinkChecked;
    info.freeUserData = FreeLinkButtonContext;
    ui->AddTaskPanelButton("EditingTools", "Link", info);
    return 1;
}

IPDE_Module* CreateLinkAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_LinkAnnotModule>(instance, app);
}
