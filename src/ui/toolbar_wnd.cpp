/*
 * Implements a toolbar that can leave the main window for a floating frame of its own, and a split
 * button whose arrow part opens a menu or asks the module for a drop-down. When the user tears a
 * bar off, a pending flag is set, the mouse release moves the bar into the floating frame, and a
 * double-click on that frame's caption docks it again. The bar watches its floating frame through
 * an event filter and keeps the two in step when it is shown, closed or reparented. Split buttons
 * are made per container by a widget action: the image part triggers the action, the arrow part
 * goes through OnClick.
 */
#include "ui/toolbar_wnd.h"

#include "ui/mini_frame.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager_impl.h"
#include "ui/visual_manager.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

using namespace qx::ui;

// ---------------------------------------------------------------------------------------------
// CPE_ToolBar

CPE_ToolBar::CPE_ToolBar(QMainWindow* frame)
    : QToolBar(frame)
    , m_frame(frame)
{
    setProperty("qx_window_class", QByteArrayLiteral("CBCGPToolBar"));
    // A bar torn off the frame goes into the program's floating frame once the drag ends.
    connect(this, &QToolBar::topLevelChanged, this, [this](bool floating) {
        // While a mouse button is still down the flag stays set, and event() floats the bar on
        // release. With no button down there is no release to wait for, so the move is queued to
        // run after QToolBar has finished its own change.
        m_floatPending = floating;
        if (floating && QGuiApplication::mouseButtons() == Qt::NoButton)
            QMetaObject::invokeMethod(
                this, [this] { FloatInMiniFrame(mapToGlobal(QPoint(0, 0))); },
                Qt::QueuedConnection);
    });
}

CPE_ToolBar::~CPE_ToolBar()
{
    // Deferred, because the bar is normally a child of this frame: deleting the parent here would
    // destroy the bar a second time.
    if (m_miniFrame)
        m_miniFrame->deleteLater();
}

// Moves the bar into a new floating frame at topLeft in global coordinates. Returns the current
// frame if the bar already sits in one, and null if there is no main window.
CPE_MiniFrame* CPE_ToolBar::FloatInMiniFrame(const QPoint& topLeft)
{
    m_floatPending = false;
    if (!m_frame)
        return nullptr;
    if (m_miniFrame && parentWidget() == m_miniFrame)
        return m_miniFrame;
    // Must be read before removeToolBar, which hides the bar. isHidden() reflects an explicit
    // hide, so a bar in a main window that is not yet shown still counts as shown.
    const bool shown = !isHidden();
    m_frame->removeToolBar(this);
    auto* frame = new CPE_MiniFrame(m_frame);
    // Set before SetContent, so that a ParentChange event finds the new parent equal to
    // m_miniFrame and does not discard the frame.
    m_miniFrame = frame;
    setMovable(false);
    setOrientation(Qt::Horizontal);
    frame->SetContent(this);
    // Routes the frame's double-click and close events to eventFilter().
    frame->installEventFilter(this);
    frame->move(topLeft);
    if (shown)
        frame->show();
    else
        QToolBar::setVisible(false);
    return frame;
}

CPE_MiniFrame* CPE_ToolBar::MiniFrame() const
{
    return m_miniFrame;
}

void CPE_ToolBar::DockInFrame()
{
    if (!m_frame)
        return;
    CPE_MiniFrame* frame = m_miniFrame;
    // Cleared before addToolBar reparents the bar; otherwise event() would take the change for a
    // move elsewhere and dispose of the frame itself.
    m_miniFrame = nullptr;
    setMovable(true);
    m_frame->addToolBar(Qt::TopToolBarArea, this);
    show();
    if (frame)
        frame->deleteLater();
}

// show() and hide() also come through here, so a floating bar takes its frame with it.
void CPE_ToolBar::setVisible(bool visible)
{
    QToolBar::setVisible(visible);
    if (m_miniFrame && parentWidget() == m_miniFrame)
        m_miniFrame->setVisible(visible);
}

void CPE_ToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    // The frame's toolbars menu is the only one offered.
    event->accept();
}

bool CPE_ToolBar::event(QEvent* event)
{
    // The base class goes first, so QToolBar ends its own drag before the bar is reparented.
    const bool result = QToolBar::event(event);
    if (event->type() == QEvent::MouseButtonRelease && m_floatPending && isFloating())
        FloatInMiniFrame(mapToGlobal(QPoint(0, 0)));
    if (event->type() == QEvent::ParentChange && m_miniFrame && parentWidget() != m_miniFrame) {
        // Moved elsewhere (another frame, docked again): the floating frame is left empty.
        m_miniFrame->deleteLater();
        m_miniFrame = nullptr;
        setMovable(true);
    }
    return result;
}

