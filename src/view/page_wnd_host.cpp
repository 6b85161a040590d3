// CPE_Preview: what the input chain asks of its window: key and button state, the document's
// capture and selection handlers, the view's accelerators, the page context menu, the
// page-size tip and the ruler markers.
#include "view/page_wnd.h"

#include "host/app.h"
#include "host/handlers.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "platform/doc_message_ctrl.h"
#include "view/page_container.h"
#include "view/view.h"

#include <QApplication>
#include <QInputEvent>

using namespace qx::view;

namespace {

// Passes one mouse message to the matching method of the capture handler; a nonzero result means
// it was consumed.
BOOL offerCapture(IReader_CaptureHandler* h, MouseMsg msg, IPDE_PageView* pv, void* obj,
    unsigned flags, const QPoint& pt)
{
    switch (msg) {
    case MouseMsg::LButtonDown:
        return h->OnLButtonDown(pv, obj, flags, pt);
    case MouseMsg::LButtonUp:
        return h->OnLButtonUp(pv, obj, flags, pt);
    case MouseMsg::LButtonDblClk:
        return h->OnLButtonDblClk(pv, obj, flags, pt);
    case MouseMsg::MouseMove:
        return h->OnMouseMove(pv, obj, flags, pt);
    case MouseMsg::RButtonDown:
        return h->OnRButtonDown(pv, obj, flags, pt);
    case MouseMsg::RButtonUp:
        return h->OnRButtonUp(pv, obj, flags, pt);
    case MouseMsg::RButtonDblClk:
        return h->OnRButtonDblClk(pv, obj, flags, pt);
    case MouseMsg::Wheel:
        return 0;  // capture handlers take no wheel
    }
    return 0;
}

}  // namespace

// Records modifiers, buttons and pointer from the events themselves. IsKeyDown and
// HandleAccelerator answer from this record, so it has to be updated before the event is handled.
void CPE_Preview::noteInputState(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        auto* input = static_cast<QInputEvent*>(e);
        m_inputModifiers = input->modifiers();
        // Key events carry no button state, so the last known buttons are kept. The remaining
        // types in this case group all derive from QSinglePointEvent, which the cast relies on.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
            m_inputButtons = static_cast<QSinglePointEvent*>(e)->buttons();
        if (e->type() == QEvent::MouseMove)
            m_lastPointer = static_cast<QMouseEvent*>(e)->position().toPoint();
        break;
    }
    default:
        break;
    }
}

// Answers as of the last recorded input event, not from the live keyboard, and knows only the
// three modifiers; for another key it returns false.
bool CPE_Preview::IsKeyDown(int qtKey)
{
    const Qt::KeyboardModifiers mods = m_inputModifiers;
    switch (qtKey) {
    case Qt::Key_Control:
        return mods & Qt::ControlModifier;
    case Qt::Key_Shift:
        return mods & Qt::ShiftModifier;
    case Qt::Key_Alt:
        return mods & Qt::AltModifier;
    default:
        return false;
    }
}

bool CPE_Preview::IsChildFocusedAt(const QPoint& screenPt)
{
    QWidget* focused = QApplication::focusWidget();
    // The window itself does not count as a child. If it did, the wheel would stop working
    // whenever the page has the focus, because OnMouseWheel gives up when this returns true.
    if (!focused || focused == this || !isAncestorOf(focused))
        return false;
    return focused->rect().contains(focused->mapFromGlobal(screenPt));
}

void CPE_Preview::OnPointerPosition(const QPoint& pt)
{
    if (m_container)
        m_container->DrawRulerMarks(0, pt.x(), pt.y());
    // A drag held outside the window goes on scrolling while the pointer rests.
    if (!ClientRect().contains(pt) && m_input && m_input->IsToolTracking())
        startTimerOnce(kTimerDragScroll, kDragScrollMs);
    else
        stopTimer(kTimerDragScroll);
}

// The handler is looked up by the document's current handler name for each message, so a change of
// capture takes effect at once. False lets the input chain go on to its next step.
bool CPE_Preview::OfferToCaptureHandler(
    MouseMsg msg, IPDE_PageView* pv, void* captured, unsigned flags, short, const QPoint& pt)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = GetDocument();
    if (!app || !doc || !captured)
        return false;
    IReader_CaptureHandler* handler = app->GetCaptureHandlerByName(doc->GetCaptureHandlerName());
    return handler && offerCapture(handler, msg, pv, captured, flags, pt);
}

