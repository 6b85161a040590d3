/*
 * Collects rectangles and points into two paths, one for shading and one for the border, and
 * paints them over a document view. Both adding calls first settle which page view owns the marks,
 * so the paths hold marks of a single page view. Painting leaves the paths as they are, so the
 * marks can be drawn again until they are cleared.
 */
#include "annot/drag_mark.h"

#include "view/page_view.h"

#include <QPainter>
#include <QPen>

namespace {

void addPoint(QPainterPath& path, const QPoint& point, int pointType)
{
    // An empty path takes its first point as a move whatever its type, since a line there would
    // start from the origin.
    if (pointType == kDragMarkMoveTo || path.elementCount() == 0) {
        path.moveTo(point);
        return;
    }
    path.lineTo(point);
    if (pointType == kDragMarkLineClose)
        path.closeSubpath();
}

}  // namespace

void CPDE_AnnotDragMark::own(IPDE_PageView* pageView)
{
    if (m_pageView != pageView)
        Clear();
    m_pageView = pageView;
}

void CPDE_AnnotDragMark::AddRect(IPDE_PageView* pageView, const qx::pdfcore::IntRect& rect)
{
    own(pageView);
    const QPoint corners[] = {{rect.x0, rect.y1}, {rect.x0, rect.y0}, {rect.x1, rect.y0},
        {rect.x1, rect.y1}, {rect.x0, rect.y1}};
    for (QPainterPath* path : {&m_outline, &m_fill}) {
        path->moveTo(corners[0]);
        // Stops at the fourth corner: closing the subpath draws the last side.
        for (int i = 1; i < 4; ++i)
            path->lineTo(corners[i]);
        path->closeSubpath();
    }
}

int CPDE_AnnotDragMark::AddPoint(
    IPDE_PageView* pageView, const QPoint& point, int pointType, int kind)
{
    own(pageView);
    if (kind == 0 || kind == 1)
        addPoint(m_fill, point, pointType);
    if (kind == 0 || kind == 2)
        addPoint(m_outline, point, pointType);
    return pointType;
}

void CPDE_AnnotDragMark::Clear()
{
    m_pageView = nullptr;
    m_outline = QPainterPath();
    m_fill = QPainterPath();
}

void CPDE_AnnotDragMark::Draw(IPDE_DocView* view, QPainter* dc)
{
    if (!m_pageView || !dc || m_pageView->GetDocView() != view)
        return;
    if (m_outline.isEmpty() && m_fill.isEmpty())
        return;
    // Only the outline's box grown by 2 pixels is painted.
    const QRectF work = m_outline.boundingRect().adjusted(-2, -2, 2, 2);
    dc->save();
    dc->setClipRect(work, Qt::IntersectClip);
    dc->setRenderHint(QPainter::Antialiasing, false);
    if (!m_fill.isEmpty()) {
        QPainterPath fill = m_fill;
        // AddRect winds its rectangles alike, so the winding rule keeps overlaps shaded where the
        // odd-even default would leave a hole.
        fill.setFillRule(Qt::WindingFill);
        dc->fillPath(fill, QColor(155, 197, 206, 50));
    }
    if (!m_outline.isEmpty()) {
        QPen pen(QColor(117, 157, 184), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        dc->strokePath(m_outline, pen);
    }
    dc->restore();
}
