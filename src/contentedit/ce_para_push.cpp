/*
 * Moves page content down when an edited paragraph grows towards it, and narrows cell text to the
 * room found around it. A geometric core works on plain boxes and returns indexes and a distance;
 * the code around it makes such boxes from page objects and applies the result to objects,
 * paragraph records and annotations. During editing the moves are provisional, kept in
 * m_livePushes and taken back before the next measurement. The final pass measures from the loaded
 * box again and returns undo steps; it does not take live pushes back itself.
 */
#include "contentedit/ce_para_push.h"

#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_utils.h"
#include "document/annot.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

namespace qx::contentedit {

namespace {

using pdfcore::Rect;

// A paragraph's grown bottom that comes this near a block below it reaches it.
constexpr float kReach = 1.0f;
// Blocks sharing less of their width than this are side by side.
constexpr float kShared = 0.5f;
// Neighbouring lines' glyph boxes may overlap a little: a block whose top rises this much
// (at most a quarter of its height) above another's bottom still lies below it.
constexpr float kRise = 2.0f;

// The difference is negative for boxes that stand apart. Boxes spanning 50 to 300 and 299.8 to 500
// share 0.2 and so count as side by side.
bool sharesWidth(const Rect& a, const Rect& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > kShared;
}

// With the upper box's bottom at 500, a block 12 high may have its top as high as 502, one 4 high
// only up to 501. Its own bottom must still be under 500, so a thin block level with the last line
// is not taken as lying below.
bool liesBelow(const Rect& block, const Rect& above)
{
    const float rise = std::min(kRise, 0.25f * block.height());
    return block.y1 <= above.y0 + rise && block.y0 < above.y0;
}

}  // namespace

// Example: a paragraph from 560 down to 500 grows to 470, so it gained 30. A block with its top at
// 450 is reached, because the gap of 50 is less than 60; one at 430 is not, as its gap is 70 and
// it is clear of the new bottom.
BlockPush BlocksPushedDown(
    const Rect& before, const Rect& after, const std::vector<Rect>& blocks, float floor)
{
    BlockPush push;
    // Only a box that grew downwards pushes: one moved whole (dragged) goes where it is put.
    const float gained = std::min(before.y0 - after.y0, after.height() - before.height());
    // A box dragged down by 40 at the same height gains min(40, 0) = 0 and stops here. The tenth
    // of a point absorbs rounding, and the negated comparison also turns away a NaN.
    if (!(gained > 0.1f) || before.isEmpty())
        return push;
    // The column has the old vertical extent, so blocks that the grown box now overlaps still
    // count as lying below it. Its width covers both the old and the new box.
    const Rect column {
        std::min(before.x0, after.x0), before.y0, std::max(before.x1, after.x1), before.y1};
    bool reached = false;
    float clearance = 0;  // how far the blocks reached must go to clear the paragraph
    // Indexes are sorted instead of the boxes, because the result has to name positions in the
    // caller's vector.
    std::vector<size_t> order(blocks.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // From the top down, so a block's movers above it are known when it comes.
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return blocks[a].y1 > blocks[b].y1; });
    // The chain starts with the paragraph, and each block found under a mover becomes a mover too.
    // A wide table below the paragraph thus takes along text beneath its far end, outside the
    // paragraph's own column.
    std::vector<Rect> movers {column};
    for (const size_t i : order) {
        const Rect& b = blocks[i];
        // Boxes without any extent are skipped. A horizontal rule of zero height still has a width
        // and moves with the rest.
        if (b.width() <= 0 && b.height() <= 0)
            continue;
        // Reached: the paragraph's new bottom comes near it, or the growth would take more than
        // half the room above it (the space between paragraphs is kept).
        if (liesBelow(b, column) && sharesWidth(b, column) &&
            (b.y1 > after.y0 - kReach || before.y0 - b.y1 < 2 * gained)) {
            reached = true;
            // The block that reaches highest above the new bottom decides: with the bottom at 470,
            // tops at 480 and 475 need 10. A block reached merely for its spacing gives a negative
            // difference and leaves the value alone.
            clearance = std::max(clearance, b.y1 - after.y0);
        }
        const bool under = std::any_of(movers.begin(), movers.end(),
            [&](const Rect& m) { return liesBelow(b, m) && sharesWidth(b, m); });
        if (!under)
            continue;
        push.moved.push_back(i);
        movers.push_back(b);
    }
    // Movers were gathered before it was known whether the paragraph reaches anything, so they are
    // dropped together when it does not.
    if (!reached) {
        push.moved.clear();
        return push;
    }
    // As far as the paragraph gained, or as the page's bottom lets the lowest one go if that is
    // less and still clears the paragraph.
    float lowest = before.y0;
    for (const size_t i : push.moved)
        lowest = std::min(lowest, blocks[i].y0);
    // With the lowest block's bottom at 40, a gain of 30 and a floor of 20, the blocks go down 20
    // instead of 30. If clearing the paragraph needs 25, they go 25 and pass the floor by 5:
    // clearing the text ranks above staying on the page.
    push.dy = lowest - gained < floor ? std::max(lowest - floor, clearance) : gained;
    if (push.dy < 0.01f) {
        // Not reached, and already at the page's bottom.
        push = {};
        return push;
    }
    // Back to the caller's order, so the objects gathered from these indexes come in the order of
    // the blocks and can be compared between two runs.
    std::sort(push.moved.begin(), push.moved.end());
    return push;
}

}  // namespace qx::contentedit

