// The dispatcher as the target of the format tools: aligning, centring and distributing the
// selected annotations, colour and opacity for the markup module, and moving or resizing the
// selection with the arrow keys (a live preview per step, one commit at the key release).
#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"

#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;

CPDE_Annot* asAnnot(CReader_Annot* annot)
{
    return dynamic_cast<CPDE_Annot*>(annot);
}

Rect shifted(const Rect& r, float dx, float dy)
{
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

// A side of the screen (0 left, 1 right, 2 top, 3 bottom) as a page-space edge: the axis and
// whether it is the larger coordinate.
struct Side {
    bool yAxis;
    bool max;
};

// Turns a side seen on the screen into the page edge lying there. At rotation 0 the top is the
// larger y; at 90 the left side is the smaller y, so a move to the left there changes y and not x.
Side screenSide(int rotation, int side)
{
    static const Side table[4][4] = {
        {{false, false}, {false, true}, {true, true}, {true, false}},   // 0
        {{true, false}, {true, true}, {false, false}, {false, true}},   // 90
        {{false, true}, {false, false}, {true, false}, {true, true}},   // 180
        {{true, true}, {true, false}, {false, true}, {false, false}}};  // 270
    return table[(rotation / 90) & 3][side & 3];
}

// Returns a reference into r, so a caller can read the edge or move it in place, as nudged() does.
float& edgeOf(Rect& r, Side s)
{
    return s.yAxis ? (s.max ? r.y1 : r.y0) : (s.max ? r.x1 : r.x0);
}

// The screen side an arrow points to.
int sideOfArrow(int vk)
{
    switch (vk) {
    case CPDE_AnnotHandlerMgr::kVkLeft:
        return 0;
    case CPDE_AnnotHandlerMgr::kVkRight:
        return 1;
    case CPDE_AnnotHandlerMgr::kVkUp:
        return 2;
    default:
        return 3;
    }
}

void repaint(IPDE_PageView* pageView, const IntRect& r)
{
    if (QWidget* window = pageView ? pageView->GetWindow() : nullptr)
        window->update(QRect(r.x0 - 3, r.y0 - 3, r.width() + 6, r.height() + 6));
}

// Yields the crop box, or a default Rect when the page, its document or the PDF is absent or the
// library throws a PdfError.
Rect pageBoxOf(IPDE_PEPage* page)
{
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return {};
    try {
        return qx::pdfcore::pageBox(*pdf, page->GetPageIndex(), qx::pdfcore::PageBox::Crop);
    } catch (const qx::pdfcore::PdfError&) {
        return {};
    }
}

bool inside(const Rect& r, const Rect& box)
{
    return r.x0 >= box.x0 && r.y0 >= box.y0 && r.x1 <= box.x1 && r.y1 <= box.y1;
}

}  // namespace

// ---- Units and moving ----

bool CPDE_AnnotHandlerMgr::allCanResize(IPDE_PEDocument* document)
{
    for (CPDE_Annot* each : selectedAnnots(document)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || !handler->CanResize(each->GetKindName()))
            return false;
    }
    return true;
}

// Collects what aligning and distributing move as one piece. A selected markup annotation stands
// for its whole group, including members that are not selected, and the unit's box unites the
// members' rects. Other annotations form a unit alone; markup annotations without a thread owner
// are left out. Units keep the order in which the selection first reaches them.
std::vector<CPDE_AnnotHandlerMgr::Unit> CPDE_AnnotHandlerMgr::arrangeUnits(
    IPDE_PEDocument* document)
{
    std::vector<Unit> units;
    for (CPDE_Annot* each : selectedAnnots(document)) {
        CPDE_Annot* head = isMarkup(each) ? m_markupHandler->GetThreadOwner(each) : each;
        if (!head)
            continue;
        // Two selected members of one group lead to the same head. Without this check the group
        // would be listed twice and moved twice.
        if (std::any_of(units.begin(), units.end(), [&](const Unit& u) { return u.head == head; }))
            continue;
        Unit unit {head, isMarkup(head) ? groupOf(head) : std::vector<CPDE_Annot*> {head}, {}};
        for (size_t i = 0; i < unit.members.size(); ++i)
            unit.box = i == 0 ? unit.members[i]->GetRect()
                              : UniteRects(unit.box, unit.members[i]->GetRect());
        units.push_back(std::move(unit));
    }
    return units;
}

