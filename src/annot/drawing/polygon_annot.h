// CPDE_DrawingAnnotPolygon: the polygon comment ("Polygon"): a closed outline through its
// vertices, filled with "IC", or a cloud around them ("BE" /S /C). CPDE_DrawingAnnotCloudy and
// CPDE_DrawingAnnotArea differ only in the section their look is stored in as tool defaults.
#pragma once

#include "annot/drawing/vertex_annot.h"

class CPDE_DrawingAnnotPolygon : public CPDE_DrawingAnnotVertexShape {
public:
    using CPDE_DrawingAnnotVertexShape::CPDE_DrawingAnnotVertexShape;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Polygon"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Polygon"); }
    int GetAppearancePropertyMask() override { return 2503; }
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    // The outline (or cloud) with "Rect" set to its box.
    void UpdateAppearance() override;
    // Into `flag` (the polygon tool's section when empty); the intents "PolygonCloud" and
    // "PolygonDimension" choose the cloud and area sections instead.
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
    // The area text.
    float UpdateMeasureContents(IPDE_App* app) override;
    bool IsClosedShape() const override { return true; }
};

class CPDE_DrawingAnnotCloudy : public CPDE_DrawingAnnotPolygon {
public:
    using CPDE_DrawingAnnotPolygon::CPDE_DrawingAnnotPolygon;
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
};

class CPDE_DrawingAnnotArea : public CPDE_DrawingAnnotPolygon {
public:
    using CPDE_DrawingAnnotPolygon::CPDE_DrawingAnnotPolygon;
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;
};

// The registry section of the polygon tool.
inline constexpr char16_t kPolygonToolSection[] = u"Annotation\\Polygon";
