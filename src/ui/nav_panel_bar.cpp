#include "ui/nav_panel_bar.h"

#include "ui/panel_bar.h"
#include "ui/panel_tab.h"

CPE_DockControlBar::CPE_DockControlBar(
    const QString& caption, const QSize& size, int controlId, QWidget* parent)
    : QWidget(parent)
    , m_controlId(controlId)
{
    setWindowTitle(caption);
    resize(size);
    hide();
}

void CPE_DockControlBar::SetPanelInfo(int id, const QString& tooltip, const QString& title,
    const QByteArray& name, const QImage& image, int kind, QWidget* content, BOOL bottomTab,
    BOOL tabVisible, int index)
{
    m_info.id = id;
    m_info.tooltip = tooltip;
    m_info.title = title;
    m_info.name = name;
    m_info.image = image;
    m_info.kind = kind;
    if (content)
        SetChildWnd(content);
    m_info.bottomTab = bottomTab;
    m_info.tabVisible = tabVisible;
    m_info.index = index;
    setWindowTitle(title);
    update();
}

void CPE_DockControlBar::SetChildWnd(QWidget* window)
{
    m_info.contentWindow = window;
    if (!window)
        return;
    window->setParent(this);
    window->setGeometry(rect());
    window->show();
}

void CPE_DockControlBar::EnsureContent()
{
    if (!m_info.content)
        return;
    if (m_info.contentCreated) {
        m_info.content->ShowContent();
        return;
    }
    QWidget* window = m_info.content->CreateContent(this);
    if (!m_info.contentWindow && window)
        SetChildWnd(window);
    m_info.contentCreated = 1;
}

void CPE_DockControlBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_info.contentWindow)
        m_info.contentWindow->setGeometry(rect());
}

int CPE_DockControlBar::GroupId() const
{
    return m_tabBar ? m_tabBar->ControlId() : 0;
}

int CPE_DockControlBar::Position() const
{
    if (!m_tabBar)
        return 0;
    int i = m_tabBar->TabWnd()->FindTab(this);
    return i < 0 ? 0 : i + 1;
}

int CPE_DockControlBar::TabCount() const
{
    return m_tabBar ? m_tabBar->TabWnd()->GetTabsNum() : 0;
}

BOOL CPE_DockControlBar::IsActiveTab() const
{
    if (!m_tabBar)
        return 1;
    return !m_tabBar->IsCollapsed() &&
        m_tabBar->TabWnd()->GetActiveTab() == m_tabBar->TabWnd()->FindTab(this);
}

BOOL CPE_DockControlBar::Restore(const CPE_PanelStateEntry* entry)
{
    if (!entry)
        return 0;
    restored = *entry;
    hasRestored = 1;
    return 1;
}

BOOL CPE_DockControlBar::Capture(CPE_PanelStateEntry& e) const
{
    e = CPE_PanelStateEntry();
    e.name = QString::fromUtf8(m_info.name);
    e.tabbed = m_tabBar ? 1 : 0;
    e.tabCount = TabCount();
    e.position = Position();
    e.groupId = GroupId();
    e.active = IsActiveTab();
    e.floating = 0;
    e.controlId = m_controlId;
    QWidget* outer =
        m_tabBar ? static_cast<QWidget*>(m_tabBar) : const_cast<CPE_DockControlBar*>(this);
    e.dockedRect = outer->geometry();
    e.floatingRect = hasRestored ? restored.floatingRect : QRect();
    e.alignment = QX_PANEL_ALIGN_LEFT;
    e.visible = m_tabBar ? !m_tabBar->isHidden() : !isHidden();
    e.dockValue1 = hasRestored ? restored.dockValue1 : 0;
    e.dockValue2 = hasRestored ? restored.dockValue2 : 0;
    return 1;
}
