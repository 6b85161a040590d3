/*
 * Routes work on annotation objects to the handler registered for their subtype, and falls back to
 * plain behaviour where none is found. Nearly every call passes through GetHandlerForAnnot, which
 * hides the handler of an invisible annotation, or through GetEditHandler, which also demands that
 * a comment's whole group be interactive. Creation and release mirror each other, so an object
 * goes back to the handler that its subtype selects. Drawing and focus also depend on the
 * document's current view and on whether the current tool supports the annotation's kind. Handlers
 * must be registered before the objects of their subtype are created, or those objects become
 * plain CPDE_Annot ones.
 */
#include "annot/annot_handler_mgr.h"

#include "document/core_annot.h"
#include "editing/format_tools.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/appearance.h"
#include "view/doc_view.h"
#include "view/page_view.h"

// ---- Handler defaults ----

BOOL IPDE_AnnotHandler::HitTest(IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    // The box is half-open: with x0 = 10 and x1 = 20, x = 10 hits and x = 20 misses. Boxes that
    // touch therefore never both claim a point, and an empty box is never hit.
    IntRect box;
    GetViewBBox(&box, pageView, annot);
    return point.x() >= box.x0 && point.x() < box.x1 && point.y() >= box.y0 && point.y() < box.y1;
}

void IPDE_AnnotHandler::DrawInOtherView(const PDE_AnnotDrawArgs& args)
{
    if (args.annot)
        args.annot->DrawAppearance(args.device, args.matrix, 0, nullptr);
}

// ---- CPDE_AnnotHandlerMgr ----

namespace {

// Gives null for a null pointer and for an object of another CReader_Annot class. Callers rely on
// this to ignore such objects, so a static cast would not do here.
CPDE_Annot* asAnnot(CReader_Annot* annot)
{
    return dynamic_cast<CPDE_Annot*>(annot);
}

}  // namespace

CPDE_AnnotHandlerMgr::CPDE_AnnotHandlerMgr(IPDE_App* app, IPDE_Module* module)
    : m_app(app)
    , m_module(module)
{}

CPDE_AnnotHandlerMgr::~CPDE_AnnotHandlerMgr() = default;

void CPDE_AnnotHandlerMgr::RegisterAnnotHandler(IPDE_AnnotHandler* handler)
{
    if (!handler)
        return;
    // A second handler for the same subtype replaces the first in the map, while the list keeps
    // both. CountHandlers can therefore exceed the number of subtypes that can be looked up.
    m_handlers.push_back(handler);
    m_handlerMap[handler->GetSubtype()] = handler;
}

IPDE_AnnotHandler* CPDE_AnnotHandlerMgr::FindHandlerByType(const QByteArray& subtype) const
{
    const auto it = m_handlerMap.find(subtype);
    return it == m_handlerMap.end() ? nullptr : it->second;
}

// Finds the handler in three steps: an object without a PDF annotation can only be an XFA widget,
// a cached m_pHandler comes next, and a lookup by subtype comes last. Null can mean no object, an
// unregistered subtype or a hidden annotation, so callers must not read it as "unregistered".
IPDE_AnnotHandler* CPDE_AnnotHandlerMgr::GetHandlerForAnnot(CPDE_Annot* annot)
{
    if (!annot)
        return nullptr;
    if (!annot->GetPDFAnnot())
        return annot->IsXFAWidget() ? FindHandlerByType(QByteArrayLiteral("XFAWidget")) : nullptr;
    IPDE_AnnotHandler* handler = annot->m_pHandler;
    // Only a non-null pointer counts as cached, so an annotation looked up before its handler was
    // registered is looked up again next time.
    const bool cached = handler != nullptr;
    if (!cached)
        handler = FindHandlerByType(annot->GetSubtype());
    // A hidden annotation has no handler unless the current tool edits its subtype.
    if (handler && !annot->IsVisible() && !handler->IsToolSupported(annot->GetKindName()))
        return nullptr;
    // Reached only after the visibility test, so a refused hidden annotation keeps an empty cache.
    // The test itself runs on each call, also for cached handlers, because visibility and tool can
    // change.
    if (!cached)
        annot->m_pHandler = handler;
    return handler;
}

