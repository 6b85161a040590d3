#include "pages/po_crop_tool.h"

#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_crop_dlg.h"
#include "pages/po_dlg.h"
#include "platform/prompts.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

using IntRect = qx::pdfcore::IntRect;
using Rect = qx::pdfcore::Rect;

constexpr int kTextBadRange = 6602;
constexpr int kTextCaption = 6600;

IntRect normalised(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
}

bool contains(const IntRect& r, const QPoint& pt)
{
    return pt.x() >= r.x0 && pt.x() < r.x1 && pt.y() >= r.y0 && pt.y() < r.y1;
}

QRect toQRect(const IntRect& r)
{
    return QRect(r.x0, r.y0, r.width(), r.height());
}

IntRect grown(const IntRect& r, int by)
{
    return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

QColor rgb(unsigned value)
{
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QPen dottedPen()
{
    QPen pen(rgb(CPDE_POCropToolHandler::kPenRgb), 1, Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}

void outline(QPainter& p, const IntRect& r)
{
    p.drawRect(QRect(r.x0, r.y0, std::max(0, r.width() - 1), std::max(0, r.height() - 1)));
}

}  // namespace

CPDE_POCropToolHandler::CPDE_POCropToolHandler(IPDE_App* app)
    : m_app(app)
{}

CPDE_POCropToolHandler::~CPDE_POCropToolHandler() = default;

void CPDE_POCropToolHandler::takeWindow()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    m_wnd = view ? view->GetHwnd() : nullptr;
}

IPDE_DocView* CPDE_POCropToolHandler::docView() const
{
    if (m_pageView)
        if (IPDE_DocView* view = m_pageView->GetDocView())
            return view;
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc ? doc->GetCurrentDocView() : nullptr;
}

IntRect CPDE_POCropToolHandler::pageDeviceRect(IPDE_PageView* pv) const
{
    IntRect r;
    if (pv)
        pv->GetPageRect(r);
    return r;
}

IntRect CPDE_POCropToolHandler::toDevice(const Rect& pageRect) const
{
    IntRect out;
    if (m_pageView && !pageRect.isEmpty())
        m_pageView->PageRectToDevice(pageRect, &out);
    return out;
}

QPointF CPDE_POCropToolHandler::toPage(const QPoint& pt) const
{
    float x = 0, y = 0;
    if (m_pageView)
        m_pageView->DevicePointToPage(pt.x(), pt.y(), &x, &y);
    return {x, y};
}

QPoint CPDE_POCropToolHandler::toDevicePoint(const QPointF& pt) const
{
    int x = 0, y = 0;
    if (m_pageView)
        m_pageView->PagePointToDevice(float(pt.x()), float(pt.y()), &x, &y);
    return {x, y};
}

void CPDE_POCropToolHandler::placeHandles(const IntRect& r)
{
    const QPoint corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    for (int i = 0; i < 4; ++i) {
        const QPoint& c = corners[i];
        m_handles[i] = {
            c.x() - kHandleHalf, c.y() - kHandleHalf, c.x() + kHandleHalf, c.y() + kHandleHalf};
    }
}

void CPDE_POCropToolHandler::invalidate(const IntRect& r, int grow)
{
    if (QWidget* w = window()) {
        const IntRect g = grown(r, grow + 1);
        w->update(toQRect(g));
    }
}

void CPDE_POCropToolHandler::invalidateHandles()
{
    for (const IntRect& h : m_handles)
        invalidate(h);
}

int CPDE_POCropToolHandler::handleAt(const QPoint& pt) const
{
    if (m_sel.width() <= 0 && m_sel.height() <= 0)
        return 0;
    for (int i = 0; i < 4; ++i) {
        const IntRect& h = m_handles[i];
        if (pt.x() >= h.x0 && pt.x() <= h.x1 && pt.y() >= h.y0 && pt.y() <= h.y1)
            return i + 1;
    }
    return 0;
}

void CPDE_POCropToolHandler::setCursor(const QCursor& cursor)
{
    if (QWidget* w = window())
        w->setCursor(cursor);
}

void CPDE_POCropToolHandler::OnActivate(int)
{
    if (QWidget* w = window())
        m_previousCursor = w->cursor();
    takeWindow();
    if (QWidget* w = window())
        m_previousCursor = w->cursor();
    m_enabled = 1;
    m_guides = false;
}

void CPDE_POCropToolHandler::OnDeactivate()
{
    invalidate(m_sel);
    invalidateHandles();
    ResetCropTool();
    if (QWidget* w = window())
        w->setCursor(m_previousCursor);
    m_pageView = nullptr;
    m_wnd = nullptr;
    m_enabled = 0;
    m_guides = false;
}

void CPDE_POCropToolHandler::ResetCropTool()
{
    if (window() && m_sel.width() > 0) {
        invalidate(m_sel, 3);
        invalidateHandles();
    }
    m_sel = {};
    m_selPage = {};
    for (IntRect& h : m_handles)
        h = {};
    m_pageView = nullptr;
    m_drawing = m_moving = m_resizing = false;
    m_tracking = 0;
}

void CPDE_POCropToolHandler::SetCropGuidesVisible(BOOL visible)
{
    m_guides = visible != 0;
    if (QWidget* w = window())
        w->update();
}

void CPDE_POCropToolHandler::SetCropGuideRect(const Rect& pageRect)
{
    if (!m_pageView)
        return;
    IntRect out;
    m_pageView->PageRectToDevice(pageRect, &out);
    m_guide = out;
    if (!window())
        m_wnd = m_pageView->GetWindow();
    if (QWidget* w = window())
        w->update();
}

BOOL CPDE_POCropToolHandler::OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (m_pageView && !m_selPage.isEmpty())
        m_sel = toDevice(m_selPage);
    if (!window())
        takeWindow();
    const int hit = handleAt(pt);
    if (hit) {
        // The anchor is the corner opposite the one taken.
        const IntRect& s = m_sel;
        const QPoint corners[4] = {{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}};
        m_movingPt = corners[hit - 1];
        m_anchor = corners[(hit + 1) % 4];
        m_resizing = true;
        m_tracking = 1;
    } else if (m_sel.width() > 0 && contains(m_sel, pt)) {
        m_lastMouse = pt;
        m_moving = true;
        m_tracking = 1;
        invalidateHandles();
        m_oppositePage = toPage(QPoint(m_sel.x1, m_sel.y1));
        invalidate(m_sel);
        return 0;
    } else {
        m_pageView = pv;
        m_drawing = true;
        m_tracking = 1;
        m_anchor = m_movingPt = pt;
        m_sel = {pt.x(), pt.y(), pt.x(), pt.y()};
        m_selPage = {};
    }
    m_anchorPage = toPage(m_anchor);
    return 0;
}

