// CPE_AppImpl: the application host behind IPDE_App. Exactly one exists per process; the
// application object creates it and deletes it on exit (CPE_AppImpl::Get finds it).
//
// It keeps the registration lists (plain pointers, registration order), the tool list with the
// current and previous tool, the built-in module table with the loaded modules and their names,
// and the service slots that modules fill at load time.
#pragma once

#include "host/app.h"
#include "host/handlers.h"
#include "host/host_factories.h"
#include "host/host_services.h"
#include "host/module.h"
#include "host/registry_manager.h"
#include "pdfcore/bitmap.h"

#include <QPoint>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMainFrame;
class CPE_DataCollectorImpl;
class CPE_ViewHistory;

namespace qx::platform {
class MessageTarget;
}

namespace qx::host {

// How the program makes the per-file view history: a store with that maximum count, loaded from
// the registry (the host sees the store only as a pointer).
using ViewHistoryMaker =
    std::function<std::shared_ptr<CPE_ViewHistory>(int maxCount, IReader_RegistryManager*)>;

// Message to the main window that switches the current tool later: wParam the tool, lParam the
// parameter.
inline constexpr unsigned kMsgSwitchTool = 1024 + 32;

// What the host asks of the document code while it switches tools and broadcasts document
// events; installed by the document model (CPE_AppImpl::SetDocumentServices).
struct DocumentServices {
    std::function<void(IPDE_PEDocument*)> clearSelection;   // ClearSelection(1)
    std::function<void(IPDE_PEDocument*)> clearFocusAnnot;  // SetFocusAnnot(null, 0)
    // Runs the document's action for a trigger (16 will close, 17 will save); the document
    // skips the will-close action when its final-release mark is set.
    std::function<void(IPDE_PEDocument*, int trigger)> runDocumentAction;
};

struct DocumentOpenServices {
    // What the application object and the frames do for the document facade; each answers
    // null or 0 when unset.
    std::function<IPDE_PEDocument*(const QString& path, std::intptr_t a, std::intptr_t b)>
        openDocument;
    std::function<IPDE_PEDocument*(const QString& path, const QString& title)> openDocumentAs;
    std::function<IPDE_PEDocument*(qx::pdfcore::Document* doc, const QString& title)>
        openFromPDFDoc;
    std::function<IPDE_PEDocument*(QIODevice* file, int option)> openFromStream;
    // Activates the frame of the document's first view; false when it has no view.
    std::function<bool(IPDE_PEDocument*)> activateFrame;
    // Sends (post 0) or posts message 1055 to the document's frames; the frames' answer.
    std::function<BOOL(IPDE_PEDocument*, std::uint64_t wparam, BOOL post, std::int64_t lparam)>
        closeDocument;
    // The catalog has a "Collection" entry.
    std::function<bool(qx::pdfcore::Document*)> isPortfolio;
};

// The site of a host name: its last three labels for a two-label suffix such as "co.kr", its
// last two for a suffix such as "com", the whole host for one or two labels.
QString SiteOfHost(const QString& host);
// The browsers tried for an address, in order: $BROWSER (":"-separated), x-www-browser,
// sensible-browser; those that are found as executables.
QStringList BrowserCandidates();

}  // namespace qx::host

