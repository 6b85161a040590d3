#include "view/hand_tool.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/zoom_tool.h"

using qx::view::kCursorClosedHand;
using qx::view::kCursorFullScreen;
using qx::view::kCursorOpenHand;

namespace qx::view {

namespace {
bool s_hoverSelection = true;
}

void SetHandToolHoverSelection(bool on)
{
    s_hoverSelection = on;
}

bool HandToolHoverSelection()
{
    return s_hoverSelection;
}

IPE_PageWndInputHost* PageWindowOf(IPDE_PageView* pv)
{
    return pv ? dynamic_cast<IPE_PageWndInputHost*>(pv->GetWindow()) : nullptr;
}

}  // namespace qx::view

qx::host::BuiltinToolFactory qx::view::ViewToolFactory()
{
    qx::host::BuiltinToolFactory factory;
    factory.handTool = []() -> CReader_HandToolHandler* { return new CPE_HandTool; };
    factory.textLinkHandler = []() -> CTextLinkMousePtHandler* {
        return new CPE_TextLinkMousePtHandler;
    };
    factory.linkAndAnnotHandler = [](IPDE_App* app) -> CLinkAndAnnotMousePtHandler* {
        return new CPE_LinkAndAnnotMousePtHandler(app);
    };
    factory.guidesLinkHandler = []() -> CGuidesLinkMousePtHandler* {
        return new CPE_GuidesLinkMousePtHandler;
    };
    factory.zoomTool = []() -> CReader_ZoomToolHandler* { return new CPE_ZoomTool; };
    return factory;
}

namespace {

IPDE_PEDocument* documentOf(IPDE_PageView* pv)
{
    IPDE_DocView* view = pv ? pv->GetDocView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

IReader_TextSelectTool* textSelectOf(IPDE_PageView* pv)
{
    IPDE_PEDocument* doc = documentOf(pv);
    return doc ? doc->GetTextSelectTool() : nullptr;
}

bool pointInSelection(IPDE_PageView* pv, const QPoint& pt)
{
    IReader_TextSelectTool* ts = textSelectOf(pv);
    if (!ts)
        return false;
    float px = 0, py = 0;
    pv->DevicePointToPage(pt.x(), pt.y(), &px, &py);
    IPDE_PEPage* page = pv->GetPage();
    return ts->IsPointInSelection(px, py, page ? page->GetPageIndex() : -1);
}

}  // namespace

bool CPE_HandTool::fullScreen() const
{
    if (IPE_ViewFrame* frame = qx::view::MainFrame())
        return frame->IsFullScreen();
    return m_app && m_app->IsFullScreen();
}

void CPE_HandTool::setCursor(IPE_PageWndInputHost* wnd, bool closed)
{
    if (wnd)
        wnd->SetWindowCursor(fullScreen() ? kCursorFullScreen
                : closed                  ? kCursorClosedHand
                                          : kCursorOpenHand);
}

void CPE_HandTool::OnActivate(int)
{
    if (!m_app)
        return;
    IPDE_PEDocument* doc = m_app->GetActiveDocument();
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    if (auto* wnd = dynamic_cast<IPE_PageWndInputHost*>(view ? view->GetHwnd() : nullptr))
        wnd->SetWindowCursor(kCursorOpenHand);
}

void CPE_HandTool::OnDeactivate()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (IReader_TextSelectTool* ts = doc ? doc->GetTextSelectTool() : nullptr)
        ts->ClearSelection();
}

void CPE_HandTool::OnDocumentDeactivated(IPDE_PEDocument*)
{
    m_textMode = false;
}

BOOL CPE_HandTool::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (wnd)
        wnd->StopWindowTimer(qx::view::kTimerHover);
    m_pressPoint = pt;
    if (m_textMode) {
        m_textDrag = true;
        IReader_TextSelectTool* ts = textSelectOf(pv);
        if (ITextSelectPageView* tv = TextSelectViewOf(pv); ts && tv)
            ts->OnLButtonDown(tv, pt.x(), pt.y(), true);
        return 1;
    }
    m_dragging = true;
    setCursor(wnd, true);
    m_lastDragPoint = pt;
    if (wnd)
        wnd->SetMouseCapture(true);
    return 1;
}

