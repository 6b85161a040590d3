/*
 * Holds one page of an open document: loads it on demand, wraps its annotations in reader objects,
 * and keeps their order, focus, tab order and views in step. Two lists run side by side:
 * m_annotList has the core annotations, m_annots the reader objects that the handler manager makes
 * for them or for XFA widgets. GetPDFPage leads to LoadPage, which builds the core list and has
 * LoadAnnots wrap what is not wrapped yet; adding, importing and attaching feed the same two
 * lists. Code that changes m_annots calls annotsChanged afterwards, because FindAnnotByDict caches
 * positions in it.
 */
#include "document/page_impl.h"
#include "host/reader_interform.h"

#include "document/annot.h"
#include "document/annot_iterator.h"
#include "document/core_annot.h"
#include "document/document_impl.h"
#include "host/app.h"
#include "host/handlers.h"
#include "host/host_services.h"
#include "host/page_view.h"
#include "pdfcore/boundary.h"
#include "pdfcore/object_identity.h"
#include "pdfcore/page.h"
#include "viewer/text_page.h"

#include <algorithm>
#include <unordered_set>

using qx::pdfcore::Object;

namespace {

bool isWidget(CReader_Annot* annot)
{
    return annot->GetSubtype() == "Widget";
}

bool matches(CReader_Annot* annot, const QByteArray* subtype)
{
    return !subtype || annot->GetSubtype() == *subtype;
}

// Erases the first occurrence only. An absent item leaves the vector as it was, so callers need
// not check first.
template <typename T> bool removeOne(std::vector<T*>& v, T* item)
{
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

}  // namespace

CPE_PageImpl::CPE_PageImpl(CPE_DocumentImpl* doc, int pageIndex)
    : m_doc(doc)
    , m_pageIndex(pageIndex)
{}

CPE_PageImpl::~CPE_PageImpl()
{
    if (IsXFAPage() || m_annotList) {
        CReader_AnnotIteratorEx it(this, 0, 0, 0);
        int pos = -1;
        // The objects are gathered before the first is released, so that the iterator does not
        // step over a freed one.
        std::vector<CReader_Annot*> order;
        while (CReader_Annot* a = it.Next(&pos))
            order.push_back(a);
        CReader_AnnotHandlerMgr* mgr = handlerMgr();
        for (CReader_Annot* a : order) {
            // The document's raw pointers are cleared directly, so its focus and capture setters
            // are not run while the page is being torn down.
            if (m_doc->m_focusAnnot == a)
                m_doc->m_focusAnnot = nullptr;
            if (m_doc->m_activeAnnot == a)
                m_doc->m_activeAnnot = nullptr;
            if (m_doc->m_captureObject == a)
                m_doc->m_captureObject = nullptr;
            removeOne(m_doc->m_selectedAnnots, a);
            forgetInViews(a);
            if (mgr)
                mgr->ReleaseAnnotObject(a);
            else
                delete a;
        }
    }
    m_annots.clear();
    annotsChanged();
    m_widgets.clear();
    m_focusAnnot = nullptr;
    // The core list goes after the reader objects that refer to its entries, and before the pages
    // it was built from.
    delete m_annotList;
    delete m_page;
    delete m_lightPage;
}

// Null when there is no application. Creating an object then fails, and releasing one falls back
// to plain delete.
CReader_AnnotHandlerMgr* CPE_PageImpl::handlerMgr() const
{
    IPDE_App* app = m_doc->GetApp();
    return app ? app->GetAnnotHandlerMgr() : nullptr;
}

IPDE_PEDocument* CPE_PageImpl::GetDocument()
{
    return m_doc;
}

// ---- Page and content ----

CPE_CorePage* CPE_PageImpl::GetPDFPage()
{
    if (IsXFAPage())
        return nullptr;
    // A failed load leaves m_page null, so the next call tries again; the failure is not
    // remembered.
    return m_page ? m_page : LoadPage();
}

CPE_CorePage* CPE_PageImpl::LoadPage()
{
    delete m_page;
    m_page = nullptr;
    // The old page is already gone at this point, so a provider that refuses leaves the page
    // unloaded.
    if (IInner_ContentProvider* handler = m_doc->GetContentHandler()) {
        if (!handler->CanLoadPage(m_doc, m_pageIndex))
            return nullptr;
    }
    qx::pdfcore::Document* pdf = m_doc->GetPDFDocument();
    if (!pdf)
        return nullptr;
    // A page the core cannot read stays unloaded: it draws as empty, and the document tells
    // the user once.
    qx::pdfcore::clearBoundaryError();
    // The index is checked inside the guarded call because counting the pages also goes through
    // the core. The nullptr in front is the result when the core fails.
    m_page = qx::pdfcore::coreCall<CPE_CorePage*>(nullptr, [&]() -> CPE_CorePage* {
        if (m_pageIndex < 0 || m_pageIndex >= pdf->pageCount())
            return nullptr;
        const Object dict = qx::pdfcore::pageDictionary(*pdf, m_pageIndex);
        return dict.isDictionary() ? new CPE_CorePage(*pdf, m_pageIndex, dict) : nullptr;
    });
    // A list that ImportAnnotDict made earlier is kept, since reader objects already refer to its
    // entries.
    if (m_page && !m_annotList)
        m_annotList = qx::pdfcore::coreCall<CPE_CoreAnnotList*>(
            nullptr, [&] { return new CPE_CoreAnnotList(*m_page); });
    if (m_page) {
        qx::pdfcore::coreRun([&] { LoadAnnots(); });
        if (CReader_InterForm* form = m_doc->GetReaderInterForm())
            qx::pdfcore::coreRun([&] { form->RepairFieldsArray(m_page); });
    }
    // Looks at the error left by the guarded calls above, not only at m_page, so a page that did
    // load can still be reported as damaged.
    if (!qx::pdfcore::lastBoundaryError().isEmpty()) {
        qx::pdfcore::clearBoundaryError();
        m_doc->ReportDamagedPage();
    }
    return m_page;
}

IReader_TextPage* CPE_PageImpl::GetTextPage()
{
    // A facade renumbered by a page move makes the text of its new place.
    if (m_textPage && m_textPageIndex == m_pageIndex)
        return m_textPage.get();
    qx::pdfcore::Document* pdf = m_doc ? m_doc->GetPDFDocument() : nullptr;
    if (!pdf || !GetPDFPage())
        return nullptr;
    ParsePage();
    // Replacing the text page frees the previous one, so a pointer from an earlier call must not
    // be kept across a renumbering.
    m_textPage.reset(CreateTextPage(*pdf, m_pageIndex));
    m_textPageIndex = m_pageIndex;
    return m_textPage.get();
}

// Returns 1 only to the call that does the parsing. A 0 means either that the page was parsed
// before or that it cannot be loaded.
BOOL CPE_PageImpl::ParsePage()
{
    if (m_parsed || !GetPDFPage())
        return 0;
    // Set before the events fire, so that a listener calling back into ParsePage or GetTextPage
    // does not fire them again.
    m_parsed = 1;
    if (IPE_HostEvents* events = qx::host::HostEvents(m_doc ? m_doc->GetApp() : nullptr)) {
        events->FirePageWillLoad(this, 0);
        events->FirePageLoaded(this, 0);
    }
    return 1;
}

BOOL CPE_PageImpl::IsXFAPage()
{
    // The type belongs to the document, so all its pages give the same answer.
    return m_doc->GetXFAType() == 1;
}

void* CPE_PageImpl::GetXFAPage()
{
    if (!IsXFAPage())
        return nullptr;
    if (!m_xfaPage)
        m_xfaPage = CreateXFAPage();
    return m_xfaPage;
}

// The object goes into m_annots alone; this method adds no core annotation, tab position or
// modified flag.
CReader_Annot* CPE_PageImpl::AddXFAWidgetAnnot(void* widget)
{
    CReader_AnnotHandlerMgr* mgr = handlerMgr();
    CReader_Annot* annot = mgr ? mgr->CreateXFAAnnotObject(widget, this) : nullptr;
    if (annot) {
        m_annots.push_back(annot);
        annotsChanged();
    }
    return annot;
}

// ---- Wrapping the annotation list ----

int CPE_PageImpl::LoadAnnots()
{
    if (!m_annotList)
        return 1;
    // Annotations wrapped before (imported or attached ones) keep their objects.
    std::unordered_set<const CPE_CoreAnnot*> wrapped;
    for (CReader_Annot* a : m_annots)
        wrapped.insert(a->GetPDFAnnot());
    for (int i = 0; i < m_annotList->Count(); ++i) {
        CPE_CoreAnnot* core = m_annotList->GetAt(i);
        // The list position doubles as the insert position, which restores page order around
        // earlier imports. With core list A, B, C, X and only X wrapped, inserting at 0, 1 and 2
        // turns X into A, X, then A, B, X, then A, B, C, X.
        if (!wrapped.count(core))
            CreateAnnotObject(core, i);
    }
    // Runs after the wrapping loop, so a handler can already find the page's other objects.
    // Objects wrapped earlier get the call too.
    if (CReader_AnnotHandlerMgr* mgr = handlerMgr()) {
        // Numbered across pages, so that what a handler keeps for one pass is never taken for
        // another's.
        static int passes = 0;
        // The counter wraps to 1, not 0, because m_loadPass is 0 whenever no pass is running.
        m_loadPass = passes = passes == INT32_MAX ? 1 : passes + 1;
        CReader_AnnotIteratorEx it(this, 0, 0, 0);
        int pos = -1;
        while (CReader_Annot* a = it.Next(&pos))
            mgr->OnAnnotLoaded(a);
        m_loadPass = 0;
    }
    return 1;
}

CReader_Annot* CPE_PageImpl::CreateAnnotObject(CPE_CoreAnnot* coreAnnot, int index)
{
    CReader_AnnotHandlerMgr* mgr = handlerMgr();
    if (!mgr)
        return nullptr;
    CReader_Annot* annot = mgr->CreateAnnotObject(coreAnnot, this);
    if (!annot)
        return nullptr;
    // The object list can be shorter than the core list when a handler made no object. If core
    // entries 0 and 1 got none, entry 2 arrives with an empty m_annots; 2 is greater than 0, so it
    // is appended.
    if (index < 0 || index > CountAnnots())
        m_annots.push_back(annot);
    else
        m_annots.insert(m_annots.begin() + index, annot);
    annotsChanged();
    // A new widget goes last in the tab order: with three widgets present it gets 4.
    if (coreAnnot && coreAnnot->subtype() == "Widget")
        SetAnnotTabOrder(annot, static_cast<int>(m_widgets.size()) + 1);
    return annot;
}

// ---- Adding ----

CReader_Annot* CPE_PageImpl::insertAnnotDict(const Object& dict, int position)
{
    qx::pdfcore::Document* pdf = m_doc->GetPDFDocument();
    if (!pdf || !m_annotList)
        return nullptr;
    Object annotDict = dict;
    // A direct dictionary is first made an indirect object of the document, so that the core
    // annotation refers to a numbered object.
    if (!annotDict.isIndirect())
        annotDict = Object::addIndirect(*pdf, dict);
    auto* core = new CPE_CoreAnnot(annotDict);
    // From here on the core annotation belongs to the list, and is not freed with its reader
    // object.
    m_annotList->Insert(position, core);
    // Null when no handler makes an object. The core annotation stays in the list even so, and the
    // page is still marked as modified.
    CReader_Annot* annot = CreateAnnotObject(core, position);
    if (core->subtype() == "Widget")
        m_widgetsModified = 1;
    else
        m_annotsModified = 1;
    if (annot) {
        if (CReader_AnnotHandlerMgr* mgr = handlerMgr())
            mgr->OnAnnotAdded(annot);
    }
    return annot;
}

CReader_Annot* CPE_PageImpl::AddAnnot(const QByteArray& subtype, const Object& dict, int index)
{
    (void)subtype;  // the dictionary's own /Subtype decides
    if (!dict.isDictionary() || !GetPDFPage())
        return nullptr;
    const int size = m_annotList->Count();
    // Any index outside the list means the end. With four annotations, 4, 5 and -1 all give
    // position 4.
    const int position = index >= 0 && index <= size ? index : size;
    return insertAnnotDict(dict, position);
}

CReader_Annot* CPE_PageImpl::AddAnnotDict(const Object& dict, int index)
{
    if (!dict.isDictionary())
        return nullptr;
    return AddAnnot(QByteArray::fromStdString(dict.get("Subtype").toName()), dict, index);
}

CReader_Annot* CPE_PageImpl::CreateAnnot(const QByteArray& subtype, const qx::pdfcore::Rect& rect)
{
    qx::pdfcore::Document* pdf = m_doc->GetPDFDocument();
    if (!pdf || !GetPDFPage())
        return nullptr;
    // Room for the keys a new comment gets (author, dates, name, colour, appearance, ...).
    Object dict = Object::newDictionary(*pdf, 20);
    dict.set("Rect", Object::realArray(*pdf, {rect.x0, rect.y0, rect.x1, rect.y1}));
    dict.set("Subtype", Object::name(subtype.toStdString()));
    // m_page is set here, because the GetPDFPage check above succeeded.
    dict.set("P", m_page->dictionary());
    return AddAnnot(subtype, dict, -1);
}

// Adds an annotation without loading the page in full: a light page, made once from the page
// dictionary, is enough to build the core list. A later LoadPage keeps that list and wraps the
// remaining entries.
CReader_Annot* CPE_PageImpl::ImportAnnotDict(const Object& dict)
{
    qx::pdfcore::Document* pdf = m_doc->GetPDFDocument();
    if (!dict.isDictionary() || !pdf)
        return nullptr;
    if (!m_lightPage) {
        const Object pageDict = qx::pdfcore::coreCall(Object(), [&] {
            return m_pageIndex >= 0 && m_pageIndex < pdf->pageCount()
                ? qx::pdfcore::pageDictionary(*pdf, m_pageIndex)
                : Object();
        });
        if (!pageDict.isDictionary())
            return nullptr;
        m_lightPage = new CPE_CorePage(*pdf, m_pageIndex, pageDict);
    }
    if (!m_annotList)
        m_annotList = new CPE_CoreAnnotList(*m_lightPage);
    // Skips AddAnnot, which would load the page through GetPDFPage.
    return insertAnnotDict(dict, m_annotList->Count());
}

// ---- Attaching, moving, deleting ----

void CPE_PageImpl::setModifiedFor(CReader_Annot* annot)
{
    if (isWidget(annot))
        m_widgetsModified = 1;
    else
        m_annotsModified = 1;
}

void CPE_PageImpl::forgetInViews(CReader_Annot* annot)
{
    // A copy: a leave may make a view of this page go.
    const std::vector<IPDE_PageView*> views = m_pageViews;
    // The copy holds raw pointers, so each view is looked up in the current list before it is
    // called.
    for (IPDE_PageView* pv : views)
        if (HasPageView(pv))
            pv->ForgetObject(static_cast<CDataType*>(annot));
}

void CPE_PageImpl::AttachAnnot(CReader_Annot* annot)
{
    if (!annot)
        return;
    CPE_CoreAnnot* core = annot->GetPDFAnnot();
    if (core) {
        // Loading must come before the core annotation is inserted. Otherwise LoadAnnots could
        // find it in the list without an object in m_annots and wrap it a second time.
        GetPDFPage();  // the annotation list of this page
        if (m_annotList)
            m_annotList->Insert(m_annotList->Count(), core);
    }
    m_annots.push_back(annot);
    annotsChanged();
    if (core) {
        setModifiedFor(annot);
        if (isWidget(annot))
            SetAnnotTabOrder(annot, static_cast<int>(m_widgets.size()) + 1);
    } else if (annot->GetXFAWidget()) {
        // An XFA widget has no core annotation to enter in the list, yet it takes part in the tab
        // order and marks the widgets as modified.
        m_widgetsModified = 1;
        SetAnnotTabOrder(annot, static_cast<int>(m_widgets.size()) + 1);
    }
}

int CPE_PageImpl::MoveAnnotToPage(IPDE_PEPage* target, CReader_Annot* annot)
{
    if (!target || !annot || !IsPageAnnot(annot))
        return 0;
    setModifiedFor(annot);
    forgetInViews(annot);
    removeOne(m_annots, annot);
    annotsChanged();
    CPE_CoreAnnot* core = annot->GetPDFAnnot();
    // Remove, unlike the Destroy in DeleteAnnot, has to leave the core annotation alive: the
    // target page inserts the same one into its own list.
    if (core && m_annotList)
        m_annotList->Remove(core);
    // Must precede AttachAnnot, which gives a widget a new tab index; closing the gap on this page
    // needs the old one.
    removeFromTabOrder(annot);
    target->AttachAnnot(annot);
    qx::pdfcore::Document* pdf = m_doc->GetPDFDocument();
    if (pdf && core) {
        const int targetIndex = target->GetPageIndex();
        qx::pdfcore::coreRun([&] {
            // The dictionary's /P still names the old page and is pointed at the new one. It stays
            // unchanged when the target's index is out of range.
            if (targetIndex >= 0 && targetIndex < pdf->pageCount())
                core->dictionary().resolved().set(
                    "P", qx::pdfcore::pageDictionary(*pdf, targetIndex));
        });
    }
    return annot->SetPage(target);
}

BOOL CPE_PageImpl::DeleteAnnot(CReader_Annot* annot)
{
    if (!annot)
        return 0;
    CPE_CoreAnnot* core = annot->GetPDFAnnot();
    if (core)
        setModifiedFor(annot);
    // Every holder of the pointer lets go before the object is released: active, focus, selection,
    // capture, views, tab order and list.
    if (m_doc->GetActiveAnnot() == annot)
        m_doc->SetActiveAnnot(nullptr);
    if (m_focusAnnot == annot)
        SetFocusAnnot(nullptr);
    // Covers the case where the document's focus is on this annotation but the page's own
    // m_focusAnnot is not.
    if (m_doc->GetFocusAnnot() == annot)
        m_doc->SetFocusAnnot(nullptr, 0);
    if (annot->IsSelected())
        m_doc->RemoveSelectedAnnot(annot);
    if (m_doc->GetCapture() == annot)
        m_doc->ReleaseCapture();
    forgetInViews(annot);
    removeFromTabOrder(annot);
    removeOne(m_annots, annot);
    // Taken now because the core annotation is destroyed below, while the form still needs the
    // dictionary to find the control.
    const Object dict = core ? core->dictionary() : Object();
    annotsChanged();
    if (CReader_AnnotHandlerMgr* mgr = handlerMgr())
        mgr->ReleaseAnnotObject(annot);
    else
        delete annot;
    // The core annotation goes after the reader object that refers to it.
    if (core && m_annotList)
        m_annotList->Destroy(core);
    // A widget's control goes with it, so that the form neither draws nor finds it again.
    if (dict.isDictionary() && dict.get("Subtype").isName("Widget"))
        if (CReader_InterForm* form = m_doc->GetReaderInterForm())
            form->RemoveWidgetControl(dict);
    return 1;
}

// ---- Lookups ----

CReader_Annot* CPE_PageImpl::GetAnnot(int index)
{
    return index >= 0 && index < CountAnnots() ? m_annots[static_cast<size_t>(index)] : nullptr;
}

BOOL CPE_PageImpl::IsPageAnnot(CReader_Annot* annot)
{
    return annot && std::find(m_annots.begin(), m_annots.end(), annot) != m_annots.end();
}

CReader_Annot* CPE_PageImpl::FindAnnotByDict(const Object& dict)
{
    // Built on the first lookup after a change. It stores positions, not pointers, so it is valid
    // only as long as m_annots keeps its order.
    if (m_dictIndex.empty()) {
        // The last of equal ones: the first in the iterator's order (page order reversed).
        for (size_t i = 0; i < m_annots.size(); ++i)
            if (CPE_CoreAnnot* core = m_annots[i]->GetPDFAnnot())
                m_dictIndex[qx::pdfcore::identityKey(core->dictionary())] = i;
    }
    const auto found = m_dictIndex.find(qx::pdfcore::identityKey(dict));
    if (found == m_dictIndex.end())
        return nullptr;
    // The key alone is not proof of a match, so the dictionary itself is compared before the
    // object is returned.
    CReader_Annot* hit = found->second < m_annots.size() ? m_annots[found->second] : nullptr;
    if (hit && hit->GetPDFAnnot() && hit->GetPDFAnnot()->dictionary() == dict)
        return hit;
    // A dictionary of another document under the same number.
    CReader_AnnotIteratorEx it(this, 0, 0, 0);
    int pos = -1;
    while (CReader_Annot* a = it.Next(&pos)) {
        CPE_CoreAnnot* core = a->GetPDFAnnot();
        if (core && core->dictionary() == dict)
            return a;
    }
    return nullptr;
}

CReader_Annot* CPE_PageImpl::FindXFAWidgetAnnot(void* widget)
{
    CReader_AnnotIteratorEx it(this, 0, 0, 0);
    int pos = -1;
    while (CReader_Annot* a = it.Next(&pos))
        if (a->GetXFAWidget() == widget)
            return a;
    return nullptr;
}

// The one walk behind the first, last, next and previous lookups. A null `after` starts at an end
// of the sequence, and a null `subtype` accepts any annotation.
CReader_Annot* CPE_PageImpl::firstMatching(
    BOOL backward, CReader_Annot* after, const QByteArray* subtype)
{
    CReader_AnnotIteratorEx it(this, 0, 1, 0);
    int pos = -1;
    if (after) {
        // Position of `after` in the iterator's sequence.
        int p = -1;
        while (CReader_Annot* a = it.Next(&p)) {
            if (a == after)
                break;
        }
        // A negative position means that the walk ended without meeting `after`.
        if (p < 0)
            return nullptr;
        pos = p;
    }
    while (CReader_Annot* a = backward ? it.Prev(&pos) : it.Next(&pos))
        if (matches(a, subtype))
            return a;
    return nullptr;
}

CReader_Annot* CPE_PageImpl::GetFirstAnnot(const QByteArray* subtype)
{
    return firstMatching(0, nullptr, subtype);
}

CReader_Annot* CPE_PageImpl::GetLastAnnot(const QByteArray* subtype)
{
    return firstMatching(1, nullptr, subtype);
}

CReader_Annot* CPE_PageImpl::GetNextAnnot(CReader_Annot* annot, const QByteArray* subtype)
{
    // The check also stops a null annotation, which firstMatching would take as a request to start
    // from the beginning.
    return IsPageAnnot(annot) ? firstMatching(0, annot, subtype) : nullptr;
}

CReader_Annot* CPE_PageImpl::GetPrevAnnot(CReader_Annot* annot, const QByteArray* subtype)
{
    return IsPageAnnot(annot) ? firstMatching(1, annot, subtype) : nullptr;
}

CReader_Annot* CPE_PageImpl::GetActiveAnnot()
{
    // The document has one active annotation for all pages; it is reported here only if it is on
    // this page.
    CReader_Annot* active = m_doc->GetActiveAnnot();
    return IsPageAnnot(active) ? active : nullptr;
}

CReader_Annot* CPE_PageImpl::GetFocusAnnot()
{
    // Page and document must agree. When the focus has moved elsewhere through the document,
    // m_focusAnnot is stale and null is returned.
    return m_focusAnnot && m_doc->GetFocusAnnot() == m_focusAnnot ? m_focusAnnot : nullptr;
}

BOOL CPE_PageImpl::SetFocusAnnot(CReader_Annot* annot)
{
    m_focusAnnot = annot;
    return m_doc->SetFocusAnnot(annot, 0);
}

// ---- Tab order ----

int CPE_PageImpl::GetAnnotTabOrder(CReader_Annot* annot)
{
    return annot ? annot->GetTabIndex() : 0;
}

// Both bounds are 0 when no widget is left, and 0 is also how SetAnnotTabOrder recognises a bound
// that is not set.
void CPE_PageImpl::recomputeTabRange()
{
    m_lowestTabOrder = 0;
    m_highestTabOrder = 0;
    bool first = true;
    for (CReader_Annot* w : m_widgets) {
        const int order = w->GetTabIndex();
        if (first || order < m_lowestTabOrder)
            m_lowestTabOrder = order;
        if (first || order > m_highestTabOrder)
            m_highestTabOrder = order;
        first = false;
    }
}

void CPE_PageImpl::insertByTabOrder(CReader_Annot* annot, int order)
{
    // Needs bounds that match m_widgets. With an empty vector both are 0, so order 1 takes the
    // append branch.
    if (order < m_lowestTabOrder) {
        m_widgets.insert(m_widgets.begin(), annot);
    } else if (order > m_highestTabOrder) {
        m_widgets.push_back(annot);
    } else {
        // Goes before the first widget with a higher index, which keeps the vector sorted.
        auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
            [order](CReader_Annot* w) { return w->GetTabIndex() > order; });
        m_widgets.insert(it, annot);
    }
}

