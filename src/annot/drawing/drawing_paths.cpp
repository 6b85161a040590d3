/*
 * Writes the outlines of line endings and cloudy borders as PDF path operators. An ending builder
 * turns the line's direction into a unit vector or an angle, places its points around the end
 * point and returns the box of what it wrote, which is also stored in `box`. Cloudy ellipses and
 * polygons take two steps: points are spread along the outline, then the shared arc builder turns
 * them into bulges. BuildCloudMainArcPaths works out the arcs itself from such points. Unusable
 * input gives an empty result, not an error.
 */
#include "annot/drawing/drawing_paths.h"

#include "annot/drawing/drawing_utils.h"
#include "annot/markup/appearance_paths.h"
#include "pdfcore/number_format.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using qx::pdfcore::Point;
using qx::pdfcore::Rect;

namespace {

// Angles in radians, named by their degrees.
constexpr float k30 = 0.5235988f;
constexpr float k45 = 0.7853982f;
constexpr float k60 = 1.0471976f;
constexpr float k90 = 1.5707964f;
constexpr float k120 = 2.0943952f;
constexpr float k360 = 6.2831855f;

QByteArray num(float v)
{
    return QByteArray(qx::pdfcore::formatReal(double(v), 3, false).c_str());
}

QByteArray xy(const Point& p)
{
    return num(p.x) + ' ' + num(p.y);
}

// Starts from the first point, so the list must not be empty.
Rect boundsOf(std::initializer_list<Point> pts)
{
    Rect r {pts.begin()->x, pts.begin()->y, pts.begin()->x, pts.begin()->y};
    for (const Point& p : pts)
        r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    return r;
}

Point add(const Point& a, const Point& b)
{
    return {a.x + b.x, a.y + b.y};
}

Point turned(const Point& v, float angle)
{
    Point out;
    RotateVector(&out, v, angle);
    return out;
}

// Below this length a vector counts as having no direction; dividing by it would magnify rounding
// noise.
bool isShort(const Point& d)
{
    return std::hypot(d.x, d.y) < 0.0001f;
}

// Scales to length 1, so (3, 4) becomes (0.6, 0.8). A vector that is too short becomes +x, so that
// a line of no length still gets a proper ending.
Point unitOf(const Point& d)
{
    if (isShort(d))
        return {1, 0};
    const float len = std::hypot(d.x, d.y);
    return {d.x / len, d.y / len};
}

// θ(v): the angle of v against +x, negative below the axis.
float directionAngle(const Point& v)
{
    // Rounding can push the cosine slightly past 1, where acos gives NaN, hence the clamp. acos
    // alone yields 0 to pi, so the sign comes from y: (0, -2) has cosine 0 and becomes -1.5708.
    const float c = std::clamp(VectorAngleCosine(v, Point {1, 0}), -1.0f, 1.0f);
    const float a = std::acos(c);
    return v.y < 0 ? -a : a;
}

Rect square(const Point& c, float half)
{
    return {c.x - half, c.y - half, c.x + half, c.y + half};
}

Rect finish(Rect& box, const Rect& r)
{
    box = r;
    return r;
}

// A at +angle, B at -angle (or the given second angle) of v, written "m", "l", "l" with E.
Rect threeLines(Rect& box, QByteArray& path, const Point& a, const Point& e, const Point& b)
{
    // Neither a closing nor a painting operator is written, so the open and the closed arrow have
    // the same form here and differ only in what is appended later.
    path = xy(a) + " m\n" + xy(e) + " l\n" + xy(b) + " l\n";
    return finish(box, boundsOf({a, e, b}));
}

Rect twoPoints(Rect& box, QByteArray& path, const Point& a, const Point& b)
{
    path = xy(a) + " m\n" + xy(b) + " l\n";
    return finish(box, boundsOf({a, b}));
}

CMKA_Path toPath(const std::vector<Point>& points)
{
    CMKA_Path out;
    out.reserve(points.size());
    for (const Point& p : points)
        out.push_back({p.x, p.y});
    return out;
}

}  // namespace

float VectorAngleCosine(const Point& a, const Point& b)
{
    const float la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
    if (la == 0 || lb == 0)
        return 1;  // no direction: as along the axis
    return (a.x * b.x + a.y * b.y) / (la * lb);
}

