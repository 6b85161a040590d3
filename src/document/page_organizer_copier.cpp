#include "document/page_organizer_copier.h"

namespace qx::document {

using pdfcore::Object;

void appendTopLevelOutline(const pdfcore::Document& document, Object item)
{
    Object cat = pdfcore::catalog(document);
    Object root = cat.get("Outlines");
    if (!root.isDictionary()) {
        Object dict = Object::newDictionary(document);
        dict.set("Type", Object::name("Outlines"));
        root = Object::addIndirect(document, dict);
        cat.set("Outlines", root);
    }
    Object rootRef = Object::reference(document, root.objectNumber());
    Object itemRef = Object::reference(document, item.objectNumber());
    item.set("Parent", rootRef);
    item.remove("Next");
    Object last = root.get("Last");
    if (last.isDictionary() && last.isIndirect()) {
        last.set("Next", itemRef);
        item.set("Prev", Object::reference(document, last.objectNumber()));
    } else {
        item.remove("Prev");
        root.set("First", itemRef);
    }
    root.set("Last", itemRef);
    root.set("Count", Object::integer(root.get("Count").toInt(0) + 1));
}

}  // namespace qx::document