bool CPDE_AnnotHandlerMgr::isMarkup(CPDE_Annot* annot) const
{
    // True implies that m_markupHandler is set. Callers use the markup handler without another
    // null test on the strength of this.
    return m_markupHandler && m_markupHandler->IsMarkupAnnot(annot);
}

bool CPDE_AnnotHandlerMgr::noteShown(CPDE_Annot* annot) const
{
    // An annotation that is not markup counts as shown, so this test never holds back a widget or
    // a link.
    return !isMarkup(annot) || m_markupHandler->IsNoteShown(annot);
}

// Returns the annotation's own handler, not the head's, but only if the whole group accepts input.
// For a comment the note must be shown, it must have a thread owner, and the head and each member
// must have a handler that answers IsInteractive. In a group of three, one hidden member that the
// tool does not support yields no handler and blocks input to the other two as well.
IPDE_AnnotHandler* CPDE_AnnotHandlerMgr::GetEditHandler(CPDE_Annot* annot)
{
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(annot);
    if (!isMarkup(annot))
        return handler && handler->IsInteractive(annot) ? handler : nullptr;
    if (!m_markupHandler->IsNoteShown(annot))
        return nullptr;
    CPDE_Annot* head = m_markupHandler->GetThreadOwner(annot);
    if (!head)
        return nullptr;
    IPDE_AnnotHandler* headHandler = GetHandlerForAnnot(head);
    if (!headHandler || !headHandler->IsInteractive(head))
        return nullptr;
    const int count = m_markupHandler->CountGroupMembers(head);
    for (int i = 0; i < count; ++i) {
        CPDE_Annot* member = m_markupHandler->GetGroupMember(head, i);
        IPDE_AnnotHandler* memberHandler = GetHandlerForAnnot(member);
        if (!memberHandler || !memberHandler->IsInteractive(member))
            return nullptr;
    }
    return handler;
}

IPDE_AnnotHandler* CPDE_AnnotHandlerMgr::inputHandler(CReader_Annot* annot)
{
    return GetEditHandler(asAnnot(annot));
}

// ---- Objects and life cycle ----

CReader_Annot* CPDE_AnnotHandlerMgr::CreateXFAAnnotObject(void* widget, IPDE_PEPage* page)
{
    IPDE_AnnotHandler* handler = FindHandlerByType(QByteArrayLiteral("XFAWidget"));
    // There is no generic fallback for a widget: without an XFAWidget handler the caller gets
    // null.
    return handler ? handler->CreateXFAAnnotObject(widget, page) : nullptr;
}

