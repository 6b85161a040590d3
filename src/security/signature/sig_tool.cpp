#include "security/signature/sig_tool.h"

#include "annot/annot_services.h"
#include "host/app.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using qx::pdfcore::IntRect;

namespace {

constexpr int kRepaintGrow = 5;

IntRect normalised(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
}

CSG_Signatures* activeCollection(CSG_Module* module)
{
    IPDE_App* app = module ? module->GetApp() : nullptr;
    IPDE_PEDocument* document = app ? app->GetActiveDocument() : nullptr;
    CSG_EventHandler* events = module ? module->GetEventHandler() : nullptr;
    return events && document ? events->GetSigsMgr()->Find(document) : nullptr;
}

}  // namespace

CSG_ToolHandler::CSG_ToolHandler(CSG_Module* module)
    : m_module(module)
{}

void CSG_ToolHandler::OnActivate(int parameter)
{
    (void)parameter;
}

void CSG_ToolHandler::OnDeactivate()
{
    m_mode = -1;
    repaint(m_pageView);
    m_pageView = nullptr;
    m_rect.reset();
    m_start.reset();
}

BOOL CSG_ToolHandler::KeepOnDocumentSwitch()
{
    CSG_Signatures* collection = activeCollection(m_module);
    if (!collection)
        return 0;
    if (m_mode == 0 || (m_mode == 2 && collection->CountSigned() == 0))
        return collection->CanAddFields() && collection->CanSign(0) ? 1 : 0;
    return 0;
}

BOOL CSG_ToolHandler::IsTracking()
{
    return m_pageView && m_start && m_rect ? 1 : 0;
}

void CSG_ToolHandler::Activate()
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    if (!app)
        return;
    IPDE_Tool* current = app->GetCurrentTool();
    m_previous = current == this ? m_previous : current;
    // Making the tool current again deactivates it first, which forgets the mode.
    const int mode = m_mode;
    app->SetCurrentTool(this, 0, 0);
    m_mode = mode;
}

BOOL CSG_ToolHandler::IsCurrent()
{
    IPDE_App* app = m_module ? m_module->GetApp() : nullptr;
    return app && app->GetCurrentTool() == this ? 1 : 0;
}

bool CSG_ToolHandler::onPage(IPDE_PageView* pv, const QPoint& pt) const
{
    IntRect page;
    pv->GetPageRect(page);
    return pt.x() >= page.x0 && pt.x() < page.x1 && pt.y() >= page.y0 && pt.y() < page.y1;
}

void CSG_ToolHandler::repaint(IPDE_PageView* pv) const
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update();
}

BOOL CSG_ToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !onPage(pv, pt))
        return 0;
    IPDE_PEDocument* document = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr;
    const qx::pdfcore::Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (m_module->IsInstantlySign() && pdf && CSG_DMDetector::IsUnsafeSignatureDocument(*pdf)) {
        QString text;
        m_module->GetApp()->LoadString(text, nullptr, QByteArrayLiteral("QelPDF"), 20088);
        m_module->MessageBox(text, kSigMessageInformation, QString());
        IPDE_App* app = m_module->GetApp();
        if (m_previous)
            app->SetCurrentTool(std::exchange(m_previous, nullptr), 0, 0);
        else
            app->SetCurrentToolByName(QByteArrayLiteral("Annot"), 0);
        return 0;
    }
    m_start = pt;
    m_down = pt;
    m_rect = IntRect {pt.x(), pt.y(), pt.x(), pt.y()};
    m_pageView = pv;
    if (QWidget* window = pv->GetWindow())
        window->setFocus();
    return 1;
}

BOOL CSG_ToolHandler::OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (IPDE_Annot* annots = GetBaseAnnotInterface(m_module->GetApp()))
        if (const QCursor* cursor = annots->GetCursor(2))
            if (QWidget* window = pv ? pv->GetWindow() : nullptr)
                window->setCursor(*cursor);
    if (!m_rect || !m_start || !m_pageView)
        return 0;
    IntRect page;
    m_pageView->GetPageRect(page);
    const QPoint clamped(
        std::clamp(pt.x(), page.x0, page.x1), std::clamp(pt.y(), page.y0, page.y1));
    m_rect = normalised(*m_start, clamped);
    IPDE_Annot* annots = GetBaseAnnotInterface(m_module->GetApp());
    std::vector<int> xs, ys;
    if (annots && annots->IsGridSnapEnabled() && pt != m_down &&
        annots->GetGridLines(m_pageView, &xs, &ys))
        m_rect = SnapOutward(*m_start, clamped, xs, ys, page);
    repaint(m_pageView);
    return 1;
}

