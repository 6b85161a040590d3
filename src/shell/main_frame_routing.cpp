// The main frame's command routing: the modules' update callbacks and command-message handlers
// come before the frame's own handling; status texts and tooltips of command ids; and the frame's
// look at the application's events (wheel, shortcuts, Escape, presses during a tracking pop-up).
#include "shell/main_frame.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/tool.h"
#include "shell/child_frame.h"
#include "shell/pdf_document.h"
#include "shell/tool_pane_page.h"
#include "ui/accelerator.h"
#include "ui/menu_impl.h"
#include "ui/tool_pane.h"
#include "ui/toolbar_impl.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

namespace {

constexpr qx::platform::MessageId kWmCommand = 0x0111;
constexpr int kToolbarCommandFirst = 45051;
constexpr int kToolbarCommandLast = 45400;
constexpr int kToolTipWidth = 300;
constexpr int kIdleUpdateMs = 250;

CPE_AppImpl* host()
{
    return CPE_AppImpl::Get();
}

QString langText(int id)
{
    QString text;
    if (id > 0)
        LoadLangString(text, qx::host::kProgramSection, static_cast<unsigned>(id));
    return text;
}

// The part of a text before its first line feed.
QString firstLine(const QString& text)
{
    // In "Open a file\nOpen" the feed is at 11, so the first 11 characters, "Open a file", are
    // returned. GetMessageString shows this part in the status bar.
    const qsizetype feed = text.indexOf(u'\n');
    return feed < 0 ? text : text.left(feed);
}

// The part after the first line feed, up to the next one; empty without a line feed.
QString secondLine(const QString& text)
{
    const qsizetype feed = text.indexOf(u'\n');
    if (feed < 0)
        return {};
    // In "Open a file\nOpen" there is no second feed, so next is -1 and mid(12, -1) takes the
    // rest, "Open". With another feed at 16 the length is 16 - 11 - 1 = 4, again "Open".
    const qsizetype next = text.indexOf(u'\n', feed + 1);
    return text.mid(feed + 1, next < 0 ? -1 : next - feed - 1);
}

CPE_MenuItemImpl* firstMenuItem(CPE_UIMgrImpl* uiMgr, int id)
{
    if (!uiMgr)
        return nullptr;
    for (CPE_MenuItemImpl* item : uiMgr->MenuItems())
        if (item->GetCommandId() == id)
            return item;
    return nullptr;
}

// The ids of module menu items and toolbar buttons.
bool isModuleCommand(int id)
{
    return (id >= 46000 && id <= 49000) || id == 60001 || id == 60002;
}

bool isScrollBar(QWidget* widget)
{
    return qobject_cast<QScrollBar*>(widget) != nullptr;
}

}  // namespace

QByteArray CMainFrame::GetCommandName(int id) const
{
    CPE_ToolBarBtnImpl* button = m_toolBarSet ? m_toolBarSet->FindButtonByCommand(id) : nullptr;
    return button ? button->GetName() : QByteArray();
}

// The sources are asked in a fixed order and the first that knows the id answers: toolbar buttons,
// menu items, tool-pane buttons, then the command-message handlers. False means that none of them
// took the command, so its state is still for the caller to settle.
bool CMainFrame::UpdateCommandUI(int id, qx::view::PDE_CmdUI& ui)
{
    if (!m_uiMgr || !id)
        return false;
    // While the view scrolls by itself a module's item is off (the frame's rule).
    if (isModuleCommand(id) && UpdateFrameCommand(id, ui))
        return true;
    for (CPE_ToolBarBtnImpl* button : m_uiMgr->ToolBarButtonsToUpdate())
        if (button->GetCommandId() == id) {
            ui.Enable(button->IsEnabled() != 0);
            return true;
        }
    for (CPE_MenuItemImpl* item : m_uiMgr->MenuItemsToUpdate())
        if (item->GetCommandId() == id) {
            ui.Enable(item->IsEnabled() != 0);
            if (item->TextChanged()) {
                // The new title is handed over once: the flag is cleared right after, so a later
                // query leaves the text of ui alone.
                ui.SetText(item->GetTitle());
                item->ClearTextChanged();
            }
            if (item->GetCheckedCallback())
                ui.SetCheck(item->IsChecked() != 0);
            return true;
        }
    if (isModuleCommand(id) && m_toolPane) {
        // Last, every button of the main tool pane with the id asks its own callbacks.
        bool found = false;
        std::vector<CPE_ToolGroup*> groups = m_toolPane->Groups();
        // The list grows while it is walked, since sub-groups are appended as they are found, and
        // so nested groups are reached too. It needs an index, because push_back may move the
        // elements and would break an iterator.
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (CPE_ToolBtn* button : groups[g]->buttons) {
                if (button->subGroup)
                    groups.push_back(button->subGroup);
                if (button->commandId != id)
                    continue;
                found = true;
                if (button->isEnabled)
                    ui.Enable(button->QueryEnabled() != 0);
                if (button->isChecked)
                    ui.SetCheck(button->QueryChecked() != 0);
            }
        if (found)
            return true;
    }
    if (m_creatingBars || m_uiMgr->CountCmdMsgEventHandlers() == 0)
        return false;
    // Handlers know a command by name, and the name comes from its toolbar button, so an id
    // without a button is not offered to them. Passing ui makes this a query for the state;
    // OfferCommandToHandlers passes none.
    const QByteArray name = GetCommandName(id);
    return !name.isEmpty() && m_uiMgr->FireCmdMsgEvent(name, -1, &ui, nullptr);
}

