/*
 * Implements a message bar at the top of a frame, with an icon, a text, command buttons and a
 * close button. The toolbar class is the visible window; the implementation class owns it and
 * keeps a record per named button with its callbacks. Name and widget are tied together by a
 * command id borrowed from the UI manager: a click sends that id as WM_COMMAND to the receiver,
 * and OnButtonCommand turns it back into the record and runs the callback. Create has to come
 * before calls that act on the window; without it they do nothing or return a fixed result.
 */
#include "ui/caption_bar.h"

#include "host/lang.h"
#include "host/shell_routines.h"
#include "platform/messages.h"
#include "ui/ui_info.h"
#include "ui/ui_manager_impl.h"
#include "ui/ui_manager_services.h"
#include "ui/visual_manager.h"

#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSizePolicy>
#include <QToolButton>

namespace {

// Makes pixels of the key colour fully transparent, comparing only the 24 colour bits so that
// alpha plays no part. A key of 0 means "no key", hence black cannot be one. The caller's image
// stays unchanged, since scanLine detaches the copy before writing.
QImage withTransparentColour(const QImage& image, std::uint32_t transparent)
{
    if (image.isNull() || transparent == 0)
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qx::ui::fromColorRef(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CPE_CaptionBarWnd

CPE_CaptionBarWnd::CPE_CaptionBarWnd(QWidget* parent)
    : QToolBar(parent)
{
    setProperty("qx_window_class", QByteArrayLiteral("CPE_CaptionBar"));
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
    setAutoFillBackground(true);
    setLayoutDirection(qx::ui::BarLayoutDirection());
    // Hides the entry from the main window's toolbar menu, so the bar cannot be switched on or off
    // there.
    toggleViewAction()->setVisible(false);
    m_icon = new QLabel(this);
    addWidget(m_icon);
    m_text = new QLabel(this);
    // Plain text keeps markup in a message from being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    addWidget(m_text);
    auto* stretch = new QWidget(this);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch pushes the close button to the far end. Its action is kept because command
    // buttons are inserted before it, which places them after the text in the order they were
    // added.
    m_spacer = addWidget(stretch);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setAutoRaise(true);
    // Closing only hides the bar; the window and its buttons remain and can be shown again.
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    addWidget(m_close);
}

void CPE_CaptionBarWnd::SetMessageText(const QString& text)
{
    m_text->setText(text);
}

QString CPE_CaptionBarWnd::MessageText() const
{
    return m_text->text();
}

void CPE_CaptionBarWnd::SetImage(const QImage& image)
{
    m_image = image;
    m_icon->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void CPE_CaptionBarWnd::SetBackground(const QColor& colour)
{
    // Both roles are set because the bar's background is drawn from Window, while the tool buttons
    // inherit the palette and use Button.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Button, colour);
    setPalette(pal);
}

void CPE_CaptionBarWnd::SetForeground(const QColor& colour)
{
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_text->setPalette(pal);
}

QToolButton* CPE_CaptionBarWnd::AddCommandButton(
    const QString& label, int commandId, const QImage& image)
{
    auto* button = new QToolButton(this);
    button->setText(label);
    // This property is what IndexOfCommand searches by, so it must hold the same id that the click
    // sends.
    button->setProperty("qx_command", commandId);
    if (!image.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setToolButtonStyle(
            label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    connect(button, &QToolButton::clicked, this, [this, commandId] { sendCommand(commandId); });
    insertWidget(m_spacer, button);
    m_buttons.append(button);
    return button;
}

QToolButton* CPE_CaptionBarWnd::FindCommandButton(int commandId) const
{
    const int index = IndexOfCommand(commandId);
    return index < 0 ? nullptr : m_buttons[index];
}

// The index is the position in order of adding, not counting icon, text or close button; -1 when
// no button has the id.
int CPE_CaptionBarWnd::IndexOfCommand(int commandId) const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->property("qx_command").toInt() == commandId)
            return i;
    return -1;
}

int CPE_CaptionBarWnd::AddBarImage(const QImage& image)
{
    m_images.append(image);
    return static_cast<int>(m_images.size()) - 1;
}

// The click is lost without effect when the receiver is unset or is no MessageTarget. The id
// travels in the low 16 bits.
void CPE_CaptionBarWnd::sendCommand(int commandId)
{
    auto* target = dynamic_cast<qx::platform::MessageTarget*>(m_receiver.data());
    if (target)
        target->sendMessage(WM_COMMAND, static_cast<qx::platform::WParam>(commandId & 0xFFFF), 0);
}

// ---------------------------------------------------------------------------------------------
// CPE_CaptionBarImpl

CPE_CaptionBarImpl::CPE_CaptionBarImpl(CPE_UIMgrImpl* uiMgr)
    : m_uiMgr(uiMgr)
{}

// The ids go back to the UI manager before the records holding them are deleted, so the manager
// must still exist at this point.
CPE_CaptionBarImpl::~CPE_CaptionBarImpl()
{
    for (BTNDATA* record : m_buttons) {
        if (m_uiMgr)
            m_uiMgr->ReleaseCaptionButtonId(record->commandId);
        delete record;
    }
    m_buttons.clear();
    delete m_bar.data();
}

BOOL CPE_CaptionBarImpl::Create(PDE_HWND parent, int iconKind, int height)
{
    if (!parent)
        return 0;
    m_bar = new CPE_CaptionBarWnd(parent);
    // The number counts down from 60697 as bars are made: with the two counts adding up to 7 the
    // name is "CaptionBar60690".
    m_bar->setObjectName(
        QStringLiteral("CaptionBar%1")
            .arg(60697 - (m_uiMgr ? m_uiMgr->CaptionBarsCreated() + m_uiMgr->CountToolBars() : 0)));
    if (height > 0)
        m_bar->setFixedHeight(height);
    m_bar->SetCommandReceiver(parent);
    m_parent = parent;
    // A new bar counts as hidden, and MoveToFrame keeps that state, so it appears only after Show.
    MoveToFrame(parent);
    if (iconKind >= 1 && iconKind <= 3)
        SetIcon(iconKind);
    QString tip;
    LoadLangString(tip, qx::host::kProgramSection, qx::ui::kCaptionCloseTip);
    m_bar->CloseButton()->setToolTip(tip);
    return 1;
}

// Docks the bar in the document frame's dock site if it has one, else in the frame itself if that
// is a main window. Any other frame gets the bar as a plain child across its top edge, sized once
// for the current width. The receiver of commands stays the one set by Create.
void CPE_CaptionBarImpl::MoveToFrame(QWidget* frame)
{
    if (!m_bar || !frame)
        return;
    QMainWindow* site = nullptr;
    if (auto* docFrame = dynamic_cast<IReader_DocFrame*>(frame))
        site = docFrame->GetBarDockSite();
    if (!site)
        site = qobject_cast<QMainWindow*>(frame);
    // Read before the move, because setParent hides a widget. isHidden tells whether the bar
    // itself was hidden, so a bar in a frame not yet on screen still counts as shown.
    const bool visible = !m_bar->isHidden();
    if (site) {
        site->addToolBar(Qt::TopToolBarArea, m_bar);
    } else {
        m_bar->setParent(frame);
        m_bar->move(0, 0);
        m_bar->resize(frame->width(), m_bar->sizeHint().height());
    }
    m_bar->setVisible(visible);
}

void CPE_CaptionBarImpl::DetachFromFrame()
{
    if (!m_bar)
        return;
    // removeToolBar takes the bar out of the layout and hides it without deleting it. A bar placed
    // as a plain child of another kind of window is left as it is.
    if (auto* site = qobject_cast<QMainWindow*>(m_bar->parentWidget()))
        site->removeToolBar(m_bar);
}

const CPE_CaptionBarImpl::BTNDATA* CPE_CaptionBarImpl::FindButton(const QByteArray& name) const
{
    return m_buttons.value(name, nullptr);
}

// Goes from name to record to command id to widget; null if the name is unknown or there is no
// window.
QToolButton* CPE_CaptionBarImpl::buttonOf(const QByteArray& name) const
{
    const BTNDATA* record = FindButton(name);
    return record && m_bar ? m_bar->FindCommandButton(record->commandId) : nullptr;
}

// Returns 1 when the id belongs to this bar, even if no callback is set. The record is not touched
// after its callback has run.
BOOL CPE_CaptionBarImpl::OnButtonCommand(int commandId)
{
    for (BTNDATA* record : std::as_const(m_buttons)) {
        if (record->commandId != commandId)
            continue;
        if (record->type != 0) {
            QToolButton* button = m_bar ? m_bar->FindCommandButton(commandId) : nullptr;
            // The drop-down gets the button's screen rectangle with exclusive right and bottom
            // edges: QRect::right() is left + width - 1, so a button at 100 with width 24 passes
            // 100 and 124. Without a button the default rectangle yields four zeros.
            QRect r;
            if (button)
                r = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (record->onDropDown)
                record->onDropDown(
                    record->userData, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        } else if (record->onClick) {
            record->onClick(record->userData);
        }
        return 1;
    }
    return 0;
}

BOOL CPE_CaptionBarImpl::Show(BOOL show, BOOL delay, int seconds)
{
    (void)delay;
    if (!m_bar)
        return 1;
    m_bar->setVisible(show != 0);
    if (show && seconds > 0) {
        auto* docFrame = dynamic_cast<IReader_DocFrame*>(m_parent);
        auto* target = dynamic_cast<qx::platform::MessageTarget*>(m_parent);
        // Hands the timed hiding to the document frame: the message carries this bar and the delay
        // in milliseconds, 5 seconds being 5000. The cast to the base class fixes which pointer
        // type the receiver has to convert back to. Parents that are not both document frame and
        // message target get no timed hiding.
        if (docFrame && target)
            target->postMessage(QX_MSG_HIDE_CAPTION_BAR,
                qx::platform::toWParam(static_cast<CReader_CaptionBar*>(this)),
                static_cast<qx::platform::LParam>(seconds) * 1000);
    }
    return 1;
}

BOOL CPE_CaptionBarImpl::IsVisible()
{
    return m_bar && m_bar->isVisible();
}

void CPE_CaptionBarImpl::SetText(QString text, int a, int b)
{
    (void)a;
    (void)b;
    if (m_bar)
        m_bar->SetMessageText(text);
}

void CPE_CaptionBarImpl::SetBitmap(
    const QImage* bitmap, std::uint32_t transparent, int a, int b, int c)
{
    (void)a;
    (void)b;
    (void)c;
    // A null bitmap clears the icon.
    if (m_bar)
        m_bar->SetImage(bitmap ? withTransparentColour(*bitmap, transparent) : QImage());
}

void CPE_CaptionBarImpl::SetBackgroundColor(std::uint32_t color)
{
    if (m_bar)
        m_bar->SetBackground(qx::ui::fromColorRef(color));
}

void CPE_CaptionBarImpl::SetIcon(int kind)
{
    if (kind < 1 || kind > 3)
        return;
    // Kinds 1 to 3 map to array positions 0 to 2. The key colour 0 passed on leaves the image's
    // own transparency as it is.
    const QImage image = LoadPngAsBitmapHandle(nullptr, qx::ui::kCaptionIconImages[kind - 1]);
    SetBitmap(&image, 0, 0, 1, 0);
}

void CPE_CaptionBarImpl::SetTextColor(std::uint32_t color)
{
    if (m_bar)
        m_bar->SetForeground(qx::ui::fromColorRef(color));
}

void CPE_CaptionBarImpl::AddButton(
    QByteArray name, QString label, const QImage* bitmap, int type, int value)
{
    (void)value;
    // Raised on every call, so a repeated name counts as well.
    if (m_uiMgr)
        m_uiMgr->RaiseCaptionButtonCounter();
    // Tested before an id is taken; otherwise a repeated name would use up an id that no record
    // gives back.
    if (m_buttons.contains(name))
        return;
    // Ids are taken from the routed range and given back with the bar; none free, no button.
    const int commandId = m_uiMgr ? m_uiMgr->TakeCaptionButtonId() : 0;
    if (commandId == 0)
        return;
    auto* record = new BTNDATA;
    record->type = type;
    record->commandId = commandId;
    // The record belongs to this object until its destructor. It is kept even without a window, so
    // callbacks can still be set by name.
    m_buttons.insert(name, record);
    if (m_bar)
        m_bar->AddCommandButton(label, commandId, bitmap ? *bitmap : QImage());
}

int CPE_CaptionBarImpl::AddImage(const QImage* bitmap)
{
    if (!m_bar || !bitmap)
        return -1;
    return m_bar->AddBarImage(*bitmap);
}

int CPE_CaptionBarImpl::FindButtonIndex(QByteArray name)
{
    const BTNDATA* record = FindButton(name);
    return record && m_bar ? m_bar->IndexOfCommand(record->commandId) : -1;
}

void CPE_CaptionBarImpl::SetButtonText(QByteArray name, QString text, int value)
{
    (void)value;
    if (QToolButton* button = buttonOf(name))
        button->setText(text);
}

void CPE_CaptionBarImpl::SetLayoutValue(int value)
{
    if (m_bar)
        m_bar->LayoutValue = value;
}

// Used for buttons of type 0 only; other types run the drop-down callback. Setting it again
// replaces the earlier one, and 0 means the name is unknown.
BOOL CPE_CaptionBarImpl::SetButtonCallback(QByteArray name, PDE_ExecuteProc callback)
{
    BTNDATA* record = m_buttons.value(name, nullptr);
    if (!record)
        return 0;
    record->onClick = callback;
    return 1;
}

BOOL CPE_CaptionBarImpl::SetButtonDropDownCallback(
    QByteArray name, PDE_CaptionDropDownProc callback)
{
    BTNDATA* record = m_buttons.value(name, nullptr);
    if (!record)
        return 0;
    record->onDropDown = callback;
    return 1;
}

BOOL CPE_CaptionBarImpl::SetButtonUserData(QByteArray name, void* userData)
{
    BTNDATA* record = m_buttons.value(name, nullptr);
    if (!record)
        return 0;
    // Handed back as the first argument of both kinds of callback, so it has to stay valid as long
    // as the button can be clicked.
    record->userData = userData;
    return 1;
}

BOOL CPE_CaptionBarImpl::SetButtonTooltip(QByteArray name, QString tooltip)
{
    QToolButton* button = buttonOf(name);
    if (!button)
        return 0;
    button->setToolTip(tooltip);
    return 1;
}

BOOL CPE_CaptionBarImpl::EnableButton(QByteArray name, BOOL enable)
{
    QToolButton* button = buttonOf(name);
    if (!button)
        return 0;
    button->setEnabled(enable != 0);
    return 1;
}

// An unknown name, or a bar without a window, reports 1, unlike the setters, which return 0 then.
BOOL CPE_CaptionBarImpl::IsButtonEnabled(QByteArray name)
{
    QToolButton* button = buttonOf(name);
    return button ? button->isEnabled() : 1;
}

BOOL CPE_CaptionBarImpl::SetButtonPressed(QByteArray name, BOOL pressed)
{
    QToolButton* button = buttonOf(name);
    if (!button)
        return 0;
    // Has to come first, because Qt ignores setChecked on a button that is not checkable. The
    // button stays checkable, so later clicks toggle its state too.
    button->setCheckable(true);
    button->setChecked(pressed != 0);
    return 1;
}
