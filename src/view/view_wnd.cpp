/*
 * Keeps one scroll record per direction and passes changes on to attached Qt scroll bars, which
 * the window does not own. SetScrollInfo merges the masked fields into the record and then updates
 * the bar from it; GetScrollInfo reads the record back, with the track position taken live from
 * the bar. EnableScrollBar also informs the nearest splitter above.
 */
#include "view/view_wnd.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using qx::pdfcore::IntRect;
using namespace qx::view;

IPE_PaneFrame* IPE_PaneFrame::Of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<IPE_PaneFrame*>(w))
            return frame;
    return nullptr;
}

CPE_ViewWnd::CPE_ViewWnd(QWidget* parent)
    : MessageWindowOf<QWidget>(parent)
{}

CPE_ViewWnd::~CPE_ViewWnd() = default;

void CPE_ViewWnd::CreateChild(QWidget* parent, const QString& name, const QRect& rect, int id)
{
    // setParent hides the widget and moves it to the new parent's origin, so geometry and show
    // must follow it.
    setParent(parent);
    setObjectName(name);
    setGeometry(rect);
    m_ctrlId = id;
    show();
}

void CPE_ViewWnd::SetScrollBarCtrls(QScrollBar* horizontal, QScrollBar* vertical)
{
    m_bars[SB_HORZ] = horizontal;
    m_bars[SB_VERT] = vertical;
}

QScrollBar* CPE_ViewWnd::GetScrollBarCtrl(int bar) const
{
    return m_bars[bar & 1];
}

void CPE_ViewWnd::SetScrollInfo(int bar, const ScrollInfo& info, BOOL redraw)
{
    ScrollInfo& s = m_info[bar & 1];
    if (info.mask & SIF_RANGE) {
        s.min = info.min;
        s.max = info.max;
    }
    if (info.mask & SIF_PAGE)
        s.page = info.page;
    if (info.mask & SIF_POS)
        s.pos = info.pos;
    if (info.mask & SIF_TRACKPOS)
        s.trackPos = info.trackPos;
    if (QScrollBar* control = m_bars[bar & 1]) {
        const QSignalBlocker block(control);
        // Windows counts the last page into the range, Qt does not: 0 to 999 with a page of 200
        // gives 0 to 800. A page larger than the range leaves just the minimum. The range is set
        // before the value, which Qt would otherwise clamp to the old one.
        control->setRange(s.min, std::max(s.min, s.max - std::max(s.page, 1) + 1));
        control->setPageStep(std::max(s.page, 1));
        control->setValue(s.pos);
        if (redraw)
            control->update();
    }
}

BOOL CPE_ViewWnd::GetScrollInfo(int bar, ScrollInfo& info, unsigned mask) const
{
    ScrollInfo s = m_info[bar & 1];
    if (const QScrollBar* control = m_bars[bar & 1])
        s.trackPos = control->sliderPosition();
    info.mask = mask;
    if (mask & SIF_RANGE) {
        info.min = s.min;
        info.max = s.max;
    }
    if (mask & SIF_PAGE)
        info.page = s.page;
    if (mask & SIF_POS)
        info.pos = s.pos;
    if (mask & SIF_TRACKPOS)
        info.trackPos = s.trackPos;
    return 1;
}

int CPE_ViewWnd::GetScrollPos(int bar) const
{
    return m_info[bar & 1].pos;
}

void CPE_ViewWnd::EnableScrollBar(int bar, unsigned arrows)
{
    m_arrows[bar & 1] = arrows;
    QScrollBar* control = m_bars[bar & 1];
    if (!control)
        return;
    // A frame's splitter that is not split shows the bar exactly while its arrows are enabled.
    if (IPE_PaneFrame* frame = IPE_PaneFrame::Of(this))
        frame->OnPaneScrollArrows(bar & 1, arrows == ESB_ENABLE_BOTH);
    // Just the value 3 disables the bar; with one arrow off it stays usable, though the frame has
    // been told false.
    control->setEnabled(arrows != ESB_DISABLE_BOTH);
}

void CPE_ViewWnd::ShowScrollBarCtrls(BOOL show)
{
    for (QScrollBar* control : m_bars)
        if (control)
            control->setVisible(show != 0);
}

void CPE_ViewWnd::DrawPageFrame(QPainter& dc, const IntRect& page)
{
    dc.save();
    dc.setPen(Qt::black);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(page.x0 - 1, page.y0 - 1, page.width() + 1, page.height() + 1);
    // For a page at 0, 0 with x1 100 the frame reaches column 100, and this shadow takes columns
    // 101 to 103, starting 2 pixels down.
    dc.fillRect(page.x1 + 1, page.y0 + 2, 3, page.height() + 2, Qt::black);
    dc.fillRect(page.x0 + 2, page.y1 + 1, page.width() + 2, 3, Qt::black);
    dc.restore();
}

void DrawPageBorderEdge(QPainter& dc, const IntRect& page, const IntRect& client, int kind)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    switch (kind) {
    case 1:
    case 3:
        x0 = std::max(page.x0, client.x0);
        x1 = std::min(page.x1, client.x1);
        y0 = y1 = kind == 1 ? page.y0 : page.y1;
        // An edge outside the client area is dropped, not moved to its border. One inside is
        // shortened: x 10 to 500 in a client of 0 to 300 gives 10 to 300.
        if (y0 < client.y0 || y0 > client.y1 || x1 <= x0)
            return;
        break;
    case 2:
    case 4:
        y0 = std::max(page.y0, client.y0);
        y1 = std::min(page.y1, client.y1);
        x0 = x1 = kind == 2 ? page.x0 : page.x1;
        if (x0 < client.x0 || x0 > client.x1 || y1 <= y0)
            return;
        break;
    default:
        return;
    }
    dc.save();
    dc.setPen(QPen(QColor(0, 0, 0, 255), 1));
    dc.drawLine(x0, y0, x1, y1);
    dc.restore();
}