// ---- the blocks an edit pushes down

using qx::contentedit::CellRoom;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

// The comparisons in the push code take y0 as the bottom and y1 as the top, so a rectangle given
// by its other corners is turned first.
Rect upright(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// Each object of the list with its place in it.
std::unordered_map<const PageObject*, int> placesOf(const PageObjectList& list)
{
    std::unordered_map<const PageObject*, int> places;
    for (int n = 0; n < list.count(); ++n)
        places.emplace(list.at(n), n);
    return places;
}

// The address is looked up without being dereferenced, so a pointer that is no longer in the list
// simply gives -1.
int placeOf(const std::unordered_map<const PageObject*, int>& places, const PageObject* object)
{
    const auto it = places.find(object);
    return it == places.end() ? -1 : it->second;
}

// A block of the page: a paragraph (id) with its objects, or one other object (id -1).
struct PageBlock {
    // United from the objects' own bounds, not taken from the paragraph record's rectangle.
    Rect box;
    std::vector<PageObject*> objects;
    int id = -1;
};

// The page's blocks but the edited paragraphs (`edited`) and the objects `claimed`: each other
// paragraph with its objects, then every other object of its own.
std::vector<PageBlock> collectBlocks(const PageObjectList& list, const CPDE_CE_ParaList& paragraphs,
    std::set<const PageObject*> claimed, const std::set<int>& edited)
{
    // `claimed` is passed by value and grows here: an object named by two paragraphs goes to the
    // first, and one that a paragraph took does not come again as a single block.
    const std::unordered_map<const PageObject*, int> places = placesOf(list);
    std::vector<PageBlock> blocks;
    for (const CPDE_CE_ParaRecord& p : paragraphs) {
        if (edited.count(p.id))
            continue;
        PageBlock block;
        block.id = p.id;
        for (TextObject* o : p.objects) {
            // Membership in the list is checked before bounds() is called, because a record may
            // name an object that the list no longer holds.
            if (!o || claimed.count(o) || placeOf(places, o) < 0)
                continue;
            claimed.insert(o);
            block.objects.push_back(o);
            block.box = block.box.united(upright(o->bounds()));
        }
        if (!block.objects.empty() && !block.box.isEmpty())
            blocks.push_back(std::move(block));
    }
    for (int n = 0; n < list.count(); ++n) {
        PageObject* o = list.at(n);
        if (o && !claimed.count(o))
            blocks.push_back({upright(o->bounds()), {o}, -1});
    }
    return blocks;
}

// The boxes are passed in the order of `blocks`, so the indexes in the result can be used on that
// vector directly.
qx::contentedit::BlockPush pushOf(
    const Rect& before, const Rect& after, const std::vector<PageBlock>& blocks, float floor)
{
    std::vector<Rect> boxes;
    for (const PageBlock& b : blocks)
        boxes.push_back(b.box);
    return qx::contentedit::BlocksPushedDown(before, after, boxes, floor);
}

// The object moved in page space, its clip with it (but a shading's, which is its extent).
void moveObject(PageObject& o, const qx::pdfcore::Matrix& m)
{
    o.transform(m);
    if (o.type() != PageObjectType::Shading)
        o.clip.transform(m);
}

// The rectangle of an annotation's dictionary, upright; empty without one.
Rect annotRect(const qx::pdfcore::Object& dict)
{
    double r[4] = {};
    // A missing or short array gives the empty rectangle, which annotsOver then leaves out.
    if (dict.get("Rect").readReals(r, 4) < 4)
        return {};
    return upright(Rect {float(r[0]), float(r[1]), float(r[2]), float(r[3])});
}

// The page's annotations that lie on the boxes: half their rectangle or more on one of them
// (for a flat one, its centre).
std::vector<qx::pdfcore::Object> annotsOver(IPDE_PEPage* page, const std::vector<Rect>& boxes)
{
    std::vector<qx::pdfcore::Object> out;
    CPE_CoreAnnotList* annots = page ? page->GetAnnotList() : nullptr;
    for (int n = 0; annots && n < annots->Count(); ++n) {
        const CPE_CoreAnnot* annot = annots->GetAt(n);
        if (!annot)
            continue;
        const Rect r = annotRect(annot->dictionary());
        const float area = r.width() * r.height();
        const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
        // The shared area is tested box by box and not summed: an annotation of 20 by 10 needs 100
        // on a single block, and 60 on each of two does not move it. One without area, such as a
        // flat line, goes by its centre.
        const bool over = std::any_of(boxes.begin(), boxes.end(), [&](const Rect& b) {
            if (!(area > 0))
                return cx >= b.x0 && cx <= b.x1 && cy >= b.y0 && cy <= b.y1;
            const Rect shared = r.intersected(b);
            return !shared.isEmpty() && shared.width() * shared.height() >= 0.5f * area;
        });
        // An annotation without a usable rectangle would otherwise look like a point at the origin
        // and move with a block that covers it.
        if (over && r.width() + r.height() > 0)
            out.push_back(annot->dictionary());
    }
    return out;
}

// Moves the annotations' /Rect and /QuadPoints up by dy and tells the page's views.
void shiftAnnots(IPDE_PEPage* page, const std::vector<qx::pdfcore::Object>& annots, float dy)
{
    for (qx::pdfcore::Object dict : annots) {
        if (!dict.isValid() || !dict.isDictionary())
            continue;
        for (const char* key : {"Rect", "QuadPoints"}) {
            const qx::pdfcore::Object values = dict.get(key);
            const int count = values.isArray() ? values.size() : 0;
            if (count < 2)
                continue;
            std::vector<double> numbers(static_cast<size_t>(count));
            values.readReals(numbers.data(), count);
            // Both arrays alternate x and y, so the odd entries are the heights. With dy = -30, a
            // Rect of 72 480 200 492 becomes 72 450 200 462.
            for (size_t k = 1; k < numbers.size(); k += 2)
                numbers[k] += dy;
            dict.set(key, qx::pdfcore::Object::realArray(dict.document(), numbers.data(), count));
        }
        // Without a page, as when undo can't get it by its index, the dictionaries are still
        // changed; just the notice to the views is left out.
        if (page)
            if (CReader_Annot* annot = page->FindAnnotByDict(dict)) {
                qx::document::NoteAnnotBoxChanged(annot);
                page->InvalidateAnnotInOtherViews(nullptr, annot);
            }
    }
    if (page && !annots.empty())
        qx::contentedit::InvalidatePageViews(page);
}

// The annotations a push moved with the blocks under them: undo moves them back up.
class AnnotPushUndoItem final : public IPDE_UndoItem {
public:
    AnnotPushUndoItem(
        IPDE_PEDocument* doc, IPDE_PEPage* page, std::vector<qx::pdfcore::Object> annots, float dy)
        : m_doc(doc)
        , m_pageIndex(page ? page->GetPageIndex() : -1)
        , m_annots(std::move(annots))
        , m_dy(dy)
    {}
    // m_dy is the distance the blocks went down, while shiftAnnots counts upwards; hence plus to
    // undo and minus to redo.
    void Undo() override { shiftAnnots(page(), m_annots, m_dy); }
    void Redo() override { shiftAnnots(page(), m_annots, -m_dy); }
    QString& GetName(QString& out) override { return out = QStringLiteral("annotations moved"); }
    void Release() override { delete this; }

private:
    // The page is asked for by index each time, so the item holds no page pointer between the edit
    // and its undo.
    IPDE_PEPage* page() const { return m_doc ? m_doc->GetPage(m_pageIndex) : nullptr; }

    IPDE_PEDocument* m_doc;
    int m_pageIndex;
    std::vector<qx::pdfcore::Object> m_annots;
    float m_dy;
};

// Moves the objects and the rectangles of the paragraphs (their frames) up by dy.
void shiftBlocks(CPDE_CE_ParaStructStore* store, IPDE_PEDocument* doc, IPDE_PEPage* page,
    const std::vector<PageObject*>& objects, const std::vector<int>& ids, float dy)
{
    // A translation leaves the order of the list alone, so the positions stored in the paragraph
    // records stay valid and only their rectangles need to follow.
    for (PageObject* o : objects)
        moveObject(*o, qx::pdfcore::Matrix::translate(0, dy));
    CPDE_CE_ParaList* paragraphs = store ? store->FindPageParagraphs(doc, page) : nullptr;
    if (!paragraphs)
        return;
    for (CPDE_CE_ParaRecord& r : *paragraphs) {
        if (std::find(ids.begin(), ids.end(), r.id) != ids.end()) {
            r.rect.y0 += dy;
            r.rect.y1 += dy;
        }
    }
}

}  // namespace

