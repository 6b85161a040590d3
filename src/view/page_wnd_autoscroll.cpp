// The page window's part of automatic scrolling (the controller and indicator are in auto_scroll.cpp).
#include "host/app.h"
#include "host/host_services.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/auto_scroll.h"
#include "view/page_wnd.h"
#include "view/splitter.h"
#include "viewer/page_viewer.h"

#include <QWidget>

// Moves to the Hand tool before the controller starts, unless it is already current; scrolling
// starts even when there is no such tool. The controller is created on first use, which is why the
// other methods here treat a null m_autoScroll as "not scrolling".
void CPE_Preview::StartAutoScroll()
{
    if (!m_autoScroll)
        m_autoScroll = std::make_unique<AutoScrollController>(this);
    IPDE_App* app = GetApp();
    if (IPE_HostInput* input = qx::host::HostInput(app)) {
        IPDE_Tool* current = app->GetCurrentTool();
        if (!current || current->GetName() != QByteArrayLiteral("Hand"))
            if (IPDE_Tool* hand = app->GetToolByName(QByteArrayLiteral("Hand")))
                input->SwitchTool(hand, -1);
    }
    m_autoScroll->Start(0);
}

BOOL CPE_Preview::StopAutoScroll()
{
    return m_autoScroll ? m_autoScroll->Stop() : 0;
}

BOOL CPE_Preview::PauseAutoScroll()
{
    return m_autoScroll ? m_autoScroll->Pause() : 0;
}

BOOL CPE_Preview::ResumeAutoScroll()
{
    // Only a paused controller (state 1) is started again; a stopped one is left alone, unlike in
    // StartAutoScroll.
    return m_autoScroll && m_autoScroll->state == 1 ? m_autoScroll->Start(0) : 0;
}

BOOL CPE_Preview::IsAutoScrolling() const
{
    return m_autoScroll && m_autoScroll->state == 2;
}

bool CPE_Preview::IsAutoScrollPaused()
{
    return m_autoScroll && m_autoScroll->state == 1;
}

BOOL CPE_Preview::ReverseAutoScroll()
{
    return m_autoScroll ? m_autoScroll->Reverse() : 0;
}

bool CPE_Preview::HandleAutoScrollKey(int key)
{
    return m_autoScroll && m_autoScroll->HandleKey(key);
}

bool CPE_Preview::IsAutoScrollIndicatorShown()
{
    return m_indicator && m_indicator->IsShown();
}

void CPE_Preview::HideAutoScrollIndicator()
{
    if (!IsAutoScrollIndicatorShown())
        return;
    // The rectangle is read while the indicator is still shown. update() only queues the paint, so
    // that paint already finds the indicator hidden.
    update(m_indicator->GetRect());
    m_indicator->Hide();
    StopAutoScroll();
}

void CPE_Preview::OnMiddleButtonDown(const QPoint& pt)
{
    // While some widget holds the mouse, as in a drag, the press is ignored.
    if (QWidget::mouseGrabber())
        return;
    CPE_Splitter* splitter = CPE_Splitter::Of(this);
    if (splitter)
        splitter->StopAutoScrollOthers(this);
    if (!m_indicator)
        m_indicator = std::make_unique<CPE_TransparentWnd>();
    IPDE_PEDocument* doc = GetDocument();
    const bool embedded = doc && doc->IsEmbedded();
    // The press works as a toggle: the first shows the indicator at the pointer and the next one
    // hides it. In an embedded document each press places it anew instead.
    if (!m_indicator->IsShown() || embedded) {
        m_indicator->Init(QRect(pt.x(), pt.y(), kAutoScrollIndicatorSize, kAutoScrollIndicatorSize),
            m_viewer ? m_viewer->GetScrollX() : 0, m_viewer ? m_viewer->GetScrollY() : 0);
        update(m_indicator->GetRect());
    } else if (splitter) {
        splitter->StopAutoScrollAll();
    } else {
        HideAutoScrollIndicator();
    }
}
