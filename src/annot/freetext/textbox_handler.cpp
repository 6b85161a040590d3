/*
 * Draws, hit-tests and resizes rectangular free-text annotations, and turns a mouse drag on a page
 * into a new one. A resize works in device pixels: HitTestGrip gives a grip code, ResizedFrame
 * moves the matching edges, ResizeFeedback shows the outline while the annotation stays untouched,
 * and ResizeCommit converts the last frame to page units and records an undo step. The tool keeps
 * its drag in m_tracking, m_start, m_last and m_pageView from press to release. The release
 * creates the annotation, records that, and only then opens it for typing.
 */
#include "annot/freetext/textbox_handler.h"

#include "annot/annot_module.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/markup_popup.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "platform/render_device.h"
#include "view/page_view.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Matrix;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

// COLORREF keeps red in the lowest byte and blue in the third, so 0x0000FF gives QColor(255, 0,
// 0), pure red.
QColor qcolor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Only adds a mark. Callers clear the earlier marks first, or the outlines would pile up, and
// repaint the old and new areas themselves.
void showOutline(IPDE_App* app, IPDE_PageView* pageView, const IntRect& r)
{
    if (IPDE_Annot* base = GetBaseAnnotInterface(app))
        base->AddDragMarkRect(pageView, r);
}

}  // namespace

// ---- Sub-handler ----

IntRect CPDE_FreeTextAnnotTBAnnotHandler::GetDeviceRect(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot)
{
    Rect rect = annot->GetRect();
    // While the box is being typed in, the outer rectangle is worked out from the live content,
    // because the stored "Rect" can lag behind it.
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot))
        annot->RectFromTextRect(&rect, edit->GetContentPageRect(), 0);
    return grown(deviceOf(pageView, rect), 4);
}

Rect CPDE_FreeTextAnnotTBAnnotHandler::GetGripFrame(CPDE_FreeTextAnnot* annot)
{
    return annot->IsCloudy() ? annot->GetInnerRect() : annot->GetRect();
}

// The code is the index in the BuildGripRects list plus 2, and the earlier grip wins where two
// overlap on a small box. A point on no grip answers 1 even if it lies outside the box, so the
// caller must already know that the annotation was hit.
int CPDE_FreeTextAnnotTBAnnotHandler::HitTestGrip(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point)
{
    std::vector<IntRect> grips;
    BuildGripRects(deviceOf(pageView, GetGripFrame(annot)), &grips);
    for (size_t i = 0; i < grips.size(); ++i)
        if (contains(grips[i], point))
            return int(i) + 2;
    return 1;
}

// Opposite grips share a cursor because they resize along the same line: top-left 2 and
// bottom-right 6 both give 7.
int CPDE_FreeTextAnnotTBAnnotHandler::GripCursorKind(int grip)
{
    switch (grip) {
    case 2:
    case 6:
        return 7;
    case 3:
    case 7:
        return 6;
    case 4:
    case 8:
        return 5;
    case 5:
    case 9:
        return 8;
    default:
        return 1;
    }
}

