// Registration lists and broadcasts of the host.
//
// A broadcast walks a copy of its list taken when it starts, in registration order, and skips
// null entries and entries that were unregistered while the walk ran; handlers registered during
// the walk are not reached by it.
#include "host/app_impl.h"

#include <algorithm>

namespace {

// Searches by pointer identity. Both broadcast helpers ask it again before each call, so a walk
// over n entries costs up to n linear searches. RegisterRibbonHandler uses it to keep duplicates
// out.
template <class T> bool isListed(const std::vector<T*>& list, T* entry)
{
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Pass the member list itself, not a copy of it: the parameter is read again before each call to
// see what has been unregistered meanwhile. A handler may register, unregister or start another
// broadcast from inside its call. An entry listed twice is called twice; with [A, A], if the first
// call removes one A, the other still matches and the second call is made too.
template <class T, class F> void fireAll(const std::vector<T*>& list, F&& call)
{
    // Registering or unregistering from inside a handler changes the live vector and can
    // invalidate its iterators; looping over a copy keeps the loop valid.
    const std::vector<T*> snapshot = list;
    for (T* h : snapshot) {
        // The check has to come before the call, because a handler that was unregistered during
        // the walk may already be deleted. It compares pointer values only and does not touch the
        // object.
        if (h && isListed(list, h))
            call(h);
    }
}

// Walks like fireAll, but the first handler that answers true ends the walk and those behind it do
// not hear of the event. With [A, B, C] where B says yes, A and B are called, C is not, and the
// result is 1. An empty list gives 0.
template <class T, class F> BOOL fireUntilYes(const std::vector<T*>& list, F&& call)
{
    const std::vector<T*> snapshot = list;
    for (T* h : snapshot) {
        // The order of the three tests matters: null first, then still listed, and only then the
        // call, which may have side effects.
        if (h && isListed(list, h) && call(h))
            return 1;
    }
    return 0;
}

// Removes the most recently registered occurrence.
template <class T> BOOL removeLatest(std::vector<T*>& list, T* entry)
{
    // The index is tested before it is decremented, so a size of 3 visits 2, 1, 0 and an empty
    // list ends at once. The wrap of the unsigned index after the last test is never used.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] == entry) {
            // One occurrence goes per call, so an entry registered twice needs two removals. Later
            // entries move down by one, which changes the index under which the lookups by index
            // find them but keeps their order.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return 1;
        }
    }
    return 0;
}

// The earliest registration wins when names repeat, so a later handler cannot replace an earlier
// one of the same name. Null entries are passed over.
template <class T> T* findFirstByName(const std::vector<T*>& list, const QByteArray& name)
{
    for (T* h : list) {
        if (h && h->GetName() == name)
            return h;
    }
    return nullptr;
}

// Searches from the back, so the latest registration wins: with the same name at positions 0 and
// 4, the entry at 4 is returned, and once that is unregistered the one at 0 shows again.
template <class T> T* findLastByName(const std::vector<T*>& list, const QByteArray& name)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it && (*it)->GetName() == name)
            return *it;
    }
    return nullptr;
}

// With three entries, 0 to 2 are valid, while -1 and 3 give null. A null entry inside the range
// gives null as well, so a null result alone does not prove that the index was out of range.
template <class T> T* at(const std::vector<T*>& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
        ? list[static_cast<std::size_t>(index)]
        : nullptr;
}

// Command id of the first registered panel; RegisterPanelHandler counts up from here.
constexpr int kFirstPanelCommand = 45401;
// Action codes for m_documentServices.runDocumentAction: this one is sent by
// FireDocumentWillClose, the next by FireWillSave, both ahead of the event handlers.
constexpr int kTriggerWillClose = 16;
constexpr int kTriggerWillSave = 17;

}  // namespace

// ---- Registration ----

void CPE_AppImpl::RegisterTextFormatChangedNotify(IPDE_TextFormatChangedNotify* notify)
{
    // Neither null nor duplicates are refused. A duplicate is notified twice; a null is skipped by
    // the broadcast but still takes up an index.
    m_textFormatNotifies.push_back(notify);
}

int CPE_AppImpl::CountTextFormatChangedNotifies()
{
    // Null entries are counted too, so a caller looping from 0 to the count has to test each
    // result of GetTextFormatChangedNotify.
    return static_cast<int>(m_textFormatNotifies.size());
}

IPDE_TextFormatChangedNotify* CPE_AppImpl::GetTextFormatChangedNotify(int index)
{
    return at(m_textFormatNotifies, index);
}

