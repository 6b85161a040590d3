/*
 * Lets the user edit page paragraphs in place by giving each one a rich text edit and a caret, all
 * joined in one combination so that several linked paragraphs behave as a single text. BeginEdit
 * loads the paragraphs, builds the edits and writes the page content out once for the time of
 * editing. FinishEdit then either puts the old content back or turns the edits into new page
 * objects through WriteBack, which records the change as one undo group. Setups, per-paragraph
 * arrays and edits are matched by the same index throughout. While an edit is open, the edits
 * report back through OnSetCaret and OnAddUndo, which keep the caret, the paragraph boxes and the
 * temporary undo items up to date.
 */
#include "contentedit/ce_para_rich_edit.h"

#include "annot/spell_check.h"
#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_text_reparse.h"
#include "contentedit/ce_undo_items.h"
#include "contentedit/ce_utils.h"
#include "document/core_annot.h"
#include "document/marked_content.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/render_device.h"
#include "richtext/edit_pageobjects.h"
#include "richtext/factories.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "viewer/platform_handler.h"
#include "widgets/caret.h"
#include "widgets/font_map.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <set>

using qx::pdfcore::Matrix;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;

namespace {

constexpr std::uint32_t kCaretStyle = 0x80200000;

Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// Moves both sides outwards, so a rectangle grows by twice dx and twice dy. With dx 3 and dy 0, x
// from 10 to 10 becomes 7 to 13.
Rect inflated(const Rect& r, float dx, float dy)
{
    return {r.x0 - dx, r.y0 - dy, r.x1 + dx, r.y1 + dy};
}

}  // namespace

// The caret belongs to these arrays. Its window is destroyed before the object is deleted, and
// other holders of the pointer, such as m_focusedCaret, must be reset when the arrays go.
ParaRichEditArrs::~ParaRichEditArrs()
{
    if (caret) {
        caret->Destroy();
        delete caret;
    }
}

CPDE_CE_ParaRichEdit::CPDE_CE_ParaRichEdit(IPDE_App* app, IPWL_FontMap* fontMap)
    : m_app(app)
    , m_fontMap(fontMap)
{
    m_blanks.insert(u' ');
    m_blanks.insert(u'\t');
}

