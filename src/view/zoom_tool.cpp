/*
 * Turns mouse and Ctrl key events over a page window into zoom changes. A press records the start
 * point, moves stretch a rubber band held in a child widget, and a release or double click ends in
 * finish(), which picks a single step or a marquee zoom by the distance moved. Both paths convert
 * the anchor to page coordinates before zooming and scroll it to the middle afterwards. The limit
 * flags tie the handlers together: updateCursor() derives them from zoom and direction, and they
 * decide whether a band is drawn and whether a click has an effect.
 */
#include "view/zoom_tool.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "view/doc_view_impl.h"
#include "view/hand_tool.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/page_wnd_input.h"
#include "viewer/page_viewer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// A click moves at most this far between press and release.
constexpr int kClickSlop = 9;

// The magnifier of the zoom cursors: 'in' adds a plus, 'out' a minus, neither a bare lens. It is
// drawn in 32 x 32 logical pixels at the screen's pixel ratio, so it keeps its size on any scale.
QCursor drawZoomCursor(int sign)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(qRound(32 * ratio), qRound(32 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Wide white strokes go first and narrower black ones over them, so a light rim remains and
    // the lens stays visible on dark pages.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(3, 3, 16, 16));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QRectF(3, 3, 16, 16));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    if (sign != 0)
        p.drawLine(QPointF(7, 11), QPointF(15, 11));
    if (sign > 0)
        p.drawLine(QPointF(11, 7), QPointF(11, 15));
    p.end();
    // The hot spot is the centre of the lens: 3 + 16 / 2 = 11 on both axes.
    return QCursor(pixmap, 11, 11);
}

}  // namespace

