/*
 * Sets up and takes down the comment module and carries out the comment operations that other code
 * requests through its interfaces. Load creates the handlers, registers them with the application
 * and publishes the module as its comments service; the destructor withdraws those registrations
 * before freeing the handlers. Edits change the annotations and, where a note window is open,
 * bring its items into line. Listeners hear of changes through the two Notify methods, which both
 * obey m_notifyEnabled, a switch that DeleteAnnotByName sets for the length of one deletion.
 */
#include "annot/markup/markup_module.h"

#include "annot/annot_module.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_events.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "annot/markup/property_pages.h"
#include "annot/note/note_window.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <algorithm>
#include <deque>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

constexpr float kNoteScale = 1.0f / 72.0f;

CPDE_MarkupAnnot* asMarkup(CPDE_Annot* annot)
{
    auto* markup = dynamic_cast<CPDE_MarkupAnnot*>(annot);
    return markup && IsMarkupAnnot(markup) ? markup : nullptr;
}

IPDE_PEDocument* documentOf(CPDE_Annot* annot)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

IPDE_PEPage* loadedPage(IPDE_PEDocument* doc, int index)
{
    // An index outside the document gives null. The page is parsed before it is returned because
    // the callers go on to walk its annotations.
    IPDE_PEPage* page =
        doc && index >= 0 && index < doc->GetPageCount() ? doc->GetPage(index) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    return page;
}

bool acceptsXfaKind(IPDE_PEDocument* doc)
{
    // A null document becomes -1 and fails the test, so callers may use the document once this has
    // returned true. Kinds 0 and 2 pass, kind 1 does not.
    const int kind = doc ? doc->GetXFAType() : -1;
    return kind == 0 || kind == 2;
}

// Deletes `annot` and every annotation answering it, breadth first.
void deleteThread(IPDE_PEPage* page, CPDE_Annot* annot)
{
    std::deque<CPDE_Annot*> queue {annot};
    while (!queue.empty()) {
        CPDE_Annot* next = queue.front();
        queue.pop_front();
        const Object dict = next->GetAnnotDict();
        // Replies are queued before their target is deleted, because they are recognised by an IRT
        // equal to its dictionary. With B answering A and C answering B, A queues B and goes, then
        // B queues C and goes. The search of the queue keeps an annotation from being queued
        // twice.
        for (int i = 0; i < page->CountAnnots(); ++i) {
            auto* other = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
            if (other && other != next && other->GetAnnotDict().get("IRT") == dict &&
                std::find(queue.begin(), queue.end(), other) == queue.end())
                queue.push_back(other);
        }
        page->DeleteAnnot(next);
    }
}

}  // namespace

CPDE_MarkupAnnotModule::CPDE_MarkupAnnotModule() = default;

CPDE_MarkupAnnotModule::~CPDE_MarkupAnnotModule()
{
    if (m_app) {
        // The service is cleared only while it is still this module, so a replacement set by
        // someone else stays in place. The markup handler below is treated the same way.
        if (m_app->GetCommentsService() == this)
            m_app->SetCommentsService(nullptr);
        if (m_eventMgr) {
            m_app->UnregisterAppEventHandler(m_eventMgr.get());
            m_app->UnregisterDocEventHandler(m_eventMgr.get());
            m_app->UnregisterPageEventHandler(m_eventMgr.get());
        }
        if (m_ppoHandler)
            m_app->UnregisterPOEventHandler(m_ppoHandler.get());
        IPDE_Annot* base = GetBaseAnnotInterface(m_app);
        if (base && m_markupHandler && base->GetMarkupHandler() == m_markupHandler.get())
            base->SetMarkupHandler(nullptr);
    }
    // The pop-up manager is given up through Release; the other parts are owned by smart pointers.
    if (m_popupMgr)
        m_popupMgr->Release();
    m_popupMgr = nullptr;
    m_markupHandler.reset();
    m_eventMgr.reset();
    m_ppoHandler.reset();
    m_appearancePage.reset();
    m_generalPage.reset();
    m_historyPage.reset();
    // Listeners still registered at this point belong to the module and are deleted with it.
    for (IPDE_CommentsListener* listener : m_listeners)
        delete listener;
    m_listeners.clear();
}