CPDE_CE_ParaRichEdit::~CPDE_CE_ParaRichEdit()
{
    // Must come before ReleaseParagraphs, because the document that holds the undo items is looked
    // up through m_paragraphs.
    RemoveEditUndoItems();
    // FinishEdit and Abandon set m_combination to null, so a pointer here means that neither of
    // them ended the edit.
    if (m_combination) {
        // An edit still open: the page shows its old text again.
        RestorePageText();
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    ReleaseParagraphs();
}

// Looks the page up in the document by index on each call instead of keeping the pointer. The
// result is null when the setup has no document or no page, and callers check for that.
IPDE_PEPage* CPDE_CE_ParaRichEdit::PageOf(const CPDE_CE_ParaEditSetup& setup) const
{
    if (!setup.document || !setup.page)
        return nullptr;
    return setup.document->GetPage(setup.page->index());
}

// Without a font map the result is -1. CreateEdits clamps it to 0 before using it as the default
// font.
int CPDE_CE_ParaRichEdit::HelveticaIndex()
{
    return m_fontMap
        ? EmbeddedFontIndex(m_fontMap, m_fontMap->GetFontIndex("Helvetica", 1, 0, 1, 0, 0))
        : -1;
}

// Keeps the given font for spaces only if it can really show one: it must exist, not be Type 3,
// contain the space and give it a width above 0. Otherwise Helvetica supplies the space, so a
// blank still takes up room on the line.
int CPDE_CE_ParaRichEdit::SpaceFontIndex(int fontIndex)
{
    if (m_fontMap && fontIndex >= 0) {
        const qx::pdfcore::PdfFont* font = m_fontMap->GetPDFFontObject(fontIndex, QString(), 0);
        if (font && !font->isType3() && m_fontMap->CanShowChar(fontIndex, u' ') &&
            m_fontMap->GetCharWidth(fontIndex, m_fontMap->CharCodeFromUnicode(fontIndex, u' '), 0) >
                0)
            return fontIndex;
    }
    return HelveticaIndex();
}

// The order matters: LoadParagraphs comes first because CreateEdits works on m_arrays, and the
// page content is written only after the edits have taken their text from it. If loading fails, no
// edits are made and m_editing is not set.
bool CPDE_CE_ParaRichEdit::BeginEdit(const std::vector<CPDE_CE_ParaEditSetup>& setups,
    IPDE_PageView* pageView, Point point, bool extend)
{
    m_caretSuppressed = false;
    m_boxChanged = false;
    m_paragraphs = setups;
    if (!LoadParagraphs())
        return false;
    CreateEdits(extend);
    WriteHiddenText();
    // OnAddUndo ignores reports until this is set, so whatever the edits report while their text
    // is being loaded leaves no undo item behind.
    m_editing = true;
    // Only a point in a paragraph gives a caret.
    m_focusedCaret = nullptr;
    int index = -1;
    if (EditAtPoint(pageView, point, &index) && index >= 0 && size_t(index) < m_arrays.size())
        m_focusedCaret = m_arrays[size_t(index)]->caret;
    return true;
}

// Builds one edit and one caret per paragraph, in the order of m_paragraphs, since lookups
// elsewhere pass the paragraph's index straight to GetEdit. An earlier combination is deleted
// first.
void CPDE_CE_ParaRichEdit::CreateEdits(bool extend)
{
    if (m_combination)
        DeleteEditCombination(m_combination);
    m_combination = CreateEditCombination();
    if (!m_combination)
        return;
    m_combination->SetOprNotify(this);
    const size_t count = std::min(m_paragraphs.size(), m_arrays.size());
    for (size_t i = 0; i < count; ++i) {
        CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        ParaRichEditArrs& arrs = *m_arrays[i];
        if (arrs.objects.empty()) {
            arrs.paraRect = setup.paragraph.rect;
            arrs.plateRect = setup.paragraph.rect;
        }
        // The plate is the area the text may fill. With auto return on, the extra unit leaves
        // slack before a line as wide as the paragraph wraps. The last paragraph may grow down to
        // the bottom of the page box: a box of x 100 to 300 and y 500 to 560 on a page starting at
        // 0 gives a plate of x 100 to 301 and y 0 to 560.
        arrs.plateRect = arrs.paraRect;
        arrs.plateRect.x1 += 1;
        if (i + 1 == count)
            arrs.plateRect.y0 = setup.pageBox.y0;

        IFX_Edit* edit = IFX_Edit::CreateEdit();
        if (!edit)
            continue;
        edit->SetNotify(this);
        edit->SetFontMap(m_fontMap, std::max(0, HelveticaIndex()));
        Rect plate = arrs.plateRect;
        // With extend the lines may run on to the right edge of the page box before they wrap.
        if (extend)
            plate.x1 = setup.pageBox.x1;
        edit->SetPlateRect(plate, false, 0);
        edit->SetAlignmentH(0, false);
        edit->SetAlignmentV(0, false);
        edit->SetMultiLine(true, false);
        edit->SetOprNotify(this);
        edit->EnableOprNotify(true);
        edit->SetAutoReturn(true, false);
        edit->SetRichText(true, false);
        edit->Initialize();
        // Stored again because extend may have widened it; GetParagraphPlate hands out this value.
        arrs.plateRect = plate;

        PWL_CREATEPARAM cp;
        cp.rcRectWnd = arrs.paraRect;
        cp.pSystemHandler = GetSystemHandler(m_app);
        // As provider, this object supplies the page-to-device matrix of the caret through
        // GetWindowMatrix.
        cp.pProvider = this;
        cp.dwFlags = kCaretStyle;
        cp.hAttachedWnd = setup.window;
        arrs.caret = new CPWL_Caret;
        arrs.caret->Create(cp);

        m_combination->AddEdit(edit);
        LoadParagraphText(setup, arrs, edit);
    }
    m_combination->SetFocusEdit(0, 0);
}

// Writes each edited page's object list as its content for as long as the edit is open, and
// remembers in m_hiddenPages what is needed to go back. A page is written once, even when several
// of the paragraphs lie on it.
void CPDE_CE_ParaRichEdit::WriteHiddenText()
{
    m_module = GetContentEditModule(m_app);
    CPDE_CE_ParaStructStore* store = Store();
    for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs) {
        IPDE_PEPage* page = PageOf(setup);
        if (!page || !setup.document || !setup.document->GetPDFDocument())
            continue;
        const bool known = std::any_of(m_hiddenPages.begin(), m_hiddenPages.end(),
            [&](const HiddenPage& h) { return h.page == page; });
        if (known)
            continue;
        qx::pdfcore::PageObjectList* list =
            store ? store->PageObjects(setup.document, page) : nullptr;
        if (!list)
            continue;
        qx::pdfcore::Document& pdf = *setup.document->GetPDFDocument();
        HiddenPage hidden;
        hidden.document = setup.document;
        hidden.page = page;
        hidden.index = setup.page->index();
        try {
            // The old Contents entry has to be read before writePageObjects replaces it. The
            // object number of the new entry is kept as well, so that RestoreHiddenContent can
            // tell whether the page still has the content written here.
            hidden.contents = qx::pdfcore::pageDictionary(pdf, hidden.index).get("Contents");
            qx::pdfcore::writePageObjects(pdf, hidden.index, *list);
            hidden.written =
                qx::pdfcore::pageDictionary(pdf, hidden.index).get("Contents").objectNumber();
        } catch (...) {
            continue;
        }
        m_hiddenPages.push_back(hidden);
        if (setup.textPage)
            qx::contentedit::ReparseTextPage(setup.textPage);
    }
    for (const HiddenPage& h : m_hiddenPages) {
        if (IPDE_DocView* view = h.document->GetCurrentDocView())
            view->Invalidate();
    }
}

// A store set on this object wins over the one of the content edit module. The result is null when
// there is neither.
CPDE_CE_ParaStructStore* CPDE_CE_ParaRichEdit::Store() const
{
    if (m_store)
        return m_store;
    CPDE_CE_Module* module = GetContentEditModule(m_app);
    return module ? module->m_paraStore : nullptr;
}

qx::pdfcore::PageObjectList* CPDE_CE_ParaRichEdit::PageObjects(
    IPDE_PEDocument* doc, IPDE_PEPage* page) const
{
    CPDE_CE_ParaStructStore* store = Store();
    if (!store || !doc || !page)
        return nullptr;
    if (qx::pdfcore::PageObjectList* list = store->PageObjects(doc, page))
        return list;
    // The store may have no object list for a page whose paragraphs were not read yet. This call
    // is made for that effect alone, and the list is then asked for again.
    store->GetPageParagraphs(doc, page);
    return store->PageObjects(doc, page);
}