BOOL CPE_HandTool::OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    const bool inPlace = m_app && m_app->IsInPlaceActive();
    if (!inPlace && !qx::view::HandToolHoverSelection()) {
        m_textMode = false;
    } else {
        IReader_TextSelectTool* ts = textSelectOf(pv);
        ITextSelectPageView* tv = TextSelectViewOf(pv);
        if (!m_dragging && !m_textDrag && m_textMode &&
            !(ts && tv && ts->IsTextAtPoint(tv, pt.x(), pt.y())))
            m_textMode = false;
        if (m_textMode && !m_dragging) {
            if (ts && tv)
                ts->OnMouseMove(tv, pt.x(), pt.y());
            return 1;
        }
    }
    if (wnd)
        wnd->StartWindowTimer(qx::view::kTimerHover, 200);
    if (m_dragging) {
        setCursor(wnd, true);
        if (IPDE_DocView* view = pv->GetDocView())
            view->DragScroll(pt.x(), pt.y(), m_lastDragPoint.x(), m_lastDragPoint.y());
        m_lastDragPoint = pt;
    } else {
        setCursor(wnd, false);
    }
    return 1;
}

BOOL CPE_HandTool::OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    const bool click = pt == m_pressPoint;
    if (click && !m_textMode) {
        if (IPDE_PEDocument* doc = documentOf(pv))
            doc->ClearSelection(1);
    }
    if (!m_textMode) {
        if (wnd)
            wnd->SetMouseCapture(false);
        if (m_dragging) {
            setCursor(wnd, false);
            m_dragging = false;
        }
        if (fullScreen() && click && wnd)
            wnd->StartWindowTimer(qx::view::kTimerHandNext, 0);
        return 1;
    }
    m_textDrag = false;
    IReader_TextSelectTool* ts = textSelectOf(pv);
    if (ITextSelectPageView* tv = TextSelectViewOf(pv); ts && tv)
        ts->OnLButtonUp(tv, pt.x(), pt.y());
    return 1;
}

BOOL CPE_HandTool::OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (m_textMode) {
        IReader_TextSelectTool* ts = textSelectOf(pv);
        if (ITextSelectPageView* tv = TextSelectViewOf(pv); ts && tv)
            ts->OnLButtonDblClk(tv, pt.x(), pt.y());
    }
    return 0;
}

BOOL CPE_HandTool::OnRButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (wnd)
        wnd->StopWindowTimer(qx::view::kTimerHover);
    if (fullScreen() && !pointInSelection(pv, pt) && wnd)
        wnd->StartWindowTimer(qx::view::kTimerHandPrev, 0);
    return 1;
}

BOOL CPE_HandTool::OnRButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv || !pointInSelection(pv, pt))
        return 0;
    IReader_TextSelectTool* ts = textSelectOf(pv);
    if (ITextSelectPageView* tv = TextSelectViewOf(pv); ts && tv)
        ts->OnRButtonUp(tv, pt.x(), pt.y());
    return 1;
}

BOOL CPE_HandTool::OnMouseWheel(IPDE_PageView* pv, unsigned, short, const QPoint&)
{
    if (!m_textMode && !m_textDrag)
        setCursor(qx::view::PageWindowOf(pv), false);
    return 0;
}

BOOL CPE_HandTool::OnHover(IPDE_PageView* pv, const QPoint& pt)
{
    if (!pv)
        return 0;
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    void* obj = wnd ? wnd->HitTestPointer(pv, pt) : nullptr;
    // The guide handler answers with the page view itself; anything else is a link or annotation.
    if (obj && obj != pv)
        return 1;
    if (wnd && wnd->IsAutoScrollIndicatorShown())
        return 1;
    IReader_TextSelectTool* ts = textSelectOf(pv);
    ITextSelectPageView* tv = TextSelectViewOf(pv);
    if (!ts || !tv || !ts->IsTextAtPoint(tv, pt.x(), pt.y()) || CPE_PageWndInput::SpaceTool())
        return 1;
    if (m_dragging || m_textDrag)
        return 1;
    m_textMode = true;
    ts->OnMouseMove(tv, pt.x(), pt.y());
    return 1;
}

IPDE_SelectionHandler* CPE_HandTool::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName(QByteArrayLiteral("Text")) : nullptr;
}

IReader_MousePtHandler* CPE_HandTool::GetMousePtHandler()
{
    return m_app
        ? m_app->GetMousePtHandlerByName(QByteArrayLiteral("Annotation&TextLink&GuidesLine"))
        : nullptr;
}

// ---- Pointer handlers ----

void* CPE_LinkAndAnnotMousePtHandler::HitTest(IPDE_PageView* pv, const QPoint& pt)
{
    for (const char* name : {"Annotation", "TextLink", "GuidesLine"}) {
        IReader_MousePtHandler* h =
            m_app ? m_app->GetMousePtHandlerByName(QByteArray(name)) : nullptr;
        if (!h || h == this)
            continue;
        if (void* obj = h->HitTest(pv, pt)) {
            m_lastObject = obj;
            m_lastKind = name;
            return obj;
        }
    }
    return nullptr;
}