// The shifts are plain translations that add up, so the order of taking them back does not matter.
// Page content is not written here; objects, records and annotations alone return to their places.
void CPDE_CE_ParaRichEdit::TakeBackLivePushes()
{
    for (const LivePush& p : m_livePushes) {
        shiftBlocks(Store(), p.document, p.page, p.objects, p.ids, p.dy);
        shiftAnnots(p.page, p.annots, p.dy);
    }
    m_livePushes.clear();
}

// The growth is measured from the loaded box each time, so the previous pushes are taken back
// first. If a paragraph has grown by 12 and then by 24 in all, the blocks go up 12 and down 24;
// without that they would end 36 lower.
void CPDE_CE_ParaRichEdit::PushBlocksWhileEditing()
{
    CPDE_CE_ParaStructStore* store = Store();
    if (!m_editing || !store || !m_combination)
        return;
    std::vector<LivePush> previous = std::move(m_livePushes);
    m_livePushes.clear();
    for (const LivePush& p : previous) {
        shiftBlocks(store, p.document, p.page, p.objects, p.ids, p.dy);
        shiftAnnots(p.page, p.annots, p.dy);
    }
    std::vector<IPDE_PEPage*> changed;
    // Pages of the earlier pushes are included, since a page whose push has vanished must be drawn
    // again with its blocks back in place.
    for (const LivePush& p : previous)
        changed.push_back(p.page);
    const size_t count = std::min(m_arrays.size(), m_paragraphs.size());
    for (size_t i = 0; i < count; ++i) {
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        IPDE_PEDocument* doc = m_paragraphs[i].document;
        IPDE_PEPage* page = PageOf(m_paragraphs[i]);
        if (!edit || !page)
            continue;
        const Rect before = upright(m_arrays[i]->loadedRect);
        const Rect after = upright(edit->GetContentRect());
        if (!(before.y0 - after.y0 > 0.1f))
            continue;
        PageObjectList* list = PageObjects(doc, page);
        CPDE_CE_ParaList* paragraphs = store->GetPageParagraphs(doc, page);
        if (!list || !paragraphs)
            continue;
        // The edited paragraphs' old objects (hidden while the edits draw them) stay.
        std::set<const PageObject*> claimed;
        std::set<int> edited;
        // Every paragraph being edited on this page is left out, not just the one that grew;
        // otherwise one edit would push another's hidden objects.
        for (size_t k = 0; k < count; ++k) {
            if (PageOf(m_paragraphs[k]) != page)
                continue;
            claimed.insert(m_arrays[k]->objects.begin(), m_arrays[k]->objects.end());
            edited.insert(m_paragraphs[k].paragraph.id);
        }
        // Collected anew for each grown paragraph, so a second one on the same page starts from
        // where the first push left the blocks.
        const std::vector<PageBlock> blocks = collectBlocks(*list, *paragraphs, claimed, edited);
        const qx::contentedit::BlockPush push =
            pushOf(before, after, blocks, upright(m_paragraphs[i].pageBox).y0);
        if (push.moved.empty())
            continue;
        LivePush live {doc, page, {}, {}, {}, push.dy};
        std::vector<Rect> movedBoxes;
        for (const size_t index : push.moved) {
            const PageBlock& block = blocks[index];
            live.objects.insert(live.objects.end(), block.objects.begin(), block.objects.end());
            if (block.id >= 0)
                live.ids.push_back(block.id);
            movedBoxes.push_back(block.box);
        }
        // Annotations are matched with the boxes from before the move, so this has to come before
        // the objects are shifted.
        live.annots = annotsOver(page, movedBoxes);
        shiftBlocks(store, doc, page, live.objects, live.ids, -push.dy);
        shiftAnnots(page, live.annots, -push.dy);
        m_livePushes.push_back(std::move(live));
        changed.push_back(page);
    }
    // The pages whose blocks moved are drawn again; their edit's content stays the one restored
    // when the edit is cancelled.
    auto same = [](const std::vector<LivePush>& a, const std::vector<LivePush>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].page != b[k].page || std::abs(a[k].dy - b[k].dy) > 0.01f ||
                a[k].objects != b[k].objects)
                return false;
        return true;
    };
    // Typing that adds no line usually ends in the same push. The objects are then back where the
    // page already shows them, and the content need not be written again.
    if (same(previous, m_livePushes))
        return;
    for (HiddenPage& h : m_hiddenPages) {
        if (std::find(changed.begin(), changed.end(), h.page) == changed.end())
            continue;
        const PageObjectList* list = PageObjects(h.document, h.page);
        qx::pdfcore::Document* pdf = h.document->GetPDFDocument();
        if (!list || !pdf)
            continue;
        // h.written holds the object number of the page's Contents. If it no longer matches, or
        // reading it fails, the recorded number is left as it is; otherwise it is brought up to
        // date after the rewrite, which may give the page another Contents object.
        const bool untouched = [&] {
            try {
                return qx::pdfcore::pageDictionary(*pdf, h.index).get("Contents").objectNumber() ==
                    h.written;
            } catch (...) {
                return false;
            }
        }();
        qx::contentedit::RegeneratePageContent(h.document, h.index, *list, false);
        if (untouched) {
            try {
                h.written =
                    qx::pdfcore::pageDictionary(*pdf, h.index).get("Contents").objectNumber();
            } catch (...) {}
        }
    }
}

