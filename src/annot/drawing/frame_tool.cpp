#include "annot/drawing/frame_tool.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/framed_annot.h"
#include "annot/drawing/vertex_previews.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Mouse-message key flags.
constexpr unsigned kMouseFlagShift = 0x4;
constexpr unsigned kMouseFlagControl = 0x8;

IntRect normalized(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
}

void repaint(IPDE_PageView* pv, const IntRect& r, int pad)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update(QRect(QPoint(r.x0 - pad, r.y0 - pad), QPoint(r.x1 + pad, r.y1 + pad)));
}

QColor qcolor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

QPoint CPDE_DrawingAnnotFrameToolHandler::SquareEnd(const QPoint& start, const QPoint& point)
{
    const int dx = point.x() - start.x(), dy = point.y() - start.y();
    const int side = std::min(std::abs(dx), std::abs(dy));
    auto sign = [](int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    return {start.x() + sign(dx) * side, start.y() + sign(dy) * side};
}

void CPDE_DrawingAnnotFrameToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    resetDocuments(subtype());
}

void CPDE_DrawingAnnotFrameToolHandler::OnDeactivate()
{
    resetDocuments(subtype());
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)key;
    (void)flags;
    return m_tracking;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    if (!pv)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    if (pt.x() < page.x0 || pt.x() > page.x1 || pt.y() < page.y0 || pt.y() > page.y1)
        return 0;
    if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr) {
        doc->KillFocusAnnot();
        doc->ClearSelectedAnnots();
    }
    m_tracking = 1;
    m_start = m_current = pt;
    m_frame = {};
    m_pageView = pv;
    m_zoom = pv->GetZoom();
    m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
    return 1;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        if (const QCursor* cursor = base ? base->GetCursor(2) : nullptr)
            window->setCursor(*cursor);
    if (!m_tracking || !m_pageView)
        return 1;
    if (pt == m_current)
        return 0;
    const IntRect previous = m_frame;
    IntRect page;
    m_pageView->GetPageRect(page);
    if (!m_marquee)
        repaint(m_pageView, page, 5);
    QPoint end = pt;
    if (flags & kMouseFlagShift)
        end = SquareEnd(m_start, end);
    if (end.x() < page.x0 || end.x() > page.x1 || end.y() < page.y0 || end.y() > page.y1)
        KeepPointInsidePage(m_start, end, page, &end, m_zoom);
    m_current = end;
    m_frame = normalized(m_start, m_current);
    if (m_marquee) {
        repaint(m_pageView, previous, 5);
        repaint(m_pageView, m_frame, 5);
        if (base) {
            base->ClearDragMarks();
            base->AddDragMarkRect(m_pageView, m_frame);
        }
    } else {
        repaint(m_pageView, page, 5);
    }
    return 1;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (m_tracking)
        finish();
    return 1;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnRButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (!m_tracking || !m_pageView)
        return 0;
    finish();
    return 1;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&)
{
    return 0;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&)
{
    return m_tracking;
}

