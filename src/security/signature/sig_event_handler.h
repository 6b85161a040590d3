// CSG_EventHandler: keeps the signature side in step with the documents: builds a document's
// signature collection when it opens (verifying when the preference asks), narrows its
// permissions and makes its saving incremental when it is signed, forgets the collection when it
// closes, marks the signatures unverified and drops the page bitmaps when it is modified, and
// answers whether a document is signed.
#pragma once

#include "host/handlers.h"
#include "pdfcore/document.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_xfa_handler.h"
#include "security/signature/signature_handler.h"

#include <memory>

class CSG_Module;

// The host asks through it whether a document carries signatures.
class ISignatureCheck {
public:
    virtual ~ISignatureCheck() = default;
    virtual BOOL IsSigned(const qx::pdfcore::Document* document) = 0;
};

class CSG_EventHandler : public IReader_DocEventHandler,
                         public ISG_StatusMonitor,
                         public IReader_POEventHandler,
                         public ISignatureCheck {
public:
    CSG_EventHandler();
    ~CSG_EventHandler() override;
    CSG_EventHandler(const CSG_EventHandler&) = delete;
    CSG_EventHandler& operator=(const CSG_EventHandler&) = delete;

    // Registers with the module's host; FALSE when the host refuses.
    BOOL Initialize(CSG_Module* module);

    // IReader_DocEventHandler
    void OnDocumentOpened(IPDE_PEDocument* document) override;
    void OnDocumentClosed(IPDE_PEDocument* document) override;
    void OnDocumentModified(IPDE_PEDocument* document) override;

    // ISG_StatusMonitor
    void OnCollectionChanged(CSG_Signatures* collection) override { (void)collection; }
    void OnFieldChanged(CSG_SignatureF* field) override;

    // IReader_POEventHandler: signature widgets of inserted or changed pages are filed; those of
    // pages about to be deleted or rewritten are taken out; the focus is cleared before a change.
    void OnPagesInserted(IPDE_PEDocument* document, Value position, int count) override;
    void OnWillDeletePages(IPDE_PEDocument* document, int first, int count) override;
    void OnWillSwapPages(IPDE_PEDocument* document, int a, int b) override;
    void OnWillRotatePage(IPDE_PEDocument* document, int index, int rotation) override;
    void OnPageRotated(IPDE_PEDocument* document, int index, int rotation) override;
    void OnPageGeometryChanged(IPDE_PEDocument* document, int first, int count) override;
    void Release() override {}

    // ISignatureCheck: /SigFlags 3, or valid usage rights.
    BOOL IsSigned(const qx::pdfcore::Document* document) override;

    CSG_SigsMgr* GetSigsMgr() { return &m_sigsMgr; }
    CSG_AnnotHandler* GetAnnotHandler() const { return m_annotHandler.get(); }
    // The handler of XFA signature widgets, handed to the forms module.
    CSG_XFAAnnotHandler* GetXFAHandler() const { return m_xfaHandler.get(); }
    BOOL IsClosingDocument(IPDE_PEDocument* document) const { return document == m_closing; }
    // The catalog's /Perms /UR3 verifies over ranges inside the file.
    BOOL HasValidUsageRights(const qx::pdfcore::Document* document);

private:
    void fileWidgets(IPDE_PEDocument* document, int first, int count);
    void detachWidgets(IPDE_PEDocument* document, int first, int count);
    void clearFocus(IPDE_PEDocument* document);

    CSG_SigsMgr m_sigsMgr;
    CSG_PKIIconsProvider m_icons;
    std::unique_ptr<CSG_AnnotHandler> m_annotHandler;
    std::unique_ptr<CSG_XFAAnnotHandler> m_xfaHandler;
    CSG_Module* m_module = nullptr;
    IPDE_PEDocument* m_closing = nullptr;
};
