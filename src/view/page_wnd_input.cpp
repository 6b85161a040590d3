/*
 * Turns Qt events into button, move, wheel and key handlers and offers each input to a chain of
 * takers until one consumes it. The usual order is the host's input dispatcher, the document's
 * capture or selection handler, the object under the pointer, the current tool and last the
 * window's own scrolling and shortcuts. While a tool is tracking a drag, the steps before it are
 * skipped. Pressed and hovered page views are kept between events as plain pointers, so they must
 * be reported through ForgetPageView before they go away. The state of the space key is shared by
 * the whole process.
 */
#include "view/page_wnd_input.h"

#include "host/app.h"
#include "host/doc_view.h"
#include "host/host_services.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_record.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

using qx::view::KeyMsg;
using qx::view::MouseMsg;

namespace {

// Process-wide, shared by all page windows.
IPDE_Tool* s_spaceTool = nullptr;
bool s_spacePressed = false;
std::int64_t s_spacePressTime = 0;

std::function<std::int64_t()>& clockFn()
{
    static std::function<std::int64_t()> fn;
    return fn;
}

std::int64_t now()
{
    // A clock set through SetClock replaces the steady one; both count in milliseconds. An empty
    // function brings the steady clock back.
    if (clockFn())
        return clockFn()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

BOOL dispatchDocView(IPE_HostInput* input, MouseMsg msg, IPDE_PageView* pv, unsigned flags,
    short delta, const QPoint& pt)
{
    // Without a page view the dispatcher is not asked, so input beside the pages moves on to the
    // capture handler.
    if (!input || !pv)
        return 0;
    switch (msg) {
    case MouseMsg::LButtonDown:
        return input->DispatchLButtonDown(pv, flags, pt);
    case MouseMsg::LButtonUp:
        return input->DispatchLButtonUp(pv, flags, pt);
    case MouseMsg::LButtonDblClk:
        return input->DispatchLButtonDblClk(pv, flags, pt);
    case MouseMsg::MouseMove:
        return input->DispatchMouseMove(pv, flags, pt);
    case MouseMsg::RButtonDown:
        return input->DispatchRButtonDown(pv, flags, pt);
    case MouseMsg::RButtonUp:
        return input->DispatchRButtonUp(pv, flags, pt);
    case MouseMsg::RButtonDblClk:
        return input->DispatchRButtonDblClk(pv, flags, pt);
    case MouseMsg::Wheel:
        return input->DispatchMouseWheel(pv, flags, delta, pt);
    }
    return 0;
}

BOOL forwardPointer(IPE_HostInput* input, MouseMsg msg, IPDE_PageView* pv, void* obj,
    unsigned flags, short delta, const QPoint& pt)
{
    if (!input)
        return 0;
    switch (msg) {
    case MouseMsg::LButtonDown:
        return input->ForwardLButtonDown(pv, obj, flags, pt);
    case MouseMsg::LButtonUp:
        return input->ForwardLButtonUp(pv, obj, flags, pt);
    case MouseMsg::LButtonDblClk:
        return input->ForwardLButtonDblClk(pv, obj, flags, pt);
    case MouseMsg::MouseMove:
        return input->ForwardMouseMove(pv, obj, flags, pt);
    case MouseMsg::RButtonDown:
        return input->ForwardRButtonDown(pv, obj, flags, pt);
    case MouseMsg::RButtonUp:
        return input->ForwardRButtonUp(pv, obj, flags, pt);
    case MouseMsg::RButtonDblClk:
        return input->ForwardRButtonDblClk(pv, obj, flags, pt);
    case MouseMsg::Wheel:
        return input->ForwardMouseWheel(pv, obj, flags, delta, pt);
    }
    return 0;
}

// Only the left and right buttons and Shift and Ctrl have a flag here; other buttons and Alt leave
// the value unchanged.
unsigned mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned f = 0;
    if (buttons & Qt::LeftButton)
        f |= qx::view::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= qx::view::MK_RBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= qx::view::MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= qx::view::MK_CONTROL;
    return f;
}

}  // namespace

void* IPE_PageWndInputHost::HitTestPointer(IPDE_PageView* pv, const QPoint& pt)
{
    IPE_HostInput* input = qx::host::HostInput(GetApp());
    // While automatic scrolling runs no object is hit, so pointer input goes past annotations and
    // the like to the tool.
    if (!pv || !input || IsAutoScrollRunning())
        return nullptr;
    IReader_MousePtHandler* handler = input->GetCurrentMousePtHandler();
    return handler ? handler->HitTest(pv, pt) : nullptr;
}