void CPDE_FreeTextAnnotTBAnnotHandler::UpdateCursor(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (!window || !base)
        return;
    const QCursor* cursor = base->GetCursor(GripCursorKind(HitTestGrip(pageView, annot, point)));
    if (cursor && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
}

// Moves just the edges that belong to the grip and leaves the others still. A moved edge stops at
// the minimum distance, so the frame cannot turn inside out: with x0 = 10, x1 = 110, g = 21 and
// grip 5, a pointer at x = 5 gives x1 = max(5, 31) = 31. Grip 1 or an unknown one returns the
// frame unchanged. The page limits are left to the callers.
IntRect CPDE_FreeTextAnnotTBAnnotHandler::ResizedFrame(
    const IntRect& frame, int grip, const QPoint& p, int g, int h)
{
    IntRect r = frame;
    const int x = p.x(), y = p.y();
    switch (grip) {
    case 2:
        r.x0 = std::min(x, r.x1 - g);
        r.y0 = std::min(y, r.y1 - h);
        break;
    case 3:
        r.y0 = std::min(y, r.y1 - h);
        break;
    case 4:
        r.x1 = std::max(x, r.x0 + g);
        r.y0 = std::min(y, r.y1 - h);
        break;
    case 5:
        r.x1 = std::max(x, r.x0 + g);
        break;
    case 6:
        r.x1 = std::max(x, r.x0 + g);
        r.y1 = std::max(y, r.y0 + h);
        break;
    case 7:
        r.y1 = std::max(y, r.y0 + h);
        break;
    case 8:
        r.x0 = std::min(x, r.x1 - g);
        r.y1 = std::max(y, r.y0 + h);
        break;
    case 9:
        r.x0 = std::min(x, r.x1 - g);
        break;
    default:
        break;
    }
    return r;
}

// The grip frame of a cloudy box lies inside "Rect", so holding it to the page alone would let the
// cloud stick out. With the page starting at x = 0, "Rect" at 50 and the frame at 58, the frame's
// left edge may go no further than 8. For other boxes the two rectangles are equal and the whole
// page is allowed.
void CPDE_FreeTextAnnotTBAnnotHandler::resizeBounds(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, IntRect* allowed, int* g, int* h)
{
    IntRect page;
    pageView->GetPageRect(page);
    const IntRect outer = deviceOf(pageView, annot->GetRect());
    const IntRect frame = deviceOf(pageView, GetGripFrame(annot));
    *allowed = {page.x0 + (frame.x0 - outer.x0), page.y0 + (frame.y0 - outer.y0),
        page.x1 - (outer.x1 - frame.x1), page.y1 - (outer.y1 - frame.y1)};
    const bool cloudy = annot->IsCloudy();
    const float w = cloudy ? annot->GetInnerMinWidth() : annot->GetMinWidth();
    const float hh = cloudy ? annot->GetInnerMinHeight() : annot->GetMinHeight();
    const Rect r = annot->GetRect();
    const IntRect minimum = deviceOf(pageView, {r.x0, r.y0, r.x0 + w, r.y0 + hh});
    *g = minimum.width() + 1;
    *h = minimum.height() + 1;
}

void CPDE_FreeTextAnnotTBAnnotHandler::ResizeFeedback(IPDE_PageView* pageView,
    CPDE_FreeTextAnnot* annot, int grip, const QPoint& previous, const QPoint& current)
{
    if (!pageView || !annot)
        return;
    IntRect allowed;
    int g = 0, h = 0;
    resizeBounds(pageView, annot, &allowed, &g, &h);
    const IntRect frame = deviceOf(pageView, GetGripFrame(annot));
    // Both outlines start from the annotation's stored frame, which stays the same until
    // ResizeCommit, so the previous one can be computed again exactly and repainted away.
    const IntRect now = intersect(ResizedFrame(frame, grip, current, g, h), allowed);
    const IntRect before = intersect(ResizedFrame(frame, grip, previous, g, h), allowed);
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    showOutline(m_app, pageView, now);
    repaint(pageView, grown(now, feedbackPad()));
    repaint(pageView, grown(before, feedbackPad()));
}

void CPDE_FreeTextAnnotTBAnnotHandler::ResizeCommit(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int grip, const QPoint& end)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    if (!pageView || !page)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    IntRect allowed;
    int g = 0, h = 0;
    resizeBounds(pageView, annot, &allowed, &g, &h);
    const IntRect frame = deviceOf(pageView, GetGripFrame(annot));
    const IntRect moved =
        normalizedDevice(intersect(ResizedFrame(frame, grip, end, g, h), allowed));
    if (moved.width() <= 0 || moved.height() <= 0)
        return;
    Rect inner;
    pageView->DeviceRectToPage(moved.x0, moved.y0, moved.x1, moved.y1, inner);
    // The old view area and the old geometry have to be read before the date and the rectangle
    // change, or Undo would restore the new values.
    const IntRect oldView = GetDeviceRect(pageView, annot);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
    CPDE_DateTime date;
    date.SetCurrentTime();
    annot->SetModificationDate(date);
    if (!annot->IsCloudy()) {
        annot->SetRectWithMinimum(inner);
    } else {
        Rect outer;
        annot->RectFromTextRect(&outer, inner, 0);
        annot->SetRectWithMinimum(outer);
        // The margins are measured from the rectangle the annotation holds after the call, which
        // the minimum size may have made different from `outer`. A "Rect" from x = 100 to 300
        // around an inner box from 110 to 285 gives 10 on the left and 15 on the right.
        const Rect p = annot->GetRect();
        annot->SetRD({inner.x0 - p.x0, inner.y0 - p.y0, p.x1 - inner.x1, p.y1 - inner.y1});
    }
    annot->RegenerateAppearance(0, nullptr);
    PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
    repaint(pageView, oldView);
    repaint(pageView, GetDeviceRect(pageView, annot));
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc) {
        doc->InvalidateOtherViews(pageView->GetDocView());
        doc->SetModified();
    }
    PDE_FreeTextGeometry old = before;
    old.hasKnee = after.hasKnee = 0;
    // Source and target are the same page, and the final 0 says that this is not a plain move, so
    // the step is named "Change ...".
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(page, annot->GetAnnotDict(), old, after, page, 0),
            kUndoDocumentStack);
    UpdateFreeTextPopup(annot, pageView);
    RefreshPropertyBox(m_app);
}

