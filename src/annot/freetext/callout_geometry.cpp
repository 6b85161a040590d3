/*
 * Stateless geometry for callouts: leader-line placement, fitting of points and rectangles, line
 * endings, cloud arc counts and distances. Page-space functions take y upwards, the integer ones
 * work in window pixels with y downwards, so top and bottom swap between the two groups. The
 * fitting functions work on a local copy and write the result last, so input and output may be the
 * same object.
 */
#include "annot/freetext/callout_geometry.h"

#include "annot/markup/appearance_paths.h"

#include <algorithm>
#include <cmath>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

// Left and right win over below and above. With text 100 to 200 by 50 to 80 and offset 20, a start
// at (60, 0) is also below, yet gets knee (80, 65) and end (100, 65); a start at (150, 10) gets
// knee (150, 30) and end (150, 50).
void ComputeCalloutElbow(
    const Point& start, const Rect& text, Point* knee, Point* end, float offset)
{
    const float midX = (text.x0 + text.x1) / 2;
    const float midY = (text.y0 + text.y1) / 2;
    auto left = [&] {
        *knee = {text.x0 - offset, midY};
        *end = {text.x0, midY};
    };
    auto right = [&] {
        *knee = {text.x1 + offset, midY};
        *end = {text.x1, midY};
    };
    if (text.x0 - offset > start.x)
        left();
    else if (start.x > text.x1 + offset)
        right();
    else if (text.y0 - offset > start.y) {
        *knee = {midX, text.y0 - offset};
        *end = {midX, text.y0};
    } else if (start.y > text.y1 + offset) {
        *knee = {midX, text.y1 + offset};
        *end = {midX, text.y1};
    } else if (midX > start.x)
        left();
    else
        right();
}

void ClampFloatPoint(Point* out, const Rect& bounds, const Point& point)
{
    Point p = point;
    if (p.x < bounds.x0)
        p.x = bounds.x0;
    else if (p.x > bounds.x1)
        p.x = bounds.x1;
    if (p.y > bounds.y1)
        p.y = bounds.y1;
    else if (p.y < bounds.y0)
        p.y = bounds.y0;
    *out = p;
}

void FitFloatRectInside(Rect* out, const Rect& bounds, const Rect& rect, bool clip)
{
    Rect r {std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
        std::max(rect.y0, rect.y1)};
    const float w = r.x1 - r.x0;
    const float h = r.y1 - r.y0;
    // One flag serves both axes: a rectangle that is too wide is clipped in height as well, not
    // shifted.
    const bool tooBig = w > bounds.x1 - bounds.x0 || h > bounds.y1 - bounds.y0 || clip;
    // A rectangle that is too big is clipped on both sides where it sticks out.
    const bool leftOut = bounds.x0 > r.x0;
    if (leftOut) {
        r.x0 = bounds.x0;
        if (!tooBig)
            r.x1 = bounds.x0 + w;
    }
    // After a shift from the left the rectangle fits, so the right side needs no test; when
    // clipping, both sides may stick out. In bounds 0 to 100, a span of 90 to 120 becomes 70 to
    // 100 when shifted and 90 to 100 when clipped.
    if ((!leftOut || tooBig) && bounds.x1 < r.x1) {
        r.x1 = bounds.x1;
        if (!tooBig)
            r.x0 = bounds.x1 - w;
    }
    // The same steps for y, with the top edge, y1, taking precedence.
    const bool topOut = bounds.y1 < r.y1;
    if (topOut) {
        r.y1 = bounds.y1;
        if (!tooBig)
            r.y0 = bounds.y1 - h;
    }
    if ((!topOut || tooBig) && bounds.y0 > r.y0) {
        r.y0 = bounds.y0;
        if (!tooBig)
            r.y1 = bounds.y0 + h;
    }
    *out = r;
}

