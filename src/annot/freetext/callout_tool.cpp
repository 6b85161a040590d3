/*
 * Places callout annotations with the mouse. A first press fixes the tip of the line, moves show a
 * preview of the text box and its bent line, and a later release creates the annotation.
 * m_tracking and m_pageView carry the gesture from one event to the next, and the ways of ending
 * it clear both. The tip is kept in page coordinates and turned into pixels again when needed, so
 * scrolling or zooming between events does not shift it. Preview and creation both take their box
 * from ComputePreview, which keeps them in agreement, and finishCreation then opens the edit,
 * records the undo item and may change the tool.
 */
#include "annot/annot_module.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/callout_handler.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QWidget>

#include <algorithm>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

IPDE_PEDocument* documentOf(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

void repaintAll(IPDE_PageView* pv)
{
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        window->update();
}

QPoint toDevice(IPDE_PageView* pv, const Point& p)
{
    int x = 0, y = 0;
    pv->PagePointToDevice(p.x, p.y, &x, &y);
    return {x, y};
}

Point toPage(IPDE_PageView* pv, const QPoint& p)
{
    Point out;
    pv->DevicePointToPage(p.x(), p.y(), &out.x, &out.y);
    return out;
}

// pv must not be null here; the mouse handlers test it before they call.
bool onPage(IPDE_PageView* pv, const QPoint& pt)
{
    IntRect page;
    pv->GetPageRect(page);
    return contains(normalizedDevice(page), pt);
}

}  // namespace

void CPDE_FreeTextAnnotCOToolHandler::OnActivate(int parameter)
{
    (void)parameter;
    if (!m_base)
        m_base = GetBaseAnnotInterface(m_app);
    // The cursor is copied, and without a base interface or a cursor the earlier m_toolCursor
    // stays in use.
    if (const QCursor* cursor = m_base ? m_base->GetCursor(2) : nullptr)
        m_toolCursor = *cursor;
}

// Ends a gesture without creating anything. The repaint has to come before m_pageView is cleared,
// because that pointer names the window to update.
void CPDE_FreeTextAnnotCOToolHandler::drop(bool repaint)
{
    if (m_base)
        m_base->ClearDragMarks();
    if (repaint)
        repaintAll(m_pageView);
    m_tracking = 0;
    m_pageView = nullptr;
}

void CPDE_FreeTextAnnotCOToolHandler::OnDeactivate()
{
    if (m_tracking)
        drop(true);
}

BOOL CPDE_FreeTextAnnotCOToolHandler::OnKeyDown(unsigned key, unsigned flags)
{
    (void)flags;
    // Escape is accepted both as character code 27 and as Qt's own key value, which are different
    // numbers.
    if (m_tracking && (key == 27 || key == unsigned(Qt::Key_Escape))) {
        // The grab is released only if this view's window holds it, and before drop() forgets the
        // view.
        if (QWidget* window = m_pageView ? m_pageView->GetWindow() : nullptr)
            if (QWidget::mouseGrabber() == window)
                window->releaseMouse();
        drop(true);
    }
    return 0;
}

BOOL CPDE_FreeTextAnnotCOToolHandler::KeepOnDocumentSwitch()
{
    // OnPermissionsChanged applies the same two conditions to leave the tool, so a change to one
    // test belongs in both.
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(32) ? 1 : 0;
}

BOOL CPDE_FreeTextAnnotCOToolHandler::OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&)
{
    // The right button cancels a running gesture; with none running, the click is reported as not
    // handled.
    if (!m_tracking)
        return 0;
    drop(true);
    return 1;
}

IPDE_SelectionHandler* CPDE_FreeTextAnnotCOToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_FreeTextAnnotCOToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

void CPDE_FreeTextAnnotCOToolHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    (void)doc;
    if (m_tracking) {
        m_tracking = 0;
        m_pageView = nullptr;
    }
}

