/*
 * Answers the annotation framework's questions about comments and carries toolbar changes to the
 * selected ones. Annotations are narrowed with asMarkup before comment methods are called on them,
 * so null or another annotation kind gives an empty answer. The toolbar setters work on the active
 * document through a short-lived CPDE_MarkupAnnotDataControl and mark the document modified.
 * IsNoteShown depends on the event manager: until SetEventHandlerMgr has been called it returns 0
 * for every annotation.
 */
#include "annot/markup/markup_handler.h"

#include "annot/annot_relations.h"
#include "annot/markup/data_control.h"
#include "annot/markup/fdf_import.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_events.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <algorithm>

namespace {

// Null passes through, as dynamic_cast of null is null; the class and the IsMarkupAnnot test must
// both hold.
CPDE_MarkupAnnot* asMarkup(CPDE_Annot* annot)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    return markup && IsMarkupAnnot(markup) ? markup : nullptr;
}

}  // namespace

BOOL IsReplacementPair(CPDE_Annot* first, CPDE_Annot* second)
{
    CPDE_MarkupAnnot* a = asMarkup(first);
    CPDE_MarkupAnnot* b = asMarkup(second);
    if (!a || !b)
        return 0;
    const QByteArray subtype = a->GetCoreSubtype();
    // The pair is accepted in either order. For a strike-out S that replies to a caret C, (S, C)
    // looks up the target of S and finds C, while (C, S) looks up the same target from the other
    // side. The subtype of the second comment is not tested.
    if (subtype == "StrikeOut")
        return a->GetInReplyToAnnot() == b ? 1 : 0;
    if (subtype == "Caret")
        return b->GetInReplyToAnnot() == a ? 1 : 0;
    return 0;
}

BOOL CPDE_MarkupAnnotMarkupHandler::IsMarkupAnnot(CPDE_Annot* annot)
{
    return ::IsMarkupAnnot(annot);
}

CPDE_Annot* CPDE_MarkupAnnotMarkupHandler::GetThreadOwner(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (!markup)
        return nullptr;
    // As IsInGroup, then GetGroupHead, with one look for group members on the page.
    if (markup->IsGroupHead())
        return markup;
    // The head test comes first, so a group head that is itself a reply still owns its thread. A
    // group member leads to the comment it is attached to, and a plain reply gives null.
    if (markup->GetAnnotDict().get("RT").isName("Group"))
        return markup->GetInReplyToAnnot();
    return markup->IsReply() ? nullptr : markup;
}

int CPDE_MarkupAnnotMarkupHandler::CountGroupMembers(CPDE_Annot* head)
{
    CPDE_MarkupAnnot* markup = asMarkup(head);
    return markup ? markup->CountGroupMembers() : 0;
}

CPDE_Annot* CPDE_MarkupAnnotMarkupHandler::GetGroupMember(CPDE_Annot* head, int index)
{
    CPDE_MarkupAnnot* markup = asMarkup(head);
    // Callers count from 0 but the comment counts its members from 1, so index 0 asks for member
    // 1.
    return markup ? markup->GetGroupMember(index + 1) : nullptr;
}

BOOL CPDE_MarkupAnnotMarkupHandler::IsNoteShown(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (!markup)
        return 0;
    const qx::pdfcore::Object dict = markup->GetAnnotDict();
    // In PDF a missing RT means R, an ordinary reply, so both forms are refused a note of their
    // own. Group members go on to the tests below.
    if (dict.contains("IRT") && (!dict.contains("RT") || dict.get("RT").isName("R")))
        return 0;
    // An annotation in the document set is judged by its own IsShown alone; any other also needs a
    // nonzero document flag.
    if (m_eventMgr && m_eventMgr->IsAnnotInDocumentSet(markup))
        return markup->IsShown();
    if (!markup->IsShown())
        return 0;
    IPDE_PEPage* page = markup->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    return m_eventMgr && m_eventMgr->GetDocumentFlag(doc) ? 1 : 0;
}

void CPDE_MarkupAnnotMarkupHandler::OnAnnotBlocked(CPDE_Annot* annot, BOOL blocked)
{
    if (!annot)
        return;
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (CPDE_MarkupAnnotPopup* popup = markup ? markup->GetPopup(0) : nullptr) {
        // Only blocking touches the window's visibility; unblocking refreshes the note items and
        // does not ask for the window again. Listeners below are told about annotations that are
        // not comments too.
        if (blocked)
            popup->ShowPopupWnd(0, nullptr);
        popup->RefreshNoteItems(nullptr);
    }
    for (IPDE_MarkupAnnotHandlerNotify* notify : m_notifies)
        notify->OnAnnotBlocked(annot, blocked);
    // The format and property toolbars are switched with the comment; neither exists yet.
}

