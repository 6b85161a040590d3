// Builds outlines (bookmark trees) in test documents: items are linked as the last child of
// their parent, with /Title, /Parent, /Prev, /Next, /First, /Last and, when given, /Count.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QString>

#include <optional>

namespace qx::test {

// The document's /Outlines dictionary, made when missing.
inline pdfcore::Object outlineRoot(const pdfcore::Document& doc)
{
    pdfcore::Object root = pdfcore::catalog(doc).get("Outlines");
    if (root.isDictionary())
        return root;
    root = pdfcore::Object::addIndirect(doc, pdfcore::Object::newDictionary(doc));
    root.set("Type", pdfcore::Object::name("Outlines"));
    pdfcore::catalog(doc).set("Outlines", root);
    return root;
}

// A new bookmark as the last child of `parent` (null: the top level).
inline pdfcore::Object addBookmark(const pdfcore::Document& doc, pdfcore::Object parent,
    const QString& title, std::optional<int> count = std::nullopt)
{
    if (parent.isNull())
        parent = outlineRoot(doc);
    pdfcore::Object item = pdfcore::Object::addIndirect(doc, pdfcore::Object::newDictionary(doc));
    item.set("Title", pdfcore::Object::textString(title));
    item.set("Parent", parent);
    if (count)
        item.set("Count", pdfcore::Object::integer(*count));
    pdfcore::Object last = parent.get("Last");
    if (last.isDictionary()) {
        last.set("Next", item);
        item.set("Prev", last);
    } else {
        parent.set("First", item);
    }
    parent.set("Last", item);
    return item;
}

// [page /Kind params...] as a /Dest entry of `bookmark`.
inline void setBookmarkDest(const pdfcore::Document& doc, pdfcore::Object bookmark, int page,
    const char* kind, std::initializer_list<double> params = {})
{
    pdfcore::Object dest = pdfcore::Object::newArray(doc);
    dest.append(pdfcore::pageDictionary(doc, page));
    dest.append(pdfcore::Object::name(kind));
    for (double p : params)
        dest.append(pdfcore::Object::real(p));
    bookmark.set("Dest", dest);
}

}  // namespace qx::test
