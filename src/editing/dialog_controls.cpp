/*
 * Draws and drives four dialog controls on top of Qt's own. The colour button keeps its look in
 * state bits that the mouse handlers and the painting update. The combo box marks headings by a
 * special item data value, which its delegate, its item flags and its selection code all test;
 * list, keys and wheel end in OnUserSelect. The tip control watches a parent and the listed
 * windows through an event filter and shows the text of the one under the mouse.
 */
#include "editing/dialog_controls.h"

#include "ui/visual_manager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>

// ---- CPDE_ColorButton

namespace {

// The swatch sits this far inside the outline (the system's edge size).
constexpr int kEdge = 2;

}  // namespace

CPDE_ColorButton::CPDE_ColorButton(QWidget* parent)
    : QPushButton(parent)
{}

void CPDE_ColorButton::SetColor(COLORREF color)
{
    m_color = color;
    update();
}

void CPDE_ColorButton::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the outline is
    // not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);

    // The focus and active bits are worked out afresh at each paint, whereas hover and tracking
    // come from the mouse handlers. The focus test comes first because it may clear kActive, which
    // a pressed or default button then sets again.
    if (hasFocus())
        m_state |= kActive | kFocus;
    else
        m_state &= ~(kActive | kFocus);
    if (isDown() || isDefault())
        m_state |= kActive;

    const QRect swatch = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    painter.fillRect(swatch, qx::ui::fromColorRef(m_color));
    if (m_state & (kHover | kFocus))
        DrawHotFrame(painter, swatch);
    painter.restore();
}

void CPDE_ColorButton::DrawHotFrame(QPainter& painter, const QRect& rect)
{
    // Hover wins: the blue frame appears only for focus without the mouse, the orange one in the
    // other cases.
    const bool focusOnly = (m_state & (kHover | kFocus)) == kFocus;
    const QColor left = focusOnly ? QColor(153, 198, 252) : QColor(250, 196, 88);
    const QColor right = focusOnly ? QColor(162, 189, 252) : QColor(251, 202, 106);
    const QColor top = focusOnly ? QColor(162, 201, 255) : QColor(252, 210, 121);
    const QColor bottom = focusOnly ? QColor(162, 201, 255) : QColor(229, 151, 0);
    // The side bars are one pixel wide, the top and bottom ones two high. The top bar stops short
    // of the last column and the bottom one starts after the first.
    painter.fillRect(QRect(rect.left(), rect.top() + 1, 1, rect.height() - 2), left);
    painter.fillRect(QRect(rect.right(), rect.top() + 1, 1, rect.height() - 2), right);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 2), top);
    painter.fillRect(QRect(rect.left() + 1, rect.bottom() - 1, rect.width() - 1, 2), bottom);
    if (focusOnly) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect.adjusted(kEdge, kEdge, -kEdge, -kEdge);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CPDE_ColorButton::keyPressEvent(QKeyEvent* event)
{
    // Enter presses this button while it has the focus. The event is accepted so that it does not
    // travel on to the dialog, which would press its default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && hasFocus()) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CPDE_ColorButton::mouseMoveEvent(QMouseEvent* event)
{
    // Catches a hover whose enter event did not arrive. kTracking keeps further moves from asking
    // for a repaint each time.
    if (!(m_state & kTracking) && rect().contains(event->position().toPoint())) {
        m_state |= kTracking | kHover;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CPDE_ColorButton::enterEvent(QEnterEvent* event)
{
    m_state |= kTracking | kHover;
    update();
    QPushButton::enterEvent(event);
}

void CPDE_ColorButton::leaveEvent(QEvent* event)
{
    // Both bits go together; with kTracking left set, a later move could not turn the hover on
    // again.
    m_state &= ~(kHover | kTracking);
    update();
    QPushButton::leaveEvent(event);
}

// ---- CPDE_ComboBox

namespace {

// Headings in grey, separators as a line, normal items with the selection colours.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(option.font);
        // Centres the line of text: a row of 24 pixels with a 16-pixel font starts it 4 pixels
        // down.
        const int textTop = r.top() + (r.height() - metrics.height()) / 2;
        const QRect textRect(r.left() + 5, textTop, r.width() - 5, metrics.height());
        painter->save();
        painter->setFont(option.font);
        // Heading data with a text is a heading, without one a separator line. Both return before
        // the selection colours, so they never look selected.
        if (index.data(Qt::UserRole).toLongLong() == CPDE_ComboBox::kHeadingData) {
            if (!text.isEmpty()) {
                painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
                painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
            } else {
                painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
                const int y = r.top() + metrics.height() / 2;
                painter->drawLine(r.left() + 2, y, r.right() - 2, y);
            }
            painter->restore();
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // At most the first 260 characters are drawn; the item keeps its full text.
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text.left(260));
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.rect = r;
            focus.palette = option.palette;
            focus.state = option.state;
            const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
        }
        painter->restore();
    }
};

}  // namespace

