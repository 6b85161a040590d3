/*
 * Turns pointer positions into callout geometry and callout geometry into pixels. HitTestGrip
 * gives a code that DrawDragFeedback takes while the pointer moves and FinishDrag takes on
 * release. Both get their result from dragged(), which reads the stored annotation and writes
 * nothing, so successive moves don't add up; FinishDrag is where the result reaches the
 * annotation. Box and start drags place the knee with m_kneeLength, which the first
 * DrawDragFeedback measures; BeginEdit measures it for drawing during typing. Boxes are dragged in
 * window pixels, while the line and the stored rectangles stay in page units.
 */
#include "annot/freetext/callout_handler.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/freetext/textbox_handler.h"
#include "annot/markup/appearance_paths.h"
#include "annot/markup/markup_undo.h"
#include "annot/markup/markup_utils.h"
#include "editing/undo.h"
#include "host/pe_document.h"
#include "pdfcore/number_format.h"
#include "platform/render_device.h"
#include "view/page_view.h"
#include "widgets/widget_color.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

using qx::pdfcore::IntRect;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;

using namespace qx::freetext;

namespace {

QByteArray num(float value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatFloat(value));
}

// A COLORREF keeps red in the low byte, so 0xFF8000 gives red 0, green 128/255 and blue 1.
QByteArray colorOperator(COLORREF c, bool fill)
{
    return GetColorAppStream(CPWL_WidgetColor(COLORTYPE_RGB, float(c & 0xff) / 255,
                                 float((c >> 8) & 0xff) / 255, float((c >> 16) & 0xff) / 255),
        fill);
}

QPoint devicePoint(IPDE_PageView* pageView, const Point& p)
{
    int x = 0, y = 0;
    pageView->PagePointToDevice(p.x, p.y, &x, &y);
    return {x, y};
}

Point pagePoint(IPDE_PageView* pageView, const QPoint& p)
{
    Point out;
    pageView->DevicePointToPage(p.x(), p.y(), &out.x, &out.y);
    return out;
}

// The page's y axis can run against the window's and a turned view swaps the axes, so the mapped
// corners are sorted again. Callers can then rely on x0 <= x1 and y0 <= y1.
Rect pageRectOf(IPDE_PageView* pageView, const IntRect& r)
{
    Rect out;
    pageView->DeviceRectToPage(r.x0, r.y0, r.x1, r.y1, out);
    return {std::min(out.x0, out.x1), std::min(out.y0, out.y1), std::max(out.x0, out.x1),
        std::max(out.y0, out.y1)};
}

// Six pixels across whatever the zoom. GetDeviceRect grows by the same 3, so a grip centred on the
// annotation's edge still lies inside it.
IntRect gripSquare(const QPoint& c)
{
    return {c.x() - 3, c.y() - 3, c.x() + 3, c.y() + 3};
}

IntRect unionDevice(const IntRect& a, const IntRect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

int widthOf(CPDE_FreeTextAnnot* annot)
{
    int w = 1;
    // A failed read may leave `w` changed, so the default is set again. A width of 0 that was read
    // stays 0, and drawLive then leaves out the plain box border.
    if (!annot->GetBorderWidth(&w))
        w = 1;
    return w;
}

int lineStartOf(CPDE_FreeTextAnnot* annot)
{
    int style = 0;
    annot->GetLineEndingStart(&style);
    return style;
}

// The cloud around `box` as the annotation draws it; its bounds in `bounds`.
QByteArray cloudAround(CPDE_FreeTextAnnot* annot, const Rect& box, Rect* bounds)
{
    int intensity = 0;
    annot->GetBorderEffectIntensity(&intensity);
    int count = CloudArcCount(box, intensity);
    QByteArray path;
    Rect b;
    BuildCloudyBorderPath(b, path, box, count, 0);
    if (bounds)
        *bounds = b;
    return path;
}

// The callout line in page units, from the tip to the box. Without a knee, `knee` repeats `end`,
// so start minus knee still gives the line's direction and the second segment has no length.
struct Line {
    Point start;
    Point knee;
    Point end;
    bool hasKnee = false;
};

Line lineOf(CPDE_FreeTextAnnot* annot)
{
    Line l;
    annot->GetCalloutStart(&l.start);
    annot->GetCalloutEnd(&l.end);
    l.hasKnee = annot->HasCalloutKnee();
    if (l.hasKnee)
        annot->GetCalloutKnee(&l.knee);
    else
        l.knee = l.end;
    return l;
}

bool isKneeCode(int code)
{
    return code >= 11 && code <= 14;
}

}  // namespace

