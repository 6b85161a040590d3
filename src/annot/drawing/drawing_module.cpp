/*
 * Creates the drawing comments' handlers and tools, registers them with the host and keeps
 * ownership of them for the module's lifetime. Load has to run before LoadToolbarUI, because a
 * button is added only for a tool that exists. Host events arrive at small handler objects that
 * look the module up by name and pass the call on to the polygon and polyline tools, which can
 * hold a half-placed shape. Registered pointers are raw, so the host must let go of them before
 * the destructor runs.
 */
#include "annot/drawing/drawing_module.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_settings.h"
#include "annot/drawing/drawing_toolbar.h"
#include "annot/drawing/ellipse_handler.h"
#include "annot/drawing/ellipse_tool.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_tool.h"
#include "annot/drawing/polygon_handler.h"
#include "annot/drawing/polygon_tool.h"
#include "annot/drawing/polyline_handler.h"
#include "annot/drawing/polyline_tool.h"
#include "annot/drawing/rectangle_handler.h"
#include "annot/drawing/rectangle_tool.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "host/tool.h"
#include "pdfcore/bitmap_qimage.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

// Compares whole names, case included. Without an application or a current tool the answer is
// false, which also spares callers a separate null check of the application.
bool currentToolIs(IPDE_App* app, std::initializer_list<const char*> names)
{
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    if (!tool)
        return false;
    const QByteArray name = tool->GetName();
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The module is looked up on each call, so an event that comes while it is not registered under
// its name does nothing.
void discardShape(IPDE_App* app)
{
    if (CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(app))
        module->DiscardUnfinishedShape();
}

}  // namespace

// The document is not compared with the one the shape is on: whichever is deactivated, the shape
// is dropped.
void CPDE_DrawingAnnotAppDocEventHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    (void)doc;
    discardShape(m_app);
}

// Acts only while one of the listed tools is current, so a change of permissions does not disturb
// the user's work with another tool.
void CPDE_DrawingAnnotAppDocEventHandler::OnPermissionsChanged(IPDE_PEDocument* doc)
{
    if (!doc ||
        !currentToolIs(m_app,
            {"Arrow", "Line", "Ellipse", "Rectangle", "Polygon", "PolyLine", "Pencil", "Rubber",
                "Cloudy"}))
        return;
    // Either condition alone takes the drawing tool away. m_app cannot be null here, since
    // currentToolIs has already returned false for that.
    if (doc->GetXFAType() == 1 || doc->CheckPermission(0x20) == 0)
        m_app->SetCurrentToolByName("Annot", 0);
}

void CPDE_DrawingAnnotAppEventHandler::OnActivateApp(BOOL active)
{
    if (CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(m_app))
        module->OnAppActivate(active);
}

// Like the four handlers after it, this runs before the pages change and ignores which ones are
// concerned, so a shape on an untouched page is dropped as well.
void CPDE_DrawingAnnotPPOEventHandler::OnWillDeletePages(IPDE_PEDocument* doc, int first, int count)
{
    (void)doc;
    (void)first;
    (void)count;
    discardShape(m_app);
}

void CPDE_DrawingAnnotPPOEventHandler::OnWillReplacePages(
    IPDE_PEDocument* doc, Value index, Value source, Value pages)
{
    (void)doc;
    (void)index;
    (void)source;
    (void)pages;
    discardShape(m_app);
}

void CPDE_DrawingAnnotPPOEventHandler::OnWillSwapPages(IPDE_PEDocument* doc, int first, int second)
{
    (void)doc;
    (void)first;
    (void)second;
    discardShape(m_app);
}

void CPDE_DrawingAnnotPPOEventHandler::OnWillRotatePage(
    IPDE_PEDocument* doc, int index, int rotation)
{
    (void)doc;
    (void)index;
    (void)rotation;
    discardShape(m_app);
}

void CPDE_DrawingAnnotPPOEventHandler::OnWillMovePages(
    IPDE_PEDocument* doc, int destination, Value pages)
{
    (void)doc;
    (void)destination;
    (void)pages;
    discardShape(m_app);
}

// Stores the two arguments and creates nothing; until Load runs, the owned pointers are empty and
// the methods below have to allow for that.
CPDE_DrawingAnnotModule::CPDE_DrawingAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
    : m_instance(instance)
    , m_app(app)
{}

