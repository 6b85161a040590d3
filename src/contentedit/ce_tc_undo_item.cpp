/*
 * Undoes and redoes edits of a page's object list by changing the list the paragraph store holds
 * and then writing the page's content from it. An undo item owns clones of the affected objects
 * with their positions: side A is the state before the edit, side B the state after it. Undo and
 * Redo both go through Step, which removes, inserts, restacks or restores in place by kind and
 * then calls CommitPageObjects. The list must change before the commit, since the content is
 * written from it. A commit after a text change drops the list, so every operation asks
 * EditablePageObjects for it again and keeps no pointer.
 */
#include "contentedit/ce_tc_undo_item.h"

#include "contentedit/ce_module.h"
#include "contentedit/ce_text_reparse.h"
#include "document/core_annot.h"
#include "editing/property_box.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page_objects.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;

namespace qx::contentedit {

// Building the paragraphs is what makes the store read the list, so a first miss triggers that and
// asks once more. The second answer can still be null, and callers have to test for it.
PageObjectList* EditablePageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page)
{
    CPDE_CE_Module* module = doc ? GetContentEditModule(doc->GetApp()) : nullptr;
    if (!module || !module->m_paraStore || !page || !page->GetPDFPage())
        return nullptr;
    PageObjectList* list = module->m_paraStore->PageObjects(doc, page);
    if (!list) {
        module->m_paraStore->GetPageParagraphs(doc, page, true, nullptr);
        list = module->m_paraStore->PageObjects(doc, page);
    }
    return list;
}

// Compares addresses, not contents, so a clone of a listed object gives -1.
int PageObjectIndex(const PageObjectList& list, const PageObject* object)
{
    if (!object)
        return -1;
    for (int i = 0; i < list.count(); ++i) {
        if (list.at(i) == object)
            return i;
    }
    return -1;
}

// Assigning in place keeps `to` at its address, so pointers held to it stay valid. The casts
// matter: an assignment through the base class would copy the base part alone.
bool AssignPageObject(PageObject& to, const PageObject& from)
{
    if (to.type() != from.type())
        return false;
    switch (from.type()) {
    case PageObjectType::Text:
        static_cast<qx::pdfcore::TextObject&>(to) =
            static_cast<const qx::pdfcore::TextObject&>(from);
        break;
    case PageObjectType::Path:
        static_cast<qx::pdfcore::PathObject&>(to) =
            static_cast<const qx::pdfcore::PathObject&>(from);
        break;
    case PageObjectType::Image:
        static_cast<qx::pdfcore::ImageObject&>(to) =
            static_cast<const qx::pdfcore::ImageObject&>(from);
        break;
    case PageObjectType::Shading:
        static_cast<qx::pdfcore::ShadingObject&>(to) =
            static_cast<const qx::pdfcore::ShadingObject&>(from);
        break;
    case PageObjectType::Form: {
        auto& f = static_cast<qx::pdfcore::FormObject&>(to);
        const auto& g = static_cast<const qx::pdfcore::FormObject&>(from);
        // A form is copied field by field because its nested list has to be cloned; each form then
        // owns its own nested objects.
        f.ctm = g.ctm;
        f.copyStates(g);
        f.name = g.name;
        f.form = g.form;
        f.formMatrix = g.formMatrix;
        f.bbox = g.bbox;
        f.content = g.content.clone();
        break;
    }
    }
    return true;
}

void CommitPageObjects(IPDE_PEDocument* doc, IPDE_PEPage* page, bool textChanged)
{
    PageObjectList* list = EditablePageObjects(doc, page);
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!list || !core || !pdf)
        return;
    // The steps below rely on the new content, so a write that throws ends the function before the
    // paragraphs are dropped or the view is repainted.
    try {
        qx::pdfcore::writePageObjects(*pdf, core->index(), *list);
    } catch (...) {
        return;
    }
    if (textChanged) {
        ReparseTextPage(doc->GetTextPage(core->index()));
        // The paragraphs point at the page's text objects: they are built again, with the
        // list, from the content just written.
        if (CPDE_CE_Module* module = GetContentEditModule(doc->GetApp());
            module && module->m_paraStore)
            module->m_paraStore->RemovePageParagraphs(doc, page);
    }
    // `list` must not be used from here on, as a text change has made the store drop it. Without a
    // view the content is still written and just the repaint is left out.
    IPDE_DocView* view = doc->GetCurrentDocView();
    if (!view)
        return;
    view->Invalidate();
    if (IPDE_PageView* pageView = page->GetPageViewOfDocView(view)) {
        if (QWidget* window = pageView->GetWindow())
            window->update();
    }
}

}  // namespace qx::contentedit

