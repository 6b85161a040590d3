// The module "BaseAnnot" (CPDE_AnnotModule): creates the annotation dispatcher and hands it to
// the host, and offers the annotation services (IPDE_Annot) to the other modules: handler
// registration, cursors, marquee selection, deletion, drag marks, grid snapping, relative paths.
#pragma once

#include "annot/annot_capture.h"
#include "annot/annot_handler_mgr.h"
#include "annot/annot_services.h"
#include "annot/grids.h"
#include "host/handlers.h"
#include "host/module.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// These types are only named here, so code that calls into what the module's accessors return
// needs their own headers as well.
class CBA_SpellCheckEngine;
class CBA_SpellCheckMgr;
class CPDE_ActionHandlerImpl;
class IPDE_AnnotIterator;
class IPDE_AnnotActPageHandler;
class IPropertyBox;
class IGlobalWnd;
class QCursor;

// The module's page-organizer part: a separate object, as the host releases event handlers and
// modules through operations of the same name.
class CPDE_AnnotModulePOEvents : public IReader_POEventHandler {};

// Paints the dispatcher's drag marks after every redraw of a view, keeps the property box in step
// with the active document and clears the annotation selection before a page's boxes change.
class CPDE_AnnotDocEventHandler : public IReader_DocEventHandler, public IReader_POEventHandler {
public:
    // Both pointers are borrowed: the class stores them as they come and has no code that frees
    // them, so application and dispatcher must outlive the handler.
    CPDE_AnnotDocEventHandler(IPDE_App* app, CPDE_AnnotHandlerMgr* mgr)
        : m_app(app)
        , m_mgr(mgr)
    {}
    void OnDocumentActivated(CPE_Document* doc) override;
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnEndDraw(IPDE_DocView* view, QPainter* dc) override;
    void OnDocObjectsChanged() override;
    void OnViewDestroyed(IPDE_DocView* view) override { (void)view; }
    void OnWillChangePage(IPDE_PEDocument* doc, int pageIndex, const qx::pdfcore::Rect* mediaBox,
        const qx::pdfcore::Rect* cropBox) override;
    // Empty because CPDE_AnnotModule owns a handler of this type through m_docEvents; a delete
    // here would leave that unique_ptr to free the object a second time.
    void Release() override {}

private:
    void refreshPropertyBox(bool currentType);

    IPDE_App* m_app;
    CPDE_AnnotHandlerMgr* m_mgr;
};

class CPDE_AnnotSelectToolHandler;
class CPDE_AnnotPageEventHandler;
class CPDE_AnnotPrefereneHandler;
class CPDE_AnnotPropertySrc;
class CPDE_AnnotPropertyNotify;

// Ends unfinished pointer interactions when the application loses the focus.
class CPDE_AnnotAppEventHandler : public IReader_AppEventHandler {
public:
    // The three pointers are borrowed. In the module m_appEvents is declared after
    // m_captureHandler and m_selectTool, so member destruction removes this handler before the
    // objects it may point to.
    CPDE_AnnotAppEventHandler(
        IPDE_App* app, CPDE_AnnotCaptureHandler* capture, CPDE_AnnotSelectToolHandler* tool)
        : m_app(app)
        , m_capture(capture)
        , m_tool(tool)
    {}
    void OnActivateApp(BOOL active) override;
    void OnUpdateUIText() override {}
    // A change of tool ends nothing here; the casts just keep the compiler quiet about unused
    // parameters.
    void OnToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool) override
    {
        (void)oldTool;
        (void)newTool;
    }
    void Release() override {}

private:
    IPDE_App* m_app;
    CPDE_AnnotCaptureHandler* m_capture;
    CPDE_AnnotSelectToolHandler* m_tool;
};

// One object with two faces: the host drives it as IPDE_Module, other modules call it as
// IPDE_Annot. Its pointer members start out null, so the accessors below can return null until the
// matching member has been set.
class CPDE_AnnotModule : public IPDE_Module, public IPDE_Annot {
public:
    // Because unique_ptr members are involved, code that constructs the module needs the complete
    // types of the classes that are merely declared above.
    CPDE_AnnotModule() = default;
    // Defined out of line because several unique_ptr members point to types that are incomplete in
    // this header; an inline or defaulted destructor here would have to delete them and would not
    // compile.
    ~CPDE_AnnotModule() override;
    // A copy would share the raw m_actionHandler and the registered page handlers, and the
    // unique_ptr members could not be copied anyway.
    CPDE_AnnotModule(const CPDE_AnnotModule&) = delete;
    CPDE_AnnotModule& operator=(const CPDE_AnnotModule&) = delete;

