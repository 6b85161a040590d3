/*
 * Takes page design changes back and applies them again on an open document. One item owns a list
 * of records, runs their Undo last to first and their Redo first to last, then refreshes the
 * views. Records of page objects parse the page, move objects between its list and their own
 * storage by index, and hand the page to FinishOpenPage. Annotation records find their targets by
 * dictionary, and the remaining ones swap kept values with live dictionaries. Because stored state
 * changes sides on each run, undo and redo must alternate, starting with undo.
 */
#include "pagedesign/pd_undo.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_page_content.h"
#include "pdfcore/object_copier.h"
#include "ui/progress.h"

#include <algorithm>

namespace {

using qx::pdfcore::Object;

// Reads the page anew for each call, so a record never holds on to a parsed page between undo and
// redo. The result is null without a document, without its PDF or when parsing fails; callers then
// return with their stored objects untouched.
std::unique_ptr<CPDE_PDPageContent> preparePage(IPDE_PEDocument* document, int pageIndex)
{
    qx::pdfcore::Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf)
        return nullptr;
    auto content = std::make_unique<CPDE_PDPageContent>(*pdf, pageIndex);
    if (!content->Parse())
        return nullptr;
    return content;
}

// A null object stands for a missing page, annotation or core object, so callers test one result.
Object annotDictAt(IPDE_PEPage* page, int index)
{
    CReader_Annot* annot = page ? page->GetAnnot(index) : nullptr;
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    return core ? core->dictionary() : Object();
}

// Matching by dictionary still finds the annotation after others have been added or deleted and
// its index has shifted. Without a match nothing happens.
void deleteAnnotByDict(IPDE_PEPage* page, const Object& dict)
{
    if (!page || dict.isNull())
        return;
    if (CReader_Annot* annot = page->FindAnnotByDict(dict))
        page->DeleteAnnot(annot);
}

// A copy of a direct value (arrays and dictionaries copied, references kept).
Object keep(const Object& value)
{
    if (value.isNull())
        return {};
    if (!value.belongsToDocument())
        return value;
    // The kept value has to be separate from the live one, or a later edit of the array in the
    // document would change the saved state too.
    return qx::pdfcore::cloneDirect(value.document(), value);
}

// Exchanges dict[key] with the kept value.
void swapEntry(Object dict, const char* key, Object& kept)
{
    if (!dict.isDictionary())
        return;
    // The current value is copied before the entry is overwritten or removed. Null means that the
    // key was absent: if /Matrix was added by a move, undo removes it and keeps the added value,
    // and redo sets it again.
    Object current = keep(dict.get(key));
    if (kept.isNull())
        dict.remove(key);
    else
        dict.set(key, kept);
    kept = current;
}

}  // namespace

// ---- the item ----

CPDE_PDUndoMgr::CPDE_PDUndoMgr(IPDE_PEDocument* document, const QString& name)
    : m_name(name)
    , m_document(document)
{}

// Private, so an item has to be created on the heap and ends through Release or Delete, taking its
// records with it.
CPDE_PDUndoMgr::~CPDE_PDUndoMgr()
{
    for (CPDE_PDUndoLisener* record : m_records)
        delete record;
}

void CPDE_PDUndoMgr::AddRecord(CPDE_PDUndoLisener* record)
{
    if (record)
        m_records.push_back(record);
}

void CPDE_PDUndoMgr::Undo()
{
    CPDE_PDUndoContext context {m_document};
    // Newest change first: a later record took its indexes on a page that the earlier ones had
    // already altered, so those changes must still be in place when it runs.
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        (*it)->Undo(context);
    qx::pagedesign::RefreshDocumentViews(m_document, true);
}

void CPDE_PDUndoMgr::Redo()
{
    CPDE_PDUndoContext context {m_document};
    // Recording order, so that each record finds the page as the records before it left it.
    for (CPDE_PDUndoLisener* record : m_records)
        record->Redo(context);
    qx::pagedesign::RefreshDocumentViews(m_document, true);
}

QString& CPDE_PDUndoMgr::GetName(QString& out)
{
    out = m_name;
    return out;
}

