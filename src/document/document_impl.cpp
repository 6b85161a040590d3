/*
 * Holds the state of one open document behind the facade: lazily made pages, registered views,
 * selection and capture, permissions, page labels, modified tracking, and the hand-over of saves
 * to the document source. AttachSource must run before core pages can be reached, since it stores
 * the core document pointer and derives the cached page count and label state from it. After that,
 * requests by page index go through GetPageImpl, which makes a page on first use and keeps it
 * until clearPageCache. The modified state is not one flag but is gathered from the pages, the
 * form and a counter. Optional parts such as the security service, the text selection tool and the
 * print manager are looked up at run time, and callers get a null or zero answer when there is
 * none.
 */
#include "document/document_impl.h"
#include "host/app.h"
#include "host/reader_interform.h"

#include "document/annot.h"
#include "document/content_provider.h"
#include "document/core_entry.h"
#include "document/doc_source.h"
#include "document/document.h"
#include "document/file_lock.h"
#include "document/page_impl.h"
#include "host/doc_view.h"
#include "host/host_services.h"
#include "pdfcore/form.h"
#include "pdfcore/page.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

using qx::pdfcore::Object;

// Each entry with a free callback is released here, so data stored with a callback belongs to this
// object. Data stored without one stays with whoever set it.
CPE_PrivateData::~CPE_PrivateData()
{
    for (const Entry& e : m_entries)
        if (e.free)
            e.free(e.data);
}

// One entry per key: a second call with the same key replaces data and callback together, and the
// old data is released with its own old callback.
void CPE_PrivateData::SetPrivateData(void* key, void* data, PDE_FreeCallback freeCallback)
{
    for (Entry& e : m_entries) {
        if (e.key == key) {
            // Setting the same pointer again, perhaps only to change the callback, must not free
            // it, because the entry goes on holding it.
            if (e.free && e.data != data)
                e.free(e.data);
            e.data = data;
            e.free = freeCallback;
            return;
        }
    }
    m_entries.push_back({key, data, freeCallback});
}

void* CPE_PrivateData::GetPrivateData(void* key) const
{
    for (const Entry& e : m_entries)
        if (e.key == key)
            return e.data;
    // A key that was never set and a key set to null give the same answer.
    return nullptr;
}

CPE_DocumentImpl::CPE_DocumentImpl(CPE_DocSource* source)
    : m_source(source)
{}

namespace {
CPE_DocumentImpl::TextSelectToolFactory& textSelectToolFactory()
{
    // A function-local static is built on first use, so a factory can be installed during static
    // initialisation of another source file without depending on the order.
    static CPE_DocumentImpl::TextSelectToolFactory factory;
    return factory;
}
}  // namespace

void CPE_DocumentImpl::SetTextSelectToolFactory(TextSelectToolFactory factory)
{
    textSelectToolFactory() = std::move(factory);
}

// The tool is made on the first request and then kept. While no factory is installed the answer is
// null and nothing is remembered, so a later call tries again.
IReader_TextSelectTool* CPE_DocumentImpl::GetTextSelectTool()
{
    if (!m_textSelectTool && textSelectToolFactory().make) {
        m_textSelectTool = textSelectToolFactory().make(this);
        // The destroy function is taken together with the tool, so the destructor pairs it with
        // the factory that made the tool even if another factory has been installed since.
        m_textSelectToolDestroy = textSelectToolFactory().destroy;
    }
    return m_textSelectTool;
}

BOOL CPE_DocumentImpl::IsFacingLayout()
{
    // Without a current view the layout counts as 0, so the answer is no.
    const int layout = m_currentDocView ? m_currentDocView->GetLayoutMode() : 0;
    return layout == 2 || layout == 3;
}

// The order matters: the tool, which was made with a pointer to this document, goes first, then
// the views are forgotten, then the pages are deleted, and the form is released last.
CPE_DocumentImpl::~CPE_DocumentImpl()
{
    if (m_textSelectTool) {
        // The tool may also be the current selection object. Clearing that pointer and its handler
        // name first keeps later teardown steps from reaching a destroyed tool.
        if (m_selectionObject == m_textSelectTool) {
            m_selectionObject = nullptr;
            m_selectionHandlerName.clear();
        }
        if (m_textSelectToolDestroy)
            m_textSelectToolDestroy(m_textSelectTool);
        m_textSelectTool = nullptr;
    }
    // Views are only dropped from the list, not deleted; this class does not own them.
    m_docViews.clear();
    clearPageCache();
    // The form object outlives the pages: their widgets forget themselves in it.
    if (m_interForm) {
        m_interForm->Release();
        m_interForm = nullptr;
    }
    m_renderContentProvider.reset();
    m_selectedPages = nullptr;
    m_pageStates.clear();
}