class CPE_AppImpl : public IPDE_App,
                    public IPE_HostEvents,
                    public IPE_HostInput,
                    public IPE_HostDocuments,
                    public IPE_HostLists,
                    public IPE_HostWeb {
public:
    CPE_AppImpl();
    ~CPE_AppImpl() override;
    CPE_AppImpl(const CPE_AppImpl&) = delete;
    CPE_AppImpl& operator=(const CPE_AppImpl&) = delete;

    // The process-wide instance, or null.
    static CPE_AppImpl* Get();

    // ---- Host services ----
    void WriteLog(QString text) override;
    void SetAppStrings(QString a, QString b) override;
    QByteArray& GetProductName(QByteArray& out) override;
    QByteArray& GetEditionName(QByteArray& out) override;
    QByteArray& GetAppLabel(QByteArray& out) override;
    void SetMainTitle(const QString& title, BOOL apply) override;
    IReader_RegistryManager* GetRegistryManager() override { return &m_registryManager; }
    IReader_UIMgr* GetUIMgr() override { return m_uiMgr; }
    void IncrementNestingCount() override { ++m_nestingCount; }
    void DecrementNestingCount() override { --m_nestingCount; }
    BOOL IsNestingActive() const override { return m_nestingCount > 0; }
    QString& GetAppTitle(QString& out);
    const QString& GetAppStringA() const { return m_appStringA; }
    const QString& GetAppStringB() const { return m_appStringB; }

    // ---- Handler registration (registration order; unregistering removes the latest entry) ----
    void RegisterTextFormatChangedNotify(IPDE_TextFormatChangedNotify* notify) override;
    int CountTextFormatChangedNotifies() override;
    IPDE_TextFormatChangedNotify* GetTextFormatChangedNotify(int index) override;
    BOOL RegisterRibbonHandler(CReader_RibbonHandler* h) override;
    BOOL RegisterFocusHandler(IReader_FocusHandler* h) override;
    BOOL RegisterPreferenceHandler(IReader_PreferenceHandler* h) override;
    BOOL RegisterDocPropertyHandler(IReader_DocPropertyHandler* h) override;
    BOOL RegisterPanelHandler(IPDE_PanelHandler* h) override;
    IPDE_PanelHandler* GetPanelHandlerByName(const QByteArray& name) override;
    BOOL RegisterAppEventHandler(IReader_AppEventHandler* h) override;
    BOOL UnregisterAppEventHandler(IReader_AppEventHandler* h) override;
    BOOL RegisterDocEventHandler(IReader_DocEventHandler* h) override;
    BOOL UnregisterDocEventHandler(IReader_DocEventHandler* h) override;
    BOOL RegisterPageEventHandler(IReader_PageEventHandler* h) override;
    BOOL UnregisterPageEventHandler(IReader_PageEventHandler* h) override;
    BOOL RegisterPOEventHandler(IReader_POEventHandler* h) override;
    BOOL UnregisterPOEventHandler(IReader_POEventHandler* h) override;
    BOOL RegisterDocViewEventHandler(IReader_DocViewEventHandler* h) override;
    BOOL UnregisterDocViewEventHandler(IReader_DocViewEventHandler* h) override;
    BOOL RegisterCaptureHandler(IReader_CaptureHandler* h) override;
    BOOL UnregisterCaptureHandler(IReader_CaptureHandler* h) override;
    BOOL RegisterSelectionHandler(IPDE_SelectionHandler* h) override;
    BOOL UnregisterSelectionHandler(IPDE_SelectionHandler* h) override;
    BOOL RegisterMousePtHandler(IReader_MousePtHandler* h) override;
    BOOL UnregisterMousePtHandler(IReader_MousePtHandler* h) override;
    IReader_MousePtHandler* GetMousePtHandlerByName(QByteArray name) override;
    BOOL RegisterContentProvider(IInner_ContentProvider* p) override;
    BOOL UnregisterContentProvider(IInner_ContentProvider* p) override;
    BOOL RegisterWndProvider(IReader_WndProvider* p) override;
    BOOL UnregisterWndProvider(IReader_WndProvider* p) override;
    BOOL RegisterStartPageEventHandler(IReader_StartPageEventHandler* h) override;
    BOOL UnregisterStartPageEventHandler(IReader_StartPageEventHandler* h) override;
    IPDE_SelectionHandler* GetSelectionHandlerByName(QByteArray name) override;
    IReader_CaptureHandler* GetCaptureHandlerByName(QByteArray name) override;
    BOOL RegisterTransHandler(IReader_TransHandler* h) override;
    IReader_TransHandler* GetTransHandlerByName(QByteArray name) override;
    int CountTransHandlers() override;
    IReader_TransHandler* GetTransHandler(int index) override;
    IReader_TransHandler* GetTransHandlerByType(QString key) override;
    void RegisterAddonDownloadCallback(
        QByteArray name, void* owner, PDE_AddonDownloadCallback callback) override;

    IPDE_PanelHandler* FindPanelHandler(const QByteArray& name) override;
    IPDE_PanelHandler* GetPanelHandler(int index) override;
    int CountPanelHandlers() const override { return static_cast<int>(m_panels.size()); }
    IPDE_PanelHandler* FindNavPanelByCommand(int commandId) override;
    int CountSelectionHandlers() const;
    int CountContentProviders() const override
    {
        return static_cast<int>(m_contentProviders.size());
    }
    IInner_ContentProvider* GetContentProvider(int index) const override
    {
        return index >= 0 && index < CountContentProviders()
            ? m_contentProviders[static_cast<size_t>(index)]
            : nullptr;
    }
    IPDE_SelectionHandler* GetSelectionHandler(int index);
    // The clipboard handlers in registration order (not owned).
    BOOL RegisterClipboardHandler(IPDE_ClipboardHandler* h) override;
    BOOL UnregisterClipboardHandler(IPDE_ClipboardHandler* h) override;
    int CountClipboardHandlers() const override
    {
        return static_cast<int>(m_clipboardHandlers.size());
    }
    IPDE_ClipboardHandler* GetClipboardHandler(int index) override;
    IReader_WndProvider* FindNamedHandler(QByteArray name);
    const _AddonDownloadSucCallback* FindAddonCallback(QByteArray name);

    // ---- Broadcasts: registration order; stopping ones answer 1 at the first nonzero answer ----
    void NotifyTextFormatChanged() override;
    void NotifyBeforeCopyText(IPDE_PEDocument* doc) override;
    BOOL NotifyOleDropFile(const QString& path) override;
    void ResetStartPageHandlers() override;
    void NotifyStartPageHandlers() override;
    void NotifyDocSpareEvent() override;
    void NotifyDocReservedEvent() override;

    // Application events.
    void FireActivateApp(BOOL active);
    void FireToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool);
    void FireFrameCreated();
    void FireRecentFilesChanged(CPE_RecentFileList* list);
    void FireEnterFullScreen();
    void FireExitFullScreen();
    void FireResetToolbars();
    void FireCommandLineProcessed();
    void FireInPlaceFrameCreated();
    void FireEnterReadMode();
    void FireExitReadMode();
    BOOL FireDropFiles(const QMimeData* drop);
    BOOL FireDropFile(const QString& path);
    BOOL FireOpenFile(const QString& path);

    // Document events.
    void FireDocumentCreated(IPDE_PEDocument* doc) override;
    void FireDocumentOpened(IPDE_PEDocument* doc) override;
    void FireDocumentWillClose(IPDE_PEDocument* doc) override;
    void FireDocumentClosed(IPDE_PEDocument* doc) override;
    void FireWillSave(IPDE_PEDocument* doc, int flag) override;
    BOOL FireQueryCloseDocument(IPDE_PEDocument* doc, std::intptr_t argument) override;
    void FireDocumentSaved(IPDE_PEDocument* doc) override;
    void FireWillChangeView(IPDE_DocView* view, int value) override;
    void FireDidChangeView(CPE_Document* doc, int value) override;
    void FireFrameLayoutChanged(void* frameValue) override;
    void FireDocumentActivated(CPE_Document* doc) override;
    void FireFrameUpdated(void* frameValue) override;
    void FireDocumentDeactivated(IPDE_PEDocument* doc) override;
    void FireWillPrint(void* printTarget) override;
    void FireDidPrint(void* printTarget) override;
    void FireDocumentModified(IPDE_PEDocument* doc) override;
    void FirePermissionsChanged(IPDE_PEDocument* doc) override;
    void FireCustomViewerChanged(IPDE_PEDocument* doc, QByteArray name) override;
    void FireBeginDraw(IPDE_DocView* view, QPainter* dc) override;
    void FireEndDraw(IPDE_DocView* view, QPainter* dc) override;
    void FireDocumentFirstShown(void* pageWindowValue) override;
    void FireViewCreated(IPDE_DocView* view) override;
    void FireViewDestroyed(IPDE_DocView* view) override;
    void FireFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window) override;
    void FireFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND window) override;
    void FireDocObjectsChanged() override;
    void FireAutoScrollStart(IPDE_DocView* view) override;
    void FireAutoScrollStop(IPDE_DocView* view) override;
    void FireFrameMoved(std::intptr_t v1, std::intptr_t v2, std::intptr_t v3, std::intptr_t v4,
        std::intptr_t v5, std::intptr_t v6) override;

    // Page events.
    void FirePageOpen(IPDE_PageView* pv) override;
    void FirePageClose(IPDE_PageView* pv) override;
    void FirePageVisible(IPDE_PageView* pv) override;
    void FirePageInvisible(IPDE_PageView* pv) override;
    void FirePageContentChanged(IPDE_PageView* pv) override;
    void FirePageWillLoad(IPDE_PEPage* page, std::intptr_t pageWindowValue) override;
    void FirePageLoaded(IPDE_PEPage* page, std::intptr_t pageWindowValue) override;

    // Page-organizer events.
    void FireWillInsertPages(IPDE_PEDocument* doc, int a, POValue b) override;
    void FirePagesCopied(POValue a, POValue b, POValue c, POValue d, POValue e) override;
    void FirePagesInserted(IPDE_PEDocument* doc, POValue a, int b) override;
    void FireWillDeletePages(IPDE_PEDocument* doc, int a, int b) override;
    void FirePagesDeleted(IPDE_PEDocument* doc, int a, int b) override;
    void FireWillReplacePages(IPDE_PEDocument* doc, POValue a, POValue b, POValue c) override;
    void FirePagesReplaced(IPDE_PEDocument* doc, POValue a, POValue b, POValue c) override;
    void FireWillSwapPages(IPDE_PEDocument* doc, int a, int b) override;
    void FirePagesSwapped(IPDE_PEDocument* doc, int a, int b) override;
    void FireWillRotatePage(IPDE_PEDocument* doc, int a, int b) override;
    void FirePageRotated(IPDE_PEDocument* doc, int a, int b) override;
    void FireWillChangePage(IPDE_PEDocument* doc, int pageIndex, const qx::pdfcore::Rect* mediaBox,
        const qx::pdfcore::Rect* cropBox) override;
    void FirePageChanged(IPDE_PEDocument* doc, int pageIndex, const qx::pdfcore::Rect* mediaBox,
        const qx::pdfcore::Rect* cropBox) override;
    void FireWillExtractPages(IPDE_PEDocument* doc, POValue a, POValue b) override;
    void FirePagesExtracted(IPDE_PEDocument* doc, POValue a, POValue b) override;
    void FirePageGeometryChanged(IPDE_PEDocument* doc, int a, int b) override;
    void FireWillMovePages(IPDE_PEDocument* doc, int a, POValue b) override;
    void FirePagesMoved(IPDE_PEDocument* doc, int a, POValue b) override;

    // Document-property dialog.
    void FireDocPropertiesInit(PDE_HWND dialog);
    void FireDocPropertiesDestroy();
    void FireDocPropertiesOK();

    // Document-view input, before the current tool (stops at the first yes).
    BOOL DispatchKeyDown(IPDE_DocView* view, unsigned key, unsigned flags) override;
    BOOL DispatchKeyUp(IPDE_DocView* view, unsigned key, unsigned flags) override;
    BOOL DispatchChar(IPDE_DocView* view, unsigned ch, unsigned flags) override;
    BOOL DispatchLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchRButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL DispatchMouseWheel(
        IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;

    // Mouse input for the current tool's mouse-point handler (0 without a handler or object).
    BOOL ForwardLButtonDown(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardLButtonDblClk(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardRButtonDown(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardRButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardRButtonDblClk(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) override;
    BOOL ForwardMouseWheel(
        IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt) override;

    // ---- Tools ----
    BOOL RegisterTool(IPDE_Tool* tool) override;
    int CountTools() override;
    IPDE_Tool* GetTool(int index) override;
    IPDE_Tool* GetToolByName(const QByteArray& name) override;
    IPDE_Tool* GetCurrentTool() override;
    IPDE_Tool* GetPreviousTool() override;
    BOOL IsHandToolCurrent() override;
    void SetCurrentTool(IPDE_Tool* tool, int parameter, BOOL post) override;
    void SetCurrentToolByName(const QByteArray& name, int parameter) override;
    // The switch itself (what a posted SetCurrentTool runs later).
    void SwitchTool(IPDE_Tool* tool, int parameter) override;
    BOOL RegisterBuiltinTools();
    void ReleaseBuiltinTools();
    // Used by the next RegisterBuiltinTools (set before the modules are loaded).
    void SetBuiltinToolFactory(qx::host::BuiltinToolFactory factory)
    {
        m_builtinToolFactory = std::move(factory);
    }
    IReader_MousePtHandler* GetCurrentMousePtHandler() override;

    // ---- View history ----
    // The per-file view history, made on the first call with the MaxItemSize preference by the
    // maker the program installed; null without a maker. It lives as long as the host.
    CPE_ViewHistory* GetViewHistory() override;
    void SetViewHistoryMaker(qx::host::ViewHistoryMaker maker)
    {
        m_viewHistoryMaker = std::move(maker);
    }

    // ---- Documents ----
    IPDE_PEDocument* GetActiveDocument() override { return m_activeDocument; }
    // Makes the document active; a current tool that does not keep across documents gives way
    // to the hand tool.
    void SetActiveDocument(IPDE_PEDocument* doc) override;
    void SetActiveDocumentQuietly(IPDE_PEDocument* doc) override { m_activeDocument = doc; }
    void SetDocumentServices(qx::host::DocumentServices services)
    {
        m_documentServices = std::move(services);
    }
    void SetDocumentOpenServices(qx::host::DocumentOpenServices services)
    {
        m_openServices = std::move(services);
    }
    const qx::host::DocumentOpenServices& GetDocumentOpenServices() const { return m_openServices; }
    // The list of open documents (not owned), in the order they finished opening.
    void AddOpenDocument(IPDE_PEDocument* doc) override;
    void RemoveDocument(IPDE_PEDocument* doc) override;
    int CountDocuments() override { return static_cast<int>(m_documents.size()); }
    IPDE_PEDocument* GetDocument(int index) override;
    BOOL IsDocumentOpen(IPDE_PEDocument* doc) override;
    IPDE_PEDocument* GetDocumentByPDFDoc(qx::pdfcore::Document* doc) override;
    BOOL IsPageViewValid(IPDE_PageView* pv) override;
    BOOL ActivateDocument(IPDE_PEDocument* doc) override;
    IPDE_PEDocument* GetDocumentFromFrameWnd(PDE_HWND window) override;
    BOOL IsPortfolio(qx::pdfcore::Document* doc) override;
    IPDE_PEDocument* OpenDocumentFile(QString path, BOOL separateProcess, std::intptr_t valueA,
        QString password, std::intptr_t valueB) override;
    IPDE_PEDocument* OpenDocumentAs(QString path, QString title) override;
    IPDE_PEDocument* OpenDocumentFromPDFDoc(qx::pdfcore::Document* doc, QString title) override;
    IPDE_PEDocument* OpenDocumentFromStream(QIODevice* file, int option) override;
    BOOL CloseDocument(
        IPDE_PEDocument* doc, std::uint64_t wparam, BOOL post, std::int64_t lparam) override;
    // The open password the next document open uses (set by OpenDocumentFile).
    const QString& GetPendingOpenPassword() const override { return m_pendingOpenPassword; }
    void ClearPendingOpenPassword() override { m_pendingOpenPassword.clear(); }

    // ---- Owner file types ----
    BOOL RegisterOwnerFileTypeHandler(IOwnerFileTypeHandler* h) override;
    BOOL UpdateOwnerFileTypes(IOwnerFileTypeHandler* h) override;
    BOOL IsOwnedFileType(QString path) override;
    int OpenOwnedFile(QString path) override;
    BOOL QueryOwnedOpenFlag(QString path);
    int SendOwnedFileByMail(QString path) override;
    // Filter indexes of the save-as dialog: 1 is its PDF entry, the handlers' filters follow.
    int SaveWithFormatHandler(int filterIndex, QString path) override;
    BOOL HasSaveFormatOptions(int filterIndex);
    int ShowSaveFormatOptions(int filterIndex, PDE_HWND parent);
    int CountOwnerFilters(IOwnerFileTypeHandler* h) const;

    // ---- Modules ----
    IPDE_Module* GetModuleByName(QByteArray name) override;
    // Sets the factory of one row of the module table (false for a row outside it).
    bool SetModuleFactory(int row, PDE_ModuleFactory factory)
    {
        return m_moduleFactories.set(row, factory);
    }
    void SetInstanceHandle(PDE_HINSTANCE instance) { m_instance = instance; }
    PDE_HINSTANCE GetInstanceHandle() const { return m_instance; }
    BOOL LoadModules();
    void LoadModuleFrameUI();
    void LoadModuleToolbars();
    BOOL Teardown();
    // Run first by every teardown, while the modules still exist: the UI manager drops what the
    // modules gave it (installed by the application object).
    void SetUIMgrTeardown(std::function<void()> teardown) { m_uiTeardown = std::move(teardown); }
    BOOL AreModulesLoaded() const { return m_modulesLoaded; }
    int CountModules() const { return static_cast<int>(m_modules.size()); }
    QByteArray GetModuleName(int index) const;

    // ---- Main frame ----
    // The main frame registers itself (window for handles, message target for posted messages).
    void SetMainFrame(CMainFrame* frame, PDE_HWND window, qx::platform::MessageTarget* messages);
    CMainFrame* GetMainFrame() const { return m_mainFrame; }
    // The main frame's display modes as the facade reports and leaves them (installed by the
    // main frame; empty hooks answer 0 and do nothing).
    struct DisplayModeHooks {
        std::function<BOOL()> isFullScreen;
        std::function<BOOL()> isReadMode;
        std::function<void()> enterFullScreen;
        std::function<void()> exitFullScreen;
        std::function<void()> exitReadMode;
    };
    void SetDisplayModeHooks(DisplayModeHooks hooks) { m_displayModes = std::move(hooks); }
    BOOL IsFullScreen() override
    {
        return m_displayModes.isFullScreen ? m_displayModes.isFullScreen() : 0;
    }
    BOOL IsReadMode() override
    {
        return m_displayModes.isReadMode ? m_displayModes.isReadMode() : 0;
    }
    // The active view gets the full-screen command.
    void EnterFullScreen() override
    {
        if (m_displayModes.enterFullScreen)
            m_displayModes.enterFullScreen();
    }
    void ExitFullScreen() override
    {
        if (m_displayModes.exitFullScreen)
            m_displayModes.exitFullScreen();
    }
    void ExitReadMode() override
    {
        if (m_displayModes.exitReadMode)
            m_displayModes.exitReadMode();
    }
    PDE_HWND GetMainWindowHandle() override { return m_mainWindow; }
    // The text of the main tool pane's find field (control 20239) while it is enabled.
    void GetFindBoxText(QString& out) override;
    IPDE_InputMethod* GetActiveInputMethod() override;
    PDE_HWND GetFrameWindowHandle() override { return m_mainWindow; }

    // ---- Service slots ----
    void SetAnnotHandlerMgr(CReader_AnnotHandlerMgr* mgr) override { m_annotHandlerMgr = mgr; }
    CReader_AnnotHandlerMgr* GetAnnotHandlerMgr() override { return m_annotHandlerMgr; }
    void SetCommentsService(IPDE_CommentsAnnot* service) override { m_commentsService = service; }
    IPDE_CommentsAnnot* GetCommentsService() override { return m_commentsService; }
    void SetPOMgr(IReader_PageOrganizeMgr* mgr) override { m_poMgr = mgr; }
    IReader_PageOrganizeMgr* GetPOMgr() override { return m_poMgr; }
    void SetActionHandler(CPDE_ActionHandler* h) override { m_actionHandler = h; }
    CPDE_ActionHandler* GetActionHandler() override { return m_actionHandler; }
    // Launch actions of files that are not PDF files start nothing: taken care of.
    BOOL LaunchExternalFile(const QString& path, const QString& parameters,
        const QString& directory, BOOL open) override
    {
        (void)path;
        (void)parameters;
        (void)directory;
        (void)open;
        return 1;
    }
    void SetSecurityHandler(IReader_SecurityHandler* h) override { m_securityHandler = h; }
    IReader_SecurityHandler* GetSecurityHandler() override { return m_securityHandler; }
    int CallSecurityHandler(IReader_SecurityMethod* method) override;
    void SetSignature3Handler(ISignature3Handler* h) override { m_signature3Handler = h; }
    ISignature3Handler* GetSignature3Handler() override { return m_signature3Handler; }
    int CallSignature3Handler(void* argument) override;
    void SetSignatureCheck(ISignatureCheck* c) override { m_signatureCheck = c; }
    ISignatureCheck* GetSignatureCheck() override { return m_signatureCheck; }
    void SetSaveProcessor(IReader_SaveProcessor* p) override { m_saveProcessor = p; }
    IReader_SaveProcessor* GetSaveProcessor() override { return m_saveProcessor; }
    void SetConvertEngine(IReader_ConvertEngine* e) override { m_convertEngine = e; }
    IReader_ConvertEngine* GetConvertEngine() override { return m_convertEngine; }
    void SetSignatureService(ISignatureService* s) override { m_signatureService = s; }
    ISignatureService* GetSignatureService() override { return m_signatureService; }
    void SetPrintHandler(IReader_PrintHandler* h) override { m_printHandler = h; }
    IReader_PrintHandler* GetPrintHandler() override { return m_printHandler; }
    void SetPrintSettingsHandler(IReader_PrintSettingsHandler* h) override
    {
        m_printSettingsHandler = h;
    }
    IReader_PrintSettingsHandler* GetPrintSettingsHandler() override
    {
        return m_printSettingsHandler;
    }
    void SetViewChangeListener(IReader_ViewChangeListener* l) override { m_viewChangeListener = l; }
    IReader_ViewChangeListener* GetViewChangeListener() override { return m_viewChangeListener; }
    void SetJSRuntimeProvider(IReader_JSRuntimeProvider* p) override { m_jsRuntimeProvider = p; }
    IReader_JSRuntimeProvider* GetJSRuntimeProvider() override { return m_jsRuntimeProvider; }
    IReader_JSRuntime* GetJSRuntime() override;
    void SetReservedValue1(int v) override { m_reservedValue1 = v; }
    int GetReservedValue1() override { return m_reservedValue1; }
    void SetReservedValue2(int v) override { m_reservedValue2 = v; }
    int GetReservedValue2() override { return m_reservedValue2; }
    void SetReservedValue3(int v) override { m_reservedValue3 = v; }
    int GetReservedValue3() override { return m_reservedValue3; }
    void SetReservedValue4(int v) override { m_reservedValue4 = v; }
    int GetReservedValue4() override { return m_reservedValue4; }
    void SetReservedValue5(int v) override { m_reservedValue5 = v; }
    int GetReservedValue5() override { return m_reservedValue5; }

    // ---- Pop-up menus (app_menus.cpp) ----
    int ShowContextMenu(QMenu* menu, int x, int y, BOOL returnCommand, PDE_HWND owner,
        void* itemCallback, BOOL rightAlign) override;
    BOOL CloseActivePopupMenu() override;
    // The item callback of the menu being shown, null otherwise.
    void* GetMenuItemCallback() const { return m_menuItemCallback; }

    // ---- Constant answers ----
    BOOL IsRibbonUI() override { return 0; }
    BOOL HasXFAForm(qx::pdfcore::Document*) override { return 0; }
    // The document's font map, made and initialised on first request; freed when the
    // document closes.
    CPWL_FontMap* GetFontMap(void* key) override;
    // Frees the font map of a document (its key), if it has one.
    void ReleaseFontMap(void* key);
    BOOL IsContentEditingEnabled() override { return 1; }
    BOOL IsHostedMode() override { return 0; }
    BOOL Reserved01() override { return 1; }
    BOOL Reserved22() override { return 1; }
    BOOL Reserved26() override { return 1; }

    // ---- Operations of the host's own ----
    virtual void FireFrameShown();
    virtual void FireReservedQuery(int value);
    virtual void FireReservedNotify(int value);
    virtual BOOL RegisterPrintEventHandler(IReader_PrintEventHandler* h);
    int CountPrintEventHandlers() const { return int(m_printEventHandlers.size()); }
    // Null outside the range.
    IReader_PrintEventHandler* GetPrintEventHandler(int position) const
    {
        return position >= 0 && position < CountPrintEventHandlers()
            ? m_printEventHandlers[std::size_t(position)]
            : nullptr;
    }
    virtual BOOL ReservedOwn1() { return 0; }
    virtual BOOL ReservedOwn2() { return 1; }
    virtual QString& GetCustomProfileValue(QString& out, const QByteArray& key);

    // Localisation, units and product texts (app_services.cpp).
    int GetLanguageId() override;
    int& QueryLanguageId(int& out) override;
    BOOL IsRightToLeftLanguage() override;
    void LocalizeMenu(BOOL loaded, const QByteArray& moduleName, QMenu* menu, int menuId) override;
    void LocalizeModuleMenu(
        PDE_HINSTANCE module, const QByteArray& moduleName, QMenu* menu, int menuId) override;
    void LocalizeDialog(IReader_ResourceProvider* provider, const QByteArray& moduleName,
        PDE_HWND dialog, int dialogId) override;
    void LocalizeModuleDialog(
        PDE_HINSTANCE module, const QByteArray& moduleName, PDE_HWND dialog, int dialogId) override;
    QString& LoadString(QString& out, IReader_ResourceProvider* provider,
        const QByteArray& moduleName, int id) override;
    QString& LoadModuleString(
        QString& out, PDE_HINSTANCE module, const QByteArray& moduleName, int id) override;
    QString& LoadStringPart(QString& out, IReader_ResourceProvider* provider,
        const QByteArray& moduleName, int id, BOOL first) override;
    QString& LoadModuleStringPart(QString& out, PDE_HINSTANCE module, const QByteArray& moduleName,
        int id, BOOL first) override;
    int GetUnitType() override;
    float ConvertUnits(float value, int from, int to) override;
    QString& GetProductDisplayName(QString& out) override;
    QString& GetVersionString(QString& out) override;
    QString& GetAppDataFolder(QString& out) override;
    int& GetInstallLanguageId(int& out) override;
    IReader_JSRuntime* GetJSRuntimeIfEnabled() override;
    QString& GetCurrentLanguageCode(QString& out) override;
    QString& GetUnitName(QString& out, int unit) override;
    int GetPageUnit() override;
    int GetHighlightType() override;
    void LocalizeDecimalSeparator(QString* text, BOOL toPointOnly) override;
    void GetIdentity(PDE_IdentityInfo& identity) override;
    QString& FormatDateTime(QString& out, const QDateTime& time) override;
    QString& GetUIFontName(QString& out) override;
    void GetDefaultGUIFont(QFont& out) override;
    QString& GetLanguageCode(QString& out) override;
    QString& GetAppFolder(QString& out) override;
    // Conversion to PDF and shared libraries by location (pdf_conversion.cpp).
    int ConvertToPDF(const QString& source, const QString& output, int option) override;
    PDE_HMODULE LoadLibraryFrom(QString fileName, int location) override;
    BOOL FreeLibrary(PDE_HMODULE module) override;
    // The image cache: bitmaps decoded once and kept for the life of the facade.
    qx::pdfcore::Bitmap* FindCachedImage(int resourceId) override;
    qx::pdfcore::Bitmap* LoadCachedImage(PDE_HINSTANCE module, int resourceId) override;
    QImage LoadImageBitmap(PDE_HINSTANCE module, int resourceId) override;
    virtual QPoint& GetCursorPosition(QPoint& out);
    virtual void* GetMainFrameExtension() { return nullptr; }
    virtual void AddRecentFile(const QString& path);

    // ---- Web addresses, form submission and mail (app_web.cpp) ----
    BOOL OpenURL(const QString& address) override;
    int SubmitToURL(const QString& address, const QByteArray& data, QByteArray& serviceName,
        int flags) override;
    BOOL MailFromDocument(const QString& to, const QString& addressText, const QString& subject,
        const QString& cc, const QString& bcc, const QString& body, int* result,
        std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText) override;
    BOOL SendDocumentByMail(const QString& to, const QString& addressText, const QString& subject,
        const QString& cc, const QString& bcc, const QString& body, int* result,
        std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText) override;
    int SendMail(const QString& to, const QString& subject, int flag) override;
    BOOL IsDocumentActionRestricted() override;
    BOOL IsWebAccessAllowed(QString address) override;
    void ShowWebAccessBlocked(const QString& site);
    BOOL OpenInDefaultBrowser(const QString& address);
    BOOL ParseMailto(const QString& address, QString& to, QString& cc, QString& bcc,
        QString& subject, QString& body) override;
    BOOL WriteFormDataAsText(const QString& fdfPath, const QString& outputPath);
    void SetFormSubmitRoutine(qx::host::FormSubmitRoutine routine) override
    {
        m_formSubmit = std::move(routine);
    }
    void SetMailCopyRoutine(qx::host::MailCopyRoutine routine) { m_mailCopy = std::move(routine); }

private:
    QString programText(int id);
    BOOL openResolvedAddress(const QString& address);
    bool confirmDocumentMail(const QString& address);
    QString mailAttachment(IPDE_PEDocument* doc, BOOL formDataAsText, QStringList& temporaries);
    qx::host::FormSubmitRoutine m_formSubmit;
    qx::host::MailCopyRoutine m_mailCopy;

    static void ClearToolState();

    // Members in declaration order.
    std::vector<IInner_ContentProvider*> m_contentProviders;       // owned
    std::vector<IReader_PrintEventHandler*> m_printEventHandlers;  // owned
    ISignature3Handler* m_signature3Handler = nullptr;
    int m_reservedValue5 = 0;
    ISignatureCheck* m_signatureCheck = nullptr;
    CPE_DataCollectorImpl* m_dataCollector = nullptr;  // owned
    QString m_appStringA;
    QString m_appStringB;
    std::vector<IPDE_TextFormatChangedNotify*> m_textFormatNotifies;
    std::vector<IReader_FocusHandler*> m_focusHandlers;
    std::vector<IReader_AppEventHandler*> m_appEventHandlers;
    std::vector<IReader_PageEventHandler*> m_pageEventHandlers;
    std::vector<IReader_DocEventHandler*> m_docEventHandlers;
    std::vector<IReader_POEventHandler*> m_poEventHandlers;
    std::vector<IReader_PreferenceHandler*> m_preferenceHandlers;
    std::vector<IReader_DocPropertyHandler*> m_docPropertyHandlers;
    std::vector<IPDE_SelectionHandler*> m_selectionHandlers;
    std::vector<IPDE_ClipboardHandler*> m_clipboardHandlers;
    std::vector<IReader_CaptureHandler*> m_captureHandlers;
    std::vector<_AddonDownloadSucCallback*> m_addonCallbacks;  // owned
    std::vector<IReader_DocViewEventHandler*> m_docViewEventHandlers;
    std::vector<IReader_MousePtHandler*> m_mousePtHandlers;
    std::vector<IReader_TransHandler*> m_transHandlers;
    DisplayModeHooks m_displayModes;
    std::vector<IReader_StartPageEventHandler*> m_startPageHandlers;
    CMainFrame* m_mainFrame = nullptr;
    PDE_HWND m_mainWindow = nullptr;
    qx::platform::MessageTarget* m_mainMessages = nullptr;
    void* m_menuItemCallback = nullptr;
    std::function<void()> m_uiTeardown;
    std::map<int, std::unique_ptr<qx::pdfcore::Bitmap>> m_imageCache;
    void* m_inPlaceFrame = nullptr;
    IReader_JSRuntimeProvider* m_jsRuntimeProvider = nullptr;
    IReader_JSRuntime* m_jsRuntime = nullptr;
    IPDE_PEDocument* m_activeDocument = nullptr;
    bool m_modulesLoaded = false;
    CReader_RegistryManager m_registryManager;  // HKEY_CURRENT_USER, no key open until first use
    // The identity as last read, and the settings' change count then (0: never read).
    PDE_IdentityInfo m_identity;
    std::uint64_t m_identityChanges = 0;
    int m_reservedValue1 = 0;
    int m_reservedValue2 = 0;
    int m_reservedValue3 = 0;
    int m_reservedValue4 = 0;
    IReader_PageOrganizeMgr* m_poMgr = nullptr;
    IReader_SaveProcessor* m_saveProcessor = nullptr;
    IReader_ConvertEngine* m_convertEngine = nullptr;
    ISignatureService* m_signatureService = nullptr;
    IReader_PrintHandler* m_printHandler = nullptr;
    IReader_PrintSettingsHandler* m_printSettingsHandler = nullptr;
    IReader_SecurityHandler* m_securityHandler = nullptr;
    QString m_mainTitle;
    IReader_UIMgr* m_uiMgr = nullptr;  // the UI framework's manager, once it exists
    std::vector<IPDE_Tool*> m_tools;
    std::vector<CReader_RibbonHandler*> m_ribbonHandlers;
    std::vector<_PANELTOOLINFO*> m_panels;             // records owned
    std::vector<IReader_WndProvider*> m_wndProviders;  // owned
    std::vector<IPDE_Module*> m_modules;
    std::vector<QByteArray> m_moduleNames;
    CReader_HandToolHandler* m_handTool = nullptr;
    CReader_ZoomToolHandler* m_zoomTool = nullptr;
    CTextLinkMousePtHandler* m_textLinkHandler = nullptr;
    CLinkAndAnnotMousePtHandler* m_linkAndAnnotHandler = nullptr;
    CGuidesLinkMousePtHandler* m_guidesLinkHandler = nullptr;
    qx::host::BuiltinToolFactory m_builtinToolFactory;
    qx::host::ViewHistoryMaker m_viewHistoryMaker;
    std::shared_ptr<CPE_ViewHistory> m_viewHistory;
    CReader_AnnotHandlerMgr* m_annotHandlerMgr = nullptr;
    IPDE_CommentsAnnot* m_commentsService = nullptr;
    CPDE_ActionHandler* m_actionHandler = nullptr;
    IReader_ViewChangeListener* m_viewChangeListener = nullptr;
    int m_nestingCount = 0;

    qx::host::ModuleFactoryTable m_moduleFactories;
    PDE_HINSTANCE m_instance = nullptr;
    qx::host::DocumentServices m_documentServices;

    struct OwnerFileTypes {
        IOwnerFileTypeHandler* handler;  // owned
        std::vector<QByteArray> filters;
    };
    // The handler and filter that own the path's extension and accept it (`accept` null: any).
    const OwnerFileTypes* findOwner(const QString& path, QByteArray* filter,
        const std::function<bool(IOwnerFileTypeHandler*, const QByteArray&)>& accept);
    const OwnerFileTypes* ownerOfFilterIndex(int filterIndex, QByteArray* filter);
    void ReleaseOwnerFileTypes();

    qx::host::DocumentOpenServices m_openServices;
    std::vector<IPDE_PEDocument*> m_documents;
    std::vector<OwnerFileTypes> m_ownerFileTypes;
    QString m_pendingOpenPassword;
    std::vector<std::pair<void*, CPWL_FontMap*>> m_fontMaps;
};
