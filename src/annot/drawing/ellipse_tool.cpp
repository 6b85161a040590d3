/*
 * Gives the frame tool its oval behaviour: the defaults section, a preview of four curves
 * inscribed in the dragged frame, and cloud points laid along an ellipse.
 */
#include "annot/drawing/ellipse_tool.h"

#include "annot/drawing/circle_annot.h"
#include "annot/drawing/drawing_paths.h"

#include <QPainter>

QString CPDE_DrawingAnnotEllipseToolHandler::section() const
{
    return QString::fromUtf16(kCircleToolSection);
}

QPainterPath CPDE_DrawingAnnotEllipseToolHandler::EllipsePreviewPath(const QRect& frame)
{
    // Device y grows downwards: "top" is the frame's lower edge as the page sees it.
    const double l = frame.left(), r = frame.left() + frame.width();
    const double t = frame.top(), b = frame.top() + frame.height();
    const int m = int(b + (t - b) * 0.5), c = int(l + (r - l) * 0.5);
    // The factor is half of 0.5522848 because it multiplies the full width and height, not the
    // half axes. A 100 by 50 frame gives kx = 27.6 and ky = 13.8.
    const double kx = (r - l) * 0.2761424, ky = (b - t) * 0.2761424;
    QPainterPath path;
    path.moveTo(l, m);
    path.cubicTo(l, m - ky, c - kx, t, c, t);
    path.cubicTo(c + kx, t, r, m - ky, r, m);
    path.cubicTo(r, m + ky, c + kx, b, c, b);
    path.cubicTo(c - kx, b, l, m + ky, l, m);
    return path;
}

void CPDE_DrawingAnnotEllipseToolHandler::drawShapePreview(QPainter* painter, const QRect& frame)
{
    // Uses the pen and brush already set on the painter.
    painter->drawPath(EllipsePreviewPath(frame));
}

std::vector<qx::pdfcore::Point> CPDE_DrawingAnnotEllipseToolHandler::cloudPoints(
    const qx::pdfcore::Rect& rect, int count) const
{
    return CloudyEllipsePoints(rect, count, 0);
}