IReader_MousePtHandler* CPE_LinkAndAnnotMousePtHandler::handlerFor(IPDE_PageView* pv, void* obj)
{
    QByteArray kind = "GuidesLine";
    if (obj && obj != pv && obj == m_lastObject)
        kind = m_lastKind;
    IReader_MousePtHandler* h = m_app ? m_app->GetMousePtHandlerByName(kind) : nullptr;
    return h == this ? nullptr : h;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnLButtonDown(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnLButtonDown(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnLButtonUp(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnLButtonUp(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnLButtonDblClk(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnLButtonDblClk(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnMouseMove(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnMouseMove(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnRButtonDown(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnRButtonDown(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnRButtonUp(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnRButtonUp(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnRButtonDblClk(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnRButtonDblClk(pv, obj, flags, pt) : 0;
}

BOOL CPE_LinkAndAnnotMousePtHandler::OnMouseWheel(
    IPDE_PageView* pv, void* obj, unsigned flags, short delta, const QPoint& pt)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    return h ? h->OnMouseWheel(pv, obj, flags, delta, pt) : 0;
}

void CPE_LinkAndAnnotMousePtHandler::OnMouseEnter(IPDE_PageView* pv, void* obj)
{
    m_enteredObject = obj;
    m_enteredKind = obj && obj != pv && obj == m_lastObject ? m_lastKind : "GuidesLine";
    if (IReader_MousePtHandler* h = handlerFor(pv, obj))
        h->OnMouseEnter(pv, obj);
}

void CPE_LinkAndAnnotMousePtHandler::OnMouseLeave(IPDE_PageView* pv, void* obj)
{
    IReader_MousePtHandler* h = handlerFor(pv, obj);
    if (obj && obj == m_enteredObject) {
        h = m_app ? m_app->GetMousePtHandlerByName(m_enteredKind) : nullptr;
        if (h == this)
            h = nullptr;
    }
    m_enteredObject = nullptr;
    if (h)
        h->OnMouseLeave(pv, obj);
}

void* CPE_TextLinkMousePtHandler::HitTest(IPDE_PageView* pv, const QPoint& pt)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    return wnd ? wnd->TextLinkAt(pv, pt) : nullptr;
}

BOOL CPE_TextLinkMousePtHandler::OnLButtonDown(
    IPDE_PageView* pv, void* obj, unsigned, const QPoint&)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (!obj || !wnd)
        return 0;
    wnd->SetWindowCursor(qx::view::kCursorLink);
    return 1;
}

BOOL CPE_TextLinkMousePtHandler::OnMouseMove(
    IPDE_PageView* pv, void* obj, unsigned flags, const QPoint& pt)
{
    return OnLButtonDown(pv, obj, flags, pt);
}

BOOL CPE_TextLinkMousePtHandler::OnLButtonUp(
    IPDE_PageView* pv, void* obj, unsigned, const QPoint& pt)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    return obj && wnd ? wnd->RunTextLink(pv, obj, pt) : 0;
}

void* CPE_GuidesLinkMousePtHandler::HitTest(IPDE_PageView* pv, const QPoint&)
{
    return pv;
}

BOOL CPE_GuidesLinkMousePtHandler::OnLButtonDown(
    IPDE_PageView* pv, void* obj, unsigned, const QPoint& pt)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    return obj && wnd && wnd->BeginGuideDrag(pv, pt) ? 1 : 0;
}

BOOL CPE_GuidesLinkMousePtHandler::OnMouseMove(
    IPDE_PageView* pv, void* obj, unsigned, const QPoint& pt)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (!obj || !wnd)
        return 0;
    if (wnd->IsGuideDragging()) {
        wnd->MoveGuideTo(pv, pt);
        return 1;
    }
    if (!wnd->IsGuideNear(pv, pt))
        return 0;
    wnd->SetWindowCursor(qx::view::kCursorGuide);
    return 1;
}

BOOL CPE_GuidesLinkMousePtHandler::OnLButtonUp(
    IPDE_PageView* pv, void* obj, unsigned, const QPoint& pt)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (!obj || !wnd || !wnd->IsGuideDragging())
        return 0;
    wnd->SetMouseCapture(false);
    wnd->DropGuide(pv, pt);
    if (auto* widget = dynamic_cast<QWidget*>(wnd))
        widget->update();
    return 1;
}
