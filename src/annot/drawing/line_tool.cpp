#include "annot/drawing/line_tool.h"

#include "annot/annot_module.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_module.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_preview.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/tool_defaults.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "view/page_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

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

IReader_RegistryManager* storeOf(IPDE_App* app)
{
    return app ? app->GetRegistryManager() : nullptr;
}

QPointF toPage(IPDE_PageView* pv, const QPoint& p)
{
    float x = 0, y = 0;
    pv->DevicePointToPage(p.x(), p.y(), &x, &y);
    return {x, y};
}

}  // namespace

QString CPDE_DrawingAnnotLineToolHandler::section() const
{
    return QString::fromUtf16(kLineToolSection);
}

QString CPDE_DrawingAnnotArrowToolHandler::section() const
{
    return QString::fromUtf16(kArrowToolSection);
}

void CPDE_DrawingAnnotLineToolHandler::resetDocuments()
{
    if (!m_app)
        return;
    const QByteArray kind("Line");
    for (int i = 0; i < m_app->CountDocuments(); ++i) {
        IPDE_PEDocument* doc = m_app->GetDocument(i);
        if (!doc)
            continue;
        doc->ClearSelectedAnnots();
        doc->SetFocusAnnot(nullptr, 0);
        doc->InvalidateAnnotsBySubtype(&kind);
        doc->InvalidateOtherViews(nullptr);
    }
}

void CPDE_DrawingAnnotLineToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    resetDocuments();
}

void CPDE_DrawingAnnotLineToolHandler::OnDeactivate()
{
    resetDocuments();
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)key;
    (void)flags;
    return m_tracking;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnChar(unsigned key, unsigned flags)
{
    (void)flags;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    if (key != 26 || !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return 0;
    IPDE_Undo* undo = GetUndoInterface(m_app);
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!undo || !doc)
        return 0;
    if (mods & Qt::ShiftModifier)
        undo->Redo(doc);
    else
        undo->Undo(doc);
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!doc)
        return 1;
    return doc->GetXFAType() != 1 && doc->CheckPermission(0x20) ? 1 : 0;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnLButtonDown(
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
    m_pageView = pv;
    m_marqueeRect = {};
    m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnMouseMove(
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
    const IntRect previous = m_marqueeRect;
    m_current = pt;
    if (flags & kMouseFlagShift)
        m_current = CPDE_DrawingAnnotLineAnnotHandler::SnapTo45(m_start, m_current);
    IntRect page;
    m_pageView->GetPageRect(page);
    if (pt.x() < page.x0 || pt.x() > page.x1 || pt.y() < page.y0 || pt.y() > page.y1)
        KeepPointInsidePage(m_start, pt, page, &m_current, m_pageView->GetZoom());
    if (m_marquee) {
        m_marqueeRect = normalized(m_start, m_current);
        repaint(m_pageView,
            {std::min(previous.x0, m_marqueeRect.x0), std::min(previous.y0, m_marqueeRect.y0),
                std::max(previous.x1, m_marqueeRect.x1), std::max(previous.y1, m_marqueeRect.y1)},
            5);
        if (base) {
            base->ClearDragMarks();
            base->AddDragMarkRect(m_pageView, m_marqueeRect);
        }
    } else {
        repaint(m_pageView, page, 0);
    }
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    if (m_tracking)
        finish();
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnRButtonUp(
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

void CPDE_DrawingAnnotLineToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)reserved;
    QPainter* painter = device ? device : dc;
    IPDE_PageView* view = m_pageView ? m_pageView : pv;
    if (!painter || !m_tracking || m_marquee || !view)
        return;
    IReader_RegistryManager* store = storeOf(m_app);
    const QString sec = section();
    const int thickness = LoadAnnotDefaultThickness(store, sec, 1);
    const int style = LoadAnnotDefaultBorderType(store, sec, 1);
    const int startStyle = LoadAnnotDefaultLineStarting(store, sec, 0);
    const int endStyle = ReadLineEndingSetting(store, sec, previewEndDefault());
    const COLORREF color = COLORREF(LoadAnnotDefaultColor(store, sec, 255));
    const QPointF s = toPage(view, m_start), e = toPage(view, m_current);
    if (std::hypot(e.x() - s.x(), e.y() - s.y()) < 2)
        return;
    DrawLineToolPreview(store, m_app, painter, style, startStyle, endStyle, thickness, color,
        m_start.x(), m_start.y(), m_current.x(), m_current.y(), view, sec);
}

void CPDE_DrawingAnnotLineToolHandler::finish()
{
    IPDE_PageView* pv = m_pageView;
    const QPoint start = m_start, current = m_current;
    const BOOL marquee = m_marquee;
    const IntRect marqueeRect = m_marqueeRect;
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
    m_start = m_current = QPoint();
    CPDE_DrawingAnnotModule* module = GetDrawingAnnotModule(m_app);
    if (module && module->IsKeepToolSelected() == 0)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 1, 0);
    if (!pv)
        return;
    const QPointF s = toPage(pv, start), e = toPage(pv, current);
    if (std::hypot(e.x() - s.x(), e.y() - s.y()) < 2) {
        repaint(pv, normalized(start, current), 5);
        return;
    }
    if (marquee) {
        repaint(pv, marqueeRect, 5);
        if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
            base->ClearDragMarks();
        SelectAnnotsInDeviceRect(pv, "Line", marqueeRect);
        return;
    }
    create(pv, s, e);
}

