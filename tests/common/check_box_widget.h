// A checked check box field on page 1 of a document: a widget at `onPage` whose /Yes appearance
// is `stream` in the form space `box` (an empty /Off), listed in /Annots and the form's /Fields.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QByteArray>

#include <initializer_list>

namespace qx::test {

// An array of reals.
inline qx::pdfcore::Object numberArray(
    const qx::pdfcore::Document& doc, std::initializer_list<double> values)
{
    qx::pdfcore::Object a = qx::pdfcore::Object::newArray(doc);
    for (double v : values)
        a.append(qx::pdfcore::Object::real(v));
    return a;
}

// Lists the annotation in page 1's /Annots, making the array when the page has none.
inline void appendPageAnnot(qx::pdfcore::Document& doc, const qx::pdfcore::Object& ref)
{
    using qx::pdfcore::Object;
    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object annots = Object(page).get("Annots");
    if (!annots.isArray()) {
        annots = Object::newArray(doc);
        Object(page).set("Annots", annots);
    }
    annots.append(ref);
}

inline qx::pdfcore::Object addCheckBoxWidget(qx::pdfcore::Document& doc, const char* name,
    const qx::pdfcore::Rect& box, const qx::pdfcore::Rect& onPage, const QByteArray& stream)
{
    using qx::pdfcore::Object;
    auto numbers = [&doc](
                       std::initializer_list<double> values) { return numberArray(doc, values); };
    Object form = Object::newDictionary(doc);
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    form.set("BBox", numbers({box.x0, box.y0, box.x1, box.y1}));
    Object states = Object::newDictionary(doc);
    states.set("Yes", Object::newStream(doc, stream, qx::pdfcore::StreamEncoding::Flate, form));
    states.set(
        "Off", Object::newStream(doc, QByteArray(), qx::pdfcore::StreamEncoding::Flate, form));
    Object ap = Object::newDictionary(doc);
    ap.set("N", states);

    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object widget = Object::newDictionary(doc);
    widget.set("Type", Object::name("Annot"));
    widget.set("Subtype", Object::name("Widget"));
    widget.set("FT", Object::name("Btn"));
    widget.set("T", Object::string(name));
    widget.set("Rect", numbers({onPage.x0, onPage.y0, onPage.x1, onPage.y1}));
    widget.set("F", Object::integer(4));
    widget.set("V", Object::name("Yes"));
    widget.set("AS", Object::name("Yes"));
    widget.set("AP", ap);
    widget.set("P", page);
    const Object ref = Object::addIndirect(doc, widget);
    Object annots = Object::newArray(doc);
    annots.append(ref);
    Object(page).set("Annots", annots);
    Object fields = Object::newArray(doc);
    fields.append(ref);
    Object acroForm = Object::newDictionary(doc);
    acroForm.set("Fields", fields);
    qx::pdfcore::catalog(doc).set("AcroForm", acroForm);
    return widget;
}

}  // namespace qx::test
