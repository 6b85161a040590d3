/*
 * Draws the same line pictures in the drop-down list and in the closed control. The delegate
 * passes size and paint requests of the list to the combo box, and paintEvent draws the frame and
 * then calls the same DrawItem for the current index. The pictures sit at fixed pixel offsets from
 * the left and top of the given rectangle, so they do not stretch with the control.
 */
#include "annot/markup/line_style_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <cmath>
#include <vector>

namespace {

// The dash pictures of indexes 1 to 6, in pixels on and off.
const std::vector<qreal>& dashesOf(int index)
{
    // Returned by reference from static storage, so begin() and end() of two separate calls belong
    // to the same vector. The index must be 1 to 6; DrawItem checks it before calling.
    static const std::vector<qreal> patterns[] = {
        {1, 1}, {2, 1}, {3, 1}, {3, 1, 1, 1}, {3, 2, 6, 2}, {5, 2, 2, 2}};
    return patterns[index - 1];
}

// Qt's angle (sixteenths of a degree) of the ellipse point on the radial through `p`.
int ellipseAngle(const QRectF& box, const QPointF& p)
{
    const QPointF c = box.center();
    const qreal rx = box.width() / 2;
    const qreal ry = box.height() / 2;
    // Screen y grows downwards while Qt's angles run counter-clockwise, hence the minus. Dividing
    // by the radii turns the point into the ellipse's own parameter. A point straight above the
    // centre gives 90 degrees, that is 1440.
    const qreal t = std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx);
    return int(std::lround(t * 180 / M_PI * 16));
}

// The clockwise arc of the ellipse from the radial through `from` to the one through `to`.
void clockwiseArc(QPainter* painter, const QRectF& box, const QPointF& from, const QPointF& to)
{
    const int start = ellipseAngle(box, from);
    int span = ellipseAngle(box, to) - start;
    // A negative span is clockwise for Qt. The loops bring it into -5760 to -1: from 1440 to 0
    // stays -1440, from 0 to 1440 becomes -4320, and equal angles give a full turn.
    while (span >= 0)
        span -= 360 * 16;
    while (span < -360 * 16)
        span += 360 * 16;
    painter->drawArc(box, start, span);
}

class LineStyleDelegate : public QStyledItemDelegate {
public:
    // The combo box is also the parent, so the delegate is deleted with it.
    explicit LineStyleDelegate(CPDE_MarkupAnnotComboBox* combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size =
            m_combo->MeasureItem(index.row(), QStyledItemDelegate::sizeHint(option, index));
        // The width from MeasureItem is replaced by that of the list's viewport, so the background
        // fills the whole row.
        size.setWidth(m_combo->view() ? m_combo->view()->viewport()->width() : size.width());
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        m_combo->DrawItem(painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }

private:
    CPDE_MarkupAnnotComboBox* m_combo;
};

}  // namespace

CPDE_MarkupAnnotComboBox::CPDE_MarkupAnnotComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new LineStyleDelegate(this));
}

QSize CPDE_MarkupAnnotComboBox::MeasureItem(int index, const QSize& styleSize) const
{
    if (index < 0)
        return styleSize;
    return QSize(contentsRect().width(), kItemHeight);
}

void CPDE_MarkupAnnotComboBox::DrawItem(
    QPainter* painter, const QRect& rect, int index, bool selected) const
{
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    const bool enabled = isEnabled();
    const QColor background = selected ? palette().color(QPalette::Active, QPalette::Highlight)
        : enabled                      ? QColor(255, 255, 255)
                                       : QColor(240, 240, 240);
    painter->fillRect(rect, background);
    const QColor line = enabled ? QColor(0, 0, 0) : QColor(192, 192, 192);
    const int l = rect.left();
    const int t = rect.top();
    if (index == 0) {
        painter->setPen(QPen(line, 1));
        painter->drawLine(l + 5, t + 10, l + 92, t + 10);
    } else if (index >= 1 && index <= 6) {
        QPen pen(line, 1);
        pen.setCosmetic(true);
        pen.setDashPattern(QVector<qreal>(dashesOf(index).begin(), dashesOf(index).end()));
        // Square caps, Qt's default, would lengthen each dash by half a pixel at both ends and
        // close the one-pixel gaps.
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->setBrush(line);
        painter->drawLine(l + 5, t + 10, l + 92, t + 10);
    } else if (index == 7 || index == 8) {
        painter->setPen(QPen(enabled ? QColor(192, 192, 192) : QColor(0, 0, 0), 1));
        painter->setBrush(Qt::NoBrush);
        if (index == 7) {
            // Eight arcs 15 pixels wide, one every 11 pixels, so neighbours overlap and read as a
            // row of bumps; the last one ends near l + 97.
            for (int b = 0; b <= 77; b += 11)
                clockwiseArc(painter, QRectF(l + b + 5, t + 5, 15, 20), QPointF(l + b + 8, t + 10),
                    QPointF(l + b + 20, t + 15));
        } else {
            for (int b = 0; b <= 70; b += 14)
                clockwiseArc(painter, QRectF(l + b + 5, t + 2, 20, 26), QPointF(l + b + 10, t + 9),
                    QPointF(l + b + 25, t + 15));
        }
    }
    painter->restore();
}

void CPDE_MarkupAnnotComboBox::paintEvent(QPaintEvent* event)
{
    (void)event;
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style has only the frame and the arrow to draw.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With no current item the field stays empty. Otherwise a strip of item height is centred in
    // it: a centre at y = 12 puts its top at 2. It is drawn unselected, so the closed control
    // shows no highlight.
    if (currentIndex() >= 0)
        DrawItem(&painter,
            QRect(field.left(), field.center().y() - kItemHeight / 2, field.width(), kItemHeight),
            currentIndex(), false);
}