// The host has emptied its registration lists before it releases the module; the objects go in
// the order tools, handlers, toolbar handler, event handlers, preference page.
CPDE_DrawingAnnotModule::~CPDE_DrawingAnnotModule()
{
    // The explicit resets fix the order of destruction, which would otherwise be the reverse of
    // the member declarations. Resetting an empty pointer does nothing, so a module that was never
    // loaded is destroyed the same way.
    m_ellipseTool.reset();
    m_ellipseHandler.reset();
    m_polyLineTool.reset();
    m_polyLineHandler.reset();
    m_polygonTool.reset();
    m_polygonHandler.reset();
    m_rectangleTool.reset();
    m_rectangleHandler.reset();
    // The menu addition was registered with the line handler's raw pointer, so it has to go before
    // m_lineHandler is reset. A null m_lineHandler means Load never added it.
    if (IReader_UIMgr* ui = m_app && m_lineHandler ? m_app->GetUIMgr() : nullptr)
        ui->RemoveContextMenuAddition("Annot", &AddLineFlipMenuItem);
    m_arrowTool.reset();
    m_lineTool.reset();
    m_lineHandler.reset();
    m_toolbarHandler.reset();
    m_docEvents.reset();
    m_appEvents.reset();
    m_poEvents.reset();
    m_preferences.reset();
}

BOOL CPDE_DrawingAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    // Registration order is dispatch order.
    IPDE_Annot* base = GetBaseAnnotInterface(app);
    // The pattern for each shape: create the handler, register it if the base annotation interface
    // exists, then create and register the tool. The host gets plain pointers and the module stays
    // the owner. Without a base interface or an application the objects still exist but are not
    // registered.
    m_rectangleHandler = std::make_unique<CPDE_DrawingAnnotRectangleAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_rectangleHandler.get());
    m_rectangleTool = std::make_unique<CPDE_DrawingAnnotRectangleToolHandler>(app);
    if (app)
        app->RegisterTool(m_rectangleTool.get());
    m_ellipseHandler = std::make_unique<CPDE_DrawingAnnotEllipseAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_ellipseHandler.get());
    m_ellipseTool = std::make_unique<CPDE_DrawingAnnotEllipseToolHandler>(app);
    if (app)
        app->RegisterTool(m_ellipseTool.get());
    m_lineHandler = std::make_unique<CPDE_DrawingAnnotLineAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_lineHandler.get());
    m_lineTool = std::make_unique<CPDE_DrawingAnnotLineToolHandler>(app);
    m_arrowTool = std::make_unique<CPDE_DrawingAnnotArrowToolHandler>(app);
    if (app) {
        // The line handler serves the host in two more roles, selection and capture. The line tool
        // and the arrow tool have no handler each; this one is created for both.
        app->RegisterSelectionHandler(m_lineHandler->GetSelectionInterface());
        app->RegisterCaptureHandler(m_lineHandler->GetCaptureInterface());
        app->RegisterTool(m_lineTool.get());
        app->RegisterTool(m_arrowTool.get());
        // The destructor removes this entry by the same menu name and function, so the two calls
        // must be changed together.
        if (IReader_UIMgr* ui = app->GetUIMgr())
            ui->AddContextMenuAddition("Annot", &AddLineFlipMenuItem, m_lineHandler.get());
    }
    m_polygonHandler = std::make_unique<CPDE_DrawingAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_polygonHandler.get());
    m_polygonTool = std::make_unique<CPDE_DrawingAnnotPolygonToolHandler>(app);
    if (app)
        app->RegisterTool(m_polygonTool.get());
    m_polyLineHandler = std::make_unique<CPDE_DrawingAnnotPolyLineAnnotHandler>(app);
    if (base)
        base->RegisterAnnotHandler(m_polyLineHandler.get());
    m_polyLineTool = std::make_unique<CPDE_DrawingAnnotPolyLineToolHandler>(app);
    if (app)
        app->RegisterTool(m_polyLineTool.get());
    m_toolbarHandler = std::make_unique<CPDE_DrawingAnnotToolbarHandler>(app);
    m_docEvents = std::make_unique<CPDE_DrawingAnnotAppDocEventHandler>(app);
    if (app)
        app->RegisterDocEventHandler(m_docEvents.get());
    m_appEvents = std::make_unique<CPDE_DrawingAnnotAppEventHandler>(app);
    m_preferences = std::make_unique<CPDE_DrawingAnnotPreferenceDlg>(app);
    m_poEvents = std::make_unique<CPDE_DrawingAnnotPPOEventHandler>(app);
    if (app) {
        app->RegisterAppEventHandler(m_appEvents.get());
        app->RegisterPreferenceHandler(m_preferences.get());
        app->RegisterPOEventHandler(m_poEvents.get());
    }
    // Set before the registry is asked, so 1 holds both without a registry manager and without the
    // entry. The value is read this once; a later change of the setting shows after the next load.
    m_keepToolSelected = 1;
    if (IReader_RegistryManager* settings = app ? app->GetRegistryManager() : nullptr)
        m_keepToolSelected = settings->GetProfileInt(
            QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 1);
    return 1;
}

