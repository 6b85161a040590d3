// The callout's layout on its page: following moves, pulling the start point and box onto the
// page, and the layout before an appearance rebuild.
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/markup/appearance_paths.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"

#include <cmath>

using qx::pdfcore::Document;
using qx::pdfcore::Point;

namespace {

// Slack in page units, so that float rounding doesn't put a point on the page edge outside it.
constexpr float kTolerance = 1e-4f;

bool outside(const Point& p, const CPDE_Annot::Rect& b)
{
    return p.x < b.x0 - kTolerance || p.x > b.x1 + kTolerance || p.y < b.y0 - kTolerance ||
        p.y > b.y1 + kTolerance;
}

}  // namespace

float CPDE_FreeTextAnnot::GetKneeOffset()
{
    // Width 1 gives 12 and width 3 gives 16, so the knee keeps clear of a thicker border.
    return 2.0f * float(borderWidth()) + 10.0f;
}

CPDE_Annot::Rect CPDE_FreeTextAnnot::GetPageBox()
{
    IPDE_PEPage* page = GetPage();
    Document* doc = pdfDocument();
    const int index = page ? page->GetPageIndex() : -1;
    // Without a page, a document or a valid index a fixed box is returned, so callers need no
    // failure path.
    if (!doc || index < 0 || index >= doc->pageCount())
        return {0, 0, 612, 792};
    return qx::pdfcore::pageBox(*doc, index, qx::pdfcore::PageBox::Crop);
}

void CPDE_FreeTextAnnot::OnRectChanged(
    const Matrix& matrix, const Rect& oldRect, const Rect& newRect)
{
    TransformGeometry(matrix, oldRect, newRect);
}

void CPDE_FreeTextAnnot::TransformGeometry(
    const Matrix& matrix, const Rect& oldRect, const Rect& newRect)
{
    if (GetKind() != FreeTextKind::Callout)
        return;
    Point start;
    Point end;
    Point knee;
    GetCalloutStart(&start);
    GetCalloutEnd(&end);
    GetCalloutKnee(&knee);
    start = matrix.map(start);
    end = matrix.map(end);
    knee = matrix.map(knee);
    // RD is relative to the rectangle, so the inner box is made absolute, mapped, and measured
    // again against newRect. Scaling {0, 0, 200, 100} by 2 turns an RD of {50, 20, 2, 2} into
    // {100, 40, 4, 4}. Storing newRect itself is left to the caller.
    Rect rd;
    GetRD(&rd);
    const Rect inner = matrix.map(
        Rect {oldRect.x0 + rd.x0, oldRect.y0 + rd.y0, oldRect.x1 - rd.x1, oldRect.y1 - rd.y1});
    SetRD({inner.x0 - newRect.x0, inner.y0 - newRect.y0, newRect.x1 - inner.x1,
        newRect.y1 - inner.y1});
    if (HasCalloutKnee())
        SetCalloutLine(start, knee, end);
    else
        SetCalloutLineNoKnee(start, end);
}