Rect InsetFloatRect(const Rect& rect, float dx, float dy)
{
    return InsetFloatRectByMargins(rect, dx, dy, dx, dy);
}

// Margins that overlap do not leave a reversed rectangle: x from 0 to 10 with left 7 and right 6
// gives 7 and 4, which are swapped to 4 and 7. Negative margins enlarge the rectangle.
Rect InsetFloatRectByMargins(const Rect& rect, float left, float bottom, float right, float top)
{
    Rect r {rect.x0 + left, rect.y0 + bottom, rect.x1 - right, rect.y1 - top};
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// `size` is the full side, centred on the end point, so half of the square reaches beyond the
// line.
Rect BuildEndingSquarePath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    BuildRotatedRectPath(box, path, square(end, size / 2), isShort(dir) ? 0 : directionAngle(dir));
    return box;
}

Rect BuildEndingCirclePath(Rect& box, QByteArray& path, const Point& end, float radius)
{
    BuildEllipsePath(box, path, square(end, radius), 0);
    return box;
}

// The same square turned a further 45 degrees, which puts a corner on the line's axis. With size
// 10 the corners are about 7.07 from the end point, not 5.
Rect BuildEndingDiamondPath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    BuildRotatedRectPath(
        box, path, square(end, size / 2), (isShort(dir) ? 0 : directionAngle(dir)) + k45);
    return box;
}

Rect BuildEndingOpenArrowPath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    const Point v {-u.x * size, -u.y * size};
    const Point a = add(add(end, turned(v, k30)), Point {0.2f, -0.2f});
    const Point b = add(add(end, turned(v, -k30)), Point {0.2f, 0.2f});
    return threeLines(box, path, a, end, b);
}

// With the tip at (100, 50), direction (1, 0) and size 10, the barbs end at about (91.34, 45) and
// (91.34, 55). `size` is thus the barb's length, not the arrow's width.
Rect BuildEndingClosedArrowPath(
    Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    const Point v {-u.x * size, -u.y * size};
    return threeLines(box, path, add(end, turned(v, k30)), end, add(end, turned(v, -k30)));
}

// A stroke across the line with half of `size` on each side: at (100, 50), direction (1, 0) and
// size 10, it runs between (100, 45) and (100, 55).
Rect BuildEndingButtPath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    const Point v {u.x * size / 2, u.y * size / 2};
    return twoPoints(box, path, add(end, turned(v, k90)), add(end, turned(v, -k90)));
}

Rect BuildEndingROpenArrowPath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    // The vector is not reversed here, so the barbs reach past the end point and the arrow opens
    // away from the line.
    const Point v {u.x * size, u.y * size};
    const Point a = add(end, turned(v, k30)), b = add(end, turned(v, -k30));
    // Spaces separate the operators where threeLines writes line breaks; to a PDF reader both are
    // white space.
    path = xy(a) + " m " + xy(end) + " l " + xy(b) + " l\n";
    return finish(box, boundsOf({a, end, b}));
}

Rect BuildEndingRClosedArrowPath(
    Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    const Point v {u.x * size, u.y * size};
    return threeLines(box, path, add(end, turned(v, k30)), end, add(end, turned(v, -k30)));
}

Rect BuildEndingSlashPath(Rect& box, QByteArray& path, const Point& end, Point dir, float size)
{
    const Point u = unitOf(dir);
    const Point v {u.x * size / 2, u.y * size / 2};
    // 60 and -120 degrees are opposite directions, so the two points form one straight stroke
    // through the end point, `size` long and slanted against the line.
    return twoPoints(box, path, add(end, turned(v, k60)), add(end, turned(v, -k120)));
}

Rect BuildLineEndingPath(
    Rect& box, QByteArray& path, int style, const Point& end, Point dir, float size)
{
    switch (style) {
    case 1:
        return BuildEndingSquarePath(box, path, end, dir, size);
    case 2:
        // The circle builder takes a radius, so halving makes its diameter equal to the square's
        // side for the same size.
        return BuildEndingCirclePath(box, path, end, size / 2);
    case 3:
        return BuildEndingDiamondPath(box, path, end, dir, size);
    case 4:
        return BuildEndingOpenArrowPath(box, path, end, dir, size);
    case 5:
        return BuildEndingClosedArrowPath(box, path, end, dir, size);
    case 6:
        return BuildEndingButtPath(box, path, end, dir, size);
    case 7:
        return BuildEndingROpenArrowPath(box, path, end, dir, size);
    case 8:
        return BuildEndingRClosedArrowPath(box, path, end, dir, size);
    case 9:
        return BuildEndingSlashPath(box, path, end, dir, size);
    // Any other style, 0 included, draws nothing. The box is then a default one and has no
    // relation to `end`.
    default:
        path.clear();
        return finish(box, Rect {});
    }
}

