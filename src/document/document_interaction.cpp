// CPE_DocumentImpl: the interaction state that the modules share: the selection and the mouse
// capture (each owned by a handler found by its registration name on every use), the annotation
// focus, the selected annotations, the edit commands and the mouse-over and hover records.
#include "document/document_impl.h"

#include "document/annot.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/tool.h"
#include "platform/messages.h"

#include <QWidget>

#include <algorithm>

namespace {

// Message to a view's window: set the focus annotation (wParam) later.
constexpr qx::platform::MessageId kMsgSetFocusAnnot = qx::platform::WM_USER + 39;

// Gives null when there is no app or the name is empty. An empty name is how the document records
// that nothing is selected, so callers have to test the result before each use.
IPDE_SelectionHandler* selectionHandlerNamed(IPDE_App* app, const QByteArray& name)
{
    return app && !name.isEmpty() ? app->GetSelectionHandlerByName(name) : nullptr;
}

IReader_CaptureHandler* captureHandlerNamed(IPDE_App* app, const QByteArray& name)
{
    return app && !name.isEmpty() ? app->GetCaptureHandlerByName(name) : nullptr;
}

CReader_AnnotHandlerMgr* annotHandlerMgr(IPDE_App* app)
{
    return app ? app->GetAnnotHandlerMgr() : nullptr;
}

void fireObjectsChanged(IPDE_App* app)
{
    if (IPE_HostEvents* events = qx::host::HostEvents(app))
        events->FireDocObjectsChanged();
}

}  // namespace

// Resolves the stored name anew on each call and keeps no pointer. The result can therefore be
// null even while m_selectionHandlerName is set.
IPDE_SelectionHandler* CPE_DocumentImpl::selectionHandler()
{
    return selectionHandlerNamed(GetApp(), m_selectionHandlerName);
}

// ---- Selection ----

BOOL CPE_DocumentImpl::SetSelection(const QByteArray& handlerName, void* object)
{
    // Selecting the same object under the same handler again is no change: neither OnDeselect nor
    // OnSelect runs, and the result is 0, as it is for an unknown handler. A 0 therefore does not
    // tell the caller that nothing is selected.
    if (handlerName == m_selectionHandlerName && object == m_selectionObject)
        return 0;
    if (IPDE_SelectionHandler* old = selectionHandler())
        old->OnDeselect(this, m_selectionObject, 1);
    IPDE_SelectionHandler* handler = selectionHandlerNamed(GetApp(), handlerName);
    if (!handler)
        return 0;
    // OnSelect runs before the fields below change, so during the call selectionHandler() still
    // resolves the previous name.
    handler->OnSelect(this, object);
    m_selectionObject = object;
    m_selectionHandlerName = handlerName;
    return 1;
}

// The name, not the object, decides whether there is a selection, because a handler may be
// selected with a null object. `flag` goes to OnDeselect unchanged; SetSelection passes 1 there.
void CPE_DocumentImpl::ClearSelection(BOOL flag)
{
    if (m_selectionHandlerName.isEmpty())
        return;
    if (IPDE_SelectionHandler* handler = selectionHandler())
        handler->OnDeselect(this, m_selectionObject, flag);
    // A null `skip` matches no view, so every view of the document is repainted here.
    InvalidateOtherViews(nullptr);
    // The record is emptied even when the name found no handler, so a handler that is gone cannot
    // leave its selection behind.
    m_selectionHandlerName.clear();
    m_selectionObject = nullptr;
}

// Tells the handler that its object changed, but only if `object` is the one selected; news about
// other objects is dropped with a null result. The handler may answer with a replacement, which
// then becomes the selected object under the same handler name.
void* CPE_DocumentImpl::NotifySelectionA(void* object, void* info)
{
    IPDE_SelectionHandler* handler = selectionHandler();
    if (!handler || object != m_selectionObject)
        return nullptr;
    void* changed = handler->OnSelectionObjectChanged(this, m_selectionObject, info);
    if (changed)
        m_selectionObject = changed;
    return changed;
}

// Works as NotifySelectionA does, but reports a release: a non-null answer from the handler takes
// the place of the released object in the selection.
void* CPE_DocumentImpl::NotifySelectionB(void* object, void* info)
{
    IPDE_SelectionHandler* handler = selectionHandler();
    if (!handler || object != m_selectionObject)
        return nullptr;
    void* changed = handler->OnSelectionObjectReleased(this, m_selectionObject, info);
    if (changed)
        m_selectionObject = changed;
    return changed;
}