CPDE_ComboBox::CPDE_ComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new ComboItemDelegate(this));
    // Qt sends activated for a choice by the user, not for setCurrentIndex, so a change made by
    // the program does not come through OnUserSelect.
    connect(this, &QComboBox::activated, this, &CPDE_ComboBox::OnUserSelect);
}

int CPDE_ComboBox::AddItem(const QString& text)
{
    addItem(text, QVariant::fromValue<qlonglong>(0));
    const int index = count() - 1;
    UpdateItemFlags(index);
    return index;
}

void CPDE_ComboBox::SetItemData(int index, qintptr data)
{
    if (index < 0 || index >= count())
        return;
    setItemData(index, QVariant::fromValue<qlonglong>(data), Qt::UserRole);
    // The data decides whether the item is a heading, so its flags must follow. Changing the data
    // with setItemData directly would leave them stale.
    UpdateItemFlags(index);
}

qintptr CPDE_ComboBox::GetItemData(int index) const
{
    // An index out of range yields an empty variant and so 0.
    return static_cast<qintptr>(itemData(index, Qt::UserRole).toLongLong());
}

bool CPDE_ComboBox::IsHeading(int index) const
{
    return index >= 0 && index < count() && GetItemData(index) == kHeadingData;
}

void CPDE_ComboBox::SetAllowHeadingSelection(BOOL allow)
{
    m_allowHeadings = allow;
    for (int i = 0; i < count(); ++i)
        UpdateItemFlags(i);
}

