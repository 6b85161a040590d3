/*
 * Steps page content edits back and forth. The object items keep clones and list positions, fetch
 * the page's live object list through PageObjectsOf on each step, patch it, and let
 * RegeneratePageContent write it to the PDF and repaint. The paragraph items replay recorded
 * actions on the paragraph store from a snapshot, and the link items rewrite link and info records
 * in page dictionaries; both first finish an open edit of a paragraph they touch. Positions hold
 * only for the list as it stood at that step, so undo has to run last to first and redo first to
 * last.
 */
#include "contentedit/ce_content_undo.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_text_reparse.h"
#include "contentedit/ce_utils.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::TextObject;

namespace {

// A null object counts as not text, so empty slots can be passed in.
bool isText(const PageObject* object)
{
    return object && object->type() == PageObjectType::Text;
}

// Copies the state of src into dst in place (pointers to dst stay valid); objects of another
// kind, or forms, are replaced.
void assignObject(std::unique_ptr<PageObject>& dst, const PageObject& src)
{
    // Assignment in place needs the same concrete type on both sides, since the casts below are
    // unchecked.
    if (dst && dst->type() == src.type()) {
        switch (src.type()) {
        case PageObjectType::Text:
            *static_cast<TextObject*>(dst.get()) = static_cast<const TextObject&>(src);
            return;
        case PageObjectType::Path:
            *static_cast<qx::pdfcore::PathObject*>(dst.get()) =
                static_cast<const qx::pdfcore::PathObject&>(src);
            return;
        case PageObjectType::Image:
            *static_cast<qx::pdfcore::ImageObject*>(dst.get()) =
                static_cast<const qx::pdfcore::ImageObject&>(src);
            return;
        case PageObjectType::Shading:
            *static_cast<qx::pdfcore::ShadingObject*>(dst.get()) =
                static_cast<const qx::pdfcore::ShadingObject&>(src);
            return;
        default:
            break;
        }
    }
    // Reached when dst is empty, the types differ, or the type has no case above. The old object
    // is destroyed here, so pointers to it end with it.
    dst = src.clone();
}

// Deep copy that keeps null entries as null, so that entry i still belongs to position i. A null
// source gives an empty list.
CFX_PageObjectCopies copiesOf(const CFX_PageObjectCopies* source)
{
    CFX_PageObjectCopies out;
    if (source)
        for (const auto& object : *source)
            out.push_back(object ? object->clone() : nullptr);
    return out;
}

// Null when the document, its current view or the page's view is missing.
IPDE_PageView* viewOfPage(IPDE_PEDocument* doc, int pageIndex)
{
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetPageView(pageIndex) : nullptr;
}

CPDE_CE_EditToolHandler* editToolOf(IPDE_App* app)
{
    CPDE_CE_Module* module = GetContentEditModule(app);
    return module ? module->m_editTool : nullptr;
}

}  // namespace

namespace qx::contentedit {

// Gives the live list the store holds for the page, not a copy, so changes made through it are
// changes to the page's objects. Callers have to test for null.
PageObjectList* PageObjectsOf(IPDE_App* app, IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    CPDE_CE_Module* module = GetContentEditModule(app);
    CPDE_CE_ParaStructStore* store = module ? module->m_paraStore : nullptr;
    if (!store || !doc || !page)
        return nullptr;
    if (PageObjectList* list = store->PageObjects(doc, page))
        return list;
    // The store may have no list yet; asking for the page's paragraphs is meant to make it load
    // the page, after which the lookup is tried once more. The second try may still give null.
    store->GetPageParagraphs(doc, page);
    return store->PageObjects(doc, page);
}

// Writes the object list into the PDF page, then brings the text page and the views in line with
// it. The write comes first because both later steps show what it produced.
void RegeneratePageContent(
    IPDE_PEDocument* doc, int pageIndex, const PageObjectList& objects, bool reparseText)
{
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf || pageIndex < 0 || pageIndex >= pdf->pageCount())
        return;
    try {
        qx::pdfcore::writePageObjects(*pdf, pageIndex, objects);
    } catch (...) {
        // A failed write ends the step without an exception reaching the undo caller; neither the
        // text page nor the views are refreshed then.
        return;
    }
    // Needed when text objects changed, since the text page was parsed from the earlier content.
    if (reparseText)
        ReparseTextPage(doc->GetTextPage(pageIndex));
    IPDE_DocView* view = doc->GetCurrentDocView();
    if (!view)
        return;
    view->Invalidate();
    // The page may have no view of its own at the moment; the document view has been invalidated
    // either way.
    if (IPDE_PageView* pageView = view->GetPageView(pageIndex)) {
        qx::pdfcore::IntRect r;
        pageView->GetPageRect(r);
        if (QWidget* window = pageView->GetWindow())
            window->update(QRect(r.x0, r.y0, r.width(), r.height()));
    }
}

}  // namespace qx::contentedit