void CPE_DocumentImpl::NotifySelectionC()
{
    if (IPDE_SelectionHandler* handler = selectionHandler())
        handler->OnRefreshSelection(this, m_selectionObject);
}

// Deletes the selected object. It asks CanDelete itself, so it can be called without a check
// first; 0 means that nothing was deleted.
BOOL CPE_DocumentImpl::SelectionActionA()
{
    IPDE_SelectionHandler* handler = selectionHandler();
    if (!handler || !handler->CanDelete(this, m_selectionObject))
        return 0;
    handler->DoDelete(this, m_selectionObject);
    return 1;
}

// Copies the selected object, with the same built-in check as SelectionActionA; CanCopy answers
// the question alone, without copying.
BOOL CPE_DocumentImpl::SelectionActionB()
{
    IPDE_SelectionHandler* handler = selectionHandler();
    if (!handler || !handler->CanCopy(this, m_selectionObject))
        return 0;
    handler->DoCopy(this, m_selectionObject);
    return 1;
}

void CPE_DocumentImpl::InvalidateOtherViews(IPDE_DocView* skip)
{
    for (IPDE_DocView* view : m_docViews)
        if (view && view != skip) {
            view->Invalidate();
            view->RepaintWindow();
        }
}

void CPE_DocumentImpl::InvalidateAnnotsBySubtype(const QByteArray* subtype)
{
    // The local copy must outlive the loop, since the views are handed a pointer into its bytes. A
    // null and an empty subtype are treated alike: both reach the views as a null pointer.
    const QByteArray name = subtype ? *subtype : QByteArray();
    for (IPDE_DocView* view : m_docViews)
        if (view)
            view->InvalidateAnnotsBySubtype(name.isEmpty() ? nullptr : name.constData());
}

// ---- Edit commands ----

BOOL CPE_DocumentImpl::CanCopy()
{
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->CanCopy(this, m_selectionObject) : 0;
}

BOOL CPE_DocumentImpl::CanCut()
{
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->CanCut(this, m_selectionObject) : 0;
}

// Does not ask CanCut; a caller that needs the check makes it first.
void CPE_DocumentImpl::Cut()
{
    if (IPDE_SelectionHandler* handler = selectionHandler())
        handler->DoCut(this, m_selectionObject);
}

BOOL CPE_DocumentImpl::CanDelete()
{
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->CanDelete(this, m_selectionObject) : 0;
}

BOOL CPE_DocumentImpl::CanPaste()
{
    // A selection handler that does not refuse the paste decides alone: if its CanPaste says 0,
    // the clipboard handlers are not asked. They are asked only when there is no selection handler
    // or it refuses.
    IPDE_SelectionHandler* handler = selectionHandler();
    if (handler && !handler->RefusePaste(this))
        return handler->CanPaste(this);
    IPE_HostLists* lists = qx::host::HostLists(GetApp());
    if (!lists)
        return 0;
    for (int i = 0, n = lists->CountClipboardHandlers(); i < n; ++i) {
        IPDE_ClipboardHandler* h = lists->GetClipboardHandler(i);
        if (h && h->CanPaste(this))
            return 1;
    }
    return 0;
}

void CPE_DocumentImpl::Paste()
{
    // Makes the same choice as CanPaste, so that the command goes where the question was answered.
    // The two must be changed together.
    IPDE_SelectionHandler* handler = selectionHandler();
    if (handler && !handler->RefusePaste(this)) {
        handler->DoPaste(this);
        return;
    }
    IPE_HostLists* lists = qx::host::HostLists(GetApp());
    if (!lists)
        return;
    for (int i = 0, n = lists->CountClipboardHandlers(); i < n; ++i) {
        IPDE_ClipboardHandler* h = lists->GetClipboardHandler(i);
        if (h && h->CanPaste(this))
            h->DoPaste(this);
    }
}

// Picks who answers the select-all and deselect-all commands. A selection's handler comes first,
// with its object; without one the current tool's handler is used with a null object, so these
// commands also work when nothing is selected. `object` must not be null, as it is written on both
// paths.
IPDE_SelectionHandler* CPE_DocumentImpl::selectAllHandler(void** object)
{
    if (IPDE_SelectionHandler* handler = selectionHandler()) {
        *object = m_selectionObject;
        return handler;
    }
    *object = nullptr;
    IPDE_App* app = GetApp();
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    return tool ? tool->GetSelectionHandler() : nullptr;
}

