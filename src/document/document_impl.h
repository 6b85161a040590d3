// CPE_DocumentImpl: the document facade, the one object through which every module reaches an
// open document. Owns the page facades (created on demand), keeps the modified state, answers
// the permission questions from the content provider, and stores the per-document values of the
// modules. Everything runs on the user-interface thread.
//
// The page operations (MovePages ... SetPageBoxes, ReloadPage, InsertPageDicts) are implemented
// with the page organizer engine in their own source file.
#pragma once

#include "host/pe_document.h"
#include "host/viewer_content_provider.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CPE_DocSource;
class CPE_DocumentImpl;
class CPE_PageImpl;
class IReader_ContentProviderEx;
class IPDE_SelectionHandler;
class IReader_MousePtHandler;

// The keyed store of module data, each entry with its free callback.
class CPE_PrivateData {
public:
    CPE_PrivateData() = default;
    ~CPE_PrivateData();
    CPE_PrivateData(const CPE_PrivateData&) = delete;
    CPE_PrivateData& operator=(const CPE_PrivateData&) = delete;
    // Replaces (freeing) an earlier value of the key.
    void SetPrivateData(void* key, void* data, PDE_FreeCallback freeCallback);
    void* GetPrivateData(void* key) const;

private:
    struct Entry {
        void* key;
        void* data;
        PDE_FreeCallback free;
    };
    std::vector<Entry> m_entries;
};

// The document's render content provider: page viewers read its current PDF-core document
// (which a save or reload may replace) and page dictionaries through it.
class CPE_RenderContentProvider : public IPDE_ViewerContentProvider {
public:
    explicit CPE_RenderContentProvider(CPE_DocumentImpl* doc)
        : m_doc(doc)
    {}
    CPE_DocumentImpl* document() const { return m_doc; }
    qx::pdfcore::Document GetDocument() override;
    qx::pdfcore::Object GetPage(int index) override;
    void ParsePage(int index) override;
    // Some viewer still has the page in sight (its cached images stay).
    BOOL IsPageRendering(int index) override;

private:
    CPE_DocumentImpl* m_doc;
};

class CPE_DocumentImpl : public IPDE_PEDocument, public CPE_PrivateData {
public:
    // `source` is the document's loading part (null for a facade built without one).
    explicit CPE_DocumentImpl(CPE_DocSource* source);
    ~CPE_DocumentImpl() override;
    CPE_DocumentImpl(const CPE_DocumentImpl&) = delete;
    CPE_DocumentImpl& operator=(const CPE_DocumentImpl&) = delete;

    // Takes the loaded document over from the content provider (after a successful load).
    void AttachSource(IReader_ContentProviderEx* provider);
    CPE_PageImpl* GetPageImpl(int index);
    CPE_DocSource* GetSource() const { return m_source; }
    IReader_ContentProviderEx* GetContentProvider() const { return m_contentProvider; }
    void AddDocView(IPDE_DocView* view);
    void RemoveDocView(IPDE_DocView* view);
    QByteArray GetFileTimeText();
    // The file's time text as recorded at loading (and after each save).
    const QByteArray& GetLoadFileTimeText() const { return m_fileTimeText; }
    void RecordFileTime() { m_fileTimeText = GetFileTimeText(); }
    BOOL AllowsPermissionSync();
    void SyncUserPermissions();
    BOOL IsRightsManaged() { return 0; }
    int GetSaveParam() const { return m_saveParam; }
    void SetClosing(BOOL closing) { m_closing = closing; }
    BOOL IsClosing() const { return m_closing; }
    void SetSavePrompt(BOOL on) { m_savePrompt = on; }
    BOOL GetSavePrompt() const { return m_savePrompt; }
    void SetSaveNotified(BOOL on) { m_saveNotified = on; }
    // The document this one was opened from (its embedded file); null for a top-level one.
    void SetOpenerDocument(IPDE_PEDocument* opener) { m_opener = opener; }
    // Sets the cached page count (and the source's) from the PDF core.
    void RefreshPageCount();

