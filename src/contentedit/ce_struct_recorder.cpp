/*
 * Keeps the stored paragraphs of a page in step with its text objects when these change, and
 * gathers the data to undo and redo that. Begin takes a snapshot of the paragraphs and sorts the
 * announced changes. End finds that entry again, picks one handler by the kinds of change, and the
 * handler edits a working copy, writes the results to the store and fills the undo item. Finish
 * then passes the undo item on or releases it and deletes the entry, so nothing may use the entry
 * afterwards.
 */
#include "contentedit/ce_struct_recorder.h"

#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_events.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_text_analyzer.h"
#include "contentedit/ce_utils.h"
#include "host/pe_document.h"

#include <algorithm>
#include <set>
#include <type_traits>

using qx::contentedit::IntersectRect;
using qx::contentedit::UnionRect;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

// A recorded change with its number in the announced list.
struct Numbered {
    CPDE_CE_ObjChange change;
    // Index in the list given to Begin. End takes its own list to be in the same order, so equal
    // numbers mean the same change even after entries were taken out.
    size_t number = 0;
};

// Null for a missing object or one that isn't text, which lets callers use it as a filter.
TextObject* textOf(PageObject* object)
{
    return object && object->type() == PageObjectType::Text ? static_cast<TextObject*>(object)
                                                            : nullptr;
}

bool meets(const Rect& a, const Rect& b)
{
    // Tested in both orders, so the answer doesn't depend on which rectangle comes first.
    auto test = [](const Rect& p, const Rect& q) { return !IntersectRect(p, q).isEmpty(); };
    return test(a, b) || test(b, a);
}

// An empty list gives false, so no kind is ever matched by having no changes. It is a bit test: a
// kind of 10 passes for both 2 and 8.
template <typename List> bool allHave(const List& list, int bit)
{
    return !list.empty() && std::all_of(list.begin(), list.end(), [bit](const auto& c) {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Numbered>)
            return (c.change.kind & bit) != 0;
        else
            return (c.kind & bit) != 0;
    });
}

// The pointer goes into the list's own storage and is invalid after an insertion or removal there.
CPDE_CE_ParaRecord* findById(CPDE_CE_ParaList& list, int id)
{
    for (CPDE_CE_ParaRecord& r : list)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Takes the object out of the first record that holds it. The rectangle is left as it was, so the
// caller has to recompute it or deliberately go on using the old one.
bool leave(CPDE_CE_ParaList& list, const PageObject* object)
{
    for (CPDE_CE_ParaRecord& r : list) {
        auto it = std::find(r.objects.begin(), r.objects.end(), object);
        if (it == r.objects.end())
            continue;
        const size_t k = size_t(it - r.objects.begin());
        r.objects.erase(it);
        // Objects, positions and indices run in parallel, so the same slot goes from each; the
        // tests allow for records whose position or index list is shorter.
        if (k < r.positions.size())
            r.positions.erase(r.positions.begin() + long(k));
        if (k < r.indices.size())
            r.indices.erase(r.indices.begin() + long(k));
        return true;
    }
    return false;
}

void append(CPDE_CE_ParaRecord& r, TextObject* object, const PageObjectList* objects, int index)
{
    r.objects.push_back(object);
    // The position is -1 when the page's object list isn't available.
    r.positions.push_back(objects ? FindObjectPosition(object, *objects) : -1);
    r.indices.push_back(index);
}

}  // namespace

// Everything remembered between Begin and End for one page.
struct CPDE_CE_ParaStructEntry {
    std::uintptr_t id = 0;
    IPDE_PEDocument* document = nullptr;
    IPDE_PEPage* page = nullptr;
    // Text changes that concern a paragraph or are visible; these decide which handler runs.
    std::vector<Numbered> changes;
    // Owned by the entry until Finish passes it on or it is released.
    CPDE_CE_PageParaStructUndoItem* undoItem = nullptr;
    CPDE_CE_ParaList snapshot;
    // Changes of text with empty bounds that belonged to no paragraph.
    std::vector<Numbered> emptyOutside;
    std::vector<CPDE_CE_ObjChange> firstSetAside;
    // Changes of text in no paragraph that is invisible or clipped away.
    std::vector<Numbered> hiddenOutside;
    std::vector<CPDE_CE_ObjChange> secondSetAside;
};