BOOL CPE_DocumentImpl::CanSelectAll()
{
    void* object = nullptr;
    // Both this and SelectAll resolve the handler anew, so a change of tool or selection between
    // the two calls can send the command to another handler than the one that was asked.
    IPDE_SelectionHandler* handler = selectAllHandler(&object);
    return handler ? handler->CanSelectAll(this, object) : 0;
}

void CPE_DocumentImpl::SelectAll()
{
    void* object = nullptr;
    if (IPDE_SelectionHandler* handler = selectAllHandler(&object))
        handler->DoSelectAll(this, object);
}

BOOL CPE_DocumentImpl::CanDeselectAll()
{
    void* object = nullptr;
    IPDE_SelectionHandler* handler = selectAllHandler(&object);
    return handler ? handler->CanDeselectAll(this, object) : 0;
}

void CPE_DocumentImpl::DeselectAll()
{
    void* object = nullptr;
    if (IPDE_SelectionHandler* handler = selectAllHandler(&object))
        handler->DoDeselectAll(this, object);
}

// ---- Input routing ----

BOOL CPE_DocumentImpl::RouteChar(unsigned nChar, unsigned nFlags)
{
    // Keys go to the selection's handler only; 0 is returned when there is none, otherwise the
    // handler's own answer.
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->OnChar(this, m_selectionObject, nChar, nFlags) : 0;
}

BOOL CPE_DocumentImpl::RouteKeyDown(unsigned nChar, unsigned nFlags)
{
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->OnKeyDown(this, m_selectionObject, nChar, nFlags) : 0;
}

BOOL CPE_DocumentImpl::RouteKeyUp(unsigned nChar, unsigned nFlags)
{
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->OnKeyUp(this, m_selectionObject, nChar, nFlags) : 0;
}

BOOL CPE_DocumentImpl::RouteMouseWheel(IPDE_PageView* pv, unsigned nFlags, const QPoint& pt)
{
    // Unlike the key routes, this one hands the handler the page view under the event instead of
    // the document.
    IPDE_SelectionHandler* handler = selectionHandler();
    return handler ? handler->OnMouseWheel(pv, m_selectionObject, nFlags, pt) : 0;
}

// ---- Capture ----

BOOL CPE_DocumentImpl::SetCapture(const QByteArray& handlerName, void* object)
{
    // The previous holder is told before the new one is looked up. There is no test for an equal
    // request as in SetSelection: capturing the same object again gives its handler a release and
    // then a new set.
    if (m_captureObject)
        if (IReader_CaptureHandler* old = captureHandlerNamed(GetApp(), m_captureHandlerName))
            old->OnCaptureReleased(this, m_captureObject);
    IReader_CaptureHandler* handler = captureHandlerNamed(GetApp(), handlerName);
    if (!handler)
        return 0;
    handler->OnCaptureSet(this, object);
    // `object` should not be null: ReleaseCapture and RouteCaptureMouse read a null
    // m_captureObject as no capture, whatever the handler name says.
    m_captureObject = object;
    m_captureHandlerName = handlerName;
    return 1;
}

void CPE_DocumentImpl::ReleaseCapture()
{
    if (!m_captureObject)
        return;
    // The handler is told while the record is still complete; the fields are cleared afterwards,
    // also when the name finds no handler.
    if (IReader_CaptureHandler* handler = captureHandlerNamed(GetApp(), m_captureHandlerName))
        handler->OnCaptureReleased(this, m_captureObject);
    m_captureObject = nullptr;
    m_captureHandlerName.clear();
}

