#include "annot/drawing/rectangle_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/drawing/drawing_geometry.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_undo.h"
#include "annot/drawing/square_annot.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "view/page_view.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

namespace {

constexpr int kFlagToggleNoView = 0x100;

IntRect grown(const IntRect& r, int d)
{
    return {r.x0 - d, r.y0 - d, r.x1 + d, r.y1 + d};
}

IntRect normalizedDevice(IntRect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

}  // namespace

CPDE_DrawingAnnotRectangleAnnotHandler::CPDE_DrawingAnnotRectangleAnnotHandler(IPDE_App* app)
    : CPDE_MarkupAnnotHandler(app)
{}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::IsInteractive(CPDE_Annot* annot)
{
    (void)annot;
    return IsToolSupported(QByteArray());
}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::IsToolSupported(const QByteArray& kind)
{
    (void)kind;
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool)
        return 0;
    const QByteArray name = tool->GetName();
    return name == "Annot" || name == "Rectangle" || name == "Hand" ? 1 : 0;
}

CPDE_Annot* CPDE_DrawingAnnotRectangleAnnotHandler::CreateAnnotObject(
    CPE_CoreAnnot* pdfAnnot, IPDE_PEPage* page)
{
    return new CPDE_DrawingAnnotSquare(pdfAnnot, page);
}

IntRect* CPDE_DrawingAnnotRectangleAnnotHandler::GetViewBBox(
    IntRect* out, IPDE_PageView* pageView, CPDE_Annot* annot)
{
    IntRect device;
    annot->GetDeviceRect(pageView, annot->GetRect(), &device);
    *out = grown(normalizedDevice(device), 5);
    return out;
}

IntRect CPDE_DrawingAnnotRectangleAnnotHandler::drawnDeviceRect(
    IPDE_PageView* pageView, CPDE_DrawingAnnotSquare* square)
{
    IntRect device;
    square->GetDeviceRect(pageView, square->GetDrawnRect(), &device);
    return normalizedDevice(device);
}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot);
    if (!square || !pageView)
        return 0;
    const IntRect b = grown(drawnDeviceRect(pageView, square), 5);
    Rect box;
    square->WindowRectToPDFRect(pageView, b.x0, b.y0, b.x1, b.y1, &box);
    float px = 0, py = 0;
    pageView->DevicePointToPage(point.x(), point.y(), &px, &py);
    if (!PointInFloatRect(px, py, box.x0, box.x1, box.y0, box.y1))
        return 0;
    BOOL noFill = 1;
    square->GetInteriorColor(nullptr, &noFill);
    if (!noFill)
        return 1;
    int width = 1;
    if (!square->GetBorderWidth(&width))
        width = 1;
    float e = 0;
    PixelsToPagePoints(width + 10, &e, 1.0f / 72);
    const Rect inner = InsetFloatRect(box, e, e);
    return PointInFloatRect(px, py, inner.x0, inner.x1, inner.y0, inner.y1) ? 0 : 1;
}

bool CPDE_DrawingAnnotRectangleAnnotHandler::isShown(CPDE_DrawingAnnotSquare* square)
{
    const int flags = square->GetFlags();
    if (!(flags & kAnnotFlagNoView))
        return true;
    return (flags & kFlagToggleNoView) && square->GetHover() == 1;
}