// ---- Geometry ----

void CPDE_FreeTextAnnotCOAnnotHandler::measureKnee(CPDE_FreeTextAnnot* annot)
{
    // The sum of both differences is the length of a segment parallel to an axis: from knee (80,
    // 50) to end (100, 50) it is 20. A line without a knee takes the standard offset, 12 for a
    // border width of 1.
    const Line l = lineOf(annot);
    m_kneeLength = l.hasKnee ? std::fabs(l.end.x - l.knee.x) + std::fabs(l.end.y - l.knee.y)
                             : annot->GetKneeOffset();
}

IntRect CPDE_FreeTextAnnotCOAnnotHandler::GetDeviceRect(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot)
{
    Rect rect = annot->GetRect();
    // While text is typed the stored rectangle may lag behind it, so the area is worked out from
    // the editor's live content.
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot))
        annot->RectFromTextRect(&rect, edit->GetContentPageRect(), 0);
    return grown(deviceOf(pageView, rect), 3);
}

void CPDE_FreeTextAnnotCOAnnotHandler::BeginEdit(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, BOOL setup, BOOL visible)
{
    CPDE_FreeTextAnnotBaseAnnotHandler::BeginEdit(pageView, annot, setup, visible);
    // drawLive bends the line with this length, so the knee keeps its distance while the box
    // grows.
    if (annot)
        measureKnee(annot);
}

int CPDE_FreeTextAnnotCOAnnotHandler::GripCursorKind(int code, bool xVertical)
{
    switch (code) {
    case 10:
    case 15:
        return 4;
    // Above and below share one kind, left and right the other. When the page's x axis runs down
    // the window the two trade places, since a knee that moves along page y then moves sideways on
    // screen.
    case 11:
    case 12:
        return xVertical ? 8 : 6;
    case 13:
    case 14:
        return xVertical ? 6 : 8;
    default:
        return CPDE_FreeTextAnnotTBAnnotHandler::GripCursorKind(code);
    }
}

// Starts from the page in window pixels and moves its edges in by what sticks out around the
// dragged item. An unknown `what` gets the whole page.
IntRect CPDE_FreeTextAnnotCOAnnotHandler::GetCalloutDragBounds(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int what, const QPoint& point)
{
    IntRect page;
    pageView->GetPageRect(page);
    page = normalizedDevice(page);
    const float w = float(widthOf(annot));
    switch (what) {
    case 0:
        if (annot->IsCloudy()) {
            const Rect box = annot->GetInnerRect();
            Rect cloud;
            cloudAround(annot, box, &cloud);
            // The overhang is measured per side. A box from 100 to 200 whose cloud spans 92 to 208
            // has 8 on both sides, so on a page from 0 to 600 the box may go from 8 to 592.
            const IntRect b = deviceOf(pageView, box);
            const IntRect c = deviceOf(pageView, cloud);
            page = {page.x0 + (b.x0 - c.x0), page.y0 + (b.y0 - c.y0), page.x1 - (c.x1 - b.x1),
                page.y1 - (c.y1 - b.y1)};
        }
        break;
    case 1: {
        // The ending is built at the pointer's place, brought onto the page, because its direction
        // and so its overhang change with the tip; the knee is the stored one. With the tip at 300
        // and the ending from 290 to 306, a page from 0 to 600 becomes 10 to 594.
        const Point p = pagePoint(pageView, ClampPointToRect(page, point));
        const Line l = lineOf(annot);
        Rect ending;
        BuildCalloutLineEnding(
            &ending, nullptr, p, {p.x - l.knee.x, p.y - l.knee.y}, lineStartOf(annot), w);
        const IntRect e = deviceOf(pageView, GrowFloatRect(ending, w));
        const QPoint at = devicePoint(pageView, p);
        page = {page.x0 + (at.x() - e.x0), page.y0 + (at.y() - e.y0), page.x1 - (e.x1 - at.x()),
            page.y1 - (e.y1 - at.y())};
        break;
    }
    case 2: {
        const QPoint a = devicePoint(pageView, {0, 0});
        const QPoint b = devicePoint(pageView, {w, 0});
        // A border width along page x is a horizontal or a vertical distance on screen, depending
        // on the rotation, and the sum covers either. Growing by a negative amount shrinks the
        // page.
        const int d = std::abs(b.x() - a.x()) + std::abs(b.y() - a.y());
        page = grown(page, -d);
        break;
    }
    default:
        break;
    }
    return page;
}

