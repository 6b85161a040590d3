// What the host's own objects below the shell (the document model, the view, the page windows,
// the panels) need of the application beyond IPDE_App: the broadcasts they raise, the input they
// hand to the handlers and tools, the document list, the handler lists and the web checks.
// CPE_AppImpl implements each; reach one from the IPDE_App an object was given with the function
// after it (null for an application object without it).
#pragma once

#include "host/handlers.h"
#include "host/host_factories.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <type_traits>

class CPE_Document;
class IPDE_App;
class CPE_ViewHistory;
class IPDE_ClipboardHandler;
class QPainter;

namespace qx::pdfcore {
struct Rect;
}

// The document, view, page and page-organizer broadcasts, in registration order.
class IPE_HostEvents {
public:
    using POValue = IReader_POEventHandler::Value;
    virtual ~IPE_HostEvents() = default;

    virtual void FireDocumentCreated(IPDE_PEDocument* doc) = 0;
    virtual void FireDocumentOpened(IPDE_PEDocument* doc) = 0;
    virtual void FireDocumentWillClose(IPDE_PEDocument* doc) = 0;
    virtual void FireDocumentClosed(IPDE_PEDocument* doc) = 0;
    virtual void FireWillSave(IPDE_PEDocument* doc, int flag) = 0;
    virtual BOOL FireQueryCloseDocument(IPDE_PEDocument* doc, std::intptr_t argument) = 0;
    virtual void FireDocumentSaved(IPDE_PEDocument* doc) = 0;
    virtual void FireWillChangeView(IPDE_DocView* view, int value) = 0;
    virtual void FireDidChangeView(CPE_Document* doc, int value) = 0;
    virtual void FireFrameLayoutChanged(void* frameValue) = 0;
    virtual void FireDocumentActivated(CPE_Document* doc) = 0;
    virtual void FireFrameUpdated(void* frameValue) = 0;
    virtual void FireDocumentDeactivated(IPDE_PEDocument* doc) = 0;
    virtual void FireWillPrint(void* printTarget) = 0;
    virtual void FireDidPrint(void* printTarget) = 0;
    virtual void FireDocumentModified(IPDE_PEDocument* doc) = 0;
    virtual void FirePermissionsChanged(IPDE_PEDocument* doc) = 0;
    virtual void FireCustomViewerChanged(IPDE_PEDocument* doc, QByteArray name) = 0;
    virtual void FireBeginDraw(IPDE_DocView* view, QPainter* dc) = 0;
    virtual void FireEndDraw(IPDE_DocView* view, QPainter* dc) = 0;
    virtual void FireDocumentFirstShown(void* pageWindowValue) = 0;
    virtual void FireViewCreated(IPDE_DocView* view) = 0;
    virtual void FireViewDestroyed(IPDE_DocView* view) = 0;
    virtual void FireFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window) = 0;
    virtual void FireFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND window) = 0;
    virtual void FireDocObjectsChanged() = 0;
    virtual void FireAutoScrollStart(IPDE_DocView* view) = 0;
    virtual void FireAutoScrollStop(IPDE_DocView* view) = 0;
    virtual void FireFrameMoved(std::intptr_t v1, std::intptr_t v2, std::intptr_t v3,
        std::intptr_t v4, std::intptr_t v5, std::intptr_t v6) = 0;

    // Page events.
    virtual void FirePageOpen(IPDE_PageView* pv) = 0;
    virtual void FirePageClose(IPDE_PageView* pv) = 0;
    virtual void FirePageVisible(IPDE_PageView* pv) = 0;
    virtual void FirePageInvisible(IPDE_PageView* pv) = 0;
    virtual void FirePageContentChanged(IPDE_PageView* pv) = 0;
    virtual void FirePageWillLoad(IPDE_PEPage* page, std::intptr_t pageWindowValue) = 0;
    virtual void FirePageLoaded(IPDE_PEPage* page, std::intptr_t pageWindowValue) = 0;

    // Page-organizer events.
    virtual void FireWillInsertPages(IPDE_PEDocument* doc, int a, POValue b) = 0;
    virtual void FirePagesCopied(POValue a, POValue b, POValue c, POValue d, POValue e) = 0;
    virtual void FirePagesInserted(IPDE_PEDocument* doc, POValue a, int b) = 0;
    virtual void FireWillDeletePages(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FirePagesDeleted(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FireWillReplacePages(IPDE_PEDocument* doc, POValue a, POValue b, POValue c) = 0;
    virtual void FirePagesReplaced(IPDE_PEDocument* doc, POValue a, POValue b, POValue c) = 0;
    virtual void FireWillSwapPages(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FirePagesSwapped(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FireWillRotatePage(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FirePageRotated(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FireWillChangePage(IPDE_PEDocument* doc, int pageIndex,
        const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox) = 0;
    virtual void FirePageChanged(IPDE_PEDocument* doc, int pageIndex,
        const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox) = 0;
    virtual void FireWillExtractPages(IPDE_PEDocument* doc, POValue a, POValue b) = 0;
    virtual void FirePagesExtracted(IPDE_PEDocument* doc, POValue a, POValue b) = 0;
    virtual void FirePageGeometryChanged(IPDE_PEDocument* doc, int a, int b) = 0;
    virtual void FireWillMovePages(IPDE_PEDocument* doc, int a, POValue b) = 0;
    virtual void FirePagesMoved(IPDE_PEDocument* doc, int a, POValue b) = 0;
};

// Input of the page windows for the handlers and the current tool.
class IPE_HostInput {
public:
    virtual ~IPE_HostInput() = default;

    // Document-view input, before the current tool (stops at the first yes).
    virtual BOOL DispatchKeyDown(IPDE_DocView* view, unsigned key, unsigned flags) = 0;
    virtual BOOL DispatchKeyUp(IPDE_DocView* view, unsigned key, unsigned flags) = 0;
    virtual BOOL DispatchChar(IPDE_DocView* view, unsigned ch, unsigned flags) = 0;
    virtual BOOL DispatchLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchRButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL DispatchMouseWheel(
        IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) = 0;

    // Mouse input for the current tool's mouse-point handler (0 without a handler or object).
    virtual BOOL ForwardLButtonDown(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardLButtonUp(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardLButtonDblClk(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardMouseMove(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardRButtonDown(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardRButtonUp(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardRButtonDblClk(
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt) = 0;
    virtual BOOL ForwardMouseWheel(
        IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt) = 0;

    // The current tool's mouse-point handler, or null.
    virtual IReader_MousePtHandler* GetCurrentMousePtHandler() = 0;
    // The switch itself (what a posted SetCurrentTool runs later).
    virtual void SwitchTool(IPDE_Tool* tool, int parameter) = 0;
    // A modal loop of the host is running (IncrementNestingCount).
    virtual BOOL IsNestingActive() const = 0;
};

// The open documents, the active one, and the services of the document list.
class IPE_HostDocuments {
public:
    virtual ~IPE_HostDocuments() = default;

    // Makes the document active; a current tool that does not keep across documents gives way
    // to the hand tool.
    virtual void SetActiveDocument(IPDE_PEDocument* doc) = 0;
    virtual void SetActiveDocumentQuietly(IPDE_PEDocument* doc) = 0;
    // The list of open documents (not owned), in the order they finished opening.
    virtual void AddOpenDocument(IPDE_PEDocument* doc) = 0;
    virtual void RemoveDocument(IPDE_PEDocument* doc) = 0;
    // The open password the next document open uses (set by OpenDocumentFile).
    virtual const QString& GetPendingOpenPassword() const = 0;
    virtual void ClearPendingOpenPassword() = 0;
    // Saves through the owner file type of a save-as filter index (1 is the PDF entry).
    virtual int SaveWithFormatHandler(int filterIndex, QString path) = 0;
    virtual int SendOwnedFileByMail(QString path) = 0;
    // The per-file view history, or null without a maker.
    virtual CPE_ViewHistory* GetViewHistory() = 0;
};

// The clipboard, content-provider and panel handlers in registration order (not owned).
class IPE_HostLists {
public:
    virtual ~IPE_HostLists() = default;

    virtual BOOL RegisterClipboardHandler(IPDE_ClipboardHandler* h) = 0;
    virtual BOOL UnregisterClipboardHandler(IPDE_ClipboardHandler* h) = 0;
    virtual int CountClipboardHandlers() const = 0;
    virtual IPDE_ClipboardHandler* GetClipboardHandler(int index) = 0;
    virtual int CountContentProviders() const = 0;
    virtual IInner_ContentProvider* GetContentProvider(int index) const = 0;
    virtual int CountPanelHandlers() const = 0;
    virtual IPDE_PanelHandler* GetPanelHandler(int index) = 0;
    virtual IPDE_PanelHandler* FindPanelHandler(const QByteArray& name) = 0;
    virtual IPDE_PanelHandler* FindNavPanelByCommand(int commandId) = 0;
};

// Web access of documents and the form-submission transport.
class IPE_HostWeb {
public:
    virtual ~IPE_HostWeb() = default;

    virtual BOOL IsWebAccessAllowed(QString address) = 0;
    virtual BOOL ParseMailto(const QString& address, QString& to, QString& cc, QString& bcc,
        QString& subject, QString& body) = 0;
    virtual void SetFormSubmitRoutine(qx::host::FormSubmitRoutine routine) = 0;
};

namespace qx::host {

// Each takes an IPDE_App (a template so that this header needs only its declaration).
template <class App> IPE_HostEvents* HostEvents(App* app)
{
    static_assert(std::is_base_of_v<IPDE_App, App>);
    return dynamic_cast<IPE_HostEvents*>(app);
}
template <class App> IPE_HostInput* HostInput(App* app)
{
    static_assert(std::is_base_of_v<IPDE_App, App>);
    return dynamic_cast<IPE_HostInput*>(app);
}
template <class App> IPE_HostDocuments* HostDocuments(App* app)
{
    static_assert(std::is_base_of_v<IPDE_App, App>);
    return dynamic_cast<IPE_HostDocuments*>(app);
}
template <class App> IPE_HostLists* HostLists(App* app)
{
    static_assert(std::is_base_of_v<IPDE_App, App>);
    return dynamic_cast<IPE_HostLists*>(app);
}
template <class App> IPE_HostWeb* HostWeb(App* app)
{
    static_assert(std::is_base_of_v<IPDE_App, App>);
    return dynamic_cast<IPE_HostWeb*>(app);
}

}  // namespace qx::host
