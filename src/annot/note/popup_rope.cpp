/*
 * Draws the link between a note and its anchor as a filled triangle, with its tip on the anchor
 * and its base on one edge of the note. PlaceNoteRope works out the geometry without touching a
 * widget. SetRope stores that result and fits the window over the box, and paintEvent shifts the
 * stored page coordinates back by the window's position. m_valid ties the steps together: without
 * a placed triangle nothing is shown, invalidated or painted, so SetRope has to place one before
 * ShowRope(true) can take effect.
 */
#include "annot/note/popup_rope.h"

#include "platform/render_device.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRopeBase = 28;

// Widens the base as the rope leans, so that its thickness across its own direction stays near
// kRopeBase: a straight rope (angle 0) gives 14 pixels on each side of the middle, one leaning by
// 60 degrees gives 28.
int halfBase(double angle)
{
    return int(kRopeBase / (2 * std::cos(angle)) + 0.5);
}

bool inside(const QPoint& p, const IntRect& r)
{
    // Right and bottom edges count as outside, matching the >= tests in PlaceNoteRope. An anchor
    // that is not inside therefore sets at least one of left, right, above and below.
    return p.x() >= r.x0 && p.x() < r.x1 && p.y() >= r.y0 && p.y() < r.y1;
}

}  // namespace

bool PlaceNoteRope(
    const QPoint& a, const IntRect& r, const IntRect& caption, PopupRopePlacement* out)
{
    if (inside(a, r))
        return false;
    const bool left = a.x() < r.x0;
    const bool right = a.x() >= r.x1;
    const bool above = a.y() < r.y0;
    const bool below = a.y() >= r.y1;
    const int captionMid = (caption.y0 + caption.y1) / 2;

    // Each angle tells how far the rope would lean from the perpendicular of that edge. Two pi is
    // larger than any result of atan2, so an edge that does not face the anchor loses the
    // comparison below.
    double sideAngle = kTwoPi;
    IntRect sideBox;
    if (left) {
        // The box spans the note's whole edge, not just the base, so it holds the base points
        // wherever the clamping puts them.
        sideBox = {a.x(), std::min(a.y(), r.y0), r.x0, std::max(a.y(), r.y1)};
        sideAngle = std::atan2(double(captionMid - a.y()), double(r.x0 - a.x()));
    } else if (right) {
        sideBox = {r.x1, std::min(a.y(), r.y0), a.x(), std::max(a.y(), r.y1)};
        sideAngle = std::atan2(double(captionMid - a.y()), double(a.x() - r.x1));
    }
    double endAngle = kTwoPi;
    IntRect endBox;
    if (above) {
        endBox = {std::min(a.x(), r.x0), a.y(), std::max(a.x(), r.x1), r.y0};
        endAngle = std::atan2(double((r.x0 + r.x1) / 2 - a.x()), double(r.y0 - a.y()));
    } else if (below) {
        endBox = {std::min(a.x(), r.x0), r.y1, std::max(a.x(), r.x1), a.y()};
        endAngle = std::atan2(double((r.x0 + r.x1) / 2 - a.x()), double(a.y() - r.y1));
    }

    PopupRopePlacement placed;
    placed.anchor = a;
    // The edge met more squarely wins, and a tie goes to the top or bottom edge. With the note
    // {100,100,300,200}, captionMid 110 and the anchor (50,60), the side angle is 45 degrees and
    // the end angle about 75, so the left edge is taken: half is 20, and y runs from 90, clamped
    // to 100, down to 130.
    if (std::abs(endAngle) > std::abs(sideAngle)) {
        const int x = left ? r.x0 : r.x1;
        const int half = halfBase(sideAngle);
        placed.base1 = {x, std::clamp(captionMid - half, r.y0, r.y1)};
        placed.base2 = {x, std::clamp(captionMid + half, r.y0, r.y1)};
        placed.box = sideBox;
    } else {
        const int y = above ? r.y0 : r.y1;
        const int mid = (r.x0 + r.x1) / 2;
        const int half = halfBase(endAngle);
        placed.base1 = {std::clamp(mid - half, r.x0, r.x1), y};
        placed.base2 = {std::clamp(mid + half, r.x0, r.x1), y};
        placed.box = endBox;
    }
    *out = placed;
    return true;
}