void CPDE_FreeTextAnnotCOAnnotHandler::UpdateCalloutRectAndRD(
    CPDE_FreeTextAnnot* annot, const Rect& box)
{
    // `box` includes a plain border but not a cloud, so the text lies a border width inside it, or
    // fills it when cloudy.
    const float w = annot->IsCloudy() ? 0.0f : float(widthOf(annot));
    const Rect text {box.x0 + w, box.y0 + w, box.x1 - w, box.y1 - w};
    Rect outer;
    // The outer rectangle takes in the line, so a changed line must be stored before this method
    // is called, as FinishDrag does.
    annot->RectFromTextRect(&outer, text, 0);
    annot->SetRectWithMinimum(outer);
    // Read back because SetRectWithMinimum may store something other than `outer`. With box {100,
    // 100, 200, 150} and Rect {50, 80, 203, 153}, RD becomes {50, 20, 3, 3}.
    const Rect r = annot->GetRect();
    annot->SetRD({box.x0 - r.x0, box.y0 - r.y0, r.x1 - box.x1, r.y1 - box.y1});
}

CPDE_FreeTextAnnotCOAnnotHandler::Dragged CPDE_FreeTextAnnotCOAnnotHandler::dragged(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, int code, const QPoint& start,
    const QPoint& point)
{
    Dragged d;
    // Code 1, which stands for no grip, and codes out of range leave `valid` false, and the other
    // fields are then not filled in.
    if (code < 2 || code > 15)
        return d;
    const Rect inner = annot->GetInnerRect();
    const Line l = lineOf(annot);
    d.valid = true;
    d.box = deviceOf(pageView, inner);
    d.start = l.start;
    d.knee = l.knee;
    d.end = l.end;
    Rect box = inner;
    if (code <= 9) {
        const Rect r = annot->GetRect();
        // Laid at the annotation's corner just to turn page units into pixels at the present zoom
        // and rotation; its size is what counts.
        const IntRect minimum = deviceOf(pageView,
            {r.x0, r.y0, r.x0 + annot->GetInnerMinWidth(), r.y0 + annot->GetInnerMinHeight()});
        // A resize past the bounds is cut off there by the intersection.
        d.box = intersect(CPDE_FreeTextAnnotTBAnnotHandler::ResizedFrame(
                              d.box, code, point, minimum.width() + 1, minimum.height() + 1),
            GetCalloutDragBounds(pageView, annot, 0, point));
        box = pageRectOf(pageView, d.box);
    } else if (code == 10) {
        const IntRect bounds = GetCalloutDragBounds(pageView, annot, 1, point);
        d.start = pagePoint(pageView, ClampPointToRect(bounds, point));
    } else if (code == 15) {
        // The offset from the press is added to the original box, so the spot first grabbed stays
        // under the pointer until a bound stops the box.
        const QPoint offset = point - start;
        d.box = ClampRectInside(GetCalloutDragBounds(pageView, annot, 0, point),
            {d.box.x0 + offset.x(), d.box.y0 + offset.y(), d.box.x1 + offset.x(),
                d.box.y1 + offset.y()});
        box = pageRectOf(pageView, d.box);
    } else {
        // One coordinate of the knee follows the pointer and stops at the box edge: above a box
        // whose top is 150, a pointer at 140 gives 150 and one at 170 gives 170. The end stays
        // put, so this branch returns ahead of the elbow step, which would work out the knee anew
        // from m_kneeLength.
        d.kneeOnly = true;
        const Point p = pagePoint(pageView, point);
        switch (code) {
        case 11:
            d.knee.y = std::max(p.y, inner.y1);
            break;
        case 12:
            d.knee.y = std::min(p.y, inner.y0);
            break;
        case 13:
            d.knee.x = std::min(p.x, inner.x0);
            break;
        default:
            d.knee.x = std::max(p.x, inner.x1);
            break;
        }
        // Held in page space so that the coordinate the grip does not move stays as it is.
        const Rect bounds = pageRectOf(pageView, GetCalloutDragBounds(pageView, annot, 2, point));
        ClampFloatPoint(&d.knee, bounds, d.knee);
        return d;
    }
    // Moving the tip or the box can change where the line should meet the box, so knee and end are
    // found afresh from both.
    ComputeCalloutElbow(d.start, box, &d.knee, &d.end, m_kneeLength);
    return d;
}

