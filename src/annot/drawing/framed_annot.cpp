/*
 * Keeps the stored "Rect" and the drawn rectangle inside it in step, and builds the appearance of
 * a framed shape from its properties. The "RD" margins link the two rectangles, and the getters
 * and setters here convert between them. UpdateAppearance() derives the margins and "Rect" anew
 * from the drawn rectangle, so it has to run after a change of geometry or look. The XFDF and tool
 * default methods carry the same properties to and from other storage.
 */
#include "annot/drawing/framed_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/shape_attributes.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

QByteArray sixDecimals(double v)
{
    return QByteArray(qx::pdfcore::formatF(v, 6).c_str());
}

}  // namespace

CPDE_DrawingAnnotFramed::CPDE_DrawingAnnotFramed(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    : CPDE_MarkupAnnot(coreAnnot, page)
    , m_dict(GetAnnotDict())
{
    // With NoView set the shape starts as not hovered, which keeps the handler from drawing it
    // until the pointer enters.
    m_hover = (m_dict.get("F").toInt() & kAnnotFlagNoView) ? 0 : 1;
}

void CPDE_DrawingAnnotFramed::GetCenter(qx::pdfcore::Point* out)
{
    if (!out)
        return;
    const Rect d = GetDrawnRect();
    *out = {d.x1, (d.y0 + d.y1) / 2};
}

// An array with fewer than four entries counts as absent, which makes the drawn rectangle equal to
// "Rect".
Rect CPDE_DrawingAnnotFramed::GetRectDifferences()
{
    const Object rd = GetAnnotDict().get("RD");
    if (!rd.isArray() || rd.size() < 4)
        return Rect {};
    return Rect {float(rd.at(0).toReal()), float(rd.at(1).toReal()), float(rd.at(2).toReal()),
        float(rd.at(3).toReal())};
}

void CPDE_DrawingAnnotFramed::SetRectDifferences(const Rect& margins)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    Object rd = Object::newArray(*doc);
    for (float v : {margins.x0, margins.y0, margins.x1, margins.y1})
        rd.append(Object::real(v));
    GetAnnotDict().set("RD", rd);
}

// "Rect" [100 100 200 150] with margins of 5 gives [105 105 195 145].
Rect CPDE_DrawingAnnotFramed::GetDrawnRect()
{
    const Rect r = GetRect();
    const Rect m = GetRectDifferences();
    return Rect {r.x0 + m.x0, r.y0 + m.y0, r.x1 - m.x1, r.y1 - m.y1};
}

// The inverse of GetDrawnRect(), using the margins stored now. They may change at the next
// UpdateAppearance(), which keeps the drawn rectangle and recomputes "Rect".
void CPDE_DrawingAnnotFramed::SetDrawnRect(const Rect& rect)
{
    const Rect m = GetRectDifferences();
    SetRect(Rect {rect.x0 - m.x0, rect.y0 - m.y0, rect.x1 + m.x1, rect.y1 + m.y1});
}

// Writes the content in order: colours, line state, opacity, path, paint operator. The drawn
// rectangle comes out as it went in, so repeated calls do not make the shape grow or wander.
void CPDE_DrawingAnnotFramed::UpdateAppearance()
{
    if (!pdfDocument())
        return;
    COLORREF color = 0;
    GetColor(&color);
    QByteArray content = AppearanceColorOperator(color, "RG");
    COLORREF fill = 0;
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    if (!noFill)
        content += AppearanceColorOperator(fill, "rg");
    int width = 1;
    if (!GetBorderWidth(&width))
        width = 1;
    const AppearanceStyle look = appearanceStyle();
    int effect = 0;
    GetBorderEffect(&effect);
    const bool cloudy = effect == 1;
    int intensity = 0;
    if (cloudy) {
        GetBorderEffectIntensity(&intensity);
        // Clouds use bevel joins (2 j), which avoids miter spikes where arcs meet; plain outlines
        // use miter joins. Dashes apply to plain outlines alone.
        content += QByteArray::number(width) + " w" + look.widthEnd + "0 J 2 j\n";
    } else {
        int style = 1;
        if (!GetBorderStyle(&style))
            style = 1;
        content += QByteArray::number(width) + " w" + look.widthEnd + "0 J 0 j\n";
        if (style == 2)
            content += AppearanceDashOperator(this);
    }
    int percent = look.defaultOpacity;
    if (!GetOpacity(&percent))
        percent = look.defaultOpacity;
    const float opacity = float(percent) / 100.0f;
    // Full opacity needs no graphics state. Otherwise the name used here must be matched by the
    // state added after WriteAppearance(), so both tests have to stay the same.
    if (opacity != 1.0f)
        content += "/QEL gs ";

    // Read before "RD" and "Rect" are rewritten below, since it is computed from both.
    const Rect drawn = GetDrawnRect();
    float px = 0, py = 0;
    PixelsToPageXY(std::max(width, 1), std::max(width, 1), &px, &py, 1.0f / 72);
    Rect bounds = drawn;
    Rect margins {};
    if (cloudy) {
        Rect box;
        content += cloudPath(drawn, intensity == 2 ? 8 : 16, &box);
        // The cloud reaches beyond the drawn rectangle, and the margins record by how much. Drawn
        // [100 100 200 150] with cloud box [92 92 208 158] and px = py = 1 gives bounds [91 91 209
        // 159] and margins of 9.
        bounds = normalized(Rect {box.x0 - px, box.y0 - py, box.x1 + px, box.y1 + py});
        margins = {
            drawn.x0 - bounds.x0, drawn.y0 - bounds.y0, bounds.x1 - drawn.x1, bounds.y1 - drawn.y1};
    } else {
        // A stroke extends half its width outside the path, so an inset of two thirds keeps it
        // inside the rectangle: with px 3 the inset is 2 and the half width 1.5.
        content += shapePath(InsetFloatRect(drawn, 2 * px / 3, 2 * py / 3));
    }
    SetRectDifferences(margins);
    SetRect(bounds);
    if (look.closePath)
        content += "h\n";
    content += noFill ? "S\n" : "B\n";
    // The path is in page coordinates; the matrix shifts the lower left corner of the bounds to
    // the origin.
    WriteAppearance("N", bounds, Matrix {1, 0, 0, 1, -bounds.x0, -bounds.y0}, content, {}, 1);
    if (opacity != 1.0f)
        AddAppearanceOpacityState(opacity, GetAnnotDict());
    ClearCachedAppearance();
}

void ExportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element, bool styleLast)
{
    if (!styleLast)
        ExportBorderStyleXfdf(annot, element);
    ExportBorderWidthXfdf(annot, element);
    if (styleLast)
        ExportBorderStyleXfdf(annot, element);
}

QString ImportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    ImportBorderWidthXfdf(annot, element);
    const int code = ImportedBorderStyleXfdf(element);
    // Without a usable code the border style stays as it is, and the empty answer keeps the caller
    // from setting the cloud effect.
    if (code < 0)
        return {};
    annot->SetBorderStyle(code);
    return QString::fromUtf8(element.attribute("style").value()).toLower();
}

void CPDE_DrawingAnnotFramed::ExportToXfdf(pugi::xml_node element)
{
    if (markupAttributesFirst()) {
        CPDE_MarkupAnnot::ExportToXfdf(element);
        ExportBorderXfdfAttributes(this, element, true);
    } else {
        ExportBorderXfdfAttributes(this, element, false);
        CPDE_MarkupAnnot::ExportToXfdf(element);
    }
    int effect = 0;
    if (GetBorderEffect(&effect) && effect == 1) {
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        element.append_attribute("intensity") = QByteArray::number(intensity).constData();
        // The border export may have written "style" already. It is reused, because a second
        // attribute of that name would make the XML malformed.
        pugi::xml_attribute s = element.attribute("style");
        if (!s)
            s = element.append_attribute("style");
        s.set_value("cloudy");
    }
    ExportInteriorColorXfdf(this, element);
    const Rect rd = GetRectDifferences();
    const QByteArray fringe = sixDecimals(rd.x0) + ',' + sixDecimals(rd.y0) + ',' +
        sixDecimals(rd.x1) + ',' + sixDecimals(rd.y1);
    element.append_attribute("fringe") = fringe.constData();
}

void CPDE_DrawingAnnotFramed::ImportFromXfdf(pugi::xml_node element)
{
    if (ImportBorderXfdfAttributes(this, element) == u"cloudy")
        SetBorderEffect(1);
    ImportInteriorColorXfdf(this, element);
    if (pugi::xml_attribute a = element.attribute("intensity"))
        SetBorderEffectIntensity(float(a.as_int()));
    if (pugi::xml_attribute a = element.attribute("fringe")) {
        const QList<QByteArray> parts = QByteArray(a.value()).split(',');
        // Fewer than four numbers leave the margins alone; the order is left, bottom, right, top
        // as in "RD".
        if (parts.size() >= 4)
            SetRectDifferences(Rect {
                parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()});
    }
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

BOOL CPDE_DrawingAnnotFramed::SaveToolDefaults(IReader_RegistryManager* store, const QString& flag)
{
    (void)flag;
    if (!store)
        return 0;
    const QString section = GetToolSection();
    SaveThickness(store, section);
    SaveBorderType(store, section);
    int effect = 0;
    int style = 1;
    GetBorderStyle(&style);
    // Just one pattern is saved: the cloud wins over the dashes, and a solid border saves neither.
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