namespace {

// The work of one End.
class Handler {
public:
    // Holds references to End's local lists, so entries that End sets aside after construction are
    // gone from the handler's view too. The working paragraphs start as a copy of the snapshot,
    // which stays untouched as the undo state.
    Handler(CPDE_CE_ParaStructStore* store, CPDE_CE_ParaStructEntry& entry,
        std::vector<CPDE_CE_ObjChange>& endList, const std::vector<size_t>& numbers)
        : m_store(store)
        , m_entry(entry)
        , m_end(endList)
        , m_numbers(numbers)
        , m_objects(store->PageObjects(entry.document, entry.page))
        , m_working(entry.snapshot)
    {
        // The paragraphs that held a changed object need finishing even if nothing is put back
        // into them.
        for (const Numbered& c : entry.changes)
            if (c.change.paragraphId != -1)
                m_changed.insert(c.change.paragraphId);
    }

    void Added()
    {
        // The union of the added boxes. Empty boxes are left out of it, but their objects are
        // still added.
        Rect area;
        bool any = false;
        std::vector<CPDE_CE_ObjChange*> added;
        for (CPDE_CE_ObjChange& c : m_end) {
            if (TextObject* t = textOf(c.object)) {
                if (!t->bounds().isEmpty()) {
                    area = any ? UnionRect(area, t->bounds()) : t->bounds();
                    any = true;
                }
                added.push_back(&c);
            }
        }
        if (added.empty())
            return;
        // The first paragraph that meets the area takes all the added objects, even if others meet
        // it too.
        for (CPDE_CE_ParaRecord& r : m_working) {
            if (!meets(r.rect, area))
                continue;
            for (CPDE_CE_ObjChange* c : added)
                append(r, textOf(c->object), m_objects, int(c->index));
            RecomputeParagraphRect(r, false);
            m_store->UpdateParagraph(m_entry.document, m_entry.page, r);
            // In this class the action number 12 goes with a paragraph updated in the store, 1
            // with one added and 3 with one deleted.
            m_entry.undoItem->SetUndoAction(&m_entry.snapshot, r.id, 12);
            m_entry.undoItem->SetRedoAction(&m_working, r.id, 12);
            return;
        }
        CPDE_CE_ParaRecord record;
        for (CPDE_CE_ObjChange* c : added)
            append(record, textOf(c->object), m_objects, int(c->index));
        RecomputeParagraphRect(record, false);
        // The record goes into the working list and the undo item only after this call, because
        // its id is read from then on.
        m_store->AddParagraph(m_entry.document, m_entry.page, record, true, true);
        m_working.push_back(record);
        m_entry.undoItem->SetUndoAction(&m_working, record.id, 1);
        m_entry.undoItem->SetRedoAction(&m_working, record.id, 1);
    }

    void Removed()
    {
        // Only the object lists shrink here; deleting or recomputing the paragraphs concerned is
        // left to FinishEmptied.
        for (const Numbered& c : m_entry.changes)
            leave(m_working, c.change.object);
        FinishEmptied();
    }

    void Rewritten()
    {
        // Must come first, because the steps below find objects in the working records by pointer.
        if (m_objects)
            RefreshObjectsFromPositions(*m_objects, m_working);
        for (CPDE_CE_ObjChange& c : m_end) {
            TextObject* object = textOf(c.object);
            // The place in the end list is turned into the announced number. If number 1 was set
            // aside, numbers is {0, 2}, and the second entry finds the recorded change numbered 2.
            const Numbered* recorded = RecordedOfNumber(m_numbers[size_t(&c - m_end.data())]);
            if (!object || !recorded)
                continue;
            // Asked before the object leaves its paragraph, since afterwards no record would name
            // it.
            const int oldId = FindParagraphIdOfObject(m_working, textOf(recorded->change.object));
            leave(m_working, recorded->change.object);
            const int newId = Place(object, int(c.index));
            // Text that meets no paragraph gets one of its own. It is noted in m_added, because
            // its undo differs from that of an updated paragraph.
            if (newId == -1) {
                CPDE_CE_ParaRecord own;
                append(own, object, m_objects, int(c.index));
                own.rect = object->bounds();
                m_store->AddParagraph(m_entry.document, m_entry.page, own, true, true);
                m_working.push_back(own);
                m_added.push_back(own.id);
            } else {
                m_changed.insert(newId);
            }
            // The paragraph that lost the object has to be recomputed or deleted as well.
            if (oldId != -1 && oldId != newId)
                m_changed.insert(oldId);
        }
        FinishEmptied();
    }