CReader_Annot* CPDE_AnnotHandlerMgr::CreateAnnotObject(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
{
    const QByteArray subtype = coreAnnot ? coreAnnot->subtype() : QByteArray();
    if (IPDE_AnnotHandler* handler = FindHandlerByType(subtype))
        return handler->CreateAnnotObject(coreAnnot, page);
    // An unregistered subtype still gets an object, made with plain new. ReleaseAnnotObject
    // matches this with delete when it finds no handler.
    return new CPDE_Annot(coreAnnot, page);
}

void CPDE_AnnotHandlerMgr::ReleaseAnnotObject(CReader_Annot* annot)
{
    // GetHandlerForAnnot is avoided here because it returns null for a hidden annotation, which
    // would send a handler-made object to plain delete.
    CPDE_Annot* object = asAnnot(annot);
    // The object's own handler (also for a hidden one): the creator deletes what it made.
    IPDE_AnnotHandler* handler = object ? object->m_pHandler : nullptr;
    // The cache can be empty if the object was never looked up while visible, so the subtype is
    // tried again. The next test does the same for XFA widgets, whose handler GetHandlerForAnnot
    // does not cache.
    if (object && !handler && object->GetPDFAnnot())
        handler = FindHandlerByType(object->GetSubtype());
    if (object && !handler && !object->GetPDFAnnot() && object->IsXFAWidget())
        handler = FindHandlerByType(QByteArrayLiteral("XFAWidget"));
    if (handler) {
        // The notice must come first, while the object still exists; the next call gives it up.
        handler->OnReleaseAnnot(object);
        handler->ReleaseAnnotObject(object);
    } else {
        // Deletes through the original pointer, so an object that asAnnot rejected is freed too. A
        // null pointer is harmless here.
        delete annot;
    }
}

void CPDE_AnnotHandlerMgr::OnAnnotAdded(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    if (!object)
        return;
    // The modification date, flags and name are ensured before the handler is told, so its
    // OnAnnotAdded can count on them. The comments service is notified last, after the handler has
    // done its part.
    object->EnsureModDate();
    object->EnsureFlags();
    object->EnsureName();
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnAnnotAdded(object);
    if (isMarkup(object))
        object->NotifyCommentsService();
}

void CPDE_AnnotHandlerMgr::OnAnnotLoaded(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    // Runs before the handler's OnAnnotLoaded and does not depend on a handler being found.
    if (object)
        object->WriteNamedStampAppearance();
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnAnnotLoaded(object);
}

void CPDE_AnnotHandlerMgr::OnAnnotDeselected(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnDeselected(object);
}

void CPDE_AnnotHandlerMgr::OnAnnotSelected(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnSelected(object);
}

void* CPDE_AnnotHandlerMgr::GetAccessibleObject(IPDE_PageView* pageView, CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(object);
    return handler ? handler->GetAccessibleObject(pageView, object) : nullptr;
}

void CPDE_AnnotHandlerMgr::ShowPopup(IPDE_PageView* pageView, CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnShowPopup(pageView, object);
}

void CPDE_AnnotHandlerMgr::HidePopup(IPDE_PageView* pageView, CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object))
        handler->OnHidePopup(pageView, object);
}

void CPDE_AnnotHandlerMgr::RunPageOpen(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(annot))
        handler->OnPageOpen(pageView, annot);
}

void CPDE_AnnotHandlerMgr::RunPageClose(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(annot))
        handler->OnPageClose(pageView, annot);
}

void CPDE_AnnotHandlerMgr::SetAnnotVisible(CReader_Annot* annot, BOOL visible)
{
    if (CPDE_Annot* object = asAnnot(annot)) {
        // Any non-zero BOOL is stored as 1. The box change is reported afterwards, so whoever
        // reacts to it sees the new state.
        object->m_bVisible = visible ? 1 : 0;
        qx::document::NoteAnnotBoxChanged(object);
    }
}

// ---- Geometry, hit test, drawing ----

BOOL CPDE_AnnotHandlerMgr::GetViewBBox(IntRect& out, IPDE_PageView* pageView, CReader_Annot* annot)
{
    // Cleared first, so a return of 0 leaves an empty box and not the caller's old values. A
    // return of 1 does not promise a non-empty box: the dynamic XFA case below also returns 1.
    out = {};
    CPDE_Annot* object = asAnnot(annot);
    if (!object)
        return 0;
    if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(object)) {
        handler->GetViewBBox(&out, pageView, object);
        return 1;
    }
    IPDE_PEPage* page = object->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (doc && doc->GetXFAType() == 1)
        return 1;  // a dynamic XFA document shows no PDF annotations
    object->GetDeviceRect(pageView, object->GetRect(), &out);
    return 1;
}

CReader_Annot* CPDE_AnnotHandlerMgr::GetOpenDropDown(IPDE_PageView* pageView, IntRect* box)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    CPDE_Annot* focus = doc ? asAnnot(doc->GetFocusAnnot()) : nullptr;
    // Focus belongs to the document, so the focused annotation may sit on another page; such a
    // view reports no open list.
    if (!focus || focus->GetPage() != page)
        return nullptr;
    IPDE_AnnotHandler* handler = inputHandler(focus);
    if (!handler || !handler->HasOpenDropDown(pageView, focus))
        return nullptr;
    if (box)
        GetViewBBox(*box, pageView, focus);
    return focus;
}

