/*
 * Turns the stored defaults into a polygon's border and into its preview while it is being drawn.
 * Border type 6 means a cloud in both places.
 */
#include "annot/drawing/polygon_tool.h"

#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/polygon_annot.h"
#include "annot/drawing/vertex_previews.h"
#include "view/page_view.h"

#include <QPainter>

QString CPDE_DrawingAnnotPolygonToolHandler::section() const
{
    return QString::fromUtf16(kPolygonToolSection);
}

void CPDE_DrawingAnnotPolygonToolHandler::applyDefaults(
    CPDE_DrawingAnnotVertexShape* shape, const PDE_DrawingToolDefaults& d)
{
    // A cloud is a border effect with an intensity, so no border style is set for it.
    if (d.borderType == 6) {
        shape->SetBorderEffectIntensity(float(d.cloudy));
        shape->SetBorderEffect(1);
    } else {
        shape->SetBorderStyle(d.borderType);
    }
}

void CPDE_DrawingAnnotPolygonToolHandler::drawPreview(QPainter* painter, IPDE_PageView* pv,
    const std::vector<QPoint>& device, const PDE_DrawingToolDefaults& d)
{
    if (d.borderType == 6) {
        DrawCloudPreview(painter, GetPoints(), pv, d.color, d.thickness, d.cloudy);
        return;
    }
    // Types other than 1, 2 and 6 show no rubber band.
    if (d.borderType != 1 && d.borderType != 2)
        return;
    StrokeRubberBandSegments(painter, device, pv->GetZoom(), d);
}