// Unlike the destructor, this neither restores the page nor removes undo items, as both would
// reach into the document. The lists are just emptied, so that later calls find nothing to act on.
void CPDE_CE_ParaRichEdit::Abandon()
{
    // The document went: nothing of it is touched any more.
    m_hiddenPages.clear();
    m_livePushes.clear();
    m_undoItems.clear();
    m_editing = false;
    m_focusedCaret = nullptr;
    if (m_combination) {
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    // These entries point at text objects of the document, so they are dropped without writing the
    // modes back.
    for (ParaRichEditArrs* arrs : m_arrays)
        arrs->savedModes.clear();
    ReleaseParagraphs();
}

// The render modes go first: RestoreHiddenContent may regenerate a page from its object list, and
// the text would otherwise be written with the modes used during the edit.
void CPDE_CE_ParaRichEdit::RestorePageText()
{
    RestoreTextModes();
    RestoreHiddenContent();
}

// Writes through raw object pointers, so it has to run while the text objects still exist.
// Clearing the list makes a second call do nothing.
void CPDE_CE_ParaRichEdit::RestoreTextModes()
{
    for (ParaRichEditArrs* arrs : m_arrays) {
        for (const auto& [object, mode] : arrs->savedModes)
            object->text.renderMode = mode;
        arrs->savedModes.clear();
    }
}

// Ends the temporary content of each page and empties m_hiddenPages, so a second call has no
// effect. A page that fails is skipped and the others are still handled.
void CPDE_CE_ParaRichEdit::RestoreHiddenContent()
{
    for (const HiddenPage& h : m_hiddenPages) {
        if (m_app && !m_app->IsDocumentOpen(h.document))
            continue;
        qx::pdfcore::Document* pdf = h.document->GetPDFDocument();
        // Pages may have been removed during the edit, so the stored index is checked against the
        // present page count.
        if (!pdf || h.index >= pdf->pageCount())
            continue;
        bool regenerated = false;
        try {
            qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*pdf, h.index);
            // If the temporary content was object 57 and Contents still refers to 57, nobody else
            // rewrote the page and the old entry goes back. If it refers to 63 by now, the old
            // entry would undo that other change, so the page is generated from its list instead.
            if (dict.get("Contents").objectNumber() == h.written) {
                // The content as it was: nothing of the page changes when no text changed.
                dict.set("Contents", h.contents);
            } else if (const qx::pdfcore::PageObjectList* list = PageObjects(h.document, h.page)) {
                // Another change rewrote the page meanwhile: its list is the page now.
                qx::contentedit::RegeneratePageContent(h.document, h.index, *list, true);
                regenerated = true;
            }
        } catch (...) {
            continue;
        }
        if (regenerated)
            continue;
        qx::contentedit::ReparseTextPage(h.document->GetTextPage(h.index));
        if (IPDE_DocView* view = h.document->GetCurrentDocView())
            view->Invalidate();
    }
    m_hiddenPages.clear();
}

// Ends the edit, either keeping the text or, with cancel, dropping it. Pushed blocks and render
// modes are put back before anything is written, so that WriteBack starts from the page as it was.
// The undo items of the typing are removed because they refer to edits that are deleted further
// down.
void CPDE_CE_ParaRichEdit::FinishEdit(bool cancel)
{
    m_editing = false;
    TakeBackLivePushes();
    RestoreTextModes();
    RemoveEditUndoItems();
    bool written = false;
    if (!cancel && !m_paragraphs.empty()) {
        IPDE_PEDocument* doc = m_paragraphs.front().document;
        IPDE_Undo* undo = GetUndoInterface(m_app);
        const bool open = doc && (!m_app || m_app->IsDocumentOpen(doc));
        // Writing needs an open document and a real change to the text or the box. It is also left
        // out while an undo or redo is running, since WriteBack itself adds a group to the undo
        // stack.
        if (open && !(undo && undo->IsUndoRedoRunning(doc)) && (IsModified() || m_boxChanged)) {
            WriteBack();
            std::vector<IPDE_PEPage*> pages;
            for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs) {
                IPDE_PEPage* page = PageOf(setup);
                // Several paragraphs may share a page; its content is generated once, after all of
                // them were written back.
                if (!page || std::find(pages.begin(), pages.end(), page) != pages.end())
                    continue;
                pages.push_back(page);
                if (const qx::pdfcore::PageObjectList* list = PageObjects(doc, page))
                    qx::contentedit::RegeneratePageContent(doc, page->GetPageIndex(), *list, true);
            }
            doc->SetModified();
            written = true;
        }
        ResetAllUndo();
    }
    // After a write the remembered Contents entry is out of date and putting it back would lose
    // the new text, so it is only forgotten. In all other cases the page gets its old content
    // again.
    if (written)
        m_hiddenPages.clear();
    else
        RestoreHiddenContent();
    m_editing = false;
    m_focusedCaret = nullptr;
    if (m_combination) {
        DeleteEditCombination(m_combination);
        m_combination = nullptr;
    }
    m_boxChanged = false;
    m_caretSuppressed = false;
    ReleaseParagraphs();
}

// Finds the position in the page's object list after which the new text of paragraph i goes, or -1
// if there is none. If paragraph i has no old objects and the last object of paragraph i + 1 on
// the same page is at 9, the result is 9.
int CPDE_CE_ParaRichEdit::ResolveReferenceItem(
    size_t i, const std::vector<CPDE_CE_ParaWriteResult>& results) const
{
    const CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
    const qx::pdfcore::PageObjectList* list = PageObjects(setup.document, PageOf(setup));
    if (!list)
        return -1;
    // The last old object of the paragraph, or of the first later one of its page with text.
    for (size_t k = i; k < m_arrays.size() && k < m_paragraphs.size(); ++k) {
        if (PageOf(m_paragraphs[k]) != PageOf(setup) || m_arrays[k]->objects.empty())
            continue;
        const int at = FindObjectPosition(m_arrays[k]->objects.back(), *list);
        if (at >= 0)
            return at;
    }
    // Else after the new objects of the first paragraph written so far that has some.
    int chosen = -1;
    // Runs from the newest result to the oldest without stopping, so the earliest match is the one
    // that stays. If the first paragraph ended at 12 and the second at 20, the result is 12.
    for (auto it = results.rbegin(); it != results.rend(); ++it) {
        if (it->lastObject && it->page == PageOf(setup)) {
            const int at = FindObjectPosition(it->lastObject, *list);
            if (at >= 0)
                chosen = at;
        }
    }
    return chosen;
}