namespace {

// Null entries are kept as null so that each copy stays at the index of its position.
CFX_PageObjectCopies copies(const CFX_PageObjectCopies* from)
{
    CFX_PageObjectCopies out;
    if (from) {
        for (const auto& o : *from)
            out.push_back(o ? o->clone() : nullptr);
    }
    return out;
}

}  // namespace

// Keeps the page's index instead of its pointer, and Step looks the page up on each use; without a
// page the index is -1. The document is held as a plain pointer and must outlive the item.
CFX_TCUndoItem::CFX_TCUndoItem(void* creator, int kind, const std::vector<int>* positionsA,
    const std::vector<int>* positionsB, const CFX_PageObjectCopies* objectsA,
    const CFX_PageObjectCopies* objectsB, IPDE_PEPage* page, IPDE_PEDocument* doc)
    : m_creator(creator)
    , m_kind(kind)
    , m_positionsA(positionsA ? *positionsA : std::vector<int>())
    , m_positionsB(positionsB ? *positionsB : std::vector<int>())
    , m_objectsA(copies(objectsA))
    , m_objectsB(copies(objectsB))
    , m_pageIndex(page ? page->GetPageIndex() : -1)
    , m_doc(doc)
{}

void CFX_TCUndoItem::Undo()
{
    Step(false);
}

void CFX_TCUndoItem::Redo()
{
    Step(true);
}

// The page's list changes and its content is written again whether or not a view shows it, so
// that the list and the content stream never part.
void CFX_TCUndoItem::Step(bool redo)
{
    IPDE_PEPage* page = m_doc ? m_doc->GetPage(m_pageIndex) : nullptr;
    if (!page)
        return;
    bool text = false;
    // A deletion needs side A alone and an addition side B alone: for kind 3, Undo inserts the A
    // copies at the A positions and Redo removes those positions again.
    switch (m_kind) {
    case 3:
    case 13:
        text = redo ? Remove(m_positionsA) : Insert(m_positionsA, m_objectsA);
        break;
    case 1:
    case 2:
    case 11:
        text = redo ? Insert(m_positionsB, m_objectsB) : Remove(m_positionsB);
        break;
    case 7:
    case 8:
        // Restacking leaves `text` false even when text objects move: they keep their addresses,
        // so the paragraphs pointing at them can stay.
        if (redo)
            Restack(m_positionsA, m_positionsB);
        else
            Restack(m_positionsB, m_positionsA);
        break;
    default:
        text = Restore(redo ? m_objectsB : m_objectsA);
        break;
    }
    qx::contentedit::CommitPageObjects(m_doc, page, text);
    IPropertyBox* box = GetPropertyBox(m_doc->GetApp());
    if (box && box->IsBoxVisible())
        box->ShowType(3);
    IPDE_DocView* view = m_doc->GetCurrentDocView();
    IPDE_PageView* current = view ? view->GetCurrentPageView() : nullptr;
    if (QWidget* window = current ? current->GetWindow() : nullptr)
        window->setFocus();
    m_doc->SetModified();
}

