// The module "jkw_drawingannot" (CPDE_DrawingAnnotModule): the drawing comments' handlers and
// tools, their tool-pane buttons, a document, an application and a page-organizer handler, and
// the "Keep Tool Selected" setting the tools consult after creating a shape.
#pragma once

#include "host/handlers.h"
#include "host/host_types.h"
#include "host/module.h"

#include <memory>

class CPDE_DrawingAnnotModule;
class CPDE_DrawingAnnotEllipseAnnotHandler;
class CPDE_DrawingAnnotEllipseToolHandler;
class CPDE_DrawingAnnotArrowToolHandler;
class CPDE_DrawingAnnotLineAnnotHandler;
class CPDE_DrawingAnnotLineToolHandler;
class CPDE_DrawingAnnotHandler;
class CPDE_DrawingAnnotPolygonToolHandler;
class CPDE_DrawingAnnotPolyLineAnnotHandler;
class CPDE_DrawingAnnotPolyLineToolHandler;
class CPDE_DrawingAnnotRectangleAnnotHandler;
class CPDE_DrawingAnnotRectangleToolHandler;
class CPDE_DrawingAnnotToolbarHandler;

// Hands the drawing tools over to the select tool when the document may no longer be changed.
class CPDE_DrawingAnnotAppDocEventHandler : public IReader_DocEventHandler {
public:
    explicit CPDE_DrawingAnnotAppDocEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnPermissionsChanged(IPDE_PEDocument* doc) override;

private:
    IPDE_App* m_app;
};

class CPDE_DrawingAnnotAppEventHandler : public IReader_AppEventHandler {
public:
    explicit CPDE_DrawingAnnotAppEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnActivateApp(BOOL active) override;
    void OnUpdateUIText() override {}

private:
    IPDE_App* m_app;
};

// Before pages go or change, a shape still being placed vertex by vertex is dropped, so that no
// tool keeps a page view of a page that is gone.
class CPDE_DrawingAnnotPPOEventHandler : public IReader_POEventHandler {
public:
    explicit CPDE_DrawingAnnotPPOEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnWillDeletePages(IPDE_PEDocument* doc, int first, int count) override;
    void OnWillReplacePages(IPDE_PEDocument* doc, Value index, Value source, Value pages) override;
    void OnWillSwapPages(IPDE_PEDocument* doc, int first, int second) override;
    void OnWillRotatePage(IPDE_PEDocument* doc, int index, int rotation) override;
    void OnWillMovePages(IPDE_PEDocument* doc, int destination, Value pages) override;

private:
    IPDE_App* m_app;
};

// The module's preference page: it adds no page to the preferences dialog.
class CPDE_DrawingAnnotPreferenceDlg : public IReader_PreferenceHandler {
public:
    explicit CPDE_DrawingAnnotPreferenceDlg(IPDE_App* app)
        : m_app(app)
    {}
    // The page inside the dialog: none.
    void CreatePage(QWidget* parent) { (void)parent; }
    void DestroyPage() {}
    void ApplyPage() {}
    IPDE_App* GetApp() const { return m_app; }

private:
    IPDE_App* m_app;
};