    void Regenerated()
    {
        for (const Numbered& c : m_entry.changes)
            leave(m_working, c.change.object);
        for (CPDE_CE_ObjChange& c : m_end)
            if (TextObject* object = textOf(c.object)) {
                // The old objects are gone from the records but the rectangles still stand, so new
                // text can meet the box of a paragraph that was just emptied. Text that meets none
                // is left outside the paragraphs.
                const int id = Place(object, int(c.index));
                if (id != -1)
                    m_changed.insert(id);
            }
        FinishEmptied();
    }

    void ReplacedInOne()
    {
        // All new text goes to the paragraph of the first recorded change, without a test of where
        // it lies on the page.
        const int target =
            m_entry.changes.empty() ? -1 : m_entry.changes.front().change.paragraphId;
        for (const Numbered& c : m_entry.changes)
            leave(m_working, c.change.object);
        CPDE_CE_ParaRecord* record = findById(m_working, target);
        if (record) {
            for (CPDE_CE_ObjChange& c : m_end)
                if (TextObject* object = textOf(c.object))
                    append(*record, object, m_objects, int(c.index));
            RecomputeParagraphRect(*record, false);
            m_store->UpdateParagraph(m_entry.document, m_entry.page, *record);
        }
        CPDE_CE_ParaStructActions before;
        CPDE_CE_ParaStructActions after;
        if (record) {
            // The snapshot must hold this id: the working list was copied from it and this handler
            // adds no paragraph.
            RecordObjectPositions(*FindSnapshot(target), 12, before);
            RecordObjectPositions(*record, 12, after);
        }
        // Runs over the whole page, so a record that was already empty is removed too, not only
        // those emptied here.
        for (auto it = m_working.begin(); it != m_working.end();) {
            if (it->objects.empty()) {
                m_store->DeleteParagraph(m_entry.document, m_entry.page, it->id);
                if (const CPDE_CE_ParaRecord* old = FindSnapshot(it->id))
                    RecordObjectPositions(*old, 3, before);
                after.push_back({3, it->id, {}});
                // Erasing invalidates the record pointer taken above, which is why its actions
                // were written before this loop.
                it = m_working.erase(it);
            } else {
                ++it;
            }
        }
        m_entry.undoItem->SetUndoActions(&m_entry.snapshot, before);
        m_entry.undoItem->SetRedoActions(&m_entry.snapshot, after);
    }

    void OneForOne()
    {
        for (CPDE_CE_ObjChange& c : m_end) {
            TextObject* object = textOf(c.object);
            const Numbered* recorded = RecordedOfNumber(m_numbers[size_t(&c - m_end.data())]);
            if (!object || !recorded)
                continue;
            for (CPDE_CE_ParaRecord& r : m_working) {
                auto it = std::find(r.objects.begin(), r.objects.end(), recorded->change.object);
                if (it == r.objects.end())
                    continue;
                const size_t k = size_t(it - r.objects.begin());
                // The new object takes the old one's slot, so the reading order is kept: {A, B, C}
                // with B replaced by D becomes {A, D, C}, and position and index change in the
                // same slot.
                r.objects[k] = object;
                if (k < r.positions.size())
                    r.positions[k] = m_objects ? FindObjectPosition(object, *m_objects) : -1;
                if (k < r.indices.size())
                    r.indices[k] = int(c.index);
                m_changed.insert(r.id);
                break;
            }
        }
        CPDE_CE_ParaStructActions before;
        CPDE_CE_ParaStructActions after;
        // A set, so a paragraph with several replaced objects is recomputed and stored once.
        for (int id : m_changed) {
            CPDE_CE_ParaRecord* r = findById(m_working, id);
            if (!r)
                continue;
            RecomputeParagraphRect(*r, false);
            m_store->UpdateParagraph(m_entry.document, m_entry.page, *r);
            if (const CPDE_CE_ParaRecord* old = FindSnapshot(id))
                RecordObjectPositions(*old, 12, before);
            RecordObjectPositions(*r, 12, after);
        }
        m_entry.undoItem->SetUndoActions(&m_entry.snapshot, before);
        m_entry.undoItem->SetRedoActions(&m_working, after);
    }

private:
    const Numbered* RecordedOfNumber(size_t number) const
    {
        for (const Numbered& c : m_entry.changes)
            if (c.number == number)
                return &c;
        // Null for a change that Begin skipped or put in one of the two outside lists; the callers
        // pass over it.
        return nullptr;
    }

