/*
 * Runs a colour pop-up around one hot cell: pointer movement and arrow keys move it, and a left
 * press, Space or Enter hands a cell to Choose, which stores the colour and the none flag and ends
 * the dialog. OnInitDialog must run before the panel is shown, because it sets the row height and
 * window size from which the cell rectangles are worked out. Painting and hit-testing share those
 * rectangles, so a press takes the cell that is highlighted. The button class at the end paints
 * its own colour inside the style's frame.
 */
#include "editing/cmdlg_color_panel.h"

#include "editing/cmdlg_edits.h"
#include "editing/color_grid.h"
#include "platform/prompts.h"
#include "ui/visual_manager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

using namespace qx::editing;

namespace {

constexpr int kEdge = 2;  // the system's edge width and height
const QColor kHotFill(159, 170, 242);
const QColor kFramePen(196, 171, 121);

}  // namespace

CPDE_CMDlg_ColorPanel::CPDE_CMDlg_ColorPanel(
    IPDE_App* app, PDE_HWND parent, const QRect& anchor, int mode, COLORREF color, int none)
    : CPDE_DialogEx(kColorPanelTemplate, parent, app, nullptr, QByteArray(), 0, 0, 0)
    , m_app(app)
    , m_anchor(anchor)
    , m_mode(mode)
    , m_color(color)
    , m_none(none)
{
    // A popup window also receives presses made outside it; mousePressEvent relies on this to
    // close the panel.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Without tracking, move events come only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
}

CPDE_CMDlg_ColorPanel::COLORREF CPDE_CMDlg_ColorPanel::HlsToRgb(
    int hue, int luminosity, int saturation)
{
    // The qualified name picks the free function; unqualified, the call would find this member and
    // recurse.
    return qx::editing::HlsToRgb(hue, luminosity, saturation);
}

CPDE_CMDlg_ColorPanel::COLORREF CPDE_CMDlg_ColorPanel::GetCellColor(int index, COLORREF current)
{
    return ColorGridCell(index, current);
}

// Cells 1 to 91 run down columns of seven; the text rows 0 and 92 span the width, the latter
// measured from the bottom edge. Any other index gives a null rectangle.
QRect CPDE_CMDlg_ColorPanel::GetCellRect(int index) const
{
    const int t = m_rowHeight;
    if (index == kNoColorCell)
        return QRect(QPoint(2, 2), QPoint(width() - 3, 1 + t));
    if (index == kOtherColorsCell)
        return QRect(QPoint(2, height() - 2 - t), QPoint(width() - 3, height() - 3));
    if (index < 1 || index > 91)
        return {};
    // Cell 9 gives c = 1 and r = 1, so in mode 0 its corner is at (20, 20); mode 1 shifts the grid
    // down by one row height.
    const int c = (index - 1) / 7, r = (index - 1) % 7;
    const int b = m_mode ? 2 + t : 2;
    return QRect(2 + 18 * c, b + 18 * r, 18, 18);
}

QRect CPDE_CMDlg_ColorPanel::GetSwatchRect(int index) const
{
    const int t = m_rowHeight;
    if (index == kNoColorCell)
        return QRect(221, (t - 12) / 2 + 2, 12, 12);
    if (index == kOtherColorsCell)
        return QRect(221, height() - 2 - (t + 12) / 2, 12, 12);
    const QRect cell = GetCellRect(index);
    return cell.isNull() ? QRect() : QRect(cell.left() + 3, cell.top() + 3, 12, 12);
}

int CPDE_CMDlg_ColorPanel::CellAt(const QPoint& pt) const
{
    // Cell 0 has a rectangle in both modes, and in mode 0 it would cover the top of the grid, so
    // the search then starts at 1.
    for (int i = m_mode ? 0 : 1; i <= kOtherColorsCell; ++i)
        if (GetCellRect(i).contains(pt))
            return i;
    return -1;
}