BOOL CPDE_MarkupAnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_instance = instance;
    m_app = app;
    m_popupMgr = CreatePopupMgr(app);
    m_markupHandler = std::make_unique<CPDE_MarkupAnnotMarkupHandler>(app);
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        base->SetMarkupHandler(m_markupHandler.get());
    m_eventMgr = std::make_unique<CPDE_MarkupAnnotEventHandlerMgr>(app);
    m_ppoHandler = std::make_unique<CPDE_MarkupAnnotPPOEventHandler>(app);
    if (app) {
        app->RegisterPageEventHandler(m_eventMgr.get());
        app->RegisterAppEventHandler(m_eventMgr.get());
        app->RegisterPOEventHandler(m_ppoHandler.get());
        app->RegisterDocEventHandler(m_eventMgr.get());
    }
    // The markup handler is created before the event manager, so the two can only be joined here.
    // Its note filter answers 0 until this call.
    m_markupHandler->SetEventHandlerMgr(m_eventMgr.get());
    // Without a property box the three pages are never created and the event manager keeps null
    // for them.
    if (IPropertyBox* box = GetPropertyBox(app)) {
        m_appearancePage = std::make_unique<CPDE_MarkupAnnotPropertyAppearance>(app);
        m_generalPage = std::make_unique<CPDE_MarkupAnnotPropertyGeneral>(app);
        m_historyPage = std::make_unique<CPDE_MarkupAnnotPropertyHistory>(app);
        box->AddPage(m_appearancePage.get());
        box->AddPage(m_generalPage.get());
        box->AddPage(m_historyPage.get());
        m_eventMgr->SetAppearancePage(m_appearancePage.get());
        m_eventMgr->SetGeneralPage(m_generalPage.get());
        m_eventMgr->SetHistoryPage(m_historyPage.get());
    }
    if (app)
        app->SetCommentsService(this);
    return 1;
}

BOOL CPDE_MarkupAnnotModule::SetThreadAuthor(CPDE_MarkupAnnot* annot, const QString& author)
{
    if (!annot)
        return 0;
    annot->SetAuthor(author);
    const int replies = annot->CountReplies();
    // Replies are numbered from 1, so two replies are asked for as 1 and 2. The recursion reaches
    // replies to replies. Each reply also gets the author name as its subject, while the comment
    // first passed in keeps its own.
    for (int i = 1; i <= replies; ++i) {
        if (auto* reply = dynamic_cast<CPDE_MarkupAnnot*>(annot->GetReply(i))) {
            reply->SetSubject(author);
            SetThreadAuthor(reply, author);
        }
    }
    return 1;
}

// ---- IPDE_Markup ----

CReader_Toolbar* CPDE_MarkupAnnotModule::GetToolBar(const QByteArray& name, QWidget* frame)
{
    return GetCommentToolbar(m_app, name, frame);
}

CReader_Toolbar* CPDE_MarkupAnnotModule::CreateToolBar(
    const QByteArray& name, CReader_ToolbarHandler* handler, QWidget* frame)
{
    return CreateCommentToolbar(m_app, name, handler, frame);
}

BOOL CPDE_MarkupAnnotModule::IsNoteShown(CPDE_Annot* annot)
{
    return CanShowNote(annot);
}

void CPDE_MarkupAnnotModule::RegisterKnownAnnot(CPDE_Annot* annot)
{
    AddAnnotToShownSet(m_app, annot);
}

QString CPDE_MarkupAnnotModule::GetDefaultAuthor()
{
    return GetCommentDefaultAuthor(m_app);
}

void CPDE_MarkupAnnotModule::EnableHoverHints(int enable)
{
    m_hoverHintsEnabled = enable;
    // Switching hints off also closes one that is already open.
    if (!enable)
        CloseHoverHint(m_app);
}

int CPDE_MarkupAnnotModule::ShowHoverHint()
{
    return ShowHoverHintAtCursor(m_app);
}

void CPDE_MarkupAnnotModule::HideHoverHint()
{
    CloseHoverHint(m_app);
}

void CPDE_MarkupAnnotModule::RefreshPropertyBox()
{
    ::RefreshPropertyBox(m_app);
}

int CPDE_MarkupAnnotModule::PageRectToNoteRect(IPDE_PageView* pageView, float left, float right,
    float bottom, float top, IntRect* out, float scale)
{
    PageRectToScreenRect(pageView, left, right, bottom, top, out, scale);
    return pageView && out ? 1 : 0;
}