// ---- CFX_TCUndoItem

CFX_TCUndoItem::CFX_TCUndoItem(void* creator, int kind, const std::vector<int>* positionsA,
    const std::vector<int>* positionsB, const CFX_PageObjectCopies* objectsA,
    const CFX_PageObjectCopies* objectsB, IPDE_PEPage* page, IPDE_PEDocument* doc)
    : m_kind(kind)
    , m_positionsA(positionsA ? *positionsA : std::vector<int>())
    , m_positionsB(positionsB ? *positionsB : std::vector<int>())
    , m_objectsA(copiesOf(objectsA))
    , m_objectsB(copiesOf(objectsB))
    , m_pageIndex(page ? page->GetPageIndex() : -1)
    , m_document(doc)
    , m_creator(creator)
{}

// Looked up by page index on each call, so the item holds no pointer to the page or its list
// between steps.
PageObjectList* CFX_TCUndoItem::Objects() const
{
    IPDE_PEPage* page = m_document ? m_document->GetPage(m_pageIndex) : nullptr;
    IPDE_App* app = m_document ? m_document->GetApp() : nullptr;
    return qx::contentedit::PageObjectsOf(app, m_document, page);
}

// Last part of each list change: `text` tells whether a text object was touched and the text page
// has to be parsed again.
void CFX_TCUndoItem::Finish(bool text)
{
    if (PageObjectList* list = Objects())
        qx::contentedit::RegeneratePageContent(m_document, m_pageIndex, *list, text);
}

// Writes saved states over the objects at m_positionsA. Both directions use these positions,
// because a change of state moves nothing: undo passes m_objectsA, redo m_objectsB, and saved[i]
// goes to m_positionsA[i].
void CFX_TCUndoItem::Restore(const CFX_PageObjectCopies& saved)
{
    PageObjectList* list = Objects();
    if (!list)
        return;
    bool text = false;
    for (size_t i = 0; i < saved.size() && i < m_positionsA.size(); ++i) {
        const int at = m_positionsA[i];
        // A null copy or a position outside the list skips that pair only; the others are still
        // restored.
        if (!saved[i] || at < 0 || at >= list->count())
            continue;
        std::unique_ptr<PageObject>& live = list->objects()[size_t(at)];
        // Tested before the assignment, which may replace a text object by one of another type;
        // either side being text calls for a new parse.
        text = text || isText(live.get()) || isText(saved[i].get());
        assignObject(live, *saved[i]);
    }
    Finish(text);
}

// Erases the objects at the given positions, which all refer to the list as it is before the first
// erase.
void CFX_TCUndoItem::Remove(const std::vector<int>& positions)
{
    PageObjectList* list = Objects();
    if (!list)
        return;
    std::vector<int> sorted;
    for (int at : positions)
        if (at >= 0 && at < list->count())
            sorted.push_back(at);
    std::sort(sorted.begin(), sorted.end());
    // A position given twice would otherwise erase a second object that moved into the gap.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool text = false;
    // From the highest down, so that an erase doesn't shift the positions still to come: {4, 1, 4}
    // becomes {1, 4}, and 4 goes before 1.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        text = text || isText(list->at(*it));
        list->objects().erase(list->objects().begin() + *it);
    }
    Finish(text);
}