IPDE_Tool* CPE_PageWndInput::currentTool()
{
    IPDE_App* app = m_host->GetApp();
    return app ? app->GetCurrentTool() : nullptr;
}

bool CPE_PageWndInput::toolTracking()
{
    IPDE_Tool* tool = currentTool();
    return tool && tool->IsTracking();
}

// Offers a mouse message to the dispatcher, then to the capture handler, then to the object under
// the pointer, and stops at the first that takes it. On false the caller normally hands the
// message to the current tool, so each message has at most one taker.
bool CPE_PageWndInput::dispatchChain(
    MouseMsg msg, IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt, bool askHitTest)
{
    IPDE_App* app = m_host->GetApp();
    if (dispatchDocView(qx::host::HostInput(app), msg, pv, flags, delta, pt))
        return true;
    IPDE_PEDocument* doc = m_host->GetDocument();
    if (doc) {
        if (void* captured = doc->GetCapture()) {
            if (m_host->OfferToCaptureHandler(msg, pv, captured, flags, delta, pt))
                return true;
        }
    }
    if (askHitTest && pv) {
        // Once an object is hit, its answer is the answer of the chain.
        if (void* obj = m_host->HitTestPointer(pv, pt))
            return forwardPointer(qx::host::HostInput(app), msg, pv, obj, flags, delta, pt);
    }
    return false;
}

// Closes an open drop-down list when the press lands on another annotation. True means the press
// is used up, and the caller must then also swallow the matching release. Only the first page view
// found with an open list is considered.
bool CPE_PageWndInput::dismissDropDown(IPDE_PageView* pv, const QPoint& pt)
{
    IPDE_App* app = m_host->GetApp();
    auto* drawer = app ? dynamic_cast<IPE_AnnotViewDrawer*>(app->GetAnnotHandlerMgr()) : nullptr;
    IPDE_DocView* view = m_host->GetDocView();
    if (!drawer || !view)
        return false;
    for (int i = 0; i < view->CountVisiblePageViews(); ++i) {
        IPDE_PageView* each = view->GetVisiblePageView(i);
        qx::pdfcore::IntRect box;
        CReader_Annot* owner = each ? drawer->GetOpenDropDown(each, &box) : nullptr;
        if (!owner)
            continue;
        // The left and top edges belong to the list, the right and bottom ones do not. A press
        // inside the list is left to its owner.
        if (each == pv && pt.x() >= box.x0 && pt.x() < box.x1 && pt.y() >= box.y0 &&
            pt.y() < box.y1)
            return false;
        // On the bare page the press goes on: the tool takes the focus from the field, which
        // closes the list and keeps what it shows.
        if (!pv || !pv->GetAnnotAtPoint(pt.x(), pt.y(), nullptr))
            return false;
        drawer->CloseDropDown(each, owner);
        return true;
    }
    return false;
}

void CPE_PageWndInput::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    m_leftPressDismissed = false;
    m_host->UpdateMainFrame();
    // A left press is ignored while the right button is held, and also when it arrives from within
    // OnLButtonUp.
    if (m_host->IsButtonDown(qx::view::MK_RBUTTON) || m_inButtonUp)
        return;
    m_pressPoint = pt;
    m_leftDown = true;
    m_host->TakeFocus();
    // With the indicator up, a press only ends automatic scrolling and never reaches a tool.
    if (m_host->IsAutoScrollIndicatorShown()) {
        m_host->DismissAutoScroll();
        return;
    }
    m_host->SetActiveDocView();
    IPDE_PageView* pv = m_host->PageViewAtPoint(pt);
    m_leftPressDismissed = !toolTracking() && dismissDropDown(pv, pt);
    if (m_leftPressDismissed) {
        // Marks the coming release as belonging to this press, so that OnLButtonUp drops it and no
        // tool sees a release without its press.
        m_dismissedButtons |= qx::view::MK_LBUTTON;
        m_leftDown = false;
        return;
    }
    m_pressedView = pv;
    IPDE_Tool* tool = currentTool();
    bool handled = false;
    if (!toolTracking()) {
        handled = dispatchChain(MouseMsg::LButtonDown, pv, flags, 0, pt, true);
        IPDE_PEDocument* doc = m_host->GetDocument();
        // For this form type the handlers may have replaced the page views, so one the document no
        // longer recognises must not be passed to the tool.
        if (pv && doc && doc->GetXFAType() == 1 && !doc->IsValidPageView(pv))
            pv = nullptr;
    }
    if (!handled && pv && tool)
        tool->OnLButtonDown(pv, flags, pt);
    // The button may have come up while the handlers ran. Capturing then would hold the mouse with
    // no release to end it, so the current state is asked.
    if (m_host->IsButtonDown(qx::view::MK_LBUTTON))
        m_host->SetMouseCapture(true);
    else
        m_leftDown = false;
    // A click pauses running automatic scrolling and resumes a paused one.
    if (m_host->IsAutoScrollPaused())
        m_host->ResumeAutoScroll();
    else if (m_host->IsAutoScrollRunning())
        m_host->PauseAutoScroll();
}