BOOL CSG_ToolHandler::OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    if (!m_pageView || !m_rect || !m_start)
        return 0;
    IPDE_PageView* view = m_pageView;
    IntRect rect = *m_rect;
    if (!onPage(view, pt)) {
        IntRect page;
        view->GetPageRect(page);
        rect = rect.intersected(page);
    }
    m_start.reset();
    const bool moved = pt != m_down;
    m_rect.reset();
    m_pageView = nullptr;
    repaint(view);
    if (!rect.isEmpty() && moved)
        createField(view, rect);
    return 1;
}

IntRect CSG_ToolHandler::SnapOutward(const QPoint& a, const QPoint& b, const std::vector<int>& xs,
    const std::vector<int>& ys, const IntRect& page)
{
    const IntRect r = normalised(a, b);
    const auto before = [](const std::vector<int>& lines, int at, int edge) {
        int best = edge;
        bool found = false;
        for (int line : lines)
            if (line <= at && (!found || line > best))
                best = line, found = true;
        return best;
    };
    const auto after = [](const std::vector<int>& lines, int at, int edge) {
        int best = edge;
        bool found = false;
        for (int line : lines)
            if (line >= at && (!found || line < best))
                best = line, found = true;
        return best;
    };
    return {before(xs, r.x0, page.x0), before(ys, r.y0, page.y0), after(xs, r.x1, page.x1),
        after(ys, r.y1, page.y1)};
}

IntRect CSG_ToolHandler::DoubleClickRect(
    const QPoint& pt, int width, int height, float zoom, const IntRect& page)
{
    IntRect r {pt.x(), pt.y(), int(float(pt.x()) + float(width) * zoom),
        int(float(pt.y()) + float(height) * zoom)};
    const int w = r.width(), h = r.height();
    if (r.x0 < page.x0)
        r.x0 = page.x0, r.x1 = page.x0 + w;
    if (r.x1 > page.x1)
        r.x1 = page.x1, r.x0 = page.x1 - w;
    if (r.y0 < page.y0)
        r.y0 = page.y0, r.y1 = page.y0 + h;
    if (r.y1 > page.y1)
        r.y1 = page.y1, r.y0 = page.y1 - h;
    return r;
}

BOOL CSG_ToolHandler::OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    m_start.reset();
    if (!pv || !onPage(pv, pt))
        return 0;
    IPDE_App* app = m_module->GetApp();
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    const QString section = QString::fromLatin1(kWidgetSignatureSection);
    const int width =
        registry ? registry->GetProfileInt(section, QStringLiteral("RectWidth"), 200) : 200;
    const int height =
        registry ? registry->GetProfileInt(section, QStringLiteral("RectHeight"), 50) : 50;
    IntRect page;
    pv->GetPageRect(page);
    m_rect.reset();
    m_pageView = nullptr;
    createField(pv, DoubleClickRect(pt, width, height, pv->GetZoom(), page));
    return 1;
}

void CSG_ToolHandler::createField(IPDE_PageView* pv, const IntRect& rect)
{
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    if (!document)
        return;
    SG_PLACEMENT placement;
    pv->DeviceRectToPage(rect.x0, rect.y0, rect.x1, rect.y1, placement.rect);
    placement.window = pv->GetWindow();
    placement.xfa = document->GetXFAType() == 1 ? 1 : 0;
    const int mode = m_mode == 2 ? 2 : 0;
    CSG_SignatureC signing(m_module, mode);
    signing.SetPreviousTool(m_previous);
    const BOOL placed =
        signing.PlaceField(document, pv, placement, mode, placement.window, placement.xfa);
    if (placed && !signing.GetOutputPath().isEmpty())
        CSG_SignatureC::ReopenSigned(m_module, document, signing.GetOutputPath());
    repaint(pv);
}

void CSG_ToolHandler::Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)device;
    (void)reserved;
    if (!m_rect || pv != m_pageView || !dc)
        return;
    dc->fillRect(QRect(m_rect->x0, m_rect->y0, m_rect->width(), m_rect->height()),
        QColor(0x00, 0x32, 0x96, 0x28));
}