// Puts saved objects back at the positions they have in the finished list. `saved` is not const
// because its objects move to the page and clones take their place.
void CFX_TCUndoItem::Insert(const std::vector<int>& positions, CFX_PageObjectCopies& saved)
{
    PageObjectList* list = Objects();
    if (!list)
        return;
    // The page takes the saved objects; the item keeps fresh copies for the next time.
    std::vector<std::pair<int, std::unique_ptr<PageObject>>> pairs;
    for (size_t i = 0; i < positions.size() && i < saved.size(); ++i) {
        if (!saved[i])
            continue;
        std::unique_ptr<PageObject> copy = saved[i]->clone();
        // The saved object itself goes to the page and the clone stays here, so the next undo or
        // redo again has something to insert.
        pairs.emplace_back(positions[i], std::move(saved[i]));
        saved[i] = std::move(copy);
    }
    // Lowest first, as each position counts the objects inserted before it: for {5, 2} the object
    // for 2 goes in first and the one for 5 then lands at 5. Stable, so equal positions keep their
    // given order before insertion.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool text = false;
    auto& objects = list->objects();
    for (auto& [at, object] : pairs) {
        text = text || isText(object.get());
        // A position past the end appends, which keeps the iterator valid if the list is now
        // shorter.
        const int place = std::clamp(at, 0, int(objects.size()));
        objects.insert(objects.begin() + place, std::move(object));
    }
    Finish(text);
}

// Moves objects from one set of positions to another in two passes: all are taken out, then put in
// at their targets. With a b c d e, from {0, 2} to {3, 4}: a is taken, c is now at 1 and is taken
// there, leaving b d e; a goes in at 3 and c at 4, giving b d e a c.
void CFX_TCUndoItem::Restack(const std::vector<int>& from, const std::vector<int>& to)
{
    if (from.empty() || to.empty())
        return;
    PageObjectList* list = Objects();
    if (!list)
        return;
    auto& objects = list->objects();
    // Take the objects out, each later position lowered past the ones already taken.
    std::vector<int> pending(from.begin(), from.end());
    std::vector<std::pair<int, std::unique_ptr<PageObject>>> moved;
    for (size_t i = 0; i < pending.size() && i < to.size(); ++i) {
        const int at = pending[i];
        // An object that can't be found is left out of the move, and its target with it.
        if (at < 0 || at >= int(objects.size()))
            continue;
        moved.emplace_back(to[i], std::move(objects[size_t(at)]));
        objects.erase(objects.begin() + at);
        // Only positions above the one just erased shift down; lower ones still point at the right
        // object.
        for (size_t j = i + 1; j < pending.size(); ++j)
            if (pending[j] > at)
                --pending[j];
    }
    // Targets are positions in the finished list, so the lower ones must be filled first.
    std::stable_sort(
        moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [target, object] : moved) {
        const int place = std::clamp(target, 0, int(objects.size()));
        objects.insert(objects.begin() + place, std::move(object));
    }
    // The objects keep their contents and only their order changes, so no new text parse is asked
    // for.
    Finish(false);
}

// Runs after both undo and redo: refreshes the property box if it is showing, gives the keyboard
// focus back to the page and marks the document modified, as a step back is a change to it too.
void CFX_TCUndoItem::AfterStep()
{
    IPDE_App* app = m_document ? m_document->GetApp() : nullptr;
    if (IPropertyBox* box = app ? GetPropertyBox(app) : nullptr) {
        if (box->IsBoxVisible())
            box->ShowType(3);
    }
    IPDE_DocView* view = m_document ? m_document->GetCurrentDocView() : nullptr;
    if (IPDE_PageView* pageView = view ? view->GetCurrentPageView() : nullptr) {
        if (QWidget* window = pageView->GetWindow())
            window->setFocus();
    }
    if (m_document)
        m_document->SetModified();
}

