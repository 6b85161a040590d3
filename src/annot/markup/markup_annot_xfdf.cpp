// The XFDF attributes of comments: creation date, opacity, subject, intent, review state, reply
// relation, rich contents and the pop-up.
#include "annot/annot_relations.h"
#include "annot/markup/markup_annot.h"

#include "annot/markup/markup_popup.h"
#include "host/pe_document.h"
#include "pdfcore/number_format.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using qx::pdfcore::Object;

namespace {

// XFDF text is UTF-8, while the dictionary's byte strings are in the local 8-bit encoding. This is
// the reverse of the fromLocal8Bit and toUtf8 pair used on export, and the two have to stay
// matched or a value changes on a round trip. An absent attribute gives empty bytes.
QByteArray bytesOfAttribute(pugi::xml_attribute attribute)
{
    return QString::fromUtf8(attribute.value()).toLocal8Bit();
}

// A number of the file: nullopt for text that is no finite number.
bool readNumber(pugi::xml_attribute attribute, double* out)
{
    bool ok = false;
    const double value = QByteArray(attribute.value()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Scans the page in index order and returns the first match, so of two annotations with the same
// name the lower index wins. `except` keeps a comment whose own name stands in its inreplyto from
// being linked to itself. A null page finds nothing.
CPDE_Annot* findByUniqueName(IPDE_PEPage* page, const QString& name, CPDE_Annot* except)
{
    for (int i = 0; page && i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        if (!annot || annot == except)
            continue;
        QString unique;
        annot->GetUniqueName(&unique);
        if (unique == name)
            return annot;
    }
    return nullptr;
}

}  // namespace

void CPDE_MarkupAnnot::ExportToXfdf(pugi::xml_node element)
{
    CPDE_Annot::ExportToXfdf(element);
    const Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    const QByteArray created = dict.get("CreationDate").toBytes();
    if (!created.isEmpty())
        element.append_attribute("creationdate") =
            QString::fromLocal8Bit(created).toUtf8().constData();
    if (dict.contains("CA"))
        element.append_attribute("opacity") =
            qx::pdfcore::formatG(dict.get("CA").toReal(1.0)).c_str();
    // Presence is decided by the dictionary, not by the text: a subject that exists but is empty
    // is still written, as an empty attribute. Intent, state and state model are left out when
    // empty.
    if (dict.contains("Subj")) {
        QString subject;
        GetSubject(&subject);
        element.append_attribute("subject") = subject.toUtf8().constData();
    }
    const QByteArray intent = GetIntent();
    if (!intent.isEmpty())
        element.append_attribute("intent") = intent.constData();
    if (m_pPopup) {
        if (CPDE_Annot* popupAnnot = m_pPopup->GetPopupAnnot()) {
            pugi::xml_node child = element.append_child("popup");
            popupAnnot->ExportToXfdf(child);
            // Import compares this with exactly "yes", so the two spellings must stay in step.
            child.append_attribute("open") = m_pPopup->IsOpen() ? "yes" : "no";
        }
    }
    QByteArray text;
    if (GetState(&text) && !text.isEmpty())
        element.append_attribute("state") = QString::fromLocal8Bit(text).toUtf8().constData();
    text.clear();
    if (GetStateModel(&text) && !text.isEmpty())
        element.append_attribute("statemodel") = QString::fromLocal8Bit(text).toUtf8().constData();
    const Object irt = dict.get("IRT");
    // The link is written by the answered annotation's name. Without an NM there is nothing to
    // refer to, and replyType is left out along with inreplyto. For example, NM "a1" with RT Group
    // gives inreplyto "a1" and replyType "group"; with no RT, only inreplyto is written.
    if (irt.isDictionary()) {
        const QByteArray name = irt.get("NM").toBytes();
        if (!name.isEmpty()) {
            element.append_attribute("inreplyto") =
                QString::fromLocal8Bit(name).toUtf8().constData();
            const Object rt = dict.get("RT");
            if (rt.isName("R"))
                element.append_attribute("replyType") = "reply";
            else if (rt.isName("Group"))
                element.append_attribute("replyType") = "group";
        }
    }
    QString rich;
    GetRichContents(&rich);
    if (!rich.isEmpty()) {
        const QByteArray utf8 = rich.toUtf8();
        pugi::xml_document parsed;
        if (parsed.load_buffer(
                utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)) {
            // The wrapper is added only once a root element is known, so text that does not parse
            // leaves no empty contents-richtext behind. The root goes in as a child of the
            // wrapper, which is where import looks for its body.
            if (pugi::xml_node root = parsed.document_element())
                element.append_child("contents-richtext").append_copy(root);
        }
    }
}

// Turns the inreplyto name into a real link to an annotation on the same page. Returns 0 with
// nothing changed when the name is empty or not found, as when the answered comment is not on the
// page yet.
BOOL CPDE_MarkupAnnot::LinkXfdfReply(pugi::xml_node element)
{
    const QString inReplyTo = QString::fromUtf8(element.attribute("inreplyto").value());
    IPDE_PEPage* page = GetPage();
    CPDE_Annot* target = inReplyTo.isEmpty() ? nullptr : findByUniqueName(page, inReplyTo, this);
    if (!target)
        return 0;
    Object dict = GetAnnotDict();
    SetInReplyTo(target);
    const bool group = QByteArray(element.attribute("replyType").value()) == "group";
    // Only a group needs an entry, since a PDF reply without RT counts as a plain reply.
    if (group)
        dict.set("RT", Object::name("Group"));
    if (auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(target))
        RebuildAnnotRelations(markup);
    if (!group) {
        // The thread's first comment shows the reply in its note.
        Object top = dict;
        // Climbs from this comment towards the start of its thread. If C answers B and B answers
        // A, `top` goes from C to B to A and stops there because A has no IRT. It also stops at a
        // group member or at a comment carrying State. The limit of 10000 steps ends the walk when
        // a damaged file links comments in a circle.
        for (int guard = 0; guard < 10000 && top.contains("IRT") &&
             !top.get("RT").isName("Group") && !top.contains("State");
             ++guard)
            top = top.get("IRT");
        auto* root = page ? dynamic_cast<CPDE_MarkupAnnot*>(page->FindAnnotByDict(top)) : nullptr;
        if (CPDE_MarkupAnnotPopup* popup = root ? root->GetPopup(0) : nullptr)
            popup->RebuildNoteItems(nullptr);
    }
    return 1;
}

// An absent attribute mostly leaves the present value alone. Two things differ: without inreplyto
// an existing reply link is removed, and without any rich text UpdateRichContents is called.
void CPDE_MarkupAnnot::ImportFromXfdf(pugi::xml_node element)
{
    CPDE_Annot::ImportFromXfdf(element);
    Object dict = GetAnnotDict();
    if (dict.isNull())
        return;
    if (pugi::xml_attribute created = element.attribute("creationdate"))
        dict.set("CreationDate", Object::string(bytesOfAttribute(created)));
    double opacity = 1;
    // Out-of-range numbers are brought into 0 to 1, so 1.7 is stored as 1 and -0.2 as 0. Text that
    // is no number leaves CA as it was.
    if (pugi::xml_attribute ca = element.attribute("opacity"); ca && readNumber(ca, &opacity))
        dict.set("CA", Object::real(std::clamp(opacity, 0.0, 1.0)));
    if (pugi::xml_attribute subject = element.attribute("subject"))
        SetSubject(QString::fromUtf8(subject.value()));
    // The short name is consulted only when "intent" is absent. An "intent" that is present but
    // empty blocks the fallback and is then ignored itself.
    pugi::xml_attribute intent = element.attribute("intent");
    if (!intent)
        intent = element.attribute("IT");
    if (intent && *intent.value())
        dict.set("IT", Object::name(intent.value()));
    if (pugi::xml_attribute state = element.attribute("state"))
        SetState(bytesOfAttribute(state));
    if (pugi::xml_attribute model = element.attribute("statemodel"))
        SetStateModel(bytesOfAttribute(model));

    // The rich text as a child element, or (as some producers write it) as an attribute
    // holding the XHTML.
    pugi::xml_node richText = element.child("contents-richtext");
    if (!richText)
        richText = element.child("richtext");
    // Owns the nodes that `richText` and `body` may point into, so it has to live until the body
    // has been printed.
    pugi::xml_document fromAttribute;
    pugi::xml_attribute richAttribute = element.attribute("contents-richtext");
    if (!richAttribute)
        richAttribute = element.attribute("richtext");
    // A child element wins over the attribute. Whitespace-only text is kept, because a space
    // between two formatted runs is part of the comment. The parsed document then stands in for
    // the wrapper element, so the body is found in the same way for both forms.
    if (!richText && richAttribute &&
        fromAttribute.load_string(
            richAttribute.value(), pugi::parse_default | pugi::parse_ws_pcdata))
        richText = fromAttribute;
    // Three outcomes: a body is stored as raw XHTML; rich text without a body changes nothing; no
    // rich text, which includes an attribute that failed to parse, leads to UpdateRichContents.
    pugi::xml_node body = richText ? richText.child("body") : pugi::xml_node();
    if (body) {
        std::ostringstream out;
        body.print(out, "", pugi::format_raw, pugi::encoding_utf8);
        SetRichContents(QString::fromStdString(out.str()));
    } else if (!richText) {
        UpdateRichContents();
    }

    IPDE_PEPage* page = GetPage();
    const QString inReplyTo = QString::fromUtf8(element.attribute("inreplyto").value());
    if (!inReplyTo.isEmpty()) {
        LinkXfdfReply(element);
    } else {
        if (dict.contains("RT"))
            dict.remove("RT");
        if (dict.contains("IRT")) {
            // The former parent can be reached only through IRT, so it is looked up before the
            // entry goes. Its relations are rebuilt after the removal, when this comment no longer
            // points to it.
            const Object irt = dict.get("IRT");
            auto* answered =
                page ? dynamic_cast<CPDE_MarkupAnnot*>(page->FindAnnotByDict(irt)) : nullptr;
            dict.remove("IRT");
            qx::annot::FileReplyLink(this);
            if (answered)
                RebuildAnnotRelations(answered);
        }
    }

    if (pugi::xml_node popupNode = element.child("popup")) {
        if (CPDE_MarkupAnnotPopup* popup = GetPopup(1)) {
            if (CPDE_Annot* popupAnnot = popup->GetPopupAnnot())
                popupAnnot->ImportFromXfdf(popupNode);
            // Any other value, or none, means closed.
            const bool open = QByteArray(popupNode.attribute("open").value()) == "yes";
            popup->SetOpen(open ? 1 : 0);
            qx::pdfcore::Point center;
            GetCenter(&center);
            popup->UpdateNoteRect(center.x, center.y, nullptr);
            IPDE_PageView* view = page ? page->GetPageView(0) : nullptr;
            // Without a note window on this view the import ends with the pop-up's data; no window
            // is touched.
            if (view && popup->FindNoteWindow(view)) {
                if (open)
                    popup->ShowNote(1, view);
                popup->RebuildNoteItems(view);
            }
        }
    }
}