bool CMainFrame::OfferCommandToHandlers(int id)
{
    if (m_creatingBars || !m_uiMgr || m_uiMgr->CountCmdMsgEventHandlers() == 0)
        return false;
    const QByteArray name = GetCommandName(id);
    return !name.isEmpty() && m_uiMgr->FireCmdMsgEvent(name, 0, nullptr, nullptr);
}

void CMainFrame::RunIdleUpdate()
{
    // Toolbar buttons first, then the status-bar commands.
    for (int i = 0; m_toolBarSet && i < m_toolBarSet->GetCount(); ++i) {
        CPE_ToolBarImpl* bar = m_toolBarSet->GetToolBar(i);
        for (CPE_ToolBarBtnImpl* button : bar->Buttons()) {
            QAction* action = button->BarButton();
            qx::view::PDE_CmdUI ui;
            // A button that no source answers for keeps the enabled state it has.
            if (action && !button->IsSeparator() && UpdateCommandUI(button->GetCommandId(), ui))
                action->setEnabled(ui.enabled);
        }
    }
    UpdateStatusBarButtons();
    // The main tool pane's buttons (Save follows the document's modified state).
    if (m_toolPane)
        m_toolPane->UpdateStates();
    // The items of the frame's task-pane tool page.
    if (m_editTools && m_uiMgr && !m_uiMgr->AreTaskPaneToolsReleased()) {
        TakeTaskPanelButtons();
        if (CPDE_ToolPanePage* page = m_editTools->CurrentPage())
            page->RunIdleUpdate();
        for (CPE_TaskPaneEditToolHandler* handler : m_groupPages)
            if (CPDE_ToolPanePage* page = handler->CurrentPage())
                page->RunIdleUpdate();
    }
}

// The language text is tried first, then the toolbar button's tooltip, then the menu item's, and a
// step runs only while the text is still empty. Ids from 45051 to 45400 can end at a toolbar,
// whose title is put after the "Show or hide" text.
QString CMainFrame::GetMessageString(int id) const
{
    if (!id)
        return {};
    QString text = langText(id);
    if (text.isEmpty() && m_toolBarSet)
        if (CPE_ToolBarBtnImpl* button = m_toolBarSet->FindButtonByCommand(id))
            text = button->GetTooltip();
    if (text.isEmpty())
        if (CPE_MenuItemImpl* item = firstMenuItem(m_uiMgr, id))
            text = item->GetTooltip();
    if (text.isEmpty() && id >= kToolbarCommandFirst && id <= kToolbarCommandLast && m_toolBarSet)
        if (CPE_ToolBarImpl* bar = m_toolBarSet->FindToolbarById(id))
            text = qx::shell::ShellText(5525, "Show or hide") + u' ' + bar->GetTitle();
    return firstLine(text);
}

// False means that a nonzero id has no text at all. True with an empty text is a valid answer,
// given for id 0 and for a language text without a second line; in that case no button or menu
// tooltip is tried instead. A null text pointer turns the call into a mere test.
bool CMainFrame::GetToolTipText(int id, QString* text) const
{
    QString tip;
    if (id) {
        const QString lang = langText(id);
        if (!lang.isEmpty()) {
            tip = secondLine(lang);
        } else {
            if (CPE_ToolBarBtnImpl* button =
                    m_toolBarSet ? m_toolBarSet->FindButtonByCommand(id) : nullptr)
                tip = button->GetTooltip();
            if (tip.isEmpty())
                if (CPE_MenuItemImpl* item = firstMenuItem(m_uiMgr, id))
                    tip = item->GetTooltip();
            if (tip.isEmpty())
                return false;
        }
    }
    if (text)
        *text = tip;
    return true;
}