// The A side describes the page before the edit and the B side after it. Added objects are removed
// at their B positions, deleted ones return to their A positions, restacked ones travel from B to
// A, and other kinds get their A states back.
void CFX_TCUndoItem::Undo()
{
    switch (m_kind) {
    case 1:
    case 2:
    case kAdd:
        Remove(m_positionsB);
        break;
    case kDelete:
    case 13:
        Insert(m_positionsA, m_objectsA);
        break;
    case kBringToFront:
    case kSendToBack:
        Restack(m_positionsB, m_positionsA);
        break;
    default:
        Restore(m_objectsA);
        break;
    }
    AfterStep();
}

// Mirror of Undo, kind by kind; a kind handled in one switch needs its counterpart in the other.
// For a deletion at {1, 4}, Undo inserts at 1 and then 4, and Redo removes 4 and then 1.
void CFX_TCUndoItem::Redo()
{
    switch (m_kind) {
    case 1:
    case 2:
    case kAdd:
        Insert(m_positionsB, m_objectsB);
        break;
    case kDelete:
    case 13:
        Remove(m_positionsA);
        break;
    case kBringToFront:
    case kSendToBack:
        Restack(m_positionsA, m_positionsB);
        break;
    default:
        Restore(m_objectsB);
        break;
    }
    AfterStep();
}

// ---- CPDE_CE_PathObjsUndoItem

CPDE_CE_PathObjsUndoItem::CPDE_CE_PathObjsUndoItem(const CFX_PageObjectCopies& objects,
    const std::vector<int>* positions, IPDE_PEDocument* doc, int pageIndex)
    : m_document(doc)
    , m_pageIndex(pageIndex)
    , m_objects(copiesOf(&objects))
    , m_positions(positions ? *positions : std::vector<int>())
{}

// Takes the path objects out again, highest position first, with duplicates and positions outside
// the list dropped. Text is not parsed again, as only path objects are meant to be held here.
void CPDE_CE_PathObjsUndoItem::Undo()
{
    IPDE_PEPage* page = m_document ? m_document->GetPage(m_pageIndex) : nullptr;
    PageObjectList* list = qx::contentedit::PageObjectsOf(
        m_document ? m_document->GetApp() : nullptr, m_document, page);
    if (!list)
        return;
    std::vector<int> sorted;
    for (int at : m_positions)
        if (at >= 0 && at < list->count())
            sorted.push_back(at);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        list->objects().erase(list->objects().begin() + *it);
    qx::contentedit::RegeneratePageContent(m_document, m_pageIndex, *list, false);
}

// Inserts clones, so m_objects stays complete for later rounds.
void CPDE_CE_PathObjsUndoItem::Redo()
{
    IPDE_PEPage* page = m_document ? m_document->GetPage(m_pageIndex) : nullptr;
    PageObjectList* list = qx::contentedit::PageObjectsOf(
        m_document ? m_document->GetApp() : nullptr, m_document, page);
    if (!list)
        return;
    // Back where the paragraph's write-back put them, lowest first.
    std::vector<size_t> order(m_objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than the objects, which keeps m_objects and m_positions paired:
    // positions {7, 3} give the order {1, 0}. An object without a position counts as 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int pa = a < m_positions.size() ? m_positions[a] : 0;
        const int pb = b < m_positions.size() ? m_positions[b] : 0;
        return pa < pb;
    });
    auto& objects = list->objects();
    for (size_t i : order) {
        if (!m_objects[i])
            continue;
        const int at = i < m_positions.size() ? m_positions[i] : 0;
        const int place = std::clamp(at, 0, int(objects.size()));
        objects.insert(objects.begin() + place, m_objects[i]->clone());
    }
    qx::contentedit::RegeneratePageContent(m_document, m_pageIndex, *list, false);
}

// ---- CPDE_CE_PageParaStructUndoItem

CPDE_CE_PageParaStructUndoItem::CPDE_CE_PageParaStructUndoItem(
    IPDE_App* app, IPDE_PEDocument* doc, IPDE_PEPage* page, QString name)
    : m_name(std::move(name))
    , m_app(app)
    , m_document(doc)
    , m_pageIndex(page ? page->GetPageIndex() : -1)
{}

// Found by index on each call; null without a document.
IPDE_PEPage* CPDE_CE_PageParaStructUndoItem::Page() const
{
    return m_document ? m_document->GetPage(m_pageIndex) : nullptr;
}