void CPDE_FreeTextAnnotCOToolHandler::OnPermissionsChanged(IPDE_PEDocument* doc)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool || !doc || tool->GetName().toLower() != "callout")
        return;
    // The switch happens only while the callout tool is the current one, so other tools are not
    // disturbed.
    if (doc->GetXFAType() == 1 || !doc->CheckPermission(32))
        m_app->SetCurrentToolByName("Annot", 0);
}

void CPDE_FreeTextAnnotCOToolHandler::Reset()
{
    m_tracking = 0;
    m_pageView = nullptr;
    if (m_base)
        m_base->ClearDragMarks();
}

// ---- Geometry ----

int CPDE_FreeTextAnnotCOToolHandler::Orientation(IPDE_PageView* pv)
{
    IPDE_PEPage* page = pv ? pv->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const int index = page ? page->GetPageIndex() : -1;
    int rotate =
        pdf && index >= 0 && index < pdf->pageCount() ? qx::pdfcore::pageRotation(*pdf, index) : 0;
    // Brings negative angles into 0 to 359, as C++ keeps the sign in a remainder: -90 becomes 270.
    rotate = (rotate % 360 + 360) % 360;
    IPDE_DocView* view = pv ? pv->GetDocView() : nullptr;
    // The view rotation counts quarter turns. A page turned by 270 in a view turned once gives
    // 360, which wraps to 0.
    return (rotate + 90 * (view ? view->GetRotation() : 0)) % 360;
}

void CPDE_FreeTextAnnotCOToolHandler::ComputePreview(IPDE_PageView* pv, const QPoint& tip,
    const QPoint& boxPoint, QPoint* knee, QPoint* end, IntRect* box)
{
    IPDE_PEPage* page = pv->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const int index = page ? page->GetPageIndex() : -1;
    Rect bounds = pdf && index >= 0 && index < pdf->pageCount()
        ? qx::pdfcore::pageBox(*pdf, index, qx::pdfcore::PageBox::Crop)
        : Rect {0, 0, 612, 792};
    // Leaves a margin of one unit inside the page edge for both the tip and the box.
    bounds = GrowFloatRect(bounds, -1);
    Point s;
    ClampFloatPoint(&s, bounds, toPage(pv, tip));
    const Point a = toPage(pv, boxPoint);
    Rect t;
    // The box is 100 long and 20 across, with the pointer at the middle of one short side, and it
    // extends to the right as seen on the screen. With a at (200, 500), orientation 0 gives x 200
    // to 300 and y 490 to 510, while 90 gives x 190 to 210 and y 500 to 600.
    switch (Orientation(pv)) {
    case 0:
        t = {a.x, a.y - 10, a.x + 100, a.y + 10};
        break;
    case 90:
        t = {a.x - 10, a.y, a.x + 10, a.y + 100};
        break;
    case 180:
        t = {a.x - 100, a.y - 10, a.x, a.y + 10};
        break;
    case 270:
        t = {a.x - 10, a.y - 100, a.x + 10, a.y};
        break;
    default:
        break;
    }
    // The box must reach its final place before the elbow is computed, since knee and end depend
    // on it.
    FitFloatRectInside(&t, bounds, t, false);
    Point k, e;
    ComputeCalloutElbow(s, t, &k, &e, 10);
    pv->PageRectToDevice(t, box);
    *box = normalizedDevice(*box);
    *knee = toDevice(pv, k);
    *end = toDevice(pv, e);
}

// Returns the smallest rectangle that covers the text box and both parts of the line, for use as a
// repaint area.
IntRect CPDE_FreeTextAnnotCOToolHandler::previewArea(
    const QPoint& tip, const QPoint& knee, const QPoint& end, const IntRect& box)
{
    auto segment = [](const QPoint& a, const QPoint& b) {
        IntRect r {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
            std::max(a.y(), b.y())};
        // An upright or level segment would have no extent in one direction, so it gets one pixel:
        // x 50 to 50 becomes 50 to 51.
        if (r.x0 == r.x1)
            r.x1 += 1;
        if (r.y0 == r.y1)
            r.y1 += 1;
        return r;
    };
    IntRect r = box;
    for (const IntRect& s : {segment(tip, knee), segment(knee, end)})
        r = {
            std::min(r.x0, s.x0), std::min(r.y0, s.y0), std::max(r.x1, s.x1), std::max(r.y1, s.y1)};
    return r;
}