// ---- Hit tests and cursors ----

BOOL CPDE_FreeTextAnnotCOAnnotHandler::HitTest(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point)
{
    if (!pageView || !annot || !contains(GetDeviceRect(pageView, annot), point))
        return 0;
    // With an editor open just its window counts, so the line and the grips give no hit during
    // typing.
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(pageView, annot))
        return contains(deviceOf(pageView, edit->GetWindowPageRect()), point) ? 1 : 0;
    // Grips reach outside the box, so they need a test of their own besides the one for the box.
    std::vector<IntRect> grips;
    BuildGripRects(deviceOf(pageView, annot->GetInnerRect()), &grips);
    for (const IntRect& g : grips)
        if (contains(g, point))
            return 1;
    const Point p = pagePoint(pageView, point);
    const float w = float(widthOf(annot));
    Rect box = annot->GetInnerRect();
    // The cloud's bulges outside the box count too, out to the outer edge of the stroke, which
    // runs half a width beyond its path.
    if (annot->IsCloudy()) {
        Rect cloud;
        cloudAround(annot, box, &cloud);
        box = GrowFloatRect(cloud, w / 2);
    }
    if (FloatRectContainsPoint(p, box))
        return 1;
    const Line l = lineOf(annot);
    const bool atStart = contains(gripSquare(devicePoint(pageView, l.start)), point);
    auto bounds = [](const Point& a, const Point& b, float widen) {
        Rect r {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // A segment parallel to an axis has a box without thickness, so that direction is widened:
        // at y 50 a reach of 2 gives 48 to 52.
        if (r.x1 - r.x0 <= 0) {
            r.x0 -= widen;
            r.x1 += widen;
        }
        if (r.y1 - r.y0 <= 0) {
            r.y0 -= widen;
            r.y1 += widen;
        }
        return r;
    };
    if (l.hasKnee) {
        if (atStart || contains(gripSquare(devicePoint(pageView, l.knee)), point))
            return 1;
        const float reach = w + 1;
        // The box test limits the hit to the stretch between the two points, and the distance test
        // rejects the box's empty corners beside a slanted segment.
        for (const auto& [a, b] : {std::pair {l.start, l.knee}, std::pair {l.knee, l.end}})
            if (FloatRectContainsPoint(p, bounds(a, b, reach)) &&
                DistanceToSegmentLine(p, a, b) <= reach)
                return 1;
        return 0;
    }
    if (FloatRectContainsPoint(p, bounds(l.start, l.end, 0)) &&
        DistanceToSegmentLine(p, l.start, l.end) <= w)
        return 1;
    return atStart ? 1 : 0;
}

int CPDE_FreeTextAnnotCOAnnotHandler::HitTestGrip(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point)
{
    if (!pageView || !annot)
        return 1;
    // The order settles overlaps: box grips win over the inside, and the inside wins over the tip
    // and the knee, so a tip lying in the box gives 15, not 10. Grip index 0 becomes code 2, the
    // numbering that dragged() passes on to ResizedFrame.
    const Rect inner = annot->GetInnerRect();
    const IntRect box = deviceOf(pageView, inner);
    std::vector<IntRect> grips;
    BuildGripRects(box, &grips);
    for (size_t i = 0; i < grips.size(); ++i)
        if (contains(grips[i], point))
            return int(i) + 2;
    if (contains(box, point))
        return 15;
    const Line l = lineOf(annot);
    if (contains(gripSquare(devicePoint(pageView, l.start)), point))
        return 10;
    if (l.hasKnee && contains(gripSquare(devicePoint(pageView, l.knee)), point)) {
        // x is judged first, so a knee both left of and above the box gives 13 and is dragged
        // sideways.
        if (l.knee.x < inner.x0)
            return 13;
        if (l.knee.x > inner.x1)
            return 14;
        if (l.knee.y < inner.y0)
            return 12;
        if (l.knee.y > inner.y1)
            return 11;
    }
    return 1;
}