// Actions of toolbar buttons are matched by pointer. For others the number in the action's data
// counts, and if that is missing or 0, the qx_cmd_id property. The result 0 means that the action
// stands for no command.
int CMainFrame::CommandIdOf(QAction* action) const
{
    if (!action)
        return 0;
    if (m_toolBarSet) {
        for (int i = 0; i < m_toolBarSet->GetCount(); ++i) {
            CPE_ToolBarImpl* bar = m_toolBarSet->GetToolBar(i);
            for (CPE_ToolBarBtnImpl* button : bar->Buttons())
                if (button->BarButton() == action)
                    return button->GetCommandId();
        }
    }
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (ok && id)
        return id;
    return action->property("qx_cmd_id").toInt();
}

bool CMainFrame::TranslateShortcut(QObject* target, const PDE_KeyStroke& stroke)
{
    // AltGr is used to type characters on many keyboards, so a stroke with it is left to be text.
    if (!m_accelMgr || !stroke.key || stroke.altGr)
        return false;
    // The callback decides whether a matching command may fire for this target: one that the
    // clipboard check refuses still passes when the active view has a custom viewer.
    const int command = m_accelMgr->TranslateKey(stroke, [this, target](int cmd) {
        if (AllowClipboardShortcut(cmd, target))
            return true;
        CPE_ChildFrame* frame = ActiveChildFrame();
        CPE_View* view = frame ? qx::shell::AsDocumentView(frame->GetView()) : nullptr;
        return view && view->HasCustomViewer();
    });
    if (!command)
        return false;
    // The command is posted, not run here, so it starts after the key event has been dealt with.
    // The mask keeps the low 16 bits, so ids up to 65535 arrive whole.
    postMessage(kWmCommand, static_cast<qx::platform::WParam>(command & 0xFFFF), 0);
    return true;
}

void CMainFrame::installPreTranslation()
{
    // Qt calls the filter installed last first, so removing and installing again puts the frame
    // ahead of filters added since. The timer is created once, however often this method runs.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    if (!m_idleUpdate) {
        m_idleUpdate = new QTimer(this);
        connect(m_idleUpdate, &QTimer::timeout, this, &CMainFrame::RunIdleUpdate);
        m_idleUpdate->start(kIdleUpdateMs);
    }
}

