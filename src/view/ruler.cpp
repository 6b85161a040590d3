/*
 * Draws a ruler's ticks and labels and turns mouse pulls from it into guides on the page window.
 * For each paint the tick spacing is worked out from unit and zoom, then the first visible tick is
 * found from the page origin, and the rest follow at equal steps. A pull runs through press, move
 * and release, which share m_dragging, m_moved and m_previewDrawn; release clears them all.
 */
#include "view/ruler.h"

#include "host/app.h"
#include "view/page_window.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>

using namespace qx::view;

namespace {

constexpr unsigned kPoints = 3277, kPicas = 3278, kMillimeters = 3279, kCentimeters = 3280,
                   kInches = 3281;

// Compares with a small tolerance, because repeated scaling by 0.2 or 1/3 leaves rounding errors
// that would make an exact match on the major interval fail.
bool same(double a, double b)
{
    return std::fabs(a - b) < 1e-9 * std::max(1.0, std::fabs(b));
}

// The spacing, label step and major interval change together.
struct Scale {
    double spacing;
    double step;
    double major;
    void by(double f)
    {
        spacing *= f;
        step *= f;
        major *= f;
    }
};

}  // namespace

void CPE_RulerView::SetScale(double scale)
{
    if (scale > 0)
        m_scale = scale;
}

unsigned CPE_RulerView::SetUnitCommand(unsigned command)
{
    const unsigned previous = m_unitCommand;
    m_unitCommand = command;
    return previous;
}

unsigned CPE_RulerView::UnitCommandOfPreference(int unitType, unsigned fallback)
{
    switch (unitType) {
    case 0:
        return kPoints;
    case 1:
        return kInches;
    case 2:
        return kCentimeters;
    case 3:
        return kPicas;
    case 4:
        return kMillimeters;
    default:
        return fallback;
    }
}

// Refreshes the stored command from the preference. Painting reads the stored one, so a changed
// preference shows after this or SetUnitCommand has run.
unsigned CPE_RulerView::GetUnitCommand()
{
    if (IPDE_App* app = qx::host::ProcessApp())
        m_unitCommand = UnitCommandOfPreference(app->GetUnitType(), m_unitCommand);
    return m_unitCommand;
}

// Starts from a natural tick for the unit and scales it until the ticks are neither crowded nor
// sparse. A label stands at each 2 * n ticks, so major is step * 2 * n throughout. For inches at
// zoom 3, 27 points is over 20 and is halved to 13.5, with a step of 0.0625 and a label each half
// inch.
double CPE_RulerView::GetTickSpacing(unsigned unit, double z, int* subdivisions, double* labelStep)
{
    int n = 0;
    Scale sc {0, 0, 0};
    switch (unit) {
    case kCentimeters:
        n = 5;
        sc = {z * 2.8346456692913384, 0.1, 0.1 * n * 2};
        if (sc.spacing > 15) {
            while (sc.major > 0.1 && sc.spacing > 15)
                sc.by(0.5);
        } else {
            // Factors 2 and 5 take turns, which keeps the steps at round decimal values. At zoom
            // 0.5 one doubling takes 1.42 points to 2.83, with a step of 0.2 and a label each 2
            // cm.
            for (bool two = true; sc.spacing < 2.5 && sc.major <= 50; two = !two)
                sc.by(two ? 2 : 5);
        }
        break;
    case kMillimeters:
        n = 5;
        sc = {z * 2.834645669291339, 1, 1.0 * n * 2};
        if (z == 1.0)
            break;
        if (sc.spacing > 15) {
            while (sc.major > 0.1 && sc.spacing > 15) {
                // Going finer, the major interval runs 10, 5, 1, 0.5, 0.1. At zoom 30 the spacing
                // goes from 85 to 42.5 to 8.5 points, with a step of 0.1 mm.
                if (same(sc.major, 10) || same(sc.major, 1))
                    sc.by(0.5);
                else if (same(sc.major, 5) || same(sc.major, 0.5))
                    sc.by(0.2);
                else
                    break;
            }
        } else if (sc.spacing < 2.5) {
            for (bool two = true; sc.spacing < 3 && sc.major <= 500; two = !two)
                sc.by(two ? 2 : 5);
        }
        break;
    case kInches:
        n = 4;
        sc = {z * 9, 0.125, 0.125 * n * 2};
        if (z == 1.0)
            break;
        if (sc.spacing > 20) {
            while (sc.major > 0.0625 && sc.spacing > 20)
                sc.by(0.5);
        } else {
            while (sc.spacing < 4 && sc.major <= 16)
                sc.by(2);
        }
        break;
    case kPicas:
        n = 6;
        sc = {z * 6, 0.5, 0.5 * n * 2};
        if (sc.spacing > 15) {
            // A major interval of 6 picas is cut to 2 rather than 3; from there on it is halved.
            while (sc.major > 0.125 && sc.spacing > 15)
                sc.by(same(sc.major, 6) ? 1.0 / 3 : 0.5);
        } else {
            while (sc.spacing < 5 && sc.major <= 96)
                sc.by(2);
        }
        break;
    case kPoints:
        n = 6;
        sc = {z * 6, 6, 6.0 * n * 2};
        if (sc.spacing > 15) {
            while (sc.spacing > 15) {
                const double m = sc.major;
                // The major interval runs 72, 36, 24, 12, 6, 4, 2, 1, so labels stay whole numbers
                // of points. At zoom 6 the spacing goes from 36 to 18 to 12, with a step of 2 and
                // labels 24 apart. At 1 no case fits and the loop ends.
                if (same(m, 72) || same(m, 24) || same(m, 12) || same(m, 4) || same(m, 2))
                    sc.by(0.5);
                else if (same(m, 36) || same(m, 6))
                    sc.by(1 / 1.5);
                else
                    break;
            }
        } else {
            while (sc.spacing < 5 && sc.major <= 1152)
                sc.by(2);
        }
        break;
    default:
        return -1;
    }
    if (subdivisions)
        *subdivisions = n;
    if (labelStep)
        *labelStep = sc.step;
    return sc.spacing;
}

