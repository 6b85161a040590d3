// The annotation benches' page: 612 x 792 points of squares, each with its own appearance stream
// (a third translucent, a third with a blend mode); past the first thousand every tenth a note
// with a pop-up and every tenth a reply to the one before it.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <QByteArray>

namespace qx::bench {

// Where square `i` of a page of `count` lies: its lower left corner (page space), 20 x 16 points.
inline void annotCorner(int count, int i, float& x, float& y)
{
    const int rows = (count + 24) / 25;
    const float step = rows > 40 ? 780.0f / float(rows) : 19.5f;
    x = 6 + float(i % 25) * 24;
    y = 6 + float(i / 25) * step;
}

// The page with `count` squares in a grid of 25 columns (1000 fill the page).
inline QByteArray buildAnnotPage(int count)
{
    using qx::pdfcore::Object;
    const QByteArray base = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                            "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                            "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> "
                            "endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(base);
    if (!opened.ok())
        return {};
    qx::pdfcore::Document& doc = opened.document;
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    page.set("Annots", Object::newArray(doc, count));
    Object annots = page.get("Annots");
    Object translucent = Object::newDictionary(doc);
    translucent.set("CA", Object::real(0.5));
    translucent.set("ca", Object::real(0.5));
    Object multiply = Object::newDictionary(doc);
    multiply.set("BM", Object::name("Multiply"));
    Object previous;
    for (int i = 0; i < count; ++i) {
        float x = 0, y = 0;
        annotCorner(count, i, x, y);
        Object dict = Object::newDictionary(doc);
        dict.set("Type", Object::name("Annot"));
        // Past the first thousand: notes with pop-ups and replies among the squares.
        const bool note = i >= 1000 && i % 10 == 3;
        const bool reply = i >= 1000 && i % 10 == 4 && previous.isIndirect();
        dict.set("Subtype", Object::name(note || reply ? "Text" : "Square"));
        if (reply) {
            dict.set("IRT", previous);
            dict.set("RT", Object::name("R"));
        }
        dict.set("F", Object::integer(4));
        Object rect = Object::newArray(doc);
        for (float v : {x, y, x + 20, y + 16})
            rect.append(Object::real(v));
        dict.set("Rect", rect);
        Object form = Object::newDictionary(doc);
        form.set("Subtype", Object::name("Form"));
        Object box = Object::newArray(doc);
        for (int v : {0, 0, 20, 16})
            box.append(Object::integer(v));
        form.set("BBox", box);
        QByteArray content = QByteArray::number((i % 7) / 7.0, 'f', 2) + " 0.4 " +
            QByteArray::number((i % 5) / 5.0, 'f', 2) + " rg 0 0 1 RG 2 w 1 1 18 14 re B";
        if (i % 3) {
            Object gs = Object::newDictionary(doc);
            gs.set("GS0", i % 3 == 1 ? translucent : multiply);
            Object resources = Object::newDictionary(doc);
            resources.set("ExtGState", gs);
            form.set("Resources", resources);
            content = "/GS0 gs " + content;
        }
        Object ap = Object::newDictionary(doc);
        ap.set("N", Object::newStream(doc, content, qx::pdfcore::StreamEncoding::Flate, form));
        dict.set("AP", ap);
        dict.set("NM", Object::string("annot-" + QByteArray::number(i)));
        Object added = Object::addIndirect(doc, dict);
        annots.append(added);
        if (note) {
            Object popup = Object::newDictionary(doc);
            popup.set("Type", Object::name("Annot"));
            popup.set("Subtype", Object::name("Popup"));
            Object box = Object::newArray(doc);
            for (float v : {x + 20, y, x + 120, y + 60})
                box.append(Object::real(v));
            popup.set("Rect", box);
            popup.set("Parent", added);
            Object popupRef = Object::addIndirect(doc, popup);
            added.set("Popup", popupRef);
            added.set("Contents", Object::string("note " + QByteArray::number(i)));
            annots.append(popupRef);
        }
        previous = added;
    }
    return qx::pdfcore::saveToMemory(doc);
}

}  // namespace qx::bench