// Only these two tools are asked. The null checks cover a call before Load has made the tools or
// after the destructor has released one of them.
void CPDE_DrawingAnnotModule::DiscardUnfinishedShape()
{
    if (m_polygonTool)
        m_polygonTool->DiscardShape();
    if (m_polyLineTool)
        m_polyLineTool->DiscardShape();
}

void CPDE_DrawingAnnotModule::OnAppActivate(BOOL active)
{
    if (m_polygonTool)
        m_polygonTool->OnAppActivate(active);
    if (m_polyLineTool)
        m_polyLineTool->OnAppActivate(active);
}

// Having no UI manager is not a failure: no buttons are added and the result is still 1.
BOOL CPDE_DrawingAnnotModule::LoadToolbarUI()
{
    IReader_UIMgr* ui = m_app ? m_app->GetUIMgr() : nullptr;
    if (!ui)
        return 1;
    struct Button {
        const char* name;
        const char* caption;
        int tooltip;
        int image;
        int image2;
        IPDE_Tool* tool;
    };
    // The row order is the order in which the buttons are added. The captions are fixed text,
    // while the tooltip and image numbers are looked up through the application.
    const Button buttons[] = {
        {"AnnotLine", "Draw line", 33498, 477, 6818, m_lineTool.get()},
        {"AnnotArrow", "Arrow", 33499, 469, 6815, m_arrowTool.get()},
        {"AnnotOval", "Oval", 33500, 475, 6817, m_ellipseTool.get()},
        {"AnnotRectangle", "Rectangle", 33501, 490, 6822, m_rectangleTool.get()},
        {"AnnotPolygon", "Polygon", 33502, 487, 6820, m_polygonTool.get()},
        {"AnnotPolyline", "Polyline", 33503, 485, 6821, m_polyLineTool.get()},
    };
    for (const Button& b : buttons) {
        if (!b.tool)
            continue;  // the button comes with its tool
        PDE_ToolPaneButtonInfo info;
        info.name = b.name;
        m_app->LoadString(info.tooltip, nullptr, "QelPDF", b.tooltip);
        info.label = QString::fromLatin1(b.caption);
        // copy() gives the button pixels of its own, so it does not depend on how long the cached
        // bitmap lives. If an image is not found, the field stays empty and the button is added
        // all the same.
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image))
            info.image = qx::pdfcore::toQImage(*bitmap).copy();
        if (qx::pdfcore::Bitmap* bitmap = m_app->LoadCachedImage(nullptr, b.image2))
            info.image2 = qx::pdfcore::toQImage(*bitmap).copy();
        info.reserved1 = 0;
        info.enabledFlag = 0;
        // The user data is made per button and handed over together with the function that frees
        // it; nothing here keeps a pointer to it.
        info.userData = NewDrawingToolButtonData(m_app, b.tool);
        info.onExecute = &DrawingToolButtonExecute;
        info.isEnabled = &DrawingToolButtonEnabled;
        info.isChecked = &DrawingToolButtonChecked;
        info.freeUserData = &DrawingToolButtonFree;
        ui->AddTaskPanelButton("Comment", "MarkupAnnots", info);
    }
    return 1;
}

// Returns a module that is already loaded. It is allocated with new and deletes itself in Release,
// so the caller must end it that way.
IPDE_Module* CreateDrawingAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    auto* module = new CPDE_DrawingAnnotModule(instance, app);
    module->Load(instance, app);
    return module;
}

CPDE_DrawingAnnotModule* GetDrawingAnnotModule(IPDE_App* app)
{
    // The cast also gives null when the name belongs to a module of another type.
    return app ? dynamic_cast<CPDE_DrawingAnnotModule*>(app->GetModuleByName("jkw_drawingannot"))
               : nullptr;
}

// Tells three cases apart: 0 and other stored values come from the setting, -1 means there is no
// module. As -1 is not zero, a bare truth test would take a missing module for "keep".
int DrawingKeepToolSelected(IPDE_App* app)
{
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(app);
    return module ? module->IsKeepToolSelected() : -1;
}