bool CPDE_POCropToolHandler::clampToPage()
{
    IPDE_DocView* view = docView();
    IPDE_PEPage* page = m_pageView ? m_pageView->GetPage() : nullptr;
    if (!view || !page)
        return false;
    const IntRect r = normalised(m_anchor, m_movingPt);
    const IntRect held = pageDeviceRect(m_pageView);
    const int index = page->GetPageIndex();
    const QPoint before = m_movingPt;
    for (int k = index - 3; k <= index + 3; ++k) {
        if (k == index || k < 0)
            continue;
        IPDE_PageView* other = view->GetPageView(k);
        if (!other || other == m_pageView)
            continue;
        const IntRect overlap = r.intersected(pageDeviceRect(other));
        if (overlap.isEmpty())
            continue;
        if (k < index) {
            if (overlap.y1 <= held.y0)
                m_movingPt.setY(held.y0);
            if (overlap.x0 < held.x0)
                m_movingPt.setX(held.x0);
        } else {
            if (overlap.y0 >= held.y1)
                m_movingPt.setY(held.y1);
            if (overlap.x1 > held.x1)
                m_movingPt.setX(held.x1);
        }
    }
    return m_movingPt != before;
}

BOOL CPDE_POCropToolHandler::OnMouseMove(IPDE_PageView*, unsigned, const QPoint& pt)
{
    if (!m_pageView) {
        setCursor(m_crosshair);
        return 0;
    }
    IPDE_DocView* view = docView();
    QWidget* w = window();
    const bool dragging = m_drawing || m_moving || m_resizing;
    if (dragging && w && view && !w->rect().contains(pt)) {
        const int dx = pt.x() >= w->width() ? kEdgeScroll : pt.x() < 0 ? -kEdgeScroll : 0;
        const int dy = pt.y() >= w->height() ? kEdgeScroll : pt.y() < 0 ? -kEdgeScroll : 0;
        if ((dx || dy) && view->GetPageViewAtPoint(pt.x() + dx, pt.y() + dy) == m_pageView) {
            QPoint moved;
            view->ScrollBy(moved, dx, dy);
            // What lies under the anchor moved with the page.
            m_anchor = toDevicePoint(m_anchorPage);
        }
    }
    if (m_drawing || m_resizing) {
        if (m_drawing)
            setCursor(m_crosshair);
        const IntRect old = m_sel;
        m_movingPt = pt;
        m_tracking = 1;
        clampToPage();
        m_sel = normalised(m_anchor, m_movingPt);
        invalidate(old, 3);
        invalidate(m_sel, 3);
        return 0;
    }
    if (m_moving) {
        invalidate(m_sel, 3);
        const IntRect before = m_sel;
        IntRect r = m_sel;
        const int dx = pt.x() - m_lastMouse.x();
        const int dy = pt.y() - m_lastMouse.y();
        r = {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
        if (w) {
            // Inside the client area, keeping the size.
            if (r.x1 > w->width())
                r = {r.x0 - (r.x1 - w->width()), r.y0, w->width(), r.y1};
            if (r.x0 < 0)
                r = {0, r.y0, r.x1 - r.x0, r.y1};
            if (r.y1 > w->height())
                r = {r.x0, r.y0 - (r.y1 - w->height()), r.x1, w->height()};
            if (r.y0 < 0)
                r = {r.x0, 0, r.x1, r.y1 - r.y0};
        }
        const QPoint savedAnchor = m_anchor, savedMoving = m_movingPt;
        m_anchor = {r.x0, r.y0};
        m_movingPt = {r.x1, r.y1};
        if (clampToPage()) {
            // The move would leave the page: dropped.
            m_anchor = savedAnchor;
            m_movingPt = savedMoving;
            r = before;
        } else if (view && view->GetPageViewAtPoint(r.x1 - 1, r.y1 - 1) == m_pageView) {
            m_anchorPage = toPage(m_anchor);
            m_oppositePage = toPage(m_movingPt);
        } else {
            m_anchor = toDevicePoint(m_anchorPage);
            m_movingPt = toDevicePoint(m_oppositePage);
            r = normalised(m_anchor, m_movingPt);
        }
        m_sel = r;
        m_lastMouse = pt;
        invalidate(m_sel, 3);
        return 0;
    }
    if (m_sel.width() < 3) {
        setCursor(m_crosshair);
        return 0;
    }
    m_hotHandle = handleAt(pt);
    if (m_hotHandle == 1 || m_hotHandle == 3)
        setCursor(QCursor(Qt::SizeFDiagCursor));
    else if (m_hotHandle == 2 || m_hotHandle == 4)
        setCursor(QCursor(Qt::SizeBDiagCursor));
    else if (contains(m_sel, pt))
        setCursor(m_moveCursor);
    else
        setCursor(m_crosshair);
    return 0;
}

BOOL CPDE_POCropToolHandler::OnLButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    m_drawing = false;
    if (m_moving || m_resizing) {
        invalidateHandles();
        invalidate(toDevice(m_selPage), 3);
    }
    if (m_pageView) {
        const IntRect page = pageDeviceRect(m_pageView);
        IntRect bound = page;
        if (QWidget* w = window()) {
            bound = {std::min(page.x0, 0), std::min(page.y0, 0), std::max(page.x1, w->width()),
                std::max(page.y1, w->height())};
        }
        m_sel = m_sel.intersected(bound);
        if (m_sel.width() < 0 || m_sel.height() < 0)
            m_sel = {m_sel.x0, m_sel.y0, m_sel.x0, m_sel.y0};
    }
    placeHandles(m_sel);
    if (m_sel.width() > 0 && m_sel.height() > 0 && m_pageView) {
        Rect r;
        m_pageView->DeviceRectToPage(m_sel.x0, m_sel.y0, m_sel.x1, m_sel.y1, r);
        m_selPage = r;
    }
    m_anchor = {m_sel.x0, m_sel.y0};
    m_movingPt = {m_sel.x1, m_sel.y1};
    m_anchorPage = toPage(m_anchor);
    m_oppositePage = toPage(m_movingPt);
    invalidateHandles();
    invalidate(m_sel, 3);
    m_moving = m_resizing = false;
    m_tracking = 0;
    return 0;
}

