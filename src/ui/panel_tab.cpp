/*
 * Implements a tab strip that keeps an ordered list of tabs in m_tabs, draws them in a column at
 * the left and gives the rest of its area to the active panel's window. Edits to the list and
 * resizes go through the layout methods, which store a rectangle in each tab; painting and hit
 * testing read only those rectangles. Mouse input ends in a click, which activates a tab or asks
 * the owning bar to collapse or expand, or in a drag, which reorders tabs or tears one off.
 * m_active, m_pressed and m_dragged are positions in the list, with -1 for none, so reordering or
 * removing tabs has to correct them.
 */
#include "ui/panel_tab.h"

#include "ui/nav_panel_bar.h"
#include "ui/panel_bar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

CPE_PanelTabWnd::CPE_PanelTabWnd(CPE_TabControlBar* bar)
    : QWidget(bar)
    , m_bar(bar)
{
    // Without tracking, move events arrive only while a button is held, and m_highlighted would
    // not follow a free pointer.
    setMouseTracking(true);
    setMinimumSize(0, 0);
}

CPE_PanelTabWnd::~CPE_PanelTabWnd()
{
    CleanUp();
}

// Hands the panel to the bar for floating and returns 1 if the bar did so. The last remaining tab
// is refused, as are tabs that are not detachable or have no window. An erase from m_tabs would
// invalidate t, so t is not used after the FloatTab call.
BOOL CPE_PanelTabWnd::StartTabDrag(int index, const QPoint& globalPos)
{
    if (GetTabsNum() <= 1 || index < 0 || index >= GetTabsNum() || !m_bar)
        return 0;
    const Tab& t = m_tabs[static_cast<std::size_t>(index)];
    if (!t.detachable || !t.window)
        return 0;
    return m_bar->FloatTab(t.window, &globalPos) ? 1 : 0;
}

// The argument is ignored: a hidden tab that is the only one is made visible again, and strips
// with no tab or several are left alone.
void CPE_PanelTabWnd::HideSingleTab(BOOL)
{
    if (GetTabsNum() == 1 && !m_tabs.front().visible) {
        m_tabs.front().visible = true;
        RecalcLayout();
    }
}

// Drops the tab entries but deletes no window; panels still parented to the strip are destroyed
// with it by QWidget.
void CPE_PanelTabWnd::CleanUp()
{
    m_tabs.clear();
    m_active = -1;
    m_pressed = -1;
    m_dragged = -1;
    m_highlighted = -1;
}

void CPE_PanelTabWnd::AdjustScroll()
{
    if (m_tabs.empty()) {
        m_scrollOffset = 0;
        return;
    }
    // The offset may only reach the part of the tabs that does not fit. With a total height of 300
    // in a 200-pixel strip the limit is 100, so an offset of 150 becomes 100; if everything fits
    // it becomes 0.
    const int limit = std::max(0, m_totalHeight - height());
    const int offset = std::clamp(m_scrollOffset, 0, limit);
    if (offset != m_scrollOffset) {
        m_scrollOffset = offset;
        RecalcTabs();
        update();
    }
}

QRect CPE_PanelTabWnd::ContentArea() const
{
    QRect r = rect();
    // setLeft moves only the left edge, so the area gets narrower by the column and the right edge
    // stays.
    r.setLeft(r.left() + kColumnWidth);
    return r;
}

int CPE_PanelTabWnd::GetVisibleTabsNum() const
{
    return static_cast<int>(
        std::count_if(m_tabs.begin(), m_tabs.end(), [](const Tab& t) { return t.visible; }));
}

int CPE_PanelTabWnd::FindTab(const CPE_DockControlBar* window) const
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].window == window)
            return static_cast<int>(i);
    return -1;
}

// Null means either an index out of range or a tab without a window, so callers that must tell
// them apart check the index too.
CPE_DockControlBar* CPE_PanelTabWnd::GetTabWnd(int index) const
{
    if (index < 0 || index >= GetTabsNum())
        return nullptr;
    return m_tabs[static_cast<std::size_t>(index)].window;
}

// Hidden tabs and bottom tabs that found no room have an empty rectangle and are never hit.
int CPE_PanelTabWnd::TabAtPoint(const QPoint& pt) const
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].visible && m_tabs[i].rect.contains(pt))
            return static_cast<int>(i);
    return -1;
}

BOOL CPE_PanelTabWnd::IsBottomTab(int index) const
{
    CPE_DockControlBar* w = GetTabWnd(index);
    return w && w->Info().bottomTab;
}

