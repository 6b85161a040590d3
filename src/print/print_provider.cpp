/*
 * Answers the printing code's questions about the open document, its views and the application.
 * Most answers are looked up afresh on each call, either through View and its document or through
 * the application object, and a missing link in the chain gives a neutral result such as null, 0
 * or an empty string. The state kept between calls here is SelectedPageArray: BeginSelectedPages
 * fills it, GetSelectedPage reads it and EndSelectedPages hands it back to be cleared.
 */
#include "print/print_provider.h"

#include "host/app.h"
#include "host/doc_view.h"
#include "host/handlers.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "print/print_host.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"
#include "view/page_window.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include <cmath>

IPDE_PEDocument* CReader_PrintProviderEx::document() const
{
    return View ? View->GetDocFacade() : nullptr;
}

// Each call makes a new wrapper that the caller must give up with Release, as the preview does
// after its handlers have painted. Null means there is no document.
IReader_DocumentWrapper* CReader_PrintProviderEx::CreateDocumentWrapper()
{
    IPDE_PEDocument* doc = document();
    return doc ? new CReader_DocumentWrapper(doc) : nullptr;
}

QString CReader_PrintProviderEx::GetAppPrinterName()
{
    return qx::print::appPrintSetup().printer;
}

PDE_HWND CReader_PrintProviderEx::GetViewWindow()
{
    IPDE_PEDocument* doc = document();
    IPDE_DocView* docView = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = docView ? docView->GetCurrentPageView() : nullptr;
    // The application must confirm the page view as valid before its window is asked for; without
    // an application object the answer is null.
    IPDE_App* app = qx::print::PrintApp();
    if (!pageView || !app || !app->IsPageViewValid(pageView))
        return nullptr;
    return pageView->GetWindow();
}

int CReader_PrintProviderEx::GetCurrentPage()
{
    return View ? View->GetCurrentPage() : 0;
}

QRect CReader_PrintProviderEx::GetPageViewRect(int page)
{
    IPDE_PEDocument* doc = document();
    IPDE_DocView* docView = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PageView* pageView = docView ? docView->GetPageView(page) : nullptr;
    if (!pageView)
        return QRect();
    IPDE_PageView::Rect rect;
    pageView->GetVisiblePageRect(rect);
    // The rectangle is widened to whole pixels, and 1 is taken off because QRect includes its
    // second corner. Edges at 10.4 and 99.2 give columns 10 to 99.
    return QRect(QPoint(int(std::floor(rect.x0)), int(std::floor(rect.y0))),
        QPoint(int(std::ceil(rect.x1)) - 1, int(std::ceil(rect.y1)) - 1));
}

PDE_HWND CReader_PrintProviderEx::GetSnapshotWindow()
{
    IPDE_PEDocument* doc = document();
    return doc ? doc->GetSnapshotWindow() : nullptr;
}

// Without a document the result is 0 and neither area nor page is written, so callers must check
// the result before using them.
int CReader_PrintProviderEx::GetSelectedArea(std::array<float, 4>& area, int& page, int reserved)
{
    (void)reserved;
    IPDE_PEDocument* doc = document();
    return doc ? doc->GetSnapshotArea(area, page) : 0;
}

QString CReader_PrintProviderEx::GetDocumentName()
{
    IPDE_PEDocument* doc = document();
    return doc ? doc->GetFilePath(1, 1) : QString();
}

int CReader_PrintProviderEx::GetLayoutMode()
{
    CPE_Preview* window = View ? View->GetPreview() : nullptr;
    IPDE_PEDocument* doc = document();
    IPDE_DocView* docView = doc ? doc->GetCurrentDocView() : nullptr;
    // With at most one visible page the layout counts as 0, whatever mode the viewer is in.
    if (!window || !docView || docView->CountVisiblePageViews() <= 1)
        return 0;
    IPDE_PDViewer* viewer = View->GetViewer();
    return viewer ? viewer->GetLayoutMode() : 0;
}

int CReader_PrintProviderEx::GetViewRotation()
{
    IPDE_PDViewer* viewer = View && View->GetPreview() ? View->GetViewer() : nullptr;
    return viewer ? viewer->GetRotation() : 0;
}