// Gathers what the three arrange commands need and returns false unless there is a selection, a
// page view and a focus annotation. The out parameters may already be written when it returns
// false, so use them only after true.
bool CPDE_AnnotHandlerMgr::arrangeReady(
    IPDE_PEDocument** document, IPDE_PageView** pageView, CPDE_Annot** focus)
{
    *document = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!*document || (*document)->CountSelectedAnnots() < 1)
        return false;
    *pageView = currentPageView(*document);
    *focus = asAnnot((*document)->GetFocusAnnot());
    // Units are keyed by their head, so the focus is replaced by its thread owner. Otherwise a
    // focused group member would match no unit in AlignObjects() and its own group would be moved.
    if (*focus && isMarkup(*focus))
        if (CPDE_Annot* head = m_markupHandler->GetThreadOwner(*focus))
            *focus = head;
    return *pageView && *focus;
}

// Shifts the members by one common distance, so their positions relative to one another stay the
// same. A member without a handler is skipped.
void CPDE_AnnotHandlerMgr::moveUnit(
    IPDE_PageView* pageView, const Unit& unit, float dx, float dy, int operation)
{
    for (CPDE_Annot* each : unit.members) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler)
            continue;
        if (isMarkup(each))
            each->NotifyCommentsService();
        handler->SetAnnotRect(pageView, each, shifted(each->GetRect(), dx, dy), operation);
    }
}

// ---- Format tools ----

void CPDE_AnnotHandlerMgr::SetBorderColor(COLORREF color, int flag)
{
    if (m_markupHandler)
        m_markupHandler->SetColor(color, flag);
}

void CPDE_AnnotHandlerMgr::SetFillColor(COLORREF color, int flag)
{
    if (m_markupHandler)
        m_markupHandler->SetFillColor(color, flag);
}

void CPDE_AnnotHandlerMgr::ApplyAnnotStyle(PDE_AnnotStyle style)
{
    if (m_markupHandler)
        m_markupHandler->SetOpacity(style.opacity);
}

// Writes *enabled when there is a selection and kind is 0, 1 or 2, or when the selection cannot be
// changed or moved. Otherwise the caller's value stays, so it must be initialised.
void CPDE_AnnotHandlerMgr::QueryObjectCommand(int kind, int* enabled)
{
    IPDE_PEDocument* document = m_app ? m_app->GetActiveDocument() : nullptr;
    if (!enabled || !document || document->CountSelectedAnnots() < 1)
        return;
    // Counts units, not annotations: three selected members of one group give 1, which leaves kind
    // 1 enabled and switches kinds 0 and 2 off.
    const int units = int(arrangeUnits(document).size());
    if (!selectionChangeable(document) || units < 1 || !allCanMove(document)) {
        *enabled = 0;
        return;
    }
    if (kind == 0)
        *enabled = units >= 2 ? 1 : 0;
    else if (kind == 1)
        *enabled = 1;
    else if (kind == 2)
        *enabled = units >= 3 ? 1 : 0;
}