// Replaces the old text objects of one paragraph by objects made from its edit, and collects in
// result what WriteBack needs for the store and for undo. It changes the page's list but adds
// nothing to the undo stack; the items in result still need an owner afterwards.
void CPDE_CE_ParaRichEdit::WriteBackParagraph(const CPDE_CE_ParaEditSetup& setup,
    ParaRichEditArrs& arrs, IFX_Edit* edit, CPDE_CE_ParaWriteResult& result)
{
    m_module = GetContentEditModule(m_app);
    CPDE_CE_ParaStructStore* store = Store();
    result.page = PageOf(setup);
    qx::pdfcore::PageObjectList* list = PageObjects(setup.document, result.page);
    if (!store || !list || !result.page)
        return;
    // Taken before the list changes. The copy for afterwards starts out the same, and only this
    // paragraph's record is replaced in each.
    store->CopyPageParagraphs(setup.document, result.page, result.structureBefore, true);
    result.structureAfter = result.structureBefore;

    // The old objects: copies and their indexes in the page's list.
    CPDE_CE_ParaRecord old;
    old.id = setup.paragraph.id;
    old.rect = setup.paragraph.rect;
    std::vector<int> removedAt;
    CFX_PageObjectCopies removed;
    for (TextObject* object : arrs.objects) {
        const int at = FindObjectPosition(object, *list);
        old.objects.push_back(nullptr);  // bound again through the indexes
        old.positions.push_back(at);
        old.indices.push_back(at);
        // An object that is not in the list keeps its -1 in the record, so that positions stay in
        // step with the objects, but it does not enter the removal item. Positions 4, -1 and 6
        // give a removal of 4 and 6. Clones are stored because the originals leave the list below.
        if (at != -1) {
            removedAt.push_back(at);
            removed.push_back(object->clone());
        }
    }
    ReplaceParagraphById(result.structureBefore, old, old.id);
    RecordObjectPositions(old, 12, result.changesBefore);
    result.removal = new CFX_TCUndoItem(this, CFX_TCUndoItem::kDelete, &removedAt, nullptr,
        &removed, nullptr, result.page, setup.document);

    // The structure the page's marked content meets, and the MCIDs of the old text.
    std::optional<qx::document::PageMarkedContent> structure;
    std::set<int> oldIds;
    bool tagged = false;
    if (qx::pdfcore::Document* pdf = setup.document->GetPDFDocument()) {
        try {
            structure.emplace(*pdf, qx::pdfcore::pageDictionary(*pdf, result.page->GetPageIndex()));
            tagged = structure->tagged() ||
                qx::pdfcore::catalog(*pdf).get("MarkInfo").get("Marked").toBool();
        } catch (...) {
            // If the structure can't be read, the text is still written: tagged stays false, so no
            // artifact marks are set and no MCIDs are taken out of the structure.
            structure.reset();
        }
    }
    // The ids are collected now, while the old objects and their marks are still there. A negative
    // id means there is nothing to collect.
    if (structure)
        for (TextObject* object : arrs.objects)
            if (const int id = structure->mcidOf(object->marks); id >= 0)
                oldIds.insert(id);

    // The edit's words as page objects after the reference item, each in the marked content
    // its words were read in (text of none on a tagged page is an artifact); the old objects go.
    std::vector<TextObject*> texts;
    std::vector<qx::pdfcore::PathObject*> paths;
    std::vector<int> groups;
    // The new objects go in while the old ones are still in the list, because referenceItem was
    // counted with the old ones present.
    int insertAfter = arrs.referenceItem;
    if (edit)
        GenerateParagraphPageObjects(
            *list, edit, {0, 0}, nullptr, texts, insertAfter, paths, &groups);
    // groups runs parallel to texts and holds an index into markGroups. With groups 0 and -1 on a
    // tagged page, the first text takes the marks of group 0 and the second becomes an artifact.
    // On an untagged page the second keeps the marks it was generated with.
    for (size_t k = 0; k < texts.size() && k < groups.size(); ++k) {
        if (groups[k] >= 0 && size_t(groups[k]) < arrs.markGroups.size())
            texts[k]->marks = arrs.markGroups[size_t(groups[k])];
        else if (tagged)
            texts[k]->marks = {qx::document::PageMarkedContent::artifactMark()};
    }
    for (qx::pdfcore::PathObject* path : paths)
        if (tagged)
            path->marks = {qx::document::PageMarkedContent::artifactMark()};
    qx::contentedit::SpanLigatures(*list, texts);
    auto& objects = list->objects();
    for (TextObject* object : arrs.objects) {
        // Looked up again for each object, since every erase moves the later ones down. Of objects
        // at 4, 5 and 6, the second is at 4 once the first has gone.
        const int at = FindObjectPosition(object, *list);
        if (at >= 0)
            objects.erase(objects.begin() + at);
    }
    // The old text's MCIDs that no object of the page draws any more leave the structure.
    if (structure && !oldIds.empty()) {
        // An id still used by some object stays in the structure, be it other text or the text
        // just generated. With old ids 3 and 4 and one object still marked 4, only 3 is forgotten.
        for (const auto& object : objects)
            if (const int id = structure->mcidOf(object->marks); id >= 0)
                oldIds.erase(id);
        qx::document::StructureChange change = structure->forget(oldIds);
        if (!change.empty())
            result.tree = new CPDE_CE_StructTreeUndoItem(std::move(change));
    }
    // The objects have left the page, so no pointer to them may stay; RestoreTextModes would
    // otherwise write through savedModes.
    arrs.objects.clear();
    arrs.savedModes.clear();

    // Places in the final list; the paths' counted without the new text objects (they are
    // put back before the text on redo).
    std::vector<int> textAt;
    for (TextObject* object : texts)
        textAt.push_back(FindObjectPosition(object, *list));
    if (!paths.empty()) {
        std::vector<int> pathAt;
        CFX_PageObjectCopies pathCopies;
        for (qx::pdfcore::PathObject* path : paths) {
            int at = -1;
            for (int n = 0; n < list->count(); ++n)
                if (list->at(n) == path)
                    at = n;
            if (at < 0)
                continue;
            // With texts at 5, 6 and 8 and a path at 7, two texts lie before the path and 5 is
            // stored. On redo the path goes in at 5, and the texts put in at 5 and 6 move it to 7
            // again.
            const int textBefore =
                int(std::count_if(textAt.begin(), textAt.end(), [at](int t) { return t < at; }));
            pathAt.push_back(at - textBefore);
            pathCopies.push_back(path->clone());
        }
        result.paths = new CPDE_CE_PathObjsUndoItem(
            pathCopies, &pathAt, setup.document, result.page->GetPageIndex());
    }

    CPDE_CE_ParaRecord& record = result.newRecord;
    // The new record keeps the paragraph's id, by which it replaces the old one in structureAfter
    // and in the store.
    record.id = setup.paragraph.id;
    std::vector<int> insertedAt;
    CFX_PageObjectCopies inserted;
    for (size_t k = 0; k < texts.size(); ++k) {
        record.objects.push_back(texts[k]);
        record.positions.push_back(textAt[k]);
        record.indices.push_back(textAt[k]);
        // As with the old objects, the record keeps an entry for each text, while the insertion
        // item takes only those found in the list.
        if (textAt[k] != -1) {
            insertedAt.push_back(textAt[k]);
            inserted.push_back(texts[k]->clone());
        }
    }
    result.lastObject = texts.empty() ? nullptr : texts.back();
    result.written.assign(texts.begin(), texts.end());
    result.written.insert(result.written.end(), paths.begin(), paths.end());
    result.insertion = new CFX_TCUndoItem(this, CFX_TCUndoItem::kAdd, nullptr, &insertedAt, nullptr,
        &inserted, result.page, setup.document);

    // A paragraph left without text keeps its former rectangle, since there is no content to
    // measure. Otherwise the edit's content rectangle is the starting value for the recomputation.
    if (record.objects.empty()) {
        record.rect = setup.paragraph.rect;
    } else {
        record.rect = edit ? edit->GetContentRect() : record.objects.front()->bounds();
        RecomputeParagraphRect(record, true);
    }
    ReplaceParagraphById(result.structureAfter, record, record.id);
    RecordObjectPositions(record, 12, result.changesAfter);
}