// Passes a mouse message to the holder of the capture and returns its answer. The result is also 0
// when nothing is captured, when the handler cannot be found or when the message has no case
// below.
BOOL CPE_DocumentImpl::RouteCaptureMouse(
    MouseMessage message, IPDE_PageView* pv, unsigned nFlags, const QPoint& pt)
{
    if (!m_captureObject)
        return 0;
    IReader_CaptureHandler* h = captureHandlerNamed(GetApp(), m_captureHandlerName);
    if (!h)
        return 0;
    void* obj = m_captureObject;
    switch (message) {
    case MouseMessage::LButtonDown:
        return h->OnLButtonDown(pv, obj, nFlags, pt);
    case MouseMessage::LButtonUp:
        return h->OnLButtonUp(pv, obj, nFlags, pt);
    case MouseMessage::LButtonDblClk:
        return h->OnLButtonDblClk(pv, obj, nFlags, pt);
    case MouseMessage::MouseMove:
        return h->OnMouseMove(pv, obj, nFlags, pt);
    case MouseMessage::RButtonDown:
        return h->OnRButtonDown(pv, obj, nFlags, pt);
    case MouseMessage::RButtonUp:
        return h->OnRButtonUp(pv, obj, nFlags, pt);
    case MouseMessage::RButtonDblClk:
        return h->OnRButtonDblClk(pv, obj, nFlags, pt);
    }
    return 0;
}

// ---- Selected annotations ----

void CPE_DocumentImpl::AddSelectedAnnot(CReader_Annot* annot)
{
    if (!annot || annot->IsSelected())
        return;
    annot->SetSelected(1);
    // The annotation's own flag was tested above, and the list is searched as well: an annotation
    // whose flag was reset elsewhere may still be listed and must not be entered twice.
    if (std::find(m_selectedAnnots.begin(), m_selectedAnnots.end(), annot) ==
        m_selectedAnnots.end())
        m_selectedAnnots.push_back(annot);
    // The flag and the list are both up to date before the manager and the host events hear of it,
    // so listeners that query the document see the new state.
    if (CReader_AnnotHandlerMgr* mgr = annotHandlerMgr(GetApp()))
        mgr->OnAnnotSelected(annot);
    fireObjectsChanged(GetApp());
}

void CPE_DocumentImpl::RemoveSelectedAnnot(CReader_Annot* annot)
{
    if (!annot || !annot->IsSelected())
        return;
    // The list entry may be missing although the flag is set; the flag is then still reset and the
    // change still reported.
    auto it = std::find(m_selectedAnnots.begin(), m_selectedAnnots.end(), annot);
    if (it != m_selectedAnnots.end())
        m_selectedAnnots.erase(it);
    annot->SetSelected(0);
    if (CReader_AnnotHandlerMgr* mgr = annotHandlerMgr(GetApp()))
        mgr->OnAnnotDeselected(annot);
    fireObjectsChanged(GetApp());
}

void CPE_DocumentImpl::ClearSelectedAnnots()
{
    if (m_selectedAnnots.empty())
        return;
    CReader_AnnotHandlerMgr* mgr = annotHandlerMgr(GetApp());
    // RemoveSelectedAnnot is not used here because it erases from the list being walked. For the
    // same reason OnAnnotDeselected must not add or remove entries. Three selected annotations
    // give three OnAnnotDeselected calls, but a single change event after the loop.
    for (CReader_Annot* a : m_selectedAnnots) {
        a->SetSelected(0);
        if (mgr)
            mgr->OnAnnotDeselected(a);
    }
    m_selectedAnnots.clear();
    fireObjectsChanged(GetApp());
}

// Indexes start at 0: with a count of 2, indexes 0 and 1 give an annotation, while -1 and 2 give
// null.
CReader_Annot* CPE_DocumentImpl::GetSelectedAnnot(int index)
{
    return index >= 0 && index < CountSelectedAnnots()
        ? m_selectedAnnots[static_cast<size_t>(index)]
        : nullptr;
}

// ---- Focus ----

BOOL CPE_DocumentImpl::removeFocus(BOOL ask)
{
    CReader_AnnotHandlerMgr* mgr = annotHandlerMgr(GetApp());
    if (!m_focusAnnot || !mgr)
        return 0;
    if (ask && !mgr->CanChangeFocus(nullptr, m_focusAnnot))
        return 0;
    CReader_Annot* old = m_focusAnnot;
    // Cleared before KillFocus so that code running inside that call finds no focus annotation;
    // put back below if the manager does not let go.
    m_focusAnnot = nullptr;
    if (mgr->KillFocus(old))
        return 1;
    m_focusAnnot = old;
    return 0;
}

BOOL CPE_DocumentImpl::KillFocusAnnot()
{
    return removeFocus(1);
}