// Answers by value; an empty document stands for no facade or no core document, so the caller need
// not check a pointer.
qx::pdfcore::Document CPE_RenderContentProvider::GetDocument()
{
    qx::pdfcore::Document* doc = m_doc ? m_doc->GetPDFDocument() : nullptr;
    return doc ? *doc : qx::pdfcore::Document();
}

Object CPE_RenderContentProvider::GetPage(int index)
{
    qx::pdfcore::Document* doc = m_doc ? m_doc->GetPDFDocument() : nullptr;
    if (!doc || doc->isNull())
        return {};
    // Looking up the page dictionary may throw, for instance on a damaged page tree. The renderer
    // gets a null object instead of an exception.
    try {
        return qx::pdfcore::pageDictionary(*doc, index);
    } catch (const std::exception&) {
        return {};
    }
}

void CPE_RenderContentProvider::ParsePage(int index)
{
    // GetPage makes the page when it has not been asked for before, so this call can add to the
    // page cache. An index out of range does nothing.
    if (IPDE_PEPage* page = m_doc ? m_doc->GetPage(index) : nullptr)
        page->ParsePage();
}

BOOL CPE_RenderContentProvider::IsPageRendering(int index)
{
    IPDE_PEPage* page = m_doc ? m_doc->GetPage(index) : nullptr;
    return page ? page->IsRendering() : 0;
}

BOOL CPE_DocumentImpl::GetSelectedPages(std::vector<std::uint32_t>& out)
{
    if (!m_selectedPages)
        return 0;
    // The caller gets a sorted copy and the stored selection keeps its own order. When there is no
    // selection, `out` is left untouched.
    out = *m_selectedPages;
    std::sort(out.begin(), out.end());
    return 1;
}

// The pages are owned through raw pointers in m_pages. All pointers to pages handed out earlier
// are dangling after this.
void CPE_DocumentImpl::clearPageCache()
{
    for (CPE_PageImpl*& page : m_pages) {
        delete page;
        page = nullptr;
    }
    m_pages.clear();
}

// Binds the facade to a content provider and resets the state that belongs to one opening.
// m_pdfDoc has to be set before the page count and the label check, as both read it. With a null
// provider the count becomes 0 and the labels count as plain.
void CPE_DocumentImpl::AttachSource(IReader_ContentProviderEx* provider)
{
    m_contentProvider = provider;
    m_pdfDoc = provider ? provider->GetDocument() : nullptr;
    if (provider)
        provider->SetFacade(this);
    m_renderContentProvider = std::make_unique<CPE_RenderContentProvider>(this);
    m_fileTimeText = GetFileTimeText();
    m_closing = 0;
    m_pageCount = CountCorePages();
    m_selectionHandlerName.clear();
    m_selectionObject = nullptr;
    m_captureObject = nullptr;
    m_captureHandlerName.clear();
    m_securityChanged = 0;
    m_saveNotified = 0;
    m_hoverBusy = 0;
    m_mouseOver.reset();
    m_mouseOverView = nullptr;
    SetPageLabelsPlain(CheckPageLabelsPlain());
}

// The count is cached here and in the source. Call this after the core document gains or loses
// pages, or GetPageImpl checks indexes against an old range.
void CPE_DocumentImpl::RefreshPageCount()
{
    m_pageCount = CountCorePages();
    if (m_source)
        m_source->SetPageCount(m_pageCount);
}

int CPE_DocumentImpl::CountCorePages()
{
    // A document still waiting for its password counts as having no pages, so no page object is
    // made for it.
    if (!m_pdfDoc || !m_pdfDoc->isOpen() || m_pdfDoc->needsPassword())
        return 0;
    return m_pdfDoc->pageCount();
}

IPDE_App* CPE_DocumentImpl::GetApp()
{
    return qx::host::ProcessApp();
}

qx::pdfcore::Document* CPE_DocumentImpl::GetPDFDocument()
{
    return m_pdfDoc;
}