// Gives the annotation a tab position and keeps m_widgets in that order. If another widget holds
// the position, the two trade places and the ones between them do not shift.
int CPE_PageImpl::SetAnnotTabOrder(CReader_Annot* annot, int order)
{
    if (!annot)
        return 0;
    const int n = static_cast<int>(m_widgets.size());
    // Positions past the end are pulled in: with three widgets, a request for 10 becomes 4.
    if (order > n)
        order = n + 1;
    auto self = std::find(m_widgets.begin(), m_widgets.end(), annot);
    const bool inArray = self != m_widgets.end();
    if (inArray && annot->GetTabIndex() == order)
        return order;

    auto holder = std::find_if(m_widgets.begin(), m_widgets.end(),
        [annot, order](CReader_Annot* w) { return w != annot && w->GetTabIndex() == order; });
    const bool hasHolder = holder != m_widgets.end();
    // The holder gets the annotation's old index, or the next free one if the annotation is new.
    // This must happen before the annotation's own index is overwritten.
    if (hasHolder)
        (*holder)->SetTabIndex(inArray ? annot->GetTabIndex() : n + 1);
    annot->SetTabIndex(order);

    if (inArray && hasHolder) {
        // The numbers were exchanged, so the places are too. For A1, B2, C3, moving C to 1 gives
        // C1, B2, A3.
        std::iter_swap(self, holder);
    } else if (inArray) {
        m_widgets.erase(self);
        // The bounds may have come from the erased entry, and insertByTabOrder relies on them.
        recomputeTabRange();
        insertByTabOrder(annot, order);
    } else if (hasHolder) {
        // A newcomer takes the holder's place and the holder goes to the end. For A1, B2, C3,
        // adding D at 2 gives A1, D2, C3, B4.
        CReader_Annot* previous = *holder;
        *holder = annot;
        m_widgets.push_back(previous);
    } else {
        insertByTabOrder(annot, order);
    }
    if (m_lowestTabOrder == 0 || order < m_lowestTabOrder)
        m_lowestTabOrder = order;
    if (m_highestTabOrder == 0 || order > m_highestTabOrder)
        m_highestTabOrder = order;
    return annot->GetTabIndex();
}

