// The content-editing event sinks: they end open content edits, commit the image tool's pages
// and keep the paragraph structures and streams right when documents are activated, saved,
// printed or closed, views come and go, pages load, the page organizer changes pages and the
// application enters full-screen or read mode.
#pragma once

#include "contentedit/ce_para_store.h"
#include "editing/undo.h"
#include "host/handlers.h"

#include <map>
#include <utility>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;

class CPDE_CE_AppEventHandler : public IReader_AppEventHandler {
public:
    explicit CPDE_CE_AppEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnUpdateUIText() override;
    void OnEnterFullScreen() override;
    void OnEnterReadMode() override;
    void OnReservedQuery(int) override {}

private:
    IPDE_App* m_app;
};

// Pages whose content another feature is about to change: their paragraph records, with the
// objects as indexes of the page's object list, and the text modes of those objects, until the
// page is loaded again. Kept per document and page.
class CPDE_CE_POEventHandler : public IReader_POEventHandler {
public:
    explicit CPDE_CE_POEventHandler(IPDE_App* app)
        : m_app(app)
    {}

    void OnWillInsertPages(IPDE_PEDocument* doc, int a, Value b) override;
    void OnPagesInserted(IPDE_PEDocument* doc, Value a, int b) override;
    void OnWillDeletePages(IPDE_PEDocument* doc, int index, int count) override;
    void OnPagesDeleted(IPDE_PEDocument* doc, int a, int b) override;
    void OnWillReplacePages(IPDE_PEDocument* doc, Value index, Value b, Value c) override;
    void OnPagesReplaced(IPDE_PEDocument* doc, Value a, Value b, Value c) override;
    void OnWillSwapPages(IPDE_PEDocument* doc, int a, int b) override;
    void OnPagesSwapped(IPDE_PEDocument* doc, int a, int b) override;
    void OnWillRotatePage(IPDE_PEDocument* doc, int index, int rotation) override;
    void OnPageRotated(IPDE_PEDocument* doc, int a, int b) override;
    void OnWillChangePage(IPDE_PEDocument* doc, int index, const qx::pdfcore::Rect* mediaBox,
        const qx::pdfcore::Rect* cropBox) override;
    void OnPageChanged(IPDE_PEDocument* doc, int index, const qx::pdfcore::Rect* mediaBox,
        const qx::pdfcore::Rect* cropBox) override;
    void OnWillExtractPages(IPDE_PEDocument* doc, Value a, Value b) override;
    void OnPagesExtracted(IPDE_PEDocument* doc, Value a, Value b) override;

    void CapturePage(IPDE_PEDocument* doc, int pageIndex);
    void RecapturePage(IPDE_PEDocument* doc, int pageIndex);
    void ForgetPage(IPDE_PEDocument* doc, int pageIndex);
    void RestorePage(IPDE_PEPage* page);
    // Empties the pending records of the document (of every document for null).
    void ClearPending(IPDE_PEDocument* doc = nullptr);
    bool IsPending(IPDE_PEDocument* doc, int pageIndex) const
    {
        return m_records.count({doc, pageIndex}) != 0;
    }

private:
    using Key = std::pair<IPDE_PEDocument*, int>;
    void ResetEditSelection(IPDE_PEDocument* doc);

    IPDE_App* m_app;
    std::map<Key, CPDE_CE_ParaList> m_records;
    std::map<Key, std::map<int, int>> m_textModes;
};

class CPDE_CE_DocEventHandler : public IReader_DocEventHandler, public IReader_PageEventHandler {
public:
    CPDE_CE_DocEventHandler(IPDE_App* app, CPDE_CE_POEventHandler* pageOrganizer)
        : m_app(app)
        , m_pageOrganizer(pageOrganizer)
    {}

    void OnDocumentWillClose(IPDE_PEDocument* doc) override;
    void OnDocumentClosed(IPDE_PEDocument* doc) override;
    void OnWillSave(IPDE_PEDocument* doc) override;
    void OnDocumentSaved(IPDE_PEDocument* doc) override;
    void OnDocumentActivated(CPE_Document* doc) override;
    void OnDocumentDeactivated(IPDE_PEDocument* doc) override;
    void OnWillPrint(void* printTarget) override;
    void OnViewCreated(IPDE_DocView* view) override;
    void OnViewDestroyed(IPDE_DocView* view) override;
    void OnPageLoaded(IPDE_PEPage* page, std::intptr_t pageWindowValue) override;
    void Release() override {}

    // Takes "xmlParaInfo" and "xmlParaLinks" out of every page of the document.
    static void RemoveParagraphStreams(IPDE_PEDocument* doc);

private:
    void ResetEditSelectionOfActive();

    IPDE_App* m_app;
    CPDE_CE_POEventHandler* m_pageOrganizer;
};

class CPDE_CE_UndoEvertHandler : public IPDE_UndoEventHandler {
public:
    explicit CPDE_CE_UndoEvertHandler(IPDE_App* app)
        : m_app(app)
    {}
    virtual ~CPDE_CE_UndoEvertHandler() = default;
    void OnBeforeUndo(IPDE_PEDocument*) override {}
    void OnBeforeRedo(IPDE_PEDocument*) override {}
    void OnAfterUndo(IPDE_PEDocument*) override {}
    void OnAfterRedo(IPDE_PEDocument*) override {}

private:
    IPDE_App* m_app;
};

class CPDE_CE_DocPropertyHandler : public IReader_DocPropertyHandler {
public:
    explicit CPDE_CE_DocPropertyHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnDialogInit(PDE_HWND) override {}

private:
    IPDE_App* m_app;
};

namespace qx::contentedit {
// Ends the current content-editing tool's work in the document (of every document for null when
// the tool allows it): the edit tools finish their edit, the image tool commits its pages.
void ReleaseToolsFromDocument(IPDE_App* app, IPDE_PEDocument* doc);
}  // namespace qx::contentedit