    // ---- IPDE_PEDocument ----
    IPDE_App* GetApp() override;
    qx::pdfcore::Document* GetPDFDocument() override;
    int GetXFAType() override;
    BOOL RemoveStaticXFA() override;
    // Writes a copy to `path`; the document stays bound to its file and keeps its changes. With a
    // callback every object is written on its own (no object streams) and the callback gets
    // the written file before it is put in place.
    BOOL SaveDocument(const QString& path, PDE_SaveDoneCallback callback, std::uintptr_t userData,
        int c, int d, int e) override;

    const qx::pdfcore::Document* GetParser() override;
    int GetPageCount() override { return m_pageCount; }
    IPDE_PEPage* GetPage(int index) override;
    BOOL ReloadPage(int index, BOOL stayInPlace) override;  // page_ops
    BOOL IsValidPage(IPDE_PEPage* page) override;

    BOOL IsValidAnnot(CReader_Annot* annot) override;
    BOOL IsValidPageView(IPDE_PageView* pv) override;
    std::uint32_t CanModifyAnnots() override;
    BOOL AreAnnotsModified() override;
    BOOL IsFormModified() override;
    void SetModified() override;
    BOOL IsModified() override;
    void ClearModified() override;
    BOOL IsModifiedOnOpen() override;
    // Saves over the document's own file (a: the callback's data, b: show progress, c: allow
    // the save processor); the callback gets the written file.
    BOOL SaveWithCallback(
        PDE_SaveCallback callback, std::uintptr_t a, std::uintptr_t b, int c) override;

    CReader_Annot* GetFocusAnnot() override { return m_focusAnnot; }
    BOOL SetFocusAnnot(CReader_Annot* annot, BOOL async) override;
    void SetActiveAnnot(CReader_Annot* annot) override { m_activeAnnot = annot; }
    CReader_Annot* GetActiveAnnot() override { return m_activeAnnot; }
    void SetTagValue(std::uint32_t value) override { m_tagValue = value; }
    std::uint32_t GetTagValue() override { return m_tagValue; }
    void ClearTagValue() override { m_tagValue = 0; }
    IReader_TextPage* GetTextPage(int index) override;
    // The text selection engine, made on first use by the installed factory and deleted with
    // the document; null without a factory.
    IReader_TextSelectTool* GetTextSelectTool() override;
    struct TextSelectToolFactory {
        std::function<IReader_TextSelectTool*(IPDE_PEDocument*)> make;
        std::function<void(IReader_TextSelectTool*)> destroy;
    };
    static void SetTextSelectToolFactory(TextSelectToolFactory factory);
    void AddSelectedAnnot(CReader_Annot* annot) override;

    void ClearSelectedAnnots() override;
    void RemoveSelectedAnnot(CReader_Annot* annot) override;
    CReader_Annot* GetSelectedAnnot(int index) override;
    int CountSelectedAnnots() override { return static_cast<int>(m_selectedAnnots.size()); }
    BOOL KillFocusAnnot() override;
    QString GetFilePath(BOOL a, BOOL b) override;
    void* GetScriptContext() override;

    int CountDocViews() override { return static_cast<int>(m_docViews.size()); }
    // Every view of the document makes the page views it still lacks.
    void CreatePageViews() override;
    // Runs a one-shot notification handed over by a module (a print manager's release).
    void InvokeNotify(IPDE_Notify* notify) override
    {
        if (notify)
            notify->Notify();
    }
    IPDE_DocView* GetCurrentDocView() override { return m_currentDocView; }
    // The current view shows facing or continuous facing pages.
    BOOL IsFacingLayout() override;
    void InvalidateOtherViews(IPDE_DocView* skip) override;
    void InvalidateAnnotsBySubtype(const QByteArray* subtype) override;
    IPDE_DocView* GetDocView(int index) override;
    BOOL IsValidDocView(IPDE_DocView* view) override;
    void SetSnapshotArea(
        PDE_HWND window, float left, float right, float bottom, float top, int pageIndex) override;
    PDE_HWND GetSnapshotWindow() override { return m_snapshotWindow; }
    int GetSnapshotArea(std::array<float, 4>& area, int& pageIndex) override;
    QString GetPassword() override;
    // Asked of the security service when there is one; without it, whether the file is
    // encrypted.
    BOOL HasSecurityHandler() override;
    IReader_SecurityMethod* GetSecurityHandler() override;
    BOOL IsSecured() override;
    BOOL ConfirmChangeSecurity() override;
    BOOL RemoveSecurity() override;
    void SetUserPermissions(std::uint32_t permissions) override;

