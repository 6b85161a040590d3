/*
 * Renders a view's document through a page viewer of its own, apart from the one the user sees.
 * Create checks the document and builds the viewer over a content provider; the event handler
 * paints backgrounds and passes progress to the receiver. The owner sets the size first, then
 * calls ShowPagePoint, which brings rotation, page and zoom up to date before it scrolls.
 */
#include "view/render_viewer.h"

#include "host/pe_document.h"
#include "view/doc_view_impl.h"
#include "view/view_wnd.h"
#include "viewer/page_viewer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

using qx::pdfcore::IntRect;

void CPE_RenderViewerEventHandlerImpl::OnBitmapCreated(QImage* bitmap)
{
    // The application workspace colour of the system.
    if (bitmap)
        bitmap->fill(QGuiApplication::palette().color(QPalette::Dark));
}

void CPE_RenderViewerEventHandlerImpl::OnDrawPageBackground(QImage* bitmap, IPDE_ToRenderPage* page)
{
    if (!bitmap || !page || bitmap->isNull())
        return;
    IntRect r;
    page->GetPageRect(r, 0);
    QPainter dc(bitmap);
    // Frames are clipped to the size last given to SetViewSize; before the first call that is 0 by
    // 0.
    dc.setClipRect(0, 0, m_owner->Width(), m_owner->Height());
    CPE_ViewWnd::DrawPageFrame(dc, r);
}

IPDE_ViewerContentProvider* qx::view::ContentProviderOf(
    IPDE_PEDocument* doc, std::unique_ptr<IPDE_ViewerContentProvider>& own)
{
    if (!doc)
        return nullptr;
    if (IPDE_ViewerContentProvider* provider = doc->GetRenderContentProvider())
        return provider;
    // The provider is made once and kept in `own`, so a second call returns the same object. The
    // viewer built on it must be released before `own` goes.
    if (!own && doc->GetPDFDocument())
        own = std::make_unique<qx::viewer::DocumentContentProvider>(*doc->GetPDFDocument());
    return own.get();
}

CPE_RenderViewerImpl* CPE_RenderViewerImpl::Create(
    CPE_DocViewImpl* docView, IReader_DispViewerNotify* receiver)
{
    // Every rendering event goes to the receiver, so there must be one.
    if (!docView || !receiver)
        return nullptr;
    if (!docView->GetDocument())
        return nullptr;
    auto* viewer = new CPE_RenderViewerImpl(docView, receiver);
    // The constructor has no result, so a null m_viewer is its sign of failure. Past this check
    // the other methods use m_viewer without testing it.
    if (!viewer->m_viewer) {
        delete viewer;
        return nullptr;
    }
    return viewer;
}

CPE_RenderViewerImpl::CPE_RenderViewerImpl(
    CPE_DocViewImpl* docView, IReader_DispViewerNotify* receiver)
    : m_handler(receiver, this)
    , m_docView(docView)
{
    if (IPDE_ViewerContentProvider* provider =
            qx::view::ContentProviderOf(docView->GetDocument(), m_ownProvider))
        m_viewer = ::CreateViewer(provider, 0, 0, 0);
    if (!m_viewer)
        return;
    m_viewer->SetMargins(400, 400);
    m_viewer->SetRenderAnnots(1);
    m_viewer->SetEventHandler(&m_handler);
}

CPE_RenderViewerImpl::~CPE_RenderViewerImpl()
{
    if (m_viewer) {
        // The handler is a member of this object, so the viewer lets go of it before the release.
        // Both happen in the destructor body, while m_handler and m_ownProvider still exist.
        m_viewer->SetEventHandler(nullptr);
        m_viewer->Release();
    }
}

void CPE_RenderViewerImpl::SetViewSize(int cx, int cy)
{
    m_width = cx;
    m_height = cy;
    m_viewer->SetViewSize(cx, cy);
}

QImage* CPE_RenderViewerImpl::GetRenderedBitmap()
{
    return m_viewer->GetRenderedBitmap(1);
}

BOOL CPE_RenderViewerImpl::ContinueRendering()
{
    return m_viewer->ContinueRendering() ? 1 : 0;
}

void CPE_RenderViewerImpl::ShowPagePoint(int page, double zoom, float x, float y)
{
    const int rotation = m_docView->GetRotation();
    if (rotation != m_viewer->GetRotation()) {
        m_viewer->SetRotation(rotation);
        m_viewer->GoToPage(page, 1);
    }
    // m_positioned makes the first call go to its page even when the viewer already reports that
    // page as current.
    if (page != m_viewer->GetCurrentPage() || !m_positioned) {
        m_viewer->GoToPage(page, 1);
        m_positioned = true;
    }
    if (std::abs(m_lastZoom - zoom) > 0.001) {
        m_viewer->SetZoom(1, zoom, -1, -1, 1);
        m_lastZoom = zoom;
    }
    // The page point in pixels of the bitmap; a dynamic XFA document takes it as pixels.
    qx::pdfcore::Matrix m;
    IPDE_PEDocument* doc = m_docView->GetDocument();
    IPDE_ToRenderPage* shown = m_viewer->GetPage(page);
    auto* impl = dynamic_cast<CPDE_ViewerImpl*>(m_viewer);
    if (shown && impl && !(doc && doc->GetXFAType() == 1)) {
        IntRect r;
        shown->GetPageRect(r, 1);
        m = impl->DisplayMatrix(page, r.x0, r.y0, r.width(), r.height());
    }
    const qx::pdfcore::Point p = m.map(qx::pdfcore::Point {x, y});
    const int px = int(p.x + 0.5f);
    const int py = int(p.y + 0.5f);
    // The point moves to the middle of the view: with a width of 200, scroll 40 and the point at
    // pixel 350, the new scroll is 40 + 350 - 100 = 290, which puts the point at pixel 100.
    m_viewer->SetScrollX(m_viewer->GetScrollX() + px - m_width / 2);
    m_viewer->SetScrollY(m_viewer->GetScrollY() + py - m_height / 2, 1, 0);
}

IReader_DispViewer* CPE_DocViewImpl::CreateDispViewer(IReader_DispViewerNotify* receiver)
{
    return CPE_RenderViewerImpl::Create(this, receiver);
}