// The rubber band: a dotted grey frame combined with the pixels below by exclusive or, on a
// transparent child that covers the page window.
class CPE_MarqueeBand : public QWidget {
public:
    explicit CPE_MarqueeBand(QWidget* parent)
        : QWidget(parent)
    {
        // Mouse events must fall through to the page window, or the band would swallow the moves
        // that stretch it. Without a system background the page below stays visible for the
        // exclusive or.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
    }
    void SetBand(const QRect& r)
    {
        // The same rectangle needs no repaint, but a hidden band must still be shown again even if
        // its rectangle is unchanged.
        if (r == m_band && isVisible())
            return;
        // The page window may have been resized since the last call, so the band is fitted to it
        // again.
        setGeometry(parentWidget()->rect());
        m_band = r;
        show();
        raise();
        update();
    }
    QRect Band() const { return isVisible() ? m_band : QRect(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Grey 0x7F flips the low seven bits of each channel, so white 0xFF turns into 0x80 and
        // black 0x00 into 0x7F; the frame shows on both.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(QColor(0x7F, 0x7F, 0x7F), 1, Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        const QRect r = m_band;
        // Separate lines keep the frame on the rectangle's own last pixels. A band from 10 to 20
        // ends at 20, where drawRect would reach 21.
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    }

private:
    QRect m_band;
};

// The cursors are built on the first call, which needs a running QGuiApplication because they hold
// pixmaps. The returned pointers stay owned here, and an id other than these three gives null.
const QCursor* qx::view::ZoomToolCursor(int resourceId)
{
    static const QCursor in = drawZoomCursor(1);
    static const QCursor out = drawZoomCursor(-1);
    static const QCursor none = drawZoomCursor(0);
    switch (resourceId) {
    case kCursorZoomIn:
        return &in;
    case kCursorZoomOut:
        return &out;
    case kCursorNoZoom:
        return &none;
    default:
        return nullptr;
    }
}

CPE_ZoomTool::CPE_ZoomTool() = default;

CPE_ZoomTool::~CPE_ZoomTool()
{
    // The page window deletes the band if it goes first, and the QPointer is then null; otherwise
    // the band has to be removed here.
    delete m_band.data();
}

QRect CPE_ZoomTool::BandRect() const
{
    // The cast holds because OnMouseMove() is the one place that fills m_band, with a
    // CPE_MarqueeBand.
    auto* band = static_cast<CPE_MarqueeBand*>(m_band.data());
    return band ? band->Band() : QRect();
}

void CPE_ZoomTool::hideBand()
{
    if (m_band)
        m_band->hide();
}

void CPE_ZoomTool::setCursor(IPDE_PageView* pv, int resourceId)
{
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    // The key handlers have no page view and pass null, so the window is then taken from the
    // active document's current view.
    if (!wnd && m_app) {
        IPDE_PEDocument* doc = m_app->GetActiveDocument();
        IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
        wnd = dynamic_cast<IPE_PageWndInputHost*>(view ? view->GetHwnd() : nullptr);
    }
    if (wnd)
        wnd->SetWindowCursor(resourceId);
}

void CPE_ZoomTool::updateCursor(IPDE_PageView* pv)
{
    using namespace qx::view;
    // The flags describe one zoom and one direction. At zoom 64 with zooming in, m_atMax and
    // m_atLimit are set; at 64 with zooming out all three stay clear and the ordinary zoom-out
    // cursor is shown.
    m_atLimit = m_atMax = m_atMin = false;
    const double z = pv ? pv->GetZoom() : 1.0;
    int cursor = m_zoomIn ? kCursorZoomIn : kCursorZoomOut;
    if (z >= kZoomToolMax) {
        if (m_zoomIn) {
            m_atMax = m_atLimit = true;
            cursor = kCursorNoZoom;
        }
    } else if (z <= kZoomToolMin) {
        if (!m_zoomIn) {
            m_atMin = m_atLimit = true;
            cursor = kCursorNoZoom;
        }
    }
    setCursor(pv, cursor);
}

void CPE_ZoomTool::OnActivate(int)
{
    m_zoomIn = true;
}

BOOL CPE_ZoomTool::OnKeyDown(unsigned key, unsigned)
{
    if (key != unsigned(Qt::Key_Control))
        return 0;
    // The Ctrl key counts only while the pointer is over the active view.
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    // Without a window the pointer test is skipped and the key counts.
    if (auto* window = dynamic_cast<QWidget*>(view ? view->GetHwnd() : nullptr)) {
        if (!window->rect().contains(window->mapFromGlobal(QCursor::pos())))
            return 0;
    }
    m_zoomIn = false;
    setCursor(nullptr, m_atMin ? qx::view::kCursorNoZoom : qx::view::kCursorZoomOut);
    return 1;
}

BOOL CPE_ZoomTool::OnKeyUp(unsigned key, unsigned)
{
    if (key != unsigned(Qt::Key_Control))
        return 0;
    // There is no pointer test here, so a Ctrl released outside the view still restores zooming
    // in.
    m_zoomIn = true;
    setCursor(nullptr, m_atMax ? qx::view::kCursorNoZoom : qx::view::kCursorZoomIn);
    return 1;
}

BOOL CPE_ZoomTool::OnLButtonDown(IPDE_PageView*, unsigned, const QPoint& pt)
{
    m_active = true;
    // Both points start equal, so a drag without any move event has an empty band instead of a
    // corner left from the previous drag.
    m_start = m_current = pt;
    return 0;
}

BOOL CPE_ZoomTool::OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    return finish(pv, pt);
}

BOOL CPE_ZoomTool::OnLButtonDblClk(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    // No new start is recorded, so finish() measures the distance from the last OnLButtonDown().
    return finish(pv, pt);
}

BOOL CPE_ZoomTool::OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt)
{
    if (!pv)
        return 0;
    // This runs without a pressed button too, which keeps cursor and limit flags current while the
    // pointer hovers.
    updateCursor(pv);
    if (!m_active || m_atLimit)
        return 0;
    m_current = pt;
    auto* window = dynamic_cast<QWidget*>(qx::view::PageWindowOf(pv));
    if (!window)
        return 1;
    // A band belongs to one window, so it is replaced when the pointer's view lies in another, and
    // created anew when its window was destroyed.
    if (!m_band || m_band->parentWidget() != window) {
        delete m_band.data();
        m_band = new CPE_MarqueeBand(window);
    }
    static_cast<CPE_MarqueeBand*>(m_band.data())->SetBand(QRect(m_start, m_current).normalized());
    return 1;
}