QString CPE_PanelTabWnd::TooltipOf(const QString& label, const CPE_DockControlBar* window) const
{
    if (window && !window->Info().tooltip.isEmpty())
        return window->Info().tooltip;
    return label;
}

void CPE_PanelTabWnd::PlacePage(CPE_DockControlBar* window)
{
    if (window)
        window->setGeometry(ContentArea());
}

// RecalcTabs has to run before AdjustScroll, which clamps against the m_totalHeight computed
// there; AdjustScroll repeats RecalcTabs only if the offset changed.
void CPE_PanelTabWnd::RecalcLayout()
{
    for (const Tab& t : m_tabs)
        if (t.visible)
            PlacePage(t.window);
    RecalcTabs();
    AdjustScroll();
    update();
}

// Top tabs stack downwards and follow the scroll offset; bottom tabs stack upwards from the lower
// edge and ignore it. If kTabHeight were 40 in a 200-pixel strip, top tabs would start at 0 and
// 41, and bottom tabs at 160 and 119, the first one in the list being lowest.
void CPE_PanelTabWnd::RecalcTabs()
{
    if (m_tabs.empty())
        return;
    int top = 0;
    int bottom = height();
    m_totalHeight = 0;
    for (Tab& t : m_tabs) {
        if (!t.visible) {
            t.rect = QRect();
            continue;
        }
        if (t.window && t.window->Info().bottomTab) {
            int y = bottom - kTabHeight;
            // A bottom tab that would run into the top tabs placed so far gets no rectangle and
            // does not count towards m_totalHeight.
            if (y < top) {
                t.rect = QRect();
                continue;
            }
            t.rect = QRect(kTabLeft, y, kColumnWidth - kTabLeft, kTabHeight);
            bottom = y - 1;
        } else {
            t.rect = QRect(kTabLeft, top - m_scrollOffset, kColumnWidth - kTabLeft, kTabHeight);
            top += kTabHeight + 1;
        }
        m_totalHeight += kTabHeight + 1;
    }
}

void CPE_PanelTabWnd::InsertTab(
    CPE_DockControlBar* window, const QString& label, int position, int image, BOOL detachable)
{
    if (isHidden())
        show();
    int count = GetTabsNum();
    // A negative or too large position appends the tab.
    if (position < 0 || position > count)
        position = count;
    Tab t;
    t.label = label;
    t.imageIndex = image;
    t.window = window;
    t.detachable = detachable != 0;
    t.tooltip = TooltipOf(label, window);
    t.toolId = m_nextToolId++;
    if (window)
        window->setParent(this);
    m_tabs.insert(m_tabs.begin() + position, t);
    // Keeps the same tab active after the shift: with tab 2 active, an insert at 1 makes it 3. An
    // m_active of -1 is below every position and stays.
    if (m_active >= position)
        ++m_active;
    RecalcLayout();
    // The first tab becomes active at once; a later panel stays hidden so that it does not cover
    // the active page.
    if (m_active < 0) {
        SetActiveTab(position);
    } else if (window) {
        window->hide();
    }
}

// Removes only the entry; the panel's window is neither hidden nor reparented here.
void CPE_PanelTabWnd::RemoveTab(int index)
{
    if (index < 0 || index >= GetTabsNum())
        return;
    bool wasActive = index == m_active;
    m_tabs.erase(m_tabs.begin() + index);
    if (m_active > index)
        --m_active;
    if (wasActive) {
        // After the erase the old index denotes the next tab. Left in m_active, it would make
        // SetActiveTab take that tab for the active one and return without showing its page.
        m_active = -1;
        // The search starts at the tab that moved into the gap, or at the new last one: removing 2
        // of 0 to 2 starts at 1. In an emptied strip the start is -1 and the loop does not run.
        for (int i = std::min(index, GetTabsNum() - 1); i >= 0 && i < GetTabsNum(); ++i)
            if (m_tabs[static_cast<std::size_t>(i)].visible) {
                SetActiveTab(i);
                break;
            }
    }
    RecalcLayout();
}

void CPE_PanelTabWnd::RemoveAllTabs()
{
    m_active = -1;
    m_nextToolId = 1;
    m_tabs.clear();
    update();
}