void CPDE_FreeTextAnnotCOAnnotHandler::UpdateCursor(
    IPDE_PageView* pageView, CPDE_FreeTextAnnot* annot, const QPoint& point)
{
    QWidget* window = pageView ? pageView->GetWindow() : nullptr;
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (!window || !base)
        return;
    const bool xVertical = devicePoint(pageView, {0, 0}).x() == devicePoint(pageView, {1, 0}).x();
    const QCursor* cursor =
        base->GetCursor(GripCursorKind(HitTestGrip(pageView, annot, point), xVertical));
    if (cursor && window->cursor().shape() != cursor->shape())
        window->setCursor(*cursor);
}

// ---- Drawing ----

void CPDE_FreeTextAnnotCOAnnotHandler::Draw(const PDE_AnnotDrawArgs& args)
{
    auto* annot = dynamic_cast<CPDE_FreeTextAnnot*>(args.annot);
    if (!annot)
        return;
    // An open editor takes the place of the stored appearance, which may still show the earlier
    // text, and no selection frame is drawn then.
    if (CPDE_FreeTextAnnotEdit* edit = GetEditFor(args.pageView, annot)) {
        drawLive(args, annot, edit);
        return;
    }
    if (args.device)
        annot->DrawAppearance(args.device, args.matrix, 0, args.options);
    if (annot->IsSelected())
        drawSelection(args, annot);
}

void CPDE_FreeTextAnnotCOAnnotHandler::drawLive(
    const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot, CPDE_FreeTextAnnotEdit* edit)
{
    if (!args.device)
        return;
    const Rect live = edit->GetContentPageRect();
    COLORREF fill = 0xFFFFFF;
    const bool hasFill = annot->GetFillColor(&fill);
    const COLORREF border = annot->GetBorderColor();
    const int w = widthOf(annot);
    const float wf = float(w);
    int style = 1;
    if (!annot->GetBorderStyle(&style))
        style = 1;
    const QByteArray dashes = style == 2 ? annot->DashOperator() : QByteArray();

    // The line follows the growing box when it has a knee.
    Line l = lineOf(annot);
    // A local copy is bent to the live box and the stored line is left alone. A line without a
    // knee keeps its stored end.
    if (l.hasKnee)
        ComputeCalloutElbow(l.start, live, &l.knee, &l.end, m_kneeLength);
    // The line and its ending go in first, so a box fill painted later covers what runs under it.
    // The dash pattern is set once and holds for both until Q restores the state.
    QByteArray content = "q\n" + colorOperator(border, false) + QByteArray::number(w) + " w\n";
    content += dashes;
    QByteArray ending;
    Rect endingBox;
    // Start minus knee points away from the box, which gives the ending its direction.
    BuildCalloutLineEnding(&endingBox, &ending, l.start,
        {l.start.x - l.knee.x, l.start.y - l.knee.y}, lineStartOf(annot), wf);
    content += ending + "S\n";
    content += num(l.start.x) + ' ' + num(l.start.y) + " m\n";
    if (l.hasKnee)
        content += num(l.knee.x) + ' ' + num(l.knee.y) + " l\n";
    content += num(l.end.x) + ' ' + num(l.end.y) + " l S\nQ\n";

    Rect bounds = GrowFloatRect(live, wf);
    if (annot->IsCloudy()) {
        content += LiveCloudContent(annot, live, &bounds);
    } else {
        if (hasFill)
            content += "q\n" + colorOperator(fill, true) + num(live.x0) + ' ' + num(live.y0) + ' ' +
                num(live.x1 - live.x0) + ' ' + num(live.y1 - live.y0) + " re f\nQ\n";
        // Width 0 in a PDF stream still strokes a hairline, so no border is written for it. A
        // stroke lies half on either side of its path, so the path moves out by half a width: at
        // width 2 it runs 1 unit outside the live box and the border covers 0 to 2 units, clear of
        // the text.
        if (w > 0) {
            const Rect b = GrowFloatRect(live, wf / 2);
            content += "q\n" + colorOperator(border, false) + QByteArray::number(w) + " w\n" +
                dashes + num(b.x0) + ' ' + num(b.y0) + ' ' + num(b.x1 - b.x0) + ' ' +
                num(b.y1 - b.y0) + " re S\nQ\n";
        }
    }
    // The line and its ending can lie far from the box, so their extents are added, stroke width
    // included. Without a knee the repeated point changes nothing.
    UnionFloatRect(&bounds, bounds, GrowFloatRect(endingBox, wf));
    for (const Point& p : {l.start, l.knee, l.end})
        UnionFloatRect(&bounds, bounds, GrowFloatRect(Rect {p.x, p.y, p.x, p.y}, wf));
    DrawLiveContent(args, annot, content, bounds);
    qx::platform::RenderDevice device(args.device);
    // The text is drawn last, or the fill would hide it.
    edit->DrawEdit(&device, args.matrix);
}