// Must run after the zoom has changed, since it asks for the point's device position in the new
// layout.
void CPE_ZoomTool::centreOn(IPDE_PageView* pv, int pageIndex, float x, float y)
{
    auto* dv = dynamic_cast<CPE_DocViewImpl*>(pv->GetDocView());
    IPE_PageWndInputHost* wnd = qx::view::PageWindowOf(pv);
    if (!dv || !wnd)
        return;
    // The page as laid out at the new zoom.
    CPE_Preview* preview = dv->GetPreview();
    IPDE_PDViewer* viewer = preview ? preview->GetViewer() : nullptr;
    if (IPDE_ToRenderPage* page = viewer ? viewer->GetPage(pageIndex) : nullptr) {
        qx::pdfcore::IntRect fresh;
        page->GetPageRect(fresh, 1);
    }
    QPoint device;
    if (!dv->PagePointToDevice(pageIndex, x, y, &device))
        return;
    const QRect client = wnd->ClientRect();
    // With an 800 x 600 client area and the point now at (500, 450), the arguments are (400, 300,
    // 500, 450): target first, then present position.
    dv->DragScroll(client.width() / 2, client.height() / 2, device.x(), device.y());
}

BOOL CPE_ZoomTool::finish(IPDE_PageView* pv, const QPoint& pt)
{
    using namespace qx::view;
    if (!pv)
        return 0;
    m_active = false;
    hideBand();
    auto* dv = dynamic_cast<CPE_DocViewImpl*>(pv->GetDocView());
    IPE_PageWndInputHost* wnd = PageWindowOf(pv);
    if (!dv || !wnd)
        return 1;
    updateCursor(pv);
    const double z = pv->GetZoom();
    IPDE_PEPage* page = pv->GetPage();
    const int pageIndex = page ? page->GetPageIndex() : -1;
    // Either axis is enough: 9 pixels still count as a click, 10 make a marquee.
    const bool marquee =
        std::abs(pt.x() - m_start.x()) > kClickSlop || std::abs(pt.y() - m_start.y()) > kClickSlop;
    if (marquee) {
        // The band as last drawn, not the release point.
        int left = std::min(m_start.x(), m_current.x());
        int top = std::min(m_start.y(), m_current.y());
        const int right = std::max(m_start.x(), m_current.x());
        const int bottom = std::max(m_start.y(), m_current.y());
        // A band dragged past the left or top edge is cut there: from -20 to 180 it counts as 180
        // wide, not 200.
        if (left < 1)
            left = 0;
        if (top < 1)
            top = 0;
        const int width = right - left;
        const int height = bottom - top;
        // A flat band would divide by zero below. This also ends drags made at a limit, where
        // OnMouseMove() leaves m_current at the start point.
        if (width <= 0 || height <= 0)
            return 1;
        const QRect client = wnd->ClientRect();
        // The smaller ratio keeps the whole band in view. A 200 x 100 band in an 800 x 600 window
        // gives min(4, 6) = 4, so zoom 1.0 becomes 4.0, or 0.25 when zooming out.
        const float f =
            std::min(float(client.width()) / float(width), float(client.height()) / float(height));
        const double zoom =
            m_zoomIn ? std::min(z * f, kZoomToolMax) : std::max(z / f, kZoomToolMin);
        if (pageIndex == -1) {
            dv->SetZoomNoRecentre(zoom);
            return 1;
        }
        float x = 0, y = 0;
        // The band's centre is converted before the zoom changes, because afterwards the same
        // pixel lies over another page point.
        dv->DevicePointToPage(pageIndex, &x, &y, (right + left) / 2, (bottom + top) / 2);
        dv->SetZoomNoRecentre(zoom);
        centreOn(pv, pageIndex, x, y);
        return 1;
    }
    // Off any page there is no page point to hold on to, so the step is taken without recentring.
    if (pageIndex == -1) {
        if (m_zoomIn)
            dv->ZoomInStep();
        else
            dv->ZoomOutStep();
        return 1;
    }
    float x = 0, y = 0;
    dv->DevicePointToPage(pageIndex, &x, &y, pt.x(), pt.y());
    if (m_atLimit)
        return 1;
    if (m_zoomIn) {
        dv->ZoomInStep();
        if (z < kZoomToolMax)
            centreOn(pv, pageIndex, x, y);
    } else {
        dv->ZoomOutStep();
        if (z > kZoomToolMin)
            centreOn(pv, pageIndex, x, y);
    }
    return 1;
}