// The lasting counterpart of the live push, run on the objects the edit has written. Each
// paragraph that pushes something gives one step; its undo items leave here as raw pointers and
// nothing in this method releases them.
std::vector<CPDE_CE_BlockPushStep> CPDE_CE_ParaRichEdit::PushBlocksBelow(
    const std::vector<CPDE_CE_ParaWriteResult>& results)
{
    std::vector<CPDE_CE_BlockPushStep> steps;
    CPDE_CE_ParaStructStore* store = Store();
    const size_t count = std::min({results.size(), m_arrays.size(), m_paragraphs.size()});
    if (!store || !m_combination)
        return steps;
    for (size_t i = 0; i < count; ++i) {
        const CPDE_CE_ParaWriteResult& r = results[i];
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        IPDE_PEDocument* doc = m_paragraphs[i].document;
        // A paragraph that left no objects has nothing to make room for.
        if (!r.page || !edit || r.newRecord.objects.empty())
            continue;
        const Rect before = upright(m_arrays[i]->loadedRect);
        const Rect after = upright(edit->GetContentRect());
        if (!(before.y0 - after.y0 > 0.1f))
            continue;
        PageObjectList* list = PageObjects(doc, r.page);
        CPDE_CE_ParaList* paragraphs = store->GetPageParagraphs(doc, r.page);
        if (!list || !paragraphs)
            continue;
        // The edited paragraphs stay where the edit put them.
        std::set<const PageObject*> claimed;
        std::set<int> edited;
        for (size_t k = 0; k < count; ++k) {
            if (results[k].page != r.page)
                continue;
            // The newly written objects are claimed here, where the live push claims the loaded
            // ones.
            claimed.insert(results[k].written.begin(), results[k].written.end());
            edited.insert(m_paragraphs[k].paragraph.id);
        }
        std::vector<PageBlock> blocks = collectBlocks(*list, *paragraphs, claimed, edited);
        const qx::contentedit::BlockPush push =
            pushOf(before, after, blocks, upright(m_paragraphs[i].pageBox).y0);
        if (push.moved.empty())
            continue;

        const qx::pdfcore::Matrix down = qx::pdfcore::Matrix::translate(0, -push.dy);
        const std::unordered_map<const PageObject*, int> places = placesOf(*list);
        std::vector<int> positions;
        CFX_PageObjectCopies was;
        CFX_PageObjectCopies now;
        CPDE_CE_ParaList recordsBefore;
        CPDE_CE_ParaList recordsAfter;
        CPDE_CE_ParaStructActions changesBefore;
        CPDE_CE_ParaStructActions changesAfter;
        std::vector<Rect> movedBoxes;
        for (const size_t index : push.moved)
            movedBoxes.push_back(blocks[index].box);
        std::vector<qx::pdfcore::Object> annots = annotsOver(r.page, movedBoxes);
        for (const size_t index : push.moved) {
            const PageBlock& block = blocks[index];
            for (PageObject* o : block.objects) {
                // positions, was and now grow together, so the same index means the same object in
                // all three. The clones are taken on either side of the move.
                positions.push_back(placeOf(places, o));
                was.push_back(o->clone());
                moveObject(*o, down);
                now.push_back(o->clone());
            }
            if (block.id < 0)
                continue;
            CPDE_CE_ParaRecord record;
            if (!CopyParagraphById(*paragraphs, block.id, record))
                continue;
            // Writing the edit can change places in the list, so the record's stored numbers are
            // renewed from the current list. This comes before the first copy is kept, so the undo
            // and redo records both carry the current places.
            for (size_t k = 0; k < record.objects.size(); ++k) {
                const int at = placeOf(places, record.objects[k]);
                if (k < record.positions.size())
                    record.positions[k] = at;
                if (k < record.indices.size())
                    record.indices[k] = at;
            }
            recordsBefore.push_back(record);
            RecordObjectPositions(record, 12, changesBefore);
            record.rect.y0 -= push.dy;
            record.rect.y1 -= push.dy;
            recordsAfter.push_back(record);
            RecordObjectPositions(record, 12, changesAfter);
            store->UpdateParagraph(doc, r.page, record);
        }
        auto* undoRecords = new CPDE_CE_PageParaStructUndoItem(
            m_app, doc, r.page, QStringLiteral("paragraph structure"));
        undoRecords->SetUndoActions(&recordsBefore, changesBefore);
        auto* redoRecords = new CPDE_CE_PageParaStructUndoItem(
            m_app, doc, r.page, QStringLiteral("paragraph structure"));
        redoRecords->SetRedoActions(&recordsAfter, changesAfter);
        // The positions are given twice because a move changes where an object is drawn, not its
        // place in the list.
        auto* moves = new CFX_TCUndoItem(
            this, CFX_TCUndoItem::kMove, &positions, &positions, &was, &now, r.page, doc);
        // The first item carries just the records for undo and the last just those for redo; the
        // move between them carries both states.
        steps.push_back({{undoRecords, moves, redoRecords}});
        if (!annots.empty()) {
            // The annotations are shifted before the next statement moves the vector into the undo
            // item. That item joins the same step, so blocks and annotations are undone together.
            shiftAnnots(r.page, annots, -push.dy);
            steps.back().items.push_back(
                new AnnotPushUndoItem(doc, r.page, std::move(annots), push.dy));
        }
    }
    return steps;
}