int CPE_DocumentImpl::GetXFAType()
{
    return m_source ? m_source->GetXFAType() : -1;
}

// Writes the document to `path` through the source without rebinding it, and without a progress
// display. Answers 0 at once for an empty path or a source that is not a CPE_Document.
BOOL CPE_DocumentImpl::SaveDocument(const QString& path, PDE_SaveDoneCallback callback,
    std::uintptr_t userData, int c, int d, int e)
{
    (void)c;
    (void)d;
    (void)e;
    auto* document = dynamic_cast<CPE_Document*>(m_source);
    if (!document || path.isEmpty())
        return 0;
    const BOOL modified = IsModified();
    CPE_Document::SaveCallback done;
    if (callback)
        done = [callback, userData](IPDE_PEDocument* doc, const QString& written) {
            callback(doc, written, userData);
        };
    // A save with a callback writes every object on its own. The setting lives in the document, so
    // it is put back right after the save and does not affect later ones.
    document->SetPlainObjects(callback != nullptr);
    const BOOL written = document->SaveToPath(path, 0, done, 0, 0, 1);
    document->SetPlainObjects(false);
    // The save may have cleared the modified state although the document was not rebound to the
    // written file. Its own changes are still pending, so the mark is set again.
    if (modified && !IsModified())
        SetModified();
    return written;
}

BOOL CPE_DocumentImpl::RemoveStaticXFA()
{
    // Only type 2 goes on. GetXFAType answers -1 without a source, so passing this test also
    // proves that m_source is not null below.
    if (GetXFAType() != 2 || !m_pdfDoc)
        return 0;
    Object form = qx::pdfcore::catalog(*m_pdfDoc).get("AcroForm");
    if (!form.isDictionary())
        return 0;
    form.remove("XFA");
    // The type is reset along with the dictionary entry, so a second call stops at the first test.
    m_source->SetXFAType(0);
    return 1;
}

const qx::pdfcore::Document* CPE_DocumentImpl::GetParser()
{
    return m_source ? m_source->GetDocument() : nullptr;
}

// ---- Pages ----

CPE_PageImpl* CPE_DocumentImpl::GetPageImpl(int index)
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    // Slots are filled one at a time. In a 10-page document the first request for index 3 grows
    // m_pages from 0 to 10 null slots and fills only slot 3, so every loop over m_pages must
    // expect nulls.
    const size_t slot = static_cast<size_t>(index);
    if (slot < m_pages.size() && m_pages[slot])
        return m_pages[slot];
    if (slot >= m_pages.size())
        m_pages.resize(static_cast<size_t>(GetPageCount()), nullptr);
    m_pages[slot] = new CPE_PageImpl(this, index);
    return m_pages[slot];
}

IPDE_PEPage* CPE_DocumentImpl::GetPage(int index)
{
    return GetPageImpl(index);
}

BOOL CPE_DocumentImpl::IsValidPage(IPDE_PEPage* page)
{
    // Compares addresses only, so a pointer to a deleted page may be passed. Null is refused first
    // because the empty slots hold null and the search would find one.
    return page && std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end();
}

BOOL CPE_DocumentImpl::IsValidAnnot(CReader_Annot* annot)
{
    if (!annot)
        return 0;
    // Only pages already made are asked.
    for (CPE_PageImpl* page : m_pages)
        if (page && page->IsPageAnnot(annot))
            return 1;
    return 0;
}

BOOL CPE_DocumentImpl::IsValidPageView(IPDE_PageView* pv)
{
    if (!pv)
        return 0;
    for (CPE_PageImpl* page : m_pages)
        if (page && page->HasPageView(pv))
            return 1;
    return 0;
}

IReader_TextPage* CPE_DocumentImpl::GetTextPage(int index)
{
    IPDE_PEPage* page = GetPage(index);
    return page ? page->GetTextPage() : nullptr;
}

// ---- Modified state ----

std::uint32_t CPE_DocumentImpl::CanModifyAnnots()
{
    const qx::pdfcore::Document* parsed = GetParser();
    // Without a parsed document nothing restricts annotations, so the bit is reported as set. 0x20
    // is bit 6 of the PDF permission flags, which covers annotations and form filling. The answer
    // is the bit itself, not 1.
    if (!parsed || parsed->isNull())
        return 0x20;
    return parsed->permissionBits() & 0x20u;
}