// Fills one side with a full copy of the records and a single action for paragraph `id`. Null
// records clear the side's snapshot and actions, which makes Apply do nothing beyond its commits.
// The side's links are left as they are.
void CPDE_CE_PageParaStructUndoItem::SetSide(
    Side& side, const CPDE_CE_ParaList* records, int id, int kind)
{
    side.actions.clear();
    if (!records) {
        side.snapshot.reset();
        return;
    }
    side.snapshot = std::make_unique<CPDE_CE_ParaList>(*records);
    CPDE_CE_ParaStructAction action;
    action.kind = kind;
    action.id = id;
    CPDE_CE_ParaRecord record;
    // If the id isn't in the records the action is still stored, with no objects.
    if (CopyParagraphById(*records, id, record))
        for (size_t k = 0; k < record.objects.size(); ++k)
            action.objects.emplace_back(
                record.objects[k], k < record.indices.size() ? record.indices[k] : -1);
    side.actions.push_back(std::move(action));
}

void CPDE_CE_PageParaStructUndoItem::SetUndoAction(
    const CPDE_CE_ParaList* records, int id, int kind)
{
    SetSide(m_undo, records, id, kind);
}

void CPDE_CE_PageParaStructUndoItem::SetRedoAction(
    const CPDE_CE_ParaList* records, int id, int kind)
{
    SetSide(m_redo, records, id, kind);
}

// Takes a ready list of actions instead of building one. Without records the actions are kept but
// Apply stops for lack of a snapshot; CommitSide still walks them.
void CPDE_CE_PageParaStructUndoItem::SetUndoActions(
    const CPDE_CE_ParaList* records, const CPDE_CE_ParaStructActions& actions)
{
    m_undo.snapshot = records ? std::make_unique<CPDE_CE_ParaList>(*records) : nullptr;
    m_undo.actions = actions;
}

void CPDE_CE_PageParaStructUndoItem::SetRedoActions(
    const CPDE_CE_ParaList* records, const CPDE_CE_ParaStructActions& actions)
{
    m_redo.snapshot = records ? std::make_unique<CPDE_CE_ParaList>(*records) : nullptr;
    m_redo.actions = actions;
}

// The links matter only on a side that also has a snapshot and an action, since Apply merges them
// while it goes through the actions.
void CPDE_CE_PageParaStructUndoItem::SetLinkRecords(
    const CPDE_CE_ParaLinks& undoLinks, const CPDE_CE_ParaLinks& redoLinks)
{
    m_undo.links = undoLinks;
    m_redo.links = redoLinks;
}

// Finishes the running edit if it is on paragraph `id` of this page, so that the editor doesn't go
// on working on a record about to be replaced or deleted. Does nothing without an edit tool or an
// active document.
void CPDE_CE_PageParaStructUndoItem::CommitParagraph(int id)
{
    CPDE_CE_EditToolHandler* tool = editToolOf(m_app);
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!tool || !active)
        return;
    IPDE_PEPage* page = Page();
    IPDE_DocView* view = active->GetCurrentDocView();
    IPDE_PageView* current = view ? view->GetCurrentPageView() : nullptr;
    // The page counts as this item's if its document is active or if the current view shows the
    // very same page.
    const bool ours = active == m_document || (current && page && current->GetPage() == page);
    if (ours && tool->IsEditingParagraph(page, id))
        tool->FinishContentEdit(1);
}

void CPDE_CE_PageParaStructUndoItem::CommitSide(bool redo)
{
    const Side& side = redo ? m_redo : m_undo;
    for (const CPDE_CE_ParaStructAction& action : side.actions)
        CommitParagraph(action.id);
}

