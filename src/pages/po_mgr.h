// CPDE_POMgr: the page organizer's entry to every page operation on the active document. It
// keeps no state between calls; after a change it empties the document's undo history.
#pragma once

#include "host/page_organize_mgr.h"

class IPDE_App;

class CPDE_POMgr : public IReader_PageOrganizeMgr {
public:
    explicit CPDE_POMgr(IPDE_App* app)
        : m_app(app)
    {}

    BOOL InsertPagesFromFile(int pageIndex) override;
    BOOL ShowInsertPagesDialog(int pageIndex) override;
    BOOL InsertBlankPages(int pageIndex) override;
    BOOL InsertPagesFromClipboard(int pageIndex) override;
    BOOL Reserved5(int) override { return 0; }
    BOOL Reserved6(int) override { return 0; }
    BOOL DeletePages(const PageList* pages, BOOL withDialog) override;
    BOOL ExtractPages(const PageList* pages) override;
    BOOL ReplacePages(const PageList* pages) override;
    BOOL SwapPages(int first, int second, BOOL withDialog) override;
    BOOL DuplicatePages(int position, const PageList* pages, BOOL withDialog) override;
    BOOL MovePages(int position, const PageList* pages, BOOL withDialog) override;
    BOOL SplitDocument() override;
    BOOL CropPages(const PageList* pages) override;
    BOOL ShowRotatePagesDialog(const PageList* pages) override;
    BOOL RotatePages(IPDE_PEDocument* doc, const PageList* pages, int direction) override;

    // The direct deletion: the pages run by run, then the document marked modified.
    static void DeletePagesDirect(IPDE_PEDocument* doc, const PageList& pages);

private:
    void clearHistory(IPDE_PEDocument* doc);

    IPDE_App* m_app;
};