void UnionFloatRect(Rect* out, const Rect& a, const Rect& b)
{
    *out = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect GrowFloatRect(const Rect& rect, float amount)
{
    return {rect.x0 - amount, rect.y0 - amount, rect.x1 + amount, rect.y1 + amount};
}

void BuildCalloutLineEnding(Rect* bounds, QByteArray* path, const Point& point,
    const Point& direction, int style, float width)
{
    Rect box;
    QByteArray text;
    // A copy, because the builders take a pointer to non-const and the caller's direction is
    // const.
    Point dir = direction;
    const float size = 6 * width;
    switch (style) {
    case kLineEndingSquare:
        BuildLineEndingSquare(box, text, point, &dir, size);
        break;
    case kLineEndingCircle:
        BuildLineEndingCircle(box, text, point, 3 * width);
        break;
    case kLineEndingDiamond:
        BuildLineEndingDiamond(box, text, point, &dir, size);
        break;
    case kLineEndingOpenArrow:
        BuildLineEndingOpenArrow(box, text, point, &dir, size);
        break;
    case kLineEndingClosedArrow:
        BuildLineEndingClosedArrow(box, text, point, &dir, size);
        break;
    case kLineEndingButt:
        BuildLineEndingButt(box, text, point, &dir, size);
        break;
    case kLineEndingROpenArrow:
        BuildLineEndingROpenArrow(box, text, point, &dir, size);
        break;
    case kLineEndingRClosedArrow:
        BuildLineEndingRClosedArrow(box, text, point, &dir, size);
        break;
    case kLineEndingSlash:
        BuildLineEndingSlash(box, text, point, &dir, size);
        break;
    // An unlisted style adds nothing to the path.
    default:
        break;
    }
    if (path)
        path->append(text);
    // A box without area collapses to the point, so uniting it with other bounds does not pull in
    // an unrelated position.
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        box = {point.x, point.y, point.x, point.y};
    if (bounds)
        *bounds = box;
}

// Half the perimeter divided by 4 at intensity 1, otherwise by 6, then rounded up to even. A 100
// by 50 rectangle gives 37, so 38 arcs, at intensity 1, and 25, so 26, at the others.
int CloudArcCount(const Rect& rect, int intensity)
{
    const float s = (rect.x1 - rect.x0) + (rect.y1 - rect.y0);
    int n = intensity == 1 ? int(s * 0.25f) : int(s / 6);
    n = std::max(n, 2);
    if (n % 2)
        ++n;
    return n;
}

QPoint ClampPointToRect(const qx::pdfcore::IntRect& bounds, const QPoint& point)
{
    auto clamp = [](int v, int low, int high) {
        if (v < low)
            return low;
        return v > high ? high : v;
    };
    return {clamp(point.x(), bounds.x0, bounds.x1), clamp(point.y(), bounds.y0, bounds.y1)};
}

qx::pdfcore::IntRect ClampRectInside(
    const qx::pdfcore::IntRect& bounds, const qx::pdfcore::IntRect& rect)
{
    qx::pdfcore::IntRect r {std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1),
        std::max(rect.x0, rect.x1), std::max(rect.y0, rect.y1)};
    const int w = r.x1 - r.x0;
    const int h = r.y1 - r.y0;
    // One side is corrected per axis, and the left is tested first. A rectangle wider than the
    // bounds still sticks out: -10 to 120 in 0 to 100 becomes 0 to 130.
    if (r.x0 < bounds.x0) {
        r.x0 = bounds.x0;
        r.x1 = r.x0 + w;
    } else if (r.x1 > bounds.x1) {
        r.x1 = bounds.x1;
        r.x0 = r.x1 - w;
    }
    if (r.y0 < bounds.y0) {
        r.y0 = bounds.y0;
        r.y1 = r.y0 + h;
    } else if (r.y1 > bounds.y1) {
        r.y1 = bounds.y1;
        r.y0 = r.y1 - h;
    }
    return r;
}

qx::pdfcore::IntRect MakeDeviceRect(int x1, int y1, int x2, int y2)
{
    qx::pdfcore::IntRect r {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // Gives a vertical line some width: x 10 and 10 becomes 9 to 11. Equal y values stay as they
    // are.
    if (x1 == x2) {
        r.x0 -= 1;
        r.x1 += 1;
    }
    return r;
}

bool FloatRectContainsPoint(const Point& point, const Rect& rect)
{
    return rect.x0 <= point.x && point.x <= rect.x1 && rect.y0 <= point.y && point.y <= rect.y1;
}

// Measures to the endless line, not to the stretch between a and b: from (20, 3) to the line
// through (0, 0) and (10, 0) it is 3, though b is more than 10 away. Callers that need the ends
// must test them separately.
float DistanceToSegmentLine(const Point& p, const Point& a, const Point& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // Guards the division below against a length of nearly zero.
    if (std::hypot(dx, dy) <= 0.0001f)
        return std::hypot(p.x - a.x, p.y - a.y);
    if (std::fabs(dx) <= 0.0001f)
        return std::fabs(p.x - a.x);
    return std::fabs(dy * (p.x - a.x) - dx * (p.y - a.y)) / std::hypot(dx, dy);
}