    const CPDE_CE_ParaRecord* FindSnapshot(int id) const
    {
        for (const CPDE_CE_ParaRecord& r : m_entry.snapshot)
            if (r.id == id)
                return &r;
        // Null for a paragraph made during this End, which has no earlier state.
        return nullptr;
    }

    // The first working paragraph that the object's box meets receives it; its id or -1.
    int Place(TextObject* object, int index)
    {
        // With several matches the order of the working list decides. The box is recomputed after
        // each object, so a paragraph that grew can take in the next object as well.
        for (CPDE_CE_ParaRecord& r : m_working) {
            if (!meets(r.rect, object->bounds()))
                continue;
            append(r, object, m_objects, index);
            RecomputeParagraphRect(r, false);
            return r.id;
        }
        return -1;
    }

    // Changed paragraphs left without (visible) objects are deleted unless a link holds them;
    // the others are recomputed and stored. The undo item gets both states.
    void FinishEmptied()
    {
        CPDE_CE_ParaLinks links;
        // Loaded before the store is changed below, because this is also the earlier link state
        // given to the undo item.
        m_store->LoadParagraphLinks(m_entry.document, m_entry.page, links, false);
        std::map<int, Rect> linked;
        for (const CPDE_CE_ParaLinkGroup& group : links)
            for (const CPDE_CE_ParaLinkEntry& e : group) {
                const int id = FindParagraphIdByRect(m_working, e.rect);
                // The first link rectangle found for a paragraph is the one kept.
                if (id != -1 && !linked.count(id))
                    linked[id] = e.rect;
            }
        CPDE_CE_ParaStructActions before;
        CPDE_CE_ParaStructActions after;
        for (int id : m_changed) {
            CPDE_CE_ParaRecord* r = findById(m_working, id);
            if (!r)
                continue;
            const CPDE_CE_ParaRecord* old = FindSnapshot(id);
            const bool empty = r->objects.empty() || IsDegenerateParagraph(*r);
            if (empty && !linked.count(id)) {
                m_store->DeleteParagraph(m_entry.document, m_entry.page, id);
                if (old)
                    RecordObjectPositions(*old, 3, before);
                after.push_back({3, id, {}});
                // The pointer is turned into an index for the erase and is invalid afterwards,
                // hence the continue.
                m_working.erase(m_working.begin() + (r - m_working.data()));
                continue;
            }
            // A paragraph held by a link lives on without objects and takes the link's rectangle,
            // so the link can still find it by that rectangle.
            if (empty) {
                r->objects.clear();
                r->positions.clear();
                r->indices.clear();
                r->rect = linked[id];
            } else {
                RecomputeParagraphRect(*r, false);
            }
            m_store->UpdateParagraph(m_entry.document, m_entry.page, *r);
            if (old)
                RecordObjectPositions(*old, 12, before);
            RecordObjectPositions(*r, 12, after);
        }
        for (int id : m_added) {
            if (const CPDE_CE_ParaRecord* r = findById(m_working, id)) {
                // The undo side needs only the id of a paragraph made here; the redo side also
                // records its objects.
                before.push_back({1, id, {}});
                RecordObjectPositions(*r, 1, after);
            }
        }
        // The undo side holds the ids it names: the snapshot plus the paragraphs made here.
        CPDE_CE_ParaList undoList = m_entry.snapshot;
        for (int id : m_added)
            if (const CPDE_CE_ParaRecord* r = findById(m_working, id))
                undoList.push_back(*r);
        // Deleted paragraphs are missing from the working list, so they are added from the
        // snapshot. With {1, 2} at first, 2 deleted and 3 made, undo gets {1, 2, 3} and redo {1,
        // 3, 2}.
        CPDE_CE_ParaList redoList = m_working;
        for (const CPDE_CE_ParaRecord& r : m_entry.snapshot)
            if (!findById(redoList, r.id))
                redoList.push_back(r);
        m_entry.undoItem->SetUndoActions(&undoList, before);
        m_entry.undoItem->SetRedoActions(&redoList, after);
        // Read again because the updates and deletions above went to the store, so this is the
        // later link state.
        CPDE_CE_ParaLinks after_links;
        m_store->LoadParagraphLinks(m_entry.document, m_entry.page, after_links, false);
        m_entry.undoItem->SetLinkRecords(links, after_links);
    }