void CPDE_AnnotHandlerMgr::CloseDropDown(IPDE_PageView* pageView, CReader_Annot* annot)
{
    if (IPDE_AnnotHandler* handler = pageView ? inputHandler(annot) : nullptr)
        handler->CloseDropDown(pageView, asAnnot(annot));
}

BOOL CPDE_AnnotHandlerMgr::HitTest(
    IPDE_PageView* pageView, CReader_Annot* annot, const QPoint& point)
{
    IPDE_AnnotHandler* handler = inputHandler(annot);
    return handler ? handler->HitTest(pageView, asAnnot(annot), point) : 0;
}

// Applies the visibility tests in order: optional content for PDF annotations, then the comment's
// note state, then the annotation's own visibility. XFA widgets skip the first.
bool CPDE_AnnotHandlerMgr::passesVisibility(IPDE_PageView* pageView, CPDE_Annot* annot)
{
    if (annot->GetPDFAnnot()) {
        IPDE_DocView* view = pageView ? pageView->GetDocView() : nullptr;
        // Without a view or its optional content context the state cannot be determined, and a PDF
        // annotation counts as not visible.
        qx::pdfcore::OCContext* oc = view ? view->GetOCContext() : nullptr;
        if (!oc)
            return false;
        // A PdfError from reading or evaluating the OC entry hides this annotation alone and does
        // not break off the drawing pass.
        try {
            if (!oc->isVisible(annot->GetAnnotDict().get("OC")))
                return false;
        } catch (const qx::pdfcore::PdfError&) {
            return false;
        }
    }
    return noteShown(annot) && annot->IsVisible();
}

BOOL CPDE_AnnotHandlerMgr::DrawAnnot(IPDE_PageView* pageView, QPainter* dc, CReader_Annot* annot,
    QPainter* device, const Matrix& matrix, const ViewerRenderOptions* options, int flag)
{
    CPDE_Annot* object = asAnnot(annot);
    if (!object)
        return 0;
    IPDE_PEPage* page = object->GetPage();
    // Holds its own copy of the matrix, so the adjustment below affects this annotation and leaves
    // the caller's matrix unchanged.
    PDE_AnnotDrawArgs args {pageView, dc, object, device, matrix, options, flag};
    const bool pdf = object->GetPDFAnnot() != nullptr;
    // Text annotations take the adjusted matrix even with neither flag set; other subtypes need
    // NoZoom or NoRotate.
    if (pdf && page && page->GetPDFPage()) {
        const int flags = object->GetFlags();
        const QByteArray subtype = object->GetSubtype();
        // The rectangle matters only to an annotation that keeps its size or direction.
        if ((flags & (kAnnotFlagNoZoom | kAnnotFlagNoRotate)) || subtype == "Text")
            args.matrix = AnnotDisplayMatrix(matrix, object->GetRect(), flags, subtype);
    }
    if (!pdf && !object->IsXFAWidget())
        return 1;
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(object);
    // Also reached by a hidden annotation whose kind the tool does not support; passesVisibility
    // then keeps it undrawn. A visible one without a handler still shows its appearance.
    if (!handler) {
        if (pdf && passesVisibility(pageView, object))
            object->DrawAppearance(device, args.matrix, 0, options);
        return 1;
    }
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPDE_DocView* view = pageView ? pageView->GetDocView() : nullptr;
    // Only the document's current view gets the handler's editing display. Another view on the
    // same document applies the full visibility tests and draws through DrawInOtherView. In the
    // current view, tool support together with a shown note bypasses the optional content test
    // too.
    const bool currentView = doc && view && doc->GetCurrentDocView() == view;
    if (!currentView) {
        if (passesVisibility(pageView, object))
            handler->DrawInOtherView(args);
        return 1;
    }
    // Hidden annotations stay drawn while the current tool edits their subtype.
    if ((handler->IsToolSupported(object->GetKindName()) && noteShown(object)) ||
        passesVisibility(pageView, object))
        handler->DrawInCurrentView(args);
    return 1;
}