// Lines the units up with the focused one, which stays in place: how 0 to 3 match the left, right,
// top or bottom side on the screen, 4 and 5 match the centres. The displacement is found for a
// unit's whole box and then handed to moveUnit().
void CPDE_AnnotHandlerMgr::AlignObjects(int how)
{
    static const int names[6] = {6377, 6378, 6379, 6383, 6381, 6380};
    IPDE_PEDocument* document = nullptr;
    IPDE_PageView* pageView = nullptr;
    CPDE_Annot* focus = nullptr;
    if (how < 0 || how > 5 || !arrangeReady(&document, &pageView, &focus))
        return;
    const std::vector<Unit> units = arrangeUnits(document);
    if (units.empty())
        return;
    const int rotation = VisualRotation(pageView);
    BeginSelectionOperation(document, 1);
    Rect reference = focus->GetRect();
    for (const Unit& u : units)
        if (u.head == focus)
            reference = u.box;
    const bool group = beginGroup(document, names[how]);
    for (const Unit& unit : units) {
        if (unit.head == focus)
            continue;
        Rect box = unit.box;
        if (how <= 3) {
            // With how 1 at rotation 0 the edge is x1: a reference x1 of 300 and a box x1 of 250
            // give d = 50, a shift along x. At 90 degrees the right side is y1 and the shift runs
            // along y.
            const Side s = screenSide(rotation, how);
            const float d = edgeOf(reference, s) - edgeOf(box, s);
            box = s.yAxis ? shifted(box, 0, d) : shifted(box, d, 0);
        } else {
            // 4: the centres on one vertical screen line; 5: on one horizontal line.
            const bool yAxis = screenSide(rotation, how == 4 ? 0 : 2).yAxis;
            // Half the difference of the coordinate sums is the distance between the centres. A
            // reference from 100 to 200 and a box from 10 to 50 give (300 - 60) / 2 = 120, which
            // puts the box at 130 to 170.
            const float d = yAxis ? (reference.y0 + reference.y1 - box.y0 - box.y1) / 2
                                  : (reference.x0 + reference.x1 - box.x0 - box.x1) / 2;
            box = yAxis ? shifted(box, 0, d) : shifted(box, d, 0);
        }
        // The page limit wins over exact alignment. The move is derived from the clamped box of
        // the unit, so a group is held back as a whole and keeps its layout.
        box = ClampRectIntoPage(box, focus->GetPage());
        moveUnit(pageView, unit, box.x0 - unit.box.x0, box.y0 - unit.box.y0, how);
    }
    if (group)
        endGroup(document);
    EndSelectionOperation();
}

// Centres the selection on the page as one block: 0 moves it vertically on the screen, 1
// horizontally, 2 both ways. It works on the selected annotations themselves, not on units, so
// unselected members of a group stay where they are.
void CPDE_AnnotHandlerMgr::CenterObjects(int how)
{
    static const int names[3] = {6382, 6384, 6385};
    IPDE_PEDocument* document = nullptr;
    IPDE_PageView* pageView = nullptr;
    CPDE_Annot* focus = nullptr;
    if (how < 0 || how > 2 || !arrangeReady(&document, &pageView, &focus))
        return;
    const std::vector<CPDE_Annot*> selected = selectedAnnots(document);
    if (selected.empty())
        return;
    const int operation = 6 + how;
    const int rotation = VisualRotation(pageView);
    const bool sideways = rotation == 90 || rotation == 270;
    BeginSelectionOperation(document, 2);
    Rect box = focus->GetRect();
    for (CPDE_Annot* each : selected)
        box = UniteRects(box, each->GetRect());
    const Rect page = pageBoxOf(focus->GetPage());
    // Page centre minus box centre. A page from 0 to 600 and a box from 100 to 200 give (600 -
    // 300) / 2 = 150, and the box ends at 250 to 350.
    const float dx = (page.x0 + page.x1 - box.x0 - box.x1) / 2;
    const float dy = (page.y0 + page.y1 - box.y0 - box.y1) / 2;
    // Vertically on the screen is along y at 0 and 180 degrees, along x when turned.
    const bool alongX = operation == 8 || (operation == 6) == sideways;
    // Operation 6 at rotation 0 gives alongX false and alongY true; at 90 degrees the two swap.
    // Operation 7 is the reverse of 6, and 8 sets both.
    const bool alongY = operation == 8 || (operation == 6) != sideways;
    const bool group = beginGroup(document, names[how]);
    for (CPDE_Annot* each : selected) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler)
            continue;
        const Rect r = ClampRectIntoPage(
            shifted(each->GetRect(), alongX ? dx : 0, alongY ? dy : 0), focus->GetPage());
        handler->SetAnnotRect(pageView, each, r, operation);
        if (isMarkup(each))
            each->NotifyCommentsService();
    }
    if (group)
        endGroup(document);
    EndSelectionOperation();
}