// A page not made yet has changed nothing: only the pages made are asked.
BOOL CPE_DocumentImpl::AreAnnotsModified()
{
    for (CPE_PageImpl* page : m_pages)
        if (page && page->AreAnnotsModified())
            return 1;
    return 0;
}

BOOL CPE_DocumentImpl::AreWidgetsModified()
{
    for (CPE_PageImpl* page : m_pages)
        if (page && page->AreWidgetsModified())
            return 1;
    return 0;
}

BOOL CPE_DocumentImpl::IsFormModified()
{
    // Without the forms module no interactive form is attached.
    const qx::pdfcore::InterForm* form = m_interForm ? m_interForm->GetInterForm() : nullptr;
    // The form counts only while the catalog still has an AcroForm dictionary behind it.
    return form && form->acroForm().isDictionary() && form->isChanged();
}

void CPE_DocumentImpl::SetModified()
{
    // The counter covers changes that no page or form flag records. The event fires on each call,
    // not only on the first change.
    ++m_changeCounter;
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FireDocumentModified(this);
}

BOOL CPE_DocumentImpl::IsModified()
{
    // Four independent sources; ClearModified has to reset each of them, or the document stays
    // modified after a save.
    return AreAnnotsModified() || IsFormModified() || AreWidgetsModified() || m_changeCounter > 0;
}

void CPE_DocumentImpl::ClearModified()
{
    m_changeCounter = 0;
    // Without a source only the counter is reset; the form and page flags stay as they are.
    if (!m_source)
        return;
    if (qx::pdfcore::InterForm* form = m_interForm ? m_interForm->GetInterForm() : nullptr)
        form->clearChanged();
    for (CPE_PageImpl* page : m_pages)
        if (page)
            page->ClearModifiedFlags();
}

BOOL CPE_DocumentImpl::IsModifiedOnOpen()
{
    return m_source ? m_source->IsModifiedOnOpen() : 0;
}

// ---- Files ----

QString CPE_DocumentImpl::GetFilePath(BOOL a, BOOL b)
{
    (void)a;
    (void)b;
    if (!m_source)
        return {};
    // A source opened without a lock answers with the user's path rather than its own path name.
    if (m_source->IsNoLock())
        return m_source->GetUserPath();
    QString path;
    m_source->GetPathName(path);
    return path;
}

QByteArray CPE_DocumentImpl::GetFileTimeText()
{
    const QFileInfo info(GetFilePath(1, 1));
    // No file gives an empty text, which differs from every real time stamp.
    if (!info.exists())
        return {};
    const QDateTime t = info.lastModified().toLocalTime();
    // Local time with a comma before the seconds: nine seconds past 14:07 ends in ",14:07,09".
    // Other code comparing this text must use the same form.
    return QString::asprintf("%d-%02d-%02d,%02d:%02d,%02d", t.date().year(), t.date().month(),
        t.date().day(), t.time().hour(), t.time().minute(), t.time().second())
        .toLatin1();
}

void* CPE_DocumentImpl::GetScriptContext()
{
    // The context stays stored while scripts are not allowed; callers just see null.
    return m_scriptsAllowed ? m_scriptContext : nullptr;
}

void CPE_DocumentImpl::ReleaseFileLock(const QString& path)
{
    // The path must match GetFilePath character for character; another spelling of the same file
    // leaves the lock alone. This lets a caller name the file it is about to replace without
    // touching the lock of an unrelated document.
    if (!m_source || path.isEmpty() || path != GetFilePath(1, 1))
        return;
    if (CPE_FileLock* lock = m_source->GetFileLock())
        lock->Close();
}

void CPE_DocumentImpl::RestoreFileLock(const QString& path)
{
    if (!m_source || path.isEmpty() || path != GetFilePath(1, 1))
        return;
    // Reopens only a closed lock, so calling this without an earlier ReleaseFileLock does no harm.
    if (CPE_FileLock* lock = m_source->GetFileLock(); lock && !lock->IsOpen())
        lock->Reopen();
}

namespace {

IReader_SecurityHandler* securityService(IPDE_App* app)
{
    return app ? app->GetSecurityHandler() : nullptr;
}

}  // namespace