// Both directions use the A positions, because a change in place moves nothing. Pairs with a null
// object on either side are skipped.
bool CFX_TCUndoItem::Restore(const CFX_PageObjectCopies& side)
{
    IPDE_PEPage* page = m_doc->GetPage(m_pageIndex);
    PageObjectList* list = qx::contentedit::EditablePageObjects(m_doc, page);
    if (!list)
        return false;
    bool text = false;
    for (size_t i = 0; i < side.size() && i < m_positionsA.size(); ++i) {
        PageObject* live = list->at(m_positionsA[i]);
        if (!live || !side[i])
            continue;
        // Both kinds are looked at before the change, because `live` is destroyed when the slot
        // below receives a clone of another kind.
        text =
            text || live->type() == PageObjectType::Text || side[i]->type() == PageObjectType::Text;
        if (!qx::contentedit::AssignPageObject(*live, *side[i]))
            list->objects()[size_t(m_positionsA[i])] = side[i]->clone();
    }
    return text;
}

bool CFX_TCUndoItem::Remove(const std::vector<int>& positions)
{
    PageObjectList* list = qx::contentedit::EditablePageObjects(m_doc, m_doc->GetPage(m_pageIndex));
    if (!list)
        return false;
    // Positions are made unique and erased from the highest down, so the lower ones still name the
    // right objects. {4, 1, 4} becomes {1, 4} and erases 4, then 1; a repeated 4 would have taken
    // a neighbour too.
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool text = false;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it < 0 || *it >= list->count())
            continue;
        text = text || list->at(*it)->type() == PageObjectType::Text;
        list->objects().erase(list->objects().begin() + *it);
    }
    return text;
}

bool CFX_TCUndoItem::Insert(const std::vector<int>& positions, CFX_PageObjectCopies& side)
{
    PageObjectList* list = qx::contentedit::EditablePageObjects(m_doc, m_doc->GetPage(m_pageIndex));
    if (!list)
        return false;
    std::vector<std::pair<int, size_t>> pairs;
    for (size_t i = 0; i < positions.size() && i < side.size(); ++i) {
        if (side[i])
            pairs.emplace_back(positions[i], i);
    }
    // Positions are indexes in the finished list, so they are filled in ascending order. Putting A
    // at 1 and B at 2 into x, y, z gives x, A, B, y, z; placing B first would end in x, A, y, B,
    // z.
    std::stable_sort(
        pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool text = false;
    for (const auto& [position, i] : pairs) {
        // The page takes the saved object; the item keeps a fresh copy for the next time.
        std::unique_ptr<PageObject> object = std::move(side[i]);
        side[i] = object->clone();
        text = text || object->type() == PageObjectType::Text;
        const int at = std::clamp(position, 0, list->count());
        list->objects().insert(list->objects().begin() + at, std::move(object));
    }
    return text;
}

// Takes the objects out first and puts them back afterwards. With a, b, c, d, from {0, 2} and to
// {2, 3}: a leaves, index 2 becomes 1 and c leaves, b and d remain, then a goes to 2 and c to 3,
// giving b, d, a, c. Swapping the two arrays reverses this.
void CFX_TCUndoItem::Restack(const std::vector<int>& from, const std::vector<int>& to)
{
    if (from.empty() || to.empty())
        return;
    PageObjectList* list = qx::contentedit::EditablePageObjects(m_doc, m_doc->GetPage(m_pageIndex));
    if (!list)
        return;
    auto& objects = list->objects();
    std::vector<int> sources = from;
    std::vector<std::pair<int, std::unique_ptr<PageObject>>> moving;
    for (size_t i = 0; i < sources.size() && i < to.size(); ++i) {
        const int at = sources[i];
        if (at < 0 || at >= int(objects.size()))
            continue;
        moving.emplace_back(to[i], std::move(objects[size_t(at)]));
        objects.erase(objects.begin() + at);
        // Each erase shifts the later objects down by one, so the sources still to be taken are
        // corrected at once.
        for (size_t j = i + 1; j < sources.size(); ++j) {
            if (sources[j] > at)
                --sources[j];
        }
    }
    // Targets count in the finished list, so the lowest has to be filled first.
    std::stable_sort(moving.begin(), moving.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [target, object] : moving) {
        const int at = std::clamp(target, 0, int(objects.size()));
        objects.insert(objects.begin() + at, std::move(object));
    }
}
