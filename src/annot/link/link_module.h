// The "LinkAnnot" module: registers the Link annotation handler, the two link tools, the
// "Insert Rectangle Link" button of the tool pane, its event handlers, the property box's
// Actions page with the editors of annotations, bookmarks and pages, and the links' Appearance
// page.
#pragma once

#include "host/handlers.h"
#include "host/module.h"

// Forward declarations are enough because the module only stores and returns pointers to these
// classes. Code that calls into one or deletes it needs the full definition.
class CPDE_LinkAnnotDlgAppearance;
class CPDE_LinkAnnotHandler;
class CPDE_PageAct_AnnotHandler;
class CPDE_PageAct_BmkHandler;
class CPDE_PageAct_PageHandler;
class CPDE_PropertyActs;
class CPDE_LinkAnnotQuadToolHandler;
class CPDE_LinkAnnotRectToolHandler;
class IPDE_App;

class CPDE_LinkAnnotAppDocEventHandler : public IReader_DocEventHandler {
public:
    explicit CPDE_LinkAnnotAppDocEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    // Abandons a quadrilateral link being drawn.
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;

private:
    // Borrowed: the class declares no destructor, so its end leaves the application object alone.
    IPDE_App* m_app;
};

class CPDE_LinkAnnotAppEventHandler : public IReader_AppEventHandler {
public:
    explicit CPDE_LinkAnnotAppEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnUpdateUIText() override;

private:
    IPDE_App* m_app;
};

// Release destroys the object with delete this, so an instance must come from new and must not be
// touched after that call.
class CPDE_LinkAnnotModule : public IPDE_Module {
public:
    CPDE_LinkAnnotModule() = default;
    ~CPDE_LinkAnnotModule() override;
    // A copy would hold the same raw pointers and could be released separately, so copying and
    // assignment are ruled out.
    CPDE_LinkAnnotModule(const CPDE_LinkAnnotModule&) = delete;
    CPDE_LinkAnnotModule& operator=(const CPDE_LinkAnnotModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("LinkAnnot"); }
    BOOL LoadFrameUI() override;
    // Nothing is loaded at this stage; the 1 reports success to the caller.
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}
    virtual void UpdateUIText() {}

    CPDE_LinkAnnotHandler* GetLinkHandler() const { return m_linkHandler; }
    CPDE_LinkAnnotRectToolHandler* GetRectTool() const { return m_rectTool; }
    CPDE_LinkAnnotQuadToolHandler* GetQuadTool() const { return m_quadTool; }
    CPDE_PropertyActs* GetActionsPage() const { return m_actionsPage; }

private:
    // All pointers start null, so the getters above return null until the matching object has been
    // assigned. Callers have to be ready for that.
    CPDE_LinkAnnotQuadToolHandler* m_quadTool = nullptr;
    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    CPDE_LinkAnnotHandler* m_linkHandler = nullptr;
    CPDE_LinkAnnotRectToolHandler* m_rectTool = nullptr;
    CPDE_LinkAnnotAppDocEventHandler* m_docEvents = nullptr;
    CPDE_LinkAnnotAppEventHandler* m_appEvents = nullptr;
    CPDE_PropertyActs* m_actionsPage = nullptr;
    CPDE_PageAct_AnnotHandler* m_annotActions = nullptr;
    CPDE_PageAct_BmkHandler* m_bookmarkActions = nullptr;
    CPDE_PageAct_PageHandler* m_pageActions = nullptr;
    CPDE_LinkAnnotDlgAppearance* m_appearancePage = nullptr;
};

// Hands back the base interface; Release is the way to end the module's life through it.
IPDE_Module* CreateLinkAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
