// CPDE_DrawingAnnotVertexShape: what the polygon and polyline comments share: the vertex list of
// "Vertices" (a snapshot refilled on every read), the pop-up anchor at the rightmost vertex, the
// border attributes and the "vertices" child of their XFDF, and the measurement text that follows
// their geometry.
#pragma once

#include "annot/markup/markup_annot.h"

#include <vector>

class IPDE_App;

class CPDE_DrawingAnnotVertexShape : public CPDE_MarkupAnnot {
public:
    CPDE_DrawingAnnotVertexShape(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);

    int GetGeneralPropertyMask() override { return 99; }
    // The vertex with the greatest x, the later of equals; the centre of "Rect" without vertices.
    void GetCenter(qx::pdfcore::Point* out) override;

    // "Vertices" read in pairs up to the first element that is no number.
    const std::vector<qx::pdfcore::Point>& GetVertices();
    // Replaces "Vertices"; the appearance is not rebuilt.
    void SetVertices(const std::vector<qx::pdfcore::Point>& vertices);
    // Every vertex moved by (dx, dy).
    void OffsetVertices(float dx, float dy);
    // Rewrites the measurement line of "Contents" when the shape measures (length or area).
    virtual float UpdateMeasureContents(IPDE_App* app) = 0;
    // Whether the outline runs back to the first vertex.
    virtual bool IsClosedShape() const = 0;

    // "Vertices" as stored, and a stored copy of it put back.
    qx::pdfcore::Object CopyVerticesArray();
    void RestoreVerticesArray(const qx::pdfcore::Object& array);

protected:
    // "style", "width" and "dashes" of the border.
    void exportBorderAttributes(pugi::xml_node element);
    void exportInteriorColor(pugi::xml_node element);
    void exportVertices(pugi::xml_node element);
    void importWidthAndDashes(pugi::xml_node element);
    // The style code of the "style" attribute ("cloudy" is 1); -1 without the attribute.
    static int importedStyle(pugi::xml_node element);
    // "#RRGGBB" sets the fill, another length changes nothing, no attribute removes "IC".
    void importInteriorColor(pugi::xml_node element);
    void importVertices(pugi::xml_node element);
    // The stroke and fill colours, "%d w 0 J <join> j\n" and the dash of style 2; the width, the
    // opacity and whether there is a fill into the outputs.
    QByteArray strokeOperators(bool cloud, int* width, float* opacity, bool* filled);
    // Stores the stream as the normal appearance of `box`, with the opacity state.
    void writeAppearance(const QByteArray& content, const qx::pdfcore::Rect& box, float opacity);

private:
    std::vector<qx::pdfcore::Point> m_vertices;
};

// The box widened about its centre to at least 16 screen pixels in each direction.
qx::pdfcore::Rect WidenToMinimumBox(qx::pdfcore::Rect box);