BOOL CPDE_MarkupAnnotMarkupHandler::CanSaveAsDefaults(IPDE_PEDocument* document)
{
    if (!document)
        return 0;
    CPDE_MarkupAnnotDataControl control(document);
    const unsigned count = control.CountAnnots();
    if (count < 1 || count > 2 || !control.CanAllSaveDefaults())
        return 0;
    // With one comment the pair test is skipped, so GetAnnot(1) is asked for only when the count
    // is 2.
    return count == 1 || IsReplacementPair(control.GetAnnot(0), control.GetAnnot(1)) ? 1 : 0;
}

void CPDE_MarkupAnnotMarkupHandler::SaveAsDefaults(int options, int action)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    // Needs action 1 and the lowest bit of options: options 3 passes, options 2 does nothing.
    if (doc && action == 1 && (options & 1))
        CPDE_MarkupAnnotDataControl(doc).SaveAsDefaults();
}

void CPDE_MarkupAnnotMarkupHandler::SetOpacity(int percent)
{
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr) {
        CPDE_MarkupAnnotDataControl(doc).SetOpacity(percent, 1, nullptr);
        doc->SetModified();
    }
}

void CPDE_MarkupAnnotMarkupHandler::SetFillColor(std::uint32_t color, int none)
{
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr) {
        CPDE_MarkupAnnotDataControl(doc).SetFillColor(color, none);
        doc->SetModified();
    }
}

void CPDE_MarkupAnnotMarkupHandler::SetColor(std::uint32_t color, int unused)
{
    (void)unused;
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr) {
        CPDE_MarkupAnnotDataControl(doc).SetColor(color, 1);
        doc->SetModified();
    }
}

void CPDE_MarkupAnnotMarkupHandler::SetBorderWidth(int width)
{
    if (IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr) {
        CPDE_MarkupAnnotDataControl(doc).SetBorderWidth(width);
        doc->SetModified();
    }
}

BOOL CPDE_MarkupAnnotMarkupHandler::RefreshFocusedComment(IPDE_PageView* pageView, int a, int b)
{
    (void)a;
    (void)b;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc && pageView && pageView->GetDocView())
        doc = pageView->GetDocView()->GetDocument();
    if (!doc || !::IsMarkupAnnot(doc->GetFocusAnnot()))
        return 0;
    RefreshPropertyBox(m_app);
    return 1;
}

std::vector<CPDE_Annot*> CPDE_MarkupAnnotMarkupHandler::RelinkPastedAnnots(
    const std::vector<pugi::xml_node>& items, const std::vector<CPDE_Annot*>& pasted)
{
    const size_t n = items.size();
    // items[i] must describe pasted[i]; lists of different length cannot be matched and are
    // returned without relinking.
    if (n == 0 || n != pasted.size())
        return pasted;
    for (size_t i = 0; i < n; ++i) {
        if (!pasted[i])
            continue;
        const int objNum = items[i].attribute("ObjNum").as_int();
        bool relinked = false;
        for (size_t j = 0; j < n; ++j) {
            if (j == i || !pasted[j])
                continue;
            const pugi::xml_attribute rt = items[j].attribute("RT");
            const pugi::xml_attribute irt = items[j].attribute("IRT");
            // IRT in the items is an object number, not yet a link. If item 0 has ObjNum 12 and
            // item 2 has IRT 12, pasted[2] gets its IRT pointed at the dictionary of pasted[0].
            if (!rt || !irt || irt.as_int() != objNum)
                continue;
            qx::pdfcore::Object dict = pasted[j]->GetAnnotDict();
            dict.set("RT", qx::pdfcore::Object::name(rt.value()));
            dict.set("IRT", pasted[i]->GetAnnotDict());
            qx::annot::FileReplyLink(dynamic_cast<CPDE_MarkupAnnot*>(pasted[j]));
            relinked = true;
        }
        // Runs once per parent, after all its replies have been linked, so the rebuild sees the
        // complete set.
        if (relinked)
            RebuildAnnotRelations(dynamic_cast<CPDE_MarkupAnnot*>(pasted[i]));
    }
    return pasted;
}

BOOL CPDE_MarkupAnnotMarkupHandler::ImportFdfComments(
    const QString& path, IPDE_PEDocument* document)
{
    IPDE_PEDocument* doc = document ? document : (m_app ? m_app->GetActiveDocument() : nullptr);
    if (!doc)
        return 0;
    CPDE_MarkupAnnotFDFMgr manager(m_app, 0);
    int result = 0;
    return manager.ImportComments(doc, path, &result);
}

void CPDE_MarkupAnnotMarkupHandler::AddNotify(IPDE_MarkupAnnotHandlerNotify* notify)
{
    // Duplicates are refused, so one blocking change calls a listener once and one RemoveNotify is
    // enough to detach it.
    if (notify && std::find(m_notifies.begin(), m_notifies.end(), notify) == m_notifies.end())
        m_notifies.push_back(notify);
}

int CPDE_MarkupAnnotMarkupHandler::RemoveNotify(IPDE_MarkupAnnotHandlerNotify* notify)
{
    const auto it = std::find(m_notifies.begin(), m_notifies.end(), notify);
    if (!notify || it == m_notifies.end())
        return 0;
    m_notifies.erase(it);
    return 1;
}
