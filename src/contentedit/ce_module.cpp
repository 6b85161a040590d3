/*
 * Creates the content-editing tools, event handlers, paragraph store and recorder, registers them
 * with the application and connects them to the task pane. Load builds and registers the objects,
 * and LoadFrameUI must run after it because it copies the tool pointers into the entries' data
 * records. A click or state query comes back through a callback with such a record, which leads to
 * the application and the tool to act on. A file-wide pointer caches the module for
 * GetContentEditModule; Load sets it and the destructor clears it, after first blanking the
 * records so that late callbacks do nothing.
 */
#include "contentedit/ce_module.h"

#include "contentedit/ce_format_dlg.h"
#include "contentedit/ce_format_notify.h"

#include "document/core_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/page.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

// Not an owning pointer: Release ends the module's life, and the destructor resets this when it
// still names the dying module.
CPDE_CE_Module* g_module = nullptr;

// IsToolEntryEnabled wants both bits together: 8 | 16 gives the mask 24, so a document that grants
// 8 alone leaves the tool entries disabled.
constexpr std::uint32_t kPermissionModify = 8;
constexpr std::uint32_t kPermissionCopy = 16;

// The entries' data records. The UI manager frees them through the entries' free callback, but
// the main tool pane keeps copies of the entries that may still be painted or clicked after
// that (and after the module went): a freed record only forgets the host and the tool, so a late
// call does nothing, and the records themselves stay until the process ends.
std::vector<std::unique_ptr<CPDE_CE_ButtonData>>& buttonDataPool()
{
    // The vector holds pointers to the records rather than the records, so its growth does not
    // move a record whose address an entry already holds.
    static std::vector<std::unique_ptr<CPDE_CE_ButtonData>> pool;
    return pool;
}

// The pool keeps ownership; the caller gets a plain pointer that it must not delete.
CPDE_CE_ButtonData* newButtonData(IPDE_App* app, CPDE_CE_ToolBase* tool)
{
    buttonDataPool().push_back(
        std::make_unique<CPDE_CE_ButtonData>(CPDE_CE_ButtonData {app, tool}));
    return buttonDataPool().back().get();
}

}  // namespace

// A failed lookup leaves the cache empty, so the next call with an application searches again.
// With a null application the result is whatever is cached, possibly null.
CPDE_CE_Module* GetContentEditModule(IPDE_App* app)
{
    if (!g_module && app)
        g_module = dynamic_cast<CPDE_CE_Module*>(app->GetModuleByName("EditContent"));
    return g_module;
}

// The constructor just stores its arguments, so Load has to follow before the module is of use.
// The object comes from new because Release deletes it.
IPDE_Module* CreateContentEditModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_CE_Module(instance, app);
    module->Load(instance, app);
    return module;
}