BOOL CPDE_POCropToolHandler::OnMouseWheel(IPDE_PageView*, unsigned, short delta, const QPoint& pt)
{
    if (m_drawing || m_moving || m_resizing) {
        int lines = QApplication::wheelScrollLines();
        if (lines == 0)
            lines = 1;
        if (lines == -1)
            return 1;
        const int step = (delta / 6) * lines;
        IPDE_DocView* view = docView();
        if (!view || view->GetPageViewAtPoint(pt.x(), pt.y() - step) != m_pageView)
            return 1;
        Rect visible;
        m_pageView->GetVisiblePageRect(visible);
        const IntRect shown = toDevice(visible);
        if (!contains(pageDeviceRect(m_pageView), QPoint(pt.x(), shown.y1 - step - 11)))
            return 1;
    }
    if (m_pageView) {
        m_movingPt = pt;
        invalidate(normalised(m_anchor, m_movingPt), 3);
    }
    return 0;
}

BOOL CPDE_POCropToolHandler::OnKeyDown(unsigned key, unsigned)
{
    const bool enter =
        key == 13 || key == unsigned(Qt::Key_Return) || key == unsigned(Qt::Key_Enter);
    if (!enter || !m_pageView || m_sel.width() <= 0 || m_sel.height() <= 0)
        return 0;
    openDialog(m_pageView, false, QPoint());
    return 1;
}

