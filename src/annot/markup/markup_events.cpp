/*
 * Keeps the note windows of comments in step with tool changes, document and view lifetimes,
 * auto-scrolling and page reorganizing. Three containers carry state between events: the pages on
 * show, a record for each open document, and the views now scrolling. A page must have become
 * visible before a magnifier tool can hide or restore its notes, and a scroll stop acts only on a
 * view whose start was seen. The page-organizer handler keeps no state here and runs before pages
 * move or vanish, while their indexes still hold.
 */
#include "annot/markup/markup_events.h"

#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_utils.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <algorithm>

namespace {

bool isMagnifier(IPDE_Tool* tool)
{
    if (!tool)
        return false;
    const QByteArray name = tool->GetName();
    return name == "Magnifier Tool" || name == "Loupe Tool";
}

// The page's own comments, last first.
std::vector<CPDE_MarkupAnnot*> ownComments(IPDE_PEPage* page)
{
    std::vector<CPDE_MarkupAnnot*> out;
    // A null page starts the loop at -1 and yields an empty list.
    for (int i = page ? page->CountAnnots() - 1 : -1; i >= 0; --i) {
        auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(page->GetAnnot(i));
        if (annot && page->IsPageAnnot(annot) && IsMarkupAnnot(annot))
            out.push_back(annot);
    }
    return out;
}

// Whether the page still belongs to an open document (a deleted page may still be listed).
bool isLivePage(IPDE_App* app, IPDE_PEPage* page)
{
    // The page pointer may be stale, so it is not dereferenced here, only handed to each open
    // document for checking.
    const int count = app ? app->CountDocuments() : 0;
    for (int i = 0; i < count; ++i)
        if (IPDE_PEDocument* doc = app->GetDocument(i); doc && doc->IsValidPage(page))
            return true;
    return false;
}

IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

}  // namespace

// Everything returned has a pop-up, which is why callers use GetPopup(0) without a null test.
std::vector<CPDE_MarkupAnnot*> CommentsWithPopup(IPDE_PEPage* page)
{
    std::vector<CPDE_MarkupAnnot*> out;
    for (CPDE_MarkupAnnot* annot : ownComments(page))
        if (annot->GetPopup(0))
            out.push_back(annot);
    return out;
}

void DestroyPageNoteWindows(IPDE_PEPage* page, IPDE_DocView* docView)
{
    // Note windows belong to one view of the page; a page without a view in `docView` has nothing
    // to destroy.
    IPDE_PageView* view = page && docView ? page->GetPageViewOfDocView(docView) : nullptr;
    if (!view)
        return;
    for (CPDE_MarkupAnnot* annot : CommentsWithPopup(page))
        annot->GetPopup(0)->DestroyNoteWindow(view);
}

// ---- Application events ----

void CPDE_MarkupAnnotEventHandlerMgr::OnToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool)
{
    // The new tool is tested first, so going from one magnifier to the other hides again and does
    // not bring notes back in between.
    if (isMagnifier(newTool))
        HideOpenNotes();
    else if (isMagnifier(oldTool))
        RestoreOpenNotes();
}

void CPDE_MarkupAnnotEventHandlerMgr::pruneDeadPages()
{
    // Has to run before the page pointers are used, since a deleted page may still be a key. erase
    // returns the next iterator, which keeps the loop valid.
    for (auto it = m_pageLists.begin(); it != m_pageLists.end();)
        it = isLivePage(m_app, it->first) ? std::next(it) : m_pageLists.erase(it);
}

void CPDE_MarkupAnnotEventHandlerMgr::HideOpenNotes()
{
    pruneDeadPages();
    for (auto& [page, list] : m_pageLists) {
        list.clear();
        for (CPDE_MarkupAnnot* annot : ownComments(page)) {
            CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
            if (!popup || !popup->IsOpen())
                continue;
            // Hiding is done on all views. RestoreOpenNotes asks IsOpen again, so it depends on
            // the pop-up still counting as open while its note is hidden.
            popup->ShowNote(0, nullptr);
            list.push_back(annot);
        }
    }
}