void CPE_PageWndInput::OnLButtonUp(unsigned flags, const QPoint& pt)
{
    if (m_host->IsButtonDown(qx::view::MK_RBUTTON))
        return;
    if (m_dismissedButtons & qx::view::MK_LBUTTON) {
        m_dismissedButtons &= ~qx::view::MK_LBUTTON;
        m_leftDown = false;
        return;
    }
    // Set until the release has been dealt with, so that a press delivered meanwhile is turned
    // away by OnLButtonDown.
    m_inButtonUp = true;
    m_host->SetMouseCapture(false);
    m_leftDown = false;
    if (m_host->IsAutoScrollPaused())
        m_host->ResumeAutoScroll();
    if (IPDE_Tool* tool = currentTool()) {
        if (m_pressedView) {
            IPDE_PageView* at = m_host->PageViewAtPoint(pt);
            // A release beside the pages goes to the page view that was pressed, so that a drag is
            // always brought to an end.
            IPDE_PageView* pv = at ? at : m_pressedView;
            bool handled = false;
            if (!tool->IsTracking())
                handled = dispatchChain(MouseMsg::LButtonUp, pv, flags, 0, pt, true);
            if (!handled)
                tool->OnLButtonUp(pv, flags, pt);
        }
        // The tool may have been switched by the release.
        if (IPDE_Tool* now = currentTool(); now && now->KeepsMouseCapture())
            m_host->SetMouseCapture(true);
    }
    m_inButtonUp = false;
}

void CPE_PageWndInput::OnLButtonDblClk(unsigned flags, const QPoint& pt)
{
    if (!m_host->ClientRect().contains(pt))
        return;
    // Qt sends a double click in place of the second press. When the first press only closed a
    // list, treating this one as a double click would act on a press the tool never saw.
    if (m_leftPressDismissed) {
        // Its first press only closed a list: this one is a press of its own.
        OnLButtonDown(flags, pt);
        return;
    }
    IPDE_PageView* pv = m_host->PageViewAtPoint(pt);
    if (!toolTracking() && dismissDropDown(pv, pt)) {
        m_dismissedButtons |= qx::view::MK_LBUTTON;
        return;
    }
    m_pressedView = pv;
    IPDE_Tool* tool = currentTool();
    bool handled = false;
    if (!toolTracking())
        handled = dispatchChain(MouseMsg::LButtonDblClk, pv, flags, 0, pt, true);
    if (!handled && pv && tool)
        tool->OnLButtonDblClk(pv, flags, pt);
}

void CPE_PageWndInput::OnRButtonDown(unsigned flags, const QPoint& pt)
{
    m_rightDown = true;
    if (m_host->IsAutoScrollRunning())
        m_host->PauseAutoScroll();
    IPDE_PageView* pv = m_host->PageViewAtPoint(pt);
    if (!toolTracking() && dismissDropDown(pv, pt)) {
        m_dismissedButtons |= qx::view::MK_RBUTTON;
        return;
    }
    // A press beside the pages leaves the earlier view in place.
    if (pv)
        m_rightPressedView = pv;
    IPDE_Tool* tool = currentTool();
    bool handled = false;
    if (!toolTracking())
        handled = dispatchChain(MouseMsg::RButtonDown, pv, flags, 0, pt, true);
    if (!handled && pv && tool)
        tool->OnRButtonDown(pv, flags, pt);
    m_host->SetMouseCapture(true);
}

