/*
 * Routes mouse input on a page view to the annotation dispatcher, m_mgr, along two paths. Without
 * capture, a HitTest yields an untyped object pointer, and later events bring it back; the
 * combined handler picks the handler to forward to from the object's data type, since HitTest does
 * not say which one found it. During capture, the capture handler uses the document's current
 * capture and the dispatcher's left and right tracking state to end presses whose release was
 * missed. Objects travel as void* made from CDataType*, and AnnotOfPointerObject turns them back
 * into annotations.
 */
#include "annot/annot_capture.h"

#include "annot/annot_handler_mgr.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd_input.h"

#include <QCursor>
#include <QWidget>

namespace {

using qx::view::MK_LBUTTON;
using qx::view::MK_RBUTTON;

}  // namespace

CPDE_Annot* AnnotOfPointerObject(void* object)
{
    // The void* must have been made from a CDataType*, because static_cast cannot check or adjust
    // it. The object must also still exist, since GetDataType reads it.
    auto* typed = static_cast<CDataType*>(object);
    if (!typed || typed->GetDataType() != "Annotation")
        return nullptr;
    // The type name alone does not prove the class: an "Annotation" object that is no CPDE_Annot
    // gives null here.
    return dynamic_cast<CPDE_Annot*>(typed);
}

// ---- "Annotation" ----

void* CPDE_AnnotMousePointHandler::HitTest(IPDE_PageView* pv, const QPoint& pt)
{
    if (!pv)
        return nullptr;
    IPDE_DocView* view = pv->GetDocView();
    // A page view without a document view is still hit-tested; only a view that reports
    // auto-scrolling suppresses the result.
    if (view && view->IsAutoScrolling())
        return nullptr;
    CReader_Annot* annot = pv->GetAnnotAtPoint(pt.x(), pt.y(), nullptr);
    // Converting to CDataType* before void* matters: with several base classes the two addresses
    // can differ, and AnnotOfPointerObject casts back from exactly this type.
    return annot ? static_cast<CDataType*>(annot) : nullptr;
}

// Name serves as both the method defined here and the dispatcher method called, so the two must
// keep matching names and parameters. An object that is no annotation still reaches the
// dispatcher, as null.
#define QX_ANNOT_POINTER(Name)                                                                     \
    BOOL CPDE_AnnotMousePointHandler::Name(                                                        \
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)                            \
    {                                                                                              \
        return m_mgr->Name(pv, AnnotOfPointerObject(obj), flags, pt);                              \
    }
QX_ANNOT_POINTER(OnLButtonDown)
QX_ANNOT_POINTER(OnLButtonUp)
QX_ANNOT_POINTER(OnLButtonDblClk)
QX_ANNOT_POINTER(OnMouseMove)
QX_ANNOT_POINTER(OnRButtonDown)
QX_ANNOT_POINTER(OnRButtonUp)
QX_ANNOT_POINTER(OnRButtonDblClk)
#undef QX_ANNOT_POINTER

BOOL CPDE_AnnotMousePointHandler::OnMouseWheel(
    IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt)
{
    return m_mgr->OnMouseWheel(pv, AnnotOfPointerObject(obj), flags, delta, pt);
}

void CPDE_AnnotMousePointHandler::OnMouseEnter(IPDE_PageView* pv, void* obj)
{
    m_mgr->OnMouseEnter(pv, AnnotOfPointerObject(obj));
}

void CPDE_AnnotMousePointHandler::OnMouseLeave(IPDE_PageView* pv, void* obj)
{
    m_mgr->OnMouseLeave(pv, AnnotOfPointerObject(obj));
}

// ---- "Annotation&GuidesLine" ----

IReader_MousePtHandler* CPDE_AnnotMousePointHandlerMgr::TargetFor(void* obj)
{
    if (!m_app)
        return nullptr;
    // Objects found by the guide-line handler pass through this cast too, so they must also be
    // CDataType pointers.
    const auto* typed = static_cast<CDataType*>(obj);
    const bool annot = typed && const_cast<CDataType*>(typed)->GetDataType() == "Annotation";
    // A null object counts as no annotation and therefore selects "GuidesLine".
    IReader_MousePtHandler* target = m_app->GetMousePtHandlerByName(
        annot ? QByteArrayLiteral("Annotation") : QByteArrayLiteral("GuidesLine"));
    // Returning this handler itself would make each forwarding method call itself without end.
    return target == this ? nullptr : target;
}

void* CPDE_AnnotMousePointHandlerMgr::HitTest(IPDE_PageView* pv, const QPoint& pt)
{
    if (!m_app)
        return nullptr;
    // The order sets the priority: where an annotation and a guide line share a point, the
    // annotation wins and the second handler is not asked.
    for (const char* name : {"Annotation", "GuidesLine"}) {
        IReader_MousePtHandler* handler = m_app->GetMousePtHandlerByName(QByteArray(name));
        if (handler && handler != this)
            if (void* obj = handler->HitTest(pv, pt))
                return obj;
    }
    return nullptr;
}

// The target is looked up anew for each event and gets the object unchanged; without a target the
// answer is 0.
#define QX_COMBINED_POINTER(Name)                                                                  \
    BOOL CPDE_AnnotMousePointHandlerMgr::Name(                                                     \
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)                            \
    {                                                                                              \
        IReader_MousePtHandler* target = TargetFor(obj);                                           \
        return target ? target->Name(pv, obj, flags, pt) : 0;                                      \
    }
