/*
 * Runs a popup colour picker. OnInitDialog works out the font, row height, starting hot cell and
 * size; the mouse handlers then move the hot cell or pick one, and done() ends the dialog with
 * IDOK or IDCANCEL. Painting, hit testing and partial repaints take their geometry from CellRect,
 * so a layout change there must be matched by the size set in OnInitDialog. The caller sets the
 * colour before the dialog runs and reads it back after IDOK.
 */
#include "editing/format_tool_color_panel.h"

#include "editing/color_grid.h"
#include "editing/format_toolbar.h"
#include "platform/prompts.h"
#include "ui/visual_manager.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kEdge = 2;               // the system's edge width and height
constexpr QRgb kHotFill = 0xFFFFD1A7;  // COLORREF 0xA7D1FF

}  // namespace

CPDE_FormatToolColorPanel::CPDE_FormatToolColorPanel(
    IPDE_App* app, const QRect& anchor, QWidget* parent, int allowNone)
    : CPDE_DialogEx(qx::editing::kColorPanelDialog, parent, app, nullptr,
          QByteArray(qx::editing::kFormatToolbarSection), 0, 0, 0)
    , m_app(app)
    , m_position(anchor.left(), anchor.bottom())
    , m_allowNone(allowNone)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // Without tracking, Qt sends move events only while a button is held, and the hot cell would
    // not follow the pointer.
    setMouseTracking(true);
}

COLORREF CPDE_FormatToolColorPanel::ColorFromHls(int hue, int luminosity, int saturation)
{
    return qx::editing::HlsToRgb(hue, luminosity, saturation);
}

COLORREF CPDE_FormatToolColorPanel::CellColor(int index, COLORREF current)
{
    return qx::editing::ColorGridCell(index, current);
}

BOOL CPDE_FormatToolColorPanel::OnInitDialog()
{
    CPDE_DialogEx::OnInitDialog();
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    const qreal dpi = screen() ? screen()->logicalDotsPerInchY() : 96;
    // At 96 dpi the quotient is 12 * 72 / 96 = 9, so the floor of 18 holds. The inner test keeps a
    // zero dpi out of the division.
    m_headerHeight = std::max(18, static_cast<int>(12 * 72 / (dpi > 0 ? dpi : 96)));
    if (m_noneChosen) {
        m_hot = kNoColorCell;
    } else {
        // A colour found in no grid cell starts on the "More color..." row; if the grid holds it
        // twice, the lower index wins.
        m_hot = kMoreColorCell;
        for (int i = 1; i <= 91; ++i)
            if (CellColor(i, m_color) == m_color) {
                m_hot = i;
                break;
            }
    }
    const int h = m_headerHeight;
    // With h = 18 and no "no color" row this gives 244 by 154: the grid covers y 2 to 127 and the
    // last row starts at 154 - 2 - 18 = 134.
    setFixedSize(3 * kEdge + 238, h + 3 * kEdge + (m_allowNone ? h + 4 : 4) + 126);
    move(m_position);
    return 1;
}

int CPDE_FormatToolColorPanel::GridTop() const
{
    return m_allowNone ? m_headerHeight + 2 : 2;
}

QRect CPDE_FormatToolColorPanel::CellRect(int index) const
{
    if (index == kNoColorCell)
        return m_allowNone ? QRect(QPoint(2, 2), QPoint(width() - 3, m_headerHeight + 1)) : QRect();
    if (index == kMoreColorCell)
        return QRect(2, height() - 2 - m_headerHeight, width() - 4, m_headerHeight);
    if (index < 1 || index > 91)
        return {};
    // Cells run down a column before moving right: index 10 gives c = 1 and r = 2, so its square
    // starts at x = 20 and 36 below the grid top.
    const int c = (index - 1) / 7, r = (index - 1) % 7;
    return QRect(2 + 18 * c, GridTop() + 18 * r, 18, 18);
}

int CPDE_FormatToolColorPanel::CellAt(const QPoint& pt) const
{
    for (int i = m_allowNone ? 0 : 1; i <= kMoreColorCell; ++i)
        if (CellRect(i).contains(pt))
            return i;
    return -1;
}

void CPDE_FormatToolColorPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setFont(m_font);
    p.setPen(Qt::black);
    if (m_hot >= 0)
        p.fillRect(CellRect(m_hot), QColor::fromRgb(kHotFill));
    // The pen goes back to black after the outline because the row texts are drawn with it. The
    // outline is one pixel smaller, since drawRect paints its right and bottom lines at x + width
    // and y + height.
    auto swatch = [&](const QRect& r, const QColor& fill) {
        p.fillRect(r, fill);
        p.setPen(QColor::fromRgb(kHotFill));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
    };
    for (int i = 1; i <= 91; ++i) {
        const QRect cell = CellRect(i);
        swatch(QRect(cell.left() + 3, cell.top() + 3, 12, 12),
            qx::ui::fromColorRef(CellColor(i, m_color)));
    }
    auto row = [&](int index, const QString& text, bool none) {
        const QRect r = CellRect(index);
        p.drawText(r.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QRect box(221, r.top() + (r.height() - 12) / 2, 12, 12);
        swatch(box, none ? QColor(Qt::white) : qx::ui::fromColorRef(m_color));
        if (none) {
            p.setPen(Qt::red);
            p.drawLine(box.bottomLeft(), box.topRight());
            p.setPen(Qt::black);
        }
    };
    if (m_allowNone)
        row(kNoColorCell, QStringLiteral("no color"), true);
    row(kMoreColorCell, QStringLiteral("More color..."), false);
}

void CPDE_FormatToolColorPanel::reject()
{
    done(qx::platform::IDCANCEL);
}

void CPDE_FormatToolColorPanel::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0 && cell != m_hot) {
        const QRect old = CellRect(m_hot);
        m_hot = cell;
        update(old);
        update(CellRect(cell));
    }
}

void CPDE_FormatToolColorPanel::mousePressEvent(QMouseEvent* event)
{
    // A Qt popup also receives presses made outside its own area; those close it.
    if (!rect().contains(event->position().toPoint())) {
        reject();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0) {
        m_hot = cell;
        Choose(cell);
    }
}

void CPDE_FormatToolColorPanel::Choose(int cell)
{
    if (cell == kMoreColorCell) {
        // Giving up the colour dialog closes this panel as well, with IDCANCEL.
        if (!qx::editing::AskOtherColor(this, &m_color)) {
            reject();
            return;
        }
        m_noneChosen = 0;
        done(qx::platform::IDOK);
        return;
    }
    // Cell 0 overwrites the colour too, so the caller needs IsNoneChosen to tell "no color" from a
    // white cell.
    m_color = CellColor(cell, m_color);
    m_noneChosen = cell == kNoColorCell ? 1 : 0;
    done(qx::platform::IDOK);
}