// Spaces the units evenly by their centres, not by the gaps between them. The two outermost units
// stay in place and those between are moved along one page axis.
void CPDE_AnnotHandlerMgr::DistributeObjects(int how)
{
    IPDE_PEDocument* document = nullptr;
    IPDE_PageView* pageView = nullptr;
    CPDE_Annot* focus = nullptr;
    if (how < 0 || how > 1 || !arrangeReady(&document, &pageView, &focus))
        return;
    std::vector<Unit> units = arrangeUnits(document);
    // The division by size() - 1 below needs at least two units. With exactly two there is no
    // inner unit, and nothing moves.
    if (units.size() < 2)
        return;
    const int operation = 9 + how;
    const int rotation = VisualRotation(pageView);
    const bool sideways = rotation == 90 || rotation == 270;
    BeginSelectionOperation(document, 3);
    const bool vertical = (operation == 9) != sideways;
    const auto centre = [vertical](const Rect& r) {
        return vertical ? (r.y0 + r.y1) / 2 : (r.x0 + r.x1) / 2;
    };
    std::stable_sort(units.begin(), units.end(),
        [&](const Unit& a, const Unit& b) { return centre(a.box) > centre(b.box); });
    const float first = centre(units.front().box);
    // Zero or negative, because the units are sorted from the largest centre down. Centres 500,
    // 450 and 100 give (100 - 500) / 2 = -200, so the middle unit gets d = 500 - 200 - 450 = -150
    // and lands at 300.
    const float step = (centre(units.back().box) - first) / float(units.size() - 1);
    const bool group = beginGroup(document, vertical ? 6394 : 6395);
    for (size_t i = 1; i + 1 < units.size(); ++i) {
        const Unit& unit = units[i];
        const float d = first + float(i) * step - centre(unit.box);
        const Rect box = ClampRectIntoPage(
            vertical ? shifted(unit.box, 0, d) : shifted(unit.box, d, 0), focus->GetPage());
        moveUnit(pageView, unit, box.x0 - unit.box.x0, box.y0 - unit.box.y0, operation);
    }
    if (group)
        endGroup(document);
    EndSelectionOperation();
}

// ---- Key nudge ----

Rect CPDE_AnnotHandlerMgr::nudged(CPDE_Annot* annot, int rotation, float distance, bool resize)
{
    // Computes the rect for the total distance since the key went down, starting from the stored
    // rect, and changes nothing in the annotation. Preview and commit both call it, so they agree.
    // A resize works on the content rect where there is one, and the caller has to store the
    // result as such.
    const bool content = resize && annot->HasContentRect();
    Rect r = content ? annot->GetContentRect() : annot->GetRect();
    const float minWidth = content ? annot->GetMinFrameWidth() : annot->GetMinWidth();
    const float minHeight = content ? annot->GetMinFrameHeight() : annot->GetMinHeight();
    const int side = sideOfArrow(m_nudgeKey);
    if (!resize) {
        const Side s = screenSide(rotation, side);
        const float d = s.max ? distance : -distance;
        r = s.yAxis ? shifted(r, 0, d) : shifted(r, d, 0);
        // A rect below its minimum size is enlarged even by a move: the width grows from x0
        // towards larger x, the height from y1 towards smaller y.
        r.x1 = std::max(r.x1, r.x0 + minWidth);
        r.y0 = std::min(r.y0, r.y1 - minHeight);
        return r;
    }
    // Resizing keeps the visual top-left: Left and Right move the visual right edge, Up and Down
    // the visual bottom edge.
    const bool horizontal = side <= 1;
    const Side s = screenSide(rotation, horizontal ? 1 : 3);
    const bool grow = side == 1 || side == 3;
    const Side o {s.yAxis, !s.max};
    float& edge = edgeOf(r, s);
    const float opposite = edgeOf(r, o);
    // The minimum of the visual extent: the width for the screen's horizontal axis.
    const float minimum = (s.yAxis != (rotation == 90 || rotation == 270)) ? minHeight : minWidth;
    const float outward = s.max ? 1.0f : -1.0f;
    edge += (grow ? outward : -outward) * distance;
    // Up at rotation 0 raises the bottom edge. With y0 = 100, y1 = 150, a distance of 40 and a
    // minimum of 20, y0 becomes 140 and is then held at 150 - 20 = 130.
    if (s.max)
        edge = std::max(edge, opposite + minimum);
    else
        edge = std::min(edge, opposite - minimum);
    return r;
}