// ---- Focus ----

BOOL CPDE_AnnotHandlerMgr::SetFocus(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(object);
    // The handler can refuse the focus, in which case neither the active annotation nor the
    // selection changes.
    if (!handler || !handler->OnSetFocus(object))
        return 0;
    IPDE_PEPage* page = object->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (doc) {
        doc->SetActiveAnnot(object);
        if (handler->IsToolSupported(object->GetKindName())) {
            IPDE_FormatTools* format = GetFormatTools(m_app);
            if (format)
                format->SetNotify(this);
            // True only when the selection already belongs to this handler, so SetSelection moves
            // it from one annotation to another. The flag has to cover just that call: it is reset
            // right after, before any toolbar work.
            m_focusChanging = doc->GetSelectionHandlerName() == "Annotation";
            doc->SetSelection(QByteArrayLiteral("Annotation"), object);
            m_focusChanging = false;
            if (format && !isMarkup(object))
                format->ShowFormatToolbar(1, 2);
        }
    }
    return 1;
}

BOOL CPDE_AnnotHandlerMgr::KillFocus(CReader_Annot* annot)
{
    CPDE_Annot* object = asAnnot(annot);
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(object);
    // As with SetFocus, a refusal leaves the document's active annotation in place.
    if (!handler || !handler->OnKillFocus(object))
        return 0;
    IPDE_PEPage* page = object->GetPage();
    if (IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr)
        doc->SetActiveAnnot(nullptr);
    return 1;
}

BOOL CPDE_AnnotHandlerMgr::CanChangeFocus(CReader_Annot* newAnnot, CReader_Annot* oldAnnot)
{
    CPDE_Annot* next = asAnnot(newAnnot);
    CPDE_Annot* old = asAnnot(oldAnnot);
    // A change between two PDF annotations is allowed at once. One XFA widget on either side is
    // enough to ask the handler.
    const bool xfa = (next && next->IsXFAWidget()) || (old && old->IsXFAWidget());
    if (!xfa)
        return 1;
    IPDE_AnnotHandler* handler = FindHandlerByType(QByteArrayLiteral("XFAWidget"));
    // The handler takes the old annotation first, the reverse of this method's own parameter
    // order. Either may be null.
    return handler ? handler->CanChangeFocus(old, next) : 1;
}

// ---- Markup queries, listeners, keys ----

BOOL CPDE_AnnotHandlerMgr::QueryGroupedSelection(IPDE_PEDocument* document)
{
    if (!m_markupHandler || !document)
        return 0;
    // One selected annotation that is not markup makes the whole answer 0. An empty selection
    // passes the loop and leaves the decision to CanSaveAsDefaults.
    for (int i = 0; i < document->CountSelectedAnnots(); ++i)
        if (!isMarkup(asAnnot(document->GetSelectedAnnot(i))))
            return 0;
    return m_markupHandler->CanSaveAsDefaults(document);
}

void CPDE_AnnotHandlerMgr::ForwardMarkupCommand(int a, int b)
{
    if (m_markupHandler)
        m_markupHandler->SaveAsDefaults(a, b);
}

IPDE_AnnotSelectionListener* CPDE_AnnotHandlerMgr::AddSelectionListener(
    IPDE_AnnotSelectionListener* listener)
{
    m_listeners.push_back(listener);
    return listener;
}

