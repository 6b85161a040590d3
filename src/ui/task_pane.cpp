/*
 * Shows one page at a time in a dock widget, out of the pages that registered tool handlers
 * supply. ShowPage fills the list when it is empty, finds the page by name and leaves the switch
 * to ActivatePage, which makes a missing window, hides the previous page and brings up the pane.
 * m_active indexes m_pages, or is -1 with no page active, so the two must change together.
 * Handlers hear of showing and hiding through the Qt events, and are asked to destroy their
 * windows when pages are removed.
 */
#include "ui/task_pane.h"

#include "host/lang.h"
#include "platform/messages.h"
#include "ui/bar_frame.h"
#include "ui/menu.h"
#include "ui/menu_impl.h"
#include "ui/mini_frame.h"
#include "ui/ui_manager_impl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>

CCaptionMenuButton::CCaptionMenuButton(QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("TaskPaneMenu"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setArrowType(Qt::DownArrow);
    QString tip;
    LoadLangString(tip, qx::host::kProgramSection, qx::ui::kTaskPaneMenuButtonTip);
    setToolTip(tip);
}

CTaskPane::CTaskPane(CPE_UIMgrImpl* uiMgr, IReader_BarFrame* frame, QWidget* parent)
    : QDockWidget(parent)
    , m_uiMgr(uiMgr)
    , m_frame(frame)
{
    setObjectName(QStringLiteral("TaskPane"));
    setProperty("qx_control_id", qx::ui::kTaskPaneBarId);
    // Docked only: no floating frame is ever made.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("TaskPaneClient"));
    // The client has no layout, so the active page is sized by hand whenever the client is
    // resized; see eventFilter.
    m_client->installEventFilter(this);
    setWidget(m_client);

    m_caption = new QWidget(this);
    auto* row = new QHBoxLayout(m_caption);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(2);
    m_title = new QLabel(m_caption);
    row->addWidget(m_title, 1);
    m_closeButton = new CPE_CloseButton(m_caption);
    m_closeButton->setFixedSize(18, 18);
    // Closing hides the pane and keeps its pages.
    connect(m_closeButton, &QToolButton::clicked, this, [this] { ShowPane(0); });
    row->addWidget(m_closeButton);
    setTitleBarWidget(m_caption);
    UpdateCaptionButtons();
}

CTaskPane::~CTaskPane()
{
    delete m_pagesMenu;
    for (Page* page : m_pages)
        delete page;
    m_pages.clear();
}

void CTaskPane::UpdateCaptionButtons()
{
    // Counts the registered tools, not the pages, because the pages may not be made yet. ShowPage
    // counts again, so a second tool registered later brings the button at the next call.
    const bool wanted = m_uiMgr && m_uiMgr->CountTaskPaneTools() >= 2;
    if (wanted && !m_menuButton) {
        m_menuButton = new CCaptionMenuButton(m_caption);
        m_menuButton->setFixedSize(18, 18);
        connect(m_menuButton, &QToolButton::clicked, this, [this] {
            m_menuButton->setDown(true);
            ShowPagesMenu(m_menuButton);
            // The menu has run its command by now, and the button may be gone, so the member is
            // read again.
            if (m_menuButton)
                m_menuButton->setDown(false);
        });
        static_cast<QHBoxLayout*>(m_caption->layout())->addWidget(m_menuButton);
    } else if (!wanted && m_menuButton) {
        delete m_menuButton;
        m_menuButton = nullptr;
    }
}

const CTaskPane::Page* CTaskPane::GetPage(int index) const
{
    // Covers an m_active of -1 too, so callers can pass it unchecked.
    if (index < 0 || index >= CountPages())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

void CTaskPane::AddPage(QWidget* window, const QByteArray& name, const QString& title,
    const QString& menuText, const QString& menuTooltip, int commandId,
    IReader_TaskPaneToolHandler* handler)
{
    // The pane owns the record. Names are not compared with those already listed, and FindPage
    // returns the first match.
    auto* page = new Page;
    page->window = window;
    page->name = name;
    page->title = title;
    page->menuText = menuText;
    page->menuTooltip = menuTooltip;
    page->commandId = commandId;
    page->handler = handler;
    page->pane = this;
    if (window)
        window->hide();
    m_pages.push_back(page);
}

void CTaskPane::AddPageFromHandler(IReader_TaskPaneToolHandler* handler, int commandId)
{
    if (!handler)
        return;
    // A null window is accepted here: ActivatePage asks the handler again when the page is shown.
    QWidget* window = handler->CreatePage(m_client);
    AddPage(window, handler->GetName(), handler->GetTitle(), handler->GetMenuText(),
        handler->GetMenuTooltip(), commandId, handler);
}

// Appends a page for each tool without looking for one already there, so it belongs on an empty
// list, as ShowPage calls it.
BOOL CTaskPane::AddAllPages()
{
    if (m_uiMgr && !m_uiMgr->AreTaskPaneToolsReleased()) {
        for (int i = 0; i < m_uiMgr->CountTaskPaneTools(); ++i)
            AddPageFromHandler(m_uiMgr->GetTaskPaneTool(i), m_uiMgr->TaskPaneToolCommandId(i));
        // Only the active page shows; the others wait behind it.
        for (int i = 0; i < CountPages(); ++i)
            if (i != m_active && m_pages[static_cast<std::size_t>(i)]->window)
                m_pages[static_cast<std::size_t>(i)]->window->hide();
    }
    return CountPages() > 0;
}

int CTaskPane::FindPage(const QByteArray& name) const
{
    for (int i = 0; i < CountPages(); ++i)
        if (m_pages[static_cast<std::size_t>(i)]->name == name)
            return i;
    return -1;
}

BOOL CTaskPane::ShowPage(const QByteArray& pageName)
{
    UpdateCaptionButtons();
    if (m_pages.empty())
        AddAllPages();
    int index = FindPage(pageName);
    if (index < 0) {
        if (!m_uiMgr || m_uiMgr->AreTaskPaneToolsReleased())
            return 0;
        // The tool may have been registered after the list was filled, in which case its page is
        // made now.
        int tool = -1;
        for (int i = 0; i < m_uiMgr->CountTaskPaneTools() && tool < 0; ++i)
            if (m_uiMgr->GetTaskPaneTool(i)->GetName() == pageName)
                tool = i;
        if (tool < 0)
            return 0;
        AddPageFromHandler(m_uiMgr->GetTaskPaneTool(tool), m_uiMgr->TaskPaneToolCommandId(tool));
        index = FindPage(pageName);
    }
    return ActivatePage(index);
}

void CTaskPane::removeAt(int index)
{
    // The caller must pass a valid index. m_active stays on the same page: with 3 active, removing
    // 1 makes it 2, and removing 3 makes it -1.
    delete m_pages[static_cast<std::size_t>(index)];
    m_pages.erase(m_pages.begin() + index);
    if (m_active == index)
        m_active = -1;
    else if (m_active > index)
        --m_active;
}

BOOL CTaskPane::ActivatePage(int index)
{
    if (index < 0 || index >= CountPages())
        return 0;
    Page* page = m_pages[static_cast<std::size_t>(index)];
    if (!page->handler) {
        removeAt(index);
        return 0;
    }
    page->handler->OnActivate(this);
    if (!page->window)
        page->window = page->handler->CreatePage(m_client);
    if (page->window)
        page->window->show();
    if (m_active >= 0 && m_active != index && m_active < CountPages()) {
        Page* previous = m_pages[static_cast<std::size_t>(m_active)];
        if (previous->window)
            previous->window->hide();
    }
    // Set before layoutActivePage and ShowPane run, since both read m_active to find the window
    // they size or measure.
    m_active = index;
    if (page->window) {
        // A handler may have made the window under another parent. setParent hides a widget, so it
        // has to be shown again.
        if (page->window->parentWidget() != m_client) {
            page->window->setParent(m_client);
            page->window->show();
        }
        layoutActivePage();
        page->window->update();
    }
    setWindowTitle(page->title);
    m_title->setText(page->title);
    if (!isVisible())
        ShowPane(1);
    return 1;
}

BOOL CTaskPane::RemovePage(const QByteArray& pageName)
{
    const int index = FindPage(pageName);
    if (index < 0)
        return 0;
    // The page window goes with its record: the handler destroys it, and one the handler leaves
    // is not left showing.
    Page* page = m_pages[static_cast<std::size_t>(index)];
    // The window is held by a QPointer, which turns null if the handler deletes the widget, so the
    // test after this call sees the current state.
    if (page->handler)
        page->handler->DestroyPage(this);
    if (page->window)
        page->window->hide();
    // Kept because removeAt changes m_active, and the choice of the next page needs the old value.
    const int active = m_active;
    removeAt(index);
    const int count = CountPages();
    if (count == 0) {
        m_active = -1;
        ShowPane(0);
    } else if (active >= index) {
        // With four pages and page 2 active, removing page 2 leaves three and gives (2 + 3 - 2) %
        // 2 = 1. A single remaining page is handled apart because the modulus would be zero.
        ActivatePage(count == 1 ? 0 : (active + count - 2) % (count - 1));
    }
    return 1;
}

void CTaskPane::RemoveAllPages()
{
    for (Page* page : m_pages) {
        if (page->handler)
            page->handler->DestroyPage(this);
        delete page;
    }
    m_pages.clear();
    m_active = -1;
}

QByteArray CTaskPane::GetActivePageName()
{
    const Page* page = GetPage(m_active);
    return page ? page->name : QByteArray();
}

void CTaskPane::ShowPane(BOOL show)
{
    // A change of visibility raises showEvent or hideEvent, which pass it on to the handlers.
    setVisible(show != 0);
    // A docked pane opens at least as wide as its page asks, so that no label is cut.
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    QWidget* page = m_active >= 0 && m_active < CountPages()
        ? m_pages[static_cast<std::size_t>(m_active)]->window
        : nullptr;
    if (!show || !frame || isFloating() || !page)
        return;
    // The difference in widths is what the dock adds around the client. A pane of 210 with a
    // client of 200 and a page asking for 260 needs 270. The pane is widened here but not
    // narrowed.
    const int wanted = page->sizeHint().width() + (width() - m_client->width());
    if (wanted > width())
        frame->resizeDocks({this}, {wanted}, Qt::Horizontal);
}

void CTaskPane::ShowPagesMenu(QToolButton* button)
{
    if (!m_uiMgr)
        return;
    if (!m_pagesMenu) {
        m_pagesMenu = m_uiMgr->CreateMenu();
        if (!m_pagesMenu)
            return;
        for (Page* page : m_pages) {
            if (!page->handler || !page->handler->IsListedInMenu())
                continue;
            auto* item = new CPE_MenuItemImpl(m_uiMgr);
            item->SetName(page->name);
            item->SetCommandId(page->commandId);
            item->SetTitle(page->menuText);
            item->SetTooltip(page->menuTooltip);
            // An item the menu refuses is still owned here, so it is deleted.
            if (!m_pagesMenu->InsertItem(item, -1, 1))
                delete item;
        }
    }
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
    CReader_MenuItem* chosen = m_pagesMenu->TrackPopup(this, at.x(), at.y());
    if (!chosen || chosen->GetCommandId() <= 0)
        return;
    // An item's own callback takes precedence; without one the command goes to the frame's command
    // target, if there is one.
    if (chosen->GetExecuteCallback()) {
        chosen->Execute();
    } else if (qx::platform::MessageTarget* target =
                   m_frame ? m_frame->GetCommandTarget() : nullptr) {
        // The id is cut to its low 16 bits, so 70000 would arrive as 4464.
        target->sendMessage(
            WM_COMMAND, static_cast<qx::platform::WParam>(chosen->GetCommandId() & 0xFFFF), 0);
    }
}

void CTaskPane::tellPagesShown(BOOL show)
{
    // Once the manager has released its tools the handlers must not be called. Until then each
    // page's handler is told, not just the active one's.
    if (m_uiMgr && m_uiMgr->AreTaskPaneToolsReleased())
        return;
    for (Page* page : m_pages)
        if (page->handler)
            page->handler->OnShow(this, show);
}

void CTaskPane::showEvent(QShowEvent* event)
{
    // Telling the handlers from the event covers every way the pane can be shown, not only
    // ShowPane.
    QDockWidget::showEvent(event);
    tellPagesShown(1);
}

void CTaskPane::hideEvent(QHideEvent* event)
{
    QDockWidget::hideEvent(event);
    tellPagesShown(0);
}

void CTaskPane::layoutActivePage()
{
    const Page* page = GetPage(m_active);
    if (page && page->window)
        page->window->setGeometry(m_client->rect());
}

bool CTaskPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        layoutActivePage();
    // The resize is watched, not consumed, so the client still gets it unless the base class
    // filters it.
    return QDockWidget::eventFilter(watched, event);
}