// Replays one side on the paragraph store. Each action names a paragraph; the snapshot supplies
// the record, and the kind with the direction decides between storing and deleting it.
void CPDE_CE_PageParaStructUndoItem::Apply(bool redo)
{
    // Done before the snapshot test, so these edits are finished even when the side has nothing to
    // replay.
    for (int id : m_commit)
        CommitParagraph(id);
    const Side& side = redo ? m_redo : m_undo;
    if (!side.snapshot)
        return;
    CPDE_CE_Module* module = GetContentEditModule(m_app);
    CPDE_CE_ParaStructStore* store = module ? module->m_paraStore : nullptr;
    IPDE_PEPage* page = Page();
    if (!store || !page)
        return;
    PageObjectList* objects = qx::contentedit::PageObjectsOf(m_app, m_document, page);
    bool structureChanged = false;
    // Stores the snapshot's record for `id` after tying it to the page's present objects through
    // its indices, as the objects recorded may have been replaced since.
    auto rebindAndAdd = [&](int id) {
        // A fresh copy for each call, so the rebinding never alters the recorded snapshot.
        CPDE_CE_ParaList snapshot = *side.snapshot;
        if (objects)
            RefreshObjectsFromIndices(*objects, id, snapshot);
        CPDE_CE_ParaRecord record;
        if (!CopyParagraphById(snapshot, id, record))
            return;
        CPDE_CE_ParaRecord stored;
        CPDE_CE_ParaList* current = store->GetPageParagraphs(m_document, page);
        // A paragraph the store already knows is updated; adding it again would be wrong for an id
        // in use.
        if (current && CopyParagraphById(*current, id, stored))
            store->UpdateParagraph(m_document, page, record);
        else
            store->AddParagraph(m_document, page, record, false, true);
    };
    for (const CPDE_CE_ParaStructAction& action : side.actions) {
        CommitParagraph(action.id);
        CPDE_CE_ParaRecord known;
        // Holds for deletions too: an action whose id is absent from this side's snapshot is
        // skipped, links included. The snapshot for undoing a kind 1 action must therefore still
        // contain the paragraph to be deleted.
        if (!CopyParagraphById(*side.snapshot, action.id, known))
            continue;
        switch (action.kind) {
        // Same in both directions, as each side's snapshot holds its own state of the paragraph.
        case 12:
            rebindAndAdd(action.id);
            break;
        // The paragraph exists after the edit but not before: redo stores it, undo deletes it.
        case 1:
            if (redo)
                rebindAndAdd(action.id);
            else
                store->DeleteParagraph(m_document, page, action.id);
            structureChanged = true;
            break;
        // The reverse of kind 1: redo deletes the paragraph, undo stores it again.
        case 3:
            if (redo)
                store->DeleteParagraph(m_document, page, action.id);
            else
                rebindAndAdd(action.id);
            structureChanged = true;
            break;
        default:
            break;
        }
        // Comes after the store change of the same action. An exception here is swallowed, so the
        // remaining actions still run.
        if (!side.links.empty() && m_document && m_document->GetPDFDocument()) {
            try {
                qx::contentedit::MergeParaLinks(*m_document->GetPDFDocument(),
                    qx::pdfcore::pageDictionary(*m_document->GetPDFDocument(), m_pageIndex),
                    side.links);
            } catch (...) {}
        }
    }
    // Only kinds 1 and 3 add or take away a paragraph, and only then is the page's area repainted
    // here.
    if (structureChanged) {
        if (IPDE_PageView* view = viewOfPage(m_document, m_pageIndex)) {
            qx::pdfcore::IntRect r;
            view->GetPageRect(r);
            if (QWidget* window = view->GetWindow())
                window->update(QRect(r.x0, r.y0, r.width(), r.height()));
        }
    }
}

// Runs a group of items as one step. Code 0 undoes last to first, 1 redoes first to last, 2
// releases the items, 3 commits open edits for the undo side and 4 for the redo side. Other codes
// do nothing.
void ApplyParaStructItems(std::vector<CPDE_CE_PageParaStructUndoItem*>* items, int code)
{
    if (!items)
        return;
    switch (code) {
    case 0:
        for (auto it = items->rbegin(); it != items->rend(); ++it)
            (*it)->Undo();
        break;
    case 1:
        for (CPDE_CE_PageParaStructUndoItem* item : *items)
            item->Redo();
        break;
    case 2:
        for (CPDE_CE_PageParaStructUndoItem* item : *items)
            item->Release();
        // The vector itself is deleted as well, so it must come from `new`, and the caller's
        // pointer is dead after code 2.
        delete items;
        break;
    case 3:
    case 4:
        for (auto it = items->rbegin(); it != items->rend(); ++it)
            (*it)->CommitSide(code == 4);
        break;
    default:
        break;
    }
}

