// The module "TextAnnot" (CPDE_TextAnnotModule): registers the note handler, the "NoteSel"
// selection handler, the "Note" tool and the application event handler, and adds the
// "AnnotNote" button to the comment tools.
#pragma once

#include "host/host_types.h"
#include "host/module.h"

#include <memory>

class CPDE_TextAnnotAnnotHandler;
class CPDE_TextAnnotPageTextType;
class CPDE_TextAnnotSelectionHandler;
class CPDE_TextAnnotToolHandler;
class IReader_AppEventHandler;

class CPDE_TextAnnotModule : public IPDE_Module {
public:
    CPDE_TextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
    // Defined out of line because the unique_ptr members hold types that are only forward-declared
    // here, and deleting them needs the complete types.
    ~CPDE_TextAnnotModule() override;
    CPDE_TextAnnotModule(const CPDE_TextAnnotModule&) = delete;
    CPDE_TextAnnotModule& operator=(const CPDE_TextAnnotModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    // The module deletes itself, so it must have been created with new, and neither it nor a
    // pointer taken from the getters below may be used afterwards.
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("TextAnnot"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // The getters lend raw pointers: ownership stays with the module, and the result is null while
    // the member is unset.
    CPDE_TextAnnotToolHandler* GetTool() const { return m_tool.get(); }
    CPDE_TextAnnotAnnotHandler* GetHandler() const { return m_handler.get(); }
    CPDE_TextAnnotPageTextType* GetPage() const { return m_page.get(); }

private:
    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    // Members are destroyed in reverse order of declaration, the event handler first and the tool
    // last, unless the destructor resets them earlier.
    std::unique_ptr<CPDE_TextAnnotToolHandler> m_tool;
    std::unique_ptr<CPDE_TextAnnotAnnotHandler> m_handler;
    std::unique_ptr<CPDE_TextAnnotSelectionHandler> m_selection;
    std::unique_ptr<CPDE_TextAnnotPageTextType> m_page;
    std::unique_ptr<IReader_AppEventHandler> m_appEvents;
};

IPDE_Module* CreateTextAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
CPDE_TextAnnotModule* GetTextAnnotModule(IPDE_App* app);
