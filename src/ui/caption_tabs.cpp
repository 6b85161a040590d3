/*
 * Keeps a row of document tabs in a list and shows it in a widget with two scroll arrows. The list
 * owns the tabs and does the geometry, states and hit tests; the strip feeds it Qt events. Adding,
 * removing or activating a tab goes through Layout, which picks the tab width, bounds the scroll
 * offset and then places the rectangles that drawing and hit tests read. The list does not tell
 * the strip that its row changed, so paintEvent compares the arrows with the list and schedules a
 * new layout when they differ.
 */
#include "ui/caption_tabs.h"

#include "ui/theme_renderer.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kCloseGlyph = 617;
constexpr int kGlyphSize = 14;

// Right and bottom are exclusive: the edges 14, 4, 182, 33 give a tab 168 wide and 29 high.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// The right edge as a rectangle's exclusive bound.
int rightOf(const QRect& r)
{
    // QRect::right() would give x + width - 1, one pixel short of the bound that fromEdges takes.
    return r.x() + r.width();
}

int bottomOf(const QRect& r)
{
    return r.y() + r.height();
}

}  // namespace

CPE_TabList::CPE_TabList(IPE_CaptionTabsHost* host)
    : m_host(host)
    , m_closeGlyph(qx::ui::loadThemeImage(kCloseGlyph))
{
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPointSizeF(8.2);
    m_font.setWeight(QFont::Bold);
}

CPE_TabList::~CPE_TabList() = default;

void CPE_TabList::SetLayoutValues(
    int width, int height, int startX, int top, int frameWidth, int captionHeight)
{
    m_width = width;
    m_height = height;
    m_startX = startX;
    m_top = top;
    m_frameWidth = frameWidth;
    m_captionHeight = captionHeight;
}

CPE_Tab* CPE_TabList::At(int index) const
{
    return index < 0 || index >= Count() ? nullptr : m_tabs[std::size_t(index)].get();
}

CPE_Tab* CPE_TabList::FindTab(const IPE_TabDocWindow* window) const
{
    for (const auto& tab : m_tabs)
        if (tab->window == window)
            return tab.get();
    return nullptr;
}

// A null window is ignored, and so is one that already has a tab; that tab is not activated
// either.
void CPE_TabList::AddTab(IPE_TabDocWindow* window)
{
    if (!window || FindTab(window))
        return;
    for (const auto& tab : m_tabs)
        if (tab->state == CPE_Tab::Active)
            tab->state = CPE_Tab::Normal;
    auto tab = std::make_unique<CPE_Tab>();
    tab->window = window;
    tab->state = CPE_Tab::Active;
    tab->title = window->GetTabTitle();
    m_tabs.push_back(std::move(tab));
    Layout();
}

// A window without a tab still clears the active state, which leaves the row with no active tab.
void CPE_TabList::Activate(IPE_TabDocWindow* window)
{
    for (const auto& tab : m_tabs)
        if (tab->state == CPE_Tab::Active)
            tab->state = CPE_Tab::Normal;
    if (CPE_Tab* tab = FindTab(window))
        tab->state = CPE_Tab::Active;
    Layout();
}

// No neighbour takes over when the active tab goes: the row has none until Activate, AddTab or a
// press sets one. The loop must end after the erase, which invalidates its iterator.
void CPE_TabList::RemoveTab(IPE_TabDocWindow* window)
{
    for (auto it = m_tabs.begin(); it != m_tabs.end(); ++it) {
        if ((*it)->window == window) {
            m_tabs.erase(it);
            Layout();
            return;
        }
    }
}

// Tab widths do not depend on titles, so no layout is needed, and no redraw is requested here. The
// window pointers are not owned and are used unchecked, so RemoveTab has to run before a window is
// destroyed.
void CPE_TabList::UpdateTitles()
{
    for (const auto& tab : m_tabs)
        tab->title = tab->window->GetTabTitle();
}

void CPE_TabList::Layout()
{
    if (m_tabs.empty())
        return;
    // A row too long for its room narrows its tabs first, then scrolls to the active one.
    const int room = m_rowRight - m_startX;
    const int n = Count();
    m_tabWidth = m_width;
    // Each tab takes its width and a gap of 2, with no gap after the last. With room 782 and width
    // 168, five tabs need 5 * 170 - 2 = 848, so each gets 784 / 5 - 2 = 154. Ten would get 76,
    // stay at 96 and overflow. The inner min keeps the lower bound from exceeding m_width, as
    // std::clamp requires.
    if (n * (m_width + 2) - 2 > room)
        m_tabWidth = std::clamp((room + 2) / n - 2, std::min(kMinTabWidth, m_width), m_width);
    int active = -1;
    for (int i = 0; i < n; ++i)
        if (m_tabs[std::size_t(i)]->state == CPE_Tab::Active)
            active = i;
    clampOffset(active);
    placeTabs();
}