BOOL CPE_PanelTabWnd::ShowTab(int index, BOOL show, BOOL recalc, BOOL activate)
{
    if (index < 0 || index >= GetTabsNum())
        return 0;
    Tab& t = m_tabs[static_cast<std::size_t>(index)];
    // Read before the change below, so that a tab shown while none was visible becomes active even
    // with activate 0.
    bool noneVisible = GetVisibleTabsNum() == 0;
    int candidate = index;
    if (t.visible != (show != 0) || index != m_active) {
        t.visible = show != 0;
        if (!show) {
            if (t.window)
                t.window->hide();
            if (index == m_active) {
                candidate = -1;
                // The tab itself is already marked hidden, so this finds the next visible one:
                // hiding active tab 1 of three visible tabs yields 2.
                for (int i = index; i < GetTabsNum(); ++i)
                    if (m_tabs[static_cast<std::size_t>(i)].visible) {
                        candidate = i;
                        break;
                    }
                m_active = -1;
            }
        }
    }
    if (recalc)
        RecalcLayout();
    if ((activate || noneVisible || (!show && m_active < 0)) && candidate >= 0)
        SetActiveTab(candidate);
    return 1;
}

BOOL CPE_PanelTabWnd::SetTabLabel(int index, const QString& label)
{
    if (index < 0 || index >= GetTabsNum() || label.isEmpty())
        return 0;
    Tab& t = m_tabs[static_cast<std::size_t>(index)];
    t.label = label;
    t.tooltip = TooltipOf(label, t.window);
    RecalcLayout();
    // SetActiveTab sets the bar's title only on a switch, so a new label of the active tab has to
    // be passed on here.
    if (index == m_active && m_bar)
        m_bar->setWindowTitle(label);
    return 1;
}

BOOL CPE_PanelTabWnd::SetTabIcon(int index, const QIcon& icon)
{
    if (index < 0 || index >= GetTabsNum())
        return 0;
    Tab& t = m_tabs[static_cast<std::size_t>(index)];
    t.icon = icon;
    // Painting prefers the indexed image, so the index is cleared for the icon to appear.
    t.imageIndex = -1;
    RecalcLayout();
    return 1;
}

BOOL CPE_PanelTabWnd::SetTabImageIndex(int index, int imageIndex)
{
    if (index < 0 || index >= GetTabsNum())
        return 0;
    m_tabs[static_cast<std::size_t>(index)].imageIndex = imageIndex;
    update();
    return 1;
}

BOOL CPE_PanelTabWnd::SetActiveTab(int index)
{
    CPE_DockControlBar* w = GetTabWnd(index);
    // Runs before the check for the already active tab, so activating it again can still create
    // its content. A collapsed bar skips this.
    if (w && w->markedShown && m_bar && !m_bar->IsCollapsed())
        w->EnsureContent();
    if (index < 0 || index >= GetTabsNum())
        return 0;
    m_savedActive = -1;
    if (index == m_active) {
        update();
        return 1;
    }
    // The old page must be looked up before m_active changes.
    if (CPE_DockControlBar* old = GetTabWnd(m_active))
        old->hide();
    m_active = index;
    if (w) {
        // RecalcLayout places the pages of visible tabs only, so this one may still have an
        // outdated geometry.
        PlacePage(w);
        w->show();
        w->raise();
    }
    if (m_bar)
        m_bar->setWindowTitle(m_tabs[static_cast<std::size_t>(index)].label);
    RecalcTabs();
    update();
    return 1;
}

void CPE_PanelTabWnd::SwapTabs(int first, int second)
{
    if (first < 0 || second < 0 || first >= GetTabsNum() || second >= GetTabsNum() ||
        first == second)
        return;
    std::swap(m_tabs[static_cast<std::size_t>(first)], m_tabs[static_cast<std::size_t>(second)]);
    // The active mark follows its tab: with 0 active, swapping 0 and 2 makes it 2. The tabs took
    // their rectangles along, hence the recalculation, while the pages share one area and need no
    // move.
    if (m_active == first)
        m_active = second;
    else if (m_active == second)
        m_active = first;
    RecalcTabs();
    update();
}

// A click on another tab activates it and expands a collapsed bar; a click on the active tab
// toggles between collapsed and expanded. outFlag is written only when a bottom tab's click
// collapses the bar, so the caller must initialise it.
void CPE_PanelTabWnd::OnTabClick(int index, int* outFlag)
{
    bool valid = index >= 0 && index < GetTabsNum();
    if (!valid || !m_bar)
        return;
    CPE_DockControlBar* panel = GetTabWnd(index);
    if (index != m_active) {
        if (!SetActiveTab(index))
            return;
        if (m_bar->IsCollapsed())
            m_bar->Expand(panel, IsBottomTab(index));
        return;
    }
    if (m_bar->IsCollapsed()) {
        m_bar->Expand(panel, 0);
    } else {
        m_bar->Collapse(nullptr, 0);
        if (IsBottomTab(index) && outFlag)
            *outFlag = 1;
    }
}