bool CPE_ToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_miniFrame) {
        // A double-click on the caption is consumed. A close is passed on, and hides the bar
        // through the base setVisible so that the override does not act on the frame while it is
        // closing.
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_miniFrame->CaptionRect().contains(mouse->position().toPoint())) {
                DockInFrame();
                return true;
            }
        } else if (event->type() == QEvent::Close) {
            // The close button hides the bar with its frame.
            QToolBar::setVisible(false);
        }
    }
    return QToolBar::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// CPE_TBMenuBtn

CPE_TBMenuBtn::CPE_TBMenuBtn(int commandId, int imageIndex, QMenu* moduleMenu, const QString& label,
    BOOL userButton, QWidget* parent)
    : QToolButton(parent)
    , m_commandId(commandId)
    , m_imageIndex(imageIndex)
    , m_userButton(userButton)
    , m_busy(moduleMenu && moduleMenu->isVisible() ? 1 : 0)
    , m_menu(moduleMenu)
{
    setText(label);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

// Both buttons then refer to the same menu object. The pressed state of the arrow is not copied.
void CPE_TBMenuBtn::CopyFrom(const CPE_TBMenuBtn& source)
{
    m_commandId = source.m_commandId;
    m_imageIndex = source.m_imageIndex;
    m_userButton = source.m_userButton;
    setText(source.text());
    setIcon(source.icon());
    setToolTip(source.toolTip());
    m_menu = source.m_menu;
    m_busy = source.m_busy;
    m_uiMgr = source.m_uiMgr;
}

// Returns 0 if called again while a drop-down is being handled. With a menu the result tells
// whether it opened; without one it is 1, whatever NotifyDropDown answers.
BOOL CPE_TBMenuBtn::OnClick(QWidget* parentBar, BOOL)
{
    if (m_busy)
        return 0;
    m_busy = 1;
    BOOL result = 1;
    if (m_menu) {
        // One pixel below the bottom edge: for a button 22 high, bottomLeft() is y 21 and the menu
        // opens at y 22. popup() does not wait for the menu to close.
        m_menu->popup(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)));
        result = m_menu->isVisible() ? 1 : 0;
    } else {
        // The drop-down may destroy this button, for example by rebuilding the bar; after that no
        // member may be touched.
        QPointer<CPE_TBMenuBtn> self(this);
        m_dropDownPressed = 1;
        update();
        NotifyDropDown(parentBar ? parentBar : parentWidget());
        if (!self)
            return 1;
        m_dropDownPressed = 0;
        update();
    }
    m_busy = 0;
    return result;
}

// Returns 0 without a manager or a matching button. If the lookup sets notCarried, it reports 1
// without calling DropDown().
BOOL CPE_TBMenuBtn::NotifyDropDown(QWidget* barWindow)
{
    BOOL notCarried = 0;
    CPE_ToolBarBtnImpl* button = m_uiMgr
        ? m_uiMgr->FindBarWindowButton(qobject_cast<QToolBar*>(barWindow), m_commandId, &notCarried)
        : nullptr;
    if (!button)
        return 0;
    if (notCarried)
        return 1;
    return button->DropDown() ? 1 : 0;
}

bool CPE_TBMenuBtn::IsHorizontalBar() const
{
    auto* bar = qobject_cast<QToolBar*>(parentWidget());
    return !bar || bar->orientation() == Qt::Horizontal;
}

// The strip lies at the right end on a horizontal bar and at the bottom on a vertical one. QRect
// edges are inclusive, hence the + 1: in a button 40 wide, right() is 39 and a strip of width w
// starts at 40 - w.
QRect CPE_TBMenuBtn::ArrowRect() const
{
    const QRect r = rect();
    if (IsHorizontalBar())
        return QRect(r.right() - kSplitArrowWidth + 1, r.top(), kSplitArrowWidth, r.height());
    return QRect(r.left(), r.bottom() - kSplitArrowWidth + 1, r.width(), kSplitArrowWidth);
}

