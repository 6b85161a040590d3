#include "annot/drawing/rectangle_tool.h"

#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/square_annot.h"

#include <QPainter>

QString CPDE_DrawingAnnotRectangleToolHandler::section() const
{
    return QString::fromUtf16(kSquareToolSection);
}

void CPDE_DrawingAnnotRectangleToolHandler::drawShapePreview(QPainter* painter, const QRect& frame)
{
    painter->drawRect(frame);
}

std::vector<qx::pdfcore::Point> CPDE_DrawingAnnotRectangleToolHandler::cloudPoints(
    const qx::pdfcore::Rect& rect, int count) const
{
    return CloudyRectPoints(rect, count, 0);
}
