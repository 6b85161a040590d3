// Handler interfaces that modules register with the host. The host keeps plain pointers in
// registration order; the objects belong to the module that registered them.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

class IPDE_App;
class IPDE_DocView;
class IPDE_PageView;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_Tool;
class CPE_Document;
class CPE_RecentFileList;
class QImage;
class QMimeData;
class QPainter;
class QRect;
class QWidget;

namespace qx::pdfcore {
class Bitmap;
class Document;
class Object;
struct Rect;
}  // namespace qx::pdfcore

// Application events.
class IReader_AppEventHandler {
public:
    virtual ~IReader_AppEventHandler() = default;
    virtual void OnActivateApp(BOOL active) { (void)active; }
    virtual void OnUpdateUIText() {}
    virtual void OnToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool)
    {
        (void)oldTool;
        (void)newTool;
    }
    virtual void Release() {}
    virtual void OnFrameCreated() {}
    virtual void OnRecentFilesChanged(CPE_RecentFileList* list) { (void)list; }
    virtual void OnEnterFullScreen() {}
    virtual void OnExitFullScreen() {}
    virtual void OnResetToolbars() {}
    virtual void OnCommandLineProcessed() {}
    virtual void OnCopyDataTargetAdded(const QByteArray& name) { (void)name; }
    virtual void OnInPlaceFrameCreated() {}
    virtual void OnEnterReadMode() {}
    virtual void OnExitReadMode() {}
    virtual void OnFrameReady() {}
    virtual BOOL OnOleDropFile(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual BOOL OnDropFiles(const QMimeData* drop)
    {
        (void)drop;
        return 0;
    }
    virtual BOOL OnDropFile(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual void OnReservedQuery(int value) { (void)value; }
    virtual void OnReservedNotify(int value) { (void)value; }
    virtual void OnHideToolWindows() {}
    virtual void OnRestoreToolWindows() {}
    virtual BOOL OnOpenFile(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual void OnUIInfoNotify() {}
};

// Document events.
class IReader_DocEventHandler {
public:
    virtual ~IReader_DocEventHandler() = default;
    virtual void OnDocumentCreated(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnDocumentOpened(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnDocumentWillClose(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnDocumentClosed(IPDE_PEDocument* doc) { (void)doc; }
    virtual BOOL OnWillSaveEx(IPDE_PEDocument* doc, int flag)
    {
        (void)doc;
        (void)flag;
        return 0;
    }
    virtual void OnWillSave(IPDE_PEDocument* doc) { (void)doc; }
    virtual BOOL OnQueryCloseDocument(IPDE_PEDocument* doc, std::intptr_t argument)
    {
        (void)doc;
        (void)argument;
        return 0;
    }
    virtual void OnSpareEvent() {}
    virtual void OnDocumentSaved(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnWillChangeView(IPDE_DocView* view, int value)
    {
        (void)view;
        (void)value;
    }
    virtual void OnDidChangeView(CPE_Document* doc, int value)
    {
        (void)doc;
        (void)value;
    }
    virtual void OnFrameLayoutChanged(void* frameValue) { (void)frameValue; }
    virtual void OnDocumentActivated(CPE_Document* doc) { (void)doc; }
    virtual void OnFrameUpdated(void* frameValue) { (void)frameValue; }
    virtual void OnDocumentDeactivated(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnBeforeCopyText(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnWillPrint(void* printTarget) { (void)printTarget; }
    virtual void OnDidPrint(void* printTarget) { (void)printTarget; }
    virtual void OnDocumentModified(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnPermissionsChanged(IPDE_PEDocument* doc) { (void)doc; }
    virtual void OnCustomViewerChanged(IPDE_PEDocument* doc, const QByteArray& name)
    {
        (void)doc;
        (void)name;
    }
    virtual void OnBeginDraw(IPDE_DocView* view, QPainter* dc)
    {
        (void)view;
        (void)dc;
    }
    virtual void OnEndDraw(IPDE_DocView* view, QPainter* dc)
    {
        (void)view;
        (void)dc;
    }
    virtual void OnDocumentFirstShown(void* pageWindowValue) { (void)pageWindowValue; }
    virtual void OnViewCreated(IPDE_DocView* view) { (void)view; }
    virtual void OnViewDestroyed(IPDE_DocView* view) { (void)view; }
    virtual void OnFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window)
    {
        (void)doc;
        (void)window;
    }
    virtual void OnFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND window)
    {
        (void)doc;
        (void)window;
    }
    virtual void OnDocObjectsChanged() {}
    virtual void OnAutoScrollStart(IPDE_DocView* view) { (void)view; }
    virtual void OnAutoScrollStop(IPDE_DocView* view) { (void)view; }
    virtual void OnFrameMoved(std::intptr_t v1, std::intptr_t v2, std::intptr_t v3,
        std::intptr_t v4, std::intptr_t v5, std::intptr_t v6)
    {
        (void)v1;
        (void)v2;
        (void)v3;
        (void)v4;
        (void)v5;
        (void)v6;
    }
    virtual void OnSpareEventEx() {}
    virtual void OnSpareNotify() {}
    virtual void OnReservedNotify() {}
    virtual void Release() {}
};

// Page events.
class IReader_PageEventHandler {
public:
    virtual ~IReader_PageEventHandler() = default;
    virtual void OnPageOpen(IPDE_PageView* pv) { (void)pv; }
    virtual void OnPageClose(IPDE_PageView* pv) { (void)pv; }
    virtual void OnPageVisible(IPDE_PageView* pv) { (void)pv; }
    virtual void OnPageInvisible(IPDE_PageView* pv) { (void)pv; }
    virtual void OnPageContentChanged(IPDE_PageView* pv) { (void)pv; }
    virtual void OnPageWillLoad(IPDE_PEPage* page, std::intptr_t pageWindowValue)
    {
        (void)page;
        (void)pageWindowValue;
    }
    virtual void OnPageLoaded(IPDE_PEPage* page, std::intptr_t pageWindowValue)
    {
        (void)page;
        (void)pageWindowValue;
    }
    virtual void Release() {}
};

// Page-organizer events. The values are those of the page-organizer code that raises them.
class IReader_POEventHandler {
public:
    using Value = std::intptr_t;
    virtual ~IReader_POEventHandler() = default;
    virtual void OnWillInsertPages(IPDE_PEDocument* doc, int a, Value b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPagesCopied(Value a, Value b, Value c, Value d, Value e)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        (void)e;
    }
    virtual void OnPagesInserted(IPDE_PEDocument* doc, Value a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnWillDeletePages(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPagesDeleted(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnWillReplacePages(IPDE_PEDocument* doc, Value a, Value b, Value c)
    {
        (void)doc;
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void OnPagesReplaced(IPDE_PEDocument* doc, Value a, Value b, Value c)
    {
        (void)doc;
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void OnWillSwapPages(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPagesSwapped(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnWillRotatePage(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPageRotated(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnWillChangePage(IPDE_PEDocument* doc, int pageIndex,
        const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
    {
        (void)doc;
        (void)pageIndex;
        (void)mediaBox;
        (void)cropBox;
    }
    virtual void OnPageChanged(IPDE_PEDocument* doc, int pageIndex,
        const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
    {
        (void)doc;
        (void)pageIndex;
        (void)mediaBox;
        (void)cropBox;
    }
    virtual void OnWillExtractPages(IPDE_PEDocument* doc, Value a, Value b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPagesExtracted(IPDE_PEDocument* doc, Value a, Value b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPageGeometryChanged(IPDE_PEDocument* doc, int a, int b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnSparePageEvent() {}
    virtual void OnWillMovePages(IPDE_PEDocument* doc, int a, Value b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void OnPagesMoved(IPDE_PEDocument* doc, int a, Value b)
    {
        (void)doc;
        (void)a;
        (void)b;
    }
    virtual void Release() {}
};

// Keyboard and mouse input of a document view, offered before the current tool sees it; each
// event operation answers nonzero when it handled the event.
class IReader_DocViewEventHandler {
public:
    virtual ~IReader_DocViewEventHandler() = default;
    virtual BOOL OnKeyDown(IPDE_DocView* view, unsigned key, unsigned flags)
    {
        (void)view;
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnKeyUp(IPDE_DocView* view, unsigned key, unsigned flags)
    {
        (void)view;
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnChar(IPDE_DocView* view, unsigned ch, unsigned flags)
    {
        (void)view;
        (void)ch;
        (void)flags;
        return 0;
    }
    virtual BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnRButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnRButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnRButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt)
    {
        (void)pv;
        (void)flags;
        (void)delta;
        (void)pt;
        return 0;
    }
    virtual void Release() {}
};

// Mouse input over an object under the pointer (links, annotations, guides), reached through
// the current tool.
class IReader_MousePtHandler {
public:
    virtual ~IReader_MousePtHandler() = default;
    virtual QByteArray GetName() { return {}; }
    // The object under the point, or null.
    virtual void* HitTest(IPDE_PageView* pv, const QPoint& pt)
    {
        (void)pv;
        (void)pt;
        return nullptr;
    }
    virtual BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnLButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnMouseWheel(
        IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt)
    {
        (void)delta;
        return no(pv, obj, flags, pt);
    }
    virtual void OnMouseEnter(IPDE_PageView* pv, void* obj)
    {
        (void)pv;
        (void)obj;
    }
    virtual void OnMouseLeave(IPDE_PageView* pv, void* obj)
    {
        (void)pv;
        (void)obj;
    }

private:
    static BOOL no(IPDE_PageView*, void*, unsigned, const QPoint&) { return 0; }
};

// Told when the text format of the edited text changes.
class IPDE_TextFormatChangedNotify {
public:
    virtual void OnTextFormatChanged() {}

protected:
    ~IPDE_TextFormatChangedNotify() = default;
};

// The owner of a mouse capture; found by its name. The mouse operations answer nonzero when
// they handled the message.
class IReader_CaptureHandler {
public:
    virtual ~IReader_CaptureHandler() = default;
    virtual QByteArray GetName() { return {}; }
    virtual void OnCaptureSet(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual void OnCaptureReleased(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual BOOL OnLButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnLButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnLButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnMouseMove(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonDown(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonUp(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }
    virtual BOOL OnRButtonDblClk(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        return no(pv, obj, flags, pt);
    }

private:
    static BOOL no(IPDE_PageView*, void*, unsigned, const QPoint&) { return 0; }
};

// The owner of a document selection; found by its name. `obj` is the selected object (owned by
// the handler).
class IPDE_SelectionHandler {
public:
    virtual ~IPDE_SelectionHandler() = default;
    virtual QByteArray GetName() { return {}; }
    virtual void OnSelect(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual void OnDeselect(IPDE_PEDocument* doc, void* obj, BOOL flag)
    {
        (void)doc;
        (void)obj;
        (void)flag;
    }
    // A non-null answer replaces the selected object.
    virtual void* OnSelectionObjectChanged(IPDE_PEDocument* doc, void* obj, void* info)
    {
        (void)doc;
        (void)obj;
        (void)info;
        return nullptr;
    }
    virtual void* OnSelectionObjectReleased(IPDE_PEDocument* doc, void* obj, void* info)
    {
        (void)doc;
        (void)obj;
        (void)info;
        return nullptr;
    }
    virtual void OnRefreshSelection(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual BOOL OnChar(IPDE_PEDocument* doc, void* obj, unsigned ch, unsigned flags)
    {
        (void)doc;
        (void)obj;
        (void)ch;
        (void)flags;
        return 0;
    }
    virtual BOOL OnKeyDown(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
    {
        (void)doc;
        (void)obj;
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnKeyUp(IPDE_PEDocument* doc, void* obj, unsigned key, unsigned flags)
    {
        (void)doc;
        (void)obj;
        (void)key;
        (void)flags;
        return 0;
    }
    virtual BOOL OnMouseWheel(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
    {
        (void)pv;
        (void)obj;
        (void)flags;
        (void)pt;
        return 0;
    }
    virtual BOOL CanDelete(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
        return 0;
    }
    virtual void DoDelete(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual BOOL CanCopy(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
        return 0;
    }
    virtual void DoCopy(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual BOOL CanCut(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
        return 0;
    }
    virtual void DoCut(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    // Nonzero keeps the paste away from this handler although it owns the selection.
    virtual BOOL RefusePaste(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual BOOL CanPaste(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual void DoPaste(IPDE_PEDocument* doc) { (void)doc; }
    virtual BOOL CanSelectAll(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
        return 0;
    }
    virtual void DoSelectAll(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
    virtual BOOL CanDeselectAll(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
        return 0;
    }
    virtual void DoDeselectAll(IPDE_PEDocument* doc, void* obj)
    {
        (void)doc;
        (void)obj;
    }
};

// A paste target of the host for documents whose selection leaves the paste to others: it
// answers whether it accepts what the clipboard holds for the document, and pastes it.
class IPDE_ClipboardHandler {
public:
    virtual ~IPDE_ClipboardHandler() = default;
    virtual BOOL CanPaste(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual void DoPaste(IPDE_PEDocument* doc) { (void)doc; }
};

// The content of a navigation panel for one document in one docking window.
class IPDE_PanelWnd {
public:
    virtual ~IPDE_PanelWnd() = default;
    virtual int Reserved1(std::intptr_t value)
    {
        (void)value;
        return 0;
    }
    virtual int Reserved2(std::intptr_t a, std::intptr_t b, std::intptr_t c)
    {
        (void)a;
        (void)b;
        (void)c;
        return 0;
    }
    // The document view moved to `page`; nonzero when the panel followed.
    virtual BOOL OnViewChanged(int page)
    {
        (void)page;
        return 0;
    }
    // Creates the window when it does not exist yet, shows it and reloads the content.
    virtual void Show() {}
    virtual void Reserved5(std::intptr_t value) { (void)value; }
    virtual int Reserved6(std::intptr_t value)
    {
        (void)value;
        return 0;
    }
    // The view's rotation in quarter turns 0..3.
    virtual void SetRotation(int quarterTurns) { (void)quarterTurns; }
    // The page indices selected in the panel, ascending.
    virtual void GetSelectedPages(std::vector<std::uint32_t>& out) { (void)out; }
    // The panel's window; null before it is created.
    virtual PDE_HWND GetHwnd() { return nullptr; }
    virtual void Refresh() {}
    virtual int Reserved11() { return 0; }
};

// A navigation panel: its texts and icon, and its panel windows, one per (PDF core document,
// docking window).
class IPDE_PanelHandler {
public:
    virtual ~IPDE_PanelHandler() = default;
    // Called by the host when the handler is registered.
    virtual int Init(IPDE_App* app)
    {
        (void)app;
        return 0;
    }
    virtual void Release() {}
    // The name by which the frames find the panel.
    virtual QByteArray GetName() { return {}; }
    virtual QString& GetTitle(QString& out) { return out; }
    virtual QString& GetDescription(QString& out) { return out; }
    virtual QString& GetTooltip(QString& out) { return out; }
    virtual IPDE_PanelWnd* CreatePanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        (void)doc;
        (void)parent;
        return nullptr;
    }
    virtual IPDE_PanelWnd* FindPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        (void)doc;
        (void)parent;
        return nullptr;
    }
    virtual void DestroyPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        (void)doc;
        (void)parent;
    }
    virtual int Reserved10() { return 0; }
    // The tab icon; owned by the handler (or the host's image cache).
    virtual qx::pdfcore::Bitmap* GetIcon() { return nullptr; }
    // Remembers the panel window of the pair as the document's current one.
    virtual void SetCurrentPanelWnd(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        (void)doc;
        (void)parent;
    }
    virtual IPDE_PanelWnd* GetCurrentPanelWnd(qx::pdfcore::Document* doc)
    {
        (void)doc;
        return nullptr;
    }
};

// A page-transition handler, found by the transition style it animates (its name) or by its type
// key (the default transition of the preferences).
class IReader_TransHandler {
public:
    virtual ~IReader_TransHandler() = default;
    virtual void Release() {}
    virtual QByteArray GetName() { return {}; }
    // Animates, synchronously, from `screen` (what the window shows; the handler draws its
    // frames into it and repaints `window`, which shows `screen` meanwhile) to `bitmap`, the
    // new page, over `seconds` seconds, as the transition dictionary `trans` describes.
    virtual void Play(const qx::pdfcore::Object& trans, QWidget* window, QImage* screen,
        const QRect& client, const QImage& bitmap, double seconds)
    {
        (void)trans;
        (void)window;
        (void)screen;
        (void)client;
        (void)bitmap;
        (void)seconds;
    }
    // Writes the handler's default entries into an empty transition dictionary.
    virtual void InitDefaults(qx::pdfcore::Object& trans) { (void)trans; }
    // Writes the direction entries of a direction text.
    virtual void SetDirection(const QString& direction, qx::pdfcore::Object& trans)
    {
        (void)direction;
        (void)trans;
    }
    virtual QString GetTypeKey() { return {}; }
};

// A named window provider; the host deletes it when it is unregistered.
class IReader_WndProvider {
public:
    virtual ~IReader_WndProvider() = default;
    virtual QByteArray GetName() { return {}; }
};

// The start page.
class IReader_StartPageEventHandler {
public:
    virtual ~IReader_StartPageEventHandler() = default;
    virtual void OnReset() {}
    virtual void OnRefresh() {}
};

// The document-properties dialog.
class IReader_DocPropertyHandler {
public:
    virtual ~IReader_DocPropertyHandler() = default;
    virtual void OnDialogInit(PDE_HWND dialog) { (void)dialog; }
    virtual void OnDialogDestroy() {}
    virtual void OnDialogOK() {}
};

// Lists whose entries the host keeps but never calls.
class IReader_FocusHandler {
public:
    virtual ~IReader_FocusHandler() = default;
};

class IReader_PreferenceHandler {
public:
    virtual ~IReader_PreferenceHandler() = default;
};

// A document-open handler that may take a document over, serve its bytes and answer for it.
class IInner_ContentProvider {
public:
    virtual ~IInner_ContentProvider() = default;
    // The bytes of the document it took over.
    virtual std::int64_t GetContentSize(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual BOOL ReadContent(
        IPDE_PEDocument* doc, std::int64_t offset, void* buffer, std::int64_t size)
    {
        (void)doc;
        (void)offset;
        (void)buffer;
        (void)size;
        return 0;
    }
    // The permissions to use in place of `userPermissions` (-1 before the load).
    virtual std::uint32_t GetPermissions(IPDE_PEDocument* doc, std::uint32_t userPermissions)
    {
        (void)doc;
        return userPermissions;
    }
    // Nonzero when it supplied the page size.
    virtual BOOL GetPageSize(IPDE_PEDocument* doc, int pageIndex, float* width, float* height)
    {
        (void)doc;
        (void)pageIndex;
        (void)width;
        (void)height;
        return 0;
    }
    virtual BOOL SuppressPasswordPrompt(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual BOOL CanLoadPage(IPDE_PEDocument* doc, int pageIndex)
    {
        (void)doc;
        (void)pageIndex;
        return 1;
    }
    // Nonzero when it takes the document at `path` over.
    virtual BOOL AcceptDocument(IPDE_PEDocument* doc, const QString& path, int openMode)
    {
        (void)doc;
        (void)path;
        (void)openMode;
        return 0;
    }
    // Receives a saved document, or one block of it during a streamed save.
    virtual BOOL StoreDocument(
        IPDE_PEDocument* doc, const char* bytes, std::int64_t count, const QString& path)
    {
        (void)doc;
        (void)bytes;
        (void)count;
        (void)path;
        return 0;
    }
    // Told when the document closes and when its loading fails.
    virtual void OnDocumentClosed(IPDE_PEDocument* doc) { (void)doc; }
    // Nonzero when it wants the saved bytes block by block while they are written.
    virtual BOOL BeginStreamedSave(IPDE_PEDocument* doc, const QString& path)
    {
        (void)doc;
        (void)path;
        return 0;
    }
    virtual BOOL EndStreamedSave(IPDE_PEDocument* doc, const QString& path, BOOL success)
    {
        (void)doc;
        (void)path;
        (void)success;
        return 0;
    }
    // Nonzero when the document must be reopened from the saved file.
    virtual BOOL ReopenAfterSave(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    // Zero cancels a save without a message.
    virtual BOOL PrepareSave(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 1;
    }
};

// A module's processing of a document before it is written; -1 stops the save.
class IReader_SaveProcessor {
public:
    virtual ~IReader_SaveProcessor() = default;
    virtual int Process(qx::pdfcore::Document* doc)
    {
        (void)doc;
        return 1;
    }
};

// The host's print handler: the pages a print request selects. Nothing inside the program
// installs one.
class IReader_PrintHandler {
public:
    virtual ~IReader_PrintHandler() = default;
    virtual void ClearPages(std::vector<int>& pages) = 0;
    // Fills `pages` for the value; 0 when it refuses.
    virtual BOOL FillPages(int value, std::vector<int>& pages) = 0;
};

// A content item that a print event handler adds to a page before it prints. Positions are
// device pixels of the page's rectangle on the device; the transformation applies first.
struct PrintImageItem {
    QImage* bitmap = nullptr;  // owned by the handler; alpha becomes a soft mask
    float x = 0;
    float y = 0;
    float opacity = 1;
    std::uint32_t color = 0;  // RGB, red in the low byte
    float matrix[6] = {1, 0, 0, 1, 0, 0};
};
struct PrintTextItem {
    QString text;
    QString faceName;  // an installed font; Helvetica when none can be made
    bool bold = false;
    bool italic = false;
    float fontSize = 12;
    float x = 0;
    float y = 0;
    float opacity = 1;
    std::uint32_t color = 0;  // RGB, red in the low byte
    float matrix[6] = {1, 0, 0, 1, 0, 0};
};

// A component that stamps printed pages. Nothing inside the program implements it; the host
// keeps the registered handlers (CPE_AppImpl::RegisterPrintEventHandler).
class IReader_PrintEventHandler {
public:
    virtual ~IReader_PrintEventHandler() = default;
    // Whether the handler stamps this document.
    virtual BOOL AcceptDocument(qx::pdfcore::Document* doc) = 0;
    virtual int CountImageItems(qx::pdfcore::Document* doc) = 0;
    virtual int CountTextItems(qx::pdfcore::Document* doc) = 0;
    // Item `item` for the page; 0 leaves it out.
    virtual BOOL GetImageItem(qx::pdfcore::Document* doc, int item, int page,
        const QRect& pageOnDevice, PrintImageItem& out) = 0;
    virtual BOOL GetTextItem(qx::pdfcore::Document* doc, int item, int page,
        const QRect& pageOnDevice, PrintTextItem& out) = 0;
    // Draws over a page once it has been rendered; `pageToDevice` is the page's display
    // matrix (a, b, c, d, e, f).
    virtual void OnPageRendered(
        qx::pdfcore::Document* doc, const float (&pageToDevice)[6], int page, QPainter* device) = 0;
};

class CReader_RibbonHandler {
public:
    virtual ~CReader_RibbonHandler() = default;
};

// Told on every switch of the current tool.
class IReader_ViewChangeListener {
public:
    virtual ~IReader_ViewChangeListener() = default;
    virtual void Release() {}
    virtual void OnViewChange() {}
};

class IReader_JSRuntime;

// Factory of the script runtime.
class IReader_JSRuntimeProvider {
public:
    virtual ~IReader_JSRuntimeProvider() = default;
    virtual IReader_JSRuntime* CreateRuntime(IPDE_App* app, int a, int b, int c)
    {
        (void)app;
        (void)a;
        (void)b;
        (void)c;
        return nullptr;
    }
    virtual void ReleaseRuntime(IReader_JSRuntime* runtime) { (void)runtime; }
    virtual void Release() {}
};

// One document-security method (passwords, certificates, ...).
class IReader_SecurityMethod {
public:
    virtual ~IReader_SecurityMethod() = default;
    virtual const char* GetName() = 0;  // fixed key name compared by code
    virtual QString GetTitle() = 0;     // shown to the user
    // Whether the active document's security may be changed with this method.
    virtual BOOL IsAvailable() = 0;
    virtual BOOL IsAppliedTo(IPDE_PEDocument* document) = 0;
    virtual BOOL CanChangeSettings() = 0;
    virtual BOOL ChangeSettings(QWidget* parent, BOOL* changed) = 0;
    virtual BOOL RemoveSecurity() = 0;
    virtual QWidget* CreateSettingsWindow(IPDE_App* app, QWidget* parent) = 0;
    virtual void DestroySettingsWindow(QWidget* window) = 0;
};

// The document-security service: the registry of security methods and the host's questions.
class IReader_SecurityHandler {
public:
    virtual ~IReader_SecurityHandler() = default;
    // 0 when a method of the same name is registered (the method is not added).
    virtual BOOL RegisterSecurityMethod(IReader_SecurityMethod* method) = 0;
    virtual IReader_SecurityMethod* FindSecurityMethod(IPDE_PEDocument* document) = 0;
    virtual BOOL CanChangeSecurity(IPDE_PEDocument* document) = 0;
    virtual BOOL ConfirmChangeSecurity(IPDE_PEDocument* document) = 0;
    virtual BOOL HasSecurityMethod(IPDE_PEDocument* document) = 0;
    virtual BOOL CheckPermissionAccess(IPDE_PEDocument* document) = 0;
    virtual BOOL RemoveSecurity(IPDE_PEDocument* document) = 0;
};

class ISignature3Handler {
public:
    virtual ~ISignature3Handler() = default;
    virtual int Call(void* argument)
    {
        (void)argument;
        return 0;
    }
};

// A navigation panel with the command id it was given at registration (45401, 45402, ...).
struct _PANELTOOLINFO {
    IPDE_PanelHandler* handler = nullptr;
    int commandId = 0;
};

struct _AddonDownloadSucCallback {
    QByteArray name;
    void* owner = nullptr;
    PDE_AddonDownloadCallback callback = nullptr;
};