void CPE_PageWndInput::OnRButtonUp(unsigned flags, const QPoint& pt)
{
    // Capture is released before the handlers run, and before the early return for a dismissed
    // press, so that neither path can leave it set.
    m_rightDown = false;
    m_host->SetMouseCapture(false);
    if (m_dismissedButtons & qx::view::MK_RBUTTON) {
        m_dismissedButtons &= ~qx::view::MK_RBUTTON;
        return;
    }
    IPDE_Tool* tool = currentTool();
    if (m_rightPressedView) {
        IPDE_PageView* at = m_host->PageViewAtPoint(pt);
        IPDE_PageView* pv = at ? at : m_rightPressedView;
        // A tracking tool gets the release directly. If it declines, the page menu opens, except
        // for the "TouchUp Objects" tool, where the method ends at once.
        if (tool && tool->IsTracking()) {
            if (!tool->OnRButtonUp(pv, flags, pt)) {
                if (tool->GetName() == "TouchUp Objects")
                    return;
                m_host->ShowPageContextMenu(pt);
            }
        } else {
            bool handled = dispatchChain(MouseMsg::RButtonUp, pv, flags, 0, pt, true);
            if (!handled && tool)
                handled = tool->OnRButtonUp(pv, flags, pt);
            // The page menu is the last resort: it opens only when the chain and the tool have
            // both declined the release.
            if (!handled)
                m_host->ShowPageContextMenu(pt);
        }
    }
    // The tool is fetched again because the release may have switched it.
    if (IPDE_Tool* now = currentTool(); now && now->KeepsMouseCapture())
        m_host->SetMouseCapture(true);
}

void CPE_PageWndInput::OnRButtonDblClk(unsigned flags, const QPoint& pt)
{
    IPDE_PageView* pv = m_host->PageViewAtPoint(pt);
    if (pv)
        m_rightPressedView = pv;
    IPDE_Tool* tool = currentTool();
    bool handled = false;
    if (!toolTracking())
        handled = dispatchChain(MouseMsg::RButtonDblClk, pv, flags, 0, pt, true);
    if (!handled && pv && tool)
        tool->OnRButtonDblClk(pv, flags, pt);
}

void CPE_PageWndInput::SetHoveredPageView(IPDE_PageView* pv)
{
    if (pv == m_hoveredView)
        return;
    IPDE_PageView* previous = m_hoveredView;
    // Stored before the tool is told, so that a nested call made from OnMouseLeave already finds
    // the new view and does not repeat the notice.
    m_hoveredView = pv;
    if (previous) {
        if (IPDE_Tool* tool = currentTool())
            tool->OnMouseLeave(previous);
    }
}

void CPE_PageWndInput::setHoverRecord(IReader_MousePtHandler* handler, void* obj, IPDE_PageView* pv)
{
    // Moving within the same object only refreshes the page view, so the handler gets one enter
    // and one leave per visit instead of one pair for each move.
    if (obj == m_hover.object && handler == m_hover.handler) {
        m_hover.pageView = pv;
        return;
    }
    // The record is replaced before the callbacks run, and they use the copy. The old object is
    // told to leave before the new one is entered.
    const HoverRecord old = m_hover;
    m_hover = {handler, obj, pv};
    if (old.handler && old.object)
        old.handler->OnMouseLeave(old.pageView, old.object);
    if (handler)
        handler->OnMouseEnter(pv, obj);
}

void CPE_PageWndInput::ClearHoverRecord()
{
    const HoverRecord old = m_hover;
    m_hover = {};
    if (old.handler && old.object)
        old.handler->OnMouseLeave(old.pageView, old.object);
}

// Drops only the pressed page views; the hovered view and the hover record stay.
void CPE_PageWndInput::ResetHoverState()
{
    m_pressedView = nullptr;
    m_rightPressedView = nullptr;
}

// Removes each reference to a page view that is going away. The hover record is cleared without
// OnMouseLeave, which would otherwise be handed that view.
void CPE_PageWndInput::ForgetPageView(IPDE_PageView* pv)
{
    if (m_pressedView == pv)
        m_pressedView = nullptr;
    if (m_rightPressedView == pv)
        m_rightPressedView = nullptr;
    if (m_hoveredView == pv)
        m_hoveredView = nullptr;
    if (m_hover.pageView == pv)
        m_hover = {};
}

