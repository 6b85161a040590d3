// CPDE_DrawingAnnotPolyLine: the polyline comment ("PolyLine"): an open path through its vertices
// with the line endings of "LE" at its first and last vertex, filled with "IC" where they are
// closed. CPDE_DrawingAnnotPerimeter differs only in the section of its tool defaults.
#pragma once

#include "annot/drawing/vertex_annot.h"

class CPDE_DrawingAnnotPolyLine : public CPDE_DrawingAnnotVertexShape {
public:
    using CPDE_DrawingAnnotVertexShape::CPDE_DrawingAnnotVertexShape;

    QByteArray GetSubtype() override { return QByteArrayLiteral("PolyLine"); }
    QString GetMarkupTypeName() override { return QStringLiteral("PolyLine"); }
    int GetAppearancePropertyMask() override { return 3975; }
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // The path and its endings, "Rect" set to their box.
    void UpdateAppearance() override;
    // Into `flag` (the polyline tool's section when empty), or the perimeter section for the
    // intent "PolyLineDimension".
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
    // The length text.
    float UpdateMeasureContents(IPDE_App* app) override;
    bool IsClosedShape() const override { return false; }

    // The size of the endings for a border width: 180 * t / dpi points, t = 4 below 1, else w + 3.
    static float EndingSize(int width);
};

class CPDE_DrawingAnnotPerimeter : public CPDE_DrawingAnnotPolyLine {
public:
    using CPDE_DrawingAnnotPolyLine::CPDE_DrawingAnnotPolyLine;
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
};

// The registry section of the polyline tool.
inline constexpr char16_t kPolyLineToolSection[] = u"Annotation\\Polyline";