// ---- IPDE_CommentsAnnot ----

int CPDE_MarkupAnnotModule::NotifyAnnotChanged(CPDE_Annot* annot)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!m_notifyEnabled || !doc || doc->GetAuthorMode() == 0)
        return 0;
    // In author mode 1 a change is reported only if the annotation's author contains the default
    // author, ignoring case: with default "desk", "Front Desk" is reported and "Guest" is not. The
    // test is skipped while m_copying is set, for a null annotation, or when either name is empty.
    if (doc->GetAuthorMode() == 1 && !m_copying && annot) {
        QString author;
        annot->GetAuthor(&author);
        QString suffix;
        ::GetDefaultAuthor(m_app, &suffix);
        if (!author.isEmpty() && !suffix.isEmpty() && !author.toLower().contains(suffix.toLower()))
            return 0;
    }
    // A listener must not add or remove listeners from its callback, since that would change the
    // vector being walked.
    for (IPDE_CommentsListener* listener : m_listeners)
        listener->OnAnnotChanged(doc, annot);
    return 1;
}

void CPDE_MarkupAnnotModule::NotifyAnnotRemoving(CPDE_Annot* annot)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!m_notifyEnabled || !doc || doc->GetAuthorMode() == 0)
        return;
    // There is no author test here, unlike NotifyAnnotChanged. The call has to come before the
    // deletion, while the annotation still exists.
    for (IPDE_CommentsListener* listener : m_listeners)
        listener->OnAnnotRemoving(doc, annot);
}

void CPDE_MarkupAnnotModule::LoadPage(int pageIndex)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!acceptsXfaKind(doc) || pageIndex < 0 || pageIndex >= doc->GetPageCount())
        return;
    // The page object is requested for its effect on the page; the result is not needed.
    if (IPDE_PEPage* page = doc->GetPage(pageIndex))
        page->GetPDFPage();
}

BOOL CPDE_MarkupAnnotModule::SetMarkedStatus(CPDE_Annot* annot, BOOL marked)
{
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    const QByteArray wanted = marked ? QByteArrayLiteral("Marked") : QByteArrayLiteral("Unmarked");
    // Nothing is written when the comment already has the wanted state, so repeated calls add
    // neither another state annotation nor an undo item. The return value is 1 even then, and also
    // for annotations that are not comments.
    if (markup && markup->GetCurrentStateName("Marked") != wanted) {
        if (CPDE_MarkupAnnot* state = markup->SetReviewState("Marked", wanted))
            state->NotifyCommentsService();
        if (IPDE_Undo* undo = GetRecordingUndo(m_app, markup))
            undo->AddItem(documentOf(annot),
                new CPDE_MarkupAnnotMarkUndoItem(markup->GetAnnotDict(), markup->GetPage(), marked),
                kUndoDocumentStack);
    }
    return 1;
}

BOOL CPDE_MarkupAnnotModule::DeleteReply(CPDE_Annot* annot)
{
    CPDE_MarkupAnnot* reply = asMarkup(annot);
    if (!reply)
        return 0;
    CPDE_MarkupAnnot* ancestor = nullptr;
    // Climbs to the nearest ancestor that has a pop-up, since that is where the note window
    // showing this reply belongs. The list of visited comments ends the climb if the reply links
    // form a loop. Without such an ancestor nothing is deleted.
    std::vector<CPDE_MarkupAnnot*> seen {reply};
    for (CPDE_MarkupAnnot* up = asMarkup(reply->GetReplyParent()); up;
         up = asMarkup(up->GetReplyParent())) {
        if (std::find(seen.begin(), seen.end(), up) != seen.end())
            break;
        seen.push_back(up);
        if (up->GetAnnotDict().contains("Popup")) {
            ancestor = up;
            break;
        }
    }
    if (!ancestor)
        return 0;
    IPDE_PEPage* page = ancestor->GetPage();
    if (CPDE_MarkupAnnotPopup* popup = ancestor->GetPopup(0); popup && page) {
        bool removed = false;
        for (int i = 0; i < page->CountPageViews(); ++i) {
            // An open note window is tried first: the reply's item is taken out of its parent item
            // in each view that shows it.
            IPopup_Note* note = popup->FindNoteWindow(page->GetPageView(i));
            IPWL_NoteItem* item = note ? FindNoteItemOfAnnot(note->GetRootItem(), reply) : nullptr;
            IPWL_NoteItem* parentItem = item ? item->GetParent() : nullptr;
            if (!parentItem)
                continue;
            for (int c = 0; c < parentItem->CountChildren(); ++c) {
                if (parentItem->GetChild(c) == item) {
                    parentItem->RemoveChild(c);
                    // Called with 0 once, at the first removal, however many views follow; the
                    // call with 1 after the loop is its counterpart.
                    if (!removed)
                        popup->SuspendNoteUpdates(0, nullptr);
                    removed = true;
                    // Leaves the child loop at once, because the indexes have shifted after
                    // RemoveChild.
                    break;
                }
            }
        }
        if (removed) {
            popup->SuspendNoteUpdates(1, nullptr);
            return 1;
        }
    }
    IPDE_PEPage* replyPage = reply->GetPage();
    // Reached when no note window held the reply. The parent has to let go of it before
    // deleteThread destroys it together with its own replies.
    if (auto* parent = asMarkup(reply->GetReplyParent()))
        parent->RemoveReply(reply);
    if (replyPage)
        deleteThread(replyPage, reply);
    return 1;
}