void CPDE_DrawingAnnotLineToolHandler::setProperties(
    CPDE_DrawingAnnotLine* line, const QPointF& s, const QPointF& e)
{
    const QString sec = section();
    IReader_RegistryManager* store = storeOf(m_app);
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, sec, 0);
    line->SetFlags(4);
    line->SetColor(d.color, 0);
    line->SetInteriorColor(d.color, 1);
    if (d.hasFill)
        line->SetInteriorColor(d.fill, 0);
    if (d.borderType == 2)
        line->SetDashPattern(d.dashes);
    line->SetLineEndingStart(LoadAnnotDefaultLineStarting(store, sec, 0));
    line->SetLineEndingEnd(ReadLineEndingSetting(store, sec, 0));
    line->SetBorderWidth(d.thickness);
    line->SetOpacity(d.opacity);
    line->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
    line->SetCaption(CPDE_DrawingAnnotLine::LoadCaptionDefault(store, sec));
    line->SetStartPoint(float(s.x()), float(s.y()));
    line->SetEndPoint(float(e.x()), float(e.y()));
}

void CPDE_DrawingAnnotArrowToolHandler::setProperties(
    CPDE_DrawingAnnotLine* line, const QPointF& s, const QPointF& e)
{
    const QString sec = section();
    IReader_RegistryManager* store = storeOf(m_app);
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, sec, 0);
    line->SetFlags(4);
    line->SetIntent("LineArrow");
    if (d.hasFill) {
        // A missing "FillColor" reads as all bits set: white.
        const COLORREF fill = COLORREF(LoadAnnotDefaultFillColor(store, sec, -1)) & 0xFFFFFF;
        line->SetInteriorColor(fill, 0);
    } else {
        line->SetInteriorColor(0, 1);
    }
    if (d.borderType == 2)
        line->SetDashPattern(d.dashes);
    line->SetColor(d.color, 0);
    line->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
    line->SetCaption(CPDE_DrawingAnnotLine::LoadCaptionDefault(store, sec));
    line->SetBorderWidth(d.thickness);
    line->SetOpacity(d.opacity);
    line->SetLineEndingStart(LoadAnnotDefaultLineStarting(store, sec, 0));
    line->SetLineEndingEnd(ReadLineEndingSetting(store, sec, 4));
    line->SetStartPoint(float(s.x()), float(s.y()));
    line->SetEndPoint(float(e.x()), float(e.y()));
}

void CPDE_DrawingAnnotLineToolHandler::create(IPDE_PageView* pv, const QPointF& s, const QPointF& e)
{
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    const Rect rect {float(s.x()), float(s.y()), float(e.x()), float(e.y())};
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", rect));
    if (!line)
        return;
    setProperties(line, s, e);
    line->SetAuthor(LoadDrawingToolAuthor(m_app, doc, section()));
    line->SetSubject(subject());
    CPDE_DateTime now;
    now.SetCurrentTime();
    line->SetCreationDate(now);
    line->UpdateAppearance();

    page->InvalidateAnnotInOtherViews(pv, line);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(line);
    doc->SetFocusAnnot(line, 0);
    IntRect device;
    line->GetDeviceRect(pv, line->GetRect(), &device);
    repaint(pv, normalized({device.x0, device.y0}, {device.x1, device.y1}), 24);

    Object popupDict;
    if (CPDE_MarkupAnnotPopup* popup = line->GetPopup(1)) {
        popup->UpdateNote(nullptr);
        Point anchor;
        line->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
        popup->ResetRect();
        popupDict = popup->GetPopupDict();
        if (popupDict.isDictionary() && !page->FindAnnotByDict(popupDict))
            page->AddAnnotDict(popupDict, -1);
    }
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, line)) {
        auto* item = new CPDE_DrawingAnnotUndoCreate(page, line->GetAnnotDict());
        item->SetName(undoName());
        item->SetPopupDict(popupDict);
        item->SetCreationDate(now);
        undo->AddItem(doc, item, kUndoDocumentStack);
    }
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(line);
}

IPDE_SelectionHandler* CPDE_DrawingAnnotLineToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_DrawingAnnotLineToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}
