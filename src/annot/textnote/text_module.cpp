/*
 * Creates the objects of the sticky note feature, registers them with the host and adds the
 * toolbar button. The module owns the objects and the host receives raw pointers, so they have to
 * stay alive while they are registered. Load must run before LoadToolbarUI, because the button's
 * data copies the tool and handler pointers. The callbacks that use those pointers first check
 * through liveData that the module is still loaded.
 */
#include "annot/textnote/text_module.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_module.h"
#include "annot/textnote/note_selection.h"
#include "annot/textnote/note_tool.h"
#include "annot/textnote/note_type_page.h"
#include "annot/textnote/text_annot_handler.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

constexpr int kButtonImage = 241;

class AppEvents : public IReader_AppEventHandler {};

// Borrowed pointers only; the struct itself belongs to the button and is released through
// freeButtonData.
struct NoteToolButtonData {
    IPDE_App* app;
    CPDE_TextAnnotToolHandler* tool;
    CPDE_TextAnnotAnnotHandler* handler;
};

// The button outlives the module when the host is torn down: the module's objects are used
// only while it is still loaded.
const NoteToolButtonData* liveData(void* data)
{
    auto* d = static_cast<NoteToolButtonData*>(data);
    // Looking the module up by name shows whether the tool and handler still exist. The app
    // pointer is used for that lookup, so the app must outlive the button.
    return d && d->app && GetTextAnnotModule(d->app) ? d : nullptr;
}

BOOL buttonEnabled(void* data)
{
    const NoteToolButtonData* d = liveData(data);
    IPDE_PEDocument* doc = d ? d->app->GetActiveDocument() : nullptr;
    // A document whose XFA type is 1 disables the button before the handler is asked about
    // modification.
    if (!doc || doc->GetXFAType() == 1 || !d->handler)
        return 0;
    return d->handler->CanModify(doc, QByteArray());
}

BOOL buttonChecked(void* data)
{
    const NoteToolButtonData* d = liveData(data);
    return d && d->tool && d->app->GetCurrentTool() == d->tool ? 1 : 0;
}

void buttonClicked(void* data)
{
    const NoteToolButtonData* d = liveData(data);
    if (d && d->tool)
        d->app->SetCurrentTool(d->tool, 1, 0);
}

void freeButtonData(void* data)
{
    delete static_cast<NoteToolButtonData*>(data);
}

}  // namespace

CPDE_TextAnnotModule::CPDE_TextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{}

// The host has emptied its registration lists before it releases the module.
CPDE_TextAnnotModule::~CPDE_TextAnnotModule() = default;

BOOL CPDE_TextAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_handler = std::make_unique<CPDE_TextAnnotAnnotHandler>(app);
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        base->RegisterAnnotHandler(m_handler.get());
    m_selection = std::make_unique<CPDE_TextAnnotSelectionHandler>(app);
    m_page = std::make_unique<CPDE_TextAnnotPageTextType>(app);
    if (IPropertyBox* box = GetPropertyBox(app))
        box->AddPage(m_page.get());
    m_tool = std::make_unique<CPDE_TextAnnotToolHandler>(app);
    m_appEvents = std::make_unique<AppEvents>();
    if (app) {
        app->RegisterSelectionHandler(m_selection.get());
        app->RegisterTool(m_tool.get());
        app->RegisterAppEventHandler(m_appEvents.get());
    }
    // The page is added as a listener only if the markup module can already be found, so that
    // module has to be loaded first.
    if (CPDE_MarkupAnnotModule* markup = GetMarkupModule(app))
        if (CPDE_MarkupAnnotMarkupHandler* handler = markup->GetMarkupHandler())
            handler->AddNotify(m_page.get());
    return 1;
}

BOOL CPDE_TextAnnotModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    // Running without a user interface counts as success; the button is simply not added.
    if (!ui)
        return 1;
    PDE_ToolPaneButtonInfo info;
    info.name = "AnnotNote";
    info.tooltip = QStringLiteral("Add sticky note");
    info.label = QStringLiteral("Note");
    // copy() gives the button pixels of its own, independent of the cached bitmap.
    if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, kButtonImage))
        info.image = qx::pdfcore::toQImage(*bitmap).copy();
    info.enabledFlag = 0;
    // Ownership passes to the button with freeUserData. Before Load the tool and handler would be
    // null here, and the button would stay disabled.
    info.userData = new NoteToolButtonData {m_app, m_tool.get(), m_handler.get()};
    info.onExecute = &buttonClicked;
    info.isEnabled = &buttonEnabled;
    info.isChecked = &buttonChecked;
    info.freeUserData = &freeButtonData;
    ui->AddTaskPanelButton("Comment", "Annotations", info);
    return 1;
}

IPDE_Module* CreateTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_TextAnnotModule(instance, app);
    module->Load(instance, app);
    return module;
}

CPDE_TextAnnotModule* GetTextAnnotModule(IPDE_App* app)
{
    // Gives null when no module has this name or it is of another type; liveData relies on this
    // once the module is gone.
    return app ? dynamic_cast<CPDE_TextAnnotModule*>(app->GetModuleByName("TextAnnot")) : nullptr;
}