BOOL CPDE_MarkupAnnotModule::CollectNoteRects(IPDE_PEPage* page, std::vector<PDE_NoteSnapshot>& out)
{
    if (!page)
        return 0;
    page->GetPDFPage();
    IPDE_PageView* view = page->GetPageView(0);
    if (!view)
        return 0;
    IntRect pageDevice;
    view->GetPageRect(pageDevice);
    Rect clip;
    // The whole page area in page coordinates, used below to keep the note rectangles on the page.
    view->DeviceRectToPage(pageDevice.x0, pageDevice.y0, pageDevice.x1, pageDevice.y1, clip);
    for (int i = 0; i < page->CountAnnots(); ++i) {
        CPDE_MarkupAnnot* annot = asMarkup(dynamic_cast<CPDE_Annot*>(page->GetAnnot(i)));
        CPDE_MarkupAnnotPopup* popup = annot ? annot->GetPopup(0) : nullptr;
        if (!popup)
            continue;
        Rect rect = popup->GetPopupRect();
        IPopup_Note* note = popup->FindNoteWindow(view);
        // Remembers whether the window existed before. One made only for the picture is destroyed
        // at the end of the round, while a window the user has open stays.
        const bool made = !note;
        if (made)
            note = popup->GetNoteWindow(view);
        if (!note)
            continue;
        IntRect device;
        PageRectToScreenRect(view, rect.x0, rect.x1, rect.y0, rect.y1, &device, kNoteScale);
        // Updates are off while the window moves to its place and on again before the snapshot is
        // taken.
        note->EnableUpdates(0);
        note->SetRect(device, 0);
        note->EnableUpdates(1);
        QImage snapshot = note->CreateSnapshot();
        if (!snapshot.isNull()) {
            // The rectangle is moved, not cut, so its size still fits the snapshot. With a clip
            // from 0 to 612, a note from 500 to 700 sticks out by 88 and becomes 412 to 612. For a
            // note larger than the page the later test of each pair wins: the left edge and the
            // top edge stay on the page.
            if (rect.x1 > clip.x1) {
                rect.x0 -= rect.x1 - clip.x1;
                rect.x1 = clip.x1;
            }
            if (rect.x0 < clip.x0) {
                rect.x1 += clip.x0 - rect.x0;
                rect.x0 = clip.x0;
            }
            if (rect.y0 < clip.y0) {
                rect.y1 += clip.y0 - rect.y0;
                rect.y0 = clip.y0;
            }
            if (rect.y1 > clip.y1) {
                rect.y0 -= rect.y1 - clip.y1;
                rect.y1 = clip.y1;
            }
            out.push_back({rect.x0, rect.x1, rect.y0, rect.y1, std::move(snapshot)});
        }
        if (made)
            popup->DestroyNoteWindow(view);
    }
    // Tests the whole list, so entries the caller passed in count as well.
    return out.empty() ? 0 : 1;
}

BOOL CPDE_MarkupAnnotModule::CollectNoteRectsOfPage(
    int pageIndex, std::vector<PDE_NoteSnapshot>& out)
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!acceptsXfaKind(doc) || pageIndex < 0 || pageIndex >= doc->GetPageCount())
        return 0;
    return CollectNoteRects(doc->GetPage(pageIndex), out);
}

