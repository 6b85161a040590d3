#include "security/signature/sig_tool.h"

#include "annot/annot_services.h"
#include "document/core_annot.h"
#include "forms/base_form.h"
#include "host/app.h"
#include "host/page_view.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;

namespace {

constexpr int kRepaintGrow = 5;
constexpr int kHoverDelayMs = 7;

IntRect inflated(const IntRect& r, int by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

IntRect united(const IntRect& a, const IntRect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether the page-space point lies in the /Rect of one of the page's widgets.
bool onWidget(const qx::pdfcore::Object& pageDict, float x, float y)
{
    const qx::pdfcore::Object annots = pageDict.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        const qx::pdfcore::Object annot = annots.at(i);
        if (!annot.get("Subtype").isName("Widget"))
            continue;
        const qx::pdfcore::Object rect = annot.get("Rect");
        if (rect.size() < 4)
            continue;
        const double x0 = rect.at(0).toReal(), y0 = rect.at(1).toReal();
        const double x1 = rect.at(2).toReal(), y1 = rect.at(3).toReal();
        if (x >= std::min(x0, x1) && x <= std::max(x0, x1) && y >= std::min(y0, y1) &&
            y <= std::max(y0, y1))
            return true;
    }
    return false;
}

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
{
    m_recognition.SetBitmapSource(&m_source);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
}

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
    m_timer.stop();
    clearHover();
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

void CSG_ToolHandler::repaintRect(IPDE_PageView* pv, const IntRect& rect) const
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update(QRect(rect.x0, rect.y0, rect.width(), rect.height()));
}

bool CSG_ToolHandler::designerAssist() const
{
    IBaseForm* forms = m_module ? GetBaseFormInterface(m_module->GetApp()) : nullptr;
    return forms && forms->IsDesignerAssist();
}

void CSG_ToolHandler::clearHover()
{
    if (!m_found.isEmpty()) {
        if (IPDE_Annot* annots = GetBaseAnnotInterface(m_module->GetApp()))
            annots->ClearDragMarks();
        const IntRect r = inflated(m_found, kRepaintGrow);
        if (m_hoverWindow)
            m_hoverWindow->update(QRect(r.x0, r.y0, r.width(), r.height()));
        m_found = {};
    }
    m_hover = {};
    m_hoverState = 0;
    m_hoverView = nullptr;
    m_hoverWindow = nullptr;
}

QPoint CSG_ToolHandler::CropOffset(const qx::pdfcore::Object& pageDict)
{
    const qx::pdfcore::Object crop = pageDict.get("CropBox");
    if (crop.size() < 4)
        return {};
    const qx::pdfcore::Rect media = qx::pdfcore::pageBoxOf(pageDict, qx::pdfcore::PageBox::Media);
    const double left = std::min(crop.at(0).toReal(), crop.at(2).toReal());
    const double bottom = std::min(crop.at(1).toReal(), crop.at(3).toReal());
    const double dx = left - std::min(media.x0, media.x1);
    const double dy = bottom - std::min(media.y0, media.y1);
    if (dx == 0 && dy == 0)
        return {};
    return {int(dx + 0.5), int(dy + 0.5)};
}

bool CSG_ToolHandler::loadSource(IPDE_PageView* pv, QPoint* mediaOrigin)
{
    IPDE_PEPage* page = pv->GetPage();
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    const qx::pdfcore::Bitmap* bitmap = core ? m_module->GetPageBitmap(core) : nullptr;
    if (!bitmap || bitmap->isNull())
        return false;
    const qx::pdfcore::Object& dict = core->dictionary();
    const qx::pdfcore::Rect media = qx::pdfcore::pageBoxOf(dict, qx::pdfcore::PageBox::Media);
    *mediaOrigin = QPoint(int(std::floor(std::min(media.x0, media.x1))),
        int(std::floor(std::min(media.y0, media.y1))));
    if (bitmap == m_sourceBitmap && m_module->GetPageRenderCount() == m_sourceRenders)
        return true;
    // The bitmap is drawn upright and top row first; the source reads page space, rows from
    // the bottom.
    const QImage drawn(bitmap->data(), bitmap->width(), bitmap->height(), bitmap->stride(),
        QImage::Format_ARGB32_Premultiplied);
    QImage upright = drawn;
    if (const int rotation = qx::pdfcore::pageRotationOf(dict))
        upright = drawn.transformed(QTransform().rotate(-rotation));
    const QPoint offset = CropOffset(dict);
    m_source.Init(upright.mirrored(false, true), offset.x(), offset.y());
    m_sourceBitmap = bitmap;
    m_sourceRenders = m_module->GetPageRenderCount();
    return true;
}

void CSG_ToolHandler::OnTimer()
{
    m_timer.stop();
    IPDE_PageView* pv = m_hoverView;
    if (!pv)
        return;
    if (!m_hoverWindow) {
        clearHover();
        return;
    }
    IPDE_PEPage* page = pv->GetPage();
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    float px = 0, py = 0;
    pv->DevicePointToPage(m_hover.x(), m_hover.y(), &px, &py);
    if (core && onWidget(core->dictionary(), px, py)) {
        clearHover();
        return;
    }
    if (m_hoverState == 1) {
        QPoint origin;
        if (!loadSource(pv, &origin))
            return;
        IntRect box;
        const int sx = int(px - float(origin.x()) + 0.5f);
        const int sy = int(py - float(origin.y()) + 0.5f);
        if (!m_recognition.FindFigureBounds(sx, sy, &box) ||
            std::abs(float(box.width()) * float(box.height())) > kMaxFoundArea) {
            clearHover();
            return;
        }
        const IntRect n = normalised({box.x0, box.y0}, {box.x1, box.y1});
        const qx::pdfcore::Rect grown {float(n.x0 + origin.x()), float(n.y0 + origin.y()),
            float(n.x1 + 1 + origin.x()), float(n.y1 + 1 + origin.y())};
        IntRect device;
        pv->PageRectToDevice(grown, &device);
        if (device != m_found) {
            IPDE_Annot* annots = GetBaseAnnotInterface(m_module->GetApp());
            if (annots && !m_found.isEmpty())
                annots->ClearDragMarks();
            const IntRect old = m_found;
            m_found = device;
            if (annots)
                annots->AddDragMarkRect(pv, device);
            repaintRect(pv, inflated(united(old, device), kRepaintGrow));
        }
    }
    m_hoverState = 0;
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
    if (designerAssist()) {
        if (!IsTracking()) {
            if (pv != m_hoverView)
                clearHover();
            m_hoverView = pv;
            m_hoverWindow = pv ? pv->GetWindow() : nullptr;
            m_hover = pt;
            m_hoverState = 1;
            m_timer.stop();
            m_timer.start(kHoverDelayMs);
        } else if (m_hoverView && pt != m_hover) {
            clearHover();
        }
    }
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
    const bool assist = designerAssist();
    if (assist && !m_found.isEmpty())
        rect = m_found;
    const bool moved = pt != m_down;
    m_rect.reset();
    m_pageView = nullptr;
    repaint(view);
    if (!rect.isEmpty() && (assist || moved)) {
        clearHover();
        createField(view, rect);
    }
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
    if (designerAssist())
        return 1;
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