CPDE_FreeTextAnnot* CPDE_FreeTextAnnotCOToolHandler::CreateCallout(
    IPDE_PageView* pv, const QPoint& tip, const QPoint& boxPoint)
{
    if (!pv || !m_module)
        return nullptr;
    QPoint knee, end;
    IntRect box;
    // Running the preview computation again gives the new annotation the box the user last saw for
    // this pointer position.
    ComputePreview(pv, tip, boxPoint, &knee, &end, &box);
    CPDE_FreeTextAnnot* annot = CreateFreeTextAnnot(pv, tip, FreeTextKind::Callout,
        m_module->GetCurrentFormat(), {box.x0, box.y0, box.x1, box.y1}, QString(), 1);
    if (!annot)
        return nullptr;
    IPDE_PEPage* page = annot->GetPage();
    if (IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr) {
        doc->AddSelectedAnnot(annot);
        doc->SetFocusAnnot(annot, 0);
    }
    if (page)
        page->InvalidateAnnotInOtherViews(pv, annot);
    if (IPDE_Markup* markup = GetMarkupInterface(m_app))
        markup->RegisterKnownAnnot(annot);
    return annot;
}

// ---- Mouse ----

BOOL CPDE_FreeTextAnnotCOToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !onPage(pv, pt))
        return 0;
    // While tracking, the second press is only consumed, as its release places the box. A press on
    // an existing free text annotation does not start a callout.
    if (m_tracking || pv->GetAnnotAtPoint(pt.x(), pt.y(), "FreeText"))
        return 1;
    if (IPDE_PEDocument* doc = documentOf(pv))
        doc->ClearSelection(1);
    m_tracking = 1;
    m_pageView = pv;
    m_tip = toPage(pv, pt);
    // The pixel position lets OnLButtonUp recognise a release at the same spot.
    m_tipPixels = pt;
    m_doubleClick = 0;
    return 1;
}

BOOL CPDE_FreeTextAnnotCOToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (QWidget* window = pv ? pv->GetWindow() : nullptr) {
        const QCursor& cursor = m_tracking ? m_trackingCursor : m_toolCursor;
        if (window->cursor().shape() != cursor.shape())
            window->setCursor(cursor);
    }
    // The pointer may be over another page of the same document view; the geometry is still
    // computed for the page that was pressed first.
    if (!m_tracking || !m_pageView || !pv || pv->GetDocView() != m_pageView->GetDocView())
        return 0;
    m_tipPixels = toDevice(m_pageView, m_tip);
    QPoint knee, end;
    IntRect box;
    ComputePreview(m_pageView, m_tipPixels, pt, &knee, &end, &box);
    if (m_base) {
        // The marks are rebuilt on each move, so the old ones have to go first.
        m_base->ClearDragMarks();
        m_base->AddDragMarkRect(m_pageView, box);
        m_base->AddDragMarkPoint(m_pageView, m_tipPixels, kDragMarkMoveTo, 2);
        m_base->AddDragMarkPoint(m_pageView, knee, kDragMarkLineTo, 2);
        m_base->AddDragMarkPoint(m_pageView, end, kDragMarkLineTo, 2);
    }
    repaint(m_pageView, grown(previewArea(m_tipPixels, knee, end, box), 1));
    // Rebuilds the previous preview from m_last so that its area is repainted too; otherwise
    // traces of the old box and line could remain. m_last may therefore be replaced only after
    // this.
    QPoint lastKnee, lastEnd;
    IntRect lastBox;
    ComputePreview(
        m_pageView, m_tipPixels, toDevice(m_pageView, m_last), &lastKnee, &lastEnd, &lastBox);
    repaint(m_pageView, grown(previewArea(m_tipPixels, lastKnee, lastEnd, lastBox), 1));
    m_last = toPage(m_pageView, pt);
    return 1;
}