    // ---- IPDE_Module ----
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    // The module must therefore have been created with new, and neither it nor a pointer taken
    // from its accessors may be used after this call.
    void Release() override { delete this; }
    // CPDE_AnnotPropertySrc::GetCaption passes the same literal to LoadString, so a rename has to
    // look there too.
    QByteArray GetName() override { return QByteArrayLiteral("BaseAnnot"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    // ---- IPDE_Annot ----
    void RegisterAnnotHandler(IPDE_AnnotHandler* handler) override;
    IPDE_AnnotActPageHandler* SetActionPageHandler(
        int index, IPDE_AnnotActPageHandler* handler) override;
    IPDE_AnnotMarkupHandler* SetMarkupHandler(IPDE_AnnotMarkupHandler* handler) override;
    IPDE_AnnotMarkupHandler* GetMarkupHandler() override;
    BOOL ShowContextMenu(IPDE_PageView* pageView, const QPoint& point) override;
    IPDE_AnnotIterator* CreateAnnotIterator(
        IPDE_PEPage* page, const QByteArray& subtype, const QByteArray& kind) override;
    IPropertyBox* GetPropertyBox() override;
    IGlobalWnd* GetCommonControls() override;
    const QCursor* GetCursor(int kind) override;
    // The answer is null whatever is asked for, so callers have to test the result.
    void* GetAuxObject(int which) override
    {
        (void)which;
        return nullptr;
    }
    void SelectAnnotsInRect(IPDE_PageView* pageView, const IntRect& rect) override;
    void AddToSelection(IPDE_PEDocument* document, CPDE_Annot* annot) override;
    BOOL CanDeleteSelection(IPDE_PEDocument* document) override;
    BOOL CanDeleteAnnot(CPDE_Annot* annot) override;
    void DeleteSelection(IPDE_PEDocument* document) override;
    BOOL DeleteAnnot(CPDE_Annot* annot) override;
    void AddDragMarkRect(IPDE_PageView* pageView, const IntRect& rect) override;
    int AddDragMarkPoint(
        IPDE_PageView* pageView, const QPoint& point, int pointType, int kind) override;
    void ClearDragMarks() override;
    IPDE_AnnotSelectionListener* AddSelectionListener(
        IPDE_AnnotSelectionListener* listener) override;
    CBA_SpellCheckEngine* GetSpellChecker() override;
    QString* GetPopupMenuStringKey(QString* out, int a, int b) override;
    // The grid object may not exist yet; snapping then counts as off, and callers need no check of
    // their own.
    BOOL IsGridSnapEnabled() override { return m_grids ? m_grids->IsSnapEnabled() : 0; }
    BOOL GetGridLines(IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y) override;
    BOOL GetMajorGridLines(
        IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y) override;
    int DeviceToPageSnapped(IPDE_PageView* pageView, int x, int y, float* px, float* py) override;
    int DeviceRectToPageSnapped(
        IPDE_PageView* pageView, int left, int top, int right, int bottom, Rect* out) override;
    QString* MakeRelativePath(QString* out, const QString& base, const QString& target) override;

    // This and the following accessors lend pointers: the module keeps the ownership, so callers
    // must not delete them.
    CPDE_AnnotHandlerMgr* GetHandlerMgr() const { return m_handlerMgr.get(); }
    CPDE_ActionHandlerImpl* GetActionHandler() const { return m_actionHandler; }
    CPDE_AnnotCaptureHandler* GetCaptureHandler() const { return m_captureHandler.get(); }
    CPDE_AnnotGrids* GetGrids() const { return m_grids.get(); }
    CPDE_AnnotSelectToolHandler* GetSelectTool() const { return m_selectTool.get(); }
    CPDE_AnnotPropertySrc* GetPropertySource() const { return m_propertySrc.get(); }
    CPDE_AnnotPropertyNotify* GetPropertyNotify() const { return m_propertyNotify.get(); }

private:
    PDE_HINSTANCE m_hInstance = nullptr;
    IPDE_App* m_pApp = nullptr;
    // Declared ahead of the helpers that keep a raw pointer to a dispatcher, such as the document
    // events, page events and property source. Members are destroyed in reverse order, so the
    // dispatcher goes after them; moving it down would turn that round.
    std::unique_ptr<CPDE_AnnotHandlerMgr> m_handlerMgr;
    // Held by value, so it lives exactly as long as the module and must not be deleted through a
    // handler pointer.
    CPDE_AnnotModulePOEvents m_poEvents;
    // Three slots, valid indexes 0 to 2, null where nothing is set. The array does not own the
    // handlers, and its operator[] does not check the index.
    std::array<IPDE_AnnotActPageHandler*, 3> m_actionPageHandlers {};
    // Twelve owned slots, indexes 0 to 11, each null until a cursor is put in.
    std::array<std::unique_ptr<QCursor>, 12> m_hCursors;
    // Unlike its neighbours this is a raw pointer: assigning another value frees nothing.
    CPDE_ActionHandlerImpl* m_actionHandler = nullptr;  // released with the module
    std::unique_ptr<CPDE_AnnotCaptureHandler> m_captureHandler;
    std::unique_ptr<CPDE_AnnotMousePointHandler> m_pointHandler;
    std::unique_ptr<CPDE_AnnotMousePointHandlerMgr> m_combinedPointHandler;
    std::unique_ptr<CPDE_AnnotDocEventHandler> m_docEvents;
    std::unique_ptr<CPDE_AnnotGrids> m_grids;
    std::unique_ptr<CPDE_AnnotSelectToolHandler> m_selectTool;
    std::unique_ptr<CPDE_AnnotAppEventHandler> m_appEvents;
    std::unique_ptr<CPDE_AnnotPageEventHandler> m_pageEvents;
    std::unique_ptr<CPDE_AnnotPrefereneHandler> m_preferences;
    std::unique_ptr<CPDE_AnnotPropertySrc> m_propertySrc;
    // Has to stay below m_propertySrc: a CPDE_AnnotPropertyNotify keeps a raw pointer to a
    // property source as its fallback, and this order destroys the notifier first.
    std::unique_ptr<CPDE_AnnotPropertyNotify> m_propertyNotify;
    std::unique_ptr<CBA_SpellCheckMgr> m_spellCheck;
};

// The record with which the action editors describe a go-to destination.
struct GotoDestInfo {
    // A new record holds empty strings and zeros, so code that fills just some of the fields
    // leaves defined values in the rest.
    QString filePath;
    int pageIndex = 0;
    QByteArray namedDest;
    float position[4] = {0, 0, 0, 0};
};