void CPDE_DrawingAnnotRectangleAnnotHandler::DrawInCurrentView(const PDE_AnnotDrawArgs& args)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(args.annot);
    if (!square || !isShown(square))
        return;
    if (args.device)
        square->DrawAppearance(args.device, args.matrix, 0, args.options);
    if (!square->IsSelected() || !args.dc || !args.pageView)
        return;
    const IntRect d = drawnDeviceRect(args.pageView, square);
    COLORREF color = 0;
    square->GetColor(&color);
    IPDE_PEPage* page = square->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    const BOOL focus = doc && doc->GetFocusAnnot() == square ? 1 : 0;
    DrawRectWithHandles(args.dc, color, d.x0, d.y0, d.x1, d.y1, focus);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::DrawInOtherView(const PDE_AnnotDrawArgs& args)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(args.annot);
    if (square && isShown(square))
        IPDE_AnnotHandler::DrawInOtherView(args);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::repaintAround(
    IPDE_PageView* pageView, CPDE_DrawingAnnotSquare* square)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    if (!window)
        return;
    const IntRect r = grown(drawnDeviceRect(pageView, square), 5);
    window->update(QRect(r.x0, r.y0, r.width(), r.height()));
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnMouseEnter(
    IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnMouseEnter(pageView, annot);
    if (auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot)) {
        square->SetHover(1);
        repaintAround(pageView, square);
    }
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnMouseLeave(
    IPDE_PageView* pageView, CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnMouseLeave(pageView, annot);
    if (auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot)) {
        square->SetHover(0);
        repaintAround(pageView, square);
    }
}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::OnLButtonDown(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    CPDE_MarkupAnnotHandler::OnLButtonDown(pageView, annot, nFlags, point);
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot);
    if (!square || !pageView)
        return 1;
    m_start = m_feedback = drawnDeviceRect(pageView, square);
    if (square->IsSelected())
        UpdateHandleCursor(pageView, m_start, point);
    return 1;
}

BOOL CPDE_DrawingAnnotRectangleAnnotHandler::OnMouseMove(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot);
    if (square && pageView && square->IsSelected()) {
        UpdateHandleCursor(pageView, drawnDeviceRect(pageView, square), point);
    } else {
        m_activeHandle = 0;
    }
    // The comment base runs the hover timer.
    CPDE_MarkupAnnotHandler::OnMouseMove(pageView, annot, nFlags, point);
    return 1;
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnSelected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnSelected(annot);
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnDeselected(CPDE_Annot* annot)
{
    CPDE_MarkupAnnotHandler::OnDeselected(annot);
    if (IPDE_PEPage* page = annot ? annot->GetPage() : nullptr)
        page->InvalidateAnnotInOtherViews(nullptr, annot);
}

int CPDE_DrawingAnnotRectangleAnnotHandler::GetDragHandleAt(
    IPDE_PageView* pageView, CPDE_Annot* annot, const QPoint& point)
{
    (void)pageView;
    (void)annot;
    (void)point;
    return m_activeHandle == 0 ? 1 : m_activeHandle + 2;
}

QString* CPDE_DrawingAnnotRectangleAnnotHandler::GetPropertiesTitle(
    QString* out, const QByteArray& kind)
{
    (void)kind;
    *out = QStringLiteral("Rectange Properties");
    return out;
}

int CPDE_DrawingAnnotRectangleAnnotHandler::HandleAt(const IntRect& r, const QPoint& p)
{
    const int l = r.x0, t = r.y0, rt = r.x1, b = r.y1;
    const int xm = (l + rt) / 2, ym = (t + b) / 2;
    const QPoint handles[8] = {
        {l, t}, {l, ym}, {l, b}, {xm, b}, {rt, b}, {rt, ym}, {rt, t}, {xm, t}};
    int hit = 0;
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - handles[i].x()) <= 8 && std::abs(p.y() - handles[i].y()) <= 8)
            hit = i + 1;
    return hit;
}

int CPDE_DrawingAnnotRectangleAnnotHandler::HandleCursorKind(int handle)
{
    static const int kKinds[9] = {1, 7, 8, 5, 6, 7, 8, 5, 6};
    return handle >= 0 && handle <= 8 ? kKinds[handle] : 1;
}

int CPDE_DrawingAnnotRectangleAnnotHandler::UpdateHandleCursor(
    IPDE_PageView* pageView, const IntRect& rect, const QPoint& point)
{
    m_activeHandle = HandleAt(rect, point);
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (window && base)
        if (const QCursor* cursor = base->GetCursor(HandleCursorKind(m_activeHandle)))
            window->setCursor(*cursor);
    return m_activeHandle;
}