void CPDE_MarkupAnnotEventHandlerMgr::RestoreOpenNotes()
{
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    if (!module)
        return;
    const BOOL toolCheck = IsNotMagnifierTool(m_app);
    IPDE_AnnotMarkupHandler* handler = module->GetMarkupHandler();
    pruneDeadPages();
    for (auto& [page, list] : m_pageLists) {
        for (CPDE_MarkupAnnot* annot : ownComments(page)) {
            CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
            if (!popup || !handler)
                continue;
            if (handler->IsNoteShown(annot) && popup->IsOpen() && toolCheck)
                popup->ShowNote(1, nullptr);
        }
    }
}

// ---- Document events ----

void CPDE_MarkupAnnotEventHandlerMgr::OnDocumentOpened(IPDE_PEDocument* doc)
{
    // A repeated event keeps the existing record, with its flag and its set of comments.
    if (doc && !m_documents.count(doc))
        m_documents[doc] = DocumentRecord {};
}

void CPDE_MarkupAnnotEventHandlerMgr::OnDocumentClosed(IPDE_PEDocument* doc)
{
    m_documents.erase(doc);
    // Pages are matched by asking the document itself, so this must run while `doc` can still
    // answer. A null document removes no page.
    for (auto it = m_pageLists.begin(); it != m_pageLists.end();)
        it = doc && doc->IsValidPage(it->first) ? m_pageLists.erase(it) : std::next(it);
}

void CPDE_MarkupAnnotEventHandlerMgr::OnPermissionsChanged(IPDE_PEDocument* doc)
{
    const int pages = doc ? doc->GetPageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        IPDE_PEPage* page = doc->GetPage(i);
        // Pages not parsed yet are passed over.
        if (!page || !page->IsParsed())
            continue;
        for (CPDE_MarkupAnnot* annot : CommentsWithPopup(page))
            annot->GetPopup(0)->RefreshNoteItems(nullptr);
    }
}

void CPDE_MarkupAnnotEventHandlerMgr::OnViewDestroyed(IPDE_DocView* view)
{
    IPDE_PEDocument* doc = view ? view->GetDocument() : nullptr;
    const int pages = doc ? doc->GetPageCount() : 0;
    for (int i = 0; i < pages; ++i) {
        IPDE_PEPage* page = doc->GetPage(i);
        if (page && page->IsParsed())
            DestroyPageNoteWindows(page, view);
    }
    // Done even when the view has no document. A pointer left behind could make a later view at
    // the same address look as if it were already scrolling.
    m_scrolling.erase(view);
}

void CPDE_MarkupAnnotEventHandlerMgr::OnAutoScrollStart(IPDE_DocView* view)
{
    // A second start without a stop is ignored.
    if (!view || m_scrolling.count(view))
        return;
    const int count = view->CountVisiblePageViews();
    for (int i = 0; i < count; ++i) {
        IPDE_PageView* pv = view->GetVisiblePageView(i);
        IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
        for (CPDE_MarkupAnnot* annot : ownComments(page)) {
            CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
            if (!popup || !popup->IsNoteVisible(pv))
                continue;
            popup->ShowPopupWnd(0, pv);
            popup->ShowNote(0, pv);
        }
    }
    m_scrolling.insert(view);
}

void CPDE_MarkupAnnotEventHandlerMgr::OnAutoScrollStop(IPDE_DocView* view)
{
    if (!view || !m_scrolling.count(view))
        return;
    IPDE_PEDocument* doc = view->GetDocument();
    const auto record = m_documents.find(doc);
    // A document without a record counts as flag 1 here, so all its open notes may return, whereas
    // GetDocumentFlag reports 0 for the same case.
    const int flag = record == m_documents.end() ? 1 : record->second.flag;
    // Scrolling may have brought other pages into view, so the notes to show are chosen afresh
    // from the pages visible now, not from those hidden at the start.
    const int count = view->CountVisiblePageViews();
    for (int i = 0; i < count; ++i) {
        IPDE_PageView* pv = view->GetVisiblePageView(i);
        IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
        for (CPDE_MarkupAnnot* annot : ownComments(page)) {
            CPDE_MarkupAnnotPopup* popup = annot->GetPopup(0);
            if (!popup || !popup->IsOpen() || !annot->IsShown())
                continue;
            // With flag 0 only comments added to the document's set get their note back; any other
            // flag lets the rest through too.
            if (!IsAnnotInDocumentSet(annot) && !flag)
                continue;
            popup->ShowNote(1, pv);
            popup->RefreshNote(pv);
        }
    }
    m_scrolling.erase(view);
}