// Writes all paragraphs to the page lists and the store, then adds one undo group for the whole
// change. Links and paragraph info are read once before and once after, so the group can go both
// ways. The page content itself is generated by FinishEdit afterwards.
void CPDE_CE_ParaRichEdit::WriteBack()
{
    if (m_arrays.empty() || m_paragraphs.empty() || !m_combination)
        return;
    IPDE_PEDocument* doc = m_paragraphs.front().document;
    IPDE_PEPage* firstPage = PageOf(m_paragraphs.front());
    CPDE_CE_Module* module = GetContentEditModule(m_app);
    CPDE_CE_ParaStructStore* store = Store();
    if (!doc || !firstPage || !store)
        return;
    // Reads the info of each page once, however many paragraphs lie on it. A page that can't be
    // read does not stop the others.
    auto infoOf = [&](CPDE_CE_LinUnlinkUndoItem::InfoMap& out) {
        for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs) {
            IPDE_PEPage* page = PageOf(setup);
            if (!page || out.count(page) || !doc->GetPDFDocument())
                continue;
            try {
                qx::contentedit::ReadParaInfoRects(
                    qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), page->GetPageIndex()),
                    out[page]);
            } catch (...) {}
        }
    };
    CPDE_CE_ParaLinks linksBefore;
    store->LoadParagraphLinks(doc, firstPage, linksBefore, false);
    CPDE_CE_LinUnlinkUndoItem::InfoMap infoBefore;
    infoOf(infoBefore);

    std::vector<CPDE_CE_ParaWriteResult> results;
    const size_t count = std::min(m_paragraphs.size(), m_arrays.size());
    for (size_t i = 0; i < count; ++i) {
        CPDE_CE_ParaWriteResult result;
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        // Resolved just before each paragraph is written and not for all in advance, because
        // writing the earlier ones shifts the positions in the list.
        m_arrays[i]->referenceItem = ResolveReferenceItem(i, results);
        WriteBackParagraph(m_paragraphs[i], *m_arrays[i], edit, result);
        results.push_back(std::move(result));
    }

    // True when several paragraphs are edited together. It decides below whether empty paragraphs
    // may stay and whether an undo item for the links is added.
    const bool chain = count > 1;
    bool anyObjects = false;
    for (const CPDE_CE_ParaWriteResult& r : results)
        anyObjects = anyObjects || !r.newRecord.objects.empty();
    for (size_t i = 0; i < results.size(); ++i) {
        CPDE_CE_ParaWriteResult& r = results[i];
        if (!r.page)
            continue;
        // In a chain, an empty paragraph keeps its record as long as some other one has objects,
        // so the chain keeps its members. Of three paragraphs with an empty second one, all three
        // are updated; if all are empty, all are deleted. A single empty paragraph is always
        // deleted, and that deletion joins the changes for redo.
        if ((chain && anyObjects) || !r.newRecord.objects.empty()) {
            store->UpdateParagraph(doc, r.page, r.newRecord);
        } else {
            store->DeleteParagraph(doc, r.page, m_paragraphs[i].paragraph.id);
            r.changesAfter.push_back({3, m_paragraphs[i].paragraph.id, {}});
        }
    }
    // Done before the links and info are read again, so that the state after the change includes
    // the moved blocks.
    std::vector<CPDE_CE_BlockPushStep> pushes = PushBlocksBelow(results);
    CPDE_CE_ParaLinks linksAfter;
    store->LoadParagraphLinks(doc, firstPage, linksAfter, false);
    CPDE_CE_LinUnlinkUndoItem::InfoMap infoAfter;
    infoOf(infoAfter);

    IPDE_Undo* undo = GetUndoInterface(m_app);
    // Without an undo interface nobody takes over the items, so they are released here. The
    // changes to the page stay.
    if (!undo) {
        for (CPDE_CE_ParaWriteResult& r : results) {
            for (IPDE_UndoItem* item :
                std::initializer_list<IPDE_UndoItem*> {r.removal, r.insertion, r.paths, r.tree})
                if (item)
                    item->Release();
        }
        for (CPDE_CE_BlockPushStep& p : pushes)
            for (IPDE_UndoItem* item : p.items)
                item->Release();
        return;
    }
    undo->BeginGroup(doc, m_undoName, 1);
    for (size_t i = 0; i < results.size(); ++i) {
        CPDE_CE_ParaWriteResult& r = results[i];
        if (!r.page)
            continue;
        const std::vector<int> ids {m_paragraphs[i].paragraph.id};
        auto* before = new CPDE_CE_PageParaStructUndoItem(
            m_app, doc, r.page, QStringLiteral("paragraph structure"));
        auto* after = new CPDE_CE_PageParaStructUndoItem(
            m_app, doc, r.page, QStringLiteral("paragraph structure"));
        before->SetUndoActions(&r.structureBefore, r.changesBefore);
        after->SetRedoActions(&r.structureAfter, r.changesAfter);
        before->SetParagraphsToCommit(ids);
        after->SetParagraphsToCommit(ids);
        // The order of adding is the order of redo. The first item carries only the structure for
        // undo and the last only the one for redo, so in both directions the structure is set
        // after the page objects are in place. Paths come before the inserted text because their
        // positions were counted without it.
        undo->AddItem(doc, before, kUndoDocumentStack);
        if (r.removal)
            undo->AddItem(doc, r.removal, kUndoDocumentStack);
        if (r.paths)
            undo->AddItem(doc, r.paths, kUndoDocumentStack);
        if (r.insertion)
            undo->AddItem(doc, r.insertion, kUndoDocumentStack);
        if (r.tree)
            undo->AddItem(doc, r.tree, kUndoDocumentStack);
        undo->AddItem(doc, after, kUndoDocumentStack);
    }
    if (chain) {
        auto* links = new CPDE_CE_LinUnlinkUndoItem(m_app, doc, module, 3);
        links->SetBefore(firstPage, linksBefore, {}, {}, infoBefore);
        links->SetAfter(linksAfter, {}, {}, infoAfter);
        std::vector<int> ids;
        for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs)
            ids.push_back(setup.paragraph.id);
        links->SetParagraphIds(ids);
        undo->AddItem(doc, links, kUndoDocumentStack);
    }
    for (CPDE_CE_BlockPushStep& p : pushes)
        for (IPDE_UndoItem* item : p.items)
            undo->AddItem(doc, item, kUndoDocumentStack);
    undo->EndGroup(doc, kUndoDocumentStack);
}

