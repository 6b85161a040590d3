/*
 * Ties the signature code to the host's document and page events, with one signature collection
 * per open document held in m_sigsMgr. Opening a document builds and stores its collection; later
 * events look the collection up there and leave documents without one alone. Initialize has to run
 * first, because it stores the module and registers this object and its two field handlers with
 * the host; the destructor withdraws them. The signed check works apart from the collections: it
 * reads the PDF catalog and may verify the usage rights signature against the file bytes.
 */
#include "security/signature/sig_event_handler.h"

#include "annot/annot.h"
#include "forms/base_form.h"
#include "host/app.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_serializer.h"
#include "security/signature/sig_value.h"

#include <algorithm>
#include <vector>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

CSG_EventHandler::CSG_EventHandler() = default;

CSG_EventHandler::~CSG_EventHandler()
{
    // The host was given plain pointers to this object and its handlers. They are withdrawn in the
    // destructor body because m_annotHandler and m_xfaHandler are destroyed right after it.
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    if (app) {
        // The forms module lets go of the field handler (it is gone already at teardown).
        if (IBaseForm* forms = GetBaseFormInterface(app)) {
            forms->SetSignatureHandler(nullptr);
            forms->SetFormNotify(nullptr);
            // The XFA slot is emptied only while it holds this object's own handler, so a handler
            // set by someone else stays.
            if (forms->GetXFASignatureHandler() == m_xfaHandler.get())
                forms->SetXFASignatureHandler(nullptr);
        }
        app->UnregisterDocEventHandler(this);
        app->UnregisterPOEventHandler(this);
        if (app->GetSignatureCheck() == this)
            app->SetSignatureCheck(nullptr);
    }
}

BOOL CSG_EventHandler::Initialize(CSG_Module* module)
{
    m_module = module;
    IPDE_App* app = module ? module->GetApp() : nullptr;
    // Having no host counts as success: nothing is registered and both handlers stay null.
    if (!app)
        return 1;
    // On a refusal the handlers are not created. m_module is already set, so the destructor still
    // withdraws a registration that went through.
    if (!app->RegisterDocEventHandler(this) || !app->RegisterPOEventHandler(this))
        return 0;
    app->SetSignatureCheck(this);
    m_annotHandler = std::make_unique<CSG_AnnotHandler>(module);
    m_xfaHandler = std::make_unique<CSG_XFAAnnotHandler>(module);
    if (IBaseForm* forms = GetBaseFormInterface(app)) {
        forms->SetSignatureHandler(m_annotHandler.get());
        forms->SetFormNotify(m_annotHandler.get());
        forms->SetXFASignatureHandler(m_xfaHandler.get());
    }
    return 1;
}

void CSG_EventHandler::OnDocumentOpened(IPDE_PEDocument* document)
{
    // A repeated open event keeps the existing collection together with its verification results.
    if (!document || m_sigsMgr.Find(document))
        return;
    auto collection = std::make_unique<CSG_Signatures>(document);
    // The icons and the monitor are set before Load so that they are in place while the fields are
    // read.
    collection->SetIconsProvider(&m_icons);
    collection->SetStatusMonitor(this);
    collection->Load(m_module, m_module && m_module->IsOpenWithCheck());
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; from then on
    // the manager owns the collection.
    CSG_Signatures* signatures = collection.get();
    m_sigsMgr.Add(document, std::move(collection));
    const Document* pdf = document->GetPDFDocument();
    // Signature fields that are still unsigned do not restrict the document; at least one signed
    // field is needed.
    if (signatures->CountSigned() > 0) {
        if (pdf)
            document->SetSkipPrepareSave(CSG_Signatures::DeriveSkipPrepareSave(*pdf));
        document->SetUserPermissions(signatures->GetPermissions());
        document->SetSaveFlags(CSG_Signatures::IncrementalSaveFlags(document));
    }
    // This follows the signature step because it masks one permission out of whatever that step
    // left. Done the other way round, SetUserPermissions above would overwrite the mask.
    if (HasValidUsageRights(pdf)) {
        document->SetUserPermissions(document->GetUserPermissions() & ~kPermModifyAssemble);
        document->SetSaveFlags(CSG_Signatures::IncrementalSaveFlags(document));
    }
}