// The item is gone after this call and must not be used again.
void CPDE_PDUndoMgr::Release()
{
    delete this;
}

void CPDE_PDUndoMgr::Rollback(IPDE_App* app)
{
    // The progress window is optional: without an application or a UI manager the records are
    // undone all the same.
    IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
    IReader_UIProgress* progress = ui ? ui->CreateProgress(app->GetMainWindowHandle(), 1) : nullptr;
    const int n = int(m_records.size());
    if (progress) {
        progress->SetText(CPDE_PDStringLoader(app).LoadText(4534));
        progress->SetRange(0, n);
    }
    CPDE_PDUndoContext context {m_document};
    for (int i = 0; i < n; ++i) {
        // The position counts down: with 3 records it shows 3, 2, 1.
        if (progress)
            progress->SetPos(n - i);
        m_records[size_t(i)]->Undo(context);
    }
    qx::pagedesign::RefreshDocumentViews(m_document, false);
    if (ui && progress)
        ui->DestroyProgress(progress);
}

// ---- inserted objects ----

CPDE_PDInsertUndoLisener::CPDE_PDInsertUndoLisener(IPDE_PEDocument* document, int pageIndex)
    : m_document(document)
    , m_pageIndex(pageIndex)
{}

void CPDE_PDInsertUndoLisener::RecordObject(
    const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    m_indexes.push_back(qx::pagedesign::IndexOfObject(list, object));
}

void CPDE_PDInsertUndoLisener::RecordAdded(
    const CPDE_PDPageContent& page, const qx::pdfcore::PageObject* object)
{
    const int index = qx::pagedesign::IndexOfObject(page.Objects(), object);
    const int unread = page.UnreadIndex();
    // A page that has been read has a negative UnreadIndex, and the list index is final. Otherwise
    // an object behind the unread mark is stored as its negated distance from it, because the
    // number of the page's own objects is not known yet: mark 2 and index 4 give -2.
    m_indexes.push_back(unread < 0 || index < unread ? index : -(index - unread));
}

void CPDE_PDInsertUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    std::unique_ptr<CPDE_PDPageContent> page = preparePage(m_document, m_pageIndex);
    if (!page)
        return;
    // Places after the page's own objects: the recorded ones are the page's last.
    const int after =
        int(std::count_if(m_indexes.begin(), m_indexes.end(), [](int i) { return i < 0; }));
    // Turns negative places into real indexes, counted from the end of the list while the inserted
    // objects are still on the page. With 10 objects and 2 recorded behind the page's own, -1
    // becomes 8 and -2 becomes 9. Afterwards no index is negative, so later undos skip this.
    for (int& index : m_indexes)
        if (index < 0)
            index = page->Objects().count() - after + (-index - 1);
    m_clones.clear();
    // Each removal moves the following objects down by one, hence the minus i: indexes 0, 8, 9 are
    // detached at 0, 7, 7. This relies on ascending indexes. A failed detach still stores a null,
    // which keeps clones and indexes paired.
    for (size_t i = 0; i < m_indexes.size(); ++i)
        m_clones.push_back(qx::pagedesign::DetachFormObject(*page, m_indexes[i] - int(i)));
    qx::pagedesign::FinishOpenPage(m_document, *page);
}

void CPDE_PDInsertUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    std::unique_ptr<CPDE_PDPageContent> page = preparePage(m_document, m_pageIndex);
    if (!page)
        return;
    // Ascending insertion at the full indexes, without correction, since the earlier objects are
    // already back in place. Ownership passes to the page.
    for (size_t i = 0; i < m_clones.size() && i < m_indexes.size(); ++i)
        if (m_clones[i])
            qx::pagedesign::AttachObject(*page, m_indexes[i], std::move(m_clones[i]));
    qx::pagedesign::FinishOpenPage(m_document, *page);
    m_clones.clear();
}

// ---- inserted annotations ----

CPDE_PDAnnotInsertUndoLisener::CPDE_PDAnnotInsertUndoLisener(IPDE_PEPage* page)
    : m_page(page)
{}

