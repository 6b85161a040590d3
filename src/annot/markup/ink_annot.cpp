/*
 * Strokes exist in three forms here: number pairs under "InkList", "x,y;x,y" text in XFDF, and
 * path operators in the appearance stream. The dictionary is the single store, and nothing is
 * cached in the object, so a change reads the strokes, alters them and writes the list back whole.
 * Changing strokes or width does not redraw by itself; UpdateAppearance must run afterwards to
 * rebuild the picture. It relies on GetStrokes handing out no empty stroke.
 */
#include "annot/markup/ink_annot.h"

#include "annot/markup/markup_appearance.h"
#include "host/app.h"
#include "host/tool.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

using qx::pdfcore::Object;
using qx::pdfcore::Point;

namespace {

QByteArray number(double v)
{
    return QByteArray::fromStdString(qx::pdfcore::formatG(v));
}

QByteArray fixed(double v)
{
    return QByteArray::fromStdString(qx::pdfcore::formatReal(v, 3, false));
}

// "x,y;x,y;..." of one gesture; empty when a piece is no finite number.
CPDE_InkAnnot::Stroke parseGesture(const char* text)
{
    CPDE_InkAnnot::Stroke stroke;
    for (const QByteArray& pair : QByteArray(text).split(';')) {
        // Blank pieces are skipped, so a trailing ';' does no harm: "1,2;3,4;" gives two points.
        if (pair.trimmed().isEmpty())
            continue;
        const QList<QByteArray> xy = pair.split(',');
        bool okX = false;
        bool okY = false;
        // A piece without exactly two parts leaves both flags false, so "1,2,3" rejects the whole
        // gesture and not just that point.
        const double x = xy.size() == 2 ? xy[0].trimmed().toDouble(&okX) : 0;
        const double y = xy.size() == 2 ? xy[1].trimmed().toDouble(&okY) : 0;
        if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
            return {};
        stroke.push_back(Point {float(x), float(y)});
    }
    return stroke;
}

}  // namespace

// Numbers are taken in pairs and an odd last one is dropped: [1 2 3] gives the single point (1,
// 2). Paths without a pair are left out, so each stroke returned has at least one point.
std::vector<CPDE_InkAnnot::Stroke> CPDE_InkAnnot::GetStrokes()
{
    std::vector<Stroke> strokes;
    const Object list = GetAnnotDict().get("InkList");
    for (int i = 0; list.isArray() && i < list.size(); ++i) {
        const Object path = list.at(i);
        Stroke stroke;
        for (int k = 0; path.isArray() && k + 1 < path.size(); k += 2)
            stroke.push_back(Point {float(path.at(k).toReal()), float(path.at(k + 1).toReal())});
        if (!stroke.empty())
            strokes.push_back(std::move(stroke));
    }
    return strokes;
}

void CPDE_InkAnnot::SetStrokes(const std::vector<Stroke>& strokes)
{
    qx::pdfcore::Document* doc = pdfDocument();
    if (!doc)
        return;
    Object list = Object::newArray(*doc, int(strokes.size()));
    for (const Stroke& stroke : strokes) {
        Object path = Object::newArray(*doc, int(stroke.size() * 2));
        for (const Point& p : stroke) {
            path.append(Object::real(p.x));
            path.append(Object::real(p.y));
        }
        list.append(path);
    }
    GetAnnotDict().set("InkList", list);
}

void CPDE_InkAnnot::ExportToXfdf(pugi::xml_node element)
{
    CPDE_MarkupAnnot::ExportToXfdf(element);
    int width = 1;
    // Without a stored width the result is 0 and the attribute is left out, so the preset 1 is not
    // exported.
    if (GetBorderWidth(&width))
        element.append_attribute("width") = width;
    pugi::xml_node list = element.append_child("inklist");
    for (const Stroke& stroke : GetStrokes()) {
        QByteArray text;
        for (const Point& p : stroke) {
            if (!text.isEmpty())
                text += ';';
            text += number(p.x) + ',' + number(p.y);
        }
        list.append_child("gesture").text() = text.constData();
    }
}

void CPDE_InkAnnot::ImportFromXfdf(pugi::xml_node element)
{
    std::vector<Stroke> strokes;
    for (pugi::xml_node gesture = element.child("inklist").child("gesture"); gesture;
         gesture = gesture.next_sibling("gesture")) {
        Stroke stroke = parseGesture(gesture.text().get());
        if (!stroke.empty())
            strokes.push_back(std::move(stroke));
    }
    // An element without a usable gesture leaves the stored strokes as they are.
    if (!strokes.empty())
        SetStrokes(strokes);
    // "1.6" is rounded to 2; SetBorderWidth then limits the value to 0 to 12.
    if (pugi::xml_attribute width = element.attribute("width")) {
        bool ok = false;
        const double w = QByteArray(width.value()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(w))
            SetBorderWidth(int(std::lround(w)));
    }
    CPDE_MarkupAnnot::ImportFromXfdf(element);
}