IntRect CPDE_DrawingAnnotRectangleAnnotHandler::ResizedRect(
    const IntRect& s, int handle, const QPoint& p, const IntRect& page, bool square)
{
    IntRect r = s;
    const int x = p.x(), y = p.y();
    if (!square) {
        if (handle == 1 || handle == 2 || handle == 3)
            r.x0 = x;
        if (handle == 5 || handle == 6 || handle == 7)
            r.x1 = x;
        if (handle == 1 || handle == 7 || handle == 8)
            r.y0 = y;
        if (handle == 3 || handle == 4 || handle == 5)
            r.y1 = y;
        return normalizedDevice(r);
    }
    auto toward = [](int from, int to, int side) { return to >= from ? from + side : from - side; };
    if (handle == 1 || handle == 3 || handle == 5 || handle == 7) {
        const int ax = handle == 1 || handle == 3 ? s.x1 : s.x0;
        const int ay = handle == 1 || handle == 7 ? s.y1 : s.y0;
        const int side = std::min(std::abs(x - ax), std::abs(y - ay));
        r = {ax, ay, toward(ax, x, side), toward(ay, y, side)};
    } else if (handle == 2 || handle == 6) {
        const int kept = handle == 2 ? s.x1 : s.x0;
        int side = std::abs(x - kept);
        const int m = (s.y0 + s.y1) / 2;
        if (m - side / 2 < page.y0)
            side = 2 * (m - page.y0);
        if (m + side / 2 > page.y1)
            side = 2 * (page.y1 - m);
        r = {kept, m - side / 2, toward(kept, x, side), m + side / 2};
    } else if (handle == 4 || handle == 8) {
        const int kept = handle == 4 ? s.y0 : s.y1;
        int side = std::abs(y - kept);
        const int m = (s.x0 + s.x1) / 2;
        if (m - side / 2 < page.x0)
            side = 2 * (m - page.x0);
        if (m + side / 2 > page.x1)
            side = 2 * (page.x1 - m);
        r = {m - side / 2, kept, m + side / 2, toward(kept, y, side)};
    }
    return normalizedDevice(r);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnDragging(IPDE_PageView* pageView, CPDE_Annot* annot,
    int handle, const QPoint& press, const QPoint& previous, const QPoint& current, BOOL first)
{
    (void)press;
    (void)previous;
    CPDE_MarkupAnnotHandler::OnDragging(pageView, annot, handle, press, previous, current, first);
    if (!pageView || handle < 3 || handle > 10)
        return;
    IntRect page;
    pageView->GetPageRect(page);
    const QPoint p(
        std::clamp(current.x(), page.x0, page.x1), std::clamp(current.y(), page.y0, page.y1));
    const IntRect previousFeedback = m_feedback;
    m_square = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? 1 : 0;
    m_feedback = ResizedRect(m_start, handle - 2, p, page, m_square != 0);
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app)) {
        base->ClearDragMarks();
        const IntRect& f = m_feedback;
        base->AddDragMarkPoint(pageView, QPoint(f.x0, f.y0), kDragMarkMoveTo, 2);
        for (const QPoint& q :
            {QPoint(f.x1, f.y0), QPoint(f.x1, f.y1), QPoint(f.x0, f.y1), QPoint(f.x0, f.y0)})
            base->AddDragMarkPoint(pageView, q, kDragMarkLineTo, 2);
    }
    if (QWidget* window = pageView->GetWindow()) {
        const IntRect a = grown(previousFeedback, 5), b = grown(m_feedback, 5);
        window->update(QRect(QPoint(std::min(a.x0, b.x0), std::min(a.y0, b.y0)),
            QPoint(std::max(a.x1, b.x1), std::max(a.y1, b.y1))));
    }
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnDragVertex(IPDE_PageView* pageView,
    CPDE_Annot* annot, int handle, const QPoint& press, const QPoint& release)
{
    (void)handle;
    (void)press;
    (void)release;
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot);
    IPDE_PEPage* page = square ? square->GetPage() : nullptr;
    if (!page || !pageView)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    IntRect oldBox;
    GetViewBBox(&oldBox, pageView, square);
    CPDE_DateTime oldDate;
    square->GetModificationDate(oldDate);
    const CPDE_DateTime newDate;
    IPDE_PEDocument* doc = page->GetDocument();
    auto* item = new CPDE_DrawingAnnotUndoResize(page, square->GetAnnotDict());
    item->SetName(QStringLiteral("Rectangle"));
    item->SetRect(square->GetDrawnRect(), 0);
    item->SetDates(oldDate, newDate);
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, square))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
    Rect drawn;
    pageView->DeviceRectToPage(m_feedback.x0, m_feedback.y0, m_feedback.x1, m_feedback.y1, drawn);
    if (!drawn.isEmpty())
        square->SetDrawnRect(drawn);
    commitLook(pageView, square, oldBox, newDate);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::OnDragEnd(
    IPDE_PageView* pageView, CPDE_Annot* annot, const IntRect& oldRect, const IntRect& newRect)
{
    (void)oldRect;
    auto* square = dynamic_cast<CPDE_DrawingAnnotSquare*>(annot);
    IPDE_PEPage* page = square ? square->GetPage() : nullptr;
    if (!page || !pageView)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    IntRect oldBox;
    GetViewBBox(&oldBox, pageView, square);
    const Rect old = square->GetRect();
    Rect moved;
    pageView->DeviceRectToPage(newRect.x0, newRect.y0, newRect.x1, newRect.y1, moved);
    // The device rectangle rounds its edges: only its centre is taken.
    const float cx = (moved.x0 + moved.x1) / 2, cy = (moved.y0 + moved.y1) / 2;
    const float w = old.x1 - old.x0, h = old.y1 - old.y0;
    const Rect target {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    CPDE_DateTime oldDate;
    square->GetModificationDate(oldDate);
    const CPDE_DateTime newDate;
    QString subject;
    square->GetSubject(&subject);
    auto* item = new CPDE_DrawingAnnotUndoResize(page, square->GetAnnotDict());
    item->SetName(QStringLiteral("Move") + subject);
    item->SetRect(old, 1);
    item->SetDates(oldDate, newDate);
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, square))
        undo->AddItem(page->GetDocument(), item, kUndoDocumentStack);
    else
        item->Release();
    if (!moved.isEmpty())
        square->SetRect(target);
    commitLook(pageView, square, oldBox, newDate);
}