void CPDE_PDAnnotInsertUndoLisener::RecordAnnot(int index)
{
    const Object dict = annotDictAt(m_page, index);
    // Skipping both lists together keeps them parallel; Redo pairs them by position.
    if (dict.isNull())
        return;
    m_dicts.push_back(dict);
    m_indexes.push_back(index);
}

void CPDE_PDAnnotInsertUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    for (const Object& dict : m_dicts)
        deleteAnnotByDict(m_page, dict);
}

void CPDE_PDAnnotInsertUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    for (size_t i = 0; i < m_dicts.size() && m_page; ++i)
        m_page->AddAnnotDict(m_dicts[i], m_indexes[i]);
}

// ---- removed objects ----

CPDE_PDObjRemoveUndoLisener::CPDE_PDObjRemoveUndoLisener(IPDE_PEDocument* document, int pageIndex)
    : m_document(document)
    , m_pageIndex(pageIndex)
{}

void CPDE_PDObjRemoveUndoLisener::RecordObject(
    const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    const int index = qx::pagedesign::IndexOfObject(list, object);
    if (index < 0 || !object)
        return;
    // Earlier recorded objects are already gone from the list, so their number is added to get the
    // index on the untouched page. Removing objects 2 and 5 finds the second one at 4, and 4 + 1
    // gives 5.
    m_indexes.push_back(index + int(m_indexes.size()));
    m_clones.push_back(qx::pagedesign::CloneWithArtifactMark(*object));
}

void CPDE_PDObjRemoveUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    std::unique_ptr<CPDE_PDPageContent> page = preparePage(m_document, m_pageIndex);
    if (!page)
        return;
    // Lowest index first, so every object before the insertion point is back when an index is
    // used.
    for (size_t i = 0; i < m_clones.size() && i < m_indexes.size(); ++i)
        if (m_clones[i])
            qx::pagedesign::AttachObject(*page, m_indexes[i], std::move(m_clones[i]));
    qx::pagedesign::FinishOpenPage(m_document, *page);
    m_clones.clear();
}

void CPDE_PDObjRemoveUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    std::unique_ptr<CPDE_PDPageContent> page = preparePage(m_document, m_pageIndex);
    if (!page)
        return;
    m_clones.clear();
    // The indexes refer to the full page, so each is lowered by the number of objects taken out
    // before it: 2 and 5 are detached at 2 and 4.
    for (size_t i = 0; i < m_indexes.size(); ++i)
        if (auto clone = qx::pagedesign::DetachFormObject(*page, m_indexes[i] - int(i)))
            m_clones.push_back(std::move(clone));
    qx::pagedesign::FinishOpenPage(m_document, *page);
}

// ---- removed annotations ----

CPDE_PDAnnotRemoveUndoLisener::CPDE_PDAnnotRemoveUndoLisener(IPDE_PEPage* page)
    : m_page(page)
{}

void CPDE_PDAnnotRemoveUndoLisener::RecordAnnot(int index)
{
    const Object dict = annotDictAt(m_page, index);
    if (dict.isNull())
        return;
    m_dicts.push_back(dict);
    m_indexes.push_back(index);
}

void CPDE_PDAnnotRemoveUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    // Last removed goes back first, which suits indexes taken just before each removal. From A, B,
    // C, removing B and then C records 1 and 1; undo inserts C at 1, then B at 1, and the order is
    // A, B, C again.
    for (size_t i = m_dicts.size(); i-- > 0 && m_page;)
        m_page->AddAnnotDict(m_dicts[i], m_indexes[i]);
}

void CPDE_PDAnnotRemoveUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    for (const Object& dict : m_dicts)
        deleteAnnotByDict(m_page, dict);
}

// ---- replaced objects ----

CPDE_PDUpdateUndoLisener::CPDE_PDUpdateUndoLisener(IPDE_PEDocument* document, int pageIndex)
    : m_document(document)
    , m_pageIndex(pageIndex)
{}

void CPDE_PDUpdateUndoLisener::RecordBefore(
    const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    Pair pair;
    pair.before = object ? qx::pagedesign::IndexOfObject(list, object) : -1;
    if (object)
        pair.stored = qx::pagedesign::CloneWithArtifactMark(*object);
    // Opens a new pair that the next RecordAfter completes, so the two calls must alternate. A
    // pair with before at -1 and no clone describes a pure insertion.
    m_pairs.push_back(std::move(pair));
}