void CSG_EventHandler::OnDocumentClosed(IPDE_PEDocument* document)
{
    // Signature-field copies placed in the document leave the clipboard with it.
    if (m_module)
        RemoveClipboardCopiesOf(m_module->GetApp(), m_module, document);
    // The collection leaves the manager before it is destroyed, so a lookup made during its
    // destruction no longer finds it. m_closing is set first so that IsClosingDocument already
    // answers yes at that time.
    std::unique_ptr<CSG_Signatures> collection = m_sigsMgr.Remove(document);
    if (collection) {
        m_closing = document;
        collection.reset();
    }
}

void CSG_EventHandler::OnDocumentModified(IPDE_PEDocument* document)
{
    if (CSG_Signatures* collection = m_sigsMgr.Find(document))
        collection->InvalidateVerifications();
    if (m_module)
        m_module->ClearPageBitmaps();
}

void CSG_EventHandler::OnFieldChanged(CSG_SignatureF* field)
{
    // The tools that work with the handler repaint it themselves; XFA fields draw elsewhere.
    if (m_annotHandler && m_annotHandler->IsToolSupported(QByteArrayLiteral("Signature")))
        return;
    CPDE_Annot* annot = field ? field->GetAnnot() : nullptr;
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    IPDE_PEDocument* document = field->GetDocument();
    if (!page || (document && document->GetXFAType() == 1))
        return;
    // A page can be shown in several views at once, and each one has to be repainted.
    for (int i = 0; i < page->CountPageViews(); ++i)
        if (IPDE_PageView* view = page->GetPageView(i))
            CSG_SignatureF::InvalidatePageRect(annot->GetRect(), page, view, 1);
}

namespace {

// The signature widgets of the pages [first, first + count), from the last annotation to the
// first.
std::vector<Object> signatureWidgets(IPDE_PEDocument* document, int first, int count)
{
    std::vector<Object> out;
    const Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !pdf->isOpen())
        return out;
    const int pages = pdf->pageCount();
    // The range is clipped to the document: first 3 and count 5 in a six-page file visit pages 3,
    // 4 and 5, and first -2 with count 3 visits page 0 only.
    for (int index = std::max(first, 0); index < first + count && index < pages; ++index) {
        const Object annots = qx::pdfcore::pageDictionary(*pdf, index).get("Annots");
        for (int i = annots.size() - 1; i >= 0; --i) {
            const Object annot = annots.at(i);
            if (annot.get("Subtype").isName("Widget") && annot.get("FT").isName("Sig"))
                out.push_back(annot);
        }
    }
    return out;
}

}  // namespace

void CSG_EventHandler::fileWidgets(IPDE_PEDocument* document, int first, int count)
{
    CSG_Signatures* collection = m_sigsMgr.Find(document);
    if (!collection)
        return;
    for (const Object& widget : signatureWidgets(document, first, count))
        collection->AddFieldObject(widget);
}

void CSG_EventHandler::detachWidgets(IPDE_PEDocument* document, int first, int count)
{
    CSG_Signatures* collection = m_sigsMgr.Find(document);
    if (!collection)
        return;
    // Notification is off only for the loop. A return added between the two calls would leave the
    // collection silent for good.
    collection->SetNotify(0);
    // The widgets are gathered into a list before the first one is detached, so detaching cannot
    // disturb the walk over the page's annotations.
    for (const Object& widget : signatureWidgets(document, first, count))
        collection->DetachField(widget);
    collection->SetNotify(1);
}

