/*
 * Lays out, paints and drags the floating frame, with CaptionRect() as the base of all three: the
 * close button, the content, the title and the drag area are placed from it. A left press in the
 * caption stores the grab point and turns on drag mode, moves shift the window by it, and a left
 * release turns the mode off. Content given to SetContent becomes a child of the frame and is laid
 * out again at each resize.
 */
#include "ui/mini_frame.h"

#include "host/lang.h"
#include "ui/visual_manager.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

using namespace qx::ui;

bool qx::ui::TranslucentDragOnDepth(int bitsPerPixel)
{
    // A depth of 8 gives false and 24 or 32 gives true.
    return bitsPerPixel > 8;
}

CPE_CloseButton::CPE_CloseButton(QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("MiniFrameClose"));
    setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    QString tip;
    LoadLangString(tip, qx::host::kProgramSection, kCloseButtonTip);
    setToolTip(tip);
}

void CPE_CloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // The theme paints first so that the cross lies on top; with no current theme the cross is
    // drawn alone.
    if (VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current())
        theme->DrawCaptionButton(&p, r, underMouse(), isDown(), !isEnabled());
    // In the 16 pixel button the frame lays out, r is 15 pixels wide and the cross runs from 4 to
    // 10 on both axes.
    const QRect cross = r.adjusted(4, 4, -4, -4);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
}

// Without a system title bar, moving and closing by mouse have to come from this class.
CPE_MiniFrame::CPE_MiniFrame(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_close(new CPE_CloseButton(this))
{
    setObjectName(QStringLiteral("MiniFrame"));
    setProperty("qx_window_class", QByteArrayLiteral("CBCGPMiniFrameWnd"));
    // QWidget::close hides the frame; it deletes it only if Qt::WA_DeleteOnClose is set.
    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    m_close->show();
    layoutChildren();
}

void CPE_MiniFrame::SetContent(QWidget* content)
{
    m_content = content;
    if (content) {
        // setParent hides the widget, so show() has to come after it.
        content->setParent(this);
        setWindowTitle(content->windowTitle());
        content->show();
        const QSize inner = content->sizeHint();
        // A bar with a size hint of 200 x 30 gives a frame of 206 x 54: 3 pixels of border on each
        // side and 18 for the caption.
        resize(inner.width() + 2 * kMiniFrameBorder,
            inner.height() + kMiniFrameCaptionHeight + 2 * kMiniFrameBorder);
    }
    // Needed besides resizeEvent, because a resize to the size the frame already has sends no
    // event.
    layoutChildren();
}

QRect CPE_MiniFrame::CaptionRect() const
{
    return QRect(kMiniFrameBorder, kMiniFrameBorder, width() - 2 * kMiniFrameBorder,
        kMiniFrameCaptionHeight);
}

QRect CPE_MiniFrame::CaptionTextRect() const
{
    QRect r = CaptionRect();
    // isVisible() is false while the frame itself is hidden, so the title then gets the whole
    // caption width.
    if (m_close && m_close->isVisible())
        r.setRight(m_close->geometry().left() - 1);
    return r.adjusted(2, 0, -2, -3);
}

QString CPE_MiniFrame::ShownTitle() const
{
    return QFontMetrics(font()).elidedText(
        windowTitle(), Qt::ElideRight, std::max(0, CaptionTextRect().width()));
}

void CPE_MiniFrame::SetDragMode(bool dragging)
{
    m_dragging = dragging;
    const QScreen* s = screen();
    if (dragging && s && TranslucentDragOnDepth(s->depth()))
        setWindowOpacity(kMiniFrameDragAlpha / 255.0);
    else
        setWindowOpacity(1.0);
}

void CPE_MiniFrame::layoutChildren()
{
    const QRect caption = CaptionRect();
    const int side = caption.height() - 2;
    // In a frame 206 wide the caption spans x 3 to 202 and the button starts at 186, one pixel
    // clear of the caption's top, right and bottom edges.
    m_close->setGeometry(caption.right() - side, caption.top() + 1, side, side);
    if (m_content)
        m_content->setGeometry(kMiniFrameBorder, caption.bottom() + 1,
            width() - 2 * kMiniFrameBorder, height() - caption.height() - 2 * kMiniFrameBorder);
}

void CPE_MiniFrame::childEvent(QChildEvent* event)
{
    // QPointer notices only deletion. A bar moved to another parent lives on, and without this
    // check layoutChildren would keep setting its geometry inside its new window.
    if (event->type() == QEvent::ChildRemoved && event->child() == m_content.data())
        m_content = nullptr;
    QWidget::childEvent(event);
}

void CPE_MiniFrame::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void CPE_MiniFrame::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied once.
    QImage memory(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled before anything is painted on it.
    memory.fill(palette().color(QPalette::Window));
    {
        // The inner block ends this painter before the image is copied to the screen.
        QPainter p(&memory);
        QColor text = palette().color(QPalette::WindowText);
        if (VIDI_ZovuDuzir* theme = VIDI_ZovuDuzir::Current()) {
            theme->DrawMiniFrameBorder(&p, rect(), kMiniFrameBorder, false);
            theme->DrawMiniFrameCaption(&p, CaptionRect());
            text = theme->GetPaneCaptionTextColor(true);
        }
        p.setPen(text);
        p.drawText(
            CaptionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownTitle());
    }
    QPainter screenPainter(this);
    screenPainter.drawImage(0, 0, memory);
}

void CPE_MiniFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !CaptionRect().contains(event->position().toPoint()))
        return;
    // Pressed at (510, 305) with the frame at (500, 300), the offset is (10, 5); a move to (600,
    // 400) then puts the frame at (590, 395), so the grabbed point stays under the pointer.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    SetDragMode(true);
}

void CPE_MiniFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void CPE_MiniFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of another button during a drag leaves the drag running.
    if (event->button() == Qt::LeftButton && m_dragging)
        SetDragMode(false);
}