// Closes the gap that the widget leaves: taking B out of A1, B2, C3 leaves A1, C2. An annotation
// outside the tab order changes nothing.
void CPE_PageImpl::removeFromTabOrder(CReader_Annot* annot)
{
    auto it = std::find(m_widgets.begin(), m_widgets.end(), annot);
    if (it == m_widgets.end())
        return;
    const int removed = annot->GetTabIndex();
    m_widgets.erase(it);
    for (CReader_Annot* w : m_widgets)
        if (w->GetTabIndex() > removed)
            w->SetTabIndex(w->GetTabIndex() - 1);
    recomputeTabRange();
}

// ---- Page views and highlights ----

IPDE_PageView* CPE_PageImpl::GetPageViewOfDocView(IPDE_DocView* view)
{
    if (!view)
        return nullptr;
    // m_pageViews and m_pageViewOwners are parallel: an index means the same view in both.
    for (size_t i = 0; i < m_pageViews.size(); ++i)
        if (m_pageViewOwners[i].docView == view)
            return m_pageViews[i];
    return nullptr;
}

IPDE_PageView* CPE_PageImpl::GetPageView(int index)
{
    return index >= 0 && index < CountPageViews() ? m_pageViews[static_cast<size_t>(index)]
                                                  : nullptr;
}