void CSG_EventHandler::clearFocus(IPDE_PEDocument* document)
{
    if (m_sigsMgr.Find(document))
        document->SetFocusAnnot(nullptr, 0);
}

void CSG_EventHandler::OnPagesInserted(IPDE_PEDocument* document, Value position, int count)
{
    fileWidgets(document, int(position), count);
}

void CSG_EventHandler::OnWillDeletePages(IPDE_PEDocument* document, int first, int count)
{
    // Focus is dropped while the focused field is still in the collection. The widgets are read
    // from the pages themselves, so both steps must happen before the deletion.
    clearFocus(document);
    // The field objects would outlive their pages otherwise.
    detachWidgets(document, first, count);
}

void CSG_EventHandler::OnWillSwapPages(IPDE_PEDocument* document, int a, int b)
{
    (void)a;
    (void)b;
    clearFocus(document);
}

void CSG_EventHandler::OnWillRotatePage(IPDE_PEDocument* document, int index, int rotation)
{
    (void)index;
    (void)rotation;
    clearFocus(document);
}

void CSG_EventHandler::OnPageRotated(IPDE_PEDocument* document, int index, int rotation)
{
    (void)rotation;
    fileWidgets(document, index, 1);
}

void CSG_EventHandler::OnPageGeometryChanged(IPDE_PEDocument* document, int first, int count)
{
    detachWidgets(document, first, count);
}

BOOL CSG_EventHandler::IsSigned(const Document* document)
{
    if (!document || !document->isOpen())
        return 0;
    // The value 3 combines the PDF flags for "signatures exist" (1) and "append only" (2). A value
    // of 1 alone does not count here and falls through to the usage rights.
    const Object flags = qx::pdfcore::catalog(*document).get("AcroForm").get("SigFlags");
    if (flags.isInteger() && flags.toInt() == 3)
        return 1;
    return HasValidUsageRights(document);
}

BOOL CSG_EventHandler::HasValidUsageRights(const Document* document)
{
    if (!document || !document->isOpen())
        return 0;
    const Object rights = qx::pdfcore::catalog(*document).get("Perms").get("UR3");
    if (!rights.isDictionary())
        return 0;
    const QByteArray file = qx::pdfcore::loadedFileBytes(*document);
    qint64 range[4];
    // Only the success of the range check matters here; the numbers read are not used further.
    // They form two offset and length pairs: [0 100 300 50] covers bytes 0 to 99 and 300 to 349,
    // and the gap holds /Contents.
    if (!CSG_SignatureV::ReadByteRange(rights, file.size(), range) ||
        rights.get("Contents").toBytes().isEmpty())
        return 0;
    ISG_SignatureHandlersMgr* handlers = m_module ? m_module->GetHandlersMgr() : nullptr;
    if (!handlers)
        return 0;
    const QByteArray subFilter = QByteArray::fromStdString(rights.get("SubFilter").toName());
    // VerifySignatureOfFile returns nonzero on failure, hence the inversion. The result object is
    // owned here only so that it is freed on either outcome. A null handler gives false whatever
    // the call returned.
    auto verifies = [&](ISG_SignatureHandler* handler) {
        CSG_PKIVerifyResult* result = nullptr;
        const BOOL bad = VerifySignatureOfFile(handler, rights, file, &result);
        std::unique_ptr<CSG_PKIVerifyResult> owned(result);
        return handler && !bad;
    };
    // A handler found under the signature's own /SubFilter decides alone; if it fails, the two
    // fallbacks below are not tried.
    if (ISG_SignatureHandler* handler = handlers->FindHandlerByName(subFilter))
        return handler->IsSubFilterSupported(subFilter) && verifies(handler) ? 1 : 0;
    // For an unknown /SubFilter the detached format is tried first, and the SHA-1 one only when
    // that fails.
    return verifies(handlers->FindHandlerByName(kSubFilterDetached)) ||
            verifies(handlers->FindHandlerByName(kSubFilterSha1))
        ? 1
        : 0;
}