    std::uint32_t CheckPermission(std::uint32_t mask) override;
    std::uint32_t GetUserPermissions() override;
    std::uint32_t CheckUserPermission(std::uint32_t mask) override;
    std::uint32_t GetOwnerPermissions() override;
    std::uint32_t CheckOwnerPermission(std::uint32_t mask) override;
    void* GetCreator() override;
    BOOL IsOleItemOpened() override { return m_oleItemOpened; }

    // Page operations (page_ops).
    BOOL MovePages(int destination, const PDE_PageList& pages) override;
    BOOL InsertPagesFromDocument(int position, qx::pdfcore::Document* source,
        const PDE_PageList& pages, BOOL ask, BOOL addOutline, const QString& title) override;
    BOOL ExtractPages(const PDE_PageList& pages, qx::pdfcore::Document* target) override;
    BOOL DeletePages(int first, int count) override;
    BOOL ReplacePages(int first, qx::pdfcore::Document* source, const PDE_PageList& pages) override;
    BOOL ExchangePages(int a, int b) override;
    BOOL RotatePage(int index, int quarterTurns) override;
    BOOL SetPageBoxes(
        int index, const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox) override;
    BOOL InsertPageDicts(
        int position, int count, const std::vector<qx::pdfcore::Object>& pageDicts) override;

    IReader_PrintMgr* QueryReservedD(QString& tempPath) override
    {
        (void)tempPath;
        return nullptr;
    }
    // A manager for this document's view through the installed factory; null without one.
    IReader_PrintMgr* CreatePrintMgr() override;
    using PrintMgrFactory = std::function<IReader_PrintMgr*(CPE_DocumentImpl* doc)>;
    // Installed by the application with the printing library; empty restores none.
    static void SetPrintMgrFactory(PrintMgrFactory factory);
    CReader_InterForm* GetReaderInterForm() override { return m_interForm; }
    void SetReaderInterForm(CReader_InterForm* form) override { m_interForm = form; }
    void SetPrivateData(void* key, void* data, PDE_FreeCallback freeCallback) override
    {
        CPE_PrivateData::SetPrivateData(key, data, freeCallback);
    }
    void* GetPrivateData(void* key) override { return CPE_PrivateData::GetPrivateData(key); }

    void* GetAuxObject() override { return nullptr; }
    // Selection and capture are owned by name: the handler is looked up by its registration
    // name every time (document_interaction.cpp).
    BOOL SetSelection(const QByteArray& handlerName, void* object) override;
    void* NotifySelectionA(void* object, void* info) override;
    void* NotifySelectionB(void* object, void* info) override;
    void* GetSelection() override { return m_selectionObject; }
    QByteArray GetSelectionHandlerName() override { return m_selectionHandlerName; }
    void NotifySelectionC() override;
    void ClearSelection(BOOL flag) override;
    BOOL SelectionActionA() override;  // delete
    BOOL SelectionActionB() override;  // copy

    BOOL SetCapture(const QByteArray& handlerName, void* object) override;
    void* GetCapture() override { return m_captureObject; }
    QByteArray GetCaptureHandlerName() override { return m_captureHandlerName; }
    void ReleaseCapture() override;
    void SetSaveFlags(std::uint32_t flags) override { m_saveFlags = flags; }
    std::uint32_t GetSaveFlags() override { return m_saveFlags; }
    int GetCommandFlag(const QByteArray& name) override
    {
        const auto it = m_commandFlags.find(name);
        return it == m_commandFlags.end() ? 1 : it->second;
    }
    void SetCommandFlag(const QByteArray& name, int value) override
    {
        m_commandFlags[name] = value;
    }
    int QueryReservedB() override { return 0; }
    void SetSelectedPages(const std::vector<std::uint32_t>* pages) override
    {
        m_selectedPages = pages;
    }
    BOOL GetSelectedPages(std::vector<std::uint32_t>& out) override;
    BOOL ReservedCheckA(int, int) override { return 1; }

