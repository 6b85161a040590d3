#include "annot/drawing/shape_attributes.h"

#include "annot/markup/markup_annot.h"
#include "pdfcore/number_format.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <vector>

QByteArray AppearanceNumber(double v)
{
    return QByteArray(qx::pdfcore::formatReal(v, 3, false).c_str());
}

QByteArray AppearanceColorOperator(COLORREF color, const char* op)
{
    return AppearanceNumber((color & 0xFF) / 255.0) + ' ' +
        AppearanceNumber(((color >> 8) & 0xFF) / 255.0) + ' ' +
        AppearanceNumber(((color >> 16) & 0xFF) / 255.0) + ' ' + op + ' ';
}

QByteArray AppearanceDashOperator(CPDE_MarkupAnnot* annot)
{
    CPDE_MarkupAnnotDashPattern pattern;
    annot->GetDashPattern(&pattern);
    QByteArray text = "[";
    for (int i = 0; i < pattern.m_nCount; ++i) {
        if (i)
            text += ' ';
        text += QByteArray::number(pattern.m_pEntries[i].dash) + ' ' +
            QByteArray::number(pattern.m_pEntries[i].gap);
    }
    return text + "]" + QByteArray::number(pattern.m_nPhase) + " d\n";
}

void ExportBorderStyleXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    int style = 1;
    if (!annot->GetBorderStyle(&style))
        style = 1;
    static const char* const kStyles[] = {"solid", "dash", "bevelled", "inset", "underline"};
    if (style >= 1 && style <= 5)
        element.append_attribute("style") = kStyles[style - 1];
}

void ExportBorderWidthXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    int width = 1;
    if (!annot->GetBorderWidth(&width))
        width = 1;
    element.append_attribute("width") = QByteArray::number(width).constData();
    CPDE_MarkupAnnotDashPattern pattern;
    annot->GetDashPattern(&pattern);
    QByteArray dashes;
    for (int i = 0; i < pattern.m_nCount; ++i)
        dashes += QByteArray::number(pattern.m_pEntries[i].dash) + ',' +
            QByteArray::number(pattern.m_pEntries[i].gap) + ',';
    dashes.chop(1);
    element.append_attribute("dashes") = dashes.constData();
}

void ExportInteriorColorXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    COLORREF fill = 0;
    BOOL noFill = 1;
    annot->GetInteriorColor(&fill, &noFill);
    if (noFill)
        return;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(fill & 0xFF),
        unsigned((fill >> 8) & 0xFF), unsigned((fill >> 16) & 0xFF));
    element.append_attribute("interior-color") = text;
}

void ImportBorderWidthXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    if (pugi::xml_attribute a = element.attribute("width"))
        annot->SetBorderWidth(int(a.as_double()));
    if (pugi::xml_attribute a = element.attribute("dashes")) {
        std::vector<int> values;
        for (const QByteArray& p : QByteArray(a.value()).split(','))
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
}

int ImportedBorderStyleXfdf(pugi::xml_node element)
{
    pugi::xml_attribute a = element.attribute("style");
    if (!a)
        return -1;
    const QString style = QString::fromUtf8(a.value()).toLower();
    if (style == u"dash")
        return 2;
    if (style == u"bevelled")
        return 3;
    if (style == u"inset")
        return 4;
    if (style == u"underline")
        return 5;
    return 1;
}

void ImportInteriorColorXfdf(CPDE_MarkupAnnot* annot, pugi::xml_node element)
{
    pugi::xml_attribute a = element.attribute("interior-color");
    if (!a) {
        annot->GetAnnotDict().remove("IC");
        return;
    }
    const QByteArray text(a.value());
    bool ok = false;
    const unsigned rgb = text.size() == 7 ? text.mid(1).toUInt(&ok, 16) : 0;
    if (ok)
        annot->SetInteriorColor(
            MakeColorRef(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)), 0);
}