// The keyboard counterpart of OfferToCaptureHandler: the focused object goes to the handler named
// by the document, and false passes the key on to the tool.
bool CPE_Preview::OfferToSelectionHandler(KeyMsg msg, void* focused, unsigned key, unsigned flags)
{
    IPDE_App* app = GetApp();
    IPDE_PEDocument* doc = GetDocument();
    if (!app || !doc || !focused)
        return false;
    IPDE_SelectionHandler* handler = app->GetSelectionHandlerByName(doc->GetSelectionHandlerName());
    if (!handler)
        return false;
    switch (msg) {
    case KeyMsg::KeyDown:
        return handler->OnKeyDown(doc, focused, key, flags);
    case KeyMsg::KeyUp:
        return handler->OnKeyUp(doc, focused, key, flags);
    case KeyMsg::Char:
        return handler->OnChar(doc, focused, key, flags);
    }
    return false;
}

bool CPE_Preview::HandleAccelerator(int key, unsigned)
{
    // Uses the recorded modifiers; the flags argument is ignored.
    return m_view && m_view->HandleKey(key, m_inputModifiers);
}

void CPE_Preview::ShowPageContextMenu(const QPoint& pt)
{
    IPE_ViewFrame* frame = m_view ? m_view->GetChildFrame() : nullptr;
    // A view without a child frame falls back to the main frame; with neither, no menu appears.
    if (!frame)
        frame = qx::view::MainFrame();
    if (frame)
        frame->ShowPageContextMenu(mapToGlobal(pt));
}

bool CPE_Preview::pageSizeInPoints(int page, float* width, float* height)
{
    IPDE_PEDocument* doc = GetDocument();
    qx::pdfcore::Document* core = doc ? doc->GetPDFDocument() : nullptr;
    if (!core || page < 0 || page >= GetPageCount())
        return false;
    // Reading the box or the rotation may throw on a damaged page. Both are read before the
    // outputs are written, so a failure leaves the caller's values as they were.
    try {
        const qx::pdfcore::Rect box = qx::pdfcore::pageBox(*core, page, qx::pdfcore::PageBox::Crop);
        // The size is given as the page is displayed: a crop box of 612 by 792 with rotation 90
        // yields 792 by 612, while 180 changes nothing.
        const bool turned = qx::pdfcore::pageRotation(*core, page) % 180 != 0;
        *width = turned ? box.height() : box.width();
        *height = turned ? box.width() : box.height();
        return true;
    } catch (...) {
        return false;
    }
}

bool CPE_Preview::CurrentPageSize(float* width, float* height)
{
    return pageSizeInPoints(m_currentPage, width, height);
}

void CPE_Preview::ShowPageSizeTip(const QString& text, const QRect& rect)
{
    CPE_DocMessageCtrl* tip = m_pageSizeTip;
    if (!tip)
        return;
    tip->SetMessageText(text);
    tip->setGeometry(rect);
    tip->show();
    // Raised so that sibling widgets do not cover the tip.
    tip->raise();
    tip->update();
}

void CPE_Preview::HidePageSizeTip()
{
    if (m_pageSizeTip)
        m_pageSizeTip->hide();
}

bool CPE_Preview::IsPageSizeTipShown()
{
    return m_pageSizeTip && m_pageSizeTip->isVisible();
}

QString CPE_Preview::PageSizeTipText() const
{
    CPE_DocMessageCtrl* tip = m_pageSizeTip;
    return tip ? tip->MessageText() : QString();
}

void CPE_Preview::SetPageSizeText(int page)
{
    float w = 0, h = 0;
    CPE_DocMessageCtrl* tip = m_pageSizeTip;
    // When the page's size cannot be read, the tip keeps its former text.
    if (tip && pageSizeInPoints(page, &w, &h)) {
        tip->SetMessageText(CPE_PageWndInput::FormatPageSize(GetApp(), w, h, "%.2f X %.2f %s"));
        tip->update();
    }
}

CPE_DocViewImpl* CPE_Preview::GetViewDocView() const
{
    return m_view ? m_view->GetDocView() : nullptr;
}

void CPE_Preview::GoToPageInView(int page, const qx::pdfcore::Object* dest)
{
    if (m_view)
        m_view->GoToPage(page, dest);
}