    BOOL ReservedCheckB(int, int) override { return 1; }
    IInner_ContentProvider* GetContentHandler() override;
    void SetSecurityChanged(BOOL changed) override { m_securityChanged = changed; }
    void SetSearchRunning(BOOL running) override { m_searchRunning = running; }
    BOOL IsSearchRunning() override { return m_searchRunning; }
    void ReleaseFileLock(const QString& path) override;
    void RestoreFileLock(const QString& path) override;
    BOOL CheckPageLabelsPlain() override;
    BOOL IsPageLabelsPlain() override { return m_pageLabelsPlain; }
    void SetPageLabelsPlain(BOOL plain) override { m_pageLabelsPlain = plain; }

    void SetScriptsAllowed(BOOL allowed) override { m_scriptsAllowed = allowed; }
    BOOL AreScriptsAllowed() override { return m_scriptsAllowed; }
    void SetModuleValueD(int value) override { m_moduleValueD = value; }
    void SetDisplayTitle(const QString& title) override { m_displayTitle = title; }
    void SetSourceFilePath(const QString& path) override { m_sourceFilePath = path; }
    void SetDisplayFilePath(const QString& path) override { m_displayFilePath = path; }

    QString GetSourceFilePath() override { return m_sourceFilePath; }
    QString GetDisplayFilePath() override { return m_displayFilePath; }
    void SetFormXObjectForDict(const qx::pdfcore::Object& dict, void* formObject) override;
    void* LookupFormXObject(const qx::pdfcore::Object& dict) override;
    void SetSkipPrepareSave(BOOL skip) override { m_skipPrepareSave = skip; }
    BOOL GetSkipPrepareSave() override { return m_skipPrepareSave; }
    BOOL IsRendering() override;
    void SetPageState(int key, int value) override;
    BOOL IsPageStateClearBelow(int key) override;

    IPDE_ViewerContentProvider* GetRenderContentProvider() override
    {
        return m_renderContentProvider.get();
    }
    int GetAuthorMode() override { return m_authorMode; }
    void SetAuthorMode(int mode) override { m_authorMode = mode; }
    int GetModuleValueA() override { return m_moduleValueA; }
    void SetModuleValueA(int value) override { m_moduleValueA = value; }
    BOOL CheckXFAEditable() override { return 1; }

    void RefreshXFAState() override {}
    void SetSaveParam(int value) override { m_saveParam = value; }
    int SetModuleValueC(int value) override
    {
        m_moduleValueC = value;
        return 1;
    }
    int GetModuleValueC() override { return m_moduleValueC; }
    BOOL IsSaveNotified() override { return m_saveNotified; }
    IPDE_PEDocument* GetOpenerDocument() override { return m_opener; }
    // The viewer shown in place of the pages (not owned); null shows the pages.
    IReader_WndProvider* GetCustomViewer() override { return m_customViewer; }
    void SetCustomViewer(IReader_WndProvider* viewer) override { m_customViewer = viewer; }
    int PrepareSave() override;
    BOOL CheckFileAvailable() override;

    // ---- Own operations ----
    virtual int CountCorePages();
    virtual void ClearAllPageHighlights();
    virtual int AddPageHighlight(
        int pageIndex, const std::vector<qx::pdfcore::Rect>& rects, BOOL draw);
    virtual int GetPageHighlights(int pageIndex, std::vector<qx::pdfcore::Rect>& out);
    virtual void SetOwnerPermissions(std::uint32_t permissions);
    virtual BOOL IsSecurityChanged() { return m_securityChanged; }
    virtual BOOL AreWidgetsModified();