// Takes the items added by OnAddUndo off the stack, as they refer to edits about to be deleted.
// The stack is touched only if the document is still open, but the list is emptied in either case.
void CPDE_CE_ParaRichEdit::RemoveEditUndoItems()
{
    IPDE_PEDocument* doc = m_paragraphs.empty() ? nullptr : m_paragraphs.front().document;
    IPDE_Undo* undo =
        doc && m_app && m_app->IsDocumentOpen(doc) ? GetUndoInterface(m_app) : nullptr;
    if (undo) {
        for (IPDE_UndoItem* item : m_undoItems)
            undo->RemoveItem(doc, item);
    }
    m_undoItems.clear();
}

void CPDE_CE_ParaRichEdit::ReleaseParagraphs()
{
    for (ParaRichEditArrs* arrs : m_arrays)
        delete arrs;
    m_arrays.clear();
    m_paragraphs.clear();
    m_objectFonts.clear();
    m_documentFontNames.clear();
    m_fontAliases.clear();
    // Deleting the arrays also deleted the carets, and this pointer was one of them.
    m_focusedCaret = nullptr;
}

IFX_Edit* CPDE_CE_ParaRichEdit::GetFocusedEdit() const
{
    return m_combination ? m_combination->GetEdit(unsigned(m_combination->GetFocusIndex()))
                         : nullptr;
}

// Expects the point in page coordinates and compares it with the paragraph boxes grown by 1 unit,
// so a box from 100 to 300 is hit from 99 to 301. Where boxes overlap, the first paragraph wins.
// With no hit the result is null and index is left as it was.
IFX_Edit* CPDE_CE_ParaRichEdit::EditAtPoint(IPDE_PageView* pageView, Point point, int* index)
{
    if (!m_combination || !pageView)
        return nullptr;
    IPDE_PEPage* page = pageView->GetPage();
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        const CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        if (!setup.pageView || setup.pageView->GetPage() != page)
            continue;
        const Rect r = inflated(normalized(m_arrays[i]->paraRect), 1, 1);
        if (point.x >= r.x0 && point.x <= r.x1 && point.y >= r.y0 && point.y <= r.y1) {
            if (index)
                *index = int(i);
            return m_combination->GetEdit(unsigned(i));
        }
    }
    return nullptr;
}

IFX_Edit* CPDE_CE_ParaRichEdit::EditAtDevicePoint(IPDE_PageView* pageView, const QPoint& point)
{
    if (!pageView)
        return nullptr;
    Point p;
    pageView->DevicePointToPage(point.x(), point.y(), &p.x, &p.y);
    return EditAtPoint(pageView, p);
}

// The id is compared together with the page, so a paragraph of another page is not returned for
// this view.
IFX_Edit* CPDE_CE_ParaRichEdit::EditOfParagraph(IPDE_PageView* pageView, int paragraphId)
{
    if (!m_combination || !pageView)
        return nullptr;
    IPDE_PEPage* page = pageView->GetPage();
    for (size_t i = 0; i < m_paragraphs.size(); ++i) {
        const CPDE_CE_ParaEditSetup& setup = m_paragraphs[i];
        if (setup.paragraph.id == paragraphId && PageOf(setup) == page)
            return m_combination->GetEdit(unsigned(i));
    }
    return nullptr;
}

bool CPDE_CE_ParaRichEdit::IsModified() const
{
    if (!m_combination)
        return false;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        if (m_combination->GetEdit(unsigned(i))->IsModified())
            return true;
    }
    return false;
}

bool CPDE_CE_ParaRichEdit::HasSelection() const
{
    if (!m_combination)
        return false;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        if (m_combination->GetEdit(unsigned(i))->IsSelected())
            return true;
    }
    return false;
}

bool CPDE_CE_ParaRichEdit::CanUndoText() const
{
    return m_combination && m_combination->CanUndo();
}

bool CPDE_CE_ParaRichEdit::CanRedoText() const
{
    return m_combination && m_combination->CanRedo();
}

