// CPDE_DrawingAnnotPolygonToolHandler: the "Polygon" tool: vertex by vertex, finished by a double
// click, it makes "Polygon" comments from the "Annotation\Polygon" defaults; the rubber band is
// the open chain of the placed vertices and the pointer, or its cloud.
#pragma once

#include "annot/drawing/vertex_tool.h"

class CPDE_DrawingAnnotPolygonToolHandler : public CPDE_DrawingAnnotVertexToolHandler {
public:
    using CPDE_DrawingAnnotVertexToolHandler::CPDE_DrawingAnnotVertexToolHandler;

    QByteArray GetName() override { return QByteArrayLiteral("Polygon"); }

protected:
    QByteArray subtype() const override { return QByteArrayLiteral("Polygon"); }
    QString section() const override;
    QString subject() const override { return QStringLiteral("Polygon"); }
    int previewPadding() const override { return 500; }
    void applyDefaults(
        CPDE_DrawingAnnotVertexShape* shape, const PDE_DrawingToolDefaults& d) override;
    void drawPreview(QPainter* painter, IPDE_PageView* pv, const std::vector<QPoint>& device,
        const PDE_DrawingToolDefaults& d) override;
};
