// CPDE_DrawingAnnotHandler: the handler of the polygon comments ("Polygon"): their closed outline
// and the inside of filled ones are hit; a vertex drag rewrites the area text.
#pragma once

#include "annot/drawing/vertex_handler.h"

class CPDE_DrawingAnnotHandler : public CPDE_DrawingAnnotVertexHandler {
public:
    explicit CPDE_DrawingAnnotHandler(IPDE_App* app)
        : CPDE_DrawingAnnotVertexHandler(app)
    {}

    QByteArray GetSubtype() override { return QByteArrayLiteral("Polygon"); }
    QByteArray GetName() override { return QByteArrayLiteral("PolygonAnnotHandler"); }
    // A cloud or area object while the tool of that name is current, else a polygon object.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

protected:
    std::vector<QByteArray> toolNames() const override { return {"Polygon", "Cloudy", "Area"}; }
    QString undoSeparator() const override { return QStringLiteral(" "); }
};