int CPDE_CE_ParaRichEdit::IndexOfParagraph(int paragraphId) const
{
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        if (m_paragraphs[i].paragraph.id == paragraphId)
            return int(i);
    }
    return -1;
}

// An unknown paragraph gives a default rectangle, so callers can't tell it from a stored one of
// the same value.
Rect CPDE_CE_ParaRichEdit::GetParagraphPlate(int paragraphId) const
{
    const int i = IndexOfParagraph(paragraphId);
    return i < 0 ? Rect {} : m_arrays[size_t(i)]->plateRect;
}

// The stored plate is cut to the page box and the caret is clipped to it. The edit's own plate
// rectangle is not changed here.
void CPDE_CE_ParaRichEdit::SetParagraphPlate(int paragraphId, const Rect& rect)
{
    const int i = IndexOfParagraph(paragraphId);
    if (i < 0)
        return;
    ParaRichEditArrs& arrs = *m_arrays[size_t(i)];
    arrs.plateRect = rect.intersected(m_paragraphs[size_t(i)].pageBox);
    if (arrs.caret)
        arrs.caret->SetClipRect(arrs.plateRect);
}

void CPDE_CE_ParaRichEdit::SetParagraphRect(int paragraphId, const Rect& rect)
{
    const int i = IndexOfParagraph(paragraphId);
    if (i >= 0)
        m_arrays[size_t(i)]->paraRect = rect;
}

// Takes the boxes from the present text, so that the frame and the hit test follow its size.
void CPDE_CE_ParaRichEdit::UpdateParagraphRects()
{
    if (!m_combination)
        return;
    for (size_t i = 0; i < m_arrays.size() && int(i) < m_combination->CountEdits(); ++i)
        m_arrays[i]->paraRect = m_combination->GetEdit(unsigned(i))->GetContentRect();
}

void CPDE_CE_ParaRichEdit::CollectEditRects(
    std::vector<Rect>& content, std::vector<Rect>& plates) const
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        IFX_Edit* edit = m_combination->GetEdit(unsigned(i));
        content.push_back(edit->GetContentRect());
        plates.push_back(edit->GetPlateRect());
    }
}

void CPDE_CE_ParaRichEdit::CollectSelections(std::vector<std::pair<int, int>>& out) const
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i) {
        int start = 0;
        int end = 0;
        m_combination->GetEdit(unsigned(i))->GetSel(&start, &end);
        out.emplace_back(start, end);
    }
}

void CPDE_CE_ParaRichEdit::RestoreSelections(const std::vector<std::pair<int, int>>& pairs)
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits() && size_t(i) < pairs.size(); ++i) {
        // Pairs are matched to edits by index, as CollectSelections stored them. An empty one is
        // left out: 2 to 7 is selected again, while 3 to 3 leaves that edit as it is.
        if (pairs[size_t(i)].first != pairs[size_t(i)].second)
            m_combination->GetEdit(unsigned(i))
                ->SetSel(pairs[size_t(i)].first, pairs[size_t(i)].second);
    }
}

void CPDE_CE_ParaRichEdit::SelectAllText()
{
    if (!m_combination)
        return;
    // Each edit is selected from 0 to its end, which -1 stands for, so the selection covers the
    // whole chain.
    for (int i = 0; i < m_combination->CountEdits(); ++i)
        m_combination->GetEdit(unsigned(i))->SetSel(0, -1);
}

void CPDE_CE_ParaRichEdit::ResetAllUndo()
{
    if (!m_combination)
        return;
    for (int i = 0; i < m_combination->CountEdits(); ++i)
        m_combination->GetEdit(unsigned(i))->ResetUndo();
}

// Draws the frames on dc first, then the text, the spelling marks and the caret on device. Without
// a device only the frames are drawn. The result is false only when there are no paragraphs.
bool CPDE_CE_ParaRichEdit::Draw(QPainter* dc, QPainter* device, const QColor& frameColor)
{
    if (m_paragraphs.empty())
        return false;
    for (size_t i = 0; i < m_paragraphs.size() && i < m_arrays.size(); ++i) {
        ParaRichEditArrs& arrs = *m_arrays[i];
        Rect r = arrs.paraRect;
        // A box with height but hardly any width gets a width of 2 units, so that its frame can be
        // seen.
        if (r.height() > 1 && r.width() < 1)
            r.x1 = r.x0 + 2;
        IPDE_PageView* view = m_paragraphs[i].pageView;
        // A box without any size is skipped only when it is the sole paragraph. In a chain it
        // still gets a frame: height 0 becomes 10 and width 0 becomes 6 by the two steps below.
        if (!view || (r.width() <= 0 && r.height() <= 0 && m_paragraphs.size() <= 1))
            continue;
        if (r.height() == 0)
            r = inflated(r, 0, 5);
        if (r.width() == 0)
            r = inflated(r, 3, 0);
        qx::pdfcore::IntRect d;
        if (!view->PageRectToDevice(normalized(r), &d))
            continue;
        qx::pdfcore::IntRect pageRect;
        view->GetPageRect(pageRect);
        // The frame lies one pixel outside the text and is cut off at the edge of the page.
        QRect frame = QRect(d.x0, d.y0, d.width(), d.height()).adjusted(-1, -1, 1, 1);
        frame =
            frame.intersected(QRect(pageRect.x0, pageRect.y0, pageRect.width(), pageRect.height()));
        qx::contentedit::DrawSelectionFrame(dc, frameColor, frame, true);
    }
    Matrix display;
    IPDE_PageView* first = m_paragraphs.front().pageView;
    if (first)
        first->GetDisplayMatrix(display);
    if (!m_combination || !device)
        return true;
    std::vector<Rect> clips;
    for (const CPDE_CE_ParaEditSetup& setup : m_paragraphs)
        clips.push_back(setup.pageBox);
    qx::platform::RenderDevice render(device);
    m_combination->Draw(&render, &display, clips);
    if (IPWL_SpellCheck* checker = GetSpellCheck())
        for (int i = 0; i < m_combination->CountEdits() && i < int(clips.size()); ++i)
            DrawSpellCheckMarks(&render, &display, m_combination->GetEdit(unsigned(i)),
                clips[size_t(i)], {0, 0}, nullptr, checker);
    // Drawn last so that the text does not cover it.
    if (!m_caretSuppressed && m_focusedCaret)
        m_focusedCaret->DrawAppearance(&render, &display);
    return true;
}