// Registering the same handler again changes nothing and still answers 1, so callers can repeat
// the call freely. The other registrations here append without this check.
BOOL CPE_AppImpl::RegisterRibbonHandler(CReader_RibbonHandler* h)
{
    if (!isListed(m_ribbonHandlers, h))
        m_ribbonHandlers.push_back(h);
    return 1;
}

BOOL CPE_AppImpl::RegisterFocusHandler(IReader_FocusHandler* h)
{
    m_focusHandlers.push_back(h);
    return 1;
}

BOOL CPE_AppImpl::RegisterPreferenceHandler(IReader_PreferenceHandler* h)
{
    m_preferenceHandlers.push_back(h);
    return 1;
}

BOOL CPE_AppImpl::RegisterDocPropertyHandler(IReader_DocPropertyHandler* h)
{
    m_docPropertyHandlers.push_back(h);
    return 1;
}

BOOL CPE_AppImpl::RegisterPanelHandler(IPDE_PanelHandler* h)
{
    // The record is allocated one by one and the list holds its pointer, so its address stays the
    // same when the vector grows. The destructor deletes the record, but not through it the
    // handler.
    auto* record = new _PANELTOOLINFO;
    record->handler = h;
    // The id comes from the list size before the append: the first panel gets 45401, the third
    // 45403. A null handler uses up an id as well. The ids stay unique only as long as records are
    // not taken out of m_panels, since a smaller size would hand out a used id again.
    record->commandId = kFirstPanelCommand + static_cast<int>(m_panels.size());
    m_panels.push_back(record);
    // Init runs after the record is listed, so a panel can already find itself by name or command
    // id from inside Init.
    if (h)
        h->Init(this);
    return 1;
}

IPDE_PanelHandler* CPE_AppImpl::GetPanelHandlerByName(const QByteArray& name)
{
    return FindPanelHandler(name);
}

// Compares names byte for byte and returns the first match in registration order. The record
// pointer needs no test, as RegisterPanelHandler appends only fresh allocations; the handler in it
// may be null and is tested.
IPDE_PanelHandler* CPE_AppImpl::FindPanelHandler(const QByteArray& name)
{
    for (_PANELTOOLINFO* record : m_panels) {
        if (record->handler && record->handler->GetName() == name)
            return record->handler;
    }
    return nullptr;
}

IPDE_PanelHandler* CPE_AppImpl::GetPanelHandler(int index)
{
    // Null can come from two levels: an index outside the list, or a record that was registered
    // with a null handler.
    _PANELTOOLINFO* record = at(m_panels, index);
    return record ? record->handler : nullptr;
}

IPDE_PanelHandler* CPE_AppImpl::FindNavPanelByCommand(int commandId)
{
    // Matches the ids given out by RegisterPanelHandler. A known id whose record has a null
    // handler ends the search and gives null, just like an unknown id.
    for (_PANELTOOLINFO* record : m_panels) {
        if (record->commandId == commandId)
            return record->handler;
    }
    return nullptr;
}