CPDE_CE_Module::CPDE_CE_Module(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{}

// The order matters: the records forget the tools before these are deleted, the document handler
// goes before the page-object handler it was given, and the recorder goes before the paragraph
// store it was built on.
CPDE_CE_Module::~CPDE_CE_Module()
{
    for (const auto& d : buttonDataPool()) {
        d->app = nullptr;
        d->tool = nullptr;
    }
    delete m_docEvents;
    delete m_undoEvents;
    delete m_poEvents;
    delete m_docPropertyEvents;
    delete m_appEvents;
    // The tools are selection handlers: a document's selection names them no longer.
    for (CPDE_CE_ToolBase* tool :
        {static_cast<CPDE_CE_ToolBase*>(m_editTool), static_cast<CPDE_CE_ToolBase*>(m_imageTool),
            static_cast<CPDE_CE_ToolBase*>(m_addTextTool)}) {
        // This must happen while the tool objects still exist, since they are deleted just below.
        if (tool && m_app)
            m_app->UnregisterSelectionHandler(tool);
    }
    delete m_editTool;
    delete m_imageTool;
    delete m_addTextTool;
    delete m_recorder;
    // The format tools are told to forget the receiver before it is deleted, but just when they
    // still name this one; a receiver set by somebody else stays in place.
    if (IPDE_FormatTools* tools = m_formatNotify ? GetFormatTools(m_app) : nullptr) {
        if (tools->GetNotify() == m_formatNotify)
            tools->SetNotify(nullptr);
    }
    delete m_formatNotify;
    delete m_paraStore;
    if (g_module == this)
        g_module = nullptr;
}

// Objects are created where the member is still null, so a second call makes no duplicates and
// registers nothing twice; it does refresh the instance, the application and the cached module.
BOOL CPDE_CE_Module::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    g_module = this;
    if (!m_paraStore)
        m_paraStore = new CPDE_CE_ParaStructStore;
    // The recorder takes the store's pointer, so the store has to be created first.
    if (!m_recorder)
        m_recorder = new CPDE_CE_ParaStructRecorder(m_app, m_paraStore);
    if (!m_formatNotify)
        m_formatNotify = new CPDE_CE_Notify(m_app);
    auto registerTool = [this](CPDE_CE_ToolBase* tool) {
        if (!m_app)
            return;
        m_app->RegisterTool(tool);
        m_app->RegisterSelectionHandler(tool);
    };
    if (!m_editTool) {
        m_editTool = new CPDE_CE_EditToolHandler(m_app);
        registerTool(m_editTool);
    }
    if (!m_addTextTool) {
        m_addTextTool = new CPDE_CE_AddTextToolHandler(m_app);
        registerTool(m_addTextTool);
    }
    if (!m_imageTool) {
        m_imageTool = new CPDE_CE_ImageEditToolHandler(m_app);
        registerTool(m_imageTool);
    }
    if (!m_poEvents) {
        m_poEvents = new CPDE_CE_POEventHandler(m_app);
        if (m_app)
            m_app->RegisterPOEventHandler(m_poEvents);
    }
    // It receives m_poEvents and therefore comes after it. One object serves as both document and
    // page event handler.
    if (!m_docEvents) {
        m_docEvents = new CPDE_CE_DocEventHandler(m_app, m_poEvents);
        if (m_app) {
            m_app->RegisterDocEventHandler(m_docEvents);
            m_app->RegisterPageEventHandler(m_docEvents);
        }
    }
    if (!m_undoEvents) {
        m_undoEvents = new CPDE_CE_UndoEvertHandler(m_app);
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->RegisterUndoEventHandler(m_undoEvents);
    }
    if (!m_docPropertyEvents) {
        m_docPropertyEvents = new CPDE_CE_DocPropertyHandler(m_app);
        if (m_app)
            m_app->RegisterDocPropertyHandler(m_docPropertyEvents);
    }
    if (!m_appEvents) {
        m_appEvents = new CPDE_CE_AppEventHandler(m_app);
        if (m_app)
            m_app->RegisterAppEventHandler(m_appEvents);
    }
    return 1;
}

// The module deletes itself, so the caller's pointer is invalid afterwards.
void CPDE_CE_Module::Release()
{
    delete this;
}

namespace {

QString text(IPDE_App* app, int id)
{
    QString out;
    if (app)
        app->LoadString(out, nullptr, "QelPDF", id);
    return out;
}

// The copy gives the entry pixels of its own, independent of the bitmap that the application
// caches. A missing application or bitmap yields a null image.
QImage image(IPDE_App* app, int id)
{
    qx::pdfcore::Bitmap* bitmap = app ? app->LoadCachedImage(nullptr, id) : nullptr;
    return bitmap ? qx::pdfcore::toQImage(*bitmap).copy() : QImage();
}

}  // namespace