BOOL CPE_DocumentImpl::HasSecurityHandler()
{
    // With a security service its answer is final, even when it says no for an encrypted file. The
    // encryption state of the core document is asked only when there is no service.
    if (IReader_SecurityHandler* service = securityService(GetApp()))
        return service->HasSecurityMethod(this);
    qx::pdfcore::Document* doc = m_source ? m_source->GetDocument() : nullptr;
    return doc && doc->isEncrypted() ? 1 : 0;
}

IReader_SecurityMethod* CPE_DocumentImpl::GetSecurityHandler()
{
    IReader_SecurityHandler* service = securityService(GetApp());
    return service ? service->FindSecurityMethod(this) : nullptr;
}

BOOL CPE_DocumentImpl::IsSecured()
{
    IReader_SecurityHandler* service = securityService(GetApp());
    return service ? service->CanChangeSecurity(this) : 0;
}

BOOL CPE_DocumentImpl::ConfirmChangeSecurity()
{
    IReader_SecurityHandler* service = securityService(GetApp());
    return service ? service->ConfirmChangeSecurity(this) : 0;
}

BOOL CPE_DocumentImpl::RemoveSecurity()
{
    IReader_SecurityHandler* service = securityService(GetApp());
    return service ? service->RemoveSecurity(this) : 0;
}

BOOL CPE_DocumentImpl::CheckFileAvailable()
{
    // Asks the file system at the moment of the call, so the answer can be outdated by the time
    // the file is used.
    const QFileInfo info(GetFilePath(1, 1));
    return info.exists() && info.isReadable();
}

void* CPE_DocumentImpl::GetCreator()
{
    return m_source ? m_source->GetCreator() : nullptr;
}

IInner_ContentProvider* CPE_DocumentImpl::GetContentHandler()
{
    return m_source ? m_source->GetContentHandler() : nullptr;
}

// ---- Views ----

void CPE_DocumentImpl::CreatePageViews()
{
    for (IPDE_DocView* view : m_docViews)
        if (view)
            view->CreateMissingPageViews();
}

IPDE_DocView* CPE_DocumentImpl::GetDocView(int index)
{
    return index >= 0 && index < CountDocViews() ? m_docViews[static_cast<size_t>(index)] : nullptr;
}

BOOL CPE_DocumentImpl::IsValidDocView(IPDE_DocView* view)
{
    return view && std::find(m_docViews.begin(), m_docViews.end(), view) != m_docViews.end();
}

void CPE_DocumentImpl::AddDocView(IPDE_DocView* view)
{
    m_docViews.push_back(view);
}

void CPE_DocumentImpl::RemoveDocView(IPDE_DocView* view)
{
    auto it = std::find(m_docViews.begin(), m_docViews.end(), view);
    if (it != m_docViews.end())
        m_docViews.erase(it);
    // IsFacingLayout reads the current view, so a removed view must not stay current. No other
    // view takes its place here.
    if (m_currentDocView == view)
        m_currentDocView = nullptr;
}

void CPE_DocumentImpl::SetSnapshotArea(
    PDE_HWND window, float left, float right, float bottom, float top, int pageIndex)
{
    // The window doubles as the mark that an area is set: storing a null window makes
    // GetSnapshotArea answer 0.
    m_snapshotWindow = window;
    // The order is left, right, bottom, top, not that of a PDF rectangle array; GetSnapshotArea
    // hands the four values out in the same order.
    m_snapshotArea[0] = left;
    m_snapshotArea[1] = right;
    m_snapshotArea[2] = bottom;
    m_snapshotArea[3] = top;
    m_snapshotPage = pageIndex;
}

int CPE_DocumentImpl::GetSnapshotArea(std::array<float, 4>& area, int& pageIndex)
{
    if (!m_snapshotWindow)
        return 0;
    std::copy(std::begin(m_snapshotArea), std::end(m_snapshotArea), area.begin());
    pageIndex = m_snapshotPage;
    return 1;
}

BOOL CPE_DocumentImpl::IsRendering()
{
    // The page windows' rendering, not the pages' flags: those stay set while a page is in sight.
    for (IPDE_DocView* view : m_docViews)
        if (view && view->IsRendering())
            return 1;
    return 0;
}

// ---- Permissions ----

QString CPE_DocumentImpl::GetPassword()
{
    return m_contentProvider ? m_contentProvider->GetUsedPassword() : QString();
}

void CPE_DocumentImpl::SetUserPermissions(std::uint32_t permissions)
{
    if (m_contentProvider)
        m_contentProvider->SetUserPermissions(permissions);
    // The event fires even when there is no provider to store the value.
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FirePermissionsChanged(this);
}