BOOL CPE_AppImpl::RegisterAppEventHandler(IReader_AppEventHandler* h)
{
    // The list keeps the bare pointer, so a handler has to be unregistered before it is destroyed;
    // otherwise the next broadcast would call into a dead object.
    m_appEventHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterAppEventHandler(IReader_AppEventHandler* h)
{
    // Answers 0 when h is not listed. It may be called during a broadcast, even by the handler
    // being called; the object itself is not deleted here.
    return removeLatest(m_appEventHandlers, h);
}
BOOL CPE_AppImpl::RegisterDocEventHandler(IReader_DocEventHandler* h)
{
    m_docEventHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterDocEventHandler(IReader_DocEventHandler* h)
{
    return removeLatest(m_docEventHandlers, h);
}
BOOL CPE_AppImpl::RegisterPageEventHandler(IReader_PageEventHandler* h)
{
    m_pageEventHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterPageEventHandler(IReader_PageEventHandler* h)
{
    return removeLatest(m_pageEventHandlers, h);
}
BOOL CPE_AppImpl::RegisterPOEventHandler(IReader_POEventHandler* h)
{
    m_poEventHandlers.push_back(h);
    return 1;
}

// Answers 1 whether or not h was listed, unlike the other unregister calls, so the result does not
// tell whether anything was removed.
BOOL CPE_AppImpl::UnregisterPOEventHandler(IReader_POEventHandler* h)
{
    removeLatest(m_poEventHandlers, h);
    return 1;
}

BOOL CPE_AppImpl::RegisterDocViewEventHandler(IReader_DocViewEventHandler* h)
{
    m_docViewEventHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterDocViewEventHandler(IReader_DocViewEventHandler* h)
{
    return removeLatest(m_docViewEventHandlers, h);
}
BOOL CPE_AppImpl::RegisterCaptureHandler(IReader_CaptureHandler* h)
{
    m_captureHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterCaptureHandler(IReader_CaptureHandler* h)
{
    return removeLatest(m_captureHandlers, h);
}
BOOL CPE_AppImpl::RegisterSelectionHandler(IPDE_SelectionHandler* h)
{
    m_selectionHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterSelectionHandler(IPDE_SelectionHandler* h)
{
    return removeLatest(m_selectionHandlers, h);
}

BOOL CPE_AppImpl::RegisterMousePtHandler(IReader_MousePtHandler* h)
{
    // Null is refused with 0 here, whereas most event handler lists accept it and skip it later.
    if (!h)
        return 0;
    m_mousePtHandlers.push_back(h);
    return 1;
}

BOOL CPE_AppImpl::UnregisterMousePtHandler(IReader_MousePtHandler* h)
{
    return removeLatest(m_mousePtHandlers, h);
}

IReader_MousePtHandler* CPE_AppImpl::GetMousePtHandlerByName(QByteArray name)
{
    // The latest registration wins, so a handler can override an earlier one of the same name
    // until it is unregistered.
    return findLastByName(m_mousePtHandlers, name);
}

BOOL CPE_AppImpl::RegisterContentProvider(IInner_ContentProvider* p)
{
    if (!p)
        return 0;
    // A listed provider belongs to the host: the destructor deletes those still listed, last
    // registered first.
    m_contentProviders.push_back(p);
    return 1;
}

BOOL CPE_AppImpl::UnregisterContentProvider(IInner_ContentProvider* p)
{
    // Takes the provider out without deleting it, so ownership goes back to the caller. Window
    // providers behave differently and are deleted when unregistered.
    return removeLatest(m_contentProviders, p);
}
BOOL CPE_AppImpl::RegisterWndProvider(IReader_WndProvider* p)
{
    // The host takes ownership: p is deleted by UnregisterWndProvider or, if still listed, by the
    // destructor. It must therefore be a heap object made with new.
    m_wndProviders.push_back(p);
    return 1;
}

BOOL CPE_AppImpl::UnregisterWndProvider(IReader_WndProvider* p)
{
    // An unlisted pointer is left alone, since the host does not own it; deleting it here could
    // free an object that belongs to someone else.
    if (!removeLatest(m_wndProviders, p))
        return 0;
    // The entry is already out of the list at this point, so the provider's destructor no longer
    // finds it through FindNamedHandler. The caller must not use p after a result of 1.
    delete p;
    return 1;
}

BOOL CPE_AppImpl::RegisterStartPageEventHandler(IReader_StartPageEventHandler* h)
{
    m_startPageHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterStartPageEventHandler(IReader_StartPageEventHandler* h)
{
    return removeLatest(m_startPageHandlers, h);
}

IPDE_SelectionHandler* CPE_AppImpl::GetSelectionHandlerByName(QByteArray name)
{
    return findLastByName(m_selectionHandlers, name);
}

IReader_CaptureHandler* CPE_AppImpl::GetCaptureHandlerByName(QByteArray name)
{
    // Takes the earliest match, while selection and mouse-point handlers take the latest. A second
    // capture handler with a used name is thus not reachable by name.
    return findFirstByName(m_captureHandlers, name);
}

int CPE_AppImpl::CountSelectionHandlers() const
{
    // Counts null entries as well, because RegisterSelectionHandler accepts them;
    // GetSelectionHandler can then return null for an index below the count.
    return static_cast<int>(m_selectionHandlers.size());
}
IPDE_SelectionHandler* CPE_AppImpl::GetSelectionHandler(int index)
{
    return at(m_selectionHandlers, index);
}

BOOL CPE_AppImpl::RegisterClipboardHandler(IPDE_ClipboardHandler* h)
{
    // As null never enters this list, a null from GetClipboardHandler means that the index is out
    // of range. A loop can run from 0 until the first null.
    if (!h)
        return 0;
    m_clipboardHandlers.push_back(h);
    return 1;
}
BOOL CPE_AppImpl::UnregisterClipboardHandler(IPDE_ClipboardHandler* h)
{
    return removeLatest(m_clipboardHandlers, h);
}
IPDE_ClipboardHandler* CPE_AppImpl::GetClipboardHandler(int index)
{
    return at(m_clipboardHandlers, index);
}

BOOL CPE_AppImpl::RegisterTransHandler(IReader_TransHandler* h)
{
    m_transHandlers.push_back(h);
    return 1;
}

IReader_TransHandler* CPE_AppImpl::GetTransHandlerByName(QByteArray name)
{
    return findFirstByName(m_transHandlers, name);
}

int CPE_AppImpl::CountTransHandlers()
{
    return static_cast<int>(m_transHandlers.size());
}
IReader_TransHandler* CPE_AppImpl::GetTransHandler(int index)
{
    return at(m_transHandlers, index);
}

IReader_TransHandler* CPE_AppImpl::GetTransHandlerByType(QString key)
{
    // Returns the first handler whose type key equals the given one, including case.
    // GetTransHandlerByName searches the same list by name instead, so the two keys are
    // independent.
    for (IReader_TransHandler* h : m_transHandlers) {
        if (h && h->GetTypeKey() == key)
            return h;
    }
    return nullptr;
}

BOOL CPE_AppImpl::RegisterPrintEventHandler(IReader_PrintEventHandler* h)
{
    // The host takes ownership: the destructor deletes each listed handler, so the caller must not
    // delete it as well.
    m_printEventHandlers.push_back(h);
    return 1;
}

IReader_WndProvider* CPE_AppImpl::FindNamedHandler(QByteArray name)
{
    // Searches the window providers, despite the general name of the method, and lets the latest
    // registration win.
    return findLastByName(m_wndProviders, name);
}

void CPE_AppImpl::RegisterAddonDownloadCallback(
    QByteArray name, void* owner, PDE_AddonDownloadCallback callback)
{
    // An empty name is dropped without a record and without a broadcast, and the caller gets no
    // sign of it.
    if (name.isEmpty())
        return;
    // The record is stored before the broadcast, so a handler can already look it up with
    // FindAddonCallback from inside OnCopyDataTargetAdded. The list owns the record until the
    // destructor deletes it; owner and callback are only stored here, not used.
    m_addonCallbacks.push_back(new _AddonDownloadSucCallback {name, owner, callback});
    fireAll(
        m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->OnCopyDataTargetAdded(name); });
}

const _AddonDownloadSucCallback* CPE_AppImpl::FindAddonCallback(QByteArray name)
{
    // When a name was registered twice, the older record is found and the newer one stays hidden,
    // although both were announced. The returned pointer remains owned by the host and stays valid
    // while the list grows.
    for (const _AddonDownloadSucCallback* record : m_addonCallbacks) {
        if (record->name == name)
            return record;
    }
    return nullptr;
}

// ---- Application events ----

#define QX_FIRE_APP(Name, Call)                                                                    \
    void CPE_AppImpl::Name()                                                                       \
    {                                                                                              \
        fireAll(m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->Call(); });               \
    }

// Each line expands to a complete member function without arguments, so a new event needs a
// matching declaration in the class. FireFrameShown is the one pair here whose names differ: it
// calls OnFrameReady.
QX_FIRE_APP(FireFrameCreated, OnFrameCreated)
QX_FIRE_APP(FireEnterFullScreen, OnEnterFullScreen)
QX_FIRE_APP(FireExitFullScreen, OnExitFullScreen)
QX_FIRE_APP(FireResetToolbars, OnResetToolbars)
QX_FIRE_APP(FireCommandLineProcessed, OnCommandLineProcessed)
QX_FIRE_APP(FireInPlaceFrameCreated, OnInPlaceFrameCreated)
QX_FIRE_APP(FireEnterReadMode, OnEnterReadMode)
QX_FIRE_APP(FireExitReadMode, OnExitReadMode)
QX_FIRE_APP(FireFrameShown, OnFrameReady)
#undef QX_FIRE_APP

void CPE_AppImpl::FireActivateApp(BOOL active)
{
    fireAll(m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->OnActivateApp(active); });
}

void CPE_AppImpl::FireToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool)
{
    // Both tool pointers are passed on untested, so handlers have to expect null if a caller
    // passes one.
    fireAll(m_appEventHandlers,
        [&](IReader_AppEventHandler* h) { h->OnToolChanged(oldTool, newTool); });
}

void CPE_AppImpl::FireRecentFilesChanged(CPE_RecentFileList* list)
{
    fireAll(m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->OnRecentFilesChanged(list); });
}

void CPE_AppImpl::FireReservedQuery(int value)
{
    // This is a plain broadcast in spite of the word query: answers are not collected and no
    // handler can stop the walk.
    fireAll(m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->OnReservedQuery(value); });
}

void CPE_AppImpl::FireReservedNotify(int value)
{
    fireAll(m_appEventHandlers, [&](IReader_AppEventHandler* h) { h->OnReservedNotify(value); });
}

BOOL CPE_AppImpl::NotifyOleDropFile(const QString& path)
{
    // The first handler that returns nonzero takes the path and later ones are not asked. The
    // three drop and open methods below work the same way, and 0 means that no handler claimed the
    // item.
    return fireUntilYes(m_appEventHandlers,
        [&](IReader_AppEventHandler* h) { return h->OnOleDropFile(path) != 0; });
}

BOOL CPE_AppImpl::FireDropFiles(const QMimeData* drop)
{
    return fireUntilYes(
        m_appEventHandlers, [&](IReader_AppEventHandler* h) { return h->OnDropFiles(drop) != 0; });
}

BOOL CPE_AppImpl::FireDropFile(const QString& path)
{
    return fireUntilYes(
        m_appEventHandlers, [&](IReader_AppEventHandler* h) { return h->OnDropFile(path) != 0; });
}

BOOL CPE_AppImpl::FireOpenFile(const QString& path)
{
    return fireUntilYes(
        m_appEventHandlers, [&](IReader_AppEventHandler* h) { return h->OnOpenFile(path) != 0; });
}

// ---- Document events ----

// Broadcasts to every document event handler; nothing when the named argument is null.
#define QX_FIRE_DOC_IF(Name, ArgType, Call)                                                        \
    void CPE_AppImpl::Name(ArgType arg)                                                            \
    {                                                                                              \
        if (!arg)                                                                                  \
            return;                                                                                \
        fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->Call(arg); });            \
    }