    CPDE_CE_ParaStructStore* m_store;
    CPDE_CE_ParaStructEntry& m_entry;
    std::vector<CPDE_CE_ObjChange>& m_end;
    const std::vector<size_t>& m_numbers;  // each end-list change's number in the announced list
    const PageObjectList* m_objects;
    CPDE_CE_ParaList m_working;
    std::set<int> m_changed;
    std::vector<int> m_added;
};

}  // namespace

CPDE_CE_ParaStructRecorder::CPDE_CE_ParaStructRecorder(
    IPDE_App* app, CPDE_CE_ParaStructStore* store)
    : m_app(app)
    , m_store(store)
{}

CPDE_CE_ParaStructRecorder::~CPDE_CE_ParaStructRecorder()
{
    // Entries whose End never came still own their undo items, so these are released along with
    // them.
    for (CPDE_CE_ParaStructEntry* entry : m_entries) {
        if (entry->undoItem)
            entry->undoItem->Release();
        delete entry;
    }
}

void CPDE_CE_ParaStructRecorder::Begin(
    const CPDE_CE_StructChange& page, CPDE_CE_StructChangeResult& out)
{
    // Cleared first, so a caller gets an empty result if the store, document or page is missing.
    out = {};
    if (!m_store || !page.document || !page.page)
        return;
    auto* entry = new CPDE_CE_ParaStructEntry;
    entry->undoItem = new CPDE_CE_PageParaStructUndoItem(
        m_app, page.document, page.page, QStringLiteral("paragraph structure"));
    entry->document = page.document;
    entry->page = page.page;
    m_store->CopyPageParagraphs(page.document, page.page, entry->snapshot, true);
    const PageObjectList* objects = m_store->PageObjects(page.document, page.page);
    // Refreshes the snapshot against the current object list before the loop below looks up
    // paragraphs by object pointer.
    if (objects)
        RefreshObjectsFromPositions(*objects, entry->snapshot);
    for (size_t i = 0; i < page.objectChanges.size(); ++i) {
        CPDE_CE_ObjChange change = page.objectChanges[i];
        // A change of exactly kind 1 is kept without position or paragraph and ends the sorting;
        // the added objects are read from End's list instead.
        if (change.kind == 1) {
            entry->changes.push_back({change, i});
            break;
        }
        TextObject* text = textOf(change.object);
        if (!text)
            continue;
        change.position = objects ? FindObjectPosition(text, *objects) : -1;
        change.paragraphId = FindParagraphIdOfObject(entry->snapshot, text);
        // Text rendering mode 3 paints nothing, so such text counts as invisible.
        const bool visible = text->text.renderMode != 3 &&
            !qx::contentedit::IsObjectClippedAway(page.page, text, nullptr);
        // Text in a paragraph always counts as a change, even if empty or hidden. Outside one,
        // empty bounds are tested first, so a visible object without extent still goes to
        // emptyOutside.
        if (change.paragraphId == -1 && text->bounds().isEmpty())
            entry->emptyOutside.push_back({change, i});
        else if (change.paragraphId != -1 || visible)
            entry->changes.push_back({change, i});
        else
            entry->hiddenOutside.push_back({change, i});
    }
    entry->id = out.id;
    m_entries.push_back(entry);
}

void CPDE_CE_ParaStructRecorder::Finish(
    CPDE_CE_ParaStructEntry* entry, CPDE_CE_StructChangeResult& out, bool handOut)
{
    // Either way the entry gives up the undo item here: it goes into the result, or it is released
    // and the result gets an item list without it.
    if (handOut) {
        out.items = new CPDE_CE_ParaStructItems {entry->undoItem};
    } else {
        entry->undoItem->Release();
        out.items = new CPDE_CE_ParaStructItems;
    }
    entry->undoItem = nullptr;
    m_entries.erase(std::find(m_entries.begin(), m_entries.end(), entry));
    delete entry;
}