BOOL CPDE_POCropToolHandler::OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (pv)
        openDialog(pv, true, pt);
    m_moving = false;
    return 1;
}

void CPDE_POCropToolHandler::openDialog(IPDE_PageView* pv, bool byPoint, const QPoint& pt)
{
    m_tracking = 0;
    m_enabled = 0;
    m_drawing = m_resizing = false;
    const IntRect page = pageDeviceRect(pv);
    if (!byPoint || (m_sel.width() > 0 && contains(m_sel, pt))) {
        const IntRect chosen = m_sel.width() < 1 || m_sel.height() < 1 ? page : m_sel;
        const IntRect r = chosen.intersected(page);
        if (r.isEmpty()) {
            qx::platform::messageBox(POString(m_app, kTextBadRange, kPODialogSection),
                POString(m_app, kTextCaption, kPODialogSection), qx::platform::MB_ICONWARNING,
                window());
            m_enabled = 1;
            return;
        }
        m_guide = r;
    } else {
        m_guide = page;
    }
    m_pageView = pv;
    Rect pageRect;
    pv->DeviceRectToPage(m_guide.x0, m_guide.y0, m_guide.x1, m_guide.y1, pageRect);
    if (QWidget* w = window())
        w->update();
    IPDE_PEPage* pageObject = pv->GetPage();
    const int index = pageObject ? pageObject->GetPageIndex() : 0;
    {
        CPDE_POCropDlg dlg(m_app, nullptr, &pageRect, index);
        if (dlg.DoModal() == qx::platform::IDOK) {
            ResetCropTool();
            m_pageView = nullptr;
            if (IPDE_Undo* undo = GetUndoInterface(m_app))
                if (IPDE_PEDocument* doc = m_app->GetActiveDocument())
                    undo->ClearUndo(doc);
        }
    }
    m_guides = false;
    m_enabled = 1;
    if (QWidget* w = window())
        w->update();
}

void CPDE_POCropToolHandler::Draw(IPDE_PageView*, QPainter* dc, QPainter*, int)
{
    if (!m_pageView || !dc)
        return;
    QPainter& p = *dc;
    p.save();
    if (m_enabled) {
        IPDE_DocView* view = docView();
        if (view && view->GetPageViewAtPoint(m_movingPt.x(), m_movingPt.y()) != m_pageView &&
            (m_drawing || m_resizing))
            clampToPage();
        if (m_drawing || m_resizing) {
            m_anchor = toDevicePoint(m_anchorPage);
            m_sel = normalised(m_anchor, m_movingPt);
        }
        if (m_sel.width() < 1 || m_sel.height() < 1) {
            if (m_drawing || m_moving || m_resizing || m_selPage.isEmpty())
                m_sel = {};
        }
        const QColor pen = rgb(kPenRgb);
        if (!m_drawing && !m_moving) {
            p.setBrush(Qt::NoBrush);
            if (m_resizing) {
                QPen solid(pen, 1);
                solid.setCosmetic(true);
                p.setPen(solid);
                outline(p, m_sel);
            } else {
                m_sel = toDevice(m_selPage);
            }
            if (!m_selPage.isEmpty()) {
                const IntRect shown = toDevice(m_selPage);
                placeHandles(shown);
                p.setPen(dottedPen());
                outline(p, shown);
                for (const IntRect& h : m_handles)
                    outline(p, h);
            }
        }
        if (m_moving)
            m_sel = normalised(toDevicePoint(m_anchorPage), toDevicePoint(m_oppositePage));
        if ((m_drawing || m_moving) && m_sel.width() > 0 && m_sel.height() > 0) {
            QImage fill(m_sel.width(), m_sel.height(), QImage::Format_ARGB32_Premultiplied);
            QColor c = rgb(kFillRgb);
            c.setAlpha(kFillAlpha);
            fill.fill(c);
            p.drawImage(m_sel.x0, m_sel.y0, fill);
            placeHandles(m_sel);
            if (m_moving && !m_selPage.isEmpty()) {
                const IntRect shown = toDevice(m_selPage);
                p.setBrush(Qt::NoBrush);
                p.setPen(dottedPen());
                outline(p, shown);
                for (const IntRect& h : m_handles)
                    outline(p, h);
            }
        }
    }
    if (m_guides) {
        const IntRect page = pageDeviceRect(m_pageView);
        p.setPen(dottedPen());
        p.drawLine(m_guide.x0, page.y0, m_guide.x0, page.y1);
        p.drawLine(m_guide.x1, page.y0, m_guide.x1, page.y1);
        p.drawLine(page.x0, m_guide.y0, page.x1, m_guide.y0);
        p.drawLine(page.x0, m_guide.y1, page.x1, m_guide.y1);
    }
    p.restore();
}