// The argument types differ from line to line and the void* ones reach the handler untyped, so the
// caller and the handlers have to agree on what is behind the pointer.
QX_FIRE_DOC_IF(FireDocumentCreated, IPDE_PEDocument*, OnDocumentCreated)
QX_FIRE_DOC_IF(FireDocumentOpened, IPDE_PEDocument*, OnDocumentOpened)
QX_FIRE_DOC_IF(FireDocumentClosed, IPDE_PEDocument*, OnDocumentClosed)
QX_FIRE_DOC_IF(FireDocumentSaved, IPDE_PEDocument*, OnDocumentSaved)
QX_FIRE_DOC_IF(FireFrameLayoutChanged, void*, OnFrameLayoutChanged)
QX_FIRE_DOC_IF(FireDocumentActivated, CPE_Document*, OnDocumentActivated)
QX_FIRE_DOC_IF(FireFrameUpdated, void*, OnFrameUpdated)
QX_FIRE_DOC_IF(FireDocumentDeactivated, IPDE_PEDocument*, OnDocumentDeactivated)
QX_FIRE_DOC_IF(NotifyBeforeCopyText, IPDE_PEDocument*, OnBeforeCopyText)
QX_FIRE_DOC_IF(FireWillPrint, void*, OnWillPrint)
QX_FIRE_DOC_IF(FireDidPrint, void*, OnDidPrint)
QX_FIRE_DOC_IF(FireDocumentModified, IPDE_PEDocument*, OnDocumentModified)
QX_FIRE_DOC_IF(FirePermissionsChanged, IPDE_PEDocument*, OnPermissionsChanged)
QX_FIRE_DOC_IF(FireDocumentFirstShown, void*, OnDocumentFirstShown)
QX_FIRE_DOC_IF(FireViewCreated, IPDE_DocView*, OnViewCreated)
QX_FIRE_DOC_IF(FireViewDestroyed, IPDE_DocView*, OnViewDestroyed)
#undef QX_FIRE_DOC_IF

