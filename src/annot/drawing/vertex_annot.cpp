#include "annot/drawing/vertex_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/shape_attributes.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

Rect WidenToMinimumBox(Rect box)
{
    const DrawingScreenDpi dpi = GetDrawingScreenDpi();
    const float minW = 16.0f * 72 / float(dpi.x), minH = 16.0f * 72 / float(dpi.y);
    if (box.x1 - box.x0 < minW) {
        const float c = (box.x0 + box.x1) / 2;
        box.x0 = c - minW / 2;
        box.x1 = c + minW / 2;
    }
    if (box.y1 - box.y0 < minH) {
        const float c = (box.y0 + box.y1) / 2;
        box.y0 = c - minH / 2;
        box.y1 = c + minH / 2;
    }
    return box;
}

CPDE_DrawingAnnotVertexShape::CPDE_DrawingAnnotVertexShape(
    CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_MarkupAnnot(coreAnnot, page)
{}

const std::vector<Point>& CPDE_DrawingAnnotVertexShape::GetVertices()
{
    m_vertices.clear();
    const Object v = GetAnnotDict().get("Vertices");
    if (!v.isArray())
        return m_vertices;
    for (int i = 0; i + 1 < v.size(); i += 2) {
        const Object x = v.at(i), y = v.at(i + 1);
        if (!x.isNumber() || !y.isNumber())
            break;
        m_vertices.push_back({float(x.toReal()), float(y.toReal())});
    }
    return m_vertices;
}

void CPDE_DrawingAnnotVertexShape::SetVertices(const std::vector<Point>& vertices)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    Object array = Object::newArray(*doc, int(vertices.size() * 2));
    for (const Point& p : vertices) {
        array.append(Object::real(p.x));
        array.append(Object::real(p.y));
    }
    GetAnnotDict().set("Vertices", array);
}

void CPDE_DrawingAnnotVertexShape::OffsetVertices(float dx, float dy)
{
    std::vector<Point> moved = GetVertices();
    for (Point& p : moved)
        p = {p.x + dx, p.y + dy};
    SetVertices(moved);
}

Object CPDE_DrawingAnnotVertexShape::CopyVerticesArray()
{
    qx::pdfcore::Document* doc = pdfDocument();
    const Object v = GetAnnotDict().get("Vertices");
    if (!doc || !v.isArray())
        return Object();
    Object copy = Object::newArray(*doc, v.size());
    for (int i = 0; i < v.size(); ++i)
        copy.append(Object::real(v.at(i).toReal()));
    return copy;
}

void CPDE_DrawingAnnotVertexShape::RestoreVerticesArray(const Object& array)
{
    if (!array.isArray())
        return;
    std::vector<Point> vertices;
    for (int i = 0; i + 1 < array.size(); i += 2)
        vertices.push_back({float(array.at(i).toReal()), float(array.at(i + 1).toReal())});
    SetVertices(vertices);
}

void CPDE_DrawingAnnotVertexShape::GetCenter(Point* out)
{
    if (!out)
        return;
    const std::vector<Point>& v = GetVertices();
    if (v.empty()) {
        CPDE_MarkupAnnot::GetCenter(out);
        return;
    }
    Point best = v[0];
    for (const Point& p : v)
        if (p.x >= best.x)
            best = p;
    *out = best;
}

void CPDE_DrawingAnnotVertexShape::exportBorderAttributes(pugi::xml_node element)
{
    ExportBorderStyleXfdf(this, element);
    ExportBorderWidthXfdf(this, element);
}

void CPDE_DrawingAnnotVertexShape::exportInteriorColor(pugi::xml_node element)
{
    ExportInteriorColorXfdf(this, element);
}

void CPDE_DrawingAnnotVertexShape::exportVertices(pugi::xml_node element)
{
    const std::vector<Point>& v = GetVertices();
    if (v.empty())
        return;
    QByteArray text;
    for (const Point& p : v)
        text += QByteArray(qx::pdfcore::formatF(p.x, 6).c_str()) + ',' +
            QByteArray(qx::pdfcore::formatF(p.y, 6).c_str()) + ';';
    text.chop(1);
    element.append_child("vertices").text().set(text.constData());
}

void CPDE_DrawingAnnotVertexShape::importWidthAndDashes(pugi::xml_node element)
{
    ImportBorderWidthXfdf(this, element);
}

int CPDE_DrawingAnnotVertexShape::importedStyle(pugi::xml_node element)
{
    return ImportedBorderStyleXfdf(element);
}

void CPDE_DrawingAnnotVertexShape::importInteriorColor(pugi::xml_node element)
{
    ImportInteriorColorXfdf(this, element);
}

void CPDE_DrawingAnnotVertexShape::importVertices(pugi::xml_node element)
{
    pugi::xml_node child = element.child("vertices");
    if (!child)
        return;
    const QList<QByteArray> pieces = QByteArray(child.text().get()).split(';');
    std::vector<Point> vertices;
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        if (i == pieces.size() - 1 && piece.isEmpty())
            break;
        float x = 0, y = 0;
        std::sscanf(piece.constData(), "%f,%f", &x, &y);
        vertices.push_back({x, y});
    }
    SetVertices(vertices);
}

QByteArray CPDE_DrawingAnnotVertexShape::strokeOperators(
    bool cloud, int* width, float* opacity, bool* filled)
{
    COLORREF color = 0;
    GetColor(&color);
    QByteArray content = AppearanceColorOperator(color, "RG");
    COLORREF fill = 0;
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    *filled = !noFill;
    if (*filled)
        content += AppearanceColorOperator(fill, "rg");
    *width = 1;
    if (!GetBorderWidth(width))
        *width = 1;
    if (cloud) {
        content += QByteArray::number(*width) + " w 0 J 2 j\n";
    } else {
        int style = 1;
        if (!GetBorderStyle(&style))
            style = 1;
        content += QByteArray::number(*width) + " w 0 J 0 j\n";
        if (style == 2)
            content += AppearanceDashOperator(this);
    }
    int percent = 96;
    if (!GetOpacity(&percent))
        percent = 96;
    *opacity = float(percent) / 100.0f;
    if (*opacity != 1.0f)
        content += "/QEL gs ";
    return content;
}

void CPDE_DrawingAnnotVertexShape::writeAppearance(
    const QByteArray& content, const Rect& box, float opacity)
{
    WriteAppearance("N", box, Matrix {1, 0, 0, 1, -box.x0, -box.y0}, content, {}, 1);
    if (opacity != 1.0f)
        AddAppearanceOpacityState(opacity, GetAnnotDict());
    ClearCachedAppearance();
}