// Reports success even without a UI manager, in which case no entries are added.
BOOL CPDE_CE_Module::LoadFrameUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    using namespace qx::contentedit;
    // One row per tool entry. The tooltip and label numbers are string ids for text(), the two
    // image numbers are ids for image().
    struct Entry {
        const char* name;
        int tooltip;
        int label;
        int image;
        int image2;
        CPDE_CE_ToolBase* tool;
        PDE_ExecuteProc execute;
    };
    const Entry tools[] = {
        {"ParaEdit", 33473, 19789, 539, 6788, m_editTool, ExecuteSwitchTool},
        {"AddText", 33474, 19790, 543, 6790, m_addTextTool, ExecuteSwitchTool},
        {"AddImage", 33475, 19743, 541, 6789, m_imageTool, ExecuteAddImage},
    };
    for (const Entry& e : tools) {
        PDE_ToolPaneButtonInfo info;
        info.name = e.name;
        info.tooltip = text(m_app, e.tooltip);
        info.label = text(m_app, e.label);
        info.image = image(m_app, e.image);
        info.image2 = image(m_app, e.image2);
        info.kind = 1;
        info.userData = newButtonData(m_app, e.tool);
        info.onExecute = e.execute;
        info.isEnabled = IsToolEntryEnabled;
        info.isChecked = IsToolEntryChecked;
        info.freeUserData = FreeButtonData;
        ui->AddTaskPanelButton("EditingTools", "ContentEditing", info);
    }
    // This entry carries a label but no data record and no callbacks.
    PDE_ToolPaneButtonInfo block;
    block.name = "FormatBlock";
    block.label = text(m_app, 19744);
    block.kind = -1;
    ui->AddTaskPanelButton("EditingTools", "ContentEditing", block);

    PDE_ToolPaneButtonInfo window;
    window.name = "FormatWnd";
    window.label = QStringLiteral("Format");
    window.kind = 1;
    // The null tool makes the click and checked callbacks refuse this record, while
    // CreateFormatWindow needs nothing but the application.
    window.userData = newButtonData(m_app, nullptr);
    window.createWindow = CreateFormatWindow;
    window.freeUserData = FreeButtonData;
    ui->AddTaskPanelButton("EditingTools", "ContentEditing", window);
    return 1;
}

// With keepStreams zero the stored paragraph entries are removed from the page dictionary;
// otherwise the dictionary is left alone and the page-object handler forgets the page. In both
// cases the store drops its paragraphs of the page.
void CPDE_CE_Module::DropPageParagraphs(
    IPDE_PEDocument* doc, const std::set<int>& pages, int keepStreams)
{
    if (!doc)
        return;
    for (int index : pages) {
        IPDE_PEPage* page = doc->GetPage(index);
        if (!keepStreams) {
            qx::pdfcore::Document* pdf = doc->GetPDFDocument();
            // The index comes from the caller, so it is checked against the page count before the
            // page dictionary is fetched.
            if (pdf && index >= 0 && index < pdf->pageCount()) {
                qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*pdf, index);
                if (dict.contains("xmlParaInfo"))
                    dict.remove("xmlParaInfo");
                if (dict.contains("xmlParaLinks"))
                    dict.remove("xmlParaLinks");
            }
        } else if (m_poEvents)
            m_poEvents->ForgetPage(doc, index);
        if (m_paraStore)
            m_paraStore->RemovePageParagraphs(doc, page);
    }
}

CPDE_CE_StructChangeResult CPDE_CE_Module::BeginStructureChange(const CPDE_CE_StructChange& page)
{
    CPDE_CE_StructChangeResult out;
    if (m_recorder)
        m_recorder->Begin(page, out);
    return out;
}

CPDE_CE_StructChangeResult CPDE_CE_Module::EndStructureChange(CPDE_CE_StructChange& change)
{
    // The caller's id is cleared before the recorder runs, and also when there is no recorder.
    change.id = 0;
    CPDE_CE_StructChangeResult out;
    if (m_recorder)
        m_recorder->End(change, out);
    return out;
}