void CPDE_PDUpdateUndoLisener::RecordAfter(
    const qx::pdfcore::PageObjectList& list, const qx::pdfcore::PageObject* object)
{
    // Without a preceding RecordBefore the new pair keeps before at -1 and counts as an insertion.
    if (m_pairs.empty())
        m_pairs.emplace_back();
    m_pairs.back().after = object ? qx::pagedesign::IndexOfObject(list, object) : -1;
}

// Each pair stores whichever version is not on the page. With before 3 and after 7, undo takes the
// new object out at 7, puts the old one in at 3 and keeps the new one; redo does the reverse.
void CPDE_PDUpdateUndoLisener::exchange(bool undo)
{
    std::unique_ptr<CPDE_PDPageContent> page = preparePage(m_document, m_pageIndex);
    if (!page)
        return;
    const int n = int(m_pairs.size());
    for (int k = 0; k < n; ++k) {
        // Undo walks the pairs backwards because later indexes include the effect of earlier
        // changes.
        Pair& pair = m_pairs[size_t(undo ? n - 1 - k : k)];
        const int takeAt = undo ? pair.after : pair.before;
        const int putAt = undo ? pair.before : pair.after;
        std::unique_ptr<qx::pdfcore::PageObject> held;
        if (takeAt != -1) {
            held = qx::pagedesign::DetachFormObject(*page, takeAt);
            // If the object cannot be taken out, the stored one stays where it is; inserting it
            // would put both versions on the page.
            if (!held)
                continue;
        }
        if (pair.stored)
            qx::pagedesign::AttachObject(*page, putAt, std::move(pair.stored));
        // Becomes null when nothing was taken out, so the opposite run then only removes.
        pair.stored = std::move(held);
    }
    qx::pagedesign::FinishOpenPage(m_document, *page);
}

void CPDE_PDUpdateUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    exchange(true);
}

void CPDE_PDUpdateUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    exchange(false);
}

// ---- replaced or moved annotations ----

CPDE_PDAnnotUpdateUndoLisener::CPDE_PDAnnotUpdateUndoLisener(IPDE_PEPage* page)
    : m_page(page)
{}

Object CPDE_PDAnnotUpdateUndoLisener::dictAt(int index) const
{
    return annotDictAt(m_page, index);
}

void CPDE_PDAnnotUpdateUndoLisener::RecordBefore(int index, bool replace)
{
    m_beforeIndex = index;
    if (index < 0)
        return;
    m_replace = replace;
    m_beforeDict = dictAt(index);
    // Geometry mode changes entries inside a dictionary that stays in use, so the old values are
    // copied here, before the move. Replace mode needs only the dictionary itself.
    if (!replace && m_beforeDict.isDictionary()) {
        m_rect = keep(m_beforeDict.get("Rect"));
        const Object normal = m_beforeDict.get("AP").get("N");
        m_bbox = keep(normal.get("BBox"));
        m_matrix = keep(normal.get("Matrix"));
    }
}

void CPDE_PDAnnotUpdateUndoLisener::RecordAfter(int index)
{
    m_afterIndex = index;
    if (index >= 0)
        m_afterDict = dictAt(index);
}

// Undo passes the after state to find and the before state to restore; Redo passes them the other
// way round. In replace mode a null `findBy` deletes nothing and a null `dict` adds nothing, which
// covers annotations that exist on one side only.
void CPDE_PDAnnotUpdateUndoLisener::apply(const Object& findBy, const Object& dict, int index)
{
    if (!m_page)
        return;
    CReader_Annot* annot = findBy.isNull() ? nullptr : m_page->FindAnnotByDict(findBy);
    if (m_replace) {
        if (annot)
            m_page->DeleteAnnot(annot);
        if (!dict.isNull())
            m_page->AddAnnotDict(dict, index);
        return;
    }
    if (!dict.isDictionary())
        return;
    // The geometry is swapped before the annotation is deleted and added again, so the dictionary
    // already carries the restored values when AddAnnotDict receives it.
    swapEntry(dict, "Rect", m_rect);
    const Object normal = dict.get("AP").get("N");
    swapEntry(normal, "BBox", m_bbox);
    swapEntry(normal, "Matrix", m_matrix);
    if (annot)
        m_page->DeleteAnnot(annot);
    m_page->AddAnnotDict(dict, index);
}