bool CMainFrame::isFrameWidget(QObject* object) const
{
    // QWidget::isAncestorOf would not do for the walk below, since it stops at the edge of a
    // window.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return false;
    // Menus and floating bars are windows of their own that belong to the frame.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void CMainFrame::showCommandStatus(QAction* action)
{
    const int id = CommandIdOf(action);
    statusBar()->showMessage(id ? GetMessageString(id) : QString());
}

// True makes the filter swallow the event, so Qt shows no tooltip of its own. An empty text hides
// the tip and is swallowed too; false leaves the event to the widget.
bool CMainFrame::showCommandToolTip(QWidget* widget, QAction* action, const QPoint& globalPos)
{
    const int id = CommandIdOf(action);
    QString text;
    if (!id || !GetToolTipText(id, &text))
        return false;
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(globalPos, text, widget);
    // Qt creates the tooltip label itself and gives no access to it, so after showText it is
    // looked up by its object name to set word wrap and a limit of 300 pixels.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label"))
            if (auto* label = qobject_cast<QLabel*>(top)) {
                label->setWordWrap(true);
                label->setMaximumWidth(kToolTipWidth);
                label->raise();
            }
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::cycleTabs(const QKeyEvent* key)
{
    // Ctrl+Tab and Ctrl+Shift+Tab step through the documents, round from the last to the first.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool forward = key->key() == Qt::Key_Tab && mods == Qt::ControlModifier;
    // Qt usually reports Shift+Tab as Key_Backtab; Key_Tab with Shift is accepted as well.
    const bool backward = (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) &&
        mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const int count = CountTabs();
    if ((!forward && !backward) || count < 1)
        return false;
    // Without a current tab currentIndex is -1, which counts as 0 here. Going back adds count - 1,
    // so the sum is never negative: with 3 tabs, forward from 2 gives 3 % 3 = 0 and backward from
    // 0 gives 2 % 3 = 2.
    const int current = std::max(0, m_tabs->currentIndex());
    if (CPE_ChildFrame* next = TabFrame((current + (forward ? 1 : count - 1)) % count))
        ActivateChildFrame(next);
    return true;
}

// The filter sits on the application and sees the events of all its objects, so the type is
// checked first and the lookups below are made for the handled types only. True swallows the
// event, false lets it go on.
bool CMainFrame::PreTranslateEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
        // This comes before the frame check, so a key release anywhere in the application ends the
        // record of the last press.
        m_translatedKey = nullptr;
        return false;
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Show:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ToolTip:
        break;
    default:
        return false;
    }
    if (m_destroyed || !isFrameWidget(watched))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    CPE_AppImpl* h = host();
    CPE_ChildFrame* frame = ActiveChildFrame();
    QWidget* view = frame ? frame->GetView() : nullptr;
    IPDE_Tool* tool = h ? h->GetCurrentTool() : nullptr;
    const bool tracking = tool && tool->IsTracking();
    auto inView = [view](QWidget* w) { return view && w && (w == view || view->isAncestorOf(w)); };

    switch (event->type()) {
    case QEvent::Wheel: {
        // The sendEvent below runs through this same filter; the flag lets the copy pass instead
        // of being forwarded again.
        if (m_inWheelForward || !isActiveWindow())
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* under = QApplication::widgetAt(wheel->globalPosition().toPoint());
        // A wheel turned over another widget of the frame is redirected to that widget. Over the
        // receiver itself, a scroll bar or a window outside the frame it takes its normal way.
        if (!under || under == widget || isScrollBar(under) || !isFrameWidget(under))
            return false;
        QWheelEvent copy(under->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
            wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
            wheel->phase(), wheel->inverted(), wheel->source());
        m_inWheelForward = true;
        QApplication::sendEvent(under, &copy);
        m_inWheelForward = false;
        return true;
    }
    case QEvent::KeyPress: {
        // A modal dialog's keys are its own (Ctrl+W there must not close the document whose
        // window holds the dialog); a window disabled under a progress takes no command until
        // the work is done (a save then would write it half done).
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || !isEnabled())
            return false;
        // A key press that its receiver ignored travels up to the parents: once is enough.
        auto* key = static_cast<QKeyEvent*>(event);
        // A new press may reuse the address of the one before: only a parent of the receiver
        // it was seen at gets the same press on its way up.
        if (m_translatedKey == event && m_translatedKeyCode == key->key() && m_translatedKeyAt &&
            watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isAncestorOf(m_translatedKeyAt))
            return false;
        m_translatedKey = event;
        m_translatedKeyCode = key->key();
        m_translatedKeyAt = static_cast<QWidget*>(watched);
        QWidget* grabber = QWidget::mouseGrabber();
        const bool captured = inView(grabber);
        // A tool that is tracking, or a mouse grabbed by the view, blocks tab cycling, shortcuts
        // and Escape alike, so that no command cuts into a drag.
        if (!tracking && !captured) {
            if (cycleTabs(key))
                return true;
            if (TranslateShortcut(watched, qx::ui::KeyStrokeOf(key->key(), key->modifiers())))
                return true;
            if (key->key() == Qt::Key_Escape) {
                // One Escape leaves one mode: full screen first, read mode with the next press.
                if (m_fullScreenFrame) {
                    ExitFullScreen();
                    return true;
                }
                if (m_readMode) {
                    RestoreToolbars();
                    return true;
                }
            }
        }
        if (!tool || tracking || captured)
            return false;
        // Escape changes the current tool to Hand but is not swallowed, so the receiver still gets
        // the key. h cannot be null here, since tool came from it.
        if (key->key() == Qt::Key_Escape && tool->GetName() != QByteArrayLiteral("Hand"))
            if (IPDE_Tool* hand = h->GetToolByName(QByteArrayLiteral("Hand")))
                h->SetCurrentTool(hand, 0, 0);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // While a pop-up is open during tracking, some clicks outside the view are kept from their
        // widgets: left and right presses, and right and middle releases.
        if (!QApplication::activePopupWidget() || !tracking || inView(widget))
            return false;
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (event->type() == QEvent::MouseButtonPress)
            return button == Qt::LeftButton || button == Qt::RightButton;
        return button == Qt::RightButton || button == Qt::MiddleButton;
    }
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            menu->setToolTipsVisible(true);
            // The same menu can be shown many times; the unique connection keeps showCommandStatus
            // from running several times for one hover. Qt supports this for member functions, not
            // for lambdas.
            connect(
                menu, &QMenu::hovered, this, &CMainFrame::showCommandStatus, Qt::UniqueConnection);
        }
        return false;
    case QEvent::Enter:
        if (auto* button = qobject_cast<QToolButton*>(watched))
            if (button->defaultAction())
                showCommandStatus(button->defaultAction());
        return false;
    case QEvent::Leave:
        if (qobject_cast<QToolButton*>(watched))
            statusBar()->clearMessage();
        return false;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        QAction* action = nullptr;
        if (auto* menu = qobject_cast<QMenu*>(watched))
            action = menu->actionAt(help->pos());
        else if (auto* button = qobject_cast<QToolButton*>(watched))
            action = button->defaultAction();
        // Without an action, or without a text for it, the result is false and the event goes on
        // to Qt's own tooltip handling.
        return action && showCommandToolTip(widget, action, help->globalPos());
    }
    default:
        return false;
    }
}