// Works on the column-wise numbering: a row is a step of 1, a column a step of 7. Left and Right
// wrap at the grid's sides into a neighbouring row, and cell 0 is entered only when mode is
// nonzero.
int CPDE_CMDlg_ColorPanel::MoveHot(int h, int key, int mode)
{
    switch (key) {
    case Qt::Key_Left:
        if (h == 0)
            return 92;
        if (h == 1)
            return mode ? 0 : 92;
        // From the first column to the last, one row up: 2 goes to 85 and 7 to 90.
        if (h >= 2 && h <= 7)
            return h + 83;
        if (h == 92)
            return 91;
        return h - 7;
    case Qt::Key_Up:
        if (h == 0)
            return 0;
        if (h == 92)
            return 91;
        if ((h - 1) % 7 != 0)
            return h - 1;
        return mode ? 0 : h;
    case Qt::Key_Right:
        if (h == 0)
            return 1;
        if (h == 92)
            return mode ? 0 : 1;
        if (h == 91)
            return 92;
        // The reverse of the wrap under Key_Left: 85 % 7 + 1 is 2, and 90 goes back to 7.
        if (h >= 85 && h <= 90)
            return h % 7 + 1;
        return h + 7;
    case Qt::Key_Down:
        if (h == 0)
            return 1;
        if (h == 92)
            return 92;
        // Multiples of 7 are the bottom cells of the columns, with the other-colors row beneath
        // them.
        if (h % 7 == 0)
            return 92;
        return h + 1;
    default:
        return h;
    }
}

QRect CPDE_CMDlg_ColorPanel::FitToDesktop(QRect w, const QRect& anchor, const QRect& desktop)
{
    // Exclusive edges throughout.
    const int aLeft = anchor.x(), aTop = anchor.y();
    const int aRight = anchor.x() + anchor.width(), aBottom = anchor.y() + anchor.height();
    const int dLeft = desktop.x(), dTop = desktop.y();
    const int dRight = desktop.x() + desktop.width(), dBottom = desktop.y() + desktop.height();
    auto bottom = [&] { return w.y() + w.height(); };
    auto right = [&] { return w.x() + w.width(); };
    // Too low, so the panel goes above the anchor: with a desktop ending at 1080, an anchor top of
    // 1040 and a height of 154, the top becomes 886.
    if (bottom() > dBottom)
        w.moveTop((aTop > dBottom ? dBottom : aTop) - w.height());
    // Too far right, so the panel goes to the anchor's left. Taking off the anchor's height brings
    // a panel that hung below the anchor level with its top.
    if (right() > dRight) {
        if (aLeft > dRight) {
            w.moveLeft(dRight - w.width());
        } else {
            w.moveLeft(aLeft - w.width());
            w.moveTop(w.y() - anchor.height());
        }
    }
    // Checked after the moves above, since they can push the panel over the top edge; it then
    // returns below the anchor.
    if (w.y() < dTop)
        w.moveTop(std::max(dTop, aBottom));
    if (w.x() < dLeft) {
        if (aRight < dLeft) {
            w.moveLeft(dLeft);
        } else {
            w.moveLeft(aRight);
            w.moveTop(w.y() - anchor.height());
        }
    }
    return w;
}

BOOL CPDE_CMDlg_ColorPanel::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_font = QFont(QStringLiteral("Tahoma"));
    m_font.setPixelSize(15);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const qreal dpi = shown ? shown->logicalDotsPerInchY() : 96;
    // At 96 dpi the quotient is 11, so the minimum of 18 decides.
    m_rowHeight = std::max(18, static_cast<int>(15 * 72 / (dpi > 0 ? dpi : 96)));

    // The other-colors row is the fallback when no grid cell has the current colour; among equal
    // cells the lowest number wins.
    m_hot = kOtherColorsCell;
    if (m_none) {
        m_hot = kNoColorCell;
    } else {
        for (int i = 1; i <= 91; ++i)
            if (GetCellColor(i, m_color) == m_color) {
                m_hot = i;
                break;
            }
    }

    const int t = m_rowHeight;
    // With t = 18 this makes 244 by 154 pixels in mode 0 and 244 by 172 in mode 1.
    QRect window(m_anchor.x(), m_anchor.y() + m_anchor.height(), 238 + 3 * kEdge,
        t + 126 + 3 * kEdge + (m_mode ? t + 4 : 4));
    if (QScreen* at = QGuiApplication::screenAt(m_anchor.center()); at || shown)
        window = FitToDesktop(window, m_anchor, (at ? at : shown)->availableGeometry());
    setFixedSize(window.size());
    move(window.topLeft());
    return 1;
}