// Unlike ForgetPageView, this still sends OnMouseLeave with the object, so it must be called while
// the object is alive.
void CPE_PageWndInput::ForgetObject(void* object)
{
    if (object && m_hover.object == object)
        ClearHoverRecord();
}

bool CPE_PageWndInput::IsToolTracking()
{
    IPDE_Tool* tool = currentTool();
    return tool && tool->IsTracking();
}

void CPE_PageWndInput::OnMouseMove(unsigned flags, const QPoint& pt)
{
    m_lastMoveFlags = flags;
    m_lastMovePoint = pt;
    m_mouseTracked = true;
    m_host->OnPointerPosition(pt);
    IPDE_PageView* at = m_host->PageViewAtPoint(pt);
    // Done before the tool is looked at, so that hovering follows the pointer even when the move
    // itself has no taker.
    SetHoveredPageView(at);
    IPDE_Tool* tool = currentTool();
    if (!tool)
        return;
    if (tool->IsTracking()) {
        IPDE_PageView* target = at;
        if (IPDE_PageView* ref = at ? at : m_pressedView) {
            qx::pdfcore::IntRect cell;
            ref->GetPageCellRect(cell);
            if (!cell.isEmpty()) {
                // A drag that leaves a page sideways stays with the page at that height: in a cell
                // from 100 to 500, a pointer at x = 620 is looked up at 500 with the same y. The
                // tool still receives the true pointer position.
                const QPoint clamped(std::clamp(pt.x(), cell.x0, cell.x1), pt.y());
                if (IPDE_PageView* c = m_host->PageViewAtPoint(clamped))
                    target = c;
            }
        }
        if (!target)
            target = m_pressedView;
        if (target)
            tool->OnMouseMove(target, flags, pt);
    } else {
        IPDE_PageView* pv = at ? at : m_pressedView;
        IPE_HostInput* input = qx::host::HostInput(m_host->GetApp());
        // These are the steps of dispatchChain written out, because the result of the hit test is
        // also needed for the hover record.
        bool handled = pv && dispatchDocView(input, MouseMsg::MouseMove, pv, flags, 0, pt);
        if (!handled) {
            IPDE_PEDocument* doc = m_host->GetDocument();
            if (void* captured = doc ? doc->GetCapture() : nullptr)
                handled =
                    m_host->OfferToCaptureHandler(MouseMsg::MouseMove, pv, captured, flags, 0, pt);
        }
        if (!handled && pv) {
            if (void* obj = m_host->HitTestPointer(pv, pt)) {
                IReader_MousePtHandler* handler =
                    input ? input->GetCurrentMousePtHandler() : nullptr;
                handled = forwardPointer(input, MouseMsg::MouseMove, pv, obj, flags, 0, pt);
                setHoverRecord(handler, obj, pv);
            } else {
                // Reached only when neither the dispatcher nor the capture handler took the move;
                // if one did, the hover record stays as it was.
                ClearHoverRecord();
            }
        }
        if (!handled && pv)
            tool->OnMouseMove(pv, flags, pt);
    }
    updatePageSizeTip(pt);
}

// The format must take two doubles and a string, in that order. Unit 0 leaves width and height as
// passed in, and without an app the unit name is empty.
QString CPE_PageWndInput::FormatPageSize(
    IPDE_App* app, float width, float height, const char* format)
{
    int unit = 0;
    QString name;
    if (app) {
        unit = app->GetUnitType();
        if (unit != 0) {
            width = app->ConvertUnits(width, 0, unit);
            height = app->ConvertUnits(height, 0, unit);
        }
        app->GetUnitName(name, unit);
    }
    QString text =
        QString::asprintf(format, double(width), double(height), name.toUtf8().constData());
    // Done on the finished text, because asprintf writes the decimal point itself.
    if (app)
        app->LocalizeDecimalSeparator(&text, 0);
    return text;
}

