// CReader_PrintProviderEx: what printing asks of one document view (CPE_View), answered from
// the view, its document facade, its page window and the host.
#pragma once

#include "host/print_mgr.h"

#include <vector>

class CPE_View;
class IPDE_PEDocument;

// A view pointer goes in through the constructor and stays for the object's whole life; the
// defaulted destructor leaves the view alone, so whoever creates the provider must keep the view
// alive for as long as printing may ask it anything.
class CReader_PrintProviderEx : public IReader_PrintProvider {
public:
    explicit CReader_PrintProviderEx(CPE_View* view)
        : View(view)
    {}
    ~CReader_PrintProviderEx() override = default;

    IReader_DocumentWrapper* CreateDocumentWrapper() override;
    QString GetAppPrinterName() override;
    PDE_HWND GetViewWindow() override;
    int GetCurrentPage() override;
    QRect GetPageViewRect(int page) override;
    PDE_HWND GetSnapshotWindow() override;
    int GetSelectedArea(std::array<float, 4>& area, int& page, int reserved) override;
    QString GetDocumentName() override;
    int GetLayoutMode() override;
    int GetViewRotation() override;
    int BeginSelectedPages(int value) override;
    int GetSelectedPage(int position) override;
    void EndSelectedPages() override;
    void* GetPreviewObject() override;
    int IsStaticXFA() override;
    int IsDynamicXFA() override;
    int LoadPage(int page) override;
    int CountPrintEventHandlers() override;
    IReader_PrintEventHandler* GetPrintEventHandler(int position) override;
    int GetActiveDocumentXFAType() override;
    // Tests just the pointer: a provider built on a null view answers 0, and one built on a view
    // answers 1 whatever that view holds.
    int HasDocument() override { return View ? 1 : 0; }
    QString GetPageText(int page) override;
    int GetPageValue(const QString& text) override;
    int GetActiveDocumentFlag() override;
    PDE_HWND GetParentWindow() override;
    int CanPrint() override;

    // Borrowed, never deleted here; it may be null, which HasDocument reports as 0.
    CPE_View* View;
    // Held by value, so the numbers last as long as the provider, independent of the view.
    std::vector<int> SelectedPageArray;

private:
    IPDE_PEDocument* document() const;
};