void CPDE_ComboBox::UpdateItemFlags(int index)
{
    // The list cannot choose headings and separators; the keys are checked in OnUserSelect.
    auto* items = qobject_cast<QStandardItemModel*>(model());
    // Flags can only be set on a QStandardItemModel, which QComboBox uses by default; with another
    // model the items stay as they are.
    QStandardItem* item = items ? items->item(index) : nullptr;
    if (!item)
        return;
    const bool choosable = !IsHeading(index) || m_allowHeadings;
    item->setFlags(choosable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
}

void CPDE_ComboBox::OnUserSelect(int index)
{
    // Picking the item that was current when the list opened is no change and is not reported. The
    // remembered index is cleared at once so that it affects this one choice only.
    const bool reported = index != m_popupIndex;
    m_popupIndex = -1;
    if (index >= 0 && index < count() && (!IsHeading(index) || m_allowHeadings)) {
        m_lastValid = index;
        if (reported)
            emit SelChange(index);
        return;
    }
    // A heading was chosen: go back to the last valid item, or to the first if that one no longer
    // exists.
    int back = m_lastValid;
    if (back < 0 || back >= count())
        back = 0;
    m_lastValid = back;
    // Without the blocker, listeners would take the step back for a new selection.
    const QSignalBlocker blocker(this);
    setCurrentIndex(back);
}

void CPDE_ComboBox::showPopup()
{
    m_popupIndex = currentIndex();
    QComboBox::showPopup();
}

void CPDE_ComboBox::keyPressEvent(QKeyEvent* event)
{
    // Forgets an opened list, so a choice by key is reported even if it lands on the item that was
    // current then.
    m_popupIndex = -1;
    // Alt combinations, such as Alt+Down to open the list, keep Qt's behaviour, as does an empty
    // box.
    if (event->modifiers().testFlag(Qt::AltModifier) || count() == 0) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const int current = currentIndex();
    // One row less than the list shows, so a page keeps one row in common: with 10 visible rows,
    // 9. Page moves stop at the ends.
    const int page = std::max(1, maxVisibleItems() - 1);
    int target = -2;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        target = current - 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        target = std::max(0, current - page);
        break;
    case Qt::Key_PageDown:
        target = std::min(count() - 1, current + page);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count() - 1;
        break;
    default:
        QComboBox::keyPressEvent(event);
        return;
    }
    // Accepted even if nothing moves, so an arrow at either end does not pass to the dialog.
    event->accept();
    if (target < 0 || target >= count() || target == current)
        return;
    // The index changes before the signal below, so an owner that reads currentIndex() in its
    // handler sees the new item.
    if (!IsHeading(target) || m_allowHeadings)
        setCurrentIndex(target);
    // activated() reports a normal item to the owner; a heading puts the last valid item back.
    if (IsHeading(target) && !m_allowHeadings)
        OnUserSelect(target);
    else
        emit activated(target);
}

void CPDE_ComboBox::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || count() == 0) {
        QComboBox::wheelEvent(event);
        return;
    }
    // Turns the wheel into an arrow key, so headings and reports are treated alike. One event
    // moves one item, however large its delta.
    QKeyEvent step(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    keyPressEvent(&step);
    event->accept();
}

// ---- CPDE_SliderCtrl

CPDE_SliderCtrl::CPDE_SliderCtrl(QWidget* parent)
    : CPDE_SliderCtrl(Qt::Horizontal, parent)
{}

CPDE_SliderCtrl::CPDE_SliderCtrl(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    // The parent paints first and shows wherever the style draws no groove or handle.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, true);
}

// ---- CPDE_ToolTipCtrl

CPDE_ToolTipCtrl::CPDE_ToolTipCtrl(QObject* owner)
    : QObject(owner)
{}

CPDE_ToolTipCtrl::~CPDE_ToolTipCtrl()
{
    // Qt has a single tip for the whole program, so it is hidden only if this control showed one.
    if (m_shownFor)
        QToolTip::hideText();
}

BOOL CPDE_ToolTipCtrl::Create(QWidget* parent, std::uint32_t style)
{
    (void)style;
    if (!parent)
        return 0;
    // May be called again: the filter moves to the new parent. A null parent is refused above and
    // leaves the old one in place.
    if (m_parent)
        m_parent->removeEventFilter(this);
    m_parent = parent;
    parent->installEventFilter(this);
    return 1;
}

const CPDE_ToolTipCtrl::Tool* CPDE_ToolTipCtrl::FindTool(const QWidget* window) const
{
    // The result points into m_tools and is good only until a tool is added or removed. An entry
    // with a null window never matches, even when null is asked for.
    for (const Tool& tool : m_tools)
        if (tool.window && tool.window == window)
            return &tool;
    return nullptr;
}

void CPDE_ToolTipCtrl::DelTool(QWidget* window)
{
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i].window == window) {
            m_tools.removeAt(i);
            // The parent keeps its filter even if it was a tool itself, since the moves and tips
            // of the whole control arrive through it.
            if (window && window != m_parent)
                window->removeEventFilter(this);
            if (m_shownFor == window)
                QToolTip::hideText();
            return;
        }
    }
}

