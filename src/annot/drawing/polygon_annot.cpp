/*
 * Draws polygon comments, exchanges them with XFDF and stores their look as tool defaults. A
 * border effect of 1 makes the polygon a cloud, and that value decides the path in the appearance,
 * the "style" written to XFDF and the pattern that is saved. UpdateAppearance derives both the
 * content stream and "Rect" from the vertices, so it has to run after a change to the vertices or
 * the border for the two to match.
 */
#include "annot/drawing/polygon_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/measure_text.h"
#include "annot/drawing/shape_attributes.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <algorithm>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

void CPDE_DrawingAnnotPolygon::ExportToXfdf(pugi::xml_node element)
{
    exportBorderAttributes(element);
    CPDE_MarkupAnnot::ExportToXfdf(element);
    int effect = 0;
    int intensity = 0;
    // Both the intensity and the effect must be readable, and the effect must be 1; otherwise the
    // style from exportBorderAttributes stands.
    if (GetBorderEffectIntensity(&intensity) && GetBorderEffect(&effect) && effect == 1) {
        element.append_attribute("intensity") = QByteArray::number(intensity).constData();
        // exportBorderAttributes may already have written "style". It is looked up and
        // overwritten, because append_attribute would add a second attribute of the same name.
        pugi::xml_attribute s = element.attribute("style");
        if (!s)
            s = element.append_attribute("style");
        s.set_value("cloudy");
    }
    exportInteriorColor(element);
    exportVertices(element);
}

void CPDE_DrawingAnnotPolygon::ImportFromXfdf(pugi::xml_node element)
{
    importWidthAndDashes(element);
    // The effect is set only inside this test, so an element whose style is not recognised keeps
    // its current border.
    if (const int style = importedStyle(element); style > 0) {
        if (QString::fromUtf8(element.attribute("style").value()).toLower() == u"cloudy")
            SetBorderEffect(1);
        SetBorderStyle(style);
    }
    importInteriorColor(element);
    if (pugi::xml_attribute a = element.attribute("intensity"))
        SetBorderEffectIntensity(float(a.as_int()));
    importVertices(element);
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

void CPDE_DrawingAnnotPolygon::UpdateAppearance()
{
    const std::vector<Point> vertices = GetVertices();
    if (vertices.empty() || !pdfDocument())
        return;
    int effect = 0;
    GetBorderEffect(&effect);
    const bool cloud = effect == 1;
    int width = 1;
    float opacity = 1;
    bool filled = false;
    // This call comes first: it starts the content with the stroke settings and also yields the
    // width, opacity and fill flag used further down.
    QByteArray content = strokeOperators(cloud, &width, &opacity, &filled);
    float mx = 0, my = 0;
    // The margin is taken from a width of at least 1, so that a zero-width border still gets room
    // around the path.
    PixelsToPageXY(std::max(width, 1), std::max(width, 1), &mx, &my, 1.0f / 72);
    Rect box;
    if (cloud) {
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        // The count grows with the vertices: four of them give 32 at intensity 2 and 64 at other
        // intensities.
        int count = (intensity == 2 ? 8 : 16) * int(vertices.size());
        QByteArray path;
        Rect cloudBox;
        BuildCloudyPolygonPath(cloudBox, path, vertices, count);
        content += path;
        box = {cloudBox.x0 - mx, cloudBox.y0 - my, cloudBox.x1 + mx, cloudBox.y1 + my};
    } else {
        box = {vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
        // The first vertex moves and the others draw lines: (10,10), (50,10), (50,40) give one "m"
        // and two "l", and the box reaches {10, 10, 50, 40} before the margin. "h" then closes the
        // outline back to the first vertex.
        for (size_t i = 0; i < vertices.size(); ++i) {
            const Point& p = vertices[i];
            content += AppearanceNumber(p.x) + ' ' + AppearanceNumber(p.y) + (i ? " l\n" : " m\n");
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                std::max(box.y1, p.y)};
        }
        content += "h\n";
        box = WidenToMinimumBox({box.x0 - mx, box.y0 - my, box.x1 + mx, box.y1 + my});
    }
    // "Rect" and the appearance get the same box, which keeps the drawing unscaled in its place.
    SetRect(box);
    content += filled ? "B\n" : "S\n";
    writeAppearance(content, box, opacity);
}

BOOL CPDE_DrawingAnnotPolygon::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    if (!store)
        return 0;
    QString section = flag.isEmpty() ? QString::fromUtf16(kPolygonToolSection) : flag;
    const QByteArray intent = GetIntent();
    // The intent is tested after `flag` and so wins over it, including over the sections that the
    // subclasses pass in.
    if (intent == "PolygonCloud")
        section = QStringLiteral("Annotation\\Cloudy");
    else if (intent == "PolygonDimension")
        section = QStringLiteral("Annotation\\Area");
    SaveThickness(store, section);
    SaveBorderType(store, section);
    int effect = 0;
    int style = 1;
    GetBorderStyle(&style);
    // The cloud is tested first, so a cloud with a dashed style saves only its cloud pattern; a
    // border that is neither saves no pattern at all.
    if (GetBorderEffect(&effect) && effect == 1)
        SaveCloudyPattern(store, section);
    else if (style == 2)
        SaveDashPattern(store, section);
    SaveColor(store, section);
    SaveFillColor(store, section);
    SaveOpacity(store, section);
    SaveAuthor(store, section);
    return 1;
}

float CPDE_DrawingAnnotPolygon::UpdateMeasureContents(IPDE_App* app)
{
    return UpdateAreaMeasureContents(app, this);
}

BOOL CPDE_DrawingAnnotCloudy::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    // The caller's `flag` is ignored; the fixed section takes its place and holds unless the
    // intent selects another.
    return CPDE_DrawingAnnotPolygon::SaveToolDefaults(store, QStringLiteral("Annotation\\Cloudy"));
}

BOOL CPDE_DrawingAnnotArea::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    return CPDE_DrawingAnnotPolygon::SaveToolDefaults(store, QStringLiteral("Annotation\\Area"));
}
