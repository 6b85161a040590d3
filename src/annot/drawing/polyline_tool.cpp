#include "annot/drawing/polyline_tool.h"

#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/polyline_annot.h"
#include "annot/drawing/vertex_previews.h"
#include "annot/markup/tool_defaults.h"
#include "host/app.h"
#include "view/page_view.h"

#include <QPainter>

#include <cmath>

QString CPDE_DrawingAnnotPolyLineToolHandler::section() const
{
    return QString::fromUtf16(kPolyLineToolSection);
}

int CPDE_DrawingAnnotPolyLineToolHandler::previewPadding() const
{
    return GetPoints().size() == 2 ? 24 + 72 : 24;
}

void CPDE_DrawingAnnotPolyLineToolHandler::applyDefaults(
    CPDE_DrawingAnnotVertexShape* shape, const PDE_DrawingToolDefaults& d)
{
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    const int start = store ? LoadAnnotDefaultLineStarting(store, section(), 0) : 0;
    const int end = store ? ReadLineEndingSetting(store, section(), 0) : 0;
    shape->SetLineEndings(start, end);
    shape->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
}

void CPDE_DrawingAnnotPolyLineToolHandler::drawPreview(QPainter* painter, IPDE_PageView* pv,
    const std::vector<QPoint>& device, const PDE_DrawingToolDefaults& d)
{
    const std::vector<qx::pdfcore::Point>& points = GetPoints();
    if (points.size() < 2 || std::hypot(points[1].x - points[0].x, points[1].y - points[0].y) <= 2)
        return;
    if (d.borderType != 1 && d.borderType != 2)
        return;
    const float zoom = pv->GetZoom();
    const QPen pen = StrokeRubberBandSegments(painter, device, zoom, d);
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    const int start = store ? LoadAnnotDefaultLineStarting(store, section(), 0) : 0;
    if (start != 0)
        StrokeLineEndingPreview(painter, start, device[0], QPointF(device[0] - device[1]),
            float(2 * d.thickness + 10) * zoom, pen);
}