// ---- Page events ----

void CPDE_MarkupAnnotEventHandlerMgr::OnPageVisible(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    // A page already listed keeps its entry, as when a second view of it appears.
    if (page && !m_pageLists.count(page))
        m_pageLists[page] = {};
}

void CPDE_MarkupAnnotEventHandlerMgr::OnPageInvisible(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    // A hint over a page that is no longer shown goes with it.
    CPDE_MarkupAnnotModule* module = GetMarkupModule(m_app);
    CPDE_Annot* hovered = module ? module->GetHoveredAnnot() : nullptr;
    // Only a hint belonging to this page is closed; one over another page stays.
    if (page && hovered && hovered->GetPage() == page) {
        CloseHoverHint(m_app);
        SetHoverHintAnnot(m_app, nullptr);
    }
    if (page)
        m_pageLists.erase(page);
}

// ---- Document records ----

int CPDE_MarkupAnnotEventHandlerMgr::GetDocumentFlag(IPDE_PEDocument* doc)
{
    const auto it = m_documents.find(doc);
    return it == m_documents.end() ? 0 : it->second.flag;
}

// Membership goes by the identity of the annotation's dictionary, not by the CPDE_Annot pointer. A
// null annotation, or one whose document has no record, is not in any set.
BOOL CPDE_MarkupAnnotEventHandlerMgr::IsAnnotInDocumentSet(CPDE_Annot* annot)
{
    const auto it = m_documents.find(documentOf(annot));
    if (!annot || it == m_documents.end())
        return 0;
    return it->second.keys.count(qx::pdfcore::identityKey(annot->GetAnnotDict())) ? 1 : 0;
}

void CPDE_MarkupAnnotEventHandlerMgr::AddAnnotToDocumentSet(CPDE_Annot* annot)
{
    const auto it = m_documents.find(documentOf(annot));
    // The membership test keeps `keys` and `annots` in step: each dictionary is entered once in
    // both. A document without a record is not given one here.
    if (!annot || it == m_documents.end() || IsAnnotInDocumentSet(annot))
        return;
    const qx::pdfcore::Object dict = annot->GetAnnotDict();
    it->second.keys.insert(qx::pdfcore::identityKey(dict));
    it->second.annots.push_back(dict);
}

// ---- Page-organizer events ----

void CPDE_MarkupAnnotPPOEventHandler::OnWillDeletePages(IPDE_PEDocument* doc, int first, int count)
{
    if (!doc)
        return;
    for (int v = doc->CountDocViews() - 1; v >= 0; --v) {
        IPDE_DocView* docView = doc->GetDocView(v);
        // The range is half open: first 3 and count 2 cover pages 3 and 4. The windows must go
        // now, because after the deletion these indexes would name other pages.
        for (int i = first; i < first + count; ++i)
            DestroyPageNoteWindows(doc->GetPage(i), docView);
    }
}

void CPDE_MarkupAnnotPPOEventHandler::OnWillSwapPages(IPDE_PEDocument* doc, int first, int second)
{
    if (!doc)
        return;
    for (int v = doc->CountDocViews() - 1; v >= 0; --v) {
        IPDE_DocView* docView = doc->GetDocView(v);
        DestroyPageNoteWindows(doc->GetPage(first), docView);
        // Swapping a page with itself needs only one pass.
        if (second != first)
            DestroyPageNoteWindows(doc->GetPage(second), docView);
    }
}
