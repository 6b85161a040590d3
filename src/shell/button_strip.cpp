/*
 * Lays out, paints and hit-tests a strip of buttons that the widget draws itself. The layout pass
 * gives each button its rectangle, and painting and mouse lookup both read that rectangle, so a
 * change of orientation, button size or spacing shows only after the next layout. Mouse events
 * move the hot state between buttons and remember the pressed one, and a release over the
 * remembered button sends its command to the target.
 */
#include "shell/button_strip.h"

#include "platform/messages.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr qx::platform::MessageId kWmCommand = 0x0111;
constexpr int kImageLeft = 5;
// A label beside an image starts 37 + 3 = 40 pixels from the button's left edge whatever the
// image's width, so labels in a column line up. Without an image it starts at 5.
constexpr int kImageColumn = 37;
constexpr int kLabelGap = 3;
constexpr int kFirstOffset = 10;
constexpr int kVerticalTop = 5;

}  // namespace

void CPE_ToolPaneBtn::Draw(
    QPainter& painter, const QFont& font, const QColor& buttonColour, const QColor& hotColour)
{
    // A button that has not been laid out yet has an empty rectangle and paints nothing.
    if (m_rect.isEmpty())
        return;
    painter.fillRect(m_rect, m_state == 1 ? hotColour : buttonColour);
    // A separator gets one fixed colour over the fill above, so a hot state does not show on it,
    // and its image and label are skipped.
    if (m_separator) {
        painter.fillRect(m_rect, QColor(250, 250, 250));
        return;
    }
    const QImage& image = m_state == 1 && !m_hotImage.isNull() ? m_hotImage : m_image;
    int labelLeft = m_rect.left() + kImageLeft;
    if (!image.isNull()) {
        painter.drawImage(QPoint(m_rect.left() + kImageLeft,
                              m_rect.top() + (m_rect.height() - image.height()) / 2),
            image);
        labelLeft = m_rect.left() + kImageColumn + kLabelGap;
    }
    if (m_label.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(m_textColour);
    // QRect::right() is the last pixel inside, hence the + 1. A button at 10 that is 116 wide has
    // right() = 125; with the label at 50 the area is 76 wide and ends exactly at the button's
    // edge.
    const QRect area(labelLeft, m_rect.top(), m_rect.right() - labelLeft + 1, m_rect.height());
    QRect drawn;
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label, &drawn);
    if (m_underline) {
        const int y = drawn.bottom() + 2;
        painter.drawLine(drawn.left(), y, drawn.right(), y);
    }
}

CPE_ToolPane::CPE_ToolPane(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // Qt does not clear the background before paintEvent, which therefore has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    makeFont();
}

CPE_ToolPane::~CPE_ToolPane() = default;

BOOL CPE_ToolPane::Create(
    QWidget* parent, const QRect& rect, qx::platform::MessageTarget* target, BOOL vertical)
{
    // Qt hides a widget whose parent changes, so showing the strip is left to the caller.
    setParent(parent);
    setGeometry(rect);
    m_target = target;
    m_vertical = vertical;
    makeFont();
    RecalcLayout();
    return 1;
}

void CPE_ToolPane::makeFont()
{
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(m_fontHeight);
    m_font.setWeight(static_cast<QFont::Weight>(m_fontWeight));
}

int CPE_ToolPane::AddButton(const QImage& hot, const QImage& disabled, const QImage& normal,
    int commandId, const QByteArray& name, const QString& label, int underline, int separator)
{
    auto button = std::make_unique<CPE_ToolPaneBtn>();
    button->m_hotImage = hot;
    button->m_disabledImage = disabled;
    button->m_image = normal;
    button->m_commandId = commandId;
    button->m_name = name;
    button->m_label = label;
    button->m_underline = underline;
    button->m_separator = separator;
    // The colour is copied now; a later SetColours leaves the text of existing buttons as it is.
    button->m_textColour = m_textColour;
    m_buttons.push_back(std::move(button));
    RecalcLayout();
    return CountButtons() - 1;
}

void CPE_ToolPane::RemoveAllButtons()
{
    // m_pressed points into m_buttons, so it is cleared before the buttons are deleted.
    m_pressed = nullptr;
    m_buttons.clear();
    update();
}

CPE_ToolPaneBtn* CPE_ToolPane::Button(int index) const
{
    return index >= 0 && index < CountButtons() ? m_buttons[static_cast<size_t>(index)].get()
                                                : nullptr;
}

CPE_ToolPaneBtn* CPE_ToolPane::ButtonAt(const QPoint& pt) const
{
    for (const auto& button : m_buttons)
        if (button->m_rect.contains(pt))
            return button.get();
    return nullptr;
}

void CPE_ToolPane::RecalcLayout()
{
    // With the default sizes in a horizontal strip 70 high, y is 5 and buttons start at 10 and
    // 128. A separator at 128 is 2 wide, so the next button starts at 132.
    int x = kFirstOffset;
    int y = m_vertical ? kVerticalTop : (height() - m_buttonHeight) / 2;
    for (const auto& button : m_buttons) {
        int w = m_buttonWidth;
        int h = m_buttonHeight;
        if (button->m_separator) {
            if (m_vertical)
                h = 1;
            else
                w = 2;
        }
        button->m_rect = QRect(x, y, w, h);
        if (m_vertical)
            y += h + m_spacing;
        else
            x += w + m_spacing;
    }
    update();
}

void CPE_ToolPane::paintEvent(QPaintEvent*)
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(m_background);
    {
        // The block ends this painter before the image is drawn to the screen.
        QPainter painter(&image);
        for (const auto& button : m_buttons)
            button->Draw(painter, m_font, m_buttonColour, m_hotColour);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, image);
}

void CPE_ToolPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CPE_ToolPane::setHot(CPE_ToolPaneBtn* button)
{
    for (const auto& b : m_buttons)
        if (b.get() != button && b->m_state == 1)
            b->m_state = 0;
    if (button)
        button->m_state = 1;
    update();
}

void CPE_ToolPane::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    m_flags |= kTrackingLeave;
    CPE_ToolPaneBtn* button = ButtonAt(event->position().toPoint());
    // Moving into a gap keeps the last button hot, because setHot runs here only on reaching
    // another button.
    if (button && button->m_state != 1)
        setHot(button);
}

void CPE_ToolPane::leaveEvent(QEvent* event)
{
    m_flags &= ~kTrackingLeave;
    for (const auto& b : m_buttons)
        if (b->m_state == 1) {
            b->m_state = 0;
            update();
            break;
        }
    QWidget::leaveEvent(event);
}

void CPE_ToolPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    CPE_ToolPaneBtn* button = ButtonAt(event->position().toPoint());
    if (m_pressed)
        m_pressed->m_state = 0;
    m_pressed = button;
    if (button)
        button->m_state = 1;
    update();
}

void CPE_ToolPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    CPE_ToolPaneBtn* button = ButtonAt(event->position().toPoint());
    if (!button || button != m_pressed)
        return;
    // The press is forgotten before the command goes out, and no button is touched afterwards, so
    // the handler may remove the buttons.
    m_pressed = nullptr;
    if (m_target)
        m_target->sendMessage(
            kWmCommand, static_cast<qx::platform::WParam>(button->m_commandId), 0);
}