// The checker is made on first use and kept. Without an application the result is null and Draw
// leaves out the marks.
IPWL_SpellCheck* CPDE_CE_ParaRichEdit::GetSpellCheck()
{
    if (!m_spellCheck && m_app)
        m_spellCheck = std::make_unique<CPDE_AnnotSpellCheck>(m_app, QStringLiteral("TOUCHUP"));
    return m_spellCheck.get();
}

// Gives the display matrix of the first paragraph's page view, or a default matrix when that view
// can't be used.
PWL_Matrix CPDE_CE_ParaRichEdit::GetWindowMatrix(void* attachedData)
{
    (void)attachedData;
    Matrix m;
    // The caret's timer may fire after the document (and its page views) went.
    if (!m_paragraphs.empty() && m_paragraphs.front().pageView &&
        (!m_app || m_app->IsDocumentOpen(m_paragraphs.front().document)))
        m_paragraphs.front().pageView->GetDisplayMatrix(m);
    return m;
}

QString CPDE_CE_ParaRichEdit::LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index)
{
    (void)edit;
    QString out;
    if (GetFocusedEdit() && m_editing)
        qx::contentedit::GetEditMenuText(m_app, index, out);
    return out;
}

// Answers only whether an edit is open; whether there is a step to undo is told by CanUndoText.
bool CPDE_CE_ParaRichEdit::CanUndo(CPWL_Wnd* edit)
{
    (void)edit;
    return m_combination != nullptr;
}

bool CPDE_CE_ParaRichEdit::CanRedo(CPWL_Wnd* edit)
{
    (void)edit;
    return m_combination != nullptr;
}

void CPDE_CE_ParaRichEdit::Undo(CPWL_Wnd* edit)
{
    (void)edit;
    if (m_combination)
        m_combination->Undo();
}

void CPDE_CE_ParaRichEdit::Redo(CPWL_Wnd* edit)
{
    (void)edit;
    if (m_combination)
        m_combination->Redo();
}

// Called by an edit when its caret moves. The working edit is the one reporting and the focused
// edit the one whose caret is shown. An edit without the focus therefore only refreshes its
// paragraph box and then returns.
void CPDE_CE_ParaRichEdit::OnSetCaret(bool visible, const CFX_FloatPoint& head,
    const CFX_FloatPoint& foot, const CFVT_WordPlace& place)
{
    if (!m_app || !m_app->GetActiveDocument() || !m_combination)
        return;
    const int focus = m_combination->GetFocusIndex();
    const int active = m_combination->GetWorkingIndex();
    IFX_Edit* activeEdit = m_combination->GetEdit(unsigned(active));
    if (!activeEdit || focus < 0 || size_t(focus) >= m_arrays.size())
        return;
    m_focusedCaret = m_arrays[size_t(focus)]->caret;
    if (!m_focusedCaret)
        return;
    if (size_t(active) < m_arrays.size()) {
        Rect content = activeEdit->GetContentRect();
        // Content of at most 1 unit both ways does not replace the box, so an emptied paragraph
        // keeps its last size and can still be hit. Tall but narrow content is widened to 2 units.
        if (content.width() > 1 || content.height() > 1) {
            if (content.width() < 1)
                content.x1 = content.x0 + 2;
            m_arrays[size_t(active)]->paraRect = content;
        }
    }
    if (activeEdit != GetFocusedEdit())
        return;
    CFX_FloatPoint f = foot;
    if (head.y == foot.y) {
        // A caret on an empty line: as high as the line.
        if (IFX_Edit_Iterator* it = activeEdit->GetIterator()) {
            // The iterator is shared with the edit, so its place is saved here and set back once
            // the line was read. An ascent of 9 and a descent of -3 make the caret 12 units high.
            const CFVT_WordPlace old = it->GetAt();
            it->SetAt(place);
            CFVT_LineData line;
            if (it->GetLine(line))
                f.y += line.fLineAscent - line.fLineDescent;
            it->SetAt(old);
        }
    }
    ParaRichEditArrs& arrs = *m_arrays[size_t(focus)];
    arrs.caret->SetClipRect(arrs.paraRect);
    // While text is selected the caret is hidden, even if the edit asks for it.
    arrs.caret->SetCaret(visible && !activeEdit->IsSelected(), head, f);
}

// Puts one step of the working edit on the document's undo stack. The item passed in is not used;
// the new one refers to the edit itself. It is also kept in m_undoItems, so that
// RemoveEditUndoItems can take it off before the edit is deleted.
void CPDE_CE_ParaRichEdit::OnAddUndo(IFX_Edit_UndoItem* item)
{
    (void)item;
    if (!m_combination || !m_editing || m_paragraphs.empty())
        return;
    IFX_Edit* edit = m_combination->GetEdit(unsigned(m_combination->GetWorkingIndex()));
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!edit || !undo)
        return;
    auto* undoItem =
        new CPDE_CE_ParaUndoItem(m_app, edit, m_undoName, m_paragraphs.front().pageView);
    undo->AddItem(m_paragraphs.front().document, undoItem, 0);
    m_undoItems.push_back(undoItem);
}

// The form for a step of the whole combination: a single item covers all its edits and notes which
// one had the focus.
void CPDE_CE_ParaRichEdit::OnAddUndo()
{
    if (!m_combination || !m_editing || m_paragraphs.empty())
        return;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    if (!undo)
        return;
    auto* undoItem = new CPDE_CE_ParaCombinationUndoItem(m_app, m_undoName);
    undoItem->SetChain(m_combination, m_combination->GetFocusIndex());
    undo->AddItem(m_paragraphs.front().document, undoItem, 0);
    m_undoItems.push_back(undoItem);
}