// Returns the page-space length of the next step without a sign; nudged() adds the direction.
// Without grid snapping it is 1, or 10 with Shift. With it, the step takes the moving edge of the
// selection to the next grid line or to its limit, and is 0 when the edge is already there.
float CPDE_AnnotHandlerMgr::nudgeStep(IPDE_PageView* pageView, int rotation, bool shift)
{
    IPDE_Annot* services = GetBaseAnnotInterface(m_app);
    IPDE_PEPage* page = pageView->GetPage();
    IPDE_PEDocument* document = page ? page->GetDocument() : nullptr;
    bool grid = services && services->IsGridSnapEnabled();
    for (CPDE_Annot* each : selectedAnnots(document)) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        // One annotation that does not snap turns the grid off for the whole selection, which
        // shares one distance.
        if (!handler || !handler->SnapsToGrid(each->GetKindName()))
            grid = false;
    }
    if (!grid)
        return shift ? 10.0f : 1.0f;

    // The selection's box at the distance so far, on the screen, and the lines beyond its edge.
    IntRect box;
    bool any = false;
    for (CPDE_Annot* each : selectedAnnots(document)) {
        if (each->GetPage() != page)
            continue;
        IntRect r;
        // The stored rects do not change during a nudge, so the distance reached so far is added
        // here.
        each->GetDeviceRect(pageView, nudged(each, rotation, m_nudgeDistance, m_nudgeResize), &r);
        box = any ? IntRect {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1),
                        std::max(box.y1, r.y1)}
                  : r;
        any = true;
    }
    std::vector<int> xs;
    std::vector<int> ys;
    const bool major = shift && !m_nudgeResize;
    if (!any ||
        !(major ? services->GetMajorGridLines(pageView, &xs, &ys)
                : services->GetGridLines(pageView, &xs, &ys)))
        return shift ? 10.0f : 1.0f;
    IntRect pageRect;
    pageView->GetPageRect(pageRect);
    const int side = sideOfArrow(m_nudgeKey);
    const bool horizontal = side <= 1;
    const bool towardsLarger = side == 1 || side == 3;  // right and down on the screen
    // The moving edge: the arrow's side for a move, the right or bottom edge for a resize.
    int edge = 0;
    if (m_nudgeResize)
        edge = horizontal ? box.x1 : box.y1;
    else
        edge = side == 0 ? box.x0 : side == 1 ? box.x1 : side == 2 ? box.y0 : box.y1;
    const std::vector<int>& lines = horizontal ? xs : ys;
    int limit = towardsLarger ? (horizontal ? pageRect.x1 : pageRect.y1)
                              : (horizontal ? pageRect.x0 : pageRect.y0);
    if (m_nudgeResize && !towardsLarger)
        limit = horizontal ? box.x0 : box.y0;  // shrinking stops at the box's own edge
    int target = limit;
    for (int line : lines) {
        if (towardsLarger ? (line > edge && line < target) : (line < edge && line > target))
            target = line;
    }
    if (towardsLarger ? target <= edge : target >= edge)
        return 0;
    IntRect moved = box;
    int& movedEdge = m_nudgeResize ? (horizontal ? moved.x1 : moved.y1)
                                   : (side == 0          ? moved.x0
                                             : side == 1 ? moved.x1
                                             : side == 2 ? moved.y0
                                                         : moved.y1);
    movedEdge = target;
    Rect before;
    Rect after;
    // Both boxes go through the same conversion and differ in one edge, so the difference at that
    // edge is the step in page units.
    services->DeviceRectToPageSnapped(pageView, box.x0, box.y0, box.x1, box.y1, &before);
    services->DeviceRectToPageSnapped(pageView, moved.x0, moved.y0, moved.x1, moved.y1, &after);
    const Side s = screenSide(rotation, m_nudgeResize ? (horizontal ? 1 : 3) : side);
    return std::fabs(edgeOf(after, s) - edgeOf(before, s));
}