// Walks from the page origin towards the ruler's start, one tick at a time. With origin 100 and
// spacing 12 it stops at pixel 4 with index -8; with origin -30 it walks right to pixel 6 with
// index 3.
bool CPE_RulerView::FindFirstTick(int origin, double spacing, int* position, int* index)
{
    // A spacing under one pixel would never reach the ruler's start.
    if (!(std::fabs(spacing) >= 1))
        return false;
    if (origin < 0)
        spacing = -spacing;
    int pos = origin;
    int idx = 0;
    for (int k = 1; !(std::abs(int(spacing)) >= std::abs(pos) && pos >= 0); ++k) {
        // Each position is taken from the origin afresh, so fractions of a pixel do not add up
        // over many ticks.
        pos = int(origin - k * spacing);
        --idx;
    }
    if (origin < 0)
        idx = -idx;
    *position = pos;
    *index = idx;
    return true;
}

std::vector<CPE_RulerView::Tick> CPE_RulerView::ComputeTicks(
    unsigned unit, double zoom, int origin, int length)
{
    std::vector<Tick> ticks;
    int n = 0;
    double step = 0;
    const double points = GetTickSpacing(unit, zoom, &n, &step);
    if (points <= 0 || n <= 0)
        return ticks;
    // Points become pixels at 96 to the inch: 9 points are 12 pixels.
    const double spacing = points * 96 / 72;
    int position = 0, index = 0;
    if (!FindFirstTick(origin, spacing, &position, &index))
        return ticks;
    // The phase is the tick's place between two labels. The remainder of a negative index is
    // negative in C++, so it is lifted into range: for inches, index -7 gives -7 and then 1.
    int phase = index % (2 * n);
    if (phase < 0)
        phase += 2 * n;
    for (int k = 0; k * spacing < length - position; ++k) {
        Tick t;
        t.pos = int(position + k * spacing);
        // With inches at zoom 1 and origin 100, the tick at pixel 4 has index -8 and the label -1,
        // the half tick is at 52, and the label 0 falls on 100.
        t.kind = phase == 0 ? 0 : (phase == n ? 1 : 2);
        if (phase == 0)
            t.label = QString::asprintf("%g", index * step);
        ticks.push_back(t);
        ++index;
        phase = (phase + 1) % (2 * n);
    }
    return ticks;
}

void CPE_RulerView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.setPen(QPen(ColorOfRef(m_tickColor), 1));
    dc.setBrush(ColorOfRef(m_backColor));
    QFont font = dc.font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setWeight(QFont::Normal);
    dc.setFont(font);
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the smaller
    // rectangle.
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
    drawTicks(dc);
}

