// CPDE_DrawingAnnotPolyLineAnnotHandler: the handler of the polyline comments ("PolyLine"): their
// open path is hit, never the line back to the first vertex; a vertex drag rewrites the length
// text.
#pragma once

#include "annot/drawing/vertex_handler.h"

class CPDE_DrawingAnnotPolyLineAnnotHandler : public CPDE_DrawingAnnotVertexHandler {
public:
    explicit CPDE_DrawingAnnotPolyLineAnnotHandler(IPDE_App* app)
        : CPDE_DrawingAnnotVertexHandler(app)
    {}

    QByteArray GetSubtype() override { return QByteArrayLiteral("PolyLine"); }
    QByteArray GetName() override { return QByteArrayLiteral("PolyLineAnnotHandler"); }
    // A perimeter object while the tool "Perimeter" is current, else a polyline object.
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page) override;
    QString* GetPropertiesTitle(QString* out, const QByteArray& kind) override;

protected:
    std::vector<QByteArray> toolNames() const override { return {"PolyLine", "Perimeter"}; }
    QString undoSeparator() const override { return QString(); }
};