// Handles one key press or repeat: it extends the distance and redraws the preview, while the
// annotations keep their rects until endNudge(). It returns 0 without a focus annotation, a
// changeable selection or a view, otherwise 1, even if the step is refused.
BOOL CPDE_AnnotHandlerMgr::nudgeKeyDown(IPDE_PEDocument* document, int vk)
{
    CPDE_Annot* focus = document ? asAnnot(document->GetFocusAnnot()) : nullptr;
    if (!focus || !selectionChangeable(document))
        return 0;
    // Another arrow commits the running nudge and uses up this key press; the new direction starts
    // with the next one.
    if (m_nudging && vk != m_nudgeKey) {
        endNudge(document);
        return 1;
    }
    IPDE_PageView* pageView = pageViewOf(focus);
    if (!pageView)
        return 0;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const bool first = !m_nudging;
    // Key, Control state and view are fixed for the whole nudge, while Shift is read afresh at
    // each step. beginCapture() also switches undo off, so from here on endNudge() has to run,
    // even if no step succeeds.
    if (first) {
        m_nudging = true;
        m_nudgeKey = vk;
        m_nudgeResize = mods & Qt::ControlModifier;
        m_nudgeDistance = 0;
        m_nudgeView = pageView;
        beginCapture(document, focus);
    }
    if (m_nudgeResize ? !allCanResize(document) : !allCanMove(document))
        return 1;
    const int rotation = VisualRotation(pageView);
    const float step = nudgeStep(pageView, rotation, mods & Qt::ShiftModifier);
    const float next = m_nudgeDistance + step;
    IPDE_PEPage* page = focus->GetPage();
    const Rect pageBox = pageBoxOf(page);
    const std::vector<CPDE_Annot*> selected = selectedAnnots(document);

    // The selection box before and after the step decides whether the page can hold it.
    Rect before;
    Rect after;
    bool any = false;
    for (CPDE_Annot* each : selected) {
        if (each->GetPage() != page)
            continue;
        const Rect b = nudged(each, rotation, m_nudgeDistance, m_nudgeResize);
        const Rect a = nudged(each, rotation, next, m_nudgeResize);
        before = any ? UniteRects(before, b) : b;
        after = any ? UniteRects(after, a) : a;
        any = true;
    }
    if (!any)
        return 1;
    if (m_nudgeResize) {
        if (!inside(after, pageBox))
            return 1;
    } else {
        // A move past the border is normally accepted, because the annotations are clamped below.
        // It is refused when the selection box sticks out and is also wider or taller than the
        // page.
        const bool sticksOut = !inside(after, pageBox) || !inside(before, pageBox);
        const bool tooBig = pageBox.width() < after.width() || pageBox.height() < after.height();
        if (sticksOut && tooBig)
            return 1;
    }

    m_dragMark.Clear();
    for (CPDE_Annot* each : selected) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler || each->GetPage() != page)
            continue;
        Rect previous = nudged(each, rotation, m_nudgeDistance, m_nudgeResize);
        Rect moved = nudged(each, rotation, next, m_nudgeResize);
        if (!m_nudgeResize) {
            previous = ClampRectIntoPage(previous, page);
            moved = ClampRectIntoPage(moved, page);
        }
        IntRect from;
        IntRect to;
        each->GetDeviceRect(pageView, previous, &from);
        each->GetDeviceRect(pageView, moved, &to);
        const BOOL drawn = m_nudgeResize
            ? handler->OnDrawDragFeedback(pageView, each, from, to, first)
            : handler->OnMoveFeedback(pageView, each, from, to, first);
        // If the handler draws no feedback of its own, a plain mark goes to the new place, and the
        // area covering the old and the new place is repainted so that the previous mark
        // disappears.
        if (!drawn) {
            m_dragMark.AddRect(pageView, to);
            repaint(pageView,
                {std::min(from.x0, to.x0), std::min(from.y0, to.y0), std::max(from.x1, to.x1),
                    std::max(from.y1, to.y1)});
        }
    }
    m_nudgeDistance = next;
    return 1;
}