void CPE_AppImpl::FireDocumentWillClose(IPDE_PEDocument* doc)
{
    // The document action runs before the handlers are told, and only with a document and an
    // installed hook. A null document skips this step alone; the broadcast below still goes out
    // with null, unlike the events generated above.
    if (doc && m_documentServices.runDocumentAction)
        m_documentServices.runDocumentAction(doc, kTriggerWillClose);
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnDocumentWillClose(doc); });
}

void CPE_AppImpl::FireWillSave(IPDE_PEDocument* doc, int flag)
{
    // Same order as on closing: the action first, then the handlers, which are called even for a
    // null document.
    if (doc && m_documentServices.runDocumentAction)
        m_documentServices.runDocumentAction(doc, kTriggerWillSave);
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) {
        // Each handler is offered the extended call with the flag first. If that returns zero, the
        // same handler gets the plain OnWillSave; a nonzero answer suppresses only its own second
        // call and does not stop the others.
        if (!h->OnWillSaveEx(doc, flag))
            h->OnWillSave(doc);
    });
}

BOOL CPE_AppImpl::FireQueryCloseDocument(IPDE_PEDocument* doc, std::intptr_t argument)
{
    // Without a document no handler is asked and the result is 0, the same as when all handlers
    // answer zero. The first nonzero answer decides, so registration order matters.
    if (!doc)
        return 0;
    return fireUntilYes(m_docEventHandlers,
        [&](IReader_DocEventHandler* h) { return h->OnQueryCloseDocument(doc, argument) != 0; });
}

