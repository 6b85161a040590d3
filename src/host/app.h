// IPDE_App: the one interface through which the modules, the document facades and the windows
// of the program reach the application. Every operation has a default body; the host's
// implementation (CPE_AppImpl) overrides what it supports.
//
// Strings: byte strings are QByteArray, wide strings QString. An "out" argument is filled and
// returned.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

// Interfaces and objects that the facade hands out or takes; each belongs to its own subsystem.
class IPDE_Module;
// These declarations leave the types incomplete, which is enough for the pointers the interface
// passes around. Code that calls a member of one of them, deletes it or converts it to a base
// class has to include the header that defines it; deleting through an incomplete type can compile
// and still skip the destructor.
class IPDE_Tool;
class IPDE_PEDocument;
class IPDE_PageView;
class IPDE_DocView;
class IPDE_PanelHandler;
class IPDE_SelectionHandler;
class IPDE_TextFormatChangedNotify;
class IReader_AppEventHandler;
class IReader_DocEventHandler;
class IReader_PageEventHandler;
class IReader_POEventHandler;
class IReader_DocViewEventHandler;
class IReader_CaptureHandler;
class IReader_MousePtHandler;
class IReader_FocusHandler;
class IReader_PreferenceHandler;
class IReader_DocPropertyHandler;
class IReader_TransHandler;
class IReader_WndProvider;
class IReader_StartPageEventHandler;
class IReader_ViewChangeListener;
class IReader_ThumbnailView;
class IReader_JSRuntimeProvider;
class IReader_JSRuntime;
class IReader_SecurityHandler;
class IReader_SecurityMethod;
class ISignature3Handler;
class ISignatureCheck;
class ISignatureService;
class IReader_PrintHandler;
class IReader_PrintSettingsHandler;
class IReader_SaveProcessor;
class IReader_ConvertEngine;
class IPDE_InputMethod;
class IReader_ResourceProvider;
class IReader_RegistryManager;
class IReader_UIMgr;
class IInner_ContentProvider;
class IOwnerFileTypeHandler;
class CReader_RibbonHandler;
class CReader_AnnotHandlerMgr;
class IPDE_CommentsAnnot;
class CPDE_ActionHandler;
class IReader_PageOrganizeMgr;
class CPE_CommandLine;
class CPWL_FontMap;
class QIODevice;
class QMenu;
class QPainter;

namespace qx::pdfcore {
// The declaration has to stay inside this namespace. At global scope it would introduce a
// different, unrelated Bitmap, and the signatures below that name qx::pdfcore::Bitmap would no
// longer match.
class Bitmap;
class Document;
}  // namespace qx::pdfcore

// The five identity strings of the user.
struct PDE_IdentityInfo {
    // A fresh record holds five null strings. GetIdentity fills it in place, and its default body
    // writes nothing, so empty fields can equally mean that no host answered.
    QString name;
    QString title;
    QString organizationName;
    QString organizationUnit;
    QString emailAddress;
};

// A caller cannot tell an operation the host left alone from one that ran and answered with the
// same fallback value. That value is usually 0, null, or an out argument left as it was; the
// exceptions include -1 from ConvertToPDF and 1 from GetPageUnit, IsDocumentActionRestricted,
// FreeLibrary and GetViewerFlag. Declaration order fixes the slot of each virtual, so after one is
// inserted, removed or moved, all code that calls through the interface has to be rebuilt
// together.
class IPDE_App {
public:
    // Has to be virtual: Release deletes through this base type, and only a virtual destructor
    // makes that run the implementation's own cleanup.
    virtual ~IPDE_App() = default;