void CPE_RulerView::drawTicks(QPainter& dc)
{
    const bool horizontal = m_orientation == 1;
    const int across = horizontal ? height() : width();
    const int length = horizontal ? width() : height();
    const int half = int(across * 0.6);
    const int minor = int(across * 0.85);
    const QFontMetrics metrics(dc.font());
    for (const Tick& t : ComputeTicks(m_unitCommand, m_scale, m_origin, length)) {
        // Ticks end at the edge next to the page. On a ruler 20 pixels thick a labelled tick
        // starts at 0, a half tick at 12 and a minor one at 17.
        const int from = t.kind == 0 ? 0 : (t.kind == 1 ? half : minor);
        if (horizontal)
            dc.drawLine(t.pos, from, t.pos, across);
        else
            dc.drawLine(from, t.pos, across, t.pos);
        if (t.label.isEmpty())
            continue;
        if (horizontal) {
            dc.drawText(t.pos + 2, minor - metrics.descent(), t.label);
        } else {
            // Turned a quarter counter-clockwise, ending just above the tick.
            dc.save();
            dc.translate(minor - metrics.descent(), t.pos - 1);
            dc.rotate(-90);
            dc.drawText(0, 0, t.label);
            dc.restore();
        }
    }
}

// The page window begins where the ruler's thickness ends, so one coordinate shifts and the one
// along the ruler stays. On a top ruler 20 high, y 50 becomes 30; a negative result means the
// pointer is still on the ruler.
QPoint CPE_RulerView::toPreview(const QPoint& pt) const
{
    return m_orientation == 1 ? QPoint(pt.x(), pt.y() - height())
                              : QPoint(pt.x() - width(), pt.y());
}

void CPE_RulerView::DrawGuidePreview(const QPoint& pt)
{
    const QRect page = m_preview ? m_preview->CurrentPageClientRect() : QRect();
    if (!page.isEmpty()) {
        const QPoint p = toPreview(pt);
        const QLine line = m_orientation == 1 ? QLine(page.left(), p.y(), page.right(), p.y())
                                              : QLine(p.x(), page.top(), p.x(), page.bottom());
        // Drawing the line again where it was takes it away (XOR).
        m_preview->SetXorLine(1, line, kRulerPreviewColor);
        m_previewDrawn = 1;
    }
    m_lastX = pt.x();
    m_lastY = pt.y();
}

void CPE_RulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = 1;
        // Automatic scrolling is held during the pull, since the page must stand still under the
        // guide line; the release resumes it if it is paused.
        if (m_preview) {
            if (m_preview->IsAutoScrollPaused())
                m_preview->ResumeAutoScroll();
            if (m_preview->IsAutoScrollRunning())
                m_preview->PauseAutoScroll();
        }
    }
    CPE_ViewWnd::mousePressEvent(event);
}

void CPE_RulerView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    if (!m_dragging)
        return;
    const QPoint pt = event->position().toPoint();
    DrawGuidePreview(pt);
    // Tells a pull from a plain click: without a move, the release adds no guide.
    m_moved = 1;
    if (auto* container = dynamic_cast<IPE_RulerHost*>(parentWidget())) {
        const QPoint p = toPreview(pt);
        container->DrawRulerMarks(0, p.x(), p.y());
    }
}

void CPE_RulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (auto* container = dynamic_cast<IPE_RulerHost*>(parentWidget()))
            container->ShowRulerMenu();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_preview && m_preview->IsAutoScrollPaused())
        m_preview->ResumeAutoScroll();
    if (m_dragging && m_moved && m_preview) {
        if (auto* container = dynamic_cast<IPE_RulerHost*>(parentWidget()))
            container->ClearRulerMarks();
        // The preview line is taken away before the real guide is added in its place.
        if (m_previewDrawn)
            m_preview->SetXorLine(1, QLine(), 0);
        const QPoint p = toPreview(event->position().toPoint());
        const int added =
            m_orientation == 1 ? m_preview->AddGuideAtY(p.y()) : m_preview->AddGuideAtX(p.x());
        if (added < 0)
            m_preview->update();
    }
    m_moved = m_previewDrawn = m_dragging = 0;
    m_lastX = m_lastY = 0;
}

void CPE_RulerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_preview)
        return;
    const QPoint pt = event->position().toPoint();
    // A double click adds the guide that crosses the ruler, while a pull adds one parallel to it.
    // The coordinate along the ruler is the same in the page window, so it needs no conversion.
    if (m_orientation == 1)
        m_preview->AddGuideAtX(pt.x());
    else
        m_preview->AddGuideAtY(pt.y());
}