bool CPE_PanelTabWnd::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int i = TabAtPoint(help->pos());
        // Passing the tab's rectangle lets Qt hide the tip once the pointer leaves that tab.
        if (i >= 0)
            QToolTip::showText(help->globalPos(), m_tabs[static_cast<std::size_t>(i)].tooltip, this,
                m_tabs[static_cast<std::size_t>(i)].rect);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void CPE_PanelTabWnd::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcLayout();
}

void CPE_PanelTabWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), QColor(251, 251, 251));
    QRect column(0, 0, kColumnWidth, height());
    if (column.width() <= 5 || column.height() <= 5)
        return;
    const QPalette& pal = palette();
    dc.fillRect(column, pal.color(QPalette::Window));
    dc.setPen(pal.color(QPalette::Mid));
    dc.drawLine(column.topRight(), column.bottomRight());
    auto drawTab = [&](int i, bool active) {
        const Tab& t = m_tabs[static_cast<std::size_t>(i)];
        if (!t.visible || t.rect.isEmpty())
            return;
        dc.fillRect(t.rect, active ? pal.color(QPalette::Base) : pal.color(QPalette::Button));
        dc.setPen(active ? pal.color(QPalette::Dark) : pal.color(QPalette::Midlight));
        dc.drawRect(t.rect.adjusted(0, 0, -1, -1));
        QImage image;
        // An index out of range leaves the image null, and the tab's icon is drawn instead.
        if (m_images && t.imageIndex >= 0 && t.imageIndex < static_cast<int>(m_images->size()))
            image = (*m_images)[static_cast<std::size_t>(t.imageIndex)];
        if (!image.isNull()) {
            dc.drawImage(QPoint(t.rect.x() + (t.rect.width() - image.width()) / 2,
                             t.rect.y() + (t.rect.height() - image.height()) / 2),
                image);
        } else if (!t.icon.isNull()) {
            t.icon.paint(&dc, t.rect.adjusted(8, 10, -8, -10));
        }
    };
    // The active tab is drawn last, on top of the others, and looks like an inactive one while the
    // bar is collapsed.
    for (int i = GetTabsNum() - 1; i >= 0; --i)
        if (i != m_active)
            drawTab(i, false);
    if (m_active >= 0)
        drawTab(m_active, !(m_bar && m_bar->IsCollapsed()));
}

void CPE_PanelTabWnd::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = TabAtPoint(e->position().toPoint());
    m_dragged = m_pressed;
}

void CPE_PanelTabWnd::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    int pressed = m_pressed;
    // Cleared before the click is handled, so the press is over whatever the bar does in response.
    m_pressed = -1;
    m_dragged = -1;
    int i = TabAtPoint(e->position().toPoint());
    if (i >= 0 && i == pressed) {
        int flag = 0;
        OnTabClick(i, &flag);
    }
}

// The base class would treat this as another press. Without it m_pressed stays -1, the second
// release is no click, and a double click toggles the bar only once.
void CPE_PanelTabWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
}

void CPE_PanelTabWnd::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    QPoint pt = e->position().toPoint();
    int i = TabAtPoint(pt);
    if (i != m_highlighted) {
        if (m_pressed >= 0 && i != m_pressed && m_dragged < 0)
            m_pressed = -1;
        m_highlighted = i;
        update();
    }
    // Dragging a tab out of the tab column tears its panel off.
    const int distance = QApplication::startDragDistance();
    // Qt keeps sending moves to the pressed widget, so the pointer can lie outside it. With a
    // start distance of 10 the tab is torn off more than 40 pixels beyond the column.
    if ((e->buttons() & Qt::LeftButton) && m_dragged >= 0 && GetTabsNum() > 1 &&
        (pt.x() > kColumnWidth + distance * 4 || pt.x() < -distance * 4 || pt.y() < -distance * 4 ||
            pt.y() > height() + distance * 4)) {
        const int dragged = m_dragged;
        // Reset first, because floating can change the tab list and further moves must not tear
        // off again.
        m_dragged = -1;
        m_pressed = -1;
        StartTabDrag(dragged, e->globalPosition().toPoint());
        return;
    }
    // Dragging a tab over another one swaps the two; the dragged tab stays pressed.
    if ((e->buttons() & Qt::LeftButton) && m_dragged >= 0 && GetTabsNum() > 1 && i >= 0 &&
        i != m_dragged) {
        SwapTabs(m_dragged, i);
        // The dragged tab now sits at i; for two top tabs the pointer is then over it, and the
        // next move does not swap them back.
        m_dragged = i;
        m_pressed = -1;  // a drag is no click
    }
}