BOOL CPE_PageImpl::HasPageView(IPDE_PageView* pv)
{
    return pv && std::find(m_pageViews.begin(), m_pageViews.end(), pv) != m_pageViews.end();
}

IPDE_PageView* CPE_PageImpl::GetPageViewByWnd(PDE_HWND pageWindow)
{
    if (!pageWindow)
        return nullptr;
    for (size_t i = 0; i < m_pageViews.size(); ++i)
        if (m_pageViewOwners[i].pageWindow == pageWindow)
            return m_pageViews[i];
    return nullptr;
}

int CPE_PageImpl::InvalidateAnnotInOtherViews(IPDE_PageView* skip, CReader_Annot* annot)
{
    for (IPDE_PageView* pv : m_pageViews)
        if (pv && pv != skip && annot)
            pv->InvalidateAnnot(annot);
    // Counts all views, the skipped one included, so it is not the number of views invalidated.
    return CountPageViews();
}

int CPE_PageImpl::InvalidateRectsInOtherViews(
    IPDE_PageView* skip, const std::vector<qx::pdfcore::Rect>& rects)
{
    for (IPDE_PageView* pv : m_pageViews)
        if (pv && pv != skip && !rects.empty())
            pv->InvalidatePageRects(rects);
    return CountPageViews();
}