void CPDE_InkAnnot::OnRectChanged(const Matrix& matrix, const Rect& oldRect, const Rect& newRect)
{
    (void)oldRect;
    (void)newRect;
    std::vector<Stroke> strokes = GetStrokes();
    for (Stroke& stroke : strokes)
        for (Point& p : stroke) {
            // The old x is kept because p.x is overwritten before p.y is computed from it. With a
            // = 2, c = 0 and e = 10, x = 5 becomes 20.
            const float x = p.x;
            p.x = matrix.a * x + matrix.c * p.y + matrix.e;
            p.y = matrix.b * x + matrix.d * p.y + matrix.f;
        }
    SetStrokes(strokes);
}

void CPDE_InkAnnot::UpdateAppearance()
{
    qx::pdfcore::Document* doc = pdfDocument();
    const std::vector<Stroke> strokes = GetStrokes();
    if (!doc || strokes.empty())
        return;
    int width = 1;
    GetBorderWidth(&width);
    const float w = float(std::max(width, 0));
    // The rectangle holds every stroke with half the line width around it.
    Rect box = GetRect();
    // Starts from the first point, which exists because there is a stroke and no stroke is empty.
    Rect ink {strokes[0][0].x, strokes[0][0].y, strokes[0][0].x, strokes[0][0].y};
    for (const Stroke& stroke : strokes)
        for (const Point& p : stroke)
            ink = Rect {std::min(ink.x0, p.x), std::min(ink.y0, p.y), std::max(ink.x1, p.x),
                std::max(ink.y1, p.y)};
    // Half the line width plus one unit: a width of 3 gives a margin of 2.5.
    const float margin = w / 2 + 1;
    ink = Rect {ink.x0 - margin, ink.y0 - margin, ink.x1 + margin, ink.y1 + margin};
    // The rectangle grows but never shrinks, and it is written back only when some side has to
    // move.
    if (box.x0 > ink.x0 || box.y0 > ink.y0 || box.x1 < ink.x1 || box.y1 < ink.y1) {
        box = Rect {std::min(box.x0, ink.x0), std::min(box.y0, ink.y0), std::max(box.x1, ink.x1),
            std::max(box.y1, ink.y1)};
        SetRect(box);
    }
    COLORREF color = 0;
    if (!GetColor(&color))
        color = 0;
    // A COLORREF keeps red in its low byte, so shifts of 0, 8 and 16 give the order "RG" expects.
    // The "1 J 1 j" sets round caps and joins.
    QByteArray content = "/TransGs gs " + fixed((color & 0xFF) / 255.0) + ' ' +
        fixed(((color >> 8) & 0xFF) / 255.0) + ' ' + fixed(((color >> 16) & 0xFF) / 255.0) +
        " RG " + fixed(w) + " w 1 J 1 j\n";
    for (const Stroke& stroke : strokes) {
        content += fixed(stroke[0].x) + ' ' + fixed(stroke[0].y) + " m ";
        // A lone point becomes a line of no length, which the round cap paints as a dot; a bare
        // "m" would paint nothing.
        if (stroke.size() == 1)
            content += fixed(stroke[0].x) + ' ' + fixed(stroke[0].y) + " l ";
        for (size_t i = 1; i < stroke.size(); ++i)
            content += fixed(stroke[i].x) + ' ' + fixed(stroke[i].y) + " l ";
        content += "S\n";
    }
    MarkupAppearanceParams params;
    params.bbox = box;
    params.gsName = "TransGs";
    const Object ca = GetAnnotDict().get("CA");
    params.opacity = ca.isNumber() ? float(ca.toReal()) : 1.0f;
    {
        // The inner block ends the writer's life before the cached appearance is dropped.
        CPDE_MarkupAnnotAppearance ap(GetAnnotDict(), *doc);
        ap.WriteAppearance(content.constData(), int(content.size()), &params, 0, {});
    }
    ClearCachedAppearance();
}

BOOL CPDE_InkAnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    // The empty kind is harmless because IsToolSupported ignores its argument; the current tool
    // decides.
    return annot ? IsToolSupported(QByteArray()) : 0;
}

BOOL CPDE_InkAnnotHandler::IsToolSupported(const QByteArray& kind)
{
    (void)kind;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == "Hand" ? 1 : 0;
}

QString* CPDE_InkAnnotHandler::GetPropertiesTitle(QString* out, const QByteArray&)
{
    if (out)
        *out = QStringLiteral("Pencil Properties");
    return out;
}

CPDE_Annot* CPDE_InkAnnotHandler::CreateAnnotObject(CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_InkAnnot(pdfAnnot, page);
}