QRect CPE_TBMenuBtn::ImageRect() const
{
    QRect r = rect().adjusted(
        kSplitButtonBorder, kSplitButtonBorder, -kSplitButtonBorder, -kSplitButtonBorder);
    const QRect arrow = ArrowRect();
    // Leaves one free pixel between the image part and the arrow.
    if (IsHorizontalBar())
        r.setRight(arrow.left() - 2);
    else
        r.setBottom(arrow.top() - 2);
    return r;
}

QSize CPE_TBMenuBtn::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    if (IsHorizontalBar())
        size.rwidth() += kSplitArrowWidth;
    else
        size.rheight() += kSplitArrowWidth;
    return size;
}

void CPE_TBMenuBtn::mousePressEvent(QMouseEvent* event)
{
    // The base class never sees a press on the arrow, so isDown() stays false and clicked is not
    // emitted.
    if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
        event->accept();
        OnClick(parentWidget(), 0);
        return;
    }
    QToolButton::mousePressEvent(event);
}

void CPE_TBMenuBtn::paintEvent(QPaintEvent* event)
{
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    if (!theme) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    const bool popupOpen = m_menu && m_menu->isVisible();
    const bool hot = underMouse() || popupOpen;
    // True while a drop-down without a menu is being handled.
    const bool onlyArrowPressed = m_dropDownPressed && !isDown();
    const bool pressed = isDown() || popupOpen;
    const bool disabled = !isEnabled();
    const bool horizontal = IsHorizontalBar();
    // 2 is pressed, 1 is hot, 0 is plain. An open menu gives 2; an arrow-only press gives 1, so
    // the image part does not look pressed.
    const int highlight = pressed && !onlyArrowPressed ? 2 : (hot || m_dropDownPressed ? 1 : 0);
    theme->DrawToolbarButton(&p, rect(), false, false, disabled, highlight);

    // Image and label in the image part.
    const QRect image = ImageRect();
    const QSize iconSize = this->iconSize();
    QRect iconRect(QPoint(0, 0), iconSize);
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !text().isEmpty()) {
        iconRect.moveTopLeft(
            QPoint(image.left() + 2, image.top() + (image.height() - iconSize.height()) / 2));
        // With the image part spanning x 0 to 60 and a 16-pixel icon, the icon covers 2 to 17 and
        // the text 21 to 59.
        const QRect textRect(iconRect.right() + 4, image.top(),
            image.right() - iconRect.right() - 4, image.height());
        p.setPen(theme->GetToolbarButtonTextColor(disabled, pressed && !onlyArrowPressed));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    } else {
        iconRect.moveCenter(image.center());
    }
    icon().paint(&p, iconRect, Qt::AlignCenter, disabled ? QIcon::Disabled : QIcon::Normal);

    const QRect arrow = ArrowRect();
    // A button with command id 0 gets no divider.
    if ((hot || pressed || m_dropDownPressed) && m_commandId != 0)
        theme->DrawSplitButtonDivider(&p, arrow, horizontal);
    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = arrow.adjusted(2, 2, -2, -2);
    if (disabled)
        arrowOption.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &p, this);

    if (onlyArrowPressed)
        theme->DrawButtonFrame(&p, arrow, true);
    else if (pressed || hot)
        theme->DrawButtonFrame(&p, rect(), true);
}

// ---------------------------------------------------------------------------------------------
// CPE_TBMenuBtnAction

CPE_TBMenuBtnAction::CPE_TBMenuBtnAction(
    QObject* parent, int commandId, int imageIndex, QMenu* moduleMenu, CPE_UIMgrImpl* mgr)
    : QWidgetAction(parent)
    , m_commandId(commandId)
    , m_imageIndex(imageIndex)
    , m_menu(moduleMenu)
    , m_uiMgr(mgr)
{}

// Qt calls this for each container the action is added to, so one action can have several buttons.
QWidget* CPE_TBMenuBtnAction::createWidget(QWidget* parent)
{
    auto* button = new CPE_TBMenuBtn(m_commandId, m_imageIndex, m_menu, text(), 0, parent);
    button->SetUIMgr(m_uiMgr);
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        button->setIconSize(bar->iconSize());
        button->setToolButtonStyle(bar->toolButtonStyle());
    }
    auto sync = [this, button] {
        button->setIcon(icon());
        button->setText(text());
        button->setToolTip(toolTip());
        button->setEnabled(isEnabled());
    };
    sync();
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    connect(this, &QAction::changed, button, sync);
    connect(button, &QToolButton::clicked, this, &QAction::trigger);
    return button;
}
