#include "annot/drawing/framed_annot.h"

#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "pdfcore/document.h"
#include "pdfcore/number_format.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>

using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

QByteArray num(double v)
{
    return QByteArray(qx::pdfcore::formatReal(v, 3, false).c_str());
}

QByteArray colorOperator(COLORREF color, const char* op)
{
    return num((color & 0xFF) / 255.0) + ' ' + num(((color >> 8) & 0xFF) / 255.0) + ' ' +
        num(((color >> 16) & 0xFF) / 255.0) + ' ' + op + ' ';
}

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
    m_hover = (m_dict.get("F").toInt() & kAnnotFlagNoView) ? 0 : 1;
}

void CPDE_DrawingAnnotFramed::GetCenter(qx::pdfcore::Point* out)
{
    if (!out)
        return;
    const Rect d = GetDrawnRect();
    *out = {d.x1, (d.y0 + d.y1) / 2};
}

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

Rect CPDE_DrawingAnnotFramed::GetDrawnRect()
{
    const Rect r = GetRect();
    const Rect m = GetRectDifferences();
    return Rect {r.x0 + m.x0, r.y0 + m.y0, r.x1 - m.x1, r.y1 - m.y1};
}

void CPDE_DrawingAnnotFramed::SetDrawnRect(const Rect& rect)
{
    const Rect m = GetRectDifferences();
    SetRect(Rect {rect.x0 - m.x0, rect.y0 - m.y0, rect.x1 + m.x1, rect.y1 + m.y1});
}

void CPDE_DrawingAnnotFramed::UpdateAppearance()
{
    if (!pdfDocument())
        return;
    COLORREF color = 0;
    GetColor(&color);
    QByteArray content = colorOperator(color, "RG");
    COLORREF fill = 0;
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    if (!noFill)
        content += colorOperator(fill, "rg");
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
        content += QByteArray::number(width) + " w" + look.widthEnd + "0 J 2 j\n";
    } else {
        int style = 1;
        if (!GetBorderStyle(&style))
            style = 1;
        content += QByteArray::number(width) + " w" + look.widthEnd + "0 J 0 j\n";
        if (style == 2) {
            CPDE_MarkupAnnotDashPattern pattern;
            GetDashPattern(&pattern);
            content += '[';
            for (int i = 0; i < pattern.m_nCount; ++i) {
                if (i)
                    content += ' ';
                content += QByteArray::number(pattern.m_pEntries[i].dash) + ' ' +
                    QByteArray::number(pattern.m_pEntries[i].gap);
            }
            content += "]" + QByteArray::number(pattern.m_nPhase) + " d\n";
        }
    }
    int percent = look.defaultOpacity;
    if (!GetOpacity(&percent))
        percent = look.defaultOpacity;
    const float opacity = float(percent) / 100.0f;
    if (opacity != 1.0f)
        content += "/QEL gs ";

    const Rect drawn = GetDrawnRect();
    float px = 0, py = 0;
    PixelsToPageXY(std::max(width, 1), std::max(width, 1), &px, &py, 1.0f / 72);
    Rect bounds = drawn;
    Rect margins {};
    if (cloudy) {
        Rect box;
        content += cloudPath(drawn, intensity == 2 ? 8 : 16, &box);
        bounds = normalized(Rect {box.x0 - px, box.y0 - py, box.x1 + px, box.y1 + py});
        margins = {
            drawn.x0 - bounds.x0, drawn.y0 - bounds.y0, bounds.x1 - drawn.x1, bounds.y1 - drawn.y1};
    } else {
        content += shapePath(InsetFloatRect(drawn, 2 * px / 3, 2 * py / 3));
    }
    SetRectDifferences(margins);
    SetRect(bounds);
    if (look.closePath)
        content += "h\n";
    content += noFill ? "S\n" : "B\n";
    WriteAppearance("N", bounds, Matrix {1, 0, 0, 1, -bounds.x0, -bounds.y0}, content, {}, 1);
    if (opacity != 1.0f)
        AddAppearanceOpacityState(opacity, GetAnnotDict());
    ClearCachedAppearance();
}

void ExportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element, bool styleLast)
{
    int style = 1;
    if (!annot->GetBorderStyle(&style))
        style = 1;
    static const char* const kStyles[] = {"solid", "dash", "bevelled", "inset", "underline"};
    auto writeStyle = [&] {
        if (style >= 1 && style <= 5)
            element.append_attribute("style") = kStyles[style - 1];
    };
    if (!styleLast)
        writeStyle();
    int width = 1;
    annot->GetBorderWidth(&width);
    element.append_attribute("width") = QByteArray::number(width).constData();
    CPDE_MarkupAnnotDashPattern pattern;
    annot->GetDashPattern(&pattern);
    QByteArray dashes;
    for (int i = 0; i < pattern.m_nCount; ++i)
        dashes += QByteArray::number(pattern.m_pEntries[i].dash) + ',' +
            QByteArray::number(pattern.m_pEntries[i].gap) + ',';
    dashes.chop(1);
    element.append_attribute("dashes") = dashes.constData();
    if (styleLast)
        writeStyle();
}

QString ImportBorderXfdfAttributes(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    if (pugi::xml_attribute a = element.attribute("width"))
        annot->SetBorderWidth(int(a.as_double()));
    if (pugi::xml_attribute a = element.attribute("dashes")) {
        const QList<QByteArray> parts = QByteArray(a.value()).split(',');
        std::vector<int> values;
        for (const QByteArray& p : parts)
            values.push_back(int(p.trimmed().toDouble()));
        CPDE_MarkupAnnotDashPattern pattern;
        pattern.SetCount(std::int32_t((values.size() + 1) / 2));
        for (int i = 0; i < pattern.m_nCount; ++i) {
            const size_t k = size_t(2 * i);
            pattern.m_pEntries[i].dash = values[k];
            pattern.m_pEntries[i].gap = k + 1 < values.size() ? values[k + 1] : values[k];
        }
        pattern.m_nPhase = 0;
        annot->SetDashPattern(pattern);
    }
    pugi::xml_attribute a = element.attribute("style");
    if (!a)
        return {};
    const QString style = QString::fromUtf8(a.value()).toLower();
    int code = 1;
    if (style == u"underline")
        code = 5;
    else if (style == u"inset")
        code = 4;
    else if (style == u"bevelled")
        code = 3;
    else if (style == u"dash")
        code = 2;
    annot->SetBorderStyle(code);
    return style;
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
        pugi::xml_attribute s = element.attribute("style");
        if (!s)
            s = element.append_attribute("style");
        s.set_value("cloudy");
    }
    COLORREF fill = 0;
    BOOL noFill = 1;
    GetInteriorColor(&fill, &noFill);
    if (!noFill) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(fill & 0xFF),
            unsigned((fill >> 8) & 0xFF), unsigned((fill >> 16) & 0xFF));
        element.append_attribute("interior-color") = text;
    }
    const Rect rd = GetRectDifferences();
    const QByteArray fringe = sixDecimals(rd.x0) + ',' + sixDecimals(rd.y0) + ',' +
        sixDecimals(rd.x1) + ',' + sixDecimals(rd.y1);
    element.append_attribute("fringe") = fringe.constData();
}

void CPDE_DrawingAnnotFramed::ImportFromXfdf(pugi::xml_node element)
{
    if (ImportBorderXfdfAttributes(this, element) == u"cloudy")
        SetBorderEffect(1);
    if (pugi::xml_attribute a = element.attribute("interior-color")) {
        const QByteArray text(a.value());
        bool ok = false;
        const unsigned rgb = text.size() == 7 ? text.mid(1).toUInt(&ok, 16) : 0;
        if (ok)
            SetInteriorColor(
                MakeColorRef(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)), 0);
    } else {
        GetAnnotDict().remove("IC");
    }
    if (pugi::xml_attribute a = element.attribute("intensity"))
        SetBorderEffectIntensity(float(a.as_int()));
    if (pugi::xml_attribute a = element.attribute("fringe")) {
        const QList<QByteArray> parts = QByteArray(a.value()).split(',');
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