BOOL CPDE_ToolTipCtrl::AddTool(
    QWidget* window, const QString& text, const QRect& rect, unsigned toolId)
{
    if (!window)
        return 0;
    // A window has at most one entry, so adding it again replaces its text, rectangle and id. An
    // empty rectangle stands for the whole window.
    DelTool(window);
    m_tools.append(Tool {window, text, rect, toolId});
    // A listed window that receives the tip event itself (a disabled one, for instance) shows
    // its tip too.
    if (window != m_parent)
        window->installEventFilter(this);
    return 1;
}

QString CPDE_ToolTipCtrl::GetToolText(QWidget* window) const
{
    const Tool* tool = FindTool(window);
    return tool ? tool->text : QString();
}

QWidget* CPDE_ToolTipCtrl::ToolAt(const QPoint& point) const
{
    if (!m_parent)
        return nullptr;
    const QPoint global = m_parent->mapToGlobal(point);
    for (const Tool& tool : m_tools) {
        if (!tool.window)
            continue;
        // Compared in screen coordinates, so a tool need not be a direct child of the parent.
        // Where tools overlap, the one added first wins.
        const QRect frame(tool.window->mapToGlobal(QPoint(0, 0)), tool.window->size());
        if (frame.contains(global))
            return tool.window;
    }
    return nullptr;
}

QWidget* CPDE_ToolTipCtrl::RelayEvent(QWidget* receiver, QMouseEvent* event, QPoint* point)
{
    if (!m_parent || !receiver || !event)
        return nullptr;
    QWidget* target = receiver;
    QPoint at = event->position().toPoint();
    // A move reported to the parent is aimed at the tool under it, with the point converted: (50,
    // 40) over a child at (40, 30) becomes (10, 10). Other events keep their receiver and point.
    if (event->type() == QEvent::MouseMove && receiver == m_parent) {
        if (QWidget* tool = ToolAt(at)) {
            at = tool->mapFromGlobal(m_parent->mapToGlobal(at));
            target = tool;
        }
    }
    if (point)
        *point = at;
    // A tip follows the window under the mouse: it goes when the mouse leaves that window.
    if (m_shownFor && m_shownFor != target) {
        QToolTip::hideText();
        m_shownFor = nullptr;
    }
    return target;
}

void CPDE_ToolTipCtrl::ShowTip(const Tool& tool, const QPoint& globalPos)
{
    QWidget* window = tool.window;
    const QPoint local = window->mapFromGlobal(globalPos);
    // The rectangle is in the tool's own coordinates, hence the conversion. Outside it no tip is
    // shown.
    if (!tool.rect.isEmpty() && !tool.rect.contains(local))
        return;
    // Qt takes the tip away by itself once the mouse leaves the rectangle passed here.
    QToolTip::showText(
        globalPos, tool.text, window, tool.rect.isEmpty() ? window->rect() : tool.rect);
    m_shownFor = window;
}

bool CPDE_ToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_parent)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const Tool* tool = nullptr;
        // For the parent the position has to be resolved to a tool; an event sent to a listed
        // window already names its tool.
        if (widget == m_parent) {
            if (QWidget* under = ToolAt(help->pos()))
                tool = FindTool(under);
        } else {
            tool = FindTool(widget);
        }
        // Returning false lets the widget go on and show a tip of its own; true after ShowTip
        // prevents a second one.
        if (!tool || tool->text.isEmpty())
            return false;
        ShowTip(*tool, help->globalPos());
        return true;
    }
    case QEvent::MouseMove:
        // Called only to hide a tip the mouse has left, so the target it returns is not used, and
        // the move still reaches the parent.
        if (widget == m_parent)
            RelayEvent(widget, static_cast<QMouseEvent*>(event), nullptr);
        return false;
    case QEvent::Leave:
        if (widget == m_parent && m_shownFor) {
            QToolTip::hideText();
            m_shownFor = nullptr;
        }
        return false;
    default:
        return false;
    }
}
