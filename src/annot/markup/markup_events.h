// The comment event handlers of the "MarkupAnnot" module: CPDE_MarkupAnnotEventHandlerMgr takes
// application, document and page events (notes hidden for the Magnifier and Loupe tools, read
// mode and automatic scrolling and shown again afterwards; per-document records; note windows
// destroyed with their view), CPDE_MarkupAnnotPPOEventHandler destroys the note windows of pages
// about to be deleted or swapped.
#pragma once

#include "host/handlers.h"
#include "pdfcore/object.h"
#include "pdfcore/object_identity.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class CPDE_Annot;
class CPDE_MarkupAnnot;
class IPDE_App;
class IPDE_DocView;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPDE_PageView;

class CPDE_MarkupAnnotEventHandlerMgr : public IReader_AppEventHandler,
                                        public IReader_DocEventHandler,
                                        public IReader_PageEventHandler {
public:
    explicit CPDE_MarkupAnnotEventHandlerMgr(IPDE_App* app)
        : m_app(app)
    {}

    // Property pages of the module, kept for them; not used here.
    void SetAppearancePage(void* page) { m_appearancePage = page; }
    void SetGeneralPage(void* page) { m_generalPage = page; }
    void SetHistoryPage(void* page) { m_historyPage = page; }

    // ---- Application events ----
    void OnUpdateUIText() override {}
    void OnToolChanged(IPDE_Tool* oldTool, IPDE_Tool* newTool) override;
    void OnEnterReadMode() override { HideOpenNotes(); }
    void OnExitReadMode() override { RestoreOpenNotes(); }

    // ---- Document events ----
    void OnDocumentOpened(IPDE_PEDocument* doc) override;
    void OnDocumentClosed(IPDE_PEDocument* doc) override;
    void OnPermissionsChanged(IPDE_PEDocument* doc) override;
    void OnViewDestroyed(IPDE_DocView* view) override;
    void OnAutoScrollStart(IPDE_DocView* view) override;
    void OnAutoScrollStop(IPDE_DocView* view) override;

    // ---- Page events ----
    void OnPageVisible(IPDE_PageView* pv) override;
    void OnPageInvisible(IPDE_PageView* pv) override;

    // The host releases every handler kind through an operation of this name: nothing to do.
    void Release() override {}

    // ---- Document records ----
    int GetDocumentFlag(IPDE_PEDocument* doc);
    BOOL IsAnnotInDocumentSet(CPDE_Annot* annot);
    void AddAnnotToDocumentSet(CPDE_Annot* annot);
    BOOL IsViewAutoScrolling(IPDE_DocView* view) { return view && m_scrolling.count(view); }
    BOOL HasPageList(IPDE_PEPage* page) const { return m_pageLists.count(page) ? 1 : 0; }

    void HideOpenNotes();
    void RestoreOpenNotes();

private:
    // Drops the lists of pages that no open document has any more.
    void pruneDeadPages();

    struct DocumentRecord {
        std::vector<qx::pdfcore::Object> annots;
        std::set<std::pair<int, std::uintptr_t>> keys;  // identityKey() of each of annots
        int flag = 1;
    };

    IPDE_App* m_app;
    void* m_appearancePage = nullptr;
    void* m_generalPage = nullptr;
    void* m_historyPage = nullptr;
    std::map<IPDE_PEDocument*, DocumentRecord> m_documents;
    std::map<IPDE_PEPage*, std::vector<CPDE_Annot*>> m_pageLists;
    std::set<IPDE_DocView*> m_scrolling;
};

class CPDE_MarkupAnnotPPOEventHandler : public IReader_POEventHandler {
public:
    explicit CPDE_MarkupAnnotPPOEventHandler(IPDE_App* app)
        : m_app(app)
    {}
    void OnWillDeletePages(IPDE_PEDocument* doc, int first, int count) override;
    void OnWillSwapPages(IPDE_PEDocument* doc, int first, int second) override;

private:
    IPDE_App* m_app;
};

// Every page annotation of the page that is a comment with a pop-up, last first.
std::vector<CPDE_MarkupAnnot*> CommentsWithPopup(IPDE_PEPage* page);
// Destroys the note windows of the page's comments in the page's view of `docView`.
void DestroyPageNoteWindows(IPDE_PEPage* page, IPDE_DocView* docView);
