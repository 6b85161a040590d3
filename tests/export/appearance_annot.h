// An annotation drawn by its own appearance stream (a 20 x 20 form scaled into its rectangle).
#pragma once

#include <QByteArray>

#include "pdfcore/object.h"

namespace qx::exporting::test {

// Adds an indirect annotation of `subtype` at (x0, y0)-(x1, y1) with flags `flags` whose normal
// appearance runs `content`; the reference.
inline qx::pdfcore::Object appearanceAnnot(const qx::pdfcore::Document& doc, const char* subtype,
    const QByteArray& content, float x0, float y0, float x1, float y1, int flags)
{
    using qx::pdfcore::Object;
    auto array = [&](std::initializer_list<float> values) {
        Object a = Object::newArray(doc);
        for (float v : values)
            a.append(Object::real(v));
        return a;
    };
    Object dict = Object::newDictionary(doc);
    dict.set("Type", Object::name("XObject"));
    dict.set("Subtype", Object::name("Form"));
    dict.set("BBox", array({0, 0, 20, 20}));
    const Object stream = Object::newStream(doc, content, qx::pdfcore::StreamEncoding::Flate, dict);
    Object ap = Object::newDictionary(doc);
    ap.set("N", stream);
    Object a = Object::newDictionary(doc);
    a.set("Type", Object::name("Annot"));
    a.set("Subtype", Object::name(subtype));
    a.set("Rect", array({x0, y0, x1, y1}));
    a.set("AP", ap);
    a.set("F", Object::integer(flags));
    return Object::addIndirect(doc, a);
}

}  // namespace qx::exporting::test