void CPE_AppImpl::FireWillChangeView(IPDE_DocView* view, int value)
{
    // The event before the change carries the view, while FireDidChangeView carries the document;
    // a handler that pairs the two cannot compare the pointers directly.
    if (view)
        fireAll(m_docEventHandlers,
            [&](IReader_DocEventHandler* h) { h->OnWillChangeView(view, value); });
}

void CPE_AppImpl::FireDidChangeView(CPE_Document* doc, int value)
{
    if (doc)
        fireAll(m_docEventHandlers,
            [&](IReader_DocEventHandler* h) { h->OnDidChangeView(doc, value); });
}

void CPE_AppImpl::FireCustomViewerChanged(IPDE_PEDocument* doc, QByteArray name)
{
    if (doc)
        fireAll(m_docEventHandlers,
            [&](IReader_DocEventHandler* h) { h->OnCustomViewerChanged(doc, name); });
}

void CPE_AppImpl::FireBeginDraw(IPDE_DocView* view, QPainter* dc)
{
    // Only the view is tested. The painter is handed on as it is, here and in FireEndDraw.
    if (view)
        fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnBeginDraw(view, dc); });
}

void CPE_AppImpl::FireEndDraw(IPDE_DocView* view, QPainter* dc)
{
    if (view)
        fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnEndDraw(view, dc); });
}

void CPE_AppImpl::FireFrameWindowCreated(IPDE_PEDocument* doc, PDE_HWND window)
{
    // A null document suppresses the event, but a null window does not.
    if (doc)
        fireAll(m_docEventHandlers,
            [&](IReader_DocEventHandler* h) { h->OnFrameWindowCreated(doc, window); });
}

void CPE_AppImpl::FireFrameWindowDestroyed(IPDE_PEDocument* doc, PDE_HWND window)
{
    if (doc)
        fireAll(m_docEventHandlers,
            [&](IReader_DocEventHandler* h) { h->OnFrameWindowDestroyed(doc, window); });
}

void CPE_AppImpl::FireDocObjectsChanged()
{
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnDocObjectsChanged(); });
}

void CPE_AppImpl::FireAutoScrollStart(IPDE_DocView* view)
{
    // There is no null test here or in FireAutoScrollStop, unlike in the drawing events, so
    // handlers may receive a null view.
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnAutoScrollStart(view); });
}

void CPE_AppImpl::FireAutoScrollStop(IPDE_DocView* view)
{
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnAutoScrollStop(view); });
}

void CPE_AppImpl::FireFrameMoved(std::intptr_t v1, std::intptr_t v2, std::intptr_t v3,
    std::intptr_t v4, std::intptr_t v5, std::intptr_t v6)
{
    // The six values are passed through in order and are not interpreted here.
    fireAll(m_docEventHandlers,
        [&](IReader_DocEventHandler* h) { h->OnFrameMoved(v1, v2, v3, v4, v5, v6); });
}

void CPE_AppImpl::NotifyDocSpareEvent()
{
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnSpareNotify(); });
}

void CPE_AppImpl::NotifyDocReservedEvent()
{
    fireAll(m_docEventHandlers, [&](IReader_DocEventHandler* h) { h->OnReservedNotify(); });
}

// ---- Page events ----

#define QX_FIRE_PAGE(Name, Call)                                                                   \
    void CPE_AppImpl::Name(IPDE_PageView* pv)                                                      \
    {                                                                                              \
        fireAll(m_pageEventHandlers, [&](IReader_PageEventHandler* h) { h->Call(pv); });           \
    }

// The page view is not tested for null, in contrast to most document events; a handler has to test
// it before use if callers may pass null.
QX_FIRE_PAGE(FirePageOpen, OnPageOpen)
QX_FIRE_PAGE(FirePageClose, OnPageClose)
QX_FIRE_PAGE(FirePageVisible, OnPageVisible)
QX_FIRE_PAGE(FirePageInvisible, OnPageInvisible)
QX_FIRE_PAGE(FirePageContentChanged, OnPageContentChanged)
#undef QX_FIRE_PAGE

void CPE_AppImpl::FirePageWillLoad(IPDE_PEPage* page, std::intptr_t value)
{
    fireAll(
        m_pageEventHandlers, [&](IReader_PageEventHandler* h) { h->OnPageWillLoad(page, value); });
}

void CPE_AppImpl::FirePageLoaded(IPDE_PEPage* page, std::intptr_t value)
{
    fireAll(
        m_pageEventHandlers, [&](IReader_PageEventHandler* h) { h->OnPageLoaded(page, value); });
}

// ---- Page-organizer events (values passed on unchanged) ----