void CPDE_AnnotHandlerMgr::endNudge(IPDE_PEDocument* document)
{
    // Comes first because it turns undo back on; the rect changes below would otherwise run with
    // undo disabled.
    endCapture(document);
    m_nudging = false;
    IPDE_PageView* pageView = m_nudgeView;
    m_nudgeView = nullptr;
    m_dragMark.Clear();
    if (pageView && pageView->GetWindow())
        pageView->GetWindow()->update();
    CPDE_Annot* focus = document ? asAnnot(document->GetFocusAnnot()) : nullptr;
    // Copied and reset before the early returns, so the member is zero on whichever path the
    // method leaves. m_nudgeKey and m_nudgeResize keep their values, since the commit below still
    // reads them.
    const float distance = m_nudgeDistance;
    m_nudgeDistance = 0;
    if (!focus || distance <= 0 || !selectionChangeable(document))
        return;
    if (!pageView || !document->IsValidPageView(pageView))
        pageView = pageViewOf(focus);
    const int rotation = VisualRotation(pageView);
    const std::vector<CPDE_Annot*> selected = selectedAnnots(document);
    const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    if (!m_nudgeResize) {
        if (!allCanMove(document))
            return;
        BeginSelectionOperation(document, 6);
        const bool group = selected.size() > 1 && beginGroup(document, 6376);
        for (CPDE_Annot* each : selected)
            if (IPDE_AnnotHandler* handler = GetHandlerForAnnot(each))
                handler->SetAnnotRect(pageView, each,
                    ClampRectIntoPage(nudged(each, rotation, distance, false), each->GetPage()),
                    shift ? kAnnotRectKeyMoveShift : kAnnotRectKeyMove);
        if (group)
            endGroup(document);
        EndSelectionOperation();
        return;
    }
    if (!allCanResize(document))
        return;
    BeginSelectionOperation(document, 5);
    const bool group = selected.size() >= 2 && beginGroup(document, 6391);
    for (CPDE_Annot* each : selected) {
        IPDE_AnnotHandler* handler = GetHandlerForAnnot(each);
        if (!handler)
            continue;
        Rect r = nudged(each, rotation, distance, true);
        const Rect box = pageBoxOf(each->GetPage());
        // Cuts the rect to the page box instead of shifting it, so edges that lie within the page
        // stay in place.
        r = {std::max(r.x0, box.x0), std::max(r.y0, box.y0), std::min(r.x1, box.x1),
            std::min(r.y1, box.y1)};
        // Here nudged() started from the content rect, so the result has to go back through the
        // matching setter.
        if (each->HasContentRect())
            handler->SetAnnotContentRect(pageView, each, r, kAnnotRectKeyResize);
        else
            handler->SetAnnotRect(pageView, each, r, kAnnotRectKeyResize);
        if (isMarkup(each))
            each->NotifyCommentsService();
    }
    if (group)
        endGroup(document);
    EndSelectionOperation();
}
