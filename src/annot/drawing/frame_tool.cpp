/*
 * Turns one mouse drag on a page into either a new framed shape or a marquee selection. The press
 * stores the start point, view and zoom, moves keep the device frame up to date, and releasing
 * either button goes through finish(), which ends the drag before it selects or creates. Draw()
 * previews the shape from the same stored state and the tool defaults. Derived tools supply the
 * subtype, the defaults section, the outline and the cloud points.
 */
#include "annot/drawing/frame_tool.h"

#include "annot/date_time.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_paths.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/framed_annot.h"
#include "annot/drawing/vertex_previews.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "view/page_view.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// COLORREF keeps red in the lowest byte, so 0x00FF8000 gives red 0, green 128 and blue 255.
QColor qcolor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

// From (10,10) to (40,-5) the extents are 30 and -15, so the side is 15 and the end becomes
// (25,-5). A drag with no extent in one direction collapses onto the start point.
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
    if (!pv || !DevicePointOnPage(pv, pt))
        return 0;
    clearSelectionOf(pv);
    m_tracking = 1;
    m_start = m_current = pt;
    // Clears the frame of the previous drag. finish() works from m_frame and not from the release
    // point, so a click without a move must not find an old frame here.
    m_frame = {};
    m_pageView = pv;
    m_zoom = pv->GetZoom();
    // Ctrl counts at the press alone; pressing or releasing it during the drag does not change the
    // mode.
    m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
    return 1;
}

BOOL CPDE_DrawingAnnotFrameToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    SetAnnotCursor(m_app, pv, 2);
    if (!m_tracking || !m_pageView)
        return 1;
    // m_current holds the end point after squaring and limiting. A pointer resting outside the
    // page therefore differs from it, and the frame is worked out again.
    if (pt == m_current)
        return 0;
    const IntRect previous = m_frame;
    IntRect page;
    m_pageView->GetPageRect(page);
    if (!m_marquee)
        RepaintDeviceRect(m_pageView, page, 5);
    QPoint end = pt;
    // Squaring comes before the page test, so a squared corner that falls outside the page is
    // still limited.
    if (flags & kMouseFlagShift)
        end = SquareEnd(m_start, end);
    if (end.x() < page.x0 || end.x() > page.x1 || end.y() < page.y0 || end.y() > page.y1)
        KeepPointInsidePage(m_start, end, page, &end, m_zoom);
    m_current = end;
    m_frame = DeviceBoxOf(m_start, m_current);
    if (m_marquee) {
        // The old frame is repainted as well as the new one, otherwise the previous marquee would
        // stay on screen.
        RepaintDeviceRect(m_pageView, previous, 5);
        RepaintDeviceRect(m_pageView, m_frame, 5);
        showMarquee(m_pageView, m_frame);
    } else {
        RepaintDeviceRect(m_pageView, page, 5);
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
    // Releasing the right button completes the drag just as the left one does; it does not cancel
    // it.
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
    // The marquee is shown by OnMouseMove, so it is left out here, as are frames narrower or lower
    // than 2 pixels.
    if (!painter || !m_tracking || m_marquee || m_frame.width() < 2 || m_frame.height() < 2)
        return;
    const PDE_DrawingToolDefaults d = LoadDrawingToolDefaults(m_app, section(), 1);
    const float width = m_zoom * 1.1111f * float(d.thickness);
    QPen pen(qcolor(d.color));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    // Type 6 is the cloudy border. Its arcs are built from a page rectangle, so the frame is
    // converted first, and an empty result draws nothing.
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
        // At most the first two dash entries are previewed. With zoom 1 and thickness 3 the pen is
        // about 3.33 wide, so a dash of 3 becomes 5 / 3.33 = 1.5 and a gap of 3 becomes 4 / 3.33 =
        // 1.2.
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
    // The point counts match those in CPDE_DrawingAnnotFramed::UpdateAppearance; change both
    // together, or the preview will differ from the finished cloud.
    StrokeCloudArcs(
        painter, pv, BuildCloudMainArcPaths(cloudPoints(rect, intensity == 2 ? 8 : 16)), pen);
}

void CPDE_DrawingAnnotFrameToolHandler::finish()
{
    // The drag state is copied and cleared first, so whatever runs from leaving the tool,
    // selecting or repainting finds no drag in progress.
    IPDE_PageView* pv = m_pageView;
    const IntRect frame = m_frame;
    const BOOL marquee = m_marquee;
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
    leaveUnlessKept();
    if (!pv)
        return;
    Rect rect;
    pv->DeviceRectToPage(frame.x0, frame.y0, frame.x1, frame.y1, rect);
    // The limit is in page units and applies to each side: a frame 100 wide and 1.5 high is
    // dropped, for a marquee too.
    if (rect.x1 - rect.x0 < 2 || rect.y1 - rect.y0 < 2) {
        RepaintDeviceRect(pv, frame, 5);
        return;
    }
    if (marquee) {
        selectInMarquee(pv, subtype(), frame);
        return;
    }
    create(pv, rect);
    RepaintDeviceRect(pv, frame, 24);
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
    // A cloudy border is stored as solid style 1 plus border effect 1 with its intensity; 6 exists
    // in the tool defaults but is not written as a style.
    shape->SetBorderStyle(d.borderType == 6 ? 1 : d.borderType);
    if (d.borderType == 2)
        shape->SetDashPattern(d.dashes);
    if (d.borderType == 6) {
        shape->SetBorderEffectIntensity(float(d.cloudy));
        shape->SetBorderEffect(1);
    }
    shape->SetBorderWidth(d.thickness);
    shape->SetOpacity(d.opacity);
    const CPDE_DateTime now = stampNewAnnot(shape, doc, section(), subject());

    IntRect device;
    shape->GetDeviceRect(pv, shape->GetRect(), &device);
    RepaintDeviceRect(pv, device, 24);
    page->InvalidateAnnotInOtherViews(pv, shape);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(shape);
    doc->SetFocusAnnot(shape, 0);

    // The pop-up is made before the undo step, because the step takes the pop-up's dictionary
    // along with the date already stamped on the shape.
    const Object popupDict = addNewPopup(page, shape);
    recordCreation(page, doc, shape, subject(), popupDict, now);
    return shape;
}