#define QX_FIRE_PO(Name, Call, T1, T2)                                                             \
    void CPE_AppImpl::Name(IPDE_PEDocument* doc, T1 a, T2 b)                                       \
    {                                                                                              \
        fireAll(m_poEventHandlers, [&](IReader_POEventHandler* h) { h->Call(doc, a, b); });        \
    }

// The two last columns are the types of the values after the document. They are not always the
// same before and after an operation: inserting passes int, POValue beforehand but POValue, int
// afterwards, so a handler cannot share one signature for both.
QX_FIRE_PO(FireWillInsertPages, OnWillInsertPages, int, POValue)
QX_FIRE_PO(FirePagesInserted, OnPagesInserted, POValue, int)
QX_FIRE_PO(FireWillDeletePages, OnWillDeletePages, int, int)
QX_FIRE_PO(FirePagesDeleted, OnPagesDeleted, int, int)
QX_FIRE_PO(FireWillSwapPages, OnWillSwapPages, int, int)
QX_FIRE_PO(FirePagesSwapped, OnPagesSwapped, int, int)
QX_FIRE_PO(FireWillRotatePage, OnWillRotatePage, int, int)
QX_FIRE_PO(FirePageRotated, OnPageRotated, int, int)
QX_FIRE_PO(FireWillExtractPages, OnWillExtractPages, POValue, POValue)
QX_FIRE_PO(FirePagesExtracted, OnPagesExtracted, POValue, POValue)
QX_FIRE_PO(FirePageGeometryChanged, OnPageGeometryChanged, int, int)
QX_FIRE_PO(FireWillMovePages, OnWillMovePages, int, POValue)
QX_FIRE_PO(FirePagesMoved, OnPagesMoved, int, POValue)
#undef QX_FIRE_PO

void CPE_AppImpl::FirePagesCopied(POValue a, POValue b, POValue c, POValue d, POValue e)
{
    // The only page-organizer event that goes out without a separate document argument; handlers
    // get just the five values.
    fireAll(m_poEventHandlers, [&](IReader_POEventHandler* h) { h->OnPagesCopied(a, b, c, d, e); });
}

void CPE_AppImpl::FireWillReplacePages(IPDE_PEDocument* doc, POValue a, POValue b, POValue c)
{
    fireAll(
        m_poEventHandlers, [&](IReader_POEventHandler* h) { h->OnWillReplacePages(doc, a, b, c); });
}

void CPE_AppImpl::FirePagesReplaced(IPDE_PEDocument* doc, POValue a, POValue b, POValue c)
{
    fireAll(
        m_poEventHandlers, [&](IReader_POEventHandler* h) { h->OnPagesReplaced(doc, a, b, c); });
}

