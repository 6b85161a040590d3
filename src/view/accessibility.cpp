#include "view/accessibility.h"

#include "document/annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view_impl.h"
#include "view/page_view_facade.h"
#include "view/page_window.h"

#include <QAccessible>

namespace {

QAccessibleInterface* accessibleOf(void* object)
{
    return static_cast<QAccessibleInterface*>(object);
}

QAccessibleInterface* makeDocumentObject(const QString&, QObject* object)
{
    auto* window = dynamic_cast<CPE_PageWindow*>(object);
    return window ? new CAccDocumentProxyObject(window) : nullptr;
}

QWindow* windowHandleOf(QWidget* widget)
{
    QWidget* top = widget ? widget->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

}  // namespace

void qx::view::InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&makeDocumentObject);
        return true;
    }();
    (void)installed;
}

// ---- Document ----

CAccDocumentProxyObject::CAccDocumentProxyObject(CPE_PageWindow* window)
    : m_window(window)
{}

CPE_PageWindow* CAccDocumentProxyObject::preview() const
{
    return dynamic_cast<CPE_PageWindow*>(m_window.data());
}

bool CAccDocumentProxyObject::isValid() const
{
    return preview() != nullptr;
}

QObject* CAccDocumentProxyObject::object() const
{
    return m_window.data();
}

QWindow* CAccDocumentProxyObject::window() const
{
    return windowHandleOf(m_window.data());
}

QAccessibleInterface* CAccDocumentProxyObject::parent() const
{
    QWidget* w = m_window.data();
    QWidget* up = w ? w->parentWidget() : nullptr;
    return up ? QAccessible::queryAccessibleInterface(up) : nullptr;
}

QAccessibleInterface* CAccDocumentProxyObject::child(int index) const
{
    CPE_PageWindow* w = preview();
    if (!w || index < 0 || index >= w->GetPageCount())
        return nullptr;
    IPDE_PageView* pv = w->GetPageView(index);
    return pv ? accessibleOf(pv->GetAccessibleObject()) : nullptr;
}

int CAccDocumentProxyObject::childCount() const
{
    CPE_PageWindow* w = preview();
    return w ? w->GetPageCount() : 0;
}

int CAccDocumentProxyObject::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0, n = childCount(); i < n; ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* CAccDocumentProxyObject::childAt(int x, int y) const
{
    CPE_PageWindow* w = preview();
    if (!w)
        return nullptr;
    const QPoint pt = w->mapFromGlobal(QPoint(x, y));
    CPE_DocViewImpl* dv = w->GetViewDocView();
    IPDE_PageView* pv = dv ? dv->FindPageViewAtPoint(pt.x(), pt.y(), 0) : nullptr;
    return pv ? accessibleOf(pv->GetAccessibleObject()) : nullptr;
}

QString CAccDocumentProxyObject::text(QAccessible::Text t) const
{
    CPE_PageWindow* w = preview();
    IPDE_PEDocument* doc = w ? w->GetDocument() : nullptr;
    if (t != QAccessible::Description || !doc)
        return {};
    return QStringLiteral("%1,%2 Pages").arg(doc->GetFilePath(1, 1)).arg(w->GetPageCount());
}

QRect CAccDocumentProxyObject::rect() const
{
    QWidget* w = m_window.data();
    return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
}

QAccessible::State CAccDocumentProxyObject::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    return s;
}

// ---- Page ----

CAccPageProxyObject::CAccPageProxyObject(CPE_PageViewImpl* pageView, CPE_PageWindow* window)
    : m_pageView(pageView)
    , m_window(window)
{}

bool CAccPageProxyObject::isValid() const
{
    return m_pageView && m_window;
}

QWindow* CAccPageProxyObject::window() const
{
    return windowHandleOf(m_window.data());
}

QAccessibleInterface* CAccPageProxyObject::parent() const
{
    return isValid() ? QAccessible::queryAccessibleInterface(m_window.data()) : nullptr;
}

QAccessibleInterface* CAccPageProxyObject::annotObject(void* annot) const
{
    IPDE_App* app = qx::host::ProcessApp();
    CReader_AnnotHandlerMgr* mgr = app ? app->GetAnnotHandlerMgr() : nullptr;
    if (!mgr || !annot)
        return nullptr;
    return accessibleOf(mgr->GetAccessibleObject(m_pageView, static_cast<CReader_Annot*>(annot)));
}

std::vector<QAccessibleInterface*> CAccPageProxyObject::annotObjects() const
{
    std::vector<QAccessibleInterface*> out;
    IPDE_PEPage* page = isValid() ? m_pageView->GetPage() : nullptr;
    if (!page)
        return out;
    for (int i = 0, n = page->CountAnnots(); i < n; ++i)
        if (QAccessibleInterface* a = annotObject(page->GetAnnot(i)))
            out.push_back(a);
    return out;
}

QAccessibleInterface* CAccPageProxyObject::child(int index) const
{
    const std::vector<QAccessibleInterface*> all = annotObjects();
    return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
}

int CAccPageProxyObject::childCount() const
{
    return int(annotObjects().size());
}

int CAccPageProxyObject::indexOfChild(const QAccessibleInterface* child) const
{
    const std::vector<QAccessibleInterface*> all = annotObjects();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == child)
            return int(i);
    return -1;
}

QAccessibleInterface* CAccPageProxyObject::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    const QPoint pt = m_window->mapFromGlobal(QPoint(x, y));
    return annotObject(m_pageView->GetAnnotAtPoint(pt.x(), pt.y(), nullptr));
}

QAccessibleInterface* CAccPageProxyObject::focusChild() const
{
    IPDE_PEPage* page = isValid() ? m_pageView->GetPage() : nullptr;
    return page ? annotObject(page->GetFocusAnnot()) : nullptr;
}

QString CAccPageProxyObject::text(QAccessible::Text t) const
{
    IPDE_PEPage* page = isValid() ? m_pageView->GetPage() : nullptr;
    if (t != QAccessible::Description || !page)
        return {};
    return QStringLiteral("Page %1").arg(page->GetPageIndex() + 1);
}

QRect CAccPageProxyObject::rect() const
{
    if (!isValid())
        return {};
    qx::pdfcore::Rect visible;
    m_pageView->GetVisiblePageRect(visible);
    qx::pdfcore::IntRect device;
    if (!m_pageView->PageRectToDevice(visible, &device))
        return {};
    return QRect(m_window->mapToGlobal(QPoint(device.x0, device.y0)),
        QSize(device.width(), device.height()));
}

QAccessible::State CAccPageProxyObject::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    s.invisible = !isValid() || !m_pageView->IsVisible();
    return s;
}