// Returns 1 once it has stored a new line, rectangle and RD, and 0 when it left them as they were.
// A tip strictly inside the box also forces a new layout, even if everything is on the page.
BOOL CPDE_FreeTextAnnot::KeepCalloutOnPage(const Rect& newRect, const Rect& differences)
{
    const Rect page = GetPageBox();
    Rect t {newRect.x0 + differences.x0, newRect.y0 + differences.y0, newRect.x1 - differences.x1,
        newRect.y1 - differences.y1};
    Point start;
    Point end;
    Point knee;
    GetCalloutStart(&start);
    GetCalloutEnd(&end);
    GetCalloutKnee(&knee);
    const bool boxOff = t.x0 < page.x0 - kTolerance || t.x1 > page.x1 + kTolerance ||
        t.y0 < page.y0 - kTolerance || t.y1 > page.y1 + kTolerance;
    const bool startInside = t.x0 < start.x && start.x < t.x1 && t.y0 < start.y && start.y < t.y1;
    if (!outside(start, page) && !outside(knee, page) && !boxOff && !startInside)
        return 0;
    // The tip comes first because the places tried for the box are measured from it.
    ClampFloatPoint(&start, page, start);
    const float j = GetKneeOffset();
    const float w = t.x1 - t.x0;
    const float h = t.y1 - t.y0;
    // l1 and b1 are the near-origin edges of a box left of or below the tip, r1 and t1 the far
    // edges of one right of or above it. A tip at (300, 400) with offset 12 and a 100 by 20 box
    // gives 188, 412, 368 and 432.
    const float l1 = start.x - j - w;
    const float r1 = start.x + j + w;
    const float b1 = start.y - j - h;
    const float t1 = start.y + j + h;
    const bool left = l1 > page.x0;
    const bool right = page.x1 > r1;
    const bool below = b1 > page.y0;
    const bool above = page.y1 > t1;
    // With room on both sides the box goes left, and also up if there is room above and below:
    // {188, 412, 288, 432} in that example. With room on one side just x changes; y is tried when
    // neither side has room, and if nothing fits the box stays.
    if (left && right) {
        t.x0 = l1;
        t.x1 = l1 + w;
        if (below && above) {
            t.y1 = t1;
            t.y0 = t1 - h;
        }
    } else if (left) {
        t.x0 = l1;
        t.x1 = l1 + w;
    } else if (right) {
        t.x1 = r1;
        t.x0 = r1 - w;
    } else if (below) {
        t.y0 = b1;
        t.y1 = b1 + h;
    } else if (above) {
        t.y1 = t1;
        t.y0 = t1 - h;
    }
    ComputeCalloutElbow(start, t, &knee, &end, j);
    SetCalloutLine(start, knee, end);
    Rect outer;
    RectFromTextRect(&outer, t, 0);
    const Rect rd {t.x0 - outer.x0, t.y0 - outer.y0, outer.x1 - t.x1, outer.y1 - t.y1};
    Rect fitted;
    FitFloatRectInside(&fitted, page, outer, false);
    // The line moves by the same shift as the rectangle, or it would come away from the box.
    TransformGeometry(Matrix::translate(fitted.x0 - outer.x0, fitted.y0 - outer.y0), outer, fitted);
    SetRect(fitted);
    SetRD(rd);
    return 1;
}

void CPDE_FreeTextAnnot::LayoutCallout(BOOL fit, CPDE_FreeTextAnnotEdit* host)
{
    if (!fit) {
        Rect rd;
        GetRD(&rd);
        KeepCalloutOnPage(GetRect(), rd);
    }
    const float w = float(borderWidth());
    const bool cloudy = IsCloudy();
    Rect t;
    GetTextRect(&t);
    Rect p = GetRect();
    // A cloud's outline depends on the text box, so the rectangle is rebuilt from it even without
    // `fit`, plus half the stroke.
    if (cloudy) {
        t = liveTextRect(host, fit);
        int intensity = 0;
        GetBorderEffectIntensity(&intensity);
        int count = CloudArcCount(t, intensity);
        QByteArray path;
        BuildCloudyBorderPath(p, path, t, count, 0);
        p = GrowFloatRect(p, w / 2);
    } else if (fit) {
        t = liveTextRect(host, fit);
        p = GrowFloatRect(t, w);
    }
    Point start;
    Point end;
    Point knee;
    GetCalloutStart(&start);
    GetCalloutEnd(&end);
    if (HasCalloutKnee())
        GetCalloutKnee(&knee);
    else
        knee = end;
    if (fit) {
        // Keeps the present distance between knee and end, which is 0 when the line has no knee.
        const float offset = std::fabs(end.x - knee.x) + std::fabs(end.y - knee.y);
        ComputeCalloutElbow(start, t, &knee, &end, offset);
        SetCalloutLine(start, knee, end);
    }
    int style = 0;
    GetLineEndingStart(&style);
    Rect ending;
    BuildCalloutLineEnding(&ending, nullptr, start, {start.x - knee.x, start.y - knee.y}, style, w);
    UnionFloatRect(&p, p, GrowFloatRect(ending, w));
    UnionFloatRect(&p, p, Rect {knee.x - w, knee.y - w, knee.x + w, knee.y + w});
    // Without a cloud RD reaches the border's outer edge, not the text: text at 110, rectangle at
    // 50 and width 2 give 60 - 2 = 58.
    Rect rd {t.x0 - p.x0, t.y0 - p.y0, p.x1 - t.x1, p.y1 - t.y1};
    if (!cloudy)
        rd = {rd.x0 - w, rd.y0 - w, rd.x1 - w, rd.y1 - w};
    Rect fitted;
    FitFloatRectInside(&fitted, GetPageBox(), p, false);
    TransformGeometry(Matrix::translate(fitted.x0 - p.x0, fitted.y0 - p.y0), p, fitted);
    // KeepCalloutOnPage has then stored its own rectangle and RD, which the lines below would
    // overwrite.
    if (fit && KeepCalloutOnPage(fitted, rd))
        return;
    SetRect(fitted);
    // Must follow TransformGeometry, which sets an RD based on the previously stored one.
    SetRD(rd);
}