void CPDE_CE_ParaStructRecorder::End(
    const CPDE_CE_StructChange& record, CPDE_CE_StructChangeResult& out)
{
    out = {record.id, 0, nullptr, ApplyParaStructItems};
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const CPDE_CE_ParaStructEntry* e) { return e->id == record.id; });
    // For an unknown id the result carries the id and the apply function but no items.
    if (found == m_entries.end())
        return;
    CPDE_CE_ParaStructEntry* entry = *found;
    std::vector<CPDE_CE_ObjChange> endList = record.objectChanges;
    std::vector<size_t> numbers(endList.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = i;
    const bool anyKind = std::any_of(
        endList.begin(), endList.end(), [](const CPDE_CE_ObjChange& c) { return c.kind != 0; });
    // Nothing was changed in the end, so the entry and its undo item are dropped and the store
    // isn't touched.
    if (!anyKind) {
        entry->undoItem->Release();
        entry->undoItem = nullptr;
        m_entries.erase(found);
        delete entry;
        return;
    }
    // Takes the changes remembered in the outside lists out of the end list, so that the handlers
    // don't assign them to paragraphs. Their numbers go too, which keeps both vectors parallel.
    auto setAside = [&] {
        auto move = [&](const std::vector<Numbered>& remembered,
                        std::vector<CPDE_CE_ObjChange>& into) {
            // The places in the end list of the remembered numbers.
            std::vector<size_t> picked;
            for (const Numbered& n : remembered) {
                // Looked up by value, because an earlier removal may already have shifted the
                // places: without number 1, number 3 stands at place 2.
                auto at = std::find(numbers.begin(), numbers.end(), n.number);
                if (at != numbers.end())
                    picked.push_back(size_t(at - numbers.begin()));
            }
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            // Goes from back to front, so an erase doesn't move the places still to be handled.
            for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
                into.push_back(endList[*it]);
                endList.erase(endList.begin() + long(*it));
                numbers.erase(numbers.begin() + long(*it));
            }
        };
        move(entry->emptyOutside, entry->firstSetAside);
        move(entry->hiddenOutside, entry->secondSetAside);
    };
    const auto& changes = entry->changes;
    const bool none = changes.empty();
    // Copied before anything is set aside, so the test for kind 8 below still sees the hidden and
    // empty text.
    std::vector<CPDE_CE_ObjChange> textEnd;
    for (const CPDE_CE_ObjChange& c : endList)
        if (textOf(c.object))
            textEnd.push_back(c);

    Handler handler(m_store, *entry, endList, numbers);
    bool handled = true;
    bool handOut = true;
    // The order of the branches matters, because a kind can carry several bits and the first match
    // wins. Kind 8 is compared for equality, the others are tested as bits.
    if (allHave(changes, 1)) {
        handler.Added();
    } else if (allHave(changes, 2) ||
        (none && (allHave(entry->emptyOutside, 2) || allHave(entry->hiddenOutside, 2)))) {
        // Only text outside the paragraphs went away, so there is nothing to undo. The change
        // still counts as handled and the page is captured again below.
        if (none)
            handOut = false;
        else
            handler.Removed();
    } else if (!textEnd.empty() &&
        std::all_of(textEnd.begin(), textEnd.end(),
            [](const CPDE_CE_ObjChange& c) { return c.kind == 8; })) {
        setAside();
        handler.Rewritten();
    } else if (allHave(changes, 256)) {
        handler.Regenerated();
    } else if (allHave(changes, 4) || (none && allHave(entry->hiddenOutside, 4)) ||
        allHave(changes, 128) || (none && allHave(entry->hiddenOutside, 128))) {
        // One change with bit 2 in the end list turns the whole step into a removal. Otherwise
        // hidden text that belonged to no paragraph is treated as added, and the rest is replaced
        // within one paragraph.
        const bool alsoRemoved = std::any_of(
            endList.begin(), endList.end(), [](const CPDE_CE_ObjChange& c) { return c.kind & 2; });
        if (alsoRemoved)
            handler.Removed();
        else if (none)
            handler.Added();
        else
            handler.ReplacedInOne();
    } else if (allHave(changes, 16) || allHave(changes, 32) || allHave(changes, 64)) {
        setAside();
        handler.OneForOne();
    } else {
        // A mixture that fits no branch leaves the store as it is, hands out no undo item and
        // skips the recapture.
        handled = false;
        handOut = false;
    }
    // Copied out because Finish deletes the entry; the handler, which refers to it, can't be used
    // after that either.
    IPDE_PEDocument* doc = entry->document;
    IPDE_PEPage* page = entry->page;
    Finish(entry, out, handOut);
    if (!handled)
        return;
    if (CPDE_CE_Module* module = GetContentEditModule(m_app); module && module->m_poEvents && page)
        module->m_poEvents->RecapturePage(doc, page->GetPageIndex());
}