BOOL CPE_DocumentImpl::SetFocusAnnot(CReader_Annot* annot, BOOL async)
{
    if (m_closing)
        return 0;
    // A null `annot` is not caught here: it is a request to clear the focus and goes on below.
    if (annot && annot == m_focusAnnot)
        return 1;
    // Only posts the request to the current view's window, to be handled later. The result is 1
    // even when there is no view or its window is no message target, so it does not prove that the
    // focus moved.
    if (async) {
        if (m_currentDocView)
            if (auto* target =
                    dynamic_cast<qx::platform::MessageTarget*>(m_currentDocView->GetHwnd()))
                qx::platform::postMessage(
                    target, kMsgSetFocusAnnot, qx::platform::toWParam(annot), 0);
        return 1;
    }
    CReader_AnnotHandlerMgr* mgr = annotHandlerMgr(GetApp());
    CReader_Annot* old = m_focusAnnot;
    // removeFocus needs the manager, so an existing focus cannot be replaced without one, whereas
    // a first focus can be set without it.
    if (old && !removeFocus(0))
        return 0;
    if (mgr && !mgr->CanChangeFocus(annot, old))
        return 0;
    // By now an old focus has been removed. Clearing therefore reports 0 even when it worked;
    // callers that need to know should look at the focus annotation.
    if (!annot) {
        m_focusAnnot = nullptr;
        return 0;
    }
    if (mgr && !mgr->SetFocus(annot)) {
        m_focusAnnot = nullptr;
        return 0;
    }
    m_focusAnnot = annot;
    return 1;
}

// ---- Active view, mouse-over and hover ----

void CPE_DocumentImpl::SetActiveDocView(IPDE_DocView* view)
{
    // The selection is dropped only on a real change from a view that still has a window. This
    // comes before the assignment, so handlers called from ClearSelection still see the old view
    // as current.
    if (m_currentDocView && m_currentDocView->GetHwnd() && m_currentDocView != view)
        ClearSelection(1);
    m_currentDocView = view;
}

void CPE_DocumentImpl::SetMouseOverObject(IPDE_PageView* pv, void* object)
{
    // Object and page view must both match. The same object reported from another page view counts
    // as a move and gets a leave and a new enter.
    if (m_mouseOver && m_mouseOver->object == object && m_mouseOverView == pv)
        return;
    // Only a record with an object is owed an OnMouseLeave; one made for a null object is simply
    // discarded.
    if (m_mouseOver && m_mouseOver->object)
        ClearMouseOverItem();
    else
        m_mouseOver.reset();
    IPDE_App* app = GetApp();
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    IReader_MousePtHandler* handler = tool ? tool->GetMousePtHandler() : nullptr;
    if (!handler)
        return;
    // The handler is kept with the object, so the later leave goes to the one that got the enter,
    // even if the current tool has changed meanwhile.
    m_mouseOver = std::make_unique<MouseOverRecord>(MouseOverRecord {handler, object});
    m_mouseOverView = pv;
    handler->OnMouseEnter(pv, object);
}

void CPE_DocumentImpl::ClearMouseOverItem()
{
    // OnMouseLeave may lead back here. The inner call then returns at once, which prevents a
    // second leave and keeps the record alive until the outer call is done with it.
    if (m_hoverBusy)
        return;
    m_hoverBusy = 1;
    if (m_mouseOver && m_mouseOver->handler && m_mouseOver->object)
        m_mouseOver->handler->OnMouseLeave(m_mouseOverView, m_mouseOver->object);
    m_mouseOver.reset();
    m_mouseOverView = nullptr;
    m_hoverBusy = 0;
}

// Replaces the target after the old one has had its leave. No enter is sent from here.
void CPE_DocumentImpl::SetHoverTarget(void* object)
{
    if (object == m_toolHoverTarget)
        return;
    ReleaseHoverTarget();
    m_toolHoverTarget = object;
}

void CPE_DocumentImpl::ReleaseHoverTarget()
{
    IPDE_App* app = GetApp();
    IPDE_Tool* tool = app ? app->GetCurrentTool() : nullptr;
    // The leave goes to the tool that is current now, not to the one in use when the target was
    // set. The cast requires that SetHoverTarget was given a pointer converted from
    // IPDE_PageView*.
    if (m_toolHoverTarget && tool)
        tool->OnMouseLeave(static_cast<IPDE_PageView*>(m_toolHoverTarget));
    m_toolHoverTarget = nullptr;
}