int CPDE_MarkupAnnotModule::FreeNoteRects(std::vector<PDE_NoteSnapshot>& list)
{
    list.clear();
    return 0;
}

void CPDE_MarkupAnnotModule::SetAnnotEditable(CPDE_Annot* annot, int editable)
{
    if (!annot)
        return;
    // The flag is set on any annotation, comment or not; only comments with a note window in the
    // first page view need the refresh below.
    annot->m_bEditable = editable;
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    CPDE_MarkupAnnotPopup* popup = markup ? markup->GetPopup(0) : nullptr;
    IPDE_PEPage* page = annot->GetPage();
    if (popup && page && popup->FindNoteWindow(page->GetPageView(0)))
        popup->RefreshNoteItems(nullptr);
}

BOOL CPDE_MarkupAnnotModule::DeleteAnnotByName(
    IPDE_PEDocument* document, int pageIndex, const QString& name, int notify)
{
    IPDE_PEPage* page = loadedPage(document, pageIndex);
    if (!page)
        return 0;
    // Holds for this deletion only and is set back to 1 at the end, whatever it was before. Code
    // added between the two must not return early, or notifications could stay off.
    m_notifyEnabled = notify;
    CPDE_Annot* found = nullptr;
    for (int i = 0; i < page->CountAnnots() && !found; ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        QString unique;
        if (annot)
            annot->GetUniqueName(&unique);
        if (annot && unique == name)
            found = annot;
    }
    BOOL result = 1;
    const Object dict = found ? found->GetAnnotDict() : Object();
    if (!found) {
        result = 0;
    } else if (dict.contains("IRT") && dict.get("StateModel").toBytes() == "Review") {
        auto* parent = asMarkup(dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(dict.get("IRT"))));
        if (!parent) {
            result = 0;
        } else {
            // The chains walked below come from the parent's relations, so these are rebuilt
            // first.
            RebuildAnnotRelations(parent);
            bool done = false;
            for (const char* model : {"Review", "MigrationStatus"}) {
                const int depth = parent->CountStateChain(model);
                for (int n = 1; n <= depth && !done; ++n) {
                    CPDE_MarkupAnnot* state = parent->GetStateInChain(model, n);
                    if (!state || state->GetAnnotDict() != dict)
                        continue;
                    // The order matters: listeners are told while the state still exists, the
                    // parent drops it, its pop-up goes, and the state itself is deleted last.
                    NotifyAnnotRemoving(state);
                    parent->RemoveStateAnnot(state);
                    const Object popupDict = dict.get("Popup");
                    if (CReader_Annot* popup =
                            popupDict.isDictionary() ? page->FindAnnotByDict(popupDict) : nullptr)
                        page->DeleteAnnot(popup);
                    page->DeleteAnnot(state);
                    // Ends both loops, as the state is gone and the chain is no longer the one
                    // that was counted.
                    done = true;
                }
                if (done)
                    break;
            }
            parent->UpdateReviewStateDisplay();
            ::RefreshPropertyBox(m_app);
        }
    } else if (dict.contains("IRT")) {
        DeleteReply(found);
    } else {
        if (CPDE_MarkupAnnot* markup = asMarkup(found)) {
            markup->DeletePopup();
            ::RefreshPropertyBox(m_app);
        }
        // The rectangle is copied before the deletion because found cannot be used afterwards. It
        // grows by 5 on each side, so 100 to 200 becomes 95 to 205, and that area is then
        // invalidated.
        Rect rect = found->GetRect();
        rect.x0 -= 5;
        rect.y0 -= 5;
        rect.x1 += 5;
        rect.y1 += 5;
        page->DeleteAnnot(found);
        page->InvalidateRectsInOtherViews(nullptr, {rect});
    }
    m_notifyEnabled = 1;
    return result;
}

