// Test documents with comment threads: number arrays, and a comment given a pop-up and a reply,
// the three listed in a page's /Annots.
#pragma once

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <QString>

#include <initializer_list>

namespace qx::test {

inline qx::pdfcore::Object numbers(
    const qx::pdfcore::Document& doc, std::initializer_list<double> values)
{
    qx::pdfcore::Object array = qx::pdfcore::Object::newArray(doc);
    for (double v : values)
        array.append(qx::pdfcore::Object::real(v));
    return array;
}

// Makes `comment` indirect, gives it a pop-up at (300, 250, 480, 370) and a reply "Answer" (by
// `replyAuthor` unless empty), and lists the three on page `page`.
inline void attachPopupAndReply(const qx::pdfcore::Document& doc, qx::pdfcore::Object& comment,
    int page, const QString& replyAuthor = {})
{
    using qx::pdfcore::Object;
    comment = Object::addIndirect(doc, comment);
    Object popup = Object::newDictionary(doc);
    popup.set("Type", Object::name("Annot"));
    popup.set("Subtype", Object::name("Popup"));
    popup.set("Rect", numbers(doc, {300, 250, 480, 370}));
    popup.set("F", Object::integer(28));
    popup.set("Parent", comment);
    popup = Object::addIndirect(doc, popup);
    comment.set("Popup", popup);
    Object reply = Object::newDictionary(doc);
    reply.set("Type", Object::name("Annot"));
    reply.set("Subtype", Object::name("Text"));
    reply.set("Rect", numbers(doc, {0, 0, 0, 0}));
    reply.set("IRT", comment);
    reply.set("RT", Object::name("R"));
    if (!replyAuthor.isEmpty())
        reply.set("T", Object::textString(replyAuthor));
    reply.set("Contents", Object::textString(QStringLiteral("Answer")));
    reply = Object::addIndirect(doc, reply);
    Object annots = Object::newArray(doc);
    for (const Object& each : {comment, popup, reply})
        annots.append(each);
    qx::pdfcore::pageDictionary(doc, page).set("Annots", annots);
}

}  // namespace qx::test