void CPDE_CMDlg_ColorPanel::reject()
{
    done(qx::platform::IDCANCEL);
}

void CPDE_CMDlg_ColorPanel::SetHot(int cell)
{
    if (cell == m_hot)
        return;
    const QRect old = GetCellRect(m_hot);
    m_hot = cell;
    // update only schedules the painting, so paintEvent already sees the new m_hot and clears the
    // old highlight.
    update(old);
    update(GetCellRect(cell));
    update(GetSwatchRect(cell));
}

void CPDE_CMDlg_ColorPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(m_font);
    auto text = [&](int cell, int id) {
        if (m_hot == cell)
            p.fillRect(GetCellRect(cell), kHotFill);
        p.setPen(Qt::black);
        p.drawText(GetCellRect(cell), Qt::AlignCenter | Qt::TextSingleLine, ProgramText(m_app, id));
    };
    auto swatch = [&](int cell, const QColor& fill) {
        const QRect r = GetSwatchRect(cell);
        p.fillRect(r, fill);
        p.setPen(kFramePen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    if (m_mode) {
        text(kNoColorCell, kTextNoColor);
        const QRect r = GetSwatchRect(kNoColorCell);
        p.fillRect(r, Qt::white);
        p.setPen(QPen(Qt::red, 3));
        p.drawLine(QPoint(r.left() + 1, r.bottom() - 1), QPoint(r.right() - 2, r.top() + 2));
        p.setPen(kFramePen);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    text(kOtherColorsCell, kTextOtherColors);
    for (int i = 1; i <= 91; ++i) {
        // The smaller swatch painted on top leaves a three-pixel border of the highlight visible.
        if (m_hot == i)
            p.fillRect(GetCellRect(i), kHotFill);
        swatch(i, qx::ui::fromColorRef(GetCellColor(i, m_color)));
    }
    swatch(kOtherColorsCell, qx::ui::fromColorRef(m_color));
}

void CPDE_CMDlg_ColorPanel::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    // Between cells the last hot cell stays, so the keyboard still has a place to start from.
    if (cell >= 0)
        SetHot(cell);
}

void CPDE_CMDlg_ColorPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (!rect().contains(pt)) {
        reject();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(pt);
    if (cell >= 0) {
        SetHot(cell);
        Choose(cell);
    }
}

void CPDE_CMDlg_ColorPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_hot >= 0)
            Choose(m_hot);
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        SetHot(MoveHot(m_hot, event->key(), m_mode));
        return;
    default:
        CPDE_DialogEx::keyPressEvent(event);
    }
}

void CPDE_CMDlg_ColorPanel::Choose(int cell)
{
    if (cell == kOtherColorsCell) {
        // Refusing the colour dialog closes the panel too, instead of going back to the grid.
        if (!qx::editing::AskOtherColor(this, &m_color)) {
            reject();
            return;
        }
        m_none = 0;
        done(qx::platform::IDOK);
        return;
    }
    // Both results are stored before done, so that GetColor and GetNone are right once the dialog
    // has ended.
    m_color = GetCellColor(cell, m_color);
    m_none = cell == kNoColorCell ? 1 : 0;
    done(qx::platform::IDOK);
}

CPDE_CMDlg_ColorBtn::CPDE_CMDlg_ColorBtn(QWidget* parent)
    : QPushButton(parent)
{}

void CPDE_CMDlg_ColorBtn::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    p.fillRect(inner, isEnabled() ? qx::ui::fromColorRef(m_color) : QColor(125, 125, 125));
    if (isEnabled() && (isDown() || hasFocus() || isDefault())) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inner;
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// Enter clicks the focused button itself and does not travel on to the dialog, where it could set
// off the default button.
void CPDE_CMDlg_ColorBtn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
