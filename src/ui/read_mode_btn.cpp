/*
 * Draws an image button and sends its command as a message to a target window. The mouse handlers
 * replace those of QAbstractButton without calling them, so clicks travel through sendCommand and
 * not through the clicked signal. They keep m_pushed and m_highlighted, from which paintEvent
 * picks the look. Create must run first to set the command and both images, between which
 * ShowReadMode switches.
 */
#include "ui/read_mode_btn.h"

#include "host/lang.h"
#include "host/shell_routines.h"
#include "platform/messages.h"
#include "ui/visual_manager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
constexpr qx::platform::MessageId kWmCommand = 0x0111;

QString langText(unsigned id)
{
    QString text;
    LoadLangString(text, qx::host::kProgramSection, id);
    return text;
}
}  // namespace

CPE_ReadModeBtn::CPE_ReadModeBtn(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ReadModeButton"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

BOOL CPE_ReadModeBtn::Create(
    QWidget* parent, int commandId, int reserved, int imageId, int secondImageId)
{
    (void)reserved;
    if (!parent)
        return 0;
    // Qt hides a widget when its parent changes, so the button has to be shown afterwards.
    setParent(parent);
    m_commandId = commandId;
    m_image = LoadPngAsBitmapHandle(nullptr, unsigned(imageId));
    m_imageId = imageId;
    m_secondImageId = secondImageId;
    m_shownImageId = imageId;
    // The size is fixed from the first image, so the image must be loaded before this. A 24-pixel
    // image gives 28 by 28, and a later image is centred in that size.
    setFixedSize(sizeHint());
    return 1;
}

QSize CPE_ReadModeBtn::sizeHint() const
{
    return m_image.isNull() ? QSize(28, 28) : m_image.size() + QSize(4, 4);
}

void CPE_ReadModeBtn::ChangeImage(int imageId)
{
    if (imageId == -1)
        return;
    const QImage image = LoadPngAsBitmapHandle(nullptr, unsigned(imageId));
    m_image = image;
    m_shownImageId = imageId;
    repaint();
}

void CPE_ReadModeBtn::ShowReadMode(bool on)
{
    // If the second id is -1, the image stays and only the tool tip changes.
    ChangeImage(on ? m_secondImageId : m_imageId);
    setToolTip(langText(on ? qx::ui::kReadModeExitTip : qx::ui::kReadModeTip));
}

void CPE_ReadModeBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current();
    const bool down = m_pushed && m_highlighted;
    if (theme) {
        if (down)
            theme->DrawPushButton(&p, r);
        else
            theme->DrawBarBackground(&p, r, parentWidget(), false);
        theme->DrawButtonFrame(&p, r, m_pushed || m_highlighted);
    } else if (m_pushed || m_highlighted) {
        p.setPen(QColor(0x5A, 0x5A, 0x5A));
        // A one-pixel pen draws the right and bottom lines just outside the rectangle, hence the
        // -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (!m_image.isNull())
        p.drawImage((width() - m_image.width()) / 2, (height() - m_image.height()) / 2, m_image);
}

void CPE_ReadModeBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // In this mode the press sets no pushed state and grabs no mouse.
    if (m_respondOnPress) {
        sendCommand();
        return;
    }
    m_pushed = true;
    m_highlighted = true;
    // The grab brings the release here even when the pointer has left the button.
    grabMouse();
    repaint();
}

void CPE_ReadModeBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A checkable button toggles before the command goes out, so the receiver sees the new state.
    if (m_pushed && m_highlighted && isCheckable())
        setChecked(!isChecked());
    m_pushed = false;
    // The command may lead to the button's deletion, so nothing of it is touched afterwards
    // without this test.
    QPointer<CPE_ReadModeBtn> self(this);
    sendCommand();
    if (!self)
        return;
    repaint();
    releaseMouse();
    setToolTip(toolTip().isEmpty() ? text() : toolTip());
}

void CPE_ReadModeBtn::enterEvent(QEnterEvent*)
{
    m_highlighted = true;
    update();
}

void CPE_ReadModeBtn::leaveEvent(QEvent*)
{
    // While pushed, the button keeps its highlight and so still looks pressed with the pointer
    // outside.
    if (!m_pushed)
        m_highlighted = false;
    update();
}

void CPE_ReadModeBtn::sendCommand()
{
    qx::platform::MessageTarget* target = m_target;
    // An explicit target wins over the parent. If the parent isn't a message target either, the
    // command is dropped silently.
    if (!target)
        target = dynamic_cast<qx::platform::MessageTarget*>(parentWidget());
    if (target)
        target->sendMessage(kWmCommand, qx::platform::WParam(m_commandId));
}