BOOL CPDE_FreeTextAnnotCOToolHandler::OnLButtonDblClk(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !m_tracking || !onPage(pv, pt))
        return 0;
    // Only sets a flag. The release that follows creates the callout, and the first press of the
    // pair has already started the tracking.
    m_doubleClick = 1;
    return 1;
}

void CPDE_FreeTextAnnotCOToolHandler::finishCreation(IPDE_PageView* pv, CPDE_FreeTextAnnot* annot)
{
    if (m_handler)
        m_handler->BeginEditIfAllowed(pv, annot);
    IPDE_PEPage* page = annot->GetPage();
    qx::pdfcore::Object popup;
    if (CPDE_MarkupAnnotPopup* p = annot->GetPopup(0))
        popup = p->GetPopupDict();
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot))
        undo->AddItem(page ? page->GetDocument() : nullptr,
            new CPDE_FreeTextAnnotUndo_Create(page, annot->GetAnnotDict(), popup),
            kUndoDocumentStack);
    // Cleared before the tool switch, so that an OnDeactivate during the switch finds no gesture
    // and leaves m_pageView for the second edit call below.
    m_tracking = 0;
    m_doubleClick = 0;
    IReader_RegistryManager* store = m_app ? m_app->GetRegistryManager() : nullptr;
    // Without a stored setting or a registry manager the value is 1, which keeps the callout tool
    // selected.
    const int keep = store
        ? store->GetProfileInt(QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 1)
        : 1;
    if (keep != 1 && m_app)
        if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
            m_app->SetCurrentTool(annotTool, 1, 0);
    // The tool switch may have ended the edit.
    if (m_handler && m_pageView)
        m_handler->BeginEditIfAllowed(m_pageView, annot);
    m_pageView = nullptr;
    // A new callout takes the new-annotation direction and alignment once, at its first edit.
    annot->m_bNewAnnot = 0;
}

BOOL CPDE_FreeTextAnnotCOToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !m_pageView || !m_tracking || !onPage(pv, pt) ||
        pv->GetDocView() != m_pageView->GetDocView())
        return 0;
    if (m_doubleClick) {
        if (m_base)
            m_base->ClearDragMarks();
        const Point p = toPage(pv, pt);
        Point boxPoint = p;
        // A double click gives only the tip, so the box is put at a fixed offset. At orientation 0
        // a tip at (300, 400) gives boxPoint (160, 410) and a box of x 160 to 260, which leaves 40
        // units for the line unless the page edge moves the box.
        switch (Orientation(pv)) {
        case 0:
            boxPoint = {p.x - 140, p.y + 10};
            break;
        case 90:
            boxPoint = {p.x - 10, p.y - 140};
            break;
        case 180:
            boxPoint = {p.x + 140, p.y - 10};
            break;
        case 270:
            boxPoint = {p.x + 10, p.y + 140};
            break;
        default:
            break;
        }
        CPDE_FreeTextAnnot* annot = CreateCallout(pv, pt, toDevice(pv, boxPoint));
        if (annot) {
            finishCreation(pv, annot);
        } else {
            // finishCreation resets the state after success, so a failed creation must do it here.
            m_tracking = 0;
            m_doubleClick = 0;
            m_pageView = nullptr;
        }
        return 1;
    }
    // Returning with m_tracking still set keeps the gesture alive. A press, drag and release ends
    // at another point and creates the callout at once.
    if (pt == m_tipPixels)
        return 0;  // the box is placed by a second click
    if (m_base)
        m_base->ClearDragMarks();
    IPDE_PageView* view = m_pageView;
    m_tipPixels = toDevice(view, m_tip);
    // Uses the view of the first press rather than pv, so the callout belongs to the page that
    // holds its tip.
    CPDE_FreeTextAnnot* annot = CreateCallout(view, m_tipPixels, pt);
    repaintAll(view);
    if (annot) {
        finishCreation(view, annot);
    } else {
        m_tracking = 0;
        m_pageView = nullptr;
    }
    return 1;
}