// Without an open edit the stored appearance is drawn, and the selection over it. With one,
// background and border are rebuilt around the live rectangle, and the edit draws its text last so
// that the fill does not cover it.
void CPDE_FreeTextAnnotTBAnnotHandler::Draw(const PDE_AnnotDrawArgs& args)
{
    auto* annot = dynamic_cast<CPDE_FreeTextAnnot*>(args.annot);
    if (!annot)
        return;
    CPDE_FreeTextAnnotEdit* edit = GetEditFor(args.pageView, annot);
    if (!edit) {
        if (args.device)
            annot->DrawAppearance(args.device, args.matrix, 0, args.options);
        if (annot->IsSelected())
            drawSelection(args, annot);
        return;
    }
    QPainter* painter = args.device;
    if (!painter)
        return;
    const Rect live = edit->GetContentPageRect();
    if (annot->IsCloudy()) {
        Rect bounds;
        const QByteArray cloud = LiveCloudContent(annot, live, &bounds);
        DrawLiveContent(args, annot, cloud, bounds);
        qx::platform::RenderDevice device(painter);
        edit->DrawEdit(&device, args.matrix);
        return;
    }
    COLORREF fill = 0xFFFFFF;
    const BOOL hasFill = annot->GetFillColor(&fill);
    const COLORREF border = annot->GetBorderColor();
    int width = 1;
    if (!annot->GetBorderWidth(&width))
        width = 1;
    const Matrix& m = args.matrix;
    auto map = [&](float x, float y) {
        return QPointF(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
    };
    // The square root of the determinant is the length scale of the matrix, also when the page is
    // rotated. A zoom of 2 has determinant 4 and scale 2, so a border of width 3 gets a pen of 6.
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (hasFill) {
        const QRectF r = QRectF(map(live.x0, live.y1), map(live.x1, live.y0)).normalized();
        painter->fillRect(r, qcolor(fill));
    }
    if (width > 0) {
        // A pen is centred on its path, so the path moves out by half the width to keep the border
        // off the text area. Width 2 and live.x0 = 100 put the path at 99 and the line between 98
        // and 100.
        const float half = float(width) / 2;
        const QRectF r =
            QRectF(map(live.x0 - half, live.y1 + half), map(live.x1 + half, live.y0 - half))
                .normalized();
        QPen pen(qcolor(border));
        pen.setWidthF(width * scale);
        int style = 1;
        if (!annot->GetBorderStyle(&style))
            style = 1;
        if (style == 2) {
            std::vector<int> dashes;
            annot->GetDashArray(dashes);
            // A single entry means equal dashes and gaps, but Qt wants pairs, so 3 becomes 3, 3.
            if (dashes.size() == 1)
                dashes.push_back(dashes[0]);
            QList<qreal> pattern;
            // Qt counts dashes in pen widths: a dash of 3 with width 2 becomes 1.5. The zoom needs
            // no place here because the pen width already contains it. The floor of 0.01 keeps a
            // zero entry from becoming a zero length.
            for (int d : dashes)
                pattern << std::max(0.01, double(d) / std::max(1, width));
            if (pattern.size() >= 2)
                pen.setDashPattern(pattern);
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
    }
    painter->restore();
    qx::platform::RenderDevice device(painter);
    edit->DrawEdit(&device, args.matrix);
}

void CPDE_FreeTextAnnotTBAnnotHandler::drawSelection(
    const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot)
{
    if (!args.dc || !args.pageView)
        return;
    const IntRect frame = grown(deviceOf(args.pageView, GetGripFrame(annot)), 1);
    const COLORREF c = FrameColor(annot->GetBorderColor());
    DrawDeviceRect(args.dc, frame, c, 0, 1);
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    const bool focus = doc && doc->GetFocusAnnot() == annot;
    std::vector<IntRect> grips;
    BuildGripRects(deviceOf(args.pageView, GetGripFrame(annot)), &grips);
    for (const IntRect& g : grips) {
        // The grips tell the focused annotation from others that are merely selected. For the
        // latter, white has to be drawn first, or it would cover the coloured edge.
        if (focus) {
            DrawDeviceRect(args.dc, g, c, 1, 1);
        } else {
            DrawDeviceRect(args.dc, g, 0xFFFFFF, 1, 1);
            DrawDeviceRect(args.dc, g, c, 0, 1);
        }
    }
}

// ---- Tool ----

void CPDE_FreeTextAnnotTBToolHandler::OnActivate(int parameter)
{
    (void)parameter;
}

void CPDE_FreeTextAnnotTBToolHandler::OnDeactivate()
{
    if (m_tracking) {
        m_pageView = nullptr;
        m_tracking = 0;
    }
}

BOOL CPDE_FreeTextAnnotTBToolHandler::KeepOnDocumentSwitch()
{
    IPDE_PEDocument* doc = m_app ? m_app->GetActiveDocument() : nullptr;
    return doc && doc->GetXFAType() != 1 && doc->CheckPermission(32) ? 1 : 0;
}

// Sorts the corners, so a drag may run in any direction, and clips to the page: (50, 80) to (20,
// 120) gives 20, 80, 50, 120 on a page that contains it.
IntRect CPDE_FreeTextAnnotTBToolHandler::dragRect(
    IPDE_PageView* pv, const QPoint& a, const QPoint& b)
{
    IntRect page;
    pv->GetPageRect(page);
    const IntRect r {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
        std::max(a.y(), b.y())};
    return intersect(r, page);
}

// Each refusal comes before the selection is cleared, so a press that starts no drag, such as one
// on an existing free-text annotation, changes nothing here.
BOOL CPDE_FreeTextAnnotTBToolHandler::OnLButtonDown(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || m_tracking)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    if (!contains(page, pt))
        return 0;
    if (pv->GetAnnotAtPoint(pt.x(), pt.y(), "FreeText"))
        return 0;
    if (IPDE_PEDocument* doc = pv->GetPage() ? pv->GetPage()->GetDocument() : nullptr)
        doc->ClearSelection(1);
    m_tracking = 1;
    m_start = m_last = pt;
    m_pageView = pv;
    return 1;
}

BOOL CPDE_FreeTextAnnotTBToolHandler::OnMouseMove(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (QWidget* window = pv ? pv->GetWindow() : nullptr)
        if (window->cursor().shape() != Qt::IBeamCursor)
            window->setCursor(Qt::IBeamCursor);
    if (!m_tracking || pt == m_start || !m_pageView)
        return 0;
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (base)
        base->ClearDragMarks();
    const IntRect now = dragRect(m_pageView, m_start, pt);
    showOutline(m_app, m_pageView, now);
    const IntRect old = dragRect(m_pageView, m_start, m_last);
    // One repaint over both rectangles erases the old outline and shows the new one. m_last may be
    // updated only afterwards, since the old rectangle is computed from it.
    repaint(m_pageView,
        grown({std::min(old.x0, now.x0), std::min(old.y0, now.y0), std::max(old.x1, now.x1),
                  std::max(old.y1, now.y1)},
            1));
    m_last = pt;
    return 1;
}

BOOL CPDE_FreeTextAnnotTBToolHandler::OnLButtonUp(
    IPDE_PageView* pv, unsigned flags, const QPoint& pt)
{
    (void)flags;
    if (!pv || !m_tracking || !m_pageView)
        return 0;
    IntRect page;
    pv->GetPageRect(page);
    if (!contains(page, pt))
        return 0;  // the rubber band goes on until the button is released on the page
    // A copy is kept because OnDeactivate and Reset clear m_pageView and the tool may be switched
    // below, while the edit and the last repaint still need the view.
    IPDE_PageView* view = m_pageView;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    const IntRect r = dragRect(view, m_start, pt);
    const FreeTextClientRect rect {r.x0, r.y0, r.x1, r.y1};
    CPDE_FreeTextAnnot* annot = CreateFreeTextAnnot(
        view, pt, FreeTextKind::TextBox, m_module->GetCurrentFormat(), rect, QString(), 1);
    if (annot) {
        IPDE_PEPage* annotPage = annot->GetPage();
        IPDE_PEDocument* doc = annotPage ? annotPage->GetDocument() : nullptr;
        if (doc) {
            doc->AddSelectedAnnot(annot);
            doc->SetFocusAnnot(annot, 0);
        }
        if (annotPage)
            annotPage->InvalidateAnnotInOtherViews(view, annot);
        if (IPDE_Markup* markup = GetMarkupInterface(m_app))
            markup->RegisterKnownAnnot(annot);
        qx::pdfcore::Object popup;
        if (CPDE_MarkupAnnotPopup* p = annot->GetPopup(0))
            popup = p->GetPopupDict();
        // Recorded before the edit opens, so the creation comes ahead of whatever the edit adds to
        // the undo stack.
        if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot))
            undo->AddItem(doc,
                new CPDE_FreeTextAnnotUndo_Create(annotPage, annot->GetAnnotDict(), popup),
                kUndoDocumentStack);
        IReader_RegistryManager* store = m_app->GetRegistryManager();
        // A missing store or entry counts as 1, which keeps the tool. With another value the
        // "Annot" tool takes over after one box.
        const int keep = store ? store->GetProfileInt(QStringLiteral("Keep Tool"),
                                     QStringLiteral("Keep Tool Selected"), 1)
                               : 1;
        if (keep != 1)
            if (IPDE_Tool* annotTool = m_app->GetToolByName("Annot"))
                m_app->SetCurrentTool(annotTool, 1, 0);
        if (m_handler)
            m_handler->BeginEditIfAllowed(view, annot);
        // Cleared last, so that code run by BeginEditIfAllowed still sees the flag as the creation
        // left it.
        annot->m_bNewAnnot = 0;
    }
    // Reached also when no annotation was made, so the drag ends and its outline goes in both
    // cases.
    m_tracking = 0;
    m_pageView = nullptr;
    repaint(view, grown(r, 2));
    return 0;
}

IPDE_SelectionHandler* CPDE_FreeTextAnnotTBToolHandler::GetSelectionHandler()
{
    return m_app ? m_app->GetSelectionHandlerByName("Annotation") : nullptr;
}

IReader_MousePtHandler* CPDE_FreeTextAnnotTBToolHandler::GetMousePtHandler()
{
    return m_app ? m_app->GetMousePtHandlerByName("Annotation") : nullptr;
}

// Acts only while this tool is the current one, otherwise a permission change would take away
// another tool. The conditions match those of KeepOnDocumentSwitch and should stay in step with
// them.
void CPDE_FreeTextAnnotTBToolHandler::OnPermissionsChanged(IPDE_PEDocument* doc)
{
    IPDE_Tool* tool = m_app ? m_app->GetCurrentTool() : nullptr;
    if (!tool || !doc || tool->GetName().toLower() != "textbox")
        return;
    if (doc->GetXFAType() == 1 || !doc->CheckPermission(32))
        m_app->SetCurrentToolByName("Annot", 0);
}

// Gives up a drag without creating an annotation and removes its outline marks.
void CPDE_FreeTextAnnotTBToolHandler::Reset()
{
    m_tracking = 0;
    m_pageView = nullptr;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
}