void CPDE_DrawingAnnotFrameToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)reserved;
    QPainter* painter = device ? device : dc;
    if (!painter || !m_tracking || m_marquee || m_frame.width() < 2 || m_frame.height() < 2)
        return;
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, section(), 1);
    const float width = m_zoom * 1.1111f * float(d.thickness);
    QPen pen(qcolor(d.color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    if (d.borderType == 6) {
        IPDE_PageView* view = m_pageView ? m_pageView : pv;
        Rect rect;
        if (view)
            view->DeviceRectToPage(m_frame.x0, m_frame.y0, m_frame.x1, m_frame.y1, rect);
        if (view && rect.x1 > rect.x0 && rect.y1 > rect.y0)
            drawCloudPreview(painter, view, rect, d.cloudy, pen);
        return;
    }
    if (d.borderType != 1 && d.borderType != 2)
        return;
    if (d.borderType == 2 && d.dashes.m_nCount > 0) {
        QList<qreal> dashes;
        const int pairs = d.dashes.m_nCount == 1 ? 1 : 2;
        for (int i = 0; i < pairs; ++i) {
            // Qt measures dashes in pen widths.
            dashes << (d.dashes.m_pEntries[i].dash * m_zoom + 2) / width
                   << (d.dashes.m_pEntries[i].gap * m_zoom + 1) / width;
        }
        pen.setDashPattern(dashes);
    }
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    drawShapePreview(painter, QRect(m_start, m_current).normalized());
    painter->restore();
}

void CPDE_DrawingAnnotFrameToolHandler::drawCloudPreview(
    QPainter* painter, IPDE_PageView* pv, const Rect& rect, int intensity, const QPen& pen)
{
    StrokeCloudArcs(
        painter, pv, BuildCloudMainArcPaths(cloudPoints(rect, intensity == 2 ? 8 : 16)), pen);
}

void CPDE_DrawingAnnotFrameToolHandler::finish()
{
    IPDE_PageView* pv = m_pageView;
    const IntRect frame = m_frame;
    const BOOL marquee = m_marquee;
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(m_app);
    if (module && module->IsKeepToolSelected() == 0)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 1, 0);
    if (!pv)
        return;
    Rect rect;
    pv->DeviceRectToPage(frame.x0, frame.y0, frame.x1, frame.y1, rect);
    if (rect.x1 - rect.x0 < 2 || rect.y1 - rect.y0 < 2) {
        repaint(pv, frame, 5);
        return;
    }
    if (marquee) {
        repaint(pv, frame, 5);
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
            base->ClearDragMarks();
        SelectAnnotsInDeviceRect(pv, subtype(), frame);
        return;
    }
    create(pv, rect);
    repaint(pv, frame, 24);
}

CPDE_DrawingAnnotFramed* CPDE_DrawingAnnotFrameToolHandler::create(
    IPDE_PageView* pv, const Rect& rect)
{
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return nullptr;
    auto* shape = dynamic_cast<CPDE_DrawingAnnotFramed*>(page->CreateAnnot(subtype(), rect));
    if (!shape)
        return nullptr;
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, section(), 0);
    shape->SetFlags(4);
    shape->SetColor(d.color, 0);
    if (d.hasFill)
        shape->SetInteriorColor(d.fill, 0);
    else
        shape->SetInteriorColor(0, 1);
    shape->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
    if (d.borderType == 2)
        shape->SetDashPattern(d.dashes);
    if (d.borderType == 6) {
        shape->SetBorderEffectIntensity(float(d.cloudy));
        shape->SetBorderEffect(1);
    }
    shape->SetBorderWidth(d.thickness);
    shape->SetOpacity(d.opacity);
    shape->SetAuthor(LoadDrawingToolAuthor(m_app, doc, section()));
    shape->SetSubject(subject());
    CPDE_DateTime now;
    now.SetCurrentTime();
    shape->SetCreationDate(now);
    shape->UpdateAppearance();

    IntRect device;
    shape->GetDeviceRect(pv, shape->GetRect(), &device);
    repaint(pv, device, 24);
    page->InvalidateAnnotInOtherViews(pv, shape);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(shape);
    doc->SetFocusAnnot(shape, 0);

    Object popupDict;
    if (CPDE_MarkupAnnotPopup* popup = shape->GetPopup(1)) {
        popup->UpdateNote(nullptr);
        qx::pdfcore::Point anchor;
        shape->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
        popup->ResetRect();
        popupDict = popup->GetPopupDict();
        if (popupDict.isDictionary() && !page->FindAnnotByDict(popupDict))
            page->AddAnnotDict(popupDict, -1);
    }
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, shape)) {
        auto* item = new CPDE_DrawingAnnotUndoCreate(page, shape->GetAnnotDict());
        item->SetName(subject());
        item->SetPopupDict(popupDict);
        item->SetCreationDate(now);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(shape);
    return shape;
}