BOOL CPDE_MarkupAnnotModule::SetThreadAuthor(CPDE_Annot* annot, const QString& author)
{
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    if (active && active->GetAuthorMode() == 1) {
        // In author mode 1 the undo history of the active document is dropped before any name
        // changes, even if the annotation turns out not to be a comment.
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->ClearUndo(active);
    }
    CPDE_MarkupAnnot* markup = asMarkup(annot);
    if (!markup)
        return 0;
    const QString name = author.isEmpty() ? GetCommentDefaultAuthor(m_app) : author;
    SetThreadAuthor(markup, name);
    CPDE_MarkupAnnot* root = markup;
    // Climbs to the comment that starts the thread, whose pop-up holds the note window. The limit
    // of 10000 steps ends the climb if the reply links run in a circle.
    for (int guard = 0; guard < 10000 && root && root->IsReply(); ++guard)
        root = asMarkup(root->GetReplyParent());
    CPDE_MarkupAnnotPopup* popup = root ? root->GetPopup(0) : nullptr;
    // The names are already stored in the annotations here; what follows only updates the note
    // display, and a 0 from here on does not undo them.
    if (!popup)
        return 0;
    if (markup == root)
        popup->SetNoteAuthor(name, nullptr);
    IPDE_PEPage* page = root->GetPage();
    if (!page)
        return 0;
    if (!page->IsParsed())
        return 1;
    IPDE_PEDocument* doc = page->GetDocument();
    IPDE_DocView* docView = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* view = docView ? page->GetPageViewOfDocView(docView) : nullptr;
    IPopup_Note* note = view ? popup->FindNoteWindow(view) : nullptr;
    if (!note)
        return 0;
    // Starts at the item of the changed comment, not at the root, so only that comment and the
    // replies below it are renamed in the window, matching the annotations changed above.
    IPWL_NoteItem* start = FindNoteItemOfAnnot(note->GetRootItem(), markup);
    std::deque<IPWL_NoteItem*> queue;
    if (start)
        queue.push_back(start);
    while (!queue.empty()) {
        IPWL_NoteItem* item = queue.front();
        queue.pop_front();
        item->SetAuthor(name);
        item->SetSubject(name);
        for (int i = 0; i < item->CountChildren(); ++i)
            if (IPWL_NoteItem* child = item->GetChild(i))
                queue.push_back(child);
    }
    popup->RefreshNote(nullptr);
    return 1;
}

BOOL CPDE_MarkupAnnotModule::SetAllAuthors(IPDE_PEDocument* document, const QString& author)
{
    const QString name = author.isEmpty() ? GetCommentDefaultAuthor(m_app) : author;
    const int pages = document ? document->GetPageCount() : 0;
    for (int p = 0; p < pages; ++p) {
        IPDE_PEPage* page = loadedPage(document, p);
        // A page that could not be loaded is skipped by the loop condition. Replies are page
        // annotations themselves, so this walk reaches them without following threads.
        for (int i = 0; page && i < page->CountAnnots(); ++i) {
            CPDE_MarkupAnnot* annot = asMarkup(dynamic_cast<CPDE_Annot*>(page->GetAnnot(i)));
            if (!annot)
                continue;
            QString current;
            annot->GetAuthor(&current);
            if (current != author)
                annot->NotifyCommentsService();
            annot->SetAuthor(name);
        }
    }
    return 1;
}

BOOL CPDE_MarkupAnnotModule::ExportAnnotXfdf(CPDE_Annot* annot, pugi::xml_node element)
{
    if (annot && element)
        annot->ExportToXfdf(element);
    return 1;
}

BOOL CPDE_MarkupAnnotModule::AddListener(IPDE_CommentsListener* listener)
{
    if (!listener)
        return 1;
    // A second entry for the same listener would be deleted twice by the destructor, so it is
    // refused with 0. Null is ignored and reported as 1.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return 0;
    m_listeners.push_back(listener);
    return 1;
}

BOOL CPDE_MarkupAnnotModule::RemoveListener(IPDE_CommentsListener* listener)
{
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (!listener || it == m_listeners.end())
        return 0;
    // The listener is taken off the list but not deleted, so from here on the caller is
    // responsible for it.
    m_listeners.erase(it);
    return 1;
}

// ---- Finding the module ----

IPDE_Module* CreateMarkupAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_MarkupAnnotModule>(instance, app);
}

CPDE_MarkupAnnotModule* GetMarkupModule(IPDE_App* app)
{
    // Null if there is no application, no module of this name, or one of another class;
    // GetMarkupInterface passes that null on.
    return app ? dynamic_cast<CPDE_MarkupAnnotModule*>(app->GetModuleByName("MarkupAnnot"))
               : nullptr;
}

IPDE_Markup* GetMarkupInterface(IPDE_App* app)
{
    return GetMarkupModule(app);
}