// The offset is zero or negative and shifts the row left. With room 724 and ten tabs of 96, the
// last starts at 882 and ends at 978, so the offset becomes 724 - 882 - 96 = -254. An index of -1
// skips this step and applies the bounds alone.
void CPE_TabList::clampOffset(int index)
{
    const int room = m_rowRight - m_startX;
    const int total = Count() * (m_tabWidth + 2) - 2;
    if (index >= 0) {
        const int left = index * (m_tabWidth + 2);
        if (left + m_offset < 0)
            m_offset = -left;
        else if (left + m_tabWidth + m_offset > room)
            m_offset = room - left - m_tabWidth;
    }
    // The lower bound puts the row's end at the end of the room. For a row that fits both bounds
    // are 0, so it returns to its start.
    m_offset = std::clamp(m_offset, std::min(0, room - total), 0);
}

void CPE_TabList::placeTabs()
{
    for (int i = 0; i < Count(); ++i) {
        CPE_Tab& tab = *m_tabs[std::size_t(i)];
        const int left = m_startX + i * (m_tabWidth + 2) + m_offset;
        const int right = left + m_tabWidth;
        tab.rect = fromEdges(left, m_top, right, m_top + m_height);
        // At a height of 29 the close box runs from right - 16 to right - 2, over the full height
        // of the tab.
        tab.closeRect = fromEdges(right - m_height / 2 - 2, m_top, right - 2, m_top + m_height);
    }
}

bool CPE_TabList::Overflows() const
{
    return !m_tabs.empty() && Count() * (m_tabWidth + 2) - 2 > m_rowRight - m_startX;
}

// Tests against the same lower bound as clampOffset: once the offset has reached it, the row's end
// is in view.
bool CPE_TabList::CanScrollRight() const
{
    const int total = Count() * (m_tabWidth + 2) - 2;
    return m_offset > std::min(0, (m_rowRight - m_startX) - total);
}

void CPE_TabList::Scroll(int dx)
{
    if (m_tabs.empty())
        return;
    m_offset += dx;
    // With -1 the active tab may scroll out of view; Layout would pull it back.
    clampOffset(-1);
    placeTabs();
}