void CPE_PageImpl::AddPageView(IPDE_PageView* pv, IPDE_DocView* docView, PDE_HWND pageWindow)
{
    // Both vectors must grow together, as the owner lookups use one index for the two.
    m_pageViews.push_back(pv);
    m_pageViewOwners.push_back({docView, pageWindow});
}

void CPE_PageImpl::RemovePageView(IPDE_PageView* pv)
{
    auto it = std::find(m_pageViews.begin(), m_pageViews.end(), pv);
    if (it == m_pageViews.end())
        return;
    // The owner is erased first, because its offset is computed from `it`, which the erase in
    // m_pageViews invalidates.
    m_pageViewOwners.erase(m_pageViewOwners.begin() + (it - m_pageViews.begin()));
    m_pageViews.erase(it);
}

int CPE_PageImpl::AddHighlightRects(const std::vector<qx::pdfcore::Rect>& rects, BOOL draw)
{
    m_highlights.insert(m_highlights.end(), rects.begin(), rects.end());
    // `draw` selects the result only. With two rectangles held and three added, it is 5 without
    // `draw`, and the number of views with it.
    return draw ? CountPageViews() : static_cast<int>(m_highlights.size());
}

void CPE_PageImpl::ClearHighlightRects()
{
    m_highlights.clear();
}

