/*
 * Ties the undo service to the module's lifetime: Load creates it and subscribes the module to
 * application and document events, and the destructor deletes it and unsubscribes. Of the events
 * received here, only the closing of a document is passed on, so that the service can drop that
 * document's record.
 */
#include "editing/undo_module.h"

#include "host/app.h"

BOOL CPDE_UndoModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    if (!m_undo)
        m_undo = new CPDE_UndoImpl(app);
    if (m_app) {
        m_app->RegisterAppEventHandler(static_cast<IReader_AppEventHandler*>(this));
        m_app->RegisterDocEventHandler(static_cast<IReader_DocEventHandler*>(this));
    }
    return 1;
}

CPDE_UndoModule::~CPDE_UndoModule()
{
    delete m_undo;
    m_undo = nullptr;
    if (m_app) {
        m_app->UnregisterAppEventHandler(static_cast<IReader_AppEventHandler*>(this));
        m_app->UnregisterDocEventHandler(static_cast<IReader_DocEventHandler*>(this));
    }
}

void CPDE_UndoModule::OnDocumentClosed(IPDE_PEDocument* doc)
{
    if (m_undo)
        m_undo->ReleaseDocument(doc);
}

IPDE_Module* CreateUndoModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_UndoModule>(instance, app);
}

IPDE_Undo* GetUndoInterface(IPDE_App* app)
{
    if (!app)
        return nullptr;
    // The cast gives null both when no module is found and when it is of another type; before Load
    // has run, GetUndo is null as well, so callers must accept null.
    auto* module = dynamic_cast<CPDE_UndoModule*>(app->GetModuleByName(QByteArrayLiteral("Undo")));
    return module ? module->GetUndo() : nullptr;
}
