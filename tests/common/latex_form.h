// A form laid out as pdfTeX writes the fields of the LaTeX pdfmanagement documentation: parent
// fields with indirect /Kids, kid widgets with /F 0 and an indirect /AP whose states are pictures
// in device colours, every appearance sharing indirect /Resources that list a Pattern colour
// space (`/pgfprgb [/Pattern /DeviceRGB]`) its stream never uses; beside them a text field, a
// combo box and a stamp with the same resources. One 300 x 400 page. With `printable` the button
// widgets have /F 4 (Ghostscript, as a printer does, draws only widgets that print).
#pragma once

#include "pdf_objects.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

namespace qx::test {

// Where the pictures are, in page space, and their colours.
struct LatexFormLayout {
    static constexpr QPointF kCheckBox {63, 330};     // the brown bear; green mark when checked
    static constexpr QPointF kRadioOn {143, 330};     // blue dot of the chosen radio button
    static constexpr QPointF kRadioOff {203, 330};    // the other one: white inside a frame
    static constexpr QPointF kPushButton {263, 330};  // brown picture in a black frame
    static constexpr QPointF kStamp {90, 175};        // red
    static constexpr QRectF kTextField {40, 240, 100, 24};  // blue "Ada"
    static constexpr QRectF kComboBox {160, 240, 100, 24};  // red "Red"
    static QColor brown() { return QColor::fromRgbF(0.525f, 0.35f, 0.175f); }
    static QColor green() { return QColor(0, 153, 0); }
    static QColor blue() { return QColor(0, 0, 204); }
    static QColor red() { return QColor(204, 0, 0); }
};

inline QByteArray LatexFormPdf(bool printable = false)
{
    const std::string flags = printable ? "/F 4" : "/F 0";
    std::vector<std::string> o;
    auto add = [&o](const std::string& body) {
        o.push_back(body);
        return std::to_string(o.size()) + " 0 R";
    };
    auto stream = [&add](const std::string& dict, const std::string& data) {
        return add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
            data + "\nendstream");
    };
    add("<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
    add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    add("<< /Fields 5 0 R >>");
    add("");  // the page, once its annotations are known
    add("");  // the fields
    const std::string font =
        add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::string contents = stream(
        "", "BT /F1 12 Tf 40 370 Td (Click me:) Tj ET BT /F1 12 Tf 40 270 Td (Fields:) Tj ET");
    const std::string colorSpaces = add("<< /pgfprgb [/Pattern /DeviceRGB] >>");
    const std::string states = add("<< /opacity1 << /CA 1 /ca 1 >> >>");
    const std::string resources = add("<< /ColorSpace " + colorSpaces + " /ExtGState " + states +
        " /Font << /F37 " + font + " >> /ProcSet [/PDF /Text] >>");
    auto form = [&](const std::string& box, const std::string& data) {
        return stream("/Type /XObject /Subtype /Form /FormType 1 /BBox " + box +
                " /Matrix [1 0 0 1 0 0] /Resources " + resources,
            data);
    };
    const std::string box = "[0 0 46 60]";
    const std::string bear = "q 0.525 0.35 0.175 rg 0.525 0.35 0.175 RG 8 8 30 44 re f Q";
    const std::string frame = "q 0 G 0.8 w 2 2 42 56 re S Q";
    std::vector<std::string> annots;
    std::vector<std::string> fields;
    // A parent field with one indirect /Kids array; `kids` are the widgets' bodies without
    // /Parent, which is added.
    auto field = [&](const std::string& body, const std::vector<std::string>& kids) {
        const std::size_t fieldIndex = o.size();
        const std::string ref = add("");
        const std::size_t kidsIndex = o.size();
        const std::string kidsRef = add("");
        std::string list = "[";
        for (const std::string& kid : kids) {
            const std::string w =
                add("<< /Type /Annot /Subtype /Widget /Parent " + ref + " " + kid + " >>");
            annots.push_back(w);
            list += w + " ";
        }
        o[kidsIndex] = list + "]";
        o[fieldIndex] = "<< " + body + " /Kids " + kidsRef + " >>";
        fields.push_back(ref);
    };
    // Check box, unchecked.
    const std::string checkAp = add("<< /N << /Off " + form(box, bear) + " /Yes " +
        form(box, bear + " q 0 0.6 0 rg 14 20 18 18 re f Q") + " >> >>");
    field("/FT /Btn /Ff 0 /T (bear) /V /Off /DV /Off",
        {flags + " /AS /Off /AP " + checkAp + " /Rect [40 300 86 360]"});
    // Radio buttons, the first chosen.
    const std::string dot = "q 0 0 0.8 rg 13 20 20 20 re f Q";
    const std::string radio0 =
        add("<< /N << /0 " + form(box, frame + " " + dot) + " /Off " + form(box, frame) + " >> >>");
    const std::string radio1 =
        add("<< /N << /1 " + form(box, frame + " " + dot) + " /Off " + form(box, frame) + " >> >>");
    field("/FT /Btn /Ff 33587200 /T (A) /V /0 /DV /0 /Opt [(one) (two)]",
        {flags + " /AS /0 /AP " + radio0 + " /Rect [120 300 166 360]",
            flags + " /AS /Off /AP " + radio1 + " /Rect [180 300 226 360]"});
    // Push button.
    const std::string pushAp = add("<< /N " + form(box, frame + " " + bear) + " >>");
    field("/FT /Btn /Ff 65536 /T (push)", {flags + " /AP " + pushAp + " /Rect [240 300 286 360]"});
    // A text field and a combo box, field and widget in one dictionary.
    const std::string textAp =
        form("[0 0 100 24]", "/Tx BMC q BT /F37 14 Tf 0 0 0.8 rg 4 6 Td (Ada) Tj ET Q EMC");
    const std::string text = add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) "
                                 "/DA (/F37 14 Tf 0 0 0.8 rg) /F 4 /Rect [40 240 140 264] /AP "
                                 "<< /N " +
        textAp + " >> >>");
    const std::string comboAp =
        form("[0 0 100 24]", "/Tx BMC q BT /F37 14 Tf 0.8 0 0 rg 4 6 Td (Red) Tj ET Q EMC");
    const std::string combo = add("<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (pick) "
                                  "/Opt [(Red) (Blue)] /V (Red) /DA (/F37 14 Tf 0.8 0 0 rg) /F 4 "
                                  "/Rect [160 240 260 264] /AP << /N " +
        comboAp + " >> >>");
    annots.push_back(text);
    annots.push_back(combo);
    fields.push_back(text);
    fields.push_back(combo);
    // A stamp with the same resources.
    const std::string stampAp = form("[0 0 100 50]", "q 0.8 0 0 rg 0 0 100 50 re f Q");
    annots.push_back(add("<< /Type /Annot /Subtype /Stamp /Name /Draft /F 4 /Rect [40 150 140 "
                         "200] /AP << /N " +
        stampAp + " >> >>"));

    std::string annotList = "[";
    for (const std::string& a : annots)
        annotList += a + " ";
    std::string fieldList = "[";
    for (const std::string& f : fields)
        fieldList += f + " ";
    o[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 " +
        font + " >> >> /Contents " + contents + " /Annots " + annotList + "] >>";
    o[4] = fieldList + "]";
    return pdfFromObjects(o);
}

}  // namespace qx::test