void CPE_DocumentImpl::SetOwnerPermissions(std::uint32_t permissions)
{
    if (m_contentProvider)
        m_contentProvider->SetOwnerPermissions(permissions);
    if (IPE_HostEvents* events = qx::host::HostEvents(GetApp()))
        events->FirePermissionsChanged(this);
}

std::uint32_t CPE_DocumentImpl::GetUserPermissions()
{
    if (!m_contentProvider)
        return 0;
    // A content handler has the last word: it receives the stored bits and its answer replaces
    // them.
    if (IInner_ContentProvider* handler = GetContentHandler())
        return handler->GetPermissions(this, m_contentProvider->UserPermissions());
    return m_contentProvider->UserPermissions();
}

std::uint32_t CPE_DocumentImpl::GetOwnerPermissions()
{
    if (!m_contentProvider)
        return 0;
    if (IInner_ContentProvider* handler = GetContentHandler())
        return handler->GetPermissions(this, m_contentProvider->UserPermissions());
    return m_contentProvider->OwnerPermissions();
}

std::uint32_t CPE_DocumentImpl::CheckUserPermission(std::uint32_t mask)
{
    return mask & GetUserPermissions();
}

std::uint32_t CPE_DocumentImpl::CheckOwnerPermission(std::uint32_t mask)
{
    return mask & GetOwnerPermissions();
}

// Returns the bits of `mask` that are granted, so test for zero or compare with the mask when
// asking for several. Without a content handler a bit must be in both sets: mask 0x28 with user
// bits 0x08 and all owner bits gives 0x08.
std::uint32_t CPE_DocumentImpl::CheckPermission(std::uint32_t mask)
{
    if (GetContentHandler())
        return mask & GetUserPermissions();
    return mask & GetUserPermissions() & GetOwnerPermissions();
}

BOOL CPE_DocumentImpl::AllowsPermissionSync()
{
    if (!m_pdfDoc)
        return 1;
    const Object form = qx::pdfcore::catalog(*m_pdfDoc).get("AcroForm");
    if (!form.isDictionary())
        return 1;
    const Object flags = form.get("SigFlags");
    // SigFlags 3 means that signatures exist and that the file may only be appended to. Together
    // with a denied bit 8 (modify contents) this forbids the sync; either condition alone does
    // not.
    if (!flags.isNull() && flags.toInt() == 3 && CheckPermission(8) == 0)
        return 0;
    return 1;
}

void CPE_DocumentImpl::SyncUserPermissions()
{
    const qx::pdfcore::Document* parsed = GetParser();
    // Without a parsed document the present permissions stay and no event fires.
    if (parsed && !parsed->isNull())
        SetUserPermissions(parsed->permissionBits());
}

// ---- Page labels ----

BOOL CPE_DocumentImpl::CheckPageLabelsPlain()
{
    if (!m_pdfDoc || !m_pdfDoc->isOpen())
        return 1;
    const Object root = qx::pdfcore::catalog(*m_pdfDoc);
    if (!root.isDictionary())
        return 1;
    const Object labels = root.get("PageLabels");
    if (!labels.isDictionary())
        return 1;
    // A label tree split into child nodes is not walked; it counts as not plain, which at worst
    // means the labels are worked out in full.
    if (labels.contains("Kids"))
        return 0;
    const Object nums = labels.get("Nums");
    if (nums.isNull())
        return 1;
    // Plain means that each label is just the decimal page number, index + 1. Nums alternates a
    // start index and a label dictionary. [0 {S D} 5 {S D, St 6}] is plain, since 6 = 5 + 1, while
    // the same range with St 1 would restart the numbering and is not.
    std::int64_t key = 0;
    for (int i = 0; i < nums.size(); ++i) {
        const Object item = nums.at(i);
        if (i % 2 == 0) {
            key = item.toInt();
            continue;
        }
        if (!item.contains("S") || item.get("S").toName() != "D")
            return 0;
        if (item.contains("P") && !item.get("P").toText().isEmpty())
            return 0;
        if (item.contains("St")) {
            if (item.get("St").toInt() != key + 1)
                return 0;
        } else if (key != 0) {
            // A range without St starts at 1, which matches the page number only for the range at
            // index 0.
            return 0;
        }
    }
    return 1;
}

// ---- Module values ----