namespace qx::contentedit {

namespace {

CPDE_CE_ButtonData* dataOf(void* data)
{
    return static_cast<CPDE_CE_ButtonData*>(data);
}

// Steps shared by the entries' clicks: the document to act on, or null when the click does
// nothing (no document, or a search running: then the busy message shows).
IPDE_PEDocument* documentForClick(CPDE_CE_ButtonData* d)
{
    // A record blanked by FreeButtonData or by the module's destructor fails this test, which
    // turns the click into a no-op.
    if (!d || !d->app || !d->tool)
        return nullptr;
    // The result is not needed; the call fills the module cache if it is still empty.
    GetContentEditModule(d->app);
    IPDE_PEDocument* doc = d->app->GetActiveDocument();
    if (!doc)
        return nullptr;
    if (doc->IsSearchRunning()) {
        if (IReader_UIMgr* ui = d->app->GetUIMgr())
            ui->ShowSearchBusyMessage();
        return nullptr;
    }
    return doc;
}

}  // namespace

void ExecuteSwitchTool(void* data)
{
    CPDE_CE_ButtonData* d = dataOf(data);
    if (!documentForClick(d))
        return;
    // The current tool has to be read before the switch, because afterwards it would be the new
    // tool itself.
    d->tool->m_returnTool = d->app->GetCurrentTool();
    d->app->SetCurrentTool(d->tool, 1, 0);
}

void ExecuteAddImage(void* data)
{
    CPDE_CE_ButtonData* d = dataOf(data);
    if (!documentForClick(d))
        return;
    // The cast relies on the table in LoadFrameUI, which pairs this callback with the image tool.
    // The first click activates the tool, and a click while it is active asks for an image source.
    auto* image = static_cast<CPDE_CE_ImageEditToolHandler*>(d->tool);
    if (d->app->GetCurrentTool() == static_cast<IPDE_Tool*>(image))
        image->GetImageSource();
    else
        d->app->SetCurrentTool(image, 1, 0);
}

BOOL IsToolEntryEnabled(void* data)
{
    CPDE_CE_ButtonData* d = dataOf(data);
    if (!d || !d->app)
        return 0;
    IPDE_PEDocument* doc = d->app->GetActiveDocument();
    if (!doc || !d->app->IsContentEditingEnabled() || doc->GetXFAType() == 1)
        return 0;
    const std::uint32_t wanted = kPermissionModify | kPermissionCopy;
    // The answer is masked because it may hold other bits; both wanted bits must remain.
    return (doc->CheckPermission(wanted) & wanted) == wanted ? 1 : 0;
}

BOOL IsToolEntryChecked(void* data)
{
    CPDE_CE_ButtonData* d = dataOf(data);
    if (!d || !d->tool || !d->app)
        return 0;
    IPDE_Tool* tool = d->tool;
    // The tool with this name is reported as unchecked even while it is current.
    if (tool->GetName() == "ContentEditImageObj")
        return 0;
    return d->app->GetCurrentTool() == tool ? 1 : 0;
}

void FreeButtonData(void* data)
{
    if (CPDE_CE_ButtonData* d = dataOf(data)) {
        d->app = nullptr;
        d->tool = nullptr;
    }
}

void CreateFormatWindow(PDE_TaskPaneItem* item)
{
    if (!item)
        return;
    // Cleared first, so that an early return leaves the item without a window.
    item->window = nullptr;
    CPDE_CE_ButtonData* d = dataOf(item->userData);
    if (!d || !d->app)
        return;
    auto* window = new CFormatDlg(d->app, item->parent);
    const QSize size = CFormatDlg::PixelSize(window);
    item->window = window;
    item->width = size.width();
    item->height = size.height();
    // The item carries its own way to delete the window; QWidget's virtual destructor makes the
    // deletion through the base pointer complete.
    item->destroy = [](QWidget* w) { delete w; };
    window->hide();
}

}  // namespace qx::contentedit