void CPDE_AnnotHandlerMgr::BeginSelectionOperation(IPDE_PEDocument* document, int operation)
{
    // Repeating the running operation on the same document sends no second notice, so nested steps
    // of one command reach the listeners once. The test is for >= 0 because 0 is a real code
    // (delete) and -1 means idle.
    if (m_operation >= 0 && m_operationDocument == document && m_operation == operation)
        return;
    m_operationDocument = document;
    m_operation = operation;
    // Iterates over a copy, since a listener that calls AddSelectionListener from its callback
    // would otherwise invalidate the iterators.
    const auto listeners = m_listeners;
    for (IPDE_AnnotSelectionListener* l : listeners)
        if (l)
            l->OnBeginOperation(document, operation);
}

void CPDE_AnnotHandlerMgr::EndSelectionOperation()
{
    // Does nothing when idle, so a surplus call is harmless.
    if (m_operation < 0)
        return;
    // The state is saved and reset before the listeners run. A listener can then begin a new
    // operation from OnEndOperation without it being wiped out or taken for a repeat.
    IPDE_PEDocument* document = m_operationDocument;
    const int operation = m_operation;
    m_operation = -1;
    m_operationDocument = nullptr;
    const auto listeners = m_listeners;
    for (IPDE_AnnotSelectionListener* l : listeners)
        if (l)
            l->OnEndOperation(document, operation);
}

namespace {

// Splits at the first blank only: "Stamp My Draft" gives subtype "Stamp" and kind "My Draft". A
// key without a blank is all subtype, with an empty kind.
void splitKey(const QByteArray& key, QByteArray& subtype, QByteArray& kind)
{
    const int blank = int(key.indexOf(' '));
    subtype = blank < 0 ? key : key.left(blank);
    kind = blank < 0 ? QByteArray() : key.mid(blank + 1);
}

}  // namespace

QString* CPDE_AnnotHandlerMgr::GetPropertiesTitle(QString* out, const QByteArray& key)
{
    QByteArray subtype, kind;
    splitKey(key, subtype, kind);
    // Cleared up front, so an unknown subtype yields an empty title and not the string's previous
    // content.
    out->clear();
    if (IPDE_AnnotHandler* handler = FindHandlerByType(subtype))
        handler->GetPropertiesTitle(out, kind);
    return out;
}

BOOL CPDE_AnnotHandlerMgr::CanModifyByKey(IPDE_PEDocument* document, const QByteArray& key)
{
    QByteArray subtype, kind;
    splitKey(key, subtype, kind);
    IPDE_AnnotHandler* handler = FindHandlerByType(subtype);
    // An unregistered subtype counts as not modifiable.
    return handler ? handler->CanModify(document, kind) : 0;
}

BOOL CPDE_AnnotHandlerMgr::CanDeleteAnnot(CPDE_Annot* annot)
{
    if (!annot)
        return 0;
    // The mask refuses any flag above the low seven bits: Print (4) passes, Locked (128) does not,
    // and 132 is refused because of its Locked bit. XFA widgets have no PDF flags to test.
    if (annot->GetPDFAnnot() && (annot->GetFlags() & ~0x7f))
        return 0;  // Locked, ToggleNoView, LockedContents
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(annot);
    if (!handler)
        return 0;
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    // Both the kind's permission for the document and the annotation's own CanDelete must agree.
    // The document passed may be null if the annotation has no page.
    return handler->CanModify(doc, annot->GetKindName()) && handler->CanDelete(annot) ? 1 : 0;
}

BOOL CPDE_AnnotHandlerMgr::DeleteAnnotation(CPDE_Annot* annot)
{
    if (!CanDeleteAnnot(annot))
        return 0;
    // Not tested for null, because CanDeleteAnnot has just required a handler from the same
    // lookup.
    IPDE_AnnotHandler* handler = GetHandlerForAnnot(annot);
    handler->OnBeforeDelete(annot);
    handler->DeleteAnnot(annot);
    return 1;
}

void CPDE_AnnotHandlerMgr::NotifyLockChanged(CPDE_Annot* annot, BOOL locked)
{
    // Lock changes matter to the markup handler alone; for other annotations this does nothing.
    if (isMarkup(annot))
        m_markupHandler->OnAnnotBlocked(annot, locked);
}