void CPDE_DrawingAnnotRectangleAnnotHandler::commitLook(IPDE_PageView* pageView,
    CPDE_DrawingAnnotSquare* square, const IntRect& oldBox, const CPDE_DateTime& date)
{
    IPDE_PEPage* page = square->GetPage();
    IPDE_PEDocument* doc = page->GetDocument();
    square->UpdateAppearance();
    square->SetModificationDate(date);
    if (CPDE_MarkupAnnotPopup* popup = square->GetPopup(0)) {
        popup->UpdateNoteDate(nullptr);
        qx::pdfcore::Point anchor;
        square->GetCenter(&anchor);
        popup->UpdateNoteRect(anchor.x, anchor.y, nullptr);
        const bool focus = doc && doc->GetFocusAnnot() == square;
        popup->ShowNoteRope(focus && popup->IsNoteVisible(nullptr) ? 1 : 0, pageView);
    }
    IntRect newBox;
    GetViewBBox(&newBox, pageView, square);
    if (QWidget* window = pageView->GetWindow()) {
        window->update(QRect(oldBox.x0, oldBox.y0, oldBox.width(), oldBox.height()));
        window->update(QRect(newBox.x0, newBox.y0, newBox.width(), newBox.height()));
    }
    page->InvalidateAnnotInOtherViews(nullptr, square);
    if (doc)
        doc->SetModified();
    RefreshPropertyBox(m_app);
}