void CPE_PageWndInput::updatePageSizeTip(const QPoint& pt)
{
    const QRect client = m_host->ClientRect();
    const int left = client.left();
    const int width = client.width();
    const int height = client.height();
    const int bottom = client.top() + height;
    // The region is the lower left corner, a quarter of the window each way. In a client area of
    // 800 by 600 at the origin it is x from 0 to 200 and y from 450 to 600. Dividing before
    // multiplying adds the remainder to the region: a width of 803 gives 203.
    const bool inRegion = pt.x() >= left && pt.x() <= left + width - (width / 4) * 3 &&
        pt.y() >= bottom - height / 4 && pt.y() <= bottom;
    float w = 0, h = 0;
    if (inRegion && !m_leftDown && !m_host->IsPageSizeTipSuppressed() &&
        m_host->CurrentPageSize(&w, &h)) {
        m_host->ShowPageSizeTip(FormatPageSize(m_host->GetApp(), w, h, "%.2f * %.2f %s"),
            QRect(left + 10, bottom - 25, 200, 24));
    } else if (m_host->IsPageSizeTipShown()) {
        m_host->HidePageSizeTip();
    }
}

void CPE_PageWndInput::OnMouseLeave()
{
    m_mouseTracked = false;
    IPE_HostInput* input = qx::host::HostInput(m_host->GetApp());
    // While nesting is active, the pointer leaving the window does not count as leaving the
    // hovered page or object.
    if (!input || !input->IsNestingActive()) {
        SetHoveredPageView(nullptr);
        ClearHoverRecord();
    }
    m_host->HidePageSizeTip();
}

BOOL CPE_PageWndInput::OnMouseWheel(unsigned flags, short delta, const QPoint& screenPt)
{
    // A focused child under the pointer keeps the wheel to itself, so the page does not scroll
    // beneath it. The result is 1 on every path, whether or not something moved.
    if (m_host->IsChildFocusedAt(screenPt))
        return 1;
    if (m_host->IsGuideDragging())
        return 1;
    const QPoint pt = m_host->MapFromScreen(screenPt);
    IPDE_PageView* pv = m_host->PageViewAtPoint(pt);
    IPDE_Tool* tool = currentTool();
    if (!toolTracking()) {
        IPDE_App* app = m_host->GetApp();
        if (dispatchDocView(qx::host::HostInput(app), MouseMsg::Wheel, pv, flags, delta, pt))
            return 1;
        IPDE_PEDocument* doc = m_host->GetDocument();
        if (void* captured = doc ? doc->GetCapture() : nullptr) {
            if (m_host->OfferToCaptureHandler(MouseMsg::Wheel, pv, captured, flags, delta, pt))
                return 1;
        }
        // Beside the pages the wheel scrolls or zooms directly, without asking the tool.
        if (!pv) {
            HandleWheel(flags, delta, pt);
            return 1;
        }
        if (void* obj = m_host->HitTestPointer(pv, pt)) {
            if (forwardPointer(
                    qx::host::HostInput(app), MouseMsg::Wheel, pv, obj, flags, delta, pt))
                return 1;
        }
    }
    if (!tool || !tool->OnMouseWheel(pv, flags, delta, pt))
        HandleWheel(flags, delta, pt);
    return 1;
}

void CPE_PageWndInput::HandleWheel(unsigned flags, short delta, const QPoint& pt)
{
    if (flags & qx::view::MK_CONTROL) {
        m_host->ZoomAtPoint(delta > 0, pt);
        return;
    }
    // A line count of -1 means one whole client height per event, whatever the size of delta.
    if (m_wheelLines == -1) {
        const int page = m_host->ClientRect().height();
        m_host->WheelScroll(delta <= 0 ? -page : page);
        return;
    }
    // The division is in integers and comes first: a delta of 120 with 3 lines gives 3 * 20 = 60,
    // and one between -5 and 5 gives no movement.
    m_host->WheelScroll(m_wheelLines * (delta / 6));
}

void CPE_PageWndInput::OnKeyDown(int key, unsigned flags)
{
    // The Insert key's toggle state, as the edit widgets read it from the platform handler.
    if (key == Qt::Key_Insert)
        CPDE_SystemHandler::ToggleInsertKey();
    IPDE_Tool* tool = currentTool();
    // A tool in the middle of a drag gets keys first, so that the dispatcher and the selected
    // object cannot act on them.
    if (!toolTracking()) {
        IPE_HostInput* input = qx::host::HostInput(m_host->GetApp());
        if (input && input->DispatchKeyDown(m_host->GetDocView(), unsigned(key), flags))
            return;
        IPDE_PEDocument* doc = m_host->GetDocument();
        if (void* focused = doc ? doc->GetSelection() : nullptr) {
            if (m_host->OfferToSelectionHandler(KeyMsg::KeyDown, focused, unsigned(key), flags))
                return;
        }
    }
    if (tool && tool->OnKeyDown(unsigned(key), flags))
        return;
    HandleKeyDown(key, flags);
}