void CPDE_FreeTextAnnotCOAnnotHandler::drawSelection(
    const PDE_AnnotDrawArgs& args, CPDE_FreeTextAnnot* annot)
{
    if (!args.dc || !args.pageView)
        return;
    IPDE_PageView* pv = args.pageView;
    const IntRect box = deviceOf(pv, annot->GetInnerRect());
    const COLORREF c = CPDE_FreeTextAnnotTBAnnotHandler::FrameColor(annot->GetBorderColor());
    DrawDeviceRect(args.dc, grown(box, 1), c, 0, 0);
    IPDE_PEPage* page = annot->GetPage();
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    // An annotation without a page or document counts as not focused. Its grips are drawn in white
    // and then in the frame colour, the focused one's in the frame colour alone.
    const bool focus = doc && doc->GetFocusAnnot() == annot;
    const Line l = lineOf(annot);
    const QPoint s = devicePoint(pv, l.start);
    const QPoint k = devicePoint(pv, l.knee);
    const QPoint e = devicePoint(pv, l.end);
    std::vector<IntRect> grips;
    // Built with the same calls as in HitTestGrip, so the squares shown are the ones that can be
    // grabbed.
    BuildGripRects(box, &grips);
    grips.push_back(gripSquare(s));
    if (l.hasKnee)
        grips.push_back(gripSquare(k));
    for (const IntRect& g : grips) {
        if (focus) {
            DrawDeviceRect(args.dc, g, c, 1, 1);
        } else {
            DrawDeviceRect(args.dc, g, 0xFFFFFF, 1, 1);
            DrawDeviceRect(args.dc, g, c, 0, 1);
        }
    }
    if (l.hasKnee) {
        DrawDeviceLine(args.dc, s, k, c, 0);
        DrawDeviceLine(args.dc, k, e, c, 0);
    } else {
        DrawDeviceLine(args.dc, s, e, c, 0);
    }
}

// ---- Drags ----

