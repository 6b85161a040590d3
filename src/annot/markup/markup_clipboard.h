// The clipboard items of comments: the comment itself, its pop-up and its replies, each written
// and read by a serializer of its own.
#pragma once

#include "annot/note/annot_clipboard.h"

#include <QByteArray>

// A copied comment, as the item "Annot". A free text copies its appearance and leaves out its
// page, dates, name, pop-up and replies; other subtypes filter as the base does.
class CMA_CB_Annotation : public CPDE_AnnotClipboard {
public:
    CMA_CB_Annotation(const qx::pdfcore::Document& target, QByteArray subtype);
    BOOL IsKeyCopied(const QByteArray& key) override;

private:
    QByteArray m_subtype;
};

// A comment's pop-up annotation, as the element "Popup" without item attributes; its page and
// parent stay behind.
class CPDE_MarkupAnnotXMLPopup : public CPDE_AnnotClipboard {
public:
    using CPDE_AnnotClipboard::CPDE_AnnotClipboard;
    BOOL WriteAnnot(const Object& dict, pugi::xml_node item) override;
    BOOL IsKeyCopied(const QByteArray& key) override;
};

// One reply, as the element "Reply" without item attributes; the link to the comment it answers
// is made anew on paste, and the pasted reply keeps its own unique name.
class CPDE_MarkupAnnotXMLReply : public CPDE_AnnotClipboard {
public:
    using CPDE_AnnotClipboard::CPDE_AnnotClipboard;
    BOOL WriteAnnot(const Object& dict, pugi::xml_node item) override;
    BOOL IsKeyCopied(const QByteArray& key) override;
    BOOL IsKeyPasted(const QByteArray& key) override;
};