void CPDE_PDAnnotUpdateUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    apply(m_afterDict, m_beforeDict, m_beforeIndex);
}

void CPDE_PDAnnotUpdateUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    apply(m_beforeDict, m_afterDict, m_afterIndex);
}

// ---- optional-content usage ----

CPDE_PDUpdateOCGUndoLisener::CPDE_PDUpdateOCGUndoLisener(const Object& group)
    : m_group(group)
{
    const Object usage = group.get("Usage");
    // The names are read at construction, so the record must be created before the update changes
    // the group.
    m_subtype = usage.get("PageElement").get("Subtype").toName();
    m_printState = usage.get("Print").get("PrintState").toName();
    m_viewState = usage.get("View").get("ViewState").toName();
}

void CPDE_PDUpdateOCGUndoLisener::exchange()
{
    const Object usage = m_group.get("Usage");
    // Writes the kept name and keeps the one it replaced, so the same exchange undoes and redoes.
    // A usage dictionary that is absent is skipped, not created.
    auto swapName = [](Object dict, const char* key, std::string& kept) {
        if (!dict.isDictionary())
            return;
        const std::string current = dict.get(key).toName();
        dict.set(key, Object::name(kept));
        kept = current;
    };
    swapName(usage.get("PageElement"), "Subtype", m_subtype);
    if (usage.get("Print").isDictionary())
        swapName(usage.get("Print"), "PrintState", m_printState);
    if (usage.get("View").isDictionary())
        swapName(usage.get("View"), "ViewState", m_viewState);
}

void CPDE_PDUpdateOCGUndoLisener::Undo(CPDE_PDUndoContext& context)
{
    (void)context;
    exchange();
}

void CPDE_PDUpdateOCGUndoLisener::Redo(CPDE_PDUndoContext& context)
{
    (void)context;
    exchange();
}

// ---- settings stream and date of a form ----

CPDE_PDUpdateFormDictLisener::CPDE_PDUpdateFormDictLisener(const Object& formDict)
    : m_form(formDict)
{
    // Reads the old settings and date, so this record too must exist before the form is updated.
    const Object compound = formDict.get("PieceInfo").get("ADBE_CompoundType");
    m_settings = compound.get("DocSettings");
    m_lastModified = qx::pdfcore::copyScalar(compound.get("LastModified"));
}

void CPDE_PDUpdateFormDictLisener::exchange(CPDE_PDUndoContext& context)
{
    Object compound = m_form.get("PieceInfo").get("ADBE_CompoundType");
    if (!compound.isDictionary())
        return;
    qx::pdfcore::Document* pdf = context.document ? context.document->GetPDFDocument() : nullptr;
    const Object current = compound.get("DocSettings");
    // A numbered object is put back as a reference, since a PDF stream must be an indirect object
    // and cannot sit directly in a dictionary. Other values are set as they are.
    if (pdf && m_settings.objectNumber() > 0)
        compound.set("DocSettings", Object::reference(*pdf, m_settings.objectNumber()));
    else if (!m_settings.isNull())
        compound.set("DocSettings", m_settings);
    m_settings = current;
    // The form's present date is copied before the kept one overwrites it, ready for the opposite
    // run.
    const Object read = qx::pdfcore::copyScalar(m_form.get("LastModified"));
    if (!m_lastModified.isNull()) {
        Object form = m_form;
        form.set("LastModified", m_lastModified);
        // The restored date goes into both the form and its compound entry, so that the two agree.
        compound.set("LastModified", m_lastModified);
    }
    m_lastModified = read;
}

void CPDE_PDUpdateFormDictLisener::Undo(CPDE_PDUndoContext& context)
{
    exchange(context);
}

void CPDE_PDUpdateFormDictLisener::Redo(CPDE_PDUndoContext& context)
{
    exchange(context);
}