void CPDE_FreeTextAnnotCOAnnotHandler::DrawDragFeedback(IPDE_PageView* pageView,
    CPDE_FreeTextAnnot* annot, int code, const QPoint& start, const QPoint& previous,
    const QPoint& current, BOOL first)
{
    if (!pageView || !annot)
        return;
    // Must come before dragged(), which reads the length for box and start drags.
    if (first)
        measureKnee(annot);
    const Dragged now = dragged(pageView, annot, code, start, current);
    if (!now.valid)
        return;
    // The last outline is worked out again from the previous pointer place, so it need not be
    // stored between calls. On the first call the press point takes its place.
    const Dragged before = dragged(pageView, annot, code, start, first ? start : previous);
    IPDE_Annot* base = GetBaseAnnotInterface(m_app);
    if (base)
        base->AddDragMarkRect(pageView, now.box);
    repaint(pageView, grown(before.box, 1));
    repaint(pageView, grown(now.box, 1));
    const QPoint s = devicePoint(pageView, now.start);
    const QPoint k = devicePoint(pageView, now.knee);
    const QPoint e = devicePoint(pageView, now.end);
    // The marks form one path, so they must be added in the order tip, knee, end.
    if (base) {
        base->AddDragMarkPoint(pageView, s, kDragMarkMoveTo, 2);
        base->AddDragMarkPoint(pageView, k, kDragMarkLineTo, 2);
        base->AddDragMarkPoint(pageView, e, kDragMarkLineTo, 2);
    }
    // Both the old and the new outline are repainted, or the old one would stay on screen.
    for (const Dragged* d : {&before, &now}) {
        const QPoint ds = devicePoint(pageView, d->start);
        const QPoint dk = devicePoint(pageView, d->knee);
        const QPoint de = devicePoint(pageView, d->end);
        const IntRect lines = unionDevice(MakeDeviceRect(ds.x(), ds.y(), dk.x(), dk.y()),
            MakeDeviceRect(dk.x(), dk.y(), de.x(), de.y()));
        repaint(pageView, grown(unionDevice(lines, d->box), 3));
    }
    // From the next call on, and in FinishDrag, box and start drags use the standard offset
    // instead of the length measured on the first call. Knee drags don't read it.
    if (!isKneeCode(code))
        m_kneeLength = annot->GetKneeOffset();
}

void CPDE_FreeTextAnnotCOAnnotHandler::FinishDrag(IPDE_PageView* pageView,
    CPDE_FreeTextAnnot* annot, int code, const QPoint& start, const QPoint& end)
{
    IPDE_PEPage* page = annot ? annot->GetPage() : nullptr;
    if (!pageView || !page)
        return;
    if (IPDE_Annot* base = GetBaseAnnotInterface(m_app))
        base->ClearDragMarks();
    // The old area and geometry are taken before a change is made, for the repaint and the undo
    // step.
    const IntRect oldView = GetDeviceRect(pageView, annot);
    const PDE_FreeTextGeometry before = PDE_FreeTextGeometry::Read(annot);
    CPDE_DateTime date;
    date.SetCurrentTime();
    annot->SetModificationDate(date);
    // Worked out before the new geometry is written, because it starts from the stored box and
    // line.
    const Dragged d = dragged(pageView, annot, code, start, end);
    if (d.valid) {
        const Rect inner = annot->GetInnerRect();
        // The box and the line's end stay as stored; the outer rectangle still has to follow the
        // knee.
        if (d.kneeOnly) {
            Point oldEnd;
            annot->GetCalloutEnd(&oldEnd);
            annot->SetCalloutLine(d.start, d.knee, oldEnd);
            UpdateCalloutRectAndRD(annot, inner);
        } else {
            // A start drag keeps the stored box, as a trip through whole pixels could shift its
            // edges.
            const Rect box = code == 10 ? inner : pageRectOf(pageView, d.box);
            annot->SetCalloutLine(d.start, d.knee, d.end);
            UpdateCalloutRectAndRD(annot, box);
        }
    }
    // Rebuilding the appearance can change the rectangle again, so the area is taken on both sides
    // of it and repainted together with the old one.
    const IntRect midView = GetDeviceRect(pageView, annot);
    annot->RegenerateAppearance(0, nullptr);
    const IntRect newView = GetDeviceRect(pageView, annot);
    repaint(pageView, grown(unionDevice(unionDevice(oldView, midView), newView), 1));
    // Read after the rebuild, so the undo item holds the geometry as it finally stands.
    const PDE_FreeTextGeometry after = PDE_FreeTextGeometry::Read(annot);
    IPDE_PEDocument* doc = page->GetDocument();
    if (doc) {
        doc->InvalidateOtherViews(pageView->GetDocView());
        doc->SetModified();
    }
    if (IPDE_Undo* undo = GetRecordingUndo(m_app, annot))
        undo->AddItem(doc,
            new CPDE_FreeTextAnnotUndo_Move(
                page, annot->GetAnnotDict(), before, after, page, code == 15 ? 1 : 0),
            kUndoDocumentStack);
    UpdateFreeTextPopup(annot, pageView);
    RefreshPropertyBox(m_app);
}
