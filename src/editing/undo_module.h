// The built-in module "Undo": owns the application's undo service.
#pragma once

#include "editing/undo_impl.h"
#include "host/handlers.h"
#include "host/module.h"

class CPE_Document;

namespace qx::editing {

// The host tells every registered handler through Release() when it shuts down, and releases
// the modules only afterwards. These bases keep the handlers' Release() apart from
// IPDE_Module::Release(), which deletes the module.
class UndoModuleBase : public IPDE_Module {
public:
    void Release() override { delete this; }
};

class UndoAppEvents : public IReader_AppEventHandler {
public:
    void Release() override {}
};

class UndoDocEvents : public IReader_DocEventHandler {
public:
    void Release() override {}
};

}  // namespace qx::editing

class CPDE_UndoModule : public qx::editing::UndoModuleBase,
                        public qx::editing::UndoAppEvents,
                        public qx::editing::UndoDocEvents {
public:
    CPDE_UndoModule() = default;
    ~CPDE_UndoModule() override;
    CPDE_UndoModule(const CPDE_UndoModule&) = delete;
    CPDE_UndoModule& operator=(const CPDE_UndoModule&) = delete;

    // IPDE_Module
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    QByteArray GetName() override { return QByteArrayLiteral("Undo"); }
    BOOL LoadFrameUI() override { return 1; }  // the UI manager offers no menu bar
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    // IReader_AppEventHandler
    void OnUpdateUIText() override {}

    // IReader_DocEventHandler
    void OnDocumentActivated(CPE_Document* doc) override { (void)doc; }  // no menu items to update
    // The document's record goes with the document.
    void OnDocumentClosed(IPDE_PEDocument* doc) override;

    CPDE_UndoImpl* GetUndo() const { return m_undo; }

private:
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CPDE_UndoImpl* m_undo = nullptr;
};

// The factory of the host's "Undo" row.
IPDE_Module* CreateUndoModule(PDE_HINSTANCE instance, IPDE_App* app);
