/*
 * Turns a mouse drag on a page into a new line or arrow annotation, or, when Ctrl was held at the
 * press, into a marquee that selects lines. The press stores the start point and page view, each
 * move updates the current point, Draw previews the segment, and releasing either button ends in
 * finish(), which selects or calls create(). All drag state is in device pixels and is converted
 * to page coordinates when a length is tested or the line is made. The arrow tool shares this path
 * and supplies its own settings section and setProperties().
 */
#include "annot/drawing/line_tool.h"

#include "annot/date_time.h"
#include "annot/drawing/drawing_defaults.h"
#include "annot/drawing/drawing_utils.h"
#include "annot/drawing/line_annot.h"
#include "annot/drawing/line_handler.h"
#include "annot/drawing/line_preview.h"
#include "annot/markup/tool_defaults.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "view/page_view.h"

#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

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

void CPDE_DrawingAnnotLineToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    resetDocuments("Line");
}

void CPDE_DrawingAnnotLineToolHandler::OnDeactivate()
{
    resetDocuments("Line");
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)key;
    (void)flags;
    return m_tracking;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    // A press off the page is refused before any drag state changes.
    if (!pv || !DevicePointOnPage(pv, pt))
        return 0;
    clearSelectionOf(pv);
    m_tracking = 1;
    // Both points start out equal, so a click without a move has length zero and finish() makes
    // nothing of it.
    m_start = m_current = pt;
    m_pageView = pv;
    m_marqueeRect = {};
    // The mode is fixed for the whole drag here; pressing or releasing Ctrl later has no effect.
    m_marquee = (flags & kMouseFlagControl) ? 1 : 0;
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    SetAnnotCursor(m_app, pv, 2);
    if (!m_tracking || !m_pageView)
        return 1;
    // m_current holds the adjusted point, so while snapping has moved it away from the mouse, a
    // repeated event at the same position is worked through again.
    if (pt == m_current)
        return 0;
    // Kept before it is overwritten, so that the repaint below also covers the old marquee.
    const IntRect previous = m_marqueeRect;
    m_current = pt;
    if (flags & kMouseFlagShift)
        m_current = CPDE_DrawingAnnotLineAnnotHandler::SnapTo45(m_start, m_current);
    IntRect page;
    m_pageView->GetPageRect(page);
    if (pt.x() < page.x0 || pt.x() > page.x1 || pt.y() < page.y0 || pt.y() > page.y1)
        KeepPointInsidePage(m_start, pt, page, &m_current, m_pageView->GetZoom());
    if (m_marquee) {
        m_marqueeRect = DeviceBoxOf(m_start, m_current);
        RepaintDeviceRect(m_pageView, UnitedDeviceRect(previous, m_marqueeRect), 5);
        showMarquee(m_pageView, m_marqueeRect);
    } else {
        // The endings reach past the end points, so a box around the two points would not cover
        // the preview; the whole page is repainted.
        RepaintDeviceRect(m_pageView, page, 0);
    }
    return 1;
}

BOOL CPDE_DrawingAnnotLineToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)pv;
    (void)flags;
    (void)pt;
    // The release point is ignored: the line ends where the last move left m_current, with its
    // snapping and page limit applied.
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
    // The right button completes the drag just as the left one does; it does not cancel it.
    finish();
    return 1;
}

void CPDE_DrawingAnnotLineToolHandler::Draw(
    IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved)
{
    (void)reserved;
    QPainter* painter = device ? device : dc;
    IPDE_PageView* view = m_pageView ? m_pageView : pv;
    // A marquee is shown from OnMouseMove, so nothing is drawn for it here.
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
    // The same limit as in finish(), so the preview appears only for a drag that is long enough to
    // create a line.
    if (std::hypot(e.x() - s.x(), e.y() - s.y()) < 2)
        return;
    DrawLineToolPreview(store, m_app, painter, style, startStyle, endStyle, thickness, color,
        m_start.x(), m_start.y(), m_current.x(), m_current.y(), view, sec);
}

void CPDE_DrawingAnnotLineToolHandler::finish()
{
    // The drag is copied to locals and the members are cleared before anything else is called, so
    // code reached from leaveUnlessKept() or create() finds no drag in progress.
    IPDE_PageView* pv = m_pageView;
    const QPoint start = m_start, current = m_current;
    const BOOL marquee = m_marquee;
    const IntRect marqueeRect = m_marqueeRect;
    m_tracking = 0;
    m_marquee = 0;
    m_pageView = nullptr;
    m_start = m_current = QPoint();
    leaveUnlessKept();
    if (!pv)
        return;
    const QPointF s = toPage(pv, start), e = toPage(pv, current);
    // The length is measured in page units, so the limit does not depend on the zoom. A drag from
    // (100, 100) to (101, 101) is about 1.41 long and is dropped, with a repaint to remove its
    // traces; one to (102, 100) is exactly 2 and goes on. The limit holds for a marquee too.
    if (std::hypot(e.x() - s.x(), e.y() - s.y()) < 2) {
        RepaintDeviceRect(pv, DeviceBoxOf(start, current), 5);
        return;
    }
    if (marquee) {
        selectInMarquee(pv, "Line", marqueeRect);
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
    // Set first as the case without a fill; the next call replaces it when the defaults have one,
    // so the order matters.
    line->SetInteriorColor(d.color, 1);
    if (d.hasFill)
        line->SetInteriorColor(d.fill, 0);
    if (d.borderType == 2)
        line->SetDashPattern(d.dashes);
    line->SetLineEndingStart(LoadAnnotDefaultLineStarting(store, sec, 0));
    line->SetLineEndingEnd(ReadLineEndingSetting(store, sec, 0));
    line->SetBorderWidth(d.thickness);
    line->SetOpacity(d.opacity);
    // Border type 6 is stored as style 1; other types pass unchanged.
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
        // The mask leaves the three colour bytes, so -1 becomes 0xFFFFFF.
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
    // The arrow tool passes 4, which the preview draws as an open arrow, where the line tool
    // passes 0, which it draws as nothing.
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
    // The corners are in drag order, not sorted: a drag from (200, 300) to (100, 50) passes 200,
    // 300, 100, 50.
    const Rect rect {float(s.x()), float(s.y()), float(e.x()), float(e.y())};
    auto* line = dynamic_cast<CPDE_DrawingAnnotLine*>(page->CreateAnnot("Line", rect));
    if (!line)
        return;
    setProperties(line, s, e);
    const CPDE_DateTime now = stampNewAnnot(line, doc, section(), subject());

    page->InvalidateAnnotInOtherViews(pv, line);
    doc->SetModified();
    doc->ClearSelectedAnnots();
    doc->AddSelectedAnnot(line);
    doc->SetFocusAnnot(line, 0);
    IntRect device;
    line->GetDeviceRect(pv, line->GetRect(), &device);
    // This view is repainted separately from the other views above. DeviceBoxOf builds the box
    // from two opposite corners, and the margin extends it beyond the annotation's rectangle.
    RepaintDeviceRect(pv, DeviceBoxOf({device.x0, device.y0}, {device.x1, device.y1}), 24);

    // The pop-up has to exist before the creation is recorded, because its object goes into the
    // undo step together with the date already stamped on the line.
    const Object popupDict = addNewPopup(page, line);
    recordCreation(page, doc, line, undoName(), popupDict, now);
}