void CPE_AppImpl::FireWillChangePage(IPDE_PEDocument* doc, int pageIndex,
    const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
{
    // The boxes go to the handlers as the caller's pointers, without a copy or a null test. They
    // must stay valid until the broadcast returns, and a handler that needs them later has to copy
    // the rectangles.
    fireAll(m_poEventHandlers,
        [&](IReader_POEventHandler* h) { h->OnWillChangePage(doc, pageIndex, mediaBox, cropBox); });
}

void CPE_AppImpl::FirePageChanged(IPDE_PEDocument* doc, int pageIndex,
    const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
{
    fireAll(m_poEventHandlers,
        [&](IReader_POEventHandler* h) { h->OnPageChanged(doc, pageIndex, mediaBox, cropBox); });
}

// ---- Other broadcasts ----

void CPE_AppImpl::NotifyTextFormatChanged()
{
    fireAll(
        m_textFormatNotifies, [](IPDE_TextFormatChangedNotify* n) { n->OnTextFormatChanged(); });
}

void CPE_AppImpl::FireDocPropertiesInit(PDE_HWND dialog)
{
    // The dialog handle is delivered only with this event. The destroy and OK events carry no
    // argument, so a handler that needs the window later has to remember it.
    fireAll(m_docPropertyHandlers, [&](IReader_DocPropertyHandler* h) { h->OnDialogInit(dialog); });
}

void CPE_AppImpl::FireDocPropertiesDestroy()
{
    fireAll(m_docPropertyHandlers, [](IReader_DocPropertyHandler* h) { h->OnDialogDestroy(); });
}

void CPE_AppImpl::FireDocPropertiesOK()
{
    fireAll(m_docPropertyHandlers, [](IReader_DocPropertyHandler* h) { h->OnDialogOK(); });
}

void CPE_AppImpl::ResetStartPageHandlers()
{
    fireAll(m_startPageHandlers, [this](IReader_StartPageEventHandler* h) {
        // The mode is asked again for each handler, so a change made by one handler affects those
        // after it. In hosted mode the list is walked but no handler is called.
        if (!IsHostedMode())
            h->OnReset();
    });
}

void CPE_AppImpl::NotifyStartPageHandlers()
{
    fireAll(m_startPageHandlers, [this](IReader_StartPageEventHandler* h) {
        if (!IsHostedMode())
            h->OnRefresh();
    });
}

// ---- Document-view input ----

#define QX_DISPATCH_KEY(Name, Call)                                                                \
    BOOL CPE_AppImpl::Name(IPDE_DocView* view, unsigned key, unsigned flags)                       \
    {                                                                                              \
        if (!view)                                                                                 \
            return 0;                                                                              \
        return fireUntilYes(m_docViewEventHandlers,                                                \
            [&](IReader_DocViewEventHandler* h) { return h->Call(view, key, flags) != 0; });       \
    }

// A null view gives 0 before any handler is asked. Otherwise the first nonzero answer consumes the
// key, and handlers registered later do not see it.
QX_DISPATCH_KEY(DispatchKeyDown, OnKeyDown)
QX_DISPATCH_KEY(DispatchKeyUp, OnKeyUp)
QX_DISPATCH_KEY(DispatchChar, OnChar)
#undef QX_DISPATCH_KEY

#define QX_DISPATCH_MOUSE(Name, Call)                                                              \
    BOOL CPE_AppImpl::Name(IPDE_PageView* pv, unsigned flags, const QPoint& pt)                    \
    {                                                                                              \
        if (!pv)                                                                                   \
            return 0;                                                                              \
        return fireUntilYes(m_docViewEventHandlers,                                                \
            [&](IReader_DocViewEventHandler* h) { return h->Call(pv, flags, pt) != 0; });          \
    }

QX_DISPATCH_MOUSE(DispatchLButtonDown, OnLButtonDown)
QX_DISPATCH_MOUSE(DispatchLButtonUp, OnLButtonUp)
QX_DISPATCH_MOUSE(DispatchLButtonDblClk, OnLButtonDblClk)
QX_DISPATCH_MOUSE(DispatchMouseMove, OnMouseMove)
QX_DISPATCH_MOUSE(DispatchRButtonDown, OnRButtonDown)
QX_DISPATCH_MOUSE(DispatchRButtonUp, OnRButtonUp)
QX_DISPATCH_MOUSE(DispatchRButtonDblClk, OnRButtonDblClk)
#undef QX_DISPATCH_MOUSE

BOOL CPE_AppImpl::DispatchMouseWheel(
    IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt)
{
    // Needs its own body because of the extra delta argument, but follows the rule of the
    // generated mouse dispatchers: a null page view gives 0 and the first nonzero answer ends the
    // walk.
    if (!pv)
        return 0;
    return fireUntilYes(m_docViewEventHandlers,
        [&](IReader_DocViewEventHandler* h) { return h->OnMouseWheel(pv, flags, delta, pt) != 0; });
}

// ---- Mouse input for the current tool's mouse-point handler ----

#define QX_FORWARD_MOUSE(Name, Call)                                                               \
    BOOL CPE_AppImpl::Name(IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)         \
    {                                                                                              \
        IReader_MousePtHandler* h = GetCurrentMousePtHandler();                                    \
        return h && obj ? h->Call(pv, obj, flags, pt) : 0;                                         \
    }

// Exactly one handler is asked, not a list, and it is looked up anew for each event, so a tool
// change between button down and button up sends the two to different handlers. The handler's own
// return value is passed back unchanged, and 0 is returned without a handler or object. The page
// view is not tested.
QX_FORWARD_MOUSE(ForwardLButtonDown, OnLButtonDown)
QX_FORWARD_MOUSE(ForwardLButtonUp, OnLButtonUp)
QX_FORWARD_MOUSE(ForwardLButtonDblClk, OnLButtonDblClk)
QX_FORWARD_MOUSE(ForwardMouseMove, OnMouseMove)
QX_FORWARD_MOUSE(ForwardRButtonDown, OnRButtonDown)
QX_FORWARD_MOUSE(ForwardRButtonUp, OnRButtonUp)
QX_FORWARD_MOUSE(ForwardRButtonDblClk, OnRButtonDblClk)
#undef QX_FORWARD_MOUSE

BOOL CPE_AppImpl::ForwardMouseWheel(
    IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt)
{
    IReader_MousePtHandler* h = GetCurrentMousePtHandler();
    // The condition groups as (h && obj), so a missing object keeps the event from the handler
    // just as a missing handler does.
    return h && obj ? h->OnMouseWheel(pv, obj, flags, delta, pt) : 0;
}