QX_COMBINED_POINTER(OnLButtonDown)
QX_COMBINED_POINTER(OnLButtonUp)
QX_COMBINED_POINTER(OnLButtonDblClk)
QX_COMBINED_POINTER(OnMouseMove)
QX_COMBINED_POINTER(OnRButtonDown)
QX_COMBINED_POINTER(OnRButtonUp)
QX_COMBINED_POINTER(OnRButtonDblClk)
#undef QX_COMBINED_POINTER

BOOL CPDE_AnnotMousePointHandlerMgr::OnMouseWheel(
    IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt)
{
    IReader_MousePtHandler* target = TargetFor(obj);
    return target ? target->OnMouseWheel(pv, obj, flags, delta, pt) : 0;
}

void CPDE_AnnotMousePointHandlerMgr::OnMouseEnter(IPDE_PageView* pv, void* obj)
{
    if (IReader_MousePtHandler* target = TargetFor(obj))
        target->OnMouseEnter(pv, obj);
}

void CPDE_AnnotMousePointHandlerMgr::OnMouseLeave(IPDE_PageView* pv, void* obj)
{
    if (IReader_MousePtHandler* target = TargetFor(obj))
        target->OnMouseLeave(pv, obj);
}

// ---- "BaseAnnotCapture" ----

bool CPDE_AnnotCaptureHandler::stillValid(IPDE_PageView* pv, void* obj)
{
    // The captured object may be gone: it is compared, never read, until the document knows it.
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // The page view is checked first, and without an active document nothing counts as valid.
    return doc && doc->IsValidPageView(pv) && doc->IsValidAnnot(static_cast<CReader_Annot*>(obj));
}

// A press first ends an unfinished one and is handled without the dispatcher when there is
// nothing captured or the captured annotation is gone.
#define QX_CAPTURE_PRESS(Name)                                                                     \
    BOOL CPDE_AnnotCaptureHandler::Name(                                                           \
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)                            \
    {                                                                                              \
        if (!obj)                                                                                  \
            return 1;                                                                              \
        FinishInterruptedDrag();                                                                   \
        if (!stillValid(pv, obj))                                                                  \
            return 1;                                                                              \
        return m_mgr->Name(pv, AnnotOfPointerObject(obj), flags, pt);                              \
    }
// The validity check has to follow FinishInterruptedDrag, because the release it sends may remove
// the annotation. It also has to precede AnnotOfPointerObject, which reads the object.
QX_CAPTURE_PRESS(OnLButtonDown)
QX_CAPTURE_PRESS(OnRButtonDown)
#undef QX_CAPTURE_PRESS

#define QX_CAPTURE_FORWARD(Name)                                                                   \
    BOOL CPDE_AnnotCaptureHandler::Name(                                                           \
        IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)                            \
    {                                                                                              \
        return m_mgr->Name(pv, AnnotOfPointerObject(obj), flags, pt);                              \
    }
QX_CAPTURE_FORWARD(OnLButtonUp)
QX_CAPTURE_FORWARD(OnLButtonDblClk)
QX_CAPTURE_FORWARD(OnRButtonUp)
QX_CAPTURE_FORWARD(OnRButtonDblClk)
#undef QX_CAPTURE_FORWARD

BOOL CPDE_AnnotCaptureHandler::OnMouseMove(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    (void)obj;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 0;
    // A release that never arrived ends the press first.
    if (m_mgr->IsLeftTracking() && !(flags & MK_LBUTTON))
        m_mgr->OnLButtonUp(pv, AnnotOfPointerObject(doc->GetCapture()), flags, pt);
    // With flags 4 (Shift only) neither button bit is set, so a tracked left press is ended above
    // and a tracked right press here. Unlike the left case, this one consumes the move.
    if (!(flags & MK_RBUTTON) && m_mgr->IsRightTracking()) {
        m_mgr->OnRButtonUp(pv, AnnotOfPointerObject(doc->GetCapture()), 0, pt);
        return 1;
    }
    // Read again because the release sent above may have changed or cleared the capture.
    void* captured = doc->GetCapture();
    if (!captured)
        return 0;
    return m_mgr->OnMouseMove(pv, AnnotOfPointerObject(captured), flags, pt);
}

void CPDE_AnnotCaptureHandler::FinishInterruptedDrag()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pv = view ? view->GetCurrentPageView() : nullptr;
    // A non-null pv implies a non-null doc. The name comparison leaves captures held by other
    // handlers alone.
    if (!pv || doc->GetCaptureHandlerName() != GetName())
        return;
    QPoint pt = QCursor::pos();
    // QCursor::pos is in screen coordinates, while the dispatcher takes window points: with the
    // window's origin at (100, 200), a pointer at (130, 250) becomes (30, 50).
    if (QWidget* window = pv->GetWindow())
        pt = window->mapFromGlobal(pt);
    CPDE_Annot* annot = AnnotOfPointerObject(doc->GetCapture());
    // At most one release is sent, the left one first; flags 0 reports no button or modifier key
    // as held.
    if (m_mgr->IsLeftTracking())
        m_mgr->OnLButtonUp(pv, annot, 0, pt);
    else if (m_mgr->IsRightTracking())
        m_mgr->OnRButtonUp(pv, annot, 0, pt);
}