void CPE_TabList::drawTab(QPainter& painter, const CPE_Tab& tab) const
{
    const QRect& r = tab.rect;
    const int right = rightOf(r);
    const int bottom = bottomOf(r);
    painter.fillRect(r, QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(tab.state == CPE_Tab::Hot ? QColor(0xE6, 0xE6, 0xE6) : QColor(0, 0, 0));
    // drawLine includes its end points, hence right - 1 and bottom - 1. The bottom edge gets no
    // line, and the fill runs down to it.
    painter.drawLine(r.x(), r.y(), right - 1, r.y());
    painter.drawLine(right - 1, r.y(), right - 1, bottom - 1);
    painter.drawLine(r.x(), r.y(), r.x(), bottom - 1);

    const QRect fill = fromEdges(r.x() + 1, r.y() + 1, right - 1, bottom);
    const QColor fills[] = {
        QColor(0xCC, 0xCC, 0xCC), QColor(0xE6, 0xE6, 0xE6), QColor(0xF2, 0xF2, 0xF2)};
    // The state is the index into the colours, and the clamp keeps it inside the array.
    painter.fillRect(fill, fills[std::clamp(tab.state, 0, 2)]);

    if (tab.state == CPE_Tab::Active && !m_closeGlyph.isNull()) {
        const QRect& c = tab.closeRect;
        const int x = rightOf(c) - 2 - kGlyphSize;
        const int y = c.y() + (c.height() - kGlyphSize) / 2;
        painter.drawImage(QRect(x, y, kGlyphSize, kGlyphSize), m_closeGlyph);
    }

    // The title stops before the close box on inactive tabs too, so it does not shift when the tab
    // becomes active and shows its glyph.
    const QRect text = fromEdges(fill.x() + 6, fill.y(), tab.closeRect.x() - 1, bottomOf(fill));
    if (text.width() <= 0)
        return;
    painter.setFont(m_font);
    painter.setPen(tab.state == CPE_Tab::Active ? QColor(0, 0, 0) : QColor(0x52, 0x52, 0x52));
    const QString shown = painter.fontMetrics().elidedText(tab.title, Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void CPE_TabList::DrawAll(QPainter& painter) const
{
    // Tabs scrolled past either end keep their full rectangles, so the clip has to cut them off
    // there. The default row end of 1 << 30 stands for no limit and sets no clip.
    if (m_rowRight < (1 << 30))
        painter.setClipRect(fromEdges(m_startX, 0, m_rowRight, m_top + m_height + 1));
    for (const auto& tab : m_tabs)
        drawTab(painter, *tab);
}

bool CPE_TabList::OnMouseMove(const QPoint& pt)
{
    bool changed = false;
    // A scrolled tab's rectangle can reach beyond the visible row, so the row's bounds are checked
    // before the tabs.
    if (pt.x() < m_startX || pt.x() >= m_rowRight)
        return false;
    // Clearing the others before a tab turns hot keeps at most one hot tab; OnMouseLeave relies on
    // this when it stops at the first.
    auto clearHot = [&](const CPE_Tab* except) {
        for (const auto& other : m_tabs)
            if (other.get() != except && other->state == CPE_Tab::Hot) {
                other->state = CPE_Tab::Normal;
                changed = true;
            }
    };
    for (const auto& tab : m_tabs) {
        if (!tab->rect.contains(pt))
            continue;
        if (tab->state == CPE_Tab::Normal) {
            clearHot(tab.get());
            tab->state = CPE_Tab::Hot;
            changed = true;
        } else if (tab->state == CPE_Tab::Active) {
            clearHot(nullptr);
            // Over the close box each move asks for a redraw, though no state changes.
            if (tab->closeRect.contains(pt))
                changed = true;
        }
    }
    if (changed && m_host)
        m_host->RedrawTabs();
    return changed;
}

void CPE_TabList::OnMouseLeave()
{
    for (const auto& tab : m_tabs) {
        if (tab->state == CPE_Tab::Hot) {
            tab->state = CPE_Tab::Normal;
            break;
        }
    }
    if (m_host)
        m_host->RedrawTabs();
}

void CPE_TabList::OnLButtonDown(const QPoint& pt)
{
    CPE_Tab* hit = nullptr;
    if (pt.x() < m_startX || pt.x() >= m_rowRight)
        return;
    for (const auto& tab : m_tabs)
        if (tab->rect.contains(pt)) {
            hit = tab.get();
            break;
        }
    if (!hit)
        return;
    // A press on an inactive tab only switches, even on its close box; closing takes a press on a
    // tab that is already active.
    if (hit->state != CPE_Tab::Active) {
        for (const auto& tab : m_tabs)
            if (tab->state == CPE_Tab::Active)
                tab->state = CPE_Tab::Normal;
        hit->state = CPE_Tab::Active;
        Layout();  // a tab cut by the row's end comes whole
        // Read before the host is called, so the tab itself is not touched after calls that might
        // change the list.
        IPE_TabDocWindow* window = hit->window;
        if (m_host) {
            m_host->ShowTabWindow(window);
            m_host->RedrawTabs();
        }
        return;
    }
    // The tab stays until its window is gone: the window may refuse to close.
    if (hit->closeRect.contains(pt) && m_host)
        m_host->CloseTabWindow(hit->window);
}

// ---- CPE_CaptionTabStrip ----

CPE_CaptionTabStrip::CPE_CaptionTabStrip(IPE_CaptionTabsHost* host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_tabs(host)
{
    setObjectName(QStringLiteral("DocumentTabs"));
    // Without tracking, Qt sends move events only while a button is held, and no tab would turn
    // hot on a plain hover.
    setMouseTracking(true);
    setFixedHeight(kCaptionHeight);
    const struct {
        QToolButton** button;
        Qt::ArrowType arrow;
        const char* tip;
        int direction;
    } arrows[] = {
        {&m_scrollLeft, Qt::LeftArrow, "Scroll tabs left", 1},
        {&m_scrollRight, Qt::RightArrow, "Scroll tabs right", -1},
    };
    for (const auto& a : arrows) {
        auto* button = new QToolButton(this);
        button->setArrowType(a.arrow);
        button->setAutoRaise(true);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QString::fromLatin1(a.tip));
        button->setAccessibleName(QString::fromLatin1(a.tip));
        button->hide();
        const int direction = a.direction;
        // Direction 1 raises the offset towards 0 and brings earlier tabs into view. placeArrows
        // has to follow Scroll: if the arrows kept their old enabled state, paintEvent would see a
        // difference and lay the row out again, which pulls the active tab back into view.
        connect(button, &QToolButton::clicked, this, [this, direction] {
            m_tabs.Scroll(direction * (m_tabs.TabWidth() + 2));
            placeArrows();
            update();
        });
        *a.button = button;
    }
    setLayoutValues();
}

void CPE_CaptionTabStrip::setLayoutValues()
{
    // The strip is the caption: an inset of 4 above the tabs, no title-bar content before them.
    constexpr int inset = 4;
    m_tabs.SetLayoutValues(
        kTabWidth, height() - inset, 14, inset, window() ? window()->width() : width(), height());
    m_tabs.SetRowRight(width() - 4);
    // The first pass gives the tabs the whole strip; if they overflow even when narrowed, a second
    // one reserves room for two arrows. In a strip 800 wide and 33 high the row ends at 796, then
    // at 796 - 2 * 29 = 738. Less room cannot make the row fit, so the arrows stay needed after
    // the second pass.
    m_tabs.Layout();
    if (m_tabs.Overflows()) {
        m_tabs.SetRowRight(width() - 4 - 2 * (height() - inset));
        m_tabs.Layout();
    }
    placeArrows();
}

void CPE_CaptionTabStrip::placeArrows()
{
    if (!m_scrollLeft || !m_scrollRight)
        return;
    const bool shown = m_tabs.Overflows();
    const int side = m_tabs.Height();
    // In a strip 800 wide with tabs 29 high, the arrows start at 740 and 769, just past the row's
    // end at 738.
    m_scrollLeft->setGeometry(width() - 2 * side - 2, m_tabs.Top(), side, side);
    m_scrollRight->setGeometry(width() - side - 2, m_tabs.Top(), side, side);
    m_scrollLeft->setEnabled(m_tabs.CanScrollLeft());
    m_scrollRight->setEnabled(m_tabs.CanScrollRight());
    m_scrollLeft->setVisible(shown);
    m_scrollRight->setVisible(shown);
}

bool CPE_CaptionTabStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < m_tabs.Count(); ++i)
            if (CPE_Tab* tab = m_tabs.At(i); tab->rect.contains(help->pos())) {
                // Given the tab's rectangle, Qt hides the tip as soon as the mouse leaves that
                // tab.
                QToolTip::showText(
                    help->globalPos(), tab->window->GetTabToolTip(), this, tab->rect);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void CPE_CaptionTabStrip::paintEvent(QPaintEvent*)
{
    // Tabs came or went since the last layout: the arrows follow, once this paint is done.
    const bool roomForArrows = m_tabs.RowRight() < width() - 4;
    // A row end short of width() - 4 tells that the last layout reserved room for the arrows. The
    // timer has the strip as its context, so Qt drops the call if the strip is destroyed first.
    if (m_scrollLeft &&
        (m_tabs.Overflows() != m_scrollLeft->isVisible() ||
            roomForArrows != m_scrollLeft->isVisible() ||
            m_tabs.CanScrollLeft() != m_scrollLeft->isEnabled() ||
            m_tabs.CanScrollRight() != m_scrollRight->isEnabled()))
        QTimer::singleShot(0, this, [this] {
            setLayoutValues();
            update();
        });
    QPainter painter(this);
    m_tabs.DrawAll(painter);
}

void CPE_CaptionTabStrip::mouseMoveEvent(QMouseEvent* event)
{
    m_tabs.OnMouseMove(event->position().toPoint());
}

void CPE_CaptionTabStrip::leaveEvent(QEvent*)
{
    m_tabs.OnMouseLeave();
}

void CPE_CaptionTabStrip::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_tabs.OnLButtonDown(pt);
    } else if (event->button() == Qt::RightButton && m_host) {
        for (int i = 0; i < m_tabs.Count(); ++i)
            if (m_tabs.At(i)->rect.contains(pt)) {
                // A right press leaves the active tab as it is. The return follows at once, so the
                // loop does not go on over a list that the menu may have changed.
                m_host->ShowTabMenu(m_tabs.At(i)->window, mapToGlobal(pt));
                return;
            }
    }
}

void CPE_CaptionTabStrip::resizeEvent(QResizeEvent*)
{
    setLayoutValues();
}

void CPE_CaptionTabStrip::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A horizontal delta wins over a vertical one. A delta of 240 gives two steps towards earlier
    // tabs, -120 one step towards later ones, and less than 120 either way gives none.
    const int steps = (delta.x() ? delta.x() : delta.y()) / 120;
    if (steps) {
        m_tabs.Scroll(steps * (m_tabs.TabWidth() + 2));
        placeArrows();
        update();
    }
    event->accept();
}