    // Edit commands (the view enables each with its Can operation).
    BOOL CanCopy();
    BOOL CanCut();
    void Cut();
    BOOL CanDelete();
    BOOL CanPaste();
    void Paste();
    BOOL CanSelectAll();
    void SelectAll();
    BOOL CanDeselectAll();
    void DeselectAll();
    // Input from the page window for the selection handler; the handler's answer or 0.
    BOOL RouteChar(unsigned nChar, unsigned nFlags);
    BOOL RouteKeyDown(unsigned nChar, unsigned nFlags);
    BOOL RouteKeyUp(unsigned nChar, unsigned nFlags);
    BOOL RouteMouseWheel(IPDE_PageView* pv, unsigned nFlags, const QPoint& pt);
    // Mouse input for the capture handler; its answer or 0.
    enum class MouseMessage {
        LButtonDown,
        LButtonUp,
        LButtonDblClk,
        MouseMove,
        RButtonDown,
        RButtonUp,
        RButtonDblClk
    };
    BOOL RouteCaptureMouse(
        MouseMessage message, IPDE_PageView* pv, unsigned nFlags, const QPoint& pt);
    void SetActiveDocView(IPDE_DocView* view);
    void SetMouseOverObject(IPDE_PageView* pv, void* object);
    void ClearMouseOverItem();
    void* GetMouseOverObject() const { return m_mouseOver ? m_mouseOver->object : nullptr; }
    void SetHoverTarget(void* object);
    void ReleaseHoverTarget();
    void* GetHoverTarget() const { return m_toolHoverTarget; }
    // A page the PDF core could not read: the document's error message, once per document,
    // shown after the current event (never from inside a paint).
    void ReportDamagedPage();

private:
    friend class CPE_PageImpl;
    void clearPageCache();
    IPDE_SelectionHandler* selectionHandler();
    IPDE_SelectionHandler* selectAllHandler(void** object);
    // Removes the focus; `ask` first lets the handler manager refuse.
    BOOL removeFocus(BOOL ask);

    struct MouseOverRecord {
        IReader_MousePtHandler* handler;
        void* object;
    };

    // Members in declaration order.
    CPE_DocSource* m_source;
    void* m_scriptContext = nullptr;
    qx::pdfcore::Document* m_pdfDoc = nullptr;  // the provider's document, null before attach
    // Page facades by page index; null until first asked for. The page operations renumber,
    // move and replace entries.
    std::vector<CPE_PageImpl*> m_pages;
    std::vector<IPDE_DocView*> m_docViews;
    std::vector<CReader_Annot*> m_selectedAnnots;
    std::uint32_t m_tagValue = 0;
    CReader_Annot* m_activeAnnot = nullptr;
    void* m_toolHoverTarget = nullptr;
    IReader_TextSelectTool* m_textSelectTool = nullptr;
    std::function<void(IReader_TextSelectTool*)> m_textSelectToolDestroy;
    int m_changeCounter = 0;
    IReader_ContentProviderEx* m_contentProvider = nullptr;
    IPDE_DocView* m_currentDocView = nullptr;
    QByteArray m_fileTimeText;
    BOOL m_closing = 0;
    bool m_damageReported = false;
    std::vector<std::pair<qx::pdfcore::Object, void*>> m_formObjects;
    int m_pageCount = 0;
    BOOL m_securityChanged = 0;
    BOOL m_pageReloadA = 0;  // set while a page operation rebuilds a page
    BOOL m_pageReloadB = 0;
    BOOL m_savePrompt = 1;
    BOOL m_hoverBusy = 0;
    IReader_WndProvider* m_customViewer = nullptr;
    std::vector<std::pair<int, int>> m_pageStates;
    BOOL m_scriptsAllowed = 1;
    int m_moduleValueD = 0;
    QString m_displayTitle;
    QString m_sourceFilePath;
    QString m_displayFilePath;
    BOOL m_skipPrepareSave = 0;
    BOOL m_oleItemOpened = 0;
    int m_authorMode = 0;
    int m_moduleValueA = 0;
    int m_moduleValueC = 0;
    int m_saveParam = 1;
    BOOL m_saveNotified = 0;
    IPDE_PEDocument* m_opener = nullptr;
    CReader_Annot* m_focusAnnot = nullptr;
    std::uint32_t m_saveFlags = 0;
    std::map<QByteArray, int> m_commandFlags;
    PDE_HWND m_snapshotWindow = nullptr;
    float m_snapshotArea[4] = {0, 0, 0, 0};
    int m_snapshotPage = 0;
    CReader_InterForm* m_interForm = nullptr;
    std::unique_ptr<CPE_RenderContentProvider> m_renderContentProvider;
    void* m_selectionObject = nullptr;
    QByteArray m_selectionHandlerName;
    void* m_captureObject = nullptr;
    QByteArray m_captureHandlerName;
    const std::vector<std::uint32_t>* m_selectedPages = nullptr;  // the pages panel's
    BOOL m_searchRunning = 0;
    BOOL m_pageLabelsPlain = 0;
    std::unique_ptr<MouseOverRecord> m_mouseOver;
    IPDE_PageView* m_mouseOverView = nullptr;
};
