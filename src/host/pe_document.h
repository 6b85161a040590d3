// IPDE_PEDocument and IPDE_PEPage: the document and page facades that the host hands to the
// modules (one per open document, one per page). The document model implements them
// (CPE_DocumentImpl, CPE_PageImpl); the host only keeps and forwards the pointers.
//
// Every operation has a default body (0, 1, -1, null, an empty string or nothing). Page-space
// rectangles are qx::pdfcore::Rect; arrays of page rectangles are std::vector of them.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <array>

#include <cstdint>
#include <vector>

class IPDE_App;
class IPDE_DocView;
class IPDE_PageView;
class IPDE_PEPage;
class IPDE_ViewerContentProvider;
class IInner_ContentProvider;
class IReader_PrintMgr;
class IReader_SecurityMethod;
class IReader_TextPage;
class IReader_TextSelectTool;
class IReader_WndProvider;
class CReader_Annot;
class CPDE_BookmarkTitleFinder;
class CReader_InterForm;
class CPE_CoreAnnot;
class CPE_CoreAnnotList;
class CPE_CorePage;
class QWidget;

namespace qx::pdfcore {
class Document;
class Object;
struct Rect;
}  // namespace qx::pdfcore

// A list of page indices as the page operations take it.
using PDE_PageList = std::vector<int>;
// A one-shot notification object for IPDE_PEDocument::InvokeNotify.
class IPDE_Notify {
public:
    virtual ~IPDE_Notify() = default;
    virtual void Notify() {}
};
// Frees a value stored with IPDE_PEDocument::SetPrivateData.
using PDE_FreeCallback = void (*)(void* data);
// What an OLE container update hands back: (document, path, data, user data).
using PDE_ContainerCallback = void (*)(
    class IPDE_PEDocument* doc, const QString& path, void* data, std::uintptr_t userData);
// Told by IPDE_PEDocument::SaveDocument once the file is written: (document, written path, user
// data), before it is put in place.
using PDE_SaveDoneCallback = void (*)(
    class IPDE_PEDocument* doc, const QString& path, std::uintptr_t userData);
// Receives the temporary file of IPDE_PEDocument::SaveWithCallback.
using PDE_SaveCallback = BOOL (*)(
    class IPDE_PEDocument* doc, const QString& tempPath, std::uintptr_t a, std::uintptr_t b);

class IPDE_PEDocument {
public:
    virtual ~IPDE_PEDocument() = default;