void CPE_PageWndInput::OnKeyUp(int key, unsigned flags)
{
    IPDE_Tool* tool = currentTool();
    bool handled = false;
    if (!toolTracking()) {
        IPE_HostInput* input = qx::host::HostInput(m_host->GetApp());
        handled = input && input->DispatchKeyUp(m_host->GetDocView(), unsigned(key), flags);
        IPDE_PEDocument* doc = m_host->GetDocument();
        if (!handled) {
            if (void* focused = doc ? doc->GetSelection() : nullptr)
                handled =
                    m_host->OfferToSelectionHandler(KeyMsg::KeyUp, focused, unsigned(key), flags);
        }
    }
    if (!handled)
        handled = tool && tool->OnKeyUp(unsigned(key), flags);
    if (!handled)
        HandleSpaceKey(false, key);
    // Runs even when a handler took the release. HandleSpaceKey declines while automatic scrolling
    // is running or paused, so here the space key toggles the pause instead of turning a page.
    if (key == Qt::Key_Space) {
        if (m_host->IsAutoScrollRunning())
            m_host->PauseAutoScroll();
        else if (m_host->IsAutoScrollPaused())
            m_host->ResumeAutoScroll();
    }
}

void CPE_PageWndInput::OnChar(unsigned ch, int repeat, unsigned flags)
{
    IPDE_Tool* tool = currentTool();
    if (!toolTracking()) {
        IPE_HostInput* input = qx::host::HostInput(m_host->GetApp());
        if (input && input->DispatchChar(m_host->GetDocView(), ch, flags))
            return;
        IPDE_PEDocument* doc = m_host->GetDocument();
        if (void* focused = doc ? doc->GetSelection() : nullptr) {
            if (m_host->OfferToSelectionHandler(KeyMsg::Char, focused, ch, flags))
                return;
        }
    }
    // Handlers above see the character once; only the tool gets it repeat times.
    for (int i = 0; tool && i < repeat; ++i)
        tool->OnChar(ch, flags);
}

bool CPE_PageWndInput::HandleKeyDown(int key, unsigned flags)
{
    // The order sets the priority: automatic scrolling can claim keys that would otherwise
    // navigate, and Delete removes the selected guide only if no accelerator uses it.
    if (m_host->HandleAutoScrollKey(key))
        return true;
    if (HandleNavigationKey(key, flags))
        return true;
    if (HandleSpaceKey(true, key))
        return true;
    if (m_host->HandleAccelerator(key, flags))
        return true;
    return key == Qt::Key_Delete && m_host->DeleteSelectedGuide();
}

bool CPE_PageWndInput::HandleNavigationKey(int key, unsigned flags)
{
    (void)flags;
    const bool ctrl = m_host->IsKeyDown(Qt::Key_Control);
    const bool shift = m_host->IsKeyDown(Qt::Key_Shift);
    const bool alt = m_host->IsKeyDown(Qt::Key_Alt);
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (ctrl || alt)
            return false;
        if (key == Qt::Key_PageUp)
            m_host->PageUp();
        else
            m_host->PageDown();
        break;
    case Qt::Key_End:
    case Qt::Key_Home:
        // The command is only posted and the method still returns false, so the space and
        // accelerator steps of HandleKeyDown see Home and End too.
        if (ctrl && !shift && !alt)
            m_host->PostViewCommand(key == Qt::Key_End ? 3255 : 3252);
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right scroll only with Shift alone; otherwise they stay free for the later
        // steps. Up and Down scroll with any modifiers.
        if (!shift || ctrl || alt)
            return false;
        m_host->ScrollBy(
            key == Qt::Key_Left ? -m_host->HorizontalStep() : m_host->HorizontalStep(), 0);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_host->ScrollBy(0, key == Qt::Key_Up ? -m_host->VerticalStep() : m_host->VerticalStep());
        break;
    default:
        return false;
    }
    m_host->UpdateScrollBars();
    return true;
}