class CPDE_DrawingAnnotModule : public IPDE_Module {
public:
    CPDE_DrawingAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
    ~CPDE_DrawingAnnotModule() override;
    CPDE_DrawingAnnotModule(const CPDE_DrawingAnnotModule&) = delete;
    CPDE_DrawingAnnotModule& operator=(const CPDE_DrawingAnnotModule&) = delete;

    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override { delete this; }
    QByteArray GetName() override { return QByteArrayLiteral("jkw_drawingannot"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override;
    void Reserved() override {}

    // The "Keep Tool Selected" setting as read at load.
    int IsKeepToolSelected() const { return m_keepToolSelected; }
    // Drops the shapes that the polygon and polyline tools are still placing.
    void DiscardUnfinishedShape();
    // Tells the tools that place shapes click by click that the application was (de)activated.
    void OnAppActivate(BOOL active);

    CPDE_DrawingAnnotRectangleAnnotHandler* GetRectangleHandler() const
    {
        return m_rectangleHandler.get();
    }
    CPDE_DrawingAnnotRectangleToolHandler* GetRectangleTool() const
    {
        return m_rectangleTool.get();
    }
    CPDE_DrawingAnnotEllipseAnnotHandler* GetEllipseHandler() const
    {
        return m_ellipseHandler.get();
    }
    CPDE_DrawingAnnotEllipseToolHandler* GetEllipseTool() const { return m_ellipseTool.get(); }
    CPDE_DrawingAnnotLineAnnotHandler* GetLineHandler() const { return m_lineHandler.get(); }
    CPDE_DrawingAnnotLineToolHandler* GetLineTool() const { return m_lineTool.get(); }
    CPDE_DrawingAnnotArrowToolHandler* GetArrowTool() const { return m_arrowTool.get(); }
    CPDE_DrawingAnnotHandler* GetPolygonHandler() const { return m_polygonHandler.get(); }
    CPDE_DrawingAnnotPolygonToolHandler* GetPolygonTool() const { return m_polygonTool.get(); }
    CPDE_DrawingAnnotPolyLineAnnotHandler* GetPolyLineHandler() const
    {
        return m_polyLineHandler.get();
    }
    CPDE_DrawingAnnotPolyLineToolHandler* GetPolyLineTool() const { return m_polyLineTool.get(); }
    CPDE_DrawingAnnotToolbarHandler* GetToolbarHandler() const { return m_toolbarHandler.get(); }
    CPDE_DrawingAnnotAppDocEventHandler* GetDocEventHandler() const { return m_docEvents.get(); }
    CPDE_DrawingAnnotAppEventHandler* GetAppEventHandler() const { return m_appEvents.get(); }
    CPDE_DrawingAnnotPPOEventHandler* GetPOEventHandler() const { return m_poEvents.get(); }
    CPDE_DrawingAnnotPreferenceDlg* GetPreferencePage() const { return m_preferences.get(); }

private:
    PDE_HINSTANCE m_instance;
    IPDE_App* m_app;
    std::unique_ptr<CPDE_DrawingAnnotEllipseToolHandler> m_ellipseTool;
    std::unique_ptr<CPDE_DrawingAnnotEllipseAnnotHandler> m_ellipseHandler;
    std::unique_ptr<CPDE_DrawingAnnotRectangleToolHandler> m_rectangleTool;
    std::unique_ptr<CPDE_DrawingAnnotRectangleAnnotHandler> m_rectangleHandler;
    std::unique_ptr<CPDE_DrawingAnnotArrowToolHandler> m_arrowTool;
    std::unique_ptr<CPDE_DrawingAnnotLineToolHandler> m_lineTool;
    std::unique_ptr<CPDE_DrawingAnnotLineAnnotHandler> m_lineHandler;
    std::unique_ptr<CPDE_DrawingAnnotPolygonToolHandler> m_polygonTool;
    std::unique_ptr<CPDE_DrawingAnnotHandler> m_polygonHandler;
    std::unique_ptr<CPDE_DrawingAnnotPolyLineToolHandler> m_polyLineTool;
    std::unique_ptr<CPDE_DrawingAnnotPolyLineAnnotHandler> m_polyLineHandler;
    std::unique_ptr<CPDE_DrawingAnnotPPOEventHandler> m_poEvents;
    std::unique_ptr<CPDE_DrawingAnnotToolbarHandler> m_toolbarHandler;
    std::unique_ptr<CPDE_DrawingAnnotAppDocEventHandler> m_docEvents;
    std::unique_ptr<CPDE_DrawingAnnotAppEventHandler> m_appEvents;
    int m_keepToolSelected = 1;
    std::unique_ptr<CPDE_DrawingAnnotPreferenceDlg> m_preferences;
};

IPDE_Module* CreateDrawingAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
// The loaded "jkw_drawingannot" module, or null.
CPDE_DrawingAnnotModule* GetDrawingAnnotModule(IPDE_App* app);