qx::contentedit::CellRoom CPDE_CE_ParaRichEdit::FindCellRoom(
    const CPDE_CE_ParaEditSetup& setup, const ParaRichEditArrs& arrs, const Rect& line)
{
    PageObjectList* list = PageObjects(setup.document, PageOf(setup));
    if (!list)
        return {};
    // The paragraph's own objects must not count as neighbours, or the text would limit its own
    // room.
    const std::set<const PageObject*> own(arrs.objects.begin(), arrs.objects.end());
    for (const TextObject* o : arrs.objects)
        if (qx::contentedit::GetTextRenderModeEx(o) == 3)
            return {};  // OCR text is fitted to its word's box
    // Text within twenty lines of it, by the advances of its characters (ink boxes differ from
    // letter to letter), and the vector graphics across its line.
    const float reach = 20 * line.height();
    std::vector<Rect> texts, paths;
    for (int n = 0; n < list->count(); ++n) {
        const PageObject* o = list->at(n);
        if (!o || own.count(o))
            continue;
        const Rect box = upright(o->bounds());
        if (box.y0 > line.y1 + reach || box.y1 < line.y0 - reach)
            continue;
        if (o->type() == PageObjectType::Text) {
            const auto* text = static_cast<const TextObject*>(o);
            if (qx::contentedit::GetTextRenderModeEx(text) == 3)
                continue;
            // The reversed start values stay reversed for a text of blanks, which is then left
            // out. Taking both ends of each advance also covers a negative one, and blanks at
            // either end don't widen the box.
            float x0 = 1e9f, x1 = -1e9f;
            for (int i = 0; i < int(text->chars.size()); ++i) {
                const QString letter = GetCharText(text, i);
                if (letter.trimmed().isEmpty())
                    continue;
                const float x = CharOrigin(text, i).x;
                const float advance = CharAdvance(text, i);
                x0 = std::min({x0, x, x + advance});
                x1 = std::max({x1, x, x + advance});
            }
            if (x0 < x1)
                texts.push_back({x0, box.y0, x1, box.y1});
        } else if (o->type() == PageObjectType::Path) {
            paths.push_back(box);
        }
    }
    return qx::contentedit::CellRoomOf(line, texts, paths, upright(setup.pageBox));
}

