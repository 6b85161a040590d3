// Path builders for annotation appearance streams.
#include "annot/markup/appearance_paths.h"

#include "pdfcore/number_format.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// For a quarter arc, the fraction of the way from an end of the curve to the meeting point of the
// end tangents at which the control point lies.
constexpr float kKappa = 0.5522848f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

void appendNumber(QByteArray& path, float v)
{
    path += qx::pdfcore::formatReal(double(v), 3, false).c_str();
}

void appendOp(QByteArray& path, std::initializer_list<Point> pts, const char* op)
{
    for (const Point& p : pts) {
        appendNumber(path, p.x);
        path += ' ';
        appendNumber(path, p.y);
        path += ' ';
    }
    path += op;
    path += '\n';
}

// Turns p about c by t radians, counterclockwise for positive t as y points up.
Point rotate(const Point& p, const Point& c, float t)
{
    const float co = std::cos(t), s = std::sin(t);
    return {c.x + co * (p.x - c.x) - s * (p.y - c.y), c.y + s * (p.x - c.x) + co * (p.y - c.y)};
}

// Bounds of points added one by one; starts at the first.
struct Bounds {
    // Until a point has been added r is the zero rectangle; taking min and max against that would
    // pull the origin into the box.
    bool any = false;
    Rect r;
    void add(const Point& p)
    {
        if (!any) {
            r = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        r.x0 = std::min(r.x0, p.x);
        r.x1 = std::max(r.x1, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.y1 = std::max(r.y1, p.y);
    }
};

Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Point center(const Rect& r)
{
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

Point unitOf(const Point* dir)
{
    const float len = dir ? std::hypot(dir->x, dir->y) : 0.0f;
    if (len < 0.0001f)
        return {1, 0};
    return {dir->x / len, dir->y / len};
}

float angleOf(float dx, float dy)
{
    // acos yields only 0 to pi, so the sign of dy picks the lower half: (0, -2) gives acos(0) =
    // 1.5708, returned as -1.5708. The clamp keeps a rounded quotient just over 1 from producing
    // NaN, and a zero vector counts as angle 0.
    const float len = std::hypot(dx, dy);
    if (len <= 0)
        return 0;
    float a = std::acos(std::clamp(dx / len, -1.0f, 1.0f));
    return dy < 0 ? -a : a;
}

// The path of the given points: a move to the first and lines to the rest.
void writePolyline(Rect& box, QByteArray& path, std::initializer_list<Point> pts)
{
    path.clear();
    Bounds b;
    bool first = true;
    for (const Point& p : pts) {
        appendOp(path, {p}, first ? "m" : "l");
        first = false;
        b.add(p);
    }
    box = b.r;
}

// An arrow head at `end` built from v: barbs at end + v turned by +-30 degrees.
void writeArrow(
    Rect& box, QByteArray& path, const Point& end, Point* dir, float size, float sign, bool closed)
{
    // With end (100, 100), direction (1, 0), size 10 and sign -1, v is (-10, 0) and the barbs land
    // at (91.34, 95) and (91.34, 105).
    const Point u = unitOf(dir);
    const Point v {sign * u.x * size, sign * u.y * size};
    const Point tip {end.x + v.x, end.y + v.y};
    const Point p1 = rotate(tip, end, 0.5235988f);
    const Point p2 = rotate(tip, end, -0.5235988f);
    if (closed)
        writePolyline(box, path, {p1, end, p2, p1});
    else
        writePolyline(box, path, {p1, end, p2});
    // With sign -1 this vector points against the line, so a caller that draws another ending with
    // the same variable must set it again first.
    if (dir)
        *dir = v;
}

// A line through the points end + h turned by a1 and by a2, h = u * size / 2.
void writeCrossLine(
    Rect& box, QByteArray& path, const Point& end, Point* dir, float size, float a1, float a2)
{
    // The line passes through `end` when a1 and a2 differ by half a turn, as both callers arrange;
    // its whole length is then `size`.
    const Point u = unitOf(dir);
    const Point h {u.x * size / 2, u.y * size / 2};
    const Point tip {end.x + h.x, end.y + h.y};
    writePolyline(box, path, {rotate(tip, end, a1), rotate(tip, end, a2)});
    if (dir)
        *dir = h;
}

}  // namespace

void BuildEllipsePath(Rect& box, QByteArray& path, const Rect& rect, float angle)
{
    path.clear();
    box = Rect {};
    if (rect.isEmpty())
        return;
    const Point c = center(rect);
    // The factor is half of kKappa because it multiplies the full width, not the radius: a width
    // of 100 gives 27.61, which is 0.5523 times 50.
    const float kx = (rect.x1 - rect.x0) * 0.2761424f;
    const float ky = (rect.y1 - rect.y0) * 0.2761424f;
    const float l = rect.x0, r = rect.x1, b = rect.y0, t = rect.y1;
    // The outline starts at the middle of the left side and runs over the top, right and bottom
    // back to the start. Entry 0 is the move; each following group of three holds two control
    // points and the end of one quarter.
    Point pts[13] = {{l, c.y}, {l, c.y + ky}, {c.x - kx, t}, {c.x, t}, {c.x + kx, t}, {r, c.y + ky},
        {r, c.y}, {r, c.y - ky}, {c.x + kx, b}, {c.x, b}, {c.x - kx, b}, {l, c.y - ky}, {l, c.y}};
    Bounds bounds;
    for (Point& p : pts) {
        // Turning the control points turns the whole curve, as a Bezier curve follows any rotation
        // of its points. The box may be larger than the curve, since control points lie outside
        // it.
        p = rotate(p, c, angle);
        bounds.add(p);
    }
    appendOp(path, {pts[0]}, "m");
    for (int i = 1; i < 13; i += 3)
        appendOp(path, {pts[i], pts[i + 1], pts[i + 2]}, "c");
    box = bounds.r;
}

void BuildRotatedRectPath(Rect& box, QByteArray& path, const Rect& rect, float angle)
{
    path.clear();
    box = Rect {};
    if (rect.isEmpty())
        return;
    const Point c = center(rect);
    const Point lt = rotate({rect.x0, rect.y1}, c, angle);
    writePolyline(box, path,
        {lt, rotate({rect.x0, rect.y0}, c, angle), rotate({rect.x1, rect.y0}, c, angle),
            rotate({rect.x1, rect.y1}, c, angle), lt});
}

// Cuts the sweep where it crosses a multiple of a quarter turn and writes one curve per piece, in
// either direction. The angles are the parameter of the ellipse, so they are true directions only
// when both radii are equal.
void BuildEllipticArcPath(
    Rect& box, QByteArray& path, const Rect& rect, float start, float end, bool moveFirst)
{
    path.clear();
    box = Rect {};
    if (rect.isEmpty() || std::fabs(end - start) <= 0.0001f)
        return;
    const Point c = center(rect);
    const float rx = std::fabs(rect.x1 - rect.x0) / 2;
    const float ry = std::fabs(rect.y1 - rect.y0) / 2;
    const Point first {c.x + rx * std::cos(start), c.y + ry * std::sin(start)};
    Bounds bounds;
    // The start counts in the box even when no move is written. Without the move the curves go on
    // from the current point of whatever text this path is appended to.
    bounds.add(first);
    if (moveFirst)
        appendOp(path, {first}, "m");
    const float d = start <= end ? 1.0f : -1.0f;
    // Finds the first quarter boundary beyond the start. From 1 to 2, quarters is floor(0.64) = 0
    // and a1 is 1.5708, so the pieces are 1 to 1.5708 and 1.5708 to 2. From 1 down to -1 the first
    // boundary is 0.
    const float quarters = std::floor(2 * start / kPi);
    float a0 = start;
    float a1 = (d > 0 ? quarters + 1 : quarters) * kHalfPi;
    for (;;) {
        const bool last = d > 0 ? a1 >= end : a1 <= end;
        if (last)
            a1 = end;
        const float x0 = rx * std::cos(a0), y0 = ry * std::sin(a0);
        const float x3 = rx * std::cos(a1), y3 = ry * std::sin(a1);
        const float det = x0 * y3 - x3 * y0;
        // A downward sweep that starts on a boundary has a first piece of no length: from 0 to -1,
        // a0 and a1 are both 0. Its det is 0, and skipping it avoids the division.
        if (det != 0) {
            // (tx, ty) is where the tangents at both ends of the piece meet, relative to the
            // centre. For a quarter circle from 0 it is (r, r), which puts c1 at (r, 0.5523 r).
            const float tx = rx * rx * (y3 - y0) / det;
            const float ty = ry * ry * (x0 - x3) / det;
            const Point c1 {c.x + x0 + kKappa * (tx - x0), c.y + y0 + kKappa * (ty - y0)};
            const Point c2 {c.x + x3 + kKappa * (tx - x3), c.y + y3 + kKappa * (ty - y3)};
            const Point p3 {c.x + x3, c.y + y3};
            appendOp(path, {c1, c2, p3}, "c");
            bounds.add(c1);
            bounds.add(c2);
            bounds.add(p3);
        }
        if (last)
            break;
        a0 = a1;
        a1 += d * kHalfPi;
    }
    box = bounds.r;
}

// Spreads arc centres along the perimeter, turns them about the centre of the rectangle and hands
// them to BuildCloudArcsPath. The walk is counterclockwise, which makes the arcs bulge outwards.
void BuildCloudyBorderPath(Rect& box, QByteArray& path, const Rect& rect, int& count, float angle)
{
    path.clear();
    box = rect;
    if (rect.isEmpty() || count < 2)
        return;
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    // For 100 by 50 and a count of 12 the spacing is 25 and half is 6: five centres from 0 to 100
    // on the bottom side, then one 25 up the right side. The second loop mirrors this from the top
    // right corner. An odd count loses one, so 7 gives 6 centres.
    const float spacing = 2 * (w + h) / float(count);
    const int half = count / 2;
    const Point c = center(rect);
    CMKA_Path centres;
    centres.reserve(std::size_t(2 * half));
    for (int i = 0; i < half; ++i) {
        const float s = float(i) * spacing;
        const Point p = s <= w ? Point {rect.x0 + s, rect.y0} : Point {rect.x1, rect.y0 + (s - w)};
        const Point q = rotate(p, c, angle);
        centres.push_back({q.x, q.y});
    }
    for (int i = 0; i < half; ++i) {
        const float s = float(i) * spacing;
        const Point p = s <= w ? Point {rect.x1 - s, rect.y1} : Point {rect.x0, rect.y1 - (s - w)};
        const Point q = rotate(p, c, angle);
        centres.push_back({q.x, q.y});
    }
    count = int(centres.size());
    BuildCloudArcsPath(box, path, centres, rect);
}

int BuildCloudArcsPath(Rect& box, QByteArray& path, const CMKA_Path& points, const Rect& startBox)
{
    path.clear();
    box = Rect {};
    auto dist = [](const CMKA_2DPoint& a, const CMKA_2DPoint& b) {
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    // A repeated point has no direction to its neighbour.
    CMKA_Path centres;
    centres.reserve(points.size());
    for (const CMKA_2DPoint& p : points)
        if (centres.empty() || dist(centres.back(), p) > 0.0001f)
            centres.push_back(p);
    // The outline closes by wrapping round, so a last point equal to the first would form an edge
    // of no length, whose direction and crossing angle mean nothing.
    while (centres.size() > 1 && dist(centres.back(), centres.front()) <= 0.0001f)
        centres.pop_back();
    const int n = int(centres.size());
    if (n < 2)
        return n;
    box = startBox;
    float longest = 0;
    for (int i = 0; i < n; ++i)
        longest = std::max(longest, dist(centres[size_t(i)], centres[size_t((i + 1) % n)]));
    // Neighbouring circles must overlap to cross. At the longest distance L the half distance is
    // 0.5 L against a radius of 0.625 L, and shorter edges overlap more.
    const float r = 0.625f * longest;
    // The angle at a circle's centre between the direction to a neighbour and the point where the
    // two circles cross. For the longest edge it is acos(0.8), about 36.87 degrees.
    auto halfChordAngle = [r](float len) {
        return std::acos(std::clamp(len / (2 * r), -1.0f, 1.0f));
    };
    QByteArray piece;
    Rect pieceBox;
    for (int i = 0; i < n; ++i) {
        const CMKA_2DPoint& cc = centres[size_t(i)];
        const CMKA_2DPoint& pp = centres[size_t((i + n - 1) % n)];
        const CMKA_2DPoint& nn = centres[size_t((i + 1) % n)];
        // The arc starts 20 degrees before the crossing with the previous circle, which is where
        // the previous hook ends, and stops at the crossing with the next. The pieces thus join
        // up, and only the first one needs a move.
        float from = angleOf(pp.x - cc.x, pp.y - cc.y) + halfChordAngle(dist(cc, pp)) - 0.34906587f;
        float to = angleOf(nn.x - cc.x, nn.y - cc.y) - halfChordAngle(dist(cc, nn));
        // Keeps the sweep counterclockwise. At the bottom left corner of a square with one point
        // per corner, from is about 106.87 degrees and to is -36.87, which becomes 323.13.
        if (to < from)
            to += 6.2831855f;
        BuildEllipticArcPath(
            pieceBox, piece, Rect {cc.x - r, cc.y - r, cc.x + r, cc.y + r}, from, to, i == 0);
        path += piece;
        box = unite(box, pieceBox);
        // The same crossing seen from the next centre. The hook runs 20 degrees back along that
        // circle, and the next main arc retraces the stretch, so the hook's box need not be
        // united.
        const float hook = angleOf(cc.x - nn.x, cc.y - nn.y) + halfChordAngle(dist(cc, nn));
        BuildEllipticArcPath(pieceBox, piece, Rect {nn.x - r, nn.y - r, nn.x + r, nn.y + r}, hook,
            hook - 0.34906587f, false);
        path += piece;
    }
    return n;
}

void BuildLineEndingSquare(Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    const Point u = unitOf(dir);
    const bool none = !dir || std::hypot(dir->x, dir->y) < 0.0001f;
    BuildRotatedRectPath(box, path,
        Rect {end.x - size / 2, end.y - size / 2, end.x + size / 2, end.y + size / 2},
        none ? 0.0f : angleOf(u.x, u.y));
}

void BuildLineEndingCircle(Rect& box, QByteArray& path, const Point& end, float size)
{
    // Here size is the radius, whereas for the square it is the whole side: size 6 gives a circle
    // 12 across and a square 6 across.
    BuildEllipsePath(box, path, Rect {end.x - size, end.y - size, end.x + size, end.y + size}, 0);
}

void BuildLineEndingDiamond(Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    const Point u = unitOf(dir);
    // An eighth of a turn more than the square puts corners on the line's direction, at size times
    // 0.7071 from the end: 7.07 for size 10.
    BuildRotatedRectPath(box, path,
        Rect {end.x - size / 2, end.y - size / 2, end.x + size / 2, end.y + size / 2},
        angleOf(u.x, u.y) + 0.7853982f);
}

void BuildLineEndingOpenArrow(Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    // Sign -1 lays the barbs back along the line, with the point of the arrow at `end`.
    writeArrow(box, path, end, dir, size, -1, false);
}

void BuildLineEndingClosedArrow(
    Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    writeArrow(box, path, end, dir, size, -1, true);
}

void BuildLineEndingButt(Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    writeCrossLine(box, path, end, dir, size, kHalfPi, -kHalfPi);
}

void BuildLineEndingROpenArrow(
    Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    // Sign 1 lays the barbs ahead of `end`, so the arrow opens away from the line.
    writeArrow(box, path, end, dir, size, 1, false);
}

void BuildLineEndingRClosedArrow(
    Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    writeArrow(box, path, end, dir, size, 1, true);
}

void BuildLineEndingSlash(Rect& box, QByteArray& path, const Point& end, Point* dir, float size)
{
    // The angles are 60 and -120 degrees, half a turn apart. For direction (1, 0) and size 10 the
    // ends lie at (2.5, 4.33) and (-2.5, -4.33) from `end`.
    writeCrossLine(box, path, end, dir, size, 1.0471976f, -2.0943952f);
}