bool CPE_PageWndInput::HandleSpaceKey(bool down, int key)
{
    if (key != Qt::Key_Space)
        return false;
    if (m_host->IsAutoScrollRunning() || m_host->IsAutoScrollPaused())
        return false;
    IPDE_App* app = m_host->GetApp();
    IPE_HostInput* input = qx::host::HostInput(app);
    if (down) {
        // Key repeat delivers further presses while the key is held. Only the first one sets the
        // time, or a long hold would end up looking like a tap.
        if (!s_spacePressed) {
            s_spacePressed = true;
            s_spacePressTime = now();
        }
        IPDE_Tool* tool = currentTool();
        // Nothing to switch or remember when the Hand tool is already current. This also covers
        // repeated presses after the switch, which would otherwise store Hand as the tool to
        // return to.
        if (tool && tool->GetName() == "Hand")
            return true;
        m_spaceHeld = true;
        s_spaceTool = tool;
        if (input)
            input->SwitchTool(app->GetToolByName(QByteArrayLiteral("Hand")), 1);
        return true;
    }
    // A short press counts as a tap and turns the page, backwards with Shift. HandleNavigationKey
    // checks the modifiers again, so with Ctrl or Alt held nothing moves.
    if (s_spacePressed && now() - s_spacePressTime < qx::view::kSpaceTapMs) {
        const bool shift = m_host->IsKeyDown(Qt::Key_Shift);
        HandleNavigationKey(shift ? Qt::Key_PageUp : Qt::Key_PageDown,
            shift ? qx::view::kScanPageUp : qx::view::kScanPageDown);
    }
    s_spacePressed = false;
    s_spacePressTime = 0;
    // Null when the Hand tool was current at the press, in which case there is no tool to go back
    // to.
    if (s_spaceTool) {
        if (input)
            input->SwitchTool(s_spaceTool, 1);
        s_spaceTool = nullptr;
    }
    m_spaceHeld = false;
    return true;
}

IPDE_Tool* CPE_PageWndInput::SpaceTool()
{
    return s_spaceTool;
}

// Forgets the key's state without switching back to the remembered tool.
void CPE_PageWndInput::ResetSpaceState()
{
    s_spaceTool = nullptr;
    s_spacePressed = false;
    s_spacePressTime = 0;
}

void CPE_PageWndInput::SetClock(std::function<std::int64_t()> clock)
{
    clockFn() = std::move(clock);
}

bool CPE_PageWndInput::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pt = e->position().toPoint();
        // On a release, Qt's buttons() no longer contains the button that came up, so the flags of
        // a left release lack MK_LBUTTON.
        const unsigned flags = mouseFlags(e->buttons(), e->modifiers());
        const bool left = e->button() == Qt::LeftButton;
        const bool right = e->button() == Qt::RightButton;
        if (event->type() == QEvent::MouseMove)
            OnMouseMove(flags, pt);
        else if (event->type() == QEvent::MouseButtonPress && left)
            OnLButtonDown(flags, pt);
        else if (event->type() == QEvent::MouseButtonPress && right)
            OnRButtonDown(flags, pt);
        else if (event->type() == QEvent::MouseButtonRelease && left)
            OnLButtonUp(flags, pt);
        else if (event->type() == QEvent::MouseButtonRelease && right)
            OnRButtonUp(flags, pt);
        else if (event->type() == QEvent::MouseButtonDblClick && left)
            OnLButtonDblClk(flags, pt);
        else if (event->type() == QEvent::MouseButtonDblClick && right)
            OnRButtonDblClk(flags, pt);
        // Mouse events count as handled even for buttons with no branch above, such as the middle
        // one.
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        OnMouseWheel(mouseFlags(e->buttons(), e->modifiers()), short(e->angleDelta().y()),
            e->globalPosition().toPoint());
        return true;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        OnKeyDown(e->key(), e->nativeScanCode());
        const QString text = e->text();
        // Only printable text becomes a character, so Enter and Backspace arrive through OnKeyDown
        // alone.
        if (!text.isEmpty() && text.at(0).isPrint())
            OnChar(text.at(0).unicode(), 1, e->nativeScanCode());
        return true;
    }
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Key repeat also produces releases. Passing them on would turn a held space key into a
        // series of taps and switch the tool back and forth.
        if (!e->isAutoRepeat())
            OnKeyUp(e->key(), e->nativeScanCode());
        return true;
    }
    case QEvent::Leave:
        OnMouseLeave();
        return true;
    default:
        return false;
    }
}