void CPE_DocumentImpl::SetFormXObjectForDict(const Object& dict, void* formObject)
{
    for (auto& entry : m_formObjects) {
        if (entry.first == dict) {
            entry.second = formObject;
            return;
        }
    }
    m_formObjects.emplace_back(dict, formObject);
}

void* CPE_DocumentImpl::LookupFormXObject(const Object& dict)
{
    for (const auto& entry : m_formObjects)
        if (entry.first == dict)
            return entry.second;
    // The address 1 means that the dictionary was never registered, which keeps it apart from one
    // registered with null. Callers must compare with it before using the pointer.
    return reinterpret_cast<void*>(std::uintptr_t {1});
}

void CPE_DocumentImpl::SetPageState(int key, int value)
{
    for (auto& state : m_pageStates) {
        if (state.first == key) {
            state.second = value;
            return;
        }
    }
    m_pageStates.emplace_back(key, value);
}

BOOL CPE_DocumentImpl::IsPageStateClearBelow(int key)
{
    // The key itself is not included, and keys without a state count as clear. With key 2 set to
    // 1, asking for 2 answers yes and asking for 3 answers no.
    for (const auto& state : m_pageStates)
        if (state.first < key && state.second != 0)
            return 0;
    return 1;
}

// ---- Highlights ----

void CPE_DocumentImpl::ClearAllPageHighlights()
{
    // Every index is in range here, so GetPage cannot return null; pages not used before are made
    // on the way.
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->ClearHighlightRects();
}

int CPE_DocumentImpl::AddPageHighlight(
    int pageIndex, const std::vector<qx::pdfcore::Rect>& rects, BOOL draw)
{
    IPDE_PEPage* page = GetPage(pageIndex);
    return page ? page->AddHighlightRects(rects, draw) : 0;
}

int CPE_DocumentImpl::GetPageHighlights(int pageIndex, std::vector<qx::pdfcore::Rect>& out)
{
    IPDE_PEPage* page = GetPage(pageIndex);
    return page ? page->GetHighlightRects(out) : 0;
}

// ---- Saving ----

int CPE_DocumentImpl::PrepareSave()
{
    if (m_skipPrepareSave)
        return 1;
    // Runs over all pages, not just those already made, so a long document gets its whole page
    // cache filled here.
    for (int i = 0; i < GetPageCount(); ++i) {
        CPE_PageImpl* page = GetPageImpl(i);
        if (page->GetAnnotList())
            page->ReorderAnnotList();
    }
    return 1;
}

void CPE_DocumentImpl::ReportDamagedPage()
{
    if (m_damageReported)
        return;
    // Set before the message is queued, so many failures on one document give one message.
    m_damageReported = true;
    // The message waits for the event loop, so it does not open in the middle of the failed work.
    // The lambda captures nothing, so the document may be gone by then.
    QTimer::singleShot(0, [] {
        qx::document::ShowProgramMessage(
            qx::document::kTextCorruptedFile, qx::platform::MB_ICONINFORMATION);
    });
}

namespace {

CPE_DocumentImpl::PrintMgrFactory& printMgrFactory()
{
    static CPE_DocumentImpl::PrintMgrFactory factory;
    return factory;
}

}  // namespace

IReader_PrintMgr* CPE_DocumentImpl::CreatePrintMgr()
{
    // The factory is asked anew on each call and the result is not kept here.
    return printMgrFactory() ? printMgrFactory()(this) : nullptr;
}

void CPE_DocumentImpl::SetPrintMgrFactory(PrintMgrFactory factory)
{
    printMgrFactory() = std::move(factory);
}

void qx::document::ReportCoreError(IPDE_PEDocument* document)
{
    // The failed work may have closed the document.
    IPDE_App* app = qx::host::ProcessApp();
    // The pointer may be stale, so it is looked up among the open documents before the
    // dynamic_cast below, which would read the object.
    if (!app || !app->IsDocumentOpen(document))
        document = nullptr;
    if (auto* impl = dynamic_cast<CPE_DocumentImpl*>(document)) {
        impl->ReportDamagedPage();
        return;
    }
    // Errors that cannot be tied to an open document share one flag, so they are reported once per
    // program run.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    QTimer::singleShot(0, [] {
        qx::document::ShowProgramMessage(
            qx::document::kTextCorruptedFile, qx::platform::MB_ICONINFORMATION);
    });
}