// ---- CPDE_CE_LinUnlinkUndoItem

CPDE_CE_LinUnlinkUndoItem::CPDE_CE_LinUnlinkUndoItem(
    IPDE_App* app, IPDE_PEDocument* doc, CPDE_CE_Module* module, int value)
    : m_app(app)
    , m_document(doc)
    , m_module(module)
    , m_value(value)
{}

// Also fixes the page index that Apply uses in both directions; SetAfter takes no page. A null
// page gives -1, and Apply then writes no links.
void CPDE_CE_LinUnlinkUndoItem::SetBefore(IPDE_PEPage* page, const CPDE_CE_ParaLinks& links,
    const CPDE_CE_ParaLinks& extraA, const CPDE_CE_ParaLinks& extraB, const InfoMap& info)
{
    m_pageIndex = page ? page->GetPageIndex() : -1;
    m_before = {links, extraA, extraB, info};
}

void CPDE_CE_LinUnlinkUndoItem::SetAfter(const CPDE_CE_ParaLinks& links,
    const CPDE_CE_ParaLinks& extraA, const CPDE_CE_ParaLinks& extraB, const InfoMap& info)
{
    m_after = {links, extraA, extraB, info};
}

// Writes the recorded links of one side to the page, then the info rectangles of each page in its
// map, and refreshes the views.
void CPDE_CE_LinUnlinkUndoItem::Apply(bool redo)
{
    IPDE_PEDocument* active = m_app ? m_app->GetActiveDocument() : nullptr;
    CPDE_CE_EditToolHandler* tool = m_module ? m_module->m_editTool : nullptr;
    IPDE_PEPage* page = m_document ? m_document->GetPage(m_pageIndex) : nullptr;
    // An open edit of one of the paragraphs is finished before the records are written, so that
    // its own write-back can't come afterwards and overwrite them.
    if (active && tool && m_app->GetCurrentTool() == tool) {
        for (int id : m_ids) {
            if (tool->IsEditingParagraph(page, id)) {
                tool->FinishContentEdit(1);
                // One call ends the edit, so the other ids need no test.
                break;
            }
        }
    }
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!pdf)
        return;
    const Side& side = redo ? m_after : m_before;
    // An exception skips the writes still to come, but the views are refreshed all the same, since
    // part of the data may have been written.
    try {
        if (m_pageIndex >= 0 && m_pageIndex < pdf->pageCount())
            qx::contentedit::WriteParaLinks(
                *pdf, qx::pdfcore::pageDictionary(*pdf, m_pageIndex), side.links);
        // Info can belong to pages other than the item's own, so each entry is written by its own
        // page's index.
        for (const auto& [infoPage, rects] : side.info) {
            const int index = infoPage ? infoPage->GetPageIndex() : -1;
            if (index >= 0 && index < pdf->pageCount())
                qx::contentedit::WriteParaInfoRects(
                    *pdf, qx::pdfcore::pageDictionary(*pdf, index), rects);
        }
    } catch (...) {}
    if (IPDE_DocView* view = m_document->GetCurrentDocView())
        view->Invalidate();
    if (page)
        qx::contentedit::InvalidatePageViews(page);
}

// Appends an action that pairs each object of the record with its list position, or with -1 where
// the record has fewer indices than objects. Entries already in `changes` stay, so calls for
// several paragraphs build up one list.
void RecordObjectPositions(
    const CPDE_CE_ParaRecord& record, int code, CPDE_CE_ParaStructActions& changes)
{
    CPDE_CE_ParaStructAction action;
    action.kind = code;
    action.id = record.id;
    for (size_t k = 0; k < record.objects.size(); ++k)
        action.objects.emplace_back(
            record.objects[k], k < record.indices.size() ? record.indices[k] : -1);
    changes.push_back(std::move(action));
}
