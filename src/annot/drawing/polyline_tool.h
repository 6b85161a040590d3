// CPDE_DrawingAnnotPolyLineToolHandler: the "PolyLine" tool: vertex by vertex, finished by a
// double click, it makes "PolyLine" comments from the "Annotation\Polyline" defaults; the rubber
// band is the open path with the start ending, once its first segment is longer than 2 points.
#pragma once

#include "annot/drawing/vertex_tool.h"

class CPDE_DrawingAnnotPolyLineToolHandler : public CPDE_DrawingAnnotVertexToolHandler {
public:
    using CPDE_DrawingAnnotVertexToolHandler::CPDE_DrawingAnnotVertexToolHandler;

    QByteArray GetName() override { return QByteArrayLiteral("PolyLine"); }

protected:
    QByteArray subtype() const override { return QByteArrayLiteral("PolyLine"); }
    QString section() const override;
    QString subject() const override { return QStringLiteral("PolyLine"); }
    int previewPadding() const override;
    void applyDefaults(
        CPDE_DrawingAnnotVertexShape* shape, const PDE_DrawingToolDefaults& d) override;
    void drawPreview(QPainter* painter, IPDE_PageView* pv, const std::vector<QPoint>& device,
        const PDE_DrawingToolDefaults& d) override;
};