    // The default leaves the string as the caller passed it. Pass an empty one, or old text will
    // be taken for the content of the find box.
    virtual void GetFindBoxText(QString& out) { (void)out; }
    virtual void WriteLog(QString text) { (void)text; }
    virtual void SetAppStrings(QString a, QString b)
    {
        (void)a;
        (void)b;
    }
    // Looks up by resource id alone, while LoadCachedImage also takes the module. Null is a normal
    // answer and has to be tested before the bitmap is used.
    virtual qx::pdfcore::Bitmap* FindCachedImage(int resourceId)
    {
        (void)resourceId;
        return nullptr;
    }
    virtual void NotifyTextFormatChanged() {}
    virtual void RegisterTextFormatChangedNotify(IPDE_TextFormatChangedNotify* notify)
    {
        (void)notify;
    }
    // Bounds the index of GetTextFormatChangedNotify, which runs from 0 to count - 1. With the
    // default 0, a loop over the listeners never reaches the getter and its null.
    virtual int CountTextFormatChangedNotifies() { return 0; }
    virtual IPDE_TextFormatChangedNotify* GetTextFormatChangedNotify(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual int ConvertToPDF(const QString& source, const QString& output, int option)
    {
        (void)source;
        (void)output;
        (void)option;
        // Failure is -1 here, not 0 as in the neighbouring operations. A test such as "if
        // (ConvertToPDF(...))" would therefore take this answer for a yes; compare with the exact
        // value.
        return -1;
    }
    // Deletes the object.
    virtual void Release() { delete this; }
    // The Reserved members are ordinary virtuals that occupy slots between the named ones.
    // Deleting one that seems idle would shift the slots of the virtuals declared after it.
    virtual BOOL Reserved01() { return 0; }
    // The default returns without restarting anything, so code after the call still runs and has
    // to leave the program in a usable state.
    virtual void RestartApp(std::uint64_t value, BOOL post)
    {
        (void)value;
        (void)post;
    }
    virtual BOOL Reserved02() { return 0; }
    virtual void Reserved03() {}
    virtual BOOL Reserved04() { return 0; }
    virtual BOOL Reserved05(int value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL Reserved06() { return 0; }
    virtual BOOL Reserved07() { return 0; }
    virtual BOOL Reserved08() { return 0; }
    virtual BOOL Reserved09(int value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL Reserved10(int value)
    {
        (void)value;
        return 0;
    }
    virtual int GetLanguageId() { return 0; }
    virtual BOOL IsRightToLeftLanguage() { return 0; }

    // Registration.
    virtual BOOL RegisterTool(IPDE_Tool* tool)
    {
        (void)tool;
        // 0 tells the module that its tool was not taken. The pointer is not stored, so the object
        // stays the caller's to keep or delete. The other Register operations answer the same way
        // by default.
        return 0;
    }
    virtual BOOL RegisterRibbonHandler(CReader_RibbonHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterFocusHandler(IReader_FocusHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterPreferenceHandler(IReader_PreferenceHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterDocPropertyHandler(IReader_DocPropertyHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterPanelHandler(IPDE_PanelHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterAppEventHandler(IReader_AppEventHandler* h)
    {
        (void)h;
        return 0;
    }
    // Takes the same pointer that was registered, since a handler has no other key here. The
    // default answers 0, as for a handler that was never registered, so teardown code should not
    // treat 0 as fatal.
    virtual BOOL UnregisterAppEventHandler(IReader_AppEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterDocEventHandler(IReader_DocEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterDocEventHandler(IReader_DocEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterPageEventHandler(IReader_PageEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterPageEventHandler(IReader_PageEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterPOEventHandler(IReader_POEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterPOEventHandler(IReader_POEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterDocViewEventHandler(IReader_DocViewEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterDocViewEventHandler(IReader_DocViewEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterCaptureHandler(IReader_CaptureHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterCaptureHandler(IReader_CaptureHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterSelectionHandler(IPDE_SelectionHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterSelectionHandler(IPDE_SelectionHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterMousePtHandler(IReader_MousePtHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterMousePtHandler(IReader_MousePtHandler* h)
    {
        (void)h;
        return 0;
    }
    // The name is passed by value, which costs little because QByteArray shares its data until one
    // copy is written to. An override has to repeat this exact parameter type: with a const
    // reference it would be a separate function, and calls through the interface would still land
    // here.
    virtual IReader_MousePtHandler* GetMousePtHandlerByName(QByteArray name)
    {
        (void)name;
        return nullptr;
    }
    virtual BOOL RegisterContentProvider(IInner_ContentProvider* p)
    {
        (void)p;
        return 0;
    }
    virtual BOOL UnregisterContentProvider(IInner_ContentProvider* p)
    {
        (void)p;
        return 0;
    }
    virtual BOOL RegisterOwnerFileTypeHandler(IOwnerFileTypeHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UpdateOwnerFileTypes(IOwnerFileTypeHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL RegisterWndProvider(IReader_WndProvider* p)
    {
        (void)p;
        return 0;
    }
    virtual BOOL UnregisterWndProvider(IReader_WndProvider* p)
    {
        (void)p;
        return 0;
    }
    // Takes the name by const reference, unlike GetMousePtHandlerByName; overrides of the two need
    // different signatures. Marking them override lets the compiler catch a mix-up.
    virtual IPDE_PanelHandler* GetPanelHandlerByName(const QByteArray& name)
    {
        (void)name;
        return nullptr;
    }

    // Tools.
    virtual int CountTools() { return 0; }
    // Valid indexes run from 0 to CountTools() - 1. Since the default count is 0, no index is
    // valid until a host overrides both; overriding only the count would hand null to loops that
    // trust it.
    virtual IPDE_Tool* GetTool(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual IPDE_Tool* GetToolByName(const QByteArray& name)
    {
        (void)name;
        return nullptr;
    }
    // Null when nothing is active, which is also the default, so menu and command code has to test
    // it before asking the document for anything.
    virtual IPDE_PEDocument* GetActiveDocument() { return nullptr; }
    virtual IPDE_Tool* GetCurrentTool() { return nullptr; }

    // Menus and localisation.
    virtual int ShowContextMenu(QMenu* menu, int x, int y, BOOL returnCommand, PDE_HWND owner,
        void* itemCallback, BOOL rightAlign)
    {
        (void)menu;
        (void)x;
        (void)y;
        (void)returnCommand;
        (void)owner;
        (void)itemCallback;
        (void)rightAlign;
        // No menu is shown and 0 comes back even when returnCommand is set. A caller that
        // dispatches on the result has to treat 0 as "nothing chosen", so 0 cannot serve as the id
        // of a real menu item.
        return 0;
    }
    virtual BOOL CloseActivePopupMenu() { return 0; }
    virtual BOOL IsRibbonUI() { return 0; }
    virtual void LocalizeMenu(BOOL loaded, const QByteArray& moduleName, QMenu* menu, int menuId)
    {
        (void)loaded;
        (void)moduleName;
        (void)menu;
        (void)menuId;
    }
    virtual void LocalizeModuleMenu(
        PDE_HINSTANCE module, const QByteArray& moduleName, QMenu* menu, int menuId)
    {
        (void)module;
        (void)moduleName;
        (void)menu;
        (void)menuId;
    }
    virtual void LocalizeDialog(IReader_ResourceProvider* provider, const QByteArray& moduleName,
        PDE_HWND dialog, int dialogId)
    {
        (void)provider;
        (void)moduleName;
        (void)dialog;
        (void)dialogId;
    }
    virtual void LocalizeModuleDialog(
        PDE_HINSTANCE module, const QByteArray& moduleName, PDE_HWND dialog, int dialogId)
    {
        (void)module;
        (void)moduleName;
        (void)dialog;
        (void)dialogId;
    }
    // Returns the same object it was given, so the call can be used inside an expression; the
    // reference lives only as long as the caller's string. The default does not touch it: a string
    // that held "Open" before the call still holds "Open" after it, and can thus carry a fallback
    // text.
    virtual QString& LoadString(
        QString& out, IReader_ResourceProvider* provider, const QByteArray& moduleName, int id)
    {
        (void)provider;
        (void)moduleName;
        (void)id;
        return out;
    }
    // The same contract as LoadString, with the strings found through a module handle in place of
    // a resource provider. Both have names of their own, so a null first source stays unambiguous
    // at the call.
    virtual QString& LoadModuleString(
        QString& out, PDE_HINSTANCE module, const QByteArray& moduleName, int id)
    {
        (void)module;
        (void)moduleName;
        (void)id;
        return out;
    }
    virtual QString& LoadStringPart(QString& out, IReader_ResourceProvider* provider,
        const QByteArray& moduleName, int id, BOOL first)
    {
        (void)provider;
        (void)moduleName;
        (void)id;
        (void)first;
        return out;
    }
    virtual QString& LoadModuleStringPart(
        QString& out, PDE_HINSTANCE module, const QByteArray& moduleName, int id, BOOL first)
    {
        (void)module;
        (void)moduleName;
        (void)id;
        (void)first;
        return out;
    }
    // Set the integer before the call. The default returns the reference without writing to it, so
    // an uninitialised variable would be read with an undefined value. The same holds for
    // GetInstallLanguageId.
    virtual int& QueryLanguageId(int& out) { return out; }
    virtual int& GetInstallLanguageId(int& out) { return out; }
    // Edits the text in place through the pointer and reports nothing. With the default body the
    // text keeps its separator, so a number parser after it still has to cope with the local form.
    virtual void LocalizeDecimalSeparator(QString* text, BOOL toPointOnly)
    {
        (void)text;
        (void)toPointOnly;
    }
    virtual void GetDefaultGUIFont(QFont& out) { (void)out; }
    virtual QString& GetUIFontName(QString& out) { return out; }
    // Under the default the time is ignored and the string keeps its earlier content. Reusing one
    // string for several dates would then show the first text again for each of them.
    virtual QString& FormatDateTime(QString& out, const QDateTime& time)
    {
        (void)time;
        return out;
    }
    virtual QString& Reserved11(QString& out, QByteArray value)
    {
        (void)value;
        // Empties the string, where most QString getters here leave it alone: "abc" comes back as
        // "" from this call but stays "abc" after LoadString.
        out.clear();
        return out;
    }
    virtual QString& GetCurrentLanguageCode(QString& out) { return out; }
    virtual QString& GetLanguageCode(QString& out) { return out; }

    // Documents.
    virtual IPDE_PEDocument* OpenDocumentFromStream(QIODevice* file, int option)
    {
        (void)file;
        (void)option;
        return nullptr;
    }
    // valueA and valueB have the same type and stand on either side of the password, so swapping
    // them compiles without a warning. Null means that no document was opened.
    virtual IPDE_PEDocument* OpenDocumentFile(QString path, BOOL separateProcess,
        std::intptr_t valueA, QString password, std::intptr_t valueB)
    {
        (void)path;
        (void)separateProcess;
        (void)valueA;
        (void)password;
        (void)valueB;
        return nullptr;
    }
    // Null means that no facade was made for the document. The default does not keep or delete it,
    // so after this answer the caller still has to dispose of it.
    virtual IPDE_PEDocument* OpenDocumentFromPDFDoc(qx::pdfcore::Document* doc, QString title)
    {
        (void)doc;
        (void)title;
        return nullptr;
    }
    virtual IPDE_PEDocument* OpenDocumentAs(QString path, QString title)
    {
        (void)path;
        (void)title;
        return nullptr;
    }
    // Mind the argument order: post stands between the two values, and integers convert silently
    // between the three types, so a swapped call still compiles. 0 means the document was not
    // closed, and pointers to it must not be dropped as if it were gone.
    virtual BOOL CloseDocument(
        IPDE_PEDocument* doc, std::uint64_t wparam, BOOL post, std::int64_t lparam)
    {
        (void)doc;
        (void)wparam;
        (void)post;
        (void)lparam;
        return 0;
    }
    virtual IPDE_PEDocument* GetDocumentByPDFDoc(qx::pdfcore::Document* doc)
    {
        (void)doc;
        return nullptr;
    }
    virtual int CountDocuments() { return 0; }
    // Valid from 0 to CountDocuments() - 1. Closing documents while walking upwards can shift the
    // later ones, so read the count again or walk downwards.
    virtual IPDE_PEDocument* GetDocument(int index)
    {
        (void)index;
        return nullptr;
    }
    // The default knows no documents and answers 0 for whatever pointer it gets, without looking
    // into it. Code that keeps a document pointer across events can ask here first and let go of
    // it on 0.
    virtual BOOL IsDocumentOpen(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual BOOL IsPageViewValid(IPDE_PageView* pv)
    {
        (void)pv;
        return 0;
    }
    virtual void SetJSRuntimeProvider(IReader_JSRuntimeProvider* p) { (void)p; }
    // Setting a provider has an effect only if the host overrides both halves of the pair. With
    // the defaults the setter discards the pointer, and this still answers null afterwards. The
    // other setter and getter pairs of the interface behave in the same way.
    virtual IReader_JSRuntimeProvider* GetJSRuntimeProvider() { return nullptr; }
    // May be null where GetJSRuntime is not, going by the condition in its name, so a caller
    // should pick one of the two and test that result, not test one and use the other.
    virtual IReader_JSRuntime* GetJSRuntimeIfEnabled() { return nullptr; }
    virtual IReader_JSRuntime* GetJSRuntime() { return nullptr; }
    virtual BOOL ActivateDocument(IPDE_PEDocument* doc)
    {
        (void)doc;
        return 0;
    }
    virtual QString& GetProductDisplayName(QString& out) { return out; }
    virtual void SetMainTitle(const QString& title, BOOL apply)
    {
        (void)title;
        (void)apply;
    }
    virtual QByteArray& GetProductName(QByteArray& out)
    {
        // The getters that return a byte string by reference empty it by default, so no stale text
        // survives. GetProductDisplayName just above returns a QString and leaves it unchanged;
        // clear that one yourself before the call if old text would matter.
        out.clear();
        return out;
    }
    virtual void Reserved12() {}
    virtual QString& GetAppFolder(QString& out) { return out; }
    virtual QByteArray& GetEditionName(QByteArray& out)
    {
        out.clear();
        return out;
    }
    virtual BOOL Reserved13(QString value)
    {
        (void)value;
        return 0;
    }
    virtual void Reserved14(QString value) { (void)value; }
    virtual void Reserved15() {}
    virtual BOOL Reserved16() { return 0; }
    virtual void Reserved17(QByteArray value) { (void)value; }
    virtual QByteArray& Reserved18(QByteArray& out)
    {
        out.clear();
        return out;
    }
    virtual BOOL IsContentEditingEnabled() { return 0; }
    virtual IPDE_InputMethod* GetActiveInputMethod() { return nullptr; }
    // The default stores neither the owner nor the callback, so the callback is never called. Do
    // not start a wait that only this callback could end without another way out.
    virtual void RegisterAddonDownloadCallback(
        QByteArray name, void* owner, PDE_AddonDownloadCallback callback)
    {
        (void)name;
        (void)owner;
        (void)callback;
    }
    // Nothing is returned, so a refused change goes unseen. Ask GetCurrentTool afterwards if it
    // matters, and with post set do not count on the change being done when the call returns.
    virtual void SetCurrentTool(IPDE_Tool* tool, int parameter, BOOL post)
    {
        (void)tool;
        (void)parameter;
        (void)post;
    }
    virtual void SetCurrentToolByName(const QByteArray& name, int parameter)
    {
        (void)name;
        (void)parameter;
    }
    virtual IPDE_Tool* GetPreviousTool() { return nullptr; }

    // Service slots.
    virtual void SetAnnotHandlerMgr(CReader_AnnotHandlerMgr* mgr) { (void)mgr; }
    // Null until a host that overrides SetAnnotHandlerMgr has been given a manager. Code that runs
    // during start-up has to allow for that, since the interface has no signal for the moment the
    // slot is filled.
    virtual CReader_AnnotHandlerMgr* GetAnnotHandlerMgr() { return nullptr; }
    // The comments service of the markup module, or null before it loads.
    virtual void SetCommentsService(IPDE_CommentsAnnot* service) { (void)service; }
    virtual IPDE_CommentsAnnot* GetCommentsService() { return nullptr; }
    virtual void SetReservedValue1(int value) { (void)value; }
    // The default setter remembers nothing: after SetReservedValue1(5) this still gives 0. A host
    // that needs the value has to override both members.
    virtual int GetReservedValue1() { return 0; }
    virtual void SetPOMgr(IReader_PageOrganizeMgr* mgr) { (void)mgr; }
    virtual CPE_CommandLine* GetCommandLineInfo() { return nullptr; }
    virtual IReader_PageOrganizeMgr* GetPOMgr() { return nullptr; }
    virtual void SetReservedValue2(int value) { (void)value; }
    virtual int GetReservedValue2() { return 0; }
    virtual void SetReservedValue3(int value) { (void)value; }
    virtual int GetReservedValue3() { return 0; }
    virtual void Reserved19() {}
    virtual BOOL Reserved20() { return 0; }
    // Draw hooks of the thumbnail view, before and after it draws its decorations.
    virtual void Reserved203(IReader_ThumbnailView* view, QPainter* dc)
    {
        (void)view;
        (void)dc;
    }
    virtual void Reserved204(IReader_ThumbnailView* view, QPainter* dc)
    {
        (void)view;
        (void)dc;
    }
    // The slot takes a single listener and has no unregister call, unlike the event handlers
    // above. A listener that is about to be destroyed has to be replaced, for instance with null,
    // or a host that stored it would keep a dangling pointer.
    virtual void SetViewChangeListener(IReader_ViewChangeListener* l) { (void)l; }
    virtual IReader_ViewChangeListener* GetViewChangeListener() { return nullptr; }
    virtual IReader_RegistryManager* GetRegistryManager() { return nullptr; }
    virtual BOOL Reserved21() { return 0; }

    // Windows and modes.
    virtual PDE_HWND GetMainWindowHandle() { return nullptr; }
    // A separate call from GetMainWindowHandle, and the two may differ. Both can be null, in which
    // case a dialog that uses the handle as its owner has none.
    virtual PDE_HWND GetFrameWindowHandle() { return nullptr; }
    virtual BOOL IsHostedMode() { return 0; }
    virtual BOOL IsInPlaceActive() { return 0; }
    virtual IPDE_PEDocument* GetDocumentFromFrameWnd(PDE_HWND window)
    {
        (void)window;
        return nullptr;
    }
    virtual BOOL ExecuteNamedCommand(const QByteArray& name)
    {
        (void)name;
        return 0;
    }
    // Returns nothing, so a listener can prepare for the copy but has no way to refuse it through
    // this call.
    virtual void NotifyBeforeCopyText(IPDE_PEDocument* doc) { (void)doc; }
    virtual BOOL Reserved22() { return 0; }
    virtual void StartDelayTimer(PDE_HWND window) { (void)window; }
    virtual int GetUnitType() { return 0; }
    // The default gives 0 for any input, not the value unchanged: 72 converted from a unit to that
    // same unit comes back as 0. Check the result before dividing by it or using it as a size or
    // scale.
    virtual float ConvertUnits(float value, int from, int to)
    {
        (void)value;
        (void)from;
        (void)to;
        return 0;
    }
    virtual QString& GetUnitName(QString& out, int unit)
    {
        (void)unit;
        return out;
    }
    virtual BOOL IsHandToolCurrent() { return 0; }
    virtual BOOL Reserved23(int a, int b, int c, int d)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        return 0;
    }
    // Hands out a raw pointer, and nothing in the signature passes ownership. LoadImageBitmap
    // below returns a QImage by value, which the caller owns and can keep for as long as it likes.
    virtual qx::pdfcore::Bitmap* LoadCachedImage(PDE_HINSTANCE module, int resourceId)
    {
        (void)module;
        (void)resourceId;
        return nullptr;
    }
    virtual QImage LoadImageBitmap(PDE_HINSTANCE module, int resourceId)
    {
        (void)module;
        (void)resourceId;
        // Gives a null QImage, not a null pointer. Test it with isNull() before painting or
        // reading its size, which is 0 by 0.
        return {};
    }
    virtual QString& GetAppDataFolder(QString& out) { return out; }
    virtual QString& Reserved24(QString& out)
    {
        out.clear();
        return out;
    }
    virtual BOOL Reserved25() { return 0; }
    virtual int GetHighlightType() { return 0; }
    // Answers 1 by default while GetUnitType answers 0, so the two are not interchangeable as
    // arguments of ConvertUnits or GetUnitName.
    virtual int GetPageUnit() { return 1; }
    virtual IPDE_Module* GetModuleByName(QByteArray name)
    {
        (void)name;
        return nullptr;
    }
    virtual IReader_UIMgr* GetUIMgr() { return nullptr; }
    // Returns nothing, and under the default IsFullScreen still says 0 afterwards. Its counterpart
    // ExitFullScreen is declared much further down, after the recent-file operations; a host that
    // overrides one needs the other as well.
    virtual void EnterFullScreen() {}
    virtual BOOL IsFullScreen() { return 0; }
    virtual BOOL GetMenuBarHiddenByFullScreen() { return 0; }
    virtual void SetMenuBarHiddenByFullScreen(BOOL hidden) { (void)hidden; }
    // The interface can leave read mode and ask about it, but it has no call that enters it.
    virtual void ExitReadMode() {}
    virtual BOOL IsReadMode() { return 0; }
    virtual void SetActionHandler(CPDE_ActionHandler* h) { (void)h; }
    virtual CPDE_ActionHandler* GetActionHandler() { return nullptr; }
    virtual BOOL Reserved26() { return 0; }

    // Web addresses and mail.
    virtual BOOL OpenURL(const QString& address)
    {
        (void)address;
        // 0 says the address was not opened, so the caller can tell the user or try another way.
        return 0;
    }
    // Set *result before the call, because the default does not write to it. The parameter list is
    // the same as that of MailFromDocument, so picking the wrong one of the two compiles; to,
    // addressText, subject, cc, bcc and body are all strings and can be swapped just as silently.
    virtual BOOL SendDocumentByMail(const QString& to, const QString& addressText,
        const QString& subject, const QString& cc, const QString& bcc, const QString& body,
        int* result, std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText)
    {
        (void)to;
        (void)addressText;
        (void)subject;
        (void)cc;
        (void)bcc;
        (void)body;
        (void)result;
        (void)value;
        (void)doc;
        (void)attach;
        (void)formDataAsText;
        return 0;
    }
    virtual int SendMail(const QString& to, const QString& subject, int flag)
    {
        (void)to;
        (void)subject;
        (void)flag;
        return 0;
    }
    virtual BOOL MailFromDocument(const QString& to, const QString& addressText,
        const QString& subject, const QString& cc, const QString& bcc, const QString& body,
        int* result, std::intptr_t value, IPDE_PEDocument* doc, BOOL attach, BOOL formDataAsText)
    {
        (void)to;
        (void)addressText;
        (void)subject;
        (void)cc;
        (void)bcc;
        (void)body;
        (void)result;
        (void)value;
        (void)doc;
        (void)attach;
        (void)formDataAsText;
        return 0;
    }
    // Opens (open 1) or prints (open 0) a file that is not a PDF file for a Launch action; nonzero
    // when the request was taken care of.
    virtual BOOL LaunchExternalFile(
        const QString& path, const QString& parameters, const QString& directory, BOOL open)
    {
        (void)path;
        (void)parameters;
        (void)directory;
        (void)open;
        // 0 leaves the request with the caller: the default has neither opened nor printed the
        // file.
        return 0;
    }
    // The data is read only, but serviceName is a plain reference that an implementation may
    // change. The default leaves it as passed and returns 0, so it is no sign that a service
    // answered.
    virtual int SubmitToURL(
        const QString& address, const QByteArray& data, QByteArray& serviceName, int flags)
    {
        (void)address;
        (void)data;
        (void)serviceName;
        (void)flags;
        return 0;
    }
    virtual QString& GetVersionString(QString& out) { return out; }
    virtual BOOL Reserved27() { return 0; }
    virtual void Reserved28() {}

    // Recent files.
    virtual void GetRecentFiles(QStringList& out) { (void)out; }
    virtual BOOL RemoveRecentFile(QString path)
    {
        (void)path;
        return 0;
    }
    virtual void ResetRecentFileList(BOOL keep) { (void)keep; }
    virtual void ExitFullScreen() {}
    // The fallback is the strict one: a host that does not override this reports document actions
    // as restricted. The other yes-or-no queries default to 0, so do not level this one with them,
    // or such actions would become available by default.
    virtual BOOL IsDocumentActionRestricted() { return 1; }

    // Lookups.
    virtual IPDE_SelectionHandler* GetSelectionHandlerByName(QByteArray name)
    {
        (void)name;
        return nullptr;
    }
    virtual IReader_CaptureHandler* GetCaptureHandlerByName(QByteArray name)
    {
        (void)name;
        return nullptr;
    }
    virtual BOOL RegisterTransHandler(IReader_TransHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual IReader_TransHandler* GetTransHandlerByName(QByteArray name)
    {
        (void)name;
        return nullptr;
    }
    // Bounds GetTransHandler, whose index runs from 0 to count - 1. The same handlers can also be
    // sought by name, as a byte string, or by type, as a wide string; each lookup may give null.
    virtual int CountTransHandlers() { return 0; }
    virtual IReader_TransHandler* GetTransHandler(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual IReader_TransHandler* GetTransHandlerByType(QString key)
    {
        (void)key;
        return nullptr;
    }
    virtual BOOL QueryHostFileScheme() { return 0; }
    virtual IReader_SaveProcessor* GetSaveProcessor() { return nullptr; }
    virtual void SetSaveProcessor(IReader_SaveProcessor* p) { (void)p; }
    // The pair belongs around a block of work. The defaults count nothing, so a missing decrement
    // goes unnoticed with them, but in a host that keeps a count it leaves the level one too high;
    // early returns need the decrement too.
    virtual void IncrementNestingCount() {}
    virtual void DecrementNestingCount() {}
    virtual int GetReservedValue4() { return 0; }
    virtual void SetReservedValue4(int value) { (void)value; }
    virtual IReader_ConvertEngine* GetConvertEngine() { return nullptr; }
    virtual void SetConvertEngine(IReader_ConvertEngine* e) { (void)e; }
    // The plain question that goes with OpenOwnedFile. The default answers 0 to both, so a file
    // falls through to whatever the caller does with types that nobody claims.
    virtual BOOL IsOwnedFileType(QString path)
    {
        (void)path;
        return 0;
    }
    virtual int OpenOwnedFile(QString path)
    {
        (void)path;
        return 0;
    }
    virtual IReader_SecurityHandler* GetSecurityHandler() { return nullptr; }
    virtual void SetSecurityHandler(IReader_SecurityHandler* h) { (void)h; }
    virtual int CallSecurityHandler(IReader_SecurityMethod* method)
    {
        (void)method;
        return 0;
    }
    virtual BOOL Reserved29() { return 0; }
    virtual BOOL NotifyOleDropFile(const QString& path)
    {
        (void)path;
        return 0;
    }
    virtual ISignatureService* GetSignatureService() { return nullptr; }
    virtual void SetSignatureService(ISignatureService* s) { (void)s; }
    virtual IReader_PrintHandler* GetPrintHandler() { return nullptr; }
    virtual void SetPrintHandler(IReader_PrintHandler* h) { (void)h; }
    virtual void Reserved30(int a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual void Reserved31(int a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual void Reserved32(int a, int b)
    {
        (void)a;
        (void)b;
    }
    virtual BOOL Reserved33(QString value)
    {
        (void)value;
        return 0;
    }
    virtual BOOL IsPortfolio(qx::pdfcore::Document* doc)
    {
        (void)doc;
        return 0;
    }
    virtual PDE_HMODULE LoadLibraryFrom(QString fileName, int location)
    {
        (void)fileName;
        (void)location;
        // Null means that no library was loaded. Test it before looking up symbols in the module.
        return nullptr;
    }
    virtual BOOL FreeLibrary(PDE_HMODULE module)
    {
        (void)module;
        // Reports success although nothing was unloaded, so cleanup code that checks the result
        // does not stop with a host that loads no libraries. Inside the class and those derived
        // from it, the bare name finds this member first; a global function of that name needs the
        // :: prefix.
        return 1;
    }
    virtual void SetPrintSettingsHandler(IReader_PrintSettingsHandler* h) { (void)h; }
    virtual IReader_PrintSettingsHandler* GetPrintSettingsHandler() { return nullptr; }
    virtual void Reserved34() {}
    virtual BOOL Reserved35() { return 0; }
    virtual BOOL RegisterStartPageEventHandler(IReader_StartPageEventHandler* h)
    {
        (void)h;
        return 0;
    }
    virtual BOOL UnregisterStartPageEventHandler(IReader_StartPageEventHandler* h)
    {
        (void)h;
        return 0;
    }
    // Returns no result, and it names no handler, so it is not a substitute for
    // UnregisterStartPageEventHandler when a single module withdraws its own.
    virtual void ResetStartPageHandlers() {}
    virtual void NotifyStartPageHandlers() {}
    virtual void NotifyDocSpareEvent() {}
    virtual void NotifyDocReservedEvent() {}
    virtual BOOL Reserved36(int a, int b, int c, int d, int e)
    {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        (void)e;
        return 0;
    }
    virtual ISignature3Handler* GetSignature3Handler() { return nullptr; }
    virtual void SetSignature3Handler(ISignature3Handler* h) { (void)h; }
    // The argument is untyped, so the compiler cannot check it: caller and handler have to agree
    // on what it points to. 0 is also the answer when no handler is set under the default.
    virtual int CallSignature3Handler(void* argument)
    {
        (void)argument;
        return 0;
    }
    virtual void SetSignatureCheck(ISignatureCheck* c) { (void)c; }
    virtual ISignatureCheck* GetSignatureCheck() { return nullptr; }
    virtual int GetReservedValue5() { return 0; }
    virtual void SetReservedValue5(int value) { (void)value; }
    virtual int GetViewerFlag() { return 1; }
    // Fills the caller's record and gives no sign of success. Since the default changes nothing,
    // start from a fresh record so that strings from an earlier use are not taken for the current
    // identity.
    virtual void GetIdentity(PDE_IdentityInfo& identity) { (void)identity; }
    virtual BOOL HasXFAForm(qx::pdfcore::Document* doc)
    {
        (void)doc;
        return 0;
    }
    // The key is an untyped pointer, so any object address is accepted without complaint. The
    // default finds nothing for every key, and text code has to be ready for null.
    virtual CPWL_FontMap* GetFontMap(void* key)
    {
        (void)key;
        return nullptr;
    }
    virtual void Reserved37() {}
    virtual QByteArray& GetAppLabel(QByteArray& out)
    {
        out.clear();
        return out;
    }
    // Write-only through this interface: neither option has a getter here, and the call reports
    // nothing. Code that needs the value again later has to keep its own copy.
    virtual void SetDocumentOption1(IPDE_PEDocument* doc, int value)
    {
        (void)doc;
        (void)value;
    }
    virtual void SetDocumentOption2(IPDE_PEDocument* doc, int value)
    {
        (void)doc;
        (void)value;
    }
};

namespace qx::host {

// The application object of the process, or null before it exists and after it is gone: for the
// host's own roots that are made without one (the document facade, the view, the page window).
IPDE_App* ProcessApp();

}  // namespace qx::host