// Returns the number of pages, or -1 when there is no handler or filling fails. An empty selection
// that was filled successfully gives 0, so the two cases can be told apart.
int CReader_PrintProviderEx::BeginSelectedPages(int value)
{
    IPDE_App* app = qx::print::PrintApp();
    IReader_PrintHandler* handler = app ? app->GetPrintHandler() : nullptr;
    if (!handler)
        return -1;
    // Pages left from an earlier round are cleared first, in case EndSelectedPages was not called.
    if (!SelectedPageArray.empty())
        handler->ClearPages(SelectedPageArray);
    if (!handler->FillPages(value, SelectedPageArray))
        return -1;
    return int(SelectedPageArray.size());
}

// A position out of range gives 0, which looks the same as a stored 0. Callers should stay below
// the count returned by BeginSelectedPages.
int CReader_PrintProviderEx::GetSelectedPage(int position)
{
    if (position < 0 || position >= int(SelectedPageArray.size()))
        return 0;
    return SelectedPageArray[std::size_t(position)];
}

// The handler that fills the array also clears it; without a handler the array stays as it is.
void CReader_PrintProviderEx::EndSelectedPages()
{
    IPDE_App* app = qx::print::PrintApp();
    if (IReader_PrintHandler* handler = app ? app->GetPrintHandler() : nullptr)
        handler->ClearPages(SelectedPageArray);
}

void* CReader_PrintProviderEx::GetPreviewObject()
{
    return View ? static_cast<void*>(View->GetPreview()) : nullptr;
}

// Type 2 is reported here and type 1 by IsDynamicXFA, so at most one of the two answers 1 for a
// given type.
int CReader_PrintProviderEx::IsStaticXFA()
{
    IPDE_PEDocument* doc = document();
    return doc && doc->GetXFAType() == 2 ? 1 : 0;
}

int CReader_PrintProviderEx::IsDynamicXFA()
{
    IPDE_PEDocument* doc = document();
    return doc && doc->GetXFAType() == 1 ? 1 : 0;
}

// The page is requested only for the effect of the call. The result is 0 even without a document,
// so it says nothing about success.
int CReader_PrintProviderEx::LoadPage(int page)
{
    if (IPDE_PEDocument* doc = document())
        (void)doc->GetPage(page);
    return 0;
}

int CReader_PrintProviderEx::CountPrintEventHandlers()
{
    return int(qx::print::PrintEventHandlers().size());
}

// The handler list is fetched again on each call, so a position counts against the current list
// and may give null if the list has shrunk since CountPrintEventHandlers.
IReader_PrintEventHandler* CReader_PrintProviderEx::GetPrintEventHandler(int position)
{
    const std::vector<IReader_PrintEventHandler*> handlers = qx::print::PrintEventHandlers();
    return position >= 0 && position < int(handlers.size()) ? handlers[std::size_t(position)]
                                                            : nullptr;
}

// This asks about the application's active document, which need not be the one behind View.
// Negative types are reported as 0.
int CReader_PrintProviderEx::GetActiveDocumentXFAType()
{
    IPDE_App* app = qx::print::PrintApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    return active ? std::max(0, active->GetXFAType()) : 0;
}

QString CReader_PrintProviderEx::GetPageText(int page)
{
    (void)page;
    IPDE_App* app = qx::print::PrintApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    return active ? active->GetReservedText() : QString();
}

int CReader_PrintProviderEx::GetPageValue(const QString& text)
{
    (void)text;
    IPDE_App* app = qx::print::PrintApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    return active ? active->FindReservedIndex() : -1;
}

int CReader_PrintProviderEx::GetActiveDocumentFlag()
{
    IPDE_App* app = qx::print::PrintApp();
    IPDE_PEDocument* active = app ? app->GetActiveDocument() : nullptr;
    return active ? active->QueryReservedC() : 0;
}

PDE_HWND CReader_PrintProviderEx::GetParentWindow()
{
    IPDE_App* app = qx::print::PrintApp();
    return app ? app->GetMainWindowHandle() : nullptr;
}

// Without a document the answer is 0, so printing is refused.
int CReader_PrintProviderEx::CanPrint()
{
    IPDE_PEDocument* doc = document();
    return doc ? int(doc->CheckPermission(4)) : 0;
}