std::vector<Point> CloudyEllipsePoints(const Rect& rect, int count, float rotation)
{
    std::vector<Point> points;
    if (rect.isEmpty() || count < 2)
        return points;
    const Point c {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
    const float rx = std::fabs(rect.x1 - rect.x0) / 2, ry = std::fabs(rect.y1 - rect.y0) / 2;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The steps are equal in the parameter, not along the curve, so on a long ellipse the
        // points lie closer together near the ends of the long axis. With count 4 and radii 10 and
        // 5, the offsets are (10, 0), (0, 5), (-10, 0) and (0, -5) before the rotation. The first
        // point is not repeated at the end.
        const float t = float(i) * k360 / float(count);
        points.push_back(add(c, turned(Point {rx * std::cos(t), ry * std::sin(t)}, rotation)));
    }
    return points;
}

// `count` is only an input; unlike the polygon version, this one does not report what the arc
// builder returns.
Rect BuildCloudyEllipsePath(
    Rect& box, QByteArray& path, const Rect& rect, int count, float rotation)
{
    path.clear();
    box = Rect {};
    const std::vector<Point> points = CloudyEllipsePoints(rect, count, rotation);
    if (points.empty())
        return box;
    BuildCloudArcsPath(box, path, toPath(points), rect);
    return box;
}

// Spreads `count` points evenly along the closed outline, the edge from the last vertex back to
// the first included.
std::vector<Point> CloudyPolygonPoints(const std::vector<Point>& vertices, int count)
{
    std::vector<Point> points;
    const int m = int(vertices.size());
    if (m < 2 || count < 2)
        return points;
    auto length = [&](int j) {
        const Point& a = vertices[size_t(j % m)];
        const Point& b = vertices[size_t((j + 1) % m)];
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    float perimeter = 0;
    for (int j = 0; j < m; ++j)
        perimeter += length(j);
    // Written as a negation so that a NaN perimeter is turned away along with zero.
    if (!(perimeter > 0))
        return points;
    const float spacing = perimeter / float(count);
    int edge = 0;
    // a and b are the distances along the outline at which the current edge starts and ends, so s
    // - a is the way already covered on it.
    float a = 0, b = length(0);
    points.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const float s = float(k) * spacing;
        // A square of side 10 with 8 points has spacing 5. At s = 10 the point is still placed at
        // the end of the first edge; s = 15 moves on to the second, with a = 10 and b = 20, and
        // lands at its middle.
        if (s > b) {
            // One edge per step: past a short edge the points run on along the previous line.
            a = b;
            edge = (edge + 1) % m;
            b += length(edge);
        }
        const Point& from = vertices[size_t(edge)];
        const Point& to = vertices[size_t((edge + 1) % m)];
        Point dir {to.x - from.x, to.y - from.y};
        const float len = std::hypot(dir.x, dir.y);
        // An edge of no length keeps a zero direction, so the point falls on its start vertex.
        if (len > 0)
            dir = {dir.x / len, dir.y / len};
        points.push_back({from.x + (s - a) * dir.x, from.y + (s - a) * dir.y});
    }
    return points;
}