    virtual IPDE_App* GetApp() { return nullptr; }
    virtual qx::pdfcore::Document* GetPDFDocument() { return nullptr; }
    virtual int GetXFAType() { return -1; }
    virtual BOOL RemoveStaticXFA() { return 0; }
    virtual int QueryReservedA() { return 0; }
    // The parsed file (the loading engine's parse result), null without one.
    virtual const qx::pdfcore::Document* GetParser() { return nullptr; }
    virtual int GetPageCount() { return 0; }
    virtual IPDE_PEPage* GetPage(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual BOOL ReloadPage(int index, BOOL stayInPlace)
    {
        (void)index;
        (void)stayInPlace;
        return 0;
    }
    virtual BOOL IsValidPage(IPDE_PEPage* page)
    {
        (void)page;
        return 0;
    }

    virtual BOOL IsValidAnnot(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual BOOL IsValidPageView(IPDE_PageView* pv)
    {
        (void)pv;
        return 0;
    }
    virtual std::uint32_t CanModifyAnnots() { return 0; }
    virtual BOOL AreAnnotsModified() { return 0; }
    virtual BOOL IsFormModified() { return 0; }
    virtual void SetModified() {}
    virtual BOOL IsModified() { return 0; }
    virtual void ClearModified() {}
    virtual BOOL IsModifiedOnOpen() { return 0; }
    virtual BOOL GetCurrentViewDest(int* pageIndex, qx::pdfcore::Object* dest)
    {
        (void)pageIndex;
        (void)dest;
        return 0;
    }

    virtual CReader_Annot* GetFocusAnnot() { return nullptr; }
    virtual BOOL SetFocusAnnot(CReader_Annot* annot, BOOL async)
    {
        (void)annot;
        (void)async;
        return 0;
    }
    virtual void SetActiveAnnot(CReader_Annot* annot) { (void)annot; }
    virtual CReader_Annot* GetActiveAnnot() { return nullptr; }
    virtual void SetTagValue(std::uint32_t value) { (void)value; }
    virtual std::uint32_t GetTagValue() { return 0; }
    virtual void ClearTagValue() {}
    virtual IReader_TextPage* GetTextPage(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual IReader_TextSelectTool* GetTextSelectTool() { return nullptr; }
    virtual void AddSelectedAnnot(CReader_Annot* annot) { (void)annot; }

    virtual void ClearSelectedAnnots() {}
    virtual void RemoveSelectedAnnot(CReader_Annot* annot) { (void)annot; }
    virtual CReader_Annot* GetSelectedAnnot(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual int CountSelectedAnnots() { return 0; }
    virtual BOOL KillFocusAnnot() { return 0; }
    virtual QString GetFilePath(BOOL a, BOOL b)
    {
        (void)a;
        (void)b;
        return {};
    }
    virtual void* GetScriptContext() { return nullptr; }
    virtual BOOL SaveDocument(const QString& path, PDE_SaveDoneCallback callback,
        std::uintptr_t userData, int c, int d, int e)
    {
        (void)path;
        (void)callback;
        (void)userData;
        (void)c;
        (void)d;
        (void)e;
        return 0;
    }
    virtual BOOL UpdateContainer(PDE_ContainerCallback callback, std::uintptr_t userData)
    {
        (void)callback;
        (void)userData;
        return 0;
    }
    virtual BOOL SaveToFile(const QString& path, BOOL showProgress, int value)
    {
        (void)path;
        (void)showProgress;
        (void)value;
        return 0;
    }

    virtual BOOL SaveWithCallback(
        PDE_SaveCallback callback, std::uintptr_t a, std::uintptr_t b, int c)
    {
        (void)callback;
        (void)a;
        (void)b;
        (void)c;
        return 0;
    }
    virtual void ReservedHookC() {}
    virtual int CountDocViews() { return 0; }
    virtual IPDE_DocView* GetCurrentDocView() { return nullptr; }
    virtual IPDE_DocView* GetDocView(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual BOOL IsValidDocView(IPDE_DocView* view)
    {
        (void)view;
        return 0;
    }
    virtual void SetSnapshotArea(
        PDE_HWND window, float left, float right, float bottom, float top, int pageIndex)
    {
        (void)window;
        (void)left;
        (void)right;
        (void)bottom;
        (void)top;
        (void)pageIndex;
    }
    virtual QString GetPassword() { return {}; }
    virtual void SetUserPermissions(std::uint32_t permissions) { (void)permissions; }
    virtual void ReservedHookA() {}

    virtual std::uint32_t CheckPermission(std::uint32_t mask)
    {
        (void)mask;
        return 0;
    }
    virtual std::uint32_t GetUserPermissions() { return 0; }
    virtual std::uint32_t CheckUserPermission(std::uint32_t mask)
    {
        (void)mask;
        return 0;
    }
    virtual std::uint32_t GetOwnerPermissions() { return 0; }
    virtual std::uint32_t CheckOwnerPermission(std::uint32_t mask)
    {
        (void)mask;
        return 0;
    }
    // The document writer prepared for the next save (opaque to modules).
    virtual void* GetCreator() { return nullptr; }
    virtual void Save() {}
    virtual void SaveAsDialog() {}
    virtual BOOL IsOleItemOpened() { return 0; }
    virtual BOOL IsEmbedded() { return 0; }

    virtual PDE_HWND GetFrameWnd() { return nullptr; }
    // Page operations.
    virtual BOOL MovePages(int destination, const PDE_PageList& pages)
    {
        (void)destination;
        (void)pages;
        return 0;
    }
    virtual BOOL InsertPagesFromDocument(int position, qx::pdfcore::Document* source,
        const PDE_PageList& pages, BOOL ask, BOOL addOutline, const QString& title)
    {
        (void)position;
        (void)source;
        (void)pages;
        (void)ask;
        (void)addOutline;
        (void)title;
        return 0;
    }
    virtual BOOL ExtractPages(const PDE_PageList& pages, qx::pdfcore::Document* target)
    {
        (void)pages;
        (void)target;
        return 0;
    }
    virtual BOOL DeletePages(int first, int count)
    {
        (void)first;
        (void)count;
        return 0;
    }
    virtual BOOL ReplacePages(int first, qx::pdfcore::Document* source, const PDE_PageList& pages)
    {
        (void)first;
        (void)source;
        (void)pages;
        return 0;
    }
    virtual BOOL ExchangePages(int a, int b)
    {
        (void)a;
        (void)b;
        return 0;
    }
    virtual BOOL RotatePage(int index, int quarterTurns)
    {
        (void)index;
        (void)quarterTurns;
        return 0;
    }
    virtual BOOL SetPageBoxes(
        int index, const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
    {
        (void)index;
        (void)mediaBox;
        (void)cropBox;
        return 0;
    }
    virtual void CreatePageViews() {}

    virtual IReader_PrintMgr* CreatePrintMgr() { return nullptr; }
    virtual void InvokeNotify(IPDE_Notify* notify) { (void)notify; }
    // A prepared print manager for a further job, with the path of a temporary file that the
    // caller deletes after the job; null when there is none.
    virtual IReader_PrintMgr* QueryReservedD(QString& tempPath)
    {
        (void)tempPath;
        return nullptr;
    }
    virtual CReader_InterForm* GetReaderInterForm() { return nullptr; }
    virtual void SetReaderInterForm(CReader_InterForm* form) { (void)form; }
    virtual void InvalidateOtherViews(IPDE_DocView* skip) { (void)skip; }
    virtual void InvalidateAnnotsBySubtype(const QByteArray* subtype) { (void)subtype; }
    virtual void SetPrivateData(void* key, void* data, PDE_FreeCallback freeCallback)
    {
        (void)key;
        (void)data;
        (void)freeCallback;
    }
    virtual void* GetPrivateData(void* key)
    {
        (void)key;
        return nullptr;
    }
    virtual CPDE_BookmarkTitleFinder* GetBookmarkTitleFinder() { return nullptr; }

    virtual void* GetAuxObject() { return nullptr; }
    virtual BOOL SetSelection(const QByteArray& handlerName, void* object)
    {
        (void)handlerName;
        (void)object;
        return 0;
    }
    virtual void* NotifySelectionA(void* object, void* info)
    {
        (void)object;
        (void)info;
        return nullptr;
    }
    virtual void* NotifySelectionB(void* object, void* info)
    {
        (void)object;
        (void)info;
        return nullptr;
    }
    virtual void* GetSelection() { return nullptr; }
    virtual QByteArray GetSelectionHandlerName() { return {}; }
    virtual void NotifySelectionC() {}
    virtual void ClearSelection(BOOL notify) { (void)notify; }
    virtual BOOL SelectionActionA() { return 0; }
    virtual BOOL SelectionActionB() { return 0; }

    virtual BOOL SetCapture(const QByteArray& handlerName, void* object)
    {
        (void)handlerName;
        (void)object;
        return 0;
    }
    virtual void* GetCapture() { return nullptr; }
    virtual QByteArray GetCaptureHandlerName() { return {}; }
    virtual void ReleaseCapture() {}
    virtual void SetSaveFlags(std::uint32_t flags) { (void)flags; }
    virtual std::uint32_t GetSaveFlags() { return 0; }
    // Named command flags ("Email", "SaveAs"): a name without a stored value counts as 1.
    virtual int GetCommandFlag(const QByteArray& name)
    {
        (void)name;
        return 1;
    }
    virtual void SetCommandFlag(const QByteArray& name, int value)
    {
        (void)name;
        (void)value;
    }
    virtual int QueryReservedB() { return 0; }
    // The pages panel's live selection (null withdraws it); GetSelectedPages answers a sorted copy.
    virtual void SetSelectedPages(const std::vector<std::uint32_t>* pages) { (void)pages; }
    virtual BOOL GetSelectedPages(std::vector<std::uint32_t>& out)
    {
        (void)out;
        return 0;
    }
    virtual BOOL ReservedCheckA(int a, int b)
    {
        (void)a;
        (void)b;
        return 0;
    }

    virtual BOOL ReservedCheckB(int a, int b)
    {
        (void)a;
        (void)b;
        return 0;
    }
    virtual IInner_ContentProvider* GetContentHandler() { return nullptr; }
    virtual void SetSecurityChanged(BOOL changed) { (void)changed; }
    virtual void SetSearchRunning(BOOL running) { (void)running; }
    virtual BOOL IsSearchRunning() { return 0; }
    virtual void ReleaseFileLock(const QString& path) { (void)path; }
    virtual void RestoreFileLock(const QString& path) { (void)path; }
    virtual BOOL CheckPageLabelsPlain() { return 0; }
    virtual BOOL IsPageLabelsPlain() { return 0; }
    virtual void SetPageLabelsPlain(BOOL plain) { (void)plain; }

    virtual IReader_SecurityMethod* GetSecurityHandler() { return nullptr; }
    virtual BOOL IsSecured() { return 0; }
    virtual BOOL ConfirmChangeSecurity() { return 0; }
    virtual BOOL HasSecurityHandler() { return 0; }
    virtual BOOL RemoveSecurity() { return 0; }
    virtual BOOL InsertPageDicts(
        int position, int count, const std::vector<qx::pdfcore::Object>& pageDicts)
    {
        (void)position;
        (void)count;
        (void)pageDicts;
        return 0;
    }
    virtual IReader_WndProvider* GetCustomViewer() { return nullptr; }
    virtual void SetCustomViewer(IReader_WndProvider* viewer) { (void)viewer; }
    virtual IReader_WndProvider* FindCustomViewer(const QByteArray& name)
    {
        (void)name;
        return nullptr;
    }
    virtual void OpenCustomViewer(const QByteArray& name) { (void)name; }

    virtual void SetScriptsAllowed(BOOL allowed) { (void)allowed; }
    virtual BOOL AreScriptsAllowed() { return 0; }
    virtual QString GetReservedText() { return {}; }
    virtual int FindReservedIndex() { return -1; }
    virtual int QueryReservedC() { return 0; }
    virtual void ReservedHookB() {}
    virtual void SetModuleValueD(int value) { (void)value; }
    virtual void SetDisplayTitle(const QString& title) { (void)title; }
    virtual void SetSourceFilePath(const QString& path) { (void)path; }
    virtual void SetDisplayFilePath(const QString& path) { (void)path; }

    virtual QString GetSourceFilePath() { return {}; }
    virtual QString GetDisplayFilePath() { return {}; }
    virtual BOOL IsSplitView() { return 0; }
    virtual void SetFormXObjectForDict(const qx::pdfcore::Object& dict, void* formObject)
    {
        (void)dict;
        (void)formObject;
    }
    // The mapped form object; the value 1 when the dictionary is not mapped.
    virtual void* LookupFormXObject(const qx::pdfcore::Object& dict)
    {
        (void)dict;
        return reinterpret_cast<void*>(std::uintptr_t {1});
    }
    virtual void SetSkipPrepareSave(BOOL skip) { (void)skip; }
    virtual BOOL GetSkipPrepareSave() { return 0; }
    virtual BOOL IsRendering() { return 0; }
    virtual void SetPageState(int key, int value)
    {
        (void)key;
        (void)value;
    }
    virtual BOOL IsPageStateClearBelow(int key)
    {
        (void)key;
        return 0;
    }

    virtual IPDE_ViewerContentProvider* GetRenderContentProvider() { return nullptr; }
    virtual BOOL IsViewReady() { return 0; }
    virtual void ShowRulers(BOOL show) { (void)show; }
    virtual BOOL AreRulersShown() { return 0; }
    virtual int GetAuthorMode() { return 0; }
    virtual void SetAuthorMode(int mode) { (void)mode; }
    virtual int GetModuleValueA() { return 0; }
    virtual void SetModuleValueA(int value) { (void)value; }
    virtual BOOL IsFacingLayout() { return 0; }
    virtual BOOL CheckXFAEditable() { return 0; }

    virtual void RefreshXFAState() {}
    virtual void SetSaveParam(int value) { (void)value; }
    virtual int SetModuleValueC(int value)
    {
        (void)value;
        return 0;
    }
    virtual int GetModuleValueC() { return 0; }
    virtual BOOL IsSaveNotified() { return 0; }
    virtual IPDE_PEDocument* GetOpenerDocument() { return nullptr; }
    virtual PDE_HWND GetChildFrameHwnd() { return nullptr; }
    virtual int PrepareSave() { return 0; }
    virtual BOOL CheckFileAvailable() { return 0; }

    // The window of the snapshot area set last (null without one) and the area (left, right,
    // bottom, top in page space) with its page; 1 when there is an area.
    virtual PDE_HWND GetSnapshotWindow() { return nullptr; }
    virtual int GetSnapshotArea(std::array<float, 4>& area, int& pageIndex)
    {
        (void)area;
        (void)pageIndex;
        return 0;
    }
};

class IPDE_PEPage {
public:
    virtual ~IPDE_PEPage() = default;

    virtual IPDE_PEDocument* GetDocument() { return nullptr; }
    virtual CPE_CorePage* GetPDFPage() { return nullptr; }
    virtual BOOL ParsePage() { return 0; }
    virtual CPE_CorePage* GetAnnotImportPage() { return nullptr; }
    virtual int GetPageIndex() { return -1; }
    virtual CReader_Annot* AddAnnotDict(const qx::pdfcore::Object& dict, int index)
    {
        (void)dict;
        (void)index;
        return nullptr;
    }
    virtual CReader_Annot* CreateAnnot(const QByteArray& subtype, const qx::pdfcore::Rect& rect)
    {
        (void)subtype;
        (void)rect;
        return nullptr;
    }
    virtual CReader_Annot* ImportAnnotDict(const qx::pdfcore::Object& dict)
    {
        (void)dict;
        return nullptr;
    }
    virtual BOOL DeleteAnnot(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual int MoveAnnotToPage(IPDE_PEPage* target, CReader_Annot* annot)
    {
        (void)target;
        (void)annot;
        return 0;
    }

    virtual int CountAnnots() { return 0; }
    virtual CReader_Annot* GetAnnot(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual CReader_Annot* FindAnnotByDict(const qx::pdfcore::Object& dict)
    {
        (void)dict;
        return nullptr;
    }
    virtual CReader_Annot* FindXFAWidgetAnnot(void* widget)
    {
        (void)widget;
        return nullptr;
    }
    virtual BOOL IsPageAnnot(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual CPE_CoreAnnotList* GetAnnotList() { return nullptr; }
    virtual CReader_Annot* GetFocusAnnot() { return nullptr; }
    virtual BOOL SetFocusAnnot(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual CReader_Annot* GetLastAnnot(const QByteArray* subtype)
    {
        (void)subtype;
        return nullptr;
    }
    virtual CReader_Annot* GetFirstAnnot(const QByteArray* subtype)
    {
        (void)subtype;
        return nullptr;
    }

    virtual CReader_Annot* GetNextAnnot(CReader_Annot* annot, const QByteArray* subtype)
    {
        (void)annot;
        (void)subtype;
        return nullptr;
    }
    virtual CReader_Annot* GetPrevAnnot(CReader_Annot* annot, const QByteArray* subtype)
    {
        (void)annot;
        (void)subtype;
        return nullptr;
    }
    virtual int CountPageViews() { return 0; }
    virtual IPDE_PageView* GetPageViewOfDocView(IPDE_DocView* view)
    {
        (void)view;
        return nullptr;
    }
    virtual IPDE_PageView* GetPageView(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual BOOL HasPageView(IPDE_PageView* pv)
    {
        (void)pv;
        return 0;
    }
    virtual int InvalidateAnnotInOtherViews(IPDE_PageView* skip, CReader_Annot* annot)
    {
        (void)skip;
        (void)annot;
        return 0;
    }
    virtual int InvalidateRectsInOtherViews(
        IPDE_PageView* skip, const std::vector<qx::pdfcore::Rect>& rects)
    {
        (void)skip;
        (void)rects;
        return 0;
    }
    virtual void BeginRendering() {}
    virtual void EndRendering() {}

    virtual BOOL IsRendering() { return 0; }
    virtual BOOL IsParsed() { return 0; }
    virtual void* GetXFAPage() { return nullptr; }
    virtual BOOL IsXFAPage() { return 0; }
    virtual void* CreateXFAPage() { return nullptr; }
    virtual CReader_Annot* AddXFAWidgetAnnot(void* widget)
    {
        (void)widget;
        return nullptr;
    }
    virtual int GetAnnotTabOrder(CReader_Annot* annot)
    {
        (void)annot;
        return 0;
    }
    virtual int SetAnnotTabOrder(CReader_Annot* annot, int order)
    {
        (void)annot;
        (void)order;
        return 0;
    }
    virtual void AttachAnnot(CReader_Annot* annot) { (void)annot; }
    virtual CReader_Annot* AddAnnot(
        const QByteArray& subtype, const qx::pdfcore::Object& dict, int index)
    {
        (void)subtype;
        (void)dict;
        (void)index;
        return nullptr;
    }

    virtual CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* annot, int index)
    {
        (void)annot;
        (void)index;
        return nullptr;
    }
    virtual int LoadAnnots() { return 0; }
    virtual int Reserved42() { return 0; }
    virtual CPE_CorePage* LoadPage() { return nullptr; }
    virtual void ClearRenderCache() {}
    virtual void Reserved45() {}
    virtual int Reserved46() { return 0; }
    virtual std::vector<CReader_Annot*>* GetAnnotArray() { return nullptr; }
    virtual BOOL AreAnnotsModified() { return 0; }
    virtual BOOL AreWidgetsModified() { return 0; }

    virtual int AddHighlightRects(const std::vector<qx::pdfcore::Rect>& rects, BOOL draw)
    {
        (void)rects;
        (void)draw;
        return 0;
    }
    virtual void ClearHighlightRects() {}
    virtual int GetHighlightRects(std::vector<qx::pdfcore::Rect>& out)
    {
        (void)out;
        return 0;
    }
    virtual IReader_TextPage* GetTextPage() { return nullptr; }
    virtual CReader_Annot* GetActiveAnnot() { return nullptr; }
    virtual IPDE_PageView* GetPageViewByWnd(PDE_HWND pageWindow)
    {
        (void)pageWindow;
        return nullptr;
    }
};
