/*
 * Draws polyline comments with their line endings, exchanges them with XFDF and stores their look
 * as tool defaults. The border width sets the size of the endings as well as the stroke, and
 * endingThickness is the shared source for both the ending size and the margin of the box.
 * UpdateAppearance reads the vertices, border and endings afresh and sets "Rect" along with the
 * content, so it has to run after any of them changes.
 */
#include "annot/drawing/polyline_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/measure_text.h"
#include "annot/drawing/shape_attributes.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <algorithm>

using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Widths below 1 count as 1: 0 and 1 both give 4, and 3 gives 6.
int endingThickness(int width)
{
    return width < 1 ? 4 : width + 3;
}

// Endings of these styles are closed shapes, which can be filled; the others are only stroked.
bool closedEnding(int style)
{
    return style == 1 || style == 2 || style == 3 || style == 5 || style == 8;
}

Rect united(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

// The size is five times the converted ending thickness, so a width of 1 is based on 4 pixels and
// a width of 3 on 6.
float CPDE_DrawingAnnotPolyLine::EndingSize(int width)
{
    float size = 0;
    PixelsToPagePoints(endingThickness(width), &size, 1.0f / 72);
    return 5 * size;
}

void CPDE_DrawingAnnotPolyLine::ExportToXfdf(pugi::xml_node element)
{
    exportBorderAttributes(element);
    CPDE_MarkupAnnot::ExportToXfdf(element);
    exportInteriorColor(element);
    const Object le = GetAnnotDict().get("LE");
    // The endings are exported only from a complete pair: the first name becomes "head", the
    // second "tail".
    if (le.isArray() && le.size() == 2) {
        element.append_attribute("head") = le.at(0).toName().c_str();
        element.append_attribute("tail") = le.at(1).toName().c_str();
    }
    exportVertices(element);
}

void CPDE_DrawingAnnotPolyLine::ImportFromXfdf(pugi::xml_node element)
{
    importVertices(element);
    importWidthAndDashes(element);
    if (const int style = importedStyle(element); style > 0)
        SetBorderStyle(style);
    importInteriorColor(element);
    if (pugi::xml_attribute head = element.attribute("head"); head && pdfDocument()) {
        Object le = Object::newArray(*pdfDocument(), 2);
        if (*head.value())
            le.append(Object::name(head.value()));
        if (pugi::xml_attribute tail = element.attribute("tail"); tail && *tail.value())
            le.append(Object::name(tail.value()));
        GetAnnotDict().set("LE", le);
    }
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

void CPDE_DrawingAnnotPolyLine::UpdateAppearance()
{
    const std::vector<Point> v = GetVertices();
    if (v.empty() || !pdfDocument())
        return;
    int width = 1;
    float opacity = 1;
    bool filled = false;
    QByteArray content = strokeOperators(false, &width, &opacity, &filled);
    // The box starts at the first vertex, not at zero, so that the page origin is not drawn into
    // it.
    Rect box {v[0].x, v[0].y, v[0].x, v[0].y};
    for (size_t i = 0; i < v.size(); ++i) {
        content +=
            AppearanceNumber(v[i].x) + ' ' + AppearanceNumber(v[i].y) + (i ? " l\n" : " m\n");
        box = united(box, Rect {v[i].x, v[i].y, v[i].x, v[i].y});
    }
    // The line is painted before the endings are added, so they form paths of their own on top of
    // it. It is stroked only; the fill applies to closed endings.
    content += "S\n";

    const int t = endingThickness(width);
    const float size = EndingSize(width);
    const size_t n = v.size();
    // Both directions point outward, away from the neighbouring vertex: (0,0), (10,0), (10,5) give
    // (-10, 0) at the start and (0, 5) at the end. A single vertex has no neighbour and gets a
    // zero direction at both ends.
    const Point startDir = n > 1 ? Point {v[0].x - v[1].x, v[0].y - v[1].y} : Point {};
    const Point endDir =
        n > 1 ? Point {v[n - 1].x - v[n - 2].x, v[n - 1].y - v[n - 2].y} : Point {};
    int startStyle = 0, endStyle = 0;
    GetLineEndings(&startStyle, &endStyle);
    // Appends the path of one ending to the content and returns its box. Closed styles get "h" and
    // then "B" when there is a fill or "S" when there is none; an empty path adds nothing, since a
    // paint operator needs a path.
    auto ending = [&](int style, const Point& at, const Point& dir) {
        Rect endingBox;
        QByteArray path;
        BuildLineEndingPath(endingBox, path, style, at, dir, size);
        if (!path.isEmpty())
            content += path + (closedEnding(style) ? (filled ? "h\nB\n" : "h\nS\n") : "S\n");
        return endingBox;
    };
    Rect startBox = ending(startStyle, v[0], startDir);
    Rect endBox = ending(endStyle, v[n - 1], endDir);

    float mx = 0, my = 0;
    // The margin comes from the ending thickness, not the bare width, so a line of width 1 is
    // padded by 4 pixels converted to page units.
    PixelsToPageXY(t, t, &mx, &my, 1.0f / 72);
    auto grow = [&](const Rect& r) { return Rect {r.x0 - mx, r.y0 - my, r.x1 + mx, r.y1 + my}; };
    box = WidenToMinimumBox(grow(box));
    // Style 0 means no ending, so its box must stay out of the union.
    if (startStyle != 0)
        box = united(box, grow(startBox));
    if (endStyle != 0)
        box = united(box, grow(endBox));
    SetRect(box);
    writeAppearance(content, box, opacity);
}

BOOL CPDE_DrawingAnnotPolyLine::SaveToolDefaults(
    IReader_RegistryManager* store, const QString& flag)
{
    if (!store)
        return 0;
    QString section = flag.isEmpty() ? QString::fromUtf16(kPolyLineToolSection) : flag;
    // The dimension intent overrides both `flag` and the default section.
    if (GetIntent() == "PolyLineDimension")
        section = QStringLiteral("Annotation\\Perimeter");
    SaveThickness(store, section);
    SaveBorderType(store, section);
    int style = 1;
    GetBorderStyle(&style);
    // Only a dashed border has a pattern to store; for other styles this routine does not save
    // one.
    if (style == 2)
        SaveDashPattern(store, section);
    SaveColor(store, section);
    SaveFillColor(store, section);
    SaveLineStarting(store, section);
    SaveLineEnding(store, section);
    SaveOpacity(store, section);
    SaveAuthor(store, section);
    return 1;
}

float CPDE_DrawingAnnotPolyLine::UpdateMeasureContents(IPDE_App* app)
{
    return UpdateLengthMeasureContents(app, this);
}

BOOL CPDE_DrawingAnnotPerimeter::SaveToolDefaults(
    IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    // The caller's `flag` is ignored, so these comments save to the perimeter section whatever
    // their intent is.
    return CPDE_DrawingAnnotPolyLine::SaveToolDefaults(
        store, QStringLiteral("Annotation\\Perimeter"));
}