// `count` goes in as the number of points wanted and comes out as the arc builder's result. When
// no points can be made it is left as it was.
Rect BuildCloudyPolygonPath(
    Rect& box, QByteArray& path, const std::vector<Point>& vertices, int& count)
{
    path.clear();
    box = Rect {};
    const std::vector<Point> points = CloudyPolygonPoints(vertices, count);
    if (points.empty())
        return box;
    Rect start {vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
    for (const Point& v : vertices)
        start = {std::min(start.x0, v.x), std::min(start.y0, v.y), std::max(start.x1, v.x),
            std::max(start.y1, v.y)};
    count = BuildCloudArcsPath(box, path, toPath(points), start);
    return box;
}

// Applies the same limits as CloudyRectPoints but does not call it: the border builder takes the
// rectangle, count and rotation directly.
Rect BuildCloudyRectPath(Rect& box, QByteArray& path, const Rect& rect, int& count, float rotation)
{
    path.clear();
    box = Rect {};
    if (rect.isEmpty() || count < 2)
        return box;
    BuildCloudyBorderPath(box, path, rect, count, rotation);
    return box;
}

std::vector<Point> CloudyRectPoints(const Rect& rect, int count, float rotation)
{
    std::vector<Point> points;
    if (rect.isEmpty() || count < 2)
        return points;
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    const float spacing = 2 * (w + h) / float(count);
    const Point c {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
    // The points come in two equal halves that mirror each other through the centre, each starting
    // at an opposite corner. An odd count therefore yields one point fewer.
    const int half = count / 2;
    auto place = [&](const Point& p) {
        points.push_back(add(c, turned(Point {p.x - c.x, p.y - c.y}, rotation)));
    };
    for (int i = 0; i < half; ++i) {
        const float s = float(i) * spacing;
        // Runs along the y0 side, then up the x1 side. For width 6, height 4 and count 10 the
        // spacing is 2, and s = 0, 2, 4, 6, 8 gives (0, 0), (2, 0), (4, 0), (6, 0), (6, 2); the
        // second half starts at (6, 4).
        place(s <= w ? Point {rect.x0 + s, rect.y0} : Point {rect.x1, rect.y0 + (s - w)});
    }
    for (int i = 0; i < half; ++i) {
        const float s = float(i) * spacing;
        place(s <= w ? Point {rect.x1 - s, rect.y1} : Point {rect.x0, rect.y1 - (s - w)});
    }
    return points;
}

// Gives one arc per centre, each as a path of its own. For centres in counter-clockwise order the
// arcs lie on the outer side.
std::vector<QByteArray> BuildCloudMainArcPaths(const std::vector<Point>& points)
{
    auto dist = [](const Point& a, const Point& b) { return std::hypot(b.x - a.x, b.y - a.y); };
    std::vector<Point> centres;
    // Neighbouring centres that coincide would have no direction between them, so repeats are
    // dropped, including any at the end that fall on the first.
    for (const Point& p : points)
        if (centres.empty() || dist(centres.back(), p) > 0.0001f)
            centres.push_back(p);
    while (centres.size() > 1 && dist(centres.back(), centres.front()) <= 0.0001f)
        centres.pop_back();
    std::vector<QByteArray> arcs;
    const int n = int(centres.size());
    if (n < 2)
        return arcs;
    float longest = 0;
    for (int i = 0; i < n; ++i)
        longest = std::max(longest, dist(centres[size_t(i)], centres[size_t((i + 1) % n)]));
    // The radius is 0.625 of the longest gap, so the diameter is 1.25 times that gap and
    // neighbouring circles always overlap. A longest gap of 8 gives radius 5.
    const float r = longest * 5 * 0.125f;
    const float diameter = 2 * r;
    for (int i = 0; i < n; ++i) {
        const Point& p = centres[size_t(i)];
        const Point& prev = centres[size_t((i + n - 1) % n)];
        const Point& next = centres[size_t((i + 1) % n)];
        // Two equal circles cross at acos(distance / diameter) off the line between their centres:
        // for 8 and 10 that is about 36.9 degrees. The arc starts 20 degrees (0.349 radians)
        // before the crossing with the previous circle, so it overlaps that arc a little, and ends
        // right at the crossing with the next.
        const float start = directionAngle(Point {prev.x - p.x, prev.y - p.y}) +
            std::acos(std::clamp(dist(prev, p) / diameter, -1.0f, 1.0f)) - 0.34906587f;
        float end = directionAngle(Point {next.x - p.x, next.y - p.y}) -
            std::acos(std::clamp(dist(next, p) / diameter, -1.0f, 1.0f));
        // Keeps the sweep positive. With neighbours at 180 and 0 degrees and the numbers above,
        // start is about 196.9 and end -36.9, which becomes 323.1.
        if (start > end)
            end += k360;
        QByteArray arc;
        Rect box;
        BuildEllipticArcPath(box, arc, Rect {p.x - r, p.y - r, p.x + r, p.y + r}, start, end, true);
        arcs.push_back(arc);
    }
    return arcs;
}