int CPE_PageImpl::GetHighlightRects(std::vector<qx::pdfcore::Rect>& out)
{
    out = m_highlights;
    return static_cast<int>(out.size());
}

// ---- Save preparation and modified flags ----

void CPE_PageImpl::ReorderAnnotList()
{
    if (!m_annotList)
        return;
    CReader_AnnotIteratorEx it(this, 0, 1, 0);
    int pos = -1;
    std::vector<CReader_Annot*> walked;
    std::vector<CPE_CoreAnnot*> cores;
    while (CReader_Annot* a = it.Next(&pos)) {
        CPE_CoreAnnot* core = a->GetPDFAnnot();
        // The walk ends at the first object without a core annotation, so only those before it are
        // moved.
        if (!core)
            break;
        cores.push_back(core);
        walked.push_back(a);
    }
    // Each walked one goes to the front in turn, in one pass.
    m_annotList->MoveEachToFront(cores);
    // The objects keep the order of the list; a walked one not among them is added in front.
    {
        const std::unordered_set<CReader_Annot*> have(m_annots.begin(), m_annots.end());
        std::unordered_set<CReader_Annot*> added;
        // The second set keeps an object from being appended twice if the walk returns it more
        // than once.
        for (CReader_Annot* a : walked)
            if (!have.count(a) && added.insert(a).second)
                m_annots.push_back(a);
    }
    // The same move as on the core list, so that both lists end up in the same order.
    qxMoveEachToFront(m_annots, walked, [](CReader_Annot* a) { return a; });
    annotsChanged();
}

void CPE_PageImpl::ClearModifiedFlags()
{
    m_annotsModified = 0;
    m_widgetsModified = 0;
}