// Narrows the letters of an edit in a cell until its fullest line fits, with one scale for the
// whole edit. Widths are worked back to fixed scales first, so a second run on narrowed text gives
// the same answer and the letters can widen again after a deletion.
void CPDE_CE_ParaRichEdit::FitCells()
{
    if (!m_combination)
        return;
    const size_t count = std::min(m_arrays.size(), size_t(m_combination->CountEdits()));
    for (size_t i = 0; i < count; ++i) {
        const ParaRichEditArrs& arrs = *m_arrays[i];
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        IFX_Edit_Iterator* it = edit ? edit->GetIterator() : nullptr;
        if (!arrs.cell.found || !it)
            continue;
        // Each line's letters at 100 % and its spaces at the loaded scale (the spaces keep
        // their width, so the words stay apart); the words' indexes and scales.
        struct Line {
            float letters = 0, spaces = 0;
        };
        std::map<std::pair<int, int>, Line> lines;
        struct Word {
            int index;
            bool space;
            float scale;
        };
        std::vector<Word> words;
        // The iterator's place is kept and put back after the walk. It starts before the first
        // word, so that the first NextWord lands on it.
        const CFVT_WordPlace saved = it->GetAt();
        it->SetAt(CFVT_WordPlace(0, 0, -1));
        while (it->NextWord()) {
            CFVT_WordData w;
            if (!it->GetWord(w))
                break;
            // The lower limit keeps the divisions below from dividing by zero.
            const float scale = std::max(w.WordProps.fHorzScale, 0.01f);
            const bool space = w.Word == u' ';
            Line& line = lines[{w.WordPlace.nSecIndex, w.WordPlace.nLineIndex}];
            // At a scale of 80, a letter 8 wide counts as 10; a space 4 wide counts as 5 when the
            // loaded scale is 100.
            if (space)
                line.spaces += w.fWidth * arrs.cellScale / scale;
            else
                line.letters += w.fWidth * 100 / scale;
            words.push_back({edit->WordPlaceToWordIndex(it->GetAt()), space, scale});
        }
        it->SetAt(saved);
        const Rect content = upright(edit->GetContentRect());
        const CellRoom& cell = arrs.cell;
        const float centre = (content.x0 + content.x1) / 2;
        // Right-aligned text grows to the left from its right edge, other text to the right from
        // its left edge. Centred text grows both ways, so the nearer side decides: in a cell from
        // 100 to 200 with the centre at 140, the room is 80.
        const float room = cell.alignment == 2 ? content.x1 - cell.x0
            : cell.alignment == 1              ? 2 * std::min(centre - cell.x0, cell.x1 - centre)
                                               : cell.x1 - content.x0;
        // The letters' scale of the line that needs the most narrowing.
        float target = arrs.cellScale;
        // Spaces are taken off the room before the letters are scaled. When they nearly fill it,
        // the letters still get a twentieth: with a room of 100 and spaces of 98, 5 is used
        // instead of 2. Starting from the loaded scale, target never rises above it.
        for (const auto& [key, line] : lines)
            target = std::min(target,
                qx::contentedit::CellScale(
                    line.letters, 100, std::max(room - line.spaces, 0.05f * room), arrs.cellScale));
        auto wanted = [&](const Word& w) { return w.space ? arrs.cellScale : target; };
        // Nothing is restyled when the scales already fit, which also covers an edit without
        // words.
        if (std::all_of(words.begin(), words.end(),
                [&](const Word& w) { return std::abs(w.scale - wanted(w)) < 0.05f; }))
            continue;
        // Scales are set through the selection, so the user's selection and caret are saved here
        // and restored at the end.
        int from = 0, to = 0;
        edit->GetSel(&from, &to);
        const int caret = edit->GetCaret();
        edit->SelectAll();
        edit->SetRichTextHorzScale(target);
        // Selecting everything has narrowed the spaces too, so they are set back one by one. When
        // nothing was narrowed, that first pass already gave them the right scale.
        if (target < arrs.cellScale)
            for (const Word& w : words)
                if (w.space) {
                    // The index was read with the iterator on the word and marks the place after
                    // it, so the space itself runs from index - 1 to index.
                    edit->SetSel(w.index - 1, w.index);
                    edit->SetRichTextHorzScale(arrs.cellScale);
                }
        if (from != to)
            edit->SetSel(from, to);
        else
            edit->SetCaret(caret);
    }
}