CPopup_Note_Rope::CPopup_Note_Rope(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void CPopup_Note_Rope::SetRope(const QPoint& anchor, const IntRect& rect, const IntRect& caption)
{
    PopupRopePlacement placed;
    if (!PlaceNoteRope(anchor, rect, caption, &placed)) {
        // Hide before clearing m_valid: invalidateTriangle returns early on an invalid rope, and
        // the old triangle's area of the page would not be repainted. A later valid placement does
        // not show the rope by itself; ShowRope(true) has to be called again.
        ShowRope(false);
        m_valid = false;
        return;
    }
    const bool changed = placed.anchor != m_placement.anchor || placed.base1 != m_placement.base1 ||
        placed.base2 != m_placement.base2;
    // Must run before m_placement is overwritten, as it invalidates the area of the old triangle.
    if (changed && isVisible())
        invalidateTriangle();
    m_placement = placed;
    const IntRect& b = placed.box;
    // The box holds the triangle's last row and column and the one-pixel shadow.
    setGeometry(b.x0, b.y0, std::max(1, b.x1 - b.x0 + 2), std::max(1, b.y1 - b.y0 + 2));
    m_valid = true;
    if (changed && isVisible())
        update();
}

void CPopup_Note_Rope::ShowRope(bool show)
{
    const bool visible = show && m_valid;
    if (visible == isVisible())
        return;
    setVisible(visible);
    if (visible)
        raise();
    invalidateTriangle();
}

void CPopup_Note_Rope::SetColor(std::uint32_t rgb)
{
    if (rgb == m_color)
        return;
    m_color = rgb;
    if (isVisible())
        update();
}

void CPopup_Note_Rope::invalidateTriangle()
{
    QWidget* page = parentWidget();
    if (!page || !m_valid)
        return;
    const QPolygon triangle({m_placement.anchor, m_placement.base1, m_placement.base2});
    // The margin takes in the smoothed edges and the shadow, which is shifted by one pixel and
    // stroked two pixels wide.
    page->update(QRegion(triangle.boundingRect().adjusted(-2, -2, 3, 3)));
}

void CPopup_Note_Rope::paintEvent(QPaintEvent*)
{
    if (!m_valid)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qx::platform::RenderDevice device(&painter);
    const QPoint origin = pos();
    const QPoint a = m_placement.anchor - origin;
    const QPoint b1 = m_placement.base1 - origin;
    const QPoint b2 = m_placement.base2 - origin;
    const QPoint g((a.x() + b1.x() + b2.x()) / 3, (a.y() + b1.y() + b2.y()) / 3);
    auto towards = [&g](const QPoint& from, double share) {
        return QPointF(
            from.x() + (g.x() - from.x()) * share, from.y() + (g.y() - from.y()) * share);
    };
    // The two long sides are curves whose control points lie on the way to the centroid g, 5% from
    // the tip and 95% from the base, which bends them inwards and leaves a narrow tip; the base
    // stays straight. With b1.x 0 and g.x 40, c1.x is 38.
    auto outline = [&](double dx, double dy) {
        qx::platform::PathData path;
        const QPointF a1 = towards(a, 0.05);
        const QPointF c1 = towards(b1, 0.95);
        const QPointF c2 = towards(b2, 0.95);
        path.moveTo(float(a.x() + dx), float(a.y() + dy));
        path.bezierTo(float(a1.x() + dx), float(a1.y() + dy), float(c1.x() + dx),
            float(c1.y() + dy), float(b1.x() + dx), float(b1.y() + dy));
        path.lineTo(float(b2.x() + dx), float(b2.y() + dy));
        path.bezierTo(float(c2.x() + dx), float(c2.y() + dy), float(a1.x() + dx),
            float(a1.y() + dy), float(a.x() + dx), float(a.y() + dy));
        return path;
    };
    // m_color keeps red in the low byte, while the drawing calls get red in the high one with
    // alpha above it: 0x00112233 becomes 0x332211.
    const std::uint32_t r = m_color & 0xff;
    const std::uint32_t gr = (m_color >> 8) & 0xff;
    const std::uint32_t b = (m_color >> 16) & 0xff;
    const std::uint32_t rgb = (r << 16) | (gr << 8) | b;
    qx::platform::GraphState shadow;
    shadow.lineWidth = 2;
    // Drawn first, so that the triangle lies over its shadow.
    device.drawPath(
        outline(1, 1), nullptr, &shadow, 0, 0x5A7D7D7Du, qx::platform::FillRule::EvenOdd);
    qx::platform::GraphState line;
    device.drawPath(outline(0, 0), nullptr, &line, 0xB4000000u | rgb, 0xFF000000u | rgb,
        qx::platform::FillRule::EvenOdd);
}
